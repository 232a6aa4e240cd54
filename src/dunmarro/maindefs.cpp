#include "dunmarro/maindefs.h"

#include "rtl/Exceptions.h"

#include <cstdio>
#include <exception>

namespace brv {

std::atomic<int> DebugLevel{1};

void WriteLog(const QString& text, int level) {
    if (level < DebugLevel.load()) {
        return;
    }
    // Until the run log exists, lines go to standard error.
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

void WriteLogException() {
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        return;
    }
    try {
        std::rethrow_exception(current);
    } catch (const Exception& e) {
        WriteLog(e.Message(), 3);
    } catch (...) {
    }
}

}  // namespace brv
