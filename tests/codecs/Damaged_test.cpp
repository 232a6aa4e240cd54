// Damaged files: each gives its error (never a crash, never a huge allocation); the loader reports the
// failure as an aborted read with a text.
#include <gtest/gtest.h>

#include "DngWriter.h"
#include "codecs/CodecTestUtil.h"

namespace brv {
namespace {

using testing::Decode;
using testing::Encode;

using testing::JpegClaiming;
using testing::PngClaiming;
using testing::PutBE32;

// Overwrites four bytes in place, lowest byte first, as BMP stores its numbers: 100000 (0x186A0)
// becomes A0 86 01 00. The four bytes must already exist.
void PutLE32(QByteArray& bytes, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(v >> (8 * i));
}

// Encodes one picture in each format, then damages copies in one respect at a time, so that the
// expected text points to the check that caught it.
TEST(Damaged, EachFileGivesItsError) {
    auto picture = testing::MakeNoise(120, 80, ie24RGB, 3);
    auto encode = [&](int32_t type) { return Encode(*picture, type); };
    const QByteArray jpeg = encode(ioJPEG), png = encode(ioPNG), bmp = encode(ioBMP), gif = encode(ioGIF),
                     webp = encode(ioWEBP), jp2 = encode(ioJP2), psd = encode(ioPSD),
                     dng = tools::MakeDng({});
    TIOParams lzw;
    lzw.TIFF_Compression = ioTIFF_LZW;
    const QByteArray tiff = Encode(*picture, ioTIFF, lzw);
    QByteArray bmpHuge = bmp;
    // Bytes 18 and 22 of a BMP are its width and height.
    PutLE32(bmpHuge, 18, 100000), PutLE32(bmpHuge, 22, 100000);
    QByteArray bmpTall = bmp;
    // Claims 5000 rows over the data of 80. The size itself is acceptable, so the missing data has
    // to be noticed.
    PutLE32(bmpTall, 22, 5000);
    QByteArray psdLying = psd;
    // A PSD header holds height and width at 14 and 18, highest byte first.
    PutBE32(psdLying, 14, 9000), PutBE32(psdLying, 18, 9000);
    QByteArray gifHuge = gif;
    // The first comma is taken as the GIF image separator. Width and height are the 16-bit numbers
    // 5 and 7 bytes after it; four bytes of 0xFF make both 65535.
    const int descriptor = gif.indexOf(',');
    gifHuge[descriptor + 5] = gifHuge[descriptor + 6] = gifHuge[descriptor + 7] = gifHuge[descriptor + 8] =
        char(0xFF);
    QByteArray tiffLying = Encode(*picture, ioTIFF);
    {
        // The width tag of our uncompressed TIFF, widened far past its strips.
        const int at = tiffLying.indexOf(QByteArray("\x00\x01\x03\x00\x01\x00\x00\x00", 8));
        // indexOf gives -1 when the entry is absent, and the writes below would then hit unrelated
        // bytes.
        ASSERT_GT(at, 0);
        // The value follows the entry's 8 bytes of tag, type and count, low byte first: 12000 is
        // 0x2EE0, stored as E0 2E.
        tiffLying[at + 8] = char(12000 & 0xFF), tiffLying[at + 9] = char(12000 >> 8);
    }
    // Lying sizes end in one of two ways. 60000 x 60000 (3.6 thousand million pixels) is refused
    // as a size; 16000 x 16000 (256 million) passes that check and is then reported as truncated,
    // because the data cannot fill it.
    const struct Case {
        const char* name;
        QByteArray bytes;
        const char* error;  // part of the text
    } cases[] = {
        {"empty", QByteArray(), "no reconocido"},
        {"text", QByteArray("just some words, no picture"), "no reconocido"},
        {"jpeg header cut", jpeg.left(30), "truncado"},
        {"jpeg frame without scan", jpeg.left(jpeg.indexOf("\xFF\xDA")), "JPEG"},
        {"jpeg claims 60000 x 60000", JpegClaiming(jpeg, 60000, 60000), "Tamaño de imagen no válido"},
        {"jpeg claims far more than its data", JpegClaiming(jpeg, 16000, 16000), "truncado"},
        {"png cut in its data", png.left(png.size() / 2), "PNG"},
        {"png claims 100000 x 100000", PngClaiming(png, 100000, 100000), "Tamaño de imagen no válido"},
        {"png claims far more than its data", PngClaiming(png, 12000, 12000), "truncado"},
        {"tiff cut", tiff.left(tiff.size() / 2), "TIFF"},
        {"tiff claims more than its strips", tiffLying, "truncado"},
        {"bmp cut", bmp.left(bmp.size() - 100), "truncado"},
        {"bmp claims 100000 x 100000", bmpHuge, "Tamaño de imagen no válido"},
        {"bmp claims more rows than it has", bmpTall, "truncado"},
        {"gif cut", gif.left(gif.size() / 2), "GIF"},
        {"gif claims 65535 x 65535", gifHuge, "Tamaño de imagen no válido"},
        {"webp cut", webp.left(webp.size() / 2), "WebP"},
        {"jp2 cut", jp2.left(jp2.size() / 2), "JPEG 2000"},
        {"psd cut", psd.left(psd.size() - 50), "truncado"},
        {"psd claims 9000 x 9000", psdLying, "truncado"},
        {"dng cut", dng.left(dng.size() / 3), "RAW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        auto result = Decode(c.bytes, true, nullptr, &error);
        EXPECT_FALSE(result);
        // The expected texts contain accented letters in UTF-8, hence the explicit conversion.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    }
}

TEST(Damaged, BmpMaskOfAll32Bits) {
    // Two 32-bit pixels with bit-field masks; the alpha mask takes the whole value, so its top byte is the
    // alpha.
    QByteArray bmp(14 + 108 + 8, '\0');
    bmp[0] = 'B', bmp[1] = 'M';
    PutLE32(bmp, 2, uint32_t(bmp.size()));
    PutLE32(bmp, 10, 14 + 108);
    PutLE32(bmp, 14, 108);
    PutLE32(bmp, 18, 2);
    PutLE32(bmp, 22, 1);
    bmp[26] = 1, bmp[28] = 32;
    PutLE32(bmp, 30, 3);  // bit fields
    const uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFFFFFFFF};
    // The masks for red, green, blue and alpha follow the first 40 bytes of the info header, at
    // 54, 58, 62 and 66.
    for (int i = 0; i < 4; ++i)
        PutLE32(bmp, 54 + 4 * i, masks[i]);
    // 0x80112233 gives red 0x11, green 0x22 and blue 0x33 through their masks. The alpha mask
    // covers all of it, and reducing 32 bits to 8 leaves 0x80.
    PutLE32(bmp, 122, 0x80112233);
    PutLE32(bmp, 126, 0x3F445566);
    auto bitmap = Decode(bmp);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Pixel(0, 0).r, 0x11);
    EXPECT_EQ(bitmap->Pixel(0, 0).g, 0x22);
    EXPECT_EQ(bitmap->Pixel(0, 0).b, 0x33);
    ASSERT_TRUE(bitmap->HasAlphaChannel());
    EXPECT_EQ(bitmap->AlphaChannel()->Scanline(0)[0], 0x80);
    EXPECT_EQ(bitmap->AlphaChannel()->Scanline(0)[1], 0x3F);
}

TEST(Damaged, PixelLimitRefusesLargePictures) {
    auto picture = testing::MakeGradient(300, 200, ie24RGB);
    const QByteArray png = Encode(*picture, ioPNG);
    // The limit is shared by the whole process, so it is saved here and restored at the end. The
    // checks between are non-fatal, so a failing one still reaches the restore.
    const int64_t limit = IEPixelLimit();
    // 59700 is just below the picture's 60000 pixels; the later limit of exactly 60000 must let it
    // through, so the limit is inclusive.
    IESetPixelLimit(300 * 199);
    QString error;
    EXPECT_FALSE(Decode(png, true, nullptr, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("300 x 200"))) << error.toStdString();
    IESetPixelLimit(300 * 200);
    EXPECT_TRUE(Decode(png));
    IESetPixelLimit(limit);
}

}  // namespace
}  // namespace brv
