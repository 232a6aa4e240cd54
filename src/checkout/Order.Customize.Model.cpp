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

const QString PricesText = QStringLiteral("Consultando los precios…");

QString DisplayText(TCustomEntity* AEntity) {
    if (auto* paperSize = dynamic_cast<TProductPaperSize*>(AEntity)) {
        return GetPaperSizeCaption(paperSize);
    }
    if (auto* named = dynamic_cast<IEntityStringResource*>(AEntity)) {
        return named->GetDisplayText();
    }
    return QString();
}

int IDOf(const TCustomEntity* AEntity) {
    return AEntity != nullptr ? AEntity->ID() : 0;
}

bool AskYesNo(const QString& AQuestion) {
    TMessageDlg dialog;
    dialog.MessageLbl()->setTextFormat(Qt::PlainText);
    dialog.MessageLbl()->setText(AQuestion);
    return Dialogs().Execute(dialog) == mrYes;
}

}  // namespace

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

void TChoiceList::Add(TCustomEntity* AEntity) {
    if (AEntity == nullptr || std::any_of(Items.begin(), Items.end(), [AEntity](const TEntry& AEntry) {
            return AEntry.Entity == AEntity;
        })) {
        return;
    }
    Items.push_back({DisplayText(AEntity), AEntity});
}

TERPMaterial& OrderedMaterial(int AERPMaterial) {
    TERPMaterial* material = CatalogueManager->Find<TERPMaterial>(AERPMaterial);
    if (material == nullptr) {
        throw Exception(Format(QStringLiteral("No se encuentra el material %d en el catálogo."), {AERPMaterial}));
    }
    return *material;
}

TCurrency MaterialItemPrice(const TERPMaterial& AMaterial, int AQuantity, const TPriceItemList& APrices) {
    const std::optional<TCurrency> price = FindItemPrice(AMaterial.ITEMID(), AQuantity, &APrices);
    if (!price) {
        throw Exception(Format(QStringLiteral("No hay precio para %s (%s)."), {AMaterial.ITEMNAME(), AMaterial.ITEMID()}));
    }
    return *price;
}

TOrderCustomize::TOrderCustomize() = default;
TOrderCustomize::~TOrderCustomize() = default;

bool BOMRowApplies(const TBOM& ARow, const TCustomAlbumWork& AWork, int APages) {
    const auto matches = [](int AField, int AValue) { return AField == 0 || AField == AValue; };
    return matches(ARow.PaperSize(), IDOf(AWork.PaperSize())) && matches(ARow.Cover(), IDOf(AWork.Cover())) &&
           matches(ARow.Color(), IDOf(AWork.Color())) &&
           matches(ARow.CanvasFrame(), IDOf(AWork.CanvasFrame())) && matches(ARow.Fold(), IDOf(AWork.Fold())) &&
           matches(ARow.OptionA(), IDOf(AWork.OptionA())) && matches(ARow.PaperSurface(), AWork.PaperSurface()) &&
           matches(ARow.NumberOfPages(), APages);
}

bool TOrderCustomize::IsPrintProduct() const {
    return FProduct != nullptr && (FProduct->Flags() & PrintProductFlag) != 0;
}

int TOrderCustomize::CodePages() const {
    return IsPrintProduct() || FWork == nullptr ? 0 : FWork->NumberOfPages();
}

int TOrderCustomize::QuantityMin() const {
    return FProduct != nullptr ? FProduct->QuantityMin() : 1;
}

int TOrderCustomize::QuantityMax() const {
    return FProduct != nullptr ? FProduct->QuantityMax() : 99999;
}

int TOrderCustomize::QuantityMul() const {
    const int mul = FProduct != nullptr ? FProduct->QuantityMul() : 1;
    return mul > 0 ? mul : 1;
}

void TOrderCustomize::SetQuantity(int AValue) {
    FQuantityValue = AValue;
}

