// mkstore <folder>: writes object store fixtures into folder, one file per case: stores written by the
// store itself (releases, deletions, an undone release, a commit, a compact copy) and files damaged
// byte by byte (each names the check it meets when opened).
#include "StoreBuilder.h"
#include "TestStorage.h"

#include "dunmarro/maindefs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace brv;
using namespace brv::teststore;

namespace {

// Encodes one record through TTestStorage::WriteObject, so the hand-built blocks hold the same
// layout that ReadObject expects. Value and Rect keep their defaults. With version 1 the payload
// is not written at all. The bytes do not carry the version, so the caller must pass the same
// number to Block, where it goes into the block header.
QByteArray RecordData(int number, const QString& text, const QByteArray& payload, int version) {
    TTestStorage codec;
    TTestRecord record;
    record.Number = number;
    record.Text = text;
    record.Payload = payload;
    record.Font.Name = QStringLiteral("Arial");
    codec.RecordVersion = version;
    TMemoryStream stream;
    int written = 0;
    codec.WriteObject(stream, &record, written);
    // Copies the bytes out, because the stream's memory goes away with the stream on return.
    return QByteArray(static_cast<const char*>(stream.Memory()), stream.Size());
}

// Hands a new record to the store and returns a plain pointer to it for later edits; the pointer
// owns nothing. The payload is one repeated letter chosen by number: 1 gives 'b', 4 gives 'e'.
TTestRecord* Add(TObjectStorage& store, int number, int payload) {
    auto record = std::make_unique<TTestRecord>();
    record->Number = number;
    record->Text = QStringLiteral("record %1").arg(number);
    record->Payload = QByteArray(payload, static_cast<char>('a' + number % 26));
    // Taken before the move, which leaves the unique_ptr null.
    TTestRecord* raw = record.get();
    store.AddObject(std::move(record));
    return raw;
}

// A store with history: three releases, a deleted object, a stream object and an undone release.
void WriteHistory(const QString& fileName, bool commit, bool compact) {
    // A file from an earlier run must go first, or its releases would be mixed with the ones made
    // here.
    QFile::remove(fileName);
    TTestStorage store(fileName);
    TTestRecord* a = Add(store, 1, 100);
    TTestRecord* b = Add(store, 2, 5000);
    auto stream = std::make_unique<TTestStream>();
    stream->WriteBytes("stream object");
    store.AddObject(std::move(stream));
    store.Save(true);
    a->Number = 10;
    // The record was changed through a plain pointer, which the store cannot notice by itself;
    // Invalidate tells it about the change before the next Save.
    store.Invalidate(a);
    // The result is dropped at once, so b must not be used after this line.
    store.DeleteObject(b).reset();
    store.Save(true);
    a->Number = 11;
    store.Invalidate(a);
    Add(store, 4, 9000);
    store.Save(true);
    // Takes back the third release, the one with Number 11 and record 4, after it was saved. The
    // steps below therefore start from a store whose last release was undone.
    store.Undo();
    if (commit) {
        store.Save();
    }
    if (compact) {
        // Saves under the name the store already uses. The backup removed next has the same base
        // name, compact.bak for compact.qrv, so that the folder keeps only the fixtures.
        store.SaveToFile(fileName);
        QFile::remove(QFileInfo(fileName).path() + QStringLiteral("/") +
                      QFileInfo(fileName).completeBaseName() + QStringLiteral(".bak"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkstore <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // The path "." makes mkpath create the folder itself, with any missing parents.
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "mkstore: cannot create %s\n", argv[1]);
        return 1;
    }
    try {
        const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
        QFile::remove(path("new.qrv"));
        // The temporary store is destroyed at the end of the statement, so this fixture comes from
        // opening and closing a store without adding an object.
        TTestStorage(path("new.qrv"));
        WriteHistory(path("history.qrv"), false, false);
        WriteHistory(path("committed.qrv"), true, false);
        WriteHistory(path("compact.qrv"), false, true);

        // Seven bytes: the int32 count 3, then the three letters.
        const QByteArray one = TStoreBuilder::StreamData("one");
        // The sizes follow from the layout: the file header takes 8 + 3 * 4 = 20 bytes and a block
        // header 16, so the first block's data starts at 36. TruncateBy(20) thus leaves an empty
        // file, and Free(4060) ends at 4096. That block's size field lies at 20 + 12 = 32, the
        // offset given to Patch. Later free blocks fill whole pages: 16 + 4080 = 4096 and 16 +
        // 8176 = 8192. When a size changes, these numbers must change with it.
        const struct {
            const char* name;
            TStoreBuilder file;
        } files[] = {
            {"empty.qrv", TStoreBuilder().TruncateBy(20)},
            {"records.qrv",
             TStoreBuilder(2, 2, 2)
                 .Block(1, 1, cidRecord, 1, RecordData(1, QStringLiteral("version 1"), {}, 1))
                 .Block(2, 1, cidRecord, 2, RecordData(2, QStringLiteral("version 2"), "payload", 2))
                 .Block(1, 2, cidRecord, 2, RecordData(3, QStringLiteral("newer"), "more", 2))},
            {"split.qrv",
             TStoreBuilder(0, 1, 1).Block(1, 1, cidStream, 0, one).Free(8176).Block(2, 1, cidStream, 0, one)},
            {"recovery-end.qrv",
             TStoreBuilder(0, 4, 3).Block(1, 1, cidStream, 0, one).Block(2, 4, cidStream, 0, one)},
            {"recovery-middle.qrv",
             TStoreBuilder(0, 4, 3).Block(1, 4, cidStream, 0, one).Block(2, 3, cidStream, 0, one)},
            {"cut-append.qrv",
             TStoreBuilder(0, 1, 1).Block(1, 1, cidStream, 0, one).Free(4080).TruncateBy(4000)},
            {"bad-free.qrv", TStoreBuilder(0, 1, 1).Header(0, 1, 0, 0)},
            // A free block whose size grew by one bit past the end of the file, over a block in use.
            {"bad-free-size.qrv",
             TStoreBuilder(0, 1, 1).Free(4060).Block(1, 1, cidStream, 0, one).Patch(32, 4060 + 16384)},
            {"bad-release.qrv",
             TStoreBuilder(0, 1, 1).Block(1, 1, cidStream, 0, one).Block(2, 4, cidStream, 0, one)},
            {"bad-object.qrv", TStoreBuilder(0, 1, 1).Header(-1, 1, 1, 0)},
            {"bad-version.qrv", TStoreBuilder(0, 1, 1).Header(1, 1, int32_t(0x80000001), 0)},
            {"bad-size.qrv", TStoreBuilder(0, 1, 1).Header(1, 1, 1, -5)},
            {"eof-header.qrv", TStoreBuilder(0, 1, 1).Header(1, 1, 1, 0).TruncateBy(1)},
            {"eof-data.qrv", TStoreBuilder(0, 1, 1).Header(1, 1, 1, 10)},
            {"foreign.qrv", TStoreBuilder(0, 1, 1, {'F', 'O', 'R', 'E', 'I', 'G', 'N', '!'})},
            // Lengths inside object data that pass the bytes there.
            {"huge-string.qrv",
             TStoreBuilder(0, 1, 1).Block(1, 1, cidRecord, 2, QByteArray::fromHex("01000000ffffff7f"))},
            {"huge-stream.qrv",
             TStoreBuilder(0, 1, 1).Block(1, 1, cidStream, 0, QByteArray::fromHex("ffffff7f"))},
            {"unknown-class.qrv", TStoreBuilder(0, 1, 1).Block(1, 1, 99, 0, one)},
        };
        // The builders already hold the finished bytes in memory; the first file that cannot be
        // saved ends the run, and the files before it stay.
        for (const auto& f : files) {
            if (!f.file.SaveTo(path(f.name))) {
                std::fprintf(stderr, "mkstore: cannot write %s\n", f.name);
                return 1;
            }
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "mkstore: %s\n", e.what());
        return 1;
    }
    return 0;
}
