#include "checkout/Order.View.h"

#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Entities.h"
#include "catalog/Products.h"
#include "checkout/Order.Customize.View.h"
#include "checkout/Order.RelatedProducts.Advertisement.View.h"
#include "checkout/Order.RelatedProducts.View.h"
#include "checkout/Order.Render.View.h"
#include "checkout/Order.Send.View.h"
#include "checkout/Order.Sumary.View.h"
#include "checkout/OrderAtHome.h"
#include "checkout/OrderAtPickPoint.View.h"
#include "checkout/OrderAtShop.h"
#include "checkout/UserLogin.View.h"
#include "core/HTTPUtils.h"
#include "dunmarro/maindefs.h"
#include "platform/desktop/Desktop.h"
#include "rtl/Format.h"
#include "zuvo/Order.h"
#include "zuvo/OrderBuilder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <thread>
#include <vector>

namespace brv {

namespace {

template <class T>
TOrderView::TStepFormFactory Factory() {
    return [](QWidget* AOwner) -> TOrderStepForm* { return new T(AOwner); };
}

}  // namespace

TOrderView::TOrderView(QWidget* AParent) : TCustomOrderView(AParent) {
    setObjectName(QStringLiteral("OrderView"));
    setWindowTitle(QStringLiteral("Realizar pedido"));
    FFactories[QStringLiteral("UserLoginView")] = Factory<TUserLoginView>();
    FFactories[QStringLiteral("OrderCustomizeView")] = Factory<TOrderCustomizeView>();
    FFactories[QStringLiteral("OrderRelatedProductsAdvertisementView")] =
        Factory<TOrderRelatedProductsAdvertisementView>();
    FFactories[QStringLiteral("OrderRelatedProductsView")] = Factory<TOrderRelatedProductsView>();
    FFactories[QStringLiteral("OrderAtHomeView")] = Factory<TOrderAtHomeView>();
    FFactories[QStringLiteral("OrderAtShopView")] = Factory<TOrderAtShopView>();
    FFactories[QStringLiteral("OrderAtPickPointView")] = Factory<TOrderAtPickPointView>();
    FFactories[QStringLiteral("OrderSumaryView")] = Factory<TOrderSumaryView>();
    FFactories[QStringLiteral("OrderAgreementView")] = Factory<TOrderAgreementView>();
    FFactories[QStringLiteral("OrderRenderView")] = Factory<TOrderRenderView>();
    FFactories[QStringLiteral("OrderSendView")] = Factory<TOrderSendView>();
    FFactories[QStringLiteral("OrderTerminatedView")] = Factory<TOrderTerminatedView>();
    LoadSkin();
    FBatchFile.clear();
}

TOrderView::~TOrderView() = default;

const QStringList& TOrderView::StepFormNames() {
    static const QStringList names{QStringLiteral("UserLoginView"),
                                   QStringLiteral("OrderCustomizeView"),
                                   QStringLiteral("OrderRelatedProductsAdvertisementView"),
                                   QStringLiteral("OrderRelatedProductsView"),
                                   QStringLiteral("OrderAtHomeView"),
                                   QStringLiteral("OrderAtShopView"),
                                   QStringLiteral("OrderAtPickPointView"),
                                   QStringLiteral("OrderSumaryView"),
                                   QStringLiteral("OrderAgreementView"),
                                   QStringLiteral("OrderRenderView"),
                                   QStringLiteral("OrderSendView"),
                                   QStringLiteral("OrderTerminatedView")};
    return names;
}

QString TOrderView::StatusName(TStatus AValue) {
    static const char* const names[] = {"NULL",
                                        "RequestDealerData",
                                        "RequestCountry",
                                        "RequestDealers",
                                        "CreateForms",
                                        "UserLogin",
                                        "CustomizeOrder",
                                        "OrderRelatedProductsAdvertisement",
                                        "OrderRelatedProducts",
                                        "OrderAt",
                                        "OrderSumary",
                                        "Agreement",
                                        "RenderOrder",
                                        "SendOrder",
                                        "SendCompleted",
                                        "SendOrder2",
                                        "SendCompleted2",
                                        "Completed"};
    const int index = static_cast<int>(AValue);
    if (index < 0 || index >= static_cast<int>(std::size(names))) {
        return QString::number(index);
    }
    return QLatin1String(names[index]);
}

void TOrderView::SetStepFormFactory(const QString& AName, TStepFormFactory AFactory) {
    FFactories[AName] = std::move(AFactory);
}

void TOrderView::showEvent(QShowEvent* AEvent) {
    TCustomOrderView::showEvent(AEvent);
    if (!FActivate) {
        FActivate = true;
        SetStatus(TStatus::RequestDealerData);
    }
}

void TOrderView::GoNext(QObject* ASender) {
    if (ASender != nullptr && ASender == CurrentForm()) {
        SetStatus(static_cast<TStatus>(static_cast<int>(FStatus) + 1));
    }
}

void TOrderView::GoPrevious(QObject* ASender) {
    if (ASender != nullptr && ASender == CurrentForm() && FStatus != TStatus::SendOrder2) {
        SetStatus(static_cast<TStatus>(static_cast<int>(FStatus) - 1));
    }
}

void TOrderView::SetStatus(TStatus AValue) {
    WriteLogFmt(QStringLiteral("SetStatus(AValue=%s)"), {StatusName(AValue)}, 0);
    const bool skipped =
        ((AValue == TStatus::OrderRelatedProductsAdvertisement || AValue == TStatus::OrderRelatedProducts) &&
         !HasRelatedProducts()) ||
        AValue == TStatus::Agreement;
    if (skipped) {
        const int step = static_cast<int>(AValue) > static_cast<int>(FStatus) ? 1 : -1;
        SetStatus(static_cast<TStatus>(static_cast<int>(AValue) + step));
        return;
    }
    FStatus = AValue;
    QMetaObject::invokeMethod(this, &TOrderView::OnStatus, Qt::QueuedConnection);
}

TOrderStepForm* TOrderView::Form(const QString& AName) const {
    TOrderStepForm* form = StepForm(AName);
    if (form == nullptr) {
        throw Exception(QStringLiteral("No existe el paso %1 del pedido").arg(AName));
    }
    return form;
}

TOrderStepForm* TOrderView::DeliveryForm() const {
    const TShippingWork* shipping = FOrder->Shipping();
    if (shipping == nullptr) {
        return Form(QStringLiteral("OrderAtShopView"));
    }
    if (shipping->ShippingMethod() == 8) {
        return Form(QStringLiteral("OrderAtPickPointView"));
    }
    return Form(QStringLiteral("OrderAtHomeView"));
}

void TOrderView::OnStatus() {
    // A step queued before the window closed has nothing left to do.
    if (FClosed) {
        return;
    }
    WriteLog(QStringLiteral("TOrderView.OnStatus()"), 0);
    WriteLogFmt(QStringLiteral("FStatus=%s"), {StatusName(FStatus)}, 0);
    // The page shown when this step was asked for: a request of the step that fails or is cancelled goes
    // back to it.
    const TStatus entered = FStatus;
    const TStatus askedFrom = FShownStatus;
    TakeRequestFault();
    try {
        const auto show = [this](const QString& AName, bool AWithOrder) {
            TOrderStepForm* form = Form(AName);
            if (AWithOrder) {
                form->SetOrder(FOrder.get());
            }
            ShowForm(form);
            return form;
        };
        switch (FStatus) {
            // The states that ask the chain go on from the window's loop once the answer is in.
            case TStatus::RequestDealerData:
                StartDealerData([this, entered, askedFrom](const std::exception_ptr& AError) {
                    EndRequestState(AError, entered, askedFrom, false);
                });
                break;
            case TStatus::RequestCountry:
                RequestCountry(entered, askedFrom);
                break;
            case TStatus::RequestDealers:
                RequestDealers(entered, askedFrom);
                break;
            case TStatus::CreateForms:
                CreateForms();
                SetStatus(FOrder ? TStatus::UserLogin : TStatus::SendOrder2);
                break;
            case TStatus::UserLogin:
                show(QStringLiteral("UserLoginView"), true);
                break;
            case TStatus::CustomizeOrder: {
                // The page asks the chain for its product's prices first; it shows once they are in.
                TOrderStepForm* form = Form(QStringLiteral("OrderCustomizeView"));
                form->StartOrder(FOrder.get(),
                                 [this, form, entered, askedFrom](const std::exception_ptr& AError) {
                                     if (AError) {
                                         StepFailed(AError, entered, askedFrom);
                                     } else {
                                         ShowForm(form);
                                     }
                                 });
                break;
            }
            case TStatus::OrderRelatedProductsAdvertisement:
                show(QStringLiteral("OrderRelatedProductsAdvertisementView"), false);
                break;
            case TStatus::OrderRelatedProducts:
                show(QStringLiteral("OrderRelatedProductsView"), true);
                break;
            case TStatus::OrderAt: {
                TOrderStepForm* form = DeliveryForm();
                form->SetOrder(FOrder.get());
                ShowForm(form);
                break;
            }
            case TStatus::OrderSumary:
                show(QStringLiteral("OrderSumaryView"), true);
                break;
            case TStatus::Agreement:
                show(QStringLiteral("OrderAgreementView"), false);
                break;
            case TStatus::RenderOrder: {
                TOrderStepForm* form = Form(QStringLiteral("OrderRenderView"));
                form->SetAlbum(FAlbum);
                form->SetOrder(FOrder.get());
                ShowForm(form);
                form->Render();
                break;
            }
            case TStatus::SendOrder:
                show(QStringLiteral("OrderSendView"), true);
                break;
            case TStatus::SendCompleted: {
                TOrderStepForm* form = Form(QStringLiteral("OrderTerminatedView"));
                form->SetOrder(FOrder.get());
                form->SetEnvelopeNumber(FOrder ? FOrder->EnvelopeNumber()
                                               : Form(QStringLiteral("OrderSendView"))->EnvelopeNumber());
                ShowForm(form);
                break;
            }
            case TStatus::SendOrder2: {
                TOrderStepForm* form = Form(QStringLiteral("OrderSendView"));
                form->SetOrder(nullptr);
                ShowForm(form);
                break;
            }
            case TStatus::SendCompleted2: {
                TOrderStepForm* form = Form(QStringLiteral("OrderTerminatedView"));
                form->SetOrder(nullptr);
                form->SetEnvelopeNumber(Form(QStringLiteral("OrderSendView"))->EnvelopeNumber());
                ShowForm(form);
                break;
            }
            case TStatus::Completed:
                Terminate();
                break;
            default:
                throw Exception(Format(QStringLiteral("TOrderAlbumDlg.OnStatus() Unknow status %s"),
                                       {StatusName(FStatus)}));
        }
        if (entered >= TStatus::UserLogin && entered < TStatus::Completed) {
            FShownStatus = entered;
        }
    } catch (...) {
        StepFailed(std::current_exception(), entered, askedFrom);
    }
}

void TOrderView::StepFailed(const std::exception_ptr& AError, TStatus AEntered, TStatus AAskedFrom) {
    if (TakeRequestFault()) {
        // Nothing entered is lost: back to the page the request was asked from, which keeps it; before
        // the first page there is nothing to go back to and the checkout ends.
        const bool back = AAskedFrom != TStatus::Null && AAskedFrom != AEntered;
        if (back) {
            SetStatus(AAskedFrom);
        }
        ShowCheckoutFault(AError, TCheckoutFault::Request,
                          QStringLiteral("TOrderView.") + StatusName(AEntered));
        if (!back) {
            Cancel();
        }
        return;
    }
    // A request ended by closing the window closes it without a word.
    if (!IsCancelled(AError)) {
        WriteLogException(AError);
        ShowPlainMessage(CheckoutErrorText(AError));
    }
    Cancel();
}

void TOrderView::EndRequestState(const std::exception_ptr& AError, TStatus AEntered, TStatus AAskedFrom,
                                 bool AMoveOnAnyway) {
    if (!AError || AMoveOnAnyway) {
        SetStatus(static_cast<TStatus>(static_cast<int>(AEntered) + 1));
    }
    if (AError) {
        StepFailed(AError, AEntered, AAskedFrom);
    }
}

void TOrderView::RequestCountry(TStatus AEntered, TStatus AAskedFrom) {
    StartCountries([this, AEntered, AAskedFrom](const std::exception_ptr& AError) {
        EndRequestState(AError, AEntered, AAskedFrom, false);
    });
}

void TOrderView::RequestDealers(TStatus AEntered, TStatus AAskedFrom) {
    MessageLbl()->setText(QStringLiteral("RequestDealers"));
    ProcessMessages();
    const int release = LargestDealerRelease(CatalogueManager->List<TDealer>());
    auto list = std::make_shared<QByteArray>();
    // Whatever happens, the machine goes on; a failure of the request reaches the step's error handling.
    StartRequest(QStringLiteral("Actualizando la lista de tiendas…"),
                 [list, release] { *list = RequestDealerList(release); },
                 [this, list, AEntered, AAskedFrom](std::exception_ptr AError) {
                     if (!AError) {
                         try {
                             MergeDealers(*list);
                         } catch (...) {
                             AError = std::current_exception();
                         }
                     }
                     EndRequestState(AError, AEntered, AAskedFrom, true);
                 });
}

void TOrderView::CreateForms() {
    for (const QString& name : StepFormNames()) {
        if (StepForm(name) != nullptr) {
            continue;
        }
        const auto factory = FFactories.find(name);
        if (factory == FFactories.end() || !factory->second) {
            continue;
        }
        TOrderStepForm* form = factory->second(this);
        form->setObjectName(name);
        form->hide();
    }
}

void TOrderView::Terminate() {
    TCustomOrderView::Terminate();
    auto* login = qobject_cast<TUserLoginView*>(StepForm(QStringLiteral("UserLoginView")));
    if (login == nullptr || !login->LoggedIn() || URLWebSiteLogin.isEmpty()) {
        return;
    }
    try {
        RemoveLoginPages();
        OpenAddress(ServeLoginPage(URLWebSiteLogin, login->EmailAddress(), login->PasswordText()),
                    SiteLoginFallbackText(URLWebSiteLogin));
    } catch (...) {
        WriteLogException();
    }
}

// --- The web site's login after an order ------------------------------------------------------------------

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
        const QByteArray folderName = QFile::encodeName(folder);
        struct stat info {};
        if (::mkdir(folderName.constData(), 0700) != 0 || ::lstat(folderName.constData(), &info) != 0 ||
            !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
            return false;
        }
        FFolder = folderName;
        FFile = QFile::encodeName(folder + QStringLiteral("/login.html"));
        const int fd = ::open(FFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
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
    std::thread FThread;
};

std::unique_ptr<TLoginPageServer>& LoginPageServer() {
    static std::unique_ptr<TLoginPageServer> server;
    return server;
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
    static bool stopAtExit = false;
    if (!stopAtExit && qApp != nullptr) {
        stopAtExit = true;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { StopLoginPage(); });
    }
    return LoginPageServer()->Address();
}

}  // namespace brv
