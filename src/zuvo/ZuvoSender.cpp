/*
 * Carries one waiting batch file to the lab step by step, and keeps the records of the orders that
 * arrived whole. Execute calls RunStep until the last step is done; RunStep picks the work from
 * FStatus, which Load takes from the batch file's name and NextStep moves on by renaming that
 * file. The steps share FBatch, FBatchNumber and FBatchFile, so Load has to come first. Picture
 * names read from a batch file become paths through PicturePath alone, both in the sender's steps
 * and in DiscardZuvoBatch, which works without the server.
 */
#include "zuvo/ZuvoSender.h"

#include "dunmarro/maindefs.h"
#include "zuvo/ZuvoRender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace brv {

namespace {

// Ceiling in milliseconds of the pause that WaitBeforeRetry works out.
constexpr int kMaxRetryDelay = 30000;

// The picture a frame names, in "DB/Pict": a bare file name is a picture already sent, a full path one
// still to send. Anything else is refused.
QString PicturePath(const QString& AImageID, bool& ASent) {
    // The path returned is put together again from the picture folder and the checked file name,
    // so the text of the batch file is not itself used as a path. "0000010010001.jpg" has no slash
    // and counts as sent; the same name behind the full path of the picture folder counts as still
    // to send.
    const QFileInfo info(AImageID);
    const QString name = info.fileName();
    ASent = !AImageID.contains(QLatin1Char('/'));
    // Both sides are cleaned before they are compared, so a path that climbs out with ".." is
    // judged by the folder it ends in, and a doubled slash makes no difference.
    const bool inFolder = ASent || QDir::cleanPath(info.absolutePath()) ==
                                       QDir::cleanPath(QFileInfo(ZuvoPictureFolder()).absoluteFilePath());
    if (!inFolder || !IsZuvoPictureName(name)) {
        throw EZuvoBatchName(QStringLiteral("El pedido nombra una imagen no válida: \"%1\"").arg(AImageID));
    }
    return QDir(ZuvoPictureFolder()).filePath(name);
}

// A file that is already gone counts as removed. DiscardZuvoBatch and DeleteBatch rely on this
// when they run again after being cut short; any other failure raises.
void RemoveFile(const QString& AFileName) {
    if (::unlink(QFile::encodeName(AFileName).constData()) != 0 && errno != ENOENT) {
        RaiseLastOSError(errno);
    }
}

// Renames a file to a name that no file holds: a file of that name is never replaced (EEXIST).
void RenameFile(const QString& AFrom, const QString& ATo) {
    const QByteArray from = QFile::encodeName(AFrom);
    const QByteArray to = QFile::encodeName(ATo);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return;
    }
    // Copied at once, since the calls below overwrite errno. EINVAL is the answer of a file system
    // without RENAME_NOREPLACE, ENOSYS that of a kernel without the call.
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system that cannot refuse the replacement itself: looked at first. Only one sender works
        // on the folder at a time.
        struct stat target {};
        if (::lstat(to.constData(), &target) == 0) {
            error = EEXIST;
        } else if (::rename(from.constData(), to.constData()) == 0) {
            return;
        } else {
            error = errno;
        }
    }
    RaiseLastOSError(error);
}

// The unfinished save of a batch file ("<number>.$$$" beside it).
QString TemporaryOf(const QString& ABatchFile) {
    // completeBaseName drops the last suffix only: "000123.b04" gives "000123.$$$", the same name
    // at every step of that batch number.
    const QFileInfo info(ABatchFile);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".$$$"));
}

// Runs AWork between the trace lines "<name> >>>" and "<name> <<<"; a passing exception's message is
// logged before the exit line.
template <class TWork>
void Traced(const QString& AName, TWork AWork) {
    WriteLog(AName + QStringLiteral(" >>>"), 0);
    try {
        AWork();
    } catch (...) {
        // Nested steps each log the exception as it passes, so a failure in SendFrame appears
        // again under SendRoll and SendFrames. An early return inside AWork still gets its exit
        // line.
        WriteLog(ExceptionMessage(std::current_exception()), 3);
        WriteLog(AName + QStringLiteral(" <<<"), 0);
        throw;
    }
    WriteLog(AName + QStringLiteral(" <<<"), 0);
}

}  // namespace

