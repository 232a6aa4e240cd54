/*
 * Converts between calendar dates and day numbers counted from 1899-12-30, with the time of day as
 * the fraction, and derives weekdays, weeks, month steps and text from them. DaysFromCivil and
 * CivilFromDays count from 1970-01-01 instead, and kEpoch shifts between the two counts. Month
 * arithmetic decodes a date, changes its parts and encodes it again through EncodeDate, which
 * refuses impossible dates. FormatDateTime takes its names from a TFormatSettings, which Create
 * fills from Qt's locale data.
 */
#include "calendar/CalendarDates.h"

#include <QDate>
#include <QLocale>

#include <cmath>

namespace brv::CalendarDates {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil calendar algorithms).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // belong to the year before.
    y -= m <= 2;
    // Eras are blocks of 400 years. The - 399 makes the division round down for negative years: -1
    // falls in era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constant makes 1970-01-01 day 0: its March-based year is 1969, so era 4, year 369 and
    // day 306 give 4 * 146097 + 135080 = 719468.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days passed so far, so the division by 365 does not run
    // into the next year too early.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February get back the year that the March-based count took from them.
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// This is -25569, so subtracting it in EncodeDate makes 1970-01-01 the day number 25569.
const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

int64_t DayNumber(TDateTime ADate) { return static_cast<int64_t>(std::floor(ADate)); }

QLocale LocaleOf(int ALanguageID) {
    // The low ten bits of a Windows language identifier hold the primary language; the region is
    // dropped, so 0x0409 and 0x0809 both give English (United States). Unlisted languages, 0 among
    // them, give Spanish.
    switch (ALanguageID & 0x3FF) {
        case 0x09:
            return QLocale(QLocale::English, QLocale::UnitedStates);
        case 0x0C:
            return QLocale(QLocale::French, QLocale::France);
        case 0x07:
            return QLocale(QLocale::German, QLocale::Germany);
        case 0x16:
            return QLocale(QLocale::Portuguese, QLocale::Portugal);
        case 0x03:
            return QLocale(QLocale::Catalan, QLocale::Spain);
        default:
            return QLocale(QLocale::Spanish, QLocale::Spain);
    }
}

}  // namespace

TFormatSettings TFormatSettings::Create(int ALanguageID) {
    if (ALanguageID < 0) {
        throw ERangeError(QStringLiteral("Range check error"));
    }
    const QLocale locale = LocaleOf(ALanguageID);
    TFormatSettings result;
    for (int i = 0; i < 12; ++i) {
        result.LongMonthNames[i] = locale.standaloneMonthName(i + 1, QLocale::LongFormat);
        result.ShortMonthNames[i] = locale.standaloneMonthName(i + 1, QLocale::ShortFormat);
    }
    // Index 0 is Sunday, matching the DayOfWeek - 1 with which FormatDateTime looks names up.
    for (int i = 0; i < 7; ++i) {
        const int qtDay = i == 0 ? 7 : i;  // Qt counts Monday = 1 ... Sunday = 7
        result.LongDayNames[i] = locale.standaloneDayName(qtDay, QLocale::LongFormat);
        result.ShortDayNames[i] = locale.standaloneDayName(qtDay, QLocale::ShortFormat);
    }
    return result;
}

TDateTime EncodeDate(int AYear, int AMonth, int ADay) {
    // The month is tested first because DaysInAMonth uses it as a table index without checking it.
    if (AMonth < 1 || AMonth > 12 || ADay < 1 || ADay > DaysInAMonth(AYear, AMonth)) {
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    }
    return static_cast<TDateTime>(DaysFromCivil(AYear, AMonth, ADay) - kEpoch);
}

void DecodeDate(TDateTime ADate, int& AYear, int& AMonth, int& ADay) {
    CivilFromDays(DayNumber(ADate) + kEpoch, AYear, AMonth, ADay);
}

int YearOf(TDateTime ADate) {
    int y, m, d;
    DecodeDate(ADate, y, m, d);
    return y;
}

int MonthOf(TDateTime ADate) {
    int y, m, d;
    DecodeDate(ADate, y, m, d);
    return m;
}

int DayOf(TDateTime ADate) {
    int y, m, d;
    DecodeDate(ADate, y, m, d);
    return d;
}

// Gives 1 for Sunday to 7 for Saturday. The second remainder is for days before the epoch: day -10
// leaves -4, which becomes 3, so the result is 4, a Wednesday.
int DayOfWeek(TDateTime ADate) {
    // 1899-12-30 was a Saturday (7).
    const int64_t r = ((DayNumber(ADate) + 6) % 7 + 7) % 7;
    return static_cast<int>(r) + 1;
}

int DaysInAMonth(int AYear, int AMonth) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (AYear % 4 == 0 && AYear % 100 != 0) || AYear % 400 == 0;
    return AMonth == 2 && leap ? 29 : kDays[AMonth - 1];
}

