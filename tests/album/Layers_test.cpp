// The layer base, its list and its shadow: geometry rules, flags, change notification through the store,
// z-order bands, the shadow rectangle and offsets, compositing and the stored records.
#include "ProjectStoreTest.h"

#include "catalog/Layout.Layers.h"
#include "core/ObjectStorage.Types.h"

#include <gtest/gtest.h>

namespace brv::albumtest {
namespace {

using LayerTest = ProjectStoreTest;

// The turn is only recorded here: the box is stored as given, not enlarged for the angle. No
// content size is set either, so a test that needs Width and Height sets them itself or goes
// through SizedLayer.
TLayer* LayerWithBox(TLayer* ALayer, const TRect& ABox, int ARotation = 0) {
    ALayer->SetBoundRect(ABox);
    ALayer->SetRotation(ARotation);
    return ALayer;
}

// A layer whose content size is known, as after placing it.
TLayer* SizedLayer(TLayer* ALayer, const TRect& ABox) {
    LayerWithBox(ALayer, ABox);
    // FixResizeLayer derives Width and Height from the box and the angle. At angle 0 they are
    // simply the box's sides, so {0, 0, 200, 100} gives 200 x 100.
    ALayer->FixResizeLayer();
    return ALayer;
}

TEST_F(LayerTest, NewLayerDefaultsAndAngleNormalisation) {
    TLayer* layer = New<TLayer>();
    // 61 is 0x3D, the bits 0x20, 0x10, 0x08, 0x04 and 0x01. Later tests build on this value,
    // adding the band bits 0x40, 0x80 and 0x200 to it.
    EXPECT_EQ(layer->Flags(), 61u);
    EXPECT_EQ(layer->AlphaColor(), 0xFFFFFFFFu);
    EXPECT_EQ(layer->Transparency(), 255);
    EXPECT_TRUE(layer->Modified());
    EXPECT_EQ(layer->Shadow(), nullptr);
    // Angles are kept in 0 to 359 by adding or taking away whole turns: 725 - 2 x 360 = 5 and -450
    // + 2 x 360 = 270. 360 itself becomes 0.
    const struct { int written, read; } angles[] = {{-90, 270}, {360, 0}, {725, 5}, {-450, 270}};
    for (const auto& a : angles) {
        layer->SetRotation(a.written);
        EXPECT_EQ(layer->Rotation(), a.read) << a.written;
    }
}

// The unturned extent a / (|cos| + |sin| x other / own): exact for real boxes, finite for damaged ones.
TEST(UnturnedExtent, RealBoxesAndDamagedSizes) {
    // The sine and the cosine of 45 degrees are both this value, about 0.7071.
    const double r = std::sqrt(0.5);
    const struct {
        // Own is the side being recovered and Other the side across it. For the quarter turn, 300
        // / (0 + 1 x 300 / 200) = 200. For 2:1 at 45 degrees, 100 / (0.7071 + 0.7071 x 0.5) is
        // about 94.28. Where the division has no usable divisor the extent comes back unchanged.
        double Extent, Sin, Cos, Own, Other, Expected;
    } cases[] = {
        {300, 0, 1, 300, 200, 300},                                     // unturned
        {300, 1, 0, 200, 300, 200},                                     // a quarter turn: the other side
        {100, r, r, 100, 100, 100 / (2 * r)},                           // a square at 45 degrees
        {100, r, r, 200, 100, 100 / (r + r * 0.5)},                     // 2:1 at 45 degrees
        {100, 0, 1, 0, 0, 100},                                         // no area, unturned: 0/0 is not taken
        {100, 1, 0, 0, 50, 100},                                        // no width, a quarter turn: kept
        {100, 1, 0, 50, 0, 100},                                        // no height: as unturned, no divisor
        {1e300, 0, 1e-300, 1, 1, std::numeric_limits<int>::max() / 2},  // beyond int: clamped
    };
    for (const auto& c : cases) {
        // The clamped result is near 1.07e9, where neighbouring doubles lie further apart than
        // 1e-9, so that case has to match exactly.
        EXPECT_NEAR(UnturnedExtent(c.Extent, c.Sin, c.Cos, c.Own, c.Other), c.Expected, 1e-9)
            << c.Extent << " " << c.Sin << " " << c.Own << "x" << c.Other;
    }
}

TEST_F(LayerTest, BackgroundFlagBringsStayOnBottomAlong) {
    TLayer* layer = New<TLayer>();
    // Setting 0x40 also sets 0x200, hence 0x240. The bottom bit cannot be taken away while the
    // background bit stands, so SetStayOnBottom(false) below leaves the flags as they are.
    layer->SetFlags(0x40);
    EXPECT_EQ(layer->Flags(), 0x240u);
    layer->SetStayOnBottom(false);
    EXPECT_EQ(layer->Flags(), 0x240u);
    layer->Fix1();
    TLayer* mask = New<TLayer>();
    // 0x120 has neither 0x80 nor 0x200, so Fix1 adds 0x200 and the result is 0x320. With 0x180 the
    // mask already belongs to the top group and Fix1 leaves it alone.
    mask->SetFlags(0x100 | 0x20);
    mask->Fix1();
    EXPECT_EQ(mask->Flags(), 0x320u) << "a mask in neither band joins the bottom group";
    mask->SetFlags(0x100 | 0x80);
    mask->Fix1();
    EXPECT_EQ(mask->Flags(), 0x180u);
}

TEST_F(LayerTest, UnrotatedSizeFromTheBox) {
    // With no stored size the box gives two equations for two sides. At 30 degrees, (223 x 0.866 -
    // 187 x 0.5) / 0.5 is about 199 and (187 x 0.866 - 223 x 0.5) / 0.5 about 101. At 45 degrees
    // the divisor cos² - sin² is zero, so a stored ratio is needed. Without one, or when a side
    // would come out negative, the shorter box side over the square root of 2 is used: 80 gives 57
    // and 100 gives 71.
    const struct {
        TRect box;
        int rotation, storedWidth, storedHeight, width, height;
    } cases[] = {
        {{0, 0, 200, 100}, 0, 0, 0, 200, 100},
        {{0, 0, 200, 100}, 90, 0, 0, 100, 200},
        {{0, 0, 100, 80}, 45, 0, 0, 57, 57},
        // 100 x 50 turned by 45 degrees fills 106 x 106; the stored ratio gives the size back.
        {{0, 0, 106, 106}, 45, 100, 50, 100, 50},
        // 200 x 100 turned by 30 degrees fills 223 x 187; turned by 120, 187 x 223.
        {{0, 0, 223, 187}, 30, 0, 0, 199, 101},
        {{0, 0, 187, 223}, 120, 0, 0, 199, 101},
        // No 30-degree turn of a rectangle fills 200 x 100: the square rule instead of a negative height.
        {{0, 0, 200, 100}, 30, 0, 0, 71, 71},
    };
    for (const auto& c : cases) {
        TLayer* layer = New<TLayer>();
        LayerWithBox(layer, c.box, c.rotation);
        // The stored size goes in after the box and the angle and before FixResizeLayer, which
        // uses it as a ratio and then replaces it with the result. Zeros mean that no ratio is
        // known.
        layer->SetWidth(c.storedWidth);
        layer->SetHeight(c.storedHeight);
        layer->FixResizeLayer();
        EXPECT_EQ(layer->Width(), c.width) << c.rotation << " " << c.box.Width() << "x" << c.box.Height();
        EXPECT_EQ(layer->Height(), c.height) << c.rotation << " " << c.box.Width() << "x" << c.box.Height();
    }
}

TEST_F(LayerTest, RotateKeepsTheCentreAndRespectsFlags) {
    TLayer* layer = SizedLayer(New<TLayer>(), {0, 0, 200, 100});
    layer->Rotate(0);
    EXPECT_EQ(layer->Rotation(), 0);
    layer->Rotate(90);
    EXPECT_EQ(layer->Rotation(), 90);
    // The centre (100, 50) stays and the sides swap to 100 x 200, which gives 50 to 150 across and
    // -50 to 150 down. A box may therefore reach negative coordinates.
    EXPECT_EQ(layer->BoundRect(), TRect(50, -50, 150, 150));
    std::vector<TPoint> corners;
    layer->GetRotatedPoints(corners);
    // The corners come in the order of the unturned layer: top left, top right, bottom right,
    // bottom left. The turn is counter-clockwise, so the former top left (0, 0) is now at the
    // lower left, (50, 150).
    EXPECT_EQ(corners, (std::vector<TPoint>{{50, 150}, {50, -50}, {150, -50}, {150, 150}}));

    TLayer* fixed = LayerWithBox(New<TLayer>(), {0, 0, 200, 100});
    // A layer that is not resizable ignores Rotate altogether, so even its angle stays 0.
    fixed->SetResizable(false);
    fixed->Rotate(90);
    EXPECT_EQ(fixed->Rotation(), 0);
    TLayer* background = LayerWithBox(New<TLayer>(), {0, 0, 200, 100});
    // A background takes the new angle but keeps its box, unlike an ordinary layer, whose box is
    // recomputed around its centre.
    background->SetBackground(true);
    background->Rotate(30);
    EXPECT_EQ(background->Rotation(), 30);
    EXPECT_EQ(background->BoundRect(), TRect(0, 0, 200, 100));
}

TEST_F(LayerTest, FitWithAndWithoutTheAspect) {
    TLayer* layer = New<TLayer>();
    // Keeping the aspect, the scale is the smaller of 1000 / 400 and 500 / 300, so 400 x 300
    // becomes 666.7 x 500. Centred, that leaves 166.7 at each side, rounded to 167 and 833. With
    // 40 as the last argument the same content is stretched over the whole area instead.
    layer->Fit({0, 0, 1000, 500}, 400, 300, 10);
    EXPECT_EQ(layer->BoundRect(), TRect(167, 0, 833, 500));
    layer->Fit({0, 0, 1000, 500}, 400, 300, 40);
    EXPECT_EQ(layer->BoundRect(), TRect(0, 0, 1000, 500));
}

TEST_F(LayerTest, PlaceholderNamesAndClear) {
    TLayer* layer = New<TLayer>();
    // A name counts as a placeholder when it both begins and ends with a percent sign. The single
    // "%" meets both conditions with one character.
    const struct {
        const char* name;
        bool named;
    } names[] = {{"%LOGO%", true}, {"%", true}, {"%LOGO", false}, {"LOGO%", false}, {"foto.jpg", false}};
    for (const auto& n : names) {
        layer->SetName(QString::fromLatin1(n.name));
        EXPECT_EQ(layer->IsNamed(), n.named) << n.name;
    }
    layer->SetName(QStringLiteral("%LOGO%"));
    layer->SetTransparency(100);
    // Both values are moved away from what Clear sets, so the checks below show that Clear itself
    // restores them. A placeholder's name survives Clear, since it identifies the slot, while an
    // ordinary name is emptied.
    layer->SetInvalidContent(false);
    layer->Clear();
    EXPECT_EQ(layer->Name(), QStringLiteral("%LOGO%"));
    EXPECT_EQ(layer->Transparency(), 255);
    EXPECT_TRUE(layer->InvalidContent());
    layer->SetName(QStringLiteral("foto.jpg"));
    layer->Clear();
    EXPECT_EQ(layer->Name(), QString());
}

TEST_F(LayerTest, HitTestHalfOpenAndTurned) {
    TLayer* layer = SizedLayer(New<TLayer>(), {100, 100, 300, 200});
    // The left and top edges belong to the layer and the right and bottom edges do not, so x = 300
    // is already outside. InRect asks for the whole box: a rectangle that starts one pixel later,
    // at 101, no longer holds it.
    EXPECT_TRUE(layer->LayerAt(100, 100));
    EXPECT_FALSE(layer->LayerAt(300, 150));
    EXPECT_TRUE(layer->InRect({100, 100, 300, 200}));
    EXPECT_FALSE(layer->InRect({101, 100, 300, 200}));
    // 200 x 100 turned a quarter: the box stands upright, and so does what the hit test takes.
    layer->Rotate(90);
    // Around the centre (200, 150) the turned box spans 150 to 250 across and 50 to 250 down. The
    // point (200, 70) lay above the old box and is now inside, while (110, 150) lay inside and is
    // now to its left.
    EXPECT_TRUE(layer->LayerAt(200, 70));
    EXPECT_FALSE(layer->LayerAt(110, 150));
}

TEST_F(LayerTest, ChangesReachTheStoreOnlyWhenValuesChange) {
    TPictureLayer* layer = New<TPictureLayer>();
    layer->Picture.Allocate(8, 8, ie24RGB);
    LayerWithBox(layer, {0, 0, 40, 20});
    Commit();
    // These three calls write the values the layer already has, so the store must not see a
    // change. Otherwise an idle assignment would put the layer into the next save.
    layer->SetLeft(0);
    layer->SetName(QString());
    layer->SetFlags(61);
    EXPECT_FALSE(Modified(layer));
    // Two marks are followed here: Modified(layer) asks the store about the record,
    // layer->Modified() tells whether the picture is out of date. Bitmap() comes first because it
    // brings the picture up to date, and only then can the second mark be clear.
    ASSERT_FALSE(layer->Bitmap()->IsEmpty());
    EXPECT_FALSE(layer->Modified());
    layer->Offset(5, 0);
    EXPECT_TRUE(Modified(layer));
    EXPECT_TRUE(layer->Modified());
    EXPECT_FALSE(layer->Bitmap()->IsEmpty()) << "a move keeps the cached picture";
    layer->SetWidth(30);
    EXPECT_TRUE(layer->Modified());
    layer->SetRotation(10);
    // The commit clears the store's mark, so the one found below can only come from
    // SetTransparency.
    Commit();
    layer->SetTransparency(128);
    EXPECT_TRUE(Modified(layer));
}

TEST_F(LayerTest, AssignFromTemplateLayers) {
    TLayer* layer = New<TLayer>();
    // The layer starts with a shadow so that assigning a template without one has something to
    // remove.
    layer->SetShadow(New<TLayerShadow>());
    TLLayer mask;
    mask.SetName(QStringLiteral("%PRODUCTMASK%"));
    mask.SetBoundRect({0, 0, 300, 200});
    // 0x122 joins the mask bit 0x100 with 0x20 and 0x2. The new layer's flags, 61, lack 0x2, so
    // Locked() has to come from the template.
    mask.SetFlags(0x100 | 0x20 | 0x2);
    layer->Assign(mask);
    EXPECT_EQ(layer->Flags() & 0x100, 0x100u);
    EXPECT_TRUE(layer->InvalidContent());
    EXPECT_TRUE(layer->Locked());
    EXPECT_EQ(layer->Shadow(), nullptr) << "a template without shadow removes the layer's";
    EXPECT_EQ(layer->Width(), 300);

    TLLayer withShadow;
    withShadow.SetShadow(std::make_unique<TLLayerShadow>());
    withShadow.Shadow()->Angle = 45;
    withShadow.SetFlags(61 & ~1u);
    // The second template has no 0x100, and the layer loses that bit again: Assign replaces the
    // flags and does not merge them. The template's plain shadow becomes a stored shadow whose
    // parent is this layer.
    layer->Assign(withShadow);
    ASSERT_NE(layer->Shadow(), nullptr);
    EXPECT_EQ(layer->Shadow()->Angle(), 45);
    EXPECT_EQ(layer->Shadow()->Parent(), layer);
    EXPECT_EQ(layer->Flags() & 0x100, 0u);

    TLLayer copy;
    layer->SetRotation(-30);
    // The opposite direction, from the layer back to a template. The angle arrives already
    // normalised, -30 as 330.
    layer->CopyTo(copy);
    EXPECT_EQ(copy.Rotation(), 330);
    ASSERT_NE(copy.Shadow(), nullptr);
    EXPECT_EQ(copy.Shadow()->Angle, 45);
}

TEST_F(LayerTest, AssignFromALayerCopiesShadowAndValues) {
    TLayer* source = LayerWithBox(New<TLayer>(), {10, 20, 110, 70}, 15);
    source->SetName(QStringLiteral("a.jpg"));
    source->SetRenderOperation(ielMul);
    source->SetShadow(New<TLayerShadow>());
    source->Shadow()->SetDistance(9);
    TLayer* copy = New<TLayer>();
    // The copy gets a shadow object of its own with the same values. A layer releases its shadow
    // when it is freed, so sharing one would leave the other layer with a dangling pointer.
    copy->Assign(*source);
    EXPECT_EQ(copy->BoundRect(), source->BoundRect());
    EXPECT_EQ(copy->Rotation(), 15);
    EXPECT_EQ(copy->RenderOperation(), ielMul);
    ASSERT_NE(copy->Shadow(), nullptr);
    EXPECT_NE(copy->Shadow(), source->Shadow());
    EXPECT_EQ(copy->Shadow()->Distance(), 9);
}

// ---- shadow

TEST_F(LayerTest, ShadowOffsetsAndRectangle) {
    TLayerShadow* shadow = New<TLayerShadow>();
    // The offset is the distance turned by the angle, with y pointing down. The defaults give 30
    // and 52, and at 90 degrees the whole distance of 60 shows in y.
    EXPECT_EQ(shadow->OffsetX(), 30);
    EXPECT_EQ(shadow->OffsetY(), 52);
    shadow->Synchronize({0, 0, 200, 100});
    // The box moved by (30, 52) is {30, 52, 230, 152}. Growing it by 50 on every side for the blur
    // gives {-20, 2, 280, 202}.
    EXPECT_EQ(shadow->BoundRect(), TRect(-20, 2, 280, 202));

    shadow->SetAngle(90);
    EXPECT_EQ(shadow->OffsetX(), 0);
    EXPECT_EQ(shadow->OffsetY(), 60);
    shadow->SetAngle(-90);
    EXPECT_EQ(shadow->Angle(), 270);
    EXPECT_EQ(shadow->OffsetY(), -60) << "the cached offset follows the angle";

    // The growth is 2.5 times the radius, with halves rounded to the even number: radius 1 gives
    // 2.5 and so 2, radius 3 gives 7.5 and so 8. The angle is still 270 here, but with a distance
    // of 0 both offsets vanish.
    const struct {
        int distance, radius;
        TRect rect;
    } cases[] = {
        {0, 0, {0, 0, 200, 100}},
        {0, 1, {-2, -2, 202, 102}},  // 2.5 rounds to the even 2
        {0, 3, {-8, -8, 208, 108}},
    };
    for (const auto& c : cases) {
        shadow->SetDistance(c.distance);
        shadow->SetRadius(c.radius);
        shadow->Synchronize({0, 0, 200, 100});
        EXPECT_EQ(shadow->BoundRect(), c.rect) << c.radius;
        EXPECT_EQ(shadow->OffsetX(), 0);
        EXPECT_EQ(shadow->OffsetY(), 0);
    }
}

TEST_F(LayerTest, RenderBoundsTakeTheShadowIn) {
    TPictureLayer* layer = New<TPictureLayer>();
    layer->Picture.Allocate(10, 10, ie24RGB);
    LayerWithBox(layer, {0, 0, 200, 100});
    layer->SetShadow(New<TLayerShadow>());
    // Called for its effect: rendering works out the bounds and the source offsets that are read
    // next.
    layer->Bitmap();
    // The bounds join the box {0, 0, 200, 100} with the shadow {-20, 2, 280, 202}. QRectF takes a
    // width and a height, hence 300 x 202 from (-20, 0). XSrc and YSrc say where the box begins
    // inside the rendered picture, 20 pixels in and 0 down.
    EXPECT_EQ(layer->BoundsRectF(), QRectF(-20, 0, 300, 202));
    EXPECT_EQ(layer->XSrc(), 20);
    EXPECT_EQ(layer->YSrc(), 0);
    EXPECT_EQ(layer->Bitmap()->Width(), 300);
    EXPECT_EQ(layer->Bitmap()->Height(), 202);

    Commit();
    // A change in the shadow must reach its layer too, because the layer's rendered picture
    // contains the shadow.
    layer->Shadow()->SetRadius(5);
    EXPECT_TRUE(Modified(layer->Shadow()));
    EXPECT_TRUE(Modified(layer));
    EXPECT_TRUE(layer->Modified());
    EXPECT_TRUE(layer->Bitmap() != nullptr);
}

TEST_F(LayerTest, ShadowChangeFreesTheLayersPicture) {
    TPictureLayer* layer = New<TPictureLayer>();
    layer->Picture.Allocate(10, 10, ie24RGB);
    LayerWithBox(layer, {0, 0, 20, 20});
    layer->SetShadow(New<TLayerShadow>());
    layer->Bitmap();
    layer->Shadow()->SetRadius(3);
    EXPECT_TRUE(layer->Modified());
    // The qualified call bypasses any override in TPictureLayer, so it shows the base's picture as
    // the change left it and not a freshly rendered one.
    EXPECT_TRUE(layer->TLayer::Bitmap()->IsEmpty());
}

// ---- compositing

std::unique_ptr<TIEBitmap> WhiteSheet(int AWidth, int AHeight) {
    // White has the highest value in every channel, so anything darker drawn on the sheet shows.
    // The caller owns the bitmap.
    auto sheet = std::make_unique<TIEBitmap>(AWidth, AHeight, ie24RGB);
    sheet->Fill(RGBToColor(255, 255, 255));
    return sheet;
}

TEST_F(LayerTest, CompositesTheContentOntoItsBox) {
    TPictureLayer* layer = New<TPictureLayer>();
    layer->Picture.Allocate(10, 10, ie24RGB);
    layer->Picture.Fill(RGBToColor(255, 0, 0));
    // The box is as large as the picture, 10 x 10, so pixels map one to one. It is half-open: 5 is
    // the first covered pixel and 14 the last, which the checks at 4 and 15 confirm.
    LayerWithBox(layer, {5, 5, 15, 15});
    auto sheet = WhiteSheet(30, 30);
    layer->RenderToBitmap(*sheet);
    // TRGB lists blue first, so {0, 0, 255} is the red that the picture was filled with.
    EXPECT_EQ(sheet->Pixel(5, 5), (TRGB{0, 0, 255}));
    EXPECT_EQ(sheet->Pixel(14, 14), (TRGB{0, 0, 255}));
    EXPECT_EQ(sheet->Pixel(4, 4), (TRGB{255, 255, 255}));
    EXPECT_EQ(sheet->Pixel(15, 15), (TRGB{255, 255, 255}));

    // With a shadow the content stays on its box and the shadow falls below it (light from above).
    layer->SetShadow(New<TLayerShadow>());
    layer->Shadow()->SetAngle(90);
    layer->Shadow()->SetDistance(6);
    layer->Shadow()->SetRadius(1);
    auto shaded = WhiteSheet(30, 30);
    layer->RenderToBitmap(*shaded);
    EXPECT_EQ(shaded->Pixel(5, 5), (TRGB{0, 0, 255}));
    EXPECT_EQ(shaded->Pixel(10, 3), (TRGB{255, 255, 255}));
    // The shadow's box lies 6 lower, from 11 to 21, and grows by 2 for radius 1. Row 18 is thus
    // below the content, which ends at 14, and well inside the shadow, while row 3 above lies
    // outside both.
    EXPECT_LT(shaded->Pixel(10, 18).r, 128);

    // A half-transparent layer mixes with what lies below.
    layer->SetShadow(nullptr);
    layer->SetTransparency(128);
    auto mixed = WhiteSheet(30, 30);
    layer->RenderToBitmap(*mixed);
    // Red has no green, so only the white below contributes: 255 x (1 - 128 / 255) = 127. The
    // tolerance leaves room for rounding in the blend.
    EXPECT_NEAR(mixed->Pixel(10, 10).g, 127, 2);
}

TEST_F(LayerTest, CompositingOntoItsOwnCacheOrWithoutCacheDoesNothing) {
    TPictureLayer* layer = New<TPictureLayer>();
    layer->Picture.Allocate(4, 4, ie24RGB);
    layer->Picture.Fill(RGBToColor(0, 255, 0));
    LayerWithBox(layer, {0, 0, 4, 4});
    TIEBitmap* cache = layer->Bitmap();
    const TRGB before = cache->Pixel(1, 1);
    // The target is the very picture the layer would draw from, so source and destination would be
    // the same memory. The call must return without touching it.
    layer->TLayer::RenderToBitmap(*cache, TRect(), -2, -2, 8, 8, true, true, rfNone);
    EXPECT_EQ(cache->Pixel(1, 1), before);
    // A layer that never rendered has no geometry: nothing is drawn, nothing fails.
    TLayer* plain = LayerWithBox(New<TLayer>(), {0, 0, 4, 4});
    auto sheet = WhiteSheet(8, 8);
    plain->RenderToBitmap(*sheet);
    EXPECT_EQ(sheet->Pixel(1, 1), (TRGB{255, 255, 255}));
}

// A layer that turns pictures as the kinds turn their freshly rendered content.
class TTurningLayer : public TLayer {
public:
    using TLayer::RotateBitmap;
};

TEST_F(LayerTest, RenderedContentTurnsWithItsAlpha) {
    // Made without a store, so nothing else owns this layer and the test has to free it at the
    // end.
    auto* layer = TAlbumObject::Create<TTurningLayer>(nullptr);
    TIEBitmap content(4, 2, ie24RGB);
    content.Fill(RGBToColor(255, 255, 255));
    // One red pixel marks the top left corner so that the direction of the turn can be seen, not
    // only the swapped size.
    content.SetPixel(0, 0, TRGB{0, 0, 255});
    content.AlphaChannel()->Fill(RGBToColor(200, 200, 200));
    layer->RotateBitmap(content, true);
    EXPECT_EQ(content.Width(), 4) << "no rotation, nothing turns";
    layer->SetRotation(90);
    layer->RotateBitmap(content, true);
    ASSERT_EQ(content.Width(), 2);
    ASSERT_EQ(content.Height(), 4);
    // A counter-clockwise quarter turn of a picture 4 wide sends (x, y) to (y, 3 - x), so (0, 0)
    // lands on (0, 3).
    EXPECT_EQ(content.Pixel(0, 3), (TRGB{0, 0, 255})) << "counter-clockwise: the top-left corner goes down";
    ASSERT_TRUE(content.HasAlphaChannel());
    EXPECT_EQ(content.AlphaChannel()->Width(), 2);
    EXPECT_EQ(content.AlphaChannel()->Pixel(1, 1).r, 200);
    // An alpha of 200 is not opaque, so the turned channel must not claim to be full; a drawing
    // that relied on that claim would ignore the transparency.
    EXPECT_FALSE(content.AlphaChannel()->Full());

    // At any other angle the corners the picture leaves become transparent.
    TIEBitmap square(40, 40, ie24RGB);
    square.Fill(RGBToColor(0, 255, 0));
    layer->SetRotation(45);
    layer->RotateBitmap(square, true);
    // A square of 40 needs about 40 x 1.414 = 56.6 pixels a side at 45 degrees. The enlarged
    // picture has corners that no source pixel covers.
    EXPECT_GT(square.Width(), 50);
    ASSERT_TRUE(square.HasAlphaChannel());
    EXPECT_EQ(square.AlphaChannel()->Pixel(0, 0).r, 0);
    EXPECT_EQ(square.AlphaChannel()->Pixel(square.Width() / 2, square.Height() / 2).r, 255);
    TAlbumObject::Free(layer);
}

TEST_F(LayerTest, UpdateRebuildsAReleasedPicture) {
    TPictureLayer* layer = New<TPictureLayer>();
    layer->Picture.Allocate(8, 8, ie24RGB);
    SizedLayer(layer, {0, 0, 16, 16});
    layer->Bitmap();
    layer->FreeResources();
    EXPECT_FALSE(layer->Modified()) << "releasing the picture marks nothing";
    layer->Update();
    // The picture is rendered again at the size of the box, 16, not at the 8 pixels of its source.
    EXPECT_EQ(layer->TLayer::Bitmap()->Width(), 16);
    layer->Clear();
    EXPECT_TRUE(layer->TLayer::Bitmap()->IsEmpty());
}

// ---- stored records

TEST_F(LayerTest, RecordsComeBackAfterReopening) {
    TLayerList* list = New<TLayerList>();
    TLayer* layer = LayerWithBox(New<TLayer>(), {1, 2, 301, 202}, 33);
    layer->SetName(QStringLiteral("%TITLE%"));
    layer->SetFlags(61 | 0x80);
    layer->SetAlphaColor(0x80102030);
    layer->SetShadow(New<TLayerShadow>());
    layer->Shadow()->SetAlphaColor(0x11102030);
    layer->Shadow()->SetDistance(17);
    list->Add(layer);
    Commit();
    // The object number identifies the list across the reopening. The list and its layers are then
    // fetched anew through it, not through the pointers from before.
    const int listNumber = Store->GetObjectNumber(list);
    Reopen();
    auto* read = dynamic_cast<TLayerList*>(Store->GetObjectRef(listNumber, 0));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Count(), 1);
    TLayer* back = read->Get(0);
    EXPECT_EQ(back->Name(), QStringLiteral("%TITLE%"));
    EXPECT_EQ(back->BoundRect(), TRect(1, 2, 301, 202));
    EXPECT_EQ(back->Rotation(), 33);
    EXPECT_EQ(back->Flags(), 61u | 0x80u);
    EXPECT_EQ(back->AlphaColor(), 0x80102030u);
    ASSERT_NE(back->Shadow(), nullptr);
    // The shadow's alpha byte 0x11 is not kept and reads back as 0xFF, while the layer's own alpha
    // 0x80 above survives.
    EXPECT_EQ(back->Shadow()->AlphaColor(), 0xFF102030u) << "the shadow keeps its colour as a screen colour";
    EXPECT_EQ(back->Shadow()->Distance(), 17);
    EXPECT_EQ(back->Shadow()->Parent(), back);
    EXPECT_FALSE(Modified(back)) << "reading marks nothing";
}

TEST_F(LayerTest, ReadingNeverMarksALayerNorFreesItsPicture) {
    TPictureLayer* layer = New<TPictureLayer>();
    layer->Picture.Allocate(8, 8, ie24RGB);
    SizedLayer(layer, {0, 0, 16, 16});
    ASSERT_FALSE(layer->Bitmap()->IsEmpty());
    Commit();
    const int number = Store->GetObjectNumber(layer);
    Reopen();
    // The hook invalidates the layer in the middle of being read, as a kind's own reading code
    // might. If that counted as a change, merely opening an album would mark its layers and throw
    // away their saved pictures.
    OnPictureLayerRead = [](TLayer& ALayer) { ALayer.Invalidate(true); };
    auto* back = dynamic_cast<TPictureLayer*>(Store->GetObjectRef(number, 0));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->Modified());
    EXPECT_EQ(back->TLayer::Bitmap()->Width(), 16);
    EXPECT_FALSE(Modified(back));
    // Released and read again on the next use, the same object answers.
    OnPictureLayerRead = nullptr;
    Store->FreeResources(back);
    EXPECT_TRUE(back->TLayer::Bitmap()->Width() == 16);
    EXPECT_EQ(back->BoundRect(), TRect(0, 0, 16, 16));
}