// Code 3 with the text "abc" reads "3:abc". The code is kept as a number too, so that Execute can
// choose between retrying and ending without parsing the message.
EZuvoSenderError::EZuvoSenderError(int ACode, const QString& AText)
    : Exception(QStringLiteral("%1:%2").arg(ACode).arg(AText)), FCode(ACode) {}

QStringList PendingZuvoBatches() {
    QStringList result;
    QDir folder(ZuvoDataFolder());
    // The numbers are padded with zeros, so sorting by name sorts by number, and batches still
    // without a number ("000000") come first. Listing files only leaves out the folder of sent
    // records.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        if (IsZuvoBatchName(name)) {
            result << folder.filePath(name);
        }
    }
    return result;
}

QString ZuvoBatchEnvelopeNumber(const QString& ABatchFile) {
    TZuvoBatch batch;
    batch.LoadFromFile(ABatchFile);
    // A batch without rolls has no first roll and gives an empty number, as in Load.
    const TZuvoRoll* roll = batch.Rolls().First();
    return roll != nullptr ? roll->Description().GetValue(18).toString() : QString();
}

void DiscardZuvoBatch(const QString& ABatchFile) {
    TZuvoBatch batch;
    batch.LoadFromFile(ABatchFile);
    // The pictures go before the batch file: if a removal fails halfway, the file still names them
    // and the discard can be run again. A name that PicturePath refuses stops it with the batch
    // file still in place.
    for (const TZuvoRoll* roll : batch.Rolls()) {
        for (const TZuvoFrame* frame : roll->Frames()) {
            bool sent = false;
            RemoveFile(PicturePath(frame->ImageID(), sent));
        }
    }
    RemoveFile(ABatchFile);
    RemoveFile(TemporaryOf(ABatchFile));
}

QString ZuvoSentFolder() {
    return QDir(ZuvoDataFolder()).filePath(QStringLiteral("Enviados"));
}

QString RecordZuvoOrderSent(int ABatchNumber, const QString& AEnvelopeNumber) {
    const QString folder = ZuvoSentFolder();
    if (!QDir().mkpath(folder)) {
        throw EFCreateError(QStringLiteral("No se puede crear la carpeta \"%1\"").arg(folder));
    }
    // Batch 123 is written as "000123.$$$" and becomes "000123.txt". SentZuvoOrders lists "*.txt"
    // only, so a half-written record is not seen there.
    const QString record = QDir(folder).filePath(QString::asprintf("%06d.txt", ABatchNumber));
    const QString temporary = QDir(folder).filePath(QString::asprintf("%06d.$$$", ABatchNumber));
    // Whole or not at all: written beside, forced to disk and renamed in place.
    {
        // The inner block closes the file before the rename below.
        TFileStream file(temporary, fmCreate);
        file.WriteBytes(AEnvelopeNumber.toUtf8());
        if (::fdatasync(file.Handle()) != 0) {
            RaiseLastOSError(errno);
        }
    }
    // A plain rename, which replaces a record of the same number: when step 7 is repeated after a
    // cut, it writes its record again without an error.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(record).constData()) != 0) {
        RaiseLastOSError(errno);
    }
    ZuvoSyncFolder(folder);
    return record;
}

std::vector<TSentZuvoOrder> SentZuvoOrders() {
    std::vector<TSentZuvoOrder> result;
    const QDir folder(ZuvoSentFolder());
    for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        // "NNNNNN.txt": the number as a batch file's name carries it.
        int number = 0;
        // Ten characters are six digits and ".txt". The digits are checked by borrowing the batch
        // name test: "000123.txt" is tried as "000123.b00" and yields 123.
        if (name.size() != 10 || !IsZuvoBatchName(name.left(6) + QStringLiteral(".b00"), &number)) {
            continue;
        }
        TSentZuvoOrder order{folder.filePath(name), number, QString()};
        QFile file(order.Record);
        if (file.open(QIODevice::ReadOnly)) {
            // One byte more than the 64 characters allowed, so that a longer text is noticed and
            // turned away instead of being cut to a wrong number.
            const QString text = QString::fromUtf8(file.read(65)).trimmed();
            const bool plain = text.size() <= 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
                                   return c.isLetterOrNumber() || c == QLatin1Char('-');
                               });
            if (plain) {
                order.EnvelopeNumber = text;
            }
        }
        // A record that cannot be opened or has odd contents is still listed, with an empty
        // envelope number, because the order itself did reach the lab.
        result.push_back(order);
    }
    return result;
}

