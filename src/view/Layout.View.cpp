/*
 * Keeps a template preview's zoom, offset, bitmap size and on-screen placement in step with the
 * renderer that draws it. SetZoom and Fit both derive a scale and a bitmap size, then allocate the
 * bitmap, place the control and rebuild the transform; SetZoom also redraws, while Fit leaves that
 * to its caller. Invalidate paints the layers into the renderer's bitmap, and RePaint copies that
 * bitmap into the control. The area comes from SetRenderCanvas, so the control has to be assigned
 * before a zoom or a fit can give a picture.
 */
#include "view/Layout.View.h"

#include "catalog/Layout.Layers.h"
#include "rtl/Math.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace brv {

QString LayoutSampleCaption(const QString& ACaption) {
    if (ACaption.compare(QStringLiteral("%ENVELOPENUMBER%"), Qt::CaseInsensitive) == 0) {
        return QString::fromLatin1(kSampleEnvelopeNumber);
    }
    if (ACaption.compare(QStringLiteral("%LOCALPRODUCTCODE%"), Qt::CaseInsensitive) == 0) {
        return QString::fromLatin1(kSampleLocalProductCode);
    }
    return ACaption;
}

// The renderer starts with defaults of its own, and its design mode is off where the view's is on,
// so the view's values are pushed into it at once.
TLayoutView::TLayoutView() : FRender(std::make_unique<TLayoutRender>()) {
    FRender->SetTranslateCaption(LayoutSampleCaption);
    FRender->SetAlphaColor(FAlphaColor);
    FRender->SetResampleFilter(FResampleFilter);
    FRender->SetDesignMode(FDesignMode);
}

TLayoutView::~TLayoutView() = default;

void TLayoutView::SetAlphaColor(TAlphaColor AValue) {
    if (AValue != FAlphaColor) {
        FAlphaColor = AValue;
        FRender->SetAlphaColor(AValue);
    }
}

void TLayoutView::SetResampleFilter(TResampleFilter AValue) {
    FResampleFilter = AValue;
    FRender->SetResampleFilter(AValue);
}

void TLayoutView::SetDesignMode(bool AValue) {
    FDesignMode = AValue;
    FRender->SetDesignMode(AValue);
}

// The area is remembered because PlaceImage later resizes the control itself. Assigning the same
// control again after that takes its current, possibly smaller, rectangle as the new area. A null
// control keeps the old numbers.
void TLayoutView::SetRenderCanvas(QLabel* AValue) {
    FRenderCanvas = AValue;
    if (AValue != nullptr) {
        FLeft = AValue->x();
        FTop = AValue->y();
        FWidth = AValue->width();
        FHeight = AValue->height();
        FClientWidth = AValue->contentsRect().width();
        FClientHeight = AValue->contentsRect().height();
    }
}

void TLayoutView::SetTransform() {
    TMatrix matrix;
    matrix.m11 = FSCALINGFACTORX;
    matrix.m22 = FSCALINGFACTORY;
    // The shift is rounded to whole pixels. With offset 100 and scale 0.5 it is -50, so template x
    // 100 lands on pixel 0.
    matrix.m31 = float(Round(-double(FOffsetX) * FSCALINGFACTORX));
    matrix.m32 = float(Round(-double(FOffsetY) * FSCALINGFACTORY));
    FRender->SetTransform(matrix);
}

void TLayoutView::AllocateBitmap() {
    FRender->BitMap()->Allocate(std::max(0, FHORZRES), std::max(0, FVERTRES), ie24RGB);
}

// Uses the bitmap's real size, so it must run after AllocateBitmap. An 800 pixel wide area at left
// 10 with a 600 pixel bitmap puts the control at 110.
void TLayoutView::PlaceImage() {
    if (FRenderCanvas == nullptr) {
        return;
    }
    const TIEBitmap* bitmap = FRender->BitMap();
    FRenderCanvas->setGeometry((FWidth - bitmap->Width()) / 2 + FLeft,
                               (FHeight - bitmap->Height()) / 2 + FTop, bitmap->Width(), bitmap->Height());
}

void TLayoutView::SetZoom(float AValue) {
    // A zoom of 0 would divide by zero below; a negative one has no picture.
    if (!(AValue > 0)) {
        return;
    }
    const float f = AValue / 100;
    FSCALINGFACTORX = f;
    FSCALINGFACTORY = f;
    // The bitmap never exceeds the area. At zoom 20 a page of 4200 by 2700 needs 840 by 540
    // pixels; an area of 600 by 600 cuts that to 600 by 540, and the extent becomes 3000 by 2700
    // units.
    FHORZRES = std::min(int(Round(double(f) * PHYSICALWIDTH)), FWidth);
    FVERTRES = std::min(int(Round(double(f) * PHYSICALHEIGHT)), FHeight);
    AllocateBitmap();
    FOffsetX = 0;
    FOffsetY = 0;
    FExtentX = int(Round(FHORZRES / double(f)));
    FExtentY = int(Round(FVERTRES / double(f)));
    PlaceImage();
    SetTransform();
    Invalidate();
}