TEST_F(LayerTest, FreeingALayerTakesItsShadowOutOfTheStore) {
    TLayer* layer = New<TLayer>();
    TLayerShadow* shadow = New<TLayerShadow>();
    layer->SetShadow(shadow);
    TLayerShadow* other = New<TLayerShadow>();
    layer->SetShadow(other);
    // The layer owns its shadow, so replacing it releases the old one. From here on the pointer is
    // only a key to ask the store with and must not be dereferenced; the same holds for the layer
    // and its second shadow after Free.
    EXPECT_FALSE(Store->ObjectExists(shadow)) << "a replaced shadow is released";
    TAlbumObject::Free(layer);
    EXPECT_FALSE(Store->ObjectExists(layer));
    EXPECT_FALSE(Store->ObjectExists(other));
}

// ---- layer list

struct TBandLayers {
    // A list with one layer in each band, from the bottom up: background at index 0, normal at 1,
    // top at 2.
    TLayerList* List;
    TLayer* Background;
    TLayer* Normal;
    TLayer* Top;
};

class LayerListTest : public LayerTest {
protected:
    TLayer* Layer(TLayerFlags AFlags, const QString& AName = QString()) {
        TLayer* layer = New<TLayer>();
        layer->SetFlags(AFlags);
        layer->SetName(AName);
        return layer;
    }
    TBandLayers Bands() {
        TBandLayers b{New<TLayerList>(), Layer(61 | 0x40), Layer(61), Layer(61 | 0x80)};
        b.List->Add(b.Background);
        b.List->Add(b.Normal);
        b.List->Add(b.Top);
        return b;
    }
    static std::vector<TLayer*> Order(TLayerList* AList) {
        std::vector<TLayer*> result;
        for (TLayer* layer : *AList) {
            result.push_back(layer);
        }
        return result;
    }
};

