// The batch model and its file: exact bytes, value round trips, the dictionary, damaged files, safe saving.
#include "zuvo/ZuvoObjects.h"

#include "ZuvoFixtures.h"

#include "BrevaneVersion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brv;

namespace {

// Checks the batch model mostly through its bytes: a test builds a batch or a hand-written image,
// passes it through GetBytes and LoadFromBytes, and compares the result byte for byte. Images are
// little-endian and nested: a four-byte header, sections with a two-byte tag and four-byte length,
// records with a tag and two-byte length, then fields with a two-byte number, a type byte and a
// two-byte length before their data. Other tests cover the rules for values, work completion,
// saving to disk and parsing the attribute dictionary. That dictionary is shared by the whole
// process and loaded before the first test.
class ZuvoObjectsTest : public ::testing::Test {
protected:
    // Runs once for the suite. Records take the types and defaults of their attributes from this
    // dictionary, so SetValue on a fresh record depends on it.
    static void SetUpTestSuite() { InitializeZuvoObjects(QStringLiteral(BRV_SHARE_DIR)); }
};

}  // namespace

TEST_F(ZuvoObjectsTest, EmptyBatchIsFourteenBytes) {
    TZuvoBatch batch;
    // Four header bytes, then tag 0x8200 with length 4, then the description's tag 0x8020 with
    // length 0: 4 + 6 + 4 = 14. Empty lists leave no trace in the image.
    EXPECT_EQ(batch.GetBytes(), Hex("00800402"
                                    "008204000000"
                                    "20800000"));
    TZuvoBatch loaded;
    loaded.LoadFromBytes(batch.GetBytes());
    EXPECT_EQ(loaded.Events().Count(), 0);
    EXPECT_EQ(loaded.Rolls().Count(), 0);
    EXPECT_EQ(loaded.Description().ID(), ZUVO_BATCH_DESCRIPTION);
}

