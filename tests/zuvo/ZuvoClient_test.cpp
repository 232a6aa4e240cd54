// The lab protocol: composing requests, reading replies from tokens, and the client's exchanges with the
// lab peer, including its faults (refusals, closed connections, slow and malformed replies).
#include "zuvo/ZuvoClient.h"

#include "ZuvoFixtures.h"

#include <QElapsedTimer>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

using namespace brv;

namespace {

// The separator as a byte array of length one, so that it can be joined to literals with +. It
// stands on both sides of a quoted value.
const QByteArray RS(1, ZUVO_RS);

// A tokenizer over bytes that arrive in pieces of `piece` bytes; when they run out it raises as a read
// time-out would.
TZuvoTokenizer Arriving(const QByteArray& bytes, qsizetype piece) {
    // The read position is shared, so copies of the function object go on from the same place
    // instead of starting again at the first byte.
    auto at = std::make_shared<qsizetype>(0);
    return TZuvoTokenizer([bytes, piece, at]() {
        // An empty chunk is never handed out. A reply that lacks its end mark thus ends in a
        // time-out, as it would with a peer that falls silent.
        if (*at >= bytes.size()) {
            throw EZuvoReadTimeout(QStringLiteral("Read timed out"));
        }
        // mid stops at the end of the data, so the last piece may be shorter: five bytes in pieces
        // of 2 arrive as 2, 2 and 1.
        const QByteArray chunk = bytes.mid(*at, piece);
        *at += chunk.size();
        return chunk;
    });
}

class ZuvoClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitializeZuvoObjects(QStringLiteral(BRV_SHARE_DIR)); }

    // A client for the peer, with short time-outs so that every test stays bounded.
    static void Configure(TZuvoClient& client, const TLabPeer& peer) {
        // The peer runs on this machine and picks its port, so the port has to be asked of it. The
        // identity set below is what the tests look for in the mi and et keys of the peer's log.
        client.SetHost(QStringLiteral("127.0.0.1"));
        client.SetPort(peer.Port());
        client.SetConnectTimeout(2000);
        client.SetFirstByteTimeout(3000);
        client.SetReadTimeout(1000);
        client.SetMachineID(QStringLiteral("1099"));
        client.SetEquipmentType(QStringLiteral("50:N"));
    }
    static void Configure(TZuvoClient& client, const TLabPeer& peer, int firstByteTimeout, int readTimeout) {
        // The general set-up runs first and its two reading time-outs are then replaced. The
        // connect time-out stays at 2000 ms.
        Configure(client, peer);
        client.SetFirstByteTimeout(firstByteTimeout);
        client.SetReadTimeout(readTimeout);
    }

    // A fault plan with one rule, given as a JSON object, for the first RT.
    static QString OnFirstRT(const char* rule) {
        // The outer braces of the rule are cut off so that its fields join those of the enclosing
        // object: {"action": "delay"} adds "action": "delay" after the nth field. The rule must
        // therefore start and end with its braces, without spaces around them. As nth is 1, a
        // second RT gets the peer's normal reply.
        return QStringLiteral(R"({"faults": [{"command": "RT", "nth": 1, %1}]})")
            .arg(QString::fromLatin1(rule).mid(1).chopped(1));
    }
};

}  // namespace

