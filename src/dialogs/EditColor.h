// The colour-correction window (TEditColorDlg): a small tool window, on top of the others, that corrects the
// colours of the selected photo box directly. Every click or track movement changes the box's colour values
// (within the box's ranges) and raises OnColorCorrection, so that the main window repaints. The main window
// creates it once, shows it while its colour-correction tool is chosen and gives it the selected box;
// committing the changes is the main window's business.
//
// TEditColorModel holds what the window decides, without the window.
#pragma once

#include <functional>

#include "dialogs/ColorControls.h"
#include "skin/RepeatClick.h"
#include "skin/SkinForm.h"

namespace brv {

class TFrameBox;

class TEditColorModel {
public:
    TFrameBox* Layer() const { return FLayer; }
    // A box that is not nil, not empty and not locked enables the controls; its values are remembered for
    // Undo and shown. Another leaves the controls showing what they showed, disabled.
    void SetLayer(TFrameBox* AValue);
    bool ControlsEnabled() const { return FEnabled; }
    // The values the controls show (the box's when it was last shown).
    const TColorValues& Shown() const { return FShown; }
    // The density the brightness row shows.
    int Density() const { return FShown.Density(); }

    void Step(TColorButton AButton);
    // A track moved to APosition.
    void TrackChanged(TColorRow ARow, int APosition);
    void SetMonocrome(bool AValue);
    void SetNegative(bool AValue);
    // All seven values to neutral, or back to those remembered when the box was given.
    void Reset();
    void Undo();

    // After every change of the box, with the dialog as sender.
    std::function<void()> OnColorCorrection;
    // The shown values or the enabled state changed.
    std::function<void()> OnRefresh;

private:
    void Apply(const TColorValues& AValues);
    void RefreshValues();
    void Changed();

    TFrameBox* FLayer = nullptr;
    bool FEnabled = false;
    TColorValues FStored;
    TColorValues FShown;
};

class TEditColorDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TEditColorDlg(QWidget* AParent = nullptr);

    TEditColorModel& Model() { return FModel; }
    TFrameBox* Layer() const { return FModel.Layer(); }
    void SetLayer(TFrameBox* AValue) { FModel.SetLayer(AValue); }
    // Raised with the dialog after every change of the box.
    std::function<void(QObject* ASender)> OnColorCorrection;
    // The window was closed by the user.
    std::function<void(QObject* ASender)> OnClose;

    TColorRows* Rows() const { return FRows; }
    QPushButton* ResetColorBtn() const { return FResetColorBtn; }
    QPushButton* UndoBtn() const { return FUndoBtn; }
    TRepeatClick& RepeatClick() { return FRepeatClick; }

protected:
    void closeEvent(QCloseEvent* AEvent) override;

private:
    void RefreshControls();

    TEditColorModel FModel;
    TRepeatClick FRepeatClick;
    TColorRows* FRows;
    QPushButton* FResetColorBtn;
    QPushButton* FUndoBtn;
};

}  // namespace brv
