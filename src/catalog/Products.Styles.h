// Design styles: the automatic layout engine reads a style's definition file.
#pragma once

#include "catalog/Entities.h"
#include "catalog/PageRangeList.h"

namespace brv {

class TProductStyle : public TNamedEntity, public IEntityFileResource {
public:
    TProductStyle();
    void Read(TDataSet& ADataSet) override;
    // The style's definition file.
    TFileResource* FileResource() { return FFileResource.Value(); }
    TFileResource* GetFileResource() override { return FileResource(); }
    int StyleID() const { return FStyleID; }

private:
    TProxy<TFileResource> FFileResource;
    float FRatio = 0;
    float FRatioMin = 0;
    float FRatioMax = 0;
    float FRatioPer = 0;
    int FNumberOfPages = 0;
    int FNumberOfFrames = 0;
    int FNumberOfFramesH = 0;
    int FNumberOfFramesV = 0;
    int FFixNumberOfPages = 0;
    int FFixNumberOfFrames = 0;
    TStringList FCategory;
    TStringList FPages;
    TPageRangeList FExcludePages;
    QString FMotor;
    int FBorder = 0;
    int FFlags = 0;
    QString FCoverTitle;
    int FStyleID = 0;
};

// The styles of a product (every style when the owner is not a product), in the catalogue's order.
class TProductStyleList : public TEntityList<TProductStyle> {
public:
    using TEntityList::TEntityList;
    // The first style; nullptr for an empty list.
    TProductStyle* Default();
    // The first style with that StyleID, else nullptr.
    TProductStyle* FindByStyleID(int AStyleID);

protected:
    QString Filter(TSQLParams& AParams) const override;
};

}  // namespace brv
