// The handles and helpers the sheet viewer shows around the layer being edited: the grips at corners and
// sides, the move gadget, the corner marks of a layer that can only be selected, the information icons of
// layers with a problem, the guide lines across the control where the edited layer's edges meet other
// edges, and the angle shown while the photo inside a frame is turned. Also the grip hit test of the mouse
// handling, the snapping of a moved or resized edge onto nearby edges, and the automatic guide lines.
//
// Nothing here knows the viewer itself: the viewer passes what its last paint noted of a layer on screen
// (TLayerScreenBox), its maps between client and sheet pixels (TGripViewMap) and the sheet's boxes, pages
// and layers (TGuideSource). Hit tests and snapping work in sheet pixels, drawing in client pixels onto a
// QPainter (the back buffer, or the window for the transient overlays).
// Main thread only; nothing here keeps state between paints.
#pragma once

#include <QPainter>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/imagepack/IEBitmap.h"
#include "rtl/Types.h"

namespace brv {

class TLayer;
class TLayerList;
class TPageList;

// The grips of a layer as the hit test reports them.
enum TIEGrip : int {
    ieNone = 0,
    ieTopLeft = 1,
    ieTopRight = 2,
    ieBottomRight = 3,
    ieBottomLeft = 4,
    ieLeftSide = 5,
    ieRightSide = 6,
    ieTopSide = 7,
    ieBottomSide = 8,
    ieRotationCenter = 9,
    ieRotation = 10,
    ieMove = 11,
};

enum TIEGripShape : int { iegsBox, iegsCircle };

enum TGideLineOrientation : int { glHorizontal, glVertical };

// One guide line, in sheet pixels: the line at Value catches what comes between LValue and HValue.
class TGuideLine {
public:
    int Value = 0;
    int HValue = 0;
    int LValue = 0;
    TGideLineOrientation Orientation = glHorizontal;
    bool Auto = false;  // made by CalcAutoGideLines, replaced on each of its runs
    bool Visible = false;
};

// The guide lines of a viewer; owns them.
class TGuideLines {
public:
    TGuideLines() = default;
    virtual ~TGuideLines() = default;
    TGuideLines(const TGuideLines&) = delete;
    TGuideLines& operator=(const TGuideLines&) = delete;

    int Count() const { return int(FItems.size()); }
    // Raises EListError outside 0..Count-1.
    TGuideLine* Get(int AIndex) const;
    // Frees the line held at AIndex and takes AItem.
    void Put(int AIndex, std::unique_ptr<TGuideLine> AItem);
    int Add(std::unique_ptr<TGuideLine> AItem);
    void Delete(int AIndex);
    // Frees every line.
    virtual void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TGuideLine>> FItems;
};

// What the viewer's last paint noted of a layer on screen, client pixels: ClientAreaBox, the unturned
// rectangle, and RotatedDest, the four turned corners in the order top-left, top-right, bottom-right,
// bottom-left of the unturned layer.
struct TLayerScreenBox {
    TRect ClientAreaBox;
    std::array<TPoint, 4> RotatedDest{};
};

// The viewer's zoom (per cent) and its maps between client pixels (Scr) and sheet pixels (Bmp).
struct TGripViewMap {
    double ZoomX = 100;
    double ZoomY = 100;
    std::function<int(int)> XScr2Bmp;
    std::function<int(int)> YScr2Bmp;
    std::function<int(int)> XBmp2Scr;
    std::function<int(int)> YBmp2Scr;

    // Plain scaling with the sheet origin at client (AOffX, AOffY): client = Trunc(sheet x zoom / 100) +
    // offset and back. For tests and for hosts without lookup tables.
    static TGripViewMap Linear(double AZoomX, double AZoomY, int AOffX = 0, int AOffY = 0);

    // Layer-relative maps: the layer's left and top are the origin of the sheet side.
    int XLayer2Scr(TLayer& ALayer, int x) const;
    int YLayer2Scr(TLayer& ALayer, int y) const;
};

// What snapping and guide lines measure a layer against: the sheet's layers and pages, and the print boxes
// of the viewer in sheet pixels (the inner box as the viewer derives it).
struct TGuideSource {
    TLayerList* Layers = nullptr;
    TPageList* Pages = nullptr;
    TRect TrimBox;
    TRect MediaBox;
    TRect BleedBox;
    TRect InnerBox;
};

// The state of a frame rotation that DrawDelta shows: the layer centre on screen, the angles (radians, y
// up) of the press point and of the last mouse point about it, and those points in client pixels.
struct TDeltaInfo {
    TPoint Center;
    double PressAngle = 0;
    double LastAngle = 0;
    TPoint PressPoint;
    TPoint LastPoint;
    TPoint PredictedPoint;
};

// Draws grip AGrip (0..8, the index of CalcLayerGripCoords) of the layer in place of the own drawing.
using TIEDrawLayerGrip =
    std::function<void(QPainter& APainter, TLayer* ALayer, int AGrip, const TRect& ARect)>;

// The grips of the viewer's current layer: their look, the pictures the host hands over, and what they
// draw and hit-test.
class TLayerGrips {
public:
    TAlphaColor GripColor1 = 0xFF000000;  // outline
    TAlphaColor GripColor2 = 0xFFFFFFBA;  // fill
    Qt::BrushStyle GripBrushStyle = Qt::SolidPattern;
    int GripSize = 5;  // half the side of a grip, client pixels
    TIEGripShape GripShape = iegsCircle;
    // Grips and move gadget shown and hit-tested.
    bool ShowTransformControls = false;
    // Not owned. The move gadget (with alpha); the icon of a photo that does not cover its box or of
    // overflowing text; the low-resolution icons of classes 1 and 2.
    TIEBitmap* GadgetMoveLayerBmp = nullptr;
    TIEBitmap* TrimBmp = nullptr;
    std::array<TIEBitmap*, 2> LoResBmp{};
    TIEDrawLayerGrip OnDrawLayerGrip;

