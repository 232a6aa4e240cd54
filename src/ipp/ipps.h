// Signal-domain calls: aligned byte buffers and byte copies.
#pragma once

#include "ipp/ippdefs.h"

namespace brv {

// An aligned buffer of len bytes (64-byte alignment); nullptr when memory runs out.
Ipp8u* ippsMalloc_8u(int len);
// Frees a buffer of ippsMalloc_8u; nullptr is allowed.
void ippsFree(void* ptr);
IppStatus ippsCopy_8u(const Ipp8u* src, Ipp8u* dst, int len);

}  // namespace brv
