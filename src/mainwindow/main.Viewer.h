// TSheetViewer: the sheet viewer as the main window uses it. It is set up once as the window's editing
// canvas (no border, the sheet centred, the wheel zooming about the pointer, turns in steps of 15 degrees,
// white background with the crop shadow, the layer-selection tool with its grips), and tells the end of a
// gesture that moved or turned the photo inside a frame as the viewer tells the end of a move. Arrow keys
// move only layers that are free to move.
#pragma once

#include "view/Album.View.h"

namespace brv {

class TSheetViewer : public TAlbumViewer {
    Q_OBJECT
public:
    explicit TSheetViewer(QWidget* AParent = nullptr);

    // A gesture on the photo inside a frame ended (its crop moved or the photo turned).
    std::function<void(TSheetViewer*, TLayer*)> OnLayerContentChanged;
    // The right button went down at a client point (the layer menu opens there).
    std::function<void(TSheetViewer*, int x, int y)> OnContextClick;

protected:
    // A press that picks a layer right on its move gadget takes the gadget at once: the layer moves with
    // the first drag, not only once it has been picked.
    void MouseDown(Qt::MouseButton AButton, Qt::MouseButtons AButtons, Qt::KeyboardModifiers AShift, int x,
                   int y) override;
    void MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int x, int y) override;
};

}  // namespace brv
