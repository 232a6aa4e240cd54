/*
 * Runs the checkout of an order for the shop: the host walks through its states one value at a
 * time, and each state shows a page, makes a request or ends the checkout. SetStatus stores the
 * state and queues OnStatus, which does its work; pages call GoNext or GoPrevious, and the host
 * listens only to the page it is showing. The order is shared by the pages: the customer page
 * checks what was typed and writes it there, the render page exports it, and the save page copies
 * the export to a drive. Errors of a step end up in StepFailed, which returns to the page shown
 * last or ends the checkout, while the first two requests may fail without stopping it.
 */
#include "checkout/Order.XML.View.h"

#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Entities.h"
#include "catalog/Products.h"
#include "checkout/Order.Customize.View.h"
#include "checkout/Order.RelatedProducts.Advertisement.View.h"
#include "checkout/Order.RelatedProducts.View.h"
#include "checkout/Order.Services.h"
#include "checkout/Order.Sumary.View.h"
#include "checkout/Order.XML.Save.View.h"
#include "checkout/OrderAt.Model.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"
#include "zuvo/Order.h"
#include "zuvo/OrderBuilder.h"
#include "zuvo/XMLRender.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace brv {

TOrderXMLView* OrderXMLView = nullptr;

namespace {

// Indexed by the numeric value of TStatus, so the names must stand in the order of the
// enumeration.
const char* const kStatusNames[] = {"NULL",          "RequestDealerData",
                                    "RequestCountry", "CreateForms",
                                    "CustomerData",   "CustomizeOrder",
                                    "OrderRelatedProductsAdvertisement",
                                    "OrderRelatedProducts",
                                    "OrderSumary",    "Agreement",
                                    "RenderOrder",    "SaveOrder",
                                    "Completed"};

// CreateForms makes one page for each name, and OnStatus asks for the pages by these same names.
const QStringList& XMLStepFormNames() {
    static const QStringList names{QStringLiteral("OrderCustomerDataView"),
                                   QStringLiteral("OrderCustomizeView"),
                                   QStringLiteral("OrderRelatedProductsAdvertisementView"),
                                   QStringLiteral("OrderRelatedProductsView"),
                                   QStringLiteral("OrderSumaryView"),
                                   QStringLiteral("OrderAgreementView"),
                                   QStringLiteral("OrderXMLRenderView"),
                                   QStringLiteral("OrderXMLSaveView")};
    return names;
}

// Any name not tested above the last line gives the save page, so a name added to the list needs
// its own test here.
TOrderStepForm* NewStepForm(const QString& AName, QWidget* AOwner) {
    if (AName == QLatin1String("OrderCustomerDataView")) return new TOrderCustomerDataView(AOwner);
    if (AName == QLatin1String("OrderCustomizeView")) return new TOrderCustomizeView(AOwner);
    if (AName == QLatin1String("OrderRelatedProductsAdvertisementView"))
        return new TOrderRelatedProductsAdvertisementView(AOwner);
    if (AName == QLatin1String("OrderRelatedProductsView")) return new TOrderRelatedProductsView(AOwner);
    if (AName == QLatin1String("OrderSumaryView")) return new TOrderSumaryView(AOwner);
    if (AName == QLatin1String("OrderAgreementView")) return new TOrderAgreementView(AOwner);
    if (AName == QLatin1String("OrderXMLRenderView")) return new TOrderXMLRenderView(AOwner);
    return new TOrderXMLSaveView(AOwner);
}

// The limits on the customer's data count bytes, not characters: "Muñoz" has 5 characters but 6
// bytes.
int Utf8Length(const QString& AText) {
    return static_cast<int>(AText.toUtf8().size());
}

}  // namespace

// ---- the host ---------------------------------------------------------------------------------------------

TOrderXMLView::TOrderXMLView(QWidget* AParent) : TCustomOrderView(AParent) {
    setObjectName(QStringLiteral("OrderXMLView"));
    setWindowTitle(QStringLiteral("Pedido para la tienda"));
    LoadSkin();
}

// The global pointer is cleared only if it still points here, so destroying one view does not drop
// another one registered since.
TOrderXMLView::~TOrderXMLView() {
    if (OrderXMLView == this) {
        OrderXMLView = nullptr;
    }
}

