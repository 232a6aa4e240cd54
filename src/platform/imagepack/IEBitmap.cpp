#include "platform/imagepack/IEBitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <sys/mman.h>

#include "platform/imagepack/IEPixels.h"
#include "rtl/Exceptions.h"
#include "rtl/KeptBuffers.h"
#include "rtl/Parallel.h"

namespace brv {

using namespace iepixels;

namespace {

// Blocks from kKeptBufferMin on are kept buffers (rtl/KeptBuffers.h): mapped from the system as zeroed pages,
// which are cleared only when first touched, so that a picture that is written at once is not written twice;
// freed, kept for the next blocks (pictures of one size come and go in runs) or given back, so that the heap
// never holds a picture's memory. Small blocks come from the heap.
constexpr uint64_t kMappedBlock = kKeptBufferMin;

// A block of at least bytes, zeroed unless AZeroed is False (then it holds whatever it held); blockBytes
// receives its real size, which FreeBlock needs, and AZero whether every byte of it is known to be 0.
uint8_t* AllocateBlock(uint64_t bytes, uint64_t& blockBytes, bool AZeroed, bool& AZero) {
    blockBytes = bytes;
    AZero = AZeroed;
    if (bytes >= kMappedBlock) {
        size_t mapped = 0;
        bool reused = false;
        auto* p = static_cast<uint8_t*>(AllocateKeptBuffer(static_cast<size_t>(bytes), mapped, &reused));
        blockBytes = mapped;
        if (p != nullptr && reused && AZeroed) {
            std::memset(p, 0, bytes);
        }
        AZero = AZeroed || !reused;
        return p;  // page-aligned
    }
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(64, bytes));
    if (p && AZeroed) {
        std::memset(p, 0, bytes);
    }
    return p;
}

void FreeBlock(uint8_t* p, uint64_t bytes) {
    if (!p) {
        return;
    }
    if (bytes >= kMappedBlock) {
        FreeKeptBuffer(p, static_cast<size_t>(bytes));
    } else {
        std::free(p);
    }
}

}  // namespace

void KeepPictureMemoryForReuse() {
#if defined(__GLIBC__)
    // Setting the first two turns glibc's own adjustment of them off, which would raise the mapping threshold
    // to the largest block freed so far and so leave every later buffer of that size in the arenas for good.
    // Few arenas, each trimmed past 16 MiB: what the many short-lived threads of a render leave in them
    // stays within a fixed amount.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    mallopt(M_TOP_PAD, 2 << 20);
    mallopt(M_ARENA_MAX, 4);
#endif
}

void ReturnFreeHeapPages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

TIEBitmap::TIEBitmap() = default;

TIEBitmap::TIEBitmap(int width, int height, TIEPixelFormat pixelFormat) {
    Allocate(width, height, pixelFormat);
}

TIEBitmap::~TIEBitmap() {
    Release();
}

int TIEBitmap::BytesPerPixelOf(TIEPixelFormat pixelFormat) {
    switch (pixelFormat) {
        case ie8g:
            return 1;
        case ie24RGB:
            return 3;
        case ie32RGB:
        case ieCMYK:
            return 4;
        case ie48RGB:
            return 6;
        default:
            return 0;
    }
}

int TIEBitmap::ChannelCount() const {
    switch (FPixelFormat) {
        case ie8g:
            return 1;
        case ie24RGB:
        case ie48RGB:
            return 3;
        case ie32RGB:
        case ieCMYK:
            return 4;
        default:
            return 0;
    }
}

void TIEBitmap::Release() {
    FreeBlock(FBits, FBlockBytes);
    FBits = nullptr;
    FBlockBytes = 0;
    FWidth = FHeight = FRowLen = 0;
}

void TIEBitmap::Allocate(int width, int height, TIEPixelFormat pixelFormat) {
    AllocatePixels(width, height, pixelFormat, true);
}

void TIEBitmap::AllocateForOverwrite(int width, int height, TIEPixelFormat pixelFormat) {
    // Fresh pages are zeroed already; touching them here, one row after the other, would also take the cost of
    // their first touch away from the threads that write the pixels.
    if (AllocatePixels(width, height, pixelFormat, false) || !FBits) {
        return;
    }
    // The bytes no pixel covers are cleared all the same: the row padding and the slack past the last row.
    const int used = FWidth * BytesPerPixel();
    if (used < FRowLen) {
        for (int y = 0; y < FHeight; ++y) {
            std::memset(Scanline(y) + used, 0, static_cast<size_t>(FRowLen - used));
        }
    }
    const uint64_t pixels = static_cast<uint64_t>(FRowLen) * static_cast<uint64_t>(FHeight);
    std::memset(FBits + pixels, 0, static_cast<size_t>(std::min<uint64_t>(FBlockBytes - pixels, 16 + 63)));
}

