/*
 * Builds two small status boxes, each with a text and a slim bar, and turns progress calls into
 * bar values. The first box takes a maximum and then positions, which it scales to percent; its
 * cancel button only stores a dialog result, so the caller has to look at that between steps. The
 * second box needs no figures: its timer runs from show to hide and pushes the bar on, which works
 * only while the event loop gets to deliver timer events.
 */
#include "skin/ProgressDlg.h"

#include "rtl/Math.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace brv {

TProgressDlg::TProgressDlg(QWidget* AParent) : TSkinForm(AParent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Composición automática"));
    SetClientSize(420, 132);
    FInfoLbl = MakeLabel(QStringLiteral("InfoLbl"), QString(), QRect(24, 20, 372, 22));
    FInfoLbl->setWordWrap(false);
    FProgressBar = new QProgressBar(this);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setGeometry(24, 52, 372, 8);
    FProgressBar->setRange(0, 100);
    FProgressBar->setValue(0);
    FProgressBar->setTextVisible(false);
    FCancelBtn = MakeButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), QRect(292, 80, 104, 32));
    connect(FCancelBtn, &QPushButton::clicked, this, [this] { setResult(mrCancel); });
    LoadSkin();
}

void TProgressDlg::SetMaxPos(int AValue) {
    FMaxPos = AValue;
    FPosition = 0;
    FPercent = 0;
    FProgressBar->setValue(0);
}

void TProgressDlg::SetPosition(int AValue) {
    // The scale uses FMaxPos, so SetMaxPos comes first: with a maximum of 250, position 50 gives
    // 20 percent. QProgressBar ignores values outside its range, so the -1 of a zero maximum
    // leaves the bar where it was.
    FPosition = AValue;
    FPercent = MulDiv(100, AValue, FMaxPos);
    FProgressBar->setValue(FPercent);
}

void TProgressDlg::showEvent(QShowEvent* AEvent) {
    FInfoLbl->setText(FInfo);
    TSkinForm::showEvent(AEvent);
}

TWaitDlg::TWaitDlg(QWidget* AParent) : TSkinForm(AParent) {
    setWindowTitle(QStringLiteral("Información"));
    SetClientSize(380, 120);
    auto* back = new QWidget(this);
    back->setObjectName(QStringLiteral("BackPanel"));
    back->setGeometry(0, 0, 380, 120);
    FInfoLbl = new QLabel(back);
    FInfoLbl->setObjectName(QStringLiteral("InfoLbl"));
    FInfoLbl->setGeometry(24, 18, 332, 52);
    FInfoLbl->setAlignment(Qt::AlignCenter);
    FInfoLbl->setWordWrap(true);
    FProgress = new QProgressBar(back);
    FProgress->setObjectName(QStringLiteral("Progress"));
    FProgress->setGeometry(24, 84, 332, 8);
    FProgress->setRange(0, 100);
    FProgress->setValue(0);
    FProgress->setTextVisible(false);
    FTimer.setInterval(500);
    connect(&FTimer, &QTimer::timeout, this, &TWaitDlg::TimerTick);
    LoadSkin();
}

void TWaitDlg::SetText(const QString& AValue) {
    FInfoLbl->setText(AValue);
}

void TWaitDlg::IncProgress(int AStep) {
    int value = FProgress->value() + AStep;
    // A sum of exactly 100 is still shown: with steps of 5 the bar is full after 20 ticks and back
    // at 0 on the 21st.
    if (value > 100) {
        value = 0;
    }
    FProgress->setValue(value);
}

int TWaitDlg::Progress() const {
    return FProgress->value();
}

void TWaitDlg::showEvent(QShowEvent* AEvent) {
    FTimer.start();
    TSkinForm::showEvent(AEvent);
}

void TWaitDlg::hideEvent(QHideEvent* AEvent) {
    FTimer.stop();
    FProgress->setValue(0);
    TSkinForm::hideEvent(AEvent);
}

}  // namespace brv
