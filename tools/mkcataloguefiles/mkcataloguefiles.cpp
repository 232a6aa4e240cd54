// mkcataloguefiles <install folder>
//
// Writes the demo catalogue's files that are drawn or built rather than kept as sources: every picture the
// catalogue names under "Assistant\" (its name says what it shows: "Assistant\Productos\fotolibro-2.jpg" is
// the second picture of a photo book), the pictures of the wizard's own forms under "Resources\Assistant",
// and the template project of every product whose row names one (one page per sheet; one photo box over the
// bleed for a product of a single page). It reads the catalogue database Brevane.db of the folder, which
// must be written first.
#include "catalog/EntityRegistry.h"
#include "catalog/Products.h"
#include "catalog/SQLite.h"
#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.ProductTemplate.h"
#include "platform/richtext/PrivateFonts.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using namespace brv;

// ---------------------------------------------------------------------------------------------------------
// Drawing helpers

// A photograph stand-in: a landscape with sky, sun, hills and water in colours picked by AHue.
void Landscape(QPainter& APainter, const QRectF& ARect, int AHue) {
    // The colours and the sun need a pen, brush and clip of their own. The save here and the
    // restore at the end give the caller its painter back unchanged, which the drawings that call
    // this twice or go on drawing afterwards rely on.
    APainter.save();
    // The sun sits at 72% of the width with a radius taken from the height, so in a box narrower
    // than about 0.43 of its height it would stick out at the right. The clip cuts it at the
    // photo's edge.
    APainter.setClipRect(ARect);
    QLinearGradient sky(ARect.topLeft(), ARect.bottomLeft());
    // QColor takes hues from 0 to 359, so each sum is wrapped: a hue of 330 gives (330 + 200) %
    // 360 = 170 for the top of the sky. Callers may pass any hue from 0 up.
    sky.setColorAt(0, QColor::fromHsv((AHue + 200) % 360, 90, 250));
    sky.setColorAt(0.6, QColor::fromHsv((AHue + 30) % 360, 60, 255));
    APainter.fillRect(ARect, sky);
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(QColor::fromHsv((AHue + 40) % 360, 120, 255));
    const double r = ARect.height() * 0.12;
    APainter.drawEllipse(QPointF(ARect.left() + ARect.width() * 0.72, ARect.top() + ARect.height() * 0.3), r, r);
    // Three hill ranges from back to front, with base lines at 55%, 67% and 79% of the height.
    // Later ones cover earlier ones and are darker and stronger in colour (values 170, 135, 100),
    // which gives the depth.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hill;
        const double base = ARect.top() + ARect.height() * (0.55 + 0.12 * layer);
        hill.moveTo(ARect.left(), ARect.bottom());
        hill.lineTo(ARect.left(), base);
        // Nine points, i = 0 to 8, so that the last lies exactly on the right edge. The sine
        // swings 8% of the height around the base, and its phase comes from the layer and the hue:
        // equal hues give the same ridge on every run, different hues another one.
        for (int i = 0; i <= 8; ++i) {
            const double x = ARect.left() + ARect.width() * i / 8.0;
            const double y = base - ARect.height() * 0.08 * std::sin(i * 1.3 + layer * 2 + AHue * 0.05);
            hill.lineTo(x, y);
        }
        // The path ends at the bottom right corner and began at the bottom left. Filling closes it
        // along the bottom edge, so no closing line is needed.
        hill.lineTo(ARect.right(), ARect.bottom());
        APainter.setBrush(QColor::fromHsv((AHue + 90 + layer * 15) % 360, 110 + layer * 30, 170 - layer * 35));
        APainter.drawPath(hill);
    }
    APainter.restore();
}

// Paints the whole rectangle with opaque colours when given opaque ones, and leaves pen and brush
// as they are. Most drawings below start with it, and the catalogue pictures depend on such a full
// first coat, because their images begin with undefined pixels.
void Backdrop(QPainter& APainter, const QRectF& ARect, const QColor& ATop, const QColor& ABottom) {
    QLinearGradient gradient(ARect.topLeft(), ARect.bottomLeft());
    gradient.setColorAt(0, ATop);
    gradient.setColorAt(1, ABottom);
    APainter.fillRect(ARect, gradient);
}

// Builds a soft shadow from six stacked rounded rectangles of almost transparent black. It must be
// drawn before the object it belongs to, since it also darkens the area under the object. Its
// reach is in pixels and does not grow with the picture.
void Shadow(QPainter& APainter, const QRectF& ARect) {
    APainter.save();
    APainter.setPen(Qt::NoPen);
    // From the largest to the smallest. Where all six overlap their alpha of 10 adds up to about
    // 21% black; towards the rim fewer overlap, so it fades. The shift of 4 pixels moves the
    // shadow down: at i = 6 it reaches 2 pixels above the object, 10 below and 6 to each side.
    for (int i = 6; i > 0; --i) {
        APainter.setBrush(QColor(0, 0, 0, 10));
        APainter.drawRoundedRect(ARect.adjusted(-i, -i + 4, i, i + 4), i, i);
    }
    APainter.restore();
}

// A framed photo (a print, a page) with a white border.
void Print(QPainter& APainter, const QRectF& ARect, int AHue, double ABorder) {
    // The order is shadow, paper, photo. With a border of 0, as the puzzle uses, the photo covers
    // the paper completely.
    Shadow(APainter, ARect);
    APainter.fillRect(ARect, Qt::white);
    Landscape(APainter, ARect.adjusted(ABorder, ABorder, -ABorder, -ABorder), AHue);
}

// ---------------------------------------------------------------------------------------------------------
// What a picture's name shows

