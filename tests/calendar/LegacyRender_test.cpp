// The legacy renderer: choosing a design, the month page on a layer, the month grid with shared cells,
// lines, day colours, holiday names and their shortening, moons, the week page, holiday data shared by
// renderers on several threads, and the golden month of the demo design.
// labels: legacycalendar
// test-main: gui
#include "CalendarFixtures.h"

#include "rtl/StringList.h"

#include <QFontMetrics>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace brv {
namespace {

using testing::AlphaAt;
using testing::NewLegacyPage;
using testing::OneLegacyCalendar;
using testing::ReadLegacy;
using testing::WholePage;

std::shared_ptr<const THolidayTable> Holidays() {
    return std::make_shared<const THolidayTable>(std::vector<THolidayRecord>{
        {EncodeDate(2026, 8, 7), QStringLiteral("Fiesta local"), 1, 1},
        {EncodeDate(2026, 8, 8), QStringLiteral("Santo Domingo"), 0, 5},
        {EncodeDate(2026, 8, 10), QStringLiteral("San Lorenzo"), 0, 5},
        {EncodeDate(2026, 8, 15), QStringLiteral("Asunci\u00F3n de la Virgen"), 1, 1},
        {EncodeDate(2026, 8, 15), QStringLiteral("Nuestra Se\u00F1ora"), 0, 5},
    });
}

class LegacyRenderTest : public ::testing::Test {
protected:
    LegacyRenderTest() {
        testing::PinFonts();
        Render.SetLanguageID(3082);
        Render.SetResourceFolder(QStringLiteral(BRV_CALENDAR_DATA_DIR));
    }

    // Reads a one-design document of body ABody and paints August 2026 at the size given.
    QImage PaintAugust(const QString& ABody, int AWidth, int AHeight) {
        ReadLegacy(Render, OneLegacyCalendar(ABody));
        Render.SetID(1);
        Render.SetWidth(AWidth);
        Render.SetHeight(AHeight);
        Render.SetDate(EncodeDate(2026, 8, 1));
        Render.Paint();
        return testing::Picture(Render.Bitmap());
    }

