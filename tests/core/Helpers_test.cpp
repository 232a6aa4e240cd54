// labels: helpers
#include "core/Helpers.h"

#include "rtl/Exceptions.h"
#include "rtl/Streams.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <vector>

namespace brv {

namespace {

TEST(Helpers, FillBitmapWritesThePixelBytesOfItsFormat) {
    struct Case {
        QImage::Format format;
        uint32_t color;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {QImage::Format_BGR888, 0x000000FF, {0, 0, 255}},         // a screen colour: red in the low byte
        {QImage::Format_BGR888, 0xAA123456, {0x12, 0x34, 0x56}},  // the top byte is dropped
        {QImage::Format_ARGB32, 0x80FF0000, {0, 0, 255, 128}},    // an alpha colour, lowest byte first
    };
    for (const auto& c : cases) {
        QImage bitmap(3, 2, c.format);  // odd width: 24-bit rows are padded
        // The image is cleared first: no expected pattern is all zeros, so a pixel that FillBitmap
        // left out would show.
        bitmap.fill(0);
        FillBitmap(bitmap, c.color);
        const int bpp = BytesPerPixel(bitmap);
        ASSERT_EQ(bpp, static_cast<int>(c.bytes.size()));
        // Rows are reached through constScanLine, not by one running offset: three pixels of 3
        // bytes take 9 bytes, and Qt pads the row to 12.
        for (int y = 0; y < bitmap.height(); ++y) {
            for (int x = 0; x < bitmap.width(); ++x) {
                EXPECT_EQ(std::memcmp(bitmap.constScanLine(y) + x * bpp, c.bytes.data(), c.bytes.size()), 0)
                    << "format " << c.format << " pixel " << x << "," << y;
            }
        }
    }
}

// BytesPerPixel and FillBitmap do not accept the same formats: the first takes 8, 16, 24 and 32
// bits, while the second refuses 8 and 16 bits and also Format_RGB888, which has the depth of
// BGR888 but the opposite byte order.
TEST(Helpers, PixelFormatsOutsideTheScreenLayoutsFailTheAssertion) {
    const struct {
        QImage::Format format;
        int bytes;  // 0: not a screen bitmap depth
    } cases[] = {
        {QImage::Format_Indexed8, 1}, {QImage::Format_Grayscale8, 1}, {QImage::Format_RGB16, 2},
        {QImage::Format_BGR888, 3},   {QImage::Format_ARGB32, 4},     {QImage::Format_Mono, 0},
        {QImage::Format_RGBA64, 0},
    };
    for (const auto& c : cases) {
        QImage bitmap(2, 2, c.format);
        if (c.bytes != 0) {
            EXPECT_EQ(BytesPerPixel(bitmap), c.bytes) << c.format;
        } else {
            EXPECT_THROW(BytesPerPixel(bitmap), EAssertionFailed) << c.format;
        }
    }
    for (const auto format : {QImage::Format_Indexed8, QImage::Format_RGB16, QImage::Format_RGB888}) {
        QImage bitmap(2, 2, format);
        // EXPECT_THROW would check just the type; catching by hand lets the start of the message
        // be checked too.
        try {
            FillBitmap(bitmap, 0xFFFFFFFF);
            ADD_FAILURE() << "filled format " << format;
        } catch (const EAssertionFailed& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Invalid pixel format"))) << e.what();
        }
    }
    const QImage transparent = CreateTransparentBitmap();
    EXPECT_EQ(transparent.size(), QSize(1, 1));
    EXPECT_EQ(transparent.depth(), 32);
    EXPECT_TRUE(transparent.hasAlphaChannel());
    EXPECT_EQ(qAlpha(transparent.pixel(0, 0)), 0);
}

// ExcludeRect changes its first argument in place and returns whether nothing is left of it.
// Taking (0, 0, 10, 4) from (0, 0, 10, 10) moves the top to 4.
TEST(Helpers, ExcludeRectCutsOnlyAlongAFullPairOfEdges) {
    const struct {
        TRect other;
        TRect expected;
        bool empty;
    } cases[] = {
        {{0, 0, 10, 4}, {0, 4, 10, 10}, false},   // same left and right, shared top
        {{0, 6, 10, 10}, {0, 0, 10, 6}, false},   // shared bottom
        {{0, 0, 4, 10}, {4, 0, 10, 10}, false},   // same top and bottom, shared left
        {{7, 0, 10, 10}, {0, 0, 7, 10}, false},   // shared right
        {{2, 2, 8, 8}, {0, 0, 10, 10}, false},    // inside: nothing changes
        {{0, 0, 4, 4}, {0, 0, 10, 10}, false},    // a corner shares no full pair
        {{-5, 0, 15, 4}, {0, 0, 10, 10}, false},  // wider: not the same left and right
    };
    for (const auto& c : cases) {
        TRect r(0, 0, 10, 10);
        EXPECT_EQ(ExcludeRect(r, c.other), c.empty) << c.other.Left << "," << c.other.Top;
        EXPECT_EQ(r, c.expected) << c.other.Left << "," << c.other.Top;
    }
    TRect same(0, 0, 10, 10);
    EXPECT_TRUE(ExcludeRect(same, TRect(0, 0, 10, 10)));
    EXPECT_TRUE(same.IsEmpty());
}

// The index counts from 0, and -1 stands for no match, also in an empty list.
TEST(Helpers, IndexOfIntegerFindsTheFirstMatch) {
    EXPECT_EQ(IndexOfInteger(5, {3, 5, 5}), 1);
    EXPECT_EQ(IndexOfInteger(4, {3, 5, 5}), -1);
    EXPECT_EQ(IndexOfInteger(0, {}), -1);
    const std::vector<int> values{7, 8, 9};
    EXPECT_EQ(IndexOfInteger(9, values), 2);
    EXPECT_EQ(IndexOfInteger(9, std::vector<int>()), -1);
}

TEST(Helpers, TransformsTurnAboutTheTranslationPoint) {
    // A quarter turn about (10, 20).
    TMatrix m;
    // With these elements an offset (dx, dy) from (10, 20) becomes (-dy, dx): (13, 20) is (3, 0)
    // away, which turns into (0, 3) and gives (10, 23).
    m.m11 = 0;
    m.m12 = 1;
    m.m21 = -1;
    m.m22 = 0;
    m.m31 = 10;
    m.m32 = 20;
    EXPECT_EQ(TransformPoint(m, QPointF(10, 20)), QPointF(10, 20));  // the translation point stays
    EXPECT_EQ(TransformPoint(m, QPointF(13, 20)), QPointF(10, 23));
    EXPECT_EQ(TransformPoint(m, QPointF(10, 24)), QPointF(6, 20));
    // Corners (12, 21) -> (9, 22) and (14, 25) -> (5, 24), normalised.
    EXPECT_EQ(TransformRect(m, QRectF(QPointF(12, 21), QPointF(14, 25))),
              QRectF(QPointF(5, 22), QPointF(9, 24)));

    // 100 x 50 turns into 50 x 100 about its centre (50, 25) through the whole matrix: (-15, 70).
    const QRectF bounds = TransformRectBounds(m, QRectF(0, 0, 100, 50));
    // The centre goes through the matrix as x = -25 + 10 = -15 and y = 50 + 20 = 70; half of the
    // turned size, 25 and 50, is then taken off to get the corner (-40, 20).
    EXPECT_EQ(bounds, QRectF(-40, 20, 50, 100));
    EXPECT_EQ(bounds.center(), QPointF(-15, 70));
}

// The first byte lands in bits 16 to 23 and the third in the lowest byte. BytesToRGB leaves the
// top byte 0, while the two alpha variants set it to 0xFF.
TEST(Helpers, ColoursFromBytes) {
    const uint8_t rgb[] = {0x12, 0x34, 0x56};
    EXPECT_EQ(BytesToRGB(rgb), 0x00123456u);
    EXPECT_EQ(BytesToAlphaColor(rgb), 0xFF123456u);
    EXPECT_EQ(MakeAlphaColor(0x12, 0x34, 0x56), 0xFF123456u);
    EXPECT_EQ(MakeAlphaColor(255, 255, 255), 0xFFFFFFFFu);
}

// A little-endian count followed by the given bytes.
QByteArray CountedBytes(int32_t count, const QByteArray& bytes) {
    // The size is passed explicitly because the count holds zero bytes (14 is 0E 00 00 00), at
    // which a plain C string would end.
    return QByteArray(reinterpret_cast<const char*>(&count), sizeof count) + bytes;
}

TEST(Helpers, ReadUTF8StringTakesOnlyACountTheStreamHolds) {
    // The count is in bytes, not characters: these 11 characters take 14 bytes in UTF-8, so the
    // read must end at position 4 + 14 = 18.
    const QByteArray text = QStringLiteral("Álbum ñandú").toUtf8();
    {
        TBytesStream s(CountedBytes(static_cast<int32_t>(text.size()), text + "rest"));
        EXPECT_EQ(ReadUTF8String(s), QStringLiteral("Álbum ñandú"));
        EXPECT_EQ(s.Position(), 4 + text.size());
    }
    {
        TBytesStream s(CountedBytes(0, QByteArray()));
        EXPECT_EQ(ReadUTF8String(s), QString());
    }
    // A negative count, one larger than what is left, a huge one and a stream ending inside the count.
    for (const int32_t count : {-1, static_cast<int32_t>(text.size()) + 1, 0x7FFFFFFF}) {
        TBytesStream s(CountedBytes(count, text));
        EXPECT_THROW(ReadUTF8String(s), EReadError) << count;
    }
    TBytesStream shortCount(QByteArray("\x05\x00", 2));
    EXPECT_THROW(ReadUTF8String(shortCount), EReadError);
}

TEST(Helpers, ElapsedMillisecondsKeepsTheFraction) {
    QElapsedTimer stopwatch;
    stopwatch.start();
    const double first = ElapsedMilliseconds(stopwatch);
    // Spin until 1.5 ms have passed, so that a result cut to whole milliseconds would give 1 and
    // fail below; the bound of 1000 catches a smaller unit, such as 1500 microseconds.
    while (stopwatch.nsecsElapsed() < 1500000) {
    }
    const double later = ElapsedMilliseconds(stopwatch);
    EXPECT_GE(first, 0);
    EXPECT_GE(later, 1.5);
    EXPECT_LT(later, 1000);
}

}  // namespace
}  // namespace brv
