// labels: catalogue
#include "catalog/EntityManager.h"

#include "CatalogueFixture.h"
#include "catalog/Entities.h"
#include "core/StringResources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace brv {
namespace {

// Entity classes over tables of the shipped catalogue.

class TTestNode : public TNamedEntity {
public:
    QString Attributes;

    // The base class reads the ID and the name, so it has to be called as well. A NULL attribute
    // text arrives as an empty string.
    void Read(TDataSet& ADataSet) override {
        TNamedEntity::Read(ADataSet);
        Attributes = ADataSet.FieldByName(QStringLiteral("Attributes")).AsString();
    }
    // Nodes may be saved without an ID: the database gives them one.
    void Write(TDataSet& ADataSet) override {
        // The base Write is left out on purpose, because it refuses an entity whose ID is still 0.
        // Empty values go in as NULL.
        ADataSet.FieldByName(QStringLiteral("Name")).SetValue(NullIf(FName, QString()));
        ADataSet.FieldByName(QStringLiteral("StringResource")).SetValue(NullIf(FStringResource, 0));
        ADataSet.FieldByName(QStringLiteral("Attributes")).SetValue(NullIf(Attributes, QString()));
    }
};

// The counterpart of TTestNode: its Write does call the base, so the two classes cover saving with
// and without an ID given by the caller.
class TTestCountry : public TNamedEntity {
public:
    QString CountryCode;
    bool UE = false;

    void Read(TDataSet& ADataSet) override {
        TNamedEntity::Read(ADataSet);
        CountryCode = ADataSet.FieldByName(QStringLiteral("CountryCode")).AsString();
        UE = ADataSet.FieldByName(QStringLiteral("UE")).AsBoolean();
    }
    // Countries are saved only with an ID of their own.
    void Write(TDataSet& ADataSet) override {
        // This comes first so that an entity without an ID throws before any field is set.
        TCustomEntity::Write(ADataSet);
        ADataSet.FieldByName(QStringLiteral("Name")).SetValue(NullIf(FName, QString()));
        ADataSet.FieldByName(QStringLiteral("CountryCode")).SetValue(NullIf(CountryCode, QString()));
        ADataSet.FieldByName(QStringLiteral("UE")).SetAsBoolean(UE);
    }
};

// Registered as class 0, so the packed ID of a file is simply its row ID.
class TTestFile : public TCustomEntity {
public:
    QString Name;

    void Read(TDataSet& ADataSet) override {
        TCustomEntity::Read(ADataSet);
        Name = ADataSet.FieldByName(QStringLiteral("Name")).AsString();
    }
};

// Left out of the registrations in the fixture, to show how the manager answers a class it does
// not know.
class TUnregistered : public TCustomEntity {};

class EntityManagerTest : public ::testing::Test {
protected:
    EntityManagerTest() {
        FManager = std::make_unique<TEntityManager>();
        // A TProxy is handed no manager, so the manager under test is made the global one too.
        CatalogueManager = FManager.get();
        // The number given with each class becomes the top byte of its packed IDs, and the tests
        // below rely on 0, 13 and 19.
        Manager().RegisterClass<TTestFile>(0, QStringLiteral("FileResources"));
        Manager().RegisterClass<TTestNode>(13, QStringLiteral("Nodes"));
        Manager().RegisterClass<TTestCountry>(19, QStringLiteral("Country"));
        // The tests count on these IDs being free in the shipped catalogue, and on no other node
        // between 6 and 99.
        Sql(QStringLiteral(
            "INSERT INTO Nodes (ID, Name, Attributes) VALUES (5, 'cinco', 'a=1'), (6, 'seis', NULL), "
            "(7, 'siete', NULL)"));
    }

    TEntityManager& Manager() { return *FManager; }
    void Sql(const QString& ASQL, const TSQLParams& AParams = {}) {
        Manager().Connection().Execute(ASQL, AParams);
    }
    // Gives the first column of the first row, or an invalid QVariant when the query finds
    // nothing.
    QVariant Scalar(const QString& ASQL, const TSQLParams& AParams = {}) {
        const auto row = Manager().Connection().Query(ASQL, AParams);
        return row->IsEmpty() ? QVariant() : row->Row(0)[0];
    }

