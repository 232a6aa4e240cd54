// The progress box of Save As: the store writes its compact copy under the new name on a worker thread
// while the box shows how far it got; Cancel asks the store to stop, which deletes the partial copy.
#pragma once

#include "skin/SkinForm.h"

#include <atomic>
#include <exception>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

namespace brv {

class TObjectStorage;

class TSaveAlbumDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TSaveAlbumDlg(QWidget* AParent = nullptr);
    ~TSaveAlbumDlg() override;

    // The store to save (not owned).
    TObjectStorage* FAlbumStorage = nullptr;
    // Shows the box through Dialogs() while the store saves itself under AFileName; true when the save
    // completed. An error of the save is raised here, after the box has closed.
    bool Execute(const QString& AFileName);
    // Starts the save on its worker; the box closes itself with OK or Cancel when it ends.
    void Start();
    // The text of the progress for APosition of ASize bytes.
    static QString ProgressText(int64_t APosition, int64_t ASize);
    // The whole percentage of APosition of ASize (0 when ASize is not above 0).
    static int Percent(int64_t APosition, int64_t ASize);

    QLabel* InfoLbl() const { return FInfoLbl; }
    QProgressBar* ProgressBar() const { return FProgressBar; }
    QPushButton* CancelBtn() const { return FCancelBtn; }

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void Progress(int64_t APosition, int64_t ASize);
    void Finished(int AResult);
    void CancelBtnClick();

    QLabel* FInfoLbl;
    QProgressBar* FProgressBar;
    QPushButton* FCancelBtn;
    QString FFileName;
    std::atomic<bool> FCanceling{false};
    std::atomic<int> FPosition{-1};
    std::thread FTask;
    std::exception_ptr FError;
    bool FStarted = false;
};

}  // namespace brv
