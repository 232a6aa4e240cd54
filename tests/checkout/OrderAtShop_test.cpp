// Pick-up at a shop and at a pick-up point: the dealers offered and their order, the lists that choose
// themselves, the card of a shop (escaped), the envelope number asked for the shop or for the order's own
// dealer, the shipping work removed or written with the chain's price, and the switch between the pages.
// labels: pickup
#include "checkout/OrderAtShop.h"
#include "CheckoutFixture.h"
#include "catalog/Entities.h"
#include "checkout/OrderAt.Model.h"
#include "checkout/OrderAtHome.h"
#include "checkout/OrderAtPickPoint.View.h"
#include "core/StringResources.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace brv {
namespace {

// The customer's address is complete and the order belongs to dealer 99, while each test adds the
// places to pick up that it needs. Start() comes first and Show() after the dealers have been
// added.
class PickUp : public TCheckoutTest {
protected:
    PickUp() {
        // The dealers of the shipped catalogue would take part in the lists, and a single province
        // or town could not choose itself.
        Sql(QStringLiteral("DELETE FROM Dealers"));
        FOrder.SetDealerNumber(99);
        FOrder.SetTaxType(21);
        FOrder.SetCustomerFirstName(QStringLiteral("Ana"));
        FOrder.SetCustomerLastName(QStringLiteral("Núñez"));
        FOrder.SetCustomerAddressLine1(QStringLiteral("Calle Mayor 1"));
        FOrder.SetCustomerPostalCode(QStringLiteral("28013"));
        FOrder.SetCustomerCity(QStringLiteral("Madrid"));
        FOrder.SetCustomerCountryCode(QStringLiteral("ES"));
        FOrder.SetCustomerTelephoneNumber(QStringLiteral("600000000"));
    }
    // Each dealer gets the postal code 41001 whatever its province, the name Tienda with its ID,
    // and weekday hours of 10-20. Tests that need another value change the row with SQL
    // afterwards. AMethod is 0 for a shop and 8 for a pick-up point.
    void AddDealer(int AID, const QString& AProvince, const QString& ACity, const QString& ADistrict,
                   const QString& AAddress, int AMethod = 0, bool AActive = true,
                   const QString& ACountry = "ES", const QString& ARotulo = QString()) {
        Sql(QStringLiteral(
                "INSERT INTO Dealers (ID, Name, AddressLine1, PostalCode, City, StateOrProvince, CountryCode,"
                " TelephoneNumber, horario_lv, observaciones, rotulo, distrito, ShippingMethod, Release, "
                "Active)"
                " VALUES (?, ?, ?, '41001', ?, ?, ?, '954000000', '10-20', NULL, ?, ?, ?, 1, ?)"),
            {AID, QStringLiteral("Tienda %1").arg(AID), AAddress, ACity, AProvince, ACountry,
             ARotulo.isEmpty() ? QVariant() : QVariant(ARotulo), ADistrict, AMethod, AActive ? 1 : 0});
    }
    // Both entries answer method 8. The one with the prefix 46 serves postal codes that start so
    // and answers with another method, 3, at 4.5. The one without a prefix serves the rest, such
    // as 41001, with method 8 at 1.95.
    void Start(const QJsonArray& AFaults = {}) {
        StartPeer(QJsonObject{
            {"faults", AFaults},
            {"checkout",
             QJsonObject{{"shipping", QJsonArray{QJsonObject{{"method", 8},
                                                             {"prefix", "46"},
                                                             {"Code", "PP-H"},
                                                             {"Description", "Casa"},
                                                             {"Price", "4.5"},
                                                             {"ShippingMethod", 3},
                                                             {"ShippingMethodDescription", "Casa"}},
                                                 QJsonObject{{"method", 8},
                                                             {"Code", "PP"},
                                                             {"Description", "Punto Pack"},
                                                             {"Price", "1.95"},
                                                             {"ShippingMethod", 8},
                                                             {"ShippingMethodDescription", "Punto"}}}}}}});
    }
    // The three delivery pages in a checkout window; AShown is shown.
    template <class T>
    T& Show() {
        // Replaces the window of an earlier call and destroys its pages, so references to those
        // are dead from here on.
        FHost = std::make_unique<TRecordingHost>();
        FHost->resize(800, 600);
        new TOrderAtHomeView(FHost.get());
        new TOrderAtShopView(FHost.get());
        new TOrderAtPickPointView(FHost.get());
        // All three pages are children of the window, which is how the page wanted and, later, the
        // targets of the delivery bar are found by their type.
        T* page = FHost->findChild<T*>();
        // Only the page shown gets the order here. The others receive it when the bar switches to
        // them.
        page->SetOrder(&FOrder);
        FHost->show();
        FHost->ShowForm(page);
        return *page;
    }
    static QStringList Items(QComboBox* AField) {
        QStringList items;
        for (int i = 0; i < AField->count(); ++i) {
            items << AField->itemText(i);
        }
        return items;
    }

