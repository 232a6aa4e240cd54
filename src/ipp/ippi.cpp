/*
 * Wraps the image kernels in functions shaped like Intel IPP calls, turning the IPP-style sizes,
 * points and pointers into the kernels' own types and handing back the kernels' status. The resize
 * and warp calls work in steps: ask for the sizes, initialise a spec in memory the caller
 * supplies, ask for the work buffer size, then process the destination region by region with that
 * spec. No state is kept here, so everything a later step needs travels in the spec and the
 * arguments.
 */
#include "ipp/ippi.h"

#include "platform/ipp/Kernels.h"

namespace brv {

namespace k = kernels;

namespace {

// Both K overloads copy field by field, so the IPP structs and the kernel structs need not share a
// memory layout.
k::TKSize K(IppiSize s) {
    return {s.width, s.height};
}
k::TKPoint K(IppiPoint p) {
    return {p.x, p.y};
}

// The kernel reports the step through a reference, so it goes into a local first; this lets a
// caller pass a null pStepBytes when it has no use for the step.
Ipp8u* MallocImage(int width, int height, int bytesPerPixel, int* pStepBytes) {
    int step = 0;
    Ipp8u* p = k::MallocImage(width, height, bytesPerPixel, step);
    if (pStepBytes) {
        *pStepBytes = step;
    }
    return p;
}

// bpp is the distance between pixels and copyBytes the number of bytes handled in each. They
// differ only for AC4, which passes 4 and 3 where C4 passes 4 and 4.
IppStatus Replicate(Ipp8u* p, int step, int bpp, int copyBytes, IppiSize inner, IppiSize whole, int top,
                    int left) {
    return k::ReplicateBorder(p, step, bpp, copyBytes, K(inner), K(whole), top, left);
}

}  // namespace

Ipp8u* ippiMalloc_8u_C1(int w, int h, int* step) {
    return MallocImage(w, h, 1, step);
}
Ipp8u* ippiMalloc_8u_C3(int w, int h, int* step) {
    return MallocImage(w, h, 3, step);
}
Ipp8u* ippiMalloc_8u_C4(int w, int h, int* step) {
    return MallocImage(w, h, 4, step);
}
// Same allocation as C4: the alpha byte takes up room even where later AC4 operations pass over
// it.
Ipp8u* ippiMalloc_8u_AC4(int w, int h, int* step) {
    return MallocImage(w, h, 4, step);
}
void ippiFree(void* ptr) {
    k::Free(ptr);
}

IppStatus ippiCopyReplicateBorder_8u_C1IR(Ipp8u* p, int step, IppiSize inner, IppiSize whole, int top,
                                          int left) {
    return Replicate(p, step, 1, 1, inner, whole, top, left);
}
IppStatus ippiCopyReplicateBorder_8u_C3IR(Ipp8u* p, int step, IppiSize inner, IppiSize whole, int top,
                                          int left) {
    return Replicate(p, step, 3, 3, inner, whole, top, left);
}
// Pixels are 4 bytes apart but 3 are copied, so the alpha byte of the border pixels is not
// replicated; use the C4 form when alpha must follow the colour.
IppStatus ippiCopyReplicateBorder_8u_AC4IR(Ipp8u* p, int step, IppiSize inner, IppiSize whole, int top,
                                           int left) {
    return Replicate(p, step, 4, 3, inner, whole, top, left);
}
IppStatus ippiCopyReplicateBorder_8u_C4IR(Ipp8u* p, int step, IppiSize inner, IppiSize whole, int top,
                                          int left) {
    return Replicate(p, step, 4, 4, inner, whole, top, left);
}

// The antialiasing argument has no effect. Both pointers are checked before they are dereferenced
// into the kernel's reference parameters, so a null one gives an error with neither size written.
IppStatus ippiResizeGetSize_8u(IppiSize srcSize, IppiSize dstSize, int interpolation, Ipp32u /*antialiasing*/,
                               Ipp32s* pSpecSize, Ipp32s* pInitBufSize) {
    if (!pSpecSize || !pInitBufSize) {
        return k::stsNullPtrErr;
    }
    return k::ResizeGetSize(K(srcSize), K(dstSize), interpolation, *pSpecSize, *pInitBufSize);
}

IppStatus ippiResizeSuperInit_8u(IppiSize srcSize, IppiSize dstSize, PIppiResizeSpec_32f pSpec) {
    return k::ResizeSuperInit(K(srcSize), K(dstSize), pSpec);
}

// The init buffer is ignored, so its contents do not matter; the lobe count reaches the later
// resize calls only through the spec.
IppStatus ippiResizeLanczosInit_8u(IppiSize srcSize, IppiSize dstSize, Ipp32u numLobes,
                                   PIppiResizeSpec_32f pSpec, Ipp8u* /*pInitBuf*/) {
    return k::ResizeLanczosInit(K(srcSize), K(dstSize), static_cast<int>(numLobes), pSpec);
}

IppStatus ippiResizeGetBorderSize_8u(const IppiResizeSpec_32f* pSpec, IppiBorderSize* borderSize) {
    if (!borderSize) {
        return k::stsNullPtrErr;
    }
    k::TKBorder b;
    // The border is stored whatever the status, so a caller must look at the status before using
    // it.
    const IppStatus status = k::ResizeGetBorderSize(pSpec, b);
    *borderSize = {b.left, b.top, b.right, b.bottom};
    return status;
}

IppStatus ippiResizeGetBufferSize_8u(const IppiResizeSpec_32f* pSpec, IppiSize dstSize, Ipp32u numChannels,
                                     Ipp32s* pBufSize) {
    if (!pBufSize) {
        return k::stsNullPtrErr;
    }
    return k::ResizeGetBufferSize(pSpec, K(dstSize), static_cast<int>(numChannels), *pBufSize);
}

// Maps a destination tile to the source region it needs. Both outputs are overwritten even when
// the kernel reports an error; only the null check leaves them untouched.
IppStatus ippiResizeGetSrcRoi_8u(const IppiResizeSpec_32f* pSpec, IppiPoint dstRoiOffset, IppiSize dstRoiSize,
                                 IppiPoint* srcRoiOffset, IppiSize* srcRoiSize) {
    if (!srcRoiOffset || !srcRoiSize) {
        return k::stsNullPtrErr;
    }
    k::TKPoint o;
    k::TKSize s;
    const IppStatus status = k::ResizeGetSrcRoi(pSpec, K(dstRoiOffset), K(dstRoiSize), o, s);
    *srcRoiOffset = {o.x, o.y};
    *srcRoiSize = {s.width, s.height};
    return status;
}

// The kernel call is the same one the Lanczos functions make and is given no filter argument, so
// the spec, not the function name, decides the filter: it must come from the matching init.
// BRV_RESIZE_SUPER(C3R, 3) yields ippiResizeSuper_8u_C3R with 3 channels.
#define BRV_RESIZE_SUPER(suffix, channels)                                                                  \
    IppStatus ippiResizeSuper_8u_##suffix(const Ipp8u* pSrc, Ipp32s srcStep, Ipp8u* pDst, Ipp32s dstStep,   \
                                          IppiPoint dstOffset, IppiSize dstSize,                            \
                                          const IppiResizeSpec_32f* pSpec, Ipp8u* pBuffer) {                \
        return k::Resize(pSrc, srcStep, pDst, dstStep, K(dstOffset), K(dstSize), channels, pSpec, pBuffer); \
    }
