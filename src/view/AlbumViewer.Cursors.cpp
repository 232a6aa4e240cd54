// The viewer's cursor pictures: 32 x 32, white shapes outlined in black, drawn from a few families (a
// double arrow at an angle, the four-way arrow, a turning arrow at an angle, a magnifier or cross with a
// sign, a hand, an eraser, a pen) and kept in one table by number.
#include "view/AlbumViewer.Cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QTransform>

#include <cmath>
#include <initializer_list>
#include <map>

namespace brv {

namespace {

constexpr int kSize = 32;
// The pivot of the turned shapes, and the hot spot of a picture that names no other.
constexpr QPointF kCentre(16, 16);

// The names of the numbers 1778.. and 2001.., in order (some names repeat).
const char* const kNames1778[] = {
    "ZOOMMENO", "ZOOMPIU", "CROCE", "GOMMA", "MANO", "PENNA", "CROCE1", "CROCE3", "MOVE2", "MOVEY",
    "MOVE1",    "MOVEX",   "MOVE",  "CROCE3+", "CROCE3-", "CROCE2", "CROCE2+", "CROCE2-", "CROCE2-", "1795",
    "1796",     "1797",    "1798",  "1799", "1800", "1801", "1802", "1803", "1803", "1805",
    "1806",     "1807",    "1808",  "ROT1", "ROT2", "ROT3", "ROT4"};
const char* const kNames2001[] = {"MOVETRIM", "MOVETRIM_PRESSED", "ROTATEIMAGE", "ROTATEIMAGELEFT",
                                  "ROTATEIMAGERIGHT", "MOVELAYER_PRESSED", "ROT0", "ROT45", "ROT90",
                                  "ROT135", "ROT180", "ROT225", "ROT270", "ROT315"};
// The counts come from the arrays, so a name added at the end widens the number range by itself.
// Position decides the number: 1811 is index 33, "ROT1", and an entry put in the middle would
// renumber the ones after it.
constexpr int kCount1778 = sizeof(kNames1778) / sizeof(kNames1778[0]);
constexpr int kCount2001 = sizeof(kNames2001) / sizeof(kNames2001[0]);

// One picture in the making. The pixmap is declared before the painter because members are
// destroyed in reverse order, and a painter must not outlive the device it draws on.
struct TPicture {
    QPixmap Pixmap{kSize, kSize};
    QPainter Painter;
    TPicture() {
        Pixmap.fill(Qt::transparent);
        Painter.begin(&Pixmap);
        Painter.setRenderHint(QPainter::Antialiasing);
        Painter.setPen(QPen(Qt::black, 1.2));
        Painter.setBrush(Qt::white);
    }
    // Ends the painter before the pixmap goes to the cursor, so nothing can be drawn after this
    // call. AHot is in picture coordinates and loses any fraction.
    QCursor Done(QPointF AHot = kCentre) {
        Painter.end();
        return QCursor(Pixmap, int(AHot.x()), int(AHot.y()));
    }
    // A shape drawn turned by ADegrees (counter-clockwise on screen) about the centre.
    void Draw(const QPainterPath& APath, double ADegrees = 0) {
        // The last call acts on the points first: centre to the origin, turn, back again. The
        // angle is negated because a positive turn in Qt runs clockwise on screen, where y grows
        // downwards. With 90, the point (29, 16) lands on (16, 3).
        QTransform t;
        t.translate(kCentre.x(), kCentre.y());
        t.rotate(-ADegrees);
        t.translate(-kCentre.x(), -kCentre.y());
        Painter.drawPath(t.map(APath));
    }
};

// The closed outline through the points.
QPainterPath Outline(std::initializer_list<QPointF> APoints) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(APoints)));
    path.closeSubpath();
    return path;
}

// An arrow head at the tip (x, y) pointing along +x when turned by 0.
QPainterPath Head(double x, double y, double ALength, double AWidth) {
    // AWidth is half the base: Head(25, 7, 6, 4) has its base from (19, 3) to (19, 11).
    return Outline({{x, y}, {x - ALength, y - AWidth}, {x - ALength, y + AWidth}});
}

