/*
 * Loads a pair of paper and surface as IDs, resolved when first asked.
 */
#include "catalog/Products.PaperSurfaces.h"

namespace brv {

void TProductPaperSurface::Read(TDataSet& ADataSet) {
    TNamedEntity::Read(ADataSet);
    FPaper.SetID(IntegerOf(ADataSet, "Paper"));
    FSurface.SetID(IntegerOf(ADataSet, "Surface"));
}

}  // namespace brv
