/*
 * Checks date arithmetic, calendar queries, formatting and parsing on TDateTime, a floating-point
 * count of days whose fraction is the time of day. Several tests walk a table: EncodeDate builds
 * the value, the function under test reads or moves it, and Ymd takes it apart again to compare
 * whole dates. The formatting and parsing tests share the settings from Spanish() and copy them
 * before changing a field.
 */
#include "rtl/DateUtils.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace brv {
namespace {

// An aggregate, so tables can write a date as {2024, 2, 29}; EXPECT_EQ needs the defaulted
// comparison.
struct TYmd {
    int y, m, d;
    bool operator==(const TYmd&) const = default;
};

TYmd Ymd(TDateTime value) {
    TYmd r{};
    DecodeDate(value, r.y, r.m, r.d);
    return r;
}

// Built once, on the first call, and returned as const, so a test must copy it to change a field.
// The two patterns are set by hand because the expected texts depend on them.
const TFormatSettings& Spanish() {
    static const TFormatSettings settings = [] {
        TFormatSettings s = TFormatSettings::Create(u"es-ES"_s);
        s.ShortDateFormat = u"dd/mm/yyyy"_s;
        s.LongTimeFormat = u"hh:nn:ss"_s;
        return s;
    }();
    return settings;
}

// Day 0 is 1899-12-30, so 31 December is 1 and 1 January 1900 is 2; earlier dates are negative. A
// double holds these whole numbers exactly, so plain equality is enough.
TEST(DateUtils, EncodingCountsDaysFrom1899_12_30) {
    const struct {
        TYmd date;
        double number;
    } cases[] = {{{1899, 12, 30}, 0},       {{1900, 1, 1}, 2},      {{1899, 12, 29}, -1},
                 {{2000, 2, 29}, 36585},    {{2024, 3, 15}, 45366}, {{1, 1, 1}, -693593},
                 {{9999, 12, 31}, 2958465}, {{1970, 1, 1}, 25569}};
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.date.y, c.date.m, c.date.d), c.number) << c.date.y << "-" << c.date.m;
        EXPECT_EQ(Ymd(c.number), c.date) << c.number;
    }
    // 1900 is no leap year because it divides by 100 but not by 400; years 0 and 10000 lie just
    // outside the accepted 1 to 9999.
    for (const TYmd bad : {TYmd{2023, 2, 29}, TYmd{1900, 2, 29}, TYmd{2024, 13, 1}, TYmd{0, 1, 1},
                           TYmd{2024, 4, 31}, TYmd{10000, 1, 1}, TYmd{2024, 1, 0}}) {
        try {
            EncodeDate(bad.y, bad.m, bad.d);
            ADD_FAILURE() << bad.y << "-" << bad.m << "-" << bad.d << " accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), u"Invalid argument to date encode"_s);
        }
    }
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(2100));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    // The first index is the leap-year flag, the second the month counted from 0.
    EXPECT_EQ(MonthDays[false][1], 28);
}

// Whole part and fraction are read separately: -1.25 is day -1 at 0.25 of a day, 06:00 on
// 1899-12-29, not 18:00 on the 28th. Encoding has to subtract the time from a negative day, -1 -
// 0.25, to match.
TEST(DateUtils, TimeOfDayBeforeTheEpochIsTheAbsoluteFraction) {
    int h, n, s, ms;
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(h, 6);
    // The extra parentheses keep the preprocessor from splitting the macro arguments at the commas
    // inside the braces.
    EXPECT_EQ(Ymd(-1.25), (TYmd{1899, 12, 29}));
    EXPECT_EQ(Ymd(-0.5), (TYmd{1899, 12, 30}));  // the day part goes toward zero
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
    EXPECT_EQ((std::array{h, n, s, ms}), (std::array{23, 59, 59, 999}));
    EXPECT_EQ(Ymd(1.0 - 0.1 / MSecsPerDay), (TYmd{1899, 12, 31}));  // rounds to the millisecond first
    EXPECT_EQ(CompareDateTime(1.0, 1.0 + 0.4 / MSecsPerDay), 0);
    EXPECT_EQ(CompareDateTime(1.0, 1.0 + 1.0 / MSecsPerDay), -1);
}

