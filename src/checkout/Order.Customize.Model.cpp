/*
 * Keeps the choices a product can be ordered with, quotes a price for them and writes them back to
 * the order. SetOrder copies the work's values into fields and fills the lists from the product's
 * local codes; the items ProductPriceItems names must be priced and handed to TakeProductPrices
 * before prices can be found. DisplayedPrice quotes what the lists show without changing the work.
 * Check moves the selections into the fields, ApplyChoices writes them to the work, and PriceWork
 * reads them back from the work to find its code, so they have to run in that order.
 */
#include "checkout/Order.Customize.Model.h"

#include "catalog/Entities.ERP.h"
#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.LocalProductCodes.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.PaperSurfaces.h"
#include "catalog/Products.h"
#include "checkout/CustomOrder.View.h"
#include "checkout/Order.Giftbox.View.h"
#include "checkout/Order.Option.View.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "rtl/Math.h"
#include "rtl/Threads.h"
#include "skin/Message.h"
#include "skin/YesMessage.h"
#include "zuvo/Order.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace brv {

namespace {

constexpr int PrintProductFlag = 0x40;

// A paper size is tested first because its caption comes from GetPaperSizeCaption, whatever other
// interface it has. An entity of neither kind gives an empty text, which FillLists relies on to
// drop a lone cover without a name.
QString DisplayText(TCustomEntity* AEntity) {
    if (auto* paperSize = dynamic_cast<TProductPaperSize*>(AEntity)) {
        return GetPaperSizeCaption(paperSize);
    }
    if (auto* named = dynamic_cast<IEntityStringResource*>(AEntity)) {
        return named->GetDisplayText();
    }
    return QString();
}

// An absent entity becomes 0, the value the code matching reads as "no such option" or "not chosen
// yet".
int IDOf(const TCustomEntity* AEntity) {
    return AEntity != nullptr ? AEntity->ID() : 0;
}

bool AskYesNo(const QString& AQuestion) {
    TMessageDlg dialog;
    // Plain text keeps a question that holds characters such as < or & from being read as markup.
    dialog.MessageLbl()->setTextFormat(Qt::PlainText);
    dialog.MessageLbl()->setText(AQuestion);
    return Dialogs().Execute(dialog) == mrYes;
}

}  // namespace

// Selected is reset first, so an entity that is null or not in the list leaves the list without a
// selection instead of with the old one. Entities are compared by pointer, not by ID.
void TChoiceList::Select(const TCustomEntity* AEntity) {
    Selected = -1;
    if (AEntity == nullptr) {
        return;
    }
    for (size_t i = 0; i < Items.size(); ++i) {
        if (Items[i].Entity == AEntity) {
            Selected = static_cast<int>(i);
            return;
        }
    }
}

// Several codes often share one size or cover, so an entity already in the list is skipped; null
// is skipped too, which lets callers pass a pair's missing paper or surface unchecked.
void TChoiceList::Add(TCustomEntity* AEntity) {
    if (AEntity == nullptr || std::any_of(Items.begin(), Items.end(), [AEntity](const TEntry& AEntry) {
            return AEntry.Entity == AEntity;
        })) {
        return;
    }
    Items.push_back({DisplayText(AEntity), AEntity});
}

// Turns a missing material into an exception, so callers get a reference and need no null check.
// The material still belongs to the catalogue.
TERPMaterial& OrderedMaterial(int AERPMaterial) {
    TERPMaterial* material = CatalogueManager->Find<TERPMaterial>(AERPMaterial);
    if (material == nullptr) {
        throw Exception(Format(QStringLiteral("No se encuentra el material %d en el catálogo."), {AERPMaterial}));
    }
    return *material;
}

// A missing price throws, while a price of 0 that is in the list is returned as it is: the test is
// on the optional, not on the amount.
TCurrency MaterialItemPrice(const TERPMaterial& AMaterial, int AQuantity, const TPriceItemList& APrices) {
    const std::optional<TCurrency> price = FindItemPrice(AMaterial.ITEMID(), AQuantity, &APrices);
    if (!price) {
        throw Exception(Format(QStringLiteral("No hay precio para %s (%s)."), {AMaterial.ITEMNAME(), AMaterial.ITEMID()}));
    }
    return *price;
}

TOrderCustomize::TOrderCustomize() = default;
TOrderCustomize::~TOrderCustomize() = default;

// Reads the work as it stands, not the lists or the fields of TOrderCustomize. Choices the
// customer has just made show up here only after they were set on the work, which is why
// ApplyChoices has to precede PriceWork.
TPriceOptions WorkChoice(TCustomAlbumWork& AWork) {
    TPriceOptions choice;
    TProduct* product = AWork.Product();
    choice.Product = IDOf(product);
    choice.PaperSize = IDOf(AWork.PaperSize());
    choice.Cover = IDOf(AWork.Cover());
    choice.Color = IDOf(AWork.Color());
    choice.CanvasFrame = IDOf(AWork.CanvasFrame());
    choice.Fold = IDOf(AWork.Fold());
    choice.OptionA = IDOf(AWork.OptionA());
    choice.PaperSurface = AWork.PaperSurface();
    // Prints are sold by the print, whatever the number of their pages.
    const bool prints = product != nullptr && (product->Flags() & PrintProductFlag) != 0;
    choice.NumberOfPages = prints ? 0 : AWork.NumberOfPages();
    return choice;
}

// Matches the row against the work's stored values, so the rows that apply can change once new
// choices are applied.
bool BOMRowApplies(const TBOM& ARow, TCustomAlbumWork& AWork) {
    return BOMLineApplies(ARow.Options(), WorkChoice(AWork));
}

bool TOrderCustomize::IsPrintProduct() const {
    return FProduct != nullptr && (FProduct->Flags() & PrintProductFlag) != 0;
}

// Gives 0 pages for prints, as WorkChoice does; the two must agree, or the price shown and the
// code ordered would be looked up with different page counts.
int TOrderCustomize::CodePages() const {
    return IsPrintProduct() || FWork == nullptr ? 0 : FWork->NumberOfPages();
}

// The fallbacks here and in QuantityMax (1 and 99999) serve while no product is loaded.
int TOrderCustomize::QuantityMin() const {
    return FProduct != nullptr ? FProduct->QuantityMin() : 1;
}

int TOrderCustomize::QuantityMax() const {
    return FProduct != nullptr ? FProduct->QuantityMax() : 99999;
}

// A step of 0 or less counts as 1, which keeps the remainder taken in Check from dividing by zero.
int TOrderCustomize::QuantityMul() const {
    const int mul = FProduct != nullptr ? FProduct->QuantityMul() : 1;
    return mul > 0 ? mul : 1;
}

