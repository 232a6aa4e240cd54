// TIEBitmap: the bitmap every picture of the program lives in.
//
// Memory: one 64-byte aligned block; rows top-down, row y at Scanline(y) = Bits() + y * RowLen(). RowLen()
// is Width() * BytesPerPixel() rounded up to a multiple of 4 bytes; the padding bytes at a row's end belong
// to the bitmap and carry no meaning, and the block holds 16 more bytes past the last row (vector loads of
// the kernels may read there). The bitmap owns its block; copies are explicit (Assign), and
// MovePixelsFrom hands a block over without copying.
// Alpha: an optional alpha channel, itself an 8-bit grey TIEBitmap of the same size, owned by the bitmap
// (255 = opaque). Its Full flag says that every value is 255, so that drawing may skip it. Operations that
// turn or resize only the colour planes (the rotate routines) leave the alpha channel as it was; the
// caller treats it separately and puts it back.
// Threads: a bitmap is used by one thread at a time; disjoint rows may be written by several.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/imagepack/IETypes.h"
#include "rtl/Types.h"

namespace brv {

class TIEBitmap {
public:
    TIEBitmap();
    TIEBitmap(int width, int height, TIEPixelFormat pixelFormat = ie24RGB);
    virtual ~TIEBitmap();
    TIEBitmap(const TIEBitmap&) = delete;
    TIEBitmap& operator=(const TIEBitmap&) = delete;

    // New pixels of that size and format, all bytes 0; the alpha channel is removed. A width or height of 0
    // gives an empty bitmap of that format. Raises EOutOfMemory when the block cannot be obtained.
    void Allocate(int width, int height, TIEPixelFormat pixelFormat);
    // The same for a caller that writes every pixel before reading any: the pixel bytes are left as the
    // memory comes (only the row padding and the slack are cleared), which spares clearing a large block.
    void AllocateForOverwrite(int width, int height, TIEPixelFormat pixelFormat);
    // Frees the pixels and the alpha channel; the format is kept.
    void FreeImage();
    // A copy of the pixels, the format and the alpha channel of source.
    void Assign(const TIEBitmap& source);
    // Takes over source's pixel block, size, format and Full flag without copying; source becomes empty.
    // The alpha channels of both stay where they are.
    void MovePixelsFrom(TIEBitmap& source);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    TIEPixelFormat PixelFormat() const { return FPixelFormat; }
    bool IsEmpty() const { return FWidth <= 0 || FHeight <= 0; }
    TIEBitmapLocation Location() const { return ieMemory; }
    TIEBitmapOrigin Origin() const { return ieboTOPLEFT; }
    int BytesPerPixel() const { return BytesPerPixelOf(FPixelFormat); }
    int ChannelCount() const;
    int RowLen() const { return FRowLen; }
    uint8_t* Bits() { return FBits; }
    const uint8_t* Bits() const { return FBits; }
    uint8_t* Scanline(int row) { return FBits + static_cast<ptrdiff_t>(row) * FRowLen; }
    const uint8_t* Scanline(int row) const { return FBits + static_cast<ptrdiff_t>(row) * FRowLen; }
    uint8_t* PixelAddress(int x, int y) { return Scanline(y) + static_cast<ptrdiff_t>(x) * BytesPerPixel(); }
    const uint8_t* PixelAddress(int x, int y) const {
        return Scanline(y) + static_cast<ptrdiff_t>(x) * BytesPerPixel();
    }

    static int BytesPerPixelOf(TIEPixelFormat pixelFormat);

    // The pixel as a 24-bit colour, converted from any format (see SetPixelFormat for the rules).
    TRGB Pixel(int x, int y) const;
    void SetPixel(int x, int y, TRGB value);

    // ---- Alpha channel ----
    bool HasAlphaChannel() const { return FAlpha != nullptr; }
    // The alpha channel, created on first use as fully opaque (255, Full).
    TIEBitmap* AlphaChannel();
    void RemoveAlphaChannel();
    std::unique_ptr<TIEBitmap> DetachAlphaChannel();
    // Takes ownership; nullptr removes the alpha channel.
    void ReplaceAlphaChannel(std::unique_ptr<TIEBitmap> alpha);
    bool Full() const { return FFull; }
    void SetFull(bool value) { FFull = value; }
    // Sets Full from the pixels: True when every value is 255.
    void SyncFull();

