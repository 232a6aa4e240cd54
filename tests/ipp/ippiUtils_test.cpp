// Views, regions, the tile plan and the tiled resize and rotation.
#include "ipp/ippi.Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "imagepack/ImageTestUtil.h"
#include "ipp/ippi.h"
#include "platform/imagepack/IEProcessing.h"
#include "rtl/Exceptions.h"

namespace brv {
namespace {

using namespace ippiUtils;
using testing::MakeGradient;
using testing::MakeNoise;
using testing::SameBitmaps;

// The expected numbers follow from 128-pixel tiles. A 300 x 200 picture needs 3 x 2 = 6, and 4096
// x 4096 needs 32 x 32 = 1024. The stride is the tile count divided by the workers, rounded up, so
// that no tile is left over: 10 tiles on 4 workers give 3, which leaves a single tile for the last
// worker.
TEST(TilePlan, WorkerAndTileCounts) {
    // A thread count of 0 leaves the choice to the plan. A resize then gets one worker for each 32
    // tiles begun, up to its limits, while a rotation does not divide by 32, which is why 10 tiles
    // already occupy 8 workers.
    struct Case {
        int w, h, threads;
        bool resize;
        int processors;
        int total, workers, stride;
    } cases[] = {
        {300, 200, 0, true, 16, 6, 1, 6},         // Ceil(6 / 32) = 1 whatever the processors
        {4096, 4096, 0, true, 8, 1024, 8, 128},   // 8 workers of 128 tiles
        {4096, 4096, 0, true, 64, 1024, 8, 128},  // never more than 8
        {4096, 4096, 2, true, 8, 1024, 2, 512},   // the requested count
        {4096, 4096, 99, true, 4, 1024, 4, 256},  // above the processors: the processors
        {1280, 128, 0, false, 8, 10, 8, 2},       // rotation: 10 tiles, 8 workers of 2
        {1280, 128, 0, false, 4, 10, 4, 3},
        {0, 0, 0, false, 8, 0, 0, 0},  // nothing to compute, no workers
    };
    for (const Case& c : cases) {
        // The empty rectangle stands for the whole view, so the totals here count the tiles of all
        // w x h pixels.
        const TTilePlan plan = PlanTiles(TRect(), c.w, c.h, c.threads, c.resize, c.processors);
        EXPECT_EQ(plan.total, c.total) << c.w << "x" << c.h;
        EXPECT_EQ(plan.workers, c.workers) << c.w << "x" << c.h;
        EXPECT_EQ(plan.stride, c.stride) << c.w << "x" << c.h;
    }
    // Rotation of 10 tiles on 8 workers: workers 5 to 7 start beyond the last tile.
    const TTilePlan ten = PlanTiles(TRect(), 1280, 128, 0, false, 8);
    // With a stride of 2, worker 5 would begin at tile 10, but the last tile is number 9. A
    // worker's start must therefore be checked against the total before it takes a tile.
    EXPECT_GE(5 * ten.stride, ten.total);
    // A ROI is cut into 128-pixel tiles from its top-left corner, the edge tiles clipped to it.
    const TTilePlan roi = PlanTiles(TRect(10, 20, 300, 100), 1000, 1000, 0, true, 8);
    // The region is 290 pixels wide, so it takes 3 columns. The third starts at 10 + 2 * 128 = 266
    // and is cut at 300; the height of 80 fits in a single row.
    EXPECT_EQ(roi.xdiv, 3);
    EXPECT_EQ(roi.Tile(0), TRect(10, 20, 138, 100));
    EXPECT_EQ(roi.Tile(2), TRect(266, 20, 300, 100));
    // A ROI outside the view computes nothing.
    EXPECT_EQ(PlanTiles(TRect(2000, 0, 2100, 10), 1000, 1000, 0, true, 8).workers, 0);
}

// The view wraps the picture's memory, so the order of the members matters: they are destroyed in
// reverse, and the view goes while its bitmap still exists. Each test gets a fresh fixture and may
// overwrite the picture freely.
struct RegionFixture : ::testing::Test {
    std::unique_ptr<TIEBitmap> picture = MakeNoise(20, 10, ie24RGB);
    TBitmap view;
    void SetUp() override { view.EncapsulateBitmap(picture.get()); }
};

TEST_F(RegionFixture, RegionInsideIsTheBitmapsOwnMemoryFilledForWriting) {
    TBitmapROI region(&view);
    region.SetAccessMode(TBitmapROIAccessMode::Write);
    region.SetBackground(0xFF102030);
    uint8_t* p = nullptr;
    int pitch = 0;
    region.Get(2, 3, 4, 5, p, pitch);
    EXPECT_TRUE(region.BitmapMemory());
    EXPECT_EQ(p, picture->PixelAddress(2, 3));
    EXPECT_EQ(pitch, picture->RowLen());
    // The region covers columns 2 to 5 and rows 3 to 7, so (5, 7) is its last pixel and (6, 7) the
    // first one beyond it. The background is written as alpha, red, green, blue, whereas TRGB
    // lists blue first, hence the reversed bytes.
    EXPECT_EQ(picture->Pixel(5, 7), (TRGB{0x30, 0x20, 0x10}));
    EXPECT_NE(picture->Pixel(6, 7), (TRGB{0x30, 0x20, 0x10}));
}

TEST_F(RegionFixture, RegionOutsideIsNone) {
    TBitmapROI region(&view);
    region.SetFlags(RoiFlag(TBitmapROIFlag::Read));
    // Both outputs start with values other than the expected ones, so the test fails if Get
    // returns without setting them.
    uint8_t* p = reinterpret_cast<uint8_t*>(1);
    int pitch = 1;
    region.Get(-10, 0, 5, 5, p, pitch);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(pitch, 0);
}

TEST_F(RegionFixture, BufferedWriteRegionPutsBackOnlyTheInsidePart) {
    TBitmapROI region(&view);
    region.SetAccessMode(TBitmapROIAccessMode::ReadWrite);
    region.SetFlags(RoiFlag(TBitmapROIFlag::Read));
    uint8_t* p = nullptr;
    int pitch = 0;
    // Columns 17 to 22 and rows 8 to 11 overrun the 20 x 10 picture. The region cannot point into
    // the bitmap then and works on a buffer, which Put has to copy back.
    region.Get(17, 8, 6, 4, p, pitch);  // 3 x 2 of it inside
    ASSERT_FALSE(region.BitmapMemory());
    EXPECT_EQ(p[0], picture->PixelAddress(17, 8)[0]);
    // The whole buffer is overwritten, including the part beyond the picture, so Put must clip
    // what it copies: only columns 17 to 19 of rows 8 and 9 may change.
    for (int y = 0; y < 4; ++y) {
        std::memset(p + y * pitch, 7, 6 * 3);
    }
    const TRGB outside = picture->Pixel(16, 8);
    region.Put();
    EXPECT_EQ(picture->Pixel(19, 9), (TRGB{7, 7, 7}));
    EXPECT_EQ(picture->Pixel(17, 8), (TRGB{7, 7, 7}));
    EXPECT_EQ(picture->Pixel(16, 8), outside);
}

TEST(BitmapROI, ReplicatedBorderRepeatsTheEdgeColumn) {
    for (TIEPixelFormat pf : {ie8g, ie24RGB, ie32RGB, ieCMYK}) {
        auto picture = MakeNoise(10, 6, pf);
        TBitmap view;
        view.EncapsulateBitmap(picture.get());
        TBitmapROI region(&view);
        region.SetFlags(RoiFlag(TBitmapROIFlag::Read) | RoiFlag(TBitmapROIFlag::ReplicateBorder));
        uint8_t* p = nullptr;
        int pitch = 0;
        // Starting at column -3 puts three replicated columns in front, so buffer column 3 is
        // picture column 0. Buffer row y is picture row y + 1.
        region.Get(-3, 1, 8, 4, p, pitch);
        ASSERT_NE(p, nullptr);
        const int bpp = picture->BytesPerPixel();
        // The 32-bit RGB form replicates the colour bytes only.
        const int colourBytes = pf == ie32RGB ? 3 : bpp;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 3; ++x) {
                for (int c = 0; c < colourBytes; ++c) {
                    ASSERT_EQ(p[y * pitch + x * bpp + c], picture->PixelAddress(0, y + 1)[c]) << pf;
                }
            }
            EXPECT_EQ(p[y * pitch + 3 * bpp], picture->PixelAddress(0, y + 1)[0]);
        }
    }
}

