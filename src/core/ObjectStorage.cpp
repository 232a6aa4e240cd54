// The object store file.
//
// Byte layout (all integers little-endian int32 unless noted):
//
//   File header, 20 bytes at offset 0:
//     0  8 bytes  signature of the storage class
//     8           FileVersion: highest object version written
//     12          ReleaseNumber at the last header write (never used when opening)
//     16          ReleaseNumbersAssigned: highest completed release (C)
//   Blocks, one after another up to the end of the file; a block is a 16-byte header and a data area:
//     0           ObjectNumber: 0 = free block, else the object whose state the block holds
//     4           ReleaseNumber: release in which the block was written; 0 in a free block
//     8           Version shl 16 or ClassID (each 0..$7FFF); ClassID 0 marks the object deleted
//     12          Size of the data area, padding included
//     16          data, then zero bytes up to Size
//   Every block the store places ends its data area on a 4096-byte boundary: the first block starts at
//   20 (data at 36), every later one on a page boundary (data 16 bytes after it).
//
// Invariants that keep a project readable after a crash, a power cut or a full disk at any moment:
//   1. A block is free on disk until it is complete: a new block gets a free header first, then its
//      data, then its real header. A short write raises and frees the block again.
//   2. The header's ReleaseNumbersAssigned (C) moves up only after every block of the release is on
//      disk (one flush for the whole release), and moves down (dropping redo history) one release at a
//      time, each before any block of the release above it is freed. So a crash leaves blocks of at most
//      two releases above C (a completed one whose header write was lost, and the open one). Opening
//      turns such blocks into free blocks, and cuts such a block, or a free block, that runs past the
//      end of the file (a crash right after an append).
//      So the blocks of an open release need no flush of their own: whatever part of them reaches the
//      disk, opening drops them. Two writes still wait for a flush: a free block's rest header before
//      the block in front of it is cut short (else the file would continue inside old data), and C
//      moving from 0 (C = 0 keeps every block, so until then each block is flushed data first, header
//      last). The flush after C moves up runs in the background: a power cut right after a release
//      save can lose that release, never damage the file. The commit flushes before it frees anything.
//      This relies on what Linux's journalling file systems (ext4 in its default mode, XFS, btrfs)
//      give: a file grown by appends comes back after a power cut no longer than the part whose pages
//      were written, and pages reach the disk whole.
//   3. The commit save frees old states before it renumbers the kept blocks to release 1 and writes
//      the header last; every intermediate file opens at the committed state.
//   4. The compact copy is written to "<name>.$$$", flushed, and renamed over the target; the previous
//      file stays beside it as "<name>.bak" (a hard link, or a rename undone on failure), so a
//      complete file exists under the name at every moment. The directory is synced after the rename.
//   5. Opening reads the block headers one after another, and nothing else, before it writes anything; it
//      refuses a file whose headers no writer or crash leaves (a block three releases above C, a block in
//      use without a release, an empty free block, an object with two classes or two blocks in one
//      release, objects the storage class cannot take, a block claiming to run past the end of the file
//      with a chain of completed blocks behind it) with the file left as it is. No
//      checksum guards the headers, so damage that reads as a crash's state (a block one or two releases
//      above C, C too low by one or two) is repaired as such, and a size damaged into reaching over the
//      blocks behind it onto another header is taken as it stands: those blocks are then data of that
//      block, since nothing in the headers tells them from data (looking into data areas for headers
//      would refuse sound projects whose data looks like them, and read much of a large file). Any such
//      file is meant to open, and to go on opening after saves, with every object it showed kept, or to
//      be refused (the damage test flips every header bit of a small project).
//   6. Closing a file leaves a copy of its header and of its block headers, the header index, in the user's
//      cache (ObjectStorage.HeaderIndex.h), naming the file's identity (device, inode, size, change times):
//      opening takes the headers from it, with the same checks and repairs, only for a file of that very
//      identity, and a store that may write removes it before anything is written. An index that a crash
//      or another writer leaves behind thus never names the file as it is then.
//   A store that is not Durable (a work file, deleted unless it is handed over) forces nothing to disk:
//   its writes keep the order above in the system's cache, which a killed process leaves as it is, and only
//   a power cut can lose them, from a file that is not yet the user's. Making it durable, or moving it
//   into place (MoveToFile), forces the whole file to disk first; the compact copy is always forced.
//
// States of a store (the operation that moves between them):
//
//   no file --Create(name)/LoadFromFile--> completed release (ReleaseNumber = C, not Modified)
//   completed --AddObject/Invalidate/DeleteObject--> changed (Modified)
//   changed --Save(False)/FreeResources/AddObjectRelease--> open release (ReleaseNumber = C + 1)
//   changed/open --Save(True)--> completed (C := ReleaseNumber)
//   changed/open --Undo--> completed (the open release's blocks are freed)
//   completed --Undo/ReleaseNumber:=--> moved back (ReleaseNumber < C; redo possible)
//   moved back --any write--> open release (redo history freed first)
//   any --Save()--> committed (release 1, one block per living object)
//   any --SaveToFile--> committed, on the compact copy
//   any --Clear--> no file
#include "core/ObjectStorage.h"

#include "core/ObjectStorage.HeaderIndex.h"
#include "dunmarro/maindefs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace brv {

namespace {

constexpr int64_t kMaxInt32 = 2147483647;

// Trace lines cost their formatting only when trace logging is on; a text of several lines is written as
// that many log lines.
template <typename F>
void Trace(F&& text) {
    if (DebugLevel.load() <= 0) {
        for (const QString& line : text().split(QLatin1Char('\n'))) {
            WriteLog(line, 0);
        }
    }
}

QString BoolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString BlockText(const TObjectStorageReleaseItem& b) {
    return QStringLiteral("ObjectNumber=%1 ReleaseNumber=%2 ClassID=%3 Size=%4 Position=%5")
        .arg(b.ObjectNumber)
        .arg(b.ReleaseNumber)
        .arg(b.ClassID)
        .arg(b.Size)
        .arg(b.Position);
}

QString ItemText(const TObjectStorageItem& item) {
    return QStringLiteral("ObjectNumber=%1 ClassID=%2 <%3>")
        .arg(item.ObjectNumber)
        .arg(item.ClassID)
        .arg(item.ObjectRef ? item.ObjectRef->ClassName() : QStringLiteral("nil"));
}

// The file name with its extension replaced (or added).
QString ChangeFileExt(const QString& fileName, const QString& extension) {
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? fileName.left(dot) : fileName) + extension;
}

bool FileExists(const QString& fileName) {
    struct stat st;
    return ::lstat(fileName.toLocal8Bit().constData(), &st) == 0;
}

void CheckOS(int result) {
    if (result != 0) {
        RaiseLastOSError(errno);
    }
}

// A block header as it is on disk; written in one piece so that no crash leaves half of one.
struct TBlockHeader {
    int32_t ObjectNumber;
    int32_t ReleaseNumber;
    int32_t VersionClassID;
    int32_t Size;
};
static_assert(sizeof(TBlockHeader) == 16);

void WriteZeros(TStream& stream, int64_t count) {
    static const char zeros[65536] = {};
    while (count > 0) {
        const int64_t n = std::min<int64_t>(count, sizeof zeros);
        stream.WriteBuffer(zeros, n);
        count -= n;
    }
}

// The block of the highest release not above release (the first of equal ones), or nil.
TObjectStorageReleaseItem* BlockAtRelease(const TObjectStorageReleaseList& list, int release) {
    TObjectStorageReleaseItem* found = nullptr;
    for (int i = 0; i < list.Count(); ++i) {
        TObjectStorageReleaseItem* b = list.Get(i);
        if (b != nullptr && b->ReleaseNumber <= release &&
            (found == nullptr || b->ReleaseNumber > found->ReleaseNumber)) {
            found = b;
        }
    }
    return found;
}

Exception InvalidField(const char* what, int64_t value, int64_t position) {
    return Exception(QStringLiteral("Invalid %1 %2 at %3").arg(QLatin1String(what)).arg(value).arg(position));
}

// The block header at offset at; false when the file ends inside it.
bool ReadBlockHeader(TFileStreamEx& stream, int64_t at, int64_t fileSize, TBlockHeader& header) {
    if (at + TObjectStorage::kBlockHeaderSize > fileSize) {
        return false;
    }
    if (stream.ReadAt(at, &header, sizeof header) != sizeof header) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    return true;
}

// What a block header says by the rules that every header the store writes, and every state a crash leaves,
// follows. C is the last completed release the file's header names (0: none, and every block counts as
// completed). A header that breaks a rule raises the error naming the rule, the value and the data position.
enum class TBlockKind { Free, Completed, Uncompleted };

TBlockKind ClassifyBlock(const TObjectStorageReleaseItem& block, int C) {
    const auto invalid = [&](const char* what, int64_t value) {
        return InvalidField(what, value, block.Position);
    };
    if (block.ObjectNumber < 0) {
        throw invalid("ObjectNumber", block.ObjectNumber);
    }
    if (block.ReleaseNumber < 0) {
        throw invalid("ReleaseNumber", block.ReleaseNumber);
    }
    if (block.Version > 0x7FFF) {
        throw invalid("Version", block.Version);
    }
    if (block.ClassID > 0x7FFF) {
        throw invalid("ClassID", block.ClassID);
    }
    if (block.Size < 0) {
        throw invalid("Size", block.Size);
    }
    const bool free = block.ObjectNumber == 0;
    if (free && (block.ReleaseNumber != 0 || block.ClassID != 0 || block.Version != 0)) {
        throw Exception(QStringLiteral("Not valid free block at LoadFromFile()"));
    }
    // The store writes no block in use outside a release, and no empty free block (its header would end
    // where the next one begins): such headers are read from inside another block's data.
    if (!free && block.ReleaseNumber == 0) {
        throw invalid("ReleaseNumber", 0);
    }
    if (free && block.Size == 0) {
        throw invalid("Size", 0);
    }
    // A release save writes into the release after the last completed one, and names it completed in the
    // header only once the blocks of the release before are on disk: a crash can leave at most two
    // releases above C (the later one open, the other completed but not yet named). Dropping the releases
    // above the current one gives them up one at a time from the top.
    if (C > 0 && block.ReleaseNumber > int64_t(C) + 2) {
        throw invalid("ReleaseNumber", block.ReleaseNumber);
    }
    if (free) {
        return TBlockKind::Free;
    }
    return C > 0 && block.ReleaseNumber > C ? TBlockKind::Uncompleted : TBlockKind::Completed;
}

// The block header found at offset at as a record (Position is its data area's offset).
void DecodeBlock(const TBlockHeader& header, int64_t at, TObjectStorageReleaseItem& block) {
    block.ObjectNumber = header.ObjectNumber;
    block.ReleaseNumber = header.ReleaseNumber;
    block.Version = static_cast<int>(static_cast<uint32_t>(header.VersionClassID) >> 16);
    block.ClassID = header.VersionClassID & 0xFFFF;
    block.Size = header.Size;
    block.Position = at + TObjectStorage::kBlockHeaderSize;
}

// The block header at offset at as a record; false when the file ends inside it.
bool ReadBlock(TFileStreamEx& stream, int64_t at, int64_t fileSize, TObjectStorageReleaseItem& block) {
    TBlockHeader header;
    if (!ReadBlockHeader(stream, at, fileSize, header)) {
        return false;
    }
    DecodeBlock(header, at, block);
    return true;
}