    TOrder FOrder;
    std::unique_ptr<TRecordingHost> FHost;
};

// Sorting ignores accents and case, but the list of provinces tells accents apart. Ávila and Avila
// therefore sort as equals, with the town deciding (Arevalo before Avila), and still make two
// entries.
TEST_F(PickUp, ShopsAreSortedByTheirSearchFormsAndListedOncePerSpelling) {
    Start();
    AddDealer(201, "Zaragoza", "Zaragoza", "Centro", "Calle A 1");
    AddDealer(202, "Ávila", "Arévalo", "", "Calle B 1");
    AddDealer(203, "Avila", "Avila", "", "Calle C 1");
    AddDealer(204, "sevilla", "Dos Hermanas", "", "Calle D 1");
    AddDealer(205, "SEVILLA", "Carmona", "", "Calle E 1");
    AddDealer(206, "Álava", "Vitoria", "", "Calle F 1");
    AddDealer(207, "Badajoz", "Mérida", "", "Calle G 1", 0, false);
    AddDealer(208, "Cáceres", "Plasencia", "", "Calle H 1", 8);
    AddDealer(209, "Burgos", "Burgos", "", "Calle I 1", 0, true, "");
    TOrderAtShopView& page = Show<TOrderAtShopView>();
    std::vector<int> ids;
    // Dealer 207 is missing because it is inactive, and 208 because it is a pick-up point. 209 has
    // no country: it stays among the dealers, but its province Burgos is not offered.
    for (const TDealer* dealer : page.Picker().Dealers()) {
        ids.push_back(dealer->ID());
    }
    EXPECT_EQ(ids, (std::vector<int>{206, 202, 203, 209, 205, 204, 201}))
        << "active shops only, by province and town without accents or case";
    // sevilla and SEVILLA share one entry, spelled as in the dealer that sorts first: 205 in
    // Carmona comes before 204 in Dos Hermanas.
    EXPECT_EQ(Items(page.StateOrProvinceField()),
              (QStringList{"Álava", "Ávila", "Avila", "SEVILLA", "Zaragoza"}))
        << "accents make two entries, letter case one; no dealer without a country";
    // With several provinces to choose from nothing is selected yet, so there is no shop to
    // continue with.
    EXPECT_FALSE(page.OkBtn()->isEnabled());
}

// A list with a single entry selects it and fills the next one, so the page opens with a shop
// already chosen and Continue enabled.
TEST_F(PickUp, ASingleProvinceTownAndDistrictChooseThemselves) {
    Start();
    AddDealer(301, "Sevilla", "Sevilla", "Triana", "Calle San Jacinto 40");
    AddDealer(302, "Sevilla", "Sevilla", "Triana", "Calle Betis 2");
    TOrderAtShopView& page = Show<TOrderAtShopView>();
    EXPECT_EQ(page.StateOrProvinceField()->currentText(), QStringLiteral("Sevilla"));
    EXPECT_EQ(page.CityField()->currentText(), QStringLiteral("Sevilla"));
    EXPECT_EQ(page.DistritoField()->currentText(), QStringLiteral("Triana"));
    ASSERT_EQ(page.ShopsField()->count(), 2);
    EXPECT_EQ(page.ShopsField()->currentRow(), 0);
    // Row 0 is the dealer inserted second: within one district the shops are ordered by address.
    EXPECT_EQ(page.DealerNumber(), 302) << "Betis sorts before San Jacinto";
    EXPECT_TRUE(page.OkBtn()->isEnabled());
    // The card leaves out the postal code and the town once the town is known from its list.
    EXPECT_FALSE(page.TimeTable()->toPlainText().contains(QStringLiteral("41001"))) << "a town is chosen";
}

// Names and addresses come from data and are placed into HTML, so their markup characters must
// show as text and not act as tags.
TEST_F(PickUp, TheCardIsEscapedAndShowsTheTownWhileNoneIsChosen) {
    Start();
    AddDealer(401, "Sevilla", "Sevilla", "", "Calle <Mayor> & 1", 0, true, "ES",
              QStringLiteral("<b>Foto & Co</b>"));
    Sql(QStringLiteral("UPDATE Dealers SET observaciones='Junto al {mercado}' WHERE ID=401"));
    // The row was changed behind the loaded entities, so the dealer is looked up after a restart.
    Restart();
    TDealer* dealer = Find<TDealer>(401);
    // The second argument asks for the line with the postal code and the town.
    const QString card = ShopCardHTML(dealer, true);
    EXPECT_TRUE(card.contains(QStringLiteral("&lt;b&gt;Foto &amp; Co&lt;/b&gt;")));
    EXPECT_TRUE(card.contains(QStringLiteral("Calle &lt;Mayor&gt; &amp; 1")));
    EXPECT_TRUE(card.contains(QStringLiteral("41001 Sevilla")));
    EXPECT_TRUE(card.contains(GetResourceString(5780) + QStringLiteral(": 10-20")));
    // Braces in the data come through unchanged.
    EXPECT_TRUE(card.contains(QStringLiteral("Junto al {mercado}")));
    // AddDealer fills in just the weekday hours, and a missing value leaves out its heading too.
    EXPECT_FALSE(card.contains(GetResourceString(5781))) << "no Saturday hours";
    EXPECT_FALSE(ShopCardHTML(dealer, false).contains(QStringLiteral("41001")));
    Sql(QStringLiteral("UPDATE Dealers SET rotulo=NULL WHERE ID=401"));
    Restart();
    // Without a rotulo the card falls back to the dealer's name. The bold tags here belong to the
    // card itself, unlike those in the data above, which were escaped. The dealer is looked up
    // again after the restart instead of reusing the earlier pointer.
    EXPECT_TRUE(ShopCardHTML(Find<TDealer>(401), true).contains(QStringLiteral("<b>Tienda 401</b>")));
}

// For a shop the envelope number belongs to the shop and not to the order's dealer. Choosing
// another shop gives the first number back and asks for a new one.
TEST_F(PickUp, AShopGetsAnEnvelopeNumberOfItsOwnAndTheOrderNoShipping) {
    Start();
    AddDealer(7, "Sevilla", "Sevilla", "Triana", "Calle A 1");
    AddDealer(8, "Sevilla", "Sevilla", "Triana", "Calle B 1");
    // Left as if delivery had been chosen before; Continue at a shop has to remove it.
    FOrder.AppendShippingWork();
    TOrderAtShopView& page = Show<TOrderAtShopView>();
    // Calle A 1 sorts before Calle B 1, so shop 7 stands in the first row.
    ASSERT_EQ(page.DealerNumber(), 7);
    page.OkBtnClick();
    ProcessEvents();
    ASSERT_EQ(FHost->Moves, QStringList{QStringLiteral("next")});
    QJsonArray requests = Requests(EnvelopeResource);
    ASSERT_EQ(requests.size(), 1);
    // No SessionID is sent here, unlike in the test of delivery at home, where the fixture sets
    // one.
    EXPECT_EQ(FieldNames(requests[0]), (QStringList{"DealerNumber", "MachineID", "Quantity", "Reusable"}));
    EXPECT_EQ(Field(requests[0], QStringLiteral("DealerNumber")), QStringLiteral("007"));
    EXPECT_EQ(EnvelopeDealer(FOrder.EnvelopeNumber()), 7);
    EXPECT_EQ(FOrder.Shipping(), nullptr);
    // The shop shows in the envelope number alone. Comparing that number with the order's dealer
    // would wrongly find it foreign.
    EXPECT_EQ(FOrder.DealerNumber(), 99) << "the order's dealer stays";

    page.OkBtnClick();
    ProcessEvents();
    EXPECT_EQ(Requests(EnvelopeResource).size(), 1) << "the same shop keeps its number";
    // Kept for comparison, because the next Continue replaces the number in the order.
    const QString first = FOrder.EnvelopeNumber();
    page.ShopsField()->setCurrentRow(1);
    ASSERT_EQ(page.DealerNumber(), 8);
    page.OkBtnClick();
    ProcessEvents();
    const QJsonArray releases = Requests(ReleaseResource);
    ASSERT_EQ(releases.size(), 1);
    EXPECT_EQ(Field(releases[0], QStringLiteral("ReusableNumber")), first);
    requests = Requests(EnvelopeResource);
    // The requests add up over the test: one for shop 7 and one for shop 8, with none for the
    // repeated Continue in between.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(Field(requests[1], QStringLiteral("DealerNumber")), QStringLiteral("008"));
    EXPECT_EQ(EnvelopeDealer(FOrder.EnvelopeNumber()), 8);
}

// A shop chosen for one order must not slip into the next. SetOrder() drops the choice but leaves
// the lists filled, so the customer sees the shop and has to click it again.
TEST_F(PickUp, AnotherOrderForgetsTheShopButNotTheLists) {
    Start();
    AddDealer(7, "Sevilla", "Sevilla", "Triana", "Calle A 1");
    TOrderAtShopView& page = Show<TOrderAtShopView>();
    TOrder other;
    other.SetDealerNumber(99);
    page.SetOrder(&other);
    EXPECT_EQ(page.ShopsField()->count(), 1);
    page.OkBtnClick();
    ProcessEvents();
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("No hay una tienda seleccionada")});
    // The missing shop is noticed before anything is asked of the chain.
    EXPECT_TRUE(Requests(EnvelopeResource).isEmpty());
    // The row may still be the current one, and then setCurrentRow(0) would emit nothing. The
    // click signal chooses the shop in either case.
    emit page.ShopsField()->itemClicked(page.ShopsField()->item(0));
    page.OkBtnClick();
    ProcessEvents();
    EXPECT_EQ(FHost->Moves, QStringList{QStringLiteral("next")});
}

