/*
 * Lets the customer pick the way an order is delivered and, for the pick-up pages, narrow the
 * dealers by province, town and sometimes district down to one. User actions on the lists go to
 * FPicker, and the widgets are then redrawn from its state, so the picker and not the widgets
 * holds the truth. FFilling keeps that redrawing from being taken for new input. Confirming a
 * dealer first requests an envelope number and only in the continuation checks and saves the
 * order. The pages share envelope numbers through their host, and a TRequestStarter carries each
 * request together with what follows it.
 */
#include "checkout/OrderAt.Common.h"

#include "catalog/Entities.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "zuvo/Order.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace brv {

// Builds three equal boxes whose index doubles as the TChoice value: ACurrent indexes FNames
// directly and eventFilter casts the index back. The enumerators must therefore stay 0, 1 and 2 in
// the order of the arrays below, pick point, shop, home.
TOrderAtNavPanel::TOrderAtNavPanel(TChoice ACurrent, QWidget* AParent) : QWidget(AParent) {
    setObjectName(QStringLiteral("OrderAtNavPanel"));
    setFixedHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 4);
    row->setSpacing(8);
    const char* const panelNames[] = {"OrderAtPickPointPanel", "OrderAtShopPanel", "OrderAtHomePanel"};
    const char* const labelNames[] = {"OrderAtPickPoint", "OrderAtShop", "OrderAtHome"};
    const QString names[] = {QStringLiteral("En Punto Pack"), QStringLiteral("En tienda Dunmarro"),
                             QStringLiteral("Envío a domicilio")};
    const QString prices[] = {QStringLiteral("Sólo 1,95€"), QStringLiteral("GRATIS"),
                              QStringLiteral("Desde 4,50€")};
    for (int i = 0; i < 3; ++i) {
        FPanels[i] = new QFrame(this);
        FPanels[i]->setObjectName(QLatin1String(panelNames[i]));
        FPanels[i]->setFrameShape(QFrame::StyledPanel);
        FPanels[i]->setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(FPanels[i]);
        column->setContentsMargins(8, 4, 8, 4);
        column->setSpacing(0);
        FNames[i] = new QLabel(names[i], FPanels[i]);
        FNames[i]->setObjectName(QLatin1String(labelNames[i]) + QStringLiteral("Label"));
        FNames[i]->setAlignment(Qt::AlignCenter);
        FPrices[i] = new QLabel(prices[i], FPanels[i]);
        FPrices[i]->setObjectName(QLatin1String(labelNames[i]) + QStringLiteral("PriceLabel"));
        FPrices[i]->setAlignment(Qt::AlignCenter);
        column->addWidget(FNames[i]);
        column->addWidget(FPrices[i]);
        // The labels cover much of the box and a filter only sees events of the object it is
        // installed on, so frame, name and price are all watched and the whole box reacts to a
        // click.
        for (QObject* target : std::initializer_list<QObject*>{FPanels[i], FNames[i], FPrices[i]}) {
            target->installEventFilter(this);
        }
        row->addWidget(FPanels[i], 1);
    }
    // The page's own way of delivery: bold, in red.
    QFont bold = FNames[ACurrent]->font();
    bold.setBold(true);
    FNames[ACurrent]->setFont(bold);
    FNames[ACurrent]->setStyleSheet(QStringLiteral("color: #CC0000;"));
}