// A value outside the table is given as its number, so logging an odd state cannot read past the
// 13 names: 12 gives "Completed", 13 gives "13".
QString TOrderXMLView::StatusName(TStatus AValue) {
    const int index = static_cast<int>(AValue);
    if (index < 0 || index >= static_cast<int>(std::size(kStatusNames))) {
        return QString::number(index);
    }
    return QLatin1String(kStatusNames[index]);
}

void TOrderXMLView::showEvent(QShowEvent* AEvent) {
    TCustomOrderView::showEvent(AEvent);
    // A window gets a show event each time it is shown again; the flag keeps a later one from
    // restarting the checkout.
    if (!FActivate) {
        FActivate = true;
        SetStatus(TStatus::RequestDealerData);
    }
}

// Accepts the call only from the page being shown, so a hidden page cannot move the machine. The
// next state is simply the next value, which makes the order of the enumeration part of the logic.
void TOrderXMLView::GoNext(QObject* ASender) {
    if (ASender != nullptr && ASender == CurrentForm()) {
        SetStatus(static_cast<TStatus>(static_cast<int>(FStatus) + 1));
    }
}

void TOrderXMLView::GoPrevious(QObject* ASender) {
    if (ASender == nullptr || ASender != CurrentForm()) {
        return;
    }
    // Back from the first page would make every page anew and lose what was typed: it ends the checkout.
    if (FStatus == TStatus::CustomerData) {
        Cancel();
        return;
    }
    SetStatus(static_cast<TStatus>(static_cast<int>(FStatus) - 1));
}

void TOrderXMLView::SetStatus(TStatus AValue) {
    WriteLogFmt(QStringLiteral("SetStatus(AValue=%s)"), {StatusName(AValue)}, 0);
    // Skips the related-products pages in the direction of travel. From CustomizeOrder, the
    // advertisement is replaced by the products page and that by OrderSumary; going back from
    // OrderSumary the same two steps lead to CustomizeOrder. FStatus stays unchanged until the
    // end, so the direction cannot flip on the way.
    if ((AValue == TStatus::OrderRelatedProductsAdvertisement || AValue == TStatus::OrderRelatedProducts) &&
        !HasRelatedProducts()) {
        const int step = static_cast<int>(AValue) > static_cast<int>(FStatus) ? 1 : -1;
        SetStatus(static_cast<TStatus>(static_cast<int>(AValue) + step));
        return;
    }
    FStatus = AValue;
    // Queued, so the page that asked for the move finishes its handler before another is shown.
    // OnStatus reads FStatus when it runs, not when it was queued.
    QMetaObject::invokeMethod(this, &TOrderXMLView::OnStatus, Qt::QueuedConnection);
}

// Turns a missing page into an exception, which OnStatus hands to StepFailed, so callers need no
// null check.
TOrderStepForm* TOrderXMLView::Form(const QString& AName) const {
    TOrderStepForm* form = StepForm(AName);
    if (form == nullptr) {
        throw Exception(QStringLiteral("No existe el paso %1 del pedido").arg(AName));
    }
    return form;
}

// Pages that exist are kept, so running this again loses nothing that was typed.
void TOrderXMLView::CreateForms() {
    for (const QString& name : XMLStepFormNames()) {
        if (StepForm(name) == nullptr) {
            TOrderStepForm* form = NewStepForm(name, this);
            form->setObjectName(name);
            // Qt shows children along with their parent unless they were hidden explicitly;
            // without this all the pages could appear together.
            form->hide();
        }
    }
}

