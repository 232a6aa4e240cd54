// The store test fixture: a store in a temporary folder with verbs that write, reopen, inspect and damage
// its file, and a storage whose file stream fails the k-th write or flush on request.
#pragma once

#include "../../tools/mkstore/StoreBuilder.h"
#include "../../tools/mkstore/TestStorage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace brv::teststore {

// Counts the writes and flushes of every file the store opens; fails the one numbered FailAt (1-based).
// Counts the folder syncs of the store too, and tells OnFlush which file each flush was asked of.
struct TFaults {
    int Writes = 0;
    int Flushes = 0;
    int FailWriteAt = 0;
    int FailFlushAt = 0;
    int DirectorySyncs = 0;
    // The folder sync fails as the system fails it.
    bool FailDirectorySync = false;
    std::function<void(const QString& AFileName)> OnFlush;
};

class TFaultyFileStream : public TFileStreamEx {
public:
    TFaultyFileStream(const QString& AFileName, uint16_t Mode, TFaults& AFaults)
        : TFileStreamEx(AFileName, Mode), FFaults(AFaults) {}
    int64_t Write(const void* Buffer, int64_t Count) override {
        if (++FFaults.Writes == FFaults.FailWriteAt) {
            // The disk takes part of the bytes, then is full.
            return TFileStreamEx::Write(Buffer, Count / 2);
        }
        return TFileStreamEx::Write(Buffer, Count);
    }
    void Flush() override {
        if (++FFaults.Flushes == FFaults.FailFlushAt) {
            throw EOSError(QStringLiteral("System Error.  Code: 5.\nInput/output error"));
        }
        if (FFaults.OnFlush) {
            FFaults.OnFlush(FileName());
        }
        TFileStreamEx::Flush();
    }

private:
    TFaults& FFaults;
};

class TFaultyStorage : public TTestStorage {
public:
    TFaults Faults;

protected:
    std::unique_ptr<TFileStreamEx> CreateFileStream(const QString& AFileName, uint16_t Mode) override {
        return std::make_unique<TFaultyFileStream>(AFileName, Mode, Faults);
    }
    void SyncDirectory(const QString& AFileName) override {
        ++Faults.DirectorySyncs;
        // A folder that the system cannot sync: one that is not there.
        TTestStorage::SyncDirectory(Faults.FailDirectorySync ? QStringLiteral("/nonexistent-brv-folder/x.qrv")
                                                             : AFileName);
    }
};

// One block header as found in the file, walking it from offset 20.
struct TFileBlock {
    int64_t Position;  // of the data area
    int32_t ObjectNumber, ReleaseNumber, ClassID, Version, Size;
};

// What an opened store shows: every item with its blocks, the free blocks, the releases.
inline std::string ShownCatalog(const TObjectStorage& store) {
    std::ostringstream out;
    out << "release " << store.ReleaseNumber() << "/" << store.ReleaseNumbersAssigned() << ";";
    for (TObjectStorageItem* item : store.Catalog()) {
        out << " object " << item->ObjectNumber << " class " << item->ClassID
            << (item->Destroyed ? " deleted" : "") << ":";
        for (int i = 0; i < item->Release.Count(); ++i) {
            const TObjectStorageReleaseItem* b = item->Release.Get(i);
            out << " " << b->Position << "@" << b->ReleaseNumber << (b == item->Current ? "*" : "");
        }
        out << ";";
    }
    out << " free:";
    for (int i = 0; i < store.FreeBlocks().Count(); ++i) {
        out << " " << store.FreeBlocks().Get(i)->Position << "+" << store.FreeBlocks().Get(i)->Size;
    }
    return out.str();
}

inline QString MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

class StoreFixture : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Path = Dir.filePath(QStringLiteral("project.qrv"));
    std::unique_ptr<TFaultyStorage> Store;

    void Create() {
        Store = std::make_unique<TFaultyStorage>();
        Store->OpenOrCreate(Path);
    }
    void Open(bool ReadOnly = false) {
        Store = std::make_unique<TFaultyStorage>();
        Store->LoadFromFile(Path, ReadOnly);
    }
    void Reopen() {
        Store.reset();
        Open();
    }
    QString OpenError(bool ReadOnly = false) {
        return MessageOf([&] { Open(ReadOnly); });
    }
    void Write(const TStoreBuilder& Builder) { ASSERT_TRUE(Builder.SaveTo(Path)); }

    TTestRecord* AddRecord(int Number, const QByteArray& Payload = QByteArray()) {
        auto record = std::make_unique<TTestRecord>();
        record->Number = Number;
        record->Text = QStringLiteral("record %1").arg(Number);
        record->Payload = Payload;
        TTestRecord* raw = record.get();
        Store->AddObject(std::move(record));
        return raw;
    }
    TTestStream* AddStream(const QByteArray& Content) {
        auto stream = std::make_unique<TTestStream>();
        stream->WriteBytes(Content);
        TTestStream* raw = stream.get();
        Store->AddObject(std::move(stream));
        return raw;
    }
    // The object of a number, read from the store.
    TTestRecord* Record(int ObjectNumber) {
        auto* record = dynamic_cast<TTestRecord*>(Store->GetObjectRef(ObjectNumber, 0));
        Store->LoadResources(record);
        return record;
    }
    void Change(TTestRecord* Record, int Number) {
        Record->Number = Number;
        Store->Invalidate(Record);
    }

    // The file as it is now, under another name: to open it beside the store, which holds its lock.
    QString CopyOfFile() const {
        const QString copy = Path + QStringLiteral(".copy");
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(Path, copy));
        return copy;
    }
    QByteArray FileBytes() const {
        QFile file(Path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    int64_t FileSize() const { return QFileInfo(Path).size(); }
    int32_t IntAt(int64_t Offset) const {
        int32_t value = 0;
        QFile file(Path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly) && file.seek(Offset) &&
                    file.read(reinterpret_cast<char*>(&value), 4) == 4);
        return value;
    }
    std::vector<TFileBlock> FileBlocks() const {
        const QByteArray bytes = FileBytes();
        std::vector<TFileBlock> blocks;
        for (int64_t p = 20; p + 16 <= bytes.size();) {
            int32_t h[4];
            std::memcpy(h, bytes.constData() + p, 16);
            blocks.push_back({p + 16, h[0], h[1], h[2] & 0xFFFF,
                              static_cast<int32_t>(static_cast<uint32_t>(h[2]) >> 16), h[3]});
            p += 16 + h[3];
        }
        return blocks;
    }
};

}  // namespace brv::teststore
