// labels: objectstore
// An editing window's store, whose releases are written by the file stream's own thread: the caller's
// thread copies no block into the file, what it reads back (undo and redo among it) is what each release
// wrote, the file holds every release once the store is closed, and a write that fails on the thread
// leaves the file at the last release whose blocks all reached it.
#include "ObjectStorageFixture.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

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

}  // namespace
}  // namespace brv::teststore
