// What the main window needs of its sheet canvas. The window creates its canvas in one place
// (TmainView::CreateCanvas) and talks to it only through this interface, so that the window's model runs
// without one and the real canvas replaces the placeholder without touching the window's logic.
#pragma once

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
    // Fits the whole sheet into the visible area.
    virtual void Fit() = 0;
};

}  // namespace brv
