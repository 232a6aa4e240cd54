// The main window's editing tools (what the mouse does on the canvas) and the small commands of the tool
// palette: the photo zoom inside its box, the transparency steps, the new text box and the trimming help.
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "dialogs/EditColor.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.View.Layers.h"
#include "mainwindow/main.View.h"
#include "skin/InfoDialogs.h"
#include "view/Album.View.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QWidget>

#include <algorithm>

namespace brv {

namespace {

// One row of the tool table. SetCurrentTool reads from it what the canvas, the palette and the
// option panels should do, so a new tool needs a row here and no code of its own there.
struct TToolDef {
    int Tool;
    // The tool palette's action that selects the tool, or nullptr.
    const char* Action;
    // The list does not own its items. They live as long as kTools because its rows are written in
    // place there; a row put together from a temporary list would point at items already gone.
    std::initializer_list<TAlbumViewMouseInteractItems> Modes;
    // Goes to the canvas together with the modes; the scrolling tool is the one row that turns it
    // off.
    bool TransformControls;
    // The button shown pressed while the tool is current, or nullptr.
    const char* Button;
    TmainView::TToolOptions Options;
};

// The order of the rows carries no meaning for the lookup, which goes by Tool. SetCurrentTool
// ignores a tool that has no row.
const TToolDef kTools[] = {
    {ctLayerSelection, "ActionLayerSelection", {miSelectLayer}, true, "LayerSelectionBtn", TmainView::toNone},
    {ctMoveTrim, "ActionMoveTrim", {miSelectLayer, miMoveTrim}, true, "MoveTrimBtn", TmainView::toNone},
    {ctFreeImageRotation, "ActionFreeImageRotation", {miSelectLayer, miRotateFrame}, true,
     "FreeImageRotationBtn", TmainView::toNone},
    {ctColorCorrection, "ActionColorCorrection", {miSelectLayer}, true, nullptr, TmainView::toColorCorrection},
    {ctMoveLayer, "ActionMoveLayer", {miSelectLayer, miMoveLayer}, true, "MoveLayerBtn", TmainView::toNone},
    {ctMoveCanvas, nullptr, {miScroll}, false, "MoveCanvasBtn", TmainView::toNone},
    {ctBorder, "ActionBorderTool", {miSelectLayer}, true, nullptr, TmainView::toBorder},
};

// Returns a pointer into kTools, so rows can be compared by address, or null for an unknown tool.
const TToolDef* FindTool(int ATool) {
    const auto it = std::find_if(std::begin(kTools), std::end(kTools),
                                 [ATool](const TToolDef& ADef) { return ADef.Tool == ATool; });
    return it != std::end(kTools) ? it : nullptr;
}

// Joins the listed modes into one bit mask: ctMoveTrim gives the bit of miSelectLayer combined
// with the bit of miMoveTrim.
uint16_t ModesOf(const TToolDef& ADef) {
    uint16_t modes = 0;
    for (TAlbumViewMouseInteractItems item : ADef.Modes) {
        modes |= MouseInteractBit(item);
    }
    return modes;
}

}  // namespace

void TmainView::CreateToolActions() {
    auto* group = new QActionGroup(this);
    // Exclusive means that checking one action releases the one checked before, and that a click
    // on the checked action does not release it.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (const TToolDef& def : kTools) {
        if (def.Action == nullptr) {
            continue;
        }
        QAction* action = FindAction(QLatin1String(def.Action));
        action->setCheckable(true);
        action->setEnabled(true);
        group->addAction(action);
        const int tool = def.Tool;
        BindCommand(action, [this, tool] {
            SetCurrentTool(tool);
            // SetCurrentTool returns early when the tool is already current, before its own call
            // of CheckToolActions. This call brings the check marks back in line in that case too.
            CheckToolActions();
        });
    }
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"ActionTrimIn", [this] { ActionTrimExecute(1); }},
        {"ActionTrimOut", [this] { ActionTrimExecute(-1); }},
        {"ActionNewRTFBox", [this] { ActionNewRTFBoxExecute(); }},
        {"ActionTransparencyMinus",
         [this] {
             if (TLayer* layer = FModel.Layer()) {
                 SetLayerTransparency(layer->Transparency() - 10);
             }
         }},
        {"ActionTransparencyPlus",
         [this] {
             if (TLayer* layer = FModel.Layer()) {
                 SetLayerTransparency(layer->Transparency() + 10);
             }
         }},
        {"ActionInfo", [this] { ActionInfoExecute(); }},
        {"ActionDelete", [this] { ActionDeleteExecute(); }},
        // The Edit menu's item runs the tool palette's command.
        {"NewRTFBoxMnu", [this] { ActionNewRTFBoxExecute(); }},
    };
    for (const auto& [name, execute] : commands) {
        QAction* action = FindAction(QLatin1String(name));
        action->setEnabled(true);
        BindCommand(action, execute);
    }
}

