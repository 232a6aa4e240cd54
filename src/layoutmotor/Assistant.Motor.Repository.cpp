/*
 * Keeps the lists a layout motor draws on (layout templates, backgrounds, masks and covers),
 * filled from XML, and hands out templates and backgrounds in turn or at random. A template
 * request goes through a filter in CandidatesWhere to Request, which picks one item and books it
 * in FRequest and in the item's counts. Release takes those counts back, and Reset empties
 * FRequest so that the items can be offered again. Template files are loaded late, by Layout() or
 * by the first question about an item's category or image boxes. The lists own their items, so a
 * pointer handed out lasts only until the next Read or Clear.
 */
#include "layoutmotor/Assistant.Motor.Repository.h"

#include "catalog/EntityManager.h"
#include "catalog/Layout.Storage.h"
#include "catalog/Layout.h"
#include "catalog/maindefs.FileResources.h"
#include "layoutmotor/Assistant.Motor.Xml.h"
#include "rtl/Math.h"
#include "rtl/SysUtils.h"

#include <algorithm>

namespace brv {

using namespace AssistantMotorXml;

namespace {

// Every child element "Item" of ANode, in document order: the item is added before it reads itself, so an
// item whose reading raises is kept and ends the reading.
template <class TItem, class TMake, class TReadItem>
void ReadItems(const pugi::xml_node& ANode, std::vector<std::unique_ptr<TItem>>& AList, TMake AMake,
               TReadItem AReadItem) {
    for (pugi::xml_node child = ANode.child("Item"); child; child = child.next_sibling("Item")) {
        AList.push_back(AMake());
        AReadItem(*AList.back(), child);
    }
}

// The element's "Average" and "Random", then its items; nothing without the element.
template <class TItem, class TMake, class TReadItem>
void ReadRepository(const pugi::xml_node& ANode, double& AAverage, bool& ARandom,
                    std::vector<std::unique_ptr<TItem>>& AList, TMake AMake, TReadItem AReadItem) {
    // Without the element the average, the mode and the list stay as the caller left them, which
    // is why the Read methods call Clear first.
    if (!ANode) {
        return;
    }
    AAverage = AttributeNumber(ANode, "Average", 100);
    ARandom = AttributeBoolean(ANode, "Random", true);
    ReadItems(ANode, AList, AMake, AReadItem);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Layout templates

TLayoutRepositoryItem::TLayoutRepositoryItem(TLayoutRepository* AOwner) : FOwner(AOwner) {}

TLayoutRepositoryItem::~TLayoutRepositoryItem() {
    FreeResources();
}

void TLayoutRepositoryItem::Read(const pugi::xml_node& ANode) {
    FID = AttributeInteger(ANode, "ID", 0);
    FName = AttributeText(ANode, "Name");
    FFileResource = AttributeFileResource(ANode, "File");
    FThumbnail = AttributeInteger(ANode, "Thumbnail", 0);
    FImageBoxCount = AttributeInteger(ANode, "ImageBoxCount", 0);
    FCategory = AttributeText(ANode, "Category");
    FMonth = AttributeInteger(ANode, "Month", 0);
    FPageNumber = AttributeText(ANode, "PageNumber");
    FTheme = AttributeInteger(ANode, "Theme", 0);
    // With a catalogue ID the layout is looked up and not loaded here. With ID 0, or without a
    // manager, FLayout is left alone and Layout() loads the file when it is first needed.
    if (FID != 0 && CatalogueManager != nullptr) {
        FLayout = CatalogueManager->Find<TLayout>(FID);
    }
}

// FID 0 marks a layout that the item loaded itself and must delete. One found through
// CatalogueManager has another ID and is left alone, pointer included.
void TLayoutRepositoryItem::FreeResources() {
    if (FID == 0 && FLayout != nullptr) {
        delete FLayout;
        FLayout = nullptr;
    }
}

// Clearing FReaded makes the next question about boxes or category go through Layout() again,
// which picks the file for the current language.
void TLayoutRepositoryItem::Forget() {
    FreeResources();
    FReaded = false;
}

// Returns the layout for the owner's language, loading it when none is held or when the held one
// came from another file. The pointer stays the item's or the catalogue's; the caller must not
// delete it.
TLayout* TLayoutRepositoryItem::Layout() {
    TFileResource* file = GetLocalizedFileResource(FFileResource, FOwner->LanguageID());
    const QString fileName = file != nullptr ? file->FileName() : QString();
    // A template read from a file knows no catalogue file of its own: the item remembers the name.
    const QString heldFileName = FID != 0 && FLayout != nullptr ? FLayout->FileName() : FLayoutFileName;
    if (FLayout != nullptr && !SameText(heldFileName, fileName)) {
        FreeResources();
        // The order matters: FreeResources must still see the old FID, or it would delete a
        // catalogue layout. With FID at 0 afterwards, the layout loaded below counts as the item's
        // own.
        FID = 0;
        FLayout = nullptr;
        FReaded = false;
    }
    if (FLayout == nullptr) {
        FLayout = TLayoutReader().LoadFromFile(fileName);
        FLayoutFileName = fileName;
    }
    if (!FReaded) {
        // A category given in the XML wins; the layout's own categories only fill an empty one.
        if (FCategory.isEmpty()) {
            FCategory = FLayout->GetCategories();
        }
        int frames = 0;
        for (const auto& layer : FLayout->Layers()) {
            if (dynamic_cast<TLFrameBox*>(layer.get()) != nullptr) {
                ++frames;
            }
        }
        // The number of frame boxes found in the layout replaces the "ImageBoxCount" read from the
        // XML.
        FImageBoxCount = frames;
        FReaded = true;
    }
    return FLayout;
}

// FReaded outlives the layout: after Release has freed it, the count is still answered from the
// field, without loading the file again.
int TLayoutRepositoryItem::ImageBoxCount() {
    if (!FReaded) {
        Layout();
    }
    return FImageBoxCount;
}

const QString& TLayoutRepositoryItem::Category() {
    if (!FReaded) {
        Layout();
    }
    return FCategory;
}

TLayoutRepository::TLayoutRepository() = default;
TLayoutRepository::~TLayoutRepository() = default;

void TLayoutRepository::Read(const pugi::xml_node& ANode) {
    Clear();
    ReadRepository(
        ANode, FAverage, FRandom, FList, [this] { return std::make_unique<TLayoutRepositoryItem>(this); },
        [](TLayoutRepositoryItem& AItem, const pugi::xml_node& ANode) { AItem.Read(ANode); });
}

void TLayoutRepository::Clear() {
    // FRequest holds plain pointers to items that FList owns, so the two are emptied together.
    FRequest.clear();
    FList.clear();
    FAverage = 100;
    FRandom = true;
    FIndex = 0;
}

// Makes every item available again. The reference counts and FIndex are kept, so the even use of
// items and the turn carry on from before. A request adds 5 to FCountDown, so five calls bring it
// from 5 back to 0.
void TLayoutRepository::Reset() {
    FRequest.clear();
    for (const auto& item : FList) {
        item->FCheck = true;
        if (item->FCountDown > 0) {
            --item->FCountDown;
        }
    }
}

void TLayoutRepository::SetLanguageID(int AValue) {
    if (AValue == FLanguageID) {
        return;
    }
    FLanguageID = AValue;
    for (const auto& item : FList) {
        item->Forget();
    }
}

// A source set from outside goes first, so that its seed decides the draws. Otherwise the
// repository makes one of its own, seeded from the clock, at the first draw and keeps it.
TMotorRandom& TLayoutRepository::RandomSource() {
    if (FRandomSource != nullptr) {
        return *FRandomSource;
    }
    if (!FOwnRandom) {
        FOwnRandom = std::make_unique<TMotorRandom>();
    }
    return *FOwnRandom;
}

template <class TFilter>
std::vector<TLayoutRepositoryItem*> TLayoutRepository::CandidatesWhere(TFilter AFilter) {
    std::vector<TLayoutRepositoryItem*> candidates;
    for (const auto& item : FList) {
        // The installation is tested first: the filter may read the template, and an item that is not
        // installed is never offered, so its missing file must not end the run.
        if (item->FFileResource == nullptr || item->FFileResource->InstallNeeded()) {
            continue;
        }
        if (AFilter(*item)) {
            candidates.push_back(item.get());
        }
    }
    return candidates;
}

template <class TFilter>
TLayoutRepositoryItem* TLayoutRepository::RequestWhere(TFilter AFilter) {
    std::vector<TLayoutRepositoryItem*> candidates = CandidatesWhere(AFilter);
    return Request(candidates);
}

namespace {

// An empty category on either side matches everything. Asking the item for its category can load
// its layout file, so the filters make this test last.
bool CategoryMatches(const QString& ARequested, TLayoutRepositoryItem& AItem) {
    return ARequested.isEmpty() || AItem.Category().isEmpty() || AItem.Category() == ARequested;
}

}  // namespace

TLayoutRepositoryItem* TLayoutRepository::RequestPages(const QString& APageNumber) {
    return RequestWhere([&](TLayoutRepositoryItem& AItem) {
        // The test for an empty request is needed: without it, an empty page number would match
        // every item that has none.
        return !APageNumber.isEmpty() && SameText(APageNumber, AItem.PageNumber());
    });
}

TLayoutRepositoryItem* TLayoutRepository::RequestMonth(const QString& ACategory, int AMonth) {
    return RequestWhere([&](TLayoutRepositoryItem& AItem) {
        // Month 0 means no month and finds nothing. An item with a page number is left to
        // RequestPages, even when its month fits.
        return AMonth != 0 && AItem.PageNumber().isEmpty() && AItem.Month() == AMonth &&
               CategoryMatches(ACategory, AItem);
    });
}

std::vector<TLayoutRepositoryItem*> TLayoutRepository::CategoryCandidates(const QString& ACategory) {
    return CandidatesWhere([&](TLayoutRepositoryItem& AItem) {
        // Only items tied to neither a page number nor a month are general ones; the others are
        // reached through RequestPages and RequestMonth.
        return AItem.PageNumber().isEmpty() && AItem.Month() == 0 && CategoryMatches(ACategory, AItem);
    });
}

TLayoutRepositoryItem* TLayoutRepository::RequestCategory(const QString& ACategory) {
    std::vector<TLayoutRepositoryItem*> candidates = CategoryCandidates(ACategory);
    return Request(candidates);
}

// Picks one of ACandidates, or nil when none is left. The caller's vector is cut down in place and
// is no longer the full list of candidates afterwards.
TLayoutRepositoryItem* TLayoutRepository::Request(std::vector<TLayoutRepositoryItem*>& ACandidates) {
    if (ACandidates.empty()) {
        return nullptr;
    }
    // A lone candidate leaves nothing to choose: it is returned before FRequest and the counts
    // come into play, so it can be given again for the same sheet.
    if (ACandidates.size() == 1) {
        TLayoutRepositoryItem* item = ACandidates.front();
        item->FCheck = false;
        return item;
    }
    for (TLayoutRepositoryItem* item : ACandidates) {
        item->FCheck = true;
    }
    // An item handed out for this sheet is not offered again for it, in either mode: a motor that rejects
    // every candidate thus gets nil in the end instead of the same items over and over.
    const auto handedOut = [this](TLayoutRepositoryItem* AItem) {
        return std::find(FRequest.begin(), FRequest.end(), AItem) != FRequest.end();
    };
    ACandidates.erase(std::remove_if(ACandidates.begin(), ACandidates.end(), handedOut), ACandidates.end());
    // Counted before it is known whether a candidate is left, so a request that ends in nil here
    // counts as made but not as accepted.
    ++FRequestCount;

    TLayoutRepositoryItem* result = nullptr;
    if (FRandom) {
        if (ACandidates.empty()) {
            return nullptr;
        }
        // Only the least used candidates take part in the draw. With reference counts 2, 0, 1 and
        // 0, the two items at 0 stay and Below(2) chooses between them.
        int least = ACandidates.front()->RefCount();
        for (TLayoutRepositoryItem* item : ACandidates) {
            least = std::min(least, item->RefCount());
        }
        ACandidates.erase(
            std::remove_if(ACandidates.begin(), ACandidates.end(),
                           [least](TLayoutRepositoryItem* AItem) { return AItem->RefCount() > least; }),
            ACandidates.end());
        result = ACandidates[static_cast<size_t>(RandomSource().Below(static_cast<int>(ACandidates.size())))];
    } else {
        if (ACandidates.empty()) {
            return nullptr;
        }
        // The whole repository in list order from FIndex on, wrapping round, up to the first candidate.
        for (size_t visited = 0; visited < FList.size() && result == nullptr; ++visited) {
            // FIndex may stand one past the end after the last step, so it is wrapped before use.
            // With items A, B, C, D, FIndex 3 and candidates A and C, the loop passes D, wraps to
            // A and takes it; FIndex is then 1 and the next search starts at B.
            if (FIndex >= FList.size()) {
                FIndex = 0;
            }
            TLayoutRepositoryItem* item = FList[FIndex++].get();
            if (std::find(ACandidates.begin(), ACandidates.end(), item) != ACandidates.end()) {
                result = item;
            }
        }
        if (result == nullptr) {
            return nullptr;
        }
    }
    FRequest.push_back(result);
    ++FRequestAccepted;
    ++result->FRefCount;
    result->FCountDown += 5;
    return result;
}

// Takes back what Request booked and frees a layout the item loaded itself, so pointers from its
// Layout() must no longer be used. The item stays in FRequest and is not among the choices again
// until Reset.
void TLayoutRepository::Release(TLayoutRepositoryItem* AItem) {
    --FRequestCount;
    if (AItem != nullptr) {
        --FRequestAccepted;
        --AItem->FRefCount;
        AItem->FCountDown -= 5;
        AItem->FreeResources();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Backgrounds

int BackgroundFileType(const QString& AType) {
    // The position in this table is the type number returned, so the order must not change:
    // "Image" gives 0 and "Gradient" 4. The comparison is case-sensitive, and an unknown name
    // gives -1.
    static const char* const kTypes[] = {"Image", "Brush", "Background", "Color", "Gradient"};
    for (int i = 0; i < 5; ++i) {
        if (AType == QLatin1String(kTypes[i])) {
            return i;
        }
    }
    return -1;
}

TBackgroundRepository::TBackgroundRepository() = default;
TBackgroundRepository::~TBackgroundRepository() = default;

void TBackgroundRepository::Read(const pugi::xml_node& ANode) {
    Clear();
    ReadRepository(
        ANode, FAverage, FRandom, FList, [] { return std::make_unique<TBackgroundRepositoryItem>(); },
        [](TBackgroundRepositoryItem& AItem, const pugi::xml_node& ANode) {
            AItem.FileName = AttributeText(ANode, "File");
            const QString type = AttributeText(ANode, "Type");
            // A missing type is read as "Image" (0), while a misspelt one becomes -1.
            AItem.FileType = BackgroundFileType(type.isEmpty() ? QStringLiteral("Image") : type);
        });
}

void TBackgroundRepository::Clear() {
    // The pointer refers to an item of FList and must not outlive it, since GetRandom compares it
    // with the new items.
    FLastRequest = nullptr;
    FList.clear();
    FAverage = 100;
    FRandom = true;
}

TBackgroundRepositoryItem* TBackgroundRepository::GetRandom() {
    // Average sets the share of requests that are given a background. With Average 50 and both
    // counts at 0, the first request compares 0 with 50 and gets nil; the second compares 100 * 1
    // / 2 = 50, passes and is accepted; the third compares 33 and gets nil. Every second request
    // is thus served.
    const int n = FRequestCount;
    FRequestCount = n + 1;
    // The double comparison keeps a fractional Average meaningful: with 100 every request passes.
    if (MulDiv(100, n - FRequestAccepted, n + 1) < 100 - FAverage) {
        return nullptr;
    }
    if (FList.empty()) {
        return nullptr;
    }
    TBackgroundRepositoryItem* result = nullptr;
    if (FList.size() == 1) {
        // At random, a lone entry could never differ from the last one: it is given again, as in turn.
        result = FList.front().get();
    } else if (FRandom) {
        TMotorRandom* random = FRandomSource;
        if (random == nullptr) {
            if (!FOwnRandom) {
                FOwnRandom = std::make_unique<TMotorRandom>();
            }
            random = FOwnRandom.get();
        }
        // Draws again until the entry differs from the last one. This ends only because the list
        // has at least two entries here; a list of one is handled above.
        do {
            result = FList[static_cast<size_t>(random->Below(static_cast<int>(FList.size())))].get();
        } while (result == FLastRequest);
    } else {
        // The entry after the last one given, wrapping round: of three entries, index 2 is
        // followed by (2 + 1) % 3 = 0. Without a last one the search finds nothing and the first
        // entry is taken.
        size_t next = 0;
        for (size_t i = 0; i < FList.size(); ++i) {
            if (FList[i].get() == FLastRequest) {
                next = (i + 1) % FList.size();
                break;
            }
        }
        result = FList[next].get();
    }
    // This count feeds the share test of the next request, so it rises only when a background is
    // really given.
    ++FRequestAccepted;
    FLastRequest = result;
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// Masks

void TMaskRepository::Read(const pugi::xml_node& ANode) {
    // Restores average 100 and random mode, which stay in force when the element is missing.
    Clear();
    ReadRepository(
        ANode, FAverage, FRandom, FList, [] { return std::make_unique<TMaskRepositoryItem>(); },
        [](TMaskRepositoryItem& AItem, const pugi::xml_node& ANode) {
            AItem.FileName = AttributeText(ANode, "File");
        });
}

void TMaskRepository::Clear() {
    FList.clear();
    FAverage = 100;
    FRandom = true;
}

// ---------------------------------------------------------------------------------------------------------
// Covers

TCoverRepositoryItem::TCoverRepositoryItem() = default;
TCoverRepositoryItem::~TCoverRepositoryItem() = default;

// Loads the cover on first use and keeps it. The item owns the layout, so the pointer is good only
// until FreeResources or the end of the item. The file resource is used as it is, without the
// choice by language that layout templates make.
TLayout* TCoverRepositoryItem::Layout() {
    if (!FLayout) {
        FLayout.reset(
            TLayoutReader().LoadFromFile(FFileResource != nullptr ? FFileResource->FileName() : QString()));
    }
    return FLayout.get();
}

void TCoverRepositoryItem::FreeResources() {
    FLayout.reset();
}

void TCoverRepository::Read(const pugi::xml_node& ANode) {
    Clear();
    if (!ANode) {
        return;
    }
    // Covers have no average or mode to read, so the items are read directly instead of through
    // ReadRepository.
    ReadItems(
        ANode, FList, [] { return std::make_unique<TCoverRepositoryItem>(); },
        [](TCoverRepositoryItem& AItem, const pugi::xml_node& ANode) {
            AItem.SetFileResource(AttributeFileResource(ANode, "File"));
        });
}

void TCoverRepository::Clear() {
    FList.clear();
}

// Compares the resource pointers, not file names, and returns the first match in document order. A
// nil AFileResource finds the first cover that has no file resource.
TCoverRepositoryItem* TCoverRepository::Locate(TFileResource* AFileResource) const {
    for (const auto& item : FList) {
        if (item->FileResource() == AFileResource) {
            return item.get();
        }
    }
    return nullptr;
}

}  // namespace brv
