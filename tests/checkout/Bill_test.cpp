// The bill page: a photo book with its priced materials in both tax modes, a prints order with its print
// sizes, the handling charge, the lines that never show, an album line whose options select no code, and the
// agreement boxes of the bill and agreement pages.
// labels: bill
#include "CheckoutFixture.h"
#include "catalog/Products.h"
#include "checkout/Order.Sumary.View.h"
#include "core/StringResources.h"
#include "rtl/Format.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace brv {
namespace {

class Bill : public TCheckoutTest {
protected:
    Bill() {
        Sql(QStringLiteral("INSERT INTO ERPMaterials (ID, ITEMID, ITEMNAME) VALUES (9410, 'COPIA', 'Copia'),"
                           " (9420, 'LIBRO', 'Libro'), (9430, 'BARNIZ', 'Barniz')"));
        // A photo book of 20 pages: its code names the book; the varnish is priced, the copy is not.
        Sql(QStringLiteral("INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, WorkType, Flags) VALUES"
                           " (940, 'Libro', 300, 300, 84, 0), (950, 'Copias', 152, 102, 1, 64)"));
        Sql(QStringLiteral(
            "INSERT INTO LocalProductCodes (ID, Product, NumberOfPages, SequenceNumber, LocalProductCode,"
            " LocalProductDescription, ERPMaterial, ITEMID, Flags) VALUES"
            " (9401, 940, 20, 1, 'L20', 'Libro 30x30', 9420, 'LIBRO', 1),"
            " (9501, 950, 0, 1, 'C10', 'Copias', 9410, 'COPIA', 1)"));
        Sql(QStringLiteral("INSERT INTO BOM (ID, Product, NumberOfPages, ERPMaterial, ITEMID, Flags) VALUES"
                           " (99401, 940, 0, 9430, 'BARNIZ', 1), (99402, 940, 20, 9410, 'COPIA', 2),"
                           " (99403, 940, 24, 9410, 'OTRA', 1)"));
        Order = std::make_unique<TOrder>();
        Order->SetEnvelopeNumber(QStringLiteral("0099000123"));
        Order->SetCustomerFirstName(QStringLiteral("Lucía"));
        Order->SetCustomerLastName(QStringLiteral("Pérez"));
        Order->SetTaxDescription(QStringLiteral("IVA"));
    }

    TQuorvelWork* AddBook(int APages) {
        auto work = std::make_unique<TQuorvelWork>();
        work->SetWorkNumber(Order->Works().Count() + 1);
        work->SetProduct(Find<TProduct>(940));
        work->SetNumberOfPages(APages);
        work->SetQuantity(1);
        work->SetTaxType(21);
        work->SetLocalProductDescription(QStringLiteral("Libro 30x30"));
        work->SetPrice(TMoney{157300});
        return static_cast<TQuorvelWork*>(Order->Works().Add(std::move(work)));
    }

    // The bill with fixed prices; the codes each request asked for.
    std::vector<std::vector<QString>> Build(TBill& ABill) {
        std::vector<std::vector<QString>> rows;
        TBillBuilder builder;
        builder.PriceMatrix = [this](const QString& ACodes) {
            Requests << ACodes;
            TPriceItemList prices;
            for (const auto& [code, amount] : {std::pair{"LIBRO", 121000}, {"BARNIZ", 36300}, {"COPIA", 5000}}) {
                prices.push_back(TPriceItem{QString::fromLatin1(code), 1, amount, 1});
            }
            return prices;
        };
        ABill = builder.Build(*Order);
        for (const TBillRow& row : ABill.Rows) {
            rows.push_back({row.Cells[0], row.Cells[1], row.Cells[2]});
        }
        return rows;
    }
    static QString Money(double AValue) { return Format(QStringLiteral("%m"), {AValue}); }

