/*
 * Keeps an order's works, work numbers and totals consistent, and sums print works into summary
 * lines. The shipping functions share the counter WorkNumbersAssigned with the code that builds
 * the order, so a number belongs to one entry of Works. Adding or removing a work leaves the
 * totals as they were; Refresh has to run afterwards. The summary owns its lines, and Add goes
 * through Find to decide between extending a line and opening a new one.
 */
#include "zuvo/Order.h"

#include "dunmarro/maindefs.h"

namespace brv {

TOrder::TOrder() {
    SetCustomerLanguage(UserLanguage);
}

TOrder::~TOrder() = default;

QString TOrder::CustomerAddress() const {
    return JoinAddress(CustomerAddressLine1(), CustomerAddressLine2(), CustomerAddressLine3());
}

void TOrder::SetCustomerAddress(const QString& AValue) {
    QString line1, line2, line3;
    SplitAddress(AValue, line1, line2, line3);
    SetCustomerAddressLine1(line1);
    SetCustomerAddressLine2(line2);
    SetCustomerAddressLine3(line3);
}

TShippingWork* TOrder::Shipping() const {
    for (TWork* work : FWorks) {
        if (auto* shipping = dynamic_cast<TShippingWork*>(work)) {
            return shipping;
        }
    }
    return nullptr;
}

TShippingWork* TOrder::AppendShippingWork() {
    if (TShippingWork* shipping = Shipping()) {
        return shipping;
    }
    // The counter moves first and the work then takes its value: with 2 numbers handed out, the
    // shipping work becomes 3.
    SetWorkNumbersAssigned(WorkNumbersAssigned() + 1);
    auto shipping = std::make_unique<TShippingWork>();
    shipping->SetWorkNumber(WorkNumbersAssigned());
    shipping->SetTaxType(TaxType());
    return static_cast<TShippingWork*>(FWorks.Add(std::move(shipping)));
}

void TOrder::RemoveShippingWork() {
    TShippingWork* shipping = Shipping();
    if (shipping == nullptr) {
        return;
    }
    // Shipping work 3 with the counter at 3 sets it back to 2. If a later work already holds 4,
    // the counter stays, since lowering it would hand out 4 twice.
    if (shipping->WorkNumber() == WorkNumbersAssigned()) {
        SetWorkNumbersAssigned(WorkNumbersAssigned() - 1);
    }
    FWorks.Extract(shipping);  // freed with the pointer Extract hands back
}

void TOrder::Refresh() {
    TMoney price;
    for (const TWork* work : FWorks) {
        price += work->Price();
    }
    SetPrice(price);
    // Set before the tax is computed, which reads the rate back: a price of 20 at 21 percent gives
    // a tax of 4.20.
    SetTaxType(TaxRate);
    SetTaxAmount(TMoney::FromDouble(price.ToDouble() * static_cast<double>(TaxType()) / 100.0));
}

namespace {

// Product code and tax rate are not compared, so a line keeps those of the first work added to it.
bool SameKey(const TSUMServicePrintWorkItem& AItem, const TServicePrintWork& AWork) {
    return AItem.WorkNumber == AWork.WorkNumber() && AItem.WorkType == AWork.WorkType() &&
           AItem.PaperSurface == AWork.PaperSurface() && AItem.PrintWidth == AWork.PrintWidth() &&
           AItem.PrintLength == AWork.PrintLength() && AItem.PrintAspectRatio == AWork.PrintAspectRatio() &&
           AItem.ImageFillFlag == AWork.ImageFillFlag();
}

}  // namespace

TSUMServicePrintWorkItem* TSUMServicePrintWork::Find(const TServicePrintWork& AWork) {
    for (const auto& item : FItems) {
        if (SameKey(*item, AWork)) {
            return item.get();
        }
    }
    return nullptr;
}

void TSUMServicePrintWork::Add(const TServicePrintWork& AWork) {
    if (TSUMServicePrintWorkItem* item = Find(AWork)) {
        item->Quantity += AWork.Quantity();
        item->Price += AWork.Price();
        item->TaxAmount += AWork.TaxAmount();
        return;
    }
    auto item = std::make_unique<TSUMServicePrintWorkItem>();
    item->WorkNumber = AWork.WorkNumber();
    item->LocalProductCode = AWork.LocalProductCode();
    item->LocalProductDescription = AWork.LocalProductDescription();
    item->WorkType = AWork.WorkType();
    item->PaperSurface = AWork.PaperSurface();
    item->PrintWidth = AWork.PrintWidth();
    item->PrintLength = AWork.PrintLength();
    item->PrintAspectRatio = AWork.PrintAspectRatio();
    item->ImageFillFlag = AWork.ImageFillFlag();
    item->Quantity = AWork.Quantity();
    item->Price = AWork.Price();
    item->TaxType = AWork.TaxType();
    item->TaxAmount = AWork.TaxAmount();
    FItems.push_back(std::move(item));
}

}  // namespace brv
