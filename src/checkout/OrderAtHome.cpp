/*
 * Builds the home delivery form and carries its address into the order. SetOrder fills seven edit
 * boxes, whose index order from 0 to 6 is shared by the constructor, FillFields and Address.
 * Continue runs a chain in OkBtnClick: request an envelope number, check it together with the
 * address, write both into the order and ask for the price, then remember the address. The later
 * links are passed as continuations, so a failed check leaves the order without a new shipping
 * work. The lock count makes Continue and Back ignore clicks while it is above zero.
 */
#include "checkout/OrderAtHome.h"

#include "catalog/Entities.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "rtl/Threads.h"
#include "skin/SkinInterface.h"
#include "zuvo/Order.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brv {

namespace {

// Bit of CustomerFlags that holds the "Recordar" choice. LoadTexts and SetOrder read it,
// RememberAddress flips it.
constexpr int RememberAddressFlag = 0x02;

}  // namespace

TOrderAtHomeView::TOrderAtHomeView(QWidget* AParent) : TOrderAtView(AParent) {
    setObjectName(QStringLiteral("OrderAtHomeView"));
    WriteLog(QStringLiteral("TOrderAtHomeDlg.FormCreate()"), 0);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    FNavChoices = new TOrderAtNavPanel(TOrderAtNavPanel::ocHome, this);
    // A choice of ocHome needs no branch, since this page is the one already showing.
    FNavChoices->OnChoice = [this](TOrderAtNavPanel::TChoice AChoice) {
        if (AChoice == TOrderAtNavPanel::ocShop) {
            OrderAtShopClick();
        } else if (AChoice == TOrderAtNavPanel::ocPickPoint) {
            OrderAtPickPointClick();
        }
    };
    page->addWidget(FNavChoices);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedWidth(480);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 12, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    auto* heading = new QLabel(QStringLiteral("Datos de envío"), panel);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    grid->addWidget(heading, 0, 0, 1, 2);
    // Names and limits run parallel to FFields: entry 3 of both belongs to the postal code box. A
    // new field must be added at the same place in both arrays, in LoadTexts, FillFields and
    // Address, and in the field accessors.
    const char* const names[] = {"FirstNameField",      "LastNameField", "AddressLine1Field",
                                 "PostalCodeField",     "CityField",     "StateOrProvinceField",
                                 "TelephoneNumberField"};
    const int limits[] = {HomeFirstNameMax, HomeLastNameMax, HomeAddressMax,  HomePostalCodeMax,
                          HomeCityMax,      HomeProvinceMax, HomeTelephoneMax};
    for (int i = 0; i < 7; ++i) {
        FLabels[i] = new QLabel(panel);
        FFields[i] = new QLineEdit(panel);
        FFields[i]->setObjectName(QLatin1String(names[i]));
        FFields[i]->setMaxLength(limits[i]);
        // Row 0 holds the heading, so field i goes to row i + 1. The seven fields take rows 1 to
        // 7, which is why the check box and the clear button follow at 8 and 9.
        grid->addWidget(FLabels[i], i + 1, 0);
        grid->addWidget(FFields[i], i + 1, 1);
        if (i > 0) {
            setTabOrder(FFields[i - 1], FFields[i]);
        }
    }
    // The province comes from the postal code.
    StateOrProvinceField()->setReadOnly(true);
    // Lets eventFilter see the box lose focus, which is the moment the province is looked up.
    PostalCodeField()->installEventFilter(this);
    FSaveAddressCheck = new QCheckBox(QStringLiteral("Recordar"), panel);
    FSaveAddressCheck->setObjectName(QStringLiteral("SaveAddressCheck"));
    FClearDataButton = new QPushButton(QStringLiteral("Limpiar datos"), panel);
    FClearDataButton->setObjectName(QStringLiteral("ClearDataButton"));
    // Without this, Enter in a dialog could press the button and wipe what was typed.
    FClearDataButton->setAutoDefault(false);
    grid->addWidget(FSaveAddressCheck, 8, 1);
    grid->addWidget(FClearDataButton, 9, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    page->addWidget(panel, 0, Qt::AlignHCenter);
    page->addStretch(1);

    const TNavPanel nav = MakeNavPanel(
        this, QStringLiteral("Continuar"), QStringLiteral("Volver"), [this] { OkBtnClick(); },
        [this] { CancelBtnClick(); });
    FOkBtn = nav.OkBtn;
    FCancelBtn = nav.CancelBtn;
    connect(FClearDataButton, &QPushButton::clicked, this, [this] { ClearDataButtonClick(); });
    // Gives the postal code mask its first value, which Check needs even if no order was ever set.
    // LoadTexts comes last because it writes to labels, check box and buttons that must exist by
    // then.
    ClearDataButtonClick();
    LoadTexts();
}

TOrderAtHomeView::~TOrderAtHomeView() {
    WriteLog(QStringLiteral("TOrderAtHomeDlg.FormDestroy()"), 0);
}

void TOrderAtHomeView::LoadTexts() {
    // One-time setup. The constructor already runs it, so the call in FormShow returns here and a
    // "Recordar" box changed by the user keeps its state when the page is shown again.
    if (FActivated) {
        return;
    }
    FActivated = true;
    if (SkinInterface != nullptr) {
        SkinInterface->Load(this);
    }
    setWindowTitle(GetResourceString(6487));
    // Text numbers in field order. The last one jumps from 6685 to 6688, so the list can't be
    // replaced by a running count.
    const int texts[] = {6680, 6681, 6682, 6683, 6684, 6685, 6688};
    for (int i = 0; i < 7; ++i) {
        FLabels[i]->setText(GetResourceString(texts[i]));
    }
    FSaveAddressCheck->setChecked((CustomerFlags & RememberAddressFlag) != 0);
    FOkBtn->setText(GetResourceString(6490));
    FCancelBtn->setText(GetResourceString(6491));
}

void TOrderAtHomeView::FormShow() {
    LoadTexts();
    // Focus that is already inside the page stays where it is. With no focused widget at all the
    // test also fails, and the first name box gets the focus.
    if (!isAncestorOf(QApplication::focusWidget())) {
        FirstNameField()->setFocus();
    }
}

bool TOrderAtHomeView::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // The visibility test keeps the lookup from running when the box loses focus because the page
    // itself is being hidden.
    if (AWatched == PostalCodeField() && AEvent->type() == QEvent::FocusOut && isVisible()) {
        // Qt does not support exceptions leaving an event handler, so the error from
        // PostalCodeFieldExit is caught and shown here.
        try {
            PostalCodeFieldExit();
        } catch (...) {
            ShowCheckoutException(std::current_exception());
        }
    }
    // The event is passed on in either case, so the box still does its own focus handling after an
    // error.
    return TOrderAtView::eventFilter(AWatched, AEvent);
}

