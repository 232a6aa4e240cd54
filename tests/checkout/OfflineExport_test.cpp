// The offline checkout: the customer data check, the copy of the export to a removable drive (progress, a
// drive already inserted, a drive too small, a drive removed during the copy, an export already on the drive)
// and the checkout window's way back from its first page.
// labels: offlineexport
#include "CheckoutFixture.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Entities.h"
#include "checkout/Order.XML.Save.View.h"
#include "checkout/Order.XML.View.h"
#include "core/StringResources.h"
#include "rtl/Format.h"
#include "zuvo/XMLRender.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Drives the offline checkout at three depths: the check functions alone, single pages inside a
// recording host, and the whole checkout window against a scripted peer. For the copy tests,
// MakeExport writes the source files, Drive makes folders that a TFolderVolumes presents as
// removable drives, and Show opens the page. A test then changes the list of drives, calls
// CheckVolumes so that the page notices, and lets ProcessEvents run the copy. The window tests
// point the global OrderXMLView at a local view and clear it before that view goes.
class OfflineExport : public TCheckoutTest {
protected:
    // Each country tries one kind of postal code mask. An 8 takes any digit, a 9 refuses zero, and
    // a letter takes itself or a higher one, so C8 accepts C1 and D1 but not B1. An empty mask
    // accepts only an empty code.
    OfflineExport() {
        Sql(QStringLiteral("INSERT INTO Country (ID, Name, CountryCode, PostalCodeMask, Enabled) VALUES"
                           " (9991, 'Pruebas', 'XE', '88888', 1), (9992, 'Sitio', 'ZZ', '99999', 1),"
                           " (9993, 'Letras', 'LL', 'C8', 1), (9994, 'Sin código', 'NC', '', 1)"));
    }
    // An export of three files: the document and two pictures.
    void MakeExport() {
        const QDir folder(TXMLRender::ExportFolder());
        // Creates the export folder as well when it is not there yet, since mkpath makes all the
        // parents.
        folder.mkpath(QStringLiteral("Pict"));
        for (const auto& [name, size] : {std::pair{"Album.XML", 10}, {"Pict/0001.jpg", 5000}, {"Pict/0002.jpg", 1}}) {
            QFile file(folder.filePath(QLatin1String(name)));
            // A failed ASSERT leaves only this helper, not the test that called it; the test goes
            // on with an incomplete export.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(size, 'x'));
        }
    }
    // A folder standing in for a drive.
    QString Drive(const QString& AName) {
        // All drives lie under FDrives, so listing that one folder also reveals a file written
        // outside the drive it was meant for.
        const QString path = QDir(FDrives.path()).filePath(AName);
        QDir().mkpath(path);
        return path;
    }
    // The copy page in a window, shown and waiting for a drive.
    TOrderXMLSaveView& Show() {
        Host = std::make_unique<TRecordingHost>();
        Host->resize(640, 480);
        // The host is the page's parent and owns it, so the reference Show returns is good only
        // while Host lives. Calling Show again replaces the host and ends the earlier page.
        auto* page = new TOrderXMLSaveView(Host.get());
        // Set before the page is shown, so that its first message is recorded too. An entry is the
        // percentage, a space and the text.
        page->OnProgress = [this](const QString& AText, int AProgress) {
            Progress << QStringLiteral("%1 %2").arg(AProgress).arg(AText);
        };
        Host->show();
        Host->ShowForm(page);
        ProcessEvents();
        return *page;
    }
    static QStringList FilesBelow(const QString& AFolder) {
        QStringList files;
        QDirIterator it(AFolder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << QDir(AFolder).relativeFilePath(it.next());
        }
        // QDirIterator promises no order, so the list is sorted to compare with a fixed one. Empty
        // folders do not appear in it.
        files.sort();
        return files;
    }

    // Declared before Host, so the window and its page are destroyed before the drive folders are
    // deleted.
    QTemporaryDir FDrives;
    std::unique_ptr<TRecordingHost> Host;
    QStringList Progress;
};

