// TAlbumViewer: the sheet editing canvas. It shows one sheet (its layers, pages and print boxes) at a zoom,
// scrolls over it and maps between client pixels and sheet pixels. It is a QAbstractScrollArea whose
// viewport shows a back buffer (a 24-bit TIEBitmap of the client size) that PaintToEx draws only when it is
// marked dirty (by Relayout, view and zoom changes and a change of the client size); every other paint
// copies it. The geometry lives in TAlbumViewGeometry and the print boxes in TAlbumViewBoxes.
//
// Layer pictures are cached at the view's scale: each drawn layer keeps a screen cache (its own picture
// resampled once to the size it has on screen), so that repaints, scrolling and selection changes only
// composite those caches 1:1; a layer's cache is rebuilt when the zoom or the layer changes. Photo boxes
// render their content at the destination's size, so no full-size photo is resampled while painting.
//
// Painting writes each painted layer's screen caches (ClientAreaBox, DrawingInfo, RotatedDest), which hit
// tests, grips and corner marks read. The grips, guide lines, information icons and move gadget are drawn
// by an IAlbumViewDecorator that the owner (or the grips unit) sets; the painting calls it at the places
// where those belong.
//
// Main thread only. The layer list, pages, layers and owner bitmaps are not owned.
#pragma once

#include "album/Album.Layers.h"
#include "album/Album.Pages.h"
#include "platform/imagepack/IEBitmap.h"
#include "view/Album.View.Boxes.h"
#include "view/Album.View.Geometry.h"
#include "view/AlbumViewer.Grips.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QDrag;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QPainter;
class QTimer;

namespace brv {

class TAlbumViewer;

enum TAlbumViewMouseInteractItems {
    miNone,
    miZoom,
    miScroll,
    miMoveScroll,
    miSelect,
    miSelectPolygon,
    miSelectCircle,
    miSelectZoom,
    miSelectMagicWand,
    miSelectLasso,
    miSelectLayer,
    miMoveLayer,
    miResizeLayer,
    miRotateLayer,
    miMoveTrim,
    miRotateFrame
};
// Bit n is item n.
using TAlbumViewMouseInteract = uint16_t;
constexpr TAlbumViewMouseInteract MouseInteractBit(TAlbumViewMouseInteractItems AItem) {
    return static_cast<TAlbumViewMouseInteract>(1u << AItem);
}

enum TIELayerEvent { ielSelected, ielMoved, ielResized, ielRotated, ielMoving, ielResizing, ielRotating };

enum TIEBackgroundStyle {
    iebsSolid,
    iebsHorizontal,
    iebsVertical,
    iebsFDiagonal,
    iebsBDiagonal,
    iebsCross,
    iebsDiagCross,
    iebsChessboard,
    iebsDiagonals,
    iebsCropped,
    iebsCropShadow,
    iebsGradient,
    iebsSoftShadow,
    iebsPhotoLike,
    iebsBlurredImage
};

enum TIEWallPaperStyle { iewoNormal, iewoStretch, iewoTile };

enum TBorderStyle { bsNone, bsSingle };

struct TAlbumViewDrawOptions {
    bool PageBounds = true;
    bool Palas = false;
    bool MediaBounds = false;
    bool DisplayBleed = false;
    bool MediaBounds2 = false;
};

struct TIEScrollBarParams {
    int LineStep = -1;  // -1: one sheet pixel at the zoom
    int PageStep = -1;  // -1: the client size
    bool Tracking = true;
};

struct TIEMouseWheelParams {
    enum TAction { iemwNone, iemwVScroll, iemwZoom, iemwNavigate };
    enum TVariation { iemwAbsolute, iemwPercentage };
    enum TZoomPosition { iemwCenter, iemwMouse };
    TAction Action = iemwZoom;
    TVariation Variation = iemwPercentage;
    int Value = 8;
    bool InvertDirection = false;
    TZoomPosition ZoomPosition = iemwCenter;
};

// Where the layer grips, guide lines, information icons and the move gadget are drawn. Every method has an
// empty default. The bitmap methods draw into the back buffer during PaintToEx (APainter paints on it);
// DrawWindowOverlays draws on the window after the back buffer was copied (the corner marks of the layer
// under the mouse, the guide lines while a layer is moved or resized).
class IAlbumViewDecorator {
public:
    virtual ~IAlbumViewDecorator() = default;
    virtual void DrawLayerInfo(TAlbumViewer& AViewer, TIEBitmap& ABitmap, QPainter& APainter, TLayer* ALayer);
    virtual void DrawMoveGadget(TAlbumViewer& AViewer, TIEBitmap& ABitmap, QPainter& APainter,
                                TLayer* ALayer);
    virtual void DrawGrips(TAlbumViewer& AViewer, TIEBitmap& ABitmap, QPainter& APainter, TLayer* ALayer);
    virtual void DrawCornerMarks(TAlbumViewer& AViewer, TIEBitmap& ABitmap, QPainter& APainter,
                                 TLayer* ALayer);
    virtual void DrawDelta(TAlbumViewer& AViewer, TIEBitmap& ABitmap, QPainter& APainter);
    virtual void DrawWindowOverlays(TAlbumViewer& AViewer, QPainter& APainter);
};

// The viewer's own decorator: draws with the viewer's TLayerGrips from what the last paint noted of the
// layers (the grips, move gadget, corner marks, information icons and the frame-rotation angle into the
// back buffer; the corner marks of the layer under the mouse and the guide lines on the window).
class TAlbumViewGripDecorator : public IAlbumViewDecorator {
public:
    void DrawLayerInfo(TAlbumViewer& AViewer, TIEBitmap& ABitmap, QPainter& APainter, TLayer* ALayer) override;
    void DrawMoveGadget(TAlbumViewer& AViewer, TIEBitmap& ABitmap, QPainter& APainter,
                        TLayer* ALayer) override;
    void DrawGrips(TAlbumViewer& AViewer, TIEBitmap& ABitmap, QPainter& APainter, TLayer* ALayer) override;
    void DrawCornerMarks(TAlbumViewer& AViewer, TIEBitmap& ABitmap, QPainter& APainter,
                         TLayer* ALayer) override;
    void DrawDelta(TAlbumViewer& AViewer, TIEBitmap& ABitmap, QPainter& APainter) override;
    void DrawWindowOverlays(TAlbumViewer& AViewer, QPainter& APainter) override;
};

class TAlbumViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TAlbumViewer(QWidget* AParent = nullptr);
    ~TAlbumViewer() override;

