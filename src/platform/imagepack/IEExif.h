// EXIF data of picture files: reading the fields the program uses out of an EXIF block (a TIFF
// structure), building a block from the parameters, and turning a picture by its EXIF orientation.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "platform/imagepack/IEIOParams.h"

namespace brv {

// Fills the EXIF fields of params from a TIFF-structured block ("II*\0" or "MM\0*", without the "Exif\0\0"
// prefix of JPEG files). A block that cannot be read leaves the fields as they were. With wholeFile
// (a TIFF file read as its own EXIF) the picture counts as having EXIF data only when it holds an EXIF
// directory.
void IEDecodeExif(const uint8_t* data, size_t size, TIOParams& params, bool wholeFile = false);

// A TIFF-structured EXIF block of the parameters: orientation, resolution, software, colour space, make,
// model, dates and the thumbnail (EXIF_Bitmap, written as a JPEG).
QByteArray IEEncodeExif(const TIOParams& params);

// The file with the EXIF block of params put into it, for formats whose own writers carry none (TIFF,
// WebP). The file is returned unchanged when the EXIF writer does not take it.
QByteArray IEInsertExif(const QByteArray& file, const TIOParams& params);

// Turns and mirrors the picture (and its alpha channel) so that it stands as EXIF orientation 1 to 8 says;
// other values leave it as it is.
void IEAdjustOrientation(TIEBitmap& bitmap, int orientation);

}  // namespace brv
