// test-main: gui
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RichTextEditing.h"
#include "platform/richtext/RichTextUnits.h"
#include "platform/richtext/RtfWriter.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace brv {
namespace {

// What a document holds, one line per block and per fragment, naming only the properties it sets.
QString Describe(const QTextCharFormat& f) {
    // hasProperty separates a property that is switched off from one never set: \b0 gives "b0",
    // while text that never mentions bold gives nothing.
    QStringList parts;
    if (f.hasProperty(QTextFormat::FontFamilies))
        parts << "font=" + f.fontFamilies().toStringList().join('|');
    if (f.hasProperty(QTextFormat::FontPointSize))
        parts << QString("pt=%1").arg(f.fontPointSize());
    if (f.hasProperty(QTextFormat::FontWeight))
        parts << (f.fontWeight() >= QFont::Bold ? "b" : "b0");
    if (f.hasProperty(QTextFormat::FontItalic))
        parts << (f.fontItalic() ? "i" : "i0");
    if (f.hasProperty(QTextFormat::TextUnderlineStyle))
        parts << (f.fontUnderline() ? "u" : "u0");
    if (f.hasProperty(QTextFormat::FontStrikeOut))
        parts << (f.fontStrikeOut() ? "s" : "s0");
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        parts << "fg=" + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        parts << "bg=" + f.background().color().name();
    return parts.join(' ');
}

QString Describe(const QTextBlockFormat& f) {
    QStringList parts;
    // The numbers are Qt's flags: 1 left, 2 right, 4 centred, 8 justified. A block with no
    // alignment set reports left, so this part is present for each block.
    parts << QString("align=%1").arg(int(f.alignment() & Qt::AlignHorizontal_Mask));
    // Lengths are turned back from layout units into twips, so the expected lines can quote the
    // numbers of the rich text: \li720 shows as li=720tw.
    const std::pair<const char*, double> lengths[] = {{"li", f.leftMargin()},
                                                      {"ri", f.rightMargin()},
                                                      {"fi", f.textIndent()},
                                                      {"sb", f.topMargin()},
                                                      {"sa", f.bottomMargin()}};
    for (const auto& [name, units] : lengths) {
        // A length of zero is left out, so one set to 0 and one never set look the same here.
        if (units != 0)
            parts << QString("%1=%2tw").arg(name).arg(LayoutUnitsToTwips(units));
    }
    // The first number is Qt's height type: 1 proportional in percent, 2 fixed, 3 minimum, the
    // last two in layout units. \sl-300 is exactly 300 twips, 300 * 254 / 1440 = 52.92, and prints
    // as lh=2:52.92.
    if (f.lineHeightType() != QTextBlockFormat::SingleHeight)
        parts << QString("lh=%1:%2").arg(f.lineHeightType()).arg(f.lineHeight(), 0, 'f', 2);
    return parts.join(' ');
}

std::string Lines(const QStringList& lines) {
    return lines.join('\n').toStdString();
}

std::string Describe(const QTextDocument& document) {
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The braces hold the character format of the paragraph itself, which an empty paragraph
        // has too. The text follows, one indented line per run of equal format.
        lines << "[" + Describe(block.blockFormat()) + "] {" + Describe(block.charFormat()) + "}";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            lines << "  '" + it.fragment().text() + "' " + Describe(it.fragment().charFormat());
        }
    }
    return Lines(lines);
}

// Goes through LoadRichText, which takes both rich and plain text, whereas ReadRtf accepts only
// rich text.
std::string Read(const QByteArray& rtf) {
    QTextDocument document;
    LoadRichText(rtf, document);
    return Describe(document);
}

// Reading gives the expected document; writing it and reading that back gives the same document again.
struct TSample {
    const char* Name;
    QByteArray Rtf;
    // The lines Describe must give, in its exact form, including the space left after a fragment
    // with no properties.
    QStringList Expected;
};

class RtfSamples : public testing::TestWithParam<TSample> {};