// Whether the blocks that follow one another from offset at (a page start) up to the end of the file, each
// sound by the header rules and placed as the store places blocks (its data area ending on a page), include
// a block of a completed release. Such a chain behind a block that claims to run past the end of the file
// tells a size damaged into reaching over the rest of the file from a block cut short by a crash while
// appended: a crash leaves nothing behind the appended block, and what it left of the block's data does not
// chain up to the end of the file.
bool CompletedBlocksFollow(TFileStreamEx& stream, int64_t at, int64_t fileSize, int C) {
    bool completed = false;
    while (at < fileSize) {
        TObjectStorageReleaseItem block;
        if (!ReadBlock(stream, at, fileSize, block)) {
            return false;
        }
        const int64_t end = block.Position + block.Size;
        try {
            completed = ClassifyBlock(block, C) == TBlockKind::Completed || completed;
        } catch (const Exception&) {
            return false;
        }
        if (end > fileSize || end % TObjectStorage::kPageSize != 0 || block.Size == 0) {
            return false;
        }
        at = end;
    }
    return completed;
}

// Reading the block headers one after the other is a chain of dependent reads: a header's position is known
// only once the header before it has been read, and on a cold file each costs a disk round trip. A project
// store repeats block sizes (an object is rewritten at about its old size, and blocks are padded to pages),
// so the headers ahead are asked for where the last block's stride puts them, many at a time, while the
// walk reads the one it needs. A wrong guess costs one page read in the background and nothing else. Pages
// already in memory when the walk began are not asked for, so that a cached open makes no extra calls. The
// kernel's own read-ahead is off meanwhile: it would read the data behind each header, which opening never
// needs.
class THeaderReadAhead {
public:
    THeaderReadAhead(int AHandle, int64_t AFileSize) : FHandle(AHandle) {
        ::posix_fadvise(FHandle, 0, 0, POSIX_FADV_RANDOM);
        const long page = ::sysconf(_SC_PAGESIZE);
        FPageSize = page > 0 ? page : 4096;
        // Which pages the system holds: a map of the file that is never touched, only asked about.
        if (AFileSize > 0) {
            void* map = ::mmap(nullptr, static_cast<size_t>(AFileSize), PROT_READ, MAP_SHARED, FHandle, 0);
            if (map != MAP_FAILED) {
                FResident.resize(static_cast<size_t>((AFileSize + FPageSize - 1) / FPageSize));
                if (::mincore(map, static_cast<size_t>(AFileSize), FResident.data()) != 0) {
                    FResident.clear();
                }
                ::munmap(map, static_cast<size_t>(AFileSize));
            }
        }
    }
    ~THeaderReadAhead() { ::posix_fadvise(FHandle, 0, 0, POSIX_FADV_NORMAL); }
    THeaderReadAhead(const THeaderReadAhead&) = delete;
    THeaderReadAhead& operator=(const THeaderReadAhead&) = delete;

    // The walk is at the header at AAt of a block whose next header is at ANext.
    void Advance(int64_t AAt, int64_t ANext, int64_t AFileSize) {
        const int64_t stride = ANext - AAt;
        if (stride <= 0) {
            return;
        }
        if (stride != FStride || FAhead < ANext) {
            FStride = stride;
            FAhead = ANext;
        }
        // Keeps kDepth guesses in flight; with an unchanged stride each step adds one.
        const int64_t limit = std::min(AFileSize, ANext + kDepth * stride);
        while (FAhead + stride < limit) {
            FAhead += stride;
            if (!Resident(FAhead)) {
                ::posix_fadvise(FHandle, FAhead, TObjectStorage::kBlockHeaderSize, POSIX_FADV_WILLNEED);
            }
        }
    }

private:
    bool Resident(int64_t AOffset) const {
        const auto first = static_cast<size_t>(AOffset / FPageSize);
        const auto last = static_cast<size_t>((AOffset + TObjectStorage::kBlockHeaderSize - 1) / FPageSize);
        return last < FResident.size() && (FResident[first] & 1) != 0 && (FResident[last] & 1) != 0;
    }

    static constexpr int64_t kDepth = 64;
    int FHandle;
    int64_t FPageSize = 4096;
    std::vector<unsigned char> FResident;  // of each page of the file when the walk began; empty: unknown
    int64_t FStride = 0;
    int64_t FAhead = 0;  // the furthest header position asked for
};

static_assert(TStoreHeaderIndex::kFileHeaderSize == TObjectStorage::kHeaderSize &&
              TStoreHeaderIndex::kBlockHeaderSize == sizeof(TBlockHeader));

// Where the walk over the blocks takes their headers from: the file, one header at a time behind the
// read-ahead, or a header index that holds a copy of the headers of this very state of the file, in file
// order from offset 20. A header the index does not hold at the position asked for is read from the file.
class THeaderSource {
public:
    THeaderSource(TFileStreamEx& AStream, int64_t AFileSize, const TStoreHeaderIndex* AIndex)
        : FStream(AStream), FFileSize(AFileSize), FIndex(AIndex) {
        if (FIndex == nullptr) {
            FReadAhead.emplace(AStream.Handle(), AFileSize);
        }
    }

    // The 16 bytes of the block header at AAt as they are in the file; false when the file ends inside it.
    bool ReadRaw(int64_t AAt, TBlockHeader& AHeader) {
        if (FIndex != nullptr && FNext < FIndex->Count() && AAt == FNextAt) {
            std::memcpy(&AHeader, FIndex->BlockHeader(FNext++), sizeof AHeader);
            FNextAt = AAt + TObjectStorage::kBlockHeaderSize + AHeader.Size;
            return true;
        }
        if (!ReadBlockHeader(FStream, AAt, FFileSize, AHeader)) {
            return false;
        }
        if (FReadAhead) {
            FReadAhead->Advance(AAt, AAt + TObjectStorage::kBlockHeaderSize + AHeader.Size, FFileSize);
        }
        return true;
    }
    // The same as a record.
    bool Read(int64_t AAt, TObjectStorageReleaseItem& ABlock) {
        TBlockHeader header;
        if (!ReadRaw(AAt, header)) {
            return false;
        }
        DecodeBlock(header, AAt, ABlock);
        return true;
    }

private:
    TFileStreamEx& FStream;
    const int64_t FFileSize;
    const TStoreHeaderIndex* FIndex;
    int64_t FNext = 0;
    int64_t FNextAt = TObjectStorage::kHeaderSize;
    std::optional<THeaderReadAhead> FReadAhead;
};

// The header index of the file AFileName, open as AStream, when it describes the file as it is now. A store
// that may write removes the index file, used or not, before it writes anything: from then on only closing
// the file writes one again, so no crash can leave an index behind a change.
bool OpenHeaderIndex(const QString& AFileName, TFileStreamEx& AStream, int64_t AFileSize, bool AReadOnly,
                     TStoreHeaderIndex& AIndex) {
    const QString indexFile = TStoreHeaderIndex::IndexFileName(AFileName);
    if (indexFile.isEmpty()) {
        return false;
    }
    TStoreFileIdentity identity;
    bool use = AIndex.Load(indexFile) && TStoreFileIdentity::Of(AStream.Handle(), identity) &&
               identity == AIndex.Identity && identity.Size == AFileSize;
    if (!AReadOnly && ::unlink(QFile::encodeName(indexFile).constData()) != 0 && errno != ENOENT) {
        use = false;
    }
    Trace([&] {
        return QStringLiteral("Header index %1: %2")
            .arg(indexFile, use ? QStringLiteral("used") : QStringLiteral("not used"));
    });
    return use;
}

// A file of fewer blocks opens about as fast from its own headers as from an index: it gets none, and its
// closing neither writes one nor waits for the clock to pass its last change.
constexpr int64_t kMinIndexedBlocks = 64;

// The header and the block headers of the file open as AStream, whose identity AIndex holds, read as opening
// reads them, into AIndex; false when the blocks do not follow one another exactly to the end of the file,
// or are too few to be worth an index.
bool ReadHeaderIndex(TFileStreamEx& AStream, TStoreHeaderIndex& AIndex) {
    const int64_t size = AIndex.Identity.Size;
    if (size < TObjectStorage::kHeaderSize ||
        AStream.ReadAt(0, AIndex.FileHeader.data(), TObjectStorage::kHeaderSize) !=
            TObjectStorage::kHeaderSize) {
        return false;
    }
    THeaderSource headers(AStream, size, nullptr);
    int64_t at = TObjectStorage::kHeaderSize;
    while (at < size) {
        TBlockHeader header;
        if (!headers.ReadRaw(at, header) || header.Size < 0) {
            return false;
        }
        AIndex.AddBlockHeader(&header);
        at += TObjectStorage::kBlockHeaderSize + header.Size;
    }
    return at == size && AIndex.Count() >= kMinIndexedBlocks;
}

// Checks of the blocks found against each other, before opening changes anything: an object keeps its
// class id in every block but its deletion marks, and has one block per release. They use what the walk
// over the headers read, and nothing inside any data area.
void CheckBlocks(const std::vector<std::unique_ptr<TObjectStorageReleaseItem>>& blocks) {
    QHash<int, int> classes;
    QSet<int64_t> releases;
    for (const auto& block : blocks) {
        if (block->ObjectNumber == 0) {
            continue;
        }
        const int64_t key = (int64_t(block->ObjectNumber) << 32) | uint32_t(block->ReleaseNumber);
        if (releases.contains(key)) {
            throw InvalidField("ReleaseNumber", block->ReleaseNumber, block->Position);
        }
        releases.insert(key);
        if (block->ClassID != 0) {
            if (classes.value(block->ObjectNumber, block->ClassID) != block->ClassID) {
                throw InvalidField("ClassID", block->ClassID, block->Position);
            }
            classes.insert(block->ObjectNumber, block->ClassID);
        }
    }
}

// What the walk over a file's block headers found: the blocks in file order, those of releases above the
// last completed one (to be freed in the file once all is checked), the start of a last block to cut off
// (or -1), and the highest version, release and object number.
struct TBlockWalk {
    std::vector<std::unique_ptr<TObjectStorageReleaseItem>> Blocks;
    std::vector<TObjectStorageReleaseItem*> Uncompleted;
    int64_t CutAt = -1;
    int MaxVersion = 0;
    int MaxRelease = 0;
    int MaxObject = 0;
};

// The walk from AFirst over the block headers of a file of AFileSize whose last completed release is C. A
// block of a release above C becomes a free block; only a free block or one of such a release, appended
// last, may be cut short. AProgress hears each position reached.
TBlockWalk WalkBlocks(THeaderSource& AHeaders, TFileStreamEx& AStream, int64_t AFirst, int64_t AFileSize, int C,
                      const std::function<void(int64_t)>& AProgress) {
    TBlockWalk walk;
    int64_t P = AFirst;
    while (P < AFileSize) {
        auto block = std::make_unique<TObjectStorageReleaseItem>();
        if (!AHeaders.Read(P, *block)) {
            throw Exception(QStringLiteral("EOF unexpected at read header"));
        }
        const TBlockKind kind = ClassifyBlock(*block, C);
        const bool free = kind == TBlockKind::Free;
        const bool open = kind == TBlockKind::Uncompleted;
        const int64_t end = block->Position + block->Size;
        if (end > AFileSize || (open && end == AFileSize)) {
            // Only a free block or one of a release above C can be cut short, and only as appended: its
            // data area ends on a page, and no chain of blocks of a completed release follows it.
            if (end > AFileSize && ((!free && !open) || end % TObjectStorage::kPageSize != 0)) {
                throw Exception(QStringLiteral("EOF unexpected at read data block"));
            }
            for (int64_t at = (P / TObjectStorage::kPageSize + 1) * TObjectStorage::kPageSize; at < AFileSize;
                 at += TObjectStorage::kPageSize) {
                if (CompletedBlocksFollow(AStream, at, AFileSize, C)) {
                    throw InvalidField("Size", block->Size, block->Position);
                }
            }
            walk.CutAt = P;
            break;
        }
        if (open) {
            *block = TObjectStorageReleaseItem{0, 0, 0, 0, block->Size, block->Position};
            walk.Uncompleted.push_back(block.get());
        }
        P = end;
        walk.MaxVersion = std::max(walk.MaxVersion, block->Version);
        walk.MaxRelease = std::max(walk.MaxRelease, block->ReleaseNumber);
        walk.MaxObject = std::max(walk.MaxObject, block->ObjectNumber);
        walk.Blocks.push_back(std::move(block));
        AProgress(P);
    }
    return walk;
}

