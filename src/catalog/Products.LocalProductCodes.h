// Local product codes (the sellable variants of a product under their retail codes), bills of materials
// and the lines of the price matrix.
#pragma once

#include "core/Prices.h"

#include "catalog/Entities.h"
#include "catalog/Products.PaperSizes.h"

#include <QStringList>

#include <atomic>
#include <cstdint>
#include <vector>

namespace brv {

class TBOM;
class TProduct;

class TLocalProductCode : public TCustomEntity {
public:
    enum : uint8_t { lpcEnabled = 1, lpcDefault = 2 };

    void Read(TDataSet& ADataSet) override;

    // Row IDs of the product and of the chosen options, 0 for none.
    int Product() const { return FProduct; }
    int Cover() const { return FCover; }
    int Color() const { return FColor; }
    int CanvasFrame() const { return FCanvasFrame; }
    int Fold() const { return FFold; }
    // Looked up once; nullptr for an ID without a row.
    TProductPaperSize* PaperSize() { return FPaperSize.Value(); }
    int PaperSizeID() const { return FPaperSize.ID(); }
    int OptionA() const { return FOptionA; }
    int PaperSurface() const { return FPaperSurface; }
    int NumberOfPages() const { return FNumberOfPages; }
    int SequenceNumber() const { return FSequenceNumber; }
    const QString& LocalProductCode() const { return FLocalProductCode; }
    const QString& LocalProductDescription() const { return FLocalProductDescription; }
    int ERPMaterial() const { return FERPMaterial; }
    int ERPMaterial4() const { return FERPMaterial4; }
    // Item codes priced through the price matrix.
    const QString& ITEMID() const { return FITEMID; }
    const QString& ITEMID2() const { return FITEMID2; }
    const QString& ITEMID3() const { return FITEMID3; }
    const QString& ITEMID4() const { return FITEMID4; }
    uint8_t Flags() const { return FFlags; }
    bool IsEnabled() const { return (FFlags & lpcEnabled) != 0; }
    bool IsDefault() const { return (FFlags & lpcDefault) != 0; }
    // True until the start-up service says otherwise.
    bool Active() const { return FActive.load(std::memory_order_acquire); }
    void SetActive(bool AValue) { FActive.store(AValue, std::memory_order_release); }
    // Offered to the customer: enabled and active.
    bool Usable() const { return IsEnabled() && Active(); }

    // The names of the product and of the chosen options, each said once (the paper size by its caption,
    // less what the product's name says), then "<n> pág." for a product whose page count varies and is
    // never a single page: the code's count, or ANumberOfPages (the work's) for a code sold at any count.
    QString GetLocalProductDescriptionFromFields(int ANumberOfPages = 0);
    // The same with the paper sizes of APaperSizes named in place of the code's own (a line of prints of
    // several sizes).
    QString GetLocalProductDescriptionFromFields(int ANumberOfPages,
                                                 const std::vector<const TProductPaperSize*>& APaperSizes);

    // The price of AQuantity units of this code, the code's own item plus each line of BOMLines that
    // applies to it, grown for a large-format AProduct (flag $40) whose paper is more than 1.15 times as
    // wide as the product. AProduct is the code's product and must be given.
    TCurrency GetPrice(int AQuantity, TProduct* AProduct, const TPriceItemList* APrices,
                       const std::vector<TBOM*>& BOMLines);
    // What the price computation reads of the code, its paper size and AProduct (which must be given): a
    // plain copy that another thread can price on its own.
    TPriceCode PriceCode(TProduct* AProduct);

private:
    int FProduct = 0;
    int FCover = 0;
    int FColor = 0;
    int FCanvasFrame = 0;
    int FFold = 0;
    TProxy<TProductPaperSize> FPaperSize;
    int FOptionA = 0;
    int FPaperSurface = 0;
    int FNumberOfPages = 0;
    int FSequenceNumber = 0;
    QString FLocalProductCode;
    QString FLocalProductDescription;
    int FERPMaterial = 0;
    int FERPMaterial4 = 0;
    QString FITEMID;
    QString FITEMID2;
    QString FITEMID3;
    QString FITEMID4;
    uint8_t FFlags = 0;
    std::atomic<bool> FActive{true};
};

// One bill-of-materials row: the materials it adds apply to the codes whose values equal its non-zero
// columns.
class TBOM : public TCustomEntity {
public:
    enum : int { bomPrice = 1, bomVisible = 2, bomOption = 4 };

