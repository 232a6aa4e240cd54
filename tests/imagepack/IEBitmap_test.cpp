#include "platform/imagepack/IEBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "imagepack/ImageTestUtil.h"
#include "platform/imagepack/IEBlend.h"
#include "rtl/Exceptions.h"

namespace brv {
namespace {

using testing::MakeNoise;
using testing::SameBitmaps;

constexpr TIEPixelFormat kFormats[] = {ie8g, ie24RGB, ie32RGB, ieCMYK, ie48RGB};

TEST(IEBitmap, RowsAreTopDownPaddedToFourBytesAndZeroed) {
    for (TIEPixelFormat pf : kFormats) {
        for (int width : {1, 2, 3, 5, 70}) {
            TIEBitmap b(width, 3, pf);
            EXPECT_EQ(b.RowLen() % 4, 0);
            EXPECT_GE(b.RowLen(), width * b.BytesPerPixel());
            EXPECT_EQ(b.Scanline(2) - b.Scanline(0), 2 * b.RowLen());
            EXPECT_EQ(b.Pixel(width - 1, 2), TRGB{}) << pf;
        }
    }
    TIEBitmap empty(0, 5, ie24RGB);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_THROW(TIEBitmap(1, 1, ienull), EArgumentException);
    // 400 million 6-byte pixels make a row of 2.4 GB: refused as too large, not wrapped to a small size.
    EXPECT_THROW(TIEBitmap(400000000, 1, ie48RGB), EOutOfMemory);
}

TEST(IEBitmap, ALargeBlockFreedAndTakenAgainComesBackZeroed) {
    // Large blocks are kept when freed and handed to the next allocation of about their size, written
    // all over before: the new bitmap must still start all 0, a smaller one in a kept block too.
    for (int height : {4000, 3600}) {
        {
            TIEBitmap used(3508, 4000, ie24RGB);
            used.Fill(RGBToColor(255, 255, 255));
        }
        TIEBitmap fresh(3508, height, ie24RGB);
        const size_t bytes = static_cast<size_t>(fresh.RowLen()) * fresh.Height();
        const uint8_t* p = fresh.Bits();
        EXPECT_TRUE(std::all_of(p, p + bytes, [](uint8_t v) { return v == 0; })) << height;
    }
}

TEST(IEBitmap, ANewAlphaChannelInAUsedBlockIsOpaqueWithItsRowPaddingZero) {
    // A new alpha channel is filled as it is made, in a kept block that an earlier picture of its size wrote
    // all over, padding included: its pixels are all opaque and the bytes that pad its rows 0 again (they
    // are stored with the picture). Both ways: the channel a picture asks for, and a canvas resize's.
    const int width = 1301;  // rows of 1301 bytes padded to 1304
    const int height = 1000;
    // Leaves two such blocks kept, written all over.
    const auto dirty = [&] {
        TIEBitmap first(width, height, ie8g);
        TIEBitmap second(width, height, ie8g);
        for (TIEBitmap* used : {&first, &second}) {
            std::fill(used->Bits(), used->Bits() + static_cast<size_t>(used->RowLen()) * height,
                      uint8_t{0xAB});
        }
    };
    const auto check = [&](TIEBitmap& AAlpha, uint8_t AValue, const char* AWhat) {
        ASSERT_EQ(AAlpha.RowLen(), 1304) << AWhat;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = AAlpha.Scanline(y);
            ASSERT_TRUE(std::all_of(row, row + width, [&](uint8_t v) { return v == AValue; })) << AWhat << y;
            ASSERT_TRUE(std::all_of(row + width, row + AAlpha.RowLen(), [](uint8_t v) { return v == 0; }))
                << AWhat << y;
        }
    };
    dirty();
    {
        TIEBitmap picture(width, height, ie24RGB);
        check(*picture.AlphaChannel(), 255, "asked for");
    }
    dirty();
    TIEBitmap canvas(width - 1, height, ie24RGB);
    canvas.Resize(width, height, 0, 0, iehLeft, ievTop);
    ASSERT_TRUE(canvas.HasAlphaChannel());
    // The old picture's columns are opaque; the one column added is the given alpha, 0.
    for (int y = 0; y < height; ++y) {
        canvas.AlphaChannel()->Scanline(y)[width - 1] = 255;
    }
    check(*canvas.AlphaChannel(), 255, "resized");
}

TEST(IEBitmap, FillRectTakesInclusiveCornersClippedToTheBitmap) {
    struct Case {
        int x1, y1, x2, y2;
        int filled;
    } cases[] = {
        {1, 1, 2, 2, 4},    // inclusive: 2 x 2
        {0, 0, 0, 0, 1},    // one pixel
        {3, 1, 2, 2, 0},    // right before left: nothing
        {-5, -5, 1, 0, 2},  // clipped at the top-left
        {4, 3, 99, 99, 1},  // clipped to the bottom-right pixel of 5 x 4
        {0, 0, 4, 3, 20},   // whole
    };
    for (const Case& c : cases) {
        TIEBitmap b(5, 4, ie24RGB);
        b.FillRect(c.x1, c.y1, c.x2, c.y2, RGBToColor(10, 20, 30));
        int filled = 0;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                filled += b.Pixel(x, y) == TRGB{30, 20, 10};
            }
        }
        EXPECT_EQ(filled, c.filled) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
    }
}