TEST_F(LayerListTest, AddPutsLayersIntoTheirBands) {
    // The index is where Add puts a layer into the list of three. Each goes above those of its own
    // band: a normal one to 2, below the top layer, a background to 1. A mask without 0x80 goes
    // beneath the background, to 0, and with it to the end, 3. StayOnBottom alone, without the
    // background or mask bit, does not leave the normal band.
    const struct {
        const char* what;
        TLayerFlags flags;
        int index;
    } cases[] = {
        {"normal", 61, 2},           {"background", 61 | 0x40, 1}, {"mask", 0x120, 0},
        {"StayOnTop", 61 | 0x80, 3}, {"mask on top", 0x1A0, 3},    {"StayOnBottom alone", 61 | 0x200, 2},
    };
    for (const auto& c : cases) {
        // A fresh list for each case, since Add changes the positions that the next case counts
        // on.
        TBandLayers b = Bands();
        TLayer* added = Layer(c.flags);
        EXPECT_EQ(b.List->Add(added), c.index) << c.what;
        EXPECT_EQ(b.List->IndexOf(added), c.index) << c.what;
    }
    TBandLayers b = Bands();
    TLayer* normal = Layer(61);
    b.List->Add(normal);
    EXPECT_EQ(Order(b.List), (std::vector<TLayer*>{b.Background, b.Normal, normal, b.Top}));
    EXPECT_EQ(New<TLayerList>()->Add(Layer(61)), 0);
}

