// The login step against the chain peer: a login fills the order and remembers the customer, a refusal
// stores nothing, "Recordarme" decides whether the password is kept (encrypted), a machine without a key
// store still orders, a changed user name drops the filled-in password, a double click logs in once, and a
// failing request leaves the order as it was, and a slow login leaves the window answering until its time
// limit or a cancel ends it.
// labels: login
#include "CheckoutFixture.h"
#include "common/PressKeys.h"
#include "catalog/Entities.h"
#include "checkout/Order.View.h"
#include "checkout/UserLogin.View.h"
#include "core/HTTPUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Drives a real login page against a scripted peer and checks four things afterwards: the requests
// the peer received, the order, the Customers row and the texts shown. A test calls Start to set
// the accounts and faults, then Login, or NewPage when it needs to act on the page itself. The
// order lives as long as the test, while NewPage replaces the host and page, so a later page shows
// what an earlier login left behind. Requests run on after the click returns, so results are read
// after WaitForRequests or ProcessEvents.
class UserLogin : public TCheckoutTest {
protected:
    UserLogin() {
        // Googletest builds a new fixture object for each test, so every test starts with an empty
        // table and may count rows from zero or insert ID 1 itself.
        Sql(QStringLiteral("DELETE FROM Customers"));
        FOrder.SetDealerNumber(99);
        FOrder.SetCustomerLanguage(3082);
    }

    // Both accounts share this address and differ in number, mail and first name. The tests rely
    // on some of the values: "Calle Mayor 1" is what a replaced address must read, and City is the
    // field that one fault removes.
    static QJsonObject Customer(const QString& ANumber, const QString& AMail, const QString& AFirstName) {
        return QJsonObject{{"Number", ANumber},
                           {"EmailAddress", AMail},
                           {"FirstName", AFirstName},
                           {"LastName", "Núñez"},
                           {"AddressLine1", "Calle Mayor 1"},
                           {"City", "Madrid"},
                           {"StateOrProvince", "Madrid"},
                           {"PostalCode", "28013"},
                           {"CountryCode", "ES"},
                           {"TelephoneNumber", "600000000"},
                           {"TaxID", "T"}};
    }
    // AFaults makes the peer misbehave for a chosen resource, and ARefusal is the text it gives
    // for a login it turns down. Without arguments the peer answers normally, so a test names just
    // the part it changes. Loops call this again in each pass to change the faults.
    void Start(const QJsonArray& AFaults = {},
               const QString& ARefusal = QStringLiteral("Usuario o contraseña incorrectos")) {
        const QJsonArray accounts{QJsonObject{{"username", "ana@example.com"},
                                              {"password", "clave-ana"},
                                              {"session", "S-ANA"},
                                              {"customer", Customer("C-1", "ana@example.com", "Ana")}},
                                  QJsonObject{{"username", "luis@example.com"},
                                              {"password", "clave-luis"},
                                              {"session", "S-LUIS"},
                                              {"customer", Customer("C-2", "luis@example.com", "Luis")}}};
        StartPeer(QJsonObject{{"checkout", QJsonObject{{"accounts", accounts}, {"refusal", ARefusal}}},
                              {"faults", AFaults}});
    }
    // A login page shown by a recording host.
    TUserLoginView& NewPage() {
        // Assigning the new host destroys the previous one, so a page reference from an earlier
        // call must not be used after this line.
        FHost = std::make_unique<TRecordingHost>();
        auto* page = new TUserLoginView(FHost.get());
        // The order is handed over before the page is shown, so the page already has it when
        // ShowForm runs.
        page->SetOrder(&FOrder);
        FHost->ShowForm(page);
        return *page;
    }
    // Overwrites whatever the page had filled in from the stored customer, so the outcome depends
    // on the arguments and not on earlier logins. The click handler returns while the request is
    // still running. Without the wait, a check after this call would see the state before the
    // answer.
    TUserLoginView& Login(const QString& AUser, const QString& APassword, bool ARemember) {
        TUserLoginView& page = NewPage();
        page.UserName()->setText(AUser);
        page.Password()->setText(APassword);
        page.StoreCredentials()->setChecked(ARemember);
        page.OkBtnClick();
        WaitForRequests();
        return page;
    }
    // Reads the raw column and not the entity, so the test sees the bytes as stored. A NULL
    // password gives an empty array, which is what the isEmpty checks rely on.
    QByteArray StoredPassword() {
        return Scalar(QStringLiteral("SELECT password FROM Customers WHERE ID=1")).toByteArray();
    }

