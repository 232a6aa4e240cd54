// What the customisation step decides: the choices offered for the ordered product (paper size, cover,
// canvas frame, colour, fold, option, paper, surface, paper-and-surface pair, quantity), the price shown for
// the current choices, the check of the choices, and on OK the choices written into the order's product work,
// the retail code they select, the price of the work, the optional product and the gift box.
//
// The catalogue data the page needs for its prices (the product's codes, its bill of materials and a price
// matrix for their items) is loaded once per product and kept. The model asks the chain for nothing itself:
// it names the items whose prices it lacks, and whoever shows it asks for them and hands the answer back (the
// page does so off the window's thread).
//
// Main thread only.
#pragma once

#include "checkout/Order.Services.h"
#include "catalog/Products.LocalProductCodes.h"
#include "core/Prices.h"
#include "rtl/Exceptions.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace brv {

class TBOM;
class TCustomAlbumWork;
class TCustomEntity;
class TCustomOrderView;
class TERPMaterial;
class TLeafletFold;
class TLocalProductCode;
class TOrder;
class TProduct;
class TProductCanvasFrame;
class TProductColor;
class TProductCover;
class TProductOption;
class TProductPaperSize;
class TProductPaperSurface;
class TServicePrintWork;

// A failed check whose message is shown to the customer.
BRV_DECLARE_EXCEPTION(EValidateError, Exception)

// One list of choices: entries with their display texts, the selected one, and whether it is shown and
// can be changed.
struct TChoiceList {
    struct TEntry {
        QString Text;
        TCustomEntity* Entity = nullptr;
    };
    std::vector<TEntry> Items;
    int Selected = -1;
    // A code that fits the work's other choices has no value for this list: no selection is a valid choice.
    bool NoneAllowed = false;
    bool Visible = false;
    bool Enabled = false;

    TCustomEntity* Selection() const {
        return Selected >= 0 ? Items[static_cast<size_t>(Selected)].Entity : nullptr;
    }
    // Selects the entry of the entity; none when it is not listed (or nil).
    void Select(const TCustomEntity* AEntity);
    int Count() const { return static_cast<int>(Items.size()); }
    // Adds the entity once.
    void Add(TCustomEntity* AEntity);
};

// The ERP material of a code or a bill-of-materials row that is priced into an order; raises when the
// catalogue lacks it.
TERPMaterial& OrderedMaterial(int AERPMaterial);
// The price of AQuantity units of the material's item; raises when the prices hold no tier for it: a price
// that cannot be found is never taken as 0.
TCurrency MaterialItemPrice(const TERPMaterial& AMaterial, int AQuantity, const TPriceItemList& APrices);

// What the order charges for a price of the price list: the price itself where prices include tax, else the
// price without its tax of ATaxType percent, rounded to the currency's decimals (halves to even).
TCurrency ChargedPrice(TCurrency AGross, bool ATaxIncluded, double ATaxType);
// The materials a work of ACode is charged for, as its bill breaks it down: the code's own material, then that
// of each of ARows (the bill-of-materials rows that apply to the work) whose flags hold Price; by ID, and as
// entities (which raises when the catalogue lacks one).
std::vector<int> ChargedMaterialIDs(const TLocalProductCode& ACode, const std::vector<TBOM*>& ARows);
std::vector<TERPMaterial*> ChargedMaterials(const TLocalProductCode& ACode, const std::vector<TBOM*>& ARows);
// What the order charges for AQuantity units of a material (ChargedPrice of its price): the work is charged
// the sum over its materials, so that the rows of its bill add up to its line.
TCurrency ChargedMaterialPrice(const TERPMaterial& AMaterial, int AQuantity, const TPriceItemList& APrices,
                               bool ATaxIncluded, double ATaxType);

// The choice a work makes of its product's options, as its codes are found by: the row IDs of its entities
// and its paper surface (0 for none), and its page count (0 for a prints product, whose prints are sold
// whatever their number).
TPriceOptions WorkChoice(TCustomAlbumWork& AWork);
// Whether a bill-of-materials row applies to the work: each of its columns is 0 or the work's value.
bool BOMRowApplies(const TBOM& ARow, TCustomAlbumWork& AWork);

