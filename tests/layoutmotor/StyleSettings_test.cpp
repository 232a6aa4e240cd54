// labels: motors
// The style settings every motor reads from the root element of a style file: defaults, the value forms
// (numbers with either decimal point, "$" integers, colours, comma lists, page ranges, switches, catalogue
// files), the double role of the backgrounds element, and loading a file.
#include "layoutmotor/Assistant.Motor.h"

#include "MotorFixture.h"
#include "catalog/PageRangeList.h"
#include "layoutmotor/Assistant.Motor.Xml.h"
#include "rtl/StringList.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

using motortest::TMotorTest;

// A motor that only reads.
class TReadingMotor : public TCustomAssistant {
protected:
    void Execute() override {}
};

// Copies the entries in order, so one comparison with a QStringList checks count, order and text
// together.
QStringList Items(TStringList& AList) {
    QStringList items;
    for (int i = 0; i < AList.Count(); ++i) {
        items << AList[i];
    }
    return items;
}

class StyleSettingsTest : public TMotorTest {};

// The root's own name does not matter: the tests pass Style, S and Estilo, and the keys are read
// from whichever element is handed over.
TEST_F(StyleSettingsTest, ARootWithOnlyTheMotorGivesEveryDefault) {
    TReadingMotor motor;
    motor.Read(Parse("<Style><Motor>OneOne</Motor></Style>"));
    EXPECT_EQ(motor.Motor(), QStringLiteral("OneOne"));
    EXPECT_EQ(motor.ID(), 0);
    EXPECT_EQ(motor.Name(), QString());
    EXPECT_EQ(motor.Ratio(), 3.5);
    EXPECT_EQ(motor.RatioMin(), 1);
    EXPECT_EQ(motor.RatioMax(), 10);
    EXPECT_EQ(motor.RatioPer(), 0);
    EXPECT_EQ(motor.NumberOfPages(), 0);
    EXPECT_EQ(motor.NumberOfFrames(), 0);
    EXPECT_EQ(motor.NumberOfFramesH(), 0);
    EXPECT_EQ(motor.NumberOfFramesV(), 0);
    EXPECT_EQ(motor.FixNumberOfPages(), 0);
    EXPECT_EQ(motor.FixNumberOfFrames(), 0);
    EXPECT_EQ(motor.Category().Count(), 0);
    EXPECT_EQ(motor.Pages().Count(), 0);
    EXPECT_EQ(motor.ExcludePages().Count(), 0);
    // An absent flag gives -1 and not 0, unlike the other integers here.
    EXPECT_EQ(motor.ImageFillFlag(), -1);
    EXPECT_EQ(motor.Border(), 0);
    // An absent colour is 0 in all four bytes, alpha included, whereas the six-digit colours read
    // in ValuesOfEveryKey come back with alpha FF.
    EXPECT_EQ(motor.BorderColor(), 0u);
    EXPECT_EQ(motor.CoverLayout(), nullptr);
    EXPECT_EQ(motor.CoverTitle(), QString());
    // Without a backgrounds element the sheets get the style's colour.
    EXPECT_EQ(motor.BackgroundType(), 1);
    EXPECT_EQ(motor.BackgroundCount(), 0);
    EXPECT_EQ(motor.BackgroundColor(), 0u);
    // Both locks are off when the root has neither border values nor Flags; the sample in
    // ValuesOfEveryKey, which writes all of them, turns both on.
    EXPECT_FALSE(motor.LockBorder());
    EXPECT_FALSE(motor.LockBorderColor());
}

