// The image pack's own processing of whole bitmaps: resampling, rotation and the soft shadow. The resample
// and rotate routines that the rest of the program calls (with their faster routes) are built on these.
#pragma once

#include <cstdint>

#include "platform/imagepack/IEBitmap.h"
#include "rtl/Types.h"

namespace brv {

// Resamples the whole of source into dest at dest's size and format, colour planes only. rfNone takes the
// nearest pixel, rfFastLinear interpolates linearly, rfLanczos3 filters with Lanczos 3 (super sampling
// first where a direction shrinks below half). Both bitmaps must be non-empty.
void ResampleBitmapOwn(const TIEBitmap& source, TIEBitmap& dest, TResampleFilter filter);

// Turns the colour planes of bitmap by angle degrees (positive counter-clockwise as seen) about its centre
// into a bitmap of Round(|W cos| + |H sin|) x Round(|W sin| + |H cos|) pixels; pixels no source pixel covers
// take background. smooth False takes the nearest pixel (quarter turns are exact permutations), True
// interpolates linearly with the edge pixels repeated outward. The alpha channel is left as it was.
void RotateBitmapOwn(TIEBitmap& bitmap, double angle, bool smooth, TColor background);

// Adds a soft shadow under the picture, inside the bitmap (which is not enlarged): the alpha channel,
// moved by (offsetX, offsetY) and blurred with a Gaussian of the given radius (sigma = radius / 2), is
// weighed by intensity per cent and drawn in color below the picture; the alpha channel becomes the union.
void AddSoftShadow(TIEBitmap& bitmap, double radius, int offsetX, int offsetY, int intensity, TColor color);

// Resamples the rectangle sourceRect of an image with 8-bit channels (1, 3 or 4 per pixel) to a virtual
// image of dstWidth x dstHeight pixels and writes only its part `part` (in that virtual image's
// coordinates) to out. Pixels beyond sourceRect repeat its edge. super selects super sampling (which needs
// a reduction in both directions), else Lanczos 3. False when memory runs out.
bool ResampleRect8(const uint8_t* source, int sourceStep, int channels, const TRect& sourceRect, int dstWidth,
                   int dstHeight, const TRect& part, uint8_t* out, int outStep, bool super);

}  // namespace brv
