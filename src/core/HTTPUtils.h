// Web requests to the chain's services, and the download of the price matrix (core/Prices.h prices with it).
//
// THTTPManager sends one request at a time over libcurl. Server certificates are verified (the system's
// store, or the file SetCAFile names); plain http is allowed only to loopback addresses. A request that
// fails in transport is sent again, up to three attempts, only when it cannot have reached the server
// (refused connection, unknown host) or when it is a GET: a POST that may have arrived (a login, an
// envelope number) is never sent twice. Connecting, a stalled transfer and the whole request have time
// limits, and a request can be cancelled from another thread.
//
// Every completed request returns its status code, whatever it is; only a failure to complete it raises
// EHTTPTransportError. The status and reason of the last completed request are kept per thread, so a
// caller's RaiseHTTPError reports its own request even while other threads make theirs.
#pragma once

#include "core/Prices.h"
#include "rtl/Exceptions.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace brv {

// A request that did not complete: no connection, unknown host, a refused certificate, a time-out, a
// broken transfer. NothingSent tells whether the request cannot have reached the server.
class EHTTPTransportError : public Exception {
public:
    EHTTPTransportError(const QString& message, bool nothingSent)
        : Exception(message), FNothingSent(nothingSent) {}
    bool NothingSent() const { return FNothingSent; }

private:
    bool FNothingSent;
};

// An address the layer refuses to use: not http or https, or plain http to a host that is not loopback.
BRV_DECLARE_EXCEPTION(EHTTPInsecureURL, Exception)

// An answer longer than the caller allows: the transfer was stopped as soon as it passed the limit.
BRV_DECLARE_EXCEPTION(EHTTPTooLarge, Exception)

// The longest answer a request takes when it states no limit of its own. No answer is ever read without a
// limit: a request states its own, or this one holds (a negative limit too).
constexpr int64_t DefaultMaxAnswerBytes = 16 << 20;

// Status code and reason text of the last request completed on the calling thread.
extern thread_local int LastHTTPStatusCode;
extern thread_local QString LastHTTPStatusText;

class THTTPManager {
public:
    // Receives the bytes of an answer as they arrive; false stops the transfer.
    using TReceiver = std::function<bool(const char* AData, size_t ACount)>;

    THTTPManager();
    ~THTTPManager();
    THTTPManager(const THTTPManager&) = delete;
    THTTPManager& operator=(const THTTPManager&) = delete;

    // The body of the answer replaces the content of AResponse (emptied before each attempt). A body longer
    // than AMaxBytes (DefaultMaxAnswerBytes when below 0) stops the transfer at once and raises
    // EHTTPTooLarge (not retried): no more than that is ever kept.
    int Get(const QString& AURL, TStream& AResponse, int64_t AMaxBytes = DefaultMaxAnswerBytes);
    // Sends ARequest's name=value items as an HTML form (UTF-8, percent-encoded); the body of the answer is
    // written into AResponse after what it holds. A form with a secret field (IsSecretField) carries secrets.
    // AMaxBytes as for Get, counted from what AResponse held.
    int Post(const QString& AURL, const TStringList& ARequest, TStream& AResponse,
             int64_t AMaxBytes = DefaultMaxAnswerBytes);

    // One attempt, without retry: AMethod "GET" or "POST" (with ABody of type AContentType). The answer's
    // bytes go to AReceiver. When ACancel (by default the thread's, THTTPCancelScope) becomes true the
    // transfer stops within a tenth of a second and EAbort is raised; a receiver that answers false ends it
    // as a failed transfer.
    // Up to five redirections are followed, each address checked like the first (EHTTPInsecureURL); 303, and
    // 301 or 302 of a POST, continue as GET. A request that carries a secret (ACarriesSecrets) follows no
    // redirection to another scheme, host or port: EHTTPInsecureURL.
    int Send(const QByteArray& AMethod, const QString& AURL, const QByteArray& ABody,
             const QByteArray& AContentType, const TReceiver& AReceiver,
             const std::atomic<bool>* ACancel = nullptr, bool ACarriesSecrets = false);

    int StatusCode() const { return FStatusCode; }
    const QString& StatusText() const { return FStatusText; }

    // Limits of every request started afterwards, in milliseconds: connecting, a transfer during which
    // nothing arrives, and the whole of one request (its attempts and redirections) however slowly it moves.
    // Defaults 30000, 60000 and 300000.
    static void SetTimeouts(int AConnectMs, int AStallMs, int ATotalMs = 300000);
    // Certificates of trusted authorities in a PEM file, in place of the system's store; empty restores it.
    static void SetCAFile(const QString& AFileName);
    // Raises EHTTPInsecureURL unless AURL is https, or http to 127.0.0.0/8, ::1 or localhost.
    static void CheckURL(const QString& AURL);

private:
    int Attempts(const char* AName, const QString& AURL, const std::function<int()>& AAttempt,
                 const std::function<void()>& ABeforeAttempt, bool AIdempotent);

    void* http;                                         // the libcurl handle
    QDeadlineTimer FDeadline{QDeadlineTimer::Forever};  // the end of the request's total time
    int FStatusCode = 0;
    QString FStatusText;
};

// While it lives, the requests of the thread that made it, at any depth of calls, stop with EAbort as soon
// as AFlag becomes true.
class THTTPCancelScope {
public:
    explicit THTTPCancelScope(const std::atomic<bool>* AFlag);
    ~THTTPCancelScope();
    THTTPCancelScope(const THTTPCancelScope&) = delete;
    THTTPCancelScope& operator=(const THTTPCancelScope&) = delete;

private:
    const std::atomic<bool>* FPrevious;
};

// A manager per call.
int HTTPGet(const QString& AURL, TStream& AResponse, int64_t AMaxBytes = DefaultMaxAnswerBytes);
int HTTPPost(const QString& AURL, const TStringList& ARequest, TStream& AResponse,
             int64_t AMaxBytes = DefaultMaxAnswerBytes);

// Raises Exception "Error HTTP %d - %s" with the calling thread's last status code and reason.
[[noreturn]] void RaiseHTTPError();

// --- Level-0 dumps of requests and answers -----------------------------------------------------------------

// Whether a form field holds a secret (a password, a session id) that dumps and logs must not show.
bool IsSecretField(const QString& AName);
// The form's items as "name=value" lines with the values of secret fields replaced by "***".
QString RedactedForm(const TStringList& ARequest);
// When DebugLevel is 0, writes ABytes to the file AFileName in UserDataFolder. A name with a folder part is
// refused (nothing is written). Failures are logged, never raised.
void WriteDebugDump(const QString& AFileName, const QByteArray& ABytes);

// --- The price matrix from the chain (core/Prices.h prices with it) ------------------------------------

// The largest price-matrix answer taken (about half a million tiers).
constexpr int64_t MaxPriceMatrixBytes = 16 << 20;

// Downloads the tiers of the comma-separated item codes for DealerNumber from URLRestService; empty codes
// make no request and give an empty list. A longer answer than MaxPriceMatrixBytes raises EHTTPTooLarge. A
// status other than 200 raises "Error HTTP %d - %s". At log level 0 the list is written to "PriceMatrix.txt"
// in UserDataFolder.
TPriceItemList GetPriceMatrix(const QString& ACodes);
// Adds to APrices (which must be given) the tiers of the codes it does not hold yet, and sorts it.
void GetPriceMatrix(const TStringList& ACodes, TPriceItemList* APrices);

}  // namespace brv
