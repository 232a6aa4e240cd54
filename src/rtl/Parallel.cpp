#include "rtl/Parallel.h"

#include <sched.h>

#include <atomic>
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

void TParallel::For(int low, int high, const std::function<void(int)>& body) {
    if (high < low) {
        return;
    }
    const int64_t count = static_cast<int64_t>(high) - low + 1;
    const int threads = static_cast<int>(std::min<int64_t>(count, ProcessorCount()));
    std::atomic<int64_t> next{low};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto worker = [&] {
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
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) {
        pool.emplace_back(worker);
    }
    worker();
    for (auto& t : pool) {
        t.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace brv