TEST_F(LayerListTest, InsertClampsIntoTheBand) {
    // A position outside the layer's band is moved to one that keeps the bands in order. A normal
    // layer asked for at 0 goes to 1, above the background, and one asked for at 7 goes to 2,
    // below the top layer. A mask asked for at 3 goes down to 0.
    const struct {
        int at, index;
        TLayerFlags flags;
    } cases[] = {{0, 1, 61}, {7, 2, 61}, {2, 2, 61}, {3, 0, 0x120}, {0, 3, 61 | 0x80}, {2, 1, 61 | 0x40}};
    for (const auto& c : cases) {
        TBandLayers b = Bands();
        TLayer* layer = Layer(c.flags);
        b.List->Insert(c.at, layer);
        EXPECT_EQ(b.List->IndexOf(layer), c.index) << c.at << " " << c.flags;
    }
}

TEST_F(LayerListTest, GettingALayerGivesItTheSheet) {
    TBandLayers b = Bands();
    TSheet* sheet = New<TSheet>();
    // The parent is set after the layers were added, so Get has to hand it on to the layer it
    // returns. Valid indices run from 0 to Count() - 1; both 3 and -1 throw.
    b.List->SetParent(sheet);
    EXPECT_EQ(b.List->Get(1)->Parent(), sheet);
    EXPECT_THROW(b.List->Get(3), EListError);
    EXPECT_THROW(b.List->Get(-1), EListError);
}

