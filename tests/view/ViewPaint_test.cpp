// The canvas's painting: two golden pictures of a spread (at fit with the dimension line, the page bounds,
// the current layer's frame and the placeholders of empty boxes; at 100 % with a grey page and the display
// bleed), the layer screen caches that spare repaints from drawing the layers again, partial repaints
// that leave the rest of the buffer alone, the sheet colour rules, the screen caches that hit tests read at
// several zooms and rotations, the labels of the dimension line, the hatch styles of the background, and
// the shape and shadow of an empty photo box's placeholder.
// A failing comparison writes <name>.actual.png and <name>.diff.png into golden-out/ beside the test
// programs; after a deliberate change of look, renew the pictures by running with BRV_UPDATE_GOLDEN set.
// labels: canvas
// test-main: gui
#include "Fixtures.h"
#include "GoldenPicture.h"
#include "PictureLayer.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "platform/imagepack/IEIO.h"
#include "platform/richtext/PrivateFonts.h"
#include "rtl/Streams.h"
#include "rtl/Format.h"
#include "view/Album.View.h"

#include <QDir>
#include <QPolygon>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace brv {
namespace {

using albumtest::TPictureLayer;

// A picture layer that counts how often it is asked to draw itself.
class TCountingLayer : public TPictureLayer {
public:
    TLayer* CreateInstance(TObjectStorage* AOwner) const override { return Create<TCountingLayer>(AOwner); }
    void RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst, int dyDst,
                        bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) override {
        ++Renders;
        TPictureLayer::RenderToBitmap(ABitmap, AROI, xDst, yDst, dxDst, dyDst, EnableAlpha, SolidBackground,
                                      Filter);
    }
    using TLayer::RenderToBitmap;
    int Renders = 0;
};

// A 2400 x 1200 spread of two 1200-pixel pages (numbers 1 and 4: front and back cover) with three photos,
// two empty photo boxes (one turned) and an empty text box across the fold.
class ViewPaint : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPrivateFonts(QStringLiteral(BRV_SHARE_DIR "/Fonts")); }

    void SetUp() override {
        SavedSettings = FormatSettings;
        FormatSettings = TFormatSettings::Create(QStringLiteral("es-ES"));
        Layers = TAlbumObject::Create<TLayerList>(nullptr);
        Pages = TAlbumObject::Create<TPageList>(nullptr);
        for (int i = 0; i < 2; ++i) {
            TPage* page = TAlbumObject::Create<TPage>(nullptr);
            page->SetBoundRect({i * 1200, 0, (i + 1) * 1200, 1200});
            page->SetNumber(i == 0 ? 1 : 4);
            Pages->Add(page);
        }
        Photo1 = AddPhoto({100, 100, 1000, 700}, 0);
        Photo2 = AddPhoto({1300, 100, 2300, 600}, 1);
        Photo3 = AddPhoto({150, 760, 650, 1110}, 2);
        Photo3->SetShadow(TAlbumObject::Create<TLayerShadow>(nullptr));
        auto* frame = TAlbumObject::Create<TFrameBox>(nullptr);
        frame->SetBoundRect({1400, 700, 2100, 1100});
        frame->FixResizeLayer();
        Layers->Add(frame);
        auto* turned = TAlbumObject::Create<TFrameBox>(nullptr);
        turned->SetBoundRect({760, 760, 1060, 1000});
        turned->SetRotation(20);
        turned->FixResizeLayer();
        Layers->Add(turned);
        auto* text = TAlbumObject::Create<TRTFBox>(nullptr);
        text->SetBoundRect({1050, 1030, 1450, 1150});
        text->FixResizeLayer();
        Layers->Add(text);

        Viewer = std::make_unique<TAlbumViewer>();
        Viewer->SetOffScreenPaint(true);
        Viewer->resize(640, 420);
        Viewer->SetBackgroundStyle(iebsCropShadow);
        Viewer->SetBackgroundColor(0xFFFFFFF4);
        Viewer->SetTrimBox({0, 0, 2400, 1200});
        Viewer->SetBleedBox({-36, -36, 2436, 1236});
        Viewer->SetMediaBox({0, 0, 2400, 1200});
        // Room above the sheet for the dimension line.
        Viewer->SetCropBox({-50, -320, 2450, 1250});
        Viewer->SetPages(Pages);
        Viewer->SetLayers(Layers);
        Viewer->SetStringResource(0, QStringLiteral("Foto"));
        Viewer->SetStringResource(1, QStringLiteral("Texto"));
        Viewer->Blank();
        Viewer->Fit();
    }

    void TearDown() override {
        Viewer.reset();
        TAlbumObject::Free(Layers);
        TAlbumObject::Free(Pages);
        FormatSettings = SavedSettings;
    }

    TCountingLayer* AddPhoto(const TRect& ABox, int ASeed) {
        auto* layer = TAlbumObject::Create<TCountingLayer>(nullptr);
        layer->Picture.Allocate(300, 200, ie24RGB);
        for (int y = 0; y < 200; ++y) {
            uint8_t* p = layer->Picture.Scanline(y);
            for (int x = 0; x < 300; ++x) {
                p[3 * x] = uint8_t(x * (ASeed + 1));
                p[3 * x + 1] = uint8_t(y + 60 * ASeed);
                p[3 * x + 2] = uint8_t(((x / 20 + y / 20) % 2) * 200);
            }
        }
        layer->SetBoundRect(ABox);
        layer->FixResizeLayer();
        Layers->Add(layer);
        return layer;
    }

    // The back buffer as painted now (everything drawn again).
    QImage Paint() {
        Viewer->Relayout();
        return Viewer->BackBuffer().ToQImage().copy();
    }

    TFormatSettings SavedSettings;
    TLayerList* Layers = nullptr;
    TPageList* Pages = nullptr;
    TCountingLayer* Photo1 = nullptr;
    TCountingLayer* Photo2 = nullptr;
    TCountingLayer* Photo3 = nullptr;
    std::unique_ptr<TAlbumViewer> Viewer;
};