    TLegacyCalendarRender Render;
};

// The box of the pixels of the rectangle close to AColor; empty when there is none.
TRect InkOf(const QImage& AImage, const TRect& ARect, uint32_t AColor, int ATolerance = 60) {
    const QColor e = QColor::fromRgb(AColor);
    int l = ARect.Right, t = ARect.Bottom, r = ARect.Left - 1, b = ARect.Top - 1;
    for (int y = ARect.Top; y < ARect.Bottom; ++y) {
        for (int x = ARect.Left; x < ARect.Right; ++x) {
            const QColor a = QColor::fromRgb(AImage.pixel(x, y));
            if (std::abs(a.red() - e.red()) <= ATolerance && std::abs(a.green() - e.green()) <= ATolerance &&
                std::abs(a.blue() - e.blue()) <= ATolerance) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
        }
    }
    return r < l ? TRect() : TRect(l, t, r + 1, b + 1);
}

// How many pixels of the rectangle are close to AColor.
int Count(const QImage& AImage, const TRect& ARect, uint32_t AColor, int ATolerance = 60) {
    const QColor e = QColor::fromRgb(AColor);
    int n = 0;
    for (int y = ARect.Top; y < ARect.Bottom; ++y) {
        for (int x = ARect.Left; x < ARect.Right; ++x) {
            const QColor a = QColor::fromRgb(AImage.pixel(x, y));
            n += std::abs(a.red() - e.red()) <= ATolerance && std::abs(a.green() - e.green()) <= ATolerance &&
                 std::abs(a.blue() - e.blue()) <= ATolerance;
        }
    }
    return n;
}

// A design of height 1000 (aligned at the bottom) on a taller layer fills the layer's bottom and leaves
// the top transparent; on a layer of its own height the page is opaque and loses its alpha channel.
TEST_F(LegacyRenderTest, DesignOnATallerLayerKeepsItsAlpha) {
    ReadLegacy(Render, QStringLiteral("<Doc><Calendars><Calendar><ID>1</ID><Height>1000</Height></Calendar>"
                                      "</Calendars></Doc>"));
    Render.SetID(1);
    EXPECT_EQ(Render.Width(), 1000);
    EXPECT_EQ(Render.Height(), 1000);
    Render.SetHeight(1500);
    Render.Paint();
    TIEBitmap& page = *Render.Bitmap();
    ASSERT_EQ(page.Width(), 1000);
    ASSERT_EQ(page.Height(), 1500);
    ASSERT_TRUE(page.HasAlphaChannel());
    EXPECT_EQ(AlphaAt(page, 500, 0), 0);
    EXPECT_EQ(AlphaAt(page, 999, 499), 0);
    EXPECT_EQ(AlphaAt(page, 0, 500), 255);
    EXPECT_EQ(AlphaAt(page, 999, 1499), 255);

    Render.SetHeight(1000);
    Render.Paint();
    EXPECT_FALSE(Render.Bitmap()->HasAlphaChannel());
}

// A number that no design has chooses the first design; without designs choosing fails; without a chosen
// design the month page is the page colour and the week page white.
TEST_F(LegacyRenderTest, ChoosingADesign) {
    ReadLegacy(Render, QStringLiteral("<Doc><Calendars><Color>#FF336699</Color>"
                                      "<Calendar><ID>3</ID><Height>300</Height></Calendar>"
                                      "<Calendar><ID>5</ID><Width>500</Width><Height>500</Height></Calendar>"
                                      "</Calendars></Doc>"));
    Render.SetWidth(20);
    Render.SetHeight(0);
    Render.Paint();
    const QImage colour = testing::Picture(Render.Bitmap());
    EXPECT_EQ(colour.size(), QSize(20, 1000));
    EXPECT_FALSE(Render.Bitmap()->HasAlphaChannel());
    EXPECT_EQ(colour.pixel(10, 500), 0xFF336699u);
    Render.PaintWeekCalendar(1);
    const QImage week = testing::Picture(Render.Bitmap());
    EXPECT_EQ(week.size(), QSize(1807, 2550));
    EXPECT_EQ(testing::InkBox(week, 0xFFFFFFFF), TRect());

    Render.SetID(5);
    EXPECT_EQ(Render.Calendar()->ID(), 5);
    EXPECT_EQ(Render.Height(), 500);
    Render.SetID(9);
    EXPECT_EQ(Render.Calendar()->ID(), 3);
    EXPECT_EQ(Render.Height(), 300);

    TLegacyCalendarRender empty;
    try {
        empty.SetID(1);
        ADD_FAILURE() << "no error";
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (0)"));
    }
}

// A month that starts on a Saturday with Sunday first has six weeks: the 30th and 31st share the cells of
// the 23rd and 24th, each cell split by a diagonal in the font's colour, the first day at the upper left
// and the second at the lower right. A day without a partner keeps its whole cell.
TEST_F(LegacyRenderTest, SixWeekMonthSharesCellsOnTheDiagonal) {
    // Cells of 100 x 100, numbers of 8 points (28 pixels) at the top left of their area, 10 pixels in.
    const QImage page = PaintAugust(
        QStringLiteral("<Layers><Days><HorzSpace>0</HorzSpace><VertSpace>0</VertSpace>"
                       "<Background><Style>None</Style></Background><Layers>"
                       "<Day><Alignment>TopLeft</Alignment><Background><Style>None</Style></Background>"
                       "<Font><Size>8</Size><Color>Black</Color></Font></Day></Layers></Days></Layers>"),
        700, 500);
    struct TShared {
        int column;
        uint32_t text;  // Sundays in the week-end colour
    };
    for (const TShared& cell : {TShared{0, 0xFFFF0000}, TShared{1, 0xFF000000}}) {
        SCOPED_TRACE(cell.column);
        const int x = 100 * cell.column;
        // The diagonal through the centre (x + 50, 450), from lower left to upper right, black.
        for (const TPoint p : {TPoint{50, 450}, TPoint{30, 470}, TPoint{70, 430}}) {
            EXPECT_GT(Count(page, TRect(x + p.X - 2, p.Y - 2, x + p.X + 3, p.Y + 3), 0xFF000000), 5)
                << p.X << "," << p.Y;
        }
        // The first day in the upper left quarter, the second in the lower right one.
        EXPECT_GT(Count(page, TRect(x, 400, x + 50, 450), cell.text), 20);
        EXPECT_GT(Count(page, TRect(x + 50, 450, x + 100, 500), cell.text), 20);
        // Beside the diagonal's ends and away from the two numbers nothing is drawn.
        EXPECT_EQ(testing::InkBox(page, 0xFFFFFFFF, TRect(x, 400, x + 8, 460)), TRect());
        EXPECT_EQ(testing::InkBox(page, 0xFFFFFFFF, TRect(x + 92, 440, x + 100, 500)), TRect());
    }
    // The 25th alone: no diagonal, its number at the top left.
    EXPECT_EQ(testing::InkBox(page, 0xFFFFFFFF, TRect(240, 440, 300, 500)), TRect());
    EXPECT_GT(Count(page, TRect(200, 400, 260, 440), 0xFF000000), 20);
    // The 1st, a Saturday (not a week-end day: that is Sunday alone), is the last cell of the first row;
    // the cells before it (July) stay empty.
    EXPECT_GT(Count(page, TRect(600, 0, 700, 100), 0xFF000000), 20);
    EXPECT_EQ(testing::InkBox(page, 0xFFFFFFFF, TRect(0, 0, 600, 100)), TRect());
}

// Lines lie in the middle of the spaces: with HorzSpace 10 and VertSpace 40, 5 pixels into the space
// below a row and 20 pixels into the space after a column.
TEST_F(LegacyRenderTest, GridLinesLieInTheSpaces) {
    // Columns of 100 at 140 k, rows of 100 at 110 j.
    const QImage page =
        PaintAugust(QStringLiteral("<Layers><Days><HorzSpace>10</HorzSpace><VertSpace>40</VertSpace>"
                                   "<HorzLines>True</HorzLines><VertLines>True</VertLines>"
                                   "<LineColor>Blue</LineColor><LineWidth>1</LineWidth>"
                                   "<Background><Style>None</Style></Background></Days></Layers>"),
                    940, 540);
    auto columnHasLine = [&](int x) { return Count(page, TRect(x, 50, x + 1, 51), 0xFF0000FF, 10) == 1; };
    auto rowHasLine = [&](int y) { return Count(page, TRect(50, y, 51, y + 1), 0xFF0000FF, 10) == 1; };
    for (int e = 1; e <= 6; ++e) {
        const int x = 140 * e - 20;
        EXPECT_TRUE(columnHasLine(x - 1) || columnHasLine(x) || columnHasLine(x + 1)) << "column line " << e;
        EXPECT_FALSE(columnHasLine(x - 10));
        EXPECT_FALSE(columnHasLine(x + 10));
    }
    for (int e = 1; e <= 4; ++e) {
        const int y = 110 * e - 5;
        EXPECT_TRUE(rowHasLine(y - 1) || rowHasLine(y) || rowHasLine(y + 1)) << "row line " << e;
        EXPECT_FALSE(rowHasLine(y - 4));
        EXPECT_FALSE(rowHasLine(y + 4));
    }
}

// A grid, a header or a column of week numbers without room for its columns or rows draws nothing.
TEST_F(LegacyRenderTest, NoRoomForTheCellsDrawsNothing) {
    // The headers take the grid's column space: without room for the grid's columns they have none either.
    const struct {
        const char* grid;
        bool headers;
    } cases[] = {{"<VertSpace>200</VertSpace>", false}, {"<HorzSpace>200</HorzSpace>", true}};
    for (const auto& [grid, headers] : cases) {
        SCOPED_TRACE(grid);
        const QImage page = PaintAugust(
            QStringLiteral("<Layers><DayName><Background><Style>None</Style></Background>"
                           "<Font><Color>Black</Color></Font></DayName>"
                           "<WeekNumber><Align>Top</Align><Height>4</Height>"
                           "<Background><Style>None</Style></Background></WeekNumber>"
                           "<Days>%1<HorzLines>True</HorzLines><VertLines>True</VertLines>"
                           "<Background><Style>None</Style></Background><Layers>"
                           "<Day><Background><Style>Color</Style><Color>Black</Color></Background></Day>"
                           "</Layers></Days></Layers>")
                .arg(QLatin1String(grid)),
            700, 500);
        EXPECT_EQ(testing::InkBox(page, 0xFFFFFFFF, TRect(0, 100, 700, 500)), TRect());
        EXPECT_EQ(testing::InkBox(page, 0xFFFFFFFF, TRect(0, 0, 700, 100)).IsEmpty(), !headers);
    }
}

// Day numbers take the week-end colour on week-end days and for day type 1, green for type 2, a light
// blue for type 3, and the font's colour otherwise.
TEST_F(LegacyRenderTest, DayColours) {
    TLegacyCalendar calendar;
    TDayGridItem day(&calendar);
    day.SetWeekEndColor(0xFFAA0000);
    day.Font().Color = 0xFF101010;
    const struct {
        TDateTime date;
        int type;
        TAlphaColor expected;
    } cases[] = {
        {EncodeDate(2026, 8, 3), 0, 0xFF101010}, {EncodeDate(2026, 8, 3), 1, 0xFFAA0000},
        {EncodeDate(2026, 8, 3), 2, 0xFF008000}, {EncodeDate(2026, 8, 3), 3, 0xFF22AACC},
        {EncodeDate(2026, 8, 3), 4, 0xFF101010}, {EncodeDate(2026, 8, 2), 0, 0xFFAA0000},
        {EncodeDate(2026, 8, 2), 2, 0xFFAA0000}, {EncodeDate(2026, 8, 2), 3, 0xFFAA0000},
    };
    for (const auto& c : cases) {
        day.SetDate(c.date);
        EXPECT_EQ(day.TextColor(c.type), c.expected) << DayOf(c.date) << " type " << c.type;
    }
}

// The holiday-name area shortens a name word by word as it narrows: titles from the front, then initials
// from the back, and the font only when even that is too wide. What follows the last comma, enclosing
// quotes and a final full stop are never shown.
TEST_F(LegacyRenderTest, HolidayNamesShortenWordByWord) {
    TLegacyCalendar calendar;
    auto prepare = [](TCalendarItem& AItem) {
        AItem.SetAlign(TCalendarItem::TAlign::None);
        AItem.SetAlignment(TAlignment::taLeft);
        AItem.SetAlignmentMargins(TRect());
        AItem.Background().Style = TCalendarBackground::TStyle::bgNone;
        AItem.Font().SetSize(10);
    };
    TDayGridItemGap names(&calendar);
    TGridItemGap reference(&calendar);
    prepare(names);
    prepare(reference);
    const QFontMetrics metrics(names.Font().ToQFont());
    auto paint = [](TCalendarItem& AItem, const QString& ACaption, int AWidth) {
        AItem.SetCaption(ACaption);
        TIEBitmap page;
        NewLegacyPage(page, 1000, 60);
        AItem.RenderToBitmap(WholePage(page), 0, 0, AWidth, 60);
        return page.ToQImage();
    };
    const struct {
        const char* name;
        const char* shown;
        int less;  // the area is this much narrower than the text shown; -1: the area is wide
    } cases[] = {
        {"San Juan Bautista", "S. Juan Bautista", 0},
        {"San Juan Bautista", "S. Juan B.", 0},
        {"San Juan Bautista", "S. J. B.", 0},
        {"San Juan Bautista", "S. J. B.", 12},
        {"Nuestra Se\u00F1ora del Carmen", "N.Sra. del Carmen", 0},
        {"Nuestra Se\u00F1ora del Carmen", "N.Sra. del C.", 0},
        {"Nuestra Se\u00F1ora del Carmen", "N.Sra. d. C.", 0},
        {"San Roque, patr\u00F3n", "San Roque", -1},
        {"\"Santa Ana.\"", "Santa Ana", -1},
    };
    for (const auto& c : cases) {
        const QString shown = QString::fromUtf8(c.shown);
        SCOPED_TRACE(shown.toStdString());
        const int width = c.less < 0 ? 1000 : metrics.horizontalAdvance(shown) - c.less;
        const QImage actual = paint(names, QString::fromUtf8(c.name), width);
        EXPECT_FALSE(testing::InkBox(actual, 0xFFFFFFFF).IsEmpty());
        EXPECT_EQ(actual, paint(reference, shown, width));
    }
}

// Holiday names come from the holiday data only: without it no day shows a name; with the renderer's
// "ShowDayNames" off only days of a type above 0 show theirs.
TEST_F(LegacyRenderTest, HolidayNamesInTheGrid) {
    // Day numbers in black, names in green; August 10 is in row 2, column 1 and August 15 in row 2,
    // column 6 (cells of 100 x 100, Sunday first).
    const QString body = QStringLiteral(
        "<ShowDayNames>False</ShowDayNames>"
        "<Layers><Days><HorzSpace>0</HorzSpace><VertSpace>0</VertSpace><Layers>"
        "<Day><Alignment>TopLeft</Alignment><Font><Color>Black</Color></Font>"
        "<Layers><Gap><Alignment>TopLeft</Alignment><Font><Size>6</Size><Color>#00C000</Color></Font></Gap>"
        "</Layers></Day></Layers></Days></Layers>");
    const TRect lorenzo(100, 200, 200, 300), asuncion(600, 200, 700, 300);
    const struct {
        bool data;
        bool showDayNames;
        bool lorenzoShown, asuncionShown;
        int cellsWithNames;
    } cases[] = {
        {false, true, false, false, 0},
        {true, true, true, true, 4},
        {true, false, false, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.data << c.showDayNames);
        Render.SetDayNames(c.data ? Holidays() : nullptr);
        Render.SetShowDayNames(c.showDayNames);
        const QImage page = PaintAugust(body, 700, 500);
        EXPECT_EQ(Count(page, lorenzo, 0xFF00C000) > 0, c.lorenzoShown);
        EXPECT_EQ(Count(page, asuncion, 0xFF00C000) > 0, c.asuncionShown);
        int cells = 0;
        for (int j = 0; j < 5; ++j) {
            for (int k = 0; k < 7; ++k) {
                cells += Count(page, TRect(100 * k, 100 * j, 100 * k + 100, 100 * j + 100), 0xFF00C000) > 0;
            }
        }
        EXPECT_EQ(cells, c.cellsWithNames);
    }
}

// The day number has the first claim on a cell: a name area at the cell's foot takes only what the
// number's line leaves, and none when the cell is too short even for the number, which is then drawn
// smaller. Numbers are black, or red on Sundays and on the holidays of the 7th and the 15th; names green.
// August 2026 on a Sunday-first grid: the 1st in the last column of the first row, the 23rd and 24th
// sharing their cells with the 30th and 31st.
TEST_F(LegacyRenderTest, DayNumbersKeepTheirPlaceInShortCells) {
    // 16 points at 254 pixels per inch: a 56-pixel font whose line, with the margin of 4 above, is about
    // 68 pixels high; the name area asks for 40.
    const QString body = QStringLiteral(
        "<Layers><Days><HorzSpace>0</HorzSpace><VertSpace>0</VertSpace>"
        "<Background><Style>None</Style></Background><Layers>"
        "<Day><Alignment>TopLeft</Alignment>"
        "<AlignmentMargins><Left>10</Left><Top>4</Top><Right>6</Right><Bottom>0</Bottom></AlignmentMargins>"
        "<Background><Style>None</Style></Background><Font><Size>16</Size><Color>Black</Color></Font>"
        "<Layers><Gap><Height>40</Height><Alignment>BottomLeft</Alignment>"
        "<AlignmentMargins><Left>8</Left><Top>0</Top><Right>4</Right><Bottom>2</Bottom></AlignmentMargins>"
        "<Font><Size>6</Size><Color>#00C000</Color></Font></Gap></Layers></Day></Layers></Days></Layers>");
    Render.SetShowDayNames(true);
    // The cell heights: too short for number and names (30), room for the number and part of the names'
    // 40 (80), room for both (120).
    for (const int cellHeight : {30, 80, 120}) {
        SCOPED_TRACE(cellHeight);
        Render.SetDayNames(nullptr);
        const QImage plain = PaintAugust(body, 700, 5 * cellHeight);
        Render.SetDayNames(Holidays());
        const QImage named = PaintAugust(body, 700, 5 * cellHeight);
        for (int day = 1; day <= 31; ++day) {
            SCOPED_TRACE(day);
            const int index = day + 5 - (day >= 30 ? 7 : 0);
            const TRect cell(100 * (index % 7), cellHeight * (index / 7), 100 * (index % 7) + 100,
                             cellHeight * (index / 7) + cellHeight);
            // Which part of the cell holds the number: a shared cell's upper day the upper left quarter,
            // its lower day the lower right one.
            TRect part = cell;
            if (day == 23 || day == 24) {
                part = TRect(cell.Left, cell.Top, cell.Left + 50, cell.Top + cellHeight / 2);
            } else if (day >= 30) {
                part = TRect(cell.Left + 50, cell.Top + cellHeight / 2, cell.Right, cell.Bottom);
            }
            const bool sunday = day % 7 == 2;
            const uint32_t colour = sunday || day == 7 || day == 15 ? 0xFFFF0000 : 0xFF000000;
            const int inked = Count(named, part, colour);
            EXPECT_GT(inked, 10) << "no number";
            // The names never move the number: it is drawn alike without the holiday data (which also
            // takes the holidays' colour).
            EXPECT_EQ(InkOf(named, part, colour), InkOf(plain, part, sunday ? 0xFFFF0000 : 0xFF000000));
            // Names, where drawn, lie below every pixel of the number.
            const TRect names = InkOf(named, cell, 0xFF00C000);
            if (!names.IsEmpty()) {
                EXPECT_GE(names.Top, InkOf(named, part, colour).Bottom);
            }
        }
        // The names are cut to what the numbers leave: none in the shortest cells, the 10th's shown below
        // its number where there is room.
        const TRect lorenzo(100, 2 * cellHeight, 200, 3 * cellHeight);
        EXPECT_EQ(Count(named, lorenzo, 0xFF00C000) > 0, cellHeight > 30);
    }
}

// The days as the renderer lays them out are where the page shows them: cells by the grid's rule below a
// caption of 100, the numbers' boxes inside them holding every pixel of the number, and the name areas at
// the cells' foot, the 40 asked for where the number leaves it.
TEST_F(LegacyRenderTest, DayCellsAreWhereThePageDrawsTheDays) {
    ReadLegacy(Render,
               OneLegacyCalendar(QStringLiteral(
                   "<Layers><MonthName><Height>100</Height><Font><Color>Blue</Color></Font></MonthName>"
                   "<Days><HorzSpace>10</HorzSpace><VertSpace>10</VertSpace>"
                   "<Background><Style>None</Style></Background><Layers>"
                   "<Day><Alignment>TopLeft</Alignment><Background><Style>None</Style></Background>"
                   "<Font><Size>12</Size><Color>Black</Color></Font>"
                   "<Layers><Gap><Height>40</Height><Font><Size>6</Size></Font></Gap></Layers></Day>"
                   "</Layers></Days></Layers>")));
    EXPECT_TRUE(Render.DayCells().empty()) << "no design chosen";
    Render.SetID(1);
    Render.SetWidth(760);
    Render.SetHeight(740);
    Render.SetDate(EncodeDate(2026, 8, 20));
    const std::vector<TLegacyDayCell> days = Render.DayCells();
    Render.Paint();
    const QImage page = testing::Picture(Render.Bitmap());
    ASSERT_EQ(days.size(), 31u);
    // The grid of 760 x 640 at (0, 100): cells of (760 - 60) / 7 = 100 by (640 - 40) / 5 = 120, every 110
    // across and every 130 down.
    for (int day = 1; day <= 31; ++day) {
        SCOPED_TRACE(day);
        const TLegacyDayCell& cell = days[day - 1];
        EXPECT_EQ(cell.Date, EncodeDate(2026, 8, day));
        const int index = day + 5 - (day >= 30 ? 7 : 0);
        const TRect bounds(110 * (index % 7), 100 + 130 * (index / 7), 110 * (index % 7) + 100,
                           100 + 130 * (index / 7) + 120);
        EXPECT_EQ(cell.Cell, bounds);
        EXPECT_EQ(cell.DualDayItem, day == 23 || day == 24 ? 1 : day >= 30 ? 2 : 0);
        ASSERT_FALSE(cell.Number.IsEmpty());
        TRect inside;
        EXPECT_TRUE(IntersectRect(inside, cell.Number, bounds) && inside == cell.Number);
        const uint32_t colour = day % 7 == 2 ? 0xFFFF0000 : 0xFF000000;
        const TRect ink = InkOf(page, bounds, colour);
        ASSERT_FALSE(ink.IsEmpty());
        if (cell.DualDayItem == 0) {
            // The number's pixels inside its box; the name area at the foot, below the box.
            EXPECT_TRUE(IntersectRect(inside, ink, cell.Number) && inside == ink);
            EXPECT_EQ(cell.Names, TRect(bounds.Left, bounds.Bottom - 40, bounds.Right, bounds.Bottom));
            EXPECT_LE(cell.Number.Bottom, cell.Names.Top);
        }
    }
    // A shared cell's days: the upper one in the upper left quarter of what its two name areas leave, the
    // lower one in the lower right quarter; the two numbers keep one line between them (12 points, a line
    // of about 48 pixels and the margins of 10 above and below).
    for (const auto& [upper, lower] : {std::pair{23, 30}, std::pair{24, 31}}) {
        const TLegacyDayCell& a = days[upper - 1];
        const TLegacyDayCell& b = days[lower - 1];
        EXPECT_EQ(a.Cell, b.Cell);
        EXPECT_LT(a.Number.Right, b.Number.Left);
        EXPECT_LT(a.Number.Bottom, b.Number.Top);
        EXPECT_EQ(a.Names.Top, a.Cell.Top);
        EXPECT_EQ(b.Names.Bottom, b.Cell.Bottom);
        EXPECT_LT(a.Names.Height(), 40);
        EXPECT_LE(a.Names.Bottom, a.Number.Top);
        EXPECT_LE(b.Number.Bottom, b.Names.Top);
    }
    // The page placed in a larger picture: every rectangle moves with it.
    const std::vector<TLegacyDayCell> placed = Render.DayCells(TPoint{35, 1000});
    ASSERT_EQ(placed.size(), days.size());
    for (size_t i = 0; i < days.size(); ++i) {
        TRect cell = days[i].Cell, number = days[i].Number, names = days[i].Names;
        cell.Offset(35, 1000);
        number.Offset(35, 1000);
        names.Offset(35, 1000);
        EXPECT_EQ(placed[i].Cell, cell);
        EXPECT_EQ(placed[i].Number, number);
        EXPECT_EQ(placed[i].Names, names);
    }
}

// The moons of a month come in the order their phases first occur; a phase that falls twice gives one
// moon with both dates, whose cell text names the phase and the two days.
TEST_F(LegacyRenderTest, TwoFullMoonsInOneMonth) {
    ReadLegacy(Render,
               QStringLiteral("<Doc><Calendars><FormatSettings><MoonPhaseNames LanguageID='3082' "
                              "Value='Luna nueva,Cuarto creciente,Luna llena,Cuarto menguante'/>"
                              "</FormatSettings><Calendar><Layers><Days><Layers><Moon><Layers><Gap/>"
                              "</Layers></Moon></Layers></Days></Layers></Calendar></Calendars></Doc>"));
    TLegacyCalendar& calendar = *Render.Calendars().Get(0);
    // August 2012: full moons on the 2nd and the 31st, last quarter on the 9th, new moon on the 17th,
    // first quarter on the 24th.
    calendar.SetDate(EncodeDate(2012, 8, 1));
    calendar.UpdateMoons();
    TMoonList& moons = calendar.Moons();
    ASSERT_EQ(moons.Count(), 4);
    const int phases[] = {2, 3, 0, 1};
    const int days[] = {2, 9, 17, 24};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(moons.Get(i)->Phase(), phases[i]);
        EXPECT_EQ(DayOf(moons.Get(i)->Date(0)), days[i]);
    }
    ASSERT_EQ(moons.Get(0)->Count(), 2);
    EXPECT_EQ(DayOf(moons.Get(0)->Date(1)), 31);
    TMoonGridItemGap* gap = calendar.Days()->MoonItem()->Gap();
    ASSERT_NE(gap, nullptr);
    gap->SetMoon(moons.Get(0));
    EXPECT_EQ(gap->MoonText(), QStringLiteral("Luna llena 2,31"));
    calendar.Days()->MoonItem()->SetMoon(moons.Get(1));
    EXPECT_EQ(calendar.Days()->MoonItem()->Date(), moons.Get(1)->Date(0));
    EXPECT_NE(calendar.Days()->MoonItem()->MoonBitmap(), nullptr);
}