// Stores the value unchecked, so the field may hold one outside the limits while the customer
// types; Check corrects and reports it.
void TOrderCustomize::SetQuantity(int AValue) {
    FQuantityValue = AValue;
}

// Gives the multiple of AMul at or below a positive AValue: 12 with a step of 5 gives 12 - 2 = 10,
// and 10 stays 10. A step of 0 or less counts as 1 and leaves the value alone.
int TOrderCustomize::QuantityUp(int AValue, int AMul) {
    const int m = AMul > 0 ? AMul : 1;
    return AValue - AValue % m;
}

// Gives the multiple at or above a positive AValue: 12 with a step of 5 gives 12 + 5 - 2 = 15. The
// test for a remainder is needed because 10 would otherwise become 15.
int TOrderCustomize::QuantityDown(int AValue, int AMul) {
    const int m = AMul > 0 ? AMul : 1;
    return AValue % m != 0 ? AValue + m - AValue % m : AValue;
}

// --- Loading -----------------------------------------------------------------------------------------------

void TOrderCustomize::SetOrder(TOrder* AOrder) {
    // The lists are filled again further down, but the checks in between can throw; clearing them
    // here keeps entries of the former order from staying behind in that case.
    if (AOrder != FOrder) {
        for (TChoiceList& list : FLists) {
            list = TChoiceList();
        }
        FQuantityValue = 1;
    }
    FOrder = AOrder;
    FWork = nullptr;
    if (AOrder != nullptr) {
        // The first album work of the order is the one customized; later ones are passed over. A
        // null order leaves FWork null and ends in the exception below.
        for (int i = 0; i < AOrder->Works().Count() && FWork == nullptr; ++i) {
            FWork = dynamic_cast<TCustomAlbumWork*>(AOrder->Works().Get(i));
        }
    }
    if (FWork == nullptr || FWork->Product() == nullptr) {
        throw Exception(QStringLiteral("El pedido no tiene ningún producto que personalizar"));
    }
    // These copies are what the customer's choices are written to first. Check and
    // HandAlbumChanges compare them with the work's own values to see what changed, so they must
    // start out equal.
    FPaperSize = FWork->PaperSize();
    FCover = FWork->Cover();
    FColor = FWork->Color();
    FCanvasFrame = FWork->CanvasFrame();
    FFold = FWork->Fold();
    FOptionA = FWork->OptionA();
    FPaperSurface = FWork->PaperSurface();
    FNumberOfPages = FWork->NumberOfPages();
    // The same product keeps its codes and prices when the order is set again, unless its prices
    // never arrived; then it is loaded anew so that they are asked for once more.
    if (FWork->Product() != FProduct || FProductPricesDue) {
        LoadProduct(FWork->Product());
    }
    // std::clamp is undefined when the upper limit is below the lower one, so a maximum under the
    // minimum is raised to it: limits of 10 and 0 clamp to 10.
    FQuantity = std::clamp(FWork->Quantity(), FProduct->QuantityMin(),
                           std::max(FProduct->QuantityMin(), FProduct->QuantityMax()));
    // Filling comes after the fields and the product are set, since the lists depend on both, and
    // before UpdateVisibility, which counts the entries.
    FillLists();
    // The field keeps the work's quantity within its limits.
    FQuantityValue = std::clamp(FWork->Quantity(), QuantityMin(), std::max(QuantityMin(), QuantityMax()));
    UpdateVisibility();
}

// Empties the old product's data before fetching, so a failure halfway cannot leave its prices
// beside the new product. Ends with the list of item codes whose prices are due.
void TOrderCustomize::LoadProduct(TProduct* AProduct) {
    FBOM.clear();
    FPriceMatrix.clear();
    FLocalProductCodes.clear();
    FProduct = AProduct;
    FLocalProductCodes = AProduct->LocalProductCodes();
    FBOM = CatalogueManager->List<TBOM>(QStringLiteral("Product=?"), {AProduct->ID()});
    std::vector<int> materials;
    // Collects an ID once, and only if it is not 0 and the catalogue knows it. The loop that
    // builds the item codes counts on this when it dereferences the lookup without a check.
    const auto gather = [&materials](int AID) {
        if (AID != 0 && std::find(materials.begin(), materials.end(), AID) == materials.end() &&
            CatalogueManager->Find<TERPMaterial>(AID) != nullptr) {
            materials.push_back(AID);
        }
    };
    for (const TLocalProductCode* code : FLocalProductCodes) {
        gather(code->ERPMaterial());
        gather(code->ERPMaterial4());
    }
    for (const TBOM* row : FBOM) {
        gather(row->ERPMaterial());
    }
    // The related materials are what OfferGiftbox offers later, so their prices are fetched
    // together with the product's.
    for (TRelatedMaterial* related :
         CatalogueManager->List<TRelatedMaterial>(QStringLiteral("Product=?"), {AProduct->ID()})) {
        if (TERPMaterial* material = related->ERPMaterial()) {
            gather(material->ID());
        }
    }
    QStringList codes;
    for (int id : materials) {
        codes << CatalogueManager->Find<TERPMaterial>(id)->ITEMID();
    }
    // The codes are joined with commas and no spaces: "A1" and "B2" become "A1,B2".
    FProductItems = codes.join(QLatin1Char(','));
    // Without items there is nothing to ask for.
    FProductPricesDue = !codes.isEmpty();
}

// No value means there is nothing to fetch, either because the prices were taken or because the
// product has no items. The answer stays the same until TakeProductPrices is called, so a failed
// fetch can be tried again.
std::optional<QString> TOrderCustomize::ProductPriceItems() const {
    return FProductPricesDue ? std::optional<QString>(FProductItems) : std::nullopt;
}

// Replaces the prices held, rather than adding to them, and marks them as no longer due.
void TOrderCustomize::TakeProductPrices(TPriceItemList APrices) {
    FPriceMatrix = std::move(APrices);
    FProductPricesDue = false;
}

// Papers, surfaces and their pairs are three lists over a single option of the code, so they share
// the default.
TCodeOption TOrderCustomize::ListOption(TList AList) {
    switch (AList) {
        case lsPaperSizes: return TCodeOption::PaperSize;
        case lsCovers: return TCodeOption::Cover;
        case lsCanvasFrames: return TCodeOption::CanvasFrame;
        case lsColors: return TCodeOption::Color;
        case lsFolds: return TCodeOption::Fold;
        case lsOptions: return TCodeOption::OptionA;
        default: return TCodeOption::PaperSurface;
    }
}