// Writes the seven values in field order. A raised limit stays raised: with a limit of 30, a
// stored text of 40 characters lifts it to 40, and a later shorter text does not bring it back
// down.
void TOrderAtHomeView::FillFields(const QString& AFirstName, const QString& ALastName,
                                  const QString& AAddress, const QString& APostalCode, const QString& ACity,
                                  const QString& AStateOrProvince, const QString& ATelephoneNumber) {
    const QString values[] = {AFirstName, ALastName,        AAddress,        APostalCode,
                              ACity,      AStateOrProvince, ATelephoneNumber};
    for (int i = 0; i < 7; ++i) {
        // The box's own limit would cut a longer stored text silently; the check reports it instead.
        FFields[i]->setMaxLength(std::max(FFields[i]->maxLength(), static_cast<int>(values[i].size())));
        FFields[i]->setText(values[i]);
    }
}

void TOrderAtHomeView::SetOrder(TOrder* AOrder) {
    // Compared with the old order before the base class takes the new one. A different order, or
    // null after an order, empties the form and drops the held number from view; setting the same
    // order again skips this and just reloads the fields.
    if (AOrder != Order()) {
        ClearDataButtonClick();
    }
    TOrderAtView::SetOrder(AOrder);
    if (AOrder == nullptr) {
        return;
    }
    FDealerNumber = AOrder->DealerNumber();
    FEnvelope.SetNumber(AOrder->EnvelopeNumber());
    // An order that already has a shipping work shows that address, and the remembered one is not
    // consulted, so coming back to the page does not replace what was entered for this order.
    if (const TShippingWork* shipping = AOrder->Shipping()) {
        FillFields(shipping->FirstName(), shipping->LastName(), shipping->Address(), shipping->PostalCode(),
                   shipping->City(), shipping->StateorProvince(), shipping->TelephoneNumber());
        return;
    }
    FillFields(AOrder->CustomerFirstName(), AOrder->CustomerLastName(), AOrder->CustomerAddress(),
               AOrder->CustomerPostalCode(), AOrder->CustomerCity(), AOrder->CustomerStateorProvince(),
               AOrder->CustomerTelephoneNumber());
    // The remembered address overwrites the order's customer data just filled in. That first fill
    // remains as the fallback when the flag is off or customer 1 is not found.
    if ((CustomerFlags & RememberAddressFlag) != 0) {
        if (const TCustomer* customer = CatalogueManager->Find<TCustomer>(1)) {
            FillFields(customer->FirstName(), customer->LastName(), customer->AddressLine1(),
                       customer->PostalCode(), customer->City(), customer->StateOrProvince(),
                       customer->TelephoneNumber());
        }
    }
}

