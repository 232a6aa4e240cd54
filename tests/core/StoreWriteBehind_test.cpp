// labels: objectstore
// An editing window's store, whose releases are written by the file stream's own thread: the caller's
// thread copies no block into the file, what it reads back (undo and redo among it) is what each release
// wrote, the file holds every release once the store is closed, and a write that fails on the thread
// leaves the file at the last release whose blocks all reached it.
#include "ObjectStorageFixture.h"
#include "common/FileSizeLimit.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <thread>

namespace brv::teststore {
namespace {

using brv::testing::TFileSizeLimit;

// Counts the bytes that go through Write, which is the caller's thread: the writing thread writes with
// its own calls.
class TCountingStream : public TFileStreamEx {
public:
    TCountingStream(const QString& AFileName, uint16_t Mode, int64_t& AWritten)
        : TFileStreamEx(AFileName, Mode), FWritten(AWritten) {}
    int64_t Write(const void* Buffer, int64_t Count) override {
        const int64_t written = TFileStreamEx::Write(Buffer, Count);
        FWritten += written;
        return written;
    }

private:
    int64_t& FWritten;
};

class TCountingStorage : public TTestStorage {
public:
    int64_t Written = 0;

protected:
    std::unique_ptr<TFileStreamEx> CreateFileStream(const QString& AFileName, uint16_t Mode) override {
        return std::make_unique<TCountingStream>(AFileName, Mode, Written);
    }
};

constexpr int kPayload = 1 << 20;

// A payload of kPayload bytes that differs at every generation.
QByteArray Payload(int generation) {
    QByteArray bytes(kPayload, '\0');
    for (int i = 0; i < kPayload; ++i) {
        bytes[i] = static_cast<char>((i * 31 + generation * 97) >> 3);
    }
    return bytes;
}

TTestRecord* RecordOf(TObjectStorage& store) {
    auto* record = dynamic_cast<TTestRecord*>(store.GetObjectRef(1, 0));
    store.LoadResources(record);
    return record;
}

void SetGeneration(TObjectStorage& store, int generation) {
    TTestRecord* record = RecordOf(store);
    record->Number = generation;
    record->Payload = Payload(generation);
    store.Invalidate(record);
}

void ExpectGeneration(TObjectStorage& store, int generation, const char* where) {
    TTestRecord* record = RecordOf(store);
    EXPECT_EQ(record->Number, generation) << where;
    EXPECT_TRUE(record->Payload == Payload(generation)) << where << ": the payload differs";
}

class StoreWriteBehind : public StoreFixture {
protected:
    // A store of one record at generation 0, in one completed release.
    void CreateStore() {
        TTestStorage store(Path);
        auto record = std::make_unique<TTestRecord>();
        record->Payload = Payload(0);
        store.AddObject(std::move(record));
        store.Save(true);
    }
};

TEST_F(StoreWriteBehind, ReleasesReadBackAsWrittenWithoutTheCallerCopyingTheirBlocks) {
    CreateStore();
    {
        TCountingStorage store;
        store.LoadFromFile(Path, false);
        store.SetReleaseInBackground(true);
        for (int generation = 1; generation <= 4; ++generation) {
            SetGeneration(store, generation);
            const int64_t before = store.Written;
            store.Save(true);
            // The megabyte of the release goes to the writing thread: the caller writes a block header at
            // most.
            EXPECT_LT(store.Written - before, 4096) << "release of generation " << generation;
        }
        EXPECT_EQ(store.ReleaseNumbersAssigned(), 5);
        // Undo and redo read blocks that the thread may still be writing.
        store.Undo();
        store.Undo();
        ExpectGeneration(store, 2, "after two undos");
        store.Redro();
        ExpectGeneration(store, 3, "after a redo");
        // A new release after an undo drops the redo history and is written like the others.
        SetGeneration(store, 7);
        store.Save(true);
        EXPECT_FALSE(store.CanRedro());
        ExpectGeneration(store, 7, "after the new release");
    }
    // Closed: the file names the last release and holds every release before it.
    TTestStorage reopened;
    reopened.LoadFromFile(Path, true);
    EXPECT_EQ(reopened.ReleaseNumbersAssigned(), 5);
    ExpectGeneration(reopened, 7, "reopened");
    const int expected[] = {3, 2, 1, 0};
    for (int generation : expected) {
        reopened.Undo();
        ExpectGeneration(reopened, generation, "reopened, undone");
    }
}

// The release number that the file's header names now, as another process opening it would read it.
int32_t NamedRelease(const QString& path) {
    int32_t named = -1;
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (::pread(fd, &named, sizeof named, 16) != sizeof named) {
            named = -1;
        }
        ::close(fd);
    }
    return named;
}

TEST_F(StoreWriteBehind, AReleaseReturnsOnlyOnceTheFileNamesTheOneBeforeIt) {
    CreateStore();
    TTestStorage store;
    store.LoadFromFile(Path, false);
    store.SetReleaseInBackground(true);
    // Releases of a megabyte each, back to back: the thread flushes each before naming it, far slower
    // than the caller hands the next one over.
    for (int generation = 1; generation <= 24; ++generation) {
        SetGeneration(store, generation);
        store.Save(true);
        // A process killed now may lose this release, never the one before it.
        EXPECT_GE(NamedRelease(Path), store.ReleaseNumbersAssigned() - 1)
            << "release of generation " << generation;
    }
}

TEST_F(StoreWriteBehind, AWriteThatFailsOnTheThreadIsRaisedAndNoReleaseNamesIt) {
    CreateStore();
    const int64_t size = FileSize();
    {
        TTestStorage store;
        store.LoadFromFile(Path, false);
        store.SetReleaseInBackground(true);
        SetGeneration(store, 1);
        {
            // The disk takes the block's header and part of its data, then is full.
            TFileSizeLimit limit(size + 16 + 4096);
            try {
                store.Save(true);
            } catch (const Exception&) {
                // raised here when the thread failed before the release was handed over
            }
            EXPECT_THROW(store.Save(), Exception) << "the commit must not claim the failed release";
            SetGeneration(store, 2);
            EXPECT_THROW(store.Save(true), Exception) << "no later release may complete";
        }
    }
    TTestStorage reopened;
    reopened.LoadFromFile(Path, false);
    EXPECT_EQ(reopened.ReleaseNumbersAssigned(), 1);
    ExpectGeneration(reopened, 0, "reopened");
}

// A copy held on a pipe that no one has opened for writing yet: the copying thread waits in its open until
// Free opens the other end, which stays open (so that a copy that comes to the pipe later, or never, leaves
// no one waiting); the pipe, of 0 bytes, is then copied whole.
class THeldSource {
public:
    explicit THeldSource(const QString& APath) : Path(APath) {
        Made = ::mkfifo(QFile::encodeName(Path).constData(), 0600) == 0;
    }
    ~THeldSource() {
        if (FWriter >= 0) {
            ::close(FWriter);
        }
    }
    THeldSource(const THeldSource&) = delete;
    THeldSource& operator=(const THeldSource&) = delete;
    void Free() {
        // Read and write: the open does not wait for a reader.
        FWriter = ::open(QFile::encodeName(Path).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(FWriter, 0);
    }
    const QString Path;
    bool Made = false;

private:
    int FWriter = -1;
};

QByteArray ReadAt(TFileStreamEx& AStream, int64_t AOffset, int64_t ACount) {
    QByteArray result(static_cast<qsizetype>(ACount), '\0');
    result.resize(static_cast<qsizetype>(AStream.ReadAt(AOffset, result.data(), ACount)));
    return result;
}

// What the file holds, read past the stream and its waits.
QByteArray RawBytes(const QString& APath, int64_t AOffset, int64_t ACount) {
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(AOffset)) {
        return {};
    }
    return file.read(ACount);
}

QString WriteFile(const QString& APath, const QByteArray& ABytes) {
    QFile file(APath);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(ABytes), ABytes.size());
    return APath;
}