bool TOrderCustomize::Fits(TLocalProductCode& ACode, TList AList) const {
    // The work's values; 0 is a choice not made yet (the paper surface, which the wizard may not ask
    // for), which every code fits.
    TPriceOptions work;
    work.PaperSize = IDOf(FPaperSize);
    work.Cover = IDOf(FCover);
    work.CanvasFrame = IDOf(FCanvasFrame);
    work.Color = IDOf(FWork->Color());
    work.Fold = IDOf(FFold);
    work.OptionA = IDOf(FOptionA);
    work.PaperSurface = FPaperSurface;
    work.NumberOfPages = CodePages();
    // The option of the list being filled is left open, otherwise a list would offer nothing but
    // the current choice. With size 3 and cover 5 chosen, the covers are those of codes for size 3
    // with whatever cover, and the sizes those of codes for cover 5.
    return CodeSells(ACode, work, CodeOptionBit(ListOption(AList)) | UnchosenOptions(work));
}

// Rebuilds the lists from the codes, the fields and the work. The paper and surface lists come
// last and are built apart, because one code value stands for two lists there.
void TOrderCustomize::FillLists() {
    // Relies on the order of the enumerators: the lists from lsPaperSizes to lsOptions are reset
    // here, those for papers and surfaces in FillPaperSurfaceLists.
    for (int i = lsPaperSizes; i <= lsOptions; ++i) {
        FLists[static_cast<size_t>(i)] = TChoiceList();
    }
    // A list offers the entities of the codes that are offered to the customer and fit the work's other
    // choices, and the current choice even from a code that is neither. When such a code has no value for
    // the list, none is a valid choice; a list whose one entry is the only valid choice has it selected.
    const auto walk = [this](TList AList, TCustomEntity* ACurrent, auto AEntityOf, auto AOffered) {
        TChoiceList& list = FLists[AList];
        for (TLocalProductCode* code : FLocalProductCodes) {
            const bool offered = AOffered(code) && Fits(*code, AList);
            TCustomEntity* entity = AEntityOf(code);
            if (entity == nullptr) {
                // Only a code that is offered can make "none" valid. A withdrawn code without,
                // say, a fold must not let the customer leave the fold open.
                list.NoneAllowed = list.NoneAllowed || offered;
            } else if (offered || entity == ACurrent) {
                list.Add(entity);
            }
        }
        list.Select(ACurrent);
        // With one fold in the list and no code sold without a fold, that fold is selected; if
        // some offered code has no fold, the list stays unselected, as both are possible.
        if (list.Selected < 0 && !list.NoneAllowed && list.Count() == 1) {
            list.Selected = 0;
        }
    };
    const auto usable = [](const TLocalProductCode* ACode) { return ACode->Usable(); };
    walk(
        lsPaperSizes, FPaperSize,
        [](TLocalProductCode* ACode) -> TCustomEntity* { return ACode->PaperSize(); }, usable);
    walk(
        lsCovers, FCover,
        [this](TLocalProductCode* ACode) -> TCustomEntity* {
            TProductCover* cover = CatalogueManager->Find<TProductCover>(ACode->Cover());
            // A cover flagged cfNone is reported as null while EnableCover0 is off, so it makes
            // "none" valid instead of becoming an entry. The work's own cover is exempt, or the
            // list could not show the current choice.
            if (cover != nullptr && (cover->Flags() & TProductCover::cfNone) != 0 && !EnableCover0 &&
                cover != FWork->Cover()) {
                return nullptr;
            }
            return cover;
        },
        usable);
    TChoiceList& covers = FLists[lsCovers];
    // A single cover without a text would be an empty line to choose from. Resetting the list
    // makes its count 0, so CheckChoice skips it and the work's cover stays as it is.
    if (covers.Count() == 1 && covers.Items.front().Text.isEmpty()) {
        covers = TChoiceList();
    }
    walk(
        lsColors, FWork->Color(),
        [](TLocalProductCode* ACode) -> TCustomEntity* {
            return CatalogueManager->Find<TProductColor>(ACode->Color());
        },
        usable);
    // The list was built around the work's stored colour, which Fits uses as well; a different
    // colour held in FColor moves the selection only.
    if (FColor != FWork->Color()) {
        FLists[lsColors].Select(FColor);
    }
    walk(
        lsCanvasFrames, FCanvasFrame,
        [](TLocalProductCode* ACode) -> TCustomEntity* {
            return CatalogueManager->Find<TProductCanvasFrame>(ACode->CanvasFrame());
        },
        usable);
    walk(
        lsFolds, FFold,
        [](TLocalProductCode* ACode) -> TCustomEntity* {
            return CatalogueManager->Find<TLeafletFold>(ACode->Fold());
        },
        usable);
    // Options have a test of their own: a code counts as offered when it is enabled or active,
    // where the other lists ask for Usable.
    walk(
        lsOptions, FOptionA,
        [](TLocalProductCode* ACode) -> TCustomEntity* {
            return CatalogueManager->Find<TProductOption>(ACode->OptionA());
        },
        [](const TLocalProductCode* ACode) { return ACode->IsEnabled() || ACode->Active(); });
    FillPaperSurfaceLists();
}

// Splits the pairs the product is sold in. A pair with neither a paper nor a surface is an entry
// of its own in the list of pairs; the others feed the separate lists of papers and surfaces,
// which CurrentPaperSurface joins again.
void TOrderCustomize::FillPaperSurfaceLists() {
    TChoiceList& papers = FLists[lsPapers];
    TChoiceList& pairs = FLists[lsPaperSurfaces];
    papers = TChoiceList();
    pairs = TChoiceList();
    // The pairs sold: those of the codes offered that fit the work's other choices, and the work's own.
    FSoldPairs.clear();
    for (TLocalProductCode* code : FLocalProductCodes) {
        // A code with the work's own pair gets past both tests, so the current choice stays in the
        // lists even if it is no longer offered or does not fit.
        if ((!code->Usable() || !Fits(*code, lsPaperSurfaces)) && code->PaperSurface() != FPaperSurface) {
            continue;
        }
        TProductPaperSurface* pair = CatalogueManager->Find<TProductPaperSurface>(code->PaperSurface());
        if (pair != nullptr && std::find(FSoldPairs.begin(), FSoldPairs.end(), pair) == FSoldPairs.end()) {
            FSoldPairs.push_back(pair);
        }
    }
    for (TProductPaperSurface* pair : FSoldPairs) {
        if (pair->Paper() == nullptr && pair->Surface() == nullptr) {
            pairs.Add(pair);
        } else {
            // A pair may have a surface but no paper; Add ignores the null then.
            papers.Add(pair->Paper());
        }
    }
    TProductPaperSurface* current = CatalogueManager->Find<TProductPaperSurface>(FPaperSurface);
    if (current != nullptr) {
        if (current->Paper() == nullptr && current->Surface() == nullptr) {
            pairs.Select(current);
        } else {
            papers.Select(current->Paper());
        }
    }
    // A lone entry is taken as chosen even if the work has no pair yet, since Check refuses these
    // lists without a selection.
    for (TChoiceList* list : {&papers, &pairs}) {
        if (list->Count() == 1) {
            list->Selected = 0;
        }
    }
    // Has to follow the selection of the paper, because the surfaces are narrowed to those sold
    // with it.
    FillSurfaces(current != nullptr ? current->Surface() : nullptr);
}

