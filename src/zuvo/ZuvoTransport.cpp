/*
 * Holds one TCP connection and moves raw bytes over it with time-outs. Connect leaves a
 * non-blocking socket in FSocket, where a negative value means not connected; Write and
 * ReadAvailable need it and wait in PollUntil when the socket is not ready. A failed send or
 * receive closes the connection before it raises, while a time-out leaves it open. FSocket is used
 * without a lock here, so calls must not overlap.
 */
#include "zuvo/ZuvoTransport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace brv {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative time as "wait for ever". A deadline already passed
// gives 0, a look without waiting. The steady clock keeps changes of the system time out of it.
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// poll() on one descriptor until an event or the deadline; retries after signals.
int PollUntil(int socket, short events, Clock::time_point deadline, short& revents) {
    for (;;) {
        pollfd entry{socket, events, 0};
        // The time left is worked out anew on each round, so signals do not lengthen the wait. The
        // result is 0 at the deadline and negative on an error, with errno still set.
        const int result = ::poll(&entry, 1, RemainingMs(deadline));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        revents = entry.revents;
        return result;
    }
}

[[noreturn]] void RaiseSocketError(const QString& what, int error) {
    throw EZuvoSocketError(QStringLiteral("%1: %2").arg(what, SysErrorMessage(error)));
}

}  // namespace

TZuvoTransport::~TZuvoTransport() {
    Disconnect();
}

void TZuvoTransport::Connect(const QString& host, int port, int timeoutMs) {
    Disconnect();
    // One deadline for the whole call, shared by all addresses. Of 10000 ms, a name lookup of 3000
    // leaves 7000 for connecting.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* addresses = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int resolved = ::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &addresses);
    if (resolved != 0) {
        throw EZuvoSocketError(
            QStringLiteral("%1: %2").arg(host, QString::fromLocal8Bit(::gai_strerror(resolved))));
    }
    int lastError = ECONNREFUSED;
    bool timedOut = false;
    for (addrinfo* a = addresses; a != nullptr && FSocket < 0; a = a->ai_next) {
        // Non-blocking, so that connect returns EINPROGRESS at once and the wait can be bounded by
        // the deadline.
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            lastError = errno;
            continue;
        }
        int result = ::connect(s, a->ai_addr, a->ai_addrlen);
        if (result != 0 && errno == EINPROGRESS) {
            short revents = 0;
            result = PollUntil(s, POLLOUT, deadline, revents);
            // The remaining addresses are not tried, as the shared deadline has nothing left for
            // them.
            if (result == 0) {
                timedOut = true;
                ::close(s);
                break;
            }
            // The socket also becomes writable when the connection failed; SO_ERROR tells which it
            // was. The code is put into errno so that the check below treats both ways of failing
            // alike.
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length);
            result = error == 0 ? 0 : -1;
            errno = error;
        }
        if (result != 0) {
            lastError = errno;
            ::close(s);
            continue;
        }
        // Sends small writes at once instead of holding them back to be joined with later ones.
        const int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        FSocket = s;
    }
    ::freeaddrinfo(addresses);
    if (FSocket >= 0) {
        return;
    }
    // A time-out takes precedence over the error of an address that failed earlier.
    if (timedOut) {
        throw EZuvoConnectTimeout(QStringLiteral("Connect timed out (%1:%2)").arg(host).arg(port));
    }
    RaiseSocketError(QStringLiteral("Connect %1:%2").arg(host).arg(port), lastError);
}

void TZuvoTransport::Disconnect() {
    if (FSocket >= 0) {
        ::close(FSocket);
        FSocket = -1;
    }
}

void TZuvoTransport::CheckForDisconnect() {
    if (FSocket < 0) {
        return;
    }
    pollfd entry{FSocket, POLLIN, 0};
    if (::poll(&entry, 1, 0) <= 0) {
        return;  // nothing happened: still connected
    }
    if (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        Disconnect();
        return;
    }
    char probe;
    // An orderly close by the peer shows as readable with 0 bytes. MSG_PEEK leaves a byte that did
    // arrive in place for ReadAvailable.
    const ssize_t n = ::recv(FSocket, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        Disconnect();
    }
}

void TZuvoTransport::Write(const char* data, qsizetype count, int timeoutMs) {
    qsizetype done = 0;
    while (done < count) {
        if (FSocket < 0) {
            throw EZuvoConnectionClosed(QStringLiteral("Not connected"));
        }
        // May take only part of the data, hence the loop. MSG_NOSIGNAL turns writing to a closed
        // connection into an error instead of a signal that would end the program.
        const ssize_t n = ::send(FSocket, data + done, static_cast<size_t>(count - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            short revents = 0;
            // Set afresh for each wait: timeoutMs limits how long the peer may stall, not the
            // whole write.
            const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
            if (PollUntil(FSocket, POLLOUT, deadline, revents) == 0) {
                throw EZuvoReadTimeout(QStringLiteral("Write timed out"));
            }
            continue;
        }
        // Saved first, since closing the socket may change errno.
        const int error = errno;
        Disconnect();
        RaiseSocketError(QStringLiteral("Send"), error);
    }
}

QByteArray TZuvoTransport::ReadAvailable(int timeoutMs) {
    if (FSocket < 0) {
        throw EZuvoConnectionClosed(QStringLiteral("Not connected"));
    }
    // Covers the whole call, unlike in Write.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        short revents = 0;
        if (PollUntil(FSocket, POLLIN, deadline, revents) == 0) {
            throw EZuvoReadTimeout(QStringLiteral("Read timed out"));
        }
        QByteArray bytes(65536, Qt::Uninitialized);
        const ssize_t n = ::recv(FSocket, bytes.data(), static_cast<size_t>(bytes.size()), 0);
        // Returns whatever has arrived, from 1 to 65536 bytes, so a message may come in several
        // pieces that the caller has to join.
        if (n > 0) {
            bytes.truncate(n);
            return bytes;
        }
        // Readiness can prove empty by the time of the read; the wait then goes on against the
        // same deadline.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        // Zero bytes are the peer's orderly close, for which errno says nothing, so 0 stands for
        // it below.
        const int error = n == 0 ? 0 : errno;
        Disconnect();
        if (error == 0) {
            throw EZuvoConnectionClosed(QStringLiteral("Connection closed gracefully"));
        }
        RaiseSocketError(QStringLiteral("Receive"), error);
    }
}

}  // namespace brv
