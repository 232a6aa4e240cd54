// The kernel library on its own: vector path against the scalar reference, resampling properties, the
// rotation transform and bounds, border replication.
#include "platform/ipp/Kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "imagepack/ImageTestUtil.h"
#include "ipp/ippi.Utils.h"
#include "platform/imagepack/IEProcessing.h"

namespace brv {
namespace {

using testing::MakeNoise;
using testing::SameBitmaps;

// Resamples a whole bitmap with the kernels through the padded helper of the image pack.
std::unique_ptr<TIEBitmap> Resampled(const TIEBitmap& src, int w, int h, bool super) {
    auto out = std::make_unique<TIEBitmap>(w, h, src.PixelFormat());
    EXPECT_TRUE(ResampleRect8(src.Bits(), src.RowLen(), src.BytesPerPixel(),
                              TRect(0, 0, src.Width(), src.Height()), w, h, TRect(0, 0, w, h), out->Bits(),
                              out->RowLen(), super));
    return out;
}

struct VectorPathOff {
    VectorPathOff() { kernels::SetVectorPathEnabled(false); }
    ~VectorPathOff() { kernels::SetVectorPathEnabled(true); }
};

TEST(Kernels, VectorPathEqualsScalarForWidthsOneToSeventy) {
    for (TIEPixelFormat pf : {ie8g, ie24RGB, ie32RGB}) {
        for (int width = 1; width <= 70; ++width) {
            auto src = MakeNoise(width, 9, pf, static_cast<uint32_t>(width));
            struct Target {
                int w, h;
                bool super;
            } targets[] = {{std::max(1, width / 3), 3, true},
                           {width * 2 + 1, 13, false},
                           {std::max(1, width - 1), 7, false}};
            for (const Target& t : targets) {
                auto vector = Resampled(*src, t.w, t.h, t.super);
                std::unique_ptr<TIEBitmap> scalar;
                {
                    VectorPathOff off;
                    scalar = Resampled(*src, t.w, t.h, t.super);
                }
                ASSERT_TRUE(SameBitmaps("vector-vs-scalar", *scalar, *vector))
                    << "format " << pf << " width " << width << " -> " << t.w
                    << (t.super ? " super" : " lanczos");
            }
        }
    }
}

TEST(Kernels, VectorWarpEqualsScalarForWidthsOneToSeventy) {
    for (TIEPixelFormat pf : {ie8g, ie24RGB, ie32RGB}) {
        for (int width = 1; width <= 70; ++width) {
            auto src = MakeNoise(width, 11, pf, static_cast<uint32_t>(width));
            auto turned = [&] {
                auto b = std::make_unique<TIEBitmap>();
                b->Assign(*src);
                ippiUtils::ippiRotate(b.get(), 13, 0xFF000000);
                return b;
            };
            auto vector = turned();
            std::unique_ptr<TIEBitmap> scalar;
            {
                VectorPathOff off;
                scalar = turned();
            }
            ASSERT_TRUE(SameBitmaps("warp-vector-vs-scalar", *scalar, *vector)) << pf << " width " << width;
        }
    }
}

TEST(Kernels, ResampleProperties) {
    // A constant picture stays exactly constant; the same size is the identity for Lanczos; the mean
    // survives a reduction within half a level.
    TIEBitmap flat(37, 23, ie24RGB);
    flat.Fill(RGBToColor(3, 128, 254));
    for (auto [w, h, super] :
         {std::tuple{9, 5, true}, std::tuple{80, 61, false}, std::tuple{20, 22, false}}) {
        auto out = Resampled(flat, w, h, super);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(out->Pixel(x, y), flat.Pixel(0, 0)) << x << "," << y;
            }
        }
    }
    auto noise = MakeNoise(40, 30, ie8g);
    EXPECT_TRUE(SameBitmaps("lanczos-identity", *noise, *Resampled(*noise, 40, 30, false)));
    auto mean = [](const TIEBitmap& b) {
        double sum = 0;
        for (int y = 0; y < b.Height(); ++y) {
            for (int x = 0; x < b.Width(); ++x) {
                sum += b.Scanline(y)[x];
            }
        }
        return sum / (double(b.Width()) * b.Height());
    };
    EXPECT_NEAR(mean(*Resampled(*noise, 10, 10, true)), mean(*noise), 0.5);
    // An exact reduction by 4 x 3 averages each block of 4 x 3 pixels.
    auto block = Resampled(*noise, 10, 10, true);
    double sum = 0;
    for (int y = 3; y < 6; ++y) {
        for (int x = 8; x < 12; ++x) {
            sum += noise->Scanline(y)[x];
        }
    }
    EXPECT_EQ(block->Scanline(1)[2], static_cast<uint8_t>(std::lrint(sum / 12)));
}

