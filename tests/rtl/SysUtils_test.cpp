/*
 * Pins down conversions between text and numbers or booleans, and helpers for comparing, trimming,
 * quoting, file names and replacing. The conversion tests go through accepted texts and then
 * refused ones, whose exception message must quote the input. ADD_FAILURE inside a try reports a
 * text that was wrongly accepted, and the loop goes on with the next. StrToFloat is given its
 * format settings as an argument, while the StrToBool test sets the global FormatSettings and puts
 * a default one back at its end.
 */
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace brv {
namespace {

// Hexadecimal text may fill all 32 bits, so $FFFFFFFF reads as -1. The lowest int is written as
// -2147483647 - 1 because 2147483648 does not fit an int before the minus is applied.
TEST(StrToInt, AcceptsTheRunTimeSyntax) {
    const struct {
        const char16_t* text;
        int expected;
    } cases[] = {{u"42", 42},
                 {u" 12", 12},
                 {u"-7", -7},
                 {u"+3", 3},
                 {u"$1F", 31},
                 {u"0x1F", 31},
                 {u"x1f", 31},
                 {u"-$10", -16},
                 {u"2147483647", 2147483647},
                 {u"-2147483648", -2147483647 - 1},
                 {u"$FFFFFFFF", -1},
                 {u"007", 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(StrToInt(QString::fromUtf16(c.text)), c.expected)
            << QString::fromUtf16(c.text).toStdString();
    }
    EXPECT_EQ(StrToInt64(u"9223372036854775807"_s), INT64_MAX);
    // In 64 bits the same digits leave the sign bit clear and stay positive.
    EXPECT_EQ(StrToInt64(u"$FFFFFFFF"_s), 0xFFFFFFFFll);
}

// Leading spaces are accepted but trailing ones and a leading tab are not, and a full-width digit
// does not count as a digit. $100000000 needs a 33rd bit and is refused.
TEST(StrToInt, RejectsEverythingElseWithTheRunTimeText) {
    const char16_t* bad[] = {u"",    u" ",          u"12 ",         u"1.5",       u"abc", u"$",
                             u"0x",  u"--1",        u"1e3",         u"１",        u"$1G", u"- 1",
                             u"\t1", u"2147483648", u"-2147483649", u"$100000000"};
    for (const char16_t* b : bad) {
        const QString text = QString::fromUtf16(b);
        try {
            StrToInt(text);
            ADD_FAILURE() << text.toStdString() << " was accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), u"'%1' is not a valid integer value"_s.arg(text));
        }
        EXPECT_EQ(StrToIntDef(text, -99), -99);
    }
    EXPECT_THROW(StrToInt64(u"9223372036854775808"_s), EConvertError);
    // A failed try must leave the caller's variable as it was.
    int untouched = 5;
    EXPECT_FALSE(TryStrToInt(u"x"_s, untouched));
    EXPECT_EQ(untouched, 5);
}

TEST(StrToBool, WordsInAnyCaseAndNumbers) {
    // With Spanish settings the comma is the decimal separator, so "0,0" is a zero and false,
    // while "1.5" is refused.
    FormatSettings = TFormatSettings::Create(u"es-ES"_s);
    const struct {
        const char16_t* text;
        bool expected;
    } cases[] = {{u"true", true}, {u"FALSE", false}, {u"True", true}, {u"0", false},
                 {u"1", true},    {u"-1", true},     {u"0,0", false}, {u" 2 ", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(StrToBool(QString::fromUtf16(c.text)), c.expected)
            << QString::fromUtf16(c.text).toStdString();
    }
    for (const QString& bad : {u"yes"_s, u""_s, u"truee"_s, u"1.5"_s}) {
        try {
            StrToBool(bad);
            ADD_FAILURE() << bad.toStdString() << " was accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), u"'%1' is not a valid boolean value"_s.arg(bad));
        }
    }
    // The word "no" is not recognised, so the default comes back, even though it is true.
    EXPECT_TRUE(StrToBoolDef(u"no"_s, true));
    EXPECT_EQ(BoolToStr(true), u"-1"_s);
    EXPECT_EQ(BoolToStr(false, true), u"False"_s);
    // The settings are global, so leaving the Spanish ones would change what later tests in the
    // process see.
    FormatSettings = TFormatSettings::Create();
}

TEST(StrToFloat, UsesTheGivenDecimalSeparator) {
    const TFormatSettings es = TFormatSettings::Create(u"es-ES"_s);
    const TFormatSettings inv = TFormatSettings::Invariant();
    EXPECT_DOUBLE_EQ(StrToFloat(u"12,5"_s, es), 12.5);
    EXPECT_DOUBLE_EQ(StrToFloat(u"12.5"_s, inv), 12.5);
    // Blanks are allowed at both ends here, unlike in StrToInt; -1.5 times 100 gives -150.
    EXPECT_DOUBLE_EQ(StrToFloat(u" -1,5E2 "_s, es), -150.0);
    EXPECT_DOUBLE_EQ(StrToFloat(u",5"_s, es), 0.5);
    EXPECT_DOUBLE_EQ(StrToFloat(u"1e-400"_s, inv), 0.0);  // underflow reads as 0
    // Thousands separators are not accepted, and an exponent needs digits. Overflow (1e999)
    // raises, whereas underflow above gives 0.
    for (const QString& bad : {u"12.5"_s, u"1.234,5"_s, u""_s, u","_s, u"1e"_s, u"1e999"_s, u"abc"_s}) {
        try {
            StrToFloat(bad, es);
            ADD_FAILURE() << bad.toStdString() << " was accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), u"'%1' is not a valid floating point value"_s.arg(bad));
        }
    }
    EXPECT_DOUBLE_EQ(StrToFloatDef(u"12,5"_s, 7.0, inv), 7.0);
}

TEST(TextHelpers, ComparisonCaseAndTrimming) {
    EXPECT_TRUE(SameText(u"Producto"_s, u"PRODUCTO"_s));
    EXPECT_FALSE(SameText(u"año"_s, u"AÑO"_s));  // only a to z fold
    EXPECT_TRUE(AnsiSameText(u"año"_s, u"AÑO"_s));
    EXPECT_LT(CompareText(u"abc"_s, u"ABD"_s), 0);
    // '_' is 95, between 'Z' (90) and 'a' (97), so folding to lower case instead would turn the
    // sign round.
    EXPECT_GT(CompareText(u"_"_s, u"a"_s), 0);  // '_' sorts after the folded 'A'
    EXPECT_EQ(UpperCase(u"año"_s), u"AñO"_s);
    EXPECT_EQ(AnsiUpperCase(u"año"_s), u"AÑO"_s);
    EXPECT_EQ(LowerCase(u"ÁB"_s), u"Áb"_s);
    EXPECT_EQ(Trim(u"\t x y \r\n"_s), u"x y"_s);
    EXPECT_EQ(TrimLeft(u"  x "_s), u"x "_s);
    EXPECT_EQ(TrimRight(u"  x "_s), u"  x"_s);
    EXPECT_EQ(IntToHex(255, 4), u"00FF"_s);
    // The digit count is a minimum, never a cut: a negative int shows its full 8 digits and an
    // int64 its 16.
    EXPECT_EQ(IntToHex(-1, 2), u"FFFFFFFF"_s);
    EXPECT_EQ(IntToHex(int64_t(-1), 2), u"FFFFFFFFFFFFFFFF"_s);
}

TEST(TextHelpers, Quoting) {
    EXPECT_EQ(QuotedStr(u"it's"_s), u"'it''s'"_s);
    EXPECT_EQ(AnsiQuotedStr(u"a\"b"_s, u'"'), u"\"a\"\"b\""_s);
    EXPECT_EQ(AnsiDequotedStr(u"\"a\"\"b\""_s, u'"'), u"a\"b"_s);
    EXPECT_EQ(AnsiDequotedStr(u"plain"_s, u'"'), u"plain"_s);
    // Without a closing quote the text comes back whole, its opening quote included.
    EXPECT_EQ(AnsiDequotedStr(u"\"open"_s, u'"'), u"\"open"_s);
    // The position starts on the opening quote at 1 and ends just past the closing one at 6, so it
    // is 7; the doubled quote at 3 and 4 does not end the text.
    qsizetype pos = 1;
    EXPECT_EQ(AnsiExtractQuotedStr(u"x'a''b'c"_s, pos, u'\''), u"a'b"_s);
    EXPECT_EQ(pos, 7);
}

// An extension starts at the last dot of the file name, so the dot in dir.d does not count and
// a.tar.gz loses only .gz.
TEST(TextHelpers, FileNamePartsWithBothSeparators) {
    const struct {
        const char16_t *name, *file, *path, *ext, *changed;
    } cases[] = {
        {u"/home/u/foto.jpg", u"foto.jpg", u"/home/u/", u".jpg", u"/home/u/foto.png"},
        {u"Cliparts\\Marcos\\m1.clip", u"m1.clip", u"Cliparts\\Marcos\\", u".clip",
         u"Cliparts\\Marcos\\m1.png"},
        {u"dir.d/archivo", u"archivo", u"dir.d/", u"", u"dir.d/archivo.png"},
        {u"a.tar.gz", u"a.tar.gz", u"", u".gz", u"a.tar.png"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(ExtractFileName(name), QString::fromUtf16(c.file));
        EXPECT_EQ(ExtractFilePath(name), QString::fromUtf16(c.path));
        EXPECT_EQ(ExtractFileExt(name), QString::fromUtf16(c.ext));
        EXPECT_EQ(ChangeFileExt(name, u".png"_s), QString::fromUtf16(c.changed));
    }
    EXPECT_EQ(IncludeTrailingPathDelimiter(u"/tmp"_s), u"/tmp/"_s);
    // A trailing backslash already counts as a delimiter, so no slash is added.
    EXPECT_EQ(IncludeTrailingPathDelimiter(u"C\\x\\"_s), u"C\\x\\"_s);
    EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/tmp/"_s), u"/tmp"_s);
}

TEST(TextHelpers, StringReplaceFlags) {
    EXPECT_EQ(StringReplace(u"a-A-a"_s, u"a"_s, u"x"_s, TReplaceFlags(0)), u"x-A-a"_s);
    EXPECT_EQ(StringReplace(u"a-A-a"_s, u"a"_s, u"x"_s, rfReplaceAll), u"x-A-x"_s);
    EXPECT_EQ(StringReplace(u"a-A-a"_s, u"a"_s, u"x"_s, rfReplaceAll | rfIgnoreCase), u"x-x-x"_s);
    // Ignoring case does not imply replacing all: [price] would match too but stays.
    EXPECT_EQ(StringReplace(u"[PRICE] y [price]"_s, u"[PRICE]"_s, u"5 €"_s, rfIgnoreCase),
              u"5 € y [price]"_s);
    EXPECT_EQ(StringReplace(u"aa"_s, u"a"_s, u"aa"_s, rfReplaceAll), u"aaaa"_s);  // no re-scan
    // An empty search text matches nothing and leaves the input as it is.
    EXPECT_EQ(StringReplace(u"abc"_s, u""_s, u"x"_s, rfReplaceAll), u"abc"_s);
}

}  // namespace
}  // namespace brv
