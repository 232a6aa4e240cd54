#include "core/ObjectStorage.Types.h"

#include "dunmarro/maindefs.h"
#include "rtl/CodePage.h"

#include <QFile>
#include <QFileInfo>

#include <aio.h>
#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

namespace brv {

TStoredObject::~TStoredObject() = default;

QString TStoredObject::ClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    // Trace lines name the class as the program knows it, without namespaces.
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    return colon >= 0 ? name.mid(colon + 2) : name;
}

EFileWriteError::EFileWriteError(const QString& AFileName, int AError)
    : EOSError(QStringLiteral("No se ha podido escribir el archivo «%1» en la carpeta «%2»: %3.")
                   .arg(QFileInfo(AFileName).fileName(), QFileInfo(AFileName).absolutePath(),
                        TFileStreamEx::FailureText(AError))),
      FFileName(AFileName),
      FErrorCode(AError) {}

namespace ObjectStorageTypes {

// ---- TFileStreamEx

TFileStreamEx::TFileStreamEx(const QString& AFileName, uint16_t Mode, unsigned Rights)
    : FFileName(AFileName) {
    const QByteArray path = AFileName.toLocal8Bit();
    if (Mode >= fmCreate) {
        FHandle =
            ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, Rights == 0 ? 0666 : Rights);
        if (FHandle < 0) {
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                                    .arg(QFileInfo(AFileName).absoluteFilePath(), SysErrorMessage(errno)));
        }
        return;
    }
    const int access = (Mode & 3) == fmOpenReadWrite ? O_RDWR
                       : (Mode & 3) == fmOpenWrite   ? O_WRONLY
                                                     : O_RDONLY;
    FHandle = ::open(path.constData(), access | O_CLOEXEC);
    if (FHandle < 0) {
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(QFileInfo(AFileName).absoluteFilePath(), SysErrorMessage(errno)));
    }
}

TFileStreamEx::~TFileStreamEx() {
    try {
        WaitCompletion();
    } catch (...) {
        if (!FAbandoned.load()) {
            WriteLogException();  // an abandoned file's failure is the one it was asked for
        }
    }
    if (FWriter.joinable() || FCopier.joinable()) {
        {
            std::lock_guard lock(FJobLock);
            FStopping = true;
        }
        FJobsChanged.notify_all();
        for (std::thread* thread : {&FWriter, &FCopier}) {
            if (thread->joinable()) {
                thread->join();
            }
        }
    }
    try {
        WaitFlushAsync();
    } catch (...) {
        WriteLogException();
    }
    if (FHandle >= 0) {
        ::close(FHandle);
    }
}

int64_t TFileStreamEx::Read(void* Buffer, int64_t Count) {
    if (Count <= 0) {
        return 0;
    }
    if (FJobsPending.load()) {
        WaitCompletionAt(Position(), Count);
    }
    ssize_t n;
    do {
        n = ::read(FHandle, Buffer, static_cast<size_t>(Count));
    } while (n < 0 && errno == EINTR);
    return n < 0 ? 0 : n;
}

int64_t TFileStreamEx::ReadAt(int64_t Offset, void* Buffer, int64_t Count) {
    if (Count <= 0) {
        return 0;
    }
    WaitCompletionAt(Offset, Count);
    ssize_t n;
    do {
        n = ::pread(FHandle, Buffer, static_cast<size_t>(Count), Offset);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? 0 : n;
}

int64_t TFileStreamEx::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) {
        return 0;
    }
    if (FJobsPending.load()) {
        WaitCompletionAt(Position(), Count);
    }
    ssize_t n;
    do {
        n = ::write(FHandle, Buffer, static_cast<size_t>(Count));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        return 0;
    }
    FModified = true;
    return n;
}

int64_t TFileStreamEx::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : Origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    if (whence == SEEK_END && FJobsPending.load()) {
        // Blocks still to be written by the writing thread belong to the file already.
        const int64_t end = ::lseek(FHandle, 0, SEEK_END);
        std::lock_guard lock(FJobLock);
        if (end >= 0 && FPendingEnd > end) {
            return ::lseek(FHandle, FPendingEnd + Offset, SEEK_SET);
        }
    }
    return ::lseek(FHandle, Offset, whence);
}

void TFileStreamEx::SetSize(int64_t NewSize) {
    WaitCompletionAt(NewSize, INT64_MAX - NewSize);
    Seek(NewSize, TSeekOrigin::soBeginning);
    if (::ftruncate(FHandle, NewSize) != 0) {
        throw EFileWriteError(FFileName, errno);
    }
    FModified = true;
}

void TFileStreamEx::Flush() {
    WaitCompletion();
    WaitFlushAsync();
    if (!FModified) {
        return;
    }
    if (::fdatasync(FHandle) != 0) {
        throw EFileWriteError(FFileName, errno);
    }
    FModified = false;
}

void TFileStreamEx::FlushAsync() {
    if (!FModified) {
        return;
    }
    // A flush that is already running may have started before the latest writes: it is awaited and a
    // new one started.
    WaitFlushAsync();
    auto request = std::make_unique<aiocb>();
    std::memset(request.get(), 0, sizeof(aiocb));
    request->aio_fildes = FHandle;
    if (::aio_fsync(O_DSYNC, request.get()) != 0) {
        Flush();
        return;
    }
    FFlushing = std::move(request);
    FModified = false;
}

