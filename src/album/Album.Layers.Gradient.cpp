/*
 * Draws boxes filled by computed content, here a linear gradient, and stores the gradient's
 * settings in a record. Rendering paints the content into the box's own bitmap, rotates it and
 * brings it to the drawing size; an unmodified box is left to the base class to draw. The gradient
 * is laid down as one-pixel lines, band after band between neighbouring stops. The record's writer
 * and reader must keep the same field order.
 */
#include "album/Album.Layers.Gradient.h"

#include "core/ObjectStorage.Types.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"

#include <algorithm>

namespace brv {

// ---- TFilledLayer

TIEBitmap* TFilledLayer::Bitmap() {
    return RenderOwnBitmap();
}

void TFilledLayer::RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst,
                                  int dyDst, bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) {
    LoadResources();
    const int boxWidth = Right() - Left();
    const int boxHeight = Bottom() - Top();
    // No shadow is drawn for a filled box: the picture starts at the box's top-left corner, and an
    // origin moved by the shadow's rectangle would draw the fill off its box. The shadow still follows
    // the layer rectangle.
    xSrc = 0;
    ySrc = 0;
    dxSrc = boxWidth;
    dySrc = boxHeight;
    TLayerShadow* shadow = Shadow();
    if (shadow != nullptr && shadow->Visible()) {
        shadow->Synchronize(TRect(0, 0, boxWidth, boxHeight));
    }
    // Drawing into the own bitmap is the repaint itself, so Update is called only for other
    // targets.
    if (&ABitmap != FBitmap.get()) {
        Update();
    }
    if (!FModified) {
        TLayer::RenderToBitmap(ABitmap, AROI, xDst, yDst, dxDst, dyDst, EnableAlpha, SolidBackground, Filter);
        return;
    }
    // The picture is never made larger than the box: a box 800 wide drawn at 400 gives 400, drawn
    // at 1600 it stays 800.
    dxSrc = std::min(dxDst, dxSrc);
    dySrc = std::min(dyDst, dySrc);
    FixResizeLayer();
    FBitmap->Allocate(Width(), Height(), ie24RGB);
    PaintContent(*FBitmap);
    RotateBitmap(*FBitmap, Filter != rfNone);
    // Whatever size the rotation left, the bitmap ends at dxSrc by dySrc, anchored at its top-left
    // corner.
    FBitmap->Resize(dxSrc, dySrc, 0, 0, iehLeft, ievTop);
}

// ---- TGradientBox

TGradientBox::TGradientBox() {
    FColors.Add(0, 0xFFFFFFFF);
    FColors.Add(100, 0xFF000000);
    FModified = true;
}

TGradientColorList& TGradientBox::Colors() {
    LoadResources();
    return FColors;
}

int TGradientBox::Direction() {
    LoadResources();
    return FDirection;
}

void TGradientBox::SetDirection(int AValue) {
    if (ChangeField(FDirection, AValue)) {
        Invalidate(true);
    }
}

// Reads the fields directly, relying on RenderToBitmap having called LoadResources. A direction of
// 90 runs top to bottom, any other value left to right. Without stops the bitmap stays as
// allocated.
void TGradientBox::PaintContent(TIEBitmap& ABitmap) {
    const int count = FColors.Count();
    if (count == 0) {
        return;
    }
    const bool vertical = FDirection == 90;
    const int length = vertical ? ABitmap.Height() : ABitmap.Width();
    int start = 0;
    // One band from start up to stop position P, blending from c1 at its start to c2 at its end.
    auto band = [&](int APosition, TAlphaColor c1, TAlphaColor c2) {
        // With length 200 and stops at 0, 25 and 100, the bands cover pixels 0 to 49 and 50 to
        // 199. A position above 100 is cut at the bitmap's edge.
        const int end = std::min(MulDiv(length, APosition, 100), length);
        const int n = end - start;
        const TRGB a = ColorToRGB(AlphaColorToColor(c1 | 0xFF000000));
        const TRGB b = ColorToRGB(AlphaColorToColor(c2 | 0xFF000000));
        for (int i = 0; i < n; ++i) {
            // Dividing by n - 1 makes the last line reach c2 exactly: five lines from red 0 to 200
            // give 0, 50, 100, 150, 200. A single line takes c1, avoiding a division by zero.
            const double t = n > 1 ? double(i) / (n - 1) : 0;
            const TColor colour = RGBToColor(static_cast<uint8_t>(Round(a.r + (b.r - a.r) * t)),
                                             static_cast<uint8_t>(Round(a.g + (b.g - a.g) * t)),
                                             static_cast<uint8_t>(Round(a.b + (b.b - a.b) * t)));
            const int p = start + i;
            if (vertical) {
                ABitmap.FillRect(0, p, ABitmap.Width() - 1, p, colour);
            } else {
                ABitmap.FillRect(p, 0, p, ABitmap.Height() - 1, colour);
            }
        }
        // A negative position gives an empty band and must not pull start below 0.
        start = std::max(start, end);
    };
    // Equal colours make a solid band, so the area before the first stop takes that stop's colour;
    // the area after the last is filled likewise.
    if (FColors.GetPosition(0) > 0) {
        band(FColors.GetPosition(0), FColors.GetAlphaColor(0), FColors.GetAlphaColor(0));
    }
    for (int i = 0; i + 1 < count; ++i) {
        band(FColors.GetPosition(i + 1), FColors.GetAlphaColor(i), FColors.GetAlphaColor(i + 1));
    }
    if (FColors.GetPosition(count - 1) < 100) {
        band(100, FColors.GetAlphaColor(count - 1), FColors.GetAlphaColor(count - 1));
    }
}

void TGradientBox::Assign(TLayer& ASource) {
    TLayer::Assign(ASource);
    if (auto* source = dynamic_cast<TGradientBox*>(&ASource)) {
        Colors().Assign(source->Colors());
        SetDirection(source->Direction());
    }
}

void TGradientBox::WriteRecord(TStream& AStream) {
    TLayer::WriteRecord(AStream);
    WriteKindRecord(AStream);
}

void TGradientBox::WriteKindRecord(TStream& AStream) {
    TObjectStorageWriter writer(AStream);
    // Colors() loads the box first, so the loop can use FColors directly.
    writer.WriteInteger(Colors().Count());
    for (int i = 0; i < FColors.Count(); ++i) {
        writer.WriteInteger(FColors.GetPosition(i));
        writer.WriteTAlphaColor(FColors.GetAlphaColor(i));
    }
    writer.WriteInteger(Direction());
}

void TGradientBox::ReadRecord(TStream& AStream, int AVersion) {
    TLayer::ReadRecord(AStream, AVersion);
    ReadKindRecord(AStream);
}

void TGradientBox::ReadKindRecord(TStream& AStream) {
    TObjectStorageReader reader(AStream);
    const int32_t count = reader.ReadInteger();
    // Each stop takes 8 bytes, so a count of 3 with 20 bytes left is refused, before the present
    // stops are cleared. The 64-bit product keeps a huge count from overflowing past the check.
    if (count < 0 || int64_t(count) * 8 > AStream.Size() - AStream.Position()) {
        throw EReadError(QStringLiteral("Invalid stop count %1").arg(count));
    }
    FColors.Clear();
    for (int i = 0; i < count; ++i) {
        // Read in a statement of its own because C++ leaves the evaluation order of arguments
        // open, and the position precedes the colour in the stream.
        const int position = reader.ReadInteger();
        FColors.Add(position, reader.ReadTAlphaColor());
    }
    FDirection = reader.ReadInteger();
}

}  // namespace brv
