/*
 * Reads a mask row into plain option IDs and a media box; the picture is held by ID in a proxy and
 * reached through Bitmap().
 */
#include "catalog/Products.Masks.h"

namespace brv {

void TProductMask::Read(TDataSet& ADataSet) {
    TCustomEntity::Read(ADataSet);
    FProduct = IntegerOf(ADataSet, "Product");
    FPaperSize = IntegerOf(ADataSet, "PaperSize");
    FCover = IntegerOf(ADataSet, "Cover");
    FColor = IntegerOf(ADataSet, "Color");
    FCanvasFrame = IntegerOf(ADataSet, "CanvasFrame");
    FOptionA = IntegerOf(ADataSet, "OptionA");
    FBitmap.SetID(IntegerOf(ADataSet, "Bitmap"));
    FMediaBox = RectOf(ADataSet, "MediaBox");
}

}  // namespace brv
