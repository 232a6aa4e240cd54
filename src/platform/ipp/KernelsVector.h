// Row operations of the kernels that have a vector form (KernelsVector.cpp, on Highway). The scalar forms in
// Kernels.cpp are the reference: both take the same operations in the same order and give identical bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brv::kernels {

// out[i] = sum over k of w[k] * rows[k][i], summed in order k = 0, 1, ... in single precision.
void VerticalPassScalar(const uint8_t* const* rows, const float* w, int taps, float* out, size_t n);
void VerticalPassVector(const uint8_t* const* rows, const float* w, int taps, float* out, size_t n);

}  // namespace brv::kernels
