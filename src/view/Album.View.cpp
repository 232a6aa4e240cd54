/*
 * Runs an album view inside a Qt scroll area, drawing through a back buffer that is copied to the
 * window. Nearly each setter stores its value and calls Relayout, which copies the current sizes
 * into FGeometry, settles zoom, view position and scroll bars, and then marks the buffer stale.
 * The next paint event redraws the buffer and copies it to the viewport, with decorator overlays
 * on top. Two counters hold work back: FUpdateLocked makes Relayout return at once, while
 * FLockPaint only stops paintEvent from drawing the album. FGeometry works on copied inputs, so
 * SyncGeometryInputs has to run before it is asked for limits or fits.
 */
#include "view/Album.View.h"
#include "view/AlbumViewer.Cursors.h"

#include "album/Album.Layers.FrameBox.h"
#include "rtl/Math.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace brv {

// The empty bodies are defaults: a decorator that leaves one of them as it is adds nothing at that
// stage of the drawing.
void IAlbumViewDecorator::DrawLayerInfo(TAlbumViewer&, TIEBitmap&, QPainter&, TLayer*) {}
void IAlbumViewDecorator::DrawMoveGadget(TAlbumViewer&, TIEBitmap&, QPainter&, TLayer*) {}
void IAlbumViewDecorator::DrawGrips(TAlbumViewer&, TIEBitmap&, QPainter&, TLayer*) {}
void IAlbumViewDecorator::DrawCornerMarks(TAlbumViewer&, TIEBitmap&, QPainter&, TLayer*) {}
void IAlbumViewDecorator::DrawDelta(TAlbumViewer&, TIEBitmap&, QPainter&) {}
void IAlbumViewDecorator::DrawWindowOverlays(TAlbumViewer&, QPainter&) {}

TAlbumViewer::TAlbumViewer(QWidget* AParent) : QAbstractScrollArea(AParent) {
    // While the lock is held Relayout returns at once, so a layout request raised by the setters
    // below is dropped. The UnLockUpdate at the end runs a single layout, when the back buffer and
    // the size are in place.
    LockUpdate();
    FBackBuffer = std::make_unique<TIEBitmap>(10, 10, ie24RGB);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The copy from the back buffer covers the damaged area, so Qt is told not to erase the
    // viewport first, which would flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    // The hover cursors need the moves without a button.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAcceptDrops(true);
    RegisterViewerCursors();
    resize(105, 105);
    UnLockUpdate();
}

TAlbumViewer::~TAlbumViewer() {
    FBackBuffer.reset();
}

// ---- Sizes and inputs

int TAlbumViewer::ClientWidth() const {
    // For off-screen painting the whole widget counts as the client area, so the frame and the
    // scroll bars take no space from the picture.
    return FOffScreenPaint ? width() : viewport()->width();
}

int TAlbumViewer::ClientHeight() const {
    return FOffScreenPaint ? height() : viewport()->height();
}

// FGeometry keeps plain copies and does not notice a resize or a new media box by itself. Call
// this before asking it for limits, clamped positions or fit values, or the answers belong to the
// old size.
void TAlbumViewer::SyncGeometryInputs() {
    FGeometry.MediaBox = FBoxes.MediaBox();
    FGeometry.CropBox = FBoxes.CropBox();
    FGeometry.ClientWidth = ClientWidth();
    FGeometry.ClientHeight = ClientHeight();
    FGeometry.Width = width();
    FGeometry.Height = height();
    FGeometry.BitmapWidth = FBitmapWidth;
    FGeometry.BitmapHeight = FBitmapHeight;
}

void TAlbumViewer::ComputeExtents() {
    SyncGeometryInputs();
    FGeometry.ComputeExtents();
}

void TAlbumViewer::RebuildLookupTables() {
    FGeometry.BitmapWidth = FBitmapWidth;
    FGeometry.BitmapHeight = FBitmapHeight;
    FGeometry.RebuildLookupTables();
}

// The area of the viewport that the album covers, built from offset and size: OffX 10 with rx 200
// gives Left 10 and Right 210.
TRect TAlbumViewer::ViewRect() const {
    return Bounds(FGeometry.OffX, FGeometry.OffY, FGeometry.rx, FGeometry.ry);
}

// A null layer is passed on as a null rectangle, otherwise the layer's bounding rectangle is the
// reference for the conversion. The other three conversions below follow the same pattern.
int TAlbumViewer::XScr2Layer(TLayer* ALayer, int x) const {
    if (ALayer == nullptr) {
        return FGeometry.XScr2Layer(nullptr, x);
    }
    const TRect r = ALayer->BoundRect();
    return FGeometry.XScr2Layer(&r, x);
}

int TAlbumViewer::YScr2Layer(TLayer* ALayer, int y) const {
    if (ALayer == nullptr) {
        return FGeometry.YScr2Layer(nullptr, y);
    }
    const TRect r = ALayer->BoundRect();
    return FGeometry.YScr2Layer(&r, y);
}

int TAlbumViewer::XLayer2Scr(TLayer* ALayer, int x) const {
    if (ALayer == nullptr) {
        return FGeometry.XLayer2Scr(nullptr, x);
    }
    const TRect r = ALayer->BoundRect();
    return FGeometry.XLayer2Scr(&r, x);
}

int TAlbumViewer::YLayer2Scr(TLayer* ALayer, int y) const {
    if (ALayer == nullptr) {
        return FGeometry.YLayer2Scr(nullptr, y);
    }
    const TRect r = ALayer->BoundRect();
    return FGeometry.YLayer2Scr(&r, y);
}

