#include "rtl/Streams.h"

#include "rtl/KeptBuffers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace brv {

TStream::~TStream() = default;

int64_t TStream::Size() {
    const int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(int64_t) { throw EStreamError(QStringLiteral("Stream size cannot be changed")); }

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count < 0) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    auto* p = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const int64_t n = Read(p + done, count - done);
        if (n <= 0) {
            throw EReadError(QStringLiteral("Stream read error"));
        }
        done += n;
    }
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count < 0) {
        throw EWriteError(QStringLiteral("Stream write error"));
    }
    const auto* p = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const int64_t n = Write(p + done, count - done);
        if (n <= 0) {
            throw EWriteError(QStringLiteral("Stream write error"));
        }
        done += n;
    }
}

namespace {

// The chunk that a copy moves between two streams that are not in memory. Each thread keeps one, made once
// and never cleared: a copy costs neither an allocation nor the zero fill of a fresh block.
constexpr int64_t kCopyChunk = 1 << 20;

// The thread's kept chunk while a copy holds it. A stream whose Read or Write copies again on the same
// thread finds it taken and gets a chunk of its own.
class TCopyChunk {
public:
    explicit TCopyChunk(int64_t ACount) {
        thread_local TKept kept;
        if (kept.InUse) {
            FOwn.reset(new char[static_cast<size_t>(std::min(ACount, kCopyChunk))]);
            FBytes = FOwn.get();
        } else {
            kept.InUse = true;
            FKept = &kept;
            FBytes = kept.Bytes.get();
        }
    }
    ~TCopyChunk() {
        if (FKept != nullptr) {
            FKept->InUse = false;
        }
    }
    TCopyChunk(const TCopyChunk&) = delete;
    TCopyChunk& operator=(const TCopyChunk&) = delete;

    char* Bytes() const { return FBytes; }

private:
    struct TKept {
        std::unique_ptr<char[]> Bytes{new char[kCopyChunk]};  // left uninitialised: every byte is read first
        bool InUse = false;
    };
    TKept* FKept = nullptr;
    std::unique_ptr<char[]> FOwn;
    char* FBytes = nullptr;
};

// How much the stream holds from its position on; -1 when it cannot tell.
int64_t BytesLeft(TStream& AStream) {
    try {
        return AStream.Size() - AStream.Position();
    } catch (const Exception&) {
        return -1;
    }
}

}  // namespace

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count < 0) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    if (count == 0) {
        return 0;
    }
    if (&source == this) {
        TStream::WriteTo(*this, count);  // reads and writes move one position: only the chunk keeps them apart
    } else {
        ReadFrom(source, count);
    }
    return count;
}

void TStream::ReadFrom(TStream& source, int64_t count) { source.WriteTo(*this, count); }

void TStream::WriteTo(TStream& target, int64_t count) {
    const TCopyChunk chunk(count);
    for (int64_t left = count; left > 0;) {
        const int64_t n = std::min(left, kCopyChunk);
        ReadBuffer(chunk.Bytes(), n);
        target.WriteBuffer(chunk.Bytes(), n);
        left -= n;
    }
}

QByteArray TStream::ReadBytes(int64_t count) {
    if (count < 0) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
    ReadBuffer(bytes.data(), count);
    return bytes;
}

// ---- memory streams

void TCustomMemoryStream::SetPointer(void* memory, int64_t size) {
    FMemory = memory;
    FSize = size;
}

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || FPosition >= FSize) {
        return 0;
    }
    const int64_t n = std::min(count, FSize - FPosition);
    std::memcpy(buffer, static_cast<const char*>(FMemory) + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t SeekedPosition(int64_t APosition, int64_t ASize, int64_t AOffset, TSeekOrigin AOrigin) {
    switch (AOrigin) {
        case TSeekOrigin::soBeginning: APosition = AOffset; break;
        case TSeekOrigin::soCurrent: APosition += AOffset; break;
        case TSeekOrigin::soEnd: APosition = ASize + AOffset; break;
    }
    return std::max<int64_t>(APosition, 0);
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    FPosition = SeekedPosition(FPosition, FSize, offset, origin);
    return FPosition;
}

int64_t TCustomMemoryStream::WriteGrowing(const void* buffer, int64_t count) {
    if (count <= 0) {
        return 0;
    }
    const int64_t end = FPosition + count;
    if (end > FSize) {
        const int64_t position = FPosition;
        SetSize(end);  // the subclass grows the block and points FMemory at it
        FPosition = position;
    }
    char* const at = static_cast<char*>(FMemory) + FPosition;
    if (at != buffer) {  // a copy read in place is already there
        std::memcpy(at, buffer, static_cast<size_t>(count));
    }
    FPosition = end;
    return count;
}

void TCustomMemoryStream::WriteTo(TStream& target, int64_t count) {
    if (FSize - FPosition < count) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    target.WriteBuffer(static_cast<const char*>(FMemory) + FPosition, count);
    FPosition += count;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) { stream.WriteBuffer(FMemory, FSize); }

void TCustomMemoryStream::SaveToFile(const QString& fileName) {
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

namespace {

// A memory stream's block: from the heap, or a kept buffer from kKeptBufferMin on (its capacity is then the
// buffer's size), so that the large blocks that streams come and go with do not stay in the heap.
void FreeStreamBlock(void* AMemory, int64_t ACapacity) {
    if (static_cast<size_t>(ACapacity) >= kKeptBufferMin) {
        FreeKeptBuffer(AMemory, static_cast<size_t>(ACapacity));
    } else {
        std::free(AMemory);
    }
}

}  // namespace

TMemoryStream::~TMemoryStream() { FreeStreamBlock(FMemory, FCapacity); }

void TMemoryStream::SetCapacity(int64_t capacity) {
    if (capacity == FCapacity) {
        return;
    }
    if (capacity == 0) {
        FreeStreamBlock(FMemory, FCapacity);
        SetPointer(nullptr, 0);
        FCapacity = 0;
        return;
    }
    const bool kept = static_cast<size_t>(capacity) >= kKeptBufferMin;
    if (!kept && static_cast<size_t>(FCapacity) < kKeptBufferMin) {
        void* memory = std::realloc(FMemory, static_cast<size_t>(capacity));
        if (memory == nullptr) {
            throw EOutOfMemory(QStringLiteral("Out of memory while expanding memory stream"));
        }
        FMemory = memory;
        FCapacity = capacity;
        return;
    }
    size_t size = static_cast<size_t>(capacity);
    void* memory = kept ? AllocateKeptBuffer(size, size) : std::malloc(size);
    if (memory == nullptr) {
        throw EOutOfMemory(QStringLiteral("Out of memory while expanding memory stream"));
    }
    if (FMemory != nullptr) {
        std::memcpy(memory, FMemory, static_cast<size_t>(std::min(FSize, capacity)));
        FreeStreamBlock(FMemory, FCapacity);
    }
    FMemory = memory;
    FCapacity = static_cast<int64_t>(size);
}

void TMemoryStream::Reserve(int64_t size) {
    if (size > FCapacity) {
        // Grow by at least a quarter so that appending stays linear.
        SetCapacity(std::max(size, FCapacity + FCapacity / 4 + 8192));
    }
}

void TMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0) {
        throw EStreamError(QStringLiteral("Invalid stream size"));
    }
    Reserve(newSize);
    FSize = newSize;
    if (FPosition > newSize) {
        FPosition = newSize;
    }
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) { return WriteGrowing(buffer, count); }