    // ---- Geometry (read access for hit tests, grips and the owner)
    const TAlbumViewGeometry& Geometry() const { return FGeometry; }
    TAlbumViewBoxes& Boxes() { return FBoxes; }

    double Zoom() const { return FGeometry.ZoomX(); }
    void SetZoom(double v);
    double ZoomX() const { return FGeometry.ZoomX(); }
    void SetZoomX(double v);
    double ZoomY() const { return FGeometry.ZoomY(); }
    void SetZoomY(double v);
    void ZoomAt(int x, int y, double AZoomVal, bool ACenter);
    void Fit();
    void Stretch();
    void FitToWidth();
    void FitToHeight();
    double GetFitValue() const;
    double GetIdealZoom() const { return FGeometry.GetIdealZoom(); }
    int ViewX() const { return FGeometry.ViewX; }
    void SetViewX(int v);
    int ViewY() const { return FGeometry.ViewY; }
    void SetViewY(int v);
    void SetViewXY(int x, int y);
    void SetViewXYSmooth(int x, int y);
    void GetMaxViewXY(int& mx, int& my) const { FGeometry.GetMaxViewXY(mx, my); }
    // The view at the middle of the internal bitmap's zoomed extent.
    void CenterImage();
    // Zooms and scrolls so that the sheet rectangle (widened to the client's proportions) fills the client.
    void DisplayImageRect(const TRect& ARect);
    // The control size that shows the whole zoomed sheet (scroll bars' room included where allowed).
    int IdealComponentWidth() const;
    int IdealComponentHeight() const;
    int OffsetX() const { return FGeometry.OffX; }
    int OffsetY() const { return FGeometry.OffY; }
    int ExtentX() const { return FGeometry.ExtX; }
    int ExtentY() const { return FGeometry.ExtY; }
    int ClientWidth() const;
    int ClientHeight() const;

