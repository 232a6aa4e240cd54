/*
 * Resolves points to side panels and their pictures for the image pop-up. StockerUnder and
 * ImagesPopUpPanel test screen points against visible panels, while ImagesPopUpPhotoAt turns a
 * grid entry into a file name with its rotation or resource. No state is kept here, but looking up
 * an entry also selects it in the grid.
 */
#include "mainwindow/main.ImagesPopUp.h"

#include "album/Frames.h"
#include "catalog/Entities.h"
#include "mainwindow/SidePanels.h"
#include "mainwindow/Stockers.h"

#include <QFrame>
#include <QWidget>

namespace brv {

namespace {

// The point is mapped first because rect() starts at 0,0: for a panel at screen (100, 50), (130,
// 60) becomes (30, 10).
bool Covers(const QWidget* APanel, const QPoint& AScreenPoint) {
    return APanel != nullptr && APanel->isVisible() &&
           APanel->rect().contains(APanel->mapFromGlobal(AScreenPoint));
}

}  // namespace

bool StockerHasImagesPopUp(const QString& ANodeName) {
    return ANodeName.compare(QLatin1String("Frames"), Qt::CaseInsensitive) == 0 ||
           ANodeName.compare(QLatin1String("Maps"), Qt::CaseInsensitive) == 0;
}

std::optional<TImagesPopUpPhoto> ImagesPopUpPhotoAt(TCustomStocker& AStocker, const QPoint& APoint) {
    TThumbnailGrid* grid = AStocker.Thumbnails();
    const int index = grid->ImageAt(APoint);
    if (index < 0 || index >= int(AStocker.Items().size())) {
        return std::nullopt;
    }
    // Selected before the file checks, so an entry without a usable file still takes the selection
    // although nullopt is returned.
    grid->SetSelectedIndex(index);
    const TCustomStocker::TItem& item = AStocker.Items()[size_t(index)];
    TImagesPopUpPhoto photo;
    if (item.Photo != nullptr) {
        photo.FileName = item.Photo->FileName();
        photo.Rotation = item.Photo->Rotation();
    } else if (auto* entity = dynamic_cast<TStockerEntity*>(item.Entity)) {
        photo.Resource = entity->FileResource();
        if (photo.Resource == nullptr) {
            return std::nullopt;
        }
        photo.FileName = photo.Resource->FileName();
    }
    // Also catches items with neither a photo nor a TStockerEntity, whose name was never filled
    // in.
    if (photo.FileName.isEmpty()) {
        return std::nullopt;
    }
    return photo;
}

TCustomStocker* StockerUnder(const TSidePanels& APanels, const QPoint& AScreenPoint) {
    for (const auto& stocker : APanels.Stockers()) {
        if (Covers(stocker->Panel(), AScreenPoint)) {
            return stocker.get();
        }
    }
    return nullptr;
}

QWidget* ImagesPopUpPanel(const TSidePanels& APanels, const QPoint& AScreenPoint) {
    // The current panel is tried first and wins if both cover the point.
    for (QWidget* panel : {APanels.CurrentPanel(), APanels.LockedPanel()}) {
        if (APanels.StockerOfPanel(panel) != nullptr && Covers(panel, AScreenPoint)) {
            return panel;
        }
    }
    return nullptr;
}

}  // namespace brv
