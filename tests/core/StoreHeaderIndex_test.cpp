// labels: objectstore
// The header index that a store leaves in the user's cache when it closes its file: opening through it
// shows what reading the file's own headers shows, after any history of edits; an index that no longer
// describes the file (changed by a writer that left the index as it was) or that is damaged is never used;
// the repair of an interrupted save still happens through it; nothing is written beside the project.
#include "ObjectStorageFixture.h"

#include "../common/TraceLines.h"
#include "core/ObjectStorage.HeaderIndex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>

namespace brv::teststore {
namespace {

// The index file's layout: magic and version, the identity of the file it describes (device, inode,
// size, two times), the file's 20-byte header, the count, the 16-byte block headers, a CRC-32 of all before.
constexpr qsizetype kVersionAt = 8;
constexpr qsizetype kInodeAt = 20;
constexpr qsizetype kFileHeaderAt = 52;
constexpr qsizetype kCountAt = 72;
constexpr qsizetype kHeadersAt = 76;
// An object number that no store of these tests reaches.
constexpr int32_t kFalseObject = 9999;

int32_t IntIn(const QByteArray& bytes, qsizetype at) {
    int32_t value = 0;
    std::memcpy(&value, bytes.constData() + at, 4);
    return value;
}

void PutInt(QByteArray& bytes, qsizetype at, int32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// Gives the index a checksum that holds for its bytes.
void Reseal(QByteArray& index) {
    const auto crc = static_cast<uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(index.constData()), static_cast<uInt>(index.size() - 4)));
    std::memcpy(index.data() + index.size() - 4, &crc, 4);
}

// The index with the object number of its last block of a completed release changed, unsealed: an open that
// uses it shows kFalseObject.
QByteArray Falsified(QByteArray index) {
    const int32_t completed = IntIn(index, kFileHeaderAt + 16);
    qsizetype at = index.size() - 4 - 16;
    while (at > kHeadersAt && (IntIn(index, at) == 0 || IntIn(index, at + 4) > completed)) {
        at -= 16;
    }
    PutInt(index, at, kFalseObject);
    return index;
}

QByteArray Sealed(QByteArray index) {
    Reseal(index);
    return index;
}

class StoreIndex : public StoreFixture {
protected:
    // The cache folder of this test alone.
    QTemporaryDir Cache;
    QByteArray SavedCache = qgetenv("XDG_CACHE_HOME");

    void SetUp() override { qputenv("XDG_CACHE_HOME", QFile::encodeName(Cache.path())); }
    void TearDown() override {
        Store.reset();
        qputenv("XDG_CACHE_HOME", SavedCache);
    }