void ForgetSentZuvoOrder(const QString& ARecord) {
    // Forgetting the same record twice does no harm, as RemoveFile accepts a missing file.
    RemoveFile(ARecord);
    ZuvoSyncFolder(QFileInfo(ARecord).absolutePath());
}

// ---- TZuvoSender ----------------------------------------------------------------------------------------

TZuvoSender::TZuvoSender(const QString& ABatchFile)
    : FBMS(std::make_unique<TZuvoClient>()), FBatchFile(ABatchFile) {
    SetUpZuvoClient(*FBMS);
}

TZuvoSender::~TZuvoSender() {
    // Terminate also wakes a retry pause through TerminatedSet, so the wait below need not sit out
    // up to 30 s. It has to happen in this destructor: Execute uses members of this class, which
    // are gone once the base class is destroyed. A thread that was never started is not waited
    // for.
    Terminate();
    if (Started() && !Finished()) {
        WaitFor();
    }
}

void TZuvoSender::TerminatedSet() {
    // Without the lock, the notification could fall between the worker's look at Terminated and
    // its going to sleep, and the pause would run to its end.
    std::lock_guard lock(FWaitLock);
    FWake.notify_all();
}

void TZuvoSender::WaitBeforeRetry(int AAttempt) {
    // AAttempt counts from 1. With a RetryDelay of 1000 the pauses are 1000, 2000, 4000, 8000 and
    // 16000 ms; the sixth would be 32000 and is held at 30000. Limiting the shift to 20 keeps the
    // 64-bit value from overflowing after many refusals.
    const int64_t delay =
        std::min<int64_t>(kMaxRetryDelay, int64_t{FRetryDelay} << std::min(AAttempt - 1, 20));
    std::unique_lock lock(FWaitLock);
    // The condition is tested before sleeping and after each wake-up, so a stop requested earlier
    // returns at once and a stray wake-up does not shorten the pause.
    FWake.wait_for(lock, std::chrono::milliseconds(delay), [this] { return Terminated(); });
}

void TZuvoSender::SenderError(int ACode, const QString& AText) {
    // Set before the throw, because Execute hands these two fields to OnError.
    FErrorCode = ACode;
    FErrorMessage = AText;
    throw EZuvoSenderError(ACode, AText);
}

void TZuvoSender::Execute() {
    WriteLog(QStringLiteral("TZuvoSender.Execute() >>>"), 0);
    const auto exitLine = [this] {
        WriteLog(QStringLiteral("TZuvoSender.Execute() <<< FStatus=%1").arg(FStatus), 0);
    };
    try {
        int refusals = 0;
        while (!Terminated()) {
            // Noted before the step runs: step 6 leaves FStatus at 7, and a test made afterwards
            // would end the loop before DeleteBatch had run.
            const bool last = FStatus == 7;
            try {
                RunStep();
            } catch (const EZuvoSenderError& e) {
                if (OnError) {
                    Synchronize([&] { OnError(FErrorCode, FErrorMessage); });
                }
                // Rethrown to the outer handler, which ends the thread. The other codes leave
                // FStatus alone, so the next pass runs the same step again.
                if (e.Code() == 3) {
                    throw;
                }
                WaitBeforeRetry(++refusals);
                continue;
            }
            // Only a finished step resets the count. Two pictures refused at different times
            // within step 4 therefore wait 1 s and then 2 s, although other pictures went through
            // in between.
            refusals = 0;
            if (last) {
                break;
            }
        }
    } catch (...) {
        // The batch is released on this way out as well. The envelope number, file name and
        // counters are members of their own and stay readable after the thread ends.
        exitLine();
        FBatch.reset();
        throw;
    }
    exitLine();
    FBatch.reset();
}