// A day past the end of the target month becomes its last day: 31 May 2024 less 15 months lands in
// February 2023, so on the 28th.
TEST(DateUtils, IncMonthKeepsTheDayWhereTheMonthHasIt) {
    const struct {
        TYmd from;
        int months;
        TYmd expected;
    } cases[] = {
        {{2023, 1, 31}, 1, {2023, 2, 28}},  {{2024, 1, 31}, 1, {2024, 2, 29}},
        {{2024, 3, 31}, -1, {2024, 2, 29}}, {{2024, 1, 15}, -1, {2023, 12, 15}},
        {{2024, 1, 31}, 13, {2025, 2, 28}}, {{2024, 5, 31}, -15, {2023, 2, 28}},
        {{2024, 2, 29}, 12, {2025, 2, 28}},
    };
    for (const auto& c : cases) {
        const TDateTime from = EncodeDate(c.from.y, c.from.m, c.from.d) + 0.75;
        const TDateTime to = IncMonth(from, c.months);
        EXPECT_EQ(Ymd(to), c.expected) << c.from.y << "-" << c.from.m << "-" << c.from.d << " + " << c.months;
        EXPECT_DOUBLE_EQ(to - std::trunc(to), 0.75);  // the time of day stays
    }
    EXPECT_EQ(Ymd(IncYear(EncodeDate(2024, 2, 29))), (TYmd{2025, 2, 28}));
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
}

TEST(DateUtils, WeekdaysAndIsoWeeks) {
    const struct {
        TYmd date;
        int dayOfWeek, isoWeek, isoYear;
    } cases[] = {
        {{1899, 12, 30}, 7, 52, 1899}, {{2024, 3, 17}, 1, 11, 2024}, {{2024, 3, 18}, 2, 12, 2024},
        {{2020, 12, 31}, 5, 53, 2020}, {{2021, 1, 3}, 1, 53, 2020},  {{2021, 1, 4}, 2, 1, 2021},
        {{2019, 12, 30}, 2, 1, 2020},  {{2027, 1, 1}, 6, 53, 2026},  {{1899, 12, 24}, 1, 51, 1899},
    };
    // The ISO year can differ from the calendar year: 2021-01-03 is still in week 53 of 2020, and
    // 2019-12-30 already in week 1 of 2020.
    for (const auto& c : cases) {
        const TDateTime d = EncodeDate(c.date.y, c.date.m, c.date.d);
        EXPECT_EQ(DayOfWeek(d), c.dayOfWeek) << c.date.y << "-" << c.date.m << "-" << c.date.d;
        // DayOfWeek starts with Sunday as 1, DayOfTheWeek with Monday: Sunday gives (1 + 5) % 7 +
        // 1 = 7, Monday (2 + 5) % 7 + 1 = 1.
        EXPECT_EQ(DayOfTheWeek(d), (c.dayOfWeek + 5) % 7 + 1);
        int year = 0;
        EXPECT_EQ(WeekOfTheYear(d, year), c.isoWeek) << c.date.y << "-" << c.date.m << "-" << c.date.d;
        EXPECT_EQ(year, c.isoYear);
    }
    EXPECT_EQ(DaysInMonth(EncodeDate(2023, 2, 10)), 28);
    EXPECT_EQ(StartOfTheMonth(EncodeDate(2024, 3, 17) + 0.5), EncodeDate(2024, 3, 1));
    EXPECT_DOUBLE_EQ(DateTimeToJulianDate(EncodeDate(2000, 1, 1) + 0.5), 2451545.0);
}

