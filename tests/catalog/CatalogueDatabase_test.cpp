// labels: catalogue
#include "catalog/CatalogueDatabase.h"

#include "CatalogueFixture.h"
#include "catalog/EntityManager.h"
#include "catalog/SQLite.h"
#include "dunmarro/ProtectKeys.h"
#include "dunmarro/maindefs.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cmath>

namespace brv {
namespace {

// Tests of the catalogue database at start, driven through the constructor of TEntityManager. Each
// test prepares the shipped and the working database files, constructs a manager, and then
// compares the rows, version numbers and files that the start left behind. The preparation has to
// come first, because keeping, upgrading or replacing the working copy is finished when the
// constructor returns. Tests that loop over cases create local folders for each case, so that no
// case sees the files of the one before.
class CatalogueDatabaseTest : public ::testing::Test {
protected:
    // A row that only the working copy has: it survives when the copy is kept and is gone after an upgrade.
    void MarkWorkingCopy() const {
        TCatalogueFolders::Sql(F.Working(),
                               QStringLiteral("INSERT INTO Nodes (ID, Name) VALUES (999, 'marca')"));
    }
    // Reads through the manager's own connection, so the answer concerns the database the start
    // settled on. It relies on the shipped Nodes table having no row 999.
    static bool HasMark(TEntityManager& AManager) {
        return !AManager.Connection().Query(QStringLiteral("SELECT * FROM Nodes WHERE ID=999"))->IsEmpty();
    }