TEST(IEBitmap, ALargeFillRectFillsEveryBandAndNothingAround) {
    // Nine megabytes: filled in bands of rows side by side, the last band shorter than the others.
    const int width = 3001;
    const int height = 1000;
    TIEBitmap b(width, height, ie24RGB);
    b.FillRect(5, 7, width - 2, height - 2, RGBToColor(10, 20, 30));
    const TRGB colour{30, 20, 10};
    for (int y = 0; y < height; ++y) {
        const bool inside = y >= 7 && y <= height - 2;
        ASSERT_EQ(b.Pixel(5, y) == colour, inside) << y;
        ASSERT_EQ(b.Pixel(width - 2, y) == colour, inside) << y;
        ASSERT_EQ(b.Pixel(width / 2, y) == colour, inside) << y;
        ASSERT_EQ(b.Pixel(4, y), TRGB{}) << y;
        ASSERT_EQ(b.Pixel(width - 1, y), TRGB{}) << y;
    }
}

TEST(IEBitmap, FillStoresTheColourInEachFormat) {
    const TColor color = RGBToColor(0x80, 0x80, 0x81);  // grey receives the rounded mean, 128
    struct Case {
        TIEPixelFormat pf;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {ie8g, {128}},
        {ie24RGB, {0x81, 0x80, 0x80}},
        {ie32RGB, {0x81, 0x80, 0x80, 0xFF}},
        {ieCMYK, {0xFD, 0xFD, 0xFF, 0x81}},  // inverted inks, black from the brightest channel
        {ie48RGB, {0x80, 0x80, 0x80, 0x80, 0x81, 0x81}},
    };
    for (const Case& c : cases) {
        TIEBitmap b(2, 2, c.pf);
        b.Fill(color);
        EXPECT_EQ(std::vector<uint8_t>(b.PixelAddress(1, 1), b.PixelAddress(1, 1) + b.BytesPerPixel()),
                  c.bytes)
            << c.pf;
    }
}

TEST(IEBitmap, CopyRectToClipsToBothBitmaps) {
    auto src = MakeNoise(6, 5, ie24RGB);
    TIEBitmap dst(4, 4, ie24RGB);
    src->CopyRectTo(dst, -1, 1, 2, -2, 6, 6);
    // Source column 0 lands at destination column 3; source row 3 at destination row 0.
    EXPECT_EQ(dst.Pixel(3, 0), src->Pixel(0, 3));
    EXPECT_EQ(dst.Pixel(3, 1), src->Pixel(0, 4));
    EXPECT_EQ(dst.Pixel(2, 0), TRGB{});
    EXPECT_EQ(dst.Pixel(3, 2), TRGB{});
}

