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
