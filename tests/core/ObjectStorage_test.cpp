// labels: objectstore
// The store file: byte layout, block allocation, opening with its checks and recovery, and write faults.
#include "ObjectStorageFixture.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace brv::teststore {
namespace {

using StoreFile = StoreFixture;

// ---- layout

TEST_F(StoreFile, NewStoreIsItsTwentyByteHeader) {
    Create();
    Store.reset();
    EXPECT_EQ(FileBytes(), QByteArray("BRVTEST1") + QByteArray(12, '\0'));
}

TEST_F(StoreFile, FirstBlockEndsAtTheFirstPageAndLaterBlocksFillWholePages) {
    Create();
    AddStream(QByteArray(96, 'a'));  // 100 data bytes: the count and the content
    Store->Save(true);
    ASSERT_EQ(FileSize(), 4096);
    const QByteArray bytes = FileBytes();
    EXPECT_EQ(IntAt(8), 0);  // FileVersion and ReleaseNumber wait for the next commit
    EXPECT_EQ(IntAt(12), 0);
    EXPECT_EQ(IntAt(16), 1);  // the completed release
    EXPECT_EQ(IntAt(20), 1);
    EXPECT_EQ(IntAt(24), 1);
    EXPECT_EQ(IntAt(28), cidStream);
    EXPECT_EQ(IntAt(32), 4060);
    EXPECT_EQ(bytes.mid(36, 4), QByteArray::fromHex("60000000"));
    EXPECT_EQ(bytes.mid(136), QByteArray(4096 - 136, '\0'));

    // Data areas of 4080 and 4081 bytes appended at 4096 and 8192.
    AddStream(QByteArray(4076, 'b'));
    AddStream(QByteArray(4077, 'c'));
    Store->Save(true);
    const std::vector<TFileBlock> blocks = FileBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1].Position, 4112);
    EXPECT_EQ(blocks[1].Size, 4080);
    EXPECT_EQ(blocks[2].Position, 8208);
    EXPECT_EQ(blocks[2].Size, 4080 + 4096);
    EXPECT_EQ(FileSize(), 16384);
}

TEST_F(StoreFile, EmptyFileGetsItsHeaderBeforeTheFirstBlock) {
    Write(TStoreBuilder().TruncateBy(20));
    Open();
    EXPECT_EQ(Store->Catalog().Count(), 0);
    AddRecord(7);
    Store->Save(true);
    Reopen();
    EXPECT_EQ(FileBytes().left(8), QByteArray("BRVTEST1"));
    EXPECT_EQ(Record(1)->Number, 7);
    EXPECT_EQ(FileBlocks().front().Position, 36);
}

// ---- allocation

TEST_F(StoreFile, FreeBlocksAreSplitOrHandedOverWhole) {
    struct Case {
        const char* name;
        std::vector<int64_t> freeSizes;  // free blocks after a first block that fills page 1
        int64_t request;
        int64_t position, size;                         // of the block given
        std::vector<std::pair<int64_t, int64_t>> rest;  // free blocks left (position, size)
    };
    const Case cases[] = {
        {"split at the page", {8176}, 100, 4112, 4080, {{8208, 4080}}},
        {"whole when the rest cannot hold a header", {4090}, 100, 4112, 4090, {}},
        {"whole when the rest would hold a header only", {4096}, 100, 4112, 4096, {}},
        {"the smallest that fits", {8176, 4080}, 4000, 12304, 4080, {{4112, 8176}}},
        {"none fits: appended at the end", {4080}, 5000, 12304, 8176, {{4112, 4080}}},
    };
    for (const Case& c : cases) {
        TStoreBuilder builder(0, 1, 1);
        builder.Block(1, 1, cidStream, 0, TStoreBuilder::StreamData("x"));
        for (int64_t size : c.freeSizes) {
            builder.Free(size);
        }
        builder.Block(2, 1, cidStream, 0, TStoreBuilder::StreamData("y"));  // keeps the free blocks inside
        Write(builder);
        Open();
        const auto block = Store->GetFreeBlock(c.request);
        EXPECT_EQ(block->Position, c.position) << c.name;
        EXPECT_EQ(block->Size, c.size) << c.name;
        std::vector<std::pair<int64_t, int64_t>> rest;
        for (int i = 0; i < Store->FreeBlocks().Count(); ++i) {
            rest.emplace_back(Store->FreeBlocks().Get(i)->Position, Store->FreeBlocks().Get(i)->Size);
            // Every free block has its free header on disk.
            EXPECT_EQ(IntAt(rest.back().first - 16), 0) << c.name;
            EXPECT_EQ(IntAt(rest.back().first - 4), rest.back().second) << c.name;
        }
        EXPECT_EQ(rest, c.rest) << c.name;
        // The block given reads as free until its owner writes it.
        EXPECT_EQ(IntAt(block->Position - 16), 0) << c.name;
        EXPECT_EQ(IntAt(block->Position - 4), block->Size) << c.name;
    }
}

