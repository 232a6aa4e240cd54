// labels: layers
#include "platform/imagepack/IEProc.h"

#include <gtest/gtest.h>

#include <functional>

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

TEST(TImageEnProc, OtherPixelFormatsAreRefused) {
    TIEBitmap grey(4, 4, ie8g);
    TImageEnProc proc(grey);
    EXPECT_THROW(proc.Negative(), EIEImageError);
}

}  // namespace
}  // namespace brv
