/*
 * Draws and hit-tests the controls around a layer in the viewer, snaps a moved edge to nearby
 * lines, and draws the guide lines and the angle shown during a rotation. Nine squares computed
 * from the layer's turned screen corners serve the drawing and two of the grip searches; the third
 * search instead takes the pointer into sheet pixels and turns it back by the layer's rotation.
 * Snapping works on one sheet coordinate at a time, and the guide drawing afterwards finds the
 * edges that coincide exactly, so both must be given the same boxes, pages and layers. Automatic
 * guide lines live in the same owning list as the others and are told apart by a flag.
 */
#include "view/AlbumViewer.Grips.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Layers.h"
#include "album/Album.Pages.h"
#include "rtl/Math.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brv {

namespace {

QColor ToQColor(TAlphaColor AColor) {
    return QColor::fromRgba(AColor);
}

constexpr TAlphaColor kRed = 0xFFFF0000;
constexpr TAlphaColor kBlue = 0xFF0000FF;

// The square of half-side S about a point.
TRect GripSquare(const TPoint& ACenter, int S) {
    // S is half the side: 4 about (100, 50) gives 96, 46, 104, 54.
    return {ACenter.X - S, ACenter.Y - S, ACenter.X + S, ACenter.Y + S};
}

TPoint Midpoint(const TPoint& a, const TPoint& b) {
    return {(a.X + b.X) / 2, (a.Y + b.Y) / 2};
}

// A rectangle or ellipse outlined like the canvas draws it: the right and bottom edge excluded.
QRectF OutlineRect(const TRect& r) {
    // The half pixel puts a pen of width 1 on pixel centres. A rectangle from 10 to 20 is outlined
    // from 10.5 to 19.5 and so covers the pixels 10 to 19.
    return QRectF(r.Left + 0.5, r.Top + 0.5, r.Width() - 1, r.Height() - 1);
}

// The pen and brush of the grips, antialiased.
void PrepareGripPainter(QPainter& APainter, const TLayerGrips& AGrips) {
    APainter.setRenderHint(QPainter::Antialiasing, true);
    APainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPen pen(ToQColor(AGrips.GripColor1));
    pen.setWidth(1);
    pen.setStyle(Qt::SolidLine);
    APainter.setPen(pen);
    APainter.setBrush(QBrush(ToQColor(AGrips.GripColor2), AGrips.GripBrushStyle));
}

void DrawGripShape(QPainter& APainter, TIEGripShape AShape, const TRect& ARect) {
    if (AShape == iegsBox) {
        APainter.drawRect(OutlineRect(ARect));
    } else {
        APainter.drawEllipse(OutlineRect(ARect));
    }
}

// The angle in degrees (0..359, counter-clockwise, y up) of APoint seen from ACenter.
int ScreenAngle(const TPoint& ACenter, const TPoint& APoint) {
    int angle;
    if (APoint.X == ACenter.X && APoint.Y < ACenter.Y) {
        angle = 90;
    } else if (APoint.X == ACenter.X && APoint.Y > ACenter.Y) {
        angle = 270;
    } else {
        // y is taken as centre minus point to make up positive. From (100, 100) the point (80,
        // 120) gives -135, which the lines below bring to 225. A point on the centre itself gives
        // 0.
        angle =
            int(Round(std::atan2(double(ACenter.Y - APoint.Y), double(APoint.X - ACenter.X)) * 180.0 / M_PI));
    }
    angle %= 360;
    if (angle < 0) {
        angle += 360;
    }
    return angle;
}

// The Pie of the canvas: the part of the ellipse in ARect from the radial towards AStart counter-clockwise
// (as seen) to the radial towards AEnd.
void DrawPie(QPainter& APainter, const QRectF& ARect, const QPointF& AStart, const QPointF& AEnd) {
    const QPointF c = ARect.center();
    const double a1 = std::atan2(c.y() - AStart.y(), AStart.x() - c.x());
    const double a2 = std::atan2(c.y() - AEnd.y(), AEnd.x() - c.x());
    double span = a2 - a1;
    // The pie has to run counter-clockwise, so a negative span gets a full turn added: from 90 to
    // 0 degrees is -90 and becomes 270. Equal directions give the whole ellipse, not nothing.
    while (span <= 0) {
        span += 2 * M_PI;
    }
    // QPainter takes sixteenths of a degree. Only the directions of AStart and AEnd count, not
    // their distance from the centre.
    const int start16 = int(std::lround(a1 * 180.0 / M_PI * 16));
    const int span16 = int(std::lround(span * 180.0 / M_PI * 16));
    APainter.drawPie(ARect, start16, span16);
}

// One edge offered to the snapping: see FindGuideLine.
struct TSnap {
    int X0;
    int& x;
    bool Found = false;

