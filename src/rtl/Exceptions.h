// The exception classes every unit raises, and the assertion that stays active in every build.
// Messages are QStrings (texts of the program, often Spanish); what() gives them as UTF-8.
#pragma once

#include <QString>

#include <exception>
#include <string>

namespace brv {

class Exception : public std::exception {
public:
    explicit Exception(const QString& message = QString());
    ~Exception() override;

    const QString& Message() const { return FMessage; }
    void SetMessage(const QString& message);
    const char* what() const noexcept override { return FUtf8.c_str(); }

private:
    QString FMessage;
    std::string FUtf8;
};

#define BRV_DECLARE_EXCEPTION(Name, Base) \
    class Name : public Base {            \
    public:                               \
        using Base::Base;                 \
    };

BRV_DECLARE_EXCEPTION(EConvertError, Exception)
BRV_DECLARE_EXCEPTION(EArgumentException, Exception)
// An index or value outside the range an operation accepts ("Argument out of range").
BRV_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)
BRV_DECLARE_EXCEPTION(EAbstractError, Exception)
BRV_DECLARE_EXCEPTION(EAbort, Exception)
BRV_DECLARE_EXCEPTION(EOSError, Exception)
BRV_DECLARE_EXCEPTION(EStreamError, Exception)
BRV_DECLARE_EXCEPTION(EReadError, EStreamError)
BRV_DECLARE_EXCEPTION(EWriteError, EStreamError)
BRV_DECLARE_EXCEPTION(EFCreateError, EStreamError)
BRV_DECLARE_EXCEPTION(EFOpenError, EStreamError)
BRV_DECLARE_EXCEPTION(EOutOfMemory, Exception)
BRV_DECLARE_EXCEPTION(ERangeError, Exception)

// A failed assertion: the message names the source file (relative to the source tree) and the line,
// "<message> (<file>, line <n>)".
class EAssertionFailed : public Exception {
public:
    EAssertionFailed(const QString& message, const QString& fileName, int line);
    const QString& FileName() const { return FFileName; }
    int Line() const { return FLine; }

private:
    QString FFileName;
    int FLine;
};

[[noreturn]] void RaiseAssertion(const QString& message, const char* file, int line);
// Called with every failed assertion before it is raised. Fuzz and sanitizer runs install one that stops
// the process, so that a caller catching Exception cannot hide it; the program installs none. Returns the
// previous one.
using TAssertionHook = void (*)(const EAssertionFailed& failure);
TAssertionHook SetAssertionHook(TAssertionHook hook);

// Assert(condition[, message]): raises EAssertionFailed when the condition is false. The caller's file and
// line come from the compiler's builtins (std::source_location is not available to every compiler we use).
inline void Assert(bool condition, const QString& message = QString(), const char* file = __builtin_FILE(),
                   int line = __builtin_LINE()) {
    if (!condition) {
        RaiseAssertion(message, file, line);
    }
}

// The text of the last operating-system error (errno), as the original's SysErrorMessage.
QString SysErrorMessage(int errorCode);

// Raises EOSError with the text of errno: "System Error.  Code: %d.\n%s".
[[noreturn]] void RaiseLastOSError(int errorCode);

// Raises EAbort, the silent exception that cancels an operation without a message to the user.
[[noreturn]] void Abort();

}  // namespace brv