void Photobook(QPainter& P, const QRectF& R, int AVariant) {
    Backdrop(P, R, QColor(246, 241, 235), QColor(222, 212, 200));
    // Two pages meet at the centre of the picture, so the open book is 2 * w wide. Variant 4 has
    // pages 1.4 times as wide as high, the others square ones.
    const double h = R.height() * 0.62;
    const double w = h * (AVariant == 4 ? 1.4 : 1.0);
    const QRectF left(R.center().x() - w, R.center().y() - h / 2, w, h);
    const QRectF right(R.center().x(), left.top(), w, h);
    Shadow(P, left.united(right));
    P.fillRect(left.united(right), Qt::white);
    // The left photo leaves the lower 30% of its page white, the right one fills its page up to
    // the 8% margin. Hues follow the variant, so that numbered pictures of the same product
    // differ: variant 2 gets 40 and 180.
    Landscape(P, left.adjusted(w * 0.08, h * 0.08, -w * 0.08, -h * 0.3), 20 * AVariant);
    Landscape(P, right.adjusted(w * 0.08, h * 0.08, -w * 0.08, -h * 0.08), 20 * AVariant + 140);
    P.setPen(QPen(QColor(0, 0, 0, 40), 2));
    P.drawLine(QPointF(R.center().x(), left.top()), QPointF(R.center().x(), left.bottom()));
    // Variant 5 adds a brown outline 8 pixels outside the pages. drawRect also fills with the
    // current brush, so this works because nothing before it leaves a brush set on the painter; a
    // filled shape added above would need its brush cleared.
    if (AVariant == 5) {
        P.setPen(QPen(QColor(120, 80, 60), 6));
        P.drawRect(left.united(right).adjusted(-8, -8, 8, 8));
    }
}

// Fans three prints out around the centre of the picture. Variant 2 makes them panoramic, 2.5 to
// 1, the others 3 to 2.
void Prints(QPainter& P, const QRectF& R, int AVariant) {
    Backdrop(P, R, QColor(235, 242, 248), QColor(205, 218, 230));
    const double h = R.height() * 0.5;
    const double w = h * (AVariant == 2 ? 2.5 : 1.5);
    for (int i = 0; i < 3; ++i) {
        P.save();
        // The origin moves to the centre first, so the rotation turns around it and the print's
        // rectangle is given from -w / 2 to w / 2. The angles are -12, -2 and 8 degrees; without
        // the save and restore per print they would add up.
        P.translate(R.center());
        P.rotate(-12 + i * 10);
        Print(P, QRectF(-w / 2, -h / 2, w, h), 40 + i * 70, h * 0.05);
        P.restore();
    }
}

// The days of a month: five rows of seven boxes.
void MonthGrid(QPainter& P, const QRectF& AGrid) {
    // Boxes are 2 pixels smaller than their share of the grid, which leaves the gap between days.
    // They stay outlines as long as the caller has no brush set.
    P.setPen(QPen(QColor(150, 150, 150), 1));
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 7; ++column) {
            P.drawRect(QRectF(AGrid.left() + AGrid.width() * column / 7,
                              AGrid.top() + AGrid.height() * row / 5, AGrid.width() / 7 - 2,
                              AGrid.height() / 5 - 2));
        }
    }
}

// Draws a desk calendar (wide, photo left and month right) or a wall calendar (upright, photo
// above the month). It paints its own backdrop over the rectangle it is given, so a caller cannot
// keep a background of its own inside that rectangle.
void Calendar(QPainter& P, const QRectF& R, bool ADesk) {
    Backdrop(P, R, QColor(240, 240, 236), QColor(214, 214, 206));
    const double h = R.height() * (ADesk ? 0.5 : 0.8);
    const double w = ADesk ? h * 2.1 : h * 0.7;
    const QRectF sheet(R.center().x() - w / 2, R.center().y() - h / 2, w, h);
    Shadow(P, sheet);
    P.fillRect(sheet, Qt::white);
    // The shares of the sheet are chosen so that photo and month do not touch: on the desk sheet
    // the photo ends at 49% of the width and the grid begins at 54%; on the wall sheet the photo
    // ends at 55% of the height and the grid begins at 62%.
    const QRectF photo = ADesk ? QRectF(sheet.left() + w * 0.04, sheet.top() + h * 0.08, w * 0.45, h * 0.84)
                               : QRectF(sheet.left() + w * 0.06, sheet.top() + h * 0.05, w * 0.88, h * 0.5);
    Landscape(P, photo, 300);
    const QRectF grid = ADesk ? QRectF(sheet.left() + w * 0.54, sheet.top() + h * 0.2, w * 0.42, h * 0.7)
                              : QRectF(sheet.left() + w * 0.08, sheet.top() + h * 0.62, w * 0.84, h * 0.32);
    MonthGrid(P, grid);
    P.setPen(QPen(QColor(90, 90, 90), 4));
    // Eleven binding rings at the twelfths of the width, leaving out both corners. The strokes
    // cross the sheet's top edge by 6 pixels each way.
    for (int i = 1; i < 12; ++i) {
        const double x = sheet.left() + w * i / 12;
        P.drawLine(QPointF(x, sheet.top() - 6), QPointF(x, sheet.top() + 6));
    }
}

// Draws a mug with a photo around it. It leaves the pen off and a white brush on the painter, so a
// drawing added after it on the same painter has to set its own.
void Mug(QPainter& P, const QRectF& R) {
    Backdrop(P, R, QColor(250, 236, 226), QColor(228, 200, 182));
    const double h = R.height() * 0.6;
    const double w = h * 0.9;
    const QRectF body(R.center().x() - w / 2, R.center().y() - h / 2, w, h);
    P.setPen(QPen(QColor(220, 220, 220), h * 0.09));
    P.setBrush(Qt::NoBrush);
    // The handle is a whole ring drawn before the body. It starts 12% of the width inside the
    // body, which then hides that part, and 33% sticks out at the right.
    P.drawEllipse(QRectF(body.right() - w * 0.12, body.top() + h * 0.2, w * 0.45, h * 0.5));
    Shadow(P, body);
    P.setPen(Qt::NoPen);
    P.setBrush(Qt::white);
    P.drawRoundedRect(body, w * 0.06, w * 0.06);
    Landscape(P, body.adjusted(w * 0.08, h * 0.18, -w * 0.08, -h * 0.18), 180);
}

