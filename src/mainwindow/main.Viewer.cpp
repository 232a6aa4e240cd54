/*
 * Sets up the sheet viewer for editing and wraps the base viewer's mouse handling. Both handlers
 * read the current layer or tool around the inherited call, since that call can change them, and
 * then report to the owner through callbacks that may be unset.
 */
#include "mainwindow/main.Viewer.h"

namespace brv {

TSheetViewer::TSheetViewer(QWidget* AParent) : TAlbumViewer(AParent) {
    LockUpdate();
    setObjectName(QStringLiteral("Sheet"));
    SetBorderStyle(bsNone);
    SetCenter(true);
    SetZoomFilter(rfNone);
    SetAutoCursors(true);
    TIEMouseWheelParams& wheel = MouseWheelParams();
    wheel.Action = TIEMouseWheelParams::iemwZoom;
    wheel.InvertDirection = true;
    wheel.ZoomPosition = TIEMouseWheelParams::iemwMouse;
    SetLayersRotateStep(15);
    SetBackground(0xFFFFFFFF);
    SetBackgroundColor(0xFFFFFFFF);
    SetBackgroundStyle(iebsCropShadow);
    // The layer-selection tool: picking with the grips of the current layer.
    SetMouseInteract(MouseInteractBit(miSelectLayer));
    SetShowTransformControls(true);
    UnLockUpdateEx();
}

void TSheetViewer::MouseDown(Qt::MouseButton AButton, Qt::MouseButtons AButtons, Qt::KeyboardModifiers AShift,
                             int x, int y) {
    TLayer* before = CurrentLayer();
    TAlbumViewer::MouseDown(AButton, AButtons, AShift, x, y);
    TLayer* picked = CurrentLayer();
    // The press is passed on a second time only when the first one changed the current layer to
    // another, without Ctrl or Shift, and the point lies on that layer's move grip. A layer that
    // was already current gets a single press.
    if (AButton == Qt::LeftButton && (AShift & (Qt::ControlModifier | Qt::ShiftModifier)) == 0 &&
        picked != nullptr && picked != before && CurrentTool() != miMoveLayer &&
        FindLayerGrip(x, y) == ieMove) {
        TAlbumViewer::MouseDown(AButton, AButtons, AShift, x, y);
    }
    if (AButton == Qt::RightButton && OnContextClick) {
        OnContextClick(this, x, y);
    }
}

void TSheetViewer::MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int x, int y) {
    // Tool and layer are read before the base call, so the test below sees the gesture as it was,
    // whatever the base call does to them.
    const TAlbumViewMouseInteractItems tool = CurrentTool();
    TLayer* layer = CurrentLayer();
    TAlbumViewer::MouseUp(AButton, AShift, x, y);
    if (AButton == Qt::LeftButton && (tool == miMoveTrim || tool == miRotateFrame) && layer != nullptr &&
        OnLayerContentChanged) {
        OnLayerContentChanged(this, layer);
    }
}

}  // namespace brv
