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
// The clamp is taken with minimum and maximum, which the processor does without a branch.
inline uint8_t ClampRounded(double AValue) {
    constexpr double kMagic = 6755399441055744.0;
    const double r = (AValue + kMagic) - kMagic;
    return static_cast<uint8_t>(std::min(std::max(r, 0.0), 255.0));
}

inline uint8_t ClampRounded(float AValue) {
    constexpr float kMagic = 12582912.0f;
    const float r = (AValue + kMagic) - kMagic;
    return static_cast<uint8_t>(std::min(std::max(r, 0.0f), 255.0f));
}

// The red, green and blue of HSVToRGB. Each channel takes the chroma, the intermediate or nothing by the
// hue's sector (its place in those three, for red, green and blue), and the minimum is added to all three;
// no branch.
inline void HSVParts(double AHue, double ASaturation, double AValue, double& ARed, double& AGreen,
                     double& ABlue) {
    static constexpr uint8_t kPlaces[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}};
    const double c = AValue * ASaturation;
    const double sextant = AHue / 60;
    const int sector = static_cast<int>(sextant);
    // sextant mod 2, exactly (the subtraction loses nothing).
    const double x = c * (1 - std::fabs((sextant - 2 * (sector / 2)) - 1));
    const double m = AValue - c;
    const double parts[3] = {c + m, x + m, m};
    const uint8_t* places = kPlaces[sector % 6];
    ARed = parts[places[0]];
    AGreen = parts[places[1]];
    ABlue = parts[places[2]];
}

}  // namespace

void HSVToRGB(double AHue, double ASaturation, double AValue, double& ARed, double& AGreen, double& ABlue) {
    HSVParts(AHue, ASaturation, AValue, ARed, AGreen, ABlue);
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
    // KeepHue serves hue 0, the saturation table every other hue.
    const bool keeps = AHue == 0 || AAllHues;
    const bool turns = AHue != 0 || AAllHues;
    FFactor.resize(keeps ? 256 * 256 : 0);
    FSaturations.resize(turns ? 256 * 256 : 0);
    for (int max = 1; max < 256 && (keeps || turns); ++max) {
        for (int delta = 1; delta <= max; ++delta) {
            const double s = Saturation(max, delta);
            if (keeps) {
                FFactor[max * 256 + delta] = static_cast<float>(FValue[max] * s / delta);
            }
            if (turns) {
                FSaturations[max * 256 + delta] = s;
            }
        }
    }
}

TRGB THSVShift::operator()(TRGB p) const {
    TRGB out;
    Turns(p, &FHue, 1, &out);
    return out;
}

inline TRGB THSVShift::KeepHue(TRGB p, int AMax, int ADelta) const {
    const float v = FValue[AMax];
    const float k = FFactor[AMax * 256 + ADelta];
    return {ClampRounded(v - k * (AMax - p.b)), ClampRounded(v - k * (AMax - p.g)),
            ClampRounded(v - k * (AMax - p.r))};
}

inline void THSVShift::TurnPixel(TRGB p, const int* AHues, int ACount, TRGB* const* AOut, int AIndex) const {
    const int max = std::max({p.r, p.g, p.b});
    const int min = std::min({p.r, p.g, p.b});
    const int delta = max - min;
    const float v = FValue[max];
    if (delta == 0) {
        // A grey has no hue to saturate or turn: only its value changes.
        const uint8_t g = ClampRounded(v);
        for (int i = 0; i < ACount; ++i) {
            AOut[i][AIndex] = TRGB{g, g, g};
        }
        return;
    }
    if (ACount == 1 && AHues[0] == 0) {
        AOut[0][AIndex] = KeepHue(p, max, delta);
        return;
    }
    // The saturation, and the hue in degrees: 60 (d / delta + offset), d and the offset taken from the
    // channel that is the maximum (red, else green, else blue), and 6 taken away again past 6 (only red's
    // can be). The remainder is taken by subtraction, which is exact here (the operands lie within a
    // factor of two of each other).
    const double s = FSaturations.empty() ? Saturation(max, delta) : FSaturations[max * 256 + delta];
    const bool red = max == p.r;
    const bool green = !red && max == p.g;
    const int d = red ? p.g - p.b : (green ? p.b - p.r : p.r - p.g);
    const double offset = red ? 6 : (green ? 2 : 4);
    double hue = double(d) / delta + offset;
    hue = 60 * (hue >= 6 ? hue - 6 : hue);
    for (int i = 0; i < ACount; ++i) {
        if (AHues[i] == 0) {
            AOut[i][AIndex] = KeepHue(p, max, delta);
            continue;
        }
        double h = hue + AHues[i] % 360 + 360.0;
        h = h >= 720 ? h - 720 : (h >= 360 ? h - 360 : h);
        double r, g, b;
        HSVParts(h, s, v, r, g, b);
        AOut[i][AIndex] = {ClampRounded(b), ClampRounded(g), ClampRounded(r)};
    }
}

void THSVShift::Turns(TRGB p, const int* AHues, int ACount, TRGB* AOut) const {
    TRGB* out[kMaxTurns];
    for (int i = 0; i < ACount; ++i) {
        out[i] = AOut + i;
    }
    TurnPixel(p, AHues, ACount, out, 0);
}

void THSVShift::TurnsRow(const TRGB* AIn, int ACount, const int* AHues, int AHueCount, TRGB* const* AOut) const {
    for (int x = 0; x < ACount; ++x) {
        TurnPixel(AIn[x], AHues, AHueCount, AOut, x);
    }
}

void THSVShift::ApplyRow(TRGB* APixels, int ACount, const std::array<uint8_t, 256>& ATable) const {
    TRGB* out[1] = {APixels};
    for (int x = 0; x < ACount; ++x) {
        const TRGB p = APixels[x];
        TurnPixel({ATable[p.b], ATable[p.g], ATable[p.r]}, &FHue, 1, out, x);
    }
}

void TImageEnProc::HSVvar(int AHue, int ASaturation, int AValue) {
    const THSVShift shift(AHue, ASaturation, AValue);
    ForEachPixel([&](TRGB& p) { p = shift(p); });
}

}  // namespace brv
