// Row operations of the kernels that have a vector form (KernelsVector.cpp, on Highway). The scalar forms in
// Kernels.cpp are the reference: both take the same operations in the same order and give identical bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brv::kernels {

// out[i] = sum over k of w[k] * rows[k][i], summed in order k = 0, 1, ... in single precision.
void VerticalPassScalar(const uint8_t* const* rows, const float* w, int taps, float* out, size_t n);
void VerticalPassVector(const uint8_t* const* rows, const float* w, int taps, float* out, size_t n);

// One destination row of the horizontal pass: pixel x is the weighted sum of taps pixels of row starting
// at pixel first[x] - base, rounded (halves to even) and clamped to a byte. row holds one float more than
// its samples (the vector form reads it for 3 channels and drops it).
void HorizontalPassScalar(const float* row, int base, const int32_t* first, const float* w, int taps,
                          int count, int channels, uint8_t* out);
void HorizontalPassVector(const float* row, int base, const int32_t* first, const float* w, int taps,
                          int count, int channels, uint8_t* out);

// The same sums kept in single precision, without rounding: out holds count pixels of channels floats and one
// float more (the vector form writes a 3-channel pixel as four lanes, the fourth overwritten by the next pixel).
void HorizontalPassFloatScalar(const float* row, int base, const int32_t* first, const float* w, int taps,
                               int count, int channels, float* out);
void HorizontalPassFloatVector(const float* row, int base, const int32_t* first, const float* w, int taps,
                               int count, int channels, float* out);

// out[i] = sum over k of w[k] * rows[k][i], summed in order k = 0, 1, ... in single precision, rounded
// (halves to even) and clamped to a byte.
void VerticalPassBytesScalar(const float* const* rows, const float* w, int taps, uint8_t* out, size_t n);
void VerticalPassBytesVector(const float* const* rows, const float* w, int taps, uint8_t* out, size_t n);

// count pixels of one row of the warp, the i-th sampled at source point (sx + i dx, sy + i dy), stepped in
// 1/65536 pixel and sampled in 1/256 pixel, from its pixel and the right, lower and lower-right neighbours,
// which must all exist. A 3-channel vector load reads one byte past a pixel, so the source memory must hold a
// byte past its last pixel.
void WarpSpanScalar(const uint8_t* src, int step, int channels, double sx, double sy, double dx, double dy,
                    int count, uint8_t* out);
void WarpSpanVector(const uint8_t* src, int step, int channels, double sx, double sy, double dx, double dy,
                    int count, uint8_t* out);

}  // namespace brv::kernels