TEST(BitmapView, FillRectOfAGreyViewTakesTheMeanAndAllocateOwnsItsBitmap) {
    TBitmap view;
    view.Allocate(4, 3, TPixelFormat::Gray);
    ASSERT_NE(view.Bitmap(), nullptr);
    EXPECT_FALSE(view.EncapsulatedBitmap());
    EXPECT_EQ(view.Pitch(), view.Bitmap()->RowLen());
    // The rectangle is given as position and size: it covers columns 1 and 2 of rows 1 and 2, so
    // (2, 2) is its last pixel and (0, 0) keeps the zero it had after Allocate.
    view.FillRect(1, 1, 2, 2, 0xFF808080);
    EXPECT_EQ(view.GetScanLine(2)[2], 128);
    EXPECT_EQ(view.GetScanLine(0)[0], 0);
    // A 16-bit-per-channel picture has no matching view format; the rotation test further down
    // expects such a picture to be refused.
    EXPECT_EQ(PixelFormatOf(ie48RGB), TPixelFormat::Null);
    TBitmapROI region(&view);
    TBitmap none;
    TBitmapROI nullRegion(&none);
    // A region needs a view that has a bitmap; allocating one on an empty view throws instead of
    // returning a null pointer.
    EXPECT_THROW(nullRegion.Allocate(2, 2), Exception);
}

