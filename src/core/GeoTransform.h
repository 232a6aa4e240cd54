// A 2-D transform of integer points and rectangles between logical and device coordinates through a
// 3 x 3 single-precision matrix (row-vector convention, products and sums in double precision). Used to
// turn layer and page rectangles with a rotated sheet and to scale sheet rectangles into preview pixels.
// Not thread-safe: one object belongs to one thread at a time.
#pragma once

#include "rtl/Types.h"

namespace brv {

// mmISOTROPIC: device y grows upwards, so a device rectangle's top is its larger y.
// mmTEXT: device y grows downwards.
enum TMapMode { mmISOTROPIC = 0, mmTEXT = 1 };

class TGeoTransform {
public:
    // Map mode mmISOTROPIC and the identity matrix.
    TGeoTransform();

    // The identity matrix; the rotation angle becomes 0. The map mode stays.
    void Unity();

    TMapMode MapMode() const { return FMapMode; }
    void SetMapMode(TMapMode AMapMode) { FMapMode = AMapMode; }
    const TMatrix& Matrix() const { return FMatrix; }
    void SetMatrix(const TMatrix& AMatrix) { FMatrix = AMatrix; }

    // Set the translation (m31, m32); the other elements stay.
    void Translate(double X, double Y);
    void TranslateX(double AValue);
    void TranslateY(double AValue);

    // Sets the rotation part to AValue degrees (reduced modulo 360, the sign kept), with the sine and
    // cosine taken in single precision. Scale and mirror set before are overwritten; the translation
    // stays. A positive angle turns counter-clockwise on the screen.
    void Rotate(int AValue);
    // Mirrors the y axis (m22 := -m22).
    void MirrorV();
    // Scale factors along the turned axes, using the angle of the last Rotate.
    void ScaleH(double AValue);
    void ScaleV(double AValue);

    // Maps a point through the matrix; each coordinate rounds to the nearest integer, halves to even.
    TPoint LPtoDP(const TPoint& APoint) const;
    static TPoint LPtoDP(const TPoint& APoint, const TMatrix& AMatrix);

    // Maps both corners and normalises for the map mode: (min x, min y, max x, max y) in mmTEXT,
    // (min x, max y, max x, min y) in mmISOTROPIC, where the top is the larger y.
    TRect LRtoDR(const TRect& ARect) const;
    TRect LRtoDR(const TRect& ARect, const TMatrix& AMatrix) const;

    // Where ARect, inside a Width x Height box with y downwards, lies once the box is turned by Rotation
    // degrees about its centre, in the coordinates of the turned box's bounding rectangle (origin at its
    // top-left, y downwards). Leaves the object in mmTEXT mode with its last matrix.
    TRect TranslateRect(const TRect& ARect, int Width, int Height, int Rotation);

private:
    TMapMode FMapMode = mmISOTROPIC;
    TMatrix FMatrix;
    // Degrees given to the last Rotate, modulo 360 with the sign kept; 0 after Unity.
    double FRotation = 0;
};

}  // namespace brv
