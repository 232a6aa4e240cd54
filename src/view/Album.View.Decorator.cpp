// The sheet viewer's own decorations: the grips unit fed from the viewer's caches and maps.
#include "view/Album.View.h"

#include <cmath>

namespace brv {

// Hands out the one grips object after refreshing its pictures and its switch, so a changed
// property takes effect on the next call. The drawing methods below fetch the grips through here
// for that reason.
TLayerGrips& TAlbumViewer::LayerGrips() {
    // The pictures are the viewer's properties; the grips read them at each drawing.
    FLayerGrips.GadgetMoveLayerBmp = FGadgetMoveLayerBmp;
    FLayerGrips.TrimBmp = FTrimBmp;
    FLayerGrips.LoResBmp = {FLoResBmp[0], FLoResBmp[1]};
    FLayerGrips.ShowTransformControls = FShowTransformControls;
    return FLayerGrips;
}

// Gathers the layer's client area and its four rotated corners as they stand at the call. The
// drawing methods build a new one each time, so a moved layer is drawn at its current place.
TLayerScreenBox TAlbumViewer::LayerScreenBox(TLayer& ALayer) {
    TLayerScreenBox box;
    box.ClientAreaBox = ALayer.ClientAreaBox;
    for (int k = 0; k < 4; ++k) {
        box.RotatedDest[size_t(k)] = ALayer.DrawingInfo.RotatedDest[k];
    }
    return box;
}

// The zooms are fixed at the call, while the four functions ask the viewer each time they run.
// They hold a plain pointer to the viewer, so the map must not outlive it; DrawGrips makes a new
// one for each drawing.
TGripViewMap TAlbumViewer::GripViewMap() const {
    TGripViewMap map;
    map.ZoomX = ZoomX();
    map.ZoomY = ZoomY();
    map.XScr2Bmp = [this](int x) { return XScr2Bmp(x); };
    map.YScr2Bmp = [this](int y) { return YScr2Bmp(y); };
    map.XBmp2Scr = [this](int x) { return XBmp2Scr(x); };
    map.YBmp2Scr = [this](int y) { return YBmp2Scr(y); };
    return map;
}

// Boxes are read at the call, so the source is built anew for each drawing of the guides.
TGuideSource TAlbumViewer::GuideSource() {
    TGuideSource source;
    source.Layers = FLayers;
    source.Pages = FPages;
    source.TrimBox = TrimBox();
    source.MediaBox = MediaBox();
    source.BleedBox = BleedBox();
    source.InnerBox = GetInnerBox();
    return source;
}

// The layer centre is converted from sheet to screen pixels. The last angle and the last point
// come from the same pair of coordinates and therefore agree; the predicted point is a separate
// pair.
TDeltaInfo TAlbumViewer::DeltaInfo() {
    TDeltaInfo info;
    info.Center = Bmp2Scr(FLayerCenter);
    info.PressAngle = GetAngle(FMouseDownX, FMouseDownY);
    info.LastAngle = GetAngle(FPredLX, FPredLY);
    info.PressPoint = {FMouseDownX, FMouseDownY};
    info.LastPoint = {FPredLX, FPredLY};
    info.PredictedPoint = {FPredX, FPredY};
    return info;
}

void TAlbumViewGripDecorator::DrawLayerInfo(TAlbumViewer& AViewer, TIEBitmap&, QPainter& APainter,
                                            TLayer* ALayer) {
    // Without a layer nothing is drawn, and the reference below is never formed from a null
    // pointer; the other layer drawings keep the same rule.
    if (ALayer != nullptr) {
        AViewer.LayerGrips().DrawLayerInfo(APainter, *ALayer, TAlbumViewer::LayerScreenBox(*ALayer));
    }
}

void TAlbumViewGripDecorator::DrawMoveGadget(TAlbumViewer& AViewer, TIEBitmap&, QPainter& APainter,
                                             TLayer* ALayer) {
    if (ALayer != nullptr) {
        AViewer.LayerGrips().DrawLayerMoveGachet(APainter, *ALayer, TAlbumViewer::LayerScreenBox(*ALayer),
                                                 AViewer.HasMouseInteract(miMoveLayer));
    }
}

void TAlbumViewGripDecorator::DrawGrips(TAlbumViewer& AViewer, TIEBitmap&, QPainter& APainter,
                                        TLayer* ALayer) {
    if (ALayer != nullptr) {
        AViewer.LayerGrips().DrawLayerGrips(APainter, *ALayer, TAlbumViewer::LayerScreenBox(*ALayer),
                                            AViewer.GripViewMap());
    }
}

void TAlbumViewGripDecorator::DrawCornerMarks(TAlbumViewer& AViewer, TIEBitmap&, QPainter& APainter,
                                              TLayer* ALayer) {
    if (ALayer != nullptr) {
        AViewer.LayerGrips().DrawLayerCorners(APainter, *ALayer, TAlbumViewer::LayerScreenBox(*ALayer));
    }
}

void TAlbumViewGripDecorator::DrawDelta(TAlbumViewer& AViewer, TIEBitmap&, QPainter& APainter) {
    // The readout belongs to rotation: it needs a current layer and miRotateFrame as the current
    // tool.
    if (AViewer.CurrentLayer() != nullptr && AViewer.CurrentTool() == miRotateFrame) {
        // The qualifier is needed: inside this class the plain name finds the member, which hides
        // the free function.
        brv::DrawDelta(APainter, AViewer.DeltaInfo());
    }
}

void TAlbumViewGripDecorator::DrawWindowOverlays(TAlbumViewer& AViewer, QPainter& APainter) {
    TLayer* over = AViewer.MouseOverLayer();
    TLayer* current = AViewer.CurrentLayer();
    // A layer under the mouse gets these corners only when it is not the current one.
    if (over != nullptr && over != current) {
        DrawLayerCornersEx(APainter, *over, TAlbumViewer::LayerScreenBox(*over));
    }
    // Guide lines appear just while a layer is moved or resized.
    if (current != nullptr &&
        (AViewer.CurrentTool() == miMoveLayer || AViewer.CurrentTool() == miResizeLayer)) {
        DrawGuideLines(APainter, AViewer.GuideSource(), *current, current->ClientAreaBox, AViewer.ClientWidth(),
                       AViewer.ClientHeight());
    }
}

}  // namespace brv
