// What the three delivery steps share: the bar of the three ways of delivery at their top (each a panel
// with its name and price that switches to its page), the envelope number the page holds, and the way to
// the host's list of envelope numbers.
#pragma once

#include "checkout/CustomOrder.View.h"
#include "checkout/OrderAt.Model.h"

#include <QComboBox>
#include <QFrame>
#include <QStyledItemDelegate>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace brv {

// The bar: "En Punto Pack", "En tienda Dunmarro" and "Envío a domicilio", the page's own marked.
class TOrderAtNavPanel : public QWidget {
    Q_OBJECT

public:
    enum TChoice { ocPickPoint, ocShop, ocHome };

    TOrderAtNavPanel(TChoice ACurrent, QWidget* AParent);

    // A click on a panel or on one of its labels.
    std::function<void(TChoice)> OnChoice;
    QFrame* Panel(TChoice AChoice) const { return FPanels[AChoice]; }
    QLabel* NameLabel(TChoice AChoice) const { return FNames[AChoice]; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    QFrame* FPanels[3];
    QLabel* FNames[3];
    QLabel* FPrices[3];
};

// A choice-only list that tells when it is entered or dropped down (the picker fills its lists then), and
// shows its placeholder in grey while nothing is chosen.
class TDropDownComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit TDropDownComboBox(QWidget* AParent = nullptr) : QComboBox(AParent) {}
    std::function<void()> OnDropDown;
    void showPopup() override;

protected:
    void focusInEvent(QFocusEvent* AEvent) override;
};

// An item of a list of dealers, 40 pixels high: the address in bold, the postal code and town below it, on
// light grey when selected. The item's user data holds the dealer.
class TDealerItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
               const QModelIndex& AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
};

class TOrderAtView : public TOrderStepForm {
    Q_OBJECT

public:
    explicit TOrderAtView(QWidget* AParent = nullptr);

    // The envelope number the page holds.
    const QString& EnvelopeNumberHeld() const { return FEnvelope.Number(); }

protected:
    // The checkout's envelope numbers; a page without a host keeps its own.
    TEnvelopeNumbers& Numbers();
    // Gives the order to the step form of that name and shows it (the state of the checkout stays).
    void SwitchTo(const QString& AFormName);
    // How the requests of the page's step start (inside RunStep): each as a RunRequestStep with the page's
    // lock (ADisableForm as RunStep's), what follows it running on the window's thread once it has ended.
    TRequestStarter Starter(bool ADisableForm);
    // Gives the held number back off the window's thread, under the page's lock (ADisableForm as RunStep's).
    void ReleaseHeldNumber(bool ADisableForm);
    // The chain's price for shipping the order's work to the address by the method, asked with AStart; then
    // the work and the order's totals take it, and AThen follows (the start answers as AStart does).
    bool QueryShippingPrice(TShippingWork& AWork, const QString& ACountryCode, const QString& APostalCode,
                            int AShippingMethod, const TRequestStarter& AStart, std::function<bool()> AThen);

    TEnvelopeHolder FEnvelope;

private:
    TEnvelopeNumbers FOwnNumbers;
};

// The base of the shop and pick-up point steps: the dealer picker's lists (province, town and, for shops,
// district), the list of the dealers that fit, the chosen dealer, and Continue, which makes sure the page
// holds an envelope number for the right dealer before the page writes the order.
class TOrderAtPickerView : public TOrderAtView {
    Q_OBJECT

public:
    TOrderAtPickerView(int AShippingMethod, bool AWithDistrict, TOrderAtNavPanel::TChoice AChoice,
                       QWidget* AParent);

    // A different order forgets the chosen dealer and the envelope number (the lists stay).
    void SetOrder(TOrder* AOrder) override;
    void FormShow() override;

    // Continue: the envelope number, the check, the order written, the next step.
    void OkBtnClick();
    void CancelBtnClick();
    // The envelope number for the dealer: kept when it was issued for it, else given back and requested
    // with AStart; then AThen (the start answers as AStart does).
    bool RequestEnvelopeNumber(int ADealerNumber, const TRequestStarter& AStart, std::function<bool()> AThen);
    // Gives the held number back, off the window's thread.
    void ReleaseEnvelopeNumber();
    // False, after its message, without a chosen dealer or an envelope number.
    bool Check();
    // Shows a dealer as the chosen one and allows Continue.
    void ShowDealer(TDealer* ADealer);

    TDealerPicker& Picker() { return FPicker; }
    TDropDownComboBox* StateOrProvinceField() const { return FProvinceField; }
    TDropDownComboBox* CityField() const { return FCityField; }
    // Nil on a page without districts.
    TDropDownComboBox* DistritoField() const { return FDistritoField; }
    QListWidget* ShopsField() const { return FShopsField; }
    TOrderAtNavPanel* OrderAtNavPanel() const { return FNavChoices; }
    QPushButton* OkBtn() const { return FOkBtn; }
    QPushButton* CancelBtn() const { return FCancelBtn; }
    int DealerNumber() const { return FDealerNumber; }
    const QString& DealerName() const { return FDealerName; }
    int ShippingMethod() const { return FShippingMethod; }

protected:
    // The page's own part: the card of the chosen dealer, its empty state.
    virtual void ShowDealerCard(TDealer* ADealer) = 0;
    // What Continue writes, with the requests it needs started with AStart; whether the checkout moves on
    // (as AStart answers).
    virtual bool SaveOrder(const TRequestStarter& AStart) = 0;
    // Whether showing the page puts the focus into the province list (which fills it).
    virtual bool FocusProvinceOnShow() const { return true; }
    virtual QString TraceName() const = 0;

    // The lists and the dealers of the picker into the controls.
    void ShowPicker();
    // The right-hand column of the page, beside the lists.
    QVBoxLayout* CardColumn() const { return FCardColumn; }
    QLabel* Heading() const { return FHeading; }
    QLabel* ListHeading() const { return FListHeading; }

    QString FCountryCode;
    QString FDealerName;
    QString FPostalCode;
    int FDealerNumber = 0;
    int FShippingMethod = 0;

private:
    void ClearChosen();

    TDealerPicker FPicker;
    TOrderAtNavPanel* FNavChoices;
    QLabel* FHeading;
    QLabel* FListHeading;
    // Shown instead of the lists when the chain has no place of this kind to pick the order up.
    QLabel* FNoDealersLbl;
    TDropDownComboBox* FProvinceField;
    TDropDownComboBox* FCityField;
    TDropDownComboBox* FDistritoField = nullptr;
    QListWidget* FShopsField;
    QVBoxLayout* FCardColumn;
    QPushButton* FOkBtn;
    QPushButton* FCancelBtn;
    bool FFilling = false;
};

}  // namespace brv