bool TIEBitmap::AllocatePixels(int width, int height, TIEPixelFormat pixelFormat, bool AZeroed) {
    const int bpp = BytesPerPixelOf(pixelFormat);
    if (bpp == 0) {
        throw EArgumentException(QStringLiteral("Invalid PixelFormat"));
    }
    if (width < 0 || height < 0) {
        throw EArgumentException(QStringLiteral("Invalid bitmap size"));
    }
    Release();
    FAlpha.reset();
    FPixelFormat = pixelFormat;
    FFull = false;  // the new pixels are 0
    if (width == 0 || height == 0) {
        return true;
    }
    // 64-bit sizes: a row or a whole picture may pass 2^31 bytes long before memory runs out.
    const int64_t rowLen = (static_cast<int64_t>(width) * bpp + 3) / 4 * 4;
    if (rowLen > INT32_MAX) {
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    }
    const uint64_t bytes = static_cast<uint64_t>(rowLen) * static_cast<uint64_t>(height);
    // 16 bytes of slack past the last row: the kernels' vector loads at the last pixel may read past it.
    const uint64_t rounded = (bytes + 16 + 63) / 64 * 64;
    uint64_t blockBytes = 0;
    bool zero = false;
    auto* bits = AllocateBlock(rounded, blockBytes, AZeroed, zero);
    if (!bits) {
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    }
    FBlockBytes = blockBytes;
    FBits = bits;
    FWidth = width;
    FHeight = height;
    FRowLen = static_cast<int>(rowLen);
    return zero;
}

void TIEBitmap::FreeImage() {
    Release();
    FAlpha.reset();
}

void TIEBitmap::Assign(const TIEBitmap& source) {
    if (&source == this) {
        return;
    }
    Allocate(source.FWidth, source.FHeight, source.FPixelFormat);
    if (FBits) {
        std::memcpy(FBits, source.FBits, static_cast<size_t>(FRowLen) * static_cast<size_t>(FHeight));
    }
    FFull = source.FFull;
    if (source.FAlpha) {
        auto alpha = std::make_unique<TIEBitmap>();
        alpha->Assign(*source.FAlpha);
        FAlpha = std::move(alpha);
    }
}

void TIEBitmap::MovePixelsFrom(TIEBitmap& source) {
    if (&source == this) {
        return;
    }
    Release();
    FBits = source.FBits;
    FBlockBytes = source.FBlockBytes;
    FWidth = source.FWidth;
    FHeight = source.FHeight;
    FRowLen = source.FRowLen;
    FPixelFormat = source.FPixelFormat;
    // The flag describes the pixels, so it travels with them.
    FFull = source.FFull;
    source.FBits = nullptr;
    source.FBlockBytes = 0;
    source.FWidth = source.FHeight = source.FRowLen = 0;
}

TRGB TIEBitmap::Pixel(int x, int y) const {
    return ReadRGB(PixelAddress(x, y), FPixelFormat);
}

void TIEBitmap::SetPixel(int x, int y, TRGB value) {
    WriteRGB(PixelAddress(x, y), FPixelFormat, value);
}

TIEBitmap* TIEBitmap::AlphaChannel() {
    if (!FAlpha) {
        // Filled at once, so not cleared first.
        auto alpha = std::make_unique<TIEBitmap>();
        alpha->AllocateForOverwrite(FWidth, FHeight, ie8g);
        alpha->Fill(RGBToColor(255, 255, 255));
        alpha->FFull = true;
        FAlpha = std::move(alpha);
    }
    return FAlpha.get();
}

void TIEBitmap::RemoveAlphaChannel() {
    FAlpha.reset();
}

std::unique_ptr<TIEBitmap> TIEBitmap::DetachAlphaChannel() {
    return std::move(FAlpha);
}

void TIEBitmap::ReplaceAlphaChannel(std::unique_ptr<TIEBitmap> alpha) {
    if (alpha && alpha->PixelFormat() != ie8g) {
        alpha->SetPixelFormat(ie8g);
    }
    FAlpha = std::move(alpha);
}

void TIEBitmap::SyncFull() {
    FFull = true;
    for (int y = 0; y < FHeight && FFull; ++y) {
        const uint8_t* row = Scanline(y);
        const size_t n = static_cast<size_t>(FWidth) * BytesPerPixel();
        FFull = std::all_of(row, row + n, [](uint8_t v) { return v == 255; });
    }
}

