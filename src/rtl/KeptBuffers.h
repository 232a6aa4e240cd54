// Large buffers mapped from the system and kept for reuse. Work buffers from a quarter of a megabyte on
// (pictures, encoded pictures, records read from a store, tiles copied out of pictures) come and go by the
// thousand on many threads: from the heap, whose arenas keep and fragment what their threads free, the process
// would grow with the work done; mapped afresh each time, every one would cost its page faults. Here a freed
// buffer is kept, joined to the kept memory it touches, for the next requests: the smallest that fits a
// request lends it its start and keeps the rest (so that pictures of every size reuse the pages of those freed
// before them, and none holds pages it does not use), unless the rest would be less than a kept buffer's least
// size, when the request takes it whole. What is kept and what is in use together stay within the most the
// work has had in use at once (or a fixed amount, when that is more), so that keeping never raises the
// process's peak, not even when a request fits none of the kept buffers and is mapped afresh; once the work
// has little in use, what is kept stays within the fixed amount. Past that the memory freed longest ago is
// unmapped. The memory held thus stays the same however much work goes through.
#pragma once

#include <cstddef>

namespace brv {

// Buffers from this size on are worth mapping.
constexpr size_t kKeptBufferMin = size_t{256} << 10;

// A page-aligned buffer of at least ABytes; AMapped receives its real size, which FreeKeptBuffer needs, and
// AReused whether it was kept (and so holds what it held) rather than freshly mapped (and so zeroed). Nil
// when memory runs out.
void* AllocateKeptBuffer(size_t ABytes, size_t& AMapped, bool* AReused = nullptr);
void FreeKeptBuffer(void* ABuffer, size_t AMapped);
// At the end of a large work: unmaps what is kept beyond the fixed amount, and counts the most in use afresh
// from what is in use now, so that the next work keeps by its own peak.
void ReleaseKeptBuffers();

}  // namespace brv
