// The delivery step for collecting the order at a shop of the chain: the shop chosen by province, town and
// district, its card (sign, address, opening hours, remarks, telephone), and on Continue an envelope number
// issued for that shop; the order then has no shipping work.
//
// Main thread only.
#pragma once

#include "checkout/OrderAt.Common.h"

class QTextBrowser;

namespace brv {

class TOrderAtShopView : public TOrderAtPickerView {
    Q_OBJECT

public:
    explicit TOrderAtShopView(QWidget* AParent = nullptr);
    ~TOrderAtShopView() override;

    QTextBrowser* TimeTable() const { return FTimeTable; }
    QLabel* Image1() const { return FImage1; }

protected:
    void ShowDealerCard(TDealer* ADealer) override;
    // The order's envelope number is the page's; the order has no shipping work.
    bool SaveOrder(const TRequestStarter& AStart) override;
    QString TraceName() const override { return QStringLiteral("TOrderAtShopFrm"); }

private:
    QLabel* FImage1;
    QTextBrowser* FTimeTable;
};

}  // namespace brv
