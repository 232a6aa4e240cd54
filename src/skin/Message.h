// The yes/no question (TMessageDlg), the save-before-exit question (TExitAdviceDlg) and the advice boxes
// whose texts and pictures come from the skin (TMessageBox1Dlg to TMessageBox5Dlg, TMessageBox7Dlg). Boxes 1,
// 4 and 5 can be switched off by the user through their bit of MessageBoxFlags.
#pragma once

#include "skin/SkinForm.h"

#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace brv {

class TMessageDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TMessageDlg(QWidget* AParent = nullptr);
    QLabel* MessageLbl() const { return FMessageLbl; }

private:
    QLabel* FMessageLbl;
};

class TExitAdviceDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TExitAdviceDlg(QWidget* AParent = nullptr);
    // The question asked in place of the one about leaving the program, under a title that names what is
    // being done.
    void SetQuestion(const QString& AQuestion, const QString& ATitle);

private:
    QLabel* FInfo = nullptr;
};

// The common form of the advice boxes: Image, Info, MoreInfo, URLLbl, VerificationText and OkBtn. ABit is the
// box's bit of MessageBoxFlags, 0 for boxes that cannot be switched off.
class TAdviceBoxDlg : public TSkinForm {
    Q_OBJECT

public:
    TAdviceBoxDlg(uint32_t ABit, QWidget* AParent = nullptr);
    QCheckBox* VerificationText() const { return FVerificationText; }

protected:
    // Shows the box when its bit is set (or it has none) and returns the modal result; 0 without showing.
    template <class TBox>
    static int ExecuteBox(uint32_t ABit);

private:
    void OkBtnClick();

    uint32_t FBit;
    QCheckBox* FVerificationText;
};

class TMessageBox1Dlg : public TAdviceBoxDlg {
    Q_OBJECT

public:
    explicit TMessageBox1Dlg(QWidget* AParent = nullptr) : TAdviceBoxDlg(0x002, AParent) { LoadSkin(); }
    static int Execute();
};

class TMessageBox2Dlg : public TAdviceBoxDlg {
    Q_OBJECT

public:
    explicit TMessageBox2Dlg(QWidget* AParent = nullptr) : TAdviceBoxDlg(0, AParent) { LoadSkin(); }
    static int Execute();
};

class TMessageBox3Dlg : public TAdviceBoxDlg {
    Q_OBJECT

public:
    explicit TMessageBox3Dlg(QWidget* AParent = nullptr) : TAdviceBoxDlg(0, AParent) { LoadSkin(); }
    static int Execute();
};

class TMessageBox4Dlg : public TAdviceBoxDlg {
    Q_OBJECT

public:
    explicit TMessageBox4Dlg(QWidget* AParent = nullptr) : TAdviceBoxDlg(0x010, AParent) { LoadSkin(); }
    static int Execute();
};

class TMessageBox5Dlg : public TAdviceBoxDlg {
    Q_OBJECT

public:
    explicit TMessageBox5Dlg(QWidget* AParent = nullptr) : TAdviceBoxDlg(0x020, AParent) { LoadSkin(); }
    static int Execute();
};

// Whether photos added as prints get the lab's automatic enhancement: two radio boxes and a check that
// makes the choice the project's default. OK needs a choice.
class TMessageBox7Dlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TMessageBox7Dlg(QWidget* AParent = nullptr);
    static int Execute();

    QRadioButton* YesRadio() const { return FYesRadio; }
    QRadioButton* NoRadio() const { return FNoRadio; }
    QCheckBox* DefaulValueCheck() const { return FDefaulValueCheck; }

private:
    void OkBtnClick();

    QRadioButton* FYesRadio;
    QRadioButton* FNoRadio;
    QCheckBox* FDefaulValueCheck;
    int FLockCount = 0;
};

// The notice shown on entering full-screen mode, while bit $100 of MessageBoxFlags is set.
class TFullScreenMessageView : public TSkinForm {
    Q_OBJECT

public:
    explicit TFullScreenMessageView(QWidget* AParent = nullptr);
    // True at once while the bit is clear; otherwise shows the notice and answers whether OK ended it. OK
    // with the check ticked clears the bit (saved with the next saving of the settings).
    static bool Execute();
    QCheckBox* CheckBox1() const { return FCheckBox1; }

private:
    QCheckBox* FCheckBox1;
};

}  // namespace brv
