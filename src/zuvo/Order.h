// The order: what the customer buys with one project. Who orders, at which dealer, at what price and tax,
// and its works, one per order line (Works), with per-sheet copies of the product's work for prints and
// gifts (FrameWorks). The order owns every work of both lists: removing a work from a list frees it,
// extracting it hands it to the caller.
//
// Work numbers of Works run from 1 to WorkNumbersAssigned in the order the works were added; a frame work
// carries its parent's number. An order has at most one shipping work.
// Built and changed on the main thread; the render and export threads read it while the checkout waits.
#pragma once

#include "rtl/DateUtils.h"
#include "zuvo/Works.h"
#include "zuvo/ZuvoObjects.h"

#include <memory>
#include <vector>

namespace brv {

using TWorkList = TZuvoOwningList<TWork>;

// A declared bill line; nothing fills the order's list of them.
struct TBillItem {
    TWork* Work = nullptr;
    QString Code;
    QString Description;
    double Quantity = 0;
    double Amount = 0;
    float TaxType = 0;
    bool TaxIncludedFlag = false;
};

class TOrder {
public:
    // An empty order in the user's language.
    TOrder();
    ~TOrder();
    TOrder(const TOrder&) = delete;
    TOrder& operator=(const TOrder&) = delete;

    BRV_ORDER_PROPERTY(int, DealerNumber)
    BRV_ORDER_PROPERTY(QString, DealerName)
    BRV_ORDER_PROPERTY(QString, EnvelopeNumber)
    BRV_ORDER_PROPERTY(TDateTime, CreationDateAndTime)
    BRV_ORDER_PROPERTY(int, CustomerLanguage)
    BRV_ORDER_PROPERTY(QString, CustomerNumberPhotofinisher)
    BRV_ORDER_PROPERTY(QString, CustomerFirstName)
    BRV_ORDER_PROPERTY(QString, CustomerLastName)
    BRV_ORDER_PROPERTY(QString, CustomerAddressLine1)
    BRV_ORDER_PROPERTY(QString, CustomerAddressLine2)
    BRV_ORDER_PROPERTY(QString, CustomerAddressLine3)
    BRV_ORDER_PROPERTY(QString, CustomerCity)
    BRV_ORDER_PROPERTY(QString, CustomerStateorProvince)
    BRV_ORDER_PROPERTY(QString, CustomerPostalCode)
    BRV_ORDER_PROPERTY(QString, CustomerCountryCode)
    BRV_ORDER_PROPERTY(QString, CustomerTelephoneNumber)
    BRV_ORDER_PROPERTY(QString, CustomerEmailAddress)
    BRV_ORDER_PROPERTY(QString, CustomerTaxID)
    BRV_ORDER_PROPERTY(TMoney, HandlingCharge)
    BRV_ORDER_PROPERTY(QString, CouponCode)
    BRV_ORDER_PROPERTY(QString, CouponDescription)
    BRV_ORDER_PROPERTY(QString, PricingModifier)
    // The total of the works and its tax (Refresh).
    BRV_ORDER_PROPERTY(TMoney, Price)
    BRV_ORDER_PROPERTY(QString, PriceCurrency)
    BRV_ORDER_PROPERTY(TMoney, TaxAmount)
    BRV_ORDER_PROPERTY(QString, TaxDescription)
    BRV_ORDER_PROPERTY(bool, TaxIncludedFlag)
    // Percent.
    BRV_ORDER_PROPERTY(float, TaxType)
    // The highest work number handed out so far.
    BRV_ORDER_PROPERTY(int, WorkNumbersAssigned)
    BRV_ORDER_PROPERTY(int, ProcessPriority)

public:
    TWorkList& Works() { return FWorks; }
    const TWorkList& Works() const { return FWorks; }
    TWorkList& FrameWorks() { return FFrameWorks; }
    const TWorkList& FrameWorks() const { return FFrameWorks; }
    // Never created: nil.
    std::vector<std::unique_ptr<TBillItem>>* BillItems() const { return FBillItems.get(); }

    // The three address lines as one text. Writing keeps a text of up to 50 characters whole in line 1 and
    // otherwise wraps it at 50 columns into at most three lines (the blank at each break stays at the end
    // of its line, so the text reads back as written when it fits).
    QString CustomerAddress() const;
    void SetCustomerAddress(const QString& AValue);

    // The first shipping work of Works, or nil.
    TShippingWork* Shipping() const;
    // The shipping work; made with the next work number and the order's tax rate when there is none.
    TShippingWork* AppendShippingWork();
    // Frees the shipping work; its number is given back only when it was the last one handed out.
    void RemoveShippingWork();
    // Price := the sum of the prices of Works (frame works excluded); TaxType := the dealer's tax rate;
    // TaxAmount := Price x TaxType / 100 rounded to the ten-thousandth, halves to even, whether the prices
    // include the tax or not.
    void Refresh();

private:
    TWorkList FWorks;
    TWorkList FFrameWorks;
    std::unique_ptr<std::vector<std::unique_ptr<TBillItem>>> FBillItems;
};

// The order summary's lines of print works: works of equal number, type, paper surface, print size, aspect
// ratio and fill flag sum into one line, in the order their keys first appeared.
struct TSUMServicePrintWorkItem {
    int WorkNumber = 0;
    QString LocalProductCode;
    QString LocalProductDescription;
    int WorkType = 0;
    int PaperSurface = 0;
    int PrintWidth = 0;
    int PrintLength = 0;
    int PrintAspectRatio = 0;
    int ImageFillFlag = 0;
    int Quantity = 0;
    TMoney Price;
    float TaxType = 0;
    TMoney TaxAmount;
    int InputMedia = 0;  // never filled
};

class TSUMServicePrintWork {
public:
    void Add(const TServicePrintWork& AWork);
    TSUMServicePrintWorkItem* Find(const TServicePrintWork& AWork);
    TSUMServicePrintWorkItem* Get(int AIndex) { return FItems.at(static_cast<size_t>(AIndex)).get(); }
    int Count() const { return static_cast<int>(FItems.size()); }

private:
    std::vector<std::unique_ptr<TSUMServicePrintWorkItem>> FItems;
};

}  // namespace brv
