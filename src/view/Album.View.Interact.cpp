// The sheet viewer's picking of layers, its multi-selection, and the mouse and keyboard handling that
// selects, moves, resizes and turns layers, moves and turns the photo inside a frame, and scrolls.
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"
#include "view/Album.View.h"
#include "view/AlbumViewer.Cursors.h"

#include <QCursor>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace brv {

// Walks the list from the last index down, so where layers overlap the one with the highest index
// wins. The point is turned into sheet pixels once, since LayerAt tests in sheet coordinates. Bit
// 0 of EditMode also lets hidden and non-selectable layers be picked. Returns null without a layer
// list or a hit.
TLayer* TAlbumViewer::FindLayerAt(int x, int y) {
    if (FLayers == nullptr) {
        return nullptr;
    }
    const int bx = XScr2Bmp(x);
    const int by = YScr2Bmp(y);
    const bool anyLayer = (EditMode & 1) != 0;
    for (int i = FLayers->Count() - 1; i >= 0; --i) {
        TLayer* layer = FLayers->Get(i);
        if (layer->LayerAt(bx, by) && (anyLayer || (layer->Visible() && layer->Selectable()))) {
            return layer;
        }
    }
    return nullptr;
}

// Drops pointers that are no longer in the layer list, so later code does not follow a layer that
// has left it. Without a list the selection empties.
void TAlbumViewer::SyncMultiSelectedLayers() {
    std::erase_if(FMultiSelectedLayers,
                  [this](TLayer* layer) { return FLayers == nullptr || FLayers->IndexOf(layer) < 0; });
}

// Orders the selection by layer index, for example indices 4, 1, 3 become 1, 3, 4. The sync must
// come first: it ensures that each IndexOf finds its layer and that the pairs match the selection
// one for one when they are written back in place.
void TAlbumViewer::SortMultiSelectedLayers() {
    SyncMultiSelectedLayers();
    if (FLayers == nullptr) {
        return;
    }
    std::vector<std::pair<int, TLayer*>> ordered;
    ordered.reserve(FMultiSelectedLayers.size());
    for (TLayer* layer : FMultiSelectedLayers) {
        ordered.emplace_back(FLayers->IndexOf(layer), layer);
    }
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < ordered.size(); ++i) {
        FMultiSelectedLayers[i] = ordered[i].second;
    }
}

}  // namespace brv

// ---- Mouse and keyboard

