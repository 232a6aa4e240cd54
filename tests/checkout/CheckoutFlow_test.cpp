// The online checkout's machine with stub step forms: the three requests and the forms made, the steps
// forwards and backwards with the states it passes over, a step form that is not shown cannot move it, the
// resumption of a pending batch, a failing step reported and the checkout cancelled, the order taking the
// dealer's data, envelope numbers given back on cancel, and the web site's login page after an order, served
// once from memory so that neither a completed order nor a kill leaves the password on disk.
// labels: checkoutflow
#include "CheckoutFixture.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Products.PaperSizes.h"
#include "checkout/LoginPageServer.h"
#include "checkout/Order.View.h"
#include "checkout/UserLogin.View.h"

#include "core/HTTPUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace brv {
namespace {

using TStatus = TOrderView::TStatus;

// A step form that records what the host gives it and moves the machine on request; like every page, it has
// a navigation panel whose OK moves on.
class TStubPage : public TOrderStepForm {
public:
    explicit TStubPage(QWidget* AParent) : TOrderStepForm(AParent) {
        new QVBoxLayout(this);
        MakeNavPanel(
            this, QStringLiteral("Continuar"), QStringLiteral("Volver"),
            [this] {
                ++OkClicked;
                Next();
            },
            [] {});
    }
    void SetOrder(TOrder* AOrder) override {
        TOrderStepForm::SetOrder(AOrder);
        ++OrderSet;
        if (FailOnOrder) {
            throw Exception(QStringLiteral("boom"));
        }
    }
    void SetAlbum(TAlbum* AAlbum) override { Album = AAlbum; }
    QString EnvelopeNumber() const override { return Envelope; }
    void SetEnvelopeNumber(const QString& AValue) override { Envelope = AValue; }
    void Render() override { ++Rendered; }
    void Next() { GoNext(); }
    void Previous() { GoPrevious(); }

    int OrderSet = 0;
    int Rendered = 0;
    int OkClicked = 0;
    bool FailOnOrder = false;
    TAlbum* Album = nullptr;
    QString Envelope;
};

class CheckoutFlow : public TCheckoutTest {
protected:
    CheckoutFlow() {
        Sql(QStringLiteral(
            "INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, Width, Height, PixelsPerInch, "
            "NumberOfPagesMin,"
            " NumberOfPagesMax, NumberOfPagesMul, QuantityMin, QuantityMax, QuantityMul, WorkType, "
            "ProcessPriority,"
            " Flags) VALUES (902, 'Libro', 400, 200, 4000, 2000, 254, 2, 40, 2, 1, 99, 1, 84, 5, 0)"));
        Sql(QStringLiteral(
            "INSERT INTO PaperSizes (ID, Name, HORZSIZE, VERTSIZE) VALUES (950, 'A4', 297, 210)"));
        Store = std::make_unique<TCustomAlbumStorage>(QDir(UserDataFolder).filePath(QStringLiteral("p.Qrv")));
        Store->Album()->SetID(902);
    }
    ~CheckoutFlow() override {
        View.reset();
        Store.reset();
    }

    QJsonObject Plan(const QJsonArray& AFaults = {}) {
        return QJsonObject{
            {"xml", QJsonObject{{"WEBSRV250230",
                                 "<Dealer><PriceCurrency>USD</PriceCurrency><TaxType>10</TaxType>"
                                 "<TaxDescription>IGIC</TaxDescription>"
                                 "<TaxIncludedFlag>false</TaxIncludedFlag></Dealer>"}}},
            {"packets", QJsonObject{{"WEBSRV050280", Packet({{"CountryCode", "string.uni"},
                                                             {"Name", "string.uni"},
                                                             {"PostalCodeMask", "string.uni"},
                                                             {"UE", "boolean"}},
                                                            {QJsonObject{{"CountryCode", "ES"},
                                                                         {"Name", "España"},
                                                                         {"PostalCodeMask", "00000"},
                                                                         {"UE", "true"}}})}}},
            {"dealers", QJsonArray{}},
            {"checkout", QJsonObject{}},
            {"faults", AFaults}};
    }