// Turns a mouse release on a box or either of its labels into OnChoice with the box's index; a
// release on the price label of the third box, for example, gives choice 2. The event is consumed
// even when no handler is set, which also keeps a label's release from going on to its frame and
// being reported twice.
bool TOrderAtNavPanel::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AEvent->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 3; ++i) {
            if (AWatched == FPanels[i] || AWatched == FNames[i] || AWatched == FPrices[i]) {
                if (OnChoice) {
                    OnChoice(static_cast<TChoice>(i));
                }
                return true;
            }
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

// The handler runs before the popup opens, so the items it fills in are already there when the
// list is drawn.
void TDropDownComboBox::showPopup() {
    if (OnDropDown) {
        OnDropDown();
    }
    QComboBox::showPopup();
}

void TDropDownComboBox::focusInEvent(QFocusEvent* AEvent) {
    QComboBox::focusInEvent(AEvent);
    // Only the customer entering the list fills it; the focus a newly shown window hands to its first
    // control does not.
    const Qt::FocusReason reason = AEvent->reason();
    // Focus set by code with a plain setFocus() has the reason Qt::OtherFocusReason and is not
    // counted as entering. Focus coming back from a closed popup or a reactivated window is not
    // counted either, so neither fills the list again.
    const bool entered = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                         reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
    if (entered && OnDropDown) {
        OnDropDown();
    }
}

// Draws a dealer in two lines, the address in bold and the postal code with the city below it. An
// item without a dealer pointer in Qt::UserRole shows just its display text.
void TDealerItemDelegate::paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
                                const QModelIndex& AIndex) const {
    // The pointer must be stored as void*, as ShowPicker does, or value<void*>() yields null. The
    // item does not own the dealer, which has to outlive it.
    const auto* dealer = static_cast<const TDealer*>(AIndex.data(Qt::UserRole).value<void*>());
    APainter->save();
    const bool selected = (AOption.state & QStyle::State_Selected) != 0;
    APainter->fillRect(AOption.rect, selected ? QColor(0xE5, 0xE5, 0xE5) : QColor(Qt::white));
    const QRect area = AOption.rect.adjusted(8, 1, -8, -1);
    APainter->setClipRect(area);
    APainter->setPen(Qt::black);
    QFont first = AOption.font;
    first.setPointSize(10);
    first.setBold(true);
    APainter->setFont(first);
    const QFontMetrics metrics(first);
    const QString address = dealer != nullptr ? dealer->AddressLine1() : AIndex.data().toString();
    // drawText with a point takes the baseline, not the top edge, so the ascent is added to place
    // the text inside the area.
    APainter->drawText(area.left(), area.top() + metrics.ascent(), address);
    if (dealer != nullptr) {
        QFont second(QStringLiteral("Calibri"));
        second.setPointSize(9);
        APainter->setFont(second);
        const int top = area.top() + metrics.height() + metrics.leading() + 1;
        APainter->drawText(area.left(), top + QFontMetrics(second).ascent(),
                           dealer->PostalCode() + QLatin1Char(' ') + dealer->City());
    }
    APainter->restore();
}

// The fixed height of 40 leaves room for both lines that paint draws; enlarging the fonts there
// means raising it here.
QSize TDealerItemDelegate::sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const {
    return QSize(QStyledItemDelegate::sizeHint(AOption, AIndex).width(), 40);
}

TOrderAtView::TOrderAtView(QWidget* AParent) : TOrderStepForm(AParent) {}

// Inside a checkout the pages use the host's numbers, so one obtained on one page is known to the
// others; a page without a host falls back to its own set. The result is a reference, so changes
// made through it persist.
TEnvelopeNumbers& TOrderAtView::Numbers() {
    if (TCustomOrderView* host = Host()) {
        return host->EnvelopeNumbers();
    }
    return FOwnNumbers;
}

// Wraps RunRequestStep so that code taking a TRequestStarter needs to know neither the page nor
// the form setting. The starter itself returns false, because the outcome is decided later by
// AThen. It captures this and must not be used after the page is gone.
TRequestStarter TOrderAtView::Starter(bool ADisableForm) {
    return
        [this, ADisableForm](const QString& AText, std::function<void()> AWork, std::function<bool()> AThen) {
            RunRequestStep(nullptr, ADisableForm, AText, std::move(AWork), std::move(AThen));
            return false;
        };
}

// Does nothing while the page is locked or has no order. The continuation returns false, the same
// result a failed Check() gives in OkBtnClick, so releasing a number does not count as a completed
// step.
void TOrderAtView::ReleaseHeldNumber(bool ADisableForm) {
    if (LockCount() > 0 || Order() == nullptr) {
        return;
    }
    RunStep(nullptr, ADisableForm, [this, ADisableForm] {
        return FEnvelope.Release(Numbers(), Starter(ADisableForm), *Order(), [] { return false; });
    });
}

// The work only fills the shared price, and the order and AWork are changed in the continuation.
// AWork is captured by reference and must stay alive until then; Order() must not be null on
// entry.
bool TOrderAtView::QueryShippingPrice(TShippingWork& AWork, const QString& ACountryCode,
                                      const QString& APostalCode, int AShippingMethod,
                                      const TRequestStarter& AStart, std::function<bool()> AThen) {
    auto price = std::make_shared<TShippingPrice>();
    return AStart(
        QStringLiteral("Consultando el precio del envío…"),
        [price, dealer = Order()->DealerNumber(), ACountryCode, APostalCode, AShippingMethod] {
            *price = RequestShippingPrice(dealer, ACountryCode, APostalCode, AShippingMethod);
        },
        [this, price, &AWork, then = std::move(AThen)] {
            // Applied before then() runs, so the continuation already finds the new price in AWork
            // and the order.
            ApplyShippingPrice(*price, AWork, *Order());
            return then();
        });
}

