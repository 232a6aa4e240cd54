/*
 * Maps integer points and rectangles through one single-precision matrix that is built up in
 * steps. The order of the steps matters: Rotate overwrites the four elements that ScaleH, ScaleV
 * and MirrorV change, while the translation has two of its own. The scales rebuild their elements
 * from the stored angle instead of multiplying, so a second call replaces the first. TranslateRect
 * uses the object itself as scratch space, so a matrix set up before it is lost.
 */
#include "core/GeoTransform.h"

#include "rtl/Math.h"

#include <algorithm>
#include <cmath>

namespace brv {

TGeoTransform::TGeoTransform() {
    Unity();
}

void TGeoTransform::Unity() {
    FMatrix = TMatrix::Identity();
    FRotation = 0;
}

void TGeoTransform::Translate(double X, double Y) {
    TranslateX(X);
    TranslateY(Y);
}

void TGeoTransform::TranslateX(double AValue) {
    FMatrix.m31 = static_cast<float>(AValue);
}

void TGeoTransform::TranslateY(double AValue) {
    FMatrix.m32 = static_cast<float>(AValue);
}

void TGeoTransform::Rotate(int AValue) {
    FRotation = AValue % 360;
    const float theta = DegToRadF(FRotation);
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    FMatrix.m11 = c;
    FMatrix.m12 = s;
    FMatrix.m21 = -s;
    FMatrix.m22 = c;
}

void TGeoTransform::MirrorV() {
    FMatrix.m22 = -FMatrix.m22;
}

// m11 and m21 are the two elements that feed the device x, so both are rewritten; at 0 degrees a
// factor of 2 gives 2 and zero.
void TGeoTransform::ScaleH(double AValue) {
    const double theta = DegToRadF(FRotation);
    FMatrix.m11 = static_cast<float>(std::cos(theta) * AValue);
    FMatrix.m21 = static_cast<float>(-std::sin(theta) * AValue);
}

// Rewrites m22 from the angle alone, which drops an earlier mirror; MirrorV has to come after this
// call.
void TGeoTransform::ScaleV(double AValue) {
    const double theta = DegToRadF(FRotation);
    FMatrix.m12 = static_cast<float>(std::sin(theta) * AValue);
    FMatrix.m22 = static_cast<float>(std::cos(theta) * AValue);
}

TPoint TGeoTransform::LPtoDP(const TPoint& APoint) const {
    return LPtoDP(APoint, FMatrix);
}

TPoint TGeoTransform::LPtoDP(const TPoint& APoint, const TMatrix& AMatrix) {
    const double x = APoint.X;
    const double y = APoint.Y;
    return TPoint(static_cast<int>(Round(x * AMatrix.m11 + y * AMatrix.m21 + AMatrix.m31)),
                  static_cast<int>(Round(x * AMatrix.m12 + y * AMatrix.m22 + AMatrix.m32)));
}

TRect TGeoTransform::LRtoDR(const TRect& ARect) const {
    return LRtoDR(ARect, FMatrix);
}

TRect TGeoTransform::LRtoDR(const TRect& ARect, const TMatrix& AMatrix) const {
    const TPoint a = LPtoDP(ARect.TopLeft(), AMatrix);
    const TPoint b = LPtoDP(ARect.BottomRight(), AMatrix);
    // A turn or a mirror can swap the corners, so they are sorted before the map mode decides
    // which y is the top.
    const int minX = std::min(a.X, b.X);
    const int maxX = std::max(a.X, b.X);
    const int minY = std::min(a.Y, b.Y);
    const int maxY = std::max(a.Y, b.Y);
    if (FMapMode == mmTEXT) {
        return TRect(minX, minY, maxX, maxY);
    }
    return TRect(minX, maxY, maxX, minY);
}

TRect TGeoTransform::TranslateRect(const TRect& ARect, int Width, int Height, int Rotation) {
    // Exact values at the quarter turns, so that the turned box keeps integer sizes.
    double c;
    double s;
    switch (Rotation) {
        case 0:
            c = 1;
            s = 0;
            break;
        case 90:
            c = 0;
            s = 1;
            break;
        case 180:
            c = -1;
            s = 0;
            break;
        case 270:
            c = 0;
            s = -1;
            break;
        default: {
            const double theta = DegToRadF(Rotation);
            c = std::cos(theta);
            s = std::sin(theta);
        }
    }
    // A 100 x 50 box turned by 90 degrees becomes 50 x 100.
    const int turnedWidth = static_cast<int>(Trunc(Width * std::abs(c) + Height * std::abs(s)));
    const int turnedHeight = static_cast<int>(Trunc(Width * std::abs(s) + Height * std::abs(c)));

    // Into the box's centre with y upwards. Halves are truncated on both sides, so they cancel at 0 degrees.
    Unity();
    // Unity keeps the map mode, so this still holds for the LRtoDR at the end.
    SetMapMode(mmTEXT);
    MirrorV();
    TranslateX(-(Width / 2));
    TranslateY(Height / 2);
    // In a 100 x 50 box, (10, 5, 30, 15) gives the corners (-40, 20) and (-20, 10).
    TPoint p1 = LPtoDP(ARect.TopLeft());
    TPoint p2 = LPtoDP(ARect.BottomRight());

    // Turn about the centre; the rounding of LPtoDP absorbs the errors of the single-precision sine and
    // cosine at the quarter turns.
    Unity();
    Rotate(Rotation);
    // At 90 degrees those corners become (-20, -40) and (-10, -20).
    p1 = LPtoDP(p1);
    p2 = LPtoDP(p2);

    // Back to y downwards with the origin at the turned box's top-left.
    Unity();
    MirrorV();
    TranslateX(turnedWidth / 2);
    TranslateY(turnedHeight / 2);
    // The example ends as (5, 90) and (15, 70), which LRtoDR sorts into (5, 70, 15, 90).
    return LRtoDR(TRect(p1, p2));
}

}  // namespace brv
