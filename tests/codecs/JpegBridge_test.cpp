// The fast JPEG decoding path: the scale rule, native formats, the recoverable-problem warning, the
// failures and where the bytes are read from.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "codecs/CodecTestUtil.h"
#include "ipp/ipp.io.jpeg.h"
#include "platform/imagepack/IEJpeg.h"

namespace brv {
namespace {

using testing::Decode;
using testing::Encode;

// Encodes a picture of one colour, for tests that look at sizes, formats or failures and not at
// content. The bitmap's pixel format and the colour space written to the file are chosen
// separately, so an ie24RGB bitmap can be stored as ioJPEG_YCbCrK.
QByteArray FlatJpeg(int width, int height, TIEPixelFormat format = ie24RGB,
                    TIOJPEGColorSpace space = ioJPEG_YCbCr) {
    TIEBitmap bitmap(width, height, format);
    bitmap.Fill(RGBToColor(90, 140, 200));
    TIOParams params;
    params.JPEG_ColorSpace = space;
    return Encode(bitmap, ioJPEG, params);
}

// With ioJPEG_AUTOCALC the reader takes the strongest reduction of 1, 2, 4 or 8 that still covers
// the requested size. For 1001 x 750 out of 4000 x 3000, a quarter gives a width of 1000, one
// short, so a half is used. A request of 0 x 0, or one larger than the picture, gives full size. A
// fixed scale ignores the request, and its sides round up: 4001 / 8 = 500.125 becomes 501.
TEST(JpegBridge, ScaleFromTheRequestedSize) {
    const QByteArray big = FlatJpeg(4000, 3000);
    const QByteArray odd = FlatJpeg(4001, 3001);
    struct Case {
        const QByteArray* file;
        TIOJPEGScale scale;
        int requestedWidth, requestedHeight;
        int used, width, height;
    } cases[] = {
        {&big, ioJPEG_AUTOCALC, 1000, 750, 4, 1000, 750}, {&big, ioJPEG_AUTOCALC, 1001, 750, 2, 2000, 1500},
        {&big, ioJPEG_AUTOCALC, 0, 0, 1, 4000, 3000},     {&big, ioJPEG_AUTOCALC, 5000, 10, 1, 4000, 3000},
        {&big, ioJPEG_AUTOCALC, 100, 100, 8, 500, 375},   {&odd, ioJPEG_EIGHTH, 0, 0, 8, 501, 376},
        {&odd, ioJPEG_QUARTER, 0, 0, 4, 1001, 751},       {&odd, ioJPEG_HALF, 0, 0, 2, 2001, 1501},
        {&odd, ioJPEG_FULLSIZE, 10, 10, 1, 4001, 3001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.requestedWidth << "x" << c.requestedHeight << " scale " << c.scale);
        TIEBitmap bitmap;
        TIOParams params;
        params.JPEG_Scale = c.scale;
        // Width and Height carry the requested size in and the decoded size out, so every call
        // needs its own parameters.
        params.Width = c.requestedWidth;
        params.Height = c.requestedHeight;
        TBytesStream in(*c.file);
        ReadJpegStreamIPP(in, bitmap, params, false);
        EXPECT_EQ(params.JPEG_Scale_Used, c.used);
        EXPECT_EQ(bitmap.Width(), c.width);
        EXPECT_EQ(bitmap.Height(), c.height);
        EXPECT_EQ(params.Width, c.width);
        // The size before reduction is reported apart from the decoded one: 4000 stays 4000 when
        // the bitmap is only 500 wide.
        EXPECT_EQ(params.OriginalWidth, c.file == &big ? 4000 : 4001);
        // The reader computes the same size before it hands the decoding over.
        TIOParams loaded;
        // The request is set afresh, because params now holds the size that came out of the first
        // decoding.
        loaded.JPEG_Scale = c.scale;
        loaded.Width = c.requestedWidth;
        loaded.Height = c.requestedHeight;
        auto decoded = Decode(*c.file, true, &loaded);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->Width(), c.width);
        EXPECT_EQ(decoded->Height(), c.height);
    }
}

// The native flag decides only the bitmap's format. JPEG_ColorSpace and SamplesPerPixel go on
// describing the file: a grey file read into an ie24RGB bitmap still reports ioJPEG_GRAYLEV and 1
// sample. Three-component files give ie24RGB even when native is asked for.
TEST(JpegBridge, GreyAndCmykStayNativeOnRequest) {
    struct Case {
        TIEPixelFormat source;
        TIOJPEGColorSpace space;
        bool native;
        TIEPixelFormat expected;
        TIOJPEGColorSpace readSpace;
        int samples;
    } cases[] = {
        {ie8g, ioJPEG_GRAYLEV, true, ie8g, ioJPEG_GRAYLEV, 1},
        {ie8g, ioJPEG_GRAYLEV, false, ie24RGB, ioJPEG_GRAYLEV, 1},
        {ieCMYK, ioJPEG_CMYK, true, ieCMYK, ioJPEG_CMYK, 4},
        {ieCMYK, ioJPEG_CMYK, false, ie24RGB, ioJPEG_CMYK, 4},
        {ie24RGB, ioJPEG_YCbCrK, true, ieCMYK, ioJPEG_YCbCrK, 4},
        {ie24RGB, ioJPEG_RGB, true, ie24RGB, ioJPEG_RGB, 3},
        {ie24RGB, ioJPEG_YCbCr, true, ie24RGB, ioJPEG_YCbCr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "source " << c.source << " space " << c.space << " native " << c.native);
        const QByteArray file = FlatJpeg(40, 24, c.source, c.space);
        TIEBitmap bitmap;
        TIOParams params;
        TBytesStream in(file);
        ReadJpegStreamIPP(in, bitmap, params, c.native);
        EXPECT_EQ(bitmap.PixelFormat(), c.expected);
        EXPECT_EQ(params.JPEG_ColorSpace, c.readSpace);
        EXPECT_EQ(params.SamplesPerPixel, c.samples);
        // The reader hands the same choice on.
        TIOParams loaded;
        auto decoded = Decode(file, c.native, &loaded);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->PixelFormat(), c.expected);
        EXPECT_EQ(loaded.JPEG_ColorSpace, c.readSpace);
    }
}