// A photo cut by thin half-transparent lines into six columns and four rows, hence five vertical
// and three horizontal lines.
void Puzzle(QPainter& P, const QRectF& R) {
    Backdrop(P, R, QColor(236, 246, 236), QColor(200, 222, 200));
    const double h = R.height() * 0.7;
    const QRectF board(R.center().x() - h * 0.67, R.center().y() - h / 2, h * 1.33, h);
    Print(P, board, 100, 0);
    P.setPen(QPen(QColor(255, 255, 255, 150), 2));
    for (int i = 1; i < 6; ++i) {
        P.drawLine(QPointF(board.left() + board.width() * i / 6, board.top()),
                   QPointF(board.left() + board.width() * i / 6, board.bottom()));
    }
    for (int i = 1; i < 4; ++i) {
        P.drawLine(QPointF(board.left(), board.top() + board.height() * i / 4),
                   QPointF(board.right(), board.top() + board.height() * i / 4));
    }
}

// A stretched canvas seen slightly from the side. The variant is the depth of the visible frame
// edge, except 3, which means a black surround instead.
void Canvas(QPainter& P, const QRectF& R, int AVariant) {
    Backdrop(P, R, QColor(242, 238, 232), QColor(210, 204, 196));
    const double h = R.height() * 0.62;
    const QRectF front(R.center().x() - h * 0.7, R.center().y() - h / 2, h * 1.4, h);
    P.fillRect(front.translated(h * 0.05, h * 0.05), QColor(0, 0, 0, 50));
    // The surround is a larger dark rectangle under the photo, of which a rim of 6% of the height
    // stays visible. The edge in the other branch is 3% of the height per variant, so 2 gives 6%;
    // variant 0, from a name without a number, gives a rectangle of no width and so no edge.
    if (AVariant == 3) {
        P.fillRect(front.adjusted(-h * 0.06, -h * 0.06, h * 0.06, h * 0.06), QColor(30, 30, 30));
    } else {
        P.fillRect(QRectF(front.right(), front.top() + h * 0.03, h * 0.03 * AVariant, h), QColor(90, 110, 90));
    }
    Landscape(P, front, 60 + AVariant * 40);
}

void Metal(QPainter& P, const QRectF& R) {
    Backdrop(P, R, QColor(232, 236, 240), QColor(196, 204, 214));
    const double h = R.height() * 0.62;
    const QRectF front(R.center().x() - h * 0.75, R.center().y() - h / 2, h * 1.5, h);
    Shadow(P, front);
    Landscape(P, front, 210);
    // The reflection is a diagonal band. The gradient is fully transparent at 30% and 60% of the
    // diagonal and brightest at 45%; outside the outer stops it keeps their colour, so the rest of
    // the photo is not tinted.
    QLinearGradient shine(front.topLeft(), front.bottomRight());
    shine.setColorAt(0.3, QColor(255, 255, 255, 0));
    shine.setColorAt(0.45, QColor(255, 255, 255, 90));
    shine.setColorAt(0.6, QColor(255, 255, 255, 0));
    P.fillRect(front, shine);
}

// Places the panels side by side, centred as a group. One panel is a flyer, two or three a folded
// leaflet.
void Leaflet(QPainter& P, const QRectF& R, int APanels) {
    Backdrop(P, R, QColor(238, 244, 250), QColor(206, 218, 232));
    const double h = R.height() * 0.66;
    const double w = h * 0.47;
    const double total = w * APanels;
    for (int i = 0; i < APanels; ++i) {
        // Odd panels sit 6 pixels lower and are slightly greyer, which makes the folds readable
        // where white panels meet.
        const QRectF panel(R.center().x() - total / 2 + i * w, R.center().y() - h / 2 + (i % 2) * 6, w, h);
        Shadow(P, panel);
        P.fillRect(panel, i % 2 == 0 ? QColor(255, 255, 255) : QColor(246, 246, 246));
        Landscape(P, QRectF(panel.left() + w * 0.1, panel.top() + h * 0.08, w * 0.8, h * 0.35), 30 + 60 * i);
        P.setPen(QPen(QColor(170, 170, 170), 3));
        // Six strokes stand for text, from 52% to 84.5% of the panel's height, below the photo
        // that ends at 43%. Every second stroke is shorter at the right, like ragged lines.
        for (int line = 0; line < 6; ++line) {
            const double y = panel.top() + h * (0.52 + line * 0.065);
            P.drawLine(QPointF(panel.left() + w * 0.1, y), QPointF(panel.right() - w * (line % 2 ? 0.25 : 0.1), y));
        }
    }
}

// The kind is looked for inside the name: "acolchada" draws a padded cover, "blanda" one with
// other colours and a fainter spine, and every other name falls back to the hard cover. A name
// that matches nothing therefore draws a picture instead of failing.
void Cover(QPainter& P, const QRectF& R, const QString& AKind) {
    Backdrop(P, R, QColor(244, 240, 234), QColor(216, 208, 198));
    const double h = R.height() * 0.7;
    const QRectF book(R.center().x() - h / 2, R.center().y() - h / 2, h, h);
    Shadow(P, book);
    if (AKind.contains(QLatin1String("acolchada"))) {
        P.setPen(Qt::NoPen);
        P.setBrush(QColor(128, 32, 40));
        P.drawRoundedRect(book, h * 0.06, h * 0.06);
        // The white label spans 20% to 65% of the cover's height. The photo's margins are 3%
        // larger on every side, which leaves an even white rim.
        P.fillRect(book.adjusted(h * 0.2, h * 0.2, -h * 0.2, -h * 0.35), Qt::white);
        Landscape(P, book.adjusted(h * 0.23, h * 0.23, -h * 0.23, -h * 0.38), 330);
    } else {
        Landscape(P, book, AKind.contains(QLatin1String("blanda")) ? 120 : 20);
        P.fillRect(QRectF(book.left(), book.top(), h * 0.05, h), QColor(0, 0, 0, AKind.contains(QLatin1String("blanda")) ? 30 : 70));
    }
}

// The first word found in the name decides. A name with none of them gets the off-white at the
// end, so a new colour in the catalogue needs its line here or it is drawn as white without an
// error.
QColor Swatch(const QString& AName) {
    if (AName.contains(QLatin1String("negro"))) return QColor(30, 30, 32);
    if (AName.contains(QLatin1String("lino"))) return QColor(150, 146, 138);
    if (AName.contains(QLatin1String("burdeos"))) return QColor(112, 24, 36);
    return QColor(244, 244, 240);
}

