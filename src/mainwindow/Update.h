// The update dialog of the Help menu: it asks the chain's version service on request whether a newer
// version of the program exists and, when one does, downloads its setup and verifies it (UpdateThread.h),
// then names the verified file. The program never starts it: the user installs it.
//
// What the dialog decides lives in TUpdateCheck; the form only shows it. The search and the download run on
// a worker, so the window keeps answering while they wait on the network; both buttons rest meanwhile.
#pragma once

#include "catalog/UpdateThread.h"
#include "skin/SkinForm.h"

#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace brv {

class TUpdateCheck {
public:
    explicit TUpdateCheck(const QString& ARunningVersion);

    const QString& RunningVersion() const { return FRunningVersion; }
    // The memo before a search: text 5657, an empty line, text 5658.
    QStringList Welcome() const;
    // Asks the version service and compares its offer (Compare).
    QStringList Search();
    // The memo for the offer: texts 5652, 5653 and 5654 with its date when it is newer (Download then
    // enabled), else text 5656. An offered version that is not one to four dot-separated numbers raises
    // EUpdateVerifyError and disables Download.
    QStringList Compare(const TUpdateOffer& AOffer);
    bool DownloadEnabled() const { return FDownloadEnabled; }
    const TUpdateOffer& Offer() const { return FOffer; }
    // Downloads the offered setup, verifies it under APublicKey and answers the memo naming the verified
    // file (VerifiedFile). Raises when there is no key, when the download fails or when it does not verify.
    QStringList Download(const QString& APublicKey);
    const QString& VerifiedFile() const { return FVerifiedFile; }

private:
    QString FRunningVersion;
    TUpdateOffer FOffer;
    bool FDownloadEnabled = false;
    QString FVerifiedFile;
};

class TUpdateDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TUpdateDlg(QWidget* AParent = nullptr, const QString& ARunningVersion = QString());
    ~TUpdateDlg() override;

    void LoadSkin() override;

    QPlainTextEdit* Memo = nullptr;
    QLabel* Info = nullptr;
    QWidget* NavPanel = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* SearchBtn = nullptr;
    QPushButton* DownloadBtn = nullptr;
    QLabel* MinusLbl = nullptr;
    QLabel* MinusLbl2 = nullptr;
    QLabel* Version = nullptr;
    QLabel* VersionLbl = nullptr;

    TUpdateCheck& Check() { return FCheck; }
    // Whether a search or a download is under way.
    bool Busy() const { return FBusy; }

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void SearchBtnClick();
    void DownloadBtnClick();
    // Runs AWork on the worker; its lines replace the memo, or its exception is shown, on the main thread.
    void RunInBackground(const std::function<QStringList()>& AWork);
    void WorkDone(const QStringList& ALines, const std::exception_ptr& AError);
    void SetMemo(const QStringList& ALines);

    TUpdateCheck FCheck;
    std::thread FWorker;
    std::atomic<bool> FBusy{false};
};

// The Help menu's update command: the dialog, modal, only when the version service's address is set.
void ShowUpdateDlg(QWidget* AParent);

}  // namespace brv
