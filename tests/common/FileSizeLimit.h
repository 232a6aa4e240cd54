// A limit on the size of the files the process writes, for as long as it lives: past it a write fails with
// EFBIG (its signal ignored meanwhile), as on a full disk. The limit and the signal are restored afterwards.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace brv::testing {

struct TFileSizeLimit {
    rlimit Saved{};
    void (*SavedHandler)(int) = SIG_DFL;
    explicit TFileSizeLimit(int64_t ALimit) {
        getrlimit(RLIMIT_FSIZE, &Saved);
        // Beyond the limit a write fails with EFBIG instead of ending the process.
        SavedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = Saved;
        limit.rlim_cur = static_cast<rlim_t>(ALimit);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, SavedHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
};

}  // namespace brv::testing