TEST_F(LayerListTest, FindIgnoresCaseAndRequiresEveryFlag) {
    TLayerList* list = New<TLayerList>();
    TLayer* title = Layer(61, QStringLiteral("%TITLE%"));
    TLayer* back = Layer(61 | 0x2, QStringLiteral("%Back%"));
    list->Add(title);
    list->Add(back);
    list->Add(Layer(61, QStringLiteral("foto.jpg")));
    // A flag argument of 0 asks for no flags, so the names alone decide. With 0x2 the title drops
    // out, because it lacks that bit.
    EXPECT_EQ(list->Find({QStringLiteral("%title%"), QStringLiteral("%BACK%")}, 0),
              (std::vector<TLayer*>{title, back}));
    EXPECT_EQ(list->Find({QStringLiteral("%title%"), QStringLiteral("%BACK%")}, 0x2),
              (std::vector<TLayer*>{back}));
    EXPECT_EQ(list->FindFirst({QStringLiteral("%logo%")}, 0), nullptr);
}

TEST_F(LayerListTest, ClearLeavesAloneWhatTheStoreNoLongerKnows) {
    TLayerList* list = New<TLayerList>();
    TLayer* kept = Layer(61);
    TLayer* freed = Layer(61);
    list->Add(kept);
    list->Add(freed);
    // DeleteObject takes the layer out of the store and hands its ownership to the caller, while
    // the list still points to it. Clear must ask the store first: freeing this layer would
    // destroy it a second time when owned goes out of scope.
    std::unique_ptr<TStoredObject> owned = Store->DeleteObject(kept);
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(Store->ObjectExists(freed));
    EXPECT_EQ(owned.get(), kept);
}

