// Message grammar (bytes; RS = 0x1E; no separators between keys, no line ends):
//   message := command(two capitals) key* "EM"      keys present, in ascending index
//   plain   := tag digits
//   quoted  := tag RS value RS                       a value never holds RS
//   payload := "fd" RS count RS <count raw bytes>
// Text goes out in code page 1252.
#include "zuvo/ZuvoClient.h"

#include "rtl/CodePage.h"

#include "dunmarro/maindefs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace brv {

namespace {

// Compose and TZuvoMessage::ReadReply both switch on this form, so a new form needs a branch in
// each. Envelope goes out plain when the value is all digits and quoted otherwise.
enum class TKeyForm { Plain, Quoted, Envelope, Time, Payload };

// A key's position in kKeys is also its slot in FDataKey and its bit in FDataKeySet. Code below
// uses the literal indexes 0, 1, 5, 7 and 19, so moving a row changes both the sending order and
// what those numbers select.
struct TKeyInfo {
    const char* Tag;
    TKeyForm Form;
};

// Index order is the order keys go out in. Time is written plain and read as a time.
constexpr std::array<TKeyInfo, ZUVO_KEY_COUNT> kKeys = {{
    {"mi", TKeyForm::Plain},   {"et", TKeyForm::Quoted},   {"mr", TKeyForm::Plain},  {"tq", TKeyForm::Quoted},
    {"oi", TKeyForm::Plain},   {"bn", TKeyForm::Plain},    {"ud", TKeyForm::Plain},  {"or", TKeyForm::Quoted},
    {"dn", TKeyForm::Plain},   {"en", TKeyForm::Envelope}, {"fn", TKeyForm::Plain},  {"fi", TKeyForm::Plain},
    {"ci", TKeyForm::Plain},   {"cc", TKeyForm::Plain},    {"wt", TKeyForm::Plain},  {"st", TKeyForm::Quoted},
    {"sv", TKeyForm::Quoted},  {"tm", TKeyForm::Time},     {"ec", TKeyForm::Quoted}, {"id", TKeyForm::Quoted},
    {"fd", TKeyForm::Payload},
}};

// One of these may directly follow a run of letters; TZuvoTokenizer::Next then takes it into the
// token and ends it there, so "ab+12" splits into "ab+" and "12".
constexpr char kLetterEnds[] = "@!+%#&=*/>";

// These three tests compare plain ASCII ranges, so a byte above 0x7F fails all of them whether
// char is signed or not, and no locale plays a part.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}

// An empty token is not a number, unlike in IsDigits below, which accepts an empty string.
bool IsNumber(const QByteArray& token) {
    return !token.isEmpty() && std::all_of(token.begin(), token.end(), IsDigit);
}

bool IsDigits(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The size test keeps a single RS from counting as both the opening and the closing mark. A token
// without both marks comes back unchanged, so a value sent without quotes is read as well.
QByteArray Unquote(const QByteArray& token) {
    if (token.size() >= 2 && token.front() == ZUVO_RS && token.back() == ZUVO_RS) {
        return token.mid(1, token.size() - 2);
    }
    return token;
}

[[noreturn]] void RaiseParse() {
    throw EFailedToParseMessage(QStringLiteral("0:failed to parse message"));
}

// Throws while the message is still being composed, so a value that would break the grammar stops
// the request before a byte of it is sent.
void RefuseValue(const char* tag, const QString& value) {
    throw EArgumentException(QStringLiteral("Valor no válido para la clave %1 del mensaje: \"%2\"")
                                 .arg(QLatin1String(tag), value));
}

}  // namespace

// ---- Tokens ---------------------------------------------------------------------------------------------

TZuvoTokenizer::TZuvoTokenizer(TFetch fetch, QByteArray bytes)
    : FFetch(std::move(fetch)), FBuffer(std::move(bytes)) {}

// Tells whether an unread byte exists, fetching once if the buffer is used up. It returns false
// when there is no fetch function or when the fetch brought nothing. Consumed bytes stay in
// FBuffer, so Buffer() still holds the whole reply afterwards.
bool TZuvoTokenizer::More() {
    if (FPos < FBuffer.size()) {
        return true;
    }
    if (!FFetch) {
        return false;
    }
    const QByteArray bytes = FFetch();
    FBuffer.append(bytes);
    // The cap applies to the text of the reply only: payload bytes taken by ReadRaw are
    // subtracted. A reply with a 5,000-byte payload and 200 bytes around it counts as 200.
    if (FBuffer.size() - FRawBytes > ZUVO_MAX_REPLY_TEXT) {
        throw EZuvoReplyTooLarge(
            QStringLiteral("La respuesta del laboratorio supera los %1 bytes").arg(ZUVO_MAX_REPLY_TEXT));
    }
    return FPos < FBuffer.size();
}

// Called after FPos has moved past the newest byte, so the length checked includes that byte and,
// in a quoted value, the RS marks.
void TZuvoTokenizer::CheckTokenLength(qsizetype start) const {
    if (FPos - start > ZUVO_MAX_TOKEN) {
        throw EZuvoReplyTooLarge(
            QStringLiteral("Un elemento de la respuesta del laboratorio supera los %1 bytes")
                .arg(ZUVO_MAX_TOKEN));
    }
}

// Accepts the same first bytes as Next does, which lets ZuvoRenderMessage stop quietly at any
// other byte instead of running into Next's exception. It peeks, so the caller must know that a
// byte is there.
bool TZuvoTokenizer::StartsToken() const {
    const char c = Peek();
    return c == ':' || c == ZUVO_RS || IsDigit(c) || IsUpper(c) || IsLower(c);
}

// Splits by the kind of the first byte: a colon stands alone, an RS runs to the next RS, and
// digits, capitals and small letters each run while the kind lasts. "RBmi200" gives "RB", "mi" and
// "200", which is why keys need no separators.
QByteArray TZuvoTokenizer::Next() {
    FEndOfMessage = false;
    if (!More()) {
        throw EFailedToParseMessage(QStringLiteral("0:failed to parse message"));
    }
    const qsizetype start = FPos;
    const char first = FBuffer[FPos++];
    if (first == ':') {
        return QByteArray(1, ':');
    }
    if (first == ZUVO_RS) {
        while (More()) {
            const bool closing = FBuffer[FPos++] == ZUVO_RS;
            CheckTokenLength(start);
            if (closing) {
                return FBuffer.mid(start, FPos - start);
            }
        }
        // The data ended before the closing RS; the token keeps its opening mark, and Unquote will
        // leave it as it is.
        return FBuffer.mid(start);
    }
    bool (*continues)(char) = nullptr;
    if (IsDigit(first)) {
        continues = IsDigit;
    } else if (IsUpper(first)) {
        continues = IsUpper;
    } else if (IsLower(first)) {
        continues = IsLower;
    } else {
        throw Exception(
            QStringLiteral("TZuvoServerContext.Pharser() \"Invalid pRecvBuff^aracter %1\" Status=0")
                .arg(Win1252Decode(QByteArray(1, first))));
    }
    const bool letters = !IsDigit(first);
    while (true) {
        // Tested before More, because after the last byte of a reply a further fetch would wait
        // for data that is not coming. Only the last two capitals count, so a reply without keys
        // such as "CMEM" is one token that also ends the message.
        if (IsUpper(first) && FPos - start >= 2 && FBuffer[FPos - 2] == 'E' && FBuffer[FPos - 1] == 'M') {
            FEndOfMessage = true;
            break;
        }
        if (!More()) {
            break;
        }
        const char c = Peek();
        if (continues(c)) {
            ++FPos;
            CheckTokenLength(start);
        } else if (letters && std::strchr(kLetterEnds, c) != nullptr && c != '\0') {
            ++FPos;
            break;
        } else {
            break;
        }
    }
    return FBuffer.mid(start, FPos - start);
}

// Takes exactly count bytes whatever their values, since a payload may contain RS or "EM". The
// bytes are added to FRawBytes so that the text cap in More leaves them out.
QByteArray TZuvoTokenizer::ReadRaw(qsizetype count) {
    while (FBuffer.size() - FPos < count) {
        if (!FFetch) {
            throw EFailedToParseMessage(QStringLiteral("0:failed to parse message"));
        }
        FBuffer.append(FFetch());
    }
    const QByteArray bytes = FBuffer.mid(FPos, count);
    FPos += count;
    FRawBytes += count;
    return bytes;
}

// Makes a readable form of a complete message for the log and for OnCommand: each RS becomes
// visible text and a payload is shown as its count followed by "...". On an error it logs and
// returns what it had rendered until then.
QString ZuvoRenderMessage(const QByteArray& buffer) {
    TZuvoTokenizer tokenizer(nullptr, buffer);
    QString text;
    try {
        while (!tokenizer.AtEnd() && tokenizer.StartsToken()) {
            const QByteArray token = tokenizer.Next();
            text += Win1252Decode(token).replace(QChar(ZUVO_RS), QStringLiteral("<RS>"));
            // The payload has to be skipped by its count; read as tokens, its bytes could end the
            // rendering early or fill the log.
            if (token == "fd" && !tokenizer.AtEnd() && tokenizer.StartsToken()) {
                const QByteArray count = tokenizer.Next();
                text += Win1252Decode(count).replace(QChar(ZUVO_RS), QStringLiteral("<RS>")) +
                        QStringLiteral("...");
                const QByteArray digits = Unquote(count);
                // Ten digits at most, so the conversion to a 64-bit number below cannot overflow.
                if (!IsNumber(digits) || digits.size() > 10) {
                    RaiseParse();
                }
                tokenizer.ReadRaw(digits.toLongLong());
            }
        }
    } catch (const Exception&) {
        WriteLog(QStringLiteral("Exception at TZuvoServerContext.BuffToStr(Buffer=%1)").arg(text), 0);
    }
    return text;
}

// ---- Keys -----------------------------------------------------------------------------------------------

TZuvoMessage::TZuvoMessage() = default;

// Sets one key of the message being built, or of the reply being read. An empty text removes the
// key, so Compose leaves it out.
void TZuvoMessage::SetKey(int index, const QString& text) {
    // The keys still belong to the last reply, so the first key set after it starts a new message.
    // Without this, a reply's keys would go out again with the next request.
    if (FRecvKeys) {
        Clear();
    }
    FDataKey[static_cast<size_t>(index)] = text;
    if (text.isEmpty()) {
        FDataKeySet &= ~(1u << index);
    } else {
        FDataKeySet |= 1u << index;
    }
    // The machine and equipment values are also kept outside the keys, where Clear does not reach
    // them; SetIdentityKeys and ComposeEquipmentReady take them from there. A reply that carries
    // "mi" or "et" replaces them too.
    if (index == 0) {
        FMachineID = text;
    } else if (index == 1) {
        // A reply may repeat "bn", and each one overwrites the slot in FDataKey. The caller's list
        // keeps them all, in order of arrival and without duplicates: 7, 9, 7 adds 7 and 9.
        FEquipmentType = text;
    } else if (index == 5 && FBatchNumbers != nullptr) {
        bool ok = false;
        const int number = text.toInt(&ok);
        if (ok && std::find(FBatchNumbers->begin(), FBatchNumbers->end(), number) == FBatchNumbers->end()) {
            FBatchNumbers->push_back(number);
        }
    }
}

// Follows the same rule as SetKey: after a reply it starts a new message, and empty bytes remove
// the key.
void TZuvoMessage::SetFileData(const QByteArray& bytes) {
    if (FRecvKeys) {
        Clear();
    }
    FFileData = bytes;
    if (bytes.isEmpty()) {
        FDataKey[ZUVO_KEY_FILEDATA].clear();
        FDataKeySet &= ~(1u << ZUVO_KEY_FILEDATA);
    } else {
        // This text marks the key as present; the count that Compose sends is taken from FFileData
        // itself.
        FDataKey[ZUVO_KEY_FILEDATA] = QString::number(bytes.size());
        FDataKeySet |= 1u << ZUVO_KEY_FILEDATA;
    }
}

// Leaves FMachineID, FEquipmentType and the batch-number list alone, so a client keeps its
// identity from one request to the next.
void TZuvoMessage::Clear() {
    for (QString& key : FDataKey) {
        key.clear();
    }
    FDataKeySet = 0;
    FFileData.clear();
    FRecvKeys = false;
}

namespace {

// Digits need no closing mark because the next tag or "EM" starts with a letter.
void AppendPlain(QByteArray& out, const char* tag, const QString& value) {
    if (!IsDigits(value)) {
        RefuseValue(tag, value);
    }
    out += tag;
    out += value.toLatin1();
}

void AppendQuoted(QByteArray& out, const char* tag, const QString& value) {
    for (const QChar c : value) {
        // RS is 0x1E and falls in this range; inside a value it would close the quotes early and
        // turn the rest into keys.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            RefuseValue(tag, value);
        }
    }
    out += tag;
    out += ZUVO_RS;
    out += Win1252Encode(value);
    out += ZUVO_RS;
}

}  // namespace

