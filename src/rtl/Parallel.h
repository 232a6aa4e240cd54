// The parallel loop: runs body(i) for every i in [low, high] on up to ProcessorCount threads, the calling
// thread among them, and returns when all have ended. The first exception a body raises is raised again
// in the caller once every body has ended. A loop started inside the body of a loop that already keeps every
// processor busy runs on its caller alone.
#pragma once

#include <functional>

namespace brv {

class TParallel {
public:
    static void For(int low, int high, const std::function<void(int)>& body);
};

// Marks the calling thread, while it lives, as one of AThreads long-running threads that share the
// processors, as the bodies of one loop do: a loop it starts runs on the caller alone when those threads
// are enough to keep every processor busy.
class TParallelWorker {
public:
    explicit TParallelWorker(int AThreads);
    ~TParallelWorker();
    TParallelWorker(const TParallelWorker&) = delete;
    TParallelWorker& operator=(const TParallelWorker&) = delete;

private:
    int FOuter;
};

// Processors available to this process.
int ProcessorCount();

}  // namespace brv