// One job of the writing thread: data with zeros after it, then the closing bytes; a completion flushes the
// file before its closing bytes.
struct TFileStreamEx::TJob {
    bool Completion = false;
    int64_t Offset = 0;
    std::unique_ptr<TFragmentMemoryStream> Data;
    QString Source;  // a file of SourceSize bytes, copied after Data
    int64_t SourceSize = 0;
    QByteArray Instead;  // written in place of Data and the source when the source cannot be read
    int64_t Zeros = 0;
    std::pair<int64_t, int64_t> Range;  // the bytes the job writes
    int64_t ClosingOffset = 0;
    QByteArray Closing;
};

namespace {

int WriteFully(int AHandle, const char* ABuffer, int64_t ACount, int64_t AOffset) {
    while (ACount > 0) {
        const ssize_t n = ::pwrite(AHandle, ABuffer, static_cast<size_t>(ACount), AOffset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        ABuffer += n;
        ACount -= n;
        AOffset += n;
    }
    return 0;
}

// Copies ACount bytes of ASource from ASourceOffset to AOffset of AHandle; 0 or an errno, with ASourceFailed
// telling whether the source could not be read (kSourceChanged: it ended early) or AHandle not written.
int CopyFully(int AHandle, int64_t AOffset, int ASource, int64_t ASourceOffset, int64_t ACount,
              bool& ASourceFailed) {
    // Within the system first: no byte passes through this process, and a file system that shares
    // blocks between files may not copy them at all.
    while (ACount > 0) {
        loff_t from = ASourceOffset;
        loff_t to = AOffset;
        const ssize_t n = ::copy_file_range(ASource, &from, AHandle, &to, static_cast<size_t>(ACount), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Not between these files (or no byte copied, as some file systems answer): through memory
            // below, which tells a source that ends or cannot be read from a target that cannot be written.
            break;
        }
        ASourceOffset += n;
        AOffset += n;
        ACount -= n;
    }
    // A buffer the thread keeps: small enough to stay in the processor's cache between the read and the
    // write, and never cleared or mapped afresh.
    constexpr int64_t kBufferSize = 256 << 10;
    thread_local const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    while (ACount > 0) {
        const ssize_t n =
            ::pread(ASource, buffer.get(), static_cast<size_t>(std::min(ACount, kBufferSize)), ASourceOffset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ASourceFailed = true;
            return n < 0 ? errno : TFileStreamEx::kSourceChanged;
        }
        if (const int error = WriteFully(AHandle, buffer.get(), n, AOffset)) {
            return error;
        }
        ASourceOffset += n;
        AOffset += n;
        ACount -= n;
    }
    return 0;
}

// Copies the file AName, which must be ACount bytes long, to AOffset of AHandle; 0 or an errno (or
// kSourceChanged), with ASourceFailed as CopyFully gives it.
int CopyFile(int AHandle, int64_t AOffset, const QString& AName, int64_t ACount, bool& ASourceFailed) {
    ASourceFailed = false;
    const int source = ::open(QFile::encodeName(AName).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        ASourceFailed = true;
        return errno;
    }
    struct stat status {};
    int error = ::fstat(source, &status) != 0 ? errno
                : status.st_size != ACount    ? TFileStreamEx::kSourceChanged
                                              : 0;
    if (error != 0) {
        ASourceFailed = true;
    } else {
        error = CopyFully(AHandle, AOffset, source, 0, ACount, ASourceFailed);
    }
    ::close(source);
    return error;
}

// Whether any of the ranges [begin, end) shares a byte with [ABegin, AEnd).
bool Touches(const std::vector<std::pair<int64_t, int64_t>>& ARanges, int64_t ABegin, int64_t AEnd) {
    return std::any_of(ARanges.begin(), ARanges.end(),
                       [&](const auto& range) { return ABegin < range.second && range.first < AEnd; });
}

int SyncData(int AHandle) {
    return ::fdatasync(AHandle) == 0 ? 0 : errno;
}

}  // namespace

int TFileStreamEx::WriteAt(int64_t Offset, const void* Buffer, int64_t Count) {
    if (Count <= 0) {
        return 0;
    }
    WaitCompletionAt(Offset, Count);
    FModified = true;
    return WriteFully(FHandle, static_cast<const char*>(Buffer), Count, Offset);
}

int TFileStreamEx::CopyAt(int64_t Offset, const QString& ASource, int64_t ACount, bool* ASourceFailed) {
    WaitCompletionAt(Offset, ACount);
    FModified = true;
    bool sourceFailed = false;
    const int error = CopyFile(FHandle, Offset, ASource, ACount, sourceFailed);
    if (ASourceFailed != nullptr) {
        *ASourceFailed = sourceFailed;
    }
    return error;
}

QString TFileStreamEx::FailureText(int AError) {
    switch (AError) {
        case kSourceChanged:
            return QStringLiteral(
                "el archivo ha cambiado mientras se copiaba (se ha acortado o se ha sustituido "
                "por otro)");
        case ENOSPC:
            return QStringLiteral("no queda espacio en el disco");
        case EDQUOT:
            return QStringLiteral("se ha agotado el espacio del disco que el sistema le permite usar");
        case EFBIG:
            return QStringLiteral("el archivo ha llegado al tamaño más grande que el sistema permite");
        case EIO:
            return QStringLiteral("el disco ha dado un error de lectura o escritura");
        case ENOENT:
            return QStringLiteral("el archivo ya no existe");
        case EACCES:
        case EPERM:
            return QStringLiteral("no tiene permiso para usar el archivo");
        case EROFS:
            return QStringLiteral("el disco solo admite lectura");
        case ECANCELED:
            return QStringLiteral("la operación se ha cancelado");
        default:
            return QStringLiteral("%1 (código %2)").arg(SysErrorMessage(AError)).arg(AError);
    }
}

std::vector<TFileStreamEx::TCopyFailure> TFileStreamEx::TakeCopyFailures() {
    std::lock_guard lock(FJobLock);
    return std::exchange(FCopyFailures, {});
}

void TFileStreamEx::WriteAfterFlushAsync(int64_t Offset, const void* Buffer, int Count) {
    {
        // One completion in flight at most: the one before has written its closing bytes before this one
        // is handed over, so a process that ends now loses no more than the completion it was writing.
        // Copies queued before it are blocks of its release too.
        std::unique_lock lock(FJobLock);
        FJobsChanged.wait(lock, [&] {
            return (FCompletionsInFlight == 0 && FCopies.empty() && !FCopyRunning) || FJobError != 0;
        });
    }
    RaiseJobFailure();
    WaitFlushAsync();
    auto job = std::make_unique<TJob>();
    job->Completion = true;
    job->ClosingOffset = Offset;
    job->Closing = QByteArray(static_cast<const char*>(Buffer), Count);
    // Everything written so far is flushed by the job; writes from here on mark the file again.
    FModified = false;
    Queue(std::move(job), Offset, Offset + Count);
}

void TFileStreamEx::WriteBehind(int64_t Offset, std::unique_ptr<TFragmentMemoryStream> AData, int64_t AZeros,
                                int64_t AHeaderOffset, const QByteArray& AHeader) {
    RaiseJobFailure();
    auto job = std::make_unique<TJob>();
    const int64_t end = Offset + (AData ? AData->Size() : 0) + AZeros;
    job->Offset = Offset;
    job->Data = std::move(AData);
    job->Zeros = AZeros;
    job->ClosingOffset = AHeaderOffset;
    job->Closing = AHeader;
    // The next Flush must cover these bytes, whenever the thread writes them.
    FModified = true;
    Queue(std::move(job), std::min(Offset, AHeaderOffset),
          std::max<int64_t>(end, AHeaderOffset + AHeader.size()));
}

void TFileStreamEx::CopyBehind(int64_t Offset, const QByteArray& APrefix, const QString& ASource,
                               int64_t ASize, int64_t AZeros, int64_t AHeaderOffset,
                               const QByteArray& AHeader, const QByteArray& AInstead) {
    RaiseJobFailure();
    auto job = std::make_unique<TJob>();
    job->Offset = Offset;
    job->Data = std::make_unique<TFragmentMemoryStream>();
    job->Data->WriteBuffer(APrefix.constData(), APrefix.size());
    job->Source = ASource;
    job->SourceSize = ASize;
    job->Instead = AInstead;
    job->Zeros = AZeros;
    job->ClosingOffset = AHeaderOffset;
    job->Closing = AHeader;
    const int64_t begin = std::min(Offset, AHeaderOffset);
    const int64_t end =
        std::max<int64_t>(Offset + APrefix.size() + ASize + AZeros, AHeaderOffset + AHeader.size());
    // After the jobs queued before it that touch its bytes, such as the free header its block had.
    WaitCompletionAt(begin, end - begin);
    FModified = true;
    {
        std::lock_guard lock(FJobLock);
        AddPending(*job, begin, end);
        FCopyRanges.emplace_back(begin, end);
        FCopies.push_back(std::move(job));
    }
    if (!FCopier.joinable()) {
        FCopier = std::thread([this] { RunCopies(); });
    }
    FJobsChanged.notify_all();
}

void TFileStreamEx::RunCopies() {
    std::unique_lock lock(FJobLock);
    for (;;) {
        FJobsChanged.wait(lock, [&] { return FStopping || !FCopies.empty(); });
        if (FCopies.empty()) {
            return;
        }
        const std::unique_ptr<TJob> job = std::move(FCopies.front());
        FCopies.erase(FCopies.begin());
        FCopyRunning = true;
        const bool failed = FJobError != 0 || FAbandoned.load();
        lock.unlock();
        const int error = failed ? 0 : RunJob(*job);
        lock.lock();
        if (error != 0 && FJobError == 0) {
            FJobError = error;
        }
        if (FJobError != 0) {
            // Nothing more is copied: the copies dropped wait for nothing any more.
            for (const std::unique_ptr<TJob>& dropped : FCopies) {
                RemovePending(*dropped);
                FCopyRanges.erase(std::find(FCopyRanges.begin(), FCopyRanges.end(), dropped->Range));
            }
            FCopies.clear();
        }
        RemovePending(*job);
        FCopyRanges.erase(std::find(FCopyRanges.begin(), FCopyRanges.end(), job->Range));
        FCopyRunning = false;
        SettlePending();
        FJobsChanged.notify_all();
    }
}

void TFileStreamEx::AddPending(TJob& AJob, int64_t ABegin, int64_t AEnd) {
    if (!FJobsPending.load()) {
        FPendingRanges.clear();
        FPendingEnd = 0;
    }
    AJob.Range = {ABegin, AEnd};
    FPendingRanges.emplace_back(ABegin, AEnd);
    FPendingEnd = std::max(FPendingEnd, AEnd);
    FJobsPending.store(true);
}

void TFileStreamEx::RemovePending(const TJob& AJob) {
    const auto at = std::find(FPendingRanges.begin(), FPendingRanges.end(), AJob.Range);
    if (at != FPendingRanges.end()) {
        FPendingRanges.erase(at);
    }
}

void TFileStreamEx::SettlePending() {
    FJobsPending.store(!FJobs.empty() || FJobRunning || !FCopies.empty() || FCopyRunning);
}

void TFileStreamEx::AbandonWrites() {
    {
        std::lock_guard lock(FJobLock);
        FAbandoned = true;
        if (FJobError == 0) {
            FJobError = ECANCELED;
        }
    }
    // Those waiting for bytes or for room in the queue hear of it now, not when the running job ends.
    FJobsChanged.notify_all();
    try {
        WaitCompletion();
    } catch (const Exception&) {
        // the failure it was asked for
    }
}

void TFileStreamEx::Queue(std::unique_ptr<TJob> AJob, int64_t ABegin, int64_t AEnd) {
    {
        std::unique_lock lock(FJobLock);
        FJobsChanged.wait(lock, [&] {
            return (!Touches(FCopyRanges, ABegin, AEnd) &&
                    (FQueuedBytes <= kMaxQueuedBytes || !FJobsPending.load())) ||
                   FJobError != 0;
        });
        FQueuedBytes += AJob->Data ? AJob->Data->Size() : 0;
        FCompletionsInFlight += AJob->Completion ? 1 : 0;
        AddPending(*AJob, ABegin, AEnd);
        FJobs.push_back(std::move(AJob));
    }
    if (!FWriter.joinable()) {
        FWriter = std::thread([this] { RunJobs(); });
    }
    FJobsChanged.notify_all();
}

void TFileStreamEx::RunJobs() {
    std::unique_lock lock(FJobLock);
    bool flushOwed = false;
    for (;;) {
        FJobsChanged.wait(lock, [&] { return FStopping || !FJobs.empty(); });
        if (FJobs.empty()) {
            return;
        }
        std::vector<std::unique_ptr<TJob>> jobs = std::move(FJobs);
        FJobs.clear();
        FJobRunning = true;
        const bool failed = FJobError != 0;
        lock.unlock();
        int error = failed ? 0 : RunBatch(jobs, flushOwed);
        int64_t written = 0;
        for (const auto& job : jobs) {
            written += job->Data ? job->Data->Size() : 0;
        }
        jobs.clear();
        lock.lock();
        FQueuedBytes -= written;
        if (error == 0 && flushOwed && FJobs.empty() && !failed) {
            // The last completion's bytes reach the disk too, unless a next batch flushes before its own.
            lock.unlock();
            error = SyncData(FHandle);
            flushOwed = false;
            lock.lock();
        }
        if (error != 0 && FJobError == 0) {
            FJobError = error;
        }
        if (FJobError != 0) {
            FJobs.clear();
            FQueuedBytes = 0;
            FCompletionsInFlight = 0;
        }
        FJobRunning = false;
        SettlePending();
        FJobsChanged.notify_all();
    }
}

int TFileStreamEx::RunBatch(std::vector<std::unique_ptr<TJob>>& AJobs, bool& AFlushOwed) {
    // The blocks written, whose way to the disk starts at once (below).
    int64_t begin = INT64_MAX;
    int64_t end = 0;
    // Strictly in their order: a completion flushes everything before it, its own blocks and the previous
    // completion's bytes, so the blocks queued behind it reach the file only once the completion before it
    // is on disk.
    for (const auto& job : AJobs) {
        int error = 0;
        if (FAbandoned.load()) {
            return ECANCELED;
        }
        if (job->Completion) {
            error = SyncData(FHandle);
            AFlushOwed = true;
        }
        if (error == 0) {
            error = RunJob(*job);
        }
        if (error != 0) {
            return error;
        }
        if (job->Data) {
            begin = std::min(begin, std::min(job->Offset, job->ClosingOffset));
            end = std::max(end, job->Offset + job->Data->Size() + job->SourceSize + job->Zeros);
        }
        {
            // Reads and writes that wait for these bytes may go on.
            std::lock_guard lock(FJobLock);
            RemovePending(*job);
        }
        FJobsChanged.notify_all();
        if (job->Completion) {
            // The next completion may be handed over now.
            {
                std::lock_guard lock(FJobLock);
                --FCompletionsInFlight;
            }
            FJobsChanged.notify_all();
        }
    }
    // The system is asked to start writing the blocks to the disk now, without waiting for it: a file that is
    // forced to disk later (a release completed, a work file moved into place) then finds most of its pages
    // written already, instead of all of them waiting for that moment.
    if (end > begin) {
        ::sync_file_range(FHandle, begin, end - begin, SYNC_FILE_RANGE_WRITE);
    }
    return 0;
}

int TFileStreamEx::RunJob(const TJob& AJob) {
    static const char zeros[65536] = {};
    int error = 0;
    int64_t at = AJob.Offset;
    if (AJob.Data) {
        AJob.Data->ForEachPart([&](const void* part, int64_t size) {
            if (error == 0) {
                error = WriteFully(FHandle, static_cast<const char*>(part), size, at);
            }
            at += size;
        });
    }
    int64_t zeroCount = AJob.Zeros;
    if (error == 0 && !AJob.Source.isEmpty()) {
        bool sourceFailed = false;
        const int failure = CopyFile(FHandle, at, AJob.Source, AJob.SourceSize, sourceFailed);
        if (failure != 0 && sourceFailed) {
            // The source's fault, not this file's: its block is written without it, whole all the same.
            WriteLog(QStringLiteral("Cannot read file \"%1\". %2").arg(AJob.Source, FailureText(failure)), 3);
            {
                std::lock_guard lock(FJobLock);
                FCopyFailures.push_back({AJob.Source, failure, AJob.Offset});
            }
            const int64_t end = at + AJob.SourceSize + AJob.Zeros;
            error = WriteFully(FHandle, AJob.Instead.constData(), AJob.Instead.size(), AJob.Offset);
            at = AJob.Offset + AJob.Instead.size();
            zeroCount = end - at;
        } else {
            error = failure;
            at += AJob.SourceSize;
        }
    }
    for (int64_t left = zeroCount; error == 0 && left > 0;) {
        const int64_t n = std::min<int64_t>(left, sizeof zeros);
        error = WriteFully(FHandle, zeros, n, at);
        left -= n;
        at += n;
    }
    if (error == 0) {
        error = WriteFully(FHandle, AJob.Closing.constData(), AJob.Closing.size(), AJob.ClosingOffset);
    }
    return error;
}

void TFileStreamEx::RaiseJobFailure() {
    if (const int error = FJobError.load()) {
        throw EFileWriteError(FFileName, error);
    }
}

void TFileStreamEx::WaitCompletion() {
    if (FJobsPending.load()) {
        std::unique_lock lock(FJobLock);
        FJobsChanged.wait(lock, [&] { return FJobs.empty() && !FJobRunning && FCopies.empty() && !FCopyRunning; });
    }
    RaiseJobFailure();
}

void TFileStreamEx::WaitCompletionAt(int64_t Offset, int64_t Count) {
    if (!FJobsPending.load()) {
        return;
    }
    const auto touches = [&] { return Touches(FPendingRanges, Offset, Offset + Count); };
    {
        std::unique_lock lock(FJobLock);
        if (!touches()) {
            return;
        }
        FJobsChanged.wait(lock, [&] { return FJobError != 0 || !touches(); });
    }
    RaiseJobFailure();
}

void TFileStreamEx::WaitFlushAsync() {
    if (!FFlushing) {
        return;
    }
    const aiocb* const list[1] = {FFlushing.get()};
    int error;
    while ((error = ::aio_error(FFlushing.get())) == EINPROGRESS) {
        ::aio_suspend(list, 1, nullptr);
    }
    const ssize_t result = ::aio_return(FFlushing.get());
    FFlushing.reset();
    if (error != 0 || result != 0) {
        throw EFileWriteError(FFileName, error != 0 ? error : EIO);
    }
}

// ---- TFragmentMemoryStream

namespace {

// Whole fragments given back are kept for the next stream, up to kKeptFragments: a run of saves (a layout
// committing sheet after sheet, the writing thread freeing what it wrote) then writes into memory that is
// already mapped instead of faulting in fresh pages for every record.
constexpr size_t kKeptFragments = 16;

class TFragmentPool {
public:
    char* Take() {
        {
            std::lock_guard lock(FLock);
            if (!FKept.empty()) {
                char* fragment = FKept.back();
                FKept.pop_back();
                return fragment;
            }
        }
        return new char[TFragmentMemoryStream::kFragmentSize];
    }
    void Give(char* AFragment) {
        {
            std::lock_guard lock(FLock);
            if (FKept.size() < kKeptFragments) {
                FKept.push_back(AFragment);
                return;
            }
        }
        delete[] AFragment;
    }

private:
    std::mutex FLock;
    std::vector<char*> FKept;
};

TFragmentPool& FragmentPool() {
    static auto* pool = new TFragmentPool;  // never destroyed: streams may be freed during exit
    return *pool;
}

// Frees a fragment of ASize bytes: a whole one goes back to the pool.
void FreeFragment(char* AFragment, int64_t ASize) {
    if (ASize == TFragmentMemoryStream::kFragmentSize) {
        FragmentPool().Give(AFragment);
    } else {
        delete[] AFragment;
    }
}

}  // namespace

TFragmentMemoryStream::~TFragmentMemoryStream() {
    Clear();
}

void TFragmentMemoryStream::SetCapacity(int64_t ACapacity) {
    // The first fragment's size: FCapacity while it is the only one, else whole.
    const auto sizeOf = [&](size_t AIndex) {
        return AIndex > 0 || FFragments.size() > 1 ? kFragmentSize : FCapacity;
    };
    if (ACapacity <= 0) {
        for (size_t i = 0; i < FFragments.size(); ++i) {
            FreeFragment(FFragments[i], sizeOf(i));
        }
        FFragments.clear();
        FCapacity = 0;
        return;
    }
    const int64_t count = ACapacity / kFragmentSize + (ACapacity % kFragmentSize != 0 ? 1 : 0);
    while (static_cast<int64_t>(FFragments.size()) > count) {
        FreeFragment(FFragments.back(), sizeOf(FFragments.size() - 1));
        FFragments.pop_back();
    }
    // Most objects are small: a lone first fragment grows by doubling from 4 KiB, so that saving a
    // record does not cost a 4 MiB block. It is full size before a second fragment joins it.
    int64_t first = FFragments.empty() ? 0 : std::min(FCapacity, kFragmentSize);
    const int64_t wanted = count > 1 ? kFragmentSize : ACapacity;
    if (first < wanted) {
        int64_t size = 4096;
        while (size < wanted) {
            size *= 2;
        }
        size = std::min(size, kFragmentSize);
        char* grown = size == kFragmentSize ? FragmentPool().Take() : new char[static_cast<size_t>(size)];
        if (FFragments.empty()) {
            FFragments.push_back(grown);
        } else {
            std::memcpy(grown, FFragments.front(), static_cast<size_t>(std::min(FSize, first)));
            FreeFragment(FFragments.front(), first);
            FFragments.front() = grown;
        }
        first = size;
    }
    FFragments.reserve(static_cast<size_t>(count));
    while (static_cast<int64_t>(FFragments.size()) < count) {
        FFragments.push_back(FragmentPool().Take());
    }
    FCapacity = FFragments.size() > 1 ? static_cast<int64_t>(FFragments.size()) * kFragmentSize : first;
}

const char* TFragmentMemoryStream::PartAt(int64_t AAt, int64_t& ASize) const {
    int64_t end = std::min(FSize, (AAt / kFragmentSize + 1) * kFragmentSize);
    for (const TBorrowed& borrowed : FBorrowed) {
        if (AAt < borrowed.At) {
            end = std::min(end, borrowed.At);
            break;
        }
        if (AAt < borrowed.At + borrowed.Size) {
            ASize = borrowed.At + borrowed.Size - AAt;
            return borrowed.Data + (AAt - borrowed.At);
        }
    }
    ASize = end - AAt;
    return FFragments[static_cast<size_t>(AAt / kFragmentSize)] + AAt % kFragmentSize;
}

void TFragmentMemoryStream::CopyBorrowedIn(int64_t AAt, int64_t ACount) {
    for (auto it = FBorrowed.begin(); it != FBorrowed.end();) {
        if (it->At < AAt + ACount && AAt < it->At + it->Size) {
            const TBorrowed borrowed = *it;
            it = FBorrowed.erase(it);
            for (int64_t done = 0; done < borrowed.Size;) {
                const int64_t at = borrowed.At + done;
                const int64_t n = std::min(borrowed.Size - done, kFragmentSize - at % kFragmentSize);
                std::memcpy(FFragments[static_cast<size_t>(at / kFragmentSize)] + at % kFragmentSize,
                            borrowed.Data + done, static_cast<size_t>(n));
                done += n;
            }
        } else {
            ++it;
        }
    }
}

void TFragmentMemoryStream::WriteBorrowed(const void* ABuffer, int64_t ACount) {
    if (!FBorrowing || FPosition != FSize || ACount <= 0) {
        WriteBuffer(ABuffer, ACount);
        return;
    }
    // Room in the fragments all the same, so that every position keeps its place; it is never touched.
    if (FPosition + ACount > FCapacity) {
        SetCapacity(FPosition + ACount);
    }
    FBorrowed.push_back({FPosition, static_cast<const char*>(ABuffer), ACount});
    FPosition += ACount;
    FSize = FPosition;
}

int64_t TFragmentMemoryStream::Read(void* ABuffer, int64_t ACount) {
    if (ACount <= 0 || FPosition >= FSize) {
        return 0;
    }
    const int64_t count = std::min(ACount, FSize - FPosition);
    auto* out = static_cast<char*>(ABuffer);
    for (int64_t done = 0; done < count;) {
        int64_t n = 0;
        const char* part = PartAt(FPosition + done, n);
        n = std::min(n, count - done);
        std::memcpy(out + done, part, static_cast<size_t>(n));
        done += n;
    }
    FPosition += count;
    return count;
}

int64_t TFragmentMemoryStream::Write(const void* ABuffer, int64_t ACount) {
    if (ACount <= 0) {
        return 0;
    }
    if (FPosition + ACount > FCapacity) {
        SetCapacity(FPosition + ACount);
    }
    if (!FBorrowed.empty()) {
        CopyBorrowedIn(FPosition, ACount);
    }
    const auto* in = static_cast<const char*>(ABuffer);
    // Piece by piece, never across a fragment, on this thread: a picture's few megabytes copy in less time
    // than waking other threads to share them takes.
    for (int64_t done = 0; done < ACount;) {
        const int64_t at = FPosition + done;
        const int64_t offset = at % kFragmentSize;
        const int64_t n = std::min(ACount - done, kFragmentSize - offset);
        std::memcpy(FFragments[static_cast<size_t>(at / kFragmentSize)] + offset, in + done,
                    static_cast<size_t>(n));
        done += n;
    }
    FPosition += ACount;
    FSize = std::max(FSize, FPosition);
    return ACount;
}

int64_t TFragmentMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    if (Offset < 0) {
        throw EStreamError(QStringLiteral("Offset=%1").arg(Offset));
    }
    FPosition = SeekedPosition(FPosition, FSize, Offset, Origin);
    return FPosition;
}

