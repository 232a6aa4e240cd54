// The main window's sheet navigator, its sheet-list commands and the command availability.
#include "album/Album.h"
#include "catalog/Entities.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/main.Sheets.h"
#include "mainwindow/main.View.h"

#include <QDockWidget>
#include <QElapsedTimer>

namespace brv {

TProduct* TmainView::Product() const {
    TAlbum* album = FModel.Album();
    return album != nullptr && CatalogueManager != nullptr ? CatalogueManager->Find<TProduct>(album->ID()) : nullptr;
}

void TmainView::CreateNavigator() {
    FSheetCommands = std::make_unique<TSheetCommands>(FModel);
    FSheetCommands->InstallTemplate = [this]() -> QString {
        TProduct* product = Product();
        TFileResource* file = product != nullptr ? product->Template() : nullptr;
        if (file == nullptr || !InstallFileResource(file, 0)) {
            return QString();
        }
        return file->FileName();
    };
    auto* panel = new QDockWidget(this);
    panel->setObjectName(QStringLiteral("NavigatorPanel"));
    panel->setFeatures(QDockWidget::NoDockWidgetFeatures);
    panel->setTitleBarWidget(new QWidget(panel));
    FSheetList = new TSheetNavigator(FModel, *FSheetCommands, panel);
    panel->setWidget(FSheetList);
    addDockWidget(Qt::LeftDockWidgetArea, panel);
    FSheetCommands->OnSheetsChanged = [this](int AIndex) {
        FSheetList->Product = Product();
        FSheetList->FillSheetList(AIndex);
        UpdateControls();
    };
}

void TmainView::SetControlsVisibility() {
    WriteLog(QStringLiteral("Tmainfrm.SetControlsVisibility() >>>"), 0);
    QElapsedTimer lap;
    lap.start();
    if (FSheetList != nullptr) {
        FSheetList->Product = Product();
    }
    // The canvas's multi-selection, the layer clipboard and the tools are not part of the window yet.
    const TAvailability availability =
        ComputeAvailability(TakeAvailabilityState(FModel, Product(), {}, {}, false, ctLayerSelection));
    ApplyAvailability(this, availability);
    WriteLog(QStringLiteral("Tmainfrm.SetControlsVisibility() <<< Lap=%1 ms").arg(lap.nsecsElapsed() / 1e6), 0);
}

void TmainView::UpdateFlagControls() {
    ApplyAvailability(this, ComputeFlagAvailability(ServiceFlags, DealerNumber));
}

}  // namespace brv
