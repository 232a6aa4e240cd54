// The header index of a store file: a copy of the file's header and of every block header, kept in the
// user's cache folder (never beside the project) so that opening a large project reads one small file
// instead of one page of the project per block. It describes one state of one file, named by that file's
// identity; the store uses it only when the file it opens has that identity, and reads its headers from
// the file in every other case (no index, another state, any damage or doubt).
//
// Byte layout (little-endian):
//   0   8 bytes  magic "BRVHIDX1"
//   8   int32    format version (1)
//   12  uint64   device, uint64 inode, int64 size, int64 data change time (ns), int64 inode change time (ns)
//   52  20 bytes the file's header
//   72  int32    count of block headers
//   76  count x 16 bytes: the block headers as they are in the file, in file order from offset 20 (each
//                block's position follows from the one before and its size)
//   end uint32   CRC-32 of every byte before it
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace brv {

// What tells one state of a file from any other without reading it: the file itself (device and inode),
// its size and the times of the last change of its data and of its inode, in nanoseconds. A writer cannot
// set the inode's change time, and every write moves it.
struct TStoreFileIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedNs = 0;
    int64_t ChangedNs = 0;

    bool operator==(const TStoreFileIdentity&) const = default;
    // Of the open file AHandle; false when the system cannot tell.
    static bool Of(int AHandle, TStoreFileIdentity& AIdentity);
    // Of the file that AFileName names now; false when none.
    static bool OfName(const QString& AFileName, TStoreFileIdentity& AIdentity);
};

class TStoreHeaderIndex {
public:
    static constexpr int64_t kFileHeaderSize = 20;
    static constexpr int64_t kBlockHeaderSize = 16;

    TStoreFileIdentity Identity;
    std::array<char, kFileHeaderSize> FileHeader{};
    // Count() block headers of kBlockHeaderSize bytes each.
    std::vector<char> BlockHeaders;

    int64_t Count() const { return static_cast<int64_t>(BlockHeaders.size()) / kBlockHeaderSize; }
    const char* BlockHeader(int64_t AIndex) const { return BlockHeaders.data() + AIndex * kBlockHeaderSize; }
    // Appends a block header as read from the file.
    void AddBlockHeader(const void* AHeader);

    // The index file of the store file AFileName, in the user's cache folder, named by a hash of the file's
    // canonical path; empty when the file has none.
    static QString IndexFileName(const QString& AFileName);
    // Reads AIndexFile: true when it is whole, its checksum holds and its block headers walk from the end
    // of the file's header exactly to the size its identity names. Anything else leaves no index.
    bool Load(const QString& AIndexFile);
    // Writes AIndexFile through a temporary file renamed into its place; false on any failure.
    bool Save(const QString& AIndexFile) const;
    // Whether every later change of the open file AHandle, whose identity is AIdentity now, is bound to
    // change that identity: its file system keeps the change times in nanoseconds and is one of the local
    // ones we know, and the clock those times come from has moved past them (waiting a few milliseconds for
    // it when the file was changed within its last tick, after which a change would carry the same times).
    static bool ChangesWillShow(int AHandle, const TStoreFileIdentity& AIdentity);
};

}  // namespace brv