    // The window with stub forms (all twelve, or the program's form for the names in AReal).
    void Open(bool AWithProject = true, const QStringList& AReal = {}) {
        View = std::make_unique<TOrderView>();
        for (const QString& name : TOrderView::StepFormNames()) {
            if (!AReal.contains(name)) {
                View->SetStepFormFactory(
                    name, [](QWidget* AOwner) -> TOrderStepForm* { return new TStubPage(AOwner); });
            }
        }
        if (AWithProject) {
            View->SetProject(Store.get());
        } else {
            View->SetBatchFile(QStringLiteral("000042.b03"));
        }
        View->show();
        ProcessEvents();
    }
    TStubPage* Page(const QString& AName) { return dynamic_cast<TStubPage*>(View->StepForm(AName)); }
    TStubPage* Current() { return dynamic_cast<TStubPage*>(View->CurrentForm()); }
    void Next() {
        Current()->Next();
        ProcessEvents();
    }
    void Previous() {
        Current()->Previous();
        ProcessEvents();
    }

    std::unique_ptr<TCustomAlbumStorage> Store;
    std::unique_ptr<TOrderView> View;
};

TEST_F(CheckoutFlow, TheRequestsRunFirstAndTheOrderTakesTheDealersData) {
    StartPeer(Plan());
    Open();
    ASSERT_EQ(View->Status(), TStatus::UserLogin);
    const QJsonArray requests = Peer->Requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].toObject().value("resource").toString(), QStringLiteral("WEBSRV250230"));
    EXPECT_EQ(FieldNames(requests[0]), QStringList{QStringLiteral("DealerNumber")});
    EXPECT_EQ(requests[1].toObject().value("resource").toString(), QStringLiteral("WEBSRV050280"));
    EXPECT_EQ(requests[1].toObject().value("method").toString(), QStringLiteral("GET"));
    EXPECT_EQ(requests[2].toObject().value("route").toString(), QStringLiteral("Dealers"));
    for (const QString& name : TOrderView::StepFormNames()) {
        EXPECT_NE(View->StepForm(name), nullptr) << name.toStdString();
    }
    EXPECT_EQ(View->CurrentForm(), View->StepForm(QStringLiteral("UserLoginView")));
    TOrder* order = View->Order();
    EXPECT_EQ(order->PriceCurrency(), QStringLiteral("USD"));
    EXPECT_EQ(order->TaxDescription(), QStringLiteral("IGIC"));
    EXPECT_FALSE(order->TaxIncludedFlag());
    EXPECT_FLOAT_EQ(order->TaxType(), 10.0f);
    ASSERT_GT(order->Works().Count(), 0);
    EXPECT_FLOAT_EQ(order->Works().Get(0)->TaxType(), 10.0f) << "the works too";
}

TEST_F(CheckoutFlow, StepsSkipTheStatesThatAreNotShownInBothDirections) {
    StartPeer(Plan());
    Open();
    const std::pair<bool, TStatus> steps[] = {
        {true, TStatus::CustomizeOrder},  {true, TStatus::OrderAt},      {true, TStatus::OrderSumary},
        {true, TStatus::RenderOrder},     {false, TStatus::OrderSumary}, {false, TStatus::OrderAt},
        {false, TStatus::CustomizeOrder}, {true, TStatus::OrderAt},      {true, TStatus::OrderSumary},
        {true, TStatus::RenderOrder},     {true, TStatus::SendOrder},    {true, TStatus::SendCompleted}};
    for (const auto& [forward, expected] : steps) {
        forward ? Next() : Previous();
        EXPECT_EQ(View->Status(), expected) << TOrderView::StatusName(expected).toStdString();
    }
    EXPECT_EQ(Page(QStringLiteral("OrderRenderView"))->Rendered, 2);
    EXPECT_EQ(Page(QStringLiteral("OrderRenderView"))->Album, Store->Album());
    EXPECT_EQ(View->CurrentForm(), View->StepForm(QStringLiteral("OrderTerminatedView")));
    EXPECT_EQ(Page(QStringLiteral("OrderAgreementView"))->OrderSet, 0);
    EXPECT_EQ(Page(QStringLiteral("OrderRelatedProductsView"))->OrderSet, 0);
    // The completion page's button ends the checkout itself; without an album change it reads as Cancel.
    View->Terminate();
    EXPECT_EQ(View->result(), mrCancel);
    EXPECT_FALSE(View->isVisible());
}

TEST_F(CheckoutFlow, TheDeliveryPageFollowsTheShippingWork) {
    StartPeer(Plan());
    Open();
    Next();
    Next();
    EXPECT_EQ(View->CurrentForm(), View->StepForm(QStringLiteral("OrderAtShopView")));
    const std::pair<int, const char*> cases[] = {
        {8, "OrderAtPickPointView"}, {3, "OrderAtHomeView"}, {0, "OrderAtHomeView"}};
    for (const auto& [method, page] : cases) {
        Previous();
        View->Order()->AppendShippingWork()->SetShippingMethod(method);
        Next();
        EXPECT_EQ(View->CurrentForm(), View->StepForm(QLatin1String(page))) << method;
    }
}

