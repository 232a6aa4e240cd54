// labels: layers
#include "platform/imagepack/IEProc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/imagepack/IEFileFormats.h"

namespace brv {
namespace {

TEST(TImageEnProc, CorrectionsOfOnePixel) {
    struct TCase {
        const char* Name;
        TRGB In;
        std::function<void(TImageEnProc&)> Apply;
        TRGB Out;  // blue, green, red
    } cases[] = {
        {"contrast doubles the spread",
         {64, 128, 200},
         [](TImageEnProc& p) { p.Contrast(100); },
         {0, 128, 255}},
        {"contrast -100 is flat grey",
         {0, 90, 255},
         [](TImageEnProc& p) { p.Contrast(-100); },
         {128, 128, 128}},
        {"contrast 50", {100, 128, 28}, [](TImageEnProc& p) { p.Contrast(50); }, {86, 128, 0}},
        {"hue +120 turns red to green",
         {0, 0, 255},
         [](TImageEnProc& p) { p.HSVvar(120, 0, 0); },
         {0, 255, 0}},
        {"no saturation leaves the value",
         {0, 0, 255},
         [](TImageEnProc& p) { p.HSVvar(0, -100, 0); },
         {255, 255, 255}},
        {"half the value", {0, 0, 255}, [](TImageEnProc& p) { p.HSVvar(0, 0, -50); }, {0, 0, 128}},
        {"saturation +50 of a pale blue",
         {200, 100, 100},
         [](TImageEnProc& p) { p.HSVvar(0, 50, 0); },
         {200, 0, 0}},
        {"a grey stays grey", {90, 90, 90}, [](TImageEnProc& p) { p.HSVvar(0, 50, 0); }, {90, 90, 90}},
        {"hue +240 of a dark red", {0, 0, 128}, [](TImageEnProc& p) { p.HSVvar(240, 0, 0); }, {128, 0, 0}},
        {"intensity clamps",
         {250, 10, 100},
         [](TImageEnProc& p) { p.IntensityRGBAll(-200, -20, 10); },
         {255, 0, 0}},
    };
    for (const TCase& c : cases) {
        TIEBitmap bitmap(2, 1, ie24RGB);
        bitmap.SetPixel(0, 0, c.In);
        TImageEnProc proc(bitmap);
        c.Apply(proc);
        EXPECT_EQ(bitmap.Pixel(0, 0), c.Out) << c.Name;
    }
}

// The textbook conversion to hue, saturation and value and back, computed in doubles and rounded half to
// even: the pixel with its hue turned by AHue degrees and its saturation raised by ASaturation points.
TRGB TextbookHSV(TRGB p, int AHue, int ASaturation) {
    const int max = std::max({p.r, p.g, p.b});
    const int min = std::min({p.r, p.g, p.b});
    const int delta = max - min;
    auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0)); };
    const double v = static_cast<float>(max * 100.0 / 255 / 100 * 255);
    if (delta == 0) {
        return TRGB{byte(v), byte(v), byte(v)};
    }
    const double s = std::clamp(100.0 * delta / max + ASaturation, 0.0, 100.0) / 100;
    if (AHue == 0) {
        // Saturation only: every channel keeps its place between the value and the minimum.
        const float k = static_cast<float>(static_cast<float>(v) * s / delta);
        auto channel = [&](int c) { return byte(static_cast<float>(v) - k * (max - c)); };
        return TRGB{channel(p.b), channel(p.g), channel(p.r)};
    }
    double h;
    if (max == p.r) {
        h = 60 * std::fmod(double(p.g - p.b) / delta + 6, 6.0);
    } else if (max == p.g) {
        h = 60 * (double(p.b - p.r) / delta + 2);
    } else {
        h = 60 * (double(p.r - p.g) / delta + 4);
    }
    h = std::fmod(h + AHue % 360 + 360.0, 360.0);
    const double c = v * s;
    const double x = c * (1 - std::fabs(std::fmod(h / 60, 2.0) - 1));
    const double m = v - c;
    const double rgb[6][3] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
    const double* out = rgb[static_cast<int>(h / 60) % 6];
    return TRGB{byte(out[2] + m), byte(out[1] + m), byte(out[0] + m)};
}