// Writes the keys present in table order and changes nothing in the message. With "mi" 200 and
// "et" 122:ZuvoClient, the command RB becomes RBmi200et, RS, 122:ZuvoClient, RS, EM, without gaps.
QByteArray TZuvoMessage::Compose(const char* command) const {
    QByteArray out(command);
    for (int i = 0; i < ZUVO_KEY_COUNT; ++i) {
        if (!HasKey(i)) {
            continue;
        }
        const TKeyInfo& key = kKeys[static_cast<size_t>(i)];
        const QString& value = FDataKey[static_cast<size_t>(i)];
        switch (key.Form) {
            case TKeyForm::Plain:
            case TKeyForm::Time:
                if (key.Form == TKeyForm::Time) {
                    // A time goes out as it reads: numbers and colons.
                    for (const QChar c : value) {
                        if (c != u':' && !(c >= u'0' && c <= u'9')) {
                            RefuseValue(key.Tag, value);
                        }
                    }
                    out += key.Tag;
                    out += value.toLatin1();
                } else {
                    AppendPlain(out, key.Tag, value);
                }
                break;
            case TKeyForm::Envelope:
                if (IsDigits(value)) {
                    AppendPlain(out, key.Tag, value);
                } else {
                    AppendQuoted(out, key.Tag, value);
                }
                break;
            case TKeyForm::Quoted:
                AppendQuoted(out, key.Tag, value);
                break;
            case TKeyForm::Payload:
                out += key.Tag;
                out += ZUVO_RS;
                out += QByteArray::number(FFileData.size());
                out += ZUVO_RS;
                out += FFileData;
                break;
        }
    }
    out += "EM";
    return out;
}