    void Read(TDataSet& ADataSet) override;
    int Product() const { return FProduct; }
    int PaperSize() const { return FPaperSize; }
    int Cover() const { return FCover; }
    int Color() const { return FColor; }
    int CanvasFrame() const { return FCanvasFrame; }
    int Fold() const { return FFold; }
    int OptionA() const { return FOptionA; }
    int PaperSurface() const { return FPaperSurface; }
    int NumberOfPages() const { return FNumberOfPages; }
    int ERPMaterial() const { return FERPMaterial; }
    const QString& ITEMID() const { return FITEMID; }
    int Flags() const { return FFlags; }
    // The row's option columns, as a code's options are matched against them.
    TPriceOptions Options() const;

private:
    int FProduct = 0;
    int FPaperSize = 0;
    int FCover = 0;
    int FColor = 0;
    int FCanvasFrame = 0;
    int FFold = 0;
    int FOptionA = 0;
    int FPaperSurface = 0;
    int FNumberOfPages = 0;
    int FERPMaterial = 0;
    QString FITEMID;
    int FFlags = 0;
};

// The bill-of-materials lines as the price computation reads them.
std::vector<TPriceBOMLine> PriceBOMLines(const std::vector<TBOM*>& ALines);

// --- Which code sells a choice ---------------------------------------------------------------------------
//
// A customer's choice of a product is a TPriceOptions: the row IDs of the chosen paper size, cover, colour,
// canvas frame, fold, option A and paper surface (0 for none) and the page count (0 for a product ordered
// without one, as prints are). The product frame, the options page, the order, the bill and the price table
// all find their code here, so that they all price and order the same one.

// The options a code is chosen by, in the order of the product frame's lists.
enum class TCodeOption : int { PaperSize, Cover, Color, CanvasFrame, Fold, PaperSurface, NumberOfPages, OptionA };
constexpr int CodeOptionCount = 8;
// A set of options (bit 1 << option).
using TCodeOptions = unsigned;
constexpr TCodeOptions CodeOptionBit(TCodeOption AOption) { return 1u << static_cast<int>(AOption); }

// The value of an option in a choice.
int ChoiceValue(const TPriceOptions& AChoice, TCodeOption AOption);
void SetChoiceValue(TPriceOptions& AChoice, TCodeOption AOption, int AValue);
// The value a code has for an option: the row ID of the entity it names, 0 when it names none or one the
// catalogue lacks; for the page count, its count (0: sold at any count).
int CodeValue(TLocalProductCode& ACode, TCodeOption AOption);
// The options AChoice makes no choice of (value 0).
TCodeOptions UnchosenOptions(const TPriceOptions& AChoice);
// A code's values as a choice (its product included).
TPriceOptions CodeChoice(TLocalProductCode& ACode);
// Whether ACode sells AChoice: every option but those of AOpen has the choice's value (none meets none
// only), and the code's page count is 0 or the choice's.
bool CodeSells(TLocalProductCode& ACode, const TPriceOptions& AChoice, TCodeOptions AOpen = 0);
// The first of ACodes (a product's codes, in their order) that sells AChoice; nullptr when none does.
TLocalProductCode* FindLocalProductCode(const std::vector<TLocalProductCode*>& ACodes, const TPriceOptions& AChoice);
// The item codes whose prices the price of ACode reads, for AProduct (the code's) with its bill of
// materials ABOM: the code's own ITEMID to ITEMID4, then the items of the rows that apply to it; each once.
QStringList CodePriceItems(TLocalProductCode& ACode, TProduct* AProduct, const std::vector<TBOM*>& ABOM);

// TPriceItem, one line of the price matrix, is declared with the price computation in core/HTTPUtils.h,
// which the catalogue's prices use.

}  // namespace brv