void TFragmentMemoryStream::SetSize(int64_t ASize) {
    Assert(ASize >= 0, QStringLiteral("TFragmentMemoryStream.SetSize(ASize=%1)").arg(ASize));
    if (!FBorrowed.empty()) {
        CopyBorrowedIn(0, FSize);
    }
    SetCapacity(ASize);
    FSize = ASize;
    FPosition = std::min(FPosition, ASize);
}

void TFragmentMemoryStream::Clear() {
    FBorrowed.clear();
    SetCapacity(0);
    FSize = 0;
    FPosition = 0;
}

// ---- TFileRangeStream

TFileRangeStream::TFileRangeStream(TFileStreamEx& AFile, int64_t AOffset, int64_t ASize)
    : FFile(AFile), FOffset(AOffset), FSize(std::max<int64_t>(ASize, 0)) {}

int64_t TFileRangeStream::Read(void* ABuffer, int64_t ACount) {
    auto* to = static_cast<char*>(ABuffer);
    int64_t done = 0;
    int64_t count = std::min(std::max<int64_t>(ACount, 0), std::max<int64_t>(FSize - FPosition, 0));
    while (done < count) {
        if (FPosition >= FBufferAt && FPosition < FBufferAt + FBuffered) {
            const int64_t n = std::min(count - done, FBufferAt + FBuffered - FPosition);
            std::memcpy(to + done, FBuffer.data() + (FPosition - FBufferAt), size_t(n));
            done += n;
            FPosition += n;
            continue;
        }
        int64_t n = 0;
        if (count - done >= kBufferSize) {
            n = FFile.ReadAt(FOffset + FPosition, to + done, count - done);
            if (n <= 0) {
                break;
            }
            done += n;
            FPosition += n;
            continue;
        }
        FBuffer.resize(size_t(kBufferSize));
        n = FFile.ReadAt(FOffset + FPosition, FBuffer.data(), std::min(kBufferSize, FSize - FPosition));
        if (n <= 0) {
            break;
        }
        FBufferAt = FPosition;
        FBuffered = n;
    }
    return done;
}

