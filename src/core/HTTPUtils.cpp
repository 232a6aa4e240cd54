/*
 * Sends HTTP requests through libcurl and builds the price matrix query on top of them. Get and
 * Post hand a size-limited receiver to Attempts, which repeats failed transfers; each attempt runs
 * Send, which follows redirections one Perform at a time. One deadline in the manager spans the
 * attempts and redirections, while cancel flag and last status are kept per thread. Failures
 * travel as exceptions, and their type decides whether a request may be repeated. An HTTP error
 * status is not a failure here: it is returned, and the caller turns it into an exception with
 * RaiseHTTPError.
 */
#include "core/HTTPUtils.h"

#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

namespace brv {

// Written by Send and read by RaiseHTTPError, which therefore has to run on the thread that made
// the request.
thread_local int LastHTTPStatusCode = 0;
thread_local QString LastHTTPStatusText;

namespace {

// Shared by all managers of the process. The connect and stall limits are read when a transfer
// starts and the total limit when its deadline is set, so a change does not touch a transfer that
// is already running.
std::atomic<int> ConnectTimeoutMs{30000};
std::atomic<int> StallTimeoutMs{60000};
std::atomic<int> TotalTimeoutMs{300000};
// The cancel flag of the calling thread's requests (THTTPCancelScope).
thread_local const std::atomic<bool>* ThreadCancel = nullptr;
// Guards CAFile, a QString that one thread may replace while another is starting a transfer.
std::mutex CAFileLock;
QString CAFile;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks of one transfer share.
struct TTransfer {
    // Borrowed pointers: the receiver and the flag belong to the callers and have to outlive the
    // transfer.
    const THTTPManager::TReceiver* Receiver = nullptr;
    const std::atomic<bool>* Cancel = nullptr;
    QString Reason;
    int Status = 0;         // of the last status line
    bool Location = false;  // the answer names another address
    QElapsedTimer SinceProgress;
    QElapsedTimer SinceStart;
    // No real byte count equals -1, so the first report from libcurl counts as movement and
    // restarts the stall clock.
    curl_off_t LastCount = -1;
    int StallMs = 0;
    int TotalMs = 0;
    bool Cancelled = false;
    // Set for the stall limit and for the total limit alike; both end in the same time-out
    // message.
    bool Stalled = false;
    bool Refused = false;  // the receiver declined the bytes
};

bool IsRedirection(const TTransfer& ATransfer) {
    // Both the status and a Location header are needed: a 201 with a Location, or a 302 without
    // one, is treated as the final answer.
    const int status = ATransfer.Status;
    return ATransfer.Location &&
           (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
}

// Scheme, host and port of an address, the port made explicit.
QString Origin(const QString& AURL) {
    const QUrl url(AURL);
    const QString scheme = url.scheme().toLower();
    // With the default port filled in, an https address without a port equals one that names 443,
    // while a change between http and https gives a different text.
    return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(scheme == QLatin1String("https") ? 443 : 80));
}

// Returning fewer bytes than were offered makes libcurl end the transfer with an error, which is
// how a refusal reaches Perform.
size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    // The body of a redirection is not the answer.
    if (IsRedirection(*transfer)) {
        return bytes;
    }
    // An exception must not unwind through libcurl's C code, so one from the receiver is swallowed
    // here and counts as a refusal.
    try {
        if ((*transfer->Receiver)(data, bytes)) {
            return bytes;
        }
    } catch (...) {
    }
    transfer->Refused = true;
    return 0;
}

// Keeps the reason text of the last status line ("HTTP/1.1 500 Internal Server Error").
size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(bytes)).trimmed();
    if (line.startsWith("HTTP/")) {
        const QList<QByteArray> parts = line.split(' ');
        transfer->Status = parts.size() > 1 ? parts[1].toInt() : 0;
        // One transfer can bring several status lines, for example an interim 100 before the real
        // one, so a Location seen under an earlier line is forgotten.
        transfer->Location = false;
        // Skips both leading parts and their two spaces: for "HTTP/1.1 404 Not Found" that is 8 +
        // 3 + 2 = 13 characters, which leaves "Not Found".
        transfer->Reason = parts.size() > 2
                               ? QString::fromLatin1(line.mid(parts[0].size() + parts[1].size() + 2))
                               : QString();
    } else if (line.toLower().startsWith("location:")) {
        transfer->Location = true;
    }
    return bytes;
}