// The blocks go to the free list (object number 0) or to their object in the catalogue, made at its first
// block, in file order.
void SortBlocks(std::vector<std::unique_ptr<TObjectStorageReleaseItem>>& ABlocks, TObjectStorageReleaseList& AFree,
                TObjectStorageList& ACatalog) {
    QHash<int, TObjectStorageItem*> items;
    for (auto& block : ABlocks) {
        if (block->ObjectNumber == 0) {
            AFree.Add(std::move(block));
            continue;
        }
        TObjectStorageItem*& item = items[block->ObjectNumber];
        if (item == nullptr) {
            auto created = std::make_unique<TObjectStorageItem>();
            created->ObjectNumber = block->ObjectNumber;
            created->ClassID = block->ClassID;
            created->Loaded = false;
            created->Modified = false;
            item = created.get();
            ACatalog.Add(std::move(created));
        }
        if (item->ClassID == 0) {
            item->ClassID = block->ClassID;
        }
        item->Release.Add(std::move(block));
    }
}

}  // namespace

int64_t PaddedBlockSize(int64_t P, int64_t N) {
    const int64_t R = (P % TObjectStorage::kPageSize + N) % TObjectStorage::kPageSize;
    return R > 0 ? N + TObjectStorage::kPageSize - R : N;
}

// ---- lists

int TObjectStorageReleaseList::Add(std::unique_ptr<TObjectStorageReleaseItem> Item) {
    FList.push_back(std::move(Item));
    return Count() - 1;
}

std::unique_ptr<TObjectStorageReleaseItem> TObjectStorageReleaseList::Extract(
    TObjectStorageReleaseItem* Item) {
    const int index = IndexOf(Item);
    if (index < 0) {
        return nullptr;
    }
    std::unique_ptr<TObjectStorageReleaseItem> item = std::move(FList[static_cast<size_t>(index)]);
    FList.erase(FList.begin() + index);
    return item;
}

int TObjectStorageReleaseList::IndexOf(const TObjectStorageReleaseItem* Item) const {
    for (int i = 0; i < Count(); ++i) {
        if (FList[static_cast<size_t>(i)].get() == Item) {
            return i;
        }
    }
    return -1;
}

void TObjectStorageReleaseList::Pack() {
    std::erase(FList, nullptr);
}

void TObjectStorageReleaseList::SortByPosition() {
    std::sort(FList.begin(), FList.end(),
              [](const auto& a, const auto& b) { return a->Position < b->Position; });
}

TObjectStorageItem::~TObjectStorageItem() {
    Release.Clear();
    ObjectRef.reset();
}

int TObjectStorageList::Add(std::unique_ptr<TObjectStorageItem> AItem) {
    FList.push_back(std::move(AItem));
    return Count() - 1;
}

void TObjectStorageList::Pack() {
    std::erase(FList, nullptr);
}

TObjectStorageItem* TObjectStorageList::FindByObjectNumber(int AValue) const {
    for (const auto& item : FList) {
        if (item && item->ObjectNumber == AValue) {
            return item.get();
        }
    }
    return nullptr;
}

TObjectStorageItem* TObjectStorageList::FindByObjectRef(const TStoredObject* AObject) const {
    if (AObject == nullptr) {
        return nullptr;
    }
    for (const auto& item : FList) {
        if (item && item->ObjectRef.get() == AObject) {
            return item.get();
        }
    }
    return nullptr;
}

// ---- cancellable operations

void TObjectStorage::Cancel() {
    // Only a running cancellable operation can be stopped; a cancel outside one would otherwise stay
    // pending and stop the next compact copy after its first block.
    if (FCancelLevel > 0 && !FCanceling) {
        FCanceling = true;
    }
}

// ---- creation, opening, closing

TObjectStorage::TObjectStorage(const TSignature& ASignature) : FSignature(ASignature) {}

TObjectStorage::TObjectStorage(const TSignature& ASignature, const QString& AFileName)
    : FSignature(ASignature) {
    OpenOrCreate(AFileName);
}

TObjectStorage::~TObjectStorage() {
    CloseFile();
    FCurrentObject = nullptr;
    FCatalog.Clear();
    FFreeBlocks.Clear();
}

void TObjectStorage::OpenOrCreate(const QString& AFileName) {
    if (FileExists(AFileName)) {
        LoadFromFile(AFileName, false);
        return;
    }
    FFileName = AFileName;
    std::unique_ptr<TFileStreamEx> stream = CreateFileStream(AFileName, fmCreate);
    LockFile(*stream, false);
    FStream = std::move(stream);
    WriteHeader(*FStream);
    FIndexOnClose = true;
}

// One writer or any number of readers per file, across processes and within one: a project open for
// writing cannot be opened a second time. The lock goes with the file's handle.
void TObjectStorage::LockFile(TFileStreamEx& AStream, bool AShared) {
    if (::flock(AStream.Handle(), (AShared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(QFileInfo(AStream.FileName()).absoluteFilePath(), SysErrorMessage(errno)));
    }
}

std::unique_ptr<TFileStreamEx> TObjectStorage::CreateFileStream(const QString& AFileName, uint16_t Mode) {
    return std::make_unique<TFileStreamEx>(AFileName, Mode);
}

TFileStreamEx& TObjectStorage::Stream() {
    if (!FStream) {
        throw Exception(QStringLiteral("TObjectStorage: no file open"));
    }
    return *FStream;
}

int64_t TObjectStorage::GetFileSize() const {
    return FStream ? FStream->Size() : 0;
}

void TObjectStorage::Clear() {
    Trace([] { return QStringLiteral("TObjectStorage.Clear() >>>"); });
    CloseFile();
    FCurrentObject = nullptr;
    FCatalog.Clear();
    FFreeBlocks.Clear();
    FFileVersion = 0;
    FReleaseNumber = 0;
    FReleaseNumbersAssigned = 0;
    FObjectNumbersAssigned = 0;
    FModified = false;
    FPackFailure = nullptr;
    FDurable = true;
    Trace([] { return QStringLiteral("TObjectStorage.Clear() <<<"); });
}

void TObjectStorage::CloseFile() {
    // A work file that is not durable is deleted unless it is handed over; it leaves no index.
    if (FStream && FIndexOnClose && FDurable) {
        WriteHeaderIndex();
    }
    FIndexOnClose = false;
    FOpenedIndex.reset();
    FStream.reset();
}

void TObjectStorage::WriteHeaderIndex() noexcept {
    try {
        TFileStreamEx& stream = *FStream;
        // Blocks still on their way into the file would change it behind the index.
        stream.WaitWritten();
        const QString indexFile = TStoreHeaderIndex::IndexFileName(FFileName);
        const int handle = stream.Handle();
        TStoreHeaderIndex index;
        TStoreFileIdentity named;
        TStoreFileIdentity after;
        // A file that has not changed since it was opened through an index is what that index describes.
        const bool unchanged = FOpenedIndex && TStoreFileIdentity::Of(handle, index.Identity) &&
                               index.Identity == FOpenedIndex->Identity;
        if (unchanged) {
            index = std::move(*FOpenedIndex);
        }
        // The name must still give this file (a compact copy takes it before the store closes the file), and
        // the file must not change while its headers are read.
        const bool written = !indexFile.isEmpty() && TStoreFileIdentity::Of(handle, index.Identity) &&
                             TStoreFileIdentity::OfName(FFileName, named) && named == index.Identity &&
                             (unchanged || ReadHeaderIndex(stream, index)) &&
                             TStoreFileIdentity::Of(handle, after) && after == index.Identity &&
                             TStoreHeaderIndex::ChangesWillShow(handle, after) && index.Save(indexFile);
        Trace([&] {
            return QStringLiteral("Header index %1: %2")
                .arg(indexFile, written ? QStringLiteral("written") : QStringLiteral("not written"));
        });
    } catch (const std::exception& e) {
        Trace([&] {
            return QStringLiteral("Header index not written: %1").arg(QString::fromLocal8Bit(e.what()));
        });
    } catch (...) {
        Trace([] { return QStringLiteral("Header index not written"); });
    }
}

void TObjectStorage::SyncFile() {
    if (FDurable) {
        Stream().Flush();
    }
}

void TObjectStorage::SyncFileAsync() {
    if (FDurable) {
        Stream().FlushAsync();
    }
}

void TObjectStorage::SetDurable(bool Value) {
    const bool forceNow = Value && !FDurable && FStream;
    // Durable before the flush: a flush that fails leaves the writes to be forced by the next one.
    FDurable = Value;
    if (forceNow) {
        // Whatever the file went through while it was not durable, it is now on disk as it is: a sound
        // file at a completed or an open release, the state every durable write starts from.
        FStream->Flush();
        SyncDirectory(FFileName);
    }
}

void TObjectStorage::SyncDirectory(const QString& AFileName) {
    // Until the folder is on disk the new name may not be: a failure leaves the file as exposed to a power
    // cut as before the save, so the save is not done.
    const QByteArray dir = QFileInfo(AFileName).absolutePath().toLocal8Bit();
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        RaiseLastOSError(errno);
    }
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // EINVAL: a file system that cannot sync a folder, where there is nothing more to wait for.
    if (synced != 0 && error != EINVAL) {
        RaiseLastOSError(error);
    }
}

void TObjectStorage::WriteHeader(TStream& AStream) {
    Trace([] { return QStringLiteral("TObjectStorage.WriteHeader() >>>"); });
    QElapsedTimer lap;
    lap.start();
    char header[kHeaderSize];
    const int32_t values[3] = {FFileVersion, FReleaseNumber, FReleaseNumbersAssigned};
    std::memcpy(header, FSignature.data(), 8);
    std::memcpy(header + 8, values, sizeof values);
    AStream.SetPosition(0);
    AStream.WriteBuffer(header, kHeaderSize);
    if (FStream) {
        SyncFile();
    }
    Trace([&] { return QStringLiteral("TObjectStorage.WriteHeader() <<< Lap=%1").arg(lap.elapsed()); });
}

void TObjectStorage::CheckFileObjects() {}

void TObjectStorage::ReadHeader(TStream& AStream) {
    if (AStream.Size() == 0) {
        return;
    }
    AStream.SetPosition(0);
    TSignature signature;
    AStream.ReadBuffer(signature.data(), 8);
    int32_t values[3];
    AStream.ReadBuffer(values, sizeof values);
    FFileVersion = values[0];
    FReleaseNumber = values[1];
    FReleaseNumbersAssigned = values[2];
    if (signature != FSignature) {
        WriteLog(QStringLiteral("OBJECTSTORAGE File %1 INVALID FILETYPE").arg(FFileName), 0);
        throw EInvalidFileType(FFileName);
    }
}

void TObjectStorage::OpenFile(const QString& AFileName, bool AReadOnly) {
    FFileName = AFileName;
    struct stat st;
    FReadOnly =
        AReadOnly || (::stat(AFileName.toLocal8Bit().constData(), &st) == 0 && (st.st_mode & S_IWUSR) == 0);
    std::unique_ptr<TFileStreamEx> opened =
        CreateFileStream(AFileName, FReadOnly ? fmOpenRead : fmOpenReadWrite);
    LockFile(*opened, FReadOnly);
    FStream = std::move(opened);
    FFileSize = FStream->Size();
}

void TObjectStorage::ReadOpenedHeader(const std::array<char, kHeaderSize>* AIndexHeader) {
    if (AIndexHeader != nullptr) {
        TMemoryStream header;
        header.WriteBuffer(AIndexHeader->data(), kHeaderSize);
        ReadHeader(header);
    } else {
        ReadHeader(*FStream);
    }
}