TEST_F(ZuvoClientTest, RequestsComposeAsBytes) {
    struct Case {
        const char* name;
        std::function<void(TZuvoMessage&)> keys;
        const char* command;
        QByteArray bytes;
    };
    // Keys are set by index and written under a two-letter tag. The indexes used in these tests
    // are 0 for mi, 1 for et, 5 for bn, 9 for en, 15 for st, 17 for tm, 18 for ec and 19 for id.
    // Numbers go out plain, text goes between two separators, and EM closes the message. The order
    // on the wire follows the index and not the order of the SetKey calls.
    const Case cases[] = {
        {"time request", [](TZuvoMessage& m) { m.SetKey(0, "1099"), m.SetKey(1, "50:N"); }, "RT",
         "RTmi1099et" + RS + "50:N" + RS + "EM"},
        {"keys in index order",
         [](TZuvoMessage& m) { m.SetKey(15, "bn"), m.SetKey(5, "000123"), m.SetKey(0, "7"); }, "RI",
         "RImi7bn000123st" + RS + "bn" + RS + "EM"},
        {"envelope of digits goes plain", [](TZuvoMessage& m) { m.SetKey(9, "0099123456"); }, "XX",
         "XXen0099123456EM"},
        {"envelope with a letter goes quoted", [](TZuvoMessage& m) { m.SetKey(9, "A0099"); }, "XX",
         "XXen" + RS + "A0099" + RS + "EM"},
        {"text in code page 1252", [](TZuvoMessage& m) { m.SetKey(19, "año€.jpg"); }, "PD",
         "PDid" + RS + "a\xF1o\x80.jpg" + RS + "EM"},
        {"payload",
         [](TZuvoMessage& m) {
             // The literal is split because E is a hexadecimal digit and would otherwise be taken
             // into the \x1e escape. The payload is the four bytes a, RS, E, M, so a reader has to
             // rely on the announced count 4 and cannot search for the next separator or end mark.
             m.SetFileData(
                 QByteArray("a\x1e"
                            "EM",
                            4));
         },
         "PD",
         "PDfd" + RS + "4" + RS +
             "a\x1e"
             "EMEM"},
        {"no keys", [](TZuvoMessage&) {}, "CM", "CMEM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZuvoMessage message;
        c.keys(message);
        EXPECT_EQ(message.Compose(c.command), c.bytes);
    }
    // The equipment message carries the identity alone: the st key set here does not appear in it.
    TZuvoMessage message;
    message.SetKey(0, "1099");
    message.SetKey(1, "50:N");
    message.SetKey(15, "bn");
    EXPECT_EQ(message.ComposeEquipmentReady(), "ERmi1099et" + RS + "50:N" + RS + "EM");
}

TEST_F(ZuvoClientTest, ValuesThatWouldBreakTheFramingAreRefused) {
    struct Case {
        int index;
        QString value;
    };
    // Text may not hold control characters, DEL included, because a separator within a value would
    // end it early. Keys 0 and 5 take digits, so a letter or a minus sign is refused, and the
    // space at the end spoils the time in key 17.
    const Case cases[] = {{1, QStringLiteral("50:N\x1e"
                                             "EM")},
                          {1, QStringLiteral("line\nbreak")},
                          {19, QStringLiteral("a\x7f")},
                          {9, QStringLiteral("A\x1e")},
                          {0, QStringLiteral("12a")},
                          {5, QStringLiteral("-5")},
                          {17, QStringLiteral("2026:1 ")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        TZuvoMessage message;
        // Setting a bad value raises nothing. The check belongs to Compose, and this call stands
        // outside the EXPECT_THROW to show it.
        message.SetKey(c.index, c.value);
        EXPECT_THROW(message.Compose("RT"), EArgumentException);
    }
    // ComposeEquipmentReady builds its bytes by another call and has to make the same check.
    TZuvoMessage identity;
    identity.SetKey(1, QStringLiteral("50:\x1e"));
    EXPECT_THROW(identity.ComposeEquipmentReady(), EArgumentException);
}

TEST_F(ZuvoClientTest, RepliesReadFromTokens) {
    // BadByte stands for the general exception that the tokenizer raises at a byte no token can
    // start with. The other failures have types of their own.
    enum Outcome { Ok, ParseError, BadByte, Timeout, TooLarge };
    struct Case {
        const char* name;
        QByteArray bytes;
        Outcome outcome;
        std::function<void(const TZuvoMessage&)> check;
    };
    const auto none = [](const TZuvoMessage&) {};
    // The token cap counts the separators of a quoted value too. A text of ZUVO_MAX_TOKEN - 2
    // bytes between two separators just fits, and one more byte is too large.
    const QByteArray longestToken(ZUVO_MAX_TOKEN, 'a');
    // Ten bytes more than the cap on a reply's text, to show that a payload does not count towards
    // that cap. Text made of short tokens does count: repeating the three bytes of "ab:"
    // ZUVO_MAX_REPLY_TEXT / 3 + 1 times passes the cap although no token is long.
    const QByteArray bigPayload(ZUVO_MAX_REPLY_TEXT + 10, 'E');
    const Case cases[] = {
        {"command and end mark only", "CMEM", Ok,
         [](const TZuvoMessage& m) {
             for (int i = 0; i < ZUVO_KEY_COUNT; ++i) {
                 EXPECT_FALSE(m.HasKey(i)) << i;
             }
         }},
        {"capitals run on past the end mark", "CMEMXYZ", Ok, none},
        {"time of six parts", "TDtm2026:12:14:8:30:5EM", Ok,
         [](const TZuvoMessage& m) { EXPECT_EQ(m.Key(17), QStringLiteral("2026:12:14:8:30:5")); }},
        {"time with fewer than five colons", "TDtm2026:12:14EM", ParseError, none},
        {"time with a letter", "TDtm2026:12:x:1:2:3EM", ParseError, none},
        {"payload holding separators and end marks",
         "PDfd" + RS + "6" + RS +
             "\x1e"
             "EMa" +
             RS + "zEM",
         Ok,
         [](const TZuvoMessage& m) {
             // The announced count 6 covers RS, E, M, a, RS and z. The EM after the z is the first
             // one that ends the message.
             EXPECT_EQ(m.FileData(),
                       "\x1e"
                       "EMa\x1ez");
             // The payload is reached through FileData, and its index does not report a key.
             EXPECT_FALSE(m.HasKey(ZUVO_KEY_FILEDATA));
         }},
        {"payload count not digits", "PDfd" + RS + "1x" + RS + "aEM", ParseError, none},
        {"payload count over the cap", "PDfd" + RS + "999999999999" + RS + "EM", ParseError, none},
        {"payload count just over the cap", "PDfd" + RS + "268435457" + RS + "EM", ParseError, none},
        {"payload shorter than announced", "PDfd" + RS + "9" + RS + "abcEM", Timeout, none},
        {"number expected", "IDbn" + RS + "12" + RS + "EM", ParseError, none},
        {"minus sign where a token starts", "CM-EM", BadByte, none},
        {"space where a token starts", "CM EM", BadByte, none},
        {"no end mark", "CMmi12", Timeout, none},
        {"refusal", "NKst" + RS + "BD" + RS + "ec" + RS + "sin sitio" + RS + "EM", Ok,
         [](const TZuvoMessage& m) {
             // In a refusal st names the command that was refused and ec holds the server's text.
             // RaiseLastError works from these two.
             EXPECT_EQ(m.Key(15), QStringLiteral("BD"));
             EXPECT_EQ(m.Key(18), QStringLiteral("sin sitio"));
         }},
        {"identity from the reply", "CMmi77et" + RS + "9:X" + RS + "EM", Ok,
         [](const TZuvoMessage& m) {
             // An identity in the reply becomes the message's own, so later requests go out under
             // it.
             EXPECT_EQ(m.MachineID(), QStringLiteral("77"));
             EXPECT_EQ(m.EquipmentType(), QStringLiteral("9:X"));
         }},
        {"unknown tags and letter ends are skipped", "IDxy=bn42EM", Ok,
         [](const TZuvoMessage& m) { EXPECT_EQ(m.Key(5), QStringLiteral("42")); }},
        {"token as long as the cap", "CM" + longestToken + "EM", Ok, none},
        {"token one byte over the cap", "CM" + longestToken + "aEM", TooLarge, none},
        {"quoted value as long as the cap", "CMst" + RS + longestToken.left(ZUVO_MAX_TOKEN - 2) + RS + "EM",
         Ok, none},
        {"quoted value one byte over the cap",
         "CMst" + RS + longestToken.left(ZUVO_MAX_TOKEN - 1) + RS + "EM", TooLarge, none},
        {"digits over the cap", "CMbn" + QByteArray(ZUVO_MAX_TOKEN + 1, '7') + "EM", TooLarge, none},
        {"short tokens past the reply's cap",
         "CM" + QByteArray("ab:").repeated(ZUVO_MAX_REPLY_TEXT / 3 + 1) + "EM", TooLarge, none},
        {"payload larger than the reply's cap",
         "PDfd" + RS + QByteArray::number(bigPayload.size()) + RS + bigPayload + "bn5EM", Ok,
         [&bigPayload](const TZuvoMessage& m) {
             EXPECT_EQ(m.FileData(), bigPayload);
             EXPECT_EQ(m.Key(5), QStringLiteral("5"));
         }},
    };
    for (const Case& c : cases) {
        // Pieces of one byte split tokens, counts and end marks at every possible place, while
        // pieces of 1024 deliver the short replies whole. The outcome must not depend on how the
        // bytes arrive.
        for (const qsizetype piece : {qsizetype{1024}, qsizetype{1}}) {
            SCOPED_TRACE(
                QStringLiteral("%1, pieces of %2").arg(QLatin1String(c.name)).arg(piece).toStdString());
            TZuvoMessage message;
            TZuvoTokenizer tokenizer = Arriving(c.bytes, piece);
            try {
                message.ReadReply(tokenizer);
                // This line is reached when nothing was raised, so a case that should have failed
                // is reported here.
                EXPECT_EQ(c.outcome, Ok);
                EXPECT_TRUE(message.RecvKeys());
                c.check(message);
            } catch (const EZuvoReplyTooLarge& e) {
                EXPECT_EQ(c.outcome, TooLarge) << e.what();
            } catch (const EFailedToParseMessage& e) {
                EXPECT_EQ(c.outcome, ParseError) << e.what();
                EXPECT_EQ(e.Message(), QStringLiteral("0:failed to parse message"));
            } catch (const EZuvoReadTimeout&) {
                EXPECT_EQ(c.outcome, Timeout);
            } catch (const Exception& e) {
                // Handlers are tried in order, which is why the general one comes last: placed
                // earlier it would also take the exceptions derived from it.
                EXPECT_EQ(c.outcome, BadByte) << e.what();
                EXPECT_TRUE(e.Message().startsWith(QLatin1String("TZuvoServerContext.Pharser()")));
            }
        }
    }
}

TEST_F(ZuvoClientTest, ReplyKeysLastUntilTheNextWrite) {
    TZuvoMessage message;
    // The count 2 ends the payload after xy, so the id that follows is read as a tag again.
    TZuvoTokenizer tokenizer = Arriving("BDbn5fd" + RS + "2" + RS + "xyid" + RS + "a.jpg" + RS + "EM", 64);
    message.ReadReply(tokenizer);
    EXPECT_EQ(message.Key(19), QStringLiteral("a.jpg"));
    // The first write after a reply drops what was received, including the payload. Otherwise the
    // batch number and picture name of the last reply would leak into the next request. A caller
    // has to read the reply's keys before it sets one.
    message.SetKey(15, QStringLiteral("bn"));
    EXPECT_FALSE(message.HasKey(5));
    EXPECT_FALSE(message.HasKey(19));
    EXPECT_TRUE(message.FileData().isEmpty());
    EXPECT_EQ(message.Compose("RI"), "RIst" + RS + "bn" + RS + "EM");
}

TEST_F(ZuvoClientTest, RenderingForTheLog) {
    // Separators are made visible as <RS>, except within the payload, which is replaced by dots.
    EXPECT_EQ(ZuvoRenderMessage("BDmi7et" + RS + "1:A" + RS + "fd" + RS + "3" + RS +
                                "\x1e\x1e\x1e"
                                "EM"),
              QStringLiteral("BDmi7et<RS>1:A<RS>fd<RS>3<RS>...EM"));
    // Rendering stops at the end mark. The minus sign behind it could not start a token, yet it
    // does no harm.
    EXPECT_EQ(ZuvoRenderMessage("CMEM-rest"), QStringLiteral("CMEM"));
}

TEST_F(ZuvoClientTest, LastErrorAndTime) {
    // RaiseLastError chooses the exception type by the refused command in st and uses the server's
    // text from ec as the message.
    const std::vector<std::pair<const char*, std::function<bool(const Exception&)>>> map = {
        {"RB", [](const Exception& e) { return dynamic_cast<const ENCRequestBatch*>(&e) != nullptr; }},
        {"RP", [](const Exception& e) { return dynamic_cast<const ENCRequestPicture*>(&e) != nullptr; }},
        {"BD", [](const Exception& e) { return dynamic_cast<const ENCBatchData*>(&e) != nullptr; }},
        {"UB", [](const Exception& e) { return dynamic_cast<const ENCUnRequestBatch*>(&e) != nullptr; }},
        {"RW", [](const Exception& e) { return dynamic_cast<const ENCRequestWork*>(&e) != nullptr; }},
        {"PD", [](const Exception& e) { return dynamic_cast<const ENCPictureData*>(&e) != nullptr; }},
        {"RI", [](const Exception& e) { return dynamic_cast<const ENCRequestInformation*>(&e) != nullptr; }},
        {"RT", [](const Exception& e) { return dynamic_cast<const ENCRequestTime*>(&e) != nullptr; }},
    };
    for (const auto& [command, isRight] : map) {
        TZuvoClient client;
        client.SetStringData(QLatin1String(command));
        client.SetErrorCode(QStringLiteral("texto del servidor"));
        try {
            client.RaiseLastError();
            ADD_FAILURE() << command;
        } catch (const Exception& e) {
            EXPECT_TRUE(isRight(e)) << command;
            EXPECT_EQ(e.Message(), QStringLiteral("texto del servidor"));
        }
    }
    TZuvoClient client;
    // A command without an exception type of its own raises nothing, so returning from
    // RaiseLastError does not prove that the last request succeeded.
    client.SetStringData(QStringLiteral("XX"));
    EXPECT_NO_THROW(client.RaiseLastError());

    // The parts need no leading zeros. A day that does not exist, such as 30 February, raises
    // instead of rolling over into March.
    client.SetTime(QStringLiteral("2026:2:28:23:59:58"));
    const QDateTime time = client.TimeAsDateTime();
    EXPECT_EQ(time.date(), QDate(2026, 2, 28));
    EXPECT_EQ(time.time().second(), 58);
    client.SetTime(QStringLiteral("2026:2:30:0:0:0"));
    EXPECT_THROW(client.TimeAsDateTime(), EConvertError);
    // With the year alone, the month is taken from today's date.
    client.SetTime(QStringLiteral("1990"));
    EXPECT_EQ(client.TimeAsDateTime().date().year(), 1990);
    EXPECT_EQ(client.TimeAsDateTime().date().month(), QDate::currentDate().month());
}

TEST_F(ZuvoClientTest, FullSendWithThePeer) {
    // The empty plan makes the peer answer without faults. The number 4711 comes back from
    // RequestBatchNumber below.
    TLabPeer peer(QStringLiteral("{}"), {QStringLiteral("--first-batch-number"), QStringLiteral("4711")});
    QTemporaryDir dir;
    // The batch number 000123 that the peer logs comes from this file name, and the picture's id
    // is likewise its file name. The folder is not sent.
    const QString batchName = dir.filePath(QStringLiteral("000123.b03"));
    auto batch = ZuvoFullBatch();
    batch->SaveToFile(batchName);
    const QString pictureName = dir.filePath(QStringLiteral("0001230010001.jpg"));
    QByteArray picture(100000, '\0');
    // As 7 is odd, any 256 bytes in a row take each byte value once, the separator among them.
    for (qsizetype i = 0; i < picture.size(); ++i) {
        picture[i] = static_cast<char>(i * 7);  // holds separators and "EM" somewhere
    }
    {
        // The block closes the file, which writes out what is still buffered before the client
        // opens it by name.
        QFile file(pictureName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(picture);
    }

    TZuvoClient client;
    Configure(client, peer);
    QStringList rendered;
    client.OnCommand = [&rendered](TZuvoClient*, const QString& text) { rendered << text; };
    QDateTime time;
    ASSERT_TRUE(client.RequestTime(time));
    EXPECT_EQ(time.date(), QDate(2026, 12, 14));
    EXPECT_EQ(time.time().hour(), 8);
    int number = 0;
    ASSERT_TRUE(client.RequestBatchNumber(number));
    EXPECT_EQ(number, 4711);
    ASSERT_TRUE(client.BatchData(batchName));
    ASSERT_TRUE(client.PictureData(pictureName));
    // Answer holds the raw bytes of the last reply, here a plain confirmation without keys.
    EXPECT_EQ(client.Answer(), QByteArray("CMEM"));
    // The missing file is noticed before anything is sent: the peer's log below holds a single BD.
    EXPECT_THROW(client.BatchData(dir.filePath(QStringLiteral("missing.b03"))), EFOpenError);

    // ER was not asked for. The client sends it by itself ahead of the first request on a new
    // connection, and the four requests then share that connection.
    EXPECT_EQ(peer.Commands(), QStringLiteral("ER RT RI BD PD"));
    const QJsonArray messages = peer.Entries();
    for (const QJsonValue& value : messages) {
        const QJsonObject keys = value.toObject().value(QLatin1String("keys")).toObject();
        EXPECT_EQ(keys.value(QLatin1String("mi")).toString(), QStringLiteral("1099"));
        EXPECT_EQ(keys.value(QLatin1String("et")).toString(), QStringLiteral("50:N"));
    }
    // The log follows the order of the commands, so index 2 is RI, 3 is BD and 4 is PD. The value
    // bn in st tells the server that a batch number is wanted.
    EXPECT_EQ(messages[2].toObject()["keys"].toObject()["st"].toString(), QStringLiteral("bn"));
    const QJsonObject bd = messages[3].toObject();
    EXPECT_EQ(bd["keys"].toObject()["bn"].toString(), QStringLiteral("000123"));
    EXPECT_EQ(bd["payload_size"].toInt(), batch->GetBytes().size());
    const QJsonObject pd = messages[4].toObject();
    EXPECT_EQ(pd["keys"].toObject()["id"].toString(), QStringLiteral("0001230010001.jpg"));
    // Comparing hashes shows that the 100000 bytes arrived unchanged without the picture itself
    // having to stand in the log.
    EXPECT_EQ(pd["payload_sha256"].toString(),
              QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(rendered.size(), 10);  // each request sent, and each reply read

    // The peer's own reader sees the batch as ours does.
    const QJsonObject tree = bd["batch"].toObject();
    // If the peer could not read the batch, its own error text is shown and the comparisons below
    // are skipped.
    ASSERT_FALSE(tree.isEmpty()) << bd["batch_error"].toString().toStdString();
    EXPECT_EQ(tree["major"].toInt(), 4);
    EXPECT_EQ(tree["minor"].toInt(), 2);
    EXPECT_EQ(tree, ZuvoBatchTree(*batch));
}

TEST_F(ZuvoClientTest, ConnectionAttempts) {
    struct Case {
        const char* name;
        int refused;
        bool succeeds;
    };
    // The client makes three attempts to connect. In the second case a fourth attempt would get
    // through, so the empty command log proves that it gave up after the third.
    for (const Case& c : {Case{"two refused, the third attempt gets through", 2, true},
                          Case{"three refused, the request fails", 3, false}}) {
        SCOPED_TRACE(c.name);
        TLabPeer peer(QStringLiteral("{\"refuse_connections\": %1}").arg(c.refused));
        TZuvoClient client;
        Configure(client, peer);
        if (c.succeeds) {
            EXPECT_TRUE(client.RequestTime());
            EXPECT_EQ(peer.Commands(), QStringLiteral("ER RT"));
        } else {
            EXPECT_THROW(client.RequestTime(), EZuvoSocketError);
            EXPECT_EQ(peer.Commands(), QString());
        }
        EXPECT_EQ(peer.Entries(QStringLiteral("refused")).size(), c.refused);
    }

    // Nobody listening: three refused connections, quickly.
    int port = 0;
    {
        // This peer serves to find a port number. It is destroyed at the end of the block, so
        // nothing is listening there when the client dials.
        TLabPeer gone;
        port = gone.Port();
    }
    TZuvoClient client;
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(port);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_THROW(client.RequestTime(), EZuvoSocketError);
    EXPECT_LT(elapsed.elapsed(), 2000);
}

TEST_F(ZuvoClientTest, ConnectWaitIsBounded) {
    // A listener whose queue is full takes no more connections: a connect to it waits for ever.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The address is zeroed, so bind gets port 0 and the system picks a free one. getsockname
    // reads that port back for the client.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> queued;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking sockets return from connect at once, even when the queue has no room.
        // Blocking ones would hang this loop in the very wait that the test sets up for the
        // client.
        queued.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(queued.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    TZuvoClient client;
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(ntohs(address.sin_port));
    client.SetConnectTimeout(300);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_THROW(client.RequestTime(), EZuvoConnectTimeout);
    // Three waits of 300 ms make 900, less 50 ms for the coarseness of the timers. A single
    // attempt would end after about 300 ms and fail here.
    EXPECT_GE(elapsed.elapsed(), 3 * 300 - 50);  // three attempts, each waiting its time-out
    EXPECT_LT(elapsed.elapsed(), 2000);
    // The queued sockets stay open until the client has given up, so that they keep their places
    // in the queue.
    for (const int s : queued) {
        ::close(s);
    }
    ::close(listener);
}

TEST_F(ZuvoClientTest, FaultsWhileWaitingForTheReply) {
    enum Outcome { Ok, TimedOut, Closed, ParseError };
    struct Case {
        const char* name;
        const char* rule;
        Outcome outcome;
        qint64 maxMs;
    };
    const Case cases[] = {
        {"reply delayed past the first-byte time-out", R"({"action": "delay", "seconds": 5})", TimedOut,
         1500},
        {"reply dribbled slower than the whole time-out but fast enough per byte",
         R"({"action": "dribble", "interval": 0.05})", Ok, 4000},
        {"connection closed before the reply", R"({"action": "close_before_reply"})", Closed, 1000},
        {"connection closed in the middle of the reply", R"({"action": "close_mid_reply", "bytes": 5})",
         Closed, 1000},
        {"malformed time", R"({"action": "raw", "reply": "TDtm2026:12EM"})", ParseError, 1000},
        {"payload count over the cap", R"({"action": "raw", "reply": "TDfd\u001e999999999\u001eEM"})",
         ParseError, 1000},
        {"reply without an end mark", R"({"action": "raw", "reply": "TDtm2026:1:2:3:4:5"})", TimedOut, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLabPeer peer(OnFirstRT(c.rule));
        TZuvoClient client;
        Configure(client, peer, 500, 500);
        // Connecting and announcing the equipment happen before the clock starts, so the measured
        // time is that of the RT exchange alone.
        ASSERT_TRUE(client.EquipmentReady());
        QElapsedTimer elapsed;
        elapsed.start();
        try {
            EXPECT_TRUE(client.RequestTime());
            EXPECT_EQ(c.outcome, Ok);
        } catch (const EZuvoReadTimeout&) {
            EXPECT_EQ(c.outcome, TimedOut);
        } catch (const EZuvoConnectionClosed&) {
            EXPECT_EQ(c.outcome, Closed);
        } catch (const EFailedToParseMessage&) {
            EXPECT_EQ(c.outcome, ParseError);
        }
        EXPECT_LT(elapsed.elapsed(), c.maxMs);
        // A failed read is not retried, and the next request starts on a fresh connection.
        EXPECT_EQ(peer.Commands(), QStringLiteral("ER RT"));
        // After a failure the rest of the old reply might still arrive and be taken for the next
        // one, so the connection is dropped. The second ER in the log shows that a new one was
        // opened.
        if (c.outcome != Ok) {
            EXPECT_FALSE(client.Connected());
            EXPECT_TRUE(client.RequestTime());
            EXPECT_EQ(peer.Commands(), QStringLiteral("ER RT ER RT"));
        }
    }
}

// Peers that never finish a reply: slowly, byte by byte, or fast, with one endless token or endless short
// ones. Each request ends with its own error within the reply's deadline (4 read time-outs of 300 ms from
// the first byte) and without holding more than the caps, while a long payload at a steady pace still
// arrives after that base deadline.
TEST_F(ZuvoClientTest, HostilePeersEndInBoundedTimeAndMemory) {
    enum Outcome { Ok, Overdue, TooLarge };
    struct Case {
        const char* name;
        const char* rule;
        Outcome outcome;
        qint64 minMs;
        qint64 maxMs;
    };
    constexpr int kReadTimeout = 300;
    // Four read time-outs of 300 ms give 1200 ms. No single gap of the trickling peers reaches 300
    // ms, so a limit on each read alone would let them go on.
    constexpr qint64 kDeadline = ZUVO_REPLY_READS * kReadTimeout;
    // The fast peers are ended by the size caps alone: they get read time-outs long enough that the deadline
    // cannot end them first, even in a slow sanitizer build.
    constexpr int kCapReadTimeout = 5000;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Reading a mebibyte of two-letter tokens costs ten times more under a sanitizer.
    constexpr qint64 kCapMs = 30000;
#else
    constexpr qint64 kCapMs = 10000;
#endif
    // The trickling payload has a million bytes in pieces of 100 every 50 ms and would need 500 s.
    // The fast peers offer 268435456 bytes, which is 256 MiB, so a client that kept reading would
    // show it in the memory measured at the end.
    const Case cases[] = {
        {"a byte every 50 ms without end",
         R"({"action": "stream", "reply": "TD", "pattern": "ab:", "chunk": 1, "interval": 0.05})", Overdue,
         kDeadline, kDeadline + 2000},
        {"a payload trickling at 2 kB/s",
         R"({"action": "stream", "reply": "TDfd\u001e1000000\u001e", "pattern": "x", "chunk": 100,
             "interval": 0.05, "limit": 1000000, "end": "EM"})",
         Overdue, kDeadline, kDeadline + 2000},
        {"an endless token", R"({"action": "stream", "reply": "TD", "pattern": "a", "limit": 268435456})",
         TooLarge, 0, kCapMs},
        {"an endless quoted value",
         R"({"action": "stream", "reply": "TDst\u001e", "pattern": "a", "limit": 268435456})", TooLarge, 0,
         kCapMs},
        {"endless short tokens",
         R"({"action": "stream", "reply": "TD", "pattern": "ab:", "chunk": 65535, "limit": 268435456})",
         TooLarge, 0, kCapMs},
        // 8 MiB in pieces of 512 KiB every 100 ms: about 1.6 s, past the base deadline, at a pace that earns
        // more time (a read time-out per MiB) than it takes.
        {"a payload at a steady pace",
         R"({"action": "stream", "reply": "TDfd\u001e8388608\u001e", "pattern": "x", "chunk": 524288,
             "interval": 0.1, "limit": 8388608, "end": "EM"})",
         Ok, kDeadline, 6000},
    };
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is the highest memory use so far, in KiB. It does not fall again, so the
    // difference at the end is the growth of that peak over the whole loop.
    const long startKiB = usage.ru_maxrss;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLabPeer peer(OnFirstRT(c.rule));
        TZuvoClient client;
        // The long read time-out goes to the cases that the size caps must end. The others use the
        // 300 ms on which kDeadline is based.
        Configure(client, peer, 2000, c.outcome == TooLarge ? kCapReadTimeout : kReadTimeout);
        ASSERT_TRUE(client.EquipmentReady());
        QElapsedTimer elapsed;
        elapsed.start();
        try {
            client.RequestTime();
            EXPECT_EQ(c.outcome, Ok);
            // The steady payload has to arrive whole, not merely without an error.
            EXPECT_EQ(client.FileData(), QByteArray(8388608, 'x'));
        } catch (const EZuvoReplyTimeout& e) {
            EXPECT_EQ(c.outcome, Overdue) << e.what();
        } catch (const EZuvoReplyTooLarge& e) {
            EXPECT_EQ(c.outcome, TooLarge) << e.what();
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_GE(elapsed.elapsed(), c.minMs - 10);  // the timers count whole milliseconds
        EXPECT_LT(elapsed.elapsed(), c.maxMs);
        if (c.outcome != Ok) {
            EXPECT_FALSE(client.Connected());
            // The inner check runs inside EXPECT_NO_THROW so that an exception is counted as a
            // failure of this case and the remaining cases still run.
            EXPECT_NO_THROW(EXPECT_TRUE(client.RequestTime()));
        }
    }
    ::getrusage(RUSAGE_SELF, &usage);
    // The limit is 128 MiB, half of what a fast peer would send.
    EXPECT_LT(usage.ru_maxrss - startKiB, 128 * 1024) << "KiB";
}

TEST_F(ZuvoClientTest, RefusalsAndIdentityFromTheServer) {
    TLabPeer peer(QStringLiteral(R"({"faults": [
        {"command": "RI", "nth": 1, "action": "refuse", "text": "sin numeros"},
        {"command": "RT", "nth": 1, "action": "raw", "reply": "TDmi555et\u001e9:Lab\u001etm2026:1:2:3:4:5EM"},
        {"command": "BD", "nth": 1, "action": "close_mid_request", "bytes": 300}]})"));
    TZuvoClient client;
    Configure(client, peer);
    int number = 0;
    // A refusal is an answer and not an exception: the request returns false, the text is in
    // ErrorCode, and RaiseLastError turns it into an exception if the caller wants one.
    EXPECT_FALSE(client.RequestBatchNumber(number));
    EXPECT_EQ(client.ErrorCode(), QStringLiteral("sin numeros"));
    EXPECT_THROW(client.RaiseLastError(), ENCRequestInformation);

    // The reply to this request carries the identity 555 and 9:Lab, which replaces the 1099 and
    // 50:N that were set up.
    ASSERT_TRUE(client.RequestTime());
    EXPECT_TRUE(client.RequestTime());  // goes out with the identity the server gave
    const QJsonArray messages = peer.Entries();
    // The four messages are ER, RI, RT and RT. Index 3 is the second RT, the first one sent after
    // the server gave its identity.
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[3].toObject()["keys"].toObject()["mi"].toString(), QStringLiteral("555"));
    EXPECT_EQ(messages[3].toObject()["keys"].toObject()["et"].toString(), QStringLiteral("9:Lab"));

    // A batch cut off in the middle of its upload: the server closes, the client learns it on reading.
    auto batch = ZuvoFullBatch();
    // What the earlier exchanges left is cleared before the batch is set. The BatchData without a
    // file name sends what the client already holds.
    client.Clear();
    client.SetFileData(*batch);
    EXPECT_THROW(client.BatchData(), EZuvoSocketError);
    EXPECT_TRUE(client.RequestTime());
}

