// The pictures the calendar engine draws into, and the few operations on them that every item uses.
//
// A picture is a QImage in one of two layouts: Format_ARGB32 (colour with a separate, non-premultiplied
// alpha: "has an alpha channel") or Format_RGB32 (opaque: "no alpha channel"). Removing a fully opaque
// alpha channel turns the first into the second without touching the pixels. This is the one place that
// knows the layout, so that the calendar draws into the program's bitmap type by changing only this unit.
#pragma once

#include "rtl/Types.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace brv {

using TAlphaColor = uint32_t;  // $AARRGGBB

enum class TBlendMode { Normal, Multiply };

namespace CalendarBitmaps {

// A new picture of AWidth x AHeight, black, with an alpha channel that is all 0 (fully transparent).
// Zero or negative sizes give an empty picture.
QImage NewTransparent(int AWidth, int AHeight);
// A new picture without alpha channel filled with AColor (alpha ignored).
QImage NewOpaque(int AWidth, int AHeight, TAlphaColor AColor);

bool HasAlpha(const QImage& ABitmap);
// Gives the picture an alpha channel (fully opaque) when it has none.
void AddAlpha(QImage& ABitmap);
// Removes the alpha channel when every pixel is fully opaque.
void RemoveAlphaIfOpaque(QImage& ABitmap);

// Turns a white-on-black drawing into a coloured one inside ARect (clipped; empty = whole picture): with
// AColor not 0, every pixel gets alpha = green * alpha(AColor) / 255 and, where that is not 0, the colour's
// red, green and blue. ABox receives the box of the pixels whose new alpha (or, with AColor 0, whose green)
// is not 0. When all pixels of the rectangle end fully opaque the alpha channel is removed.
void AlphaFromIntensity(QImage& ABitmap, TRect ARect, TAlphaColor AColor, TRect& ABox);

// Keeps only the part inside ARect (an empty rectangle leaves an empty picture).
void CropBitmap(QImage& ABitmap, const TRect& ARect);

// Draws ASource onto ATarget at (AX, AY), unscaled and clipped to AClip (and the target), with the source
// alpha times AOpacity, combined by ABlend. A target with an alpha channel accumulates the coverage.
void Composite(QImage& ATarget, const QImage& ASource, int AX, int AY, double AOpacity, TBlendMode ABlend,
               const TRect* AClip = nullptr);

// Turned by ADegrees counter-clockwise around its centre; the new picture holds the whole turned one,
// uncovered corners transparent. Multiples of 90 degrees turn exactly.
QImage Rotate(const QImage& ASource, double ADegrees);

// Resampled to AWidth x AHeight with a smooth filter; the same size returns the picture unchanged.
QImage Resample(const QImage& ASource, int AWidth, int AHeight);

// Grey planes of 8 bits, row after row, AWidth x AHeight.
void MaxFilter(std::vector<uint8_t>& APlane, int AWidth, int AHeight, int ARadius);
void GaussianBlur(std::vector<uint8_t>& APlane, int AWidth, int AHeight, int ARadius);

}  // namespace CalendarBitmaps
}  // namespace brv
