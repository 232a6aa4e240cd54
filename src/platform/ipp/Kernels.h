// The program's own image kernels: aligned buffers, border replication, the super-sampling and Lanczos
// resize and the affine warp with linear interpolation, all on 8-bit interleaved pixels (1, 3 or 4 channels).
// Results are statuses: 0 success, negative an error, positive a warning. The resize and warp plans (the
// "spec" buffers) are flat records written into a buffer the caller obtains from Malloc in the size that
// the GetSize function reports, so that freeing that one buffer releases everything.
// Rows are addressed by a pointer and a row step in bytes; the kernels never keep a pointer after they
// return and are safe to call from several threads on disjoint destinations with one plan.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brv::kernels {

using TStatus = int32_t;

constexpr TStatus stsNoErr = 0;
constexpr TStatus stsNoOperation = 30;  // the warp tile lies wholly outside the source: nothing written
constexpr TStatus stsNoMemErr = -4;
constexpr TStatus stsBadArgErr = -5;
constexpr TStatus stsSizeErr = -6;
constexpr TStatus stsNullPtrErr = -8;
constexpr TStatus stsNumChannelsErr = -53;
constexpr TStatus stsContextMatchErr = -17;

constexpr int kInterpolationLinear = 2;
constexpr int kInterpolationSuper = 8;
constexpr int kInterpolationLanczos = 16;

struct TKSize {
    int32_t width = 0;
    int32_t height = 0;
};

struct TKPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Source pixels that a resize kernel reads beyond the region GetResizeSrcRoi reports, per side.
struct TKBorder {
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
};

// ---- Memory ----

// 64-byte aligned block of at least one byte; nullptr when memory runs out. Blocks from 1 MiB on are mapped
// from the system and, freed, kept a while for the next request of about their size.
void* Malloc(size_t bytes);
void Free(void* p);
// An aligned image of height rows; the row step (a multiple of 64 bytes) is written to step.
uint8_t* MallocImage(int width, int height, int bytesPerPixel, int& step);

// ---- Border replication ----

// The whole block of wholeSize pixels around the inner block (whose top-left pixel is at inner, topBorder
// rows down and leftBorder pixels right of the block's corner) is filled by repeating the inner block's edge
// pixels outward. Only the first copyBytes bytes of each pixel are written (3 of 4 leaves an alpha byte).
TStatus ReplicateBorder(uint8_t* inner, int step, int bytesPerPixel, int copyBytes, TKSize innerSize,
                        TKSize wholeSize, int topBorder, int leftBorder);

// ---- Resize ----

// Bytes of the plan and of the initialisation buffer for a resize (interpolation
// kInterpolationSuper or kInterpolationLanczos). Super sampling needs dst <= src in both directions.
TStatus ResizeGetSize(TKSize src, TKSize dst, int interpolation, int32_t& specSize, int32_t& initSize);
TStatus ResizeSuperInit(TKSize src, TKSize dst, uint8_t* spec);
TStatus ResizeLanczosInit(TKSize src, TKSize dst, int lobes, uint8_t* spec);
// Super sampling of a window of the source given in fractional source pixels: destination pixel x covers
// [window.x + x * window.width / dst.width, window.x + (x + 1) * window.width / dst.width), and likewise
// down. The window lies inside the source and is no smaller than dst. The plan is used like the others
// (its border, buffer size, source region and Resize); the source region it reports is counted from the
// source's corner, not the window's.
struct TKWindow {
    double x = 0, y = 0, width = 0, height = 0;
};
TStatus ResizeSuperWindowGetSize(TKSize src, TKSize dst, const TKWindow& window, int32_t& specSize);
TStatus ResizeSuperWindowInit(TKSize src, TKSize dst, const TKWindow& window, uint8_t* spec);
TStatus ResizeGetBorderSize(const uint8_t* spec, TKBorder& border);
TStatus ResizeGetBufferSize(const uint8_t* spec, TKSize dstTile, int channels, int32_t& bufferSize);
// The source region (without border) that the destination tile at dstOffset needs.
TStatus ResizeGetSrcRoi(const uint8_t* spec, TKPoint dstOffset, TKSize dstTile, TKPoint& srcOffset,
                        TKSize& srcSize);
// Computes the destination tile. src addresses the first pixel of the source region that ResizeGetSrcRoi
// reported; the border pixels around it must be readable.
TStatus Resize(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, TKPoint dstOffset, TKSize dstTile,
               int channels, const uint8_t* spec, uint8_t* buffer);

// ---- Affine warp ----

// Affine coefficients of the rotation by angle degrees (positive counter-clockwise with rows counted
// downwards), then the shift: x' = c*x + s*y + xShift, y' = -s*x + c*y + yShift. Quarter turns are exact.
TStatus GetRotateTransform(double angle, double xShift, double yShift, double coeffs[2][3]);
// Bounding box of the rectangle's pixel centres (x, y)..(x + width - 1, y + height - 1) under coeffs.
TStatus GetAffineBound(int x, int y, int width, int height, const double coeffs[2][3], double bound[2][2]);
TStatus WarpAffineGetSize(TKSize src, TKSize dst, const double coeffs[2][3], int32_t& specSize,
                          int32_t& initSize);
TStatus WarpAffineLinearInit(TKSize src, TKSize dst, const double coeffs[2][3], int channels, uint8_t* spec);
TStatus WarpGetBufferSize(const uint8_t* spec, TKSize dstTile, int32_t& bufferSize);
// Computes the destination tile at dstOffset (destination image coordinates). src addresses the source
// image's origin. A destination pixel whose centre maps into the source's pixel area
// [-0.5, width - 0.5) x [-0.5, height - 0.5) is interpolated from its four neighbours, with coordinates
// clamped to the image so that outside pixels repeat the edge; every other pixel is left as it is.
TStatus WarpAffineLinear(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, TKPoint dstOffset,
                         TKSize dstTile, int channels, const uint8_t* spec, uint8_t* buffer);

// ---- Vector path ----

// The vector path is chosen once, at the first kernel call, from the processor. Tests switch it off to
// compare against the scalar reference; both give identical bytes.
void SetVectorPathEnabled(bool enabled);
bool VectorPathEnabled();

}  // namespace brv::kernels