int64_t TFileRangeStream::Write(const void*, int64_t) {
    return 0;
}

int64_t TFileRangeStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
    FPosition = SeekedPosition(FPosition, FSize, AOffset, AOrigin);
    return FPosition;
}

void TFileRangeStream::SetSize(int64_t) {
    throw EStreamError(QStringLiteral("TFileRangeStream.SetSize() this function not supported"));
}

// ---- TSubStream

TSubStream::TSubStream(TStream& AStream, int64_t ASize)
    : FStream(AStream), lp(AStream.Position()), FSize(ASize) {}

int64_t TSubStream::Size() {
    const int64_t underlying = FStream.Size() - lp;
    return FSize > 0 && FSize < underlying ? FSize : underlying;
}

void TSubStream::SetSize(int64_t) {
    if (FSize > 0) {
        throw EStreamError(QStringLiteral("TSubStream.SetSize() this function not supported"));
    }
}

int64_t TSubStream::Limit(int64_t ACount) const {
    return FSize > 0 && FPosition + ACount > FSize ? std::max<int64_t>(FSize - FPosition, 0) : ACount;
}

int64_t TSubStream::Read(void* ABuffer, int64_t ACount) {
    const int64_t n = FStream.Read(ABuffer, Limit(ACount));
    FPosition += n;
    return n;
}

