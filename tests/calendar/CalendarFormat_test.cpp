// Values of the template format, the theme split, the conversion of old backgrounds and borders, and the
// names a "FormatSettings" element gives.
#include "CalendarFixtures.h"
#include "rtl/StringList.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

using testing::OneCalendar;
using testing::ReadXml;

// In text starting with "#" the digits run alpha, red, green, blue; after "$" or "0x" red and blue
// change places. So "#FF0000" and "$0000FF" are both red, and "$80112233" becomes 0x80332211, its
// leading alpha byte staying where it was. Six digits mean an opaque colour. Names are taken bare
// or with the prefix cl or cla, and "cornflowerblue" shows that they need no capitals. claNone
// gives 0, fully transparent.
TEST(CalendarValues, ColoursByHexAndName) {
    const struct {
        const char* text;
        TAlphaColor expected;
    } cases[] = {{"#FF0000", 0xFFFF0000},   {"$0000FF", 0xFFFF0000},       {"0x0000FF", 0xFFFF0000},
                 {"Red", 0xFFFF0000},       {"clRed", 0xFFFF0000},         {"claRed", 0xFFFF0000},
                 {"#80FF0000", 0x80FF0000}, {"$80112233", 0x80332211},     {"claNone", 0},
                 {"MedGray", 0xFFA0A0A0},   {"cornflowerblue", 0xFF6495ED}};
    for (const auto& c : cases) {
        EXPECT_EQ(ReadAlphaColor(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

TEST(CalendarValues, BadColoursFail) {
    try {
        ReadAlphaColor(QStringLiteral("#FF00"));
        // Reached when nothing was thrown. FAIL leaves the test at once, so the two checks after
        // the catch would then not run.
        FAIL();
    } catch (const EConvertError& e) {
        // The message quotes the value with "$" although the input began with "#". The whole text
        // is compared, so any rewording of the message breaks this test.
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid format at ReadAlphaColor() Value=$FF00"));
    }
    // Empty text and an unknown name throw as well; neither falls back to a default colour.
    EXPECT_THROW(ReadAlphaColor(QString()), EConvertError);
    EXPECT_THROW(ReadAlphaColor(QStringLiteral("Rouge")), EConvertError);
}

// Single values report bad text as an empty optional, which lets a caller keep its default, while
// ParseIntegerList throws on the first bad element. The comparisons also fail on an empty
// optional, because it never equals a value.
TEST(CalendarValues, NumbersAndBooleans) {
    EXPECT_EQ(ParseCalendarInteger(QStringLiteral("-12")), -12);
    EXPECT_EQ(ParseCalendarInteger(QStringLiteral("$1F")), 31);
    // A comma is the decimal separator: "1,5" is no integer but is the float 1.5 in the next
    // check.
    EXPECT_EQ(ParseCalendarInteger(QStringLiteral("1,5")), std::nullopt);
    EXPECT_EQ(ParseCalendarFloat(QStringLiteral("1,5")), 1.5);
    EXPECT_EQ(ParseCalendarFloat(QStringLiteral("abc")), std::nullopt);
    EXPECT_EQ(ParseCalendarBoolean(QStringLiteral("yes")), true);
    EXPECT_EQ(ParseCalendarBoolean(QStringLiteral("True")), true);
    EXPECT_EQ(ParseCalendarBoolean(QStringLiteral("no")), false);
    // Digits are not booleans here. A design that writes 1 or 0 gets no value, which the next test
    // relies on for Visible.
    EXPECT_EQ(ParseCalendarBoolean(QStringLiteral("1")), std::nullopt);
    EXPECT_EQ(ParseCalendarBoolean(QStringLiteral("0")), std::nullopt);
    EXPECT_EQ(ParseIntegerList(QStringLiteral("1,2,3")), (std::vector<int>{1, 2, 3}));
    EXPECT_THROW(ParseIntegerList(QStringLiteral("1,x")), EConvertError);
}

TEST(CalendarValues, PropertiesIgnoreCaseAndKeepDefaultsOnBadValues) {
    TCalendarRender render;
    pugi::xml_document doc;
    ReadXml(render,
            OneCalendar(QStringLiteral(
                "<WIDTH>1807</WIDTH><height>x</height><Opacity>0,5</Opacity>"
                "<Visible>1</Visible><BlendMode>multiply</BlendMode>"
                "<Layers><DayName/><YearCaption><Align>client</Align></YearCaption></Layers>")),
            doc);
    TCalendar* calendar = render.Calendar();
    // The element was written WIDTH, so element names are matched without regard to case.
    EXPECT_EQ(calendar->Width(), 1807);
    // "x" is no integer, so the height keeps its default of 1000 instead of becoming 0 or raising
    // an error.
    EXPECT_EQ(calendar->Height(), 1000);
    EXPECT_FLOAT_EQ(calendar->Opacity(), 0.5f);
    // "1" gives no boolean, so Visible keeps its default, true.
    EXPECT_TRUE(calendar->Visible());
    EXPECT_EQ(calendar->BlendMode(), TBlendMode::Multiply);
    const auto& layers = *calendar->Layers();
    // The checks below index the list, so a wrong count has to stop the test here.
    ASSERT_EQ(layers.size(), 2u);
    // A weekday header without its own week-end colour uses its font colour.
    auto* header = dynamic_cast<TDayName*>(layers[0].get());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->WeekEndColor(), header->Font().Color);
    // Align names are exact: "client" keeps the caption's Top.
    EXPECT_EQ(layers[1]->Align(), TAlign::Top);
    // The design gives no caption, so this is the default of a YearCaption.
    EXPECT_EQ(static_cast<TCalendarLayer*>(layers[1].get())->Caption(), QStringLiteral("yyyy"));
}

// Unlike bad numbers, which leave the default in place, these values stop the whole reading with
// an exception. The messages are compared exactly: a Background without a Style ends in a space
// where the empty name would stand, while the one for a Border carries no name at all. A Moon
// inside a Days grid fails as a wrong class.
TEST(CalendarValues, ReadingErrorsNameTheValue) {
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"<BlendMode>Screen</BlendMode>", "BlendMode \"Screen\" not exists"},
        {"<Layers><MonthName><TextOrientation>Diagonal</TextOrientation></MonthName></Layers>",
         "Invalid TextOrientation value \"Diagonal\""},
        {"<Layers><MonthName><Background><Color>Red</Color></Background></MonthName></Layers>",
         "Unknown Style "},
        {"<Layers><MonthName><Border><Style>Double</Style></Border></MonthName></Layers>", "Unknown Style"},
        {"<Layers><Days><Layers><Moon><Name>Day</Name></Moon></Layers></Days></Layers>",
         "Invalid class typecast"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh renderer and document, so nothing left by one failed read can
        // affect the next.
        TCalendarRender render;
        pugi::xml_document doc;
        doc.load_string(OneCalendar(QString::fromLatin1(c.body)).toUtf8().constData());
        try {
            render.Read(doc.document_element().child("Calendars"));
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.body;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message)) << c.body;
        }
        // A failed read must leave no half-read calendar in the list.
        EXPECT_EQ(render.Calendars().Count(), 0);
    }
}