TEST_P(RtfSamples, ReadAndRoundTrip) {
    const TSample& sample = GetParam();
    QTextDocument document;
    LoadRichText(sample.Rtf, document);
    EXPECT_EQ(Describe(document), Lines(sample.Expected));

    const QByteArray written = WriteRtf(document);
    // Characters beyond ASCII must therefore leave the writer as escapes. The check stops at the
    // first bad byte, before the text is read back.
    for (const char c : written) {
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "rich text is written as 7-bit text";
    }
    QTextDocument again;
    ReadRtf(written, again);
    // Compared with the first document and not with the sample's list, so a failure here points to
    // writing or to reading back, and the written text is printed with it.
    EXPECT_EQ(Describe(again), Describe(document)) << written.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RtfSamples,
    testing::Values(
        TSample{"FontsAndSizes",
                R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\froman Times New Roman;}})"
                R"(\f0\fs20 Hola {\f1\fs33 mundo} sin\plain  nada})",
                {"[align=1] {}", "  'Hola ' font=Arial pt=10", "  'mundo' font=Times New Roman pt=16.5",
                 "  ' sin' font=Arial pt=10", "  ' nada' "}},
        TSample{
            "StylesAndColours",
            R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
            R"(\b negrita\b0  \i cursiva\i0  \ul sub\ulnone  \strike tachado\strike0  )"
            R"(\cf1 rojo\cf0  \cb2 fondo\cb0  \highlight1 marcado})",
            {"[align=1] {b0 i0 u0 s0 bg=#ff0000}", "  'negrita' b", "  ' ' b0", "  'cursiva' b0 i",
             "  ' ' b0 i0", "  'sub' b0 i0 u", "  ' ' b0 i0 u0", "  'tachado' b0 i0 u0 s",
             "  ' ' b0 i0 u0 s0", "  'rojo' b0 i0 u0 s0 fg=#ff0000", "  ' ' b0 i0 u0 s0",
             "  'fondo' b0 i0 u0 s0 bg=#0000ff", "  ' ' b0 i0 u0 s0", "  'marcado' b0 i0 u0 s0 bg=#ff0000"}},
        TSample{"Paragraphs",
                R"({\rtf1\pard\qc Centro\par\pard\qr\li720\ri360\fi-180\sb120\sa240 Derecha\par)"
                R"(\pard\qj\sl360\slmult1 Justificado\par\pard\sl-300\slmult0 Exacto\par)"
                R"(\pard\sl280\slmult0 Minimo\par\ql\fs40\par Fin\par})",
                {"[align=4] {}", "  'Centro' ",                                                 //
                 "[align=2 li=720tw ri=360tw fi=-180tw sb=120tw sa=240tw] {}", "  'Derecha' ",  //
                 "[align=8 lh=1:150.00] {}", "  'Justificado' ",                                //
                 "[align=1 lh=2:52.92] {}", "  'Exacto' ",                                      //
                 "[align=1 lh=3:49.39] {}", "  'Minimo' ",                                      //
                 "[align=1 lh=3:49.39] {pt=20}",                                                //
                 "[align=1 lh=3:49.39] {pt=20}", "  'Fin' pt=20"}},
        TSample{
            "SpanishInWindows1252",
            R"({\rtf1\ansi\ansicpg1252 Espa\'f1a: \'e1\'e9\'ed\'f3\'fa \'c1\'c9\'cd\'d3\'da \'fc\'bf\'a1 \'80 5})",
            {"[align=1] {}", QString::fromUtf8("  'España: áéíóú ÁÉÍÓÚ ü¿¡ € 5' ")}},
        TSample{"RawBytesInTheFontsCodePage",
                "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1 Verdana;}}"
                "\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\f1 A\xf1o}",
                {"[align=1] {font=Verdana}", QString::fromUtf8("  'Привет ' font=Arial"),
                 QString::fromUtf8("  'Año' font=Verdana")}},
        TSample{
            "UnicodeEscapes",
            R"({\rtf1\uc1 \u8364?\u241?o \u-10179?\u-8704? {\uc2\u20013\'a4\'a4}x \u1055\'3f\u65532?\u7?\'07})",
            {"[align=1] {}", QString::fromUtf8("  '€ño 😀 中x П' ")}},
        TSample{"SpecialCharacters",
                R"({\rtf1 a\\b\{c\} Uno\line dos\tab tres\~cuatro\emdash\bullet\ldblquote x\rdblquote})",
                {"[align=1] {}", QString::fromUtf8("  'a\\b{c} Uno\u2028dos\ttres\u00a0cuatro—•“x”' ")}},
        TSample{"SkippedDestinations",
                R"({\rtf1{\info{\title Secreto}}{\*\generator Otro;}{\stylesheet{\s0 Normal;}})"
                R"({\*\desconocido oculto {\b anidado}}Visible{\pict\bin4 }{}}} texto{\header cabecera}})",
                {"[align=1] {}", "  'Visible texto' "}},
        TSample{"HugeLengthsAreHeld",
                R"({\rtf1\li99999\sl-3000000000\fs999999 x})",
                {"[align=1 li=31680tw lh=2:5588.00] {pt=1638}", "  'x' pt=1638"}},
        TSample{"EmptyParagraphs",
                R"({\rtf1 Uno\par\par Tres\par})",
                {"[align=1] {}", "  'Uno' ", "[align=1] {}", "[align=1] {}", "  'Tres' "}},
        TSample{"CutShortAndTrailingBytes",
                R"({\rtf1 Hola {\b mundo)",
                {"[align=1] {b}", "  'Hola ' ", "  'mundo' b"}},
        TSample{"NothingAfterTheLastGroup", R"({\rtf1 A}B{\b C})", {"[align=1] {}", "  'A' "}}),
    [](const testing::TestParamInfo<TSample>& info) { return info.param.Name; });

