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

// Clamp8 without a library call, for the per-pixel rules: adding and taking away 1.5 x 2^52 (2^23 for a
// float) rounds to the nearest integer, halves to even, as Round does, for any value below 2^51.
inline uint8_t ClampRounded(double AValue) {
    constexpr double kMagic = 6755399441055744.0;
    const double r = (AValue + kMagic) - kMagic;
    return r <= 0 ? 0 : (r >= 255 ? 255 : static_cast<uint8_t>(r));
}

inline uint8_t ClampRounded(float AValue) {
    constexpr float kMagic = 12582912.0f;
    const float r = (AValue + kMagic) - kMagic;
    return r <= 0 ? 0 : (r >= 255 ? 255 : static_cast<uint8_t>(r));
}

}  // namespace

void HSVToRGB(double AHue, double ASaturation, double AValue, double& ARed, double& AGreen, double& ABlue) {
    const double c = AValue * ASaturation;
    const double sextant = AHue / 60;
    const int sector = static_cast<int>(sextant);
    // sextant mod 2, exactly (the subtraction loses nothing).
    const double x = c * (1 - std::fabs((sextant - 2 * (sector / 2)) - 1));
    const double m = AValue - c;
    double r = 0, g = 0, b = 0;
    switch (sector % 6) {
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

std::array<uint8_t, 256> ContrastTable(double AAmount) {
    std::array<uint8_t, 256> table;
    for (int v = 0; v < 256; ++v) {
        table[v] = Clamp8((v - 128) * (100 + AAmount) / 100 + 128);
    }
    return table;
}

void TImageEnProc::Contrast(double AAmount) {
    const std::array<uint8_t, 256> table = ContrastTable(AAmount);
    ForEachPixel([&](TRGB& p) { p = {table[p.b], table[p.g], table[p.r]}; });
}

THSVShift::THSVShift(int AHue, int ASaturation, int AValue, bool AAllHues)
    : FHue(AHue), FSaturation(ASaturation), FValue(256) {
    for (int max = 0; max < 256; ++max) {
        FValue[max] = static_cast<float>(std::clamp(max * 100.0 / 255 + AValue, 0.0, 100.0) / 100 * 255);
    }
    if (AHue == 0 || AAllHues) {
        FFactor.resize(256 * 256);
        for (int max = 1; max < 256; ++max) {
            for (int delta = 1; delta <= max; ++delta) {
                const double s = std::clamp(100.0 * delta / max + ASaturation, 0.0, 100.0) / 100;
                FFactor[max * 256 + delta] = static_cast<float>(FValue[max] * s / delta);
            }
        }
    }
}

TRGB THSVShift::operator()(TRGB p) const {
    TRGB out;
    Turns(p, &FHue, 1, &out);
    return out;
}

TRGB THSVShift::KeepHue(TRGB p, int AMax, int ADelta) const {
    const float v = FValue[AMax];
    const float k = FFactor[AMax * 256 + ADelta];
    return {ClampRounded(v - k * (AMax - p.b)), ClampRounded(v - k * (AMax - p.g)),
            ClampRounded(v - k * (AMax - p.r))};
}

void THSVShift::Turns(TRGB p, const int* AHues, int ACount, TRGB* AOut) const {
    const int max = std::max({p.r, p.g, p.b});
    const int min = std::min({p.r, p.g, p.b});
    const int delta = max - min;
    const float v = FValue[max];
    if (delta == 0) {
        // A grey has no hue to saturate or turn: only its value changes.
        const uint8_t g = ClampRounded(v);
        std::fill(AOut, AOut + ACount, TRGB{g, g, g});
        return;
    }
    if (ACount == 1 && AHues[0] == 0) {
        *AOut = KeepHue(p, max, delta);
        return;
    }
    // The saturation, and the hue in degrees; the remainders are taken by subtraction, which is exact here
    // (the operands lie within a factor of two of each other).
    const double s = std::clamp(100.0 * delta / max + FSaturation, 0.0, 100.0) / 100;
    double hue;
    if (max == p.r) {
        hue = double(p.g - p.b) / delta + 6;
        hue = 60 * (hue >= 6 ? hue - 6 : hue);
    } else if (max == p.g) {
        hue = 60 * (double(p.b - p.r) / delta + 2);
    } else {
        hue = 60 * (double(p.r - p.g) / delta + 4);
    }
    for (int i = 0; i < ACount; ++i) {
        if (AHues[i] == 0) {
            AOut[i] = KeepHue(p, max, delta);
            continue;
        }
        double h = hue + AHues[i] % 360 + 360.0;
        h = h >= 720 ? h - 720 : (h >= 360 ? h - 360 : h);
        double r, g, b;
        HSVToRGB(h, s, v, r, g, b);
        AOut[i] = {ClampRounded(b), ClampRounded(g), ClampRounded(r)};
    }
}

void TImageEnProc::HSVvar(int AHue, int ASaturation, int AValue) {
    const THSVShift shift(AHue, ASaturation, AValue);
    ForEachPixel([&](TRGB& p) { p = shift(p); });
}

}  // namespace brv
