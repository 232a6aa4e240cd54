/*
 * Wraps dlopen and dlsym, keeping a failure as text in FError instead of raising it.
 */
#include "rtl/SharedLibrary.h"

#include <dlfcn.h>

namespace brv {

TSharedLibrary::TSharedLibrary(const char* AName) {
    FHandle = ::dlopen(AName, RTLD_NOW | RTLD_LOCAL);
    if (FHandle == nullptr) {
        const char* reason = ::dlerror();
        FError = QString::fromLocal8Bit(reason != nullptr ? reason : AName);
    }
}

void* TSharedLibrary::Symbol(const char* AName) {
    if (FHandle == nullptr) {
        return nullptr;
    }
    void* symbol = ::dlsym(FHandle, AName);
    // Only the first failure is recorded: after two missing names, FError still names the first.
    if (symbol == nullptr && FError.isEmpty()) {
        FError = QStringLiteral("the library has no function %1").arg(QString::fromLatin1(AName));
    }
    return symbol;
}

}  // namespace brv
