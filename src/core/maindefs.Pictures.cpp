/*
 * Decodes pictures into 24-bit RGB bitmaps, converts their colours to the output profile, and fits
 * and saves bitmaps. The file and stream loaders end in the LoadBitmapFromStream that takes a
 * reduction, which detects the format, decodes, turns by EXIF orientation, converts colours and
 * then forces the pixel format. CreateColorVariables must run before colour-managed loads, because
 * they recognise shared profiles by comparing pointers with the globals. The same comparisons
 * decide ownership: the two release functions delete only what no global holds.
 */
#include "core/maindefs.Pictures.h"

#include <algorithm>

#include "core/ObjectStorage.Bitmap.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "platform/imagepack/IEExif.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"

namespace brv {

// After CreateColorVariables, WorkingProfile, DefaultInputProfile and OutputProfile point to one
// object, so it may be deleted through only one of them.
TColorProfile* WorkingProfile = nullptr;
TColorProfile* AdobeRGBProfile = nullptr;
TColorProfile* DefaultInputProfile = nullptr;
TColorProfile* OutputProfile = nullptr;
TColorTransform* OutputTransform = nullptr;

namespace {

void ConvertToOutputProfile(TIEBitmap& ABitmap, const TIOParams& AParams, TColorProfile* ATargetProfile) {
    TColorVariablesGuard load;
    load.Profile = PictureSourceProfile(AParams);
    // An embedded sRGB profile is a separate object; putting WorkingProfile in its place lets the
    // pointer comparisons below see that no conversion is needed.
    if (load.Profile != nullptr && load.Profile != WorkingProfile &&
        SRGBProfileNames.contains(load.Profile->Name())) {
        FreeColorProfile(load.Profile);
        load.Profile = WorkingProfile;
    }
    // A profile that does not fit, such as a CMYK one on RGB pixels, is dropped. The transform
    // then stays null and the pixels keep their decoded values.
    if (load.Profile != nullptr && !ProfileSuitsPixelFormat(*load.Profile, ABitmap.PixelFormat())) {
        FreeColorProfile(load.Profile);
    }
    // This borrows the shared transform, which the guard clears without deleting. It is null when
    // both profiles are one object, and then nothing is translated.
    if (load.Profile == DefaultInputProfile && ATargetProfile == OutputProfile) {
        load.Transform = OutputTransform;
    } else if (load.Profile != ATargetProfile && load.Profile != nullptr) {
        load.Transform =
            TColorTransform::Create(load.Profile, OutputProfile, TRenderIntent(ColorIntent), ColorFlags)
                .release();
    }
    if (load.Transform != nullptr) {
        load.Transform->TranslateBitmap(ABitmap, ie24RGB);
    }
}

}  // namespace

bool ProfileSuitsPixelFormat(const TColorProfile& AProfile, TIEPixelFormat APixelFormat) {
    switch (APixelFormat) {
        case ie24RGB:
        case ie48RGB:
        case ie32RGB:
            return AProfile.DataColorSpace() == TColorSpaceEnum::RGB;
        case ieCMYK:
            return AProfile.DataColorSpace() == TColorSpaceEnum::CMYK;
        default:
            return false;
    }
}

TColorProfile* PictureSourceProfile(const TIOParams& AParams) {
    if (!AParams.InputICCProfile.isEmpty()) {
        // Only this branch returns a new object; the others hand out globals or null. Callers need
        // not tell them apart if they release through FreeColorProfile.
        auto profile = TColorProfile::Create();
        profile->Assign(AParams.InputICCProfile);
        return profile.release();
    }
    if (AParams.EXIF_HasEXIFData) {
        switch (AParams.EXIF_ColorSpace) {
            case 1:
                return WorkingProfile;
            case 0:
                return AdobeRGBProfile;
            default:
                return nullptr;
        }
    }
    return DefaultInputProfile;
}

void CreateColorVariables() {
    // The back-end has to be chosen first, since CurrentCMM supplies the profile classes used
    // below.
    SetCurrentCMM(TCMMEnum::LCMS, true);
    const QString profiles = InstallFolder + QStringLiteral("/Profiles/");
    CurrentCMM()->InstallColorProfile(profiles + QStringLiteral("sRGB_v4_ICC_preference.icc"));
    CurrentCMM()->InstallColorProfile(profiles + QStringLiteral("AdobeRGB1998.icc"));
    auto working = CurrentCMM()->ColorProfileClass().Create();
    working->LoadFromFile(profiles + QStringLiteral("sRGB_v4_ICC_preference.icc"));
    auto adobe = TColorProfile::AdobeRGB(CurrentCMM()->ColorProfileClass());
    // The globals are assigned only after both profiles exist, so an exception while loading
    // leaves them unchanged and the local owners free what was created.
    WorkingProfile = working.release();
    AdobeRGBProfile = adobe.release();
    DefaultInputProfile = WorkingProfile;
    OutputProfile = WorkingProfile;
    if (OutputProfile != WorkingProfile) {
        OutputTransform = CurrentCMM()
                              ->ColorTransformClass()
                              .Create(WorkingProfile, OutputProfile, TRenderIntent(ColorIntent), ColorFlags)
                              .release();
    }
}

void FreeColorVariables() {
    // The aliases go first, while WorkingProfile still marks their object as shared. After the
    // loop, releasing OutputProfile would delete that object a second time.
    FreeColorProfile(DefaultInputProfile);
    FreeColorProfile(OutputProfile);
    for (TColorProfile** global : {&WorkingProfile, &AdobeRGBProfile}) {
        TColorProfile* profile = *global;
        *global = nullptr;
        delete profile;
    }
    TColorTransform* transform = OutputTransform;
    OutputTransform = nullptr;
    delete transform;
}

void FreeColorProfile(TColorProfile*& AProfile) {
    TColorProfile* profile = AProfile;
    // Clearing comes before the comparison so that a global can be passed itself: its own variable
    // no longer protects the object, but another global holding it still does.
    AProfile = nullptr;
    if (profile != WorkingProfile && profile != AdobeRGBProfile && profile != DefaultInputProfile &&
        profile != OutputProfile) {
        delete profile;
    }
}

void FreeColorTransform(TColorTransform*& ATransform) {
    TColorTransform* transform = ATransform;
    ATransform = nullptr;
    if (transform != OutputTransform) {
        delete transform;
    }
}

bool LoadBitmapFromStream(TIEBitmap& ABitmap, TStream& AStream, TColorProfile* ATargetProfile,
                          int32_t& AFileType) {
    return LoadBitmapFromStream(ABitmap, AStream, ATargetProfile, AFileType, 0);
}

bool LoadBitmapFromStream(TIEBitmap& ABitmap, TStream& AStream, TColorProfile* ATargetProfile,
                          int32_t& AFileType, int AReduction) {
    const bool colorManagement = ColorManagement && ATargetProfile != nullptr;
    if (AFileType == ioUnknown) {
        AFileType = FindStreamFormat(AStream);
    }
    // The caller receives the replaced type too, as AFileType is a reference.
    if (AFileType == ioPATT) {
        AFileType = ioPSD;
    }
    // The raw dump bypasses the codec, so it gets neither EXIF orientation nor colour conversion.
    if (AFileType == ioRAWDump) {
        LoadRAWFromStream(ABitmap, AStream);
    } else {
        TImageEnIO io(&ABitmap);
        io.NativePixelFormat = AFileType != ioPNG && AFileType != ioRAW;
        io.Params().RAW_UseAutoWB = true;
        io.Params().RAW_UseCameraWB = true;
        io.Params().RAW_AutoAdjustColors = true;
        static constexpr TIOJPEGScale kScales[] = {ioJPEG_FULLSIZE, ioJPEG_HALF, ioJPEG_QUARTER,
                                                   ioJPEG_EIGHTH};
        // The clamp keeps the index inside the table: 2 picks a quarter, so a 4000 x 3000 JPEG
        // decodes to 1000 x 750, while 5 counts as 3 and -1 as 0.
        io.Params().JPEG_Scale = kScales[std::clamp(AReduction, 0, 3)];
        const bool known = AFileType != ioUnknown;
        if (!(known ? io.LoadFromStreamFormat(AStream, AFileType) : io.LoadFromStream(AStream)) ||
            io.Aborting()) {
            throw EIEImageError(QStringLiteral("Error reading image"));
        }
        if (!known) {
            AFileType = io.Params().FileType;
        }
        // PictureSizeFromStream uses the same type test before it exchanges the sides; the two
        // must agree, or the announced size would not match the loaded bitmap.
        if (AFileType < 10000 && AFileType != ioRAW) {
            IEAdjustOrientation(ABitmap, io.Params().EXIF_Orientation);
        }
        // Conversion precedes the change to 24-bit RGB below, because a CMYK profile is accepted
        // only while the pixels are still CMYK.
        if (colorManagement) {
            ConvertToOutputProfile(ABitmap, io.Params(), ATargetProfile);
        }
    }
    if (ABitmap.PixelFormat() != ie24RGB) {
        ABitmap.SetPixelFormat(ie24RGB);
    }
    return true;
}

bool PictureSizeFromStream(TStream& AStream, int32_t& AFileType, int& AWidth, int& AHeight) {
    const int64_t start = AStream.Position();
    if (AFileType == ioUnknown) {
        AFileType = FindStreamFormat(AStream);
        AStream.SetPosition(start);
    }
    if (AFileType == ioPATT) {
        AFileType = ioPSD;
    }
    if (AFileType == ioUnknown || AFileType == ioRAWDump) {
        return false;
    }
    TImageEnIO io;
    const bool read = io.ParamsFromStreamFormat(AStream, AFileType) && !io.Aborting();
    // Restored before the result is tested, so the position is kept on failure as well.
    AStream.SetPosition(start);
    if (!read) {
        return false;
    }
    const TIOParams& params = io.Params();
    const bool full = AFileType == ioJPEG && params.OriginalWidth > 0 && params.OriginalHeight > 0;
    AWidth = full ? params.OriginalWidth : params.Width;
    AHeight = full ? params.OriginalHeight : params.Height;
    // EXIF orientations 5 to 8 include a quarter turn, so a 4000 x 3000 picture with orientation 6
    // is reported as 3000 x 4000.
    if (AFileType < 10000 && AFileType != ioRAW && params.EXIF_Orientation >= 5) {
        std::swap(AWidth, AHeight);
    }
    return AWidth > 0 && AHeight > 0;
}

bool LoadBitmapFromFile(TIEBitmap& ABitmap, const QString& AFileName, TColorProfile* ATargetProfile,
                        int32_t& AFileType) {
    TFileStream stream(AFileName, fmOpenRead | fmShareExclusive);
    return LoadBitmapFromStream(ABitmap, stream, ATargetProfile, AFileType);
}

std::unique_ptr<TIEBitmap> CreateBitmapFromFile(const QString& AFileName) {
    auto bitmap = std::make_unique<TIEBitmap>();
    int32_t fileType = ioUnknown;
    LoadBitmapFromFile(*bitmap, AFileName, WorkingProfile, fileType);
    return bitmap;
}

std::unique_ptr<TIEBitmap> FitBitmapToBox(const TIEBitmap& ASource, int AWidth, int AHeight, int AAngle) {
    int w = AWidth;
    int h = AHeight;
    if (ASource.Height() > ASource.Width()) {
        std::swap(w, h);
    }
    // The full width is tried first, and the height takes over if the result is too tall: 3000 x
    // 2000 into 600 x 300 gives 600 x 400, hence 450 x 300, with 75 black pixels left on either
    // side.
    int width = w;
    int height = MulDiv(w, ASource.Height(), ASource.Width());
    if (height > h) {
        height = h;
        width = MulDiv(h, ASource.Width(), ASource.Height());
    }
    auto result = std::make_unique<TIEBitmap>(width, height, ie24RGB);
    ResampleBitmap(ASource, *result, rfLanczos3);
    result->Resize(w, h, RGBToColor(0, 0, 0), 255, iehCenter, ievCenter);
    if (AAngle != 0) {
        RotateBitmapFast(*result, -AAngle, false, TRGB{0, 0, 0});
    }
    return result;
}

void SaveBitmapToFile(const TIEBitmap& ABitmap, const QString& AFileName) {
    if (ABitmap.IsEmpty()) {
        return;
    }
    // TImageEnIO takes a non-const bitmap; here it is used only for saving.
    TImageEnIO io(const_cast<TIEBitmap*>(&ABitmap));
    io.SaveToFile(AFileName, -1);
}

}  // namespace brv
