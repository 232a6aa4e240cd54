// The compositing's routes against its general path: every route, over a table of formats, filters,
// coverages and blend operations, gives the general path's pixels within one level per channel (the routes
// mix in integers, the general path in floats), and the row forms give what their formulas say.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ImageTestUtil.h"
#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEBlend.h"

namespace brv {
namespace {

using testing::MakeNoise;
using testing::SameBitmaps;

struct TCompositeCase {
    const char* name;
    TIEPixelFormat sourceFormat, destFormat;
    int srcW, srcH, dstW, dstH;  // the drawing's size; differs from the source's when scaled
    TResampleFilter filter;
    bool sourceAlpha, destAlpha;
    int transparency;
    double opacity;
    TIERenderOperation operation;
};

// The source has an alpha channel of noise when asked, the destination too (composited) when asked.
void Draw(const TCompositeCase& c, bool routes, TIEBitmap& dest) {
    auto source = MakeNoise(c.srcW, c.srcH, c.sourceFormat, 2);
    if (c.sourceAlpha) {
        auto alpha = MakeNoise(c.srcW, c.srcH, ie8g, 3);
        // Some wholly transparent and wholly opaque pixels among the rest.
        alpha->FillRect(0, 0, 2, 2, 0);
        alpha->FillRect(3, 0, 5, 2, RGBToColor(255, 255, 255));
        source->ReplaceAlphaChannel(std::move(alpha));
    }
    auto background = MakeNoise(64, 40, c.destFormat, 4);
    dest.Assign(*background);
    if (c.destAlpha) {
        auto alpha = MakeNoise(64, 40, ie8g, 5);
        alpha->FillRect(0, 0, 63, 3, 0);
        alpha->FillRect(0, 4, 63, 6, RGBToColor(255, 255, 255));
        dest.ReplaceAlphaChannel(std::move(alpha));
    }
    SetCompositeRoutesEnabled(routes);
    // Placed partly outside the destination and clipped, so that the drawn part starts inside the drawing.
    source->RenderToTIEBitmap(dest, -3, 2, c.dstW, c.dstH, 0, 0, c.srcW, c.srcH, true, !c.destAlpha,
                              c.transparency, c.filter, c.operation, c.opacity, TRect(0, 0, 60, 38));
    SetCompositeRoutesEnabled(true);
}

TEST(Composite, RoutesMatchTheGeneralPath) {
    const TCompositeCase cases[] = {
        // same size
        {"copy 24", ie24RGB, ie24RGB, 45, 30, 45, 30, rfNone, false, false, 255, 1.0, ielNormal},
        {"copy 32 to 24", ie32RGB, ie24RGB, 45, 30, 45, 30, rfLanczos3, false, false, 255, 1.0, ielNormal},
        {"copy 24 to 32", ie24RGB, ie32RGB, 45, 30, 45, 30, rfNone, false, false, 255, 1.0, ielNormal},
        {"alpha 24", ie24RGB, ie24RGB, 45, 30, 45, 30, rfNone, true, false, 255, 1.0, ielNormal},
        {"alpha 32", ie32RGB, ie32RGB, 45, 30, 45, 30, rfNone, true, false, 255, 1.0, ielNormal},
        {"transparency", ie24RGB, ie24RGB, 45, 30, 45, 30, rfNone, false, false, 100, 1.0, ielNormal},
        {"alpha and opacity", ie24RGB, ie32RGB, 45, 30, 45, 30, rfNone, true, false, 200, 0.6, ielNormal},
        {"grey source", ie8g, ie24RGB, 45, 30, 45, 30, rfNone, true, false, 255, 1.0, ielNormal},
        {"CMYK source", ieCMYK, ie24RGB, 45, 30, 45, 30, rfNone, false, false, 180, 1.0, ielNormal},
        {"48-bit source", ie48RGB, ie32RGB, 45, 30, 45, 30, rfNone, true, false, 255, 1.0, ielNormal},
        // over a destination with its own alpha
        {"over opaque", ie24RGB, ie24RGB, 45, 30, 45, 30, rfNone, false, true, 255, 1.0, ielNormal},
        {"over alpha", ie24RGB, ie24RGB, 45, 30, 45, 30, rfNone, true, true, 255, 1.0, ielNormal},
        {"over translucent", ie32RGB, ie32RGB, 45, 30, 45, 30, rfNone, true, true, 90, 1.0, ielMul},
        // scaled
        {"nearest up", ie24RGB, ie24RGB, 20, 15, 70, 41, rfNone, true, false, 255, 1.0, ielNormal},
        {"linear down", ie32RGB, ie24RGB, 90, 70, 47, 33, rfFastLinear, true, false, 255, 1.0, ielNormal},
        {"Lanczos up", ie24RGB, ie32RGB, 20, 15, 70, 41, rfLanczos3, true, false, 255, 1.0, ielNormal},
        {"super down", ie32RGB, ie32RGB, 150, 140, 60, 45, rfLanczos3, true, true, 255, 1.0, ielNormal},
        {"Lanczos CMYK", ieCMYK, ie24RGB, 20, 15, 70, 41, rfLanczos3, false, false, 255, 1.0, ielNormal},
        {"opaque scaled", ie24RGB, ie24RGB, 20, 90, 70, 41, rfFastLinear, false, false, 255, 1.0, ielNormal},
        // blend operations
        {"multiply", ie24RGB, ie24RGB, 45, 30, 45, 30, rfNone, true, false, 255, 1.0, ielMul},
        {"screen", ie32RGB, ie24RGB, 45, 30, 45, 30, rfNone, false, false, 255, 1.0, ielScreen},
        {"overlay", ie24RGB, ie32RGB, 45, 30, 45, 30, rfNone, true, false, 200, 1.0, ielOverlay},
        {"soft light", ie24RGB, ie24RGB, 20, 15, 70, 41, rfLanczos3, true, false, 255, 1.0, ielSoftLight},
        {"interpolation", ie24RGB, ie24RGB, 45, 30, 45, 30, rfNone, false, false, 255, 1.0, ielInterpolation},
        {"red", ie24RGB, ie32RGB, 45, 30, 45, 30, rfNone, true, false, 255, 1.0, ielRed},
        {"hue", ie32RGB, ie24RGB, 45, 30, 45, 30, rfNone, false, false, 255, 1.0, ielHue},
        {"luminosity", ie24RGB, ie24RGB, 45, 30, 45, 30, rfNone, true, true, 255, 1.0, ielLuminosity},
        {"unknown operation", ie24RGB, ie24RGB, 45, 30, 45, 30, rfNone, true, false, 255, 1.0,
         static_cast<TIERenderOperation>(77)},
    };
    for (const TCompositeCase& c : cases) {
        TIEBitmap general, routed;
        Draw(c, false, general);
        Draw(c, true, routed);
        EXPECT_TRUE(SameBitmaps(c.name, general, routed, 1));
        ASSERT_EQ(general.HasAlphaChannel(), routed.HasAlphaChannel()) << c.name;
        if (c.destAlpha) {
            EXPECT_TRUE(SameBitmaps(c.name, *general.AlphaChannel(), *routed.AlphaChannel(), 1));
            EXPECT_EQ(general.AlphaChannel()->Full(), routed.AlphaChannel()->Full()) << c.name;
        }
    }
}

TEST(Composite, OpaqueSameSizeCopiesTheBytes) {
    // Fully covering and opaque: the destination rectangle holds the source's bytes, nothing around it
    // changes, and a 32-bit destination gets 255 in its fourth byte.
    auto source = MakeNoise(37, 21, ie24RGB, 6);
    TIEBitmap dest(50, 30, ie32RGB);
    source->RenderToTIEBitmap(dest, 5, 4, 37, 21, 0, 0, 37, 21, true, true, 255, rfLanczos3, ielNormal);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 50; ++x) {
            const uint8_t* d = dest.PixelAddress(x, y);
            const bool inside = x >= 5 && x < 42 && y >= 4 && y < 25;
            if (!inside) {
                EXPECT_EQ(d[0] | d[1] | d[2] | d[3], 0) << x << "," << y;
                continue;
            }
            const uint8_t* s = source->PixelAddress(x - 5, y - 4);
            ASSERT_TRUE(d[0] == s[0] && d[1] == s[1] && d[2] == s[2] && d[3] == 255) << x << "," << y;
        }
    }
}

