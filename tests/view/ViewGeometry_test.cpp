// The canvas geometry without a window: content extents and centring on the crop box, the lookup-table
// maps against a direct computation, the largest view, zooming about the client centre and about a point,
// fitting, and the print boxes with their inner box.
// labels: canvas
#include "view/Album.View.Boxes.h"
#include "view/Album.View.Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brv {
namespace {

// A geometry over a media box, with tables (the internal bitmap blanked), at a zoom and a client size.
TAlbumViewGeometry Make(TRect media, TRect crop, int cw, int ch, double zoom) {
    TAlbumViewGeometry g;
    g.MediaBox = media;
    g.CropBox = crop;
    g.ClientWidth = cw;
    g.ClientHeight = ch;
    g.Width = cw + 4;
    g.Height = ch + 4;
    g.BitmapWidth = g.BitmapHeight = 1;
    g.SetZoomFactors(zoom, zoom);
    g.ComputeExtents();
    g.ComputeRenderRects();
    g.RebuildLookupTables();
    return g;
}

void Refresh(TAlbumViewGeometry& g) {
    g.ComputeExtents();
    g.ComputeRenderRects();
    g.RebuildLookupTables();
}

TEST(ViewGeometry, SmallSheetIsCentredOnItsCropBox) {
    // Crop box: the media box grown by 50 on each side; at 50 % it is 550 x 300 screen pixels.
    const TAlbumViewGeometry g = Make({0, 0, 1000, 500}, {-50, -50, 1050, 550}, 800, 600, 50);
    EXPECT_EQ(g.OffX, (800 - 550) / 2 + 25);
    EXPECT_EQ(g.OffY, (600 - 300) / 2 + 25);
    EXPECT_EQ(g.ExtX, 500);
    EXPECT_EQ(g.ExtY, 250);
    EXPECT_EQ(g.ViewX, 0);
    int mx, my;
    g.GetMaxViewXY(mx, my);
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(my, 0);
}

TEST(ViewGeometry, WideCropBoxPushesTheVisibleRectangleInside) {
    // The client shows 1600 sheet pixels, centred on the media box from -300 to 1300; the crop box starts
    // at -200, so the visible rectangle moves right by 100 and the content starts 100 screen pixels in.
    const TAlbumViewGeometry g = Make({0, 0, 1000, 500}, {-200, 0, 1400, 500}, 800, 400, 50);
    EXPECT_EQ(g.OffX, 100);
    // Without centring the content sits at the left edge.
    TAlbumViewGeometry plain = Make({0, 0, 1000, 500}, {-200, 0, 1400, 500}, 800, 400, 50);
    plain.Center = false;
    Refresh(plain);
    EXPECT_EQ(plain.OffX, 0);
}

TEST(ViewGeometry, EmptyBoxesAreReplaced) {
    const TAlbumViewGeometry g = Make({}, {}, 400, 400, 100);
    EXPECT_EQ(g.MediaBox, TRect(0, 0, 100, 100));
    EXPECT_EQ(g.CropBox, TRect(0, 0, 100, 100));
    EXPECT_EQ(g.ZZWW, 100);
}

// Every visible sheet pixel maps to the screen and back as a direct computation says: a sheet pixel k
// begins at screen Trunc(k z) (zoom up to 100: the first sheet pixel on a screen pixel wins), or at the
// first screen pixel s with Trunc(s / z) = k above 100.
TEST(ViewGeometry, TableMapsAgreeWithDirectComputation) {
    for (const double zoom : {25.0, 50.0, 75.0, 100.0, 150.0, 200.0, 333.0}) {
        SCOPED_TRACE(zoom);
        TAlbumViewGeometry g = Make({0, 0, 400, 300}, {0, 0, 400, 300}, 2000, 2000, zoom);
        g.Center = false;
        Refresh(g);
        ASSERT_TRUE(g.HasTables());
        const double z = zoom / 100;
        for (int k = 0; k < 400 && k < g.o2x; ++k) {
            int first = -1;
            for (int s = 0; s <= int(400 * z) + 2; ++s) {
                const int sheet = zoom > 100 ? int(std::trunc(s * (100 / zoom))) : -1;
                if (zoom > 100 && sheet == k) {
                    first = s;
                    break;
                }
            }
            const int expected = zoom > 100 ? first : int(std::trunc(k * z));
            ASSERT_EQ(g.XBmp2Scr(k), expected) << k;
            // The screen pixel where k begins maps back to k, or (zoom below 100) to the first sheet pixel
            // that falls on the same screen pixel.
            const int back = g.XScr2Bmp(expected);
            if (zoom >= 100) {
                ASSERT_EQ(back, k);
            } else {
                ASSERT_LE(back, k);
                ASSERT_EQ(int(std::trunc(back * z)), expected);
            }
        }
    }
}

TEST(ViewGeometry, MapsWithoutTablesUseTheFormulas) {
    // The wizard's viewer is never blanked: no tables; the maps are the formulas.
    TAlbumViewGeometry g;
    g.MediaBox = {0, 0, 1000, 800};
    g.CropBox = g.MediaBox;
    g.ClientWidth = 300;
    g.ClientHeight = 200;
    g.SetZoomFactors(30, 30);
    Refresh(g);
    EXPECT_FALSE(g.HasTables());
    for (const int x : {0, 17, 150, 299}) {
        EXPECT_EQ(g.XScr2Bmp(x), int(std::trunc((x - g.OffX) * (100 / 30.0) + g.o1x)));
        EXPECT_NEAR(g.XBmp2Scr(g.XScr2Bmp(x)), x, 1);
    }
}

TEST(ViewGeometry, LargestViewAddsOneSheetPixelWhenScrolling) {
    // 1000 x 1000 at 100 % in 500 x 500: the range covers W + 1.
    TAlbumViewGeometry g = Make({0, 0, 1000, 1000}, {0, 0, 1000, 1000}, 500, 500, 100);
    int mx, my;
    g.GetMaxViewXY(mx, my);
    EXPECT_EQ(mx, 1001 - 500);
    EXPECT_EQ(my, 1001 - 500);
    // Wider than the control but not higher: still scrolls horizontally.
    g = Make({0, 0, 1000, 300}, {0, 0, 1000, 300}, 500, 400, 100);
    g.GetMaxViewXY(mx, my);
    EXPECT_EQ(mx, 1001 - 500);
    EXPECT_EQ(my, 0);
    // Without scroll bars the extra pixel is not added.
    g.ScrollBars = ssNone;
    g.GetMaxViewXY(mx, my);
    EXPECT_EQ(mx, 1000 - 500);
    // Clamping.
    EXPECT_EQ(g.ClampViewX(-5), 0);
    EXPECT_EQ(g.ClampViewX(1 << 30), mx);
}

TEST(ViewGeometry, ZoomKeepsTheClientCentre) {
    TAlbumViewGeometry g = Make({0, 0, 2000, 2000}, {0, 0, 2000, 2000}, 400, 400, 100);
    g.ViewX = 300;
    g.ViewY = 100;
    Refresh(g);
    const int bx = g.XScr2Bmp(200);
    const int by = g.YScr2Bmp(200);
    EXPECT_EQ(bx, 500);
    EXPECT_EQ(by, 300);
    g.SetZoomNoUpdate(200);
    Refresh(g);
    EXPECT_EQ(g.ViewX, 500 * 2 - 200);
    EXPECT_EQ(g.ViewY, 300 * 2 - 200);
    EXPECT_EQ(g.XScr2Bmp(200), bx);
    EXPECT_EQ(g.YScr2Bmp(200), by);
}

// Zooming about a point keeps the sheet pixel under it. The view starts where a sheet pixel starts, so at a
// zoom that gives sheet pixels of unequal screen widths the pixel under the point may be its neighbour.
TEST(ViewGeometry, ZoomAtKeepsThePointUnderTheCursor) {
    struct Case {
        double From, To;
        int X, Y;
    };
    for (const Case c : {Case{100, 200, 123, 77}, Case{100, 300, 399, 0}, Case{150, 173.3, 250, 310},
                         Case{200, 108, 10, 390}, Case{40, 800, 201, 199}, Case{100, 200, 124, 78},
                         Case{300, 100, 51, 52}}) {
        SCOPED_TRACE(testing::Message() << c.From << " -> " << c.To);
        TAlbumViewGeometry g = Make({0, 0, 3000, 2000}, {0, 0, 3000, 2000}, 400, 400, c.From);
        g.ViewX = g.ClampViewX(int(700 * c.From / 100));
        g.ViewY = g.ClampViewY(int(500 * c.From / 100));
        Refresh(g);
        const int bx = g.XScr2Bmp(c.X);
        const int by = g.YScr2Bmp(c.Y);
        g.SetZoomFactors(c.To, c.To);
        Refresh(g);
        const TPoint view = g.ViewForPoint(bx, by, c.X, c.Y, false);
        g.ViewX = g.ClampViewX(view.X);
        g.ViewY = g.ClampViewY(view.Y);
        Refresh(g);
        const int tolerance = c.To == std::trunc(c.To / 100) * 100 ? 0 : 1;
        EXPECT_NEAR(g.XScr2Bmp(c.X), bx, tolerance);
        EXPECT_NEAR(g.YScr2Bmp(c.Y), by, tolerance);
    }
}

TEST(ViewGeometry, FitValues) {
    TAlbumViewGeometry g = Make({0, 0, 2000, 1000}, {-100, -100, 2100, 1100}, 600, 400, 100);
    g.Width = 604;
    g.Height = 404;
    // The crop box, 2200 x 1200, in 604 - 2 x 2 by 404 - 2 x 2.
    EXPECT_DOUBLE_EQ(g.GetFitValue(2, 2), std::min(600 / 22.0, 400 / 12.0));
    EXPECT_DOUBLE_EQ(g.GetIdealZoom(), std::min(604 / 20.0, 404 / 10.0));
}

TEST(ViewBoxes, FallbacksAndFlags) {
    TAlbumViewBoxes boxes;
    for (const TRect& r : {boxes.CropBox(), boxes.BleedBox(), boxes.MediaBox(), boxes.TrimBox()}) {
        EXPECT_EQ(r, TRect(0, 0, 100, 100));
    }
    boxes.SetTrimBox({10, 10, 90, 90});
    boxes.SetMediaBox({0, 0, 100, 100});
    boxes.SetCropBox({});
    EXPECT_EQ(boxes.CropBox(), TRect(0, 0, 100, 100));
    boxes.SetMediaBox({});
    EXPECT_EQ(boxes.CropBox(), TRect(10, 10, 90, 90));
    boxes.SetBleedBox({});
    EXPECT_EQ(boxes.BleedBox(), TRect(10, 10, 90, 90));
    boxes.SetTrimBackground(true);
    EXPECT_EQ(boxes.BoxFlags(), uint32_t(TAlbumViewBoxes::bfTrimBox | TAlbumViewBoxes::bfTrimBackground));
}

TEST(ViewBoxes, InnerBox) {
    struct Case {
        int Ppi;
        TRect Trim, Bleed, Media, Inner;
    };
    const Case cases[] = {
        // Trim on the media box on every side: in by the bleed, at most 3 mm (30 px at 254 ppi).
        {254, {30, 30, 2030, 1030}, {0, 0, 2060, 1060}, {30, 30, 2030, 1030}, {60, 60, 2000, 1000}},
        // 300 ppi: 3 mm is 35 pixels; a 20-pixel bleed caps it at 20, a 50-pixel one at 35.
        {300, {20, 50, 1020, 1050}, {0, 0, 1070, 1100}, {20, 50, 1020, 1050}, {40, 85, 985, 1015}},
        // Sides away from the media box do not move; a side without bleed neither.
        {254, {100, 0, 900, 500}, {0, 0, 1000, 510}, {0, 0, 1000, 500}, {100, 0, 900, 490}},
    };
    for (const Case& c : cases) {
        TAlbumViewBoxes boxes;
        boxes.SetPixelsPerInch(c.Ppi);
        boxes.SetMediaBox(c.Media);
        boxes.SetBleedBox(c.Bleed);
        boxes.SetTrimBox(c.Trim);
        EXPECT_EQ(boxes.GetInnerBox(), c.Inner);
    }
    // The cache holds until the trim box is written again.
    TAlbumViewBoxes boxes;
    boxes.SetMediaBox({30, 30, 2030, 1030});
    boxes.SetBleedBox({0, 0, 2060, 1060});
    boxes.SetTrimBox({30, 30, 2030, 1030});
    const TRect inner = boxes.GetInnerBox();
    boxes.SetMediaBox({0, 0, 2060, 1060});
    EXPECT_EQ(boxes.GetInnerBox(), inner);
    boxes.SetTrimBox({30, 30, 2030, 1030});
    EXPECT_EQ(boxes.GetInnerBox(), TRect(30, 30, 2030, 1030));
}

}  // namespace
}  // namespace brv
