// Changes to a rich text that the program makes itself (titles written into the text boxes of covers and
// sheets).
#pragma once

#include <QString>

class QTextDocument;

namespace brv {

// Makes text the document's only paragraph: the first paragraph keeps its paragraph format, its text
// becomes text in the character format of its first character (of the paragraph mark when it is empty),
// and every later paragraph goes. Line ends in text become line breaks within the paragraph.
void SetFirstParagraphText(QTextDocument& document, const QString& text);

}  // namespace brv
