/*
 * Wraps the kernel allocator and memmove, turning a negative length into nullptr and bad copy
 * arguments into an error status.
 */
#include "ipp/ipps.h"

#include <cstring>

#include "platform/ipp/Kernels.h"

namespace brv {

Ipp8u* ippsMalloc_8u(int len) {
    return len < 0 ? nullptr : static_cast<Ipp8u*>(kernels::Malloc(static_cast<size_t>(len)));
}

void ippsFree(void* ptr) {
    kernels::Free(ptr);
}

IppStatus ippsCopy_8u(const Ipp8u* src, Ipp8u* dst, int len) {
    if (!src || !dst) {
        return kernels::stsNullPtrErr;
    }
    if (len <= 0) {
        return kernels::stsSizeErr;
    }
    // memmove, so the two ranges may overlap.
    std::memmove(dst, src, static_cast<size_t>(len));
    return ippStsNoErr;
}

}  // namespace brv
