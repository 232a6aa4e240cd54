// The one-button message (TYesMessageDlg): an icon, a text that wraps within 366 x 114 pixels, and one
// button that answers Yes. Errors and notices that need no choice are shown with it.
#pragma once

#include "skin/SkinForm.h"

class QLabel;
class QPushButton;
class QWidget;

namespace brv {

class TYesMessageDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TYesMessageDlg(QWidget* AParent = nullptr);

    // Shows AText modally through Dialogs() and returns the modal result.
    static int Execute(const QString& AText);

    const QString& Text() const { return FText; }
    // Sizes the label to the text (at most 366 x 114) and the window around the label and the icon.
    void SetText(const QString& AValue);
    QLabel* MessageLbl() const { return FMessageLbl; }
    QPushButton* OkButton() const { return FOkButton; }

private:
    void PlaceButton();

    QString FText;
    QLabel* FImage;
    QLabel* FMessageLbl;
    QWidget* FNavPanel;
    QPushButton* FOkButton;
};

}  // namespace brv
