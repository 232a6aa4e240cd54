#include "dialogs/DialogParts.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

#include "skin/SkinForm.h"

namespace brv {

TNavButtons AddNavButtons(QDialog& AForm, QBoxLayout& ARoot, bool AOkCloses, const QString& AOkCaption,
                          const QString& ACancelCaption) {
    auto* nav = new QWidget(&AForm);
    nav->setObjectName(QStringLiteral("NavPanel"));
    TNavButtons buttons;
    buttons.Layout = new QHBoxLayout(nav);
    buttons.Layout->setContentsMargins(16, 10, 16, 10);
    buttons.Layout->addStretch(1);
    buttons.Ok = new QPushButton(AOkCaption, nav);
    buttons.Ok->setObjectName(QStringLiteral("OkBtn"));
    buttons.Cancel = new QPushButton(ACancelCaption, nav);
    buttons.Cancel->setObjectName(QStringLiteral("CancelBtn"));
    for (QPushButton* button : {buttons.Ok, buttons.Cancel}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(100);
        buttons.Layout->addWidget(button);
    }
    buttons.Ok->setDefault(true);
    if (AOkCloses) {
        TSkinForm::SetModalResult(buttons.Ok, mrOk);
    }
    TSkinForm::SetModalResult(buttons.Cancel, mrCancel);
    ARoot.addWidget(nav);
    return buttons;
}

}  // namespace brv
