// labels: layers
// The gradient, brush and product-mask boxes: gradient bands, tiling, the nine-part mask picture and its
// quarter turns.
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.Gradient.h"
#include "album/Album.Layers.ProductMaskBox.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

template <class T>
T* NewBox(const TRect& ABox) {
    T* box = TAlbumObject::Create<T>(nullptr);
    box->SetBoundRect(ABox);
    box->FixResizeLayer();
    return box;
}

TRGB At(TIEBitmap* ABitmap, int x, int y) {
    return ABitmap->Pixel(x, y);
}

// ---- Gradient

TEST(TGradientBox, StopsMakeSolidAndBlendedBands) {
    auto* box = NewBox<TGradientBox>(TRect(0, 0, 400, 10));
    box->Colors().Clear();
    box->Colors().Add(75, 0xFF0000FF);
    box->Colors().Add(25, 0xFFFF0000);
    ASSERT_EQ(box->Colors().GetPosition(0), 25);
    TIEBitmap* bitmap = box->Bitmap();
    ASSERT_EQ(bitmap->Width(), 400);
    // Solid red to 99, red to blue from 100 to 299, solid blue from 300.
    for (int x : {0, 50, 99, 100}) {
        EXPECT_EQ(At(bitmap, x, 5).r, 255) << x;
        EXPECT_EQ(At(bitmap, x, 5).b, 0) << x;
    }
    for (int x : {299, 300, 399}) {
        EXPECT_EQ(At(bitmap, x, 5).b, 255) << x;
        EXPECT_EQ(At(bitmap, x, 5).r, 0) << x;
    }
    EXPECT_NEAR(At(bitmap, 200, 5).r, 127, 2) << "half way through the blend";
    EXPECT_NEAR(At(bitmap, 200, 5).b, 128, 2);

    // One stop at 50 in the top-to-bottom direction: the whole box in its colour.
    box->Colors().Clear();
    box->Colors().Add(50, 0xFF00FF00);
    box->SetDirection(90);
    bitmap = box->Bitmap();
    EXPECT_EQ(At(bitmap, 0, 0).g, 255);
    EXPECT_EQ(At(bitmap, 399, 9).g, 255);
    EXPECT_EQ(At(bitmap, 200, 5).r, 0);
    TAlbumObject::Free(box);
}

// A filled box draws no shadow, so a visible one (the default reaches 20 pixels left of the box) must not
// move the fill off its box either.
TEST(TFilledLayer, AShadowLeavesTheFillOnItsBox) {
    auto* gradient = NewBox<TGradientBox>(TRect(100, 50, 300, 150));
    gradient->Colors().Clear();
    gradient->Colors().Add(50, 0xFFFF0000);
    auto* brush = NewBox<TBrushBox>(TRect(100, 50, 300, 150));
    brush->SetAlphaColor(0xFFFF0000);
    for (TLayer* box : std::initializer_list<TLayer*>{gradient, brush}) {
        box->SetShadow(TAlbumObject::Create<TLayerShadow>(nullptr));
        ASSERT_TRUE(box->Shadow()->Visible());
        TIEBitmap sheet(400, 200, ie24RGB);
        sheet.Fill(RGBToColor(0, 255, 0));
        box->RenderToBitmap(sheet);
        for (int x : {100, 200, 299}) {
            EXPECT_EQ(sheet.Pixel(x, 100), (TRGB{0, 0, 255})) << x;
        }
        for (auto [x, y] : {std::pair{99, 100}, {300, 100}, {80, 100}, {200, 49}, {200, 150}, {320, 160}}) {
            EXPECT_EQ(sheet.Pixel(x, y), (TRGB{0, 255, 0})) << x << "," << y;
        }
        TAlbumObject::Free(box);
    }
}

// ---- Brush

TEST(TBrushBox, TilesFromTheTopLeftClippedAtTheEdges) {
    auto* box = NewBox<TBrushBox>(TRect(0, 0, 150, 100));
    box->SetAlphaColor(0xFF102030);
    TIEBitmap* plain = box->Bitmap();
    EXPECT_EQ(At(plain, 75, 50).r, 0x10) << "no tile: the box colour";
    EXPECT_EQ(At(plain, 75, 50).b, 0x30);

    // A 64 x 64 tile whose top-left pixel is marked: copies at x = 0, 64, 128 and y = 0, 64.
    box->Brush().Allocate(64, 64, ie24RGB);
    box->Brush().Fill(RGBToColor(0, 0, 255));
    box->Brush().SetPixel(0, 0, TRGB{0, 0, 255});  // blue, green, red
    box->Invalidate(true);
    TIEBitmap* tiled = box->Bitmap();
    for (int x : {0, 64, 128}) {
        for (int y : {0, 64}) {
            EXPECT_EQ(At(tiled, x, y).r, 255) << x << "," << y;
        }
    }
    EXPECT_EQ(At(tiled, 149, 99).b, 255);
    EXPECT_EQ(At(tiled, 1, 0).r, 0);

    // A strip one pixel high fills every row as tiling would.
    box->Brush().Allocate(3, 1, ie24RGB);
    box->Brush().SetPixel(0, 0, TRGB{0, 0, 10});
    box->Brush().SetPixel(1, 0, TRGB{0, 0, 20});
    box->Brush().SetPixel(2, 0, TRGB{0, 0, 30});
    box->Invalidate(true);
    TIEBitmap* strip = box->Bitmap();
    for (int y : {0, 57, 99}) {
        EXPECT_EQ(At(strip, 148, y).r, 20) << y;
        EXPECT_EQ(At(strip, 149, y).r, 30) << y;
    }
    box->Clear();
    EXPECT_EQ(box->Brush().Width(), 3) << "clearing keeps the tile";
    TAlbumObject::Free(box);
}

