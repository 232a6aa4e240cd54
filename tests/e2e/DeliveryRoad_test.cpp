// The ways of collecting an order on the road, with the program (Road.cpp) run in a fresh home against the
// chain and lab peers on the loopback: a mug made through the wizard is ordered for collection at a shop of
// the demo catalogue and then for a pick-up point of it, each reaching the lab with the place, the envelope
// number and the delivery price the customer chose; then it is exported for a shop, whose customer data page
// shows the customer the program remembers and whose bill reads as the online bill for the shop did.
// (Delivery at home is walked by OrderRoad_test.cpp.)
// labels: e2e
#include "ChainPeer.h"
#include "RoadFixture.h"
#include "UserEnvironment.h"
#include "ZuvoFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <vector>

namespace brv {
namespace {

// The mug of the demo catalogue (the wizard's gifts family and its node) and the plan's price of its item.
const QString kMakeMug = QStringLiteral("make:2954:2955:0:0:2");
constexpr int kMug = 995;
// The pick-up point's delivery as the chain prices it, in cents.
constexpr int kPickPoint = 195;
// The demo catalogue's places (data/catalogue/demo.sql): the shop of the first province as the page sorts
// them (Madrid before Sevilla), and the one pick-up point, in Valencia at the postal code 46023.
constexpr int kShop = 1;
constexpr int kPoint = 3;

QJsonObject ChainPlan() {
    // The items of the mug's codes and of its gift box: one tier from the first unit on, in ten-thousandths.
    QJsonObject prices;
    for (const auto& [item, cents] :
         {std::pair{"TAZA", kMug}, {"TAZA-NEGRA", 1185}, {"ESTUCHE-TAZA", 325}, {"ESTUCHE", 950}}) {
        prices[QLatin1String(item)] = QJsonArray{QJsonArray{1, cents * 100, 1}};
    }
    return QJsonObject{
        {"xml", QJsonObject{{"WEBSRV250230",
                             "<Dealer><PriceCurrency>EUR</PriceCurrency><TaxType>21</TaxType>"
                             "<TaxDescription>IVA</TaxDescription>"
                             "<TaxIncludedFlag>true</TaxIncludedFlag></Dealer>"}}},
        {"packets", QJsonObject{{"WEBSRV050280", RoadCountries()}}},
        {"dealers", QJsonArray{}},
        {"prices", prices},
        {"checkout",
         QJsonObject{{"accounts", QJsonArray{QJsonObject{{"username", "ana@example.com"},
                                                         {"password", "clave-ana"},
                                                         {"session", "S-ANA"},
                                                         {"customer", RoadCustomer()}}}},
                     {"shipping", QJsonArray{QJsonObject{{"method", 8},
                                                         {"prefix", "46"},
                                                         {"Code", "PP-46"},
                                                         {"Description", "Punto Pack Valencia"},
                                                         {"Price", QString::number(kPickPoint / 100.0)},
                                                         {"ShippingMethod", 8},
                                                         {"ShippingMethodDescription", "Punto Pack"}}}}}}};
}

// The first amount of a text as the program shows it ("9,95 €") or as the batch holds it ("9.95"), in cents.
int Cents(const QString& AText) {
    const QRegularExpressionMatch amount =
        QRegularExpression(QStringLiteral("(\\d+)(?:[.,](\\d{1,2}))?")).match(AText);
    return amount.hasMatch() ? amount.captured(1).toInt() * 100 + (amount.captured(2) + "00").left(2).toInt()
                             : -1;
}

// The amounts of the bill's order lines (its details and the totals row left out), in cents.
std::vector<int> LineAmounts(const QStringList& ABill) {
    std::vector<int> amounts;
    for (int i = 0; i + 1 < ABill.size(); ++i) {
        const QStringList cells = ABill[i].split(QStringLiteral(" | "));
        if (cells.size() == 3 && !cells[0].startsWith(QLatin1Char('\t')) && !cells[2].isEmpty()) {
            amounts.push_back(Cents(cells[2]));
        }
    }
    return amounts;
}

// The text of the order document's element Root/Order/<AName>.
QString OrderElement(const QString& ADocument, const QString& AName) {
    QFile file(ADocument);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("<no document>");
    }
    QXmlStreamReader xml(&file);
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            path << xml.name().toString();
            if (path == QStringList{QStringLiteral("Root"), QStringLiteral("Order"), AName}) {
                return xml.readElementText();
            }
        } else if (xml.isEndElement()) {
            path.removeLast();
        }
    }
    return QStringLiteral("<none>");
}

