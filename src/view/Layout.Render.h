// TLayoutRender paints the boxes of a layout template into a bitmap of its own through a 2-D transform from
// template units (tenths of a millimetre) to bitmap pixels. In design mode it shows what a template will
// hold: photo boxes (an empty one as a labelled placeholder) and empty text boxes as labelled placeholders;
// outside design mode neither is drawn. Barcode boxes show the text the caption handler makes of their
// value.
// Main thread only (it paints text).
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <memory>

#include "platform/imagepack/IEBitmap.h"
#include "rtl/Types.h"

namespace brv {

class TFrameRender;
class TLLayer;
class TLImageBox;
class TLFrameBox;
class TLRTFBox;
class TLBarCodeBox;

// Turns a barcode's value into the text that is drawn.
using TLayoutRenderTranslateCaption = std::function<QString(const QString& ACaption)>;

class TLayoutRender {
public:
    TLayoutRender();
    ~TLayoutRender();
    TLayoutRender(const TLayoutRender&) = delete;
    TLayoutRender& operator=(const TLayoutRender&) = delete;

    // Colour of the bitmap where nothing is drawn, and of empty text boxes.
    TAlphaColor AlphaColor() const { return FAlphaColor; }
    void SetAlphaColor(TAlphaColor AValue) { FAlphaColor = AValue; }
    // Kept for the owner; drawing does not consult it.
    TResampleFilter ResampleFilter() const { return FResampleFilter; }
    void SetResampleFilter(TResampleFilter AValue) { FResampleFilter = AValue; }
    bool DesignMode() const { return FDesignMode; }
    void SetDesignMode(bool AValue) { FDesignMode = AValue; }
    const TLayoutRenderTranslateCaption& TranslateCaption() const { return FTranslateCaption; }
    void SetTranslateCaption(TLayoutRenderTranslateCaption AValue) { FTranslateCaption = std::move(AValue); }
    // The picture, 24-bit; owned.
    TIEBitmap* BitMap() const { return FBitMap.get(); }
    const TMatrix& Matrix() const { return FMatrix; }

    // The captions of the placeholders: 0 photo boxes, 1 text boxes (the owner fills them from the string
    // table); an empty caption is not drawn.
    std::array<QString, 2> StringResource;

    // Fills the bitmap with AlphaColor.
    void Clear();
    // Draws one template box by its kind; nil draws nothing.
    void Paint(TLLayer* ALayer);
    void SetTransform(const TMatrix& AMatrix) { FMatrix = AMatrix; }
    // Template point to bitmap pixel, and a rectangle corner by corner.
    TPoint Transform(const TPoint& APoint) const;
    TRect Transform(const TRect& ARect) const;
    // Outlines the mapped rectangle one pixel wide in the colour of the last fill.
    void FrameRect(const TRect& ARect);
    // The trim operations of the owned frame renderer.
    TRect MoveTrim(int x, int y);
    TRect ZoomTrim(int v);
    TFrameRender& FrameRender() { return *FFrameRender; }

private:
    void PaintImage(TLImageBox& ALayer, const TRect& R);
    void PaintFrame(TLFrameBox& ALayer, const TRect& R);
    void PaintText(TLRTFBox& ALayer, const TRect& R);
    void PaintBarcode(TLBarCodeBox& ALayer, const TRect& R);
    void FillRect(const TRect& R, TColor AColor);

    TAlphaColor FAlphaColor = 0xFFFFFFFF;
    std::unique_ptr<TFrameRender> FFrameRender;
    TResampleFilter FResampleFilter = rfNone;
    bool FDesignMode = false;
    std::unique_ptr<TIEBitmap> FBitMap;
    TMatrix FMatrix;
    TLayoutRenderTranslateCaption FTranslateCaption;
    // The colour of the canvas brush: the last fill.
    TColor FBrushColor = 0xFFFFFF;
};

}  // namespace brv
