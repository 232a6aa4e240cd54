// What the stored model objects share in reading and writing their records: object numbers and the
// merge of a stored list into the objects in memory.
#pragma once

#include "album/Album.Layers.h"
#include "core/ObjectStorage.Types.h"

#include <algorithm>
#include <vector>

namespace brv::albumrecords {

// The object number of a model object, 0 for nil; an object of another store or none writes 0.
inline int32_t ObjectNumberOf(TObjectStorage* AStore, TStoredObject* AObject) {
    if (AObject == nullptr || AStore == nullptr) {
        return 0;
    }
    return AStore->GetObjectNumber(AObject);
}

// The stored object of a number as a model class; nil for 0 (or a missing object in fail-safe mode).
// AClassID is the class the store is asked to make of it; 0 makes the stored class.
template <class T>
inline T* ObjectRefAs(TObjectStorage* AStore, int32_t ANumber, int AClassID = 0) {
    if (AStore == nullptr) {
        return nullptr;
    }
    TStoredObject* object = AStore->GetObjectRef(ANumber, AClassID);
    if (object == nullptr) {
        return nullptr;
    }
    auto* result = dynamic_cast<T*>(object);
    if (result == nullptr) {
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    }
    return result;
}

// Merges a stored list of object numbers into the objects of a list in memory: objects both share stay,
// reordered by exchanges; surplus ones are freed. Entries that resolve to nothing (a missing object in
// fail-safe mode, number 0) are dropped, so that no list ever holds a nil entry.
template <class T>
inline void MergeStoredList(TObjectStorage* AStore, std::vector<T*>& AList, TStream& AStream) {
    TObjectStorageReader reader(AStream);
    const int32_t n = reader.ReadInteger();
    // Each entry takes four bytes: a count beyond what the record holds is damage, not a list.
    if (n < 0 || static_cast<int64_t>(n) * 4 > AStream.Size() - AStream.Position()) {
        throw EReadError(QStringLiteral("Invalid list count %1").arg(n));
    }
    for (int i = 0; i < n; ++i) {
        T* item = ObjectRefAs<T>(AStore, reader.ReadInteger());
        if (item == nullptr) {
            AList.insert(AList.begin() + std::min<size_t>(i, AList.size()), nullptr);
            continue;
        }
        int p = -1;
        for (int k = static_cast<int>(AList.size()) - 1; k >= 0; --k) {
            if (AList[static_cast<size_t>(k)] == item) {
                p = k;
                break;
            }
        }
        if (p == -1) {
            AList.insert(AList.begin() + std::min<size_t>(i, AList.size()), item);
        } else if (p > i) {
            std::swap(AList[static_cast<size_t>(p)], AList[static_cast<size_t>(i)]);
        }
    }
    for (size_t k = static_cast<size_t>(n); k < AList.size(); ++k) {
        T* surplus = AList[k];
        AList[k] = nullptr;
        if (surplus != nullptr && (AStore == nullptr || AStore->ObjectExists(surplus))) {
            TAlbumObject::Free(surplus);
        }
    }
    AList.resize(static_cast<size_t>(n));
    std::erase(AList, nullptr);
}

// The record of a list: a count, then the object numbers in list order.
template <class T>
inline void WriteObjectList(TObjectStorage* AStore, const std::vector<T*>& AList, TStream& AStream) {
    TObjectStorageWriter writer(AStream);
    writer.WriteInteger(static_cast<int32_t>(AList.size()));
    for (T* item : AList) {
        writer.WriteInteger(ObjectNumberOf(AStore, item));
    }
}

// Removes the nil entries; true when there were any.
template <class T>
inline bool PackList(std::vector<T*>& AList) {
    return std::erase(AList, nullptr) != 0;
}

// Empties a list that owns its items: each entry is set to nil, then its item freed, unless the store no
// longer knows it.
template <class T>
inline void FreeListItems(TObjectStorage* AStore, std::vector<T*>& AList) {
    for (T*& entry : AList) {
        T* item = entry;
        entry = nullptr;
        if (item != nullptr && (AStore == nullptr || AStore->ObjectExists(item))) {
            TAlbumObject::Free(item);
        }
    }
    AList.clear();
}

}  // namespace brv::albumrecords