    std::unique_ptr<TOrder> Order;
    QStringList Requests;
};

using TRows = std::vector<std::vector<QString>>;

TEST_F(Bill, APhotoBookShowsItsPricedMaterialsWithOrWithoutTax) {
    AddBook(20);
    Order->SetPrice(TMoney{157300});
    Order->SetTaxAmount(TMoney{33033});
    const struct {
        bool Included;
        TRows Rows;
    } cases[] = {
        {true,
         {{"Libro 30x30", "1", Money(15.73)},
          {"\tLibro", "1", Money(12.10)},
          {"\tBarniz", "1", Money(3.63)},
          {"", "", Format(GetResourceString(5768), {15.73})}}},
        // 12.10 with 21 % tax is 10.00 without; 3.63 is 3.00.
        {false,
         {{"Libro 30x30", "1", Money(15.73)},
          {"\tLibro", "1", Money(10.00)},
          {"\tBarniz", "1", Money(3.00)},
          {Format(GetResourceString(5769), {15.73}), Format(GetResourceString(5770), {"IVA", 3.3033}),
           Format(GetResourceString(5771), {19.0333})}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Included);
        Requests.clear();
        Order->SetTaxIncludedFlag(c.Included);
        TBill bill;
        EXPECT_EQ(Build(bill), c.Rows);
        EXPECT_EQ(bill.CustomerName, QStringLiteral("Lucía Pérez"));
        EXPECT_EQ(bill.Info, Format(GetResourceString(5767), {"0099000123"}));
        // The copy row of the bill of materials is asked for but not shown; the row for 24 pages is not
        // the book's.
        EXPECT_EQ(Requests, QStringList{QStringLiteral("LIBRO,BARNIZ,COPIA")});
    }
}

TEST_F(Bill, PrintsShowTheirSizesAndTheHandlingChargeWithoutTheHiddenLines) {
    auto prints = std::make_unique<TServicePrintWork>();
    prints->SetWorkNumber(1);
    prints->SetProduct(Find<TProduct>(950));
    prints->SetQuantity(4);
    prints->SetLocalProductDescription(QStringLiteral("Copias"));
    prints->SetPrice(TMoney{20000});
    TServicePrintWork* work = static_cast<TServicePrintWork*>(Order->Works().Add(std::move(prints)));
    for (const auto& [width, length, quantity] : {std::tuple{102, 152, 1}, {127, 178, 2}, {102, 152, 1}}) {
        auto frame = std::make_unique<TServicePrintWork>();
        frame->Assign(work);
        frame->SetPrintWidth(width);
        frame->SetPrintLength(length);
        frame->SetQuantity(quantity);
        Order->FrameWorks().Add(std::move(frame));
    }
    auto envelope = std::make_unique<TPrintEnvelopeWork>();
    envelope->SetLocalProductDescription(QStringLiteral("Sobre"));
    Order->Works().Add(std::move(envelope));
    Order->Works().Add(std::make_unique<TManualValidationWork>());
    auto sale = std::make_unique<TProductSaleWork>();
    sale->SetLocalProductCode(QStringLiteral("CAJA"));
    sale->SetPrice(TMoney{15000});
    Order->Works().Add(std::move(sale));
    Order->SetHandlingCharge(TMoney{25000});
    Order->SetTaxIncludedFlag(true);
    Order->SetPrice(TMoney{60000});
    TBill bill;
    const TRows expected{{"Copias", "4", Money(2.00)},
                         {"\t10,2 x 15,2 cm", "2", ""},
                         {"\t12,7 x 17,8 cm", "2", ""},
                         {"CAJA", "", Money(1.50)},
                         {"Gastos de manipulacion", "", Money(2.50)},
                         {"", "", Format(GetResourceString(5768), {6.00})}};
    EXPECT_EQ(Build(bill), expected);
}

// An order exported for a shop carries no number (the chain hands numbers out to online orders only): its
// bill names none instead of an order number without one.
TEST_F(Bill, AnOrderWithoutANumberNamesNone) {
    Order->SetEnvelopeNumber(QString());
    TBill bill;
    Build(bill);
    EXPECT_EQ(bill.Info, QString());
    EXPECT_EQ(bill.CustomerName, QStringLiteral("Lucía Pérez"));
}

// Under the demo prints (product 3) each print line names its paper by the paper's caption filled with the
// line's own width and length: a 13 x 18 print reads as its paper names it, not with the album's width.
TEST_F(Bill, PrintLinesNameTheirPaperWithTheirOwnSize) {
    auto prints = std::make_unique<TServicePrintWork>();
    prints->SetWorkNumber(1);
    prints->SetProduct(Find<TProduct>(3));
    prints->SetQuantity(3);
    prints->SetPrintWidth(102);                        // the album's
    prints->SetPaperSize(Find<TProductPaperSize>(3));  // code 9: 10 x 15 on glossy paper
    prints->SetPaperSurface(1);
    prints->SetLocalProductDescription(QStringLiteral("Copias"));
    TServicePrintWork* work = static_cast<TServicePrintWork*>(Order->Works().Add(std::move(prints)));
    for (const auto& [width, length, quantity] : {std::tuple{102, 152, 1}, {127, 178, 2}}) {
        auto frame = std::make_unique<TServicePrintWork>();
        frame->Assign(work);
        frame->SetPrintWidth(width);
        frame->SetPrintLength(length);
        frame->SetImageFillFlag(1);
        frame->SetQuantity(quantity);
        Order->FrameWorks().Add(std::move(frame));
    }
    Order->SetTaxIncludedFlag(true);
    TBill bill;
    const TRows rows = Build(bill);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], (std::vector<QString>{"\tCopia 10,2 x 15,2 cm", "1", ""}));
    EXPECT_EQ(rows[2], (std::vector<QString>{"\tCopia 12,7 x 17,8 cm", "2", ""}));
}