// Weaves lighter vertical and darker horizontal threads, 4 pixels apart, over a full coat of the
// colour. That coat replaces the backdrop the other drawings start with.
void Fabric(QPainter& P, const QRectF& R, const QColor& AColour) {
    P.fillRect(R, AColour);
    P.setPen(QPen(AColour.lighter(118), 1));
    for (double x = R.left(); x < R.right(); x += 4) {
        P.drawLine(QPointF(x, R.top()), QPointF(x, R.bottom()));
    }
    P.setPen(QPen(AColour.darker(112), 1));
    for (double y = R.top(); y < R.bottom(); y += 4) {
        P.drawLine(QPointF(R.left(), y), QPointF(R.right(), y));
    }
}

void FoldDiagram(QPainter& P, const QRectF& R, int APanels) {
    Backdrop(P, R, QColor(246, 248, 250), QColor(226, 232, 238));
    const double h = R.height() * 0.6;
    const double w = h * 0.45;
    const double left = R.center().x() - w * APanels / 2;
    P.setPen(QPen(QColor(60, 90, 140), 3));
    for (int i = 0; i < APanels; ++i) {
        QPolygonF panel;
        const double skew = (i % 2 == 0 ? -1 : 1) * h * 0.06;
        // The top corners alternate between full height and 6% lower to form a zigzag. Panel 0
        // rises to its right corner, panel 1 starts at that height and falls, panel 2 starts at
        // the lower height again, so neighbours share their edge.
        panel << QPointF(left + i * w, R.center().y() - h / 2 + (i % 2 ? 0 : h * 0.06))
              << QPointF(left + (i + 1) * w, R.center().y() - h / 2 + (i % 2 ? h * 0.06 : 0))
              << QPointF(left + (i + 1) * w, R.center().y() + h / 2 + skew * 0)
              << QPointF(left + i * w, R.center().y() + h / 2);
        P.setBrush(i % 2 == 0 ? QColor(255, 255, 255) : QColor(232, 238, 246));
        P.drawPolygon(panel);
    }
}

// A name containing "estuche" draws a box with crossed ribbons; every other name draws a print
// with a gloss, so an unknown option does not fail.
void Option(QPainter& P, const QRectF& R, const QString& AName) {
    Backdrop(P, R, QColor(248, 244, 236), QColor(226, 216, 196));
    const double h = R.height() * 0.55;
    if (AName.contains(QLatin1String("estuche"))) {
        const QRectF box(R.center().x() - h * 0.7, R.center().y() - h * 0.35, h * 1.4, h * 0.8);
        Shadow(P, box);
        P.fillRect(box, QColor(196, 160, 110));
        P.fillRect(QRectF(box.center().x() - h * 0.06, box.top(), h * 0.12, box.height()), QColor(180, 30, 40));
        P.fillRect(QRectF(box.left(), box.center().y() - h * 0.06, box.width(), h * 0.12), QColor(180, 30, 40));
    } else {
        const QRectF print(R.center().x() - h * 0.7, R.center().y() - h * 0.45, h * 1.4, h * 0.9);
        Print(P, print, 260, 0);
        // White fades out towards the middle of the diagonal, and from there on the photo shows
        // unchanged.
        QLinearGradient gloss(print.topLeft(), print.bottomRight());
        gloss.setColorAt(0, QColor(255, 255, 255, 120));
        gloss.setColorAt(0.5, QColor(255, 255, 255, 0));
        P.fillRect(print, gloss);
    }
}

// Shows an open spread as the style would lay it out: dark paper with four photos for "moderno",
// light paper with two otherwise.
void Style(QPainter& P, const QRectF& R, const QString& AName) {
    const bool modern = AName.contains(QLatin1String("moderno"));
    const QColor paper = modern ? QColor(34, 34, 38) : QColor(250, 247, 240);
    Backdrop(P, R, QColor(238, 238, 238), QColor(214, 214, 214));
    const double h = R.height() * 0.7;
    const QRectF spread(R.center().x() - h, R.center().y() - h / 2, 2 * h, h);
    Shadow(P, spread);
    P.fillRect(spread, paper);
    // The calendar paints its own backdrop over the whole spread, so the paper colour no longer
    // shows. The return keeps the photo cells from being drawn over it.
    if (AName.contains(QLatin1String("calendario"))) {
        Calendar(P, spread, false);
        return;
    }
    const int cells = modern ? 4 : 2;
    for (int i = 0; i < cells; ++i) {
        // Cells share the spread minus 10% of h at each end, and each photo is 6 pixels narrower
        // on both sides, so neighbours stand 12 pixels apart. In a picture 518 high, h is about
        // 363 and two cells are about 326 wide each.
        const double cw = (spread.width() - h * 0.2) / cells;
        Landscape(P, QRectF(spread.left() + h * 0.1 + i * cw + 6, spread.top() + h * 0.15, cw - 12, h * 0.7),
                  50 * i + (modern ? 200 : 20));
    }
}

void PagesPicture(QPainter& P, const QRectF& R, int ASides) {
    Backdrop(P, R, QColor(242, 246, 250), QColor(214, 224, 236));
    const double h = R.height() * 0.6;
    // Counts down so that the rear sheet, shifted right and down, is drawn first and sheet 0 ends
    // up on top.
    for (int i = ASides - 1; i >= 0; --i) {
        const QRectF sheet(R.center().x() - h * 0.35 + i * h * 0.2, R.center().y() - h / 2 + i * h * 0.1, h * 0.7, h);
        Shadow(P, sheet);
        P.fillRect(sheet, Qt::white);
        Landscape(P, sheet.adjusted(h * 0.06, h * 0.06, -h * 0.06, -h * 0.4), 40 + 120 * i);
    }
}

