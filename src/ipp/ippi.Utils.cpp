/*
 * Resizes and rotates 8-bit bitmaps by cutting the destination into square tiles and running
 * kernels on them in parallel. The entry points wrap bitmaps in TBitmap views, PlanTiles settles
 * the tiles and the number of workers, and RunTiles lets each worker take tiles and pass them to a
 * callback. The callback finds the source area its tile needs, gets both areas from TBitmapROI,
 * runs the kernel and finishes with Put. A region is either a pointer into the bitmap or a private
 * buffer, so buffered results reach the bitmap only through Put. Workers share the kernel's spec
 * but have their own regions and work buffers.
 */
#include "ipp/ippi.Utils.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>

#include "ipp/ippi.h"
#include "ipp/ipps.h"
#include "platform/ipp/Kernels.h"
#include "rtl/Exceptions.h"
#include "rtl/Parallel.h"

namespace brv::ippiUtils {

namespace {

// Tile side in destination pixels. The work buffer of a resize is sized for a full tile, so the
// smaller tiles at the right and lower edges fit as well.
constexpr int kChunkSize = 128;
constexpr int kMaxWorkers = 8;
// A resize gets one worker for each started group of this many tiles, so up to 32 tiles run on a
// single worker.
constexpr int kTilesPerResizeWorker = 32;

// Region failures travel as an exception, unlike kernel failures, which come back as a status.
[[noreturn]] void RaiseRegionError() {
    throw Exception(QStringLiteral("Error Message"));
}

// Frees buffers from ippsMalloc_8u on every way out.
struct TIppBlock {
    // May be null after a failed allocation; the functions below test it before use. Copying is
    // deleted because two owners would free the same block twice.
    Ipp8u* p = nullptr;
    explicit TIppBlock(Ipp8u* block) : p(block) {}
    ~TIppBlock() { ippsFree(p); }
    TIppBlock(const TIppBlock&) = delete;
    TIppBlock& operator=(const TIppBlock&) = delete;
};

// Runs the workers of plan in parallel. Each has a source region (read, the view's edges repeated outward,
// so that no fill colour can reach an interpolated edge), a destination region (written, filled with
// background when that is not 0) and its own slice of buffers, and calls tileProc for the next tile not
// yet taken, in row-major order, until none is left or a tile fails; after a failure no worker takes
// another tile. The result is the first non-zero status in worker order.
using TTileProc = std::function<IppStatus(TBitmapROI& src, TBitmapROI& dst, const TRect& tile, Ipp8u* work)>;

// buffers must hold at least plan.workers * bufferSize bytes. Tiles do not overlap in the
// destination, so workers write their pixels without locking.
IppStatus RunTiles(const TTilePlan& plan, TBitmap* aSrc, TBitmap* aDst, TAlphaColor background,
                   Ipp8u* buffers, int bufferSize, const TTileProc& tileProc) {
    // One slot per worker, so no two threads write the same element.
    std::vector<IppStatus> pStatus(static_cast<size_t>(plan.workers), ippStsNoErr);
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    TParallel::For(0, plan.workers - 1, [&](int w) {
        // The regions are created inside the worker because each keeps a buffer and the position
        // of its last Get, which must not be shared. They are reused from tile to tile, which
        // saves allocations.
        TBitmapROI srcRegion(aSrc);
        srcRegion.SetAccessMode(TBitmapROIAccessMode::Read);
        srcRegion.SetFlags(RoiFlag(TBitmapROIFlag::Read) | RoiFlag(TBitmapROIFlag::ReplicateBorder));
        TBitmapROI dstRegion(aDst);
        dstRegion.SetAccessMode(TBitmapROIAccessMode::Write);
        dstRegion.SetBackground(background);
        // With a bufferSize of 1000, worker 2 works from byte 2000. The cast makes the
        // multiplication pointer-sized, so it does not overflow int.
        Ipp8u* work = buffers + static_cast<ptrdiff_t>(w) * bufferSize;
        // The atomic increment gives each index to one worker only. Relaxed order is enough for
        // the flag, as it merely stops further tiles; a worker that sees it late just does some
        // needless work.
        for (int t = next++; t < plan.total && !failed.load(std::memory_order_relaxed); t = next++) {
            const IppStatus s = tileProc(srcRegion, dstRegion, plan.Tile(t), work);
            // Any non-zero status ends the run, warnings included, so a callback must turn
            // harmless codes into ippStsNoErr itself.
            if (s != ippStsNoErr) {
                pStatus[w] = s;
                failed = true;
                return;
            }
        }
    });
    for (IppStatus s : pStatus) {
        if (s != ippStsNoErr) {
            return s;
        }
    }
    return ippStsNoErr;
}

enum class TResizeKind { Super, Lanczos };

using ResizeProc = IppStatus (*)(const Ipp8u*, Ipp32s, Ipp8u*, Ipp32s, IppiPoint, IppiSize,
                                 const IppiResizeSpec_32f*, Ipp8u*);

// The Lanczos kernels take the border type and value as well; the program always passes $F0 and none.
template <IppStatus (*Kernel)(const Ipp8u*, Ipp32s, Ipp8u*, Ipp32s, IppiPoint, IppiSize, int,
                              const TIppBorderValue&, const IppiResizeSpec_32f*, Ipp8u*)>
IppStatus LanczosAdapter(const Ipp8u* pSrc, Ipp32s srcStep, Ipp8u* pDst, Ipp32s dstStep, IppiPoint offset,
                         IppiSize size, const IppiResizeSpec_32f* spec, Ipp8u* buffer) {
    // One constant shared by all threads; the language guarantees that a local static is
    // initialised once even when several arrive together.
    static const TIppBorderValue kNoBorderValue;
    return Kernel(pSrc, srcStep, pDst, dstStep, offset, size, ippBorderInMem, kNoBorderValue, spec, buffer);
}

// Returns null for a channel count without a kernel, which ResizeTiled reports as
// ippStsNumChannelsErr.
ResizeProc ResizeKernel(TResizeKind kind, int channels) {
    switch (channels) {
        case 1:
            return kind == TResizeKind::Super ? ippiResizeSuper_8u_C1R
                                              : LanczosAdapter<ippiResizeLanczos_8u_C1R>;
        case 3:
            return kind == TResizeKind::Super ? ippiResizeSuper_8u_C3R
                                              : LanczosAdapter<ippiResizeLanczos_8u_C3R>;
        case 4:
            return kind == TResizeKind::Super ? ippiResizeSuper_8u_C4R
                                              : LanczosAdapter<ippiResizeLanczos_8u_C4R>;
        default:
            return nullptr;
    }
}

// With window, the super sampling reads that window of the whole source (xSrc, ySrc, srcWidth, srcHeight
// then give the whole source).
IppStatus ResizeTiled(TResizeKind kind, TBitmap* aSrc, int xSrc, int ySrc, int srcWidth, int srcHeight,
                      TBitmap* aDst, int xDst, int yDst, int dstWidth, int dstHeight, TRect roi, int numLobes,
                      int threadCount, const kernels::TKWindow* window = nullptr) {
    // The spec is computed for the full source and destination sizes, not for the roi or a tile.
    // Each tile therefore gets the same pixels it would have in an undivided resize, and no seams
    // appear where tiles meet.
    const IppiSize srcSize{srcWidth, srcHeight};
    const IppiSize dstSize{dstWidth, dstHeight};
    // roi is in coordinates of the destination bitmap and is clipped to it, so every tile lies
    // inside aDst.
    const TTilePlan plan = PlanTiles(roi, aDst->Width(), aDst->Height(), threadCount, true, ProcessorCount());
    if (plan.workers == 0) {
        return ippStsNoErr;  // nothing to compute
    }
    Ipp32s specSize = 0, initSize = 0;
    IppStatus status =
        window != nullptr
            ? kernels::ResizeSuperWindowGetSize({srcWidth, srcHeight}, {dstWidth, dstHeight}, *window,
                                                specSize)
            : ippiResizeGetSize_8u(srcSize, dstSize, kind == TResizeKind::Super ? ippSuper : ippLanczos, 0,
                                   &specSize, &initSize);
    if (status != ippStsNoErr) {
        return status;
    }
    // This block must outlive RunTiles, as all workers read the spec through it.
    TIppBlock pSpec(ippsMalloc_8u(specSize));
    if (window != nullptr) {
        if (!pSpec.p) {
            return ippStsNoMemErr;
        }
        status =
            kernels::ResizeSuperWindowInit({srcWidth, srcHeight}, {dstWidth, dstHeight}, *window, pSpec.p);
        if (status != ippStsNoErr) {
            return status;
        }
    } else {
        // Scratch for the initialisation only, so it is freed at the end of this branch, before
        // the work buffers are allocated.
        TIppBlock pInit(ippsMalloc_8u(initSize));
        if (!pSpec.p || !pInit.p) {
            return ippStsNoMemErr;
        }
        status =
            kind == TResizeKind::Super
                ? ippiResizeSuperInit_8u(srcSize, dstSize, pSpec.p)
                : ippiResizeLanczosInit_8u(srcSize, dstSize, static_cast<Ipp32u>(numLobes), pSpec.p, pInit.p);
        if (status != ippStsNoErr) {
            return status;
        }
    }
    // The number of pixels the kernel reads on each side beyond the source area of a tile.
    IppiBorderSize borderSize;
    status = ippiResizeGetBorderSize_8u(pSpec.p, &borderSize);
    if (status != ippStsNoErr) {
        return status;
    }
    const int channels = aSrc->ChannelCount();
    Ipp32s bufferSize = 0;
    status = ippiResizeGetBufferSize_8u(pSpec.p, {plan.chunkSize, plan.chunkSize},
                                        static_cast<Ipp32u>(channels), &bufferSize);
    if (status != ippStsNoErr) {
        return status;
    }
    // A single block holds one slice per worker; RunTiles does the slicing.
    TIppBlock pBuffer(ippsMalloc_8u(plan.workers * bufferSize));
    if (!pBuffer.p) {
        return ippStsNoMemErr;
    }
    const ResizeProc kernel = ResizeKernel(kind, channels);
    if (!kernel) {
        return ippStsNumChannelsErr;
    }
    const int bpp = aSrc->BytesPerPixel();
    const bool opaqueFourth = aDst->PixelFormat() == TPixelFormat::RGBA;
    return RunTiles(
        plan, aSrc, aDst, 0, pBuffer.p, bufferSize,
        [&](TBitmapROI& srcRegion, TBitmapROI& dstRegion, const TRect& tile, Ipp8u* workBuffer) {
            // The kernel counts from the origin of the resized picture, not of the bitmap: with
            // xDst = 10, a tile starting at column 138 has offset 128.
            const IppiPoint dstOffset{tile.Left - xDst, tile.Top - yDst};
            const IppiSize tileSize{tile.Width(), tile.Height()};
            IppiPoint srcOffset;
            IppiSize srcRoi;
            IppStatus s = ippiResizeGetSrcRoi_8u(pSpec.p, dstOffset, tileSize, &srcOffset, &srcRoi);
            if (s != ippStsNoErr) {
                return s;
            }
            uint8_t* pSrc = nullptr;
            uint8_t* pDst = nullptr;
            int srcStep = 0, dstStep = 0;
            // The area is widened by the borders. With an offset of 0 and a left border of 2 it
            // starts at column -2, so Get buffers it and repeats the edge pixel. Where the source
            // rectangle is only part of the bitmap, the border holds the bitmap's real
            // neighbouring pixels, and repetition starts only at the bitmap's own edge.
            srcRegion.Get(srcOffset.x - int(borderSize.borderLeft) + xSrc,
                          srcOffset.y - int(borderSize.borderTop) + ySrc,
                          srcRoi.width + int(borderSize.borderLeft + borderSize.borderRight),
                          srcRoi.height + int(borderSize.borderTop + borderSize.borderBottom), pSrc, srcStep);
            // The kernel expects a pointer to the first pixel of the area itself and reaches the
            // border at negative offsets. Get returns null when the area misses the bitmap
            // altogether, and null must not be moved.
            if (pSrc) {
                pSrc += static_cast<ptrdiff_t>(borderSize.borderTop) * srcStep +
                        static_cast<ptrdiff_t>(borderSize.borderLeft) * bpp;
            }
            dstRegion.Get(dstOffset.x + xDst, dstOffset.y + yDst, tileSize.width, tileSize.height, pDst,
                          dstStep);
            s = kernel(pSrc, srcStep, pDst, dstStep, dstOffset, tileSize, pSpec.p, workBuffer);
            if (s != ippStsNoErr) {
                return s;
            }
            if (opaqueFourth) {
                // The kernel filters four channels, but the border replication of RGBA leaves the fourth
                // byte of the border as it was; a 32-bit picture's fourth byte is 255 by contract.
                for (int y = 0; y < tileSize.height; ++y) {
                    // Starts at the fourth byte of the row's first pixel; the loop then steps over
                    // whole pixels of four bytes.
                    uint8_t* p = pDst + static_cast<ptrdiff_t>(y) * dstStep + 3;
                    for (int x = 0; x < tileSize.width; ++x) {
                        p[4 * x] = 255;
                    }
                }
            }
            // Copies a buffered tile back; does nothing when the kernel wrote straight into the
            // bitmap.
            dstRegion.Put();
            return ippStsNoErr;
        });
}

using WarpAffineLinearProc = IppStatus (*)(const Ipp8u*, Ipp32s, Ipp8u*, Ipp32s, IppiPoint, IppiSize,
                                           const IppiWarpSpec*, Ipp8u*);

// Null for other channel counts, which ippiRotate turns into ippStsNumChannelsErr.
WarpAffineLinearProc WarpKernel(int channels) {
    switch (channels) {
        case 1:
            return ippiWarpAffineLinear_8u_C1R;
        case 3:
            return ippiWarpAffineLinear_8u_C3R;
        case 4:
            return ippiWarpAffineLinear_8u_C4R;
        default:
            return nullptr;
    }
}

}  // namespace

// ---- Pixel formats ----

TPixelFormat PixelFormatOf(TIEPixelFormat pixelFormat) {
    // Formats outside these four become Null, which has 0 channels and therefore no kernel.
    // TiledFormat in the routes accepts the same four, so a format added here has to be added
    // there too before the routes use it.
    switch (pixelFormat) {
        case ie8g:
            return TPixelFormat::Gray;
        case ie24RGB:
            return TPixelFormat::RGB;
        case ie32RGB:
            return TPixelFormat::RGBA;
        case ieCMYK:
            return TPixelFormat::CMYK;
        default:
            return TPixelFormat::Null;
    }
}

// The inverse of PixelFormatOf for the four supported formats; TBitmap::Allocate and the
// background fill of TBitmapROI rely on the pair agreeing.
TIEPixelFormat IEPixelFormatOf(TPixelFormat pixelFormat) {
    switch (pixelFormat) {
        case TPixelFormat::Gray:
            return ie8g;
        case TPixelFormat::RGB:
            return ie24RGB;
        case TPixelFormat::RGBA:
            return ie32RGB;
        case TPixelFormat::CMYK:
            return ieCMYK;
        default:
            return ienull;
    }
}

int ChannelCountOf(TPixelFormat pixelFormat) {
    switch (pixelFormat) {
        case TPixelFormat::Gray:
            return 1;
        case TPixelFormat::RGB:
            return 3;
        case TPixelFormat::RGBA:
        case TPixelFormat::CMYK:
            return 4;
        default:
            return 0;
    }
}

int BytesPerPixelOf(TPixelFormat pixelFormat) {
    // Equal to the channel count because every channel is one byte.
    return ChannelCountOf(pixelFormat);
}

// ---- TBitmap ----

TBitmap::~TBitmap() {
    Clear();
}

// Makes a view that borrows aBitmap and does not delete it. Size, pitch and the address of row 0
// are cached here, so the bitmap must stay alive and must not be reallocated while the view is in
// use. A null argument leaves an empty view.
void TBitmap::EncapsulateBitmap(TIEBitmap* aBitmap) {
    Clear();
    if (!aBitmap) {
        return;
    }
    FBitmap = aBitmap;
    FEncapsulatedBitmap = true;
    FOrigin = aBitmap->Origin();
    FPixelFormat = PixelFormatOf(aBitmap->PixelFormat());
    FWidth = aBitmap->Width();
    FHeight = aBitmap->Height();
    // An empty bitmap has no row 0 to ask for.
    FData = aBitmap->IsEmpty() ? nullptr : aBitmap->Scanline(0);
    FPitch = aBitmap->RowLen();
    FChannelCount = ChannelCountOf(FPixelFormat);
    FBytesPerPixel = BytesPerPixelOf(FPixelFormat);
}

// Creates a bitmap the view owns. If the construction throws, the view is left cleared.
void TBitmap::Allocate(int aWidth, int aHeight, TPixelFormat aPixelFormat) {
    Clear();
    auto bitmap = std::make_unique<TIEBitmap>(aWidth, aHeight, IEPixelFormatOf(aPixelFormat));
    EncapsulateBitmap(bitmap.release());
    // EncapsulateBitmap has just marked the bitmap as borrowed; resetting the flag hands ownership
    // to this view, so that Clear deletes it.
    FEncapsulatedBitmap = false;
}

void TBitmap::Clear() {
    // Must be tested before the flag is reset below, or a borrowed bitmap would be deleted along
    // with the owned ones.
    if (!FEncapsulatedBitmap) {
        delete FBitmap;
    }
    FBitmap = nullptr;
    FOrigin = ieboTOPLEFT;
    FEncapsulatedBitmap = false;
    FPixelFormat = TPixelFormat::Null;
    FWidth = FHeight = FPitch = FChannelCount = FBytesPerPixel = 0;
    FFragmentsCount = FRowsPerFragment = 0;
    FData = nullptr;
}

// The row is widened before the multiplication: 30000 rows of 90000 bytes make 2.7 billion, more
// than a 32-bit int holds. The row is not range-checked.
uint8_t* TBitmap::GetScanLine(int aRow) const {
    return FData + static_cast<ptrdiff_t>(aRow) * FPitch;
}

void TBitmap::FillRect(int aLeft, int aTop, int aWidth, int aHeight, TAlphaColor aColor) {
    if (FBitmap) {
        // The bitmap's FillRect takes inclusive corners: left 10 and width 5 give a right edge of
        // 14.
        FBitmap->FillRect(aLeft, aTop, aLeft + aWidth - 1, aTop + aHeight - 1, AlphaColorRGBToColor(aColor));
    }
}

// ---- TBitmapROI ----

TBitmapROI::TBitmapROI(TBitmap* aBitmap) : FBitmap(aBitmap) {}

// Frees only the region's own buffer; the view it was built on belongs to the caller.
TBitmapROI::~TBitmapROI() {
    ippiFree(FBuffer);
}

// The old contents are not carried over when the buffer is replaced, so Get fills it anew each
// time.
void TBitmapROI::Allocate(int aWidth, int aHeight) {
    // Kept when its rows are wide enough and it has enough of them; a new buffer only grows.
    if (FBuffer && aWidth <= FBufferSize.cx && aHeight <= FBufferSize.cy) {
        return;
    }
    if (FBuffer) {
        // Taking the larger of both sides stops the buffer from being reallocated back and forth:
        // with 130x60 held and 100x90 asked for, the new one is 130x90.
        aWidth = std::max(aWidth, FBufferSize.cx);
        aHeight = std::max(aHeight, FBufferSize.cy);
    }
    ippiFree(FBuffer);
    FBuffer = nullptr;
    // Cleared before the allocation, so that a failure leaves no size behind that claims a missing
    // buffer.
    FBufferSize = TSize();
    switch (FBitmap->PixelFormat()) {
        case TPixelFormat::Gray:
            FBuffer = ippiMalloc_8u_C1(aWidth, aHeight, &FPitch);
            break;
        case TPixelFormat::RGB:
            FBuffer = ippiMalloc_8u_C3(aWidth, aHeight, &FPitch);
            break;
        case TPixelFormat::RGBA:
            FBuffer = ippiMalloc_8u_AC4(aWidth, aHeight, &FPitch);
            break;
        case TPixelFormat::CMYK:
            FBuffer = ippiMalloc_8u_C4(aWidth, aHeight, &FPitch);
            break;
        default:
            break;
    }
    // Reached for an unsupported format as well as for a failed allocation.
    if (!FBuffer) {
        RaiseRegionError();
    }
    FBufferSize = TSize(aWidth, aHeight);
}

// A count of 0 means the rows form one block, and every row is then in fragment 0. With 100 rows
// per fragment, row 250 is in fragment 2.
int TBitmapROI::Fragment(int aRow) const {
    return FBitmap->FragmentsCount() == 0 ? 0 : aRow / FBitmap->RowsPerFragment();
}

// Gives access to a rectangle of the bitmap, which may reach beyond its edges. If it lies inside
// and its rows are contiguous, the caller gets a pointer into the bitmap; otherwise it gets a
// buffer of the full requested size. aBuffer is null when the rectangle misses the bitmap. The
// pointer is good until the next Get, which may replace the buffer.
void TBitmapROI::Get(int aLeft, int aTop, int aWidth, int aHeight, uint8_t*& aBuffer, int& aPitch) {
    const TBitmap& view = *FBitmap;
    // The sums are made in 64 bits so that a large offset cannot overflow and pass as inside.
    const bool inside = aLeft >= 0 && aTop >= 0 && static_cast<int64_t>(aLeft) + aWidth <= view.Width() &&
                        static_cast<int64_t>(aTop) + aHeight <= view.Height();
    // One pointer and one pitch can describe the rectangle only if its first and last rows are in
    // the same fragment.
    if (inside && Fragment(aTop) == Fragment(aTop + aHeight - 1)) {
        FBitmapMemory = true;
        aBuffer = view.GetScanLine(aTop) + static_cast<ptrdiff_t>(aLeft) * view.BytesPerPixel();
        aPitch = view.Pitch();
        // Direct access has no buffer to prepare, so the background goes into the bitmap at once,
        // before the caller writes over it.
        if (FBackground != 0 && FAccessMode == TBitmapROIAccessMode::Write) {
            FBitmap->FillRect(aLeft, aTop, aWidth, aHeight, FBackground);
        }
        return;
    }
    // Kept for Put, which needs to know where the buffer belongs.
    FLeft = aLeft, FTop = aTop, FWidth = aWidth, FHeight = aHeight;
    FBitmapMemory = false;
    TRect I;
    IntersectRect(I, Bounds(aLeft, aTop, aWidth, aHeight), TRect(0, 0, view.Width(), view.Height()));
    // Local copies, because the adjustments below hold for this call only and the region's
    // settings serve the next tile too.
    TBitmapROIFlags flags = FFlags;
    TAlphaColor background = FBackground;
    const TBitmapROIFlags replicate = RoiFlag(TBitmapROIFlag::ReplicateBorder);
    // Inside but buffered means that the rows cross fragments. There is no outside to replicate,
    // and a read covers every pixel, so a background would be overwritten anyway.
    if (inside) {
        flags &= ~replicate;
        if (FAccessMode == TBitmapROIAccessMode::Read) {
            background = 0;
        }
    } else if (FAccessMode == TBitmapROIAccessMode::Write) {
        // A write region never replicates; what lies outside the bitmap is dropped by Put.
        flags &= ~replicate;
    } else if (flags & replicate) {
        // Replication fills everything outside the bitmap, so a background there would be wasted
        // work.
        background = 0;
    }
    // Without any overlap there is no edge pixel to repeat and nothing for Put to store.
    if (I.IsEmpty()) {
        aBuffer = nullptr;
        aPitch = 0;
        return;
    }
    Allocate(aWidth, aHeight);
    aBuffer = FBuffer;
    aPitch = FPitch;
    const int bpp = view.BytesPerPixel();
    if (background != 0) {
        // Every format is filled in its own form (grey as the rounded mean of the channels).
        uint8_t value[8];
        ColorToPixelBytes(AlphaColorRGBToColor(background), IEPixelFormatOf(view.PixelFormat()), value);
        for (int y = 0; y < aHeight; ++y) {
            uint8_t* row = FBuffer + static_cast<ptrdiff_t>(y) * FPitch;
            for (int x = 0; x < aWidth; ++x) {
                std::memcpy(row + x * bpp, value, static_cast<size_t>(bpp));
            }
        }
    }
    // Where the part inside the bitmap begins in the buffer. For a request from column -2 and row
    // -1 that is one row down and two pixels in.
    uint8_t* innerStart = FBuffer + static_cast<ptrdiff_t>(I.Top - aTop) * FPitch +
                          static_cast<ptrdiff_t>(I.Left - aLeft) * bpp;
    // Without the Read flag the bitmap's pixels are not loaded, and the buffer holds the
    // background, or leftovers of an earlier tile, until the caller writes it.
    if (flags & RoiFlag(TBitmapROIFlag::Read)) {
        for (int y = I.Top; y < I.Bottom; ++y) {
            ippsCopy_8u(view.GetScanLine(y) + static_cast<ptrdiff_t>(I.Left) * bpp,
                        innerStart + static_cast<ptrdiff_t>(y - I.Top) * FPitch, I.Width() * bpp);
        }
    }
    // Must follow the copy above, because it spreads the outermost loaded pixels in place. Only
    // the top and left margins are passed; the right and lower ones follow from the difference
    // between the whole and the inner size.
    if (flags & replicate) {
        const IppiSize inner{I.Width(), I.Height()};
        const IppiSize whole{aWidth, aHeight};
        const int top = I.Top - aTop, left = I.Left - aLeft;
        IppStatus status;
        switch (view.PixelFormat()) {
            case TPixelFormat::Gray:
                status = ippiCopyReplicateBorder_8u_C1IR(innerStart, FPitch, inner, whole, top, left);
                break;
            case TPixelFormat::RGB:
                status = ippiCopyReplicateBorder_8u_C3IR(innerStart, FPitch, inner, whole, top, left);
                break;
            case TPixelFormat::RGBA:
                // This variant leaves the fourth byte of the border alone, which is why
                // ResizeTiled sets that byte in its result.
                status = ippiCopyReplicateBorder_8u_AC4IR(innerStart, FPitch, inner, whole, top, left);
                break;
            case TPixelFormat::CMYK:
                status = ippiCopyReplicateBorder_8u_C4IR(innerStart, FPitch, inner, whole, top, left);
                break;
            default:
                status = ippStsNumChannelsErr;
                break;
        }
        if (status != ippStsNoErr) {
            RaiseRegionError();
        }
    }
}

// Stores the buffer of the last Get in the bitmap. Direct and read regions need nothing, so
// callers may call it unconditionally.
void TBitmapROI::Put() {
    if (FBitmapMemory || FAccessMode == TBitmapROIAccessMode::Read || !FBuffer) {
        return;
    }
    const TBitmap& view = *FBitmap;
    TRect I;
    // Only the part inside the bitmap is stored. With FLeft at -3, the first three pixels of each
    // buffered row are skipped.
    if (!IntersectRect(I, Bounds(FLeft, FTop, FWidth, FHeight), TRect(0, 0, view.Width(), view.Height()))) {
        return;
    }
    const int bpp = view.BytesPerPixel();
    for (int y = I.Top; y < I.Bottom; ++y) {
        ippsCopy_8u(FBuffer + static_cast<ptrdiff_t>(y - FTop) * FPitch +
                        static_cast<ptrdiff_t>(I.Left - FLeft) * bpp,
                    view.GetScanLine(y) + static_cast<ptrdiff_t>(I.Left) * bpp, I.Width() * bpp);
    }
}

// ---- Tiling ----

TRect TTilePlan::Tile(int index) const {
    // Row-major order: with xdiv = 3, index 4 is column 1 of row 1, so its tile starts 128 pixels
    // right of and below the corner of ROI. index must be below total.
    const int tx = index % xdiv, ty = index / xdiv;
    TRect tile = Bounds(ROI.Left + tx * chunkSize, ROI.Top + ty * chunkSize, chunkSize, chunkSize);
    IntersectRect(tile, tile, ROI);
    return tile;
}

// An empty roi stands for the whole view, while one that lies wholly outside it yields an empty
// plan. For a 1000x600 view, xdiv is 8 and ydiv is 5, 40 tiles in all. With 8 processors and no
// thread limit, a resize then gets 2 workers and a rotation 8.
TTilePlan PlanTiles(const TRect& roi, int viewWidth, int viewHeight, int threadCount, bool resize,
                    int processors) {
    TTilePlan plan;
    plan.chunkSize = kChunkSize;
    const TRect view(0, 0, viewWidth, viewHeight);
    if (roi.IsEmpty()) {
        plan.ROI = view;
    } else {
        IntersectRect(plan.ROI, roi, view);
    }
    if (plan.ROI.IsEmpty()) {
        plan.ROI = TRect();
        return plan;  // no tiles, no workers: nothing divides by the worker count
    }
    // Zero, a negative count or one above the processor count all mean one worker per processor,
    // before the upper limit is applied.
    int workers = threadCount <= 0 || threadCount > processors ? processors : threadCount;
    workers = std::min(workers, kMaxWorkers);
    // Division rounded up: 128 pixels give one tile, 129 give two.
    plan.xdiv = (plan.ROI.Width() - 1) / kChunkSize + 1;
    plan.ydiv = (plan.ROI.Height() - 1) / kChunkSize + 1;
    plan.total = plan.xdiv * plan.ydiv;
    if (resize) {
        workers = std::min(workers, static_cast<int>(std::ceil(plan.total / double(kTilesPerResizeWorker))));
    } else {
        workers = std::min(workers, plan.total);
    }
    // Keeps at least one worker once there are tiles, which the division for stride depends on.
    plan.workers = std::max(workers, 1);
    plan.stride = (plan.total - 1) / plan.workers + 1;
    return plan;
}

// ---- Operations ----

IppStatus ippiResizeSuper(TBitmap* aSrc, int xSrc, int ySrc, int srcWidth, int srcHeight, TBitmap* aDst,
                          int xDst, int yDst, int dstWidth, int dstHeight, TRect roi, int threadCount) {
    // The 0 before threadCount is the number of lobes, which only the Lanczos filter reads.
    return ResizeTiled(TResizeKind::Super, aSrc, xSrc, ySrc, srcWidth, srcHeight, aDst, xDst, yDst, dstWidth,
                       dstHeight, roi, 0, threadCount);
}

IppStatus ippiResizeSuperWindow(TBitmap* aSrc, double x, double y, double width, double height, TBitmap* aDst,
                                int threadCount) {
    // The window goes to the kernel's spec, while the source rectangle stays the whole bitmap.
    // Source areas computed per tile are thus already in bitmap coordinates, and the fractional
    // window edges are not rounded here.
    const kernels::TKWindow window{x, y, width, height};
    return ResizeTiled(TResizeKind::Super, aSrc, 0, 0, aSrc->Width(), aSrc->Height(), aDst, 0, 0,
                       aDst->Width(), aDst->Height(), TRect(0, 0, aDst->Width(), aDst->Height()), 0,
                       threadCount, &window);
}

IppStatus ippiResizeLanczos(TBitmap* aSrc, int xSrc, int ySrc, int srcWidth, int srcHeight, TBitmap* aDst,
                            int xDst, int yDst, int dstWidth, int dstHeight, TRect roi, int numLobes,
                            int threadCount) {
    return ResizeTiled(TResizeKind::Lanczos, aSrc, xSrc, ySrc, srcWidth, srcHeight, aDst, xDst, yDst,
                       dstWidth, dstHeight, roi, numLobes, threadCount);
}

// Turns by angle and then shifts, mapping source to destination. The destination is computed tile
// by tile, so the inverse matrix is used to find which source pixels a tile needs. Pixels that no
// source pixel reaches get aBackground, unless that is 0, which means no fill.
IppStatus ippiRotate(TBitmap* aSrc, int xSrc, int ySrc, int srcWidth, int srcHeight, TBitmap* aDst, int xDst,
                     int yDst, int dstWidth, int dstHeight, double angle, double xShift, double yShift,
                     TAlphaColor aBackground, TRect roi, int threadCount) {
    const TTilePlan plan =
        PlanTiles(roi, aDst->Width(), aDst->Height(), threadCount, false, ProcessorCount());
    if (plan.workers == 0) {
        return ippStsNoErr;  // nothing to compute
    }
    const IppiSize srcSize{srcWidth, srcHeight};
    const IppiSize dstSize{dstWidth, dstHeight};
    TMatrixD coeffs;
    IppStatus status = ippiGetRotateTransform(angle, xShift, yShift, coeffs);
    if (status != ippStsNoErr) {
        return status;
    }
    Ipp32s specSize = 0, initSize = 0;
    status = ippiWarpAffineGetSize(srcSize, dstSize, ipp8u, coeffs, ippLinear, ippWarpForward, ippBorderInMem,
                                   &specSize, &initSize);
    if (status != ippStsNoErr) {
        return status;
    }
    const int channels = aSrc->ChannelCount();
    TIppBlock pSpec(ippsMalloc_8u(specSize));
    {
        TIppBlock pInit(ippsMalloc_8u(initSize));
        if (!pSpec.p || !pInit.p) {
            return ippStsNoMemErr;
        }
        status = ippiWarpAffineLinearInit(srcSize, dstSize, ipp8u, coeffs, ippWarpForward, channels,
                                          ippBorderInMem, TIppBorderValue(), 0, pSpec.p);
        if (status != ippStsNoErr) {
            return status;
        }
    }
    Ipp32s bufSize = 0;
    // Asked for the whole destination size, not for one tile, so a slice suits whichever tile a
    // worker takes.
    status = ippiWarpGetBufferSize(pSpec.p, dstSize, &bufSize);
    if (status != ippStsNoErr) {
        return status;
    }
    TIppBlock pBuffer(ippsMalloc_8u(plan.workers * bufSize));
    if (!pBuffer.p) {
        return ippStsNoMemErr;
    }
    // The kernel's spec holds the forward transform; the callback below needs the way back from
    // destination to source.
    const TMatrixD coeffsR = coeffs.Inverse();
    const WarpAffineLinearProc kernel = WarpKernel(channels);
    if (!kernel) {
        return ippStsNumChannelsErr;
    }
    const int bpp = aSrc->BytesPerPixel();
    return RunTiles(
        plan, aSrc, aDst, aBackground, pBuffer.p, bufSize,
        [&](TBitmapROI& srcRegion, TBitmapROI& dstRegion, const TRect& tile, Ipp8u* workBuffer) {
            const IppiPoint dstOffset{tile.Left - xDst, tile.Top - yDst};
            const IppiSize tileSize{tile.Width(), tile.Height()};
            double bound[2][2];
            IppStatus s = ippiGetAffineBound({dstOffset.x, dstOffset.y, tileSize.width, tileSize.height},
                                             bound, coeffsR);
            if (s == ippStsWrongIntersectQuad) {
                return ippStsNoErr;
            }
            if (s != ippStsNoErr) {
                return s;
            }
            // The bound is rounded outwards to whole pixels. For 10.3 to 20.6, left is 10 and
            // width is 21 - 10 + 2 = 13, so columns 10 to 22 are fetched.
            const int left = static_cast<int>(std::floor(bound[0][0]));
            const int top = static_cast<int>(std::floor(bound[0][1]));
            // One pixel more to the right and below than the bound: the warp reads the right and lower
            // neighbour of a pixel even where its weight is 0, so a buffered region must hold it.
            const int width = static_cast<int>(std::ceil(bound[1][0])) - left + 2;
            const int height = static_cast<int>(std::ceil(bound[1][1])) - top + 2;
            // A tile whose four corners fall in the source's pixel area is covered all over (both are
            // convex): the warp writes every pixel, so filling it with the background first would be wasted.
            bool covered = true;
            // The corners are pixel centres, hence the - 1. A pixel reaches half a pixel to each
            // side of its centre, so with srcWidth = 100 a position from -0.5 up to but not
            // including 99.5 counts as covered.
            for (const double x : {double(dstOffset.x), double(dstOffset.x + tileSize.width - 1)}) {
                for (const double y : {double(dstOffset.y), double(dstOffset.y + tileSize.height - 1)}) {
                    const double sx = coeffsR.m11 * x + coeffsR.m12 * y + coeffsR.m13;
                    const double sy = coeffsR.m21 * x + coeffsR.m22 * y + coeffsR.m23;
                    covered =
                        covered && sx >= -0.5 && sx < srcWidth - 0.5 && sy >= -0.5 && sy < srcHeight - 0.5;
                }
            }
            // Has to come before dstRegion.Get, which does the filling. It is set for every tile
            // because the region is reused and would otherwise keep the previous tile's choice.
            dstRegion.SetBackground(covered ? 0 : aBackground);
            uint8_t* pSrc = nullptr;
            uint8_t* pDst = nullptr;
            int srcStep = 0, dstStep = 0;
            srcRegion.Get(left + xSrc, top + ySrc, width, height, pSrc, srcStep);
            dstRegion.Get(dstOffset.x + xDst, dstOffset.y + yDst, tileSize.width, tileSize.height, pDst,
                          dstStep);
            // Null means the source area misses the bitmap, and the tile keeps the background that
            // Get has filled in. Otherwise the pointer is moved back to where pixel (0, 0) would
            // be: with top 50, left 20, a step of 400 and 3 bytes per pixel, by 20060 bytes. That
            // address may lie outside the buffer, so the sum is done on integers instead of
            // pointers.
            if (pSrc) {
                // The warp addresses source pixels from the source image's origin.
                pSrc =
                    reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(pSrc) -
                                               static_cast<uintptr_t>(static_cast<ptrdiff_t>(top) * srcStep +
                                                                      static_cast<ptrdiff_t>(left) * bpp));
                s = kernel(pSrc, srcStep, pDst, dstStep, dstOffset, tileSize, pSpec.p, workBuffer);
                // The kernel wrote nothing, so the background stands. RunTiles would take the
                // non-zero code for a failure.
                if (s == ippStsNoOperation) {
                    s = ippStsNoErr;
                }
                if (s != ippStsNoErr) {
                    return s;
                }
            }
            // Also reached when the kernel was skipped, since a buffered background has to be
            // stored too.
            dstRegion.Put();
            return ippStsNoErr;
        });
}

