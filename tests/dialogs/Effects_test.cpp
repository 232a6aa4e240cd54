// The layer editor's effect pipeline and its full-resolution thread: the pop-art mosaic's quarters, the
// scaled parameters of the preview, the order of the stages, and the thread's delivery and stop.
// labels: effects
#include "dialogs/LayerEditor.Effects.h"

#include "ipp/ImagePackRoutes.h"
#include "platform/imagepack/IEProc.h"

#include <gtest/gtest.h>

#include <atomic>

namespace brv {
namespace {

std::unique_ptr<TIEBitmap> Solid(int w, int h, TRGB AColor) {
    auto bitmap = std::make_unique<TIEBitmap>(w, h, ie24RGB);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bitmap->SetPixel(x, y, AColor);
        }
    }
    return bitmap;
}

// The colour the image pack's own operations give one pixel: hue turned, contrast 2, saturation + 4.
TRGB PopColour(TRGB AColor, int AHue) {
    auto pixel = Solid(1, 1, AColor);
    TImageEnProc proc(*pixel);
    if (AHue != 0) {
        proc.HSVvar(AHue, 0, 0);
    }
    proc.Contrast(2.0);
    proc.HSVvar(0, 4, 0);
    return pixel->Pixel(0, 0);
}

std::unique_ptr<TIEBitmap> Noise(int w, int h) {
    auto bitmap = std::make_unique<TIEBitmap>(w, h, ie24RGB);
    uint32_t state = 12345;
    for (int y = 0; y < h; ++y) {
        for (int i = 0; i < 3 * w; ++i) {
            state = state * 1664525u + 1013904223u;
            bitmap->Scanline(y)[i] = static_cast<uint8_t>(state >> 24);
        }
    }
    return bitmap;
}

bool SamePixels(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        return false;
    }
    for (int y = 0; y < a.Height(); ++y) {
        if (std::memcmp(a.Scanline(y), b.Scanline(y), static_cast<size_t>(3 * a.Width())) != 0) {
            return false;
        }
    }
    return true;
}

// A 101 x 75 picture gives quarters of 50 x 37 in the order top-left, bottom-left, top-right,
// bottom-right; the last column and row keep the picture's colour.
TEST(PopArt, QuartersOfAnOddPictureAndItsLastColumnAndRow) {
    const TRGB colour{40, 60, 200};  // b, g, r: a red
    auto picture = Solid(101, 75, colour);
    const std::array<int, 4> hues{-120, -60, 60, 120};
    MakePopArt(*picture, hues);
    const TRGB quarter[4] = {PopColour(colour, -120), PopColour(colour, -60), PopColour(colour, 60),
                             PopColour(colour, 120)};
    const TRGB edge = PopColour(colour, 0);
    for (int y = 0; y < 75; ++y) {
        for (int x = 0; x < 101; ++x) {
            TRGB expected;
            if (x == 100 || y == 74) {
                expected = edge;
            } else {
                expected = quarter[(x >= 50 ? 2 : 0) + (y >= 37 ? 1 : 0)];
            }
            const TRGB actual = picture->Pixel(x, y);
            // The Lanczos reduction of a flat picture may be a level off.
            ASSERT_LE(std::abs(actual.r - expected.r) + std::abs(actual.g - expected.g) + std::abs(actual.b - expected.b),
                      3)
                << "pixel " << x << ", " << y;
        }
    }
    // The four hues differ, so the quarters are told apart.
    EXPECT_NE(quarter[0], quarter[1]);
    EXPECT_NE(quarter[2], quarter[3]);
}

// On a picture of many colours every pixel is what the image pack's own operations give: the picture
// reduced to half its size, each quarter turned by its hue, then contrast 2 and saturation + 4; the last
// column and row of the odd size take only the contrast and saturation. Hues off the 60-degree steps and a
// hue of 0 included.
TEST(PopArt, EveryPixelIsTheImagePacksOperationsOnTheReduction) {
    auto picture = Noise(67, 41);
    const std::array<int, 4> hues{-120, 37, 0, 300};
    TIEBitmap reduced(33, 20, ie24RGB);
    ResampleBitmap(*picture, reduced, rfLanczos3);
    TIEBitmap expected;
    expected.Assign(*picture);
    const int left[4] = {0, 0, 33, 33};
    const int top[4] = {0, 20, 0, 20};
    for (int i = 0; i < 4; ++i) {
        TIEBitmap quarter;
        quarter.Assign(reduced);
        TImageEnProc proc(quarter);
        proc.HSVvar(hues[i], 0, 0);
        proc.Contrast(2.0);
        proc.HSVvar(0, 4, 0);
        quarter.CopyRectTo(expected, 0, 0, left[i], top[i], 33, 20);
    }
    for (const TRect& edge : {TRect(66, 0, 67, 41), TRect(0, 40, 66, 41)}) {
        TIEBitmap strip(edge.Right - edge.Left, edge.Bottom - edge.Top, ie24RGB);
        picture->CopyRectTo(strip, edge.Left, edge.Top, 0, 0, strip.Width(), strip.Height());
        TImageEnProc proc(strip);
        proc.Contrast(2.0);
        proc.HSVvar(0, 4, 0);
        strip.CopyRectTo(expected, 0, 0, edge.Left, edge.Top, strip.Width(), strip.Height());
    }
    MakePopArt(*picture, hues);
    EXPECT_TRUE(SamePixels(expected, *picture));
}

