#include "checkout/LoginPageServer.h"

#include "core/HTTPUtils.h"
#include "dunmarro/maindefs.h"
#include "rtl/Exceptions.h"
#include "rtl/PrivateFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

namespace brv {

namespace {

QString HTMLEscaped(const QString& AText) {
    return AText.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

}  // namespace

QString LoginPageHTML(const QString& AAction, const QString& AEmail, const QString& APassword) {
    const QString lines[] = {
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta charset=\"utf-8\">"),
        QStringLiteral("<script type=\"text/javascript\">"),
        QStringLiteral("function doPost() { document.getElementById(\"myForm\").submit(); }"),
        QStringLiteral("</script>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body onload=\"doPost()\">"),
        QStringLiteral("<form id=\"myForm\" method=\"post\" action=\"") + HTMLEscaped(AAction) +
            QStringLiteral("\">"),
        QStringLiteral("<input type=\"text\" name=\"email\" value=\"") + HTMLEscaped(AEmail) +
            QStringLiteral("\">"),
        QStringLiteral("<input type=\"password\" name=\"password\" value=\"") + HTMLEscaped(APassword) +
            QStringLiteral("\">"),
        QStringLiteral("<input type=\"submit\" value=\"enviar\">"),
        QStringLiteral("</form>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>")};
    QString html;
    for (const QString& line : lines) {
        html += line + QStringLiteral("\r\n");
    }
    return html;
}

namespace {

// The folder of the file that leads the browser to the page: one only this user may enter.
QString LoginFolder() {
    return UserDataFolder + QStringLiteral("/tmp/login");
}

// Removes whatever stands at AFolder: a folder with its contents, or anything else (a link is removed, never
// followed).
void RemoveFolder(const QString& AFolder) {
    const QByteArray name = QFile::encodeName(AFolder);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        QDir(AFolder).removeRecursively();
    } else {
        ::unlink(name.constData());
    }
}

// Compares without stopping at the first difference: the time taken tells nothing of the token.
bool SameBytes(const QByteArray& A, const QByteArray& B) {
    unsigned char difference = A.size() == B.size() ? 0 : 1;
    for (qsizetype i = 0; i < std::min(A.size(), B.size()); ++i) {
        difference |= static_cast<unsigned char>(A[i] ^ B[i]);
    }
    return difference == 0;
}

// Writes ABytes to a connection within the time left; false when it could not.
bool SendAll(int ASocket, const QByteArray& ABytes, const QDeadlineTimer& ADeadline) {
    qsizetype at = 0;
    while (at < ABytes.size()) {
        const ssize_t sent = ::send(ASocket, ABytes.constData() + at, static_cast<size_t>(ABytes.size() - at),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            at += sent;
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) &&
            !ADeadline.hasExpired()) {
            pollfd fd{ASocket, POLLOUT, 0};
            ::poll(&fd, 1, static_cast<int>(std::min<qint64>(ADeadline.remainingTime(), 200)));
            continue;
        }
        return false;
    }
    return true;
}

// Tells the program's end, from the server's thread, that the page was served or is gone.
void PageDone();

// The page that logs the customer into the web site, served once on a loopback port by a thread of its own.
// Its address carries a random token that nothing but a file tells: "login.html", made for this user alone
// (0600) in a folder only this user may enter (0700), leads the browser on to the address. The browser is
// handed that file, so the token never stands on a command line, which every user can read. The page lives
// only in this object's memory and is wiped, with the file, when it has been served, when its time is up or
// when the object goes. Connections are answered side by side, each within its own time, so that none that
// stays idle or asks for something else holds the page up or gets it.
class TLoginPageServer {
public:
    TLoginPageServer(QByteArray APage, int ALifetimeMs) : FPage(std::move(APage)) {
        FToken = QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
                 QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (FListener < 0 || ::pipe2(FWake, O_CLOEXEC) != 0 ||
            ::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(FListener, 16) != 0 ||
            ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            !WriteFile(QStringLiteral("http://127.0.0.1:%1/%2")
                           .arg(ntohs(address.sin_port))
                           .arg(QString::fromLatin1(FToken)))) {
            Close();
            RemoveFile();
            Wipe();
            throw EOSError(QStringLiteral("No se puede abrir la página de acceso a la web"));
        }
        FThread = std::thread([this, ALifetimeMs] { Run(ALifetimeMs); });
    }
    ~TLoginPageServer() {
        const char stop = 1;
        (void)::write(FWake[1], &stop, 1);
        FThread.join();
        Close();
        RemoveFile();
        Wipe();
    }
    TLoginPageServer(const TLoginPageServer&) = delete;
    TLoginPageServer& operator=(const TLoginPageServer&) = delete;