// Stops a cancelled transfer, one during which nothing moved for longer than the stall limit, and one that
// has taken longer than the total limit however much it moved.
int ProgressCallback(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    (void)dltotal;
    (void)ultotal;
    // Called by libcurl and also directly by PerformWatched. A non-zero result ends the transfer,
    // and the flag set beforehand tells Perform why.
    auto* transfer = static_cast<TTransfer*>(user);
    if (transfer->Cancel != nullptr && transfer->Cancel->load()) {
        transfer->Cancelled = true;
        return 1;
    }
    // TotalMs is what was left of the deadline when this transfer started, so it is measured from
    // SinceStart and not from the start of the whole request.
    if (transfer->SinceStart.elapsed() > transfer->TotalMs) {
        transfer->Stalled = true;
        return 1;
    }
    // Upload and download are added up, so a long upload with no answer yet still counts as
    // progress.
    const curl_off_t moved = dlnow + ulnow;
    if (moved != transfer->LastCount) {
        transfer->LastCount = moved;
        transfer->SinceProgress.restart();
    } else if (transfer->SinceProgress.elapsed() > transfer->StallMs) {
        transfer->Stalled = true;
        return 1;
    }
    return 0;
}

bool IsLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    // QUrl::host() gives an IPv6 host without its square brackets, so the bare form is compared.
    if (host == QLatin1String("::1")) {
        return true;
    }
    // 127.0.0.0/8 in dotted form.
    const QStringList parts = host.split(QLatin1Char('.'));
    // Short forms such as "127.1" do not have four parts and are rejected.
    if (parts.size() != 4 || parts[0] != QLatin1String("127")) {
        return false;
    }
    return std::all_of(parts.begin(), parts.end(), [](const QString& part) {
        bool ok = false;
        const int value = part.toInt(&ok);
        return ok && value >= 0 && value <= 255 && !part.startsWith(QLatin1Char('+'));
    });
}

QByteArray FormEncoded(const TStringList& ARequest) {
    QByteArray body;
    for (int i = 0; i < ARequest.Count(); ++i) {
        const QString& item = ARequest[i];
        // Only the first separator splits the item. With "=" as separator, "a=b=c" is sent as
        // "a=b%3Dc", "a=" keeps its empty value, and a plain "a" is sent without an equals sign.
        const qsizetype separator = item.indexOf(ARequest.NameValueSeparator());
        const QString name = separator < 0 ? item : item.left(separator);
        if (i > 0) {
            body += '&';
        }
        body += QUrl::toPercentEncoding(name);
        if (separator >= 0) {
            body += '=' + QUrl::toPercentEncoding(item.mid(separator + 1));
        }
    }
    return body;
}

// Runs the transfer and looks at the cancel flag and the time limits at least ten times a second, so that a
// cancel or a time-out ends it at once even while nothing arrives.
CURLcode PerformWatched(CURL* curl, TTransfer& transfer) {
    CURLM* multi = curl_multi_init();
    // The easy handle still belongs to the manager, so only the multi handle is released here.
    if (multi == nullptr || curl_multi_add_handle(multi, curl) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return CURLE_OUT_OF_MEMORY;
    }
    CURLcode code = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            // The multi interface reports the outcome of a transfer only through its message
            // queue; without reading it, a failed transfer would look like CURLE_OK.
            while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    code = message->data.result;
                }
            }
            break;
        }
        // Passing LastCount back makes the byte count look unchanged, so this call tests the
        // cancel flag and the limits without restarting the stall clock.
        if (ProgressCallback(&transfer, 0, transfer.LastCount, 0, 0) != 0) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Waits for socket activity but at most 100 ms, which bounds the delay before the next
        // look at the cancel flag.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    // The easy handle has to leave the multi handle before that is destroyed; it is still needed
    // for curl_easy_getinfo and for the next request.
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return code;
}

