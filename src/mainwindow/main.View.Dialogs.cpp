// The main window's part of the editing dialogs: "Editar capa" (and a double click on the canvas) opens the
// image layer editor or the text box editor, the colour-correction window follows the palette's tool, and
// the dialogs' change events repaint the canvas.
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Products.h"
#include "dialogs/CustomizeShadow.h"
#include "dialogs/EditColor.h"
#include "dialogs/EditTextBox.h"
#include "dialogs/LayerEditor.h"
#include "dialogs/SelectColor.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Skin.h"
#include "mainwindow/main.View.Panels.h"
#include "mainwindow/main.View.h"
#include "rtl/Math.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QStringList>

#include <algorithm>

namespace brv {

namespace {

// A double click with the left button and no Ctrl, Shift or Alt runs the handler.
class TDoubleClickFilter : public QObject {
public:
    // The parent owns the filter and deletes it, so the handler may use the parent for as long as
    // the filter lives.
    TDoubleClickFilter(QObject* AParent, std::function<void()> AHandler)
        : QObject(AParent), FHandler(std::move(AHandler)) {}

protected:
    // Returning true ends the event here, so the watched widget does not see the double click that
    // ran the handler. All other events pass on unchanged.
    bool eventFilter(QObject*, QEvent* AEvent) override {
        if (AEvent->type() == QEvent::MouseButtonDblClick) {
            const auto* mouse = static_cast<QMouseEvent*>(AEvent);
            const auto held =
                mouse->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
            if (mouse->button() == Qt::LeftButton && held == Qt::NoModifier) {
                FHandler();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> FHandler;
};

}  // namespace

// Creates the colour-correction window and connects the editing commands, the two border lists and
// the double click. FViewer must exist by now, since the filter is installed on its widget.
void TmainView::CreateEditingDialogs() {
    // The dialog gets no parent, so this pointer alone decides how long it lives.
    FEditColorDlg = std::make_unique<TEditColorDlg>();
    FEditColorDlg->OnColorCorrection = [this](QObject* ASender) { OnColorCorrection(ASender); };
    FEditColorDlg->OnClose = [this](QObject* ASender) { OnEditColorClose(ASender); };
    BindCommand(FindAction(QStringLiteral("ActionShadow")), [this] { ActionShadowExecute(); });
    QAction* editLayer = FindAction(QStringLiteral("ActionEditLayer"));
    BindCommand(editLayer, [this] { ActionEditLayerExecute(); });
    if (auto* colour = Control<TBorderColorBox>(QStringLiteral("BorderColor"))) {
        // activated comes only from a choice by the user, not from setCurrentIndex, so a refresh
        // of the controls does not start an edit.
        connect(colour, &QComboBox::activated, this, [this](int AIndex) { BorderColorSelect(AIndex); });
    }
    if (auto* border = Control<QComboBox>(QStringLiteral("Border"))) {
        connect(border, &QComboBox::activated, this, [this](int AIndex) { BorderSelect(AIndex); });
    }
    // A scroll area receives its mouse events on its viewport; a filter on the area itself would
    // miss the double clicks.
    auto* canvas = qobject_cast<QAbstractScrollArea*>(FViewer->Widget());
    QWidget* surface = canvas != nullptr ? canvas->viewport() : FViewer->Widget();
    // The double click goes through the action and not straight to the method, so it obeys the
    // action's availability and runs as a bound command.
    surface->installEventFilter(new TDoubleClickFilter(this, [this, editLayer] {
        TLayer* layer = FModel.Layer();
        if (layer != nullptr && !layer->Locked() && editLayer->isEnabled()) {
            editLayer->trigger();
        }
    }));
}

// Opens the editor that fits the current layer. No layer, a locked one, an empty frame or a layer
// of another type opens nothing.
void TmainView::ActionEditLayerExecute() {
    TLayer* layer = FModel.Layer();
    if (layer == nullptr || layer->Locked()) {
        return;
    }
    // Both editors receive this function, so the changes they hand to it go through FModel.Edit
    // inside Run.
    auto commit = [this](const std::function<void()>& AEdit) { Run([&] { FModel.Edit(AEdit); }); };
    bool confirmed = false;
    if (auto* frame = dynamic_cast<TFrameBox*>(layer)) {
        if (frame->Empty()) {
            return;
        }
        // The widths go to the editor as one text with commas, such as 10,20,30.
        QStringList widths;
        for (int width : BorderWidths(Product())) {
            widths << QString::number(width);
        }
        // 254 stands in when there is no album, and below also when the resolution is zero or
        // negative. At 254 the ratio used in BorderSelect is 1, so a width equals its pixels.
        const int ppi = FModel.Album() != nullptr ? FModel.Album()->PixelsPerInch() : 254;
        Run([&] {
            confirmed = EditFrameBox(*frame, FModel.Project(), ppi > 0 ? ppi : 254,
                                     widths.join(QLatin1Char(',')), this, commit);
        });
    } else if (auto* text = dynamic_cast<TRTFBox*>(layer)) {
        Run([&] { confirmed = TEditTextBoxDlg::Execute(*text, this, commit) == mrOk; });
    }
    // A cancelled editor skips this refresh.
    if (confirmed) {
        FViewer->Invalidate();
        UpdateControls();
        SetControlsVisibility();
    }
}

void TmainView::ActionShadowExecute() {
    TLayer* layer = FModel.Layer();
    // A cast of a null layer gives null, so no layer means not accepted, and Flags() is read only
    // once the layer is known to be an image box.
    const bool accepted = dynamic_cast<TFrameBox*>(layer) != nullptr ||
                          dynamic_cast<TRTFBox*>(layer) != nullptr ||
                          (dynamic_cast<TImageBox*>(layer) != nullptr && (layer->Flags() & lyMask) == 0);
    if (!accepted || FModel.Project() == nullptr) {
        return;
    }
    // The dialog shows every change on the page at once. Pending edits are committed first, so that Cancel
    // only has to drop what is uncommitted; when the run changed nothing there is nothing to drop, and an
    // undo in the store would take back the edit before it instead. OK makes the dialog's changes and their
    // copies on the other selected layers one undo point.
    Run([&] {
        FModel.SaveChanges();
        // Remembered before a shadow is created below, because afterwards the layer has one either
        // way.
        const bool hadShadow = layer->Shadow() != nullptr;
        TCustomizeShadowDlg dialog(this);
        if (!hadShadow) {
            // The dialog works on a shadow that exists, so a layer without one gets it first;
            // Cancel takes it away again with the uncommitted changes.
            layer->SetShadow(TAlbumObject::Create<TLayerShadow>(layer->Owner()));
            FViewer->Invalidate();
        }
        dialog.SetLayer(layer);
        if (!hadShadow) {
            // Starting values are only for a new shadow; one that was there keeps its settings.
            dialog.Defaults();
        }
        dialog.Model().OnChange = [this](TLayer* AChanged) { OnChange(AChanged); };
        if (Dialogs().Execute(dialog) != mrOk) {
            if (FModel.Project()->Modified()) {
                FModel.UndoRedo(false);
            }
            // This leaves only the function given to Run; the repaint and the control update after
            // it still happen, so the canvas shows the restored layer.
            return;
        }
        // OK or Delete: the other selected layers of the sheet take the same shadow, or lose theirs.
        TLayerShadow* shadow = layer->Shadow();
        const std::vector<TLayer*> selection =
            FModel.Canvas != nullptr ? FModel.Canvas->MultiSelection() : std::vector<TLayer*>();
        for (TLayer* other : selection) {
            // Skips the edited layer itself and any selected layer that is not in the current
            // sheet's list.
            if (other == nullptr || other == layer || FModel.Layers() == nullptr ||
                FModel.Layers()->IndexOf(other) < 0) {
                continue;
            }
            if (shadow == nullptr) {
                other->SetShadow(nullptr);
                continue;
            }
            if (other->Shadow() == nullptr) {
                // Each layer gets a shadow object of its own, made for its own owner, and takes
                // over the values by Assign; the object is not shared.
                other->SetShadow(TAlbumObject::Create<TLayerShadow>(other->Owner()));
            }
            other->Shadow()->Assign(*shadow);
            other->Shadow()->Invalidate();
        }
        FModel.SaveChanges();
    });
    FViewer->Invalidate();
    UpdateControls();
}

// True only if every selected layer is a frame with content. Selected layers outside the current
// sheet do not count.
bool TmainView::SelectionIsPhotos() const {
    std::vector<TLayer*> selection =
        FModel.Canvas != nullptr ? FModel.Canvas->MultiSelection() : std::vector<TLayer*>();
    TLayerList* layers = FModel.Layers();
    std::erase_if(selection, [&](TLayer* ALayer) {
        return ALayer == nullptr || layers == nullptr || layers->IndexOf(ALayer) < 0;
    });
    if (selection.empty()) {
        // all_of is true for an empty list, so the current layer is tested instead. If that is
        // null too, the cast fails and the answer is false.
        selection.push_back(FModel.Layer());
    }
    return std::all_of(selection.begin(), selection.end(), [](TLayer* ALayer) {
        auto* frame = dynamic_cast<TFrameBox*>(ALayer);
        return frame != nullptr && !frame->Empty();
    });
}

// Gives the selected photos the chosen border colour. Picking the custom entry first asks for a
// colour and puts it in the selector, so both ways read it from there.
void TmainView::BorderColorSelect(int AIndex) {
    auto* selector = Control<TBorderColorBox>(QStringLiteral("BorderColor"));
    if (selector == nullptr || !SelectionIsPhotos()) {
        return;
    }
    if (AIndex == TBorderColorBox::kCustomEntry) {
        TSelectColorDlg dialog(this);
        dialog.SetAlphaColor(FModel.Layer() != nullptr ? FModel.Layer()->AlphaColor() : 0xFF000000);
        if (Dialogs().Execute(dialog) != mrOk) {
            // The selector shows the layer's colour again.
            UpdateControls();
            return;
        }
        selector->SetSelectedColor(QColor::fromRgb(dialog.AlphaColor() & 0xFFFFFF));
    }
    // "Automatico" (entry 0) is black.
    const QColor chosen = selector->SelectedColor();
    // The alpha byte is always 0xFF: a chosen 0x336699 is stored as 0xFF336699, and an invalid
    // colour as 0xFF000000.
    const TAlphaColor colour = 0xFF000000 | (chosen.isValid() ? chosen.rgb() & 0xFFFFFF : 0);
    Run([&] {
        FModel.ProcessSelectedLayers([colour](TLayer* ALayer) {
            ALayer->SetAlphaColor(colour);
            ALayer->Update();
        });
    });
}

// Sets the border of the selected photos from a list entry, which is an index into
// FPanels->BorderWidths; the list and that array must keep the same order.
void TmainView::BorderSelect(int AIndex) {
    if (AIndex < 0 || AIndex >= FPanels->BorderWidths.size() || !SelectionIsPhotos()) {
        return;
    }
    const int ppi = FModel.Album() != nullptr ? FModel.Album()->PixelsPerInch() : 254;
    // Width 20 at 300 pixels per inch gives 300 * 20 / 254 = 23.6, so 24 pixels. The double keeps
    // the fraction for the rounding.
    const int pixels = static_cast<int>(Round(double(ppi) * FPanels->BorderWidths[AIndex] / 254));
    Run([&] {
        FModel.ProcessSelectedLayers([pixels](TLayer* ALayer) {
            // The cast is unchecked and relies on SelectionIsPhotos above having found only
            // frames.
            static_cast<TFrameBox*>(ALayer)->SetBorder(pixels);
            ALayer->Update();
        });
    });
}

// Points the open colour window at the current layer, or at none when that is not a frame. An
// unchanged layer is not set again.
void TmainView::SyncEditColorLayer() {
    if (FEditColorDlg == nullptr || !FEditColorDlg->isVisible()) {
        return;
    }
    auto* frame = dynamic_cast<TFrameBox*>(FModel.Layer());
    if (FEditColorDlg->Layer() != frame) {
        FEditColorDlg->SetLayer(frame);
    }
}

void TmainView::OnChange(TLayer* ALayer) {
    if (ALayer != nullptr) {
        FViewer->Invalidate();
    }
}

// Unlike OnChange, which only repaints, this also refreshes the controls.
void TmainView::OnUpdate(QObject* ASender) {
    if (ASender != nullptr) {
        FViewer->Invalidate();
        UpdateControls();
    }
}

void TmainView::OnColorCorrection(QObject*) {
    FViewer->Invalidate();
}

void TmainView::OnEditColorClose(QObject*) {
    // While the application shuts down the tool is left alone; otherwise closing the window
    // returns to the selection tool.
    if (!QCoreApplication::closingDown()) {
        SetCurrentTool(ctLayerSelection);
    }
}

}  // namespace brv