int64_t TSubStream::Write(const void* ABuffer, int64_t ACount) {
    const int64_t n = FStream.Write(ABuffer, Limit(ACount));
    FPosition += n;
    return n;
}

int64_t TSubStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
    int64_t at;
    switch (AOrigin) {
        case TSeekOrigin::soBeginning:
            at = FStream.Seek(lp + AOffset, TSeekOrigin::soBeginning);
            break;
        case TSeekOrigin::soCurrent:
            at = FStream.Seek(AOffset, TSeekOrigin::soCurrent);
            break;
        default:
            at = FSize > 0 ? FStream.Seek(lp + FSize + AOffset, TSeekOrigin::soBeginning)
                           : FStream.Seek(AOffset, TSeekOrigin::soEnd);
            break;
    }
    int64_t result = at - lp;
    if (result < 0) {
        FStream.Seek(lp, TSeekOrigin::soBeginning);
        result = 0;
    } else if (FSize > 0 && result > FSize) {
        FStream.Seek(lp + FSize, TSeekOrigin::soBeginning);
        result = FSize;
    }
    FPosition = result;
    return result;
}

}  // namespace ObjectStorageTypes

// ---- TObjectStorageReader

void TObjectStorageReader::Read(void* ABuffer, int64_t ASize) {
    FStream.ReadBuffer(ABuffer, ASize);
}

