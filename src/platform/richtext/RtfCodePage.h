// The 8-bit code pages of rich text: "\'hh" bytes and 8-bit text are in the font's code page, and the
// writer keeps Windows-1252 characters as bytes so that older readers show them.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace brv {

// Decodes bytes of the Windows code page codePage (1252, 1250, 932, ...). Windows-1252 uses our own
// table; the others use the Qt converters, and Windows-1252 stands in for a code page they do not know.
QString DecodeCodePage(QByteArrayView bytes, int codePage);

// The Windows-1252 byte of a UTF-16 unit, or -1 when the code page has no such character.
int EncodeWindows1252(char16_t unit);

}  // namespace brv
