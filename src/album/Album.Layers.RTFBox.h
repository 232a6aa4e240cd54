// TRTFBox: the text layer. It holds a formatted text as rich text (RTF bytes) and renders it into the layer
// bitmap through the rich-text page (platform/richtext): opaque on the layer's colour, or, when
// Transparent, with an alpha channel matted out of two paintings of the page, one on white and one on
// black. PageCount is the number of pages the text needed at the box's size at the last rendering; above 1
// the text does not fit.
//
// The layer bitmap is a cache at the last render size: a render into another bitmap whose scaled size is
// within 1 pixel of the cache in both directions draws the cache instead of laying the text out again.
// The rich-text page is made, loaded and freed for every fresh rendering.
// Threads: as every layer, under the store's lock.
#pragma once

#include "album/Album.Layers.h"
#include "catalog/Layout.Layers.h"

#include <QByteArray>

class QImage;

#include <memory>

namespace brv {

class TRTFBox : public TLayer {
public:
    TRTFBox();
    ~TRTFBox() override;

    TLayer* CreateInstance(TObjectStorage* AOwner) const override { return Create<TRTFBox>(AOwner); }

    // Inner margins of the text page, in sheet pixels (tenths of a millimetre).
    int MarginLeft();
    void SetMarginLeft(int AValue);
    int MarginTop();
    void SetMarginTop(int AValue);
    int MarginRight();
    void SetMarginRight(int AValue);
    int MarginBottom();
    void SetMarginBottom(int AValue);
    // The default character format of the text: Verdana, 10 points, black, no style. Owned by the box.
    TLFont& Font();
    // The paragraph alignment the text editor gives a new, empty text; rendering does not use it.
    int Alignment();
    void SetAlignment(int AValue);
    // The text as RTF bytes.
    QByteArray Data();
    void SetData(const QByteArray& AValue);
    // No background fill: the text is drawn with an alpha channel.
    bool Transparent();
    void SetTransparent(bool AValue);
    int PageCount();
    void SetPageCount(int AValue);
    // No text; reads the field without loading the stored data.
    bool Empty() override { return FData.isEmpty(); }

    // Reads ASize bytes from the stream's position into Data; 0 reads the whole stream from its start.
    // Only the bytes the stream actually gives are kept.
    void LoadFromStream(TStream& AStream, int64_t ASize);

    TIEBitmap* Bitmap() override;
    using TLayer::RenderToBitmap;
    void RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst, int dyDst,
                        bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) override;
    void Assign(TLayer& ASource) override;
    void Assign(TLLayer& ASource) override;
    void CopyTo(TLLayer& ATarget) override;
    // Data empty and PageCount 0; name, flags and transparency stay.
    void Clear() override;

    // The stored record: the common layer part, then MarginLeft, MarginTop, MarginRight, MarginBottom,
    // Alignment, Data, an int32 0 in the place of the font (which is not stored), Transparent, PageCount.
    void WriteRecord(TStream& AStream);
    void ReadRecord(TStream& AStream, int AVersion);
    void WriteKindRecord(TStream& AStream);
    void ReadKindRecord(TStream& AStream);

private:
    // Lays the text out on a W x H page and paints page 0 into a new W x H bitmap (with alpha when
    // Transparent); sets PageCount.
    std::unique_ptr<TIEBitmap> PaintText(int W, int H);
    // Stores a changed value and invalidates the layer with its bitmap.
    void SetInvalidating(int& AField, int AValue);
    // The drop shadow around the freshly rendered content: the layer bitmap grows to ABounds (the content
    // united with the shadow, at render scale) with the content at (xSrc, ySrc).
    void AddShadow(const TRect& ABounds);

    int FMarginLeft = 0;
    int FMarginTop = 0;
    int FMarginRight = 0;
    int FMarginBottom = 0;
    std::unique_ptr<TLFont> FFont;
    int FAlignment = 0;
    QByteArray FData;
    bool FTransparent = true;
    int FPageCount = 0;
};

// The matting of a text painted once on white and once on black: per channel a = 255 - (white - black),
// alpha the smallest a, the colour recovered as 255 x (1 - (255 - white) / alpha). Computed in integers
// and held to 0..255, so that anti-aliasing noise (a channel darker on white than on black) never wraps.
// Pixels white on white and black on black are transparent black. Both pictures are ARGB32/RGB32 of one
// size; AResult (24-bit with an alpha channel) gets their size.
void MatteWhiteBlack(const QImage& AOnWhite, const QImage& AOnBlack, TIEBitmap& AResult);

// Rich text (RTF bytes) laid out on a W x H page with the margins (pixels at the layout resolution) in the
// default font: transparent, matted from white and black; otherwise on the colour, without alpha.
// APageCount, when given, receives the number of pages the text needs.
std::unique_ptr<TIEBitmap> PaintRichTextBox(const QByteArray& AData, int W, int H, const TRect& AMargins,
                                            const TLFont& AFont, bool ATransparent, TAlphaColor AColor,
                                            int* APageCount = nullptr);

}  // namespace brv
