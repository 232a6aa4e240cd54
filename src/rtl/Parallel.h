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

// Processors available to this process.
int ProcessorCount();

}  // namespace brv
