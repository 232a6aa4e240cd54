/*
 * Reads local product codes and bill-of-materials rows, and reduces both to TPriceOptions so that
 * they can be compared and priced. To find a code, FindLocalProductCode runs CodeSells over the
 * candidates, which sets CodeValue (what the code offers) against ChoiceValue (what was chosen),
 * option by option. To price one, PriceCode and PriceBOMLines copy the entities into plain
 * structures that the price computation takes. Descriptions and CodeValue look entities up through
 * CatalogueManager, which must therefore be set before either is used.
 */
#include "catalog/Products.LocalProductCodes.h"

#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.PaperSurfaces.h"
#include "catalog/Products.h"

namespace brv {

namespace {

// The choice a code or a bill-of-materials row names, with APaperSize as its paper size.
template <class TRow>
TPriceOptions RowOptions(const TRow& ARow, int APaperSize) {
    // Codes and bill rows share this through getters of the same names. The paper size is passed
    // in because a code's PaperSize() returns an entity, while a bill row's returns an ID. The
    // initialisers have to stay in the order in which TPriceOptions declares its fields.
    return {.Product = ARow.Product(),
            .PaperSize = APaperSize,
            .Cover = ARow.Cover(),
            .Color = ARow.Color(),
            .CanvasFrame = ARow.CanvasFrame(),
            .Fold = ARow.Fold(),
            .OptionA = ARow.OptionA(),
            .PaperSurface = ARow.PaperSurface(),
            .NumberOfPages = ARow.NumberOfPages()};
}

}  // namespace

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
    // Only the low eight bits are kept, to fit the uint8_t field; lpcEnabled and lpcDefault both
    // lie within them.
    FFlags = static_cast<uint8_t>(IntegerOf(ADataSet, "Flags") & 0xFF);
}

// Passes the code's own paper size on as a list of one. An empty list stands for a missing size,
// since the other overload dereferences the entries it is given.
QString TLocalProductCode::GetLocalProductDescriptionFromFields(int ANumberOfPages) {
    const TProductPaperSize* paperSize = PaperSize();
    return GetLocalProductDescriptionFromFields(
        ANumberOfPages, paperSize != nullptr ? std::vector<const TProductPaperSize*>{paperSize}
                                             : std::vector<const TProductPaperSize*>());
}

QString TLocalProductCode::GetLocalProductDescriptionFromFields(
    int ANumberOfPages, const std::vector<const TProductPaperSize*>& APaperSizes) {
    QString text;
    // Puts a space between parts but not before the first, and skips empty parts, so a missing
    // option leaves no double space.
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
    // what the product's name has said already. Several are listed: "a, b y c".
    QStringList captions;
    // The entries must not be null: GetPaperSizeCaption reads the size's fields without a test.
    for (const TProductPaperSize* paperSize : APaperSizes) {
        const QString caption = GetPaperSizeCaption(paperSize);
        captions << (product != nullptr ? PaperSizeAfterName(product->Name(), caption) : caption);
    }
    // The last caption is taken off first because it is joined with " y " instead of a comma. With
    // one caption the list is then empty and that caption stands alone; with none, the empty text
    // is ignored by append.
    const QString last = captions.isEmpty() ? QString() : captions.takeLast();
    append(captions.isEmpty() ? last : captions.join(QStringLiteral(", ")) + QStringLiteral(" y ") + last);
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
        // The code's own count goes before the caller's: a code of 24 pages says 24 even when
        // ANumberOfPages is 36, while a code with count 0 says 36.
        text += QStringLiteral(" %1 pág.").arg(FNumberOfPages != 0 ? FNumberOfPages : ANumberOfPages);
    }
    return text;
}