TEST(RtfReader, PlainTextIsReadAsText) {
    // All three line endings split paragraphs, and a final one leaves an empty last paragraph,
    // unlike a final \par in rich text. Without a byte order mark the byte F1 is read as
    // Windows-1252; with one the text is UTF-8. A form feed also starts a paragraph, and braces
    // and backslashes stay as they are. The literals are cut after some hex escapes because C++
    // would otherwise take a following "a" as another hex digit.
    const struct {
        QByteArray Data;
        QStringList Expected;
    } cases[] = {
        {"", {"[align=1] {}"}},
        {"Hola\r\nmundo\rfin\n",
         {"[align=1] {}", "  'Hola' ", "[align=1] {}", "  'mundo' ", "[align=1] {}", "  'fin' ",
          "[align=1] {}"}},
        {"Espa\xf1"
         "a \x80",
         {"[align=1] {}", QString::fromUtf8("  'España €' ")}},  // Windows-1252
        {"\xEF\xBB\xBF"
         "Espa\xc3\xb1"
         "a \xe2\x82\xac",
         {"[align=1] {}", QString::fromUtf8("  'España €' ")}},                              // UTF-8
        {"Uno\fDos\xef\xbf\xbc", {"[align=1] {}", "  'Uno' ", "[align=1] {}", "  'Dos' "}},  // U+FFFC dropped
        {"Texto con {llaves} y \\barras\t", {"[align=1] {}", "  'Texto con {llaves} y \\barras\t' "}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.Data), Lines(c.Expected)) << c.Data.toStdString();
    }
}

