// Number, money and date conventions (TFormatSettings) and the printf-like Format of the run-time library.
// Format takes its arguments as a list of tagged values, so a specifier that does not match its argument,
// or a missing argument, raises EConvertError instead of reading garbage: format texts come from the
// downloaded string table and are outside input.
// The process-wide FormatSettings is written once at start-up and only read afterwards (no lock).
#pragma once

#include "rtl/Exceptions.h"

#include <QChar>
#include <QString>

#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>

namespace brv {

struct TFormatSettings {
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator;  // a null QChar: no grouping
    QString CurrencyString;
    // Positive money: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $" ($ = CurrencyString).
    uint8_t CurrencyFormat = 0;
    // Negative money: 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-",
    // 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
    uint8_t NegCurrFormat = 0;
    uint8_t CurrencyDecimals = 2;
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    // Date and time formats in FormatDateTime's letters; '/' and ':' stand for the separators above.
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    std::array<QString, 12> ShortMonthNames;  // January first
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames;  // Sunday first
    std::array<QString, 7> LongDayNames;
    // Two-digit years read from text fall within the 100 years that start this many years before the
    // current one.
    int TwoDigitYearCenturyWindow = 50;

    // The user's locale (QLocale::system()).
    static TFormatSettings Create();
    // A named locale ("es-ES", "es_ES", "en_US", ...); an unknown name gives the C locale's settings.
    static TFormatSettings Create(const QString& localeName);
    // The fixed form for files: '.' decimal, no grouping, English names, month/day/year dates.
    static TFormatSettings Invariant();
};

// The process-wide settings: the user's locale at start; the settings unit later puts its money
// conventions into it.
extern TFormatSettings FormatSettings;

// One argument of Format, tagged with its kind.
class TVarRec {
public:
    enum class TKind { vtInteger, vtInt64, vtUInt64, vtExtended, vtBoolean, vtChar, vtString, vtPointer };

    template <std::integral T>
    TVarRec(T value) {
        if constexpr (std::same_as<T, bool>) {
            FKind = TKind::vtBoolean;
            FInt = value ? 1 : 0;
        } else if constexpr (std::same_as<T, char>) {
            FKind = TKind::vtChar;
            FString = QString(QChar(static_cast<char16_t>(static_cast<unsigned char>(value))));
        } else if constexpr (std::same_as<T, char16_t>) {
            FKind = TKind::vtChar;
            FString = QString(QChar(value));
        } else if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) {
            FKind = TKind::vtInteger;
            FInt = value;
        } else if constexpr (std::is_signed_v<T> || sizeof(T) < 8) {
            FKind = TKind::vtInt64;
            FInt = static_cast<int64_t>(value);
        } else {
            FKind = TKind::vtUInt64;
            FInt = static_cast<int64_t>(value);
        }
    }
    TVarRec(double value) : FKind(TKind::vtExtended), FDouble(value) {}
    TVarRec(float value) : FKind(TKind::vtExtended), FDouble(value) {}
    TVarRec(QChar value) : FKind(TKind::vtChar), FString(value) {}
    TVarRec(const QString& value) : FKind(TKind::vtString), FString(value) {}
    TVarRec(QStringView value) : FKind(TKind::vtString), FString(value.toString()) {}
    TVarRec(const char* value) : FKind(TKind::vtString), FString(QString::fromUtf8(value)) {}
    TVarRec(const char16_t* value) : FKind(TKind::vtString), FString(QString::fromUtf16(value)) {}
    TVarRec(const void* value) : FKind(TKind::vtPointer), FPointer(value) {}
    TVarRec(std::nullptr_t) : FKind(TKind::vtPointer) {}

    TKind Kind() const { return FKind; }
    int64_t AsInt64() const { return FInt; }
    double AsDouble() const { return FDouble; }
    const QString& AsString() const { return FString; }
    const void* AsPointer() const { return FPointer; }

private:
    TKind FKind;
    int64_t FInt = 0;
    double FDouble = 0.0;
    QString FString;
    const void* FPointer = nullptr;
};

using TFormatArgs = std::initializer_list<TVarRec>;

// Format as the run-time library's: "%" [index ":"] ["-"] [width] ["." precision] type, where index,
// width and precision may be "*" (taken from the next argument, an integer); an empty index before the
// colon means argument 0 (so in "%:1g" the 1 is the width). Types: d u x (integers; x
// upper-case hex; precision = minimum digits), e f g n m (numbers; f n m default to 2 decimals, m to the
// settings' currency decimals; g and e to 15 significant digits), s (text, char; precision = maximum
// length), p (pointer) and "%%". Decimals are rounded half away from zero on the decimal digits.
// Raises EConvertError "Format '%s' invalid or incompatible with argument" on a malformed specifier, a
// missing argument or an argument of the wrong kind.
QString Format(const QString& format, TFormatArgs args, const TFormatSettings& settings = FormatSettings);

// 15 significant digits, the shortest general form ("12,5", "3", "1E20").
QString FloatToStr(double value, const TFormatSettings& settings = FormatSettings);

}  // namespace brv
