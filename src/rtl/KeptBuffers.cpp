#include "rtl/KeptBuffers.h"

#include <algorithm>
#include <cstdint>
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
        auto best = FRanges.end();
        for (auto it = FRanges.begin(); it != FRanges.end(); ++it) {
            if (it->Size >= ABytes && (best == FRanges.end() || it->Size < best->Size)) {
                best = it;
            }
        }
        if (best == FRanges.end()) {
            return nullptr;
        }
        char* p = best->Start;
        // The request takes only its pages and the rest stays kept, unless it is too small to be kept apart:
        // pages handed out beyond the request would count as in use, and so raise what may be kept.
        if (best->Size - ABytes >= kKeptBufferMin) {
            best->Start += ABytes;
            best->Size -= ABytes;
            AMapped = ABytes;
        } else {
            AMapped = best->Size;
            FRanges.erase(best);
        }
        FBytes -= AMapped;
        Use(AMapped);
        return p;
    }

    // Counts a buffer freshly mapped: what is kept is limited again, as it now comes on top of more in use.
    void Mapped(size_t AMapped) {
        std::vector<TRange> dropped;
        {
            std::lock_guard lock(FLock);
            Use(AMapped);
            Limit(KeptLimit(), dropped);
        }
        Unmap(dropped);
    }

    // Keeps the buffer, joined to the kept ranges it touches, unmapping the oldest beyond the limit.
    void Keep(void* ABuffer, size_t AMapped) {
        std::vector<TRange> dropped;
        {
            std::lock_guard lock(FLock);
            FInUse -= std::min(FInUse, AMapped);
            TRange range{static_cast<char*>(ABuffer), AMapped, ++FStamp};
            for (auto it = FRanges.begin(); it != FRanges.end();) {
                if (it->Start + it->Size == range.Start) {
                    range.Start = it->Start;
                    range.Size += it->Size;
                    it = FRanges.erase(it);
                } else if (range.Start + range.Size == it->Start) {
                    range.Size += it->Size;
                    it = FRanges.erase(it);
                } else {
                    ++it;
                }
            }
            FRanges.push_back(range);
            FBytes += AMapped;
            Limit(KeptLimit(), dropped);
        }
        Unmap(dropped);
    }

    void Release() {
        std::vector<TRange> dropped;
        {
            std::lock_guard lock(FLock);
            FPeakInUse = FInUse;
            Limit(kKeptBytes, dropped);
        }
        Unmap(dropped);
    }

private:
    struct TRange {
        char* Start;
        size_t Size;
        uint64_t Stamp;  // when it was last freed into: the oldest go first
    };

    // What is in use and kept together stay within the most the work had in use (or the fixed amount, when
    // that is more), so that keeping never raises the process's peak; and once little is in use, what is kept
    // stays within the fixed amount.
    size_t KeptLimit() const {
        return std::min(std::max(FPeakInUse, kKeptBytes) - FInUse, std::max(kKeptBytes, FInUse));
    }

    void Use(size_t ABytes) {
        FInUse += ABytes;
        FPeakInUse = std::max(FPeakInUse, FInUse);
    }

    // Unmaps the oldest ranges, the last of them only in part, until what is kept is within ALimit.
    void Limit(size_t ALimit, std::vector<TRange>& ADropped) {
        while (FBytes > ALimit) {
            auto oldest = std::min_element(FRanges.begin(), FRanges.end(),
                                           [](const TRange& a, const TRange& b) { return a.Stamp < b.Stamp; });
            const size_t cut = std::min(oldest->Size, FBytes - ALimit);
            ADropped.push_back({oldest->Start + (oldest->Size - cut), cut, 0});
            FBytes -= cut;
            oldest->Size -= cut;
            if (oldest->Size == 0) {
                FRanges.erase(oldest);
            }
        }
    }

    static void Unmap(const std::vector<TRange>& ARanges) {
        for (const TRange& r : ARanges) {
            munmap(r.Start, r.Size);
        }
    }

    std::mutex FLock;
    std::vector<TRange> FRanges;  // kept, none touching another
    uint64_t FStamp = 0;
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
