// The main window's glyphs on the glyph sheet: every button's strip of four square states (normal, under
// the mouse, pressed, disabled), drawn as flat line pictures on a 24 x 24 grid and scaled to the strip.
#include "Artwork.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

namespace skinpack {

namespace {

using TDraw = std::function<void(QPainter&)>;

// Widths are in units of the painter's current coordinates, so a pen used inside a glyph grows and
// shrinks with the glyph's box. The round cap matters to callers that use drawPoint: it turns a
// single point into a round dot as wide as the pen.
QPen Pen(const QColor& AColor, double AWidth = 1.8) {
    return QPen(AColor, AWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Angles are in degrees, zero at three o'clock and positive counter-clockwise, as Qt counts them;
// a negative span runs clockwise. The path keeps its direction, which Turn and the "reset" glyph
// need to find the arc's ends with pointAtPercent.
QPainterPath Arc(double ACx, double ACy, double AR, double AStart, double ASpan) {
    QPainterPath path;
    // Moves to the arc's start first, because arcTo joins the current position to the arc with a
    // straight line, and a new path begins at (0, 0).
    path.arcMoveTo(ACx - AR, ACy - AR, 2 * AR, 2 * AR, AStart);
    path.arcTo(ACx - AR, ACy - AR, 2 * AR, 2 * AR, AStart, ASpan);
    return path;
}

// Draws the two barbs of an arrow head and no shaft. AFrom gives just the direction back along the
// shaft, its distance has no effect, but it must differ from ATip or there is no direction to turn
// from. Tip (12, 3) with AFrom (12, 10) gives an angle of 270, so the barbs lie at 305 and 235 and
// end near (14.6, 6.7) and (9.4, 6.7).
void Arrow(QPainter& p, QPointF ATip, QPointF AFrom) {
    const QLineF line(ATip, AFrom);
    QLineF a = line;
    // Setting the length and then the angle leaves the line's first point in place, so both barbs
    // stay fixed at the tip.
    a.setLength(4.5);
    a.setAngle(line.angle() + 35);
    QLineF b = line;
    b.setLength(4.5);
    b.setAngle(line.angle() - 35);
    p.drawLine(a);
    p.drawLine(b);
}

// The horizontal bar belongs to both forms: alone it reads as a minus, and APlus adds the upright
// that makes it a plus. The handle starts at (15, 15), about 7.1 from the lens centre, just
// outside the ring of radius 6.5.
void Magnifier(QPainter& p, bool APlus) {
    p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
    p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
    p.drawLine(QPointF(7, 10), QPointF(13, 10));
    if (APlus) {
        p.drawLine(QPointF(10, 7), QPointF(10, 13));
    }
}

// The hills and the sun's position are fractions of ABox, so the picture adapts to boxes of
// different shape, while the corner radius, the sun's size and the small insets stay fixed. For
// the box (3, 5, 18, 14) the hills start at (4, 17.5), peak near (9.8, 11.3) and the sun sits near
// (16.5, 8.9).
void Photo(QPainter& p, QRectF ABox) {
    p.drawRoundedRect(ABox, 1.5, 1.5);
    QPainterPath hills;
    hills.moveTo(ABox.left() + 1, ABox.bottom() - 1.5);
    hills.lineTo(ABox.left() + ABox.width() * 0.38, ABox.top() + ABox.height() * 0.45);
    hills.lineTo(ABox.left() + ABox.width() * 0.6, ABox.bottom() - ABox.height() * 0.3);
    hills.lineTo(ABox.left() + ABox.width() * 0.72, ABox.bottom() - ABox.height() * 0.45);
    hills.lineTo(ABox.right() - 1, ABox.bottom() - 1.5);
    p.drawPath(hills);
    p.drawEllipse(QPointF(ABox.right() - ABox.width() * 0.25, ABox.top() + ABox.height() * 0.28), 1.3, 1.3);
}

// AR is half the length of each bar, so the sign spans twice AR before the round caps add half a
// pen width at each end.
void Plus(QPainter& p, QPointF ACentre, double AR) {
    p.drawLine(ACentre - QPointF(AR, 0), ACentre + QPointF(AR, 0));
    p.drawLine(ACentre - QPointF(0, AR), ACentre + QPointF(0, AR));
}

// Shared by "move" and "move-layer". The second point of each Arrow call lies on the shaft towards
// the centre, which makes the heads point outwards.
void FourArrows(QPainter& p) {
    p.drawLine(QPointF(12, 3), QPointF(12, 21));
    p.drawLine(QPointF(3, 12), QPointF(21, 12));
    Arrow(p, QPointF(12, 3), QPointF(12, 10));
    Arrow(p, QPointF(12, 21), QPointF(12, 14));
    Arrow(p, QPointF(3, 12), QPointF(10, 12));
    Arrow(p, QPointF(21, 12), QPointF(14, 12));
}

void Trash(QPainter& p) {
    p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
    p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
    p.drawPolyline(QPolygonF({QPointF(6, 6.5), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6.5)}));
    p.drawLine(QPointF(10, 10), QPointF(10, 17));
    p.drawLine(QPointF(14, 10), QPointF(14, 17));
}

// Both forms leave a quarter of the circle open and are mirror images. Clockwise runs from 150 by
// -270 to -120 degrees, ending at the lower left near (8.5, 19.1); the other runs from 30 by 270
// to 300 degrees, ending at the lower right near (15.5, 19.1).
void Turn(QPainter& p, bool AClockwise) {
    const QPainterPath arc = Arc(12, 13, 7, AClockwise ? 150 : 30, AClockwise ? -270 : 270);
    p.drawPath(arc);
    const QPointF tip = arc.pointAtPercent(1);
    // A point a tenth of the way back along the arc stands in for the shaft, so the head follows
    // the curve; taking the arc's start instead would tilt it.
    const QPointF from = arc.pointAtPercent(0.9);
    Arrow(p, tip, from);
}

// AX is the left edge in both directions: the shape covers AX to AX + 8 across and 6 to 18 down.
// "first" thus puts its bar at 6 and the triangle at 9 to 17.
void Triangle(QPainter& p, bool ARight, double AX) {
    QPainterPath path;
    if (ARight) {
        path.moveTo(AX, 6);
        path.lineTo(AX + 8, 12);
        path.lineTo(AX, 18);
    } else {
        path.moveTo(AX + 8, 6);
        path.lineTo(AX, 12);
        path.lineTo(AX + 8, 18);
    }
    path.closeSubpath();
    // Fills with the pen's colour so that the solid shape follows the button state's colour. The
    // brush is cleared afterwards, as outline shapes drawn later in the same glyph would otherwise
    // be filled too.
    p.setBrush(p.pen().color());
    p.drawPath(path);
    p.setBrush(Qt::NoBrush);
}

// A glyph by its name.
const std::vector<std::pair<QString, TDraw>>& Glyphs() {
    // Built once, on the first call, and handed out by reference. The entries draw nothing until
    // called, and they count on DrawGlyph having set up the 24 x 24 grid, the state's pen and an
    // empty brush. Names must be unique, since the lookup stops at the first match.
    static const std::vector<std::pair<QString, TDraw>> glyphs = {
        {"new",
         [](QPainter& p) {
             // One stroke draws both the sheet and its folded corner: after closing the slanted
             // edge at (14, 3) it goes on through (14, 8) to (19, 8).
             p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(5, 3), QPointF(5, 21), QPointF(19, 21),
                                       QPointF(19, 8), QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
             Plus(p, QPointF(12, 14.5), 3.5);
         }},
        {"open",
         [](QPainter& p) {
             p.drawPolyline(QPolygonF({QPointF(3, 19), QPointF(3, 5), QPointF(9, 5), QPointF(11, 7.5),
                                       QPointF(19, 7.5), QPointF(19, 10)}));
             p.drawPolygon(QPolygonF({QPointF(3, 19), QPointF(6.5, 10.5), QPointF(21.5, 10.5), QPointF(18, 19)}));
         }},
        {"save",
         [](QPainter& p) {
             p.drawPolygon(QPolygonF({QPointF(4, 4), QPointF(17, 4), QPointF(20, 7), QPointF(20, 20),
                                      QPointF(4, 20)}));
             p.drawRect(QRectF(8, 4, 7, 5));
             p.drawRect(QRectF(7.5, 13, 9, 7));
         }},
        {"move", [](QPainter& p) { FourArrows(p); }},
        {"fit",
         [](QPainter& p) {
             // The two signs turn each corner's legs inwards. For (20, 4) with -1 and 1 the line
             // runs (20, 9), (20, 4), (15, 4).
             for (const auto& [corner, dx, dy] : {std::tuple{QPointF(4, 4), 1, 1}, std::tuple{QPointF(20, 4), -1, 1},
                                                  std::tuple{QPointF(4, 20), 1, -1}, std::tuple{QPointF(20, 20), -1, -1}}) {
                 p.drawPolyline(QPolygonF({corner + QPointF(0, 5 * dy), corner, corner + QPointF(5 * dx, 0)}));
             }
             p.drawRect(QRectF(8.5, 8.5, 7, 7));
         }},
        {"zoom-out", [](QPainter& p) { Magnifier(p, false); }},
        {"zoom-in", [](QPainter& p) { Magnifier(p, true); }},
        {"orientation",
         [](QPainter& p) {
             p.drawRoundedRect(QRectF(4, 3, 10, 15), 1.5, 1.5);
             p.drawRoundedRect(QRectF(9, 12, 12, 8), 1.5, 1.5);
             p.drawPath(Arc(17, 7, 4, 180, -90));
             Arrow(p, QPointF(21, 7), QPointF(20, 4.5));
         }},
        {"undo",
         [](QPainter& p) {
             // "redo" is this shape mirrored with x replaced by 24 - x, for instance 5 by 19 and
             // 22 by 2. A change to one needs the same change in the other to keep the pair
             // matched.
             QPainterPath path;
             path.moveTo(5, 10);
             path.lineTo(14, 10);
             path.cubicTo(22, 10, 22, 20, 14, 20);
             path.lineTo(9, 20);
             p.drawPath(path);
             p.drawPolyline(QPolygonF({QPointF(9, 5.5), QPointF(4.5, 10), QPointF(9, 14.5)}));
         }},
        {"redo",
         [](QPainter& p) {
             QPainterPath path;
             path.moveTo(19, 10);
             path.lineTo(10, 10);
             path.cubicTo(2, 10, 2, 20, 10, 20);
             path.lineTo(15, 20);
             p.drawPath(path);
             p.drawPolyline(QPolygonF({QPointF(15, 5.5), QPointF(19.5, 10), QPointF(15, 14.5)}));
         }},
        {"fullscreen",
         [](QPainter& p) {
             p.drawPolyline(QPolygonF({QPointF(4, 9), QPointF(4, 4), QPointF(9, 4)}));
             p.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(20, 4), QPointF(20, 9)}));
             p.drawPolyline(QPolygonF({QPointF(20, 15), QPointF(20, 20), QPointF(15, 20)}));
             p.drawPolyline(QPolygonF({QPointF(9, 20), QPointF(4, 20), QPointF(4, 15)}));
             p.drawLine(QPointF(4, 4), QPointF(9.5, 9.5));
             p.drawLine(QPointF(20, 20), QPointF(14.5, 14.5));
         }},
        {"preview",
         [](QPainter& p) {
             QPainterPath eye;
             // The lids are two curves mirrored about y = 12 that meet at the corners. A curve
             // does not reach its control points: with these at y = 5 the upper lid peaks at 6.75.
             eye.moveTo(2.5, 12);
             eye.cubicTo(7, 5, 17, 5, 21.5, 12);
             eye.cubicTo(17, 19, 7, 19, 2.5, 12);
             p.drawPath(eye);
             p.drawEllipse(QPointF(12, 12), 3, 3);
         }},
        {"disc",
         [](QPainter& p) {
             p.drawEllipse(QPointF(12, 12), 9, 9);
             p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
             p.drawPath(Arc(12, 12, 6, 100, 70));
         }},
        {"cart",
         [](QPainter& p) {
             p.drawPolyline(QPolygonF({QPointF(2.5, 4), QPointF(5.5, 4), QPointF(8, 15), QPointF(19, 15),
                                       QPointF(21, 8), QPointF(6.5, 8)}));
             p.drawEllipse(QPointF(9.5, 19), 1.6, 1.6);
             p.drawEllipse(QPointF(17.5, 19), 1.6, 1.6);
         }},
        {"wand",
         [](QPainter& p) {
             p.drawLine(QPointF(4, 20), QPointF(15, 9));
             Plus(p, QPointF(17, 6), 2.5);
             Plus(p, QPointF(7, 6), 1.5);
             Plus(p, QPointF(19, 15), 1.5);
         }},
        {"select",
         [](QPainter& p) {
             p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(6, 19), QPointF(10, 15), QPointF(13, 21),
                                      QPointF(15.5, 20), QPointF(12.5, 14), QPointF(18, 14)}));
         }},
        {"move-photo",
         [](QPainter& p) {
             Photo(p, QRectF(3, 5, 12, 10));
             p.drawLine(QPointF(13, 18), QPointF(21, 18));
             p.drawLine(QPointF(17, 14), QPointF(17, 22));
             Arrow(p, QPointF(21, 18), QPointF(18, 18));
             Arrow(p, QPointF(17, 14), QPointF(17, 17));
         }},
        {"info",
         [](QPainter& p) {
             p.drawEllipse(QRectF(3, 3, 18, 18));
             p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
             p.save();
             // A point is drawn as large as the pen is wide, so the dot needs a thicker pen; it
             // takes the current colour to keep the button's state. This width is in grid units
             // and scales with the glyph, unlike the line width that DrawGlyph evens out.
             p.setPen(Pen(p.pen().color(), 2.6));
             p.drawPoint(QPointF(12, 7.8));
             p.restore();
         }},
        {"turn-left", [](QPainter& p) { Turn(p, false); }},
        {"turn-right", [](QPainter& p) { Turn(p, true); }},
        {"free-turn",
         [](QPainter& p) {
             Turn(p, true);
             p.save();
             p.setPen(Pen(p.pen().color(), 2.8));
             // Sits at the centre of the arc that Turn draws, so the two must move together.
             p.drawPoint(QPointF(12, 13));
             p.restore();
         }},
        {"background",
         [](QPainter& p) {
             p.drawRect(QRectF(7, 3, 14, 11));
             Photo(p, QRectF(3, 9, 14, 11));
         }},
        {"colour",
         [](QPainter& p) {
             QPainterPath drop;
             drop.moveTo(12, 3);
             drop.cubicTo(16, 9, 19, 12, 19, 15);
             // The control points at y = 23 pull the bottom of the drop down to 21, which keeps it
             // inside the grid.
             drop.cubicTo(19, 23, 5, 23, 5, 15);
             drop.cubicTo(5, 12, 8, 9, 12, 3);
             p.drawPath(drop);
             p.drawPath(Arc(12, 15, 4, 200, 70));
         }},
        {"trash", [](QPainter& p) { Trash(p); }},
        {"move-layer",
         [](QPainter& p) {
             p.drawRect(QRectF(7, 7, 10, 10));
             FourArrows(p);
         }},
        {"new-photo",
         [](QPainter& p) {
             Photo(p, QRectF(3, 5, 14, 11));
             Plus(p, QPointF(18, 18), 3.5);
         }},
        {"new-text",
         [](QPainter& p) {
             p.drawLine(QPointF(4, 5), QPointF(14, 5));
             p.drawLine(QPointF(9, 5), QPointF(9, 17));
             Plus(p, QPointF(18, 18), 3.5);
         }},
        {"mask",
         [](QPainter& p) {
             QPainterPath heart;
             heart.moveTo(12, 20);
             // The left half is followed by its mirror image about x = 12; the halves meet at the
             // notch (12, 8.5) and the point (12, 20).
             heart.cubicTo(2, 13, 3, 5, 8, 5);
             heart.cubicTo(10.5, 5, 12, 7, 12, 8.5);
             heart.cubicTo(12, 7, 13.5, 5, 16, 5);
             heart.cubicTo(21, 5, 22, 13, 12, 20);
             p.drawPath(heart);
         }},
        {"photo-in",
         [](QPainter& p) {
             p.drawRect(QRectF(3, 3, 18, 18));
             Magnifier(p, true);
         }},
        {"photo-out",
         [](QPainter& p) {
             p.drawRect(QRectF(3, 3, 18, 18));
             Magnifier(p, false);
         }},
        {"border",
         [](QPainter& p) {
             p.drawRect(QRectF(3.5, 3.5, 17, 17));
             p.save();
             // The inner frame gets a finer line than the outer one; save and restore keep the
             // thin pen from reaching anything drawn after it.
             p.setPen(Pen(p.pen().color(), 1.0));
             p.drawRect(QRectF(7.5, 7.5, 9, 9));
             p.restore();
         }},
        {"reset",
         [](QPainter& p) {
             const QPainterPath arc = Arc(12, 12, 7.5, 120, 280);
             p.drawPath(arc);
             // The head sits at the arc's start, not its end. The arc is laid out
             // counter-clockwise from 120 degrees, so an arrow at its start points clockwise.
             Arrow(p, arc.pointAtPercent(0), arc.pointAtPercent(0.1));
             p.drawEllipse(QPointF(12, 12), 1.2, 1.2);
         }},
        {"fill",
         [](QPainter& p) {
             p.drawRect(QRectF(3.5, 3.5, 17, 17));
             p.drawLine(QPointF(7, 7), QPointF(17, 17));
             Arrow(p, QPointF(7, 7), QPointF(10, 10));
             Arrow(p, QPointF(17, 17), QPointF(14, 14));
         }},
        {"fit-photo",
         [](QPainter& p) {
             p.drawRect(QRectF(3.5, 3.5, 17, 17));
             Photo(p, QRectF(7, 8, 10, 8));
         }},
        {"plus", [](QPainter& p) { Plus(p, QPointF(12, 12), 7); }},
        {"minus", [](QPainter& p) { p.drawLine(QPointF(5, 12), QPointF(19, 12)); }},
        {"first",
         [](QPainter& p) {
             p.drawLine(QPointF(6, 6), QPointF(6, 18));
             Triangle(p, false, 9);
         }},
        {"previous", [](QPainter& p) { Triangle(p, false, 8); }},
        {"next", [](QPainter& p) { Triangle(p, true, 8); }},
        {"last",
         [](QPainter& p) {
             Triangle(p, true, 7);
             p.drawLine(QPointF(18, 6), QPointF(18, 18));
         }},
        {"up", [](QPainter& p) { p.drawPolyline(QPolygonF({QPointF(6, 15), QPointF(12, 9), QPointF(18, 15)})); }},
        {"down", [](QPainter& p) { p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(12, 15), QPointF(18, 9)})); }},
        {"options",
         [](QPainter& p) {
             for (double y : {6.0, 12.0, 18.0}) {
                 p.drawLine(QPointF(4, y), QPointF(20, y));
             }
             // The knobs are filled so that the rails do not show through them, which is why the
             // rails are drawn first. In the pressed state the pen is white as well, and the knobs
             // become solid white. DrawGlyph's restore takes the brush away again.
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(15, 6), 2.2, 2.2);
             p.drawEllipse(QPointF(8, 12), 2.2, 2.2);
             p.drawEllipse(QPointF(13, 18), 2.2, 2.2);
         }},
        {"document",
         [](QPainter& p) {
             p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(5, 3), QPointF(5, 21), QPointF(19, 21),
                                       QPointF(19, 8), QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
             p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
             p.drawLine(QPointF(8.5, 15), QPointF(15.5, 15));
             p.drawLine(QPointF(8.5, 18), QPointF(13, 18));
         }},
        {"photo", [](QPainter& p) { Photo(p, QRectF(3, 5, 18, 14)); }},
        {"book",
         [](QPainter& p) {
             QPainterPath book;
             book.moveTo(12, 6);
             book.cubicTo(9, 4.5, 6, 4.5, 3, 5.5);
             book.lineTo(3, 18.5);
             book.cubicTo(6, 17.5, 9, 17.5, 12, 19);
             book.cubicTo(15, 17.5, 18, 17.5, 21, 18.5);
             book.lineTo(21, 5.5);
             book.cubicTo(18, 4.5, 15, 4.5, 12, 6);
             // The outline is already back at (12, 6) here; this last stroke adds the spine.
             book.lineTo(12, 19);
             p.drawPath(book);
         }},
        {"layouts",
         [](QPainter& p) {
             p.drawRect(QRectF(3.5, 4, 17, 16));
             p.drawLine(QPointF(11, 4), QPointF(11, 20));
             p.drawLine(QPointF(11, 12), QPointF(20.5, 12));
         }},
        {"clipart",
         [](QPainter& p) {
             QPolygonF star;
             // Ten corners, 36 degrees apart, alternate between radius 9 and 4 to make five
             // points. Since y grows downwards, -90 degrees is the top: corner 0 is (12, 3.5) and
             // corner 1, at -54 degrees, is near (14.4, 9.3).
             for (int i = 0; i < 10; ++i) {
                 const double r = i % 2 == 0 ? 9 : 4;
                 const double a = (-90 + 36 * i) * M_PI / 180;
                 star << QPointF(12 + r * std::cos(a), 12.5 + r * std::sin(a));
             }
             p.drawPolygon(star);
         }},
        {"map",
         [](QPainter& p) {
             QPainterPath pin;
             pin.moveTo(12, 21);
             pin.cubicTo(6, 14, 5, 11, 5, 9);
             pin.cubicTo(5, 1.5, 19, 1.5, 19, 9);
             pin.cubicTo(19, 11, 18, 14, 12, 21);
             p.drawPath(pin);
             p.drawEllipse(QPointF(12, 9), 2.5, 2.5);
         }},
        {"paper",
         [](QPainter& p) {
             p.drawRect(QRectF(6, 3, 12, 18));
             p.drawLine(QPointF(3, 3), QPointF(3, 21));
             p.drawLine(QPointF(2, 3), QPointF(4, 3));
             p.drawLine(QPointF(2, 21), QPointF(4, 21));
         }},
        {"palette",
         [](QPainter& p) {
             QPainterPath palette;
             palette.moveTo(12, 3);
             palette.cubicTo(3, 3, 2, 14, 6, 18);
             palette.cubicTo(9, 21, 12, 21, 13, 18);
             palette.cubicTo(14, 15, 17, 16, 19, 15);
             palette.cubicTo(23, 12, 20, 3, 12, 3);
             p.drawPath(palette);
             for (const QPointF& dot : {QPointF(8, 9), QPointF(12, 7), QPointF(16, 9)}) {
                 p.drawEllipse(dot, 1.2, 1.2);
             }
         }},
        {"frame",
         [](QPainter& p) {
             p.drawRect(QRectF(3, 3, 18, 18));
             p.drawRect(QRectF(7, 7, 10, 10));
             p.drawLine(QPointF(3, 3), QPointF(7, 7));
             p.drawLine(QPointF(21, 3), QPointF(17, 7));
             p.drawLine(QPointF(3, 21), QPointF(7, 17));
             p.drawLine(QPointF(21, 21), QPointF(17, 17));
         }},
        {"transform",
         [](QPainter& p) {
             p.drawRect(QRectF(3, 4, 8, 11));
             p.drawRect(QRectF(13, 9, 8, 11));
             p.drawLine(QPointF(6, 18), QPointF(10, 18));
             Arrow(p, QPointF(10, 18), QPointF(7, 18));
         }},
        {"fold",
         [](QPainter& p) {
             p.drawPolygon(QPolygonF({QPointF(3, 5), QPointF(9, 3), QPointF(15, 5), QPointF(21, 3),
                                      QPointF(21, 19), QPointF(15, 21), QPointF(9, 19), QPointF(3, 21)}));
             // The fold lines join the upper and lower corners of the zigzag at x = 9 and x = 15,
             // so they have to follow any change to the outline.
             p.drawLine(QPointF(9, 3), QPointF(9, 19));
             p.drawLine(QPointF(15, 5), QPointF(15, 21));
         }},
    };
    return glyphs;
}

