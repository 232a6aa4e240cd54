// labels: objectstore
// An editing window's store, whose releases are written by the file stream's own thread: the caller's
// thread copies no block into the file, what it reads back (undo and redo among it) is what each release
// wrote, the file holds every release once the store is closed, and a write that fails on the thread
// leaves the file at the last release whose blocks all reached it.
#include "ObjectStorageFixture.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <future>

namespace brv::teststore {
namespace {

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

// Restores the file size limit and the signal it raises when the test ends.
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
};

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

// Files copied behind run beside the blocks written behind. While a copy is held (its source is a pipe
// that no one has opened for writing yet): a block written behind after it, and bytes no copy touches, read
// at once; a completion waits for the copy; the copy's own bytes read once it has run. And a stream thrown
// away drops the copies not yet started.
TEST_F(StoreWriteBehind, CopiesRunBesideTheBlocksWrittenBehindAndCompletionsWaitForThem) {
    const QString pipe = Dir.filePath(QStringLiteral("held"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString photo = Dir.filePath(QStringLiteral("photo"));
    const QByteArray bytes = Payload(3);
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    const auto frees = [&] {
        // The held copy goes on: opening the pipe for writing lets the copier's open return, and the pipe,
        // of 0 bytes, is copied whole.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ::close(writer);
    };
    const auto readAt = [](TFileStreamEx& AStream, int64_t AOffset, int64_t ACount) {
        QByteArray result(static_cast<qsizetype>(ACount), '\0');
        result.resize(static_cast<qsizetype>(AStream.ReadAt(AOffset, result.data(), ACount)));
        return result;
    };
    constexpr auto kPatience = std::chrono::seconds(10);

    {
        TFileStreamEx stream(Path, fmCreate);
        stream.CopyBehind(0, "held", pipe, 0, 0, 100, "H1");
        stream.CopyBehind(200, "p:", photo, bytes.size(), 0, 150, "H2");
        auto block = std::make_unique<TFragmentMemoryStream>();
        block->WriteBuffer("block", 5);
        stream.WriteBehind(300 + bytes.size(), std::move(block), 3, 290 + bytes.size(), "B");
        auto written = std::async(std::launch::async, [&] { return readAt(stream, 300 + bytes.size(), 8); });
        const bool readAtOnce = written.wait_for(kPatience) == std::future_status::ready;
        EXPECT_TRUE(readAtOnce) << "a block written behind waited for the copies queued before it";
        auto completion =
            std::async(std::launch::async, [&] { stream.WriteAfterFlushAsync(400 + bytes.size(), "C", 1); });
        EXPECT_EQ(completion.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
            << "a completion went ahead of a copy queued before it";
        frees();
        ASSERT_EQ(completion.wait_for(kPatience), std::future_status::ready);
        completion.get();
        if (readAtOnce) {
            EXPECT_EQ(written.get(), QByteArray("block\0\0\0", 8));
        }
        EXPECT_EQ(readAt(stream, 0, 4), QByteArray("held"));
        EXPECT_EQ(readAt(stream, 100, 2), QByteArray("H1"));
        EXPECT_EQ(readAt(stream, 200, 2 + bytes.size()), "p:" + bytes);
        EXPECT_EQ(readAt(stream, 150, 2), QByteArray("H2"));
        stream.Flush();
    }

    // Thrown away while the first copy is held: the copies after it are never written.
    {
        TFileStreamEx stream(Path, fmCreate);
        stream.CopyBehind(0, "held", pipe, 0, 0, 100, "H1");
        for (int i = 1; i <= 3; ++i) {
            const int64_t at = i * (bytes.size() + 1000);
            stream.CopyBehind(at, "p:", photo, bytes.size(), 0, at - 16, "H");
        }
        auto abandoned = std::async(std::launch::async, [&] { stream.AbandonWrites(); });
        EXPECT_EQ(abandoned.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
            << "the copy being written must be waited for";
        frees();
        ASSERT_EQ(abandoned.wait_for(kPatience), std::future_status::ready);
        EXPECT_THROW(stream.Flush(), Exception);
    }
    EXPECT_LE(QFileInfo(Path).size(), 102);
}

}  // namespace
}  // namespace brv::teststore