// The week page lists seven days from its start, in the week-end colour on Sundays and holidays, grey
// otherwise; with "ShowDayNames" off only holidays show their names.
TEST_F(LegacyRenderTest, WeekPage) {
    ReadLegacy(Render, QStringLiteral("<Doc><Calendars><Calendar><WeekEndColor>#FF0000</WeekEndColor>"
                                      "</Calendar></Calendars></Doc>"));
    Render.SetID(0);
    Render.SetDayNames(Holidays());
    // Wednesday 5 August 2026: Friday the 7th is a holiday, Saturday the 8th and Monday the 10th saints'
    // days, the 9th a Sunday.
    Render.SetDate(EncodeDate(2026, 8, 5));
    for (bool showDayNames : {false, true}) {
        SCOPED_TRACE(showDayNames);
        Render.SetShowDayNames(showDayNames);
        Render.PaintWeekCalendar(1);
        const QImage page = testing::Picture(Render.Bitmap());
        ASSERT_EQ(page.size(), QSize(1807, 2550));
        // At 254 pixels per inch the left edge of an odd page is 80 and row i starts at 30 + 270 i + 190.
        for (int i = 0; i < 7; ++i) {
            const int y = 220 + 270 * i;
            const TRect number(80 + 60, y + 2, 80 + 150, y + 80);
            const bool red = i == 2 || i == 4;
            EXPECT_GT(Count(page, number, red ? 0xFFFF0000 : 0xFF666666, 30), 20) << "row " << i;
            EXPECT_EQ(Count(page, number, red ? 0xFF666666 : 0xFFFF0000, 30), 0) << "row " << i;
            const bool named = i == 2 || (showDayNames && (i == 3 || i == 5));
            EXPECT_EQ(testing::InkBox(page, 0xFFFFFFFF, TRect(230, y + 62, 1440, y + 110)).IsEmpty(), !named)
                << "row " << i;
        }
    }
    // The moon strip is read when a moon falls in the week; a missing one fails.
    TLegacyCalendar& calendar = *Render.Calendar();
    calendar.SetDate(EncodeDate(2026, 8, 1));
    calendar.UpdateMoons();
    Render.SetDate(std::floor(calendar.Moons().Get(0)->Date(0)));
    Render.SetShowMoonDays(true);
    QTemporaryDir empty;
    Render.SetResourceFolder(empty.path());
    try {
        Render.PaintWeekCalendar(2);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("File "))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral(" don't exists"))) << e.Message().toStdString();
    }
}

