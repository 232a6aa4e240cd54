// Every writable format: written, detected from its bytes, read back with its pixels, pixel format and
// the parameters the file keeps.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <functional>

#include "codecs/CodecTestUtil.h"

namespace brv {
namespace {

using testing::Decode;
using testing::Encode;

// One row of the table below. set changes the parameters before encoding, check sees the
// parameters filled by decoding, and expected is the pixel format of the decoded picture, which
// differs from source only for GIF: grey goes in, 24-bit RGB comes out.
struct RoundTripCase {
    const char* name;
    int32_t fileType;
    TIEPixelFormat source;
    // Decides both whether the source gets an alpha channel and whether the decoded picture must
    // have one, so a reader that invents a channel fails as well as one that loses it.
    bool alpha;
    std::function<void(TIOParams&)> set;
    TIEPixelFormat expected;  // read natively
    // Zero also selects the noise picture and a value above zero the gradient, so changing a
    // tolerance to or from 0 changes the test image too.
    int tolerance;            // per byte; 0 for lossless formats
    std::function<void(const TIOParams&)> check;
};

TEST(RoundTrip, EveryWritableFormat) {
    auto none = [](TIOParams&) {};
    auto nothing = [](const TIOParams&) {};
    const RoundTripCase cases[] = {
        {"jpeg", ioJPEG, ie24RGB, false,
         [](TIOParams& p) {
             p.JPEG_Quality = 92;
             p.JPEG_CromaSubsampling = ioJPEG_NONE;
             p.JPEG_Progressive = true;
             p.JPEG_Smooth = 5;
             p.JPEG_OptimalHuffman = true;
             p.JPEG_DCTMethod = ioJPEG_FLOAT;
         },
         ie24RGB, 40,
         [](const TIOParams& p) {
             // A JPEG stores quantisation tables, not the quality number, so the value read back
             // is an estimate and gets a margin of 5.
             EXPECT_NEAR(p.JPEG_Quality, 92, 5);
             EXPECT_EQ(p.JPEG_CromaSubsampling, ioJPEG_NONE);
             EXPECT_TRUE(p.JPEG_Progressive);
             EXPECT_EQ(p.JPEG_ColorSpace, ioJPEG_YCbCr);
         }},
        {"jpeg 4:2:0", ioJPEG, ie24RGB, false, [](TIOParams& p) { p.JPEG_CromaSubsampling = ioJPEG_HIGH; },
         ie24RGB, 60, [](const TIOParams& p) { EXPECT_EQ(p.JPEG_CromaSubsampling, ioJPEG_HIGH); }},
        // An RGB JPEG cannot carry a JFIF header: its resolution travels in EXIF.
        {"jpeg rgb", ioJPEG, ie24RGB, false,
         [](TIOParams& p) {
             p.JPEG_ColorSpace = ioJPEG_RGB;
             p.JPEG_Quality = 96;
             p.JPEG_CromaSubsampling = ioJPEG_NONE;
         },
         ie24RGB, 40, [](const TIOParams& p) { EXPECT_EQ(p.JPEG_ColorSpace, ioJPEG_RGB); }},
        {"jpeg grey", ioJPEG, ie8g, false, [](TIOParams& p) { p.JPEG_ColorSpace = ioJPEG_GRAYLEV; }, ie8g, 30,
         [](const TIOParams& p) { EXPECT_EQ(p.JPEG_ColorSpace, ioJPEG_GRAYLEV); }},
        {"png", ioPNG, ie24RGB, false,
         [](TIOParams& p) { p.PNG_Compression = 9, p.PNG_Filter = ioPNG_FILTER_PAETH; }, ie24RGB, 0, nothing},
        {"png alpha", ioPNG, ie24RGB, true, none, ie24RGB, 0, nothing},
        {"png grey", ioPNG, ie8g, false, none, ie8g, 0, nothing},
        {"png 48-bit", ioPNG, ie48RGB, false, none, ie48RGB, 0,
         [](const TIOParams& p) { EXPECT_EQ(p.BitsPerSample, 16); }},
        {"tiff packbits", ioTIFF, ie24RGB, false, [](TIOParams& p) { p.TIFF_Compression = ioTIFF_PACKBITS; },
         ie24RGB, 0, [](const TIOParams& p) { EXPECT_EQ(p.TIFF_Compression, ioTIFF_PACKBITS); }},
        {"tiff lzw alpha", ioTIFF, ie24RGB, true, [](TIOParams& p) { p.TIFF_Compression = ioTIFF_LZW; },
         ie24RGB, 0, [](const TIOParams& p) { EXPECT_EQ(p.TIFF_Compression, ioTIFF_LZW); }},
        {"tiff cmyk", ioTIFF, ieCMYK, false, none, ieCMYK, 0,
         [](const TIOParams& p) { EXPECT_EQ(p.SamplesPerPixel, 4); }},
        {"tiff 48-bit", ioTIFF, ie48RGB, false, [](TIOParams& p) { p.TIFF_Compression = ioTIFF_LZW; },
         ie48RGB, 0, [](const TIOParams& p) { EXPECT_EQ(p.BitsPerSample, 16); }},
        {"tiff grey white is zero", ioTIFF, ie8g, false,
         [](TIOParams& p) { p.TIFF_PhotometInterpret = ioTIFF_WHITEISZERO; }, ie8g, 0,
         [](const TIOParams& p) { EXPECT_EQ(p.TIFF_PhotometInterpret, ioTIFF_WHITEISZERO); }},
        {"bmp", ioBMP, ie24RGB, false, none, ie24RGB, 0, nothing},
        {"bmp grey", ioBMP, ie8g, false, none, ie8g, 0, nothing},
        {"bmp alpha", ioBMP, ie24RGB, true, none, ie24RGB, 0, nothing},
        {"gif", ioGIF, ie8g, false, none, ie24RGB, 0, nothing},
        {"webp lossless alpha", ioWEBP, ie24RGB, true, [](TIOParams& p) { p.WEBP_Lossless = true; }, ie24RGB,
         0, [](const TIOParams& p) { EXPECT_TRUE(p.WEBP_Lossless); }},
        {"webp", ioWEBP, ie24RGB, false, [](TIOParams& p) { p.WEBP_Quality = 90; }, ie24RGB, 60, nothing},
        {"jp2", ioJP2, ie24RGB, true, none, ie24RGB, 0, nothing},
        {"j2k grey", ioJ2K, ie8g, false, none, ie8g, 0, nothing},
        {"jp2 lossy", ioJP2, ie24RGB, false, [](TIOParams& p) { p.J2000_Rate = 20; }, ie24RGB, 60, nothing},
        {"psd alpha", ioPSD, ie24RGB, true, none, ie24RGB, 0, nothing},
        {"psd cmyk", ioPSD, ieCMYK, false, none, ieCMYK, 0, nothing},
        {"psd 48-bit", ioPSD, ie48RGB, false, none, ie48RGB, 0,
         [](const TIOParams& p) { EXPECT_EQ(p.BitsPerSample, 16); }},
        {"psd grey", ioPSD, ie8g, false, none, ie8g, 0, nothing},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Lossy formats get a smooth picture, lossless ones noise; GIF gets few enough colours.
        auto picture = c.tolerance > 0 ? testing::MakeGradient(61, 37, c.source)
                                       : testing::MakeNoise(61, 37, c.source, 7);
        // A GIF palette holds at most 256 colours, so the picture is kept to 16 grey levels: the
        // mask turns 0xAB into 0xA0. The masked picture is also the one compared later, so the
        // loss here does not count as an error of the codec.
        if (c.fileType == ioGIF) {
            picture = testing::MakeNoise(61, 37, ie8g, 7);
            for (int y = 0; y < 37; ++y)
                for (int x = 0; x < 61; ++x)
                    picture->Scanline(y)[x] &= 0xF0;  // 16 greys
        }
        if (c.alpha) {
            TIEBitmap* alpha = picture->AlphaChannel();
            // The values run from 1 to 255 and vary in both directions: pixel (0, 0) gets 1, and
            // pixel (60, 36) gets 1 + 276 % 255 = 22. A shifted or transposed channel therefore
            // shows up.
            for (int y = 0; y < 37; ++y)
                for (int x = 0; x < 61; ++x)
                    alpha->Scanline(y)[x] =
                        uint8_t(1 + (x * 4 + y) % 255);  // never 0: formats may drop hidden colour
            // The rows were filled through raw pointers, so the flag is cleared by hand; the
            // decoded channel is expected to have it cleared too.
            alpha->SetFull(false);
        }
        TIOParams params;
        // Two different resolutions, so that a codec that swaps the axes fails.
        params.DpiX = 300;
        params.DpiY = 150;
        c.set(params);
        const QByteArray file = Encode(*picture, c.fileType, params);
        EXPECT_EQ(IEDetectFormat(reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())),
                  c.fileType);

        // Starts from defaults rather than from params, so what the row's check finds was set by
        // the decoding and is not left over from the encoding.
        TIOParams read;
        auto back = Decode(file, true, &read);
        // A failed ASSERT returns from the whole test, so the remaining rows are not run; the
        // EXPECT checks let the loop go on.
        ASSERT_TRUE(back);
        EXPECT_EQ(read.FileType, c.fileType);
        EXPECT_EQ(back->PixelFormat(), c.expected);
        EXPECT_EQ(read.Width, 61);
        EXPECT_EQ(read.Height, 37);
        // BMP and PNG store whole pixels per metre: 300 dpi becomes 11811, which is 299.9994 dpi
        // when converted back, so exact equality needs a reader that rounds.
        if (c.fileType != ioGIF && c.fileType != ioWEBP && c.fileType != ioJP2 && c.fileType != ioJ2K) {
            EXPECT_EQ(read.DpiX, 300);
            EXPECT_EQ(read.DpiY, 150);
        }
        c.check(read);
        // The decoded GIF is 24-bit while the source is grey, so a converted copy serves as the
        // reference and picture itself stays as it was.
        if (c.fileType == ioGIF) {
            TIEBitmap expected;
            expected.Assign(*picture);
            expected.SetPixelFormat(ie24RGB);
            EXPECT_TRUE(testing::SameBitmaps(c.name, expected, *back, 0));
        } else {
            EXPECT_TRUE(testing::SameBitmaps(c.name, *picture, *back, c.tolerance));
        }
        ASSERT_EQ(back->HasAlphaChannel(), c.alpha);
        if (c.alpha) {
            EXPECT_TRUE(testing::SameBitmaps(c.name, *picture->AlphaChannel(), *back->AlphaChannel(), 0));
            EXPECT_FALSE(back->AlphaChannel()->Full());
        }
        // Read without the native format, every picture arrives as 24-bit RGB, with the colours of the
        // native picture converted.
        auto converted = Decode(file, false);
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted->PixelFormat(), ie24RGB);
        // The reference is the native decode, not the source picture. Both decodes start from the
        // same bytes, so even lossy formats must agree here with tolerance 0.
        TIEBitmap native24;
        native24.Assign(*back);
        native24.SetPixelFormat(ie24RGB);
        EXPECT_TRUE(testing::SameBitmaps(c.name, native24, *converted, 0));
    }
}