TEST_F(CheckoutFlow, OnlyTheShownFormMovesTheMachine) {
    StartPeer(Plan());
    Open();
    Page(QStringLiteral("OrderCustomizeView"))->Next();
    Page(QStringLiteral("OrderSendView"))->Previous();
    ProcessEvents();
    EXPECT_EQ(View->Status(), TStatus::UserLogin);
    View->GoNext(nullptr);
    ProcessEvents();
    EXPECT_EQ(View->Status(), TStatus::UserLogin);
}

TEST_F(CheckoutFlow, AResumptionGoesStraightToTheSendPageAndCannotGoBack) {
    StartPeer(Plan());
    Open(false);
    EXPECT_EQ(Peer->Requests().size(), 3) << "the requests run for a resumption too";
    EXPECT_EQ(View->Order(), nullptr);
    ASSERT_EQ(View->Status(), TStatus::SendOrder2);
    EXPECT_EQ(View->BatchFile(), QStringLiteral("000042.b03"));
    Previous();
    EXPECT_EQ(View->Status(), TStatus::SendOrder2);
    Page(QStringLiteral("OrderSendView"))->Envelope = QStringLiteral("0000420099");
    Next();
    EXPECT_EQ(View->Status(), TStatus::SendCompleted2);
    EXPECT_EQ(Page(QStringLiteral("OrderTerminatedView"))->Envelope, QStringLiteral("0000420099"));
    Next();
    EXPECT_EQ(View->Status(), TStatus::Completed);
    EXPECT_FALSE(View->isVisible()) << "the last state ends the checkout";
}

TEST_F(CheckoutFlow, AFailingStepIsShownAndCancelsTheCheckout) {
    StartPeer(Plan());
    Open();
    Page(QStringLiteral("OrderCustomizeView"))->FailOnOrder = true;
    Next();
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("ERROR Exception boom.\nContacte con soporte")});
    EXPECT_EQ(View->result(), mrCancel);
    EXPECT_FALSE(View->isVisible());
}

