// The sheet pictures of an order: the bleed and trim boxes of a sheet drawn at its resolution, its colour
// and transparency, grey pages, the lab's turn, and the files written: the JPEG's markers, quantisation and
// EXIF data read back with their own readers (our parser of markers, Exiv2), the PNG's chunks and filters
// (zlib), and no file left by a failed write.
// test-main: gui
// labels: sheetpicture
#include "zuvo/SheetPicture.h"

#include "OrderFixtures.h"
#include "platform/imagepack/IEIO.h"

#include <QFile>
#include <QImage>
#include <QtEndian>

#include <zlib.h>
#include <exiv2/exiv2.hpp>

#include <sys/resource.h>
#include <unistd.h>
#include <csignal>

#include <gtest/gtest.h>

using namespace brv;

namespace {

// Colours are written 0xAARRGGBB: the top byte is the alpha, 0xFF for opaque, then red, green and
// blue.
constexpr TAlphaColor kRed = 0xFFFF0000;
constexpr TAlphaColor kBlue = 0xFF0000FF;
constexpr TAlphaColor kGreen = 0xFF00FF00;

TRGB Rgb(uint8_t r, uint8_t g, uint8_t b) {
    TRGB c;
    c.r = r;
    c.g = g;
    c.b = b;
    return c;
}

// The comparison is exact, with no tolerance, so the points checked must lie in flat areas of
// colour. The channels are cast to int because a stream would print a uint8_t as a character.
void ExpectPixel(const TIEBitmap& ABitmap, int x, int y, TRGB AColor, const char* AWhat) {
    const TRGB p = ABitmap.Pixel(x, y);
    EXPECT_TRUE(p.r == AColor.r && p.g == AColor.g && p.b == AColor.b)
        << AWhat << " at " << x << "," << y << ": " << int(p.r) << " " << int(p.g) << " " << int(p.b);
}

// The EXIF data of a JPEG's APP1 segment, read by Exiv2.
Exiv2::ExifData ExifOf(const QByteArray& AFile) {
    // JpegSegment gives an empty array when the file has no APP1 segment. The prefix test then
    // fails and the caller gets empty EXIF data instead of a decoding error.
    const QByteArray app1 = JpegSegment(AFile, 0xE1);
    Exiv2::ExifData exif;
    // The length is given because the prefix ends in two zero bytes; as a plain C string it would
    // stop after the four letters. The decoder wants the TIFF header that follows, hence the step
    // of 6 bytes.
    if (app1.startsWith(QByteArray("Exif\0\0", 6))) {
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(app1.constData()) + 6,
                                  static_cast<uint32_t>(app1.size() - 6));
    }
    return exif;
}