    // GoogleTest builds a new fixture object for each test, so each test gets its own folders.
    TCatalogueFolders F;
};

// No working copy is made beforehand, so the manager has to create it. There is also nothing to
// put aside, hence no backup.
TEST_F(CatalogueDatabaseTest, FirstStartCopiesTheShippedDatabase) {
    TEntityManager manager;
    EXPECT_TRUE(QFileInfo::exists(F.Working()));
    EXPECT_FALSE(QFileInfo::exists(F.Backup()));
    EXPECT_EQ(manager.ModelVersion(), 24);
    EXPECT_EQ(manager.ReleaseNumber(), 145);
    EXPECT_EQ(manager.Connection().Database(), F.Working());
}

// Which working copies are kept and which are replaced, and the version numbers the check reads from them.
TEST_F(CatalogueDatabaseTest, VersionCheckKeepsOnlyTheRequiredVersion) {
    struct Case {
        const char* name;
        const char* script;
        // Decides two expectations at once: a kept copy still has the mark and leaves no backup, a
        // replaced one is the reverse.
        bool kept;
        // This and the release number are what the check read from the old copy, not the versions
        // of its replacement: "older release" is upgraded and still reports 144.
        int modelVersion;
        int releaseNumber;
    };
    // Each script changes one thing in a current copy (model 24, release 145). Without Params both
    // numbers are 0. With a Version column instead of Value, 145 is taken as the release and the
    // model stays 0, so that copy is replaced although its release is current.
    const Case cases[] = {
        {"current", "", true, 24, 145},
        {"older release", "UPDATE Params SET Value=144 WHERE ID=2", false, 24, 144},
        {"older model", "UPDATE Params SET Value=23 WHERE ID=1", false, 23, 145},
        {"no Params", "DROP TABLE Params", false, 0, 0},
        {"Params with Version",
         "DROP TABLE Params; CREATE TABLE Params (ID INTEGER, Version INTEGER); INSERT INTO Params VALUES "
         "(1, 145)",
         false, 0, 145},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCatalogueFolders folders;
        folders.MakeWorkingCopy();
        // The mark goes in with the script because MarkWorkingCopy writes to F, not to these
        // folders. For "current" the script is empty and the SQL starts with a bare semicolon.
        TCatalogueFolders::Sql(folders.Working(),
                               QString::fromUtf8(c.script) +
                                   QStringLiteral("; INSERT INTO Nodes (ID, Name) VALUES (999, 'marca')"));
        TEntityManager manager;
        EXPECT_EQ(HasMark(manager), c.kept);
        EXPECT_EQ(QFileInfo::exists(folders.Backup()), !c.kept);
        EXPECT_EQ(manager.ModelVersion(), c.modelVersion);
        EXPECT_EQ(manager.ReleaseNumber(), c.releaseNumber);
        // The new working copy is the shipped one and passes the check.
        TEntityManager again;
        // The first manager still reports the old copy's numbers, so only a second start shows
        // what the new copy contains.
        EXPECT_EQ(again.ModelVersion(), 24);
        EXPECT_EQ(again.ReleaseNumber(), 145);
    }
}

TEST_F(CatalogueDatabaseTest, UpgradeKeepsTheOldCopyAsBackupAndRemovesLeftovers) {
    F.MakeWorkingCopy();
    TCatalogueFolders::Sql(F.Working(), QStringLiteral("UPDATE Params SET Value=144 WHERE ID=2"));
    MarkWorkingCopy();
    // Stands for the remains of an interrupted copy, which must neither stop the upgrade nor
    // survive it.
    TCatalogueFolders::WriteFile(F.UserFile(QStringLiteral("Brevane.$$$")), "interrumpido");
    // A backup already exists, so the upgrade has to replace it. The text is no database, so the
    // query on the backup below can only succeed on the new one.
    TCatalogueFolders::WriteFile(F.Backup(), "copia vieja");
    {
        // The inner block ends the manager before the files are examined.
        TEntityManager manager;
        EXPECT_FALSE(HasMark(manager));
    }
    EXPECT_FALSE(QFileInfo::exists(F.UserFile(QStringLiteral("Brevane.$$$"))));
    // The mark proves that the backup is the former working copy.
    EXPECT_FALSE(
        TCatalogueFolders::Query(F.Backup(), QStringLiteral("SELECT * FROM Nodes WHERE ID=999"))->IsEmpty());
}

// A missing Params table counts as version 0 and leads to an upgrade, but a table that lacks the
// release row is an error and stops the start.
TEST_F(CatalogueDatabaseTest, ParamsWithoutItsRowsFailsTheAssertion) {
    F.MakeWorkingCopy();
    TCatalogueFolders::Sql(F.Working(), QStringLiteral("DELETE FROM Params WHERE ID=2"));
    EXPECT_THROW(TEntityManager(), EAssertionFailed);
}

// With no working copy either, the start depends on the shipped file and has to report that it
// cannot be copied.
TEST_F(CatalogueDatabaseTest, MissingShippedCopyFailsTheFirstStart) {
    QFile::remove(F.Shipped());
    EXPECT_THROW(TEntityManager(), EOSError);
}

// A working copy that SQLite cannot use is put aside as it is, the run log says so, and the start goes on
// with a fresh copy of the shipped catalogue; the next start keeps that copy.
TEST_F(CatalogueDatabaseTest, DamagedWorkingCopyIsPutAsideAndReplacedAtStart) {
    // The offsets below assume this page size; the next assertions check that the file is a whole
    // number of such pages and has more than 30 of them.
    constexpr int kPageSize = 4096;
    const QByteArray shipped = TCatalogueFolders::ReadFile(F.Shipped());
    ASSERT_EQ(shipped.size() % kPageSize, 0);
    ASSERT_GT(shipped.size(), 30 * kPageSize);
    QByteArray garbage(3 * kPageSize, '\0');
    // A fixed seed gives the same garbage on every run. The unsigned product wraps by definition,
    // and the top byte is used because the low bits of such a generator repeat quickly.
    uint32_t seed = 12345;
    for (char& byte : garbage) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 24);
    }
    QByteArray flipped = shipped;
    // The file header takes bytes 0 to 99, so byte 100 is the page type. Flipping 0x08 turns a
    // table leaf (0x0D) into an interior page (0x05) or back: still a valid type, but wrong for
    // the page's content.
    flipped[100] = static_cast<char>(flipped[100] ^ 0x08);  // the type of the schema's first b-tree page
    // The root page of the products table, which the start does not read: only a check finds it zeroed.
    int productsRoot = 0;
    {
        TSQLiteDatabase catalogue(F.Shipped());
        catalogue.Open();
        productsRoot = catalogue
                           .Query(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Products'"))
                           ->Row(0)[0]
                           .toInt();
    }
    // Page 1 holds the file header and the schema. Zeroing it would be a different, far more
    // obvious kind of damage.
    ASSERT_GT(productsRoot, 1);
    QByteArray zeroed = shipped;
    // SQLite numbers pages from 1, so page 5 would start at 4 * 4096 = 16384. Equal lengths keep
    // the file size unchanged.
    zeroed.replace((productsRoot - 1) * kPageSize, kPageSize, QByteArray(kPageSize, '\0'));
    // SQLite itself opens a zero-length file as a valid empty database, so "empty" shows that
    // being able to open the file is not enough.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},  {"cut", shipped.left(shipped.size() / 2)},
        {"bit-flipped", flipped}, {"garbage", garbage},
        {"zeroed page", zeroed},
    };
    const auto rows = [](TSQLiteDatabase& connection) {
        return connection.Query(QStringLiteral("SELECT count(*) FROM StringResources"))->Row(0)[0].toInt();
    };
    // The row count of an undamaged first start, the reference for each replacement below.
    int shippedRows = 0;
    {
        TCatalogueFolders folders;
        TEntityManager manager;
        shippedRows = rows(manager.Connection());
    }
    // Without this, an empty table would let the comparisons below pass as 0 == 0.
    ASSERT_GT(shippedRows, 0);
    for (const auto& [name, damaged] : cases) {
        SCOPED_TRACE(name);
        TCatalogueFolders folders;
        // The log has to be running before the manager is constructed, since the message is
        // written during the start.
        folders.StartRunLog();
        TCatalogueFolders::WriteFile(folders.Working(), damaged);
        const QString aside = folders.UserFile(QStringLiteral("Brevane.damaged"));
        // Nothing is reset between the two rounds. The first start replaces the damaged copy; if
        // the second did so again, the file put aside would no longer hold the damaged bytes.
        for (int start = 0; start < 2; ++start) {
            // An exception is reported with the number of the start, and the remaining cases still
            // run.
            try {
                TEntityManager manager;
                EXPECT_EQ(manager.ModelVersion(), 24);
                EXPECT_EQ(manager.ReleaseNumber(), 145);
                EXPECT_EQ(rows(manager.Connection()), shippedRows);
                EXPECT_EQ(
                    manager.Connection().Query(QStringLiteral("PRAGMA quick_check"))->Row(0)[0].toString(),
                    QStringLiteral("ok"));
                // A damaged copy goes to "Brevane.damaged" and not to the ".bak" that an upgrade
                // leaves.
                EXPECT_FALSE(QFileInfo::exists(folders.Backup()));
                EXPECT_TRUE(QFileInfo::exists(aside));
                EXPECT_EQ(TCatalogueFolders::ReadFile(aside), damaged);
            } catch (const Exception& e) {
                ADD_FAILURE() << "start " << start << ": " << e.Message().toStdString();
            }
        }
        EXPECT_NE(folders.RunLogText().find("Brevane.damaged"), std::string::npos);
    }
}

