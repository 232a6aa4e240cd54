// The page that announces related products before they are offered; it only moves the checkout.
#pragma once

#include "checkout/CustomOrder.View.h"

class QLabel;

namespace brv {

class TOrderRelatedProductsAdvertisementView : public TOrderStepForm {
    Q_OBJECT

public:
    explicit TOrderRelatedProductsAdvertisementView(QWidget* AParent = nullptr);

    // Next and back, only when the page is shown by a checkout window.
    void bsSkinButton1Click() { GoNext(); }
    void CancelBtnClick() { GoPrevious(); }

private:
    QLabel* FLabel1;
};

}  // namespace brv