    int XScr2Bmp(int x) const { return FGeometry.XScr2Bmp(x); }
    int YScr2Bmp(int y) const { return FGeometry.YScr2Bmp(y); }
    int XBmp2Scr(int x) const { return FGeometry.XBmp2Scr(x); }
    int YBmp2Scr(int y) const { return FGeometry.YBmp2Scr(y); }
    TPoint Scr2Bmp(const TPoint& p) const { return FGeometry.Scr2Bmp(p); }
    TPoint Bmp2Scr(const TPoint& p) const { return FGeometry.Bmp2Scr(p); }
    int XScr2Layer(TLayer* ALayer, int x) const;
    int YScr2Layer(TLayer* ALayer, int y) const;
    int XLayer2Scr(TLayer* ALayer, int x) const;
    int YLayer2Scr(TLayer* ALayer, int y) const;
    void GetRenderRectangles(int& xDst, int& yDst, int& dxDst, int& dyDst, int& xSrc, int& ySrc, int& dxSrc,
                             int& dySrc);

    // The view rectangle: the part of the client area the visible part of the sheet covers.
    TRect ViewRect() const;

    bool Center() const { return FGeometry.Center; }
    void SetCenter(bool AValue);
    TScrollStyle ScrollBars() const { return FGeometry.ScrollBars; }
    void SetScrollBars(TScrollStyle AValue);
    bool ScrollBarsAlwaysVisible() const { return FScrollBarsAlwaysVisible; }
    void SetScrollBarsAlwaysVisible(bool AValue);
    TIEScrollBarParams& HScrollBarParams() { return FHScrollBarParams; }
    TIEScrollBarParams& VScrollBarParams() { return FVScrollBarParams; }
    TIEMouseWheelParams& MouseWheelParams() { return FMouseWheelParams; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle AValue);
    bool AutoFit() const { return FAutoFit; }
    void SetAutoFit(bool AValue) { FAutoFit = AValue; }
    bool AutoStretch() const { return FAutoStretch; }
    void SetAutoStretch(bool AValue) { FAutoStretch = AValue; }
    bool AutoShrink() const { return FAutoShrink; }
    void SetAutoShrink(bool AValue) { FAutoShrink = AValue; }
    // Measure by Width and Height instead of the window (drawing without a shown window).
    bool OffScreenPaint() const { return FOffScreenPaint; }
    void SetOffScreenPaint(bool AValue) { FOffScreenPaint = AValue; }
    // The internal bitmap: only its size counts (lookup tables exist once it has an area).
    bool IsEmpty() const { return FBitmapWidth < 2 && FBitmapHeight < 2; }
    // The internal bitmap 1 x 1, then Clear.
    void Blank();
    void Clear();

