// labels: web
// The HTTP layer against the chain peer: statuses returned as results, the retry rule (GET or nothing sent),
// time-outs, each thread's own status, certificate checks, addresses refused before any connection, the
// redirections followed (never with a secret to another server), form encoding and the redaction of secrets.
#include "core/HTTPUtils.h"

#include "ChainPeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <thread>

using namespace brv;

namespace {

// Shortens the limits around each test. They are static settings of THTTPManager and outlive a
// test, so a test that changes them or trusts a certificate depends on TearDown to keep this from
// the next one.
class HTTPUtilsTest : public ::testing::Test {
protected:
    // In milliseconds: two seconds to connect, one second without data before a transfer counts as
    // stalled.
    void SetUp() override { THTTPManager::SetTimeouts(2000, 1000); }
    void TearDown() override {
        THTTPManager::SetTimeouts(30000, 60000);
        THTTPManager::SetCAFile(QString());
    }

    // Completes a rule with the requests it applies to. nth is a JSON value because it may be a
    // number, for that one request, or "*" for each of them. The rule is copied, so the caller's
    // object stays as it was.
    static QJsonObject Fault(const QString& route, const QJsonValue& nth, const QJsonObject& rule) {
        QJsonObject result = rule;
        result[QStringLiteral("route")] = route;
        result[QStringLiteral("nth")] = nth;
        return result;
    }
    // Adds an answer for ResourceStrings, so that a request that no fault touches still gets a
    // proper reply.
    static QJsonObject Plan(const QJsonArray& faults) {
        return QJsonObject{{QStringLiteral("faults"), faults},
                           {QStringLiteral("strings"), QStringLiteral("<Strings/>")}};
    }
};

}  // namespace

TEST_F(HTTPUtilsTest, ErrorStatusIsAResultWithoutRetry) {
    // The fault holds for every request, so a retry would show up as a second entry in the peer's
    // log.
    TChainPeer peer(Plan({Fault(QStringLiteral("ResourceStrings"), QStringLiteral("*"),
                                {{QStringLiteral("action"), QStringLiteral("status")},
                                 {QStringLiteral("status"), 500},
                                 {QStringLiteral("reason"), QStringLiteral("Internal Server Error")},
                                 {QStringLiteral("body"), QStringLiteral("broken")}})}));
    TStringList form;
    form.Add(QStringLiteral("Version=1"));
    TBytesStream response;
    EXPECT_EQ(HTTPPost(peer.URL(QStringLiteral("/Brevane/ResourceStrings")), form, response), 500);
    // The body of an error answer is handed over like that of a success.
    EXPECT_EQ(response.Bytes(), QByteArray("broken"));
    EXPECT_EQ(peer.Requests().size(), 1);
    // RaiseHTTPError takes no arguments: it builds its message from the status that the last
    // request left behind, so it has to come before any other request on this thread.
    try {
        RaiseHTTPError();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error HTTP 500 - Internal Server Error"));
    }
}

TEST_F(HTTPUtilsTest, RefusedConnectionIsTriedThreeTimesThenRaised) {
    TLogCapture log;
    for (const bool post : {false, true}) {
        // A port for each round, on which nothing listens, so the connection is refused at once
        // and no time limit plays a part.
        const QString url = QStringLiteral("http://127.0.0.1:%1/Brevane/Products").arg(ClosedPort());
        TBytesStream response;
        TStringList form;
        // The POST is repeated as well, because a refused connection proves that the server has
        // received nothing.
        EXPECT_THROW(post ? HTTPPost(url, form, response) : HTTPGet(url, response), EHTTPTransportError)
            << post;
    }
    // Both requests: three attempts each, logged with the attempts left.
    EXPECT_EQ(
        log.Lines(QStringLiteral("RetryCount=")).join(QLatin1Char(' ')).count(QStringLiteral("RetryCount=")),
        6);
    // The count runs down to 0 on the last attempt, so each of the two requests leaves one such
    // line.
    EXPECT_EQ(log.Lines(QStringLiteral("RetryCount=0")).size(), 2);
}

