// The frames of canvas prints.
#pragma once

#include "catalog/Entities.h"

namespace brv {

class TProductCanvasFrame : public TNamedEntity, public IEntityThumbnail {
public:
    void Read(TDataSet& ADataSet) override;
    TFileResource* Thumbnail() { return FThumbnail.Value(); }
    TFileResource* GetThumbnail() override { return Thumbnail(); }
    // Tenths of a millimetre; the album takes it in place of the product's bleed.
    int Bleed() const { return FBleed; }
    int Padding() const { return FPadding; }
    int Margin() const { return FMargin; }
    // The frame picture and its margins.
    TFileResource* Bitmap() { return FBitmap.Value(); }
    const TRect& BitmapMargins() const { return FBitmapMargins; }
    int SequenceNumber() const { return FSequenceNumber; }

private:
    TProxy<TFileResource> FThumbnail;
    int FBleed = 0;
    int FPadding = 0;
    int FMargin = 0;
    TProxy<TFileResource> FBitmap;
    TRect FBitmapMargins;
    int FSequenceNumber = 0;
};

}  // namespace brv