// Three parties meet in this order: the envelope number is for the order's dealer 99, the price is
// for the postal code of the point, and the shipping work joins the customer's name and address
// with the point's number and name.
TEST_F(PickUp, APickUpPointWritesTheShippingWorkWithTheOrdersDealerNumber) {
    Start();
    AddDealer(50, "Madrid", "Madrid", "", "Calle del Punto 3", 8);
    AddDealer(51, "Madrid", "Getafe", "", "Avenida 9", 8);
    AddDealer(52, "Madrid", "Madrid", "", "Tienda propia", 0);
    TOrderAtPickPointView& page = Show<TOrderAtPickPointView>();
    EXPECT_EQ(page.StateOrProvinceField()->count(), 0) << "filled when the list is entered";
    // Entering the town list is enough to fill the provinces as well, and the single province then
    // chooses itself.
    page.CityField()->OnDropDown();
    EXPECT_EQ(page.StateOrProvinceField()->currentText(), QStringLiteral("Madrid"));
    EXPECT_EQ(page.CityField()->count(), 2);
    // Dealer 52 is a shop of its own kind (method 0) and is not offered. With two towns none is
    // chosen, so the points of both are listed.
    ASSERT_EQ(page.ShopsField()->count(), 2);
    EXPECT_EQ(page.DealerNumber(), 51) << "Getafe before Madrid";
    EXPECT_EQ(page.NameLabel()->text(), QStringLiteral("Tienda 51"));
    // The postal code is the fixed one from AddDealer, which is why Getafe appears with 41001.
    EXPECT_TRUE(page.Label4()->text().startsWith(QStringLiteral("Avenida 9\r\n41001 Getafe\r\n")));
    page.OkBtnClick();
    ProcessEvents();
    ASSERT_EQ(FHost->Moves, QStringList{QStringLiteral("next")}) << ShownTexts().join('|').toStdString();
    const QJsonArray envelopes = Requests(EnvelopeResource);
    ASSERT_EQ(envelopes.size(), 1);
    EXPECT_EQ(Field(envelopes[0], QStringLiteral("DealerNumber")), QStringLiteral("099"))
        << "the order's dealer";
    const QJsonArray prices = Requests(ShippingResource);
    ASSERT_EQ(prices.size(), 1);
    EXPECT_EQ(FieldNames(prices[0]),
              (QStringList{"DealerNumber", "CountryCode", "PostalCode", "ShippingMethodID"}));
    EXPECT_EQ(Field(prices[0], QStringLiteral("DealerNumber")), QStringLiteral("99"));
    // The code of the point, not the customer's 28013, because the parcel travels to the point.
    EXPECT_EQ(Field(prices[0], QStringLiteral("PostalCode")), QStringLiteral("41001"));
    EXPECT_EQ(Field(prices[0], QStringLiteral("ShippingMethodID")), QStringLiteral("8"));
    const TShippingWork* work = FOrder.Shipping();
    ASSERT_NE(work, nullptr);
    // The point is recorded here, while the order itself keeps dealer 99.
    EXPECT_EQ(work->DealerNumber(), 51);
    EXPECT_EQ(work->DealerName(), QStringLiteral("Tienda 51"));
    EXPECT_EQ(work->FirstName(), QStringLiteral("Ana"));
    EXPECT_EQ(work->Address(), QStringLiteral("Calle Mayor 1"));
    EXPECT_EQ(work->ShippingMethod(), 8);
    // 1.95 times 10000, from the peer's entry without a prefix.
    EXPECT_EQ(work->Price().Value, 19500);
    EXPECT_EQ(EnvelopeDealer(FOrder.EnvelopeNumber()), 99);
    page.OkBtnClick();
    ProcessEvents();
    EXPECT_EQ(Requests(EnvelopeResource).size(), 1) << "the number of the order's dealer is kept";
}

