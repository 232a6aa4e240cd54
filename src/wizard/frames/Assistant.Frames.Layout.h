// Geometry shared by the catalogue frames and pages: fitting a rectangle into another keeping its
// proportions, mapping a design rectangle onto a scaled block, and centring a group of controls.
//
// All lengths are screen pixels. Rectangles are TRect (left, top, right, bottom; right and bottom excluded).
#pragma once

#include "rtl/Types.h"

#include <QRect>

#include <vector>

class QWidget;

namespace brv {

// How FitRect rounds the side it computes: to the nearest whole number with halves to even, or as a
// multiply-then-divide with halves away from zero (the step pages' own layouts).
enum class TFitRounding { HalfEven, MulDiv };

// The largest rectangle of ASource's proportions inside ADest: ADest's width and the height that keeps the
// proportions, or, when that is taller than ADest, ADest's height and the matching width. AAlign places it
// as on a keypad read from the top: 1 top left, 2 top centre, 3 top right, 4 to 6 the middle row, 7 to 9
// the bottom row; any other value puts it at (0, 0). A source without width or height gives ADest's size.
TRect FitRect(const TRect& ASource, const TRect& ADest, int AAlign, TFitRounding ARounding = TFitRounding::HalfEven);

// A design block mapped onto a fitted rectangle: x' = x * ScaleX + Left and y' = y * ScaleY + Top.
struct TDesignMap {
    double ScaleX = 1;
    double ScaleY = 1;
    double Left = 0;
    double Top = 0;

    // The map of a ADesignWidth x ADesignHeight block onto AFitted.
    static TDesignMap Onto(const TRect& AFitted, int ADesignWidth, int ADesignHeight);
    // The design rectangle (ALeft, ATop, AWidth x AHeight) mapped: its top-left corner rounded to whole
    // pixels, its width and height rounded. AWithOrigin false leaves Left and Top out (a control that lies on
    // a panel of the block rather than on the block itself).
    TRect Map(double ALeft, double ATop, double AWidth, double AHeight, bool AWithOrigin = true) const;
};

// Moves the widgets, taken as one group, so that the centre of the union of their rectangles falls on the
// centre of ATarget (centres by integer halves); each keeps its size.
void CenterGroup(const std::vector<QWidget*>& AWidgets, const QRect& ATarget);

inline QRect ToQRect(const TRect& ARect) { return QRect(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()); }
inline TRect ToTRect(const QRect& ARect) {
    return TRect(ARect.left(), ARect.top(), ARect.left() + ARect.width(), ARect.top() + ARect.height());
}

}  // namespace brv
