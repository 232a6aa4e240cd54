/*
 * Converts integers, floats and Booleans to and from text, and compares, trims, quotes, splits and
 * replaces text. Each Try... conversion reports failure through its result and writes its output
 * only on success; the raising and Def forms pass it as a lambda to ConvertOrRaise or
 * ConvertOrDefault, so the integer syntax lives only in ParseInteger and the float syntax only in
 * TryStrToFloat. Boolean parsing goes through the float parser first. File names are split at
 * LastDelimiter, whose -1 for "none" plus 1 is the start of the text.
 */
#include "rtl/SysUtils.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace brv {

namespace {

// Gives 0 to 15, or -1 for any other character. Letters pass whatever the base is, so ParseInteger
// must also refuse a digit that is not below its base.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

// The integer syntax of the run time. `bits` is 32 or 64: a decimal value must fit the signed type, a hex
// value the unsigned one (and is then taken as its two's complement).
bool ParseInteger(const QString& text, int bits, int64_t& value) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Only spaces are skipped, not tabs, and nothing skips trailing ones, so "12 " fails in the
    // digit loop.
    while (i < n && text[i] == u' ') {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // The sign comes before the prefix: "-$10" is -16, while "$-10" fails on the minus.
    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A text of only blanks, a sign or a prefix ends here, since no digit follows.
    if (i >= n) {
        return false;
    }
    // For 32 bits signedMax is 2147483647. A negative decimal may be one larger in magnitude, so
    // "-2147483648" passes and "2147483648" does not.
    const uint64_t unsignedMax = bits == 32 ? 0xFFFFFFFFull : ~0ull;
    const uint64_t signedMax = unsignedMax >> 1;
    const uint64_t limit = base == 16 ? unsignedMax : signedMax + (negative ? 1 : 0);
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0 || digit >= base) {
            return false;
        }
        // Tested before multiplying, because the 64-bit product could wrap around unnoticed. With
        // limit 2147483647 and digit 8 the quotient is 214748363, so 214748364 followed by 8 is
        // refused; followed by 7 it fits.
        if (magnitude > (limit - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) {
            return false;
        }
        magnitude = magnitude * base + digit;
    }
    // Unsigned negation wraps by definition, so the smallest value needs no case of its own.
    if (negative) {
        magnitude = 0 - magnitude;
    }
    // Going through uint32_t and int32_t extends the sign from bit 31: $FFFFFFFF becomes -1, not
    // 4294967295.
    value =
        bits == 32 ? static_cast<int32_t>(static_cast<uint32_t>(magnitude)) : static_cast<int64_t>(magnitude);
    return true;
}

const QString kInvalidInteger = u"'%1' is not a valid integer value"_s;

bool IsAsciiLetterToFold(char16_t c, char16_t from) {
    return c >= from && c <= from + 25;
}

// Shifts only the 26 letters that start at `from`: with 'a' and -32, 'b' (98) becomes 'B' (66).
// Accented letters stay as they are.
QString MapAscii(const QString& text, char16_t from, int delta) {
    QString result = text;
    for (QChar& c : result) {
        if (IsAsciiLetterToFold(c.unicode(), from)) {
            c = QChar(static_cast<char16_t>(c.unicode() + delta));
        }
    }
    return result;
}

bool IsPathDelimiter(QChar c) {
    return c == u'/' || c == u'\\';
}

qsizetype LastDelimiter(const QString& fileName) {
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        if (IsPathDelimiter(fileName[i])) {
            return i;
        }
    }
    return -1;
}

// Position of the extension's dot, or -1.
qsizetype ExtensionDot(const QString& fileName) {
    // A dot counts only after the last delimiter: in "dir.d/file" the dot at 3 lies before the
    // slash at 5, so there is no extension. A leading dot counts, so ".cfg" is all extension.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > LastDelimiter(fileName) ? dot : -1;
}

}  // namespace

QString IntToStr(int64_t value) {
    return QString::number(value);
}

// `digits` is a minimum: 255 with 4 gives "00FF", and a longer number is not cut.
QString IntToHexImpl(uint64_t value, int digits) {
    QString text = QString::number(value, 16).toUpper();
    if (digits > text.size()) {
        text.prepend(QString(digits - text.size(), u'0'));
    }
    return text;
}

