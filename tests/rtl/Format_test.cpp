/*
 * Checks the settings derived from a locale and the texts that Format and FloatToStr make with
 * them. Format takes a pattern and a braced list of arguments, matches each specifier to an
 * argument by position or index, and raises EConvertError when they do not fit. Expected texts use
 * either the Spanish settings or the invariant ones, which have a decimal point and no thousand
 * separator.
 */
#include "rtl/Format.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace brv {
namespace {

// Built on the first call and shared by the tests; one that needs other values changes a copy.
const TFormatSettings& Spanish() {
    static const TFormatSettings settings = TFormatSettings::Create(u"es-ES"_s);
    return settings;
}

// Qt's locale patterns are translated to the letters FormatDateTime uses, where m is the month and
// n the minutes. The currency numbers select a layout: 3 puts a space between amount and symbol,
// and 8 does the same behind a minus sign.
TEST(FormatSettings, SpanishLocaleGivesEuroAndSpanishNames) {
    const TFormatSettings& es = Spanish();
    EXPECT_EQ(es.DecimalSeparator, u',');
    EXPECT_EQ(es.ThousandSeparator, u'.');
    EXPECT_EQ(es.CurrencyString, u"€"_s);
    EXPECT_EQ(es.CurrencyFormat, 3);
    EXPECT_EQ(es.NegCurrFormat, 8);
    EXPECT_EQ(es.CurrencyDecimals, 2);
    EXPECT_EQ(es.LongMonthNames[0], u"enero"_s);
    EXPECT_EQ(es.LongMonthNames[11], u"diciembre"_s);
    EXPECT_EQ(es.LongDayNames[0], u"domingo"_s);  // Sunday first
    EXPECT_EQ(es.LongDayNames[3], u"miércoles"_s);
    EXPECT_EQ(es.ShortDateFormat, u"d/m/yy"_s);  // Qt's M (month) becomes m
    EXPECT_EQ(es.ShortTimeFormat, u"h:nn"_s);    // Qt's m (minutes) becomes n
    EXPECT_EQ(es.LongTimeFormat, u"h:nn:ss"_s);  // the time zone is dropped

    const TFormatSettings us = TFormatSettings::Create(u"en_US"_s);
    EXPECT_EQ(us.CurrencyString, u"$"_s);
    EXPECT_EQ(us.CurrencyFormat, 0);
    EXPECT_EQ(us.NegCurrFormat, 0);  // ($1.00)
    EXPECT_EQ(us.ShortTimeFormat, u"h:nn AMPM"_s);

    const TFormatSettings inv = TFormatSettings::Invariant();
    EXPECT_EQ(inv.DecimalSeparator, u'.');
    EXPECT_TRUE(inv.ThousandSeparator.isNull());
}

// Precision means digits for %d, with the sign not counted (-7 gives -007), decimals for %f and a
// maximum length for %s. Decimal halves go away from zero, so 0.125 gives 0.13, but 2.675 gives
// 2.67 because the nearest double lies just below it.
TEST(Format, SpecifiersAsTheRunTimeLibrary) {
    const TFormatSettings& es = Spanish();
    const TFormatSettings inv = TFormatSettings::Invariant();
    int value = 7;
    // Format runs while this table is being built, so a row that raises ends the test before
    // anything is compared. A star takes its number from the argument list ahead of the value: {4,
    // 1} prints 1 in a width of 4.
    const struct {
        QString actual, expected;
    } cases[] = {
        {Format(u"%s: %d"_s, {u"Fotos"_s, 42}, es), u"Fotos: 42"_s},
        {Format(u"%d|%d|%u"_s, {-5, int64_t(1) << 40, -1}, es), u"-5|1099511627776|4294967295"_s},
        {Format(u"%.3d|%.3d|%5d|%-5d|"_s, {7, -7, 42, 42}, es), u"007|-007|   42|42   |"_s},
        {Format(u"%x|%.4x|%x"_s, {255, 10, -1}, es), u"FF|000A|FFFFFFFF"_s},
        {Format(u"%f|%.1f|%5.2f|%.0f"_s, {1.5, 1.25, 3.14159, 0.5}, es), u"1,50|1,3| 3,14|1"_s},
        {Format(u"%.2f|%.2f|%.2f"_s, {0.125, -0.001, 2.675}, inv), u"0.13|0.00|2.67"_s},  // decimal rounding
        {Format(u"%g x %g cm"_s, {21.0, 29.7}, es), u"21 x 29,7 cm"_s},
        {Format(u"%g|%g|%g"_s, {0.1 + 0.2, 1e20, 0.00001}, inv), u"0.3|1E020|1E-005"_s},
        {Format(u"%e"_s, {1234.5}, inv), u"1.23450000000000E+003"_s},
        {Format(u"%n|%.0n"_s, {1234567.891, -1234.0}, es), u"1.234.567,89|-1.234"_s},
        {Format(u"%m|%m|%.0m"_s, {1234.5, -2.0, 3.0}, es), u"1.234,50 €|-2,00 €|3 €"_s},
        {Format(u"%1:s %0:s %s"_s, {u"a"_s, u"b"_s, u"c"_s}, es), u"b a b"_s},  // continues after the index
        // An empty index is argument 0, and the digits after the colon are the width.
        {Format(u"%:1gx%:0g cm"_s, {30.0, 20.0}, es), u"30x30 cm"_s},
        {Format(u"%:4d|%d"_s, {7, 8}, es), u"   7|8"_s},
        {Format(u"%1:gx%0:g cm"_s, {30.0, 20.0}, es), u"20x30 cm"_s},
        {Format(u"%*d|%-*s|%.*f"_s, {4, 1, 3, u"x"_s, 1, 2.25}, inv), u"   1|x  |2.3"_s},
        {Format(u"%.8s|%.3s|%s"_s, {u"Distribuidor"_s, u"ab"_s, u'Z'}, es), u"Distribu|ab|Z"_s},
        {Format(u"100%% %s"_s, {"hecho"}, es), u"100% hecho"_s},
        {Format(u"%p"_s, {static_cast<const void*>(nullptr)}, es), QString(sizeof(void*) * 2, u'0')},
        {Format(u"%D %S"_s, {3, u"x"_s}, es), u"3 x"_s},  // type letters in either case
        {Format(u"%d"_s, {value}, es), u"7"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(Format, MoneyPatternsFollowTheSettings) {
    TFormatSettings s = Spanish();
    s.CurrencyFormat = 1;  // the program's euro settings: amount followed directly by the symbol
    // Negative amounts have their own layout, so -12,50 € keeps its space although the positive
    // form above has none.
    s.NegCurrFormat = 8;
    EXPECT_EQ(Format(u"%m"_s, {12.5}, s), u"12,50€"_s);
    EXPECT_EQ(Format(u"%m"_s, {-12.5}, s), u"-12,50 €"_s);
    // The layout number decides the place of sign or brackets, symbol and space together.
    const struct {
        int neg;
        const char16_t* expected;
    } negatives[] = {{0, u"(€1,00)"}, {4, u"(1,00€)"}, {10, u"1,00 €-"}, {12, u"€ -1,00"}, {15, u"(1,00 €)"}};
    for (const auto& c : negatives) {
        s.NegCurrFormat = static_cast<uint8_t>(c.neg);
        EXPECT_EQ(Format(u"%m"_s, {-1.0}, s), QString::fromUtf16(c.expected)) << c.neg;
    }
}

// The patterns cover a type that does not match, an argument or index beyond the list, a missing
// or unknown type letter, and a star whose width argument is text.
TEST(Format, MismatchesAndMissingArgumentsRaise) {
    // Each format is given the one argument "x".
    const QString formats[] = {u"%d"_s, u"%f"_s, u"%p"_s, u"%s %s"_s, u"%5:s"_s,
                               u"%"_s,  u"%5"_s, u"%k"_s, u"%*s"_s,   u"%.s%99999999s"_s};
    for (const QString& f : formats) {
        try {
            Format(f, {u"x"_s}, Spanish());
            ADD_FAILURE() << f.toStdString() << " did not raise";
        } catch (const EConvertError& e) {
            // The message quotes the whole pattern, not just the specifier that failed.
            EXPECT_EQ(e.Message(), u"Format '%1' invalid or incompatible with argument"_s.arg(f));
        }
    }
    // Numbers are not converted between kinds: an integer is refused by %f just as a fraction is
    // by %d.
    EXPECT_THROW(Format(u"%s"_s, {true}), EConvertError);  // Booleans match no specifier
    EXPECT_THROW(Format(u"%f"_s, {1}), EConvertError);     // integers are not floats
    EXPECT_THROW(Format(u"%d"_s, {1.5}), EConvertError);
}

// Rounding to 15 significant digits turns 0.1 + 0.2 into 0,3. A number with 15 digits before the
// comma is still written out, while 1e15, which needs 16, gets an exponent; on the small side
// 0.0001 stays plain and 1e-5 does not.
TEST(FloatToStr, FifteenSignificantDigitsInTheShortestForm) {
    TFormatSettings zuvo = Spanish();
    zuvo.ThousandSeparator = QChar();
    const struct {
        double value;
        const char16_t* expected;
    } cases[] = {{12.5, u"12,5"},     {3.0, u"3"},
                 {-0.75, u"-0,75"},   {0.1 + 0.2, u"0,3"},
                 {1e15, u"1E15"},     {1e-5, u"1E-5"},
                 {0.0001, u"0,0001"}, {123456789012345.0, u"123456789012345"},
                 {0.0, u"0"},         {2.0 / 3.0, u"0,666666666666667"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FloatToStr(c.value, zuvo), QString::fromUtf16(c.expected)) << c.value;
    }
}

}  // namespace
}  // namespace brv