    // ---- Print boxes
    TRect CropBox() const { return FBoxes.CropBox(); }
    void SetCropBox(const TRect& AValue) { FBoxes.SetCropBox(AValue); }
    TRect BleedBox() const { return FBoxes.BleedBox(); }
    void SetBleedBox(const TRect& AValue) { FBoxes.SetBleedBox(AValue); }
    TRect MediaBox() const { return FBoxes.MediaBox(); }
    void SetMediaBox(const TRect& AValue) { FBoxes.SetMediaBox(AValue); }
    TRect TrimBox() const { return FBoxes.TrimBox(); }
    void SetTrimBox(const TRect& AValue) { FBoxes.SetTrimBox(AValue); }
    TRect DisplayBleedBox() const { return FBoxes.DisplayBleedBox(); }
    void SetDisplayBleedBox(const TRect& AValue) { FBoxes.SetDisplayBleedBox(AValue); }
    bool TrimBackground() const { return FBoxes.TrimBackground(); }
    void SetTrimBackground(bool AValue) { FBoxes.SetTrimBackground(AValue); }
    TRect GetInnerBox() { return FBoxes.GetInnerBox(); }
    int PixelsPerInch() const { return FBoxes.PixelsPerInch(); }
    void SetPixelsPerInch(int AValue) { FBoxes.SetPixelsPerInch(AValue); }
    TIEPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TIEPixelFormat AValue) { FPixelFormat = AValue; }

    // ---- What is shown
    TLayerList* Layers() const { return FLayers; }
    // A new list drops the current layer, the multi-selection and the layer caches, then Relayout.
    void SetLayers(TLayerList* AValue);
    TPageList* Pages() const { return FPages; }
    void SetPages(TPageList* AValue) { FPages = AValue; }
    // The sheet shown is the album's cover: its left page is the back cover, its right page the front.
    void SetCoverSheet(bool AValue) { FCoverSheet = AValue; }
    TLayer* CurrentLayer() const { return FCurrentLayer; }
    void SetCurrentLayer(TLayer* AValue);
    int MultiSelectedLayerCount() const { return static_cast<int>(FMultiSelectedLayers.size()); }
    TLayer* GetMultiSelectedLayer(int AIndex) const { return FMultiSelectedLayers.at(AIndex); }
    std::vector<TLayer*>& MultiSelectedLayers() { return FMultiSelectedLayers; }
    // The topmost visible, selectable layer under a client point (any layer with bit 0 of EditMode); nil
    // without a layer list or layer there.
    TLayer* FindLayerAt(int x, int y);
    // Drops from the multi-selection the layers no longer in Layers, keeping the order of the others.
    void SyncMultiSelectedLayers();
    // SyncMultiSelectedLayers, then the multi-selection in the order of Layers, bottom first.
    void SortMultiSelectedLayers();
    // Forgets a layer everywhere the viewer refers to it (current, mouse-over, multi-selection, caches);
    // the owner calls it before it frees a layer that may be shown.
    void ForgetLayer(TLayer* ALayer);
    TLayer* MouseOverLayer() const { return FMouseOverLayer; }
    void SetMouseOverLayer(TLayer* AValue) { FMouseOverLayer = AValue; }
    TAlbumViewMouseInteract MouseInteract() const { return FMouseInteract; }
    void SetMouseInteract(TAlbumViewMouseInteract AValue);
    bool HasMouseInteract(TAlbumViewMouseInteractItems AItem) const {
        return (FMouseInteract & MouseInteractBit(AItem)) != 0;
    }
    TAlbumViewMouseInteractItems CurrentTool() const { return FCurrentTool; }
    void SetCurrentTool(TAlbumViewMouseInteractItems AValue) { FCurrentTool = AValue; }
    bool ShowTransformControls() const { return FShowTransformControls; }
    void SetShowTransformControls(bool AValue) { FShowTransformControls = AValue; }

    // ---- Interaction
    // The step (degrees) a rotation with Shift held snaps to.
    int LayersRotateStep() const { return FLayersRotateStep; }
    void SetLayersRotateStep(int AValue) { FLayersRotateStep = AValue; }
    // The hover and drag cursors follow the pointer.
    bool AutoCursors() const { return FAutoCursors; }
    void SetAutoCursors(bool AValue) { FAutoCursors = AValue; }
    double MouseScrollRate() const { return FMouseScrollRate; }
    void SetMouseScrollRate(double AValue) { FMouseScrollRate = AValue; }
    // The grip dragged by the running resize or rotation.
    TIEGrip CurrentGrip() const { return FCurrentGrip; }
    // The id of the cursor shown (0 the arrow, 1786..1790 resize and move, 2001..2014 trim, rotation); the
    // owner sets one with SetCursorId, the interaction sets its own and goes back to the owner's.
    int CursorId() const { return FCursorId; }
    void SetCursorId(int AValue);
    // The grip of the current layer under a client point (ieNone without transform controls).
    TIEGrip FindLayerGrip(int x, int y);
    // The angle (radians, y up) of a client point about the centre remembered at the press.
    double GetAngle(int x, int y) const;

    // ---- Look
    TAlphaColor Background() const { return FBackground; }
    void SetBackground(TAlphaColor AValue);
    TIEBackgroundStyle BackgroundStyle() const { return FBackgroundStyle; }
    void SetBackgroundStyle(TIEBackgroundStyle AValue);
    TAlphaColor GradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TAlphaColor AValue);
    void SetChessboardStyle(int ASize, Qt::BrushStyle ABrushStyle);
    const QImage& WallPaper() const { return FWallPaper; }
    void SetWallPaper(const QImage& AValue);
    TIEWallPaperStyle WallPaperStyle() const { return FWallPaperStyle; }
    void SetWallPaperStyle(TIEWallPaperStyle AValue);
    TAlphaColor MediaBoxColor() const { return FMediaBoxColor; }
    void SetMediaBoxColor(TAlphaColor AValue) { FMediaBoxColor = AValue; }
    TAlphaColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TAlphaColor AValue) { FBackgroundColor = AValue; }
    // Whether the current layer's box and grips and the multi-selection are drawn.
    bool SelectionShown() const { return FSelectionShown; }
    void SetSelectionShown(bool AValue) { FSelectionShown = AValue; }
    TResampleFilter ZoomFilter() const { return FZoomFilter; }
    void SetZoomFilter(TResampleFilter AValue);
    TAlbumViewDrawOptions DrawOptions;
    // Placeholder texts: 0 empty photo boxes, 1 empty text boxes.
    QString StringResource(int AIndex) const;
    void SetStringResource(int AIndex, const QString& AValue);
    // Pictures the owner hands over for the decorations (not owned).
    TIEBitmap* LoResBmp(int AIndex) const;
    void SetLoResBmp(int AIndex, TIEBitmap* AValue);
    TIEBitmap* TrimBmp() const { return FTrimBmp; }
    void SetTrimBmp(TIEBitmap* AValue) { FTrimBmp = AValue; }
    TIEBitmap* GadgetMoveLayerBmp() const { return FGadgetMoveLayerBmp; }
    void SetGadgetMoveLayerBmp(TIEBitmap* AValue) { FGadgetMoveLayerBmp = AValue; }
    int SmoothScrollValue() const { return FSmoothScrollValue; }
    void SetSmoothScrollValue(int AValue) { FSmoothScrollValue = AValue; }
    // The decorator in force: the viewer's own TAlbumViewGripDecorator unless the owner sets another (nil
    // draws no decorations).
    IAlbumViewDecorator* Decorator() const { return FDecorator; }
    void SetDecorator(IAlbumViewDecorator* AValue) { FDecorator = AValue; }

    // ---- Grips
    // The grips of the current layer, with the pictures the viewer was handed over.
    TLayerGrips& LayerGrips();
    // What the last paint noted of a layer on screen.
    static TLayerScreenBox LayerScreenBox(TLayer& ALayer);
    // The zoom and the maps between client and sheet pixels, for the grips.
    TGripViewMap GripViewMap() const;
    // The sheet's layers, pages and print boxes, for snapping and guide lines.
    TGuideSource GuideSource();
    // The angle display of a running frame rotation.
    TDeltaInfo DeltaInfo();

    // ---- Update cycle and painting
    // Recomputes what depends on size and zoom, lays out the scroll bars and repaints (the Update of the
    // canvas; QWidget::update keeps its Qt meaning).
    void Relayout();
    void RelayoutNoPaint();
    // Redraws the back buffer and repaints that client rectangle.
    void UpdateRect(const TRect& ARect);
    int LockPaint() { return ++FLockPaint; }
    int UnLockPaint();
    int NPUnLockPaint();
    int LockPaintCount() const { return FLockPaint; }
    void LockUpdate() { ++FUpdateLocked; }
    void UnLockUpdate();
    void UnLockUpdateEx();
    // Draws the sheet into ABitmap (of the client size); AUpdRect (may be null) limits the background and
    // the placeholders.
    virtual void PaintToEx(TIEBitmap& ABitmap, const TRect* AUpdRect, bool ADrawBackground);
    // The back buffer, drawn first when dirty.
    TIEBitmap& BackBuffer();
    // Copies the drawn area of the back buffer to APainter at (0, 0).
    void DrawTo(QPainter& APainter);
    void DrawBackgroundToCanvas(QPainter& APainter, int AWidth, int AHeight);
    // The dotted frame of a selected layer.
    void DrawLayerBox(TIEBitmap& ABitmap, TLayer* ALayer);
    // The labels of the dimension line above the sheet: the panel's caption, and the page width in
    // millimetres rounded to a quarter ("%f mm"). Only the cover sheet's pages are named for their side
    // (ACoverSide 1 the front, 2 the back); every other page is captioned by its number.
    static QString PanelLabel(int ANumber, int ACoverSide);
    // The captions of the dimension line, one per panel from left to right (both empty where no page lies).
    struct TPanelCaption {
        QString Label;
        QString Size;
    };
    std::vector<TPanelCaption> PanelCaptions() const;
    static QString PanelWidthLabel(int AWidth, int APixelsPerInch);
    // The lefts and rights of the pages, in sheet pixels, ascending and each once.
    std::vector<int> PanelPositions() const;
    // Drops the screen cache of one layer, or of all.
    void FreeLayerCache(TLayer* ALayer);
    void FreeLayerCaches();

    // ---- Events
    std::function<void(TAlbumViewer*, int)> OnViewChange;
    std::function<void(TAlbumViewer*, double&)> OnZoomIn;
    std::function<void(TAlbumViewer*, double&)> OnZoomOut;
    std::function<void(TAlbumViewer*, TLayer*, TIELayerEvent)> OnLayerNotify;
    std::function<void(TAlbumViewer*, QPainter&, const TRect&)> OnDrawCanvas;
    std::function<void(TAlbumViewer*, QPainter&, const TRect&, bool&)> OnDrawBackground;
    std::function<void(TAlbumViewer*, TIEBitmap&, TLayer*)> OnDrawLayerBox;
    std::function<void(TAlbumViewer*)> OnPaint;
    std::function<void(TAlbumViewer*)> OnImageChange;
    // A key the viewer does not take.
    std::function<void(TAlbumViewer*, int AKey, Qt::KeyboardModifiers AShift)> OnKeyDown;
    // The drag and drop the viewer starts when a picked layer is dragged away. OnStartDrag lets the owner
    // supply the drag object (taken over; the viewer's own, of kDragFormat, when it leaves it nil);
    // RunDrag carries the drag out and answers the object it was dropped on (nil: cancelled), by default
    // QDrag::exec, which returns when the drop ends it; OnEndDrag then tells the owner where it ended.
    // Drags over the viewer, its own or others', ask OnDragOver whether it takes them (not without it) and
    // end in OnDragDrop; x, y are client points, ASource the control the drag came from.
    static constexpr const char* kDragFormat = "application/x-brevane-sheet-layer";
    std::function<void(TAlbumViewer*, QMimeData*& ADragObject)> OnStartDrag;
    std::function<QObject*(QDrag& ADrag)> RunDrag;
    std::function<void(TAlbumViewer*, QObject* ASource, int x, int y, bool& AAccept)> OnDragOver;
    std::function<void(TAlbumViewer*, QObject* ASource, int x, int y)> OnDragDrop;
    std::function<void(TAlbumViewer*, QObject* ATarget, int x, int y)> OnEndDrag;
    // The special keys (Tab, arrows, Return, Escape) are the viewer's: the owner hears of each first.
    std::function<void(TAlbumViewer*, int AKey, Qt::KeyboardModifiers AShift, bool& AHandled)> OnSpecialKey;

    void NotifyLayer(TLayer* ALayer, TIELayerEvent AEvent);
    // The wheel as the message handler runs it: delta in 1/8 degree (120 a notch), client position.
    void MouseWheel(int ADelta, int x, int y, bool ACtrl);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* AEvent) override;
    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void keyReleaseEvent(QKeyEvent* AEvent) override;
    bool event(QEvent* AEvent) override;
    bool focusNextPrevChild(bool ANext) override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;

    // The handlers with client coordinates; the Qt events call them.
    virtual void MouseDown(Qt::MouseButton AButton, Qt::MouseButtons AButtons, Qt::KeyboardModifiers AShift,
                           int x, int y);
    virtual void MouseMove(Qt::MouseButtons AButtons, Qt::KeyboardModifiers AShift, int x, int y);
    virtual void MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int x, int y);
    // True when the viewer took the key.
    virtual bool KeyDown(int AKey, Qt::KeyboardModifiers AShift);
    virtual void KeyUp(int AKey, Qt::KeyboardModifiers AShift);

    virtual void NotifyViewChange(int AChange);

