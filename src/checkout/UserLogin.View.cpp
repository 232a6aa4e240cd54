/*
 * Runs the login page of the checkout and the rules behind it. The window copies the typed name
 * and password, sends the login request, and on acceptance sends a second request for the
 * customer's data; only when both have been answered does Finish fill the order, write the
 * customer record and let the page move on. The model must go through Begin, Accept and Finish in
 * that order, since Finish relies on the session Accept took and clears nothing left by an earlier
 * attempt. The record, CustomerFlags and WebSessionID are shared with the rest of the program,
 * while the typed texts and answers travel by value or shared pointer.
 */
#include "checkout/UserLogin.View.h"

#include "catalog/Entities.h"
#include "dunmarro/ProtectKeys.h"
#include "dunmarro/maindefs.h"
#include "platform/desktop/Desktop.h"
#include "rtl/Format.h"
#include "skin/SkinInterface.h"
#include "zuvo/Order.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>

namespace brv {

namespace {

// Bits of CustomerFlags. The code here reads both but changes only the login bit; the address bit
// merely decides in StoreCustomer whether a stored address survives.
constexpr int RememberLoginFlag = 0x01;
constexpr int RememberAddressFlag = 0x02;

bool SameName(const QString& A, const QString& B) {
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// The customer hears that his password is not remembered at the first login that meets the missing key store,
// not at every login of the run.
bool FirstNoKeyStoreNotice() {
    // Holds the key store generation the customer was last told about. The exchange stores the new
    // one and compares the old in a single step: with generation 0 the first call gives true, the
    // second false, and a later change to 1 gives true once more.
    static std::atomic<int> toldFor{-1};
    const int store = ProtectKeyProviderGeneration();
    return toldFor.exchange(store) != store;
}

}  // namespace

// --- TUserLogin --------------------------------------------------------------------------------------------

TUserLogin::TSetup TUserLogin::Setup() {
    TSetup setup;
    setup.Remember = (CustomerFlags & RememberLoginFlag) != 0;
    if (setup.Remember) {
        // Record 1 is the one StoreCustomer looks up as well. Without it the boxes stay empty
        // although the tick is set.
        if (const TCustomer* customer = CatalogueManager->Find<TCustomer>(1)) {
            setup.UserName = customer->UserName();
            setup.Password = customer->Password();
        }
    }
    return setup;
}

TLoginRequest TUserLogin::Begin(const TOrder& AOrder, const QString& AUserName, const QString& APassword) {
    // Clears what an earlier attempt left, so that an old refusal or key store notice cannot show
    // up with this one. The login state itself is left alone.
    FUserName = AUserName;
    FEmailAddress.clear();
    FMessage.clear();
    FPasswordNotRemembered = false;
    TLoginRequest request;
    request.DealerNumber = AOrder.DealerNumber();
    request.UserName = AUserName;
    request.Password = APassword;
    request.Language = AOrder.CustomerLanguage();
    return request;
}

bool TUserLogin::Accept(const TLoginAnswer& AAnswer) {
    if (!AAnswer.Accepted) {
        // A refusal keeps the service's text for the window and leaves WebSessionID as it was.
        FMessage = AAnswer.Message;
        return false;
    }
    // The session is published before the customer's data have been asked for, so it stays set
    // even when that second request fails.
    WebSessionID = AAnswer.Session;
    return true;
}

void TUserLogin::Finish(TOrder& AOrder, const TCustomerData& AData, const QString& AUserName,
                        const QString& APassword, bool ARemember) {
    // The order must be filled first: StoreCustomer copies the address out of the order, not out
    // of AData.
    ApplyCustomerData(AData, AOrder);
    // From here the model's user name is the customer number, which EmailAddress() falls back on
    // when the data hold no address. The record below still gets the name as it was typed.
    FUserName = AData.Number;
    FEmailAddress = AData.EmailAddress;
    StoreCustomer(AOrder, AUserName, APassword, ARemember);
    FLoggedIn = true;
    // Toggles the bit only when it differs from the tick, so the settings are written only on a
    // change. With flags 3 and no tick, 3 ^ 1 gives 2: the login bit goes and the address bit
    // stays.
    if (((CustomerFlags & RememberLoginFlag) != 0) != ARemember) {
        CustomerFlags ^= RememberLoginFlag;
        SaveSettings();
    }
}

void TUserLogin::StoreCustomer(TOrder& AOrder, const QString& AUserName, const QString& APassword,
                               bool ARemember) {
    TCustomer* customer = CatalogueManager->Find<TCustomer>(1);
    // The remembered address stays only for the same customer who asked for it to be remembered.
    const bool keepAddress = customer != nullptr && SameName(customer->UserName(), AUserName) &&
                             (CustomerFlags & RememberAddressFlag) != 0 &&
                             (!customer->FirstName().isEmpty() || !customer->LastName().isEmpty() ||
                              !customer->AddressLine1().isEmpty() || !customer->PostalCode().isEmpty() ||
                              !customer->City().isEmpty() || !customer->StateOrProvince().isEmpty() ||
                              !customer->TelephoneNumber().isEmpty());
    // Owns a newly made record until this method ends; customer then points into it, otherwise to
    // the record that was found.
    std::unique_ptr<TCustomer> created;
    if (customer == nullptr) {
        created = std::make_unique<TCustomer>();
        customer = created.get();
    }
    // The name may be overwritten only now: keepAddress compares the old name with the typed one
    // and would match every time after this.
    customer->SetUserName(AUserName);
    // Without the tick the stored password is blanked, but the user name is still written.
    if (!ARemember) {
        customer->SetPassword(QString());
    } else if (!customer->SetPassword(APassword)) {
        // A password that cannot be kept does not fail the login; the flag lets the window tell
        // the customer afterwards.
        FPasswordNotRemembered = true;
        WriteLog(QStringLiteral("TUserLoginFrm: no hay almacén de claves; la contraseña no se recuerda"), 1);
    }
    // Another customer, an unset address bit or a wholly empty address takes the order's values,
    // so one customer's address does not stay under another's name.
    if (!keepAddress) {
        customer->SetFirstName(AOrder.CustomerFirstName());
        customer->SetLastName(AOrder.CustomerLastName());
        customer->SetAddressLine1(AOrder.CustomerAddressLine1());
        customer->SetCountryCode(AOrder.CustomerCountryCode());
        customer->SetPostalCode(AOrder.CustomerPostalCode());
        customer->SetCity(AOrder.CustomerCity());
        customer->SetStateOrProvince(AOrder.CustomerStateorProvince());
        customer->SetTelephoneNumber(AOrder.CustomerTelephoneNumber());
    }
    // An ID of 0 marks a record that has not been saved yet.
    if (customer->ID() == 0) {
        CatalogueManager->Save(customer);
    } else {
        CatalogueManager->Update(customer);
    }
}

// --- TUserLoginView ----------------------------------------------------------------------------------------

TUserLoginView::TUserLoginView(QWidget* AParent) : TOrderStepForm(AParent) {
    setObjectName(QStringLiteral("UserLoginView"));
    setWindowTitle(QStringLiteral("Identificación de usuario"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedWidth(460);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    FInfoLbl = new QLabel(
        QStringLiteral(
            "Escribe tu email y tu contraseña.\r\nSon los mismos con los que te registraste en la web."),
        panel);
    FInfoLbl->setObjectName(QStringLiteral("InfoLbl"));
    FInfoLbl->setWordWrap(true);
    grid->addWidget(FInfoLbl, 0, 0, 1, 3);
    auto* userLabel = new QLabel(QStringLiteral("Email"), panel);
    userLabel->setObjectName(QStringLiteral("UserNameLbl"));
    FUserName = new QLineEdit(panel);
    FUserName->setObjectName(QStringLiteral("UserName"));
    // The focus events of this box alone drive UserNameEnter and UserNameExit.
    FUserName->installEventFilter(this);
    grid->addWidget(userLabel, 1, 0);
    grid->addWidget(FUserName, 1, 1, 1, 2);
    auto* passwordLabel = new QLabel(QStringLiteral("Contraseña"), panel);
    passwordLabel->setObjectName(QStringLiteral("PasswordLbl"));
    FPassword = new QLineEdit(panel);
    FPassword->setObjectName(QStringLiteral("Password"));
    FPassword->setEchoMode(QLineEdit::Password);
    grid->addWidget(passwordLabel, 2, 0);
    grid->addWidget(FPassword, 2, 1, 1, 2);
    FStoreCredentials = new QCheckBox(QStringLiteral("Recordarme"), panel);
    FStoreCredentials->setObjectName(QStringLiteral("StoreCredentials"));
    FStoreCredentials->setChecked(true);
    grid->addWidget(FStoreCredentials, 3, 1, 1, 2);
    auto* newUser = new QLabel(QStringLiteral("¿Eres un nuevo usuario?"), panel);
    newUser->setObjectName(QStringLiteral("InfoLbl2"));
    auto* registerBtn = new QPushButton(QStringLiteral("Registrarme"), panel);
    registerBtn->setObjectName(QStringLiteral("RegisterUserBtn"));
    // Keeps the Enter key in a dialog from pressing this button in place of "Continuar".
    registerBtn->setAutoDefault(false);
    grid->addWidget(newUser, 4, 1);
    grid->addWidget(registerBtn, 4, 2);
    auto* forgot = new QLabel(QStringLiteral("¿Olvidaste la contraseña?"), panel);
    forgot->setObjectName(QStringLiteral("InfoLbl3"));
    auto* forgotBtn = new QPushButton(QStringLiteral("Recuperar"), panel);
    forgotBtn->setObjectName(QStringLiteral("ForgotPasswordBtn"));
    forgotBtn->setAutoDefault(false);
    grid->addWidget(forgot, 5, 1);
    grid->addWidget(forgotBtn, 5, 2);
    grid->setColumnStretch(1, 1);

    page->addStretch(1);
    page->addWidget(panel, 0, Qt::AlignHCenter);
    page->addStretch(1);
    const TNavPanel nav = MakeNavPanel(
        this, QStringLiteral("Continuar"), QStringLiteral("Volver"), [this] { OkBtnClick(); },
        [this] { CancelBtnClick(); });
    FOkBtn = nav.OkBtn;
    FCancelBtn = nav.CancelBtn;

    connect(registerBtn, &QPushButton::clicked, this, [this] { RegisterUserBtnClick(); });
    connect(forgotBtn, &QPushButton::clicked, this, [this] { ForgotPasswordBtnClick(); });

    // Set up once: the skin, then what the customer record remembers.
    if (!FActivated) {
        FActivated = true;
        if (SkinInterface != nullptr) {
            SkinInterface->Load(this);
        }
        // Clearing and filling come after the skin load, so texts the skin may put into the boxes
        // do not remain.
        FUserName->clear();
        FPassword->clear();
        const TUserLogin::TSetup setup = TUserLogin::Setup();
        FStoreCredentials->setChecked(setup.Remember);
        FUserName->setText(setup.UserName);
        FPassword->setText(setup.Password);
    }
}

QString TUserLoginView::PasswordText() const {
    return FPassword->text();
}

void TUserLoginView::FormShow() {
    // A box that already has the focus keeps it when the page is shown again.
    if (!FUserName->hasFocus() && !FPassword->hasFocus()) {
        // A remembered e-mail without its password: the cursor waits where the customer types.
        QLineEdit* first =
            !FUserName->text().isEmpty() && FPassword->text().isEmpty() ? FPassword : FUserName;
        first->setFocus();
    }
}

bool TUserLoginView::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == FUserName) {
        if (AEvent->type() == QEvent::FocusIn) {
            UserNameEnter();
        } else if (AEvent->type() == QEvent::FocusOut && FUserName->isEnabled()) {
            // Leaving the box by the user's own move; the lock of "Continuar" disabling the page moves the
            // focus too, and that must not drop the password about to be sent.
            UserNameExit();
        }
    }
    // The event is only observed here; the base class decides whether it goes on to the box.
    return TOrderStepForm::eventFilter(AWatched, AEvent);
}

void TUserLoginView::UserNameEnter() {
    // Takes the name at entry as the mark that UserNameExit compares with.
    FModel.SetUserName(FUserName->text());
}

void TUserLoginView::UserNameExit() {
    // A change of case alone keeps the password: "ANA" turned into "ana" leaves it, "eva" clears
    // it, since it belonged to another name.
    if (FUserName->text().compare(FModel.UserName(), Qt::CaseInsensitive) != 0) {
        FPassword->clear();
    }
}

void TUserLoginView::OkBtnClick() {
    if (LockCount() > 0 || Order() == nullptr) {
        return;
    }
    // What was typed when "Continuar" was pressed is what logs in, whatever the boxes hold meanwhile.
    const QString userName = FUserName->text();
    const QString password = FPassword->text();
    const bool remember = FStoreCredentials->isChecked();
    // Shared by the request, which writes it off the window's thread, and the step after it, which
    // reads it; it must outlive this method.
    auto answer = std::make_shared<TLoginAnswer>();
    // Begin runs here, while the capture is built, so the request works on its own copy and
    // touches neither the order nor the model.
    RunRequestStep(
        FOkBtn, true, QStringLiteral("Identificando…"),
        [answer, request = FModel.Begin(*Order(), userName, password)] { *answer = RequestLogin(request); },
        [this, answer, userName, password, remember] {
            if (!FModel.Accept(*answer)) {
                ShowPlainMessage(FModel.Message());
                // False keeps the customer on the page to try again.
                return false;
            }
            // The customer's data, under the lock still held: the page moves on once they are in.
            auto data = std::make_shared<TCustomerData>();
            // The session is copied out of the accepted answer, and this second request starts
            // only after Accept has agreed.
            RunRequestStep(
                FOkBtn, true, QStringLiteral("Leyendo los datos del cliente…"),
                [data, dealer = Order()->DealerNumber(), session = answer->Session] {
                    *data = RequestCustomerData(dealer, session);
                },
                [this, data, userName, password, remember] {
                    FModel.Finish(*Order(), *data, userName, password, remember);
                    // The order of the two tests matters: FirstNoKeyStoreNotice marks the notice
                    // as given by being called, so it may be asked only when there is something to
                    // tell.
                    if (FModel.PasswordNotRemembered() && FirstNoKeyStoreNotice()) {
                        ShowPlainMessage(
                            QStringLiteral("Este equipo no tiene un almacén de claves en el que guardar la "
                                           "contraseña: no se recordará y tendrá que escribirla la próxima "
                                           "vez."));
                    }
                    return true;
                });
            // The outer step does not move the page on; the inner one does so with its true.
            return false;
        });
}

void TUserLoginView::CancelBtnClick() {
    if (LockCount() > 0) {
        return;
    }
    // The lock makes further clicks on the page's buttons return at once while the host is
    // cancelling.
    Lock(FCancelBtn);
    if (TCustomOrderView* host = Host()) {
        host->Cancel();
    }
    UnLock();
}

void TUserLoginView::RegisterUserBtnClick() {
    if (LockCount() > 0) {
        return;
    }
    OpenAddress(Format(URLRegisterUser, {GetWebLanguageCode(UserLanguage)}));
}

void TUserLoginView::ForgotPasswordBtnClick() {
    if (LockCount() > 0) {
        return;
    }
    OpenAddress(Format(URLForgotPassword, {GetWebLanguageCode(UserLanguage)}));
}

}  // namespace brv