// One request without following a redirection; the status code of its answer.
int Perform(CURL* curl, const QByteArray& AMethod, const QString& AURL, const QByteArray& ABody,
            const QByteArray& AContentType, const THTTPManager::TReceiver& AReceiver,
            const std::atomic<bool>* ACancel, TTransfer& transfer) {
    // The handle is reused for each redirection and attempt, so the options of the previous
    // request, such as a POST body, have to be cleared first.
    curl_easy_reset(curl);
    transfer.Receiver = &AReceiver;
    // A flag given with the call wins over the one set for the thread by THTTPCancelScope.
    transfer.Cancel = ACancel != nullptr ? ACancel : ThreadCancel;
    transfer.StallMs = StallTimeoutMs;
    transfer.SinceProgress.start();
    transfer.SinceStart.start();
    // libcurl writes into this buffer during the transfer, so it has to live until PerformWatched
    // has returned.
    char error[CURL_ERROR_SIZE] = {};
    const QByteArray url = AURL.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // Keeps libcurl from using signals for its time-outs, which would not work with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Send follows redirections itself and needs to see each one as an answer.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // The reason text of a status exists only up to HTTP/1.1.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Loopback is never reached through a proxy of the environment.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeoutMs.load()));
    QByteArray caFile;
    {
        // The lock is held only while the name is copied, not during the transfer.
        std::lock_guard lock(CAFileLock);
        caFile = QFile::encodeName(CAFile);
    }
    // Without a file name, libcurl keeps its default certificate store.
    if (!caFile.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    // libcurl calls the progress function only when this option is switched off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_slist* headers = nullptr;
    if (AMethod == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(ABody.size()));
        // libcurl keeps this pointer instead of copying the data, so ABody has to stay unchanged
        // until the transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, ABody.constData());
        headers = curl_slist_append(headers, ("Content-Type: " + AContentType).constData());
        // No "Expect: 100-continue" round trip.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    const CURLcode code = PerformWatched(curl, transfer);
    // Freed only after the transfer, since libcurl uses the list while sending, and before the
    // throws below, so that no path leaks it.
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
        // A cancel leaves as EAbort and not as EHTTPTransportError, so Attempts does not repeat
        // it.
        if (transfer.Cancelled) {
            throw EAbort(QStringLiteral("Operation aborted"));
        }
        long requestSize = 0;
        curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestSize);
        // True when no byte of this transfer's request was written, for instance after a refused
        // connection or a failed TLS handshake. Attempts relies on it to decide whether a POST may
        // be sent again.
        const bool nothingSent = code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
                                 code == CURLE_COULDNT_RESOLVE_PROXY || requestSize == 0;
        // The libcurl code is appended to the message, so a transfer stopped by one of the limits
        // reads "Tiempo de espera agotado (42)". A refusal by the receiver replaces both other
        // texts.
        QString message = transfer.Stalled
                              ? QStringLiteral("Tiempo de espera agotado")
                              : QString::fromUtf8(error[0] != 0 ? error : curl_easy_strerror(code));
        if (transfer.Refused) {
            message = QStringLiteral("La respuesta no se pudo guardar");
        }
        throw EHTTPTransportError(QStringLiteral("%1 (%2)").arg(message).arg(static_cast<int>(code)),
                                  nothingSent);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return static_cast<int>(status);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// THTTPManager

THTTPManager::THTTPManager() {
    // The global set-up has to come before the first handle is created.
    GlobalInit();
    http = curl_easy_init();
    if (http == nullptr) {
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    }
}

THTTPManager::~THTTPManager() {
    curl_easy_cleanup(static_cast<CURL*>(http));
}

void THTTPManager::SetTimeouts(int AConnectMs, int AStallMs, int ATotalMs) {
    ConnectTimeoutMs = AConnectMs;
    StallTimeoutMs = AStallMs;
    TotalTimeoutMs = ATotalMs;
}

// Scopes can be nested: each one keeps the flag it replaces and its destructor puts that back.
// They therefore have to end in reverse order, on the thread that created them, and the flag has
// to outlive its scope.
THTTPCancelScope::THTTPCancelScope(const std::atomic<bool>* AFlag) : FPrevious(ThreadCancel) {
    ThreadCancel = AFlag;
}

THTTPCancelScope::~THTTPCancelScope() {
    ThreadCancel = FPrevious;
}

void THTTPManager::SetCAFile(const QString& AFileName) {
    std::lock_guard lock(CAFileLock);
    CAFile = AFileName;
}

void THTTPManager::CheckURL(const QString& AURL) {
    // Accepts https for any host but plain http only for loopback, and raises EHTTPInsecureURL
    // otherwise. Strict parsing makes a malformed address invalid instead of having QUrl repair
    // it.
    const QUrl url(AURL, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        !(scheme == QLatin1String("https") ||
          (scheme == QLatin1String("http") && IsLoopbackHost(url.host())))) {
        throw EHTTPInsecureURL(QStringLiteral("Dirección no permitida: %1").arg(AURL));
    }
}

int THTTPManager::Send(const QByteArray& AMethod, const QString& AURL, const QByteArray& ABody,
                       const QByteArray& AContentType, const TReceiver& AReceiver,
                       const std::atomic<bool>* ACancel, bool ACarriesSecrets) {
    // Redirections are followed here, not by libcurl, so that every address is checked before it is asked.
    QString url = AURL;
    QByteArray method = AMethod;
    // The total limit covers the redirections, and the attempts when Get or Post runs several.
    const bool ownDeadline = FDeadline.isForever();
    // A deadline of "forever" means that no Attempts call is running, so Send sets its own limit
    // and the guard below removes it again, also after an exception.
    if (ownDeadline) {
        FDeadline.setRemainingTime(TotalTimeoutMs.load());
    }
    const auto restore = qScopeGuard([this, ownDeadline] {
        if (ownDeadline) {
            FDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
        }
    });
    for (int redirections = 0;; ++redirections) {
        CheckURL(url);
        // Each redirection starts with a fresh record, so the status, Location and flags of the
        // previous answer cannot leak into the next.
        TTransfer transfer;
        // With a limit of 300000 ms and 20000 ms already spent, this transfer gets 280000 ms; an
        // expired deadline gives 0 and not a negative value.
        transfer.TotalMs = static_cast<int>(std::max<qint64>(FDeadline.remainingTime(), 0));
        const int status =
            Perform(static_cast<CURL*>(http), method, url, ABody, AContentType, AReceiver, ACancel, transfer);
        if (!IsRedirection(transfer)) {
            // Stored only for a final answer. When a transfer fails with an exception, the values
            // of the previous request remain.
            FStatusCode = status;
            FStatusText = transfer.Reason;
            LastHTTPStatusCode = FStatusCode;
            LastHTTPStatusText = FStatusText;
            return FStatusCode;
        }
        char* target = nullptr;
        // libcurl resolves a relative Location to a full address. The text belongs to the handle,
        // so it is copied before the next transfer resets it.
        curl_easy_getinfo(static_cast<CURL*>(http), CURLINFO_REDIRECT_URL, &target);
        const QString next = target != nullptr ? QString::fromUtf8(target) : QString();
        // Five redirections are followed, which makes six requests at most.
        if (redirections == 5 || next.isEmpty()) {
            throw EHTTPTransportError(QStringLiteral("Demasiadas redirecciones (%1)").arg(url), false);
        }
        CheckURL(next);
        // A password or a session goes to no other server than the one it was meant for.
        if (ACarriesSecrets && Origin(next) != Origin(url)) {
            throw EHTTPInsecureURL(QStringLiteral("Redirección a otro servidor no permitida: %1").arg(next));
        }
        WriteLog(QStringLiteral("THTTPManager: %1 -> %2").arg(status).arg(next), 0);
        // As browsers do: 303 always, and 301 and 302 of a POST, continue as GET without the form.
        if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
            method = "GET";
        }
        url = next;
    }
}

