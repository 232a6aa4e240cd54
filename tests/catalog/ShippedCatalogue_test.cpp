// labels: entities
// The catalogue the program ships: every family of the catalogue tree with its products, their sellable
// variants and options, read through the entity manager.
#include "EntityFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace brv {
namespace {

using ShippedCatalogueTest = TEntityTest;

// A text key the string table knows.
void ExpectText(int AKey) {
    if (AKey != 0) {
        EXPECT_NE(GetResourceString(AKey), QStringLiteral("{%1}").arg(AKey)) << "text " << AKey;
    }
}

TEST_F(ShippedCatalogueTest, EveryFamilyListsItsProductsWithTheirOptions) {
    constexpr int CatalogueRoot = 300;
    TNode* root = Find<TNode>(CatalogueRoot);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->Count(), 5);
    std::set<QString> offeredProducts;
    for (TCustomEntity* member : root->GetEnumerator()) {
        auto* family = dynamic_cast<TNode*>(member);
        ASSERT_NE(family, nullptr);
        SCOPED_TRACE(family->Name().toStdString());
        EXPECT_FALSE(family->GetDisplayText().isEmpty());
        EXPECT_EQ(family->Parent(), root);
        int offered = 0;
        for (TCustomEntity* item : family->GetEnumerator()) {
            auto* product = dynamic_cast<TProduct*>(item);
            ASSERT_NE(product, nullptr);
            SCOPED_TRACE(product->Name().toStdString());
            ExpectText(product->Description());
            if (!product->Offered()) {
                continue;
            }
            ++offered;
            offeredProducts.insert(product->Name());
            EXPECT_GT(product->Width(), 0);
            EXPECT_GT(product->PixelsPerInch(), 0);
            EXPECT_LE(product->NumberOfPagesMin(), product->NumberOfPagesMax());

            const std::vector<TLocalProductCode*>& codes = product->LocalProductCodes();
            ASSERT_FALSE(codes.empty());
            TLocalProductCode* preferred = product->DefaultLocalProductCode();
            ASSERT_NE(preferred, nullptr);
            EXPECT_TRUE(preferred->Usable());
            EXPECT_TRUE(preferred->IsDefault());
            for (TLocalProductCode* code : codes) {
                EXPECT_FALSE(code->LocalProductCode().isEmpty());
                EXPECT_FALSE(code->ITEMID().isEmpty());
                ASSERT_NE(code->PaperSize(), nullptr) << code->LocalProductCode().toStdString();
                EXPECT_TRUE(code->GetLocalProductDescriptionFromFields().startsWith(product->Name()));
            }
            ASSERT_GT(product->PaperSizes().Count(), 0);
            for (TProductPaperSize* size : product->PaperSizes()) {
                EXPECT_FALSE(GetPaperSizeCaption(size).isEmpty());
                EXPECT_GT(size->GetPrintLength(3000, 2000), 0);
            }
            for (TProductCover* cover : product->Covers()) {
                EXPECT_FALSE(cover->Description().isEmpty());
                EXPECT_GT(cover->GetBackSize(product->ID(), product->NumberOfPagesMin()), 0)
                    << cover->Name().toStdString();
            }
            for (TProductStyle* style : product->Styles()) {
                EXPECT_GT(style->StyleID(), 0);
            }
            product->CanvasFrames();
            product->PaperSurfaces();
            product->Folds();
            product->OptionsA();
            EXPECT_NE(product->Stockers(), nullptr);
        }
        EXPECT_GE(offered, 2);
    }
    EXPECT_EQ(offeredProducts.size(), 10u);

    // The families' own options.
    EXPECT_EQ(Find<TProduct>(1)->Covers().Count(), 3);
    EXPECT_GT(Find<TProduct>(1)->Colors().Count(), 0);
    EXPECT_GT(Find<TProduct>(1)->Styles().Count(), 0);
    EXPECT_GE(Find<TProduct>(3)->PaperSizes().Count(), 4);
    EXPECT_EQ(Find<TProduct>(9)->CanvasFrames().size(), 3u);
    // The folded leaflet offers its three folds; the desk calendar stands without one.
    EXPECT_EQ(Find<TProduct>(12)->Folds().size(), 3u);
    EXPECT_TRUE(Find<TProduct>(6)->Folds().empty());

    // Some variants are not offered: disabled codes stay out of the paper sizes.
    EXPECT_GT(Scalar(QStringLiteral("SELECT count(*) FROM LocalProductCodes WHERE Flags & 1=0")).toInt(), 0);
}

TEST_F(ShippedCatalogueTest, ShopsPlacesAndPageNumbers) {
    const std::vector<TDealer*> dealers = Manager().List<TDealer>();
    ASSERT_GE(dealers.size(), 3u);
    int active = 0;
    for (const TDealer* dealer : dealers) {
        EXPECT_FALSE(dealer->Name().isEmpty());
        active += dealer->Active() ? 1 : 0;
    }
    EXPECT_LT(active, static_cast<int>(dealers.size()));
    EXPECT_FALSE(Manager().List<TCountry>(QStringLiteral("Enabled=1")).empty());
    EXPECT_FALSE(Manager().List<TProvince>().empty());
    EXPECT_FALSE(Manager().List<TPageNumberStyle>().empty());
    for (TPageNumberFormat* format : Manager().List<TPageNumberFormat>()) {
        EXPECT_TRUE(format->Value().contains(QStringLiteral("%1")));
        EXPECT_EQ(format->FontColor() >> 24, 0xFFu);
    }
    // Every text key the catalogue's rows name has a text.
    for (const char* table : {"Nodes", "Products", "Covers", "PaperSizes", "Colors", "Styles"}) {
        const auto keys = Manager().Connection().Query(
            QStringLiteral("SELECT StringResource FROM %1 WHERE StringResource IS NOT NULL")
                .arg(QLatin1String(table)));
        for (keys->First(); !keys->Eof(); keys->Next()) {
            ExpectText(keys->FieldByName(QStringLiteral("StringResource")).AsInteger());
        }
    }
    for (const char* table : {"Covers", "ProductOptions"}) {
        const auto keys = Manager().Connection().Query(
            QStringLiteral("SELECT Description FROM %1 WHERE Description IS NOT NULL")
                .arg(QLatin1String(table)));
        for (keys->First(); !keys->Eof(); keys->Next()) {
            ExpectText(keys->FieldByName(QStringLiteral("Description")).AsInteger());
        }
    }
}

}  // namespace
}  // namespace brv