// A horizontal double arrow across the centre.
QPainterPath DoubleArrow() {
    return Outline({{3, 16}, {9, 10}, {9, 14}, {23, 14}, {23, 10}, {29, 16}, {23, 22}, {23, 18}, {9, 18}, {9, 22}});
}

QCursor DoubleArrowCursor(double ADegrees) {
    TPicture p;
    p.Draw(DoubleArrow(), ADegrees);
    return p.Done();
}

QCursor FourWayCursor(bool APressed) {
    TPicture p;
    if (APressed) {
        p.Painter.setBrush(QColor(0x40, 0x40, 0x40));
    }
    // The union gives one outline; two arrows drawn over each other would show inner edges where
    // they cross.
    p.Draw(DoubleArrow().united(QTransform().translate(16, 16).rotate(90).translate(-16, -16).map(DoubleArrow())));
    return p.Done();
}

// A quarter arc with an arrow head at each end, its middle on the side ADegrees points to.
QCursor TurnCursor(double ADegrees) {
    TPicture p;
    QPainterPath arc;
    arc.arcMoveTo(QRectF(4, 4, 24, 24), -40);
    // Qt counts arc angles counter-clockwise from the right, so -40 with a span of 80 is centred
    // on the right side before the turn by ADegrees.
    arc.arcTo(QRectF(4, 4, 24, 24), -40, 80);
    QPen thick(Qt::black, 3.5);
    thick.setCapStyle(Qt::FlatCap);
    QTransform t;
    t.translate(16, 16);
    t.rotate(-ADegrees);
    t.translate(-16, -16);
    // Black 3.5 wide under white 1.5 leaves a black edge of 1 pixel on either side.
    p.Painter.strokePath(t.map(arc), thick);
    QPen thin(Qt::white, 1.5);
    thin.setCapStyle(Qt::FlatCap);
    p.Painter.strokePath(t.map(arc), thin);
    const double r = 12;
    for (int end : {-1, 1}) {
        // The divisor turns degrees into radians. For the end at 40 degrees the point is about
        // (25.2, 8.3); the sine is subtracted because y grows downwards.
        const double a = end * 40 / 57.29577951308232;
        const double x = 16 + r * std::cos(a);
        const double y = 16 - r * std::sin(a);
        QTransform h;
        h.translate(x, y);
        // At 40 degrees the circle's tangent runs at 130, so a head turned that far carries the
        // arc on; the other end mirrors it. The tip lies 5 beyond the arc's end and the head is 6
        // long, so its base overlaps the arc by 1.
        h.rotate(end > 0 ? -130 : 130);
        h.translate(-x, -y);
        p.Draw(h.map(Head(x + 5, y, 6, 4)), ADegrees);
    }
    return p.Done();
}

// A full turn arrow; ADirection -1 left, 1 right, 0 both ways.
QCursor RotateImageCursor(int ADirection) {
    TPicture p;
    QPen thick(Qt::black, 3.5);
    p.Painter.setBrush(Qt::NoBrush);
    p.Painter.setPen(thick);
    // QPainter takes sixteenths of a degree: from 30 through 300 to 330, which leaves a gap of 60
    // degrees on the right.
    p.Painter.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 300 * 16);
    p.Painter.setPen(QPen(Qt::white, 1.5));
    p.Painter.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 300 * 16);
    p.Painter.setPen(QPen(Qt::black, 1.2));
    p.Painter.setBrush(Qt::white);
    // 0 passes both this test and the next, which gives both heads.
    if (ADirection >= 0) {
        p.Painter.drawPath(Head(25, 7, 6, 4));
    }
    if (ADirection <= 0) {
        p.Painter.drawPath(QTransform().translate(25, 25).rotate(180).translate(-25, -25).map(Head(25, 25, 6, 4)));
    }
    return p.Done();
}

