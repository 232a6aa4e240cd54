/*
 * Passes work to the main thread and gives window commands and the application's handler one
 * common way to report an exception.
 */
#include "app/AppSupport.h"

#include "dunmarro/maindefs.h"
#include "rtl/Exceptions.h"
#include "rtl/Threads.h"
#include "skin/TaskDialogEx.h"

namespace brv {

void QueueOnMainThread(const std::function<void()>& AProc) {
    TThread::ForceQueue(nullptr, AProc);
}

void RunOnMainThread(const std::function<void()>& AProc) {
    TThread::Synchronize(nullptr, AProc);
}

void ShowException(const std::exception_ptr& AError) {
    if (!AError) {
        return;
    }
    try {
        std::rethrow_exception(AError);
    } catch (const EAbort&) {
        // This handler must stay before the catch-all, or a silent abort would be logged and
        // shown.
        return;
    } catch (...) {
        // Logged while the exception is still being handled; the dialog opens only after the
        // handler has ended.
        WriteLogException();
    }
    ShowTaskDialogEx(ExceptionMessage(AError), 1, mbOK);
}

bool RunCommand(const std::function<void()>& ACommand) {
    try {
        ACommand();
        return true;
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

void InstallApplicationErrorHandler() {
    SetApplicationHandleException(ShowException);
}

}  // namespace brv
