// labels: threads
#include "rtl/Threads.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace brv {
namespace {

// A thread whose body is a function of the test.
class TTestThread : public TThread {
public:
    explicit TTestThread(std::function<void(TTestThread&)> body) : FBody(std::move(body)) {}
    ~TTestThread() override {
        if (Started() && !Finished()) {
            Terminate();
            WaitFor();
        }
        if (OnDestroy) {
            OnDestroy();
        }
    }
    using TThread::SetReturnValue;
    std::function<void()> OnDestroy;

protected:
    void Execute() override { FBody(*this); }

private:
    std::function<void(TTestThread&)> FBody;
};

// Runs a QEventLoop until quit, at most 10 s so that a fault fails instead of hanging.
void RunLoop(QEventLoop& loop) {
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(Threads, WorkerCallsRunOnTheMainThreadInOrderInsideItsEventLoop) {
    std::vector<QString> log;  // written on the main thread only
    QString raisedInWorker;
    bool syncSawQueued = false;
    TTestThread thread([&](TTestThread& self) {
        TThread::Queue(&self, [&] { log.push_back(TThread::IsMainThread() ? "q1" : "q1 off main"); });
        TThread::Queue(nullptr, [&] { log.push_back("q2"); });
        TThread::Synchronize(&self, [&] {
            syncSawQueued = log.size() == 2;  // queued calls posted before run before it
            log.push_back(TThread::IsMainThread() ? "s1" : "s1 off main");
        });
        try {
            TThread::Synchronize(nullptr, [] { throw EConvertError(QStringLiteral("'x' no es un entero")); });
        } catch (const EConvertError& e) {
            raisedInWorker = e.Message();
        }
        TThread::Synchronize(&self, [&] { log.push_back("s2"); });
    });
    QEventLoop loop;
    thread.OnTerminate = [&](TThread*) { loop.quit(); };
    thread.Start();
    RunLoop(loop);

    EXPECT_TRUE(thread.Finished());
    EXPECT_EQ(log, (std::vector<QString>{"q1", "q2", "s1", "s2"}));
    EXPECT_TRUE(syncSawQueued);
    EXPECT_EQ(raisedInWorker, "'x' no es un entero");
    EXPECT_FALSE(thread.FatalException());
}

TEST(Threads, OnTheMainThreadQueueRunsAtOnceAndForceQueueAfterTheCallerReturns) {
    std::vector<QString> log;
    TThread::ForceQueue(nullptr, [&] {
        log.push_back("forced 1");
        TThread::ForceQueue(nullptr, [&] { log.push_back("forced by forced 1"); });
    });
    TThread::ForceQueue(nullptr, [&] { log.push_back("forced 2"); });
    TThread::Queue(nullptr, [&] { log.push_back("queued"); });
    TThread::Synchronize(nullptr, [&] { log.push_back("synchronised"); });
    log.push_back("caller returns");

    // One turn of the event loop runs what was posted before it, not what those calls post: a state
    // machine that queues its next step lets the loop repaint between steps.
    QCoreApplication::processEvents();
    EXPECT_EQ(log,
              (std::vector<QString>{"queued", "synchronised", "caller returns", "forced 1", "forced 2"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(log.back(), "forced by forced 1");
    EXPECT_EQ(log.size(), 6u);
}

TEST(Threads, CheckSynchronizeWaitsForACallAndRunsIt) {
    bool ran = false;
    TTestThread thread(
        [&](TTestThread& self) { TThread::Queue(&self, [&] { ran = TThread::IsMainThread(); }); });
    thread.Start();
    EXPECT_TRUE(TThread::CheckSynchronize(10000));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(TThread::CheckSynchronize(0));
    thread.WaitFor();
}

// The end of a thread, waited for on the main thread without an event loop: WaitFor keeps the main
// queue running, so the body's synchronised calls and OnTerminate run and nothing deadlocks.
TEST(Threads, EndOfAThreadIsReportedOnTheMainThreadWithItsExceptionOrReturnValue) {
    struct Case {
        const char* name;
        std::function<void(TTestThread&)> end;
        QString message;  // of FatalException; empty: none
        int returnValue;
    };
    const std::vector<Case> cases = {
        {"returns", [](TTestThread& t) { t.SetReturnValue(7); }, "", 7},
        {"raises", [](TTestThread&) { throw EConvertError(QStringLiteral("fallo del motor")); },
         "fallo del motor", 0},
        {"raises a standard exception", [](TTestThread&) { throw std::runtime_error("sin memoria"); },
         "sin memoria", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int synchronised = 0;
        struct Seen {
            bool onMain = false, finished = false, sender = false;
            QString message;
            int calls = 0;
        } seen;
        TTestThread thread([&](TTestThread& self) {
            for (int i = 0; i < 50; ++i) {
                TThread::Synchronize(&self, [&] { ++synchronised; });
            }
            c.end(self);
        });
        thread.OnTerminate = [&](TThread* sender) {
            seen = {TThread::IsMainThread(), sender->Finished(), sender == &thread,
                    sender->FatalExceptionMessage(), seen.calls + 1};
        };
        thread.Start();
        EXPECT_NE(thread.ThreadID(), 0);
        EXPECT_EQ(thread.WaitFor(), c.returnValue);

        EXPECT_EQ(synchronised, 50);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_TRUE(seen.onMain && seen.finished && seen.sender);
        EXPECT_EQ(seen.message, c.message);
        EXPECT_EQ(static_cast<bool>(thread.FatalException()), !c.message.isEmpty());
    }
}

TEST(Threads, MisuseRaisesAndTerminateIsSeenByTheBody) {
    TEvent running, stopped;
    TTestThread thread([&](TTestThread& self) {
        running.SetEvent();
        while (!self.Terminated()) {
            std::this_thread::yield();
        }
        stopped.SetEvent();
    });
    EXPECT_THROW(thread.WaitFor(), EThread);  // not started
    thread.Start();
    EXPECT_THROW(thread.Start(), EThread);
    running.WaitFor();  // terminated before it runs, a thread skips its body
    thread.Terminate();
    thread.WaitFor();
    EXPECT_TRUE(stopped.IsSet());

    bool waitedForItself = false;
    TTestThread selfWaiter([&](TTestThread& self) {
        try {
            self.WaitFor();
        } catch (const EThread&) {
            waitedForItself = true;
        }
    });
    selfWaiter.Start();
    selfWaiter.WaitFor();
    EXPECT_TRUE(waitedForItself);
}

// Once WaitFor or the destructor returned, nothing of the thread runs any more: its thread-local objects
// are gone too, so that a process ending right after cannot tear down what they still use. The slow
// destructor leaves the thread's last steps running long after its body ended.
TEST(Threads, AThreadIsGoneWhenItHasBeenAwaited) {
    static std::atomic<bool> destroyed{false};
    struct TSlowToGo {
        ~TSlowToGo() {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            destroyed = true;
        }
    };
    const auto body = [](TTestThread&) {
        thread_local TSlowToGo local;
        static_cast<void>(&local);
    };
    for (const bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destructor" : "WaitFor");
        destroyed = false;
        auto thread = std::make_unique<TTestThread>(body);
        thread->Start();
        if (byDestructor) {
            ASSERT_TRUE(TThread::WaitWhileSynchronizing([&] { return thread->Finished(); }, 10000));
            thread.reset();
        } else {
            thread->WaitFor();
        }
        EXPECT_TRUE(destroyed.load());
    }
}

TEST(Threads, FreeOnTerminateDeletesTheThreadAfterOnTerminate) {
    std::vector<QString> log;
    std::mutex logLock;
    std::atomic<bool> deleted{false};
    auto* thread = new TTestThread([](TTestThread&) { throw Exception(QStringLiteral("roto")); });
    thread->SetFreeOnTerminate(true);
    thread->OnTerminate = [&](TThread* sender) {
        std::lock_guard lock(logLock);
        log.push_back("terminated: " + sender->FatalExceptionMessage());
    };
    thread->OnDestroy = [&] {
        {
            std::lock_guard lock(logLock);
            log.push_back("deleted");
        }
        deleted = true;
    };
    thread->Start();
    ASSERT_TRUE(TThread::WaitWhileSynchronizing([&] { return deleted.load(); }, 10000));
    std::lock_guard lock(logLock);
    EXPECT_EQ(log, (std::vector<QString>{"terminated: roto", "deleted"}));
}

TEST(Threads, ExceptionsOfQueuedCallsGoToTheApplicationHandler) {
    std::vector<QString> handled;
    SetApplicationHandleException(
        [&](const std::exception_ptr& e) { handled.push_back(ExceptionMessage(e)); });
    TThread::ForceQueue(nullptr, [] { throw Exception(QStringLiteral("paso fallido")); });
    TThread::ForceQueue(nullptr, [&] { handled.push_back("next call runs"); });
    TTestThread thread([](TTestThread&) {});
    thread.OnTerminate = [](TThread*) { throw Exception(QStringLiteral("manejador fallido")); };
    thread.Start();
    thread.WaitFor();
    SetApplicationHandleException(nullptr);
    EXPECT_EQ(handled, (std::vector<QString>{"paso fallido", "next call runs", "manejador fallido"}));
}

// The ways a pending call is dropped. Shutdown is final for this process, so it is the last case of
// the last test.
TEST(Threads, DroppedCallsReleaseTheirWaiters) {
    enum class Action { DestroyReceiver, RemoveQueuedEvents, Shutdown };
    struct Case {
        const char* name;
        Action action;
        bool taggedRuns, untaggedRuns, boundSyncRuns, laterSyncRuns, onTerminateRuns;
    };
    const std::vector<Case> cases = {
        {"receiver destroyed", Action::DestroyReceiver, false, true, false, true, true},
        {"calls of the thread removed", Action::RemoveQueuedEvents, false, true, true, true, true},
        {"main queue shut down", Action::Shutdown, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* window = new QObject;
        QPointer<QObject> receiver(window);
        TEvent posted;
        std::atomic<bool> tagged{false}, untagged{false}, boundSync{false}, laterSync{false},
            terminated{false};
        std::atomic<bool> boundCancelled{false}, laterCancelled{false};
        TTestThread thread([&](TTestThread& self) {
            TThread::Queue(&self, receiver, [&] { tagged = true; });
            TThread::Queue(nullptr, [&] { untagged = true; });
            posted.SetEvent();
            try {
                TThread::Synchronize(&self, receiver, [&] { boundSync = true; });
            } catch (const EThreadCancelled&) {
                boundCancelled = true;
            }
            try {
                TThread::Synchronize(&self, [&] { laterSync = true; });
            } catch (const EThreadCancelled&) {
                laterCancelled = true;
            }
        });
        thread.OnTerminate = [&](TThread*) { terminated = true; };
        thread.Start();
        posted.WaitFor();  // the two queued calls wait: only this thread runs the main queue
        switch (c.action) {
            case Action::DestroyReceiver:
                delete window;
                window = nullptr;
                break;
            case Action::RemoveQueuedEvents:
                TThread::RemoveQueuedEvents(&thread);
                break;
            case Action::Shutdown:  // as when the event loop of the program ends
                ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
                break;
        }
        thread.WaitFor();
        QCoreApplication::processEvents();
        delete window;

        EXPECT_EQ(tagged, c.taggedRuns);
        EXPECT_EQ(untagged, c.untaggedRuns);
        EXPECT_EQ(boundSync, c.boundSyncRuns);
        EXPECT_EQ(boundCancelled, !c.boundSyncRuns);
        EXPECT_EQ(laterSync, c.laterSyncRuns);
        EXPECT_EQ(laterCancelled, !c.laterSyncRuns);
        EXPECT_EQ(terminated, c.onTerminateRuns);
    }
    bool ran = false;
    TThread::ForceQueue(nullptr, [&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);  // dropped after shutdown
}

}  // namespace
}  // namespace brv
