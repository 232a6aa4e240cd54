// The photo pop-up of the canvas: a photo dropped on empty area of a sheet whose background runs to the bleed
// asks whether it becomes the background or a new photo layer. The menu opens where the photo was dropped and
// keeps the photo until the next offer; closing it without a choice changes nothing. Also the canvas drops'
// text-box conversion and photo backgrounds, which the background commands carry out.
#include "mainwindow/main.Backgrounds.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Drops.h"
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
    // "Usar como fondo" follows the command rules (a current sheet whose background is not locked).
    BindCommand(FindAction(QStringLiteral("ImageAsBackgroundMnu")), [this] { ImageAsBackgroundMnuClick(); });
    QAction* newLayer = FindAction(QStringLiteral("NewImageBox2Mnu"));
    newLayer->setEnabled(true);
    BindCommand(newLayer, [this] { NewImageBox2MnuClick(); });
}

void TmainView::OfferImagesPopUp(int x, int y, const QString& AFileName, int ARotation) {
    // A drop leaves the cursor at the drop point: the menu opens there, over the canvas.
    FImagesPopUpControl = FViewer->ClientWidget();
    FImagesPopUpPos = FImagesPopUpControl->mapToGlobal(QPoint(x, y));
    FImagesPopUpFileName = AFileName;
    FImagesPopUpRotation = ARotation;
    SetControlsVisibility();
    FindMenu(QStringLiteral("ImagesPopUp"))->popup(FImagesPopUpPos);
}

void TmainView::ImageAsBackgroundMnuClick() {
    if (FModel.Sheet() == nullptr || FImagesPopUpFileName.isEmpty()) {
        return;
    }
    FBackgroundCommands->SetImageBackgroundFile(FImagesPopUpFileName, FImagesPopUpRotation);
    UpdateControls();
    SetControlsVisibility();
}

void TmainView::NewImageBox2MnuClick() {
    if (FModel.Sheet() == nullptr || FImagesPopUpFileName.isEmpty()) {
        return;
    }
    QWidget* canvas = FViewer->ClientWidget();
    const QPoint client =
        FImagesPopUpControl == canvas ? canvas->mapFromGlobal(FImagesPopUpPos) : canvas->rect().center();
    NewFrameBoxFromFile(FViewer->ClientToSheet(client.x(), client.y()), FImagesPopUpFileName,
                        FImagesPopUpRotation);
}

}  // namespace brv
