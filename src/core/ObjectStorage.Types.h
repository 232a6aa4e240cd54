// The streams under the object store and the typed field codec of its object data.
// TFileStreamEx keeps a store's file open, unbuffered, and forces its writes to disk on Flush;
// TFragmentMemoryStream holds object data of any size in 4 MiB fragments; TSubStream is a window on
// another stream. TObjectStorageReader and TObjectStorageWriter read and write untagged typed fields at
// the stream's position; they neither own nor reposition the stream. A stream belongs to one thread at a
// time, except what TFileStreamEx says of its own reads at an offset.
#pragma once

#include "rtl/Exceptions.h"
#include "rtl/Streams.h"
#include "rtl/Types.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct aiocb;

namespace brv {

// Anything an object store keeps in memory derives from this root, so that the store can own it, ask
// for its class and hand it back (a subclass's classes, and the memory streams the store keeps itself).
class TStoredObject {
public:
    virtual ~TStoredObject();
    // The class name, for trace lines and messages.
    QString ClassName() const;
};

// A memory stream the store can keep as an object of its own.
class TStoredMemoryStream : public TMemoryStream, public TStoredObject {};

// A store file whose signature is not the one of the store; the message is the file name.
BRV_DECLARE_EXCEPTION(EInvalidFileType, Exception)

// A file that could not be written: the message names it, its folder and the cause in the program's words.
class EFileWriteError : public EOSError {
public:
    EFileWriteError(const QString& AFileName, int AError);
    const QString& FileName() const { return FFileName; }
    int ErrorCode() const { return FErrorCode; }

private:
    QString FFileName;
    int FErrorCode;
};

using TColor = uint32_t;       // screen colour, red in the low byte
using TAlphaColor = uint32_t;  // alpha in the high byte, then red, green, blue

// The fields of a stored font (font field version 1). Size in points, Orientation in tenths of a
// degree, Pitch 0 default / 1 variable / 2 fixed, Style bits: 0 bold, 1 italic, 2 underline,
// 3 strike-out.
struct TStoredFont {
    int Charset = 1;
    TColor Color = 0;
    int Size = 8;
    QString Name;
    int Orientation = 0;
    int Pitch = 0;
    int Style = 0;
    friend bool operator==(const TStoredFont&, const TStoredFont&) = default;
};

// Codes of the bitmap field's first int32 (file types of the image codec). The field is the type, an
// int32 byte count S (0 = no image) and S bytes.
enum : int32_t {
    ftDetect = 0,        // detect the format on reading
    ftTIFF = 1,          // written with PackBits compression
    ftPNG = 8,           // written at compression level 9
    ftRawBitmap = 10001  // the bitmap's raw dump
};

namespace ObjectStorageTypes {

class TFragmentMemoryStream;

// An unbuffered file stream over a file descriptor that it owns. Read and Write report failures only
// as short counts (0 bytes); Flush is where the system reports lost writes, as an exception.
//
// Threads. The stream has an owner: the one thread at a time that makes, moves, writes, flushes, abandons and
// destroys it (for a store's file, the thread that holds the store's lock). Any other thread may call ReadAt,
// and through it read a TFileRangeStream, beside the owner and beside each other, for bytes that nothing
// writes meanwhile but the stream's own threads (a current record read while the store is not saved). Such a
// reader waits, like the owner, for the queued jobs that touch its bytes. What it shares with the owner and
// the two threads of the stream (the writing and the copying thread) is read and changed under FJobLock only,
// or is atomic: the queues, the pending ranges, the failures, FJobError and FModified. The thread objects
// FWriter and FCopier are the owner's alone: the owner starts them and joins them; nothing else looks at
// them.
class TFileStreamEx : public TStream {
public:
    TFileStreamEx(const QString& AFileName, uint16_t Mode, unsigned Rights = 0);
    ~TFileStreamEx() override;
    TFileStreamEx(const TFileStreamEx&) = delete;
    TFileStreamEx& operator=(const TFileStreamEx&) = delete;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // Cuts or extends the file; the position is then the new size.
    void SetSize(int64_t NewSize) override;
    // Waits until the system has on disk every byte written so far (a background flush included).
    virtual void Flush();
    // Starts the same in the background and returns at once. The next Flush waits for it and raises its
    // failure; closing waits for it and logs its failure.
    virtual void FlushAsync();
    // Completes a write in the background, ordered behind everything written so far: flushes the file,
    // writes the Count bytes at Offset and flushes again, on the stream's writing thread, and returns at
    // once. One completion is in flight at a time: a second waits until the thread has written the first
    // one's bytes (not for their flush, which is left to the second's own flush while more jobs wait). A
    // read or write that touches bytes still to be written, a cut below them, Flush and closing wait for
    // the queue, and Flush raises its failure.
    virtual void WriteAfterFlushAsync(int64_t Offset, const void* Buffer, int Count);
    // Writes, on the same thread and in the same order as the completions, the bytes of AData at Offset,
    // AZeros zero bytes after them, and then AHeader at AHeaderOffset; returns at once, owning AData. Until
    // it has run, a read or write touching those bytes waits for it, and the end of the file counts them.
    // After a failure of the thread nothing more is written and every later call, Flush among them, raises
    // it: a completion never names bytes that did not reach the file.
    virtual void WriteBehind(int64_t Offset, std::unique_ptr<TFragmentMemoryStream> AData, int64_t AZeros,
                             int64_t AHeaderOffset, const QByteArray& AHeader);
    // The same with the file ASource (ASize bytes) after APrefix: the thread opens and copies it as CopyAt
    // does, so its bytes are never held in memory. A source that cannot be read, or whose size is no longer
    // ASize, fails that copy alone: the thread writes AInstead in place of APrefix and the file, zeros up to
    // the same end and the header, so that the block is whole all the same, keeps the failure for
    // TakeCopyFailures and goes on. A write to this file that fails is the thread's failure, as for
    // WriteBehind.
    void CopyBehind(int64_t Offset, const QByteArray& APrefix, const QString& ASource, int64_t ASize,
                    int64_t AZeros, int64_t AHeaderOffset, const QByteArray& AHeader,
                    const QByteArray& AInstead = QByteArray());
    // A copy whose source could not be read: the file, the errno (or kSourceChanged) and where its bytes
    // would have gone.
    struct TCopyFailure {
        QString Source;
        int Error = 0;
        int64_t Offset = 0;
    };
    // The source was not the size it was said to have (cut short or replaced while it was copied).
    static constexpr int kSourceChanged = -1;
    // The cause of a file's failure (an errno, or kSourceChanged) in the program's words.
    static QString FailureText(int AError);
    // Hands over the copies that failed since the last call, in their order; each is handed over once.
    std::vector<TCopyFailure> TakeCopyFailures();
    // Drops what the writing thread has not started yet, and waits for what it is writing: for a file that
    // is about to be thrown away. Every later call that writes or waits for the thread raises ECANCELED, and
    // so does every call already waiting for it.
    void AbandonWrites();
    // Waits until the writing thread has written everything handed to it, and raises its failure (which
    // it keeps raising): what must not act on bytes that never reached the file asks here first.
    void WaitWritten() { WaitCompletion(); }
    // Reads at Offset without moving the position: one system call (opening a store reads every block
    // header this way). Gives the count read, 0 on an error.
    int64_t ReadAt(int64_t Offset, void* Buffer, int64_t Count);
    // Writes at Offset without moving the position, after the queued jobs that touch those bytes: threads
    // that write apart may write at once. Gives 0, or the errno of the failure.
    virtual int WriteAt(int64_t Offset, const void* Buffer, int64_t Count);
    // Copies the file ASource, which must be ACount bytes long (else kSourceChanged), to Offset in the same
    // way: within the system where it can, else through a small buffer of the calling thread's. ASourceFailed
    // tells whether a failure was the source's (it cannot be read) or this file's (it cannot be written).
    int CopyAt(int64_t Offset, const QString& ASource, int64_t ACount, bool* ASourceFailed = nullptr);

