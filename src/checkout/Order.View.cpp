/*
 * Runs the checkout as a state machine. SetStatus records the wanted step and queues OnStatus,
 * which enters it: the request steps fetch data and move on, the next step creates the pages, and
 * the later ones show a page and wait for it to ask for the next or previous step. Moving means
 * adding or taking one from the status number, so the order of the status values is the order of
 * the checkout. FStatus is the step asked for and FShownStatus the last page step entered, to
 * which a failed request returns. Without an order the checkout goes from creating the pages
 * straight to its second sending step.
 */
#include "checkout/Order.View.h"

#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Entities.h"
#include "catalog/Products.h"
#include "checkout/LoginPageServer.h"
#include "checkout/Order.Customize.View.h"
#include "checkout/Order.RelatedProducts.Advertisement.View.h"
#include "checkout/Order.RelatedProducts.View.h"
#include "checkout/Order.Render.View.h"
#include "checkout/Order.Send.View.h"
#include "checkout/Order.Sumary.View.h"
#include "checkout/OrderAtHome.h"
#include "checkout/OrderAtPickPoint.View.h"
#include "checkout/OrderAtShop.h"
#include "checkout/UserLogin.View.h"
#include "core/HTTPUtils.h"
#include "dunmarro/maindefs.h"
#include "platform/desktop/Desktop.h"
#include "rtl/Format.h"
#include "zuvo/Order.h"
#include "zuvo/OrderBuilder.h"

#include <QLabel>

