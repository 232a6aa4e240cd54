// TBrushBox: a rectangle filled with a repeated tile (a pattern), mostly a sheet background. The tile is
// laid at its own pixel size from the top-left corner, clipped at the edges; without a tile the box is a
// plain area of its AlphaColor. A tile one pixel high (a gradient strip) is laid along the first row, which
// is then copied into every row.
// Stored form: the common layer part, then the tile as a bitmap field.
#pragma once

#include "album/Album.Layers.Gradient.h"

namespace brv {

class TLBrushBox;

class TBrushBox : public TFilledLayer {
public:
    static constexpr int kRecordVersion = 13;

    TLayer* CreateInstance(TObjectStorage* AOwner) const override { return Create<TBrushBox>(AOwner); }

    TIEBitmap& Brush();
    // The tile's resolution; copied between brush boxes, not stored nor used for drawing.
    int FLOGPIXELSX = 254;
    int FLOGPIXELSY = 254;

    // A new tile from the whole stream, made 24-bit; False (tile unchanged) when it cannot be read.
    bool LoadFromStream(TStream& AStream);
    // Opens the file (an open failure raises) and loads it.
    bool LoadFromFile(const QString& AFileName);

    using TLayer::Assign;
    void Assign(TLayer& ASource) override;
    void Assign(TLLayer& ASource) override;

    void WriteRecord(TStream& AStream);
    void ReadRecord(TStream& AStream, int AVersion);
    // The part of the record after the common layer part.
    void WriteKindRecord(TStream& AStream);
    void ReadKindRecord(TStream& AStream);

protected:
    // The tiles from the top-left corner, or the box colour without a tile.
    void PaintContent(TIEBitmap& ABitmap) override;

private:
    TIEBitmap FBrush;
};

}  // namespace brv