TEST(Composite, BilinearScalingTakesTheFourNeighboursOfEachCentre) {
    // Destination pixel centres mapped into the source, clamped to its pixel centres; each channel is
    // interpolated along x in both rows, then along y, in single precision, and rounded.
    constexpr int sw = 7, sh = 5, dw = 16, dh = 3;
    auto source = MakeNoise(sw, sh, ie24RGB, 12);
    TIEBitmap dest(dw, dh, ie24RGB);
    source->RenderToTIEBitmap(dest, 0, 0, dw, dh, 0, 0, sw, sh, true, true, 255, rfFastLinear, ielNormal);
    auto tap = [](int i, int dstSize, int srcSize, int& i0, int& i1) {
        const double p = std::clamp((i + 0.5) * srcSize / dstSize - 0.5, 0.0, double(srcSize - 1));
        i0 = static_cast<int>(p);
        i1 = std::min(i0 + 1, srcSize - 1);
        return static_cast<float>(p - i0);
    };
    for (int y = 0; y < dh; ++y) {
        int y0, y1;
        const float fy = tap(y, dh, sh, y0, y1);
        for (int x = 0; x < dw; ++x) {
            int x0, x1;
            const float fx = tap(x, dw, sw, x0, x1);
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int sx, int sy) { return static_cast<float>(source->PixelAddress(sx, sy)[c]); };
                const float top = at(x0, y0) + fx * (at(x1, y0) - at(x0, y0));
                const float bottom = at(x0, y1) + fx * (at(x1, y1) - at(x0, y1));
                const auto expected = static_cast<int>(std::lrintf(top + fy * (bottom - top)));
                ASSERT_EQ(dest.PixelAddress(x, y)[c], expected) << x << "," << y << " channel " << c;
            }
        }
    }
}