class TOrderCustomize {
public:
    // The lists, in the order the page shows their rows.
    enum TList {
        lsPaperSizes,
        lsCovers,
        lsCanvasFrames,
        lsColors,
        lsFolds,
        lsOptions,
        lsPapers,
        lsSurfaces,
        lsPaperSurfaces,
        lsCount
    };

    TOrderCustomize();
    ~TOrderCustomize();

    // Loads an order: the product work's choices, the product's catalogue data, the lists and the quantity.
    // Raises when the order has no work on a designed product. The product's prices are then still to be
    // asked for (ProductPriceItems) when the product is another one or its prices never came.
    void SetOrder(TOrder* AOrder);
    // The comma-separated item codes whose prices the loaded product still needs (for GetPriceMatrix), or
    // nothing once they are in.
    std::optional<QString> ProductPriceItems() const;
    // The answer for ProductPriceItems: the product's price matrix.
    void TakeProductPrices(TPriceItemList APrices);
    TOrder* Order() const { return FOrder; }
    TCustomAlbumWork* Work() const { return FWork; }
    TProduct* Product() const { return FProduct; }

    TChoiceList& List(TList AList) { return FLists[AList]; }
    const TChoiceList& List(TList AList) const { return FLists[AList]; }

    int Quantity() const { return FQuantityValue; }
    // The value of the quantity field (the field keeps it within the product's limits).
    void SetQuantity(int AValue);
    int QuantityMin() const;
    int QuantityMax() const;
    // The product's step; 0 counts as 1.
    int QuantityMul() const;
    bool QuantityEnabled() const { return FQuantityEnabled; }
    // The quantity buttons after the field has moved by one step: up lowers to a multiple of the step, down
    // raises a value between two multiples to the next one.
    static int QuantityUp(int AValue, int AMul);
    static int QuantityDown(int AValue, int AMul);

    // A paper was chosen: the surfaces list offers those sold with it. A surface was chosen: the only paper
    // sold with it is taken.
    void PapersChanged();
    void SurfacesChanged();
    // The row ID of the chosen paper-and-surface pair, 0 for none.
    int CurrentPaperSurface() const;

    // The price shown for the current choices; nothing when it cannot be computed. With AMissing, the items
    // of the price whose tiers the matrix lacks are listed there first, and while there are any nothing is
    // computed: their prices are to be asked for (GetPriceMatrix into a copy of PriceMatrix) and handed back
    // with TakePriceMatrix. Without it the price is computed from the tiers there are.
    std::optional<TCurrency> DisplayedPrice(TStringList* AMissing = nullptr);
    // The matrix with the tiers asked for DisplayedPrice added.
    void TakePriceMatrix(TPriceItemList APrices) { FPriceMatrix = std::move(APrices); }

    // The checks of OK, in order; each failure shows its message. False when a choice is not allowed.
    bool Check();
    // A photo book whose paper size, cover, canvas frame or fold was changed: the host takes each change
    // (and ends the checkout). True when anything was handed over. Without a host only the answer is given.
    bool HandAlbumChanges(TCustomOrderView* AHost);
    // Writes the choices into the work and its frame works.
    void ApplyChoices();
    // Offers an optional product when no option is chosen; false when the dialog was closed without an
    // answer.
    bool OfferOption();
    // The items PriceWork prices whose tiers the matrix lacks: to be asked for (GetPriceMatrix into a copy of
    // PriceMatrix) and handed back with TakePriceMatrix before it.
    TStringList WorkPricesMissing() const;
    // Resolves the code of the work's choices and prices the work; raises "Este producto no existe para esta
    // selección, ..." or "Este producto no está disponible".
    void PriceWork();
    // Offers the product's gift boxes; false when the dialog was closed without an answer. ABox is the chosen
    // material, nil for none.
    bool OfferGiftbox(TERPMaterial*& ABox);
    // The order's gift-box line (its first product-sale work) for the box: added, updated or removed.
    void SetGiftboxLine(TERPMaterial* ABox);

