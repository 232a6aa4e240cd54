// Moon phases after Meeus against almanac times (UT), and the month's moon list.
#include "calendar/mooncalc.h"
#include "calendar/CalendarRender.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brv {
namespace {

TEST(MoonCalc, PhasesMatchTheAlmanacWithinAnHour) {
    // Published phase times of 2024 in UT.
    const struct {
        int year, month, day, hour, minute, phase;
    } almanac[] = {
        {2024, 1, 4, 3, 30, 3},   {2024, 1, 11, 11, 57, 0}, {2024, 1, 18, 3, 53, 1},
        {2024, 1, 25, 17, 54, 2}, {2024, 4, 8, 18, 21, 0},  {2024, 12, 30, 22, 27, 0},
    };
    for (const auto& a : almanac) {
        const double when =
            DateTimeToJulianDate(EncodeDate(a.year, a.month, a.day) + (a.hour + a.minute / 60.0) / 24);
        // The lunation around the time holds the phase; a new moon may be its first or its last result.
        const std::array<double, 5> found = PhaseHunt(when);
        double computed = found[a.phase];
        if (a.phase == 0 && std::fabs(found[4] - when) < std::fabs(computed - when)) {
            computed = found[4];
        }
        EXPECT_NEAR(computed, when, 1.0 / 24) << a.year << "-" << a.month << "-" << a.day;
    }
}

TEST(MoonCalc, JulianDatesToCalendarDates) {
    int y, m, d;
    JulianToDate(2451545.0, y, m, d);  // 2000-01-01 12:00
    EXPECT_EQ(y * 10000 + m * 100 + d, 20000101);
    JulianToDate(2299160.5, y, m, d);  // the first day of the Gregorian calendar
    EXPECT_EQ(y * 10000 + m * 100 + d, 15821015);
    JulianToDate(2299159.5, y, m, d);  // the day before it, in the Julian calendar
    EXPECT_EQ(y * 10000 + m * 100 + d, 15821004);
    EXPECT_THROW(TruePhase(100, 0.3), Exception);
}

TEST(MoonList, TwoFullMoonsInOneMonthShareOneEntry) {
    TCalendar calendar;
    calendar.MoonPhaseNames = {QStringLiteral("Nueva"), QStringLiteral("Creciente"), QStringLiteral("Llena"),
                               QStringLiteral("Menguante")};
    calendar.SetDate(EncodeDate(2023, 8, 1));
    calendar.UpdateMoons();
    TMoonList& moons = calendar.Moons();
    ASSERT_EQ(moons.Count(), 4);
    // August 2023: full moons on the 1st and the 31st, last quarter 8th, new 16th, first quarter 24th.
    TMoon* full = moons.Get(0);
    EXPECT_EQ(full->Phase(), 2);
    EXPECT_EQ(full->Name(), QStringLiteral("Llena"));
    ASSERT_EQ(full->Count(), 2);
    EXPECT_EQ(DayOf(full->Date(0)), 1);
    EXPECT_EQ(DayOf(full->Date(1)), 31);
    EXPECT_EQ(DayOf(moons.Get(1)->Date(0)), 8);
    EXPECT_EQ(DayOf(moons.Get(2)->Date(0)), 16);
    EXPECT_EQ(DayOf(moons.Get(3)->Date(0)), 24);
    EXPECT_THROW(full->Date(2), ERangeError);
    // A phase late in a day is found on that day.
    EXPECT_EQ(moons.Locate(EncodeDate(2023, 8, 31)), full);
    EXPECT_EQ(moons.Locate(EncodeDate(2023, 8, 30)), nullptr);
}

TEST(MoonList, PhasesBelongToTheMonthTheyFallIn) {
    // The full moon of 2024-01-25 17:54 belongs to January only; February starts after it.
    TCalendar calendar;
    calendar.SetDate(EncodeDate(2024, 1, 25));
    calendar.UpdateMoons();
    ASSERT_GE(calendar.Moons().Count(), 1);
    EXPECT_EQ(calendar.Moons().Get(0)->Phase(), 2);
    calendar.SetDate(EncodeDate(2024, 1, 26));
    calendar.UpdateMoons();
    EXPECT_NE(calendar.Moons().Get(0)->Phase(), 2);
}

}  // namespace
}  // namespace brv