TEST(RoundTrip, GifKeepsTransparencyAndReducesManyColours) {
    auto picture = testing::MakeGradient(40, 30, ie24RGB);
    // The rectangle covers the left columns down to row 29, the last of 30. The samples below at x
    // = 3 and x = 20 lie inside and outside it; GIF transparency is on or off, hence exactly 0 and
    // 255.
    picture->AlphaChannel()->FillRect(0, 0, 9, 29, 0);
    picture->AlphaChannel()->SetFull(false);
    auto back = Decode(Encode(*picture, ioGIF));
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->HasAlphaChannel());
    EXPECT_EQ(back->AlphaChannel()->Scanline(5)[3], 0);
    EXPECT_EQ(back->AlphaChannel()->Scanline(5)[20], 255);
    // More than 256 colours go through an even colour cube: near, not equal.
    EXPECT_TRUE(testing::Near(back->Pixel(30, 20), picture->Pixel(30, 20), 30));
}

TEST(RoundTrip, IccProfileTravelsWithThePicture) {
    // An ICC header without tags: enough for the writers that check profiles.
    QByteArray profile(256, '\0');
    // ICC numbers are big-endian, so the highest byte goes first: the size 256 is stored as 00 00
    // 01 00.
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            profile[at + i] = char(v >> (24 - 8 * i));
    };
    put32(0, uint32_t(profile.size()));
    put32(8, 0x02100000);  // version 2.1
    // Each replacement swaps four bytes for four, so later offsets do not move and the length
    // still matches the size stored at offset 0.
    profile.replace(12, 4, "mntr");
    profile.replace(16, 4, "RGB ");
    profile.replace(20, 4, "XYZ ");
    profile.replace(36, 4, "acsp");
    // The values are 16.16 fixed point: 0xF6D6 / 65536 = 0.9642, 0x00010000 is 1.0 and 0xD32D /
    // 65536 = 0.8249.
    put32(68, 0x0000F6D6), put32(72, 0x00010000), put32(76, 0x0000D32D);  // D50 illuminant
    for (int32_t type : {ioJPEG, ioPNG, ioTIFF, ioPSD}) {
        SCOPED_TRACE(type);
        auto picture = testing::MakeGradient(20, 10, ie24RGB);
        TIOParams params;
        params.InputICCProfile = profile;
        TIOParams read;
        ASSERT_TRUE(Decode(Encode(*picture, type, params), true, &read));
        // Compared byte for byte, so a writer that rebuilds or trims the profile fails.
        EXPECT_EQ(read.InputICCProfile, profile);
    }
}

