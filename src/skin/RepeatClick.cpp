/*
 * Generates clicks for a held button from one timer. A press fires the first click and starts the
 * timer, each timeout fires another and may shorten the interval, and a release stops it and
 * resets the click count that sets the pace.
 */
#include "skin/RepeatClick.h"

#include <QAbstractButton>

#include <algorithm>

namespace brv {

TRepeatClick::TRepeatClick() {
    connect(&FTimer, &QTimer::timeout, this, &TRepeatClick::Tick);
}

void TRepeatClick::MouseDown(QObject* ASender) {
    auto* sender = qobject_cast<QWidget*>(ASender);
    if (sender == nullptr) {
        return;
    }
    FSender = sender;
    FTimer.setInterval(FBalistic ? FRepeatingMaxInterval : FRepeatingDelay);
    FFirstClick = true;
    FTimer.start();
    // Releasing the button must not add a click of its own.
    if (auto* button = qobject_cast<QAbstractButton*>(sender)) {
        button->setDown(false);
    }
    Click();
}

void TRepeatClick::MouseUp(QObject*) {
    FClicksNumber = 0;
    FTimer.stop();
    FSender = nullptr;
}

void TRepeatClick::Tick() {
    if (FFirstClick) {
        FTimer.setInterval(FBalistic ? FRepeatingMaxInterval : FRepeatingDelay);
        FFirstClick = false;
    } else if (FBalistic) {
        // With the default settings the second tick gives 250 - 2 = 248 ms and the third 248 - 3 =
        // 245; one step takes off at most 50.
        const int next = std::max(FTimer.interval() - std::min(FClicksNumber, 50), FRepeatingMinInterval);
        if (next != FTimer.interval()) {
            FTimer.setInterval(next);
        }
    }
    Click();
}

void TRepeatClick::Click() {
    ++FClicksNumber;
    if (auto* button = qobject_cast<QAbstractButton*>(FSender)) {
        emit button->clicked(false);
    }
}

}  // namespace brv