// Looks the name up by a linear search and maps the 24 x 24 grid onto ABox. An unknown name draws
// nothing and reports nothing. Save and restore enclose the drawing, so a glyph may change pen,
// brush or transform without touching the next one.
void DrawGlyph(QPainter& p, const QString& AName, QRectF ABox, const QColor& AColor) {
    for (const auto& [name, draw] : Glyphs()) {
        if (name == AName) {
            p.save();
            // The move comes before the scaling; the other way round, the box's position would be
            // scaled as well.
            p.translate(ABox.topLeft());
            p.scale(ABox.width() / 24.0, ABox.height() / 24.0);
            // Divides the scale back out so that lines come out 1.8 pixels wide from a 16 pixel
            // box upwards: a box of 46.08 gets a pen of about 0.94 units, scaled by 1.92. Below 16
            // the pen stays at 2.7 units and lines thin with the glyph, to about 1.7 pixels in a
            // box of 15.12.
            p.setPen(Pen(AColor, 1.8 * 24.0 / std::max(16.0, ABox.width())));
            p.setBrush(Qt::NoBrush);
            draw(p);
            p.restore();
            return;
        }
    }
}

// A strip at (ALeft, ATop), AWidth x AHeight: as many square states of AHeight as fit, up to four.
void Strip(QPainter& p, const QString& AName, int ALeft, int ATop, int AWidth, int AHeight) {
    const int side = std::min(AWidth, AHeight);
    const QColor disabled(0xB8, 0xC0, 0xCC);
    // The cap is needed besides the width test: in a strip of 104 x 25 a fifth cell would start at
    // 100, still inside. In a strip of 64 x 22 the width ends the loop after three cells, as a
    // fourth would start at 66, so "up" and "down" get no disabled state.
    for (int state = 0; state < 4 && state * side < AWidth; ++state) {
        const QRectF cell(ALeft + state * side, ATop, side, side);
        // Small cells give up less room to the margin so the glyph stays readable. A side of 26
        // leaves a box of 18.72, while a side of 23 leaves a slightly larger one of 19.32.
        const double inset = side >= 26 ? side * 0.14 : side * 0.08;
        const QRectF box = cell.adjusted(inset, inset, -inset, -inset);
        QColor colour = Ink;
        if (state == 1) {
            colour = Accent;
        } else if (state == 2) {
            // The pressed state is a filled accent plate with the glyph in white on top, so the
            // plate has to be drawn first. The pen and brush set here stay on the painter; the
            // following cell is not affected because DrawGlyph sets its own.
            p.setPen(Qt::NoPen);
            p.setBrush(Accent);
            p.drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), side * 0.18, side * 0.18);
            colour = Qt::white;
        } else if (state == 3) {
            colour = disabled;
        }
        DrawGlyph(p, AName, box, colour);
    }
}

}  // namespace