// Batch numbers go out as "bn%.6d" and name the batch's files with six digits: one that does not fit is
// refused where it arrives.
TEST_F(ZuvoClientTest, ABatchNumberMustFitSixDigits) {
    // The value counts and not the number of digits: 0000042 has seven digits and is accepted as
    // 42. Zero is refused although it would fit, which leaves 0 free to mark the refused cases
    // here. The longest number does not fit an int and must be refused rather than wrapped into a
    // valid one.
    const struct {
        const char* Reply;
        int Number;  // 0: refused
    } cases[] = {
        {"IDbn1EM", 1},       {"IDbn999999EM", 999999}, {"IDbn0000042EM", 42},
        {"IDbn1000000EM", 0}, {"IDbn0EM", 0},           {"IDbn99999999999999999999999EM", 0},
    };
    QJsonArray faults;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // Each case makes one RI request, so the nth RI meets the reply of the nth case. The loop
        // below has to keep the table's order and send no other RI.
        faults.append(
            QJsonObject{{"command", "RI"}, {"nth", i + 1}, {"action", "raw"}, {"reply", cases[i].Reply}});
    }
    TLabPeer peer(
        QString::fromUtf8(QJsonDocument(QJsonObject{{"faults", faults}}).toJson(QJsonDocument::Compact)));
    TZuvoClient client;
    Configure(client, peer);
    for (const auto& c : cases) {
        // No reply gives -1, so finding it afterwards shows that a refused number was not passed
        // on to the caller.
        int number = -1;
        if (c.Number != 0) {
            EXPECT_TRUE(client.RequestBatchNumber(number)) << c.Reply;
            EXPECT_EQ(number, c.Number) << c.Reply;
            continue;
        }
        try {
            client.RequestBatchNumber(number);
            ADD_FAILURE() << c.Reply << " accepted as " << number;
        } catch (const EZuvoBatchNumber& e) {
            EXPECT_TRUE(
                e.Message().startsWith(QStringLiteral("El laboratorio ha dado al pedido el número de lote ")))
                << e.Message().toStdString();
        }
        EXPECT_EQ(number, -1) << c.Reply;
    }
}

