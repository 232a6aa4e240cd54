/*
 * Converts date-time values to and from calendar fields and text, and does calendar arithmetic on
 * them. A value is a double whose whole part counts days from 1899-12-30 and whose fraction is the
 * time of day. Below day 0 the fraction still runs forward from midnight although the sign is
 * negative, so -1.25 is 1899-12-29 06:00. Split takes a value apart and Compose joins the parts
 * again, and the two must keep to the same rule. Formatting splits the value once and then walks
 * the format string; parsing moves one TScanner over the text and accepts it only when nothing is
 * left.
 */
#include "rtl/DateUtils.h"

#include "rtl/Math.h"
#include "rtl/SysUtils.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace brv {

namespace {

constexpr int64_t kUnixEpoch = 25569;        // 1970-01-01 as a day number
constexpr double kMinDateTime = -693593.0;   // 0001-01-01
constexpr double kMaxDateTime = 2958466.0;   // 10000-01-01, excluded
constexpr double kJulianOffset = 2415018.5;  // Julian date of 1899-12-30 00:00

// Day number (days since 1899-12-30) of a proleptic Gregorian date.
int64_t DayNumber(int year, int month, int day) {
    // Years are counted from March here, so the leap day is the last day of its year; January and
    // February belong to the year before. For 1970-01-01, y is 1969.
    const int y = year - (month <= 2 ? 1 : 0);
    // Eras are 400-year blocks. Subtracting 399 first makes the division round down for negative
    // years, which keeps yearOfEra within 0 to 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 0 for March, 31
    // for April, 61 for May. 1970-01-01 has m = 10, which gives 306.
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01. For
    // 1970-01-01 the sum is 4 * 146097 + 135080 - 719468 = 0, so the result is 25569.
    return int64_t(era) * 146097 + dayOfEra - 719468 + kUnixEpoch;
}

// The inverse of DayNumber, by the same March-based years and 400-year eras. It checks no range;
// callers pass days that Split has clamped, or days close to them.
void CivilDate(int64_t dayNumber, int& year, int& month, int& day) {
    const int64_t z = dayNumber - kUnixEpoch + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int dayOfEra = static_cast<int>(z - era * 146097);
    // Takes out the leap days before dividing by 365, so that the last day of a leap year stays in
    // its year: day 1460 gives 1459 / 365 = 3, not 4.
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so 10 and 11 are January and February, which go back to the
    // following calendar year in the next line.
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// A value split into its day number and the milliseconds of its time of day (rounded to the millisecond
// as a whole, so 23:59:59.9996 becomes the next day). Values outside the years 1 to 9999 are clamped.
struct TSplit {
    // Truncated toward zero, so -1.25 has day -1 and -0.25 has day 0.
    int64_t Day;
    // Counts from midnight, from 0 to 86399999, for negative days too.
    int MSec;
};

TSplit Split(TDateTime value) {
    // A NaN would pass through std::clamp unchanged, since comparisons with it are false, and has
    // no whole number to round to. Infinities also become day 0 instead of a limit.
    if (!std::isfinite(value)) {
        value = 0.0;
    }
    // The upper limit is itself excluded, so the largest value kept is 9999-12-31 23:59:59.999.
    value = std::clamp(value, kMinDateTime, kMaxDateTime - 1.0 / MSecsPerDay);
    const int64_t ms = Round(value * MSecsPerDay);
    // The day keeps its sign and the time loses it: -1.25 is -108000000 ms, which gives day -1 and
    // 21600000 ms, 06:00.
    return {ms / MSecsPerDay, static_cast<int>((ms < 0 ? -ms : ms) % MSecsPerDay)};
}

// A date and a time of day joined by the rule for values before 1899-12-30.
TDateTime Compose(int64_t dayNumber, double timeOfDay) {
    // Day -1 with 0.25 must give -1.25. Adding would give -0.75, which Split reads as day 0 at
    // 18:00.
    return dayNumber >= 0 ? dayNumber + timeOfDay : dayNumber - timeOfDay;
}

struct TDateParts {
    int Year, Month, Day;
};

TDateParts DateParts(TDateTime value) {
    TDateParts parts;
    CivilDate(Split(value).Day, parts.Year, parts.Month, parts.Day);
    return parts;
}

// The time of day as a fraction from 0 up to, but not including, 1, whatever the sign of the
// value. It has the same rounding as the day from Split, so the two can go back into Compose.
double TimeFraction(TDateTime value) {
    return Split(value).MSec / double(MSecsPerDay);
}

int DayOfWeekOf(int64_t dayNumber) {
    // The remainder is negative for days before -6, hence the correction below: day -8 gives -2,
    // then 5, and the result 6, a Friday. Results run from 1 for Sunday to 7 for Saturday.
    const int64_t r = (dayNumber + 6) % 7;  // day 0, 1899-12-30, was a Saturday
    return static_cast<int>(r < 0 ? r + 7 : r) + 1;
}

// Month, Day and DayOfWeek start at 1, so the name arrays of the settings are indexed with one
// less.
struct TParts {
    int Year, Month, Day, DayOfWeek, Hour, Minute, Second, MSec;
};

// Renders one value by one format. The constructor splits the value into fields, Run walks the
// format, and the output collects in FResult. That is not cleared between runs, so one object
// serves one Run.
class TDateFormatter {
public:
    TDateFormatter(TDateTime value, const TFormatSettings& settings) : FSettings(settings) {
        const TSplit split = Split(value);
        CivilDate(split.Day, FParts.Year, FParts.Month, FParts.Day);
        FParts.DayOfWeek = DayOfWeekOf(split.Day);
        FParts.Hour = split.MSec / 3600000;
        FParts.Minute = split.MSec / 60000 % 60;
        FParts.Second = split.MSec / 1000 % 60;
        FParts.MSec = split.MSec % 1000;
    }

    QString Run(const QString& format) {
        Append(format, 0);
        return FResult;
    }

private:
    // Pads with zeros to at least the given width and never cuts: 7 with 3 digits is "007", while
    // 123 with 1 digit stays "123".
    void Number(int value, int digits) {
        FResult += QStringLiteral("%1").arg(value, std::max(digits, 1), 10, QChar(u'0'));
    }

    void Append(QStringView format, int level) {
        // Formats name other formats (c, t, ddddd): two levels are enough and stop any loop.
        if (level >= 3) {
            return;
        }
        // Local to each call, so an hour in an included format does not turn a following m of the
        // outer format into minutes.
        QChar lastToken;
        const qsizetype n = format.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar starter = format[i];
            qsizetype count = 1;
            // A token is a run of the same character in the same case; "Dd" is two tokens of one
            // letter.
            while (i + count < n && format[i + count] == starter) {
                ++count;
            }
            // Only ASCII is folded: the long s (U+017F) has S as its upper case and would
            // otherwise be written as seconds.
            QChar token = starter.unicode() < 128 ? starter.toUpper() : starter;
            if (token >= u'A' && token <= u'Z') {
                // An m directly after an hour token means minutes, with separators and quoted text
                // between them ignored. In "hh:mm mm" the first is minutes and the second the
                // month, because the token remembered by then is N.
                if (token == u'M' && lastToken == u'H') {
                    token = u'N';
                }
                lastToken = token;
            }
            // How much of the format this token takes. The quote, separator, marker and default
            // cases replace the run length with their own.
            qsizetype used = count;
            switch (token.unicode()) {
                case u'Y':
                    if (count <= 2) {
                        Number(FParts.Year % 100, 2);
                    } else {
                        Number(FParts.Year, 4);
                    }
                    break;
                case u'M':
                    if (count <= 2) {
                        Number(FParts.Month, int(count));
                    } else if (count == 3) {
                        FResult += FSettings.ShortMonthNames[FParts.Month - 1];
                    } else {
                        FResult += FSettings.LongMonthNames[FParts.Month - 1];
                    }
                    break;
                case u'D':
                    if (count <= 2) {
                        Number(FParts.Day, int(count));
                    } else if (count == 3) {
                        FResult += FSettings.ShortDayNames[FParts.DayOfWeek - 1];
                    } else if (count == 4) {
                        FResult += FSettings.LongDayNames[FParts.DayOfWeek - 1];
                    } else if (count == 5) {
                        Append(FSettings.ShortDateFormat, level + 1);
                    } else {
                        Append(FSettings.LongDateFormat, level + 1);
                    }
                    break;
                case u'H': {
                    int hour = FParts.Hour;
                    // The clock depends on a marker further on in the format: with one, hour 0 is
                    // written as 12 and 13 as 1.
                    if (TwelveHourClock(format.mid(i + count))) {
                        hour = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
                    }
                    Number(hour, int(std::min<qsizetype>(count, 2)));
                    break;
                }
                case u'N':
                    Number(FParts.Minute, int(std::min<qsizetype>(count, 2)));
                    break;
                case u'S':
                    Number(FParts.Second, int(std::min<qsizetype>(count, 2)));
                    break;
                case u'Z':
                    Number(FParts.MSec, int(std::min<qsizetype>(count, 3)));
                    break;
                case u'T':
                    Append(count == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, level + 1);
                    break;
                case u'C':
                    Append(FSettings.ShortDateFormat, level + 1);
                    // At exactly midnight, to the millisecond, the time is left out and only the
                    // date is written.
                    if (FParts.Hour || FParts.Minute || FParts.Second || FParts.MSec) {
                        FResult += u' ';
                        Append(FSettings.LongTimeFormat, level + 1);
                    }
                    break;
                case u'A':
                    used = AmPm(format.mid(i));
                    break;
                case u'"':
                case u'\'': {
                    // Text between quotes is copied as it stands. Without a closing quote the rest
                    // of the format is literal, and an empty pair writes nothing.
                    const qsizetype close = format.indexOf(starter, i + 1);
                    const qsizetype end = close < 0 ? n : close;
                    FResult += format.mid(i + 1, end - i - 1);
                    used = (close < 0 ? n : close + 1) - i;
                    break;
                }
                case u'/':
                    FResult +=
                        FSettings.DateSeparator.isNull() ? QString() : QString(FSettings.DateSeparator);
                    // One character at a time, so "//" writes the separator twice; a null
                    // separator writes nothing.
                    used = 1;
                    break;
                case u':':
                    FResult +=
                        FSettings.TimeSeparator.isNull() ? QString() : QString(FSettings.TimeSeparator);
                    used = 1;
                    break;
                default:
                    FResult += starter;
                    used = 1;
                    break;
            }
            i += used;
        }
    }

    // An am/pm marker in the rest of the format, before the next hour letter, outside quotes.
    static bool TwelveHourClock(QStringView rest) {
        bool quoted = false;
        for (qsizetype i = 0; i < rest.size(); ++i) {
            const QChar c = rest[i];
            if (c == u'"' || c == u'\'') {
                quoted = !quoted;
            } else if (!quoted && (c == u'a' || c == u'A')) {
                const QStringView at = rest.mid(i);
                return at.startsWith(u"am/pm", Qt::CaseInsensitive) ||
                       at.startsWith(u"a/p", Qt::CaseInsensitive) ||
                       at.startsWith(u"ampm", Qt::CaseInsensitive);
            } else if (!quoted && (c == u'h' || c == u'H')) {
                return false;
            }
        }
        return false;
    }

    // Writes the marker at the start of `at` and returns its length; a plain 'a' is copied.
    qsizetype AmPm(QStringView at) {
        const bool pm = FParts.Hour >= 12;
        if (at.startsWith(u"am/pm", Qt::CaseInsensitive)) {
            // The letters come from the format itself, so their case is kept: at 13:00 "AM/PM"
            // gives "PM" and "am/pm" gives "pm". The "ampm" form below takes the strings of the
            // settings instead.
            FResult += at.mid(pm ? 3 : 0, 2);
            return 5;
        }
        if (at.startsWith(u"a/p", Qt::CaseInsensitive)) {
            FResult += at[pm ? 2 : 0];
            return 3;
        }
        if (at.startsWith(u"ampm", Qt::CaseInsensitive)) {
            FResult += pm ? FSettings.TimePMString : FSettings.TimeAMString;
            return 4;
        }
        FResult += at[0];
        return 1;
    }

    // A reference, as is the text in TScanner: what it refers to must outlive the object.
    const TFormatSettings& FSettings;
    TParts FParts{};
    QString FResult;
};

// Reading dates and times: a cursor over the text.
class TScanner {
public:
    explicit TScanner(const QString& text) : FText(text) {}

