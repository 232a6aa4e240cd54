// Delivery at home against the chain peer: the envelope number kept, given back or asked for, the checks of
// the address (lengths in bytes of UTF-8, the postal-code mask, the province), the shipping work with the
// chain's price, the remembered address, and envelope numbers given back when the checkout is cancelled.
// labels: delivery
#include "checkout/OrderAtHome.h"
#include "CheckoutFixture.h"
#include "catalog/Entities.h"
#include "checkout/OrderAt.Model.h"
#include "core/StringResources.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace brv {
namespace {

// The fixture's order is complete and acceptable for delivery at home from dealer 99. A test
// therefore spoils or changes just the part it is about, and a refusal can be traced to that one
// change. Tests call Start() first and Page() second, because the page sends its requests to the
// peer that Start() sets up.
class OrderAtHome : public TCheckoutTest {
protected:
    OrderAtHome() {
        // Without customers in the table, an address remembered from an earlier order can come
        // only from a row that the test inserts itself.
        Sql(QStringLiteral("DELETE FROM Customers"));
        FOrder.SetDealerNumber(99);
        FOrder.SetTaxType(21);
        FOrder.SetCustomerFirstName(QStringLiteral("Ana"));
        FOrder.SetCustomerLastName(QStringLiteral("Núñez"));
        FOrder.SetCustomerAddress(QStringLiteral("Calle Mayor 1"));
        FOrder.SetCustomerPostalCode(QStringLiteral("28013"));
        FOrder.SetCustomerCity(QStringLiteral("Madrid"));
        FOrder.SetCustomerStateorProvince(QStringLiteral("Madrid"));
        FOrder.SetCustomerTelephoneNumber(QStringLiteral("600000000"));
        // The first test expects this value back in the SessionID field of the envelope request.
        WebSessionID = QStringLiteral("S-ANA");
    }
    // AFaults is handed to the peer as it is, so a test can drop a field of an answer or slow one
    // resource down. The single shipping entry answers method 0, which is the ShippingMethodID the
    // home page sends. Its price of 4.5 comes back as 45000 in the order, since a price is held in
    // ten-thousandths.
    void Start(const QJsonArray& AFaults = {}) {
        StartPeer(QJsonObject{
            {"checkout",
             QJsonObject{{"shipping", QJsonArray{QJsonObject{{"method", 0},
                                                             {"Code", "ENV-28"},
                                                             {"Description", "Envío Madrid"},
                                                             {"Price", "4.5"},
                                                             {"ShippingMethod", 3},
                                                             {"ShippingMethodDescription", "Mensajero"}}}}}},
            {"faults", AFaults}});
    }
    // Each call builds a new window, and assigning it to FHost destroys the previous one together
    // with its page. A reference from an earlier call must not be used after the next call. The
    // order itself survives, which lets a test reopen the page on what the previous page wrote.
    TOrderAtHomeView& Page() {
        FHost = std::make_unique<TRecordingHost>();
        auto* page = new TOrderAtHomeView(FHost.get());
        page->setObjectName(QStringLiteral("OrderAtHomeView"));
        // The order is set before the page is shown, so the fields are already filled from it when
        // the test reads them.
        page->SetOrder(&FOrder);
        FHost->show();
        FHost->ShowForm(page);
        return *page;
    }