int THTTPManager::Attempts(const char* AName, const QString& AURL, const std::function<int()>& AAttempt,
                           const std::function<void()>& ABeforeAttempt, bool AIdempotent) {
    WriteLog(QStringLiteral("THTTPManager.%1(const AURL=%2)").arg(QLatin1String(AName), AURL), 0);
    int result = 0;
    int attemptsLeft = 3;
    QElapsedTimer lap;
    lap.start();
    // Set once for all attempts; Send finds a deadline running and does not start another.
    FDeadline.setRemainingTime(TotalTimeoutMs.load());
    const auto restore = qScopeGuard([this] { FDeadline = QDeadlineTimer(QDeadlineTimer::Forever); });
    for (;;) {
        // Lets the caller discard what a failed attempt has already written to its stream.
        ABeforeAttempt();
        try {
            // Any answer ends the loop, even a status of 500; only transport errors lead to
            // another of the three attempts.
            result = AAttempt();
            break;
        } catch (const EHTTPTransportError& e) {
            WriteLogException();
            --attemptsLeft;
            WriteLog(QStringLiteral("RetryCount=%1").arg(attemptsLeft), 0);
            // A request that may have reached the server is sent again only when repeating it is harmless.
            if (attemptsLeft == 0 || FDeadline.hasExpired() || !(AIdempotent || e.NothingSent())) {
                throw;
            }
        }
    }
    WriteLog(QStringLiteral("LapTime=%1").arg(lap.elapsed()), 0);
    return result;
}

