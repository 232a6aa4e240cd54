// TLayoutView shows a layout template in an image control of a form at a zoom and an offset: it owns a
// TLayoutRender, keeps the zoom, offset and extents, maps between bitmap pixels ("screen") and template
// units ("client", tenths of a millimetre), and copies the picture into the image control, centred in the
// area the control had when it was assigned.
// Main thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "rtl/Types.h"
#include "view/Layout.Render.h"

class QLabel;

namespace brv {

class TLLayer;
class TLLayerList;

using TLayoutViewMouseInteract = uint32_t;
enum : uint32_t {
    miMoveImage = 0x1,
    miMoveLayers = 0x2,
    miResizeLayers = 0x4,
};

class TLayoutView;
using TLayoutViewOnLayer = std::function<void(TLLayer* ALayer)>;
using TLayoutViewOnPaint = std::function<void(TLayoutView* ASender)>;

// The sample barcode texts of the preview.
constexpr const char* kSampleEnvelopeNumber = "B1234567890C";
constexpr const char* kSampleLocalProductCode = "0123456789";
// A barcode value as the preview shows it: the placeholders of the envelope number and of the local
// product code (any case) as samples, any other value as it is.
QString LayoutSampleCaption(const QString& ACaption);

class TLayoutView {
public:
    TLayoutView();
    ~TLayoutView();
    TLayoutView(const TLayoutView&) = delete;
    TLayoutView& operator=(const TLayoutView&) = delete;

    // The page size in template units.
    int PHYSICALWIDTH = 4200;
    int PHYSICALHEIGHT = 2700;
    // The template's boxes, bottom first; not owned.
    TLLayerList* Layers = nullptr;
    // Kept for the owner.
    TLayoutViewMouseInteract MouseInteract = 0;
    TLayoutViewOnLayer OnLayer;
    // Fired after each copy of the picture into the image control, before its outline.
    TLayoutViewOnPaint OnPaint;

    TAlphaColor AlphaColor() const { return FAlphaColor; }
    // Passed to the renderer; takes effect at the next Invalidate.
    void SetAlphaColor(TAlphaColor AValue);
    int OffsetX() const { return FOffsetX; }
    void SetOffsetX(int AValue);
    int OffsetY() const { return FOffsetY; }
    void SetOffsetY(int AValue);
    // Bitmap pixels per hundred template units. A zoom of 0 or less is ignored.
    float Zoom() const { return FSCALINGFACTORX * 100; }
    void SetZoom(float AValue);
    QLabel* RenderCanvas() const { return FRenderCanvas; }
    // Stores the image control and the area it covers now: the preview stays centred in it.
    void SetRenderCanvas(QLabel* AValue);
    TResampleFilter ResampleFilter() const { return FResampleFilter; }
    void SetResampleFilter(TResampleFilter AValue);
    bool DesignMode() const { return FDesignMode; }
    void SetDesignMode(bool AValue);
    int ExtentX() const { return FExtentX; }
    int ExtentY() const { return FExtentY; }
    float ScalingFactorX() const { return FSCALINGFACTORX; }
    float ScalingFactorY() const { return FSCALINGFACTORY; }
    TIEBitmap* Bitmap() const { return FRender->BitMap(); }
    TLayoutRender& Render() { return *FRender; }
    // The image control's picture: the last copy of the bitmap with its outline.
    const QImage& Picture() const { return FPicture; }
    QImage& Picture() { return FPicture; }

    // The whole page in the area; no repaint (the owner calls Invalidate).
    void Fit();
    // Moves the view by a distance in bitmap pixels.
    void ScrollBy(int dx, int dy);
    // Bitmap pixel to template point and back.
    TPoint ScreenToClient(const TPoint& APoint) const;
    TRect ScreenToClient(const TRect& ARect) const;
    TPoint ClientToScreen(const TPoint& APoint) const;
    TRect ClientToScreen(const TRect& ARect) const;
    // Redraws every box and shows the result.
    void Invalidate();
    // Shows the current bitmap.
    void RePaint();
    void Paint() { RePaint(); }

private:
    void SetTransform();
    void AllocateBitmap();
    void PlaceImage();

    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    int FClientWidth = 0;
    int FClientHeight = 0;
    int FOffsetX = 0;
    int FOffsetY = 0;
    int FExtentX = 0;
    int FExtentY = 0;
    float FSCALINGFACTORX = 0;
    float FSCALINGFACTORY = 0;
    int FHORZRES = 0;
    int FVERTRES = 0;
    TAlphaColor FAlphaColor = 0xFFFFFFFF;
    QPointer<QLabel> FRenderCanvas;
    std::unique_ptr<TLayoutRender> FRender;
    TRect FBoundRect;
    TResampleFilter FResampleFilter = rfNone;
    bool FDesignMode = true;
    QImage FPicture;
};

}  // namespace brv
