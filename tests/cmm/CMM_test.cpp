/*
 * Runs the colour-management classes through Google Test, from reading profile bytes up to
 * converting bitmaps. Profiles come from three sources: bytes put together by hand for header and
 * description cases, complete profiles built by the iccprofiles functions, and files on disk. The
 * conversion tests load a source and a target profile, join them in a transform and compare the
 * resulting pixels with an independent result or with a copy taken beforehand. The selected
 * back-end and the current folder are process-wide, so the fixture sets both before a test body
 * runs.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "CmmTestUtil.h"
#include "qel/CMM.Classes.h"
#include "qel/CMM.LCMS.h"
#include "qel/CMM.None.h"
#include "rtl/Streams.h"

namespace brv {
namespace {

using namespace cmmtest;
using iccprofiles::TLocalizedText;

// Common ground of the tests. Google Test builds a new fixture object per test, and its members
// exist before SetUp runs, so the folder with the profiles is already current when the back-end is
// selected.
class CMMTest : public ::testing::Test {
protected:
    // Selecting again per test matters because SelectingTheBackEnd leaves the None back-end
    // active. A fatal assertion here makes Google Test skip the test body.
    void SetUp() override { ASSERT_TRUE(SetCurrentCMM(TCMMEnum::LCMS, true)); }
    // Keeps the temporary folder current for the whole test; its destructor puts the former folder
    // back. Relative profile names resolve against it.
    TProfilesFolder FFolder;
};

// ---- The header and the description ----

TEST_F(CMMTest, DescriptionTags) {
    // The accented letter lies outside ASCII, so this text cannot be confused with the ASCII part,
    // and a wrong byte order shows: U+00E9 is 00 E9 in big-endian and E9 00 in little-endian
    // order.
    const QString name = QStringLiteral("Perfil \u00e9xito");
    // The damaged cases aim at bounds. "ascii" cut to 18 bytes ends right after its terminator (12
    // + 5 + 1), before the Unicode fields. The mluc tag cut to 20 bytes keeps 4 of its record's
    // 12. The tag offset 0xFFFFFFF0 plus the tag's 94 bytes would wrap to 78 in 32-bit arithmetic
    // and look as if it were inside the file. The "text" tag passes its length of 11 because it
    // contains zero bytes.
    struct TCase {
        const char* what;
        QByteArray icc;
        QString expected;
    } cases[] = {
        {"ASCII only", HandProfile("RGB ", TextDescTag("Plain ASCII")), "Plain ASCII"},
        {"ASCII and big-endian Unicode",
         HandProfile("RGB ", TextDescTag("ascii", "\xFE\xFF" + Utf16(name, true))), name},
        {"ASCII and little-endian Unicode",
         HandProfile("RGB ", TextDescTag("ascii", "\xFF\xFE" + Utf16(name, false))), name},
        {"Unicode without byte-order mark keeps ASCII",
         HandProfile("RGB ", TextDescTag("ascii", Utf16(name, true))), "ascii"},
        {"mluc en-US", HandProfile("RGB ", MlucTag({{"enUS", name}})), name},
        {"mluc US-en", HandProfile("RGB ", MlucTag({{"USen", name}})), name},
        {"mluc only es-ES: the first record", HandProfile("RGB ", MlucTag({{"esES", "Espa\u00f1ol"}})),
         QStringLiteral("Espa\u00f1ol")},
        {"mluc es-ES then en-US: en-US",
         HandProfile("RGB ", MlucTag({{"esES", "Espanol"}, {"enUS", "English"}})), "English"},
        // Damaged descriptions give an empty name.
        {"desc reserved word set", HandProfile("RGB ", TextDescTag("x", {}, 1)), ""},
        {"desc ASCII count past the end", HandProfile("RGB ", TextDescTag("x", {}, 0, 0x7FFFFFF0)), ""},
        {"desc cut after the ASCII text", HandProfile("RGB ", TextDescTag("ascii").left(18)), ""},
        {"mluc record size 16", HandProfile("RGB ", MlucTag({{"enUS", "x"}}, 16)), ""},
        {"mluc text past the end", HandProfile("RGB ", MlucTag({{"enUS", "x"}}, 12, 0xFFFFFF00)), ""},
        {"mluc record count past the end", HandProfile("RGB ", MlucTag({{"enUS", "x"}}).left(20)), ""},
        {"tag offset past the end", HandProfile("RGB ", TextDescTag("x"), 0xFFFFFFF0), ""},
        {"other tag type keeps the name", HandProfile("RGB ", QByteArray("text\0\0\0\0abc", 11)), ""},
    };
    // A new profile per case starts without a name, so an empty result cannot be hidden by the
    // name of the case before.
    for (const TCase& c : cases) {
        TLCMSColorProfile profile;
        profile.LoadFromBuffer(c.icc);
        EXPECT_EQ(profile.Name(), c.expected) << c.what;
    }
}

// Checks the fields at fixed header positions: the version at byte 8, the data colour space at 16
// and the connection space at 20.
TEST_F(CMMTest, HeaderFields) {
    // Signatures are compared on all four bytes: "RGB" with a blank is known, "RGB" with a zero
    // byte is not. An unrecognised space such as GRAY gives Null and raises nothing.
    struct TCase {
        const char* space;
        TColorSpaceEnum expected;
    } cases[] = {{"RGB ", TColorSpaceEnum::RGB},  {"CMYK", TColorSpaceEnum::CMYK},
                 {"XYZ ", TColorSpaceEnum::XYZ},  {"Lab ", TColorSpaceEnum::Lab},
                 {"GRAY", TColorSpaceEnum::Null}, {"RGB\0", TColorSpaceEnum::Null}};
    for (const TCase& c : cases) {
        TColorProfile profile;
        profile.LoadFromBuffer(HandProfile(c.space, TextDescTag("n")));
        EXPECT_EQ(profile.DataColorSpace(), c.expected) << c.space;
        EXPECT_EQ(profile.ConnectionSpace(), TColorSpaceEnum::XYZ);
        EXPECT_EQ(profile.Version(), 0x02100000);
    }
    // A header cut short and a tag table that claims more tags than there are: what is there is read.
    TColorProfile cut;
    // 18 bytes hold the version (bytes 8 to 11) but just two of the four bytes of the colour space
    // (16 to 19), so the version is read and the space stays Null.
    cut.LoadFromBuffer(HandProfile("CMYK", TextDescTag("n")).left(18));
    EXPECT_EQ(cut.Version(), 0x02100000);
    EXPECT_EQ(cut.DataColorSpace(), TColorSpaceEnum::Null);
    QByteArray manyTags = HandProfile("CMYK", TextDescTag("n"));
    // Sets the top byte of the big-endian tag count, turning 1 into 0x7F000001. The header fields
    // must survive this, while the name stays empty even though the one real tag is intact.
    manyTags[128] = char(0x7F);
    TColorProfile many;
    many.LoadFromBuffer(manyTags);
    EXPECT_EQ(many.DataColorSpace(), TColorSpaceEnum::CMYK);
    EXPECT_EQ(many.Name(), QString());
}

TEST_F(CMMTest, ProfilesMadeByLittleCMS) {
    using namespace iccprofiles;
    // German comes first on purpose: a reader that took the first record would give "Deutsch" for
    // the version 4 profile, where "English" is expected.
    const std::vector<TLocalizedText> localized = {{"de", "DE", QStringLiteral("Deutsch")},
                                                   {"en", "US", QStringLiteral("English")}};
    struct TCase {
        const char* what;
        QByteArray icc;
        QString name;
        TColorSpaceEnum space;
        int major;
    } cases[] = {
        {"v4 sRGB", SRGBProfile(4.3, {{"en", "US", "sRGB IEC61966-2.1"}}), "sRGB IEC61966-2.1",
         TColorSpaceEnum::RGB, 4},
        {"v2 Adobe RGB", AdobeRGBCompatibleProfile(2.1, {{"en", "US", "Adobe"}}), "Adobe",
         TColorSpaceEnum::RGB, 2},
        {"v4 localised grey", GrayProfile(4.3, localized), "English", TColorSpaceEnum::Null, 4},
        // A version 2 description holds one language: Little CMS writes the first.
        {"v2 CMYK", CMYKProfile(2.1, localized), "Deutsch", TColorSpaceEnum::CMYK, 2},
    };
    for (const TCase& c : cases) {
        auto profile = TColorProfile::Create();
        profile->LoadFromBuffer(c.icc);
        EXPECT_EQ(profile->Name(), c.name) << c.what;
        EXPECT_EQ(profile->DataColorSpace(), c.space) << c.what;
        // The major version is the top byte: 0x02100000 >> 24 is 2.
        EXPECT_EQ(profile->Version() >> 24, c.major) << c.what;
        // One expression covers both directions: true for the sRGB case, false for the other
        // three.
        EXPECT_EQ(profile->IsSRGB(), c.name == QLatin1String("sRGB IEC61966-2.1")) << c.what;
    }
}

// ---- Loading and comparing ----

TEST_F(CMMTest, LoadFromFileTakesBareNamesFromTheProfilesFolder) {
    // The name has no folder, so it is looked up in "Profiles" below the current folder, and
    // FileName reports that relative path.
    auto bare = TColorProfile::Create(QStringLiteral("AdobeRGB1998.icc"));
    EXPECT_EQ(bare->FileName(), QStringLiteral("Profiles/AdobeRGB1998.icc"));
    EXPECT_EQ(bare->Name(), QStringLiteral("Adobe RGB compatible"));
    auto path = TColorProfile::Create(FFolder.Path() + QStringLiteral("/Profiles/AdobeRGB1998.icc"));
    // The two objects were loaded through different paths, a relative and an absolute one, yet
    // must count as equal.
    EXPECT_TRUE(path->IsEqual(bare.get()));
    auto other = TColorProfile::sRGB();
    EXPECT_EQ(other->Name(), QStringLiteral("sRGB IEC61966-2.1"));
    EXPECT_FALSE(other->IsEqual(bare.get()));
    EXPECT_TRUE(other->IsEqual(other.get()));
    // Comparing with null is allowed and gives false; two profiles without data, below, are equal.
    EXPECT_FALSE(other->IsEqual(nullptr));
    TColorProfile empty1, empty2;
    EXPECT_TRUE(empty1.IsEqual(&empty2));
    EXPECT_THROW(TColorProfile::Create(QStringLiteral("missing.icc")), EStreamError);
}

TEST_F(CMMTest, LoadFromStreamAndMemory) {
    const QByteArray icc = HandProfile("RGB ", TextDescTag("stream"));
    // Two stray bytes in front of the profile make the start position and the byte count matter.
    TBytesStream stream(QByteArray("xx") + icc);
    TColorProfile whole;
    // A count of 0 means the whole stream, so the buffer is two bytes longer than the profile.
    whole.LoadFromStream(stream, 0);
    EXPECT_EQ(whole.Buffer().size(), icc.size() + 2);
    // Steps over the stray bytes, so that exactly icc.size() bytes remain. The position has to be
    // set again before the next read, because loading moves it.
    stream.SetPosition(2);
    TColorProfile part;
    part.LoadFromStream(stream, icc.size());
    EXPECT_EQ(part.Name(), QStringLiteral("stream"));
    stream.SetPosition(2);
    // One byte more than the stream still holds must raise an error rather than give a shortened
    // profile.
    EXPECT_THROW(part.LoadFromStream(stream, icc.size() + 1), EReadError);

    TColorProfile memory;
    memory.Assign(icc);
    QByteArray back;
    memory.AssignTo(back);
    EXPECT_EQ(back, icc);
}

// The shipped profiles written by the build.
TEST_F(CMMTest, ShippedProfiles) {
    // An absolute folder, so these files are read and not the fixture's. The Adobe RGB name
    // confirms it: the fixture's file of the same file name is called "Adobe RGB compatible".
    const QString folder = QStringLiteral(BRV_TEST_SHARE_DIR "/Profiles/");
    struct TCase {
        const char* file;
        QString name;
        int major;
    } cases[] = {{"sRGB_v4_ICC_preference.icc", "sRGB IEC61966-2.1", 4},
                 {"sRGB Color Space Profile.icm", "sRGB IEC61966-2.1", 2},
                 {"AdobeRGB1998.icc", "Compatible with Adobe RGB (1998)", 2}};
    for (const TCase& c : cases) {
        auto profile = TColorProfile::Create(folder + QLatin1String(c.file));
        EXPECT_EQ(profile->Name(), c.name) << c.file;
        EXPECT_EQ(profile->Version() >> 24, c.major) << c.file;
        EXPECT_EQ(profile->DataColorSpace(), TColorSpaceEnum::RGB) << c.file;
        // The cast relies on the LCMS back-end chosen in SetUp, which makes Create return this
        // class. A handle that is not null means Little CMS could open the profile.
        EXPECT_EQ(static_cast<TLCMSColorProfile*>(profile.get())->Handle() != nullptr, true) << c.file;
    }
}

// ---- Back-ends ----

TEST_F(CMMTest, SelectingTheBackEnd) {
    // Kept to show below that a refused selection leaves the very same object in place.
    TCMM* lcms = CurrentCMM();
    EXPECT_NE(dynamic_cast<TLCMS*>(lcms), nullptr);
    EXPECT_FALSE(SetCurrentCMM(TCMMEnum::Adobe, false));
    EXPECT_FALSE(SetCurrentCMM(TCMMEnum::Microsoft, true));
    EXPECT_EQ(CurrentCMM(), lcms);
    EXPECT_NE(dynamic_cast<TLCMSColorProfile*>(TColorProfile::Create().get()), nullptr);
    EXPECT_EQ(lcms->GetColorDirectory(), QString());
    EXPECT_TRUE(lcms->InstallColorProfile(QStringLiteral("x.icc")));

    // From here on the factories must return the None classes, for profiles and transforms alike.
    ASSERT_TRUE(SetCurrentCMM(TCMMEnum::None, false));
    EXPECT_NE(dynamic_cast<TNoneColorProfile*>(TColorProfile::Create().get()), nullptr);
    auto profile = TColorProfile::AdobeRGB();
    EXPECT_NE(dynamic_cast<TNoneColorProfile*>(profile.get()), nullptr);
    auto transform = TColorTransform::Create(profile.get(), profile.get(), TRenderIntent::Perceptual, 10);
    EXPECT_NE(dynamic_cast<TNoneColorTransform*>(transform.get()), nullptr);
    // The None transform returns the colour unchanged, including its top byte.
    EXPECT_EQ(transform->TranslateColor(0x80123456), 0x80123456u);
    // No proofing profile was given, so the proofing intent is AbsoluteColorimetric, whatever the
    // rendering intent.
    EXPECT_EQ(transform->ProofingIntent(), TRenderIntent::AbsoluteColorimetric);
    TIEBitmap bitmap(5, 3, ie24RGB);
    FillNoise(bitmap, 1);
    const auto before = PixelBytes(bitmap);
    transform->TranslateBitmap(bitmap, ie24RGB);
    EXPECT_EQ(PixelBytes(bitmap), before);
    try {
        // This back-end cannot convert, so a different target format is an error and not a silent
        // no-op. FAIL returns from the test at once if nothing was thrown.
        transform->TranslateBitmap(bitmap, ie8g);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("TColorTransform.Apply() source and target pixel format differs"));
    }
}

TEST_F(CMMTest, LittleCMSMappings) {
    // The three results agree with bit 2 deciding: 10 is 1010 in binary and has it clear, 4 (0100)
    // and 15 (1111) have it set. 0x4000 is the soft-proofing flag of Little CMS.
    EXPECT_EQ(TLCMSColorTransform::MapFlags(10), 0u);
    EXPECT_EQ(TLCMSColorTransform::MapFlags(4), 0x4000u);
    EXPECT_EQ(TLCMSColorTransform::MapFlags(15), 0x4000u);
    EXPECT_EQ(TLCMSColorTransform::MapIntent(TRenderIntent::Saturation), 2u);
    // Little CMS packs a format into bit fields: colour space from bit 16, channels from bit 3,
    // bytes per sample in the low bits. 0x40419 is RGB (4), swapped order (0x400), 3 channels
    // (0x18) and 1 byte, which is BGR. In 0x62021, 0x2000 marks inverted ink values.
    EXPECT_EQ(TLCMSColorTransform::MapPixelFormat(ie8g), 0x30009u);
    EXPECT_EQ(TLCMSColorTransform::MapPixelFormat(ie24RGB), 0x40419u);
    EXPECT_EQ(TLCMSColorTransform::MapPixelFormat(ieCMYK), 0x62021u);
    for (TIEPixelFormat format : {ienull, ie1g}) {
        try {
            TLCMSColorTransform::MapPixelFormat(format);
            FAIL() << "no exception for " << format;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid PixelFormat for lcmsColorTranslation"));
        }
    }
    // A proofing profile that is the source itself gives the plain transform.
    auto profile = TColorProfile::sRGB();
    // Both proofing requests are dropped here: the profile becomes null and the intent
    // AbsoluteColorimetric instead of the Saturation passed in.
    TLCMSColorTransform proof(profile.get(), profile.get(), profile.get(), TRenderIntent::Perceptual,
                              TRenderIntent::Saturation, 4);
    EXPECT_EQ(proof.Proofing(), nullptr);
    EXPECT_EQ(proof.ProofingIntent(), TRenderIntent::AbsoluteColorimetric);
}

// Every conversion the loading path takes, against Little CMS called directly on the same pixels.
TEST_F(CMMTest, ConversionsEqualLittleCMS) {
    using namespace iccprofiles;
    const QByteArray srgb = SRGBProfile(4.3, {{"en", "US", "s"}});
    const QByteArray adobe = AdobeRGBCompatibleProfile(2.1, {{"en", "US", "a"}});
    const QByteArray cmyk = CMYKProfile(2.1, {{"en", "US", "c"}});
    // directIn must describe the bitmap's memory layout for the direct call: 8-bit pixels lie in
    // BGR order, 48-bit ones in RGB order, and CMYK is stored inverted.
    struct TCase {
        const char* what;
        QByteArray from;
        TIEPixelFormat format;
        cmsUInt32Number directIn;
        bool alpha;
    } cases[] = {
        {"Adobe RGB 24-bit", adobe, ie24RGB, TYPE_BGR_8, false},
        {"CMYK", cmyk, ieCMYK, TYPE_CMYK_8_REV, false},
        {"32-bit RGB with alpha", adobe, ie32RGB, TYPE_BGRA_8, true},
        {"48-bit RGB with alpha", adobe, ie48RGB, TYPE_RGB_16, true},
    };
    for (const TCase& c : cases) {
        auto source = TColorProfile::Create();
        source->LoadFromBuffer(c.from);
        auto target = TColorProfile::Create();
        target->LoadFromBuffer(srgb);
        // A 24-bit row of 37 pixels has 111 bytes, not a multiple of four, so a mix-up of row
        // length and pixel length would show.
        TIEBitmap bitmap(37, 11, c.format);
        FillNoise(bitmap, 7);
        if (c.alpha) {
            FillNoise(*bitmap.AlphaChannel(), 8);
        }
        // Has to run before TranslateBitmap, which replaces the bitmap's pixels. The direct call
        // uses the relative colorimetric intent and flags 0; the transform below gets the same
        // intent, and its 10 maps to 0.
        const auto expected = DirectConversion(c.from, srgb, bitmap, c.directIn, TYPE_BGR_8, 3);
        const auto alpha = c.alpha ? PixelBytes(*bitmap.AlphaChannel()) : std::vector<uint8_t>();
        auto transform =
            TColorTransform::Create(source.get(), target.get(), TRenderIntent::RelativeColorimetric, 10);
        transform->TranslateBitmap(bitmap, ie24RGB);
        // Fatal, because PixelBytes takes its row length from the pixel format, and comparing
        // another format would tell nothing.
        ASSERT_EQ(bitmap.PixelFormat(), ie24RGB) << c.what;
        EXPECT_EQ(PixelBytes(bitmap), expected) << c.what;
        // Also guards the access to the alpha channel below.
        ASSERT_EQ(bitmap.HasAlphaChannel(), c.alpha) << c.what;
        if (c.alpha) {
            EXPECT_EQ(PixelBytes(*bitmap.AlphaChannel()), alpha) << c.what;
        }
    }
}

TEST_F(CMMTest, InPlaceConversionOfARegion) {
    auto adobe = TColorProfile::AdobeRGB();
    auto srgb = TColorProfile::sRGB();
    TLCMSColorTransform transform(adobe.get(), srgb.get(), TRenderIntent::Perceptual, 10);

    // 32-bit in place (not a target of TranslateBitmap, so through Apply): the fourth byte passes through;
    // outside the region nothing changes.
    TIEBitmap bitmap(20, 10, ie32RGB);
    FillNoise(bitmap, 3);
    FillNoise(*bitmap.AlphaChannel(), 4);
    TIEBitmap before;
    // Needs pixels of its own, since the conversion writes into its source bitmap.
    before.Assign(bitmap);
    const TRect roi(5, 2, 30, 6);  // reaches past the right edge
    transform.Apply(bitmap, bitmap, roi);
    EXPECT_EQ(PixelBytes(*bitmap.AlphaChannel()), PixelBytes(*before.AlphaChannel()));
    int changedInside = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            // The region is clipped to the bitmap: columns 5 to 19 and rows 2 to 5. The loop
            // already bounds x at 20, so the right edge needs no test.
            const bool inside = x >= 5 && y >= 2 && y < 6;
            const uint8_t* now = bitmap.PixelAddress(x, y);
            const uint8_t* was = before.PixelAddress(x, y);
            EXPECT_EQ(now[3], was[3]);
            if (!inside) {
                EXPECT_EQ(std::memcmp(now, was, 4), 0) << x << "," << y;
            } else {
                changedInside += std::memcmp(now, was, 3) != 0;
            }
        }
    }
    // The clipped region has 15 x 4 = 60 pixels. The limit lies below that because a colour may
    // convert to itself.
    EXPECT_GT(changedInside, 50);

    // Into 32-bit by TranslateBitmap: not a target, nothing happens.
    TIEBitmap rgb(4, 4, ie24RGB);
    FillNoise(rgb, 5);
    const auto rgbBefore = PixelBytes(rgb);
    transform.TranslateBitmap(rgb, ie32RGB);
    EXPECT_EQ(rgb.PixelFormat(), ie24RGB);
    EXPECT_EQ(PixelBytes(rgb), rgbBefore);
}

// Profiles that cannot be used must fail at the conversion, with an exception.
TEST_F(CMMTest, UnreadableProfileRaises) {
    auto bad = TColorProfile::Create();
    // The header and description are well formed, but there is no tag that describes colours, so
    // Little CMS has nothing to build a transform from.
    bad->LoadFromBuffer(HandProfile("RGB ", TextDescTag("bad")));
    auto srgb = TColorProfile::sRGB();
    // Stands outside the EXPECT_THROW: constructing the transform must succeed even with such a
    // profile, and the error comes with the first conversion.
    TLCMSColorTransform transform(bad.get(), srgb.get(), TRenderIntent::Perceptual, 10);
    TIEBitmap bitmap(4, 4, ie24RGB);
    EXPECT_THROW(transform.TranslateBitmap(bitmap, ie24RGB), Exception);
    // A Grey profile into an RGB bitmap: Little CMS refuses the pair.
    auto grey = TColorProfile::Create();
    grey->LoadFromBuffer(iccprofiles::GrayProfile(4.3, {{"en", "US", "g"}}));
    TLCMSColorTransform mismatch(grey.get(), srgb.get(), TRenderIntent::Perceptual, 10);
    EXPECT_THROW(mismatch.TranslateBitmap(bitmap, ie24RGB), Exception);
}

}  // namespace
}  // namespace brv