TEST_F(LayerListTest, ReadingMergesTheStoredOrder) {
    TLayerList* list = New<TLayerList>();
    TLayer* a = Layer(61, QStringLiteral("A"));
    TLayer* b = Layer(61, QStringLiteral("B"));
    TLayer* c = Layer(61, QStringLiteral("C"));
    // The order in memory, B A C, differs from the record's, A B, and holds one layer more.
    // Reading has to reuse the existing objects, reorder them and release C.
    for (TLayer* layer : {b, a, c}) {
        list->Add(layer);
    }
    TMemoryStream record;
    TObjectStorageWriter writer(record);
    // A list record is a count followed by that many object numbers.
    writer.WriteInteger(2);
    writer.WriteInteger(Store->GetObjectNumber(a));
    writer.WriteInteger(Store->GetObjectNumber(b));
    // Writing leaves the position at the end of the stream, so it has to go back before reading.
    record.SetPosition(0);
    list->ReadRecord(record, 0);
    EXPECT_EQ(Order(list), (std::vector<TLayer*>{a, b}));
    EXPECT_FALSE(Store->ObjectExists(c));

    // A count beyond the record is damage, not a list to allocate.
    TMemoryStream damaged;
    TObjectStorageWriter(damaged).WriteInteger(1000000);
    damaged.SetPosition(0);
    EXPECT_THROW(list->ReadRecord(damaged, 0), EReadError);
}

