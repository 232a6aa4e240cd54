// TImageEnProc: colour corrections applied in place to the bitmap it is attached to (24-bit RGB). Each is
// a per-pixel rule with the results rounded and clamped to 0..255:
//   ConvertToGray    every channel takes the luminance (299 R + 587 G + 114 B) / 1000;
//   Negative         255 - v;
//   IntensityRGBAll  v + the channel's offset;
//   Contrast         (v - 128) x (100 + amount) / 100 + 128: -100 gives flat grey, 100 doubles the spread;
//   HSVvar           hue + degrees, saturation and value + percentage points, in the HSV model; a grey
//                    pixel has no hue and stays grey.
// The photo corrections of the program use offsets from -100 to 100.
#pragma once

#include "platform/imagepack/IEBitmap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace brv {

// The red, green and blue (0..AValue) of a hue in degrees (0 <= AHue < 360), a saturation (0..1) and a value.
void HSVToRGB(double AHue, double ASaturation, double AValue, double& ARed, double& AGreen, double& ABlue);

// The rule of Contrast as a table of the 256 channel values.
std::array<uint8_t, 256> ContrastTable(double AAmount);

// The rule of HSVvar for one pixel, with its tables made once: for callers that run it on many pixels of
// their own (several threads may share one).
class THSVShift {
public:
    // With AAllHues the shift also serves Turns with any hues.
    THSVShift(int AHue, int ASaturation, int AValue, bool AAllHues = false);
    TRGB operator()(TRGB APixel) const;
    // The pixel shifted with each of the ACount hues AHues (at most kMaxTurns) in place of the shift's own,
    // into AOut: the pixel is read once. A hue of 0 needs a shift made with hue 0 or AAllHues.
    static constexpr int kMaxTurns = 8;
    void Turns(TRGB APixel, const int* AHues, int ACount, TRGB* AOut) const;
    // Turns on each of the ACount pixels of a row, pixel i's results going to AOut[0][i] ... AOut[AHueCount
    // - 1][i]: the same results, without a call per pixel.
    void TurnsRow(const TRGB* AIn, int ACount, const int* AHues, int AHueCount, TRGB* const* AOut) const;
    // TurnsRow, each result then taken through the channel table ATable and the shift AFinish, which keeps
    // the hue (made with hue 0): the same as AFinish.ApplyRow(AOut[i], ACount, ATable) on each row after
    // TurnsRow, in one pass.
    void TurnsRowFinished(const TRGB* AIn, int ACount, const int* AHues, int AHueCount, TRGB* const* AOut,
                          const std::array<uint8_t, 256>& ATable, const THSVShift& AFinish) const;
    // The shift of each of the ACount pixels of a row in place, after the channel table ATable.
    void ApplyRow(TRGB* APixels, int ACount, const std::array<uint8_t, 256>& ATable) const;

private:
    // The hue-keeping case of a pixel that is no grey.
    TRGB KeepHue(TRGB APixel, int AMax, int ADelta) const;
    // Turns of one pixel into AOut[0][AIndex] ... AOut[ACount - 1][AIndex].
    void TurnPixel(TRGB APixel, const int* AHues, int ACount, TRGB* const* AOut, int AIndex) const;
    // The turn of a pixel that is no grey by AHue, in doubles.
    TRGB TurnInDoubles(TRGB APixel, int AMax, int ADelta, int AHue) const;

    // The saturation (0..1) of a pixel of that maximum and spread after the shift.
    double Saturation(int AMax, int ADelta) const {
        return std::clamp(100.0 * ADelta / AMax + FSaturation, 0.0, 100.0) / 100;
    }

    int FHue;
    int FSaturation;
    // Saturation and value unchanged: the turns are worked out in integers.
    bool FIntegerTurns;
    // The new value of each maximum, and, for the hue-keeping case, the factor k of each (maximum, spread)
    // pair: every channel becomes v - k (max - c), that is v (1 - s (max - c) / delta).
    std::vector<float> FValue;
    std::vector<float> FFactor;
    // Saturation of each (maximum, spread) pair, for the turning hues.
    std::vector<double> FSaturations;
};

class TImageEnProc {
public:
    explicit TImageEnProc(TIEBitmap& ABitmap) : FBitmap(ABitmap) {}

    void ConvertToGray();
    void Negative();
    void IntensityRGBAll(int ARed, int AGreen, int ABlue);
    void Contrast(double AAmount);
    void HSVvar(int AHue, int ASaturation, int AValue);

private:
    // Runs AOp on every pixel's (r, g, b); raises EIEImageError for a bitmap that is not 24-bit RGB.
    template <typename TOp>
    void ForEachPixel(TOp AOp);

    TIEBitmap& FBitmap;
};

}  // namespace brv
