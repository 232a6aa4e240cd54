// The writer of the crash tests and the check of what it leaves behind. The writer saves releases that
// change one to three objects (sometimes adding or deleting one), commits, and, when it may, makes
// compact copies. Object 1 is its manifest: the number of release saves so far and the generation of
// every other object, whose content follows from its number and generation. A store opened after a
// crash must hold a manifest and objects that agree with it exactly.
#pragma once

#include "../../tools/mkstore/TestStorage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace brv::teststore {

inline constexpr int kInitialObjects = 8;

// The state of object n at generation g.
inline TTestRecord Expected(int n, int g) {
    TTestRecord record;
    record.Number = g;
    record.Text = QStringLiteral("object %1 generation %2").arg(n).arg(g);
    record.Value = n + g / 8.0;
    record.Rect = TRect(n, g, n + g, 2 * g);
    std::mt19937 random(static_cast<unsigned>(n * 7919 + g));
    record.Payload.resize(static_cast<qsizetype>(random() % 20000));
    for (char& c : record.Payload) {
        c = static_cast<char>(random());
    }
    return record;
}

// Object 1: Number is the step (completed release saves so far), Payload holds the generation of objects
// 2, 3, ... (-1: deleted).
struct TManifest {
    int Step = 0;
    std::vector<int32_t> Generations;

    void Store(TTestRecord& record) const {
        record.Number = Step;
        record.Payload = QByteArray(reinterpret_cast<const char*>(Generations.data()),
                                    static_cast<qsizetype>(Generations.size() * 4));
    }
    static TManifest From(const TTestRecord& record) {
        TManifest manifest;
        manifest.Step = record.Number;
        manifest.Generations.resize(static_cast<size_t>(record.Payload.size() / 4));
        std::memcpy(manifest.Generations.data(), record.Payload.constData(), manifest.Generations.size() * 4);
        return manifest;
    }
};

inline TTestRecord* Load(TObjectStorage& store, int number) {
    auto* record = dynamic_cast<TTestRecord*>(store.GetObjectRef(number, 0));
    store.LoadResources(record);
    return record;
}

// A new store of the manifest and kInitialObjects objects at generation 0, in one completed release.
inline void CreateInitialStore(const QString& fileName) {
    TTestStorage store(fileName);
    TManifest manifest;
    store.AddObject(std::make_unique<TTestRecord>());
    for (int n = 2; n < 2 + kInitialObjects; ++n) {
        store.AddObject(std::make_unique<TTestRecord>(Expected(n, 0)));
        manifest.Generations.push_back(0);
    }
    manifest.Store(*Load(store, 1));
    store.Save(true);
}

enum class TWriterStep { Release, Commit, Copy };

// One random step of the writer. The manifest follows the store; copies go to copyTo (none when empty).
inline TWriterStep WriterStep(TTestStorage& store, TManifest& manifest, std::mt19937& random,
                              const QString& copyTo) {
    const unsigned op = random() % 16;
    if (op >= 12) {
        if (op == 15 && !copyTo.isEmpty()) {
            store.SaveToFile(copyTo);
            return TWriterStep::Copy;
        }
        store.Save();
        return TWriterStep::Commit;
    }
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < changes; ++i) {
        const size_t k = random() % manifest.Generations.size();
        if (manifest.Generations[k] < 0) {
            continue;
        }
        TTestRecord* record = Load(store, static_cast<int>(k) + 2);
        *record = Expected(static_cast<int>(k) + 2, ++manifest.Generations[k]);
        store.Invalidate(record);
    }
    if (op == 0 && manifest.Generations.size() < 40) {
        auto added = std::make_unique<TTestRecord>();
        TTestRecord* raw = added.get();
        store.AddObject(std::move(added));
        const int number = store.GetObjectNumber(raw);
        manifest.Generations.resize(static_cast<size_t>(number - 1), -1);
        *raw = Expected(number, 0);
        manifest.Generations[static_cast<size_t>(number - 2)] = 0;
    } else if (op == 1) {
        const size_t k = random() % manifest.Generations.size();
        if (manifest.Generations[k] >= 0) {
            store.DeleteObject(Load(store, static_cast<int>(k) + 2)).reset();
            manifest.Generations[k] = -1;
        }
    }
    ++manifest.Step;
    TTestRecord* record = Load(store, 1);
    manifest.Store(*record);
    store.Invalidate(record);
    store.Save(true);
    return TWriterStep::Release;
}

// Opens fileName as the user would after the crash: it must land on a completed release whose objects
// agree with its manifest. Gives the manifest's step (-1 after a failure).
inline int CheckStore(const QString& fileName, const std::string& where) {
    TTestStorage store;
    try {
        store.LoadFromFile(fileName, false);
        EXPECT_EQ(store.ReleaseNumber(), store.ReleaseNumbersAssigned()) << where;
        EXPECT_FALSE(store.Modified()) << where;
        const TManifest manifest = TManifest::From(*Load(store, 1));
        for (TObjectStorageItem* item : store.Catalog()) {
            if (item->ObjectNumber == 1) {
                continue;
            }
            const size_t k = static_cast<size_t>(item->ObjectNumber - 2);
            const int generation = k < manifest.Generations.size() ? manifest.Generations[k] : -1;
            const bool exists = !item->Destroyed && item->Current != nullptr;
            if (exists != (generation >= 0)) {
                ADD_FAILURE() << where << ", object " << item->ObjectNumber
                              << (exists ? " exists" : " is missing");
                return -1;
            }
            if (exists) {
                const TTestRecord* record = Load(store, item->ObjectNumber);
                if (!(*record == Expected(item->ObjectNumber, generation))) {
                    ADD_FAILURE() << where << ", object " << item->ObjectNumber << " holds generation "
                                  << record->Number << " of " << record->Text.toStdString() << ", expected "
                                  << generation;
                    return -1;
                }
            }
        }
        return manifest.Step;
    } catch (const std::exception& e) {
        ADD_FAILURE() << where << ": " << e.what();
        return -1;
    }
}

}  // namespace brv::teststore