    void Offer(int v, int t) {
        const int d = std::abs(v - X0);
        // Takes the nearest line within t, and the first one on a tie. From 100 with t = 5, 104 is
        // taken, 97 then replaces it, and 103 is refused because it is no nearer than 97.
        if (d <= t && (!Found || d < std::abs(x - X0))) {
            x = v;
            Found = true;
        }
    }
    // Overrules earlier offers, whatever their distance.
    void Force(int v) {
        x = v;
        Found = true;
    }
};

// The snapping on one axis. ALow/AHigh pick the left/top and right/bottom of a rectangle.
template <class TLow, class THigh, class TPageLow, class TPageHigh, class TMarginLow, class TMarginHigh>
bool FindGuideLine(const TGuideSource& S, TLayer* ACurrent, int& x, int AThreshold, TLow Low, THigh High,
                   TPageLow PageLow, TPageHigh PageHigh, TMarginLow MarginLow, TMarginHigh MarginHigh) {
    TSnap snap{x, x};
    if (S.Layers != nullptr) {
        for (TLayer* layer : *S.Layers) {
            // The moved layer is left out, as its own edges would otherwise hold it in place.
            if (layer != ACurrent) {
                const TRect r = layer->BoundRect();
                snap.Offer(Low(r), AThreshold);
                snap.Offer(High(r), AThreshold);
            }
        }
    }
    const TRect& T = S.TrimBox;
    const TRect& M = S.MediaBox;
    const TRect& B = S.BleedBox;
    const TRect& I = S.InnerBox;
    if (S.Pages != nullptr) {
        for (TPage* page : *S.Pages) {
            const int low = PageLow(*page);
            const int high = PageHigh(*page);
            // A page's outer edge counts only when it lies strictly inside the trim box; on or
            // beyond the trim edge, the box rules below decide. The margin lines are offered in
            // every case.
            if (low > Low(T)) {
                snap.Offer(low, AThreshold);
            }
            snap.Offer(low + MarginLow(*page), AThreshold);
            snap.Offer(high - MarginHigh(*page), AThreshold);
            if (high < High(T)) {
                snap.Offer(high, AThreshold);
            }
        }
    }
    // Where the trim edge lies on the media edge, the zone out to the bleed edge and in to the inner box.
    if (Low(T) == Low(M)) {
        // The reach here is half the way from trim to inner box, not AThreshold. With trim 0,
        // inner 40 and bleed -30, an edge at 25 is 15 from the inner box and goes to 40. An edge
        // at 15 is 25 away, stays in the zone from -30 to 20, and is forced to -30.
        snap.Offer(Low(I), (Low(I) - Low(T)) / 2);
        // Tests x as the offers above left it, so an edge already snapped to the inner box is out
        // of the zone and keeps its place unless the bleed edge is nearer.
        if (x < Low(B) || x > (Low(T) + Low(I)) / 2) {
            snap.Offer(Low(B), AThreshold);
        } else {
            snap.Force(Low(B));
        }
    } else {
        snap.Offer(Low(T), AThreshold);
    }
    if (High(T) == High(M)) {
        // The mirror of the low side. It runs second and tests the x the low side left, so a
        // forced high edge wins over whatever was found before.
        snap.Offer(High(I), (High(T) - High(I)) / 2);
        if (x > High(B) || x < (High(T) + High(I)) / 2) {
            snap.Offer(High(B), AThreshold);
        } else {
            snap.Force(High(B));
        }
    } else {
        snap.Offer(High(T), AThreshold);
    }
    // True only if the value moved: an edge already lying on a line reports false.
    return x != snap.X0;
}

// Adds the automatic line at v with extension e.
void AddAutoLine(TGuideLines& ALines, int v, int e, TGideLineOrientation AOrientation, int APixelsPerInch) {
    // The margin follows the extension but is held between two sizes that scale with the
    // resolution, 10 and 30 pixels at 254 per inch. There v = 100 and e = 20 give a line from 80
    // to 140, e = -20 one from 60 to 120, and e = 0 one from 90 to 110.
    const int margin = std::max(std::min(std::abs(e), int(Round(APixelsPerInch * 30 / 254.0))),
                                int(Round(APixelsPerInch * 10 / 254.0)));
    auto line = std::make_unique<TGuideLine>();
    line->Value = v;
    line->LValue = v - margin;
    line->HValue = v + margin;
    // The extension lengthens one end only, the one its sign points to.
    if (e > 0) {
        line->HValue += e;
    } else {
        line->LValue += e;
    }
    line->Orientation = AOrientation;
    line->Auto = true;
    line->Visible = true;
    ALines.Add(std::move(line));
}

}  // namespace