// Here the envelope number is answered normally and just the price drips, so the cancel falls into
// the second request of the Continue.
TEST_F(PickUp, ASlowShippingPriceKeepsTheWindowAnsweringAndCancelEndsIt) {
    Start(QJsonArray{Drip(QStringLiteral("index.php"), ShippingResource)});
    AddDealer(50, "Madrid", "Madrid", "", "Calle del Punto 3", 8);
    TOrderAtPickPointView& page = Show<TOrderAtPickPointView>();
    // The only pick-up point chooses itself once the list is entered, so the click has something
    // to work with.
    page.CityField()->OnDropDown();
    const TLoopDepth depth;
    ExpectAnsweringAndCancelled(*FHost, [this, &page] {
        page.OkBtnClick();
        EXPECT_TRUE(FHost->BusyRow()->isVisible()) << "the click waited for the request";
    });
    EXPECT_EQ(depth.Deepest(), depth.Level()) << "a nested event loop ran while the request ran";
    EXPECT_TRUE(FHost->Moves.isEmpty());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral(
                                "Ha cancelado la consulta. No se ha perdido nada de lo que había escrito.")});
    EXPECT_TRUE(page.isEnabled());
}

// The chain may answer a request for method 8 with another method. The page writes the method of
// the answer into the shipping work and not the one it asked for.
TEST_F(PickUp, AnAnswerWithAnotherMethodIsKept) {
    Start();
    AddDealer(60, "Valencia", "Valencia", "", "Calle 1", 8);
    // Starts with 46, so the peer's first entry answers: method 3 instead of 8.
    Sql(QStringLiteral("UPDATE Dealers SET PostalCode='46001' WHERE ID=60"));
    TOrderAtPickPointView& page = Show<TOrderAtPickPointView>();
    page.StateOrProvinceField()->OnDropDown();
    page.OkBtnClick();
    ProcessEvents();
    ASSERT_NE(FOrder.Shipping(), nullptr);
    EXPECT_EQ(FOrder.Shipping()->ShippingMethod(), 3) << "the checkout shows the home page next time";
}

