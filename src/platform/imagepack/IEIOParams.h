// TIOParams: what a picture file says about itself when read, and how a picture is to be written.
// Reading fills the fields the format carries (the others keep their defaults); writing takes the fields of
// the format written and ignores the rest. The enumerations are our own table: a value that is not listed
// is kept as its number and passed through, and a writer treats it as its default.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

#include "platform/imagepack/IEBitmap.h"

namespace brv {

// File types: the codes that stored files use. 10001 to 10006 are the program's own formats, registered by
// their own units.
enum : int32_t {
    ioUnknown = 0,
    ioTIFF = 1,
    ioGIF = 2,
    ioJPEG = 3,
    ioBMP = 5,
    ioICO = 6,
    ioCUR = 7,
    ioPNG = 8,
    ioJP2 = 13,  // JPEG 2000 file
    ioJ2K = 14,  // JPEG 2000 code stream
    ioAVI = 15,
    ioPSD = 24,
    ioWEBP = 31,
    ioRAW = 4097,  // camera RAW: no native pixel format, no EXIF orientation
    ioRAWDump = 10001,
    ioPATT = 10002,
    ioMASK = 10003,
    ioBACK = 10004,
    ioCLIP = 10005,
    ioMAP = 10006,
};

enum TIOJPEGColorSpace : int32_t {
    ioJPEG_GRAYLEV = 0,
    ioJPEG_YCbCr = 1,
    ioJPEG_CMYK = 2,
    ioJPEG_YCbCrK = 3,
    ioJPEG_RGB = 4,  // stored without YCbCr conversion
};

enum TIOJPEGDCTMethod : int32_t { ioJPEG_ISLOW = 0, ioJPEG_IFAST = 1, ioJPEG_FLOAT = 2 };

// Chroma subsampling: medium 4:2:2, high 4:2:0, none 4:4:4.
enum TIOJPEGCromaSubsampling : int32_t { ioJPEG_MEDIUM = 0, ioJPEG_HIGH = 1, ioJPEG_NONE = 2 };

enum TIOJPEGScale : int32_t {
    ioJPEG_AUTOCALC = 0,  // the largest reduction that still gives at least the requested Width x Height
    ioJPEG_FULLSIZE = 1,
    ioJPEG_HALF = 2,
    ioJPEG_QUARTER = 3,
    ioJPEG_EIGHTH = 4,
};

enum TIOPNGFilter : int32_t {
    ioPNG_FILTER_NONE = 0,
    ioPNG_FILTER_SUB = 1,
    ioPNG_FILTER_UP = 2,
    ioPNG_FILTER_AVG = 3,
    ioPNG_FILTER_PAETH = 4,
    ioPNG_FILTER_ALL = 5,  // the encoder chooses per row
};

enum TIOTIFFCompression : int32_t { ioTIFF_UNCOMPRESSED = 0, ioTIFF_LZW = 1, ioTIFF_PACKBITS = 2 };

enum TIOTIFFPhotometInterpret : int32_t { ioTIFF_BLACKISZERO = 0, ioTIFF_WHITEISZERO = 1 };

class TIOParams {
public:
    TIOParams();
    ~TIOParams();
    TIOParams(const TIOParams& other);
    TIOParams& operator=(const TIOParams& other);

    // Back to the defaults below (used before every read).
    void ResetInfo();

    // ---- Every format ----
    int32_t FileType = ioUnknown;
    // Size of the picture delivered; before a JPEG read with ioJPEG_AUTOCALC, the size asked for.
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t OriginalWidth = 0;
    int32_t OriginalHeight = 0;
    int32_t DpiX = 96;
    int32_t DpiY = 96;
    int32_t BitsPerSample = 8;
    int32_t SamplesPerPixel = 3;
    int32_t ImageCount = 1;
    // The embedded ICC profile read, and the one written with the picture (empty: none).
    QByteArray InputICCProfile;
    // Reading: turn the picture by its EXIF orientation and set the orientation to 1.
    bool EnableAdjustOrientation = false;
    // JPEG reading: deliver the EXIF thumbnail instead of the picture when the file has one.
    bool GetThumbnail = false;

    // ---- JPEG ----
    TIOJPEGColorSpace JPEG_ColorSpace = ioJPEG_YCbCr;
    int32_t JPEG_Quality = 80;
    TIOJPEGDCTMethod JPEG_DCTMethod = ioJPEG_ISLOW;
    TIOJPEGCromaSubsampling JPEG_CromaSubsampling = ioJPEG_MEDIUM;
    bool JPEG_OptimalHuffman = false;
    int32_t JPEG_Smooth = 0;  // 0 to 100
    bool JPEG_Progressive = false;
    TIOJPEGScale JPEG_Scale = ioJPEG_FULLSIZE;
    int32_t JPEG_Scale_Used = 1;
    int32_t JPEG_WarningTot = 0;
    int32_t JPEG_WarningCode = 0;

    // ---- PNG ----
    int32_t PNG_Compression = 5;  // zlib level 0 to 9
    TIOPNGFilter PNG_Filter = ioPNG_FILTER_ALL;

    // ---- TIFF ----
    TIOTIFFCompression TIFF_Compression = ioTIFF_UNCOMPRESSED;
    TIOTIFFPhotometInterpret TIFF_PhotometInterpret = ioTIFF_BLACKISZERO;

    // ---- WebP and JPEG 2000 ----
    int32_t WEBP_Quality = 80;
    bool WEBP_Lossless = false;
    int32_t J2000_Rate = 1;  // compression ratio; 1 is lossless

    // ---- Camera RAW ----
    bool RAW_UseAutoWB = false;
    bool RAW_UseCameraWB = false;
    bool RAW_AutoAdjustColors = false;

    // ---- EXIF ----
    bool EXIF_HasEXIFData = false;
    int32_t EXIF_Orientation = 0;  // 1 to 8 as EXIF defines them; 0 without EXIF data
    int32_t EXIF_ColorSpace = 0;   // 1 sRGB, 0xFFFF uncalibrated
    QString EXIF_Make;
    QString EXIF_Model;
    QString EXIF_Software;
    QString EXIF_DateTime;          // "yyyy:mm:dd hh:nn:ss" as stored
    QString EXIF_DateTimeOriginal;  // capture time, same form
    double EXIF_ExposureTime = 0;
    double EXIF_ApertureValue = 0;
    double EXIF_FocalLength = 0;
    double EXIF_SubjectDistance = 0;
    double EXIF_XResolution = 0;
    double EXIF_YResolution = 0;
    // The thumbnail: read from the file, or written with it (owned; nullptr = none).
    std::unique_ptr<TIEBitmap> EXIF_Bitmap;
};

}  // namespace brv