TEST_F(ZuvoClientTest, RequestsTheProgramDoesNotUse) {
    TLabPeer peer;
    TZuvoClient client;
    Configure(client, peer);
    std::vector<int> numbers{2};
    EXPECT_TRUE(client.RequestWork(numbers));
    // The vector goes both ways: it is handed over as {2} and holds {2, 1} after the reply.
    EXPECT_EQ(numbers, (std::vector<int>{2, 1}));
    EXPECT_TRUE(client.RequestBatch());
    EXPECT_TRUE(client.RequestPicture());
    EXPECT_EQ(client.FileData(), QByteArray("abc"));
    EXPECT_TRUE(client.UnRequestBatch());
    QString text;
    EXPECT_TRUE(client.RequestImageID(text));
    EXPECT_EQ(text, QStringLiteral("image.jpg"));
    EXPECT_TRUE(client.RequestOrderID(text));
    EXPECT_EQ(text, QStringLiteral("ORDER-1"));
    // RequestImageID and RequestOrderID both go out as RI, which is why it appears twice. The
    // single ER shows that one connection served the seven messages.
    EXPECT_EQ(peer.Commands(), QStringLiteral("ER RW RB RP UB RI RI"));
    // Entry 4 is UB, which carries the client's own machine number in the key mr.
    EXPECT_EQ(peer.Entries()[4].toObject()["keys"].toObject()["mr"].toString(), QStringLiteral("1099"));
}
