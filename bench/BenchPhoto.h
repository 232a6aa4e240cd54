// The 24-megapixel photo (6000 x 4000, 24-bit RGB) of the benchmarks that work on one picture, with a
// little texture in every channel.
#pragma once

#include "platform/imagepack/IEBitmap.h"

#include <memory>

namespace brv::bench {

inline constexpr int kPhotoW = 6000, kPhotoH = 4000;

inline std::unique_ptr<TIEBitmap> MakePhoto() {
    auto photo = std::make_unique<TIEBitmap>(kPhotoW, kPhotoH, ie24RGB);
    for (int y = 0; y < kPhotoH; ++y) {
        uint8_t* p = photo->Scanline(y);
        for (int x = 0; x < kPhotoW; ++x) {
            p[3 * x] = static_cast<uint8_t>(x * 7 + y);
            p[3 * x + 1] = static_cast<uint8_t>(y * 3 - x);
            p[3 * x + 2] = static_cast<uint8_t>((x ^ y) >> 2);
        }
    }
    return photo;
}

}  // namespace brv::bench
