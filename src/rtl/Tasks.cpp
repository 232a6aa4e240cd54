/*
 * Runs procedures on a shared pool of detached threads and records how each one ends. Run queues a
 * task, a worker takes it out and calls Execute, and Execute stores the outcome that Wait returns
 * or raises. The pool's lock guards the queue and its counts; each task's own lock guards its
 * status, error and end mark. Waiters sleep on the main queue's condition, so whatever ends a task
 * must call WakeMainThread afterwards.
 */
#include "rtl/Tasks.h"

#include "rtl/Threads.h"

#include <condition_variable>
#include <deque>
#include <system_error>
#include <thread>

namespace brv {

// The base is initialised before FInner, so the message is read before `inner` is moved away.
EAggregateException::EAggregateException(std::exception_ptr inner)
    : Exception(ExceptionMessage(inner)), FInner(std::move(inner)) {}

// The default pool: up to ProcessorCount threads, started when queued tasks outnumber the idle threads,
// then kept waiting for work. Never destroyed: its detached threads may run while the process ends.
class TTask::TPool {
public:
    static TPool& Default() {
        static TPool* pool = new TPool;
        return *pool;
    }

    void Add(ITask task) {
        std::lock_guard lock(FLock);
        FTasks.push_back(std::move(task));
        // FTasks already holds the new task: with two idle threads, a third queued task starts
        // another thread.
        if (FTasks.size() > FIdle && FThreads < TThread::ProcessorCount()) {
            try {
                std::thread([this] { Work(); }).detach();
                ++FThreads;
            } catch (const std::system_error& e) {
                // A living worker will get to the queued task; with none it would never run, so it
                // is taken back and the caller told.
                if (FThreads == 0) {
                    FTasks.pop_back();
                    throw EThread(
                        QStringLiteral("Thread creation error: %1").arg(QString::fromUtf8(e.what())));
                }
            }
        }
        FChanged.notify_one();
    }

private:
    void Work() {
        for (;;) {
            ITask task;
            {
                std::unique_lock lock(FLock);
                ++FIdle;
                FChanged.wait(lock, [this] { return !FTasks.empty(); });
                --FIdle;
                task = std::move(FTasks.front());
                FTasks.pop_front();
            }
            // Runs without the pool's lock, so other threads can queue and take tasks meanwhile.
            task->Execute();
        }
    }

    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<ITask> FTasks;
    size_t FIdle = 0;
    int FThreads = 0;
};

namespace {
thread_local ITask CurrentTaskOfThread;
}

TTask::TTask(TPrivate, std::function<void()> proc) : FProc(std::move(proc)) {}

ITask TTask::Run(std::function<void()> proc) {
    auto task = std::make_shared<TTask>(TPrivate{}, std::move(proc));
    // Set before Add, since a worker may start the task at once and its status would then be
    // overwritten.
    task->FStatus = TTaskStatus::WaitingToRun;
    TPool::Default().Add(task);
    return task;
}

ITask TTask::CurrentTask() {
    return CurrentTaskOfThread;
}

void TTask::Execute() {
    {
        std::lock_guard lock(FLock);
        if (FStatus == TTaskStatus::Canceled) {
            return;  // cancelled while it waited: Cancel has ended it
        }
        FStatus = TTaskStatus::Running;
    }
    std::exception_ptr error;
    CurrentTaskOfThread = shared_from_this();
    try {
        FProc();
    } catch (...) {
        error = std::current_exception();
    }
    CurrentTaskOfThread.reset();
    FProc = nullptr;  // what the procedure holds goes now, not with the last handle
    {
        // Changed under one lock, so a waiter that sees FEnded also sees the final outcome. A
        // cancelled task drops its error, including the one CheckCanceled raised.
        std::lock_guard lock(FLock);
        if (FStatus != TTaskStatus::Canceled) {
            FStatus = error ? TTaskStatus::Exception : TTaskStatus::Completed;
            FError = error;
        }
        FEnded = true;
    }
    // Called with FLock released: a waiter calls Ended while holding the main queue's lock, so
    // taking the two in the opposite order could deadlock.
    TThread::WakeMainThread();
}

bool TTask::Ended() const {
    std::lock_guard lock(FLock);
    return FEnded;
}

bool TTask::Wait(uint32_t timeoutMs) {
    if (!TThread::WaitWhileSynchronizing([this] { return Ended(); }, timeoutMs)) {
        return false;
    }
    std::lock_guard lock(FLock);
    if (FStatus == TTaskStatus::Canceled) {
        throw EOperationCancelled(QStringLiteral("Operación cancelada"));
    }
    if (FStatus == TTaskStatus::Exception) {
        throw EAggregateException(FError);
    }
    return true;
}

void TTask::Cancel() {
    bool ended = false;
    {
        std::lock_guard lock(FLock);
        switch (FStatus) {
            case TTaskStatus::Created:
            case TTaskStatus::WaitingToRun:
                FStatus = TTaskStatus::Canceled;
                FEnded = ended = true;
                break;
            // FEnded stays false here, so Wait goes on until the procedure has returned.
            case TTaskStatus::Running:
            case TTaskStatus::WaitingForChildren:
                FStatus = TTaskStatus::Canceled;
                break;
            default:
                break;
        }
    }
    if (ended) {
        TThread::WakeMainThread();
    }
}

void TTask::CheckCanceled() const {
    if (Status() == TTaskStatus::Canceled) {
        throw EOperationCancelled(QStringLiteral("Operación cancelada"));
    }
}

TTaskStatus TTask::Status() const {
    std::lock_guard lock(FLock);
    return FStatus;
}

}  // namespace brv
