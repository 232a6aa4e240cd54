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
#include <typeinfo>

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

// The chunk that CopyFrom moves between two streams that are not in memory. Each thread keeps its own,
// made once and never cleared: a copy costs neither an allocation nor the zero fill of a fresh block.
constexpr int64_t kCopyChunk = 1 << 20;

struct TCopyChunk {
    std::unique_ptr<char[]> Bytes{new char[kCopyChunk]};  // left uninitialised: every byte is read first
    bool InUse = false;
};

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
    // From memory: written straight from the source's bytes. Only the plain memory streams: a class made
    // from them may read otherwise.
    if (&source != this && (typeid(source) == typeid(TMemoryStream) || typeid(source) == typeid(TBytesStream))) {
        auto* memory = static_cast<TCustomMemoryStream*>(&source);
        const int64_t position = memory->Position();
        if (memory->Size() - position < count) {
            throw EReadError(QStringLiteral("Stream read error"));
        }
        WriteBuffer(static_cast<const char*>(memory->Memory()) + position, count);
        memory->Seek(count, TSeekOrigin::soCurrent);
        return count;
    }
    // Into a plain growable memory stream: read straight into its block, grown once, when the source holds
    // that much; a source that holds less fails at once, so that a count read from a damaged file grows
    // nothing. How much the source holds from its position on; -1 when it cannot tell.
    const auto available = [&source]() -> int64_t {
        try {
            return source.Size() - source.Position();
        } catch (const Exception&) {
            return -1;
        }
    };
    const int64_t held = typeid(*this) == typeid(TMemoryStream) ? available() : -1;
    if (held >= 0 && held < count) {
        throw EReadError(QStringLiteral("Stream read error"));  // short: nothing is grown or written
    }
    if (held >= count) {
        auto* target = static_cast<TMemoryStream*>(this);
        const int64_t position = target->Position();
        const int64_t oldSize = target->Size();
        if (position + count > oldSize) {
            target->SetSize(position + count);
        }
        try {
            source.ReadBuffer(static_cast<char*>(target->Memory()) + position, count);
        } catch (...) {
            if (target->Size() != oldSize) {
                target->SetSize(oldSize);
            }
            target->SetPosition(position);
            throw;
        }
        target->SetPosition(position + count);
        return count;
    }
    thread_local TCopyChunk kept;
    // A stream whose Read or Write copies again on this thread gets a chunk of its own.
    std::unique_ptr<char[]> own;
    if (kept.InUse) {
        own.reset(new char[static_cast<size_t>(std::min(count, kCopyChunk))]);
    }
    char* buffer = own != nullptr ? own.get() : kept.Bytes.get();
    struct TUse {
        bool* Flag;
        ~TUse() {
            if (Flag != nullptr) {
                *Flag = false;
            }
        }
    } use{own != nullptr ? nullptr : &kept.InUse};
    if (use.Flag != nullptr) {
        *use.Flag = true;
    }
    for (int64_t left = count; left > 0;) {
        const int64_t n = std::min(left, kCopyChunk);
        source.ReadBuffer(buffer, n);
        WriteBuffer(buffer, n);
        left -= n;
    }
    return count;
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
    std::memcpy(static_cast<char*>(FMemory) + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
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

void TMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0) {
        throw EStreamError(QStringLiteral("Invalid stream size"));
    }
    if (newSize > FCapacity) {
        // Grow by at least a quarter so that appending stays linear.
        SetCapacity(std::max(newSize, FCapacity + FCapacity / 4 + 8192));
    }
    FSize = newSize;
    if (FPosition > newSize) {
        FPosition = newSize;
    }
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) { return WriteGrowing(buffer, count); }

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
