// The main window's way out to the lab: ordering online (the unsent batches first, then the project check and
// the checkout) and the export for a shop (the project check and the offline checkout). After an online
// checkout the project keeps what the checkout changed as an undo point, and a changed product option brings
// the window back to the album's cover or first sheet. The same menu changes the shop (main.Shop.h).
#include "album/Album.Layers.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "checkout/Order.View.h"
#include "checkout/Order.XML.View.h"
#include "checkout/Summary.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/main.Order.h"
#include "mainwindow/main.Shop.h"
#include "mainwindow/main.View.h"

#include <QAction>

namespace brv {

void TmainView::CreateOrderCommands() {
    for (const char* name : {"OrderAlbumMnu"}) {
        if (QAction* action = FindAction(QString::fromLatin1(name))) {
            BindCommand(action, [this] { OrderProject(); });
        }
    }
    for (const char* name : {"ExportAlbumMnu", "ExportAlbumMnu1"}) {
        if (QAction* action = FindAction(QString::fromLatin1(name))) {
            BindCommand(action, [this] { ExportProject(); });
        }
    }
    if (QAction* action = FindAction(QStringLiteral("RequestDealerDataMnu"))) {
        BindCommand(action, [this] { ChangeShop(*this); });
    }
}

bool TmainView::CheckProject(bool AOrderPath) {
    int result = mrOk;
    TLayer* layer = nullptr;
    {
        TSummaryDlg dialog;
        dialog.SetStorage(FModel.Project());
        if (!dialog.MustShow()) {
            return true;
        }
        result = Dialogs().Execute(dialog);
        layer = dialog.Layer();
    }
    if (result == mrSaveAs) {
        ActionSaveAlbumAsExecute();
        return true;
    }
    if (result == mrOk) {
        return true;
    }
    TSheet* sheet = layer != nullptr ? layer->Parent() : nullptr;
    if (AOrderPath && sheet != nullptr && FModel.Sheets() != nullptr && FModel.Sheets()->IndexOf(sheet) >= 0) {
        FModel.SetSheet(sheet);
        FSheetList->SelectImage(FModel.SheetIndex());
        UpdateControls();
    }
    return false;
}

void TmainView::OrderProject() {
    if (FModel.Project() == nullptr) {
        return;
    }
    FModel.SaveChanges();
    TPendingBatches pending;
    pending.Offer();
    if (!CheckProject(true)) {
        return;
    }
    int exitCode = 0;
    {
        TOrderView view(this);
        view.SetProject(FModel.Project());
        Dialogs().Execute(view);
        exitCode = view.ExitCode();
        WriteLogFmt(QStringLiteral("ExitCode=%d"), {exitCode}, 0);
    }
    // What the checkout changed in the project becomes an undo point.
    FModel.Project()->Save(true);
    if (exitCode != 1 || FModel.Album() == nullptr) {
        return;
    }
    TSheet* current = FModel.Sheet();
    if (current != nullptr && FModel.Sheets()->IndexOf(current) < 0) {
        FModel.ClearSheet();
        current = nullptr;
    }
    TSheet* target = SheetAfterCheckout(*FModel.Album(), current);
    if (target != nullptr && target == current) {
        SetupSheetView();
    } else if (target != nullptr) {
        FModel.SetSheet(target);
    }
    FSheetList->FillSheetList(FModel.SheetIndex());
    FSheetList->SelectImage(FModel.SheetIndex());
    UpdateControls();
}

void TmainView::ExportProject() {
    if (FModel.Project() == nullptr) {
        return;
    }
    FModel.SaveChanges();
    if (!CheckProject(false)) {
        return;
    }
    TOrderXMLView view(this);
    OrderXMLView = &view;
    struct TClear {
        ~TClear() { OrderXMLView = nullptr; }
    } clear;
    view.SetProject(FModel.Project());
    Dialogs().Execute(view);
    WriteLogFmt(QStringLiteral("ExitCode=%d"), {view.ExitCode()}, 0);
}

}  // namespace brv