// Built from the kept identity rather than from the keys, so it can be sent while the keys are
// empty or hold something else.
QByteArray TZuvoMessage::ComposeEquipmentReady() const {
    QByteArray out("ER");
    AppendPlain(out, "mi", FMachineID);
    AppendQuoted(out, "et", FEquipmentType);
    out += "EM";
    return out;
}

// Replaces all keys with those of one reply, reading tokens until the one that ends in "EM". If
// the tokenizer throws, the keys read so far remain and FRecvKeys stays false.
void TZuvoMessage::ReadReply(TZuvoTokenizer& tokenizer) {
    Clear();
    while (true) {
        const QByteArray token = tokenizer.Next();
        // Checked before the tag lookup, because the closing token may be joined to the command,
        // as in "CMEM".
        if (tokenizer.EndOfMessage()) {
            break;
        }
        int index = -1;
        for (int i = 0; i < ZUVO_KEY_COUNT; ++i) {
            if (token == kKeys[static_cast<size_t>(i)].Tag) {
                index = i;
                break;
            }
        }
        if (index < 0) {
            continue;  // the reply's command, or a tag this client does not know
        }
        switch (kKeys[static_cast<size_t>(index)].Form) {
            case TKeyForm::Plain: {
                const QByteArray value = tokenizer.Next();
                if (!IsNumber(value)) {
                    RaiseParse();
                }
                SetKey(index, QString::fromLatin1(value));
                break;
            }
            case TKeyForm::Quoted:
            case TKeyForm::Envelope:
                SetKey(index, Win1252Decode(Unquote(tokenizer.Next())));
                break;
            case TKeyForm::Time: {
                // A time arrives as separate number and colon tokens and is complete at the first
                // number after the fifth colon: 2024:3:5:10:20:30 ends with 30. Fields between
                // colons may be empty; TimeAsDateTime fills those from the clock.
                QByteArray value;
                int colons = 0;
                while (true) {
                    const QByteArray part = tokenizer.Next();
                    if (part == ":") {
                        ++colons;
                    } else if (!IsNumber(part)) {
                        RaiseParse();
                    }
                    value += part;
                    if (colons == 5 && part != ":") {
                        break;
                    }
                }
                SetKey(index, QString::fromLatin1(value));
                break;
            }
            case TKeyForm::Payload: {
                // The count must be digits and below the cap before anything is allocated for it.
                const QByteArray count = Unquote(tokenizer.Next());
                // The length is tested before the conversion, so the number compared with the cap
                // has not overflowed.
                if (!IsNumber(count) || count.size() > 10 || count.toLongLong() > ZUVO_MAX_PAYLOAD) {
                    RaiseParse();
                }
                // The bytes go straight to FFileData; the key's own text and bit are not set for a
                // received payload.
                FFileData = tokenizer.ReadRaw(count.toLongLong());
                break;
            }
        }
    }
    // Set last, since SetKey would otherwise clear the message at each key of this same reply.
    FRecvKeys = true;
}

