// The piecewise-linear mapping between two sets of rectangle edges that re-fits a layout template onto other
// pages, and the single-precision points and rectangles the re-fit computes with.
#pragma once

#include <vector>

#include "rtl/Types.h"

namespace brv {

struct TPointF {
    float X = 0;
    float Y = 0;

    TPointF() = default;
    TPointF(float x, float y) : X(x), Y(y) {}
    explicit TPointF(const TPoint& p) : X(float(p.X)), Y(float(p.Y)) {}
    void Offset(float dx, float dy) {
        X += dx;
        Y += dy;
    }
    // Each coordinate rounded up.
    TPoint Ceiling() const;
};
using TPointFDynArray = std::vector<TPointF>;

// In double precision.
double Distance(const TPointF& a, const TPointF& b);

struct TRectF {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;

    TRectF() = default;
    TRectF(float l, float t, float r, float b) : Left(l), Top(t), Right(r), Bottom(b) {}
    explicit TRectF(const TRect& r) : TRectF(float(r.Left), float(r.Top), float(r.Right), float(r.Bottom)) {}
    TPointF Center() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
    void CenterAt(const TPointF& p);
    void Offset(float dx, float dy);
    void Normalize();
    // Both corners rounded up.
    TRect Ceiling() const;
};

// Breakpoints of rectangle edges in the order added; two rescalers built from corresponding rectangles map
// their i-th breakpoints onto each other. Rectangles are added left to right and top to bottom so that the
// breakpoints ascend.
class TRescaler {
public:
    const TRect& BoundsRect() const { return FBoundsRect; }
    const std::vector<int>& XLUT() const { return FXLUT; }
    const std::vector<int>& YLUT() const { return FYLUT; }

    void Add(const TRect& ARect);
    // Empties the breakpoints; the bounds stay.
    void Clear();
    // The point mapped segment by segment onto ATarget's breakpoints; outside the breakpoints the outer
    // segments are extrapolated. Too few or unmatched breakpoints raise EArgumentOutOfRangeException.
    TPoint Transform(const TPoint& APoint, const TRescaler& ATarget) const;

private:
    TRect FBoundsRect;
    std::vector<int> FXLUT;
    std::vector<int> FYLUT;
};

}  // namespace brv