// Works in the sheet's pixel coordinates, so the painter must arrive without a scale or offset of
// its own. The strips reach as far as x = 628 and y = 569, and a smaller sheet would cut some off.
// The painter keeps the antialiasing and the last pen and brush set here.
void DrawWindowGlyphs(QPainter& APainter) {
    // One strip: a glyph name, which must match an entry of Glyphs() exactly or the place stays
    // empty, and its rectangle in pixels. Width and height decide the cell size and the number of
    // states in Strip.
    struct TPlace {
        const char* Glyph;
        int Left, Top, Width, Height;
    };
    // A glyph may appear several times at different sizes, as "trash" does with cells of 32 and
    // 27, because it is drawn afresh for each place. These rectangles must stay clear of each
    // other and of the areas GlyphSheet reserves for the other glyphs, as later drawing lands on
    // top of earlier.
    static const TPlace places[] = {
        // The tool bar.
        {"new", 0, 0, 104, 26}, {"open", 0, 30, 104, 26}, {"save", 0, 60, 104, 26}, {"move", 0, 90, 104, 26},
        {"fit", 0, 120, 104, 26}, {"zoom-out", 0, 150, 104, 26}, {"zoom-in", 0, 180, 104, 26},
        {"orientation", 0, 210, 104, 26}, {"undo", 0, 240, 104, 26}, {"redo", 0, 270, 104, 26},
        {"fullscreen", 0, 374, 104, 26}, {"preview", 120, 0, 104, 25}, {"disc", 120, 30, 104, 25},
        {"cart", 120, 60, 104, 25}, {"wand", 120, 90, 104, 25},
        // The tools panel.
        {"select", 360, 0, 128, 32}, {"move-photo", 360, 40, 128, 32}, {"info", 360, 80, 128, 32},
        {"turn-left", 360, 120, 128, 32}, {"turn-right", 360, 160, 128, 32}, {"free-turn", 360, 200, 128, 32},
        {"background", 360, 240, 128, 32}, {"colour", 360, 280, 128, 32}, {"trash", 360, 320, 128, 32},
        {"move-layer", 500, 0, 128, 32}, {"new-photo", 500, 40, 128, 32}, {"new-text", 500, 80, 128, 32},
        {"mask", 500, 120, 128, 32}, {"photo-in", 500, 160, 128, 32}, {"photo-out", 500, 200, 128, 32},
        {"border", 500, 240, 128, 32}, {"reset", 500, 280, 128, 32}, {"fill", 0, 503, 128, 32},
        {"fit-photo", 0, 537, 128, 32},
        // The pages panels and the navigator.
        {"plus", 0, 402, 92, 23}, {"minus", 0, 427, 92, 23}, {"first", 120, 150, 92, 23},
        {"previous", 120, 180, 92, 23}, {"next", 120, 210, 92, 23}, {"last", 120, 240, 92, 23},
        {"trash", 120, 270, 92, 27}, {"up", 240, 303, 64, 22}, {"down", 240, 327, 64, 22},
        {"options", 120, 355, 92, 23}, {"document", 360, 362, 256, 64},
        // The side bars' zoom buttons and tabs.
        {"minus", 0, 334, 72, 18}, {"plus", 0, 354, 72, 18},
        {"photo", 240, 0, 92, 23}, {"book", 240, 30, 88, 22}, {"layouts", 240, 60, 92, 23},
        {"background", 240, 90, 92, 23}, {"clipart", 240, 120, 92, 23}, {"mask", 240, 150, 92, 23},
        {"map", 240, 180, 92, 23}, {"paper", 240, 210, 88, 22}, {"palette", 240, 240, 88, 22},
        {"frame", 0, 303, 88, 22}, {"transform", 120, 404, 88, 22}, {"fold", 120, 428, 88, 22},
        {"options", 120, 452, 88, 22},
    };
    APainter.setRenderHint(QPainter::Antialiasing);
    for (const TPlace& place : places) {
        Strip(APainter, QString::fromLatin1(place.Glyph), place.Left, place.Top, place.Width, place.Height);
    }
}

}  // namespace skinpack