// A request of the start that fails ends the checkout before any page: the customer reads in his own words
// that the chain could not be asked, that nothing was lost and what to do; the chain's technical text goes
// to the log only.
TEST_F(CheckoutFlow, AFailingRequestCancelsBeforeAnyForm) {
    const QString told = QStringLiteral(
        "No se ha podido consultar a la tienda: no ha respondido, o su respuesta no se entiende.\r\nNo se ha "
        "perdido nada de lo que había escrito.\r\nCompruebe su conexión a Internet y vuelva a intentarlo "
        "dentro "
        "de unos minutos.");
    const struct {
        const char* Name;
        QJsonObject Rule;
    } cases[] = {
        {"dealer data",
         {{"route", "index.php"},
          {"resource", "WEBSRV250230"},
          {"action", "status"},
          {"status", 500},
          {"reason", "Internal Server Error"}}},
        {"dealers", {{"route", "Dealers"}, {"action", "status"}, {"status", 502}, {"reason", "Bad Gateway"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Shown.clear();
        StartPeer(Plan(QJsonArray{c.Rule}));
        Open();
        EXPECT_EQ(ShownTexts(), QStringList{told});
        EXPECT_EQ(View->result(), mrCancel);
        EXPECT_EQ(View->CurrentForm(), nullptr);
    }
}

TEST_F(CheckoutFlow, AChangedAlbumOptionEndsWithExitCodeOne) {
    StartPeer(Plan());
    Open();
    TProductPaperSize* size = Find<TProductPaperSize>(950);
    View->SetPaperSize(size);
    EXPECT_EQ(View->ExitCode(), 1);
    EXPECT_EQ(View->result(), mrOk);
    EXPECT_EQ(Store->Album()->PaperSize(), 950);
}

TEST_F(CheckoutFlow, UnlockingMoreThanLockedIsAnError) {
    StartPeer(Plan());
    Open();
    View->Lock();
    View->Lock();
    EXPECT_FALSE(View->isEnabled());
    View->UnLock();
    EXPECT_FALSE(View->isEnabled());
    View->UnLock();
    EXPECT_TRUE(View->isEnabled());
    try {
        View->UnLock();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unlock logical error"));
    }
}

// A checkout request never runs on the window's thread: not through the window's busy row, and not from a page
// shown on its own, which has no window to ask; either way the work's failure comes back to the caller.
TEST_F(CheckoutFlow, ARequestRunsOffTheWindowsThreadWithOrWithoutItsWindow) {
    StartPeer(Plan());
    Open();
    TStubPage hosted(View.get());
    TStubPage alone(nullptr);
    for (TStubPage* page : {&hosted, &alone}) {
        SCOPED_TRACE(page == &alone ? "a page on its own" : "a page of the window");
        QThread* ranOn = nullptr;
        bool done = false;
        StartCheckoutRequest(page, QStringLiteral("Consultando…"), [&ranOn] { ranOn = QThread::currentThread(); },
                             [&done](const std::exception_ptr& AError) { done = !AError; });
        WaitForRequests();
        EXPECT_TRUE(done);
        EXPECT_NE(ranOn, nullptr);
        EXPECT_NE(ranOn, QThread::currentThread());
        std::exception_ptr error;
        StartCheckoutRequest(page, QStringLiteral("Consultando…"), [] { throw EAbort(QStringLiteral("cancelada")); },
                             [&error](const std::exception_ptr& AError) { error = AError; });
        WaitForRequests();
        ASSERT_TRUE(error);
        EXPECT_THROW(std::rethrow_exception(error), EAbort);
    }
}

TEST_F(CheckoutFlow, EnvelopeNumbersTakenAndNotUsedAreGivenBackOnCancel) {
    StartPeer(Plan());
    Open();
    const QString unused = View->EnvelopeNumbers().Request(99);
    const QString used = View->EnvelopeNumbers().Request(99);
    View->EnvelopeNumbers().Consume(used);
    View->Cancel();
    WaitForRequests();
    const QJsonArray releases = Requests(QStringLiteral("WEBSRV050235"));
    ASSERT_EQ(releases.size(), 1);
    EXPECT_EQ(Field(releases[0], QStringLiteral("ReusableNumber")), unused);
    View->Cancel();
    WaitForRequests();
    EXPECT_EQ(Requests(QStringLiteral("WEBSRV050235")).size(), 1);
}

// --- The web site's login page -----------------------------------------------------------------------------

TEST(LoginPage, ValuesAreEscapedForHTML) {
    const QString html = LoginPageHTML(QStringLiteral("https://www.brevane.example/users/login"),
                                       QStringLiteral("a\"b@x.es"), QStringLiteral("<p>&'\"{password}"));
    EXPECT_TRUE(html.contains(QStringLiteral("name=\"email\" value=\"a&quot;b@x.es\"")));
    EXPECT_TRUE(
        html.contains(QStringLiteral("name=\"password\" value=\"&lt;p&gt;&amp;&#39;&quot;{password}\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("action=\"https://www.brevane.example/users/login\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("<input type=\"submit\" value=\"enviar\">\r\n")));
    EXPECT_TRUE(html.contains(QStringLiteral("getElementById(\"myForm\").submit()")));
}

// The files under AFolder, at any depth, that hold ASecret in UTF-8 or in UTF-16, joined by blanks.
std::string FilesHolding(const QString& AFolder, const QString& ASecret) {
    QByteArray utf16;
    for (const QChar c : ASecret) {
        utf16.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    }
    QStringList found;
    QDirIterator files(AFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (bytes.contains(ASecret.toUtf8()) || bytes.contains(utf16)) {
                found << file.fileName();
            }
        }
    }
    return found.join(QLatin1Char(' ')).toStdString();
}

const QString SitePassword = QStringLiteral("Clave-Secreta-4711");
const QString SiteLogin = QStringLiteral("https://www.brevane.example/users/login");

// The login page's own address, which the file handed to the browser leads to; empty when what was handed
// over is no such file.
QString PageAddressIn(const QString& AOpened) {
    const QUrl url(AOpened);
    QFile file(url.toLocalFile());
    if (!url.isLocalFile() || !file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    static const QRegularExpression link(QStringLiteral("url=(http://127\\.0\\.0\\.1:[0-9]+/[0-9a-f]+)\""));
    return link.match(QString::fromUtf8(file.readAll())).captured(1);
}

// The mode bits and owner of a file or folder as it stands (a link is not followed); mode 0 when missing.
std::pair<unsigned, uid_t> ModeAndOwner(const QString& APath) {
    struct stat info {};
    if (::lstat(QFile::encodeName(APath).constData(), &info) != 0) {
        return {0u, 0};
    }
    return {static_cast<unsigned>(info.st_mode), info.st_uid};
}

class ServedLoginPage : public ::testing::Test {
protected:
    ServedLoginPage() { UserDataFolder = FRoot.filePath(QStringLiteral("user")); }
    ~ServedLoginPage() override {
        StopLoginPage();
        UserDataFolder.clear();
    }

private:
    QTemporaryDir FRoot;
};

TEST_F(ServedLoginPage, IsServedOnceFromMemoryOnly) {
    const QString address = PageAddressIn(
        ServeLoginPage(SiteLogin, QStringLiteral("ana@example.com"), QStringLiteral("<secreto>")));
    const QUrl url(address);
    EXPECT_EQ(url.scheme(), QStringLiteral("http"));
    EXPECT_EQ(url.host(), QStringLiteral("127.0.0.1"));
    EXPECT_GE(url.path().size(), 17) << "a token no other program can guess";
    TBytesStream page;
    QUrl other = url;
    other.setPath(QStringLiteral("/guess"));
    EXPECT_EQ(HTTPGet(other.toString(), page), 404);
    EXPECT_FALSE(page.Bytes().contains("secreto"));
    EXPECT_EQ(HTTPGet(address, page), 200);
    EXPECT_TRUE(page.Bytes().contains("name=\"password\" value=\"&lt;secreto&gt;\""));
    EXPECT_THROW(HTTPGet(address, page), EHTTPTransportError) << "served once";

    // Not fetched in time: gone, with the file that leads to it.
    const QString opened = ServeLoginPage(SiteLogin, QString(), QString(), 200);
    const QString late = PageAddressIn(opened);
    ASSERT_FALSE(late.isEmpty());
    QThread::msleep(600);
    EXPECT_THROW(HTTPGet(late, page), EHTTPTransportError);
    EXPECT_FALSE(QFileInfo::exists(QUrl(opened).toLocalFile()));
    EXPECT_THROW(
        ServeLoginPage(QStringLiteral("http://www.brevane.example/users/login"), QString(), QString()),
        EHTTPInsecureURL);
}

// What the browser is handed stands on a command line that every user of the machine can read: it names a
// file that only this user can read, in a folder only this user can enter, and the file holds nothing but
// the page's address with its one-time token. The file goes as soon as the page has been fetched, and a start
// removes what a run left.
TEST_F(ServedLoginPage, OnlyThisUserCanReachThePage) {
    const QString opened = ServeLoginPage(SiteLogin, QStringLiteral("ana@example.com"), SitePassword);
    const QUrl url(opened);
    ASSERT_TRUE(url.isLocalFile()) << opened.toStdString();
    const QString file = url.toLocalFile();
    const QString folder = QFileInfo(file).path();
    EXPECT_TRUE(folder.startsWith(UserDataFolder + QLatin1Char('/'))) << folder.toStdString();
    const auto [fileMode, fileOwner] = ModeAndOwner(file);
    EXPECT_TRUE(S_ISREG(fileMode));
    EXPECT_EQ(fileMode & 07777, 0600u);
    EXPECT_EQ(fileOwner, ::geteuid());
    const auto [folderMode, folderOwner] = ModeAndOwner(folder);
    EXPECT_TRUE(S_ISDIR(folderMode));
    EXPECT_EQ(folderMode & 07777, 0700u);
    EXPECT_EQ(folderOwner, ::geteuid());
    EXPECT_EQ(FilesHolding(UserDataFolder, SitePassword), "");

    const QString address = PageAddressIn(opened);
    ASSERT_FALSE(address.isEmpty());
    EXPECT_FALSE(opened.contains(QUrl(address).path().mid(1))) << "the token is handed over in the file only";
    TBytesStream page;
    ASSERT_EQ(HTTPGet(address, page), 200);
    EXPECT_TRUE(page.Bytes().contains("value=\"" + SitePassword.toUtf8() + "\""));
    EXPECT_FALSE(QFileInfo::exists(file)) << "the file goes once the page was fetched";

    ServeLoginPage(SiteLogin, QString(), QString());
    ASSERT_TRUE(QFileInfo::exists(file));
    RemoveLoginPages();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// Connections that stay idle, or ask for another page, neither hold the page up nor get it: the browser's
// request is answered at once.
TEST_F(ServedLoginPage, OtherConnectionsNeitherStallNorTakeThePage) {
    const QString address =
        PageAddressIn(ServeLoginPage(SiteLogin, QStringLiteral("ana@example.com"), SitePassword));
    ASSERT_FALSE(address.isEmpty());
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    peer.sin_port = htons(static_cast<uint16_t>(QUrl(address).port()));
    std::vector<int> others;
    for (int i = 0; i < 9; ++i) {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer), 0);
        others.push_back(socket);
    }
    // The last one asks, a byte at a time, for a page that is not there.
    const QByteArray guess = "GET /guess HTTP/1.1\r\n";
    ASSERT_EQ(::send(others.back(), guess.constData(), 5, MSG_NOSIGNAL), 5);
    QThread::msleep(100);
    QElapsedTimer timer;
    timer.start();
    TBytesStream page;
    EXPECT_EQ(HTTPGet(address, page), 200);
    EXPECT_LT(timer.elapsed(), 1000) << "the page waited for the other connections";
    EXPECT_TRUE(page.Bytes().contains("value=\"" + SitePassword.toUtf8() + "\""));
    for (const int socket : others) {
        char buffer[256];
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        EXPECT_TRUE(count <= 0 || !QByteArray(buffer, count).contains(SitePassword.toUtf8()));
        ::close(socket);
    }
}

// An order completed up to the web site's login: the checkout's last step opens the page.
class CompletedOrder : public CheckoutFlow {
protected:
    void StartWith(const QString& APassword) {
        QJsonObject plan = Plan();
        plan["checkout"] = QJsonObject{
            {"accounts",
             QJsonArray{QJsonObject{
                 {"username", "ana@example.com"},
                 {"password", APassword},
                 {"session", "S-1"},
                 {"customer", QJsonObject{{"Number", "C-1"}, {"EmailAddress", "ana@example.com"}}}}}}};
        StartPeer(plan);
    }
    // Logs in with APassword and ends the checkout; the address opened.
    QString Complete(const QString& APassword = SitePassword) {
        if (!Peer) {
            StartWith(APassword);
        }
        DebugLevel = 0;  // every debug copy written too
        Open(true, {QStringLiteral("UserLoginView")});
        auto* login = qobject_cast<TUserLoginView*>(View->StepForm(QStringLiteral("UserLoginView")));
        login->UserName()->setText(QStringLiteral("ana@example.com"));
        login->Password()->setText(APassword);
        login->OkBtnClick();
        ProcessEvents();
        EXPECT_EQ(View->Status(), TStatus::CustomizeOrder);
        URLWebSiteLogin = QStringLiteral("https://www.brevane.example/users/login");
        View->Terminate();
        EXPECT_EQ(Opened.Opened.size(), 1u);
        return Opened.Opened.empty() ? QString() : Opened.Opened.front();
    }
};

TEST_F(CompletedOrder, LeavesNoPasswordOnDisk) {
    const QString address = PageAddressIn(Complete());
    EXPECT_EQ(FilesHolding(QFileInfo(UserDataFolder).path(), SitePassword), "");
    TBytesStream page;
    ASSERT_EQ(HTTPGet(address, page), 200);
    EXPECT_TRUE(page.Bytes().contains("value=\"" + SitePassword.toUtf8() + "\""));
    EXPECT_TRUE(page.Bytes().contains("value=\"ana@example.com\""));
    EXPECT_EQ(FilesHolding(QFileInfo(UserDataFolder).path(), SitePassword), "");
}

// The child of the kill test: completes an order, says where its folders are and waits to be killed.
TEST_F(CompletedOrder, DISABLED_WaitsToBeKilled) {
    Complete();
    std::printf("READY %s\n", QFileInfo(UserDataFolder).path().toLocal8Bit().constData());
    std::fflush(stdout);
    for (;;) {
        ProcessEvents();
        QThread::msleep(50);
    }
}

TEST(CompletedOrderKilled, LeavesNoPasswordOnDisk) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=CompletedOrder.DISABLED_WaitsToBeKilled")});
    QString folder;
    while (folder.isEmpty() && child.waitForReadyRead(30000)) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("READY ")) {
                folder = QString::fromLocal8Bit(line.mid(6));
            }
        }
    }
    ASSERT_FALSE(folder.isEmpty()) << "the child did not complete its order";
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    child.waitForFinished(10000);
    ASSERT_TRUE(QFileInfo(folder + QStringLiteral("/user")).isDir());
    EXPECT_EQ(FilesHolding(folder, SitePassword), "");
    QDir(folder).removeRecursively();
}