// Only an append: the bytes are read into the room past the end, where nothing the stream holds changes
// until Write takes them. A source that holds less fails before anything is grown or read, so that a
// count read from a damaged file grows nothing; one that cannot tell is copied a chunk at a time.
void TMemoryStream::ReadFrom(TStream& source, int64_t count) {
    const int64_t held = FPosition == FSize ? BytesLeft(source) : -1;
    if (held >= 0 && held < count) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    if (held < 0) {
        TStream::ReadFrom(source, count);
        return;
    }
    Reserve(FSize + count);
    char* const room = static_cast<char*>(FMemory) + FSize;
    source.ReadBuffer(room, count);
    WriteBuffer(room, count);
}

void TMemoryStream::Clear() {
    SetCapacity(0);
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
    stream.SetPosition(0);
    const int64_t count = stream.Size();
    SetSize(count);
    if (count > 0) {
        stream.ReadBuffer(FMemory, count);
    }
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const QString& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

TBytesStream::TBytesStream(const QByteArray& bytes) : FBytes(bytes) {
    FBytes.detach();
    SetPointer(FBytes.data(), FBytes.size());
}

void TBytesStream::SetSize(int64_t newSize) {
    if (newSize < 0) {
        throw EStreamError(QStringLiteral("Invalid stream size"));
    }
    if (newSize > FBytes.size()) {
        FBytes.resize(static_cast<qsizetype>(std::max(newSize, static_cast<int64_t>(FBytes.size()) * 5 / 4 + 64)));
    }
    SetPointer(FBytes.data(), newSize);
    if (FPosition > newSize) {
        FPosition = newSize;
    }
}

int64_t TBytesStream::Write(const void* buffer, int64_t count) { return WriteGrowing(buffer, count); }

// ---- file streams

int64_t THandleStream::Read(void* buffer, int64_t count) {
    for (;;) {
        const ssize_t n = ::read(FHandle, buffer, static_cast<size_t>(count));
        if (n >= 0) {
            return n;
        }
        if (errno != EINTR) {
            throw EReadError(QStringLiteral("Stream read error: %1").arg(SysErrorMessage(errno)));
        }
    }
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
    for (;;) {
        const ssize_t n = ::write(FHandle, buffer, static_cast<size_t>(count));
        if (n >= 0) {
            return n;
        }
        if (errno != EINTR) {
            throw EWriteError(QStringLiteral("Stream write error: %1").arg(SysErrorMessage(errno)));
        }
    }
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    const off_t result = ::lseek(FHandle, offset, whence);
    if (result < 0) {
        throw EStreamError(QStringLiteral("Stream seek error: %1").arg(SysErrorMessage(errno)));
    }
    return result;
}

void THandleStream::SetSize(int64_t newSize) {
    const int64_t position = Position();
    if (::ftruncate(FHandle, newSize) != 0) {
        throw EStreamError(QStringLiteral("Stream size error: %1").arg(SysErrorMessage(errno)));
    }
    Seek(std::min(position, newSize), TSeekOrigin::soBeginning);
}

TFileStream::TFileStream(const QString& fileName, uint16_t mode, unsigned rights)
    : THandleStream(-1), FFileName(fileName) {
    const QByteArray path = fileName.toLocal8Bit();
    if ((mode & fmCreate) == fmCreate) {
        FHandle = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, rights);
        if (FHandle < 0) {
            throw EFCreateError(
                QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, SysErrorMessage(errno)));
        }
        return;
    }
    int flags = O_CLOEXEC;
    switch (mode & 3) {
        case fmOpenWrite: flags |= O_WRONLY; break;
        case fmOpenReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
    }
    FHandle = ::open(path.constData(), flags);
    if (FHandle < 0) {
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, SysErrorMessage(errno)));
    }
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) {
        ::close(FHandle);
    }
}

}  // namespace brv
