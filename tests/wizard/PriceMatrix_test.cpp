// labels: newproject
// The price table of a product: its columns and filters from the product's variants, its rows from the price
// items, and a failed price request.
#include "WizardFixture.h"

#include "catalog/Products.LocalProductCodes.h"
#include "rtl/Exceptions.h"
#include "rtl/Math.h"
#include "wizard/PriceMatrix.View.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QThreadPool>

#include <atomic>
#include <map>

namespace brv {
namespace {

using TModel = TPriceMatrixModel;

class TPriceMatrixTest : public TWizardTest {};

TEST_F(TPriceMatrixTest, ColumnsFollowTheOptionsTheVariantsDiffer) {
    TModel model;
    // The square photo book's enabled variants: one paper size, three covers, one colour, two paper
    // surfaces, a code at each page count from 20 to 100; no canvas frame, fold or option. A field with a
    // value has a column.
    model.SetProduct(Find<TProduct>(1));
    EXPECT_EQ(model.Column(TModel::fPaperSize), 1);
    EXPECT_EQ(model.Column(TModel::fCover), 2);
    EXPECT_EQ(model.Entries(TModel::fCover).size(), 4u);
    EXPECT_EQ(model.Column(TModel::fColor), 3);
    EXPECT_EQ(model.Column(TModel::fCanvasFrame), 0);
    EXPECT_EQ(model.Column(TModel::fFold), 0);
    EXPECT_EQ(model.Column(TModel::fPaperSurface), 4);
    EXPECT_EQ(model.Column(TModel::fNumberOfPages), 5);
    EXPECT_EQ(model.Entries(TModel::fNumberOfPages).size(), 1u + 41u);
    EXPECT_EQ(model.Entries(TModel::fNumberOfPages)[1].Text, QStringLiteral("20"));
    EXPECT_EQ(model.Entries(TModel::fNumberOfPages).back().Text, QStringLiteral("100"));
    EXPECT_EQ(model.Column(TModel::fOptionA), 0);
    EXPECT_EQ(model.QuantityColumn(), 6);
    EXPECT_EQ(model.Header().mid(5), (QStringList{QStringLiteral("Nº de Páginas"), QStringLiteral("Cantidad"),
                                                  QStringLiteral("Precio/ud.")}));
    // The items the pages and the padding add are asked for too.
    const QStringList items = model.ItemIDs().split(QLatin1Char(','));
    EXPECT_EQ(items.mid(0, 3), (QStringList{QStringLiteral("FL2020-TD"), QStringLiteral("FL2020-TB"),
                                            QStringLiteral("FL2020-TA")}));
    for (const char* item : {"ACOLCHADO", "PAG-FL2020-22", "PAG-FL2020-100"}) {
        EXPECT_TRUE(items.contains(QLatin1String(item))) << item;
    }
}

TEST_F(TPriceMatrixTest, RowsPerVariantAndQuantityWithFilters) {
    TModel model;
    model.SetProduct(Find<TProduct>(1));
    // 25 € a book from one, 20 € from ten; pages are priced apart and cost nothing here. The books of 20
    // pages.
    const TPriceItemList prices = {{QStringLiteral("FL2020-TB"), 0.5, 250000, 1},
                                   {QStringLiteral("FL2020-TB"), 10, 200000, 1}};
    model.Filter[TModel::fNumberOfPages] = 1;
    const std::vector<QStringList> rows = model.Rows(prices);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][model.QuantityColumn()], QStringLiteral("1"));
    EXPECT_EQ(rows[1][model.QuantityColumn()], QStringLiteral("10"));
    EXPECT_EQ(rows[0][model.Column(TModel::fCover)], QStringLiteral("Tapa blanda"));
    // The variant without a colour shows "?" in the colour column.
    EXPECT_EQ(rows[0][model.Column(TModel::fColor)], QStringLiteral("?"));
    TLocalProductCode* code = Find<TLocalProductCode>(3);
    const TCurrency ten = code->GetPrice(10, Find<TProduct>(1), &prices, {});
    EXPECT_EQ(rows[1][model.QuantityColumn() + 1],
              Format(QStringLiteral("%m"), {double(Round(ten / 10.0)) / 10000}));

    // A filter on the hard cover leaves no priced row; back to all shows them again.
    model.Filter[TModel::fCover] = 1;
    EXPECT_TRUE(model.Rows(prices).empty());
    model.Filter[TModel::fCover] = 0;
    EXPECT_EQ(model.Rows(prices).size(), 2u);
}

