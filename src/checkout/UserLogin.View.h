// The login step of the checkout: the customer's e-mail address and password of the chain's web site. A
// login fetches the customer's data into the order and remembers the customer on this machine (one customer
// record); the password is kept, encrypted under the user's key, only when "Recordarme" is ticked.
//
// TUserLogin decides and talks to the services; TUserLoginView is its window, which runs the requests off the
// window's thread through the checkout window. Main thread only.
#pragma once

#include "checkout/CustomOrder.View.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace brv {

class TCustomer;

class TUserLogin {
public:
    // What the page shows first: the tick from bit 0 of CustomerFlags and, when ticked, the remembered user
    // name and password (empty when it cannot be decrypted here).
    struct TSetup {
        bool Remember = false;
        QString UserName;
        QString Password;
    };
    static TSetup Setup();

    // A login runs in three steps around its two requests, which run off the window's thread: Begin takes
    // the typed name and password and gives the login request; Accept takes its answer (refused: Message()
    // holds the service's text, nothing is stored and the login ends there); Finish takes the customer's
    // data asked for with the accepted session: the order gets them, the customer record is written and bit
    // 0 of CustomerFlags follows ARemember. A failing request leaves the order and the record as they were.
    TLoginRequest Begin(const TOrder& AOrder, const QString& AUserName, const QString& APassword);
    bool Accept(const TLoginAnswer& AAnswer);
    void Finish(TOrder& AOrder, const TCustomerData& AData, const QString& AUserName, const QString& APassword,
                bool ARemember);

    // The e-mail address of the last login, else the user name last taken.
    QString EmailAddress() const { return FEmailAddress.isEmpty() ? FUserName : FEmailAddress; }
    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& AValue) { FUserName = AValue; }
    const QString& Message() const { return FMessage; }
    bool LoggedIn() const { return FLoggedIn; }
    // The password was to be remembered, but this machine has no key store to keep it.
    bool PasswordNotRemembered() const { return FPasswordNotRemembered; }

private:
    void StoreCustomer(TOrder& AOrder, const QString& AUserName, const QString& APassword, bool ARemember);

    QString FUserName;
    QString FEmailAddress;
    QString FMessage;
    bool FLoggedIn = false;
    bool FPasswordNotRemembered = false;
};

class TUserLoginView : public TOrderStepForm {
    Q_OBJECT

public:
    explicit TUserLoginView(QWidget* AParent = nullptr);

    QString EmailAddress() const { return FModel.EmailAddress(); }
    // The text of the password box.
    QString PasswordText() const;
    bool LoggedIn() const { return FModel.LoggedIn(); }

    // "Continuar": logs in and moves the checkout on. Nothing while the page is locked.
    void OkBtnClick();
    // "Volver": ends the checkout.
    void CancelBtnClick();
    void RegisterUserBtnClick();
    void ForgotPasswordBtnClick();
    // The user-name box gained or lost the focus: a changed name drops the password that was filled in.
    void UserNameEnter();
    void UserNameExit();
    void FormShow() override;

    QLineEdit* UserName() const { return FUserName; }
    QLineEdit* Password() const { return FPassword; }
    QCheckBox* StoreCredentials() const { return FStoreCredentials; }
    QPushButton* OkBtn() const { return FOkBtn; }
    QPushButton* CancelBtn() const { return FCancelBtn; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    TUserLogin FModel;
    QLabel* FInfoLbl;
    QLineEdit* FUserName;
    QLineEdit* FPassword;
    QCheckBox* FStoreCredentials;
    QPushButton* FOkBtn;
    QPushButton* FCancelBtn;
    bool FActivated = false;
};

}  // namespace brv
