// Where the image kernels come from: the program links its own kernel library (platform/ipp) directly, so
// no library is loaded at run time and a missing entry is a link error, never a failure at the first call.
#pragma once

namespace brv {

constexpr const char* ippLibraryName = "brv_platform_ipp";

}  // namespace brv