void TIEBitmap::Fill(TColor color) {
    FillRect(0, 0, FWidth - 1, FHeight - 1, color);
}

void TIEBitmap::FillRect(int x1, int y1, int x2, int y2, TColor color) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, FWidth - 1);
    y2 = std::min(y2, FHeight - 1);
    if (x2 < x1 || y2 < y1) {
        return;
    }
    uint8_t value[8];
    ColorToPixelBytes(color, FPixelFormat, value);
    const int bpp = BytesPerPixel();
    const auto fillRows = [&](int AFrom, int ATo) {
        for (int y = AFrom; y <= ATo; ++y) {
            FillPixels(PixelAddress(x1, y), value, bpp, x2 - x1 + 1);
        }
    };
    // A large area is filled in bands side by side: the first touch of a fresh picture's pages costs far
    // more than the writing.
    constexpr int64_t kParallelBytes = int64_t{8} << 20;
    constexpr int kBandRows = 64;
    if (int64_t(x2 - x1 + 1) * bpp * (y2 - y1 + 1) >= kParallelBytes) {
        TParallel::For(0, (y2 - y1) / kBandRows, [&](int ABand) {
            const int from = y1 + ABand * kBandRows;
            fillRows(from, std::min(from + kBandRows - 1, y2));
        });
    } else {
        fillRows(y1, y2);
    }
}

void TIEBitmap::CopyRectTo(TIEBitmap& dest, int srcX, int srcY, int dstX, int dstY, int width,
                           int height) const {
    Assert(dest.FPixelFormat == FPixelFormat, QStringLiteral("CopyRectTo between pixel formats"));
    // Clip against the source, then against the destination, moving both corners together.
    if (srcX < 0) {
        width += srcX, dstX -= srcX, srcX = 0;
    }
    if (srcY < 0) {
        height += srcY, dstY -= srcY, srcY = 0;
    }
    if (dstX < 0) {
        width += dstX, srcX -= dstX, dstX = 0;
    }
    if (dstY < 0) {
        height += dstY, srcY -= dstY, dstY = 0;
    }
    width = std::min({width, FWidth - srcX, dest.FWidth - dstX});
    height = std::min({height, FHeight - srcY, dest.FHeight - dstY});
    if (width <= 0 || height <= 0) {
        return;
    }
    const size_t bytes = static_cast<size_t>(width) * BytesPerPixel();
    for (int y = 0; y < height; ++y) {
        std::memmove(dest.PixelAddress(dstX, dstY + y), PixelAddress(srcX, srcY + y), bytes);
    }
}

namespace {

int AnchorOffset(int oldSize, int newSize, int align) {
    switch (align) {
        case 1:
            return (newSize - oldSize) / 2;
        case 2:
            return newSize - oldSize;
        default:
            return 0;
    }
}

}  // namespace

void TIEBitmap::Resize(int newWidth, int newHeight, TColor background, int alpha, TIEHAlign hAlign,
                       TIEVAlign vAlign) {
    if (newWidth == FWidth && newHeight == FHeight) {
        // Nothing to anchor: the picture covers the whole canvas; only the alpha channel is settled (a new
        // one is opaque, and known to be).
        if (FAlpha) {
            FAlpha->SyncFull();
        } else if (alpha < 255) {
            AlphaChannel();
        }
        return;
    }
    const int ox = AnchorOffset(FWidth, newWidth, hAlign);
    const int oy = AnchorOffset(FHeight, newHeight, vAlign);
    auto canvas = std::make_unique<TIEBitmap>(newWidth, newHeight, FPixelFormat);
    canvas->Fill(background);
    CopyRectTo(*canvas, 0, 0, ox, oy, FWidth, FHeight);
    std::unique_ptr<TIEBitmap> newAlpha;
    if (FAlpha || alpha < 255) {
        TIEBitmap* oldAlpha = AlphaChannel();
        newAlpha = std::make_unique<TIEBitmap>();  // filled at once, so not cleared first
        newAlpha->AllocateForOverwrite(newWidth, newHeight, ie8g);
        const uint8_t a = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
        newAlpha->Fill(RGBToColor(a, a, a));
        oldAlpha->CopyRectTo(*newAlpha, 0, 0, ox, oy, FWidth, FHeight);
        newAlpha->SyncFull();
    }
    MovePixelsFrom(*canvas);
    FAlpha = std::move(newAlpha);
}

