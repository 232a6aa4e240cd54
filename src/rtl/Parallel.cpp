#include "rtl/Parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace brv {

int ProcessorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) {
            return n;
        }
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

namespace {

// The threads of the loop whose body this thread runs, 0 outside any loop.
thread_local int tLoopThreads = 0;

// The shared state of one loop: the next index to take and the first failure.
struct TLoop {
    int64_t high;
    const std::function<void(int)>& body;
    int threads;
    std::atomic<int64_t> next;
    std::exception_ptr failure;
    std::mutex failureLock;

    TLoop(int64_t low, int64_t aHigh, const std::function<void(int)>& aBody, int aThreads)
        : high(aHigh), body(aBody), threads(aThreads), next(low) {}

    void Run() {
        const int outer = tLoopThreads;
        tLoopThreads = std::max(outer, threads);
        RunBodies();
        tLoopThreads = outer;
    }

    void RunBodies() {
        for (;;) {
            const int64_t i = next.fetch_add(1);
            if (i > high) {
                return;
            }
            try {
                body(static_cast<int>(i));
            } catch (...) {
                std::lock_guard lock(failureLock);
                if (!failure) {
                    failure = std::current_exception();
                }
            }
        }
    }
};

thread_local bool tInPoolWorker = false;

// Helper threads kept for the life of the process, so that a loop costs a wake-up instead of thread
// starts. One loop uses them at a time; a loop started meanwhile (from another thread, or from inside a
// body) starts threads of its own as before.
class TLoopPool {
public:
    static TLoopPool& Instance() {
        // Never destroyed: the helpers wait on it until the process ends.
        static TLoopPool* pool = new TLoopPool(ProcessorCount() - 1);
        return *pool;
    }

    // Runs the loop with up to helpers threads besides the caller; false when the pool is in use. The pool
    // grows to the helpers asked for: it was made for the processors of its first loop, and the process may
    // have more since.
    bool TryRun(TLoop& loop, int helpers) {
        std::unique_lock lock(FLock);
        if (FLoop != nullptr) {
            return false;
        }
        for (; FCount < helpers; ++FCount) {
            std::thread([this] { Serve(); }).detach();
        }
        FLoop = &loop;
        FWanted = helpers;
        FJoined = 0;
        FEnded = 0;
        lock.unlock();
        FWake.notify_all();
        loop.Run();
        lock.lock();
        // Helpers join only under the lock and only while FLoop is set: once every joined one has
        // ended and FLoop is cleared, nobody can touch the loop any more.
        FDone.wait(lock, [&] { return FEnded == FJoined; });
        FLoop = nullptr;
        return true;
    }

private:
    explicit TLoopPool(int count) {
        std::lock_guard lock(FLock);
        for (; FCount < count; ++FCount) {
            std::thread([this] { Serve(); }).detach();
        }
    }

    void Serve() {
        tInPoolWorker = true;
        std::unique_lock lock(FLock);
        for (;;) {
            FWake.wait(lock, [&] { return FLoop != nullptr && FJoined < FWanted; });
            TLoop* loop = FLoop;
            ++FJoined;
            lock.unlock();
            loop->Run();
            lock.lock();
            if (++FEnded == FJoined) {
                FDone.notify_all();
            }
        }
    }

    std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FDone;
    int FCount = 0;
    TLoop* FLoop = nullptr;
    int FWanted = 0;
    int FJoined = 0;
    int FEnded = 0;
};

}  // namespace

TParallelWorker::TParallelWorker(int AThreads) : FOuter(tLoopThreads) {
    tLoopThreads = std::max(FOuter, AThreads);
}

TParallelWorker::~TParallelWorker() {
    tLoopThreads = FOuter;
}

void TParallel::For(int low, int high, const std::function<void(int)>& body) {
    if (high < low) {
        return;
    }
    const int64_t count = static_cast<int64_t>(high) - low + 1;
    const int processors = ProcessorCount();
    // A loop inside the body of one that keeps every processor busy runs on its caller alone: threads of
    // its own would only compete with its siblings, and cost their start.
    const bool nested = tLoopThreads >= processors;
    const int threads = nested ? 1 : static_cast<int>(std::min<int64_t>(count, processors));
    TLoop loop(low, high, body, threads);
    if (threads <= 1) {
        loop.Run();
    } else if (tInPoolWorker || !TLoopPool::Instance().TryRun(loop, threads - 1)) {
        std::vector<std::thread> own;
        own.reserve(static_cast<size_t>(threads - 1));
        for (int t = 1; t < threads; ++t) {
            own.emplace_back([&] { loop.Run(); });
        }
        loop.Run();
        for (auto& t : own) {
            t.join();
        }
    }
    if (loop.failure) {
        std::rethrow_exception(loop.failure);
    }
}

}  // namespace brv
