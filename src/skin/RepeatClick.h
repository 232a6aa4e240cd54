// TRepeatClick: repeats a button's click while the mouse button is held, the rhythm speeding up in the
// ballistic mode: the first repeat after RepeatingMaxInterval, then each interval shorter by the number of
// clicks fired so far, down to RepeatingMinInterval. Main thread only.
#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

namespace brv {

class TRepeatClick : public QObject {
    Q_OBJECT

public:
    TRepeatClick();

    bool RepeatedClick() const { return FRepeatedClick; }
    void SetRepeatedClick(bool AValue) { FRepeatedClick = AValue; }
    bool Balistic() const { return FBalistic; }
    void SetBalistic(bool AValue) { FBalistic = AValue; }
    int RepeatingDelay() const { return FRepeatingDelay; }
    void SetRepeatingDelay(int AValue) { FRepeatingDelay = AValue; }
    int RepeatingMaxInterval() const { return FRepeatingMaxInterval; }
    void SetRepeatingMaxInterval(int AValue) { FRepeatingMaxInterval = AValue; }
    int RepeatingMinInterval() const { return FRepeatingMinInterval; }
    void SetRepeatingMinInterval(int AValue) { FRepeatingMinInterval = AValue; }

    // Starts repeating for the button: one click at once, then on the timer.
    void MouseDown(QObject* ASender);
    void MouseUp(QObject* ASender);

    // The timer: its interval and whether it runs. Tick is its step (tests drive it with their own clock).
    int Interval() const { return FTimer.interval(); }
    bool Active() const { return FTimer.isActive(); }
    int ClicksNumber() const { return FClicksNumber; }
    void Tick();

private:
    void Click();

    bool FRepeatedClick = true;
    bool FBalistic = true;
    int FRepeatingDelay = 250;
    int FRepeatingMaxInterval = 250;
    int FRepeatingMinInterval = 50;
    QTimer FTimer;
    QWidget* FSender = nullptr;
    bool FFirstClick = false;
    int FClicksNumber = 0;
};

}  // namespace brv
