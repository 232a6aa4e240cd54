/*
 * Turns the left mouse button's press and release on a button into calls to a repeater, and builds
 * the strip with OK and Cancel that closes a dialog's layout. The filter swallows what it
 * forwards, so the button's own mouse handling does not run and a click by mouse has to come from
 * the repeater.
 */
#include "dialogs/DialogParts.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

#include <QAbstractButton>
#include <QMouseEvent>

#include "skin/RepeatClick.h"
#include "skin/SkinForm.h"

namespace brv {

namespace {

// Takes the left mouse button's press and release of a button for the repeater.
class TRepeatFilter : public QObject {
public:
    TRepeatFilter(TRepeatClick& ARepeat, QAbstractButton* AButton) : QObject(AButton), FRepeat(ARepeat) {}

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        const auto type = AEvent->type();
        // A quick second press arrives as a double click instead of a press. It counts as a press
        // too, or every other fast click would be lost.
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
             type == QEvent::MouseButtonRelease) &&
            static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
            auto* button = static_cast<QAbstractButton*>(AWatched);
            if (!button->isEnabled()) {
                return false;
            }
            if (type == QEvent::MouseButtonRelease) {
                FRepeat.MouseUp(button);
            } else {
                FRepeat.MouseDown(button);
            }
            return true;
        }
        return false;
    }

private:
    // Held by reference: the repeater must live as long as the button can receive mouse events.
    TRepeatClick& FRepeat;
};

}  // namespace

void BindRepeatClick(TRepeatClick& ARepeat, QAbstractButton* AButton) {
    // The filter is the button's child and goes with it.
    AButton->installEventFilter(new TRepeatFilter(ARepeat, AButton));
}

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
        // Buttons in a dialog are auto-default, and a focused one would take Enter away from OK.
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