    TLocalProductCode* LocalProductCode() const { return FLocalProductCode; }
    const TPriceItemList& PriceMatrix() const { return FPriceMatrix; }
    bool IsPrintProduct() const;
    // The work's page count that codes and bill-of-materials rows are matched on: prints have none, as on
    // the bill.
    int CodePages() const;
    // Money rounded to the currency's decimals, halves to even.
    static TCurrency RoundToCurrency(double AValue);

private:
    void LoadProduct(TProduct* AProduct);
    // The option a list chooses (the paper surface for the three paper lists).
    static TCodeOption ListOption(TList AList);
    // Whether a code agrees with the work's choices other than AList's (the page count included).
    bool Fits(TLocalProductCode& ACode, TList AList) const;
    void FillLists();
    void FillPaperSurfaceLists();
    // The surfaces sold with the chosen paper; ACurrent chosen when it is one of them.
    void FillSurfaces(const TCustomEntity* ACurrent);
    void UpdateVisibility();
    // The choice the lists make; AOpen receives the options a list leaves open (no choice where none is no
    // valid one).
    TPriceOptions ListsChoice(TCodeOptions& AOpen) const;
    // A print of the work, the code that sells it and the copies it is ordered in.
    struct TPrintSale {
        TServicePrintWork* Print;
        TLocalProductCode* Code;  // nullptr when none sells it
        int Quantity;
    };
    // The one rule of the prints' prices: each print of a prints product is sold by the first code that sells
    // AChoice at the print's own paper size (AOpen: options the choice leaves open), for its own copies, or
    // for the quantity field's value when the work is a single print. None for another product.
    std::vector<TPrintSale> PrintSales(TPriceOptions AChoice, TCodeOptions AOpen = 0) const;
    // The bill-of-materials rows of the product that apply to the work.
    std::vector<TBOM*> WorkRows() const;
    // ACode when it may be ordered; raises "Este producto no existe para esta selección, ..." without one, "Este
    // producto no está disponible" for one not offered.
    static TLocalProductCode& SellingCode(TLocalProductCode* ACode);
    // Whether the matrix lacks tiers of AItems, which are then listed in AMissing (when given).
    bool PricesMissing(const QStringList& AItems, TStringList* AMissing) const;
    // The price of AQuantity units of ACode as the price list sells it (the matrix's amounts, tax
    // included); an item that has no price raises.
    TCurrency CodePrice(TLocalProductCode& ACode, int AQuantity);
    // The check of one entity list; ACurrent takes the selection.
    template <class T>
    bool CheckChoice(TList AList, T*& ACurrent, T* AWorkValue, bool AAsk, int AQuestionText,
                     const QString& AQuestion);

    TOrder* FOrder = nullptr;
    TCustomAlbumWork* FWork = nullptr;
    TProduct* FProduct = nullptr;
    std::vector<TLocalProductCode*> FLocalProductCodes;
    std::vector<TBOM*> FBOM;
    TPriceItemList FPriceMatrix;
    // The product's item codes, and whether their prices are still to come.
    QString FProductItems;
    bool FProductPricesDue = false;
    std::vector<TProductPaperSurface*> FSoldPairs;
    std::array<TChoiceList, lsCount> FLists;

    TProductPaperSize* FPaperSize = nullptr;
    TProductCover* FCover = nullptr;
    TProductColor* FColor = nullptr;
    TProductCanvasFrame* FCanvasFrame = nullptr;
    TLeafletFold* FFold = nullptr;
    int FPaperSurface = 0;
    TProductOption* FOptionA = nullptr;
    int FNumberOfPages = 0;
    int FQuantity = 0;
    int FQuantityValue = 1;
    bool FQuantityEnabled = false;
    TLocalProductCode* FLocalProductCode = nullptr;
};

}  // namespace brv
