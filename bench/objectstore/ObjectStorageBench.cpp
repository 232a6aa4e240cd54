// bench_objectstore [folder]: times the object store on generated stores, each result next to SQLite
// (WAL, synchronous=FULL) doing the same in the same run:
//   1. a release of one changed object in a store of 10,000 objects, against a transaction writing the
//      same bytes into one row of 10,000: the release save as its caller waits for it, and until the
//      release is on disk (the store flushes the end of a release in the background);
//   2. opening a 200 MB store, with the bytes read while opening (the header index that the store left in
//      the cache when it closed the file last, and nothing of the file's data), against opening a database of
//      the same rows and reading one; not cached, the store's file, its index, the database and its log are
//      dropped from the page cache first;
//   3. undoing one release, against a transaction writing one object's bytes.
// The stores are written byte by byte (mkstore's builder) so that setting up takes seconds.
#include "core/ObjectStorage.HeaderIndex.h"
#include "tools/mkstore/StoreBuilder.h"
#include "tools/mkstore/TestStorage.h"

#include "dunmarro/maindefs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace brv;
using namespace brv::teststore;

namespace {

QByteArray RecordBytes(TTestStorage& codec, int number, int payload) {
    TTestRecord record;
    record.Number = number;
    record.Text = QStringLiteral("record %1").arg(number);
    record.Payload = QByteArray(payload, static_cast<char>(number));
    TMemoryStream stream;
    int version = 0;
    codec.WriteObject(stream, &record, version);
    return QByteArray(static_cast<const char*>(stream.Memory()), stream.Size());
}

// Writes a store of count records of about payload bytes each, all of release 1.
void WriteStore(const QString& fileName, int count, int payload) {
    TTestStorage codec;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw Exception(QStringLiteral("cannot write %1").arg(fileName));
    }
    TStoreBuilder header(2, 1, 1);
    file.write(header.Bytes());
    int64_t position = header.Size();
    for (int n = 1; n <= count; ++n) {
        const QByteArray data = RecordBytes(codec, n, payload);
        const int64_t size = PaddedBlockSize(position + 16, data.size());
        const int32_t head[4] = {n, 1, (2 << 16) | cidRecord, static_cast<int32_t>(size)};
        file.write(reinterpret_cast<const char*>(head), 16);
        file.write(data);
        file.write(QByteArray(static_cast<qsizetype>(size - data.size()), '\0'));
        position += 16 + size;
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A counter of /proc/self/io: "rchar:" bytes handed to the process, "read_bytes:" bytes read from the
// disk.
int64_t IoCounter(const char* name) {
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value) {
        if (key == name) {
            return value;
        }
    }
    return -1;
}

void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw Exception(
            QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))));
    }
}

// A SQLite database with the same objects as rows, in WAL mode with full syncs.
class TSqliteStore {
public:
    TSqliteStore(const QString& fileName, int count, int bytes) {
        QFile::remove(fileName);
        Check(sqlite3_open(fileName.toUtf8().constData(), &FDb), FDb, "open");
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=FULL");
        Exec("CREATE TABLE objects(id INTEGER PRIMARY KEY, data BLOB)");
        Exec("BEGIN");
        const QByteArray blob(bytes, 'x');
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(FDb, "INSERT INTO objects VALUES(?, ?)", -1, &insert, nullptr), FDb,
              "prepare");
        for (int n = 1; n <= count; ++n) {
            sqlite3_bind_int(insert, 1, n);
            sqlite3_bind_blob(insert, 2, blob.constData(), static_cast<int>(blob.size()), SQLITE_STATIC);
            Check(sqlite3_step(insert), FDb, "insert");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Exec("COMMIT");
        Exec("PRAGMA wal_checkpoint(TRUNCATE)");
        Check(sqlite3_prepare_v2(FDb, "UPDATE objects SET data=? WHERE id=?", -1, &FUpdate, nullptr), FDb,
              "prepare");
    }
    ~TSqliteStore() {
        sqlite3_finalize(FUpdate);
        sqlite3_close(FDb);
    }
    // One transaction writing bytes into row n: milliseconds.
    double Transaction(int n, const QByteArray& bytes) {
        QElapsedTimer timer;
        timer.start();
        Exec("BEGIN");
        sqlite3_bind_blob(FUpdate, 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        sqlite3_bind_int(FUpdate, 2, n);
        Check(sqlite3_step(FUpdate), FDb, "update");
        sqlite3_reset(FUpdate);
        Exec("COMMIT");
        return timer.nsecsElapsed() / 1e6;
    }

private:
    void Exec(const char* sql) { Check(sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr), FDb, sql); }

    sqlite3* FDb = nullptr;
    sqlite3_stmt* FUpdate = nullptr;
};