    // Declared before FHost on purpose of lifetime: members are destroyed in reverse order, so the
    // host goes first and the order the page points to is still alive.
    TOrder FOrder;
    std::unique_ptr<TRecordingHost> FHost;
};

TEST_F(UserLogin, ALoginFillsTheOrderRemembersTheCustomerAndMovesOn) {
    Start();
    TUserLoginView& page = Login(QStringLiteral("ana@example.com"), QStringLiteral("clave-ana"), true);
    EXPECT_EQ(FHost->Moves, QStringList{QStringLiteral("next")});
    EXPECT_EQ(WebSessionID, QStringLiteral("S-ANA"));
    EXPECT_EQ(FOrder.CustomerNumberPhotofinisher(), QStringLiteral("C-1"));
    EXPECT_EQ(FOrder.CustomerFirstName(), QStringLiteral("Ana"));
    EXPECT_EQ(page.EmailAddress(), QStringLiteral("ana@example.com"));
    EXPECT_TRUE(page.LoggedIn());
    // The login answer gives only the session. The customer's data comes from a second request,
    // which must carry that session, here S-ANA.
    const QJsonArray customer = Requests(QStringLiteral("WEBSRV050240"));
    ASSERT_EQ(customer.size(), 1);
    EXPECT_EQ(Field(customer[0], QStringLiteral("PHPSession")), QStringLiteral("S-ANA"));
    Restart();
    const TCustomer* record = Find<TCustomer>(1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->UserName(), QStringLiteral("ana@example.com"));
    // The entity gives back the readable password, while the raw column checked below must not
    // contain it. Together the two checks show that it was encrypted and can be decrypted again.
    EXPECT_EQ(record->Password(), QStringLiteral("clave-ana"));
    EXPECT_EQ(record->FirstName(), QStringLiteral("Ana"));
    EXPECT_FALSE(StoredPassword().contains("clave-ana")) << "kept encrypted";
    EXPECT_TRUE(ShownTexts().isEmpty());
}

TEST_F(UserLogin, RefusalsAndOtherCasesOfOkStoreNothing) {
    // The second case sends a session along with "ok" in lower case and is still refused, so the
    // comparison with OK is case-sensitive. In the third the answer's entities are decoded once:
    // &lt;b&gt;no&lt;/b&gt; is shown as the literal characters <b>no</b>.
    const struct {
        const char* Name;
        QJsonArray Faults;
        const char* Password;
        QString Message;
    } cases[] = {
        {"wrong password", {}, "otra", QStringLiteral("Usuario o contraseña incorrectos")},
        {"lower-case ok",
         QJsonArray{QJsonObject{
             {"route", "index.php"},
             {"resource", "WEBSRV210060"},
             {"action", "raw"},
             {"body", "<Login login=\"ok\"><PHPSession>S</PHPSession><message>casi</message></Login>"}}},
         "clave-ana", QStringLiteral("casi")},
        {"markup in the text",
         QJsonArray{
             QJsonObject{{"route", "index.php"},
                         {"resource", "WEBSRV210060"},
                         {"action", "raw"},
                         {"body", "<Login login=\"KO\"><message>&lt;b&gt;no&lt;/b&gt;</message></Login>"}}},
         "clave-ana", QStringLiteral("<b>no</b>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Messages pile up over the passes, so without this the second case would also see the
        // first one's text and fail the comparison with a one-element list.
        Shown.clear();
        Start(c.Faults);
        Login(QStringLiteral("ana@example.com"), QLatin1String(c.Password), true);
        EXPECT_EQ(ShownTexts(), QStringList{c.Message});
        EXPECT_TRUE(FHost->Moves.isEmpty());
        // A refusal stops the sequence after the login request, so the customer's data is never
        // asked for and there is nothing to put into the order or the table.
        EXPECT_TRUE(Requests(QStringLiteral("WEBSRV050240")).isEmpty());
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Customers")).toInt(), 0);
        EXPECT_EQ(FOrder.CustomerNumberPhotofinisher(), QString());
    }
}

TEST_F(UserLogin, TheServicesTextIsShownAsPlainText) {
    Start({}, QStringLiteral("<b>Cuenta bloqueada</b>"));
    // The label's format can be read only while the box exists, so the check runs inside the
    // script that answers it. The returned mrOk stands for the customer's answer.
    Script = [](QDialog& ADialog) {
        auto* task = qobject_cast<TTaskDialogEx*>(&ADialog);
        EXPECT_NE(task, nullptr);
        // EXPECT_NE lets the code run on, and ASSERT_NE cannot be used in a lambda that returns a
        // value, so the pointer is tested again before use.
        if (task != nullptr) {
            EXPECT_EQ(task->Label1()->textFormat(), Qt::PlainText);
        }
        return mrOk;
    };
    Login(QStringLiteral("ana@example.com"), QStringLiteral("mal"), true);
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("<b>Cuenta bloqueada</b>")});
}