TEST_F(OfflineExport, TheCustomerDataIsChecked) {
    TCountry* spain = Find<TCountry>(9991);
    const QString fifty = QString(49, QLatin1Char('a')) + QStringLiteral("é");  // 51 bytes in UTF-8
    // Message is the string resource of the complaint, or 0 when the data is accepted. Each
    // refused entry breaks a single rule and keeps the rest valid, so the number shows which check
    // answered. The name of 50 characters is refused because its length is counted in bytes: 49
    // letters of one byte and an accented one of two make 51.
    const struct {
        const char* Name;
        TCustomerEntry Data;
        TCountry* Country;
        int Message;
    } cases[] = {
        {"all fine", {.PostalCode = "28001"}, spain, 0},
        {"nothing but the postal code is needed", {.PostalCode = "36202"}, spain, 0},
        {"50 characters with an accent", {.FirstName = fifty, .PostalCode = "28001"}, spain, 5819},
        {"address", {.Address = QString(51, QLatin1Char('a')), .PostalCode = "28001"}, spain, 5821},
        {"no country", {.PostalCode = "28001"}, nullptr, 5825},
        {"telephone", {.PostalCode = "28001", .Telephone = "12345678901"}, spain, 5826},
        {"tax id", {.PostalCode = "28001", .TaxID = QString(16, QLatin1Char('1'))}, spain, 5828},
        {"four digits", {.PostalCode = "2800"}, spain, 5677},
        {"a letter", {.PostalCode = "28A01"}, spain, 5677},
        {"nines refuse a zero", {.PostalCode = "12305"}, Find<TCountry>(9992), 5677},
        {"nines", {.PostalCode = "12345"}, Find<TCountry>(9992), 0},
        {"a letter of the mask", {.PostalCode = "C1"}, Find<TCountry>(9993), 0},
        {"a higher letter", {.PostalCode = "D1"}, Find<TCountry>(9993), 0},
        {"a lower letter", {.PostalCode = "B1"}, Find<TCountry>(9993), 5677},
        {"an empty mask and an empty code", {}, Find<TCountry>(9994), 0},
        {"an empty mask and a code", {.PostalCode = "1"}, Find<TCountry>(9994), 5677},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckCustomerData(c.Data, c.Country), c.Message) << c.Name;
    }
}

TEST_F(OfflineExport, ACharacterTheLabCannotTakeIsNamedOnTheCustomerDataPage) {
    const struct {
        TCustomerEntry Data;
        QString Message;
    } cases[] = {
        // Letters the lab's code page lacks go without their accents: nothing to tell.
        {{.FirstName = "Dvořák", .LastName = "Şenol Ćosić", .City = "Łódź"}, {}},
        {{.FirstName = "Иван"},
         "El carácter \"И\" de \"Nombre\" no se puede enviar al laboratorio. Escríbalo con letras latinas."},
        {{.FirstName = "Ana", .City = "Kraków 東"},
         "El carácter \"東\" de \"Población\" no se puede enviar al laboratorio. Escríbalo con letras "
         "latinas."},
        {{.Telephone = "☎ 912", .Email = "ana@example.com"},
         "El carácter \"☎\" de \"Teléfono\" no se puede enviar al laboratorio. Escríbalo con letras "
         "latinas."},
    };
    // An empty message means that the entry can be sent. Otherwise the text quotes the character
    // and the label of its field, so a change to a label on the page changes these texts too.
    for (const auto& c : cases) {
        EXPECT_EQ(CheckCustomerCharacters(c.Data), c.Message) << c.Data.FirstName.toStdString();
    }

    // On the page, OK tells the customer and stays.
    TRecordingHost host;
    TOrder order;
    auto* page = new TOrderCustomerDataView(&host);
    page->SetOrder(&order);
    host.ShowForm(page);
    // findText gives -1 when the country is missing, and that would merely clear the selection.
    // The check on the next line stops the test there, before the missing country shows up as a
    // different complaint.
    page->CustomerCountry()->setCurrentIndex(page->CustomerCountry()->findText(QStringLiteral("Pruebas")));
    ASSERT_GE(page->CustomerCountry()->currentIndex(), 0);
    // Country and postal code are valid, so only the first name can hold the customer on the page.
    page->Edit(QStringLiteral("CustomerPostalCode"))->setText(QStringLiteral("28001"));
    page->Edit(QStringLiteral("CustomerFirstName"))->setText(QStringLiteral("Иван"));
    page->OkBtnClick();
    EXPECT_EQ(ShownTexts(), QStringList{cases[1].Message});
    // The host records each move a page asks for; none here means that OK did not go on to the
    // next step.
    EXPECT_TRUE(host.Moves.isEmpty());
    page->Edit(QStringLiteral("CustomerFirstName"))->setText(QStringLiteral("Dvořák"));
    page->OkBtnClick();
    EXPECT_EQ(host.Moves, QStringList{QStringLiteral("next")});
    EXPECT_EQ(order.CustomerFirstName(), QStringLiteral("Dvořák"));  // the order keeps what was typed
}