// A paper size of a product, named after the product and the size in millimetres ("lienzo-400x300": a canvas
// 400 mm wide and 300 mm high). Every size is drawn at one scale, so that the tiles of a page compare them.
bool SizedProduct(QPainter& P, const QRectF& R, const QString& ABase) {
    // The size is what follows the last hyphen: "lienzo-400x300" gives "400x300", split at the "x"
    // into 400 and 300. A name without an "x" leaves the height empty, its conversion fails and
    // the name is rejected.
    const QString size = ABase.section(u'-', -1);
    bool wide = false;
    bool high = false;
    const double width = size.section(u'x', 0, 0).toDouble(&wide);
    const double height = size.section(u'x', 1, 1).toDouble(&high);
    // The largest size drawn, 700 x 500 mm, nearly fills the picture.
    if (!wide || !high || width <= 0 || height <= 0 || width > 700 || height > 500) {
        // False goes back through Draw and stops the run with the picture's name. A size above the
        // limit is refused rather than shrunk, since a different scale would spoil the comparison
        // between tiles.
        return false;
    }
    Backdrop(P, R, QColor(242, 238, 232), QColor(210, 204, 196));
    // The scale depends on the picture and the limits, not on the size drawn. At 383 x 285 it is
    // the smaller of 0.465 and 0.485 pixels per millimetre, so a 400 x 300 canvas becomes 186 x
    // 139.5 pixels. Raising the limits above means changing 700 and 500 here too.
    const double scale = std::min(R.width() * 0.85 / 700, R.height() * 0.85 / 500);
    const QRectF front(R.center().x() - width * scale / 2, R.center().y() - height * scale / 2, width * scale,
                       height * scale);
    if (ABase.startsWith(QLatin1String("calendario"))) {
        Shadow(P, front);
        P.fillRect(front, Qt::white);
        const double w = front.width();
        const double h = front.height();
        Landscape(P, QRectF(front.left() + w * 0.06, front.top() + h * 0.05, w * 0.88, h * 0.5), 300);
        MonthGrid(P, QRectF(front.left() + w * 0.08, front.top() + h * 0.62, w * 0.84, h * 0.32));
    } else if (ABase.startsWith(QLatin1String("lienzo"))) {
        P.fillRect(front.translated(front.height() * 0.05, front.height() * 0.05), QColor(0, 0, 0, 50));
        Landscape(P, front, 100);
    } else {
        // The backdrop is already painted here, but the caller throws on false, so the unfinished
        // picture is not saved.
        return false;
    }
    return true;
}

// Draws the picture a catalogue name describes; false for a name it does not know.
// A shop front: awning, window with prints on show and a door.
void Shop(QPainter& P, const QRectF& R) {
    Backdrop(P, R, QColor(236, 244, 250), QColor(250, 250, 250));
    const QRectF front(R.left() + R.width() * 0.12, R.top() + R.height() * 0.22, R.width() * 0.76, R.height() * 0.7);
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(245, 240, 230));
    P.drawRect(front);
    // The awning starts 10% of the picture's height above the wall and is 12% high, so it overlaps
    // the wall's top and leaves no gap.
    const int stripes = 8;
    for (int i = 0; i < stripes; ++i) {
        P.setBrush(i % 2 == 0 ? QColor(204, 0, 0) : QColor(255, 255, 255));
        const double w = front.width() / stripes;
        P.drawRect(QRectF(front.left() + i * w, front.top() - R.height() * 0.1, w, R.height() * 0.12));
    }
    const QRectF window(front.left() + front.width() * 0.06, front.top() + front.height() * 0.2,
                        front.width() * 0.55, front.height() * 0.5);
    P.setBrush(QColor(190, 215, 235));
    P.drawRect(window);
    // The prints begin at 6%, 38% and 70% of the window's width and are 26% wide, so the last ends
    // at 96%, inside the window.
    for (int i = 0; i < 3; ++i) {
        Print(P, QRectF(window.left() + window.width() * (0.06 + i * 0.32), window.top() + window.height() * 0.2,
                        window.width() * 0.26, window.height() * 0.55), 40 + i * 90, 3);
    }
    P.setBrush(QColor(120, 80, 50));
    P.drawRect(QRectF(front.left() + front.width() * 0.7, front.top() + front.height() * 0.2, front.width() * 0.22,
                      front.height() * 0.8));
}

// A parcel with the lab's tick: the order sent.
void Parcel(QPainter& P, const QRectF& R) {
    Backdrop(P, R, QColor(240, 246, 240), QColor(255, 255, 255));
    const QRectF box(R.left() + R.width() * 0.25, R.top() + R.height() * 0.3, R.width() * 0.5, R.height() * 0.55);
    Shadow(P, box);
    P.setPen(QPen(QColor(150, 110, 60), 2));
    P.setBrush(QColor(205, 165, 110));
    P.drawRect(box);
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(180, 140, 85));
    P.drawRect(QRectF(box.center().x() - box.width() * 0.06, box.top(), box.width() * 0.12, box.height()));
    const double r = R.height() * 0.17;
    // The badge is centred on the parcel's top right corner, half over the box, and must therefore
    // come after it.
    const QPointF centre(box.right(), box.top());
    P.setBrush(QColor(40, 160, 70));
    P.drawEllipse(centre, r, r);
    P.setPen(QPen(Qt::white, r * 0.28, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The three points of the tick are given relative to the badge's centre in parts of its
    // radius. The farthest lies at 0.68 r, so even with the thick round pen the tick stays inside
    // the circle.
    P.drawPolyline(QPolygonF({centre + QPointF(-r * 0.5, 0), centre + QPointF(-r * 0.12, r * 0.4),
                              centre + QPointF(r * 0.55, -r * 0.4)}));
}

// A gift box with its ribbon.
void GiftBox(QPainter& P, const QRectF& R) {
    Backdrop(P, R, QColor(250, 246, 240), QColor(232, 224, 214));
    const QRectF box(R.left() + R.width() * 0.3, R.top() + R.height() * 0.35, R.width() * 0.4, R.height() * 0.5);
    // The lid overhangs the box by 5% of its width at each side and reaches from 18% of the box's
    // height above its top to 18% below it.
    const QRectF lid = box.adjusted(-box.width() * 0.05, -box.height() * 0.18, box.width() * 0.05, -box.height() * 0.82);
    Shadow(P, box);
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(30, 30, 34));
    P.drawRect(box);
    P.setBrush(QColor(50, 50, 56));
    P.drawRect(lid);
    P.setBrush(QColor(204, 0, 0));
    P.drawRect(QRectF(box.center().x() - box.width() * 0.06, lid.top(), box.width() * 0.12, box.bottom() - lid.top()));
    // The two loops of the bow have their centres one radius left and right of the ribbon's
    // middle, so they touch there.
    P.drawEllipse(QPointF(box.center().x() - box.width() * 0.12, lid.top()), box.width() * 0.12, box.height() * 0.08);
    P.drawEllipse(QPointF(box.center().x() + box.width() * 0.12, lid.top()), box.width() * 0.12, box.height() * 0.08);
}

