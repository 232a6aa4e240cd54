#include "rtl/Streams.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace brv