// Needs FSoldPairs and the paper's selection to be up to date. For the pairs matt/A, matt/B and
// gloss/A (paper/surface), choosing gloss leaves surface A alone, which is then selected.
void TOrderCustomize::FillSurfaces(const TCustomEntity* ACurrent) {
    // Only the surfaces sold with the chosen paper (with every paper while none is chosen).
    TChoiceList& surfaces = FLists[lsSurfaces];
    const TCustomEntity* paper = FLists[lsPapers].Selection();
    surfaces.Items.clear();
    for (TProductPaperSurface* pair : FSoldPairs) {
        if ((pair->Paper() != nullptr || pair->Surface() != nullptr) && (paper == nullptr || pair->Paper() == paper)) {
            surfaces.Add(pair->Surface());
        }
    }
    // ACurrent is dropped from the selection when it is not sold with the paper; the list then has
    // no choice unless one entry is left.
    surfaces.Select(ACurrent);
    if (surfaces.Count() == 1) {
        surfaces.Selected = 0;
    }
    // Set here as well as in UpdateVisibility, because PapersChanged and SurfacesChanged refill
    // this list without going through that method.
    surfaces.Visible = surfaces.Count() >= 1;
    surfaces.Enabled = surfaces.Count() > 1;
}

// Derives what is shown and what can be changed from the number of entries. Sizes, canvas frames
// and folds are shown but not enabled, however many there are, and sizes are hidden for prints.
// Call it after the lists are filled.
void TOrderCustomize::UpdateVisibility() {
    const auto set = [this](TList AList, bool AVisible, bool AEnabled) {
        FLists[AList].Visible = AVisible;
        FLists[AList].Enabled = AEnabled;
    };
    const auto count = [this](TList AList) { return FLists[AList].Count(); };
    set(lsPaperSizes, count(lsPaperSizes) >= 1 && !IsPrintProduct(), false);
    // A lone cover is shown only if it is flagged cfVisible. The count is tested before front(),
    // which must not be called on an empty list.
    const bool coverVisible =
        count(lsCovers) > 1 || (count(lsCovers) == 1 &&
                                (static_cast<TProductCover*>(FLists[lsCovers].Items.front().Entity)->Flags() &
                                 TProductCover::cfVisible) != 0);
    set(lsCovers, coverVisible, count(lsCovers) > 1);
    set(lsCanvasFrames, count(lsCanvasFrames) >= 1, false);
    set(lsColors, count(lsColors) >= 1, count(lsColors) > 1);
    set(lsFolds, count(lsFolds) >= 1, false);
    for (TList list : {lsOptions, lsPapers, lsSurfaces, lsPaperSurfaces}) {
        set(list, count(list) >= 1, count(list) > 1);
    }
    // With equal limits there is nothing to choose. Prints in two or more frame works each have a
    // quantity of their own, which one field could not express.
    FQuantityEnabled = FProduct->QuantityMin() != FProduct->QuantityMax() &&
                       (!IsPrintProduct() || FOrder->FrameWorks().Count() < 2);
}

// --- Papers and surfaces -----------------------------------------------------------------------------------

void TOrderCustomize::PapersChanged() {
    if (FProduct == nullptr || FLists[lsPapers].Selection() == nullptr) {
        return;
    }
    // The surfaces sold with the paper; the chosen one stays while it is one of them.
    FillSurfaces(FLists[lsSurfaces].Selection());
}

// The counterpart of PapersChanged: looks for the papers sold with the chosen surface. One such
// paper is selected at once; with several, the chosen paper stays if it is among them and is
// dropped otherwise, leaving the customer to pick.
void TOrderCustomize::SurfacesChanged() {
    const TCustomEntity* surface = FLists[lsSurfaces].Selection();
    if (FProduct == nullptr || surface == nullptr) {
        return;
    }
    TChoiceList& papers = FLists[lsPapers];
    std::vector<TCustomEntity*> matching;
    for (TProductPaperSurface* pair : FSoldPairs) {
        if (pair->Surface() == surface && pair->Paper() != nullptr &&
            std::find(matching.begin(), matching.end(), pair->Paper()) == matching.end()) {
            matching.push_back(pair->Paper());
        }
    }
    if (matching.size() == 1) {
        papers.Select(matching.front());
        // The paper may have changed, so the surfaces are narrowed to it; the chosen surface is
        // kept, as the paper was found through it.
        FillSurfaces(surface);
    } else if (papers.Selection() != nullptr &&
               std::find(matching.begin(), matching.end(), papers.Selection()) == matching.end()) {
        papers.Selected = -1;
    }
}

// Turns the selections back into the ID of one pair. An entry of the list of pairs wins; otherwise
// both a paper and a surface are needed. The result is 0 while the choice is incomplete or the
// product has no such pair, and ListsChoice treats 0 as open.
int TOrderCustomize::CurrentPaperSurface() const {
    if (const TCustomEntity* pair = FLists[lsPaperSurfaces].Selection()) {
        return pair->ID();
    }
    const TCustomEntity* paper = FLists[lsPapers].Selection();
    const TCustomEntity* surface = FLists[lsSurfaces].Selection();
    if (FProduct == nullptr || paper == nullptr || surface == nullptr) {
        return 0;
    }
    // Looks through the product's own pairs, not FSoldPairs, so the answer does not depend on
    // which codes fit at the moment.
    for (TProductPaperSurface* pair : FProduct->PaperSurfaces()) {
        if (pair->Paper() == paper && pair->Surface() == surface) {
            return pair->ID();
        }
    }
    return 0;
}

// --- The price shown ---------------------------------------------------------------------------------------