    int Handle() const { return FHandle; }
    const QString& FileName() const { return FFileName; }

private:
    struct TJob;
    // Waits for the background flush, if one runs, and raises its failure.
    void WaitFlushAsync();
    // Waits until the writing thread has run every queued job, and raises its failure.
    void WaitCompletion();
    // Waits until no queued or running job touches the bytes [Offset, Offset + Count), and raises the
    // thread's failure when it waited.
    void WaitCompletionAt(int64_t Offset, int64_t Count);
    void RaiseJobFailure();
    // What the writing thread may have still to write before a caller waits for it: a slow disk costs
    // memory only up to here.
    static constexpr int64_t kMaxQueuedBytes = 256 << 20;
    void Queue(std::unique_ptr<TJob> AJob, int64_t ABegin, int64_t AEnd);
    // Counts the bytes [ABegin, AEnd) as the job's, to be written: FJobLock held.
    void AddPending(TJob& AJob, int64_t ABegin, int64_t AEnd);
    // The job has run: its bytes may be read (FJobLock held).
    void RemovePending(const TJob& AJob);
    // Whether jobs or copies wait or run, kept in FJobsPending (FJobLock held).
    void SettlePending();
    // The writing thread: runs the queued jobs in their order until the stream closes.
    void RunJobs();
    int RunBatch(std::vector<std::unique_ptr<TJob>>& AJobs, bool& AFlushOwed);
    // The copying thread: runs the queued copies in their order until the stream closes. Beside the jobs,
    // so that blocks written behind need not wait for photos being copied.
    void RunCopies();
    // Writes a job's bytes: data, the source's bytes, zeros, and the closing bytes; 0 or an errno of this
    // file. A source that fails is noted in FCopyFailures and its job's block written without it.
    int RunJob(const TJob& AJob);