// ---- Client ---------------------------------------------------------------------------------------------

TZuvoClient::TZuvoClient() {
    SetMachineID(QStringLiteral("200"));
    SetEquipmentType(QStringLiteral("122:ZuvoClient"));
}

TZuvoClient::~TZuvoClient() = default;

void TZuvoClient::Connect() {
    FTransport.Connect(FHost, FPort, FConnectTimeout);
}

// Reads the whole file into memory. While it is open, other programs may read the file but not
// write to it.
void TZuvoClient::SetFileData(const QString& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    SetFileData(file.ReadBytes(file.Size()));
}

void TZuvoClient::SetFileData(TStream& stream) {
    // The whole stream is sent, wherever its position was on entry.
    stream.SetPosition(0);
    SetFileData(stream.ReadBytes(stream.Size()));
}

void TZuvoClient::SetFileData(TZuvoBatch& batch) {
    // The number comes from the batch's own description and is padded to six digits, so 42 is sent
    // as 000042.
    SetFileData(batch.GetBytes());
    SetBatchNumber(
        QStringLiteral("%1").arg(batch.Description().GetValue(11).toInt(), 6, 10, QLatin1Char('0')));
}

// The wait in milliseconds for the first byte of a reply. A configured value wins, zero included;
// otherwise it is one hour when a machine ID is set and one minute when it is not.
int TZuvoClient::FirstByteWait() const {
    if (FFirstByteTimeout >= 0) {
        return FFirstByteTimeout;
    }
    return FMessage.MachineID().isEmpty() ? 60000 : 3600000;
}