// Also serves as the reset for a new order and for the constructor. FDealerNumber is left alone,
// so Continue can still ask for a number after the user has cleared the form.
void TOrderAtHomeView::ClearDataButtonClick() {
    FEnvelope.SetNumber(QString());
    for (QLineEdit* field : FFields) {
        field->clear();
    }
    FCountryCode = QStringLiteral("ES");
    FPostalCodeMask = QStringLiteral("00000");
}

THomeAddress TOrderAtHomeView::Address() const {
    // The values are matched by position, so this order must follow the members of THomeAddress.
    return {FFields[0]->text(), FFields[1]->text(), FFields[2]->text(), FFields[3]->text(),
            FFields[4]->text(), FFields[5]->text(), FFields[6]->text()};
}

void TOrderAtHomeView::PostalCodeFieldExit() {
    // A null result means no province belongs to the typed code; the province box then keeps its
    // earlier text.
    const TProvince* province = ProvinceOfPostalCode(PostalCodeField()->text());
    if (province == nullptr) {
        throw Exception(QStringLiteral("El Código Postal introducido no es correcto"));
    }
    // Written before the active test, so the user sees which province is being refused.
    StateOrProvinceField()->setText(province->Name());
    if (!province->Active()) {
        throw Exception(GetResourceString(15745));
    }
}

// Dereferences Order(), so an order must be set; OkBtnClick tests that before it starts the chain.
bool TOrderAtHomeView::RequestEnvelopeNumber(int ADealerNumber, const TRequestStarter& AStart,
                                             std::function<bool()> AThen) {
    WriteLog(QStringLiteral(">>> TOrderAtHomeFrm.RequestEnvelopeNumber()"), 0);
    return FEnvelope.Request(Numbers(), AStart, *Order(), ADealerNumber, WebSessionID, false, true,
                             std::move(AThen));
}

void TOrderAtHomeView::ReleaseEnvelopeNumber() {
    ReleaseHeldNumber(true);
}

bool TOrderAtHomeView::Check() {
    // An empty text means the address passed. The envelope number is part of the check, which is
    // why it is requested first.
    const QString failure = CheckHomeAddress(FDealerNumber, FEnvelope.Number(), Address(), FPostalCodeMask);
    if (!failure.isEmpty()) {
        ShowPlainMessage(failure);
        return false;
    }
    return true;
}