// ---- Tiled operations ----

TEST(TiledResize, RegionOfTheDestinationEqualsTheWholeResize) {
    auto src = MakeGradient(700, 500, ie24RGB);
    TIEBitmap whole(300, 200, ie24RGB), part(300, 200, ie24RGB);
    ASSERT_EQ(ippiResizeLanczos(src.get(), &whole), ippStsNoErr);
    TBitmap s, d;
    s.EncapsulateBitmap(src.get());
    d.EncapsulateBitmap(&part);
    // Tiles are cut from the region's corner, here at column 130 and then 258, while the whole
    // resize cuts at 128 and 256. Equal pixels thus also show that the result does not depend on
    // where the tiles begin.
    ASSERT_EQ(ippiResizeLanczos(&s, 0, 0, 700, 500, &d, 0, 0, 300, 200, TRect(130, 70, 290, 190), 3, 3),
              ippStsNoErr);
    EXPECT_EQ(part.Pixel(200, 100), whole.Pixel(200, 100));
    EXPECT_EQ(part.Pixel(289, 189), whole.Pixel(289, 189));
    EXPECT_EQ(part.Pixel(100, 100), TRGB{});  // outside the ROI nothing is written
    // An empty destination does nothing.
    TIEBitmap empty;
    EXPECT_EQ(ippiResizeSuper(src.get(), &empty), ippStsNoErr);
}

TEST(TiledResize, WorkerCountDoesNotChangeTheResult) {
    auto src = MakeNoise(1000, 700, ie32RGB);
    TBitmap s;
    s.EncapsulateBitmap(src.get());
    TIEBitmap one(600, 300, ie32RGB), many(600, 300, ie32RGB);
    TBitmap d1, dn;
    d1.EncapsulateBitmap(&one);
    dn.EncapsulateBitmap(&many);
    ASSERT_EQ(ippiResizeSuper(&s, 0, 0, 1000, 700, &d1, 0, 0, 600, 300, TRect(), 1), ippStsNoErr);
    ASSERT_EQ(ippiResizeSuper(&s, 0, 0, 1000, 700, &dn, 0, 0, 600, 300, TRect(), 0), ippStsNoErr);
    EXPECT_TRUE(SameBitmaps("workers", one, many));
}