void TObjectStorage::RepairInterruptedSave(const std::vector<TObjectStorageReleaseItem*>& AUncompleted,
                                           int64_t ACutAt, int ACompleted, int AMaxRelease) {
    for (TObjectStorageReleaseItem* block : AUncompleted) {
        WriteFreeBlock(block);
    }
    if (ACutAt >= 0) {
        FStream->SetSize(ACutAt);
        SyncFile();
    }
    // The store goes on from the highest release found. A header that names another one (a commit cut short
    // before its header, after its blocks were renumbered) would make the next opening take a release cut
    // short later for a completed one: the header follows the file first.
    if (ACompleted != AMaxRelease) {
        WriteHeaderField(16, AMaxRelease);
        SyncFile();
    }
}

void TObjectStorage::LoadFromFile(const QString& AFileName, bool AReadOnly) {
    Trace([&] { return QStringLiteral("TObjectStorage.LoadFromFile(FileName=%1) >>>").arg(AFileName); });
    QElapsedTimer lap;
    lap.start();
    TCancelScope cancel(*this);
    if (!FileExists(AFileName)) {
        throw Exception(QStringLiteral("OBJECTSTORAGE_LOADFROMFILE_FILENOTEXISTS"));
    }
    Clear();
    OpenFile(AFileName, AReadOnly);
    TFileStreamEx& stream = *FStream;
    // A header index that describes the file as it is now gives the headers that the walk below would read.
    TStoreHeaderIndex index;
    const bool indexed = OpenHeaderIndex(AFileName, stream, FFileSize, FReadOnly, index);
    const auto progress = [&](int64_t position) {
        if (OnLoadFromFileProgress) {
            OnLoadFromFileProgress(this, position, FFileSize);
        }
    };
    progress(0);
    ReadOpenedHeader(indexed ? &index.FileHeader : nullptr);
    const int64_t first = FFileSize == 0 ? 0 : kHeaderSize;
    progress(first);

    // Opening writes nothing before every block header has been read and checked against the file. It
    // then repairs only what a crash leaves: blocks of releases above the last completed one (C), and a
    // last block, free or of such a release, whose data area the file does not reach yet (a crash right
    // after an append). A header that fits neither a sound file nor those states refuses the file
    // as it is: recovery never frees or cuts what it cannot tell from garbage.
    const int C = FReleaseNumbersAssigned;
    if (C < 0) {
        throw InvalidField("ReleaseNumber", C, 16);
    }
    THeaderSource headers(stream, FFileSize, indexed ? &index : nullptr);
    TBlockWalk walk = WalkBlocks(headers, stream, first, FFileSize, C, progress);
    const int maxRelease = walk.MaxRelease;
    CheckBlocks(walk.Blocks);
    FFileVersion = walk.MaxVersion;
    FReleaseNumber = maxRelease;
    FReleaseNumbersAssigned = maxRelease;
    FObjectNumbersAssigned = walk.MaxObject;
    SortBlocks(walk.Blocks, FFreeBlocks, FCatalog);
    try {
        CheckFileObjects();
    } catch (...) {
        FCatalog.Clear();
        FFreeBlocks.Clear();
        throw;
    }
    if (!FReadOnly) {
        RepairInterruptedSave(walk.Uncompleted, walk.CutAt, C, maxRelease);
    }
    SetRelease(maxRelease);
    if (!FReadOnly) {
        RemoveLeftoverCopy(AFileName);
    }
    // A read-only store leaves the file as the index it used describes it.
    FIndexOnClose = !(FReadOnly && indexed);
    if (indexed && !FReadOnly) {
        FOpenedIndex = std::make_unique<TStoreHeaderIndex>(std::move(index));
    }
    Trace([&] {
        return QStringLiteral("TObjectStorage.LoadFromFile(FileName=%1) <<< Lap=%2 UnAlignedBlocks")
            .arg(AFileName)
            .arg(lap.elapsed());
    });
}

// ---- blocks

std::unique_ptr<TObjectStorageReleaseItem> TObjectStorage::GetFreeBlock(int64_t Size) {
    Trace([&] { return QStringLiteral("TObjectStorage.GetFreeBlock(Size=%1) >>>").arg(Size); });
    TFileStreamEx& stream = Stream();
    // A file opened empty has no header yet; blocks must not take its place.
    if (stream.Size() < kHeaderSize) {
        WriteHeader(stream);
    }
    TObjectStorageReleaseItem* best = nullptr;
    int64_t bestPadded = 0;
    for (int i = 0; i < FFreeBlocks.Count(); ++i) {
        TObjectStorageReleaseItem* b = FFreeBlocks.Get(i);
        if (b == nullptr || b->Position % kPageSize < kBlockHeaderSize) {
            continue;
        }
        const int64_t padded = PaddedBlockSize(b->Position, Size);
        if (b->Size >= padded && (best == nullptr || b->Size < best->Size)) {
            best = b;
            bestPadded = padded;
        }
    }
    std::unique_ptr<TObjectStorageReleaseItem> result;
    if (best != nullptr) {
        Trace([&] {
            return QStringLiteral("Found FreeBlock at %1 Size=%2").arg(best->Position).arg(best->Size);
        });
        // A rest of a header and no data would be an empty free block, which opening refuses as damage
        // (blocks of a file placed on pages never leave one): the block then goes whole as well.
        if (best->Size <= bestPadded + kBlockHeaderSize) {
            result = FFreeBlocks.Extract(best);
        } else {
            // Split: the front becomes the new block, the rest stays free behind a header of its own.
            TObjectStorageReleaseItem rest{0,
                                           0,
                                           0,
                                           0,
                                           best->Size - bestPadded - kBlockHeaderSize,
                                           best->Position + bestPadded + kBlockHeaderSize};
            auto front = std::make_unique<TObjectStorageReleaseItem>();
            front->Position = best->Position;
            front->Size = bestPadded;
            // The rest's header is on disk before the header in front of it is cut short.
            WriteFreeBlock(&rest);
            WriteFreeHeader(front.get(), OrderEveryWrite());
            *best = rest;
            Trace([&] { return QStringLiteral("FreeBlock resized to %1").arg(best->Size); });
            result = std::move(front);
        }
    } else {
        const int64_t P = stream.Size() + kBlockHeaderSize;
        result = std::make_unique<TObjectStorageReleaseItem>();
        result->Position = P;
        result->Size = PaddedBlockSize(P, Size);
        if (result->Size > kMaxInt32) {
            throw Exception(QStringLiteral("TObjectStorage.GetFreeBlock(Size=%1) too large").arg(Size));
        }
        try {
            WriteFreeHeader(result.get(), OrderEveryWrite(), true);
        } catch (...) {
            // Part of a header may have reached the disk: the file ends where it ended before.
            try {
                stream.SetSize(P - kBlockHeaderSize);
            } catch (...) {
                WriteLogException();
            }
            throw;
        }
    }
    Trace([&] { return QStringLiteral("TObjectStorage.GetFreeBlock(Size=%1) <<<").arg(Size); });
    return result;
}

void TObjectStorage::WriteFreeBlock(TObjectStorageReleaseItem* ARelease) {
    WriteFreeHeader(ARelease, true);
}

void TObjectStorage::WriteFreeHeader(TObjectStorageReleaseItem* ARelease, bool AFlush, bool AAppended) {
    Trace([&] {
        return QStringLiteral("TObjectStorage.WriteFreeBlock()\nARelease.Size=%1, ARelease.Position=%2")
            .arg(ARelease->Size)
            .arg(ARelease->Position);
    });
    TFileStreamEx& stream = Stream();
    const int64_t at = ARelease->Position - kBlockHeaderSize;
    const TBlockHeader header{0, 0, 0, static_cast<int32_t>(ARelease->Size)};
    // A block added at the end lies past every byte queued for the stream's thread: its header is written
    // here, at once and without waiting. The block's own bytes may be written at once too (those a record
    // refers to), and a process killed before the thread came to a queued header would leave them behind a
    // header of zeros, which no opening can tell from damage: every block's start holds a header before
    // anything lies past it.
    if (!AFlush && FReleaseInBackground && !OrderEveryWrite()) {
        if (AAppended) {
            // A failure names the file and its cause, as the thread's own failures do.
            if (const int error = stream.WriteAt(at, &header, sizeof header)) {
                throw EFileWriteError(stream.FileName(), error);
            }
            return;
        }
        // The header of a block about to be written behind goes the same way, ahead of the block: written
        // here it would wait for the thread's write in progress, which holds the file.
        stream.WriteBehind(at, nullptr, 0, at,
                           QByteArray(reinterpret_cast<const char*>(&header), sizeof header));
        return;
    }
    if (stream.Seek(at, TSeekOrigin::soBeginning) != at) {
        throw Exception(QStringLiteral("Error at TObjectStorage.WriteFreeBlock() seek fail"));
    }
    stream.WriteBuffer(&header, sizeof header);
    if (AFlush) {
        SyncFile();
    }
}

void TObjectStorage::FreeReleaseItem(std::unique_ptr<TObjectStorageReleaseItem> ARelease) {
    Assert(ARelease != nullptr, QStringLiteral("TObjectStorage.FreeReleaseItem() ARelease=nil"));
    Trace([&] { return QStringLiteral("TObjectStorage.FreeReleaseItem()\n") + BlockText(*ARelease); });
    TFileStreamEx& stream = Stream();
    if (ARelease->Position + ARelease->Size >= stream.Size()) {
        stream.SetSize(ARelease->Position - kBlockHeaderSize);
        SyncFile();
        return;
    }
    WriteFreeBlock(ARelease.get());
    *ARelease = TObjectStorageReleaseItem{0, 0, 0, 0, ARelease->Size, ARelease->Position};
    FFreeBlocks.Add(std::move(ARelease));
    PackFreeBlocks();
}

void TObjectStorage::PackFreeBlocks() {
    Trace([] { return QStringLiteral("TObjectStorage.PackFreeBlocks()>>>"); });
    QElapsedTimer lap;
    lap.start();
    FFreeBlocks.Pack();
    const int before = FFreeBlocks.Count();
    try {
        if (before > 0) {
            TFileStreamEx& stream = Stream();
            std::vector<TObjectStorageReleaseItem*> work;
            for (int i = 0; i < FFreeBlocks.Count(); ++i) {
                work.push_back(FFreeBlocks.Get(i));
            }
            std::sort(work.begin(), work.end(), [](auto* a, auto* b) { return a->Position < b->Position; });
            TObjectStorageReleaseItem* current = work.front();
            for (size_t i = 1; i < work.size(); ++i) {
                TObjectStorageReleaseItem* next = work[i];
                const int64_t joined = current->Size + next->Size + kBlockHeaderSize;
                if (current->Position + current->Size + kBlockHeaderSize == next->Position &&
                    joined < kMaxInt32) {
                    const int32_t size = static_cast<int32_t>(joined);
                    stream.Seek(current->Position - 4, TSeekOrigin::soBeginning);
                    stream.WriteBuffer(&size, sizeof size);
                    // The join is on disk once written: memory follows it before the flush can fail.
                    current->Size = joined;
                    FFreeBlocks.Extract(next);
                    SyncFile();
                } else {
                    current = next;
                }
            }
            if (current->Position + current->Size >= stream.Size()) {
                stream.SetSize(current->Position - kBlockHeaderSize);
                FFreeBlocks.Extract(current);
                SyncFile();
            }
        }
    } catch (...) {
        // The store stays usable; the save that ran this raises the failure once it is complete.
        WriteLogException();
        if (!FPackFailure) {
            FPackFailure = std::current_exception();
        }
    }
    if (FFreeBlocks.Count() < before) {
        Trace([&] { return QStringLiteral("FreeBlocksPacked Value=%1").arg(before - FFreeBlocks.Count()); });
    }
    Trace([&] { return QStringLiteral("TObjectStorage.PackFreeBlocks() <<< Lap=%1").arg(lap.elapsed()); });
}

