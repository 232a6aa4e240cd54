// Points, sizes and half-open rectangles (right and bottom excluded), with the original's rules for
// empty rectangles, intersection and union. QRect appears only where painting needs it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <array>

namespace brv {

struct TPoint {
    int X = 0;
    int Y = 0;

    constexpr TPoint() = default;
    constexpr TPoint(int x, int y) : X(x), Y(y) {}
    friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
    constexpr TPoint operator+(const TPoint& o) const { return {X + o.X, Y + o.Y}; }
    constexpr TPoint operator-(const TPoint& o) const { return {X - o.X, Y - o.Y}; }
    QPoint ToQPoint() const { return QPoint(X, Y); }
};

struct TSize {
    int cx = 0;
    int cy = 0;

    constexpr TSize() = default;
    constexpr TSize(int w, int h) : cx(w), cy(h) {}
    friend constexpr bool operator==(const TSize&, const TSize&) = default;
    constexpr int Width() const { return cx; }
    constexpr int Height() const { return cy; }
    QSize ToQSize() const { return QSize(cx, cy); }
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr TRect() = default;
    constexpr TRect(int left, int top, int right, int bottom) : Left(left), Top(top), Right(right), Bottom(bottom) {}
    constexpr TRect(const TPoint& topLeft, const TPoint& bottomRight)
        : Left(topLeft.X), Top(topLeft.Y), Right(bottomRight.X), Bottom(bottomRight.Y) {}
    constexpr TRect(const TPoint& origin, int width, int height)
        : Left(origin.X), Top(origin.Y), Right(origin.X + width), Bottom(origin.Y + height) {}
    friend constexpr bool operator==(const TRect&, const TRect&) = default;

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr TSize Size() const { return {Width(), Height()}; }
    constexpr TPoint TopLeft() const { return {Left, Top}; }
    constexpr TPoint BottomRight() const { return {Right, Bottom}; }
    // Integer halves, truncated toward zero.
    constexpr TPoint CenterPoint() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }

    // Empty when it covers no pixel: right <= left or bottom <= top.
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool Contains(const TPoint& p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    constexpr bool Contains(const TRect& r) const {
        return r.Left >= Left && r.Top >= Top && r.Right <= Right && r.Bottom <= Bottom;
    }
    constexpr bool IntersectsWith(const TRect& r) const {
        return Left < r.Right && r.Left < Right && Top < r.Bottom && r.Top < Bottom;
    }

    constexpr void Offset(int dx, int dy) { Left += dx; Right += dx; Top += dy; Bottom += dy; }
    constexpr void Inflate(int dx, int dy) { Left -= dx; Right += dx; Top -= dy; Bottom += dy; }
    constexpr void SetWidth(int w) { Right = Left + w; }
    constexpr void SetHeight(int h) { Bottom = Top + h; }
    // Left <= Right and Top <= Bottom.
    constexpr void NormalizeRect() {
        if (Left > Right) std::swap(Left, Right);
        if (Top > Bottom) std::swap(Top, Bottom);
    }

    // A half-open rectangle as Qt's inclusive one covering the same pixels.
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    static TRect FromQRect(const QRect& r) { return TRect(r.x(), r.y(), r.x() + r.width(), r.y() + r.height()); }
};

constexpr TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
constexpr TRect Bounds(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }
constexpr bool IsRectEmpty(const TRect& r) { return r.IsEmpty(); }

// The common part; (0, 0, 0, 0) and false when they share no pixel.
constexpr bool IntersectRect(TRect& result, const TRect& r1, const TRect& r2) {
    TRect r(std::max(r1.Left, r2.Left), std::max(r1.Top, r2.Top), std::min(r1.Right, r2.Right),
            std::min(r1.Bottom, r2.Bottom));
    if (r.IsEmpty()) {
        result = TRect();
        return false;
    }
    result = r;
    return true;
}

// The smallest rectangle holding both; an empty operand is ignored; (0, 0, 0, 0) and false when both are empty.
constexpr bool UnionRect(TRect& result, const TRect& r1, const TRect& r2) {
    if (r1.IsEmpty() && r2.IsEmpty()) {
        result = TRect();
        return false;
    }
    if (r1.IsEmpty()) {
        result = r2;
    } else if (r2.IsEmpty()) {
        result = r1;
    } else {
        result = TRect(std::min(r1.Left, r2.Left), std::min(r1.Top, r2.Top), std::max(r1.Right, r2.Right),
                       std::max(r1.Bottom, r2.Bottom));
    }
    return true;
}

constexpr TRect OffsetRect(TRect r, int dx, int dy) {
    r.Offset(dx, dy);
    return r;
}

// A 3 x 3 single-precision matrix in the row-vector convention: (x, y) maps to
// (x*m11 + y*m21 + m31, x*m12 + y*m22 + m32). Products and sums are taken in double precision.
struct TMatrix {
    float m11 = 1, m12 = 0, m13 = 0;
    float m21 = 0, m22 = 1, m23 = 0;
    float m31 = 0, m32 = 0, m33 = 1;

    static constexpr TMatrix Identity() { return TMatrix(); }
    friend constexpr bool operator==(const TMatrix&, const TMatrix&) = default;
};

}  // namespace brv
