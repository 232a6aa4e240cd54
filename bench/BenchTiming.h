// Timing shared by the benchmark programs.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

// The best time of the repetitions of run, in milliseconds.
inline double BestMs(int repetitions, const std::function<void()>& run) {
    double best = 1e300;
    for (int i = 0; i < repetitions; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}