// Each case puts one field into an otherwise empty batch, so the field's place in the image is
// fixed and its bytes can be cut out by offset.
TEST_F(ZuvoObjectsTest, FieldBytesAndRoundTripOfEveryType) {
    const QDateTime when(QDate(2026, 2, 28), QTime(23, 59, 58, 700));
    struct Case {
        const char* name;
        int type;
        // 0 takes the default of the type, which is four bytes for a cardinal.
        int maxSize;
        QVariant value;
        QByteArray bytes;   // the field's data in the file
        QVariant readBack;  // what the loaded field gives
    };
    // Some values worked through: -300 in two bytes is 0xFED4, stored as d4 fe. The date is ea07
    // for 2026, then 02, 1c (28), 17 (23), 3b (59), 3a (58), and the 700 milliseconds are dropped.
    // Text goes to code page 1252, where the euro sign is 80; a letter missing there falls back to
    // its base letter, and one without a base letter becomes a question mark. Money is divided by
    // 10000 and written with a decimal comma and no trailing zeros, so -1 gives -0,0001.
    const Case cases[] = {
        {"cardinal default width", 1, 0, 258u, Hex("02010000"), 258u},
        {"cardinal 1 byte", 1, 1, 255, Hex("ff"), 255u},
        {"cardinal 3 bytes", 1, 3, 0x123456, Hex("563412"), 0x123456u},
        {"cardinal 8 bytes", 1, 8, qulonglong(1) << 40, Hex("0000000000010000"), qulonglong(1) << 40},
        {"integer negative 1 byte", 2, 1, -2, Hex("fe"), -2},
        {"integer negative 2 bytes", 2, 2, -300, Hex("d4fe"), -300},
        {"integer 6 bytes", 2, 6, qlonglong(-5), Hex("fbffffffffff"), qlonglong(-5)},
        {"digit string", 3, 0, QStringLiteral("000123"), "000123", QStringLiteral("000123")},
        {"empty digit string", 3, 0, QString(), QByteArray(), QString()},
        {"string in code page 1252", 4, 0, QStringLiteral("Peña 5€"), Hex("5065f161203580"),
         QStringLiteral("Peña 5€")},
        {"letters the code page lacks lose their accent", 4, 0, QStringLiteral("Łódź"),
         "L\xF3"
         "dz",
         QStringLiteral("Lódz")},
        {"a customer's name", 4, 0, QStringLiteral("Dvořák"), "Dvor\xE1k", QStringLiteral("Dvorák")},
        {"letters with cedilla and acute", 4, 0, QStringLiteral("Şenol Ćosić"), "Senol Cosic",
         QStringLiteral("Senol Cosic")},
        {"characters without a letter in the code page", 4, 0, QStringLiteral("Иван 5"), "???? 5",
         QStringLiteral("???? 5")},
        {"money as text", 4, 0, QVariant::fromValue(TZuvoCurrency{125000}), "12,5", QStringLiteral("12,5")},
        {"whole money as text", 4, 0, QVariant::fromValue(TZuvoCurrency{30000}), "3", QStringLiteral("3")},
        {"negative money as text", 4, 0, QVariant::fromValue(TZuvoCurrency{-1}), "-0,0001",
         QStringLiteral("-0,0001")},
        {"boolean true", 5, 0, true, Hex("01"), true},
        {"boolean false", 5, 0, false, Hex("00"), false},
        {"date and time without milliseconds", 6, 0, when, Hex("ea07021c173b3a"),
         QDateTime(QDate(2026, 2, 28), QTime(23, 59, 58))},
        {"binary is written, read back empty", 8, 0,
         QByteArray("\x01\x1e"
                    "EM",
                    4),
         QByteArray("\x01\x1e"
                    "EM",
                    4),
         QVariant()},
        {"ucs", 10, 0, QStringLiteral("Añ"), Hex("4100f100"), QStringLiteral("Añ")},
        {"unicode", 11, 0, QStringLiteral("€"), Hex("ac20"), QStringLiteral("€")},
        {"pointer stores nothing", 7, 0, 5, QByteArray(), QVariant()},
        {"array stores nothing", 9, 0, 5, QByteArray(), QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZuvoBatch batch;
        // Type and width are given outright here, so the case does not depend on what the
        // dictionary says about attribute 5000.
        batch.Description().Add(std::make_unique<TZuvoField>(5000, c.type, c.maxSize, c.value));
        const QByteArray image = batch.GetBytes();
        // Skips the 14 bytes of an empty batch and the field's own five-byte head, leaving the
        // data up to the end of the image.
        const QByteArray field = image.mid(14 + 5);
        ASSERT_EQ(field.size(), c.bytes.size());
        EXPECT_EQ(field, c.bytes);
        // Offset 16 is the type byte, after 14 bytes and the two-byte number. Bit 0x20 marks a
        // modified field, so a modified string, type 4, reads 0x24.
        EXPECT_EQ(static_cast<uint8_t>(image[16]), 0x20 | c.type);  // modified since created

        TZuvoBatch loaded;
        loaded.LoadFromBytes(image);
        const TZuvoField* back = loaded.Description().GetAtty(5000);
        // Stops here if the field is missing, since the next lines dereference it.
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->DataType(), c.type);
        EXPECT_EQ(back->Value(), c.readBack);
        // The modified bit has to survive loading as well, otherwise the second image would differ
        // in its type byte.
        EXPECT_EQ(loaded.GetBytes(), image);
    }
}

TEST_F(ZuvoObjectsTest, IntegerThatDoesNotFitItsWidthRaises) {
    struct Case {
        int type;
        int width;
        qlonglong value;
    };
    // Each value lies one step outside its range: a one-byte cardinal ends at 255, a one-byte
    // integer runs from -128 to 127, and a three-byte integer starts at -8388608. Width 0 means
    // four bytes, so 1 << 32 is the first cardinal too large for it.
    const Case cases[] = {{1, 1, 256}, {1, 2, 65536}, {1, 4, -1},    {1, 0, qlonglong(1) << 32},
                          {2, 1, 128}, {2, 1, -129},  {2, 2, 32768}, {2, 3, -(1 << 23) - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("type %1 width %2 value %3").arg(c.type).arg(c.width).arg(c.value).toStdString());
        TZuvoField field(5000, c.type, c.width, 0);
        // A refused value must leave the old bytes in place, so the range has to be checked before
        // anything is stored.
        const QByteArray before = field.Data();
        EXPECT_THROW(field.SetValue(c.value), EAssertionFailed);
        EXPECT_EQ(field.Data(), before);
    }
    // A nine-byte integer can be declared as long as it has no value; giving it a number raises.
    TZuvoField wide(5000, 2, 9, QVariant());
    EXPECT_THROW(wide.SetValue(1), Exception);
}

