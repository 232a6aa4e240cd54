// The customisation step: the options of the ordered product in drop-down lists, the quantity and the
// price, and OK, which checks the choices, writes them into the order and moves on (TOrderCustomize
// decides; this is its window).
//
// Main thread only.
#pragma once

#include "checkout/CustomOrder.View.h"
#include "checkout/Order.Customize.Model.h"

#include <QSpinBox>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace brv {

// The quantity field: its buttons move by the product's step and then land on a multiple of it.
class TQuantitySpinBox : public QSpinBox {
    Q_OBJECT

public:
    explicit TQuantitySpinBox(QWidget* AParent = nullptr) : QSpinBox(AParent) {}
    void stepBy(int ASteps) override;
};

class TOrderCustomizeView : public TOrderStepForm {
    Q_OBJECT

public:
    explicit TOrderCustomizeView(QWidget* AParent = nullptr);

    // Loads the order; when the product changed (or its prices never came) its prices are asked for off the
    // window's thread, and AThen runs once they are in, or with the request's failure (the page keeps its
    // lists as they were then).
    void StartOrder(TOrder* AOrder, TRequestDone AThen) override;
    // StartOrder; a failure is told here.
    void SetOrder(TOrder* AOrder) override;
    void FormShow() override;
    bool Online() const { return FOnline; }
    void SetOnline(bool AValue) { FOnline = AValue; }

    void OkBtnClick();
    void CancelBtnClick();
    // After a change of any list or of the quantity: the price for the choices. The prices it lacks are asked
    // for off the window's thread, the field empty meanwhile; a failed request leaves it empty.
    void RefreshPrice();

    TOrderCustomize& Model() { return FModel; }
    QComboBox* Field(TOrderCustomize::TList AList) const { return FFields[AList]; }
    QLabel* FieldLabel(TOrderCustomize::TList AList) const { return FLabels[AList]; }
    TQuantitySpinBox* QuantityRequestedField() const { return FQuantity; }
    QLineEdit* PriceField() const { return FPriceField; }
    QWidget* Panel1() const { return FPanel1; }
    QPushButton* OkBtn() const { return FOkBtn; }
    QPushButton* CancelBtn() const { return FCancelBtn; }
    int Stage() const { return FStage; }

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;

private:
    void LoadSkin();
    // The lists and the quantity field from the model.
    // Fills a list's field with the model's entries, choice, visibility and enabling.
    void ShowList(TOrderCustomize::TList AList);
    void ShowChoices();
    // The lists' selections and the quantity from the model, without running the lists' handlers; true when
    // any of them changed (the price shown is then another choice's).
    bool SelectListsOfModel();
    void FieldChanged(TOrderCustomize::TList AList, int AIndex);
    void LayoutRows();
    // The end of OK once the prices are in: the work priced, the gift box offered; true to move on.
    bool PriceWork();
    // The price for the choices; with AMayAsk the tiers missing are asked for first.
    void ShowPrice(bool AMayAsk);
    // The price for the choices when the matrix holds every tier it reads; else the field stays empty.
    void ShowPriceIfKnown();
    // The amount in the price field; nothing for none.
    void ShowAmount(const std::optional<TCurrency>& APrice);

    TOrderCustomize FModel;
    QWidget* FPanel1;
    std::array<QComboBox*, TOrderCustomize::lsCount> FFields{};
    std::array<QLabel*, TOrderCustomize::lsCount> FLabels{};
    QLabel* FQuantityLabel;
    TQuantitySpinBox* FQuantity;
    QLabel* FPriceLabel;
    QLineEdit* FPriceField;
    QWidget* FNavPanel;
    QPushButton* FOkBtn;
    QPushButton* FCancelBtn;
    int FStage = 0;
    bool FActivated = false;
    bool FOnline = true;
    bool FFilling = false;
    // A price request runs; a change meanwhile asks for the price again once it has ended.
    bool FPricing = false;
    bool FPriceAgain = false;
};

}  // namespace brv