void TOrderAtView::SwitchTo(const QString& AFormName) {
    TCustomOrderView* host = Host();
    TOrderStepForm* form = host != nullptr ? host->StepForm(AFormName) : nullptr;
    if (form == nullptr) {
        return;
    }
    // The form gets the order before it is shown, so that its FormShow works on the same order as
    // this page. Without a host or a form of that name the current page simply stays.
    form->SetOrder(Order());
    host->ShowForm(form);
}

}  // namespace brv

namespace brv {

// --- TOrderAtPickerView ------------------------------------------------------------------------------------

TOrderAtPickerView::TOrderAtPickerView(int AShippingMethod, bool AWithDistrict,
                                       TOrderAtNavPanel::TChoice AChoice, QWidget* AParent)
    : TOrderAtView(AParent), FPicker(AShippingMethod, AWithDistrict) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    FNavChoices = new TOrderAtNavPanel(AChoice, this);
    // The shop and pick-point pages share this class and are told apart by objectName, so a click
    // on the page's own box is ignored. The name must match the string used here exactly, or the
    // page would switch to itself. It is read at the click, so it may be set after construction.
    FNavChoices->OnChoice = [this](TOrderAtNavPanel::TChoice AValue) {
        if (AValue == TOrderAtNavPanel::ocShop && objectName() != QLatin1String("OrderAtShopView")) {
            SwitchTo(QStringLiteral("OrderAtShopView"));
        } else if (AValue == TOrderAtNavPanel::ocPickPoint &&
                   objectName() != QLatin1String("OrderAtPickPointView")) {
            SwitchTo(QStringLiteral("OrderAtPickPointView"));
        } else if (AValue == TOrderAtNavPanel::ocHome) {
            SwitchTo(QStringLiteral("OrderAtHomeView"));
        }
    };
    page->addWidget(FNavChoices);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(16, 8, 16, 8);
    body->setSpacing(16);
    page->addLayout(body, 1);
    auto* lists = new QVBoxLayout;
    lists->setSpacing(6);
    body->addLayout(lists, 1);
    FHeading = new QLabel(this);
    FHeading->setObjectName(QStringLiteral("Label1"));
    QFont bold = FHeading->font();
    bold.setBold(true);
    FHeading->setFont(bold);
    lists->addWidget(FHeading);
    FListHeading = new QLabel(this);
    FListHeading->setObjectName(QStringLiteral("Label2"));
    lists->addWidget(FListHeading);
    FNoDealersLbl = new QLabel(QStringLiteral("No hay ningún lugar de recogida disponible en este momento. "
                                              "Elija otra forma de entrega en la barra superior."),
                               this);
    FNoDealersLbl->setObjectName(QStringLiteral("NoDealersLbl"));
    FNoDealersLbl->setWordWrap(true);
    FNoDealersLbl->hide();
    lists->addWidget(FNoDealersLbl);
    const auto combo = [this, lists](const char* AName, int APlaceholder) {
        auto* field = new TDropDownComboBox(this);
        field->setObjectName(QLatin1String(AName));
        field->setPlaceholderText(GetResourceString(APlaceholder));
        field->setCurrentIndex(-1);
        lists->addWidget(field);
        return field;
    };
    FProvinceField = combo("StateOrProvinceComboBox", 5728);
    FCityField = combo("CityComboBox", 5729);
    // Only pages with a district get this field; the code that uses it later tests the pointer
    // first.
    if (AWithDistrict) {
        FDistritoField = combo("DistritoComboBox", 5730);
    }
    FShopsField = new QListWidget(this);
    FShopsField->setObjectName(QStringLiteral("ShopsScrollBox"));
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // deleted along with the list.
    FShopsField->setItemDelegate(new TDealerItemDelegate(FShopsField));
    FShopsField->setUniformItemSizes(true);
    lists->addWidget(FShopsField, 1);
    FCardColumn = new QVBoxLayout;
    FCardColumn->setSpacing(8);
    body->addLayout(FCardColumn, 1);
    const TNavPanel nav = MakeNavPanel(
        this, GetResourceString(6490), GetResourceString(6491), [this] { OkBtnClick(); },
        [this] { CancelBtnClick(); });
    FOkBtn = nav.OkBtn;
    FCancelBtn = nav.CancelBtn;
    // Stays disabled until ShowDealer has a dealer to confirm; ClearChosen disables it again.
    FOkBtn->setEnabled(false);