TPriceCode TLocalProductCode::PriceCode(TProduct* AProduct) {
    Assert(AProduct != nullptr, QStringLiteral("AProduct"));
    TPriceCode code;
    code.ITEMID = FITEMID;
    // The paper size by its entity: an ID without a row is no paper size.
    code.Options = RowOptions(*this, 0);
    // Without a paper size, Options.PaperSize stays 0 and PaperSizeHORZSIZE keeps the value it has
    // in a new TPriceCode.
    if (const TProductPaperSize* paperSize = PaperSize()) {
        code.Options.PaperSize = paperSize->ID();
        code.PaperSizeHORZSIZE = paperSize->HORZSIZE();
    }
    code.ProductFlags = AProduct->Flags();
    code.ProductHORZSIZE = AProduct->HORZSIZE();
    return code;
}

// Uses the stored ID as it is, without the catalogue lookup that PriceCode makes for a code's
// paper size.
TPriceOptions TBOM::Options() const {
    return RowOptions(*this, FPaperSize);
}

// Copies the rows one for one and in order, without choosing among them: which lines apply to a
// code is left to the price computation. The pointers must not be null.
std::vector<TPriceBOMLine> PriceBOMLines(const std::vector<TBOM*>& ALines) {
    std::vector<TPriceBOMLine> lines;
    lines.reserve(ALines.size());
    for (const TBOM* line : ALines) {
        lines.push_back({line->Options(), line->ITEMID()});
    }
    return lines;
}

TCurrency TLocalProductCode::GetPrice(int AQuantity, TProduct* AProduct, const TPriceItemList* APrices,
                                      const std::vector<TBOM*>& BOMLines) {
    return GetLocalProductCodePrice(PriceCode(AProduct), AQuantity, APrices, PriceBOMLines(BOMLines));
}

// A new option needs a case here, in SetChoiceValue and in CodeValue, and a higher
// CodeOptionCount. The loops below run up to that count, so an option beyond it would be left out
// of every comparison.
int ChoiceValue(const TPriceOptions& AChoice, TCodeOption AOption) {
    switch (AOption) {
        case TCodeOption::PaperSize: return AChoice.PaperSize;
        case TCodeOption::Cover: return AChoice.Cover;
        case TCodeOption::Color: return AChoice.Color;
        case TCodeOption::CanvasFrame: return AChoice.CanvasFrame;
        case TCodeOption::Fold: return AChoice.Fold;
        case TCodeOption::PaperSurface: return AChoice.PaperSurface;
        case TCodeOption::NumberOfPages: return AChoice.NumberOfPages;
        case TCodeOption::OptionA: return AChoice.OptionA;
    }
    return 0;
}

void SetChoiceValue(TPriceOptions& AChoice, TCodeOption AOption, int AValue) {
    switch (AOption) {
        case TCodeOption::PaperSize: AChoice.PaperSize = AValue; break;
        case TCodeOption::Cover: AChoice.Cover = AValue; break;
        case TCodeOption::Color: AChoice.Color = AValue; break;
        case TCodeOption::CanvasFrame: AChoice.CanvasFrame = AValue; break;
        case TCodeOption::Fold: AChoice.Fold = AValue; break;
        case TCodeOption::PaperSurface: AChoice.PaperSurface = AValue; break;
        case TCodeOption::NumberOfPages: AChoice.NumberOfPages = AValue; break;
        case TCodeOption::OptionA: AChoice.OptionA = AValue; break;
    }
}