// The pictures that turn while an order is prepared: the products the lab makes.
void Preparing(QPainter& P, const QRectF& R, int AVariant) {
    Backdrop(P, R, QColor(245, 245, 245), QColor(225, 228, 232));
    // The product's drawing paints its own backdrop inside this smaller area, and the first
    // backdrop remains as a frame of 10% around it.
    const QRectF inner = R.adjusted(R.width() * 0.1, R.height() * 0.1, -R.width() * 0.1, -R.height() * 0.1);
    switch (AVariant) {
        case 1: Photobook(P, inner, 1); break;
        case 2: Prints(P, inner, 2); break;
        case 3: Calendar(P, inner, false); break;
        // A name without a number gives variant 0 and ends here too, with the numbers from 4 up.
        default: Mug(P, inner); break;
    }
}

// How a wide photo goes onto a print of 3 : 2 standing upright: whole, with white above and below ("encajar"),
// or filling the print with its sides cut off, their place shown faded beside it ("estandar").
void ImageFill(QPainter& P, const QRectF& R, bool AFill) {
    Backdrop(P, R, QColor(244, 246, 248), QColor(228, 232, 236));
    const double h = R.height() * 0.8;
    const QRectF print(R.center().x() - h / 3, R.top() + R.height() * 0.1, h * 2 / 3, h);
    // Filling makes the 3 : 2 photo as high as the print, fitting makes it as wide. In a picture
    // of 520 x 300 the print is 160 x 240: the filling photo is 360 x 240 and loses 100 pixels at
    // each side, the fitted one is 160 x 107 and leaves about 67 white above and below.
    const double photoWidth = AFill ? print.height() * 1.5 : print.width();
    const QRectF photo(print.center().x() - photoWidth / 2, print.center().y() - photoWidth / 3, photoWidth,
                       photoWidth * 2 / 3);
    if (AFill) {
        // The faded photo goes down before the print, which then hides its middle and leaves the
        // sides visible. The restore brings the opacity back to full, or the print itself would be
        // faint.
        P.save();
        P.setOpacity(0.3);
        Landscape(P, photo, 20);
        P.restore();
    }
    Shadow(P, print);
    P.fillRect(print, Qt::white);
    Landscape(P, photo.intersected(print), 20);
    P.setPen(QPen(QColor(120, 130, 140), 1));
    P.setBrush(Qt::NoBrush);
    P.drawRect(print);
}

// Picks the drawing from the folder, then from the file's base name, and returns false when it has
// none. Folders with several products test the name strictly; covers, colours, options and styles
// hand it on and fall back to a default there, so a misspelt name in those gives a plausible
// picture and no error.
bool Draw(QPainter& P, const QRectF& R, const QString& AFolder, const QString& ABase) {
    // The number after the last hyphen: "fotolibro-2" gives 2. When that part is not a number, as
    // in "tienda", the result is 0, which the drawings have to accept.
    const int variant = ABase.section(u'-', -1).toInt();
    if (AFolder == QLatin1String("Ajuste")) {
        if (ABase != QLatin1String("encajar") && ABase != QLatin1String("estandar")) return false;
        ImageFill(P, R, ABase == QLatin1String("estandar"));
        return true;
    }
    if (AFolder == QLatin1String("Pedido")) {
        if (ABase == QLatin1String("tienda")) Shop(P, R);
        else if (ABase == QLatin1String("enviado")) Parcel(P, R);
        else if (ABase == QLatin1String("estuche")) GiftBox(P, R);
        else if (ABase.startsWith(QLatin1String("preparando"))) Preparing(P, R, variant);
        else return false;
        return true;
    }
    if (AFolder == QLatin1String("Productos") || AFolder == QLatin1String("Mosaicos")) {
        if (ABase.startsWith(QLatin1String("fotolibro"))) Photobook(P, R, variant);
        else if (ABase.startsWith(QLatin1String("copias"))) Prints(P, R, variant);
        else if (ABase.startsWith(QLatin1String("calendario"))) Calendar(P, R, false);
        else if (ABase.startsWith(QLatin1String("sobremesa"))) Calendar(P, R, true);
        else if (ABase.startsWith(QLatin1String("taza"))) Mug(P, R);
        else if (ABase.startsWith(QLatin1String("puzzle"))) Puzzle(P, R);
        else if (ABase.startsWith(QLatin1String("lienzo"))) Canvas(P, R, 2);
        else if (ABase.startsWith(QLatin1String("aluminio"))) Metal(P, R);
        else if (ABase.startsWith(QLatin1String("folleto"))) Leaflet(P, R, variant == 2 ? 2 : 3);
        else if (ABase.startsWith(QLatin1String("flyer"))) Leaflet(P, R, 1);
        else return false;
        return true;
    }
    if (AFolder == QLatin1String("Formatos"))
        return SizedProduct(P, R, ABase);
    // A stretcher named with "marco" takes the framed variant 3 whatever number it ends in. A fold
    // other than "diptico" or "triptico" is drawn with four panels.
    if (AFolder == QLatin1String("Tapas")) Cover(P, R, ABase);
    else if (AFolder == QLatin1String("Colores")) Fabric(P, R, Swatch(ABase));
    else if (AFolder == QLatin1String("Bastidores")) Canvas(P, R, ABase.contains(QLatin1String("marco")) ? 3 : variant);
    else if (AFolder == QLatin1String("Plegados"))
        FoldDiagram(P, R, ABase == QLatin1String("diptico") ? 2 : ABase == QLatin1String("triptico") ? 3 : 4);
    else if (AFolder == QLatin1String("Opciones")) Option(P, R, ABase);
    else if (AFolder == QLatin1String("Estilos")) Style(P, R, ABase);
    else if (AFolder == QLatin1String("Paginas")) PagesPicture(P, R, ABase == QLatin1String("dos") ? 2 : 1);
    else if (AFolder == QLatin1String("Grupos")) {
        // A group shows one typical product. Names not listed get the photo book, "especiales" the
        // one with the outline.
        if (ABase == QLatin1String("copias")) Prints(P, R, 1);
        else if (ABase == QLatin1String("imprenta")) Leaflet(P, R, 3);
        else if (ABase == QLatin1String("tapas")) Cover(P, R, QStringLiteral("dura"));
        else if (ABase == QLatin1String("regalos"))
            Mug(P, R);
        else if (ABase == QLatin1String("calendarios"))
            Calendar(P, R, false);
        else if (ABase == QLatin1String("decoracion"))
            Canvas(P, R, 2);
        else Photobook(P, R, ABase == QLatin1String("especiales") ? 5 : 1);
    } else return false;
    return true;
}