TPriceOptions TOrderCustomize::ListsChoice(TCodeOptions& AOpen) const {
    TPriceOptions choice;
    AOpen = 0;
    // A list left without a choice where none is a valid one asks for a code without that option: the price
    // shown is the one the work will get. Any other list without a choice leaves its option open.
    for (TList list : {lsPaperSizes, lsCovers, lsColors, lsCanvasFrames, lsFolds, lsOptions}) {
        const TChoiceList& entries = FLists[list];
        const TCodeOption option = ListOption(list);
        if (const TCustomEntity* selected = entries.Selection()) {
            SetChoiceValue(choice, option, selected->ID());
        } else if (entries.Count() == 0 || !entries.NoneAllowed) {
            AOpen |= CodeOptionBit(option);
        }
    }
    choice.PaperSurface = CurrentPaperSurface();
    if (choice.PaperSurface == 0) {
        AOpen |= CodeOptionBit(TCodeOption::PaperSurface);
    }
    choice.NumberOfPages = CodePages();
    return choice;
}

// Makes one entry per print that belongs to the work, pairing it with the first code that sells
// its size. AChoice is taken by value because the size is overwritten for each print. Code stays
// null if no code fits, and callers must check it. The result is empty for other products, which
// callers use to tell the two ways of pricing apart.
std::vector<TOrderCustomize::TPrintSale> TOrderCustomize::PrintSales(TPriceOptions AChoice,
                                                                     TCodeOptions AOpen) const {
    std::vector<TPrintSale> sales;
    if (!IsPrintProduct()) {
        return sales;
    }
    for (int i = 0; i < FOrder->FrameWorks().Count(); ++i) {
        auto* print = dynamic_cast<TServicePrintWork*>(FOrder->FrameWorks().Get(i));
        if (print == nullptr || print->Parent() != FWork) {
            continue;
        }
        AChoice.PaperSize = IDOf(print->PaperSize());
        TPrintSale sale{print, nullptr, print->Quantity()};
        for (TLocalProductCode* code : FLocalProductCodes) {
            // The size bit is cleared because the print's own size is known; left open, it would
            // let a code of another size match.
            if (CodeSells(*code, AChoice, AOpen & ~CodeOptionBit(TCodeOption::PaperSize))) {
                sale.Code = code;
                break;
            }
        }
        // As the choices are applied: the field's value goes to the print of a single-page work.
        if (FQuantityEnabled && FNumberOfPages == 1) {
            sale.Quantity = FQuantityValue;
        }
        sales.push_back(sale);
    }
    return sales;
}

// AMissing may be null and is written only when something is missing, so a caller's list keeps its
// content otherwise.
bool TOrderCustomize::PricesMissing(const QStringList& AItems, TStringList* AMissing) const {
    TStringList codes;
    for (const QString& item : AItems) {
        codes.Add(item);
    }
    const TStringList missing = MissingPriceCodes(codes, FPriceMatrix);
    if (missing.Count() == 0) {
        return false;
    }
    if (AMissing != nullptr) {
        *AMissing = missing;
    }
    return true;
}

// Gives no value when a price cannot be told, including when a step throws; the exception is
// logged and goes no further. Passing AMissing makes it stop and report items without a price;
// with null it computes from the prices at hand.
std::optional<TCurrency> TOrderCustomize::DisplayedPrice(TStringList* AMissing) {
    try {
        if (FProduct == nullptr || FWork == nullptr) {
            return std::nullopt;
        }
        TCodeOptions open = 0;
        TPriceOptions choice = ListsChoice(open);
        const int quantity = FQuantityValue;

        // Prints: each print at its own size's code for its own quantity, as the order prices them.
        const std::vector<TPrintSale> sales = PrintSales(choice, open);
        if (!sales.empty()) {
            QStringList items;
            for (const TPrintSale& sale : sales) {
                // One print without a code means no price at all, since a sum of the others would
                // be too low.
                if (sale.Code == nullptr) {
                    return std::nullopt;
                }
                items << CodePriceItems(*sale.Code, FProduct, FBOM);
            }
            if (AMissing != nullptr && PricesMissing(items, AMissing)) {
                return std::nullopt;
            }
            TCurrency total = 0;
            for (const TPrintSale& sale : sales) {
                total += sale.Code->GetPrice(sale.Quantity, FProduct, &FPriceMatrix, FBOM);
            }
            return total;
        }

        // A complete choice is priced at the code the work will be ordered with; an open one at the cheapest
        // code that is not free.
        std::vector<TLocalProductCode*> candidates;
        // With nothing open, a lookup yields at most one code. If none sells the choice, the
        // candidates stay empty and the result is a price of 0, not a missing value.
        if (open == 0) {
            if (TLocalProductCode* code = FindLocalProductCode(FLocalProductCodes, choice)) {
                candidates.push_back(code);
            }
        } else {
            for (TLocalProductCode* code : FLocalProductCodes) {
                if (CodeSells(*code, choice, open)) {
                    candidates.push_back(code);
                }
            }
        }
        QStringList items;
        for (TLocalProductCode* code : candidates) {
            items << CodePriceItems(*code, FProduct, FBOM);
        }
        if (AMissing != nullptr && PricesMissing(items, AMissing)) {
            return std::nullopt;
        }
        TCurrency price = 0;
        for (TLocalProductCode* code : candidates) {
            const TCurrency value = code->GetPrice(quantity, FProduct, &FPriceMatrix, FBOM);
            // Zero is both the start value and "free", so free codes are skipped: prices of 0, 30
            // and 25 give 25, and free codes alone give 0.
            if (value != 0 && (price == 0 || value < price)) {
                price = value;
            }
        }
        return price;
    } catch (...) {
        WriteLogException();
        return std::nullopt;
    }
}

// --- OK ----------------------------------------------------------------------------------------------------

template <class T>
bool TOrderCustomize::CheckChoice(TList AList, T*& ACurrent, T* AWorkValue, bool AAsk, int AQuestionText,
                                  const QString& AQuestion) {
    // Takes the selection into ACurrent and settles a change against the work's value. True means
    // go on: the list is empty, nothing changed or the customer agreed. False means the customer
    // declined, and list and field are put back. An invalid or impossible choice throws
    // EValidateError, which Check turns into a message.
    TChoiceList& list = FLists[AList];
    if (list.Count() == 0) {
        return true;
    }
    if (list.Selection() == nullptr && !list.NoneAllowed) {
        throw EValidateError(GetResourceString(5621));
    }
    // The cast is unchecked, so T must be the type FillLists put into this list. "None", where
    // allowed, arrives here as null.
    ACurrent = static_cast<T*>(list.Selection());
    if (ACurrent == AWorkValue) {
        return true;
    }
    // The question text comes from the resource string if a number is given, and from AQuestion if
    // the number is 0.
    if (AAsk) {
        if (AskYesNo(AQuestionText != 0 ? GetResourceString(AQuestionText) : AQuestion)) {
            return true;
        }
        list.Select(AWorkValue);
        ACurrent = AWorkValue;
        return false;
    }
    // Nothing can change this choice of this product: the list goes back and the customer is told.
    list.Select(AWorkValue);
    ACurrent = AWorkValue;
    throw EValidateError(QStringLiteral("Esta opción no se puede cambiar para este producto."));
}