// Guards against inverted or swapped inks. If only one of writing and reading inverted the
// samples, 30 would come back as 225, far outside the tolerance of 3 left for the lossy coding.
TEST(JpegBridge, CmykKeepsItsInkAcrossTheRoundTrip) {
    TIEBitmap cmyk(16, 16, ieCMYK);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = cmyk.PixelAddress(x, y);
            // Four different values, so that an exchange of any two channels shows.
            p[0] = 30, p[1] = 200, p[2] = 255, p[3] = 180;
        }
    }
    TIOParams params;
    params.JPEG_ColorSpace = ioJPEG_CMYK;
    params.JPEG_Quality = 95;
    auto decoded = Decode(Encode(cmyk, ioJPEG, params));
    ASSERT_TRUE(decoded);
    const uint8_t* p = decoded->PixelAddress(8, 8);
    EXPECT_NEAR(p[0], 30, 3);
    EXPECT_NEAR(p[1], 200, 3);
    EXPECT_NEAR(p[2], 255, 3);
    EXPECT_NEAR(p[3], 180, 3);
}

TEST(JpegBridge, RecoverableProblemLeavesThePictureWithWarning85) {
    auto picture = testing::MakeGradient(256, 256, ie24RGB);
    const QByteArray file = Encode(*picture, ioJPEG);
    // Stray bytes between the scan and the end marker: the picture is whole, the decoder complains.
    QByteArray stray = file;
    // The last two bytes are the end marker, so the insertion lands just before it. None of the
    // three bytes is 0xFF, so they cannot be taken for a marker themselves.
    stray.insert(stray.size() - 2, QByteArray("\x12\x34\x56", 3));
    TIEBitmap bitmap;
    TIOParams params;
    TBytesStream in(stray);
    ReadJpegStreamIPP(in, bitmap, params, false);
    EXPECT_EQ(bitmap.Width(), 256);
    EXPECT_EQ(params.JPEG_WarningTot, 1);
    EXPECT_EQ(params.JPEG_WarningCode, 85);
    // A point near the bottom edge shows that the rows were decoded down to the end in spite of
    // the warning.
    EXPECT_TRUE(testing::Near(bitmap.Pixel(10, 250), picture->Pixel(10, 250), 6));

    // Fresh parameters keep the warning count of the damaged file out of this check; the bitmap is
    // reused on purpose and simply overwritten.
    TIOParams complete;
    TBytesStream whole(file);
    ReadJpegStreamIPP(whole, bitmap, complete, false);
    EXPECT_EQ(complete.JPEG_WarningTot, 0);
}

// The file up to ABytes bytes into its scan's data.
QByteArray ScanCut(const QByteArray& AFile, int ABytes) {
    // AFile must contain a scan. The search skips the two-byte start marker and stops at the first
    // scan header.
    const int sos = AFile.indexOf("\xFF\xDA", 2);
    // The segment length is big-endian and counts its own two bytes but not the marker, so the
    // data begin at sos + 2 + length. A length of 00 0C, for instance, puts them at sos + 14.
    const int length = uint8_t(AFile[sos + 2]) << 8 | uint8_t(AFile[sos + 3]);
    return AFile.left(sos + 2 + length + ABytes);
}

