// What the main window needs of its sheet canvas. The window creates its canvas in one place
// (TmainView::CreateCanvas) and talks to it only through this interface, so that the window's model runs
// without one.
#pragma once

#include "mainwindow/main.Model.h"
#include "mainwindow/main.SheetView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QMimeData;
class QWidget;

namespace brv {

class TLayer;
class TSheet;

class ISheetCanvas {
public:
    virtual ~ISheetCanvas() = default;
    // The widget that the window places between its navigator, tool bar and page panel.
    virtual QWidget* Widget() = 0;
    // Shows ASheet (nullptr blanks the canvas).
    virtual void SetSheet(TSheet* ASheet) = 0;
    // The layer the canvas marks as current (nullptr: none).
    virtual void SetCurrentLayer(TLayer* ALayer) = 0;
    // Paints the sheet again after a change of the model.
    virtual void Invalidate() = 0;
    // The sheet's plain colour, shown at once (a colour background replaced the sheet's).
    virtual void SetSheetColor(TAlphaColor /*AColor*/) {}
    // Whether the current layer and the selection are drawn (not while another control has the keys).
    virtual void SetSelectionShown(bool /*AShown*/) {}
    // Fits the whole sheet into the visible area; fits its width or its height.
    virtual void Fit() = 0;
    virtual void FitToWidth() { Fit(); }
    virtual void FitToHeight() { Fit(); }
    // The zoom in percent: 100 shows one sheet pixel on one screen pixel.
    virtual double Zoom() const = 0;
    virtual void SetZoom(double AValue) = 0;
    // The mouse modes of the editing tool (bits 1 << TAlbumViewMouseInteractItems) and whether the current
    // layer shows its grips. Setting them puts the default cursor back.
    virtual uint16_t MouseModes() const { return 0; }
    virtual bool TransformControls() const { return false; }
    virtual void SetMouseModes(uint16_t /*AModes*/, bool /*ATransformControls*/) {}
    // The layers picked together (with Ctrl), in the order they were picked; empty without a multi-selection.
    virtual std::vector<TLayer*> MultiSelection() const { return {}; }
    // The topmost layer at a client point (nullptr: none), and a client point in sheet pixels.
    virtual TLayer* LayerAt(int /*x*/, int /*y*/) { return nullptr; }
    virtual TPoint ClientToSheet(int x, int y) const { return {x, y}; }
    virtual TPoint SheetToClient(int x, int y) const { return {x, y}; }
    // The client area's widget: client points are relative to it.
    virtual QWidget* ClientWidget() { return Widget(); }

    // ---- what the canvas tells the window
    // A click made ALayer the current layer (nullptr: none).
    std::function<void(TLayer* ALayer)> OnLayerSelected;
    // A gesture that changed ALayer ended (the mouse button released, an arrow key pressed).
    std::function<void(TLayer* ALayer, TMainModel::TLayerChange AChange)> OnLayerChanged;
    // The mouse wheel changed the zoom.
    std::function<void()> OnZoom;
    // The right mouse button went down at a client point.
    std::function<void(int x, int y)> OnContextClick;
    // Dragging: the data of a drag that starts on the canvas (nullptr: none); whether the canvas takes a
    // drag of this kind at all (asked as it enters, wherever that is; without it, OnDragOver at the point
    // of entry decides); whether a drag over a client point may be dropped there; a drop at a client point
    // with the keys held.
    std::function<QMimeData*()> OnStartDrag;
    std::function<bool(const QMimeData* AData)> OnDragEnter;
    std::function<bool(const QMimeData* AData, int x, int y)> OnDragOver;
    std::function<void(const QMimeData* AData, int x, int y, Qt::KeyboardModifiers AKeys)> OnDragDrop;

    // ---- the view of the shown sheet as the window sets it up
    // The view of a sheet for the canvas's client size (the window's product views); empty: the view
    // without a product.
    std::function<TSheetViewSetup(TSheet& ASheet, int AClientWidth, int AClientHeight)> ViewOf;
    // Sets the shown sheet's view up again (boxes, colours, draw options), keeping its layers and the
    // selection, then fits and paints it; nothing while no sheet shows.
    virtual void SetupView() {}
    // The view last applied (a default view while no sheet shows).
    virtual TSheetViewSetup View() const { return {}; }
};

// The window's canvas: the sheet viewer behind the interface above.
std::unique_ptr<ISheetCanvas> CreateSheetCanvas(QWidget* AParent);

}  // namespace brv
