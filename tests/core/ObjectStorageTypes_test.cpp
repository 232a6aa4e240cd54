// labels: objectstore
#include "core/ObjectStorage.Types.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>

namespace brv {
namespace {

using ObjectStorageTypes::TSubStream;

QString MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

TEST(FragmentMemoryStream, GrowsByFragmentsAndShrinksWithItsSize) {
    TFragmentMemoryStream stream;
    QByteArray data(static_cast<qsizetype>(TFragmentMemoryStream::kFragmentSize + 1), '\0');
    for (qsizetype i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>(i * 7);
    }
    EXPECT_EQ(stream.Write(data.constData(), data.size()), data.size());
    EXPECT_EQ(stream.FragmentCount(), 2);
    EXPECT_EQ(stream.Capacity(), 2 * TFragmentMemoryStream::kFragmentSize);

    // A read across the fragment boundary gives the bytes written there.
    stream.Seek(TFragmentMemoryStream::kFragmentSize - 3, TSeekOrigin::soBeginning);
    char across[4];
    EXPECT_EQ(stream.Read(across, 4), 4);
    EXPECT_EQ(QByteArray(across, 4), data.mid(TFragmentMemoryStream::kFragmentSize - 3, 4));

    stream.SetSize(100);
    EXPECT_EQ(stream.FragmentCount(), 1);
    EXPECT_EQ(stream.Position(), 100);
    stream.Seek(150, TSeekOrigin::soBeginning);
    EXPECT_EQ(stream.Read(across, 4), 0);

    EXPECT_EQ(MessageOf([&] { stream.Seek(-1, TSeekOrigin::soEnd); }), QStringLiteral("Offset=-1"));
    EXPECT_THROW(stream.SetSize(-1), EAssertionFailed);
    stream.Clear();
    EXPECT_EQ(stream.Capacity(), 0);
    EXPECT_EQ(stream.Size(), 0);
}

// A small stream holds a small block that doubles as it grows, and keeps its bytes through each growth and
// through the step to full fragments.
TEST(FragmentMemoryStream, SmallStreamsGrowFromAFewKilobytes) {
    TFragmentMemoryStream stream;
    EXPECT_EQ(stream.Write("abc", 3), 3);
    EXPECT_EQ(stream.Capacity(), 4096);
    EXPECT_EQ(stream.FragmentCount(), 1);
    QByteArray written("abc");
    for (const int64_t size : {int64_t{4097}, int64_t{70000}, TFragmentMemoryStream::kFragmentSize + 10}) {
        QByteArray more(static_cast<qsizetype>(size) - written.size(), '\0');
        for (qsizetype i = 0; i < more.size(); ++i) {
            more[i] = static_cast<char>(written.size() + i * 13);
        }
        stream.Seek(0, TSeekOrigin::soEnd);
        stream.Write(more.constData(), more.size());
        written += more;
        QByteArray back(written.size(), '\0');
        stream.Seek(0, TSeekOrigin::soBeginning);
        ASSERT_EQ(stream.Read(back.data(), back.size()), back.size());
        ASSERT_EQ(back, written) << size;
    }
    EXPECT_EQ(stream.FragmentCount(), 2);
    EXPECT_EQ(stream.Capacity(), 2 * TFragmentMemoryStream::kFragmentSize);
}

// Bytes a borrowing stream refers to read, and are handed out, as its own in their place, across fragments;
// writing over them copies them in first; a stream that does not borrow copies them at once.
TEST(FragmentMemoryStream, BorrowedBytesAreTheStreamsOwnInTheirPlace) {
    QByteArray borrowed(static_cast<qsizetype>(TFragmentMemoryStream::kFragmentSize), '\0');
    for (qsizetype i = 0; i < borrowed.size(); ++i) {
        borrowed[i] = static_cast<char>(i * 11 + 1);
    }
    for (const bool borrowing : {true, false}) {
        SCOPED_TRACE(borrowing ? "borrowing" : "not borrowing");
        TFragmentMemoryStream stream;
        stream.SetBorrowing(borrowing);
        stream.Write("head", 4);
        stream.WriteBorrowed(borrowed.constData(), borrowed.size());
        stream.Write("tail", 4);
        EXPECT_EQ(stream.Borrows(), borrowing);
        const QByteArray whole = QByteArray("head") + borrowed + QByteArray("tail");
        ASSERT_EQ(stream.Size(), whole.size());
        QByteArray parts;
        stream.ForEachPart([&](const void* part, int64_t size) {
            parts.append(static_cast<const char*>(part), static_cast<qsizetype>(size));
        });
        EXPECT_TRUE(parts == whole);
        QByteArray read(whole.size(), '\0');
        stream.SetPosition(0);
        ASSERT_EQ(stream.Read(read.data(), read.size()), read.size());
        EXPECT_TRUE(read == whole);
        // Written over: the stream holds the bytes, and the borrowed ones may change.
        stream.SetPosition(2);
        stream.Write("XXXX", 4);
        borrowed[5] = 'Z';
        EXPECT_FALSE(stream.Borrows());
        QByteArray after(whole.size(), '\0');
        stream.SetPosition(0);
        stream.Read(after.data(), after.size());
        EXPECT_TRUE(after == QByteArray("heXXXX") + whole.mid(6));
        borrowed[5] = static_cast<char>(5 * 11 + 1);
    }
}

TEST(SubStream, WindowClampsReadsAndSeeks) {
    TMemoryStream base;
    base.SetSize(1000);
    base.SetPosition(100);
    TSubStream window(base, 10);
    char buffer[20];
    EXPECT_EQ(window.Read(buffer, 20), 10);
    EXPECT_EQ(window.Size(), 10);

    struct Case {
        int64_t offset;
        TSeekOrigin origin;
        int64_t result;
        int64_t underlying;
    };
    const Case cases[] = {
        {50, TSeekOrigin::soBeginning, 10, 110},
        {-5, TSeekOrigin::soBeginning, 0, 100},
        {3, TSeekOrigin::soBeginning, 3, 103},
        {-2, TSeekOrigin::soEnd, 8, 108},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window.Seek(c.offset, c.origin), c.result) << c.offset;
        EXPECT_EQ(base.Position(), c.underlying) << c.offset;
    }
    EXPECT_EQ(MessageOf([&] { window.SetSize(5); }),
              QStringLiteral("TSubStream.SetSize() this function not supported"));

