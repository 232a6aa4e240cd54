// Parts the editing dialogs build alike.
#pragma once

#include <QString>

class QAbstractButton;
class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QPushButton;

namespace brv {

class TRepeatClick;

// The button repeats its click while the mouse holds it down, through ARepeat: the press clicks at once and
// starts the repeating, the release stops it. A click by keyboard or by program stays one click.
void BindRepeatClick(TRepeatClick& ARepeat, QAbstractButton* AButton);

// The button strip at the bottom of a dialog ("NavPanel"): OK (the default) and Cancel on the right. Cancel
// ends the dialog with mrCancel; OK with mrOk when AOkCloses, otherwise its caller decides.
struct TNavButtons {
    QHBoxLayout* Layout = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
};
TNavButtons AddNavButtons(QDialog& AForm, QBoxLayout& ARoot, bool AOkCloses = true,
                          const QString& AOkCaption = QStringLiteral("Aceptar"),
                          const QString& ACancelCaption = QStringLiteral("Cancelar"));

}  // namespace brv
