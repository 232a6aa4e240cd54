// Worker threads and the main thread's queue of calls.
//
// The main thread is the thread of the QCoreApplication. Workers reach it through one queue of calls:
// Synchronize runs a call there and waits for it, Queue and ForceQueue post a call and go on. The queue
// is dispatched through the Qt event loop (a call posted to the application object), so its calls run
// inside QCoreApplication::exec(), inside modal dialogs' loops, inside a QEventLoop and from
// processEvents(); waits on the main thread (TThread::WaitFor, TTask::Wait) also run it, so a worker
// blocked in Synchronize always finishes. Calls run in the order they were posted.
//
// A call may be bound to a receiver, a QObject of the main thread (a window). When the receiver is
// destroyed before its call ran, the call is dropped the next time the main thread turns its queue, and a
// worker waiting in Synchronize on it is released with EThreadCancelled: nothing deadlocks when a window
// closes while a worker waits on it. A worker keeps its receiver as a QPointer<QObject> taken on the main
// thread (not a raw pointer, which could dangle by the time it calls).
// ShutdownMainQueue (run when the application is about to quit and when it is destroyed) drops every
// pending call and releases every waiting worker the same way; from then on Synchronize raises
// EThreadCancelled at once and Queue and ForceQueue drop their call.
//
// No exception crosses the event loop: an exception raised by a synchronised call is raised again in the
// waiting worker; one raised by a queued call goes to ApplicationHandleException.
#pragma once

#include "rtl/Exceptions.h"
#include "rtl/SyncObjs.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace brv {

// A misuse of a thread object (starting it twice, waiting for itself, ...).
BRV_DECLARE_EXCEPTION(EThread, Exception)
// A call to the main thread that was dropped: its receiver was destroyed or the program is shutting down.
BRV_DECLARE_EXCEPTION(EThreadCancelled, Exception)

// The message of a kept exception: Message() of the program's exceptions, what() of other standard
// exceptions, a fixed text for anything else; empty for a null pointer.
QString ExceptionMessage(const std::exception_ptr& error);

// The application's handler of exceptions that nothing else catches on the main thread: those of queued
// calls and of termination handlers. The program sets it once at start-up (it shows the message);
// without one, the message goes to qWarning.
void SetApplicationHandleException(std::function<void(const std::exception_ptr&)> handler);
void ApplicationHandleException(const std::exception_ptr& error);

class TThread {
public:
    using TThreadProcedure = std::function<void()>;
    using TNotifyEvent = std::function<void(TThread* sender)>;

    // Threads are always created suspended: Execute is virtual, so the thread can run only once the
    // derived object is complete. Start runs it.
    TThread();
    // A thread that still runs is told to terminate and awaited. A derived class whose Execute uses its
    // own members must do that in its own destructor (Terminate(); WaitFor();), before they go.
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Runs Execute on a new thread; raises EThread when the thread was started before.
    void Start();
    // Asks the thread to stop: sets Terminated, which Execute checks between units of work, and calls
    // TerminatedSet.
    void Terminate();
    // Waits until the thread has ended (Execute returned or raised and OnTerminate ran) and is gone from
    // the system, its thread-local objects destroyed, and returns ReturnValue: once it returns, nothing of
    // the thread runs any more, so the process may end. On the main thread the main queue keeps running
    // meanwhile. Raises EThread when the thread was not started or waits for itself.
    int WaitFor();

    bool Terminated() const { return FTerminated; }
    // True once Execute has returned or raised (OnTerminate may still be running).
    bool Finished() const { return FFinished; }
    bool Started() const;
    // The kernel's id of the thread; 0 before Start.
    int ThreadID() const;
    int ReturnValue() const { return FReturnValue; }
    // Set before Start: the object deletes itself after it ended and after OnTerminate ran. Nobody may
    // touch it after Start then (no WaitFor, no delete). As with every destroyed thread, its queued calls
    // that have not run by then are dropped (they may refer to the object).
    bool FreeOnTerminate() const { return FFreeOnTerminate; }
    void SetFreeOnTerminate(bool value) { FFreeOnTerminate = value; }
    // The exception that ended Execute, or null.
    std::exception_ptr FatalException() const { return FFatalException; }
    QString FatalExceptionMessage() const { return ExceptionMessage(FFatalException); }