TEST_F(ZuvoObjectsTest, FieldLimitsAndLoadTrimming) {
    // Text of type 4 that is too long is cut without an error, at 255 bytes by default or at the
    // given limit.
    TZuvoField longText(5000, 4, 0, QString(300, QLatin1Char('x')));
    EXPECT_EQ(longText.Data().size(), 255);
    TZuvoField limited(5000, 4, 40, QString(300, QLatin1Char('x')));
    EXPECT_EQ(limited.Size(), 40);

    EXPECT_THROW(TZuvoField(5000, 3, 0, QStringLiteral("12a")), EAssertionFailed);
    // Type 10 raises instead of cutting: "abc" takes six bytes in UTF-16 and the limit is four.
    EXPECT_THROW(TZuvoField(5000, 10, 4, QStringLiteral("abc")), EAssertionFailed);

    // Loaded text loses trailing zero bytes; UTF-16 keeps whole characters.
    const QByteArray image =
        Hex("00800402"
            "008216000000"
            "20801200"
            "8813"
            "04"
            "0400"
            "41420000"
            "8913"
            "0a"
            "0400"
            "41000000");
    TZuvoBatch batch;
    batch.LoadFromBytes(image);
    EXPECT_EQ(batch.Description().GetAtty(5000)->Data(), QByteArray("AB"));
    // The second byte of "A" is itself zero, so UTF-16 must be trimmed in pairs. Trimming single
    // bytes would leave 41 alone, which is half a character.
    EXPECT_EQ(batch.Description().GetAtty(5001)->Data(), Hex("4100"));
    EXPECT_EQ(batch.Description().GetValue(5001), QStringLiteral("A"));
}

TEST_F(ZuvoObjectsTest, RecordValuesThroughTheDictionary) {
    // A record works on its own, without a batch. For a missing field the dictionary's type
    // decides what GetValue gives, unless the caller passes a default.
    TZuvoRecord record(ZUVO_ROLL_DESCRIPTION);
    EXPECT_EQ(record.GetValue(30), QVariant(0));         // integer default
    EXPECT_EQ(record.GetValue(5), QVariant(QString()));  // text default
    EXPECT_EQ(record.GetValue(30, 7), QVariant(7));
    EXPECT_FALSE(record.GetValue(9999).isValid());             // unknown everywhere: nothing
    EXPECT_THROW(record.SetValue(9999, 1), EAssertionFailed);  // cannot create it

    record.SetValue(30, 5);
    EXPECT_EQ(record.GetValue(30), QVariant(5));
    // The third argument is the default. A value equal to it is kept as the absence of the field,
    // and reading with the same default gives it back.
    record.SetValue(30, 0, 0);  // equal to the default given: removed
    EXPECT_EQ(record.GetAtty(30), nullptr);
    record.SetValue(6, 99);
    // The second argument is a condition: the field holds 99, not 98, so it stays.
    record.DeleteValue(6, 98);
    EXPECT_NE(record.GetAtty(6), nullptr);
    record.SetValue(6, QVariant());  // null removes
    EXPECT_EQ(record.GetAtty(6), nullptr);

    record.SetValue(5, QStringLiteral("A"));
    // Clears the flag on the fields too, which is what lets the next check look at the field
    // alone.
    record.SetModified(false);
    record.SetValue(5, QStringLiteral("A"));  // same bytes: not modified again
    EXPECT_FALSE(record.GetAtty(5)->Modified());
    record.SetValue(5, QStringLiteral("B"));
    // The record was not touched directly; changing one of its fields is enough to make it
    // modified.
    EXPECT_TRUE(record.Modified());

    // Re-typing: the text field becomes the integer of attribute 30.
    record.SetValue(5, QStringLiteral("42"));
    // A new number brings the type the dictionary has for it, and the value is converted on the
    // way: text "42" becomes the integer 42. A number the dictionary lacks has no type to convert
    // to, so SetID raises.
    record.GetAtty(5)->SetID(30);
    EXPECT_EQ(record.GetAtty(30)->DataType(), ZUVO_TYPE_INTEGER);
    EXPECT_EQ(record.GetValue(30), QVariant(42));
    EXPECT_THROW(record.GetAtty(30)->SetID(9999), EAssertionFailed);
}

