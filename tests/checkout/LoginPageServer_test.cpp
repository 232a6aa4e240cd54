// labels: checkoutflow
// The web site's login page and the program's end: a customer who quits right after the order still has
// his browser log him in, and the page is served once.
#include "checkout/LoginPageServer.h"

#include "dunmarro/maindefs.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

namespace brv {
namespace {

const QString SiteLogin = QStringLiteral("https://www.brevane.example/users/login");
const QByteArray Password = "Clave-Secreta-4711";

// The page's own address, which the file handed to the browser leads to.
QString PageAddressIn(const QString& AOpened) {
    QFile file(QUrl(AOpened).toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    static const QRegularExpression link(QStringLiteral("url=(http://127\\.0\\.0\\.1:[0-9]+/[0-9a-f]+)\""));
    return link.match(QString::fromUtf8(file.readAll())).captured(1);
}

// What a browser gets for AAddress over a plain socket: the whole answer, empty when nobody answers.
QByteArray Fetch(const QString& AAddress) {
    const QUrl url(AAddress);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    peer.sin_port = htons(static_cast<uint16_t>(url.port()));
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QByteArray answer;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) {
        const QByteArray request = "GET " + url.path().toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (::send(socket, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL) ==
            request.size()) {
            char buffer[4096];
            for (ssize_t count; (count = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) {
                answer.append(buffer, count);
            }
        }
    }
    ::close(socket);
    return answer;
}

class LoginPageAtTheEnd : public ::testing::Test {
protected:
    LoginPageAtTheEnd() { UserDataFolder = FRoot.filePath(QStringLiteral("user")); }
    ~LoginPageAtTheEnd() override {
        StopLoginPage();
        UserDataFolder.clear();
    }

private:
    QTemporaryDir FRoot;
};

// The browser comes only once the program was asked to quit: the program waits for it, and it gets the page,
// once.
TEST_F(LoginPageAtTheEnd, ABrowserThatComesAfterQuitStillGetsThePageOnce) {
    const QString address = PageAddressIn(
        ServeLoginPage(SiteLogin, QStringLiteral("ana@example.com"), QString::fromLatin1(Password)));
    ASSERT_FALSE(address.isEmpty());
    std::thread browser;
    QByteArray page;
    QTimer::singleShot(0, qApp, [&] {
        QCoreApplication::quit();
        // The loop's next turn, after the quit was asked for.
        QTimer::singleShot(0, qApp, [&] { browser = std::thread([&] { page = Fetch(address); }); });
    });
    QCoreApplication::exec();
    if (!browser.joinable()) {
        // The program ended before the browser came: it comes now.
        browser = std::thread([&] { page = Fetch(address); });
    }
    browser.join();
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200")) << page.left(40).toStdString();
    EXPECT_TRUE(page.contains("value=\"" + Password + "\""));
    EXPECT_FALSE(Fetch(address).contains(Password)) << "served once";
}

// Nobody comes for the page: the program ends when the page's time is up, and the page is gone.
TEST_F(LoginPageAtTheEnd, QuittingWaitsNoLongerThanThePage) {
    const QString address = PageAddressIn(ServeLoginPage(SiteLogin, QString(), QString(), 50));
    ASSERT_FALSE(address.isEmpty());
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_EQ(Fetch(address), QByteArray());
}

}  // namespace
}  // namespace brv