// HSVvar against the textbook conversion over a lattice of colours, for hues on and off the 60-degree
// steps, a full turn and saturation changes either way.
TEST(TImageEnProc, HSVvarIsTheTextbookConversion) {
    for (const auto& [hue, saturation] :
         {std::pair{-120, 0}, std::pair{60, 0}, std::pair{37, 0}, std::pair{-200, 0}, std::pair{360, 0},
          std::pair{0, 4}, std::pair{0, -30}, std::pair{100, 25}}) {
        TIEBitmap bitmap(64, 64 * 64, ie24RGB);
        for (int i = 0; i < 64 * 64 * 64; ++i) {
            bitmap.SetPixel(
                i % 64, i / 64,
                TRGB{uint8_t(4 * (i % 64) + 1), uint8_t(4 * (i / 64 % 64) + 2), uint8_t(4 * (i / 4096) + 3)});
        }
        TIEBitmap original;
        original.Assign(bitmap);
        TImageEnProc(bitmap).HSVvar(hue, saturation, 0);
        int differ = 0;
        for (int i = 0; i < 64 * 64 * 64; ++i) {
            differ += !(bitmap.Pixel(i % 64, i / 64) ==
                        TextbookHSV(original.Pixel(i % 64, i / 64), hue, saturation));
        }
        EXPECT_EQ(differ, 0) << "hue " << hue << ", saturation " << saturation;
    }
}

// Every colour of 24 bits, a band of 256 x 256 of them (one red each) at a time.
constexpr int kBand = 256 * 256;
void FillBand(TIEBitmap& ABitmap, int ARed) {
    TRGB* pixels = reinterpret_cast<TRGB*>(ABitmap.Scanline(0));
    for (int i = 0; i < kBand; ++i) {
        pixels[i] = TRGB{uint8_t(i), uint8_t(i >> 8), uint8_t(ARed)};
    }
}

// A turn of the hue alone, of every colour, is the textbook conversion: with hues on the 60-degree steps,
// the hue 0, a hue whose middle channel often falls on a half, and one that wraps past a full turn.
TEST(TImageEnProc, TurnsOfEveryColourAreTheTextbookConversion) {
    TIEBitmap band(kBand, 1, ie24RGB);
    for (const int hue : {-120, 0, 30, -173}) {
        int differ = 0;
        for (int red = 0; red < 256; ++red) {
            FillBand(band, red);
            TImageEnProc(band).HSVvar(hue, 0, 0);
            const TRGB* pixels = reinterpret_cast<const TRGB*>(band.Scanline(0));
            for (int i = 0; i < kBand; ++i) {
                differ +=
                    !(pixels[i] == TextbookHSV(TRGB{uint8_t(i), uint8_t(i >> 8), uint8_t(red)}, hue, 0));
            }
        }
        EXPECT_EQ(differ, 0) << "hue " << hue;
    }
}

// The turns finished in one pass give every colour what the turn, the contrast and the saturation give one
// after the other.
TEST(THSVShift, FinishedTurnsOfEveryColourAreTheThreeCorrections) {
    const int hues[] = {-120, 30, 0, 37};
    const THSVShift turn(0, 0, 0);
    const THSVShift finish(0, 4, 0);
    const std::array<uint8_t, 256> contrast = ContrastTable(2.0);
    TIEBitmap source(kBand, 1, ie24RGB);
    std::vector<TRGB> turned(4 * kBand);
    TRGB* out[4] = {&turned[0], &turned[kBand], &turned[2 * kBand], &turned[3 * kBand]};
    TIEBitmap expected(kBand, 1, ie24RGB);
    int differ[4] = {};
    for (int red = 0; red < 256; ++red) {
        FillBand(source, red);
        turn.TurnsRowFinished(reinterpret_cast<const TRGB*>(source.Scanline(0)), kBand, hues, 4, out,
                              contrast, finish);
        for (int i = 0; i < 4; ++i) {
            expected.Assign(source);
            TImageEnProc proc(expected);
            proc.HSVvar(hues[i], 0, 0);
            proc.Contrast(2.0);
            proc.HSVvar(0, 4, 0);
            differ[i] += std::memcmp(expected.Scanline(0), out[i], sizeof(TRGB) * kBand) != 0;
        }
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(differ[i], 0) << "bands differing with hue " << hues[i];
    }
}

TEST(TImageEnProc, OtherPixelFormatsAreRefused) {
    TIEBitmap grey(4, 4, ie8g);
    TImageEnProc proc(grey);
    EXPECT_THROW(proc.Negative(), EIEImageError);
}

}  // namespace
}  // namespace brv