TEST(EffectParams, ThePreviewScalesThePixelQuantitiesOnly) {
    TEffectParams params;
    params.BlurRadius = 10;
    params.MorphSize = 25;
    params.LightX = 3000;
    params.LightY = 2000;
    params.LampX = 1500;
    params.LampY = 999;
    params.Pcf = 40;
    params.LightColor = TRGB{1, 2, 3};
    params.PopHues = {10, 20, 30, 40};
    const TEffectParams scaled = params.ScaledTo(600, 6000);
    EXPECT_DOUBLE_EQ(scaled.BlurRadius, 1.0);
    EXPECT_EQ(scaled.MorphSize, 3);  // 2.5 rounds up
    EXPECT_EQ(scaled.LightX, 300);
    EXPECT_EQ(scaled.LightY, 200);  // the vertical ones by the width's ratio too
    EXPECT_EQ(scaled.LampX, 150);
    EXPECT_EQ(scaled.LampY, 100);
    EXPECT_EQ(scaled.Pcf, 40);
    EXPECT_EQ(scaled.LightColor, (TRGB{1, 2, 3}));
    EXPECT_EQ(scaled.PopHues, params.PopHues);
}

TEST(EffectPipeline, RunsTheActiveStagesInTheirOrder) {
    TEffectParams params;
    params.Blur = true;
    params.BlurRadius = 2;
    params.Morphing = true;
    params.MorphType = 0;
    params.MorphSize = 5;
    auto picture = Noise(40, 30);
    TIEBitmap expected;
    expected.Assign(*picture);
    ASSERT_TRUE(GaussianBlur(expected, 2));
    ASSERT_TRUE(MorphFilter(expected, 0, 5));
    ASSERT_TRUE(ApplyEffects(*picture, params));
    EXPECT_TRUE(SamePixels(expected, *picture));

    // Nothing active: the picture is untouched; a grey picture is turned into RGB first.
    auto plain = Noise(10, 10);
    TIEBitmap copy;
    copy.Assign(*plain);
    ASSERT_TRUE(ApplyEffects(*plain, TEffectParams()));
    EXPECT_TRUE(SamePixels(copy, *plain));
    TIEBitmap grey(8, 8, ie8g);
    params.Morphing = false;
    ASSERT_TRUE(ApplyEffects(grey, params));
    EXPECT_EQ(grey.PixelFormat(), ie24RGB);
}

// A thread with no effect delivers a plain copy of the picture it was given, with its generation, on
// the main thread.
TEST(HiResThread, DeliversItsResultOnTheMainThread) {
    QObject receiver;
    auto source = Noise(64, 48);
    std::unique_ptr<TIEBitmap> delivered;
    int generation = 0;
    bool onMainThread = false;
    THiResThread thread;
    thread.Receiver = &receiver;
    thread.Generation = 7;
    thread.SetBitmap(*source);
    thread.OnImageReady = [&](std::unique_ptr<TIEBitmap> AImage, int AGeneration) {
        onMainThread = TThread::IsMainThread();
        delivered = std::move(AImage);
        generation = AGeneration;
    };
    thread.Start();
    thread.WaitFor();
    ASSERT_NE(delivered, nullptr);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(generation, 7);
    EXPECT_TRUE(SamePixels(*source, *delivered));
}

TEST(HiResThread, AThreadToldToStopDeliversNothing) {
    QObject receiver;
    std::atomic<int> deliveries{0};
    {
        THiResThread thread;
        thread.Receiver = &receiver;
        thread.Params.Blur = true;
        thread.Params.BlurRadius = 40;
        thread.SetBitmap(*Noise(1200, 900));
        thread.OnImageReady = [&](std::unique_ptr<TIEBitmap>, int) { ++deliveries; };
        thread.Terminate();
        thread.Start();
        thread.WaitFor();
        EXPECT_EQ(thread.FatalException(), nullptr);
    }
    // Stopped while it runs: the destructor stops it and waits; nothing is delivered.
    {
        THiResThread thread;
        thread.Receiver = &receiver;
        thread.Params.Blur = true;
        thread.Params.BlurRadius = 60;
        thread.Params.Morphing = true;
        thread.Params.MorphSize = 50;
        thread.SetBitmap(*Noise(3000, 2000));
        thread.OnImageReady = [&](std::unique_ptr<TIEBitmap>, int) { ++deliveries; };
        thread.Start();
        TThread::Sleep(5);
    }
    EXPECT_EQ(deliveries, 0);
}

TEST(HiResThread, ADeliveryToAReceiverThatIsGoneIsDropped) {
    auto receiver = std::make_unique<QObject>();
    bool delivered = false;
    THiResThread thread;
    thread.Receiver = receiver.get();
    thread.SetBitmap(*Noise(32, 32));
    thread.OnImageReady = [&](std::unique_ptr<TIEBitmap>, int) { delivered = true; };
    receiver.reset();
    thread.Start();
    thread.WaitFor();
    EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace brv
