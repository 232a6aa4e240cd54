#include "rtl/KeptBuffers.h"

#include <mutex>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace brv {

namespace {

constexpr size_t kKeptBytes = size_t{64} << 20;

class TKeptBuffers {
public:
    void* Take(size_t ABytes, size_t& AMapped) {
        std::lock_guard lock(FLock);
        auto best = FBuffers.end();
        for (auto it = FBuffers.begin(); it != FBuffers.end(); ++it) {
            if (it->second >= ABytes && it->second / 4 * 3 <= ABytes &&
                (best == FBuffers.end() || it->second < best->second)) {
                best = it;
            }
        }
        if (best == FBuffers.end()) {
            return nullptr;
        }
        void* p = best->first;
        AMapped = best->second;
        FBytes -= best->second;
        FBuffers.erase(best);
        return p;
    }

    // Keeps the buffer, unmapping the oldest ones beyond the limit (perhaps this one).
    void Keep(void* ABuffer, size_t AMapped) {
        std::vector<std::pair<void*, size_t>> dropped;
        {
            std::lock_guard lock(FLock);
            FBuffers.emplace_back(ABuffer, AMapped);
            FBytes += AMapped;
            while (FBytes > kKeptBytes) {
                dropped.push_back(FBuffers.front());
                FBytes -= FBuffers.front().second;
                FBuffers.erase(FBuffers.begin());
            }
        }
        for (const auto& [p, n] : dropped) {
            munmap(p, n);
        }
    }

private:
    std::mutex FLock;
    std::vector<std::pair<void*, size_t>> FBuffers;  // buffer and size, oldest first
    size_t FBytes = 0;
};

TKeptBuffers& KeptBuffers() {
    static auto* kept = new TKeptBuffers;  // never destroyed: buffers may be freed during exit
    return *kept;
}

}  // namespace

void* AllocateKeptBuffer(size_t ABytes, size_t& AMapped, bool* AReused) {
    AMapped = (ABytes + 4095) / 4096 * 4096;
    void* p = KeptBuffers().Take(AMapped, AMapped);
    if (AReused != nullptr) {
        *AReused = p != nullptr;
    }
    if (p == nullptr) {
        p = mmap(nullptr, AMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            return nullptr;
        }
        // Advice only: without huge pages the buffer works the same, faulting once per 4 KiB.
        madvise(p, AMapped, MADV_HUGEPAGE);
    }
    return p;
}

void FreeKeptBuffer(void* ABuffer, size_t AMapped) {
    if (ABuffer != nullptr) {
        KeptBuffers().Keep(ABuffer, AMapped);
    }
}

}  // namespace brv