int TOrderCustomize::QuantityUp(int AValue, int AMul) {
    const int m = AMul > 0 ? AMul : 1;
    return AValue - AValue % m;
}

int TOrderCustomize::QuantityDown(int AValue, int AMul) {
    const int m = AMul > 0 ? AMul : 1;
    return AValue % m != 0 ? AValue + m - AValue % m : AValue;
}

// --- Loading -----------------------------------------------------------------------------------------------

void TOrderCustomize::SetOrder(TOrder* AOrder) {
    if (AOrder != FOrder) {
        for (TChoiceList& list : FLists) {
            list = TChoiceList();
        }
        FQuantityValue = 1;
    }
    FOrder = AOrder;
    FWork = nullptr;
    if (AOrder != nullptr) {
        for (int i = 0; i < AOrder->Works().Count() && FWork == nullptr; ++i) {
            FWork = dynamic_cast<TCustomAlbumWork*>(AOrder->Works().Get(i));
        }
    }
    if (FWork == nullptr || FWork->Product() == nullptr) {
        throw Exception(QStringLiteral("El pedido no tiene ningún producto que personalizar"));
    }
    FPaperSize = FWork->PaperSize();
    FCover = FWork->Cover();
    FColor = FWork->Color();
    FCanvasFrame = FWork->CanvasFrame();
    FFold = FWork->Fold();
    FOptionA = FWork->OptionA();
    FPaperSurface = FWork->PaperSurface();
    FNumberOfPages = FWork->NumberOfPages();
    if (FWork->Product() != FProduct) {
        LoadProduct(FWork->Product());
    }
    FQuantity = std::clamp(FWork->Quantity(), FProduct->QuantityMin(),
                           std::max(FProduct->QuantityMin(), FProduct->QuantityMax()));
    FillLists();
    // The field keeps the work's quantity within its limits.
    FQuantityValue = std::clamp(FWork->Quantity(), QuantityMin(), std::max(QuantityMin(), QuantityMax()));
    UpdateVisibility();
}

void TOrderCustomize::LoadProduct(TProduct* AProduct) {
    FBOM.clear();
    FPriceMatrix.clear();
    FLocalProductCodes.clear();
    FProduct = AProduct;
    FLocalProductCodes = AProduct->LocalProductCodes();
    FBOM = CatalogueManager->List<TBOM>(QStringLiteral("Product=?"), {AProduct->ID()});
    std::vector<int> materials;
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
    try {
        TPriceItemList prices;
        FRunRequest(PricesText,
                    [&prices, joined = codes.join(QLatin1Char(','))] { prices = GetPriceMatrix(joined); });
        FPriceMatrix = std::move(prices);
    } catch (...) {
        // The next order of the same product loads it again.
        FProduct = nullptr;
        throw;
    }
}

int TOrderCustomize::CodeValue(TLocalProductCode& ACode, TList AList) {
    switch (AList) {
        case lsPaperSizes:
            return IDOf(ACode.PaperSize());
        case lsCovers:
            return ACode.Cover();
        case lsCanvasFrames:
            return ACode.CanvasFrame();
        case lsColors:
            return ACode.Color();
        case lsFolds:
            return ACode.Fold();
        case lsOptions:
            return ACode.OptionA();
        default:
            return ACode.PaperSurface();
    }
}

bool TOrderCustomize::Fits(TLocalProductCode& ACode, TList AList) const {
    // The work's values; 0 is a choice not made yet (the paper surface, which the wizard does not ask
    // for), which every code fits.
    const std::pair<TList, int> work[] = {{lsPaperSizes, IDOf(FPaperSize)},     {lsCovers, IDOf(FCover)},
                                          {lsCanvasFrames, IDOf(FCanvasFrame)}, {lsColors, IDOf(FWork->Color())},
                                          {lsFolds, IDOf(FFold)},               {lsOptions, IDOf(FOptionA)},
                                          {lsPaperSurfaces, FPaperSurface}};
    const bool surfaceList = AList == lsPapers || AList == lsSurfaces || AList == lsPaperSurfaces;
    for (const auto& [list, value] : work) {
        if (list == AList || (surfaceList && list == lsPaperSurfaces)) {
            continue;
        }
        if (value != 0 && CodeValue(ACode, list) != value) {
            return false;
        }
    }
    const int pages = IsPrintProduct() ? 0 : FNumberOfPages;
    return ACode.NumberOfPages() == 0 || pages == 0 || ACode.NumberOfPages() == pages;
}