TEST_F(ZuvoObjectsTest, WorkCompletionAndFlow) {
    TZuvoRollWork work;
    // A work without a completion date answers with the current time; two seconds allow for the
    // clock moving between the two readings.
    EXPECT_LE(qAbs(work.WorkCompletedDateAndTime().secsTo(QDateTime::currentDateTime())), 2);
    work.SetWorkCompletedDateAndTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    ASSERT_NE(work.GetAtty(352), nullptr);
    // Attribute 352 holds the completion date. Clearing the flag removes it, so an open work does
    // not keep an old date.
    work.SetWorkCompletionFlag(false);
    EXPECT_EQ(work.GetAtty(352), nullptr);
    work.SetWorkCompletedDateAndTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    // The zero date stands for no date and removes the attribute instead of storing it.
    work.SetWorkCompletedDateAndTime(ZuvoZeroDate());
    EXPECT_EQ(work.GetAtty(352), nullptr);

    // Works of types 1, 79, 84 in that order; the first not completed.
    TZuvoWorkList works;
    for (int type : {1, 79, 84}) {
        auto* w = works.Add(std::make_unique<TZuvoRollWork>());
        w->SetWorkType(type);
        w->SetWorkCompletionFlag(false);
    }
    // The flow lists work types in the order they must be done. A work may go ahead when it is
    // open and the types listed before it are completed: type 1 has none before it, while 84 waits
    // for 1 and 79.
    EXPECT_TRUE(works.WorkFlow(QStringLiteral("1,79,84"), works[0]));
    EXPECT_FALSE(works.WorkFlow(QStringLiteral("1,79,84"), works[2]));
    // Neither an empty flow nor one that does not list the work's type holds the work back, even
    // with the earlier works open.
    EXPECT_TRUE(works.WorkFlow(QString(), works[2]));
    EXPECT_TRUE(works.WorkFlow(QStringLiteral("1,79"), works[2]));
    works[0]->SetWorkCompletionFlag(true);
    works[1]->SetWorkCompletionFlag(true);
    // Now completed, the first work is no longer due, and 84 gets its turn because both types
    // before it are done.
    EXPECT_FALSE(works.WorkFlow(QStringLiteral("1,79,84"), works[0]));
    EXPECT_TRUE(works.WorkFlow(QStringLiteral("1,79,84"), works[2]));
    EXPECT_EQ(works.FindByWorkType(79), works[1]);
}

TEST_F(ZuvoObjectsTest, CompletionFlagsClimbFromFrames) {
    auto batch = ZuvoFullBatch();
    TZuvoRoll* roll = batch->Rolls()[0];
    // The fixture already uses number 1 for both; setting it again states the link this test
    // depends on.
    roll->Works()[0]->SetWorkNumber(1);
    batch->Works()[0]->SetWorkNumber(1);
    EXPECT_FALSE(batch->SyncWorkCompletionFlag());
    for (TZuvoFrame* frame : roll->Frames()) {
        // Only the frames of the first roll are completed. Those of the second roll carry number 2
        // and stay open, yet asking for work number 1 still gives true.
        frame->Works()[0]->SetWorkCompletionFlag(true);
    }
    EXPECT_TRUE(batch->SyncWorkCompletionFlag(1));
    EXPECT_TRUE(roll->Works()[0]->WorkCompletionFlag());
    // Completing a work through the climb also gives it a completion date, as attribute 352 shows.
    EXPECT_NE(roll->Works()[0]->GetAtty(352), nullptr);
}