TEST_F(ViewPaint, GoldenSpreadAtFit) {
    Viewer->DrawOptions.Palas = true;
    Viewer->SetCurrentLayer(Photo1);
    viewtest::ExpectGoldenPicture(Paint(), QStringLiteral("canvas-spread-fit"));
}

TEST_F(ViewPaint, GoldenSpreadAt100WithGreyPageAndDisplayBleed) {
    Pages->Get(1)->SetColorSpace(ie8g);
    Viewer->SetDisplayBleedBox({-36, -36, 2436, 1236});
    Viewer->DrawOptions.DisplayBleed = true;
    Viewer->SetZoomFilter(rfFastLinear);
    Viewer->SetZoom(100);
    Viewer->SetViewXY(960, 500);
    Viewer->SetCurrentLayer(Photo2);
    viewtest::ExpectGoldenPicture(Paint(), QStringLiteral("canvas-spread-100"));
}

// Repaints composite the screen caches: the layers are asked to draw only when the zoom or they change.
TEST_F(ViewPaint, RepaintsUseTheLayerScreenCaches) {
    Paint();
    const int first = Photo1->Renders;
    EXPECT_GE(first, 1);
    Paint();
    Viewer->SetViewXY(10, 10);
    Paint();
    EXPECT_EQ(Photo1->Renders, first);
    // A changed layer draws again; the others keep their caches.
    const int second = Photo2->Renders;
    Photo1->Picture.Fill(RGBToColor(10, 200, 30));
    Photo1->Invalidate(true);
    const QImage image = Paint();
    EXPECT_GT(Photo1->Renders, first);
    EXPECT_EQ(Photo2->Renders, second);
    const TRect box = Photo1->ClientAreaBox;
    EXPECT_EQ(image.pixelColor(box.Left + box.Width() / 2, box.Top + box.Height() / 2), QColor(10, 200, 30));
    // A new zoom makes new screen caches from the layers' pictures; an unchanged layer is not drawn again.
    const int third = Photo1->Renders;
    Viewer->SetZoom(Viewer->Zoom() * 1.5);
    const QImage zoomed = Paint();
    EXPECT_EQ(Photo1->Renders, third);
    const TRect moved = Photo1->ClientAreaBox;
    EXPECT_NE(moved, box);
    EXPECT_EQ(zoomed.pixelColor(moved.Left + moved.Width() / 2, moved.Top + moved.Height() / 2),
              QColor(10, 200, 30));
}