// A magnifier with a plus or a minus.
QCursor ZoomCursor(bool APlus) {
    TPicture p;
    p.Painter.setPen(QPen(Qt::black, 3));
    // The handle comes before the lens, whose white fill then covers the handle's inner end.
    p.Painter.drawLine(QPointF(18, 18), QPointF(28, 28));
    p.Painter.setPen(QPen(Qt::black, 1.2));
    p.Painter.drawEllipse(QRectF(2, 2, 18, 18));
    p.Painter.drawLine(QPointF(7, 11), QPointF(15, 11));
    if (APlus) {
        p.Painter.drawLine(QPointF(11, 7), QPointF(11, 15));
    }
    return p.Done(QPointF(11, 11));
}

// A thin cross; ASign '+' or '-' adds the sign at the bottom right, AGap leaves the middle open.
QCursor CrossCursor(char ASign, bool AGap, bool ABox) {
    TPicture p;
    const double g = AGap ? 3 : 0;
    // White 3 wide first, black 1 wide on top, so the cross shows on dark and light sheets alike.
    // The black pen stays set for the box and the sign below.
    for (QColor c : {QColor(Qt::white), QColor(Qt::black)}) {
        p.Painter.setPen(QPen(c, c == Qt::white ? 3 : 1));
        p.Painter.drawLine(QPointF(16, 2), QPointF(16, 16 - g));
        p.Painter.drawLine(QPointF(16, 16 + g), QPointF(16, 30));
        p.Painter.drawLine(QPointF(2, 16), QPointF(16 - g, 16));
        p.Painter.drawLine(QPointF(16 + g, 16), QPointF(30, 16));
    }
    if (ABox) {
        p.Painter.setBrush(Qt::NoBrush);
        p.Painter.drawRect(QRectF(19.5, 19.5, 8, 8));
    }
    if (ASign != 0) {
        p.Painter.drawLine(QPointF(21, 26), QPointF(29, 26));
        if (ASign == '+') {
            p.Painter.drawLine(QPointF(25, 22), QPointF(25, 30));
        }
    }
    return p.Done();
}

QCursor HandCursor(bool AClosed) {
    TPicture p;
    QPainterPath hand;
    hand.addRoundedRect(QRectF(8, 14, 17, 14), 5, 5);
    const int fingers = 4;
    for (int i = 0; i < fingers; ++i) {
        // The fingers start at 8.5, 12.5, 16.5 and 20.5. Open, the outer two begin 3 lower than
        // the middle ones; closed, they are stubs from 11 to 17 that still overlap the palm, which
        // begins at 14.
        const double x = 8.5 + i * 4;
        hand.addRoundedRect(QRectF(x, AClosed ? 11 : 4 + (i == 0 || i == 3 ? 3 : 0), 4, AClosed ? 6 : 14), 2, 2);
    }
    if (!AClosed) {
        hand.addRoundedRect(QRectF(3, 15, 8, 4), 2, 2);
    }
    // Merges the overlapping boxes, so that only the outer contour is stroked.
    p.Draw(hand.simplified());
    return p.Done();
}

QCursor EraserCursor() {
    TPicture p;
    QPainterPath eraser;
    eraser.addRect(QRectF(8, 10, 18, 10));
    p.Draw(eraser, 35);
    // The hot spot belongs to the finished picture and is not turned with the shape.
    return p.Done(QPointF(8, 24));
}

QCursor PenCursor() {
    TPicture p;
    p.Draw(Outline({{2, 30}, {6, 20}, {24, 2}, {30, 8}, {12, 26}}));
    return p.Done(QPointF(2, 30));
}

QCursor ArrowCursor() {
    return QCursor(Qt::ArrowCursor);
}

