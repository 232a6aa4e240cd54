// TProgressBar: the program's own minimal progress bar, a percentage (not clamped) drawn as a bar of
// BarColor on BackgroundColor.
#pragma once

#include <QWidget>

#include <cstdint>

namespace brv {

class TProgressBar : public QWidget {
    Q_OBJECT

public:
    explicit TProgressBar(QWidget* AParent = nullptr);

    int Position() const { return FPosition; }
    void SetPosition(int AValue);
    uint32_t BarColor() const { return FBarColor; }
    void SetBarColor(uint32_t AValue);
    uint32_t BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(uint32_t AValue);
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int AValue) { FTabOrder = AValue; }

    // Width of the filled part: Width x Position / 100, rounded.
    int BarWidth() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    int FPosition = 0;
    uint32_t FBarColor = 0;
    uint32_t FBackgroundColor = 0;
    int FTabOrder = 0;
};

}  // namespace brv