TEST_F(HTTPUtilsTest, AnswerLostAfterSendingIsRetriedOnlyForGet) {
    // The peer takes the request, logs it and closes without an answer, so the client cannot know
    // whether the server acted on it.
    const QJsonObject close{{QStringLiteral("action"), QStringLiteral("close")}};
    TChainPeer peer(Plan({Fault(QStringLiteral("*"), QStringLiteral("*"), close)}));
    TBytesStream response;
    EXPECT_THROW(HTTPGet(peer.URL(QStringLiteral("/Brevane/Products")), response), EHTTPTransportError);
    EXPECT_EQ(peer.Requests(QStringLiteral("Products")).size(), 3);
    TStringList login;
    login.Add(QStringLiteral("username=ana"));
    EXPECT_THROW(HTTPPost(peer.URL(QStringLiteral("/index.php?resource=WEBSRV210060")), login, response),
                 EHTTPTransportError);
    // A POST that was sent may already have had its effect, and repeating it could have that
    // effect twice; hence one entry here against three for the GET.
    EXPECT_EQ(peer.Requests(QStringLiteral("index.php")).size(), 1);
}

TEST_F(HTTPUtilsTest, GetKeepsOnlyTheBodyOfTheSuccessfulAttempt) {
    // Only the first request is cut, after five bytes; the retry gets the whole list.
    TChainPeer peer(QJsonObject{
        {QStringLiteral("products"), QJsonArray{QJsonArray{7, true}}},
        {QStringLiteral("faults"), QJsonArray{Fault(QStringLiteral("Products"), 1,
                                                    {{QStringLiteral("action"), QStringLiteral("truncate")},
                                                     {QStringLiteral("bytes"), 5}})}}});
    TBytesStream response;
    // Gives the stream content from before the request. The exact comparison below then fails both
    // if this text stays and if the five bytes of the broken attempt are kept.
    response.WriteBytes("left over");
    EXPECT_EQ(HTTPGet(peer.URL(QStringLiteral("/Brevane/Products")), response), 200);
    EXPECT_EQ(response.Bytes(), QByteArray(R"([{"ID": 7, "Active": true}])"));
    EXPECT_EQ(peer.Requests().size(), 2);
}

TEST_F(HTTPUtilsTest, StalledTransferEndsAtItsTimeLimit) {
    // Two bytes arrive and then nothing for 20 seconds, against a stall limit of one second.
    TChainPeer peer(Plan({Fault(QStringLiteral("ResourceStrings"), QStringLiteral("*"),
                                {{QStringLiteral("action"), QStringLiteral("stall")},
                                 {QStringLiteral("bytes"), 2},
                                 {QStringLiteral("seconds"), 20}})}));
    TBytesStream response;
    TStringList form;
    // Ended by the stall limit, long before the peer would close: a transfer cut by the peer says so otherwise.
    try {
        HTTPPost(peer.URL(QStringLiteral("/Brevane/ResourceStrings")), form, response);
        ADD_FAILURE() << "the stalled answer was taken";
    } catch (const EHTTPTransportError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Tiempo de espera agotado"))) << e.Message().toStdString();
    }
    // The form had been sent before the stall, so the POST is not repeated.
    EXPECT_EQ(peer.Requests().size(), 1);
}