// Recomputes before it reads, so the caller gets current values even if nothing was laid out since
// the last change. The Dst values are the place and size in the view, the Src values the matching
// source area.
void TAlbumViewer::GetRenderRectangles(int& xDst, int& yDst, int& dxDst, int& dyDst, int& xSrc, int& ySrc,
                                       int& dxSrc, int& dySrc) {
    ComputeRenderRects();
    RebuildLookupTables();
    xDst = FGeometry.OffX;
    yDst = FGeometry.OffY;
    dxDst = FGeometry.rx;
    dyDst = FGeometry.ry;
    xSrc = FGeometry.o1x;
    ySrc = FGeometry.o1y;
    dxSrc = FGeometry.o2x;
    dySrc = FGeometry.o2y;
}

// ---- Update cycle

void TAlbumViewer::BorderOffsets(bool AHalfX, bool AHalfY, int& ox, int& oy) const {
    // Gives the margin to keep free on one side of each axis. The three shadow styles use a fixed
    // margin. Otherwise a half flag takes half of what frame and scroll bars use up, so a width of
    // 500 with a client width of 483 gives 8 by integer division; without the flag only the frame
    // width counts.
    switch (FBackgroundStyle) {
        case iebsCropped:
            ox = oy = 2;
            return;
        case iebsCropShadow:
            ox = oy = 5;
            return;
        case iebsSoftShadow:
            ox = oy = 9;
            return;
        default:
            break;
    }
    const int border = FBorderStyle == bsNone ? 0 : frameWidth();
    ox = AHalfX ? (width() - ClientWidth()) / 2 : border;
    oy = AHalfY ? (height() - ClientHeight()) / 2 : border;
}

void TAlbumViewer::Relayout() {
    // Requests made while locked are dropped, not queued, so whoever holds the lock has to lay out
    // at the end. The same test drops requests from an OnViewChange handler that calls a setter
    // during the layout.
    if (FUpdateLocked > 0 || FInsideUpdate) {
        return;
    }
    FInsideUpdate = true;
    try {
        SyncGeometryInputs();
        const TRect media = FBoxes.MediaBox();
        if ((FAutoStretch || FAutoShrink || FAutoFit) && !media.IsEmpty()) {
            int ox, oy;
            BorderOffsets(true, true, ox, oy);
            // A media box of at most 1 by 1 stays at 100 percent, because fitting a single pixel
            // to a 500 pixel view would ask for 50000 percent.
            double z = 100;
            if (media.Width() > 1 || media.Height() > 1) {
                // Auto fit acts as stretch and shrink together: it may enlarge as well as reduce,
                // while the other two flags each allow one direction.
                z = FGeometry.AutoZoom(FAutoStretch || FAutoFit, FAutoShrink || FAutoFit, ox, oy);
            }
            z = std::clamp(z, 1.0, TAlbumViewGeometry::kMaxZoom);
            FGeometry.SetZoomFactors(z, z);
            ComputeRenderRects();
            RebuildLookupTables();
            NotifyViewChange(1);
        }
        // Each pass pulls the view position back into range, so a ViewX of 300 with a new maximum
        // of 250 becomes 250, and then sets the scroll bars. The limit of two passes keeps bars
        // that switch each other on and off from looping forever.
        for (int pass = 0; pass < 2; ++pass) {
            const int cw = ClientWidth();
            const int ch = ClientHeight();
            SyncGeometryInputs();
            int mx, my;
            FGeometry.GetMaxViewXY(mx, my);
            const int vx = std::min(FGeometry.ViewX, mx);
            const int vy = std::min(FGeometry.ViewY, my);
            if (vx != FGeometry.ViewX || vy != FGeometry.ViewY) {
                FGeometry.ViewX = vx;
                FGeometry.ViewY = vy;
                NotifyViewChange(0);
            }
            LayoutScrollBars();
            // Scroll bars that appeared or went change the client area: once more with the new size.
            if (cw == ClientWidth() && ch == ClientHeight()) {
                break;
            }
        }
        // Computed once more after the loop, because the bars may have changed the client size
        // since the last synchronisation.
        ComputeExtents();
        ComputeRenderRects();
        RebuildLookupTables();
        // The two flags differ: FDBToDraw says that the buffer content is stale,
        // FFullUpdateRequest makes paintEvent ignore the damaged rectangle and redraw the whole
        // client area. They are set even when FBlockPaint holds back the update call, so the next
        // paint catches up.
        FDBToDraw = true;
        FFullUpdateRequest = true;
        if (!FBlockPaint) {
            viewport()->update();
        }
    } catch (...) {
    }
    // Also reached after an exception, which ends in the handler above. If the flag stayed set,
    // each later Relayout would return without doing anything.
    FInsideUpdate = false;
}

void TAlbumViewer::RelayoutNoPaint() {
    // The old value is restored instead of false, so a call made while painting is already blocked
    // does not lift that block.
    const bool blocked = FBlockPaint;
    FBlockPaint = true;
    Relayout();
    FBlockPaint = blocked;
}

void TAlbumViewer::UpdateRect(const TRect& ARect) {
    // FFullUpdateRequest is left alone on purpose of the partial redraw: if it is not already set,
    // paintEvent redraws just the damaged part of the buffer.
    FDBToDraw = true;
    viewport()->update(QRect(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()));
}

