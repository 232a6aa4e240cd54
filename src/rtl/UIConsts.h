// Colour texts of the alpha colours (alpha in the top byte, then red, green, blue), as the XML files of
// styles, templates, calendars and gradients write them.
#pragma once

#include <QString>

#include <cstdint>

namespace brv {

using TAlphaColor = uint32_t;

// "#RRGGBB", "#AARRGGBB", "$"/"0x" with red and blue exchanged, or a colour name of the alpha colour
// table ("Red", "clRed", "claRed"; "claNone" 0, "claMedGray" $FFA0A0A0). Raises EConvertError for a bad
// length ("Invalid format at ReadAlphaColor() Value=" and the value with its prefix written as "$") or an
// unknown name.
TAlphaColor ReadAlphaColor(const QString& AText);

}  // namespace brv