TEST_F(CompletedOrder, TheEndOpensTheSiteLoginOnlyAfterALogin) {
    StartWith(QStringLiteral("p\"<&"));
    Open(true, {QStringLiteral("UserLoginView")});
    View->Terminate();
    EXPECT_TRUE(Opened.Opened.empty()) << "no login in this checkout";

    const QString address = PageAddressIn(Complete(QStringLiteral("p\"<&")));
    TBytesStream page;
    ASSERT_EQ(HTTPGet(address, page), 200);
    EXPECT_TRUE(page.Bytes().contains("value=\"p&quot;&lt;&amp;\""));
    EXPECT_TRUE(page.Bytes().contains("action=\"https://www.brevane.example/users/login\""));
}

// A key pressed and let go on AWidget, as the keyboard does.
void PressKey(QWidget* AWidget, int AKey) {
    QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier);
    QApplication::sendEvent(AWidget, &press);
    QKeyEvent release(QEvent::KeyRelease, AKey, Qt::NoModifier);
    QApplication::sendEvent(AWidget, &release);
}

// The customer goes through the checkout with Enter alone: at the login Enter in the password box logs in
// (the chain sees the request), on each page after it Enter does what the page's default button does, and on
// the completion page it ends the checkout as "Finalizar" does.
TEST_F(CompletedOrder, EnterPressesTheDefaultButtonOfEachPage) {
    StartWith(SitePassword);
    Open(true, {QStringLiteral("UserLoginView"), QStringLiteral("OrderTerminatedView")});
    View->activateWindow();
    auto* login = qobject_cast<TUserLoginView*>(View->StepForm(QStringLiteral("UserLoginView")));
    // Typed as the customer does: the e-mail, then the password in its own box.
    login->UserName()->setText(QStringLiteral("ana@example.com"));
    login->Password()->setFocus();
    login->Password()->setText(SitePassword);
    PressKey(login->Password(), Qt::Key_Return);
    ProcessEvents();
    EXPECT_EQ(Requests(LoginResource).size(), 1) << "Enter at the login sends the login";
    ASSERT_EQ(View->Status(), TStatus::CustomizeOrder) << ShownTexts().join(QLatin1Char('|')).toStdString();
    const TStatus pages[] = {TStatus::OrderAt, TStatus::OrderSumary, TStatus::RenderOrder, TStatus::SendOrder,
                             TStatus::SendCompleted};
    for (const TStatus expected : pages) {
        TStubPage* page = Current();
        ASSERT_NE(page, nullptr);
        PressKey(page, Qt::Key_Return);
        ProcessEvents();
        EXPECT_EQ(page->OkClicked, 1) << page->objectName().toStdString();
        ASSERT_EQ(View->Status(), expected) << TOrderView::StatusName(expected).toStdString();
    }
    PressKey(View->CurrentForm(), Qt::Key_Return);
    ProcessEvents();
    EXPECT_FALSE(View->isVisible()) << "Enter on the completion page ends the checkout";
}

