// TSheetViewer: the sheet viewer as the main window uses it. It is set up once as the window's editing
// canvas (no border, the sheet centred, the wheel zooming about the pointer, turns in steps of 15 degrees,
// white background with the crop shadow, the layer-selection tool with its grips), and adds two things to
// the viewer: what painting changes in the project (a layer's picture drawn for the screen, the values
// derived with it) is not recorded by the store, and the end of a gesture that moved or turned the photo
// inside a frame is told like the end of a move.
#pragma once

#include "view/Album.View.h"

namespace brv {

class TSheetViewer : public TAlbumViewer {
    Q_OBJECT
public:
    explicit TSheetViewer(QWidget* AParent = nullptr);

    // The store whose changes painting does not record (the store of the shown sheet; nullptr: none).
    void SetStorage(TObjectStorage* AValue) { FStorage = AValue; }
    TObjectStorage* Storage() const { return FStorage; }

    // A gesture on the photo inside a frame ended (its crop moved or the photo turned).
    std::function<void(TSheetViewer*, TLayer*)> OnLayerContentChanged;

    void PaintToEx(TIEBitmap& ABitmap, const TRect* AUpdRect, bool ADrawBackground) override;

protected:
    void MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int x, int y) override;

private:
    TObjectStorage* FStorage = nullptr;
};

}  // namespace brv