// Going through the entity makes an ID without a row count as no choice. If a code names cover 7
// and the catalogue has no such cover, the value is 0, and the code matches a choice without a
// cover instead of one with cover 7.
int CodeValue(TLocalProductCode& ACode, TCodeOption AOption) {
    TEntityManager& manager = *CatalogueManager;
    const auto idOf = [](const TCustomEntity* AEntity) { return AEntity != nullptr ? AEntity->ID() : 0; };
    switch (AOption) {
        case TCodeOption::PaperSize: return idOf(ACode.PaperSize());
        case TCodeOption::Cover: return idOf(manager.Find<TProductCover>(ACode.Cover()));
        case TCodeOption::Color: return idOf(manager.Find<TProductColor>(ACode.Color()));
        case TCodeOption::CanvasFrame: return idOf(manager.Find<TProductCanvasFrame>(ACode.CanvasFrame()));
        case TCodeOption::Fold: return idOf(manager.Find<TLeafletFold>(ACode.Fold()));
        case TCodeOption::PaperSurface: return idOf(manager.Find<TProductPaperSurface>(ACode.PaperSurface()));
        // The page count is a plain number, not a row ID, so there is nothing to look up.
        case TCodeOption::NumberOfPages: return ACode.NumberOfPages();
        case TCodeOption::OptionA: return idOf(manager.Find<TProductOption>(ACode.OptionA()));
    }
    return 0;
}

// The result has the form CodeSells takes as AOpen, where it leaves the unchosen options free. A
// choice with just a paper size and a cover clears bits 0 and 1 and leaves bits 2 to 7 set, which
// is 0xFC.
TCodeOptions UnchosenOptions(const TPriceOptions& AChoice) {
    TCodeOptions open = 0;
    for (int option = 0; option < CodeOptionCount; ++option) {
        if (ChoiceValue(AChoice, TCodeOption(option)) == 0) {
            open |= CodeOptionBit(TCodeOption(option));
        }
    }
    return open;
}

TPriceOptions CodeChoice(TLocalProductCode& ACode) {
    TPriceOptions choice;
    // The product is not a TCodeOption, so the loop does not reach it and it is copied on its own.
    choice.Product = ACode.Product();
    for (int option = 0; option < CodeOptionCount; ++option) {
        SetChoiceValue(choice, TCodeOption(option), CodeValue(ACode, TCodeOption(option)));
    }
    return choice;
}

// The product is not compared, nor whether the code is usable, so the caller must pass codes of
// the right product and leave out those it does not want.
bool CodeSells(TLocalProductCode& ACode, const TPriceOptions& AChoice, TCodeOptions AOpen) {
    for (int option = 0; option < CodeOptionCount; ++option) {
        const auto which = TCodeOption(option);
        // An open option is passed over whatever the code's value is, the page count included.
        if ((AOpen & CodeOptionBit(which)) != 0) {
            continue;
        }
        const int value = CodeValue(ACode, which);
        // A code of no page count is sold at every count.
        if (which == TCodeOption::NumberOfPages ? value != 0 && value != AChoice.NumberOfPages
                                                : value != ChoiceValue(AChoice, which)) {
            return false;
        }
    }
    return true;
}

TLocalProductCode* FindLocalProductCode(const std::vector<TLocalProductCode*>& ACodes,
                                        const TPriceOptions& AChoice) {
    // The order of ACodes decides between several matches: a code sold at any count that stands
    // before one with the exact count is the one returned.
    for (TLocalProductCode* code : ACodes) {
        if (CodeSells(*code, AChoice)) {
            return code;
        }
    }
    return nullptr;
}

QStringList CodePriceItems(TLocalProductCode& ACode, TProduct* AProduct, const std::vector<TBOM*>& ABOM) {
    QStringList items;
    // The code's own items come first, in column order; empty columns and repeats are dropped.
    for (const QString& item : {ACode.ITEMID(), ACode.ITEMID2(), ACode.ITEMID3(), ACode.ITEMID4()}) {
        if (!item.isEmpty() && !items.contains(item)) {
            items << item;
        }
    }
    // PriceCode carries ITEMID as well, so the computed items are checked against those already
    // listed. AProduct must not be null, as PriceCode asserts it.
    for (const QString& item : PricedItemCodes(ACode.PriceCode(AProduct), PriceBOMLines(ABOM))) {
        if (!items.contains(item)) {
            items << item;
        }
    }
    return items;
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
    // Kept as a full int, unlike the flags of a local product code, which are cut to eight bits.
    FFlags = IntegerOf(ADataSet, "Flags");
}

}  // namespace brv
