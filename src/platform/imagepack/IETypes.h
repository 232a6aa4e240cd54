// The image pack's enumerations and colour types. Ordinals are the ones stored files and lists use (the
// blend operations are offered to the user in this order); a value read from a file that is not in a table
// is kept as its number and passed through.
#pragma once

#include <cstdint>

namespace brv {

// Window-library colour: red in the low byte, then green, then blue; the top byte is 0.
using TColor = uint32_t;
// 32-bit colour: alpha in the top byte, then red, green, blue.
using TAlphaColor = uint32_t;

// One 24-bit pixel in memory order.
struct TRGB {
    uint8_t b = 0, g = 0, r = 0;
    friend constexpr bool operator==(const TRGB&, const TRGB&) = default;
};

constexpr TColor RGBToColor(uint8_t r, uint8_t g, uint8_t b) {
    return r | (g << 8) | (uint32_t(b) << 16);
}
constexpr uint8_t ColorRed(TColor c) {
    return c & 0xFF;
}
constexpr uint8_t ColorGreen(TColor c) {
    return (c >> 8) & 0xFF;
}
constexpr uint8_t ColorBlue(TColor c) {
    return (c >> 16) & 0xFF;
}
constexpr TRGB ColorToRGB(TColor c) {
    return {ColorBlue(c), ColorGreen(c), ColorRed(c)};
}
constexpr TColor TRGBToColor(TRGB c) {
    return RGBToColor(c.r, c.g, c.b);
}
// The colour of an alpha colour with its alpha dropped, and a colour made opaque.
constexpr TColor AlphaColorRGBToColor(TAlphaColor a) {
    return RGBToColor((a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
}
constexpr TAlphaColor ColorToOpaqueAlphaColor(TColor c) {
    return 0xFF000000u | (uint32_t(ColorRed(c)) << 16) | (uint32_t(ColorGreen(c)) << 8) | ColorBlue(c);
}

enum TIEPixelFormat : int32_t {
    ienull = 0,
    ie1g = 1,     // named by the rotate routines' own paths; bitmaps of it are not made
    ie8g = 2,     // 8-bit grey, one byte a pixel
    ie24RGB = 3,  // blue, green, red bytes
    ie32RGB = 4,  // blue, green, red, and a fourth byte (255 when the program writes it)
    ieCMYK = 5,   // cyan, magenta, yellow, black bytes, inverted: 255 = no ink
    ie48RGB = 6,  // red, green, blue as 16-bit words in the machine's byte order
};

enum TResampleFilter : int32_t {
    rfNone = 0,        // nearest pixel, no filtering
    rfFastLinear = 1,  // bilinear
    rfLanczos3 = 2,    // Lanczos with 3 lobes
};

// Blend operations, in the order the image pack numbers them.
enum TIERenderOperation : int32_t {
    ielNormal,
    ielAdd,
    ielSub,
    ielDiv,
    ielMul,
    ielOR,
    ielAND,
    ielXOR,
    ielMAX,
    ielMIN,
    ielAverage,
    ielScreen,
    ielNegation,
    ielExclusion,
    ielOverlay,
    ielHardLight,
    ielSoftLight,
    ielXFader,
    ielColorEdge,
    ielColorBurn,
    ielInverseColorDodge,
    ielInverseColorBurn,
    ielSoftDodge,
    ielSoftBurn,
    ielReflect,
    ielGlow,
    ielFreeze,
    ielEat,
    ielSubtractive,
    ielInterpolation,
    ielStamp,
    ielRed,
    ielGreen,
    ielBlue,
    ielHue,
    ielSaturation,
    ielColor,
    ielLuminosity,
};
constexpr int kRenderOperationCount = ielLuminosity + 1;

enum TIEHAlign : int32_t { iehLeft, iehCenter, iehRight };
enum TIEVAlign : int32_t { ievTop, ievCenter, ievBottom };

// Where a bitmap keeps its pixels. This program's bitmaps are always in memory.
enum TIEBitmapLocation : int32_t { ieMemory, ieFile, ieTBitmap };

// Row order of a bitmap's memory. This program's bitmaps are always top-down.
enum TIEBitmapOrigin : int32_t { ieboBOTTOMLEFT, ieboTOPLEFT };

enum TFlipDir : int32_t { fdHorizontal, fdVertical };

}  // namespace brv