    // Moves the cursor past blanks before it looks, so trailing blanks do not count as leftover
    // text.
    bool AtEnd() {
        SkipBlanks();
        return FPos >= FText.size();
    }

    void SkipBlanks() {
        while (FPos < FText.size() && FText[FPos].unicode() <= u' ') {
            ++FPos;
        }
    }

    // Up to 9 digits after blanks; `digits` receives how many.
    bool Number(int& value, int& digits) {
        SkipBlanks();
        value = 0;
        digits = 0;
        // Nine digits always fit an int; further digits stay in the text for the next call.
        while (FPos < FText.size() && FText[FPos] >= u'0' && FText[FPos] <= u'9' && digits < 9) {
            value = value * 10 + (FText[FPos].unicode() - u'0');
            ++digits;
            ++FPos;
        }
        return digits > 0;
    }

    bool Char(QChar c) {
        SkipBlanks();
        // A null separator matches nothing, so an unset one cannot be taken as found. On a
        // mismatch only blanks have been passed.
        if (!c.isNull() && FPos < FText.size() && FText[FPos] == c) {
            ++FPos;
            return true;
        }
        return false;
    }

    bool Word(const QString& word) {
        SkipBlanks();
        // The check for an empty word matters: every text starts with an empty string, so an empty
        // TimeAMString would make every time a morning one.
        if (!word.isEmpty() && QStringView(FText).mid(FPos).startsWith(word, Qt::CaseInsensitive)) {
            FPos += word.size();
            return true;
        }
        return false;
    }