void TOrderXMLView::OnStatus() {
    // A call queued before the checkout closed can still arrive afterwards and must not open a
    // page.
    if (FClosed) {
        return;
    }
    WriteLog(QStringLiteral("TOrderXMLView.OnStatus()"), 0);
    WriteLogFmt(QStringLiteral("FStatus=%s"), {StatusName(FStatus)}, 0);
    try {
        // The order is set before the page is shown, because a page such as the customer's fills
        // its boxes from it in FormShow.
        const auto show = [this](const QString& AName, bool AWithOrder) {
            TOrderStepForm* form = Form(AName);
            if (AWithOrder) {
                form->SetOrder(FOrder.get());
            }
            ShowForm(form);
            return form;
        };
        switch (FStatus) {
            case TStatus::RequestDealerData:
                // The order for the shop is priced and billed as the dealer prices it online; without the
                // chain the settings serve.
                StartDealerData([this](const std::exception_ptr& AError) {
                    PassFailedRequest(AError);
                    SetStatus(TStatus::RequestCountry);
                });
                break;
            case TStatus::RequestCountry:
                // The catalogue's countries serve without the chain.
                StartCountries([this](const std::exception_ptr& AError) {
                    PassFailedRequest(AError);
                    SetStatus(TStatus::CreateForms);
                });
                break;
            case TStatus::CreateForms:
                CreateForms();
                SetStatus(TStatus::CustomerData);
                break;
            case TStatus::CustomerData:
                show(QStringLiteral("OrderCustomerDataView"), true);
                break;
            case TStatus::CustomizeOrder: {
                // The page asks the chain for its product's prices first; it shows once they are in.
                auto* form = static_cast<TOrderCustomizeView*>(Form(QStringLiteral("OrderCustomizeView")));
                form->SetOnline(false);
                // The answer can come after this handler has returned, outside its try block. The
                // callback therefore passes a failure to StepFailed itself, and records the shown
                // page itself on success.
                form->StartOrder(FOrder.get(), [this, form](const std::exception_ptr& AError) {
                    if (AError) {
                        StepFailed(AError);
                    } else {
                        ShowForm(form);
                        FShownStatus = TStatus::CustomizeOrder;
                    }
                });
                break;
            }
            case TStatus::OrderRelatedProductsAdvertisement:
                show(QStringLiteral("OrderRelatedProductsAdvertisementView"), false);
                break;
            case TStatus::OrderRelatedProducts:
                show(QStringLiteral("OrderRelatedProductsView"), true);
                break;
            case TStatus::OrderSumary:
                show(QStringLiteral("OrderSumaryView"), true);
                break;
            case TStatus::Agreement:
                show(QStringLiteral("OrderAgreementView"), false);
                break;
            case TStatus::RenderOrder: {
                // Album and order must be set before Render starts. The page is shown first, and
                // its Done or Stopped then moves the checkout on or ends it.
                TOrderStepForm* form = Form(QStringLiteral("OrderXMLRenderView"));
                form->SetAlbum(FAlbum);
                form->SetOrder(FOrder.get());
                ShowForm(form);
                form->Render();
                break;
            }
            case TStatus::SaveOrder:
                show(QStringLiteral("OrderXMLSaveView"), true);
                break;
            case TStatus::Completed:
                Terminate();
                break;
            default:
                throw Exception(Format(QStringLiteral("TOrderXMLView.OnStatus() Unknow status %s"),
                                       {StatusName(FStatus)}));
        }
        // Remembers where StepFailed can return to. CustomizeOrder is left out because its page
        // appears only once the prices are in; until then the page before it is the one to go back
        // to.
        if (FStatus >= TStatus::CustomerData && FStatus < TStatus::Completed &&
            FStatus != TStatus::CustomizeOrder) {
            FShownStatus = FStatus;
        }
    } catch (...) {
        StepFailed(std::current_exception());
    }
}

// Ends the checkout unless a request failed while a page was there to return to. A cancelled step
// ends it silently; other errors are logged and told to the customer first.
void TOrderXMLView::StepFailed(const std::exception_ptr& AError) {
    if (TakeRequestFault()) {
        ShowCheckoutFault(AError, TCheckoutFault::Request,
                          QStringLiteral("TOrderXMLView.") + StatusName(FStatus));
        // The page the request was asked from is still shown, with what was entered.
        if (FShownStatus != TStatus::Null) {
            // Set directly, not through SetStatus, which would enter the page anew. If the prices
            // fail on the way from CustomerData to CustomizeOrder, the state is CustomerData again
            // and the customer's next OK repeats the request.
            FStatus = FShownStatus;
            return;
        }
    } else if (!IsCancelled(AError)) {
        WriteLogException(AError);
        ShowPlainMessage(CheckoutErrorText(AError));
    }
    Cancel();
}

// For requests the checkout can do without: the error is logged and the machine goes on.
// TakeRequestFault is called without using its answer, so that this failure is not still pending
// when StepFailed asks about a later one.
void TOrderXMLView::PassFailedRequest(const std::exception_ptr& AError) {
    if (AError) {
        WriteLogException(AError);
        TakeRequestFault();
    }
}

// ---- the customer data page -------------------------------------------------------------------------------