BRV_RESIZE_SUPER(C1R, 1)
BRV_RESIZE_SUPER(C3R, 3)
BRV_RESIZE_SUPER(C4R, 4)
#undef BRV_RESIZE_SUPER

// The border is always in memory (the regions replicate it), so the border type and value change nothing.
#define BRV_RESIZE_LANCZOS(suffix, channels)                                                                \
    IppStatus ippiResizeLanczos_8u_##suffix(const Ipp8u* pSrc, Ipp32s srcStep, Ipp8u* pDst, Ipp32s dstStep, \
                                            IppiPoint dstOffset, IppiSize dstSize, int /*border*/,          \
                                            const TIppBorderValue& /*borderValue*/,                         \
                                            const IppiResizeSpec_32f* pSpec, Ipp8u* pBuffer) {              \
        return k::Resize(pSrc, srcStep, pDst, dstStep, K(dstOffset), K(dstSize), channels, pSpec, pBuffer); \
    }
BRV_RESIZE_LANCZOS(C1R, 1)
BRV_RESIZE_LANCZOS(C3R, 3)
BRV_RESIZE_LANCZOS(C4R, 4)
#undef BRV_RESIZE_LANCZOS

IppStatus ippiGetRotateTransform(double angle, double xShift, double yShift, TMatrixD& coeffs) {
    // The kernel works directly on the matrix array inside coeffs, the same array the bound and
    // warp calls below read.
    return k::GetRotateTransform(angle, xShift, yShift, coeffs.M);
}