// Finds the size of the turned rectangle and the shift that places it. A non-zero dstWidth or
// dstHeight on entry is kept, and the picture is centred in it.
IppStatus ippiRotateBounds(int x, int y, int width, int height, int xDst, int yDst, int& dstWidth,
                           int& dstHeight, double angle, double& xShift, double& yShift) {
    TMatrixD coeffs;
    IppStatus status = ippiGetRotateTransform(angle, 0, 0, coeffs);
    if (status != ippStsNoErr) {
        return status;
    }
    double bound[2][2];
    status = ippiGetAffineBound({x, y, width, height}, bound, coeffs);
    if (status != ippStsNoErr) {
        return status;
    }
    const double x0 = bound[0][0], y0 = bound[0][1], x1 = bound[1][0], y1 = bound[1][1];
    // For bounds of -0.4 and 49.2 the width is 50 + 1 + 1 = 52. With xDst = 0, xShift is then (51
    // - 48.8) / 2 = 1.1, which moves the bounds to 0.7 and 50.3, evenly placed between columns 0
    // and 51.
    if (dstWidth == 0) {
        dstWidth = static_cast<int>(std::ceil(x1) - std::floor(x0)) + 1;
    }
    if (dstHeight == 0) {
        dstHeight = static_cast<int>(std::ceil(y1) - std::floor(y0)) + 1;
    }
    // Centres the turned rectangle in the destination rectangle.
    xShift = (2.0 * xDst + dstWidth - 1 - (x0 + x1)) / 2;
    yShift = (2.0 * yDst + dstHeight - 1 - (y0 + y1)) / 2;
    return ippiGetAffineBound({0, 0, width, height}, bound, coeffs);
}

