// The older calendar template format: finding the designs, names, inheritance, item kinds, docking
// layout, backgrounds and borders, captions, weekday headers and week numbers.
// labels: legacycalendar
// test-main: gui
#include "CalendarFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

using testing::AlphaAt;
using testing::NewLegacyPage;
using testing::OneLegacyCalendar;
using testing::ReadLegacy;
using testing::WholePage;

class LegacyItemsTest : public ::testing::Test {
protected:
    LegacyItemsTest() {
        testing::PinFonts();
        Render.SetLanguageID(3082);
    }

    // The first design of a one-calendar document of body ABody.
    TLegacyCalendar& Design(const QString& ABody) {
        ReadLegacy(Render, OneLegacyCalendar(ABody));
        return *Render.Calendars().Get(0);
    }

    TLegacyCalendarRender Render;
};

QString Names(const std::array<QString, 12>& AValue, int ACount) {
    QStringList list;
    for (int i = 0; i < ACount; ++i) {
        list << AValue[i];
    }
    return list.join(QLatin1Char('|'));
}

// The designs are the "Calendar" children (any case) of the first "Calendars" below the root, depth first,
// in file order; the page colour is its "Color".
TEST_F(LegacyItemsTest, FindsTheDesignsDepthFirst) {
    ReadLegacy(Render, QStringLiteral("<Root><Notes><CALENDARS><Color>#FF102030</Color>"
                                      "<Calendar><ID>7</ID></Calendar><Other><ID>8</ID></Other>"
                                      "<calendar><ID>9</ID></calendar></CALENDARS></Notes>"
                                      "<Calendars><Calendar><ID>1</ID></Calendar></Calendars></Root>"));
    ASSERT_EQ(Render.Calendars().Count(), 2);
    EXPECT_EQ(Render.Calendars().Get(0)->ID(), 7);
    EXPECT_EQ(Render.Calendars().Get(1)->ID(), 9);
    EXPECT_EQ(Render.AlphaColor(), 0xFF102030u);

    // A root that is itself "Calendars" holds no designs.
    ReadLegacy(Render, QStringLiteral("<Calendars><Calendar><ID>1</ID></Calendar></Calendars>"));
    EXPECT_EQ(Render.Calendars().Count(), 0);
    EXPECT_EQ(Render.AlphaColor(), 0xFFC0C0C0u);
}

