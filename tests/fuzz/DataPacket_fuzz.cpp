// Reading a form service's data packet from arbitrary bytes: a table or one of the program's exceptions.
#include "core/DataPacket.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray packet(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const auto table = brv::DataPacket2DataSet(packet, QString());
        for (table->First(); !table->Eof(); table->Next()) {
            for (const brv::DataPacket::TFieldDef& field : table->FieldDefs()) {
                (void)table->Value(field.Name);
            }
        }
    } catch (const brv::Exception&) {
    }
    return 0;
}