// While the store reads the list (here, as it makes the picture layer that the list refers to), Add appends
// whatever the bands say; what the stored list does not hold is let go of once it is read.
TEST_F(LayerListTest, WhileReadingTheListAddAppends) {
    TLayerList* list = New<TLayerList>();
    list->Add(Layer(61 | 0x80));
    auto* picture = New<TPictureLayer>();
    picture->SetFlags(61 | 0x80);
    // Both stored layers belong to the top band, so the picture layer comes second and the first
    // one has been read when the hook runs.
    list->Add(picture);
    Commit();
    const int number = Store->GetObjectNumber(list);
    Reopen();
    TLayer* background = nullptr;
    OnPictureLayerMade = [&] {
        // This asks for the list while the outer call is still reading it and gets the same,
        // half-filled object. The Add below therefore meets a list with one layer and returns 1.
        auto* read = dynamic_cast<TLayerList*>(Store->GetObjectRef(number, 0));
        background = TAlbumObject::Create<TLayer>(Store.get());
        background->SetFlags(61 | 0x40);
        // The top layer is read by now: the bands would put a background below it.
        EXPECT_EQ(read->Add(background), 1);
    };
    auto* back = dynamic_cast<TLayerList*>(Store->GetObjectRef(number, 0));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Count(), 2);
    ASSERT_NE(background, nullptr);
    EXPECT_NE(dynamic_cast<TPictureLayer*>(back->Get(1)), nullptr);
    // The stored list never named the background, so it is released at the end of the reading. The
    // pointer serves only as a key here.
    EXPECT_FALSE(Store->ObjectExists(background));
}