namespace brv {

namespace {

constexpr double kRadToDeg = 57.29577951308232;

double DegToRad(int ADegrees) {
    // The arithmetic runs in single precision before widening, so the cosine of 90 degrees comes
    // out near 4e-8 in size instead of zero. Callers round their products to whole pixels, which
    // absorbs it.
    return double(float(ADegrees) * float(M_PI) / 180.0f);
}

bool IsArrow(int AKey) {
    return AKey == Qt::Key_Left || AKey == Qt::Key_Right || AKey == Qt::Key_Up || AKey == Qt::Key_Down;
}

// A photo box whose photo the user may move or turn inside it: one that holds a photo and is not locked.
TFrameBox* NonEmptyFrame(TLayer* ALayer) {
    // The cast yields null for a null layer as well as for another layer type, so callers may pass
    // a target that was never found.
    auto* frame = dynamic_cast<TFrameBox*>(ALayer);
    return frame != nullptr && !frame->Empty() && !frame->Locked() ? frame : nullptr;
}

}  // namespace

// Sets the resting cursor as well as the shown one. SetAutoCursor changes only the shown one,
// which is why passing it FLastCursorId brings the resting cursor back.
void TAlbumViewer::SetCursorId(int AValue) {
    FLastCursorId = AValue;
    FCursorId = AValue;
    viewport()->setCursor(ViewerCursor(AValue));
}

void TAlbumViewer::SetAutoCursor(int AId) {
    // The comparison spares the viewport a new cursor on each mouse move that would show the same
    // one.
    if (FAutoCursors && AId != FCursorId) {
        FCursorId = AId;
        viewport()->setCursor(ViewerCursor(AId));
    }
}

int TAlbumViewer::ClampX(int x) const {
    const TRect v = ViewRect();
    // std::clamp needs its lower bound not above its upper one; the max keeps that true when the
    // view rectangle has no width. Both edges are inclusive.
    return std::clamp(x, v.Left, std::max(v.Left, v.Right));
}

int TAlbumViewer::ClampY(int y) const {
    const TRect v = ViewRect();
    return std::clamp(y, v.Top, std::max(v.Top, v.Bottom));
}

// Only the current layer's grips are tested, in client pixels. Any result other than ieNone
// therefore implies that FCurrentLayer is set, and callers rely on that.
TIEGrip TAlbumViewer::FindLayerGrip(int x, int y) {
    if (FCurrentLayer == nullptr) {
        return ieNone;
    }
    return LayerGrips().FindLayerGrip(FCurrentLayer, LayerScreenBox(*FCurrentLayer), GripViewMap(), x, y,
                                      HasMouseInteract(miMoveLayer));
}

// Angle in radians of a client point about FLayerCenter, which the caller must have set in sheet
// pixels. Sheet y grows downwards, so cy - by makes the angle grow counterclockwise on screen. The
// result runs from just above -90 to 270 degrees: with the centre at (100, 100), the point (50,
// 100) gives atan(0) plus pi, or 180 degrees.
double TAlbumViewer::GetAngle(int x, int y) const {
    const double bx = XScr2Bmp(x);
    const double by = YScr2Bmp(y);
    const double cx = FLayerCenter.X;
    const double cy = FLayerCenter.Y;
    // A vertical line would divide by zero. The centre itself also lands here and counts as 270
    // degrees.
    if (bx == cx) {
        return by < cy ? M_PI / 2 : 3 * M_PI / 2;
    }
    double a = std::atan((cy - by) / (bx - cx));
    // atan covers only the right half plane, so points left of the centre need half a turn more.
    if (bx < cx) {
        a += M_PI;
    }
    return a;
}

int TAlbumViewer::ResizeCursor(TIEGrip AGrip, TLayer& ALayer) const {
    static constexpr int kBase[] = {0, 135, 45, 315, 225, 180, 0, 90, 270};
    // The grip's direction turns with the layer, and the added 22 rounds to the nearest 45
    // degrees. A base of 135 on an unturned layer gives 157, sector 3, cursor 1786; turned by 30
    // degrees it gives 187, sector 4, cursor 1789. The remainder keeps the sign of a negative
    // rotation, hence the correction below.
    int a = (kBase[AGrip] + ALayer.Rotation() + 22) % 360;
    if (a < 0) {
        a += 360;
    }
    static constexpr int kCursor[] = {1789, 1788, 1787, 1786};
    // Opposite directions share a double-headed cursor, so the eight sectors fold into four.
    return kCursor[(a / 45) % 4];
}

int TAlbumViewer::RotationCursor(int x, int y) const {
    // Adding 15 centres the twelve 30-degree sectors on their directions: 0 degrees falls in
    // sector 0 and gives 2007, 90 degrees becomes 105, sector 3, and gives 2009.
    int a = int(Round(GetAngle(x, y) * kRadToDeg) + 15) % 360;
    if (a < 0) {
        a += 360;
    }
    static constexpr int kCursor[] = {2007, 2008, 2008, 2009, 2010, 2010, 2011, 2012, 2012, 2013, 2014, 2014};
    return kCursor[a / 30];
}

void TAlbumViewer::UpdateHoverCursor(int x, int y) {
    if (!FAutoCursors) {
        return;
    }
    // Grips come before layers, as they do in MouseDown, so the cursor announces what a press
    // would start.
    const TIEGrip grip = FShowTransformControls ? FindLayerGrip(x, y) : ieNone;
    // Without miSelectLayer the current layer decides the cursor wherever the pointer is, because
    // a press would also act on that layer.
    TLayer* layer = grip == ieNone && HasMouseInteract(miSelectLayer) ? FindLayerAt(x, y) : FCurrentLayer;
    if (grip == ieMove) {
        SetAutoCursor(1790);
    } else if (grip >= ieTopLeft && grip <= ieBottomSide) {
        SetAutoCursor(ResizeCursor(grip, *FCurrentLayer));
    } else if (grip == ieRotationCenter || grip == ieRotation) {
        // RotationCursor measures about FLayerCenter through GetAngle, so the centre has to be
        // stored before the call.
        FLayerCenter = FCurrentLayer->GetRotationCenter();
        SetAutoCursor(RotationCursor(ClampX(x), ClampY(y)));
    } else if (HasMouseInteract(miMoveLayer) && layer != nullptr && layer->Movable()) {
        SetAutoCursor(1790);
    } else if (HasMouseInteract(miMoveTrim) && NonEmptyFrame(layer) != nullptr) {
        SetAutoCursor(2001);
    } else if (HasMouseInteract(miRotateFrame) && NonEmptyFrame(layer) != nullptr) {
        SetAutoCursor(2003);
    } else {
        SetAutoCursor(FLastCursorId);
    }
}

// ---- Press

void TAlbumViewer::mousePressEvent(QMouseEvent* AEvent) {
    // Qt does not support exceptions passing through its event handlers, so anything thrown while
    // handling the press ends here.
    try {
        const QPoint p = AEvent->position().toPoint();
        MouseDown(AEvent->button(), AEvent->buttons(), AEvent->modifiers(), p.x(), p.y());
    } catch (...) {
    }
}

// Records the state at the press, looks for a grip or a layer under the pointer and chooses
// FCurrentTool. MouseMove and MouseUp then work from that tool and the saved values, so whatever a
// gesture needs from its start must be stored here.
void TAlbumViewer::MouseDown(Qt::MouseButton AButton, Qt::MouseButtons AButtons, Qt::KeyboardModifiers AShift,
                             int x, int y) {
    if (isVisible() && focusPolicy() != Qt::NoFocus) {
        setFocus(Qt::MouseFocusReason);
    }
    // Saved ahead of the early return because MouseUp restores FZoomFilter on the release of any
    // button, including one whose press is ignored below.
    FSaveZoomFilter = FZoomFilter;
    // A middle or right press while another button is held is ignored, so it cannot overwrite the
    // start values of a running drag. AButtons already contains the pressed button, which is why
    // only the other two are tested.
    if ((AButton == Qt::MiddleButton && (AButtons & (Qt::LeftButton | Qt::RightButton))) ||
        (AButton == Qt::RightButton && (AButtons & (Qt::LeftButton | Qt::MiddleButton)))) {
        return;
    }
    FDragStarted = false;
    // The raw press point serves scrolling and turning, which may go on outside the client area.
    // The clamped copy in FHSX1 and FHSY1 is the anchor for moving layers and trims.
    FMouseDownX = FPredLX = x;
    FMouseDownY = FPredLY = y;
    FHSX1 = FPredX = FMMoveX = ClampX(x);
    FHSY1 = FPredY = FMMoveY = ClampY(y);
    // Scrolling is computed from the view at the press plus the whole pointer travel, so
    // truncation does not add up from move to move.
    FHSVX1 = ViewX();
    FHSVY1 = ViewY();

    const bool left = AButton == Qt::LeftButton;
    const bool right = AButton == Qt::RightButton;
    TIEGrip grip = ieNone;
    if (left && FShowTransformControls) {
        grip = FindLayerGrip(x, y);
    }
    TLayer* target = (left || right) && grip == ieNone && HasMouseInteract(miSelectLayer) ? FindLayerAt(x, y)
                                                                                           : FCurrentLayer;
    // Pulls the anchor into the target's screen box. With a box starting at 200, a press at 190 is
    // anchored at 200, and later moves measure from there.
    if (target != nullptr) {
        FHSX1 = std::clamp(FHSX1, target->ClientAreaBox.Left, std::max(target->ClientAreaBox.Left,
                                                                          target->ClientAreaBox.Right));
        FHSY1 = std::clamp(FHSY1, target->ClientAreaBox.Top, std::max(target->ClientAreaBox.Top,
                                                                         target->ClientAreaBox.Bottom));
    }
    auto inSelection = [this](TLayer* ALayer) {
        return std::find(FMultiSelectedLayers.begin(), FMultiSelectedLayers.end(), ALayer) !=
               FMultiSelectedLayers.end();
    };
    // The layer becomes current before the notification, so a handler finds the new choice in
    // place. The layer is null when a plain click hits nothing.
    auto pick = [this](TLayer* ALayer) {
        SetCurrentLayer(ALayer);
        NotifyLayer(ALayer, ielSelected);
    };
    // Ctrl, and Shift as everywhere else on the desktop, add to the selection with every tool that selects:
    // the tool's own gesture (moving a layer, the photo or its turn) then waits for a click without them.
    const bool adding =
        left && HasMouseInteract(miSelectLayer) && (AShift & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;

    // The first branch that fits takes the press: scrolling, then grips, then moving a layer,
    // turning or moving its photo, and last plain selection. With miZoom on, a left press starts
    // none of them.
    if (!(left && HasMouseInteract(miZoom))) {
        if (left && HasMouseInteract(miScroll)) {
            FCurrentTool = miScroll;
            SetAutoCursor(2002);
        } else if (left && grip == ieMove && FCurrentLayer != nullptr) {
            // MouseMoveLayer shifts this copy by the whole travel. Starting from the box as it was
            // at the press keeps rounding and snapping from accumulating.
            FClientAreaBox = FCurrentLayer->ClientAreaBox;
            FCurrentTool = miMoveLayer;
            FCurrentGrip = ieNone;
            SetAutoCursor(2006);
        } else if (left && grip >= ieTopLeft && grip <= ieRotation && FCurrentLayer != nullptr) {
            // This relies on the order of TIEGrip, where the two rotation grips follow the resize
            // grips. Turning goes about the rotation centre, resizing about the centre of the box.
            const bool rotate = grip >= ieRotationCenter;
            FLayerCenter = rotate ? FCurrentLayer->GetRotationCenter() : FCurrentLayer->GetCenter();
            FLayerBox = FCurrentLayer->GetClientRect();
            FLayerRotation = FCurrentLayer->Rotation();
            FCurrentGrip = grip;
            FCurrentTool = rotate ? miRotateLayer : miResizeLayer;
            if (rotate) {
                SetAutoCursor(RotationCursor(x, y));
            }
        } else if (!adding && left && HasMouseInteract(miMoveLayer) && target != nullptr &&
                   target->Movable() && !target->Locked() && target->ClientAreaBox.Contains(TPoint{x, y})) {
            // The Contains test above matters when the target is merely the current layer and not
            // one found under the pointer: a press beside it must not drag it.
            pick(target);
            FClientAreaBox = target->ClientAreaBox;
            FCurrentTool = miMoveLayer;
            FCurrentGrip = ieNone;
            SetAutoCursor(2006);
        } else if (!adding && left && HasMouseInteract(miRotateFrame) && NonEmptyFrame(target) != nullptr) {
            pick(target);
            FLayerCenter = target->GetCenter();
            // For this tool FLayerRotation holds the photo's turn inside the frame, not the
            // layer's rotation.
            FLayerRotation = NonEmptyFrame(target)->FrameRotation();
            FCurrentTool = miRotateFrame;
            SetAutoCursor(2006);
        } else if (!adding && left && HasMouseInteract(miMoveTrim) && NonEmptyFrame(target) != nullptr) {
            pick(target);
            // For this tool FLayerBox holds the trim at the press, which MouseMoveTrim restores
            // before each shift.
            FLayerBox = NonEmptyFrame(target)->Trim();
            FCurrentTool = miMoveTrim;
            SetAutoCursor(2002);
        } else if (!left || !HasMouseInteract(miSelectLayer)) {
            FCurrentTool = miNone;
        } else if (adding) {
            // The current layer joins first, so it is not lost when a second one is added: with A
            // current, Ctrl and a click on B give A and B, with B current.
            if (FCurrentLayer != nullptr && !inSelection(FCurrentLayer)) {
                FMultiSelectedLayers.push_back(FCurrentLayer);
            }
            if (target != nullptr) {
                if (!inSelection(target)) {
                    FMultiSelectedLayers.push_back(target);
                    pick(target);
                } else {
                    FCurrentLayer = target;
                    // The layer is already selected, so its removal waits for MouseUp. A Ctrl
                    // click on a lone current layer also comes here, since it was just added
                    // above; the release then removes it and leaves no current layer.
                    FCurrentTool = miSelectLayer;
                }
            }
        } else if (target == nullptr || !inSelection(target)) {
            FMultiSelectedLayers.clear();
            // No tool is chosen here. The last left release left FCurrentTool at miNone, and that
            // is the state in which MouseMove may start a drag and drop.
            pick(target);
        } else {
            FCurrentLayer = target;
            // A plain click on a member keeps the group while the button is down; MouseUp clears
            // it.
            FCurrentTool = miSelectLayer;
        }
    }
    Relayout();
}

// ---- Drag

void TAlbumViewer::mouseMoveEvent(QMouseEvent* AEvent) {
    try {
        const QPoint p = AEvent->position().toPoint();
        MouseMove(AEvent->buttons(), AEvent->modifiers(), p.x(), p.y());
    } catch (...) {
    }
}

void TAlbumViewer::MouseMove(Qt::MouseButtons AButtons, Qt::KeyboardModifiers AShift, int x, int y) {
    FMMoveX = ClampX(x);
    FMMoveY = ClampY(y);
    // Taken before the tools run, so the drag test below refers to the layer that was current when
    // this move arrived.
    TLayer* before = FCurrentLayer;
    const bool captured = AButtons != Qt::NoButton;
    if (!captured) {
        UpdateHoverCursor(x, y);
    } else {
        if (FCurrentTool == miNone) {
            SetAutoCursor(0);
        }
        switch (FCurrentTool) {
            case miScroll:
                SetAutoCursor(2002);
                // The content follows the pointer, so moving right lowers ViewX: from 200 at the
                // press, 30 pixels to the right at a rate of 1 give 170.
                SetViewXY(FHSVX1 - int(Trunc((x - FMouseDownX) * FMouseScrollRate)),
                          FHSVY1 - int(Trunc((y - FMouseDownY) * FMouseScrollRate)));
                break;
            case miMoveLayer:
                MouseMoveLayer(x, y, AShift);
                break;
            case miResizeLayer:
                MouseResizeLayer(x, y, AShift);
                break;
            case miRotateLayer:
                MouseRotateLayer(x, y, AShift);
                break;
            case miMoveTrim:
                MouseMoveTrim(x, y);
                break;
            case miRotateFrame:
                MouseRotateFrame(x, y);
                break;
            default:
                break;
        }
        // A picked layer dragged away by more than 4 pixels starts the owner's drag and drop.
        if (FCurrentTool == miNone && HasMouseInteract(miSelectLayer) && before != nullptr && !before->Locked() &&
            !FDragStarted && (std::abs(FMMoveX - FHSX1) > 4 || std::abs(FMMoveY - FHSY1) > 4)) {
            // Set before the call, because the drag runs its own event loop and further moves may
            // arrive meanwhile. MouseDown resets it, so a press starts at most one drag.
            FDragStarted = true;
            StartDrag();
        }
    }
    // Updated only after the tools have run: MouseMoveLayer compares the pointer with the previous
    // position to find the direction of travel.
    FPredLX = x;
    FPredLY = y;
    FPredX = FMMoveX;
    FPredY = FMMoveY;
}

void TAlbumViewer::MouseMoveLayer(int x, int y, Qt::KeyboardModifiers AShift) {
    WriteLogFmt(QStringLiteral("TAlbumViewer.MouseMoveLayer(x=%d,y=%d)"), {x, y}, 0);
    TLayer* layer = FCurrentLayer;
    if (layer == nullptr) {
        return;
    }
    // The box is shifted in client pixels and its edges are converted afterwards, so the result
    // depends on the total travel and not on the number of moves.
    const TRect box = OffsetRect(FClientAreaBox, x - FHSX1, y - FHSY1);
    const TGuideSource source = GuideSource();
    const bool free = (AShift & Qt::ControlModifier) != 0;
    // One axis: the edge leading in the direction of travel snaps first, then the other; without a snap
    // the leading edge goes where the pointer put it.
    auto target = [&](int ALow, int AHigh, bool ALowLeads, int ALayerLow, int ALayerHigh, int AThreshold,
                      bool (*AFind)(const TGuideSource&, TLayer*, int&, int), int& AReference) {
        const int lead = ALowLeads ? ALow : AHigh;
        const int other = ALowLeads ? AHigh : ALow;
        const int leadRef = ALowLeads ? ALayerLow : ALayerHigh;
        const int otherRef = ALowLeads ? ALayerHigh : ALayerLow;
        // AReference names the layer edge that the returned position belongs to. The caller moves
        // the layer by the difference, so the two must change together, as they do below when the
        // other edge snaps.
        AReference = leadRef;
        if (free) {
            return lead;
        }
        int v = lead;
        if (AFind(source, layer, v, AThreshold)) {
            return v;
        }
        v = other;
        if (AFind(source, layer, v, AThreshold)) {
            AReference = otherRef;
            return v;
        }
        return lead;
    };
    int refX = 0;
    int refY = 0;
    // The snapping distance is 5 screen pixels expressed in sheet pixels: 10 at 50 per cent, 2 at
    // 200 and 0 above 500. When x has not changed, the right edge counts as leading.
    const int tx = target(XScr2Bmp(box.Left), XScr2Bmp(box.Right), x < FPredLX, layer->Left(), layer->Right(),
                          int(Trunc(5 * 100 / ZoomX())), FindGuideLineX, refX);
    const int ty = target(YScr2Bmp(box.Top), YScr2Bmp(box.Bottom), y < FPredLY, layer->Top(), layer->Bottom(),
                          int(Trunc(5 * 100 / ZoomY())), FindGuideLineY, refY);
    // Moving right with the layer at 100 to 300, a right edge wanted at 317 and snapped to 320
    // gives 320 - 300, a shift of 20.
    layer->Offset(tx - refX, ty - refY);
    // The centre stays on the trim box.
    const TPoint c = layer->GetCenter();
    const TRect trim = TrimBox();
    const int cx = std::clamp(c.X, trim.Left, std::max(trim.Left, trim.Right));
    const int cy = std::clamp(c.Y, trim.Top, std::max(trim.Top, trim.Bottom));
    if (cx != c.X || cy != c.Y) {
        layer->Offset(cx - c.X, cy - c.Y);
    }
    Relayout();
    NotifyLayer(layer, ielMoving);
}

// Turns the pointer back about the centre at the press, moves the gripped edges in the layer's
// unturned frame and then turns the new centre forward again. Each move starts from FLayerBox,
// never from the previous result.
void TAlbumViewer::MouseResizeLayer(int x, int y, Qt::KeyboardModifiers AShift) {
    TLayer* layer = FCurrentLayer;
    if (layer == nullptr) {
        return;
    }
    bool aspect = (AShift & Qt::AltModifier) != 0;
    WriteLogFmt(QStringLiteral("TAlbumViewer.MouseResizeLayer(x=%d,y=%d,AspectRatio=%s)"),
                {x, y, aspect ? QStringLiteral("True") : QStringLiteral("False")}, 0);
    // The reference proportions come from the box at the press, or from the picture itself in a
    // filled image box, which then keeps its aspect without Alt.
    double W0 = FLayerBox.Width();
    double H0 = FLayerBox.Height();
    if (auto* image = dynamic_cast<TImageBox*>(layer);
        image != nullptr && image->Image() != nullptr && !image->Empty() && image->Image()->Width() > 0 &&
        image->Image()->Height() > 0) {
        W0 = image->Image()->Width();
        H0 = image->Image()->Height();
        aspect = true;
    }
    // The fitting below divides by both reference sides, so an empty reference falls back to free
    // resizing.
    if (W0 <= 0 || H0 <= 0) {
        aspect = false;
    }
    int bx = XScr2Bmp(x);
    int by = YScr2Bmp(y);
    if ((AShift & Qt::ControlModifier) == 0) {
        const TGuideSource source = GuideSource();
        FindGuideLineX(source, layer, bx, int(Trunc(5 * 100 / ZoomX())));
        FindGuideLineY(source, layer, by, int(Trunc(5 * 100 / ZoomY())));
    }
    const double r = DegToRad(FLayerRotation);
    const double cr = std::cos(r);
    const double sr = std::sin(r);
    const double cx = FLayerCenter.X;
    const double cy = FLayerCenter.Y;
    // The pointer in the unturned frame. With a rotation of 90, a pointer 100 above the centre
    // becomes a point 100 to its right: the layer's right side is the one shown at the top.
    const int xp = int(Round(cx + (bx - cx) * cr - (by - cy) * sr));
    const int yp = int(Round(cy + (by - cy) * cr + (bx - cx) * sr));

    // In sheet pixels: a dragged edge stops this far from the opposite one.
    constexpr int kMin = 50;
    const TRect old = FLayerBox;
    TRect R = old;
    // A corner with the aspect kept: the box of the new size fitted to the reference aspect, rebuilt from
    // the anchored corner.
    auto fitCorner = [&](bool AAnchorRight, bool AAnchorBottom) {
        int nw = R.Width();
        int nh = R.Height();
        // The shorter direction grows, so the result covers the dragged box and neither side falls
        // below kMin. With a 400 by 300 reference, a 200 by 200 box becomes 267 by 200.
        if (H0 / W0 > double(nh) / double(nw)) {
            nh = int(Round(H0 * nw / W0));
        } else {
            nw = int(Round(nh * W0 / H0));
        }
        if (AAnchorRight) {
            R.Left = R.Right - nw;
        } else {
            R.Right = R.Left + nw;
        }
        if (AAnchorBottom) {
            R.Top = R.Bottom - nh;
        } else {
            R.Bottom = R.Top + nh;
        }
    };
    // A side with the aspect kept: the other direction follows, centred on the old box.
    auto fitWidth = [&](bool AAnchorRight) {
        int nw = R.Width();
        int nh = int(Round(H0 * nw / W0));
        // When the following side gets too small, both are recomputed from the minimum: a 400 by
        // 100 reference dragged to a width of 120 would be 30 high, so it becomes 200 by 50.
        if (nh < kMin) {
            nw = int(Round(W0 * kMin / H0));
            nh = kMin;
        }
        if (AAnchorRight) {
            R.Left = R.Right - nw;
        } else {
            R.Right = R.Left + nw;
        }
        R.Top = old.Top + (old.Height() - nh) / 2;
        // The bottom is derived from the top, so halving an odd difference cannot change the
        // height.
        R.Bottom = R.Top + nh;
    };
    auto fitHeight = [&](bool AAnchorBottom) {
        int nh = R.Height();
        int nw = int(Round(nh * W0 / H0));
        // The same minimum rule with the directions swapped: a 100 by 400 reference dragged to a
        // height of 120 becomes 50 by 200.
        if (nw < kMin) {
            nh = int(Round(H0 * kMin / W0));
            nw = kMin;
        }
        if (AAnchorBottom) {
            R.Top = R.Bottom - nh;
        } else {
            R.Bottom = R.Top + nh;
        }
        R.Left = old.Left + (old.Width() - nw) / 2;
        R.Right = R.Left + nw;
    };
    switch (FCurrentGrip) {
        case ieTopLeft:
            // With the right edge at 500 the left one stops at 450, so dragging past the opposite
            // edge cannot turn the box inside out.
            R.Left = std::min(xp, old.Right - kMin);
            R.Top = std::min(yp, old.Bottom - kMin);
            if (aspect) {
                fitCorner(true, true);
            }
            break;
        case ieTopRight:
            R.Right = std::max(xp, old.Left + kMin);
            R.Top = std::min(yp, old.Bottom - kMin);
            if (aspect) {
                fitCorner(false, true);
            }
            break;
        case ieBottomRight:
            R.Right = std::max(xp, old.Left + kMin);
            R.Bottom = std::max(yp, old.Top + kMin);
            if (aspect) {
                fitCorner(false, false);
            }
            break;
        case ieBottomLeft:
            R.Left = std::min(xp, old.Right - kMin);
            R.Bottom = std::max(yp, old.Top + kMin);
            if (aspect) {
                fitCorner(true, false);
            }
            break;
        case ieLeftSide:
            R.Left = std::min(xp, old.Right - kMin);
            if (aspect) {
                fitWidth(true);
            }
            break;
        case ieRightSide:
            R.Right = std::max(xp, old.Left + kMin);
            if (aspect) {
                fitWidth(false);
            }
            break;
        case ieTopSide:
            R.Top = std::min(yp, old.Bottom - kMin);
            if (aspect) {
                fitHeight(true);
            }
            break;
        case ieBottomSide:
            R.Bottom = std::max(yp, old.Top + kMin);
            if (aspect) {
                fitHeight(false);
            }
            break;
        default:
            // Any other grip leaves the layer untouched and sends no notification.
            return;
    }
    // Back into the turned frame: the new centre, and the bounding box of the turned new size about it.
    const int w = R.Width();
    const int h = R.Height();
    // The shift of the centre is measured in the unturned frame and turned back below, which keeps
    // the anchored edge in place on the sheet. Widening to the right by 100 gives dx = 50; at a
    // rotation of 90 the centre therefore moves up by 50.
    const double dx = (R.Left + R.Right) / 2.0 - cx;
    const double dy = (R.Top + R.Bottom) / 2.0 - cy;
    const int ncx = int(cx) + int(Round(dx * cr + dy * sr));
    const int ncy = int(cy) + int(Round(dy * cr - dx * sr));
    // The upright box around the turned one: 200 by 100 at 30 degrees needs 223 by 187. Absolute
    // values make it hold in all four quadrants.
    const int bw = int(Round(w * std::abs(cr) + h * std::abs(sr)));
    const int bh = int(Round(w * std::abs(sr) + h * std::abs(cr)));
    // Width and height keep the unturned size, while the bound rectangle is the upright box around
    // the turned layer. The three have to be set together to stay consistent.
    layer->SetWidth(w);
    layer->SetHeight(h);
    layer->SetBoundRect(Bounds(ncx - bw / 2, ncy - bh / 2, bw, bh));
    WriteLogFmt(QStringLiteral("LayerResized : Width=%d Height=%d Left=%d Top=%d Right=%d Bottom=%d"),
                {layer->Width(), layer->Height(), layer->Left(), layer->Top(), layer->Right(), layer->Bottom()},
                0);
    FreeLayerCache(layer);
    Relayout();
    NotifyLayer(layer, ielResizing);
}

// Degrees the pointer has turned about FLayerCenter since the press. GetAngle jumps by a full turn
// straight below the centre, so the value can be 360 too large or too small.
double TAlbumViewer::GetDelta(int x, int y) const {
    WriteLog(QStringLiteral("TAlbumViewer.GetDelta()"), 0);
    const double alpha = GetAngle(x, y) * kRadToDeg;
    const double beta = GetAngle(FMouseDownX, FMouseDownY) * kRadToDeg;
    WriteLogFmt(QStringLiteral("Alpha=%f Beta=%f Diff=%f"), {alpha, beta, alpha - beta}, 0);
    return alpha - beta;
}

void TAlbumViewer::MouseRotateLayer(int x, int y, Qt::KeyboardModifiers AShift) {
    WriteLogFmt(QStringLiteral("TAlbumViewer.MouseRotateLayer(x=%d,y=%d)"), {x, y}, 0);
    TLayer* layer = FCurrentLayer;
    if (layer == nullptr) {
        return;
    }
    const double turn = GetDelta(x, y);
    // The remainder removes the jump of GetAngle: a press at 260 degrees and a pointer now at -80
    // give -340, which becomes 20.
    int a = int((Round(turn) + FLayerRotation) % 360);
    if (a < 0) {
        a += 360;
    }
    const int step = FLayersRotateStep;
    if ((AShift & Qt::ShiftModifier) && step > 0) {
        // Shift rounds to the nearest multiple of the step, with an exact half going down. With a
        // step of 15, 37 gives 30 and 38 gives 45.
        const int m = a % step;
        a -= m;
        if (double(m) / step > 0.5) {
            a += step;
        }
    }
    WriteLogFmt(QStringLiteral("Rotation=%d"), {a}, 0);
    // The size at the press is used for each move, so repeated turning does not change the layer's
    // size through rounding.
    const int W = FLayerBox.Width();
    const int H = FLayerBox.Height();
    const double r = DegToRad(a);
    const int bw = int(Round(W * std::abs(std::cos(r)) + H * std::abs(std::sin(r))));
    const int bh = int(Round(W * std::abs(std::sin(r)) + H * std::abs(std::cos(r))));
    layer->SetWidth(W);
    layer->SetHeight(H);
    layer->SetBoundRect(Bounds(FLayerCenter.X - bw / 2, FLayerCenter.Y - bh / 2, bw, bh));
    // Snapping can yield 360, for example from 355 with a step of 15, and the remainder brings
    // that back to 0.
    layer->SetRotation(a % 360);
    SetAutoCursor(RotationCursor(x, y));
    FreeLayerCache(layer);
    Relayout();
    NotifyLayer(layer, ielRotating);
}

void TAlbumViewer::MouseRotateFrame(int x, int y) {
    WriteLogFmt(QStringLiteral("TAlbumViewer.MouseRotateLayer(x=%d,y=%d)"), {x, y}, 0);
    auto* frame = dynamic_cast<TFrameBox*>(FCurrentLayer);
    if (frame == nullptr) {
        return;
    }
    const double turn = GetDelta(x, y);
    // Adds the turn since the press to the photo's rotation at the press. The sum is passed on
    // unreduced, so it may be negative or exceed 360.
    frame->SetFrameRotation(int(Round(turn)) + FLayerRotation);
    FreeLayerCache(frame);
    Relayout();
    SetAutoCursor(RotationCursor(x, y));
}

void TAlbumViewer::MouseMoveTrim(int x, int y) {
    auto* frame = dynamic_cast<TFrameBox*>(FCurrentLayer);
    if (frame == nullptr || FCurrentTool != miMoveTrim) {
        return;
    }
    // MoveTrim works on the trim the frame currently has. Restoring the one from the press lets
    // the whole travel be applied without adding up earlier moves.
    frame->SetTrim(FLayerBox);
    frame->MoveTrim(x - FHSX1, y - FHSY1);
    FreeLayerCache(frame);
    Relayout();
}

// ---- Release

void TAlbumViewer::mouseReleaseEvent(QMouseEvent* AEvent) {
    try {
        const QPoint p = AEvent->position().toPoint();
        MouseUp(AEvent->button(), AEvent->modifiers(), p.x(), p.y());
    } catch (...) {
    }
}

void TAlbumViewer::MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int x, int y) {
    if (AButton == Qt::LeftButton) {
        const TAlbumViewMouseInteractItems tool = FCurrentTool;
        // Reset before the handlers run, so a notification that looks at the viewer finds the
        // gesture finished.
        FCurrentTool = miNone;
        switch (tool) {
            case miScroll:
                SetViewXY(FHSVX1 - int(Trunc((x - FMouseDownX) * FMouseScrollRate)),
                          FHSVY1 - int(Trunc((y - FMouseDownY) * FMouseScrollRate)));
                SetAutoCursor(FLastCursorId);
                break;
            case miSelectLayer:
                SetAutoCursor(FLastCursorId);
                if (AShift & (Qt::ControlModifier | Qt::ShiftModifier)) {
                    // Completes the toggle begun in MouseDown: the clicked layer leaves the group
                    // and the last remaining one becomes current, or none.
                    std::erase(FMultiSelectedLayers, FCurrentLayer);
                    SetCurrentLayer(FMultiSelectedLayers.empty() ? nullptr : FMultiSelectedLayers.back());
                } else {
                    // After a plain click the list is empty and the single choice lives in
                    // FCurrentLayer alone.
                    FMultiSelectedLayers.clear();
                }
                NotifyLayer(FCurrentLayer, ielSelected);
                break;
            case miMoveLayer:
                NotifyLayer(FCurrentLayer, ielMoved);
                break;
            case miResizeLayer:
                NotifyLayer(FCurrentLayer, ielResized);
                break;
            case miRotateLayer:
                NotifyLayer(FCurrentLayer, ielRotated);
                break;
            default:
                break;
        }
    }
    FZoomFilter = FSaveZoomFilter;
    Relayout();
}

// ---- Drag and drop

void TAlbumViewer::StartDrag() {
    // The owner may supply its own data through the reference. If it leaves null, an empty entry
    // under kDragFormat stands in, so the drag still carries a format that a target can check.
    QMimeData* object = nullptr;
    if (OnStartDrag) {
        OnStartDrag(this, object);
    }
    if (object == nullptr) {
        object = new QMimeData();
        object->setData(QString::fromLatin1(kDragFormat), QByteArray());
    }
    auto* drag = new QDrag(this);
    // QDrag takes ownership of the data, so it is freed together with the drag.
    drag->setMimeData(object);
    QObject* target = nullptr;
    if (RunDrag) {
        target = RunDrag(*drag);
    } else {
        drag->exec(Qt::CopyAction | Qt::MoveAction);
        target = drag->target();
    }
    // Deferred deletion keeps the drag and its data alive until control returns to the event loop,
    // thus through OnEndDrag as well.
    drag->deleteLater();
    if (OnEndDrag) {
        // Stays at (0, 0) when the drop ended on no widget; otherwise it is the pointer in the
        // target's own coordinates.
        QPoint at;
        if (auto* widget = qobject_cast<QWidget*>(target)) {
            at = widget->mapFromGlobal(QCursor::pos());
        }
        OnEndDrag(this, target, at.x(), at.y());
    }
}

void TAlbumViewer::dragEnterEvent(QDragEnterEvent* AEvent) {
    // Qt sends moves and the drop only to a widget that accepted the entry, so the owner is asked
    // the same question here.
    dragMoveEvent(AEvent);
}

void TAlbumViewer::dragMoveEvent(QDragMoveEvent* AEvent) {
    // Without an OnDragOver handler the answer stays no and the drag is refused.
    bool accept = false;
    if (OnDragOver) {
        const QPoint p = AEvent->position().toPoint();
        OnDragOver(this, AEvent->source(), p.x(), p.y(), accept);
    }
    if (accept) {
        AEvent->acceptProposedAction();
    } else {
        AEvent->ignore();
    }
}

void TAlbumViewer::dropEvent(QDropEvent* AEvent) {
    if (OnDragDrop) {
        const QPoint p = AEvent->position().toPoint();
        OnDragDrop(this, AEvent->source(), p.x(), p.y());
    }
    AEvent->acceptProposedAction();
}

// ---- Keys

bool TAlbumViewer::event(QEvent* AEvent) {
    // These keys are caught before the base class sees them, because Qt would otherwise use Tab
    // and Backtab to move the focus.
    if (AEvent->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        switch (key->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape: {
                WriteLog(QStringLiteral("TAlbumViewer.CMWantSpecialKey()"), 0);
                bool handled = false;
                if (OnSpecialKey) {
                    OnSpecialKey(this, key->key(), key->modifiers(), handled);
                }
                // Whatever the owner says, the key comes to the viewer (Tab does not move the focus).
                keyPressEvent(key);
                return true;
            }
            default:
                break;
        }
    }
    return QAbstractScrollArea::event(AEvent);
}

bool TAlbumViewer::focusNextPrevChild(bool) {
    // Returning false tells Qt that there is no other widget to move the focus to.
    return false;
}

void TAlbumViewer::keyPressEvent(QKeyEvent* AEvent) {
    try {
        if (!AEvent->text().isEmpty()) {
            WriteLogFmt(QStringLiteral("TAlbumViewer.KeyPress(Key=%s,Shift=%s)"),
                        {AEvent->text(), QStringLiteral("[?]")}, 0);
        }
        // OnKeyDown and the base class, which scrolls on arrow keys, see only the keys that
        // KeyDown did not use.
        if (!KeyDown(AEvent->key(), AEvent->modifiers())) {
            if (OnKeyDown) {
                OnKeyDown(this, AEvent->key(), AEvent->modifiers());
            }
            QAbstractScrollArea::keyPressEvent(AEvent);
        }
    } catch (...) {
    }
}

void TAlbumViewer::keyReleaseEvent(QKeyEvent* AEvent) {
    try {
        // A held key sends repeated releases. Passing them on would end the temporary scroll mode
        // while Space is still down.
        if (!AEvent->isAutoRepeat()) {
            KeyUp(AEvent->key(), AEvent->modifiers());
        }
    } catch (...) {
    }
}

bool TAlbumViewer::KeyDown(int AKey, Qt::KeyboardModifiers AShift) {
    // Arrow keys can carry the keypad flag, on macOS even from the main keyboard, so it must not
    // count as a modifier.
    const Qt::KeyboardModifiers mods = AShift & ~Qt::KeypadModifier;
    if (AKey == Qt::Key_Space) {
        // Space does not change the mode during a gesture, but the key is consumed in either case.
        if (mods == Qt::NoModifier && FCurrentTool == miNone) {
            // Not through SetMouseInteract: the modes last set come back when Space is released.
            FMouseInteract = MouseInteractBit(miScroll);
            SetCursorId(2001);
        }
        return true;
    }
    const bool ignored = (mods & (Qt::ShiftModifier | Qt::AltModifier)) != 0;
    // Steps are in client pixels, so a key press covers the same distance on screen at any zoom.
    const int step = (mods & Qt::ControlModifier) ? 10 : 1;
    // With a layer to move, every key other than Space is consumed here, also those that move
    // nothing, so none reaches OnKeyDown or the scrolling of the base class.
    if (HasMouseInteract(miMoveLayer) && FCurrentLayer != nullptr) {
        // A locked layer, or one that may not move, stays where it is.
        if (!IsArrow(AKey) || ignored || FCurrentLayer->Locked() || !FCurrentLayer->Movable()) {
            return true;
        }
        TLayer* layer = FCurrentLayer;
        const TRect& box = layer->ClientAreaBox;
        int dx = 0;
        int dy = 0;
        switch (AKey) {
            case Qt::Key_Left:
                dx = XScr2Bmp(box.Left - step) - layer->Left();
                // When zoomed in, one screen pixel may stay within the same sheet pixel, at 400
                // per cent for example. Forcing one sheet pixel makes each key press move the
                // layer.
                dx = dx == 0 ? -1 : dx;
                break;
            case Qt::Key_Right:
                dx = XScr2Bmp(box.Right + step) - layer->Right();
                dx = dx == 0 ? 1 : dx;
                break;
            case Qt::Key_Up:
                dy = YScr2Bmp(box.Top - step) - layer->Top();
                dy = dy == 0 ? -1 : dy;
                break;
            default:
                dy = YScr2Bmp(box.Bottom + step) - layer->Bottom();
                dy = dy == 0 ? 1 : dy;
                break;
        }
        layer->Offset(dx, dy);
        Relayout();
        // A key press is a complete move, so ielMoved is sent at once instead of on a release.
        NotifyLayer(layer, ielMoved);
        return true;
    }
    if (HasMouseInteract(miMoveTrim) && dynamic_cast<TFrameBox*>(FCurrentLayer) != nullptr) {
        if (!IsArrow(AKey) || ignored || FCurrentLayer->Locked()) {
            return true;
        }
        // The dynamic_cast in the condition above has already confirmed the type, so the static
        // one is valid.
        auto* frame = static_cast<TFrameBox*>(FCurrentLayer);
        const int dx = AKey == Qt::Key_Left ? -step : AKey == Qt::Key_Right ? step : 0;
        const int dy = AKey == Qt::Key_Up ? -step : AKey == Qt::Key_Down ? step : 0;
        // Adds to the present trim, unlike a mouse drag, which starts again from the trim at the
        // press.
        frame->MoveTrim(dx, dy);
        FreeLayerCache(frame);
        Relayout();
        return true;
    }
    return false;
}

void TAlbumViewer::KeyUp(int AKey, Qt::KeyboardModifiers) {
    WriteLogFmt(QStringLiteral("TAlbumViewer.KeyUp(Key=%d,Shift=%s)"), {AKey, QStringLiteral("[?]")}, 0);
    if (AKey == Qt::Key_Space) {
        // Brings back the modes that Space replaced. FCurrentTool is untouched, so a scroll in
        // progress continues until the button is released.
        FMouseInteract = FLMouseInteract;
        SetCursorId(HasMouseInteract(miScroll) ? 2001 : 0);
    }
    // The modes may have changed under a resting pointer, so the hover cursor is worked out again
    // without waiting for a mouse move.
    const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
    UpdateHoverCursor(p.x(), p.y());
}

}  // namespace brv