TEST_F(TPriceMatrixTest, TheTableQuotesWhatTheCheckoutCharges) {
    // The square book's items; the service answers only the items it is asked for.
    const TPriceItemList plan = {{QStringLiteral("FL2020-TD"), 1, 199000, 1}, {QStringLiteral("FL2020-TB"), 1, 179000, 1},
                                 {QStringLiteral("FL2020-TA"), 1, 249000, 1}, {QStringLiteral("PAG-FL2020"), 1, 5000, 1},
                                 {QStringLiteral("ACOLCHADO"), 1, 60000, 1}};
    TPriceMatrixView view;
    view.FetchPrices = [plan](const QString& AIDs) {
        TPriceItemList answer;
        for (const TPriceItem& item : plan) {
            if (AIDs.split(QLatin1Char(',')).contains(item.Code)) {
                answer.push_back(item);
            }
        }
        return answer;
    };
    view.SetProduct(Find<TProduct>(1));
    ASSERT_TRUE(WaitFor([&] { return view.PricesLoaded(); }));
    view.List(TModel::fNumberOfPages)->setCurrentIndex(1);
    const TModel& model = view.Model();
    const int coverColumn = model.Column(TModel::fCover);
    const int priceColumn = model.QuantityColumn() + 1;
    std::map<QString, QString> prices;
    for (int row = 0; row < view.Grid()->rowCount(); ++row) {
        const QString price = view.Grid()->item(row, priceColumn)->text();
        EXPECT_FALSE(price.contains(QLatin1Char('?'))) << row;
        prices[view.Grid()->item(row, coverColumn)->text()] = price;
    }
    EXPECT_EQ(prices[QStringLiteral("Tapa dura")], QStringLiteral("19,90 €"));
    EXPECT_EQ(prices[QStringLiteral("Tapa blanda")], QStringLiteral("17,90 €"));
    EXPECT_EQ(prices[QStringLiteral("Tapa acolchada")], QStringLiteral("30,90 €"));
    // The rows of 20 pages only.
    EXPECT_EQ(view.Grid()->item(0, model.Column(TModel::fNumberOfPages))->text(), QStringLiteral("20"));
}

TEST_F(TPriceMatrixTest, EveryDemoProductsPriceColumnHoldsAmounts) {
    // Every item priced: each row's last column is an amount, never a placeholder.
    TPriceItemList plan;
    const auto items = CatalogueManager->Connection().Query(QStringLiteral(
        "SELECT ITEMID FROM LocalProductCodes UNION SELECT ITEMID FROM BOM UNION SELECT ITEMID FROM ERPMaterials"));
    for (items->First(); !items->Eof(); items->Next()) {
        plan.push_back(TPriceItem{items->FieldByName(QStringLiteral("ITEMID")).AsString(), 1, 10000, 1});
    }
    SortPriceItems(plan);
    const auto products = CatalogueManager->Connection().Query(QStringLiteral("SELECT ID FROM Products"));
    for (products->First(); !products->Eof(); products->Next()) {
        TModel model;
        model.SetProduct(Find<TProduct>(products->FieldByName(QStringLiteral("ID")).AsInteger()));
        SCOPED_TRACE(model.Product()->Name().toStdString());
        const std::vector<QStringList> rows = model.Rows(plan);
        // A product whose every variant has a length that follows the photo has no rows.
        EXPECT_EQ(rows.empty(), model.Codes().empty());
        for (const QStringList& row : rows) {
            const QString price = row[model.QuantityColumn() + 1];
            EXPECT_TRUE(price.endsWith(QStringLiteral("€")) && !price.contains(QLatin1Char('?')))
                << price.toStdString();
        }
    }
}

TEST_F(TPriceMatrixTest, AFailedRequestSaysSoAndAClosedViewIsLeftAlone) {
    {
        TPriceMatrixView view;
        view.FetchPrices = [](const QString&) -> TPriceItemList {
            throw Exception(QStringLiteral("Error HTTP 500"));
        };
        view.SetProduct(Find<TProduct>(1));
        ASSERT_TRUE(
            WaitFor([&] { return view.Status()->text().contains(QStringLiteral("no están disponibles")); }));
        EXPECT_FALSE(view.PricesLoaded());
        EXPECT_EQ(view.Grid()->rowCount(), 1);
    }
    // A view closed before its answer came: the answer goes nowhere.
    auto* view = new TPriceMatrixView;
    std::atomic<bool> asked = false;
    view->FetchPrices = [&](const QString&) {
        asked = true;
        return TPriceItemList{{QStringLiteral("FL2020-TB"), 1, 250000, 1}};
    };
    view->SetProduct(Find<TProduct>(1));
    delete view;
    ASSERT_TRUE(WaitFor([&] { return asked.load(); }));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace brv
