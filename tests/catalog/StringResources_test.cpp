// labels: catalogue
#include "core/StringResources.h"

#include "CatalogueFixture.h"
#include "catalog/EntityManager.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QRegularExpression>

#include <set>

namespace brv {
namespace {

// Checks how numbered texts are looked up, expanded and overridden. The fixture empties the
// StringResources table of a fresh catalogue, fills in six rows of its own, selects language 3082
// and makes the global StringTable() load again, in that order. The tests then use either a
// TStringResources of their own or the global table behind GetResourceString, ExpandResourceString
// and ResolveResourceString. The last test needs no fixture: it gathers the numbers used in the
// program's sources and looks for them in the shipped database.
class StringResourcesTest : public ::testing::Test {
protected:
    StringResourcesTest() {
        FManager = std::make_unique<TEntityManager>();
        // A plain pointer to the manager that FManager owns; it has to be set before the table is
        // loaded again below.
        CatalogueManager = FManager.get();
        FManager->Connection().Execute(QStringLiteral("DELETE FROM StringResources"));
        // Row 500 replaces text 20 through its Parent, and row 12000 gives text 12 in language
        // 1033 the same way.
        FManager->Connection().Execute(QStringLiteral(
            "INSERT INTO StringResources (ID, LanguageID, Value, Parent) VALUES "
            "(12, 3082, 'doce', NULL), (13, 3082, 'trece {12}', NULL), (20, 3082, 'veinte', NULL), "
            "(500, 3082, 'veinte bis', 20), (12000, 1033, 'twelve', 12), (14, 1033, 'fourteen', NULL)"));
        UserLanguage = 3082;
        StringTable().SetLanguageID(0);  // reload from this test's catalogue
    }

    static QString WriteXml(const QString& AFileName, const QByteArray& AXml) {
        TCatalogueFolders::WriteFile(AFileName, AXml);
        return AFileName;
    }

    // Declared before FManager, so the folders object is built first and destroyed only after the
    // manager.
    TCatalogueFolders F;
    std::unique_ptr<TEntityManager> FManager;
};

TEST_F(StringResourcesTest, TextsOfTheCatalogueTable) {
    TStringResources table;
    table.SetLanguageID(3082);
    // Number 0 stands for the empty text, unlike an unknown number, which comes back in braces.
    EXPECT_EQ(table.GetValue(0), QString());
    EXPECT_EQ(table.GetValue(12), QStringLiteral("doce"));
    EXPECT_EQ(table.GetValue(20), QStringLiteral("veinte bis"));  // a later row with that parent wins
    EXPECT_EQ(table.GetValue(14), QStringLiteral("{14}"));        // another language's row
    EXPECT_EQ(table.GetValue(98765), QStringLiteral("{98765}"));
    table.SetLanguageID(1033);
    EXPECT_EQ(table.GetValue(12), QStringLiteral("twelve"));
}

TEST_F(StringResourcesTest, ExpandReplacesKeysInBraces) {
    // A key may be hexadecimal, as {$C} for 12, and may have a leading space; braces that hold no
    // number or never close stay as they are.
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"Hoja {12} de {12}", "Hoja doce de doce"},
        {"{abc} y {12}", "{abc} y doce"},
        {"cierre sin pareja {12", "cierre sin pareja {12"},
        {"{13}", "trece {12}"},  // a text put in place is not expanded again
        {"[{0}]", "[]"},
        {"{98765}", "{98765}"},
        {"{$C} { 12}", "doce doce"},
        {"{}{-}", "{}{-}"},
        {"sin claves", "sin claves"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandResourceString(QString::fromUtf8(c.text)), QString::fromUtf8(c.expanded)) << c.text;
    }
}

TEST_F(StringResourcesTest, ResolveTakesKeysTextsWithKeysOrPlainTexts) {
    // A text that is a number as a whole is taken as a key, so "12" needs no braces.
    EXPECT_EQ(ResolveResourceString(QStringLiteral("12")), QStringLiteral("doce"));
    EXPECT_EQ(ResolveResourceString(QStringLiteral("Hoja {12}")), QStringLiteral("Hoja doce"));
    EXPECT_EQ(ResolveResourceString(QStringLiteral("Hoja")), QStringLiteral("Hoja"));
    EXPECT_EQ(GetResourceString(20), QStringLiteral("veinte bis"));
}

