// A small blocking TCP client for the lab protocol: connect, write, wait for what has arrived, close.
// Every wait is bounded by poll() with a time-out in milliseconds; nothing blocks without a limit.
// One object belongs to one thread.
#pragma once

#include "rtl/Exceptions.h"

#include <QByteArray>
#include <QString>

namespace brv {

// A failure of the connection: refused, unreachable, reset, closed by the peer or timed out.
BRV_DECLARE_EXCEPTION(EZuvoSocketError, Exception)
BRV_DECLARE_EXCEPTION(EZuvoConnectTimeout, EZuvoSocketError)
BRV_DECLARE_EXCEPTION(EZuvoReadTimeout, EZuvoSocketError)
BRV_DECLARE_EXCEPTION(EZuvoConnectionClosed, EZuvoSocketError)

class TZuvoTransport {
public:
    TZuvoTransport() = default;
    ~TZuvoTransport();
    TZuvoTransport(const TZuvoTransport&) = delete;
    TZuvoTransport& operator=(const TZuvoTransport&) = delete;

    // Connects to host:port within timeoutMs, trying each address the name resolves to.
    void Connect(const QString& host, int port, int timeoutMs);
    bool Connected() const { return FSocket >= 0; }
    void Disconnect();
    // Closes the connection when the peer has closed or reset it; never raises.
    void CheckForDisconnect();
    // Writes all bytes; each wait for room in the socket is bounded by timeoutMs.
    void Write(const char* data, qsizetype count, int timeoutMs);
    // Waits up to timeoutMs for data and returns every byte that has arrived (at least one).
    QByteArray ReadAvailable(int timeoutMs);

private:
    int FSocket = -1;
};

}  // namespace brv
