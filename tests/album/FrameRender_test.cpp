// labels: layers
#include "album/FrameRender.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/TraceLines.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"

namespace brv {
namespace {

constexpr TColor kRed = RGBToColor(255, 0, 0);
constexpr TColor kBlue = RGBToColor(0, 0, 255);
constexpr TRGB kRedPixel{0, 0, 255};
constexpr TRGB kBluePixel{255, 0, 0};
constexpr TRGB kGreenPixel{0, 255, 0};
constexpr TAlphaColor kGreen = 0xFF00FF00;

// A photo whose left half is red and right half blue.
std::unique_ptr<TIEBitmap> RedBluePhoto(int AWidth, int AHeight) {
    auto photo = std::make_unique<TIEBitmap>(AWidth, AHeight, ie24RGB);
    photo->FillRect(0, 0, AWidth / 2 - 1, AHeight - 1, kRed);
    photo->FillRect(AWidth / 2, 0, AWidth - 1, AHeight - 1, kBlue);
    return photo;
}

// A renderer of a box with the photo and a green background, without filtering (so that pixels are exact).
struct TBox {
    std::unique_ptr<TIEBitmap> Photo;
    TFrameRender Render;
    TBox(std::unique_ptr<TIEBitmap> APhoto, int AWidth, int AHeight, int AFillFlag)
        : Photo(std::move(APhoto)) {
        Render.SetFrame(Photo.get());
        Render.SetWidth(AWidth);
        Render.SetHeight(AHeight);
        Render.SetAlphaColor(kGreen);
        Render.SetImageFillFlag(AFillFlag);
    }
    TRGB At(int x, int y) { return Render.IEBitmap()->Pixel(x, y); }
};

// The matrix maps the inner box's corners to the photo region it shows.
TEST(TFrameRender, PlacementsOfALandscapeTrimInASquareBox) {
    TFrameRender render;
    TIEBitmap photo(3000, 2000, ie8g);
    render.SetFrame(&photo);
    render.SetWidth(300);
    render.SetHeight(300);

    // Fit shows the whole trim: 3000 x 3000 photo pixels, 500 of them above and below the photo.
    render.Fit();
    EXPECT_EQ(render.BmpToImg({0, 0}), TPoint(0, -500));
    EXPECT_EQ(render.BmpToImg({300, 300}), TPoint(3000, 2500));
    EXPECT_EQ(render.DynamicWidth(), 300);
    EXPECT_EQ(render.ImageFillFlag(), 0);

    // Fill covers the box: 2000 x 2000 photo pixels, 500 cut on each side.
    render.Fill();
    EXPECT_EQ(render.BmpToImg({0, 0}), TPoint(500, 0));
    EXPECT_EQ(render.BmpToImg({300, 300}), TPoint(2500, 2000));
    EXPECT_EQ(render.ImageFillFlag(), 1);

    // The adaptive fit keeps the inner height of 200 and takes the trim's proportions: 300 + 2 x 5.
    render.SetBorder(5);
    render.SetHeight(210);
    render.FitAdaptive();
    EXPECT_EQ(render.DynamicWidth(), 310);
    EXPECT_EQ(render.BmpToImg({5, 5}), TPoint(0, 0));
    EXPECT_EQ(render.BmpToImg({305, 205}), TPoint(3000, 2000));
}

TEST(TFrameRender, AutoRotateTurnsWhenBoxAndTrimDifferInOrientation) {
    struct TCase {
        int BoxWidth, BoxHeight;
        TRect Trim;
        int FillFlag;
        int Rotation;
    } cases[] = {
        {200, 300, TRect(), 0, 90},  // landscape photo, portrait box
        {200, 300, TRect(), 1, 90},
        {300, 200, TRect(0, 0, 2000, 2000), 0, 90},  // Fit counts a square trim as portrait
        {300, 200, TRect(0, 0, 2000, 2000), 1, 0},   // Fill as landscape
        {300, 300, TRect(), 0, 90},                  // and a square box the same way
        {300, 300, TRect(), 1, 0},
    };
    TIEBitmap photo(3000, 2000, ie8g);
    for (const TCase& c : cases) {
        TFrameRender render;
        render.SetFrame(&photo);
        render.SetWidth(c.BoxWidth);
        render.SetHeight(c.BoxHeight);
        render.SetTrim(c.Trim);
        render.SetAutoRotate(true);
        render.SetRotation(45);
        render.SetImageFillFlag(c.FillFlag);
        render.BmpToImg({0, 0});  // places on demand
        EXPECT_EQ(render.Rotation(), c.Rotation)
            << c.BoxWidth << "x" << c.BoxHeight << " mode " << c.FillFlag;
    }
}

TEST(TFrameRender, PaintShowsTheTrimmedPhotoOnTheBackground) {
    // Fit of a 40 x 20 photo in 20 x 20: the photo fills rows 5 to 14, green above and below.
    TBox fit(RedBluePhoto(40, 20), 20, 20, 0);
    EXPECT_EQ(fit.At(2, 2), kGreenPixel);
    EXPECT_EQ(fit.At(2, 10), kRedPixel);
    EXPECT_EQ(fit.At(17, 10), kBluePixel);
    EXPECT_EQ(fit.At(10, 17), kGreenPixel);
    EXPECT_EQ(fit.Render.IEBitmap()->Width(), 20);
    EXPECT_EQ(fit.Render.IEBitmap()->Height(), 20);

    // Fill shows the photo's middle 20 x 20: half red, half blue, no background.
    TBox fill(RedBluePhoto(40, 20), 20, 20, 1);
    EXPECT_EQ(fill.At(5, 0), kRedPixel);
    EXPECT_EQ(fill.At(15, 19), kBluePixel);

    // A trim inside the photo shows only the trimmed part, even where the photo goes on.
    TBox inside(RedBluePhoto(40, 20), 20, 20, 0);
    inside.Render.SetTrim(TRect(0, 0, 20, 20));
    EXPECT_EQ(inside.At(19, 19), kRedPixel);

    // A trim wider than the photo (x from -20 to 60): photo x = 4 x - 20, so columns below 5 are background.
    TBox outside(RedBluePhoto(40, 20), 20, 20, 0);
    outside.Render.SetTrim(TRect(-20, 0, 60, 20));
    EXPECT_EQ(outside.At(2, 10), kGreenPixel);
    EXPECT_EQ(outside.At(7, 10), kRedPixel);
    EXPECT_EQ(outside.At(17, 10), kGreenPixel);
}

// Shrunk to a third with the resampling filter, the photo region a fill shows (the middle 300 x 300 of a
// 400 x 300 photo) is super-sampled where it lies in the photo: the output is exactly what resampling a
// copy of that region gives.
TEST(TFrameRender, FillShrinkingBySuperSamplingReadsTheRegionInPlace) {
    auto photo = std::make_unique<TIEBitmap>(400, 300, ie24RGB);
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            photo->SetPixel(x, y, TRGB{uint8_t(x * 7 + y), uint8_t((x / 3) ^ (y / 5)), uint8_t(x * y / 97)});
        }
    }
    TIEBitmap region(300, 300, ie24RGB);
    photo->CopyRectTo(region, 50, 0, 0, 0, 300, 300);
    TIEBitmap expected(100, 100, ie24RGB);
    ResampleBitmap(region, expected, rfLanczos3);