    qsizetype Pos() const { return FPos; }
    void SetPos(qsizetype pos) { FPos = pos; }

private:
    const QString& FText;
    qsizetype FPos = 0;
};

// Reads two or three numbers joined by the date separator. The short date format supplies only
// their order: "dd.mm.yyyy" gives DMY. On failure `value` is untouched, though the cursor may have
// moved.
bool ScanDate(TScanner& in, TDateTime& value, const TFormatSettings& settings) {
    // The order of day, month and year in the short date format.
    QString order;
    for (const QChar c : settings.ShortDateFormat) {
        const QChar u = c.toUpper();
        if ((u == u'D' || u == u'M' || u == u'Y') && !order.contains(u)) {
            order += u;
        }
    }
    if (order.size() != 3) {
        order = u"MDY"_s;
    }
    int numbers[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    if (!in.Number(numbers[0], digits[0])) {
        return false;
    }
    count = 1;
    while (count < 3) {
        const qsizetype before = in.Pos();
        if (!in.Char(settings.DateSeparator)) {
            break;
        }
        if (!in.Number(numbers[count], digits[count])) {
            // A separator without a number after it is given back, so a text like "5/6/" is
            // refused later for what is left over.
            in.SetPos(before);
            break;
        }
        ++count;
    }
    // A single number is no date. This also makes a bare time such as "12:30" fail here, after
    // which TryStrToDateTime tries it as a time.
    if (count < 2) {
        return false;
    }
    const int currentYear = QDate::currentDate().year();
    int year = currentYear;
    int month = 0;
    int day = 0;
    bool yearGiven = false;
    int yearDigits = 4;
    // With two numbers the year is left out: day and month keep their relative order.
    int k = 0;
    // k advances only for fields that were given. With the order YMD, "6/5" skips the year and
    // gives month 6 and day 5 of the current year.
    for (const QChar field : order) {
        if (field == u'Y' && count == 2) {
            continue;
        }
        if (field == u'D') {
            day = numbers[k];
        } else if (field == u'M') {
            month = numbers[k];
        } else {
            year = numbers[k];
            yearDigits = digits[k];
            yearGiven = true;
        }
        ++k;
    }
    if (yearGiven && yearDigits <= 2) {
        // Places a year of one or two digits in the hundred years starting at base. With current
        // year 2025 and a window of 50, base is 1975: 80 becomes 1980, while 30 becomes 1930 and
        // then 2030. A window of 0 uses the current century.
        const int base = currentYear - settings.TwoDigitYearCenturyWindow;
        year += base / 100 * 100;
        if (settings.TwoDigitYearCenturyWindow > 0 && year < base) {
            year += 100;
        }
    }
    return TryEncodeDate(year, month, day, value);
}

// Hour and minute are required; seconds, a fraction after them and an am/pm marker are optional. A
// second separator commits to seconds, so "12:30:" fails.
bool ScanTime(TScanner& in, TDateTime& value, const TFormatSettings& settings) {
    int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
    if (!in.Number(hour, digits)) {
        return false;
    }
    if (!in.Char(settings.TimeSeparator) || !in.Number(minute, digits)) {
        return false;
    }
    if (in.Char(settings.TimeSeparator)) {
        if (!in.Number(second, digits)) {
            return false;
        }
        if (in.Char(settings.DecimalSeparator) || in.Char(u'.')) {
            if (!in.Number(msec, digits) || digits > 3) {
                return false;
            }
            // The digits are a decimal fraction, so they are scaled by position: ".5" is 500 ms
            // and ".05" is 50 ms.
            for (; digits < 3; ++digits) {
                msec *= 10;
            }
        }
    }
    int half = -1;  // 0 am, 1 pm
    if (in.Word(u"AM"_s) || in.Word(settings.TimeAMString)) {
        half = 0;
    } else if (in.Word(u"PM"_s) || in.Word(settings.TimePMString)) {
        half = 1;
    }
    if (half >= 0) {
        // With a marker only hours 1 to 12 are accepted. The remainder below turns 12 am into 0
        // and keeps 12 pm at 12.
        if (hour == 0 || hour > 12) {
            return false;
        }
        hour = hour % 12 + (half == 1 ? 12 : 0);
    }
    return TryEncodeTime(hour, minute, second, msec, value);
}

}  // namespace

const std::array<std::array<int, 12>, 2> MonthDays = {
    {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}, {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}}};

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month) {
    // Returning 0 keeps the table index in range.
    if (month < 1 || month > 12) {
        return 0;
    }
    return MonthDays[IsLeapYear(year)][month - 1];
}

