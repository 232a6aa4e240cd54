// labels: objectstore
// Damaged store files: every bit of every header flipped, and the file cut at every header and inside
// blocks, of a small project written by the store itself, once as saved and once left by a crash inside a
// release save. Each damaged file either opens, without taking any block of a completed release off the
// disk, and opens the same way again (read-only too), or is refused with its bytes unchanged, read-only
// as well. A size flipped into reaching over the blocks behind it onto another header reads as a sound
// size: those blocks become its data. Each flipped file that opens is then edited, saved and opened again
// (SavedDamage.h).
#include "ObjectStorageFixture.h"
#include "SavedDamage.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace brv::teststore {
namespace {

// The store as the program opens it, only without waiting for the disk: what is written is what counts
// here, and some thousand openings that repair would wait on it for seconds.
class TUnsyncedStream : public TFileStreamEx {
public:
    using TFileStreamEx::TFileStreamEx;
    void Flush() override {}
    void FlushAsync() override {}
};

class TUnsyncedStorage : public TTestStorage {
protected:
    std::unique_ptr<TFileStreamEx> CreateFileStream(const QString& AFileName, uint16_t Mode) override {
        return std::make_unique<TUnsyncedStream>(AFileName, Mode);
    }
};

struct TBlockAt {
    int64_t Header;  // file offset of the block header
    int32_t ObjectNumber, ReleaseNumber, Size;
    int64_t End() const { return Header + 16 + Size; }
};

int32_t IntIn(const QByteArray& bytes, int64_t offset) {
    int32_t value = 0;
    std::memcpy(&value, bytes.constData() + offset, 4);
    return value;
}

// The block headers of a sound file, walking it from offset 20.
std::vector<TBlockAt> Blocks(const QByteArray& bytes) {
    std::vector<TBlockAt> blocks;
    for (int64_t p = 20; p + 16 <= bytes.size(); p += 16 + IntIn(bytes, p + 12)) {
        blocks.push_back({p, IntIn(bytes, p), IntIn(bytes, p + 4), IntIn(bytes, p + 12)});
    }
    return blocks;
}

TTestRecord* AddRecord(TObjectStorage& store, int number, int payload) {
    auto record = std::make_unique<TTestRecord>();
    record->Number = number;
    record->Text = QStringLiteral("record %1").arg(number);
    record->Payload = QByteArray(payload, static_cast<char>('a' + number));
    TTestRecord* raw = record.get();
    store.AddObject(std::move(record));
    return raw;
}

void Change(TObjectStorage& store, TTestRecord* record, int number) {
    record->Number = number;
    store.Invalidate(record);
}

// The project: records of one to three pages and a stream, committed with free space left in the middle
// of the file, then four releases with a deleted object and a release undone and written over.
// Interrupted: a release save then writes changed and new objects into release 6 (into free space and at
// the end) and never completes.
QByteArray WriteProject(const QString& path, bool interrupted) {
    QFile::remove(path);
    {
        TUnsyncedStorage store;
        store.OpenOrCreate(path);
        const auto record = [&](int number) {
            auto* found = dynamic_cast<TTestRecord*>(store.GetObjectRef(number, 0));
            store.LoadResources(found);
            return found;
        };
        AddRecord(store, 1, 100);
        AddRecord(store, 2, 5000);
        auto stream = std::make_unique<TTestStream>();
        stream->WriteBytes("stream object");
        store.AddObject(std::move(stream));
        store.Save(true);
        Change(store, record(1), 10);
        AddRecord(store, 4, 24000);
        store.Save(true);
        Change(store, record(2), 20);
        store.DeleteObject(record(4)).reset();
        store.Save(true);
        store.Save();
        Change(store, record(1), 11);
        AddRecord(store, 5, 200);
        store.Save(true);
        Change(store, record(2), 21);
        store.Save(true);
        store.Undo();
        Change(store, record(5), 50);
        store.Save(true);
        AddRecord(store, 6, 7000);
        Change(store, record(1), 12);
        store.Save(true);
        store.DeleteObject(record(5)).reset();
        store.Save(true);
        if (interrupted) {
            Change(store, record(1), 13);
            AddRecord(store, 7, 7000);
            AddRecord(store, 8, 10);
            store.Save(false);
        }
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

class StoreDamage : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Path = Dir.filePath(QStringLiteral("damaged.qrv"));
    int Opened = 0;
    int Refused = 0;
    int Saved = 0;

    // A new file each time: rewriting one in place would make the file system write it out on closing.
    static void Save(const QString& path, const QByteArray& bytes) {
        QFile::remove(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Opens the damaged bytes; kept: the blocks of completed releases that must survive an opening.
    void Check(const QByteArray& damaged, const std::vector<TBlockAt>& kept, const std::string& name) {
        Save(Path, damaged);
        QString readOnlyError;
        std::string readOnlyShown;
        {
            TUnsyncedStorage readOnly;
            readOnlyError = MessageOf([&] { readOnly.LoadFromFile(Path, true); });
            readOnlyShown = ShownCatalog(readOnly);
        }
        EXPECT_TRUE(Read(Path) == damaged) << name << ": changed by a read-only opening";
        std::string shown;
        {
            TUnsyncedStorage store;
            const QString error = MessageOf([&] { store.LoadFromFile(Path, false); });
            if (error != QStringLiteral("<no exception>")) {
                ++Refused;
                EXPECT_TRUE(Read(Path) == damaged)
                    << name << ": refused (" << error.toStdString() << ") after changing the file";
                EXPECT_EQ(readOnlyError, error) << name;
                return;
            }
            ++Opened;
            EXPECT_EQ(readOnlyError, error) << name;
            shown = ShownCatalog(store);
            EXPECT_EQ(readOnlyShown, shown) << name << ": read-only";
            const QByteArray file = Read(Path);
            for (const TBlockAt& block : kept) {
                const std::string where = name + ", block at " + std::to_string(block.Header);
                ASSERT_GE(file.size(), block.End()) << where << ": cut off; " << shown;
                EXPECT_TRUE(file.mid(block.Header, 16 + block.Size) ==
                            damaged.mid(block.Header, 16 + block.Size))
                    << where << ": changed; " << shown;
                bool found = false;
                for (TObjectStorageItem* item : store.Catalog()) {
                    for (int i = 0; i < item->Release.Count(); ++i) {
                        found = found || item->Release.Get(i)->Position == block.Header + 16;
                    }
                }
                EXPECT_TRUE(found) << where << ": not a block of the store; " << shown;
                for (int i = 0; i < store.FreeBlocks().Count(); ++i) {
                    const TObjectStorageReleaseItem* free = store.FreeBlocks().Get(i);
                    EXPECT_FALSE(free->Position - 16 < block.End() &&
                                 block.Header < free->Position + free->Size)
                        << where << ": inside free space; " << shown;
                }
            }
        }
        const QByteArray repaired = Read(Path);
        TUnsyncedStorage again;
        again.LoadFromFile(Path, false);
        EXPECT_EQ(ShownCatalog(again), shown) << name << ": opened again";
        EXPECT_TRUE(Read(Path) == repaired) << name << ": opening again changed the file";
    }

    // The blocks of completed releases in bytes that damaged still holds whole. A block that damaged
    // shows one or two releases above its header's C (offset 16) is what a crash during a release save
    // leaves, and nothing can tell it from one. Nor can anything tell the blocks that a grown size of a
    // block in front of them covers from that block's data.
    static std::vector<TBlockAt> Completed(const QByteArray& bytes, const QByteArray& damaged) {
        if (damaged.size() < 20) {
            return {};
        }
        const int32_t assigned = IntIn(bytes, 16);
        const int32_t damagedAssigned = IntIn(damaged, 16);
        const std::vector<TBlockAt> blocks = Blocks(bytes);
        const auto covered = [&](const TBlockAt& inner) {
            for (const TBlockAt& outer : blocks) {
                if (outer.End() <= inner.Header &&
                    inner.Header < outer.Header + 16 + IntIn(damaged, outer.Header + 12)) {
                    return true;
                }
            }
            return false;
        };
        std::vector<TBlockAt> kept;
        for (const TBlockAt& block : blocks) {
            const int32_t release = IntIn(damaged, block.Header + 4);
            const bool looksUncompleted =
                damagedAssigned > 0 && release > damagedAssigned && release <= damagedAssigned + 2;
            if (block.End() <= damaged.size() && block.ObjectNumber > 0 && block.ReleaseNumber <= assigned &&
                !looksUncompleted && !covered(block)) {
                kept.push_back(block);
            }
        }
        return kept;
    }

    // One edit as the program makes one: a record changed, one added.
    static void Edit(TObjectStorage& store) {
        for (int i = 0; i < store.Catalog().Count(); ++i) {
            const TObjectStorageItem* item = store.Catalog().Get(i);
            if (item->Destroyed || item->Current == nullptr) {
                continue;
            }
            auto* record = dynamic_cast<TTestRecord*>(store.GetObjectRef(item->ObjectNumber, 0));
            if (record != nullptr) {
                store.LoadResources(record);
                Change(store, record, record->Number + 1);
                break;
            }
        }
        AddRecord(store, 99, 3000);
    }

    void RunTable(const QByteArray& project, const char* which) {
        const std::vector<TBlockAt> blocks = Blocks(project);
        ASSERT_GE(blocks.size(), 8u) << which;
        Check(project, Completed(project, project), std::string(which) + ", undamaged");

        std::vector<int64_t> headerBytes;
        for (int64_t i = 0; i < 20; ++i) {
            headerBytes.push_back(i);
        }
        for (const TBlockAt& block : blocks) {
            for (int64_t i = 0; i < 16; ++i) {
                headerBytes.push_back(block.Header + i);
            }
        }
        for (int64_t at : headerBytes) {
            for (int bit = 0; bit < 8; ++bit) {
                QByteArray damaged = project;
                damaged[static_cast<qsizetype>(at)] ^= static_cast<char>(1 << bit);
                const std::string name =
                    std::string(which) + ", byte " + std::to_string(at) + " bit " + std::to_string(bit);
                Check(damaged, Completed(project, damaged), name);
                Save(Path, damaged);
                CheckEditedAndSaved<TUnsyncedStorage>(Path, name, Edit, ShownObjects, Saved);
            }
        }

        std::vector<int64_t> cuts = {0, 7, 19, 20, 36};
        for (const TBlockAt& block : blocks) {
            for (int64_t at : {block.Header + 1, block.Header + 15, block.Header + 16, block.Header + 17,
                               block.Header + 2048, block.End() - 1, block.End()}) {
                cuts.push_back(at);
            }
        }
        for (int64_t length : cuts) {
            const QByteArray cut = project.left(static_cast<qsizetype>(length));
            Check(cut, Completed(cut, cut), std::string(which) + ", cut at " + std::to_string(length));
        }
    }
};

TEST_F(StoreDamage, EveryFlippedHeaderBitAndEveryCutOpensSafelyOrIsRefused) {
    RunTable(WriteProject(Dir.filePath(QStringLiteral("saved.qrv")), false), "saved");
    RunTable(WriteProject(Dir.filePath(QStringLiteral("crashed.qrv")), true), "crashed");
    // Both outcomes occur: most damage is told and refused, some leaves a sound file, which saves.
    EXPECT_GT(Opened, 100);
    EXPECT_GT(Refused, 100);
    EXPECT_GT(Saved, 100);
}

// A file whose object claims the last object number (found by the fuzzer): adding an object is refused
// instead of wrapping the number round onto another object's.
TEST_F(StoreDamage, AStoreAtTheLastObjectNumberRefusesANewObject) {
    Save(Path, QByteArray::fromBase64("QlJWVEVTVDEAAAAAAQAAAAEAAAD///9/AQAAAAEAAAAAAAAA"));
    TTestStorage store;
    store.SetFailSafe(true);
    store.LoadFromFile(Path, false);
    const int count = store.Catalog().Count();
    EXPECT_THROW(store.AddObject(std::make_unique<TTestRecord>()), Exception);
    EXPECT_EQ(store.Catalog().Count(), count);
}

}  // namespace
}  // namespace brv::teststore