void TZuvoSender::RunStep() {
    // -1 means nothing is loaded yet. Load then sets FStatus from the file name, so "000123.b04"
    // goes from -1 straight to SendFrames on the next pass.
    switch (FStatus) {
        case -1:
            Load();
            ComputeBytesToSend();
            break;
        case 0:
            AddBatchEvent(1, QStringLiteral("PHASE01"));
            break;
        case 1:
            RequestBatchNumber();
            break;
        case 2:
            RenamePictures();
            break;
        case 3:
        case 6:
            BatchData();
            break;
        case 4:
            SendFrames();
            break;
        case 5:
            AddBatchEvent(2, QStringLiteral("PHASE02"));
            break;
        case 7:
            DeleteBatch();
            break;
        default:
            throw EZuvoBatchName(QStringLiteral("Paso de envío desconocido: %1").arg(FStatus));
    }
}

void TZuvoSender::Load() {
    Traced(QStringLiteral("TZuvoSender.Load()"), [this] {
        int step = 0;
        if (!IsZuvoBatchName(QFileInfo(FBatchFile).fileName(), nullptr, &step)) {
            throw EZuvoBatchName(QStringLiteral("Nombre de pedido no válido: \"%1\"").arg(FBatchFile));
        }
        // The name test accepts any two-digit step, so the range is checked here; 7 is the last
        // one RunStep knows.
        if (step > 7) {
            throw EZuvoBatchName(QStringLiteral("Paso de envío desconocido: %1").arg(step));
        }
        // Loaded into a local first, so FBatch is set only once the whole file has been read.
        auto batch = std::make_unique<TZuvoBatch>();
        batch->LoadFromFile(FBatchFile);
        FBatch = std::move(batch);
        // A save that did not reach its rename left its temporary file; the batch file holds the step.
        QFile::remove(TemporaryOf(FBatchFile));
        // Taken from the contents, not the name. After a cut in step 1 the file may still be
        // called "000000.b01" while it already holds number 123.
        FBatchNumber = FBatch->BatchNumber();
        FRoll = FBatch->Rolls().First();
        FEnvelopeNumber = FRoll != nullptr ? FRoll->Description().GetValue(18).toString() : QString();
        // Set last: if anything above fails, FStatus remains -1.
        FStatus = step;
    });
}

void TZuvoSender::ComputeBytesToSend() {
    Traced(QStringLiteral("TZuvoSender.ComputeBytesToSend()"), [this] {
        FTotalBytes = 0;
        FTotalBytesSend = 0;
        FFrameBytes = 0;
        FFrameBytesSend = 0;
        for (const TZuvoRoll* roll : FBatch->Rolls()) {
            for (const TZuvoFrame* frame : roll->Frames()) {
                bool sent = false;
                const QFileInfo picture(PicturePath(frame->ImageID(), sent));
                // Pictures already sent are left out, so after a restart the total covers just the
                // remainder. A missing picture adds nothing and raises nothing here, but a name
                // PicturePath refuses ends the transfer before anything is sent.
                if (!sent && picture.exists()) {
                    FTotalBytes += picture.size();
                }
            }
        }
    });
}

void TZuvoSender::AddBatchEvent(int AEventType, const QString& AMachineMessageCode) {
    Traced(QStringLiteral("TZuvoSender.AddBatchEvent(EventType=%1;MachineMessageCode=%2;MachineMessageText=)")
               .arg(AEventType)
               .arg(AMachineMessageCode),
           [&] {
               // A repeated step finds its event already there.
               bool present = false;
               // The message code in attribute 250 identifies the event, so each step that adds
               // one needs a code of its own, as "PHASE01" and "PHASE02" are.
               for (const TZuvoEvent* event : FBatch->Events()) {
                   present = present || event->GetValue(250).toString() == AMachineMessageCode;
               }
               if (!present) {
                   AddZuvoBatchEvent(*FBatch, *FBMS, AEventType, AMachineMessageCode);
               }
               SaveBatch();
               // Relative, because steps 0 and 5 share this method and go on to 1 and 6.
               NextStep(FStatus + 1);
           });
}