// ---- TGuideLines

TGuideLine* TGuideLines::Get(int AIndex) const {
    // The list keeps ownership: the returned pointer is good only until that line is deleted or
    // replaced.
    if (AIndex < 0 || AIndex >= Count()) {
        RaiseListIndexError(AIndex);
    }
    return FItems[size_t(AIndex)].get();
}

void TGuideLines::Put(int AIndex, std::unique_ptr<TGuideLine> AItem) {
    if (AIndex < 0 || AIndex >= Count()) {
        RaiseListIndexError(AIndex);
    }
    // The line that stood here before is destroyed by the assignment.
    FItems[size_t(AIndex)] = std::move(AItem);
}

// Takes ownership and returns the new line's index, which holds until a line before it is deleted.
int TGuideLines::Add(std::unique_ptr<TGuideLine> AItem) {
    FItems.push_back(std::move(AItem));
    return Count() - 1;
}

void TGuideLines::Delete(int AIndex) {
    if (AIndex < 0 || AIndex >= Count()) {
        RaiseListIndexError(AIndex);
    }
    // Frees the line and moves the later ones down by one index, so a loop that deletes has to run
    // backwards.
    FItems.erase(FItems.begin() + AIndex);
}

// ---- TGripViewMap

TGripViewMap TGripViewMap::Linear(double AZoomX, double AZoomY, int AOffX, int AOffY) {
    TGripViewMap map;
    map.ZoomX = AZoomX;
    map.ZoomY = AZoomY;
    map.XScr2Bmp = [=](int x) { return int(Trunc((x - AOffX) * 100.0 / AZoomX)); };
    map.YScr2Bmp = [=](int y) { return int(Trunc((y - AOffY) * 100.0 / AZoomY)); };
    map.XBmp2Scr = [=](int x) { return int(Trunc(x * AZoomX / 100.0)) + AOffX; };
    map.YBmp2Scr = [=](int y) { return int(Trunc(y * AZoomY / 100.0)) + AOffY; };
    return map;
}

// x counts from the layer's left edge. The two parts are truncated separately, which can differ by
// one pixel from converting their sum: at zoom 50 and offset 10, left 101 and x 51 give 25 + 10 +
// 50 = 85, while 152 converted at once gives 86.
int TGripViewMap::XLayer2Scr(TLayer& ALayer, int x) const {
    return XBmp2Scr(x) + int(Trunc(ALayer.Left() * ZoomX / 100.0));
}

int TGripViewMap::YLayer2Scr(TLayer& ALayer, int y) const {
    return YBmp2Scr(y) + int(Trunc(ALayer.Top() * ZoomY / 100.0));
}

// ---- TLayerGrips

void TLayerGrips::SetLayersGripStyle(TAlphaColor AGripColor1, TAlphaColor AGripColor2,
                                     Qt::BrushStyle AGripBrushStyle, int AGripSize, TIEGripShape AShape) {
    GripColor1 = AGripColor1;
    GripColor2 = AGripColor2;
    GripBrushStyle = AGripBrushStyle;
    GripSize = AGripSize;
    GripShape = AShape;
}

// The order is a contract with the drawing and the searches: corners 0 to 3 as in RotatedDest,
// then the middles of left, right, top and bottom, and the rotation centre last. GripSize is half
// a side in screen pixels, so grips do not grow with the zoom.
std::array<TRect, 9> TLayerGrips::CalcLayerGripCoords(TLayer& ALayer, const TLayerScreenBox& ABox,
                                                      const TGripViewMap& AMap) const {
    const auto& P = ABox.RotatedDest;
    const int S = GripSize;
    // RotateCenterX and RotateCenterY are fractions of the layer's size: 0.5 of a width of 300 is
    // 150, counted from the left edge. The layer's rotation is not applied to this point.
    const TPoint rotationCenter(AMap.XLayer2Scr(ALayer, int(Round(ALayer.Width() * ALayer.RotateCenterX))),
                                AMap.YLayer2Scr(ALayer, int(Round(ALayer.Height() * ALayer.RotateCenterY))));
    return {GripSquare(P[0], S),
            GripSquare(P[1], S),
            GripSquare(P[2], S),
            GripSquare(P[3], S),
            GripSquare(Midpoint(P[0], P[3]), S),
            GripSquare(Midpoint(P[1], P[2]), S),
            GripSquare(Midpoint(P[0], P[1]), S),
            GripSquare(Midpoint(P[2], P[3]), S),
            GripSquare(rotationCenter, S)};
}

