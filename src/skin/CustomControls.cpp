/*
 * Paints a percentage as two adjoining rectangles; each setter that affects the picture asks for a
 * repaint.
 */
#include "skin/CustomControls.h"

#include "rtl/Math.h"
#include "skin/SkinInterface.h"

#include <QPainter>

namespace brv {

TProgressBar::TProgressBar(QWidget* AParent) : QWidget(AParent) {}

void TProgressBar::SetPosition(int AValue) {
    FPosition = AValue;
    update();
}

void TProgressBar::SetBarColor(uint32_t AValue) {
    FBarColor = AValue;
    update();
}

void TProgressBar::SetBackgroundColor(uint32_t AValue) {
    FBackgroundColor = AValue;
    update();
}

// At a width of 200, position 33 gives 66 pixels. A position above 100 gives more than the width.
int TProgressBar::BarWidth() const {
    return MulDiv(width(), FPosition, 100);
}

void TProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int bar = BarWidth();
    p.fillRect(QRect(0, 0, bar, height()), SkinColorToQColor(FBarColor));
    // From 100 percent on no background remains to be painted.
    if (bar < width()) {
        p.fillRect(QRect(bar, 0, width() - bar, height()), SkinColorToQColor(FBackgroundColor));
    }
}

}  // namespace brv
