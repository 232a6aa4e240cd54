#include "rtl/Threads.h"

#include "rtl/Parallel.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace brv {
namespace {

QString CancelledText() {
    return QStringLiteral("Se canceló la llamada al hilo principal");
}

// The waiting side of one synchronised call. Shared by the worker that waits and the queue that runs or
// drops the call, so either may outlive the other.
struct TSyncCall {
    enum TOutcome { Pending, Ran, Cancelled };

    std::mutex Lock;
    std::condition_variable Changed;
    TOutcome Outcome = Pending;
    std::exception_ptr Error;

    void Finish(TOutcome outcome, std::exception_ptr error = nullptr) {
        std::lock_guard lock(Lock);
        Outcome = outcome;
        Error = std::move(error);
        Changed.notify_all();
    }
    TOutcome Wait() {
        std::unique_lock lock(Lock);
        Changed.wait(lock, [this] { return Outcome != Pending; });
        return Outcome;
    }
};

struct TCall {
    uint64_t Seq = 0;
    TThread* Thread = nullptr;
    bool HasReceiver = false;
    QPointer<QObject> Receiver;
    std::function<void()> Proc;
    std::shared_ptr<TSyncCall> Sync;  // null for a queued call
};

// The main thread's queue. Invariant: while calls are pending, a dispatch is posted to the application
// (FWakePosted) or a dispatch is running and will post one for the calls it leaves.
class TMainQueue {
public:
    // False when the call cannot be posted: no application, or the queue is shut down.
    bool Post(TCall call) {
        std::lock_guard lock(FLock);
        QCoreApplication* app = QCoreApplication::instance();
        if (FShutDown || app == nullptr) {
            return false;
        }
        HookLocked(app);
        call.Seq = FNextSeq++;
        FCalls.push_back(std::move(call));
        if (!FWakePosted) {
            FWakePosted = true;
            // Posted under the lock, so that a shutdown at the application's end cannot pass in between.
            QMetaObject::invokeMethod(
                app, [this] { Dispatch(); }, Qt::QueuedConnection);
        }
        FChanged.notify_all();
        return true;
    }

    // The queue shuts down when the application is about to quit or is destroyed.
    void Hook(QCoreApplication* app) {
        std::lock_guard lock(FLock);
        HookLocked(app);
    }

    // Runs the calls that were pending when the dispatch started; later ones wait for the next turn of
    // the event loop, so a call that posts another lets the loop repaint and handle input in between.
    void Dispatch() {
        uint64_t limit;
        {
            std::lock_guard lock(FLock);
            FWakePosted = false;
            limit = FNextSeq;
        }
        RunBefore(limit);
    }

    bool RunPending() {
        uint64_t limit;
        {
            std::lock_guard lock(FLock);
            limit = FNextSeq;
        }
        return RunBefore(limit);
    }

    // Waits until done() holds, a call is pending (when the caller runs calls) or the deadline passes.
    template <typename Predicate>
    void WaitForWork(Predicate done, bool runsCalls, std::chrono::steady_clock::time_point deadline,
                     bool unbounded) {
        std::unique_lock lock(FLock);
        auto ready = [&] { return done() || (runsCalls && !FCalls.empty()); };
        if (unbounded) {
            FChanged.wait(lock, ready);
        } else {
            FChanged.wait_until(lock, deadline, ready);
        }
    }

    void Wake() {
        std::lock_guard lock(FLock);
        FChanged.notify_all();
    }

