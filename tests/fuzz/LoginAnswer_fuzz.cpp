// Reading the chain's login answer from arbitrary bytes: the answer or one of the program's exceptions, and a
// debug copy from which the session it gave cannot be read back.
#include "checkout/Order.Services.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    brv::TLoginAnswer read;
    try {
        read = brv::ParseLoginAnswer(answer);
    } catch (const brv::Exception&) {
    }
    const QByteArray copy = brv::WithoutSession(answer);
    if (read.Accepted && !read.Session.isEmpty() && read.Session != QLatin1String("***")) {
        try {
            if (brv::ParseLoginAnswer(copy).Session == read.Session) {
                std::fprintf(stderr, "==FINDING== the debug copy gives the session back\n");
                std::abort();
            }
        } catch (const brv::Exception&) {
        }
    }
    return 0;
}