TDateTime IncMonth(TDateTime ADate, int ANumberOfMonths) {
    int y, m, d;
    DecodeDate(ADate, y, m, d);
    // Months are counted from 0 across years: November 2023 plus 3 is 24289, which splits into
    // year 2024 and remainder 1, February.
    int total = y * 12 + (m - 1) + ANumberOfMonths;
    y = total / 12;
    m = total % 12 + 1;
    // The day is cut to the length of the new month, so 31 January 2024 plus 1 gives 29 February.
    // Steps do not add up: two single steps end on 29 March, one step of 2 on 31 March.
    d = std::min(d, DaysInAMonth(y, m));
    const double time = ADate - std::floor(ADate);
    return EncodeDate(y, m, d) + time;
}

TDateTime StartOfTheMonth(TDateTime ADate) {
    int y, m, d;
    DecodeDate(ADate, y, m, d);
    return EncodeDate(y, m, 1);
}

int WeekOfTheYear(TDateTime ADate) {
    const double day = std::floor(ADate);
    // ISO weekday 1 = Monday ... 7 = Sunday.
    const int isoDay = (DayOfWeek(day) + 5) % 7 + 1;
    // The Thursday decides which year a week belongs to. 2021-01-01 is a Friday, its Thursday is
    // 2020-12-31, 365 days after 2020-01-01, so the week is 365 / 7 + 1 = 53.
    const double thursday = day - isoDay + 4;
    const double firstOfYear = EncodeDate(YearOf(thursday), 1, 1);
    return static_cast<int>((thursday - firstOfYear) / 7) + 1;
}

TDateTime Date() {
    const QDate today = QDate::currentDate();
    return EncodeDate(today.year(), today.month(), today.day());
}

TDateTime StartOfCurrentMonth() { return StartOfTheMonth(Date()); }

// Julian days begin at noon, hence the half: midnight of 1899-12-30 is 2415018.5.
double DateTimeToJulianDate(TDateTime ADate) { return ADate + 2415018.5; }

TDateTime JulianDateToDateTime(double AJulianDate) { return AJulianDate - 2415018.5; }

QString FormatDateTime(const QString& AFormat, TDateTime ADate, const TFormatSettings& ASettings) {
    int y, m, d;
    DecodeDate(ADate, y, m, d);
    const int dow = DayOfWeek(ADate) - 1;
    QString out;
    const int n = AFormat.size();
    int i = 0;
    // Counts the same letter from i on in either case; the length of the run chooses the form.
    auto runOf = [&](QChar letter) {
        int count = 0;
        while (i + count < n && AFormat[i + count].toLower() == letter) {
            ++count;
        }
        return count;
    };
    while (i < n) {
        const QChar c = AFormat[i];
        const QChar lower = c.toLower();
        // Quoted text is copied without its quotes and not interpreted; without a closing quote it
        // runs to the end of the format.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < n && AFormat[j] != c) {
                ++j;
            }
            out += AFormat.mid(i + 1, j - i - 1);
            i = j < n ? j + 1 : n;
        } else if (lower == QLatin1Char('d')) {
            const int count = runOf(lower);
            switch (count) {
                case 1:
                    out += QString::number(d);
                    break;
                case 2:
                    out += QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
                    break;
                case 3:
                    out += ASettings.ShortDayNames[dow];
                    break;
                case 4:
                    out += ASettings.LongDayNames[dow];
                    break;
                case 5:
                    // The stored format goes through this function again, so it must not itself
                    // contain a run of five d, or the recursion would not end.
                    out += FormatDateTime(ASettings.ShortDateFormat, ADate, ASettings);
                    break;
                default:
                    out += FormatDateTime(ASettings.LongDateFormat, ADate, ASettings);
                    break;
            }
            i += count;
        } else if (lower == QLatin1Char('m')) {
            const int count = runOf(lower);
            switch (count) {
                case 1:
                    out += QString::number(m);
                    break;
                case 2:
                    out += QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
                    break;
                case 3:
                    out += ASettings.ShortMonthNames[m - 1];
                    break;
                default:
                    out += ASettings.LongMonthNames[m - 1];
                    break;
            }
            i += count;
        } else if (lower == QLatin1Char('y')) {
            const int count = runOf(lower);
            // One or two letters give two digits, more give at least four: 2005 becomes 05 or
            // 2005.
            out += count <= 2 ? QStringLiteral("%1").arg(y % 100, 2, 10, QLatin1Char('0'))
                              : QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
            i += count;
        } else if (c == QLatin1Char('/')) {
            out += ASettings.DateSeparator;
            ++i;
        } else {
            // Anything else is copied as it stands, letters without a meaning here included.
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace brv::CalendarDates
