// The window's canvas: the sheet viewer (TSheetViewer) behind ISheetCanvas. It sets the viewer up for the
// current sheet (its boxes, colours, pages and layers) and turns the viewer's events into the window's.
#include "mainwindow/main.Canvas.h"

#include "album/Album.Sheets.h"
#include "mainwindow/main.Viewer.h"
#include "rtl/Math.h"

namespace brv {

namespace {

class TSheetCanvas : public ISheetCanvas {
public:
    explicit TSheetCanvas(QWidget* AParent) : FViewer(new TSheetViewer(AParent)) {
        FViewer->OnLayerNotify = [this](TAlbumViewer*, TLayer* ALayer, TIELayerEvent AEvent) {
            LayerNotify(ALayer, AEvent);
        };
        FViewer->OnLayerContentChanged = [this](TSheetViewer*, TLayer* ALayer) {
            if (OnLayerChanged) {
                OnLayerChanged(ALayer, TMainModel::lcContent);
            }
        };
        auto zoom = [this](TAlbumViewer*, double&) {
            if (OnZoom) {
                OnZoom();
            }
        };
        FViewer->OnZoomIn = zoom;
        FViewer->OnZoomOut = zoom;
    }
    ~TSheetCanvas() override {
        // The viewer may outlive the canvas as a child of its window: it must not call back.
        FViewer->OnLayerNotify = nullptr;
        FViewer->OnLayerContentChanged = nullptr;
        FViewer->OnZoomIn = nullptr;
        FViewer->OnZoomOut = nullptr;
        delete FViewer;
    }

    QWidget* Widget() override { return FViewer; }

    void SetSheet(TSheet* ASheet) override {
        FViewer->SetLayers(nullptr);
        FViewer->SetPages(nullptr);
        if (ASheet == nullptr) {
            const TRect none;
            FViewer->SetCropBox(none);
            FViewer->SetBleedBox(none);
            FViewer->SetMediaBox(none);
            FViewer->SetTrimBox(none);
            FViewer->Blank();
            return;
        }
        FViewer->LockUpdate();
        const TRect media = ASheet->MediaBox();
        const TRect trim = ASheet->TrimBox();
        const int ppi = ASheet->PixelsPerInch();
        // 5 mm of room round the sheet.
        const int margin = static_cast<int>(Round(ppi * 50.0 / 254));
        TRect crop = ASheet->CropBox();
        crop.Inflate(margin, margin);
        TPageList* pages = ASheet->Pages();
        const int pageCount = pages != nullptr ? pages->Count() : 0;
        FViewer->SetMediaBoxColor(0xFFFFFFFF);
        FViewer->SetBackgroundStyle(iebsCropShadow);
        FViewer->DrawOptions = TAlbumViewDrawOptions();
        FViewer->DrawOptions.PageBounds = pageCount > 1 || trim != media;
        FViewer->SetBackgroundColor(ASheet->AlphaColor());
        FViewer->SetTrimBox(trim);
        FViewer->SetBleedBox(ASheet->BleedBox());
        FViewer->SetMediaBox(media);
        FViewer->SetCropBox(crop);
        FViewer->SetTrimBackground((ASheet->Flags() & sfBleedBackground) == 0 && trim != media);
        FViewer->SetPixelFormat(ASheet->PixelFormat());
        FViewer->SetPixelsPerInch(ppi);
        FViewer->SetPages(pages);
        FViewer->SetLayers(ASheet->Layers());
        FViewer->Blank();
        FViewer->UnLockUpdateEx();
        FViewer->Fit();
        FViewer->Relayout();
    }

    void SetCurrentLayer(TLayer* ALayer) override {
        if (ALayer == nullptr) {
            FViewer->MultiSelectedLayers().clear();
        }
        FViewer->SetCurrentLayer(ALayer);
    }

    void Invalidate() override {
        // A layer may have changed its picture: the screen copies are made again.
        FViewer->FreeLayerCaches();
        FViewer->Relayout();
    }

    void Fit() override { FViewer->Fit(); }
    double Zoom() const override { return FViewer->Zoom(); }
    void SetZoom(double AValue) override { FViewer->SetZoom(AValue); }
    uint16_t MouseModes() const override { return FViewer->MouseInteract(); }
    bool TransformControls() const override { return FViewer->ShowTransformControls(); }
    void SetMouseModes(uint16_t AModes, bool ATransformControls) override {
        FViewer->SetMouseInteract(AModes);
        FViewer->SetShowTransformControls(ATransformControls);
        FViewer->SetCursorId(0);
        FViewer->viewport()->update();
    }
    std::vector<TLayer*> MultiSelection() const override { return FViewer->MultiSelectedLayers(); }

private:
    void LayerNotify(TLayer* ALayer, TIELayerEvent AEvent) {
        switch (AEvent) {
            case ielSelected:
                if (OnLayerSelected) {
                    OnLayerSelected(ALayer);
                }
                break;
            case ielMoved:
            case ielResized:
            case ielRotated:
                if (OnLayerChanged && ALayer != nullptr) {
                    OnLayerChanged(ALayer, AEvent == ielMoved     ? TMainModel::lcMoved
                                           : AEvent == ielResized ? TMainModel::lcResized
                                                                  : TMainModel::lcRotated);
                }
                break;
            default:
                break;
        }
    }

    TSheetViewer* FViewer;
};

}  // namespace

std::unique_ptr<ISheetCanvas> CreateSheetCanvas(QWidget* AParent) {
    return std::make_unique<TSheetCanvas>(AParent);
}

}  // namespace brv
