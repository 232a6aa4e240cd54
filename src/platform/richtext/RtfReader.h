// Reads rich text (RTF) into a QTextDocument: the subset that texts of sheets, templates, previews and
// tips use. Groups; destinations that carry no visible text are skipped; font and colour tables; the
// character formats \fN, \fsN, \b, \i, \ul, \strike, \cfN, \cbN, \highlightN, \plain; the paragraph
// formats \ql \qc \qr \qj, \li \ri \fi, \sb \sa, \sl with \slmult, \pard; \par, \line, \tab; 8-bit
// characters (\'hh and raw bytes) in the code page of their font; \uN with \ucN fallback characters.
//
// What the text does not state stays unset in the document, so that the document's default font and the
// painter's text colour apply to it: text without \fN, \fsN or \cfN takes the default font of the page
// it is laid out on. Lengths are converted from twips to layout units (RichTextUnits.h).
//
// Each document belongs to one thread; different threads may read into their own documents at once.
#pragma once

#include "rtl/Exceptions.h"

#include <QByteArray>

class QTextDocument;

namespace brv {

BRV_DECLARE_EXCEPTION(ERichTextError, Exception)

// True when data begins (after an optional UTF-8 byte order mark and white space) with "{\rtf".
bool IsRtf(const QByteArray& data);

// Replaces the document's content with the rich text in data. Raises ERichTextError when data is not
// rich text or nests its groups deeper than any real text does. A text cut short (groups left open) is
// read as far as it goes; whatever follows the closing brace of the outermost group is ignored.
void ReadRtf(const QByteArray& data, QTextDocument& document);

// Replaces the document's content with data of either kind a text may be stored as: rich text, or plain
// text (UTF-8, or Windows-1252 when it is not valid UTF-8), whose lines become paragraphs. Empty data
// gives an empty document. Anything else (binary data) raises ERichTextError.
void LoadRichText(const QByteArray& data, QTextDocument& document);

}  // namespace brv
