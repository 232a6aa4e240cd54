// What the photo pop-up ("Usar como fondo", "Nueva capa de imagen") works on when it opens: the photo under
// the pointer in a side bar's grid, and whether it opened over a side bar's panel or over the canvas. Plain
// rules over the side panels; the window opens the menu and carries out its items.
#pragma once

#include <QPoint>
#include <QString>

#include <optional>

class QWidget;

namespace brv {

class TCustomStocker;
class TFileResource;
class TSidePanels;

// The picture a grid cell offers: a photo of the list with its file and rotation, or a catalogue picture
// (Resource) with its content file and rotation 0. A catalogue file is installed before it is used.
struct TImagesPopUpPhoto {
    QString FileName;
    int Rotation = 0;
    TFileResource* Resource = nullptr;
};

// Whether the grid of the side bar of ANodeName opens the photo pop-up: the photos and the maps, in any
// letter case.
bool StockerHasImagesPopUp(const QString& ANodeName);

// The cell under APoint (the grid's viewport coordinates) is selected and its picture answered. Empty grid
// space, or an item without a picture file, answers nothing and leaves the selection as it was.
std::optional<TImagesPopUpPhoto> ImagesPopUpPhotoAt(TCustomStocker& AStocker, const QPoint& APoint);

// The side bar whose shown panel lies under a screen point, or nullptr.
TCustomStocker* StockerUnder(const TSidePanels& APanels, const QPoint& AScreenPoint);

// The side panel where a picture chosen from the pop-up goes: the open or the locked side-bar panel when the
// screen point lies in it, else nullptr (the canvas).
QWidget* ImagesPopUpPanel(const TSidePanels& APanels, const QPoint& AScreenPoint);

}  // namespace brv
