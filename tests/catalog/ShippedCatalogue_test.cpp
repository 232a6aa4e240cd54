// labels: entities
// The catalogue the program ships: every family of the catalogue tree with its products, their sellable
// variants and options, read through the entity manager.
#include "EntityFixture.h"
#include "catalog/Entities.ERP.h"
#include "catalog/Products.LocalProductCodes.h"
#include "catalog/Products.PaperSizes.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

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

// Every paper size states its size the way the customer reads it: a print by its width and length, any
// other product by its sheet's width and height (HORZSIZE by VERTSIZE); worked out from the PaperSizes rows.
TEST_F(ShippedCatalogueTest, PaperSizesStateTheirSizeOneWayRound) {
    const std::pair<int, const char*> captions[] = {
        {1, "Cuadrado 20,0 x 20,0 cm"},  // 200 x 200
        {2, "A4 apaisado"},
        {3, "Copia 10,2 x 15,2 cm"},  // prints: VERTSIZE by HORZSIZE
        {4, "Copia 12,7 x 17,8 cm"},
        {5, "Copia 15,2 x 20,3 cm"},
        {6, "Copia 20,3 x 30,5 cm"},
        {7, "Panorámica de 10,2 cm de ancho"},
        {8, "Tamaño libre"},  // a free length without a length
        {9, "A4 vertical"},
        {10, "A3 vertical"},
        {11, "Sobremesa 21,0 x 10,0 cm"},  // HORZSIZE 210 by VERTSIZE 100
        {12, "Envolvente"},
        {13, "Puzzle 40,0 x 30,0 cm"},  // 400 by 300, as the product's text says "40 x 30 cm"
        {14, "Lienzo 40,0 x 30,0 cm"},
        {15, "Lienzo 70,0 x 50,0 cm"},
        {16, "Aluminio 60,0 x 40,0 cm"},
        {17, "Panel de 9,9 x 21,0 cm"},  // 99 by 210, as the leaflet's help page says "9,9 x 21 cm"
        {18, "A5 14,8 x 21,0 cm"},       // the portrait flyer: 148 wide, 210 high
        {19, "Mini 10 x 10 cm"},
    };
    for (const auto& [id, caption] : captions) {
        EXPECT_EQ(GetPaperSizeCaption(Find<TProductPaperSize>(id)), QString::fromUtf8(caption)) << id;
    }
}