TEST(RoundTrip, SaveToFileChoosesByExtensionAndLeavesNoFileOnFailure) {
    // The process id keeps test programs running at the same time out of each other's folder.
    const QString folder =
        QDir::temp().filePath(QStringLiteral("brv_codecs_%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(folder);
    auto picture = testing::MakeGradient(20, 10, ie24RGB);
    // One object does all the saves, so each extension must take effect after a save in another
    // format. The upper-case JPG also covers the case of the extension.
    TImageEnIO io(picture.get());
    struct Case {
        const char* name;
        int32_t type;
    } cases[] = {{"a.JPG", ioJPEG},  {"b.png", ioPNG}, {"c.tif", ioTIFF}, {"d.bmp", ioBMP},
                 {"e.webp", ioWEBP}, {"f.psd", ioPSD}, {"g.jp2", ioJP2},  {"h.gif", ioGIF}};
    for (const Case& c : cases) {
        const QString name = folder + QLatin1Char('/') + QLatin1String(c.name);
        io.SaveToFile(name);
        EXPECT_EQ(FindFileFormat(name), c.type) << c.name;
    }
    // A format that cannot be written, and an empty bitmap: an error and no file.
    for (const char* bad : {"x.dng", "x.unknown"}) {
        EXPECT_THROW(io.SaveToFile(folder + QLatin1Char('/') + QLatin1String(bad)), EIEImageError) << bad;
        EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + QLatin1String(bad)));
    }
    // PNG is writable, as shown above, so the error must come from the empty bitmap and not from
    // the extension.
    TIEBitmap empty;
    TImageEnIO emptyIO(&empty);
    EXPECT_THROW(emptyIO.SaveToFile(folder + QStringLiteral("/empty.png")), EIEImageError);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/empty.png")));
    QDir(folder).removeRecursively();
}

