// Reading the customer-data answer from arbitrary bytes: the customer or one of the program's exceptions, and
// a debug copy from which no value of the customer can be read back.
#include "checkout/Order.Services.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QStringList Values(const brv::TCustomerData& A) {
    return {A.Number,       A.EmailAddress,    A.FirstName, A.LastName,        A.AddressLine1,
            A.AddressLine2, A.AddressLine3,    A.City,      A.StateOrProvince, A.PostalCode,
            A.CountryCode,  A.TelephoneNumber, A.TaxID};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList read;
    try {
        read = Values(brv::ParseCustomerData(answer));
    } catch (const brv::Exception&) {
    }
    const QByteArray copy = brv::WithoutRowValues(answer);
    if (read.isEmpty()) {
        return 0;
    }
    try {
        const QStringList again = Values(brv::ParseCustomerData(copy));
        for (int i = 0; i < read.size(); ++i) {
            if (!read[i].isEmpty() && read[i] != QLatin1String("***") && again[i] == read[i]) {
                std::fprintf(stderr, "==FINDING== the debug copy gives value %d back\n", i);
                std::abort();
            }
        }
    } catch (const brv::Exception&) {
    }
    return 0;
}