// Renderers on several threads share one holiday table: each paints what a renderer alone paints, and
// destroying one of them leaves the others' data in place.
TEST_F(LegacyRenderTest, HolidayDataSharedByRenderersOnSeveralThreads) {
    const QString design = OneLegacyCalendar(QStringLiteral(
        "<Layers><Days><Layers><Day><Layers><Gap><Font><Size>6</Size></Font></Gap></Layers></Day></Layers>"
        "</Days></Layers>"));
    const THolidayData holidays = Holidays();
    auto paint = [&](TLegacyCalendarRender& ARender) {
        ARender.SetLanguageID(3082);
        ReadLegacy(ARender, design);
        ARender.SetDayNames(holidays);
        ARender.SetShowDayNames(true);
        ARender.SetID(1);
        ARender.SetWidth(700);
        ARender.SetHeight(500);
        ARender.SetDate(EncodeDate(2026, 8, 1));
        ARender.Paint();
        return testing::Picture(ARender.Bitmap());
    };
    TLegacyCalendarRender alone;
    const QImage expected = paint(alone);
    constexpr int kThreads = 4;
    std::vector<QImage> painted(kThreads);
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                TLegacyCalendarRender render;
                painted[i] = paint(render);
                // A renderer that goes does not take the table from the others.
                {
                    TLegacyCalendarRender passing;
                    passing.SetDayNames(holidays);
                }
                painted[i] = paint(render);
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
    }
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(painted[i], expected) << "thread " << i;
    }
    EXPECT_EQ(alone.DayNames(), holidays);
}

TEST_F(LegacyRenderTest, GoldenMonthOfTheDemoDesign) {
    Render.LoadFromFile(QStringLiteral(BRV_CALENDAR_DATA_DIR "/Calendars/Clasico.xml"));
    Render.SetDayNames(
        THolidayTable::LoadFromFile(QStringLiteral(BRV_CALENDAR_DATA_DIR "/Calendars/Festivos.txt")));
    Render.SetShowMoonDays(true);
    Render.SetShowDayNames(true);
    Render.SetID(1);
    Render.SetWidth(1600);
    Render.SetHeight(1200);
    Render.SetDate(EncodeDate(2026, 8, 1));
    Render.Paint();
    testing::ExpectLikeGolden(testing::Picture(Render.Bitmap()), QStringLiteral("LegacyAgosto2026.png"));
}

}  // namespace
}  // namespace brv