// Sets the check marks from FCurrentTool. The scrolling tool has no action, so while it is current
// none of the tool actions is checked.
void TmainView::CheckToolActions() {
    for (const TToolDef& def : kTools) {
        if (def.Action != nullptr) {
            FindAction(QLatin1String(def.Action))->setChecked(def.Tool == FCurrentTool);
        }
    }
}

void TmainView::SetCurrentTool(int ATool) {
    const TToolDef* def = FindTool(ATool);
    // Choosing the current tool again changes nothing, so the selected layer and the option panels
    // stay as they are.
    if (ATool == FCurrentTool || def == nullptr) {
        return;
    }
    // Set before CheckToolActions runs, since that compares the table with this field.
    FCurrentTool = ATool;
    // The canvas paints itself again with the new grips.
    FViewer->SetMouseModes(ModesOf(*def), def->TransformControls);
    // The palette's buttons, where the skin made them: the tool's own pressed, the others released.
    for (const TToolDef& other : kTools) {
        if (other.Button == nullptr) {
            continue;
        }
        // A skin may leave a button out, and then there is nothing to set. A button that cannot be
        // checked is drawn pressed with setDown, which does not count as a click.
        if (auto* button = findChild<QAbstractButton*>(QLatin1String(other.Button))) {
            const bool pressed = &other == def;
            if (button->isCheckable()) {
                button->setChecked(pressed);
            } else {
                button->setDown(pressed);
            }
        }
    }
    CheckToolActions();
    // A layer that cannot be moved does not stay selected under the move tool.
    if (ATool == ctMoveLayer && FModel.Layer() != nullptr && !FModel.Layer()->Movable()) {
        Run([this] { FModel.SetLayer(nullptr); });
    }
    ShowToolOptions(def->Options);
    UpdateControls();
    SetControlsVisibility();
}

// Shows the panel that belongs to AOptions and hides the other; toNone hides both. Either may not
// exist, so each is tested first.
void TmainView::ShowToolOptions(TToolOptions AOptions) {
    if (FEditColorDlg != nullptr) {
        FEditColorDlg->setVisible(AOptions == toColorCorrection);
        SyncEditColorLayer();
    }
    if (auto* border = findChild<QWidget*>(QStringLiteral("BorderColorOptionsPanel"))) {
        border->setVisible(AOptions == toBorder);
    }
}

void TmainView::SetLayerTransparency(int AValue) {
    // The steps of ten may overshoot: from 5 a step down asks for -5 and gets 0, from 250 a step
    // up asks for 260 and gets 255. At a limit the held value equals the layer's own, and the
    // method returns without a repaint.
    AValue = std::clamp(AValue, 0, 255);
    TLayer* layer = FModel.Layer();
    if (layer == nullptr || AValue == layer->Transparency()) {
        return;
    }
    layer->SetTransparency(AValue);
    FViewer->Invalidate();
    UpdateControls();
}

void TmainView::ActionTrimExecute(int AStep) {
    // Layers other than photo boxes fail the cast and are left alone. The step is 1 for
    // ActionTrimIn and -1 for ActionTrimOut.
    if (auto* frame = dynamic_cast<TFrameBox*>(FModel.Layer())) {
        frame->ZoomTrim(AStep);
        FViewer->Invalidate();
    }
}

void TmainView::ActionNewRTFBoxExecute() {
    TSheet* sheet = FModel.Sheet();
    if (FModel.Project() == nullptr || sheet == nullptr) {
        return;
    }
    TRTFBox* box = nullptr;
    FModel.Edit([&] {
        // Worked out before the box is added, so the sheet handed over does not yet contain the
        // new box and the layer is the one selected until now.
        const TNewTextBox place = NewTextBoxPlace(*sheet, FModel.Layer(), TextFont);
        box = TAlbumObject::Create<TRTFBox>(FModel.Project());
        sheet->Layers()->Add(box);
        box->SetBoundRect(place.Bounds);
        box->Font() = place.Font;
        box->Update();
    });
    // Selected before the tool changes, because SetCurrentTool looks at the selected layer and
    // drops one that is not movable. That is also why the selection is compared with the box again
    // before the editor opens.
    FModel.SetLayer(box);
    FViewer->Invalidate();
    SetCurrentTool(ctMoveLayer);
    // A text box is added to be written in: the editor opens on it at once (Cancel leaves the empty box).
    if (box != nullptr && FModel.Layer() == box) {
        ActionEditLayerExecute();
    }
}

void TmainView::ActionDeleteExecute() {
    // Not while a drag on some control holds the mouse.
    if (FModel.Project() == nullptr || QWidget::mouseGrabber() != nullptr) {
        return;
    }
    FModel.DeleteSelectedLayers();
    FViewer->Invalidate();
    UpdateControls();
}

void TmainView::ActionInfoExecute() {
    TTrimInfoDlg dialog(this);
    Dialogs().Execute(dialog);
}

}  // namespace brv
