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

// The place of red, green and blue among the chroma, the intermediate and nothing, in each sector of the hue.
constexpr uint8_t kPlaces[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}};

// The red, green and blue of HSVToRGB. Each channel takes the chroma, the intermediate or nothing by the
// hue's sector (its place in those three, for red, green and blue), and the minimum is added to all three;
// no branch.
inline void HSVParts(double AHue, double ASaturation, double AValue, double& ARed, double& AGreen,
                     double& ABlue) {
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
    : FHue(AHue), FSaturation(ASaturation), FIntegerTurns(ASaturation == 0 && AValue == 0), FValue(256) {
    for (int max = 0; max < 256; ++max) {
        FValue[max] = static_cast<float>(std::clamp(max * 100.0 / 255 + AValue, 0.0, 100.0) / 100 * 255);
    }
    // KeepHue serves hue 0, the saturation table every other hue; the integer turns need neither.
    const bool keeps = !FIntegerTurns && (AHue == 0 || AAllHues);
    const bool turns = !FIntegerTurns && (AHue != 0 || AAllHues);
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

TRGB THSVShift::TurnInDoubles(TRGB p, int AMax, int ADelta, int AHue) const {
    // The saturation, and the hue in degrees: 60 (d / delta + offset), d and the offset taken from the
    // channel that is the maximum (red, else green, else blue), and 6 taken away again past 6 (only red's
    // can be). The remainder is taken by subtraction, which is exact here (the operands lie within a
    // factor of two of each other).
    const double s = FSaturations.empty() ? Saturation(AMax, ADelta) : FSaturations[AMax * 256 + ADelta];
    const bool red = AMax == p.r;
    const bool green = !red && AMax == p.g;
    const int d = red ? p.g - p.b : (green ? p.b - p.r : p.r - p.g);
    const double offset = red ? 6 : (green ? 2 : 4);
    double hue = double(d) / ADelta + offset;
    hue = 60 * (hue >= 6 ? hue - 6 : hue);
    double h = hue + AHue % 360 + 360.0;
    h = h >= 720 ? h - 720 : (h >= 360 ? h - 360 : h);
    double r, g, b;
    HSVParts(h, s, FValue[AMax], r, g, b);
    return {ClampRounded(b), ClampRounded(g), ClampRounded(r)};
}

namespace {

// A pixel that is no grey, for the turns with saturation and value kept: they keep its maximum and its
// minimum, and move only the channel between them. Its hue times its spread delta is an integer,
// 60 (d + offset x delta) modulo 360 delta, d and the offset (0, 2 or 4) those of the channel that is the
// maximum (red, else green, else blue); a turn by H adds H x delta. The turned hue's sector is its quotient
// by 60 delta, and the middle channel is min + n / 60, n being the remainder in an even sector and 60 delta
// less the remainder in an odd one. That is the value the doubles approach within far less than 1/120, so
// both round to the same byte, except where n / 60 ends in a half exactly: there the doubles' own rounding
// errors decide, and the turn is left to them.
class TIntegerHue {
public:
    TIntegerHue(TRGB p, int AMax, int AMin)
        : FMin(AMin), FDelta(AMax - AMin), FFull(360 * FDelta), FSixth(60 * FDelta) {
        const bool red = AMax == p.r;
        const bool green = !red && AMax == p.g;
        const int d = red ? p.g - p.b : (green ? p.b - p.r : p.r - p.g);
        FHue = 60 * d + (red ? (d < 0 ? FFull : 0) : (green ? 2 : 4) * FSixth);
    }

    // The hue's sector after a turn by ATurn degrees (0 <= ATurn < 720, a hue plus 360), and the middle
    // channel in a sector of each parity: AMiddle[ASector & 1] is the turned pixel's; the other is the
    // pixel's after a further turn by an odd number of sixths of a full turn, which keeps the remainder.
    // False where the middle channel ends in a half.
    bool Turn(int ATurn, int& ASector, int (&AMiddle)[2]) const {
        // Below three full turns: at most two are taken away.
        int turned = FHue + ATurn * FDelta;
        turned -= turned >= FFull ? FFull : 0;
        turned -= turned >= FFull ? FFull : 0;
        ASector = (turned >= FSixth) + (turned >= 2 * FSixth) + (turned >= 3 * FSixth) +
                  (turned >= 4 * FSixth) + (turned >= 5 * FSixth);
        const int rest = turned - ASector * FSixth;
        const int even = rest + 30;
        const int steps = even / 60;
        AMiddle[0] = FMin + steps;
        AMiddle[1] = FMin + (FSixth - rest + 30) / 60;
        // 60 delta less the remainder ends in a half where the remainder does.
        return steps * 60 != even;
    }

private:
    int FMin;
    int FDelta;
    int FFull;
    int FSixth;
    int FHue;
};

// A hue in degrees as the turn of TIntegerHue: the hue plus 360, the full turns taken away (0 < turn < 720).
inline int TurnOf(int AHue) {
    return AHue % 360 + 360;
}

// The maximum, the middle and the minimum in their places for the sector.
inline TRGB Placed(int ASector, uint8_t AMax, uint8_t AMiddle, uint8_t AMin) {
    const uint8_t parts[3] = {AMax, AMiddle, AMin};
    const uint8_t* places = kPlaces[ASector];
    return {parts[places[2]], parts[places[1]], parts[places[0]]};
}

bool NonDecreasing(const std::array<uint8_t, 256>& ATable) {
    return std::is_sorted(ATable.begin(), ATable.end());
}

}  // namespace

inline void THSVShift::TurnPixel(TRGB p, const int* AHues, int ACount, TRGB* const* AOut, int AIndex) const {
    const int max = std::max({p.r, p.g, p.b});
    const int min = std::min({p.r, p.g, p.b});
    const int delta = max - min;
    if (delta == 0) {
        // A grey has no hue to saturate or turn: only its value changes.
        const uint8_t g = ClampRounded(FValue[max]);
        for (int i = 0; i < ACount; ++i) {
            AOut[i][AIndex] = TRGB{g, g, g};
        }
        return;
    }
    if (!FIntegerTurns) {
        for (int i = 0; i < ACount; ++i) {
            AOut[i][AIndex] = AHues[i] == 0 ? KeepHue(p, max, delta) : TurnInDoubles(p, max, delta, AHues[i]);
        }
        return;
    }
    const TIntegerHue hue(p, max, min);
    for (int i = 0; i < ACount; ++i) {
        int sector, middle[2];
        AOut[i][AIndex] = hue.Turn(TurnOf(AHues[i]), sector, middle)
                              ? Placed(sector, uint8_t(max), uint8_t(middle[sector & 1]), uint8_t(min))
                              : TurnInDoubles(p, max, delta, AHues[i]);
    }
}

void THSVShift::Turns(TRGB p, const int* AHues, int ACount, TRGB* AOut) const {
    TRGB* out[kMaxTurns];
    for (int i = 0; i < ACount; ++i) {
        out[i] = AOut + i;
    }
    TurnPixel(p, AHues, ACount, out, 0);
}

void THSVShift::TurnsRow(const TRGB* AIn, int ACount, const int* AHues, int AHueCount,
                         TRGB* const* AOut) const {
    for (int x = 0; x < ACount; ++x) {
        TurnPixel(AIn[x], AHues, AHueCount, AOut, x);
    }
}

void THSVShift::TurnsRowFinished(const TRGB* AIn, int ACount, const int* AHues, int AHueCount,
                                 TRGB* const* AOut, const std::array<uint8_t, 256>& ATable,
                                 const THSVShift& AFinish) const {
    if (!FIntegerTurns || AFinish.FFactor.empty() || AFinish.FHue != 0 || !NonDecreasing(ATable)) {
        TurnsRow(AIn, ACount, AHues, AHueCount, AOut);
        for (int i = 0; i < AHueCount; ++i) {
            AFinish.ApplyRow(AOut[i], ACount, ATable);
        }
        return;
    }
    // The turns keep the maximum and the minimum, and the table keeps the order of the channels: the
    // finish's value and factor, and its maximum and minimum, are the same for every turn of a pixel. A turn
    // is taken as a rest of under 60 degrees and whole sixths of a full turn: the turns with one rest share
    // the remainder, and with it the two middle channels (see TIntegerHue::Turn), each finished once; the
    // sixths only move the sector. The editor's own turns (-120, -60, 60 and 120) share the rest 0.
    int rests[kMaxTurns];
    int restOf[kMaxTurns];
    int sixths[kMaxTurns];
    int restCount = 0;
    for (int i = 0; i < AHueCount; ++i) {
        const int turn = TurnOf(AHues[i]);
        sixths[i] = turn / 60 % 6;
        restOf[i] = static_cast<int>(std::find(rests, rests + restCount, turn % 60) - rests);
        if (restOf[i] == restCount) {
            rests[restCount++] = turn % 60;
        }
    }
    for (int x = 0; x < ACount; ++x) {
        const TRGB p = AIn[x];
        const int max = std::max({p.r, p.g, p.b});
        const int min = std::min({p.r, p.g, p.b});
        const int top = ATable[max];
        const float v = AFinish.FValue[top];
        const float k = AFinish.FFactor[top * 256 + top - ATable[min]];
        if (max == min) {
            const uint8_t g = ClampRounded(AFinish.FValue[ATable[ClampRounded(FValue[max])]]);
            for (int i = 0; i < AHueCount; ++i) {
                AOut[i][x] = TRGB{g, g, g};
            }
            continue;
        }
        const uint8_t high = ClampRounded(v);
        const uint8_t low = ClampRounded(v - k * (top - ATable[min]));
        const TIntegerHue hue(p, max, min);
        int sectors[kMaxTurns];
        int middles[kMaxTurns][2];
        int finished[kMaxTurns][2];
        bool exact[kMaxTurns];
        for (int r = 0; r < restCount; ++r) {
            exact[r] = hue.Turn(rests[r], sectors[r], middles[r]);
            finished[r][0] = finished[r][1] = -1;
        }
        for (int i = 0; i < AHueCount; ++i) {
            const int r = restOf[i];
            if (exact[r]) {
                int sector = sectors[r] + sixths[i];
                sector -= sector >= 6 ? 6 : 0;
                int& middle = finished[r][sector & 1];
                if (middle < 0) {
                    middle = ClampRounded(v - k * (top - ATable[middles[r][sector & 1]]));
                }
                AOut[i][x] = Placed(sector, high, uint8_t(middle), low);
            } else {
                const TRGB turned = TurnInDoubles(p, max, max - min, AHues[i]);
                AFinish.TurnPixel({ATable[turned.b], ATable[turned.g], ATable[turned.r]}, &AFinish.FHue, 1,
                                  AOut + i, x);
            }
        }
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
