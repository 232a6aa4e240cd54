// Text routines of the run-time library: numbers and Booleans to and from text, the two kinds of text
// comparison (ASCII case-insensitive and locale-aware), trimming, quoting, file-name parts and replacing.
// Conversion failures raise EConvertError with the run time's own texts. All functions are reentrant.
#pragma once

#include "rtl/Format.h"

#include <QString>

#include <concepts>
#include <cstdint>

namespace brv {

// --- numbers and Booleans ----------------------------------------------------------------------------

QString IntToStr(int64_t value);

// Upper-case hex with at least `digits` digits; a negative value shows its two's complement in the
// width of its own type (IntToHex(-1, 2) is "FFFFFFFF").
QString IntToHexImpl(uint64_t value, int digits);
template <std::integral T>
QString IntToHex(T value, int digits) {
    using U = std::make_unsigned_t<T>;
    return IntToHexImpl(static_cast<U>(value), digits);
}

// Leading blanks, a sign, then decimal digits or hex digits after "$", "x" or "0x" ("$FFFFFFFF" is -1).
// Trailing characters, an empty text or a value outside the type raise EConvertError
// "'%s' is not a valid integer value".
int StrToInt(const QString& text);
int StrToIntDef(const QString& text, int defaultValue);
bool TryStrToInt(const QString& text, int& value);
int64_t StrToInt64(const QString& text);
int64_t StrToInt64Def(const QString& text, int64_t defaultValue);
bool TryStrToInt64(const QString& text, int64_t& value);

// "True" or "False" in any case, or a number (0 is false, anything else true) read with FormatSettings;
// anything else raises EConvertError "'%s' is not a valid boolean value".
bool StrToBool(const QString& text);
bool StrToBoolDef(const QString& text, bool defaultValue);
bool TryStrToBool(const QString& text, bool& value);
// "-1" and "0", or "True" and "False" when useBoolStrs.
QString BoolToStr(bool value, bool useBoolStrs = false);

// Blanks around, a sign, digits with the settings' decimal separator (no grouping), an optional exponent
// ("E" or "e", sign, digits). Other text raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const QString& text, const TFormatSettings& settings = FormatSettings);
double StrToFloatDef(const QString& text, double defaultValue,
                     const TFormatSettings& settings = FormatSettings);
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings = FormatSettings);

// What every Str... conversion does with its Try... form: the converted value, or EConvertError with
// `message` (%1 is the text); the ...Def forms give the default instead.
template <typename T, typename TryConvert>
T ConvertOrRaise(const QString& text, TryConvert tryConvert, const QString& message) {
    T value{};
    if (!tryConvert(text, value)) {
        throw EConvertError(message.arg(text));
    }
    return value;
}

template <typename T, typename TryConvert>
T ConvertOrDefault(const QString& text, TryConvert tryConvert, T defaultValue) {
    T value{};
    return tryConvert(text, value) ? value : defaultValue;
}

// --- comparison and case -----------------------------------------------------------------------------

// Ordinal comparison with a to z folded to upper case only (other letters compare by code).
int CompareText(const QString& s1, const QString& s2);
bool SameText(const QString& s1, const QString& s2);
// Locale-aware comparison (the user's collation), case-sensitive and not.
int AnsiCompareStr(const QString& s1, const QString& s2);
int AnsiCompareText(const QString& s1, const QString& s2);
bool AnsiSameText(const QString& s1, const QString& s2);

// a to z only.
QString UpperCase(const QString& text);
QString LowerCase(const QString& text);
// Every letter.
QString AnsiUpperCase(const QString& text);
QString AnsiLowerCase(const QString& text);

// Removes the characters up to and including the blank (controls and spaces).
QString Trim(const QString& text);
QString TrimLeft(const QString& text);
QString TrimRight(const QString& text);

// --- quoting -----------------------------------------------------------------------------------------

// The text between quote characters, inner quotes doubled: QuotedStr("it's") is "'it''s'".
QString AnsiQuotedStr(const QString& text, QChar quote);
QString QuotedStr(const QString& text);
// Reads a quoted text starting at `pos` (which must hold the quote): doubled quotes become one; stops
// after the closing quote, or at the end when it is missing. Returns the inner text and moves `pos` past
// what was read. When text[pos] is not the quote, returns an empty text and leaves `pos`.
QString AnsiExtractQuotedStr(const QString& text, qsizetype& pos, QChar quote);
// The inner text of a quoted text; a text that does not start with the quote comes back unchanged.
QString AnsiDequotedStr(const QString& text, QChar quote);

// --- file names (both '/' and '\' separate folders) ------------------------------------------------

QString ExtractFileName(const QString& fileName);
QString ExtractFilePath(const QString& fileName);  // with the final separator
QString ExtractFileExt(const QString& fileName);   // with the dot; empty when there is none
QString ChangeFileExt(const QString& fileName, const QString& extension);
QString IncludeTrailingPathDelimiter(const QString& path);  // adds '/' unless it ends in '/' or '\'
QString ExcludeTrailingPathDelimiter(const QString& path);

// --- replacing ---------------------------------------------------------------------------------------

// No flag: TReplaceFlags(0).
enum TReplaceFlags : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
constexpr TReplaceFlags operator|(TReplaceFlags a, TReplaceFlags b) {
    return static_cast<TReplaceFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// Replaces the first occurrence of `oldPattern` (every one with rfReplaceAll); replaced text is not
// searched again. An empty pattern changes nothing.
QString StringReplace(const QString& text, const QString& oldPattern, const QString& newPattern,
                      TReplaceFlags flags);

}  // namespace brv