// A new order's customer data page shows the customer this computer remembers, as the delivery page does: his
// address when the address is remembered (CustomerFlags bit 1), the e-mail address he logs in with when the
// login is (bit 0). An order that knows its customer shows him only.
TEST_F(OfflineExport, ANewOrderShowsTheRememberedCustomer) {
    // Frees ID 1 for the row below and leaves Ana as the only customer there is to remember.
    Sql(QStringLiteral("DELETE FROM Customers"));
    Sql(QStringLiteral(
        "INSERT INTO Customers (ID, username, FirstName, LastName, AddressLine1, PostalCode, City,"
        " StateOrProvince, TelephoneNumber) VALUES (1, 'ana@example.com', 'Ana', 'Núñez García',"
        " 'Calle Mayor 1', '28013', 'Madrid', 'Madrid', '600000000')"));
    // Turns an entry into a list so that all nine fields are compared at once and a failure prints
    // them. A field added to TCustomerEntry has to be added here as well, or no case will notice
    // it.
    const auto texts = [](const TCustomerEntry& AEntry) {
        return QStringList{AEntry.FirstName,  AEntry.LastName,  AEntry.Address,
                           AEntry.PostalCode, AEntry.City,      AEntry.StateOrProvince,
                           AEntry.TaxID,      AEntry.Telephone, AEntry.Email};
    };
    // Builds a new page for each call, because the page fills itself from the order and the
    // remembered customer when it is set up. The texts are copied out before the host, and the
    // page with it, is destroyed.
    const auto shown = [&texts](TOrder& AOrder) {
        TRecordingHost host;
        auto* page = new TOrderCustomerDataView(&host);
        page->SetOrder(&AOrder);
        host.ShowForm(page);
        return texts(page->Data());
    };
    // Filled by position, so it depends on the order of TCustomerEntry's fields. The two empty
    // strings are the tax number, which the customer row does not give, and the e-mail address,
    // which belongs to the login.
    const TCustomerEntry address{
        "Ana", "Núñez García", "Calle Mayor 1", "28013", "Madrid", "Madrid", "", "600000000", ""};
    // The telephone goes with the address and not with the login: 2 gives everything but the
    // e-mail address, 1 gives the e-mail address alone.
    const struct {
        int Flags;
        QStringList Shown;
    } cases[] = {
        {3, texts({"Ana", "Núñez García", "Calle Mayor 1", "28013", "Madrid", "Madrid", "", "600000000",
                   "ana@example.com"})},
        {2, texts(address)},
        {1, texts({.Email = "ana@example.com"})},
        {0, texts({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Flags);
        CustomerFlags = c.Flags;
        // A new order for each pass, since one that already knows a customer would no longer show
        // the remembered one.
        TOrder order;
        EXPECT_EQ(shown(order), c.Shown);
    }
    // With both flags set, Ana's data could fill every gap. The seven fields Luis leaves empty
    // must stay empty, so that two customers are never mixed in one order.
    CustomerFlags = 3;
    TOrder known;
    known.SetCustomerFirstName(QStringLiteral("Luis"));
    known.SetCustomerEmailAddress(QStringLiteral("luis@example.com"));
    EXPECT_EQ(shown(known), texts({.FirstName = "Luis", .Email = "luis@example.com"}));
}

// The export shows the dealer's prices as the online order does: it asks the chain for the dealer's price and
// tax data when the chain answers, and goes on with the settings when it does not.
TEST_F(OfflineExport, TheExportTakesTheDealersTaxDataWhenTheChainAnswers) {
    Sql(
        QStringLiteral("INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, WorkType, Flags) VALUES"
                       " (940, 'Libro', 300, 300, 84, 0)"));
    TCustomAlbumStorage store(QDir(UserDataFolder).filePath(QStringLiteral("x.Qrv")));
    store.Album()->SetID(940);
    const QJsonObject dealer{
        {"xml", QJsonObject{{DealerDataResource,
                             "<Dealer><PriceCurrency>EUR</PriceCurrency><TaxType>10</TaxType>"
                             "<TaxDescription>IVA reducido</TaxDescription>"
                             "<TaxIncludedFlag>true</TaxIncludedFlag></Dealer>"}}}};
    // The peer answers the dealer request with status 500, so the window has to go on with TaxRate
    // and TaxIncludedFlag as they are set.
    const QJsonObject failing{{"faults", QJsonArray{QJsonObject{{"route", "index.php"},
                                                                {"resource", DealerDataResource},
                                                                {"action", "status"},
                                                                {"status", 500},
                                                                {"reason", "Internal Server Error"}}}}};
    const struct {
        const char* Name;
        QJsonObject Plan;
        bool Included;
        float Tax;
    } cases[] = {{"the chain answers", dealer, true, 10}, {"the chain fails", failing, false, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both settings are put back on each pass because the dealer's answer changes them: after
        // the first case TaxIncludedFlag is true, and the failing case would then find true where
        // it expects false.
        TaxIncludedFlag = false;
        TaxRate = 21;
        StartPeer(c.Plan);
        TOrderXMLView view;
        // The global points at a view on the stack, so it is set back to null at the end of the
        // pass, before the view is destroyed.
        OrderXMLView = &view;
        view.SetProject(&store);
        view.show();
        ProcessEvents();
        EXPECT_EQ(view.Status(), TOrderXMLView::TStatus::CustomerData);
        // The failed request is not reported to the customer either; the window reaches the
        // customer data page in both cases without a message.
        EXPECT_EQ(ShownTexts(), QStringList());
        // One request per pass, also after the 500: the window does not ask again. The check comes
        // before the index below, which needs an element.
        ASSERT_EQ(Requests(DealerDataResource).size(), 1);
        EXPECT_EQ(Field(Requests(DealerDataResource)[0], QStringLiteral("DealerNumber")),
                  QStringLiteral("99"));
        EXPECT_EQ(view.Order()->TaxIncludedFlag(), c.Included);
        EXPECT_EQ(view.Order()->TaxType(), c.Tax);
        // The tax goes to the order and to each work in it, so both are checked; an order at 10
        // with a work still at 21 would show prices that disagree.
        EXPECT_EQ(view.Order()->Works()[0]->TaxType(), c.Tax);
        EXPECT_EQ(TaxIncludedFlag, c.Included);
        view.Cancel();
        OrderXMLView = nullptr;
    }
}

// The export's requests run while the window's own loop goes on (no loop inside another): the countries at
// the start, whose "Cancelar" lets the catalogue's countries serve, and the prices of the options' page,
// whose "Cancelar" leaves the customer on the customer data page with what he typed and says so. Asked again,
// the prices come and the options' page shows.
TEST_F(OfflineExport, TheExportsRequestsLeaveTheWindowAnsweringAndCancelKeepsWhatWasTyped) {
    Sql(
        QStringLiteral("INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, WorkType, Flags) VALUES"
                       " (940, 'Libro', 300, 300, 84, 0)"));
    Sql(QStringLiteral("INSERT INTO ERPMaterials (ID, ITEMID, ITEMNAME) VALUES (9420, 'LIBRO', 'Libro')"));
    // Ties product 940 to the item LIBRO, the name under which the peer's price list holds its
    // price.
    Sql(
        QStringLiteral("INSERT INTO LocalProductCodes (ID, Product, SequenceNumber, LocalProductCode, "
                       "LocalProductDescription, ERPMaterial, ITEMID, Flags) VALUES (9401, 940, 1, 'LIBRO', "
                       "'Libro', 9420, 'LIBRO', 1)"));
    TCustomAlbumStorage store(QDir(UserDataFolder).filePath(QStringLiteral("x.Qrv")));
    store.Album()->SetID(940);
    // Both requests are held up so that there is something to cancel. The fault on PriceMatrix
    // must leave the second request alone, because that one has to bring the LIBRO price.
    StartPeer(QJsonObject{{"faults", QJsonArray{Drip(QStringLiteral("index.php"), CountryResource),
                                                Drip(QStringLiteral("PriceMatrix"), QString(), 1)}},
                          {"prices", QJsonObject{{"LIBRO", QJsonArray{QJsonArray{1, 250000, 1}}}}}});
    TOrderXMLView view;
    OrderXMLView = &view;
    view.SetProject(&store);
    // Runs AStep and the steps it queues until a request shows its busy row, which "Cancelar" then ends.
    const auto cancelled = [&view](const QString& AText, const std::function<void()>& AStep) {
        // Created before the step so that it sees every loop the step starts. If the deepest level
        // ends up above the starting one, a loop ran inside another.
        TLoopDepth depth;
        ExpectAnsweringAndCancelled(view, [&] {
            AStep();
            QElapsedTimer waited;
            waited.start();
            const auto busyLbl = view.BusyRow()->findChild<QLabel*>(QStringLiteral("BusyLbl"));
            // Waits for the text as well as the row, since the row may still be showing another
            // request. After five seconds it gives up, and the two checks below report what is
            // missing instead of the test hanging.
            while (!(view.BusyRow()->isVisible() && busyLbl->text() == AText) && waited.elapsed() < 5000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            EXPECT_TRUE(view.BusyRow()->isVisible());
            EXPECT_EQ(busyLbl->text(), AText);
        });
        EXPECT_EQ(depth.Deepest(), depth.Level()) << "an event loop ran inside another";
    };
    {
        SCOPED_TRACE("the countries");
        cancelled(QStringLiteral("Actualizando la lista de países…"), [&view] { view.show(); });
        ProcessEvents();
        ASSERT_EQ(view.Status(), TOrderXMLView::TStatus::CustomerData);
        EXPECT_EQ(ShownTexts(), QStringList());
    }
    // The cast is sound only because the status was just asserted to be CustomerData.
    auto* page = static_cast<TOrderCustomerDataView*>(view.CurrentForm());
    // The cancelled request brought no countries, so the list has as many entries as the
    // catalogue.
    EXPECT_EQ(page->CustomerCountry()->count(), static_cast<int>(CatalogueManager->List<TCountry>().size()));
    page->CustomerCountry()->setCurrentIndex(page->CustomerCountry()->findText(QStringLiteral("Pruebas")));
    page->Edit(QStringLiteral("CustomerPostalCode"))->setText(QStringLiteral("28001"));
    page->Edit(QStringLiteral("CustomerFirstName"))->setText(QStringLiteral("Ana"));
    {
        SCOPED_TRACE("the prices");
        // The data typed above passes both customer checks, so OK gets as far as asking for the
        // prices.
        cancelled(QStringLiteral("Consultando los precios…"), [page] { page->OkBtnClick(); });
        ProcessEvents();
        ASSERT_TRUE(view.isVisible()) << "the export goes on";
        EXPECT_EQ(view.Status(), TOrderXMLView::TStatus::CustomerData);
        // It must be the same page object, not a new one filled in again, and it must be enabled
        // once more, or the customer could not press OK a second time.
        EXPECT_EQ(view.CurrentForm(), page);
        EXPECT_TRUE(page->isEnabled());
        EXPECT_EQ(page->Edit(QStringLiteral("CustomerFirstName"))->text(), QStringLiteral("Ana"));
        EXPECT_EQ(page->Edit(QStringLiteral("CustomerPostalCode"))->text(), QStringLiteral("28001"));
        EXPECT_EQ(ShownTexts(),
                  QStringList{QStringLiteral(
                      "Ha cancelado la consulta. No se ha perdido nada de lo que había escrito.")});
    }
    // Nothing is typed again: what the page kept is enough for the second attempt to go through.
    page->OkBtnClick();
    ProcessEvents();
    EXPECT_EQ(view.Status(), TOrderXMLView::TStatus::CustomizeOrder);
    auto* customize = view.StepForm(QStringLiteral("OrderCustomizeView"));
    EXPECT_EQ(view.CurrentForm(), customize);
    // The cancelled request counts too: one that was given up and one that brought the prices.
    EXPECT_EQ(Peer->Requests(QStringLiteral("PriceMatrix")).size(), 2);
    view.Cancel();
    OrderXMLView = nullptr;
}

TEST_F(OfflineExport, TheExportIsCopiedToTheDriveWithItsProgress) {
    MakeExport();
    const QString old = Drive(QStringLiteral("OLD"));
    // OLD is there before the page opens, so the page takes it for a drive that was already
    // inserted and not for the customer's answer.
    TFolderVolumes volumes({{old, QStringLiteral("OLD")}});
    TOrderXMLSaveView& page = Show();
    EXPECT_EQ(page.State(), TSaveOrderXMLState::STATE_InsertRemovableMedia);
    EXPECT_EQ(page.ProgressLbl()->text(), GetResourceString(15481));
    // A drive inserted before is not taken.
    page.CheckVolumes();
    ProcessEvents();
    EXPECT_EQ(page.MediaVolume(), QString());
    // Two drives at once: the first is taken.
    const QString stick = Drive(QStringLiteral("STICK"));
    const QString other = Drive(QStringLiteral("OTHER"));
    // OLD stays in the list and still comes first, so the page must choose the first drive that is
    // new, not simply the first.
    volumes.SetRemovable({{old, "OLD"}, {stick, "STICK"}, {other, "OTHER"}});
    // Drops what was reported while waiting, so the comparison below covers the copy alone.
    Progress.clear();
    page.CheckVolumes();
    ProcessEvents();
    EXPECT_EQ(page.MediaVolume(), stick);
    ASSERT_EQ(page.State(), TSaveOrderXMLState::STATE_End);
    // Each file is reported before and after it is copied, and the percentage counts files, not
    // bytes: one of three is 33, two are 67. By bytes, Album.XML with 10 of 5011 would still stand
    // at 0.
    const QStringList expected{QStringLiteral("0 ") + GetResourceString(15482),
                               QStringLiteral("0 ") + Format(GetResourceString(15483), {"Album.XML"}),
                               QStringLiteral("33 ") + Format(GetResourceString(15483), {"Album.XML"}),
                               QStringLiteral("33 ") + Format(GetResourceString(15483), {"Pict/0001.jpg"}),
                               QStringLiteral("67 ") + Format(GetResourceString(15483), {"Pict/0001.jpg"}),
                               QStringLiteral("67 ") + Format(GetResourceString(15483), {"Pict/0002.jpg"}),
                               QStringLiteral("100 ") + Format(GetResourceString(15483), {"Pict/0002.jpg"}),
                               QStringLiteral("100 ") + GetResourceString(15485)};
    EXPECT_EQ(Progress, expected);
    EXPECT_EQ(FilesBelow(stick), (QStringList{"Album.XML", "Pict/0001.jpg", "Pict/0002.jpg"}));
    EXPECT_EQ(FilesBelow(other), QStringList());
    EXPECT_TRUE(page.Nav().OkBtn->isEnabled());
    // Once the export is on the drive the only way is forward, so Cancel is off and OK is on.
    EXPECT_FALSE(page.Nav().CancelBtn->isEnabled());
    page.Nav().OkBtn->click();
    EXPECT_EQ(Host->Moves, QStringList{"next"});
}

TEST_F(OfflineExport, ADriveTooSmallWaitsUntilAnotherComes) {
    MakeExport();
    TFolderVolumes volumes({});
    TOrderXMLSaveView& page = Show();
    const QString small = Drive(QStringLiteral("SMALL"));
    // Blocks of 4096 bytes: the export needs four (the 1-byte picture takes a whole one).
    volumes.Spaces[small] = TVolumeSpace{true, 3 * 4096, 4096};
    volumes.SetRemovable({{small, "SMALL"}});
    page.CheckVolumes();
    ProcessEvents();
    EXPECT_EQ(page.State(), TSaveOrderXMLState::STATE_InsertRemovableMedia);
    EXPECT_TRUE(page.ProgressLbl()->text().startsWith(GetResourceString(15481)));
    EXPECT_NE(page.ProgressLbl()->text(), GetResourceString(15481)) << "the page says why";
    EXPECT_EQ(FilesBelow(small), QStringList());
    // Another drive is taken only after this one has gone.
    const QString big = Drive(QStringLiteral("BIG"));
    // Exactly the four blocks needed, so room equal to the need has to be enough.
    volumes.Spaces[big] = TVolumeSpace{true, 4 * 4096, 4096};
    volumes.SetRemovable({{small, "SMALL"}, {big, "BIG"}});
    page.CheckVolumes();
    ProcessEvents();
    EXPECT_EQ(page.MediaVolume(), small);
    // CheckVolumes runs after each change because the page learns about drives only by comparing
    // one list with the next. BIG is taken out and put back so that it arrives as a new drive with
    // SMALL gone.
    volumes.SetRemovable({{big, "BIG"}});
    page.CheckVolumes();
    volumes.SetRemovable({});
    page.CheckVolumes();
    volumes.SetRemovable({{big, "BIG"}});
    page.CheckVolumes();
    ProcessEvents();
    ASSERT_EQ(page.State(), TSaveOrderXMLState::STATE_End);
    EXPECT_EQ(page.Files(), (QStringList{"Album.XML", "Pict/0001.jpg", "Pict/0002.jpg"}));
    EXPECT_EQ(FilesBelow(big), (QStringList{"Album.XML", "Pict/0001.jpg", "Pict/0002.jpg"}));
}

TEST_F(OfflineExport, ADriveWhoseRoomCannotBeReadIsRefused) {
    MakeExport();
    TFolderVolumes volumes({});
    TOrderXMLSaveView& page = Show();
    const QString odd = Drive(QStringLiteral("ODD"));
    // The default value stands for a drive that did not tell its room. It must count as refused
    // and not as unlimited, so nothing may be written to it.
    volumes.Spaces[odd] = TVolumeSpace{};
    volumes.SetRemovable({{odd, "ODD"}});
    page.CheckVolumes();
    ProcessEvents();
    EXPECT_EQ(page.State(), TSaveOrderXMLState::STATE_InsertRemovableMedia);
    EXPECT_EQ(FilesBelow(odd), QStringList());
}

TEST_F(OfflineExport, ADriveRemovedDuringTheCopyEndsInTheErrorState) {
    MakeExport();
    TFolderVolumes volumes({});
    TOrderXMLSaveView& page = Show();
    const QString stick = Drive(QStringLiteral("STICK"));
    // Takes the place of the recorder that Show installed. The text for this picture is first
    // reported before its copy starts, so the drive goes away between two files.
    page.OnProgress = [&](const QString& AText, int) {
        if (AText == Format(GetResourceString(15483), {"Pict/0001.jpg"})) {
            // Only the list of drives changes; the folder stays on disk and could still be written
            // to. The page therefore has to look at the list before each file, as no write would
            // fail by itself.
            volumes.SetRemovable({});
        }
    };
    volumes.SetRemovable({{stick, "STICK"}});
    page.CheckVolumes();
    ProcessEvents();
    EXPECT_EQ(page.State(), TSaveOrderXMLState::STATE_Error);
    EXPECT_EQ(page.ProgressLbl()->text(), Format(GetResourceString(15484), {"Pict/0001.jpg"}));
    EXPECT_EQ(FilesBelow(stick), QStringList{"Album.XML"});
    // Looks at the folder above all the drives, so a copy that went to a path beside STICK would
    // show up.
    EXPECT_EQ(FilesBelow(FDrives.path()), QStringList{"STICK/Album.XML"}) << "nothing written elsewhere";
    EXPECT_FALSE(page.Nav().OkBtn->isEnabled());
    page.Nav().CancelBtn->click();
    EXPECT_EQ(Host->result(), int(mrCancel));
}

TEST_F(OfflineExport, AnExportOnTheDriveIsReplacedOnlyWhenTheCustomerAgrees) {
    MakeExport();
    TFolderVolumes volumes({});
    TOrderXMLSaveView& page = Show();
    const QString stick = Drive(QStringLiteral("STICK"));
    QFile earlier(QDir(stick).filePath(QStringLiteral("Album.XML")));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier order");
    // Closed so that the file is complete on disk before the page looks at the drive.
    earlier.close();
    // The answer must be waiting before the drive appears, because the question comes up while the
    // events are processed.
    Answers = {mrNo};
    volumes.SetRemovable({{stick, "STICK"}});
    page.CheckVolumes();
    ProcessEvents();
    EXPECT_EQ(page.State(), TSaveOrderXMLState::STATE_InsertRemovableMedia);
    EXPECT_EQ(FilesBelow(stick), QStringList{"Album.XML"});
    // After the refusal the page still knows this drive. It has to see the list without it once,
    // or the same drive would not count as newly inserted.
    volumes.SetRemovable({});
    page.CheckVolumes();
    Answers = {mrYes};
    volumes.SetRemovable({{stick, "STICK"}});
    page.CheckVolumes();
    ProcessEvents();
    EXPECT_EQ(page.State(), TSaveOrderXMLState::STATE_End);
    // The earlier Album.XML gives way to the new one under the same name, and the two pictures
    // join it.
    EXPECT_EQ(FilesBelow(stick).size(), 3);
}

TEST_F(OfflineExport, BackFromTheFirstPageEndsTheCheckoutAndTheCatalogueCountriesServe) {
    Sql(QStringLiteral("INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, WorkType, Flags) VALUES"
                       " (940, 'Libro', 300, 300, 84, 0)"));
    TCustomAlbumStorage store(QDir(UserDataFolder).filePath(QStringLiteral("x.Qrv")));
    store.Album()->SetID(940);
    // No chain answers: the country request fails and the catalogue's list serves.
    TOrderXMLView view;
    OrderXMLView = &view;
    view.SetProject(&store);
    view.show();
    ProcessEvents();
    ASSERT_EQ(view.Status(), TOrderXMLView::TStatus::CustomerData);
    auto* page = static_cast<TOrderCustomerDataView*>(view.CurrentForm());
    EXPECT_EQ(page->CustomerCountry()->count(), static_cast<int>(CatalogueManager->List<TCountry>().size()));
    // A combo box selects its first item by itself when it is filled, so the page has to clear the
    // selection; otherwise the order could go out with a country nobody chose.
    EXPECT_EQ(page->CustomerCountry()->currentIndex(), -1);
    page->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
    // The postal code is empty as well, but the missing country is the complaint, since the mask
    // to check the code against comes from the country.
    EXPECT_EQ(ShownTexts(), QStringList{GetResourceString(5825)});
    page->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    ProcessEvents();
    EXPECT_FALSE(view.isVisible());
    // Going back from the first page has no earlier step to show, so it closes the window with the
    // result of a cancelled checkout.
    EXPECT_EQ(view.result(), int(mrCancel));
    OrderXMLView = nullptr;
}

}  // namespace
}  // namespace brv
