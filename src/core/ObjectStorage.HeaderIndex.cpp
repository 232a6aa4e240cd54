#include "core/ObjectStorage.HeaderIndex.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace brv {

namespace {

constexpr char kMagic[8] = {'B', 'R', 'V', 'H', 'I', 'D', 'X', '1'};
constexpr int32_t kFormatVersion = 1;
constexpr int64_t kIdentityAt = 12;
constexpr int64_t kFileHeaderAt = kIdentityAt + 40;
constexpr int64_t kCountAt = kFileHeaderAt + TStoreHeaderIndex::kFileHeaderSize;
constexpr int64_t kBlockHeadersAt = kCountAt + 4;
constexpr int64_t kChecksumSize = 4;
// An index larger than this (four million blocks) is not read: no project comes near it.
constexpr int64_t kMaxIndexSize = 64 << 20;

int64_t Nanoseconds(const timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

void FromStat(const struct stat& st, TStoreFileIdentity& identity) {
    identity.Device = st.st_dev;
    identity.Inode = st.st_ino;
    identity.Size = st.st_size;
    identity.ModifiedNs = Nanoseconds(st.st_mtim);
    identity.ChangedNs = Nanoseconds(st.st_ctim);
}

template <typename T>
void Put(QByteArray& bytes, T value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
T Get(const std::vector<char>& bytes, int64_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

uint32_t Checksum(const char* data, int64_t size) {
    return static_cast<uint32_t>(
        ::crc32(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

// Local file systems that keep change times in nanoseconds from the system's clock. Network file systems
// (whose times come from another clock and another writer's cache) and those with coarser times are left
// out: a change there could keep the identity that an index names.
bool KnownFileSystem(int handle) {
    struct statfs fs;
    if (::fstatfs(handle, &fs) != 0) {
        return false;
    }
    constexpr unsigned long kBcachefs = 0xCA451A4E;
    constexpr unsigned long kZfs = 0x2FC12FC1;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case EXT4_SUPER_MAGIC:
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case F2FS_SUPER_MAGIC:
        case kBcachefs:
        case kZfs:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool TStoreFileIdentity::Of(int AHandle, TStoreFileIdentity& AIdentity) {
    struct stat st;
    if (::fstat(AHandle, &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    FromStat(st, AIdentity);
    return true;
}

bool TStoreFileIdentity::OfName(const QString& AFileName, TStoreFileIdentity& AIdentity) {
    struct stat st;
    if (::stat(QFile::encodeName(AFileName).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    FromStat(st, AIdentity);
    return true;
}

void TStoreHeaderIndex::AddBlockHeader(const void* AHeader) {
    const auto* bytes = static_cast<const char*>(AHeader);
    BlockHeaders.insert(BlockHeaders.end(), bytes, bytes + kBlockHeaderSize);
}

QString TStoreHeaderIndex::IndexFileName(const QString& AFileName) {
    const QString canonical = QFileInfo(AFileName).canonicalFilePath();
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (canonical.isEmpty() || cache.isEmpty()) {
        return QString();
    }
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256);
    return cache + QStringLiteral("/storeindex/") + QString::fromLatin1(hash.toHex().left(40)) +
           QStringLiteral(".idx");
}

bool TStoreHeaderIndex::Load(const QString& AIndexFile) {
    BlockHeaders.clear();
    const int fd = ::open(QFile::encodeName(AIndexFile).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    std::vector<char> bytes;
    bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                 st.st_size >= kBlockHeadersAt + kChecksumSize && st.st_size <= kMaxIndexSize;
    if (whole) {
        bytes.resize(static_cast<size_t>(st.st_size));
        int64_t done = 0;
        while (done < st.st_size) {
            const ssize_t n = ::pread(fd, bytes.data() + done, static_cast<size_t>(st.st_size - done), done);
            if (n <= 0) {
                break;
            }
            done += n;
        }
        whole = done == st.st_size;
    }
    ::close(fd);
    if (!whole) {
        return false;
    }
    const auto size = static_cast<int64_t>(bytes.size());
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 || Get<int32_t>(bytes, 8) != kFormatVersion ||
        Get<uint32_t>(bytes, size - kChecksumSize) != Checksum(bytes.data(), size - kChecksumSize)) {
        return false;
    }
    const auto count = Get<int32_t>(bytes, kCountAt);
    if (count < 0 || kBlockHeadersAt + int64_t(count) * kBlockHeaderSize + kChecksumSize != size) {
        return false;
    }
    Identity.Device = Get<uint64_t>(bytes, kIdentityAt);
    Identity.Inode = Get<uint64_t>(bytes, kIdentityAt + 8);
    Identity.Size = Get<int64_t>(bytes, kIdentityAt + 16);
    Identity.ModifiedNs = Get<int64_t>(bytes, kIdentityAt + 24);
    Identity.ChangedNs = Get<int64_t>(bytes, kIdentityAt + 32);
    // The blocks follow one another from the end of the file's header exactly to the end of the file.
    int64_t at = kFileHeaderSize;
    for (int64_t i = 0; i < count; ++i) {
        const auto blockSize = Get<int32_t>(bytes, kBlockHeadersAt + i * kBlockHeaderSize + 12);
        if (blockSize < 0 || at >= Identity.Size) {
            return false;
        }
        at += kBlockHeaderSize + blockSize;
    }
    if (at != Identity.Size) {
        return false;
    }
    std::memcpy(FileHeader.data(), bytes.data() + kFileHeaderAt, kFileHeaderSize);
    BlockHeaders.assign(bytes.begin() + kBlockHeadersAt, bytes.end() - kChecksumSize);
    return true;
}

bool TStoreHeaderIndex::Save(const QString& AIndexFile) const {
    if (!QDir().mkpath(QFileInfo(AIndexFile).absolutePath())) {
        return false;
    }
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(kBlockHeadersAt + BlockHeaders.size() + kChecksumSize));
    bytes.append(kMagic, sizeof kMagic);
    Put(bytes, kFormatVersion);
    Put(bytes, Identity.Device);
    Put(bytes, Identity.Inode);
    Put(bytes, Identity.Size);
    Put(bytes, Identity.ModifiedNs);
    Put(bytes, Identity.ChangedNs);
    bytes.append(FileHeader.data(), kFileHeaderSize);
    Put(bytes, static_cast<int32_t>(Count()));
    bytes.append(BlockHeaders.data(), static_cast<qsizetype>(BlockHeaders.size()));
    Put(bytes, Checksum(bytes.constData(), bytes.size()));
    // Never synced (closing a project does not wait for the disk for it): an index that a power cut leaves
    // short or damaged fails its checksum and is not used.
    QByteArray temp = QFile::encodeName(AIndexFile) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int64_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0) {
            break;
        }
        done += n;
    }
    // The old index goes first: ext4 writes out a file renamed over another at once, and the next change
    // of it would wait for the disk.
    const QByteArray target = QFile::encodeName(AIndexFile);
    ::unlink(target.constData());
    const bool written =
        ::close(fd) == 0 && done == bytes.size() && ::rename(temp.constData(), target.constData()) == 0;
    if (!written) {
        ::unlink(temp.constData());
    }
    return written;
}

bool TStoreHeaderIndex::ChangesWillShow(int AHandle, const TStoreFileIdentity& AIdentity) {
    if (!KnownFileSystem(AHandle)) {
        return false;
    }
    // Times in whole seconds (ext4 on small inodes) would hide a change within the same second.
    if (AIdentity.ModifiedNs % 1000000000 == 0 && AIdentity.ChangedNs % 1000000000 == 0) {
        return false;
    }
    // The file system stamps a change with the system's coarse clock: once it has passed the last change,
    // any later one carries later times. Until then the same times could come again.
    const int64_t last = std::max(AIdentity.ModifiedNs, AIdentity.ChangedNs);
    for (int wait = 0; wait < 50; ++wait) {
        timespec now;
        if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) {
            return false;
        }
        const int64_t lead = last - Nanoseconds(now);
        if (lead < 0) {
            return true;
        }
        // A time far ahead of the clock is not from it.
        if (lead > 50000000) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace brv