// Customers of model versions 20 and 21 kept their passwords as plain text: they arrive protected, or keep
// the shipped value when protection fails, and the ".bak" of the old copy keeps none of them.
TEST_F(CatalogueDatabaseTest, PlainPasswordsAreProtectedAndLeaveNoTraceInTheBackup) {
    struct Case {
        const char* name;
        bool hasKey;
        QString expected;  // the password the new copy holds, unprotected
    };
    const Case cases[] = {
        {"protected", true, QStringLiteral("secreto-12345")},
        {"protection fails", false, QStringLiteral("de serie")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCatalogueFolders folders;
        TTestKeyProvider keys(c.hasKey);
        // Must be set before the manager is constructed, because the passwords are protected
        // during the start. The pointer refers to a local object of this iteration.
        SetProtectKeyProvider(&keys);
        // Shares ID 1 with the old customer, so the transfer meets an existing row: the user name
        // becomes 'ana' in both cases, the password changes only if it could be protected.
        TCatalogueFolders::Sql(
            folders.Shipped(),
            QStringLiteral("INSERT INTO Customers (ID, username, password) VALUES (1, 'x', 'de serie')"));
        folders.MakeWorkingCopy();
        // Model 21 forces the upgrade. FirstName is filled in to show that it is not carried over
        // from that model, and customer 7 exists only in the old copy, so its row has to be added.
        TCatalogueFolders::Sql(folders.Working(),
                               QStringLiteral("DELETE FROM Customers;"
                                              "UPDATE Params SET Value=21 WHERE ID=1;"
                                              "INSERT INTO Customers (ID, username, password, FirstName) "
                                              "VALUES (1, 'ana', 'secreto-12345', 'Ana'),"
                                              "(7, 'luis', 'otra-clave-678', NULL)"));
        TEntityManager manager;
        const auto customers =
            manager.Connection().Query(QStringLiteral("SELECT * FROM Customers ORDER BY ID"));
        ASSERT_EQ(customers->RecordCount(), 2);
        EXPECT_EQ(customers->FieldByName(QStringLiteral("username")).AsString(), QStringLiteral("ana"));
        const QByteArray password = customers->FieldByName(QStringLiteral("password")).AsBytes();
        QString unprotected;
        if (c.hasKey) {
            EXPECT_FALSE(password.contains("secreto"));
            EXPECT_TRUE(UnprotectString(password, unprotected));
        } else {
            // The shipped password was never protected, so its bytes are read as plain text.
            unprotected = QString::fromUtf8(password);
        }
        EXPECT_EQ(unprotected, c.expected);
        // Model 21 carries no further details.
        EXPECT_TRUE(customers->FieldByName(QStringLiteral("FirstName")).IsNull());
        customers->Next();
        EXPECT_EQ(customers->FieldByName(QStringLiteral("ID")).AsInteger(), 7);

        // The raw bytes are searched because SQLite can leave deleted or overwritten values in
        // unused parts of the file, where no query finds them.
        const QByteArray backup = TCatalogueFolders::ReadFile(folders.Backup());
        // Empty contents would pass the two searches below without proving anything.
        EXPECT_FALSE(backup.isEmpty());
        EXPECT_FALSE(backup.contains("secreto-12345"));
        EXPECT_FALSE(backup.contains("otra-clave-678"));
        EXPECT_TRUE(
            TCatalogueFolders::Query(folders.Backup(),
                                     QStringLiteral("SELECT * FROM Customers WHERE password IS NOT NULL"))
                ->IsEmpty());
        // Only the passwords are cleared; the customers' rows stay in the backup.
        EXPECT_EQ(TCatalogueFolders::Query(folders.Backup(), QStringLiteral("SELECT * FROM Customers"))
                      ->RecordCount(),
                  2);
        SetProtectKeyProvider(nullptr);
    }
}

TEST_F(CatalogueDatabaseTest, ProtectedCustomersOfModel22CarryTheirDetails) {
    F.MakeWorkingCopy();
    TCatalogueFolders::Sql(F.Working(),
                           QStringLiteral("UPDATE Params SET Value=22 WHERE ID=1;"
                                          "INSERT INTO Customers (ID, username, password, FirstName, City) "
                                          "VALUES (3, 'eva', X'0102FF', 'Eva', NULL)"));
    TEntityManager manager;
    const auto customer = manager.Connection().Query(QStringLiteral("SELECT * FROM Customers WHERE ID=3"));
    ASSERT_EQ(customer->RecordCount(), 1);
    // From model 22 on the password is already protected and is copied byte for byte. 0xFF is not
    // valid UTF-8, so a detour through text would change it.
    EXPECT_EQ(customer->FieldByName(QStringLiteral("password")).AsBytes(), QByteArray("\x01\x02\xFF", 3));
    EXPECT_EQ(customer->FieldByName(QStringLiteral("FirstName")).AsString(), QStringLiteral("Eva"));
    EXPECT_TRUE(customer->FieldByName(QStringLiteral("City")).IsNull());
}

// Installed catalogue files follow their resource's new name; files of resources that no longer exist go;
// names that would leave the user data folder are refused and logged, and their rows keep the shipped values.
TEST_F(CatalogueDatabaseTest, InstalledFilesFollowTheNewCatalogue) {
    TCatalogueFolders::Sql(F.Shipped(),
                           QStringLiteral("INSERT INTO FileResources (ID, Name) VALUES "
                                          "(1, 'Fonts\\a.ttf'), (2, 'images\\b2.png'), "
                                          "(3, 'x\\same.txt'), (5, '..\\evil.txt'), (6, 'fine.txt'),"
                                          "(7, 'zero.txt')"));
    F.MakeWorkingCopy();
    // Release 144 forces the upgrade; a current copy would be kept and no file touched.
    // CurrentFileCommit marks a file as installed, and 0 in row 7 counts as not installed.
    TCatalogueFolders::Sql(F.Working(),
                           QStringLiteral("DELETE FROM FileResources;"
                                          "UPDATE Params SET Value=144 WHERE ID=2;"
                                          "INSERT INTO FileResources (ID, Name, CurrentFileCommit) VALUES "
                                          "(1, 'old\\a.ttf', 7), (2, 'images\\b.png', 3), "
                                          "(3, 'X\\SAME.TXT', 4), (4, 'gone.txt', 2), "
                                          "(5, 'ok.txt', 9), (6, '..\\outside.txt', 1), (7, 'zero.txt', 0)"));
    // Each file contains its own original name, so its content still tells where it came from
    // after a move.
    for (const char* name :
         {"old/a.ttf", "images/b.png", "images/b2.png", "X/SAME.TXT", "gone.txt", "ok.txt", "zero.txt"}) {
        TCatalogueFolders::WriteFile(F.UserFile(QString::fromUtf8(name)), name);
    }
    QDir(UserDataFolder).mkpath(QStringLiteral("Fonts"));
    // Lies beside the user data folder, exactly where '..\outside.txt' of row 6 leads, so
    // following that name would hit a real file.
    const QString outside = QFileInfo(UserDataFolder).path() + QStringLiteral("/outside.txt");
    TCatalogueFolders::WriteFile(outside, "fuera");

    F.StartRunLog();
    TEntityManager manager;
    const std::string log = F.RunLogText();

    struct Expected {
        int id;
        // A null value means that the new row kept the shipped, unset commit.
        QVariant commit;
        const char* present;
        const char* absent;
    };
    const Expected expected[] = {
        {1, 7, "Fonts/a.ttf", "old/a.ttf"},       // moved to the new name
        {2, 3, "images/b2.png", "images/b.png"},  // the new name exists: the old file goes
        {3, 4, "x/same.txt", "X/SAME.TXT"},    // a difference of case only: the file takes the new spelling
        {4, QVariant(), nullptr, "gone.txt"},  // no longer in the catalogue
        {5, QVariant(), "ok.txt", nullptr},    // the new name leaves the folder: refused
        {6, QVariant(), nullptr, nullptr},     // the old name leaves the folder: refused
        {7, QVariant(), "zero.txt", nullptr},  // not installed
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        const auto row = manager.Connection().Query(
            QStringLiteral("SELECT CurrentFileCommit FROM FileResources WHERE ID=?"), {e.id});
        // Resource 4 is missing from the shipped catalogue, so only its file is checked.
        if (e.id != 4) {
            ASSERT_EQ(row->RecordCount(), 1);
            EXPECT_EQ(row->FieldByName(QStringLiteral("CurrentFileCommit")).Value(), e.commit);
        }
        if (e.present) {
            EXPECT_TRUE(QFileInfo::exists(F.UserFile(QString::fromUtf8(e.present))));
        }
        if (e.absent) {
            EXPECT_FALSE(QFileInfo::exists(F.UserFile(QString::fromUtf8(e.absent))));
        }
    }
    // The old name as content proves that the installed file itself was moved.
    EXPECT_EQ(TCatalogueFolders::ReadFile(F.UserFile(QStringLiteral("Fonts/a.ttf"))), "old/a.ttf");
    EXPECT_EQ(TCatalogueFolders::ReadFile(outside), "fuera");
    EXPECT_NE(log.find("..\\evil.txt"), std::string::npos);
    EXPECT_NE(log.find("Level=3"), std::string::npos);
    EXPECT_NE(log.find("ID=5"), std::string::npos);
    EXPECT_NE(log.find("..\\outside.txt"), std::string::npos);
    EXPECT_NE(log.find("Level=2"), std::string::npos);
}

TEST(CatalogueFilePathTest, NamesStayInsideTheirFolder) {
    TCatalogueFolders folders;
    folders.StartRunLog();
    struct Case {
        const char* name;
        const char* path;  // nullptr: refused
    };
    // Both kinds of slash separate folders and "." is dropped. 'a\..\..\x.txt' goes down one level
    // and up two, so it ends above the folder. Absolute names are refused, and so are names that
    // are empty or consist only of separators.
    const Case cases[] = {
        {"Fonts\\OpenSans.ttf", "/datos/Fonts/OpenSans.ttf"},
        {"a/b\\c.png", "/datos/a/b/c.png"},
        {"a\\.\\b.png", "/datos/a/b.png"},
        {"..\\x.txt", nullptr},
        {"a\\..\\..\\x.txt", nullptr},
        {"\\x.txt", nullptr},
        {"/etc/passwd", nullptr},
        {"C:\\Windows\\x.dll", nullptr},
        {"", nullptr},
        {"\\\\", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The search for the refusal starts at this position, so a message from an earlier case
        // cannot satisfy it.
        const size_t logged = folders.RunLogText().size();
        if (c.path) {
            EXPECT_EQ(CatalogueFilePath(QStringLiteral("/datos"), QString::fromUtf8(c.name)),
                      QString::fromUtf8(c.path));
            // An accepted name must not write anything to the log.
            EXPECT_EQ(folders.RunLogText().size(), logged);
        } else {
            EXPECT_THROW(CatalogueFilePath(QStringLiteral("/datos"), QString::fromUtf8(c.name)),
                         ECatalogueFileName);
            EXPECT_NE(folders.RunLogText().find("no permitido", logged), std::string::npos);
        }
    }
}

TEST_F(CatalogueDatabaseTest, GetDataSetCopiesTablesAndTypesDayType) {
    TEntityManager manager;
    // Only the rows below: the demo catalogue brings holidays of its own.
    manager.Connection().Execute(QStringLiteral("DELETE FROM DayType"));
    manager.Connection().Execute(QStringLiteral("DELETE FROM DayName"));
    // The rows go in out of order, ID 2 first and December before January, so that the order read
    // below can only come from the index.
    manager.Connection().Execute(QStringLiteral(
        "INSERT INTO DayType VALUES (2, 1, '2024-05-01', 1, 0, 0, NULL, 0), "
        "(1, 3, '2024-12-25', 2, 1, 0, '2024-12-26 12:00:00', 9), (1, 3, '2024-01-06', 2, 1, 0, NULL, 0)"));
    manager.Connection().Execute(QStringLiteral("INSERT INTO DayName VALUES (1, 3082, 'lunes', 'lu')"));
    // The lower-case name has to find the table DayType.
    const auto dayTypes = manager.GetDataSet(QStringLiteral("daytype"));
    ASSERT_EQ(dayTypes->FieldCount(), 8);
    // The dates are inserted as text, but the data set has to offer the column as a date and time.
    EXPECT_EQ(dayTypes->FieldDef(2).DataType, TFieldType::ftDateTime);
    EXPECT_EQ(dayTypes->IndexFieldNames(), QStringLiteral("ID;LocationID;Date"));
    ASSERT_EQ(dayTypes->RecordCount(), 3);
    dayTypes->First();
    // 2024-01-06 is day 45297 after 1899-12-30.
    EXPECT_EQ(dayTypes->FieldByName(QStringLiteral("Date")).AsDateTime(), 45297.0);
    dayTypes->Next();
    // 2024-12-26 is 355 days after January 6, so 45297 + 355 = 45652, and noon adds 0.5.
    EXPECT_EQ(dayTypes->FieldByName(QStringLiteral("Date2")).AsDateTime(), 45652.5);
    EXPECT_EQ(dayTypes->FieldByName(QStringLiteral("ID2")).AsInteger(), 9);
    dayTypes->Next();
    // ID leads the index, so the row inserted first comes last.
    EXPECT_EQ(dayTypes->FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    EXPECT_TRUE(dayTypes->FieldByName(QStringLiteral("Date2")).IsNull());

    const auto dayNames = manager.GetDataSet(QStringLiteral("DayName"));
    EXPECT_EQ(dayNames->FieldCount(), 4);
    EXPECT_EQ(dayNames->FieldByName(QStringLiteral("ShortName")).AsString(), QStringLiteral("lu"));

    // The table name becomes part of an SQL statement, so a name with a second statement attached
    // must be rejected before anything runs; the table still exists afterwards.
    EXPECT_THROW(manager.GetDataSet(QStringLiteral("DayName; DROP TABLE DayName")), Exception);
    EXPECT_TRUE(manager.Connection().TableExists(QStringLiteral("DayName")));
}

}  // namespace
}  // namespace brv
