#include "rtl/Streams.h"

#include "rtl/KeptBuffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

namespace brv {
namespace {

// A stream that accepts only a few bytes per call and then nothing: what a full disk looks like.
class TShortStream : public TMemoryStream {
public:
    explicit TShortStream(int64_t limit) : FLimit(limit) {}
    int64_t Write(const void* buffer, int64_t count) override {
        const int64_t n = std::min<int64_t>({count, 3, FLimit});
        FLimit -= n;
        return TMemoryStream::Write(buffer, n);
    }

private:
    int64_t FLimit;
};

TEST(Streams, ShortReadsAndWritesRaise) {
    TMemoryStream memory;
    memory.WriteValue<int32_t>(42);
    memory.SetPosition(0);
    EXPECT_EQ(memory.ReadValue<int32_t>(), 42);
    char byte;
    EXPECT_EQ(memory.Read(&byte, 1), 0);  // Read reports the end
    EXPECT_THROW(memory.ReadBuffer(&byte, 1), EReadError);

    TShortStream full(10);
    const char data[16] = {};
    EXPECT_NO_THROW(full.WriteBuffer(data, 10));  // short counts are retried until they are done
    EXPECT_THROW(full.WriteBuffer(data, 1), EWriteError);
}

TEST(Streams, MemoryStreamGrowsSeeksAndCopies) {
    TMemoryStream source;
    for (int i = 0; i < 100000; ++i) {
        source.WriteValue<int32_t>(i);
    }
    EXPECT_EQ(source.Size(), 400000);
    source.SetPosition(8);
    EXPECT_EQ(source.ReadValue<int32_t>(), 2);

    TBytesStream target;
    EXPECT_EQ(target.CopyFrom(source, 0), 400000);  // 0 copies the whole source from its start
    EXPECT_EQ(target.Bytes().size(), 400000);
    target.SetPosition(399996);
    EXPECT_EQ(target.ReadValue<int32_t>(), 99999);
    target.SetSize(4);
    EXPECT_EQ(target.Position(), 4);
    EXPECT_EQ(target.Bytes().size(), 4);
}

// A stream that is not in memory and whose every read copies once more on the same thread (as a window
// over another stream may): the copy that reads it must not share its chunk with the inner copy.
class TCopyingStream : public TStream {
public:
    explicit TCopyingStream(TStream& AInner) : FInner(AInner) {}
    int64_t Read(void* buffer, int64_t count) override {
        // A piece at a time: a shared chunk would have the next piece's copy overwrite this one.
        const int64_t n = std::min({count, FInner.Size() - FInner.Position(), int64_t{65536}});
        if (n <= 0) {
            return 0;
        }
        TShortStream relay(n);  // not a plain memory stream: the chunked copy serves it
        relay.CopyFrom(FInner, n);
        std::memcpy(buffer, relay.Memory(), static_cast<size_t>(n));
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FInner.Seek(offset, origin); }

private:
    TStream& FInner;
};

// Copies of every kind of pair, a few megabytes long, arrive whole and in order; a source that runs short
// raises and leaves a memory target as it was.
TEST(Streams, CopyFromEveryKindOfStream) {
    QTemporaryDir dir;
    const QString fileName = QDir(dir.path()).filePath(QStringLiteral("bytes.bin"));
    constexpr int64_t kSize = (int64_t(5) << 20) / 2 + 12345;  // two and a half chunks and a rest
    std::vector<char> bytes(static_cast<size_t>(kSize));
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    }
    {
        TFileStream file(fileName, fmCreate);
        file.WriteBuffer(bytes.data(), kSize);
    }
    const auto same = [&](TCustomMemoryStream& AStream, int64_t AFrom) {
        return AStream.Size() == AFrom + kSize &&
               std::memcmp(static_cast<char*>(AStream.Memory()) + AFrom, bytes.data(), bytes.size()) == 0;
    };
    // File to memory, at the end of what the target holds.
    TMemoryStream fromFile;
    fromFile.WriteValue<int32_t>(7);
    {
        TFileStream file(fileName, fmOpenRead);
        EXPECT_EQ(fromFile.CopyFrom(file, kSize), kSize);
    }
    EXPECT_TRUE(same(fromFile, 4));
    EXPECT_EQ(fromFile.Position(), 4 + kSize);
    // Memory to file and back through a stream that copies within its reads.
    const QString copyName = QDir(dir.path()).filePath(QStringLiteral("copy.bin"));
    {
        TFileStream copy(copyName, fmCreate);
        fromFile.SetPosition(4);
        copy.CopyFrom(fromFile, kSize);
        EXPECT_EQ(fromFile.Position(), 4 + kSize);
    }
    TFileStream copy(copyName, fmOpenRead);
    TCopyingStream copying(copy);
    TShortStream nested(kSize);
    EXPECT_EQ(nested.CopyFrom(copying, kSize), kSize);
    EXPECT_TRUE(same(nested, 0));
    // Memory to memory, whole.
    TBytesStream whole;
    whole.CopyFrom(nested, 0);
    EXPECT_EQ(whole.Bytes(), QByteArray(bytes.data(), static_cast<qsizetype>(kSize)));

