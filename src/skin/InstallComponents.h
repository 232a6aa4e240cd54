// The installer's dialog: a message box with a two-part text, a progress bar, an icon, up to three buttons and
// the check "No volver a preguntar", driven by the resource installer's thread. The question, start, failure
// and end calls reach it on the main thread; progress comes from the download threads and is shown by one
// refresh per burst. The user cannot close it: it closes when the installer reports the end of its run. The
// buttons answer the installer's questions; none of them closes the dialog.
#pragma once

#include "catalog/Installer.h"
#include "skin/SkinForm.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace brv {

class TInstallComponentsDlg : public TSkinForm, public IInstallView {
    Q_OBJECT

public:
    // AResponse delivers the answers of the buttons (the installer's SetResponse).
    explicit TInstallComponentsDlg(std::function<void(int)> AResponse, QWidget* AParent = nullptr);
    ~TInstallComponentsDlg() override;

    void LoadSkin() override;

    // IInstallView.
    void Execute() override;
    void QueryInstall() override;
    void InstallStart() override;
    void QueryInstallFail() override;
    void InstallTerminated() override;
    int InstallProgress(const QString& AText, int AProgress) override;

    // Buttons (bits 0-3) and icon (bits 4-7) of a Windows message-box style; kept to its low 12 bits.
    void SetMessageStyle(uint32_t AFlags);
    uint32_t MessageStyle() const { return FMessageBoxFlags; }
    // The buttons shown, left to right.
    const std::vector<QPushButton*>& ShownButtons() const { return FButton; }

    QLabel* ICDLabel1() const { return FICDLabel1; }
    QLabel* ICDLabel2() const { return FICDLabel2; }
    QLabel* Icon() const { return FIcon; }
    QProgressBar* ProgressBar() const { return FProgressBar; }
    QCheckBox* DisableQueryInstall() const { return FDisableQueryInstall; }

    // The event type of the refresh that progress reports post.
    static int RefreshEventType();

    // Escape and the window's close: only the installer's end closes the dialog.
    void reject() override;

protected:
    bool event(QEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

private:
    void Refresh();
    void Answer(int AResponse);
    void CancelBtnClick();
    void OKBtnClick();

    std::function<void(int)> FResponse;
    QProgressBar* FProgressBar;
    QLabel* FICDLabel1;
    QLabel* FICDLabel2;
    QLabel* FIcon;
    QWidget* FNavPanel;
    QCheckBox* FDisableQueryInstall;
    QPushButton* FOkBtn;
    QPushButton* FCancelBtn;
    QPushButton* FRetryBtn;
    QPushButton* FIgnoreBtn;
    QPushButton* FAbortBtn;
    QPushButton* FNoBtn;
    QPushButton* FYesBtn;
    std::vector<QPushButton*> FButton;
    uint32_t FMessageBoxFlags = 0;
    std::recursive_mutex FLock;  // guards the three fields below
    QString FICDLabel2Text;
    int FProgress = 0;
    bool FModified = false;
    std::atomic<bool> FCancel{false};
    bool FTerminated = false;
    bool FRequestResponse = false;
};

// Makes the installer show this dialog on every run.
void UseInstallComponentsDlg(TInstaller& AInstaller);
// Makes every installer that start-up creates (and the one that exists) show this dialog.
void RegisterInstallComponentsDlg();

}  // namespace brv
