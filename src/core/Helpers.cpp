/*
 * Fills screen bitmaps, cuts and transforms rectangles, and reads texts and times, with no state
 * kept between calls. The transforms share one path: points go through Map, which works in double
 * and rounds each result to single precision. TransformPoint takes the translation off before Map
 * adds it back, while TransformRectBounds sends its centre to Map unchanged, so the two place the
 * same rectangle differently when the matrix has a translation.
 */
#include "core/Helpers.h"

#include "rtl/Exceptions.h"

#include <algorithm>
#include <cmath>

namespace brv {

namespace {

// Single precision, as the stored rectangles and points hold their coordinates.
double Single(double value) {
    return static_cast<float>(value);
}

// Through the matrix, translation included.
QPointF Map(const TMatrix& m, double x, double y) {
    return QPointF(Single(x * m.m11 + y * m.m21 + m.m31), Single(x * m.m12 + y * m.m22 + m.m32));
}

}  // namespace

QImage CreateTransparentBitmap() {
    QImage bitmap(1, 1, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the fill is what makes it transparent.
    bitmap.fill(Qt::transparent);
    return bitmap;
}

void FillBitmap(QImage& ABitmap, uint32_t AColor) {
    uint32_t value;
    switch (ABitmap.format()) {
        case QImage::Format_BGR888:
            // A screen colour: red and blue exchange places, so that the bytes are blue, green, red.
            value = ((AColor & 0xFF) << 16) | (AColor & 0xFF00) | ((AColor >> 16) & 0xFF);
            break;
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGB32:
            value = AColor;
            break;
        default:
            Assert(false, QStringLiteral("Invalid pixel format"));
            return;
    }
    const int bytes = BytesPerPixel(ABitmap);
    uint8_t pixel[4];
    for (int i = 0; i < 4; ++i) {
        // Shifts fix the byte order whatever the machine's own. Screen red $000000FF became
        // $00FF0000 above and gives the bytes 00 00 FF.
        pixel[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    for (int y = 0; y < ABitmap.height(); ++y) {
        // Taken afresh for each row, because rows may end in padding that a running pointer would
        // not skip.
        uint8_t* p = ABitmap.scanLine(y);
        for (int x = 0; x < ABitmap.width(); ++x, p += bytes) {
            std::copy_n(pixel, bytes, p);
        }
    }
}

int BytesPerPixel(const QImage& ABitmap) {
    switch (ABitmap.depth()) {
        case 8:
            return 1;
        case 16:
            return 2;
        case 24:
            return 3;
        case 32:
            return 4;
    }
    Assert(false, QStringLiteral("Invalid pixel format"));
    return 0;
}

bool ExcludeRect(TRect& ARect, const TRect& AOther) {
    TRect common;
    // Taken before any edge moves, so each cut uses the original intersection. With ARect (0, 0,
    // 10, 10) and AOther (0, 0, 10, 4) the top becomes 4. Equal rectangles pass both tests below,
    // leaving top 10 and bottom 0.
    IntersectRect(common, ARect, AOther);
    if (ARect.Left == AOther.Left && ARect.Right == AOther.Right) {
        if (ARect.Top == AOther.Top) {
            ARect.Top = common.Bottom;
        }
        if (ARect.Bottom == AOther.Bottom) {
            ARect.Bottom = common.Top;
        }
    }
    if (ARect.Top == AOther.Top && ARect.Bottom == AOther.Bottom) {
        if (ARect.Left == AOther.Left) {
            ARect.Left = common.Right;
        }
        if (ARect.Right == AOther.Right) {
            ARect.Right = common.Left;
        }
    }
    return ARect.IsEmpty();
}

int IndexOfInteger(int AValue, std::span<const int> AArray) {
    const auto it = std::find(AArray.begin(), AArray.end(), AValue);
    return it == AArray.end() ? -1 : static_cast<int>(it - AArray.begin());
}

int IndexOfInteger(int AValue, std::initializer_list<int> AArray) {
    return IndexOfInteger(AValue, std::span<const int>(AArray.begin(), AArray.size()));
}

QPointF TransformPoint(const TMatrix& AMatrix, const QPointF& APoint) {
    // With a scale of 2 and translation (10, 20), (13, 25) becomes (3, 5), then (16, 30).
    return Map(AMatrix, APoint.x() - AMatrix.m31, APoint.y() - AMatrix.m32);
}

QRectF TransformRect(const TMatrix& AMatrix, const QRectF& ARect) {
    const QPointF a = TransformPoint(AMatrix, ARect.topLeft());
    const QPointF b = TransformPoint(AMatrix, ARect.bottomRight());
    // A mirroring or turning matrix can swap the corners, hence the minimum and maximum. At angles
    // other than quarter turns two corners do not span the turned shape; TransformRectBounds does.
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QRectF TransformRectBounds(const TMatrix& AMatrix, const QRectF& ARect) {
    const double w = ARect.width();
    const double h = ARect.height();
    // Absolute values keep mirrored or negative terms from cancelling out: a 10 x 4 rectangle
    // after a quarter turn is 4 wide and 10 high.
    const double width = Single(std::abs(w * AMatrix.m11) + std::abs(h * AMatrix.m21));
    const double height = Single(std::abs(w * AMatrix.m12) + std::abs(h * AMatrix.m22));
    const QPointF centre = ARect.center();
    const QPointF c = Map(AMatrix, centre.x(), centre.y());
    return QRectF(Single(c.x() - width / 2), Single(c.y() - height / 2), width, height);
}

QString ReadUTF8String(TStream& AStream) {
    const int32_t count = AStream.ReadValue<int32_t>();
    // Position is already past the count here, so the difference is what remains for the text
    // itself.
    if (count < 0 || count > AStream.Size() - AStream.Position()) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    return QString::fromUtf8(AStream.ReadBytes(count));
}

double ElapsedMilliseconds(const QElapsedTimer& AStopwatch) {
    // Taken from nanoseconds because elapsed() gives whole milliseconds: 1500000 ns is 1.5.
    return static_cast<double>(AStopwatch.nsecsElapsed()) / 1e6;
}

}  // namespace brv
