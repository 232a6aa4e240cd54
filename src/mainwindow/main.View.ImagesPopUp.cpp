// The photo pop-up: "Usar como fondo" and "Nueva capa de imagen" for a photo dropped on empty area of a sheet
// whose background runs to the bleed, and for the photo or map under a right click in the photos' or the
// maps' side bar. When the menu opens over a side bar, the thumbnail under the pointer is selected and its
// picture is offered; over empty grid space nothing is offered and both items stay disabled. The menu keeps
// its picture until it opens again; closing it without a choice changes nothing. Also the canvas drops'
// text-box conversion and photo backgrounds, which the background commands carry out.
#include "mainwindow/SidePanels.h"
#include "mainwindow/Stockers.h"
#include "mainwindow/main.Backgrounds.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Drops.h"
#include "mainwindow/main.ImagesPopUp.h"
#include "mainwindow/main.View.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace brv {

void TmainView::CreateImagesPopUp() {
    TCanvasDrops& drops = *FDrops;
    drops.OfferImagesPopUp = [this](int x, int y, const QString& AFileName, int ARotation) {
        OfferImagesPopUp(x, y, AFileName, ARotation);
    };
    drops.ConvertTextBoxToPhotoBox = [this](TRTFBox* ABox) {
        return FBackgroundCommands->ConvertTextBoxToPhotoBox(ABox);
    };
    drops.SetImageBackgroundFile = [this](const QString& AFileName, int ARotation) {
        FBackgroundCommands->SetImageBackgroundFile(AFileName, ARotation);
    };
    FSidePanels->OpenImagesPopUp = [this](const QPoint& AScreenPos) {
        ImagesPopUpPopup(AScreenPos);
        FindMenu(QStringLiteral("ImagesPopUp"))->popup(AScreenPos);
    };
    // "Usar como fondo" follows the command rules (a current sheet whose background is not locked).
    BindCommand(FindAction(QStringLiteral("ImageAsBackgroundMnu")), [this] { ImageAsBackgroundMnuClick(); });
    QAction* newLayer = FindAction(QStringLiteral("NewImageBox2Mnu"));
    newLayer->setEnabled(true);
    BindCommand(newLayer, [this] { NewImageBox2MnuClick(); });
}

void TmainView::OfferImagesPopUp(int x, int y, const QString& AFileName, int ARotation) {
    // A drop leaves the cursor at the drop point: the menu opens there, over the canvas.
    FImagesPopUpFileName = AFileName;
    FImagesPopUpRotation = ARotation;
    FImagesPopUpResource = nullptr;
    const QPoint at = FViewer->ClientWidget()->mapToGlobal(QPoint(x, y));
    ImagesPopUpPopup(at);
    FindMenu(QStringLiteral("ImagesPopUp"))->popup(at);
}

void TmainView::ImagesPopUpPopup(const QPoint& AScreenPos) {
    FImagesPopUpPos = AScreenPos;
    if (TCustomStocker* stocker = StockerUnder(*FSidePanels, AScreenPos)) {
        const QPoint cell = stocker->Thumbnails()->viewport()->mapFromGlobal(AScreenPos);
        const std::optional<TImagesPopUpPhoto> photo = ImagesPopUpPhotoAt(*stocker, cell);
        // Empty grid space offers nothing rather than the picture of an earlier opening.
        FImagesPopUpFileName = photo ? photo->FileName : QString();
        FImagesPopUpRotation = photo ? photo->Rotation : 0;
        FImagesPopUpResource = photo ? photo->Resource : nullptr;
    }
    QWidget* panel = ImagesPopUpPanel(*FSidePanels, AScreenPos);
    FImagesPopUpControl = panel != nullptr ? panel : FViewer->ClientWidget();
    SetControlsVisibility();
    const bool offered = !FImagesPopUpFileName.isEmpty() && FModel.Sheet() != nullptr;
    FindAction(QStringLiteral("NewImageBox2Mnu"))->setEnabled(offered);
    if (!offered) {
        FindAction(QStringLiteral("ImageAsBackgroundMnu"))->setEnabled(false);
    }
}

namespace {

// A catalogue picture is installed before it is used; false when that failed.
bool Installed(TCanvasDrops& ADrops, TFileResource* AResource) {
    return AResource == nullptr || !ADrops.Install || ADrops.Install(AResource, 0);
}

}  // namespace

void TmainView::ImageAsBackgroundMnuClick() {
    if (FModel.Sheet() == nullptr || FImagesPopUpFileName.isEmpty() ||
        !Installed(*FDrops, FImagesPopUpResource)) {
        return;
    }
    FBackgroundCommands->SetImageBackgroundFile(FImagesPopUpFileName, FImagesPopUpRotation);
    UpdateControls();
    SetControlsVisibility();
}

void TmainView::NewImageBox2MnuClick() {
    if (FModel.Sheet() == nullptr || FImagesPopUpFileName.isEmpty() ||
        !Installed(*FDrops, FImagesPopUpResource)) {
        return;
    }
    QWidget* canvas = FViewer->ClientWidget();
    const QPoint client =
        FImagesPopUpControl == canvas ? canvas->mapFromGlobal(FImagesPopUpPos) : canvas->rect().center();
    NewFrameBoxFromFile(FViewer->ClientToSheet(client.x(), client.y()), FImagesPopUpFileName,
                        FImagesPopUpRotation);
}

}  // namespace brv
