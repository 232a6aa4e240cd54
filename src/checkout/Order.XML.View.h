// The offline checkout: the order is prepared without the lab and taken to a shop on removable media. The
// customer enters his data, customises the order, sees the bill, accepts the conditions, the project and its
// order are exported as XML with pictures into "tmp/CD-DVD" of the user data folder, and the export is copied
// to a removable drive (Order.XML.Save.View.h).
//
// TOrderXMLView walks the states of TStatus one at a time, each entered through a queued call. Offline means
// without the lab: the dealer's price and tax data and the country list are refreshed from the chain when it
// answers (so that the shop's order is priced and billed as the same order online), and the settings and the
// catalogue's list serve otherwise. Going back from the customer data page ends the checkout (Cancel).
//
// Main thread only.
#pragma once

#include "checkout/CustomOrder.View.h"
#include "checkout/Order.Render.View.h"

#include <vector>

class QComboBox;
class QLineEdit;

namespace brv {

class TCountry;

class TOrderXMLView : public TCustomOrderView {
    Q_OBJECT

public:
    enum class TStatus {
        Null,
        RequestDealerData,
        RequestCountry,
        CreateForms,
        CustomerData,
        CustomizeOrder,
        OrderRelatedProductsAdvertisement,
        OrderRelatedProducts,
        OrderSumary,
        Agreement,
        RenderOrder,
        SaveOrder,
        Completed
    };

    explicit TOrderXMLView(QWidget* AParent = nullptr);
    ~TOrderXMLView() override;

    TStatus Status() const { return FStatus; }
    void GoNext(QObject* ASender) override;
    void GoPrevious(QObject* ASender) override;
    static QString StatusName(TStatus AValue);
    bool HasRelatedProducts() const { return false; }

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void SetStatus(TStatus AValue);
    void OnStatus();
    void CreateForms();
    TOrderStepForm* Form(const QString& AName) const;
    // A step that failed: a request's failure is told and leaves the page shown as it was, with what was
    // entered (before the first page the checkout ends); any other failure ends the checkout.
    void StepFailed(const std::exception_ptr& AError);
    // A request the export goes on without: its failure is written to the log only.
    void PassFailedRequest(const std::exception_ptr& AError);

    TStatus FStatus = TStatus::Null;
    // The status of the page shown.
    TStatus FShownStatus = TStatus::Null;
};

// The window of the offline checkout while it runs.
extern TOrderXMLView* OrderXMLView;

// What the customer types on the customer data page.
struct TCustomerEntry {
    QString FirstName{};
    QString LastName{};
    QString Address{};
    QString PostalCode{};
    QString City{};
    QString StateOrProvince{};
    QString TaxID{};
    QString Telephone{};
    QString Email{};
};

// What this computer remembers of the customer (the customer record): his address when the address is
// remembered (CustomerFlags bit 1), the e-mail address he logs in with when his login is (bit 0); nothing
// without a record. The record keeps no country.
TCustomerEntry RememberedCustomer();
// Whether the order holds anything of its customer.
bool OrderKnowsCustomer(const TOrder& AOrder);

// The string-table id of the first failing check of the customer data (lengths in bytes of UTF-8, the
// country, the postal code against the country's mask), 0 when everything passes.
int CheckCustomerData(const TCustomerEntry& AData, const TCountry* ACountry);
// The message for the first character of the customer data that the lab's code page cannot carry even
// without its accents (the lab would get "?"), naming the character and its box; empty when every
// character can be sent.
QString CheckCustomerCharacters(const TCustomerEntry& AData);

class TOrderCustomerDataView : public TOrderStepForm {
    Q_OBJECT

public:
    explicit TOrderCustomerDataView(QWidget* AParent = nullptr);

    void SetOrder(TOrder* AOrder) override;
    void FormShow() override;
    void OkBtnClick();
    void CancelBtnClick();

    QLineEdit* Edit(const QString& AName) const;
    QComboBox* CustomerCountry() const { return FCountry; }
    TCustomerEntry Data() const;

private:
    // The order's customer; for an order that knows nothing of him, the remembered one.
    void LoadCustomerData();
    void ShowEntry(const TCustomerEntry& AEntry);
    void SaveCustomerData();
    void ClearCustomerData();
    TCountry* FindCountry(const QString& ACode);
    TCountry* GetSelectedCountry() const;

    QComboBox* FCountry;
    std::vector<TCountry*> FCountries;
    TNavPanel FNav;
};

class TOrderXMLRenderView : public TCustomRenderView {
    Q_OBJECT

public:
    explicit TOrderXMLRenderView(QWidget* AParent = nullptr);

protected:
    void Stopped() override;
    void Done() override;
};

}  // namespace brv
