// The settings unit's picture routines: the program's colour variables, the one loading path every picture
// takes into a bitmap (format detection, camera-RAW white balance, EXIF orientation, conversion into the
// output colour space, 24-bit RGB), saving a bitmap by its file name, and the release of colour variables
// that never frees the global profiles.
// Threads: the loading and saving routines keep no state and may run on any thread; they only read the
// colour variables, which CreateColorVariables sets on the main thread before any worker starts and
// FreeColorVariables clears after the workers have ended.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIOParams.h"
#include "qel/CMM.Classes.h"
#include "rtl/Streams.h"

namespace brv {

// The working colour space (the install folder's "Profiles/sRGB_v4_ICC_preference.icc"); profiles named in
// SRGBProfileNames count as it.
extern TColorProfile* WorkingProfile;
// Assumed for pictures whose EXIF colour space is 0.
extern TColorProfile* AdobeRGBProfile;
// Assumed for pictures with neither an embedded profile nor EXIF data; the working profile.
extern TColorProfile* DefaultInputProfile;
// Display and output, the target of loading; the working profile.
extern TColorProfile* OutputProfile;
// WorkingProfile to OutputProfile when they are different objects; otherwise none.
extern TColorTransform* OutputTransform;

// Start-up: selects Little CMS, offers the shipped profiles to it and creates the colour variables from
// InstallFolder's "Profiles" (the current folder must be the install folder). Raises when a profile file
// cannot be read.
void CreateColorVariables();
// Shutdown: releases and clears the colour variables.
void FreeColorVariables();

// The profile a picture's pixels are in: its embedded profile (a new profile of the current back-end, the
// caller's to release with FreeColorProfile), else by its EXIF colour space (1 WorkingProfile, 0
// AdobeRGBProfile, any other none), else, without EXIF data, DefaultInputProfile.
TColorProfile* PictureSourceProfile(const TIOParams& AParams);
// Whether a profile describes pixels of the format: RGB profiles 24-bit, 48-bit and 32-bit RGB, CMYK
// profiles CMYK.
bool ProfileSuitsPixelFormat(const TColorProfile& AProfile, TIEPixelFormat APixelFormat);

// Releases a caller's variable: a global profile is only cleared, any other profile freed and cleared.
void FreeColorProfile(TColorProfile*& AProfile);
// The same for transforms: OutputTransform is only cleared.
void FreeColorTransform(TColorTransform*& ATransform);

// Releases a load's own profile and transform (through FreeColorProfile and FreeColorTransform) however the
// load ends.
struct TColorVariablesGuard {
    TColorProfile* Profile = nullptr;
    TColorTransform* Transform = nullptr;
    TColorVariablesGuard() = default;
    TColorVariablesGuard(const TColorVariablesGuard&) = delete;
    TColorVariablesGuard& operator=(const TColorVariablesGuard&) = delete;
    ~TColorVariablesGuard() {
        FreeColorTransform(Transform);
        FreeColorProfile(Profile);
    }
};

// Loads a picture from the stream's position into the bitmap. AFileType 0 asks for detection and receives
// the type found; 10002 is read as type 24, 10001 as the raw dump. With ColorManagement on and a target
// profile given, the picture is converted from its own profile (embedded, else by its EXIF colour space,
// else DefaultInputProfile) into OutputProfile when that profile suits its pixel format. The bitmap always
// ends as 24-bit RGB. Returns True; a picture that cannot be read raises ("Error reading image" when the
// codec gives up).
bool LoadBitmapFromStream(TIEBitmap& ABitmap, TStream& AStream, TColorProfile* ATargetProfile,
                          int32_t& AFileType);
// The same with a JPEG decoded reduced by 2^AReduction (0 to 3) in the decoder: each side is the full
// side divided and rounded up. Other formats ignore AReduction.
bool LoadBitmapFromStream(TIEBitmap& ABitmap, TStream& AStream, TColorProfile* ATargetProfile,
                          int32_t& AFileType, int AReduction);
// The full size of the picture at the stream's position as LoadBitmapFromStream gives it (turned by its EXIF
// orientation), read from the file's header without decoding its pixels; AFileType as there. False when the
// format is unknown or the header cannot be read. The stream's position is kept.
bool PictureSizeFromStream(TStream& AStream, int32_t& AFileType, int& AWidth, int& AHeight);
// Opens the file for reading without sharing and loads it with LoadBitmapFromStream.
bool LoadBitmapFromFile(TIEBitmap& ABitmap, const QString& AFileName, TColorProfile* ATargetProfile,
                        int32_t& AFileType);
// A new bitmap loaded from the file with WorkingProfile as the target and the type detected.
std::unique_ptr<TIEBitmap> CreateBitmapFromFile(const QString& AFileName);

// A new 24-bit picture of AWidth x AHeight (the sides exchanged when the source is taller than wide) holding
// the source fitted in with Lanczos 3, centred on opaque black, and then turned by -AAngle degrees.
std::unique_ptr<TIEBitmap> FitBitmapToBox(const TIEBitmap& ASource, int AWidth, int AHeight, int AAngle);

// Saves the bitmap in the format of the file name's extension with the codec's default parameters; an
// empty bitmap is not saved.
void SaveBitmapToFile(const TIEBitmap& ABitmap, const QString& AFileName);

}  // namespace brv
