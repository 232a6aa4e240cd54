// Dates as the calendar engine uses them: TDateTime is days since 1899-12-30 (the fraction is the time of
// day), weekdays are numbered 1 = Sunday to 7 = Saturday, weeks are ISO 8601 weeks. The format settings
// hold the month and day names of a language and the date letters the templates use.
// Kept private to the calendar engine until the run-time library's date unit is available.
#pragma once

#include "rtl/Exceptions.h"

#include <QString>

#include <array>

namespace brv::CalendarDates {

using TDateTime = double;

BRV_DECLARE_EXCEPTION(ERangeError, Exception)

struct TFormatSettings {
    QChar DateSeparator = QLatin1Char('/');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames;  // Sunday first
    std::array<QString, 7> LongDayNames;   // Sunday first

    // The names of a Windows language id: 0 is the user's language (Spanish here). A negative id raises
    // ERangeError; an id without a locale of its own falls back to Spanish.
    static TFormatSettings Create(int ALanguageID);
};

TDateTime EncodeDate(int AYear, int AMonth, int ADay);
void DecodeDate(TDateTime ADate, int& AYear, int& AMonth, int& ADay);
int YearOf(TDateTime ADate);
int MonthOf(TDateTime ADate);
int DayOf(TDateTime ADate);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime ADate);
int DaysInAMonth(int AYear, int AMonth);
// The same day ANumberOfMonths later, clamped to the length of that month; the time of day is kept.
TDateTime IncMonth(TDateTime ADate, int ANumberOfMonths = 1);
TDateTime StartOfTheMonth(TDateTime ADate);
// ISO 8601 week number (1 to 53).
int WeekOfTheYear(TDateTime ADate);
// Today at midnight, the first of the current month.
TDateTime Date();
TDateTime StartOfCurrentMonth();

// The Julian date of a date-time and back (JD = days + 2415018.5).
double DateTimeToJulianDate(TDateTime ADate);
TDateTime JulianDateToDateTime(double AJulianDate);

// Date letters: d dd ddd dddd (day, short and long day name), m mm mmm mmmm (month and names), yy yyyy,
// "/" the date separator, text between double or single quotes copied (an open quote runs to the end).
// Letters are read in either case; other characters are copied.
QString FormatDateTime(const QString& AFormat, TDateTime ADate, const TFormatSettings& ASettings);

}  // namespace brv::CalendarDates
