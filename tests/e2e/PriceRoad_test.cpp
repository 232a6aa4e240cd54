// The road of a price, with the program (Road.cpp) run in a fresh home against the chain and lab peers on
// the loopback: a project made through the wizard with the customer's choices in the product frame, and
// ordered in the same run. What the product frame quoted, what the options page shows, every line of the
// bill, the order's works and the batch that reaches the lab are compared with the chain's price plan, item
// by item: prints of two sizes with their own copies, large prints, panoramic prints, every extra a variant
// adds, the books at their smallest, a middle and their largest page count, and a dealer whose prices do not
// include tax.
// labels: e2e
#include "ChainPeer.h"
#include "RoadFixture.h"
#include "UserEnvironment.h"
#include "ZuvoFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

namespace brv {
namespace {

// The chain's price plan, in cents for one unit from the first unit on: every item of the demo catalogue at a
// price of its own. A book's pages beyond its smallest count cost so much per step of pages: 0.55 per two
// pages of the square book, 0.65 per four of the A4 book, 0.40 per two of the mini book.
std::map<QString, int> PricePlan() {
    std::map<QString, int> plan{
        {"FL2020-TD", 2740},   {"FL2020-TB", 1970},   {"FL2020-TA", 2490}, {"ACOLCHADO", 600},
        {"ESTUCHE", 950},      {"FLA4-TD", 3480},     {"FLA4-TB", 2630},   {"ESTUCHE-A4", 1120},
        {"C10X15", 29},        {"C13X18", 41},        {"C15X20", 58},      {"C20X30", 195},
        {"CPAN10", 115},       {"CLIBRE15", 235},     {"CAL-A4", 1790},    {"CAL-A3", 2360},
        {"CAL-MESA", 1245},    {"TAZA", 995},         {"TAZA-NEGRA", 1185}, {"ESTUCHE-TAZA", 325},
        {"PUZZLE-500", 2140},  {"LIENZO-3040", 2990}, {"BASTIDOR-2", 410}, {"BASTIDOR-4", 730},
        {"LIENZO-5070", 4450}, {"MARCO-NEGRO", 1560}, {"BARNIZ", 545},     {"ALU-4060", 4980},
        {"FLMINI", 1290},      {"FOLLETO-TRI", 87},   {"FOLLETO-DIP", 74}, {"FOLLETO-CUA", 99},
        {"FLYER-A5", 17},      {"REVERSO-A5", 6}};
    const struct {
        const char* Item;
        int Min, Step, Max, Cents;
    } pages[] = {{"PAG-FL2020", 20, 2, 100, 55}, {"PAG-FLA4", 24, 4, 120, 65}, {"PAG-FLMINI", 20, 2, 40, 40}};
    for (const auto& p : pages) {
        for (int count = p.Min + p.Step; count <= p.Max; count += p.Step) {
            plan[QStringLiteral("%1-%2").arg(QLatin1String(p.Item)).arg(count)] = (count - p.Min) / p.Step * p.Cents;
        }
    }
    return plan;
}

// The shipping price of the plan, in cents.
constexpr int kShipping = 450;

QJsonObject ChainPlan(bool ATaxIncluded) {
    const QJsonObject customer = RoadCustomer();
    const QJsonObject country = RoadCountries();
    QJsonObject prices;
    for (const auto& [item, cents] : PricePlan()) {
        prices[item] = QJsonArray{QJsonArray{1, cents * 100, 1}};
    }
    const QString dealer = QStringLiteral(
                               "<Dealer><PriceCurrency>EUR</PriceCurrency><TaxType>21</TaxType>"
                               "<TaxDescription>IVA</TaxDescription><TaxIncludedFlag>%1</TaxIncludedFlag></Dealer>")
                               .arg(ATaxIncluded ? QStringLiteral("true") : QStringLiteral("false"));
    return QJsonObject{
        {"xml", QJsonObject{{"WEBSRV250230", dealer}}},
        {"packets", QJsonObject{{"WEBSRV050280", country}}},
        {"dealers", QJsonArray{}},
        {"prices", prices},
        {"checkout",
         QJsonObject{{"accounts", QJsonArray{QJsonObject{{"username", "ana@example.com"},
                                                         {"password", "clave-ana"},
                                                         {"session", "S-ANA"},
                                                         {"customer", customer}}}},
                     {"shipping", QJsonArray{QJsonObject{{"method", 0},
                                                         {"Code", "ENV-28"},
                                                         {"Description", "Envío a domicilio"},
                                                         {"Price", QString::number(kShipping / 100.0)},
                                                         {"ShippingMethod", 3},
                                                         {"ShippingMethodDescription", "Mensajero"}}}}}}};
}

// The first amount of a text as the program shows it ("30,90 €", "1.234,50 €") or as the batch holds it
// ("30,9"), in cents; -1 without digits.
int Cents(const QString& AText) {
    const QRegularExpressionMatch run = QRegularExpression(QStringLiteral("\\d[\\d.,]*\\d|\\d")).match(AText);
    if (!run.hasMatch()) {
        return -1;
    }
    QString digits = run.captured(0);
    const qsizetype separator =
        std::max(digits.lastIndexOf(QLatin1Char('.')), digits.lastIndexOf(QLatin1Char(',')));
    QString decimals;
    if (separator >= 0 && digits.size() - separator - 1 <= 2) {
        decimals = digits.mid(separator + 1);
        digits.truncate(separator);
    }
    digits.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    return digits.toInt() * 100 + (decimals + QStringLiteral("00")).left(2).toInt();
}

// A money value written with four decimals and a point ("30.9000"), in ten-thousandths.
int64_t TenThousandths(const QString& AText) {
    return std::llround(AText.toDouble() * 10000);
}

// A price of the plan without its 21 % tax, to the cent (halves to even), in ten-thousandths.
int64_t WithoutTax(int ACents) {
    return static_cast<int64_t>(std::nearbyint(ACents / 1.21)) * 100;
}

// One road of a price: what the customer does and what each step must show.
struct TPriceRoad {
    const char* Name;
    // The e2e_road's road: "make:..." (see Road.cpp); the order follows in the same run.
    const char* Make;
    // What the product frame quotes: the items of its choice, for so many.
    std::vector<const char*> FrameItems;
    int FrameQuantity;
    // What the order is charged: per line of the work (a print, or the work itself) its items and
    // quantity; the large-format factor of each line (1, 4 or 8).
    struct TLine {
        std::vector<const char*> Items;
        int Quantity;
        int Factor = 1;
    };
    std::vector<TLine> Lines;
    // The bill breaks the work down into these items' materials (for its whole quantity); none for a work
    // without a bill of materials.
    bool Breakdown;
    bool TaxIncluded = true;
    // What the work's line is named on the bill and in the batch, with its code; unchecked when null.
    const char* Description = nullptr;
    const char* Code = nullptr;
};

std::ostream& operator<<(std::ostream& AStream, const TPriceRoad& ARoad) {
    return AStream << ARoad.Name;
}

// clang-format off
const TPriceRoad kPriceRoads[] = {
    // Six 10x15 (2, 2, 1, 1, 1, 1 copies) and three 13x18 (3, 1, 1; 178 mm, 1.17 times the product's 152: x4).
    {"PrintsOfTwoSizes", "make:2771:2772:0:5:9:prints=3x2/3x2/3x1/3x1/3x1/3x1/4x3/4x1/4x1",
     {"C10X15"}, 1,
     {{{"C10X15"}, 2}, {{"C10X15"}, 2}, {{"C10X15"}, 1}, {{"C10X15"}, 1}, {{"C10X15"}, 1}, {{"C10X15"}, 1},
      {{"C13X18"}, 3, 4}, {{"C13X18"}, 1, 4}, {{"C13X18"}, 1, 4}}, false, true,
     "Copias fotográficas 10,2 x 15,2 cm y 12,7 x 17,8 cm Fotográfico brillo", "C10X15-B"},
    // One 13x18 and twenty 20x30 (305 mm, 2.01 times: x8); the frame quotes the twenty.
    {"LargePrints", "make:2771:2772:0:5:2:pick=0.6:qty=20:prints=4x1/6x20",
     {"C20X30"}, 20 * 8,
     {{{"C13X18"}, 1, 4}, {{"C20X30"}, 20, 8}}, false},
    // Three panoramic prints of three copies each; the frame quotes three.
    {"PanoramicPrintsAtThreeCopies", "make:2771:2773:0:5:3:pano:qty=3:prints=0x3/0x3/0x3",
     {"CPAN10"}, 3,
     {{{"CPAN10"}, 3}, {{"CPAN10"}, 3}, {{"CPAN10"}, 3}}, false},
    // The extras a variant adds: the black frame with its varnish, two canvases; the black mug (its case is an
    // offer of the checkout, declined here);
    // the 4 cm stretcher; the A4 book on coated paper with its gift case; the flyer's second side.
    {"CanvasInTheBlackFrame", "make:7866:7867:0:0:1:pick=0.15/3.3:qty=2",
     {"LIENZO-5070", "MARCO-NEGRO", "BARNIZ"}, 2, {{{"LIENZO-5070", "MARCO-NEGRO", "BARNIZ"}, 2}}, true},
    {"CanvasOnTheWideStretcher", "make:7866:7867:0:0:1:pick=3.2",
     {"LIENZO-3040", "BASTIDOR-4"}, 1, {{{"LIENZO-3040", "BASTIDOR-4"}, 1}}, true},
    {"BlackMug", "make:2954:2955:0:0:1:pick=2.2",
     {"TAZA", "TAZA-NEGRA"}, 1, {{{"TAZA", "TAZA-NEGRA"}, 1}}, true},
    {"A4BookWithItsGiftCase", "make:2742:2745:1:4:24:pick=5.3",
     {"FLA4-TD", "ESTUCHE-A4"}, 1, {{{"FLA4-TD", "ESTUCHE-A4"}, 1}}, true},
    {"FlyerOnBothSides", "make:2805:2810:0:0:2:pick=6.2",
     {"FLYER-A5", "REVERSO-A5"}, 25, {{{"FLYER-A5", "REVERSO-A5"}, 25}}, true},
    // The books at their smallest, a middle and their largest page count, hard or soft cover; the square and
    // the A4 book laid out in a style (with the photos it asks for that count: one a page at least), the mini
    // book empty.
    {"SquareBookOf20Pages", "make:2742:2744:1:1:24:pick=5.1/6.20",
     {"FL2020-TD"}, 1, {{{"FL2020-TD"}, 1}}, false},
    {"SquareBookOf60Pages", "make:2742:2744:1:1:60:pick=5.1/6.60",
     {"FL2020-TD", "PAG-FL2020-60"}, 1, {{{"FL2020-TD", "PAG-FL2020-60"}, 1}}, true},
    {"SquareBookOf100Pages", "make:2742:2744:1:1:100:pick=5.1/6.100",
     {"FL2020-TD", "PAG-FL2020-100"}, 1, {{{"FL2020-TD", "PAG-FL2020-100"}, 1}}, true},
    {"A4BookOf24Pages", "make:2742:2745:2:4:24:pick=6.24",
     {"FLA4-TB"}, 1, {{{"FLA4-TB"}, 1}}, false},
    {"A4BookOf72Pages", "make:2742:2745:2:4:72:pick=6.72",
     {"FLA4-TB", "PAG-FLA4-72"}, 1, {{{"FLA4-TB", "PAG-FLA4-72"}, 1}}, true},
    {"A4BookOf120Pages", "make:2742:2745:2:4:120:pick=6.120",
     {"FLA4-TB", "PAG-FLA4-120"}, 1, {{{"FLA4-TB", "PAG-FLA4-120"}, 1}}, true},
    {"MiniBookOf20Pages", "make:2742:2750:2:0:1:pick=6.20:nodrop",
     {"FLMINI"}, 1, {{{"FLMINI"}, 1}}, false},
    {"MiniBookOf30Pages", "make:2742:2750:2:0:1:pick=6.30:nodrop",
     {"FLMINI", "PAG-FLMINI-30"}, 1, {{{"FLMINI", "PAG-FLMINI-30"}, 1}}, true},
    {"MiniBookOf40Pages", "make:2742:2750:2:0:1:pick=6.40:nodrop",
     {"FLMINI", "PAG-FLMINI-40"}, 1, {{{"FLMINI", "PAG-FLMINI-40"}, 1}}, true},
    // A dealer whose prices exclude tax: the white mug, three of them.
    {"MugWithoutTax", "make:2954:2955:0:0:1:qty=3", {"TAZA"}, 3, {{{"TAZA"}, 3}}, false, false},
};
// clang-format on

class PriceRoad : public ::testing::TestWithParam<TPriceRoad> {
protected:
    PriceRoad() : Chain(ChainPlan(GetParam().TaxIncluded), nullptr, 900) {
        QDir().mkpath(QFileInfo(Home.UserSettings()).absolutePath());
        Lab = std::make_unique<TLabPeer>(
            QStringLiteral("{\"faults\": []}"),
            QStringList{QStringLiteral("--lifetime"), QStringLiteral("900"), QStringLiteral("--first-batch-number"),
                        QStringLiteral("4711")});
        QSettings settings(Home.UserSettings(), QSettings::IniFormat);
        for (const char* key : {"Services/WebServiceURL", "Services/RetailURL", "Services/RestURL"}) {
            settings.setValue(QLatin1String(key), Chain.URL(QString()));
        }
        settings.setValue(QStringLiteral("Services/BMSHost"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("Services/BMSPort"), Lab->Port());
    }

    // The road program's lines, once it has ended; its exit code in AExitCode.
    QStringList Run(const QString& ARoad, int& AExitCode) {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(BRV_ROAD_PROGRAM), {ARoad});
        EXPECT_TRUE(program.waitForStarted(10000));
        if (!program.waitForFinished(600000)) {
            program.kill();
            program.waitForFinished(10000);
            ADD_FAILURE() << "the road took more than ten minutes";
        }
        AExitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        return QString::fromUtf8(program.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // What follows "<AKey> " on each line that begins so.
    static QStringList Values(const QStringList& ALines, const QString& AKey) {
        QStringList values;
        for (const QString& line : ALines) {
            if (line.startsWith(AKey + QLatin1Char(' '))) {
                values << line.mid(AKey.size() + 1);
            }
        }
        return values;
    }
    // The batch description of the last order the lab received.
    QJsonObject LastBatch() const {
        QJsonObject batch;
        for (const QJsonValue& entry : Lab->Entries()) {
            if (entry[QLatin1String("command")].toString() == QLatin1String("BD")) {
                batch = entry[QLatin1String("batch")].toObject();
            }
        }
        return batch;
    }

    TUserEnvironment Home;
    TChainPeer Chain;
    std::unique_ptr<TLabPeer> Lab;
};

TEST_P(PriceRoad, WhatTheCustomerIsShownIsWhatHePays) {
    const TPriceRoad& road = GetParam();
    const std::map<QString, int> plan = PricePlan();
    const auto price = [&plan](const char* AItem) {
        EXPECT_EQ(plan.count(QLatin1String(AItem)), 1u) << AItem;
        return plan.count(QLatin1String(AItem)) != 0 ? plan.at(QLatin1String(AItem)) : 0;
    };
    // The plan's arithmetic, by Part of the price list's rules: a line's items for its quantity, times its
    // large-format factor.
    int frame = 0;
    for (const char* item : road.FrameItems) {
        frame += price(item) * road.FrameQuantity;
    }
    int work = 0;
    int quantity = 0;
    std::vector<int> details;
    for (const TPriceRoad::TLine& line : road.Lines) {
        for (const char* item : line.Items) {
            work += price(item) * line.Quantity * line.Factor;
        }
        quantity += line.Quantity;
    }
    if (road.Breakdown) {
        for (const char* item : road.Lines.front().Items) {
            details.push_back(price(item) * road.Lines.front().Quantity);
        }
    }

    int exitCode = -1;
    const QStringList out = Run(QLatin1String(road.Make) + QStringLiteral("+order"), exitCode);
    const std::string shown = out.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(exitCode, 0) << shown;

    // The product frame, the options page.
    EXPECT_EQ(Cents(Values(out, QStringLiteral("FRAMEPRICE")).value(0)), frame) << "the product frame: " << shown;
    EXPECT_EQ(Cents(Values(out, QStringLiteral("OPTIONSPRICE")).value(0)), work) << "the options page: " << shown;

    // The bill: the work's line with the customer's quantity, its breakdown, the delivery, the total.
    const QStringList bill = Values(out, QStringLiteral("BILL"));
    ASSERT_GE(bill.size(), 3) << shown;
    std::vector<int> lines;
    std::vector<int> detailed;
    for (int i = 0; i + 1 < bill.size(); ++i) {
        const QStringList cells = bill[i].split(QStringLiteral(" | "));
        ASSERT_EQ(cells.size(), 3) << bill[i].toStdString();
        if (!cells[2].isEmpty()) {
            (cells[0].startsWith(QLatin1Char('\t')) ? detailed : lines).push_back(Cents(cells[2]));
        }
    }
    const QStringList works = Values(out, QStringLiteral("WORK"));
    ASSERT_GE(works.size(), 2) << shown;
    const int64_t charged = TenThousandths(works.first().section(QLatin1Char(' '), -1));
    const int64_t ordered = TenThousandths(Values(out, QStringLiteral("ORDERPRICE")).value(0));
    const QStringList totals = bill.last().split(QStringLiteral(" | "));
    ASSERT_EQ(totals.size(), 3) << bill.last().toStdString();
    const QJsonObject roll = LastBatch()[QLatin1String("rolls")][0].toObject();
    EXPECT_TRUE(bill.first().contains(QStringLiteral(" | %1 | ").arg(quantity))) << bill.first().toStdString();
    if (road.TaxIncluded) {
        EXPECT_EQ(lines, (std::vector<int>{work, kShipping})) << shown;
        EXPECT_EQ(detailed, details) << shown;
        EXPECT_EQ(Cents(totals[2]), work + kShipping) << "the total: " << shown;
        // The order's works and the batch at the lab carry the same prices.
        EXPECT_EQ(charged, int64_t(work) * 100) << shown;
        EXPECT_EQ(ordered, int64_t(work + kShipping) * 100) << shown;
        EXPECT_EQ(Cents(roll[QLatin1String("works")][0][QLatin1String("54")].toString()), work);
        EXPECT_EQ(Cents(roll[QLatin1String("description")][QLatin1String("54")].toString()), work + kShipping);
    } else {
        // The work is charged its price without tax, to the cent.
        EXPECT_EQ(charged, WithoutTax(work)) << shown;
        EXPECT_EQ(lines.front(), static_cast<int>(charged / 100)) << shown;
        // The total with tax: the base and its tax as the order holds them.
        const int64_t tax = static_cast<int64_t>(std::nearbyint(ordered * 0.21));
        EXPECT_EQ(Cents(totals[2]), static_cast<int>(std::llround((ordered + tax) / 100.0))) << shown;
        EXPECT_EQ(Cents(totals[0]), static_cast<int>(std::llround(ordered / 100.0))) << shown;
    }
    if (road.Description != nullptr) {
        EXPECT_TRUE(bill.first().startsWith(QString::fromUtf8(road.Description) + QStringLiteral(" | ")))
            << bill.first().toStdString();
        const QJsonObject sent = roll[QLatin1String("works")][0].toObject();
        EXPECT_EQ(sent[QLatin1String("349")].toString(), QString::fromUtf8(road.Description)) << shown;
        EXPECT_EQ(sent[QLatin1String("26")].toString(), QLatin1String(road.Code)) << shown;
    }
    EXPECT_EQ(Values(out, QStringLiteral("COMPLETED")).size(), 1) << shown;
}

INSTANTIATE_TEST_SUITE_P(DemoCatalogue, PriceRoad, ::testing::ValuesIn(kPriceRoads),
                         [](const ::testing::TestParamInfo<TPriceRoad>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

}  // namespace
}  // namespace brv
