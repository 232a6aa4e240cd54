// The online checkout: the order built from the project, and the machine that walks the customer from the
// refresh of the dealer's data through login, customisation, delivery and summary to rendering, sending and
// completion. Each state is entered through a queued call, so a step starts only after the handler that asked
// for it has returned and the window has been painted.
//
// The step forms are made in the state CreateForms from the window's table of form factories (one per step
// form name, in the order of StepFormNames); a name without a factory gives no form, and entering a state
// whose form is missing fails like any other step.
//
// Main thread only.
#pragma once

#include "checkout/CustomOrder.View.h"

#include <functional>
#include <map>

namespace brv {

class TOrderView : public TCustomOrderView {
    Q_OBJECT

public:
    // The order of the values matters: the machine moves by one value forwards or backwards.
    enum class TStatus {
        Null,
        RequestDealerData,
        RequestCountry,
        RequestDealers,
        CreateForms,
        UserLogin,
        CustomizeOrder,
        OrderRelatedProductsAdvertisement,
        OrderRelatedProducts,
        OrderAt,
        OrderSumary,
        Agreement,
        RenderOrder,
        SendOrder,
        SendCompleted,
        SendOrder2,
        SendCompleted2,
        Completed
    };

    using TStepFormFactory = std::function<TOrderStepForm*(QWidget* AOwner)>;

    explicit TOrderView(QWidget* AParent = nullptr);
    ~TOrderView() override;

    const QString& BatchFile() const { return FBatchFile; }
    void SetBatchFile(const QString& AValue) { FBatchFile = AValue; }
    TStatus Status() const { return FStatus; }

    void GoNext(QObject* ASender) override;
    void GoPrevious(QObject* ASender) override;
    // Ends with OK; after a login of this checkout, opens the web site's login for the customer.
    void Terminate() override;

    // Puts a factory in place of the program's for one step form (before the state CreateForms runs).
    void SetStepFormFactory(const QString& AName, TStepFormFactory AFactory);
    // The names of the twelve step forms, in the order they are created.
    static const QStringList& StepFormNames();
    static QString StatusName(TStatus AValue);
    // Whether the related-products pages are shown for the order's product; they are not offered online.
    bool HasRelatedProducts() const { return false; }

protected:
    void showEvent(QShowEvent* AEvent) override;
    // Creates the step forms that have a factory and do not exist yet.
    void CreateForms();

private:
    void SetStatus(TStatus AValue);
    void OnStatus();
    // The work of the state AEntered, entered from the page of AAskedFrom; a failure raises.
    void EnterState(TStatus AEntered, TStatus AAskedFrom);
    // The states that ask the chain: dealer data, countries, dealers.
    void StartRequestState(TStatus AEntered, TStatus AAskedFrom);
    // The pages that make the order: login, customisation, related products, delivery, summary, agreement.
    void ShowOrderPage(TStatus AEntered, TStatus AAskedFrom);
    // The pages that render and send the order and say it is done, for a new order or a resumed one.
    void ShowSendingPage(TStatus AEntered);
    // Shows the step form AName, given the order first when AWithOrder.
    TOrderStepForm* ShowStepForm(const QString& AName, bool AWithOrder);
    // The states that ask the chain: the request starts, and the state ends (EndRequestState) once its
    // answer is in. AEntered is the state, AAskedFrom the page shown when it was asked for.
    void RequestCountry(TStatus AEntered, TStatus AAskedFrom);
    void RequestDealers(TStatus AEntered, TStatus AAskedFrom);
    // The end of a state that asked the chain: the machine moves on (after a failure too when
    // AMoveOnAnyway), and a failure goes to StepFailed.
    void EndRequestState(const std::exception_ptr& AError, TStatus AEntered, TStatus AAskedFrom,
                         bool AMoveOnAnyway);
    // A failing state: a request's failure goes back to the page it was asked from (or ends the checkout
    // before the first page), telling the customer; any other failure is told as an error and ends it.
    void StepFailed(const std::exception_ptr& AError, TStatus AEntered, TStatus AAskedFrom);
    // The step form of the state's table, which must exist.
    TOrderStepForm* Form(const QString& AName) const;
    // The form shown for the state OrderAt: shop without a shipping work, pick-up point for method 8, else
    // home.
    TOrderStepForm* DeliveryForm() const;

    QString FBatchFile;
    TStatus FStatus = TStatus::Null;
    // The state of the page shown last.
    TStatus FShownStatus = TStatus::Null;
    std::map<QString, TStepFormFactory> FFactories;
};

}  // namespace brv