TEST_F(HTTPUtilsTest, ConnectingHasATimeLimit) {
    // A listener whose queue is full: connections neither complete nor fail.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address still has port 0, which lets the system choose one; getsockname below reads back
    // which it was.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A backlog of 0 keeps the queue as short as the system allows, and nothing here calls accept
    // to empty it.
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> queued;
    // Fills the queue. The sockets do not block, since a connect that never completes would
    // otherwise hold up the test itself; their results do not matter.
    for (int i = 0; i < 4; ++i) {
        queued.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(queued.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // The two limits are set far apart, 300 ms to connect and 5000 ms for a stall, so that it is
    // clear which of them ended the request.
    THTTPManager::SetTimeouts(300, 5000);
    QElapsedTimer timer;
    timer.start();
    TStringList form;
    TBytesStream response;
    // Nothing was sent, so even a POST is tried three times, each until its connection limit: the stall
    // limit, five seconds, would say "Tiempo de espera agotado" instead.
    try {
        HTTPPost(QStringLiteral("http://127.0.0.1:%1/index.php").arg(ntohs(address.sin_port)), form, response);
        ADD_FAILURE() << "a connection that never completes was taken";
    } catch (const EHTTPTransportError& e) {
        // This flag is the condition under which a POST may be tried again.
        EXPECT_TRUE(e.NothingSent());
        EXPECT_FALSE(e.Message().startsWith(QStringLiteral("Tiempo de espera agotado"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("(28)"))) << e.Message().toStdString();
    }
    // Three attempts of 300 ms make 900 ms, less 50 ms of slack for the timers. Fewer attempts
    // would end well below 850 ms.
    EXPECT_GE(timer.elapsed(), 3 * 300 - 50);
    // Closed only now, because the queue has to stay full during all three attempts.
    for (const int s : queued) {
        ::close(s);
    }
    ::close(listener);
}

TEST_F(HTTPUtilsTest, EachThreadReportsItsOwnStatus) {
    QJsonArray faults;
    for (const auto& [resource, status, reason] :
         {std::tuple{"A", 404, "Not Here"}, std::tuple{"B", 503, "Busy Now"}}) {
        // The rule also names a resource, so that one route answers 404 to A and 503 to B.
        QJsonObject rule = Fault(QStringLiteral("index.php"), QStringLiteral("*"),
                                 {{QStringLiteral("action"), QStringLiteral("status")},
                                  {QStringLiteral("status"), status},
                                  {QStringLiteral("reason"), QString::fromLatin1(reason)}});
        rule[QStringLiteral("resource")] = QString::fromLatin1(resource);
        faults.append(rule);
    }
    TChainPeer peer(Plan(faults));
    // Both threads count into it, so it has to be atomic.
    std::atomic<int> mismatches{0};
    const auto run = [&](const QString& resource, int status, const QString& reason) {
        for (int i = 0; i < 15; ++i) {
            TBytesStream response;
            TStringList form;
            HTTPPost(peer.URL(QStringLiteral("/index.php?resource=") + resource), form, response);
            // Read right after the request and on the thread that made it. If the two threads
            // shared one status, the other's answer could slip in between; 15 rounds side by side
            // give that a chance to show.
            if (LastHTTPStatusCode != status || LastHTTPStatusText != reason) {
                ++mismatches;
            }
        }
    };
    std::thread a(run, QStringLiteral("A"), 404, QStringLiteral("Not Here"));
    std::thread b(run, QStringLiteral("B"), 503, QStringLiteral("Busy Now"));
    // The threads use the peer and the counter by reference, so both have to end before the
    // counter is read and before these objects go out of scope.
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(HTTPUtilsTest, CertificatesAreVerified) {
    TSelfSignedCertificate certificate;
    // The product list is empty, which makes the body "[]" once the certificate is accepted.
    TChainPeer peer(QJsonObject{{QStringLiteral("products"), QJsonArray{}}}, &certificate);
    const QString url = peer.URL(QStringLiteral("/Brevane/Products"), QStringLiteral("https"));
    TBytesStream response;
    EXPECT_THROW(HTTPGet(url, response), EHTTPTransportError);
    // The connection fails during the TLS handshake, so no request, and nothing a request might
    // carry, has reached the server.
    EXPECT_EQ(peer.Requests().size(), 0);
    // Trusted explicitly, the same server answers.
    THTTPManager::SetCAFile(certificate.CertificateFile());
    EXPECT_EQ(HTTPGet(url, response), 200);
    EXPECT_EQ(response.Bytes(), QByteArray("[]"));
}

TEST_F(HTTPUtilsTest, AddressesOutsideTheRulesAreRefusedBeforeConnecting) {
    // Plain http to a host that is not the local one, other schemes, and text that is no address.
    // Two hosts merely begin like a local one, "localhost.example" and "127.0.0.1.example":
    // comparing only the start of the name would let them through.
    const char* refused[] = {"http://192.0.2.1/Brevane/Products",
                             "http://localhost.example/x",
                             "ftp://127.0.0.1/x",
                             "file:///etc/passwd",
                             "http://127.0.0.1.example/x",
                             "not a url"};
    for (const char* url : refused) {
        TBytesStream response;
        EXPECT_THROW(HTTPGet(QString::fromLatin1(url), response), EHTTPInsecureURL) << url;
    }
    // The other side of the rule: https to a remote host, and plain http to the local machine by
    // either IP version or by name. CheckURL is called directly, so no connection is attempted.
    for (const char* url : {"https://rest.brevane.example/x", "http://127.0.0.1:8/x", "http://[::1]:8/x",
                            "http://localhost:8/x"}) {
        EXPECT_NO_THROW(THTTPManager::CheckURL(QString::fromLatin1(url))) << url;
    }
}

TEST_F(HTTPUtilsTest, FormFieldsArriveIntact) {
    TChainPeer peer(QJsonObject{{QStringLiteral("strings"), QStringLiteral("<Strings/>")}});
    // An item is split at its first "=" and the rest belongs to the value, so "username=ana&b=c"
    // is one field with the value "ana&b=c". Unless "&", "+", "%", the blank and the "ñ" are
    // encoded, the peer would see other fields or other text.
    TStringList form;
    form.Add(QStringLiteral("DealerNumber=99"));
    form.Add(QStringLiteral("username=ana&b=c"));
    form.Add(QStringLiteral("password=a b+c=d%ñ"));
    TBytesStream response;
    EXPECT_EQ(HTTPPost(peer.URL(QStringLiteral("/Brevane/ResourceStrings")), form, response), 200);
    // The peer logs the form after decoding, as a list of pairs, so the comparison covers the
    // order of the fields too.
    const QJsonArray fields = peer.Requests().at(0).toObject().value(QLatin1String("form")).toArray();
    const QJsonArray expected{QJsonArray{QStringLiteral("DealerNumber"), QStringLiteral("99")},
                              QJsonArray{QStringLiteral("username"), QStringLiteral("ana&b=c")},
                              QJsonArray{QStringLiteral("password"), QStringLiteral("a b+c=d%ñ")}};
    EXPECT_EQ(fields, expected);
}

TEST_F(HTTPUtilsTest, DumpsHideSecrets) {
    TStringList form;
    for (const char* item :
         {"DealerNumber=99", "username=ana", "password=s3cret", "PHPSession=abc", "SessionID=9"}) {
        form.Add(QString::fromLatin1(item));
    }
    // Only the values are masked. The names stay, so a dump still shows which fields were sent,
    // and the user name remains readable.
    EXPECT_EQ(RedactedForm(form), QStringLiteral("DealerNumber=99\r\nusername=ana\r\npassword=***\r\n"
                                                 "PHPSession=***\r\nSessionID=***\r\n"));

    QTemporaryDir folder;
    // UserDataFolder is a global that other tests use as well; it points to the temporary folder
    // only until the dumps are written.
    const QString saved = UserDataFolder;
    UserDataFolder = folder.path();
    {
        TLogCapture log;  // trace level
        // Dumps depend on the debug level, so this has to happen while the capture holds it at
        // trace level.
        WriteDebugDump(QStringLiteral("URLUserLogin(Request).XML"), RedactedForm(form).toUtf8());
        WriteDebugDump(QStringLiteral("../escape.txt"), "x");
    }
    // The capture has gone out of scope and restored the earlier level, at which no dump is
    // written.
    WriteDebugDump(QStringLiteral("NotAtLevel1.txt"), "x");
    UserDataFolder = saved;
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("URLUserLogin(Request).XML")});
}

TEST_F(HTTPUtilsTest, ALoginIsNeverRedirectedToAnotherServer) {
    // Both servers speak https with a certificate the client trusts: only the redirection is wrong.
    TSelfSignedCertificate certificate;
    THTTPManager::SetCAFile(certificate.CertificateFile());
    // Created once, outside the loop, so its log covers all five statuses when it is checked at
    // the end.
    TChainPeer elsewhere(QJsonObject{{QStringLiteral("strings"), QStringLiteral("<Strings/>")}},
                         &certificate);
    const QString target =
        elsewhere.URL(QStringLiteral("/index.php?resource=WEBSRV210060"), QStringLiteral("https"));
    // With 301, 302 and 303 a client commonly goes on with a GET without the form, with 307 and
    // 308 it sends the form again. The refusal has to be the same for both kinds.
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        TChainPeer peer(Plan({Fault(QStringLiteral("index.php"), QStringLiteral("*"),
                                    {{QStringLiteral("action"), QStringLiteral("redirect")},
                                     {QStringLiteral("status"), status},
                                     {QStringLiteral("location"), target}})}),
                        &certificate);
        TStringList login;
        login.Add(QStringLiteral("username=ana"));
        login.Add(QStringLiteral("password=s3cret"));
        TBytesStream response;
        EXPECT_THROW(
            HTTPPost(peer.URL(QStringLiteral("/index.php?resource=WEBSRV210060"), QStringLiteral("https")),
                     login, response),
            EHTTPInsecureURL);
        // The refusal is final: it does not count as a transport fault that could earn another
        // attempt.
        EXPECT_EQ(peer.Requests().size(), 1) << "not sent again";
    }
    EXPECT_EQ(elsewhere.Requests().size(), 0);
}

TEST_F(HTTPUtilsTest, RedirectionsAreFollowedOnlyToAddressesThatPassTheChecks) {
    // Speaks plain http, which is permitted because the address is local.
    TChainPeer elsewhere(QJsonObject{{QStringLiteral("products"), QJsonArray{QJsonArray{3, false}}}});
    // A redirection of the index.php request for the resource, or of every request when it is empty.
    const auto redirect = [](const QString& resource, int status, const QString& location) {
        QJsonObject rule =
            Fault(resource.isEmpty() ? QStringLiteral("*") : QStringLiteral("index.php"), QStringLiteral("*"),
                  {{QStringLiteral("action"), QStringLiteral("redirect")},
                   {QStringLiteral("status"), status},
                   {QStringLiteral("location"), location}});
        // The key is left out for the general rule, since one with a resource applies only to
        // requests for it.
        if (!resource.isEmpty()) {
            rule[QStringLiteral("resource")] = resource;
        }
        return rule;
    };
    // A form without secrets may go to another server; one with a session may stay on its own server, where
    // a 307 sends the form again.
    {
        TChainPeer peer(
            Plan({redirect(QStringLiteral("A"), 302, elsewhere.URL(QStringLiteral("/Brevane/Products"))),
                  redirect(QStringLiteral("B"), 307, QStringLiteral("/Brevane/ResourceStrings"))}));
        TBytesStream response;
        TStringList form;
        form.Add(QStringLiteral("Version=1"));
        // After a 302 the client goes on with a GET, so the form does not travel to the other
        // server; the method in its log confirms this.
        EXPECT_EQ(HTTPPost(peer.URL(QStringLiteral("/index.php?resource=A")), form, response), 200);
        EXPECT_EQ(response.Bytes(), QByteArray(R"([{"ID": 3, "Active": false}])"));
        const QJsonArray moved = elsewhere.Requests();
        ASSERT_EQ(moved.size(), 1);
        EXPECT_EQ(moved[0].toObject().value(QLatin1String("method")).toString(), QStringLiteral("GET"));

        // PHPSession is one of the fields that RedactedForm masks. It may be sent again because
        // the location is a bare path, which stays on the same server.
        TStringList session;
        session.Add(QStringLiteral("PHPSession=S-1"));
        EXPECT_EQ(HTTPPost(peer.URL(QStringLiteral("/index.php?resource=B")), session, response), 200);
        const QJsonArray strings = peer.Requests(QStringLiteral("ResourceStrings"));
        ASSERT_EQ(strings.size(), 1);
        // A 307 keeps method and body, so the form has to arrive a second time, complete.
        EXPECT_EQ(strings[0].toObject().value(QLatin1String("form")).toArray(),
                  (QJsonArray{QJsonArray{QStringLiteral("PHPSession"), QStringLiteral("S-1")}}));
    }
    // Every address followed passes the checks of the first, and the chain ends after five.
    {
        TChainPeer peer(Plan({redirect(QStringLiteral("A"), 302, QStringLiteral("file:///etc/passwd")),
                              redirect(QStringLiteral("B"), 302, QStringLiteral("ftp://127.0.0.1/x"))}));
        TBytesStream response;
        for (const char* resource : {"A", "B"}) {
            // The same exception type as for a refused first address. A client that followed the
            // file address would hand over a local file as if it were the server's answer.
            EXPECT_THROW(
                HTTPGet(peer.URL(QStringLiteral("/index.php?resource=") + QLatin1String(resource)), response),
                EHTTPInsecureURL)
                << resource;
        }
    }
    // Each request is redirected to the address it asked for, so only the limit on redirections
    // can end it.
    TChainPeer loop(Plan({redirect(QString(), 302, QStringLiteral("/Brevane/Products"))}));
    TBytesStream response;
    EXPECT_THROW(HTTPGet(loop.URL(QStringLiteral("/Brevane/Products")), response), EHTTPTransportError);
    // Too many redirections count as a transport fault, which for a GET means three attempts. Each
    // makes 1 + 5 = 6 requests, 18 in all.
    EXPECT_EQ(loop.Requests().size(), 3 * 6) << "the first address and five redirections, three attempts";
}

// One byte now and then keeps the stall limit from firing: the total limit ends the request, and a cancel
// from another thread ends it. The drip outlasts the test, so only the limit or the cancel can end it.
TEST_F(HTTPUtilsTest, ADripEndsAtTheTotalLimitAndACancelAtOnce) {
    // The third value is the limit for the whole request, 2500 ms. Bytes 0.3 seconds apart stay
    // below the stall limit of 1000 ms.
    THTTPManager::SetTimeouts(2000, 1000, 2500);
    TChainPeer peer(Plan({Fault(QStringLiteral("ResourceStrings"), QStringLiteral("*"),
                                {{QStringLiteral("action"), QStringLiteral("drip")},
                                 {QStringLiteral("bytes"), 100000},
                                 {QStringLiteral("seconds"), 0.3}})}));
    const QString url = peer.URL(QStringLiteral("/Brevane/ResourceStrings"));
    TStringList form;
    TBytesStream response;
    QElapsedTimer timer;
    timer.start();
    try {
        HTTPPost(url, form, response);
        ADD_FAILURE() << "the drip was taken whole";
    } catch (const EHTTPTransportError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Tiempo de espera agotado")))
            << e.Message().toStdString();
    }
    // The message is the same as for a stall, so the time tells them apart: a stall would have
    // ended the request after about a second.
    EXPECT_GE(timer.elapsed(), 2400);

    // The total limit is raised to a minute so that it cannot end the second request before the
    // cancel does.
    THTTPManager::SetTimeouts(2000, 1000, 60000);
    std::atomic<bool> cancel{false};
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cancel = true;
    });
    {
        // Works with a pointer to the flag, so the flag has to outlive the scope; the inner block
        // ends the scope first.
        const THTTPCancelScope scope(&cancel);
        // A cancel raises EAbort and not a transport error, so callers can tell the user's wish
        // from a fault.
        EXPECT_THROW(HTTPPost(url, form, response), EAbort);
    }
    canceller.join();
    // One entry for the request that timed out and one for the cancelled one: neither was
    // repeated.
    EXPECT_EQ(peer.Requests().size(), 2);
}

