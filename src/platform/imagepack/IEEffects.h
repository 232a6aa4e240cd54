// The image pack's picture effects on 24-bit RGB bitmaps, in place: Gaussian blur, the morphological
// filters, bump mapping and red-eye removal. Pixels outside the picture repeat its edge.
//
// Each long operation runs on the parallel loop in bands of rows or columns, and asks AStop, when given,
// before each band: once it answers true, the remaining bands are skipped and the operation returns false,
// leaving the picture partly processed. Every band is computed the same way whichever thread takes it, so
// the result does not depend on the number of threads.
#pragma once

#include <functional>

#include "platform/imagepack/IEBitmap.h"
#include "rtl/Types.h"

namespace brv {

using TEffectStop = std::function<bool()>;

// Gaussian blur whose standard deviation is ARadius pixels. Below 2 pixels the exact kernel is applied;
// from there three successive box filters of matching variance, whose cost does not grow with the
// radius. A radius of 0 or less changes nothing.
bool GaussianBlur(TIEBitmap& ABitmap, double ARadius, const TEffectStop& AStop = {});

// The morphological filters over a square window of AWindow pixels per side, channel by channel:
// maximum (dilation), minimum (erosion), opening (minimum, then maximum) and closing (maximum, then
// minimum). A window below 2 pixels or another type changes nothing.
enum TMorphType : int { mtMaximum = 0, mtMinimum = 1, mtOpen = 2, mtClose = 3 };
bool MorphFilter(TIEBitmap& ABitmap, int AType, int AWindow, const TEffectStop& AStop = {});

// Bump mapping: the picture's brightness is taken as a relief lit by a lamp of ALampX x ALampY pixels
// whose centre is at (ALightX, ALightY). A point receives the lamp's colour weighed by how far it lies
// from the centre (1 there, 0 at the lamp's edge and beyond), the distance moved by the slope of the
// relief; the result keeps ASourcePercent per cent of the picture and takes the rest from that light.
bool BumpMap(TIEBitmap& ABitmap, int ALightX, int ALightY, int ALampX, int ALampY, int ASourcePercent,
             TRGB ALightColor, const TEffectStop& AStop = {});

// Takes the red out of pupils inside AArea (clipped to the picture): a pixel whose red clearly
// dominates green and blue gets red = the mean of green and blue. Other pixels stay.
void RemoveRedEyes(TIEBitmap& ABitmap, const TRect& AArea);

}  // namespace brv
