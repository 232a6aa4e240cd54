// The window's canvas: the sheet viewer (TSheetViewer) behind ISheetCanvas. It sets the viewer up for the
// current sheet (its boxes, colours, pages and layers) and turns the viewer's events into the window's.
#include "mainwindow/main.Canvas.h"

#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "mainwindow/main.Viewer.h"
#include "rtl/Math.h"

#include <QDragMoveEvent>
#include <QDropEvent>

namespace brv {

namespace {

// Drags over the viewer go to the canvas's owner with their data (the viewer itself sees only the source).
class TDropFilter : public QObject {
public:
    // The viewer is passed as AParent, so Qt frees the filter with it. The canvas is held only by
    // reference and its callbacks are looked up at each event, so the window may set or replace
    // them after construction.
    TDropFilter(QObject* AParent, ISheetCanvas& ACanvas) : QObject(AParent), FCanvas(ACanvas) {}

protected:
    // Returning true ends the event here, so the viewer's own drag handling does not run for
    // enter, move and drop. Other events, drag leave among them, return false and go on as usual.
    bool eventFilter(QObject*, QEvent* AEvent) override {
        switch (AEvent->type()) {
            case QEvent::DragEnter: {
                // An enter refused gets no moves and no drop: a drag the canvas knows is taken wherever it
                // enters, and judged at each point it moves to.
                auto* drag = static_cast<QDragEnterEvent*>(AEvent);
                // Without OnDragEnter the point of entry decides through DropsAt, so a drag that
                // enters over a spot that takes no drop is refused as a whole.
                const bool known = FCanvas.OnDragEnter ? FCanvas.OnDragEnter(drag->mimeData())
                                                       : DropsAt(drag->mimeData(), drag->position().toPoint());
                if (known) {
                    drag->acceptProposedAction();
                } else {
                    drag->ignore();
                }
                return true;
            }
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(AEvent);
                if (DropsAt(drag->mimeData(), drag->position().toPoint())) {
                    drag->acceptProposedAction();
                } else {
                    drag->ignore();
                }
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(AEvent);
                const QPoint p = drop->position().toPoint();
                // The drop point is judged again, since an accepted enter only says that the kind
                // of drag is known. A refused drop is ignored but still consumed.
                if (!DropsAt(drop->mimeData(), p)) {
                    drop->ignore();
                    return true;
                }
                if (FCanvas.OnDragDrop) {
                    FCanvas.OnDragDrop(drop->mimeData(), p.x(), p.y(), drop->modifiers());
                }
                drop->acceptProposedAction();
                return true;
            }
            default:
                return false;
        }
    }

private:
    // Without OnDragOver the answer is false, so moves and drops are refused even when OnDragEnter
    // took the drag.
    bool DropsAt(const QMimeData* AData, const QPoint& APoint) {
        return FCanvas.OnDragOver && FCanvas.OnDragOver(AData, APoint.x(), APoint.y());
    }

    ISheetCanvas& FCanvas;
};

// Keeps the shown sheet and the view last applied to the viewer. SetSheet and SetupView both go
// through ApplyView, so FView matches what the viewer was given.
class TSheetCanvas : public ISheetCanvas {
public:
    explicit TSheetCanvas(QWidget* AParent) : FViewer(new TSheetViewer(AParent)) {
        // The filter sits on the viewport because a Qt scroll area receives its drag and drop
        // events there, which also makes the event positions client points.
        FViewer->viewport()->installEventFilter(new TDropFilter(FViewer, *this));
        // AObject stays as the viewer passed it when the window has set no OnStartDrag.
        FViewer->OnStartDrag = [this](TAlbumViewer*, QMimeData*& AObject) {
            if (OnStartDrag) {
                AObject = OnStartDrag();
            }
        };
        FViewer->OnLayerNotify = [this](TAlbumViewer*, TLayer* ALayer, TIELayerEvent AEvent) {
            LayerNotify(ALayer, AEvent);
        };
        FViewer->OnLayerContentChanged = [this](TSheetViewer*, TLayer* ALayer) {
            if (OnLayerChanged) {
                OnLayerChanged(ALayer, TMainModel::lcContent);
            }
        };
        FViewer->OnContextClick = [this](TSheetViewer*, int x, int y) {
            if (OnContextClick) {
                OnContextClick(x, y);
            }
        };
        // One handler serves both directions. It leaves the zoom value passed by reference
        // unchanged and only reports that a zoom took place.
        auto zoom = [this](TAlbumViewer*, double&) {
            if (OnZoom) {
                OnZoom();
            }
        };
        FViewer->OnZoomIn = zoom;
        FViewer->OnZoomOut = zoom;
    }
    ~TSheetCanvas() override {
        // The viewer may outlive the canvas as a child of its window: it must not call back.
        FViewer->OnLayerNotify = nullptr;
        FViewer->OnLayerContentChanged = nullptr;
        FViewer->OnContextClick = nullptr;
        FViewer->OnZoomIn = nullptr;
        FViewer->OnZoomOut = nullptr;
        FViewer->OnStartDrag = nullptr;
        OnDragEnter = nullptr;
        OnDragOver = nullptr;
        OnDragDrop = nullptr;
        delete FViewer;
    }

