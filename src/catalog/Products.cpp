/*
 * Derives a product's choices from its catalogue rows and words its page numbers. Read loads plain
 * columns and IDs; the getters resolve the rest on first use and keep it. LocalProductCodes() is
 * the base: the default code, canvas frames, paper surfaces, folds and A options are drawn from
 * its sorted codes. Builders run with FLock held and call other getters that may take it again, so
 * the mutex must stay recursive. A second Read drops the resolved side-bar node and frame masks
 * but keeps the option lists.
 */
#include "catalog/Products.h"

#include "catalog/Products.Masks.h"
#include "core/StringResources.h"
#include "rtl/Format.h"

#include <algorithm>

namespace brv {

namespace {

// The word before page numbers ("Páginas").
constexpr int sPages = 5646;

// Orders two paper sizes: the same object first equal, a missing one first, then by sequence, area, length
// and width.
int ComparePaperSizes(const TProductPaperSize* A, const TProductPaperSize* B) {
    if (A == B) {
        return 0;
    }
    if (A == nullptr) {
        return -1;
    }
    if (B == nullptr) {
        return 1;
    }
    // Subtraction is enough for the int fields as long as their difference fits an int, which
    // holds for small non-negative values.
    if (const int d = A->SequenceNumber() - B->SequenceNumber()) {
        return d;
    }
    // The product is taken in 64 bits because 50000 x 50000 is already beyond a 32-bit int. The
    // result is -1 or 1 rather than the difference, which might not fit the int return value. So
    // 300 x 200 (60000) sorts before 250 x 250 (62500).
    const int64_t areaA = int64_t(A->HORZSIZE()) * A->VERTSIZE();
    const int64_t areaB = int64_t(B->HORZSIZE()) * B->VERTSIZE();
    if (areaA != areaB) {
        return areaA < areaB ? -1 : 1;
    }
    // Reached only for equal areas: 200 x 300 comes before 300 x 200 because its length is
    // smaller.
    if (const int d = A->HORZSIZE() - B->HORZSIZE()) {
        return d;
    }
    return A->VERTSIZE() - B->VERTSIZE();
}

// Sets the order of a product's codes, and through it which code wins when several would do as the
// default. The first differing field decides. Codes that are equal in all the compared fields give
// 0, and std::sort promises no order between those.
int CompareCodes(TLocalProductCode* A, TLocalProductCode* B) {
    if (const int d = A->SequenceNumber() - B->SequenceNumber()) {
        return d;
    }
    if (const int d = A->Cover() - B->Cover()) {
        return d;
    }
    if (const int d = ComparePaperSizes(A->PaperSize(), B->PaperSize())) {
        return d;
    }
    // The getters are called through member pointers, and their order in this list is their
    // precedence: Color decides before CanvasFrame, and NumberOfPages comes last.
    for (const auto field :
         {&TLocalProductCode::Color, &TLocalProductCode::CanvasFrame, &TLocalProductCode::Fold,
          &TLocalProductCode::PaperSurface, &TLocalProductCode::NumberOfPages}) {
        if (const int d = (A->*field)() - (B->*field)()) {
            return d;
        }
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Small product entities

void TProductPage::Read(TDataSet& ADataSet) {
    TNamedEntity::Read(ADataSet);
    FProduct = IntegerOf(ADataSet, "Product");
    FNumber = IntegerOf(ADataSet, "Number");
}

void TLeafletFold::Read(TDataSet& ADataSet) {
    TNamedEntity::Read(ADataSet);
    FThumbnail.SetID(IntegerOf(ADataSet, "Thumbnail"));
    FValue = ADataSet.FieldByName(QStringLiteral("Value")).AsBytes();
}

void TRelatedMaterial::Read(TDataSet& ADataSet) {
    TCustomEntity::Read(ADataSet);
    FProduct.SetID(IntegerOf(ADataSet, "Product"));
    FERPMaterial.SetID(IntegerOf(ADataSet, "ERPMaterial"));
    FSequenceNumber = IntegerOf(ADataSet, "SequenceNumber");
}

void TProductOption::Read(TDataSet& ADataSet) {
    TNamedEntity::Read(ADataSet);
    FDescription = IntegerOf(ADataSet, "Description");
}

// ---------------------------------------------------------------------------------------------------------
// TProduct

TProduct::~TProduct() = default;

void TProduct::Read(TDataSet& ADataSet) {
    TNamedEntity::Read(ADataSet);
    FHORZSIZE = IntegerOf(ADataSet, "HORZSIZE");
    FVERTSIZE = IntegerOf(ADataSet, "VERTSIZE");
    FWidth = IntegerOf(ADataSet, "Width");
    FHeight = IntegerOf(ADataSet, "Height");
    FPixelsPerInch = IntegerOf(ADataSet, "PixelsPerInch");
    FBleed = IntegerOf(ADataSet, "Bleed");
    FPageNumberFirst = IntegerOf(ADataSet, "PageNumberFirst");
    FPageNumberLast = IntegerOf(ADataSet, "PageNumberLast");
    FNumberOfPagesMin = IntegerOf(ADataSet, "NumberOfPagesMin");
    FNumberOfPagesMax = IntegerOf(ADataSet, "NumberOfPagesMax");
    FNumberOfPagesMul = IntegerOf(ADataSet, "NumberOfPagesMul");
    // Passing through 0 makes the next call a change of ID even when the row repeats the old one,
    // so a file resolved before the refresh is not taken for the current one.
    FTemplate.SetID(0);
    FTemplate.SetID(IntegerOf(ADataSet, "Template"));
    FDefaultLocalProductCode.SetID(0);
    FDefaultLocalProductCode.SetID(IntegerOf(ADataSet, "DefaultLocalProductCode"));
    FQuantityMin = IntegerOf(ADataSet, "QuantityMin");
    FQuantityMax = IntegerOf(ADataSet, "QuantityMax");
    FQuantityMul = IntegerOf(ADataSet, "QuantityMul");
    FWorkType = IntegerOf(ADataSet, "WorkType");
    FProcessPriority = IntegerOf(ADataSet, "ProcessPriority");
    FFlags = IntegerOf(ADataSet, "Flags");
    FStockersID = IntegerOf(ADataSet, "Stockers");
    FBorder = TextOf(ADataSet, "Border");
    FDescription = IntegerOf(ADataSet, "Description");
    FProperties = IntegerOf(ADataSet, "Properties");
    // A refreshed row resolves its references again; the option lists stay.
    std::lock_guard lock(FLock);
    // The next Stockers() call merges again. FOwnStockers is left alone, so a node made earlier is
    // reused and pointers to it stay valid.
    FStockers.store(nullptr, std::memory_order_release);
    FFrameBoxMasksResolved.store(false, std::memory_order_release);
    // This destroys the vector that FrameBoxMasks() handed out, so callers must not keep that
    // pointer across a refresh.
    FFrameBoxMasks.reset();
}

// The first call builds the style list, so it can reach the catalogue. Stored flags 0x404 come
// back as 0x400 for a product without styles, and unchanged for one with styles.
int TProduct::Flags() {
    return Styles().Count() == 0 ? FFlags & ~pfStyles : FFlags;
}

// Holds the product's codes whether usable or not; callers that need a sellable one check Usable()
// themselves. The vector is sorted before it is returned to the lazy holder, so readers get it in
// its final order.
const std::vector<TLocalProductCode*>& TProduct::LocalProductCodes() {
    return FLocalProductCodes.Get(FLock, [this] {
        auto codes = std::make_unique<std::vector<TLocalProductCode*>>(
            CatalogueManager->List<TLocalProductCode>(QStringLiteral("Product=?"), {FID}));
        std::sort(codes->begin(), codes->end(),
                  [](TLocalProductCode* A, TLocalProductCode* B) { return CompareCodes(A, B) < 0; });
        return codes;
    });
}

TLocalProductCode* TProduct::DefaultLocalProductCode() {
    TLocalProductCode* stored = FDefaultLocalProductCode.Value();
    if (stored != nullptr && stored->Usable()) {
        return stored;
    }
    const std::vector<TLocalProductCode*>& codes = LocalProductCodes();
    if (codes.empty()) {
        return nullptr;
    }
    // The flagged default is searched in a pass of its own, so it wins even when another usable
    // code sorts before it.
    for (TLocalProductCode* code : codes) {
        if (code->Usable() && code->IsDefault()) {
            return code;
        }
    }
    for (TLocalProductCode* code : codes) {
        if (code->Usable()) {
            return code;
        }
    }
    // With no usable code the caller still gets one, so a non-null result does not mean that the
    // code can be sold.
    return codes.front();
}

// Passing the product as owner is what lets the list's filter narrow the query to it. The list is
// populated before it is returned, so the lazy holder receives it filled.
template <class TList>
static std::unique_ptr<TList> PopulatedList(TProduct* AOwner) {
    auto list = std::make_unique<TList>(AOwner);
    list->Populate();
    return list;
}

TProductPaperSizeList& TProduct::PaperSizes() {
    return FPaperSizes.Get(FLock, [this] { return PopulatedList<TProductPaperSizeList>(this); });
}

TProductCoverList& TProduct::Covers() {
    return FCovers.Get(FLock, [this] { return PopulatedList<TProductCoverList>(this); });
}

TProductColorList& TProduct::Colors() {
    return FColors.Get(FLock, [this] { return PopulatedList<TProductColorList>(this); });
}

TProductStyleList& TProduct::Styles() {
    return FStyles.Get(FLock, [this] { return PopulatedList<TProductStyleList>(this); });
}

// Calls the given getter on each code and looks up the entity behind the ID. An ID of 0 means no
// choice, and an ID the catalogue cannot find is skipped. Duplicates are recognised by pointer:
// with one object per ID, 7, 0, 3, 7 gives the entities of 7 and 3. The search is linear, which
// suits short option lists.
template <class T, class TGetID>
std::unique_ptr<TProduct::TDistinctList<T>> TProduct::DistinctOptions(TGetID AGetID) {
    auto list = std::make_unique<TDistinctList<T>>();
    for (TLocalProductCode* code : LocalProductCodes()) {
        const int id = (code->*AGetID)();
        if (id == 0) {
            continue;
        }
        T* entity = CatalogueManager->Find<T>(id);
        if (entity != nullptr && std::find(list->begin(), list->end(), entity) == list->end()) {
            list->push_back(entity);
        }
    }
    return list;
}

const std::vector<TProductCanvasFrame*>& TProduct::CanvasFrames() {
    return FCanvasFrames.Get(FLock, [this] {
        auto list = DistinctOptions<TProductCanvasFrame>(&TLocalProductCode::CanvasFrame);
        // Replaces the order of the codes with the frames' own sequence; frames with equal numbers
        // have no fixed order.
        std::sort(list->begin(), list->end(), [](const TProductCanvasFrame* A, const TProductCanvasFrame* B) {
            return A->SequenceNumber() < B->SequenceNumber();
        });
        return list;
    });
}

const std::vector<TProductPaperSurface*>& TProduct::PaperSurfaces() {
    return FPaperSurfaces.Get(
        FLock, [this] { return DistinctOptions<TProductPaperSurface>(&TLocalProductCode::PaperSurface); });
}

const std::vector<TLeafletFold*>& TProduct::Folds() {
    return FFolds.Get(FLock, [this] { return DistinctOptions<TLeafletFold>(&TLocalProductCode::Fold); });
}

const std::vector<TProductOption*>& TProduct::OptionsA() {
    return FOptionsA.Get(FLock,
                         [this] { return DistinctOptions<TProductOption>(&TLocalProductCode::OptionA); });
}

const std::vector<TProductPage*>& TProduct::Pages() {
    return FPages.Get(FLock, [this] {
        return std::make_unique<std::vector<TProductPage*>>(
            CatalogueManager->List<TProductPage>(QStringLiteral("Product=?"), {FID}));
    });
}

// Checks the flag without the lock first, then again under it, so only one thread builds the
// vector. A separate flag is needed because nullptr is also a valid final answer.
const std::vector<TFrameMask*>* TProduct::FrameBoxMasks() {
    if (!FFrameBoxMasksResolved.load(std::memory_order_acquire)) {
        std::lock_guard lock(FLock);
        if (!FFrameBoxMasksResolved.load(std::memory_order_acquire)) {
            TNode* node = CatalogueManager->Find<TNode>(FrameBoxMasksNode);
            if (node == nullptr) {
                return nullptr;  // not kept: the next read looks again
            }
            std::unique_ptr<std::vector<TFrameMask*>> masks;
            for (TCustomEntity* member : node->GetEnumerator()) {
                if (auto* mask = dynamic_cast<TFrameMask*>(member)) {
                    // Allocated at the first mask, so a node without masks leaves the pointer null
                    // instead of giving an empty vector.
                    if (!masks) {
                        masks = std::make_unique<std::vector<TFrameMask*>>();
                    }
                    masks->push_back(mask);
                }
            }
            FFrameBoxMasks = std::move(masks);
            // Stored after the vector is in place: a thread that reads true with acquire also sees
            // the finished vector.
            FFrameBoxMasksResolved.store(true, std::memory_order_release);
        }
    }
    return FFrameBoxMasks.get();
}

// Returns the merged node without locking once it is published; otherwise one thread merges under
// FLock. The merge adds to the node found in the catalogue itself, not to a copy, which is why
// every addition below checks for what is already there.
TNode* TProduct::Stockers() {
    TNode* result = FStockers.load(std::memory_order_acquire);
    if (result != nullptr) {
        return result;
    }
    std::lock_guard lock(FLock);
    result = FStockers.load(std::memory_order_acquire);
    if (result != nullptr) {
        return result;
    }
    if (FStockersID != 0) {
        result = CatalogueManager->Find<TNode>(FStockersID);
    }
    if (result == nullptr) {
        // No node of its own (or one the catalogue lacks): the common categories alone.
        if (!FOwnStockers) {
            FOwnStockers = std::make_unique<TNode>();
        }
        result = FOwnStockers.get();
    }
    if (TNode* common = CatalogueManager->Find<TNode>(CommonStockersNode)) {
        for (TCustomEntity* member : common->GetEnumerator()) {
            auto* category = dynamic_cast<TNode*>(member);
            if (category == nullptr) {
                continue;
            }
            // Categories are matched by name. An unmatched one is added whole; a matched one
            // receives only the items it lacks, so own items a, b and common items b, c end as a,
            // b, c.
            TNode* own = result->NodeByName(category->Name());
            // A node that several products share, or a second build after a refresh, gets each member once.
            if (own == nullptr) {
                if (!result->Contains(category)) {
                    result->Add(category);
                }
            } else if (own != category) {
                for (TCustomEntity* item : category->GetEnumerator()) {
                    if (!own->Contains(item)) {
                        own->Add(item);
                    }
                }
            }
        }
    }
    // Published after the merge is complete, because the first load above returns the node to
    // other threads without waiting for the lock.
    FStockers.store(result, std::memory_order_release);
    return result;
}

// When several pages carry the same number, the first in the list gives the name.
QString TProduct::GetPageNumberStr(int ANumber) {
    for (TProductPage* page : Pages()) {
        if (page->Number() == ANumber) {
            return page->GetDisplayText();
        }
    }
    return QString::number(ANumber);
}

QString TProduct::GetPageNumbersStr(const std::vector<int>& APageNumbers, bool APrefix) {
    if (APageNumbers.empty()) {
        return QString();
    }
    QString result;
    bool plain = true;
    if (APageNumbers.size() <= 2) {
        int low = *std::min_element(APageNumbers.begin(), APageNumbers.end());
        int high = *std::max_element(APageNumbers.begin(), APageNumbers.end());
        // A descending pair keeps the order it was given in: {24, 1} reads "24-1" and {4, 5} reads
        // "4-5".
        if (APageNumbers.size() == 2 && APageNumbers[0] > APageNumbers[1]) {
            low = APageNumbers[0];
            high = APageNumbers[1];
        }
        const QString s1 = GetPageNumberStr(low);
        const QString s2 = GetPageNumberStr(high);
        // A single page has equal ends and gives one text, and so do two pages that share a name.
        result = s1 != s2 ? Format(QStringLiteral("%s-%s"), {s1, s2}) : s1;
        // One named page is enough to drop the prefix: if page 1 is called "Cover", {1, 2} gives
        // "Cover-2" without the word for pages.
        plain = s1 == QString::number(low) && s2 == QString::number(high);
    } else {
        // Longer lists use bare numbers in the given order, with repeats kept and names ignored,
        // so plain stays true and the prefix can apply: {3, 1, 2} gives "3,1,2".
        QStringList numbers;
        for (const int number : APageNumbers) {
            numbers << QString::number(number);
        }
        result = numbers.join(u',');
    }
    if (APrefix && plain) {
        result = Format(QStringLiteral("%s %s"), {GetResourceString(sPages), result});
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------

void RegisterProductEntities() {
    // The manager is dereferenced at once, so it must exist before this call. Classes that pass a
    // function supply their own way to create an entity; the others leave that to RegisterClass.
    TEntityManager& manager = *CatalogueManager;
    manager.RegisterClass<TProduct>(1, QStringLiteral("Products"),
                                    [] { return std::unique_ptr<TCustomEntity>(new TProduct()); });
    manager.RegisterClass<TProductCover>(2, QStringLiteral("Covers"));
    manager.RegisterClass<TProductColor>(3, QStringLiteral("Colors"));
    manager.RegisterClass<TProductCanvasFrame>(4, QStringLiteral("CanvasFrames"));
    manager.RegisterClass<TProductPaperSurface>(5, QStringLiteral("PaperSurfaces"));
    manager.RegisterClass<TLocalProductCode>(6, QStringLiteral("LocalProductCodes"), [] {
        return std::unique_ptr<TCustomEntity>(new TLocalProductCode());
    });
    manager.RegisterClass<TBOM>(27, QStringLiteral("BOM"));
    manager.RegisterClass<TProductStyle>(7, QStringLiteral("Styles"),
                                         [] { return std::unique_ptr<TCustomEntity>(new TProductStyle()); });
    manager.RegisterClass<TProductPage>(8, QStringLiteral("Pages"));
    manager.RegisterClass<TProductPaperSize>(9, QStringLiteral("PaperSizes"));
    manager.RegisterClass<TBackSize>(10, QStringLiteral("Backsizes"));
    manager.RegisterClass<TProductPaper>(11, QStringLiteral("Papers"));
    manager.RegisterClass<TProductSurface>(12, QStringLiteral("Surfaces"));
    manager.RegisterClass<TLeafletFold>(25, QStringLiteral("LeafletFolds"));
    manager.RegisterClass<TProductMask>(31, QStringLiteral("ProductMasks"));
    manager.RegisterClass<TRelatedMaterial>(32, QStringLiteral("RelatedMaterials"));
    manager.RegisterClass<TProductOption>(33, QStringLiteral("ProductOptions"));
}

}  // namespace brv
