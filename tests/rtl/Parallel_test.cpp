#include "rtl/Exceptions.h"
#include "rtl/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
}  // namespace brv