    // Runs on the main thread, through Synchronize, once Execute has ended (FatalException is set by
    // then). Not run once the main queue is shut down. An exception it raises goes to
    // ApplicationHandleException.
    TNotifyEvent OnTerminate;

    // Runs proc on the main thread and waits until it returned; on the main thread it runs at once. An
    // exception proc raises is raised again here. With a receiver, raises EThreadCancelled when the
    // receiver is destroyed before proc ran; without one, only when the main queue is shut down (or no
    // application exists). thread may be null; it only tags the call.
    static void Synchronize(TThread* thread, const TThreadProcedure& proc);
    static void Synchronize(TThread* thread, const QPointer<QObject>& receiver, const TThreadProcedure& proc);
    // Posts proc to the main thread and returns; on the main thread it runs at once.
    static void Queue(TThread* thread, const TThreadProcedure& proc);
    static void Queue(TThread* thread, const QPointer<QObject>& receiver, const TThreadProcedure& proc);
    // Posts proc to the main thread also when called there: it runs after the caller has returned to the
    // event loop, one posted batch per turn of the loop.
    static void ForceQueue(TThread* thread, const TThreadProcedure& proc);
    static void ForceQueue(TThread* thread, const QPointer<QObject>& receiver, const TThreadProcedure& proc);
    // Drops the calls that thread queued (Queue, ForceQueue) and that have not run yet. Null drops none.
    static void RemoveQueuedEvents(TThread* thread);
    // On the main thread: runs the calls pending now; when there are none, waits up to timeoutMs for one
    // to arrive and runs it. Returns whether a call ran. Elsewhere it does nothing and returns false.
    static bool CheckSynchronize(uint32_t timeoutMs = 0);
    // Waits until done() holds or timeoutMs (INFINITE: no limit) passed; on the main thread the main queue
    // keeps running meanwhile. Whoever makes done() true calls WakeMainThread afterwards. Returns done().
    static bool WaitWhileSynchronizing(const std::function<bool()>& done, uint32_t timeoutMs);
    static void WakeMainThread();
    // Drops every pending call and releases every waiting worker; later calls fail at once. Final.
    static void ShutdownMainQueue();
    // The calling thread is the application's main thread.
    static bool IsMainThread();

    static void Sleep(uint32_t milliseconds);
    static int ProcessorCount();

protected:
    // The thread body. An exception it raises ends the thread and is kept in FatalException.
    virtual void Execute() = 0;
    // Runs OnTerminate on the main thread; a derived class may deliver its end notice otherwise.
    virtual void DoTerminate();
    // Called by Terminate after Terminated was set (wake a thread that sleeps on an event here).
    virtual void TerminatedSet() {}

    void SetReturnValue(int value) { FReturnValue = value; }
    void Synchronize(const TThreadProcedure& proc) { Synchronize(this, proc); }
    void Synchronize(const QPointer<QObject>& receiver, const TThreadProcedure& proc) {
        Synchronize(this, receiver, proc);
    }
    void Queue(const TThreadProcedure& proc) { Queue(this, proc); }
    void Queue(const QPointer<QObject>& receiver, const TThreadProcedure& proc) {
        Queue(this, receiver, proc);
    }

private:
    struct TState;
    static void ThreadProc(TThread* self, std::shared_ptr<TState> state);

    std::shared_ptr<TState> FState;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FFreeOnTerminate{false};
    std::atomic<int> FReturnValue{0};
    std::exception_ptr FFatalException;
};

}  // namespace brv
