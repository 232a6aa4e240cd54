// TGradientBox: a rectangle filled with a linear multi-colour gradient, mostly a sheet background. The
// colours are the stops of Colors (owned, two by default: white at 0, black at 100); Direction 0 runs them
// from left to right, 90 from top to bottom. Bands are laid one after another: a solid band up to the first
// stop, a blend between each pair of neighbouring stops, a solid band from the last stop to the end.
// Stored form: the common layer part, the stop count, each stop's position and colour, Direction.
#pragma once

#include "album/Album.Layers.Gradient.Types.h"
#include "album/Album.Layers.h"

namespace brv {

// A layer that paints its whole content at box size with no shadow of its own (gradients, patterns): the
// content is painted at the layer's unrotated size, turned, and kept in a canvas of the render size; drawing
// into a target first brings the cache up to date.
class TFilledLayer : public TLayer {
public:
    TIEBitmap* Bitmap() override;
    using TLayer::RenderToBitmap;
    void RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst, int dyDst,
                        bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) override;

protected:
    // Paints the unturned content into a 24-bit bitmap of Width x Height.
    virtual void PaintContent(TIEBitmap& ABitmap) = 0;
};

class TGradientBox : public TFilledLayer {
public:
    static constexpr int kRecordVersion = 13;

    TGradientBox();
    TLayer* CreateInstance(TObjectStorage* AOwner) const override { return Create<TGradientBox>(AOwner); }

    TGradientColorList& Colors();
    int Direction();
    void SetDirection(int AValue);

    using TLayer::Assign;
    void Assign(TLayer& ASource) override;

    void WriteRecord(TStream& AStream);
    void ReadRecord(TStream& AStream, int AVersion);
    // The part of the record after the common layer part.
    void WriteKindRecord(TStream& AStream);
    void ReadKindRecord(TStream& AStream);

protected:
    // The bands along Direction.
    void PaintContent(TIEBitmap& ABitmap) override;

private:
    TGradientColorList FColors{[this] { Invalidate(true); }};
    int FDirection = 0;
};

}  // namespace brv