    void SetLayersGripStyle(TAlphaColor AGripColor1, TAlphaColor AGripColor2, Qt::BrushStyle AGripBrushStyle,
                            int AGripSize, TIEGripShape AShape);

    // The nine grip squares on screen: corners, sides, rotation centre (index 0..8 = grip - 1).
    std::array<TRect, 9> CalcLayerGripCoords(TLayer& ALayer, const TLayerScreenBox& ABox,
                                             const TGripViewMap& AMap) const;

    // Grips 0..7 (or OnDrawLayerGrip for all nine).
    void DrawLayerGrips(QPainter& APainter, TLayer& ALayer, const TLayerScreenBox& ABox,
                        const TGripViewMap& AMap) const;
    void DrawLayerRotationCenter(QPainter& APainter, TLayer& ALayer, const TLayerScreenBox& ABox,
                                 const TGripViewMap& AMap) const;
    // AMoveByDrag: layers are moved by dragging them (the viewer's miMoveLayer interaction), so no gadget.
    void DrawLayerMoveGachet(QPainter& APainter, TLayer& ALayer, const TLayerScreenBox& ABox,
                             bool AMoveByDrag) const;
    // The red corner marks; nothing for a box under 20 client pixels in either direction.
    void DrawLayerCorners(QPainter& APainter, TLayer& ALayer, const TLayerScreenBox& ABox) const;
    // The information icons of a photo or text layer with a problem.
    void DrawLayerInfo(QPainter& APainter, TLayer& ALayer, const TLayerScreenBox& ABox) const;

    // The grip of the current layer under client point (x, y); ieNone without a current layer, without
    // ShowTransformControls or for a locked layer.
    TIEGrip FindLayerGrip(TLayer* ACurrent, const TLayerScreenBox& ABox, const TGripViewMap& AMap, int x,
                          int y, bool AMoveByDrag) const;
    // The first of the nine screen grip squares holding the point.
    TIEGrip FindLayerGrip2(TLayer* ACurrent, const TLayerScreenBox& ABox, const TGripViewMap& AMap, int x,
                           int y) const;
    // The grip whose square's centre is nearest; ADistance receives the distance (10000000 without a layer).
    TIEGrip FindLayerGripDist(TLayer* ACurrent, const TLayerScreenBox& ABox, const TGripViewMap& AMap, int x,
                              int y, double& ADistance) const;
};

// Corner marks on any painter (the window canvas form of the viewer).
void DrawLayerCornersEx(QPainter& APainter, TLayer& ALayer, const TLayerScreenBox& ABox);

// Moves x (sheet pixels) onto the nearest edge within reach of the other layers, the pages and the sheet's
// boxes, in that order of preference; true when x changed. FindGuideLineY alike with tops and bottoms.
bool FindGuideLineX(const TGuideSource& ASource, TLayer* ACurrent, int& x, int AThreshold);
bool FindGuideLineY(const TGuideSource& ASource, TLayer* ACurrent, int& y, int AThreshold);

// The guide lines across the client area at each side of the current layer that lies exactly on an edge of
// the inner or bleed box or of a page (red), or of another layer (blue). The caller draws them only while a
// layer is moved or resized.
void DrawGuideLines(QPainter& APainter, const TGuideSource& ASource, TLayer& ACurrent,
                    const TRect& ACurrentClientAreaBox, int AClientWidth, int AClientHeight);

// Replaces the automatic guide lines by one per side of the trim box (or of the bleed box where the trim
// edge is at 0).
void CalcAutoGideLines(TGuideLines& ALines, const TRect& ATrimBox, const TRect& ABleedBox,
                       int APixelsPerInch);

// The angle of a frame rotation: a pie between the two angles multiplied over the target, and two red
// radials. The caller draws it while the photo inside a frame is turned.
void DrawDelta(QPainter& APainter, const TDeltaInfo& AInfo);
// The window canvas form: radials to the press and predicted points and a yellow pie.
void DrawDeltaEx(QPainter& APainter, const TDeltaInfo& AInfo);

}  // namespace brv