void TObjectStorage::RaisePackFailure() {
    if (FPackFailure) {
        std::exception_ptr failure = FPackFailure;
        FPackFailure = nullptr;
        std::rethrow_exception(failure);
    }
}

void TObjectStorage::WriteHeaderField(int64_t AOffset, int32_t AValue) {
    TFileStreamEx& stream = Stream();
    stream.Seek(AOffset, TSeekOrigin::soBeginning);
    stream.WriteBuffer(&AValue, sizeof AValue);
}

void TObjectStorage::CopyBlockData(const TObjectStorageReleaseItem& ABlock, TStream& ATarget) {
    if (ABlock.Size > 0) {
        TFileStreamEx& stream = Stream();
        stream.Seek(ABlock.Position, TSeekOrigin::soBeginning);
        ATarget.CopyFrom(stream, ABlock.Size);
    }
}

void TObjectStorage::FreeBlocksInOrder(std::vector<std::unique_ptr<TObjectStorageReleaseItem>> ABlocks) {
    std::sort(ABlocks.begin(), ABlocks.end(),
              [](const auto& a, const auto& b) { return a->Position < b->Position; });
    for (auto& block : ABlocks) {
        FreeReleaseItem(std::move(block));
    }
}

// ---- objects

int TObjectStorage::GetClassID(TStoredObject*) {
    return 0;
}

std::unique_ptr<TStoredObject> TObjectStorage::CreateObject(int) {
    return nullptr;
}

bool TObjectStorage::CanConvertClassID(int SrcClassID, int DstClassID) {
    if (SrcClassID == DstClassID) {
        return true;
    }
    if (DstClassID == 0) {
        return false;
    }
    throw Exception(QStringLiteral("Invalid ClassID conversion SrcClassID=%1 DstClassID=%2")
                        .arg(SrcClassID)
                        .arg(DstClassID));
}

void TObjectStorage::WriteObject(TStream& AStream, TStoredObject* AObject, int& AVersion) {
    AVersion = 0;
    if (auto* stream = dynamic_cast<TMemoryStream*>(AObject)) {
        TObjectStorageWriter(AStream).WriteStream(stream);
        return;
    }
    throw Exception(QStringLiteral("OBJECTSTORAGE_WRITEOBJECT_UNKNOWCLASS %1").arg(AObject->ClassName()));
}

void TObjectStorage::ReadObject(TStream& AStream, TStoredObject* AObject, int) {
    if (auto* stream = dynamic_cast<TStream*>(AObject)) {
        TObjectStorageReader(AStream).ReadStream(*stream);
        return;
    }
    throw Exception(QStringLiteral("OBJECTSTORAGE_READOBJECT_UNKNOWCLASS"));
}

bool TObjectStorage::FreeObjectData(TStoredObject* AObject) {
    if (auto* stream = dynamic_cast<TMemoryStream*>(AObject)) {
        stream->Clear();
        return true;
    }
    return false;
}

// Handlers of OnModified cannot break the store: their exceptions are swallowed.
void TObjectStorage::NotifyModified(TStoredObject* AObject) {
    if (OnModified) {
        try {
            OnModified(this, AObject);
        } catch (...) {
        }
    }
}

TObjectStorageItem* TObjectStorage::FindItem(TStoredObject* AObject, bool ARemember) {
    if (FCurrentObject != nullptr && AObject != nullptr && FCurrentObject->ObjectRef.get() == AObject) {
        return FCurrentObject;
    }
    TObjectStorageItem* item = FCatalog.FindByObjectRef(AObject);
    if (ARemember && item != nullptr) {
        FCurrentObject = item;
    }
    return item;
}

TObjectStorageItem* TObjectStorage::ItemOrRaise(TStoredObject* AObject, const QString& AMessage) {
    TObjectStorageItem* item = FindItem(AObject, false);
    if (item == nullptr) {
        throw Exception(AMessage);
    }
    return item;
}

void TObjectStorage::AddObject(std::unique_ptr<TStoredObject> AObject) {
    if (FCatalog.FindByObjectRef(AObject.get()) != nullptr) {
        // The catalogue owns it already: do not let this second owner free it.
        AObject.release();
        throw Exception(QStringLiteral("OBJECTSTORAGE_ADDOBJECTREF_EXISTS"));
    }
    if (FObjectNumbersAssigned >= std::numeric_limits<int>::max()) {
        // A damaged file can claim the last number: a wrapped number would name another object.
        throw Exception(QStringLiteral("OBJECTSTORAGE_ADDOBJECT_NONUMBERLEFT"));
    }
    auto item = std::make_unique<TObjectStorageItem>();
    item->ObjectNumber = FObjectNumbersAssigned + 1;
    item->ClassID = GetClassID(AObject.get());
    item->Group = FChangeGroup;
    TStoredObject* object = AObject.get();
    item->ObjectRef = std::move(AObject);
    FCatalog.Add(std::move(item));
    FModified = true;
    ++FObjectNumbersAssigned;
    NotifyModified(object);
}

std::unique_ptr<TStoredObject> TObjectStorage::DeleteObject(TStoredObject* AObject) {
    Trace([&] {
        return QStringLiteral("TObjectStorage.DeleteObject(%1)")
            .arg(AObject ? AObject->ClassName() : QString());
    });
    TObjectStorageItem* item = FCatalog.FindByObjectRef(AObject);
    if (item == nullptr) {
        throw Exception(QStringLiteral("TObjectStorage.DeleteObject() Object dont exists"));
    }
    Trace([&] { return QStringLiteral("ObjectNumber=%1").arg(item->ObjectNumber); });
    if (OnDeleteObject) {
        OnDeleteObject(this, AObject);
    }
    item->Loaded = false;
    std::unique_ptr<TStoredObject> object = std::move(item->ObjectRef);
    if (FStream && FLoading == 0) {
        item->Modified = true;
        item->Destroyed = true;
        item->Group = FChangeGroup;
        FModified = true;
    }
    return object;
}

void TObjectStorage::Invalidate(TStoredObject* AObject) {
    if (!FStream || FLoading > 0) {
        return;
    }
    TObjectStorageItem* item = FindItem(AObject, true);
    if (item == nullptr) {
        throw Exception(QStringLiteral("TObjectStorage.Invalidate() Object not exists"));
    }
    if (item->Loading) {
        return;
    }
    if (!item->Modified) {
        Trace([&] {
            return QStringLiteral("TObjectStorage.Invalidate()\nObjectNumber=%1 Class=%2")
                .arg(item->ObjectNumber)
                .arg(AObject->ClassName());
        });
        item->Modified = true;
    }
    item->Group = FChangeGroup;
    // Also for an object that a conversion on reading left changed, which the store does not count.
    FModified = true;
    NotifyModified(AObject);
}

void TObjectStorage::LoadResources(TStoredObject* AObject) {
    if (!FStream) {
        return;
    }
    TObjectStorageItem* item = FindItem(AObject, true);
    if (item == nullptr) {
        throw Exception(QStringLiteral("TObjectStorage.LoadResources() Object %1 not exists")
                            .arg(AObject ? AObject->ClassName() : QStringLiteral("nil")));
    }
    LoadObject(item);
}

void TObjectStorage::LoadObject(TObjectStorageItem* AItem) {
    if (AItem->Loaded || AItem->Loading || AItem->Current == nullptr || !AItem->ObjectRef) {
        return;
    }
    QElapsedTimer lap;
    lap.start();
    const TObjectStorageReleaseItem& block = *AItem->Current;
    Trace([&] {
        return QStringLiteral("TObjectStorage.LoadObject() >>>\n%1\n%2")
            .arg(ItemText(*AItem), BlockText(block));
    });
    ++FLoading;
    AItem->Loading = true;
    AItem->Modified = false;  // unless the reader converts the record (KeepConverted)
    AItem->Group = FChangeGroup;
    try {
        std::unique_ptr<TStream> buffer;
        if (block.Size > TFileRangeStream::kBufferSize) {
            // Read as the reader asks for it: a picture that the reader passes over, or leaves in the file
            // until it is used (RecordFilePosition), is not read now, and the others go straight into place.
            buffer = FileRange(block.Position, block.Size);
        } else {
            // One read straight into a buffer of the block's size.
            auto memory = std::make_unique<TMemoryStream>();
            memory->SetSize(block.Size);
            if (block.Size > 0 &&
                Stream().ReadAt(block.Position, memory->Memory(), block.Size) != block.Size) {
                throw EReadError(QStringLiteral("Stream read error"));
            }
            buffer = std::move(memory);
        }
        buffer->SetPosition(0);
        // Loading one object may load others (nested): each reader asks about its own stream.
        const TStream* outerStream = std::exchange(FRecordStream, buffer.get());
        const int64_t outerPosition = std::exchange(FRecordPosition, block.Position);
        try {
            ReadObject(*buffer, AItem->ObjectRef.get(), block.Version);
        } catch (...) {
            FRecordStream = outerStream;
            FRecordPosition = outerPosition;
            throw;
        }
        FRecordStream = outerStream;
        FRecordPosition = outerPosition;
    } catch (...) {
        AItem->Loading = false;
        --FLoading;
        throw;
    }
    AItem->Loaded = true;
    AItem->Loading = false;
    Trace([&] { return QStringLiteral("Lap=%1").arg(lap.elapsed()); });
    --FLoading;
    Trace([] { return QStringLiteral("TObjectStorage.LoadObject() <<<"); });
    if (block.ReleaseNumber != AItem->ReleaseNumber) {
        AItem->ReleaseNumber = block.ReleaseNumber;
        if (OnReleaseLoaded) {
            OnReleaseLoaded(this, AItem->ObjectRef.get());
        }
    }
}

void TObjectStorage::KeepConverted(TStoredObject* AObject) {
    TObjectStorageItem* item = FindItem(AObject, false);
    if (item != nullptr && item->Loading) {
        item->Modified = true;
    }
}

void TObjectStorage::ReplaceBlocksOfRelease(TObjectStorageItem* AItem, int ARelease) {
    for (int i = AItem->Release.Count() - 1; i >= 0; --i) {
        TObjectStorageReleaseItem* block = AItem->Release.Get(i);
        if (block != nullptr && block->ReleaseNumber == ARelease) {
            Trace([] { return QStringLiteral("OBJECTSTORAGE_SAVEOBJECT_RELEASEEXIST"); });
            if (AItem->Current == block) {
                AItem->Current = nullptr;
            }
            FreeReleaseItem(AItem->Release.Extract(block));
        }
    }
}

namespace {

// A file of a release that cannot be read, as the block's writer meets it: its errno (or kSourceChanged).
class ESourceUnreadable : public EReadError {
public:
    ESourceUnreadable(const QString& ASource, int AError)
        : EReadError(
              QStringLiteral("Cannot read file \"%1\". %2").arg(ASource, TFileStreamEx::FailureText(AError))),
          Error(AError) {}
    int Error;
};

}  // namespace

int64_t TObjectStorage::TBlockData::Size() const {
    return File != nullptr ? File->Prefix.size() + File->Size : Data->Size();
}

