#include "platform/imagepack/IEProc.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/imagepack/IEFileFormats.h"
#include "rtl/Math.h"

namespace brv {

namespace {

uint8_t Clamp8(double AValue) {
    return static_cast<uint8_t>(std::clamp<int64_t>(Round(AValue), 0, 255));
}

}  // namespace

void HSVToRGB(double AHue, double ASaturation, double AValue, double& ARed, double& AGreen, double& ABlue) {
    const double c = AValue * ASaturation;
    const double x = c * (1 - std::fabs(std::fmod(AHue / 60, 2.0) - 1));
    const double m = AValue - c;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(AHue / 60) % 6) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    ARed = r + m;
    AGreen = g + m;
    ABlue = b + m;
}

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
    // The new value of each maximum, and, for the hue-keeping case, the factor k of each (maximum, spread)
    // pair: every channel becomes v - k (max - c), that is v (1 - s (max - c) / delta).
    std::vector<float> value(256);
    for (int max = 0; max < 256; ++max) {
        value[max] = static_cast<float>(std::clamp(max * 100.0 / 255 + AValue, 0.0, 100.0) / 100 * 255);
    }
    std::vector<float> factor;
    if (AHue == 0) {
        factor.resize(256 * 256);
        for (int max = 1; max < 256; ++max) {
            for (int delta = 1; delta <= max; ++delta) {
                const double s = std::clamp(100.0 * delta / max + ASaturation, 0.0, 100.0) / 100;
                factor[max * 256 + delta] = static_cast<float>(value[max] * s / delta);
            }
        }
    }
    ForEachPixel([&](TRGB& p) {
        const int max = std::max({p.r, p.g, p.b});
        const int min = std::min({p.r, p.g, p.b});
        const int delta = max - min;
        const float v = value[max];
        if (delta == 0) {
            // A grey has no hue to saturate or turn: only its value changes.
            const uint8_t g = Clamp8(v);
            p = {g, g, g};
            return;
        }
        if (AHue == 0) {
            const float k = factor[max * 256 + delta];
            p = {Clamp8(v - k * (max - p.b)), Clamp8(v - k * (max - p.g)), Clamp8(v - k * (max - p.r))};
            return;
        }
        const double s = std::clamp(100.0 * delta / max + ASaturation, 0.0, 100.0) / 100;
        double h;
        if (max == p.r) {
            h = 60 * std::fmod(double(p.g - p.b) / delta + 6, 6.0);
        } else if (max == p.g) {
            h = 60 * (double(p.b - p.r) / delta + 2);
        } else {
            h = 60 * (double(p.r - p.g) / delta + 4);
        }
        h = std::fmod(h + AHue % 360 + 360.0, 360.0);
        double r, g, b;
        HSVToRGB(h, s, v, r, g, b);
        p = {Clamp8(b), Clamp8(g), Clamp8(r)};
    });
}

}  // namespace brv