// After the send the order is at the lab: Escape on the completion page asks nothing and closes the checkout
// as "Finalizar" does, the web site's login opened.
TEST_F(CompletedOrder, EscapeAfterTheSendClosesAsFinalizar) {
    StartWith(SitePassword);
    Open(true, {QStringLiteral("UserLoginView"), QStringLiteral("OrderTerminatedView")});
    auto* login = qobject_cast<TUserLoginView*>(View->StepForm(QStringLiteral("UserLoginView")));
    login->UserName()->setText(QStringLiteral("ana@example.com"));
    login->Password()->setText(SitePassword);
    login->OkBtnClick();
    ProcessEvents();
    while (View->Status() != TStatus::SendCompleted && Current() != nullptr) {
        Next();
    }
    ASSERT_EQ(View->Status(), TStatus::SendCompleted);
    URLWebSiteLogin = QStringLiteral("https://www.brevane.example/users/login");
    PressKey(View->CurrentForm(), Qt::Key_Escape);
    ProcessEvents();
    EXPECT_EQ(ShownTexts(), QStringList()) << "no question after the send";
    EXPECT_FALSE(View->isVisible());
    EXPECT_EQ(Opened.Opened.size(), 1u) << "the web site's login, as after Finalizar";
}

// "Cancelar" while the customisation page asks the chain for its prices: the checkout goes back to the login
// the request was asked from, with the e-mail and password still there, and says that the query was
// cancelled; Continuar then asks again and goes on.
TEST_F(CompletedOrder, CancellingARequestGoesBackToThePageItWasAskedFrom) {
    Sql(QStringLiteral("INSERT INTO ERPMaterials (ID, ITEMID, ITEMNAME) VALUES (9420, 'LIBRO', 'Libro')"));
    Sql(
        QStringLiteral("INSERT INTO LocalProductCodes (ID, Product, SequenceNumber, LocalProductCode, "
                       "LocalProductDescription, ERPMaterial, ITEMID, Flags) VALUES (9021, 902, 1, 'LIBRO', "
                       "'Libro', 9420, 'LIBRO', 1)"));
    QJsonObject plan = Plan(QJsonArray{Drip(QStringLiteral("PriceMatrix"), QString(), 1)});
    plan["checkout"] =
        QJsonObject{{"accounts", QJsonArray{QJsonObject{{"username", "ana@example.com"},
                                                        {"password", SitePassword},
                                                        {"session", "S-1"},
                                                        {"customer", QJsonObject{{"Number", "C-1"}}}}}}};
    plan["prices"] = QJsonObject{{"LIBRO", QJsonArray{QJsonArray{1, 250000, 1}}}};
    StartPeer(plan);
    Open(true, {QStringLiteral("UserLoginView"), QStringLiteral("OrderCustomizeView")});
    auto* login = qobject_cast<TUserLoginView*>(View->StepForm(QStringLiteral("UserLoginView")));
    login->UserName()->setText(QStringLiteral("ana@example.com"));
    login->Password()->setText(SitePassword);
    THTTPManager::SetTimeouts(2000, 1000, kCancelledRequestLimitMs);
    bool busyShown = false;
    QTimer cancel;
    cancel.setSingleShot(true);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        busyShown = View->BusyRow()->isVisible();
        View->BusyCancelBtn()->click();
    });
    cancel.start(300);
    login->OkBtnClick();
    ProcessEvents();
    ProcessEvents();
    THTTPManager::SetTimeouts(30000, 60000);
    EXPECT_TRUE(busyShown);
    ASSERT_TRUE(View->isVisible()) << "the checkout goes on";
    EXPECT_EQ(View->Status(), TStatus::UserLogin);
    EXPECT_EQ(View->CurrentForm(), login);
    EXPECT_EQ(login->UserName()->text(), QStringLiteral("ana@example.com"));
    EXPECT_EQ(login->Password()->text(), SitePassword);
    ASSERT_EQ(ShownTexts().size(), 1);
    EXPECT_TRUE(ShownTexts()[0].startsWith(QStringLiteral("Ha cancelado la consulta.")))
        << ShownTexts()[0].toStdString();
    // Asked again, the prices come and the customisation page shows.
    login->OkBtnClick();
    ProcessEvents();
    EXPECT_EQ(View->Status(), TStatus::CustomizeOrder);
    EXPECT_EQ(View->CurrentForm(), View->StepForm(QStringLiteral("OrderCustomizeView")));
}

