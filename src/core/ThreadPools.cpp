#include "core/ThreadPools.h"

#include "dunmarro/maindefs.h"
#include "rtl/Exceptions.h"
#include "rtl/Parallel.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace brv {

TCustomTask::~TCustomTask() = default;

void TCustomTask::Run() {
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

// The lock guards the thread list and orders every change of the event: the event is set while fewer
// than FNumberOfThreads task threads run, reset by Add when it takes the last slot and by Join while
// threads remain, and set again by every thread end.
struct TThreadPool::TState {
    TCriticalSection FCriticalSection;
    TEvent FEvent{true, true};
    int FNumberOfThreads = 1;
    std::vector<TTaskThread*> FThreadList;
    // The system threads of the running tasks, and those of the ended tasks not joined yet: after its end
    // notice a thread still destroys its thread-local objects (Qt's data of the thread among them), and a
    // process that ends meanwhile tears down what they use. Join and Add join the ended ones.
    std::unordered_map<TTaskThread*, std::thread> FRunning;
    std::vector<std::thread> FEnded;

    // End notice of a task thread, on that thread.
    void ThreadTerminated(TTaskThread* AThread);
    // Waits until the threads of the ended tasks are gone.
    void JoinEnded();
};

// One task on a thread of its own. It owns its task and frees itself when the task has run.
class TThreadPool::TTaskThread {
public:
    TTaskThread(std::unique_ptr<TCustomTask> ATask, std::shared_ptr<TState> APool)
        : Task(std::move(ATask)), FPool(std::move(APool)) {}

    static void Execute(TTaskThread* AThread) {
        std::unique_ptr<TTaskThread> self(AThread);
        try {
            self->Task->Run();
        } catch (...) {
            WriteLogException();
        }
        // Freed before the end notice, so that once Join has returned no task of the pool exists.
        self->Task.reset();
        self->FPool->ThreadTerminated(AThread);
    }

    std::unique_ptr<TCustomTask> Task;

private:
    std::shared_ptr<TState> FPool;
};

void TThreadPool::TState::ThreadTerminated(TTaskThread* AThread) {
    std::lock_guard lock(FCriticalSection);
    std::erase(FThreadList, AThread);
    if (const auto running = FRunning.find(AThread); running != FRunning.end()) {
        FEnded.push_back(std::move(running->second));
        FRunning.erase(running);
    }
    if (static_cast<int>(FThreadList.size()) < FNumberOfThreads) {
        FEvent.SetEvent();
    }
}

TThreadPool::TThreadPool() : FState(std::make_shared<TState>()) {
    SetNumberOfTheads(ProcessorCount());
}

void TThreadPool::TState::JoinEnded() {
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(FCriticalSection);
        ended.swap(FEnded);
    }
    for (std::thread& thread : ended) {
        thread.join();
    }
}

TThreadPool::~TThreadPool() {
    {
        // Tasks still running end on their own: nobody joins them any more.
        std::lock_guard lock(FState->FCriticalSection);
        for (auto& [task, thread] : FState->FRunning) {
            thread.detach();
        }
        FState->FRunning.clear();
    }
    FState->JoinEnded();
}

int TThreadPool::NumberOfTheads() const {
    std::lock_guard lock(FState->FCriticalSection);
    return FState->FNumberOfThreads;
}

void TThreadPool::SetNumberOfTheads(int AValue) {
    // With a limit of 0 no thread end would ever free a slot, and Add and Join would wait for ever.
    std::lock_guard lock(FState->FCriticalSection);
    FState->FNumberOfThreads = std::max(AValue, 1);
}

void TThreadPool::Add(std::unique_ptr<TCustomTask> ATask) {
    TState& s = *FState;
    s.JoinEnded();
    for (;;) {
        s.FEvent.WaitFor(INFINITE);
        std::lock_guard lock(s.FCriticalSection);
        const int limit = s.FNumberOfThreads;
        if (static_cast<int>(s.FThreadList.size()) >= limit) {
            // Another thread's Add took the slot between the wait and the lock.
            s.FEvent.ResetEvent();
            continue;
        }
        auto thread = std::make_unique<TTaskThread>(std::move(ATask), FState);
        s.FThreadList.push_back(thread.get());
        if (static_cast<int>(s.FThreadList.size()) >= limit) {
            s.FEvent.ResetEvent();
        }
        try {
            s.FRunning.emplace(thread.get(), std::thread(&TTaskThread::Execute, thread.get()));
        } catch (const std::system_error& e) {
            s.FThreadList.pop_back();
            s.FEvent.SetEvent();
            RaiseLastOSError(e.code().value());
        }
        thread.release();  // the thread frees itself when it ends
        return;
    }
}

void TThreadPool::Add(TMethod AMethod) {
    auto task = std::make_unique<TTask>();
    task->Method = std::move(AMethod);
    Add(std::unique_ptr<TCustomTask>(std::move(task)));
}

void TThreadPool::Join() {
    TState& s = *FState;
    for (;;) {
        s.FEvent.WaitFor(INFINITE);
        {
            std::lock_guard lock(s.FCriticalSection);
            if (!s.FThreadList.empty()) {
                s.FEvent.ResetEvent();
                continue;
            }
        }
        s.JoinEnded();
        return;
    }
}

}  // namespace brv