    // The file's address, to hand to the browser.
    const QString& Address() const { return FAddress; }
    // The page was served, its time is up, or the server stopped: nobody gets it any more.
    bool Done() const { return FDone.load(); }

private:
    static constexpr int kRequestMs = 2000;     // a connection's time to send its request line
    static constexpr int kMaxConnections = 64;  // beyond them, the oldest goes

    struct TConnection {
        int Socket;
        QByteArray Request;
        QDeadlineTimer Deadline;
    };

    // The file that leads on to APageAddress, in a folder made afresh for it.
    bool WriteFile(const QString& APageAddress) {
        if (UserDataFolder.isEmpty() || !QDir().mkpath(QFileInfo(LoginFolder()).path())) {
            return false;
        }
        const QString folder = LoginFolder();
        RemoveFolder(folder);
        int fd = -1;
        try {
            ForcePrivateFolder(folder);
            FFolder = QFile::encodeName(folder);
            FFile = QFile::encodeName(folder + QStringLiteral("/login.html"));
            fd = CreateExclusiveFile(folder + QStringLiteral("/login.html"));
        } catch (const Exception&) {
            return false;
        }
        const QByteArray target = APageAddress.toLatin1();
        const QByteArray html =
            "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
            "<meta name=\"referrer\" content=\"no-referrer\">\r\n"
            "<meta http-equiv=\"refresh\" content=\"0; url=" +
            target + "\">\r\n<script>location.replace(\"" + target +
            "\");</script>\r\n</head>\r\n<body></body>\r\n</html>\r\n";
        const bool written = ::write(fd, html.constData(), static_cast<size_t>(html.size())) == html.size();
        ::close(fd);
        FAddress = QUrl::fromLocalFile(folder + QStringLiteral("/login.html")).toString();
        return written;
    }

    void RemoveFile() {
        if (!FFile.isEmpty()) {
            ::unlink(FFile.constData());
            ::rmdir(FFolder.constData());
        }
    }