    // Every action of the lists runs on the picker; the page then shows what it has.
    const auto act = [this](const std::function<void()>& AAction) {
        // ShowPicker sets indexes and rows, which emits the same signals the customer's choices
        // do. Without this test those signals would run picker actions again in the middle of a
        // redraw.
        if (FFilling) {
            return;
        }
        // Remembered to compare after the action: the card is touched only when the chosen dealer
        // changed. Choosing another town that leaves no dealer chosen clears the card, while just
        // opening a list leaves it alone.
        TDealer* before = FPicker.Chosen();
        AAction();
        ShowPicker();
        if (FPicker.Chosen() != before) {
            if (FPicker.Chosen() != nullptr) {
                ShowDealer(FPicker.Chosen());
            } else {
                ClearChosen();
            }
        }
    };
    // act is a local of the constructor and is captured by value, since the handlers run long
    // after the constructor has returned.
    FProvinceField->OnDropDown = [this, act] { act([this] { FPicker.QueryStateOrProvince(); }); };
    FCityField->OnDropDown = [this, act] {
        act([this] {
            // Entering the town list before a province is chosen fills the provinces.
            FPicker.QueryStateOrProvince();
            FPicker.QueryCity();
        });
    };
    connect(FProvinceField, &QComboBox::currentIndexChanged, this,
            [this, act](int AIndex) { act([this, AIndex] { FPicker.SelectStateOrProvince(AIndex); }); });
    connect(FCityField, &QComboBox::currentIndexChanged, this,
            [this, act](int AIndex) { act([this, AIndex] { FPicker.SelectCity(AIndex); }); });
    if (FDistritoField != nullptr) {
        FDistritoField->OnDropDown = [this, act] { act([this] { FPicker.QueryDistrito(); }); };
        connect(FDistritoField, &QComboBox::currentIndexChanged, this,
                [this, act](int AIndex) { act([this, AIndex] { FPicker.SelectDistrito(AIndex); }); });
    }
    connect(FShopsField, &QListWidget::currentRowChanged, this,
            [this, act](int ARow) { act([this, ARow] { FPicker.SelectShop(ARow); }); });
    // Clicking the row that is already current emits no currentRowChanged, so this handler shows
    // its dealer again.
    connect(FShopsField, &QListWidget::itemClicked, this, [this] {
        if (!FFilling && FPicker.Chosen() != nullptr) {
            ShowDealer(FPicker.Chosen());
        }
    });
}

void TOrderAtPickerView::SetOrder(TOrder* AOrder) {
    // Compared before the base class takes the new order. Another order drops the dealer data kept
    // for the previous one, while setting the same order again keeps it and only rereads the
    // envelope number.
    if (AOrder != Order()) {
        FDealerNumber = 0;
        FDealerName.clear();
        FPostalCode.clear();
        FShippingMethod = 0;
        FEnvelope.SetNumber(QString());
    }
    TOrderAtView::SetOrder(AOrder);
    if (AOrder != nullptr) {
        FEnvelope.SetNumber(AOrder->EnvelopeNumber());
    }
}

void TOrderAtPickerView::FormShow() {
    // The picker is filled on the first showing only; coming back to the page keeps the lists and
    // the choice already made.
    if (!FPicker.Populated()) {
        FPicker.Populate();
        FCountryCode = QStringLiteral("ES");
        FPicker.SetCountryCode(FCountryCode);
        FPicker.ClearStateOrProvince();
        ShowPicker();
        ClearChosen();
    }
    // Without a single place to pick the order up the lists have nothing to offer: the page says so and
    // points to the other ways of delivery on its bar.
    const bool none = FPicker.Dealers().empty();
    FNoDealersLbl->setVisible(none);
    for (QWidget* list :
         std::initializer_list<QWidget*>{FProvinceField, FCityField, FDistritoField, FShopsField}) {
        if (list != nullptr) {
            list->setVisible(!none);
        }
    }
    if (none) {
        return;
    }
    // The handler is called directly because setFocus() does not count as the customer entering
    // the field in focusInEvent, and the provinces would stay unfilled.
    if (FocusProvinceOnShow()) {
        FProvinceField->setFocus();
        FProvinceField->OnDropDown();
    }
}

