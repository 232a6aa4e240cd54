/*
 * Lets the user choose another shop and brings the main window into line with it. The dialog comes
 * from a hook, and only its OK leads on to the logo label, the flag controls, the album's logo
 * layers and the canvas, in that order.
 */
#include "mainwindow/main.Shop.h"

#include "album/Album.Layers.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Model.h"
#include "mainwindow/main.View.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Exceptions.h"
#include "skin/SkinForm.h"
#include "skin/maindefs.DealerLogo.h"

#include <QDialog>
#include <QLabel>
#include <QPixmap>

namespace brv {

std::function<std::unique_ptr<QDialog>(QWidget* AOwner)> ShopDialog;

namespace {

// Whether a layer of the album is named "%LOGO%" (the layers that show the dealer's logo).
bool HasLogoLayer(TCustomAlbumStorage& AProject) {
    for (TSheet* sheet : *AProject.Album()->Sheets()) {
        for (TLayer* layer : *sheet->Layers()) {
            if (AProject.GetLayerName(layer) == QLatin1String("%LOGO%")) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void ShowDealerLogo(QLabel& ALogo) {
    // An Exception here is only logged, so ChangeShop still carries out its later steps.
    try {
        if (TIEBitmap* dealer = GetDealerLogo()) {
            // The picture keeps its proportions: 200 x 100 in a label of 100 x 100 becomes 100 x
            // 50.
            ALogo.setPixmap(QPixmap::fromImage(
                dealer->ToQImage().scaled(ALogo.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
    } catch (const Exception&) {
        WriteLogException();
    }
}

void ChangeShop(TmainView& AView) {
    if (!ShopDialog) {
        return;
    }
    {
        // The block destroys the dialog before the window is updated.
        const std::unique_ptr<QDialog> dialog = ShopDialog(&AView);
        if (Dialogs().Execute(*dialog) != mrOk) {
            return;
        }
    }
    if (auto* logo = AView.Control<QLabel>(QStringLiteral("Logo"))) {
        ShowDealerLogo(*logo);
    }
    AView.UpdateFlagControls();
    TMainModel& model = AView.Model();
    // Without a logo layer there is no edit, so the undo list gets no empty step.
    if (TCustomAlbumStorage* project = model.Project(); project != nullptr && HasLogoLayer(*project)) {
        model.Edit([project] { project->Album()->SetDealerLogo(); });
    }
    if (ISheetCanvas* canvas = AView.Canvas()) {
        canvas->Invalidate();
    }
}

}  // namespace brv
