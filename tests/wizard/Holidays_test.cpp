// labels: holidays
// The special days of a calendar: holiday definitions moved into the calendar's years by their rules.
#include "wizard/Assistant.Holidays.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

THolidayPeriod WholeYears(int AFrom, int ATo) {
    return {QDate(AFrom, 1, 1), QDate(ATo + 1, 1, 1)};
}

std::vector<QDate> Dates(const std::vector<TSpecialDay>& ADays, int AID) {
    std::vector<QDate> result;
    for (const TSpecialDay& day : ADays) {
        if (day.ID == AID) {
            result.push_back(day.Date);
        }
    }
    return result;
}

TEST(Holidays, EasterAndTheMovingRules) {
    EXPECT_EQ(EasterSunday(2025), QDate(2025, 4, 20));
    EXPECT_EQ(EasterSunday(2049), QDate(2049, 4, 18));
    struct TCase {
        QDate Date;
        int Rule;
        int Year;
        QDate Expected;
    };
    const TCase cases[] = {
        {QDate(2025, 4, 18), 3, 2026, QDate(2026, 4, 3)},
        {QDate(2025, 4, 18), 3, 2049, QDate(2049, 4, 16)},
        {QDate(2019, 5, 6), 2, 2020, QDate(2020, 5, 4)},
        {QDate(2019, 12, 25), 1, 2026, QDate(2026, 12, 25)},
        {QDate(2024, 2, 29), 1, 2025, QDate(2024, 2, 29)},
        {QDate(2024, 2, 29), 1, 2028, QDate(2028, 2, 29)},
        {QDate(2019, 3, 3), 0, 2026, QDate(2019, 3, 3)},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(MoveIntoYear(c.Date, c.Rule, c.Year), c.Expected)
            << c.Date.toString(Qt::ISODate).toStdString() << " rule " << c.Rule << " into " << c.Year;
    }
}

TEST(Holidays, PeriodOfTheCalendar) {
    const THolidayPeriod june = HolidayPeriod(QDate(2025, 6, 15));
    EXPECT_EQ(june.From, QDate(2024, 12, 1));
    EXPECT_EQ(june.To, QDate(2027, 6, 1));
    THolidaySource source;
    source.Definitions = {{1, 10, QDate(2020, 7, 1), 1, 0, 1, {}, 0}};
    // January 2025: 1 July 2024 to 1 January 2027, so nothing of 2027.
    const std::vector<TSpecialDay> days = SpecialDays(source, 10, HolidayPeriod(QDate(2025, 1, 1)));
    EXPECT_EQ(Dates(days, 1), (std::vector<QDate>{QDate(2024, 7, 1), QDate(2025, 7, 1), QDate(2026, 7, 1)}));
}

TEST(Holidays, TownOverRegionNamesAndLeapDays) {
    THolidaySource source;
    source.Parents = {{10, 1}, {1, 0}};
    source.Definitions = {
        {1, 1, QDate(2020, 5, 2), 1, 0, 1, {}, 0},   // the region's date
        {1, 10, QDate(2020, 5, 3), 1, 0, 1, {}, 0},  // the town's own
        {2, 1, QDate(2024, 2, 29), 2, 1, 1, {}, 0},  // a leap day
        {3, 1, QDate(2018, 1, 6), 1, 0, 1, {}, 0},   // an older and a newer definition: the newer one moves
        {3, 1, QDate(2019, 1, 7), 1, 0, 1, {}, 0},
    };
    source.Names = {{1, {QStringLiteral("Fiesta mayor"), QString()}},
                    {3, {QStringLiteral("Epifanía del Señor"), QStringLiteral("Reyes")}}};
    const std::vector<TSpecialDay> y2025 = SpecialDaysOfYear(source, 10, 2025, WholeYears(2024, 2030));
    EXPECT_EQ(Dates(y2025, 1), (std::vector<QDate>{QDate(2025, 5, 3)}));
    EXPECT_TRUE(Dates(y2025, 2).empty());
    EXPECT_EQ(Dates(y2025, 3), (std::vector<QDate>{QDate(2025, 1, 7)}));
    for (const TSpecialDay& day : y2025) {
        if (day.ID == 3) {
            EXPECT_EQ(day.Name, QStringLiteral("Reyes"));
        }
        if (day.ID == 1) {
            EXPECT_EQ(day.Name, QStringLiteral("Fiesta mayor"));
        }
    }
    EXPECT_EQ(Dates(SpecialDaysOfYear(source, 10, 2028, WholeYears(2024, 2030)), 2),
              (std::vector<QDate>{QDate(2028, 2, 29)}));
    // A location without definitions of its own takes its region's.
    EXPECT_EQ(Dates(SpecialDaysOfYear(source, 1, 2025, WholeYears(2024, 2030)), 1),
              (std::vector<QDate>{QDate(2025, 5, 2)}));
}

TEST(Holidays, SubstituteDays) {
    // 1 May 2022 and 2033 are Sundays; 31 December 2033 is a Saturday, 31 December 2023 a Sunday.
    THolidaySource source;
    source.Definitions = {
        {1, 5, QDate(2010, 5, 1), 1, 0, 4, QDate(2010, 5, 2), 2},
        {3, 5, QDate(2010, 1, 1), 1, 0, 5, QDate(2010, 1, 2), 4},
        {6, 5, QDate(2010, 4, 2), 1, 0, 6, {}, 0},
    };
    const std::vector<TSpecialDay> y2022 = SpecialDaysOfYear(source, 5, 2022, WholeYears(2020, 2040));
    EXPECT_EQ(Dates(y2022, 2), (std::vector<QDate>{QDate(2022, 5, 2)}));
    const std::vector<TSpecialDay> y2023 = SpecialDaysOfYear(source, 5, 2023, WholeYears(2020, 2040));
    // 1 January 2023 is a Sunday, but 2023 ends on a Sunday: no substitute; the rule 6 day is no holiday.
    EXPECT_TRUE(Dates(y2023, 4).empty());
    for (const TSpecialDay& day : y2023) {
        if (day.ID == 6) {
            EXPECT_EQ(day.DayType, 0);
        }
    }
    EXPECT_TRUE(Dates(SpecialDaysOfYear(source, 5, 2024, WholeYears(2020, 2040)), 2).empty());
}

}  // namespace
}  // namespace brv
