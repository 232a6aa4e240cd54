/*
 * Shows the choices of the customisation step as rows of combo boxes with a quantity field and a
 * read-only price, and leaves the decisions to FModel. StartOrder loads the model, asks for the
 * product's prices if they are lacking, and has ShowChoices fill the widgets; FormShow then lets
 * prices be displayed. A change by the customer goes through FieldChanged or the quantity handler
 * into the model and ends in RefreshPrice. OK runs the check, writes the choices into the work,
 * fetches missing tiers and prices the work. FFilling mutes the handlers while code sets the
 * widgets, and FStage says whether the price may be shown.
 */
#include "checkout/Order.Customize.View.h"

#include "catalog/Entities.ERP.h"
#include "core/HTTPUtils.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "skin/SkinInterface.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <utility>

namespace brv {

// The base class moves by a whole step first, then the value is brought onto a multiple. With step
// 50, up from 1 gives 51, which is lowered to 50; down from 120 gives 70, which is raised to 100.
// The value can therefore change twice in one step, and the handler of valueChanged runs for each
// change.
void TQuantitySpinBox::stepBy(int ASteps) {
    QSpinBox::stepBy(ASteps);
    const int mul = singleStep();
    setValue(ASteps > 0 ? TOrderCustomize::QuantityUp(value(), mul)
                        : TOrderCustomize::QuantityDown(value(), mul));
}

namespace {

// Both tables are indexed by TList, as is the array of texts in LoadSkin, so a list added to the
// enum or moved in it must be added or moved in all three.
const char* const FieldNames[TOrderCustomize::lsCount] = {
    "PaperSizesField",     "CoversField", "CanvasFramesField", "ColorsField",       "LeafletFoldsField",
    "ProductOptionsField", "PapersField", "SurfacesField",     "PaperSurfacesField"};
const char* const LabelNames[TOrderCustomize::lsCount] = {
    "PaperSizesLabel",     "CoversLabel", "CanvasFramesLabel", "ColorsLabel",       "LeafletFoldsLabel",
    "ProductOptionsLabel", "PapersLabel", "SurfacesLabel",     "PaperSurfacesLabel"};

constexpr int LabelWidth = 150;
constexpr int FieldLeft = 170;
// The sum uses the same 30 of margin and 152 of least text width as FormShow; change them
// together.
constexpr int FieldMinWidth = 182;  // 30 + 152

const QString PricesText = QStringLiteral("Consultando los precios…");

// The request that adds the tiers of AMissing to a copy of AMatrix (the page keeps showing the matrix as it
// is meanwhile), and the copy it fills.
std::pair<std::function<void()>, std::shared_ptr<TPriceItemList>> PricesRequest(const TPriceItemList& AMatrix,
                                                                                const TStringList& AMissing) {
    // The request and its completion both hold the copy, so it lives until the later of them is
    // done with it. The completion must move the matrix out only after the request has filled it.
    auto prices = std::make_shared<TPriceItemList>(AMatrix);
    return {[prices, AMissing] { GetPriceMatrix(AMissing, prices.get()); }, prices};
}

}  // namespace

TOrderCustomizeView::TOrderCustomizeView(QWidget* AParent) : TOrderStepForm(AParent) {
    setObjectName(QStringLiteral("OrderCustomizeView"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("ContentArea"));
    page->addWidget(area, 1);
    FPanel1 = new QWidget(area);
    FPanel1->setObjectName(QStringLiteral("Panel1"));
    for (int i = 0; i < TOrderCustomize::lsCount; ++i) {
        FLabels[i] = new QLabel(FPanel1);
        FLabels[i]->setObjectName(QLatin1String(LabelNames[i]));
        FLabels[i]->setGeometry(0, 0, LabelWidth, 24);
        FLabels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        FFields[i] = new QComboBox(FPanel1);
        FFields[i]->setObjectName(QLatin1String(FieldNames[i]));
        FFields[i]->setGeometry(FieldLeft, 0, FieldMinWidth, 24);
        const auto list = static_cast<TOrderCustomize::TList>(i);
        // currentIndexChanged also fires when code fills or selects, not just on a click, so
        // whoever touches a field from code must set FFilling first. The list is captured by value
        // because the loop index is gone when the handler runs.
        connect(FFields[i], &QComboBox::currentIndexChanged, this,
                [this, list](int AIndex) { FieldChanged(list, AIndex); });
    }
    FQuantityLabel = new QLabel(FPanel1);
    FQuantityLabel->setObjectName(QStringLiteral("QuantityRequestedLabel"));
    FQuantityLabel->setGeometry(0, 0, LabelWidth, 24);
    FQuantityLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FQuantity = new TQuantitySpinBox(FPanel1);
    FQuantity->setObjectName(QStringLiteral("QuantityRequestedField"));
    FQuantity->setGeometry(FieldLeft, 0, 100, 24);
    // A provisional range: ShowChoices sets the product's own. The defaults are set before the
    // handler is connected, so they do not reach the model.
    FQuantity->setRange(1, 99999);
    FQuantity->setValue(1);
    FQuantity->setSingleStep(1);
    connect(FQuantity, &QSpinBox::valueChanged, this, [this](int AValue) {
        if (!FFilling) {
            FModel.SetQuantity(AValue);
            RefreshPrice();
        }
    });
    FPriceLabel = new QLabel(QStringLiteral("Precio"), FPanel1);
    FPriceLabel->setObjectName(QStringLiteral("PriceLabel"));
    FPriceLabel->setGeometry(0, 0, LabelWidth, 24);
    FPriceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FPriceField = new QLineEdit(FPanel1);
    FPriceField->setObjectName(QStringLiteral("PriceField"));
    FPriceField->setReadOnly(true);
    FPriceField->setEnabled(false);
    FPriceField->setFrame(false);
    FPriceField->setAlignment(Qt::AlignCenter);
    FPriceField->setGeometry(FieldLeft, 0, 120, 28);
    QFont priceFont = FPriceField->font();
    priceFont.setBold(true);
    priceFont.setPointSize(priceFont.pointSize() + 3);
    FPriceField->setFont(priceFont);

    const TNavPanel nav = MakeNavPanel(
        this, GetResourceString(6490), GetResourceString(6491), [this] { OkBtnClick(); },
        [this] { CancelBtnClick(); });
    FNavPanel = nav.Panel;
    FOkBtn = nav.OkBtn;
    FCancelBtn = nav.CancelBtn;
    setWindowTitle(GetResourceString(6482));
    // There is no quantity or price to show before an order is loaded; ShowChoices shows these
    // four again.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{FPriceLabel, FPriceField, FQuantityLabel, FQuantity}) {
        widget->hide();
    }
}

// The texts are set after the skin is loaded, so they stand whatever the skin did to the labels.
// FActivated keeps FormShow from loading it a second time.
void TOrderCustomizeView::LoadSkin() {
    if (SkinInterface != nullptr) {
        SkinInterface->Load(this);
    }
    setWindowTitle(GetResourceString(6482));
    const QString texts[TOrderCustomize::lsCount] = {
        QStringLiteral("Tamaño"), GetResourceString(6670),   QStringLiteral("Marco"),
        QStringLiteral("Color"),  QStringLiteral("Plegado"), GetResourceString(16466),
        QStringLiteral("Papel"),  GetResourceString(6671),   GetResourceString(6671)};
    for (int i = 0; i < TOrderCustomize::lsCount; ++i) {
        FLabels[i]->setText(texts[i]);
    }
    FQuantityLabel->setText(GetResourceString(6672));
    FOkBtn->setText(GetResourceString(6490));
    FCancelBtn->setText(GetResourceString(6491));
    FActivated = true;
}

// AThen receives a null pointer on success or the error of whichever part failed: loading the
// model, the price request or filling the widgets. It is called before this method returns when
// the prices are already in, later when they must be asked for, and not at all when the view is
// destroyed before the answer.
void TOrderCustomizeView::StartOrder(TOrder* AOrder, TRequestDone AThen) {
    // A failure of ShowChoices becomes the error handed on. AThen is called outside the try, so an
    // exception it throws is not reported back to it as a loading error.
    const auto loaded = [this](TRequestDone AThen, std::exception_ptr AError) {
        if (!AError) {
            try {
                ShowChoices();
                FStage = 2;
            } catch (...) {
                AError = std::current_exception();
            }
        }
        AThen(AError);
    };
    std::optional<QString> items;
    try {
        TOrderStepForm::SetOrder(AOrder);
        // FStage is 1 while the order loads, 2 once its choices are in the widgets, 3 after
        // FormShow and 0 when hidden. Prices are displayed at 3 only.
        FStage = 1;
        FModel.SetOrder(AOrder);
        items = FModel.ProductPriceItems();
        if (items) {
            auto prices = std::make_shared<TPriceItemList>();
            // The completion takes a copy of AThen, since the catch below still needs it when the
            // request cannot be started.
            StartCheckoutRequest(
                this, PricesText, [prices, items = *items] { *prices = GetPriceMatrix(items); },
                [this, self = QPointer<TOrderCustomizeView>(this), prices, loaded,
                 then = AThen](const std::exception_ptr& AError) {
                    // The view may have been destroyed while the request ran. This test must
                    // precede any use of the model or of loaded, which holds a bare this.
                    if (self == nullptr) {
                        return;
                    }
                    if (!AError) {
                        FModel.TakeProductPrices(std::move(*prices));
                    }
                    loaded(then, AError);
                });
            return;
        }
    } catch (...) {
        AThen(std::current_exception());
        return;
    }
    loaded(std::move(AThen), nullptr);
}

// Starts the loading without waiting for it; errors are shown from the completion. Without a host,
// or when the host reports a request fault, the error is shown as a checkout fault; any other
// error is shown as an exception, except a cancellation, which is passed over silently.
void TOrderCustomizeView::SetOrder(TOrder* AOrder) {
    StartOrder(AOrder, [self = QPointer<TOrderCustomizeView>(this)](const std::exception_ptr& AError) {
        if (AError == nullptr || self == nullptr) {
            return;
        }
        TCustomOrderView* host = self->Host();
        if (host == nullptr || host->TakeRequestFault()) {
            ShowCheckoutFault(AError, TCheckoutFault::Request, QStringLiteral("TOrderCustomizeView"));
        } else if (!IsCancelled(AError)) {
            ShowCheckoutException(AError);
        }
    });
}

void TOrderCustomizeView::ShowChoices() {
    FFilling = true;
    for (int i = 0; i < TOrderCustomize::lsCount; ++i) {
        ShowList(static_cast<TOrderCustomize::TList>(i));
    }
    // The range must precede the value, because a spin box clamps its value to the range in force.
    // The inner max keeps the range valid when the upper limit is below the lower one: limits 10
    // and 0 give 10 to 10.
    FQuantity->setRange(FModel.QuantityMin(), std::max(FModel.QuantityMin(), FModel.QuantityMax()));
    FQuantity->setSingleStep(FModel.QuantityMul());
    FQuantity->setValue(FModel.Quantity());
    // The number of digits of the upper limit bounds what can be typed: 500 has a logarithm of
    // about 2.7, cut to 2, plus 1 gives 3. A limit of 0 has no logarithm and counts as one digit.
    const int digits = FModel.QuantityMax() > 0 ? static_cast<int>(std::log10(FModel.QuantityMax())) + 1 : 1;
    if (auto* edit = FQuantity->findChild<QLineEdit*>()) {
        edit->setMaxLength(digits);
    }
    FQuantity->setEnabled(FModel.QuantityEnabled());
    for (QWidget* widget :
         std::initializer_list<QWidget*>{FPriceLabel, FPriceField, FQuantityLabel, FQuantity}) {
        widget->show();
    }
    FFilling = false;
    LayoutRows();
}

// Call it with FFilling set. Clearing a combo box reports index -1 and adding the first entry
// selects 0; unmuted, the handler would write these into the Selected that is read further down.
// Setting the index after the fill also restores -1 for a list without a selection.
void TOrderCustomizeView::ShowList(TOrderCustomize::TList AList) {
    const TChoiceList& list = FModel.List(AList);
    QComboBox* field = FFields[AList];
    field->clear();
    for (const TChoiceList::TEntry& entry : list.Items) {
        field->addItem(entry.Text);
    }
    field->setCurrentIndex(list.Selected);
    field->setVisible(list.Visible);
    field->setEnabled(list.Enabled);
    FLabels[AList]->setVisible(list.Visible);
}

void TOrderCustomizeView::FormShow() {
    if (!FActivated) {
        LoadSkin();
    }
    // The widest entry sets the width of its list.
    for (QComboBox* field : FFields) {
        if (field->count() == 0) {
            continue;
        }
        // A list whose widest text takes 200 pixels becomes 230 wide; shorter texts leave it at
        // 182. The widths must be set before LayoutRows, which derives the panel's width from
        // them.
        const QFontMetrics metrics(field->font());
        int widest = 152;
        for (int i = 0; i < field->count(); ++i) {
            widest = std::max(widest, metrics.horizontalAdvance(field->itemText(i)));
        }
        field->resize(30 + widest, field->height());
    }
    // ShowPrice does nothing below stage 3, so this must come before RefreshPrice.
    FStage = 3;
    LayoutRows();
    RefreshPrice();
}

void TOrderCustomizeView::hideEvent(QHideEvent* AEvent) {
    TOrderStepForm::hideEvent(AEvent);
    // A price request still running may store its tiers, but no price is computed or asked for
    // until FormShow runs again.
    FStage = 0;
}

void TOrderCustomizeView::resizeEvent(QResizeEvent* AEvent) {
    TOrderStepForm::resizeEvent(AEvent);
    LayoutRows();
}

// Stacks the visible rows 45 apart from 36 down, so a hidden list leaves no gap. Two lists and the
// quantity stand at 36, 81 and 126, top ends at 171 and the panel is at least 245 high; the price
// then stands at 245 - 36 - 28 = 181, just under the rows. In a taller area the price keeps to the
// bottom instead.
void TOrderCustomizeView::LayoutRows() {
    int top = 36;
    int right = 0;
    const auto place = [&](QLabel* ALabel, QWidget* AField, bool AVisible) {
        if (!AVisible) {
            return;
        }
        ALabel->move(ALabel->x(), top);
        AField->move(FieldLeft, top);
        right = std::max(right, AField->x() + AField->width());
        top += 45;
    };
    for (int i = 0; i < TOrderCustomize::lsCount; ++i) {
        // Visibility is taken from the model, since a Qt widget reports itself invisible as long
        // as its window is not shown, and ShowChoices lays the rows out too.
        place(FLabels[i], FFields[i], FModel.List(static_cast<TOrderCustomize::TList>(i)).Visible);
    }
    place(FQuantityLabel, FQuantity, FModel.Work() != nullptr);
    QWidget* area = FPanel1->parentWidget();
    const int width = std::max(LabelWidth + 40 + FieldMinWidth, right + 40);
    const int height = std::max(top + 36 + 28 + 10, area->height());
    FPanel1->resize(width, height);
    FPriceField->move(FieldLeft, FPanel1->height() - 36 - FPriceField->height());
    FPriceLabel->move(FPriceLabel->x(), FPriceField->y() + 7 - 4);
    FPanel1->move((area->width() - FPanel1->width()) / 2, 0);
}

// Stores the index in the model, -1 for no selection. Only papers and surfaces depend on each
// other; the lock keeps a nested call from adjusting them again, and the price is refreshed once,
// after both have settled.
void TOrderCustomizeView::FieldChanged(TOrderCustomize::TList AList, int AIndex) {
    if (FFilling) {
        return;
    }
    FModel.List(AList).Selected = AIndex;
    if (LockCount() == 0 && (AList == TOrderCustomize::lsPapers || AList == TOrderCustomize::lsSurfaces)) {
        Lock(nullptr, false);
        if (AList == TOrderCustomize::lsPapers) {
            FModel.PapersChanged();
        } else {
            FModel.SurfacesChanged();
        }
        // The surfaces offered follow the paper.
        FFilling = true;
        // Choosing a surface can select a paper but leaves the paper entries alone, so an index is
        // enough here, while the surfaces are filled anew.
        FFields[TOrderCustomize::lsPapers]->setCurrentIndex(FModel.List(TOrderCustomize::lsPapers).Selected);
        ShowList(TOrderCustomize::lsSurfaces);
        FFilling = false;
        UnLock();
    }
    RefreshPrice();
}

void TOrderCustomizeView::RefreshPrice() {
    ShowPrice(true);
}

// Shows the price of the current choices, with one request at a time. With AMayAsk, missing tiers
// are asked for and the price follows in the completion; without it, the price is computed from
// the tiers at hand. If the quantity goes to 200 and then 300 while a request runs, both changes
// only set FPriceAgain, and the completion prices 300 once.
void TOrderCustomizeView::ShowPrice(bool AMayAsk) {
    if (FStage != 3) {
        return;
    }
    if (FPricing) {
        FPriceAgain = true;
        return;
    }
    // Cleared first, so that the price of earlier choices does not stand beside the new ones while
    // a request runs or when no price can be computed.
    FPriceField->clear();
    TStringList missing;
    const std::optional<TCurrency> price = FModel.DisplayedPrice(AMayAsk ? &missing : nullptr);
    if (missing.Count() > 0) {
        auto request = PricesRequest(FModel.PriceMatrix(), missing);
        std::function<void()> work = std::move(request.first);
        std::shared_ptr<TPriceItemList> prices = std::move(request.second);
        // Set before the start, so that a change from now on is noted instead of starting a second
        // request. FPriceAgain is reset because the current choices are the ones being asked for.
        FPricing = true;
        FPriceAgain = false;
        try {
            StartCheckoutRequest(this, PricesText, std::move(work),
                                 [this, self = QPointer<TOrderCustomizeView>(this), prices,
                                  product = FModel.Product()](const std::exception_ptr& AError) {
                                     if (self == nullptr) {
                                         return;
                                     }
                                     // Must be cleared before the calls of ShowPrice below, which
                                     // would otherwise only note the change and return.
                                     FPricing = false;
                                     if (TCustomOrderView* host = Host()) {
                                         host->TakeRequestFault();
                                     }
                                     const bool again = std::exchange(FPriceAgain, false);
                                     if (AError) {
                                         // No price can be had now: the field stays empty, and the next
                                         // change asks again.
                                         WriteLogException(AError);
                                         if (again) {
                                             ShowPrice(true);
                                         }
                                         return;
                                     }
                                     // Another order may have been loaded meanwhile. The copy was
                                     // made from the former product's matrix, so it is dropped and
                                     // the price is asked for afresh.
                                     if (FModel.Product() == product) {
                                         FModel.TakePriceMatrix(std::move(*prices));
                                     }
                                     // The tiers the chain has none of are not asked for twice.
                                     ShowPrice(again || FModel.Product() != product);
                                 });
        } catch (...) {
            // No completion will follow a failed start; left set, the flag would block every later
            // price.
            FPricing = false;
            WriteLogException();
        }
        return;
    }
    ShowAmount(price);
}

// TCurrency counts ten-thousandths: 123400 is shown as 12.34. Without a price the field is left as
// it is, so the callers clear it beforehand.
void TOrderCustomizeView::ShowAmount(const std::optional<TCurrency>& APrice) {
    if (APrice) {
        FPriceField->setText(Format(QStringLiteral("%m"), {static_cast<double>(*APrice) / 10000.0}));
    }
}

// Unlike ShowPrice, this starts no request and computes nothing from an incomplete matrix: with
// tiers missing the field stays empty. While a request runs it leaves the field to that request's
// completion.
void TOrderCustomizeView::ShowPriceIfKnown() {
    if (FStage != 3 || FPricing) {
        return;
    }
    FPriceField->clear();
    TStringList missing;
    const std::optional<TCurrency> price = FModel.DisplayedPrice(&missing);
    if (missing.Count() == 0) {
        ShowAmount(price);
    }
}

void TOrderCustomizeView::OkBtnClick() {
    WriteLog(QStringLiteral("TCustomizeOrderFrm.OkBtnClick()"), 0);
    if (LockCount() > 0 || FModel.Work() == nullptr) {
        return;
    }
    RunStep(FOkBtn, true, [this] {
        // The check puts lists back and corrects the quantity; the lists follow without their handlers.
        FModel.SetQuantity(FQuantity->value());
        // The widgets are brought in line with the model whether or not the check passed, since it
        // may have changed selections or the quantity in either case.
        const bool checked = FModel.Check();
        const bool putBack = SelectListsOfModel();
        if (!checked) {
            // The page stays with the lists as the check left them: the price is theirs.
            if (putBack) {
                RefreshPrice();
            }
            return false;
        }
        // The host has taken the album changes and the checkout ends with them, so nothing is
        // written into the work or priced.
        if (FModel.HandAlbumChanges(Host())) {
            return false;
        }
        // Must precede the pricing, which resolves the retail code from the choices held by the
        // work, not from the lists.
        FModel.ApplyChoices();
        if (!FModel.OfferOption()) {
            return false;
        }
        if (SelectListsOfModel()) {
            // The option taken: its price where the tiers are in (OK asks for any others next).
            ShowPriceIfKnown();
        }
        const TStringList missing = FModel.WorkPricesMissing();
        if (missing.Count() == 0) {
            return PriceWork();
        }
        // The choices name items whose prices are still to come: the step goes on once they are in.
        auto request = PricesRequest(FModel.PriceMatrix(), missing);
        std::shared_ptr<TPriceItemList> prices = std::move(request.second);
        // The step ends here without success, and the continuation gives the final answer: it
        // stores the completed matrix first, because PriceWork raises for an item without a price.
        RunRequestStep(FOkBtn, true, PricesText, std::move(request.first), [this, prices] {
            FModel.TakePriceMatrix(std::move(*prices));
            return PriceWork();
        });
        return false;
    });
}

// Prices the work, then settles the gift box. Closing the gift-box dialog without an answer
// returns false with the work already priced and the gift-box line untouched; answering with no
// box passes nil, which removes an existing line.
bool TOrderCustomizeView::PriceWork() {
    FModel.PriceWork();
    TERPMaterial* box = nullptr;
    if (!FModel.OfferGiftbox(box)) {
        return false;
    }
    FModel.SetGiftboxLine(box);
    return true;
}

// Puts the model's selections and quantity into the widgets and tells whether any of them
// differed. Entries are not refilled, so the lists must still hold the items shown. Each
// comparison comes before its assignment, which would hide the difference.
bool TOrderCustomizeView::SelectListsOfModel() {
    FFilling = true;
    bool changed = false;
    for (int i = 0; i < TOrderCustomize::lsCount; ++i) {
        const int selected = FModel.List(static_cast<TOrderCustomize::TList>(i)).Selected;
        changed = changed || FFields[i]->currentIndex() != selected;
        FFields[i]->setCurrentIndex(selected);
    }
    changed = changed || FQuantity->value() != FModel.Quantity();
    FQuantity->setValue(FModel.Quantity());
    FFilling = false;
    return changed;
}

void TOrderCustomizeView::CancelBtnClick() {
    if (LockCount() > 0) {
        return;
    }
    // The lock makes further clicks on OK or Cancel return at once while the page goes back.
    Lock(FCancelBtn);
    GoPrevious();
    UnLock();
}

}  // namespace brv
