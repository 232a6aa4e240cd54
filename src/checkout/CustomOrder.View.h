// The checkout window: one modal window that shows the checkout's step forms one at a time in its client
// area, locks itself during long work, ends with OK or Cancel and changes the project's album on behalf of a
// step form. The online flow (TOrderView) and the offline export derive from it and move between the steps.
//
// A step form (TOrderStepForm) is created by its host, which is its owner and parent. It moves the checkout
// only through its host: GoNext and GoPrevious with itself as sender (a host acts only for the form it
// shows), Cancel or Terminate to end, ShowForm to show a sibling (the delivery pages switch among themselves
// so).
//
// The checkout's requests run on a worker thread (StartRequest): the window stays responsive, shows that a
// request runs and can cancel it; what follows the request runs on the window's thread once it has ended,
// from the window's own event loop (no loop runs inside another while a request runs).
//
// The window keeps the envelope numbers the checkout took: a number is the order's for good once a batch
// carries it (rendered, waiting in the data folder or sent); whatever else was taken is given back when the
// window closes, by a request task of the application's that the window does not wait for.
//
// Main thread only, but for the work StartRequest hands to its worker.
#pragma once

#include "checkout/Order.Services.h"
#include "core/RequestTask.h"
#include "skin/SkinForm.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;

namespace brv {

class TAlbum;
class TCustomAlbumStorage;
class TCustomOrderView;
class TLeafletFold;
class TOrder;
class TProduct;
class TProductCanvasFrame;
class TProductCover;
class TProductPaperSize;

// The base of the checkout's step forms: the order (and other inputs) the host gives, and the way back to
// the host. The hooks that only some forms use do nothing here.
class TOrderStepForm : public QWidget {
    Q_OBJECT

public:
    explicit TOrderStepForm(QWidget* AParent = nullptr);

    TOrder* Order() const { return FOrder; }
    // The host sets the order before it shows the form.
    virtual void SetOrder(TOrder* AOrder) { FOrder = AOrder; }
    // SetOrder for a form that asks the chain before it can be shown: AThen runs once it can (on the window's
    // thread, from its loop when a request ran), with the failure when there is one; the host shows the form
    // then. Here SetOrder and AThen at once.
    virtual void StartOrder(TOrder* AOrder, TRequestDone AThen);
    // The project's album (the render page).
    virtual void SetAlbum(TAlbum*) {}
    // The envelope number shown or reached by the form (the send and completion pages).
    virtual QString EnvelopeNumber() const { return QString(); }
    virtual void SetEnvelopeNumber(const QString&) {}
    // Starts the form's own work once it is shown (the render page).
    virtual void Render() {}
    // Runs after the host has shown the form.
    virtual void FormShow() {}
    // Escape and the window's close button while the form is shown: true when the form has ended the
    // checkout itself (the completion page closes as "Finalizar" does); else the host asks before leaving.
    virtual bool Escape() { return false; }

    // The host when the parent is a checkout window, else nullptr.
    TCustomOrderView* Host() const;
    // The button that Enter presses while the form is shown (its navigation panel's OkBtn), or nullptr.
    QPushButton* DefaultButton() const { return FDefaultButton; }
    void SetDefaultButton(QPushButton* AButton) { FDefaultButton = AButton; }

protected:
    // GoNext and GoPrevious on the host with this form as sender; nothing without a host.
    void GoNext();
    void GoPrevious();

    // The form's own lock count: the outermost Lock shows the busy cursor and disables AControl (when
    // given), the outermost UnLock undoes it. Handlers of the form do nothing while the count is above 0.
    void Lock(QWidget* AControl = nullptr, bool ADisableForm = true);
    // Raises "Unlock logical error" below 0.
    void UnLock();
    int LockCount() const { return FLockCount; }
    // One button's work under the form's lock (see Lock): AStep answers whether the checkout moves on, which
    // it does after the unlock. A failure unlocks the form and goes to the application's error display.
    void RunStep(QWidget* AControl, bool ADisableForm, const std::function<bool()>& AStep);
    // RunStep with a request first: the form is locked, AWork runs off the window's thread (StartCheckoutRequest)
    // and, once it has ended, AThen runs under the lock as RunStep's AStep does. A failed or cancelled request
    // unlocks the form, which stays as it was with what was entered, and is told; AThen does not run, AFailed
    // (when given) runs after the telling.
    void RunRequestStep(QWidget* AControl, bool ADisableForm, const QString& AText, std::function<void()> AWork,
                        std::function<bool()> AThen, std::function<void()> AFailed = nullptr);

private:
    // The end of a step: unlocks, tells a failure (AError, a request's when ARequest) or moves on.
    void EndStep(const std::exception_ptr& AError, bool ARequest, bool ANext);
    // AStep under the lock taken, then its end as above.
    void EndStep(const std::function<bool()>& AStep);