// Picks the family by name. A name that no test knows, such as "1795", ends as the plain arrow, so
// each registered number still gets a cursor.
QCursor MakeCursor(const QString& AName) {
    if (AName == u"ZOOMMENO" || AName == u"ZOOMPIU") {
        return ZoomCursor(AName == u"ZOOMPIU");
    }
    if (AName.startsWith(u"CROCE")) {
        // "CROCE3+" gives a plus, an open middle and the box; "CROCE2-" a minus and an open
        // middle; "CROCE1" the bare cross.
        const char sign = AName.endsWith(u'+') ? '+' : AName.endsWith(u'-') ? '-' : 0;
        return CrossCursor(sign, AName.startsWith(u"CROCE2") || AName.startsWith(u"CROCE3"),
                           AName.startsWith(u"CROCE3"));
    }
    if (AName == u"GOMMA") {
        return EraserCursor();
    }
    if (AName == u"MANO" || AName == u"MOVETRIM") {
        return HandCursor(false);
    }
    if (AName == u"MOVETRIM_PRESSED") {
        return HandCursor(true);
    }
    if (AName == u"PENNA") {
        return PenCursor();
    }
    // The resize arrows: horizontal, vertical and the two diagonals.
    if (AName == u"MOVEX") {
        return DoubleArrowCursor(0);
    }
    if (AName == u"MOVE1") {
        return DoubleArrowCursor(45);
    }
    if (AName == u"MOVEY") {
        return DoubleArrowCursor(90);
    }
    if (AName == u"MOVE2") {
        return DoubleArrowCursor(135);
    }
    if (AName == u"MOVE" || AName == u"MOVELAYER_PRESSED") {
        return FourWayCursor(AName == u"MOVELAYER_PRESSED");
    }
    // The three ROTATEIMAGE names must be tested before the "ROT" prefix below, which would match
    // them too and read their number as 0.
    if (AName == u"ROTATEIMAGE") {
        return RotateImageCursor(0);
    }
    if (AName == u"ROTATEIMAGELEFT") {
        return RotateImageCursor(-1);
    }
    if (AName == u"ROTATEIMAGERIGHT") {
        return RotateImageCursor(1);
    }
    // ROT1..ROT4: the quarters; ROT0..ROT315: the direction in degrees.
    if (AName.startsWith(u"ROT")) {
        const int n = AName.mid(3).toInt();
        // The length tells the two series apart: "ROT2" has four characters and gives 45 + 90 =
        // 135, while "ROT45" has five and stays 45. "ROT0" also has four, but its 0 is outside
        // 1..4 and stays 0.
        return TurnCursor(AName.size() == 4 && n >= 1 && n <= 4 ? 45 + (n - 1) * 90 : n);
    }
    return ArrowCursor();
}

// The one table, built on first use and empty until RegisterViewerCursors fills it.
std::map<int, QCursor>& Table() {
    static std::map<int, QCursor> table;
    return table;
}

}  // namespace

QString ViewerCursorName(int AId) {
    if (AId >= 1778 && AId < 1778 + kCount1778) {
        return QString::fromLatin1(kNames1778[AId - 1778]);
    }
    if (AId >= 2001 && AId < 2001 + kCount2001) {
        return QString::fromLatin1(kNames2001[AId - 2001]);
    }
    return {};
}

void RegisterViewerCursors() {
    std::map<int, QCursor>& table = Table();
    // A filled table is the only mark that the pictures are already drawn.
    if (!table.empty()) {
        return;
    }
    for (int i = 0; i < kCount1778; ++i) {
        table.emplace(1778 + i, MakeCursor(ViewerCursorName(1778 + i)));
    }
    for (int i = 0; i < kCount2001; ++i) {
        table.emplace(2001 + i, MakeCursor(ViewerCursorName(2001 + i)));
    }
}

// Only looks up and never draws, so before RegisterViewerCursors has run every number gives the
// arrow.
QCursor ViewerCursor(int AId) {
    const std::map<int, QCursor>& table = Table();
    const auto it = table.find(AId);
    return it != table.end() ? it->second : ArrowCursor();
}

}  // namespace brv
