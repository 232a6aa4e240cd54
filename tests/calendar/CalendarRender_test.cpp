// The renderer: choosing a design, holidays, painting months and week pages, and the golden month of the
// demo design drawn with the pinned fonts.
// test-main: gui
#include "CalendarFixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace brv {
namespace {

using testing::ReadXml;

// The tests drive a renderer the way a program would: read a design from XML text or a file, set
// ID, theme, size, date and holiday table, then call Paint or PaintWeekCalendar and look at the
// resulting bitmap or at the items behind it. Setters only prepare a picture; Bitmap() changes
// with the next paint. One small table built here gives known holidays in August 2026, while the
// thread and golden tests load the full holiday file. The thread tests share a single table
// between threads and give each thread that paints a renderer of its own.
std::shared_ptr<const THolidayTable> Holidays() {
    // Three records fall on 15 August so that a lookup has to choose: the name comes from the
    // record ending in 3, 1, while day type 1 comes from the record that has no name at all.
    return std::make_shared<const THolidayTable>(std::vector<THolidayRecord>{
        {EncodeDate(2026, 8, 15), QStringLiteral("Nuestra Se\u00F1ora"), 0, 5},
        {EncodeDate(2026, 8, 15), QStringLiteral("Asunci\u00F3n de la Virgen"), 3, 1},
        {EncodeDate(2026, 8, 15), std::nullopt, 1, 9},
        {EncodeDate(2026, 8, 25), QStringLiteral("San Jos\u00E9 de Calasanz"), 0, 5},
        {EncodeDate(2026, 8, 26), QStringLiteral("Solo"), 0, 1},
        {EncodeDate(2026, 8, 19), QStringLiteral("Fiesta local"), 2, 1},
    });
}

// A new fixture is built for each test, so the ID, theme, size and date set in one test never
// reach another.
class CalendarRenderTest : public ::testing::Test {
protected:
    // Glyph shapes decide ink boxes and the golden picture, so the fonts are fixed before anything
    // is painted.
    void SetUp() override { testing::PinFonts(); }
    TCalendarRender FRender;
    pugi::xml_document FDoc;
};

// The three designs sit in the list as 0 (ID 3, no theme), 1 (ID 5, theme 1) and 2 (ID 5, theme
// 0); the expected values below are these positions.
TEST_F(CalendarRenderTest, ChoosingTheDesign) {
    ReadXml(
        FRender,
        QStringLiteral("<Doc><Calendars><Calendar><ID>3</ID></Calendar><Calendar><ID>5</ID><Theme>1</Theme>"
                       "</Calendar><Calendar><ID>5</ID><Theme>0</Theme></Calendar></Calendars></Doc>"),
        FDoc);
    const TCalendarList& list = FRender.Calendars();
    // With ID 5, theme 2 matches no design and the choice falls to position 2, the one with theme
    // 0. ID 9 matches nothing and gives the first design. ID 3 with theme 4 still gives the only
    // design of that ID.
    const struct {
        int id, theme, expected;
    } cases[] = {{5, 1, 1}, {5, 2, 2}, {5, 0, 2}, {9, 0, 0}, {3, 4, 0}};
    for (const auto& c : cases) {
        FRender.SetID(c.id);
        FRender.SetTheme(c.theme);
        EXPECT_EQ(FRender.Calendar(), list.Get(c.expected)) << c.id << "/" << c.theme;
    }
    // Writing the same ID keeps the choice; reading again forgets it.
    FRender.SetID(5);
    FRender.SetTheme(1);
    TCalendar* chosen = FRender.Calendar();
    FRender.SetID(5);
    EXPECT_EQ(FRender.Calendar(), chosen);
    // Theme 1 was set before, but the new document has no such design, so the choice has to be
    // made again from the new list. Its design has no Theme element, which reads as theme 0.
    ReadXml(FRender, QStringLiteral("<Doc><Calendars><Calendar><ID>5</ID></Calendar></Calendars></Doc>"),
            FDoc);
    EXPECT_EQ(FRender.Calendars().Count(), 1);
    EXPECT_EQ(FRender.Calendar()->Theme(), 0);
}

TEST_F(CalendarRenderTest, HolidayLookups) {
    const auto table = Holidays();
    TCalendar calendar;
    // The item has no table of its own: it reaches the holidays through its calendar's DayNames,
    // which is why the test sets and resets that field and not one on the item.
    TCalendarLayer item(&calendar);
    // The date with 0.75 added is 18:00 on 26 August; the lookup goes by the whole day and still
    // finds the name.
    const struct {
        TDateTime date;
        int dayType;
        const char* text;
    } cases[] = {
        {EncodeDate(2026, 8, 15), 1, "Asunci\u00F3n de la Virgen"},  // several names: the first by priority
        {EncodeDate(2026, 8, 25), 0, "\"San Jos\u00E9 de Calasanz\""},  // one name with blanks: quoted
        {EncodeDate(2026, 8, 26) + 0.75, 0, "Solo"},
        {EncodeDate(2026, 8, 19), 2, "\"Fiesta local\""},
        {EncodeDate(2026, 8, 20), 0, ""},
    };
    calendar.DayNames = table;
    for (const auto& c : cases) {
        item.SetDate(c.date);
        EXPECT_EQ(DayTypeOf(table.get(), c.date), c.dayType);
        EXPECT_EQ(item.HolidayText(), QString::fromUtf8(c.text));
    }
    // Without a table the text is the placeholder even on 20 August, a day for which the table
    // gave an empty text. A null table likewise makes every day type 0.
    calendar.DayNames.reset();
    item.SetDate(EncodeDate(2026, 8, 20));
    EXPECT_EQ(item.HolidayText(), PlaceholderDayName);
    EXPECT_EQ(DayTypeOf(nullptr, EncodeDate(2026, 8, 15)), 0);
}

TEST_F(CalendarRenderTest, OneHolidayTableServesSeveralThreads) {
    const auto table =
        THolidayTable::LoadFromFile(QStringLiteral(BRV_CALENDAR_DATA_DIR "/Calendars/Festivos.txt"));
    ASSERT_GT(table->Count(), 20u);
    // Four threads count into this, so it has to be atomic; the result is checked once, after they
    // have all joined.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop changes t while the thread is
        // already running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                // The offsets stay within the 730 days of 2026 and 2027. As 7 and 730 have no
                // common factor, the steps reach every day, each at least 27 times in 20000
                // rounds; t shifts the start, so thread 1 begins on 14 January.
                const TDateTime day = EncodeDate(2026, 1, 1) + (i * 7 + t * 13) % 730;
                QStringList names;
                table->DayNamesOf(day, names);
                const int type = table->DayTypeOf(day);
                int y, m, d;
                DecodeDate(day, y, m, d);
                const bool christmas = m == 12 && d == 25;
                // The comparison works both ways: it counts a Christmas without its exact name and
                // type 1, and any other day that shows them.
                if (christmas !=
                    (names == QStringList{QString::fromUtf8("Natividad del Se\u00F1or")} && type == 1)) {
                    ++mismatches;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, 0);
    // Destroying a renderer detaches nothing from the others.
    FRender.SetDayNames(table);
    {
        TCalendarRender other;
        other.SetDayNames(table);
    }
    EXPECT_EQ(FRender.DayNames(), table);
}

TEST_F(CalendarRenderTest, PaintingAMonth) {
    ReadXml(
        FRender,
        testing::OneCalendar(
            QStringLiteral("<ShowMoonDays>True</ShowMoonDays><Shape><Align>Contents</Align><Style>%1</Style>"
                           "<Fill><Style>Color</Style><Color>White</Color></Fill></Shape>")
                .arg(QStringLiteral("Rectangle"))),
        FDoc);
    // With no width there is no picture to make, so Paint leaves the bitmap null instead of
    // creating an empty one.
    FRender.SetWidth(0);
    FRender.Paint();
    EXPECT_EQ(FRender.Bitmap(), nullptr);
    FRender.SetWidth(200);
    FRender.SetHeight(100);
    // Any day of the month will do: painting moves the calendar to the first, here from 20 to 1
    // August.
    FRender.SetDate(EncodeDate(2026, 8, 20));
    FRender.Paint();
    ASSERT_NE(FRender.Bitmap(), nullptr);
    EXPECT_FALSE(FRender.Bitmap()->HasAlphaChannel());
    EXPECT_EQ(FRender.Calendar()->Date(), EncodeDate(2026, 8, 1));
    // Switching the moons off lasts for the calendar.
    FRender.SetShowMoonDays(false);
    FRender.Paint();
    // The design asked for moons, and the first paint with false turned them off in the calendar
    // itself. Setting true again does not bring them back.
    FRender.SetShowMoonDays(true);
    FRender.Paint();
    EXPECT_FALSE(FRender.Calendar()->ShowMoonDays());
    // Transparent corners keep the alpha channel.
    ReadXml(
        FRender,
        testing::OneCalendar(QStringLiteral("<Shape><Align>Contents</Align><Style>Ellipse</Style>"
                                            "<Fill><Style>Color</Style><Color>White</Color></Fill></Shape>")),
        FDoc);
    FRender.SetWidth(200);
    FRender.SetHeight(100);
    FRender.Paint();
    ASSERT_TRUE(FRender.Bitmap()->HasAlphaChannel());
    EXPECT_FALSE(FRender.Bitmap()->AlphaChannel()->Full());
    // The first value of a scanline at the edge belongs to a corner, which the ellipse leaves
    // uncovered, so its alpha is 0.
    EXPECT_EQ(FRender.Bitmap()->AlphaChannel()->Scanline(0)[0], 0u);
}

TEST_F(CalendarRenderTest, SingleMoonItemsTakeTheMoonsInTurn) {
    ReadXml(FRender,
            testing::OneCalendar(
                QStringLiteral("<MoonDay>2</MoonDay><Layers><Moon><Name>A</Name></Moon>"
                               "<Moon><Name>B</Name></Moon><Moon><Name>C</Name></Moon></Layers>")),
            FDoc);
    FRender.SetMoonDay(2);
    FRender.SetWidth(300);
    FRender.SetHeight(300);
    FRender.SetDate(EncodeDate(2026, 3, 1));  // four phases in March 2026
    FRender.Paint();
    const auto& layers = *FRender.Calendar()->Layers();
    TMoonList& moons = FRender.Calendar()->Moons();
    // Stops the test here if the count is wrong, since the checks below fetch moons 2 and 3.
    ASSERT_EQ(moons.Count(), 4);
    // The items take moons from index 2 on: A gets 2, B gets 3, and C would need 4, which is past
    // the end of the four, so it stays null. The static casts hold because the design has only
    // Moon layers.
    EXPECT_EQ(static_cast<TCalendarMoon*>(layers[0].get())->Moon(), moons.Get(2));
    EXPECT_EQ(static_cast<TCalendarMoon*>(layers[1].get())->Moon(), moons.Get(3));
    EXPECT_EQ(static_cast<TCalendarMoon*>(layers[2].get())->Moon(), nullptr);
}

TEST_F(CalendarRenderTest, WeekPages) {
    TCalendarRender fresh;
    // A renderer with no design loaded still produces a full-size page, entirely white.
    fresh.PaintWeekCalendar(1);
    const QImage empty = testing::Picture(fresh.Bitmap());
    ASSERT_EQ(empty.size(), QSize(1807, 2550));
    EXPECT_TRUE(testing::InkBox(empty, 0xFFFFFF).IsEmpty());

    FRender.SetResourceFolder(QStringLiteral(BRV_CALENDAR_DATA_DIR));
    FRender.LoadFromFile(QStringLiteral(BRV_CALENDAR_DATA_DIR "/Calendars/Mensual.xml"));
    FRender.SetDayNames(Holidays());
    FRender.SetDate(EncodeDate(2026, 8, 26));  // a Wednesday
    std::array<TRect, 2> ink;
    for (int page : {1, 2}) {
        FRender.PaintWeekCalendar(page);
        EXPECT_FALSE(FRender.Bitmap()->HasAlphaChannel());
        const QImage bitmap = testing::Picture(FRender.Bitmap());
        ink[page - 1] = testing::InkBox(bitmap, 0xFFFFFF);
    }
    // Odd pages start 80 tenths of a millimetre from the left, even ones 90.
    EXPECT_EQ(ink[0].Left, 80);
    EXPECT_EQ(ink[1].Left, 90);
    // No width was set in this test; painting a week page gives the renderer the page's own width.
    EXPECT_EQ(FRender.Width(), 1807);
    // The local holiday of day type 2 is drawn in the design's week-end colour, not in green; no other row
    // is.
    QImage bitmap = testing::Picture(FRender.Bitmap());
    auto rowHas = [&](int ARow, TAlphaColor AColor) {
        const int top = 30 + ARow * 270 + 190;
        for (int y = top + 5; y < top + 260; ++y) {
            for (int x = 100; x < 1450; ++x) {
                if ((testing::PixelAt(bitmap, x, y) & 0xFFFFFF) == (AColor & 0xFFFFFF)) {
                    return true;
                }
            }
        }
        return false;
    };
    const TAlphaColor weekEnd = FRender.Calendar()->WeekEndColor();
    // Rows count from the date set, not from a Monday: row 0 is the 26th itself, whose holiday has
    // day type 0 and so keeps the ordinary colour.
    EXPECT_FALSE(rowHas(0, weekEnd));  // Wednesday 26
    EXPECT_TRUE(rowHas(4, weekEnd));   // Sunday 30
    EXPECT_FALSE(rowHas(6, weekEnd));  // Tuesday 1 September
    // The 19th is also a Wednesday, so the week-end colour in row 0 can come only from its holiday
    // of day type 2.
    FRender.SetDate(EncodeDate(2026, 8, 19));
    FRender.PaintWeekCalendar(1);
    bitmap = testing::Picture(FRender.Bitmap());
    EXPECT_TRUE(rowHas(0, weekEnd));
}

TEST_F(CalendarRenderTest, RenderersOnSeveralThreadsShareOneHolidayTable) {
    const auto holidays =
        THolidayTable::LoadFromFile(QStringLiteral(BRV_CALENDAR_DATA_DIR "/Calendars/Festivos.txt"));
    // Everything but the holiday table is created inside the call, so the table is the only object
    // the threads share.
    auto paint = [&holidays](int AMonth) {
        TCalendarRender render;
        render.SetResourceFolder(QStringLiteral(BRV_CALENDAR_DATA_DIR));
        render.LoadFromFile(QStringLiteral(BRV_CALENDAR_DATA_DIR "/Calendars/Mensual.xml"));
        render.SetDayNames(holidays);
        render.SetWidth(800);
        render.SetHeight(600);
        render.SetDate(EncodeDate(2026, AMonth, 1));
        render.Paint();
        return testing::Picture(render.Bitmap());
    };
    std::array<QImage, 4> expected;
    // The same months, 1, 4, 7 and 10, are first painted one after another to give the pictures
    // the threads must match.
    for (int i = 0; i < 4; ++i) {
        expected[i] = paint(i * 3 + 1);
    }
    std::array<QImage, 4> painted;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // Each thread writes only its own element of an array of fixed size, so no lock is needed;
        // the pictures are read after the joins.
        threads.emplace_back([&, i] { painted[i] = paint(i * 3 + 1); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(painted[i], expected[i]) << "month " << i * 3 + 1;
    }
}

TEST_F(CalendarRenderTest, GoldenMonthOfTheDemoDesign) {
    FRender.SetResourceFolder(QStringLiteral(BRV_CALENDAR_DATA_DIR));
    // Language, design, holidays, size and date are all fixed here, because a change in any of
    // them may alter the picture compared below.
    FRender.SetLanguageID(3082);
    FRender.LoadFromFile(QStringLiteral(BRV_CALENDAR_DATA_DIR "/Calendars/Mensual.xml"));
    FRender.SetDayNames(
        THolidayTable::LoadFromFile(QStringLiteral(BRV_CALENDAR_DATA_DIR "/Calendars/Festivos.txt")));
    FRender.SetID(1);
    FRender.SetWidth(1600);
    FRender.SetHeight(1200);
    FRender.SetDate(EncodeDate(2026, 8, 1));
    FRender.Paint();
    testing::ExpectLikeGolden(testing::Picture(FRender.Bitmap()), QStringLiteral("Agosto2026.png"));
}

}  // namespace
}  // namespace brv