    TBox fill(std::move(photo), 100, 100, 1);
    fill.Render.SetResampleFilter(rfLanczos3);
    const TIEBitmap& output = *fill.Render.IEBitmap();
    ASSERT_EQ(output.Width(), 100);
    ASSERT_EQ(output.Height(), 100);
    for (int y = 0; y < 100; ++y) {
        ASSERT_EQ(std::memcmp(output.Scanline(y), expected.Scanline(y), 300), 0) << y;
    }
}

TEST(TFrameRender, QuarterTurnShowsThePhotoTurnedCounterClockwise) {
    // Turned counter-clockwise, the photo's right (blue) half comes to the top.
    TBox box(RedBluePhoto(20, 20), 20, 20, 1);
    box.Render.SetRotation(90);
    EXPECT_EQ(box.At(10, 2), kBluePixel);
    EXPECT_EQ(box.At(10, 17), kRedPixel);
}

// The strips are inclusive rectangles cut to the output as half-open ones: 2 paints exactly two pixels
// each side. (Around a trim the ring under a border shows the background anyway, so the empty strips of a
// border of 1 cannot be told apart from the picture.)
TEST(TFrameRender, BorderOfTwoPaintsTwoPixels) {
    auto photo = std::make_unique<TIEBitmap>(20, 20, ie24RGB);
    photo->Fill(kRed);
    TBox two(std::move(photo), 20, 20, 1);
    two.Render.SetBorder(2);
    for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {18, 10}, {19, 19}, {10, 18}, {1, 10}}) {
        EXPECT_EQ(two.At(x, y), kGreenPixel) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{2, 2}, {17, 17}, {2, 10}, {10, 17}}) {
        EXPECT_EQ(two.At(x, y), kRedPixel) << x << "," << y;
    }
}

// A border that leaves no inner box would divide by zero in the placement: the output is the border colour.
TEST(TFrameRender, BorderWithoutInnerBoxGivesTheBackground) {
    TBox box(RedBluePhoto(40, 20), 20, 20, 1);
    box.Render.SetBorder(10);
    const TIEBitmap* out = box.Render.IEBitmap();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Width(), 20);
    EXPECT_EQ(box.At(10, 10), kGreenPixel);
    box.Render.SetImageFillFlag(2);
    box.Render.FitAdaptive();
    EXPECT_EQ(box.At(0, 0), kGreenPixel);
}

TEST(TFrameRender, ColourCorrectionsAreAppliedToTheOutputOnly) {
    TBox box(RedBluePhoto(40, 20), 20, 20, 1);
    box.Render.SetNegative(true);
    EXPECT_EQ(box.At(5, 5), (TRGB{255, 255, 0}));  // red's negative is cyan
    box.Render.SetNegative(false);
    box.Render.SetMonocrome(true);
    // Grey of red: 299 x 255 / 1000 = 76.2.
    EXPECT_EQ(box.At(5, 5), (TRGB{76, 76, 76}));
    box.Render.SetMonocrome(false);
    box.Render.SetGreen(100);
    EXPECT_EQ(box.At(5, 5), (TRGB{0, 100, 255}));
    EXPECT_EQ(box.Photo->Pixel(5, 5), kRedPixel);
}