    // The order of these two members matters. The folders are built first, so their paths are set
    // when the constructor makes the manager, and they are destroyed last, so the manager is gone
    // before its temporary folder is removed.
    TCatalogueFolders F;
    std::unique_ptr<TEntityManager> FManager;
};

TEST_F(EntityManagerTest, EveryLookupOfARowGivesTheSameObject) {
    TTestNode* node = Manager().Find<TTestNode>(5);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Name(), QStringLiteral("cinco"));
    EXPECT_EQ(node->Attributes, QStringLiteral("a=1"));
    EXPECT_EQ(Manager().Find<TTestNode>(5), node);

    const std::vector<TTestNode*> all = Manager().List<TTestNode>();
    // the catalogue's own nodes and the three above
    ASSERT_EQ(all.size(), static_cast<size_t>(Scalar(QStringLiteral("SELECT count(*) FROM Nodes")).toInt()));
    // The list must hand out the object that Find made earlier, and only once. Otherwise two
    // objects could hold different states of one row.
    EXPECT_EQ(std::count(all.begin(), all.end(), node), 1);
    // Both bounds are exclusive: of the rows 5, 6 and 7 only 6 and 7 remain.
    EXPECT_EQ(Manager().List<TTestNode>(QStringLiteral("ID>? and ID<?"), {5, 100}).size(), 2u);
    EXPECT_EQ(Manager().List<TTestNode>(QStringLiteral("Name=?"), {QStringLiteral("seis")}).front(),
              Manager().Find<TTestNode>(6));
    // The parameter is bound as a value, so it is compared with the names as it stands and matches
    // none. Pasted into the SQL text, the same string would make the condition true for every
    // node.
    EXPECT_TRUE(
        Manager().List<TTestNode>(QStringLiteral("Name=?"), {QStringLiteral("x' OR '1'='1")}).empty());
}

TEST_F(EntityManagerTest, MissingRowsAndIdZero) {
    EXPECT_EQ(Manager().Find<TTestNode>(0), nullptr);
    // Unpacked, 0 would be row 0 of class 0, which is a registered class. Row 0 still means "no
    // entity".
    EXPECT_EQ(Manager().Find(0), nullptr);
    EXPECT_FALSE(Manager().Exist<TTestNode>(0));
    EXPECT_EQ(Manager().Find<TTestNode>(99), nullptr);
    EXPECT_FALSE(Manager().Exist<TTestNode>(99));
    EXPECT_TRUE(Manager().Exist<TTestNode>(5));
    // A missing row is a normal answer and gives nullptr, but an unknown class is an error of the
    // caller and throws. This holds for the typed lookup and for a packed ID with class 40.
    EXPECT_THROW(Manager().Find<TUnregistered>(1), EAssertionFailed);
    EXPECT_THROW(Manager().Find(40 << 24 | 1), EAssertionFailed);
    // A wrong table name shows up at registration, not at the first lookup.
    EXPECT_THROW(Manager().RegisterClass<TUnregistered>(40, QStringLiteral("NoSuchTable")), ESQLiteError);
}

TEST_F(EntityManagerTest, PackedIdsNameClassAndRow) {
    TTestNode* node = Manager().Find<TTestNode>(5);
    // 13 * 16777216 + 5 = 218103813, which is node 5. GetEntityID must give the same number back.
    EXPECT_EQ(Manager().Find((13 << 24) + 5), node);
    EXPECT_EQ(Manager().GetEntityID(node), (13 << 24) + 5);
    Sql(QStringLiteral("INSERT INTO FileResources (ID, Name) VALUES (5, 'a.png')"));
    // Row 5 now exists in both Nodes and FileResources. The bare 5 has a top byte of 0, so it must
    // lead to the file, and the cast proves the class.
    auto* file = dynamic_cast<TTestFile*>(Manager().Find(5));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Name, QStringLiteral("a.png"));
    EXPECT_EQ(Manager().GetEntityID(file), 5);
}

TEST_F(EntityManagerTest, SaveStoresTheCallersEntity) {
    TTestNode created;
    created.SetName(QStringLiteral("nuevo"));
    Manager().Save(&created);
    // The shipped nodes reach at least 223, so an ID given by the database lies above that.
    EXPECT_GT(created.ID(), 223);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM Nodes WHERE ID=?"), {created.ID()}),
              QStringLiteral("nuevo"));
    // The caller keeps its object: a lookup of the row makes the manager's own.
    TTestNode* found = Manager().Find<TTestNode>(created.ID());
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found, &created);
    EXPECT_EQ(found->Name(), QStringLiteral("nuevo"));
    // Save is for new rows: a second call on the stored entity is refused instead of adding the
    // row twice.
    EXPECT_THROW(Manager().Save(&created), EAssertionFailed);

    TTestCountry country;
    EXPECT_THROW(Manager().Save(&country), EAssertionFailed);  // its Write refuses an entity without an ID
    country.SetID(30);
    Manager().Save(&country);
    // An ID chosen by the caller is kept and not replaced by one from the database.
    EXPECT_EQ(country.ID(), 30);
    EXPECT_TRUE(Manager().Exist<TTestCountry>(30));

    TUnregistered stranger;
    EXPECT_THROW(Manager().Save(&stranger), EAssertionFailed);
}

