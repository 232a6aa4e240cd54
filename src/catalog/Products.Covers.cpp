/*
 * Loads covers and their spine-width rows from the catalogue and works out the spine width for a
 * page count. A cover builds its list of widths on demand through BackSizes, with itself as the
 * list's owner, and GetBackSize searches that list. Reading the cover's row again drops the list,
 * so widths loaded for the earlier row are not reused. Both list filters pass their condition to
 * OwnerFilter together with the type of owner it applies to.
 */
#include "catalog/Products.Covers.h"

#include "catalog/Products.h"
#include "core/StringResources.h"
#include "rtl/Math.h"

namespace brv {

void TBackSize::Read(TDataSet& ADataSet) {
    TCustomEntity::Read(ADataSet);
    FCover = IntegerOf(ADataSet, "Cover");
    FProduct = IntegerOf(ADataSet, "Product");
    FNumberOfPages = IntegerOf(ADataSet, "NumberOfPages");
    FValue = IntegerOf(ADataSet, "Value");
}

QString TBackSizeList::Filter(TSQLParams& AParams) const {
    return OwnerFilter<TProductCover>(QStringLiteral("Cover=?"), AParams);
}

void TProductCover::Read(TDataSet& ADataSet) {
    TNamedEntity::Read(ADataSet);
    FThumbnail.SetID(IntegerOf(ADataSet, "Thumbnail"));
    FDescription = IntegerOf(ADataSet, "Description");
    FWidth = IntegerOf(ADataSet, "Width");
    FHeight = IntegerOf(ADataSet, "Height");
    FBleed = IntegerOf(ADataSet, "Bleed");
    FLayout = IntegerOf(ADataSet, "Layout");
    FCoverType = IntegerOf(ADataSet, "CoverType");
    FFlags = static_cast<uint8_t>(IntegerOf(ADataSet, "Flags") & 0xFF);
    FNumberOfPages = IntegerOf(ADataSet, "NumberOfPages");
    FITEMID = TextOf(ADataSet, "ITEMID");
    FBackSizes.Reset();
}

QString TProductCover::Description() const {
    return FDescription != 0 ? GetResourceString(FDescription) : QString();
}

TBackSizeList& TProductCover::BackSizes() {
    return FBackSizes.Get(FLock, [this] {
        auto list = std::make_unique<TBackSizeList>(this);
        list->Populate();
        return list;
    });
}

int TProductCover::GetBackSize(int AProduct, int ANumberOfPages) {
    // These two close in on the requested count from below and above. The comparisons are strict,
    // so of several rows with the same count the first one met stays.
    const TBackSize* lower = nullptr;
    const TBackSize* upper = nullptr;
    for (const TBackSize* row : BackSizes()) {
        if (row->Product() != AProduct) {
            continue;
        }
        if (row->NumberOfPages() == ANumberOfPages) {
            return row->Value();
        }
        if (row->NumberOfPages() < ANumberOfPages) {
            if (lower == nullptr || row->NumberOfPages() > lower->NumberOfPages()) {
                lower = row;
            }
        } else if (upper == nullptr || row->NumberOfPages() < upper->NumberOfPages()) {
            upper = row;
        }
    }
    if (lower == nullptr) {
        return upper != nullptr ? upper->Value() : 0;
    }
    if (upper == nullptr) {
        return lower->Value();
    }
    // The two counts lie strictly on either side of the request, so the divisor is never 0. With
    // 24 pages at 10 and 48 pages at 16, a request for 36 gives 10 + 12 * 6 / 24 = 13.
    return lower->Value() + MulDiv(ANumberOfPages - lower->NumberOfPages(), upper->Value() - lower->Value(),
                                   upper->NumberOfPages() - lower->NumberOfPages());
}

TProductCover* TProductCoverList::FindByCoverType(int AValue) {
    return FirstWhere([AValue](const TProductCover* ACover) { return ACover->CoverType() == AValue; });
}

QString TProductCoverList::Filter(TSQLParams& AParams) const {
    // Flags is not tested here, so the covers of disabled codes are listed too.
    return OwnerFilter<TProduct>(
        QStringLiteral("ID in (SELECT DISTINCT Cover FROM LocalProductCodes WHERE Product=?)"), AParams);
}

}  // namespace brv