    TOrder* FOrder = nullptr;
    QPushButton* FDefaultButton = nullptr;
    int FLockCount = 0;
    QWidget* FLockControl = nullptr;
    bool FLockDisabledForm = false;
};

class TCustomOrderView : public TSkinForm {
    Q_OBJECT

public:
    explicit TCustomOrderView(QWidget* AParent = nullptr);
    ~TCustomOrderView() override;

    // Hides the current step form, shows AForm in the client area and takes its caption; AForm's default
    // button becomes the window's, so that Enter presses it.
    void ShowForm(TOrderStepForm* AForm);
    virtual void GoNext(QObject* ASender) = 0;
    virtual void GoPrevious(QObject* ASender) = 0;
    // Ends the checkout with OK.
    virtual void Terminate();
    // Ends the checkout with Cancel.
    void Cancel();
    // Stores the project, takes its album and product and builds the order. Raises EInvalidProduct
    // "Invalid product" for a product whose page counts do not suit its kind.
    void SetProject(TCustomAlbumStorage* AValue);

    // The first Lock disables the window and shows the busy cursor; the last UnLock undoes it. Unlocking
    // below zero raises "Unlock logical error".
    void Lock();
    void UnLock();
    int LockCount() const { return FLockCount; }

    // Sets the album's option, sets ExitCode to 1 and ends the checkout with OK, so that the editor can show
    // the album changed.
    void SetPaperSize(TProductPaperSize* AValue);
    void SetCover(TProductCover* AValue);
    void SetCanvasFrame(TProductCanvasFrame* AValue);
    void SetFold(TLeafletFold* AValue);
    // Opens an address with the desktop (http, https and file only), as OpenAddress does.
    void OpenURL(const QString& AURL);

    TOrder* Order() const { return FOrder.get(); }
    TAlbum* Album() const { return FAlbum; }
    TProduct* Product() const { return FProduct; }
    TCustomAlbumStorage* Project() const { return FProject; }
    int ExitCode() const { return FExitCode; }
    TOrderStepForm* CurrentForm() const { return FCurrentForm; }
    QLabel* MessageLbl() const { return FMessageLbl; }
    TEnvelopeNumbers& EnvelopeNumbers() { return FEnvelopeNumbers; }

    // The step form with that object name, or nullptr.
    TOrderStepForm* StepForm(const QString& AName) const;

    // Starts AWork, which makes requests and touches no window and no catalogue (it owns what it reads and
    // writes), on a worker thread and returns at once; a busy row shows AText with a moving bar and
    // "Cancelar", which ends the request at once (EAbort), as closing the window does. The page shown takes
    // no input meanwhile. Once AWork has ended, ADone runs on the window's thread from its event loop with
    // AWork's exception; it does not run when the window is destroyed first (the worker is then cancelled
    // and waited for). Requests do not nest: one asked while another runs raises.
    void StartRequest(const QString& AText, std::function<void()> AWork, TRequestDone ADone);
    // Ends the running request, if any.
    void CancelRequest();
    // Whether the last request's failure is still to be told (a request's, not the program's);
    // taking it clears it.
    bool TakeRequestFault() { return std::exchange(FRequestFault, false); }
    QWidget* BusyRow() const { return FBusyRow; }
    QPushButton* BusyCancelBtn() const { return FBusyCancelBtn; }

    // Closing: ExitCode 0 makes every result Cancel; the envelope numbers taken and carried by no batch are
    // given back (off the window's thread, waited for at most a few seconds, the window going anyway), and
    // the debug thumbnails of the order's pictures are removed. Closing while a request runs cancels it and
    // closes once it has ended.
    void done(int AResult) override;
    // Escape and the window's close button: asks before the checkout is left.
    void reject() override;

protected:
    // The pending window messages, so that a text is painted before a request blocks.
    static void ProcessMessages();
    // The step RequestDealerData of both checkouts: the dealer's price and tax data are asked for (when the
    // settings name the service) and replace the settings; the order, built with the settings as they were,
    // and its works take them. AThen follows on the window's thread once the data are in (or the request has
    // failed: AThen's argument).
    void StartDealerData(TRequestDone AThen);
    // The step RequestCountry of both checkouts: the chain's countries are merged into the catalogue's;
    // AThen follows as above.
    void StartCountries(TRequestDone AThen);