// Writes FSendBuff in pieces of 32,768 bytes, each with the full time-out: 70,000 bytes go as
// 32,768, 32,768 and 4,464. A large payload thus does not have to fit into a single time-out.
void TZuvoClient::Send() {
    QElapsedTimer lap;
    lap.start();
    constexpr qsizetype kPiece = 32768;
    for (qsizetype at = 0; at < FSendBuff.size(); at += kPiece) {
        FTransport.Write(FSendBuff.constData() + at, std::min(kPiece, FSendBuff.size() - at), FReadTimeout);
    }
    const QString rendering = ZuvoRenderMessage(FSendBuff);
    WriteLog(QStringLiteral("Send >> %1 Lap=%2").arg(rendering).arg(lap.elapsed()), 0);
    if (OnCommand) {
        OnCommand(this, rendering);
    }
}

// Reads one whole reply into FMessage and keeps its raw bytes in FRecvBuff, which Request and
// EquipmentReady check for the reply's command.
void TZuvoClient::ReadReply() {
    QElapsedTimer lap;
    lap.start();
    FRecvBuff.clear();
    // The first byte has the first-byte wait; from then on every wait is the read time-out, cut short by the
    // reply's overall deadline, which grows with the bytes received.
    QElapsedTimer sinceFirstByte;
    qint64 received = 0;
    TZuvoTokenizer tokenizer([this, &sinceFirstByte, &received]() {
        if (!sinceFirstByte.isValid()) {
            const QByteArray bytes = FTransport.ReadAvailable(FirstByteWait());
            sinceFirstByte.start();
            received = bytes.size();
            return bytes;
        }
        // The division is between whole numbers, so each full ZUVO_REPLY_RATE_BYTES received adds
        // one more FReadTimeout to the budget. A long reply that keeps arriving gets more time,
        // while one that trickles in runs out of it.
        const qint64 budget = qint64{FReadTimeout} * (ZUVO_REPLY_READS + received / ZUVO_REPLY_RATE_BYTES);
        const qint64 left = budget - sinceFirstByte.elapsed();
        const auto overdue = [budget] {
            return EZuvoReplyTimeout(
                QStringLiteral("La respuesta del laboratorio no llegó completa en %1 ms").arg(budget));
        };
        if (left <= 0) {
            throw overdue();
        }
        QByteArray bytes;
        try {
            bytes = FTransport.ReadAvailable(static_cast<int>(std::min<qint64>(FReadTimeout, left)));
        } catch (const EZuvoReadTimeout&) {
            // The wait had been shortened to what was left of the budget, so the overall deadline
            // has passed; with a full wait it was an ordinary read time-out, which is passed on as
            // it is.
            if (left < FReadTimeout) {
                throw overdue();
            }
            throw;
        }
        received += bytes.size();
        return bytes;
    });
    try {
        FMessage.ReadReply(tokenizer);
    } catch (...) {
        // A late reply must not be taken for the answer to the next request.
        FRecvBuff = tokenizer.Buffer();
        FTransport.Disconnect();
        throw;
    }
    FRecvBuff = tokenizer.Buffer();
    WriteLog(QStringLiteral("Recv << %1 Lap=%2").arg(ZuvoRenderMessage(FRecvBuff)).arg(lap.elapsed()), 0);
    if (OnCommand) {
        OnCommand(this, ZuvoRenderMessage(FSendBuff));
    }
}

