// Small stateless routines shared by the editing canvas, the frame rendering, the layout template
// files and the price matrix reader: screen bitmaps, cutting rectangles, transforming points and
// rectangles by a 3 x 3 matrix, colours from bytes, UTF-8 texts from streams and stopwatch times.
//
// Screen bitmaps are QImages in the layouts of device-independent bitmaps: 8 bits (Indexed8,
// Grayscale8), 16 bits (RGB16), 24 bits (BGR888: bytes blue, green, red) and 32 bits (ARGB32: bytes
// blue, green, red, alpha). Colours: alpha colours $AARRGGBB, RGB values $00RRGGBB and screen colours
// $00BBGGRR (red in the low byte).
#pragma once

#include "rtl/Streams.h"
#include "rtl/Types.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <span>

namespace brv {

// A new 1 x 1 screen bitmap of 32 bits with an alpha channel, fully transparent. The caller owns it.
QImage CreateTransparentBitmap();

// Sets every pixel of a 24- or 32-bit screen bitmap. For 24 bits AColor is a screen colour ($00BBGGRR)
// and each pixel receives blue, green, red; for 32 bits it is an alpha colour, written as its four bytes
// from the lowest: blue, green, red, alpha. Any other pixel format fails the assertion
// "Invalid pixel format".
void FillBitmap(QImage& ABitmap, uint32_t AColor);

// 1, 2, 3 or 4 for 8, 16, 24 or 32 bits per pixel; any other depth fails the assertion
// "Invalid pixel format".
int BytesPerPixel(const QImage& ABitmap);

// Cuts AOther off ARect where they share a full pair of opposite edges: with the same left and right, a
// shared top edge moves ARect's top to the bottom of their intersection and a shared bottom edge its
// bottom to the intersection's top; then, with the same top and bottom, likewise for the left and right
// edges. Any other pair of rectangles leaves ARect unchanged. Returns whether ARect became empty.
bool ExcludeRect(TRect& ARect, const TRect& AOther);

// The index of the first element equal to AValue, -1 when there is none.
int IndexOfInteger(int AValue, std::span<const int> AArray);
int IndexOfInteger(int AValue, std::initializer_list<int> AArray);

// Points and rectangles through a matrix in the row-vector convention, (x, y) -> (x*m11 + y*m21 + m31,
// x*m12 + y*m22 + m32). Results are single-precision values, as the rectangles the callers keep.

// (APoint - (m31, m32)) through AMatrix: turned and scaled about the translation point, which stays fixed.
QPointF TransformPoint(const TMatrix& AMatrix, const QPointF& APoint);
// The rectangle of the transformed top-left and bottom-right corners, normalised.
QRectF TransformRect(const TMatrix& AMatrix, const QRectF& ARect);
// The axis-aligned bounds of ARect turned by the matrix, |w*m11| + |h*m21| wide and |w*m12| + |h*m22|
// high, centred on ARect's centre through the matrix (with its translation).
QRectF TransformRectBounds(const TMatrix& AMatrix, const QRectF& ARect);

// The opaque alpha colour $FFRRGGBB.
constexpr uint32_t MakeAlphaColor(uint8_t R, uint8_t G, uint8_t B) {
    return 0xFF000000u + R * 65536u + G * 256u + B;
}
// From three bytes red, green, blue in that order: $00RRGGBB.
constexpr uint32_t BytesToRGB(const uint8_t* P) {
    return P[0] * 65536u + P[1] * 256u + P[2];
}
// From three bytes red, green, blue in that order: $FFRRGGBB.
constexpr uint32_t BytesToAlphaColor(const uint8_t* P) {
    return 0xFF000000u | BytesToRGB(P);
}

// Reads a signed 32-bit byte count and that many bytes, decoded as UTF-8. A negative count or one beyond
// the bytes left in the stream raises EReadError before anything is read or allocated; so does a stream
// that ends early.
QString ReadUTF8String(TStream& AStream);

// The time measured by the stopwatch in milliseconds, with its fraction.
double ElapsedMilliseconds(const QElapsedTimer& AStopwatch);

}  // namespace brv
