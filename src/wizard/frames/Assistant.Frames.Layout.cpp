/*
 * Computes whole-pixel layout geometry. FitRect sizes a rectangle through Scaled, then places it
 * by a keypad cell; TDesignMap::Onto turns such a rectangle into scale factors and an offset,
 * which Map applies to single design rectangles. CenterGroup works separately, on live widgets.
 */
#include "wizard/frames/Assistant.Frames.Layout.h"

#include "rtl/Math.h"

#include <QWidget>

namespace brv {

namespace {

int Scaled(int AValue, int ANumerator, int ADenominator, TFitRounding ARounding) {
    if (ARounding == TFitRounding::MulDiv) {
        return MulDiv(AValue, ANumerator, ADenominator);
    }
    // Converting to double before multiplying keeps a large product from overflowing int.
    return static_cast<int>(Round(static_cast<double>(AValue) * ANumerator / ADenominator));
}

}  // namespace

TRect FitRect(const TRect& ASource, const TRect& ADest, int AAlign, TFitRounding ARounding) {
    int width = ADest.Width();
    int height = ADest.Height();
    if (ASource.Width() > 0 && ASource.Height() > 0) {
        // Width leads: 300x200 into 100x50 gives height 67, over 50, so height becomes 50 and
        // width 75.
        height = Scaled(width, ASource.Height(), ASource.Width(), ARounding);
        if (height > ADest.Height()) {
            height = ADest.Height();
            width = Scaled(height, ASource.Width(), ASource.Height(), ARounding);
        }
    }
    int left = 0;
    int top = 0;
    if (AAlign >= 1 && AAlign <= 9) {
        // The remainder picks the column and the quotient the row: 6 gives 2 and 1, so right,
        // middle.
        switch ((AAlign - 1) % 3) {
            case 0: left = ADest.Left; break;
            case 1: left = (ADest.Left + ADest.Right - width) / 2; break;
            default: left = ADest.Right - width; break;
        }
        switch ((AAlign - 1) / 3) {
            case 0: top = ADest.Top; break;
            case 1: top = (ADest.Top + ADest.Bottom - height) / 2; break;
            default: top = ADest.Bottom - height; break;
        }
    }
    return TRect(left, top, left + width, top + height);
}

TDesignMap TDesignMap::Onto(const TRect& AFitted, int ADesignWidth, int ADesignHeight) {
    // Both design sizes are divisors and must be nonzero.
    return {static_cast<double>(AFitted.Width()) / ADesignWidth, static_cast<double>(AFitted.Height()) / ADesignHeight,
            static_cast<double>(AFitted.Left), static_cast<double>(AFitted.Top)};
}

TRect TDesignMap::Map(double ALeft, double ATop, double AWidth, double AHeight, bool AWithOrigin) const {
    const double x = ALeft * ScaleX + (AWithOrigin ? Left : 0);
    const double y = ATop * ScaleY + (AWithOrigin ? Top : 0);
    const int left = static_cast<int>(Round(x));
    const int top = static_cast<int>(Round(y));
    // The size is rounded apart from the position, so neighbours may part by a pixel: at scale
    // 1.4, left 1 and width 1 end at 2, while left 2 maps to 3.
    return TRect(TPoint(left, top), static_cast<int>(Round(AWidth * ScaleX)),
                 static_cast<int>(Round(AHeight * ScaleY)));
}

void CenterGroup(const std::vector<QWidget*>& AWidgets, const QRect& ATarget) {
    QRect group;
    for (QWidget* widget : AWidgets) {
        group = group.isNull() ? widget->geometry() : group.united(widget->geometry());
    }
    // An empty list leaves the group null, so nothing moves.
    if (group.isNull()) {
        return;
    }
    // Uses the excluded right edge: left 0 and width 10 give 5, where QRect::center() gives 4.
    const int groupCentreX = (group.left() + group.left() + group.width()) / 2;
    const int groupCentreY = (group.top() + group.top() + group.height()) / 2;
    const int targetCentreX = (ATarget.left() + ATarget.left() + ATarget.width()) / 2;
    const int targetCentreY = (ATarget.top() + ATarget.top() + ATarget.height()) / 2;
    const int dx = targetCentreX - groupCentreX;
    const int dy = targetCentreY - groupCentreY;
    // One shared offset preserves the spacing between widgets.
    for (QWidget* widget : AWidgets) {
        widget->move(widget->pos() + QPoint(dx, dy));
    }
}

}  // namespace brv