void Print(const char* what, double ours, double sqlite) {
    std::printf("%-44s %10.3f ms   SQLite %10.3f ms   ratio %6.2f\n", what, ours, sqlite, ours / sqlite);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/brv-bench-XXXXXX"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    constexpr int kRounds = 25;
    try {
        // 1. A release of one changed object in a store of 10,000 objects.
        const QString small = folder + QStringLiteral("/small.qrv");
        WriteStore(small, 10000, 1000);
        TTestStorage store;
        store.LoadFromFile(small, false);
        TSqliteStore sqlite(folder + QStringLiteral("/small.db"), 10000, 1000);
        std::vector<double> ours, durable, theirs;
        TTestStorage codec;
        const int syncFd = ::open(small.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        for (int round = 0; round < kRounds; ++round) {
            const int n = 1 + (round * 379) % 10000;
            auto* record = dynamic_cast<TTestRecord*>(store.GetObjectRef(n, 0));
            store.LoadResources(record);
            record->Number += 1;
            store.Invalidate(record);
            QElapsedTimer timer;
            timer.start();
            store.Save(true);
            ours.push_back(timer.nsecsElapsed() / 1e6);
            // Waits for the background flush (and flushes anything it has not covered yet), so that the
            // baseline does not share the disk with it.
            ::fdatasync(syncFd);
            durable.push_back(timer.nsecsElapsed() / 1e6);
            theirs.push_back(sqlite.Transaction(n, RecordBytes(codec, n + round, 1000)));
        }
        ::close(syncFd);
        Print("release of 1 object, store of 10,000", Median(ours), Median(theirs));
        Print("the same, until the release is on disk", Median(durable), Median(theirs));

        // 3. Undoing one release (and redoing it, so that every round undoes a release).
        ours.clear();
        theirs.clear();
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            store.Undo();
            ours.push_back(timer.nsecsElapsed() / 1e6);
            store.Redro();
            theirs.push_back(sqlite.Transaction(1, RecordBytes(codec, round, 1000)));
        }
        Print("undo of 1 release", Median(ours), Median(theirs));

        // 2. Opening a 200 MB store of 4,000 objects of 50 KB: from the page cache, and with the file's
        // pages dropped first. The baseline opens a SQLite database of the same rows and reads one.
        const QString large = folder + QStringLiteral("/large.qrv");
        WriteStore(large, 4000, 50000);
        // A store leaves its header index when it closes its file, as the program does with a project.
        { TTestStorage(large).Clear(); }
        const QString largeIndex = TStoreHeaderIndex::IndexFileName(large);
        const QString largeDb = folder + QStringLiteral("/large.db");
        { TSqliteStore(largeDb, 4000, 50000); }
        const auto dropCache = [](const QString& fileName) {
            const int fd = ::open(fileName.toLocal8Bit().constData(), O_RDONLY);
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        };
        for (const bool cold : {false, true}) {
            ours.clear();
            theirs.clear();
            int64_t read = 0;
            int64_t fromDisk = 0;
            int blocks = 0;
            for (int round = 0; round < 5; ++round) {
                if (cold) {
                    dropCache(large);
                    dropCache(largeDb);
                    dropCache(largeDb + QStringLiteral("-wal"));
                    dropCache(largeIndex);
                }
                TTestStorage opened;
                const int64_t before = IoCounter("rchar:");
                const int64_t diskBefore = IoCounter("read_bytes:");
                QElapsedTimer timer;
                timer.start();
                opened.LoadFromFile(large, false);
                ours.push_back(timer.nsecsElapsed() / 1e6);
                read = IoCounter("rchar:") - before;
                fromDisk = IoCounter("read_bytes:") - diskBefore;
                blocks = opened.Catalog().Count();

                timer.restart();
                sqlite3* db = nullptr;
                Check(sqlite3_open(largeDb.toUtf8().constData(), &db), db, "open");
                sqlite3_stmt* select = nullptr;
                Check(sqlite3_prepare_v2(db, "SELECT length(data) FROM objects WHERE id=1", -1, &select,
                                         nullptr),
                      db, "prepare");
                Check(sqlite3_step(select), db, "select");
                sqlite3_finalize(select);
                sqlite3_close(db);
                theirs.push_back(timer.nsecsElapsed() / 1e6);
            }
            if (!cold) {
                std::printf("open of a %.0f MB store: %d blocks, %lld bytes read (block headers: %d)\n",
                            QFileInfo(large).size() / 1048576.0, blocks, static_cast<long long>(read),
                            20 + 16 * blocks);
            } else {
                std::printf("not cached: %.1f KB read from the disk\n", fromDisk / 1024.0);
            }
            Print(cold ? "open of a 200 MB store, not cached" : "open of a 200 MB store, cached",
                  Median(ours), Median(theirs));
            std::printf("target: open %s within 10x SQLite: %s\n", cold ? "not cached" : "cached",
                        Median(ours) <= 10 * Median(theirs) ? "target met" : "target missed");
        }
        // The stores' header indexes are in the user's cache, outside the folder.
        store.Clear();
        QFile::remove(largeIndex);
        QFile::remove(TStoreHeaderIndex::IndexFileName(small));
        const QString indexes = QFileInfo(largeIndex).absolutePath();
        QDir().rmdir(indexes);
        QDir().rmdir(QFileInfo(indexes).absolutePath());
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_objectstore: %s\n", e.what());
        return 1;
    }
    return 0;
}