namespace {

// The limit of a request: its own, or the default for one below 0.
int64_t AnswerLimit(int64_t AMaxBytes) {
    // Zero is a real limit, under which only an empty answer passes.
    return AMaxBytes >= 0 ? AMaxBytes : DefaultMaxAnswerBytes;
}

// A receiver that appends to AResponse and refuses the bytes that would take it past AMaxBytes beyond AStart.
THTTPManager::TReceiver LimitedReceiver(TStream& AResponse, int64_t AStart, int64_t AMaxBytes,
                                        bool& ATooLarge) {
    // The lambda holds references to the stream and the flag, so both have to outlive the
    // receiver.
    return [&AResponse, AStart, AMaxBytes, &ATooLarge](const char* data, size_t count) {
        // With a limit of 100, a start of 40 and a stream size of 120, 80 bytes are taken: a block
        // of 20 still fits and one of 21 is refused whole.
        if (static_cast<int64_t>(count) > AMaxBytes - (AResponse.Size() - AStart)) {
            ATooLarge = true;
            return false;
        }
        AResponse.WriteBuffer(data, static_cast<int64_t>(count));
        return true;
    };
}

// One attempt whose answer was refused for its size raises EHTTPTooLarge, which is not retried.
int LimitedAttempt(const std::function<int()>& AAttempt, bool& ATooLarge, int64_t AMaxBytes) {
    // The flag is shared by all attempts of a request, so a value from an earlier one has to be
    // cleared.
    ATooLarge = false;
    try {
        return AAttempt();
    } catch (const EHTTPTransportError&) {
        if (ATooLarge) {
            throw EHTTPTooLarge(
                QStringLiteral("La respuesta del servidor supera los %1 bytes permitidos").arg(AMaxBytes));
        }
        throw;
    }
}

}  // namespace

