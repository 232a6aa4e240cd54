#include "platform/imagepack/IEProc.h"

#include <algorithm>
#include <cmath>

#include "platform/imagepack/IEFileFormats.h"
#include "rtl/Math.h"

namespace brv {

namespace {

uint8_t Clamp8(double AValue) {
    return static_cast<uint8_t>(std::clamp<int64_t>(Round(AValue), 0, 255));
}

}  // namespace

template <typename TOp>
void TImageEnProc::ForEachPixel(TOp AOp) {
    if (FBitmap.IsEmpty()) {
        return;
    }
    if (FBitmap.PixelFormat() != ie24RGB) {
        throw EIEImageError(QStringLiteral("Las correcciones de color necesitan una imagen RGB de 24 bits"));
    }
    for (int y = 0; y < FBitmap.Height(); ++y) {
        TRGB* row = reinterpret_cast<TRGB*>(FBitmap.Scanline(y));
        for (int x = 0; x < FBitmap.Width(); ++x) {
            AOp(row[x]);
        }
    }
}

void TImageEnProc::ConvertToGray() {
    ForEachPixel([](TRGB& p) {
        const uint8_t g = static_cast<uint8_t>((299 * p.r + 587 * p.g + 114 * p.b + 500) / 1000);
        p = {g, g, g};
    });
}

void TImageEnProc::Negative() {
    ForEachPixel([](TRGB& p) { p = {uint8_t(255 - p.b), uint8_t(255 - p.g), uint8_t(255 - p.r)}; });
}

void TImageEnProc::IntensityRGBAll(int ARed, int AGreen, int ABlue) {
    uint8_t red[256], green[256], blue[256];
    for (int v = 0; v < 256; ++v) {
        red[v] = Clamp8(v + ARed);
        green[v] = Clamp8(v + AGreen);
        blue[v] = Clamp8(v + ABlue);
    }
    ForEachPixel([&](TRGB& p) { p = {blue[p.b], green[p.g], red[p.r]}; });
}

void TImageEnProc::Contrast(double AAmount) {
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) {
        table[v] = Clamp8((v - 128) * (100 + AAmount) / 100 + 128);
    }
    ForEachPixel([&](TRGB& p) { p = {table[p.b], table[p.g], table[p.r]}; });
}

void TImageEnProc::HSVvar(int AHue, int ASaturation, int AValue) {
    ForEachPixel([&](TRGB& p) {
        // To HSV: h in degrees, s and v in 0..100.
        const double r = p.r / 255.0, g = p.g / 255.0, b = p.b / 255.0;
        const double max = std::max({r, g, b});
        const double min = std::min({r, g, b});
        const double delta = max - min;
        double h = 0;
        if (delta > 0) {
            if (max == r) {
                h = 60 * std::fmod((g - b) / delta + 6, 6.0);
            } else if (max == g) {
                h = 60 * ((b - r) / delta + 2);
            } else {
                h = 60 * ((r - g) / delta + 4);
            }
        }
        double s = max > 0 ? delta / max * 100 : 0;
        double v = max * 100;
        h = std::fmod(h + AHue + 360.0 * 4, 360.0);
        s = std::clamp(s + ASaturation, 0.0, 100.0) / 100;
        v = std::clamp(v + AValue, 0.0, 100.0) / 100;
        // Back to RGB.
        const double c = v * s;
        const double x = c * (1 - std::fabs(std::fmod(h / 60, 2.0) - 1));
        const double m = v - c;
        double rr = 0, gg = 0, bb = 0;
        switch (static_cast<int>(h / 60) % 6) {
            case 0: rr = c, gg = x; break;
            case 1: rr = x, gg = c; break;
            case 2: gg = c, bb = x; break;
            case 3: gg = x, bb = c; break;
            case 4: rr = x, bb = c; break;
            default: rr = c, bb = x; break;
        }
        p = {Clamp8((bb + m) * 255), Clamp8((gg + m) * 255), Clamp8((rr + m) * 255)};
    });
}

}  // namespace brv
