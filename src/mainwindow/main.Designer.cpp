// The commands that open the designer and side tools: the full view, proof printing, the grid layout
// assistant and designer and the layer inspector (kept in step with the window's album, sheet and layer).
// Each dialog opens through the dialog factory; what a tool changes is committed as one undo point.
#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "catalog/Layout.h"
#include "designer/FullView.h"
#include "designer/GridDesigner.h"
#include "designer/LayerInfo.h"
#include "designer/LayoutAssistant.h"
#include "designer/PrintPreview.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/main.View.h"

#include <QAction>

namespace brv {

void TmainView::CreateDesignerCommands() {
    auto bind = [this](const char* AName, const std::function<void()>& ACommand) {
        QAction* action = FindAction(QString::fromLatin1(AName));
        if (action == nullptr) {
            return;
        }
        action->setEnabled(true);
        BindCommand(action, ACommand);
    };
    bind("PreviewAlbumMnu", [this] {
        if (FModel.Album() == nullptr) {
            return;
        }
        TFullViewDlg dialog(this);
        dialog.SetAlbum(FModel.Album(), Product());
        dialog.SetSheet(FModel.Sheet());
        Dialogs().Execute(dialog);
        // The window goes on with the sheet last shown.
        if (dialog.Sheet() != nullptr && dialog.Sheet() != FModel.Sheet()) {
            FModel.SetSheet(dialog.Sheet());
        }
        FSheetList->FillSheetList(FModel.SheetIndex());
        UpdateControls();
    });
    bind("PrintMnu", [this] {
        if (FModel.Album() == nullptr) {
            return;
        }
        TPrintPreviewDlg dialog(this);
        dialog.SetAlbum(FModel.Album());
        dialog.SetProduct(Product());
        Dialogs().Execute(dialog);
    });
    if (QAction* assistant = FindAction(QStringLiteral("ActionLayoutAssistant"))) {
        BindCommand(assistant, [this] {
            TSheet* sheet = FModel.Sheet();
            if (sheet == nullptr) {
                return;
            }
            TLayoutAssistantDlg dialog(this);
            dialog.Product = Product();
            dialog.SetSheet(sheet);
            if (Dialogs().Execute(dialog) != mrOk) {
                return;
            }
            std::unique_ptr<TLayout> layout = dialog.TakeLayout();
            if (layout == nullptr) {
                return;
            }
            const TRect area = dialog.ActiveArea();
            FModel.Edit([&] { PlaceLayoutOnSheet(*sheet, *layout, area); });
            FSheetList->FillSheetList(FModel.SheetIndex());
            UpdateControls();
        });
    }
    if (QAction* designer = FindAction(QStringLiteral("ActionLayoutAssistant2"))) {
        BindCommand(designer, [this] {
            TSheet* sheet = FModel.Sheet();
            if (sheet == nullptr) {
                return;
            }
            TGridDesignerDlg dialog(this);
            dialog.Product = Product();
            dialog.SetSheet(sheet);
            if (Dialogs().Execute(dialog) != mrOk) {
                return;
            }
            // The sheet's layers give way to the composition as one undo step.
            FModel.Edit([&] { dialog.Designer().ApplyToSheet(); });
            FSheetList->FillSheetList(FModel.SheetIndex());
            UpdateControls();
        });
    }
    if (QAction* details = FindAction(QStringLiteral("ActionShowLayerInfo"))) {
        details->setEnabled(true);
        BindCommand(details, [this] {
            if (auto* open = findChild<TLayerInfoDlg*>()) {
                delete open;
                return;
            }
            auto* inspector = new TLayerInfoDlg(this);
            inspector->Info().OnUpdate = [this](TLayer*) {
                FViewer->Invalidate();
                UpdateControls();
            };
            inspector->SetAlbum(FModel.Album());
            inspector->SetSheet(FModel.Sheet());
            inspector->SetLayers(FModel.Layers());
            inspector->SetLayer(FModel.Layer());
            inspector->show();
        });
        // While it is open the inspector follows the window's selection.
        const std::function<void()> controlsChanged = FModel.OnControlsChanged;
        FModel.OnControlsChanged = [this, controlsChanged] {
            if (controlsChanged) {
                controlsChanged();
            }
            if (auto* inspector = findChild<TLayerInfoDlg*>()) {
                inspector->SetAlbum(FModel.Album());
                inspector->SetSheet(FModel.Sheet());
                inspector->SetLayers(FModel.Layers());
                inspector->SetLayer(FModel.Layer());
            }
        };
    }
}

}  // namespace brv