// File-wide names come from the "Value" attributes of the entry of the renderer's language (the first entry
// for language 0); an item's own names come from the entries' texts, every name but the first starting
// with a capital. Missing names are "?".
TEST_F(LegacyItemsTest, NamesOfTheFileAndOfAnItem) {
    const QString names = QStringLiteral(
        "<FormatSettings><LongMonthNames LanguageID='1033' Value='January,February,March'/>"
        "<longmonthnames LanguageID='3082' Value='enero,febrero'/></FormatSettings>");
    const QString document = QStringLiteral("<Doc><Calendars>%1<Calendar/></Calendars></Doc>").arg(names);
    const struct {
        int language;
        const char* expected;
    } cases[] = {
        {3082, "enero|febrero|?|?"},
        {0, "January|February|March|?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        Render.SetLanguageID(c.language);
        ReadLegacy(Render, document);
        EXPECT_EQ(Names(Render.FormatSettings().LongMonthNames, 4), QString::fromUtf8(c.expected));
        EXPECT_EQ(Names(Render.Calendars().Get(0)->FormatSettings().LongMonthNames, 4),
                  QString::fromUtf8(c.expected));
    }
    // A language without an entry keeps the names it had.
    Render.SetLanguageID(1031);
    const QString german = Render.FormatSettings().LongMonthNames[0];
    ReadLegacy(Render, document);
    EXPECT_EQ(Render.FormatSettings().LongMonthNames[0], german);

    // An item's own entry in two lower-case names.
    Render.SetLanguageID(3082);
    TLegacyCalendar& calendar = Design(QStringLiteral(
        "<FormatSettings><LongMonthNames LanguageID='3082'>enero,febrero</LongMonthNames></FormatSettings>"
        "<Layers><MonthName/></Layers>"));
    EXPECT_EQ(calendar.FormatSettings().LongMonthNames[0], QStringLiteral("enero"));
    EXPECT_EQ(calendar.FormatSettings().LongMonthNames[1], QStringLiteral("Febrero"));
    for (int i = 2; i < 12; ++i) {
        EXPECT_EQ(calendar.FormatSettings().LongMonthNames[i], QStringLiteral("?"));
    }
    // Its items inherit them.
    EXPECT_EQ(calendar.Layers()[0]->FormatSettings().LongMonthNames[1], QStringLiteral("Febrero"));
}

// The first "FormatSettings" met depth first is the file's even inside a calendar: read from the "Value"
// attributes it has none ("?" for every name); the calendar reads the same element from the texts.
TEST_F(LegacyItemsTest, FormatSettingsInsideACalendarServeBoth) {
    ReadLegacy(Render, QStringLiteral("<Doc><Calendars><Calendar><FormatSettings>"
                                      "<LongDayNames LanguageID='3082'>domingo,lunes,martes</LongDayNames>"
                                      "</FormatSettings></Calendar></Calendars></Doc>"));
    EXPECT_EQ(Render.FormatSettings().LongDayNames[0], QStringLiteral("?"));
    EXPECT_EQ(Render.FormatSettings().LongDayNames[6], QStringLiteral("?"));
    const TFormatSettings& own = Render.Calendars().Get(0)->FormatSettings();
    EXPECT_EQ(own.LongDayNames[0], QStringLiteral("domingo"));
    EXPECT_EQ(own.LongDayNames[1], QStringLiteral("Lunes"));
    EXPECT_EQ(own.LongDayNames[2], QStringLiteral("Martes"));
    EXPECT_EQ(own.LongDayNames[3], QStringLiteral("?"));
}

// Item kinds are chosen by element name in any case, unknown elements and gaps outside cells are skipped,
// font and background pass from parent to child (the border does not), and every kind has its defaults.
TEST_F(LegacyItemsTest, KindsDefaultsAndInheritance) {
    TLegacyCalendar& calendar = Design(QStringLiteral(
        "<Font><Name>Verdana</Name><Size>20</Size><Color>#800000FF</Color></Font>"
        "<Background><Style>GradientV</Style><Color>#123456</Color></Background>"
        "<Border><Style>Single</Style></Border>"
        "<Layers><monthname><Name>Mes</Name></monthname><Unknown><Layers><Days/></Layers></Unknown><Gap/>"
        "<YEARCAPTION/><WeekNumber/><DayName/>"
        "<Days><Layers><Day><Layers><Gap/></Layers></Day><Moon/></Layers></Days></Layers>"));
    const auto& layers = calendar.Layers();
    ASSERT_EQ(layers.size(), 5u);
    auto* month = dynamic_cast<TMonthCaption*>(layers[0].get());
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->Name(), QStringLiteral("Mes"));
    EXPECT_EQ(month->Caption(), QStringLiteral("mmmm yyyy"));
    EXPECT_EQ(month->Align(), TCalendarItem::TAlign::Top);
    EXPECT_EQ(month->Font().Name, QStringLiteral("Verdana"));
    EXPECT_EQ(month->Font().Size(), 20);
    EXPECT_EQ(month->Font().Color, 0xFF0000FFu);
    EXPECT_EQ(month->Background().Style, TCalendarBackground::TStyle::bgGradientV);
    EXPECT_EQ(month->Background().Color, 0xFF123456u);
    EXPECT_EQ(month->Border().Style, TCalendarBorder::TStyle::bsNone);
    EXPECT_EQ(calendar.Border().Style, TCalendarBorder::TStyle::bsSingle);

    auto* year = dynamic_cast<TYearCaption*>(layers[1].get());
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(year->Name(), QStringLiteral("YEARCAPTION"));
    EXPECT_EQ(year->Caption(), QStringLiteral("yyyy"));
    auto* weeks = dynamic_cast<TLegacyWeekNumber*>(layers[2].get());
    ASSERT_NE(weeks, nullptr);
    EXPECT_EQ(weeks->Align(), TCalendarItem::TAlign::Left);
    auto* header = dynamic_cast<TLegacyDayName*>(layers[3].get());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Caption(), QStringLiteral("dddd"));

    TLegacyCalendarGrid* grid = calendar.Days();
    ASSERT_EQ(grid, layers[4].get());
    EXPECT_EQ(grid->Align(), TCalendarItem::TAlign::Client);
    EXPECT_EQ(grid->HorzSpace(), 10);
    EXPECT_EQ(grid->VertSpace(), 10);
    ASSERT_NE(grid->DayItem(), nullptr);
    EXPECT_EQ(grid->DayItem()->Caption(), QStringLiteral("d"));
    ASSERT_NE(grid->DayItem()->Gap(), nullptr);
    EXPECT_EQ(grid->DayItem()->Gap()->Height(), 50);
    EXPECT_EQ(grid->DayItem()->Gap()->Align(), TCalendarItem::TAlign::Bottom);
    EXPECT_EQ(grid->DayItem()->Gap()->Font().Name, QStringLiteral("Verdana"));
    ASSERT_NE(grid->MoonItem(), nullptr);
    EXPECT_EQ(grid->MoonItem()->Gap(), nullptr);

    // A bare calendar: 1000 x 1000 at the bottom, black 12-point Arial on white.
    TLegacyCalendar& bare = Design(QString());
    EXPECT_EQ(bare.Width(), 1000);
    EXPECT_EQ(bare.Height(), 1000);
    EXPECT_EQ(bare.Font().Name, QStringLiteral("Arial"));
    EXPECT_EQ(bare.Font().Size(), 12);
    EXPECT_EQ(bare.Font().Color, 0xFF000000u);
    EXPECT_EQ(bare.Background().Style, TCalendarBackground::TStyle::bgColor);
    EXPECT_EQ(bare.Background().Color, 0xFFFFFFFFu);
    EXPECT_EQ(bare.StartOfWeek(), 1);
    EXPECT_TRUE(bare.Layers().empty());
    pugi::xml_document doc;
    doc.load_string("<Calendar/>");
    TLegacyCalendar fresh;
    fresh.Read(doc.first_child());
    EXPECT_EQ(fresh.Align(), TCalendarItem::TAlign::Bottom);
}