    QWidget* Widget() override { return FViewer; }

    void SetSheet(TSheet* ASheet) override {
        // The old sheet's layers and pages are detached before anything else changes, so the
        // viewer never combines them with the new sheet's boxes.
        FViewer->SetLayers(nullptr);
        FViewer->SetPages(nullptr);
        if (ASheet == nullptr) {
            FSheet = nullptr;
            // View() then returns a default view, as the interface promises while no sheet shows.
            FView = TSheetViewSetup();
            const TRect none;
            FViewer->SetCropBox(none);
            FViewer->SetBleedBox(none);
            FViewer->SetMediaBox(none);
            FViewer->SetTrimBox(none);
            FViewer->Blank();
            return;
        }
        // Boxes, resolution, pages and layers change together under this lock. Each LockUpdate
        // needs its UnLockUpdateEx, so an early return must not be added in between.
        FViewer->LockUpdate();
        // Must come before ApplyView, which reads the sheet from FSheet and not from a parameter.
        FSheet = ASheet;
        ApplyView();
        FViewer->SetPixelFormat(ASheet->PixelFormat());
        FViewer->SetPixelsPerInch(ASheet->PixelsPerInch());
        FViewer->SetPages(ASheet->Pages());
        // The cast gives nullptr when the sheet's parent is not an album, and the sheet then does
        // not count as a cover.
        auto* album = dynamic_cast<TAlbum*>(ASheet->Parent());
        FViewer->SetCoverSheet(album != nullptr && album->Cover() == ASheet);
        FViewer->SetLayers(ASheet->Layers());
        FViewer->Blank();
        FViewer->UnLockUpdateEx();
        FViewer->Fit();
        FViewer->Relayout();
    }

    // Passing nullptr also empties the multi-selection, while passing a layer leaves the layers
    // picked together as they are.
    void SetCurrentLayer(TLayer* ALayer) override {
        if (ALayer == nullptr) {
            FViewer->MultiSelectedLayers().clear();
        }
        FViewer->SetCurrentLayer(ALayer);
    }

    void Invalidate() override {
        // A layer may have changed its picture: the screen copies are made again.
        FViewer->FreeLayerCaches();
        FViewer->Relayout();
    }

    void SetSheetColor(TAlphaColor AColor) override {
        // Kept in step so that View() reports the new colour. The next ApplyView replaces it with
        // the colour computed for the sheet.
        FView.BackgroundColor = AColor;
        FViewer->SetBackgroundColor(AColor);
        FViewer->Relayout();
    }

    void SetSelectionShown(bool AShown) override {
        // An unchanged state skips the relayout, so the window may call this repeatedly at little
        // cost.
        if (FViewer->SelectionShown() != AShown) {
            FViewer->SetSelectionShown(AShown);
            FViewer->Relayout();
        }
    }

    void Fit() override { FViewer->Fit(); }
    void FitToWidth() override { FViewer->FitToWidth(); }
    void FitToHeight() override { FViewer->FitToHeight(); }

