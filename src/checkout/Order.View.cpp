#include "checkout/Order.View.h"

#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Entities.h"
#include "catalog/Products.h"
#include "checkout/Order.Customize.View.h"
#include "checkout/Order.RelatedProducts.Advertisement.View.h"
#include "checkout/Order.RelatedProducts.View.h"
#include "checkout/OrderAtHome.h"
#include "checkout/OrderAtPickPoint.View.h"
#include "checkout/OrderAtShop.h"
#include "checkout/Order.Render.View.h"
#include "checkout/Order.Send.View.h"
#include "checkout/Order.Sumary.View.h"
#include "checkout/UserLogin.View.h"
#include "core/HTTPUtils.h"
#include "dunmarro/maindefs.h"
#include "platform/desktop/Desktop.h"
#include "rtl/Format.h"
#include "zuvo/Order.h"
#include "zuvo/OrderBuilder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brv {

namespace {

template <class T>
TOrderView::TStepFormFactory Factory() {
    return [](QWidget* AOwner) -> TOrderStepForm* { return new T(AOwner); };
}

// Every work of the order takes the dealer's tax rate as it is now.
void RefreshWorksTaxType(TOrder& AOrder) {
    for (TWorkList* list : {&AOrder.Works(), &AOrder.FrameWorks()}) {
        for (int i = 0; i < list->Count(); ++i) {
            list->Get(i)->SetTaxType(TaxRate);
        }
    }
}

}  // namespace

