// The client of the lab's order server. A message is a two-letter command, keyed fields and the end mark
// "EM"; a binary payload (the batch file image, a picture) travels inside the length-prefixed key "fd".
//
// Three layers: TZuvoTokenizer and TZuvoMessage work on byte buffers only (composing a request, reading
// a reply from tokens), so they can be tested and fuzzed without a socket; TZuvoTransport (ZuvoTransport.h)
// is the socket; TZuvoClient runs the requests over one kept connection with retries and time-outs.
// A client belongs to the one thread that uses it; it has no locks.
#pragma once

#include "zuvo/ZuvoObjects.h"
#include "zuvo/ZuvoTransport.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace brv {

BRV_DECLARE_EXCEPTION(EFailedToParseMessage, Exception)
BRV_DECLARE_EXCEPTION(ENCRequestTime, Exception)
BRV_DECLARE_EXCEPTION(ENCRequestInformation, Exception)
BRV_DECLARE_EXCEPTION(ENCRequestBatch, Exception)
BRV_DECLARE_EXCEPTION(ENCUnRequestBatch, Exception)
BRV_DECLARE_EXCEPTION(ENCRequestWork, Exception)
BRV_DECLARE_EXCEPTION(ENCRequestPicture, Exception)
BRV_DECLARE_EXCEPTION(ENCBatchData, Exception)
BRV_DECLARE_EXCEPTION(ENCPictureData, Exception)
// A reply, or one of its tokens, longer than its cap: the reply cannot be read.
BRV_DECLARE_EXCEPTION(EZuvoReplyTooLarge, EFailedToParseMessage)
// A reply that began but did not end within its overall deadline.
BRV_DECLARE_EXCEPTION(EZuvoReplyTimeout, EZuvoReadTimeout)
// A batch number from the server that does not fit the six digits batches travel and are named with.
BRV_DECLARE_EXCEPTION(EZuvoBatchNumber, Exception)

// The largest batch number: batches go out as "bn%.6d" and their files and pictures carry six digits.
constexpr int ZUVO_MAX_BATCH_NUMBER = 999999;

constexpr char ZUVO_RS = 0x1E;  // the separator around quoted values
constexpr int ZUVO_KEY_COUNT = 21;
constexpr int ZUVO_KEY_FILEDATA = 20;
// The largest payload a reply may announce: more is refused before anything is allocated for it.
constexpr qsizetype ZUVO_MAX_PAYLOAD = qsizetype{256} * 1024 * 1024;
// The longest token (a quoted value with its separators, a run of digits or letters), and the most bytes a
// reply may hold outside its payloads. Real replies are a few hundred bytes; the caps stop a peer that
// streams without end from growing the buffer.
constexpr qsizetype ZUVO_MAX_TOKEN = 64 * 1024;
constexpr qsizetype ZUVO_MAX_REPLY_TEXT = 1024 * 1024;
// The overall deadline of a reply, counted from its first byte: this many read time-outs, and one more for
// every ZUVO_REPLY_RATE_BYTES received, so that a large payload arriving at a steady pace is not cut while a
// peer that sends a byte now and then is.
constexpr int ZUVO_REPLY_READS = 4;
constexpr qsizetype ZUVO_REPLY_RATE_BYTES = 1024 * 1024;

// Reads tokens from the bytes of one reply. When the bytes held are used up it asks Fetch for more
// (Fetch returns at least one byte or raises); without Fetch a token simply ends with the bytes. A token
// longer than ZUVO_MAX_TOKEN, or more than ZUVO_MAX_REPLY_TEXT bytes outside the raw payloads, raises
// EZuvoReplyTooLarge.
class TZuvoTokenizer {
public:
    using TFetch = std::function<QByteArray()>;
    explicit TZuvoTokenizer(TFetch fetch = nullptr, QByteArray bytes = QByteArray());