// A stream that takes its first ALimit bytes and then fails, as a full disk does.
class TFullStream : public TMemoryStream {
public:
    explicit TFullStream(int64_t ALimit) : FLimit(ALimit) {}
    int64_t Write(const void* ABuffer, int64_t ACount) override {
        // A piece that would pass the limit is refused whole and reported as 0 bytes written; one
        // that ends exactly on the limit is accepted. The stream may thus hold fewer bytes than
        // the limit.
        return Size() + ACount > FLimit ? 0 : TMemoryStream::Write(ABuffer, ACount);
    }

private:
    int64_t FLimit;
};

TEST(RoundTrip, AJpegReachesItsStreamAPieceAtATimeAndAFailingStreamStopsIt) {
    // Larger than the compressor's buffer, so that it hands its output over in several pieces.
    auto picture = testing::MakeGradient(1500, 1000, ie24RGB);
    for (int y = 0; y < picture->Height(); ++y) {
        uint8_t* row = picture->Scanline(y);
        // x counts bytes, three to a pixel. The XOR roughens the smooth gradient so that it
        // compresses badly: byte 1 of row 0 is flipped with 7919 >> 3 = 989, whose low byte is
        // 221.
        for (int x = 0; x < 3 * picture->Width(); ++x) {
            row[x] = uint8_t(row[x] ^ ((x * 7919 + y * 104729) >> 3));
        }
    }
    TIOParams params;
    params.JPEG_Quality = 98;
    // The reference for the partial writes below, which relies on the same picture and parameters
    // encoding to the same bytes each time.
    const QByteArray whole = Encode(*picture, ioJPEG, params);
    // Keeps the limits of 1000 and 300000 well inside the file, so those streams fill long before
    // the end.
    ASSERT_GT(whole.size(), 1 << 20);
    ASSERT_TRUE(Decode(whole));
    // The stream's own failure comes back, whether the stream fills before the end or at it.
    for (const int64_t limit : {int64_t{1000}, int64_t{300000}, int64_t(whole.size()) - 1}) {
        TFullStream full(limit);
        TImageEnIO io(picture.get());
        io.Params() = params;
        EXPECT_THROW(io.SaveToStream(full, ioJPEG), EWriteError) << limit;
        // What the stream accepted must be an exact beginning of the file. With the limit of 1000
        // the first piece may already be too large, and an empty stream passes as well.
        EXPECT_TRUE(QByteArray(static_cast<const char*>(full.Memory()), int(full.Size())) ==
                    whole.left(int(full.Size())))
            << limit;
    }
    // The limit equals the file size, one byte more than the last failing case, so the final piece
    // just fits and the save must succeed.
    TFullStream room(whole.size());
    TImageEnIO io(picture.get());
    io.Params() = params;
    io.SaveToStream(room, ioJPEG);
    EXPECT_TRUE(QByteArray(static_cast<const char*>(room.Memory()), int(room.Size())) == whole);
}

}  // namespace
}  // namespace brv