TEST_F(Bill, AnAlbumLineWithoutACodeStopsTheBill) {
    AddBook(22);
    TBill bill;
    try {
        Build(bill);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("LocalProductCode not exists"));
    }
}

TEST_F(Bill, OnlyATickedBoxGoesOn) {
    AddBook(20);
    Order->SetTaxIncludedFlag(true);
    Order->SetPrice(TMoney{157300});
    StartPeer(QJsonObject{{"prices", QJsonObject{{"LIBRO", QJsonArray{QJsonArray{1, 121000, 1}}},
                                                 {"BARNIZ", QJsonArray{QJsonArray{1, 36300, 1}}}}}});
    TRecordingHost host;
    host.resize(640, 480);
    auto* bill = new TOrderSumaryView(&host);
    auto* agreement = new TOrderAgreementView(&host);
    bill->SetOrder(Order.get());
    host.show();
    host.ShowForm(bill);
    WaitForRequests();
    EXPECT_EQ(bill->Grid()->rowCount(), 4);
    EXPECT_EQ(bill->Grid()->item(1, 2)->text(), Money(12.10));
    EXPECT_EQ(bill->InfoLbl()->text(), Format(GetResourceString(5767), {"0099000123"}));
    EXPECT_EQ(host.windowTitle(), GetResourceString(6483));

    bill->Nav().OkBtn->click();
    EXPECT_EQ(ShownTexts(), QStringList{GetResourceString(15838)});
    EXPECT_TRUE(host.Moves.isEmpty());
    bill->AgreeCheckBox()->setChecked(true);
    bill->Nav().OkBtn->click();
    bill->Nav().CancelBtn->click();
    EXPECT_EQ(host.Moves, (QStringList{"next", "previous"}));
    // Shown again, the page keeps the tick.
    host.ShowForm(bill);
    WaitForRequests();
    EXPECT_TRUE(bill->AgreeCheckBox()->isChecked());

    host.Moves.clear();
    Shown.clear();
    host.ShowForm(agreement);
    agreement->Nav().OkBtn->click();
    agreement->Agree()->setChecked(true);
    agreement->Nav().OkBtn->click();
    EXPECT_EQ(ShownTexts(), QStringList{GetResourceString(15838)});
    EXPECT_EQ(host.Moves, QStringList{"next"});
}

// A bill of many lines shows them all down to its total, and the page's controls below the list stay clear.
TEST_F(Bill, TheListShowsItsTotalUnderManyLines) {
    for (int book = 0; book < 3; ++book) {
        AddBook(20);
    }
    Order->SetTaxIncludedFlag(true);
    Order->SetPrice(TMoney{471900});
    StartPeer(QJsonObject{{"prices", QJsonObject{{"LIBRO", QJsonArray{QJsonArray{1, 121000, 1}}},
                                                 {"BARNIZ", QJsonArray{QJsonArray{1, 36300, 1}}}}}});
    TRecordingHost host;
    host.resize(640, 480);
    auto* bill = new TOrderSumaryView(&host);
    bill->SetOrder(Order.get());
    host.show();
    host.ShowForm(bill);
    WaitForRequests();
    QTableWidget& grid = *bill->Grid();
    ASSERT_EQ(grid.rowCount(), 10);
    const QRect total = grid.visualItemRect(grid.item(9, 2));
    EXPECT_TRUE(grid.viewport()->rect().contains(total))
        << total.bottom() << " in " << grid.viewport()->height();
    EXPECT_LT(grid.geometry().bottom(), bill->AgreeCheckBox()->geometry().top());
    EXPECT_TRUE(bill->rect().contains(bill->AgreeCheckBox()->geometry()));
}

TEST_F(Bill, ASlowPriceAnswerKeepsTheWindowAnsweringAndCancelEndsIt) {
    AddBook(20);
    StartPeer(QJsonObject{{"faults", QJsonArray{Drip(QStringLiteral("PriceMatrix"))}}});
    TRecordingHost host;
    auto* bill = new TOrderSumaryView(&host);
    bill->SetOrder(Order.get());
    host.show();
    ExpectAnsweringAndCancelled(host, [&] { host.ShowForm(bill); });
    EXPECT_TRUE(bill->isEnabled());
    // Told, and back to the page the bill was asked from.
    ASSERT_EQ(ShownTexts().size(), 1);
    EXPECT_TRUE(ShownTexts()[0].startsWith(QStringLiteral("Ha cancelado la consulta."))) << ShownTexts()[0].toStdString();
    EXPECT_EQ(host.Moves, QStringList{"previous"});
}

}  // namespace
}  // namespace brv