TEST(CalendarThemes, EachThemeGetsACopyAfterTheOtherCalendars) {
    TCalendarRender render;
    pugi::xml_document doc;
    ReadXml(render,
            QStringLiteral("<Doc><Calendars>"
                           "<Calendar><ID>7</ID><Layers>"
                           "<YearCaption Theme=\"1,2\"><Name>A</Name></YearCaption>"
                           "<YearCaption Theme=\"2,3\"><Name>B</Name></YearCaption>"
                           "<YearCaption><Name>C</Name></YearCaption></Layers></Calendar>"
                           "<Calendar><ID>8</ID></Calendar>"
                           "</Calendars></Doc>"),
            doc);
    const TCalendarList& list = render.Calendars();
    // Calendar 7 names themes 1, 2 and 3 in its layers and becomes three calendars; calendar 8
    // names none and stays single, which makes four.
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Get(0)->ID(), 8);
    const char* expected[] = {"A C", "A B C", "B C"};
    for (int theme = 1; theme <= 3; ++theme) {
        // The theme number serves as list index because calendar 8 holds index 0 and the copies
        // follow in theme order.
        const TCalendar* c = list.Get(theme);
        EXPECT_EQ(c->ID(), 7);
        EXPECT_EQ(c->Theme(), theme);
        QStringList names;
        for (const auto& layer : *c->Layers()) {
            names << layer->Name();
        }
        // A layer without a Theme goes into each copy, the others into those they list: A has
        // "1,2" and B has "2,3", so theme 2 holds A, B and C. The layers keep their document
        // order.
        EXPECT_EQ(names.join(QLatin1Char(' ')), QLatin1String(expected[theme - 1]));
    }
    // No attribute is left on the copies.
    EXPECT_FALSE(doc.document_element().child("Calendars").find_node([](pugi::xml_node n) {
        // find_node visits the whole subtree and returns an empty node, which reads as false, when
        // nothing matches. The tree searched is the one handed to Read, so the split has to change
        // the caller's document itself.
        return static_cast<bool>(n.attribute("Theme"));
    }));
}

