/*
 * Builds text from format strings and numbers, and fills TFormatSettings from a locale's
 * conventions. Format hands its text to a TFormatter, which walks it once, takes arguments in
 * order or by index and converts each by its type letter. Floating-point values go through
 * FloatToText, which splits a double into decimal digits, rounds those digits and lays them out in
 * fixed, exponent or currency form. Locale loading uses the same layout code to find out which
 * currency pattern a locale follows. Malformed format texts and mismatched arguments raise
 * EConvertError.
 */
#include "rtl/Format.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace brv {

namespace {

// Converts a Qt date or time pattern into FormatDateTime letters: M -> m (month), m -> n (minutes),
// H -> h, AP/ap/A/a -> AMPM, z.. -> z; the locale's separator becomes '/' or ':'; quoted text is kept.
QString FromQtPattern(const QString& pattern, QChar separator, QChar placeholder) {
    QString result;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        // Letters are handled by runs because their count carries meaning: "MMMM" must come out as
        // "mmmm". The quote and AM/PM branches ignore the run and move i themselves.
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) {
            ++run;
        }
        if (c == u'\'') {
            const qsizetype end = pattern.indexOf(u'\'', i + 1);
            // An unclosed quote runs to the end of the pattern, and the whole rest becomes the
            // literal.
            const qsizetype stop = end < 0 ? pattern.size() : end + 1;
            // Qt writes a quote character as two quotes; FormatDateTime takes it inside double quotes.
            const QString text = end == i + 1 ? u"'"_s : pattern.mid(i + 1, stop - i - 2 + (end < 0 ? 1 : 0));
            result += u'"' + text + u'"';
            i = stop;
            continue;
        }
        if (c == u'M') {
            result += QString(run, u'm');
        } else if (c == u'm') {
            // Minutes need a letter of their own, since FormatDateTime reads m as the month except
            // right after an h.
            result += QString(run, u'n');
        } else if (c == u'H') {
            result += QString(run, u'h');
        } else if (c == u'A' || c == u'a') {
            result += u"AMPM"_s;
            // Takes "AP" or "ap" as one marker, and a lone "A" or "a" as well.
            if (i + 1 < pattern.size() && (pattern[i + 1] == u'P' || pattern[i + 1] == u'p')) {
                ++i;
            }
            i += 1;
            continue;
        } else if (c == u'z') {
            result += QString(run == 1 ? 1 : 3, u'z');
        } else if (c == separator) {
            // With '.' as the separator, "dd.MM.yyyy" becomes "dd/mm/yyyy"; the '.' comes back
            // from DateSeparator when a date is formatted.
            result += QString(run, placeholder);
        } else if (c == u'/' || c == u':') {
            result += u'"' + QString(run, c) + u'"';  // a literal, not the other separator
        } else {
            result += QString(run, c);
        }
        i += run;
    }
    return result;
}

// The first character of a pattern that is not a letter, space or quote: the locale's separator.
QChar SeparatorOf(const QString& pattern, QChar fallback) {
    // "dd.MM.yy" gives '.' and "h:mm AP" gives ':'. The fallback serves patterns made up of
    // letters, blanks and quotes alone.
    for (const QChar c : pattern) {
        if (!c.isLetter() && !c.isSpace() && c != u'\'') {
            return c;
        }
    }
    return fallback;
}

// A finite double as decimal digits: value = 0.Digits x 10^Exponent, Digits without trailing zeros,
// empty for zero. 17 significant digits identify every double.
struct TDecimal {
    // Set for negative zero too, so callers show a minus only while Digits is not empty.
    bool Negative = false;
    // 123.5 is held as Digits "1235" with Exponent 3, and 0.0625 as "625" with Exponent -1.
    int Exponent = 0;
    std::string Digits;

    // Reads as zero on either side of the stored digits, which lets the layout functions ask for
    // leading and padding places without checking.
    char DigitAt(int index) const {
        return index >= 0 && index < static_cast<int>(Digits.size()) ? Digits[index] : '0';
    }
};

