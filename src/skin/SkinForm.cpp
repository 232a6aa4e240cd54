/*
 * Shows dialogs through a replaceable executor and gives forms their skin, named controls and
 * modal results. Dialogs picks the executor at each call, either the one given to SetDialogs or
 * the real modal loop, so a swap takes effect from the next call. A button wired by SetModalResult
 * ends the dialog through done, and SkinMessageIcon copies icons out of the loaded skin.
 */
#include "skin/SkinForm.h"

#include "skin/SkinInterface.h"

#include <QLabel>
#include <QPushButton>

namespace brv {

namespace {

class TModalDialogs : public IDialogs {
public:
    int Execute(QDialog& ADialog) override { return ADialog.exec(); }
};

TModalDialogs RealDialogs;
IDialogs* CurrentDialogs = nullptr;

}  // namespace

IDialogs& Dialogs() {
    return CurrentDialogs != nullptr ? *CurrentDialogs : RealDialogs;
}

void SetDialogs(IDialogs* ADialogs) {
    CurrentDialogs = ADialogs;
}

TSkinForm::TSkinForm(QWidget* AParent) : QDialog(AParent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void TSkinForm::LoadSkin() {
    if (SkinInterface != nullptr) {
        SkinInterface->Load(this);
    }
}

void TSkinForm::SetModalResult(QPushButton* AButton, int AResult) {
    // The window is looked up at the click, not here, so the button may still move to another
    // parent after wiring. A window that is no QDialog is left alone.
    QObject::connect(AButton, &QPushButton::clicked, AButton, [AButton, AResult] {
        if (auto* dialog = qobject_cast<QDialog*>(AButton->window())) {
            dialog->done(AResult);
        }
    });
}

QPushButton* TSkinForm::MakeButton(const QString& AName, const QString& ACaption, const QRect& AGeometry) {
    auto* button = new QPushButton(ACaption, this);
    button->setObjectName(AName);
    button->setGeometry(AGeometry);
    button->setAutoDefault(false);
    return button;
}

QLabel* TSkinForm::MakeLabel(const QString& AName, const QString& AText, const QRect& AGeometry) {
    auto* label = new QLabel(AText, this);
    label->setObjectName(AName);
    label->setGeometry(AGeometry);
    return label;
}

void TSkinForm::SetClientSize(int AWidth, int AHeight) {
    setFixedSize(AWidth, AHeight);
}

QImage SkinMessageIcon(int AKind) {
    // Indexed directly by kind, with slot 0 as filler: kind 1 takes resource 275 and kind 3 takes
    // 274.
    static const int ids[] = {0, 275, 277, 274, 276};
    if (SkinInterface == nullptr || AKind < 1 || AKind > 4) {
        return QImage();
    }
    TSkinProperty* resource = SkinInterface->LoadResourceByID(ids[AKind]);
    if (resource == nullptr || resource->DataType() != sdtBitmap) {
        return QImage();
    }
    QImage* bitmap = resource->AsBitMap();
    return bitmap != nullptr ? *bitmap : QImage();
}

}  // namespace brv