    // ---- Filling, copying, geometry ----
    void Fill(TColor color);
    // Inclusive corners (x1, y1) to (x2, y2), clipped to the bitmap; nothing when x2 < x1 or y2 < y1.
    // Grey bitmaps receive Round((red + green + blue) / 3), CMYK bitmaps the colour without black ink.
    void FillRect(int x1, int y1, int x2, int y2, TColor color);
    // Copies the colour of the rectangle (srcX, srcY, width, height) to (dstX, dstY) of dest, clipped to
    // both bitmaps; the formats must match. The alpha channels are not touched.
    void CopyRectTo(TIEBitmap& dest, int srcX, int srcY, int dstX, int dstY, int width, int height) const;
    // Canvas resize without scaling: the picture is placed by the anchors in a newWidth x newHeight canvas
    // whose new area takes background; the alpha channel (created when alpha < 255) gets alpha there.
    void Resize(int newWidth, int newHeight, TColor background, int alpha, TIEHAlign hAlign,
                TIEVAlign vAlign);
    void Flip(TFlipDir direction);
    // Converts the pixels in place. Grey from colour: (299 R + 587 G + 114 B) / 1000 rounded; CMYK from
    // colour: black ink from the brightest channel; 16-bit from 8-bit: v * 257; 8-bit from 16-bit: rounded
    // v * 255 / 65535. The alpha channel is kept.
    void SetPixelFormat(TIEPixelFormat pixelFormat);

    // ---- Drawing ----
    // Draws the rectangle (xSrc, ySrc, dxSrc, dySrc) of this bitmap scaled into (xDst, yDst, dxDst, dyDst) of
    // dest with the filter. Coverage = source alpha (when enableAlpha and this bitmap has an alpha channel)
    // x transparency / 255 x opacity; the colour is the blend operation of source over destination. With a
    // destination alpha channel and solidBackground False, the destination's alpha is composited too
    // (source over destination); otherwise the destination counts as opaque and its alpha is kept.
    // clip, when given, has inclusive corners and limits the destination pixels written.
    void RenderToTIEBitmap(TIEBitmap& dest, int xDst, int yDst, int dxDst, int dyDst, int xSrc, int ySrc,
                           int dxSrc, int dySrc, bool enableAlpha, bool solidBackground, int transparency,
                           TResampleFilter filter, TIERenderOperation operation, double opacity = 1.0,
                           std::optional<TRect> clip = std::nullopt) const;

    // A QImage of the picture. ie8g, ie24RGB and ie32RGB without an alpha channel that is not Full are
    // wrapped without copying (the image is valid while this bitmap keeps its pixels); other formats and
    // bitmaps with transparency give a converted copy (ARGB32 when there is an alpha channel).
    QImage ToQImage();

private:
    void Release();
    // True when every byte of the new pixels (and the slack past them) is known to be 0.
    bool AllocatePixels(int width, int height, TIEPixelFormat pixelFormat, bool AZeroed);

    int FWidth = 0;
    int FHeight = 0;
    TIEPixelFormat FPixelFormat = ie24RGB;
    int FRowLen = 0;
    uint8_t* FBits = nullptr;
    uint64_t FBlockBytes = 0;
    std::unique_ptr<TIEBitmap> FAlpha;
    bool FFull = false;
};

// The compositing's routes (on by default) or, switched off, the general path for every call; tests compare
// the two.
void SetCompositeRoutesEnabled(bool enabled);

// Sets the heap up for a process that comes and goes through pictures on many threads: blocks from 1 MiB on
// are mapped from the system (pictures, work and stream buffers keep a bounded number of them for reuse), the
// heap has at most four arenas and their tops are trimmed past 16 MiB, so that the memory held stays that of
// the pictures alive, whatever the number of pictures gone before. Called once at start-up, before any
// thread.
void KeepPictureMemoryForReuse();
// Gives the free pages inside the heap's arenas back to the system. Trimming tops is not enough where the
// encoders' and streams' blocks below 1 MiB leave free holes under blocks still in use: those holes would
// otherwise stay resident and grow with the pictures written. For a thread that has just let a picture go.
void ReturnFreeHeapPages();

// Fill value of a colour in a format: the bytes of one pixel (up to 8) as that format stores them.
void ColorToPixelBytes(TColor color, TIEPixelFormat pixelFormat, uint8_t* bytes);

}  // namespace brv
