// The resample and rotate routines: which path they take and what they leave.
#include "ipp/ImagePackRoutes.h"

#include <gtest/gtest.h>

#include <optional>

#include "imagepack/ImageTestUtil.h"
#include "ipp/ippi.Utils.h"
#include "platform/imagepack/IEProcessing.h"
#include "rtl/Exceptions.h"

namespace brv {
namespace {

using testing::MakeGradient;
using testing::MakeNoise;
using testing::SameBitmaps;

TEST(ResampleBitmap, IntermediateSizeRule) {
    struct Case {
        int sw, sh, dw, dh;
        TSize mid;
    } cases[] = {
        {4000, 3000, 1000, 750, {1000, 750}},    // both below half: super sampling straight to the size
        {4000, 3000, 1500, 2000, {1500, 3000}},  // only the width below half
        {1000, 1000, 600, 600, {1000, 1000}},    // no super sampling
        {1000, 1000, 500, 500, {500, 500}},      // exactly half counts as below
        {300, 200, 900, 700, {300, 200}},        // enlarging
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResampleIntermediateSize(c.sw, c.sh, c.dw, c.dh), c.mid) << c.dw << "x" << c.dh;
    }
}

TEST(ResampleBitmap, RouteRunsSuperSamplingThenLanczosAsTheSizesSay) {
    auto src = MakeNoise(4000, 3000, ie8g);
    // 1000 x 750: one super-sampling pass straight into the destination.
    TIEBitmap routed(1000, 750, ie8g), direct(1000, 750, ie8g);
    ResampleBitmap(*src, routed, rfLanczos3);
    ASSERT_EQ(ippiUtils::ippiResizeSuper(src.get(), &direct), ippStsNoErr);
    EXPECT_TRUE(SameBitmaps("route-super", direct, routed));
    // 1500 x 2000: super sampling to 1500 x 3000, then Lanczos.
    TIEBitmap routed2(1500, 2000, ie8g), mid(1500, 3000, ie8g), direct2(1500, 2000, ie8g);
    ResampleBitmap(*src, routed2, rfLanczos3);
    ASSERT_EQ(ippiUtils::ippiResizeSuper(src.get(), &mid), ippStsNoErr);
    ASSERT_EQ(ippiUtils::ippiResizeLanczos(&mid, &direct2), ippStsNoErr);
    EXPECT_TRUE(SameBitmaps("route-super-lanczos", direct2, routed2));
}

TEST(ResampleBitmap, OtherFiltersAndMixedFormatsUseTheOwnCode) {
    auto src = MakeGradient(90, 60, ie24RGB);
    for (TResampleFilter f : {rfNone, rfFastLinear}) {
        TIEBitmap routed(40, 25, ie24RGB), own(40, 25, ie24RGB);
        ResampleBitmap(*src, routed, f);
        ResampleBitmapOwn(*src, own, f);
        EXPECT_TRUE(SameBitmaps("route-own", own, routed)) << f;
    }
    TIEBitmap grey(40, 25, ie8g), own(40, 25, ie8g);
    ResampleBitmap(*src, grey, rfLanczos3);
    ResampleBitmapOwn(*src, own, rfLanczos3);
    EXPECT_TRUE(SameBitmaps("route-mixed", own, grey));
}

TEST(ResampleBitmap, ShortcutsForOnePixelAndOneRow) {
    TIEBitmap dot(1, 1, ie24RGB);
    dot.SetPixel(0, 0, {1, 2, 3});
    TIEBitmap out(5, 4, ie8g);
    ResampleBitmap(dot, out, rfLanczos3);
    EXPECT_EQ(out.Scanline(3)[4], 2);  // the pixel's colour filled in, as grey the mean of (3, 2, 1)
    auto row = MakeNoise(7, 1, ie24RGB);
    TIEBitmap rows(7, 3, ie24RGB);
    ResampleBitmap(*row, rows, rfLanczos3);
    EXPECT_EQ(rows.Pixel(6, 2), row->Pixel(6, 0));
    TIEBitmap empty;
    ResampleBitmap(empty, rows, rfLanczos3);  // nothing to do
    EXPECT_EQ(rows.Pixel(6, 2), row->Pixel(6, 0));
}

// A 32-bit picture's fourth byte is 255; resampling keeps it so up to the edges, enlarging or reducing
// (the reductions below half go through super sampling first).
TEST(ResampleBitmap, ThirtyTwoBitPicturesKeepTheirFourthByte) {
    struct Case {
        int sw, sh, dw, dh;
    } cases[] = {
        {100, 80, 37, 23}, {100, 80, 250, 190}, {64, 64, 63, 65}, {13, 9, 200, 150}, {1000, 700, 600, 300},
    };
    for (const Case& c : cases) {
        auto src = MakeNoise(c.sw, c.sh, ie32RGB);
        for (int y = 0; y < c.sh; ++y) {
            for (int x = 0; x < c.sw; ++x) {
                src->Scanline(y)[4 * x + 3] = 255;
            }
        }
        TIEBitmap dst(c.dw, c.dh, ie32RGB);
        ResampleBitmap(*src, dst, rfLanczos3);
        int wrong = 0;
        for (int y = 0; y < c.dh; ++y) {
            for (int x = 0; x < c.dw; ++x) {
                wrong += dst.Scanline(y)[4 * x + 3] != 255;
            }
        }
        EXPECT_EQ(wrong, 0) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
    }
}

// Replaces the tiled rotation for one test.
struct TiledRotateFails {
    TTiledRotate previous;
    TiledRotateFails() {
        previous =
            SetTiledRotate([](TIEBitmap*, double, TAlphaColor) -> IppStatus { return ippStsNoMemErr; });
    }
    ~TiledRotateFails() { SetTiledRotate(previous); }
};

TEST(RotateRoutines, AFailedTiledRotationFallsBackInsteadOfLeavingThePictureUnturned) {
    TiledRotateFails failing;
    using Routine = void (*)(TIEBitmap&);
    const Routine routines[] = {
        [](TIEBitmap& b) { RotateBitmapFast(b, 90, false, TRGB{}); },
        [](TIEBitmap& b) { RotateAlphaFast(b, 90, false, 0); },
        [](TIEBitmap& b) { RotateAlphaBilevel(b, 90, 0); },
        [](TIEBitmap& b) { RotateBitmapSmooth(b, 90, 0, 3); },
        [](TIEBitmap& b) { RotateAlphaSmooth(b, 90, 0, 3); },
        [](TIEBitmap& b) { RotateBitmapPlain(b, 90, 0); },
    };
    for (Routine routine : routines) {
        auto b = MakeNoise(30, 20, ie8g);
        const TRGB corner = b->Pixel(29, 0);
        routine(*b);
        EXPECT_EQ(b->Width(), 20);
        EXPECT_EQ(b->Height(), 30);
        EXPECT_EQ(b->Pixel(0, 0), corner);
    }
}

TEST(RotateRoutines, AngleZeroAndFormatsDecideThePath) {
    int calls = 0;
    static int* counter = nullptr;
    counter = &calls;
    const TTiledRotate previous = SetTiledRotate([](TIEBitmap* b, double a, TAlphaColor bg) {
        ++*counter;
        return ippiUtils::ippiRotate(b, a, bg);
    });
    auto src = MakeNoise(31, 17, ie24RGB);
    TIEBitmap b;
    b.Assign(*src);
    RotateBitmapFast(b, 0, true, TRGB{});  // returns at once
    RotateBitmapSmooth(b, 0, 0, 3);
    EXPECT_EQ(calls, 0);
    RotateBitmapPlain(b, 0, 0);  // still goes through the tiled rotation
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(SameBitmaps("plain-0", *src, b));
    TIEBitmap alpha(31, 17, ie8g);
    alpha.Fill(RGBToColor(255, 255, 255));
    RotateAlphaBilevel(alpha, 0, 0);
    EXPECT_EQ(calls, 2);
    RotateAlphaFast(alpha, 30, false, 0);  // corners fully transparent
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(alpha.Pixel(0, 0).r, 0);
    EXPECT_EQ(alpha.Pixel(alpha.Width() / 2, alpha.Height() / 2).r, 255);
    TIEBitmap colourAlpha(10, 10, ie24RGB);
    RotateAlphaFast(colourAlpha, 90, false, 0);  // only grey goes to the tiled path
    EXPECT_EQ(calls, 3);
    TIEBitmap deep(10, 6, ie48RGB);
    RotateBitmapSmooth(deep, 90, 0, 3);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(deep.Width(), 6);
    SetTiledRotate(previous);
}

// A turned picture with alpha: the corners outside the turned picture are transparent, so drawing it leaves
// the destination visible there, whichever alpha routine turned it and whichever path the routine took.
TEST(RotateRoutines, TurnedAlphaLeavesTheCornersTransparent) {
    using Routine = void (*)(TIEBitmap&);
    const Routine routines[] = {
        [](TIEBitmap& a) { RotateAlphaFast(a, 30, true, 0); },
        [](TIEBitmap& a) { RotateAlphaBilevel(a, 30, 0); },
        [](TIEBitmap& a) { RotateAlphaSmooth(a, 30, 0, 3); },
    };
    for (bool tiledFails : {false, true}) {
        std::optional<TiledRotateFails> failing;
        if (tiledFails) {
            failing.emplace();
        }
        for (Routine routine : routines) {
            TIEBitmap picture(40, 30, ie24RGB);
            picture.Fill(RGBToColor(0, 0, 255));
            ASSERT_TRUE(picture.AlphaChannel()->Full());
            std::unique_ptr<TIEBitmap> alpha = picture.DetachAlphaChannel();
            RotateBitmapFast(picture, 30, true, TRGB{});
            routine(*alpha);
            ASSERT_EQ(alpha->Width(), picture.Width());
            EXPECT_FALSE(alpha->Full()) << tiledFails;
            picture.ReplaceAlphaChannel(std::move(alpha));

            TIEBitmap page(picture.Width(), picture.Height(), ie24RGB);
            page.Fill(RGBToColor(255, 0, 0));
            picture.RenderToTIEBitmap(page, 0, 0, page.Width(), page.Height(), 0, 0, picture.Width(),
                                      picture.Height(), true, false, 255, rfNone, ielNormal);
            EXPECT_EQ(page.Pixel(0, 0), (TRGB{0, 0, 255})) << tiledFails;  // TRGB is b, g, r: red
            EXPECT_EQ(page.Pixel(page.Width() / 2, page.Height() / 2), (TRGB{255, 0, 0})) << tiledFails;
        }
    }
}

// A quarter turn of an opaque alpha channel stays opaque, and says so, through the routines and through the
// image pack's own rotation that other code calls directly.
TEST(RotateRoutines, QuarterTurnOfOpaqueAlphaKeepsItFull) {
    TIEBitmap alpha(12, 7, ie8g);
    alpha.Fill(RGBToColor(255, 255, 255));
    alpha.SetFull(true);
    RotateAlphaFast(alpha, 90, false, 0);
    EXPECT_EQ(alpha.Width(), 7);
    EXPECT_TRUE(alpha.Full());
    for (bool smooth : {false, true}) {
        RotateBitmapOwn(alpha, 270, smooth, 0);
        EXPECT_TRUE(alpha.Full()) << smooth;
    }
    RotateBitmapOwn(alpha, 30, true, 0);
    EXPECT_FALSE(alpha.Full());
}

}  // namespace
}  // namespace brv