    // The next token: ":", a quoted value with its separators, a run of digits, of capitals or of small
    // letters; "EM" ends a token even inside a run of capitals and marks the end of the message.
    QByteArray Next();
    // Exactly count raw bytes.
    QByteArray ReadRaw(qsizetype count);
    bool EndOfMessage() const { return FEndOfMessage; }
    bool AtEnd() const { return FPos >= FBuffer.size(); }
    bool StartsToken() const;
    const QByteArray& Buffer() const { return FBuffer; }

private:
    bool More();
    char Peek() const { return FBuffer[FPos]; }
    void CheckTokenLength(qsizetype start) const;

    TFetch FFetch;
    QByteArray FBuffer;
    qsizetype FPos = 0;
    qsizetype FRawBytes = 0;  // payload bytes read so far, which the reply's cap does not count
    bool FEndOfMessage = false;
};

// A readable rendering of a message for the log: its tokens, every separator shown as "<RS>" and a
// payload as its count followed by "...".
QString ZuvoRenderMessage(const QByteArray& buffer);

// The keys of the next request or of the last reply, and how they become bytes and back.
class TZuvoMessage {
public:
    TZuvoMessage();

    QString Key(int index) const { return FDataKey[static_cast<size_t>(index)]; }
    // A non-empty text puts the key into the message, an empty one removes it. Writing after a reply
    // first clears the reply's keys. Key 0 and key 1 are also the client's identity.
    void SetKey(int index, const QString& text);
    bool HasKey(int index) const { return (FDataKeySet >> index) & 1u; }
    const QByteArray& FileData() const { return FFileData; }
    void SetFileData(const QByteArray& bytes);
    void Clear();
    bool RecvKeys() const { return FRecvKeys; }

    const QString& MachineID() const { return FMachineID; }
    const QString& EquipmentType() const { return FEquipmentType; }
    // While set, every bn written (also by a reply) is added to this list.
    void SetBatchNumbers(std::vector<int>* list) { FBatchNumbers = list; }

    // The request: command, the present keys in index order, "EM". A plain value that is not digits, or a
    // quoted value holding the separator or another control character, would break the framing and is
    // refused with EArgumentException before anything is sent.
    QByteArray Compose(const char* command) const;
    // "ER" with the identity alone, whatever the keys hold.
    QByteArray ComposeEquipmentReady() const;
    // Reads one reply up to "EM" into the keys (which are cleared first).
    void ReadReply(TZuvoTokenizer& tokenizer);

private:
    std::array<QString, ZUVO_KEY_COUNT> FDataKey;
    uint32_t FDataKeySet = 0;
    QByteArray FFileData;
    bool FRecvKeys = false;
    QString FMachineID;
    QString FEquipmentType;
    std::vector<int>* FBatchNumbers = nullptr;
};

class TZuvoClient {
public:
    using TOnCommandNotify = std::function<void(TZuvoClient* sender, const QString& command)>;

    TZuvoClient();
    ~TZuvoClient();
    TZuvoClient(const TZuvoClient&) = delete;
    TZuvoClient& operator=(const TZuvoClient&) = delete;

    // Connection settings (milliseconds). FirstByteTimeout < 0 waits 3600000 ms for the first byte of a
    // reply when a machine identity is set and 60000 ms otherwise; ReadTimeout bounds every later wait for
    // reply bytes and every wait for room while sending. Once its first byte is in, a reply must be complete
    // within ZUVO_REPLY_READS read time-outs, plus one for every ZUVO_REPLY_RATE_BYTES received
    // (EZuvoReplyTimeout otherwise). A failed read closes the connection, so that a late reply is never
    // taken for the answer to the next request.
    QString Host() const { return FHost; }
    void SetHost(const QString& value) { FHost = value; }
    int Port() const { return FPort; }
    void SetPort(int value) { FPort = value; }
    int ConnectTimeout() const { return FConnectTimeout; }
    void SetConnectTimeout(int value) { FConnectTimeout = value; }
    int ReadTimeout() const { return FReadTimeout; }
    void SetReadTimeout(int value) { FReadTimeout = value; }
    int FirstByteTimeout() const { return FFirstByteTimeout; }
    void SetFirstByteTimeout(int value) { FFirstByteTimeout = value; }

