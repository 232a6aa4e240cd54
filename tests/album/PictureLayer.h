// A layer whose content is a picture drawn at its box size (or smaller, at the destination's size) with
// its shadow around it, as the picture-holding layer kinds draw theirs: for the tests and the benchmark.
#pragma once

#include "album/Album.Layers.h"
#include "platform/imagepack/IEProcessing.h"
#include "rtl/Math.h"

#include <algorithm>

namespace brv::albumtest {

// A layer showing a picture at its box size, with its shadow around it.
class TPictureLayer : public TLayer {
public:
    TLayer* CreateInstance(TObjectStorage* AOwner) const override { return Create<TPictureLayer>(AOwner); }
    bool Empty() override { return Picture.IsEmpty(); }
    TIEBitmap* Bitmap() override {
        if (FModified) {
            Render(Right() - Left(), Bottom() - Top());
        }
        return TLayer::Bitmap();
    }
    void RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst, int dyDst,
                        bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) override {
        if (&ABitmap != FBitmap.get() && (FModified || FBitmap->IsEmpty())) {
            Render(std::min(Right() - Left(), dxDst), std::min(Bottom() - Top(), dyDst));
            FModified = false;
        }
        TLayer::RenderToBitmap(ABitmap, AROI, xDst, yDst, dxDst, dyDst, EnableAlpha, SolidBackground, Filter);
    }
    using TLayer::RenderToBitmap;

    TIEBitmap Picture;

private:
    void Render(int AWidth, int AHeight) {
        if (Picture.IsEmpty() || AWidth <= 0 || AHeight <= 0) {
            return;
        }
        PrepareRenderBounds(AWidth, AHeight);
        TIEBitmap content(AWidth, AHeight, ie24RGB);
        Picture.RenderToTIEBitmap(content, 0, 0, AWidth, AHeight, 0, 0, Picture.Width(), Picture.Height(),
                                  false, true, 255, rfFastLinear, ielNormal);
        TLayerShadow* shadow = Shadow();
        if (shadow == nullptr || !shadow->Visible()) {
            FBitmap->MovePixelsFrom(content);
            FBitmap->RemoveAlphaChannel();
            return;
        }
        const QRectF& bounds = BoundsRectF();
        FBitmap->Allocate(static_cast<int>(bounds.width()), static_cast<int>(bounds.height()), ie24RGB);
        content.CopyRectTo(*FBitmap, 0, 0, XSrc(), YSrc(), AWidth, AHeight);
        TIEBitmap* alpha = FBitmap->AlphaChannel();
        alpha->Fill(0);
        alpha->FillRect(XSrc(), YSrc(), XSrc() + AWidth - 1, YSrc() + AHeight - 1, RGBToColor(255, 255, 255));
        alpha->SetFull(false);
        AddSoftShadow(*FBitmap, shadow->Radius(), MulDiv(shadow->OffsetX(), AWidth, Right() - Left()),
                      MulDiv(shadow->OffsetY(), AHeight, Bottom() - Top()),
                      shadow->Transparency() * 100 / 255, AlphaColorRGBToColor(shadow->AlphaColor()));
    }
};

}  // namespace brv::albumtest
