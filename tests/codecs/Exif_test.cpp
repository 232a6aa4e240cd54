// EXIF: orientations 1 to 8 turn the picture upright, the written fields and thumbnail read back in every
// format that carries them, and lossless JPEG turns keep the EXIF block.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>

#include "codecs/CodecTestUtil.h"
#include "platform/imagepack/IEJpeg.h"

namespace brv {
namespace {

using testing::Decode;
using testing::Encode;
using testing::MakeQuadrants;
using testing::Near;

const TRGB kRed{0, 0, 255}, kGreen{0, 255, 0}, kBlue{255, 0, 0}, kWhite{255, 255, 255};

// Colours of the four quadrants (top-left, top-right, bottom-left, bottom-right) of a picture.
std::array<TRGB, 4> Corners(const TIEBitmap& b) {
    const int l = b.Width() / 4, r = b.Width() * 3 / 4, t = b.Height() / 4, d = b.Height() * 3 / 4;
    return {b.Pixel(l, t), b.Pixel(r, t), b.Pixel(l, d), b.Pixel(r, d)};
}

TEST(Exif, OrientationsTurnThePictureUpright) {
    // The stored picture is the upright one (red, green / blue, white) transformed the way a camera held
    // in each orientation stores it; the reader must undo that.
    struct Case {
        int orientation;
        bool swapsSides;
        std::array<TRGB, 4> stored;
    } cases[] = {
        {1, false, {kRed, kGreen, kBlue, kWhite}}, {2, false, {kGreen, kRed, kWhite, kBlue}},
        {3, false, {kWhite, kBlue, kGreen, kRed}}, {4, false, {kBlue, kWhite, kRed, kGreen}},
        {5, true, {kRed, kBlue, kGreen, kWhite}},  {6, true, {kGreen, kWhite, kRed, kBlue}},
        {7, true, {kWhite, kGreen, kBlue, kRed}},  {8, true, {kBlue, kRed, kWhite, kGreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const int w = c.swapsSides ? 32 : 64, h = c.swapsSides ? 64 : 32;
        TIEBitmap stored(w, h, ie24RGB);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                stored.SetPixel(x, y, c.stored[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)]);
        TIOParams params;
        params.JPEG_Quality = 95;
        params.EXIF_HasEXIFData = true;
        params.EXIF_Orientation = c.orientation;
        const QByteArray file = Encode(stored, ioJPEG, params);

        TIOParams read;
        read.EnableAdjustOrientation = true;
        auto upright = Decode(file, true, &read);
        ASSERT_TRUE(upright);
        EXPECT_EQ(upright->Width(), 64);
        EXPECT_EQ(upright->Height(), 32);
        EXPECT_EQ(read.EXIF_Orientation, 1);
        const auto corners = Corners(*upright);
        const TRGB expected[4] = {kRed, kGreen, kBlue, kWhite};
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(Near(corners[size_t(i)], expected[i], 24)) << "quadrant " << i;

        // Without the adjustment the picture stays as stored and the orientation is reported.
        TIOParams plain;
        auto asStored = Decode(file, true, &plain);
        ASSERT_TRUE(asStored);
        EXPECT_EQ(asStored->Width(), w);
        EXPECT_EQ(plain.EXIF_Orientation, c.orientation);
    }
}

TEST(Exif, FieldsAndThumbnailReadBackInEveryCarrier) {
    auto picture = MakeQuadrants(96, 64);
    TIOParams params;
    params.DpiX = params.DpiY = 254;
    params.EXIF_HasEXIFData = true;
    params.EXIF_Orientation = 6;
    params.EXIF_Software = QStringLiteral("Brevane 1.0");
    params.EXIF_ColorSpace = 1;
    params.EXIF_DateTimeOriginal = QStringLiteral("2024:05:17 10:20:30");
    params.EXIF_Make = QStringLiteral("Maker");
    params.EXIF_Bitmap = MakeQuadrants(32, 24);
    for (int32_t type : {ioJPEG, ioPNG, ioTIFF, ioWEBP, ioPSD}) {
        SCOPED_TRACE(type);
        const QByteArray file = Encode(*picture, type, params);
        TIOParams read;
        ASSERT_TRUE(Decode(file, true, &read));
        // Reading the parameters alone gives the same EXIF fields.
        TImageEnIO paramsOnly;
        TBytesStream in(file);
        ASSERT_TRUE(paramsOnly.ParamsFromStream(in));
        const TIOParams& alone = paramsOnly.Params();
        EXPECT_TRUE(alone.EXIF_HasEXIFData);
        EXPECT_EQ(alone.EXIF_Orientation, 6);
        EXPECT_EQ(alone.EXIF_ColorSpace, 1);
        EXPECT_EQ(alone.EXIF_Software, params.EXIF_Software);
        EXPECT_TRUE(read.EXIF_HasEXIFData);
        EXPECT_EQ(read.EXIF_Orientation, 6);
        EXPECT_EQ(read.EXIF_Software, params.EXIF_Software);
        EXPECT_EQ(read.EXIF_ColorSpace, 1);
        EXPECT_EQ(read.EXIF_DateTimeOriginal, params.EXIF_DateTimeOriginal);
        EXPECT_EQ(read.EXIF_Make, params.EXIF_Make);
        EXPECT_DOUBLE_EQ(read.EXIF_XResolution, 254);
        if (type == ioTIFF)
            continue;  // a TIFF keeps no EXIF thumbnail
        ASSERT_TRUE(read.EXIF_Bitmap);
        EXPECT_EQ(read.EXIF_Bitmap->Width(), 32);
        EXPECT_TRUE(Near(Corners(*read.EXIF_Bitmap)[0], kRed, 30));
    }
    // Without EXIF data nothing is claimed.
    TIOParams plain;
    ASSERT_TRUE(Decode(Encode(*picture, ioJPEG), true, &plain));
    EXPECT_FALSE(plain.EXIF_HasEXIFData);
    EXPECT_EQ(plain.EXIF_Orientation, 0);
}

// A file's parameters read alone: a photo larger than the head the reader takes first, and one whose
// segments before the scan run past that head (the whole file is then read), both give the written fields.
TEST(Exif, ParamsFromFileReadAsFarAsTheScan) {
    TIEBitmap noise(1200, 900, ie24RGB);
    uint32_t seed = 7;
    for (int y = 0; y < noise.Height(); ++y) {
        uint8_t* row = noise.Scanline(y);
        for (int x = 0; x < 3 * noise.Width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = uint8_t(seed >> 24);
        }
    }
    TIOParams params;
    params.JPEG_Quality = 95;
    params.EXIF_HasEXIFData = true;
    params.EXIF_Orientation = 6;
    params.EXIF_Make = QStringLiteral("Maker");
    const QByteArray photo = Encode(noise, ioJPEG, params);
    ASSERT_GT(photo.size(), 512 * 1024);
    // Five application segments of 60000 bytes each right after the start: the scan begins past 300000.
    QByteArray padded = photo.left(2);
    for (int i = 0; i < 5; ++i) {
        padded += QByteArray("\xFF\xEF\xEA\x60", 4);
        padded += QByteArray(60000 - 2, char(i));
    }
    padded += photo.mid(2);
    QTemporaryDir dir;
    for (const QByteArray& bytes : {photo, padded}) {
        SCOPED_TRACE(bytes.size());
        const QString name = dir.filePath(QStringLiteral("foto.jpg"));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        TImageEnIO io;
        ASSERT_TRUE(io.ParamsFromFile(name)) << io.LastError().toStdString();
        EXPECT_EQ(io.Params().FileType, ioJPEG);
        EXPECT_EQ(io.Params().Width, 1200);
        EXPECT_EQ(io.Params().Height, 900);
        EXPECT_EQ(io.Params().EXIF_Orientation, 6);
        EXPECT_EQ(io.Params().EXIF_Make, params.EXIF_Make);
    }
}

TEST(Exif, ThumbnailModeDeliversTheEmbeddedThumbnail) {
    auto picture = MakeQuadrants(800, 600);
    TIOParams params;
    params.EXIF_HasEXIFData = true;
    params.EXIF_Bitmap = MakeQuadrants(160, 120);
    const QByteArray withThumbnail = Encode(*picture, ioJPEG, params);
    const QByteArray without = Encode(*picture, ioJPEG);
    TIOParams read;
    read.GetThumbnail = true;
    auto thumbnail = Decode(withThumbnail, true, &read);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->Width(), 160);
    // Without one, the picture is decoded at the reduction that still gives 300 x 300 and the request is
    // put back.
    TIOParams fallback;
    fallback.GetThumbnail = true;
    auto reduced = Decode(without, true, &fallback);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->Width(), 400);
    EXPECT_EQ(fallback.JPEG_Scale, ioJPEG_FULLSIZE);
    EXPECT_EQ(fallback.JPEG_Scale_Used, 2);
}

TEST(Exif, LosslessTurnsKeepTheExifBlock) {
    auto picture = MakeQuadrants(64, 32);
    TIOParams params;
    params.JPEG_Quality = 95;
    params.EXIF_HasEXIFData = true;
    params.EXIF_Software = QStringLiteral("kept");
    params.EXIF_Orientation = 1;
    const QByteArray file = Encode(*picture, ioJPEG, params);
    struct Case {
        TIEJpegTransform transform;
        int width;
        std::array<TRGB, 4> corners;
    } cases[] = {
        {jtRotate90, 32, {kGreen, kWhite, kRed, kBlue}},  // counter-clockwise
        {jtRotate180, 64, {kWhite, kBlue, kGreen, kRed}},
        {jtRotate270, 32, {kBlue, kRed, kWhite, kGreen}},
        {jtFlipHorizontal, 64, {kGreen, kRed, kWhite, kBlue}},
        {jtFlipVertical, 64, {kBlue, kWhite, kRed, kGreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transform);
        const QByteArray turned = JpegLosslessTransform(file, c.transform);
        TIOParams read;
        auto result = Decode(turned, true, &read);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->Width(), c.width);
        EXPECT_EQ(read.EXIF_Software, QStringLiteral("kept"));
        const auto corners = Corners(*result);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(Near(corners[size_t(i)], c.corners[size_t(i)], 24)) << i;
    }
    // Partial blocks that a turn would move to the top or left are trimmed.
    auto odd = MakeQuadrants(70, 30);
    TIOParams sampled;
    sampled.JPEG_CromaSubsampling = ioJPEG_HIGH;
    auto trimmed = Decode(JpegLosslessTransform(Encode(*odd, ioJPEG, sampled), jtRotate90));
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->Width(), 30);
    EXPECT_EQ(trimmed->Height(), 64);
    EXPECT_THROW(JpegLosslessTransform(QByteArray("not a JPEG"), jtRotate90), EIEImageError);
}

}  // namespace
}  // namespace brv
