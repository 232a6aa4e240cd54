// Fuzz target: opens any bytes as a store (read-only, then read-write with its recovery), reads every
// object, and on the writable store saves a change, undoes it and commits. Only the store's own
// exceptions are expected; anything else (a crash, a sanitizer report, another exception) is a finding.
#include "../../tools/mkstore/TestStorage.h"

#include "dunmarro/maindefs.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

using namespace brv;
using namespace brv::teststore;

namespace {

void Exercise(const QString& path, bool readOnly) {
    TTestStorage store;
    store.SetFailSafe(true);
    try {
        store.LoadFromFile(path, readOnly);
    } catch (const Exception&) {
        return;
    }
    TTestRecord* changed = nullptr;
    for (int i = 0; i < store.Catalog().Count(); ++i) {
        try {
            TStoredObject* object = store.GetObjectRef(store.Catalog().Get(i)->ObjectNumber, 0);
            store.LoadResources(object);
            if (changed == nullptr) {
                changed = dynamic_cast<TTestRecord*>(object);
            }
        } catch (const Exception&) {
        }
    }
    if (readOnly) {
        return;
    }
    try {
        if (changed != nullptr) {
            changed->Number += 1;
            store.Invalidate(changed);
        }
        store.AddObject(std::make_unique<TTestRecord>());
        store.Save(true);
        store.Undo();
        store.Redro();
        store.Save();
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        DebugLevel = 100;  // no trace or error lines
        return true;
    }();
    (void)quiet;
    if (size > (1 << 20)) {
        return 0;
    }
    const int fd = ::memfd_create("store", MFD_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    for (const bool readOnly : {true, false}) {
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
            break;
        }
        Exercise(path, readOnly);
    }
    ::close(fd);
    return 0;
}