    // Short sources.
    for (const bool inFile : {true, false}) {
        SCOPED_TRACE(inFile ? "file source" : "memory source");
        TMemoryStream target;
        target.WriteValue<int32_t>(1);
        TFileStream file(fileName, fmOpenRead);
        file.SetPosition(kSize - (int64_t(3) << 20) / 2);  // a chunk and a half left
        TStream& source = inFile ? static_cast<TStream&>(file) : static_cast<TStream&>(fromFile);
        fromFile.SetPosition(fromFile.Size() - (int64_t(3) << 20) / 2);
        EXPECT_THROW(target.CopyFrom(source, int64_t(2) << 20), EReadError);
        EXPECT_EQ(target.Size(), 4);
        EXPECT_EQ(target.Position(), 4);
    }
}

// A memory stream that refuses writes (a full disk) refuses a copy from any source: the copy's bytes reach
// it through its Write, even where they are read straight into its block. What it took are the source's
// first bytes; one of the same class with room for it takes the whole copy.
TEST(Streams, ACopyIntoAStreamThatRefusesWritesRaises) {
    QTemporaryDir dir;
    const QString fileName = QDir(dir.path()).filePath(QStringLiteral("bytes.bin"));
    constexpr int64_t kSize = (int64_t(3) << 20) / 2;  // a chunk and a half
    constexpr int64_t kRoom = 1000003;
    QByteArray bytes(static_cast<qsizetype>(kSize), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    }
    {
        TFileStream file(fileName, fmCreate);
        file.WriteBytes(bytes);
    }
    TMemoryStream memory;
    memory.WriteBytes(bytes);
    TBytesStream held(bytes);
    TFileStream file(fileName, fmOpenRead);
    TFileStream inner(fileName, fmOpenRead);
    TCopyingStream copying(inner);  // not in memory, and its reads copy again
    const struct {
        const char* name;
        TStream& source;
    } sources[] = {{"memory", memory}, {"bytes", held}, {"file", file}, {"copying", copying}};
    for (const auto& c : sources) {
        SCOPED_TRACE(c.name);
        TShortStream full(kRoom);
        c.source.SetPosition(0);
        EXPECT_THROW(full.CopyFrom(c.source, kSize), EWriteError);
        EXPECT_EQ(full.Size(), kRoom);
        EXPECT_EQ(QByteArray(static_cast<const char*>(full.Memory()), static_cast<qsizetype>(full.Size())),
                  bytes.left(kRoom));

        TShortStream roomy(kSize);
        EXPECT_EQ(roomy.CopyFrom(c.source, 0), kSize);
        EXPECT_EQ(QByteArray(static_cast<const char*>(roomy.Memory()), static_cast<qsizetype>(roomy.Size())), bytes);
    }
}

TEST(Streams, FileStreamRoundTripAndErrors) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.bin"));
    {
        TFileStream file(name, fmCreate);
        file.WriteBytes(QByteArray("hello world"));
        EXPECT_EQ(file.Size(), 11);
    }
    TFileStream file(name, fmOpenRead | fmShareDenyWrite);
    file.Seek(6, TSeekOrigin::soBeginning);
    EXPECT_EQ(file.ReadBytes(5), QByteArray("world"));
    EXPECT_THROW(file.ReadBytes(1), EReadError);
    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("missing")), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("no/such/dir/x")), fmCreate), EFCreateError);
}

// A stream that grows past a megabyte moves into a kept buffer and back with its bytes.
TEST(Streams, LargeBlocksAreKeptForReuse) {
    TMemoryStream stream;
    std::vector<uint8_t> bytes(3 << 20);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = uint8_t(i * 7 + i / 4096);
    }
    for (size_t written = 0; written < bytes.size(); written += 100000) {
        stream.WriteBuffer(bytes.data() + written, int64_t(std::min<size_t>(100000, bytes.size() - written)));
    }
    ASSERT_EQ(stream.Size(), int64_t(bytes.size()));
    EXPECT_EQ(std::memcmp(stream.Memory(), bytes.data(), bytes.size()), 0);
    stream.SetSize(1000);
    stream.Clear();
    stream.WriteBuffer(bytes.data(), 5000);
    EXPECT_EQ(std::memcmp(stream.Memory(), bytes.data(), 5000), 0);
}

