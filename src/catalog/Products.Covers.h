// Covers of products, the spine widths of a cover by page count, and a product's list of covers.
#pragma once

#include "catalog/Entities.h"

namespace brv {

// One spine width of a cover for a product and page count.
class TBackSize : public TCustomEntity {
public:
    void Read(TDataSet& ADataSet) override;
    int Cover() const { return FCover; }
    int Product() const { return FProduct; }
    int NumberOfPages() const { return FNumberOfPages; }
    int Value() const { return FValue; }

private:
    int FCover = 0;
    int FProduct = 0;
    int FNumberOfPages = 0;
    int FValue = 0;
};

// The spine widths of a cover (every row when the owner is not a cover), in the catalogue's order.
class TBackSizeList : public TEntityList<TBackSize> {
public:
    using TEntityList::TEntityList;

protected:
    QString Filter(TSQLParams& AParams) const override;
};

class TProductCover : public TNamedEntity, public IEntityThumbnail {
public:
    enum : uint8_t { cfNone = 1, cfVisible = 2 };

    void Read(TDataSet& ADataSet) override;
    TFileResource* Thumbnail() { return FThumbnail.Value(); }
    TFileResource* GetThumbnail() override { return Thumbnail(); }
    // The text of the description's key; empty for none.
    QString Description() const;
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Bleed() const { return FBleed; }
    // The row ID of the cover's layout template.
    int Layout() const { return FLayout; }
    int CoverType() const { return FCoverType; }
    uint8_t Flags() const { return FFlags; }
    int NumberOfPages() const { return FNumberOfPages; }
    // Material code of the cover.
    const QString& ITEMID() const { return FITEMID; }
    // A cover without a size.
    bool Empty() const { return FWidth == 0 || FHeight == 0; }

    // Built on first use; built again after the row is read again.
    TBackSizeList& BackSizes();
    // The spine width for a product and page count: the row of that count, else interpolated between the
    // nearest rows below and above (MulDiv), else the nearest row; 0 without rows for the product.
    int GetBackSize(int AProduct, int ANumberOfPages);

private:
    TProxy<TFileResource> FThumbnail;
    int FDescription = 0;
    int FWidth = 0;
    int FHeight = 0;
    int FBleed = 0;
    int FLayout = 0;
    int FCoverType = 0;
    uint8_t FFlags = 0;
    int FNumberOfPages = 0;
    QString FITEMID;
    std::recursive_mutex FLock;
    TLazy<TBackSizeList> FBackSizes;
};

// The covers of a product's local product codes (every cover when the owner is not a product), in the
// catalogue's order.
class TProductCoverList : public TEntityList<TProductCover> {
public:
    using TEntityList::TEntityList;
    // The first cover of that type, else nullptr.
    TProductCover* FindByCoverType(int AValue);

protected:
    QString Filter(TSQLParams& AParams) const override;
};

}  // namespace brv