TDecimal ToDecimal(double value) {
    TDecimal d;
    d.Negative = std::signbit(value);
    if (value == 0.0) {
        return d;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.16e", std::fabs(value));  // "d.dddddddddddddddde+xx"
    const char* p = buffer;
    d.Digits.push_back(*p++);
    // Skips the decimal point without looking at it. The loop stops only at the 'e', so the value
    // must be finite; FloatToText sorts out NaN and infinity beforehand.
    for (++p; *p != 'e'; ++p) {
        d.Digits.push_back(*p);
    }
    // One more than printed, because the point moves in front of the first digit: "1.235...e+02"
    // gives 3.
    d.Exponent = std::atoi(p + 1) + 1;
    while (!d.Digits.empty() && d.Digits.back() == '0') {
        d.Digits.pop_back();
    }
    return d;
}

// Keeps the first `keep` digits, rounding the decimal digits half away from zero.
void RoundDigits(TDecimal& d, int keep) {
    // A negative count means the value is below a tenth of the last kept place, so it cannot round
    // up: 0.04 to no decimals is zero.
    if (keep < 0) {
        d.Digits.clear();
        return;
    }
    if (static_cast<int>(d.Digits.size()) <= keep) {
        return;
    }
    const bool up = d.Digits[keep] >= '5';
    d.Digits.resize(keep);
    if (up) {
        // Carries through nines. For 9.96 with two digits kept, "99" turns to "00", a '1' goes in
        // front and Exponent rises from 1 to 2, which gives 10. With keep 0 there is no digit to
        // carry into, so 0.5 becomes 1 by the same path.
        int i = keep - 1;
        while (i >= 0 && d.Digits[i] == '9') {
            d.Digits[i--] = '0';
        }
        if (i < 0) {
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Exponent;
        } else {
            ++d.Digits[i];
        }
    }
    // Restores the rule that no zeros trail. Empty Digits then mean zero, whatever Exponent says.
    while (!d.Digits.empty() && d.Digits.back() == '0') {
        d.Digits.pop_back();
    }
}

QString ExponentText(TDecimal d, int precision, int minExponentDigits, bool plusSign, bool trimZeros,
                     QChar decimal) {
    // Works on its own copy of d. For example, 1234.5 with precision 15, three exponent digits and
    // a plus sign gives "1.23450000000000E+003".
    RoundDigits(d, precision);
    QString text;
    text += QChar(u'0' + (d.DigitAt(0) - '0'));
    // Trimming shows just the digits that are left, so "1E15" has no decimal separator at all;
    // otherwise the precision fixes the length.
    const int decimals = trimZeros ? std::max(0, static_cast<int>(d.Digits.size()) - 1) : precision - 1;
    if (decimals > 0) {
        text += decimal;
        for (int i = 1; i <= decimals; ++i) {
            text += QChar(char16_t(d.DigitAt(i)));
        }
    }
    // The text has one digit before the point and TDecimal has none, hence the minus one. Zero has
    // no meaningful Exponent and shows 0.
    const int exponent = d.Digits.empty() ? 0 : d.Exponent - 1;
    text += u'E';
    if (exponent < 0) {
        text += u'-';
    } else if (plusSign) {
        text += u'+';
    }
    text += QStringLiteral("%1").arg(std::abs(exponent), minExponentDigits, 10, QChar(u'0'));
    return d.Negative && !d.Digits.empty() ? u'-' + text : text;
}

// Fixed notation with `decimals` decimals; grouped in thousands when `thousand` is not null. No sign.
QString FixedText(TDecimal& d, int decimals, QChar thousand, QChar decimal) {
    // Exponent is the number of whole digits, so the sum is how many digits survive. The rounding
    // changes the caller's d on purpose: the caller looks at it afterwards to decide on the sign.
    RoundDigits(d, d.Exponent + decimals);
    QString whole;
    if (d.Digits.empty() || d.Exponent <= 0) {
        whole = u"0"_s;
    } else {
        // DigitAt supplies the zeros past the stored digits: 100000 is kept as "1" with Exponent
        // 6.
        for (int i = 0; i < d.Exponent; ++i) {
            whole += QChar(char16_t(d.DigitAt(i)));
        }
    }
    if (!thousand.isNull()) {
        // Goes from the right so that the positions still to come stay valid: "1234567" is cut at
        // 4 and then at 1. Stopping at 0 keeps "123" free of a leading separator.
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3) {
            whole.insert(at, thousand);
        }
    }
    if (decimals > 0) {
        whole += decimal;
        for (int i = 0; i < decimals; ++i) {
            // For 0.0625 Exponent is -1, so the first index is -1 and yields the zero after the
            // point.
            whole += QChar(char16_t(d.Digits.empty() ? '0' : d.DigitAt(d.Exponent + i)));
        }
    }
    return whole;
}