    TOrder FOrder;
    // Declared after FOrder so that it is destroyed first: the page keeps a pointer to the order
    // and must not outlive it.
    std::unique_ptr<TRecordingHost> FHost;
};

// A number of ten characters carries its dealer in the last four, so 0000010099 belongs to dealer
// 99. The page keeps such a number for dealer 99, but for dealer 100 it gives the number back and
// asks for another. 00000100099 also ends in 0099, yet with eleven characters it counts as
// nobody's and is replaced even for dealer 99. Dealer 0 asks for nothing.
TEST_F(OrderAtHome, AHeldNumberIsKeptOnlyForItsDealer) {
    const struct {
        const char* Name;
        QString Held;
        int Dealer;
        QString Released;   // empty: nothing given back
        // The dealer is sent padded to three digits: 7 becomes 007, 99 becomes 099 and 100 stays
        // as it is.
        QString Requested;  // the DealerNumber sent, empty: nothing asked
    } cases[] = {
        {"0099 for dealer 99", "0000010099", 99, "", ""},
        {"0099 for dealer 100", "0000010099", 100, "0000010099", "100"},
        {"11 characters carry no dealer", "00000100099", 99, "00000100099", "099"},
        {"none for dealer 7", "", 7, "", "007"},
        {"none for dealer 0", "", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The peer is started anew for each row because the counts below are per row; within one
        // run the recorded requests add up.
        Start();
        FOrder.SetEnvelopeNumber(c.Held);
        FOrder.SetDealerNumber(c.Dealer);
        TOrderAtHomeView& page = Page();
        // No events are processed between this call and the checks, so a request started through
        // StartRequestHere has to be finished when the call returns.
        page.RequestEnvelopeNumber(c.Dealer, StartRequestHere, [] { return true; });
        const QJsonArray releases = Requests(ReleaseResource);
        const QJsonArray requests = Requests(EnvelopeResource);
        // ASSERT rather than EXPECT, because the first element is read right below and must exist.
        ASSERT_EQ(releases.size(), c.Released.isEmpty() ? 0 : 1);
        ASSERT_EQ(requests.size(), c.Requested.isEmpty() ? 0 : 1);
        if (!c.Released.isEmpty()) {
            EXPECT_EQ(Field(releases[0], QStringLiteral("ReusableNumber")), c.Released);
        }
        if (!c.Requested.isEmpty()) {
            // The whole list of names is compared, so an added, missing or reordered field fails
            // the test.
            EXPECT_EQ(FieldNames(requests[0]),
                      (QStringList{"DealerNumber", "MachineID", "Quantity", "Reusable", "SessionID"}));
            EXPECT_EQ(Field(requests[0], QStringLiteral("DealerNumber")), c.Requested);
            EXPECT_EQ(Field(requests[0], QStringLiteral("SessionID")), QStringLiteral("S-ANA"));
            // The dealer is read back out of the number the chain gave, which proves that the
            // order received a number for the dealer asked about and not the old one.
            EXPECT_EQ(EnvelopeDealer(FOrder.EnvelopeNumber()), c.Dealer) << "the order holds the new number";
            EXPECT_EQ(page.EnvelopeNumberHeld(), FOrder.EnvelopeNumber());
        } else {
            // With nothing asked, the order still has what it held before, which for dealer 0 is
            // the empty string.
            EXPECT_EQ(FOrder.EnvelopeNumber(), c.Held);
        }
    }
}

// CheckHomeAddress returns the text of the failure, or an empty string when the address may be
// used. Each refused row differs from the good one in a single value, so the message expected
// belongs to that value alone.
TEST_F(OrderAtHome, TheAddressIsCheckedInBytesAndAgainstTheMask) {
    const THomeAddress good{QStringLiteral("Ana"),
                            QString(),
                            QStringLiteral("Calle Mayor 1"),
                            QStringLiteral("28013"),
                            QStringLiteral("Madrid"),
                            QStringLiteral("Madrid"),
                            QString()};
    // Copies the good address before changing it, so a row cannot affect the rows after it.
    const auto with = [&good](auto AChange) {
        THomeAddress address = good;
        AChange(address);
        return address;
    };
    const QString forty = QString(40, QLatin1Char('a'));
    // Also 40 characters long, but é takes two bytes in UTF-8: 39 + 2 = 41, one more than the
    // first name may have. A check that counted characters would let it pass.
    const QString fortyWithAccent = QString(39, QLatin1Char('a')) + QStringLiteral("é");
    // The lengths sit one byte above their limits: 49 + 2 = 51 for an address of at most 50, 31
    // for a town of at most 30, 24 + 2 = 26 for a province of at most 25, and 11 for a postal code
    // of at most 10. The code of 11 digits must give the length message 5776 and not the mask
    // message 5677, so the length is looked at first. 35001 fits the mask and is refused for its
    // province.
    const struct {
        const char* Name;
        int Dealer;
        QString Envelope;
        THomeAddress Address;
        QString Failure;
    } cases[] = {
        {"good", 99, "0000010099", good, ""},
        {"no shop", 0, "0000010099", good, "No hay una tienda seleccionada"},
        {"no number", 99, "", good, "No existe un numero de pedido"},
        {"no first name", 99, "0000010099", with([](THomeAddress& A) { A.FirstName.clear(); }),
         GetResourceString(5772)},
        {"no town", 99, "0000010099", with([](THomeAddress& A) { A.City.clear(); }), GetResourceString(5773)},
        {"40 letters", 99, "0000010099", with([&](THomeAddress& A) { A.FirstName = forty; }), ""},
        {"40 letters, one accented: 41 bytes", 99, "0000010099",
         with([&](THomeAddress& A) { A.FirstName = fortyWithAccent; }), GetResourceString(5774)},
        {"address of 51 bytes", 99, "0000010099",
         with([](THomeAddress& A) { A.Address = QString(49, QLatin1Char('c')) + QStringLiteral("ñ"); }),
         GetResourceString(5775)},
        {"postal code of 11", 99, "0000010099",
         with([](THomeAddress& A) { A.PostalCode = QStringLiteral("28013000000"); }),
         GetResourceString(5776)},
        {"town of 31 bytes", 99, "0000010099",
         with([](THomeAddress& A) { A.City = QString(30, QLatin1Char('t')) + QStringLiteral("x"); }),
         GetResourceString(5777)},
        {"province of 26 bytes", 99, "0000010099", with([](THomeAddress& A) {
             A.StateOrProvince = QString(24, QLatin1Char('p')) + QStringLiteral("á");
         }),
         GetResourceString(5778)},
        {"four digits", 99, "0000010099",
         with([](THomeAddress& A) { A.PostalCode = QStringLiteral("2801"); }), GetResourceString(5677)},
        {"a letter", 99, "0000010099", with([](THomeAddress& A) { A.PostalCode = QStringLiteral("28A13"); }),
         GetResourceString(5677)},
        {"a closed province", 99, "0000010099",
         with([](THomeAddress& A) { A.PostalCode = QStringLiteral("35001"); }), GetResourceString(15745)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckHomeAddress(c.Dealer, c.Envelope, c.Address, QStringLiteral("00000")), c.Failure)
            << c.Name;
    }
    // In a mask, 0 takes a digit, while the letters A and D stand for themselves.
    EXPECT_TRUE(PostalCodeMatchesMask(QStringLiteral("AD500"), QStringLiteral("AD000")));
    EXPECT_FALSE(PostalCodeMatchesMask(QStringLiteral("28013"), QStringLiteral("90000")) &&
                 PostalCodeMatchesMask(QStringLiteral("08013"), QStringLiteral("90000")));
}

// The province follows from the first two digits: 41 gives Sevilla and 35 gives Las Palmas. A
// prefix without a province raises an error and leaves the field alone, so what was there before
// is not lost.
TEST_F(OrderAtHome, ThePostalCodeGivesTheProvince) {
    Start();
    TOrderAtHomeView& page = Page();
    page.PostalCodeField()->setText(QStringLiteral("41010"));
    page.PostalCodeFieldExit();
    EXPECT_EQ(page.StateOrProvinceField()->text(), QStringLiteral("Sevilla"));
    page.PostalCodeField()->setText(QStringLiteral("99999"));
    // Caught by hand instead of with EXPECT_THROW because the text of the message is checked too.
    try {
        page.PostalCodeFieldExit();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("El Código Postal introducido no es correcto"));
    }
    EXPECT_EQ(page.StateOrProvinceField()->text(), QStringLiteral("Sevilla")) << "the field keeps its text";
    // 35 does have a province, so its name is written into the field before the error is raised.
    // The customer sees which province is refused.
    page.PostalCodeField()->setText(QStringLiteral("35001"));
    EXPECT_THROW(page.PostalCodeFieldExit(), Exception);
    EXPECT_EQ(page.StateOrProvinceField()->text(), QStringLiteral("Las Palmas"));
}

// Follows one Continue from the form to the order: the envelope number is taken, the address is
// checked, the shipping work is written, its price is asked for, and then the checkout moves on.
TEST_F(OrderAtHome, ContinueWritesTheShippingWorkWithTheChainsPrice) {
    Start();
    // The bit of value 2, which the Recordar test further down sees being set, is clear here. The
    // fields are therefore expected to show the order's own address.
    CustomerFlags = 1;
    TOrderAtHomeView& page = Page();
    EXPECT_EQ(page.FirstNameField()->text(), QStringLiteral("Ana"));
    EXPECT_EQ(page.AddressLine1Field()->text(), QStringLiteral("Calle Mayor 1"));
    page.OkBtnClick();
    // The click returns while its requests are still running; their answers, and the move to the
    // next page, arrive through the event loop.
    ProcessEvents();
    // On failure the texts shown to the customer are printed, since they usually tell why the page
    // did not move on.
    ASSERT_EQ(FHost->Moves, QStringList{QStringLiteral("next")}) << ShownTexts().join('|').toStdString();
    const QJsonArray prices = Requests(ShippingResource);
    ASSERT_EQ(prices.size(), 1);
    EXPECT_EQ(FieldNames(prices[0]),
              (QStringList{"DealerNumber", "CountryCode", "PostalCode", "ShippingMethodID"}));
    // The price request carries the dealer without padding, 99, unlike the envelope request with
    // its 099.
    EXPECT_EQ(Field(prices[0], QStringLiteral("DealerNumber")), QStringLiteral("99"));
    EXPECT_EQ(Field(prices[0], QStringLiteral("CountryCode")), QStringLiteral("ES"));
    EXPECT_EQ(Field(prices[0], QStringLiteral("PostalCode")), QStringLiteral("28013"));
    EXPECT_EQ(Field(prices[0], QStringLiteral("ShippingMethodID")), QStringLiteral("0"));
    const TShippingWork* work = FOrder.Shipping();
    ASSERT_NE(work, nullptr);
    // Delivery at home names no dealer in the shipping work. A pick-up point writes its own number
    // here.
    EXPECT_EQ(work->DealerNumber(), 0);
    EXPECT_EQ(work->FirstName(), QStringLiteral("Ana"));
    EXPECT_EQ(work->Address(), QStringLiteral("Calle Mayor 1"));
    EXPECT_EQ(work->CountryCode(), QStringLiteral("ES"));
    EXPECT_EQ(work->LocalProductCode(), QStringLiteral("ENV-28"));
    // 4.5 times 10000.
    EXPECT_EQ(work->Price().Value, 45000);
    EXPECT_EQ(work->ShippingMethod(), 3);
    EXPECT_FLOAT_EQ(work->TaxType(), 21.0f);
    // Nothing else has been added to the order, so its total is the price of the shipping alone.
    EXPECT_EQ(FOrder.Price().Value, 45000);
    EXPECT_EQ(EnvelopeDealer(FOrder.EnvelopeNumber()), 99);

    // The customer comes back: the shipping work's address shows, and a second Continue asks no number.
    TOrderAtHomeView& again = Page();
    EXPECT_EQ(again.PostalCodeField()->text(), QStringLiteral("28013"));
    again.OkBtnClick();
    ProcessEvents();
    // The count covers both Continues: the second one found the number of dealer 99 in the order
    // and kept it.
    EXPECT_EQ(Requests(EnvelopeResource).size(), 1);
}

// The envelope number is taken before the address is checked. A refused address must therefore not
// lose the number: it stays in the order for the next attempt, and cancelling the checkout gives
// it back.
TEST_F(OrderAtHome, AFailedCheckStaysAndKeepsTheNumberForCancel) {
    Start();
    FOrder.SetCustomerFirstName(QString());
    TOrderAtHomeView& page = Page();
    page.OkBtnClick();
    ProcessEvents();
    EXPECT_EQ(ShownTexts(), QStringList{GetResourceString(5772)});
    EXPECT_TRUE(FHost->Moves.isEmpty());
    EXPECT_EQ(FOrder.Shipping(), nullptr);
    // Remembered before the cancel, to compare it with the number the chain gets back.
    const QString taken = FOrder.EnvelopeNumber();
    ASSERT_FALSE(taken.isEmpty()) << "the number taken before the check stays in the order";
    FHost->Cancel();
    // Cancel() does not wait for the give-back, so the request has to finish before the peer's
    // record is read.
    WaitForRequests();
    const QJsonArray releases = Requests(ReleaseResource);
    ASSERT_EQ(releases.size(), 1);
    EXPECT_EQ(Field(releases[0], QStringLiteral("ReusableNumber")), taken);
}

TEST_F(OrderAtHome, AFailingShippingPriceLeavesTheAddressWithoutAPrice) {
    // The peer answers the price request but leaves out its Price field, so the answer arrives and
    // cannot be used.
    Start(QJsonArray{QJsonObject{
        {"route", "index.php"}, {"resource", "WEBSRV050270"}, {"action", "drop_field"}, {"field", "Price"}}});
    TOrderAtHomeView& page = Page();
    page.OkBtnClick();
    ProcessEvents();
    // The chain's technical text goes to the log; the customer reads that nothing was lost.
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(ShownTexts().size(), 1);
    EXPECT_TRUE(ShownTexts()[0].startsWith(QStringLiteral("No se ha podido consultar a la tienda")))
        << ShownTexts()[0].toStdString();
    EXPECT_TRUE(ShownTexts()[0].contains(QStringLiteral("No se ha perdido nada")));
    EXPECT_TRUE(FHost->Moves.isEmpty());
    // The work is put into the order with its address before the price is known. The postal code
    // is there, while the product code, which comes with the price, is still empty.
    ASSERT_NE(FOrder.Shipping(), nullptr);
    EXPECT_EQ(FOrder.Shipping()->PostalCode(), QStringLiteral("28013"));
    EXPECT_EQ(FOrder.Shipping()->LocalProductCode(), QString());
    // The page is usable again, so the customer can press Continue once more.
    EXPECT_TRUE(page.isEnabled());
}

// The envelope number and the shipping price drip: the window answers meanwhile and "Cancelar" ends the
// request at once, leaving the page where it was; closing the window ends it too, and the number taken is
// given back once it has ended.
TEST_F(OrderAtHome, ASlowNumberOrPriceKeepsTheWindowAnsweringAndCancelEndsIt) {
    const struct {
        const char* Name;
        QString Resource;
        bool Close;
    } cases[] = {{"number", EnvelopeResource, false},
                 {"price", ShippingResource, false},
                 {"price, window closed", ShippingResource, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Only the row's resource is slowed down. In the price rows the envelope number arrives
        // normally first, so those rows have a number in hand when the request is ended.
        Start(QJsonArray{Drip(QStringLiteral("index.php"), c.Resource)});
        Errors.clear();
        // A number left from the row before would be kept for dealer 99 and no request would be
        // sent, while each row below counts exactly one.
        FOrder.SetEnvelopeNumber(QString());
        TOrderAtHomeView& page = Page();
        // Answers the question whether to leave the order, which is asked when the window is
        // closed.
        Answers = {mrYes};
        // No event loop runs inside another meanwhile: "Continuar" returns at once with the request running.
        const TLoopDepth depth;
        // The first function starts the request and the second closes the window. With nullptr the
        // request is ended by cancelling it, and the window stays open.
        ExpectAnsweringAndCancelled(
            *FHost,
            [this, &page] {
                page.OkBtnClick();
                EXPECT_TRUE(FHost->BusyRow()->isVisible()) << "the click waited for the request";
            },
            c.Close ? std::function<void()>([this] { FHost->reject(); }) : nullptr);
        // Equal values mean that no event loop was entered below the level the test itself runs
        // at.
        EXPECT_EQ(depth.Deepest(), depth.Level()) << "a nested event loop ran while the request ran";
        EXPECT_TRUE(FHost->Moves.isEmpty());
        if (c.Close) {
            EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("¿Desea salir del pedido?")});
        } else {
            EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(ShownTexts(),
                      QStringList{QStringLiteral(
                          "Ha cancelado la consulta. No se ha perdido nada de lo que había escrito.")});
        }
        // The next row compares the whole list of shown texts, so those of this row are dropped.
        Shown.clear();
        ProcessEvents();
        EXPECT_EQ(FHost->isVisible(), !c.Close);
        // The page can still be read after a close, because FHost keeps the window alive until it
        // is replaced.
        EXPECT_TRUE(page.isEnabled());
        const QJsonArray taken = Requests(EnvelopeResource);
        ASSERT_EQ(taken.size(), 1);
        const QJsonArray releases = Requests(ReleaseResource);
        // Closing abandons the order, so its number goes back. Cancelling just the request leaves
        // the order open, and a number already taken stays with it.
        if (c.Close) {
            ASSERT_EQ(releases.size(), 1);
            EXPECT_EQ(Field(releases[0], QStringLiteral("ReusableNumber")), page.EnvelopeNumberHeld());
        } else {
            EXPECT_TRUE(releases.isEmpty());
        }
    }
}