TEST_F(UserLogin, RecordarmeDecidesWhetherThePasswordIsKept) {
    Start();
    Login(QStringLiteral("ana@example.com"), QStringLiteral("clave-ana"), false);
    // Bit 0 of CustomerFlags holds the tick. The mask leaves the other bits out of the check.
    EXPECT_EQ(CustomerFlags & 1, 0) << "the flag follows the tick";
    EXPECT_TRUE(StoredPassword().isEmpty()) << "no password without Recordarme";
    TUserLoginView& next = NewPage();
    EXPECT_FALSE(next.StoreCredentials()->isChecked());
    // Without the tick a new page offers neither name nor password, even though the name itself
    // stays in the table, as the end of this test shows.
    EXPECT_EQ(next.UserName()->text(), QString());
    EXPECT_EQ(next.Password()->text(), QString());

    Login(QStringLiteral("ana@example.com"), QStringLiteral("clave-ana"), true);
    EXPECT_EQ(CustomerFlags & 1, 1);
    EXPECT_FALSE(StoredPassword().isEmpty());
    TUserLoginView& again = NewPage();
    EXPECT_TRUE(again.StoreCredentials()->isChecked());
    EXPECT_EQ(again.UserName()->text(), QStringLiteral("ana@example.com"));
    EXPECT_EQ(again.Password()->text(), QStringLiteral("clave-ana"));

    // This login starts from a stored password, unlike the first one, so it shows that the column
    // is emptied and not merely left unwritten. The row and its user name stay.
    Login(QStringLiteral("ana@example.com"), QStringLiteral("clave-ana"), false);
    EXPECT_TRUE(StoredPassword().isEmpty()) << "unticking forgets the stored password";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT username FROM Customers WHERE ID=1")).toString(),
              QStringLiteral("ana@example.com"));
}

TEST_F(UserLogin, WithoutAKeyStoreTheOrderGoesOnAndTheCustomerIsToldOncePerRun) {
    Start();
    TTestKeyProvider none(false);
    // Has to be in place before the login, because the password is encrypted when the customer is
    // stored.
    SetProtectKeyProvider(&none);
    Login(QStringLiteral("ana@example.com"), QStringLiteral("clave-ana"), true);
    EXPECT_EQ(FHost->Moves, QStringList{QStringLiteral("next")});
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_TRUE(Shown[0].Text.contains(QStringLiteral("no se recordará")));
    // The tick was set, yet no password is written: without a key it is left out and not stored in
    // readable form. The user name is still kept.
    EXPECT_TRUE(StoredPassword().isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT username FROM Customers WHERE ID=1")).toString(),
              QStringLiteral("ana@example.com"));
    // The next login has the e-mail filled in and waits for the password.
    TUserLoginView& next = NewPage();
    EXPECT_EQ(next.UserName()->text(), QStringLiteral("ana@example.com"));
    EXPECT_EQ(next.focusWidget(), next.Password());
    // The next checkouts of the run log in without being told again.
    for (int order = 2; order <= 3; ++order) {
        // Login makes a new host each time, so Moves holds a single "next" per pass and does not
        // grow with the loop.
        Login(QStringLiteral("ana@example.com"), QStringLiteral("clave-ana"), true);
        EXPECT_EQ(FHost->Moves, QStringList{QStringLiteral("next")}) << order;
    }
    // Shown is not cleared in this test, so a count of one after three logins proves that the
    // later two added no message.
    EXPECT_EQ(Shown.size(), 1u);
    SetProtectKeyProvider(&Keys);
}