// Scales the whole of aSrc to the size aDst already has. The views only borrow both bitmaps, and
// the final 0 leaves the number of threads to PlanTiles.
IppStatus ippiResizeSuper(TIEBitmap* aSrc, TIEBitmap* aDst) {
    TBitmap src, dst;
    src.EncapsulateBitmap(aSrc);
    dst.EncapsulateBitmap(aDst);
    return ippiResizeSuper(&src, 0, 0, src.Width(), src.Height(), &dst, 0, 0, dst.Width(), dst.Height(),
                           TRect(0, 0, dst.Width(), dst.Height()), 0);
}

IppStatus ippiResizeLanczos(TIEBitmap* aSrc, TIEBitmap* aDst) {
    TBitmap src, dst;
    src.EncapsulateBitmap(aSrc);
    dst.EncapsulateBitmap(aDst);
    // The 3 is the number of lobes, matching the rfLanczos3 filter for which ResampleBitmap calls
    // this.
    return ippiResizeLanczos(&src, 0, 0, src.Width(), src.Height(), &dst, 0, 0, dst.Width(), dst.Height(),
                             TRect(0, 0, dst.Width(), dst.Height()), 3, 0);
}

// Turns into a new bitmap and moves the result into aBitmap only at the end, so a returned error
// leaves the picture as it was. Size and shift come from ippiRotateBounds.
IppStatus ippiRotate(TIEBitmap* aBitmap, double aAngle, TAlphaColor aBackground) {
    TBitmap src;
    src.EncapsulateBitmap(aBitmap);
    // Refused before anything is allocated, since there is no matching format for the turned
    // bitmap.
    if (src.PixelFormat() == TPixelFormat::Null) {
        return ippStsNumChannelsErr;
    }
    // Zero asks ippiRotateBounds to work out the size.
    int dstWidth = 0, dstHeight = 0;
    double xShift = 0, yShift = 0;
    IppStatus status =
        ippiRotateBounds(0, 0, src.Width(), src.Height(), 0, 0, dstWidth, dstHeight, aAngle, xShift, yShift);
    if (status != ippStsNoErr) {
        return status;
    }
    TBitmap dst;
    try {
        dst.Allocate(dstWidth, dstHeight, src.PixelFormat());
    } catch (const EOutOfMemory&) {
        // Turned into a status so that RotateTiled can fall back instead of the exception reaching
        // the caller.
        return ippStsNoMemErr;
    }
    status = ippiRotate(&src, 0, 0, src.Width(), src.Height(), &dst, 0, 0, dstWidth, dstHeight, aAngle,
                        xShift, yShift, aBackground, TRect(0, 0, dstWidth, dstHeight), 0);
    if (status == ippStsNoErr) {
        // The alpha channel is taken off while the pixels are exchanged and then put back
        // unturned, still at its old size; the caller has to turn it separately. The src view
        // still caches the old rows, so it must not be used after the move.
        std::unique_ptr<TIEBitmap> alpha = aBitmap->DetachAlphaChannel();
        aBitmap->MovePixelsFrom(*dst.Bitmap());
        aBitmap->ReplaceAlphaChannel(std::move(alpha));
    }
    return status;
}

}  // namespace brv::ippiUtils