TEST(TiledRotate, ZeroIsTheIdentityAndQuarterTurnsArePermutations) {
    for (TIEPixelFormat pf : {ie8g, ie24RGB, ie32RGB, ieCMYK}) {
        auto src = MakeNoise(300, 170, pf);
        TIEBitmap b;
        b.Assign(*src);
        ASSERT_EQ(ippiRotate(&b, 0, 0xFF000000), ippStsNoErr);
        EXPECT_TRUE(SameBitmaps("rotate-0", *src, b)) << pf;
        ASSERT_EQ(ippiRotate(&b, 90, 0xFF000000), ippStsNoErr);
        ASSERT_EQ(b.Width(), 170);
        ASSERT_EQ(b.Height(), 300);
        // A quarter turn maps (x, y) of the result to (299 - y, x) of the source, so (10, 20)
        // comes from (279, 10).
        EXPECT_EQ(b.Pixel(0, 0), src->Pixel(299, 0));  // counter-clockwise
        EXPECT_EQ(b.Pixel(169, 299), src->Pixel(0, 169));
        EXPECT_EQ(b.Pixel(10, 20), src->Pixel(279, 10));
        ASSERT_EQ(ippiRotate(&b, 180, 0xFF000000), ippStsNoErr);
        EXPECT_EQ(b.Pixel(0, 0), src->Pixel(0, 169));
        ASSERT_EQ(ippiRotate(&b, 270, 0xFF000000), ippStsNoErr);
        // The turns add up to 90 + 180 + 270 + 180 = 720 degrees, so the picture must be back
        // exactly, byte for byte.
        ASSERT_EQ(ippiRotate(&b, 180, 0xFF000000), ippStsNoErr);
        EXPECT_TRUE(SameBitmaps("rotate-quarters", *src, b)) << pf;
    }
}

TEST(TiledRotate, BoundsCentreTheTurnedRectangle) {
    struct Case {
        int w, h;
        double angle;
    } cases[] = {{300, 200, 7}, {4000, 3000, 7}, {101, 33, 30}, {64, 64, 45}, {5, 3, 200}};
    for (const Case& c : cases) {
        int dw = 0, dh = 0;
        double xs = 0, ys = 0;
        ASSERT_EQ(ippiRotateBounds(0, 0, c.w, c.h, 0, 0, dw, dh, c.angle, xs, ys), ippStsNoErr);
        // The test repeats the calculation with pixel centres, so the far corner is at w - 1, not
        // w. For 64 x 64 at 45 degrees the x values run from 0 to 89.1, which gives 90 - 0 + 1 =
        // 91 columns, and a shift of about 0.45 leaves equal margins on both sides.
        const double r = c.angle * M_PI / 180, cs = std::cos(r), sn = std::sin(r);
        double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
        for (double x : {0.0, c.w - 1.0}) {
            for (double y : {0.0, c.h - 1.0}) {
                const double tx = cs * x + sn * y, ty = -sn * x + cs * y;
                x0 = std::min(x0, tx), x1 = std::max(x1, tx), y0 = std::min(y0, ty), y1 = std::max(y1, ty);
            }
        }
        EXPECT_EQ(dw, static_cast<int>(std::ceil(x1) - std::floor(x0)) + 1) << c.angle;
        EXPECT_EQ(dh, static_cast<int>(std::ceil(y1) - std::floor(y0)) + 1) << c.angle;
        // The turned corners lie symmetrically inside the destination.
        EXPECT_NEAR(x0 + xs, dw - 1 - (x1 + xs), 1e-9);
        EXPECT_NEAR(y0 + ys, dh - 1 - (y1 + ys), 1e-9);
    }
    int dw = 0, dh = 0;
    double xs, ys;
    EXPECT_NE(ippiRotateBounds(0, 0, 0, 0, 0, 0, dw, dh, 10, xs, ys), ippStsNoErr);
}

