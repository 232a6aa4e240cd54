#include "rtl/KeptBuffers.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace brv {

namespace {

// What is kept whatever is in use.
constexpr size_t kKeptBytes = size_t{128} << 20;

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
        Use(AMapped);
        return p;
    }

    // Counts a buffer freshly mapped.
    void Mapped(size_t AMapped) {
        std::lock_guard lock(FLock);
        Use(AMapped);
    }

    // Keeps the buffer, unmapping the oldest ones beyond the limit (perhaps this one).
    void Keep(void* ABuffer, size_t AMapped) {
        std::vector<std::pair<void*, size_t>> dropped;
        {
            std::lock_guard lock(FLock);
            FInUse -= std::min(FInUse, AMapped);
            FBuffers.emplace_back(ABuffer, AMapped);
            FBytes += AMapped;
            Limit(std::max(kKeptBytes, std::min(FPeakInUse - FInUse, FInUse)), dropped);
        }
        Unmap(dropped);
    }

    void Release() {
        std::vector<std::pair<void*, size_t>> dropped;
        {
            std::lock_guard lock(FLock);
            FPeakInUse = FInUse;
            Limit(kKeptBytes, dropped);
        }
        Unmap(dropped);
    }

private:
    void Use(size_t ABytes) {
        FInUse += ABytes;
        FPeakInUse = std::max(FPeakInUse, FInUse);
    }

    void Limit(size_t ALimit, std::vector<std::pair<void*, size_t>>& ADropped) {
        while (FBytes > ALimit) {
            ADropped.push_back(FBuffers.front());
            FBytes -= FBuffers.front().second;
            FBuffers.erase(FBuffers.begin());
        }
    }

    static void Unmap(const std::vector<std::pair<void*, size_t>>& ABuffers) {
        for (const auto& [p, n] : ABuffers) {
            munmap(p, n);
        }
    }

    std::mutex FLock;
    std::vector<std::pair<void*, size_t>> FBuffers;  // buffer and size, oldest first
    size_t FBytes = 0;       // kept
    size_t FInUse = 0;       // handed out and not yet given back
    size_t FPeakInUse = 0;  // the most handed out at once since the last release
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
        KeptBuffers().Mapped(AMapped);
    }
    return p;
}

void FreeKeptBuffer(void* ABuffer, size_t AMapped) {
    if (ABuffer != nullptr) {
        KeptBuffers().Keep(ABuffer, AMapped);
    }
}

void ReleaseKeptBuffers() {
    KeptBuffers().Release();
}

}  // namespace brv
