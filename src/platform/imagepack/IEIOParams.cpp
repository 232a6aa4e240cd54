/*
 * Copies and resets the parameter record. The owned thumbnail cannot be copied by default, so the
 * assignment operator is written by hand, and both the copy constructor and ResetInfo go through
 * it. A new field therefore has to be added to that operator as well: left out, it would be lost
 * in copies and would keep its old value across a reset.
 */
#include "platform/imagepack/IEIOParams.h"

namespace brv {

TIOParams::TIOParams() = default;
TIOParams::~TIOParams() = default;

// The members first get their defaults from the header, so the assignment starts from a valid
// object without a thumbnail.
TIOParams::TIOParams(const TIOParams& other) {
    *this = other;
}

TIOParams& TIOParams::operator=(const TIOParams& other) {
    if (this == &other)
        return *this;
    // Every field but the owned thumbnail is a plain value: copy them through a temporary whose
    // thumbnail is empty, then copy the thumbnail's pixels.
    std::unique_ptr<TIEBitmap> thumbnail;
    // The thumbnail is copied before any field changes, so a failure while copying its pixels
    // leaves this object as it was.
    if (other.EXIF_Bitmap) {
        thumbnail = std::make_unique<TIEBitmap>();
        thumbnail->Assign(*other.EXIF_Bitmap);
    }
    FileType = other.FileType;
    Width = other.Width;
    Height = other.Height;
    OriginalWidth = other.OriginalWidth;
    OriginalHeight = other.OriginalHeight;
    DpiX = other.DpiX;
    DpiY = other.DpiY;
    BitsPerSample = other.BitsPerSample;
    SamplesPerPixel = other.SamplesPerPixel;
    ImageCount = other.ImageCount;
    InputICCProfile = other.InputICCProfile;
    EnableAdjustOrientation = other.EnableAdjustOrientation;
    GetThumbnail = other.GetThumbnail;
    JPEG_ColorSpace = other.JPEG_ColorSpace;
    JPEG_Quality = other.JPEG_Quality;
    JPEG_DCTMethod = other.JPEG_DCTMethod;
    JPEG_CromaSubsampling = other.JPEG_CromaSubsampling;
    JPEG_OptimalHuffman = other.JPEG_OptimalHuffman;
    JPEG_Smooth = other.JPEG_Smooth;
    JPEG_Progressive = other.JPEG_Progressive;
    JPEG_Scale = other.JPEG_Scale;
    JPEG_Scale_Used = other.JPEG_Scale_Used;
    JPEG_WarningTot = other.JPEG_WarningTot;
    JPEG_WarningCode = other.JPEG_WarningCode;
    PNG_Compression = other.PNG_Compression;
    PNG_Filter = other.PNG_Filter;
    TIFF_Compression = other.TIFF_Compression;
    TIFF_PhotometInterpret = other.TIFF_PhotometInterpret;
    WEBP_Quality = other.WEBP_Quality;
    WEBP_Lossless = other.WEBP_Lossless;
    J2000_Rate = other.J2000_Rate;
    RAW_UseAutoWB = other.RAW_UseAutoWB;
    RAW_UseCameraWB = other.RAW_UseCameraWB;
    RAW_AutoAdjustColors = other.RAW_AutoAdjustColors;
    EXIF_HasEXIFData = other.EXIF_HasEXIFData;
    EXIF_Orientation = other.EXIF_Orientation;
    EXIF_ColorSpace = other.EXIF_ColorSpace;
    EXIF_Make = other.EXIF_Make;
    EXIF_Model = other.EXIF_Model;
    EXIF_Software = other.EXIF_Software;
    EXIF_DateTime = other.EXIF_DateTime;
    EXIF_DateTimeOriginal = other.EXIF_DateTimeOriginal;
    EXIF_ExposureTime = other.EXIF_ExposureTime;
    EXIF_ApertureValue = other.EXIF_ApertureValue;
    EXIF_FocalLength = other.EXIF_FocalLength;
    EXIF_SubjectDistance = other.EXIF_SubjectDistance;
    EXIF_XResolution = other.EXIF_XResolution;
    EXIF_YResolution = other.EXIF_YResolution;
    // Frees the thumbnail held before. When the other object has none, this one ends up without
    // one too.
    EXIF_Bitmap = std::move(thumbnail);
    return *this;
}

// Settings for writing are not among those kept: JPEG_Quality, for example, is back at 80 until
// the codec fills it.
void TIOParams::ResetInfo() {
    // What a read fills is reset; the reading options (requested size and scale, orientation and
    // thumbnail modes, camera RAW options) stay as the caller set them.
    TIOParams fresh;
    // With ioJPEG_AUTOCALC these hold the size asked for. A request of 800 x 600 for a 4000 x 3000
    // file gives a quarter, 1000 x 750, since an eighth would be only 500 wide. The read then
    // stores the delivered size here, so the request has to be set again before the next such
    // read.
    fresh.Width = Width;
    fresh.Height = Height;
    fresh.JPEG_Scale = JPEG_Scale;
    fresh.EnableAdjustOrientation = EnableAdjustOrientation;
    fresh.GetThumbnail = GetThumbnail;
    fresh.RAW_UseAutoWB = RAW_UseAutoWB;
    fresh.RAW_UseCameraWB = RAW_UseCameraWB;
    // The class declares a copy assignment and no move assignment, so the std::move below still
    // runs the field-by-field copy. The fresh object has no thumbnail, which drops the one from
    // the previous read.
    fresh.RAW_AutoAdjustColors = RAW_AutoAdjustColors;
    *this = std::move(fresh);
}

}  // namespace brv