void TLayerGrips::DrawLayerGrips(QPainter& APainter, TLayer& ALayer, const TLayerScreenBox& ABox,
                                 const TGripViewMap& AMap) const {
    const std::array<TRect, 9> coords = CalcLayerGripCoords(ALayer, ABox, AMap);
    // A handler replaces the built-in drawing entirely. It is called for all nine squares, the
    // rotation centre included, and gets the painter without a save around it.
    if (OnDrawLayerGrip) {
        for (int i = 0; i < 9; ++i) {
            OnDrawLayerGrip(APainter, &ALayer, i, coords[size_t(i)]);
        }
        return;
    }
    APainter.save();
    PrepareGripPainter(APainter, *this);
    // Stops before index 8: the rotation centre has its own method.
    for (int i = 0; i < 8; ++i) {
        DrawGripShape(APainter, GripShape, coords[size_t(i)]);
    }
    APainter.restore();
}

void TLayerGrips::DrawLayerRotationCenter(QPainter& APainter, TLayer& ALayer, const TLayerScreenBox& ABox,
                                          const TGripViewMap& AMap) const {
    const std::array<TRect, 9> coords = CalcLayerGripCoords(ALayer, ABox, AMap);
    APainter.save();
    PrepareGripPainter(APainter, *this);
    // The centre is round whatever GripShape says, which tells it from box grips.
    APainter.drawEllipse(OutlineRect(coords[8]));
    APainter.restore();
}

// Draws the move picture on the middle of the layer's screen box, under the same terms on which
// FindLayerGrip answers with a move there: controls shown, layer movable, and no moving by plain
// drag.
void TLayerGrips::DrawLayerMoveGachet(QPainter& APainter, TLayer& ALayer, const TLayerScreenBox& ABox,
                                      bool AMoveByDrag) const {
    if (GadgetMoveLayerBmp == nullptr || GadgetMoveLayerBmp->IsEmpty() || !ShowTransformControls ||
        !ALayer.Movable() || AMoveByDrag) {
        return;
    }
    const TPoint c = ABox.ClientAreaBox.CenterPoint();
    const QImage picture = GadgetMoveLayerBmp->ToQImage();
    APainter.save();
    APainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    APainter.drawImage(QPoint(c.X - picture.width() / 2, c.Y - picture.height() / 2), picture);
    APainter.restore();
}

void TLayerGrips::DrawLayerCorners(QPainter& APainter, TLayer& ALayer, const TLayerScreenBox& ABox) const {
    DrawLayerCornersEx(APainter, ALayer, ABox);
}

void DrawLayerCornersEx(QPainter& APainter, TLayer& ALayer, const TLayerScreenBox& ABox) {
    // The arms are 10 pixels long, so on a shorter side those of neighbouring corners would run
    // into each other.
    if (ABox.ClientAreaBox.Width() < 20 || ABox.ClientAreaBox.Height() < 20) {
        return;
    }
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPen pen(ToQColor(kRed));
    pen.setWidth(3);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    APainter.setPen(pen);
    APainter.setBrush(Qt::NoBrush);
    const int rotation = ALayer.Rotation();
    for (int i = 0; i < 4; ++i) {
        double s;
        double c;
        // Each corner is a quarter turn on from the last, less the layer's rotation. Unrotated,
        // corner 0 has s = 0 and c = 1, so its arms go 10 right and 10 down; corner 1 has s = 1
        // and c = 0, and they go down and left. They thus point along the layer's own sides.
        AngleSinCos(i * 90 - rotation, true, s, c);
        const TPoint& p = ABox.RotatedDest[size_t(i)];
        const QPoint a(p.X + int(Round(10 * c)), p.Y + int(Round(10 * s)));
        const QPoint b(p.X + int(Round(-10 * s)), p.Y + int(Round(10 * c)));
        const QPoint corner = p.ToQPoint();
        APainter.drawPolyline(std::array<QPoint, 3>{a, corner, b}.data(), 3);
    }
    APainter.restore();
}