    QString IndexPath() const { return TStoreHeaderIndex::IndexFileName(Path); }
    QByteArray IndexBytes() const {
        QFile file(IndexPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void WriteIndex(const QByteArray& bytes) const {
        QFile file(IndexPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // What opening the file shows, read-only, reading its own headers (the index moved away meanwhile).
    std::string ScannedCatalog() {
        const QString aside = IndexPath() + QStringLiteral(".aside");
        QFile::remove(aside);
        const bool moved = QFile::rename(IndexPath(), aside);
        TTestStorage store;
        store.LoadFromFile(Path, true);
        const std::string shown = Shown(store);
        store.Clear();
        QFile::remove(IndexPath());
        if (moved) {
            QFile::rename(aside, IndexPath());
        }
        return shown;
    }
    static std::string Shown(TObjectStorage& store) {
        return ShownCatalog(store) + " version " + std::to_string(store.FileVersion());
    }
    std::vector<int> Living() const {
        std::vector<int> numbers;
        for (TObjectStorageItem* item : Store->Catalog()) {
            if (!item->Destroyed && item->Current != nullptr && item->Current->ClassID == cidRecord) {
                numbers.push_back(item->ObjectNumber);
            }
        }
        return numbers;
    }
    // A store of 70 records of one to three pages, committed.
    void CreateProject() {
        Create();
        for (int n = 1; n <= 70; ++n) {
            AddRecord(n, QByteArray(n * 131 % 9000, static_cast<char>('a' + n % 26)));
        }
        Store->Save(true);
        Store->Save();
    }
    // The project, then a series of edits drawn from seed: changes, additions and deletions each saved
    // as a release, undos, redos, changes left in an open release, commits and compact copies.
    void Churn(unsigned seed) {
        CreateProject();
        std::mt19937 random(seed);
        const auto draw = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        int next = 71;
        for (int step = 0; step < 40; ++step) {
            const std::vector<int> living = Living();
            const int pick = living[static_cast<size_t>(draw(static_cast<int>(living.size())))];
            switch (draw(9)) {
                case 0:
                case 1:
                    Change(Record(pick), draw(100000));
                    Store->Save(true);
                    break;
                case 2:
                    AddRecord(next++, QByteArray(draw(9000), 'n'));
                    Store->Save(true);
                    break;
                case 3:
                    if (living.size() > 66) {
                        Store->DeleteObject(Record(pick)).reset();
                        Store->Save(true);
                    }
                    break;
                case 4:
                    Store->Undo();
                    break;
                case 5:
                    Store->Redro();
                    break;
                case 6:
                    Change(Record(pick), draw(100000));
                    Store->Save(false);
                    break;
                case 7:
                    Store->Save();
                    break;
                case 8:
                    Store->SaveToFile(Path);
                    break;
            }
        }
    }
};

TEST_F(StoreIndex, OpeningThroughTheIndexShowsWhatTheFileShowsAfterAnyEdits) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        Churn(seed);
        Store.reset();
        const QByteArray index = IndexBytes();
        ASSERT_FALSE(index.isEmpty()) << "closing the store left no index";
        EXPECT_TRUE(IndexPath().startsWith(Cache.path() + QLatin1Char('/')));
        for (const QString& name :
             QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            EXPECT_TRUE(name == QStringLiteral("project.qrv") || name == QStringLiteral("project.bak"))
                << name.toStdString();
        }
        const std::string scanned = ScannedCatalog();

        // Read-only, through the index, which stays.
        Open(true);
        EXPECT_EQ(Shown(*Store), scanned);
        Store.reset();
        EXPECT_EQ(IndexBytes(), index);
        // The index is what that open read: one that says otherwise, sealed, is taken at its word.
        WriteIndex(Sealed(Falsified(index)));
        Open(true);
        EXPECT_NE(Store->Catalog().FindByObjectNumber(kFalseObject), nullptr);
        Store.reset();
        // A read-only open that read the file leaves the same index as closing the store did.
        QFile::remove(IndexPath());
        Open(true);
        Store.reset();
        EXPECT_EQ(IndexBytes(), index);

        // Read-write, through the index, which goes before anything can change the file; closing writes it
        // again, for the file as the open's repair of an interrupted save left it.
        Open(false);
        EXPECT_FALSE(QFile::exists(IndexPath()));
        EXPECT_EQ(Shown(*Store), scanned);
        Store.reset();
        const QByteArray again = IndexBytes();
        QFile::remove(IndexPath());
        Open(true);
        Store.reset();
        EXPECT_EQ(again, IndexBytes());
        QFile::remove(Path);
        QFile::remove(Dir.filePath(QStringLiteral("project.bak")));
    }
}

// A writer that leaves the index as it was: opening right after it reads the file.
struct TStaleCase {
    const char* Name;
    // Changes the file at Path whose block headers are Blocks; gives the object that opening must show,
    // and the one it must not.
    std::function<std::pair<int, int>(const QString& Path, const std::vector<TFileBlock>& Blocks)> Change;
};

const TStaleCase kStaleCases[] = {
    {"a block appended",
     [](const QString& path, const std::vector<TFileBlock>&) {
         QFile file(path);
         EXPECT_TRUE(file.open(QIODevice::Append));
         const int32_t header[4] = {71, 1, (2 << 16) | cidRecord, 4080};
         file.write(reinterpret_cast<const char*>(header), 16);
         file.write(QByteArray(4080, '\0'));
         return std::pair{71, 0};
     }},
    {"a header changed in place, the size kept",
     [](const QString& path, const std::vector<TFileBlock>& blocks) {
         QFile file(path);
         EXPECT_TRUE(file.open(QIODevice::ReadWrite));
         const TFileBlock& last = blocks.back();
         file.seek(last.Position - 16);
         const int32_t number = 500;
         file.write(reinterpret_cast<const char*>(&number), 4);
         return std::pair{500, last.ObjectNumber};
     }},
    {"the last block cut off",
     [](const QString& path, const std::vector<TFileBlock>& blocks) {
         QFile file(path);
         EXPECT_TRUE(file.resize(blocks.back().Position - 16));
         return std::pair{blocks.front().ObjectNumber, blocks.back().ObjectNumber};
     }},
};

TEST_F(StoreIndex, AnIndexOfAnEarlierStateOfTheFileIsNeverUsed) {
    for (const TStaleCase& stale : kStaleCases) {
        SCOPED_TRACE(stale.Name);
        CreateProject();
        Store.reset();
        ASSERT_FALSE(IndexBytes().isEmpty());
        const auto [shown, gone] = stale.Change(Path, FileBlocks());
        Open(false);
        EXPECT_NE(Store->Catalog().FindByObjectNumber(shown), nullptr);
        EXPECT_EQ(Store->Catalog().FindByObjectNumber(gone), nullptr);
        EXPECT_FALSE(QFile::exists(IndexPath()));
        Store.reset();
        QFile::remove(Path);
    }
}

// Damage to an index that, read as it stands, would show kFalseObject.
struct TDamageCase {
    const char* Name;
    std::function<QByteArray(const QByteArray& Index)> Damage;
};

const TDamageCase kDamageCases[] = {
    {"empty", [](const QByteArray&) { return QByteArray(); }},
    {"cut in its block headers",
     [](const QByteArray& index) { return Falsified(index).left(index.size() / 2); }},
    {"checksum not matching", [](const QByteArray& index) { return Falsified(index); }},
    {"another magic",
     [](const QByteArray& index) {
         QByteArray damaged = Falsified(index);
         damaged[0] = 'X';
         return Sealed(damaged);
     }},
    {"another format version",
     [](const QByteArray& index) {
         QByteArray damaged = Falsified(index);
         PutInt(damaged, kVersionAt, 2);
         return Sealed(damaged);
     }},
    {"count beyond its headers",
     [](const QByteArray& index) {
         QByteArray damaged = Falsified(index);
         PutInt(damaged, kCountAt, IntIn(damaged, kCountAt) + 1);
         return Sealed(damaged);
     }},
    {"a header more than the file holds",
     [](const QByteArray& index) {
         QByteArray damaged = Falsified(index);
         PutInt(damaged, kCountAt, IntIn(damaged, kCountAt) + 1);
         const int32_t header[4] = {kFalseObject + 1, 1, (2 << 16) | cidRecord, 4080};
         damaged.insert(damaged.size() - 4, reinterpret_cast<const char*>(header), 16);
         return Sealed(damaged);
     }},
    {"a block size walking past the file",
     [](const QByteArray& index) {
         QByteArray damaged = Falsified(index);
         PutInt(damaged, kHeadersAt + 12, IntIn(damaged, kHeadersAt + 12) + 4096);
         return Sealed(damaged);
     }},
    {"another file",
     [](const QByteArray& index) {
         QByteArray damaged = Falsified(index);
         PutInt(damaged, kInodeAt, IntIn(damaged, kInodeAt) + 1);
         return Sealed(damaged);
     }},
};

TEST_F(StoreIndex, ADamagedIndexLeavesTheOpenToTheFile) {
    CreateProject();
    Store.reset();
    const QByteArray index = IndexBytes();
    ASSERT_FALSE(index.isEmpty());
    const std::string scanned = ScannedCatalog();
    for (const bool readOnly : {true, false}) {
        for (const TDamageCase& damage : kDamageCases) {
            SCOPED_TRACE(std::string(damage.Name) + (readOnly ? ", read-only" : ", read-write"));
            WriteIndex(damage.Damage(index));
            Open(readOnly);
            EXPECT_EQ(Shown(*Store), scanned);
            Store.reset();
            // The store leaves a sound index in its place.
            EXPECT_EQ(IndexBytes(), index);
        }
    }
}

// A release save cut short leaves blocks of a release above the last completed one: opening frees those in
// the middle of the file and cuts one at its end, through the index as when it reads the file.
TEST_F(StoreIndex, AnInterruptedSaveIsRepairedThroughTheIndex) {
    for (const bool atTheEnd : {false, true}) {
        SCOPED_TRACE(atTheEnd ? "a block at the end" : "a block in the middle");
        CreateProject();
        // Free space in the middle of the file, for a changed record to take.
        Store->DeleteObject(Record(30)).reset();
        Store->Save();
        TTestRecord* changed = Record(10);
        const int before = changed->Number;
        Change(changed, before + 1);
        if (atTheEnd) {
            AddRecord(90, QByteArray(5000, 'e'));
        }
        Store->Save(false);
        const int64_t size = FileSize();
        Store.reset();
        ASSERT_FALSE(IndexBytes().isEmpty());
        const QString copy = CopyOfFile();

        testsupport::TTraceLines trace;
        Open(false);
        EXPECT_TRUE(trace.Take()
                        .filter(QStringLiteral("Header index"))
                        .join(u' ')
                        .contains(QStringLiteral(": used")));
        EXPECT_EQ(Record(10)->Number, before);
        EXPECT_EQ(Store->Catalog().FindByObjectNumber(90), nullptr);
        const std::string repaired = Shown(*Store);
        Store.reset();
        if (atTheEnd) {
            EXPECT_LT(FileSize(), size);
        }
        // The file reads, and was repaired, as its copy without an index.
        TTestStorage scanned;
        scanned.LoadFromFile(copy, false);
        EXPECT_EQ(Shown(scanned), repaired);
        scanned.Clear();
        QFile copied(copy);
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copied.readAll() == FileBytes());
        QFile::remove(copy);
        QFile::remove(Path);
    }
}

}  // namespace
}  // namespace brv::teststore