TEST(IEBitmap, CanvasResizeAnchorsThePictureAndFillsTheNewArea) {
    struct Case {
        TIEHAlign h;
        TIEVAlign v;
        int x, y;  // where the old top-left pixel lands in 9 x 8
    } cases[] = {{iehLeft, ievTop, 0, 0}, {iehCenter, ievCenter, 3, 3}, {iehRight, ievBottom, 6, 6}};
    for (const Case& c : cases) {
        auto b = MakeNoise(3, 2, ie24RGB);
        const TRGB corner = b->Pixel(0, 0);
        b->Resize(9, 8, RGBToColor(1, 2, 3), 0, c.h, c.v);
        ASSERT_EQ(b->Width(), 9);
        EXPECT_EQ(b->Pixel(c.x, c.y), corner);
        EXPECT_EQ(b->AlphaChannel()->Pixel(c.x, c.y).r, 255);
        const int ex = c.x == 0 ? 8 : 0, ey = c.y == 0 ? 7 : 0;  // a pixel of the new area
        EXPECT_EQ(b->Pixel(ex, ey), (TRGB{3, 2, 1}));
        EXPECT_EQ(b->AlphaChannel()->Pixel(ex, ey).r, 0);
        EXPECT_FALSE(b->AlphaChannel()->Full());
    }
    // The same size keeps every pixel; an alpha below 255 gives an opaque channel where there was none,
    // and an existing channel stays as it was.
    for (const bool withAlpha : {false, true}) {
        auto same = MakeNoise(4, 3, ie24RGB);
        if (withAlpha) {
            same->AlphaChannel()->Assign(*MakeNoise(4, 3, ie8g, 5));
            same->AlphaChannel()->SetFull(false);
        }
        TIEBitmap before;
        before.Assign(*same);
        same->Resize(4, 3, RGBToColor(1, 2, 3), 0, iehLeft, ievTop);
        EXPECT_TRUE(SameBitmaps("same size", before, *same, 0));
        ASSERT_TRUE(same->HasAlphaChannel());
        if (withAlpha) {
            EXPECT_TRUE(SameBitmaps("same alpha", *before.AlphaChannel(), *same->AlphaChannel(), 0));
        } else {
            EXPECT_EQ(same->AlphaChannel()->Pixel(3, 2).r, 255);
            EXPECT_TRUE(same->AlphaChannel()->Full());
        }
    }
    // Cutting around the centre keeps the middle.
    auto b = MakeNoise(5, 5, ie8g);
    const TRGB middle = b->Pixel(2, 2);
    b->Resize(1, 1, 0, 255, iehCenter, ievCenter);
    EXPECT_EQ(b->Pixel(0, 0), middle);
    EXPECT_FALSE(b->HasAlphaChannel());
}

TEST(IEBitmap, FlipMirrorsColourAndAlphaAndTwiceRestores) {
    for (TIEPixelFormat pf : kFormats) {
        auto b = MakeNoise(5, 3, pf);
        b->AlphaChannel()->Assign(*MakeNoise(5, 3, ie8g, 7));
        TIEBitmap original;
        original.Assign(*b);
        b->Flip(fdHorizontal);
        EXPECT_EQ(b->Pixel(0, 1), original.Pixel(4, 1));
        EXPECT_EQ(b->AlphaChannel()->Pixel(0, 1), original.AlphaChannel()->Pixel(4, 1));
        b->Flip(fdVertical);
        EXPECT_EQ(b->Pixel(0, 0), original.Pixel(4, 2));
        b->Flip(fdVertical);
        b->Flip(fdHorizontal);
        EXPECT_TRUE(SameBitmaps("flip", original, *b));
        EXPECT_TRUE(SameBitmaps("flip-alpha", *original.AlphaChannel(), *b->AlphaChannel()));
    }
}