// A file whose scan ends early is decoded as far as its data go, through the bridge and through the image
// pack's own reader alike, with warning 85.
TEST(JpegBridge, CutFileLoadsAsFarAsItsDataGoWithWarning85) {
    auto picture = testing::MakeGradient(256, 256, ie24RGB);
    const QByteArray cut = Encode(*picture, ioJPEG).left(Encode(*picture, ioJPEG).size() * 2 / 3);
    TIEBitmap bitmap;
    TIOParams params;
    TBytesStream in(cut);
    ReadJpegStreamIPP(in, bitmap, params, false);
    TIOParams loaded;
    auto decoded = Decode(cut, false, &loaded);
    ASSERT_TRUE(decoded);
    for (const auto& [b, p] :
         {std::pair<const TIEBitmap*, const TIOParams*>{&bitmap, &params}, {decoded.get(), &loaded}}) {
        // The bitmap keeps the full size given in the header, although the data for its last rows
        // are missing.
        EXPECT_EQ(b->Width(), 256);
        EXPECT_EQ(b->Height(), 256);
        EXPECT_EQ(p->JPEG_WarningTot, 1);
        EXPECT_EQ(p->JPEG_WarningCode, 85);
        // Rows are stored from the top down, so two thirds of the file reach well past row 80;
        // lower rows may have no data and are not compared.
        for (int y : {0, 40, 80}) {
            for (int x : {0, 128, 255}) {
                EXPECT_TRUE(testing::Near(b->Pixel(x, y), picture->Pixel(x, y), 8)) << x << "," << y;
            }
        }
    }
    // A cut file is refused only when nothing of its picture arrived.
    EXPECT_FALSE(Decode(ScanCut(Encode(*picture, ioJPEG), 10)));
}

TEST(JpegBridge, FailingStepsNameTheUnitAndLine) {
    const QByteArray good = FlatJpeg(16, 16);
    // The flat 16 x 16 picture would not do for the last case: its whole scan could fit in ten
    // bytes, while the first row of blocks of this gradient needs more.
    const QByteArray gradient = Encode(*testing::MakeGradient(256, 256, ie24RGB), ioJPEG);
    struct Case {
        QByteArray bytes;
        int line;
    } cases[] = {
        {QByteArray(), 178},                            // nothing to attach
        {QByteArray("not a JPEG at all"), 181},         // no header
        {good.left(good.indexOf("\xFF\xDA", 2)), 181},  // header without a scan
        {ScanCut(gradient, 10), 320},                   // the scan ends within its first row of blocks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TIEBitmap bitmap;
        TIOParams params;
        TBytesStream in(c.bytes);
        try {
            // A normal return must fail the test too, hence the ADD_FAILURE after the call. An
            // exception of another type is not caught here and fails the test by itself.
            ReadJpegStreamIPP(in, bitmap, params, false);
            ADD_FAILURE() << "no failure";
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(e.FileName(), QStringLiteral("Componentes\\Intel\\ipp\\ipp.io.jpeg"));
            EXPECT_EQ(e.Line(), c.line);
        }
    }
}

TEST(JpegBridge, ReadsFromTheFirstByteWhateverThePosition) {
    const QByteArray file = FlatJpeg(32, 16);
    // A memory stream is read in place and keeps its position.
    TBytesStream memory(file);
    // Reading from here would miss the start marker, so success proves that the position is
    // ignored.
    memory.SetPosition(7);
    TIEBitmap bitmap;
    TIOParams params;
    ReadJpegStreamIPP(memory, bitmap, params, false);
    EXPECT_EQ(bitmap.Width(), 32);
    EXPECT_EQ(memory.Position(), 7);
    // Any other stream is copied from position 0 and left at its end.
    const QString name =
        QDir::temp().filePath(QStringLiteral("brv_bridge_%1.jpg").arg(QCoreApplication::applicationPid()));
    {
        // The inner block destroys the writing stream before the same file is opened for reading.
        TFileStream out(name, fmCreate);
        out.WriteBytes(file);
    }
    TFileStream in(name, fmOpenRead);
    in.SetPosition(5);
    TIEBitmap fromFile;
    TIOParams fileParams;
    ReadJpegStreamIPP(in, fromFile, fileParams, false);
    EXPECT_EQ(fromFile.Height(), 16);
    // Unlike the memory stream, this one does not get its position of 5 back, so callers must seek
    // before using it again.
    EXPECT_EQ(in.Position(), file.size());
    QFile::remove(name);
}

TEST(JpegBridge, Mappings) {
    EXPECT_EQ(JpegColorToColorSpace(1), ioJPEG_GRAYLEV);
    EXPECT_EQ(JpegColorToColorSpace(4), ioJPEG_YCbCr);
    EXPECT_EQ(JpegColorToColorSpace(5), ioJPEG_CMYK);
    EXPECT_EQ(JpegColorToColorSpace(6), ioJPEG_YCbCrK);
    // Codes without a mapping of their own fall back to ioJPEG_RGB instead of failing, even one as
    // far out as 99.
    for (int other : {0, 2, 3, 7, 8, 99})
        EXPECT_EQ(JpegColorToColorSpace(other), ioJPEG_RGB) << other;
    EXPECT_EQ(JpegSamplingToCromaSubsampling(0), ioJPEG_NONE);
    for (int high : {2, 3, 4})
        EXPECT_EQ(JpegSamplingToCromaSubsampling(high), ioJPEG_HIGH) << high;
    // Here the fallback is ioJPEG_MEDIUM, which also takes in 1 and negative values.
    for (int other : {1, 5, -1})
        EXPECT_EQ(JpegSamplingToCromaSubsampling(other), ioJPEG_MEDIUM) << other;
}

}  // namespace
}  // namespace brv