void TObjectStorage::WriteBlockNow(TFileStreamEx& AStream, const TObjectStorageReleaseItem& ABlock,
                                   const TBlockData& AData, const void* AHeader) {
    const int64_t dataSize = AData.Size();
    AStream.Seek(ABlock.Position, TSeekOrigin::soBeginning);
    if (const TFileRelease* file = AData.File) {
        AStream.WriteBuffer(file->Prefix.constData(), file->Prefix.size());
        bool sourceFailed = false;
        if (const int error = AStream.CopyAt(ABlock.Position + file->Prefix.size(), file->Source, file->Size,
                                             &sourceFailed)) {
            if (sourceFailed) {
                throw ESourceUnreadable(file->Source, error);
            }
            throw EFileWriteError(AStream.FileName(), error);
        }
        AStream.Seek(ABlock.Position + dataSize, TSeekOrigin::soBeginning);
    } else if (auto* fragments = dynamic_cast<TFragmentMemoryStream*>(AData.Data)) {
        // Serialised objects go from their fragments to the file as they are.
        fragments->ForEachPart([&](const void* part, int64_t size) { AStream.WriteBuffer(part, size); });
    } else if (dataSize > 0) {
        AData.Data->SetPosition(0);
        AStream.CopyFrom(*AData.Data, dataSize);
    }
    WriteZeros(AStream, ABlock.Size - dataSize);
    if (OrderEveryWrite()) {
        SyncFile();
    }
    AStream.Seek(ABlock.Position - kBlockHeaderSize, TSeekOrigin::soBeginning);
    AStream.WriteBuffer(AHeader, sizeof(TBlockHeader));
    if (OrderEveryWrite()) {
        SyncFile();
    }
}

void TObjectStorage::WriteBlock(TObjectStorageItem* AItem, int ARelease, int AClassID, int AVersion,
                                const TBlockData& AData) {
    Assert(AVersion >= 0 && AVersion <= 0x7FFF,
           QStringLiteral("Object version %1 out of range").arg(AVersion));
    const int64_t dataSize = AData.Size();
    std::unique_ptr<TObjectStorageReleaseItem> block = GetFreeBlock(dataSize);
    block->ObjectNumber = AItem->ObjectNumber;
    block->ReleaseNumber = ARelease;
    block->ClassID = AClassID;
    block->Version = AVersion;
    try {
        // Data first, header last: until the header is written the block reads as free.
        TFileStreamEx& stream = Stream();
        const TBlockHeader header{block->ObjectNumber, block->ReleaseNumber, (AVersion << 16) | AClassID,
                                  static_cast<int32_t>(block->Size)};
        const QByteArray headerBytes(reinterpret_cast<const char*>(&header), sizeof header);
        const int64_t headerAt = block->Position - kBlockHeaderSize;
        if (!FReleaseInBackground || OrderEveryWrite()) {
            WriteBlockNow(stream, *block, AData, &header);
        } else if (const TFileRelease* file = AData.File) {
            // The stream's copying thread copies the file in order with the other blocks written behind; a
            // read of the record waits for it.
            stream.CopyBehind(block->Position, file->Prefix, file->Source, file->Size, block->Size - dataSize,
                              headerAt, headerBytes, file->Instead);
        } else {
            // The editing window's release: the stream's thread writes the block, in order with the
            // completions of the releases before it, so the window does not wait for the copy into the file.
            std::unique_ptr<TFragmentMemoryStream> copy;
            std::unique_ptr<TFragmentMemoryStream>* owner = AData.Owner;
            int64_t behindAt = block->Position;
            if (owner != nullptr && *owner && (*owner)->Borrows()) {
                // Bytes that the record only refers to (an object's picture) are written from their place
                // now; only the zero fill and the header go behind, after them.
                (*owner)->ForEachPart([&](const void* part, int64_t size) {
                    if (const int error = stream.WriteAt(behindAt, part, size)) {
                        throw EFileWriteError(stream.FileName(), error);
                    }
                    behindAt += size;
                });
                owner = &copy;
            } else if (owner == nullptr || !*owner) {
                copy = std::make_unique<TFragmentMemoryStream>();
                AData.Data->SetPosition(0);
                copy->CopyFrom(*AData.Data, dataSize);
                owner = &copy;
            }
            stream.WriteBehind(behindAt, std::move(*owner), block->Size - dataSize, headerAt, headerBytes);
        }
    } catch (...) {
        try {
            *block = TObjectStorageReleaseItem{0, 0, 0, 0, block->Size, block->Position};
            FreeReleaseItem(std::move(block));
        } catch (...) {
            WriteLogException();
        }
        throw;
    }
    SetCurrentBlock(AItem, std::move(block));
}

void TObjectStorage::SetCurrentBlock(TObjectStorageItem* AItem,
                                     std::unique_ptr<TObjectStorageReleaseItem> ABlock) {
    FFileVersion = std::max(FFileVersion, ABlock->Version);
    AItem->Current = ABlock.get();
    AItem->Modified = false;
    AItem->ReleaseNumber = ABlock->ReleaseNumber;
    AItem->Release.Add(std::move(ABlock));
}

void TObjectStorage::SaveObject(TObjectStorageItem* AItem, int ARelease) {
    if (!AItem->Modified) {
        return;
    }
    QElapsedTimer lap;
    lap.start();
    Trace([&] { return QStringLiteral("TObjectStorage.SaveObject() >>>\n") + ItemText(*AItem); });
    if (!AItem->Loaded && !AItem->Destroyed) {
        throw Exception(QStringLiteral("OBJECTSTORAGE_SAVEOBJECT_NOTLOADED"));
    }
    if (ARelease == 0) {
        OpenRelease();
        ARelease = FReleaseNumber;
    }
    ReplaceBlocksOfRelease(AItem, ARelease);
    if (!AItem->ObjectRef && !AItem->Destroyed) {
        throw Exception(QStringLiteral("OBJECTSTORAGE_SAVEOBJECT_OBJECTREFNIL"));
    }
    auto buffer = std::make_unique<TFragmentMemoryStream>();
    // The object stays as it is until its block is written below: the record may refer to its pictures.
    buffer->SetBorrowing(true);
    TFragmentMemoryStream& data = *buffer;
    int version = 0;
    if (AItem->ObjectRef) {
        WriteObject(data, AItem->ObjectRef.get(), version);
    }
    WriteBlock(AItem, ARelease, AItem->Destroyed ? 0 : AItem->ClassID, version, {&data, &buffer});
    Trace([&] {
        return BlockText(*AItem->Current) +
               QStringLiteral("\nTObjectStorage.SaveObject() <<< Lap=%1").arg(lap.elapsed());
    });
}

void TObjectStorage::FreeResources(TStoredObject* AObject) {
    if (!FStream) {
        return;
    }
    TObjectStorageItem* item = FCatalog.FindByObjectRef(AObject);
    if (item == nullptr) {
        throw Exception(QStringLiteral("OBJECTSTORAGE_DORMANT_OBJECTNOTEXISTS"));
    }
    if (!item->Loaded) {
        return;
    }
    if (item->Modified) {
        if (FReadOnly) {
            return;  // nowhere to write it: a changed object stays in memory
        }
        SaveObject(item, 0);
    }
    if (FreeObjectData(AObject)) {
        item->Loaded = false;
    }
}

void TObjectStorage::FreeResources() {
    FreeGroupResources(std::numeric_limits<int>::max());
}

void TObjectStorage::FreeGroupResources(int AGroup) {
    Trace([] { return QStringLiteral("TObjectStorage.FreeResources() >>>"); });
    if (FStream) {
        for (TObjectStorageItem* item : FCatalog) {
            if (item->Loaded && item->ObjectRef && item->Group <= AGroup) {
                FreeResources(item->ObjectRef.get());
            }
        }
    }
    Trace([] { return QStringLiteral("TObjectStorage.FreeResources() <<<"); });
}

TStoredObject* TObjectStorage::GetObjectRef(int AObjectNumber, int AClassID) {
    Trace([&] {
        return QStringLiteral("TObjectStorage.GetObjectRef(AObjectNumber=%1;AClassID=%2) >>>")
            .arg(AObjectNumber)
            .arg(AClassID);
    });
    if (AObjectNumber == 0) {
        return nullptr;
    }
    try {
        TObjectStorageItem* item = FCatalog.FindByObjectNumber(AObjectNumber);
        // An object deleted at the current release is no object to refer to, as it is none once a commit
        // has dropped it: a record that still refers to it (only damage leaves one) reads the same before
        // and after.
        if (item != nullptr && item->Destroyed) {
            item = nullptr;
        }
        if (item != nullptr && !item->ObjectRef) {
            item->ObjectRef = CanConvertClassID(item->ClassID, AClassID) ? CreateObject(AClassID)
                                                                         : CreateObject(item->ClassID);
        }
        TStoredObject* result = item != nullptr ? item->ObjectRef.get() : nullptr;
        if (result == nullptr) {
            if (OnGetObjectRefNil) {
                OnGetObjectRefNil(this, AObjectNumber, AClassID);
            }
            if (!FFailSafe) {
                throw Exception(QStringLiteral("OBJECTSTORAGE_GETOBJECTREF_NIL"));
            }
        }
        Trace([&] {
            return QStringLiteral("TObjectStorage.GetObjectRef(AObjectNumber=%1;AClassID=%2) <<<")
                .arg(AObjectNumber)
                .arg(AClassID);
        });
        return result;
    } catch (...) {
        WriteLogException();
        throw;
    }
}

int TObjectStorage::GetObjectNumber(TStoredObject* AObject) {
    if (AObject == nullptr) {
        return 0;
    }
    TObjectStorageItem* item = FCatalog.FindByObjectRef(AObject);
    if (item == nullptr || item->ObjectNumber == 0) {
        throw Exception(QStringLiteral("OBJECTSTORAGE_GETOBJECTNUMBER_0"));
    }
    return item->ObjectNumber;
}

bool TObjectStorage::IsModified(TStoredObject* AObject) {
    return ItemOrRaise(AObject, QStringLiteral("TObjectStorage.IsModified() Object not exists"))->Modified;
}

bool TObjectStorage::IsLoaded(TStoredObject* AObject) {
    return ItemOrRaise(AObject, QStringLiteral("TObjectStorage.IsLoaded() Object not exists"))->Loaded;
}

bool TObjectStorage::IsLoading(TStoredObject* AObject) {
    return ItemOrRaise(AObject, QStringLiteral("TObjectStorage.IsLoading() Object not exists"))->Loading;
}

namespace {

const QString kGetObjectReleaseMissing =
    QStringLiteral("TObjectStorage.GetObjectRelease() Object dont exists");
const QString kAddObjectReleaseMissing =
    QStringLiteral("TObjectStorage.AddObjectRelease() Object dont exists");

}  // namespace

void TObjectStorage::GetObjectRelease(TStoredObject* AObject, TStream& AStream, int& AVersion) {
    TObjectStorageItem* item = FCatalog.FindByObjectRef(AObject);
    if (item == nullptr) {
        throw Exception(kGetObjectReleaseMissing);
    }
    GetObjectRelease(item->ObjectNumber, AStream, AVersion);
}

const TObjectStorageReleaseItem& TObjectStorage::SavedBlock(TObjectStorageItem* AItem) {
    if (AItem == nullptr) {
        throw Exception(kGetObjectReleaseMissing);
    }
    if (AItem->Modified) {
        SaveObject(AItem, 0);
    }
    Assert(AItem->Current != nullptr, QStringLiteral("TObjectStorage.GetObjectRelease() no current block"));
    return *AItem->Current;
}

int64_t TObjectStorage::ReadObjectRelease(TStoredObject* AObject, int64_t AOffset, void* ABuffer,
                                          int64_t ACount, int& AVersion) {
    const TObjectStorageReleaseItem& block = SavedBlock(FCatalog.FindByObjectRef(AObject));
    AVersion = block.Version;
    const int64_t count = std::min(ACount, block.Size - AOffset);
    if (AOffset < 0 || count <= 0) {
        return 0;
    }
    if (Stream().ReadAt(block.Position + AOffset, ABuffer, count) != count) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    return count;
}

std::unique_ptr<TFileRangeStream> TObjectStorage::ObjectReleaseRange(TStoredObject* AObject, int64_t AOffset,
                                                                     int64_t ACount, int& AVersion) {
    const TObjectStorageReleaseItem& block = SavedBlock(FCatalog.FindByObjectRef(AObject));
    AVersion = block.Version;
    const int64_t offset = std::clamp<int64_t>(AOffset, 0, block.Size);
    return FileRange(block.Position + offset, std::clamp<int64_t>(ACount, 0, block.Size - offset));
}

