// The commands behind the main window's actions and controls, and the rule that keeps every control honest:
// an action, button, list or wheel is enabled only while clicking it runs a command or opens a menu that
// offers one. Commands of the window that are not part of the program yet thus show disabled, whatever the
// availability rules say.
#include "dunmarro/maindefs.h"
#include "mainwindow/main.View.h"
#include "skin/Message.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>

namespace brv {

namespace {

// The dynamic properties that say what runs a control: a command of its own, an action, or a menu.
constexpr const char* kCommand = "brvCommand";
constexpr const char* kAction = "brvAction";
constexpr const char* kMenu = "brvMenu";

bool MenuOffersCommand(QMenu* AMenu) {
    if (AMenu == nullptr) {
        return false;
    }
    for (QAction* item : AMenu->actions()) {
        if (!item->isSeparator() && item->isVisible() && item->isEnabled()) {
            return true;
        }
    }
    return false;
}

template <class T>
T* PropertyObject(QObject* AObject, const char* AName) {
    return qobject_cast<T*>(AObject->property(AName).value<QObject*>());
}

}  // namespace

void TmainView::BindCommand(QAction* AAction, const std::function<void()>& ACommand) {
    AAction->setProperty(kCommand, true);
    connect(AAction, &QAction::triggered, this, [this, AAction, ACommand] {
        CommandRan(AAction->objectName());
        Run(ACommand);
    });
}

void TmainView::BindButton(QAbstractButton* AButton, QAction* AAction) {
    AButton->setProperty(kAction, QVariant::fromValue<QObject*>(AAction));
    connect(AButton, &QAbstractButton::clicked, AAction, [AAction] { AAction->trigger(); });
    connect(AAction, &QAction::changed, AButton,
            [AButton, AAction] { AButton->setEnabled(AAction->isEnabled()); });
    AButton->setEnabled(AAction->isEnabled());
}

void TmainView::BindControl(QWidget* AControl) {
    AControl->setProperty(kCommand, true);
}

void TmainView::BindMenu(QObject* AOpener, QMenu* AMenu) {
    AOpener->setProperty(kMenu, QVariant::fromValue<QObject*>(AMenu));
}

void TmainView::DisableSilentControls() {
    // Sub-menus first, innermost first, so that a menu whose only items are sub-menus follows them.
    QList<QAction*> actions = findChildren<QAction*>();
    for (int pass = 0; pass < 2; ++pass) {
        for (QAction* action : actions) {
            if (!action->isEnabled() || action->isSeparator()) {
                continue;
            }
            if (QMenu* menu = action->menu()) {
                if (!MenuOffersCommand(menu)) {
                    action->setEnabled(false);
                }
            } else if (auto* menu = PropertyObject<QMenu>(action, kMenu)) {
                if (!MenuOffersCommand(menu)) {
                    action->setEnabled(false);
                }
            } else if (!action->property(kCommand).toBool()) {
                action->setEnabled(false);
            }
        }
    }
    const auto isInput = [](QWidget* AControl) {
        return qobject_cast<QAbstractButton*>(AControl) != nullptr ||
               qobject_cast<QComboBox*>(AControl) != nullptr ||
               qobject_cast<QAbstractSlider*>(AControl) != nullptr ||
               qobject_cast<QAbstractSpinBox*>(AControl) != nullptr ||
               qobject_cast<QLineEdit*>(AControl) != nullptr;
    };
    for (QWidget* control : findChildren<QWidget*>()) {
        // Only the window's own controls carry names; scroll bars and the parts of lists do not.
        if (control->objectName().isEmpty() || !control->isEnabled() || !isInput(control)) {
            continue;
        }
        // The parts of a control (the text field of a spin box or of an editable list, named by Qt) run
        // what their control runs: disabling one would leave its control half dead.
        if (control->parentWidget() != nullptr && isInput(control->parentWidget())) {
            continue;
        }
        bool runs = control->property(kCommand).toBool();
        if (auto* action = PropertyObject<QAction>(control, kAction)) {
            runs = action->isEnabled();
        } else if (auto* menu = PropertyObject<QMenu>(control, kMenu)) {
            runs = MenuOffersCommand(menu);
        }
        if (!runs) {
            control->setEnabled(false);
        }
    }
}

void TmainView::ToggleFullScreen(bool AAskFirst) {
    QWidget* toolBar = Control<QWidget>(QStringLiteral("ToolBar"));
    QAction* item = FindAction(QStringLiteral("FullScreenMenu"));
    if (!isFullScreen()) {
        if (AAskFirst && !TFullScreenMessageView::Execute()) {
            return;
        }
        toolBar->hide();
        showFullScreen();
        item->setChecked(true);
    } else {
        // Back to the work area with the tool bar and the border.
        showNormal();
        if (QScreen* screen = this->screen()) {
            setGeometry(screen->availableGeometry());
        }
        showMaximized();
        toolBar->show();
        item->setChecked(false);
    }
}

}  // namespace brv
