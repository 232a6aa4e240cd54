// The month day grid and its cells, holiday names fitted into their areas, the weekday header, ISO week
// numbers, the day line and the months grid.
// test-main: gui
#include "CalendarFixtures.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

using testing::OneCalendar;
using testing::ReadXml;

// True when some pixel of AArea has exactly the colour AColor ($xxRRGGBB compared).
bool HasColour(const QImage& AImage, const TRect& AArea, TAlphaColor AColor) {
    // Right and Bottom are exclusive, as elsewhere with TRect. The area must lie inside the
    // picture, because the coordinates go to QImage::pixel unclipped.
    for (int y = AArea.Top; y < AArea.Bottom; ++y) {
        for (int x = AArea.Left; x < AArea.Right; ++x) {
            if ((testing::PixelAt(AImage, x, y) & 0xFFFFFF) == (AColor & 0xFFFFFF)) {
                return true;
            }
        }
    }
    return false;
}

// GoogleTest builds a new object of this class for each test, so renderer and document start
// empty. A test calls Read first, since Layer and Paint work on the calendar it has loaded.
class CalendarGridTest : public ::testing::Test {
protected:
    // Runs before each test, though PinFonts registers the fonts once per process. Without it,
    // text could be drawn in whatever font the machine has.
    void SetUp() override { testing::PinFonts(); }

    // The ASSERT in ReadXml returns from ReadXml alone, so after bad XML this still goes on to
    // Calendar(), which throws on an empty list. The pointer returned belongs to FRender.
    TCalendar* Read(const QString& ABody) {
        ReadXml(FRender, OneCalendar(ABody), FDoc);
        return FRender.Calendar();
    }

    // The index has to be within the list. A layer of another class gives a null pointer, so a
    // wrong T shows up as null and not as a misread object.
    template <typename T>
    T* Layer(int AIndex) {
        return dynamic_cast<T*>((*FRender.Calendar()->Layers())[AIndex].get());
    }

    QImage Paint(int AWidth, int AHeight, TDateTime ADate) {
        return testing::PaintMonth(FRender, AWidth, AHeight, ADate);
    }

    // Held as members so that the pointers from Read and Layer stay valid until the test ends.
    TCalendarRender FRender;
    pugi::xml_document FDoc;
};

TEST_F(CalendarGridTest, CellDatesByFirstWeekdayAndFortnight) {
    Read(QStringLiteral("<StartOfWeek>2</StartOfWeek><Layers><Days/></Layers>"));
    TDaysGrid* grid = Layer<TDaysGrid>(0);
    const struct {
        TDateTime month;
        int startOfWeek, fortnight, dataIndex;
        TDateTime expected;
    } cases[] = {
        // March 2026 starts on a Sunday: with Monday first the grid starts six days before.
        {EncodeDate(2026, 3, 1), 2, 0, 0, EncodeDate(2026, 2, 23)},
        {EncodeDate(2026, 3, 1), 1, 0, 0, EncodeDate(2026, 3, 1)},
        // The second fortnight starts with the week of the 16th (a Monday in March 2026).
        {EncodeDate(2026, 3, 1), 2, 2, 0, EncodeDate(2026, 3, 16)},
        {EncodeDate(2026, 3, 1), 1, 2, 0, EncodeDate(2026, 3, 15)},
        {EncodeDate(2026, 8, 1), 1, 0, 28, EncodeDate(2026, 8, 23)},
    };
    for (const auto& c : cases) {
        // The first weekday is set on the calendar, not on the grid, which reads it from there.
        FRender.Calendar()->SetStartOfWeek(c.startOfWeek);
        grid->SetDate(c.month);
        grid->SetFortnight(c.fortnight);
        // In the last case August 2026 starts on a Saturday; with Sunday first the grid begins on
        // 26 July, and 28 days later is 23 August.
        EXPECT_EQ(grid->CellDate(c.dataIndex), c.expected) << c.startOfWeek << "/" << c.fortnight;
    }
    TDateTime start, end;
    // The grid still holds August 2026 from the last case. DateRange returns both ends through its
    // reference arguments.
    grid->SetFortnight(1);
    grid->DateRange(start, end);
    EXPECT_EQ(end - start, 15);
}