// Accepts years 1 to 9999 and leaves `date` untouched on failure. The month is tested before the
// day, whose limit depends on it.
bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month)) {
        return false;
    }
    date = static_cast<double>(DayNumber(year, month, day));
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date)) {
        throw EConvertError(u"Invalid argument to date encode"_s);
    }
    return date;
}

// Accepts 00:00:00.000 to 23:59:59.999, so the result is below 1; 24:00 and second 60 are refused
// and leave `time` untouched.
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& time) {
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 ||
        millisecond < 0 || millisecond >= 1000) {
        return false;
    }
    time = (((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / double(MSecsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    TDateTime time = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, time)) {
        throw EConvertError(u"Invalid argument to time encode"_s);
    }
    return time;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    const TDateTime date = EncodeDate(year, month, day);
    // The cast loses nothing, as EncodeDate returns whole days. Compose is needed for dates before
    // day 0, where the time is subtracted.
    return Compose(static_cast<int64_t>(date), EncodeTime(hour, minute, second, millisecond));
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    CivilDate(Split(value).Day, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
    const int ms = Split(value).MSec;
    hour = ms / 3600000;
    minute = ms / 60000 % 60;
    second = ms / 1000 % 60;
    millisecond = ms % 1000;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond) {
    // Both calls round the same value through Split, so they agree when a time just before
    // midnight rounds up to the next day.
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, millisecond);
}

TDateTime Now() {
    // Date and time come from one reading of the clock, so midnight cannot fall between them.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

TDateTime Date() {
    const QDate d = QDate::currentDate();
    return EncodeDate(d.year(), d.month(), d.day());
}

TDateTime Time() {
    return TimeFraction(Now());
}

TDateTime IncMonth(TDateTime value, int months) {
    int year, month, day;
    DecodeDate(value, year, month, day);
    // Months are counted from year 0 and split again with rounding down, so going back over
    // January works: 2024-01 less one month is 24287, year 2023, month 12.
    const int64_t total = int64_t(year) * 12 + (month - 1) + months;
    const int64_t newYear = total >= 0 ? total / 12 : (total - 11) / 12;
    // The limits 0 and 10000 lie just outside the years EncodeDate accepts, so a result out of
    // range raises there instead of wrapping in the cast.
    year = static_cast<int>(std::clamp<int64_t>(newYear, 0, 10000));
    month = static_cast<int>(total - newYear * 12) + 1;
    // The day is cut to the length of the new month: 2024-01-31 plus one month is 2024-02-29.
    day = std::min(day, DaysInAMonth(year, month));
    // The time is joined anew because the sign may change: 1900-01-15 06:00 is 16.25, and one
    // month earlier is -15.25.
    return Compose(static_cast<int64_t>(EncodeDate(year, month, day)), TimeFraction(value));
}

TDateTime IncYear(TDateTime value, int years) {
    return IncMonth(value, years * 12);
}

TDateTime IncDay(TDateTime value, int days) {
    return value + days;
}

int DayOfWeek(TDateTime value) {
    return DayOfWeekOf(Split(value).Day);
}

int DayOfTheWeek(TDateTime value) {
    // Renumbers the week to start on Monday: Monday goes from 2 to 1, Sunday from 1 to 7.
    return (DayOfWeek(value) + 5) % 7 + 1;
}

// Weeks run from Monday to Sunday. `year` receives the year the week belongs to, which near New
// Year can differ from the date's own.
int WeekOfTheYear(TDateTime value, int& year) {
    const int64_t day = Split(value).Day;
    // The week belongs to the year of its Thursday.
    const int64_t thursday = day + 4 - ((DayOfWeekOf(day) + 5) % 7 + 1);
    int month, dayOfMonth;
    CivilDate(thursday, year, month, dayOfMonth);
    // Counts whole weeks from 1 January to that Thursday. For 2021-01-01, a Friday, the Thursday
    // is 2020-12-31, day 365 of 2020 counted from 0, so the result is week 53 of 2020.
    return static_cast<int>((thursday - DayNumber(year, 1, 1)) / 7 + 1);
}

int WeekOfTheYear(TDateTime value) {
    int year;
    return WeekOfTheYear(value, year);
}

int YearOf(TDateTime value) {
    return DateParts(value).Year;
}
int MonthOf(TDateTime value) {
    return DateParts(value).Month;
}
int DayOf(TDateTime value) {
    return DateParts(value).Day;
}

int DaysInMonth(TDateTime value) {
    const TDateParts parts = DateParts(value);
    return DaysInAMonth(parts.Year, parts.Month);
}

TDateTime StartOfTheMonth(TDateTime value) {
    const TDateParts parts = DateParts(value);
    // The time of day is dropped: the result is midnight on the first.
    return EncodeDate(parts.Year, parts.Month, 1);
}

TDateTime DateTimeToJulianDate(TDateTime value) {
    return value + kJulianOffset;
}

TDateTime JulianDateToDateTime(double julianDate) {
    return julianDate - kJulianOffset;
}

int CompareDateTime(TDateTime a, TDateTime b) {
    // Compares whole milliseconds, so tiny differences left by floating-point arithmetic count as
    // equal.
    const int64_t ma = Round(a * MSecsPerDay);
    const int64_t mb = Round(b * MSecsPerDay);
    return ma == mb ? 0 : (ma < mb ? -1 : 1);
}

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings) {
    return TDateFormatter(value, settings).Run(format);
}

QString DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime(u"c"_s, value, settings);
}

