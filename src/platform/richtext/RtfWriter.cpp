/*
 * Turns a QTextDocument into RTF bytes in two passes over its blocks. The first pass gathers the
 * font families and colours in use, because RTF puts these tables in the header and the text
 * refers to them by number. The second appends every paragraph after that header: its paragraph
 * format, its fragments each with a full character format, then its end. Both passes share the two
 * tables and one output buffer, so a format has to be collected before it is written. Properties
 * the document leaves unset are not written, which keeps them unset for the reader.
 */
#include "platform/richtext/RtfWriter.h"

#include "platform/richtext/RichTextUnits.h"
#include "platform/richtext/RtfCodePage.h"

#include <QColor>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace brv {

namespace {

// Gives the first family of the list, or an empty string when none is set; an empty name never
// enters FFonts, so such text gets no \f.
QString FamilyOf(const QTextCharFormat& format) {
    return format.hasProperty(QTextFormat::FontFamilies) ? format.fontFamilies().toStringList().value(0)
                                                         : QString();
}

// An invalid colour stands for "not stated": both a missing property and an empty brush give it,
// and the callers then write nothing.
QColor ColorOf(const QTextCharFormat& format, QTextFormat::Property property) {
    if (!format.hasProperty(property)) {
        return QColor();
    }
    const QBrush brush = format.brushProperty(property);
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

class TRtfWriter {
public:
    explicit TRtfWriter(const QTextDocument& document) : FDocument(document) {}

    QByteArray Run();

private:
    void Collect(const QTextCharFormat& format);
    void WriteHeader();
    void WriteBlockFormat(const QTextBlockFormat& format);
    void WriteCharFormat(const QTextCharFormat& format);
    void WriteText(const QString& text, bool fontName = false);
    void Word(const char* word, int parameter);
    static int IndexOf(const auto& list, const auto& value);

    // Held by reference, so the document must outlive the writer.
    const QTextDocument& FDocument;
    // The position of a family here is its \f number.
    QStringList FFonts;
    std::vector<QRgb> FColors;  // index 0 of the table is the automatic colour
    QByteArray FOut;
};

// Appends to FOut without clearing it, so a writer serves for one run.
QByteArray TRtfWriter::Run() {
    for (QTextBlock block = FDocument.begin(); block.isValid(); block = block.next()) {
        // The block's own format is collected too, since the paragraph mark below writes it even
        // when no fragment uses it.
        Collect(block.charFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            Collect(it.fragment().charFormat());
        }
    }
    WriteHeader();
    for (QTextBlock block = FDocument.begin(); block.isValid(); block = block.next()) {
        FOut += "\\pard";
        WriteBlockFormat(block.blockFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            WriteCharFormat(fragment.charFormat());
            // This space ends the last control word and is not part of the text. Without it, a
            // text "7" after \fs24 would read as \fs247.
            FOut += ' ';
            WriteText(fragment.text());
        }
        // The paragraph mark carries the block's own character format (the height of an empty line).
        // The reader starts a paragraph after a mark only when something follows it, so an empty last
        // paragraph is closed by a mark of its own.
        WriteCharFormat(block.charFormat());
        FOut += block.next().isValid() || block.length() == 1 ? "\\par\n" : "\n";
    }
    FOut += "}";
    return FOut;
}

void TRtfWriter::Collect(const QTextCharFormat& format) {
    if (const QString family = FamilyOf(format); !family.isEmpty() && !FFonts.contains(family)) {
        FFonts.append(family);
    }
    for (const auto property : {QTextFormat::ForegroundBrush, QTextFormat::BackgroundBrush}) {
        if (const QColor color = ColorOf(format, property); color.isValid()) {
            // rgb() drops the alpha, so colours differing only in transparency share one entry.
            if (IndexOf(FColors, color.rgb()) < 0) {
                FColors.push_back(color.rgb());
            }
        }
    }
}

// Returns -1 for a value not in the list. Callers writing colours add 1 to the result, so the
// first colour collected, at position 0, goes out as \cf1.
int TRtfWriter::IndexOf(const auto& list, const auto& value) {
    const auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TRtfWriter::WriteHeader() {
    FOut += "{\\rtf1\\ansi\\ansicpg1252\\uc1";
    if (!FFonts.isEmpty()) {
        FOut += "\\deff0{\\fonttbl";
        for (int i = 0; i < FFonts.size(); ++i) {
            FOut += "{";
            Word("f", i);
            FOut += "\\fnil\\fcharset0 ";
            WriteText(FFonts[i], true);
            FOut += ";}";
        }
        FOut += "}";
    }
    if (!FColors.empty()) {
        // The semicolon right after \colortbl closes an empty entry 0, the automatic colour.
        FOut += "{\\colortbl;";
        for (const QRgb rgb : FColors) {
            Word("red", qRed(rgb));
            Word("green", qGreen(rgb));
            Word("blue", qBlue(rgb));
            FOut += ";";
        }
        FOut += "}";
    }
    Word("deftab", LayoutUnitsToTwips(FDocument.defaultTextOption().tabStopDistance()));
    FOut += "\n";
}

// Left alignment and zero lengths write nothing, because the \pard that Run puts just before has
// already reset them.
void TRtfWriter::WriteBlockFormat(const QTextBlockFormat& format) {
    const Qt::Alignment alignment = format.alignment();
    if (alignment & Qt::AlignHCenter) {
        FOut += "\\qc";
    } else if (alignment & Qt::AlignJustify) {
        FOut += "\\qj";
    } else if (alignment & Qt::AlignRight) {
        FOut += "\\qr";
    }
    const std::pair<const char*, double> lengths[] = {{"li", format.leftMargin()},
                                                      {"ri", format.rightMargin()},
                                                      {"fi", format.textIndent()},
                                                      {"sb", format.topMargin()},
                                                      {"sa", format.bottomMargin()}};
    for (const auto& [word, units] : lengths) {
        if (const int twips = LayoutUnitsToTwips(units); twips != 0) {
            Word(word, twips);
        }
    }
    const double height = format.lineHeight();
    switch (format.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            // With \slmult1 the value counts in 240ths of a single line: a height of 150 percent
            // gives \sl360.
            Word("sl", RoundToInt(height * 240.0 / 100.0));
            Word("slmult", 1);
            break;
        case QTextBlockFormat::MinimumHeight:
            Word("sl", LayoutUnitsToTwips(height));
            Word("slmult", 0);
            break;
        case QTextBlockFormat::FixedHeight:
            // The sign tells the two kinds apart: a negative \sl is an exact height, a positive
            // one a minimum.
            Word("sl", -LayoutUnitsToTwips(height));
            Word("slmult", 0);
            break;
        default:
            break;
    }
}

// Starts from \plain, so nothing carries over from the previous fragment and each format is
// complete in itself. A property set to "off" is written as such (\b0, \i0), unlike one that is
// not set at all.
void TRtfWriter::WriteCharFormat(const QTextCharFormat& format) {
    FOut += "\\plain";
    if (const int font = IndexOf(FFonts, FamilyOf(format)); font >= 0) {
        Word("f", font);
    }
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0) {
        // \fs counts half points: 10.5 points become \fs21.
        Word("fs", RoundToInt(format.fontPointSize() * 2));
    }
    if (format.hasProperty(QTextFormat::FontWeight)) {
        FOut += format.fontWeight() >= QFont::Bold ? "\\b" : "\\b0";
    }
    if (format.hasProperty(QTextFormat::FontItalic)) {
        FOut += format.fontItalic() ? "\\i" : "\\i0";
    }
    if (format.hasProperty(QTextFormat::TextUnderlineStyle) ||
        format.hasProperty(QTextFormat::FontUnderline)) {
        FOut += format.underlineStyle() != QTextCharFormat::NoUnderline ? "\\ul" : "\\ulnone";
    }
    if (format.hasProperty(QTextFormat::FontStrikeOut)) {
        FOut += format.fontStrikeOut() ? "\\strike" : "\\strike0";
    }
    if (const QColor color = ColorOf(format, QTextFormat::ForegroundBrush); color.isValid()) {
        Word("cf", IndexOf(FColors, color.rgb()) + 1);
    }
    if (const QColor color = ColorOf(format, QTextFormat::BackgroundBrush); color.isValid()) {
        Word("highlight", IndexOf(FColors, color.rgb()) + 1);
    }
}

// In a font name a ';' is written as \'3b: a plain one would end the name.
void TRtfWriter::WriteText(const QString& text, bool fontName) {
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u';' && fontName) {
            FOut += "\\'3b";
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            FOut += '\\';
            FOut += static_cast<char>(c);
        } else if (c == u'\t') {
            FOut += "\\tab ";
        } else if (c == 0x2028) {
            FOut += "\\line ";
        } else if (c == 0x00A0) {
            // \~ and \_ are control symbols and take no closing space, unlike \tab and \line; a
            // space here would show up in the text. The no-break space has to be caught before the
            // Windows-1252 branch, which would otherwise get it.
            FOut += "\\~";
        } else if (c == 0x2011) {
            FOut += "\\_";
        } else if (c < 0x20 || c == QChar::ObjectReplacementCharacter) {
            // Control characters and embedded objects have no place in the text.
        } else if (c < 0x80) {
            FOut += static_cast<char>(c);
        } else if (const int byte = EncodeWindows1252(c); byte >= 0) {
            FOut += "\\'";
            FOut += QByteArray::number(byte, 16).rightJustified(2, '0');
        } else {
            Word("u", static_cast<int16_t>(c));
            FOut += '?';
        }
    }
}

void TRtfWriter::Word(const char* word, int parameter) {
    FOut += '\\';
    FOut += word;
    FOut += QByteArray::number(parameter);
}

}  // namespace

QByteArray WriteRtf(const QTextDocument& document) {
    return TRtfWriter(document).Run();
}

}  // namespace brv