void TZuvoSender::RequestBatchNumber() {
    Traced(QStringLiteral("TZuvoSender.RequestBatchNumber()"), [this] {
        // A number obtained before a cut between the save and the rename is kept.
        if (FBatch->BatchNumber() == 0) {
            int number = 0;
            if (!FBMS->RequestBatchNumber(number)) {
                SenderError(3, FBMS->ErrorCode());
            }
            FBatchNumber = number;
            // The number is stored and saved under the old file name before the rename. A cut
            // after the save finds it in the batch, and the server is not asked for a second one.
            FBatch->Description().SetValue(11, FBatchNumber);
            SaveBatch();
        } else {
            FBatchNumber = FBatch->BatchNumber();
        }
        NextStep(2);
    });
}

void TZuvoSender::RenamePictures() {
    Traced(QStringLiteral("TZuvoSender.RenamePictures()"), [this] {
        const QDir folder(ZuvoPictureFolder());
        for (int i = 0; i < FBatch->Rolls().Count(); ++i) {
            TZuvoRoll* roll = FBatch->Rolls().Get(i);
            for (int j = 0; j < roll->Frames().Count(); ++j) {
                TZuvoFrame* frame = roll->Frames().Get(j);
                bool sent = false;
                const QString current = PicturePath(frame->ImageID(), sent);
                // Rolls and frames are numbered from 1: batch 123, second roll, first frame, JPEG
                // gives "0001230020001.jpg".
                const QString target =
                    folder.filePath(QString::asprintf("%06d%03d%04d.", FBatchNumber, i + 1, j + 1) +
                                    QFileInfo(current).suffix());
                if (current != target) {
                    // The batch is saved once, after all the pictures have moved. After a cut in
                    // between, its frames still give the old names, so an old name that is missing
                    // while the new one exists means this picture was already moved.
                    if (QFileInfo::exists(current)) {
                        RenameFile(current, target);
                    } else if (!QFileInfo::exists(target)) {
                        // Neither name: not a picture moved before a cut, but one that is gone.
                        throw EFOpenError(QStringLiteral("Falta la imagen \"%1\" del pedido").arg(current));
                    }
                }
                // The full path is kept on purpose: its slash is what marks the picture as still
                // to send.
                frame->SetImageID(target);
            }
        }
        ZuvoSyncFolder(folder.path());
        SaveBatch();
        NextStep(3);
    });
}

void TZuvoSender::BatchData() {
    Traced(QStringLiteral("TZuvoSender.BatchData()"), [this] {
        FBMS->Clear();
        // The lab gets every picture by its file name: the frames of the file on disk may still name the
        // pictures to send by their path in the user's folders, which never leaves the machine.
        TZuvoBatch wire;
        // A separate copy made through the bytes. Shortening the names in FBatch itself would make
        // SendFrames take every picture for sent.
        wire.LoadFromBytes(FBatch->GetBytes());
        for (TZuvoRoll* roll : wire.Rolls()) {
            for (TZuvoFrame* frame : roll->Frames()) {
                frame->SetImageID(QFileInfo(frame->ImageID()).fileName());
            }
        }
        FBMS->SetFileData(wire);
        FBMS->SetBatchNumber(QString::asprintf("%06d", FBatchNumber));
        if (!FBMS->BatchData()) {
            SenderError(2, FBMS->ErrorCode());
        }
        // FBatch has not changed, so there is nothing to save. The step is relative because steps
        // 3 and 6 both come here.
        NextStep(FStatus + 1);
    });
}

void TZuvoSender::SendFrames() {
    Traced(QStringLiteral("TZuvoSender.SendFrames()"), [this] {
        for (TZuvoRoll* roll : FBatch->Rolls()) {
            // Stopped by Terminate: without NextStep the file stays at .b04, and the next start
            // goes on with the pictures not yet sent.
            if (!SendRoll(*roll)) {
                return;
            }
        }
        SaveBatch();
        NextStep(5);
    });
}