// The drawings place themselves by shares of the rectangle, so a size can change here without
// touching them; pen widths and shadows are in pixels and keep their size. A folder not named gets
// the small tile at the end.
QSize PictureSize(const QString& AFolder) {
    if (AFolder == QLatin1String("Productos") || AFolder == QLatin1String("Estilos") || AFolder == QLatin1String("Grupos")) {
        return {1172, 518};
    }
    if (AFolder == QLatin1String("Tapas")) return {600, 450};
    if (AFolder == QLatin1String("Pedido")) return {440, 264};
    if (AFolder == QLatin1String("Ajuste")) return {520, 300};
    return {383, 285};
}

// ---------------------------------------------------------------------------------------------------------
// The wizard's own pictures

QImage Blank(int AWidth, int AHeight) {
    QImage image(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without this the unpainted parts would show garbage
    // instead of being transparent.
    image.fill(Qt::transparent);
    return image;
}

// Draws the icons whose look is fixed, each at its own size on a transparent ground. An unknown
// name gives a null image, which the caller turns into an error.
QImage Icon(const QString& ABase) {
    if (ABase == QLatin1String("informacion")) {
        QImage image = Blank(64, 32);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Two states of the icon lie side by side in one image, 32 pixels each: blue at the left,
        // red at the right.
        for (int state = 0; state < 2; ++state) {
            p.setPen(Qt::NoPen);
            p.setBrush(state == 0 ? QColor(47, 111, 237) : QColor(237, 28, 36));
            p.drawEllipse(QRectF(state * 32 + 2, 2, 28, 28));
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(state * 32 + 14, 7, 4, 4));
            p.drawRoundedRect(QRectF(state * 32 + 14, 13, 4, 12), 1, 1);
        }
        return image;
    }
    if (ABase == QLatin1String("puntos")) {
        QImage image = Blank(22, 42);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255), 1.5));
        p.setBrush(QColor(0, 0, 0, 90));
        // Two dots share the image, one above the other: a dim one centred at y = 10 and a red,
        // slightly larger one at y = 32.
        p.drawEllipse(QPointF(11, 10), 5, 5);
        p.setBrush(QColor(237, 28, 36));
        p.drawEllipse(QPointF(11, 32), 5.5, 5.5);
        return image;
    }
    if (ABase == QLatin1String("marca")) {
        QImage image = Blank(900, 160);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The font family must be registered before this runs, which main does; if it is not
        // available Qt silently uses another and the word mark changes its look. The text is white
        // on transparent, so it needs a dark ground.
        QFont font(QStringLiteral("Oswald"));
        font.setPixelSize(120);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(10, 0, 880, 160), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("BREVANE"));
        return image;
    }
    if (ABase == QLatin1String("leyenda")) {
        QImage image = Blank(1728, 450);
        QPainter p(&image);
        // The keys of the legend's four lines: the safety band, the cut line, the bleed and the fold line.
        p.fillRect(QRect(40, 40, 260, 80), QColor(210, 210, 210));
        p.fillRect(QRect(40, 180, 260, 80), Qt::white);
        p.setPen(QPen(QColor(255, 0, 0), 8));
        p.drawLine(40, 220, 300, 220);
        p.fillRect(QRect(40, 320, 260, 80), QColor(255, 178, 178));
        p.setPen(QPen(QColor(0, 0, 255), 8, Qt::DashDotLine));
        p.drawLine(1250, 40, 1250, 400);
        return image;
    }
    if (ABase.startsWith(QLatin1String("nivel"))) {
        QImage image = Blank(16, 16);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 98, 110));
        // The ending "abierto" gives a triangle pointing left, every other name that starts with
        // "nivel" one pointing right.
        const bool open = ABase.endsWith(QLatin1String("abierto"));
        p.drawPolygon(open ? QPolygonF({QPointF(10, 3), QPointF(4, 8), QPointF(10, 13)})
                           : QPolygonF({QPointF(6, 3), QPointF(12, 8), QPointF(6, 13)}));
        return image;
    }
    return QImage();
}