// A partial repaint draws only inside its rectangle: outside it the buffer stays as it was, the inverting
// frame of a selected layer included; inside it equals a full paint.
TEST_F(ViewPaint, PartialRepaintLeavesTheRestAlone) {
    Viewer->SetCurrentLayer(Photo2);
    Photo1->SetInvalidContent(true);  // its frame is drawn with an inverting pen
    const QImage full = Paint();
    TIEBitmap& buffer = Viewer->BackBuffer();
    const TRect box = Photo1->ClientAreaBox;
    const TRect part(box.Left - 7, box.Top - 5, box.Left + 40, box.Top + 30);
    Viewer->PaintToEx(buffer, &part, true);
    const QImage after = buffer.ToQImage().copy();
    int differences = 0;
    for (int y = 0; y < full.height(); ++y) {
        for (int x = 0; x < full.width(); ++x) {
            differences += full.pixel(x, y) != after.pixel(x, y);
        }
    }
    EXPECT_EQ(differences, 0);
}

// The sheet colour: without a trim background the sheet colour lies over the media colour (its alpha
// mixing it in); with one, the media colour fills the view and the sheet colour the trim box.
TEST_F(ViewPaint, SheetColours) {
    Viewer->SetLayers(nullptr);
    Viewer->SetPages(nullptr);
    Viewer->SetMediaBoxColor(0xFFFFFFFF);
    Viewer->SetBackgroundColor(0x80000000);  // black at alpha 128 over white
    QImage image = Paint();
    const TPoint centre = Viewer->Bmp2Scr({1200, 600});
    // 255 + ((128 x 1024 x (0 - 255)) >> 18) = 255 - 128 = 127
    EXPECT_EQ(image.pixelColor(centre.X, centre.Y), QColor(127, 127, 127));
    Viewer->SetBackgroundColor(0xFF102030);
    Viewer->SetTrimBox({100, 100, 2300, 1100});
    Viewer->SetTrimBackground(true);
    image = Paint();
    EXPECT_EQ(image.pixelColor(centre.X, centre.Y), QColor(0x10, 0x20, 0x30));
    const TPoint edge = Viewer->Bmp2Scr({40, 40});
    EXPECT_EQ(image.pixelColor(edge.X, edge.Y), QColor(255, 255, 255));
}

