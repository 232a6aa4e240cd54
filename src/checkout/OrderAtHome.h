// The delivery step for shipping to the customer's home: the address, checked and written into the order's
// shipping work with the price the chain asks for it, and an envelope number of the order's dealer.
//
// Main thread only.
#pragma once

#include "checkout/OrderAt.Common.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace brv {

class TShippingWork;

class TOrderAtHomeView : public TOrderAtView {
    Q_OBJECT

public:
    explicit TOrderAtHomeView(QWidget* AParent = nullptr);
    ~TOrderAtHomeView() override;

    // Loads the order: the address of its shipping work, else the customer's (or the remembered one).
    void SetOrder(TOrder* AOrder) override;
    void FormShow() override;

    // Continue: an envelope number, the check, the shipping work with its price, the remembered address.
    void OkBtnClick();
    void CancelBtnClick();
    // Empties the form (the order is not touched).
    void ClearDataButtonClick();
    // The province of the typed postal code, or the error "El Código Postal introducido no es correcto".
    void PostalCodeFieldExit();
    void OrderAtShopClick();
    void OrderAtPickPointClick();

    // The page's steps, as the Continue runs them: those that ask the chain start their requests with
    // AStart, AThen following, and answer whether the checkout moves on as AStart does.
    bool RequestEnvelopeNumber(int ADealerNumber, const TRequestStarter& AStart, std::function<bool()> AThen);
    // Gives the held number back, off the window's thread.
    void ReleaseEnvelopeNumber();
    // False, after its message, when the address cannot be sent to.
    bool Check();
    bool SaveOrder(const TRequestStarter& AStart, std::function<bool()> AThen);
    bool QueryPriceShipping(TShippingWork& AWork, int AShippingMethod, const TRequestStarter& AStart,
                            std::function<bool()> AThen);

    QLineEdit* FirstNameField() const { return FFields[0]; }
    QLineEdit* LastNameField() const { return FFields[1]; }
    QLineEdit* AddressLine1Field() const { return FFields[2]; }
    QLineEdit* PostalCodeField() const { return FFields[3]; }
    QLineEdit* CityField() const { return FFields[4]; }
    QLineEdit* StateOrProvinceField() const { return FFields[5]; }
    QLineEdit* TelephoneNumberField() const { return FFields[6]; }
    QCheckBox* SaveAddressCheck() const { return FSaveAddressCheck; }
    QPushButton* OkBtn() const { return FOkBtn; }
    QPushButton* CancelBtn() const { return FCancelBtn; }
    TOrderAtNavPanel* OrderAtNavPanel() const { return FNavChoices; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void LoadTexts();
    void FillFields(const QString& AFirstName, const QString& ALastName, const QString& AAddress,
                    const QString& APostalCode, const QString& ACity, const QString& AStateOrProvince,
                    const QString& ATelephoneNumber);
    THomeAddress Address() const;
    // "Recordar": the address of the shipping work becomes the customer's, and the choice is kept.
    void RememberAddress();

    TOrderAtNavPanel* FNavChoices;
    QLineEdit* FFields[7];
    QLabel* FLabels[7];
    QCheckBox* FSaveAddressCheck;
    QPushButton* FClearDataButton;
    QPushButton* FOkBtn;
    QPushButton* FCancelBtn;
    int FDealerNumber = 0;
    QString FCountryCode;
    QString FPostalCodeMask;
    bool FActivated = false;
};

}  // namespace brv
