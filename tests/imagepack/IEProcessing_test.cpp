#include "platform/imagepack/IEProcessing.h"

#include <gtest/gtest.h>

#include "imagepack/ImageTestUtil.h"

namespace brv {
namespace {

using testing::MakeGradient;
using testing::MakeNoise;
using testing::SameBitmaps;

TEST(ResampleBitmapOwn, ConstantStaysConstantAndSameSizeIsIdentity) {
    for (TIEPixelFormat pf : {ie8g, ie24RGB, ie32RGB, ieCMYK, ie48RGB}) {
        for (TResampleFilter f : {rfNone, rfFastLinear, rfLanczos3}) {
            TIEBitmap flat(13, 9, pf);
            flat.Fill(RGBToColor(30, 140, 250));
            for (auto [w, h] : {std::pair{5, 4}, std::pair{31, 20}}) {
                TIEBitmap out(w, h, pf);
                ResampleBitmapOwn(flat, out, f);
                EXPECT_EQ(out.Pixel(w - 1, h / 2), flat.Pixel(0, 0)) << pf << " " << f;
            }
            auto noise = MakeNoise(13, 9, pf);
            TIEBitmap same(13, 9, pf);
            ResampleBitmapOwn(*noise, same, f);
            // 16-bit pictures are filtered through their 8-bit form.
            if (pf != ie48RGB || f == rfNone) {
                EXPECT_TRUE(SameBitmaps("resample-identity", *noise, same)) << pf << " " << f;
            }
        }
    }
}

TEST(ResampleBitmapOwn, ConvertsToTheDestinationFormat) {
    auto grey = MakeGradient(20, 10, ie8g);
    TIEBitmap out(10, 5, ie24RGB);
    ResampleBitmapOwn(*grey, out, rfLanczos3);
    const TRGB p = out.Pixel(4, 2);
    EXPECT_EQ(p.r, p.g);
    EXPECT_EQ(p.g, p.b);
}

TEST(RotateBitmapOwn, QuarterTurnsArePermutationsInEveryFormat) {
    for (TIEPixelFormat pf : {ie8g, ie24RGB, ie32RGB, ieCMYK, ie48RGB}) {
        for (bool smooth : {false, true}) {
            auto src = MakeNoise(5, 3, pf);
            TIEBitmap b;
            b.Assign(*src);
            RotateBitmapOwn(b, 90, smooth, 0);
            ASSERT_EQ(b.Width(), 3);
            ASSERT_EQ(b.Height(), 5);
            // Counter-clockwise: the top-right corner comes to the top-left.
            EXPECT_EQ(b.Pixel(0, 0), src->Pixel(4, 0)) << pf;
            EXPECT_EQ(b.Pixel(2, 4), src->Pixel(0, 2)) << pf;
            RotateBitmapOwn(b, 90, smooth, 0);
            RotateBitmapOwn(b, 180, smooth, 0);
            EXPECT_TRUE(SameBitmaps("own-four-quarters", *src, b)) << pf << " " << smooth;
        }
    }
}

TEST(RotateBitmapOwn, SizeFollowsTheRoundedExtentAndCornersTakeTheBackground) {
    TIEBitmap b(100, 50, ie24RGB);
    b.Fill(RGBToColor(0, 0, 255));
    RotateBitmapOwn(b, 30, true, RGBToColor(255, 255, 0));
    EXPECT_EQ(b.Width(), 112);  // Round(100 cos 30 + 50 sin 30) = Round(111.6)
    EXPECT_EQ(b.Height(), 93);  // Round(100 sin 30 + 50 cos 30) = Round(93.3)
    EXPECT_EQ(b.Pixel(0, 0), (TRGB{0, 255, 255}));
    EXPECT_EQ(b.Pixel(56, 46), (TRGB{255, 0, 0}));
}

TEST(AddSoftShadow, ShadowFallsBehindTheOffsetPictureOnly) {
    TIEBitmap b(40, 40, ie24RGB);
    b.Fill(RGBToColor(255, 255, 255));
    b.AlphaChannel()->Fill(0);
    b.AlphaChannel()->FillRect(10, 10, 19, 19, RGBToColor(255, 255, 255));
    b.FillRect(10, 10, 19, 19, RGBToColor(0, 0, 255));
    AddSoftShadow(b, 2.0, 6, 6, 100, RGBToColor(0, 0, 0));
    TIEBitmap* alpha = b.AlphaChannel();
    EXPECT_EQ(b.Pixel(15, 15), (TRGB{255, 0, 0}));  // the picture is untouched
    EXPECT_EQ(alpha->Pixel(15, 15).r, 255);
    EXPECT_GT(alpha->Pixel(23, 23).r, 200);  // well inside the shadow
    EXPECT_EQ(b.Pixel(23, 23), TRGB{});      // in the shadow's colour
    EXPECT_EQ(alpha->Pixel(3, 3).r, 0);      // before the picture, no shadow
    EXPECT_EQ(alpha->Pixel(35, 35).r, 0);    // beyond the blur radius
    EXPECT_FALSE(alpha->Full());
    // Half the intensity, half the darkness.
    TIEBitmap c(40, 40, ie24RGB);
    c.AlphaChannel()->Fill(0);
    c.AlphaChannel()->FillRect(10, 10, 19, 19, RGBToColor(255, 255, 255));
    AddSoftShadow(c, 2.0, 6, 6, 50, 0);
    EXPECT_NEAR(c.AlphaChannel()->Pixel(23, 23).r, alpha->Pixel(23, 23).r / 2.0, 1.0);
}

// The shadow of a picture well inside its canvas does not depend on the canvas: the same picture in a
// canvas of a million pixels and more (whose working planes are mapped in pages of their own) gives the very
// bytes it gives in a small one (whose planes come from the heap), for either sign of the offset.
TEST(AddSoftShadow, ALargeCanvasShadowsAsASmallOne) {
    auto canvas = [](int w, int h, int ox, int oy) {
        auto b = std::make_unique<TIEBitmap>(w, h, ie24RGB);
        TIEBitmap* alpha = b->AlphaChannel();
        alpha->Fill(0);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                b->SetPixel(ox + x, oy + y, TRGB{uint8_t(x * 6), uint8_t(y * 8), 90});
                alpha->Scanline(oy + y)[ox + x] = (x + y) % 7 == 0 ? 128 : 255;
            }
        }
        alpha->SetFull(false);
        return b;
    };
    for (const TPoint offset : {TPoint(10, 10), TPoint(-12, -7)}) {
        auto small = canvas(200, 160, 80, 60);
        auto large = canvas(1400, 1000, 700, 500);
        AddSoftShadow(*small, 20.0, offset.X, offset.Y, 80, RGBToColor(20, 40, 60));
        AddSoftShadow(*large, 20.0, offset.X, offset.Y, 80, RGBToColor(20, 40, 60));
        bool same = true;
        for (int y = 0; y < 160 && same; ++y) {
            for (int x = 0; x < 200 && same; ++x) {
                same = small->Pixel(x, y) == large->Pixel(x + 620, y + 440) &&
                       small->AlphaChannel()->Scanline(y)[x] ==
                           large->AlphaChannel()->Scanline(y + 440)[x + 620];
            }
        }
        EXPECT_TRUE(same) << offset.X;
        EXPECT_EQ(large->AlphaChannel()->Scanline(0)[0], 0);
        EXPECT_EQ(large->AlphaChannel()->Scanline(999)[1399], 0);
    }
}

}  // namespace
}  // namespace brv