TEST(Composite, MixRowRoundsEachChannelOnItsWeight) {
    // Rows of every length up to past two vectors of the widest instruction set, so that the vector body
    // and the scalar tail are both checked, against the formula worked out here pixel by pixel.
    for (int srcBpp : {3, 4}) {
        for (int dstBpp : {3, 4}) {
            for (int count : {1, 7, 16, 33, 70}) {
                auto src = MakeNoise(count, 1, srcBpp == 3 ? ie24RGB : ie32RGB, 7);
                auto dst = MakeNoise(count, 1, dstBpp == 3 ? ie24RGB : ie32RGB, 8);
                auto alpha = MakeNoise(count, 1, ie8g, 9);
                std::vector<uint8_t> expected(dst->Scanline(0), dst->Scanline(0) + count * dstBpp);
                const int coverage = 201;
                for (int i = 0; i < count; ++i) {
                    const int a = alpha->Scanline(0)[i];
                    const int w = (a * coverage + 127) / 255;
                    for (int c = 0; c < 3; ++c) {
                        const int s = src->Scanline(0)[i * srcBpp + c], d = expected[i * dstBpp + c];
                        expected[i * dstBpp + c] = static_cast<uint8_t>((s * w + d * (255 - w) + 127) / 255);
                    }
                    if (dstBpp == 4) {
                        expected[i * 4 + 3] = 255;
                    }
                }
                ieblend::MixRow(src->Scanline(0), srcBpp, alpha->Scanline(0), coverage, dst->Scanline(0),
                                dstBpp, count);
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dst->Scanline(0)))
                    << srcBpp << " to " << dstBpp << ", " << count << " pixels";
            }
        }
    }
}

TEST(Composite, RowFormsOfTheOperationsAgreeWithThePixelForm) {
    auto s = MakeNoise(300, 1, ie24RGB, 10);
    auto d = MakeNoise(300, 1, ie24RGB, 11);
    for (int op = 0; op < kRenderOperationCount; ++op) {
        const auto operation = static_cast<TIERenderOperation>(op);
        const ieblend::TBlendRowProc row = ieblend::BlendRowOf(operation);
        ASSERT_EQ(row == nullptr, operation == ielNormal) << op;
        if (!row) {
            continue;
        }
        std::vector<uint8_t> out(300 * 3);
        row(s->Scanline(0), d->Scanline(0), out.data(), 300);
        for (int x = 0; x < 300; ++x) {
            const TRGB expected = BlendPixel(operation, s->Pixel(x, 0), d->Pixel(x, 0));
            ASSERT_EQ((TRGB{out[3 * x], out[3 * x + 1], out[3 * x + 2]}), expected) << op << " at " << x;
        }
    }
}

}  // namespace
}  // namespace brv