TEST_F(CalendarGridTest, DataColumnsRowsAndOrientation) {
    Read(
        QStringLiteral("<Layers><Days><NumberOfCols>8</NumberOfCols><DataCols>1,2,3,4,5,6,7</DataCols></Days>"
                       "<Days><Orientation>Vertical</Orientation><NumberOfCols>5</NumberOfCols>"
                       "<NumberOfRows>7</NumberOfRows></Days></Layers>"));
    TDaysGrid* cols = Layer<TDaysGrid>(0);
    // DataCols lists columns 1 to 7 of eight, so column 0 carries no dates and gives -1.
    EXPECT_EQ(cols->DataIndex(0, 0), -1);
    EXPECT_EQ(cols->DataIndex(1, 0), 0);
    // Counting skips the column without data: row 1 starts at 7 and column 7 is the seventh data
    // column, so 7 + 6 = 13.
    EXPECT_EQ(cols->DataIndex(7, 1), 13);
    TDaysGrid* vertical = Layer<TDaysGrid>(1);
    // In a vertical grid the days run down the columns, seven to each: the bottom of column 0 is 6
    // and the top of column 1 is 7.
    EXPECT_EQ(vertical->DataIndex(0, 6), 6);
    EXPECT_EQ(vertical->DataIndex(1, 0), 7);
    // Here a data line is a column, so the last one is column 4 of five, whatever the row.
    EXPECT_TRUE(vertical->IsLastDataLine(4, 0));
    EXPECT_FALSE(vertical->IsLastDataLine(3, 6));
}

TEST_F(CalendarGridTest, ASaturdayMonthOf31DaysSharesTwoCells) {
    // August 2026 starts on a Saturday. The 31st has day type 2 (green) and the 24th type 3 (blue); the
    // fifth row holds the 23rd to the 29th with the 30th and 31st as second dates of the first two cells.
    FRender.SetDayNames(std::make_shared<const THolidayTable>(
        std::vector<THolidayRecord>{{EncodeDate(2026, 8, 24), QStringLiteral("Uno"), 3, 1},
                                    {EncodeDate(2026, 8, 31), QStringLiteral("Dos"), 2, 1}}));
    Read(QStringLiteral(
        "<Shape><Align>Contents</Align><Fill><Style>Color</Style><Color>White</Color></Fill></Shape>"
        "<Layers><Days><HorzSpace>0</HorzSpace><VertSpace>0</VertSpace><DualDayStyle>3</DualDayStyle><Layers>"
        "<Day><Align>Client</Align><Alignment>TopLeft</Alignment><AlignmentMargins><Left>0</Left><Top>0</"
        "Top><Right>0</Right><Bottom>0</Bottom>"
        "</AlignmentMargins><Font><Name>Arial</Name><Size>9</Size><Style><Bold>True</Bold></Style></Font></"
        "Day>"
        "</Layers></Days></Layers>"));
    // Seven columns and five rows on 700 by 500 make cells of 100 by 100, so the fifth row starts
    // at y = 400 and a shared cell splits at 450. The 10th merely selects the month.
    const QImage page = Paint(700, 500, EncodeDate(2026, 8, 10));
    const TRect top24(100, 400, 200, 450), bottom31(100, 450, 200, 500);
    EXPECT_TRUE(HasColour(page, top24, 0x22AACC));
    // The green of the 31st must stay in its own half; each date is coloured by its own type.
    EXPECT_FALSE(HasColour(page, top24, 0x008000));
    EXPECT_TRUE(HasColour(page, bottom31, 0x008000));
    // Sundays 23 and 30 in the week-end colour, in both halves of the first cell.
    EXPECT_TRUE(HasColour(page, TRect(0, 400, 100, 450), 0xFF0000));
    EXPECT_TRUE(HasColour(page, TRect(0, 450, 100, 500), 0xFF0000));
    // The 25th has one date: nothing in its lower half.
    EXPECT_TRUE(testing::InkBox(page, 0xFFFFFF, TRect(200, 455, 300, 500)).IsEmpty());
    // Shows that the 25th is drawn at all; without this check, an empty lower half would prove
    // nothing.
    EXPECT_FALSE(testing::InkBox(page, 0xFFFFFF, TRect(200, 400, 300, 500)).IsEmpty());
}