void TOrderCustomize::FillLists() {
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
                list.NoneAllowed = list.NoneAllowed || offered;
            } else if (offered || entity == ACurrent) {
                list.Add(entity);
            }
        }
        list.Select(ACurrent);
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
            if (cover != nullptr && (cover->Flags() & TProductCover::cfNone) != 0 && !EnableCover0 &&
                cover != FWork->Cover()) {
                return nullptr;
            }
            return cover;
        },
        usable);
    TChoiceList& covers = FLists[lsCovers];
    if (covers.Count() == 1 && covers.Items.front().Text.isEmpty()) {
        covers = TChoiceList();
    }
    walk(
        lsColors, FWork->Color(),
        [](TLocalProductCode* ACode) -> TCustomEntity* {
            return CatalogueManager->Find<TProductColor>(ACode->Color());
        },
        usable);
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
    walk(
        lsOptions, FOptionA,
        [](TLocalProductCode* ACode) -> TCustomEntity* {
            return CatalogueManager->Find<TProductOption>(ACode->OptionA());
        },
        [](const TLocalProductCode* ACode) { return ACode->IsEnabled() || ACode->Active(); });
    FillPaperSurfaceLists();
}

void TOrderCustomize::FillPaperSurfaceLists() {
    TChoiceList& papers = FLists[lsPapers];
    TChoiceList& surfaces = FLists[lsSurfaces];
    TChoiceList& pairs = FLists[lsPaperSurfaces];
    papers = TChoiceList();
    surfaces = TChoiceList();
    pairs = TChoiceList();
    std::vector<int> seen;
    for (TLocalProductCode* code : FLocalProductCodes) {
        if ((!code->Usable() || !Fits(*code, lsPaperSurfaces)) && code->PaperSurface() != FPaperSurface) {
            continue;
        }
        const int id = code->PaperSurface();
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
            continue;
        }
        seen.push_back(id);
        TProductPaperSurface* pair = CatalogueManager->Find<TProductPaperSurface>(id);
        if (pair == nullptr) {
            continue;
        }
        if (pair->Paper() == nullptr && pair->Surface() == nullptr) {
            pairs.Add(pair);
        } else {
            papers.Add(pair->Paper());
            surfaces.Add(pair->Surface());
        }
    }
    if (TProductPaperSurface* current = CatalogueManager->Find<TProductPaperSurface>(FPaperSurface)) {
        if (current->Paper() == nullptr && current->Surface() == nullptr) {
            pairs.Select(current);
        } else {
            papers.Select(current->Paper());
            surfaces.Select(current->Surface());
        }
    }
    for (TChoiceList* list : {&papers, &surfaces, &pairs}) {
        if (list->Count() == 1) {
            list->Selected = 0;
        }
    }
}

void TOrderCustomize::UpdateVisibility() {
    const auto set = [this](TList AList, bool AVisible, bool AEnabled) {
        FLists[AList].Visible = AVisible;
        FLists[AList].Enabled = AEnabled;
    };
    const auto count = [this](TList AList) { return FLists[AList].Count(); };
    set(lsPaperSizes, count(lsPaperSizes) >= 1 && !IsPrintProduct(), false);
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
    FQuantityEnabled = FProduct->QuantityMin() != FProduct->QuantityMax() &&
                       (!IsPrintProduct() || FOrder->FrameWorks().Count() < 2);
}

