// TProductMaskBox: the product's mask picture (the cut-out or overlay of a gift, a frame, a cover) laid over
// a sheet. The picture is the layer bitmap itself and is never freed. It is drawn as a nine-part picture:
// the corners keep their size (BitmapMargins, in picture pixels), the edges stretch along one axis and the
// centre along both; with all margins 0 the picture is simply stretched. A Rotation is consumed by the next
// render, which turns the picture and its margins instead (quarter turns only).
// Stored form: the common layer part with the picture as TIFF, then BitmapMargins.
#pragma once

#include "album/Album.Layers.h"

namespace brv {

class TProductMaskBox : public TLayer {
public:
    static constexpr int kRecordVersion = 13;

    TLayer* CreateInstance(TObjectStorage* AOwner) const override { return Create<TProductMaskBox>(AOwner); }

    TRect BitmapMargins();
    void SetBitmapMargins(const TRect& AValue);

    // The picture takes a copy of ABitmap; nothing else changes.
    void Assign(const TIEBitmap& ABitmap);
    using TLayer::Assign;
    // From another product mask box: its margins and the common part, not its picture.
    void Assign(TLayer& ASource) override;

    using TLayer::RenderToBitmap;
    void RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst, int dyDst,
                        bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) override;
    // The picture is the content: nothing is freed.
    void FreeResources() override {}
    void Invalidate(bool AFreeImage) override;

    void WriteRecord(TStream& AStream);
    void ReadRecord(TStream& AStream, int AVersion);
    // The part of the record after the common layer part.
    void WriteKindRecord(TStream& AStream);
    void ReadKindRecord(TStream& AStream);

private:
    // Turns the picture and its margins by Rotation, then sets Rotation to 0. A Rotation that is not a
    // quarter turn raises.
    void TurnPicture();

    TRect FBitmapMargins;
};

}  // namespace brv