int CheckCustomerData(const TCustomerEntry& AData, const TCountry* ACountry) {
    // The result is the resource number of the message for the first rule broken, or 0 when all
    // hold. Lengths are in UTF-8 bytes, so an address of 50 characters with one "ñ" fits its box
    // but counts 51 and gives 5821. Empty texts pass the length checks.
    const struct {
        const QString& Text;
        int Max;
        int Message;
    } lengths[] = {{AData.FirstName, 50, 5819}, {AData.LastName, 50, 5820},   {AData.Address, 50, 5821},
                   {AData.PostalCode, 10, 5822}, {AData.City, 50, 5823},      {AData.StateOrProvince, 50, 5824}};
    for (const auto& check : lengths) {
        if (Utf8Length(check.Text) > check.Max) {
            return check.Message;
        }
    }
    // Must come before the postal code check at the end, which reads the mask from the country.
    if (ACountry == nullptr) {
        return 5825;
    }
    if (Utf8Length(AData.Telephone) > 10) {
        return 5826;
    }
    if (Utf8Length(AData.Email) > 50) {
        return 5827;
    }
    if (Utf8Length(AData.TaxID) > 15) {
        return 5828;
    }
    if (!PostalCodeMatchesMask(AData.PostalCode, ACountry->PostalCodeMask())) {
        return 5677;
    }
    return 0;
}

namespace {

// One row per text box, in the order shown on the page. EntryTexts relies on the same order, so a
// row added or moved here must be changed there too. MaxLength counts characters, as QLineEdit
// does.
const struct {
    const char* Name;
    const char* Label;
    int MaxLength;
} kCustomerEdits[] = {
    {"CustomerFirstName", "Nombre", 50},       {"CustomerLastName", "Apellidos", 50},
    {"CustomerAddressLine1", "Dirección", 50}, {"CustomerPostalCode", "Código postal", 10},
    {"CustomerCity", "Población", 50},         {"CustomerStateOrProvince", "Provincia", 50},
    {"CustomerTaxID", "NIF", 15},              {"CustomerTelephoneNumber", "Teléfono", 10},
    {"CustomerEmailAddress", "Correo electrónico", 50},
};

// The texts of an entry, in the order of the boxes above.
std::array<const QString*, std::size(kCustomerEdits)> EntryTexts(const TCustomerEntry& AEntry) {
    // Points into AEntry without copying, so the result is valid only as long as the entry is.
    return {&AEntry.FirstName,       &AEntry.LastName, &AEntry.Address,   &AEntry.PostalCode, &AEntry.City,
            &AEntry.StateOrProvince, &AEntry.TaxID,    &AEntry.Telephone, &AEntry.Email};
}

}  // namespace

// Reports only the first offending text, naming the character and the box's label; an empty result
// means that all the texts can be sent. The same index finds both the text and its label.
QString CheckCustomerCharacters(const TCustomerEntry& AData) {
    const auto texts = EntryTexts(AData);
    for (size_t i = 0; i < texts.size(); ++i) {
        const QString character = Win1252Unmappable(*texts[i]);
        if (!character.isEmpty()) {
            return Format(QStringLiteral("El carácter \"%s\" de \"%s\" no se puede enviar al laboratorio. "
                                         "Escríbalo con letras latinas."),
                          {character, QString::fromUtf8(kCustomerEdits[i].Label)});
        }
    }
    return {};
}

TOrderCustomerDataView::TOrderCustomerDataView(QWidget* AParent) : TOrderStepForm(AParent) {
    setObjectName(QStringLiteral("OrderCustomerDataView"));
    setWindowTitle(QStringLiteral("Sus datos"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(60, 20, 60, 0);
    auto* title = new QLabel(QStringLiteral("Escriba sus datos para el pedido"), this);
    title->setObjectName(QStringLiteral("TitleLbl"));
    page->addWidget(title);
    auto* form = new QFormLayout();
    for (const auto& edit : kCustomerEdits) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QLatin1String(edit.Name));
        box->setMaxLength(edit.MaxLength);
        form->addRow(QString::fromUtf8(edit.Label), box);
        // The country is a list and not a row of the table, so it is slipped in after the province
        // to stand with the rest of the address.
        if (QLatin1String(edit.Name) == QLatin1String("CustomerStateOrProvince")) {
            FCountry = new QComboBox(this);
            FCountry->setObjectName(QStringLiteral("CustomerCountry"));
            form->addRow(QStringLiteral("País"), FCountry);
        }
    }
    page->addLayout(form);
    page->addStretch(1);
    FNav = MakeNavPanel(this, GetResourceString(6490), GetResourceString(6491), [this] { OkBtnClick(); },
                        [this] { CancelBtnClick(); });
}

