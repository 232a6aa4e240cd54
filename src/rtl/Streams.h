// Byte streams: the abstract TStream, memory streams and a plain file stream. Read and Write move what
// they can and return the count; ReadBuffer and WriteBuffer raise on any short count, so no caller can
// lose data silently. Not thread-safe: one stream belongs to one thread at a time.
#pragma once

#include "rtl/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace brv {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// Where a seek of AOffset from AOrigin moves a stream of ASize bytes now at APosition: never before its start.
int64_t SeekedPosition(int64_t APosition, int64_t ASize, int64_t AOffset, TSeekOrigin AOrigin);

class TStream {
public:
    virtual ~TStream();

    // Reads at most count bytes; returns how many were read (0 at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes at most count bytes; returns how many were written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t newSize);

    // Exactly count bytes or EReadError "Stream read error".
    void ReadBuffer(void* buffer, int64_t count);
    // Exactly count bytes or EWriteError "Stream write error".
    void WriteBuffer(const void* buffer, int64_t count);

    // Copies count bytes from source's position; count 0 copies the whole source from its start.
    // Returns the count copied; a short source raises EReadError.
    int64_t CopyFrom(TStream& source, int64_t count);

    template <typename T>
    T ReadValue() {
        T value{};
        ReadBuffer(&value, sizeof value);
        return value;
    }
    template <typename T>
    void WriteValue(const T& value) {
        WriteBuffer(&value, sizeof value);
    }

    QByteArray ReadBytes(int64_t count);
    void WriteBytes(const QByteArray& bytes) { WriteBuffer(bytes.constData(), bytes.size()); }

protected:
    // The two halves of CopyFrom, each overridden by a stream that can skip the copy's chunk. The target
    // is asked first; by default it hands the copy to the source's WriteTo. Every byte still enters the
    // target through its Write, so a stream that refuses a write refuses a copy as well.
    // Reads count bytes of source, from its position, into this stream at its position.
    virtual void ReadFrom(TStream& source, int64_t count);
    // Writes count bytes of this stream, from its position, to target; by default a chunk at a time.
    virtual void WriteTo(TStream& target, int64_t count);
};

// A stream over one contiguous block that it does not resize by itself.
class TCustomMemoryStream : public TStream {
public:
    // Final: WriteTo hands out the block itself, so no subclass may read otherwise.
    int64_t Read(void* buffer, int64_t count) final;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }

    void* Memory() const { return FMemory; }
    void SaveToStream(TStream& stream);
    void SaveToFile(const QString& fileName);

protected:
    // Writes the source's next count bytes from its block, or raises EReadError when it holds fewer.
    void WriteTo(TStream& target, int64_t count) override;
    void SetPointer(void* memory, int64_t size);
    // Writes at the position, growing the stream through SetSize first when the write passes its end.
    int64_t WriteGrowing(const void* buffer, int64_t count);

    void* FMemory = nullptr;
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

// A growable stream in memory that owns its bytes.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t newSize) override;
    void Clear();
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const QString& fileName);

protected:
    // Appended copies are read straight into the block's spare room and then written in place.
    void ReadFrom(TStream& source, int64_t count) override;

private:
    void SetCapacity(int64_t capacity);
    // Makes room for size bytes without changing what the stream holds.
    void Reserve(int64_t size);
    int64_t FCapacity = 0;
};

// A stream over a QByteArray that it owns; Bytes() may be larger than Size() while the stream grows.
class TBytesStream : public TCustomMemoryStream {
public:
    explicit TBytesStream(const QByteArray& bytes = QByteArray());

    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t newSize) override;
    // The bytes written so far, exactly Size() of them.
    QByteArray Bytes() const { return FBytes.left(static_cast<qsizetype>(FSize)); }

private:
    QByteArray FBytes;
};

// File open modes, with the original's values.
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

// A stream over an open file descriptor that it does not own.
class THandleStream : public TStream {
public:
    explicit THandleStream(int handle) : FHandle(handle) {}

    int64_t Read(void* buffer, int64_t count) override;
    // Raises EWriteError with the system's text when the file refuses the write (a full disk, say).
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    int Handle() const { return FHandle; }

protected:
    int FHandle = -1;
};

// A plain file stream: fmCreate creates or truncates; otherwise the file must exist. Sharing flags are
// accepted and ignored here; the units that need exclusive access lock the file themselves.
class TFileStream : public THandleStream {
public:
    TFileStream(const QString& fileName, uint16_t mode, unsigned rights = 0644);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    const QString& FileName() const { return FFileName; }

private:
    QString FFileName;
};

}  // namespace brv