// "Finalizar" on a desktop where no browser answers: the page that logs the customer into the web site is for
// one use and goes soon, so the customer is not asked to copy its address; he reads that the order is done
// and the site's own address, which goes on answering.
TEST_F(CompletedOrder, WithoutABrowserTheCustomerIsToldWordsThatStayTrue) {
    struct TNoBrowser : IShell {
        bool OpenURL(const QString& AURL) override {
            Asked << AURL;
            return false;
        }
        QStringList Asked;
    } noBrowser;
    StartWith(SitePassword);
    Open(true, {QStringLiteral("UserLoginView")});
    auto* login = qobject_cast<TUserLoginView*>(View->StepForm(QStringLiteral("UserLoginView")));
    login->UserName()->setText(QStringLiteral("ana@example.com"));
    login->Password()->setText(SitePassword);
    login->OkBtnClick();
    ProcessEvents();
    URLWebSiteLogin = QStringLiteral("https://www.brevane.example/users/login");
    SetShell(&noBrowser);
    View->Terminate();
    SetShell(&Opened);
    ASSERT_EQ(noBrowser.Asked.size(), 1);
    ASSERT_EQ(ShownTexts().size(), 1);
    const QString text = ShownTexts().front();
    EXPECT_FALSE(text.contains(noBrowser.Asked.front())) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("127.0.0.1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Copie"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("https://www.brevane.example"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("pedido está hecho"))) << text.toStdString();
}

}  // namespace
}  // namespace brv