int THTTPManager::Get(const QString& AURL, TStream& AResponse, int64_t AMaxBytes) {
    AMaxBytes = AnswerLimit(AMaxBytes);
    bool tooLarge = false;
    const TReceiver receiver = LimitedReceiver(AResponse, 0, AMaxBytes, tooLarge);
    // The answer replaces the stream's contents, and the stream is emptied before each attempt. A
    // GET counts as harmless to repeat, whatever had been sent.
    return Attempts(
        "Get", AURL,
        [&] {
            return LimitedAttempt([&] { return Send("GET", AURL, QByteArray(), QByteArray(), receiver); },
                                  tooLarge, AMaxBytes);
        },
        [&AResponse] {
            AResponse.SetSize(0);
            AResponse.SetPosition(0);
        },
        true);
}

int THTTPManager::Post(const QString& AURL, const TStringList& ARequest, TStream& AResponse,
                       int64_t AMaxBytes) {
    AMaxBytes = AnswerLimit(AMaxBytes);
    const QByteArray body = FormEncoded(ARequest);
    bool secrets = false;
    for (int i = 0; i < ARequest.Count(); ++i) {
        // A single field with such a name is enough to bind the whole request to its origin in
        // Send.
        secrets = secrets || IsSecretField(ARequest.Names(i));
    }
    // A later attempt starts from what the stream held before the first.
    const int64_t start = AResponse.Size();
    bool tooLarge = false;
    const TReceiver receiver = LimitedReceiver(AResponse, start, AMaxBytes, tooLarge);
    // Unlike Get, this appends the answer behind what the stream already holds. Being passed as
    // not idempotent, it is repeated only after an error that reports nothing sent.
    return Attempts(
        "Post", AURL,
        [&] {
            return LimitedAttempt(
                [&] {
                    return Send("POST", AURL, body, "application/x-www-form-urlencoded", receiver, nullptr,
                                secrets);
                },
                tooLarge, AMaxBytes);
        },
        [&AResponse, start] {
            if (AResponse.Size() != start) {
                AResponse.SetSize(start);
            }
            AResponse.SetPosition(start);
        },
        false);
}

// The manager is gone when this returns, but the status stays in the thread's variables, so
// RaiseHTTPError still works after it.
int HTTPGet(const QString& AURL, TStream& AResponse, int64_t AMaxBytes) {
    THTTPManager manager;
    return manager.Get(AURL, AResponse, AMaxBytes);
}

int HTTPPost(const QString& AURL, const TStringList& ARequest, TStream& AResponse, int64_t AMaxBytes) {
    THTTPManager manager;
    return manager.Post(AURL, ARequest, AResponse, AMaxBytes);
}

// Has to follow the request directly, because the next answer on this thread overwrites the
// values. A 404 gives "Error HTTP 404 - Not Found".
void RaiseHTTPError() {
    throw Exception(Format(QStringLiteral("Error HTTP %d - %s"), {LastHTTPStatusCode, LastHTTPStatusText}));
}

// ---------------------------------------------------------------------------------------------------------
// Dumps

bool IsSecretField(const QString& AName) {
    // Matches part of a name, so "UserPassword" and "SESSIONID" both count. Post uses the same
    // test to restrict redirections.
    return AName.contains(QLatin1String("password"), Qt::CaseInsensitive) ||
           AName.contains(QLatin1String("session"), Qt::CaseInsensitive);
}

QString RedactedForm(const TStringList& ARequest) {
    QString text;
    for (int i = 0; i < ARequest.Count(); ++i) {
        const QString name = ARequest.Names(i);
        // Items are written unencoded, one to a line; a secret one keeps its name, so the dump
        // still shows that the field was sent.
        text +=
            IsSecretField(name) ? name + ARequest.NameValueSeparator() + QStringLiteral("***") : ARequest[i];
        text += QStringLiteral("\r\n");
    }
    return text;
}

