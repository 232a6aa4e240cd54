// The fast JPEG decoding path: once the JPEG reader has parsed a file's header and prepared the bitmap,
// the pixels are decoded here straight into the bitmap's rows, reduced by 2, 4 or 8 when a smaller
// picture is asked for.
#pragma once

#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIOParams.h"
#include "rtl/Streams.h"

namespace brv {

// Decodes the JPEG held in stream (from its first byte, whatever its position) into bitmap and completes
// params: sizes, colour space, subsampling, quality, scale used and the warning of a recoverable problem
// (code 85). native keeps grey, CMYK and 32-bit pictures in their own format instead of 24-bit RGB.
// A failing decoder step raises EAssertionFailed naming this unit and the step's line.
void ReadJpegStreamIPP(TStream& stream, TIEBitmap& bitmap, TIOParams& params, bool native);

// The JPEG colour space of a decoder colour code, and the chroma subsampling of a sampling code.
TIOJPEGColorSpace JpegColorToColorSpace(int colour);
TIOJPEGCromaSubsampling JpegSamplingToCromaSubsampling(int sampling);

// Routes the JPEG reader's pixel decoding through ReadJpegStreamIPP. Done once at start-up; linking
// this unit also does it.
void InstallJpegStreamReader();

}  // namespace brv