bool TryStrToInt(const QString& text, int& value) {
    int64_t v = 0;
    if (!ParseInteger(text, 32, v)) {
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

int StrToInt(const QString& text) {
    return ConvertOrRaise<int>(
        text, [](const QString& t, int& v) { return TryStrToInt(t, v); }, kInvalidInteger);
}

int StrToIntDef(const QString& text, int defaultValue) {
    return ConvertOrDefault(
        text, [](const QString& t, int& v) { return TryStrToInt(t, v); }, defaultValue);
}

bool TryStrToInt64(const QString& text, int64_t& value) {
    return ParseInteger(text, 64, value);
}

int64_t StrToInt64(const QString& text) {
    return ConvertOrRaise<int64_t>(
        text, [](const QString& t, int64_t& v) { return TryStrToInt64(t, v); }, kInvalidInteger);
}

int64_t StrToInt64Def(const QString& text, int64_t defaultValue) {
    return ConvertOrDefault(
        text, [](const QString& t, int64_t& v) { return TryStrToInt64(t, v); }, defaultValue);
}

// Numbers come first, so "-1" and "2e3" are true. Blanks around a number are accepted, but not
// around the words, because SameText compares the whole text.
bool TryStrToBool(const QString& text, bool& value) {
    double number = 0.0;
    if (TryStrToFloat(text, number)) {
        value = number != 0.0;
        return true;
    }
    if (SameText(text, u"True"_s)) {
        value = true;
        return true;
    }
    if (SameText(text, u"False"_s)) {
        value = false;
        return true;
    }
    return false;
}

bool StrToBool(const QString& text) {
    return ConvertOrRaise<bool>(
        text, [](const QString& t, bool& v) { return TryStrToBool(t, v); },
        u"'%1' is not a valid boolean value"_s);
}

bool StrToBoolDef(const QString& text, bool defaultValue) {
    return ConvertOrDefault(
        text, [](const QString& t, bool& v) { return TryStrToBool(t, v); }, defaultValue);
}

QString BoolToStr(bool value, bool useBoolStrs) {
    if (useBoolStrs) {
        return value ? u"True"_s : u"False"_s;
    }
    // Both texts read back through TryStrToBool as the value they came from.
    return value ? u"-1"_s : u"0"_s;
}

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings) {
    // Copies the number into ASCII with '.' as the decimal point, checking the syntax on the way.
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i].unicode() <= u' ') {
        ++i;
    }
    std::string ascii;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        // A plus is accepted but not copied, because std::from_chars refuses a leading one.
        ascii += text[i] == u'-' ? "-" : "";
        ++i;
    }
    int mantissaDigits = 0;
    // Copies a run of digits and moves i past it. The count adds up over calls, so one digit on
    // either side of the separator is enough, but a lone separator is not.
    auto digits = [&](int& count) {
        while (i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9') {
            ascii += static_cast<char>(text[i].unicode());
            ++count;
            ++i;
        }
    };
    digits(mantissaDigits);
    if (i < n && text[i] == settings.DecimalSeparator) {
        ascii += '.';
        ++i;
        digits(mantissaDigits);
    }
    if (mantissaDigits == 0) {
        return false;
    }
    bool negativeExponent = false;
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ascii += 'e';
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+')) {
            negativeExponent = text[i] == u'-';
            ascii += negativeExponent ? "-" : "";
            ++i;
        }
        int exponentDigits = 0;
        digits(exponentDigits);
        // An exponent mark needs a digit after it: "1e" and "1e+" fail instead of being read as 1.
        if (exponentDigits == 0) {
            return false;
        }
    }
    while (i < n && text[i].unicode() <= u' ') {
        ++i;
    }
    if (i < n) {
        return false;
    }
    double result = 0.0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), result);
    // from_chars reports too large and too small with the same code and leaves `result` unchanged,
    // so the exponent's sign decides: "1e999" fails and "1e-999" gives 0.
    if (error == std::errc::result_out_of_range) {
        if (!negativeExponent) {
            return false;  // overflow
        }
        result = 0.0;  // underflow
    } else if (error != std::errc() || end != ascii.data() + ascii.size()) {
        return false;
    }
    value = result;
    return true;
}

double StrToFloat(const QString& text, const TFormatSettings& settings) {
    return ConvertOrRaise<double>(
        text, [&](const QString& t, double& v) { return TryStrToFloat(t, v, settings); },
        u"'%1' is not a valid floating point value"_s);
}

double StrToFloatDef(const QString& text, double defaultValue, const TFormatSettings& settings) {
    return ConvertOrDefault(
        text, [&](const QString& t, double& v) { return TryStrToFloat(t, v, settings); }, defaultValue);
}