int16_t TObjectStorageReader::ReadSmallInt() {
    return FStream.ReadValue<int16_t>();
}
int32_t TObjectStorageReader::ReadInteger() {
    return FStream.ReadValue<int32_t>();
}
double TObjectStorageReader::ReadDouble() {
    return FStream.ReadValue<double>();
}
bool TObjectStorageReader::ReadBoolean() {
    return FStream.ReadValue<uint8_t>() != 0;
}
TColor TObjectStorageReader::ReadTColor() {
    return FStream.ReadValue<uint32_t>();
}
TAlphaColor TObjectStorageReader::ReadTAlphaColor() {
    return FStream.ReadValue<uint32_t>();
}

int32_t TObjectStorageReader::ReadLength() {
    const int32_t count = ReadInteger();
    if (count < 0) {
        throw EReadError(QStringLiteral("Invalid length %1").arg(count));
    }
    if (count > FStream.Size() - FStream.Position()) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    return count;
}

QString TObjectStorageReader::ReadString() {
    return Win1252Decode(FStream.ReadBytes(ReadLength()));
}

QByteArray TObjectStorageReader::ReadBytes() {
    return FStream.ReadBytes(ReadLength());
}

void TObjectStorageReader::ReadStream(TStream& Value) {
    const int32_t count = ReadLength();
    if (count > 0) {
        const int64_t position = Value.Position();
        Value.CopyFrom(FStream, count);
        Value.SetPosition(position);
    }
}