TEST_F(ZuvoObjectsTest, FullBatchRoundTrip) {
    auto batch = ZuvoFullBatch();
    const QByteArray image = batch->GetBytes();
    TZuvoBatch loaded;
    loaded.LoadFromBytes(image);
    // Comparing whole images catches a lost field, a changed order or a dropped flag anywhere in
    // the tree; the checks after it show that the values can also be read.
    EXPECT_EQ(loaded.GetBytes(), image);
    EXPECT_EQ(loaded.BatchNumber(), 123);
    ASSERT_EQ(loaded.Rolls().Count(), 2);
    EXPECT_EQ(loaded.Rolls()[1]->Frames()[1]->ImageID(), QStringLiteral("/tmp/DB/Pict/00000000022.jpg"));
    EXPECT_EQ(loaded.Rolls()[0]->Description().GetValue(5), QStringLiteral("Fotografía Núñez"));
    // The fixture set this as money, but the file holds only text, so the money type does not come
    // back.
    EXPECT_EQ(loaded.Rolls()[0]->Description().GetValue(54), QStringLiteral("12,5"));
    EXPECT_EQ(loaded.Events()[0]->EventDateAndTime(), QDateTime(QDate(2026, 12, 14), QTime(8, 30, 5)));
    EXPECT_EQ(loaded.Rolls()[0]->Events()[0]->ID(), ZUVO_ROLL_EVENT);

    TZuvoBatch copy;
    copy.Assign(loaded);
    EXPECT_EQ(copy.GetBytes(), image);

    // A batch without events writes no event list.
    loaded.Events().Clear();
    const QByteArray noEvents = loaded.GetBytes();
    // The search covers the whole image, so a value holding the bytes 00 86 in a row would match
    // too. Keep that in mind when adding to the fixture.
    EXPECT_EQ(noEvents.indexOf(Hex("0086")), -1);
}

TEST_F(ZuvoObjectsTest, FieldsLoadInFileOrderAndSaveSorted) {
    // Two integer fields of nine bytes each, with attribute 11 ahead of attribute 6.
    const QByteArray unsorted =
        Hex("00800402"
            "008216000000"
            "20801200"
            "0b00"
            "22"
            "0400"
            "07000000"
            "0600"
            "22"
            "0400"
            "05000000");
    TZuvoBatch batch;
    batch.LoadFromBytes(unsorted);
    // Loading keeps the order of the file; sorting by number shows up only in the written bytes.
    // The lengths stay equal because the fields merely change places.
    EXPECT_EQ(batch.Description().Get(0)->ID(), 11);
    EXPECT_EQ(batch.GetBytes(), Hex("00800402"
                                    "008216000000"
                                    "20801200"
                                    "0600"
                                    "22"
                                    "0400"
                                    "05000000"
                                    "0b00"
                                    "22"
                                    "0400"
                                    "07000000"));
}

TEST_F(ZuvoObjectsTest, RecordTooLongIsRefusedWhenWritten) {
    TZuvoBatch batch;
    // The longest record allowed: the field's five-byte head and 32762 data bytes make exactly
    // 32767, the largest positive value of a signed two-byte length.
    batch.Description().Add(std::make_unique<TZuvoField>(5000, 8, 0, QByteArray(32767 - 5, 'x')));
    EXPECT_NO_THROW(batch.GetBytes());
    // Six more bytes make 32773. Adding the field is accepted; the limit is applied when the
    // record is written.
    batch.Description().Add(std::make_unique<TZuvoField>(5001, 8, 0, QByteArray(1, 'x')));
    EXPECT_THROW(batch.GetBytes(), EWriteError);
}