// Must follow a successful Check, because it copies the boxes into the order without testing them.
// The order has its number and shipping work before the price is asked, and AThen is handed on to
// the price query.
bool TOrderAtHomeView::SaveOrder(const TRequestStarter& AStart, std::function<bool()> AThen) {
    WriteLog(QStringLiteral("TOrderAtHomeDlg.SaveOrder()"), 0);
    TOrder& order = *Order();
    order.SetEnvelopeNumber(FEnvelope.Number());
    TShippingWork* work = order.AppendShippingWork();
    // A home delivery names no dealer in its shipping work, unlike the pick-up point page, which
    // stores the point's number and name here.
    work->SetDealerNumber(0);
    work->SetDealerName(QString());
    work->SetFirstName(FirstNameField()->text());
    work->SetLastName(LastNameField()->text());
    work->SetAddress(AddressLine1Field()->text());
    work->SetCity(CityField()->text());
    work->SetStateorProvince(StateOrProvinceField()->text());
    work->SetCountryCode(QStringLiteral("ES"));
    work->SetPostalCode(PostalCodeField()->text());
    work->SetTelephoneNumber(TelephoneNumberField()->text());
    return QueryPriceShipping(*work, 0, AStart, std::move(AThen));
}

bool TOrderAtHomeView::QueryPriceShipping(TShippingWork& AWork, int AShippingMethod,
                                          const TRequestStarter& AStart, std::function<bool()> AThen) {
    WriteLog(QStringLiteral("TOrderAtHomeDlg.QueryPriceShipping()"), 0);
    return QueryShippingPrice(AWork, AWork.CountryCode(), AWork.PostalCode(), AShippingMethod, AStart,
                              std::move(AThen));
}

void TOrderAtHomeView::OkBtnClick() {
    // Ignores a click while a step holds the lock, and guards the Order() dereferences further
    // down the chain.
    if (LockCount() > 0 || Order() == nullptr) {
        return;
    }
    RunStep(nullptr, true, [this] {
        const TRequestStarter start = Starter(true);
        // The starter is captured by value, since the continuation may run after this lambda has
        // returned.
        return RequestEnvelopeNumber(FDealerNumber, start, [this, start] {
            // The && stops before SaveOrder when the check fails. RememberAddress sits in the last
            // continuation because it reads the shipping work that SaveOrder appends.
            return Check() && SaveOrder(start, [this] {
                       RememberAddress();
                       return true;
                   });
        });
    });
}

void TOrderAtHomeView::RememberAddress() {
    const TShippingWork* work = Order()->Shipping();
    if (FSaveAddressCheck->isChecked()) {
        // Customer 1 is the same record SetOrder reads back for the next order. With the box
        // unticked it keeps its data and just the flag changes.
        if (TCustomer* customer = CatalogueManager->Find<TCustomer>(1)) {
            customer->SetFirstName(work->FirstName());
            customer->SetLastName(work->LastName());
            customer->SetAddressLine1(work->AddressLine1());
            customer->SetCountryCode(work->CountryCode());
            customer->SetPostalCode(work->PostalCode());
            customer->SetCity(work->City());
            customer->SetStateOrProvince(work->StateorProvince());
            customer->SetTelephoneNumber(work->TelephoneNumber());
            CatalogueManager->Update(customer);
        }
    }
    // Settings are saved when the choice differs from the stored bit. For example, flags 0x06 with
    // the box unticked become 0x04, while flags 0x04 with it unticked are left alone.
    if (((CustomerFlags & RememberAddressFlag) != 0) != FSaveAddressCheck->isChecked()) {
        CustomerFlags ^= RememberAddressFlag;
        SaveSettings();
    }
}

void TOrderAtHomeView::CancelBtnClick() {
    if (LockCount() > 0) {
        return;
    }
    // Held during the page change so that a click arriving meanwhile is ignored by both buttons.
    Lock();
    GoPrevious();
    UnLock();
}

void TOrderAtHomeView::OrderAtShopClick() {
    // The text is the object name the shop page gives itself in its constructor, so the two must
    // be changed together.
    SwitchTo(QStringLiteral("OrderAtShopView"));
}

void TOrderAtHomeView::OrderAtPickPointClick() {
    SwitchTo(QStringLiteral("OrderAtPickPointView"));
}

}  // namespace brv
