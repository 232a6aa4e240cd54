// The built-in readers and writers, one set per format, and the helpers they share. The registry
// (IEFileFormats.cpp) is their only caller apart from the tests.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstring>

#include "platform/imagepack/IEFileFormats.h"

namespace brv::iecodec {

#define BRV_DECLARE_CODEC(Name)                                                                            \
    bool Try##Name(const uint8_t* data, size_t size);                                                      \
    void Read##Name(TStream& stream, TIEBitmap& bitmap, TIOParams& params, const TIEReadOptions& options); \
    void Write##Name(TStream& stream, const TIEBitmap& bitmap, const TIOParams& params);

BRV_DECLARE_CODEC(Jpeg)
BRV_DECLARE_CODEC(Png)
BRV_DECLARE_CODEC(Tiff)
BRV_DECLARE_CODEC(Gif)
BRV_DECLARE_CODEC(Bmp)
BRV_DECLARE_CODEC(WebP)
BRV_DECLARE_CODEC(Jp2)
BRV_DECLARE_CODEC(J2k)
BRV_DECLARE_CODEC(Psd)
BRV_DECLARE_CODEC(Raw)
#undef BRV_DECLARE_CODEC

// Raises EIEImageError with a text of the form "<what>: <detail>".
[[noreturn]] void Fail(const QString& text);
// "Archivo de imagen truncado".
[[noreturn]] void FailTruncated();

// A new alpha channel for a reader that writes every value of it itself: all 0 until written, unlike
// TIEBitmap::AlphaChannel, which fills a new channel with 255. Its memory is taken only as rows are written,
// so a file that ends early never touches the rows it did not reach.
TIEBitmap* NewAlphaChannel(TIEBitmap& bitmap);

// A bounds-checked reader over bytes; every read past the end raises "truncated".
class TByteReader {
public:
    TByteReader(const uint8_t* data, size_t size, bool bigEndian)
        : FData(data), FSize(size), FBig(bigEndian) {}
    size_t Position() const { return FPos; }
    size_t Size() const { return FSize; }
    size_t Remaining() const { return FSize - FPos; }
    void Seek(size_t position) {
        if (position > FSize)
            FailTruncated();
        FPos = position;
    }
    void Skip(size_t count) {
        if (count > Remaining())
            FailTruncated();
        FPos += count;
    }
    const uint8_t* Take(size_t count) {
        if (count > Remaining())
            FailTruncated();
        const uint8_t* p = FData + FPos;
        FPos += count;
        return p;
    }
    uint8_t U8() { return *Take(1); }
    uint16_t U16() {
        const uint8_t* p = Take(2);
        return FBig ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
    }
    uint32_t U32() {
        const uint8_t* p = Take(4);
        return FBig ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                    : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
    bool FBig;
};

// Little- or big-endian appends to a byte array.
void PutU16(QByteArray& out, uint16_t value, bool bigEndian);
void PutU32(QByteArray& out, uint32_t value, bool bigEndian);

inline bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t length) {
    return size >= length && std::memcmp(data, magic, length) == 0;
}

// The alpha channel of a bitmap, or nullptr (the bitmap offers no const access to it).
inline const TIEBitmap* AlphaOf(const TIEBitmap& bitmap) {
    return bitmap.HasAlphaChannel() ? const_cast<TIEBitmap&>(bitmap).AlphaChannel() : nullptr;
}

// A bitmap in one of the formats a writer takes: the source itself when its format is in the list (the
// first is the fallback), else a converted copy kept here.
class TIEWritable {
public:
    TIEWritable(const TIEBitmap& source, std::initializer_list<TIEPixelFormat> accepted);
    const TIEBitmap& Bitmap() const { return *FBitmap; }

private:
    TIEBitmap FCopy;
    const TIEBitmap* FBitmap;
};

// Splits a row of 32-bit blue-green-red-alpha pixels (as decoders deliver them) into a 24-bit row and an
// alpha row; true when every alpha value is 255. MergeBGRARow is the reverse.
bool SplitBGRARow(const uint8_t* src, int width, uint8_t* colour, uint8_t* alpha);
void MergeBGRARow(const uint8_t* colour, const uint8_t* alpha, int width, uint8_t* dst);

// Bytes in memory for the libraries that read and write through callbacks: reading over Data, or
// writing into Out (which grows; writes past 2 GiB fail). Reads past the end return what is left.
struct TIEMemoryIO {
    const uint8_t* Data = nullptr;
    QByteArray* Out = nullptr;
    uint64_t Size = 0;
    uint64_t Position = 0;

    size_t Read(void* buffer, size_t count);
    bool Write(const void* buffer, size_t count);
};

// What the writers of grey, RGB, CMYK and 48-bit pictures need to know of a bitmap.
struct TIEChannelLayout {
    explicit TIEChannelLayout(const TIEBitmap& bitmap);
    TIEWritable Source;  // the bitmap in one of those formats
    const TIEBitmap* Alpha;
    TIEPixelFormat Format;
    int ColourChannels;
    int Channels;  // with the alpha channel
    int Depth;     // bits per channel
};

// A read-only memory stream over bytes it does not own.
class TIEMemoryView : public TCustomMemoryStream {
public:
    TIEMemoryView(const void* data, size_t size) { SetPointer(const_cast<void*>(data), int64_t(size)); }
    int64_t Write(const void*, int64_t) override { return 0; }
};

}  // namespace brv::iecodec
