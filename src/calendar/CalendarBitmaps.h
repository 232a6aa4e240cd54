// The pictures the calendar engine draws into, and the few operations on them that every item uses.
//
// A picture is a TIEBitmap of 24-bit colour (pictures read from files may have other formats) with an
// optional alpha channel. A picture with an alpha channel "has transparency"; its alpha channel is marked
// as not fully opaque while it may hold values below 255. Removing a fully opaque alpha channel leaves the
// colour pixels untouched. Texts and shapes are drawn with a QPainter on the colour pixels in place.
#pragma once

#include "platform/imagepack/IEBitmap.h"
#include "rtl/Types.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace brv {

enum class TBlendMode { Normal, Multiply };

namespace CalendarBitmaps {

// ABitmap becomes AWidth x AHeight, 24-bit, black, with an alpha channel that is all 0 (fully
// transparent). Zero or negative sizes give an empty picture.
void NewTransparent(TIEBitmap& ABitmap, int AWidth, int AHeight);
// ABitmap becomes AWidth x AHeight, 24-bit, without alpha channel, filled with AColor (alpha ignored).
void NewOpaque(TIEBitmap& ABitmap, int AWidth, int AHeight, TAlphaColor AColor);

bool HasAlpha(const TIEBitmap& ABitmap);
// Gives the picture an alpha channel (fully opaque) when it has none.
void AddAlpha(TIEBitmap& ABitmap);
// Removes the alpha channel when every pixel is fully opaque.
void RemoveAlphaIfOpaque(TIEBitmap& ABitmap);

// A QImage over the colour pixels of a 24-bit picture, without copying, whatever its alpha channel (valid
// while the picture keeps its pixels).
QImage ColourView(TIEBitmap& ABitmap);
// Runs APaint on a painter over the colour pixels of ABitmap; when ABitmap has an alpha channel that is not
// fully opaque, runs it again over the alpha channel with AAlpha true, where APaint draws in white so that
// what it drew is opaque.
void PaintOn(TIEBitmap& ABitmap, const std::function<void(QPainter& APainter, bool AAlpha)>& APaint);

// Turns a white-on-black drawing into a coloured one inside ARect (clipped; empty = whole picture): with
// AColor not 0, every pixel gets alpha = green * alpha(AColor) / 255 and, where that is not 0, the colour's
// red, green and blue. ABox receives the box of the pixels whose new alpha (or, with AColor 0, whose green)
// is not 0. When all pixels of the rectangle end fully opaque the alpha channel is removed.
void AlphaFromIntensity(TIEBitmap& ABitmap, TRect ARect, TAlphaColor AColor, TRect& ABox);

// Keeps only the part inside ARect, alpha channel included (an empty rectangle leaves an empty picture).
void CropBitmap(TIEBitmap& ABitmap, const TRect& ARect);

// Draws ASource onto ATarget at (AX, AY), unscaled and clipped to AClip (half-open; and to the target),
// with the source alpha times AOpacity, combined by ABlend. A target with an alpha channel accumulates the
// coverage.
void Composite(TIEBitmap& ATarget, const TIEBitmap& ASource, int AX, int AY, double AOpacity,
               TBlendMode ABlend, const TRect* AClip = nullptr);

// Turned by ADegrees counter-clockwise around its centre, in place; the picture grows to hold the whole
// turned one, uncovered corners black and transparent. Multiples of 90 degrees turn exactly.
void Rotate(TIEBitmap& ABitmap, double ADegrees);

// Resampled in place to AWidth x AHeight, alpha channel included; the same size leaves it unchanged.
void Resample(TIEBitmap& ABitmap, int AWidth, int AHeight, TResampleFilter AFilter);

// A picture file read through the image pack in its own pixel format; nullptr when it cannot be read.
std::unique_ptr<TIEBitmap> LoadPicture(const QString& AFileName);

// Grey planes of 8 bits, row after row, AWidth x AHeight.
void MaxFilter(std::vector<uint8_t>& APlane, int AWidth, int AHeight, int ARadius);
void GaussianBlur(std::vector<uint8_t>& APlane, int AWidth, int AHeight, int ARadius);

}  // namespace CalendarBitmaps
}  // namespace brv