// A cell template found by name that is of another kind fails the reading; a gap of another kind is left
// alone; a bad colour fails as the colour reader does; a file that is not XML keeps the designs loaded.
TEST_F(LegacyItemsTest, ReadingFailures) {
    const struct {
        const char* body;
        const char* message;
    } failures[] = {
        {"<Layers><Days><Layers><DayName><Name>Day</Name></DayName></Layers></Days></Layers>",
         "Invalid class typecast"},
        {"<Layers><Days><Layers><Day><Name>Moon</Name></Day></Layers></Days></Layers>",
         "Invalid class typecast"},
        {"<Layers><MonthName><Name>Days</Name></MonthName></Layers>", "Invalid class typecast"},
        {"<Background><Color>#12345</Color></Background>", "Invalid format at ReadAlphaColor() Value=$12345"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.body);
        try {
            ReadLegacy(Render, OneLegacyCalendar(QString::fromUtf8(f.body)));
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(f.message));
        }
    }
    TLegacyCalendar& calendar = Design(
        QStringLiteral("<Layers><Days><Layers><Moon><Layers><Day><Name>Gap</Name></Day></Layers></Moon>"
                       "</Layers></Days></Layers>"));
    ASSERT_NE(calendar.Days()->MoonItem(), nullptr);
    EXPECT_EQ(calendar.Days()->MoonItem()->Gap(), nullptr);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("roto.xml"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<Doc><Calendars><Calendar>");
    out.close();
    EXPECT_THROW(Render.LoadFromFile(file), Exception);
    EXPECT_EQ(Render.Calendars().Count(), 1);
}

struct TPlace {
    int Left, Top, Width, Height;
    friend bool operator==(const TPlace&, const TPlace&) = default;
};

std::ostream& operator<<(std::ostream& AOut, const TPlace& APlace) {
    return AOut << APlace.Left << "," << APlace.Top << "," << APlace.Width << "," << APlace.Height;
}

TPlace PlaceOf(const TCalendarItem& AItem) {
    return {AItem.Left(), AItem.Top(), AItem.Width(), AItem.Height()};
}