// Files copied behind run beside the blocks written behind. While a copy is held: a block written behind
// after it, and bytes no copy touches, read at once; a completion returns only once the copy before it is in
// the file; the copy's own bytes read once it has run. And a stream thrown away drops the copies not yet
// started.
TEST_F(StoreWriteBehind, CopiesRunBesideTheBlocksWrittenBehindAndCompletionsWaitForThem) {
    THeldSource held(Dir.filePath(QStringLiteral("held")));
    ASSERT_TRUE(held.Made);
    const QByteArray bytes = Payload(3);
    const QString photo = WriteFile(Dir.filePath(QStringLiteral("photo")), bytes);

    {
        TFileStreamEx stream(Path, fmCreate);
        stream.CopyBehind(0, "held", held.Path, 0, 0, 100, "H1");
        stream.CopyBehind(200, "p:", photo, bytes.size(), 0, 150, "H2");
        auto block = std::make_unique<TFragmentMemoryStream>();
        block->WriteBuffer("block", 5);
        stream.WriteBehind(300 + bytes.size(), std::move(block), 3, 290 + bytes.size(), "B");
        // Would wait for ever behind the held copy if it waited for it.
        EXPECT_EQ(ReadAt(stream, 300 + bytes.size(), 8), QByteArray("block\0\0\0", 8));
        QByteArray copiedWhenCompleted;
        auto completion = std::async(std::launch::async, [&] {
            stream.WriteAfterFlushAsync(400 + bytes.size(), "C", 1);
            copiedWhenCompleted = RawBytes(Path, 100, 2);
        });
        EXPECT_NE(completion.wait_for(std::chrono::seconds(0)), std::future_status::ready)
            << "a completion went ahead of a copy queued before it";
        held.Free();
        completion.get();
        EXPECT_EQ(copiedWhenCompleted, QByteArray("H1")) << "a completion returned before the copy before it";
        EXPECT_EQ(ReadAt(stream, 0, 4), QByteArray("held"));
        EXPECT_EQ(ReadAt(stream, 100, 2), QByteArray("H1"));
        EXPECT_EQ(ReadAt(stream, 200, 2 + bytes.size()), "p:" + bytes);
        EXPECT_EQ(ReadAt(stream, 150, 2), QByteArray("H2"));
        stream.Flush();
    }

    // Thrown away while the first copy is held: the copies after it are never written.
    {
        THeldSource held(Dir.filePath(QStringLiteral("held again")));
        ASSERT_TRUE(held.Made);
        TFileStreamEx stream(Path, fmCreate);
        stream.CopyBehind(0, "held", held.Path, 0, 0, 100, "H1");
        for (int i = 1; i <= 3; ++i) {
            const int64_t at = i * (bytes.size() + 1000);
            stream.CopyBehind(at, "p:", photo, bytes.size(), 0, at - 16, "H");
        }
        auto abandoned = std::async(std::launch::async, [&] { stream.AbandonWrites(); });
        // A read of a copy still queued returns once the abandoning has begun, and says so.
        EXPECT_THROW(ReadAt(stream, bytes.size() + 1000, 1), Exception);
        held.Free();
        abandoned.get();
        EXPECT_THROW(stream.Flush(), Exception);
    }
    EXPECT_LE(QFileInfo(Path).size(), 102);
}