// --- Papers and surfaces -----------------------------------------------------------------------------------

void TOrderCustomize::PapersChanged() {
    const TCustomEntity* paper = FLists[lsPapers].Selection();
    if (FProduct == nullptr || paper == nullptr) {
        return;
    }
    TChoiceList& surfaces = FLists[lsSurfaces];
    std::vector<TCustomEntity*> matching;
    for (TProductPaperSurface* pair : FProduct->PaperSurfaces()) {
        if (pair->Paper() == paper && pair->Surface() != nullptr &&
            std::find(matching.begin(), matching.end(), pair->Surface()) == matching.end()) {
            matching.push_back(pair->Surface());
        }
    }
    if (matching.size() == 1) {
        surfaces.Select(matching.front());
    } else if (surfaces.Selection() != nullptr &&
               std::find(matching.begin(), matching.end(), surfaces.Selection()) == matching.end()) {
        surfaces.Selected = -1;
    }
}

void TOrderCustomize::SurfacesChanged() {
    const TCustomEntity* surface = FLists[lsSurfaces].Selection();
    if (FProduct == nullptr || surface == nullptr) {
        return;
    }
    TChoiceList& papers = FLists[lsPapers];
    std::vector<TCustomEntity*> matching;
    for (TProductPaperSurface* pair : FProduct->PaperSurfaces()) {
        if (pair->Surface() == surface && pair->Paper() != nullptr &&
            std::find(matching.begin(), matching.end(), pair->Paper()) == matching.end()) {
            matching.push_back(pair->Paper());
        }
    }
    if (matching.size() == 1) {
        papers.Select(matching.front());
    } else if (papers.Selection() != nullptr &&
               std::find(matching.begin(), matching.end(), papers.Selection()) == matching.end()) {
        papers.Selected = -1;
    }
}

int TOrderCustomize::CurrentPaperSurface() const {
    if (const TCustomEntity* pair = FLists[lsPaperSurfaces].Selection()) {
        return pair->ID();
    }
    const TCustomEntity* paper = FLists[lsPapers].Selection();
    const TCustomEntity* surface = FLists[lsSurfaces].Selection();
    if (FProduct == nullptr || paper == nullptr || surface == nullptr) {
        return 0;
    }
    for (TProductPaperSurface* pair : FProduct->PaperSurfaces()) {
        if (pair->Paper() == paper && pair->Surface() == surface) {
            return pair->ID();
        }
    }
    return 0;
}

// --- The price shown ---------------------------------------------------------------------------------------

