// labels: taskpool
#include "core/ThreadPools.h"

#include "rtl/Exceptions.h"
#include "rtl/Parallel.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace brv {
namespace {

// Counts the tasks running at the same time and the most seen.
struct Concurrency {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> ended{0};

    void Enter() {
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    void Leave() {
        --running;
        ++ended;
    }
};

// A task that waits for its gate, tells that it has run, and counts its own destruction (the pool frees
// what it took over).
class GatedTask : public TCustomTask {
public:
    GatedTask(TEvent& gate, TEvent& ran, std::atomic<int>& freed) : FGate(gate), FRan(ran), FFreed(freed) {}
    ~GatedTask() override { ++FFreed; }
    void Run() override {
        FGate.WaitFor();
        FRan.SetEvent();
    }

private:
    TEvent& FGate;
    TEvent& FRan;
    std::atomic<int>& FFreed;
};

TEST(ThreadPools, NoMoreThanTheLimitRunAndAddWaitsForAFreeSlot) {
    constexpr int kTasks = 10;
    constexpr int kLimit = 4;
    std::deque<TEvent> started(kTasks);
    std::deque<TEvent> gates(kTasks);
    Concurrency c;
    std::vector<int> endedWhenAddReturned(kTasks, -1);

    TThreadPool pool;
    pool.SetNumberOfTheads(kLimit);
    std::thread adder([&] {
        for (int i = 0; i < kTasks; ++i) {
            pool.Add([&, i] {
                c.Enter();
                started[i].SetEvent();
                gates[i].WaitFor();
                c.Leave();
            });
            endedWhenAddReturned[i] = c.ended.load();
        }
    });
    // Let the tasks end one by one, each once the task kLimit places later could have started.
    for (int i = 0; i < kTasks; ++i) {
        started[i].WaitFor();
        if (i >= kLimit - 1) {
            gates[i - (kLimit - 1)].SetEvent();
        }
    }
    for (int i = kTasks - kLimit + 1; i < kTasks; ++i) {
        gates[i].SetEvent();
    }
    adder.join();
    pool.Join();

    EXPECT_EQ(c.most.load(), kLimit);
    EXPECT_EQ(c.ended.load(), kTasks);
    for (int i = 0; i < kTasks; ++i) {
        // The first four find free slots; the k-th Add after them returns only once k tasks have ended.
        EXPECT_GE(endedWhenAddReturned[i], std::max(0, i - kLimit + 1)) << "Add #" << i;
    }
}

TEST(ThreadPools, JoinWaitsForTasksEndingInAnyOrder) {
    TThreadPool pool;
    pool.Join();  // nothing added: returns at once

    constexpr int kTasks = 3;
    std::deque<TEvent> gates(kTasks);
    std::deque<TEvent> ran(kTasks);
    std::atomic<int> freed{0};
    for (int i = 0; i < kTasks; ++i) {
        pool.Add(std::make_unique<GatedTask>(gates[i], ran[i], freed));
    }
    // Let the tasks run last to first, from another thread while this one joins.
    std::thread opener([&] {
        for (int i = kTasks - 1; i >= 0; --i) {
            gates[i].SetEvent();
            ran[i].WaitFor();
        }
    });
    pool.Join();
    EXPECT_EQ(freed.load(), kTasks);  // every task has run and been freed
    opener.join();
    pool.Join();  // and again, with nothing left
}

// Once Join returned, nothing of the tasks' threads runs any more, their thread-local objects included, so
// that a process ending right after cannot tear down what those still use. The slow destructor leaves each
// thread's last steps running long after its task ended.
TEST(ThreadPools, JoinReturnsOnceTheTasksThreadsAreGone) {
    static std::atomic<int> destroyed{0};
    struct TSlowToGo {
        ~TSlowToGo() {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ++destroyed;
        }
    };
    destroyed = 0;
    constexpr int kTasks = 3;
    TThreadPool pool;
    for (int i = 0; i < kTasks; ++i) {
        pool.Add([] {
            thread_local TSlowToGo local;
            static_cast<void>(&local);
        });
    }
    pool.Join();
    EXPECT_EQ(destroyed.load(), kTasks);
}

TEST(ThreadPools, ALimitOfOneRunsTasksOneAfterTheOtherOffTheCaller) {
    for (const int limit : {1, 0, -3}) {  // below 1 counts as 1
        TThreadPool pool;
        pool.SetNumberOfTheads(limit);
        EXPECT_EQ(pool.NumberOfTheads(), 1);
        Concurrency c;
        std::mutex lock;
        std::vector<int> order;
        std::atomic<bool> onCaller{false};
        const auto caller = std::this_thread::get_id();
        for (int i = 0; i < 5; ++i) {
            pool.Add([&, i] {
                c.Enter();
                if (std::this_thread::get_id() == caller) {
                    onCaller = true;
                }
                {
                    std::lock_guard g(lock);
                    order.push_back(i);
                }
                c.Leave();
            });
        }
        pool.Join();
        EXPECT_EQ(c.most.load(), 1) << limit;
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4})) << limit;
        EXPECT_FALSE(onCaller.load()) << limit;
    }
    EXPECT_EQ(TThreadPool().NumberOfTheads(), ProcessorCount());
}

TEST(ThreadPools, AFailingTaskEndsOnlyItself) {
    try {
        TCustomTask().Run();
        ADD_FAILURE() << "the base task ran";
    } catch (const EAbstractError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Abstract Error"));
    }

    TThreadPool pool;
    pool.SetNumberOfTheads(1);  // each failure must free the one slot for the next task
    std::atomic<int> ran{0};
    pool.Add([] { throw Exception(QStringLiteral("descarga fallida")); });
    pool.Add([] { throw std::runtime_error("not one of ours"); });
    pool.Add(std::make_unique<TCustomTask>());
    pool.Add(TThreadPool::TMethod());  // an empty method
    pool.Add([&] { ++ran; });
    pool.Join();
    EXPECT_EQ(ran.load(), 1);
}

TEST(ThreadPools, MethodsWithAnArgumentReceiveTheirValue) {
    TThreadPool pool;
    std::mutex lock;
    int number = 0;
    QString text;
    std::vector<int>* list = nullptr;
    std::vector<int> files{1, 2, 3};
    QString name = QStringLiteral("catálogo");

    pool.Add(
        [&](int v) {
            std::lock_guard g(lock);
            number = v;
        },
        42);
    pool.Add(
        [&](const QString& v) {
            std::lock_guard g(lock);
            text = v;
        },
        name);
    name.clear();  // the task holds its own copy of the text
    pool.Add(
        [&](std::vector<int>* v) {
            std::lock_guard g(lock);
            list = v;
        },
        &files);
    pool.Join();
    EXPECT_EQ(number, 42);
    EXPECT_EQ(text, QStringLiteral("catálogo"));
    EXPECT_EQ(list, &files);  // the caller's own object, not a copy
}

TEST(ThreadPools, APoolFreedWithTasksStillRunningIsNotTouchedByTheirEnd) {
    TEvent gate;
    auto done = std::make_shared<std::promise<void>>();
    auto ended = done->get_future();
    {
        TThreadPool pool;
        pool.Add([&gate, done] {
            gate.WaitFor();
            done->set_value();
        });
    }
    gate.SetEvent();
    EXPECT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace brv