// The description of every demo variant, built from its fields: the product, its paper size less what the
// product's name says, cover, colour, canvas frame, fold, option and paper surface by name, each once, and
// a page count only for the books (a product that may be a single page counts photos or sides), the one
// the book's code is for. Worked out by hand from the LocalProductCodes rows and the names of the rows
// they point at.
TEST_F(ShippedCatalogueTest, EveryVariantIsDescribedOnceFromItsFields) {
    const std::pair<int, const char*> descriptions[] = {
        {1, "Fotolibro cuadrado 20x20 Tapa dura Fotográfico brillo 20 pág."},
        {2, "Fotolibro cuadrado 20x20 Tapa dura Fotográfico mate 20 pág."},
        {3, "Fotolibro cuadrado 20x20 Tapa blanda Fotográfico brillo 20 pág."},
        {4, "Fotolibro cuadrado 20x20 Tapa acolchada Lino gris Fotográfico brillo 20 pág."},
        {5, "Fotolibro cuadrado 20x20 Tapa acolchada Burdeos Fotográfico brillo 20 pág."},
        {6, "Fotolibro A4 apaisado Tapa dura Fotográfico brillo 24 pág."},
        {7, "Fotolibro A4 apaisado Tapa blanda Fotográfico brillo 24 pág."},
        {8, "Fotolibro A4 apaisado Tapa dura Estuche de regalo Estucado seda 24 pág."},
        {9, "Copias fotográficas 10,2 x 15,2 cm Fotográfico brillo"},
        {10, "Copias fotográficas 10,2 x 15,2 cm Fotográfico mate"},
        {11, "Copias fotográficas 12,7 x 17,8 cm Fotográfico brillo"},
        {12, "Copias fotográficas 15,2 x 20,3 cm Fotográfico brillo"},
        {13, "Copias fotográficas 20,3 x 30,5 cm Fotográfico brillo"},
        {14, "Copias fotográficas 20,3 x 30,5 cm Fotográfico mate"},
        {15, "Copias panorámicas de 10,2 cm de ancho Fotográfico brillo"},
        {16, "Copias panorámicas Tamaño libre Fotográfico brillo"},
        {17, "Calendario de pared A4 vertical Estucado seda"},
        {18, "Calendario de pared A3 vertical Estucado seda"},
        {19, "Calendario de sobremesa 21,0 x 10,0 cm Estucado seda"},
        {20, "Taza personalizada Envolvente Blanco"},
        {21, "Taza personalizada Envolvente Negro"},
        {22, "Puzzle de 500 piezas 40,0 x 30,0 cm Estucado seda"},
        {23, "Lienzo 40,0 x 30,0 cm Bastidor de 2 cm Lienzo mate"},
        {24, "Lienzo 40,0 x 30,0 cm Bastidor de 4 cm Lienzo mate"},
        {25, "Lienzo 70,0 x 50,0 cm Bastidor de 2 cm Lienzo mate"},
        {26, "Lienzo 70,0 x 50,0 cm Marco de madera negro Barniz protector Lienzo mate"},
        {27, "Foto en aluminio 60,0 x 40,0 cm"},
        {28, "Fotolibro mini 10x10 Tapa blanda Fotográfico brillo 20 pág."},
        {29, "Folleto plegado Panel de 9,9 x 21,0 cm Tríptico Estucado seda"},
        {30, "Folleto plegado Panel de 9,9 x 21,0 cm Díptico Estucado seda"},
        {31, "Folleto plegado Panel de 9,9 x 21,0 cm Cuadríptico Estucado seda"},
        {32, "Flyer A5 14,8 x 21,0 cm Estucado seda"},
        {33, "Flyer A5 14,8 x 21,0 cm Estucado seda"},
    };
    for (const auto& [id, description] : descriptions) {
        TLocalProductCode* code = Find<TLocalProductCode>(id);
        ASSERT_NE(code, nullptr) << id;
        EXPECT_EQ(code->GetLocalProductDescriptionFromFields(40).toStdString(), std::string(description)) << id;
        // A description of its own, which an order takes in place of this one, says at least as much.
        EXPECT_TRUE(code->LocalProductDescription().isEmpty() ||
                    code->LocalProductDescription().startsWith(code->GetLocalProductDescriptionFromFields(40)))
            << id << ": " << code->LocalProductDescription().toStdString();
    }
    // Every variant but a book's further page counts, which are its variant's rows again (ID * 1000 + pages).
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM LocalProductCodes WHERE ID < 1000")).toInt(),
              static_cast<int>(std::size(descriptions)));
    // The flyer's two variants differ only in their sides, which their own descriptions name.
    EXPECT_EQ(Find<TLocalProductCode>(32)->LocalProductDescription(),
              QStringLiteral("Flyer A5 14,8 x 21,0 cm Estucado seda, una cara"));
    EXPECT_EQ(Find<TLocalProductCode>(33)->LocalProductDescription(),
              QStringLiteral("Flyer A5 14,8 x 21,0 cm Estucado seda, dos caras"));
}

// The material a variant is billed as gives its size ("Lienzo 70x50", in centimetres) the way round its
// description does ("Lienzo 70,0 x 50,0 cm"): a bill's detail line says what its line says.
TEST_F(ShippedCatalogueTest, EveryMaterialNamesItsSizeAsItsVariantDoes) {
    const QRegularExpression named(QStringLiteral("(\\d+)x(\\d+)"));
    const QRegularExpression captioned(QStringLiteral("(\\d+(?:,\\d+)?) x (\\d+(?:,\\d+)?) cm"));
    const auto centimetres = [](QString AText) { return AText.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); };
    int compared = 0;
    for (TLocalProductCode* code : Manager().List<TLocalProductCode>()) {
        const TERPMaterial* material = Find<TERPMaterial>(code->ERPMaterial());
        if (material == nullptr || code->PaperSize() == nullptr) {
            continue;
        }
        const QRegularExpressionMatch name = named.match(material->ITEMNAME());
        const QRegularExpressionMatch caption = captioned.match(GetPaperSizeCaption(code->PaperSize()));
        if (!name.hasMatch() || !caption.hasMatch()) {
            continue;
        }
        ++compared;
        for (int side : {1, 2}) {
            EXPECT_LE(std::abs(name.captured(side).toDouble() - centimetres(caption.captured(side))), 1.0)
                << code->LocalProductCode().toStdString() << ": " << material->ITEMNAME().toStdString() << " for "
                << GetPaperSizeCaption(code->PaperSize()).toStdString();
        }
    }
    EXPECT_GT(compared, 0);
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
