/*
 * Checks how picture files become 24-bit bitmaps in the working colour space, and how the helpers
 * around that save, fit and free things. The loading tests write a noise bitmap to memory with
 * chosen parameters, then read the file twice: once as the codec delivers it and once through
 * LoadBitmapFromStream. The first reading, converted directly where a conversion is due, gives the
 * expected pixels. The fixture sets up the global profiles before each test and frees them
 * afterwards, so tests must leave those globals valid.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "ColourVariablesFixture.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"
#include "qel/CMM.LCMS.h"

namespace brv {
namespace {

using namespace cmmtest;
using namespace iccprofiles;

class ImageLoadTest : public TColourVariablesTest {
protected:
    // A picture file of the bitmap in the format with the parameters set by prepare.
    static QByteArray Encode(TIEBitmap& bitmap, int32_t fileType,
                             const std::function<void(TIOParams&)>& prepare) {
        TImageEnIO io(&bitmap);
        prepare(io.Params());
        TBytesStream stream;
        io.SaveToStream(stream, fileType);
        return stream.Bytes();
    }
    // The picture as the codec delivers it in its own pixel format, without any conversion.
    static void Decode(const QByteArray& file, TIEBitmap& bitmap) {
        // The bitmap is an out parameter because ASSERT_TRUE needs a function returning void. A
        // failure here leaves only this helper; the calling test goes on.
        TImageEnIO io(&bitmap);
        io.NativePixelFormat = true;
        TBytesStream stream(file);
        ASSERT_TRUE(io.LoadFromStream(stream)) << qPrintable(io.LastError());
    }
    // fileType goes in as a hint and comes back as the type found, so callers reset it before each
    // load. A null target means that the picture is not converted.
    static void Load(const QByteArray& file, TIEBitmap& bitmap, TColorProfile* target, int32_t& fileType) {
        TBytesStream stream(file);
        EXPECT_TRUE(LoadBitmapFromStream(bitmap, stream, target, fileType));
    }
};

TEST_F(ImageLoadTest, ColourVariablesAtStart) {
    ASSERT_NE(WorkingProfile, nullptr);
    EXPECT_EQ(WorkingProfile->Name(), QStringLiteral("sRGB IEC61966-2.1"));
    EXPECT_EQ(AdobeRGBProfile->Name(), QStringLiteral("Adobe RGB compatible"));
    // These are the same object, not equal copies, which is why freeing one of these pointers must
    // not delete it.
    EXPECT_EQ(DefaultInputProfile, WorkingProfile);
    EXPECT_EQ(OutputProfile, WorkingProfile);
    EXPECT_EQ(OutputTransform, nullptr);
    EXPECT_NE(dynamic_cast<TLCMSColorProfile*>(WorkingProfile), nullptr);
}

// Which profile a picture gets, and whether it is converted, by what the file carries.
TEST_F(ImageLoadTest, ProfileChoice) {
    // The case lambdas capture these arrays by reference, so they have to live until the loop over
    // the cases has ended.
    const QByteArray adobe = AdobeRGBCompatibleProfile(2.1, {{"en", "US", "Adobe"}});
    const QByteArray gray = GrayProfile(2.1, {{"en", "US", "Gray"}});
    const QByteArray cmyk = CMYKProfile(2.1, {{"en", "US", "CMYK"}});
    const QByteArray working = WorkingProfile->Buffer();
    struct TCase {
        QString what;
        TIEPixelFormat format;  // of the bitmap written
        std::function<void(TIOParams&)> prepare;
        QByteArray convertedFrom;  // the source profile when the picture is converted, else empty
        bool colorManagement = true;
        bool target = true;
    };
    // The two optional trailing values are colorManagement and target. The grey case starts from
    // an RGB bitmap and becomes grey only in the file, through JPEG_ColorSpace. The colour space 0
    // case sets just the orientation and leaves EXIF_ColorSpace at its default.
    std::vector<TCase> cases = {
        {"no profile, no EXIF", ie24RGB, [](TIOParams&) {}, {}},
        {"EXIF colour space 1",
         ie24RGB,
         [](TIOParams& p) { p.EXIF_HasEXIFData = true, p.EXIF_ColorSpace = 1; },
         {}},
        {"EXIF colour space 0 (Adobe RGB)", ie24RGB,
         [](TIOParams& p) { p.EXIF_HasEXIFData = true, p.EXIF_Orientation = 1; }, adobe},
        {"EXIF colour space 2",
         ie24RGB,
         [](TIOParams& p) { p.EXIF_HasEXIFData = true, p.EXIF_ColorSpace = 2; },
         {}},
        {"embedded Adobe RGB", ie24RGB, [&](TIOParams& p) { p.InputICCProfile = adobe; }, adobe},
        {"embedded profile beats EXIF", ie24RGB,
         [&](TIOParams& p) { p.InputICCProfile = adobe, p.EXIF_HasEXIFData = true, p.EXIF_ColorSpace = 1; },
         adobe},
        {"grey profile on a grey picture is dropped",
         ie24RGB,
         [&](TIOParams& p) { p.InputICCProfile = gray, p.JPEG_ColorSpace = ioJPEG_GRAYLEV; },
         {}},
        {"CMYK profile on a CMYK picture", ieCMYK,
         [&](TIOParams& p) { p.InputICCProfile = cmyk, p.JPEG_ColorSpace = ioJPEG_CMYK; }, cmyk},
        {"RGB profile on a CMYK picture is dropped",
         ieCMYK,
         [&](TIOParams& p) { p.InputICCProfile = adobe, p.JPEG_ColorSpace = ioJPEG_CMYK; },
         {}},
        {"colour management off", ie24RGB, [&](TIOParams& p) { p.InputICCProfile = adobe; }, {}, false},
        {"no target profile", ie24RGB, [&](TIOParams& p) { p.InputICCProfile = adobe; }, {}, true, false},
    };
    // A profile with the primaries of Adobe RGB but named as the working space counts as the working space.
    for (const QString& name : SRGBProfileNames) {
        // Captured by value below, since this array ends with each pass. Its primaries differ from
        // the working space, so a conversion would change the pixels; unchanged pixels show that
        // the name decided.
        const QByteArray named = AdobeRGBCompatibleProfile(4.3, {{"en", "US", name}});
        cases.push_back({"named " + name, ie24RGB, [named](TIOParams& p) { p.InputICCProfile = named; }, {}});
    }
    for (const TCase& c : cases) {
        TIEBitmap picture(23, 17, c.format);
        FillNoise(picture, 11);
        const QByteArray file = Encode(picture, ioJPEG, c.prepare);
        // JPEG is lossy, so the loaded pixels are compared with this decoded copy and not with the
        // bitmap that was written.
        TIEBitmap plain;
        Decode(file, plain);
        // Set in every pass, so the case that turns it off does not affect those after it;
        // TearDown turns it on again.
        ColorManagement = c.colorManagement;
        TIEBitmap loaded;
        int32_t fileType = 0;
        Load(file, loaded, c.target ? WorkingProfile : nullptr, fileType);
        EXPECT_EQ(fileType, ioJPEG) << qPrintable(c.what);
        ASSERT_EQ(loaded.PixelFormat(), ie24RGB) << qPrintable(c.what);
        if (c.convertedFrom.isEmpty()) {
            // Without a profile conversion a grey or CMYK picture must still end as 24-bit RGB, by
            // the bitmap's own format change.
            plain.SetPixelFormat(ie24RGB);
            EXPECT_EQ(PixelBytes(loaded), PixelBytes(plain)) << qPrintable(c.what);
        } else {
            // The layout has to match the decoded bytes in memory: CMYK with reversed ink values,
            // otherwise blue first.
            const cmsUInt32Number in = plain.PixelFormat() == ieCMYK ? TYPE_CMYK_8_REV : TYPE_BGR_8;
            EXPECT_EQ(PixelBytes(loaded),
                      DirectConversion(c.convertedFrom, working, plain, in, TYPE_BGR_8, 3))
                << qPrintable(c.what);
        }
    }
}

// A 16-bit RGB photo and an RGB photo with transparency, each with an embedded profile: converted, the
// transparency kept.
TEST_F(ImageLoadTest, DeepAndTransparentPicturesWithAProfile) {
    const QByteArray adobe = AdobeRGBCompatibleProfile(2.1, {{"en", "US", "Adobe"}});
    for (bool alpha : {false, true}) {
        // One property per pass: 48-bit without transparency, then 24-bit with it.
        TIEBitmap picture(19, 7, alpha ? ie24RGB : ie48RGB);
        FillNoise(picture, 5);
        if (alpha) {
            FillNoise(*picture.AlphaChannel(), 6);
        }
        const QByteArray file = Encode(picture, ioTIFF, [&](TIOParams& p) { p.InputICCProfile = adobe; });
        TIEBitmap plain;
        Decode(file, plain);
        // If the file had lost the depth, the input layout chosen below would misread the pixels.
        ASSERT_EQ(plain.PixelFormat(), picture.PixelFormat());
        TIEBitmap loaded;
        int32_t fileType = ioTIFF;
        Load(file, loaded, WorkingProfile, fileType);
        ASSERT_EQ(loaded.PixelFormat(), ie24RGB);
        // 48-bit pixels are stored red first, unlike the 24-bit ones.
        const cmsUInt32Number in = alpha ? TYPE_BGR_8 : TYPE_RGB_16;
        EXPECT_EQ(PixelBytes(loaded),
                  DirectConversion(adobe, WorkingProfile->Buffer(), plain, in, TYPE_BGR_8, 3))
            << "alpha " << alpha;
        ASSERT_EQ(loaded.HasAlphaChannel(), alpha);
        if (alpha) {
            EXPECT_EQ(PixelBytes(*loaded.AlphaChannel()), PixelBytes(*picture.AlphaChannel()));
        }
    }
}

TEST_F(ImageLoadTest, OrientationTypesAndFailures) {
    TIEBitmap picture(8, 4, ie24RGB);
    FillNoise(picture, 2);
    // Orientation 6 asks for a quarter turn, so the 8 x 4 picture must load as 4 x 8.
    const QByteArray turned =
        Encode(picture, ioJPEG, [](TIOParams& p) { p.EXIF_HasEXIFData = true, p.EXIF_Orientation = 6; });
    TIEBitmap loaded;
    int32_t fileType = 0;
    Load(turned, loaded, WorkingProfile, fileType);
    EXPECT_EQ(loaded.Width(), 4);
    EXPECT_EQ(loaded.Height(), 8);

    // A PNG arrives as 24-bit RGB even when it is grey.
    TIEBitmap grey(5, 5, ie8g);
    FillNoise(grey, 3);
    const QByteArray png = Encode(grey, ioPNG, [](TIOParams&) {});
    // The previous load left ioJPEG here, which would be a wrong hint for a PNG.
    fileType = 0;
    Load(png, loaded, WorkingProfile, fileType);
    EXPECT_EQ(fileType, ioPNG);
    EXPECT_EQ(loaded.PixelFormat(), ie24RGB);

    // Junk must give the same message whether the type has to be detected or the caller names one.
    for (int32_t type : {ioUnknown, ioJPEG}) {
        TBytesStream junk(QByteArray(100, 'x'));
        fileType = type;
        try {
            LoadBitmapFromStream(loaded, junk, WorkingProfile, fileType);
            FAIL() << "no exception for type " << type;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Error reading image"));
        }
    }
}

TEST_F(ImageLoadTest, FilesAndSaving) {
    TIEBitmap picture(6, 3, ie24RGB);
    FillNoise(picture, 9);
    const QString png = FFolder.Path() + QStringLiteral("/picture.png");
    SaveBitmapToFile(picture, png);
    auto loaded = CreateBitmapFromFile(png);
    EXPECT_EQ(PixelBytes(*loaded), PixelBytes(picture));
    int32_t fileType = 0;
    TIEBitmap again;
    EXPECT_TRUE(LoadBitmapFromFile(again, png, WorkingProfile, fileType));
    EXPECT_EQ(fileType, ioPNG);

    const QString empty = FFolder.Path() + QStringLiteral("/empty.png");
    // Saving an empty bitmap raises nothing and creates no file, so the load below fails on
    // opening.
    SaveBitmapToFile(TIEBitmap(), empty);
    EXPECT_FALSE(QFile::exists(empty));
    EXPECT_THROW(CreateBitmapFromFile(empty), EStreamError);
}

// 300 x 100 scales by 0.6 to 180 x 60, leaving 30 rows above and below. 100 x 80 scales by 1.5 to
// 150 x 120, leaving 15 columns on each side.
TEST_F(ImageLoadTest, FitBitmapToBox) {
    struct TCase {
        int srcWidth, srcHeight, angle;
        int width, height;  // of the result
        int bandX, bandY;   // black border on each side
    } cases[] = {
        {300, 200, 0, 180, 120, 0, 0},   // fills the box
        {200, 300, 0, 120, 180, 0, 0},   // portrait: the box sides are exchanged
        {200, 300, 90, 180, 120, 0, 0},  // then turned
        {300, 100, 0, 180, 120, 0, 30},  // bands above and below
        {100, 80, 0, 180, 120, 15, 0},   // bands left and right
    };
    for (const TCase& c : cases) {
        TIEBitmap source(c.srcWidth, c.srcHeight, ie24RGB);
        // A white source makes any black pixel part of the border.
        source.Fill(RGBToColor(255, 255, 255));
        auto fitted = FitBitmapToBox(source, 180, 120, c.angle);
        ASSERT_EQ(fitted->PixelFormat(), ie24RGB);
        ASSERT_EQ(fitted->Width(), c.width) << c.srcWidth << "x" << c.srcHeight;
        ASSERT_EQ(fitted->Height(), c.height) << c.srcWidth << "x" << c.srcHeight;
        const TRGB black{0, 0, 0};
        EXPECT_EQ(fitted->Pixel(0, 0) == black, c.bandX > 0 || c.bandY > 0);
        EXPECT_EQ(fitted->Pixel(c.width / 2, c.height / 2), (TRGB{255, 255, 255}));
        // The first pixel inside the bands need only differ from black, not be pure white.
        EXPECT_NE(fitted->Pixel(c.bandX, c.bandY), black);
    }
}

TEST_F(ImageLoadTest, FreeingNeverFreesTheGlobals) {
    struct TTracked : TColorProfile {
        explicit TTracked(bool& deleted) : Deleted(deleted) {}
        ~TTracked() override { Deleted = true; }
        bool& Deleted;
    };
    for (TColorProfile* global : {WorkingProfile, AdobeRGBProfile, DefaultInputProfile, OutputProfile}) {
        // A copy, so that the call clears this variable and leaves the global pointer set.
        TColorProfile* variable = global;
        FreeColorProfile(variable);
        EXPECT_EQ(variable, nullptr);
        EXPECT_EQ(global->Buffer().isEmpty(), false);  // still alive
    }
    bool deleted = false;
    TColorProfile* own = new TTracked(deleted);
    FreeColorProfile(own);
    EXPECT_EQ(own, nullptr);
    EXPECT_TRUE(deleted);

    auto transform = TColorTransform::Create(AdobeRGBProfile, WorkingProfile, TRenderIntent::Perceptual, 10);
    // The smart pointer still owns the transform; the global only borrows it, which is enough for
    // FreeColorTransform to spare it.
    OutputTransform = transform.get();
    TColorTransform* variable = OutputTransform;
    FreeColorTransform(variable);
    EXPECT_EQ(variable, nullptr);
    EXPECT_EQ(OutputTransform->InputProfile(), AdobeRGBProfile);  // still alive
    // Cleared first, so that the transform no longer counts as global and TearDown finds no
    // dangling pointer.
    OutputTransform = nullptr;
    // Ownership is released because FreeColorTransform now deletes the object; keeping it would
    // delete it twice.
    TColorTransform* mine = transform.release();
    FreeColorTransform(mine);
    EXPECT_EQ(mine, nullptr);
}

}  // namespace
}  // namespace brv
