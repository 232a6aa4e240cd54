// Windows code page 1252, by our own table: the 8-bit text of the lab's files and of old project data.
// Bytes 0x00-0x7F and 0xA0-0xFF are the same code points; 0x80-0x9F hold the typographic characters
// (0x80 is the euro sign), and the five bytes Windows leaves undefined there (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the control code points of the same value, as Windows maps them.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace brv {

// One byte per UTF-16 unit; a unit without a byte in the code page (and each half of a surrogate pair)
// becomes '?'.
QByteArray Win1252Encode(QStringView text);
// The byte of one UTF-16 unit, or -1 when the code page has none.
int Win1252Byte(char16_t unit);
// One UTF-16 unit per byte.
QString Win1252Decode(QByteArrayView bytes);

// The text with each character that the code page lacks replaced by the nearest text it has: the letter
// with only the accents the code page can show ("ř" gives "r", "ǘ" gives "ü", "Ł" gives "L"), or the
// compatibility form ("ﬁ" gives "fi"). A character with neither (a Cyrillic letter, an ideograph) stays
// as it is, and Win1252Encode makes it '?'.
QString Win1252Fallback(QStringView text);
// The first character (one code point) of the text that has no byte even after Win1252Fallback; empty when
// every one has.
QString Win1252Unmappable(QStringView text);

}  // namespace brv