    int FHandle = -1;
    QString FFileName;
    std::atomic<bool> FModified{false};
    std::unique_ptr<aiocb> FFlushing;            // the background flush, nil when none runs
    std::thread FWriter;                         // the writing thread, not joinable until the first job
    std::thread FCopier;                         // the copying thread, not joinable until the first copy
    std::vector<std::unique_ptr<TJob>> FCopies;  // copies queued, not yet taken by the copying thread
    bool FCopyRunning = false;
    // The bytes the queued or running copies write: a job that touches them waits to be queued until
    // they are written, as a copy waits for the jobs that touch its bytes.
    std::vector<std::pair<int64_t, int64_t>> FCopyRanges;
    std::mutex FJobLock;
    std::condition_variable FJobsChanged;
    std::vector<std::unique_ptr<TJob>> FJobs;  // queued, not yet taken by the thread
    bool FJobRunning = false;
    bool FStopping = false;
    // The errno of the thread's first failure: written under FJobLock, read anywhere.
    std::atomic<int> FJobError{0};
    std::vector<TCopyFailure> FCopyFailures;  // not yet handed over
    std::atomic<bool> FAbandoned{false};      // AbandonWrites was called: the thread starts no more jobs
    std::atomic<bool> FJobsPending{false};    // jobs queued or running
    // The bytes that queued or running jobs write, [begin, end) each (a job's range goes when it has run),
    // and where the last of them ends.
    std::vector<std::pair<int64_t, int64_t>> FPendingRanges;
    int64_t FPendingEnd = 0;
    int64_t FQueuedBytes = 0;      // data of the jobs not yet run: past kMaxQueuedBytes, Queue waits
    int FCompletionsInFlight = 0;  // completions queued or running whose bytes are not yet written
};

// A memory stream made of 4 MiB fragments: no contiguous block is needed, and growing copies only while the
// stream fits in its first fragment, which starts at 4 KiB and doubles.
class TFragmentMemoryStream : public TStream {
public:
    static constexpr int64_t kFragmentSize = 4194304;

    TFragmentMemoryStream() = default;
    ~TFragmentMemoryStream() override;
    TFragmentMemoryStream(const TFragmentMemoryStream&) = delete;
    TFragmentMemoryStream& operator=(const TFragmentMemoryStream&) = delete;

    int64_t Read(void* ABuffer, int64_t ACount) override;
    int64_t Write(const void* ABuffer, int64_t ACount) override;
    // A negative offset raises "Offset=%d" whatever the origin; the position may pass the size.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return FSize; }
    void SetSize(int64_t ASize) override;
    void Clear();

    int64_t Capacity() const { return FCapacity; }
    // Makes room for ACapacity bytes at once: a writer that knows its size spares the first fragment's
    // doubling and the copies it costs.
    void Reserve(int64_t ACapacity) {
        if (ACapacity > FCapacity) {
            SetCapacity(ACapacity);
        }
    }
    int FragmentCount() const { return static_cast<int>(FFragments.size()); }
    // Hands the stream's bytes, in order, to AOutput part by part (a fragment, or bytes it refers to), without
    // copying them.
    template <typename F>
    void ForEachPart(F&& AOutput) const {
        for (int64_t at = 0; at < FSize;) {
            int64_t size = 0;
            const char* part = PartAt(at, size);
            AOutput(static_cast<const void*>(part), size);
            at += size;
        }
    }

    // Whether WriteBorrowed may refer to the caller's bytes: set by an owner that writes the stream out, or
    // drops it, before the bytes given may change. Off by default (the bytes are copied).
    void SetBorrowing(bool AValue) { FBorrowing = AValue; }
    // Appends ACount bytes at the end that the stream, when borrowing, refers to instead of copying them (a
    // picture's rows); otherwise, or anywhere but at the end, Write. Writing over them later copies them in.
    void WriteBorrowed(const void* ABuffer, int64_t ACount);
    // The stream refers to bytes it does not hold.
    bool Borrows() const { return !FBorrowed.empty(); }

private:
    // Bytes [At, At + Size) of the stream that it refers to (their room in the fragments is left unused).
    struct TBorrowed {
        int64_t At;
        const char* Data;
        int64_t Size;
    };
    void SetCapacity(int64_t ACapacity);
    // The bytes at AAt (below FSize) and how many follow them in one piece.
    const char* PartAt(int64_t AAt, int64_t& ASize) const;
    // Copies the borrowed bytes that [AAt, AAt + ACount) touches into the fragments, and forgets them.
    void CopyBorrowedIn(int64_t AAt, int64_t ACount);