// Both sides are folded to upper case, so '_' (95) sorts after 'z', which counts as 'Z' (90). When
// one text begins the other, the shorter sorts first: "ab" against "ABC" gives -1.
int CompareText(const QString& s1, const QString& s2) {
    const qsizetype n = std::min(s1.size(), s2.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t a = s1[i].unicode();
        char16_t b = s2[i].unicode();
        if (IsAsciiLetterToFold(a, u'a')) {
            a -= 32;
        }
        if (IsAsciiLetterToFold(b, u'a')) {
            b -= 32;
        }
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    return s1.size() == s2.size() ? 0 : (s1.size() < s2.size() ? -1 : 1);
}

// Folding maps one code unit to one, so texts of different length cannot be equal and need no
// scan.
bool SameText(const QString& s1, const QString& s2) {
    return s1.size() == s2.size() && CompareText(s1, s2) == 0;
}

int AnsiCompareStr(const QString& s1, const QString& s2) {
    return QString::localeAwareCompare(s1, s2);
}

// Folding also covers letters outside ASCII, which CompareText compares by code.
int AnsiCompareText(const QString& s1, const QString& s2) {
    return QString::localeAwareCompare(s1.toCaseFolded(), s2.toCaseFolded());
}

bool AnsiSameText(const QString& s1, const QString& s2) {
    return AnsiCompareText(s1, s2) == 0;
}

QString UpperCase(const QString& text) {
    return MapAscii(text, u'a', -32);
}
QString LowerCase(const QString& text) {
    return MapAscii(text, u'A', 32);
}
QString AnsiUpperCase(const QString& text) {
    return text.toUpper();
}
QString AnsiLowerCase(const QString& text) {
    return text.toLower();
}

QString TrimLeft(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].unicode() <= u' ') {
        ++i;
    }
    return text.mid(i);
}

QString TrimRight(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text[n - 1].unicode() <= u' ') {
        --n;
    }
    return text.left(n);
}

QString Trim(const QString& text) {
    return TrimLeft(TrimRight(text));
}

QString AnsiQuotedStr(const QString& text, QChar quote) {
    QString inner = text;
    // Inner quotes are doubled before the outer ones are added; the other way round, the outer
    // ones would be doubled too.
    inner.replace(quote, QString(2, quote));
    return quote + inner + quote;
}

QString QuotedStr(const QString& text) {
    return AnsiQuotedStr(text, u'\'');
}

// Reading "'it''s',x" from 0 returns "it's" and leaves `pos` at 7, on the comma.
QString AnsiExtractQuotedStr(const QString& text, qsizetype& pos, QChar quote) {
    if (pos >= text.size() || text[pos] != quote) {
        return QString();
    }
    QString result;
    qsizetype i = pos + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            // Both quotes of a pair are skipped together, or the second would be taken for the
            // closing one.
            if (i + 1 < text.size() && text[i + 1] == quote) {
                result += quote;
                i += 2;
                continue;
            }
            ++i;  // the closing quote
            break;
        }
        result += text[i++];
    }
    pos = i;
    return result;
}

QString AnsiDequotedStr(const QString& text, QChar quote) {
    // `pos` stays 0 when the text does not open with the quote. For "'a'b" it stops at 3 of 4, so
    // the text comes back whole.
    qsizetype pos = 0;
    const QString inner = AnsiExtractQuotedStr(text, pos, quote);
    // Only a text that is one complete quoted string loses its quotes.
    if (pos == 0 || pos != text.size() || text.size() < 2 || text.back() != quote) {
        return text;
    }
    return inner;
}

// Without a delimiter this is the whole text and ExtractFilePath is empty. The path followed by
// the name gives the input again.
QString ExtractFileName(const QString& fileName) {
    return fileName.mid(LastDelimiter(fileName) + 1);
}

QString ExtractFilePath(const QString& fileName) {
    return fileName.left(LastDelimiter(fileName) + 1);
}

QString ExtractFileExt(const QString& fileName) {
    const qsizetype dot = ExtensionDot(fileName);
    return dot < 0 ? QString() : fileName.mid(dot);
}

// `extension` must bring its own dot, and an empty one removes the old extension: "a.tar.gz" with
// ".zip" gives "a.tar.zip".
QString ChangeFileExt(const QString& fileName, const QString& extension) {
    const qsizetype dot = ExtensionDot(fileName);
    return (dot < 0 ? fileName : fileName.left(dot)) + extension;
}

// The empty test must come first, because back() needs a character. An empty path becomes "/".
QString IncludeTrailingPathDelimiter(const QString& path) {
    return !path.isEmpty() && IsPathDelimiter(path.back()) ? path : path + u'/';
}

// Removes one delimiter at most: "a//" becomes "a/", and "/" becomes empty.
QString ExcludeTrailingPathDelimiter(const QString& path) {
    return !path.isEmpty() && IsPathDelimiter(path.back()) ? path.chopped(1) : path;
}

QString StringReplace(const QString& text, const QString& oldPattern, const QString& newPattern,
                      TReplaceFlags flags) {
    // An empty pattern would otherwise be found at position 0 and newPattern inserted there.
    if (oldPattern.isEmpty()) {
        return text;
    }
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString result = text;
    if (flags & rfReplaceAll) {
        return result.replace(oldPattern, newPattern, cs);
    }
    const qsizetype at = result.indexOf(oldPattern, 0, cs);
    return at < 0 ? result : result.replace(at, oldPattern.size(), newPattern);
}

}  // namespace brv
