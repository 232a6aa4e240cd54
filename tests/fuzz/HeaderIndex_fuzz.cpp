// Fuzz target: any bytes as a store's header index, opened with the store file it names. The target makes
// them name the file (its identity written in, the checksum put right), so that the reader's checks of the
// layout and of the walk over the blocks are reached, and the store's walk runs on whatever block headers
// the index claims the file has. The file holds the index's own file header and zeros up to the size the
// index names (at most 4 MB): its own block headers disagree with the index's. Opened read-only through
// the index, then read-write (which removes the index and reads the file). Only the store's own exceptions
// are expected; anything else (a crash, a sanitizer report, another exception) is a finding.
#include "../../tools/mkstore/TestStorage.h"

#include "core/ObjectStorage.HeaderIndex.h"
#include "dunmarro/maindefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace brv;
using namespace brv::teststore;

namespace {

constexpr qsizetype kIdentityAt = 12;
constexpr qsizetype kSizeAt = 28;
constexpr qsizetype kFileHeaderAt = 52;
constexpr qsizetype kHeadersAt = 76;
constexpr int64_t kMaxFileSize = 4 << 20;

void Exercise(const QString& path, bool readOnly) {
    TTestStorage store;
    store.SetFailSafe(true);
    try {
        store.LoadFromFile(path, readOnly);
        for (int i = 0; i < store.Catalog().Count(); ++i) {
            try {
                store.LoadResources(store.GetObjectRef(store.Catalog().Get(i)->ObjectNumber, 0));
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir* folder = [] {
        DebugLevel = 100;  // no trace or error lines
        auto* dir = new QTemporaryDir;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir->filePath(QStringLiteral("cache"))));
        return dir;
    }();
    if (size > (1 << 20) || !folder->isValid()) {
        return 0;
    }
    QByteArray index(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = folder->filePath(QStringLiteral("store.qrv"));

    // The store file: the index's file header, then zeros up to the size the index names.
    int64_t fileSize = 0;
    if (index.size() >= kSizeAt + 8) {
        std::memcpy(&fileSize, index.constData() + kSizeAt, 8);
    }
    fileSize = std::clamp<int64_t>(fileSize, 0, kMaxFileSize);
    QByteArray file(static_cast<qsizetype>(fileSize), '\0');
    if (index.size() >= kHeadersAt) {
        std::memcpy(file.data(), index.constData() + kFileHeaderAt,
                    static_cast<size_t>(std::min<int64_t>(fileSize, 20)));
    }
    QFile::remove(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return 0;
    }
    const bool written = ::write(fd, file.constData(), static_cast<size_t>(file.size())) == file.size();
    TStoreFileIdentity identity;
    const bool known = written && TStoreFileIdentity::Of(fd, identity);
    ::close(fd);
    if (!known) {
        return 0;
    }

    // The index names the file, with a checksum that holds.
    if (index.size() >= kIdentityAt + 40) {
        const int64_t fields[5] = {static_cast<int64_t>(identity.Device),
                                   static_cast<int64_t>(identity.Inode), identity.Size, identity.ModifiedNs,
                                   identity.ChangedNs};
        std::memcpy(index.data() + kIdentityAt, fields, sizeof fields);
    }
    if (index.size() >= 4) {
        const auto crc = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(index.constData()),
                                                       static_cast<uInt>(index.size() - 4)));
        std::memcpy(index.data() + index.size() - 4, &crc, 4);
    }
    const QString indexFile = TStoreHeaderIndex::IndexFileName(path);
    QDir().mkpath(QFileInfo(indexFile).absolutePath());
    QFile out(indexFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(index) != index.size()) {
        return 0;
    }
    out.close();

    Exercise(path, true);
    Exercise(path, false);
    return 0;
}
