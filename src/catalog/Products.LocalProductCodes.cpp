#include "catalog/Products.LocalProductCodes.h"

#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.PaperSurfaces.h"
#include "catalog/Products.h"

namespace brv {

void TLocalProductCode::Read(TDataSet& ADataSet) {
    TCustomEntity::Read(ADataSet);
    FProduct = IntegerOf(ADataSet, "Product");
    FCover = IntegerOf(ADataSet, "Cover");
    FColor = IntegerOf(ADataSet, "Color");
    FCanvasFrame = IntegerOf(ADataSet, "CanvasFrame");
    FFold = IntegerOf(ADataSet, "Fold");
    FPaperSize.SetID(0);  // forgets a size looked up before
    FPaperSize.SetID(IntegerOf(ADataSet, "PaperSize"));
    FOptionA = IntegerOf(ADataSet, "OptionA");
    FPaperSurface = IntegerOf(ADataSet, "PaperSurface");
    FNumberOfPages = IntegerOf(ADataSet, "NumberOfPages");
    FSequenceNumber = IntegerOf(ADataSet, "SequenceNumber");
    FLocalProductCode = TextOf(ADataSet, "LocalProductCode");
    FLocalProductDescription = TextOf(ADataSet, "LocalProductDescription");
    FERPMaterial = IntegerOf(ADataSet, "ERPMaterial");
    FERPMaterial4 = IntegerOf(ADataSet, "ERPMaterial4");
    FITEMID = TextOf(ADataSet, "ITEMID");
    FITEMID2 = TextOf(ADataSet, "ITEMID2");
    FITEMID3 = TextOf(ADataSet, "ITEMID3");
    FITEMID4 = TextOf(ADataSet, "ITEMID4");
    FFlags = static_cast<uint8_t>(IntegerOf(ADataSet, "Flags") & 0xFF);
}

QString TLocalProductCode::GetLocalProductDescriptionFromFields(int ANumberOfPages) {
    QString text;
    auto append = [&text](const QString& APart) {
        if (!APart.isEmpty()) {
            if (!text.isEmpty()) {
                text += u' ';
            }
            text += APart;
        }
    };
    auto appendName = [&append](const TNamedEntity* AEntity) {
        if (AEntity != nullptr) {
            append(AEntity->Name());
        }
    };
    TEntityManager& manager = *CatalogueManager;
    TProduct* product = manager.Find<TProduct>(FProduct);
    appendName(product);
    // A paper size's name is a caption template ("Lienzo %2 x %1 cm"): its caption fills in the sizes, less
    // what the product's name has said already.
    if (const TProductPaperSize* paperSize = PaperSize()) {
        const QString caption = GetPaperSizeCaption(paperSize);
        append(product != nullptr ? PaperSizeAfterName(product->Name(), caption) : caption);
    }
    appendName(manager.Find<TProductCover>(FCover));
    appendName(manager.Find<TProductColor>(FColor));
    appendName(manager.Find<TProductCanvasFrame>(FCanvasFrame));
    appendName(manager.Find<TLeafletFold>(FFold));
    appendName(manager.Find<TProductOption>(FOptionA));
    appendName(manager.Find<TProductPaperSurface>(FPaperSurface));
    // A count of pages where the customer chooses one: a product whose count varies and is never a single
    // page. The count of a product that may be one page is not of pages: prints count photos, a flyer sides.
    if (product != nullptr && product->NumberOfPagesMin() != product->NumberOfPagesMax() &&
        product->NumberOfPagesMin() > 1) {
        text += QStringLiteral(" %1 pag.").arg(FNumberOfPages != 0 ? FNumberOfPages : ANumberOfPages);
    }
    return text;
}

TPriceCode TLocalProductCode::PriceCode(TProduct* AProduct) {
    Assert(AProduct != nullptr, QStringLiteral("AProduct"));
    TPriceCode code;
    code.ITEMID = FITEMID;
    code.Options = {.Product = FProduct,
                    .Cover = FCover,
                    .Color = FColor,
                    .CanvasFrame = FCanvasFrame,
                    .Fold = FFold,
                    .OptionA = FOptionA,
                    .PaperSurface = FPaperSurface,
                    .NumberOfPages = FNumberOfPages};
    // The paper size by its entity: an ID without a row is no paper size.
    if (const TProductPaperSize* paperSize = PaperSize()) {
        code.Options.PaperSize = paperSize->ID();
        code.PaperSizeHORZSIZE = paperSize->HORZSIZE();
    }
    code.ProductFlags = AProduct->Flags();
    code.ProductHORZSIZE = AProduct->HORZSIZE();
    return code;
}

std::vector<TPriceBOMLine> PriceBOMLines(const std::vector<TBOM*>& ALines) {
    std::vector<TPriceBOMLine> lines;
    lines.reserve(ALines.size());
    for (const TBOM* line : ALines) {
        const TPriceOptions options{.Product = line->Product(),
                                    .PaperSize = line->PaperSize(),
                                    .Cover = line->Cover(),
                                    .Color = line->Color(),
                                    .CanvasFrame = line->CanvasFrame(),
                                    .Fold = line->Fold(),
                                    .OptionA = line->OptionA(),
                                    .PaperSurface = line->PaperSurface(),
                                    .NumberOfPages = line->NumberOfPages()};
        lines.push_back({options, line->ITEMID()});
    }
    return lines;
}

TCurrency TLocalProductCode::GetPrice(int AQuantity, TProduct* AProduct, const TPriceItemList* APrices,
                                      const std::vector<TBOM*>& BOMLines) {
    return GetLocalProductCodePrice(PriceCode(AProduct), AQuantity, APrices, PriceBOMLines(BOMLines));
}

void TBOM::Read(TDataSet& ADataSet) {
    TCustomEntity::Read(ADataSet);
    FProduct = IntegerOf(ADataSet, "Product");
    FPaperSize = IntegerOf(ADataSet, "PaperSize");
    FCover = IntegerOf(ADataSet, "Cover");
    FColor = IntegerOf(ADataSet, "Color");
    FCanvasFrame = IntegerOf(ADataSet, "CanvasFrame");
    FFold = IntegerOf(ADataSet, "Fold");
    FOptionA = IntegerOf(ADataSet, "OptionA");
    FPaperSurface = IntegerOf(ADataSet, "PaperSurface");
    FNumberOfPages = IntegerOf(ADataSet, "NumberOfPages");
    FERPMaterial = IntegerOf(ADataSet, "ERPMaterial");
    FITEMID = TextOf(ADataSet, "ITEMID");
    FFlags = IntegerOf(ADataSet, "Flags");
}

}  // namespace brv
