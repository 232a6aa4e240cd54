// Locks and events. Critical sections are re-entrant, as the original's are: a thread that holds one may
// enter it again (the installer and the layout motors rely on that).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace brv {

constexpr uint32_t INFINITE = 0xFFFFFFFFu;

class TCriticalSection {
public:
    void Enter() { FMutex.lock(); }
    void Leave() { FMutex.unlock(); }
    bool TryEnter() { return FMutex.try_lock(); }
    // BasicLockable, for std::lock_guard and std::unique_lock.
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex FMutex;
};

enum class TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// A manual-reset or auto-reset event. An auto-reset event releases one waiter and clears itself.
class TEvent {
public:
    explicit TEvent(bool manualReset = true, bool initialState = false)
        : FManualReset(manualReset), FSignaled(initialState) {}

    void SetEvent() {
        {
            std::lock_guard lock(FMutex);
            FSignaled = true;
        }
        if (FManualReset) {
            FCondition.notify_all();
        } else {
            FCondition.notify_one();
        }
    }
    void ResetEvent() {
        std::lock_guard lock(FMutex);
        FSignaled = false;
    }
    bool IsSet() {
        std::lock_guard lock(FMutex);
        return FSignaled;
    }
    // Waits until the event is set or timeoutMs (INFINITE: no limit) passes.
    TWaitResult WaitFor(uint32_t timeoutMs = INFINITE) {
        std::unique_lock lock(FMutex);
        if (timeoutMs == INFINITE) {
            FCondition.wait(lock, [this] { return FSignaled; });
        } else if (!FCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return FSignaled; })) {
            return TWaitResult::wrTimeout;
        }
        if (!FManualReset) {
            FSignaled = false;
        }
        return TWaitResult::wrSignaled;
    }

private:
    std::mutex FMutex;
    std::condition_variable FCondition;
    const bool FManualReset;
    bool FSignaled;
};

}  // namespace brv
