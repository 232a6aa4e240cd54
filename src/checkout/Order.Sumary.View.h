// The bill page of the checkout and its agreement page.
//
// TOrderSumaryView shows the bill of the order (TBillBuilder) in a three-column grid with the totals in its
// last row, a data-protection notice and the box by which the customer accepts the privacy policy and the
// conditions of purchase; OK goes on only with the box ticked. TOrderAgreementView is a page with the
// agreement text and its own box "Entiendo las condiciones". Both pages live as long as the checkout, so a
// tick stays when the customer goes back and returns.
//
// Main thread only.
#pragma once

#include "checkout/CustomOrder.View.h"
#include "checkout/Order.Sumary.Model.h"

#include <map>
#include <optional>

class QCheckBox;
class QLabel;
class QTableWidget;

namespace brv {

class TOrderSumaryView : public TOrderStepForm {
    Q_OBJECT

public:
    explicit TOrderSumaryView(QWidget* AParent = nullptr);
    ~TOrderSumaryView() override;

    void FormShow() override;
    void OkBtnClick();
    void CancelBtnClick();

    // How the bill asks for prices (tests put their own).
    TBillBuilder& Builder() { return FBuilder; }
    QLabel* InfoLbl() const { return FInfoLbl; }
    QLabel* CustomerNameLbl() const { return FCustomerNameLbl; }
    QTableWidget* Grid() const { return FGrid; }
    QCheckBox* AgreeCheckBox() const { return FAgreeCheckBox; }
    const TNavPanel& Nav() const { return FNav; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void BuildBill();
    // The list as high as its lines, the total last, within the room the page's other controls leave.
    void FitGrid();
    bool CheckAgreement();

    TBillBuilder FBuilder;
    // The price tiers asked for since the page was last shown, by their item codes.
    std::map<QString, TPriceItemList> FPrices;
    QLabel* FInfoLbl;
    QLabel* FCustomerNameLbl;
    QTableWidget* FGrid;
    QCheckBox* FAgreeCheckBox;
    TNavPanel FNav;
};

class TOrderAgreementView : public TOrderStepForm {
    Q_OBJECT

public:
    explicit TOrderAgreementView(QWidget* AParent = nullptr);
    ~TOrderAgreementView() override;

    void FormShow() override;
    void OkBtnClick();
    void CancelBtnClick();
    QCheckBox* Agree() const { return FAgree; }
    const TNavPanel& Nav() const { return FNav; }

private:
    QCheckBox* FAgree;
    TNavPanel FNav;
};

// The message shown when the conditions are not accepted.
void ShowAgreementNeeded();

}  // namespace brv
