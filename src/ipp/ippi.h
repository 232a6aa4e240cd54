// Image-domain calls of the program's kernels, with the arguments in the order the program passes them.
// Row steps are in bytes; the _C1R, _C3R and _C4R forms serve 1, 3 and 4 channels of 8 bits (8-bit grey,
// 24-bit RGB, and both 32-bit RGB and CMYK). Every call returns a status; nothing here checks more than the
// kernels do.
#pragma once

#include "ipp/ippdefs.h"
#include "ipp/ipptypes.h"

namespace brv {

// Aligned images; the row step is written to *pStepBytes; nullptr when memory runs out.
Ipp8u* ippiMalloc_8u_C1(int widthPixels, int heightPixels, int* pStepBytes);
Ipp8u* ippiMalloc_8u_C3(int widthPixels, int heightPixels, int* pStepBytes);
Ipp8u* ippiMalloc_8u_C4(int widthPixels, int heightPixels, int* pStepBytes);
Ipp8u* ippiMalloc_8u_AC4(int widthPixels, int heightPixels, int* pStepBytes);
void ippiFree(void* ptr);

// Fills the whole block dstRoiSize around the inner block srcRoiSize (at pSrcDst, topBorderHeight rows
// down and leftBorderWidth pixels right of the block's corner) by repeating the inner block's edge pixels.
// The AC4 form leaves the fourth byte of every pixel as it was.
IppStatus ippiCopyReplicateBorder_8u_C1IR(Ipp8u* pSrc, int srcDstStep, IppiSize srcRoiSize,
                                          IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth);
IppStatus ippiCopyReplicateBorder_8u_C3IR(Ipp8u* pSrc, int srcDstStep, IppiSize srcRoiSize,
                                          IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth);
IppStatus ippiCopyReplicateBorder_8u_AC4IR(Ipp8u* pSrc, int srcDstStep, IppiSize srcRoiSize,
                                           IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth);
IppStatus ippiCopyReplicateBorder_8u_C4IR(Ipp8u* pSrc, int srcDstStep, IppiSize srcRoiSize,
                                          IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth);

IppStatus ippiResizeGetSize_8u(IppiSize srcSize, IppiSize dstSize, int interpolation, Ipp32u antialiasing,
                               Ipp32s* pSpecSize, Ipp32s* pInitBufSize);
IppStatus ippiResizeSuperInit_8u(IppiSize srcSize, IppiSize dstSize, PIppiResizeSpec_32f pSpec);
IppStatus ippiResizeLanczosInit_8u(IppiSize srcSize, IppiSize dstSize, Ipp32u numLobes,
                                   PIppiResizeSpec_32f pSpec, Ipp8u* pInitBuf);
IppStatus ippiResizeGetBorderSize_8u(const IppiResizeSpec_32f* pSpec, IppiBorderSize* borderSize);
IppStatus ippiResizeGetBufferSize_8u(const IppiResizeSpec_32f* pSpec, IppiSize dstSize, Ipp32u numChannels,
                                     Ipp32s* pBufSize);
IppStatus ippiResizeGetSrcRoi_8u(const IppiResizeSpec_32f* pSpec, IppiPoint dstRoiOffset, IppiSize dstRoiSize,
                                 IppiPoint* srcRoiOffset, IppiSize* srcRoiSize);

IppStatus ippiResizeSuper_8u_C1R(const Ipp8u* pSrc, Ipp32s srcStep, Ipp8u* pDst, Ipp32s dstStep,
                                 IppiPoint dstOffset, IppiSize dstSize, const IppiResizeSpec_32f* pSpec,
                                 Ipp8u* pBuffer);
IppStatus ippiResizeSuper_8u_C3R(const Ipp8u* pSrc, Ipp32s srcStep, Ipp8u* pDst, Ipp32s dstStep,
                                 IppiPoint dstOffset, IppiSize dstSize, const IppiResizeSpec_32f* pSpec,
                                 Ipp8u* pBuffer);
IppStatus ippiResizeSuper_8u_C4R(const Ipp8u* pSrc, Ipp32s srcStep, Ipp8u* pDst, Ipp32s dstStep,
                                 IppiPoint dstOffset, IppiSize dstSize, const IppiResizeSpec_32f* pSpec,
                                 Ipp8u* pBuffer);
IppStatus ippiResizeLanczos_8u_C1R(const Ipp8u* pSrc, Ipp32s srcStep, Ipp8u* pDst, Ipp32s dstStep,
                                   IppiPoint dstOffset, IppiSize dstSize, int border,
                                   const TIppBorderValue& borderValue, const IppiResizeSpec_32f* pSpec,
                                   Ipp8u* pBuffer);
IppStatus ippiResizeLanczos_8u_C3R(const Ipp8u* pSrc, Ipp32s srcStep, Ipp8u* pDst, Ipp32s dstStep,
                                   IppiPoint dstOffset, IppiSize dstSize, int border,
                                   const TIppBorderValue& borderValue, const IppiResizeSpec_32f* pSpec,
                                   Ipp8u* pBuffer);
IppStatus ippiResizeLanczos_8u_C4R(const Ipp8u* pSrc, Ipp32s srcStep, Ipp8u* pDst, Ipp32s dstStep,
                                   IppiPoint dstOffset, IppiSize dstSize, int border,
                                   const TIppBorderValue& borderValue, const IppiResizeSpec_32f* pSpec,
                                   Ipp8u* pBuffer);

IppStatus ippiGetRotateTransform(double angle, double xShift, double yShift, TMatrixD& coeffs);
IppStatus ippiGetAffineBound(IppiRect srcRoi, double bound[2][2], const TMatrixD& coeffs);
IppStatus ippiWarpAffineGetSize(IppiSize srcSize, IppiSize dstSize, int dataType, const TMatrixD& coeffs,
                                int interpolation, int direction, int borderType, Ipp32s* pSpecSize,
                                Ipp32s* pInitBufSize);
IppStatus ippiWarpAffineLinearInit(IppiSize srcSize, IppiSize dstSize, int dataType, const TMatrixD& coeffs,
                                   int direction, int numChannels, int borderType,
                                   const TIppBorderValue& borderValue, int smoothEdge, PIppiWarpSpec pSpec);
IppStatus ippiWarpGetBufferSize(const IppiWarpSpec* pSpec, IppiSize dstSize, Ipp32s* pBufSize);
IppStatus ippiWarpAffineLinear_8u_C1R(const Ipp8u* pSrc, Ipp32s srcStep, Ipp8u* pDst, Ipp32s dstStep,
                                      IppiPoint dstRoiOffset, IppiSize dstRoiSize, const IppiWarpSpec* pSpec,
                                      Ipp8u* pBuffer);
IppStatus ippiWarpAffineLinear_8u_C3R(const Ipp8u* pSrc, Ipp32s srcStep, Ipp8u* pDst, Ipp32s dstStep,
                                      IppiPoint dstRoiOffset, IppiSize dstRoiSize, const IppiWarpSpec* pSpec,
                                      Ipp8u* pBuffer);
IppStatus ippiWarpAffineLinear_8u_C4R(const Ipp8u* pSrc, Ipp32s srcStep, Ipp8u* pDst, Ipp32s dstStep,
                                      IppiPoint dstRoiOffset, IppiSize dstRoiSize, const IppiWarpSpec* pSpec,
                                      Ipp8u* pBuffer);

}  // namespace brv