TEST_F(StyleSettingsTest, TheMotorNameIsComparedWithCase) {
    // A name that differs only in case is not recognised and falls back to "v2", just like an
    // empty or absent element: "oneone" and "V1" both end there, and no error is raised.
    const struct {
        const char* xml;
        const char* motor;
    } cases[] = {
        {"<S><Motor>OneOne</Motor></S>", "OneOne"},
        {"<S><Motor>oneone</Motor></S>", "v2"},
        {"<S><Motor>v1</Motor></S>", "v1"},
        {"<S><Motor>Calendar2</Motor></S>", "Calendar2"},
        {"<S><Motor>Calendar</Motor></S>", "Calendar"},
        {"<S><Motor>V1</Motor></S>", "v2"},
        {"<S><Motor/></S>", "v2"},
        {"<S/>", "v2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(AssistantMotorName(Parse(c.xml)), QString::fromUtf8(c.motor));
    }
}

TEST_F(StyleSettingsTest, ValuesOfEveryKey) {
    TReadingMotor motor;
    // The raw string keeps the inner quotes of Category as they are. They matter: without them
    // "1,2" would be split into two further entries.
    motor.Read(Parse(R"(<Estilo>
        <ID>$1F</ID><Name>Viajes</Name><Ratio>4</Ratio><RatioMin>1,5</RatioMin><RatioMax>6.25</RatioMax>
        <RatioPer>abc</RatioPer><NumberOfPages>24</NumberOfPages><NumberOfFrames>12</NumberOfFrames>
        <NumberOfFramesH>7</NumberOfFramesH><NumberOfFramesV>5</NumberOfFramesV>
        <FixNumberOfPages>2</FixNumberOfPages><FixNumberOfFrames>3a</FixNumberOfFrames>
        <Category>1,2,"1,2"</Category><Pages>3,5</Pages><ExcludePages>1-2, 5,20-</ExcludePages>
        <Motor>v2</Motor><Color>#336699</Color><ImageFillFlag>2</ImageFillFlag><Border>15</Border>
        <BorderColor>$0000FF</BorderColor><CoverTitle>Verano en Cádiz</CoverTitle><Flags>3</Flags>
        </Estilo>)"));
    // "$" marks hexadecimal: $1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(motor.ID(), 31);
    EXPECT_EQ(motor.Name(), QStringLiteral("Viajes"));
    EXPECT_EQ(motor.Ratio(), 4);
    EXPECT_EQ(motor.RatioMin(), 1.5);
    EXPECT_EQ(motor.RatioMax(), 6.25);
    EXPECT_EQ(motor.RatioPer(), 0);  // not a number: the default
    EXPECT_EQ(motor.NumberOfPages(), 24);
    EXPECT_EQ(motor.NumberOfFrames(), 12);
    EXPECT_EQ(motor.NumberOfFramesH(), 7);
    EXPECT_EQ(motor.NumberOfFramesV(), 5);
    EXPECT_EQ(motor.FixNumberOfPages(), 2);
    // "3a" is rejected as a whole: the leading 3 is not kept and the default 0 is used. Bad
    // numbers are silent in this way, while a bad colour or page range raises.
    EXPECT_EQ(motor.FixNumberOfFrames(), 0);
    // Split at commas only; the quoted entry is the combination of categories 1 and 2.
    EXPECT_EQ(Items(motor.Category()),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1,2")}));
    EXPECT_EQ(Items(motor.Pages()), (QStringList{QStringLiteral("3"), QStringLiteral("5")}));
    // Stops here on a wrong count, because the lines below index the list. "1-2, 5,20-" gives
    // three ranges: 1 to 2, then 5 to 5 (the blank is ignored and a single page is both ends),
    // then 20 with an open end stored as OpenMax.
    ASSERT_EQ(motor.ExcludePages().Count(), 3);
    EXPECT_EQ(motor.ExcludePages()[0].Min, 1);
    EXPECT_EQ(motor.ExcludePages()[0].Max, 2);
    EXPECT_EQ(motor.ExcludePages()[1].Min, 5);
    EXPECT_EQ(motor.ExcludePages()[1].Max, 5);
    EXPECT_EQ(motor.ExcludePages()[2].Min, 20);
    EXPECT_EQ(motor.ExcludePages()[2].Max, TPageRangeList::OpenMax);
    EXPECT_EQ(motor.Motor(), QStringLiteral("v2"));
    EXPECT_EQ(motor.BackgroundType(), 1);
    // "#" writes red, green, blue, so 336699 keeps its order and only gains alpha FF. The Color
    // key ends up as the background colour.
    EXPECT_EQ(motor.BackgroundColor(), 0xFF336699u);
    EXPECT_EQ(motor.ImageFillFlag(), 2);
    EXPECT_EQ(motor.Border(), 15);
    // "$" writes blue, green, red: this is pure red.
    EXPECT_EQ(motor.BorderColor(), 0xFFFF0000u);
    EXPECT_EQ(motor.CoverTitle(), QStringLiteral("Verano en Cádiz"));
    EXPECT_TRUE(motor.LockBorder());
    EXPECT_TRUE(motor.LockBorderColor());
}

// The backgrounds element is counted by every motor: one item names the sheets' file, more leave the
// choice to the motor.
TEST_F(StyleSettingsTest, BackgroundsElementSetsTheBackgroundKind) {
    // The count alone does not settle the type: a count of 1 goes with type 4 for an Item and with
    // -1 for another element. An empty backgrounds element also differs from an absent one, -1
    // against 1, although both count 0.
    const struct {
        const char* xml;
        int type;
        int count;
        const char* file;
    } cases[] = {
        {"<S><Color>claMedGray</Color></S>", 1, 0, ""},
        {"<S><Backgrounds><Item File='Fondos\\azul.xml'/></Backgrounds></S>", 4, 1, "Fondos\\azul.xml"},
        {"<S><Backgrounds><Item File='a.jpg'/><Item File='b.jpg'/></Backgrounds></S>", -1, 2, ""},
        {"<S><Backgrounds/></S>", -1, 0, ""},
        // One child that is not an item: counted, but names no file.
        {"<S><Backgrounds><Otro File='a.jpg'/></Backgrounds></S>", -1, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        // A new motor for each row, so that a file name or count left by the row before cannot
        // satisfy the next.
        TReadingMotor motor;
        motor.Read(Parse(c.xml));
        EXPECT_EQ(motor.BackgroundType(), c.type);
        EXPECT_EQ(motor.BackgroundCount(), c.count);
        // Qt treats a null and an empty QString as equal, so "" in the table matches either.
        EXPECT_EQ(motor.BackgroundFile(), QString::fromUtf8(c.file));
    }
    TReadingMotor motor;
    motor.Read(Parse("<S><Color>claMedGray</Color></S>"));
    // Colour names are accepted besides digits and also come back with full alpha.
    EXPECT_EQ(motor.BackgroundColor(), 0xFFA0A0A0u);
}

TEST_F(StyleSettingsTest, MalformedValuesThatRaise) {
    // Five and seven digits are both refused. The message shows the value with "$" whatever prefix
    // was written, so "#12345" and "0x1234567" are reported as $12345 and $1234567.
    const struct {
        const char* xml;
        const char* message;
    } cases[] = {
        {"<S><Color>#12345</Color></S>", "Invalid format at ReadAlphaColor() Value=$12345"},
        {"<S><BorderColor>0x1234567</BorderColor></S>", "Invalid format at ReadAlphaColor() Value=$1234567"},
        {"<S><ExcludePages>1-x</ExcludePages></S>", "Syntax error at"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        TReadingMotor motor;
        try {
            motor.Read(Parse(c.xml));
            // Reached only when Read returns normally. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            // Only the start is compared, which lets the table leave the rest of the page range
            // message open.
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.message))) << e.Message().toStdString();
        }
    }
}

TEST_F(StyleSettingsTest, CoverLayoutNamesACatalogueFile) {
    AddTemplate(9100, QStringLiteral("portada"), {0});
    TReadingMotor motor;
    motor.Read(Parse("<S><CoverLayout>layouts\\PORTADA.lay</CoverLayout></S>"));
    // Comparing pointers shows that the motor refers to the catalogue's own object and not to a
    // copy. The name is found although the style writes it in capitals, with a folder in front.
    EXPECT_EQ(motor.CoverLayout(), Find<TFileResource>(9100));
    TReadingMotor unknown;
    // A name the catalogue lacks raises; CoverLayout stays null without an error only when the
    // element is absent, as in the defaults test.
    EXPECT_THROW(unknown.Read(Parse("<S><CoverLayout>Layouts\\no.lay</CoverLayout></S>")), EAssertionFailed);
}

TEST_F(StyleSettingsTest, SwitchAndAttributeForms) {
    using namespace AssistantMotorXml;
    // A pugi::xml_node is only a handle, so the parsed document has to outlive root and item.
    pugi::xml_node root = Parse(R"(<S><R3>0</R3><A>TRUE</A><B>yes</B>
        <Item a="Si" b="no" c="T" d="" e="1" n="12,5" i="$10" j="1.5"/></S>)");
    EXPECT_TRUE(ReadBoolean(root, "Absent", true));
    EXPECT_FALSE(ReadBoolean(root, "R3", true));
    EXPECT_TRUE(ReadBoolean(root, "A", false));
    // For elements the default covers absence only: "yes" is present but unreadable, so it raises
    // even though a default was passed. The attribute readers below return their default instead.
    EXPECT_THROW(ReadBoolean(root, "B", true), EConvertError);
    const pugi::xml_node item = root.child("Item");
    // The first letter decides; anything but T, Y, F, N gives the default.
    EXPECT_FALSE(AttributeBoolean(item, "a", false));
    // "Si" is asked for with both defaults; a single call could not tell a fallback from a value
    // that was really read.
    EXPECT_TRUE(AttributeBoolean(item, "a", true));
    EXPECT_FALSE(AttributeBoolean(item, "b", true));
    EXPECT_TRUE(AttributeBoolean(item, "c", false));
    EXPECT_TRUE(AttributeBoolean(item, "d", true));
    // The digit 1 does not count as true in an attribute, although the element form above accepts
    // 0 as false.
    EXPECT_FALSE(AttributeBoolean(item, "e", false));
    EXPECT_TRUE(AttributeBoolean(item, "missing", true));
    EXPECT_EQ(AttributeNumber(item, "n", 100), 12.5);
    EXPECT_EQ(AttributeInteger(item, "i", 0), 16);
    // "1.5" is not an integer: the default 7 comes back, not a truncated 1.
    EXPECT_EQ(AttributeInteger(item, "j", 7), 7);
}

TEST_F(StyleSettingsTest, LoadReadsAFileAndKeepsItsName) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Diseño.xml"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes C3 A1 are "á" in UTF-8, which XML assumes when no encoding is declared. A hex
    // escape runs on through every following hex digit, so the character after \xA1 must not be
    // one; here it is "<".
    file.write("<?xml version=\"1.0\"?><Estilo><Name>Bodas en Sevilla \xC3\xA1</Name><ID>7</ID></Estilo>");
    // Closing flushes the buffered text, so that Load finds the complete file.
    file.close();
    TReadingMotor motor;
    motor.Load(name);
    EXPECT_EQ(motor.FileName(), name);
    EXPECT_EQ(motor.ID(), 7);
    EXPECT_EQ(motor.Name(), QStringLiteral("Bodas en Sevilla á"));

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // ID is never closed, so the end tag does not match and the document cannot be parsed.
    file.write("<Estilo><ID>7</Estilo>");
    file.close();
    TReadingMotor broken;
    EXPECT_THROW(broken.Load(name), Exception);
    // A failed Load leaves the name empty: a motor carries a file name only for a file it could
    // read.
    EXPECT_EQ(broken.FileName(), QString());
}

}  // namespace
}  // namespace brv