private:
    // What the viewer keeps of a layer between paints: its picture resampled to the size it has on screen,
    // and what that picture was made from.
    struct TLayerCache {
        bool Valid = false;
        int W = 0, H = 0;  // the layer's box on screen
        TResampleFilter Filter = rfNone;
        const uint8_t* SrcBits = nullptr;
        int SrcW = 0, SrcH = 0;
        int SrcX = 0, SrcY = 0, SrcDX = 0, SrcDY = 0;
        int DX = 0, DY = 0;      // where the picture lies relative to the box's top-left
        bool UseSource = false;  // the layer's own picture has the screen size: no copy
        TIEBitmap Pixels;
        // An empty photo box's turned or shaped placeholder, what it was built from, and where its
        // top-left lies from the box's (working pixels).
        std::vector<int64_t> PlaceholderKey;
        TIEBitmap Placeholder;
        double PlaceholderX = 0, PlaceholderY = 0;
    };
    TLayerCache& LayerCache(TLayer* ALayer);

    // Interaction steps.
    void StartDrag();
    // The turn (degrees) of a client point about the centre remembered at the press, from the press point.
    double GetDelta(int x, int y) const;
    void MouseMoveLayer(int x, int y, Qt::KeyboardModifiers AShift);
    void MouseResizeLayer(int x, int y, Qt::KeyboardModifiers AShift);
    void MouseRotateLayer(int x, int y, Qt::KeyboardModifiers AShift);
    void MouseRotateFrame(int x, int y);
    void MouseMoveTrim(int x, int y);
    void UpdateHoverCursor(int x, int y);
    void SetAutoCursor(int AId);
    int ResizeCursor(TIEGrip AGrip, TLayer& ALayer) const;
    int RotationCursor(int x, int y) const;
    int ClampX(int x) const;
    int ClampY(int y) const;

    // Brings the geometry's inputs up to date from the widget and the boxes.
    void SyncGeometryInputs();
    void ComputeExtents();
    void ComputeRenderRects() { FGeometry.ComputeRenderRects(); }
    void RebuildLookupTables();
    void LayoutScrollBars();
    void AfterViewMove();
    void ApplyZoom(double AZoomX, double AZoomY, int AAxes);
    void BorderOffsets(bool AHalfX, bool AHalfY, int& ox, int& oy) const;
    void HideScrollBars();
    void SmoothScrollStep();

    // Painting steps.
    // ABitmap, when given, is the bitmap APainter paints on, filled directly where a style is a plain fill.
    void PaintBackground(QPainter& APainter, const TRect& AArea, const TRect& ASheet, TIEBitmap* ABitmap,
                         const TRect& AClip);
    void PaintSheetFill(TIEBitmap& ABitmap, const TRect& AView, const TRect& ATrim);
    void PaintLayer(TIEBitmap& ABitmap, TLayer* ALayer, const TRect& AROI, int x, int y, int w, int h,
                    TResampleFilter AFilter);
    void PaintEmptyFrame(TIEBitmap& ABitmap, TLayer* ALayer, const TRect& AClip, int x, int y, int w, int h);
    void PaintEmptyText(TIEBitmap& ABitmap, TLayer* ALayer, const TRect& AClip, int x, int y, int w, int h);
    void PaintPlaceholderText(QPainter& APainter, const QString& AText, const TRect& ARect);
    void PaintPages(TIEBitmap& ABitmap);
    void PaintPalas(TIEBitmap& ABitmap, QPainter& APainter);
    TRect ScreenRect(const TRect& ASheetRect) const;
    // The rectangle the running paint may change (the whole bitmap outside a paint).
    TRect PaintClip(const TIEBitmap& ABitmap) const;
    TRect FPaintClip;

    TAlbumViewGeometry FGeometry;
    TAlbumViewBoxes FBoxes;
    TIEPixelFormat FPixelFormat = ie24RGB;
    int FBitmapWidth = 0;
    int FBitmapHeight = 0;
    TAlphaColor FBackground = 0xFFD3D3D3;
    TIEBackgroundStyle FBackgroundStyle = iebsSolid;
    TAlphaColor FGradientEndColor = 0xFF0000FF;
    int FChessboardSize = 16;
    Qt::BrushStyle FChessboardBrushStyle = Qt::SolidPattern;
    QImage FWallPaper;
    TIEWallPaperStyle FWallPaperStyle = iewoNormal;
    TAlphaColor FMediaBoxColor = 0xFFFFFFFF;
    TAlphaColor FBackgroundColor = 0;
    bool FSelectionShown = true;
    TResampleFilter FZoomFilter = rfNone;
    QString FStringResource[2];
    TIEBitmap* FLoResBmp[3] = {nullptr, nullptr, nullptr};
    TIEBitmap* FTrimBmp = nullptr;
    TIEBitmap* FGadgetMoveLayerBmp = nullptr;
    TBorderStyle FBorderStyle = bsSingle;
    bool FScrollBarsAlwaysVisible = false;
    TIEScrollBarParams FHScrollBarParams;
    TIEScrollBarParams FVScrollBarParams;
    TIEMouseWheelParams FMouseWheelParams;
    bool FAutoFit = false;
    bool FAutoStretch = false;
    bool FAutoShrink = false;
    bool FOffScreenPaint = false;
    bool FShowTransformControls = false;
    TAlbumViewMouseInteract FMouseInteract = 0;
    TAlbumViewMouseInteract FLMouseInteract = 0;
    int FLayersRotateStep = 45;
    bool FAutoCursors = true;
    double FMouseScrollRate = 1.0;
    int FCursorId = 0;      // shown
    int FLastCursorId = 0;  // last set by the owner
    TIEGrip FCurrentGrip = ieNone;
    int FMouseDownX = 0, FMouseDownY = 0;
    int FHSX1 = 0, FHSY1 = 0;
    int FHSVX1 = 0, FHSVY1 = 0;
    int FPredLX = 0, FPredLY = 0;
    int FPredX = 0, FPredY = 0;
    int FMMoveX = 0, FMMoveY = 0;
    TRect FClientAreaBox;
    TRect FLayerBox;
    TPoint FLayerCenter;
    int FLayerRotation = 0;
    TResampleFilter FSaveZoomFilter = rfNone;
    bool FDragStarted = false;  // the owner's drag and drop of this press began
    TAlbumViewMouseInteractItems FCurrentTool = miNone;
    TLayerList* FLayers = nullptr;
    TPageList* FPages = nullptr;
    bool FCoverSheet = false;
    TLayer* FCurrentLayer = nullptr;
    TLayer* FMouseOverLayer = nullptr;
    std::vector<TLayer*> FMultiSelectedLayers;
    TLayerGrips FLayerGrips;
    TAlbumViewGripDecorator FGripDecorator;
    IAlbumViewDecorator* FDecorator = &FGripDecorator;

    int FLockPaint = 0;
    int FUpdateLocked = 0;
    bool FInsideUpdate = false;
    bool FBlockPaint = false;
    bool FFullUpdateRequest = true;
    bool FDBToDraw = true;
    bool FSettingScrollBars = false;
    std::unique_ptr<TIEBitmap> FBackBuffer;
    std::unordered_map<TLayer*, std::unique_ptr<TLayerCache>> FLayerCaches;
    // The smooth view change.
    QTimer* FSmoothScrollTimer = nullptr;
    int FSmoothScrollDestX = 0;
    int FSmoothScrollDestY = 0;
    int FSmoothScrollValue = 8;
    // Wheel deltas below a notch wait here (high-resolution wheels).
    int FWheelRemainder = 0;
};

}  // namespace brv
