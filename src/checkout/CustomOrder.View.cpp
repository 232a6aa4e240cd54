/*
 * Runs the checkout window, which shows one step page at a time, together with the helpers its
 * pages share for navigation buttons, requests and messages. A page's command locks the page, does
 * its work directly or as a request, and ends in EndStep, which unlocks before it reports a
 * failure or moves on. The window runs one request at a time and keeps its cancel flag; closing
 * the window meanwhile only cancels the request, and the real close follows once it has ended.
 * Failures travel as exception pointers to the completion callbacks, so they are reported on the
 * window's side.
 */
#include "checkout/CustomOrder.View.h"

#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Products.h"
#include "core/HTTPUtils.h"
#include "core/RequestTask.h"
#include "dunmarro/maindefs.h"
#include "platform/desktop/Desktop.h"
#include "rtl/Format.h"
#include "rtl/Threads.h"
#include "skin/TaskDialogEx.h"
#include "zuvo/Order.h"
#include "zuvo/OrderBuilder.h"
#include "zuvo/SheetPicture.h"
#include "zuvo/ZuvoClient.h"
#include "zuvo/ZuvoSender.h"
#include "zuvo/ZuvoTransport.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>


namespace brv {

// --- TOrderStepForm ----------------------------------------------------------------------------------------

TOrderStepForm::TOrderStepForm(QWidget* AParent) : QWidget(AParent) {
    // A plain QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // Hidden explicitly, so that showing the window does not show its pages too; ShowForm shows
    // the one wanted.
    hide();
}

TCustomOrderView* TOrderStepForm::Host() const {
    // Looks at the direct parent only, and gives nullptr for a page shown on its own, so callers
    // must check the result.
    return qobject_cast<TCustomOrderView*>(parentWidget());
}

void TOrderStepForm::StartOrder(TOrder* AOrder, TRequestDone AThen) {
    std::exception_ptr error;
    try {
        SetOrder(AOrder);
    } catch (...) {
        error = std::current_exception();
    }
    // Called outside the try: an exception thrown by AThen itself must not come back to AThen as a
    // failure of SetOrder.
    AThen(error);
}

void TOrderStepForm::GoNext() {
    if (TCustomOrderView* host = Host()) {
        host->GoNext(this);
    }
}

void TOrderStepForm::GoPrevious() {
    if (TCustomOrderView* host = Host()) {
        host->GoPrevious(this);
    }
}

// Locks nest, and only the outermost call chooses what is disabled. After Lock(a, true) and
// Lock(b, false) the count is 2 and b was never touched; the first UnLock only lowers the count to
// 1, the second enables the form and a again.
void TOrderStepForm::Lock(QWidget* AControl, bool ADisableForm) {
    WriteLogFmt(QStringLiteral("%s.Lock()"), {QString::fromLatin1(metaObject()->className())}, 0);
    if (FLockCount == 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Remembered because UnLock gets no arguments and must undo exactly what this call did.
        FLockDisabledForm = ADisableForm;
        if (ADisableForm) {
            setEnabled(false);
        }
        FLockControl = AControl;
        if (FLockControl != nullptr) {
            FLockControl->setEnabled(false);
        }
        // Clicks already queued reach the disabled controls now and are dropped: a double click runs the
        // command once.
        QApplication::processEvents();
    }
    ++FLockCount;
    WriteLogFmt(QStringLiteral("LockCount=%d"), {FLockCount}, 0);
}

void TOrderStepForm::UnLock() {
    WriteLogFmt(QStringLiteral("%s.UnLock()"), {QString::fromLatin1(metaObject()->className())}, 0);
    if (FLockCount <= 0) {
        // An UnLock without its Lock would restore a cursor that somebody else had set.
        throw Exception(QStringLiteral("Unlock logical error"));
    }
    if (--FLockCount == 0) {
        if (FLockDisabledForm) {
            setEnabled(true);
        }
        QApplication::restoreOverrideCursor();
        if (FLockControl != nullptr) {
            FLockControl->setEnabled(true);
            FLockControl = nullptr;
        }
        // Lets the enabled page repaint; clicks and keys stay queued until the event loop runs
        // normally again.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    WriteLogFmt(QStringLiteral("LockCount=%d"), {FLockCount}, 0);
}

void TOrderStepForm::RunStep(QWidget* AControl, bool ADisableForm, const std::function<bool()>& AStep) {
    Lock(AControl, ADisableForm);
    // EndStep catches what the step throws, so the lock taken above is released however the step
    // ends.
    EndStep(AStep);
}

// Returns while the request still runs; the lock is held until the completion callback ends the
// step. AThen runs only after success and decides whether to go on to the next page; AFailed runs
// after a failure has been told.
void TOrderStepForm::RunRequestStep(QWidget* AControl, bool ADisableForm, const QString& AText,
                                    std::function<void()> AWork, std::function<bool()> AThen,
                                    std::function<void()> AFailed) {
    Lock(AControl, ADisableForm);
    try {
        StartCheckoutRequest(
            this, AText, std::move(AWork),
            [self = QPointer<TOrderStepForm>(this), then = std::move(AThen),
             failed = std::move(AFailed)](const std::exception_ptr& AError) {
                // The page may have been destroyed while the request ran, and then there is
                // nothing left to unlock.
                if (self == nullptr) {
                    return;
                }
                TCustomOrderView* host = self->Host();
                if (AError) {
                    // Without a window every failure here is the request's; one ended by closing the window
                    // is not told, and nothing follows it.
                    const bool told = host == nullptr || host->TakeRequestFault();
                    self->EndStep(AError, told, false);
                    // The page is tested again because EndStep shows a message, and the page can
                    // go while that is open.
                    if (told && failed && self != nullptr) {
                        failed();
                    }
                    return;
                }
                self->EndStep(then);
            });
    } catch (...) {
        // The request could not be started, for example because another one is running. Its
        // callback will not come, so the lock is released here.
        EndStep(std::current_exception(), false, false);
    }
}

void TOrderStepForm::EndStep(const std::function<bool()>& AStep) {
    bool next = false;
    std::exception_ptr error;
    try {
        next = AStep();
    } catch (...) {
        error = std::current_exception();
    }
    TCustomOrderView* host = Host();
    // The host is asked about a request fault only when the step threw; a successful step leaves
    // that mark alone.
    EndStep(error, error && host != nullptr && host->TakeRequestFault(), next);
}

void TOrderStepForm::EndStep(const std::exception_ptr& AError, bool ARequest, bool ANext) {
    // Unlocked before anything else, so that the message or the next page appears with the normal
    // cursor and a usable page.
    UnLock();
    if (AError) {
        // A request that failed or was cancelled leaves the page as it was, with what was entered.
        if (ARequest) {
            ShowCheckoutFault(AError, TCheckoutFault::Request, QString::fromLatin1(metaObject()->className()));
        } else {
            ShowCheckoutException(AError);
        }
        return;
    }
    if (ANext) {
        GoNext();
    }
}

// --- TCustomOrderView ----------------------------------------------------------------------------------

TCustomOrderView::TCustomOrderView(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("CustomOrderView"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMinimumSize(640, 480);
    resize(640, 480);
    FMessageLbl = new QLabel(this);
    FMessageLbl->setObjectName(QStringLiteral("MessageLbl"));
    FMessageLbl->setAlignment(Qt::AlignCenter);
    FMessageLbl->setWordWrap(true);
    FMessageLbl->setFixedSize(497, 26);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FMessageLbl, 0, Qt::AlignCenter);
    // Shown at the bottom while a request runs.
    FBusyRow = new QWidget(this);
    FBusyRow->setObjectName(QStringLiteral("BusyRow"));
    auto* row = new QHBoxLayout(FBusyRow);
    row->setContentsMargins(16, 4, 16, 4);
    FBusyLbl = new QLabel(FBusyRow);
    FBusyLbl->setObjectName(QStringLiteral("BusyLbl"));
    auto* bar = new QProgressBar(FBusyRow);
    bar->setObjectName(QStringLiteral("BusyBar"));
    // An empty range makes Qt show a moving busy bar, as the length of a request is not known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    FBusyCancelBtn = new QPushButton(QStringLiteral("Cancelar"), FBusyRow);
    FBusyCancelBtn->setObjectName(QStringLiteral("BusyCancelBtn"));
    // Push buttons in a dialog are auto-default; without this, Enter could cancel the request
    // instead of pressing the page's own button.
    FBusyCancelBtn->setAutoDefault(false);
    row->addWidget(FBusyLbl);
    row->addWidget(bar, 1);
    row->addWidget(FBusyCancelBtn);
    layout->addWidget(FBusyRow);
    FBusyRow->hide();
    connect(FBusyCancelBtn, &QPushButton::clicked, this, [this] { CancelRequest(); });
}

TCustomOrderView::~TCustomOrderView() {
    // A request still running is ended and waited for before anything its end would touch goes.
    delete FRequest;
    // The step forms are children of the window and go with it; the order they point at goes after them.
    const QList<TOrderStepForm*> forms = findChildren<TOrderStepForm*>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(forms);
}

// Passing nullptr hides the current page and leaves the window without one. A page may be shown
// again later: it is adopted and added to the layout only the first time.
void TCustomOrderView::ShowForm(TOrderStepForm* AForm) {
    if (FCurrentForm != nullptr && FCurrentForm != AForm) {
        FCurrentForm->hide();
    }
    FCurrentForm = AForm;
    if (AForm == nullptr) {
        return;
    }
    FMessageLbl->hide();
    // Must come before show(), because setParent hides the widget it moves.
    if (AForm->parentWidget() != this) {
        AForm->setParent(this);
    }
    // The cast holds because the constructor gives the window a QVBoxLayout.
    auto* box = static_cast<QVBoxLayout*>(layout());
    if (box->indexOf(AForm) < 0) {
        box->addWidget(AForm, 1);
    }
    AForm->show();
    // Every step form's panel claimed the window's default button when it was made, each taking it from the
    // one before: the form shown takes it back.
    if (QPushButton* button = AForm->DefaultButton()) {
        // Switched off first, so that switching it on is a real change even if the button still
        // counts itself as the default.
        button->setDefault(false);
        button->setDefault(true);
    }
    setWindowTitle(AForm->windowTitle());
    // Runs once the page is visible and the title is set, so what it does starts from a page
    // already in place.
    AForm->FormShow();
    ProcessMessages();
}

void TCustomOrderView::Terminate() {
    done(mrOk);
}

void TCustomOrderView::Cancel() {
    done(mrCancel);
}

void TCustomOrderView::reject() {
    // After the send the order is at the lab: the completion page closes as its "Finalizar" does.
    if (!FClosed && FCurrentForm != nullptr && FCurrentForm->isVisible() && FCurrentForm->Escape()) {
        return;
    }
    // Escape and the window's close button would drop the whole checkout: only when the customer says so.
    if (FClosed || ShowTaskDialogEx(QStringLiteral("¿Desea salir del pedido?"), 3, mbYes | mbNo) == mrYes) {
        Cancel();
    }
}

TProduct* AlbumProduct(TAlbum* AAlbum) {
    return AAlbum != nullptr && CatalogueManager != nullptr ? CatalogueManager->Find<TProduct>(AAlbum->ID())
                                                            : nullptr;
}

// Points the window at another project and builds a new order from its album. A null project, or
// one without an album, leaves the window with no order.
void TCustomOrderView::SetProject(TCustomAlbumStorage* AValue) {
    FProject = AValue;
    FAlbum = AValue != nullptr ? AValue->Album() : nullptr;
    FProduct = AlbumProduct(FAlbum);
    FOrder.reset();
    if (FAlbum == nullptr) {
        return;
    }
    // Built in a local first: if BuildOrder throws, FOrder stays empty instead of holding a
    // half-built order.
    auto order = std::make_unique<TOrder>();
    BuildOrder(*order, *FAlbum, FProduct);
    FOrder = std::move(order);
}

void TCustomOrderView::Lock() {
    // This count is separate from the pages' own. Both may set a wait cursor at once, which works
    // because Qt stacks override cursors and each UnLock takes off one.
    if (FLockCount == 0) {
        setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ++FLockCount;
}

void TCustomOrderView::UnLock() {
    if (FLockCount <= 0) {
        throw Exception(QStringLiteral("Unlock logical error"));
    }
    if (--FLockCount == 0) {
        QApplication::restoreOverrideCursor();
        setEnabled(true);
    }
}

void TCustomOrderView::AlbumChanged() {
    // Without this done() would turn the mrOk below into mrCancel, and the caller would not learn
    // that the album changed.
    FExitCode = 1;
    done(mrOk);
}

// Changes the album, not the order, and then closes the window; the order built in SetProject is
// not rebuilt here. The same holds for the three setters that follow, and all of them need
// SetProject to have supplied an album.
void TCustomOrderView::SetPaperSize(TProductPaperSize* AValue) {
    FAlbum->SetPaperSize(AValue);
    AlbumChanged();
}

void TCustomOrderView::SetCover(TProductCover* AValue) {
    FAlbum->SetCover(AValue);
    AlbumChanged();
}

void TCustomOrderView::SetCanvasFrame(TProductCanvasFrame* AValue) {
    FAlbum->SetCanvasFrame(AValue);
    AlbumChanged();
}

void TCustomOrderView::SetFold(TLeafletFold* AValue) {
    FAlbum->SetFold(AValue);
    AlbumChanged();
}

void TCustomOrderView::OpenURL(const QString& AURL) {
    OpenAddress(AURL);
}

// A non-empty AFallback also marks the address as one not to be disclosed: it then appears neither
// in the log nor in the message. Without a fallback the message ends with the address itself.
void OpenAddress(const QString& AURL, const QString& AFallback) {
    if (Shell().OpenURL(AURL)) {
        return;
    }
    WriteLogFmt(QStringLiteral("OpenURL: la dirección no se puede abrir: %s"),
                {AFallback.isEmpty() ? AURL : QStringLiteral("(página de un solo uso)")}, 3);
    // Shown selectable so that the customer can copy the address. The address is joined to the
    // second text only, as + binds tighter than the conditional operator.
    ShowPlainMessage(
        !AFallback.isEmpty()
            ? AFallback
            : QStringLiteral("No se ha podido abrir el navegador de Internet. Copie esta dirección "
                             "y ábrala en su navegador:\r\n\r\n") +
                  AURL,
        2, true);
}

QString SiteLoginFallbackText(const QString& ASiteLogin) {
    const QUrl login(ASiteLogin);
    // Keeps only the scheme, host and port: path, query, fragment and user information are cut
    // off, so one-time parts of the login address are not shown. An address that is invalid or has
    // no host leaves this empty, and the text speaks of the shop's site in general.
    const QString site = login.isValid() && !login.host().isEmpty()
                             ? login
                                   .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                             QUrl::RemoveUserInfo)
                                   .toString()
                             : QString();
    return QStringLiteral(
               "No se ha podido abrir el navegador de Internet. Su pedido está hecho y no hace falta "
               "nada más.\r\nPara verlo en la web, abra su navegador, entre en %1 y escriba su email "
               "y su contraseña.")
        .arg(site.isEmpty() ? QStringLiteral("la web de la tienda") : site);
}

TOrderStepForm* TCustomOrderView::StepForm(const QString& AName) const {
    // Searches by object name among direct children only. A page that still has another parent is
    // not found until ShowForm has adopted it; the result is then nullptr.
    return findChild<TOrderStepForm*>(AName, Qt::FindDirectChildrenOnly);
}

void TCustomOrderView::done(int AResult) {
    // A non-null FRequestCancel is the sign that a request is running.
    if (FRequestCancel != nullptr) {
        // The request ends within a tenth of a second; the window closes once it has, so that the numbers
        // to give back are given back by requests of their own.
        CancelRequest();
        // Read by the completion callback in StartRequest, which calls done() again with this
        // result. If the window is closed twice meanwhile, the later result wins.
        FCloseAfterRequest = AResult;
        return;
    }
    // The clean-up runs once, so a second done() cannot give back the same numbers again.
    if (!FClosed) {
        FClosed = true;
        // A number that a batch waiting in the data folder carries belongs to that batch: given back, the
        // chain could hand it to another order while this one still goes to the lab under it.
        for (const QString& batch : FEnvelopeNumbers.Held().empty() ? QStringList() : PendingZuvoBatches()) {
            // Caught for each batch, so one that cannot be read is logged and the remaining ones
            // are still checked.
            try {
                FEnvelopeNumbers.Consume(ZuvoBatchEnvelopeNumber(batch));
            } catch (...) {
                WriteLogException();
            }
        }
        if (!FEnvelopeNumbers.Held().empty()) {
            // Given back by a task of the application's, which outlives the window: the window closes at
            // once, and the numbers are still given back after it has gone (until the program ends).
            new TRequestTask(QCoreApplication::instance(), FEnvelopeNumbers.TakeUnused(), nullptr);
        }
        RemoveDebugThumbnails();
    }
    // While FExitCode is 0 the caller gets mrCancel whatever AResult says; for example,
    // Terminate's mrOk then arrives as mrCancel. AlbumChanged sets the code to 1, which lets mrOk
    // through.
    TSkinForm::done(FExitCode == 0 ? mrCancel : AResult);
}

void TCustomOrderView::StartRequest(const QString& AText, std::function<void()> AWork, TRequestDone ADone) {
    if (FRequest != nullptr) {
        throw Exception(QStringLiteral("Ya hay una petición en curso"));
    }
    // Cleared so that a failure of the previous request is not taken for one of this request.
    FRequestFault = false;
    FBusyLbl->setText(AText);
    FBusyCancelBtn->setEnabled(true);
    FBusyRow->show();
    // The page shown takes no input meanwhile: what it would start could change what the request is for.
    const QPointer<QWidget> page = FCurrentForm;
    // Only a page found enabled is enabled again afterwards. One that Lock disabled with
    // ADisableForm is left to its UnLock; enabling it here would open it while the step is still
    // ending.
    const bool pageEnabled = page != nullptr && !page->testAttribute(Qt::WA_Disabled);
    // Disabling the page takes the focus away from the field being edited, so that field is
    // remembered and given the focus back at the end.
    const QPointer<QWidget> focus = page != nullptr && page->isAncestorOf(QApplication::focusWidget())
                                        ? QApplication::focusWidget()
                                        : nullptr;
    if (pageEnabled) {
        page->setEnabled(false);
    }
    auto* task = new TRequestTask(
        this, std::move(AWork),
        [this, page, pageEnabled, focus, then = std::move(ADone)](const std::exception_ptr& AError) {
            // Both are reset before ADone runs, so that ADone may start the next request and
            // done() no longer sees one running.
            FRequest = nullptr;
            FRequestCancel = nullptr;
            FBusyRow->hide();
            if (pageEnabled && page != nullptr) {
                page->setEnabled(true);
                if (focus != nullptr) {
                    focus->setFocus();
                }
            }
            // Takes the postponed close and clears it in one move. The close itself is queued, so
            // the window is not closed while this callback and ADone are still running.
            const std::optional<int> closing = std::exchange(FCloseAfterRequest, std::nullopt);
            if (closing) {
                // The window was closed while the request ran.
                QMetaObject::invokeMethod(
                    this,
                    [this, result = *closing] {
                        // The window may have been closed another way before this queued call
                        // arrives.
                        if (!FClosed) {
                            done(result);
                        }
                    },
                    Qt::QueuedConnection);
            }
            // A request ended by closing the window is not told: the window goes.
            FRequestFault = AError && !closing;
            // Comes last because ADone may ask through TakeRequestFault whether the failure was
            // the request's, which is settled just above.
            if (then) {
                then(AError);
            }
        });
    FRequest = task;
    // Points into the task itself, so it must not be used after the task has gone; the completion
    // callback resets it.
    FRequestCancel = &task->Cancel;
}

// Only raises the flag and returns; the request ends later through its completion callback. The
// button stays disabled until the next StartRequest, and with no request running nothing happens.
void TCustomOrderView::CancelRequest() {
    if (FRequestCancel != nullptr) {
        *FRequestCancel = true;
        FBusyCancelBtn->setEnabled(false);
    }
}

namespace {

TCustomOrderView* HostOf(const QWidget* AForm) {
    // Unlike TOrderStepForm::Host, this climbs through all the ancestors, so a widget nested deep
    // inside a page finds the window too.
    for (QWidget* parent = AForm != nullptr ? AForm->parentWidget() : nullptr; parent != nullptr;
         parent = parent->parentWidget()) {
        if (auto* host = qobject_cast<TCustomOrderView*>(parent)) {
            return host;
        }
    }
    return nullptr;
}

}  // namespace

void StartCheckoutRequest(QWidget* AForm, const QString& AText, std::function<void()> AWork, TRequestDone ADone) {
    if (TCustomOrderView* host = HostOf(AForm)) {
        host->StartRequest(AText, std::move(AWork), std::move(ADone));
        return;
    }
    // A page shown on its own has no busy row and no "Cancelar"; its request still leaves the window's thread.
    new TRequestTask(AForm, std::move(AWork), std::move(ADone));
}

namespace {

const QString DealerDataText = QStringLiteral("Actualizando los datos del distribuidor…");

}  // namespace

void TCustomOrderView::StartDealerData(TRequestDone AThen) {
    MessageLbl()->setText(QStringLiteral("RequestDealerData"));
    ProcessMessages();
    // Shared by both callbacks: the work fills it away from the window's thread, and the
    // completion callback reads it once the work has ended. The work itself touches no member of
    // the window.
    auto data = std::make_shared<std::optional<TDealerTaxData>>();
    StartRequest(DealerDataText, [data] { *data = FetchDealerTaxData(); },
                 [this, data, then = std::move(AThen)](const std::exception_ptr& AError) {
                     std::exception_ptr error = AError;
                     if (!error) {
                         // A failure while applying the data reaches AThen just as a failed
                         // request does. AThen is called once, outside the try, so its own
                         // exceptions are not caught here.
                         try {
                             TakeDealerData(*data);
                         } catch (...) {
                             error = std::current_exception();
                         }
                     }
                     then(error);
                 });
}

// Works like StartDealerData: the request only fetches rows, and merging them into the catalogue's
// countries waits for the completion callback.
void TCustomOrderView::StartCountries(TRequestDone AThen) {
    MessageLbl()->setText(QStringLiteral("RequestCountry"));
    ProcessMessages();
    auto rows = std::make_shared<std::vector<TCountryRow>>();
    StartRequest(
        QStringLiteral("Actualizando la lista de países…"), [rows] { *rows = RequestCountries(); },
        [rows, then = std::move(AThen)](const std::exception_ptr& AError) {
            std::exception_ptr error = AError;
            if (!error) {
                try {
                    MergeCountries(*rows, CatalogueManager->List<TCountry>());
                } catch (...) {
                    error = std::current_exception();
                }
            }
            then(error);
        });
}

void TCustomOrderView::TakeDealerData(const std::optional<TDealerTaxData>& AData) {
    // No data leaves both the settings and the order as they were.
    if (!AData) {
        return;
    }
    // The settings must change first, because the order takes its tax values from them below.
    ApplyDealerTaxData(*AData);
    if (FOrder) {
        // The order was built with the settings as they were; it and its works take the dealer's data now.
        RefreshOrderTaxSettings(*FOrder);
        for (TWorkList* list : {&FOrder->Works(), &FOrder->FrameWorks()}) {
            for (int i = 0; i < list->Count(); ++i) {
                list->Get(i)->SetTaxType(TaxRate);
            }
        }
        // Refreshed last, when the works of both lists have their new tax type.
        FOrder->Refresh();
    }
}

void TCustomOrderView::ProcessMessages() {
    // Lets the window repaint during a longer step without letting clicks or keys start something
    // else.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Builds the button row at the foot of a page. The callbacks are copied into the connections, so
// the caller's objects may go, but both must be set: an empty one would throw when its button is
// clicked.
TNavPanel MakeNavPanel(QWidget* AForm, const QString& AOkCaption, const QString& ACancelCaption,
                       const std::function<void()>& AOnOk, const std::function<void()>& AOnCancel) {
    TNavPanel nav;
    nav.Panel = new QWidget(AForm);
    nav.Panel->setObjectName(QStringLiteral("NavPanel"));
    nav.Panel->setFixedHeight(50);
    auto* row = new QHBoxLayout(nav.Panel);
    row->setContentsMargins(16, 8, 16, 10);
    row->addStretch(1);
    nav.CancelBtn = new QPushButton(ACancelCaption, nav.Panel);
    nav.CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    nav.CancelBtn->setMinimumSize(100, 30);
    nav.CancelBtn->setAutoDefault(false);
    nav.OkBtn = new QPushButton(AOkCaption, nav.Panel);
    nav.OkBtn->setObjectName(QStringLiteral("OkBtn"));
    nav.OkBtn->setMinimumSize(100, 30);
    nav.OkBtn->setDefault(true);
    if (auto* step = qobject_cast<TOrderStepForm*>(AForm)) {
        // The page keeps its button so that ShowForm can make it the window's default again after
        // other pages have claimed that role.
        step->SetDefaultButton(nav.OkBtn);
    }
    row->addWidget(nav.CancelBtn);
    row->addWidget(nav.OkBtn);
    // A form without a vertical layout gets the panel only as a child, and its caller has to place
    // it.
    if (auto* box = qobject_cast<QVBoxLayout*>(AForm->layout())) {
        box->addWidget(nav.Panel);
    }
    // With AForm as context, the connection ends when the form is destroyed.
    QObject::connect(nav.OkBtn, &QPushButton::clicked, AForm, [AOnOk] { AOnOk(); });
    QObject::connect(nav.CancelBtn, &QPushButton::clicked, AForm, [AOnCancel] { AOnCancel(); });
    return nav;
}

// --- Messages ----------------------------------------------------------------------------------------------

QString ExceptionClassName(const std::exception_ptr& AError) {
    // The type behind an exception pointer can be learned only by throwing it again. AError must
    // hold an exception, as rethrowing a null pointer is undefined.
    try {
        std::rethrow_exception(AError);
    } catch (const std::exception& e) {
        return ExceptionClassName(e);
    } catch (...) {
    }
    return QStringLiteral("Exception");
}

namespace {

template <class T>
bool Is(const std::exception_ptr& AError) {
    try {
        // Caught by reference to T, so exceptions derived from T count as well.
        std::rethrow_exception(AError);
    } catch (const T&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool IsCancelled(const std::exception_ptr& AError) {
    return Is<EAbort>(AError);
}

// Gives the customer's text for a failure in one of three phases. Only the request phase has a
// text of its own for a cancellation; the Send case leaves the switch and is answered below it.
QString CheckoutFaultText(const std::exception_ptr& AError, TCheckoutFault AKind) {
    switch (AKind) {
        case TCheckoutFault::Request:
            if (Is<EAbort>(AError)) {
                return QStringLiteral(
                    "Ha cancelado la consulta. No se ha perdido nada de lo que había escrito.");
            }
            return QStringLiteral(
                "No se ha podido consultar a la tienda: no ha respondido, o su respuesta no se "
                "entiende.\r\nNo se ha perdido nada de lo que había escrito.\r\nCompruebe su "
                "conexión a Internet y vuelva a intentarlo dentro de unos minutos.");
        case TCheckoutFault::Render: {
            const QString nothingSent =
                QStringLiteral("\r\nNo se ha enviado nada y su proyecto no ha cambiado.\r\n");
            // Stream and system errors are taken as trouble writing to the disk, so the customer
            // is told to free space; other errors get the general text.
            if (Is<EStreamError>(AError) || Is<EOSError>(AError)) {
                return QStringLiteral(
                           "No se ha podido guardar el pedido en este ordenador: puede que el disco "
                           "esté lleno.") +
                       nothingSent + QStringLiteral("Libere espacio en el disco y vuelva a hacer el pedido.");
            }
            return QStringLiteral("No se ha podido preparar el pedido para enviarlo.") + nothingSent +
                   QStringLiteral("Vuelva a hacer el pedido; si vuelve a ocurrir, contacte con su tienda.");
        }
        case TCheckoutFault::Send:
            break;
    }
    // The batch keeps the step it reached and is offered again at the next order.
    const QString kept = QStringLiteral(
        "\r\nEl pedido queda guardado en este ordenador y se le ofrecerá de nuevo la próxima vez que haga un "
        "pedido.");
    // A lost connection is tested first, then an answer that could not be parsed; whatever remains
    // gets the general text. All three say that the order is kept.
    if (Is<EZuvoSocketError>(AError)) {
        return QStringLiteral(
                   "Se ha perdido la conexión con el laboratorio antes de terminar de enviar el pedido.") +
               kept;
    }
    return (Is<EFailedToParseMessage>(AError)
                ? QStringLiteral(
                      "El laboratorio ha respondido de una forma que no se entiende y el pedido no "
                      "se ha terminado de enviar.")
                : QStringLiteral("No se ha podido terminar de enviar el pedido al laboratorio.")) +
           kept + QStringLiteral(" Si vuelve a ocurrir, contacte con su tienda.");
}

void ShowCheckoutFault(const std::exception_ptr& AError, TCheckoutFault AKind, const QString& AWhere) {
    // The class and message of the exception go only to the log, while the customer reads the
    // plain text. A cancellation is logged at level 1 and shown with icon 0, a real failure at
    // level 3 with icon 2.
    WriteLog(Format(QStringLiteral("%s: \"%s: %s\""),
                    {AWhere, ExceptionClassName(AError), ExceptionMessage(AError)}),
             Is<EAbort>(AError) ? 1 : 3);
    ShowPlainMessage(CheckoutFaultText(AError, AKind), Is<EAbort>(AError) ? 0 : 2);
}

QString CheckoutErrorText(const std::exception_ptr& AError) {
    return Format(QStringLiteral("ERROR %s %s."), {ExceptionClassName(AError), ExceptionMessage(AError)}) +
           QStringLiteral("\nContacte con soporte");
}

void ShowPlainMessage(const QString& AText) {
    ShowPlainMessage(AText, 0);
}

void ShowPlainMessage(const QString& AText, int AIcon, bool ASelectable) {
    TTaskDialogEx dialog;
    // Set before the message, so that characters such as < or & in an address or error text are
    // shown as they are and not read as markup.
    dialog.Label1()->setTextFormat(Qt::PlainText);
    if (ASelectable) {
        dialog.Label1()->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    dialog.SetMessage(AText);
    dialog.SetIcon(AIcon);
    dialog.SetButtons(mbOK);
    Dialogs().Execute(dialog);
}

void ShowCheckoutException(const std::exception_ptr& AError) {
    ApplicationHandleException(AError);
}

}  // namespace brv