// Stops at the first objection, and choices accepted before it stay in the fields although false
// is returned. The work itself is not changed here.
bool TOrderCustomize::Check() {
    try {
        const bool photoBook = dynamic_cast<TQuorvelWork*>(FWork) != nullptr;
        const bool gift = dynamic_cast<TGiftWork*>(FWork) != nullptr;
        // The last arguments decide how a change is met: a TQuorvelWork asks before it accepts
        // one, a TGiftWork asks for the colour alone, and elsewhere a difference from the work is
        // refused.
        if (!CheckChoice(lsPaperSizes, FPaperSize, FWork->PaperSize(), photoBook, 16484, QString()) ||
            !CheckChoice(lsCovers, FCover, FWork->Cover(), photoBook, 6353, QString()) ||
            !CheckChoice(lsCanvasFrames, FCanvasFrame, FWork->CanvasFrame(), photoBook, 0,
                         QStringLiteral("¿Modificar el marco del producto?")) ||
            !CheckChoice(lsColors, FColor, FWork->Color(), photoBook || gift, 0,
                         QStringLiteral("¿Modificar el color del producto?")) ||
            !CheckChoice(lsFolds, FFold, FWork->Fold(), photoBook, 0,
                         QStringLiteral("¿Modificar el plegado del producto?")) ||
            !CheckChoice(lsOptions, FOptionA, FWork->OptionA(), photoBook, 16485, QString())) {
            return false;
        }
        // These lists have no field of their own to compare; a list with entries just needs a
        // selection, which ApplyChoices then resolves to a pair.
        for (TList list : {lsPapers, lsSurfaces, lsPaperSurfaces}) {
            if (FLists[list].Count() > 0 && FLists[list].Selection() == nullptr) {
                throw EValidateError(GetResourceString(5621));
            }
        }
        const int min = FProduct->QuantityMin();
        const int max = FProduct->QuantityMax();
        const int mul = QuantityMul();
        // A wrong quantity is corrected in the field but still fails the check, so the customer
        // sees the new value before confirming it.
        if (FQuantityValue < min) {
            FQuantityValue = min;
            throw EValidateError(Format(GetResourceString(5689), {min}));
        }
        if (FQuantityValue > max) {
            FQuantityValue = max;
            throw EValidateError(Format(GetResourceString(5690), {max}));
        }
        if (FQuantityValue % mul != 0) {
            // Rounds down but not below the minimum: 17 in steps of 5 becomes 15, and with a
            // minimum of 16 it becomes 16.
            FQuantityValue = std::max(FQuantityValue - FQuantityValue % mul, min);
            throw EValidateError(Format(GetResourceString(5691), {mul}));
        }
        return true;
    } catch (const EValidateError& e) {
        TYesMessageDlg::Execute(e.Message());
    } catch (const std::exception& e) {
        TYesMessageDlg::Execute(Format(QStringLiteral("%s %s"),
                                       {ExceptionClassName(e), ExceptionMessage(std::current_exception())}));
    }
    return false;
}

// Passes changed size, cover, canvas frame and fold to the host instead of setting them on the
// work. The result tells that something changed even when there is no host. Colour and option are
// left to ApplyChoices. It compares with the work's values, so it needs the fields as Check left
// them.
bool TOrderCustomize::HandAlbumChanges(TCustomOrderView* AHost) {
    if (dynamic_cast<TQuorvelWork*>(FWork) == nullptr) {
        return false;
    }
    bool handed = false;
    if (FPaperSize != FWork->PaperSize()) {
        // Set before the host is looked at, as the caller needs to know of the change either way.
        handed = true;
        if (AHost != nullptr) {
            AHost->SetPaperSize(FPaperSize);
        }
    }
    if (FCover != FWork->Cover()) {
        handed = true;
        if (AHost != nullptr) {
            AHost->SetCover(FCover);
        }
    }
    if (FCanvasFrame != FWork->CanvasFrame()) {
        handed = true;
        if (AHost != nullptr) {
            AHost->SetCanvasFrame(FCanvasFrame);
        }
    }
    if (FFold != FWork->Fold()) {
        handed = true;
        if (AHost != nullptr) {
            AHost->SetFold(FFold);
        }
    }
    return handed;
}

// Writes the accepted choices to the work and its frames. Size, cover, canvas frame and fold are
// not written here. Expects Check to have passed, because the quantity and the pair are taken
// without another test.
void TOrderCustomize::ApplyChoices() {
    const TChoiceList& options = FLists[lsOptions];
    if (options.Enabled && options.Selection() != nullptr) {
        FOptionA = static_cast<TProductOption*>(options.Selection());
    }
    FPaperSurface = CurrentPaperSurface();
    // From here on FQuantity holds the quantity to charge for, and PriceWork and SetGiftboxLine
    // use it rather than the field's raw value.
    FQuantity = FQuantityValue;
    FWork->SetColor(FColor);
    FWork->SetOptionA(FOptionA);
    FWork->SetPaperSurface(FPaperSurface);
    FWork->SetQuantity(FQuantity);
    int prints = 0;
    for (int i = 0; i < FOrder->FrameWorks().Count(); ++i) {
        TWork* frame = FOrder->FrameWorks().Get(i);
        if (frame->Parent() != FWork) {
            continue;
        }
        if (auto* albumFrame = dynamic_cast<TCustomAlbumWork*>(frame)) {
            albumFrame->SetPaperSurface(FPaperSurface);
        }
        auto* print = dynamic_cast<TServicePrintWork*>(frame);
        // When the quantity cannot be edited, the frames keep their own, as with several prints of
        // different counts.
        if (FQuantityEnabled) {
            if (print != nullptr) {
                print->SetPrintsRequested(FQuantity);
                // PrintSales makes the same test when it quotes a price; if one changes, the other
                // must too, or the amount shown and the amount ordered would differ.
                if (FNumberOfPages == 1) {
                    print->SetQuantity(FQuantity);
                }
            } else {
                frame->SetQuantity(FQuantity);
            }
        }
        if (print != nullptr) {
            // Adds up after the new count is set, so the work's total includes it: two prints with
            // 3 and 4 requested give 7.
            prints += print->PrintsRequested();
        }
    }
    if (auto* print = dynamic_cast<TServicePrintWork*>(FWork)) {
        print->SetPrintsRequested(prints);
    }
}