TEST(Kernels, LanczosRowsFollowTheKernelFormula) {
    // One row enlarged and reduced, against sums taken in double precision straight from
    // L(t) = 3 sin(pi t) sin(pi t / 3) / (pi t)^2, the kernel stretched by the reduction, the window
    // normalised and the row's ends repeated.
    auto src = MakeNoise(40, 1, ie8g, 3);
    for (int m : {13, 97, 9, 40}) {
        const int n = 40;
        auto out = Resampled(*src, m, 1, false);
        const double scale = double(n) / m, stretch = std::max(1.0, scale), support = 3 * stretch;
        for (int x = 0; x < m; ++x) {
            const double centre = (x + 0.5) * scale - 0.5;
            double sum = 0, weights = 0;
            for (int j = int(std::floor(centre - support)) + 1; j < centre + support; ++j) {
                const double t = (j - centre) / stretch;
                const double pt = M_PI * t;
                const double l = std::fabs(t) < 1e-12 ? 1.0 : 3 * std::sin(pt) * std::sin(pt / 3) / (pt * pt);
                sum += l * src->Scanline(0)[std::clamp(j, 0, n - 1)];
                weights += l;
            }
            const double expected = std::clamp(sum / weights, 0.0, 255.0);
            EXPECT_NEAR(out->Scanline(0)[x], expected, 0.5 + 1e-3) << n << " -> " << m << " at " << x;
        }
    }
}

TEST(Kernels, AnEnlargementIsTheSameWhateverItsTiles) {
    // Enlarging filters the source rows a tile reaches once and then sums whole rows; tiles that start
    // inside the picture and tiles one pixel high must find the same source rows as the whole.
    for (TIEPixelFormat pf : {ie8g, ie24RGB, ie32RGB}) {
        auto src = MakeNoise(13, 9, pf, 7);
        const int w = 61, h = 40;
        auto whole = Resampled(*src, w, h, false);
        TIEBitmap tiled(w, h, pf);
        for (const TRect& part : {TRect(0, 0, 25, 7), TRect(25, 0, w, 7), TRect(0, 7, w, 8),
                                  TRect(0, 8, 30, h), TRect(30, 8, w, h)}) {
            ASSERT_TRUE(ResampleRect8(src->Bits(), src->RowLen(), src->BytesPerPixel(), TRect(0, 0, 13, 9), w,
                                      h, part, tiled.PixelAddress(part.Left, part.Top), tiled.RowLen(),
                                      false));
        }
        EXPECT_TRUE(SameBitmaps("enlarged-in-tiles", *whole, tiled)) << pf;
    }
}

TEST(Kernels, SuperSamplingRefusesEnlargingAndUnknownInterpolationsFail) {
    int32_t spec = 0, init = 0;
    EXPECT_EQ(kernels::ResizeGetSize({10, 10}, {11, 10}, kernels::kInterpolationSuper, spec, init),
              kernels::stsSizeErr);
    EXPECT_EQ(kernels::ResizeGetSize({10, 10}, {0, 10}, kernels::kInterpolationLanczos, spec, init),
              kernels::stsSizeErr);
    EXPECT_EQ(kernels::ResizeGetSize({10, 10}, {5, 5}, 3, spec, init), kernels::stsBadArgErr);
}

