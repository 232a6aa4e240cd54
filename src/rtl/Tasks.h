// Tasks on the run time's default pool: TTask::Run hands a procedure to a pool of at most ProcessorCount
// threads and returns a shared handle to wait for it, cancel it and read its status.
#pragma once

#include "rtl/Exceptions.h"
#include "rtl/SyncObjs.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace brv {

// Raised by Wait on a cancelled task, and inside a task by CheckCanceled once it was cancelled.
BRV_DECLARE_EXCEPTION(EOperationCancelled, Exception)

// The exception that ended a task, raised again by Wait. The message is the original exception's;
// InnerException keeps the original itself.
class EAggregateException : public Exception {
public:
    explicit EAggregateException(std::exception_ptr inner);
    const std::exception_ptr& InnerException() const { return FInner; }

private:
    std::exception_ptr FInner;
};

enum class TTaskStatus { Created, WaitingToRun, Running, Completed, WaitingForChildren, Canceled, Exception };

class TTask;
using ITask = std::shared_ptr<TTask>;

class TTask : public std::enable_shared_from_this<TTask> {
    struct TPrivate {};

public:
    TTask(TPrivate, std::function<void()> proc);

    // Queues proc on the default pool and returns its task (status WaitingToRun, then Running).
    static ITask Run(std::function<void()> proc);
    // The task whose procedure runs on the calling thread, or null.
    static ITask CurrentTask();

    // Waits until the procedure has ended (or will never run) or timeoutMs passed; false on time-out.
    // Raises EOperationCancelled for a cancelled task and EAggregateException with the exception that
    // ended it. On the main thread the main queue keeps running meanwhile, so a task that synchronises
    // with the main thread ends.
    bool Wait(uint32_t timeoutMs = INFINITE);
    // Marks the task cancelled: one that waits to run never runs; a running procedure goes on until it
    // checks (CheckCanceled, or Status() == Canceled) and stops itself. Cancelled stays the final status.
    void Cancel();
    // Inside the procedure: raises EOperationCancelled once the task was cancelled.
    void CheckCanceled() const;
    TTaskStatus Status() const;

private:
    class TPool;
    void Execute();
    bool Ended() const;

    mutable std::mutex FLock;
    TTaskStatus FStatus = TTaskStatus::Created;
    bool FEnded = false;  // the procedure has returned or raised, or will never run
    std::exception_ptr FError;
    std::function<void()> FProc;
};

}  // namespace brv