// Places an amount (without sign) and the currency symbol as CurrencyFormat or NegCurrFormat say.
QString CurrencyText(const QString& amount, bool negative, const TFormatSettings& s) {
    // '$' stands for the symbol, '1' for the amount.
    static const char16_t* const positive[] = {u"$1", u"1$", u"$ 1", u"1 $"};
    static const char16_t* const negativePatterns[] = {u"($1)", u"-$1",  u"$-1",   u"$1-",  u"(1$)", u"-1$",
                                                       u"1-$",  u"1$-",  u"-1 $",  u"-$ 1", u"1 $-", u"$ 1-",
                                                       u"$ -1", u"1- $", u"($ 1)", u"(1 $)"};
    // A format number beyond the table falls back to 0. Negative pattern 8 writes the amount 5.00
    // with the symbol "€" as "-5.00 €".
    const char16_t* pattern = negative ? negativePatterns[s.NegCurrFormat < 16 ? s.NegCurrFormat : 0]
                                       : positive[s.CurrencyFormat < 4 ? s.CurrencyFormat : 0];
    QString text;
    for (; *pattern; ++pattern) {
        if (*pattern == u'$') {
            text += s.CurrencyString;
        } else if (*pattern == u'1') {
            text += amount;
        } else {
            text += QChar(*pattern);
        }
    }
    return text;
}

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// ffGeneral: `precision` significant digits, fixed notation unless the exponent passes the precision or
// the value is below 0.0001, exponent with at least `digits` digits and no "+". ffExponent: `precision`
// significant digits, "E", sign and at least `digits` exponent digits. ffFixed, ffNumber (grouped) and
// ffCurrency (grouped, with the symbol): `digits` decimals; more than `precision` whole digits switch to
// the exponent form.
QString FloatToText(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& s) {
    if (std::isnan(value)) {
        return u"NAN"_s;
    }
    if (std::isinf(value)) {
        return value < 0 ? u"-INF"_s : u"INF"_s;
    }
    // ToDecimal yields at most 17 digits, so the upper limit loses nothing; the lower one keeps a
    // leading digit.
    precision = std::clamp(precision, 1, 18);
    TDecimal d = ToDecimal(value);
    switch (format) {
        case TFloatFormat::ffExponent:
            return ExponentText(d, precision, std::clamp(digits, 0, 4), true, false, s.DecimalSeparator);
        case TFloatFormat::ffGeneral: {
            // Rounding comes first because it can raise the exponent: 999999999999999.9 at 15
            // digits becomes "1" with Exponent 16, passes the precision and is shown by FloatToStr
            // as "1E15".
            RoundDigits(d, precision);
            // 0.0001 has Exponent -3 and stays in fixed notation; 0.00001 has -4 and becomes
            // "1E-5" in FloatToStr.
            if (d.Exponent > precision || (d.Exponent < -3 && !d.Digits.empty())) {
                return ExponentText(d, precision, std::clamp(digits, 0, 4), false, true, s.DecimalSeparator);
            }
            // Just enough decimals for the digits that are left, so nothing is padded: 0.25 is
            // "25" with Exponent 0 and needs two.
            const int decimals = std::max(0, static_cast<int>(d.Digits.size()) - d.Exponent);
            const QString text = FixedText(d, decimals, QChar(), s.DecimalSeparator);
            return d.Negative && !d.Digits.empty() ? u'-' + text : text;
        }
        default: {
            if (d.Exponent > precision) {
                // The requested decimals, the grouping and the currency symbol have no effect in
                // this form.
                return ExponentText(d, 15, 3, true, false, s.DecimalSeparator);
            }
            const QChar thousand = format == TFloatFormat::ffFixed ? QChar() : s.ThousandSeparator;
            const QString amount = FixedText(d, digits, thousand, s.DecimalSeparator);
            // Read only after FixedText has rounded d: -0.004 with two decimals has no digits left
            // by now and shows as "0.00" without a minus.
            const bool negative = d.Negative && !d.Digits.empty();
            if (format == TFloatFormat::ffCurrency) {
                return CurrencyText(amount, negative, s);
            }
            return negative ? u'-' + amount : amount;
        }
    }
}