// Gives null for an unknown name, and the callers use the result unchecked: pass only names from
// kCustomerEdits.
QLineEdit* TOrderCustomerDataView::Edit(const QString& AName) const {
    return findChild<QLineEdit*>(AName);
}

void TOrderCustomerDataView::SetOrder(TOrder* AOrder) {
    // Compared before the base class stores the new order. A different order empties the boxes, so
    // one customer's data does not carry over to the next.
    if (AOrder != Order()) {
        ClearCustomerData();
    }
    TOrderStepForm::SetOrder(AOrder);
}

void TOrderCustomerDataView::FormShow() {
    // The list is filled once. Boxes and FCountries keep the same order, because
    // GetSelectedCountry uses the list's index to find the country. This has to precede
    // LoadCustomerData, which searches FCountries.
    if (FCountries.empty()) {
        FCountries = CatalogueManager->List<TCountry>();
        FCountry->clear();
        for (TCountry* country : FCountries) {
            QString text = country->StringResource() != 0 ? GetResourceString(country->StringResource())
                                                          : QString();
            if (text.isEmpty()) {
                text = country->Name();
            }
            FCountry->addItem(text);
        }
    }
    LoadCustomerData();
}

void TOrderCustomerDataView::ClearCustomerData() {
    for (const auto& edit : kCustomerEdits) {
        Edit(QLatin1String(edit.Name))->clear();
    }
    // Index -1 means no country: GetSelectedCountry then gives null and the check answers 5825.
    FCountry->setCurrentIndex(-1);
}

// Case does not matter, so "es" finds "ES". The result is null when no country has the code.
TCountry* TOrderCustomerDataView::FindCountry(const QString& ACode) {
    for (TCountry* country : FCountries) {
        if (country->CountryCode() == ACode || country->CountryCode().compare(ACode, Qt::CaseInsensitive) == 0) {
            return country;
        }
    }
    return nullptr;
}

TCountry* TOrderCustomerDataView::GetSelectedCountry() const {
    const int index = FCountry->currentIndex();
    return index >= 0 && index < static_cast<int>(FCountries.size()) ? FCountries[static_cast<size_t>(index)]
                                                                    : nullptr;
}

// Builds the entry offered for an order without customer data, from customer record 1. The bits of
// CustomerFlags choose the parts: 2 gives name, address and telephone, 1 gives the e-mail, 3 gives
// both and 0 leaves the entry empty. The tax number is not filled in.
TCustomerEntry RememberedCustomer() {
    TCustomerEntry entry;
    const TCustomer* customer = CatalogueManager->Find<TCustomer>(1);
    if (customer == nullptr) {
        return entry;
    }
    if ((CustomerFlags & 2) != 0) {
        entry.FirstName = customer->FirstName();
        entry.LastName = customer->LastName();
        entry.Address = customer->AddressLine1();
        entry.PostalCode = customer->PostalCode();
        entry.City = customer->City();
        entry.StateOrProvince = customer->StateOrProvince();
        entry.Telephone = customer->TelephoneNumber();
    }
    if ((CustomerFlags & 1) != 0) {
        // The login page asks for the e-mail address as the user name.
        entry.Email = customer->UserName();
    }
    return entry;
}

// One field with text is enough, even one without a box on the page. An order that carries only a
// country code therefore counts as known and gets no remembered data.
bool OrderKnowsCustomer(const TOrder& AOrder) {
    const QString fields[] = {AOrder.CustomerNumberPhotofinisher(),
                              AOrder.CustomerFirstName(),
                              AOrder.CustomerLastName(),
                              AOrder.CustomerAddress(),
                              AOrder.CustomerCity(),
                              AOrder.CustomerStateorProvince(),
                              AOrder.CustomerPostalCode(),
                              AOrder.CustomerCountryCode(),
                              AOrder.CustomerTelephoneNumber(),
                              AOrder.CustomerEmailAddress(),
                              AOrder.CustomerTaxID()};
    return std::any_of(std::begin(fields), std::end(fields),
                       [](const QString& AText) { return !AText.isEmpty(); });
}

