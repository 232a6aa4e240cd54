/*
 * Converts between sheet pixels and screen pixels for a zoomed and scrolled view, and works out
 * scroll limits and fitting zooms. The steps build on each other: SetZoomFactors, then
 * ComputeExtents for the zoomed size and offsets, ComputeRenderRects for the part drawn, and
 * RebuildLookupTables for the tables. The maps read the tables where these reach and use formulas
 * elsewhere. The zoom setters change the view position and the factors but not the extents or
 * tables, so the later steps must run again after them.
 */
#include "view/Album.View.Geometry.h"

#include "rtl/Math.h"

#include <algorithm>
#include <limits>

namespace brv {

namespace {

// A zoomed length as an integer, held inside the integer range whatever the zoom.
int ClampToInt(double v) {
    // A quarter of the integer range, 536870911, so that adding up to four such values cannot
    // overflow.
    constexpr double top = std::numeric_limits<int>::max() / 4;
    return static_cast<int>(std::clamp(v, -top, top));
}

int RoundI(double v) {
    // The inner clamp keeps huge values within 64-bit range before rounding; ClampToInt then
    // narrows the result.
    return ClampToInt(static_cast<double>(Round(std::clamp(v, -1e12, 1e12))));
}

int TruncI(double v) {
    return ClampToInt(static_cast<double>(Trunc(std::clamp(v, -1e12, 1e12))));
}

}  // namespace

// Keeps each zoom in percent with its factor and inverse: zoom 50 gives 0.5 and 2. Neither zoom
// may be zero, as both are divisors.
void TAlbumViewGeometry::SetZoomFactors(double AZoomX, double AZoomY) {
    FZoomX = AZoomX;
    FZoomY = AZoomY;
    FZoomD100X = AZoomX / 100;
    F100DZoomX = 100 / AZoomX;
    FZoomD100Y = AZoomY / 100;
    F100DZoomY = 100 / AZoomY;
}

// ---- Extents and render rectangles

void TAlbumViewGeometry::ComputeExtents() {
    // The media box is settled first because an empty crop box takes its value.
    if (MediaBox.IsEmpty()) {
        MediaBox = TRect(0, 0, 100, 100);
    }
    if (CropBox.IsEmpty()) {
        CropBox = MediaBox;
    }
    ZZWW = RoundI(W() * zx());
    ZZHH = RoundI(H() * zy());
    OffX = 0;
    OffY = 0;
    const int cw = ClientWidth;
    const int ch = ClientHeight;
    ExtX = std::min(ZZWW, cw);
    ExtY = std::min(ZZHH, ch);
    // Without centring the sheet starts at the client's corner, with both offsets 0.
    if (!Center) {
        return;
    }
    // The visible rectangle in sheet pixels, centred on the media box.
    TRect v(0, 0, RoundI(cw * izx()), RoundI(ch * izy()));
    const TPoint mc = MediaBox.CenterPoint();
    const TPoint vc = v.CenterPoint();
    v.Offset(mc.X - vc.X, mc.Y - vc.Y);
    const int cropW = RoundI(CropBox.Width() * zx());
    const int cropH = RoundI(CropBox.Height() * zy());
    if (cropW < cw) {
        // Centres the crop box, not the sheet. With a client of 1000, zoom 50 and a crop box from
        // 100 with width 1200, the offset is 200 - 50 = 150, and the crop's left edge lands at
        // 200.
        OffX = (cw - cropW) / 2 - RoundI(CropBox.Left * zx());
    } else if (ZZWW < cw) {
        // Here the crop box fills the client but the zoomed sheet does not. The visible rectangle
        // is pushed back inside the crop box, and its left edge then becomes screen position 0.
        if (v.Left < CropBox.Left) {
            v.Offset(CropBox.Left - v.Left, 0);
        } else if (v.Right > CropBox.Right) {
            v.Offset(-(v.Right - CropBox.Right), 0);
        }
        OffX = -RoundI(v.Left * zx());
    }
    if (cropH < ch) {
        OffY = (ch - cropH) / 2 - RoundI(CropBox.Top * zy());
    } else if (ZZHH < ch) {
        if (v.Top < CropBox.Top) {
            v.Offset(0, CropBox.Top - v.Top);
        } else if (v.Bottom > CropBox.Bottom) {
            v.Offset(0, -(v.Bottom - CropBox.Bottom));
        }
        OffY = -RoundI(v.Top * zy());
    }
}

void TAlbumViewGeometry::ComputeRenderRects() {
    // o1x and o1y become the first sheet pixel drawn, o2x and o2y the number of sheet pixels, rx
    // and ry the screen size they cover. An axis with zoomed size 0 keeps zeros for the sheet
    // part.
    o1x = o1y = o2x = o2y = 0;
    const int w = W();
    const int h = H();
    if (ZZWW != 0) {
        const int vx = SnapViewX(ViewX);
        // Scroll position 500 on a sheet of 1000 pixels zoomed to 2000 gives sheet pixel 250.
        o1x = RoundI(double(vx) * w / ZZWW);
        o2x = RoundI(double(ExtX) * w / ZZWW);
        // Start and length may both round up and together pass the sheet's edge by one.
        if (o1x + o2x > w) {
            --o2x;
        }
    }
    if (ZZHH != 0) {
        const int vy = SnapViewY(ViewY);
        o1y = RoundI(double(vy) * h / ZZHH);
        o2y = RoundI(double(ExtY) * h / ZZHH);
        if (o1y + o2y > h) {
            --o2y;
        }
    }
    if (ZoomX() > 100) {
        rx = TruncI(o2x * zx());
        // Whole sheet pixels may leave a gap at the edge. At zoom 300 an extent of 1000 gives 333
        // pixels covering 999, so one more is taken if the sheet has it, and rx becomes 1002,
        // beyond the extent.
        if (rx < ExtX && o1x + o2x + 1 <= w) {
            ++o2x;
            rx = TruncI(o2x * zx());
        }
    } else {
        rx = ExtX;
    }
    if (ZoomY() > 100) {
        ry = TruncI(o2y * zy());
        if (ry < ExtY && o1y + o2y + 1 <= h) {
            ++o2y;
            ry = TruncI(o2y * zy());
        }
    } else {
        ry = ExtY;
    }
}

// ---- Lookup tables

void TAlbumViewGeometry::FreeTables() {
    FGXScr2Bmp.clear();
    FGYScr2Bmp.clear();
    FGXBmp2Scr.clear();
    FGYBmp2Scr.clear();
    // Sizes of 0 make each table test in the maps fail, which sends them to the formulas.
    FXScr2BmpSize = FYScr2BmpSize = FXBmp2ScrSize = FYBmp2ScrSize = 0;
    FXScr2BmpStart = FYScr2BmpStart = FXBmp2ScrStart = FYBmp2ScrStart = 0;
    // No real zoom or size is -1, so the next RebuildLookupTables builds anew.
    FLutLastZoomX = FLutLastZoomY = -1;
    FLutLastFRX = FLutLastFRY = FLutLastW = FLutLastH = -1;
}

namespace {

// Fills one axis: screen-to-sheet entries hold the first sheet pixel that falls on a screen pixel (zoom up
// to 100) or the sheet pixel a screen pixel shows (above 100); sheet-to-screen entries the first screen
// pixel of a sheet pixel.
void FillAxis(std::vector<int32_t>& scr2bmp, std::vector<int32_t>& bmp2scr, double zoom, double z, double iz,
              int j, int size) {
    const int last = std::max(size - 1, 0);
    if (zoom > 100) {
        // Runs downward so that the lowest screen pixel is written last and stays. At zoom 200,
        // screen pixels 3 and 2 both show sheet pixel 1, whose entry ends as 2.
        for (int s = j; s >= 0; --s) {
            const int k = static_cast<int>(Trunc(s * iz));
            if (k < static_cast<int>(bmp2scr.size())) {
                bmp2scr[k] = s;
            }
            // Screen pixels past the sheet's end are given its last pixel.
            scr2bmp[s] = std::min(k, last);
        }
    } else {
        // Also downward: at zoom 50, sheet pixels 5 and 4 both fall on screen pixel 2, whose entry
        // ends as 4.
        for (int k = static_cast<int>(Trunc((j + 1) * iz)); k >= 0; --k) {
            const int s = static_cast<int>(Trunc(k * z));
            bmp2scr[k] = s;
            if (s < static_cast<int>(scr2bmp.size())) {
                scr2bmp[s] = std::min(k, last);
            }
        }
    }
}

}  // namespace

void TAlbumViewGeometry::RebuildLookupTables() {
    if (ZoomX() != FLutLastZoomX || ZoomY() != FLutLastZoomY || rx != FLutLastFRX || ry != FLutLastFRY ||
        W() != FLutLastW || H() != FLutLastH) {
        FreeTables();
        // Leaving here keeps the keys at -1, so the next call tries again; until then the formulas
        // serve.
        if (rx <= 0 || ry <= 0 || BitmapWidth <= 0 || BitmapHeight <= 0) {
            return;
        }
        // The tables span the whole zoomed sheet plus one view, so scrolling only moves a window
        // over them. The sums are 64-bit because two large extents could overflow an int.
        const int64_t j = int64_t(ZZWW) + rx;
        const int64_t i = int64_t(ZZHH) + ry;
        // FillAxis starts its sheet index at this truncated value for zooms up to 100; the 2 added
        // keeps that index inside the table.
        const int64_t xb = Trunc((j + 1) * izx()) + 2;
        const int64_t yb = Trunc((i + 1) * izy()) + 2;
        // A zoomed sheet whose tables would not fit sensibly in memory is mapped by the formulas.
        if (j + 2 > kMaxTableEntries || i + 2 > kMaxTableEntries || xb > kMaxTableEntries ||
            yb > kMaxTableEntries) {
            return;
        }
        FGXScr2Bmp.assign(j + 2, 0);
        FGYScr2Bmp.assign(i + 2, 0);
        FGXBmp2Scr.assign(xb, 0);
        FGYBmp2Scr.assign(yb, 0);
        FillAxis(FGXScr2Bmp, FGXBmp2Scr, ZoomX(), zx(), izx(), static_cast<int>(j), W());
        FillAxis(FGYScr2Bmp, FGYBmp2Scr, ZoomY(), zy(), izy(), static_cast<int>(i), H());
        // These sizes describe the window that the maps may read, not the length of the tables.
        FXScr2BmpSize = rx;
        FYScr2BmpSize = ry;
        FXBmp2ScrSize = TruncI(rx * izx());
        FYBmp2ScrSize = TruncI(ry * izy());
        FLutLastZoomX = ZoomX();
        FLutLastZoomY = ZoomY();
        FLutLastFRX = rx;
        FLutLastFRY = ry;
        FLutLastW = W();
        FLutLastH = H();
    }
    // Runs even when the tables are kept, because a scroll changes the window starts without
    // changing the keys above.
    PlaceWindows();
}

void TAlbumViewGeometry::PlaceWindows() {
    if (FXScr2BmpSize <= 0) {
        return;
    }
    // The start of the screen windows is clamped so that every read stays inside the global tables.
    const int vx = std::clamp(SnapViewX(ViewX), 0, static_cast<int>(FGXScr2Bmp.size()) - 1);
    const int vy = std::clamp(SnapViewY(ViewY), 0, static_cast<int>(FGYScr2Bmp.size()) - 1);
    FXScr2BmpStart = vx;
    FYScr2BmpStart = vy;
    // When o1x agrees with the table, the start is 0 and entry 0 stands for sheet pixel o1x. At
    // zoom 50 with o1x 200, sheet pixel 210 reads entry 10 and lands 5 pixels right of OffX.
    FXBmp2ScrStart = std::max(0, FGXScr2Bmp[vx] - o1x);
    FYBmp2ScrStart = std::max(0, FGYScr2Bmp[vy] - o1y);
}

// Moves a scroll position back to the first screen pixel of its sheet pixel: at zoom 200, 7 shows
// sheet pixel 3 and becomes 6. Negative positions become 0; positions outside the table window
// come back unchanged.
int TAlbumViewGeometry::SnapViewX(int v) const {
    v = std::max(v, 0);
    if (v < ZZWW && FXScr2BmpSize > 0 && v < FXScr2BmpSize) {
        return FGXBmp2Scr[FGXScr2Bmp[v]];
    }
    return v;
}

int TAlbumViewGeometry::SnapViewY(int v) const {
    v = std::max(v, 0);
    if (v < ZZHH && FYScr2BmpSize > 0 && v < FYScr2BmpSize) {
        return FGYBmp2Scr[FGYScr2Bmp[v]];
    }
    return v;
}

// ---- Maps

int TAlbumViewGeometry::XScr2Bmp(int x) const {
    const int d = x - OffX;
    if (d >= 0 && d < FXScr2BmpSize && FXScr2BmpStart + d < static_cast<int>(FGXScr2Bmp.size())) {
        return FGXScr2Bmp[FXScr2BmpStart + d];
    }
    // Serves points outside the window and views without tables. It goes on past the sheet's
    // edges, so the result can be negative or beyond the last pixel.
    return TruncI(d * izx() + o1x);
}

int TAlbumViewGeometry::YScr2Bmp(int y) const {
    const int d = y - OffY;
    if (d >= 0 && d < FYScr2BmpSize && FYScr2BmpStart + d < static_cast<int>(FGYScr2Bmp.size())) {
        return FGYScr2Bmp[FYScr2BmpStart + d];
    }
    return TruncI(d * izy() + o1y);
}

int TAlbumViewGeometry::XBmp2Scr(int x) const {
    const int d = x - o1x;
    if (d >= 0 && d < FXBmp2ScrSize && FXBmp2ScrStart + d < static_cast<int>(FGXBmp2Scr.size())) {
        return OffX + FGXBmp2Scr[FXBmp2ScrStart + d];
    }
    // The scroll start is rounded to a whole sheet pixel before zooming. At zoom 50 and scroll
    // 100, sheet pixel 210 gives (210 - 200) * 0.5, again 5 pixels from OffX.
    return RoundI(OffX + (RoundI(-SnapViewX(ViewX) * izx()) + double(x)) * zx());
}

int TAlbumViewGeometry::YBmp2Scr(int y) const {
    const int d = y - o1y;
    if (d >= 0 && d < FYBmp2ScrSize && FYBmp2ScrStart + d < static_cast<int>(FGYBmp2Scr.size())) {
        return OffY + FGYBmp2Scr[FYBmp2ScrStart + d];
    }
    return RoundI(OffY + (RoundI(-SnapViewY(ViewY) * izy()) + double(y)) * zy());
}

int TAlbumViewGeometry::XScr2Layer(const TRect* ALayer, int x) const {
    if (ALayer == nullptr) {
        return XScr2Bmp(x);
    }
    // A layer without width has no pixels to map to and answers 0.
    if (ALayer->Right == ALayer->Left) {
        return 0;
    }
    // The layer's left edge is taken off in screen pixels before the map; XLayer2Scr adds the same
    // amount after it.
    return XScr2Bmp(x - TruncI(ALayer->Left * zx()));
}

int TAlbumViewGeometry::YScr2Layer(const TRect* ALayer, int y) const {
    if (ALayer == nullptr) {
        return YScr2Bmp(y);
    }
    if (ALayer->Bottom == ALayer->Top) {
        return 0;
    }
    return YScr2Bmp(y - TruncI(ALayer->Top * zy()));
}

int TAlbumViewGeometry::XLayer2Scr(const TRect* ALayer, int x) const {
    return ALayer == nullptr ? XBmp2Scr(x) : XBmp2Scr(x) + TruncI(ALayer->Left * zx());
}

int TAlbumViewGeometry::YLayer2Scr(const TRect* ALayer, int y) const {
    return ALayer == nullptr ? YBmp2Scr(y) : YBmp2Scr(y) + TruncI(ALayer->Top * zy());
}

// ---- View and zoom

void TAlbumViewGeometry::GetMaxViewXY(int& mx, int& my) const {
    int a = TruncI(W() * zx());
    int b = TruncI(H() * zy());
    if (ZoomX() != ZoomY()) {
        // A sheet clearly larger than the client gets one more sheet pixel of scroll length: 1000
        // pixels at zoom 300 give 3003 instead of 3000. With unequal zooms each axis decides for
        // itself; with equal zooms both grow together, and only if scroll bars are in use.
        if (a > ClientWidth + 10) {
            a = TruncI((W() + 1) * zx());
        }
        if (b > ClientHeight + 10) {
            b = TruncI((H() + 1) * zy());
        }
    } else if ((a > ClientWidth + 10 || b > ClientHeight + 10) && ScrollBars != ssNone) {
        a = TruncI((W() + 1) * zx());
        b = TruncI((H() + 1) * zy());
    }
    mx = my = 0;
    if (a < 1 || b < 1) {
        return;
    }
    mx = a - ClientWidth;
    my = b - ClientHeight;
    // An overshoot that still falls on sheet pixel 0 is less than one pixel of scrolling and is
    // dropped.
    if (mx < 0 || XScr2Bmp(mx) == 0) {
        mx = 0;
    }
    if (my < 0 || YScr2Bmp(my) == 0) {
        my = 0;
    }
    if (ZoomX() != ZoomY()) {
        if (a <= Width) {
            mx = 0;
        }
        if (b <= Height) {
            my = 0;
        }
    } else if (a <= Width && b <= Height) {
        mx = my = 0;
    }
}

int TAlbumViewGeometry::ClampViewX(int v) const {
    int mx, my;
    GetMaxViewXY(mx, my);
    // GetMaxViewXY gives no limit below 0, so the bounds are in the order std::clamp requires.
    return std::clamp(v, 0, mx);
}

int TAlbumViewGeometry::ClampViewY(int v) const {
    int mx, my;
    GetMaxViewXY(mx, my);
    return std::clamp(v, 0, my);
}

void TAlbumViewGeometry::SetZoomNoUpdate(double v) {
    const int hw = ClientWidth >> 1;
    const int hh = ClientHeight >> 1;
    // Finds the sheet point in the middle of the client, which must happen before the factors
    // change. With a client of 1000, scroll 500, no offset and zoom 100, it is 1000; at zoom 200
    // the scroll becomes 2000 - 500 = 1500 and the point stays in the middle.
    const int64_t cx = Round((hw + ViewX - OffX) * izx());
    const int64_t cy = Round((hh + ViewY - OffY) * izy());
    SetZoomFactors(v, v);
    int mx, my;
    // Asked after the new factors are set, so that the limits belong to the new zoom.
    GetMaxViewXY(mx, my);
    ViewX = std::clamp(TruncI(cx * v / 100 - hw), 0, mx);
    ViewY = std::clamp(TruncI(cy * v / 100 - hh), 0, my);
}

void TAlbumViewGeometry::SetZoomXNoUpdate(double v) {
    // Keeps the horizontal middle in place; the vertical position and zoom are left alone.
    const int hw = ClientWidth >> 1;
    const int64_t cx = Round((hw + ViewX - OffX) * izx());
    int mx, my;
    GetMaxViewXY(mx, my);
    ViewX = std::clamp(TruncI(cx * v / 100 - hw), 0, mx);
    SetZoomFactors(v, ZoomY());
}

void TAlbumViewGeometry::SetZoomYNoUpdate(double v) {
    const int hh = ClientHeight >> 1;
    const int64_t cy = Round((hh + ViewY - OffY) * izy());
    int mx, my;
    GetMaxViewXY(mx, my);
    ViewY = std::clamp(TruncI(cy * v / 100 - hh), 0, my);
    SetZoomFactors(ZoomX(), v);
}

TPoint TAlbumViewGeometry::ViewForPoint(int bx, int by, int x, int y, bool ACenter) const {
    const double z = ZoomX() / 100;
    if (ACenter) {
        // Sheet pixel 1000 at zoom 50 in a client of 800 needs scroll 500 - 400 = 100. Neither
        // result is held to the scroll limits here.
        return {TruncI(bx * z - ClientWidth / 2), TruncI(by * z - ClientHeight / 2)};
    }
    // The point lands in the middle of the zoomed sheet pixel, so that the pixel stays under it.
    return {TruncI(bx * z - x + z / 2), TruncI(by * z - y + z / 2)};
}

// ---- Fitting

void TAlbumViewGeometry::GetFitValues(int ox, int oy, double& fx, double& fy) const {
    const TRect crop = CropBox.IsEmpty() ? MediaBox : CropBox;
    // The margin counts on both sides: a width of 820, a margin of 10 and a crop of 1600 give 800
    // / 16 = zoom 50. A crop without size gives 100.
    fx = crop.Width() > 0 ? (Width - 2 * ox) / (crop.Width() / 100.0) : 100;
    fy = crop.Height() > 0 ? (Height - 2 * oy) / (crop.Height() / 100.0) : 100;
}

double TAlbumViewGeometry::GetFitValue(int ox, int oy) const {
    double fx, fy;
    GetFitValues(ox, oy, fx, fy);
    // The smaller zoom is the one at which both sides fit.
    return std::min(fx, fy);
}

double TAlbumViewGeometry::GetIdealZoom() const {
    if (W() <= 0 || H() <= 0) {
        return 100;
    }
    // Measures the whole sheet without margins, unlike GetFitValue, which uses the crop box.
    return std::min(Width / (W() / 100.0), Height / (H() / 100.0));
}

double TAlbumViewGeometry::AutoZoom(bool AStretch, bool AShrink, int ox, int oy) const {
    const double bw = W();
    const double bh = H();
    const double cw = ClientWidth - 2 * ox;
    const double ch = ClientHeight - 2 * oy;
    // Stops before the divisions below and when the margins use up the client.
    if (bw <= 0 || bh <= 0 || cw <= 0 || ch <= 0) {
        return 100;
    }
    const double fit = GetFitValue(ox, oy);
    // The axis with the larger sheet-to-client ratio decides. A sheet of 2000 x 500 in 1000 x 1000
    // compares 2 with 0.5, so the width decides: it is too large, and the fit applies only with
    // AShrink. A sheet of exactly the client's size counts as one to stretch.
    if (bw / cw > bh / ch) {
        return cw < bw ? (AShrink ? fit : 100) : (AStretch ? fit : 100);
    }
    return ch < bh ? (AShrink ? fit : 100) : (AStretch ? fit : 100);
}

}  // namespace brv