TEST_F(StoreFile, NeighbouringFreeBlocksJoinBelowTwoGigabytes) {
    struct Case {
        int64_t first, second;
        bool joined;
    };
    const Case cases[] = {{4080, 4080, true},
                          {2147483647 - 16 - 4080 - 4096, 4080, true},
                          {2147483647 - 16 - 4080, 4080, false}};
    for (const Case& c : cases) {
        // Built as a sparse file: the free areas are holes.
        const auto header = [](int32_t objectNumber, int32_t release, int32_t classID, int64_t size) {
            return TStoreBuilder()
                .Header(objectNumber, release, classID, static_cast<int32_t>(size))
                .Bytes()
                .mid(20);
        };
        QFile file(Path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(TStoreBuilder(0, 1, 1).Bytes());
        file.write(header(0, 0, 0, c.first));
        ASSERT_TRUE(file.seek(36 + c.first));
        file.write(header(0, 0, 0, c.second));
        ASSERT_TRUE(file.seek(36 + c.first + 16 + c.second));
        file.write(header(1, 1, cidStream, 4080));
        ASSERT_TRUE(file.resize(file.pos() + 4080));
        file.close();
        Open();
        ASSERT_EQ(Store->FreeBlocks().Count(), 2);
        Store->PackFreeBlocks();
        EXPECT_EQ(Store->FreeBlocks().Count(), c.joined ? 1 : 2) << c.first;
        EXPECT_EQ(IntAt(32), c.joined ? c.first + c.second + 16 : c.first) << c.first;
    }
}

// ---- opening

TEST_F(StoreFile, OpeningDropsTheBlocksOfAnUncompletedRelease) {
    struct Case {
        const char* name;
        int assigned;
        bool readOnly;
        std::vector<int> releases;  // of objects 1, 2, 3 in file order
        int64_t fileSize;           // after opening
        std::vector<int> objects;   // present after opening
        int freeBlocks;
    };
    const Case cases[] = {
        {"at the end: cut", 3, false, {1, 3, 4}, 3 * 4096, {1, 2}, 0},
        {"in the middle: freed", 3, false, {1, 4, 3}, 4 * 4096, {1, 3}, 1},
        {"read-only: the file stays", 3, true, {1, 3, 4}, 4 * 4096, {1, 2}, 0},
        {"no completed release: all kept", 0, false, {1, 3, 4}, 4 * 4096, {1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        TStoreBuilder builder(0, 4, c.assigned);
        builder.Block(9, 1, cidStream, 0, TStoreBuilder::StreamData("filler"));
        for (size_t i = 0; i < c.releases.size(); ++i) {
            builder.Block(static_cast<int>(i) + 1, c.releases[i], cidStream, 0,
                          TStoreBuilder::StreamData("data"));
        }
        Write(builder);
        Open(c.readOnly);
        EXPECT_EQ(FileSize(), c.fileSize) << c.name;
        std::vector<int> objects;
        for (TObjectStorageItem* item : Store->Catalog()) {
            if (item->ObjectNumber != 9) {
                objects.push_back(item->ObjectNumber);
            }
        }
        EXPECT_EQ(objects, c.objects) << c.name;
        EXPECT_EQ(Store->FreeBlocks().Count(), c.freeBlocks) << c.name;
        if (c.freeBlocks > 0) {
            EXPECT_EQ(IntAt(2 * 4096), 0) << c.name;
            EXPECT_EQ(IntAt(2 * 4096 + 12), 4080) << c.name;
        }
        Store.reset();
    }
}

// A commit cut short after renumbering its blocks leaves a header that names a later release than any
// block: the store writes the release it goes on from, so that a release cut short afterwards is still
// recognised as uncompleted.
TEST_F(StoreFile, OpeningCorrectsAHeaderAheadOfItsBlocks) {
    Write(TStoreBuilder(0, 1, 5)
              .Block(1, 1, cidStream, 0, TStoreBuilder::StreamData("one"))
              .Block(2, 2, cidStream, 0, TStoreBuilder::StreamData("two")));
    Open();
    EXPECT_EQ(Store->ReleaseNumbersAssigned(), 2);
    EXPECT_EQ(IntAt(16), 2);
    Store.reset();
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(
        TStoreBuilder().Block(1, 3, cidStream, 0, TStoreBuilder::StreamData("cut short")).Bytes().mid(20));
    file.close();
    Open();
    EXPECT_EQ(Store->ReleaseNumber(), 2);
    EXPECT_EQ(FileSize(), 8192);
}

TEST_F(StoreFile, AFileCutInsideAnAppendedBlockOpens) {
    // A crash after the free header of an appended block, or inside a block of an open release.
    struct Case {
        const char* name;
        int objectNumber, release;
        bool readOnly;
        QString error;
    };
    const Case cases[] = {
        {"free block", 0, 0, false, {}},
        {"free block, read-only", 0, 0, true, {}},
        {"open release", 2, 3, false, {}},
        {"completed release", 2, 2, false, QStringLiteral("EOF unexpected at read data block")},
    };
    for (const Case& c : cases) {
        Write(
            TStoreBuilder(0, 2, 2)
                .Block(1, 2, cidStream, 0, TStoreBuilder::StreamData("kept"))
                .Block(c.objectNumber, c.release, c.objectNumber == 0 ? 0 : cidStream, 0, QByteArray(), 4080)
                .TruncateBy(4000));
        const int64_t before = FileSize();
        EXPECT_EQ(OpenError(c.readOnly), c.error.isEmpty() ? QStringLiteral("<no exception>") : c.error)
            << c.name;
        if (c.error.isEmpty()) {
            EXPECT_EQ(FileSize(), c.readOnly ? before : 4096) << c.name;
            EXPECT_EQ(Store->Catalog().Count(), 1) << c.name;
            EXPECT_EQ(Store->ReleaseNumber(), 2) << c.name;
        }
        Store.reset();
    }
}

TEST_F(StoreFile, MalformedFilesFailWithTheirMessage) {
    const TStoreBuilder good(0, 1, 1);
    const QByteArray one = TStoreBuilder::StreamData("one");
    struct Case {
        const char* name;
        TStoreBuilder file;
        QString message;
    };
    const Case cases[] = {
        {"object number", TStoreBuilder(0, 1, 1).Header(-1, 1, 1, 0),
         QStringLiteral("Invalid ObjectNumber -1 at 36")},
        {"release", TStoreBuilder(0, 1, 1).Header(1, -2, 1, 0),
         QStringLiteral("Invalid ReleaseNumber -2 at 36")},
        {"version", TStoreBuilder(0, 1, 1).Header(1, 1, 0x80000001, 0),
         QStringLiteral("Invalid Version 32768 at 36")},
        {"class", TStoreBuilder(0, 1, 1).Header(1, 1, 0x8000, 0),
         QStringLiteral("Invalid ClassID 32768 at 36")},
        {"size", TStoreBuilder(0, 1, 1).Header(1, 1, 1, -5), QStringLiteral("Invalid Size -5 at 36")},
        {"free block with a release", TStoreBuilder(0, 1, 1).Header(0, 1, 0, 0),
         QStringLiteral("Not valid free block at LoadFromFile()")},
        {"header cut", TStoreBuilder(0, 1, 1).Header(1, 1, 1, 0).TruncateBy(1),
         QStringLiteral("EOF unexpected at read header")},
        {"data cut", TStoreBuilder(0, 1, 1).Header(1, 1, 1, 10),
         QStringLiteral("EOF unexpected at read data block")},
        {"short file header", TStoreBuilder(0, 1, 1).TruncateBy(5), QStringLiteral("Stream read error")},
        // Headers that no writer leaves, not even by a crash.
        {"completed release below zero", TStoreBuilder(0, 1, -1),
         QStringLiteral("Invalid ReleaseNumber -1 at 16")},
        {"block in use without a release", TStoreBuilder(0, 1, 1).Block(1, 0, cidStream, 0, one),
         QStringLiteral("Invalid ReleaseNumber 0 at 36")},
        {"empty free block", TStoreBuilder(0, 1, 1).Header(0, 0, 0, 0),
         QStringLiteral("Invalid Size 0 at 36")},
        {"three releases above the completed one",
         TStoreBuilder(0, 1, 1).Block(1, 1, cidStream, 0, one).Block(2, 4, cidStream, 0, one),
         QStringLiteral("Invalid ReleaseNumber 4 at 4112")},
        {"two blocks of an object in one release",
         TStoreBuilder(0, 1, 1).Block(1, 1, cidStream, 0, one).Block(1, 1, cidStream, 0, one),
         QStringLiteral("Invalid ReleaseNumber 1 at 4112")},
        {"an object changing its class",
         TStoreBuilder(0, 2, 2).Block(1, 1, cidStream, 0, one).Block(1, 2, cidRecord, 0, one),
         QStringLiteral("Invalid ClassID 1 at 4112")},
        // A size grown by one bit over the blocks behind it, past the end of the file: a free block would
        // pass for one appended when a crash came, but for the blocks that still follow it.
        {"free block reaching past the end over a block in use",
         TStoreBuilder(0, 1, 1).Free(4060).Block(1, 1, cidStream, 0, one).Patch(32, 4060 + 16384),
         QStringLiteral("Invalid Size 20444 at 36")},
        {"appended block not ending on a page",
         TStoreBuilder(0, 1, 1).Block(1, 1, cidStream, 0, one).Free(4080).TruncateBy(4000).Patch(4108, 4081),
         QStringLiteral("EOF unexpected at read data block")},
        {"signature", TStoreBuilder(0, 1, 1, {'O', 'T', 'H', 'E', 'R', '0', '0', '0'}), Path},
    };
    for (const Case& c : cases) {
        Write(c.file);
        EXPECT_EQ(OpenError(), c.message) << c.name;
        // The store stays on the file with nothing in it, and the file as it was.
        EXPECT_EQ(Store->Catalog().Count(), 0) << c.name;
        EXPECT_EQ(Store->FileName(), Path) << c.name;
        EXPECT_TRUE(FileBytes() == c.file.Bytes()) << c.name;
    }
    EXPECT_THROW(Open(), EInvalidFileType);
}

// Only the headers that the walk from block to block reads count: an object's data that looks like a
// block header on a page boundary is data. (So is a block that a size grown onto a later header covers:
// nothing in the headers tells the two apart.)
TEST_F(StoreFile, DataThatLooksLikeABlockHeaderIsData) {
    // A stream of 11996 bytes: its record of 12000 bytes from offset 36 fills its block up to 12288, and
    // at offset 4096 it holds what reads as the header of a completed block of 4080 bytes.
    QByteArray content(11996, 'x');
    const int32_t header[4] = {7, 1, cidStream, 4080};
    content.replace(4096 - 36 - 4, 16, reinterpret_cast<const char*>(header), 16);
    Write(TStoreBuilder(0, 1, 1).Block(1, 1, cidStream, 0, TStoreBuilder::StreamData(content)));
    ASSERT_EQ(FileSize(), 12288);
    ASSERT_EQ(OpenError(), QStringLiteral("<no exception>"));
    ASSERT_EQ(Store->Catalog().Count(), 1);
    auto* stream = dynamic_cast<TTestStream*>(Store->GetObjectRef(1, 0));
    Store->LoadResources(stream);
    EXPECT_TRUE(QByteArray(static_cast<const char*>(stream->Memory()), stream->Size()) == content);
}

TEST_F(StoreFile, AMissingFileLeavesTheStoreAsItWas) {
    Create();
    AddRecord(1);
    Store->Save(true);
    EXPECT_EQ(MessageOf([&] { Store->LoadFromFile(Dir.filePath(QStringLiteral("absent")), false); }),
              QStringLiteral("OBJECTSTORAGE_LOADFROMFILE_FILENOTEXISTS"));
    EXPECT_EQ(Store->FileName(), Path);
    EXPECT_EQ(Record(1)->Number, 1);
}

TEST_F(StoreFile, OpensAtTheHighestReleaseWhateverTheHeaderSays) {
    for (int headerRelease : {0, 1, 7}) {
        Write(TStoreBuilder(0, headerRelease, 3)
                  .Block(1, 1, cidStream, 0, TStoreBuilder::StreamData("one"))
                  .Block(1, 3, cidStream, 0, TStoreBuilder::StreamData("three"))
                  .Block(1, 2, cidStream, 0, TStoreBuilder::StreamData("two")));
        Open();
        EXPECT_EQ(Store->ReleaseNumber(), 3);
        EXPECT_EQ(Store->ReleaseNumbersAssigned(), 3);
        auto* stream = dynamic_cast<TTestStream*>(Store->GetObjectRef(1, 0));
        Store->LoadResources(stream);
        EXPECT_EQ(QByteArray(static_cast<const char*>(stream->Memory()), stream->Size()),
                  QByteArray("three"));
    }
}

TEST_F(StoreFile, OpeningReadsNoObjectData) {
    Create();
    for (int i = 0; i < 5; ++i) {
        AddRecord(i, QByteArray(10000, 'p'));
    }
    Store->Save(true);
    std::vector<std::pair<int64_t, int64_t>> progress;
    Store = std::make_unique<TFaultyStorage>();
    Store->OnLoadFromFileProgress = [&](TObjectStorage*, int64_t position, int64_t size) {
        progress.emplace_back(position, size);
    };
    Store->LoadFromFile(Path, false);
    for (TObjectStorageItem* item : Store->Catalog()) {
        EXPECT_FALSE(item->Loaded);
        EXPECT_EQ(item->ObjectRef, nullptr);
    }
    ASSERT_EQ(progress.size(), 7u);  // start, header, every block
    EXPECT_EQ(progress.back(), std::make_pair(FileSize(), FileSize()));
}

// ---- write faults

// Every write and every flush of a release save fails in turn (a full disk, a failing device). The
// save raises; the file, opened as the failure left it, holds the previous release or, when the failure
// came after the release was complete, the new one, never anything in between; and the store that saw
// the failure completes the release with its next save.
TEST_F(StoreFile, FailingEveryWriteOfAReleaseSaveKeepsACompleteRelease) {
    for (const bool failFlush : {false, true}) {
        for (int k = 1;; ++k) {
            QFile::remove(Path);
            Create();
            TTestRecord* a = AddRecord(1, QByteArray(5000, 'a'));
            TTestRecord* b = AddRecord(2, QByteArray(9000, 'b'));
            Store->Save(true);
            Change(a, 10);
            Change(b, 20);
            AddRecord(3);
            Store->Faults = TFaults();
            (failFlush ? Store->Faults.FailFlushAt : Store->Faults.FailWriteAt) = k;
            const bool failed = MessageOf([&] { Store->Save(true); }) != QStringLiteral("<no exception>");

            TTestStorage asLeft;
            asLeft.LoadFromFile(CopyOfFile(), true);
            const int release = asLeft.ReleaseNumber();
            ASSERT_TRUE(release == 1 || release == 2) << k;
            auto* record = dynamic_cast<TTestRecord*>(asLeft.GetObjectRef(1, 0));
            asLeft.LoadResources(record);
            EXPECT_EQ(record->Number, release == 1 ? 1 : 10) << k;
            EXPECT_EQ(record->Payload, QByteArray(5000, 'a')) << k;
            EXPECT_EQ(asLeft.Catalog().Count(), release == 1 ? 2 : 3) << k;
            EXPECT_TRUE(failed || release == 2) << k;

            Store->Faults = TFaults();
            Store->Save(true);
            Reopen();
            EXPECT_EQ(Record(1)->Number, 10) << k;
            EXPECT_EQ(Record(2)->Number, 20) << k;
            EXPECT_EQ(Record(2)->Payload, QByteArray(9000, 'b')) << k;
            EXPECT_EQ(Record(3)->Number, 3) << k;
            if (!failed) {
                break;
            }
        }
    }
}

// The same for the commit. The file as a failure leaves it opens at the committed state (a deleted
// object whose deletion mark lies before its older state stays deleted); a failure while free blocks
// are joined, after the commit is complete, is reported and leaves a usable store.
TEST_F(StoreFile, FailingEveryFlushOfACommitLeavesAUsableStore) {
    int reportedAfterCommit = 0;
    for (int k = 1;; ++k) {
        QFile::remove(Path);
        Create();
        TTestRecord* a = AddRecord(1);
        TTestRecord* b = AddRecord(2);
        TTestRecord* c = AddRecord(3);
        Store->Save(true);
        Change(a, 10);
        Store->Save();  // frees the first block: the next one written goes there
        Store->DeleteObject(b).reset();
        Store->Save(true);
        ASSERT_LT(FileBlocks().front().ObjectNumber, 3);
        Change(c, 30);
        Store->Save(true);
        Store->Faults = TFaults();
        Store->Faults.FailFlushAt = k;
        const bool failed = MessageOf([&] { Store->Save(); }) != QStringLiteral("<no exception>");
        if (failed && Store->ReleaseNumbersAssigned() == 1) {
            ++reportedAfterCommit;
        }

        TTestStorage asLeft;
        asLeft.LoadFromFile(CopyOfFile(), true);
        const TObjectStorageItem* deleted = asLeft.Catalog().FindByObjectNumber(2);
        EXPECT_TRUE(deleted == nullptr || deleted->Destroyed || deleted->Current == nullptr) << k;
        auto* third = dynamic_cast<TTestRecord*>(asLeft.GetObjectRef(3, 0));
        asLeft.LoadResources(third);
        EXPECT_EQ(third->Number, 30) << k;

        Store->Faults = TFaults();
        Change(a, 100);
        Store->Save(true);
        Reopen();
        EXPECT_EQ(Record(1)->Number, 100) << k;
        EXPECT_EQ(Record(3)->Number, 30) << k;
        if (!failed) {
            break;
        }
    }
    EXPECT_GT(reportedAfterCommit, 0);
}

TEST_F(StoreFile, AFileOpenForWritingCannotBeOpenedAgain) {
    Create();
    TTestStorage second;
    EXPECT_THROW(second.LoadFromFile(Path, false), EFOpenError);
    EXPECT_THROW(second.LoadFromFile(Path, true), EFOpenError);
    Store.reset();
    Open(true);
    TTestStorage reader;
    EXPECT_NO_THROW(reader.LoadFromFile(Path, true));
    EXPECT_THROW(second.LoadFromFile(Path, false), EFOpenError);
}

TEST_F(StoreFile, ReadOnlyStoresNeverWrite) {
    Write(TStoreBuilder(0, 2, 1)
              .Block(1, 1, cidStream, 0, TStoreBuilder::StreamData("one"))
              .Block(1, 2, cidStream, 0, TStoreBuilder::StreamData("two"))
              .Block(2, 1, cidStream, 0, TStoreBuilder::StreamData("end")));
    const QByteArray before = FileBytes();
    Open(true);
    EXPECT_TRUE(Store->ReadOnly());
    EXPECT_EQ(Store->FreeBlocks().Count(), 1);
    Store->Save();
    EXPECT_EQ(FileBytes(), before);

    // A file without write permission opens read-only.
    Store.reset();
    ASSERT_EQ(::chmod(Path.toLocal8Bit().constData(), 0444), 0);
    Open(false);
    EXPECT_TRUE(Store->ReadOnly());
}

}  // namespace
}  // namespace brv::teststore
