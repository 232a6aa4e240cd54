// Dates and times as the run-time library keeps them: TDateTime is a double counting days since
// 1899-12-30, its fractional part the time of day. For values before that day the fraction is still the
// time of day, taken without sign (-1.25 is 1899-12-29 06:00). Years run from 1 to 9999.
// Formatting and reading use TFormatSettings (names, separators, formats). All functions are reentrant.
#pragma once

#include "rtl/Format.h"

#include <array>

namespace brv {

using TDateTime = double;

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = 24 * 60;
constexpr int SecsPerDay = MinsPerDay * 60;
constexpr int MSecsPerDay = SecsPerDay * 1000;

bool IsLeapYear(int year);
// Days of each month, January first: MonthDays[IsLeapYear(year)][month - 1].
extern const std::array<std::array<int, 12>, 2> MonthDays;
int DaysInAMonth(int year, int month);

// Raise EConvertError "Invalid argument to date encode" / "Invalid argument to time encode".
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& time);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
// The value is first rounded to the millisecond.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond);

// Local time.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// The same day `months` later (or earlier), moved back to the month's last day where it has fewer days
// (31 January + 1 month is 28 or 29 February); the time of day is kept.
TDateTime IncMonth(TDateTime value, int months = 1);
TDateTime IncYear(TDateTime value, int years = 1);
TDateTime IncDay(TDateTime value, int days = 1);

int DayOfWeek(TDateTime value);     // 1 = Sunday ... 7 = Saturday
int DayOfTheWeek(TDateTime value);  // ISO: 1 = Monday ... 7 = Sunday
// ISO 8601 week (1 to 53; weeks start on Monday, week 1 holds the year's first Thursday); `year` receives
// the year the week belongs to, which differs from the date's at the turn of the year.
int WeekOfTheYear(TDateTime value);
int WeekOfTheYear(TDateTime value, int& year);
int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
int DaysInMonth(TDateTime value);
TDateTime StartOfTheMonth(TDateTime value);  // midnight of the month's first day

TDateTime DateTimeToJulianDate(TDateTime value);
TDateTime JulianDateToDateTime(double julianDate);

// -1, 0 or 1; values within the same millisecond are equal.
int CompareDateTime(TDateTime a, TDateTime b);

// Format letters (any case): d dd (day), ddd dddd (short and long day name), ddddd (ShortDateFormat),
// dddddd (LongDateFormat), m mm (month; minutes right after an h), mmm mmmm (month names), yy yyyy, h hh,
// n nn, s ss, z zzz, t (ShortTimeFormat), tt (LongTimeFormat), c (short date and, unless midnight, long
// time), am/pm and a/p (12-hour clock, shown in the letters' case), ampm (TimeAMString/TimePMString),
// '/' and ':' (the settings' separators), "..." and '...' literal (an open quote runs to the end).
QString FormatDateTime(const QString& format, TDateTime value,
                       const TFormatSettings& settings = FormatSettings);
QString DateTimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings);
QString DateToStr(TDateTime value, const TFormatSettings& settings = FormatSettings);
QString TimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings);

// Reads a date as numbers separated by DateSeparator in the order of ShortDateFormat (day, month, year
// with two numbers meaning the current year; two-digit years within the 100 years that start
// TwoDigitYearCenturyWindow years before the current one), and a time as hours, minutes and optionally
// seconds and milliseconds separated by TimeSeparator (and the decimal separator), optionally followed
// by AM/PM or the settings' strings. Blanks around the parts are allowed. Failures raise EConvertError
// "'%s' is not a valid date" / "... time" / "... date and time".
bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& settings);
bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& settings);
bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToDate(const QString& text, const TFormatSettings& settings = FormatSettings);
TDateTime StrToTime(const QString& text, const TFormatSettings& settings = FormatSettings);
TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings = FormatSettings);

}  // namespace brv
