// The print mask of a product variant: the album lays its picture over the sheets.
#pragma once

#include "catalog/Entities.h"

namespace brv {

class TProductMask : public TCustomEntity {
public:
    // A column left NULL (a mask for any product, size, ...) reads as 0.
    void Read(TDataSet& ADataSet) override;
    int Product() const { return FProduct; }
    int PaperSize() const { return FPaperSize; }
    int Cover() const { return FCover; }
    int Color() const { return FColor; }
    int CanvasFrame() const { return FCanvasFrame; }
    int OptionA() const { return FOptionA; }
    // The mask picture.
    TFileResource* Bitmap() { return FBitmap.Value(); }
    const TRect& MediaBox() const { return FMediaBox; }

private:
    int FProduct = 0;
    int FPaperSize = 0;
    int FCover = 0;
    int FColor = 0;
    int FCanvasFrame = 0;
    int FOptionA = 0;
    TProxy<TFileResource> FBitmap;
    TRect FMediaBox;
};

}  // namespace brv