// Which money pattern a locale's own rendering of 1 (or -1) follows; 0 when none matches.
int CurrencyPatternOf(const QLocale& locale, TFormatSettings s, bool negative) {
    // The settings are a copy, so trying patterns leaves the caller's unchanged. DecimalSeparator,
    // CurrencyString and CurrencyDecimals must already be filled in, as the comparison is with the
    // complete text.
    QString rendered = locale.toCurrencyString(negative ? -1.0 : 1.0);
    // A locale may put no-break spaces between amount and symbol, while the patterns hold plain
    // ones.
    rendered.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
    TDecimal one = ToDecimal(1.0);
    const QString amount = FixedText(one, s.CurrencyDecimals, QChar(), s.DecimalSeparator);
    for (int i = 0; i < (negative ? 16 : 4); ++i) {
        (negative ? s.NegCurrFormat : s.CurrencyFormat) = static_cast<uint8_t>(i);
        // A rendering of "1,00 €" is matched by positive pattern 3.
        if (CurrencyText(amount, negative, s) == rendered) {
            return i;
        }
    }
    return 0;
}

TFormatSettings FromLocale(const QLocale& locale) {
    TFormatSettings s;
    s.DecimalSeparator = locale.decimalPoint().isEmpty() ? u'.' : locale.decimalPoint()[0];
    // A null separator turns grouping off in FixedText.
    s.ThousandSeparator = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator()[0];
    s.CurrencyString = locale.currencySymbol();
    // Without a symbol the currency fields keep the values a new TFormatSettings starts with.
    if (!s.CurrencyString.isEmpty()) {
        const QString one = locale.toCurrencyString(1.0);
        const qsizetype point = one.indexOf(s.DecimalSeparator);
        int decimals = 0;
        // Counts the digits after the separator: "1,00 €" gives 2, and a text without the
        // separator gives 0.
        while (point >= 0 && point + 1 + decimals < one.size() && one[point + 1 + decimals].isDigit()) {
            ++decimals;
        }
        s.CurrencyDecimals = static_cast<uint8_t>(decimals);
        s.CurrencyFormat = static_cast<uint8_t>(CurrencyPatternOf(locale, s, false));
        s.NegCurrFormat = static_cast<uint8_t>(CurrencyPatternOf(locale, s, true));
    }
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString longDate = locale.dateFormat(QLocale::LongFormat);
    // Time zone letters have no counterpart in FormatDateTime.
    static const QRegularExpression zone(QStringLiteral("\\s*\\(t+\\)|\\s*t+"));
    // "h:mm:ss AP t" becomes "h:mm:ss AP"; trimming covers a zone that stood first.
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat).remove(zone).trimmed();
    const QString longTime = locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    // Both separators must be known before the patterns are converted. The one found in the short
    // date also serves the long date, and the one from the long time also serves the short time.
    s.DateSeparator = SeparatorOf(shortDate, u'/');
    s.TimeSeparator = SeparatorOf(longTime, u':');
    s.ShortDateFormat = FromQtPattern(shortDate, s.DateSeparator, u'/');
    s.LongDateFormat = FromQtPattern(longDate, s.DateSeparator, u'/');
    s.ShortTimeFormat = FromQtPattern(shortTime, s.TimeSeparator, u':');
    s.LongTimeFormat = FromQtPattern(longTime, s.TimeSeparator, u':');
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    for (int m = 0; m < 12; ++m) {
        s.ShortMonthNames[m] = locale.monthName(m + 1, QLocale::ShortFormat);
        s.LongMonthNames[m] = locale.monthName(m + 1, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        // Index 0 is Sunday, which Qt numbers 7.
        const int qtDay = d == 0 ? 7 : d;  // Qt counts from Monday = 1
        s.ShortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

[[noreturn]] void InvalidFormat(const QString& format) {
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

// Widths and precisions past this are refused as malformed, so that a damaged format text cannot ask
// for gigabytes of padding.
constexpr int kMaxWidth = 65536;

// Serves one format text. It keeps references and a bare pointer to the arguments instead of
// copies, so all of them must outlive Run; Format builds and runs it in a single expression. The
// methods share FPos, the next character to read, and FArgIndex, the next argument to take.
class TFormatter {
public:
    TFormatter(const QString& format, TFormatArgs args, const TFormatSettings& settings)
        : FFormat(format), FArgs(args.begin()), FCount(args.size()), FSettings(settings) {}

    QString Run() {
        QString result;
        const qsizetype n = FFormat.size();
        for (FPos = 0; FPos < n;) {
            const qsizetype percent = FFormat.indexOf(u'%', FPos);
            if (percent < 0) {
                result += QStringView(FFormat).mid(FPos);
                break;
            }
            result += QStringView(FFormat).mid(FPos, percent - FPos);
            FPos = percent + 1;
            // Checked before Specifier, so "%%" uses up no argument. A '%' at the very end sees a
            // null character here and is refused in Specifier.
            if (Peek() == u'%') {
                result += u'%';
                ++FPos;
                continue;
            }
            result += Specifier();
        }
        return result;
    }

private:
    QChar Peek() const { return FPos < FFormat.size() ? FFormat[FPos] : QChar(); }

    const TVarRec& NextArg() {
        // Catches explicit indexes too, because Specifier stores them unchecked. Surplus arguments
        // raise nothing.
        if (FArgIndex >= FCount) {
            InvalidFormat(FFormat);
        }
        return FArgs[FArgIndex++];
    }

    // A number or "*" (the next argument, an integer); -1 when neither is there.
    int Number() {
        // The argument for "*" is taken before the value it applies to: "%*d" with 6 and 42 pads
        // 42 with four blanks.
        if (Peek() == u'*') {
            ++FPos;
            const TVarRec& arg = NextArg();
            if (arg.Kind() != TVarRec::TKind::vtInteger && arg.Kind() != TVarRec::TKind::vtInt64) {
                InvalidFormat(FFormat);
            }
            const int64_t value = arg.AsInt64();
            if (value > kMaxWidth) {
                InvalidFormat(FFormat);
            }
            // Negative values count as 0 and must not be passed on, since -1 tells the caller that
            // no number was there.
            return value < 0 ? 0 : static_cast<int>(value);
        }
        if (!Peek().isDigit()) {
            return -1;
        }
        int64_t value = 0;
        while (Peek().isDigit()) {
            value = value * 10 + Peek().digitValue();
            // Tested at every digit, so value cannot overflow however long the run of digits is.
            if (value > kMaxWidth) {
                InvalidFormat(FFormat);
            }
            ++FPos;
        }
        return static_cast<int>(value);
    }

    QString Specifier() {
        // The first number may be an index or a width; only a colon after it tells. "%1:-8.3d"
        // reads as index 1, left-aligned, width 8, precision 3, so 42 becomes "042" followed by
        // five blanks.
        int width = Number();
        if (Peek() == u':') {
            // An index before the colon; an empty one means argument 0.
            FArgIndex = static_cast<size_t>(width < 0 ? 0 : width);
            // Later specifiers without an index go on from here: after "%1:s", a plain "%s" takes
            // argument 2.
            ++FPos;
            width = -1;
        }
        bool left = false;
        if (width < 0 && Peek() == u'-') {
            left = true;
            ++FPos;
        }
        if (width < 0) {
            width = Number();
        }
        int precision = -1;
        if (Peek() == u'.') {
            ++FPos;
            precision = Number();
            // A point without a number means precision 0: "%.f" shows no decimals and "%.s" gives
            // an empty text.
            if (precision < 0) {
                precision = 0;
            }
        }
        if (FPos >= FFormat.size()) {
            InvalidFormat(FFormat);
        }
        const char16_t type = FFormat[FPos++].toUpper().unicode();
        const QString text = Convert(type, NextArg(), precision);
        // Text longer than the width is left whole.
        if (width > text.size()) {
            const QString pad(width - text.size(), u' ');
            return left ? text + pad : pad + text;
        }
        return text;
    }

    QString Convert(char16_t type, const TVarRec& arg, int precision) {
        using K = TVarRec::TKind;
        const K kind = arg.Kind();
        const bool integer = kind == K::vtInteger || kind == K::vtInt64 || kind == K::vtUInt64;
        switch (type) {
            case u'D':
            case u'U':
            case u'X': {
                if (!integer) {
                    break;
                }
                bool negative = false;
                uint64_t magnitude;
                // With "%x", -1 gives "FFFFFFFF" as vtInteger and sixteen F's as vtInt64.
                if (type == u'X' || type == u'U') {
                    // Negative values show their two's complement in the argument's own width.
                    magnitude = kind == K::vtInteger ? static_cast<uint32_t>(arg.AsInt64())
                                                     : static_cast<uint64_t>(arg.AsInt64());
                } else if (kind != K::vtUInt64 && arg.AsInt64() < 0) {
                    negative = true;
                    // Negating as unsigned also works for the lowest int64, whose magnitude
                    // 9223372036854775808 has no signed form.
                    magnitude = 0 - static_cast<uint64_t>(arg.AsInt64());
                } else {
                    magnitude = static_cast<uint64_t>(arg.AsInt64());
                }
                QString digits = QString::number(magnitude, type == u'X' ? 16 : 10).toUpper();
                // The minus is added afterwards and does not count: "%.5d" with -42 gives
                // "-00042".
                if (precision > digits.size()) {
                    digits.prepend(QString(precision - digits.size(), u'0'));
                }
                return negative ? u'-' + digits : digits;
            }
            case u'E':
            case u'F':
            case u'G':
            case u'N':
            case u'M': {
                // Integer arguments are not widened to floating point; they end in InvalidFormat.
                if (kind != K::vtExtended) {
                    break;
                }
                const TFloatFormat format = type == u'E'   ? TFloatFormat::ffExponent
                                            : type == u'F' ? TFloatFormat::ffFixed
                                            : type == u'G' ? TFloatFormat::ffGeneral
                                            : type == u'N' ? TFloatFormat::ffNumber
                                                           : TFloatFormat::ffCurrency;
                if (type == u'E' || type == u'G') {  // the precision counts significant digits
                    return FloatToText(arg.AsDouble(), format, precision < 0 ? 15 : precision, 3, FSettings);
                }
                const int decimals = precision >= 0 ? precision
                                     : type == u'M' ? FSettings.CurrencyDecimals
                                                    : 2;
                // 18 is the largest precision FloatToText keeps, so numbers of up to 18 whole
                // digits stay in fixed notation; from 1e18 on the exponent form takes over.
                return FloatToText(arg.AsDouble(), format, 18, decimals, FSettings);
            }
            case u'S':
                if (kind != K::vtString && kind != K::vtChar) {
                    break;
                }
                return precision >= 0 ? arg.AsString().left(precision) : arg.AsString();
            case u'P':
                if (kind != K::vtPointer) {
                    break;
                }
                // Padded with zeros to the full pointer size, sixteen digits where pointers have
                // 64 bits. The precision is not used.
                return QStringLiteral("%1")
                    .arg(reinterpret_cast<quintptr>(arg.AsPointer()), int(sizeof(void*) * 2), 16, QChar(u'0'))
                    .toUpper();
            default:
                break;
        }
        // Each break out of the switch lands here: an unknown letter, or an argument of a kind the
        // letter does not take.
        InvalidFormat(FFormat);
    }

    const QString& FFormat;
    const TVarRec* FArgs;
    size_t FCount;
    const TFormatSettings& FSettings;
    qsizetype FPos = 0;
    size_t FArgIndex = 0;
};

}  // namespace

TFormatSettings TFormatSettings::Create() {
    return FromLocale(QLocale::system());
}

TFormatSettings TFormatSettings::Create(const QString& localeName) {
    // Turns "es-ES" into "es_ES", on a copy because replace changes the string in place.
    return FromLocale(QLocale(QString(localeName).replace(u'-', u'_')));
}

TFormatSettings TFormatSettings::Invariant() {
    // The C locale supplies the day and month names; the assignments below fix separators,
    // currency and patterns, so none of these depend on the machine's locale.
    TFormatSettings s = FromLocale(QLocale::c());
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = QChar();
    s.CurrencyString = QString(QChar(0x00A4));
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 0;
    s.CurrencyDecimals = 2;
    s.DateSeparator = u'/';
    s.TimeSeparator = u':';
    s.ShortDateFormat = u"mm/dd/yyyy"_s;
    s.LongDateFormat = u"dddd, dd mmmm yyyy"_s;
    s.ShortTimeFormat = u"hh:nn"_s;
    s.LongTimeFormat = u"hh:nn:ss"_s;
    s.TimeAMString = u"AM"_s;
    s.TimePMString = u"PM"_s;
    return s;
}

// Filled from the system locale once, when the program's globals are initialised; a later change
// of locale does not reach it by itself.
TFormatSettings FormatSettings = TFormatSettings::Create();

QString Format(const QString& format, TFormatArgs args, const TFormatSettings& settings) {
    return TFormatter(format, args, settings).Run();
}

QString FloatToStr(double value, const TFormatSettings& settings) {
    // Fifteen digits hide the binary tail: 0.1 splits into 0.10000000000000001 and is shown as
    // "0.1". The 0 leaves exponents unpadded.
    return FloatToText(value, TFloatFormat::ffGeneral, 15, 0, settings);
}

}  // namespace brv