void TObjectStorage::GetObjectRelease(int AObjectNumber, TStream& AStream, int& AVersion) {
    Trace([] { return QStringLiteral("TObjectStorage.GetObjectRelease() >>>"); });
    const TObjectStorageReleaseItem& block = SavedBlock(FCatalog.FindByObjectNumber(AObjectNumber));
    CopyBlockData(block, AStream);
    AVersion = block.Version;
    Trace([] { return QStringLiteral("TObjectStorage.GetObjectRelease() <<<"); });
}

void TObjectStorage::AddObjectRelease(TStoredObject* AObject, TStream& AStream, int AVersion) {
    TObjectStorageItem* item = FCatalog.FindByObjectRef(AObject);
    if (item == nullptr) {
        throw Exception(kAddObjectReleaseMissing);
    }
    AddObjectRelease(item->ObjectNumber, AStream, AVersion);
    NotifyModified(AObject);
}

void TObjectStorage::AddObjectRelease(int AObjectNumber, TStream& AStream, int AVersion) {
    Trace([] { return QStringLiteral("TObjectStorage.AddObjectRelease() >>>"); });
    TObjectStorageItem* item = FCatalog.FindByObjectNumber(AObjectNumber);
    if (item == nullptr) {
        throw Exception(kAddObjectReleaseMissing);
    }
    OpenRelease();
    const int release = FReleaseNumber;
    ReplaceBlocksOfRelease(item, release);
    WriteBlock(item, release, item->ClassID, AVersion, {&AStream});
    FModified = true;
    Trace([] { return QStringLiteral("TObjectStorage.AddObjectRelease() <<<"); });
}

void TObjectStorage::AddObjectReleasesFromFiles(std::vector<TFileRelease>& AReleases) {
    std::vector<TObjectStorageItem*> items;
    for (TFileRelease& file : AReleases) {
        items.push_back(FCatalog.FindByObjectRef(file.Object));
        if (items.back() == nullptr) {
            throw Exception(kAddObjectReleaseMissing);
        }
        Assert(file.Version >= 0 && file.Version <= 0x7FFF,
               QStringLiteral("Object version %1 out of range").arg(file.Version));
        file.Error = 0;
    }
    if (AReleases.empty()) {
        return;
    }
    Trace([&] {
        return QStringLiteral("TObjectStorage.AddObjectReleasesFromFiles(%1 files)").arg(AReleases.size());
    });
    OpenRelease();
    const int release = FReleaseNumber;
    for (size_t i = 0; i < AReleases.size(); ++i) {
        TFileRelease& file = AReleases[i];
        TObjectStorageItem* item = items[i];
        ReplaceBlocksOfRelease(item, release);
        try {
            WriteBlock(item, release, item->ClassID, file.Version, {.File = &file});
        } catch (const ESourceUnreadable& e) {
            file.Error = e.Error;  // its object stays as it was
            continue;
        }
        FModified = true;
        NotifyModified(file.Object);
    }
}

void TObjectStorage::AssignObjectRelease(TStoredObject* ASrc, TStoredObject* ADst) {
    TMemoryStream data;
    int version = 0;
    GetObjectRelease(ASrc, data, version);
    AddObjectRelease(ADst, data, version);
}

void TObjectStorage::AssignObjectRelease(int srcObjectNumber, int dstObjectNumber) {
    TMemoryStream data;
    int version = 0;
    GetObjectRelease(srcObjectNumber, data, version);
    AddObjectRelease(dstObjectNumber, data, version);
}

// ---- releases

void TObjectStorage::OpenRelease() {
    if (FReleaseNumber < FReleaseNumbersAssigned) {
        FreeReleaseFromEx(FReleaseNumber);
        FReleaseNumber += 1;
    } else if (FReleaseNumber == FReleaseNumbersAssigned) {
        if (FReleaseNumbersAssigned >= std::numeric_limits<int>::max()) {
            throw Exception(QStringLiteral("OBJECTSTORAGE_OPENRELEASE_NONUMBERLEFT"));
        }
        FReleaseNumber = FReleaseNumbersAssigned + 1;
    }
}

void TObjectStorage::FreeReleaseFromEx(int ARelease) {
    if (ARelease >= FReleaseNumbersAssigned) {
        return;
    }
    Trace([&] { return QStringLiteral("TObjectStorage.FreeReleaseFromEx(Release=%1) >>>").arg(ARelease); });
    std::vector<std::unique_ptr<TObjectStorageReleaseItem>> taken;
    int highest = 0;
    for (TObjectStorageItem* item : FCatalog) {
        for (int i = 0; i < item->Release.Count(); ++i) {
            TObjectStorageReleaseItem* block = item->Release.Get(i);
            if (block->ReleaseNumber > ARelease) {
                if (item->Current == block) {
                    item->Current = nullptr;
                }
                taken.push_back(item->Release.Extract(block));
                --i;
            } else {
                highest = std::max(highest, block->ReleaseNumber);
            }
        }
    }
    Trace([&] { return QStringLiteral("Found %1 Relase").arg(taken.size()); });
    if (highest < FReleaseNumber) {
        FReleaseNumber = highest;
        WriteHeaderField(12, highest);
    }
    // The releases are given up from the top, one at a time, the header naming the release below each
    // one before any of its blocks is freed: at every moment the file holds blocks of at most one release
    // above the last completed one, the state that opening repairs.
    const auto giveUpTo = [&](int release) {
        if (FReleaseNumbersAssigned != release) {
            FReleaseNumbersAssigned = release;
            WriteHeaderField(16, release);
            SyncFile();
        }
    };
    std::sort(taken.begin(), taken.end(),
              [](const auto& a, const auto& b) { return a->ReleaseNumber > b->ReleaseNumber; });
    for (auto first = taken.begin(); first != taken.end();) {
        const int release = (*first)->ReleaseNumber;
        const auto last =
            std::find_if(first, taken.end(), [&](const auto& b) { return b->ReleaseNumber != release; });
        giveUpTo(release - 1);
        FreeBlocksInOrder({std::make_move_iterator(first), std::make_move_iterator(last)});
        first = last;
    }
    giveUpTo(highest);
    Trace([&] { return QStringLiteral("TObjectStorage.FreeReleaseFromEx(Release=%1) <<<").arg(ARelease); });
}

void TObjectStorage::Save(bool ARelease) {
    SaveRelease(ARelease);
    RaisePackFailure();
}

void TObjectStorage::SaveGroups(int AGroup) {
    SaveRelease(false, AGroup);
    RaisePackFailure();
}

void TObjectStorage::SaveRelease(bool ARelease, int AGroup) {
    if (FReadOnly || !FModified) {
        return;
    }
    Trace([&] { return QStringLiteral("TObjectStorage.Save(ARelease=%1) >>>").arg(BoolText(ARelease)); });
    QElapsedTimer lap;
    lap.start();
    OpenRelease();
    for (TObjectStorageItem* item : FCatalog) {
        if (item->Modified && item->Group <= AGroup) {
            SaveObject(item, FReleaseNumber);
        }
    }
    if (ARelease) {
        if (FReleaseNumbersAssigned < FReleaseNumber) {
            // Every block of the release is on disk before the header names the release completed. The
            // header's own flush runs in the background, except for the first release: blocks written
            // after it go unflushed, which is safe only once the disk knows a completed release. In the
            // background mode the blocks' flush and the header run on the stream's thread in that order.
            const bool first = FReleaseNumbersAssigned == 0;
            const int32_t completed = FReleaseNumber;
            if (FReleaseInBackground && FDurable && !first) {
                Stream().WriteAfterFlushAsync(16, &completed, sizeof completed);
                FReleaseNumbersAssigned = completed;
            } else {
                // A work file that is not durable has no flush to order the blocks behind, but a block
                // that never reached it must fail this save, not a later one.
                if (FReleaseInBackground && !FDurable) {
                    Stream().WaitWritten();
                }
                SyncFile();
                FReleaseNumbersAssigned = completed;
                WriteHeaderField(16, completed);
                if (first) {
                    SyncFile();
                } else {
                    SyncFileAsync();
                }
            }
        }
        FModified = false;
        if (OnSave) {
            OnSave(this);
        }
    }
    Trace([&] {
        return QStringLiteral("TObjectStorage.Save(ARelease=%1) <<< Lap=%2")
            .arg(BoolText(ARelease))
            .arg(lap.elapsed());
    });
}

void TObjectStorage::Save() {
    if (FReadOnly) {
        return;
    }
    Trace([] { return QStringLiteral("TObjectStorage.Save() >>>"); });
    QElapsedTimer lap;
    lap.start();
    SaveRelease(true);
    // Blocks written behind must all be in the file before older states are freed in their favour.
    if (FStream) {
        FStream->WaitWritten();
    }
    Trace([&] { return QStringLiteral("Lap1 =%1").arg(lap.elapsed()); });
    // Redo history goes first, through the header, so that no crash can open a half-dropped release.
    FreeReleaseFromEx(FReleaseNumber);
    // The release completed above is on disk before any state it replaces is freed.
    SyncFile();

    // Old states and deleted objects get free headers in file order, each record freed in memory only
    // once its header is on disk. The current blocks of deleted objects (their deletion marks) go last:
    // freed before an older state of the same object, a crash would bring that state back.
    std::vector<std::pair<TObjectStorageItem*, TObjectStorageReleaseItem*>> dropped;
    std::vector<std::pair<TObjectStorageItem*, TObjectStorageReleaseItem*>> marks;
    std::vector<TObjectStorageReleaseItem*> kept;
    for (TObjectStorageItem* item : FCatalog) {
        const bool keep = !item->Destroyed && item->Current != nullptr && item->Current->ClassID != 0;
        for (int i = 0; i < item->Release.Count(); ++i) {
            TObjectStorageReleaseItem* block = item->Release.Get(i);
            if (block != item->Current) {
                dropped.emplace_back(item, block);
            } else if (keep) {
                kept.push_back(block);
            } else {
                marks.emplace_back(item, block);
            }
        }
    }
    // Within each group the order on disk does not matter (any part of the group leaves the same state at
    // the highest release), so each group takes one flush, after which its records are freed in memory.
    for (auto* list : {&dropped, &marks}) {
        std::sort(list->begin(), list->end(),
                  [](const auto& a, const auto& b) { return a.second->Position < b.second->Position; });
        for (auto& [item, block] : *list) {
            WriteFreeHeader(block, false);
        }
        if (!list->empty()) {
            SyncFile();
        }
        for (auto& [item, block] : *list) {
            if (item->Current == block) {
                item->Current = nullptr;
            }
            std::unique_ptr<TObjectStorageReleaseItem> freed = item->Release.Extract(block);
            *freed = TObjectStorageReleaseItem{0, 0, 0, 0, freed->Size, freed->Position};
            FFreeBlocks.Add(std::move(freed));
        }
    }
    // Each living object has one block left: renumbered in any order, the blocks open at the same state.
    // All of them are on disk before the header names release 1.
    std::sort(kept.begin(), kept.end(), [](auto* a, auto* b) { return a->Position < b->Position; });
    bool renumbered = false;
    for (TObjectStorageReleaseItem* block : kept) {
        if (block->ReleaseNumber != 1) {
            WriteHeaderField(block->Position - 12, 1);
            renumbered = true;
        }
    }
    if (renumbered) {
        SyncFile();
    }
    for (TObjectStorageReleaseItem* block : kept) {
        block->ReleaseNumber = 1;
    }
    FReleaseNumber = 1;
    FReleaseNumbersAssigned = 1;
    WriteHeader(Stream());
    Trace([&] { return QStringLiteral("Lap2 =%1").arg(lap.elapsed()); });
    if (!FPreview) {
        PackFreeBlocks();
    }
    FModified = false;
    RemoveLeftoverCopy(FFileName);
    if (OnSave) {
        OnSave(this);
    }
    Trace([&] { return QStringLiteral("TObjectStorage.Save() <<< Lap=%1").arg(lap.elapsed()); });
    RaisePackFailure();
}