    void Run(int ALifetimeMs) {
        const QDeadlineTimer lifetime(ALifetimeMs);
        std::vector<TConnection> connections;
        const auto drop = [&connections](size_t AIndex) {
            ::close(connections[AIndex].Socket);
            connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(AIndex));
        };
        bool served = false;
        while (!served && !lifetime.hasExpired()) {
            qint64 wait = lifetime.remainingTime();
            for (size_t i = connections.size(); i-- > 0;) {
                if (connections[i].Deadline.hasExpired()) {
                    drop(i);
                } else {
                    wait = std::min(wait, connections[i].Deadline.remainingTime());
                }
            }
            std::vector<pollfd> fds{{FWake[0], POLLIN, 0}, {FListener, POLLIN, 0}};
            for (const TConnection& connection : connections) {
                fds.push_back({connection.Socket, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), static_cast<int>(std::max<qint64>(wait, 0))) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if (fds[0].revents != 0) {
                break;
            }
            for (size_t i = connections.size(); i-- > 0 && !served;) {
                if (fds[i + 2].revents == 0) {
                    continue;
                }
                TConnection& connection = connections[i];
                char buffer[2048];
                const ssize_t count = ::recv(connection.Socket, buffer, sizeof buffer, MSG_DONTWAIT);
                if (count > 0) {
                    connection.Request.append(buffer, count);
                }
                if (connection.Request.contains("\r\n") || connection.Request.size() >= 8192) {
                    served = Answer(connection);
                    drop(i);
                } else if (count == 0 ||
                           (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    drop(i);
                }
            }
            if (served || (fds[1].revents & POLLIN) == 0) {
                continue;
            }
            for (;;) {
                const int socket = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (socket < 0) {
                    break;
                }
                if (connections.size() >= kMaxConnections) {
                    drop(0);
                }
                connections.push_back({socket, QByteArray(), QDeadlineTimer(kRequestMs)});
            }
        }
        // Nobody else gets through once the page went out or its time is up.
        for (size_t i = connections.size(); i-- > 0;) {
            drop(i);
        }
        ::close(FListener);
        FListener = -1;
        RemoveFile();
        Wipe();
        FDone.store(true);
        PageDone();
    }

    // Answers a connection's request; true once the page went out.
    bool Answer(const TConnection& AConnection) {
        const QByteArray expected = "GET /" + FToken + " ";
        const bool ours = SameBytes(AConnection.Request.left(expected.size()), expected);
        if (ours) {
            // The browser has read the file: it goes at once.
            RemoveFile();
        }
        const QByteArray body = ours ? FPage : QByteArray("Not Found");
        const QByteArray answer = QByteArray(ours ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                                  "Content-Type: text/html; charset=utf-8\r\n"
                                  "Cache-Control: no-store\r\n"
                                  "Referrer-Policy: no-referrer\r\n"
                                  "Connection: close\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body;
        SendAll(AConnection.Socket, answer, QDeadlineTimer(kRequestMs));
        ::shutdown(AConnection.Socket, SHUT_WR);
        return ours;
    }

    void Wipe() {
        FPage.fill(0);
        FPage.clear();
    }
    void Close() {
        for (int* fd : {&FListener, &FWake[0], &FWake[1]}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }

    QByteArray FPage;
    QByteArray FToken;
    QString FAddress;
    QByteArray FFolder;
    QByteArray FFile;
    int FListener = -1;
    int FWake[2] = {-1, -1};
    std::atomic<bool> FDone{false};
    std::thread FThread;
};

std::unique_ptr<TLoginPageServer>& LoginPageServer() {
    static std::unique_ptr<TLoginPageServer> server;
    return server;
}

bool PageWaiting() {
    return LoginPageServer() && !LoginPageServer()->Done();
}

// Holds the program's end back while the page waits for the browser, which the desktop may start only
// after the customer has closed the window: the quit is put off, the loop runs on, and the program ends
// once the page was served or its time is up, and at the latest after kQuitWaitMs.
class TQuitAfterLoginPage : public QObject {
public:
    static constexpr int kQuitWaitMs = 5000;

    explicit TQuitAfterLoginPage(QObject* AParent) : QObject(AParent) {
        FBound.setSingleShot(true);
        connect(&FBound, &QTimer::timeout, this, [this] { Release(); });
    }

    // The page is served or gone: a quit put off goes on.
    void PageDone() {
        if (!PageWaiting()) {
            Release();
        }
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AWatched != QCoreApplication::instance() || AEvent->type() != QEvent::Quit || FPassing ||
            !PageWaiting()) {
            return false;
        }
        FQuitAsked = true;
        if (!FBound.isActive()) {
            FBound.start(kQuitWaitMs);
        }
        return true;
    }

private:
    void Release() {
        FBound.stop();
        if (!FQuitAsked) {
            return;
        }
        FQuitAsked = false;
        FPassing = true;
        QCoreApplication::quit();
        FPassing = false;
    }

    QTimer FBound;
    bool FQuitAsked = false;
    bool FPassing = false;
};

QPointer<TQuitAfterLoginPage>& QuitAfterLoginPage() {
    static QPointer<TQuitAfterLoginPage> filter;
    return filter;
}

void PageDone() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [] {
                if (QuitAfterLoginPage()) {
                    QuitAfterLoginPage()->PageDone();
                }
            },
            Qt::QueuedConnection);
    }
}

}  // namespace

void RemoveLoginPages() {
    if (!UserDataFolder.isEmpty()) {
        RemoveFolder(LoginFolder());
    }
}

void StopLoginPage() {
    LoginPageServer().reset();
}

QString ServeLoginPage(const QString& AAction, const QString& AEmail, const QString& APassword,
                       int ALifetimeMs) {
    THTTPManager::CheckURL(AAction);
    StopLoginPage();
    QString html = LoginPageHTML(AAction, AEmail, APassword);
    QByteArray page = html.toUtf8();
    html.fill(QChar(0));
    LoginPageServer() = std::make_unique<TLoginPageServer>(std::move(page), ALifetimeMs);
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && !QuitAfterLoginPage()) {
        QuitAfterLoginPage() = new TQuitAfterLoginPage(app);
        app->installEventFilter(QuitAfterLoginPage());
        QObject::connect(app, &QCoreApplication::aboutToQuit, QuitAfterLoginPage(), [] { StopLoginPage(); });
    }
    return LoginPageServer()->Address();
}

}  // namespace brv
