// The delivery step for collecting the order at a pick-up point of the partner network: the point chosen by
// province and town, its name and opening hours, and on Continue an envelope number of the order's own
// dealer and a shipping work to the point with the chain's price.
//
// Main thread only.
#pragma once

#include "checkout/OrderAt.Common.h"

namespace brv {

class TShippingWork;

class TOrderAtPickPointView : public TOrderAtPickerView {
    Q_OBJECT

public:
    explicit TOrderAtPickPointView(QWidget* AParent = nullptr);

    // The shipping price of the point for the work, asked with AStart; whether the checkout moves on (as
    // AStart answers).
    bool QueryPriceShipping(TShippingWork& AWork, const TRequestStarter& AStart);

    QLabel* NameLabel() const { return FNameLabel; }
    QLabel* Label4() const { return FLabel4; }

protected:
    void ShowDealerCard(TDealer* ADealer) override;
    // The shipping work to the point with the customer's name and address, then its price. An address too
    // long for the work's three lines is refused before the order changes.
    bool SaveOrder(const TRequestStarter& AStart) override;
    bool FocusProvinceOnShow() const override { return false; }
    QString TraceName() const override { return QStringLiteral("TOrderAtPickPointFrm"); }

private:
    QLabel* FInfo;
    QLabel* FNameLabel;
    QLabel* FLabel4;
};

}  // namespace brv