// A reduction's windows never reach past the source (a tile that did would have the source copied out with its
// border repeated), and each destination pixel still averages its interval, the ends weighing by their
// overlap: 40 pixels into 7, the last windows starting early.
TEST(Kernels, AReductionsWindowsStayWithinTheSourceAndAverageTheirIntervals) {
    constexpr int n = 40, m = 7;
    int32_t specSize = 0, initSize = 0;
    ASSERT_EQ(kernels::ResizeGetSize({n, 1}, {m, 1}, kernels::kInterpolationSuper, specSize, initSize),
              kernels::stsNoErr);
    std::vector<uint8_t> spec(static_cast<size_t>(specSize));
    ASSERT_EQ(kernels::ResizeSuperInit({n, 1}, {m, 1}, spec.data()), kernels::stsNoErr);
    kernels::TKBorder border;
    ASSERT_EQ(kernels::ResizeGetBorderSize(spec.data(), border), kernels::stsNoErr);
    for (int x = 0; x < m; ++x) {
        kernels::TKPoint offset;
        kernels::TKSize size;
        ASSERT_EQ(kernels::ResizeGetSrcRoi(spec.data(), {x, 0}, {1, 1}, offset, size), kernels::stsNoErr);
        const int first = offset.x - static_cast<int>(border.left);
        EXPECT_GE(first, 0) << x;
        EXPECT_LE(first + size.width + static_cast<int>(border.left + border.right), n) << x;
    }
    auto src = MakeNoise(n, 1, ie8g, 5);
    auto out = Resampled(*src, m, 1, true);
    for (int x = 0; x < m; ++x) {
        const double lo = double(x) * n / m, hi = double(x + 1) * n / m;
        double sum = 0;
        for (int j = 0; j < n; ++j) {
            sum += std::max(0.0, std::min(j + 1.0, hi) - std::max(double(j), lo)) * src->Scanline(0)[j];
        }
        EXPECT_NEAR(out->Scanline(0)[x], sum / (hi - lo), 0.5 + 1e-3) << x;
    }
}

TEST(Kernels, RotateTransformIsExactAtQuarterTurnsAndBoundsCoverTheCorners) {
    double m[2][3];
    kernels::GetRotateTransform(90, 0, 0, m);
    EXPECT_EQ(m[0][0], 0.0);
    EXPECT_EQ(m[0][1], 1.0);
    EXPECT_EQ(m[1][0], -1.0);
    double b[2][2];
    // A point right of the origin turns upwards (counter-clockwise with rows counted downwards).
    kernels::GetAffineBound(0, 0, 300, 200, m, b);
    EXPECT_EQ(b[0][0], 0.0);
    EXPECT_EQ(b[1][0], 199.0);
    EXPECT_EQ(b[0][1], -299.0);
    EXPECT_EQ(b[1][1], 0.0);
    kernels::GetRotateTransform(-270, 0, 0, m);  // the same quarter turn
    EXPECT_EQ(m[0][1], 1.0);
    kernels::GetRotateTransform(30, 5, 7, m);
    EXPECT_NEAR(m[0][0], std::cos(M_PI / 6), 1e-15);
    EXPECT_EQ(m[0][2], 5.0);
    EXPECT_EQ(kernels::GetAffineBound(0, 0, 0, 5, m, b), kernels::stsSizeErr);
}

