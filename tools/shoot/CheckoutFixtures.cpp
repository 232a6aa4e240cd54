// The fixtures of the checkout: every step page in the checkout window at 1024 x 768 and at 1600 x 1000,
// the window while it asks the chain's services, and the two offer dialogs. Each fixture window brings its
// own catalogue (a copy of the shipped one with the fixture's product, shops and pick-up points) and, for the
// prices, a chain peer on 127.0.0.1; both go with the window.
#include "Fixtures.h"

#include "catalog/Entities.ERP.h"
#include "catalog/EntityRegistry.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "checkout/Order.Customize.View.h"
#include "checkout/Order.Giftbox.View.h"
#include "checkout/Order.Option.View.h"
#include "checkout/Order.Render.View.h"
#include "checkout/Order.View.h"
#include "checkout/OrderAtHome.h"
#include "checkout/OrderAtPickPoint.View.h"
#include "checkout/OrderAtShop.h"
#include "checkout/UserLogin.View.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "zuvo/Order.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace brv::shoot {

namespace {

// The statements below write the same number as plain 990, in the product row, the product codes
// and the gift box links, so a change here has to be made there too.
constexpr int FixtureProduct = 990;

// A catalogue of the fixture's own, in use while the object lives.
class TFixtureCatalogue {
public:
    // The globals are saved in the initialiser list, before the body replaces them. The folders
    // must be set before InitEntityManager, so that the catalogue it opens is the one in the
    // temporary folder. The statements at the end then go through the new CatalogueManager and
    // leave the caller's catalogue alone.
    TFixtureCatalogue()
        : FUserDataFolder(UserDataFolder), FInstallFolder(InstallFolder), FManager(CatalogueManager) {
        UserDataFolder = FDir.path();
        InstallFolder = QStringLiteral(BRV_SHARE_DIR);
        CatalogueManager = nullptr;
        InitEntityManager();
        StringTable().SetLanguageID(3082);
        // The rows hang together by their ids. Product 990 has paper size 990, and its four
        // product codes lead to material 9901, whose ITEMID FL3030 is the key of the price in
        // TFixturePeer. The codes differ in cover, colour, option and paper surface; the order of
        // TCheckoutShot matches the first. The shipped dealers are deleted so that the lists show
        // the same entries on every run: three shops in Sevilla and one in Madrid with shipping
        // method 0, and two points with method 8.
        const QString sql[] = {
            QStringLiteral(
                "INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, NumberOfPagesMin, NumberOfPagesMax,"
                " NumberOfPagesMul, QuantityMin, QuantityMax, QuantityMul, WorkType, Flags) VALUES"
                " (990, 'Fotolibro 30x30', 600, 300, 20, 100, 2, 1, 99, 1, 84, 0)"),
            QStringLiteral(
                "INSERT INTO PaperSizes (ID, Name, HORZSIZE, VERTSIZE) VALUES (990, '30 x 30 cm', 300, 300)"),
            QStringLiteral(
                "INSERT INTO ERPMaterials (ID, ITEMID, ITEMNAME) VALUES (9901, 'FL3030', 'Fotolibro 30x30')"),
            QStringLiteral(
                "INSERT INTO LocalProductCodes (ID, Product, Cover, Color, PaperSize, OptionA, PaperSurface,"
                " NumberOfPages, SequenceNumber, LocalProductCode, ERPMaterial, ITEMID, Flags) VALUES"
                " (99001, 990, 1, 1, 990, 1, 1, 0, 1, 'FL30-TD-B', 9901, 'FL3030', 1),"
                " (99002, 990, 2, 1, 990, 1, 1, 0, 2, 'FL30-TB-B', 9901, 'FL3030', 1),"
                " (99003, 990, 1, 2, 990, 1, 2, 0, 3, 'FL30-TD-N', 9901, 'FL3030', 1),"
                " (99004, 990, 1, 1, 990, 2, 2, 0, 4, 'FL30-TD-BZ', 9901, 'FL3030', 1)"),
            QStringLiteral("DELETE FROM Dealers"),
            QStringLiteral(
                "INSERT INTO Dealers (ID, Name, AddressLine1, PostalCode, City, StateOrProvince, CountryCode,"
                " TelephoneNumber, horario_lv, horario_s, horario_f, observaciones, rotulo, distrito,"
                " ShippingMethod, Release, Active) VALUES"
                " (11, 'Brevane Triana', 'Calle San Jacinto 40', '41010', 'Sevilla', 'Sevilla', 'ES',"
                " '954 000 002', '10:00-14:00 y 17:00-20:30', '10:00-14:00', NULL, 'Aparcamiento cercano',"
                " 'BREVANE TRIANA', 'Triana', 0, 1, 1),"
                " (12, 'Brevane Betis', 'Calle Betis 12', '41010', 'Sevilla', 'Sevilla', 'ES', '954 000 012',"
                " '10:00-20:30', NULL, NULL, NULL, NULL, 'Triana', 0, 1, 1),"
                " (13, 'Brevane Centro', 'Calle Sierpes 5', '41004', 'Sevilla', 'Sevilla', 'ES',"
                " '954 000 013', '10:00-21:00', '10:00-21:00', '11:00-14:00', NULL, 'BREVANE', 'Centro', 0, "
                "1, 1),"
                " (14, 'Brevane Sol', 'Calle Mayor 12', '28013', 'Madrid', 'Madrid', 'ES', '910 000 001',"
                " '10:00-20:30', '10:00-14:00', NULL, NULL, 'BREVANE SOL', 'Centro', 0, 1, 1),"
                " (21, 'Papelería Delta', 'Calle de Toledo 7', '28005', 'Madrid', 'Madrid', 'ES', NULL,"
                " '09:30-13:30 y 16:30-20:00', '10:00-13:00', NULL, NULL, NULL, NULL, 8, 1, 1),"
                " (22, 'Quiosco Getafe', 'Avenida de España 3', '28902', 'Getafe', 'Madrid', 'ES', NULL,"
                " '08:00-21:00', NULL, NULL, NULL, NULL, NULL, 8, 1, 1)"),
        };
        // Run one by one in the order of the array, which matters for the dealers: the DELETE has
        // to come before the INSERT.
        for (const QString& statement : sql) {
            CatalogueManager->Connection().Execute(statement);
        }
    }
    // The fixture's manager is deleted first, while its folder still exists: FDir removes the
    // folder when the members are destroyed, after this body. Objects of this class have to go in
    // the reverse order of their creation, because each deletes the manager that is current and
    // puts back the one it found.
    ~TFixtureCatalogue() {
        delete CatalogueManager;
        CatalogueManager = FManager;
        UserDataFolder = FUserDataFolder;
        InstallFolder = FInstallFolder;
    }

private:
    QTemporaryDir FDir;
    QString FUserDataFolder;
    QString FInstallFolder;
    TEntityManager* FManager;
};

// The chain peer of the tests, serving the fixture's prices.
class TFixturePeer {
public:
    // Starts the peer as a child process and waits for its port before the constructor ends, so
    // URLRestService already leads to it when the checkout window begins to ask for prices. The
    // former value is kept for the destructor.
    TFixturePeer() : FURLRestService(URLRestService) {
        // The interpreter in /usr/bin is preferred; only when there is none does the search go
        // through the PATH.
        QString python =
            QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        if (python.isEmpty()) {
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        }
        // The keys are ITEMIDs: FL3030 is the book inserted by TFixtureCatalogue, and the other
        // three also appear in the price list of TOfferShot with the same amounts. Amounts are in
        // ten-thousandths of a euro, so 349000 is 34,90 €.
        const QJsonObject plan{
            {QStringLiteral("prices"),
             QJsonObject{{QStringLiteral("FL3030"), QJsonArray{QJsonArray{1, 349000, 1}}},
                         {QStringLiteral("07103"), QJsonArray{QJsonArray{1, 60000, 1}}},
                         {QStringLiteral("CAJA-N"), QJsonArray{QJsonArray{1, 95000, 1}}},
                         {QStringLiteral("CAJA-C"), QJsonArray{QJsonArray{1, 120000, 1}}}}}};
        // Port 0 leaves the choice of a free port to the system, so several runs can go on side by
        // side. The number chosen has to be read back from the peer's output.
        FProcess.start(python, {QStringLiteral(BRV_SOURCE_DIR "/tests/peers/chain.py"),
                                QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--plan"),
                                QString::fromUtf8(QJsonDocument(plan).toJson(QJsonDocument::Compact)),
                                QStringLiteral("--lifetime"), QStringLiteral("60")});
        int port = 0;
        // Ends when the port is known, or when ten seconds pass without new output or the process
        // has ended; the port then stays 0. canReadLine leaves an incomplete line in the buffer
        // for the next round, and lines with another beginning are skipped. "PORT 45123" gives
        // 45123.
        while (port == 0 && FProcess.waitForReadyRead(10000)) {
            while (FProcess.canReadLine()) {
                const QByteArray line = FProcess.readLine().trimmed();
                if (line.startsWith("PORT ")) {
                    port = line.mid(5).toInt();
                }
            }
        }
        URLRestService = QStringLiteral("http://127.0.0.1:%1/Brevane").arg(port);
    }
    // Waits up to five seconds after the kill, so that the process has ended before its QProcess
    // is destroyed, and then gives the program its former service address back.
    ~TFixturePeer() {
        FProcess.kill();
        FProcess.waitForFinished(5000);
        URLRestService = FURLRestService;
    }

private:
    QProcess FProcess;
    QString FURLRestService;
};

// The checkout window of a fixture: its catalogue, peer and order, with the step forms made but the
// machine not started.
class TCheckoutShot : public TOrderView {
public:
    // The members are constructed before this body runs, so the catalogue and the peer are already
    // in place when the entities are looked up and the forms are made.
    TCheckoutShot(const QSize& ASize) {
        FActivate = true;
        // QSize() is not valid, and the fixtures ending in "-screen" pass it to keep the size the
        // window gives itself.
        if (ASize.isValid()) {
            resize(ASize);
        }
        auto order = std::make_unique<TOrder>();
        order->SetDealerNumber(DealerNumber);
        order->SetTaxType(21);
        order->SetTaxIncludedFlag(true);
        order->SetCustomerFirstName(QStringLiteral("Ana"));
        order->SetCustomerLastName(QStringLiteral("Núñez García"));
        order->SetCustomerAddress(QStringLiteral("Calle de la Princesa 24, 3º B"));
        order->SetCustomerPostalCode(QStringLiteral("28008"));
        order->SetCustomerCity(QStringLiteral("Madrid"));
        order->SetCustomerStateorProvince(QStringLiteral("Madrid"));
        order->SetCustomerCountryCode(QStringLiteral("ES"));
        order->SetCustomerTelephoneNumber(QStringLiteral("600 123 456"));
        // Describes one book that the fixture's rows allow: type 84 like the product, and 40
        // pages, which lies between 20 and 100 in steps of 2. Cover, colour, option and surface
        // are all 1, the combination of product code 99001.
        auto work = std::make_unique<TQuorvelWork>();
        work->SetWorkNumber(1);
        work->SetWorkType(84);
        work->SetTaxType(21);
        work->SetQuantity(1);
        work->SetNumberOfPages(40);
        work->SetProduct(CatalogueManager->Find<TProduct>(FixtureProduct));
        work->SetPaperSize(CatalogueManager->Find<TProductPaperSize>(990));
        work->SetCover(CatalogueManager->Find<TProductCover>(1));
        work->SetColor(CatalogueManager->Find<TProductColor>(1));
        work->SetOptionA(CatalogueManager->Find<TProductOption>(1));
        work->SetPaperSurface(1);
        order->Works().Add(std::move(work));
        order->SetWorkNumbersAssigned(1);
        // The order is handed over before the forms are made; ShowStep passes this same order to
        // the form it starts.
        FOrder = std::move(order);
        CreateForms();
    }
    // Shows the step form of that name with the order.
    TOrderStepForm* ShowStep(const QString& AName) {
        show();
        // The name must be that of a step form made by CreateForms. The callback given to
        // StartOrder below ignores its exception pointer, so the page is shown even when what it
        // asked for has failed.
        TOrderStepForm* form = StepForm(AName);
        // As the checkout shows it: once what the page asks for before it shows has come in.
        form->StartOrder(Order(), [this, form](const std::exception_ptr&) { ShowForm(form); });
        // What the page asks for on showing comes in before the shot.
        QElapsedTimer waited;
        waited.start();
        // The body runs at least once, so events already queued are handled even when no request
        // is running. The limit of 10000 milliseconds keeps a request that never ends from
        // blocking the tool.
        do {
            QApplication::processEvents();
        } while (RunningRequestTasks() > 0 && waited.elapsed() < 10000);
        return form;
    }

private:
    // Declared first: they outlive the forms.
    TFixtureCatalogue FCatalogue;
    TFixturePeer FPeer;
};

// The two sizes must stay defined above the registration at the end of the file: objects of one
// source file are initialised from top to bottom, and the registration copies both.
const QSize Normal(1024, 768);
const QSize Large(1600, 1000);

// The cast is not checked, so the step name and the class have to belong together; the same holds
// for the shop, pick-up and rendering pages. The texts are entered after ShowStep, when the page
// has started and its requests are done.
std::unique_ptr<QWidget> Login(const QSize& ASize) {
    auto shot = std::make_unique<TCheckoutShot>(ASize);
    auto* page = static_cast<TUserLoginView*>(shot->ShowStep(QStringLiteral("UserLoginView")));
    page->UserName()->setText(QStringLiteral("ana.nunez@example.com"));
    page->Password()->setText(QStringLiteral("contraseña"));
    return shot;
}

// For the pages that need nothing beyond the standard order, so only the name of the step differs.
std::unique_ptr<QWidget> Step(const QSize& ASize, const QString& AName) {
    auto shot = std::make_unique<TCheckoutShot>(ASize);
    shot->ShowStep(AName);
    return shot;
}

std::unique_ptr<QWidget> Shop(const QSize& ASize) {
    auto shot = std::make_unique<TCheckoutShot>(ASize);
    auto* page = static_cast<TOrderAtShopView*>(shot->ShowStep(QStringLiteral("OrderAtShopView")));
    // The province can be chosen only now that ShowStep has waited for the page's data. findText
    // returns -1 for a text that is not in the list, which would leave the field without a
    // selection. The fixture has three shops in Sevilla.
    page->StateOrProvinceField()->setCurrentIndex(
        page->StateOrProvinceField()->findText(QStringLiteral("Sevilla")));
    QApplication::processEvents();
    return shot;
}

std::unique_ptr<QWidget> PickPoint(const QSize& ASize) {
    auto shot = std::make_unique<TCheckoutShot>(ASize);
    auto* page = static_cast<TOrderAtPickPointView*>(shot->ShowStep(QStringLiteral("OrderAtPickPointView")));
    // The handler is called directly, as if the list had been opened by hand; the events it causes
    // are then processed before the shot is taken.
    page->StateOrProvinceField()->OnDropDown();
    QApplication::processEvents();
    return shot;
}

// The summary of the priced book, 34,90 € with 21 % tax included.
std::unique_ptr<QWidget> Summary(const QSize& ASize) {
    auto shot = std::make_unique<TCheckoutShot>(ASize);
    // Everything is set on the order before ShowStep, because the page takes its figures from the
    // order it is started with.
    TOrder& order = *shot->Order();
    order.SetEnvelopeNumber(QStringLiteral("0099000123"));
    order.SetTaxDescription(QStringLiteral("IVA"));
    order.SetPrice(TMoney{349000});
    // The tax contained in the price: 349000 - 349000 / 1.21 is about 60570, that is 6,06 €.
    order.SetTaxAmount(TMoney{60570});
    TWork* work = order.Works().Get(0);
    work->SetLocalProductDescription(QStringLiteral("Fotolibro 30x30 Tapa dura"));
    // The same amount as the order's price, since the order consists of this one work with a
    // quantity of 1.
    work->SetPrice(TMoney{349000});
    shot->ShowStep(QStringLiteral("OrderSumaryView"));
    return shot;
}

// The rendering page while the order's sheets are made, at 40 %.
std::unique_ptr<QWidget> Rendering(const QSize& ASize) {
    auto shot = std::make_unique<TCheckoutShot>(ASize);
    auto* page = static_cast<TCustomRenderView*>(shot->ShowStep(QStringLiteral("OrderRenderView")));
    // The bar and its label are set separately, so the number in the text has to be kept equal to
    // the value.
    page->ProgressBar()->setValue(40);
    page->ProgressLabel()->setText(QStringLiteral("Procesando… (40%)"));
    QApplication::processEvents();
    return shot;
}

// The completion page with the envelope number the lab gave.
std::unique_ptr<QWidget> Terminated(const QSize& ASize) {
    auto shot = std::make_unique<TCheckoutShot>(ASize);
    // Unlike the fields of the login page, the number is given to the form before it is shown. The
    // form already exists, as the constructor of TCheckoutShot made it.
    shot->StepForm(QStringLiteral("OrderTerminatedView"))->SetEnvelopeNumber(QStringLiteral("4711-2026"));
    shot->ShowStep(QStringLiteral("OrderTerminatedView"));
    return shot;
}

// Does not call ShowStep, so no step page is started and the window shows its message alone.
std::unique_ptr<QWidget> Requests(const QSize& ASize) {
    auto shot = std::make_unique<TCheckoutShot>(ASize);
    shot->MessageLbl()->setText(QStringLiteral("RequestDealers"));
    shot->show();
    return shot;
}

// An offer dialog with the fixture's catalogue for as long as it is shown.
template <class TDialog>
class TOfferShot : public TDialog {
public:
    // The base dialog is constructed before this member, so its constructor still runs with the
    // former catalogue. What depends on the fixture's entities has to be passed in through
    // Prepare, after the whole object exists.
    TFixtureCatalogue Catalogue;
    // Prepare receives the address of this list, so it is a member and lives as long as the dialog
    // object. The prices come from here and no peer is started: 60000 is 6,00 €, 95000 is 9,50 €
    // and 120000 is 12,00 €.
    TPriceItemList Prices{{QStringLiteral("07103"), 1, 60000, 1},
                          {QStringLiteral("CAJA-N"), 1, 95000, 1},
                          {QStringLiteral("CAJA-C"), 1, 120000, 1}};
};

std::unique_ptr<QWidget> OptionOffer() {
    // Must come before the lookup in the next line: creating the object is what makes
    // CatalogueManager the fixture's own.
    auto shot = std::make_unique<TOfferShot<TOrderOptionView>>();
    shot->Prepare({CatalogueManager->Find<TProductOption>(2)}, 2, &shot->Prices, nullptr);
    shot->show();
    return shot;
}

std::unique_ptr<QWidget> GiftboxOffer() {
    auto shot = std::make_unique<TOfferShot<TOrderGiftboxView>>();
    // The ITEMIDs are those of the dialog's price list, which is how each box gets its price.
    CatalogueManager->Connection().Execute(QStringLiteral(
        "INSERT INTO ERPMaterials (ID, ITEMID, ITEMNAME) VALUES (8233, 'CAJA-N', 'Caja negra'),"
        " (8234, 'CAJA-C', 'Caja color')"));
    // Links both boxes to the fixture's product through the ids 8233 and 8234 inserted just
    // before. The rows have to be there before List asks for them.
    CatalogueManager->Connection().Execute(
        QStringLiteral("INSERT INTO RelatedMaterials (ID, Product, ERPMaterial, SequenceNumber) VALUES"
                       " (9901, 990, 8234, 1), (9902, 990, 8233, 2)"));
    // Prepare takes a vector of base pointers, and a list of TRelatedMaterial pointers does not
    // convert to one, so the pointers are copied over one by one.
    std::vector<TCustomEntity*> items;
    for (TRelatedMaterial* related :
         CatalogueManager->List<TRelatedMaterial>(QStringLiteral("Product=990"))) {
        items.push_back(related);
    }
    shot->Prepare(items, 1, &shot->Prices, nullptr);
    shot->show();
    return shot;
}

// Runs before main and only stores a function under each name. No window, catalogue or peer is
// made until a fixture is asked for. The suffix gives the variants of a page: "checkout-login",
// "checkout-login-large" and, from the second block, "checkout-login-screen".
[[maybe_unused]] const bool registered = [] {
    for (const auto& [suffix, size] :
         {std::pair{QString(), Normal}, std::pair{QStringLiteral("-large"), Large}}) {
        // A plain copy for the lambdas to capture: size is a structured binding, which not every
        // language version allows in a capture. They hold it by value because they run long after
        // this loop has ended.
        const QSize s = size;
        RegisterFixture(QStringLiteral("checkout-requests") + suffix, [s] { return Requests(s); });
        RegisterFixture(QStringLiteral("checkout-login") + suffix, [s] { return Login(s); });
        RegisterFixture(QStringLiteral("checkout-customize") + suffix,
                        [s] { return Step(s, QStringLiteral("OrderCustomizeView")); });
        RegisterFixture(QStringLiteral("checkout-related-advertisement") + suffix,
                        [s] { return Step(s, QStringLiteral("OrderRelatedProductsAdvertisementView")); });
        RegisterFixture(QStringLiteral("checkout-related") + suffix,
                        [s] { return Step(s, QStringLiteral("OrderRelatedProductsView")); });
        RegisterFixture(QStringLiteral("checkout-home") + suffix,
                        [s] { return Step(s, QStringLiteral("OrderAtHomeView")); });
        RegisterFixture(QStringLiteral("checkout-shop") + suffix, [s] { return Shop(s); });
        RegisterFixture(QStringLiteral("checkout-pickpoint") + suffix, [s] { return PickPoint(s); });
        RegisterFixture(QStringLiteral("checkout-summary") + suffix,
                        [s] { return Summary(s); });
        RegisterFixture(QStringLiteral("checkout-render") + suffix, [s] { return Rendering(s); });
        RegisterFixture(QStringLiteral("checkout-terminated") + suffix, [s] { return Terminated(s); });
    }
    // The window as the program opens it, at its own size.
    RegisterFixture(QStringLiteral("checkout-login-screen"), [] { return Login(QSize()); });
    RegisterFixture(QStringLiteral("checkout-customize-screen"),
                    [] { return Step(QSize(), QStringLiteral("OrderCustomizeView")); });
    RegisterFixture(QStringLiteral("checkout-related-screen"),
                    [] { return Step(QSize(), QStringLiteral("OrderRelatedProductsView")); });
    RegisterFixture(QStringLiteral("checkout-home-screen"),
                    [] { return Step(QSize(), QStringLiteral("OrderAtHomeView")); });
    RegisterFixture(QStringLiteral("checkout-shop-screen"), [] { return Shop(QSize()); });
    RegisterFixture(QStringLiteral("checkout-pickpoint-screen"), [] { return PickPoint(QSize()); });
    RegisterFixture(QStringLiteral("checkout-summary-screen"),
                    [] { return Summary(QSize()); });
    RegisterFixture(QStringLiteral("checkout-render-screen"), [] { return Rendering(QSize()); });
    RegisterFixture(QStringLiteral("checkout-terminated-screen"), [] { return Terminated(QSize()); });
    // The two offer dialogs take no size, so each is registered once, outside the loop.
    RegisterFixture(QStringLiteral("checkout-option"), [] { return OptionOffer(); });
    RegisterFixture(QStringLiteral("checkout-giftbox"), [] { return GiftboxOffer(); });
    return true;
}();

}  // namespace

}  // namespace brv::shoot
