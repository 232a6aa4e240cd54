#include "rtl/Exceptions.h"
#include "rtl/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace brv {
namespace {

TEST(Parallel, RunsEveryIndexOnceAndReraisesAFailure) {
    std::vector<std::atomic<int>> hits(1000);
    TParallel::For(0, 999, [&](int i) { hits[static_cast<size_t>(i)]++; });
    for (auto& h : hits) {
        EXPECT_EQ(h.load(), 1);
    }
    int calls = 0;
    TParallel::For(5, 4, [&](int) { ++calls; });  // an empty range runs nothing
    EXPECT_EQ(calls, 0);

    std::atomic<int> ran{0};
    EXPECT_THROW(TParallel::For(0, 63,
                                [&](int i) {
                                    ++ran;
                                    if (i == 7) throw Exception(QStringLiteral("tile 7"));
                                }),
                 Exception);
    EXPECT_EQ(ran.load(), 64);  // the others still ran to their end
}

// Loops started from inside a body, and from several threads at once, each run every index once and
// none waits for another.
TEST(Parallel, NestedAndConcurrentLoopsEachRunEveryIndex) {
    std::atomic<int> inner{0};
    TParallel::For(0, 15, [&](int) { TParallel::For(0, 99, [&](int) { ++inner; }); });
    EXPECT_EQ(inner.load(), 16 * 100);

    std::vector<std::atomic<int>> sums(4);
    std::vector<std::thread> callers;
    for (size_t c = 0; c < sums.size(); ++c) {
        callers.emplace_back([&, c] {
            for (int round = 0; round < 50; ++round) {
                TParallel::For(1, 100, [&](int i) { sums[c] += i; });
            }
        });
    }
    for (auto& t : callers) {
        t.join();
    }
    for (auto& s : sums) {
        EXPECT_EQ(s.load(), 50 * 5050);
    }
}

// A thread that is one of enough long-running workers to keep every processor busy runs its loops alone;
// one of fewer workers, and the same thread once it stops being a worker, shares them out.
TEST(Parallel, AWorkerAmongEnoughRunsItsLoopsAlone) {
    const auto threadsOfALoop = [] {
        std::mutex lock;
        std::set<std::thread::id> threads;
        TParallel::For(0, 999, [&](int) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::lock_guard guard(lock);
            threads.insert(std::this_thread::get_id());
        });
        return threads;
    };
    std::thread([&] {
        {
            const TParallelWorker worker(ProcessorCount());
            const std::set<std::thread::id> threads = threadsOfALoop();
            EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
        }
        if (ProcessorCount() > 1) {
            EXPECT_GT(threadsOfALoop().size(), 1u) << "no longer a worker";
            const TParallelWorker worker(ProcessorCount() - 1);
            EXPECT_GT(threadsOfALoop().size(), 1u) << "too few workers to keep every processor busy";
        }
    }).join();
}

}  // namespace
}  // namespace brv
