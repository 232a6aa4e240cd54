// The project store's lock held for a scope (re-entrant, so a caller that already holds it may take it
// again).
#pragma once

#include "core/ObjectStorage.h"

namespace brv {

class TStorageLock {
public:
    explicit TStorageLock(TObjectStorage& AStorage) : FStorage(AStorage) { FStorage.Enter(); }
    ~TStorageLock() { FStorage.Leave(); }
    TStorageLock(const TStorageLock&) = delete;
    TStorageLock& operator=(const TStorageLock&) = delete;

private:
    TObjectStorage& FStorage;
};

}  // namespace brv