// What the hit tests read: a client point inside a layer's turned corners on screen is a point where the
// layer lies in sheet pixels, at several zooms and rotations (points within two sheet pixels of an edge
// aside).
TEST_F(ViewPaint, ScreenCachesAgreeWithTheSheetHitTest) {
    Viewer->resize(500, 400);
    for (const double zoom : {20.0, 50.0, 100.0, 200.0}) {
        for (const int rotation : {0, 30, 90, 135}) {
            SCOPED_TRACE(testing::Message() << zoom << "% " << rotation << " deg");
            Photo1->SetRotation(0);
            Photo1->SetBoundRect({100, 100, 1000, 700});
            Photo1->FixResizeLayer();
            Photo1->Rotate(rotation);
            Viewer->SetZoom(zoom);
            const TPoint centre = Viewer->Bmp2Scr(Photo1->GetCenter());
            Viewer->SetViewXY(Viewer->ViewX() + centre.X - 250, Viewer->ViewY() + centre.Y - 200);
            Paint();
            const TIEDrawingInfo& info = Photo1->DrawingInfo;
            EXPECT_EQ(Photo1->ClientAreaBox,
                      TRect(Viewer->XBmp2Scr(Photo1->Left()), Viewer->YBmp2Scr(Photo1->Top()),
                            Viewer->XBmp2Scr(Photo1->Right()), Viewer->YBmp2Scr(Photo1->Bottom())));
            QPolygon polygon;
            for (const TPoint& p : info.RotatedDest) {
                polygon << QPoint(p.X, p.Y);
            }
            const double margin = std::max(2.0, 2 * zoom / 100);
            int checked = 0;
            for (int y = 0; y < 400; y += 7) {
                for (int x = 0; x < 500; x += 7) {
                    bool nearEdge = false;
                    for (int i = 0; i < 4; ++i) {
                        const QPointF a = polygon[i];
                        const QPointF b = polygon[(i + 1) % 4];
                        const QPointF d = b - a;
                        const double len = std::hypot(d.x(), d.y());
                        const double t =
                            std::clamp(((x - a.x()) * d.x() + (y - a.y()) * d.y()) / (len * len), 0.0, 1.0);
                        nearEdge |= std::hypot(x - (a.x() + t * d.x()), y - (a.y() + t * d.y())) < margin;
                    }
                    if (nearEdge) {
                        continue;
                    }
                    const TPoint sheet = Viewer->Scr2Bmp({x, y});
                    ASSERT_EQ(polygon.containsPoint(QPoint(x, y), Qt::OddEvenFill),
                              Photo1->LayerAt(sheet.X, sheet.Y))
                        << x << "," << y;
                    ++checked;
                }
            }
            EXPECT_GT(checked, 1000);
        }
    }
}

TEST_F(ViewPaint, DimensionLineLabels) {
    EXPECT_EQ(TAlbumViewer::PanelWidthLabel(1754, 300), QStringLiteral("148,50 mm"));
    EXPECT_EQ(TAlbumViewer::PanelWidthLabel(1200, 254), QStringLiteral("120,00 mm"));
    // 1000 px at 300 ppi: 84.67 mm; x 4 = 338.67, rounded 339, a quarter: 84.75.
    EXPECT_EQ(TAlbumViewer::PanelWidthLabel(1000, 300), QStringLiteral("84,75 mm"));
    // Only a cover's pages are named for their side; the inner pages 1 and 4 are pages like any other.
    EXPECT_EQ(TAlbumViewer::PanelLabel(-2, 1), QStringLiteral("PORTADA"));
    EXPECT_EQ(TAlbumViewer::PanelLabel(-1, 2), QStringLiteral("CONTRAPORTADA"));
    EXPECT_EQ(TAlbumViewer::PanelLabel(1, 0), QStringLiteral("(Página 1)"));
    EXPECT_EQ(TAlbumViewer::PanelLabel(4, 0), QStringLiteral("(Página 4)"));
    EXPECT_EQ(TAlbumViewer::PanelLabel(5, 0), QStringLiteral("(Página 5)"));
}

// The hatch styles lay the window library's 8 x 8 patterns from the buffer's origin: the lines in the
// background colour, white between them.
TEST_F(ViewPaint, HatchStyles) {
    const TAlphaColor colour = 0xFF204080;
    Viewer->SetBackground(colour);
    struct TCase {
        TIEBackgroundStyle Style;
        bool (*Line)(int x, int y);
    };
    const TCase cases[] = {
        {iebsHorizontal, [](int, int y) { return y % 8 == 3; }},
        {iebsVertical, [](int x, int) { return x % 8 == 4; }},
        {iebsFDiagonal, [](int x, int y) { return x % 8 == y % 8; }},
        {iebsBDiagonal, [](int x, int y) { return (x + y) % 8 == 7; }},
        {iebsCross, [](int x, int y) { return x % 8 == 4 || y % 8 == 3; }},
        {iebsDiagCross, [](int x, int y) { return x % 8 == y % 8 || (x + y) % 8 == 7; }},
    };
    for (const TCase& c : cases) {
        Viewer->SetBackgroundStyle(c.Style);
        const QImage image = Paint();
        // Above the sheet, where the crop box leaves room for the dimension line.
        ASSERT_LT(32, Viewer->YBmp2Scr(-36));
        int wrong = 0;
        for (int y = 8; y < 32; ++y) {
            for (int x = 96; x < 160; ++x) {
                const QRgb expected = c.Line(x, y) ? qRgb(0x20, 0x40, 0x80) : qRgb(255, 255, 255);
                wrong += (image.pixel(x, y) & 0xFFFFFF) != (expected & 0xFFFFFF);
            }
        }
        EXPECT_EQ(wrong, 0) << c.Style;
    }
}