TRect TObjectStorageReader::ReadTRect() {
    int32_t v[4];
    Read(v, sizeof v);
    return TRect(v[0], v[1], v[2], v[3]);
}

TPoint TObjectStorageReader::ReadTPoint() {
    int32_t v[2];
    Read(v, sizeof v);
    return TPoint(v[0], v[1]);
}

void TObjectStorageReader::ReadTFont(TStoredFont& Value) {
    if (ReadInteger() != 1) {
        throw EReadError(QStringLiteral("ReadTFont Unknown version"));
    }
    TStoredFont font;
    font.Charset = ReadInteger();
    font.Color = static_cast<TColor>(ReadInteger());
    font.Size = ReadInteger();
    font.Name = ReadString();
    font.Orientation = ReadInteger();
    font.Pitch = ReadInteger();
    font.Style = ReadInteger();
    Value = font;
}

void TObjectStorageReader::ReadLogFont(TStoredFont& Value) {
    // LOGFONTA: Height, Width, Escapement, Orientation, Weight (int32); Italic, Underline, StrikeOut,
    // CharSet, OutPrecision, ClipPrecision, Quality, PitchAndFamily (bytes); FaceName (32 bytes).
    struct {
        int32_t Height, Width, Escapement, Orientation, Weight;
        uint8_t Italic, Underline, StrikeOut, CharSet, OutPrecision, ClipPrecision, Quality, PitchAndFamily;
        char FaceName[32];
    } record;
    static_assert(sizeof record == 60);
    Read(&record, sizeof record);
    TStoredFont font = Value;
    font.Name =
        Win1252Decode(QByteArray(record.FaceName, static_cast<qsizetype>(strnlen(record.FaceName, 32))));
    font.Charset = record.CharSet;
    // A negative height is the character height in pixels at 96 per inch; a positive one the cell height.
    const int pixels = record.Height < 0 ? -record.Height : record.Height;
    font.Size = (pixels * 72 + 48) / 96;
    font.Orientation = record.Escapement;
    // The record says 1 for fixed and 2 for variable pitch; the font field the other way round.
    switch (record.PitchAndFamily & 3) {
        case 1:
            font.Pitch = 2;
            break;
        case 2:
            font.Pitch = 1;
            break;
        default:
            font.Pitch = 0;
            break;
    }
    font.Style = (record.Weight >= 700 ? 1 : 0) | (record.Italic ? 2 : 0) | (record.Underline ? 4 : 0) |
                 (record.StrikeOut ? 8 : 0);
    Value = font;
}