IppStatus ippiGetAffineBound(IppiRect srcRoi, double bound[2][2], const TMatrixD& coeffs) {
    return k::GetAffineBound(srcRoi.x, srcRoi.y, srcRoi.width, srcRoi.height, coeffs.M, bound);
}

IppStatus ippiWarpAffineGetSize(IppiSize srcSize, IppiSize dstSize, int dataType, const TMatrixD& coeffs,
                                int interpolation, int direction, int /*borderType*/, Ipp32s* pSpecSize,
                                Ipp32s* pInitBufSize) {
    if (!pSpecSize || !pInitBufSize) {
        return k::stsNullPtrErr;
    }
    // Only 8-bit data, linear interpolation and the forward direction are accepted; any other
    // combination is refused before the kernel runs. The null check comes first, so it wins when
    // both errors apply.
    if (dataType != ipp8u || interpolation != ippLinear || direction != ippWarpForward) {
        return k::stsBadArgErr;
    }
    return k::WarpAffineGetSize(K(srcSize), K(dstSize), coeffs.M, *pSpecSize, *pInitBufSize);
}

// Border type, border value and edge smoothing are ignored, so changing them alters nothing. The
// channel count is given here and again by the suffix of the warp call, and the two must agree: a
// spec made for 3 channels goes with C3R.
IppStatus ippiWarpAffineLinearInit(IppiSize srcSize, IppiSize dstSize, int dataType, const TMatrixD& coeffs,
                                   int direction, int numChannels, int /*borderType*/,
                                   const TIppBorderValue& /*borderValue*/, int /*smoothEdge*/,
                                   PIppiWarpSpec pSpec) {
    if (dataType != ipp8u || direction != ippWarpForward) {
        return k::stsBadArgErr;
    }
    return k::WarpAffineLinearInit(K(srcSize), K(dstSize), coeffs.M, numChannels, pSpec);
}

IppStatus ippiWarpGetBufferSize(const IppiWarpSpec* pSpec, IppiSize dstSize, Ipp32s* pBufSize) {
    if (!pBufSize) {
        return k::stsNullPtrErr;
    }
    return k::WarpGetBufferSize(pSpec, K(dstSize), *pBufSize);
}

// The destination offset and size pick out one region of the full destination, so several regions
// can be warped from one spec.
#define BRV_WARP(suffix, channels)                                                                          \
    IppStatus ippiWarpAffineLinear_8u_##suffix(const Ipp8u* pSrc, Ipp32s srcStep, Ipp8u* pDst,              \
                                               Ipp32s dstStep, IppiPoint dstRoiOffset, IppiSize dstRoiSize, \
                                               const IppiWarpSpec* pSpec, Ipp8u* pBuffer) {                 \
        return k::WarpAffineLinear(pSrc, srcStep, pDst, dstStep, K(dstRoiOffset), K(dstRoiSize), channels,  \
                                   pSpec, pBuffer);                                                         \
    }
BRV_WARP(C1R, 1)
BRV_WARP(C3R, 3)
BRV_WARP(C4R, 4)
#undef BRV_WARP

}  // namespace brv