TEST(TiledRotate, EdgesTakeOnlyThePhotosColoursOrTheBackground) {
    // A one-colour photo turned by 7 degrees: every pixel is the photo's colour or the background, none a
    // mixture with a fill colour outside the photo.
    for (TIEPixelFormat pf : {ie24RGB, ie8g, ie32RGB}) {
        TIEBitmap photo(700, 450, pf);
        photo.Fill(RGBToColor(200, 30, 60));
        // The colour is read back rather than written out because the grey format stores a single
        // value in place of the three given.
        const TRGB colour = photo.Pixel(0, 0);
        ASSERT_EQ(ippiRotate(&photo, 7, 0xFFFFFFFF), ippStsNoErr);
        const TRGB white{255, 255, 255};
        int foreign = 0, covered = 0;
        for (int y = 0; y < photo.Height(); ++y) {
            for (int x = 0; x < photo.Width(); ++x) {
                const TRGB p = photo.Pixel(x, y);
                covered += p == colour;
                foreign += !(p == colour) && !(p == white);
            }
        }
        EXPECT_EQ(foreign, 0) << pf;
        // The turned area can only be counted approximately, since pixels along the slanted edges
        // fall in or out; half the perimeter is allowed as the difference.
        EXPECT_NEAR(covered, 700 * 450, 700 + 450) << pf;
        EXPECT_EQ(photo.Pixel(0, 0), white);
    }
}

TEST(TiledRotate, AlphaChannelStaysAttachedAndAnEmptyBitmapIsUnchanged) {
    auto b = MakeNoise(50, 30, ie24RGB);
    b->AlphaChannel()->Fill(RGBToColor(5, 5, 5));
    TIEBitmap* alpha = b->AlphaChannel();
    ASSERT_EQ(ippiRotate(b.get(), 90, 0), ippStsNoErr);
    EXPECT_EQ(b->AlphaChannel(), alpha);
    // The rotation turns the colour picture only. The alpha channel keeps its width of 50 while
    // the picture is now 30 wide, so a caller has to turn the channel separately.
    EXPECT_EQ(alpha->Width(), 50);
    TIEBitmap empty(0, 0, ie24RGB);
    EXPECT_NE(ippiRotate(&empty, 30, 0), ippStsNoErr);
    EXPECT_TRUE(empty.IsEmpty());
    TIEBitmap wide(10, 10, ie48RGB);
    EXPECT_NE(ippiRotate(&wide, 30, 0), ippStsNoErr);
    EXPECT_EQ(wide.Width(), 10);
}

TEST(TiledRotate, DestinationRegionIsFilledWithTheBackgroundWhereNoSourceFalls) {
    auto src = MakeNoise(40, 40, ie24RGB);
    TBitmap s, d;
    s.EncapsulateBitmap(src.get());
    TIEBitmap dst(300, 300, ie24RGB);
    d.EncapsulateBitmap(&dst);
    // The photo turned by 0 and shifted to (200, 200): every other tile gets the background.
    ASSERT_EQ(ippiRotate(&s, 0, 0, 40, 40, &d, 0, 0, 300, 300, 0, 200, 200, 0xFF00FF00, TRect(), 0),
              ippStsNoErr);
    // The photo covers only 200 to 239 in both directions. The first and last pixels checked lie
    // in tiles that no source pixel reaches, and these must still be filled; (210, 220) less the
    // shift is source pixel (10, 20).
    EXPECT_EQ(dst.Pixel(10, 10), (TRGB{0, 255, 0}));
    EXPECT_EQ(dst.Pixel(210, 220), src->Pixel(10, 20));
    EXPECT_EQ(dst.Pixel(299, 299), (TRGB{0, 255, 0}));
}

}  // namespace
}  // namespace brv
