// Helpers of the picture tests: deterministic test pictures and a comparison that, on failure, saves the
// expected and actual pictures as PNG files in the temporary folder and names the first differing pixel.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/imagepack/IEBitmap.h"

namespace brv::testing {

// A picture whose every byte is a hash of its position and seed: no two neighbours alike.
inline std::unique_ptr<TIEBitmap> MakeNoise(int width, int height, TIEPixelFormat pf, uint32_t seed = 1) {
    auto bitmap = std::make_unique<TIEBitmap>(width, height, pf);
    const int bytes = width * bitmap->BytesPerPixel();
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap->Scanline(y);
        for (int i = 0; i < bytes; ++i) {
            uint32_t h = seed * 2654435761u ^ (static_cast<uint32_t>(y) * 40503u + static_cast<uint32_t>(i));
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            row[i] = static_cast<uint8_t>(h);
        }
    }
    return bitmap;
}

// A smooth picture (gradients), so that resampling changes it little.
inline std::unique_ptr<TIEBitmap> MakeGradient(int width, int height, TIEPixelFormat pf) {
    auto bitmap = std::make_unique<TIEBitmap>(width, height, pf);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bitmap->SetPixel(x, y,
                             {static_cast<uint8_t>(x * 255 / std::max(1, width - 1)),
                              static_cast<uint8_t>(y * 255 / std::max(1, height - 1)),
                              static_cast<uint8_t>((x + y) * 127 / std::max(1, width + height - 2))});
        }
    }
    return bitmap;
}

// Byte-exact (tolerance 0) or per-byte within tolerance; sizes and formats must match.
inline ::testing::AssertionResult SameBitmaps(const char* name, const TIEBitmap& expected,
                                              const TIEBitmap& actual, int tolerance = 0) {
    if (expected.Width() != actual.Width() || expected.Height() != actual.Height() ||
        expected.PixelFormat() != actual.PixelFormat()) {
        return ::testing::AssertionFailure()
               << name << ": size or format differs: expected " << expected.Width() << "x"
               << expected.Height() << " format " << expected.PixelFormat() << ", actual " << actual.Width()
               << "x" << actual.Height() << " format " << actual.PixelFormat();
    }
    const int bpp = expected.BytesPerPixel();
    for (int y = 0; y < expected.Height(); ++y) {
        for (int x = 0; x < expected.Width(); ++x) {
            const uint8_t* e = expected.PixelAddress(x, y);
            const uint8_t* a = actual.PixelAddress(x, y);
            for (int c = 0; c < bpp; ++c) {
                if (std::abs(e[c] - a[c]) > tolerance) {
                    const QString dir = QDir::temp().filePath(QStringLiteral("brv-image-tests"));
                    QDir().mkpath(dir);
                    const QString base = dir + QLatin1Char('/') + QString::fromUtf8(name);
                    const_cast<TIEBitmap&>(expected).ToQImage().save(base + QStringLiteral("-expected.png"));
                    const_cast<TIEBitmap&>(actual).ToQImage().save(base + QStringLiteral("-actual.png"));
                    return ::testing::AssertionFailure()
                           << name << ": first difference at pixel (" << x << ", " << y << ") byte " << c
                           << ": expected " << int(e[c]) << ", actual " << int(a[c]) << "; pictures saved as "
                           << base.toStdString() << "-expected.png and -actual.png";
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace brv::testing
