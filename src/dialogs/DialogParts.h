// Parts the editing dialogs build alike.
#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QPushButton;

namespace brv {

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