TEST_F(ZuvoObjectsTest, DamagedBatchesRaiseInvalidBatchFile) {
    const QByteArray good = ZuvoFullBatch()->GetBytes();
    // Every truncation of a good batch.
    for (qsizetype n = 0; n < good.size(); ++n) {
        TZuvoBatch batch;
        EXPECT_THROW(batch.LoadFromBytes(good.left(n)), EInvalidBatchFile) << "length " << n;
    }
    struct Case {
        const char* name;
        QByteArray image;
        // Only the beginning of the expected message, so a text may carry further details behind
        // it.
        const char* message;
    };
    // Most images start from the 14-byte empty batch and break one thing, with outer lengths
    // adjusted so that the intended check is the one that fails. Wrong lengths share one message.
    // Wrong tags are named in decimal, read little-endian: bytes 00 82 are 0x8200, or 33280, and
    // 50 80 are 0x8050, or 32848. Which tags are accepted depends on the section, so a frame tag
    // fails in the batch and a roll tag fails in a frame.
    const Case cases[] = {
        {"wrong magic",
         Hex("01800402008204000000"
             "20800000"),
         "not a valid batch file"},
        {"section longer than the file",
         Hex("00800402"
             "008205000000"
             "20800000"),
         "not a valid batch file"},
        {"negative section length",
         Hex("00800402"
             "0082ffffffff"
             "20800000"),
         "not a valid batch file"},
        {"record longer than its section",
         Hex("00800402"
             "008206000000"
             "20800800"
             "0000"),
         "not a valid batch file"},
        {"negative record length",
         Hex("00800402"
             "008204000000"
             "2080ffff"),
         "not a valid batch file"},
        {"field longer than its record",
         Hex("00800402"
             "008209000000"
             "20800500"
             "0b00220500"),
         "not a valid batch file"},
        {"tag where a field stands",
         Hex("00800402"
             "008209000000"
             "20800500"
             "0082220000"),
         "Atty=33280 no es un Field valido"},
        {"unknown tag in the batch",
         Hex("00800402"
             "008204000000"
             "50800000"),
         "Atty 32848 no es valido en BatchSection"},
        {"roll event in the batch's events",
         Hex("00800402"
             "00820e000000"
             "20800000"
             "008604000000"
             "07800000"),
         "Atty 32775 no es valido en RollEvent Section"},
        {"unknown tag in an event list",
         Hex("00800402"
             "00820e000000"
             "20800000"
             "008604000000"
             "02800000"),
         "Atty 32770 no es valido en Event Section"},
        {"frame directly in the batch",
         Hex("00800402"
             "00820e000000"
             "20800000"
             "008504000000"
             "50800000"),
         "Atty 34048 no es valido en BatchSection"},
        {"batch work in a roll",
         Hex("00800402"
             "00820e000000"
             "20800000"
             "008404000000"
             "02800000"),
         "Atty 32770 no es valido en RollSection"},
        {"roll inside a frame",
         Hex("00800402"
             "008218000000"
             "20800000"
             "00840e000000"
             "40800000"
             "008504000000"
             "00840000"),
         "Atty 33792 no es valido en FrameSection"},
        {"odd byte left in a section",
         Hex("00800402"
             "008205000000"
             "20800000"
             "00"),
         "not a valid batch file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZuvoBatch batch;
        // Written out instead of using EXPECT_THROW because the message has to be checked as well.
        // An exception of another type leaves the block and fails the test.
        try {
            batch.LoadFromBytes(c.image);
            ADD_FAILURE() << "loaded";
        } catch (const EInvalidBatchFile& e) {
            EXPECT_TRUE(e.Message().startsWith(QLatin1String(c.message))) << e.what();
        }
    }
}

TEST_F(ZuvoObjectsTest, WrongMagicLeavesTheBatchAsItWas) {
    auto batch = ZuvoFullBatch();
    // The header is checked before the old contents are cleared, so a file of another kind costs
    // nothing already loaded.
    EXPECT_THROW(batch->LoadFromBytes(Hex("0000")), EInvalidBatchFile);
    EXPECT_EQ(batch->Rolls().Count(), 2);
}

TEST_F(ZuvoObjectsTest, SaveToFileReplacesThroughTemporaryFile) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("000000.b00"));
    // The temporary file stands beside the target, with the extension replaced by $$$.
    const QString temp = dir.filePath(QStringLiteral("000000.$$$"));
    auto batch = ZuvoFullBatch();
    // Puts a file at the target first, so that the next save has to replace an existing one.
    TZuvoBatch().SaveToFile(name);
    batch->SaveToFile(name);
    EXPECT_FALSE(QFile::exists(temp));
    TZuvoBatch loaded;
    loaded.LoadFromFile(name);
    EXPECT_EQ(loaded.GetBytes(), batch->GetBytes());

    // A rename that fails leaves the old file and the temporary one.
    const QString blocked = dir.filePath(QStringLiteral("blocked.b01"));
    // A directory with something in it cannot be replaced by a file, which makes the final rename
    // fail after the temporary file has been written.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    EXPECT_THROW(batch->SaveToFile(blocked), EOSError);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("blocked.$$$"))));

    // A record that cannot be written fails before any file is touched.
    batch->Description().Add(std::make_unique<TZuvoField>(5000, 8, 0, QByteArray(40000, 'x')));
    EXPECT_THROW(batch->SaveToFile(name), EWriteError);
    loaded.LoadFromFile(name);
    EXPECT_EQ(loaded.Rolls().Count(), 2);
    // A file that cannot be opened has its own exception type, apart from one that opens but holds
    // a damaged batch.
    EXPECT_THROW(loaded.LoadFromFile(dir.filePath(QStringLiteral("missing.b00"))), EFOpenError);
}

