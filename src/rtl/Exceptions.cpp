/*
 * Keeps exception messages as QString together with a UTF-8 copy for what(), and turns failed
 * assertions and system error codes into thrown exceptions. A failed assertion is first handed to
 * the process-wide hook, which is atomic so that it can be swapped while other threads raise.
 */
#include "rtl/Exceptions.h"

#include <atomic>
#include <cstring>

namespace brv {

Exception::Exception(const QString& message) { SetMessage(message); }

Exception::~Exception() = default;

void Exception::SetMessage(const QString& message) {
    FMessage = message;
    // what() returns a pointer into this copy, so both fields must change together, and an earlier
    // pointer is not to be used after a new message is set.
    FUtf8 = message.toStdString();
}

EAssertionFailed::EAssertionFailed(const QString& message, const QString& fileName, int line)
    : Exception(QStringLiteral("%1 (%2, line %3)")
                    .arg(message.isEmpty() ? QStringLiteral("Assertion failed") : message, fileName)
                    .arg(line)),
      FFileName(fileName),
      FLine(line) {}

namespace {
std::atomic<TAssertionHook> gAssertionHook{nullptr};
}  // namespace

TAssertionHook SetAssertionHook(TAssertionHook hook) {
    return gAssertionHook.exchange(hook);
}

void RaiseAssertion(const QString& message, const char* fileName, int line) {
    // Name the file from the source tree's root ("src/core/Helpers.cpp"), not by the build machine's path.
    QString file = QString::fromUtf8(fileName);
    // The last "/src/" counts: "/home/src/app/src/rtl/Format.cpp" becomes "src/rtl/Format.cpp". A
    // path without it stays whole.
    const qsizetype at = file.lastIndexOf(QLatin1String("/src/"));
    if (at >= 0) {
        file = file.mid(at + 1);
    }
    EAssertionFailed failure(message, file, line);
    if (const TAssertionHook hook = gAssertionHook.load()) {
        hook(failure);
    }
    throw failure;
}

QString SysErrorMessage(int errorCode) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(errorCode, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

void RaiseLastOSError(int errorCode) {
    throw EOSError(QStringLiteral("System Error.  Code: %1.\n%2").arg(errorCode).arg(SysErrorMessage(errorCode)));
}

void Abort() { throw EAbort(QStringLiteral("Operation aborted")); }

}  // namespace brv
