// Lengths of rich text. Documents keep their lengths (indents, paragraph spacing, line heights, page
// sizes) in layout units, pixels at 254 per inch (a tenth of a millimetre), the resolution at which
// text is laid out; rich text and page set-up speak twips (1/1440 inch).
#pragma once

#include "rtl/Math.h"

#include <algorithm>
#include <cstdint>

namespace brv {

constexpr int RichTextLayoutDpi = 254;
constexpr int TwipsPerInch = 1440;

inline double TwipsToLayoutUnits(double twips) {
    return twips * RichTextLayoutDpi / TwipsPerInch;
}

// The nearest int (halves to even); values beyond its range are held at its ends.
inline int RoundToInt(double value) {
    return static_cast<int>(Round(std::clamp(value, -double(INT32_MAX), double(INT32_MAX))));
}

inline int LayoutUnitsToTwips(double units) {
    return RoundToInt(units * TwipsPerInch / RichTextLayoutDpi);
}

// Whole pixels at ppi pixels per inch to twips and back, rounded to the nearest (MulDiv).
inline int PixelsToTwips(int pixels, int ppi) {
    return MulDiv(pixels, TwipsPerInch, ppi);
}
inline int TwipsToPixels(int twips, int ppi) {
    return MulDiv(twips, ppi, TwipsPerInch);
}

}  // namespace brv
