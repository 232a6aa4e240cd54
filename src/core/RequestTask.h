// A slow thing started from a window runs as a TRequestTask: its work on a worker thread of its own, the
// click that started it returning at once; once the work has ended, what follows it (ADone, with the work's
// exception or null) runs on the owner's thread, from that thread's own event loop. Destroyed first (with
// its owner), the task cancels the work and waits for it, and ADone does not run: web requests of the work
// end within a tenth of a second (THTTPCancelScope), and a work that checks Cancelled() between its steps
// stops at its next check.
//
// Made, ended and destroyed on the owner's thread; only the work runs on the worker.
#pragma once

#include <QObject>

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace brv {

// What follows a request task on its owner's thread: AError is the work's exception, or null.
using TRequestDone = std::function<void(std::exception_ptr AError)>;

class TRequestTask : public QObject {
public:
    // Starts AWork at once. AParent owns the task (a parent that outlives a window lets the work outlive it).
    TRequestTask(QObject* AParent, std::function<void()> AWork, TRequestDone ADone);
    ~TRequestTask() override;

    // Set from the owner's thread: the work's requests end with EAbort, Cancelled() answers true.
    std::atomic<bool> Cancel{false};

    // Inside a task's work: whether its task was cancelled (false outside any task's work).
    static bool Cancelled();

private:
    void End();

    TRequestDone FDone;
    std::exception_ptr FError;
    std::thread FWorker;
};

// The tasks started and not yet ended (their ADone not yet run) nor destroyed, over all owners.
int RunningRequestTasks();

}  // namespace brv