// True means the order can go on, whether an option was taken, declined or not available; an
// answer other than yes or no gives false. An option with ID 1 counts like no choice, here and
// among the candidates.
bool TOrderCustomize::OfferOption() {
    const TChoiceList& options = FLists[lsOptions];
    if (options.Count() == 0 || (options.Selection() != nullptr && options.Selection()->ID() != 1)) {
        return true;
    }
    // The options of the codes that sell the work's other choices.
    TPriceOptions choice = WorkChoice(*FWork);
    // The fields replace the work's values because accepted changes to size, cover, frame or fold
    // may not be on the work yet.
    choice.PaperSize = IDOf(FPaperSize);
    choice.Cover = IDOf(FCover);
    choice.Color = IDOf(FColor);
    choice.CanvasFrame = IDOf(FCanvasFrame);
    choice.Fold = IDOf(FFold);
    choice.PaperSurface = FPaperSurface;
    std::vector<TCustomEntity*> candidates;
    for (TLocalProductCode* code : FLocalProductCodes) {
        const int optionID = CodeValue(*code, TCodeOption::OptionA);
        // Calls CodeSells with the option left open, so codes are found whatever option they
        // carry.
        if (!code->Usable() || optionID == 0 || optionID == 1 ||
            !CodeSells(*code, choice, CodeOptionBit(TCodeOption::OptionA))) {
            continue;
        }
        TProductOption* option = CatalogueManager->Find<TProductOption>(optionID);
        if (option != nullptr &&
            std::find(candidates.begin(), candidates.end(), option) == candidates.end()) {
            candidates.push_back(option);
        }
    }
    if (candidates.empty()) {
        return true;
    }
    TCustomEntity* chosen = nullptr;
    const int result = TOrderOptionView::Execute(candidates, FQuantityValue, &FPriceMatrix, chosen);
    if (result == mrYes) {
        if (auto* option = dynamic_cast<TProductOption*>(chosen)) {
            // List, field and work are set together; otherwise a later ApplyChoices would write
            // the list's old selection over the new option.
            FLists[lsOptions].Select(option);
            FOptionA = option;
            FWork->SetOptionA(option);
        }
        return true;
    }
    return result == mrNo;
}

// Amounts carry four decimals as whole units, so 1.25 is 12500. With 2 currency decimals the
// factor is 100: 123456 becomes 1234.56, is rounded to 1235 and returns as 123500, that is 12.35.
// The clamp keeps the factor between 1 and 10000.
TCurrency TOrderCustomize::RoundToCurrency(double AValue) {
    const int decimals = std::clamp<int>(FormatSettings.CurrencyDecimals, 0, 4);
    double factor = 1;
    for (int i = decimals; i < 4; ++i) {
        factor *= 10;
    }
    return static_cast<TCurrency>(Round(AValue / factor)) * static_cast<TCurrency>(factor);
}

// Prices are listed with tax. When the order's prices exclude it, the tax is taken out and the
// result rounded: 121000 at 21 percent gives 121000 / 1.21 = 100000. Rounding happens once per
// call, so a sum of charged prices can differ from the charged price of the sum.
TCurrency ChargedPrice(TCurrency AGross, bool ATaxIncluded, double ATaxType) {
    if (ATaxIncluded) {
        return AGross;
    }
    return TOrderCustomize::RoundToCurrency(static_cast<double>(AGross) / (1.0 + ATaxType / 100.0));
}

// The code's own material comes first, then the rows flagged bomPrice. Duplicates are kept on
// purpose of the sum: a material named twice is charged twice.
std::vector<int> ChargedMaterialIDs(const TLocalProductCode& ACode, const std::vector<TBOM*>& ARows) {
    std::vector<int> materials{ACode.ERPMaterial()};
    for (const TBOM* row : ARows) {
        if ((row->Flags() & TBOM::bomPrice) != 0) {
            materials.push_back(row->ERPMaterial());
        }
    }
    return materials;
}

// Throws on the first material the catalogue does not have, where WorkPricesMissing passes over
// it.
std::vector<TERPMaterial*> ChargedMaterials(const TLocalProductCode& ACode, const std::vector<TBOM*>& ARows) {
    std::vector<TERPMaterial*> materials;
    for (int id : ChargedMaterialIDs(ACode, ARows)) {
        materials.push_back(&OrderedMaterial(id));
    }
    return materials;
}

// Rounds for this one material, before the caller adds it to the others.
TCurrency ChargedMaterialPrice(const TERPMaterial& AMaterial, int AQuantity, const TPriceItemList& APrices,
                               bool ATaxIncluded, double ATaxType) {
    return ChargedPrice(MaterialItemPrice(AMaterial, AQuantity, APrices), ATaxIncluded, ATaxType);
}

// Judged by the work's stored values, so call it after ApplyChoices to get the rows of the new
// choice.
std::vector<TBOM*> TOrderCustomize::WorkRows() const {
    std::vector<TBOM*> rows;
    for (TBOM* row : FBOM) {
        if (BOMRowApplies(*row, *FWork)) {
            rows.push_back(row);
        }
    }
    return rows;
}

// Tells a combination that does not exist from one that is not on sale, each with its own message.
// What it returns can be dereferenced without a further check.
TLocalProductCode& TOrderCustomize::SellingCode(TLocalProductCode* ACode) {
    if (ACode == nullptr) {
        throw Exception(
            QStringLiteral("Este producto no existe para esta selección, por favor seleccione una "
                           "combinación valida."));
    }
    if (!ACode->Usable()) {
        throw Exception(QStringLiteral("Este producto no está disponible"));
    }
    return *ACode;
}

// Tests each item before asking for the sum, so a missing price stops the order instead of
// lowering its total.
TCurrency TOrderCustomize::CodePrice(TLocalProductCode& ACode, int AQuantity) {
    // Every item the price adds has a price: none is taken as 0.
    const TPriceCode priced = ACode.PriceCode(FProduct);
    for (const QString& item : PricedItemCodes(priced, PriceBOMLines(FBOM))) {
        if (!FindItemPrice(item, AQuantity, &FPriceMatrix)) {
            throw Exception(Format(QStringLiteral("No hay precio para %s."), {item}));
        }
    }
    return ACode.GetPrice(AQuantity, FProduct, &FPriceMatrix, FBOM);
}