// The address is broken between words into at most three lines. Two words of 48 letters with a
// space make 97 characters, and the last one with "final" makes 48 + 1 + 5 = 54. None of them can
// share a line, so a fourth would be needed.
TEST_F(PickUp, AnAddressTooLongForThreeLinesIsRefused) {
    Start();
    AddDealer(70, "Madrid", "Madrid", "", "Calle 1", 8);
    FOrder.SetCustomerAddressLine1(QString(48, QLatin1Char('x')) + QStringLiteral(" ") +
                                   QString(48, QLatin1Char('y')) + QStringLiteral(" ") +
                                   QString(48, QLatin1Char('z')) + QStringLiteral(" final"));
    TOrderAtPickPointView& page = Show<TOrderAtPickPointView>();
    page.StateOrProvinceField()->OnDropDown();
    page.OkBtnClick();
    ProcessEvents();
    // Reported as an error, unlike a missing shop, which is a text shown to the customer.
    EXPECT_EQ(Errors,
              QStringList{QStringLiteral("La dirección del cliente es demasiado larga para el envío")});
    // The refusal comes before the work is in the order and before a price is asked for, so
    // nothing half written remains.
    EXPECT_EQ(FOrder.Shipping(), nullptr);
    EXPECT_TRUE(Requests(ShippingResource).isEmpty());
}