// ---- Product mask

// A 300 x 200 mask picture: blue, its top band of 40 rows green with a red top-left and a yellow top-right
// corner of 50 x 40.
std::unique_ptr<TIEBitmap> MaskPicture() {
    auto picture = std::make_unique<TIEBitmap>(300, 200, ie24RGB);
    picture->Fill(RGBToColor(0, 0, 255));
    picture->FillRect(0, 0, 299, 39, RGBToColor(0, 255, 0));
    picture->FillRect(0, 0, 49, 39, RGBToColor(255, 0, 0));
    picture->FillRect(250, 0, 299, 39, RGBToColor(255, 255, 0));
    return picture;
}

TEST(TProductMaskBox, NinePartsKeepTheCorners) {
    auto* box = NewBox<TProductMaskBox>(TRect(0, 0, 600, 200));
    box->Assign(*MaskPicture());
    box->SetBitmapMargins(TRect(50, 40, 50, 40));
    TIEBitmap target(600, 200, ie24RGB);
    box->RenderToBitmap(target, TRect(), 0, 0, 600, 200, true, true, rfNone);
    const struct {
        int x, y;
        uint8_t r, g, b;
    } expected[] = {
        {0, 0, 255, 0, 0},     {49, 39, 255, 0, 0},    {50, 0, 0, 255, 0},   {549, 39, 0, 255, 0},
        {550, 0, 255, 255, 0}, {599, 39, 255, 255, 0}, {300, 40, 0, 0, 255}, {0, 199, 0, 0, 255},
    };
    for (const auto& e : expected) {
        const TRGB p = target.Pixel(e.x, e.y);
        EXPECT_EQ(p.r, e.r) << e.x << "," << e.y;
        EXPECT_EQ(p.g, e.g) << e.x << "," << e.y;
        EXPECT_EQ(p.b, e.b) << e.x << "," << e.y;
    }
    // No margins: the picture stretched over the whole box.
    box->SetBitmapMargins(TRect());
    box->RenderToBitmap(target, TRect(), 0, 0, 600, 200, true, true, rfNone);
    EXPECT_EQ(target.Pixel(99, 0).r, 255);
    EXPECT_EQ(target.Pixel(100, 0).g, 255);
    TAlbumObject::Free(box);
}

TEST(TProductMaskBox, QuarterTurnsAreConsumedOthersRaise) {
    auto* box = NewBox<TProductMaskBox>(TRect(0, 0, 200, 300));
    box->Assign(*MaskPicture());
    box->SetBitmapMargins(TRect(1, 2, 3, 4));
    box->Invalidate(true);
    EXPECT_EQ(box->Bitmap()->Width(), 300) << "invalidating keeps the picture";
    box->SetRotation(90);
    TIEBitmap target(200, 300, ie24RGB);
    box->RenderToBitmap(target, TRect(), 0, 0, 200, 300, true, true, rfNone);
    EXPECT_EQ(box->Rotation(), 0);
    EXPECT_EQ(box->BitmapMargins(), TRect(2, 3, 4, 1));
    EXPECT_EQ(box->Bitmap()->Width(), 200);
    EXPECT_EQ(box->Bitmap()->Height(), 300);

    box->SetRotation(45);
    EXPECT_THROW(box->RenderToBitmap(target, TRect(), 0, 0, 200, 300, true, true, rfNone), Exception);

    auto* other = NewBox<TProductMaskBox>(TRect(5, 5, 50, 50));
    other->Assign(*box);
    EXPECT_EQ(other->BitmapMargins(), TRect(2, 3, 4, 1));
    EXPECT_EQ(other->Left(), 0);
    EXPECT_TRUE(other->Bitmap()->IsEmpty()) << "the picture is not copied";
    TAlbumObject::Free(box);
    TAlbumObject::Free(other);
}

}  // namespace
}  // namespace brv