TEST(Kernels, ReplicateBorderRepeatsEdgesAndKeepsTheFourthByteWhenAsked) {
    // A 2 x 2 inner block in a 7 x 5 block, 3 to the left, 1 on top.
    for (int copyBytes : {3, 4}) {
        std::vector<uint8_t> block(7 * 5 * 4, 0xEE);
        const int step = 7 * 4;
        uint8_t* inner = block.data() + 1 * step + 3 * 4;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                for (int c = 0; c < 4; ++c) {
                    inner[y * step + x * 4 + c] = static_cast<uint8_t>(10 * (y * 2 + x) + c);
                }
            }
        }
        ASSERT_EQ(kernels::ReplicateBorder(inner, step, 4, copyBytes, {2, 2}, {7, 5}, 1, 3),
                  kernels::stsNoErr);
        auto px = [&](int x, int y, int c) { return block[y * step + x * 4 + c]; };
        EXPECT_EQ(px(0, 0, 0), 0);   // the top-left corner repeats inner (0, 0)
        EXPECT_EQ(px(6, 4, 1), 31);  // the bottom-right corner repeats inner (1, 1)
        EXPECT_EQ(px(2, 2, 2), 22);  // left of row 1 repeats inner (0, 1)
        EXPECT_EQ(px(0, 0, 3), copyBytes == 4 ? 3 : 0xEE);
    }
}

TEST(Kernels, WarpLeavesUncoveredPixelsAndReportsATileOutsideTheSource) {
    auto src = MakeNoise(4, 4, ie24RGB);
    double m[2][3];
    kernels::GetRotateTransform(0, 0, 0, m);
    int32_t specSize = 0, initSize = 0;
    ASSERT_EQ(kernels::WarpAffineGetSize({4, 4}, {8, 8}, m, specSize, initSize), kernels::stsNoErr);
    std::vector<uint8_t> spec(static_cast<size_t>(specSize));
    ASSERT_EQ(kernels::WarpAffineLinearInit({4, 4}, {8, 8}, m, 3, spec.data()), kernels::stsNoErr);
    TIEBitmap dst(8, 8, ie24RGB);
    dst.Fill(RGBToColor(1, 2, 3));
    EXPECT_EQ(kernels::WarpAffineLinear(src->Bits(), src->RowLen(), dst.Bits(), dst.RowLen(), {0, 0}, {8, 8},
                                        3, spec.data(), nullptr),
              kernels::stsNoErr);
    EXPECT_EQ(dst.Pixel(3, 3), src->Pixel(3, 3));
    EXPECT_EQ(dst.Pixel(4, 3), (TRGB{3, 2, 1}));
    EXPECT_EQ(kernels::WarpAffineLinear(src->Bits(), src->RowLen(), dst.PixelAddress(5, 5), dst.RowLen(),
                                        {5, 5}, {3, 3}, 3, spec.data(), nullptr),
              kernels::stsNoOperation);
    // A tile left of the covered part writes nothing, not even beyond its own right edge.
    double shifted[2][3];
    kernels::GetRotateTransform(0, 50, 0, shifted);
    auto narrow = MakeNoise(60, 4, ie24RGB);
    std::vector<uint8_t> spec2(static_cast<size_t>(specSize));
    ASSERT_EQ(kernels::WarpAffineLinearInit({60, 4}, {120, 4}, shifted, 3, spec2.data()), kernels::stsNoErr);
    TIEBitmap wide(120, 4, ie24RGB);
    wide.Fill(RGBToColor(1, 2, 3));
    EXPECT_EQ(kernels::WarpAffineLinear(narrow->Bits(), narrow->RowLen(), wide.Bits(), wide.RowLen(), {0, 0},
                                        {10, 4}, 3, spec2.data(), nullptr),
              kernels::stsNoOperation);
    for (int x = 0; x < 120; ++x) {
        ASSERT_EQ(wide.Pixel(x, 1), (TRGB{3, 2, 1})) << x;
    }
}

TEST(Kernels, ImageSizesAreComputedIn64Bits) {
    // 65536 x 65536 x 4 bytes wraps to 0 in 32 bits: the request must fail or give the real row step.
    int step = 0;
    uint8_t* p = kernels::MallocImage(65536, 65536, 4, step);
    if (p) {
        EXPECT_EQ(step, 65536 * 4);
        kernels::Free(p);
    } else {
        EXPECT_EQ(step, 0);
    }
}

}  // namespace
}  // namespace brv
