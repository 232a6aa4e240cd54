// The batch sender: a worker thread that transfers one batch from "DB/Data" to the lab's order server and
// resumes where an earlier transfer stopped. The step reached lives in the batch file's name
// "NNNNNN.bSS": SS is the next step, NNNNNN the batch number (000000 until the server gave one).
//
//   0  event "PHASE01" (the server's time)            saved, renamed to .b01
//   1  the batch number from the server               saved, renamed to NNNNNN.b02
//   2  the pictures renamed NNNNNN + roll + frame     saved, renamed to .b03
//   3  the batch description sent                     renamed to .b04
//   4  every picture sent; after each, its frame names
//      it by its bare file name and the picture goes  saved after each, renamed to .b05
//   5  event "PHASE02"                                saved, renamed to .b06
//   6  the batch description sent again               renamed to .b07
//   7  a record that the lab has the order, then the batch file and what is left of its pictures deleted
//
// A step's work and its save come before the rename, so a transfer cut anywhere (the program killed, the
// connection lost) does that step again on the next start. Every step is safe to repeat: an event already
// in the batch is not added twice, a batch number already obtained is kept, a picture already moved to its
// new name is taken as moved, and a picture the lab has already received is not sent again once its frame
// says so (one cut between the lab's reply and the save sends that picture twice, the same bytes).
//
// A refused picture or description (codes 1 and 2) is reported through OnError and tried again after a
// pause that doubles from RetryDelay up to 30 s; Terminate ends the wait, and the file keeps its step. A
// refused batch number (code 3) ends the thread. Every other failure ends it too, the file keeping the
// step reached.
//
// Picture names read from a batch file are outside input: a frame may only name a picture
// "NNNNNNRRRFFFF.jpg" or ".png" of "DB/Pict", by its full path or, once sent, by its bare name. The lab
// gets bare names only: the description sent at step 3 names every picture by its file name as well.
//
// Threads: created suspended for one file. OnFrame and OnError run on the main thread through Synchronize
// (the worker waits); they may read the counters. EnvelopeNumber is read after the thread ended.
#pragma once

#include "rtl/Threads.h"
#include "zuvo/ZuvoClient.h"
#include "zuvo/ZuvoObjects.h"

#include <QStringList>

#include <vector>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace brv {

// A step the server refused: "%d:%s" of the code and the server's text.
class EZuvoSenderError : public Exception {
public:
    EZuvoSenderError(int ACode, const QString& AText);
    int Code() const { return FCode; }

private:
    int FCode;
};

// A batch file or picture name the sender does not accept.
BRV_DECLARE_EXCEPTION(EZuvoBatchName, Exception)

// The batch files waiting in "DB/Data" ("??????.b??"), oldest name first.
QStringList PendingZuvoBatches();
// The envelope number of a batch file (attribute 18 of its first roll); empty when it has none.
QString ZuvoBatchEnvelopeNumber(const QString& ABatchFile);
// Deletes a batch file and every picture its frames name in "DB/Pict" (only names the sender accepts).
void DiscardZuvoBatch(const QString& ABatchFile);

// An order the lab has received whole, as the sender recorded it before removing its batch: the record's
// file, the batch number and the envelope number. The record stays until the customer has been told (the
// completion page, or the next start), so that an order the lab holds is never unknown to him.
struct TSentZuvoOrder {
    QString Record;
    int BatchNumber = 0;
    QString EnvelopeNumber;
};
// "DB/Data/Enviados": the records "NNNNNN.txt" (the batch number; the envelope number inside).
QString ZuvoSentFolder();
// Writes the record of a batch the lab has received, whole and synced, before anything of the batch goes.
QString RecordZuvoOrderSent(int ABatchNumber, const QString& AEnvelopeNumber);
// The records waiting to be told, by batch number. A record whose contents are not an envelope number names
// none.
std::vector<TSentZuvoOrder> SentZuvoOrders();
// Removes a record: the customer has been told.
void ForgetSentZuvoOrder(const QString& ARecord);

class TZuvoSender : public TThread {
public:
    using TZuvoSenderOnFrame = std::function<void(TZuvoFrame* Frame)>;
    using TZuvoSenderOnError = std::function<void(int ErrorCode, const QString& ErrorMessage)>;
    // Test seam: called after every save of the batch, before the step's rename or the next picture.
    using TCheckpoint = std::function<void(int AStep)>;

    explicit TZuvoSender(const QString& ABatchFile);
    ~TZuvoSender() override;

    // The client, set up from the settings at creation; a caller may change its time-outs before Start.
    TZuvoClient& BMS() { return *FBMS; }
    const QString& BatchFile() const { return FBatchFile; }
    int Status() const { return FStatus; }
    int BatchNumber() const { return FBatchNumber; }
    // The record that the lab has the order (RecordZuvoOrderSent), once the last step wrote it.
    const QString& SentRecord() const { return FSentRecord; }

    QString EnvelopeNumber() const { return FEnvelopeNumber; }
    int NumberOfFrames() const { return FNumberOfFrames; }
    int FrameNumber() const { return FFrameNumber; }
    // Bytes of the pictures still to send when the transfer (re)started, and bytes sent since.
    int64_t TotalBytes() const { return FTotalBytes; }
    int64_t TotalBytesSend() const { return FTotalBytesSend; }
    int64_t FrameBytes() const { return FFrameBytes; }
    int64_t FrameBytesSend() const { return FFrameBytesSend; }
    int ErrorCode() const { return FErrorCode; }
    const QString& ErrorMessage() const { return FErrorMessage; }

    // The first pause after a refusal, in milliseconds (1000 by default); each further one doubles, up to
    // 30 s.
    int RetryDelay() const { return FRetryDelay; }
    void SetRetryDelay(int AValue) { FRetryDelay = AValue; }

    TZuvoSenderOnFrame OnFrame;
    TZuvoSenderOnError OnError;
    TCheckpoint OnCheckpoint;

protected:
    void Execute() override;
    void TerminatedSet() override;

private:
    void RunStep();
    void Load();
    void ComputeBytesToSend();
    void AddBatchEvent(int AEventType, const QString& AMachineMessageCode);
    void RequestBatchNumber();
    void RenamePictures();
    void BatchData();
    void SendFrames();
    bool SendRoll(TZuvoRoll& ARoll);
    void SendFrame(TZuvoFrame& AFrame);
    void DeleteBatch();
    void SaveBatch();
    void NextStep(int AStep);
    [[noreturn]] void SenderError(int ACode, const QString& AText);
    void WaitBeforeRetry(int AAttempt);

    std::unique_ptr<TZuvoClient> FBMS;
    QString FBatchFile;
    int FBatchNumber = 0;
    int FStatus = -1;
    std::unique_ptr<TZuvoBatch> FBatch;
    TZuvoRoll* FRoll = nullptr;
    TZuvoFrame* FFrame = nullptr;
    QString FEnvelopeNumber;
    QString FSentRecord;
    int FNumberOfFrames = 0;
    int FFrameNumber = 0;
    int64_t FTotalBytes = 0;
    int64_t FTotalBytesSend = 0;
    int64_t FFrameBytes = 0;
    int64_t FFrameBytesSend = 0;
    int FErrorCode = 0;
    QString FErrorMessage;
    int FRetryDelay = 1000;
    std::mutex FWaitLock;
    std::condition_variable FWake;
};

}  // namespace brv
