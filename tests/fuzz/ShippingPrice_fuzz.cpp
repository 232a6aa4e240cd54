// Reading the shipping-price answer from arbitrary bytes: the price or one of the program's exceptions.
#include "checkout/Order.Services.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        (void)brv::ParseShippingPrice(answer);
    } catch (const brv::Exception&) {
    }
    (void)brv::WithoutRowValues(answer);
    return 0;
}