// Closing does not wait for the number it gives back, nor runs an event loop inside another: the chain holds
// the give-back open while the window closes and goes, and the number is given back when the chain answers.
TEST_F(OrderAtHome, ClosingReturnsAtOnceAndTheNumberIsGivenBackWhenTheChainAnswers) {
    const TLogCapture log;  // level 0: the answer's debug copy is written
    Start();
    Page();
    // Taken straight from the window's own store of numbers, without a click, so that the window
    // has exactly one number to give back.
    const QString taken = FHost->EnvelopeNumbers().Request(99);
    THeldService chain;
    // Redirected after the number was taken, so only the give-back goes to the service that holds
    // its answer.
    URLReleaseEnvelopeNumber = chain.URL(ReleaseResource);
    // This copy is written when the answer is handled. Its absence and later presence show when
    // that happened.
    const QString copy =
        QDir(UserDataFolder).filePath(QStringLiteral("URLReleaseEnvelopeNumber(Response).xml"));
    {
        // The block limits the measurement to Cancel(); the waiting further down is not part of
        // it.
        const TLoopDepth depth;
        FHost->Cancel();
        EXPECT_EQ(depth.Deepest(), depth.Level())
            << "a nested event loop ran while the number was given back";
    }
    EXPECT_FALSE(FHost->isVisible());
    EXPECT_EQ(RunningRequestTasks(), 1) << "the give-back had ended before the window closed";
    // The window is destroyed while the request is still running, so the request must not depend
    // on it.
    FHost.reset();
    const QByteArray request = chain.TakeRequest();
    EXPECT_TRUE(request.endsWith("ReusableNumber=" + taken.toUtf8())) << request.constData();
    EXPECT_FALSE(QFile::exists(copy));
    chain.Answer("<Devuelto/>");
    WaitForRequests();
    QFile answer(copy);
    ASSERT_TRUE(answer.open(QIODevice::ReadOnly)) << "the answer did not reach the give-back";
    EXPECT_EQ(answer.readAll(), QByteArray("<Devuelto/>"));
    // Finishing after the window has gone must not raise anything either.
    EXPECT_TRUE(log.Lines(QStringLiteral("Exception")).isEmpty());
}