namespace brv {

namespace {

// Makes a function that creates a page of class T under the given parent; T needs a constructor
// taking just that parent. No page exists until CreateForms calls the function.
template <class T>
TOrderView::TStepFormFactory Factory() {
    return [](QWidget* AOwner) -> TOrderStepForm* { return new T(AOwner); };
}

}  // namespace

TOrderView::TOrderView(QWidget* AParent) : TCustomOrderView(AParent) {
    setObjectName(QStringLiteral("OrderView"));
    setWindowTitle(QStringLiteral("Realizar pedido"));
    // Each key has to match a name in StepFormNames, because CreateForms looks the factories up by
    // those names.
    FFactories[QStringLiteral("UserLoginView")] = Factory<TUserLoginView>();
    FFactories[QStringLiteral("OrderCustomizeView")] = Factory<TOrderCustomizeView>();
    FFactories[QStringLiteral("OrderRelatedProductsAdvertisementView")] =
        Factory<TOrderRelatedProductsAdvertisementView>();
    FFactories[QStringLiteral("OrderRelatedProductsView")] = Factory<TOrderRelatedProductsView>();
    FFactories[QStringLiteral("OrderAtHomeView")] = Factory<TOrderAtHomeView>();
    FFactories[QStringLiteral("OrderAtShopView")] = Factory<TOrderAtShopView>();
    FFactories[QStringLiteral("OrderAtPickPointView")] = Factory<TOrderAtPickPointView>();
    FFactories[QStringLiteral("OrderSumaryView")] = Factory<TOrderSumaryView>();
    FFactories[QStringLiteral("OrderAgreementView")] = Factory<TOrderAgreementView>();
    FFactories[QStringLiteral("OrderRenderView")] = Factory<TOrderRenderView>();
    FFactories[QStringLiteral("OrderSendView")] = Factory<TOrderSendView>();
    FFactories[QStringLiteral("OrderTerminatedView")] = Factory<TOrderTerminatedView>();
    LoadSkin();
    FBatchFile.clear();
}

TOrderView::~TOrderView() = default;

// CreateForms makes pages for these names only: a factory registered under another name is never
// called. The list is built on the first call and shared afterwards.
const QStringList& TOrderView::StepFormNames() {
    static const QStringList names{QStringLiteral("UserLoginView"),
                                   QStringLiteral("OrderCustomizeView"),
                                   QStringLiteral("OrderRelatedProductsAdvertisementView"),
                                   QStringLiteral("OrderRelatedProductsView"),
                                   QStringLiteral("OrderAtHomeView"),
                                   QStringLiteral("OrderAtShopView"),
                                   QStringLiteral("OrderAtPickPointView"),
                                   QStringLiteral("OrderSumaryView"),
                                   QStringLiteral("OrderAgreementView"),
                                   QStringLiteral("OrderRenderView"),
                                   QStringLiteral("OrderSendView"),
                                   QStringLiteral("OrderTerminatedView")};
    return names;
}

QString TOrderView::StatusName(TStatus AValue) {
    // Indexed by the status number, so it must stay in step with the enum: a value inserted in one
    // place only would shift the names after it. There are 18 names, for 0 to 17; a value of 18 is
    // returned as the text "18".
    static const char* const names[] = {"NULL",
                                        "RequestDealerData",
                                        "RequestCountry",
                                        "RequestDealers",
                                        "CreateForms",
                                        "UserLogin",
                                        "CustomizeOrder",
                                        "OrderRelatedProductsAdvertisement",
                                        "OrderRelatedProducts",
                                        "OrderAt",
                                        "OrderSumary",
                                        "Agreement",
                                        "RenderOrder",
                                        "SendOrder",
                                        "SendCompleted",
                                        "SendOrder2",
                                        "SendCompleted2",
                                        "Completed"};
    const int index = static_cast<int>(AValue);
    if (index < 0 || index >= static_cast<int>(std::size(names))) {
        return QString::number(index);
    }
    return QLatin1String(names[index]);
}

// Takes effect only if set before the page is created, since CreateForms keeps a page that already
// exists. An empty factory leaves the page out.
void TOrderView::SetStepFormFactory(const QString& AName, TStepFormFactory AFactory) {
    FFactories[AName] = std::move(AFactory);
}

void TOrderView::showEvent(QShowEvent* AEvent) {
    TCustomOrderView::showEvent(AEvent);
    // A window gets a show event again whenever it is hidden and shown, so the flag makes sure the
    // checkout starts only once.
    if (!FActivate) {
        FActivate = true;
        SetStatus(TStatus::RequestDealerData);
    }
}

void TOrderView::GoNext(QObject* ASender) {
    // Only the page now shown may move the checkout; a late call from a page already left is
    // ignored. The next number may be a step that SetStatus passes over: from the bill it is
    // Agreement, so RenderOrder follows.
    if (ASender != nullptr && ASender == CurrentForm()) {
        SetStatus(static_cast<TStatus>(static_cast<int>(FStatus) + 1));
    }
}

void TOrderView::GoPrevious(QObject* ASender) {
    // Sending without an order has no way back: the number before it is the completion step of the
    // other sending branch, not a page the customer came from.
    if (ASender != nullptr && ASender == CurrentForm() && FStatus != TStatus::SendOrder2) {
        SetStatus(static_cast<TStatus>(static_cast<int>(FStatus) - 1));
    }
}

void TOrderView::SetStatus(TStatus AValue) {
    WriteLogFmt(QStringLiteral("SetStatus(AValue=%s)"), {StatusName(AValue)}, 0);
    // Agreement is passed over each time, the two related-products steps only when there are no
    // such products.
    const bool skipped =
        ((AValue == TStatus::OrderRelatedProductsAdvertisement || AValue == TStatus::OrderRelatedProducts) &&
         !HasRelatedProducts()) ||
        AValue == TStatus::Agreement;
    if (skipped) {
        // FStatus still holds the step being left, which gives the direction. Without related
        // products, going on from CustomizeOrder passes both steps and lands on OrderAt, and going
        // back from OrderAt lands on CustomizeOrder. Setting FStatus before this point would lose
        // the direction.
        const int step = static_cast<int>(AValue) > static_cast<int>(FStatus) ? 1 : -1;
        SetStatus(static_cast<TStatus>(static_cast<int>(AValue) + step));
        return;
    }
    FStatus = AValue;
    // Queued, so the step is entered from the event loop after the caller has returned: a page is
    // not replaced in the middle of its own click handler, and automatic steps do not nest.
    // OnStatus reads FStatus when it runs, so a later SetStatus made before then decides which
    // step is entered.
    QMetaObject::invokeMethod(this, &TOrderView::OnStatus, Qt::QueuedConnection);
}

// Throws instead of returning null, so callers use the result unchecked. Code for which a missing
// page is normal calls StepForm instead.
TOrderStepForm* TOrderView::Form(const QString& AName) const {
    TOrderStepForm* form = StepForm(AName);
    if (form == nullptr) {
        throw Exception(QStringLiteral("No existe el paso %1 del pedido").arg(AName));
    }
    return form;
}

TOrderStepForm* TOrderView::DeliveryForm() const {
    // Needs an order. The step that uses this comes after CreateForms, which sends a checkout
    // without an order down the other branch. An order without a shipping work gets the shop page,
    // method 8 the pick-point page and other methods the home page.
    const TShippingWork* shipping = FOrder->Shipping();
    if (shipping == nullptr) {
        return Form(QStringLiteral("OrderAtShopView"));
    }
    if (shipping->ShippingMethod() == 8) {
        return Form(QStringLiteral("OrderAtPickPointView"));
    }
    return Form(QStringLiteral("OrderAtHomeView"));
}

void TOrderView::OnStatus() {
    // A step queued before the window closed has nothing left to do.
    if (FClosed) {
        return;
    }
    WriteLog(QStringLiteral("TOrderView.OnStatus()"), 0);
    WriteLogFmt(QStringLiteral("FStatus=%s"), {StatusName(FStatus)}, 0);
    // The page shown when this step was asked for: a request of the step that fails or is cancelled goes
    // back to it.
    const TStatus entered = FStatus;
    const TStatus askedFrom = FShownStatus;
    // The result is dropped on purpose: a fault noted by an earlier step must not make StepFailed
    // treat this step's error as a failed request.
    TakeRequestFault();
    try {
        EnterState(entered, askedFrom);
        // Only page steps are remembered, so a failed request never returns to a request step. A
        // page that still waits for its prices is recorded too, which is why its callback uses the
        // copied askedFrom and not FShownStatus.
        if (entered >= TStatus::UserLogin && entered < TStatus::Completed) {
            FShownStatus = entered;
        }
    } catch (...) {
        StepFailed(std::current_exception(), entered, askedFrom);
    }
}

void TOrderView::EnterState(TStatus AEntered, TStatus AAskedFrom) {
    switch (AEntered) {
        case TStatus::RequestDealerData:
        case TStatus::RequestCountry:
        case TStatus::RequestDealers:
            StartRequestState(AEntered, AAskedFrom);
            break;
        case TStatus::CreateForms:
            CreateForms();
            // This only queues the next step, so the pages are all made before one of them is
            // entered.
            SetStatus(FOrder ? TStatus::UserLogin : TStatus::SendOrder2);
            break;
        case TStatus::UserLogin:
        case TStatus::CustomizeOrder:
        case TStatus::OrderRelatedProductsAdvertisement:
        case TStatus::OrderRelatedProducts:
        case TStatus::OrderAt:
        case TStatus::OrderSumary:
        case TStatus::Agreement:
            ShowOrderPage(AEntered, AAskedFrom);
            break;
        case TStatus::RenderOrder:
        case TStatus::SendOrder:
        case TStatus::SendCompleted:
        case TStatus::SendOrder2:
        case TStatus::SendCompleted2:
            ShowSendingPage(AEntered);
            break;
        case TStatus::Completed:
            Terminate();
            break;
        // A status without a case, Null among them, ends here; OnStatus catches the exception and
        // hands it to StepFailed.
        default:
            throw Exception(
                Format(QStringLiteral("TOrderAlbumDlg.OnStatus() Unknow status %s"), {StatusName(AEntered)}));
    }
}

// Each request reports to EndRequestState when it finishes, and that moves the checkout on; this
// method returns without waiting for the result.
void TOrderView::StartRequestState(TStatus AEntered, TStatus AAskedFrom) {
    switch (AEntered) {
        case TStatus::RequestDealerData:
            StartDealerData([this, AEntered, AAskedFrom](const std::exception_ptr& AError) {
                EndRequestState(AError, AEntered, AAskedFrom, false);
            });
            break;
        case TStatus::RequestCountry:
            RequestCountry(AEntered, AAskedFrom);
            break;
        case TStatus::RequestDealers:
            RequestDealers(AEntered, AAskedFrom);
            break;
        default:
            break;
    }
}

TOrderStepForm* TOrderView::ShowStepForm(const QString& AName, bool AWithOrder) {
    TOrderStepForm* form = Form(AName);
    // The order goes in before the page shows, because a page such as the bill builds its content
    // from the order in FormShow. With false, the page keeps whatever order it had.
    if (AWithOrder) {
        form->SetOrder(FOrder.get());
    }
    ShowForm(form);
    return form;
}

void TOrderView::ShowOrderPage(TStatus AEntered, TStatus AAskedFrom) {
    switch (AEntered) {
        case TStatus::UserLogin:
            ShowStepForm(QStringLiteral("UserLoginView"), true);
            break;
        case TStatus::CustomizeOrder: {
            // The page asks the chain for its product's prices first; it shows once they are in.
            TOrderStepForm* form = Form(QStringLiteral("OrderCustomizeView"));
            // The callback may run after OnStatus has returned, outside its try block, so it
            // passes an error to StepFailed itself.
            form->StartOrder(FOrder.get(),
                             [this, form, AEntered, AAskedFrom](const std::exception_ptr& AError) {
                                 if (AError) {
                                     StepFailed(AError, AEntered, AAskedFrom);
                                 } else {
                                     ShowForm(form);
                                 }
                             });
            break;
        }
        case TStatus::OrderRelatedProductsAdvertisement:
            ShowStepForm(QStringLiteral("OrderRelatedProductsAdvertisementView"), false);
            break;
        case TStatus::OrderRelatedProducts:
            ShowStepForm(QStringLiteral("OrderRelatedProductsView"), true);
            break;
        case TStatus::OrderAt: {
            // Chosen anew on each entry, so a change of shipping made on an earlier page leads to
            // the matching delivery page.
            TOrderStepForm* form = DeliveryForm();
            form->SetOrder(FOrder.get());
            ShowForm(form);
            break;
        }
        case TStatus::OrderSumary:
            ShowStepForm(QStringLiteral("OrderSumaryView"), true);
            break;
        case TStatus::Agreement:
            ShowStepForm(QStringLiteral("OrderAgreementView"), false);
            break;
        default:
            break;
    }
}

void TOrderView::ShowSendingPage(TStatus AEntered) {
    switch (AEntered) {
        case TStatus::RenderOrder: {
            TOrderStepForm* form = Form(QStringLiteral("OrderRenderView"));
            form->SetAlbum(FAlbum);
            form->SetOrder(FOrder.get());
            ShowForm(form);
            // Comes last: the album and the order must be set, and the page is shown before the
            // rendering starts.
            form->Render();
            break;
        }
        case TStatus::SendOrder:
            ShowStepForm(QStringLiteral("OrderSendView"), true);
            break;
        case TStatus::SendCompleted: {
            TOrderStepForm* form = Form(QStringLiteral("OrderTerminatedView"));
            form->SetOrder(FOrder.get());
            // With an order the number is read from it; otherwise the send page supplies the one
            // it holds.
            form->SetEnvelopeNumber(FOrder ? FOrder->EnvelopeNumber()
                                           : Form(QStringLiteral("OrderSendView"))->EnvelopeNumber());
            ShowForm(form);
            break;
        }
        case TStatus::SendOrder2: {
            TOrderStepForm* form = Form(QStringLiteral("OrderSendView"));
            // Passing null tells the page that there is no order, so it cannot go on with one set
            // earlier.
            form->SetOrder(nullptr);
            ShowForm(form);
            break;
        }
        case TStatus::SendCompleted2: {
            TOrderStepForm* form = Form(QStringLiteral("OrderTerminatedView"));
            form->SetOrder(nullptr);
            form->SetEnvelopeNumber(Form(QStringLiteral("OrderSendView"))->EnvelopeNumber());
            ShowForm(form);
            break;
        }
        default:
            break;
    }
}

// Sorts a failure into two kinds. A failed request returns to the page it was asked from, so
// prices that fail for CustomizeOrder, entered from UserLogin, lead back to UserLogin. Any other
// error is logged and shown, unless it is a cancellation, and the checkout ends.
void TOrderView::StepFailed(const std::exception_ptr& AError, TStatus AEntered, TStatus AAskedFrom) {
    if (TakeRequestFault()) {
        // Nothing entered is lost: back to the page the request was asked from, which keeps it; before
        // the first page there is nothing to go back to and the checkout ends.
        const bool back = AAskedFrom != TStatus::Null && AAskedFrom != AEntered;
        if (back) {
            SetStatus(AAskedFrom);
        }
        ShowCheckoutFault(AError, TCheckoutFault::Request,
                          QStringLiteral("TOrderView.") + StatusName(AEntered));
        if (!back) {
            Cancel();
        }
        return;
    }
    // A request ended by closing the window closes it without a word.
    if (!IsCancelled(AError)) {
        WriteLogException(AError);
        ShowPlainMessage(CheckoutErrorText(AError));
    }
    Cancel();
}

void TOrderView::EndRequestState(const std::exception_ptr& AError, TStatus AEntered, TStatus AAskedFrom,
                                 bool AMoveOnAnyway) {
    // Two separate tests, not an else: with AMoveOnAnyway an error first queues the next step and
    // then still goes to StepFailed, whose own move or cancel comes after it.
    if (!AError || AMoveOnAnyway) {
        SetStatus(static_cast<TStatus>(static_cast<int>(AEntered) + 1));
    }
    if (AError) {
        StepFailed(AError, AEntered, AAskedFrom);
    }
}

void TOrderView::RequestCountry(TStatus AEntered, TStatus AAskedFrom) {
    StartCountries([this, AEntered, AAskedFrom](const std::exception_ptr& AError) {
        EndRequestState(AError, AEntered, AAskedFrom, false);
    });
}

void TOrderView::RequestDealers(TStatus AEntered, TStatus AAskedFrom) {
    MessageLbl()->setText(QStringLiteral("RequestDealers"));
    // Lets the window draw the new text before the catalogue is read.
    ProcessMessages();
    // Read here, before the request starts, so the request itself carries only this number and the
    // shared buffer and does not touch the catalogue.
    const int release = LargestDealerRelease(CatalogueManager->List<TDealer>());
    auto list = std::make_shared<QByteArray>();
    // Whatever happens, the machine goes on; a failure of the request reaches the step's error handling.
    StartRequest(QStringLiteral("Actualizando la lista de tiendas…"),
                 [list, release] { *list = RequestDealerList(release); },
                 [this, list, AEntered, AAskedFrom](std::exception_ptr AError) {
                     if (!AError) {
                         // An error while merging takes the place of the request's, so it reaches
                         // EndRequestState in the same way instead of escaping from the callback.
                         try {
                             MergeDealers(*list);
                         } catch (...) {
                             AError = std::current_exception();
                         }
                     }
                     EndRequestState(AError, AEntered, AAskedFrom, true);
                 });
}

void TOrderView::CreateForms() {
    for (const QString& name : StepFormNames()) {
        // Pages already made are kept with what was entered in them, so this step can be entered
        // again and makes only the missing ones.
        if (StepForm(name) != nullptr) {
            continue;
        }
        const auto factory = FFactories.find(name);
        // A name without a usable factory is passed over in silence; the error comes later, from
        // Form, when that page is needed.
        if (factory == FFactories.end() || !factory->second) {
            continue;
        }
        TOrderStepForm* form = factory->second(this);
        form->setObjectName(name);
        form->hide();
    }
}

void TOrderView::Terminate() {
    TCustomOrderView::Terminate();
    // The cast also gives null for a page of another class put in by SetStepFormFactory. The site
    // is opened only for a customer who logged in here and when the login address is known.
    auto* login = qobject_cast<TUserLoginView*>(StepForm(QStringLiteral("UserLoginView")));
    if (login == nullptr || !login->LoggedIn() || URLWebSiteLogin.isEmpty()) {
        return;
    }
    try {
        // Pages left from earlier are removed before the new one is served; the other way round,
        // the new page would be at risk of going with them.
        RemoveLoginPages();
        OpenAddress(ServeLoginPage(URLWebSiteLogin, login->EmailAddress(), login->PasswordText()),
                    SiteLoginFallbackText(URLWebSiteLogin));
    } catch (...) {
        // The checkout has already ended at this point, so a failure to open the site is only
        // logged and does not reach the customer as an error.
        WriteLogException();
    }
}

}  // namespace brv
