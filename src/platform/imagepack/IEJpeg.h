// JPEG: the decoder object that the JPEG reader (and the program's faster decoding path) drive, the scale
// rule of reduced decoding, and lossless quarter turns and flips of JPEG data.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIOParams.h"
#include "rtl/Streams.h"

namespace brv {

struct TJpegSize {
    int width = 0;
    int height = 0;
};

// Colour codes of the decoder: the file's colour (QueryHeader) and the layout asked of DecodeInto.
enum : int32_t {
    jcUnknown = 0,
    jcGray = 1,  // 8-bit grey
    jcRGB = 2,   // stored as RGB (decoded like jcBGR)
    jcBGR = 3,   // 24-bit blue, green, red
    jcYCbCr = 4,
    jcCMYK = 5,  // inverted CMYK, 255 = no ink
    jcYCCK = 6,
    jcBGRA = 7,  // 32-bit blue, green, red, 255
};

// Sampling codes: 0 none (4:4:4 and grey), 1 4:2:2, 2 4:2:0, 3 4:4:0, 4 4:1:1, 5 unknown.
// Statuses: 0 success; -4 (EndDecode) decoded with a recoverable problem; -1 failure.
class TJpegDecoder {
public:
    TJpegDecoder();
    ~TJpegDecoder();
    TJpegDecoder(const TJpegDecoder&) = delete;
    TJpegDecoder& operator=(const TJpegDecoder&) = delete;

    int32_t InitDecoder();
    // The decoder reads this memory until EndDecode; it is not copied.
    int32_t AttachData(const uint8_t* data, size_t size);
    // Rows of size.width pixels in the layout of colour, each step bytes after the previous one, reduced
    // by 2^scale (0 to 3) in both directions. size must be the reduced size.
    int32_t DecodeInto(uint8_t* dest, int step, TJpegSize size, int channels, int colour, int sampling,
                       int quality, int scale);
    // The full size, channel count, colour code, sampling code and quality / 10 (rounded).
    int32_t QueryHeader(int* width, int* height, int* channels, int* colour, int* sampling, int* quality);
    int32_t EndDecode();
    // Whether the last DecodeInto failed because the data ended before the picture did.
    bool Truncated() const { return FTruncated; }

private:
    void* FHandle = nullptr;
    const uint8_t* FData = nullptr;
    size_t FSize = 0;
    bool FWarning = false;
    bool FTruncated = false;
};

// The reduction exponent s (0 to 3) for decoding a fullWidth x fullHeight JPEG with params' JPEG_Scale and,
// for ioJPEG_AUTOCALC, the requested size params.Width x params.Height.
int JpegScaleExponent(int fullWidth, int fullHeight, const TIOParams& params);
// Ceil(full / 2^s).
inline int JpegScaledSize(int full, int s) {
    return int((int64_t(full) + (int64_t(1) << s) - 1) >> s);
}

// The faster path that decodes a JPEG's pixels into a prepared bitmap (the stream holds the whole file
// from its first byte); nullptr leaves the decoding to the reader itself.
using TJpegStreamReader = void (*)(TStream& stream, TIEBitmap& bitmap, TIOParams& params, bool native);
void IESetJpegStreamReader(TJpegStreamReader reader);

// Lossless transforms of JPEG data; markers (EXIF, ICC) are kept. Turns are counter-clockwise as the
// picture is seen, like the rotate routines. Partial blocks at the right and bottom edges that the turn
// would move to the top or left are trimmed off.
enum TIEJpegTransform : int32_t { jtRotate90, jtRotate180, jtRotate270, jtFlipHorizontal, jtFlipVertical };
QByteArray JpegLosslessTransform(const QByteArray& jpeg, TIEJpegTransform transform);

}  // namespace brv