TEST(IEBitmap, ConversionsRoundTripThroughEveryFormat) {
    auto rgb = MakeNoise(17, 5, ie24RGB);
    for (TIEPixelFormat pf : {ie32RGB, ie48RGB, ieCMYK}) {
        TIEBitmap b;
        b.Assign(*rgb);
        b.SetPixelFormat(pf);
        EXPECT_EQ(b.PixelFormat(), pf);
        b.SetPixelFormat(ie24RGB);
        // CMYK keeps every channel within one step of rounding.
        EXPECT_TRUE(SameBitmaps("convert", *rgb, b, pf == ieCMYK ? 1 : 0)) << pf;
    }
    TIEBitmap grey(1, 1, ie24RGB);
    grey.SetPixel(0, 0, {0, 0, 255});  // pure red
    grey.SetPixelFormat(ie8g);
    EXPECT_EQ(grey.Scanline(0)[0], 76);  // 0.299 * 255
    grey.SetPixelFormat(ie24RGB);
    EXPECT_EQ(grey.Pixel(0, 0), (TRGB{76, 76, 76}));
}

TEST(IEBitmap, AssignCopiesAlphaAndMovePixelsKeepsAlphaInPlace) {
    auto src = MakeNoise(4, 4, ie24RGB);
    src->AlphaChannel()->Fill(RGBToColor(9, 9, 9));
    TIEBitmap copy;
    copy.Assign(*src);
    ASSERT_TRUE(copy.HasAlphaChannel());
    EXPECT_NE(copy.AlphaChannel(), src->AlphaChannel());
    EXPECT_EQ(copy.AlphaChannel()->Pixel(3, 3).r, 9);

    TIEBitmap moved(1, 1, ie8g);
    moved.AlphaChannel();
    moved.MovePixelsFrom(copy);
    EXPECT_EQ(moved.Width(), 4);
    EXPECT_EQ(moved.PixelFormat(), ie24RGB);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(moved.AlphaChannel()->Width(), 1);  // alpha channels stay with their bitmaps
    EXPECT_TRUE(copy.HasAlphaChannel());
}

TEST(IEBitmap, QImageWrapsWithoutCopyWhereTheFormatAllows) {
    for (TIEPixelFormat pf : {ie8g, ie24RGB, ie32RGB}) {
        auto b = MakeNoise(7, 3, pf);
        const QImage image = b->ToQImage();
        EXPECT_EQ(image.constBits(), b->Bits()) << pf;
        EXPECT_EQ(image.pixelColor(6, 2).red(), b->Pixel(6, 2).r);
    }
    auto cmyk = MakeNoise(7, 3, ieCMYK);
    const QImage converted = cmyk->ToQImage();
    EXPECT_NE(converted.constBits(), cmyk->Bits());
    EXPECT_EQ(converted.pixelColor(2, 1).blue(), cmyk->Pixel(2, 1).b);
    auto translucent = MakeNoise(7, 3, ie24RGB);
    translucent->AlphaChannel()->Fill(RGBToColor(40, 40, 40));
    translucent->AlphaChannel()->SetFull(false);
    EXPECT_EQ(translucent->ToQImage().pixelColor(0, 0).alpha(), 40);
}

// ---- Drawing ----

struct DrawFixture : ::testing::Test {
    TIEBitmap white{8, 8, ie24RGB};
    void SetUp() override { white.Fill(RGBToColor(255, 255, 255)); }
};

TEST_F(DrawFixture, TransparencyBlendsOverTheDestination) {
    TIEBitmap black(8, 8, ie24RGB);
    black.RenderToTIEBitmap(white, 0, 0, 8, 8, 0, 0, 8, 8, true, true, 128, rfNone, ielNormal);
    EXPECT_EQ(white.Pixel(4, 4), (TRGB{127, 127, 127}));  // 255 - 255 * 128 / 255
}