// An empty photo box with a mask shows the mask's shape, and with a shadow the shape's shadow.
class ViewPlaceholder : public ::testing::Test {
protected:
    void SetUp() override {
        Layers = TAlbumObject::Create<TLayerList>(nullptr);
        Frame = TAlbumObject::Create<TFrameBox>(nullptr);
        Frame->SetBoundRect({100, 100, 200, 200});
        Frame->FixResizeLayer();
        Layers->Add(Frame);
        Viewer = std::make_unique<TAlbumViewer>();
        Viewer->SetOffScreenPaint(true);
        Viewer->resize(500, 400);
        Viewer->SetBackgroundStyle(iebsSolid);
        Viewer->SetBackgroundColor(0xFFFFFFFF);
        for (const TRect& box : {TRect(0, 0, 400, 300)}) {
            Viewer->SetTrimBox(box);
            Viewer->SetMediaBox(box);
            Viewer->SetCropBox(box);
        }
        Viewer->SetLayers(Layers);
        Viewer->Blank();
        Viewer->SetZoom(100);
    }
    void TearDown() override {
        Viewer.reset();
        TAlbumObject::Free(Layers);
    }
    // A 40 x 40 shape whose columns from AOpaqueFrom on are transparent.
    void SetShape(int AOpaqueTo) {
        TIEBitmap shape(40, 40, ie8g);
        shape.Fill(0);
        shape.FillRect(0, 0, AOpaqueTo - 1, 39, RGBToColor(255, 255, 255));
        TMemoryStream png;
        TImageEnIO(&shape).SaveToStream(png, ioPNG);
        png.SetPosition(0);
        auto* mask = TAlbumObject::Create<TFrameBoxMask>(nullptr);
        ASSERT_TRUE(mask->LoadFromStream(png));
        ASSERT_EQ(mask->BoundsRect(), TRect(0, 0, 40, 40));
        Frame->SetMask(mask);
    }
    // The red channel of a sheet point.
    int At(int x, int y) {
        const TPoint p = Viewer->Bmp2Scr({x, y});
        return qRed(Viewer->BackBuffer().ToQImage().pixel(p.X, p.Y));
    }
    void Paint() {
        Viewer->Relayout();
        Viewer->BackBuffer();
    }
    TLayerList* Layers = nullptr;
    TFrameBox* Frame = nullptr;
    std::unique_ptr<TAlbumViewer> Viewer;
};

TEST_F(ViewPlaceholder, MaskShapeAndShadow) {
    // Light grey $E0 at 220 of 255 over white: 255 - 31 x 220 / 255, about 228.
    SetShape(20);
    Paint();
    EXPECT_NEAR(At(120, 150), 228, 1) << "the shape's opaque half";
    EXPECT_EQ(At(180, 150), 255) << "the shape's transparent half";
    // With the default shadow (light from 120 degrees, 60 pixels away, radius 20) the shape's shadow falls
    // (30, 52) to the right and below, blurred; like the whole placeholder it shows inside the box only.
    Frame->SetShadow(TAlbumObject::Create<TLayerShadow>(nullptr));
    Paint();
    EXPECT_NEAR(At(120, 150), 228, 1);
    EXPECT_LT(At(165, 185), 128) << "in the shadow, on the transparent half";
    EXPECT_EQ(At(190, 115), 255) << "above the shadow";
    EXPECT_EQ(At(215, 185), 255) << "outside the box";
    // Repaints reuse the picture and show the same.
    const QImage first = Viewer->BackBuffer().ToQImage().copy();
    Paint();
    EXPECT_EQ(Viewer->BackBuffer().ToQImage(), first);
}

}  // namespace
}  // namespace brv
