// Batch file loading from arbitrary bytes: it either loads or raises one of the program's exceptions,
// never crashes, asserts or allocates what the bytes announce without having them.
#include "zuvo/ZuvoObjects.h"

#include <cstddef>
#include <cstdint>

namespace {

// A small dictionary, so that loaded fields also meet size limits of their own.
void LoadDictionary() {
    static const bool loaded = [] {
        brv::AttributeDictionary().LoadFromBytes(
            QByteArray("5\t\"Name\"\tstring\t8\t-\t-\n"
                       "11\t\"Number\"\tinteger\t2\t-\t-\n"
                       "48\t\"Image\"\tucs\t0\t-\t-\n"
                       "72\t\"Created\"\tdatetime\t7\t-\t-\n"
                       "82\t\"Done\"\tboolean\t1\t-\t-\n"));
        return true;
    }();
    (void)loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadDictionary();
    brv::TZuvoBatch batch;
    try {
        batch.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const brv::EInvalidBatchFile&) {
        return 0;
    }
    // What loaded can be read and written again.
    try {
        for (int i = 0; i < batch.Description().Count(); ++i) {
            (void)batch.Description().Get(i)->Value();
        }
        for (const brv::TZuvoRoll* roll : batch.Rolls()) {
            for (const brv::TZuvoFrame* frame : roll->Frames()) {
                (void)frame->ImageID();
            }
        }
    } catch (const brv::Exception&) {
        // invalid stored values (an integer of 9 bytes, an impossible date) raise when read
    }
    (void)batch.GetBytes();
    return 0;
}
