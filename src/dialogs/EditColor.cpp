/*
 * Corrects the colours of one photo box directly from rows of buttons and tracks. Each action of
 * the controls goes to the model, which sets the box, reads its values back, has the controls
 * refreshed and then announces the change. Two sets of values are kept beside the box: those it
 * had when it was given, for Undo, and those last shown, from which the brightness row works out
 * its difference.
 */
#include "dialogs/EditColor.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "album/Album.Layers.FrameBox.h"

namespace brv {

// ---- TEditColorModel

void TEditColorModel::SetLayer(TFrameBox* AValue) {
    FLayer = AValue;
    // FEnabled also stands for a box that is not null: the changing methods test it alone before
    // they use FLayer.
    FEnabled = AValue != nullptr && !AValue->Empty() && !AValue->Locked();
    if (FEnabled) {
        // Taken here and nowhere else, so Undo goes back to the box as it was given, however many
        // changes lie between.
        FStored = {AValue->Red(),        AValue->Green(),     AValue->Blue(),    AValue->Contrast(),
                   AValue->Saturation(), AValue->Monocrome(), AValue->Negative()};
        FShown = FStored;
    }
    if (OnRefresh) {
        OnRefresh();
    }
}

// Reads the values back instead of trusting those asked for, since the box holds them within its
// ranges.
void TEditColorModel::RefreshValues() {
    if (FLayer != nullptr) {
        FShown = {FLayer->Red(),        FLayer->Green(),     FLayer->Blue(),    FLayer->Contrast(),
                  FLayer->Saturation(), FLayer->Monocrome(), FLayer->Negative()};
    }
    if (OnRefresh) {
        OnRefresh();
    }
}

// The refresh comes first, so that a listener of OnColorCorrection already finds the new values in
// Shown.
void TEditColorModel::Changed() {
    RefreshValues();
    if (OnColorCorrection) {
        OnColorCorrection();
    }
}

void TEditColorModel::Step(TColorButton AButton) {
    if (!FEnabled) {
        return;
    }
    const TColorStep step = ColorStepOf(AButton);
    // One kind of correction is made per step: contrast goes before saturation, and the three
    // colours are moved only when both are 0.
    if (step.Contrast != 0) {
        FLayer->SetContrastCorrection(step.Contrast);
    } else if (step.Saturation != 0) {
        FLayer->SetSaturationCorrection(step.Saturation);
    } else {
        FLayer->SetColorCorrection(step.Red, step.Green, step.Blue);
    }
    Changed();
}

void TEditColorModel::TrackChanged(TColorRow ARow, int APosition) {
    if (!FEnabled) {
        return;
    }
    switch (ARow) {
        case crRed:
            // An equal position skips the setter only; Changed still runs at the end.
            if (APosition != FLayer->Red()) {
                FLayer->SetRed(APosition);
            }
            break;
        case crGreen:
            if (APosition != FLayer->Green()) {
                FLayer->SetGreen(APosition);
            }
            break;
        case crBlue:
            if (APosition != FLayer->Blue()) {
                FLayer->SetBlue(APosition);
            }
            break;
        case crDensity: {
            // The brightness row moves the three colours by the difference to the density it showed.
            const int difference = APosition - FShown.Density();
            // With a shown density of 10 and the track moved to 14, each colour is corrected by 4.
            // Changed then renews FShown, so the next difference starts from what the box took. A
            // difference of 0 leaves without refresh or announcement.
            if (difference == 0) {
                return;
            }
            FLayer->SetColorCorrection(difference, difference, difference);
            break;
        }
        case crContrast:
            FLayer->SetContrast(APosition);
            break;
        case crSaturation:
            FLayer->SetSaturation(APosition);
            break;
    }
    Changed();
}

void TEditColorModel::SetMonocrome(bool AValue) {
    if (FEnabled) {
        FLayer->SetMonocrome(AValue);
        Changed();
    }
}

void TEditColorModel::SetNegative(bool AValue) {
    if (FEnabled) {
        FLayer->SetNegative(AValue);
        Changed();
    }
}

// Sets all seven values before the single Changed, so a reset or an undo is announced once and not
// seven times.
void TEditColorModel::Apply(const TColorValues& AValues) {
    if (!FEnabled) {
        return;
    }
    FLayer->SetRed(AValues.Red);
    FLayer->SetGreen(AValues.Green);
    FLayer->SetBlue(AValues.Blue);
    FLayer->SetContrast(AValues.Contrast);
    FLayer->SetSaturation(AValues.Saturation);
    FLayer->SetMonocrome(AValues.Monocrome);
    FLayer->SetNegative(AValues.Negative);
    Changed();
}

void TEditColorModel::Reset() {
    Apply(TColorValues());
}

void TEditColorModel::Undo() {
    Apply(FStored);
}

// ---- TEditColorDlg

TEditColorDlg::TEditColorDlg(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("EditColorDlg"));
    setWindowTitle(QStringLiteral("Corrección de color"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 14, 14, 10);
    FRows = new TColorRows(this, FRepeatClick, QStringLiteral("Blanco/negro"), false);
    body->addWidget(FRows);
    root->addLayout(body);
    auto* nav = new QWidget(this);
    nav->setObjectName(QStringLiteral("NavPanel"));
    auto* navLayout = new QHBoxLayout(nav);
    navLayout->setContentsMargins(14, 10, 14, 10);
    navLayout->addStretch(1);
    FResetColorBtn = new QPushButton(QStringLiteral("Restablecer"), nav);
    FResetColorBtn->setObjectName(QStringLiteral("ResetColorBtn"));
    FUndoBtn = new QPushButton(QStringLiteral("Resetear"), nav);
    FUndoBtn->setObjectName(QStringLiteral("UndoBtn"));
    for (QPushButton* button : {FResetColorBtn, FUndoBtn}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(110);
        navLayout->addWidget(button);
    }
    root->addWidget(nav);
    setFixedSize(440, 380);

    connect(FRows, &TColorRows::StepClicked, this, [this](TColorButton AButton) { FModel.Step(AButton); });
    // The track's last argument is not used: every movement reported is applied at once.
    connect(FRows, &TColorRows::TrackMoved, this,
            [this](TColorRow ARow, int AValue, bool) { FModel.TrackChanged(ARow, AValue); });
    connect(FRows, &TColorRows::MonocromeToggled, this, [this](bool AValue) { FModel.SetMonocrome(AValue); });
    connect(FRows, &TColorRows::NegativeToggled, this, [this](bool AValue) { FModel.SetNegative(AValue); });
    connect(FResetColorBtn, &QPushButton::clicked, this, [this] { FModel.Reset(); });
    connect(FUndoBtn, &QPushButton::clicked, this, [this] { FModel.Undo(); });
    FModel.OnRefresh = [this] { RefreshControls(); };
    // The dialog's own callback is looked up at each call, so it may be set after construction.
    FModel.OnColorCorrection = [this] {
        if (OnColorCorrection) {
            OnColorCorrection(this);
        }
    };
    // No box is given yet, so this first refresh leaves the controls disabled.
    RefreshControls();
    LoadSkin();
}

void TEditColorDlg::RefreshControls() {
    FRows->ShowValues(FModel.Shown());
    const bool enabled = FModel.ControlsEnabled();
    FRows->SetEnabledAll(enabled);
    FResetColorBtn->setEnabled(enabled);
    FUndoBtn->setEnabled(enabled);
}

void TEditColorDlg::closeEvent(QCloseEvent* AEvent) {
    // The base class handles the event first; OnClose is raised after it.
    TSkinForm::closeEvent(AEvent);
    if (OnClose) {
        OnClose(this);
    }
}

}  // namespace brv