std::optional<TCurrency> TOrderCustomize::DisplayedPrice() {
    try {
        if (FProduct == nullptr || FWork == nullptr) {
            return std::nullopt;
        }
        const auto selected = [this](TList AList) { return FLists[AList].Selection(); };
        const TCustomEntity* paperSize = selected(lsPaperSizes);
        const int cover = IDOf(selected(lsCovers));
        const int color = IDOf(selected(lsColors));
        const int canvasFrame = IDOf(selected(lsCanvasFrames));
        const int fold = IDOf(selected(lsFolds));
        const int option = IDOf(selected(lsOptions));
        const int paperSurface = CurrentPaperSurface();
        const int pages = CodePages();
        const int quantity = FQuantityValue;

        // A list left without a choice where none is a valid one asks for a code without that option: the
        // price shown is the one the work will get.
        const auto agrees = [this](TLocalProductCode* ACode, TList AList, int ASelected) {
            const TChoiceList& list = FLists[AList];
            if (ASelected == 0) {
                return !(list.Count() > 0 && list.NoneAllowed) || CodeValue(*ACode, AList) == 0;
            }
            return CodeValue(*ACode, AList) == ASelected;
        };
        std::vector<TLocalProductCode*> candidates;
        for (TLocalProductCode* code : FLocalProductCodes) {
            if ((paperSize != nullptr && code->PaperSize() != paperSize) || !agrees(code, lsCovers, cover) ||
                !agrees(code, lsColors, color) || !agrees(code, lsCanvasFrames, canvasFrame) ||
                !agrees(code, lsFolds, fold) || !agrees(code, lsOptions, option) ||
                (paperSurface != 0 && code->PaperSurface() != paperSurface) ||
                (pages != 0 && code->NumberOfPages() != 0 && code->NumberOfPages() != pages)) {
                continue;
            }
            candidates.push_back(code);
        }
        TStringList codes;
        for (const TLocalProductCode* code : candidates) {
            for (const QString& item : {code->ITEMID(), code->ITEMID2(), code->ITEMID3(), code->ITEMID4()}) {
                if (!item.isEmpty()) {
                    codes.Add(item);
                }
            }
        }
        const auto matches = [](int AField, int ASelected) { return AField == 0 || AField == ASelected; };
        for (const TBOM* row : FBOM) {
            if (matches(row->PaperSize(), IDOf(paperSize)) && matches(row->Cover(), cover) &&
                matches(row->Color(), color) && matches(row->CanvasFrame(), canvasFrame) &&
                matches(row->Fold(), fold) && matches(row->OptionA(), option) &&
                matches(row->PaperSurface(), paperSurface) && matches(row->NumberOfPages(), pages) &&
                !row->ITEMID().isEmpty()) {
                codes.Add(row->ITEMID());
            }
        }
        if (MissingPriceCodes(codes, FPriceMatrix).Count() > 0) {
            // Filled off the window's thread while the page shows the old list.
            TPriceItemList prices = FPriceMatrix;
            FRunRequest(PricesText, [&prices, &codes] { GetPriceMatrix(codes, &prices); });
            FPriceMatrix = std::move(prices);
        }
        TCurrency price = 0;
        for (TLocalProductCode* code : candidates) {
            const TCurrency value = code->GetPrice(quantity, FProduct, &FPriceMatrix, FBOM);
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
    TChoiceList& list = FLists[AList];
    if (list.Count() == 0) {
        return true;
    }
    if (list.Selection() == nullptr && !list.NoneAllowed) {
        throw EValidateError(GetResourceString(5621));
    }
    ACurrent = static_cast<T*>(list.Selection());
    if (ACurrent == AWorkValue) {
        return true;
    }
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

bool TOrderCustomize::Check() {
    try {
        const bool photoBook = dynamic_cast<TQuorvelWork*>(FWork) != nullptr;
        const bool gift = dynamic_cast<TGiftWork*>(FWork) != nullptr;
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
        for (TList list : {lsPapers, lsSurfaces, lsPaperSurfaces}) {
            if (FLists[list].Count() > 0 && FLists[list].Selection() == nullptr) {
                throw EValidateError(GetResourceString(5621));
            }
        }
        const int min = FProduct->QuantityMin();
        const int max = FProduct->QuantityMax();
        const int mul = QuantityMul();
        if (FQuantityValue < min) {
            FQuantityValue = min;
            throw EValidateError(Format(GetResourceString(5689), {min}));
        }
        if (FQuantityValue > max) {
            FQuantityValue = max;
            throw EValidateError(Format(GetResourceString(5690), {max}));
        }
        if (FQuantityValue % mul != 0) {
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

bool TOrderCustomize::HandAlbumChanges(TCustomOrderView* AHost) {
    if (dynamic_cast<TQuorvelWork*>(FWork) == nullptr) {
        return false;
    }
    bool handed = false;
    if (FPaperSize != FWork->PaperSize()) {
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

void TOrderCustomize::ApplyChoices() {
    const TChoiceList& options = FLists[lsOptions];
    if (options.Enabled && options.Selection() != nullptr) {
        FOptionA = static_cast<TProductOption*>(options.Selection());
    }
    FPaperSurface = CurrentPaperSurface();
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
        if (FQuantityEnabled) {
            if (print != nullptr) {
                print->SetPrintsRequested(FQuantity);
                if (FNumberOfPages == 1) {
                    print->SetQuantity(FQuantity);
                }
            } else {
                frame->SetQuantity(FQuantity);
            }
        }
        if (print != nullptr) {
            prints += print->PrintsRequested();
        }
    }
    if (auto* print = dynamic_cast<TServicePrintWork*>(FWork)) {
        print->SetPrintsRequested(prints);
    }
}

bool TOrderCustomize::OfferOption() {
    const TChoiceList& options = FLists[lsOptions];
    if (options.Count() == 0 || (options.Selection() != nullptr && options.Selection()->ID() != 1)) {
        return true;
    }
    std::vector<TCustomEntity*> candidates;
    for (TLocalProductCode* code : FLocalProductCodes) {
        if (!code->Usable() || code->OptionA() == 0 || code->OptionA() == 1 ||
            code->PaperSize() != FPaperSize || code->Cover() != IDOf(FCover) ||
            code->Color() != IDOf(FColor) || code->CanvasFrame() != IDOf(FCanvasFrame) ||
            code->Fold() != IDOf(FFold) || code->PaperSurface() != FPaperSurface ||
            (code->NumberOfPages() != 0 && code->NumberOfPages() != CodePages())) {
            continue;
        }
        TProductOption* option = CatalogueManager->Find<TProductOption>(code->OptionA());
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
            FLists[lsOptions].Select(option);
            FOptionA = option;
            FWork->SetOptionA(option);
        }
        return true;
    }
    return result == mrNo;
}

TCurrency TOrderCustomize::RoundToCurrency(double AValue) {
    const int decimals = std::clamp<int>(FormatSettings.CurrencyDecimals, 0, 4);
    double factor = 1;
    for (int i = decimals; i < 4; ++i) {
        factor *= 10;
    }
    return static_cast<TCurrency>(Round(AValue / factor)) * static_cast<TCurrency>(factor);
}

TCurrency TOrderCustomize::MaterialPrice(int AERPMaterial) const {
    const TCurrency price = MaterialItemPrice(OrderedMaterial(AERPMaterial), FQuantity, FPriceMatrix);
    if (FOrder->TaxIncludedFlag()) {
        return price;
    }
    return RoundToCurrency(static_cast<double>(price) / (1.0 + FWork->TaxType() / 100.0));
}

void TOrderCustomize::PriceWork() {
    const int pages = CodePages();
    TLocalProductCode* found = nullptr;
    for (TLocalProductCode* code : FProduct->LocalProductCodes()) {
        if (code->PaperSizeID() == IDOf(FWork->PaperSize()) && code->Cover() == IDOf(FWork->Cover()) &&
            code->Color() == IDOf(FWork->Color()) && code->CanvasFrame() == IDOf(FWork->CanvasFrame()) &&
            code->Fold() == IDOf(FWork->Fold()) && code->OptionA() == IDOf(FWork->OptionA()) &&
            code->PaperSurface() == FWork->PaperSurface() &&
            (code->NumberOfPages() == 0 || code->NumberOfPages() == pages)) {
            found = code;
            break;
        }
    }
    if (found == nullptr) {
        throw Exception(
            QStringLiteral("Este producto no existe para esta selección, por favor seleccione una "
                           "combinación valida."));
    }
    if (!found->Usable()) {
        throw Exception(QStringLiteral("Este producto no está disponible"));
    }
    FLocalProductCode = found;
    std::vector<TBOM*> rows;
    for (TBOM* row : FBOM) {
        if (BOMRowApplies(*row, *FWork, pages)) {
            rows.push_back(row);
        }
    }
    FWork->SetLocalProductCode(found->LocalProductCode());
    QString description = found->LocalProductDescription();
    if (description.isEmpty()) {
        description = found->GetLocalProductDescriptionFromFields(pages);
    }
    FWork->SetLocalProductDescription(description);
    FWork->SetPrice(TMoney{});
    FWork->SetTaxAmount(TMoney{});
    Assert(!FWork->LocalProductCode().isEmpty(), QStringLiteral("LocalProductCode"), "Order.Customize.View");

    TCurrency price = MaterialPrice(found->ERPMaterial());
    for (const TBOM* row : rows) {
        if ((row->Flags() & TBOM::bomPrice) != 0) {
            price += MaterialPrice(row->ERPMaterial());
        }
    }
    if (IsPrintProduct() && FProduct->HORZSIZE() > 0) {
        const TCurrency unit = GetItemPrice(found->ITEMID(), 1, &FPriceMatrix);
        int quantity = 0;
        TCurrency extras = 0;
        for (int i = 0; i < FOrder->FrameWorks().Count(); ++i) {
            auto* frame = dynamic_cast<TServicePrintWork*>(FOrder->FrameWorks().Get(i));
            if (frame == nullptr || frame->Parent() != FWork) {
                continue;
            }
            const double ratio = static_cast<double>(frame->PrintLength()) / FProduct->HORZSIZE();
            if (ratio <= 1.15) {
                frame->SetPrice(TMoney{});
                continue;
            }
            // A long print is charged on its own, so its share of the work's price comes off below.
            const double factor = std::ldexp(1.0, static_cast<int>(std::trunc(ratio)) + 1);
            const TCurrency framePrice =
                frame->Quantity() *
                RoundToCurrency(factor * static_cast<double>(unit) / (1.0 + frame->TaxType() / 100.0));
            frame->SetPrice(TMoney{framePrice});
            quantity += frame->Quantity();
            extras += framePrice;
        }
        if (quantity != 0 && FWork->Quantity() != 0) {
            price =
                price + extras - RoundToCurrency(static_cast<double>(price) * quantity / FWork->Quantity());
        }
    }
    FWork->SetPrice(TMoney{price});
    FOrder->Refresh();
}

bool TOrderCustomize::OfferGiftbox(TERPMaterial*& ABox) {
    ABox = nullptr;
    std::vector<TRelatedMaterial*> related =
        CatalogueManager->List<TRelatedMaterial>(QStringLiteral("Product=?"), {FProduct->ID()});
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

void TOrderCustomize::SetGiftboxLine(TERPMaterial* ABox) {
    TProductSaleWork* line = nullptr;
    for (int i = 0; i < FOrder->Works().Count() && line == nullptr; ++i) {
        line = dynamic_cast<TProductSaleWork*>(FOrder->Works().Get(i));
    }
    if (ABox == nullptr) {
        if (line != nullptr) {
            const int number = line->WorkNumber();
            FOrder->Works().Extract(line);
            if (number == FOrder->WorkNumbersAssigned()) {
                FOrder->SetWorkNumbersAssigned(number - 1);
            }
        }
        FOrder->Refresh();
        return;
    }
    const TCurrency price = GetItemPrice(ABox->ITEMID(), FQuantity, &FPriceMatrix);
    if (line == nullptr) {
        auto created = std::make_unique<TProductSaleWork>();
        created->SetWorkNumber(FOrder->WorkNumbersAssigned() + 1);
        line = static_cast<TProductSaleWork*>(FOrder->Works().Add(std::move(created)));
        FOrder->SetWorkNumbersAssigned(line->WorkNumber());
    }
    line->SetLocalProductCode(ABox->ITEMID());
    line->SetLocalProductDescription(ABox->ITEMNAME());
    line->SetQuantity(FQuantity);
    line->SetTaxType(FOrder->TaxType());
    line->SetPrice(TMoney{RoundToCurrency(static_cast<double>(price) / (1.0 + FWork->TaxType() / 100.0))});
    FOrder->Refresh();
}

}  // namespace brv