TEST_F(CalendarGridTest, DayColoursByTypeAndStyle) {
    Read(QStringLiteral("<Layers><Days><Layers><Day/></Layers></Days></Layers>"));
    TCalendarDay* day = Layer<TDaysGrid>(0)->DayItem();
    ASSERT_NE(day, nullptr);
    // Gives the week-end colour a known value, as the design sets none.
    day->SetWeekEndColor(0xFFFF0000);
    const TDateTime monday = EncodeDate(2026, 8, 3), sunday = EncodeDate(2026, 8, 2);
    // With style 0 a Sunday takes the week-end colour even when its type is 3, which on a Monday
    // gives 22AACC. With style 1 a Sunday of type 0 stays black, and type 2 is green under both
    // styles.
    const struct {
        TDateTime date;
        int style, type, position;
        TAlphaColor expected;
    } cases[] = {
        {monday, 0, 0, 2, 0xFF000000}, {monday, 0, 1, 2, 0xFFFF0000}, {monday, 0, 2, 2, 0xFF008000},
        {monday, 0, 3, 2, 0xFF22AACC}, {sunday, 0, 3, 2, 0xFFFF0000}, {sunday, 1, 0, 1, 0xFF000000},
        {monday, 1, 2, 1, 0xFF008000},
    };
    for (const auto& c : cases) {
        day->SetDate(c.date);
        day->SetStyle(c.style);
        EXPECT_EQ(day->TextColor(c.type, c.position), c.expected) << c.style << "/" << c.type;
    }
}

// Each grid has a black shape behind it, which would show if it painted anything with zero or
// minus one rows or columns. QString::arg replaces each %1 in the text, so one call gives all four
// grids that shape.
TEST_F(CalendarGridTest, EmptyGridsDrawNothing) {
    Read(
        QStringLiteral(
            "<Shape><Align>Contents</Align><Fill><Style>Color</Style><Color>White</Color></Fill></Shape>"
            "<Layers><Days><NumberOfCols>0</NumberOfCols>%1<Layers><Day><Align>Client</Align></Day></"
            "Layers></Days>"
            "<DayName><NumberOfRows>0</NumberOfRows>%1</DayName><Months><NumberOfCols>-1</NumberOfCols>%1</"
            "Months>"
            "<Moons><NumberOfRows>0</NumberOfRows>%1<Layers><Moon/></Layers></Moons></Layers>")
            .arg(QStringLiteral("<Shape><Align>Contents</Align><Fill><Style>Color</Style><Color>Black</Color>"
                                "</Fill></Shape>")));
    const QImage page = Paint(300, 300, EncodeDate(2026, 8, 1));
    // The calendar's own shape paints the page white, so an empty ink box means that nothing else
    // was drawn.
    EXPECT_TRUE(testing::InkBox(page, 0xFFFFFF).IsEmpty());
}

TEST_F(CalendarGridTest, HolidayNamesAreShortenedToFit) {
    QStringList candidates;
    // The predicate refuses each text, so the candidate list records all the steps that
    // ShortenName tries.
    const QString drawn =
        TCalendarDayGap::ShortenName(QStringLiteral("San Jos\u00E9 de Calasanz"), [&](const QString& s) {
            candidates << s;
            return false;
        });
    // The steps shorten the saint's title, then the last word, then the inner words. A step that
    // changes nothing is still offered, hence the repeated text.
    EXPECT_EQ(candidates,
              (QStringList{QStringLiteral("San Jos\u00E9 de Calasanz"),
                           QStringLiteral("S. Jos\u00E9 de Calasanz"), QStringLiteral("S. Jos\u00E9 de C."),
                           QStringLiteral("S. Jos\u00E9 de C."), QStringLiteral("S. J. de C.")}));
    // When nothing fits, the last and shortest candidate is returned rather than an empty text.
    EXPECT_EQ(drawn, QStringLiteral("S. J. de C."));
    // Stands in for measuring on the page: a text fits when it has no more than AWidth characters.
    auto shortest = [](const QString& AText, int AWidth) {
        return TCalendarDayGap::ShortenName(AText, [&](const QString& s) { return s.size() <= AWidth; });
    };
    // The enclosing quotes and the final full stop are dropped. "Sta. María Goretti" has 18
    // characters, over the limit of 15, so the last word is cut too.
    EXPECT_EQ(shortest(QStringLiteral("\"Santa Mar\u00EDa Goretti.\""), 15),
              QStringLiteral("Sta. Mar\u00EDa G."));
    // The part after the comma is dropped as well, which leaves 16 characters for a limit of 18.
    EXPECT_EQ(shortest(QStringLiteral("Nuestra Se\u00F1ora del Pilar, patrona"), 18),
              QStringLiteral("N.Sra. del Pilar"));
    // Nothing stands before the comma, so the result is empty; a text of blanks alone, in the next
    // check, comes back unchanged.
    EXPECT_EQ(shortest(QStringLiteral(",solo"), 0), QString());
    EXPECT_EQ(shortest(QStringLiteral("   "), 0), QStringLiteral("   "));
}