TOrderView::TOrderView(QWidget* AParent) : TCustomOrderView(AParent) {
    setObjectName(QStringLiteral("OrderView"));
    setWindowTitle(QStringLiteral("Realizar pedido"));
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

void TOrderView::SetStepFormFactory(const QString& AName, TStepFormFactory AFactory) {
    FFactories[AName] = std::move(AFactory);
}

void TOrderView::showEvent(QShowEvent* AEvent) {
    TCustomOrderView::showEvent(AEvent);
    if (!FActivate) {
        FActivate = true;
        SetStatus(TStatus::RequestDealerData);
    }
}

void TOrderView::GoNext(QObject* ASender) {
    if (ASender != nullptr && ASender == CurrentForm()) {
        SetStatus(static_cast<TStatus>(static_cast<int>(FStatus) + 1));
    }
}

void TOrderView::GoPrevious(QObject* ASender) {
    if (ASender != nullptr && ASender == CurrentForm() && FStatus != TStatus::SendOrder2) {
        SetStatus(static_cast<TStatus>(static_cast<int>(FStatus) - 1));
    }
}

void TOrderView::SetStatus(TStatus AValue) {
    WriteLogFmt(QStringLiteral("SetStatus(AValue=%s)"), {StatusName(AValue)}, 0);
    const bool skipped =
        ((AValue == TStatus::OrderRelatedProductsAdvertisement || AValue == TStatus::OrderRelatedProducts) &&
         !HasRelatedProducts()) ||
        AValue == TStatus::Agreement;
    if (skipped) {
        const int step = static_cast<int>(AValue) > static_cast<int>(FStatus) ? 1 : -1;
        SetStatus(static_cast<TStatus>(static_cast<int>(AValue) + step));
        return;
    }
    FStatus = AValue;
    QMetaObject::invokeMethod(this, &TOrderView::OnStatus, Qt::QueuedConnection);
}

TOrderStepForm* TOrderView::Form(const QString& AName) const {
    TOrderStepForm* form = StepForm(AName);
    if (form == nullptr) {
        throw Exception(QStringLiteral("No existe el paso %1 del pedido").arg(AName));
    }
    return form;
}

TOrderStepForm* TOrderView::DeliveryForm() const {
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
    try {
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
                RequestDealerData();
                SetStatus(static_cast<TStatus>(static_cast<int>(FStatus) + 1));
                break;
            case TStatus::RequestCountry:
                RequestCountry();
                SetStatus(static_cast<TStatus>(static_cast<int>(FStatus) + 1));
                break;
            case TStatus::RequestDealers:
                RequestDealers();
                break;
            case TStatus::CreateForms:
                CreateForms();
                SetStatus(FOrder ? TStatus::UserLogin : TStatus::SendOrder2);
                break;
            case TStatus::UserLogin:
                show(QStringLiteral("UserLoginView"), true);
                break;
            case TStatus::CustomizeOrder:
                show(QStringLiteral("OrderCustomizeView"), true);
                break;
            case TStatus::OrderRelatedProductsAdvertisement:
                show(QStringLiteral("OrderRelatedProductsAdvertisementView"), false);
                break;
            case TStatus::OrderRelatedProducts:
                show(QStringLiteral("OrderRelatedProductsView"), true);
                break;
            case TStatus::OrderAt: {
                TOrderStepForm* form = DeliveryForm();
                form->SetOrder(FOrder.get());
                ShowForm(form);
                break;
            }
            case TStatus::OrderSumary:
                show(QStringLiteral("OrderSumaryView"), true);
                break;
            case TStatus::Agreement:
                show(QStringLiteral("OrderAgreementView"), false);
                break;
            case TStatus::RenderOrder: {
                TOrderStepForm* form = Form(QStringLiteral("OrderRenderView"));
                form->SetAlbum(FAlbum);
                form->SetOrder(FOrder.get());
                ShowForm(form);
                form->Render();
                break;
            }
            case TStatus::SendOrder:
                show(QStringLiteral("OrderSendView"), true);
                break;
            case TStatus::SendCompleted: {
                TOrderStepForm* form = Form(QStringLiteral("OrderTerminatedView"));
                form->SetOrder(FOrder.get());
                form->SetEnvelopeNumber(FOrder ? FOrder->EnvelopeNumber()
                                               : Form(QStringLiteral("OrderSendView"))->EnvelopeNumber());
                ShowForm(form);
                break;
            }
            case TStatus::SendOrder2: {
                TOrderStepForm* form = Form(QStringLiteral("OrderSendView"));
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
            case TStatus::Completed:
                Terminate();
                break;
            default:
                throw Exception(Format(QStringLiteral("TOrderAlbumDlg.OnStatus() Unknow status %s"),
                                       {StatusName(FStatus)}));
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        WriteLogException();
        ShowPlainMessage(CheckoutErrorText(error));
        Cancel();
    }
}

void TOrderView::RequestDealerData() {
    MessageLbl()->setText(QStringLiteral("RequestDealerData"));
    ProcessMessages();
    if (RequestDealerTaxData() && FOrder) {
        // The order was built with the settings as they were; it takes the dealer's data now.
        RefreshOrderTaxSettings(*FOrder);
        RefreshWorksTaxType(*FOrder);
        FOrder->Refresh();
    }
}

void TOrderView::RequestCountry() {
    MessageLbl()->setText(QStringLiteral("RequestCountry"));
    ProcessMessages();
    const std::vector<TCountryRow> rows = RequestCountries();
    MergeCountries(rows, CatalogueManager->List<TCountry>());
}

void TOrderView::RequestDealers() {
    // Whatever happens, the machine goes on; a failure of the request reaches the step's error handling.
    struct TMoveOn {
        TOrderView* View;
        ~TMoveOn() { View->SetStatus(static_cast<TStatus>(static_cast<int>(View->FStatus) + 1)); }
    } moveOn{this};
    MessageLbl()->setText(QStringLiteral("RequestDealers"));
    ProcessMessages();
    const int release = LargestDealerRelease(CatalogueManager->List<TDealer>());
    MergeDealers(RequestDealerList(release));
}

void TOrderView::CreateForms() {
    for (const QString& name : StepFormNames()) {
        if (StepForm(name) != nullptr) {
            continue;
        }
        const auto factory = FFactories.find(name);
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
    auto* login = qobject_cast<TUserLoginView*>(StepForm(QStringLiteral("UserLoginView")));
    if (login == nullptr || !login->LoggedIn() || URLWebSiteLogin.isEmpty()) {
        return;
    }
    try {
        const QString file = WriteLoginPage(URLWebSiteLogin, login->EmailAddress(), login->PasswordText());
        OpenURL(QUrl::fromLocalFile(file).toString());
    } catch (...) {
        WriteLogException();
    }
}

// --- The web site's login after an order ------------------------------------------------------------------

namespace {

QString HTMLEscaped(const QString& AText) {
    return AText.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

}  // namespace

QString LoginPageHTML(const QString& AAction, const QString& AEmail, const QString& APassword) {
    const QString lines[] = {
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta charset=\"utf-8\">"),
        QStringLiteral("<script type=\"text/javascript\">"),
        QStringLiteral("function doPost() { document.getElementById(\"myForm\").submit(); }"),
        QStringLiteral("</script>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body onload=\"doPost()\">"),
        QStringLiteral("<form id=\"myForm\" method=\"post\" action=\"") + HTMLEscaped(AAction) +
            QStringLiteral("\">"),
        QStringLiteral("<input type=\"text\" name=\"email\" value=\"") + HTMLEscaped(AEmail) +
            QStringLiteral("\">"),
        QStringLiteral("<input type=\"password\" name=\"password\" value=\"") + HTMLEscaped(APassword) +
            QStringLiteral("\">"),
        QStringLiteral("<input type=\"submit\" value=\"enviar\">"),
        QStringLiteral("</form>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>")};
    QString html;
    for (const QString& line : lines) {
        html += line + QStringLiteral("\r\n");
    }
    return html;
}

QString LoginPageFolder() {
    return UserDataFolder + QStringLiteral("/tmp/login");
}

void RemoveLoginPages() {
    QDir folder(LoginPageFolder());
    for (const QString& name : folder.entryList({QStringLiteral("*.html")}, QDir::Files | QDir::Hidden)) {
        folder.remove(name);
    }
}

QString WriteLoginPage(const QString& AAction, const QString& AEmail, const QString& APassword,
                       int ALifetimeMs) {
    THTTPManager::CheckURL(AAction);
    RemoveLoginPages();
    const QString folder = LoginPageFolder();
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        throw EFCreateError(QStringLiteral("No se puede crear la carpeta %1").arg(folder));
    }
    const QString fileName = folder + QStringLiteral("/login.html");
    // Created private: only the user can read it, from its first byte on.
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw EFCreateError(QStringLiteral("No se puede crear el archivo %1").arg(fileName));
    }
    const QByteArray bytes = LoginPageHTML(AAction, AEmail, APassword).toUtf8();
    const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    ::close(fd);
    if (!written) {
        QFile::remove(fileName);
        throw EWriteError(QStringLiteral("No se puede escribir el archivo %1").arg(fileName));
    }
    static bool removeAtExit = false;
    if (!removeAtExit && qApp != nullptr) {
        removeAtExit = true;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { RemoveLoginPages(); });
    }
    QTimer::singleShot(ALifetimeMs, qApp, [fileName] { QFile::remove(fileName); });
    return fileName;
}

}  // namespace brv