void TLayoutView::Fit() {
    // A page without width or height cannot be fitted.
    if (PHYSICALWIDTH <= 0 || PHYSICALHEIGHT <= 0) {
        return;
    }
    FOffsetX = 0;
    FOffsetY = 0;
    FExtentX = PHYSICALWIDTH;
    FExtentY = PHYSICALHEIGHT;
    // Full width is tried first, full height only if the result is too tall. An area of 800 by 400
    // gives 800 by 514 for a 4200 by 2700 page, so it ends as 622 by 400.
    FHORZRES = FWidth;
    FVERTRES = int(Round(double(PHYSICALHEIGHT) / PHYSICALWIDTH * FWidth));
    if (FVERTRES > FHeight) {
        FVERTRES = FHeight;
        FHORZRES = int(Round(double(PHYSICALWIDTH) / PHYSICALHEIGHT * FHeight));
    }
    // A page one unit wide or high maps onto its pixels as if it were two.
    FSCALINGFACTORX = float(double(FHORZRES) / std::max(FExtentX - 1, 1));
    FSCALINGFACTORY = float(double(FVERTRES) / std::max(FExtentY - 1, 1));
    AllocateBitmap();
    PlaceImage();
    SetTransform();
}

void TLayoutView::SetOffsetX(int AValue) {
    FOffsetX = AValue;
    SetTransform();
    Invalidate();
}

void TLayoutView::SetOffsetY(int AValue) {
    FOffsetY = AValue;
    SetTransform();
    Invalidate();
}

void TLayoutView::ScrollBy(int dx, int dy) {
    // Both corners contain the offset, so it cancels out in the width and height. At scale 0.5 and
    // offset 100, a dx of 10 maps to 100 and 120, and the offset grows by 20.
    const TRect r = ScreenToClient(TRect(0, 0, dx, dy));
    FOffsetX += r.Width();
    FOffsetY += r.Height();
    SetTransform();
    Invalidate();
}

// Before the first Zoom or Fit there is no scale: every bitmap pixel is then the offset's template point.
TPoint TLayoutView::ScreenToClient(const TPoint& APoint) const {
    const int x = FSCALINGFACTORX != 0 ? int(Round(APoint.X / double(FSCALINGFACTORX) + FOffsetX)) : FOffsetX;
    const int y = FSCALINGFACTORY != 0 ? int(Round(APoint.Y / double(FSCALINGFACTORY) + FOffsetY)) : FOffsetY;
    return {x, y};
}

TRect TLayoutView::ScreenToClient(const TRect& ARect) const {
    return {ScreenToClient(ARect.TopLeft()), ScreenToClient(ARect.BottomRight())};
}

TPoint TLayoutView::ClientToScreen(const TPoint& APoint) const {
    return {int(Round((APoint.X - FOffsetX) * double(FSCALINGFACTORX))),
            int(Round((APoint.Y - FOffsetY) * double(FSCALINGFACTORY)))};
}

TRect TLayoutView::ClientToScreen(const TRect& ARect) const {
    return {ClientToScreen(ARect.TopLeft()), ClientToScreen(ARect.BottomRight())};
}

void TLayoutView::Invalidate() {
    FRender->Clear();
    if (Layers != nullptr) {
        for (const auto& layer : *Layers) {
            FRender->Paint(layer.get());
        }
    }
    RePaint();
}

void TLayoutView::RePaint() {
    TIEBitmap* bitmap = FRender->BitMap();
    // The picture is a separate copy, so neither the outline nor anything OnPaint draws into it
    // gets into the renderer's bitmap.
    FPicture = bitmap->IsEmpty() ? QImage() : bitmap->ToQImage().convertToFormat(QImage::Format_RGB32);
    if (OnPaint) {
        OnPaint(this);
    }
    if (!FPicture.isNull()) {
        QPainter painter(&FPicture);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        // A one pixel pen covers one pixel more than the given size, hence the minus one. The
        // block also ends the painter before the image is converted below.
        painter.drawRect(0, 0, FPicture.width() - 1, FPicture.height() - 1);
    }
    if (FRenderCanvas != nullptr) {
        FRenderCanvas->setPixmap(QPixmap::fromImage(FPicture));
    }
}

}  // namespace brv