// A freed kept buffer lends its start to the next request and keeps the rest, unless the rest would be less
// than a kept buffer's least size (the request then takes it whole), and joins its neighbours again once they
// are freed.
TEST(Streams, AKeptBufferIsTakenWholeOrInPartAndJoinsAgain) {
    // Three buffers mapped one after the other, larger than anything else the process keeps; the middle one is
    // tried while the other two, in use, keep it from joining memory kept before. Never touched: only address
    // space.
    constexpr size_t kBuffer = size_t(512) << 20;
    constexpr size_t kPage = 4096;
    size_t mapped[3] = {};
    void* buffers[3] = {};
    for (int i = 0; i < 3; ++i) {
        buffers[i] = AllocateKeptBuffer(kBuffer, mapped[i]);
        ASSERT_NE(buffers[i], nullptr);
    }
    auto* middle = static_cast<char*>(buffers[1]);
    FreeKeptBuffer(middle, mapped[1]);
    size_t again = 0;
    EXPECT_EQ(AllocateKeptBuffer(kBuffer - kKeptBufferMin + 1, again), middle)
        << "a rest of less than the least kept buffer: whole";
    EXPECT_EQ(again, kBuffer);
    FreeKeptBuffer(middle, again);
    // Even with only a quarter unused the request takes its own pages (rounded up to a page), and the rest
    // stays kept, for the next.
    size_t head = 0;
    size_t tail = 0;
    EXPECT_EQ(AllocateKeptBuffer(kBuffer / 4 * 3 + 1, head), middle);
    EXPECT_EQ(head, kBuffer / 4 * 3 + kPage);
    EXPECT_EQ(AllocateKeptBuffer(kBuffer / 4 - kPage, tail), middle + head);
    EXPECT_EQ(tail, kBuffer / 4 - kPage);
    // Freed, the two join again.
    FreeKeptBuffer(middle, head);
    FreeKeptBuffer(middle + head, tail);
    EXPECT_EQ(AllocateKeptBuffer(kBuffer, again), middle);
    EXPECT_EQ(again, kBuffer);
    FreeKeptBuffer(middle, again);
    FreeKeptBuffer(buffers[0], mapped[0]);
    FreeKeptBuffer(buffers[2], mapped[2]);
    ReleaseKeptBuffers();
}

// What a work frees below the most it had in use is kept beyond the fixed amount (128 MiB), while the work
// has as much still in use, so that its next pictures reuse it without raising the process's peak; as the
// work ends, what is kept falls back to the fixed amount.
TEST(Streams, KeptBuffersFollowTheWorksPeakWhileItLasts) {
    ReleaseKeptBuffers();
    constexpr size_t kBuffer = size_t(96) << 20;  // never touched: only address space
    constexpr int kCount = 4;
    size_t mapped[kCount] = {};
    void* buffers[kCount] = {};
    const auto allocate = [&](int AFrom) {
        int reused = 0;
        for (int i = AFrom; i < kCount; ++i) {
            bool again = false;
            buffers[i] = AllocateKeptBuffer(kBuffer, mapped[i], &again);
            EXPECT_NE(buffers[i], nullptr);
            reused += again ? 1 : 0;
        }
        return reused;
    };
    const auto free = [&](int AFrom) {
        for (int i = AFrom; i < kCount; ++i) {
            FreeKeptBuffer(buffers[i], mapped[i]);
        }
    };
    allocate(0);
    free(2);
    EXPECT_EQ(allocate(2), 2) << "192 MiB freed below a peak of 384 with 192 still in use";
    free(0);
    EXPECT_EQ(allocate(0), 1) << "the work ended: only the fixed amount was kept";
    free(0);
    ReleaseKeptBuffers();
}

// A request that none of the kept buffers fits is mapped afresh, and what is kept gives way, so that in use
// and kept together stay within the work's peak: what was kept is then gone.
TEST(Streams, ABufferMappedAfreshMakesTheKeptGiveWay) {
    ReleaseKeptBuffers();
    constexpr size_t kBuffer = size_t(96) << 20;  // never touched: only address space
    size_t mapped[4] = {};
    void* first = AllocateKeptBuffer(kBuffer, mapped[0]);
    void* second = AllocateKeptBuffer(kBuffer, mapped[1]);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    FreeKeptBuffer(first, mapped[0]);
    bool again = true;
    void* larger = AllocateKeptBuffer(kBuffer + kBuffer / 2, mapped[2], &again);
    ASSERT_NE(larger, nullptr);
    EXPECT_FALSE(again) << "96 MiB kept cannot serve 144";
    void* last = AllocateKeptBuffer(kBuffer, mapped[3], &again);
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(again) << "the 96 MiB freed were still kept beside the 240 in use";
    FreeKeptBuffer(second, mapped[1]);
    FreeKeptBuffer(larger, mapped[2]);
    FreeKeptBuffer(last, mapped[3]);
    ReleaseKeptBuffers();
}

}  // namespace
}  // namespace brv