// With no shop and no pick-up point at all both pages say so in place of empty lists, and the bar leads to
// delivery at home.
TEST_F(PickUp, WithoutAnyPlaceToPickUpThePageSaysSoAndTheBarLeadsHome) {
    Start();
    for (const bool shopPage : {true, false}) {
        SCOPED_TRACE(shopPage ? "shop" : "pick-up point");
        // Show() returns a different type for each page, and the conditional needs one common
        // type, hence the casts to the shared base. Each round also gets a window of its own.
        TOrderAtPickerView& page = shopPage ? static_cast<TOrderAtPickerView&>(Show<TOrderAtShopView>())
                                            : static_cast<TOrderAtPickerView&>(Show<TOrderAtPickPointView>());
        ASSERT_TRUE(page.Picker().Dealers().empty());
        auto* notice = page.findChild<QLabel*>(QStringLiteral("NoDealersLbl"));
        ASSERT_NE(notice, nullptr) << "nothing tells that there is no place to pick the order up";
        EXPECT_TRUE(notice->isVisible());
        EXPECT_TRUE(notice->text().contains(QStringLiteral("No hay ningún lugar de recogida")));
        EXPECT_FALSE(page.StateOrProvinceField()->isVisible());
        EXPECT_FALSE(page.ShopsField()->isVisible());
        // Without a dealer there is nothing to continue with; the bar is the way on.
        EXPECT_FALSE(page.OkBtn()->isEnabled());
        QFrame* home = page.OrderAtNavPanel()->Panel(TOrderAtNavPanel::ocHome);
        // The middle of the panel, so that press and release both fall inside it.
        const QPointF at(home->width() / 2.0, home->height() / 2.0);
        // The second button argument is the state after the event: the left button is down after
        // the press, and none is down after the release below.
        QMouseEvent press(QEvent::MouseButtonPress, at, home->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, home->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers at once, so the page has already changed when the next check reads
        // it.
        QApplication::sendEvent(home, &press);
        QApplication::sendEvent(home, &release);
        EXPECT_EQ(FHost->CurrentForm(), FHost->findChild<TOrderAtHomeView*>());
    }
}

// The catalogue the program ships has somewhere to collect an order on both pages: each picker keeps the
// active dealers of its own kind (0 a shop, 8 a pick-up point), and every province it offers leads to one
// that the customer can choose.
using ShippedDelivery = TCheckoutTest;

// Runs on the plain fixture because PickUp empties the dealers table, and here the catalogue's own
// rows are the subject. The pairs give the method and whether the picker uses districts, which is
// so for shops but not for pick-up points.
TEST_F(ShippedDelivery, TheShippedCatalogueOffersShopsAndPickUpPoints) {
    for (const auto& [method, district] : {std::pair{0, true}, std::pair{8, false}}) {
        SCOPED_TRACE(method);
        TDealerPicker picker(method, district);
        picker.Populate();
        // The picker is driven without a page: load the dealers, reset the choice, then fill the
        // provinces. Selecting goes by index into that list.
        picker.ClearStateOrProvince();
        picker.QueryStateOrProvince();
        ASSERT_FALSE(picker.Provinces().isEmpty()) << "nowhere to collect an order";
        for (int p = 0; p < picker.Provinces().size(); ++p) {
            picker.SelectStateOrProvince(p);
            // Choosing the province alone must already yield a dealer, without a town or district
            // being picked.
            const TDealer* chosen = picker.Chosen();
            ASSERT_NE(chosen, nullptr) << picker.Provinces()[p].toStdString();
            EXPECT_EQ(chosen->ShippingMethod(), method);
            EXPECT_TRUE(chosen->Active());
            // The pick-up point's postal code prices its delivery.
            EXPECT_FALSE(chosen->PostalCode().isEmpty());
        }
    }
}

// The bar passes the order from page to page and changes nothing in it. No move of the checkout is
// recorded, because switching pages is neither next nor back.
TEST_F(PickUp, TheDeliveryBarSwitchesPagesWithTheOrder) {
    Start();
    AddDealer(7, "Sevilla", "Sevilla", "Triana", "Calle A 1");
    TOrderAtShopView& shop = Show<TOrderAtShopView>();
    auto* home = FHost->findChild<TOrderAtHomeView*>();
    auto* point = FHost->findChild<TOrderAtPickPointView*>();
    shop.OrderAtNavPanel()->OnChoice(TOrderAtNavPanel::ocHome);
    EXPECT_EQ(FHost->CurrentForm(), home);
    // This page had no order until now, since Show() gave it to the shop page alone.
    EXPECT_EQ(home->Order(), &FOrder);
    home->OrderAtPickPointClick();
    EXPECT_EQ(FHost->CurrentForm(), point);
    point->OrderAtNavPanel()->OnChoice(TOrderAtNavPanel::ocShop);
    // The same shop page comes back, not a new one.
    EXPECT_EQ(FHost->CurrentForm(), &shop);
    EXPECT_TRUE(FHost->Moves.isEmpty());
    EXPECT_EQ(FOrder.Shipping(), nullptr) << "nothing changes until a page's Continue";
}

}  // namespace
}  // namespace brv