void TLayerGrips::DrawLayerInfo(QPainter& APainter, TLayer& ALayer, const TLayerScreenBox& ABox) const {
    std::vector<TIEBitmap*> icons;
    if (auto* frame = dynamic_cast<TFrameBox*>(&ALayer); frame != nullptr) {
        const int lowRes = frame->LowResInfo();
        if (lowRes == 1 || lowRes == 2) {
            // Only the levels 1 and 2 have a picture, at index 0 and 1.
            icons.push_back(LoResBmp[size_t(lowRes - 1)]);
        }
        if (frame->TrimInfo()) {
            icons.push_back(TrimBmp);
        }
    } else if (auto* text = dynamic_cast<TRTFBox*>(&ALayer); text != nullptr) {
        if (text->PageCount() > 1) {
            icons.push_back(TrimBmp);
        }
    }
    // Must come before the sizes are added up, since the loops below use every remaining pointer
    // unchecked.
    std::erase_if(icons, [](TIEBitmap* icon) { return icon == nullptr || icon->IsEmpty(); });
    if (icons.empty()) {
        return;
    }
    // The icons stacked top to bottom in one strip as wide as the widest.
    int W = 0;
    int H = 0;
    for (TIEBitmap* icon : icons) {
        W = std::max(W, icon->Width());
        H += icon->Height();
    }
    QImage strip(W, H, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    {
        // The inner block ends this painter before the strip itself is drawn as an image.
        QPainter stripPainter(&strip);
        int y = 0;
        for (TIEBitmap* icon : icons) {
            stripPainter.drawImage(0, y, icon->ToQImage());
            y += icon->Height();
        }
    }
    // The corner that appears nearest the upper left on screen.
    const TRect& box = ABox.ClientAreaBox;
    const TPoint center(box.Left + box.Width() / 2, box.Top + box.Height() / 2);
    int chosen = 0;
    int best = std::numeric_limits<int>::max();
    for (int i = 0; i < 4; ++i) {
        // 135 degrees is the direction up and to the left. On an unrotated square layer corner 0
        // lies exactly there. On a tie the lower index stays.
        const int difference = std::abs(ScreenAngle(center, ABox.RotatedDest[size_t(i)]) - 135);
        if (difference < best) {
            best = difference;
            chosen = i;
        }
    }
    double s;
    double c;
    // The layer's angle as seen from the chosen corner: a layer turned by 90 shows corner 1 at the
    // upper left, and 90 - 90 = 0 places the icons as on an unturned one.
    AngleSinCos(ALayer.Rotation() - chosen * 90, true, s, c);
    // The width and height of the box around the strip when turned by that angle; they set how far
    // it must be pushed in from the corner.
    const double W2 = double(Round(W * std::abs(c) + H * std::abs(s)));
    const double H2 = double(Round(W * std::abs(s) + H * std::abs(c)));
    const TPoint& p = ABox.RotatedDest[size_t(chosen)];
    // The strip stays upright and only its position follows the angle. At angle 0, W2 equals W and
    // H2 equals H, so both shifts are 0 and the strip starts on the corner. The lower bound of 0
    // keeps it from leaving the view at the left or top.
    const int x = std::max(0, p.X + int(Round((W2 * c + H2 * s - W) / 2)));
    const int y = std::max(0, p.Y + int(Round((H2 * c - W2 * s - H) / 2)));
    APainter.save();
    APainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    APainter.drawImage(x, y, strip);
    APainter.restore();
}

// Searches in a fixed order, and the first hit wins: the move picture, the eight grips, the sides,
// then the ring for turning. x and y are screen pixels.
TIEGrip TLayerGrips::FindLayerGrip(TLayer* ACurrent, const TLayerScreenBox& ABox, const TGripViewMap& AMap,
                                   int x, int y, bool AMoveByDrag) const {
    if (!ShowTransformControls || ACurrent == nullptr || ACurrent->Locked()) {
        return ieNone;
    }
    // Comes before the Resizable test, so a layer that can be moved but not resized still answers
    // here.
    if (ACurrent->Movable() && !AMoveByDrag) {
        const TPoint c = ABox.ClientAreaBox.CenterPoint();
        // Used when there is no picture: a square of 50 screen pixels.
        TRect gadget(c.X - 25, c.Y - 25, c.X + 25, c.Y + 25);
        if (GadgetMoveLayerBmp != nullptr) {
            const double w = GadgetMoveLayerBmp->Width();
            const double h = GadgetMoveLayerBmp->Height();
            gadget = TRect(int(std::floor(c.X - w / 2)), int(std::floor(c.Y - h / 2)),
                           int(std::ceil(c.X + w / 2)), int(std::ceil(c.Y + h / 2)));
        }
        if (gadget.Contains(TPoint(x, y))) {
            return ieMove;
        }
    }
    if (!ACurrent->Resizable()) {
        return ieNone;
    }
    // The point turned back about the layer's centre, in sheet pixels.
    const TPoint C((ACurrent->Left() + ACurrent->Right()) / 2, (ACurrent->Top() + ACurrent->Bottom()) / 2);
    const int w = ACurrent->Width();
    const int h = ACurrent->Height();
    // Adding w after the subtraction keeps an odd size whole: width 5 about 10 gives 8 to 13,
    // where taking w / 2 on both sides would lose a pixel.
    const TRect R(C.X - w / 2, C.Y - h / 2, C.X - w / 2 + w, C.Y - h / 2 + h);
    const double a = DegToRadF(-ACurrent->Rotation());
    const double cosA = std::cos(a);
    const double sinA = std::sin(a);
    const int px = AMap.XScr2Bmp(x);
    const int py = AMap.YScr2Bmp(y);
    // Turning the pointer back lets the tests below use the upright rectangle and keeps the grip
    // names tied to the layer's own sides. With rotation 90, a pointer 40 above the centre becomes
    // one 40 to its right, on the layer's right side.
    const TPoint P(int(Round((px - C.X) * cosA + (py - C.Y) * sinA + C.X)),
                   int(Round((py - C.Y) * cosA - (px - C.X) * sinA + C.Y)));
    // A grip catches twice its drawn size, in sheet pixels.
    const double fx = 100.0 / AMap.ZoomX;
    const double fy = 100.0 / AMap.ZoomY;
    const int S = GripSize;
    // Unrotated at zoom 50 with GripSize 4, dx is 2 * 4 * 2 = 16 sheet pixels, or 8 on screen, to
    // each side. The sine terms mix in the other axis because the grip's extent turns along with
    // the pointer.
    const int dx = int(Trunc(2 * S * fx * std::abs(cosA) + 2 * S * fy * std::abs(sinA)));
    const int dy = int(Trunc(2 * S * fy * std::abs(cosA) + 2 * S * fx * std::abs(sinA)));
    const TPoint midY(0, (R.Top + R.Bottom) / 2);
    const TPoint midX((R.Left + R.Right) / 2, 0);
    const TPoint centres[8] = {{R.Left, R.Top},  {R.Right, R.Top},  {R.Right, R.Bottom}, {R.Left, R.Bottom},
                               {R.Left, midY.Y}, {R.Right, midY.Y}, {midX.X, R.Top},     {midX.X, R.Bottom}};
    // The corners come first, so on a small layer, where the areas overlap, a corner wins over a
    // side. The cast needs the enum values from ieTopLeft on to follow the order of centres.
    for (int i = 0; i < 8; ++i) {
        const TRect hit(centres[i].X - dx, centres[i].Y - dy, centres[i].X + dx, centres[i].Y + dy);
        if (hit.Contains(P)) {
            return TIEGrip(ieTopLeft + i);
        }
    }
    TRect band = R;
    band.Inflate(dx, dy);
    // Inside R none of the four tests holds and the search goes on. Beyond a corner, left and
    // right are asked before top and bottom.
    if (band.Contains(P)) {
        if (P.X < R.Left) {
            return ieLeftSide;
        }
        if (P.X >= R.Right) {
            return ieRightSide;
        }
        if (P.Y < R.Top) {
            return ieTopSide;
        }
        if (P.Y >= R.Bottom) {
            return ieBottomSide;
        }
    }
    TRect ring = R;
    ring.Inflate(2 * dx, 2 * dy);
    // The nearer part of the ring was already answered as a side, so turning starts beyond dx or
    // dy and ends at twice that. The inside of the layer gives no grip.
    if (!R.Contains(P) && ring.Contains(P)) {
        return ieRotation;
    }
    return ieNone;
}

// Tests the nine drawn squares in screen pixels, with no enlarged reach and no sides or ring.
// Unlike FindLayerGrip it asks neither whether the controls are shown nor whether the layer is
// locked, and it can return the rotation centre.
TIEGrip TLayerGrips::FindLayerGrip2(TLayer* ACurrent, const TLayerScreenBox& ABox, const TGripViewMap& AMap,
                                    int x, int y) const {
    if (ACurrent == nullptr || !ACurrent->Resizable()) {
        return ieNone;
    }
    const std::array<TRect, 9> coords = CalcLayerGripCoords(*ACurrent, ABox, AMap);
    for (int i = 0; i < 9; ++i) {
        if (coords[size_t(i)].Contains(TPoint(x, y))) {
            // Depends on the enum values 1 to 9 standing in the order of CalcLayerGripCoords.
            return TIEGrip(i + 1);
        }
    }
    return ieNone;
}

TIEGrip TLayerGrips::FindLayerGripDist(TLayer* ACurrent, const TLayerScreenBox& ABox,
                                       const TGripViewMap& AMap, int x, int y, double& ADistance) const {
    // The value left when there is no layer, larger than a distance on a screen.
    ADistance = 10000000;
    if (ACurrent == nullptr) {
        return ieNone;
    }
    const std::array<TRect, 9> coords = CalcLayerGripCoords(*ACurrent, ABox, AMap);
    TIEGrip result = ieNone;
    for (int i = 0; i < 9; ++i) {
        const TPoint c = coords[size_t(i)].CenterPoint();
        const double d = std::hypot(double(c.X - x), double(c.Y - y));
        // There is no limit of reach, so with a layer present a grip is returned however far off
        // the pointer is; the caller has to judge ADistance. On a tie the first grip stays.
        if (d < ADistance) {
            ADistance = d;
            result = TIEGrip(i + 1);
        }
    }
    return result;
}

// ---- Snapping and guide lines

bool FindGuideLineX(const TGuideSource& ASource, TLayer* ACurrent, int& x, int AThreshold) {
    return FindGuideLine(
        ASource, ACurrent, x, AThreshold, [](const TRect& r) { return r.Left; },
        [](const TRect& r) { return r.Right; }, [](TPage& p) { return p.Left(); },
        [](TPage& p) { return p.Right(); }, [](TPage& p) { return p.MarginLeft(); },
        [](TPage& p) { return p.MarginRight(); });
}

// The same rules with top as the low side and bottom as the high one.
bool FindGuideLineY(const TGuideSource& ASource, TLayer* ACurrent, int& y, int AThreshold) {
    return FindGuideLine(
        ASource, ACurrent, y, AThreshold, [](const TRect& r) { return r.Top; },
        [](const TRect& r) { return r.Bottom; }, [](TPage& p) { return p.Top(); },
        [](TPage& p) { return p.Bottom(); }, [](TPage& p) { return p.MarginTop(); },
        [](TPage& p) { return p.MarginBottom(); });
}

// Matching is by exact equality in sheet pixels, while the lines are drawn at the matching edges
// of the screen box, so both boxes must describe the same state of the layer. Each edge gets one
// line at most.
void DrawGuideLines(QPainter& APainter, const TGuideSource& ASource, TLayer& ACurrent,
                    const TRect& ACurrentClientAreaBox, int AClientWidth, int AClientHeight) {
    const TRect layer = ACurrent.BoundRect();
    const TRect& screen = ACurrentClientAreaBox;
    bool pendingLeft = true;
    bool pendingRight = true;
    bool pendingTop = true;
    bool pendingBottom = true;
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const auto anyPending = [&] { return pendingLeft || pendingRight || pendingTop || pendingBottom; };
    const auto compare = [&](const TRect& r) {
        const auto vertical = [&](bool& APending, int ALayerEdge, int AScreenEdge) {
            // Either side of r may match: a left edge lying on another box's right edge counts
            // too.
            if (APending && (ALayerEdge == r.Left || ALayerEdge == r.Right)) {
                APainter.drawLine(AScreenEdge, 0, AScreenEdge, AClientHeight);
                APending = false;
            }
        };
        const auto horizontal = [&](bool& APending, int ALayerEdge, int AScreenEdge) {
            if (APending && (ALayerEdge == r.Top || ALayerEdge == r.Bottom)) {
                APainter.drawLine(0, AScreenEdge, AClientWidth, AScreenEdge);
                APending = false;
            }
        };
        vertical(pendingLeft, layer.Left, screen.Left);
        vertical(pendingRight, layer.Right, screen.Right);
        horizontal(pendingTop, layer.Top, screen.Top);
        horizontal(pendingBottom, layer.Bottom, screen.Bottom);
    };
    QPen pen(ToQColor(kRed));
    pen.setWidth(1);
    APainter.setPen(pen);
    // The red comparisons run before the blue ones, and a matched edge is no longer pending, so an
    // edge that meets both a page and a layer shows red.
    compare(ASource.InnerBox);
    compare(ASource.BleedBox);
    if (ASource.Pages != nullptr) {
        for (TPage* page : *ASource.Pages) {
            if (!anyPending()) {
                break;
            }
            const TRect r = page->BoundRect();
            compare(r);
            compare(TRect(r.Left + page->MarginLeft(), r.Top + page->MarginTop(),
                          r.Right - page->MarginRight(), r.Bottom - page->MarginBottom()));
        }
    }
    pen.setColor(ToQColor(kBlue));
    APainter.setPen(pen);
    if (ASource.Layers != nullptr) {
        for (TLayer* other : *ASource.Layers) {
            if (!anyPending()) {
                break;
            }
            if (other != &ACurrent) {
                compare(other->BoundRect());
            }
        }
    }
    APainter.restore();
}

// Replaces the automatic lines and leaves the others in place, so repeated calls do not pile lines
// up.
void CalcAutoGideLines(TGuideLines& ALines, const TRect& ATrimBox, const TRect& ABleedBox,
                       int APixelsPerInch) {
    // Runs backwards because Delete moves the later lines down.
    for (int i = ALines.Count() - 1; i >= 0; --i) {
        if (ALines.Get(i)->Auto) {
            ALines.Delete(i);
        }
    }
    const auto side = [&](int ATrim, int ABleed, TGideLineOrientation AOrientation) {
        // A trim edge away from 0 gets a line on itself. At 0 the line sits on the bleed edge and
        // reaches back: bleed -30 gives extension 30 and, at 254 pixels per inch, a line from -60
        // to 30.
        if (ATrim != 0) {
            AddAutoLine(ALines, ATrim, 0, AOrientation, APixelsPerInch);
        } else {
            AddAutoLine(ALines, ABleed, ATrim - ABleed, AOrientation, APixelsPerInch);
        }
    };
    side(ATrimBox.Left, ABleedBox.Left, glVertical);
    side(ATrimBox.Top, ABleedBox.Top, glHorizontal);
    side(ATrimBox.Right, ABleedBox.Right, glVertical);
    side(ATrimBox.Bottom, ABleedBox.Bottom, glHorizontal);
}

// ---- The angle of a frame rotation

void DrawDelta(QPainter& APainter, const TDeltaInfo& AInfo) {
    const int e = int(Round(70 * std::cos(AInfo.PressAngle)));
    const int f = int(Round(-70 * std::sin(AInfo.PressAngle)));
    const int g = int(Round(70 * std::cos(AInfo.LastAngle)));
    const int h = int(Round(-70 * std::sin(AInfo.LastAngle)));
    // The pie gets its own image so that it can be laid over the sheet as one translucent piece.
    // Its centre is (32, 32), which the offset of 32 below puts on M.
    QImage pie(64, 64, QImage::Format_RGB32);
    pie.fill(Qt::white);
    {
        QPainter piePainter(&pie);
        piePainter.setPen(QPen(ToQColor(kBlue), 1));
        piePainter.setBrush(ToQColor(0xFF808080));
        DrawPie(piePainter, QRectF(2.5, 2.5, 59, 59), QPointF(32 + e, 32 + f), QPointF(32 + g, 32 + h));
    }
    const TPoint& M = AInfo.Center;
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, false);
    // Multiplying leaves the sheet unchanged under the white ground, so only the pie and its
    // outline darken it.
    APainter.setCompositionMode(QPainter::CompositionMode_Multiply);
    APainter.setOpacity(200 / 255.0);
    APainter.drawImage(M.X - 32, M.Y - 32, pie);
    // Opacity and mode are set back so that the two lines are drawn solid.
    APainter.setOpacity(1);
    APainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    APainter.setPen(QPen(ToQColor(kRed), 1));
    APainter.drawLine(M.X, M.Y, M.X + e, M.Y + f);
    APainter.drawLine(M.X, M.Y, M.X + g, M.Y + h);
    APainter.restore();
}

void DrawDeltaEx(QPainter& APainter, const TDeltaInfo& AInfo) {
    const TPoint& M = AInfo.Center;
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    APainter.setPen(QPen(ToQColor(kBlue), 1));
    APainter.drawLine(M.ToQPoint(), AInfo.PressPoint.ToQPoint());
    APainter.setPen(QPen(ToQColor(kRed), 1));
    APainter.drawLine(M.ToQPoint(), AInfo.PredictedPoint.ToQPoint());
    APainter.setBrush(ToQColor(0xFFFFFF00));
    // The pie runs counter-clockwise from the last point to the pressed one, the reverse of
    // DrawDelta. Its rectangle is 59 wide from M.X - 29.5, which centres it exactly on M, and its
    // outline takes the red pen set above.
    DrawPie(APainter, QRectF(M.X - 30 + 0.5, M.Y - 30 + 0.5, 59, 59), AInfo.LastPoint.ToQPoint(),
            AInfo.PressPoint.ToQPoint());
    APainter.restore();
}

}  // namespace brv