// Ticking the box stores the address as typed in the form, not as it was in the order, and the
// next order starts from it.
TEST_F(OrderAtHome, RecordarKeepsTheAddressForTheNextOrder) {
    Start();
    // The address is saved into this row, so the customer has to exist before Continue.
    Sql(QStringLiteral("INSERT INTO Customers (ID, username) VALUES (1, 'ana@example.com')"));
    CustomerFlags = 1;
    TOrderAtHomeView& page = Page();
    EXPECT_FALSE(page.SaveAddressCheck()->isChecked());
    // Differs from the order's Madrid, so the test can tell the typed town from the order's.
    page.CityField()->setText(QStringLiteral("Alcalá"));
    page.SaveAddressCheck()->setChecked(true);
    page.OkBtnClick();
    ProcessEvents();
    ASSERT_EQ(FHost->Moves, QStringList{QStringLiteral("next")});
    EXPECT_EQ(CustomerFlags & 2, 2);
    // The flag of value 2 joins the 1 set above, 1 + 2 = 3, and is written to the user's file so
    // that it lasts beyond this run.
    EXPECT_TRUE(F.ReadFile(TMainDefs::UserFileName()).contains("CustomerFlags=3"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT City FROM Customers WHERE ID=1")).toString(),
              QStringLiteral("Alcalá"));

    // This order has a town of its own and no first name. Alcalá shows that the remembered address
    // wins over the order's, and Ana can have come from nowhere else.
    TOrder next;
    next.SetDealerNumber(99);
    next.SetCustomerCity(QStringLiteral("Madrid"));
    TOrderAtHomeView& second = Page();
    second.SetOrder(&next);
    EXPECT_EQ(second.CityField()->text(), QStringLiteral("Alcalá")) << "the remembered address";
    EXPECT_EQ(second.FirstNameField()->text(), QStringLiteral("Ana"));
}

TEST_F(OrderAtHome, ClearingEmptiesTheFormButNotTheOrder) {
    Start();
    FOrder.SetEnvelopeNumber(QStringLiteral("0000010099"));
    TOrderAtHomeView& page = Page();
    page.ClearDataButtonClick();
    EXPECT_EQ(page.FirstNameField()->text(), QString());
    // The page and the order hold the number separately: clearing empties the page's copy, and the
    // order keeps the number it must later use or give back.
    EXPECT_EQ(page.EnvelopeNumberHeld(), QString());
    EXPECT_EQ(FOrder.EnvelopeNumber(), QStringLiteral("0000010099"));
}

}  // namespace
}  // namespace brv
