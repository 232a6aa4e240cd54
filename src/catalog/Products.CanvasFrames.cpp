/*
 * Fills a canvas frame from its catalogue row after the base class has read its part; the two
 * pictures are only noted by ID here.
 */
#include "catalog/Products.CanvasFrames.h"

namespace brv {

void TProductCanvasFrame::Read(TDataSet& ADataSet) {
    TNamedEntity::Read(ADataSet);
    FThumbnail.SetID(IntegerOf(ADataSet, "Thumbnail"));
    FBleed = IntegerOf(ADataSet, "Bleed");
    FPadding = IntegerOf(ADataSet, "Padding");
    FMargin = IntegerOf(ADataSet, "Margin");
    FBitmap.SetID(IntegerOf(ADataSet, "Bitmap"));
    FBitmapMargins = RectOf(ADataSet, "BitmapMargins");
    FSequenceNumber = IntegerOf(ADataSet, "SequenceNumber");
}

}  // namespace brv