    std::unique_ptr<TOrder> FOrder;
    TAlbum* FAlbum = nullptr;
    TCustomAlbumStorage* FProject = nullptr;
    TProduct* FProduct = nullptr;
    bool FActivate = false;
    int FExitCode = 0;
    bool FClosed = false;

private:
    void AlbumChanged();
    // The dealer's data replace the settings; the order and its works take them.
    void TakeDealerData(const std::optional<TDealerTaxData>& AData);

    int FLockCount = 0;
    TOrderStepForm* FCurrentForm = nullptr;
    QLabel* FMessageLbl;
    QWidget* FBusyRow;
    QLabel* FBusyLbl;
    QPushButton* FBusyCancelBtn;
    // The running request's cancel flag.
    std::atomic<bool>* FRequestCancel = nullptr;
    QObject* FRequest = nullptr;
    bool FRequestFault = false;
    std::optional<int> FCloseAfterRequest;
    TEnvelopeNumbers FEnvelopeNumbers;
};

// The two buttons of a step form's navigation panel at its bottom.
struct TNavPanel {
    QWidget* Panel = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};
// The panel (named NavPanel) is added at the bottom of the form's vertical layout; the buttons are OkBtn
// (the default one: the form's DefaultButton when AForm is a step form) and CancelBtn, at the right.
// AOnOk and AOnCancel run on their buttons' clicks.
TNavPanel MakeNavPanel(QWidget* AForm, const QString& AOkCaption, const QString& ACancelCaption,
                       const std::function<void()>& AOnOk, const std::function<void()>& AOnCancel);

// The catalogue product of the album; nullptr without one (or without a catalogue).
TProduct* AlbumProduct(TAlbum* AAlbum);

// What a fault interrupted: a request to the chain, the rendering of the order or its sending to the lab.
enum class TCheckoutFault { Request, Render, Send };
// The customer's words for a fault of the checkout: what happened, that nothing was lost and what to do. A
// request the customer cancelled (EAbort) is said to be cancelled.
QString CheckoutFaultText(const std::exception_ptr& AError, TCheckoutFault AKind);
// Writes the fault's technical text to the log (with AWhere) and shows the customer's words in a message box.
void ShowCheckoutFault(const std::exception_ptr& AError, TCheckoutFault AKind, const QString& AWhere);

// Whether the exception is a request's end by the customer (EAbort).
bool IsCancelled(const std::exception_ptr& AError);

// The class name of the exception ("Exception" for one that is not a std::exception).
QString ExceptionClassName(const std::exception_ptr& AError);
// The text of a failing step: "ERROR %s %s." with the exception's class and message, a line break and
// "Contacte con soporte".
QString CheckoutErrorText(const std::exception_ptr& AError);
// A message box with a text shown as it is (a text from a service is never read as markup), with the
// information icon, or the icon AIcon (TTaskDialogEx::SetIcon) and a text the customer can select and copy.
void ShowPlainMessage(const QString& AText);
void ShowPlainMessage(const QString& AText, int AIcon, bool ASelectable = false);
// Opens AURL with the desktop; when nothing opens it (no browser answers) says so and shows the address for
// the customer to copy, or AFallback in its place: an address that stops answering must not be offered.
void OpenAddress(const QString& AURL, const QString& AFallback = QString());
// What the customer reads when the web site's login after an order cannot be opened: the site's own
// address (from ASiteLogin, the address of its login), which goes on answering, and what to do there.
QString SiteLoginFallbackText(const QString& ASiteLogin);
// The application's error display for an exception of a button handler.
void ShowCheckoutException(const std::exception_ptr& AError);
// AWork through the host's StartRequest when AForm has a host; else still on a worker thread, without the busy
// row, ADone then running on AForm's thread unless AForm is destroyed first. No checkout request runs on the
// window's thread.
void StartCheckoutRequest(QWidget* AForm, const QString& AText, std::function<void()> AWork, TRequestDone ADone);

}  // namespace brv
