// Reading a price-matrix answer from arbitrary bytes: the records, or EReadError; never a read past the body.
#include "core/Prices.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        brv::TPriceItemList items = brv::ReadPriceMatrix(body);
        brv::SortPriceItems(items);
        if (!items.empty()) {
            (void)brv::GetItemPrice(items.front().Code, 10, &items);
        }
    } catch (const brv::Exception&) {
    }
    return 0;
}
