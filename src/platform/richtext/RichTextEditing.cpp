/*
 * Replaces the whole content of a document by one paragraph in the formats its first paragraph
 * had, as a single undo step.
 */
#include "platform/richtext/RichTextEditing.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace brv {

void SetFirstParagraphText(QTextDocument& document, const QString& text) {
    const QTextBlock first = document.begin();
    const QTextBlockFormat paragraph = first.blockFormat();
    QTextCharFormat format = first.charFormat();
    // The formats are read before the text is removed; an empty paragraph has no fragment to take
    // one from.
    if (first.begin() != first.end()) {
        format = first.begin().fragment().charFormat();
    }
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    QString line = text;
    // The pair goes first, or it would give two breaks.
    line.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator))
        .replace(u'\r', QChar::LineSeparator)
        .replace(u'\n', QChar::LineSeparator);
    cursor.setBlockFormat(paragraph);
    cursor.setBlockCharFormat(format);
    cursor.insertText(line, format);
    cursor.endEditBlock();
}

}  // namespace brv