// Collects the items PriceWork will need, so they can be fetched first. Codes or materials that
// cannot be found are skipped here rather than reported; PriceWork throws for them.
TStringList TOrderCustomize::WorkPricesMissing() const {
    QStringList items;
    const std::vector<TPrintSale> sales = PrintSales(WorkChoice(*FWork));
    for (const TPrintSale& sale : sales) {
        if (sale.Code != nullptr) {
            items << CodePriceItems(*sale.Code, FProduct, FBOM);
        }
    }
    if (sales.empty()) {
        if (TLocalProductCode* code = FindLocalProductCode(FLocalProductCodes, WorkChoice(*FWork))) {
            items << CodePriceItems(*code, FProduct, FBOM);
            for (int id : ChargedMaterialIDs(*code, WorkRows())) {
                if (const TERPMaterial* material = CatalogueManager->Find<TERPMaterial>(id)) {
                    items << material->ITEMID();
                }
            }
        }
    }
    TStringList missing;
    PricesMissing(items, &missing);
    return missing;
}

// Finds the code for the work's stored choices, then sets its name, description and price. The
// price is cleared before the new one is worked out, so an exception in between leaves no old
// price on the work.
void TOrderCustomize::PriceWork() {
    TLocalProductCode& found = SellingCode(FindLocalProductCode(FLocalProductCodes, WorkChoice(*FWork)));
    FLocalProductCode = &found;
    // A line of prints is named by the prints it charges: by the code that sells the first of them, and by
    // every size when they are of several.
    const std::vector<TPrintSale> sales = PrintSales(WorkChoice(*FWork));
    std::vector<const TProductPaperSize*> sizes;
    for (const TPrintSale& sale : sales) {
        // SellingCode throws for a print without a usable code, and this loop covers the whole
        // list; the later uses of sale.Code depend on that.
        const TProductPaperSize* size = SellingCode(sale.Code).PaperSize();
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) {
            sizes.push_back(size);
        }
    }
    TLocalProductCode& named = sales.empty() ? found : *sales.front().Code;
    FWork->SetLocalProductCode(named.LocalProductCode());
    // The code's own description is used for a single size only, since it could not name several.
    // Prints of two sizes, or an empty description, get one built from the fields.
    QString description = sizes.size() < 2 ? named.LocalProductDescription() : QString();
    if (description.isEmpty()) {
        description = sizes.size() < 2 ? named.GetLocalProductDescriptionFromFields(CodePages())
                                       : named.GetLocalProductDescriptionFromFields(CodePages(), sizes);
    }
    FWork->SetLocalProductDescription(description);
    FWork->SetPrice(TMoney{});
    FWork->SetTaxAmount(TMoney{});
    Assert(!FWork->LocalProductCode().isEmpty(), QStringLiteral("LocalProductCode"), "Order.Customize.View");

    // The price the product frame and this page quote: each print at its own size's code for its own
    // quantity; anything else the materials its bill names, each for the work's quantity.
    const bool taxIncluded = FOrder->TaxIncludedFlag();
    TCurrency price = 0;
    // Each print is taxed and rounded by itself, and the work's price is the sum of those rounded
    // amounts, so the parts add up to the total.
    for (const TPrintSale& sale : sales) {
        const TCurrency printPrice =
            ChargedPrice(CodePrice(*sale.Code, sale.Quantity), taxIncluded, sale.Print->TaxType());
        sale.Print->SetPrice(TMoney{printPrice});
        price += printPrice;
    }
    if (sales.empty()) {
        for (const TERPMaterial* material : ChargedMaterials(found, WorkRows())) {
            price += ChargedMaterialPrice(*material, FQuantity, FPriceMatrix, taxIncluded, FWork->TaxType());
        }
        // Every item of the price shown has a price too.
        CodePrice(found, FQuantity);
    }
    FWork->SetPrice(TMoney{price});
    FOrder->Refresh();
}

// Works like OfferOption: true lets the order go on, with ABox null when no box was taken.
// SetGiftboxLine has to be given the result in either case, as null is what removes an earlier
// box.
bool TOrderCustomize::OfferGiftbox(TERPMaterial*& ABox) {
    ABox = nullptr;
    std::vector<TRelatedMaterial*> related =
        CatalogueManager->List<TRelatedMaterial>(QStringLiteral("Product=?"), {FProduct->ID()});
    // A stable sort keeps materials with the same sequence number in the order the catalogue gave
    // them.
    std::stable_sort(related.begin(), related.end(),
                     [](const TRelatedMaterial* A, const TRelatedMaterial* B) {
                         return A->SequenceNumber() < B->SequenceNumber();
                     });
    if (related.empty()) {
        return true;
    }
    std::vector<TCustomEntity*> items(related.begin(), related.end());
    TCustomEntity* chosen = nullptr;
    const int result = TOrderGiftboxView::Execute(items, FQuantityValue, &FPriceMatrix, chosen);
    if (result == mrYes) {
        ABox = dynamic_cast<TERPMaterial*>(chosen);
        return true;
    }
    return result == mrNo;
}

// Keeps at most one box line of its own making: the first TProductSaleWork found is reused, so
// choosing again changes that line instead of adding another. Run it after ApplyChoices, which
// sets the quantity used here.
void TOrderCustomize::SetGiftboxLine(TERPMaterial* ABox) {
    TProductSaleWork* line = nullptr;
    for (int i = 0; i < FOrder->Works().Count() && line == nullptr; ++i) {
        line = dynamic_cast<TProductSaleWork*>(FOrder->Works().Get(i));
    }
    if (ABox == nullptr) {
        if (line != nullptr) {
            // The number is read before the line is taken out of the list, because the line is not
            // to be touched after that.
            const int number = line->WorkNumber();
            FOrder->Works().Extract(line);
            if (number == FOrder->WorkNumbersAssigned()) {
                FOrder->SetWorkNumbersAssigned(number - 1);
            }
        }
        FOrder->Refresh();
        return;
    }
    // Looked up before a line is created, so an exception here adds no line to the order.
    const TCurrency price = GetItemPrice(ABox->ITEMID(), FQuantity, &FPriceMatrix);
    if (line == nullptr) {
        auto created = std::make_unique<TProductSaleWork>();
        created->SetWorkNumber(FOrder->WorkNumbersAssigned() + 1);
        // The order's list owns the new line from here on; the pointer returned is just for
        // filling it in.
        line = static_cast<TProductSaleWork*>(FOrder->Works().Add(std::move(created)));
        FOrder->SetWorkNumbersAssigned(line->WorkNumber());
    }
    line->SetLocalProductCode(ABox->ITEMID());
    line->SetLocalProductDescription(ABox->ITEMNAME());
    line->SetQuantity(FQuantity);
    line->SetTaxType(FOrder->TaxType());
    // The box costs what the offer showed, as the work does.
    line->SetPrice(TMoney{ChargedPrice(price, FOrder->TaxIncludedFlag(), FWork->TaxType())});
    FOrder->Refresh();
}

}  // namespace brv