// Headers without end, as many short lines or as one line without end, are cut off at once: the request
// fails as a transport fault (which the checkout tells in the customer's words) without the memory to hold
// them, each attempt that a transport fault earns cut off as soon.
TEST_F(HTTPUtilsTest, HeadersWithoutEndAreCutOff) {
    // Lines of 1000 bytes, then a single line of 64 MiB, each out of 256 MiB of headers. A limit
    // on the number of lines would miss the second form, one on the length of a line the first.
    for (const int line : {1000, 64 << 20}) {
        SCOPED_TRACE(line);
        TChainPeer peer(Plan({Fault(QStringLiteral("ResourceStrings"), QStringLiteral("*"),
                                    {{QStringLiteral("action"), QStringLiteral("headers")},
                                     {QStringLiteral("line"), line},
                                     {QStringLiteral("bytes"), 256 << 20}})}));
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        QElapsedTimer timer;
        timer.start();
        TBytesStream response;
        EXPECT_THROW(HTTPGet(peer.URL(QStringLiteral("/Brevane/ResourceStrings")), response),
                     EHTTPTransportError);
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        // On Linux ru_maxrss is the peak of the process in KiB. It may grow by less than 32 MiB,
        // half of the single long line, so holding that line whole would fail here.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "KiB";
        EXPECT_EQ(response.Size(), 0);
        // Time and memory are recorded in the test report as measurements; the time is not
        // checked.
        RecordProperty(QStringLiteral("ms_%1").arg(line).toStdString(), static_cast<int>(timer.elapsed()));
        RecordProperty(QStringLiteral("kib_%1").arg(line).toStdString(),
                       static_cast<int>(after.ru_maxrss - before.ru_maxrss));
        // A GET makes three attempts, so three entries are awaited. FloodsSent gives up after
        // about five seconds and may return fewer, hence the check only that there are some.
        const std::vector<int64_t> sent = peer.FloodsSent(3);
        ASSERT_FALSE(sent.empty());
        for (const int64_t bytes : sent) {
            // The peer also counts bytes that are still in socket buffers, so the bound is looser
            // than what the client read, yet far below the 256 MiB on offer.
            EXPECT_LT(bytes, int64_t(64) << 20);
        }
    }
}