// Relayout runs only when the outermost lock goes, so nested callers cause one layout. A call
// without a lock changes nothing and returns 0.
int TAlbumViewer::UnLockPaint() {
    if (FLockPaint > 0) {
        --FLockPaint;
        if (FLockPaint == 0) {
            Relayout();
        }
    }
    return FLockPaint;
}

// Releases the lock without a layout. The caller must have laid out already and must request the
// repaint itself, as ApplyZoom does.
int TAlbumViewer::NPUnLockPaint() {
    if (FLockPaint > 0) {
        --FLockPaint;
    }
    return FLockPaint;
}

void TAlbumViewer::UnLockUpdate() {
    UnLockUpdateEx();
    // The count is also 0 when no lock was held, so an unmatched call still lays out.
    if (FUpdateLocked == 0) {
        Relayout();
    }
}

void TAlbumViewer::UnLockUpdateEx() {
    if (FUpdateLocked > 0) {
        --FUpdateLocked;
    }
}

void TAlbumViewer::Blank() {
    FBitmapWidth = 1;
    FBitmapHeight = 1;
    Clear();
}

void TAlbumViewer::Clear() {
    Relayout();
}

// AChange is 0 when the view position moved and 1 after the zoom was set.
void TAlbumViewer::NotifyViewChange(int AChange) {
    if (OnViewChange) {
        OnViewChange(this, AChange);
    }
}

void TAlbumViewer::NotifyLayer(TLayer* ALayer, TIELayerEvent AEvent) {
    if (OnLayerNotify) {
        OnLayerNotify(this, ALayer, AEvent);
    }
}

// ---- Scroll bars

void TAlbumViewer::LayoutScrollBars() {
    // Changing range, value or policy makes Qt call scrollContentsBy. The flag makes that handler
    // return, so half-set bars cannot feed a wrong position back into the view.
    FSettingScrollBars = true;
    int mx, my;
    FGeometry.GetMaxViewXY(mx, my);
    auto layout = [&](QScrollBar* bar, bool allowed, int max, int page, int value, double z,
                      const TIEScrollBarParams& params, bool horizontal) {
        Qt::ScrollBarPolicy policy = Qt::ScrollBarAlwaysOff;
        // A bar works only if the style allows it and there is something to scroll. With nothing
        // to scroll it is hidden, or shown disabled with an empty range if the bars are to stay
        // visible.
        if (allowed && max > 0) {
            policy = Qt::ScrollBarAlwaysOn;
            bar->setEnabled(true);
            bar->setRange(0, max);
            // A PageStep of -1 means one client area. Other values are multiplied by the whole
            // part of z, at least 1: PageStep 10 gives 20 at z 2.5 and still 10 at z 0.4. The line
            // step below follows the same rule, with -1 meaning a single unit.
            bar->setPageStep(params.PageStep == -1 ? page : std::max(int(Trunc(z)), 1) * params.PageStep);
            const int line = std::max(int(Trunc(z)), 1);
            bar->setSingleStep(params.LineStep == -1 ? line : line * params.LineStep);
            bar->setTracking(params.Tracking);
            bar->setValue(value);
        } else if (allowed && FScrollBarsAlwaysVisible) {
            policy = Qt::ScrollBarAlwaysOn;
            bar->setRange(0, 0);
            bar->setEnabled(false);
        }
        if (horizontal) {
            if (horizontalScrollBarPolicy() != policy) {
                setHorizontalScrollBarPolicy(policy);
            }
        } else if (verticalScrollBarPolicy() != policy) {
            setVerticalScrollBarPolicy(policy);
        }
    };
    const TScrollStyle style = FGeometry.ScrollBars;
    layout(horizontalScrollBar(), style == ssHorizontal || style == ssBoth, mx, ClientWidth(),
           FGeometry.ViewX, FGeometry.zx(), FHScrollBarParams, true);
    layout(verticalScrollBar(), style == ssVertical || style == ssBoth, my, ClientHeight(), FGeometry.ViewY,
           FGeometry.zy(), FVScrollBarParams, false);
    FSettingScrollBars = false;
}

void TAlbumViewer::HideScrollBars() {
    // The bars are hidden only for now: a later Relayout shows them again if the style allows them
    // and the picture exceeds the client area.
    FSettingScrollBars = true;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FSettingScrollBars = false;
}

void TAlbumViewer::SetScrollBars(TScrollStyle AValue) {
    FGeometry.ScrollBars = AValue;
    Relayout();
}

void TAlbumViewer::SetScrollBarsAlwaysVisible(bool AValue) {
    FScrollBarsAlwaysVisible = AValue;
    Relayout();
}