// A file that can't be opened reads as empty, so a missing picture shows up in the size or prefix
// checks that follow.
QByteArray ReadAll(const QString& AFileName) {
    QFile file(AFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture with some texture, so that its JPEG is not tiny.
std::unique_ptr<TIEBitmap> Noise(int AWidth, int AHeight, TIEPixelFormat AFormat = ie24RGB) {
    auto bitmap = std::make_unique<TIEBitmap>(AWidth, AHeight, ie24RGB);
    // The seed is fixed, so equal sizes and formats give equal pictures, which the comparison of
    // two written files relies on.
    uint32_t seed = 7;
    for (int y = 0; y < AHeight; ++y) {
        uint8_t* row = bitmap->Scanline(y);
        for (int x = 0; x < 3 * AWidth; ++x) {
            // A linear congruential generator that wraps at 32 bits. The top byte is taken because
            // the low bits of such a generator repeat after short cycles. The first step from 7
            // gives 1025555898, whose top byte is 61.
            seed = seed * 1664525u + 1013904223u;
            row[x] = uint8_t(seed >> 24);
        }
    }
    // The loop above writes three bytes a pixel, so the picture is filled as 24-bit and converted
    // afterwards. Creating it in the other format at once would make the row length wrong.
    if (AFormat != ie24RGB) {
        bitmap->SetPixelFormat(AFormat);
    }
    return bitmap;
}

// Google Test constructs the fixture anew for each test, so the album made in the constructor is
// there before a test body adds its sheets, and no sheet passes from one test to the next.
class SheetPictureTest : public TOrderTest {
protected:
    SheetPictureTest() { NewAlbum(kBook); }

    // RenderSheet takes the enhancement flag by reference, so a variable is needed even though its
    // result is dropped here. No barcode handler is set; a test that needs one, or the flag, calls
    // RenderSheet itself.
    std::unique_ptr<TIEBitmap> Render(TSheet& ASheet,
                                      TSheetPictureVariant AVariant = TSheetPictureVariant::Lab) {
        TRenderSheetOptions options;
        options.Variant = AVariant;
        bool enhancement = false;
        return RenderSheet(ASheet, options, enhancement);
    }
    QString Target(const QString& AName) const { return QDir(UserDataFolder).filePath(AName); }
};

TEST_F(SheetPictureTest, ASheetCoveredByItsPagesIsFilledWithItsColourAndClipsBackgroundsToTheBleed) {
    TSheet& sheet = AddSheet(200, 100);
    sheet.SetFlags(0);
    sheet.SetAlphaColor(kBlue);
    // The area passes the sheet's left, top and bottom edges, and with no bleed set it must be cut
    // at the sheet itself. Its right edge is exclusive: column 59 is the last red one and column
    // 60 already shows the sheet's colour.
    AddArea(sheet, TRect(-20, -20, 60, 120), kRed, 60 | lyBackground);
    std::unique_ptr<TIEBitmap> bitmap = Render(sheet);
    ASSERT_EQ(bitmap->Width(), 200);
    ASSERT_EQ(bitmap->Height(), 100);
    EXPECT_FALSE(bitmap->HasAlphaChannel());
    ExpectPixel(*bitmap, 0, 0, Rgb(255, 0, 0), "background");
    ExpectPixel(*bitmap, 59, 99, Rgb(255, 0, 0), "background");
    ExpectPixel(*bitmap, 60, 50, Rgb(0, 0, 255), "sheet colour");
    ExpectPixel(*bitmap, 199, 99, Rgb(0, 0, 255), "sheet colour");
}

TEST_F(SheetPictureTest, ATrimmedSheetKeepsItsBleedWhiteExceptUnderLockedAndBackgroundLayers) {
    // 200 x 100 with a bleed of 10; one page inside the sheet: the trim box is the page.
    TSheet& sheet = AddSheet(200, 100);
    sheet.Pages()->Get(0)->SetBoundRect(TRect(20, 20, 180, 80));
    sheet.SetFlags(0);
    sheet.SetBleedLeft(10);
    sheet.SetBleedTop(10);
    sheet.SetBleedRight(10);
    sheet.SetBleedBottom(10);
    sheet.SetAlphaColor(kBlue);
    AddArea(sheet, TRect(-10, -10, 210, 110), kRed);                       // clipped to the page
    AddArea(sheet, TRect(-10, -10, 5, 110), kGreen, 60 | lyLocked);        // a locked strip into the bleed
    AddArea(sheet, TRect(195, -10, 210, 110), kGreen, 60 | lyBackground);  // a trimmed sheet clips it
    std::unique_ptr<TIEBitmap> bitmap = Render(sheet);
    // The bleed is added on both sides: 10 + 200 + 10 by 10 + 100 + 10. A point of the sheet
    // therefore lies 10 pixels further right and down in the bitmap, and the checks below use
    // bitmap coordinates.
    ASSERT_EQ(bitmap->Width(), 220);
    ASSERT_EQ(bitmap->Height(), 120);
    ExpectPixel(*bitmap, 0, 60, Rgb(0, 255, 0), "locked layer in the bleed");
    // The locked strip ends at sheet column 5, so bitmap column 14 is its last.
    ExpectPixel(*bitmap, 14, 60, Rgb(0, 255, 0), "locked layer on the sheet");
    ExpectPixel(*bitmap, 20, 5, Rgb(255, 255, 255), "bleed outside the trim box");
    // The page starts at sheet column 20, which is bitmap column 30, so 29 is the last column
    // outside it. At the far corner the page ends before 180 and 80, which makes 189,89 the last
    // pixel inside.
    ExpectPixel(*bitmap, 29, 60, Rgb(255, 255, 255), "sheet outside the trim box");
    ExpectPixel(*bitmap, 30, 30, Rgb(255, 0, 0), "layer inside the trim box");
    ExpectPixel(*bitmap, 189, 89, Rgb(255, 0, 0), "layer inside the trim box");
    // Bitmap column 215 is sheet column 205, within the background strip from 195 to 210 but
    // beyond the page, so it stays white where the locked strip on the other side was drawn.
    ExpectPixel(*bitmap, 215, 60, Rgb(255, 255, 255), "background layer of a trimmed sheet");
}

TEST_F(SheetPictureTest, ATransparentSheetColourGivesAnAlphaChannelOnlyWhenNotTrimmed) {
    TSheet& plain = AddSheet(40, 20);
    plain.SetAlphaColor(0x80FF0000);
    std::unique_ptr<TIEBitmap> bitmap = Render(plain);
    ASSERT_TRUE(bitmap->HasAlphaChannel());
    EXPECT_FALSE(bitmap->AlphaChannel()->Full());
    // The alpha channel holds the top byte of the sheet's colour unchanged: 0x80 is 128.
    EXPECT_EQ(bitmap->AlphaChannel()->Scanline(10)[20], 128);
    // The caller asks for a .jpg, but JPEG can't carry transparency, so the name's extension
    // follows the bitmap.
    EXPECT_EQ(PictureFileName(QStringLiteral("/x/0001.jpg"), *bitmap), QStringLiteral("/x/0001.png"));

    TSheet& trimmed = AddSheet(40, 20);
    trimmed.Pages()->Get(0)->SetBoundRect(TRect(5, 5, 35, 15));
    trimmed.SetFlags(0);
    trimmed.SetAlphaColor(0x80FF0000);
    bitmap = Render(trimmed);
    EXPECT_FALSE(bitmap->HasAlphaChannel());
    // The colour's alpha is dropped, not blended: half-transparent red over white would have given
    // a pink with green and blue near 127.
    ExpectPixel(*bitmap, 10, 10, Rgb(255, 0, 0), "trim box in the sheet colour");
    ExpectPixel(*bitmap, 1, 1, Rgb(255, 255, 255), "outside the trim box");
}

TEST_F(SheetPictureTest, GreyPagesAndGreySheets) {
    TSheet& sheet = AddSheet(40, 20, {1, 2});
    AddArea(sheet, TRect(0, 0, 40, 20), kRed);
    // The two pages share the sheet's 40 columns, so x = 5 falls on the first page and x = 30 on
    // the second, which alone is made grey. The bitmap stays 24-bit, with equal channels on the
    // grey half.
    sheet.Pages()->Get(1)->SetColorSpace(ie8g);
    std::unique_ptr<TIEBitmap> bitmap = Render(sheet);
    ASSERT_EQ(bitmap->PixelFormat(), ie24RGB);
    ExpectPixel(*bitmap, 5, 10, Rgb(255, 0, 0), "colour page");
    // Adding 500 rounds to the nearest: 76245 + 500 divided by 1000 gives 76.
    const uint8_t grey = uint8_t((299 * 255 + 500) / 1000);  // red through the image pack's weights
    ExpectPixel(*bitmap, 30, 10, Rgb(grey, grey, grey), "grey page");

    TSheet& greySheet = AddSheet(40, 20);
    // Here the sheet itself is grey, not one of its pages, and the bitmap has a single 8-bit
    // channel.
    greySheet.SetPixelFormat(ie8g);
    AddArea(greySheet, TRect(0, 0, 40, 20), kRed);
    bitmap = Render(greySheet);
    EXPECT_EQ(bitmap->PixelFormat(), ie8g);
}

TEST_F(SheetPictureTest, TheLabTurnsThePixelsAndTheExportLeavesThemWithBarcodesAsData) {
    TSheet& sheet = AddSheet(60, 20);
    sheet.SetRotation(90);
    AddArea(sheet, TRect(0, 0, 10, 20), kRed);
    AddBarcode(sheet, QStringLiteral("%ENVELOPENUMBER%"), TRect(20, 0, 60, 20));
    // The mask and the invalid layer cover the same strip, columns 10 to 20, in green. If either
    // were drawn, the white expected there after the turn would be green.
    AddArea(sheet, TRect(10, 0, 20, 20), kGreen, 60 | lyMask);
    AddArea(sheet, TRect(10, 0, 20, 20), kGreen).SetInvalidContent(true);

    int barcodes = 0;
    TRenderSheetOptions lab;
    lab.OnBarcode = [&](TBarCodeBox& ALayer) {
        ++barcodes;
        ALayer.SetValue(QStringLiteral("B123C"));
    };
    // Starts as true so that the false expected afterwards proves that RenderSheet sets the flag
    // itself.
    bool enhancement = true;
    std::unique_ptr<TIEBitmap> turned = RenderSheet(sheet, lab, enhancement);
    EXPECT_EQ(barcodes, 1);
    EXPECT_FALSE(enhancement);
    ASSERT_EQ(turned->Width(), 20);
    ASSERT_EQ(turned->Height(), 60);
    // Turned by -90 degrees (clockwise): the left edge of the sheet becomes the top.
    ExpectPixel(*turned, 10, 5, Rgb(255, 0, 0), "left strip at the top");
    // After the turn a sheet column becomes a bitmap row, so row 5 shows the red strip and row 15
    // the strip of the mask and the invalid layer.
    ExpectPixel(*turned, 10, 15, Rgb(255, 255, 255), "neither the mask nor the invalid layer");

    std::unique_ptr<TIEBitmap> exported = Render(sheet, TSheetPictureVariant::Export);
    ASSERT_EQ(exported->Width(), 60);
    // The point lies in the middle of the barcode's box, which spans columns 20 to 60 of the
    // unturned picture.
    ExpectPixel(*exported, 40, 10, Rgb(255, 255, 255), "no barcode in the export's picture");
    EXPECT_EQ(barcodes, 1);
}

TEST_F(SheetPictureTest, TheJpegHasTheLabsParameters) {
    std::unique_ptr<TIEBitmap> bitmap = Noise(200, 100);
    TPictureOptions options;
    options.PixelsPerInch = 254;
    const QString name = WritePicture(*bitmap, Target(QStringLiteral("DB/Pict/0000000000001.jpg")), options);
    ASSERT_EQ(name, Target(QStringLiteral("DB/Pict/0000000000001.jpg")));
    const QByteArray file = ReadAll(name);

    // Baseline, three components 1x1 in RGB, marked so by the Adobe segment (transform 0).
    const QByteArray sof = JpegSegment(file, 0xC0);
    // JpegSegment leaves out the marker and the length. What remains is one byte of precision, two
    // of height, two of width and the component count at index 5, then three bytes a component:
    // identifier, sampling, table. Three components make 15 bytes.
    ASSERT_EQ(sof.size(), 6 + 3 * 3);
    EXPECT_EQ(uint8_t(sof[5]), 3);
    for (int c = 0; c < 3; ++c) {
        // The high half of the byte is the horizontal sampling factor and the low half the
        // vertical one, so 0x11 means full resolution for that component.
        EXPECT_EQ(uint8_t(sof[7 + 3 * c]), 0x11) << "component " << c;
    }
    const QByteArray adobe = JpegSegment(file, 0xEE);
    ASSERT_TRUE(adobe.startsWith("Adobe"));
    // The transform byte follows the five letters and three two-byte fields, which puts it at
    // index 11.
    EXPECT_EQ(uint8_t(adobe[11]), 0);

    // Quality 98: the standard luminance table scaled by 4 %, rounded, at least 1, in zigzag order.
    static const int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                       14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                       18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                       49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    // The file stores the table along the zigzag while kLuminance is in rows, so entry i gives the
    // row-order position of the i-th stored value.
    static const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    const QByteArray dqt = JpegSegment(file, 0xDB);
    // One byte of precision and table number, then 64 values. The segment may be longer because
    // several tables can share one.
    ASSERT_GE(dqt.size(), 65);
    EXPECT_EQ(uint8_t(dqt[0]), 0) << "8-bit table 0";
    for (int i = 0; i < 64; ++i) {
        // The base value 16 gives 114 / 100 = 1 and the largest, 121, gives 534 / 100 = 5. A 10
        // would give 90 / 100 = 0, and since a quantiser can't be zero it is raised to 1.
        const int expected = std::max(1, (kLuminance[kZigzag[i]] * 4 + 50) / 100);
        EXPECT_EQ(uint8_t(dqt[1 + i]), expected) << "coefficient " << i;
    }

    // EXIF, read by Exiv2: orientation, resolution, software, colour space, a 160 x 120 thumbnail.
    Exiv2::ExifData exif = ExifOf(file);
    EXPECT_EQ(exif["Exif.Image.Orientation"].toLong(), 1);
    // A rational can be stored unreduced, such as 2540/10, so the quotient is compared. The lower
    // bound of 1 on the denominator keeps a missing or zero one from causing a division by zero.
    EXPECT_EQ(exif["Exif.Image.XResolution"].toRational().first /
                  std::max(1, exif["Exif.Image.XResolution"].toRational().second),
              254);
    EXPECT_EQ(exif["Exif.Image.Software"].toString(), "Brevane v1.0");
    EXPECT_EQ(exif["Exif.Photo.ColorSpace"].toLong(), 1);
    const Exiv2::DataBuf thumb = Exiv2::ExifThumbC(exif).copy();
    const QImage thumbnail = QImage::fromData(thumb.pData_, static_cast<int>(thumb.size_));
    // The thumbnail is 4:3 although the picture is 2:1, so its size doesn't follow the picture's
    // proportions.
    EXPECT_EQ(thumbnail.width(), 160);
    EXPECT_EQ(thumbnail.height(), 120);
}

TEST_F(SheetPictureTest, ColourSpacesByPixelFormatAndThePhotoPrintRule) {
    struct TCase {
        const char* Name;
        TIEPixelFormat Format;
        bool PhotoPrint;
        int Components;
        int LumaSampling;
    };
    // Sampling 0x21 gives the first component twice the horizontal resolution of the others. A
    // photo print gets it in 24-bit colour, and 32-bit colour gets it even without the photo print
    // flag.
    const TCase cases[] = {
        {"grey", ie8g, false, 1, 0x11},
        {"colour of a photo book", ie24RGB, false, 3, 0x11},
        {"colour of a photo print", ie24RGB, true, 3, 0x21},
        {"32-bit colour", ie32RGB, false, 3, 0x21},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<TIEBitmap> bitmap = Noise(64, 32, c.Format);
        TPictureOptions options;
        options.PixelsPerInch = 300;
        options.PhotoPrint = c.PhotoPrint;
        const QByteArray file = ReadAll(WritePicture(*bitmap, Target(QStringLiteral("p.jpg")), options));
        const QByteArray sof = JpegSegment(file, 0xC0);
        // Nine bytes are the least a frame header can have: six fixed ones and three for the
        // single component of a grey picture.
        ASSERT_GE(sof.size(), 9) << c.Name;
        EXPECT_EQ(uint8_t(sof[5]), c.Components) << c.Name;
        EXPECT_EQ(uint8_t(sof[7]), c.LumaSampling) << c.Name;
    }
    // Both arguments count: starting from the accepted pair, changing either one is enough for a
    // refusal.
    EXPECT_TRUE(IsPhotoPrint(1, 102));
    EXPECT_FALSE(IsPhotoPrint(84, 102));
    EXPECT_FALSE(IsPhotoPrint(1, 100));
}

TEST_F(SheetPictureTest, TheExportTagsTheTurnInsteadOfTurningThePixels) {
    std::unique_ptr<TIEBitmap> bitmap = Noise(64, 32);
    // Each pair is a rotation in degrees and the EXIF orientation expected for it. EXIF has values
    // for quarter turns only, so 45 falls back to 1, the upright orientation.
    const std::pair<int, int> turns[] = {{0, 1}, {90, 6}, {180, 3}, {270, 8}, {45, 1}};
    for (const auto& [rotation, orientation] : turns) {
        TPictureOptions options;
        options.Variant = TSheetPictureVariant::Export;
        options.Rotation = rotation;
        options.PixelsPerInch = 254;
        const QByteArray file = ReadAll(WritePicture(*bitmap, Target(QStringLiteral("e.jpg")), options));
        Exiv2::ExifData exif = ExifOf(file);
        EXPECT_EQ(exif["Exif.Image.Orientation"].toLong(), orientation) << rotation;
        const QByteArray sof = JpegSegment(file, 0xC0);
        ASSERT_GE(sof.size(), 5);
        // Bytes 3 and 4 are the width, high byte first. After a quarter turn of the pixels it
        // would be 32.
        EXPECT_EQ(uint8_t(sof[3]) << 8 | uint8_t(sof[4]), 64) << "the pixels are not turned";
    }
}

TEST_F(SheetPictureTest, APictureWithTransparencyIsAPaethPngAtLevelNine) {
    std::unique_ptr<TIEBitmap> bitmap = Noise(30, 8);
    bitmap->AlphaChannel()->Fill(0x808080);
    bitmap->AlphaChannel()->SetFull(false);
    TPictureOptions options;
    options.PixelsPerInch = 254;
    const QString name = WritePicture(*bitmap, Target(QStringLiteral("t.jpg")), options);
    ASSERT_EQ(name, Target(QStringLiteral("t.png")));
    EXPECT_FALSE(QFile::exists(Target(QStringLiteral("t.jpg"))));
    const QByteArray file = ReadAll(name);
    ASSERT_TRUE(file.startsWith("\x89PNG\r\n\x1a\n"));
    QByteArray ihdr;
    QByteArray idat;
    bool exif = false;
    // The chunks start after the 8-byte signature. Each has four bytes of length, four of type,
    // its data and four of checksum, hence the step of 12 + length.
    for (qsizetype at = 8; at + 12 <= file.size();) {
        const qsizetype length = qFromBigEndian<quint32>(file.constData() + at);
        const QByteArray type = file.mid(at + 4, 4);
        const QByteArray data = file.mid(at + 8, length);
        if (type == "IHDR") {
            ihdr = data;
        } else if (type == "IDAT") {
            // A PNG may split its compressed data over several IDAT chunks that form one zlib
            // stream, so they are joined before unpacking.
            idat += data;
        } else if (type == "eXIf") {
            exif = true;
        }
        at += 12 + length;
    }
    ASSERT_EQ(ihdr.size(), 13);
    EXPECT_EQ(uint8_t(ihdr[9]), 6) << "colour with alpha";
    EXPECT_TRUE(exif);
    ASSERT_GE(idat.size(), 2);
    // The two top bits of the second header byte tell the compression class, and 3 is the class
    // for the strongest levels.
    EXPECT_EQ(uint8_t(idat[1]) >> 6, 3) << "the zlib header's level: the best compression";
    // A row is one filter byte and 30 pixels of four bytes, 121 in all, so eight rows unpack to
    // 968 bytes. The size check below fails if the channels or their depth differ.
    std::vector<uint8_t> rows(size_t(8) * (1 + 30 * 4));
    uLongf size = static_cast<uLongf>(rows.size());
    ASSERT_EQ(uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(idat.constData()),
                         static_cast<uLong>(idat.size())),
              Z_OK);
    ASSERT_EQ(size, rows.size());
    for (int y = 0; y < 8; ++y) {
        // The first byte of each row names its filter, and 4 is Paeth.
        EXPECT_EQ(rows[size_t(y) * (1 + 30 * 4)], 4) << "row " << y << " filtered with Paeth";
    }
}

TEST_F(SheetPictureTest, AWriteThatFailsHalfWayLeavesNoFile) {
    std::unique_ptr<TIEBitmap> bitmap = Noise(300, 200);
    const QString name = Target(QStringLiteral("DB/Pict/0000000000002.jpg"));
    // A file size limit far below the picture's: the write fails after its first bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    // With the signal ignored, a write past the limit returns an error instead of killing the
    // process. Only the soft limit is lowered, because an ordinary process may raise it again up
    // to the unchanged hard limit.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    TPictureOptions options;
    options.PixelsPerInch = 254;
    // An EXPECT and not an ASSERT, since an ASSERT would leave the test at once on failure and the
    // small limit would stay in force for the whole process.
    EXPECT_ANY_THROW(WritePicture(*bitmap, name, options));
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(QFile::exists(name));
}

TEST_F(SheetPictureTest, APictureForcedToDiskByTheSyncerIsTheSameAndAFailedForcingRemovesTheFile) {
    std::unique_ptr<TIEBitmap> bitmap = Noise(300, 200);
    TPictureOptions options;
    options.PixelsPerInch = 254;
    const QString direct = WritePicture(*bitmap, Target(QStringLiteral("DB/Pict/0000000000003.jpg")), options);
    TFileSyncer syncer;
    const QString synced =
        WritePicture(*bitmap, Target(QStringLiteral("DB/Pict/0000000000004.jpg")), options, &syncer);
    // Wait comes before the comparison because it is the call that reports a failed forcing, by
    // raising.
    syncer.Wait();
    EXPECT_EQ(ReadAll(synced), ReadAll(direct));

    // A handle that cannot be forced (a pipe's): the wait raises, and the file named goes.
    int pipe[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipe), 0);
    // The name given belongs to the finished first picture, not to the pipe, so its disappearance
    // shows that the syncer removes the file named with the failing handle.
    syncer.Add(pipe[0], direct);
    EXPECT_ANY_THROW(syncer.Wait());
    ::close(pipe[1]);
    EXPECT_FALSE(QFile::exists(direct));
    // The second picture was settled by the earlier Wait, so the later failure of another entry
    // leaves it alone.
    EXPECT_TRUE(QFile::exists(synced));
}

}  // namespace