    // An unlimited window grows its stream.
    base.SetPosition(990);
    TSubStream open(base, 0);
    const QByteArray bytes(5000, 'x');
    EXPECT_EQ(open.Write(bytes.constData(), bytes.size()), 5000);
    EXPECT_EQ(base.Size(), 5990);
    EXPECT_EQ(open.Size(), 5000);
}

// A range of a file reads what the file holds there: small reads through its buffer, long ones straight
// into the caller's memory, nothing past the range nor past the end of the file, and seeks within it.
TEST(FileRangeStream, ReadsTheBytesOfItsRangeAndNoOthers) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("file"));
    QByteArray bytes(300000, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i * 131 + i / 977);
    }
    {
        TFileStreamEx file(name, fmCreate);
        file.WriteBuffer(bytes.constData(), bytes.size());
    }
    TFileStreamEx file(name, fmOpenRead);
    constexpr int64_t kOffset = 1000;
    constexpr int64_t kSize = 250000;
    TFileRangeStream range(file, kOffset, kSize);
    EXPECT_EQ(range.Size(), kSize);
    QByteArray read(int(kSize) + 10, '\0');
    int64_t at = 0;
    // Small, then as long as the buffer, then longer: the buffer's end is crossed by each.
    for (const int64_t count : {int64_t{3}, int64_t{60000}, TFileRangeStream::kBufferSize, int64_t{100000}}) {
        ASSERT_EQ(range.Read(read.data() + at, count), count) << count;
        at += count;
        EXPECT_EQ(range.Position(), at);
    }
    // Past the range: only what is left of it.
    EXPECT_EQ(range.Read(read.data() + at, 100000), kSize - at);
    EXPECT_TRUE(read.left(int(kSize)) == bytes.mid(int(kOffset), int(kSize)));
    EXPECT_EQ(range.Read(read.data(), 10), 0);

    // Seeks, then reads from there; the bytes before the position of the buffer are read again.
    EXPECT_EQ(range.Seek(-10, TSeekOrigin::soEnd), kSize - 10);
    char tail[10];
    range.ReadBuffer(tail, 10);
    EXPECT_TRUE(QByteArray(tail, 10) == bytes.mid(int(kOffset + kSize - 10), 10));
    EXPECT_EQ(range.Seek(5, TSeekOrigin::soBeginning), 5);
    EXPECT_EQ(range.Seek(-2, TSeekOrigin::soCurrent), 3);
    char head[4];
    range.ReadBuffer(head, 4);
    EXPECT_TRUE(QByteArray(head, 4) == bytes.mid(int(kOffset + 3), 4));
    EXPECT_EQ(range.Write("x", 1), 0) << "read only";
    EXPECT_THROW(range.SetSize(1), EStreamError);

    // A range past the end of the file reads what the file has and then reports a short read.
    TFileRangeStream beyond(file, int64_t(bytes.size()) - 100, 1000);
    QByteArray rest(1000, '\0');
    EXPECT_EQ(beyond.Read(rest.data(), 1000), 100);
    EXPECT_TRUE(rest.left(100) == bytes.right(100));
    beyond.SetPosition(0);
    EXPECT_THROW(beyond.ReadBuffer(rest.data(), 1000), EReadError);
}

