// The main window's layer clipboard and the commands on several layers: copy, cut, paste, special paste,
// join and align (main.LayerClipboard.h holds what they do); the dialogs they ask open through Dialogs().
#include "album/Album.Layers.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.LayerClipboard.h"
#include "mainwindow/main.View.h"
#include "skin/PasteEx.h"
#include "skin/SkinForm.h"
#include "skin/TipsAndTricks.h"

#include <QAction>
#include <QCoreApplication>

namespace brv {

void TmainView::CreateClipboardCommands() {
    auto bind = [this](const char* AName, const std::function<void()>& ACommand) {
        BindCommand(FindAction(QLatin1String(AName)), [this, ACommand] {
            ACommand();
            FViewer->Invalidate();
            UpdateControls();
            SetControlsVisibility();
        });
    };
    bind("ActionLayerCopy", [this] {
        // The tip about pasting shows after a copy while the user has not switched it off.
        if (CopyLayers(FModel, false) && (MessageBoxFlags & 0x80) != 0) {
            TTipsAndTricksDlg::Execute(3);
        }
    });
    bind("ActionLayerCut", [this] { CopyLayers(FModel, true); });
    bind("ActionLayerPaste", [this] { PasteLayers(FModel, [this](TLayer* ALayer) { return DuplicateLayer(ALayer); }); });
    bind("ActionPasteEx", [this] { ActionPasteExExecute(); });
    bind("ActionJoinLayers", [this] { JoinLayers(FModel); });
    bind("ActionAlignLayers", [this] { ActionAlignLayersExecute(); });
}

void TmainView::ActionPasteExExecute() {
    TLayer* source = SpecialPasteSource(FModel);
    if (source == nullptr) {
        return;
    }
    TPasteExDlg dialog(this);
    dialog.FBackgroundLayer = source->Background();
    if (Dialogs().Execute(dialog) != mrOk) {
        return;
    }
    // Each sheet shows while its layers change.
    SpecialPaste(FModel, {dialog.FFlags, dialog.FRange, dialog.FPages},
                 [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

void TmainView::ActionAlignLayersExecute() {
    if (FViewer->MultiSelection().size() <= 1) {
        return;
    }
    TAlignLayersDlg dialog(this);
    if (Dialogs().Execute(dialog) != mrOk) {
        return;
    }
    AlignLayers(FModel, std::max(dialog.FHorizontalAlignment, 0), std::max(dialog.FVerticalAlignment, 0));
}

}  // namespace brv