// Sends a finished message and reads its reply, connecting and announcing the equipment first if
// needed. Connecting and sending are tried three times, and the third failure goes to the caller.
void TZuvoClient::SetCommand(const QByteArray& message) {
    for (int attempt = 1;; ++attempt) {
        try {
            FTransport.CheckForDisconnect();
            if (!FTransport.Connected()) {
                Connect();
                // This exchange overwrites FSendBuff and the keys in FMessage, which is why the
                // message comes in already composed and FSendBuff is filled only afterwards. Its
                // result is not looked at; only an exception leads to another attempt.
                EquipmentReady();
            }
            FSendBuff = message;
            Send();
            break;
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("EXCEPTION %1").arg(QString::fromUtf8(e.what())), 0);
            FTransport.Disconnect();
            if (attempt == 3) {
                throw;
            }
        }
    }
    // Outside the loop on purpose: once a request has been sent completely, a failed reply does
    // not send it again.
    ReadReply();
}

// Announces the machine and its equipment and returns whether the reply begins with "CM". The keys
// of FMessage are replaced by those of the reply.
bool TZuvoClient::EquipmentReady() {
    if (!FTransport.Connected()) {
        Connect();
    }
    FSendBuff = FMessage.ComposeEquipmentReady();
    Send();
    ReadReply();
    return FRecvBuff.startsWith("CM");
}

