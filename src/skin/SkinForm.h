// The base of the program's dialogs and the factory through which they are shown modally.
//
// Every form is a TSkinForm: its constructor builds the controls with their design geometry and then calls
// LoadSkin, which applies the skin pack (SkinInterface) to it and then sets what the form computes itself.
// Modal forms are shown through Dialogs().Execute, which tests replace to script the answers.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace brv {

// Modal results.
enum : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11
};

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Shows the dialog modally and returns its modal result.
    virtual int Execute(QDialog& ADialog) = 0;
};

// The factory in use: the real modal loop unless a test set its own.
IDialogs& Dialogs();
// nullptr returns to the real modal loop. The caller keeps ownership.
void SetDialogs(IDialogs* ADialogs);

// A scripted factory for tests: each Execute hands the dialog (built, skinned and laid out) to the script,
// whose answer is the modal result.
class TScriptedDialogs : public IDialogs {
public:
    explicit TScriptedDialogs(std::function<int(QDialog&)> AScript) : FScript(std::move(AScript)) { SetDialogs(this); }
    ~TScriptedDialogs() override { SetDialogs(nullptr); }
    int Execute(QDialog& ADialog) override { return FScript(ADialog); }

private:
    std::function<int(QDialog&)> FScript;
};

class TSkinForm : public QDialog {
    Q_OBJECT

public:
    explicit TSkinForm(QWidget* AParent = nullptr);

    // Applies the skin to the form. Forms that compute texts or pictures of their own override it and call
    // the base first.
    virtual void LoadSkin();

    // The modal result a button gives: pressing it ends the dialog with that result.
    static void SetModalResult(QPushButton* AButton, int AResult);

protected:
    // Children of the form with a name and design geometry.
    QPushButton* MakeButton(const QString& AName, const QString& ACaption, const QRect& AGeometry);
    QLabel* MakeLabel(const QString& AName, const QString& AText, const QRect& AGeometry);
    // A fixed client size, as designed.
    void SetClientSize(int AWidth, int AHeight);
};

// The message icons of the skin (resources 274 to 277), by the Windows message-box icon kinds: 1 error, 2
// question, 3 warning, 4 information. A null image without a skin or resource.
QImage SkinMessageIcon(int AKind);

}  // namespace brv