// The downloaded texts override the catalogue's until the language changes; texts of language 0 apply to
// every language, other languages' texts are ignored.
TEST_F(StringResourcesTest, CachedFileOverridesTheTable) {
    WriteXml(F.UserFile(QStringLiteral("Cache/Strings.xml")),
             "<?xml version='1.0' encoding='UTF-8'?><Datos><STRINGS>"
             "<S LanguageID='3082' ID='12' Value='doce nuevo'/>"
             "<S ID='30' Value='treinta'/>"
             "<S LanguageID='x' ID='31' Value='treinta y uno'/>"
             "<S LanguageID='1033' ID='20' Value='twenty'/>"
             "</STRINGS></Datos>");
    // The file already exists here, but its texts count only after LoadCachedResourceStrings().
    EXPECT_EQ(GetResourceString(12), QStringLiteral("doce"));
    LoadCachedResourceStrings();
    EXPECT_EQ(GetResourceString(12), QStringLiteral("doce nuevo"));
    EXPECT_EQ(GetResourceString(30), QStringLiteral("treinta"));
    // A language that is not a number is treated like a missing one: the text applies here as
    // well.
    EXPECT_EQ(GetResourceString(31), QStringLiteral("treinta y uno"));
    EXPECT_EQ(GetResourceString(20), QStringLiteral("veinte bis"));
    // Selecting the language already in use keeps the overriding texts.
    StringTable().SetLanguageID(3082);
    EXPECT_EQ(GetResourceString(12), QStringLiteral("doce nuevo"));
    UserLanguage = 1033;
    // Changing UserLanguage is enough: GetResourceString notices it and the table changes over,
    // dropping the downloaded texts.
    EXPECT_EQ(GetResourceString(12), QStringLiteral("twelve"));
    UserLanguage = 3082;
    // Back in 3082 the catalogue's text shows, since the file is not read again by itself.
    EXPECT_EQ(GetResourceString(12), QStringLiteral("doce"));
}

TEST_F(StringResourcesTest, TextFiles) {
    const QString root = WriteXml(F.UserFile(QStringLiteral("root.xml")),
                                  "<strings><a LanguageID='0' ID='1' Value='uno'/><b LanguageID='7' ID='2' "
                                  "Value='dos'/><c LanguageID='7' ID='3'/></strings>");
    TStringResources table(root);
    table.SetLanguageID(7);
    EXPECT_EQ(table.GetValue(1), QStringLiteral("uno"));
    EXPECT_EQ(table.GetValue(2), QStringLiteral("dos"));
    // A row without Value gives an empty text, not the number in braces.
    EXPECT_EQ(table.GetValue(3), QString());
    table.SetLanguageID(8);
    EXPECT_EQ(table.GetValue(2), QStringLiteral("{2}"));

    TStringResources missing(F.UserFile(QStringLiteral("no-existe.xml")));
    EXPECT_EQ(missing.GetValue(1), QStringLiteral("{1}"));

    // A malformed file fails once; the texts then count as loaded and are not read again.
    TStringResources malformed(
        WriteXml(F.UserFile(QStringLiteral("roto.xml")), "<Strings><s ID='1' Value='uno'/><s"));
    // The file is read at the first GetValue(), so the error appears here and not in the
    // constructor; the row before the damage is not kept.
    EXPECT_THROW(malformed.GetValue(1), Exception);
    EXPECT_EQ(malformed.GetValue(1), QStringLiteral("{1}"));
}

// Every text number the program's code uses has its text in the shipped catalogue, so that no "{id}" shows.
TEST(ShippedStringsTest, EveryKeyTheCodeUsesHasAText) {
    // Finds literal numbers only, as in GetResourceString(20); a number held in a variable is not
    // seen.
    static const QRegularExpression call(QStringLiteral("ResourceString\\(\\s*(\\d+)\\s*\\)"));
    static const QRegularExpression braces(QStringLiteral("\"[^\"]*\\{(\\d+)\\}[^\"]*\""));
    std::set<int> used;
    QDirIterator files(QStringLiteral(BRV_SOURCE_DIR "/src"),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (line.trimmed().startsWith(QLatin1String("//"))) {
                continue;
            }
            for (const auto* pattern : {&call, &braces}) {
                for (auto match = pattern->globalMatch(line); match.hasNext();) {
                    used.insert(match.next().captured(1).toInt());
                }
            }
        }
    }
    const auto texts = TSQLiteConnection(QStringLiteral(BRV_SHARE_DIR "/Brevane.db"))
                           .Query(QStringLiteral("SELECT ID FROM StringResources WHERE LanguageID=3082"));
    std::set<int> shipped;
    for (texts->First(); !texts->Eof(); texts->Next()) {
        shipped.insert(texts->FieldByName(QStringLiteral("ID")).AsInteger());
    }
    for (const int key : used) {
        // 0 needs no row because it stands for the empty text.
        EXPECT_TRUE(key == 0 || shipped.count(key) != 0) << "no text for " << key;
    }
    EXPECT_GT(shipped.size(), 0u);
}

}  // namespace
}  // namespace brv
