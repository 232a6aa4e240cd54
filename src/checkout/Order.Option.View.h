// The offer of one optional product (a product option or a related material) with its picture, a description
// and its price, asked with Yes or No.
#pragma once

#include "core/Prices.h"
#include "skin/SkinForm.h"

#include <vector>

class QLabel;
class QPushButton;

namespace brv {

class TCustomEntity;

// The texts, picture and price an item is offered with; a text or picture of 0 leaves the form's own.
struct TOptionOffer {
    int Question = 0;
    int Picture = 0;      // file resource id
    int Description = 0;  // text id, its "[PRICE]" replaced by the price
    TCurrency Price = 0;
};
// Product options 2 and 3 and the gift boxes (ERP materials 3673, 8233, 8234) have their own texts and
// pictures; another related material is offered at its price without them; anything else at 0.
TOptionOffer OptionOffer(TCustomEntity* AItem, int AQuantity, const TPriceItemList* APriceMatrix);
// The description's text with every "[PRICE]" replaced by the amount in the program's money format.
QString PriceDescription(const QString& AText, TCurrency APrice);
// The picture of a catalogue file (by id); a null image when it is missing or cannot be read.
QImage FileResourceImage(int AID);

// The base of the two offer dialogs: the items offered, the quantity and prices they are offered for, and
// the item that the answer Yes gives.
class TOrderOfferDialog : public TSkinForm {
    Q_OBJECT

public:
    using TSkinForm::TSkinForm;

    // The offer's items, quantity, prices and the item offered first; then the texts and pictures.
    void Prepare(const std::vector<TCustomEntity*>& AItems, int AQuantity, const TPriceItemList* APriceMatrix,
                 TCustomEntity* AItem);
    virtual void FormShow() = 0;

protected:
    // Shows a dialog of class TDialog through the dialog seam; on Yes, AItem becomes the dialog's item.
    template <class TDialog>
    static int ExecuteOffer(const std::vector<TCustomEntity*>& AItems, int AQuantity,
                            const TPriceItemList* APriceMatrix, TCustomEntity*& AItem) {
        TDialog dialog;
        dialog.Prepare(AItems, AQuantity, APriceMatrix, AItem);
        const int result = Dialogs().Execute(dialog);
        if (result == mrYes) {
            AItem = dialog.FItem;
        }
        return result;
    }

    std::vector<TCustomEntity*> FItems;
    const TPriceItemList* FPriceMatrix = nullptr;
    int FQuantity = 0;
    TCustomEntity* FItem = nullptr;
};

class TOrderOptionView : public TOrderOfferDialog {
    Q_OBJECT

public:
    explicit TOrderOptionView(QWidget* AParent = nullptr);

    // Offers AItem (or the first of AItems when AItem is nil) and answers the modal result: 6 Yes (AItem
    // is then the offered item), 7 No, anything else when the dialog was closed otherwise.
    static int Execute(const std::vector<TCustomEntity*>& AItems, int AQuantity,
                       const TPriceItemList* APriceMatrix, TCustomEntity*& AItem);

    void FormShow() override;
    QLabel* QuestionLabel() const { return FQuestionLabel; }
    QLabel* DescriptionLabel() const { return FDescriptionLabel; }
    QLabel* Image1() const { return FImage1; }
    QPushButton* YesButton() const { return FYesButton; }
    QPushButton* NoButton() const { return FNoButton; }

private:
    QLabel* FQuestionLabel;
    QLabel* FImage1;
    QLabel* FDescriptionLabel;
    QPushButton* FNoButton;
    QPushButton* FYesButton;
};

}  // namespace brv