class DeliveryRoad : public ::testing::Test {
protected:
    DeliveryRoad() {
        QDir().mkpath(QFileInfo(Home.UserSettings()).absolutePath());
        SetServices(ClosedPort());
    }
    void SetServices(int ALabPort) {
        QSettings settings(Home.UserSettings(), QSettings::IniFormat);
        for (const char* key : {"Services/WebServiceURL", "Services/RetailURL", "Services/RestURL"}) {
            settings.setValue(QLatin1String(key), Chain.URL(QString()));
        }
        settings.setValue(QStringLiteral("Services/BMSHost"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("Services/BMSPort"), ALabPort);
    }
    // The form requests the chain received for one of its services, in order.
    QJsonArray Requests(const QString& AResource) const {
        QJsonArray requests;
        for (const QJsonValue& request : Chain.Requests(QStringLiteral("index.php"))) {
            if (request[QLatin1String("resource")].toString() == AResource) {
                requests.append(request);
            }
        }
        return requests;
    }
    static QString Field(const QJsonValue& ARequest, const QString& AName) {
        for (const QJsonValue& field : ARequest[QLatin1String("form")].toArray()) {
            if (field[0].toString() == AName) {
                return field[1].toString();
            }
        }
        return QStringLiteral("<missing>");
    }
    // The description of the last batch the lab received.
    QJsonObject LastBatch() const {
        QJsonObject last;
        for (const QJsonValue& entry : Lab->Entries()) {
            if (entry[QLatin1String("command")].toString() == QLatin1String("BD")) {
                last = entry[QLatin1String("batch")].toObject();
            }
        }
        return last;
    }

    TUserEnvironment Home;
    TChainPeer Chain{ChainPlan(), nullptr, 900};
    std::unique_ptr<TLabPeer> Lab;
};

TEST_F(DeliveryRoad, AShopAndAPickUpPointAreWalkedAndTheShopsExportBillsAsOnline) {
    const TRoadRun made = RunRoad({kMakeMug});
    ASSERT_EQ(made.ExitCode, 0) << made.Output();
    Lab = std::make_unique<TLabPeer>(QStringLiteral("{}"),
                                     QStringList{QStringLiteral("--lifetime"), QStringLiteral("900")});
    SetServices(Lab->Port());

    // Collected at a shop: the shop's own envelope number (serial 1, dealer 1), no delivery line.
    const TRoadRun shop = RunRoad({QStringLiteral("order:shop")});
    ASSERT_EQ(shop.ExitCode, 0) << shop.Output();
    EXPECT_EQ(shop.Values(QStringLiteral("DELIVERY")),
              QStringList{QStringLiteral("OrderAtShopView %1").arg(kShop)});
    EXPECT_FALSE(shop.Values(QStringLiteral("STEP page")).contains(QStringLiteral("OrderAtHomeView")));
    const QStringList shopBill = shop.Values(QStringLiteral("BILL"));
    ASSERT_GE(shopBill.size(), 2) << shop.Output();
    EXPECT_EQ(LineAmounts(shopBill), std::vector<int>{kMug}) << shop.Output();
    EXPECT_EQ(Cents(shopBill.last()), kMug) << shopBill.last().toStdString();
    for (const QString& work : shop.Values(QStringLiteral("WORK"))) {
        EXPECT_FALSE(work.contains(QLatin1String("Shipping"))) << work.toStdString();
    }
    const QString shopEnvelope = QStringLiteral("0000010001");
    ASSERT_EQ(Requests(QStringLiteral("WEBSRV050230")).size(), 1);
    EXPECT_EQ(Field(Requests(QStringLiteral("WEBSRV050230"))[0], QStringLiteral("DealerNumber")),
              QStringLiteral("001"));
    EXPECT_TRUE(Requests(QStringLiteral("WEBSRV050270")).isEmpty()) << "a shop costs nothing to reach";
    EXPECT_TRUE(shop.Values(QStringLiteral("STEP bill"))
                    .value(0)
                    .contains(QStringLiteral("Pedido nº ") + shopEnvelope))
        << shop.Output();
    EXPECT_TRUE(shop.Values(QStringLiteral("COMPLETED")).value(0).contains(shopEnvelope)) << shop.Output();
    QJsonObject roll = LastBatch()[QLatin1String("rolls")][0].toObject();
    EXPECT_EQ(roll[QLatin1String("description")][QLatin1String("18")].toString(), shopEnvelope);
    EXPECT_EQ(Cents(roll[QLatin1String("description")][QLatin1String("54")].toString()), kMug);

    // At a pick-up point: the order's own dealer's number (serial 2, dealer 99), the point's delivery priced
    // by its method and postal code.
    const TRoadRun point = RunRoad({QStringLiteral("order:pickpoint")});
    ASSERT_EQ(point.ExitCode, 0) << point.Output();
    EXPECT_EQ(point.Values(QStringLiteral("DELIVERY")),
              QStringList{QStringLiteral("OrderAtPickPointView %1").arg(kPoint)});
    const QJsonArray priced = Requests(QStringLiteral("WEBSRV050270"));
    ASSERT_EQ(priced.size(), 1);
    EXPECT_EQ(Field(priced[0], QStringLiteral("ShippingMethodID")), QStringLiteral("8"));
    EXPECT_EQ(Field(priced[0], QStringLiteral("PostalCode")), QStringLiteral("46023"));
    EXPECT_EQ(Field(priced[0], QStringLiteral("DealerNumber")), QStringLiteral("99"));
    const QStringList pointBill = point.Values(QStringLiteral("BILL"));
    EXPECT_EQ(LineAmounts(pointBill), (std::vector<int>{kMug, kPickPoint})) << point.Output();
    EXPECT_EQ(Cents(pointBill.value(pointBill.size() - 1)), kMug + kPickPoint);
    EXPECT_TRUE(point.Values(QStringLiteral("WORK")).contains(QStringLiteral("TShippingWork PP-46 0 1.9500")))
        << point.Output();
    const QString pointEnvelope = QStringLiteral("0000020099");
    ASSERT_EQ(Requests(QStringLiteral("WEBSRV050230")).size(), 2);
    EXPECT_TRUE(point.Values(QStringLiteral("COMPLETED")).value(0).contains(pointEnvelope)) << point.Output();
    roll = LastBatch()[QLatin1String("rolls")][0].toObject();
    EXPECT_EQ(roll[QLatin1String("description")][QLatin1String("18")].toString(), pointEnvelope);
    EXPECT_EQ(Cents(roll[QLatin1String("description")][QLatin1String("54")].toString()), kMug + kPickPoint);

    // Exported for a shop without the lab: the customer the login remembered fills the customer data page,
    // and the bill is the shop order's, without an order number, which only the chain gives online.
    Lab.reset();
    SetServices(ClosedPort());
    QTemporaryDir drives;
    const QString drive = QDir(drives.path()).filePath(QStringLiteral("PEDIDO"));
    QDir().mkpath(drive);
    const TRoadRun exported = RunRoad({QStringLiteral("export"), drive});
    ASSERT_EQ(exported.ExitCode, 0) << exported.Output();
    EXPECT_EQ(
        exported.Values(QStringLiteral("CUSTOMERDATA")),
        QStringList{QStringLiteral("Ana | Núñez García | Calle de la Princesa 24 | Madrid | 28008 | Madrid | "
                                   "600123456 | ana@example.com")});
    EXPECT_EQ(exported.Values(QStringLiteral("BILL")), shopBill);
    EXPECT_FALSE(exported.Values(QStringLiteral("STEP bill")).value(0).contains(QStringLiteral("Pedido nº")))
        << exported.Output();
    EXPECT_EQ(exported.Lines.count(QStringLiteral("EXPORTED")), 1);
    const QString document = QDir(drive).filePath(QStringLiteral("Album.XML"));
    EXPECT_EQ(Cents(OrderElement(document, QStringLiteral("Price"))), kMug);
    EXPECT_EQ(OrderElement(document, QStringLiteral("TaxIncludedFlag")), QStringLiteral("True"));
}

}  // namespace
}  // namespace brv