// Puts the kept identity back among the keys. After a reply the first call also drops the reply's
// keys; keys the caller has already set for this request stay.
void TZuvoClient::SetIdentityKeys() {
    FMessage.SetKey(0, FMessage.MachineID());
    FMessage.SetKey(1, FMessage.EquipmentType());
}

// Composes before SetCommand, which may exchange other messages first. A reply with another
// command gives false, not an exception, and its keys stay in FMessage for RaiseLastError.
bool TZuvoClient::Request(const char* command, const char* expected) {
    SetCommand(FMessage.Compose(command));
    return FRecvBuff.startsWith(expected);
}

bool TZuvoClient::RequestBatch() {
    SetIdentityKeys();
    return Request("RB", "BD");
}

// The machine ID is passed through SetMachineRequesting here, and SetIdentityKeys is not called.
bool TZuvoClient::UnRequestBatch() {
    SetMachineRequesting(FMessage.MachineID());
    return Request("UB", "CM");
}

bool TZuvoClient::BatchData() {
    SetIdentityKeys();
    return Request("BD", "CM");
}

// Clears first so that no key from an earlier request goes along, then loads the batch, sets its
// bytes and number, and sends them as BatchData does.
bool TZuvoClient::BatchData(const QString& fileName) {
    Clear();
    if (!QFileInfo::exists(fileName)) {
        throw EFOpenError(fileName);
    }
    TZuvoBatch batch;
    batch.LoadFromFile(fileName);
    SetFileData(batch);
    return BatchData();
}

bool TZuvoClient::RequestPicture() {
    SetIdentityKeys();
    return Request("RP", "PD");
}

bool TZuvoClient::PictureData() {
    SetIdentityKeys();
    return Request("PD", "CM");
}

bool TZuvoClient::PictureData(const QString& fileName) {
    Clear();
    // Only the file name goes out as the image ID, without its folder.
    SetImageID(QFileInfo(fileName).fileName());
    SetFileData(fileName);
    return PictureData();
}

bool TZuvoClient::RequestInformation() {
    SetIdentityKeys();
    return Request("RI", "ID");
}

bool TZuvoClient::RequestTime() {
    Clear();
    SetIdentityKeys();
    return Request("RT", "TD");
}

bool TZuvoClient::RequestTime(QDateTime& value) {
    if (!RequestTime()) {
        return false;
    }
    value = TimeAsDateTime();
    return true;
}

// The number is sent without leading zeros, unlike the one that SetFileData takes from a batch.
bool TZuvoClient::RequestWork(int batchNumber) {
    SetIdentityKeys();
    SetBatchNumber(QString::number(batchNumber));
    return Request("RW", "BN");
}