TEST_F(UserLogin, TheStoredAddressStaysOnlyForTheSameCustomerWhoAskedForIt) {
    Start();
    // The stored name differs from the login name in case only, so the row must count as the same
    // customer and keep its address. The address differs from the service's, which makes it
    // visible which of the two won.
    Sql(QStringLiteral(
        "INSERT INTO Customers (ID, username, FirstName, AddressLine1) VALUES (1, 'ANA@example.com', "
        "'Ana Guardada', 'Calle Vieja 2')"));
    Login(QStringLiteral("ana@example.com"), QStringLiteral("clave-ana"), true);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT AddressLine1 FROM Customers WHERE ID=1")).toString(),
              QStringLiteral("Calle Vieja 2"));
    EXPECT_EQ(FOrder.CustomerAddressLine1(), QStringLiteral("Calle Mayor 1"))
        << "the order has the service's";

    // Another customer takes over row 1 and adds no second row. Name and address are both
    // replaced, so the first customer's "Calle Vieja 2" does not end up under the second one's
    // name.
    Login(QStringLiteral("luis@example.com"), QStringLiteral("clave-luis"), true);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Customers")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT username FROM Customers WHERE ID=1")).toString(),
              QStringLiteral("luis@example.com"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT FirstName FROM Customers WHERE ID=1")).toString(),
              QStringLiteral("Luis"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT AddressLine1 FROM Customers WHERE ID=1")).toString(),
              QStringLiteral("Calle Mayor 1"));
}

TEST_F(UserLogin, AChangedUserNameDropsTheFilledInPassword) {
    Start();
    Login(QStringLiteral("ana@example.com"), QStringLiteral("clave-ana"), true);
    const struct {
        const char* Typed;
        bool Kept;
    } cases[] = {{"ANA@Example.com", true}, {"luis@example.com", false}};
    for (const auto& c : cases) {
        TUserLoginView& page = NewPage();
        // If nothing were filled in, the second case would pass without testing anything, so the
        // test stops here in that case.
        ASSERT_EQ(page.Password()->text(), QStringLiteral("clave-ana"));
        page.UserNameEnter();
        page.UserName()->setText(QLatin1String(c.Typed));
        page.UserNameExit();
        EXPECT_EQ(page.Password()->text().isEmpty(), !c.Kept) << c.Typed;
    }
    TUserLoginView& page = NewPage();
    // EmailAddress gives the name noted by UserNameEnter, not the text in the box. It is still
    // empty here although the box is already filled in.
    EXPECT_EQ(page.EmailAddress(), QString()) << "no name taken yet";
    page.UserNameEnter();
    EXPECT_EQ(page.EmailAddress(), QStringLiteral("ana@example.com"));
}

