// The colours of products (of covers, frames and the like) and a product's list of them.
#pragma once

#include "catalog/Entities.h"

namespace brv {

class TProductColor : public TNamedEntity, public IEntityThumbnail {
public:
    void Read(TDataSet& ADataSet) override;
    TFileResource* Thumbnail() { return FThumbnail.Value(); }
    TFileResource* GetThumbnail() override { return Thumbnail(); }
    // The colour sample picture.
    TFileResource* Bitmap() { return FBitmap.Value(); }
    // The media box that goes with the colour.
    const TRect& MediaBox() const { return FMediaBox; }

private:
    TProxy<TFileResource> FThumbnail;
    TProxy<TFileResource> FBitmap;
    TRect FMediaBox;
};

// The colours of a product's local product codes, in the catalogue's order; every colour when the owner is
// not a product.
class TProductColorList : public TEntityList<TProductColor> {
public:
    using TEntityList::TEntityList;

protected:
    QString Filter(TSQLParams& AParams) const override;
};

}  // namespace brv
