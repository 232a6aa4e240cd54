/*
 * Builds the colour picker around a colour chooser and keeps the result in one stored colour. A
 * pick in the chooser arrives by signal at the same setter the caller uses, so both paths store
 * the value and redraw the chooser alike.
 */
#include "dialogs/SelectColor.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/ColorControls.h"
#include "dialogs/DialogParts.h"
#include "dunmarro/maindefs.h"

namespace brv {

TSelectColorDlg::TSelectColorDlg(QWidget* AParent) : TSkinForm(AParent) {
    WriteLog(QStringLiteral("TSelectColorDlg.FormCreate()"), 0);
    setObjectName(QStringLiteral("SelectColorDlg"));
    setWindowTitle(QStringLiteral("Select Color"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 12);
    FChooser = new TColorChooser(this);
    body->addWidget(FChooser);
    root->addLayout(body, 1);
    AddNavButtons(*this, *root);
    setFixedSize(500, 400);
    connect(FChooser, &TColorChooser::ColorChosen, this, [this](unsigned AValue) { SetAlphaColor(AValue); });
    LoadSkin();
    // The list starts on black, and so does the colour.
    FChooser->ColorList()->setCurrentRow(1);
}

TSelectColorDlg::~TSelectColorDlg() {
    WriteLog(QStringLiteral("TSelectColorDlg.FormDestroy()"), 0);
}

void TSelectColorDlg::SetAlphaColor(TAlphaColor AValue) {
    if (AValue == FAlphaColor) {
        return;
    }
    ++FLockCount;
    setEnabled(false);
    // Stored before the chooser is redrawn, so a ColorChosen signal carrying this same value
    // during ShowColor returns at the equality test.
    FAlphaColor = AValue;
    FChooser->ShowColor(AValue);
    // A nested call with another colour takes the count from 1 to 2 and back to 1, so only the
    // outermost call enables the picker again.
    if (--FLockCount == 0) {
        setEnabled(true);
    }
}

}  // namespace brv