TEST_F(UserLogin, ADoubleClickLogsInOnce) {
    Start();
    TUserLoginView& page = NewPage();
    page.UserName()->setText(QStringLiteral("ana@example.com"));
    page.Password()->setText(QStringLiteral("clave-ana"));
    QPushButton* ok = page.OkBtn();
    ok->show();
    FHost->show();
    // The release must fall inside the button to count as a click, and the centre stays inside at
    // whatever size the layout gives it.
    const QPointF centre(ok->width() / 2.0, ok->height() / 2.0);
    // Two clicks queued as the window system queues them: the second arrives while the first runs.
    for (int i = 0; i < 2; ++i) {
        // postEvent takes ownership of the event, so it must be created with new and is not
        // deleted here.
        QCoreApplication::postEvent(
            ok, new QMouseEvent(QEvent::MouseButtonPress, centre, ok->mapToGlobal(centre), Qt::LeftButton,
                                Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            ok, new QMouseEvent(QEvent::MouseButtonRelease, centre, ok->mapToGlobal(centre), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier));
    }
    ProcessEvents();
    // The peer's own count is what shows that the second click sent nothing.
    EXPECT_EQ(Requests(QStringLiteral("WEBSRV210060")).size(), 1);
    EXPECT_EQ(FHost->Moves, QStringList{QStringLiteral("next")});
}

TEST_F(UserLogin, AFailingCustomerRequestLeavesTheOrderAndStoresNothing) {
    // The failures hit different stages: the customer request answered with status 500, a customer
    // answer that lacks City, and a login answer cut off in the middle of its tag. The first two
    // come after a successful login, when a session already exists.
    const QJsonArray faults[] = {
        {QJsonObject{{"route", "index.php"},
                     {"resource", "WEBSRV050240"},
                     {"action", "status"},
                     {"status", 500},
                     {"reason", "Internal Server Error"}}},
        {QJsonObject{{"route", "index.php"},
                     {"resource", "WEBSRV050240"},
                     {"action", "drop_field"},
                     {"field", "City"}}},
        {QJsonObject{
            {"route", "index.php"}, {"resource", "WEBSRV210060"}, {"action", "raw"}, {"body", "<Login"}}},
    };
    // Each is told in the customer's words, the technical text ("Error HTTP 500 - Internal Server Error",
    // "Field 'City' not found", a broken answer) going to the log.
    for (const QJsonArray& fault : faults) {
        Errors.clear();
        Shown.clear();
        Start(fault);
        // A marker value set anew in each pass. If the order were filled field by field while the
        // answer was being read, a missing City could leave it half changed; the marker must
        // survive.
        FOrder.SetCustomerFirstName(QStringLiteral("Antes"));
        TUserLoginView& page = Login(QStringLiteral("ana@example.com"), QStringLiteral("clave-ana"), true);
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(ShownTexts().size(), 1);
        EXPECT_TRUE(ShownTexts()[0].startsWith(QStringLiteral("No se ha podido consultar a la tienda")))
            << ShownTexts()[0].toStdString();
        EXPECT_EQ(FOrder.CustomerFirstName(), QStringLiteral("Antes"));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Customers")).toInt(), 0);
        EXPECT_TRUE(FHost->Moves.isEmpty());
        EXPECT_TRUE(page.isEnabled()) << "unlocked after the failure";
        EXPECT_TRUE(page.OkBtn()->isEnabled());
    }
}

TEST_F(UserLogin, VolverCancelsAndTheWebPagesOpenInTheUsersLanguage) {
    Start();
    TUserLoginView& page = NewPage();
    page.RegisterUserBtnClick();
    page.ForgotPasswordBtnClick();
    ASSERT_EQ(Opened.Opened.size(), 2u);
    // Only the end of the address is compared, because the part before it is not what this test is
    // about. The "/es/" is the language part.
    EXPECT_TRUE(Opened.Opened[0].endsWith(QStringLiteral("/es/index.php?resource=KRZM010040")));
    EXPECT_TRUE(Opened.Opened[1].endsWith(QStringLiteral("/es/index.php?resource=KRZM010062")));
    FHost->show();
    page.CancelBtnClick();
    EXPECT_EQ(FHost->result(), mrCancel);
}

// A login answer dripping one byte now and then: the request runs off the window's thread, so the window
// goes on answering and shows that it is busy; the total limit ends it, and "Cancelar" ends it at once.
TEST_F(UserLogin, ASlowLoginKeepsTheWindowAnsweringAndEndsByItsLimitOrCancel) {
    // At one byte every 0.3 s, 40 bytes take about 12 s. No single pause reaches any of the three
    // limits, so only the total of 2500 ms can end the request when nobody cancels.
    THTTPManager::SetTimeouts(2000, 1000, 2500);
    Start({QJsonObject{{"route", "index.php"},
                       {"resource", LoginResource},
                       {"action", "drip"},
                       {"bytes", 40},
                       {"seconds", 0.3}}});
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "limit");
        Errors.clear();
        TUserLoginView& page = NewPage();
        FHost->show();
        page.UserName()->setText(QStringLiteral("ana@example.com"));
        page.Password()->setText(QStringLiteral("clave-ana"));
        int ticks = 0;
        bool busyShown = false;
        // No event loop runs inside another while the request runs: the clock's ticks come from the loop
        // that runs here, at its level, and "Continuar" returns at once with the request still running.
        const int level = QThread::currentThread()->loopLevel();
        int deepest = level;
        QTimer clock;
        QObject::connect(&clock, &QTimer::timeout, [&] {
            ++ticks;
            // Each nested exec raises the level by one. Keeping the maximum means that a single
            // tick inside a nested loop is enough to fail the check below.
            deepest = std::max(deepest, QThread::currentThread()->loopLevel());
            // Latched, because the row is hidden again by the time the test can look at it after
            // the wait.
            busyShown = busyShown || FHost->BusyRow()->isVisible();
            // The sixth tick comes about 300 ms after the start, well before the limit. Comparing
            // with == makes the click happen once.
            if (cancel && ticks == 6) {
                FHost->BusyCancelBtn()->click();
            }
        });
        clock.start(50);
        QElapsedTimer timer;
        timer.start();
        page.OkBtnClick();
        EXPECT_TRUE(FHost->BusyRow()->isVisible()) << "the click waited for the request";
        WaitForRequests();
        EXPECT_EQ(deepest, level) << "a nested event loop ran while the request ran";
        const qint64 elapsed = timer.elapsed();
        clock.stop();
        EXPECT_TRUE(busyShown);
        EXPECT_FALSE(FHost->BusyRow()->isVisible());
        // Half of the ideal tick count is enough, which leaves room for a busy machine: after 2500
        // ms, 50 ticks would be ideal and 25 are required. A blocked window would give almost
        // none.
        EXPECT_GE(ticks, elapsed / 50 / 2) << "the window answered while the request ran";
        EXPECT_TRUE(FHost->Moves.isEmpty());
        EXPECT_TRUE(page.OkBtn()->isEnabled());
        // Told in the customer's words, the page as it was; the technical text goes to the log.
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(ShownTexts().size(), 1);
        if (cancel) {
            // 300 ms until the click plus 600 ms of slack makes 900 ms, far below the limit of
            // 2500 ms, so the cancel must have ended the request.
            EXPECT_LT(elapsed, 6 * 50 + 600);
            EXPECT_EQ(ShownTexts()[0],
                      QStringLiteral("Ha cancelado la consulta. No se ha perdido nada de lo que había escrito."));
        } else {
            // The lower bound allows 100 ms of timer inaccuracy under the limit of 2500 ms. The
            // upper one is well short of the 12 s that the whole answer would need.
            EXPECT_GE(elapsed, 2400);
            EXPECT_LT(elapsed, 5000);
            EXPECT_TRUE(ShownTexts()[0].startsWith(QStringLiteral("No se ha podido consultar a la tienda")))
                << ShownTexts()[0].toStdString();
        }
        EXPECT_EQ(page.UserName()->text(), QStringLiteral("ana@example.com"));
        EXPECT_EQ(page.Password()->text(), QStringLiteral("clave-ana"));
        Shown.clear();
    }
    // The limits are set through a static call and are not tied to this test's objects, so the
    // short ones would otherwise also apply to tests that run later.
    THTTPManager::SetTimeouts(30000, 60000);
}

