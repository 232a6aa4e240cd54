/*
 * Maps points from one set of rectangle edges to another and does small float geometry for points
 * and rectangles. Add collects edges as breakpoints; Transform sends x and y separately through
 * Map, which finds the segment in the source list and interpolates in the target list. Segments
 * are paired by index alone, so both sets must come from matching rectangles.
 */
#include "album/Layout.ReScaler.Utils.h"

#include <algorithm>
#include <cmath>

#include "rtl/Exceptions.h"
#include "rtl/Math.h"

namespace brv {

TPoint TPointF::Ceiling() const {
    return {int(std::ceil(X)), int(std::ceil(Y))};
}

double Distance(const TPointF& a, const TPointF& b) {
    const double dx = double(a.X) - double(b.X);
    const double dy = double(a.Y) - double(b.Y);
    return std::sqrt(dx * dx + dy * dy);
}

void TRectF::CenterAt(const TPointF& p) {
    const TPointF c = Center();
    Offset(p.X - c.X, p.Y - c.Y);
}

void TRectF::Offset(float dx, float dy) {
    Left += dx;
    Right += dx;
    Top += dy;
    Bottom += dy;
}

void TRectF::Normalize() {
    if (Left > Right)
        std::swap(Left, Right);
    if (Top > Bottom)
        std::swap(Top, Bottom);
}

TRect TRectF::Ceiling() const {
    return {int(std::ceil(Left)), int(std::ceil(Top)), int(std::ceil(Right)), int(std::ceil(Bottom))};
}

namespace {

// An edge shared by two rectangles is kept once; repeated side by side it would make a segment of
// zero width, and Map divides by that width.
void AddDistinct(std::vector<int>& AList, int AValue) {
    if (std::find(AList.begin(), AList.end(), AValue) == AList.end()) {
        AList.push_back(AValue);
    }
}

// With S = 0, 100, 200 and T = 0, 150, 300, a = 150 lies in segment 1 and gives 150 + 50 * 150 /
// 100 = 225.
int Map(int a, const std::vector<int>& S, const std::vector<int>& T) {
    if (S.empty()) {
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }
    int b;
    if (a < S.front()) {
        b = 0;
    } else if (a >= S.back()) {
        b = int(S.size()) - 2;
    } else {
        b = int(std::find_if(S.begin(), S.end(), [a](int s) { return s > a; }) - S.begin()) - 1;
    }
    // A lone breakpoint forms no segment and ends here, as does a T too short for the segment.
    if (b < 0 || b + 1 >= int(S.size()) || b + 1 >= int(T.size())) {
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }
    const int64_t num = int64_t(a - S[b]) * (T[b + 1] - T[b]);
    return T[b] + int(Round(double(num) / double(S[b + 1] - S[b])));
}

}  // namespace

void TRescaler::Add(const TRect& ARect) {
    if (FBoundsRect.IsEmpty()) {
        FBoundsRect = ARect;
    } else {
        UnionRect(FBoundsRect, FBoundsRect, ARect);
    }
    AddDistinct(FXLUT, ARect.Left);
    AddDistinct(FYLUT, ARect.Top);
    AddDistinct(FXLUT, ARect.Right);
    AddDistinct(FYLUT, ARect.Bottom);
}

void TRescaler::Clear() {
    FXLUT.clear();
    FYLUT.clear();
}

TPoint TRescaler::Transform(const TPoint& APoint, const TRescaler& ATarget) const {
    return {Map(APoint.X, FXLUT, ATarget.FXLUT), Map(APoint.Y, FYLUT, ATarget.FYLUT)};
}

}  // namespace brv
