// The offer of a gift box with the order: up to two boxes side by side, each with its picture, name, price
// and its own Yes button, and one No button for none.
#pragma once

#include "checkout/Order.Option.View.h"
#include "core/Prices.h"

#include <vector>

class QLabel;
class QPushButton;

namespace brv {

class TCustomEntity;
class TERPMaterial;

class TOrderGiftboxView : public TOrderOfferDialog {
    Q_OBJECT

public:
    explicit TOrderGiftboxView(QWidget* AParent = nullptr);

    // Offers the first two related materials of AItems. 6 Yes (AItem is then the chosen box's ERP
    // material), 7 No, anything else when the dialog was closed otherwise.
    static int Execute(const std::vector<TCustomEntity*>& AItems, int AQuantity,
                       const TPriceItemList* APriceMatrix, TCustomEntity*& AItem);

    void FormShow() override;
    // The Yes button of a box: its material becomes the answer.
    void YesButtonClick(QPushButton* AButton);

    QLabel* QuestionLabel() const { return FQuestionLabel; }
    QLabel* DescriptionLabel() const { return FDescriptionLabel; }
    // Box 1 or 2: picture, name, price and Yes button; the button's property "Tag" holds the material's
    // row ID.
    QLabel* Image(int ABox) const { return FImage[ABox - 1]; }
    QLabel* Label(int ABox) const { return FLabel[ABox - 1]; }
    QLabel* PriceLabel(int ABox) const { return FPriceLabel[ABox - 1]; }
    QPushButton* YesButton(int ABox) const { return FYesButton[ABox - 1]; }
    QPushButton* NoButton() const { return FNoButton; }
    TCustomEntity* Item() const { return FItem; }

private:
    QLabel* FQuestionLabel;
    QLabel* FImage[2];
    QLabel* FLabel[2];
    QLabel* FPriceLabel[2];
    QPushButton* FYesButton[2];
    QLabel* FDescriptionLabel;
    QPushButton* FNoButton;
};

}  // namespace brv
