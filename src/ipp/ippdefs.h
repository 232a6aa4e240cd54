// Scalar types of the image kernel calls and their status: 0 success, negative an error, positive a warning.
#pragma once

#include <cstdint>

namespace brv {

using Ipp8u = uint8_t;
using Ipp16u = uint16_t;
using Ipp32u = uint32_t;
using Ipp32s = int32_t;
using Ipp64f = double;
using PIpp8u = Ipp8u*;
using IppStatus = int32_t;

constexpr IppStatus ippStsNoErr = 0;
constexpr IppStatus ippStsNoMemErr = -4;
constexpr IppStatus ippStsNumChannelsErr = -53;
// The warp of a tile that lies wholly outside the source: nothing written, counted as success.
constexpr IppStatus ippStsNoOperation = 30;
// A bound query for a tile that needs no source pixels: counted as success, nothing fetched or written.
constexpr IppStatus ippStsWrongIntersectQuad = -56;

}  // namespace brv
