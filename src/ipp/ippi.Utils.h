// Views of image-pack bitmaps for the image kernels, regions of them for one worker, and the tiled parallel
// resize and rotation built on them.
//
// A TBitmap view is read-only once made and may be shared by every worker; it must not outlive the bitmap it
// views unless it owns it (Allocate). A TBitmapROI belongs to one worker: its buffer only grows, and Put
// always refers to the most recent Get. The tiled operations cut the destination into 128 x 128 tiles, run
// up to eight workers through the run time's parallel loop (the caller waits) and return a status: 0
// success, -4 out of memory, else the kernels' status.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ipp/ippdefs.h"
#include "ipp/ipptypes.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Types.h"

namespace brv::ippiUtils {

enum class TPixelFormat { Null, Gray, RGB, RGBA, CMYK };

TPixelFormat PixelFormatOf(TIEPixelFormat pixelFormat);
TIEPixelFormat IEPixelFormatOf(TPixelFormat pixelFormat);
int ChannelCountOf(TPixelFormat pixelFormat);
int BytesPerPixelOf(TPixelFormat pixelFormat);

class TBitmap {
public:
    TBitmap() = default;
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // Views aBitmap without owning it.
    void EncapsulateBitmap(TIEBitmap* aBitmap);
    // A new image-pack bitmap of that size and format, owned by the view. Raises EOutOfMemory.
    void Allocate(int aWidth, int aHeight, TPixelFormat aPixelFormat);
    // Frees the bitmap when the view owns it and empties the view.
    void Clear();
    uint8_t* GetScanLine(int aRow) const;
    // Fills (aLeft, aTop, aWidth, aHeight) through the bitmap's inclusive rectangle fill with the colour,
    // its alpha dropped; a Gray view receives Round((red + green + blue) / 3).
    void FillRect(int aLeft, int aTop, int aWidth, int aHeight, TAlphaColor aColor);

    TIEBitmap* Bitmap() const { return FBitmap; }
    TIEBitmapOrigin Origin() const { return FOrigin; }
    bool EncapsulatedBitmap() const { return FEncapsulatedBitmap; }
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    uint8_t* Data() const { return FData; }
    int Pitch() const { return FPitch; }
    int ChannelCount() const { return FChannelCount; }
    int BytesPerPixel() const { return FBytesPerPixel; }
    // The program's bitmaps are one block, so there are no fragments: FragmentsCount is 0.
    int FragmentsCount() const { return FFragmentsCount; }
    int RowsPerFragment() const { return FRowsPerFragment; }

private:
    TIEBitmap* FBitmap = nullptr;
    TIEBitmapOrigin FOrigin = ieboTOPLEFT;
    bool FEncapsulatedBitmap = false;
    TPixelFormat FPixelFormat = TPixelFormat::Null;
    int FWidth = 0;
    int FHeight = 0;
    uint8_t* FData = nullptr;
    int FPitch = 0;
    int FChannelCount = 0;
    int FBytesPerPixel = 0;
    int FFragmentsCount = 0;
    int FRowsPerFragment = 0;
};

enum class TBitmapROIFlag { Read, ReplicateBorder };
using TBitmapROIFlags = uint32_t;
constexpr TBitmapROIFlags RoiFlag(TBitmapROIFlag flag) {
    return 1u << static_cast<int>(flag);
}

enum class TBitmapROIAccessMode { Read, Write, ReadWrite };

class TBitmapROI {
public:
    explicit TBitmapROI(TBitmap* aBitmap);
    ~TBitmapROI();
    TBitmapROI(const TBitmapROI&) = delete;
    TBitmapROI& operator=(const TBitmapROI&) = delete;

    // Keeps the buffer when it holds aWidth x aHeight pixels, else obtains a new aligned one. Raises
    // Exception "Error Message" when none results (no memory, or the Null format).
    void Allocate(int aWidth, int aHeight);
    // Hands out the region: the bitmap's own memory when the region lies inside it, else a buffer filled as
    // the flags and the background say; a region wholly outside gives nullptr and pitch 0.
    void Get(int aLeft, int aTop, int aWidth, int aHeight, uint8_t*& aBuffer, int& aPitch);
    // After a buffered Get in Write or ReadWrite mode, copies the part inside the bitmap back.
    void Put();
    int Fragment(int aRow) const;

