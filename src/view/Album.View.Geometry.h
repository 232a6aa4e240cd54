// TAlbumViewGeometry: the geometry of the sheet editing canvas without any window. The content that is
// zoomed and scrolled is the sheet's media box; centring and fitting use the crop box. It holds the zoom,
// the view position (scroll offset into the zoomed content, screen pixels), the content extents and the
// render rectangles, and the lookup tables that turn every screen-to-sheet and sheet-to-screen conversion
// into one array read. The viewer widget feeds it the client size and the boxes and asks it everything
// else; tests drive it alone.
//
// Quantities (screen pixels unless said otherwise): W, H the media box size in sheet pixels; zx = ZoomX /
// 100, izx = 100 / ZoomX; ZZWW = Round(W zx), ZZHH the zoomed content size; OffX, OffY where the content's
// left and top edge lie in the client area (may be negative); ExtX, ExtY the visible content size; o1x,
// o1y the first visible sheet pixel, o2x, o2y the number of visible sheet pixels; rx, ry the drawn size.
//
// The tables are rebuilt only when the zoom, the drawn size or the media size change; scrolling only
// moves the windows into them. They do not exist while the internal bitmap has no area (a viewer that
// was never blanked) or would be unreasonably large; every map then takes its formula.
#pragma once

#include "rtl/Types.h"

#include <cstdint>
#include <vector>

namespace brv {

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TAlbumViewGeometry {
public:
    // The largest zoom a write takes, in per cent: beyond it the zoomed sheet's size no longer fits the
    // integers the view measures with.
    static constexpr double kMaxZoom = 10000;
    // Above this many entries a global table is not built (the maps take their formulas).
    static constexpr int64_t kMaxTableEntries = 1 << 24;

    // ---- Inputs
    // The boxes as the viewer reads them (an empty crop box is replaced by the media box, an empty media
    // box by (0, 0, 100, 100) when the extents are computed).
    TRect MediaBox{0, 0, 100, 100};
    TRect CropBox{0, 0, 100, 100};
    // The client area, and the whole control (border and scroll bars included).
    int ClientWidth = 50;
    int ClientHeight = 50;
    int Width = 105;
    int Height = 105;
    bool Center = true;
    TScrollStyle ScrollBars = ssBoth;
    // The size of the viewer's internal bitmap: without area no tables are built.
    int BitmapWidth = 0;
    int BitmapHeight = 0;

    // ---- State
    double ZoomX() const { return FZoomX; }
    double ZoomY() const { return FZoomY; }
    double zx() const { return FZoomD100X; }
    double zy() const { return FZoomD100Y; }
    double izx() const { return F100DZoomX; }
    double izy() const { return F100DZoomY; }
    // Sets the zoom of one or both axes with its derived factors; nothing else moves.
    void SetZoomFactors(double AZoomX, double AZoomY);
    int ViewX = 0;
    int ViewY = 0;
    int OffX = 0, OffY = 0, ExtX = 0, ExtY = 0, ZZWW = 0, ZZHH = 0;
    int o1x = 0, o1y = 0, o2x = 0, o2y = 0, rx = 0, ry = 0;

    // Media box width and height in sheet pixels.
    int W() const { return MediaBox.Width(); }
    int H() const { return MediaBox.Height(); }

    // ---- Derived state
    void ComputeExtents();
    void ComputeRenderRects();
    void RebuildLookupTables();
    bool HasTables() const { return FXScr2BmpSize > 0; }
    // Drops the tables (the next rebuild builds them afresh).
    void FreeTables();

    // The screen position where the sheet pixel under view position v begins.
    int SnapViewX(int v) const;
    int SnapViewY(int v) const;

    // ---- Maps between client pixels and sheet pixels
    int XScr2Bmp(int x) const;
    int YScr2Bmp(int y) const;
    int XBmp2Scr(int x) const;
    int YBmp2Scr(int y) const;
    TPoint Scr2Bmp(const TPoint& p) const { return {XScr2Bmp(p.X), YScr2Bmp(p.Y)}; }
    TPoint Bmp2Scr(const TPoint& p) const { return {XBmp2Scr(p.X), YBmp2Scr(p.Y)}; }
    // Relative to a layer box's left or top (the box given as its sheet rectangle); null box: as above.
    int XScr2Layer(const TRect* ALayer, int x) const;
    int YScr2Layer(const TRect* ALayer, int y) const;
    int XLayer2Scr(const TRect* ALayer, int x) const;
    int YLayer2Scr(const TRect* ALayer, int y) const;

    // ---- View position and zoom
    // The largest ViewX and ViewY.
    void GetMaxViewXY(int& mx, int& my) const;
    int ClampViewX(int v) const;
    int ClampViewY(int v) const;
    // Zoom both axes keeping the sheet point at the client centre in place; no update.
    void SetZoomNoUpdate(double v);
    void SetZoomXNoUpdate(double v);
    void SetZoomYNoUpdate(double v);
    // The view that puts sheet point (bx, by) under client point (x, y) at the current zoom, or at the
    // client centre with ACenter; not clamped.
    TPoint ViewForPoint(int bx, int by, int x, int y, bool ACenter) const;

    // ---- Fitting
    // The zoom at which the crop box fits the control less the border offsets on each side.
    double GetFitValue(int ox, int oy) const;
    void GetFitValues(int ox, int oy, double& fx, double& fy) const;
    // Min(Width / (W / 100), Height / (H / 100)).
    double GetIdealZoom() const;
    // The automatic zoom of Update against the client area less twice the offsets.
    double AutoZoom(bool AStretch, bool AShrink, int ox, int oy) const;

private:
    double FZoomX = 100, FZoomY = 100;
    double FZoomD100X = 1, F100DZoomX = 1, FZoomD100Y = 1, F100DZoomY = 1;

    // Global tables and the windows into them (start index and size).
    std::vector<int32_t> FGXScr2Bmp, FGYScr2Bmp, FGXBmp2Scr, FGYBmp2Scr;
    int FXScr2BmpStart = 0, FYScr2BmpStart = 0, FXBmp2ScrStart = 0, FYBmp2ScrStart = 0;
    int FXScr2BmpSize = 0, FYScr2BmpSize = 0, FXBmp2ScrSize = 0, FYBmp2ScrSize = 0;
    double FLutLastZoomX = -1, FLutLastZoomY = -1;
    int FLutLastFRX = -1, FLutLastFRY = -1, FLutLastW = -1, FLutLastH = -1;

    void PlaceWindows();
};

}  // namespace brv