TEST(CalendarThemes, CalendarsMustBeBelowTheRoot) {
    TCalendarRender render;
    pugi::xml_document doc;
    doc.load_string("<Calendars><Calendar><ID>1</ID></Calendar></Calendars>");
    // The root is itself the Calendars element, so child() finds nothing and Read gets an empty
    // node. It accepts that and leaves the list empty, after which Calendar() throws.
    render.Read(doc.document_element().child("Calendars"));
    EXPECT_EQ(render.Calendars().Count(), 0);
    EXPECT_THROW(render.Calendar(), EStringListError);
}

TEST(CalendarLegacy, BackgroundAndBorderBecomeOneShape) {
    pugi::xml_document doc;
    doc.load_string(
        "<Calendars><Calendar><Layers><MonthName>"
        "<Background><Style>Color</Style><Color>Blue</Color><Radius>5</Radius></Background>"
        "<Border><Style>Single</Style></Border>"
        "</MonthName><YearCaption><Border><Style>none</Style></Border></YearCaption>"
        "</Layers></Calendar></Calendars>");
    // Rewrites the tree in place; the nodes are looked up after this call because the old elements
    // are replaced.
    ConvertLegacyBackgrounds(doc.document_element());
    const pugi::xml_node month = doc.document_element().first_element_by_path("Calendar/Layers/MonthName");
    // One child is left: Background and Border are both gone and a single Shape stands for them.
    ASSERT_EQ(std::distance(month.children().begin(), month.children().end()), 1);
    const pugi::xml_node shape = month.child("Shape");
    EXPECT_STREQ(shape.child_value("Name"), "Background");
    EXPECT_STREQ(shape.child_value("Align"), "Contents");
    // The old style "Color" told how to fill, so it moves into Fill and the shape becomes a
    // Rectangle. Radius goes to the shape and the border's content to Stroke.
    EXPECT_STREQ(shape.child_value("Style"), "Rectangle");
    EXPECT_STREQ(shape.child("Fill").child_value("Style"), "Color");
    EXPECT_STREQ(shape.child_value("Radius"), "5");
    EXPECT_STREQ(shape.child("Stroke").child_value("Style"), "Single");
    const pugi::xml_node alone =
        doc.document_element().first_element_by_path("Calendar/Layers/YearCaption/Shape");
    // With a border and no background, the shape has style None and no Fill, but it still carries
    // its Stroke.
    EXPECT_STREQ(alone.child_value("Style"), "None");
    EXPECT_FALSE(alone.child("Fill"));
    EXPECT_TRUE(alone.child("Stroke"));

    // Read into a calendar: the border-only shape has no drawable style.
    TCalendarRender render;
    // ConvertLegacyBackgrounds is not called for this second document, so Read has to do the
    // conversion on its own.
    pugi::xml_document doc2;
    ReadXml(
        render,
        OneCalendar(QStringLiteral("<Layers><YearCaption><Border><Style>Single</Style></Border></YearCaption>"
                                   "<MonthName><Background><Style>Ellipse</Style></Background></MonthName>"
                                   "</Layers>")),
        doc2);
    const auto& layers = *render.Calendar()->Layers();
    EXPECT_EQ(static_cast<TCalendarLayer*>(layers[0].get())->Background()->Style(),
              TCalendarShape::TStyle::NoStyle);
    // "Ellipse" names a form rather than a fill, so it becomes the shape's style, and the brush
    // falls to Color.
    TCalendarShape* ellipse = static_cast<TCalendarLayer*>(layers[1].get())->Background();
    EXPECT_EQ(ellipse->Style(), TCalendarShape::TStyle::Ellipse);
    EXPECT_EQ(ellipse->Fill().Style(), TCalendarBrush::TStyle::Color);
    EXPECT_EQ(ellipse->Align(), TAlign::Contents);
}