// Threads other than the owner read the stream beside it (decodes read the photos' records) while the owner
// starts the stream's threads and a copy fails. A copy whose file cannot be read fails alone: its block is
// written with what stands in for the file, the readers waiting for it read that, the failure is told once
// by the file's name and cause, and the stream goes on writing.
TEST_F(StoreWriteBehind, ACopyThatFailsIsItsOwnBlocksFailureWhileOtherThreadsRead) {
    THeldSource held(Dir.filePath(QStringLiteral("held")));
    ASSERT_TRUE(held.Made);
    const QByteArray bytes = Payload(5);
    const QString photo = WriteFile(Dir.filePath(QStringLiteral("photo")), bytes);
    constexpr int64_t kAt = 4096;  // the failing copy's bytes
    const QByteArray instead("none");
    const int64_t end = kAt + 2 + bytes.size() + 1 + 10;  // its prefix, the size it was given, its zeros
    constexpr int kReaders = 4;

    TFileStreamEx stream(Path, fmCreate);
    std::vector<std::future<QByteArray>> readers;
    std::atomic<int> reading{0};
    // The first copy starts the copying thread; the second, behind it, has grown by a byte since its size
    // was taken.
    stream.CopyBehind(0, "held", held.Path, 0, 0, 100, "H1");
    stream.CopyBehind(kAt, "p:", photo, bytes.size() + 1, 10, kAt - 16, "H2", instead);
    for (int i = 0; i < kReaders; ++i) {
        readers.push_back(std::async(std::launch::async, [&] {
            ++reading;
            return ReadAt(stream, kAt, end - kAt);
        }));
    }
    // While they read, the first block written behind starts the writing thread.
    auto block = std::make_unique<TFragmentMemoryStream>();
    block->WriteBuffer("after", 5);
    stream.WriteBehind(2 * kAt + bytes.size(), std::move(block), 0, 2 * kAt + bytes.size() - 16, "B");
    // The held copy goes on once every reader has set out; each then reads what the failed copy left.
    std::thread freeing([&] {
        while (reading.load(std::memory_order_relaxed) < kReaders) {
            std::this_thread::yield();
        }
        held.Free();
    });
    QByteArray expected = instead + QByteArray(static_cast<qsizetype>(end - kAt - instead.size()), '\0');
    for (auto& reader : readers) {
        EXPECT_EQ(reader.get(), expected);
    }
    freeing.join();
    EXPECT_EQ(ReadAt(stream, kAt - 16, 2), QByteArray("H2")) << "the failed copy's block is whole";
    EXPECT_EQ(ReadAt(stream, 2 * kAt + bytes.size(), 5), QByteArray("after"));
    const std::vector<TFileStreamEx::TCopyFailure> failures = stream.TakeCopyFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Source, photo);
    EXPECT_EQ(failures[0].Error, TFileStreamEx::kSourceChanged);
    EXPECT_EQ(failures[0].Offset, kAt);
    EXPECT_TRUE(stream.TakeCopyFailures().empty());
    stream.WriteAfterFlushAsync(8, "C", 1);
    EXPECT_NO_THROW(stream.Flush()) << "a source that cannot be read is not the file's failure";
    EXPECT_EQ(RawBytes(Path, 8, 1), QByteArray("C"));
}