    // Drops the pending calls that match, releasing their waiters.
    template <typename Predicate>
    void Drop(Predicate matches) {
        std::vector<TCall> dropped;
        {
            std::lock_guard lock(FLock);
            for (auto it = FCalls.begin(); it != FCalls.end();) {
                if (matches(*it)) {
                    dropped.push_back(std::move(*it));
                    it = FCalls.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& call : dropped) {
            Cancel(call);
        }
    }

    void Shutdown() {
        {
            std::lock_guard lock(FLock);
            FShutDown = true;
            FChanged.notify_all();
        }
        Drop([](const TCall&) { return true; });
    }

    void SetHandler(std::function<void(const std::exception_ptr&)> handler) {
        std::lock_guard lock(FLock);
        FHandler = std::move(handler);
    }
    std::function<void(const std::exception_ptr&)> Handler() {
        std::lock_guard lock(FLock);
        return FHandler;
    }

private:
    void HookLocked(QCoreApplication* app) {
        if (FHookedApp != app) {
            FHookedApp = app;
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { TThread::ShutdownMainQueue(); });
            QObject::connect(app, &QObject::destroyed, [] { TThread::ShutdownMainQueue(); });
        }
    }

    bool RunBefore(uint64_t limit) {
        bool ran = false;
        for (;;) {
            TCall call;
            {
                std::lock_guard lock(FLock);
                if (FCalls.empty() || FCalls.front().Seq >= limit) {
                    break;
                }
                call = std::move(FCalls.front());
                FCalls.pop_front();
            }
            Run(call);
            ran = true;
        }
        return ran;
    }

    static void Run(TCall& call) {
        if (call.HasReceiver && call.Receiver.isNull()) {
            Cancel(call);
            return;
        }
        if (call.Sync) {
            std::exception_ptr error;
            try {
                call.Proc();
            } catch (...) {
                error = std::current_exception();
            }
            call.Sync->Finish(TSyncCall::Ran, error);
        } else {
            try {
                call.Proc();
            } catch (...) {
                ApplicationHandleException(std::current_exception());
            }
        }
    }

    static void Cancel(TCall& call) {
        if (call.Sync) {
            call.Sync->Finish(TSyncCall::Cancelled);
        }
    }

    std::mutex FLock;
    std::condition_variable FChanged;  // a call arrived, or a waiter's condition may have changed
    std::deque<TCall> FCalls;
    uint64_t FNextSeq = 0;
    bool FWakePosted = false;
    bool FShutDown = false;
    QCoreApplication* FHookedApp = nullptr;
    std::function<void(const std::exception_ptr&)> FHandler;
};

// Never destroyed: detached workers may still post while the process ends.
TMainQueue& MainQueue() {
    static TMainQueue* queue = new TMainQueue;
    return *queue;
}

// Hooked as soon as the application object exists, so that a quit before the first posted call also
// shuts the queue down.
void HookApplication() {
    MainQueue().Hook(QCoreApplication::instance());
}
Q_COREAPP_STARTUP_FUNCTION(HookApplication)

void SynchronizeCall(TThread* thread, const QPointer<QObject>* receiver,
                     const TThread::TThreadProcedure& proc) {
    if (receiver != nullptr && receiver->isNull()) {
        throw EThreadCancelled(CancelledText());
    }
    if (TThread::IsMainThread()) {
        proc();
        return;
    }
    auto sync = std::make_shared<TSyncCall>();
    TCall call{0, thread, receiver != nullptr, receiver ? *receiver : QPointer<QObject>(), proc, sync};
    if (!MainQueue().Post(std::move(call)) || sync->Wait() == TSyncCall::Cancelled) {
        throw EThreadCancelled(CancelledText());
    }
    if (sync->Error) {
        std::rethrow_exception(sync->Error);
    }
}

void QueueCall(TThread* thread, const QPointer<QObject>* receiver, const TThread::TThreadProcedure& proc,
               bool force) {
    if (receiver != nullptr && receiver->isNull()) {
        return;
    }
    if (!force && TThread::IsMainThread()) {
        try {
            proc();
        } catch (...) {
            ApplicationHandleException(std::current_exception());
        }
        return;
    }
    MainQueue().Post(
        TCall{0, thread, receiver != nullptr, receiver ? *receiver : QPointer<QObject>(), proc, {}});
}

}  // namespace

QString ExceptionMessage(const std::exception_ptr& error) {
    if (!error) {
        return QString();
    }
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Excepción desconocida");
    }
}

void SetApplicationHandleException(std::function<void(const std::exception_ptr&)> handler) {
    MainQueue().SetHandler(std::move(handler));
}

void ApplicationHandleException(const std::exception_ptr& error) {
    try {
        if (auto handler = MainQueue().Handler()) {
            handler(error);
            return;
        }
    } catch (...) {
        // The handler itself failed: fall back to the warning below.
    }
    qWarning("%s", qUtf8Printable(ExceptionMessage(error)));
}

// ---- TThread ----

struct TThread::TState {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Started = false;
    bool Ended = false;
    int ThreadID = 0;
    std::thread::id Id;
    // The system thread, joinable until it has been joined, or detached by a thread that frees itself.
    std::thread Thread;
    // Held while the system thread is joined, so that every waiter returns only once it is gone.
    std::mutex JoinLock;

    bool HasEnded() {
        std::lock_guard lock(Lock);
        return Ended;
    }

    // After Ended: waits until the system thread is gone. Ended is set before the thread's last steps (the
    // wake-up of the main thread, the destruction of its thread-local objects, among them Qt's data of
    // the thread): a process that ends meanwhile tears down what those steps still use.
    void Join() {
        std::lock_guard join(JoinLock);
        std::thread thread;
        {
            std::lock_guard lock(Lock);
            thread = std::move(Thread);
        }
        if (thread.joinable()) {
            thread.join();
        }
    }

    // On the thread itself, which cannot join itself: nobody waits for it any more.
    void Detach() {
        std::lock_guard lock(Lock);
        if (Thread.joinable()) {
            Thread.detach();
        }
    }
};

TThread::TThread() : FState(std::make_shared<TState>()) {}

TThread::~TThread() {
    bool running;
    bool self;
    {
        std::lock_guard lock(FState->Lock);
        self = FState->Id == std::this_thread::get_id();
        running = FState->Started && !FState->Ended && !self;
    }
    if (running) {
        Terminate();
        try {
            WaitFor();
        } catch (...) {
            // Nothing to report from a destructor: the thread has ended or cannot be waited for.
        }
    }
    if (!self && FState->HasEnded()) {
        FState->Join();
    } else {
        FState->Detach();  // on the thread itself, or one that could not be waited for: it ends on its own
    }
    RemoveQueuedEvents(this);
}