TEST(RtfReader, RefusesWhatIsNeitherRichNorPlainText) {
    // 300 groups inside the outer one are too many and must be refused with an exception; the last
    // check of this test shows that 100 are still read.
    const QByteArray deep = "{\\rtf1" + QByteArray(300, '{') + "x" + QByteArray(300, '}') + "}";
    // The first two lengths are given explicitly: built from a bare literal, the byte array would
    // end at the first zero byte and lose the ones after it.
    const QByteArray cases[] = {QByteArray("PK\x03\x04\x00\x00", 6), QByteArray("texto\x01", 6), deep};
    for (const QByteArray& data : cases) {
        QTextDocument document;
        EXPECT_THROW(LoadRichText(data, document), ERichTextError) << data.left(10).toStdString();
    }
    QTextDocument document;
    // LoadRichText would take this as plain text; ReadRtf insists on rich text.
    EXPECT_THROW(ReadRtf("Hola", document), ERichTextError);
    // Nesting as deep as real texts do is read.
    EXPECT_EQ(Read("{\\rtf1" + QByteArray(100, '{') + "x" + QByteArray(100, '}') + "}"),
              Lines({"[align=1] {}", "  'x' "}));
}

// A title replaces the text: the first paragraph keeps its formats, the others go.
TEST(RichTextEditing, SetFirstParagraphText) {
    // The title takes the format of the start of the old paragraph: bold at 20 points from
    // "Viejo", though the rest of that line was neither. An empty first paragraph still hands on
    // its own format, so \fs30 gives 15 points. A line break in the title becomes U+2028, which
    // keeps it one paragraph. An empty title leaves a paragraph with no text that keeps its
    // alignment and italics.
    const struct {
        QByteArray Data;
        QString Text;
        QStringList Expected;
    } cases[] = {
        {R"({\rtf1\pard\qc{\b\fs40 Viejo} t\'edtulo\par\pard Segundo\par Tercero})",
         QString::fromUtf8("Álbum 2024"),
         {"[align=4] {pt=20 b}", QString::fromUtf8("  'Álbum 2024' pt=20 b")}},
        {R"({\rtf1\pard\qr\fs30\par Segundo})",
         "Uno\r\nDos",
         {"[align=2] {pt=15}", "  'Uno\u2028Dos' pt=15"}},
        {R"({\rtf1\pard\qc\i Viejo})", "", {"[align=4] {i}"}},
        {"", "Nuevo", {"[align=1] {}", "  'Nuevo' "}},
    };
    for (const auto& c : cases) {
        QTextDocument document;
        LoadRichText(c.Data, document);
        SetFirstParagraphText(document, c.Text);
        EXPECT_EQ(Describe(document), Lines(c.Expected)) << c.Data.toStdString();
    }
}

// A document made in an editor, not read from rich text: every character and format it can hold comes back.
TEST(RtfWriter, WritesWhatAnEditorMakes) {
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat odd;
    odd.setFontFamilies({QString::fromUtf8("Fuente;{Rara} ñ 中")});
    // The semicolon and braces have a meaning of their own in a font table and the last letters
    // are not ASCII, so the name comes back only if the writer escapes it.
    odd.setFontPointSize(11.5);
    odd.setFontWeight(QFont::Bold);
    odd.setForeground(QColor(1, 2, 3));
    // Backslash and braces are rich text syntax, the emoji takes two UTF-16 units, and U+2028 must
    // come back as a line break within the paragraph and not as a new paragraph.
    cursor.insertText(QString::fromUtf8("a\\b{c}; ‑\u00ad€ 😀 Ω\u2028x"), odd);
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignRight);
    // A whole number of twips, so that writing the height in twips and reading it back gives the
    // same value.
    block.setLineHeight(TwipsToLayoutUnits(300), QTextBlockFormat::FixedHeight);
    // With no character format given, the new block takes the cursor's current one, so the text
    // inserted next still has the odd font and colour.
    cursor.insertBlock(block);
    cursor.insertText("plain\tend");
    // Ends the document with an empty paragraph that has a character format but no text. It must
    // survive although a final \par alone adds no paragraph when read.
    cursor.insertBlock(QTextBlockFormat(), odd);

    QTextDocument again;
    ReadRtf(WriteRtf(document), again);
    EXPECT_EQ(Describe(again), Describe(document));
    EXPECT_EQ(again.toPlainText(), document.toPlainText());
}

}  // namespace
}  // namespace brv