    // ---- the view of the shown sheet
    void SetupView() override {
        if (FSheet == nullptr) {
            return;
        }
        // Unlike SetSheet, this leaves layers and pages attached, which is how the selection
        // survives.
        FViewer->LockUpdate();
        ApplyView();
        FViewer->UnLockUpdateEx();
        FViewer->Fit();
        FViewer->Relayout();
    }
    TSheetViewSetup View() const override { return FView; }
    double Zoom() const override { return FViewer->Zoom(); }
    void SetZoom(double AValue) override { FViewer->SetZoom(AValue); }
    uint16_t MouseModes() const override { return FViewer->MouseInteract(); }
    bool TransformControls() const override { return FViewer->ShowTransformControls(); }
    void SetMouseModes(uint16_t AModes, bool ATransformControls) override {
        FViewer->SetMouseInteract(AModes);
        FViewer->SetShowTransformControls(ATransformControls);
        FViewer->SetCursorId(0);
        FViewer->viewport()->update();
    }
    std::vector<TLayer*> MultiSelection() const override { return FViewer->MultiSelectedLayers(); }
    TLayer* LayerAt(int x, int y) override { return FViewer->FindLayerAt(x, y); }
    TPoint ClientToSheet(int x, int y) const override { return {FViewer->XScr2Bmp(x), FViewer->YScr2Bmp(y)}; }
    TPoint SheetToClient(int x, int y) const override { return {FViewer->XBmp2Scr(x), FViewer->YBmp2Scr(y)}; }
    QWidget* ClientWidget() override { return FViewer->viewport(); }

private:
    // Needs a non-null FSheet, which both callers ensure. The view depends on the client size at
    // the time of the call, so a resized canvas needs SetupView to compute it again.
    void ApplyView() {
        // The window's ViewOf takes precedence. Without it the view is computed with a default,
        // empty product.
        FView = ViewOf ? ViewOf(*FSheet, FViewer->ClientWidth(), FViewer->ClientHeight())
                       : ComputeSheetView(*FSheet, FSheet->Layers(), TSheetViewProduct(),
                                          FViewer->ClientWidth(), FViewer->ClientHeight());
        FViewer->SetMediaBoxColor(FView.MediaBoxColor);
        FViewer->SetBackgroundStyle(FView.BackgroundStyle);
        FViewer->DrawOptions = FView.DrawOptions;
        FViewer->SetDisplayBleedBox(FView.DisplayBleedBox);
        FViewer->SetBackgroundColor(FView.BackgroundColor);
        FViewer->SetTrimBox(FView.TrimBox);
        FViewer->SetBleedBox(FView.BleedBox);
        FViewer->SetMediaBox(FView.MediaBox);
        FViewer->SetCropBox(FView.CropBox);
        FViewer->SetTrimBackground(FView.TrimBackground);
    }

    // A selection is passed on even with a null layer, which means that nothing is current. The
    // three gestures need a layer, and other viewer events are dropped.
    void LayerNotify(TLayer* ALayer, TIELayerEvent AEvent) {
        switch (AEvent) {
            case ielSelected:
                if (OnLayerSelected) {
                    OnLayerSelected(ALayer);
                }
                break;
            case ielMoved:
            case ielResized:
            case ielRotated:
                if (OnLayerChanged && ALayer != nullptr) {
                    // Example: ielResized fails the first test, passes the second and is reported
                    // as lcResized. The last branch can only be ielRotated, so a new case label
                    // above needs its own test here.
                    OnLayerChanged(ALayer, AEvent == ielMoved     ? TMainModel::lcMoved
                                           : AEvent == ielResized ? TMainModel::lcResized
                                                                  : TMainModel::lcRotated);
                }
                break;
            default:
                break;
        }
    }

    TSheetViewer* FViewer;
    // Not owned; nullptr while no sheet shows, which SetupView checks.
    TSheet* FSheet = nullptr;
    TSheetViewSetup FView;
};

}  // namespace

std::unique_ptr<ISheetCanvas> CreateSheetCanvas(QWidget* AParent) {
    return std::make_unique<TSheetCanvas>(AParent);
}

}  // namespace brv