void TAlbumViewer::SetBorderStyle(TBorderStyle AValue) {
    if (AValue == FBorderStyle) {
        return;
    }
    FBorderStyle = AValue;
    setFrameShape(AValue == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
    Relayout();
}

void TAlbumViewer::scrollContentsBy(int, int) {
    if (FSettingScrollBars) {
        return;
    }
    // The absolute bar values are used, not the deltas Qt passes. A hidden bar may hold an old
    // value, so on that axis the current view position is kept.
    const int x = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? horizontalScrollBar()->value()
                                                                       : FGeometry.ViewX;
    const int y =
        verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? verticalScrollBar()->value() : FGeometry.ViewY;
    try {
        SetViewXY(x, y);
    } catch (...) {
    }
}

// ---- View position

void TAlbumViewer::AfterViewMove() {
    // Common end of each view move. A move changes neither zoom nor client size, so the render
    // rectangles and tables are enough and no Relayout is needed.
    ComputeRenderRects();
    RebuildLookupTables();
    FDBToDraw = true;
    FFullUpdateRequest = true;
    viewport()->update();
    NotifyViewChange(0);
    // The bars follow the view here; without the flag each setValue would come back through
    // scrollContentsBy and start another move.
    FSettingScrollBars = true;
    const TScrollStyle style = FGeometry.ScrollBars;
    if (style == ssHorizontal || style == ssBoth) {
        horizontalScrollBar()->setValue(FGeometry.ViewX);
    }
    if (style == ssVertical || style == ssBoth) {
        verticalScrollBar()->setValue(FGeometry.ViewY);
    }
    FSettingScrollBars = false;
}

void TAlbumViewer::SetViewX(int v) {
    if (v == FGeometry.ViewX) {
        return;
    }
    SyncGeometryInputs();
    const int nv = FGeometry.ClampViewX(v);
    // The second comparison catches requests beyond the edge: at the maximum of 250 a request for
    // 300 clamps to 250 again, and neither a repaint nor a notification follows.
    if (nv == FGeometry.ViewX) {
        return;
    }
    FGeometry.ViewX = nv;
    AfterViewMove();
}

void TAlbumViewer::SetViewY(int v) {
    if (v == FGeometry.ViewY) {
        return;
    }
    SyncGeometryInputs();
    const int nv = FGeometry.ClampViewY(v);
    if (nv == FGeometry.ViewY) {
        return;
    }
    FGeometry.ViewY = nv;
    AfterViewMove();
}

// Moves both axes in one go, so there is one repaint request and one notification instead of the
// two that SetViewX and SetViewY would give.
void TAlbumViewer::SetViewXY(int x, int y) {
    if (x == FGeometry.ViewX && y == FGeometry.ViewY) {
        return;
    }
    SyncGeometryInputs();
    const int nx = FGeometry.ClampViewX(x);
    const int ny = FGeometry.ClampViewY(y);
    if (nx == FGeometry.ViewX && ny == FGeometry.ViewY) {
        return;
    }
    FGeometry.ViewX = nx;
    FGeometry.ViewY = ny;
    AfterViewMove();
}

void TAlbumViewer::SetViewXYSmooth(int x, int y) {
    if (FSmoothScrollValue == 0) {
        SetViewXY(x, y);
        return;
    }
    // While a scroll is running only the destination changes, and the running timer heads for the
    // new point from where the view is now.
    FSmoothScrollDestX = x;
    FSmoothScrollDestY = y;
    if (FSmoothScrollTimer != nullptr) {
        return;
    }
    FSmoothScrollTimer = new QTimer(this);
    FSmoothScrollTimer->setInterval(30);
    connect(FSmoothScrollTimer, &QTimer::timeout, this, [this] {
        try {
            SmoothScrollStep();
        } catch (...) {
        }
    });
    FSmoothScrollTimer->start();
    // The first step is taken at once, so the view reacts without waiting 30 ms for the timer.
    SmoothScrollStep();
}

void TAlbumViewer::SmoothScrollStep() {
    if (FSmoothScrollTimer == nullptr) {
        return;
    }
    // Each step covers 1/SmoothScrollValue of the way, at least one pixel, so that the view arrives.
    auto step = [this](int from, int to) {
        if (from == to) {
            return from;
        }
        // With FSmoothScrollValue 5, a way from 100 to 0 goes to 80, then 64, slowing down as it
        // nears the end. From 2 the result 1.6 rounds back to 2, so the test below moves one pixel
        // instead.
        const int moved = static_cast<int>(Round(from - double(from - to) / FSmoothScrollValue));
        if (moved == from) {
            return from + (to > from ? 1 : -1);
        }
        return moved;
    };
    const int oldX = FGeometry.ViewX;
    const int oldY = FGeometry.ViewY;
    SetViewXY(step(oldX, FSmoothScrollDestX), step(oldY, FSmoothScrollDestY));
    const bool primaryDown = (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
    // No movement means that the view has arrived or that clamping stopped it at an edge short of
    // the destination. A pressed left button also ends the scroll, so it does not work against a
    // drag.
    if ((FGeometry.ViewX == oldX && FGeometry.ViewY == oldY) || primaryDown) {
        FSmoothScrollTimer->stop();
        // This can run inside the timer's own timeout signal, so the timer must not be deleted
        // directly. The null pointer lets the next smooth scroll create a new one.
        FSmoothScrollTimer->deleteLater();
        FSmoothScrollTimer = nullptr;
    }
}

void TAlbumViewer::CenterImage() {
    // A bitmap 2000 wide at 50 percent covers 1000 pixels; in a client area of 600 the view starts
    // at 200. A smaller picture gives a negative value, which is left to the clamping in
    // SetViewXY.
    const double z = ZoomX() / 100;
    SetViewXY(static_cast<int>(Trunc((FBitmapWidth * z - ClientWidth()) / 2)),
              static_cast<int>(Trunc((FBitmapHeight * z - ClientHeight()) / 2)));
}

void TAlbumViewer::DisplayImageRect(const TRect& ARect) {
    LockPaint();
    TRect r = ARect;
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    if (cw > 0 && ch > 0 && r.Width() > 0 && r.Height() > 0) {
        // The rectangle grows along one axis until it has the proportions of the client area, so
        // all of it fits. A 200 by 50 rectangle in a 400 by 200 client becomes 200 by 100, which
        // gives a factor of 2, or 200 percent.
        if (double(r.Width()) / r.Height() > double(cw) / ch) {
            r.SetHeight(static_cast<int>(Round(double(r.Width()) * ch / cw)));
        } else {
            r.SetWidth(static_cast<int>(Round(double(r.Height()) * cw / ch)));
        }
    }
    if (r.Height() > 0) {
        const double factor = double(ch) / r.Height();
        // The zoom comes first, because SetViewXY clamps to the range that belongs to the current
        // zoom.
        SetZoom(factor * 100);
        SetViewXY(static_cast<int>(Round(r.Left * factor)), static_cast<int>(Round(r.Top * factor)));
    }
    UnLockPaint();
}

int TAlbumViewer::IdealComponentWidth() const {
    // The added pixel leaves room for a cut-off fraction: 801 at 50 percent is 400.5, truncated to
    // 400 and raised to 401.
    const int w = static_cast<int>(Trunc(ZoomX() * (FBoxes.MediaBox().Width() / 100.0))) + 1;
    const TScrollStyle style = FGeometry.ScrollBars;
    return style == ssHorizontal || style == ssBoth ? w + width() - ClientWidth() : w;
}

int TAlbumViewer::IdealComponentHeight() const {
    const int h = static_cast<int>(Trunc(ZoomY() * (FBoxes.MediaBox().Height() / 100.0))) + 1;
    const TScrollStyle style = FGeometry.ScrollBars;
    return style == ssVertical || style == ssBoth ? h + height() - ClientHeight() : h;
}

// ---- Zoom

void TAlbumViewer::ApplyZoom(double AZoomX, double AZoomY, int AAxes) {
    LockPaint();
    SyncGeometryInputs();
    // AAxes is 3 for both axes, 1 for X, and otherwise Y. For 3 only AZoomX is read, so both axes
    // get the same zoom.
    if (AAxes == 3) {
        FGeometry.SetZoomNoUpdate(AZoomX);
    } else if (AAxes == 1) {
        FGeometry.SetZoomXNoUpdate(AZoomX);
    } else {
        FGeometry.SetZoomYNoUpdate(AZoomY);
    }
    Relayout();
    Relayout();
    // Relayout does nothing while updates are locked. Recomputing here lets coordinate conversions
    // follow the new zoom even then.
    ComputeRenderRects();
    RebuildLookupTables();
    // The layout is already done, so the lock is released without starting another one.
    NPUnLockPaint();
    viewport()->update();
    NotifyViewChange(1);
}

void TAlbumViewer::SetZoom(double v) {
    // Zero and negative values are ignored. Both axes are compared, so after a Stretch with
    // unequal factors, setting the zoom to the current X value still brings Y into line.
    if (v <= 0 || (v == FGeometry.ZoomX() && v == FGeometry.ZoomY())) {
        return;
    }
    v = std::min(v, TAlbumViewGeometry::kMaxZoom);
    ApplyZoom(v, v, 3);
}

void TAlbumViewer::SetZoomX(double v) {
    if (v <= 0 || v == FGeometry.ZoomX()) {
        return;
    }
    ApplyZoom(std::min(v, TAlbumViewGeometry::kMaxZoom), FGeometry.ZoomY(), 1);
}

void TAlbumViewer::SetZoomY(double v) {
    if (v <= 0 || v == FGeometry.ZoomY()) {
        return;
    }
    ApplyZoom(FGeometry.ZoomX(), std::min(v, TAlbumViewGeometry::kMaxZoom), 2);
}

void TAlbumViewer::ZoomAt(int x, int y, double AZoomVal, bool ACenter) {
    LockPaint();
    // The bitmap point under x and y has to be read before SetZoom, since the conversion depends
    // on the current zoom. ViewForPoint then finds the view position for that point at the new
    // zoom.
    const int bx = XScr2Bmp(x);
    const int by = YScr2Bmp(y);
    SetZoom(AZoomVal);
    SyncGeometryInputs();
    const TPoint view = FGeometry.ViewForPoint(bx, by, x, y, ACenter);
    SetViewXY(view.X, view.Y);
    UnLockPaint();
    // UnLockPaint lays out only when the last lock goes and updates are not locked. This keeps the
    // tables current for a nested call too.
    ComputeRenderRects();
    RebuildLookupTables();
    NotifyViewChange(1);
}

double TAlbumViewer::GetFitValue() const {
    int ox, oy;
    BorderOffsets(false, false, ox, oy);
    // A separate geometry object keeps this query from changing the state of the view. It gets the
    // full widget size, not the client size, so the result does not depend on visible scroll bars.
    TAlbumViewGeometry g;
    g.MediaBox = FBoxes.MediaBox();
    g.CropBox = FBoxes.CropBox();
    g.Width = width();
    g.Height = height();
    return g.GetFitValue(ox, oy);
}

void TAlbumViewer::Fit() {
    const TRect media = FBoxes.MediaBox();
    if (media.Width() == 0 || media.Height() == 0) {
        return;
    }
    // The fit value is based on the full widget size, so the bars must first give up their space.
    HideScrollBars();
    SetZoom(GetFitValue());
}

void TAlbumViewer::Stretch() {
    if (FBoxes.MediaBox().IsEmpty()) {
        return;
    }
    HideScrollBars();
    int ox, oy;
    BorderOffsets(false, false, ox, oy);
    SyncGeometryInputs();
    double fx, fy;
    FGeometry.GetFitValues(ox, oy, fx, fy);
    LockPaint();
    SetZoomX(fx);
    SetZoomY(fy);
    UnLockPaint();
    // SetZoomX lays out while Y still has its old zoom, which can bring the bars back, so they are
    // hidden a second time.
    HideScrollBars();
}

void TAlbumViewer::FitToWidth() {
    const TRect media = FBoxes.MediaBox();
    if (media.IsEmpty()) {
        return;
    }
    int ox, oy;
    BorderOffsets(true, false, ox, oy);
    LockPaint();
    // The first zoom decides whether a vertical bar is needed, the second uses the width that is
    // then left. For a media width of 1000, a widget of 804 and a margin of 2 the first gives 80
    // percent; if a bar leaves 783 pixels, the second gives 78.3.
    SetZoom((width() - 2 * ox) / (media.Width() / 100.0));
    SetZoom(ClientWidth() / (media.Width() / 100.0));
    UnLockPaint();
}

void TAlbumViewer::FitToHeight() {
    const TRect media = FBoxes.MediaBox();
    if (media.IsEmpty()) {
        return;
    }
    int ox, oy;
    BorderOffsets(false, true, ox, oy);
    LockPaint();
    // The same two steps as in FitToWidth, this time because a horizontal bar may take some of the
    // height.
    SetZoom((height() - 2 * oy) / (media.Height() / 100.0));
    SetZoom(ClientHeight() / (media.Height() / 100.0));
    UnLockPaint();
}

void TAlbumViewer::SetCenter(bool AValue) {
    if (AValue != FGeometry.Center) {
        FGeometry.Center = AValue;
        Relayout();
    }
}

// ---- Wheel

void TAlbumViewer::MouseWheel(int ADelta, int x, int y, bool ACtrl) {
    if (ADelta == 0) {
        return;
    }
    // Trimming takes precedence over the configured wheel action. If the current layer is not a
    // frame box, or is locked, the wheel falls through to the normal handling.
    if (HasMouseInteract(miMoveTrim) && ACtrl) {
        if (auto* frame = dynamic_cast<TFrameBox*>(FCurrentLayer); frame != nullptr && !frame->Locked()) {
            // Four trim steps a notch, in the direction of the wheel.
            frame->ZoomTrim(ADelta > 0 ? -4 : 4);
            Relayout();
            return;
        }
    }
    const TIEMouseWheelParams& p = FMouseWheelParams;
    // Under auto fit each Relayout sets the zoom itself, so a zoom made with the wheel would not
    // last.
    if (p.Action == TIEMouseWheelParams::iemwNone || FAutoFit) {
        return;
    }
    // A positive delta gives -1, which lowers the view position or the zoom; InvertDirection swaps
    // this.
    int d = ADelta <= 0 ? 1 : -1;
    if (p.InvertDirection) {
        d = -d;
    }
    if (p.Action == TIEMouseWheelParams::iemwVScroll) {
        int mx, my;
        GetMaxViewXY(mx, my);
        // The wheel scrolls sideways with Ctrl, or by itself when only the horizontal axis has
        // anything to scroll.
        if (ACtrl || (mx > 0 && my == 0)) {
            // An absolute step is multiplied by the whole part of the zoom factor, at least 1.
            // Otherwise Value is a percentage of the client area: 5 with a width of 600 moves 30
            // pixels. The minimum of 1 keeps a small area from standing still.
            const int step = p.Variation == TIEMouseWheelParams::iemwAbsolute
                                 ? p.Value * std::max(int(Trunc(FGeometry.zx())), 1)
                                 : std::max(int(Round(ClientWidth() * p.Value / 100.0)), 1);
            SetViewX(ViewX() + d * step);
        } else {
            const int step = p.Variation == TIEMouseWheelParams::iemwAbsolute
                                 ? p.Value * std::max(int(Trunc(FGeometry.zy())), 1)
                                 : std::max(int(Round(ClientHeight() * p.Value / 100.0)), 1);
            SetViewY(ViewY() + d * step);
        }
    } else if (p.Action == TIEMouseWheelParams::iemwZoom) {
        const double zoom = ZoomX();
        // As a percentage, Value 10 at zoom 80 gives a step of 8, so 88 or 72. At zoom 4 the step
        // would round to 0, and the minimum of 1 keeps the wheel working.
        double z = p.Variation == TIEMouseWheelParams::iemwAbsolute
                       ? zoom + d * p.Value
                       : zoom + d * std::max(double(Round(zoom * p.Value / 100)), 1.0);
        if (z > zoom && OnZoomIn) {
            OnZoomIn(this, z);
        } else if (z < zoom && OnZoomOut) {
            OnZoomOut(this, z);
        }
        if (p.ZoomPosition == TIEMouseWheelParams::iemwMouse) {
            ZoomAt(x, y, z, false);
        } else {
            SetZoom(z);
        }
    }
}

void TAlbumViewer::wheelEvent(QWheelEvent* AEvent) {
    try {
        // High-resolution wheels send parts of a notch: they count once a whole notch has come.
        FWheelRemainder += AEvent->angleDelta().y();
        const QPoint pos = viewport()->mapFrom(this, AEvent->position().toPoint());
        // Three events of 50 add up to 150: one notch is handled and 30 stay for the next event. A
        // large delta runs the loop several times.
        while (std::abs(FWheelRemainder) >= 120) {
            const int notch = FWheelRemainder > 0 ? 120 : -120;
            FWheelRemainder -= notch;
            MouseWheel(notch, pos.x(), pos.y(), (AEvent->modifiers() & Qt::ControlModifier) != 0);
        }
    } catch (...) {
    }
    // Accepted even if nothing was done, so the event does not travel on to a parent that might
    // scroll as well.
    AEvent->accept();
}

// ---- Mouse modes

void TAlbumViewer::SetMouseInteract(TAlbumViewMouseInteract AValue) {
    if (AValue == FMouseInteract) {
        FLMouseInteract = AValue;
        return;
    }
    auto bits = [](std::initializer_list<TAlbumViewMouseInteractItems> items) {
        TAlbumViewMouseInteract m = 0;
        for (auto item : items) {
            m |= MouseInteractBit(item);
        }
        return m;
    };
    const TAlbumViewMouseInteract layerTools = bits({miMoveLayer, miResizeLayer, miRotateLayer});
    const TAlbumViewMouseInteract selections =
        bits({miSelect, miSelectPolygon, miSelectCircle, miSelectZoom, miSelectMagicWand, miSelectLasso});
    // Only modes that were off until now decide what has to go, so the latest choice wins over
    // older ones. If several are new at once, the first match in the chain below counts. With zoom
    // and select on, adding scroll removes select and leaves zoom and scroll.
    const TAlbumViewMouseInteract newly = AValue & ~FMouseInteract;
    auto newlyHas = [&](TAlbumViewMouseInteractItems item) { return (newly & MouseInteractBit(item)) != 0; };
    TAlbumViewMouseInteract removed = 0;
    if (newlyHas(miScroll)) {
        removed = selections | layerTools;
    } else if (newlyHas(miSelect)) {
        removed = (selections & ~MouseInteractBit(miSelect)) | MouseInteractBit(miScroll) | layerTools;
    } else if (newlyHas(miSelectPolygon)) {
        removed = (selections & ~MouseInteractBit(miSelectPolygon)) | bits({miZoom, miScroll}) | layerTools;
    } else if (newlyHas(miSelectCircle)) {
        removed = (selections & ~MouseInteractBit(miSelectCircle)) | MouseInteractBit(miScroll) | layerTools;
    } else if (newlyHas(miSelectLasso)) {
        removed = (selections & ~MouseInteractBit(miSelectLasso)) | MouseInteractBit(miScroll) | layerTools;
    } else if (newlyHas(miSelectZoom)) {
        removed = (selections & ~MouseInteractBit(miSelectZoom)) | MouseInteractBit(miScroll) | layerTools;
    } else if (newlyHas(miZoom)) {
        // Zoom excludes fewer modes than the others: scrolling and the remaining selections may
        // stay on beside it.
        removed = bits({miSelectPolygon, miSelectMagicWand}) | layerTools;
    } else if (newlyHas(miSelectMagicWand)) {
        // The layer tools do not exclude one another; they only give way to a newly chosen mode
        // from the branches above.
        removed = (selections & ~MouseInteractBit(miSelectMagicWand)) | bits({miZoom, miScroll}) | layerTools;
    } else if ((AValue & layerTools) != 0) {
        removed = selections | bits({miZoom, miScroll});
    }
    AValue &= ~removed;
    if ((AValue & layerTools) != 0) {
        FMultiSelectedLayers.clear();
    }
    FMouseInteract = AValue;
    FLMouseInteract = AValue;
}

// ---- What is shown

void TAlbumViewer::SetLayers(TLayerList* AValue) {
    if (AValue == FLayers) {
        return;
    }
    FLayers = AValue;
    // These pointers and the caches belong to layers of the former list, so they must go before
    // the new list is laid out. The former list itself is not deleted here.
    FCurrentLayer = nullptr;
    FMouseOverLayer = nullptr;
    FMultiSelectedLayers.clear();
    FreeLayerCaches();
    Relayout();
}

void TAlbumViewer::SetCurrentLayer(TLayer* AValue) {
    if (AValue != FCurrentLayer) {
        FCurrentLayer = AValue;
        Relayout();
    }
}

// Drops the references to this layer held here, so that a layer about to be deleted leaves no
// dangling pointer behind. No layout is started; the caller has to ask for one if the picture
// changes.
void TAlbumViewer::ForgetLayer(TLayer* ALayer) {
    if (FCurrentLayer == ALayer) {
        FCurrentLayer = nullptr;
    }
    if (FMouseOverLayer == ALayer) {
        FMouseOverLayer = nullptr;
    }
    std::erase(FMultiSelectedLayers, ALayer);
    FreeLayerCache(ALayer);
}

QString TAlbumViewer::StringResource(int AIndex) const {
    return AIndex == 0 || AIndex == 1 ? FStringResource[AIndex] : QString();
}

void TAlbumViewer::SetStringResource(int AIndex, const QString& AValue) {
    if (AIndex == 0 || AIndex == 1) {
        FStringResource[AIndex] = AValue;
    }
}

TIEBitmap* TAlbumViewer::LoResBmp(int AIndex) const {
    // Indexes run from 1 to 3 and map to slots 0 to 2. Other values give nullptr here and are
    // ignored by the setter.
    return AIndex >= 1 && AIndex <= 3 ? FLoResBmp[AIndex - 1] : nullptr;
}

void TAlbumViewer::SetLoResBmp(int AIndex, TIEBitmap* AValue) {
    if (AIndex >= 1 && AIndex <= 3) {
        FLoResBmp[AIndex - 1] = AValue;
    }
}

void TAlbumViewer::SetBackground(TAlphaColor AValue) {
    FBackground = AValue;
    Relayout();
    if (OnImageChange) {
        OnImageChange(this);
    }
}

void TAlbumViewer::SetBackgroundStyle(TIEBackgroundStyle AValue) {
    FBackgroundStyle = AValue;
    Relayout();
}

void TAlbumViewer::SetGradientEndColor(TAlphaColor AValue) {
    FGradientEndColor = AValue;
    Relayout();
}

void TAlbumViewer::SetChessboardStyle(int ASize, Qt::BrushStyle ABrushStyle) {
    FChessboardSize = std::max(ASize, 1);
    FChessboardBrushStyle = ABrushStyle;
}

void TAlbumViewer::SetWallPaper(const QImage& AValue) {
    FWallPaper = AValue;
    Relayout();
}

void TAlbumViewer::SetWallPaperStyle(TIEWallPaperStyle AValue) {
    if (AValue != FWallPaperStyle) {
        FWallPaperStyle = AValue;
        Relayout();
    }
}

void TAlbumViewer::SetZoomFilter(TResampleFilter AValue) {
    if (AValue != FZoomFilter) {
        FZoomFilter = AValue;
        Relayout();
    }
}

// ---- Window events

void TAlbumViewer::resizeEvent(QResizeEvent* AEvent) {
    QAbstractScrollArea::resizeEvent(AEvent);
    // Switching a scroll bar during Relayout resizes the viewport and leads here. The running
    // layout already checks for the new size in its second pass.
    if (!FInsideUpdate) {
        Relayout();
    }
}

void TAlbumViewer::focusInEvent(QFocusEvent* AEvent) {
    QAbstractScrollArea::focusInEvent(AEvent);
    // The buffer is not marked stale, so this only copies it again and redraws the overlays, which
    // may depend on the focus.
    viewport()->update();
}

void TAlbumViewer::focusOutEvent(QFocusEvent* AEvent) {
    QAbstractScrollArea::focusOutEvent(AEvent);
    viewport()->update();
}

TIEBitmap& TAlbumViewer::BackBuffer() {
    // The minimum of 1 keeps the buffer a valid bitmap even when the widget has no visible client
    // area.
    const int cw = std::max(ClientWidth(), 1);
    const int ch = std::max(ClientHeight(), 1);
    if (FBackBuffer->Width() != cw || FBackBuffer->Height() != ch) {
        FBackBuffer->Allocate(cw, ch, ie24RGB);
        FDBToDraw = true;
        FFullUpdateRequest = true;
    }
    if (FDBToDraw) {
        // Always the whole area: there is no damaged rectangle outside a paint event, and the
        // cleared flag then vouches for the entire buffer.
        const TRect all(0, 0, cw, ch);
        PaintToEx(*FBackBuffer, &all, true);
        FDBToDraw = false;
    }
    return *FBackBuffer;
}

void TAlbumViewer::DrawTo(QPainter& APainter) {
    TIEBitmap& buffer = BackBuffer();
    const QImage image = buffer.ToQImage();
    // Only the part covered by the album is copied, to the painter's origin, so the background
    // around it is left out.
    APainter.drawImage(QPoint(0, 0), image,
                       QRect(FGeometry.OffX, FGeometry.OffY, FGeometry.rx, FGeometry.ry));
}

void TAlbumViewer::paintEvent(QPaintEvent* AEvent) {
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    if (cw <= 0 || ch <= 0) {
        return;
    }
    try {
        QPainter painter(viewport());
        // While painting is locked the buffer is neither redrawn nor copied, but the overlays and
        // OnPaint further down still run.
        if (FLockPaint == 0) {
            const TRect client(0, 0, cw, ch);
            TRect rc = client;
            if (!FFullUpdateRequest) {
                const QRect r = AEvent->rect();
                // The right and bottom edges are exclusive: left 10 with width 20 gives 30, where
                // QRect's own right() would return 29.
                rc = TRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
                IntersectRect(rc, rc, client);
            }
            if (FBackBuffer->Width() != cw || FBackBuffer->Height() != ch) {
                FBackBuffer->Allocate(cw, ch, ie24RGB);
                FDBToDraw = true;
                // A newly allocated buffer has no usable content, so the damaged rectangle is not
                // enough.
                rc = client;
            }
            if (FDBToDraw) {
                // Only the damaged rectangle is drawn again: the rest of the buffer is still current.
                PaintToEx(*FBackBuffer, &rc, true);
                FDBToDraw = false;
            }
            const QImage image = FBackBuffer->ToQImage();
            const QRect target(rc.Left, rc.Top, rc.Width(), rc.Height());
            // Source and target are the same rectangle, so the pixels are copied without scaling.
            painter.drawImage(target, image, target);
            if (OnDrawCanvas) {
                OnDrawCanvas(this, painter, client);
            }
        }
        FFullUpdateRequest = false;
        // The layer may have left the list since the mouse was last over it. It is looked up by
        // pointer and dropped before the decorator gets to draw.
        if (FMouseOverLayer != nullptr && (FLayers == nullptr || FLayers->IndexOf(FMouseOverLayer) < 0)) {
            FMouseOverLayer = nullptr;
        }
        // The overlays go straight to the window and not into the buffer, so they can change
        // without an album redraw but must be drawn at each paint.
        if (FDecorator != nullptr) {
            FDecorator->DrawWindowOverlays(*this, painter);
        }
        if (OnPaint) {
            OnPaint(this);
        }
    } catch (...) {
    }
}

}  // namespace brv
