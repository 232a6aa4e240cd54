// The progress box around long work (TProgressDlg) and the wait box with a bar that keeps moving (TWaitDlg).
// Both are shown without a modal loop; the caller moves them between steps of its work.
#pragma once

#include "skin/SkinForm.h"

#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace brv {

class TProgressDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TProgressDlg(QWidget* AParent = nullptr);

    int MaxPos() const { return FMaxPos; }
    // Stores the maximum and sets position and bar to 0.
    void SetMaxPos(int AValue);
    int Position() const { return FPosition; }
    // Stores the position; the bar shows MulDiv(100, Position, MaxPos) percent (-1 when MaxPos is 0).
    void SetPosition(int AValue);
    int Percent() const { return FPercent; }
    // Shown in InfoLbl when the box is shown.
    QString FInfo;

    QProgressBar* ProgressBar() const { return FProgressBar; }
    QLabel* InfoLbl() const { return FInfoLbl; }
    QPushButton* CancelBtn() const { return FCancelBtn; }

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    QProgressBar* FProgressBar;
    QLabel* FInfoLbl;
    QPushButton* FCancelBtn;
    int FMaxPos = 100;
    int FPosition = 0;
    int FPercent = 0;
};

class TWaitDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TWaitDlg(QWidget* AParent = nullptr);

    void SetText(const QString& AValue);
    // Adds AStep to the bar, starting again at 0 when the sum passes 100.
    void IncProgress(int AStep);
    int Progress() const;
    // One step of the timer (every 500 ms while shown): 5 more.
    void TimerTick() { IncProgress(5); }
    QTimer& Timer() { return FTimer; }

protected:
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;

private:
    QProgressBar* FProgress;
    QLabel* FInfoLbl;
    QTimer FTimer;
};

}  // namespace brv