TEST_F(LayerListTest, ExtractExchangeAndPack) {
    TBandLayers b = Bands();
    // Extract takes the layer out without freeing it, so the test frees it at the end. A layer
    // that is not in the list gives null.
    EXPECT_EQ(b.List->Extract(b.Normal), b.Normal);
    EXPECT_EQ(b.List->Extract(b.Normal), nullptr);
    // Exchange swaps the two positions as asked and does not enforce the bands: the top layer now
    // lies below the background.
    b.List->Exchange(0, 1);
    EXPECT_EQ(Order(b.List), (std::vector<TLayer*>{b.Top, b.Background}));
    // Committed first, so that a mark on the list could only come from Pack. With no gaps to
    // close, Pack must not cause a save.
    Commit();
    b.List->Pack();
    EXPECT_FALSE(Modified(b.List));
    EXPECT_EQ(b.List->IndexOfItem(b.Top, true), 0);
    TAlbumObject::Free(b.Normal);
}

}  // namespace
}  // namespace brv::albumtest

namespace brv::albumtest {
namespace {

// A sheet's first drawing spares the clearing of the sheet only when it writes every pixel opaquely: then
// drawing it over any content leaves none of that content, which is what makes the clearing needless.
TEST(LayerDrawings, FirstDrawingCoversTheWholeSheetOnlyWhenOpaqueAndLargeEnough) {
    constexpr int W = 40, H = 30;
    // The sources are half the sheet's size in both directions, so the cases that cover it do so
    // by stretching.
    TIEBitmap opaque(20, 15, ie24RGB);
    opaque.Fill(RGBToColor(10, 120, 200));
    TIEBitmap masked(20, 15, ie24RGB);
    masked.Fill(RGBToColor(10, 120, 200));
    masked.AlphaChannel()->Fill(RGBToColor(128, 128, 128));
    masked.AlphaChannel()->SetFull(false);
    TIEBitmap fullAlpha(20, 15, ie24RGB);
    fullAlpha.Fill(RGBToColor(10, 120, 200));
    fullAlpha.AlphaChannel()->Fill(RGBToColor(255, 255, 255));
    fullAlpha.AlphaChannel()->SetFull(true);
    const TRect whole(0, 0, W - 1, H - 1);  // the clip is inclusive
    struct TCase {
        const char* Name;
        TLayerDrawings::TDrawing Drawing;
        bool Covers;
    };
    // Each false case breaks one condition. Starting at row 1 leaves row 0 bare, and a clip ending
    // at W - 2 leaves the last column. A transparency of 254, a partial alpha channel or another
    // blend lets the old content take part. For the drawing beyond the sheet, -5 + 50 - 1 = 44 is
    // the last column, which is W + 4.
    const TCase cases[] = {
        {"opaque over the whole sheet", {&opaque, 0, 0, W, H, true, true, 255, rfNone, ielNormal, whole}, true},
        {"beyond the sheet on every side",
         {&opaque, -5, -4, W + 10, H + 8, true, true, 255, rfNone, ielNormal, TRect(-5, -4, W + 4, H + 3)},
         true},
        {"a full alpha channel", {&fullAlpha, 0, 0, W, H, true, true, 255, rfNone, ielNormal, whole}, true},
        {"one column short", {&opaque, 0, 0, W - 1, H, true, true, 255, rfNone, ielNormal, whole}, false},
        {"one row short", {&opaque, 0, 1, W, H, true, true, 255, rfNone, ielNormal, whole}, false},
        {"clipped short", {&opaque, 0, 0, W, H, true, true, 255, rfNone, ielNormal, TRect(0, 0, W - 2, H - 1)},
         false},
        {"see-through", {&opaque, 0, 0, W, H, true, true, 254, rfNone, ielNormal, whole}, false},
        {"masked", {&masked, 0, 0, W, H, true, true, 255, rfNone, ielNormal, whole}, false},
        {"another blend", {&opaque, 0, 0, W, H, true, true, 255, rfNone, ielMul, whole}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TIEBitmap sheet(W, H, ie24RGB);
        TLayerDrawings drawings(sheet);
        drawings.Add(c.Drawing);
        // The list of drawings is closed before it is asked about coverage or drawn.
        drawings.Close();
        EXPECT_EQ(drawings.FirstCoversWhole(W, H), c.Covers);
        // Where it says so, no pixel of what the sheet held before shows through.
        sheet.Fill(RGBToColor(255, 0, 255));
        drawings.Draw(sheet);
        bool leftOver = false;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const uint8_t* p = sheet.PixelAddress(x, y);
                leftOver = leftOver || (p[0] == 255 && p[1] == 0 && p[2] == 255);
            }
        }
        // Checked in this direction only: a drawing that does not cover may still change every
        // pixel, as the one with transparency 254 mixes the magenta away.
        if (c.Covers) {
            EXPECT_FALSE(leftOver);
        }
    }
    TIEBitmap sheet(W, H, ie24RGB);
    TLayerDrawings none(sheet);
    none.Close();
    // With no drawing at all there is nothing to cover the sheet, so it still has to be cleared.
    EXPECT_FALSE(none.FirstCoversWhole(W, H));
}

}  // namespace
}  // namespace brv::albumtest