// The box that gives the address to copy when no browser answers closes with Enter, as every message box
// does, though its text can be selected.
TEST_F(UserLogin, EnterClosesTheBoxWithTheAddressToCopy) {
    Start();
    TUserLoginView& page = NewPage();
    struct TNoBrowser : IShell {
        bool OpenURL(const QString&) override { return false; }
    } noBrowser;
    SetShell(&noBrowser);
    // Other scripts return an answer directly. Here the box really runs, because the key press
    // must travel through its own key handling to prove anything.
    Script = [](QDialog& ABox) { return ABox.exec(); };
    const int answer = testsupport::AnswerWithKey(Qt::Key_Return, [&] {
        page.findChild<QPushButton*>(QStringLiteral("RegisterUserBtn"))->click();
    });
    // Put back before the first ASSERT, which may leave the test early, since noBrowser is a local
    // and ends with it.
    SetShell(&Opened);
    ASSERT_EQ(ShownTexts().size(), 1);
    EXPECT_TRUE(ShownTexts()[0].startsWith(QStringLiteral("No se ha podido abrir el navegador")));
    EXPECT_EQ(answer, mrOk);
}

// A desktop where no browser answers: the web buttons say so and show the address to copy. Enter in the
// password box logs in; Escape asks before the checkout is left.
TEST_F(UserLogin, WithoutABrowserTheAddressShowsEnterLogsInAndEscapeAsks) {
    Start();
    TUserLoginView& page = NewPage();
    FHost->resize(800, 600);
    FHost->show();
    struct TNoBrowser : IShell {
        bool OpenURL(const QString&) override { return false; }
    } noBrowser;
    SetShell(&noBrowser);
    // Clicking the button found by its object name also tests that it is connected to its handler,
    // which calling RegisterUserBtnClick directly would not.
    page.findChild<QPushButton*>(QStringLiteral("RegisterUserBtn"))->click();
    page.findChild<QPushButton*>(QStringLiteral("ForgotPasswordBtn"))->click();
    SetShell(&Opened);
    ASSERT_EQ(ShownTexts().size(), 2);
    EXPECT_TRUE(ShownTexts()[0].contains(QStringLiteral("navegador"))) << ShownTexts()[0].toStdString();
    EXPECT_TRUE(ShownTexts()[0].contains(QStringLiteral("/es/index.php?resource=KRZM010040")));
    EXPECT_TRUE(ShownTexts()[1].contains(QStringLiteral("/es/index.php?resource=KRZM010062")));
    Shown.clear();

    // sendEvent delivers at once and does not take ownership, so the events can live on the stack,
    // unlike those given to postEvent.
    auto key = [](QWidget* AWidget, int AKey) {
        QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier);
        QApplication::sendEvent(AWidget, &press);
        QKeyEvent release(QEvent::KeyRelease, AKey, Qt::NoModifier);
        QApplication::sendEvent(AWidget, &release);
    };
    // Escape: the question, No keeps the checkout.
    key(page.Password(), Qt::Key_Escape);
    ASSERT_EQ(ShownTexts().size(), 1);
    EXPECT_EQ(ShownTexts()[0], QStringLiteral("¿Desea salir del pedido?"));
    EXPECT_TRUE(FHost->isVisible());
    // A result of 0 means that the dialog was not finished, so No leaves the host as it was and
    // the login below can use the same page.
    EXPECT_EQ(FHost->result(), 0);
    // Enter in the password box logs in.
    page.UserName()->setText(QStringLiteral("ana@example.com"));
    page.Password()->setText(QStringLiteral("clave-ana"));
    page.Password()->setFocus();
    key(page.Password(), Qt::Key_Return);
    WaitForRequests();
    // The recording host notes the move without leaving the page, so the same password box can
    // take the next Escape.
    EXPECT_EQ(FHost->Moves, QStringList{QStringLiteral("next")});
    // Escape answered Yes leaves the checkout.
    Answers.push_back(mrYes);
    key(page.Password(), Qt::Key_Escape);
    EXPECT_FALSE(FHost->isVisible());
    EXPECT_EQ(FHost->result(), int(mrCancel));
}

}  // namespace
}  // namespace brv
