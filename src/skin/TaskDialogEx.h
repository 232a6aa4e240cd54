// The general message dialog: a text, one of four icons and any set of the twelve standard buttons in one
// centred row. ShowTaskDialogEx shows it and returns the modal result of the button pressed.
#pragma once

#include "skin/SkinForm.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace brv {

// Bits of the button set, in the order of the row.
using TMsgDlgButtons = uint32_t;
enum : TMsgDlgButtons {
    mbYes = 0x001,
    mbNo = 0x002,
    mbOK = 0x004,
    mbCancel = 0x008,
    mbAbort = 0x010,
    mbRetry = 0x020,
    mbIgnore = 0x040,
    mbAll = 0x080,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400,
    mbClose = 0x800
};

class TTaskDialogEx : public TSkinForm {
    Q_OBJECT

public:
    explicit TTaskDialogEx(QWidget* AParent = nullptr);

    void LoadSkin() override;
    void SetMessage(const QString& AText);
    // An index of the icon list (0 information, 1 error, 2 warning, 3 question); others leave it empty.
    void SetIcon(int AIndex);
    // The buttons of the row; Enter answers as OK, else Yes, else Retry, else the first of the row.
    void SetButtons(TMsgDlgButtons AButtons);

    QLabel* Label1() const { return FLabel1; }
    QLabel* Image() const { return FImage; }
    // The chosen buttons, in row order.
    const std::vector<QPushButton*>& Buttons() const { return FButtons; }
    // All twelve, in bit order.
    const std::vector<QPushButton*>& AllButtons() const { return FAll; }
    // Places the chosen buttons in one row (on show and on every resize).
    void LayoutButtons();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    QLabel* FLabel1;
    QLabel* FImage;
    std::vector<QPushButton*> FAll;
    std::vector<QPushButton*> FButtons;
    std::vector<QImage> FIcons;
};

// The OK (default) and Cancel (result 2) buttons of an entry form: OK runs AConfirm, which ends the form when
// the entries are good; an error it raises is shown in an error box and the form stays open.
void MakeConfirmButtons(TSkinForm& AForm, const QString& AOkName, const QRect& AOkGeometry, const QString& ACancelName,
                        const QRect& ACancelGeometry, const std::function<void()>& AConfirm);

// Help context is accepted and not used.
int ShowTaskDialogEx(const QString& AMsg, int AIconIndex, TMsgDlgButtons AButtons, int AHelpContext = 0);

}  // namespace brv