    std::vector<TBorrowed> FBorrowed;  // in the stream's order
    bool FBorrowing = false;
    std::vector<char*> FFragments;
    int64_t FSize = 0;
    int64_t FPosition = 0;
    int64_t FCapacity = 0;
};

// A window of FSize bytes (0 or less: up to the end) on another stream, starting at that stream's
// position when the window is made. Reads and writes go to the underlying stream at its own position.
class TSubStream : public TStream {
public:
    TSubStream(TStream& AStream, int64_t ASize);

    int64_t Read(void* ABuffer, int64_t ACount) override;
    int64_t Write(const void* ABuffer, int64_t ACount) override;
    int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
    int64_t Size() override;
    void SetSize(int64_t NewSize) override;

private:
    int64_t Limit(int64_t ACount) const;

    TStream& FStream;
    int64_t lp;
    int64_t FPosition = 0;
    int64_t FSize;
};

// Reads ASize bytes of a file from AOffset on, through TFileStreamEx::ReadAt (so without moving the file's
// position). Small reads go through a buffer of the stream's own; a read as long as the buffer goes from the
// file straight into the caller's memory, so that a picture in a record is read once, into its place.
class TFileRangeStream : public TStream {
public:
    TFileRangeStream(TFileStreamEx& AFile, int64_t AOffset, int64_t ASize);
    TFileRangeStream(const TFileRangeStream&) = delete;
    TFileRangeStream& operator=(const TFileRangeStream&) = delete;

    int64_t Read(void* ABuffer, int64_t ACount) override;
    // Read only: writes nothing.
    int64_t Write(const void* ABuffer, int64_t ACount) override;
    int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
    int64_t Size() override { return FSize; }
    void SetSize(int64_t NewSize) override;

    static constexpr int64_t kBufferSize = 64 << 10;

private:
    TFileStreamEx& FFile;
    int64_t FOffset;
    int64_t FSize;
    int64_t FPosition = 0;
    std::vector<char> FBuffer;
    int64_t FBufferAt = 0;  // the position of the buffer's first byte
    int64_t FBuffered = 0;  // the bytes it holds
};

}  // namespace ObjectStorageTypes

using ObjectStorageTypes::TFileRangeStream;
using ObjectStorageTypes::TFileStreamEx;
using ObjectStorageTypes::TFragmentMemoryStream;

// Reads typed fields. Every read is exact: a stream that ends inside a field raises EReadError, and a
// length read from the stream is checked against the bytes that remain before anything is allocated.
class TObjectStorageReader {
public:
    explicit TObjectStorageReader(TStream& AStream) : FStream(AStream) {}

    void Read(void* ABuffer, int64_t ASize);
    int16_t ReadSmallInt();
    int32_t ReadInteger();
    double ReadDouble();
    bool ReadBoolean();
    QString ReadString();
    QByteArray ReadBytes();
    // Copies the field's bytes into Value at its position, then puts Value's position back.
    void ReadStream(TStream& Value);
    TColor ReadTColor();
    TAlphaColor ReadTAlphaColor();
    TRect ReadTRect();
    TPoint ReadTPoint();
    void ReadTFont(TStoredFont& Value);
    // A 60-byte LOGFONTA record, taken at 96 pixels per inch.
    void ReadLogFont(TStoredFont& Value);

private:
    int32_t ReadLength();

    TStream& FStream;
};

// Writes typed fields. Every write is exact: a stream that takes fewer bytes raises EWriteError, so a
// full disk never passes for a written field.
class TObjectStorageWriter {
public:
    explicit TObjectStorageWriter(TStream& AStream) : FStream(AStream) {}

    void Write(const void* Buffer, int64_t Size);
    void WriteSmallInt(int16_t Value);
    void WriteInteger(int32_t Value);
    void WriteDouble(double Value);
    void WriteBoolean(bool Value);
    void WriteString(const QString& Value);
    void WriteBytes(const QByteArray& Value);
    // The whole of Value from its start; nullptr writes an empty field.
    void WriteStream(TStream* Value);
    void WriteTColor(TColor Value);
    void WriteTAlphaColor(TAlphaColor Value);
    void WriteTRect(const TRect& Value);
    void WriteTPoint(const TPoint& Value);
    void WriteTFont(const TStoredFont& Value);

private:
    TStream& FStream;
};

}  // namespace brv