// Items dock like panels inside a 1000 x 1000 calendar, each in what the ones before left free.
TEST_F(LegacyItemsTest, DockingLayout) {
    const struct {
        const char* layers;
        std::vector<TPlace> expected;
    } cases[] = {
        {"<MonthName><Height>100</Height></MonthName><Days/>", {{0, 0, 1000, 100}, {0, 100, 1000, 900}}},
        {"<MonthName><Align>Bottom</Align><Height>200</Height>"
         "<Margins><Left>10</Left><Top>10</Top><Right>10</Right><Bottom>10</Bottom></Margins></MonthName>"
         "<WeekNumber><Width>150</Width></WeekNumber>"
         "<YearCaption><Align>Right</Align><Width>50</Width><AlignWithMargins>False</AlignWithMargins>"
         "<Margins><Left>99</Left><Top>99</Top><Right>99</Right><Bottom>99</Bottom></Margins></YearCaption>"
         "<Days/>",
         {{10, 790, 980, 200}, {0, 0, 150, 780}, {950, 0, 50, 780}, {150, 0, 800, 780}}},
        // An invisible item takes no room.
        {"<MonthName><Visible>False</Visible><Height>100</Height><Top>7</Top></MonthName>"
         "<YearCaption><Height>50</Height></YearCaption>",
         {{0, 7, 100, 100}, {0, 0, 1000, 50}}},
        // "None", and an align value in other letter case, keep the place read and take no room; their
        // children keep theirs.
        {"<MonthName><Align>None</Align><Left>30</Left><Top>40</Top><Width>200</Width>"
         "<Layers><YearCaption><Left>5</Left><Top>6</Top><Width>77</Width><Height>10</Height></YearCaption>"
         "</Layers></MonthName>"
         "<YearCaption><Align>top</Align><Left>3</Left><Top>4</Top></YearCaption><Days/>",
         {{30, 40, 200, 100}, {3, 4, 100, 100}, {0, 0, 1000, 1000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layers);
        TLegacyCalendar& calendar =
            Design(QStringLiteral("<Layers>%1</Layers>").arg(QString::fromUtf8(c.layers)));
        TRect page(0, 0, 1000, 1000);
        calendar.ReAlign(page);
        EXPECT_EQ(PlaceOf(calendar), (TPlace{0, 0, 1000, 1000}));
        ASSERT_EQ(calendar.Layers().size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(PlaceOf(*calendar.Layers()[i]), c.expected[i]) << "item " << i;
        }
        if (std::string(c.layers).find("None") != std::string::npos) {
            EXPECT_EQ(PlaceOf(*calendar.Layers()[0]->Layers()[0]), (TPlace{5, 6, 77, 10}));
        }
    }
}

// Backgrounds fill their rectangle opaque; "None", "LineColor" and a style name outside the list draw no
// fill at all.
TEST_F(LegacyItemsTest, BackgroundStyles) {
    const struct {
        const char* element;
        bool filled;
        uint32_t left, right, top, bottom;  // colours at the middle of each edge
    } cases[] = {
        {"<Style>Color</Style><Color>#204060</Color>", true, 0xFF204060, 0xFF204060, 0xFF204060, 0xFF204060},
        {"<Style>Bitmap</Style><Color>#204060</Color>", true, 0xFF204060, 0xFF204060, 0xFF204060, 0xFF204060},
        {"<Style>GradientH</Style><GradientStartColor>Black</GradientStartColor>"
         "<GradientEndColor>White</GradientEndColor>",
         true, 0xFF000000, 0xFFFFFFFF, 0xFF808080, 0xFF808080},
        {"<Style>GradientV</Style><GradientStartColor>Black</GradientStartColor>"
         "<GradientEndColor>White</GradientEndColor>",
         true, 0xFF808080, 0xFF808080, 0xFF000000, 0xFFFFFFFF},
        {"<Style>None</Style>", false, 0, 0, 0, 0},
        {"<Style>LineColor</Style><Color>#204060</Color>", false, 0, 0, 0, 0},
        {"<Style>Colour</Style><Color>#204060</Color>", false, 0, 0, 0, 0},
        {"<Style>color</Style><Color>#204060</Color>", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        pugi::xml_document doc;
        doc.load_string(
            (QStringLiteral("<Background>%1</Background>").arg(QString::fromUtf8(c.element))).toUtf8());
        TCalendarBackground background;
        background.Read(doc.first_child());
        TIEBitmap page;
        NewLegacyPage(page, 140, 120);
        background.RenderToBitmap(WholePage(page), 20, 10, 101, 101);
        // Nothing outside the rectangle.
        EXPECT_EQ(AlphaAt(page, 19, 50), 0);
        EXPECT_EQ(AlphaAt(page, 121, 50), 0);
        EXPECT_EQ(AlphaAt(page, 70, 9), 0);
        if (!c.filled) {
            EXPECT_EQ(testing::InkBox(page.ToQImage(), 0xFFFFFFFF), TRect());
            EXPECT_EQ(AlphaAt(page, 70, 60), 0);
            continue;
        }
        const QImage image = page.ToQImage();
        auto near = [&](int x, int y, uint32_t AExpected) {
            const QColor a = QColor::fromRgb(image.pixel(x, y)), e = QColor::fromRgb(AExpected);
            return std::abs(a.red() - e.red()) <= 6 && std::abs(a.green() - e.green()) <= 6 &&
                   std::abs(a.blue() - e.blue()) <= 6;
        };
        EXPECT_TRUE(near(20, 60, c.left)) << std::hex << image.pixel(20, 60);
        EXPECT_TRUE(near(120, 60, c.right)) << std::hex << image.pixel(120, 60);
        EXPECT_TRUE(near(70, 10, c.top)) << std::hex << image.pixel(70, 10);
        EXPECT_TRUE(near(70, 110, c.bottom)) << std::hex << image.pixel(70, 110);
        EXPECT_EQ(AlphaAt(page, 20, 10), 255);
        EXPECT_EQ(AlphaAt(page, 120, 110), 255);
    }
}

// A single border draws the chosen sides, inset by half its width; a rounded one outlines a rounded
// rectangle, and the background inside it leaves the corners and the border's band free.
TEST_F(LegacyItemsTest, Borders) {
    TCalendarItem item(nullptr);
    item.Background().Style = TCalendarBackground::TStyle::bgNone;
    item.Border().Style = TCalendarBorder::TStyle::bsSingle;
    item.Border().Color = 0xFF0000FF;
    item.Border().Width = 10;
    item.Border().Sides = TCalendarBorder::bsLeft | TCalendarBorder::bsTop;
    TIEBitmap page;
    NewLegacyPage(page, 140, 120);
    item.RenderToBitmap(WholePage(page), 20, 10, 100, 80);
    QImage image = page.ToQImage();
    // Left side: the line at x = 20 + 5, 10 wide; top side likewise.
    EXPECT_EQ(image.pixel(21, 50), 0xFF0000FFu);
    EXPECT_EQ(image.pixel(29, 50), 0xFF0000FFu);
    EXPECT_EQ(image.pixel(31, 50) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.pixel(70, 11), 0xFF0000FFu);
    EXPECT_EQ(image.pixel(70, 21) & 0xFFFFFF, 0xFFFFFFu);
    // No right and no bottom side.
    EXPECT_EQ(AlphaAt(page, 115, 50), 0);
    EXPECT_EQ(AlphaAt(page, 70, 85), 0);

    item.Background().Style = TCalendarBackground::TStyle::bgColor;
    item.Background().Color = 0xFF00FF00;
    item.Border().Style = TCalendarBorder::TStyle::bsRounded;
    item.Border().Width = 6;
    item.Border().Radius = 30;
    NewLegacyPage(page, 140, 120);
    item.RenderToBitmap(WholePage(page), 20, 10, 100, 80);
    image = page.ToQImage();
    EXPECT_EQ(AlphaAt(page, 21, 11), 0);
    EXPECT_EQ(AlphaAt(page, 118, 88), 0);
    EXPECT_EQ(image.pixel(70, 50), 0xFF00FF00u);
    EXPECT_EQ(image.pixel(70, 12), 0xFF0000FFu);
    EXPECT_EQ(image.pixel(22, 50), 0xFF0000FFu);
    EXPECT_EQ(AlphaAt(page, 70, 12), 255);
}

// A month caption with "MMMM" shows the month in capitals and keeps the names so; a text too wide for its
// rectangle is drawn in a smaller font inside it; an alignment outside the list puts it at the top left.
TEST_F(LegacyItemsTest, Captions) {
    TLegacyCalendar& calendar = Design(QStringLiteral(
        "<Layers><MonthName><Caption>MMMM yyyy</Caption><Height>200</Height></MonthName>"
        "<YearCaption><Height>200</Height><Caption>'Un texto largo que no cabe'</Caption>"
        "<Font><Size>40</Size></Font></YearCaption>"
        "<YearCaption><Height>200</Height><Alignment>Middle</Alignment><Caption>yyyy</Caption></YearCaption>"
        "</Layers>"));
    Render.SetID(1);
    Render.SetWidth(600);
    Render.SetHeight(600);
    Render.SetDate(EncodeDate(2026, 8, 1));
    Render.Paint();
    const auto& layers = calendar.Layers();
    EXPECT_EQ(layers[0]->Caption(), QStringLiteral("mmmm yyyy"));
    EXPECT_EQ(layers[0]->FormatSettings().LongMonthNames[7], QStringLiteral("AGOSTO"));
    EXPECT_EQ(calendar.FormatSettings().LongMonthNames[7], QStringLiteral("agosto"));

    const QImage image = testing::Picture(Render.Bitmap());
    const TRect wide = testing::InkBox(image, 0xFFFFFFFF, TRect(0, 200, 600, 400));
    ASSERT_FALSE(wide.IsEmpty());
    EXPECT_GE(wide.Left, 10);
    EXPECT_LE(wide.Right, 590);
    // At 40 points the text is far wider than 580 pixels; shrunk, it still fills most of the line.
    EXPECT_GT(wide.Width(), 450);
    const TRect corner = testing::InkBox(image, 0xFFFFFFFF, TRect(0, 400, 600, 600));
    ASSERT_FALSE(corner.IsEmpty());
    EXPECT_LT(corner.Left, 20);
    EXPECT_LT(corner.Top, 400 + 25);
}

// Records the texts an item draws and the height of each text rectangle.
template <class TBase>
class TRecording : public TBase {
public:
    using TBase::TBase;
    void FitTextOut(QPainter& ACanvas, TCalendarFont& AFont, const TRect& R, const QString& AText) override {
        Texts << AText;
        Heights.push_back(R.Height());
        TBase::FitTextOut(ACanvas, AFont, R, AText);
    }
    QStringList Texts;
    std::vector<int> Heights;
};

// Weekday headers start at the calendar's first weekday and stand over the grid's columns: a header wider
// than the grid gives the grid's margins as bleeds and the grid's column space between its own columns.
TEST_F(LegacyItemsTest, WeekdayHeadersStandOverTheColumns) {
    // Only Monday has a name.
    const QString body = QStringLiteral(
        "<StartOfWeek>%1</StartOfWeek>"
        "<FormatSettings><LongDayNames LanguageID='3082'>,xx,,,,,</LongDayNames></FormatSettings>"
        "<Layers><DayName><Height>100</Height><Background><Style>None</Style></Background>"
        "<Font><Size>9</Size></Font></DayName>"
        "<Days><Margins><Left>150</Left><Right>40</Right></Margins><VertSpace>30</VertSpace>"
        "<Background><Style>None</Style></Background></Days></Layers>");
    // a = 1000 - 150 - 40 = 810, columns (810 - 6 x 30) div 7 = 90 wide at 150 + 120 k.
    for (const auto& [startOfWeek, column] : {std::pair{2, 0}, std::pair{1, 1}, std::pair{7, 2}}) {
        SCOPED_TRACE(startOfWeek);
        Design(body.arg(startOfWeek));
        Render.SetID(1);
        Render.SetWidth(1000);
        Render.SetHeight(1000);
        Render.SetDate(EncodeDate(2026, 8, 1));
        Render.Paint();
        const TRect ink =
            testing::InkBox(testing::Picture(Render.Bitmap()), 0xFFFFFFFF, TRect(0, 0, 1000, 100));
        ASSERT_FALSE(ink.IsEmpty());
        EXPECT_GE(ink.Left, 150 + 120 * column);
        EXPECT_LE(ink.Right, 150 + 120 * column + 90);
    }

    // The days the headers stand for: from the first weekday on or before the month's first day
    // (1 August 2026 is a Saturday).
    TLegacyCalendar calendar;
    TRecording<TLegacyDayName> header(&calendar);
    header.SetCaption(QStringLiteral("d"));
    header.SetDate(EncodeDate(2026, 8, 1));
    header.SetStartOfWeek(2);
    TIEBitmap page;
    NewLegacyPage(page, 800, 100);
    header.RenderToBitmap(WholePage(page), 0, 0, 800, 100);
    EXPECT_EQ(header.Texts.join(QLatin1Char(' ')), QStringLiteral("27 28 29 30 31 1 2"));
}

// The seven headers are drawn in one size, the largest at which the longest name fits its column: names
// of capital X only, so that every header's ink is as tall as the capitals of the size it is drawn in.
TEST_F(LegacyItemsTest, WeekdayHeadersShareOneSize) {
    // Columns of 100 (700 wide, no spaces), text areas of 100 - 2 x 10; 8 points are 28 pixels at 254
    // pixels per inch (an X about 19 wide and 20 high), so that the long Tuesday shrinks and the others
    // would not.
    Design(QStringLiteral(
        "<FormatSettings><LongDayNames LanguageID='3082'>XX,XX,XXXXXXXX,XX,X,XX,XXX</LongDayNames>"
        "</FormatSettings>"
        "<Layers><DayName><Height>100</Height><Background><Style>None</Style></Background>"
        "<Font><Size>8</Size></Font></DayName>"
        "<Days><VertSpace>0</VertSpace><Background><Style>None</Style></Background></Days></Layers>"));
    Render.SetID(1);
    Render.SetWidth(700);
    Render.SetHeight(700);
    Render.SetDate(EncodeDate(2026, 8, 1));
    Render.Paint();
    const QImage page = testing::Picture(Render.Bitmap());
    // Sunday first: the long name is the third column's.
    std::vector<TRect> inks;
    for (int column = 0; column < 7; ++column) {
        inks.push_back(testing::InkBox(page, 0xFFFFFFFF, TRect(100 * column, 0, 100 * column + 100, 100)));
        ASSERT_FALSE(inks.back().IsEmpty()) << column;
    }
    // The long name fits its text area, so it was drawn smaller than the full size's capitals.
    EXPECT_GE(inks[2].Left, 200 + 10 - 1);
    EXPECT_LE(inks[2].Right, 300 - 10 + 1);
    EXPECT_LT(inks[2].Height(), 16);
    for (int column = 0; column < 7; ++column) {
        EXPECT_NEAR(inks[column].Height(), inks[2].Height(), 1) << column;
        EXPECT_NEAR(inks[column].Top, inks[2].Top, 1) << column;
    }
}

// Five rows of ISO week numbers from the Monday on or before the first day; a month with a sixth week
// splits the fifth row between the fifth and sixth weeks.
TEST_F(LegacyItemsTest, WeekNumbers) {
    const struct {
        TDateTime month;
        const char* weeks;
        std::vector<int> heights;
    } cases[] = {
        // Rows of 100, text rectangles 20 less; the split halves are 50.
        {EncodeDate(2026, 8, 1), "31 32 33 34 35 36", {80, 80, 80, 80, 30, 30}},
        {EncodeDate(2027, 2, 1), "5 6 7 8", {80, 80, 80, 80}},
        {EncodeDate(2026, 3, 1), "9 10 11 12 13 14", {80, 80, 80, 80, 30, 30}},
    };
    for (const auto& c : cases) {
        TLegacyCalendar calendar;
        TRecording<TLegacyWeekNumber> weeks(&calendar);
        weeks.SetDate(c.month);
        TIEBitmap page;
        NewLegacyPage(page, 100, 500);
        weeks.RenderToBitmap(WholePage(page), 0, 0, 100, 500);
        EXPECT_EQ(weeks.Texts.join(QLatin1Char(' ')), QString::fromUtf8(c.weeks));
        EXPECT_EQ(weeks.Heights, c.heights);
    }
}

}  // namespace
}  // namespace brv
