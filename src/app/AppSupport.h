// What the program's windows share: calls onto the main thread, and the command runner that turns an
// exception of a command into the error dialog (no exception crosses the event loop).
#pragma once

#include <exception>
#include <functional>

namespace brv {

// Runs AProc on the main thread after the caller has returned to the event loop, also when called there.
void QueueOnMainThread(const std::function<void()>& AProc);
// Runs AProc on the main thread and waits for it; on the main thread it runs at once. Its exception is
// raised again in the caller.
void RunOnMainThread(const std::function<void()>& AProc);

// Shows the message of the exception in the error dialog and writes it to the run log; a silent EAbort
// shows nothing.
void ShowException(const std::exception_ptr& AError);
// Runs a command of a window: an exception it raises goes to ShowException. Returns whether it ended
// without one.
bool RunCommand(const std::function<void()>& ACommand);
// Makes ShowException the handler of exceptions that reach the main thread's queue.
void InstallApplicationErrorHandler();

}  // namespace brv