// A request that states no limit of its own still reads no answer without one: a peer that streams without
// end is cut off past the default, by GET and by POST alike, and the request is not tried again.
TEST_F(HTTPUtilsTest, AnAnswerIsBoundedWhenTheRequestStatesNoLimit) {
    TChainPeer peer(Plan({Fault(
        QStringLiteral("ResourceStrings"), QStringLiteral("*"),
        {{QStringLiteral("action"), QStringLiteral("flood")}, {QStringLiteral("bytes"), 256 << 20}})}));
    const QString url = peer.URL(QStringLiteral("/Brevane/ResourceStrings"));
    // Three ways to state no limit: leaving it out of a GET, leaving it out of a POST, and passing
    // -1, which has to lead to the default and not to an unlimited read.
    const std::function<void(TStream&)> requests[] = {
        [&url](TStream& AResponse) { HTTPGet(url, AResponse); },
        [&url](TStream& AResponse) { HTTPPost(url, TStringList(), AResponse); },
        [&url](TStream& AResponse) { HTTPGet(url, AResponse, -1); },
    };
    for (const auto& request : requests) {
        TBytesStream response;
        try {
            request(response);
            ADD_FAILURE() << "read whole";
        } catch (const EHTTPTooLarge& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("La respuesta del servidor supera los %1 bytes permitidos")
                                       .arg(DefaultMaxAnswerBytes));
        }
        // The stream may hold what arrived before the cut, but never more than the limit.
        EXPECT_LE(response.Size(), DefaultMaxAnswerBytes);
    }
    const std::vector<int64_t> sent = peer.FloodsSent(3);
    // An answer that is too large is not a transport fault, so even the two GETs are sent once
    // each and the three requests leave three entries.
    ASSERT_EQ(sent.size(), 3u) << "one request each, cut off";
    for (const int64_t bytes : sent) {
        EXPECT_LT(bytes, int64_t(64) << 20);
    }
}
