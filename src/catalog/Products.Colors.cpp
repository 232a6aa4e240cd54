/*
 * Fills a product colour from its catalogue row, and narrows a colour list to the colours that
 * LocalProductCodes names for the owning product.
 */
#include "catalog/Products.Colors.h"

#include "catalog/Products.h"

namespace brv {

void TProductColor::Read(TDataSet& ADataSet) {
    TNamedEntity::Read(ADataSet);
    FThumbnail.SetID(IntegerOf(ADataSet, "Thumbnail"));
    FBitmap.SetID(IntegerOf(ADataSet, "Bitmap"));
    FMediaBox = RectOf(ADataSet, "MediaBox");
}

QString TProductColorList::Filter(TSQLParams& AParams) const {
    return OwnerFilter<TProduct>(
        QStringLiteral("ID in (SELECT DISTINCT Color FROM LocalProductCodes WHERE Product=?)"), AParams);
}

}  // namespace brv
