// labels: threads
#include "rtl/Tasks.h"
#include "rtl/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace brv {
namespace {

// Runs tasks through TTask::Run and checks what Wait and Status report when a body returns,
// throws, outlasts the wait or is cancelled. TEvent objects and atomics hold each body at a known
// point, so that most status checks do not depend on timing. The bodies capture locals by
// reference, so a test waits for such a task before those locals go out of scope.
TEST(Tasks, WaitGivesTheOutcomeAndKeepsTheMainQueueRunning) {
    // Waited for on the main thread without an event loop: the task's synchronised call still runs.
    bool synchronisedOnMain = false;
    ITask done = TTask::Run(
        [&] { TThread::Synchronize(nullptr, [&] { synchronisedOnMain = TThread::IsMainThread(); }); });
    EXPECT_TRUE(done->Wait());
    EXPECT_TRUE(synchronisedOnMain);
    EXPECT_EQ(done->Status(), TTaskStatus::Completed);

    ITask failed = TTask::Run([] { throw EConvertError(QStringLiteral("precio no válido")); });
    try {
        failed->Wait();
        ADD_FAILURE() << "Wait did not raise";
    } catch (const EAggregateException& e) {
        EXPECT_EQ(e.Message(), "precio no válido");
        EXPECT_THROW(std::rethrow_exception(e.InnerException()), EConvertError);
    }
    EXPECT_EQ(failed->Status(), TTaskStatus::Exception);

    TEvent release;
    ITask blocked = TTask::Run([&] { release.WaitFor(); });
    // The body is held by release, which is set only afterwards, so the limit of 20 runs out and
    // Wait returns false rather than raising.
    EXPECT_FALSE(blocked->Wait(20));
    release.SetEvent();
    EXPECT_TRUE(blocked->Wait(10000));
}

TEST(Tasks, CancelStopsAWaitingTaskAndFlagsARunningOne) {
    // Fill every thread of the default pool, so that one more task has to wait for a free thread.
    const int threads = TThread::ProcessorCount();
    std::atomic<int> running{0};
    TEvent release;
    std::vector<ITask> blockers;
    for (int i = 0; i < threads; ++i) {
        blockers.push_back(TTask::Run([&] {
            ++running;
            release.WaitFor();
            --running;
        }));
    }
    // Until all blockers have counted themselves in, a pool thread could still be free and would
    // start the next task at once.
    while (running < threads) {
        std::this_thread::yield();
    }
    std::atomic<bool> ran{false};
    ITask waiting = TTask::Run([&] { ran = true; });
    // Posted after the cancelled task: once this one has ended, a thread has taken later work,
    // which gives the check of ran its meaning.
    ITask next = TTask::Run([] {});
    EXPECT_EQ(waiting->Status(), TTaskStatus::WaitingToRun);
    waiting->Cancel();
    EXPECT_THROW(waiting->Wait(0), EOperationCancelled);  // ended at once, never to run
    release.SetEvent();
    EXPECT_TRUE(next->Wait(10000));
    for (auto& task : blockers) {
        EXPECT_TRUE(task->Wait(10000));
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(waiting->Status(), TTaskStatus::Canceled);

    TEvent started;
    ITask checking = TTask::Run([&] {
        started.SetEvent();
        for (;;) {
            // The only way out of this loop: Cancel does not interrupt the body, it makes this
            // call raise.
            TTask::CurrentTask()->CheckCanceled();
            std::this_thread::yield();
        }
    });
    started.WaitFor();
    EXPECT_EQ(checking->Status(), TTaskStatus::Running);
    checking->Cancel();
    EXPECT_THROW(checking->Wait(10000), EOperationCancelled);
    EXPECT_EQ(checking->Status(), TTaskStatus::Canceled);
    EXPECT_EQ(TTask::CurrentTask(), nullptr);
}

}  // namespace
}  // namespace brv