// The country comes from the order in both cases, since a remembered entry has none. The other
// boxes come wholly from the order or wholly from the remembered customer, so two people's data
// are not mixed.
void TOrderCustomerDataView::LoadCustomerData() {
    TOrder* order = Order();
    if (order == nullptr) {
        return;
    }
    TCountry* country = FindCountry(order->CustomerCountryCode());
    const auto it = std::find(FCountries.begin(), FCountries.end(), country);
    FCountry->setCurrentIndex(country != nullptr ? static_cast<int>(it - FCountries.begin()) : -1);
    if (!OrderKnowsCustomer(*order)) {
        ShowEntry(RememberedCustomer());
        return;
    }
    // The values must follow the field order of TCustomerEntry. They are all strings, so two
    // swapped ones would still compile.
    ShowEntry({order->CustomerFirstName(), order->CustomerLastName(), order->CustomerAddressLine1(),
               order->CustomerPostalCode(), order->CustomerCity(), order->CustomerStateorProvince(),
               order->CustomerTaxID(), order->CustomerTelephoneNumber(), order->CustomerEmailAddress()});
}

// QLineEdit cuts a text longer than its box allows, so a remembered name of 60 characters shows
// its first 50.
void TOrderCustomerDataView::ShowEntry(const TCustomerEntry& AEntry) {
    const auto texts = EntryTexts(AEntry);
    for (size_t i = 0; i < texts.size(); ++i) {
        Edit(QLatin1String(kCustomerEdits[i].Name))->setText(*texts[i]);
    }
}

// Texts are returned as typed, spaces included, in the field order of TCustomerEntry.
TCustomerEntry TOrderCustomerDataView::Data() const {
    const auto text = [this](const char* AName) { return Edit(QLatin1String(AName))->text(); };
    return {text("CustomerFirstName"), text("CustomerLastName"),        text("CustomerAddressLine1"),
            text("CustomerPostalCode"), text("CustomerCity"),           text("CustomerStateOrProvince"),
            text("CustomerTaxID"),      text("CustomerTelephoneNumber"), text("CustomerEmailAddress")};
}

// Needs an order; OkBtnClick checks that, and the data, before calling.
void TOrderCustomerDataView::SaveCustomerData() {
    TOrder* order = Order();
    const TCustomerEntry data = Data();
    TCountry* country = GetSelectedCountry();
    order->SetCustomerFirstName(data.FirstName);
    order->SetCustomerLastName(data.LastName);
    order->SetCustomerAddress(data.Address);
    // The page has a single address box, so the other two lines are emptied; otherwise lines from
    // an earlier address would stay with the new one.
    order->SetCustomerAddressLine2(QString());
    order->SetCustomerAddressLine3(QString());
    order->SetCustomerCity(data.City);
    order->SetCustomerPostalCode(data.PostalCode);
    order->SetCustomerStateorProvince(data.StateOrProvince);
    order->SetCustomerCountryCode(country != nullptr ? country->CountryCode() : QString());
    order->SetCustomerTelephoneNumber(data.Telephone);
    order->SetCustomerEmailAddress(data.Email);
    order->SetCustomerTaxID(data.TaxID);
}

// Nothing is written to the order until both checks pass; after a message the page stays as it
// was. Saving comes before GoNext because the following pages work on the order, not on these
// boxes.
void TOrderCustomerDataView::OkBtnClick() {
    if (Order() == nullptr) {
        return;
    }
    const int failure = CheckCustomerData(Data(), GetSelectedCountry());
    if (failure != 0) {
        ShowPlainMessage(GetResourceString(failure));
        return;
    }
    if (const QString message = CheckCustomerCharacters(Data()); !message.isEmpty()) {
        ShowPlainMessage(message);
        return;
    }
    SaveCustomerData();
    GoNext();
}

// From this page, going back ends the checkout, as the host's GoPrevious decides.
void TOrderCustomerDataView::CancelBtnClick() {
    GoPrevious();
}

// ---- the export page --------------------------------------------------------------------------------------

TOrderXMLRenderView::TOrderXMLRenderView(QWidget* AParent) : TCustomRenderView(AParent) {
    setObjectName(QStringLiteral("OrderXMLRenderView"));
    // Makes this page's worker the one that writes the XML export. The save page takes its files
    // from the ExportFolder of the same class, so the two have to change together.
    CreateWorker = [] { return new TXMLRender(); };
}

// Stopping the export ends the whole checkout; it does not lead back to the agreement page.
void TOrderXMLRenderView::Stopped() {
    if (TCustomOrderView* host = Host()) {
        host->Cancel();
    }
}

// Moves the host from RenderOrder to SaveOrder, so copying starts only once the export is
// finished.
void TOrderXMLRenderView::Done() {
    GoNext();
}

}  // namespace brv