TEST(FileStreamEx, OpenErrorsAndFlushOnlyAfterWrites) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    EXPECT_TRUE(MessageOf([&] {
                    TFileStreamEx(missing, fmOpenReadWrite);
                }).startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(missing)));
    EXPECT_THROW(TFileStreamEx(dir.filePath(QStringLiteral("no/such/dir")), fmCreate), EFCreateError);

    // The system refuses to sync a pipe: a flush that reaches it raises, one without writes does not.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    TFileStreamEx pipe(fifo, fmOpenReadWrite);
    EXPECT_NO_THROW(pipe.Flush());
    EXPECT_EQ(pipe.Write("a", 1), 1);
    EXPECT_THROW(pipe.Flush(), EOSError);
    // A background flush reports its failure at the next flush, once; closing with one that failed does
    // not raise.
    EXPECT_EQ(pipe.Write("b", 1), 1);
    EXPECT_NO_THROW(pipe.FlushAsync());
    EXPECT_THROW(pipe.Flush(), EOSError);
    EXPECT_NO_THROW(pipe.Flush());
    {
        TFileStreamEx closing(fifo, fmOpenReadWrite);
        EXPECT_EQ(closing.Write("c", 1), 1);
        closing.FlushAsync();
    }

    const QString file = dir.filePath(QStringLiteral("file"));
    TFileStreamEx stream(file, fmCreate);
    stream.WriteBuffer("abcdef", 6);
    stream.SetSize(3);
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_EQ(stream.Size(), 3);
    EXPECT_NO_THROW(stream.Flush());
}

// ---- field codec