// The pictures of the family page (on the panel's colour, so mostly transparent) and of the mode page.
void WriteFormPictures(const QString& AFolder) {
    QDir().mkpath(AFolder);
    // Pairs a file name with its drawing. The lambdas in the table capture nothing, so they
    // convert to a plain function pointer; one that captured a variable would not compile here.
    struct TFamily {
        const char* Name;
        void (*Draw)(QPainter&, const QRectF&);
    };
    // The drawings get part of the image, for most the lower 60%. Their backdrop covers just that
    // part, and the rest stays transparent.
    const TFamily families[] = {
        {"family-albums.png", [](QPainter& P, const QRectF& R) { Photobook(P, QRectF(R.left(), R.top() + R.height() * 0.1, R.width() * 0.55, R.height() * 0.8), 1); }},
        {"family-prints.png", [](QPainter& P, const QRectF& R) { Prints(P, QRectF(R.left(), R.top() + R.height() * 0.35, R.width(), R.height() * 0.65), 1); }},
        {"family-digital.png", [](QPainter& P, const QRectF& R) { Leaflet(P, QRectF(R.left(), R.top() + R.height() * 0.4, R.width(), R.height() * 0.6), 3); }},
        {"family-gifts.png", [](QPainter& P, const QRectF& R) { Mug(P, QRectF(R.left(), R.top() + R.height() * 0.4, R.width(), R.height() * 0.6)); }},
        {"family-calendars.png", [](QPainter& P, const QRectF& R) { Calendar(P, QRectF(R.left(), R.top() + R.height() * 0.4, R.width(), R.height() * 0.6), true); }},
        {"family-wall.png", [](QPainter& P, const QRectF& R) { Canvas(P, QRectF(R.left(), R.top() + R.height() * 0.4, R.width(), R.height() * 0.6), 2); }},
    };
    for (const TFamily& family : families) {
        // The widths are 1075 for the albums, 565 for the prints and 400 for the others, whose
        // first image is replaced below before anything is drawn on it.
        const bool wide = QByteArray(family.Name) == "family-albums.png";
        QImage image = Blank(wide ? 1075 : 565, 430);
        if (!wide && QByteArray(family.Name) != "family-prints.png") {
            image = Blank(400, 430);
        }
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // The opacity applies to each shape as it is drawn, so a little of the panel's colour
            // shows through.
            p.setOpacity(0.92);
            family.Draw(p, QRectF(0, 0, image.width(), image.height()));
        }
        image.save(QDir(AFolder).filePath(QString::fromLatin1(family.Name)));
    }
    for (const char* name : {"mode-auto.png", "mode-manual.png"}) {
        QImage image = Blank(400, 300);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        if (QByteArray(name) == "mode-auto.png") {
            Photobook(p, QRectF(0, 0, 400, 300), 2);
        } else {
            PagesPicture(p, QRectF(0, 0, 400, 300), 1);
        }
        image.save(QDir(AFolder).filePath(QString::fromLatin1(name)));
    }
}

// ---------------------------------------------------------------------------------------------------------

void WritePictures(const QString& AShare) {
    TSQLiteConnection database(AShare + QStringLiteral("/Brevane.db"));
    // The C++ literal reaches SQLite as 'Assistant\%'. LIKE has no escape character there unless
    // one is declared, so the backslash is matched as itself and the percent sign stays the
    // wildcard.
    auto rows = database.Query(QStringLiteral("SELECT Name FROM FileResources WHERE Name LIKE 'Assistant\\%'"));
    for (int i = 0; i < rows->RecordCount(); ++i) {
        const QString name = rows->Row(i)[0].toString();
        const QStringList parts = name.split(u'\\');
        // Exactly one folder between "Assistant" and the file name is handled:
        // "Assistant\Productos\fotolibro-2.jpg" splits into three parts. Names with more or fewer
        // parts, and those in the ESN folder, are passed over without an error.
        if (parts.size() != 3 || parts[1] == QLatin1String("ESN")) {
            continue;
        }
        const QString folder = parts[1];
        const QString base = QFileInfo(parts[2]).completeBaseName();
        QImage image;
        if (folder == QLatin1String("Iconos")) {
            image = Icon(base);
        } else {
            // The pixels are undefined at this point and the format has no alpha, so a drawing has
            // to cover the whole rectangle first.
            image = QImage(PictureSize(folder), QImage::Format_RGB32);
            // Every picture gets a fresh painter, because several drawings leave pen and brush
            // changed. The block ends the painter before the image is saved.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            if (!Draw(p, QRectF(0, 0, image.width(), image.height()), folder, base)) {
                // One unknown name stops the whole run, so a catalogue row without a drawing is
                // noticed at once. The files written up to then remain.
                throw Exception(QStringLiteral("no drawing for %1").arg(name));
            }
        }
        if (image.isNull()) {
            throw Exception(QStringLiteral("no drawing for %1").arg(name));
        }
        // Catalogue names use backslashes; turned into slashes they are the path below the install
        // folder.
        const QString path = AShare + QLatin1Char('/') + QString(name).replace(u'\\', u'/');
        QDir().mkpath(QFileInfo(path).path());
        // Without a format Qt chooses it by the file's extension. The 88 is the quality on its
        // scale of 0 to 100.
        if (!image.save(path, nullptr, 88)) {
            throw Exception(QStringLiteral("cannot write %1").arg(path));
        }
    }
    WriteFormPictures(AShare + QStringLiteral("/Resources/Assistant"));
}

// Starts the catalogue on the given folder, as the other tools do, and writes a template for every
// product that yields a template file. The product's first paper size is used, or null if it has
// none, and the result goes to the file name the resource gives.
void WriteTemplates(const QString& AShare) {
    // Declared before the cleanup guard, so it is destroyed after it: the folder still exists
    // while the installer and the entity manager are freed.
    QTemporaryDir work;
    InstallFolder = AShare;
    UserDataFolder = work.path();
    InitEntityManager();
    CreateResourceInstaller();
    // Frees the two in the reverse order of their creation, also when making a template throws.
    const auto cleanup = qScopeGuard([] {
        FreeResourceInstaller();
        FreeEntityManager();
    });
    for (TProduct* product : CatalogueManager->List<TProduct>(QStringLiteral("Template IS NOT NULL"))) {
        TFileResource* file = product->Template();
        // A filled Template column does not guarantee a resource object; such a product is skipped
        // and gets no template.
        if (file == nullptr) {
            continue;
        }
        // A product of a single page: one photo box over the bleed; a leaflet or flyer: one on each page.
        CreateProductTemplate(*product, product->PaperSizes().Count() > 0 ? product->PaperSizes().First() : nullptr,
                              ProductTemplateKind(*product, false), file->FileName());
    }
}

}  // namespace

// Runs the steps in a fixed order: application, fonts, pictures, templates. The exit status is 0
// when done, 1 when a step failed and 2 for wrong arguments.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    // Checked after the application object is made, because that removes the options Qt knows from
    // argc and argv; what is left must be the folder alone.
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkcataloguefiles <install folder>\n");
        return 2;
    }
    try {
        const QString share = QString::fromLocal8Bit(argv[1]);
        // Fonts need the application object and must be there before the pictures, since the word
        // mark is drawn as text.
        RegisterPrivateFonts(share + QStringLiteral("/Fonts"));
        WritePictures(share);
        WriteTemplates(share);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkcataloguefiles: %s\n", e.what());
        return 1;
    }
    return 0;
}
