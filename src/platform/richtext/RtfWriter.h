// Writes a QTextDocument as rich text (RTF) that ReadRtf reads back into the same document: the
// character formats (font family, size, bold, italic, underline, strike-out, text and background
// colours), the paragraph formats (alignment, indents, spacing, line height) and the text, with
// Windows-1252 characters as \'hh and all others as \uN. What a format leaves unset stays unset.
#pragma once

#include <QByteArray>

class QTextDocument;

namespace brv {

QByteArray WriteRtf(const QTextDocument& document);

}  // namespace brv