    bool Connected() const { return FTransport.Connected(); }
    void Connect();
    void Disconnect() { FTransport.Disconnect(); }

#define BRV_ZUVO_KEY(Name, index)          \
    QString Name() const {                 \
        return FMessage.Key(index);        \
    }                                      \
    void Set##Name(const QString& value) { \
        FMessage.SetKey(index, value);     \
    }
    BRV_ZUVO_KEY(MachineID, 0)
    BRV_ZUVO_KEY(EquipmentType, 1)
    BRV_ZUVO_KEY(MachineRequesting, 2)
    BRV_ZUVO_KEY(TypeRequesting, 3)
    BRV_ZUVO_KEY(OperatorID, 4)
    BRV_ZUVO_KEY(BatchNumber, 5)
    BRV_ZUVO_KEY(UnBatchedData, 6)
    BRV_ZUVO_KEY(OrderID, 7)
    BRV_ZUVO_KEY(DealerNumber, 8)
    BRV_ZUVO_KEY(EnvelopeNumber, 9)
    BRV_ZUVO_KEY(FIDNumber, 10)
    BRV_ZUVO_KEY(APSFIDNumber, 11)
    BRV_ZUVO_KEY(CartridgeNumber, 12)
    BRV_ZUVO_KEY(ContinuedCount, 13)
    BRV_ZUVO_KEY(WorkType, 14)
    BRV_ZUVO_KEY(StringData, 15)
    BRV_ZUVO_KEY(SoftwareVersion, 16)
    BRV_ZUVO_KEY(Time, 17)
    BRV_ZUVO_KEY(ErrorCode, 18)
    BRV_ZUVO_KEY(ImageID, 19)
#undef BRV_ZUVO_KEY

    const QByteArray& FileData() const {
        return FMessage.FileData();
    }
    void SetFileData(const QByteArray& bytes) {
        FMessage.SetFileData(bytes);
    }
    void SetFileData(const QString& fileName);
    void SetFileData(TStream& stream);
    // The batch's file image, and bn its number as six digits.
    void SetFileData(TZuvoBatch& batch);
    void Clear() {
        FMessage.Clear();
    }

    // Sends one composed message (connecting and announcing the machine first when needed, up to three
    // attempts) and reads its reply.
    void SetCommand(const QByteArray& message);
    const QByteArray& Answer() const {
        return FRecvBuff;
    }
    TOnCommandNotify OnCommand;

    // Requests: true when the reply begins with the expected command.
    bool EquipmentReady();
    bool RequestBatch();
    bool UnRequestBatch();
    bool BatchData();
    bool BatchData(const QString& fileName);
    bool RequestPicture();
    bool PictureData();
    bool PictureData(const QString& fileName);
    bool RequestInformation();
    bool RequestTime();
    bool RequestTime(QDateTime& value);
    bool RequestWork(int batchNumber);
    bool RequestWork(std::vector<int>& batchNumbers);
    // The reply's bn; a number outside 1 to 999999 raises EZuvoBatchNumber (0 is the number of a batch not
    // numbered yet), a reply without one the integer conversion error.
    bool RequestBatchNumber(int& value);
    bool RequestImageID(QString& value);
    bool RequestOrderID(QString& value);

    // The reply's tm as a local date and time; missing parts are today's, milliseconds are now's.
    QDateTime TimeAsDateTime() const;
    // Raises the exception of the command the server refused (st) with its text (ec).
    void RaiseLastError() const;

private:
    bool Request(const char* command, const char* expected);
    // "RI" with st = what; on success value := the reply's key.
    bool RequestText(const QString& what, int key, QString& value);
    void SetIdentityKeys();
    void Send();
    void ReadReply();
    int FirstByteWait() const;

    TZuvoTransport FTransport;
    TZuvoMessage FMessage;
    QString FHost = QStringLiteral("localhost");
    int FPort = 5001;
    int FConnectTimeout = 5000;
    int FReadTimeout = 15000;
    int FFirstByteTimeout = -1;
    QByteArray FSendBuff;
    QByteArray FRecvBuff;
};

}  // namespace brv