TEST(TFrameRender, OnlyTheStepsAChangeConcernsRunAgain) {
    testsupport::TTraceLines trace;
    TBox box(RedBluePhoto(40, 20), 20, 20, 1);
    box.Render.Paint();
    EXPECT_EQ(trace.Take(),
              (QStringList{"TFrameRender.Paint() >>>", "Level 1", "Level 2", "TFrameRender.Paint() <<<"}));
    // Same settings again: nothing to do.
    box.Render.SetWidth(20);
    box.Render.Paint();
    EXPECT_EQ(trace.Take(), (QStringList{"TFrameRender.Paint() >>>", "TFrameRender.Paint() <<<"}));
    // A colour correction reuses the resampled picture.
    box.Render.SetSaturation(30);
    EXPECT_EQ(box.Render.Level(), 2);
    box.Render.Paint();
    EXPECT_EQ(trace.Take(), (QStringList{"TFrameRender.Paint() >>>", "Level 2", "TFrameRender.Paint() <<<"}));
    // A background colour needs no new placement; a trim needs everything.
    box.Render.SetAlphaColor(0xFFFFFFFF);
    EXPECT_EQ(box.Render.Level(), 1);
    box.Render.SetTrim(TRect(0, 0, 10, 10));
    EXPECT_EQ(box.Render.Level(), 0);
    box.Render.Paint();
    EXPECT_EQ(trace.Take(),
              (QStringList{"TFrameRender.Paint() >>>", "Level 1", "Level 2", "TFrameRender.Paint() <<<"}));
}

TEST(TFrameRender, WithoutPhotoThereIsNoOutputAndEveryReadTriesAgain) {
    testsupport::TTraceLines trace;
    TFrameRender render;
    render.SetWidth(20);
    render.SetHeight(20);
    EXPECT_EQ(render.IEBitmap(), nullptr);
    EXPECT_EQ(render.IEBitmap(), nullptr);
    EXPECT_EQ(trace.Take().count(QStringLiteral("TFrameRender.Paint() >>>")), 2);
}

TEST(TFrameRender, MoveAndZoomTrim) {
    // A 100 x 100 photo filling a 400 x 400 box: a quarter photo pixel per output pixel, so a one-pixel drag
    // rounds to nothing and the unscaled turn moves the crop by one photo pixel instead.
    TFrameRender enlarged;
    TIEBitmap small(100, 100, ie8g);
    enlarged.SetFrame(&small);
    enlarged.SetWidth(400);
    enlarged.SetHeight(400);
    EXPECT_EQ(enlarged.MoveTrim(1, 0), TRect(1, 0, 100, 99));
    EXPECT_EQ(enlarged.MoveTrim(0, -1), TRect(0, -1, 99, 98));
    // 5 photo pixels per output pixel: v = 3 zooms in by 15 on each side.
    TFrameRender reduced;
    TIEBitmap large(500, 500, ie8g);
    reduced.SetFrame(&large);
    reduced.SetWidth(100);
    reduced.SetHeight(100);
    EXPECT_EQ(reduced.ZoomTrim(3), TRect(15, 15, 484, 484));
    EXPECT_EQ(reduced.ZoomTrim(-2), TRect(-10, -10, 509, 509));
    reduced.SetTrim(TRect(100, 100, 300, 300));
    EXPECT_EQ(reduced.MoveTrim(2, 1), TRect(104, 102, 304, 302));
}

// A photo box that drops its photo while the order renderer paints with it on another thread: the release
// waits for the paint, and the renderer never touches the freed photo.
TEST(SharedFrameRender, ReleasingThePhotoWaitsForThePaintInProgress) {
    auto photo = RedBluePhoto(400, 300);
    std::atomic<bool> stop{false};
    std::atomic<int> paints{0};
    std::thread painter([&] {
        for (int i = 0; !stop; ++i) {
            std::lock_guard lock(FrameRenderLock());
            TFrameRender& render = SharedFrameRender();
            if (i == 0) {
                render.SetFrame(photo.get());
                render.SetWidth(200);
                render.SetHeight(200);
            }
            render.SetRotation(i % 2 == 0 ? 0 : 7);
            render.SetResampleFilter(rfFastLinear);
            render.Paint();
            ++paints;
        }
    });
    while (paints < 3) {
        std::this_thread::yield();
    }
    ReleaseSharedFrame(photo.get());
    photo.reset();
    const int after = paints;
    while (paints < after + 3) {
        std::this_thread::yield();
    }
    stop = true;
    painter.join();
    std::lock_guard lock(FrameRenderLock());
    EXPECT_EQ(SharedFrameRender().Frame(), nullptr);
    InvalidateFrameRender();
    EXPECT_EQ(SharedFrameRender().Level(), 0);
}

}  // namespace
}  // namespace brv