    TBitmap* Bitmap() const { return FBitmap; }
    void SetBitmap(TBitmap* value) { FBitmap = value; }
    TBitmapROIFlags Flags() const { return FFlags; }
    void SetFlags(TBitmapROIFlags value) { FFlags = value; }
    TBitmapROIAccessMode AccessMode() const { return FAccessMode; }
    void SetAccessMode(TBitmapROIAccessMode value) { FAccessMode = value; }
    TAlphaColor Background() const { return FBackground; }
    void SetBackground(TAlphaColor value) { FBackground = value; }
    bool BitmapMemory() const { return FBitmapMemory; }

private:
    TBitmap* FBitmap;
    TBitmapROIFlags FFlags = 0;
    TBitmapROIAccessMode FAccessMode = TBitmapROIAccessMode::Read;
    TAlphaColor FBackground = 0;
    bool FBitmapMemory = false;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    uint8_t* FBuffer = nullptr;
    TSize FBufferSize;
    int FPitch = 0;
};

// How a tiled operation shares out its destination: tiles of chunkSize x chunkSize across ROI in
// row-major order, `workers` workers of `stride` tiles each on average. The workers take the next tile as
// they finish one, so that tiles that cost more (a rotation's edges, a slow core) do not hold the rest.
struct TTilePlan {
    TRect ROI;
    int chunkSize = 128;
    int xdiv = 0;
    int ydiv = 0;
    int total = 0;
    int workers = 0;
    int stride = 0;
    // Tile index to view rectangle, clipped to ROI.
    TRect Tile(int index) const;
};

// The plan for the region roi of a destination view of viewWidth x viewHeight (an empty roi means the whole
// view): at most min(threadCount or processors, processors, 8) workers, and for the resizes at most one
// per 32 tiles, for the rotation at most one per tile. A destination without pixels gives 0 tiles and 0
// workers.
TTilePlan PlanTiles(const TRect& roi, int viewWidth, int viewHeight, int threadCount, bool resize,
                    int processors);

IppStatus ippiResizeSuper(TBitmap* aSrc, int xSrc, int ySrc, int srcWidth, int srcHeight, TBitmap* aDst,
                          int xDst, int yDst, int dstWidth, int dstHeight, TRect roi, int threadCount);
// Super sampling of the window (x, y, width, height) of the source, in fractional source pixels, into the
// whole destination; the window lies inside the source and is no smaller than the destination.
IppStatus ippiResizeSuperWindow(TBitmap* aSrc, double x, double y, double width, double height, TBitmap* aDst,
                                int threadCount);
IppStatus ippiResizeLanczos(TBitmap* aSrc, int xSrc, int ySrc, int srcWidth, int srcHeight, TBitmap* aDst,
                            int xDst, int yDst, int dstWidth, int dstHeight, TRect roi, int numLobes,
                            int threadCount);
IppStatus ippiRotate(TBitmap* aSrc, int xSrc, int ySrc, int srcWidth, int srcHeight, TBitmap* aDst, int xDst,
                     int yDst, int dstWidth, int dstHeight, double angle, double xShift, double yShift,
                     TAlphaColor aBackground, TRect roi, int threadCount);
IppStatus ippiRotateBounds(int x, int y, int width, int height, int xDst, int yDst, int& dstWidth,
                           int& dstHeight, double angle, double& xShift, double& yShift);

// Short forms on whole image-pack bitmaps: all processors, Lanczos with 3 lobes.
IppStatus ippiResizeSuper(TIEBitmap* aSrc, TIEBitmap* aDst);
IppStatus ippiResizeLanczos(TIEBitmap* aSrc, TIEBitmap* aDst);
// Turns aBitmap in place into a bitmap just large enough for the turned picture; the alpha channel stays
// attached unchanged (the caller turns it separately). On failure the bitmap is unchanged.
IppStatus ippiRotate(TIEBitmap* aBitmap, double aAngle, TAlphaColor aBackground);

}  // namespace brv::ippiUtils
