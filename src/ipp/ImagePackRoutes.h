// The image pack's resample routine and its six rotate routines, which the layer, frame, thumbnail, preview
// and order-picture code call. Each first tries the tiled kernels (ippi.Utils) for the pixel formats they
// take and falls back to the image pack's own algorithm (IEProcessing) otherwise.
// Angles are degrees, positive counter-clockwise as the picture is seen; the rotate routines turn the
// colour planes only and enlarge the bitmap to the turned picture's bounding box; the caller turns the
// alpha channel separately.
#pragma once

#include "ipp/ippdefs.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Types.h"

namespace brv {

// Resamples the whole of source into dest at dest's size. rfLanczos3 between in-memory bitmaps of one
// format (ie8g, ie24RGB, ieCMYK, ie32RGB) runs the tiled kernels: super sampling for directions that
// shrink to half or less, the Lanczos filter for the rest. Raises Exception "ippStatus=%d" when a kernel
// fails.
void ResampleBitmap(const TIEBitmap& source, TIEBitmap& dest, TResampleFilter filter);
// The size the tiled route super-samples to before the Lanczos pass: a dimension scaled by more than half
// keeps the source's size, the others take the destination's.
TSize ResampleIntermediateSize(int srcWidth, int srcHeight, int dstWidth, int dstHeight);

// Super-samples the rectangle rect of source (lying inside it) straight into the whole of dest, with no
// copy of the rectangle, where ResampleBitmap of that copy would super-sample it the whole way (both
// directions shrink to half or less), with the same result. Equal sizes copy. False, with dest untouched,
// when the route does not apply (formats, sizes); raises as ResampleBitmap when a kernel fails.
bool ResampleRectSuper(const TIEBitmap& source, const TRect& rect, TIEBitmap& dest);
// Super-samples the window (x, y, width, height) of source, in fractional pixels, into the whole of dest:
// dest pixel i covers [x + i * width / dest width, x + (i + 1) * width / dest width), likewise down. For a
// picture the decoder already shrank, whose pixels do not fall on the window's edges. False, with dest
// untouched, when the window does not lie inside source, is smaller than dest or the formats do not suit
// the tiled kernels.
bool ResampleWindowSuper(const TIEBitmap& source, double x, double y, double width, double height,
                         TIEBitmap& dest);

void RotateBitmapFast(TIEBitmap& bitmap, double angle, bool antialias, TRGB background);
void RotateAlphaFast(TIEBitmap& alpha, double angle, bool antialias, TColor background);
void RotateAlphaBilevel(TIEBitmap& alpha, double angle, TColor background);
// antialiasMode chooses the image pack's own smoothing; the kernels always interpolate linearly.
void RotateBitmapSmooth(TIEBitmap& bitmap, double angle, TColor background, int antialiasMode);
void RotateAlphaSmooth(TIEBitmap& alpha, double angle, TColor background, int antialiasMode);
void RotateBitmapPlain(TIEBitmap& bitmap, double angle, TColor background);

// The tiled rotation the rotate routines use (ippiUtils::ippiRotate); tests replace it to make it fail.
// Returns the previous one.
using TTiledRotate = IppStatus (*)(TIEBitmap* bitmap, double angle, TAlphaColor background);
TTiledRotate SetTiledRotate(TTiledRotate rotate);

}  // namespace brv