// Keeps what the store hands to the writing thread until ReleaseOne: the file meanwhile is what a process
// killed before the thread came to those jobs leaves.
class THoldingStream : public TFileStreamEx {
public:
    using TFileStreamEx::TFileStreamEx;

    void WriteBehind(int64_t Offset, std::unique_ptr<TFragmentMemoryStream> AData, int64_t AZeros,
                     int64_t AHeaderOffset, const QByteArray& AHeader) override {
        FHeld.push_back({false, Offset, std::move(AData), AZeros, AHeaderOffset, AHeader});
    }
    void WriteAfterFlushAsync(int64_t Offset, const void* Buffer, int Count) override {
        FHeld.push_back({true, Offset, nullptr, 0, 0, QByteArray(static_cast<const char*>(Buffer), Count)});
    }
    // The end of the file counts the bytes held, as it counts those queued.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
        if (Origin == TSeekOrigin::soEnd) {
            int64_t end = TFileStreamEx::Seek(0, TSeekOrigin::soEnd);
            for (const THeld& job : FHeld) {
                if (!job.Completion) {
                    end = std::max<int64_t>({end, job.Offset + job.Zeros + (job.Data ? job.Data->Size() : 0),
                                             job.HeaderOffset + job.Bytes.size()});
                }
            }
            return TFileStreamEx::Seek(end + Offset, TSeekOrigin::soBeginning);
        }
        return TFileStreamEx::Seek(Offset, Origin);
    }
    int HeldCount() const { return int(FHeld.size()); }
    // Hands the first job held to the thread and waits until it is written.
    void ReleaseOne() {
        THeld job = std::move(FHeld.front());
        FHeld.erase(FHeld.begin());
        if (job.Completion) {
            TFileStreamEx::WriteAfterFlushAsync(job.Offset, job.Bytes.constData(), int(job.Bytes.size()));
        } else {
            TFileStreamEx::WriteBehind(job.Offset, std::move(job.Data), job.Zeros, job.HeaderOffset, job.Bytes);
        }
        WaitWritten();
    }

private:
    struct THeld {
        bool Completion;
        int64_t Offset;
        std::unique_ptr<TFragmentMemoryStream> Data;
        int64_t Zeros;
        int64_t HeaderOffset;
        QByteArray Bytes;  // the header, or a completion's bytes
    };
    std::vector<THeld> FHeld;
};

// A store whose records refer to their payload, as a layer's record refers to its picture: the record's
// bytes are written into the file at once and only the rest of the block goes to the thread.
class THoldingStorage : public TTestStorage {
public:
    THoldingStream* Stream = nullptr;

