// The chain peer (tests/peers/chain.py) run as a child process on 127.0.0.1, its request log, a self-signed
// certificate made for it, and a capture of the run log's lines.
#pragma once

#include "dunmarro/maindefs.h"

#include "BrevaneVersion.h"
#include "common/PeerProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace brv {

inline QString Python3() {
    // The system's interpreter when there is one: wrappers on the path can take most of a second to start.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    return python.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : python;
}

// A key and a self-signed certificate for 127.0.0.1, made with the openssl tool in a folder of its own.
class TSelfSignedCertificate {
public:
    TSelfSignedCertificate() {
        QProcess openssl;
        openssl.start(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
             QStringLiteral("-nodes"), QStringLiteral("-keyout"), KeyFile(), QStringLiteral("-out"),
             CertificateFile(), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
             QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=IP:127.0.0.1")});
        EXPECT_TRUE(openssl.waitForFinished(20000)) << "openssl did not finish";
        EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().constData();
    }
    QString KeyFile() const { return FDir.filePath(QStringLiteral("key.pem")); }
    QString CertificateFile() const { return FDir.filePath(QStringLiteral("cert.pem")); }

private:
    QTemporaryDir FDir;
};

class TChainPeer {
public:
    explicit TChainPeer(const QJsonObject& plan = {}, const TSelfSignedCertificate* tls = nullptr,
                        int lifetime = 120) {
        FLog = FDir.filePath(QStringLiteral("requests.jsonl"));
        QStringList args{QStringLiteral(BRV_SOURCE_DIR "/tests/peers/chain.py"),
                         QStringLiteral("--port"),
                         QStringLiteral("0"),
                         QStringLiteral("--log"),
                         FLog,
                         QStringLiteral("--plan"),
                         QString::fromUtf8(QJsonDocument(plan).toJson(QJsonDocument::Compact)),
                         QStringLiteral("--lifetime"),
                         QString::number(lifetime)};
        if (tls != nullptr) {
            args << QStringLiteral("--tls-cert") << tls->CertificateFile() << QStringLiteral("--tls-key")
                 << tls->KeyFile();
        }
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        EndsWithItsParent(FProcess);
        FProcess.start(Python3(), args);
        while (FPort == 0 && FProcess.waitForReadyRead(10000)) {
            while (FProcess.canReadLine()) {
                const QByteArray line = FProcess.readLine().trimmed();
                if (line.startsWith("PORT ")) {
                    FPort = line.mid(5).toInt();
                }
            }
        }
        EXPECT_NE(FPort, 0) << "the chain peer did not start";
    }
    ~TChainPeer() {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }

    int Port() const { return FPort; }
    QString URL(const QString& path, const QString& scheme = QStringLiteral("http")) const {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(FPort).arg(path);
    }

    // The requests received, in order; with a route, only those of that route.
    QJsonArray Requests(const QString& route = QString()) const {
        QFile file(FLog);
        QJsonArray result;
        if (!file.open(QIODevice::ReadOnly)) {
            return result;
        }
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (!entry.isEmpty() &&
                (route.isEmpty() || entry.value(QLatin1String("route")).toString() == route)) {
                result.append(entry);
            }
        }
        return result;
    }

    // The bytes each "flood" answer sent before its client stopped reading, once ACount of them are logged
    // (five seconds at most: fewer when they are not).
    std::vector<int64_t> FloodsSent(int ACount) const {
        QJsonArray floods;
        for (int wait = 0; wait < 100 && floods.size() < ACount; ++wait) {
            floods = Requests(QStringLiteral("flood"));
            QThread::msleep(50);
        }
        std::vector<int64_t> sent;
        for (const QJsonValue& entry : floods) {
            sent.push_back(entry.toObject().value(QLatin1String("sent")).toInteger());
        }
        return sent;
    }

private:
    QTemporaryDir FDir;
    QString FLog;
    QProcess FProcess;
    int FPort = 0;
};

// A socket bound to a free port of 127.0.0.1, which APort receives.
inline int LoopbackSocket(int& APort) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    APort = ntohs(address.sin_port);
    return s;
}

// A port of 127.0.0.1 on which nothing listens.
inline int ClosedPort() {
    int port = 0;
    ::close(LoopbackSocket(port));
    return port;
}

// Collects the run log's lines at trace level while it lives (the run log goes to a file of its own).
class TLogCapture {
public:
    TLogCapture() : FLevel(DebugLevel.load()) {
        CreateRunLog(FDir.filePath(QStringLiteral("run.log")));
        Instance() = this;
        DebugLevel = 0;
        SetLogViewerSink(&Sink);
    }
    ~TLogCapture() {
        SetLogViewerSink(nullptr);
        DebugLevel = FLevel;
        Instance() = nullptr;
    }
    QStringList Lines(const QString& containing) const {
        std::lock_guard lock(FMutex);
        return FLines.filter(containing);
    }

private:
    static TLogCapture*& Instance() {
        static TLogCapture* instance = nullptr;
        return instance;
    }
    static void Sink(const QString& line) {
        if (TLogCapture* self = Instance()) {
            std::lock_guard lock(self->FMutex);
            self->FLines << line;
        }
    }
    QTemporaryDir FDir;
    mutable std::mutex FMutex;
    QStringList FLines;
    int FLevel;
};

}  // namespace brv
