// Keys pressed as the user presses them: the key goes to the widget with the focus and, when that one does
// not take it, on to its parents; and a modal box answered with a key in its real modal loop.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>

#include <functional>

namespace brv::testsupport {

inline void PressKey(QWidget* AWidget, int AKey) {
    QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier);
    QApplication::sendEvent(AWidget, &press);
    QKeyEvent release(QEvent::KeyRelease, AKey, Qt::NoModifier);
    QApplication::sendEvent(AWidget, &release);
}

// Runs AShow, which opens a modal box in the real modal loop, presses AKey once in the box and returns the
// box's answer. A box that the key does not close is closed with the answer -1.
inline int AnswerWithKey(int AKey, const std::function<void()>& AShow) {
    bool pressed = false;
    int answer = -1;
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        if (pressed) {
            box->done(-1);
            return;
        }
        pressed = true;
        QObject::connect(box, &QDialog::finished, &tick, [&answer](int AResult) { answer = AResult; });
        QWidget* focus = QApplication::focusWidget();
        PressKey(focus != nullptr && focus->window() == box ? focus : box, AKey);
    });
    tick.start();
    AShow();
    return answer;
}

}  // namespace brv::testsupport
