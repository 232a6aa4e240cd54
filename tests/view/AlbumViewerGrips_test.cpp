// The grips of the sheet viewer's current layer: the hit test at several zooms and turns, the grip squares,
// the snapping of edges onto guide candidates, the automatic guide lines, the information icons and corner
// marks, and a golden picture of everything drawn (tests/view/golden/layer-grips.png).
// test-main: gui
// labels: canvas
#include "view/AlbumViewer.Grips.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Layers.h"
#include "album/Album.Pages.h"

#include "GoldenPicture.h"

#include <QImage>

#include <gtest/gtest.h>

namespace brv {
namespace {

// A layer without a store: its box, unturned size and turn.
template <class T = TLayer>
T* NewLayer(const TRect& ABox, int AWidth, int AHeight, int ARotation = 0) {
    T* layer = TAlbumObject::Create<T>(nullptr);
    layer->SetBoundRect(ABox);
    layer->SetWidth(AWidth);
    layer->SetHeight(AHeight);
    layer->SetRotation(ARotation);
    return layer;
}

// The screen box of an unturned layer at zoom 100 without offset.
TLayerScreenBox Unturned(const TRect& r) {
    return {
        r,
        {TPoint(r.Left, r.Top), TPoint(r.Right, r.Top), TPoint(r.Right, r.Bottom), TPoint(r.Left, r.Bottom)}};
}

std::unique_ptr<TIEBitmap> Solid(int AWidth, int AHeight, TColor AColor) {
    auto bitmap = std::make_unique<TIEBitmap>(AWidth, AHeight, ie24RGB);
    bitmap->Fill(AColor);
    return bitmap;
}

QImage White(int AWidth, int AHeight) {
    QImage image(AWidth, AHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

class GripTest : public ::testing::Test {
protected:
    void SetUp() override { Grips.ShowTransformControls = true; }
    void TearDown() override {
        for (TAlbumObject* object : Owned) {
            TAlbumObject::Free(object);
        }
    }
    template <class T = TLayer>
    T* Layer(const TRect& ABox, int AWidth, int AHeight, int ARotation = 0) {
        T* layer = NewLayer<T>(ABox, AWidth, AHeight, ARotation);
        Owned.push_back(layer);
        return layer;
    }

    TLayerGrips Grips;
    std::vector<TAlbumObject*> Owned;
};

// An unturned layer of 200 x 100 sheet pixels at (100, 100), grip size 5: each grip catches 10 sheet pixels
// (zoom 100) or 20 (zoom 50) around its centre, the edge band as far, the rotation ring twice as far.
TEST_F(GripTest, HitTestAtZoomsAndTurns) {
    TLayer* layer = Layer({100, 100, 300, 200}, 200, 100);
    struct Case {
        double zoom;
        int x, y;  // client pixels
        TIEGrip expected;
    };
    const Case cases[] = {
        // zoom 100: client = sheet
        {100, 109, 109, ieTopLeft},
        {100, 291, 109, ieTopRight},
        {100, 309, 209, ieBottomRight},
        {100, 91, 191, ieBottomLeft},
        {100, 92, 150, ieLeftSide},  // 8 outside the middle of the left edge
        {100, 85, 150, ieRotation},  // 15 outside
        {100, 75, 150, ieNone},      // 25 outside
        {100, 150, 95, ieTopSide},   // the whole edge band, not only the side grip
        {100, 250, 205, ieBottomSide},
        {100, 305, 120, ieRightSide},
        {100, 110, 150, ieNone},  // inside the layer, off every grip
        {100, 200, 150, ieMove},  // the 50 x 50 gadget box without a gadget picture
        {100, 174, 150, ieNone},
        // zoom 50: the sheet boxes double, so they stay 20 x 20 on the screen
        {50, 41, 41, ieTopLeft},   // sheet (82, 82)
        {50, 39, 50, ieRotation},  // sheet (78, 100): 22 outside the corner
        {50, 46, 75, ieLeftSide},  // sheet (92, 150)
        {50, 31, 75, ieRotation},  // sheet (62, 150): 38 outside, within the ring of 40
        {50, 29, 75, ieNone},      // sheet (58, 150)
    };
    for (const Case& c : cases) {
        const TGripViewMap map = TGripViewMap::Linear(c.zoom, c.zoom);
        const TRect r = layer->BoundRect();
        TLayerScreenBox box = Unturned(
            TRect(map.XBmp2Scr(r.Left), map.YBmp2Scr(r.Top), map.XBmp2Scr(r.Right), map.YBmp2Scr(r.Bottom)));
        EXPECT_EQ(Grips.FindLayerGrip(layer, box, map, c.x, c.y, false), c.expected)
            << "zoom " << c.zoom << " at (" << c.x << ", " << c.y << ")";
    }
}

// A layer turned by 90 degrees hit-tests about its turned rectangle: the point is turned back first.
TEST_F(GripTest, HitTestTurnedLayer) {
    // 200 x 100 turned a quarter counter-clockwise about (200, 150): its box is 100 x 200.
    TLayer* layer = Layer({150, 50, 250, 250}, 200, 100, 90);
    const TGripViewMap map = TGripViewMap::Linear(100, 100);
    const TLayerScreenBox box = Unturned(layer->BoundRect());
    // The unturned right side now faces up, the unturned top-left corner lies at the lower left.
    EXPECT_EQ(Grips.FindLayerGrip(layer, box, map, 200, 50, false), ieRightSide);
    EXPECT_EQ(Grips.FindLayerGrip(layer, box, map, 150, 250, false), ieTopLeft);
    EXPECT_EQ(Grips.FindLayerGrip(layer, box, map, 250, 250, false), ieBottomLeft);
    EXPECT_EQ(Grips.FindLayerGrip(layer, box, map, 144, 150, false), ieTopSide);
    EXPECT_EQ(Grips.FindLayerGrip(layer, box, map, 200, 150, true), ieNone) << "moved by dragging: no gadget";
}

TEST_F(GripTest, HitTestGuards) {
    TLayer* layer = Layer({100, 100, 300, 200}, 200, 100);
    const TGripViewMap map = TGripViewMap::Linear(100, 100);
    const TLayerScreenBox box = Unturned(layer->BoundRect());
    EXPECT_EQ(Grips.FindLayerGrip(nullptr, box, map, 100, 100, false), ieNone);
    layer->SetLocked(true);
    EXPECT_EQ(Grips.FindLayerGrip(layer, box, map, 100, 100, false), ieNone);
    layer->SetLocked(false);
    Grips.ShowTransformControls = false;
    EXPECT_EQ(Grips.FindLayerGrip(layer, box, map, 100, 100, false), ieNone);
    Grips.ShowTransformControls = true;
    // Movable but not resizable: only the gadget.
    layer->SetResizable(false);
    EXPECT_EQ(Grips.FindLayerGrip(layer, box, map, 100, 100, false), ieNone);
    EXPECT_EQ(Grips.FindLayerGrip(layer, box, map, 200, 150, false), ieMove);
    // A gadget picture of 31 x 21 catches Floor(200 - 15.5) .. Ceil(200 + 15.5), Floor(150 - 10.5) ..
    // Ceil(150 + 10.5), right and bottom excluded.
    auto gadget = Solid(31, 21, 0);
    Grips.GadgetMoveLayerBmp = gadget.get();
    EXPECT_EQ(Grips.FindLayerGrip(layer, box, map, 184, 139, false), ieMove);
    EXPECT_EQ(Grips.FindLayerGrip(layer, box, map, 215, 160, false), ieMove);
    EXPECT_EQ(Grips.FindLayerGrip(layer, box, map, 183, 150, false), ieNone);
    EXPECT_EQ(Grips.FindLayerGrip(layer, box, map, 216, 150, false), ieNone);
    EXPECT_EQ(Grips.FindLayerGrip(layer, box, map, 200, 161, false), ieNone);
}

TEST_F(GripTest, GripSquaresAndTheirLookups) {
    TLayer* layer = Layer({100, 100, 300, 200}, 200, 100);
    layer->RotateCenterX = 0.5;
    layer->RotateCenterY = 0.25;
    const TGripViewMap map = TGripViewMap::Linear(100, 100);
    // Odd corners: the side midpoints are integer halves, truncated toward zero.
    const TLayerScreenBox box{{-7, 10, 31, 41},
                              {TPoint(-7, 10), TPoint(30, 12), TPoint(31, 41), TPoint(-6, 39)}};
    const std::array<TRect, 9> coords = Grips.CalcLayerGripCoords(*layer, box, map);
    const TRect expected[9] = {
        {-12, 5, -2, 15},
        {25, 7, 35, 17},
        {26, 36, 36, 46},
        {-11, 34, -1, 44},
        {-11, 19, -1, 29},  // midpoint of (-7, 10) and (-6, 39): (-6, 24)
        {25, 21, 35, 31},   // (30, 26)
        {6, 6, 16, 16},     // (11, 11)
        {7, 35, 17, 45},    // (12, 40)
        // the layer-local point (100, 25) on screen: XBmp2Scr(100) + Left = 200, YBmp2Scr(25) + Top = 125
        {195, 120, 205, 130},
    };
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(coords[size_t(i)], expected[i]) << "grip index " << i;
    }
    // A host's grip drawing gets all nine squares by index and replaces the own drawing.
    std::vector<std::pair<int, TRect>> drawn;
    Grips.OnDrawLayerGrip = [&](QPainter&, TLayer* ALayer, int AGrip, const TRect& ARect) {
        EXPECT_EQ(ALayer, layer);
        drawn.emplace_back(AGrip, ARect);
    };
    QImage image = White(220, 140);
    {
        QPainter painter(&image);
        Grips.DrawLayerGrips(painter, *layer, box, map);
    }
    ASSERT_EQ(drawn.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(drawn[size_t(i)], std::make_pair(i, expected[i]));
    }
    EXPECT_EQ(image, White(220, 140));

    EXPECT_EQ(Grips.FindLayerGrip2(layer, box, map, 200, 125), ieRotationCenter);
    EXPECT_EQ(Grips.FindLayerGrip2(layer, box, map, 26, 36), ieBottomRight);
    EXPECT_EQ(Grips.FindLayerGrip2(layer, box, map, 60, 60), ieNone);
    double distance = 0;
    EXPECT_EQ(Grips.FindLayerGripDist(layer, box, map, 33, 16, distance), ieTopRight);
    EXPECT_DOUBLE_EQ(distance, 5.0);  // from the centre (30, 12): 3, 4, 5
    EXPECT_EQ(Grips.FindLayerGripDist(nullptr, box, map, 33, 15, distance), ieNone);
    EXPECT_DOUBLE_EQ(distance, 10000000.0);
}

// The sheet of the snapping cases: trim = media (0, 0, 2000, 1000), bleed 30 all round, so the inner box is
// the trim box pulled in by Min(30, 3 mm at 254 ppi = 30); two pages with margins of 100, and other layers.
class SnapTest : public GripTest {
protected:
    void SetUp() override {
        GripTest::SetUp();
        Layers = TAlbumObject::Create<TLayerList>(nullptr);
        Pages = TAlbumObject::Create<TPageList>(nullptr);
        Owned.push_back(Layers);
        Owned.push_back(Pages);
        for (const TRect& r : {TRect(0, 0, 1000, 1000), TRect(1000, 0, 2000, 1000)}) {
            TPage* page = TAlbumObject::Create<TPage>(nullptr);
            page->SetBoundRect(r);
            page->SetMargins({100, 100, 100, 100});
            Pages->Add(page);
        }
        Source.Layers = Layers;
        Source.Pages = Pages;
        Source.TrimBox = {0, 0, 2000, 1000};
        Source.MediaBox = {0, 0, 2000, 1000};
        Source.BleedBox = {-30, -30, 2030, 1030};
        Source.InnerBox = {30, 30, 1970, 970};
        Current = NewLayer({800, 400, 900, 500}, 100, 100);
        Layers->Add(Current);
    }
    TLayer* AddLayer(int ALeft, int ARight) {
        TLayer* layer = NewLayer({ALeft, 300, ARight, 350}, ARight - ALeft, 50);
        Layers->Add(layer);
        return layer;
    }

    TLayerList* Layers = nullptr;
    TPageList* Pages = nullptr;
    TLayer* Current = nullptr;
    TGuideSource Source;
};

TEST_F(SnapTest, CandidatesInTheirOrder) {
    AddLayer(500, 700);
    AddLayer(510, 1090);
    struct Case {
        int x, expected;
        const char* why;
    };
    const Case cases[] = {
        {503, 500, "the left of another layer"},
        {490, 500, "exactly the threshold away"},
        {515, 510, "nearer"},
        {521, 521, "nothing within 10"},
        {505, 500, "equal distance to 500 and 510: the first stays"},
        {95, 100, "a page's left plus its left margin"},
        {906, 900, "a page's right minus its right margin"},
        {1003, 1000, "the first page's right, then the second page's left at the same distance"},
        {1097, 1100,
         "the layer's right at 1090 (7 away), then the page margin at 1100 (3 away, strictly nearer)"},
        {850, 850, "the current layer's own edges are no candidates"},
        {20, 30, "within half the zone of the inner box"},
        {10, -30, "the outer half of the zone between trim and inner box: pulled out to the bleed"},
        {-38, -30, "left of the bleed: the bleed edge within reach"},
        {1975, 1970, "the inner box on the right"},
        {1990, 2030, "the outer half on the right: the bleed edge"},
    };
    for (const Case& c : cases) {
        int x = c.x;
        const bool moved = FindGuideLineX(Source, Current, x, 10);
        EXPECT_EQ(x, c.expected) << c.why;
        EXPECT_EQ(moved, c.expected != c.x) << c.why;
    }
}

TEST_F(SnapTest, ForcedBleedBeatsEarlierCandidates) {
    AddLayer(12, 200);
    int x = 10;
    EXPECT_TRUE(FindGuideLineX(Source, Current, x, 10));
    EXPECT_EQ(x, -30);
}

TEST_F(SnapTest, TrimInsideTheMedia) {
    // The trim edge away from the media edge is a candidate like any other; no zone, no forced bleed.
    Source.TrimBox = {100, 50, 1900, 950};
    Source.BleedBox = {70, 20, 1930, 980};
    Source.InnerBox = Source.TrimBox;
    int x = 105;
    EXPECT_TRUE(FindGuideLineX(Source, Current, x, 10));
    EXPECT_EQ(x, 100);
    x = 80;
    EXPECT_FALSE(FindGuideLineX(Source, Current, x, 10)) << "the bleed edge is no candidate";
    EXPECT_EQ(x, 80);
    // The trim box's own edge where it is not the media's.
    int y = 944;
    EXPECT_TRUE(FindGuideLineY(Source, Current, y, 10));
    EXPECT_EQ(y, 950);
    y = 96;
    EXPECT_TRUE(FindGuideLineY(Source, Current, y, 10));
    EXPECT_EQ(y, 100) << "a page's top plus its top margin";
    y = 998;
    EXPECT_FALSE(FindGuideLineY(Source, Current, y, 3)) << "a page bottom below the trim box is no candidate";
}

TEST(GuideLines, AutomaticLinesCatchOneToThreeMillimetres) {
    TGuideLines lines;
    auto own = std::make_unique<TGuideLine>();
    own->Value = 77;
    lines.Add(std::move(own));
    auto oldAuto = std::make_unique<TGuideLine>();
    oldAuto->Auto = true;
    lines.Add(std::move(oldAuto));
    // At 254 ppi: trim on the media's left and top (0), bleeds of 50 there; right and bottom away from 0.
    CalcAutoGideLines(lines, {0, 0, 2000, 1000}, {-50, -5, 2050, 1005}, 254);
    ASSERT_EQ(lines.Count(), 5);
    EXPECT_EQ(lines.Get(0)->Value, 77);
    EXPECT_FALSE(lines.Get(0)->Auto);
    struct Expected {
        int value, low, high;
        TGideLineOrientation orientation;
    };
    const Expected expected[4] = {
        {-50, -50 - 30, -50 + 30 + 50, glVertical},  // extension 50, margin capped at 30
        {-5, -5 - 10, -5 + 10 + 5, glHorizontal},    // extension 5, margin raised to 10
        {2000, 1990, 2010, glVertical},              // no extension: the smallest margin
        {1000, 990, 1010, glHorizontal},
    };
    for (int i = 0; i < 4; ++i) {
        const TGuideLine* line = lines.Get(i + 1);
        EXPECT_EQ(line->Value, expected[i].value) << i;
        EXPECT_EQ(line->LValue, expected[i].low) << i;
        EXPECT_EQ(line->HValue, expected[i].high) << i;
        EXPECT_EQ(line->Orientation, expected[i].orientation) << i;
        EXPECT_TRUE(line->Auto && line->Visible) << i;
    }
    // At 600 ppi the margins are Round(23.6) = 24 to Round(70.9) = 71.
    CalcAutoGideLines(lines, {0, 0, 2000, 1000}, {-100, 0, 2000, 1000}, 600);
    ASSERT_EQ(lines.Count(), 5);
    EXPECT_EQ(lines.Get(1)->LValue, -100 - 71);
    EXPECT_EQ(lines.Get(2)->LValue, 0 - 24);
    EXPECT_THROW(lines.Get(5), EListError);
}

TEST_F(GripTest, InformationIconsStackAtTheUpperLeftCorner) {
    auto lowRes = Solid(16, 16, RGBToColor(255, 0, 0));
    auto trim = Solid(10, 12, RGBToColor(0, 0, 255));
    Grips.LoResBmp = {nullptr, lowRes.get()};
    Grips.TrimBmp = trim.get();
    auto* frame = Layer<TFrameBox>({50, 60, 150, 120}, 100, 60);
    frame->SetFrame(new TLayerImage());
    frame->Frame()->Allocate(8, 8, ie24RGB);
    frame->SetLowResInfo(2);
    frame->SetTrimInfo(true);

    QImage image = White(200, 200);
    {
        QPainter painter(&image);
        Grips.DrawLayerInfo(painter, *frame, Unturned(frame->BoundRect()));
    }
    EXPECT_EQ(image.pixel(50, 60), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(65, 75), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(50, 76), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(59, 87), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(62, 80), qRgb(255, 255, 255)) << "the strip beside the narrower icon stays clear";
    EXPECT_EQ(image.pixel(50, 88), qRgb(255, 255, 255));

    // Turned a quarter: the unturned top-right corner is now the upper left one on screen.
    frame->SetBoundRect({70, 40, 130, 140});
    frame->SetRotation(90);
    const TLayerScreenBox turned{{70, 40, 130, 140},
                                 {TPoint(70, 140), TPoint(70, 40), TPoint(130, 40), TPoint(130, 140)}};
    image = White(200, 200);
    {
        QPainter painter(&image);
        Grips.DrawLayerInfo(painter, *frame, turned);
    }
    EXPECT_EQ(image.pixel(70, 40), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(69, 40), qRgb(255, 255, 255));

    // Resolution class 3 has no icon; without the trim flag nothing is drawn at all.
    frame->SetLowResInfo(3);
    frame->SetTrimInfo(false);
    image = White(200, 200);
    {
        QPainter painter(&image);
        Grips.DrawLayerInfo(painter, *frame, turned);
    }
    EXPECT_EQ(image, White(200, 200));

    // Overflowing text shows the trim icon.
    auto* text = Layer<TRTFBox>({0, 0, 40, 40}, 40, 40);
    text->SetPageCount(2);
    image = White(200, 200);
    {
        QPainter painter(&image);
        Grips.DrawLayerInfo(painter, *text, Unturned(text->BoundRect()));
    }
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
}

TEST_F(GripTest, CornerMarksNeedTwentyPixels) {
    TLayer* layer = Layer({0, 0, 100, 100}, 100, 100);
    QImage image = White(100, 100);
    {
        QPainter painter(&image);
        Grips.DrawLayerCorners(painter, *layer, Unturned({10, 10, 29, 60}));
    }
    EXPECT_EQ(image, White(100, 100)) << "19 pixels wide";
    {
        QPainter painter(&image);
        Grips.DrawLayerCorners(painter, *layer, Unturned({10, 10, 30, 60}));
    }
    // An L of two 10-pixel arms at each corner along its edges.
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(19, 10), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(10, 19), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(30, 59), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(20, 35), qRgb(255, 255, 255));
}

TEST_F(SnapTest, GuideLinesOnExactEdgesRedFirst) {
    // The current layer's left lies on the inner box, its top on another layer's bottom and its right on a
    // page's margin line; its bottom on nothing.
    Current->SetBoundRect({30, 350, 900, 500});
    TLayer* other = AddLayer(30, 60);  // left 30 too, but the red inner box takes that side first
    other->SetBoundRect({30, 300, 60, 350});
    QImage image = White(300, 200);
    {
        QPainter painter(&image);
        DrawGuideLines(painter, Source, *Current, {10, 70, 180, 100}, 300, 200);
    }
    EXPECT_EQ(image.pixel(10, 5), qRgb(255, 0, 0)) << "left side on the inner box";
    EXPECT_EQ(image.pixel(180, 195), qRgb(255, 0, 0)) << "right side at 900 on the first page's margin line";
    EXPECT_EQ(image.pixel(250, 70), qRgb(0, 0, 255)) << "top side on the other layer's bottom";
    EXPECT_EQ(image.pixel(250, 100), qRgb(255, 255, 255)) << "bottom side meets nothing";
}

TEST_F(GripTest, GoldenPicture) {
    QImage image = White(360, 240);
    const TGripViewMap map = TGripViewMap::Linear(100, 100);
    auto gadget = std::make_unique<TIEBitmap>(21, 21, ie24RGB);
    gadget->Fill(RGBToColor(40, 90, 200));
    TIEBitmap* alpha = gadget->AlphaChannel();
    alpha->Fill(0);
    alpha->FillRect(3, 3, 17, 17, RGBToColor(200, 200, 200));
    alpha->SetFull(false);
    auto lowRes = Solid(12, 12, RGBToColor(230, 160, 0));
    auto trim = Solid(12, 10, RGBToColor(200, 0, 0));
    Grips.GadgetMoveLayerBmp = gadget.get();
    Grips.LoResBmp = {lowRes.get(), nullptr};
    Grips.TrimBmp = trim.get();

    // An unturned layer with round grips, its rotation centre and the gadget.
    TLayer* plain = Layer({20, 30, 160, 110}, 140, 80);
    plain->RotateCenterX = 0.5;
    plain->RotateCenterY = 0.5;
    const TLayerScreenBox plainBox = Unturned(plain->BoundRect());
    // A layer turned 30 degrees with square grips: the corners of 100 x 60 about (260, 80).
    TLayer* turned = Layer<TFrameBox>({202, 29, 318, 131}, 100, 60, 30);
    auto* frame = static_cast<TFrameBox*>(turned);
    frame->SetFrame(new TLayerImage());
    frame->Frame()->Allocate(8, 8, ie24RGB);
    frame->SetLowResInfo(1);
    frame->SetTrimInfo(true);
    const TLayerScreenBox turnedBox{{202, 29, 318, 131},
                                    {TPoint(202, 79), TPoint(289, 29), TPoint(318, 81), TPoint(231, 131)}};
    {
        QPainter painter(&image);
        painter.setPen(QColor(180, 180, 180));
        painter.drawPolygon(QPolygon({QPoint(202, 79), QPoint(289, 29), QPoint(318, 81), QPoint(231, 131)}));
        painter.drawRect(20, 30, 139, 79);
        Grips.DrawLayerInfo(painter, *turned, turnedBox);
        Grips.DrawLayerMoveGachet(painter, *plain, plainBox, false);
        Grips.DrawLayerGrips(painter, *plain, plainBox, map);
        Grips.DrawLayerRotationCenter(painter, *plain, plainBox, map);
        Grips.SetLayersGripStyle(0xFF000080, 0xFFA0E0FF, Qt::SolidPattern, 4, iegsBox);
        Grips.DrawLayerGrips(painter, *turned, turnedBox, map);
        DrawLayerCornersEx(painter, *plain, Unturned({30, 150, 130, 220}));
        DrawDelta(painter, {{260, 185}, 0.3, 1.4, {}, {}, {}});
        DrawDeltaEx(painter, {{330, 200}, 0, 0, {350, 200}, {330, 175}, {335, 178}});
    }
    viewtest::ExpectGoldenPicture(image, QStringLiteral("layer-grips"));
}

}  // namespace
}  // namespace brv
