/*
 * Runs work on its own thread and hands the outcome to the owner's event loop. The worker keeps
 * any exception and queues End, which joins it and calls the callback. Destruction before End
 * cancels and joins instead.
 */
#include "core/RequestTask.h"

#include "core/HTTPUtils.h"

#include <memory>

namespace brv {

namespace {

int RunningTasks = 0;

// The cancel flag of the task whose work the calling thread runs.
thread_local const std::atomic<bool>* TaskCancel = nullptr;

}  // namespace

TRequestTask::TRequestTask(QObject* AParent, std::function<void()> AWork, TRequestDone ADone)
    : QObject(AParent), FDone(std::move(ADone)) {
    ++RunningTasks;
    FWorker = std::thread([this, work = std::move(AWork)] {
        {
            const THTTPCancelScope scope(&Cancel);
            TaskCancel = &Cancel;
            try {
                work();
            } catch (...) {
                FError = std::current_exception();
            }
            TaskCancel = nullptr;
        }
        // Queued, since End joins this thread and so cannot run on it.
        QMetaObject::invokeMethod(this, [this] { End(); }, Qt::QueuedConnection);
    });
}

TRequestTask::~TRequestTask() {
    Cancel = true;
    // Still joinable means End has not run, so the count drops here; otherwise End drops it.
    if (FWorker.joinable()) {
        FWorker.join();
        --RunningTasks;
    }
}

bool TRequestTask::Cancelled() {
    return TaskCancel != nullptr && *TaskCancel;
}

void TRequestTask::End() {
    FWorker.join();
    deleteLater();
    // Locals, because the callback may destroy the owner and this task with it.
    const TRequestDone done = std::move(FDone);
    const std::exception_ptr error = FError;
    // Counted as running until what follows it has run.
    const std::unique_ptr<int, void (*)(int*)> ended(&RunningTasks, [](int* ACount) { --*ACount; });
    if (done) {
        done(error);
    }
}

int RunningRequestTasks() {
    return RunningTasks;
}

}  // namespace brv
