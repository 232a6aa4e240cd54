// Fuzzing the profile reader: any bytes load without an exception or a read outside the buffer, and the
// colour spaces are one of the known values. An exception escaping here ends the run as a finding.
#include "qel/CMM.Classes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brv::TColorProfile profile;
    profile.LoadFromMemory(data, static_cast<int64_t>(size));
    const auto space = static_cast<int>(profile.DataColorSpace());
    brv::Assert(space >= 0 && space <= static_cast<int>(brv::TColorSpaceEnum::Lab));
    brv::Assert(profile.Buffer().size() == static_cast<qsizetype>(size));
    (void)profile.IsSRGB();
    return 0;
}