TEST_F(ZuvoObjectsTest, DictionaryLines) {
    TZuvoAttyList list;
    // The byte order mark, comments and blank lines are skipped, and a run of tabs counts as one
    // separator. Names may stand in either kind of quote; a doubled quote gives one, and a tab
    // inside is kept. The line for 8 has only five columns and x9 is not a number, so both are
    // dropped, leaving 5, 6, 7, 10 and the second 5.
    list.LoadFromBytes(
        QByteArray("\xEF\xBB\xBF"
                   "# comment\n"
                   "\n"
                   "5\t\"Dealer \"\"A\"\"\"\tSTRING\t40\t-\t-\r\n"
                   "  6\t'Tab\there'\tinteger\t2\tx\t7\n"
                   "7\t\"Odd\"\tmystery\t0\t-\t-\n"
                   "8\t\"Short\"\tstring\t0\t-\n"
                   "x9\t\"BadNumber\"\tstring\t0\t-\t-\n"
                   "10\t\"Date\"\t\t\tdatetime\t7\t-\t-\n"
                   "5\t\"Second5\"\tinteger\t4\t-\t-\n"));
    ASSERT_EQ(list.Count(), 5);
    // Number 5 occurs twice. Both entries are kept, and lookup by number gives the first.
    EXPECT_EQ(list.GetByID(5)->Name(), QStringLiteral("Dealer \"A\""));
    EXPECT_EQ(list.GetByID(5)->DataType(), ZUVO_TYPE_STRING);
    EXPECT_EQ(list.GetByID(5)->Size(), 40);
    EXPECT_EQ(list.GetByID(6)->Name(), QStringLiteral("Tab\there"));
    // The default stays text as it stood in the line, even though the attribute is an integer.
    EXPECT_EQ(list.GetByID(6)->Value(), QVariant(QStringLiteral("7")));
    // An unknown type name does not drop the line; the entry stays without a type, and the dash in
    // its last column gives no default.
    EXPECT_EQ(list.GetByID(7)->DataType(), ZUVO_TYPE_NONE);
    EXPECT_FALSE(list.GetByID(7)->Value().isValid());
    EXPECT_EQ(list.GetByID(8), nullptr);
    EXPECT_EQ(list.GetByID(10)->DataTypeName(), QStringLiteral("datetime"));
    // Lookup by name ignores case, and it reaches the later entry for 5 that lookup by number
    // passes over.
    EXPECT_EQ(list.GetByName(QStringLiteral("second5")), list.Get(4));

    // Our shipped dictionary has the types the program relies on.
    const TZuvoAttyList& shipped = AttributeDictionary();
    for (int atty : {72, 224, 352}) {
        EXPECT_EQ(shipped.GetByID(atty)->DataType(), ZUVO_TYPE_DATETIME) << atty;
    }
    for (int atty : {82, 337}) {
        EXPECT_EQ(shipped.GetByID(atty)->DataType(), ZUVO_TYPE_BOOLEAN) << atty;
    }
    EXPECT_THROW(InitializeZuvoObjects(QStringLiteral("/nonexistent")), EFOpenError);
    // Loads the real dictionary again after the failed attempt, so tests that run later in this
    // process find it whole whatever order they run in.
    InitializeZuvoObjects(QStringLiteral(BRV_SHARE_DIR));
}