void WriteDebugDump(const QString& AFileName, const QByteArray& ABytes) {
    // Dumps are written only at debug level 0 and once the user folder is known.
    if (DebugLevel.load() != 0 || UserDataFolder.isEmpty()) {
        return;
    }
    // Only a bare file name is accepted, which keeps the dump directly inside UserDataFolder.
    if (AFileName.isEmpty() || AFileName.contains(QLatin1Char('/')) ||
        AFileName.contains(QLatin1Char('\\')) || AFileName == QLatin1String("..") ||
        AFileName == QLatin1String(".")) {
        WriteLog(QStringLiteral("WriteDebugDump: nombre no permitido %1").arg(AFileName), 3);
        return;
    }
    QFile file(QDir(UserDataFolder).filePath(AFileName));
    // Replaces an earlier dump of the same name. A short write counts as a failure, and failures
    // are only logged, so a dump cannot break the request it describes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ABytes) != ABytes.size()) {
        WriteLog(QStringLiteral("WriteDebugDump: %1: %2").arg(file.fileName(), file.errorString()), 3);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The price matrix from the chain

TPriceItemList GetPriceMatrix(const QString& ACodes) {
    // Without codes there is nothing to ask, so no request is sent; the overload below relies on
    // this.
    if (ACodes.isEmpty()) {
        return {};
    }
    // The values go between double quotes, percent-encoded: a code may hold any character.
    const auto quoted = [](const QString& value) {
        // The quotes are encoded together with the value: A1,B2 becomes %22A1%2CB2%22, so a comma
        // or an ampersand in a code cannot split the query.
        return QString::fromLatin1(QUrl::toPercentEncoding(QLatin1Char('"') + value + QLatin1Char('"')));
    };
    const QString url = URLRestService + QStringLiteral("/PriceMatrix?dealernumber=") +
                        quoted(QString::number(DealerNumber)) + QStringLiteral("&code=") + quoted(ACodes);
    TBytesStream response;
    // A transport error already leaves HTTPGet as an exception; this test turns any other status
    // than 200 into one, so only a 200 body is parsed.
    if (HTTPGet(url, response, MaxPriceMatrixBytes) != 200) {
        RaiseHTTPError();
    }
    TPriceItemList items = ReadPriceMatrix(response.Bytes());
    SortPriceItems(items);
    if (DebugLevel.load() == 0 && !items.empty() && !UserDataFolder.isEmpty()) {
        QString text;
        for (const TPriceItem& item : items) {
            // Amount is held in units of 1/10000, so 125000 is written as 12.5.
            text += Format(QStringLiteral("ITEMID=%s Quantity=%f Price=%m AmountQuantity=%f"),
                           {item.Code, item.Quantity, static_cast<double>(item.Amount) / 10000.0,
                            static_cast<double>(item.AmountQuantity)}) +
                    QStringLiteral("\r\n");
        }
        QFile file(QDir(UserDataFolder).filePath(QStringLiteral("PriceMatrix.txt")));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(text.toUtf8());
        }
    }
    return items;
}

void GetPriceMatrix(const TStringList& ACodes, TPriceItemList* APrices) {
    Assert(APrices != nullptr, QStringLiteral("GetPriceMatrix: APrices"));
    // Asks only for the codes that MissingPriceCodes returns. If the request throws, APrices is
    // still unchanged, because it is extended only afterwards.
    TPriceItemList fetched = GetPriceMatrix(MissingPriceCodes(ACodes, *APrices).CommaText());
    if (!fetched.empty()) {
        APrices->insert(APrices->end(), std::make_move_iterator(fetched.begin()),
                        std::make_move_iterator(fetched.end()));
        // The new items were sorted among themselves but stand behind the old ones, so the joined
        // list has to be sorted again.
        SortPriceItems(*APrices);
    }
}

}  // namespace brv