// Collects every batch number of the reply through SetKey. The list is added to, not emptied
// first.
bool TZuvoClient::RequestWork(std::vector<int>& batchNumbers) {
    SetIdentityKeys();
    FMessage.SetBatchNumbers(&batchNumbers);
    try {
        const bool result = Request("RW", "BN");
        FMessage.SetBatchNumbers(nullptr);
        return result;
    } catch (...) {
        // FMessage holds a pointer to the caller's list, so it must be dropped on this path too,
        // or a later "bn" key would write to a list that may be gone.
        FMessage.SetBatchNumbers(nullptr);
        throw;
    }
}

// Returns false if the reply is of another kind. Text that is not a number and a number out of
// range raise different exceptions, and value is written only when the number is valid.
bool TZuvoClient::RequestBatchNumber(int& value) {
    QString text;
    if (!RequestText(QStringLiteral("bn"), 5, text)) {
        return false;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(text).hasMatch()) {
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    // A number too long for 64 bits leaves ok false and is reported as out of range as well; the
    // message shows at most its first 20 characters.
    if (!ok || number < 1 || number > ZUVO_MAX_BATCH_NUMBER) {
        const QString shown = text.size() > 20 ? text.left(20) + QStringLiteral("…") : text;
        throw EZuvoBatchNumber(
            QStringLiteral(
                "El laboratorio ha dado al pedido el número de lote %1, que no es un número de lote "
                "válido (de 1 a 999999). El pedido no se ha enviado: queda pendiente y podrá "
                "reanudar su envío más adelante.")
                .arg(shown));
    }
    value = static_cast<int>(number);
    return true;
}

// Asks for one piece of information by its tag and reads the answer from the key with the given
// index, so the two must agree in kKeys: "bn" is 5, "or" is 7 and "id" is 19.
bool TZuvoClient::RequestText(const QString& what, int key, QString& value) {
    Clear();
    SetStringData(what);
    if (!RequestInformation()) {
        return false;
    }
    value = FMessage.Key(key);
    return true;
}

bool TZuvoClient::RequestImageID(QString& value) {
    return RequestText(QStringLiteral("id"), 19, value);
}

bool TZuvoClient::RequestOrderID(QString& value) {
    return RequestText(QStringLiteral("or"), 7, value);
}

// Starts from the current local time and replaces each of the six fields that reads as a number,
// so missing or empty ones keep the present value. Milliseconds always come from the clock. A
// result such as month 13 raises an exception.
QDateTime TZuvoClient::TimeAsDateTime() const {
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList parts = Time().split(QLatin1Char(':'));
    int values[6] = {now.date().year(), now.date().month(),  now.date().day(),
                     now.time().hour(), now.time().minute(), now.time().second()};
    for (qsizetype i = 0; i < std::min<qsizetype>(parts.size(), 6); ++i) {
        bool ok = false;
        const int v = parts[i].toInt(&ok);
        if (ok) {
            values[i] = v;
        }
    }
    const QDate date(values[0], values[1], values[2]);
    const QTime time(values[3], values[4], values[5], now.time().msec());
    if (!date.isValid() || !time.isValid()) {
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    }
    return QDateTime(date, time);
}

// Chooses the exception class by the command named in the reply's string data, with the error code
// as its text. For a command not listed here it returns without throwing, so callers cannot count
// on it to end their path.
void TZuvoClient::RaiseLastError() const {
    const QString command = StringData();
    const QString text = ErrorCode();
    if (command == QLatin1String("RB"))
        throw ENCRequestBatch(text);
    if (command == QLatin1String("RP"))
        throw ENCRequestPicture(text);
    if (command == QLatin1String("BD"))
        throw ENCBatchData(text);
    if (command == QLatin1String("UB"))
        throw ENCUnRequestBatch(text);
    if (command == QLatin1String("RW"))
        throw ENCRequestWork(text);
    if (command == QLatin1String("PD"))
        throw ENCPictureData(text);
    if (command == QLatin1String("RI"))
        throw ENCRequestInformation(text);
    if (command == QLatin1String("RT"))
        throw ENCRequestTime(text);
}

}  // namespace brv