bool TZuvoSender::SendRoll(TZuvoRoll& ARoll) {
    bool complete = true;
    Traced(QStringLiteral("TZuvoSender.SendRoll()"), [&] {
        FRoll = &ARoll;
        FFrameNumber = 0;
        FNumberOfFrames = ARoll.Frames().Count();
        for (TZuvoFrame* frame : ARoll.Frames()) {
            // Frames sent by an earlier run are counted too, so the position within the roll stays
            // right after a restart.
            ++FFrameNumber;
            SendFrame(*frame);
            // Looked at after each frame, so the picture under way is finished and saved first. A
            // stop after the last frame also counts as incomplete; the next start then passes over
            // the sent frames and completes the step.
            if (Terminated()) {
                complete = false;
                return;
            }
        }
    });
    return complete;
}

void TZuvoSender::SendFrame(TZuvoFrame& AFrame) {
    Traced(QStringLiteral("TZuvoSender.SendFrame()"), [&] {
        FFrame = &AFrame;
        FFrameBytes = 0;
        FFrameBytesSend = 0;
        bool sent = false;
        const QString path = PicturePath(AFrame.ImageID(), sent);
        if (sent) {
            return;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // The frame still names its full path: the picture was never sent, and it is gone.
            throw EFOpenError(QStringLiteral("Falta la imagen \"%1\" del pedido").arg(path));
        }
        if (OnFrame) {
            Synchronize([&] { OnFrame(&AFrame); });
        }
        const QByteArray bytes = file.readAll();
        file.close();
        FFrameBytes = bytes.size();
        const QString name = QFileInfo(path).fileName();
        FBMS->Clear();
        FBMS->SetImageID(name);
        FBMS->SetFileData(bytes);
        // A refusal throws before the frame is touched. It keeps its full path, and the retry of
        // the step sends this picture again.
        if (!FBMS->PictureData()) {
            SenderError(1, FBMS->ErrorCode());
        }
        // The order matters: the name is shortened, the batch saved, and only then the picture
        // removed. Removing it first would, after a cut, leave a frame naming a picture that is
        // gone, which the next start reports as missing.
        AFrame.SetImageID(name);
        SaveBatch();
        RemoveFile(path);
        FTotalBytesSend += bytes.size();
    });
}

void TZuvoSender::DeleteBatch() {
    Traced(QStringLiteral("TZuvoSender.DeleteBatch()"), [this] {
        // The lab has the whole order: that is known for sure before the batch that shows it goes.
        FSentRecord = RecordZuvoOrderSent(FBatchNumber, FEnvelopeNumber);
        for (const TZuvoRoll* roll : FBatch->Rolls()) {
            for (const TZuvoFrame* frame : roll->Frames()) {
                bool sent = false;
                // Usually there is nothing left to remove. A cut between the save and the removal
                // in SendFrame leaves a sent picture behind, and its bare name still leads
                // PicturePath to it.
                RemoveFile(PicturePath(frame->ImageID(), sent));
            }
        }
        // Removed after the pictures, so a cut before this point leaves the .b07 file and step 7
        // runs again. There is no NextStep, as no file remains to carry a step.
        RemoveFile(FBatchFile);
        RemoveFile(TemporaryOf(FBatchFile));
        ZuvoSyncFolder(QFileInfo(FBatchFile).absolutePath());
    });
}

void TZuvoSender::SaveBatch() {
    // Written under the current name, so the step on disk does not move until NextStep renames the
    // file.
    FBatch->SaveToFile(FBatchFile);
    if (OnCheckpoint) {
        OnCheckpoint(FStatus);
    }
}

void TZuvoSender::NextStep(int AStep) {
    const QFileInfo info(FBatchFile);
    const QString name = info.dir().filePath(QString::asprintf("%06d.b%02d", FBatchNumber, AStep));
    // RenameFile would refuse a file's own name as already taken. For batch 123 and step 2,
    // "000000.b01" becomes "000123.b02".
    if (name != FBatchFile) {
        RenameFile(FBatchFile, name);
        ZuvoSyncFolder(info.absolutePath());
    }
    // Changed only after the rename has succeeded, so on a failure both fields still match the
    // file on disk.
    FStatus = AStep;
    FBatchFile = name;
}

}  // namespace brv