TEST_F(EntityManagerTest, UpdateWritesAndRefreshRereads) {
    TTestNode* node = Manager().Find<TTestNode>(6);
    node->SetName(QStringLiteral("seis bis"));
    Manager().Update(node);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM Nodes WHERE ID=6")), QStringLiteral("seis bis"));
    // The row is changed behind the manager's back, so the object keeps its old values until it is
    // refreshed.
    Sql(QStringLiteral("UPDATE Nodes SET Name='otro', StringResource=12 WHERE ID=6"));
    // Refresh fills the existing object again, so pointers to it that others hold stay good and
    // see the new values.
    Manager().Refresh(node);
    EXPECT_EQ(node->Name(), QStringLiteral("otro"));
    EXPECT_EQ(node->StringResource(), 12);

    // The orphan has an ID but no row. Both calls must throw, since an UPDATE that matches no row
    // is no error in SQL and would pass unnoticed.
    TTestNode orphan;
    orphan.SetID(500);
    EXPECT_THROW(Manager().Update(&orphan), EAssertionFailed);
    EXPECT_THROW(Manager().Refresh(&orphan), EAssertionFailed);
}

TEST_F(EntityManagerTest, EmptyValuesAreWrittenAsNull) {
    TTestCountry country;
    country.SetID(31);
    Manager().Save(&country);
    for (const char* column : {"Name", "CountryCode"}) {
        // A column name cannot be a bound parameter, so it is put into the SQL text, while the
        // stored type is asked of SQLite itself.
        EXPECT_EQ(
            Scalar(QStringLiteral("SELECT typeof(%1) FROM Country WHERE ID=31").arg(QLatin1String(column))),
            QStringLiteral("null"));
    }
    const TTestCountry* read = Manager().Find<TTestCountry>(31);
    EXPECT_EQ(read->Name(), QString());
    EXPECT_EQ(read->StringResource(), 0);
    EXPECT_FALSE(read->UE);
}

// A Boolean column reads as Boolean; any other column is an integer compared with 0.
TEST_F(EntityManagerTest, BooleanColumns) {
    struct Case {
        const char* table;
        const char* column;
        QVariant stored;
        bool expected;
    };
    // Columns differ in how they are read: UE takes numbers as well as the words true and False in
    // any letter case, while Active in Dealers is true for whatever is not 0, so 5 and -1 both
    // count. NULL is false in either kind.
    const Case cases[] = {
        {"Country", "UE", 1, true},           {"Country", "UE", 0, false},
        {"Country", "UE", "true", true},      {"Country", "UE", "False", false},
        {"Country", "UE", QVariant(), false}, {"Country", "Enabled", 2, true},
        {"Dealers", "Active", 5, true},       {"Dealers", "Active", 0, false},
        {"Dealers", "Active", -1, true},      {"Provinces", "Active", QVariant(), false},
    };
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1.%2=%3").arg(c.table, c.column, c.stored.toString()).toStdString());
        const QString table = QString::fromUtf8(c.table);
        const QString column = QString::fromUtf8(c.column);
        // Table and column names are put into the text because they cannot be bound. The ID is
        // raised here once per case, and the query below reads the same row.
        Sql(QStringLiteral("INSERT INTO %1 (ID, %2) VALUES (?, ?)").arg(table, column), {++id, c.stored});
        const auto row = Manager().Connection().Query(
            QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(column, table), {id});
        EXPECT_EQ(row->FieldByName(column).AsBoolean(), c.expected);
    }
    // Text that is neither a number nor a truth word throws and is not taken as false.
    EXPECT_THROW(Manager()
                     .Connection()
                     .Query(QStringLiteral("SELECT 'abc' AS x"))
                     ->FieldByName(QStringLiteral("x"))
                     .AsBoolean(),
                 EConvertError);
}

