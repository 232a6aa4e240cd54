// The blend operations of the image pack: the colour that a source pixel gives over a destination pixel
// before coverage is applied. Per-channel operations work on 0..255 with integer arithmetic; Hue,
// Saturation, Color and Luminosity work on the whole pixel (luminosity 0.3 R + 0.59 G + 0.11 B).
// Operation numbers outside the table blend as ielNormal.
#pragma once

#include "platform/imagepack/IETypes.h"

namespace brv {

TRGB BlendPixel(TIERenderOperation operation, TRGB source, TRGB dest);

}  // namespace brv
