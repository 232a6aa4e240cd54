#include "platform/imagepack/IEBitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>

#include "platform/imagepack/IEPixels.h"
#include "rtl/Exceptions.h"

namespace brv {

using namespace iepixels;

namespace {

// Large blocks come straight from the system as zeroed pages, which are cleared only when first touched;
// a picture that is written at once is then not written twice. They are mapped in huge pages where the
// system allows, so that the first touch faults once per 2 MiB rather than once per 4 KiB. A freed large
// block is kept for the next large allocation of about its size, which then clears it instead of mapping
// and faulting afresh: pictures of one size come and go in runs (pages, layers, their alpha channels).
// Small blocks come from the heap.
constexpr uint64_t kMappedBlock = 8ull << 20;
// Freed blocks from kKeptBlockMin on are kept, at most this many and bytes, the largest first (they cost
// the most to fault afresh); a kept block serves a request of at least 3/4 of it. Smaller blocks fault
// afresh in a few milliseconds, and kept idle they would hold memory that the next page needs.
constexpr uint64_t kKeptBlockMin = 32ull << 20;
constexpr size_t kKeptBlocks = 4;
constexpr uint64_t kKeptBytes = 64ull << 20;

struct TKeptBlock {
    uint8_t* p;
    uint64_t bytes;
};

class TBlockCache {
public:
    // A kept block of at least bytes (and not much more), cleared when AZeroed; nullptr when none fits.
    uint8_t* Take(uint64_t bytes, uint64_t& blockBytes, bool AZeroed) {
        TKeptBlock found{nullptr, 0};
        {
            std::lock_guard<std::mutex> lock(FLock);
            auto best = FBlocks.end();
            for (auto it = FBlocks.begin(); it != FBlocks.end(); ++it) {
                if (it->bytes >= bytes && it->bytes / 4 * 3 <= bytes &&
                    (best == FBlocks.end() || it->bytes < best->bytes)) {
                    best = it;
                }
            }
            if (best == FBlocks.end()) {
                return nullptr;
            }
            found = *best;
            FBytes -= found.bytes;
            FBlocks.erase(best);
        }
        if (AZeroed) {
            std::memset(found.p, 0, bytes);
        }
        blockBytes = found.bytes;
        return found.p;
    }

    // Keeps the block, making room by unmapping the smallest (the oldest of equal ones), which may be the
    // block itself.
    void Keep(uint8_t* p, uint64_t bytes) {
        std::vector<TKeptBlock> dropped;
        {
            std::lock_guard<std::mutex> lock(FLock);
            FBlocks.push_back({p, bytes});
            FBytes += bytes;
            while (FBlocks.size() > kKeptBlocks || FBytes > kKeptBytes) {
                auto smallest = std::min_element(
                    FBlocks.begin(), FBlocks.end(),
                    [](const TKeptBlock& a, const TKeptBlock& b) { return a.bytes < b.bytes; });
                dropped.push_back(*smallest);
                FBytes -= smallest->bytes;
                FBlocks.erase(smallest);
            }
        }
        for (const TKeptBlock& b : dropped) {
            munmap(b.p, b.bytes);
        }
    }

private:
    std::mutex FLock;
    std::vector<TKeptBlock> FBlocks;  // oldest first
    uint64_t FBytes = 0;
};

TBlockCache& BlockCache() {
    static auto* cache = new TBlockCache;  // never destroyed: bitmaps may be freed during exit
    return *cache;
}

// A block of at least bytes, zeroed unless AZeroed is False (then it holds whatever it held); blockBytes
// receives its real size, which FreeBlock needs.
uint8_t* AllocateBlock(uint64_t bytes, uint64_t& blockBytes, bool AZeroed) {
    blockBytes = bytes;
    if (bytes >= kMappedBlock) {
        uint8_t* kept =
            bytes >= kKeptBlockMin / 4 * 3 ? BlockCache().Take(bytes, blockBytes, AZeroed) : nullptr;
        if (kept) {
            return kept;
        }
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            return nullptr;
        }
        madvise(p, bytes, MADV_HUGEPAGE);  // advice only: without huge pages the block works the same
        return static_cast<uint8_t*>(p);   // page-aligned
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
        // A block larger than the whole cache would only empty it and then go itself.
        if (bytes >= kKeptBlockMin && bytes <= kKeptBytes) {
            BlockCache().Keep(p, bytes);
        } else {
            munmap(p, bytes);
        }
    } else {
        std::free(p);
    }
}

}  // namespace

void KeepPictureMemoryForReuse() {
#if defined(__GLIBC__)
    // Setting any of these turns glibc's own adjustment of the first two off.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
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
    AllocatePixels(width, height, pixelFormat, false);
    if (!FBits) {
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

void TIEBitmap::AllocatePixels(int width, int height, TIEPixelFormat pixelFormat, bool AZeroed) {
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
        return;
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
    auto* bits = AllocateBlock(rounded, blockBytes, AZeroed);
    if (!bits) {
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    }
    FBlockBytes = blockBytes;
    FBits = bits;
    FWidth = width;
    FHeight = height;
    FRowLen = static_cast<int>(rowLen);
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
        auto alpha = std::make_unique<TIEBitmap>(FWidth, FHeight, ie8g);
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
    for (int y = y1; y <= y2; ++y) {
        FillPixels(PixelAddress(x1, y), value, bpp, x2 - x1 + 1);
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
        newAlpha = std::make_unique<TIEBitmap>(newWidth, newHeight, ie8g);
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
