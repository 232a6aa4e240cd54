// Linked into every fuzz program: a failed assertion is a finding, even where the code under test catches
// the exception it raises.
#include <cstdio>
#include <cstdlib>

#include "rtl/Exceptions.h"

namespace {

[[noreturn]] void StopOnAssertion(const brv::EAssertionFailed& failure) {
    std::fprintf(stderr, "==ASSERTION== %s\n", failure.what());
    std::fflush(stderr);
    std::abort();
}

const bool gInstalled = [] {
    brv::SetAssertionHook(StopOnAssertion);
    return true;
}();

}  // namespace