TEST(FieldCodec, FieldsHaveTheirExactBytesAndReadBack) {
    TMemoryStream stream;
    TObjectStorageWriter writer(stream);
    TStoredFont font;
    font.Charset = 0;
    font.Color = 0x0000FF;
    font.Size = 12;
    font.Name = QStringLiteral("Arial");
    font.Orientation = 900;
    font.Pitch = 2;
    font.Style = 5;
    writer.WriteSmallInt(-2);
    writer.WriteInteger(-3);
    writer.WriteDouble(0.5);
    writer.WriteBoolean(true);
    writer.WriteString(QStringLiteral("A\u00F1o \u20AC\u4E00"));
    writer.WriteBytes(QByteArray());
    writer.WriteTAlphaColor(0x80112233);
    writer.WriteTRect(TRect(1, 2, 3, 4));
    writer.WriteTPoint(TPoint(-5, 6));
    writer.WriteTFont(font);
    writer.WriteStream(nullptr);

    const QByteArray expected = QByteArray::fromHex(
        "feff"              // small int
        "fdffffff"          // integer
        "000000000000e03f"  // double
        "01"                // Boolean
        "06000000"
        "41f16f20803f"                      // Windows-1252, '?' for what it lacks
        "00000000"                          // empty bytes
        "33221180"                          // alpha colour
        "01000000020000000300000004000000"  // rectangle
        "fbffffff06000000"                  // point
        "01000000"
        "00000000"
        "ff000000"
        "0c000000"
        "05000000417269616c"
        "84030000"
        "02000000"
        "05000000"
        "00000000");  // nil stream
    ASSERT_EQ(QByteArray(static_cast<const char*>(stream.Memory()), stream.Size()).toHex(), expected.toHex());

    stream.SetPosition(0);
    TObjectStorageReader reader(stream);
    EXPECT_EQ(reader.ReadSmallInt(), -2);
    EXPECT_EQ(reader.ReadInteger(), -3);
    EXPECT_EQ(reader.ReadDouble(), 0.5);
    EXPECT_TRUE(reader.ReadBoolean());
    EXPECT_EQ(reader.ReadString(), QStringLiteral("A\u00F1o \u20AC?"));
    EXPECT_TRUE(reader.ReadBytes().isEmpty());
    EXPECT_EQ(reader.ReadTAlphaColor(), 0x80112233u);
    EXPECT_EQ(reader.ReadTRect(), TRect(1, 2, 3, 4));
    EXPECT_EQ(reader.ReadTPoint(), TPoint(-5, 6));
    TStoredFont read;
    reader.ReadTFont(read);
    EXPECT_EQ(read, font);
    TMemoryStream target;
    reader.ReadStream(target);
    EXPECT_EQ(target.Size(), 0);
    EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(FieldCodec, ReadStreamCopiesAtTheTargetPositionAndRestoresIt) {
    TMemoryStream source;
    TObjectStorageWriter(source).WriteBytes("hello");
    source.SetPosition(0);
    TMemoryStream target;
    target.SetSize(20);
    target.SetPosition(10);
    TObjectStorageReader(source).ReadStream(target);
    EXPECT_EQ(target.Position(), 10);
    EXPECT_EQ(target.Size(), 20);
    EXPECT_EQ(QByteArray(static_cast<const char*>(target.Memory()) + 10, 5), QByteArray("hello"));
}

TEST(FieldCodec, DamagedFieldsRaiseBeforeAnythingIsAllocated) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::function<void(TObjectStorageReader&)> read;
        const char* message;
    };
    const auto readString = [](TObjectStorageReader& r) { r.ReadString(); };
    const auto readBytes = [](TObjectStorageReader& r) { r.ReadBytes(); };
    const auto readFont = [](TObjectStorageReader& r) {
        TStoredFont font;
        r.ReadTFont(font);
    };
    const auto readStream = [](TObjectStorageReader& r) {
        TMemoryStream target;
        r.ReadStream(target);
    };
    const Case cases[] = {
        {"integer cut short", QByteArray::fromHex("0102"), [](TObjectStorageReader& r) { r.ReadInteger(); },
         "Stream read error"},
        {"rectangle cut short", QByteArray(12, '\0'), [](TObjectStorageReader& r) { r.ReadTRect(); },
         "Stream read error"},
        {"negative string length", QByteArray::fromHex("ffffffff"), readString, "Invalid length -1"},
        {"string past the end", QByteArray::fromHex("05000000414243"), readString, "Stream read error"},
        {"huge byte array", QByteArray::fromHex("ffffff7f00"), readBytes, "Stream read error"},
        {"huge stream", QByteArray::fromHex("ffffff7f00"), readStream, "Stream read error"},
        {"font version 2", QByteArray::fromHex("02000000"), readFont, "ReadTFont Unknown version"},
    };
    for (const Case& c : cases) {
        TBytesStream stream(c.bytes);
        TObjectStorageReader reader(stream);
        EXPECT_EQ(MessageOf([&] { c.read(reader); }), QString::fromLatin1(c.message)) << c.name;
    }
}

// A stream that takes only so many bytes in all: a full disk.
class TFullStream : public TMemoryStream {
public:
    explicit TFullStream(int64_t room) : FRoom(room) {}
    int64_t Write(const void* buffer, int64_t count) override {
        const int64_t n = std::min(count, FRoom);
        FRoom -= n;
        return TMemoryStream::Write(buffer, n);
    }

private:
    int64_t FRoom;
};

TEST(FieldCodec, ShortWritesRaise) {
    TFullStream stream(6);
    TObjectStorageWriter writer(stream);
    EXPECT_THROW(writer.WriteString(QStringLiteral("too long")), EWriteError);
}

TEST(FieldCodec, LogFontRecord) {
    // The record's pitch (low two bits: 0 default, 1 fixed, 2 variable; the family above) becomes the
    // field's 0 default, 1 variable, 2 fixed.
    const struct {
        uint8_t pitchAndFamily;
        int pitch;
    } pitches[] = {{0x00, 0}, {0x31, 2}, {0x01, 2}, {0x22, 1}, {0x12, 1}};
    for (const auto& c : pitches) {
        QByteArray record(60, '\0');
        const int32_t ints[5] = {-16, 0, 450, 450, 700};
        std::memcpy(record.data(), ints, sizeof ints);
        record[20] = 1;  // italic
        record[23] = 2;  // charset
        record[27] = static_cast<char>(c.pitchAndFamily);
        std::memcpy(record.data() + 28, "Courier New", 11);
        TBytesStream stream(record);
        TStoredFont font;
        TObjectStorageReader(stream).ReadLogFont(font);
        EXPECT_EQ(font.Name, QStringLiteral("Courier New"));
        EXPECT_EQ(font.Size, 12);
        EXPECT_EQ(font.Style, 3);
        EXPECT_EQ(font.Charset, 2);
        EXPECT_EQ(font.Orientation, 450);
        EXPECT_EQ(font.Pitch, c.pitch) << int(c.pitchAndFamily);
    }
}

}  // namespace
}  // namespace brv