TEST(CalendarNames, FormatSettingsOfTheLanguage) {
    TCalendarRender render;
    // Set before reading, so that the entries marked 3082 are taken and those marked 1033 are
    // passed over.
    render.SetLanguageID(3082);
    pugi::xml_document doc;
    ReadXml(render,
            QStringLiteral("<Doc><Calendars><FormatSettings>"
                           "<LongDayNames LanguageID=\"1033\" Value=\"Sunday,Monday\"/>"
                           "<LongDayNames LanguageID=\"3082\" Value='\"do, mingo\",lunes,martes'/>"
                           "<MoonPhaseNames LanguageID=\"3082\" Value=\"Nueva,Creciente,Llena,Menguante\"/>"
                           "</FormatSettings><Calendar/></Calendars></Doc>"),
            doc);
    const auto& days = render.FormatSettings().LongDayNames;
    // Quotes keep a comma inside a name: the value splits into three names, not four.
    EXPECT_EQ(days[0], QStringLiteral("do, mingo"));
    EXPECT_EQ(days[2], QStringLiteral("martes"));
    // Three names were given for seven days; the rest read "?" instead of staying empty.
    for (int i = 3; i < 7; ++i) {
        EXPECT_EQ(days[i], QStringLiteral("?"));
    }
    EXPECT_EQ(render.MoonPhaseNames()[2], QStringLiteral("Llena"));
    // The document gives no season names, so these come from the language that was set.
    EXPECT_EQ(render.SeasonNames()[3], QString::fromUtf8("Oto\u00F1o"));
    // The calendar sees the same day names as the renderer that read it.
    EXPECT_EQ(render.Calendar()->FormatSettings().LongDayNames[1], QStringLiteral("lunes"));
    EXPECT_THROW(render.SetLanguageID(-1), ERangeError);
    EXPECT_EQ(render.LanguageID(), -1);
}

// A lone name is written as an element of a comma-separated list: a space, comma or quote in it
// puts it in quotes, and an inner quote is doubled, so a"b becomes "a""b". A plain word stays
// bare.
TEST(CalendarNames, HolidayTextQuotesALoneName) {
    TCalendar calendar;
    TCalendarLayer item(&calendar);
    const TDateTime day = EncodeDate(2026, 5, 1);
    const std::pair<const char*, const char*> cases[] = {
        {"Reyes", "Reyes"}, {"San Jorge", "\"San Jorge\""}, {"a\"b", "\"a\"\"b\""}, {"x,y", "\"x,y\""}};
    item.SetDate(day);
    for (const auto& [name, text] : cases) {
        // The table is replaced on the calendar while the item stays the same, so HolidayText must
        // look the names up anew on each call.
        calendar.DayNames = std::make_shared<const THolidayTable>(
            std::vector<THolidayRecord>{{day, QString::fromLatin1(name), 0, 1}});
        EXPECT_EQ(item.HolidayText(), QLatin1String(text)) << name;
    }
}

TEST(CalendarFiles, PictureNamesStayInTheirFolders) {
    // A bare name belongs to the first folder, a name that starts with Resources to the second;
    // backslashes become forward slashes.
    EXPECT_EQ(ResolveCalendarFile(QStringLiteral("Moons.png"), QStringLiteral("/t"), QStringLiteral("/r")),
              QStringLiteral("/t/Moons.png"));
    EXPECT_EQ(ResolveCalendarFile(QStringLiteral("Resources\\Moons.png"), QStringLiteral("/t"),
                                  QStringLiteral("/r")),
              QStringLiteral("/r/Resources/Moons.png"));
    // A step to the parent folder, at the start or further in, an absolute path and a drive letter
    // are all refused, and the refusal is an empty result, not an exception.
    for (const char* bad : {"..\\secret.png", "/etc/passwd", "C:\\x.png", "a/../../b.png"}) {
        EXPECT_TRUE(
            ResolveCalendarFile(QLatin1String(bad), QStringLiteral("/t"), QStringLiteral("/r")).isEmpty())
            << bad;
    }
}

}  // namespace
}  // namespace brv