// RowWeeks returns one list of week numbers per grid row. A month that touches six weeks still has
// five rows, so the last one holds two numbers, as with the shared cells of the day grid: August
// 2026 ends with {35, 36}.
TEST_F(CalendarGridTest, IsoWeekNumbersOfTheRows) {
    Read(QStringLiteral("<Layers><WeekNumber/></Layers>"));
    TWeekNumber* weeks = Layer<TWeekNumber>(0);
    const struct {
        int year, month;
        std::vector<std::vector<int>> rows;
    } cases[] = {
        {2027, 1, {{53}, {1}, {2}, {3}, {4}}},     // starts on a Friday: the week of 28 December 2026
        {2021, 1, {{53}, {1}, {2}, {3}, {4}}},     // starts on a Friday after a 53-week year
        {2022, 1, {{52}, {1}, {2}, {3}, {4, 5}}},  // starts on a Saturday: a sixth week
        {2027, 2, {{5}, {6}, {7}, {8}}},           // a common February starting on Monday: four rows
        {2026, 8, {{31}, {32}, {33}, {34}, {35, 36}}},
        {2026, 12, {{49}, {50}, {51}, {52}, {53}}},
    };
    for (const auto& c : cases) {
        weeks->SetDate(EncodeDate(c.year, c.month, 1));
        EXPECT_EQ(weeks->RowWeeks(), c.rows) << c.year << "-" << c.month;
    }
}

TEST_F(CalendarGridTest, DayLineOfALeapFebruary) {
    Read(QStringLiteral("<Layers><DaysLine><Align>Client</Align></DaysLine></Layers>"));
    TDaysLine* line = Layer<TDaysLine>(0);
    TRect page(0, 0, 2900, 100);
    // The spans are taken from the item's width, so the layout has to run first. 2900 units over
    // 29 days give exactly 100 each, which allows an exact comparison.
    FRender.Calendar()->Realign(page);
    line->SetDate(EncodeDate(2028, 2, 1));
    const auto spans = line->CellSpans();
    ASSERT_EQ(spans.size(), 29u);
    for (const auto& [left, right] : spans) {
        EXPECT_EQ(right - left, 100);
    }
    // Changing the date alone is enough to get new spans; no second Realign is needed.
    line->SetDate(EncodeDate(2027, 2, 1));
    EXPECT_EQ(line->CellSpans().size(), 28u);
}

TEST_F(CalendarGridTest, HeaderMonthsAndLinesOnThePage) {
    Read(QStringLiteral(
        "<StartOfWeek>2</StartOfWeek>"
        "<Shape><Align>Contents</Align><Fill><Style>Color</Style><Color>White</Color></Fill></Shape>"
        "<Layers><DayName><Height>100</Height><Caption>ddd</Caption><WeekEndColor>Red</WeekEndColor>"
        "<Font><Color>Black</Color></Font></DayName>"
        "<Months><Height>100</Height><Font><Color>Blue</Color></Font>"
        "<Shape><Align>Contents</Align><Fill><Style>Color</Style><Color>Black</Color></Fill></Shape></Months>"
        "<Days><HorzLines>True</HorzLines><VertLines>True</VertLines><LineColor>#00FF00</LineColor>"
        "<LineWidth>3</LineWidth><HorzSpace>0</HorzSpace><VertSpace>0</VertSpace></Days></Layers>"));
    // The header takes y 0 to 100 and the months 100 to 200; the day grid gets the remaining 500,
    // five rows of 100, under seven columns of 100.
    const QImage page = Paint(700, 700, EncodeDate(2026, 3, 1));
    // Sunday is the last column, in the week-end colour.
    EXPECT_TRUE(HasColour(page, TRect(600, 0, 700, 100), 0xFF0000));
    // Monday to Saturday share the first 600 pixels and must not show the week-end red.
    EXPECT_FALSE(HasColour(page, TRect(0, 0, 600, 100), 0xFF0000));
    // March (the third of twelve cells) is the only month in white.
    const int cell = 700 / 12;
    EXPECT_TRUE(HasColour(page, TRect(2 * cell + 1, 100, 3 * cell, 200), 0xFFFFFF));
    // Probes the months after March. The extra pixel keeps clear of the cell edge.
    EXPECT_FALSE(HasColour(page, TRect(3 * cell + 1, 100, 700, 200), 0xFFFFFF));
    // Separator lines of the day grid between its rows and columns.
    EXPECT_EQ(testing::PixelAt(page, 50, 200 + 100), 0xFF00FF00u);
    // x = 100 is the border of the first two columns, and y = 450 the middle of a row, away from
    // the horizontal lines.
    EXPECT_EQ(testing::PixelAt(page, 100, 450), 0xFF00FF00u);
    // The middle of a cell stays white because this Days element has no Day layer to draw numbers.
    EXPECT_EQ(testing::PixelAt(page, 50, 250), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace brv