void TThread::Start() {
    auto state = FState;  // with FreeOnTerminate the object may be gone before Start returns
    std::unique_lock lock(state->Lock);
    if (state->Started) {
        throw EThread(QStringLiteral("Cannot call Start on a running or terminated thread"));
    }
    try {
        state->Thread = std::thread(&TThread::ThreadProc, this, state);
    } catch (const std::system_error& e) {
        throw EThread(QStringLiteral("Thread creation error: %1").arg(QString::fromUtf8(e.what())));
    }
    state->Started = true;
    state->Changed.wait(lock, [&] { return state->ThreadID != 0; });
}

void TThread::ThreadProc(TThread* self, std::shared_ptr<TState> state) {
    {
        std::unique_lock lock(state->Lock);
        // Start holds the lock until the thread is created and marked started.
        state->ThreadID = static_cast<int>(::gettid());
        state->Id = std::this_thread::get_id();
        state->Changed.notify_all();
    }
    try {
        if (!self->FTerminated) {
            self->Execute();
        }
    } catch (...) {
        self->FFatalException = std::current_exception();
    }
    const bool freeThread = self->FFreeOnTerminate;
    self->FFinished = true;
    try {
        self->DoTerminate();
    } catch (const EThreadCancelled&) {
        // The main queue is shut down: the program ends and nobody is left to notify.
    } catch (...) {
        // A derived end notice failed on this thread: report it on the main thread.
        ForceQueue(nullptr, [error = std::current_exception()] { std::rethrow_exception(error); });
    }
    if (freeThread) {
        state->Detach();
        delete self;
    }
    {
        std::lock_guard lock(state->Lock);
        state->Ended = true;
        state->Changed.notify_all();
    }
    WakeMainThread();
}

void TThread::DoTerminate() {
    if (!OnTerminate) {
        return;
    }
    Synchronize(this, [this] {
        try {
            OnTerminate(this);
        } catch (...) {
            ApplicationHandleException(std::current_exception());
        }
    });
}

void TThread::Terminate() {
    FTerminated = true;
    TerminatedSet();
}

int TThread::WaitFor() {
    auto state = FState;
    {
        std::lock_guard lock(state->Lock);
        if (!state->Started) {
            throw EThread(QStringLiteral("Cannot wait for a thread that was not started"));
        }
        if (state->Id == std::this_thread::get_id()) {
            throw EThread(QStringLiteral("A thread cannot wait for itself"));
        }
    }
    if (IsMainThread()) {
        WaitWhileSynchronizing([&] { return state->HasEnded(); }, INFINITE);
    } else {
        std::unique_lock lock(state->Lock);
        state->Changed.wait(lock, [&] { return state->Ended; });
    }
    state->Join();
    return FReturnValue;
}

bool TThread::Started() const {
    std::lock_guard lock(FState->Lock);
    return FState->Started;
}

int TThread::ThreadID() const {
    std::lock_guard lock(FState->Lock);
    return FState->ThreadID;
}

void TThread::Synchronize(TThread* thread, const TThreadProcedure& proc) {
    SynchronizeCall(thread, nullptr, proc);
}

void TThread::Synchronize(TThread* thread, const QPointer<QObject>& receiver, const TThreadProcedure& proc) {
    SynchronizeCall(thread, &receiver, proc);
}

void TThread::Queue(TThread* thread, const TThreadProcedure& proc) {
    QueueCall(thread, nullptr, proc, false);
}

void TThread::Queue(TThread* thread, const QPointer<QObject>& receiver, const TThreadProcedure& proc) {
    QueueCall(thread, &receiver, proc, false);
}

void TThread::ForceQueue(TThread* thread, const TThreadProcedure& proc) {
    QueueCall(thread, nullptr, proc, true);
}

void TThread::ForceQueue(TThread* thread, const QPointer<QObject>& receiver, const TThreadProcedure& proc) {
    QueueCall(thread, &receiver, proc, true);
}

void TThread::RemoveQueuedEvents(TThread* thread) {
    if (thread != nullptr) {
        MainQueue().Drop([thread](const TCall& call) { return !call.Sync && call.Thread == thread; });
    }
}

bool TThread::CheckSynchronize(uint32_t timeoutMs) {
    if (!IsMainThread()) {
        return false;
    }
    if (MainQueue().RunPending()) {
        return true;
    }
    if (timeoutMs == 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    MainQueue().WaitForWork([] { return false; }, true, deadline, timeoutMs == INFINITE);
    return MainQueue().RunPending();
}

bool TThread::WaitWhileSynchronizing(const std::function<bool()>& done, uint32_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const bool unbounded = timeoutMs == INFINITE;
    const bool mainThread = IsMainThread();
    while (!done()) {
        if (mainThread && MainQueue().RunPending()) {
            continue;
        }
        if (!unbounded && std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        MainQueue().WaitForWork(done, mainThread, deadline, unbounded);
    }
    return done();
}

void TThread::WakeMainThread() {
    MainQueue().Wake();
}

void TThread::ShutdownMainQueue() {
    MainQueue().Shutdown();
}

bool TThread::IsMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void TThread::Sleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int TThread::ProcessorCount() {
    return brv::ProcessorCount();
}

}  // namespace brv
