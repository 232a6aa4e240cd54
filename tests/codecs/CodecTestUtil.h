// Helpers of the picture-file tests: encode a bitmap in memory, decode bytes, and small test pictures.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>

#include <zlib.h>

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

inline void PutBE32(QByteArray& bytes, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(v >> (24 - 8 * i));
}

// A PNG whose header claims width x height, with a correct checksum, over a real file's data.
inline QByteArray PngClaiming(QByteArray png, uint32_t width, uint32_t height) {
    PutBE32(png, 16, width);
    PutBE32(png, 20, height);
    PutBE32(png, 29, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17)));
    return png;
}

// A JPEG whose frame header (baseline or progressive) claims width x height.
inline QByteArray JpegClaiming(QByteArray jpeg, uint16_t width, uint16_t height) {
    int sof = jpeg.indexOf("\xFF\xC0");
    if (sof < 0)
        sof = jpeg.indexOf("\xFF\xC2");
    jpeg[sof + 5] = char(height >> 8), jpeg[sof + 6] = char(height);
    jpeg[sof + 7] = char(width >> 8), jpeg[sof + 8] = char(width);
    return jpeg;
}

inline bool Near(TRGB a, TRGB b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

}  // namespace brv::testing
