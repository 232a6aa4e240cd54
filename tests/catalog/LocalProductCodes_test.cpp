// labels: entities prices
// Which local product code sells a choice of a product's options, and what the demo catalogue's codes and
// bills of materials charge: every item a variant adds is a priced bill-of-materials row that applies to it,
// and a book costs more the more pages it has.
#include "EntityFixture.h"
#include "catalog/Entities.ERP.h"
#include "catalog/Products.LocalProductCodes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace brv {
namespace {

using LocalProductCodesTest = TEntityTest;

TEST_F(LocalProductCodesTest, TheFirstCodeWithTheChosenOptionsSellsAChoice) {
    Sql(QStringLiteral("INSERT INTO Products (ID, Name) VALUES (900, 'P')"));
    // 901 and 902 differ only in their page count, 902 being sold at any; 903 has a colour; 904 names a paper
    // size the catalogue lacks, which is none.
    Sql(QStringLiteral(
        "INSERT INTO LocalProductCodes (ID, Product, SequenceNumber, Cover, Color, PaperSize, PaperSurface, "
        "NumberOfPages, LocalProductCode) VALUES (901, 900, 1, 1, NULL, NULL, 1, 20, 'A'), "
        "(902, 900, 2, 1, NULL, NULL, 1, 0, 'B'), (903, 900, 3, 2, 3, NULL, 1, 20, 'C'), "
        "(904, 900, 4, 2, NULL, 999, 1, 20, 'D')"));
    const std::vector<TLocalProductCode*>& codes = Find<TProduct>(900)->LocalProductCodes();
    ASSERT_EQ(codes.size(), 4u);
    const struct {
        const char* Name;
        TPriceOptions Choice;
        int Code;  // 0: none
    } cases[] = {
        {"the first of two", {.Cover = 1, .PaperSurface = 1, .NumberOfPages = 20}, 901},
        {"any page count", {.Cover = 1, .PaperSurface = 1, .NumberOfPages = 40}, 902},
        {"no colour meets no colour only", {.Cover = 2, .Color = 3, .PaperSurface = 1, .NumberOfPages = 20}, 903},
        {"a paper size without a row is none", {.Cover = 2, .PaperSurface = 1, .NumberOfPages = 20}, 904},
        {"another surface", {.Cover = 1, .PaperSurface = 2, .NumberOfPages = 20}, 0},
        {"no page count is not any count", {.Cover = 2, .Color = 3, .PaperSurface = 1}, 0},
    };
    for (const auto& c : cases) {
        TLocalProductCode* found = FindLocalProductCode(codes, c.Choice);
        EXPECT_EQ(found != nullptr ? found->ID() : 0, c.Code) << c.Name;
    }
    // An open option is not compared.
    EXPECT_TRUE(CodeSells(*Find<TLocalProductCode>(903), {.Cover = 2, .PaperSurface = 1, .NumberOfPages = 20},
                          CodeOptionBit(TCodeOption::Color)));
    EXPECT_EQ(CodeValue(*Find<TLocalProductCode>(904), TCodeOption::PaperSize), 0);
    EXPECT_EQ(CodeValue(*Find<TLocalProductCode>(903), TCodeOption::NumberOfPages), 20);
}

// The bill names the materials of a code and of its priced bill-of-materials rows; the price adds the code's
// item and the items of every row that applies. In the demo catalogue both are the same items, so that the
// price quoted is the sum of the bill's lines, and nothing a variant adds stands where no price rule reads it.
TEST_F(LocalProductCodesTest, TheDemoChargesEveryItemItsBillNames) {
    const std::vector<TBOM*> rows = Manager().List<TBOM>();
    ASSERT_FALSE(rows.empty());
    for (const TBOM* row : rows) {
        SCOPED_TRACE(row->ITEMID().toStdString());
        EXPECT_NE(row->Product(), 0) << "a row without product is never listed";
        EXPECT_NE(row->Flags() & TBOM::bomPrice, 0) << "a row that is not priced";
        ASSERT_NE(Find<TERPMaterial>(row->ERPMaterial()), nullptr);
        EXPECT_EQ(Find<TERPMaterial>(row->ERPMaterial())->ITEMID(), row->ITEMID());
    }
    int codesSeen = 0;
    const auto products = Manager().Connection().Query(QStringLiteral("SELECT ID FROM Products"));
    for (products->First(); !products->Eof(); products->Next()) {
        TProduct* product = Find<TProduct>(products->FieldByName(QStringLiteral("ID")).AsInteger());
        const std::vector<TBOM*> bom = Manager().List<TBOM>(QStringLiteral("Product=?"), {product->ID()});
        const std::vector<TPriceBOMLine> lines = PriceBOMLines(bom);
        for (TLocalProductCode* code : product->LocalProductCodes()) {
            SCOPED_TRACE(code->LocalProductCode().toStdString());
            ++codesSeen;
            std::set<QString> named;
            ASSERT_NE(Find<TERPMaterial>(code->ERPMaterial()), nullptr);
            named.insert(Find<TERPMaterial>(code->ERPMaterial())->ITEMID());
            for (size_t i = 0; i < bom.size(); ++i) {
                if (BOMLineApplies(lines[i].Options, code->PriceCode(product).Options)) {
                    named.insert(Find<TERPMaterial>(bom[i]->ERPMaterial())->ITEMID());
                }
            }
            const QStringList priced = PricedItemCodes(code->PriceCode(product), lines);
            EXPECT_EQ(std::set<QString>(priced.begin(), priced.end()), named);
            for (const QString& further : {code->ITEMID2(), code->ITEMID3(), code->ITEMID4()}) {
                EXPECT_TRUE(further.isEmpty() || priced.contains(further)) << further.toStdString();
            }
        }
    }
    EXPECT_GT(codesSeen, 30);
}

// A price list of the chain: a book's own item, and the pages beyond the smallest count at a price per
// step of pages (0.55 per two pages of the square book, 0.65 per four of the A4, 0.40 per two of the mini).
TEST_F(LocalProductCodesTest, ABookCostsMoreTheMorePagesItHas) {
    const struct {
        int Product;
        const char* Book;
        TCurrency BookPrice;
        const char* Pages;
        TCurrency StepPrice;
        int Min, Mul, Max;
    } books[] = {
        {1, "FL2020-TD", 274000, "PAG-FL2020", 5500, 20, 2, 100},
        {2, "FLA4-TB", 263000, "PAG-FLA4", 6500, 24, 4, 120},
        {11, "FLMINI", 129000, "PAG-FLMINI", 4000, 20, 2, 40},
    };
    for (const auto& b : books) {
        SCOPED_TRACE(b.Book);
        TProduct* product = Find<TProduct>(b.Product);
        ASSERT_EQ(product->NumberOfPagesMin(), b.Min);
        ASSERT_EQ(product->NumberOfPagesMul(), b.Mul);
        ASSERT_EQ(product->NumberOfPagesMax(), b.Max);
        TPriceItemList prices{{QString::fromLatin1(b.Book), 1, b.BookPrice, 1}};
        for (int pages = b.Min + b.Mul; pages <= b.Max; pages += b.Mul) {
            prices.push_back({QStringLiteral("%1-%2").arg(QLatin1String(b.Pages)).arg(pages), 1,
                              b.StepPrice * (pages - b.Min) / b.Mul, 1});
        }
        SortPriceItems(prices);
        const std::vector<TBOM*> bom = Manager().List<TBOM>(QStringLiteral("Product=?"), {b.Product});
        const int middle = b.Min + (b.Max - b.Min) / b.Mul / 2 * b.Mul;
        TCurrency previous = 0;
        for (const int pages : {b.Min, middle, b.Max}) {
            // The enabled code of the book's own item at that page count: a code of its own at each count.
            TLocalProductCode* code = nullptr;
            for (TLocalProductCode* candidate : product->LocalProductCodes()) {
                if (code == nullptr && candidate->ITEMID() == QLatin1String(b.Book) && candidate->Usable() &&
                    candidate->NumberOfPages() == pages) {
                    code = candidate;
                }
            }
            ASSERT_NE(code, nullptr) << pages;
            // Two copies: the book and its extra pages, each for two.
            const TCurrency expected = 2 * (b.BookPrice + b.StepPrice * (pages - b.Min) / b.Mul);
            const TCurrency price = code->GetPrice(2, product, &prices, bom);
            EXPECT_EQ(price, expected) << pages;
            EXPECT_GT(price, previous) << pages;
            previous = price;
        }
    }
    // The square book of 40 pages with a hard cover: 27.40 + 10 x 0.55 = 32.90 a copy.
    const TPriceItemList prices{{QStringLiteral("FL2020-TD"), 1, 274000, 1},
                                {QStringLiteral("PAG-FL2020-40"), 1, 55000, 1}};
    const std::vector<TBOM*> bom = Manager().List<TBOM>(QStringLiteral("Product=1"));
    int priced = 0;
    for (TLocalProductCode* code : Find<TProduct>(1)->LocalProductCodes()) {
        if (code->Cover() == 1 && code->NumberOfPages() == 40) {
            EXPECT_EQ(code->GetPrice(1, Find<TProduct>(1), &prices, bom), 329000);
            ++priced;
        }
    }
    EXPECT_EQ(priced, 2) << "glossy and matt";
}

}  // namespace
}  // namespace brv