    // The fields of the form without a payload are written by TTestStorage; the payload follows them here.
    THoldingStorage() { RecordVersion = 1; }

protected:
    std::unique_ptr<TFileStreamEx> CreateFileStream(const QString& AFileName, uint16_t Mode) override {
        auto stream = std::make_unique<THoldingStream>(AFileName, Mode);
        Stream = stream.get();
        return stream;
    }
    void WriteObject(TStream& AStream, TStoredObject* AObject, int& AVersion) override {
        auto* record = dynamic_cast<TTestRecord*>(AObject);
        auto* fragments = dynamic_cast<TFragmentMemoryStream*>(&AStream);
        if (record == nullptr || fragments == nullptr) {
            TTestStorage::WriteObject(AStream, AObject, AVersion);
            return;
        }
        TTestStorage::WriteObject(AStream, AObject, AVersion);
        AVersion = 2;
        TObjectStorageWriter(AStream).WriteInteger(int32_t(record->Payload.size()));
        fragments->WriteBorrowed(record->Payload.constData(), record->Payload.size());
    }
};

// A process killed at any point of the writing thread's queue leaves a file that opens at the last release
// the file names, even where a release's record went into the file ahead of the queue: every block added
// at the end has its header before anything past it.
TEST_F(StoreWriteBehind, AKillAtAnyPointOfTheQueueLeavesAFileThatOpens) {
    CreateStore();
    const QString killed = Dir.filePath(QStringLiteral("killed.qrv"));
    const auto opensAt = [&](int generation, const char* where) {
        QFile::remove(killed);
        ASSERT_TRUE(QFile::copy(Path, killed));
        TTestStorage opened;
        ASSERT_NO_THROW(opened.LoadFromFile(killed, false)) << where;
        ExpectGeneration(opened, generation, where);
    };
    THoldingStorage store;
    store.LoadFromFile(Path, false);
    store.SetReleaseInBackground(true);
    for (int generation = 1; generation <= 2; ++generation) {
        SetGeneration(store, generation);
        store.Save(true);
    }
    // Release n holds generation n - 1. Opening repairs what a kill left, so it shows the release the file
    // names as completed.
    opensAt(0, "nothing written by the thread");
    EXPECT_EQ(NamedRelease(Path), 1);
    for (int job = 1; store.Stream->HeldCount() > 0; ++job) {
        store.Stream->ReleaseOne();
        const std::string where = "the thread's job " + std::to_string(job) + " written";
        opensAt(NamedRelease(Path) - 1, where.c_str());
    }
    EXPECT_EQ(NamedRelease(Path), 3);
}

// A record that refers to its payload and does not fit in the file (a full disk) fails its save by the
// file's name, folder and cause, as every other write of the store does; the file keeps its last release.
TEST_F(StoreWriteBehind, ARecordThatDoesNotFitNamesTheFile) {
    CreateStore();
    {
        THoldingStorage store;
        store.LoadFromFile(Path, false);
        store.SetReleaseInBackground(true);
        SetGeneration(store, 1);
        // Room for the new block's header and the record's fields, not for its megabyte.
        const TFileSizeLimit limit(FileSize() + 4096);
        QString message;
        try {
            store.Save(true);
        } catch (const Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(message.toStdString(),
                  QStringLiteral("No se ha podido escribir el archivo «project.qrv» en la carpeta «%1»: el archivo "
                                 "ha llegado al tamaño más grande que el sistema permite.")
                      .arg(QFileInfo(Path).absolutePath())
                      .toStdString());
    }
    TTestStorage reopened;
    reopened.LoadFromFile(Path, true);
    ExpectGeneration(reopened, 0, "reopened");
}

// Abandoning the writes wakes those who wait for bytes still to be written: they hear of it at once, not
// when the copy being written ends.
TEST_F(StoreWriteBehind, AbandoningWakesTheWaiters) {
    THeldSource held(Dir.filePath(QStringLiteral("held")));
    ASSERT_TRUE(held.Made);
    const QString photo = WriteFile(Dir.filePath(QStringLiteral("photo")), Payload(1));
    TFileStreamEx stream(Path, fmCreate);
    stream.CopyBehind(0, "held", held.Path, 0, 0, 100, "H1");
    stream.CopyBehind(4096, "p:", photo, kPayload, 0, 4080, "H2");
    std::atomic<bool> waiting{false};
    auto waiter = std::async(std::launch::async, [&] {
        waiting = true;
        return ReadAt(stream, 4096, 2);
    });
    while (!waiting) {
        std::this_thread::yield();
    }
    auto abandoned = std::async(std::launch::async, [&] { stream.AbandonWrites(); });
    // The held copy is not let go until the waiter has heard: a waiter left asleep waits here for ever.
    EXPECT_THROW(waiter.get(), Exception);
    held.Free();
    abandoned.get();
}

}  // namespace
}  // namespace brv::teststore