QString DateToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime(u"ddddd"_s, value, settings);
}

QString TimeToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime(u"tt"_s, value, settings);
}

namespace {

// The date, time, or date and time parts of a whole text; false when anything is left over.
bool ScanWhole(const QString& text, TDateTime& value, const TFormatSettings& settings, bool date, bool time) {
    TScanner in(text);
    TDateTime datePart = 0;
    TDateTime timePart = 0;
    if (date && !ScanDate(in, datePart, settings)) {
        return false;
    }
    // When a date was read and the text ends there, the time may be missing and stays midnight.
    if (time && !(date && in.AtEnd()) && !ScanTime(in, timePart, settings)) {
        return false;
    }
    if (!in.AtEnd()) {
        return false;
    }
    // Written only after the whole text was accepted, so a failed attempt leaves the caller's
    // value as it was.
    value = Compose(static_cast<int64_t>(datePart), timePart);
    return true;
}

}  // namespace

bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& settings) {
    return ScanWhole(text, value, settings, true, false);
}

bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& settings) {
    return ScanWhole(text, value, settings, false, true);
}

bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& settings) {
    // The date is tried first, with or without a time; a text that fails is scanned again from its
    // start as a time alone, which gives a value on day 0.
    return ScanWhole(text, value, settings, true, true) || ScanWhole(text, value, settings, false, true);
}

TDateTime StrToDate(const QString& text, const TFormatSettings& settings) {
    return ConvertOrRaise<TDateTime>(
        text, [&](const QString& t, TDateTime& v) { return TryStrToDate(t, v, settings); },
        u"'%1' is not a valid date"_s);
}

TDateTime StrToTime(const QString& text, const TFormatSettings& settings) {
    return ConvertOrRaise<TDateTime>(
        text, [&](const QString& t, TDateTime& v) { return TryStrToTime(t, v, settings); },
        u"'%1' is not a valid time"_s);
}

TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings) {
    return ConvertOrRaise<TDateTime>(
        text, [&](const QString& t, TDateTime& v) { return TryStrToDateTime(t, v, settings); },
        u"'%1' is not a valid date and time"_s);
}

}  // namespace brv