// ---- TObjectStorageWriter

void TObjectStorageWriter::Write(const void* Buffer, int64_t Size) {
    FStream.WriteBuffer(Buffer, Size);
}

void TObjectStorageWriter::WriteSmallInt(int16_t Value) {
    FStream.WriteValue(Value);
}
void TObjectStorageWriter::WriteInteger(int32_t Value) {
    FStream.WriteValue(Value);
}
void TObjectStorageWriter::WriteDouble(double Value) {
    FStream.WriteValue(Value);
}
void TObjectStorageWriter::WriteBoolean(bool Value) {
    FStream.WriteValue<uint8_t>(Value ? 1 : 0);
}
void TObjectStorageWriter::WriteTColor(TColor Value) {
    FStream.WriteValue(Value);
}
void TObjectStorageWriter::WriteTAlphaColor(TAlphaColor Value) {
    FStream.WriteValue(Value);
}

void TObjectStorageWriter::WriteString(const QString& Value) {
    WriteBytes(Win1252Encode(Value));
}

void TObjectStorageWriter::WriteBytes(const QByteArray& Value) {
    WriteInteger(static_cast<int32_t>(Value.size()));
    FStream.WriteBytes(Value);
}

void TObjectStorageWriter::WriteStream(TStream* Value) {
    if (Value == nullptr) {
        WriteInteger(0);
        return;
    }
    const int64_t size = Value->Size();
    Assert(size <= INT32_MAX, QStringLiteral("TObjectStorageWriter.WriteStream() Size=%1").arg(size));
    WriteInteger(static_cast<int32_t>(size));
    if (size > 0) {
        Value->SetPosition(0);
        FStream.CopyFrom(*Value, size);
    }
}

void TObjectStorageWriter::WriteTRect(const TRect& Value) {
    const int32_t v[4] = {Value.Left, Value.Top, Value.Right, Value.Bottom};
    Write(v, sizeof v);
}

void TObjectStorageWriter::WriteTPoint(const TPoint& Value) {
    const int32_t v[2] = {Value.X, Value.Y};
    Write(v, sizeof v);
}

void TObjectStorageWriter::WriteTFont(const TStoredFont& Value) {
    WriteInteger(1);
    WriteInteger(Value.Charset);
    WriteInteger(static_cast<int32_t>(Value.Color));
    WriteInteger(Value.Size);
    WriteString(Value.Name);
    WriteInteger(Value.Orientation);
    WriteInteger(Value.Pitch);
    WriteInteger(Value.Style);
}

}  // namespace brv