// Brings the widgets in line with the picker. Lists whose contents are unchanged are not rebuilt,
// so choosing an item costs no more than setting an index. FFilling must cover the whole method,
// as every change here may emit a signal.
void TOrderAtPickerView::ShowPicker() {
    FFilling = true;
    const auto fill = [](QComboBox* AField, const QStringList& AItems, int AIndex) {
        if (AField == nullptr) {
            return;
        }
        QStringList current;
        for (int i = 0; i < AField->count(); ++i) {
            current << AField->itemText(i);
        }
        if (current != AItems) {
            AField->clear();
            AField->addItems(AItems);
        }
        // Set after the items, since an index only has meaning against the new list; -1 leaves
        // nothing selected and shows the placeholder.
        AField->setCurrentIndex(AIndex);
    };
    fill(FProvinceField, FPicker.Provinces(), FPicker.ProvinceIndex());
    fill(FCityField, FPicker.Cities(), FPicker.CityIndex());
    fill(FDistritoField, FPicker.Districts(), FPicker.DistritoIndex());
    // Rows are compared by dealer pointer and not by text, so two dealers with the same address
    // still count as different. The count is tested first, which keeps the index into Shops() in
    // range.
    bool same = FShopsField->count() == static_cast<int>(FPicker.Shops().size());
    for (int i = 0; same && i < FShopsField->count(); ++i) {
        same = FShopsField->item(i)->data(Qt::UserRole).value<void*>() ==
               FPicker.Shops()[static_cast<size_t>(i)];
    }
    if (!same) {
        FShopsField->clear();
        for (TDealer* dealer : FPicker.Shops()) {
            auto* item = new QListWidgetItem(dealer->AddressLine1(), FShopsField);
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(dealer)));
        }
    }
    // Still under FFilling, because setCurrentRow emits currentRowChanged and would otherwise call
    // SelectShop.
    FShopsField->setCurrentRow(FPicker.ShopIndex());
    FFilling = false;
}

// Forgets the dealer but leaves FEnvelope alone, so a number already obtained stays with the page
// when the customer changes the lists.
void TOrderAtPickerView::ClearChosen() {
    FDealerNumber = 0;
    FDealerName.clear();
    FPostalCode.clear();
    FShippingMethod = 0;
    ShowDealerCard(nullptr);
    FOkBtn->setEnabled(false);
}

// Copies what confirming needs into the page's fields, so Check and OkBtnClick work from them and
// not from the list. A null dealer changes nothing; ClearChosen is the way to drop a choice.
void TOrderAtPickerView::ShowDealer(TDealer* ADealer) {
    if (ADealer == nullptr) {
        return;
    }
    FDealerNumber = ADealer->ID();
    FDealerName = ADealer->Name();
    FPostalCode = ADealer->PostalCode();
    FShippingMethod = ADealer->ShippingMethod();
    ShowDealerCard(ADealer);
    FOkBtn->setEnabled(true);
}

bool TOrderAtPickerView::RequestEnvelopeNumber(int ADealerNumber, const TRequestStarter& AStart,
                                               std::function<bool()> AThen) {
    WriteLog(QStringLiteral(">>> ") + TraceName() + QStringLiteral(".RequestEnvelopeNumber()"), 0);
    return FEnvelope.Request(Numbers(), AStart, *Order(), ADealerNumber, QString(), true, false,
                             std::move(AThen));
}

void TOrderAtPickerView::ReleaseEnvelopeNumber() {
    ReleaseHeldNumber(false);
}

// Reports only the first failure, the missing dealer before the missing number. It has to run
// after the envelope request, as the number may not exist earlier.
bool TOrderAtPickerView::Check() {
    QString failure;
    if (FDealerNumber == 0) {
        failure = QStringLiteral("No hay una tienda seleccionada");
    } else if (FEnvelope.Number().isEmpty()) {
        failure = QStringLiteral("No existe un numero de pedido");
    }
    if (!failure.isEmpty()) {
        ShowPlainMessage(failure);
        return false;
    }
    return true;
}

void TOrderAtPickerView::OkBtnClick() {
    if (LockCount() > 0 || Order() == nullptr) {
        return;
    }
    // The number is requested first, and checking and saving follow in its continuation; a failed
    // check returns false and SaveOrder is not called.
    RunStep(nullptr, false, [this] {
        const TRequestStarter start = Starter(false);
        // A dealer with a shipping method gets the number requested for the order's own dealer,
        // one without for itself: with dealer 37 chosen, method 0 requests for 37, and any other
        // method for Order()->DealerNumber().
        return RequestEnvelopeNumber(FShippingMethod != 0 ? Order()->DealerNumber() : FDealerNumber, start,
                                     [this, start] { return Check() && SaveOrder(start); });
    });
}

void TOrderAtPickerView::CancelBtnClick() {
    if (LockCount() > 0) {
        return;
    }
    // The lock is held while going back, so a further click on either button meanwhile returns at
    // its LockCount() test.
    Lock(nullptr, false);
    GoPrevious();
    UnLock();
}

}  // namespace brv