TEST(DateUtils, FormatDateTimeLettersWithSpanishNames) {
    // Single-digit parts show which letters pad: 45 ms is 45 with z but 045 with zzz. The hour 14
    // shows that an am/pm mark also switches an hour written before it to the 12-hour clock.
    const TDateTime d = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);  // a Tuesday
    const struct {
        const char16_t* format;
        const char16_t* expected;
    } cases[] = {
        {u"d dd ddd dddd", u"5 05 mar martes"},
        {u"m mm mmm mmmm", u"3 03 mar marzo"},
        {u"MMMM yyyy", u"marzo 2024"},
        {u"yy/yyyy", u"24/2024"},
        {u"dd/mm/yyyy", u"05/03/2024"},
        {u"h:n:s.z", u"14:7:9.45"},
        {u"hh:mm:ss.zzz", u"14:07:09.045"},  // m after h is minutes
        {u"hh:nn am/pm", u"02:07 pm"},
        {u"h A/P", u"2 P"},
        {u"h ampm", u"2 p.\u00a0m."},  // the locale's own text, with its no-break space
        {u"\"Semana\" d 'de' mmmm", u"Semana 5 de marzo"},
        {u"\"%century%", u"%century%"},  // an open quote runs to the end
        {u"ddddd", u"05/03/2024"},
        {u"c", u"05/03/2024 14:07:09"},
        {u"tt", u"14:07:09"},
        {u"x, q!", u"x, q!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDateTime(QString::fromUtf16(c.format), d, Spanish()), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.format).toStdString();
    }
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5), Spanish()), u"05/03/2024"_s);  // midnight: no time
    EXPECT_EQ(FormatDateTime(u"hh am/pm"_s, EncodeTime(0, 30, 0, 0), Spanish()), u"12 am"_s);
    EXPECT_EQ(FormatDateTime(u"dddd d"_s, EncodeDate(2024, 3, 10), Spanish()), u"domingo 10"_s);

    // The c format expands to the short date pattern, which here contains c again. The check asks
    // only that the call returns with some text.
    TFormatSettings loop = Spanish();
    loop.ShortDateFormat = u"c ddddd"_s;  // refers to itself: stops after two levels
    EXPECT_FALSE(FormatDateTime(u"c"_s, d, loop).isEmpty());
}

TEST(DateUtils, ReadingDatesAndTimes) {
    // Date and time share one separator here, so the blank has to divide the two halves.
    TFormatSettings exif = Spanish();
    exif.ShortDateFormat = u"yyyy:mm:dd"_s;
    exif.DateSeparator = u':';
    exif.TimeSeparator = u':';
    EXPECT_DOUBLE_EQ(StrToDateTime(u"2024:03:15 10:20:30"_s, exif),
                     EncodeDateTime(2024, 3, 15, 10, 20, 30, 0));
    EXPECT_DOUBLE_EQ(StrToDate(u"15/03/2024"_s, Spanish()), EncodeDate(2024, 3, 15));
    // Outer blanks are ignored, the pattern puts the day first, so 1/2 is 1 February, and absent
    // seconds count as 0.
    EXPECT_DOUBLE_EQ(StrToDateTime(u" 1/2/2024 9:05 "_s, Spanish()), EncodeDateTime(2024, 2, 1, 9, 5, 0, 0));
    EXPECT_DOUBLE_EQ(StrToTime(u"2:30 PM"_s, Spanish()), EncodeTime(14, 30, 0, 0));
    EXPECT_EQ(YearOf(StrToDate(u"1/1/30"_s, Spanish())), 2030);  // within the two-digit year window
    EXPECT_EQ(YearOf(StrToDate(u"1/1/99"_s, Spanish())), 1999);
    for (const QString& bad : {u"31/02/2024"_s, u"x15/03"_s, u"15-03-2024"_s, u""_s, u"1/2/3/4"_s}) {
        try {
            StrToDate(bad, Spanish());
            ADD_FAILURE() << bad.toStdString() << " accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), u"'%1' is not a valid date"_s.arg(bad));
        }
    }
    // The Try form reports failure through its return value and leaves the target alone, so 7 must
    // survive both calls.
    TDateTime untouched = 7;
    EXPECT_FALSE(TryStrToDateTime(u"2024:13:01 00:00:00"_s, untouched, exif));
    EXPECT_FALSE(TryStrToDateTime(u"25:00"_s, untouched, exif));
    EXPECT_EQ(untouched, 7);
}

}  // namespace
}  // namespace brv