TEST_F(EntityManagerTest, ProxyResolvesOnceAndForgetsOnAnotherID) {
    TProxy<TTestNode> proxy;
    // A new proxy has ID 0 and resolves to nullptr.
    EXPECT_EQ(proxy.Value(), nullptr);
    proxy.SetID(5);
    TTestNode* five = proxy.Value();
    EXPECT_EQ(five, Manager().Find<TTestNode>(5));
    proxy.SetID(5);
    EXPECT_EQ(proxy.Value(), five);
    // Another ID must drop the object found for 5, or the proxy would go on returning the old
    // node.
    proxy.SetID(6);
    EXPECT_EQ(proxy.Value(), Manager().Find<TTestNode>(6));
    // Setting an entity also takes over its ID, and setting nullptr brings the ID back to 0, so
    // the two cannot disagree.
    proxy.SetValue(five);
    EXPECT_EQ(proxy.ID(), 5);
    proxy.SetValue(nullptr);
    EXPECT_EQ(proxy.ID(), 0);
    EXPECT_EQ(proxy.Value(), nullptr);
}

TEST_F(EntityManagerTest, DisplayTextIsTheLocalisedTextOrTheName) {
    StringTable().SetLanguageID(0);  // reload the texts from this test's catalogue
    // This has to run before node 7 is first looked up. The manager keeps the object it has made
    // and would not notice a later change to the row.
    Sql(QStringLiteral("UPDATE Nodes SET StringResource=5646 WHERE ID=7"));
    EXPECT_EQ(Manager().Find<TTestNode>(5)->GetDisplayText(), QStringLiteral("cinco"));
    EXPECT_EQ(Manager().Find<TTestNode>(7)->GetDisplayText(), QStringLiteral("Pág."));
    TTestNode copy;
    copy.Assign(Manager().Find<TTestNode>(7));
    // Assign copies the ID as well, so the copy names the same row although the manager does not
    // know it.
    EXPECT_EQ(copy.ID(), 7);
    // GetName stays the stored name even where the display text comes from the string table.
    EXPECT_EQ(copy.GetName(), QStringLiteral("siete"));
    EXPECT_EQ(copy.StringResource(), 5646);
}

// The shipped catalogue of the build opens through the manager and carries its fixed rows.
TEST_F(EntityManagerTest, ShippedCatalogueOpens) {
    // These numbers belong to the database shipped with the build and have to change together with
    // it.
    EXPECT_EQ(Manager().ModelVersion(), 24);
    EXPECT_EQ(Manager().ReleaseNumber(), 145);
    ASSERT_NE(Manager().Find<TTestNode>(222), nullptr);
    EXPECT_NE(Manager().Find<TTestNode>(223), nullptr);
}

// A thread's transaction holds only its own writes: another thread's write waits for it and survives its
// rollback, and readers never see uncommitted rows.
TEST_F(EntityManagerTest, TransactionsBelongToTheirThread) {
    TSQLiteDatabase& connection = Manager().Connection();
    std::atomic<bool> started{false};
    std::atomic<bool> sawOwnRow{false};
    std::thread installer([&] {
        TSQLiteTransaction transaction(connection);
        connection.Execute(QStringLiteral("INSERT INTO Nodes (ID, Name) VALUES (500, 'dentro')"));
        sawOwnRow = !connection.Query(QStringLiteral("SELECT * FROM Nodes WHERE ID=500"))->IsEmpty();
        // Set only after the insert, so the main thread does its reading and writing while the
        // transaction is still open.
        started = true;
        // Keeps the transaction open long enough for the main thread to reach its own INSERT,
        // which then has to wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Rolled back when the transaction object goes.
    });
    while (!started) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(connection.Query(QStringLiteral("SELECT * FROM Nodes WHERE ID=500"))->IsEmpty());
    // Returns once the other thread has rolled back. If this write joined that transaction, row
    // 501 would vanish together with row 500.
    connection.Execute(QStringLiteral("INSERT INTO Nodes (ID, Name) VALUES (501, 'fuera')"));
    installer.join();
    EXPECT_TRUE(sawOwnRow);
    EXPECT_TRUE(connection.Query(QStringLiteral("SELECT * FROM Nodes WHERE ID=500"))->IsEmpty());
    EXPECT_FALSE(connection.Query(QStringLiteral("SELECT * FROM Nodes WHERE ID=501"))->IsEmpty());
    // Execute takes a single statement: text with a second one behind the semicolon is refused.
    EXPECT_THROW(connection.Execute(QStringLiteral("SELECT 1; DROP TABLE Nodes")), ESQLiteError);
}

