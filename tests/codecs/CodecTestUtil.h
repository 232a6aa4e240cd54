// Helpers of the picture-file tests: encode a bitmap in memory, decode bytes, and small test pictures.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>

#include <memory>

#include "imagepack/ImageTestUtil.h"
#include "platform/imagepack/IEIO.h"

namespace brv::testing {

inline QByteArray Encode(TIEBitmap& bitmap, int32_t fileType, const TIOParams& params = TIOParams()) {
    TImageEnIO io(&bitmap);
    io.Params() = params;
    TBytesStream out;
    io.SaveToStream(out, fileType);
    return out.Bytes();
}

// Decodes bytes with format detection; the parameters read land in *params when given.
inline std::unique_ptr<TIEBitmap> Decode(const QByteArray& bytes, bool native = true,
                                         TIOParams* params = nullptr, QString* error = nullptr) {
    auto bitmap = std::make_unique<TIEBitmap>();
    TImageEnIO io(bitmap.get());
    io.NativePixelFormat = native;
    if (params)
        io.Params() = *params;
    TBytesStream in(bytes);
    const bool ok = io.LoadFromStream(in);
    if (params)
        *params = io.Params();
    if (error)
        *error = io.LastError();
    if (!ok)
        return nullptr;
    return bitmap;
}

// Four flat quadrants of distinct colours (top-left red, top-right green, bottom-left blue, bottom-right
// white): survives JPEG coding and shows every turn and mirror.
inline std::unique_ptr<TIEBitmap> MakeQuadrants(int width, int height) {
    auto bitmap = std::make_unique<TIEBitmap>(width, height, ie24RGB);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            TRGB c = !bottom ? (right ? TRGB{0, 255, 0} : TRGB{0, 0, 255})
                             : (right ? TRGB{255, 255, 255} : TRGB{255, 0, 0});
            bitmap->SetPixel(x, y, c);
        }
    }
    return bitmap;
}

inline bool Near(TRGB a, TRGB b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

}  // namespace brv::testing
