/*
 * Keeps a mask picture with its stretch margins, draws it in nine cells and stores the margins
 * after the common layer fields. A render loads the layer, applies a pending Rotation to picture
 * and margins, and then cuts the cells, so the cutting works on an unturned picture. Changes mark
 * the layer modified but leave the bitmap alone, because here it is content that cannot be
 * rendered again.
 */
#include "album/Album.Layers.ProductMaskBox.h"

#include "core/ObjectStorage.Types.h"
#include "ipp/ImagePackRoutes.h"
#include "rtl/Math.h"

#include <array>

namespace brv {

TRect TProductMaskBox::BitmapMargins() {
    LoadResources();
    return FBitmapMargins;
}

void TProductMaskBox::SetBitmapMargins(const TRect& AValue) {
    if (ChangeField(FBitmapMargins, AValue)) {
        Invalidate(true);
    }
}

void TProductMaskBox::Assign(const TIEBitmap& ABitmap) {
    LoadResources();
    FBitmap->Assign(ABitmap);
    Invalidate(true);
}

void TProductMaskBox::Assign(TLayer& ASource) {
    if (auto* source = dynamic_cast<TProductMaskBox*>(&ASource)) {
        SetBitmapMargins(source->BitmapMargins());
    }
    TLayer::Assign(ASource);
}

// The argument is ignored: on true the base would free the bitmap, and setters such as SetRotation
// pass true.
void TProductMaskBox::Invalidate(bool) {
    TLayer::Invalidate(false);
}

void TProductMaskBox::TurnPicture() {
    const int rotation = Rotation();
    if (rotation == 0) {
        return;
    }
    if (rotation % 90 != 0) {
        // A mask is turned only by quarter turns: its margins would not survive any other angle.
        throw Exception(
            QStringLiteral("El giro de la máscara del producto debe ser múltiplo de 90 (%1)").arg(rotation));
    }
    const int r = rotation / 90;
    const std::array<int, 4> old = {FBitmapMargins.Left, FBitmapMargins.Top, FBitmapMargins.Right,
                                    FBitmapMargins.Bottom};
    // Each side takes the margin of the next side, r times: margins 1, 2, 3, 4 (left, top, right,
    // bottom) become 2, 3, 4, 1 at 90 degrees, as the top edge turns to the left.
    FBitmapMargins = TRect(old[(r + 0) % 4], old[(r + 1) % 4], old[(r + 2) % 4], old[(r + 3) % 4]);
    if (!FBitmap->IsEmpty()) {
        // Colour and alpha are turned apart by the same angle and then joined again.
        std::unique_ptr<TIEBitmap> alpha = FBitmap->DetachAlphaChannel();
        RotateBitmapPlain(*FBitmap, rotation, 0);
        if (alpha) {
            RotateBitmapPlain(*alpha, rotation, 0);
            FBitmap->ReplaceAlphaChannel(std::move(alpha));
        }
    }
    // Clearing the angle keeps the next render from turning the picture a second time.
    SetRotation(0);
    Invalidate(true);
}

void TProductMaskBox::RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst,
                                     int dyDst, bool EnableAlpha, bool SolidBackground,
                                     TResampleFilter Filter) {
    LoadResources();
    if (&ABitmap == FBitmap.get()) {
        return;
    }
    TurnPicture();
    const int pw = FBitmap->Width();
    const int ph = FBitmap->Height();
    if (FBitmapMargins == TRect()) {
        xSrc = 0;
        ySrc = 0;
        dxSrc = pw;
        dySrc = ph;
        TLayer::RenderToBitmap(ABitmap, AROI, xDst, yDst, dxDst, dyDst, EnableAlpha, SolidBackground, Filter);
        return;
    }
    const int W = Width();
    const int H = Height();
    if (FBitmap->IsEmpty() || W <= 0 || H <= 0) {
        return;
    }
    TRect update = AROI.IsEmpty() ? TRect(0, 0, ABitmap.Width(), ABitmap.Height()) : AROI;
    const TRect clip(update.Left, update.Top, update.Right - 1, update.Bottom - 1);
    const float sx = float(dxDst) / W;
    const float sy = float(dyDst) / H;
    const TRect& m = FBitmapMargins;
    const int srcX[4] = {0, m.Left, pw - m.Right, pw};
    const int srcY[4] = {0, m.Top, ph - m.Bottom, ph};
    const int dstX[4] = {0, m.Left, W - m.Right, W};
    const int dstY[4] = {0, m.Top, H - m.Bottom, H};
    auto mapX = [&](int x) { return static_cast<int>(Round(x * sx + float(xDst))); };
    auto mapY = [&](int y) { return static_cast<int>(Round(y * sy + float(yDst))); };
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Neighbouring cells round the same line to the same pixel, so no gap or overlap opens
            // between them.
            const int x0 = mapX(dstX[j]), x1 = mapX(dstX[j + 1]);
            const int y0 = mapY(dstY[i]), y1 = mapY(dstY[i + 1]);
            const int sw = srcX[j + 1] - srcX[j], sh = srcY[i + 1] - srcY[i];
            // Margins wider than the picture or the box give cells of no or negative size, which
            // are left out.
            if (x1 <= x0 || y1 <= y0 || sw <= 0 || sh <= 0) {
                continue;
            }
            FBitmap->RenderToTIEBitmap(ABitmap, x0, y0, x1 - x0, y1 - y0, srcX[j], srcY[i], sw, sh,
                                       EnableAlpha, SolidBackground, Transparency(), Filter,
                                       RenderOperation(), 1.0, clip);
        }
    }
}

void TProductMaskBox::WriteRecord(TStream& AStream) {
    TLayer::WriteRecord(AStream, 1);
    WriteKindRecord(AStream);
}

void TProductMaskBox::WriteKindRecord(TStream& AStream) {
    TObjectStorageWriter(AStream).WriteTRect(BitmapMargins());
}

void TProductMaskBox::ReadRecord(TStream& AStream, int AVersion) {
    TLayer::ReadRecord(AStream, AVersion);
    ReadKindRecord(AStream);
}

void TProductMaskBox::ReadKindRecord(TStream& AStream) {
    // The field is set directly, since a read must not mark the layer modified.
    FBitmapMargins = TObjectStorageReader(AStream).ReadTRect();
}

}  // namespace brv