// Several threads find and list entities of several classes at once: each row becomes one object, which
// every thread gets.
TEST_F(EntityManagerTest, ConcurrentLookupsShareOneObjectPerRow) {
    constexpr int Rows = 150;
    {
        // One transaction covers the 450 inserts, which spares a commit for each. The block ends
        // it before the threads start, so none of them has to wait for it.
        TSQLiteTransaction transaction(Manager().Connection());
        for (int id = 1000; id < 1000 + Rows; ++id) {
            Sql(QStringLiteral("INSERT INTO Nodes (ID, Name) VALUES (?, 'n')"), {id});
            Sql(QStringLiteral("INSERT INTO Country (ID, Name, UE) VALUES (?, 'c', 1)"), {id});
            Sql(QStringLiteral("INSERT INTO FileResources (ID, Name) VALUES (?, 'f')"), {id});
        }
        transaction.Commit();
    }
    using Seen = std::map<std::pair<int, int>, const void*>;
    constexpr int Threads = 6;
    // Each thread fills only its own map, and the vector is not resized while they run, so no lock
    // is needed. A map goes from class and row ID to the address of the object seen.
    std::vector<Seen> seen(Threads);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    std::vector<std::vector<int>> saved(Threads);
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            // Seeded with the thread number, so each thread draws the same sequence in every run.
            // Only the timing between threads varies.
            std::mt19937 random(t);
            const auto note = [&](int AClass, const TCustomEntity* AEntity) {
                if (AEntity == nullptr) {
                    ++failures;
                    return;
                }
                // The first sighting of a row is remembered. On a later one emplace inserts
                // nothing and returns the old entry, whose address must be the same.
                const auto [it, inserted] =
                    seen[t].emplace(std::make_pair(AClass, AEntity->GetID()), AEntity);
                if (!inserted && it->second != AEntity) {
                    ++failures;
                }
            };
            for (int i = 0; i < 300; ++i) {
                const int id = 1000 + static_cast<int>(random() % Rows);
                // True for i = 0, 30 and so on up to 270, which makes ten saves per thread.
                if (i % 30 == 0) {
                    // Writers wait for each other, and each learns the ID of its own row.
                    TTestNode created;
                    created.SetName(QStringLiteral("hilo %1").arg(t));
                    Manager().Save(&created);
                    saved[t].push_back(created.ID());
                    continue;
                }
                switch (random() % 5) {
                    case 0:
                        note(13, Manager().Find<TTestNode>(id));
                        break;
                    case 1:
                        note(19, Manager().Find((19 << 24) | id));
                        break;
                    case 2:
                        note(0, Manager().Find<TTestFile>(id));
                        break;
                    case 3:
                        for (TTestCountry* country :
                             Manager().List<TTestCountry>(QStringLiteral("ID>=?"), {id})) {
                            note(19, country);
                        }
                        break;
                    default:
                        // The range may run past the last prepared row, 1149, into nodes that
                        // other threads are saving at that moment: 1140 lists up to 1160.
                        for (TTestNode* node :
                             Manager().List<TTestNode>(QStringLiteral("ID BETWEEN ? AND ?"), {id, id + 20})) {
                            note(13, node);
                        }
                        break;
                }
            }
        });
    }
    // The maps and ID lists are read without a lock below, which is allowed only after every
    // thread has ended.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, 0);
    for (int t = 1; t < Threads; ++t) {
        // Thread 0 is the yardstick: where it saw the same row, the address must match. Rows it
        // did not meet are passed over.
        for (const auto& [key, entity] : seen[t]) {
            const auto other = seen[0].find(key);
            if (other != seen[0].end()) {
                EXPECT_EQ(other->second, entity);
            }
        }
    }
    const std::vector<TTestNode*> nodes =
        Manager().List<TTestNode>(QStringLiteral("ID BETWEEN 1000 AND ?"), {999 + Rows});
    // The range 1000 to 1149 leaves out the nodes saved by the threads, so 150 rows must give 150
    // different objects.
    EXPECT_EQ(std::set<TTestNode*>(nodes.begin(), nodes.end()).size(), static_cast<size_t>(Rows));
    std::set<int> savedIDs;
    for (int t = 0; t < Threads; ++t) {
        for (const int id : saved[t]) {
            savedIDs.insert(id);
            // The name carries the thread number, so this fails if a thread was given the ID of a
            // row that another one inserted.
            EXPECT_EQ(Manager().Find<TTestNode>(id)->Name(), QStringLiteral("hilo %1").arg(t));
        }
    }
    // Six threads with ten saves each must give 60 different IDs, none handed out twice.
    EXPECT_EQ(savedIDs.size(), static_cast<size_t>(Threads * 10));
}

}  // namespace
}  // namespace brv