TEST_F(DrawFixture, SourceAlphaDecidesPerPixelAndCanBeSwitchedOff) {
    TIEBitmap red(8, 8, ie24RGB);
    red.Fill(RGBToColor(255, 0, 0));
    red.AlphaChannel()->FillRect(0, 0, 3, 7, 0);  // left half transparent
    red.AlphaChannel()->SetFull(false);
    red.RenderToTIEBitmap(white, 0, 0, 8, 8, 0, 0, 8, 8, true, true, 255, rfNone, ielNormal);
    EXPECT_EQ(white.Pixel(3, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(white.Pixel(4, 0), (TRGB{0, 0, 255}));
    red.RenderToTIEBitmap(white, 0, 0, 8, 8, 0, 0, 8, 8, false, true, 255, rfNone, ielNormal);
    EXPECT_EQ(white.Pixel(0, 0), (TRGB{0, 0, 255}));
}

TEST_F(DrawFixture, InclusiveClipLimitsTheWrittenPixels) {
    TIEBitmap black(8, 8, ie24RGB);
    black.RenderToTIEBitmap(white, 0, 0, 8, 8, 0, 0, 8, 8, true, true, 255, rfNone, ielNormal, 1.0,
                            TRect(2, 2, 3, 3));
    int changed = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            changed += white.Pixel(x, y) == TRGB{};
        }
    }
    EXPECT_EQ(changed, 4);
    EXPECT_EQ(white.Pixel(3, 3), TRGB{});
}

TEST_F(DrawFixture, WithoutSolidBackgroundTheDestinationAlphaIsComposited) {
    white.AlphaChannel()->Fill(0);
    white.AlphaChannel()->SetFull(false);
    TIEBitmap green(4, 4, ie24RGB);
    green.Fill(RGBToColor(0, 200, 0));
    green.AlphaChannel()->Fill(RGBToColor(100, 100, 100));
    green.AlphaChannel()->SetFull(false);
    green.RenderToTIEBitmap(white, 0, 0, 4, 4, 0, 0, 4, 4, true, false, 255, rfNone, ielNormal);
    EXPECT_EQ(white.Pixel(1, 1), (TRGB{0, 200, 0}));  // over a transparent pixel the source shows as it is
    EXPECT_EQ(white.AlphaChannel()->Pixel(1, 1).r, 100);
    EXPECT_EQ(white.AlphaChannel()->Pixel(5, 5).r, 0);
}

TEST_F(DrawFixture, ScalingRepeatsOrFiltersTheSource) {
    auto src = MakeNoise(4, 4, ie24RGB);
    src->RenderToTIEBitmap(white, 0, 0, 8, 8, 0, 0, 4, 4, true, true, 255, rfNone, ielNormal);
    EXPECT_EQ(white.Pixel(7, 7), src->Pixel(3, 3));
    EXPECT_EQ(white.Pixel(2, 5), src->Pixel(1, 2));
    // A constant picture stays constant under every filter, up and down.
    TIEBitmap flat(5, 3, ie24RGB);
    flat.Fill(RGBToColor(10, 100, 200));
    for (TResampleFilter f : {rfNone, rfFastLinear, rfLanczos3}) {
        for (int size : {2, 8}) {
            white.Fill(RGBToColor(255, 255, 255));
            flat.RenderToTIEBitmap(white, 0, 0, size, size, 0, 0, 5, 3, true, true, 255, f, ielNormal);
            EXPECT_EQ(white.Pixel(size - 1, 0), (TRGB{200, 100, 10})) << f << " " << size;
        }
    }
}

TEST(IEBlend, OperationsGiveTheirKnownValues) {
    const TRGB s{128, 64, 255}, d{200, 255, 0};
    struct Case {
        TIERenderOperation op;
        TRGB expected;
    } cases[] = {
        {ielNormal, s},
        {ielMul, {100, 64, 0}},
        {ielAdd, {255, 255, 255}},
        {ielSub, {72, 191, 0}},
        {ielScreen, {228, 255, 255}},
        {ielMAX, {200, 255, 255}},
        {ielMIN, {128, 64, 0}},
        {ielAverage, {164, 160, 128}},
        {ielRed, {200, 255, 255}},
        {ielBlue, {128, 255, 0}},
        {static_cast<TIERenderOperation>(99), s},  // unknown numbers draw normally
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BlendPixel(c.op, s, d), c.expected) << c.op;
    }
    // Luminosity of a grey source over a colour keeps the source's grey level.
    const TRGB lum = BlendPixel(ielLuminosity, {90, 90, 90}, {0, 0, 255});
    EXPECT_NEAR(0.3 * lum.r + 0.59 * lum.g + 0.11 * lum.b, 90, 1.0);
}

}  // namespace
}  // namespace brv