void TIEBitmap::Flip(TFlipDir direction) {
    const int bpp = BytesPerPixel();
    if (direction == fdVertical) {
        std::unique_ptr<uint8_t[]> tmp(new uint8_t[static_cast<size_t>(FRowLen)]);
        for (int y = 0; y < FHeight / 2; ++y) {
            std::memcpy(tmp.get(), Scanline(y), FRowLen);
            std::memcpy(Scanline(y), Scanline(FHeight - 1 - y), FRowLen);
            std::memcpy(Scanline(FHeight - 1 - y), tmp.get(), FRowLen);
        }
    } else {
        uint8_t tmp[8];
        for (int y = 0; y < FHeight; ++y) {
            for (int x = 0; x < FWidth / 2; ++x) {
                uint8_t* a = PixelAddress(x, y);
                uint8_t* b = PixelAddress(FWidth - 1 - x, y);
                std::memcpy(tmp, a, bpp);
                std::memcpy(a, b, bpp);
                std::memcpy(b, tmp, bpp);
            }
        }
    }
    if (FAlpha) {
        FAlpha->Flip(direction);
    }
}

void TIEBitmap::SetPixelFormat(TIEPixelFormat pixelFormat) {
    if (pixelFormat == FPixelFormat) {
        return;
    }
    if (BytesPerPixelOf(pixelFormat) == 0) {
        throw EArgumentException(QStringLiteral("Invalid PixelFormat"));
    }
    const int narrowRowLen = (FWidth * BytesPerPixelOf(pixelFormat) + 3) / 4 * 4;
    if (!IsEmpty() && BytesPerPixelOf(pixelFormat) < BytesPerPixel()) {
        // Narrower pixels are converted within the block, front to back: each pixel is read before its
        // narrower form is written at the same or a lower address, so no second picture is needed. The
        // tail of a mapped block that the narrower rows leave unused goes back to the system.
        for (int y = 0; y < FHeight; ++y) {
            ConvertRow(Scanline(y), FPixelFormat, FBits + static_cast<ptrdiff_t>(y) * narrowRowLen,
                       pixelFormat, FWidth);
        }
        FRowLen = narrowRowLen;
        FPixelFormat = pixelFormat;
        if (FBlockBytes >= kMappedBlock) {
            const uint64_t used = (static_cast<uint64_t>(FRowLen) * FHeight + 16 + 4095) / 4096 * 4096;
            if (used < FBlockBytes)
                madvise(FBits + used, FBlockBytes - used, MADV_DONTNEED);
        }
        return;
    }
    TIEBitmap converted(FWidth, FHeight, pixelFormat);
    for (int y = 0; y < FHeight; ++y) {
        ConvertRow(Scanline(y), FPixelFormat, converted.Scanline(y), pixelFormat, FWidth);
    }
    if (IsEmpty()) {
        FPixelFormat = pixelFormat;
        return;
    }
    MovePixelsFrom(converted);
}

QImage TIEBitmap::ToQImage() {
    if (IsEmpty()) {
        return QImage();
    }
    const bool opaque = !FAlpha || FAlpha->Full();
    if (opaque) {
        switch (FPixelFormat) {
            case ie8g:
                return QImage(FBits, FWidth, FHeight, FRowLen, QImage::Format_Grayscale8);
            case ie24RGB:
                return QImage(FBits, FWidth, FHeight, FRowLen, QImage::Format_BGR888);
            case ie32RGB:
                return QImage(FBits, FWidth, FHeight, FRowLen, QImage::Format_RGB32);
            default:
                break;
        }
    }
    QImage image(FWidth, FHeight, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    for (int y = 0; y < FHeight; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* alphaRow = opaque ? nullptr : FAlpha->Scanline(y);
        for (int x = 0; x < FWidth; ++x) {
            const TRGB c = Pixel(x, y);
            out[x] = qRgba(c.r, c.g, c.b, alphaRow ? alphaRow[x] : 255);
        }
    }
    return image;
}

void ColorToPixelBytes(TColor color, TIEPixelFormat pixelFormat, uint8_t* bytes) {
    WriteRGB(bytes, pixelFormat, ColorToRGB(color));
    if (pixelFormat == ie8g) {
        // A fill takes the plain mean of the channels (rounded, halves to even), unlike the weighted grey
        // of a picture's conversion.
        // A third never ends in a half, so (sum + 1) / 3 is the rounded mean.
        const int sum = ColorRed(color) + ColorGreen(color) + ColorBlue(color);
        bytes[0] = static_cast<uint8_t>((sum + 1) / 3);
    }
}

}  // namespace brv
