// The blend operations of the image pack: the colour that a source pixel gives over a destination pixel
// before coverage is applied. Per-channel operations work on 0..255 with integer arithmetic; Hue,
// Saturation, Color and Luminosity work on the whole pixel (luminosity 0.3 R + 0.59 G + 0.11 B).
// Operation numbers outside the table blend as ielNormal.
//
// The row forms below are what the compositing runs: one function per call, chosen from the operation and
// the pixel layouts before the first row, so that no row loop switches per pixel. Pixels of the row forms
// are blue, green, red in 3 bytes, or in 4 bytes whose last byte is ignored when read and 255 when written.
#pragma once

#include <cstdint>

#include "platform/imagepack/IETypes.h"

namespace brv {

TRGB BlendPixel(TIERenderOperation operation, TRGB source, TRGB dest);

namespace ieblend {

// Rounded v / 255 for v in 0..65025.
constexpr int Div255(int v) {
    return (v + 127) / 255;
}

// out[i] = the operation of source pixel s[i] over destination pixel d[i], count 3-byte pixels. out may be
// s or d.
using TBlendRowProc = void (*)(const uint8_t* s, const uint8_t* d, uint8_t* out, int count);
// The row form of an operation; ielNormal (and unknown numbers) give nullptr: the source as it is.
TBlendRowProc BlendRowOf(TIERenderOperation operation);

// Mixes count source pixels into the destination: weight w = Div255(alpha[i] * coverage), or coverage
// without alpha, and colour Div255(s * w + d * (255 - w)) per channel. srcBpp and dstBpp are 3 or 4.
void MixRow(const uint8_t* src, int srcBpp, const uint8_t* alpha, int coverage, uint8_t* dst, int dstBpp,
            int count);
// Source over a destination with its own alpha dstAlpha, the source's weight a = alpha[i] * coverage /
// 65025 unrounded: alpha' = a + da (1 - a) and colour (s a + d da (1 - a)) / alpha', each rounded once; a
// pixel that stays wholly transparent keeps its colour. Returns whether any alpha' written is below 255.
bool MixRowOver(const uint8_t* src, int srcBpp, const uint8_t* alpha, int coverage, uint8_t* dst, int dstBpp,
                uint8_t* dstAlpha, int count);
// count pixels copied between the two layouts.
void CopyRow(const uint8_t* src, int srcBpp, uint8_t* dst, int dstBpp, int count);

}  // namespace ieblend
}  // namespace brv