void TObjectStorage::SetRelease(int Value) {
    Trace([&] { return QStringLiteral("TObjectStorage.SetRelease(%1) >>>").arg(Value); });
    if (FModified) {
        SaveRelease(true);
    }
    ++FLoading;
    FReleaseNumber = Value;
    try {
        for (TObjectStorageItem* item : FCatalog) {
            TObjectStorageReleaseItem* current = BlockAtRelease(item->Release, Value);
            if (current == item->Current) {
                continue;
            }
            if (item->Loaded && item->ObjectRef) {
                FreeObjectData(item->ObjectRef.get());
            }
            item->Current = current;
            item->Loaded = false;
            item->Modified = false;
            item->Destroyed = false;
            if (current == nullptr || current->ClassID == 0) {
                item->Destroyed = current != nullptr;
                if (item->ObjectRef && OnDeleteObject) {
                    OnDeleteObject(this, item->ObjectRef.get());
                }
            }
        }
    } catch (...) {
        --FLoading;
        throw;
    }
    --FLoading;
    Trace([&] { return QStringLiteral("TObjectStorage.SetRelease(%1) <<<").arg(Value); });
}

void TObjectStorage::Undo() {
    Trace([] { return QStringLiteral("TObjectStorage.Undo() >>>"); });
    if (FReleaseNumbersAssigned < FReleaseNumber ||
        (FReleaseNumber == FReleaseNumbersAssigned && FModified)) {
        // Drop the uncommitted work: blocks above the last completed release become free.
        FRecordEpoch.fetch_add(1, std::memory_order_acq_rel);
        std::vector<std::pair<TObjectStorageItem*, TObjectStorageReleaseItem*>> dropped;
        for (TObjectStorageItem* item : FCatalog) {
            item->Loaded = false;
            item->Modified = false;
            for (int i = 0; i < item->Release.Count(); ++i) {
                if (item->Release.Get(i)->ReleaseNumber > FReleaseNumbersAssigned) {
                    dropped.emplace_back(item, item->Release.Get(i));
                }
            }
        }
        std::sort(dropped.begin(), dropped.end(),
                  [](const auto& a, const auto& b) { return a.second->Position < b.second->Position; });
        for (auto& [item, block] : dropped) {
            WriteFreeBlock(block);
            std::unique_ptr<TObjectStorageReleaseItem> freed = item->Release.Extract(block);
            *freed = TObjectStorageReleaseItem{0, 0, 0, 0, freed->Size, freed->Position};
            FFreeBlocks.Add(std::move(freed));
        }
        for (TObjectStorageItem* item : FCatalog) {
            item->Current = BlockAtRelease(item->Release, INT32_MAX);
            item->Destroyed = item->Current != nullptr && item->Current->ClassID == 0;
        }
        FModified = false;
    } else {
        SaveRelease(true);
        int lower = 0;
        for (TObjectStorageItem* item : FCatalog) {
            for (int i = 0; i < item->Release.Count(); ++i) {
                const int release = item->Release.Get(i)->ReleaseNumber;
                if (release < FReleaseNumber) {
                    lower = std::max(lower, release);
                }
            }
        }
        if (lower > 0) {
            SetRelease(lower);
        }
    }
    Trace([] { return QStringLiteral("TObjectStorage.Undo() <<<"); });
    RaisePackFailure();
}

void TObjectStorage::Redro() {
    Trace([] { return QStringLiteral("TObjectStorage.Redro() >>>"); });
    int higher = INT32_MAX;
    for (TObjectStorageItem* item : FCatalog) {
        for (int i = 0; i < item->Release.Count(); ++i) {
            const int release = item->Release.Get(i)->ReleaseNumber;
            if (release > FReleaseNumber) {
                higher = std::min(higher, release);
            }
        }
    }
    if (higher != INT32_MAX) {
        SetRelease(higher);
        Trace([] { return QStringLiteral("TObjectStorage.Redro() <<<"); });
    }
}

bool TObjectStorage::CanUndo() const {
    for (TObjectStorageItem* item : FCatalog) {
        for (int i = 0; i < item->Release.Count(); ++i) {
            if (item->Release.Get(i)->ReleaseNumber < FReleaseNumber) {
                return true;
            }
        }
    }
    return false;
}

bool TObjectStorage::CanRedro() const {
    for (TObjectStorageItem* item : FCatalog) {
        for (int i = 0; i < item->Release.Count(); ++i) {
            if (item->Release.Get(i)->ReleaseNumber > FReleaseNumber) {
                return true;
            }
        }
    }
    return false;
}

bool TObjectStorage::SaveToFileNeeded() const {
    if (FModified) {
        return true;
    }
    for (TObjectStorageItem* item : FCatalog) {
        if (item->Destroyed || item->Current == nullptr || item->Current->ClassID == 0 ||
            item->Release.Count() > 1) {
            return true;
        }
    }
    return false;
}

// ---- the compact copy

void TObjectStorage::SaveToFile(const QString& AFileName) {
    Trace([&] { return QStringLiteral("TObjectStorage.SaveToFile(%1) >>>").arg(AFileName); });
    QElapsedTimer lap;
    lap.start();
    TCancelScope cancel(*this);
    Save();
    const QString tempName = ChangeFileExt(AFileName, QStringLiteral(".$$$"));
    std::unique_ptr<TFileStreamEx> copy = CompactCopy(tempName);
    if (FCanceling) {
        ::unlink(tempName.toLocal8Bit().constData());
        copy.reset();
        FCanceled = true;
    } else {
        TCancelScope reopening(*this);
        const QString original = FFileName;
        // The copy takes the name while the store still works on the original: a failed rename
        // leaves the store open on its committed file.
        ReplaceFile(AFileName, tempName);
        copy.reset();
        Clear();
        try {
            LoadFromFile(AFileName, false);
        } catch (...) {
            WriteLogException();
            try {
                LoadFromFile(original, false);
            } catch (...) {
                WriteLogException();
            }
            throw;
        }
    }
    Trace([&] {
        return QStringLiteral("TObjectStorage.SaveToFile(%1) <<< Lap=%2").arg(AFileName).arg(lap.elapsed());
    });
}

void TObjectStorage::MoveToFile(const QString& AFileName) {
    Trace([&] { return QStringLiteral("TObjectStorage.MoveToFile(%1) >>>").arg(AFileName); });
    QElapsedTimer lap;
    lap.start();
    const QString target = QFileInfo(AFileName).absoluteFilePath();
    if (target == QFileInfo(FFileName).absoluteFilePath()) {
        Save();
        SetDurable(true);
        return;
    }
    // A rename stays within one file system: across two, the compact copy takes its place.
    struct stat source;
    struct stat folder;
    if (::stat(FFileName.toLocal8Bit().constData(), &source) != 0 ||
        ::stat(QFileInfo(target).absolutePath().toLocal8Bit().constData(), &folder) != 0 ||
        source.st_dev != folder.st_dev) {
        SaveToFile(AFileName);
        return;
    }
    Save();
    // The whole file is on disk before its new name is.
    Stream().Flush();
    FDurable = true;
    PutInPlace(target, FFileName, false);
    FFileName = target;
    Trace([&] {
        return QStringLiteral("TObjectStorage.MoveToFile(%1) <<< Lap=%2").arg(AFileName).arg(lap.elapsed());
    });
}

std::unique_ptr<TFileStreamEx> TObjectStorage::CompactCopy(const QString& ATempName) {
    int64_t total = 0;
    for (TObjectStorageItem* item : FCatalog) {
        if (!item->Destroyed && item->Current != nullptr && item->Current->ClassID != 0) {
            total += item->Current->Size + kBlockHeaderSize;
        }
    }
    int64_t progress = 0;
    std::unique_ptr<TFileStreamEx> copy = CreateFileStream(ATempName, fmCreate);
    // Held until the copy has its name: a file of that name without its lock is a killed copy's.
    LockFile(*copy, false);
    try {
        WriteHeader(*copy);
        if (OnSaveToFileProgress) {
            OnSaveToFileProgress(this, 0, total);
        }
        for (TObjectStorageItem* item : FCatalog) {
            const TObjectStorageReleaseItem* block = item->Current;
            if (item->Destroyed || block == nullptr || block->ObjectNumber == 0) {
                continue;
            }
            const int64_t D = copy->Position() + kBlockHeaderSize;
            const int64_t M = PaddedBlockSize(D, block->Size);
            const TBlockHeader header{block->ObjectNumber, 1, (block->Version << 16) | block->ClassID,
                                      static_cast<int32_t>(M)};
            copy->WriteBuffer(&header, sizeof header);
            CopyBlockData(*block, *copy);
            WriteZeros(*copy, M - block->Size);
            progress += block->Size;
            if (FCanceling) {
                break;
            }
            if (OnSaveToFileProgress) {
                OnSaveToFileProgress(this, progress, total);
            }
        }
        const int32_t releases[2] = {1, 1};
        copy->Seek(12, TSeekOrigin::soBeginning);
        copy->WriteBuffer(releases, sizeof releases);
        copy->Flush();
    } catch (...) {
        copy.reset();
        ::unlink(ATempName.toLocal8Bit().constData());
        throw;
    }
    return copy;
}

void TObjectStorage::RemoveLeftoverCopy(const QString& AFileName) {
    const QByteArray name = ChangeFileExt(AFileName, QStringLiteral(".$$$")).toLocal8Bit();
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat opened;
    struct stat named;
    TSignature signature{};
    // A copy still being written holds its lock; one that was replaced meanwhile is not this one.
    const bool leftover =
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::lstat(name.constData(), &named) == 0 && named.st_ino == opened.st_ino &&
        named.st_dev == opened.st_dev &&
        (opened.st_size < kHeaderSize ||
         (::pread(fd, signature.data(), signature.size(), 0) == 8 && signature == FSignature));
    if (leftover && ::unlink(name.constData()) == 0) {
        WriteLog(QStringLiteral("TObjectStorage: removed %1, left by an interrupted copy")
                     .arg(QString::fromLocal8Bit(name)),
                 0);
    }
    ::close(fd);
}

void TObjectStorage::ReplaceFile(const QString& AFileName, const QString& ATempName) {
    PutInPlace(AFileName, ATempName, true);
}

void TObjectStorage::PutInPlace(const QString& AFileName, const QString& ASource,
                                bool ARemoveSourceOnFailure) {
    const QByteArray target = AFileName.toLocal8Bit();
    const QByteArray temp = ASource.toLocal8Bit();
    const QByteArray backup = ChangeFileExt(AFileName, QStringLiteral(".bak")).toLocal8Bit();
    bool linked = false;
    bool movedAway = false;
    bool renamed = false;
    try {
        if (FileExists(QString::fromLocal8Bit(backup))) {
            CheckOS(::unlink(backup.constData()));
        }
        if (FileExists(AFileName)) {
            // Keep the previous file as the backup while the name still holds it; where the file
            // system has no hard links, move it away and move it back on failure.
            if (::link(target.constData(), backup.constData()) == 0) {
                linked = true;
            } else {
                CheckOS(::rename(target.constData(), backup.constData()));
                movedAway = true;
            }
        }
        CheckOS(::rename(temp.constData(), target.constData()));
        renamed = true;
        SyncDirectory(AFileName);
    } catch (...) {
        WriteLogException();
        // A rename whose folder could not be synced is undone: the file goes back to its own name and
        // the previous one, kept as the backup, to the target's.
        if (renamed) {
            ::rename(target.constData(), temp.constData());
        }
        if (movedAway || (renamed && linked)) {
            ::rename(backup.constData(), target.constData());
        }
        if (ARemoveSourceOnFailure) {
            ::unlink(temp.constData());
        }
        throw;
    }
}

}  // namespace brv
