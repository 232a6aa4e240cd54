/*
 * Paints the program's artwork with QPainter instead of loading it: message icons, line glyphs,
 * trim pictures, the logo, sheets of glyphs and tiles, and an animated busy cursor built byte by
 * byte as a RIFF file. Picture finds a drawing function by name, while the sheets and the cursor
 * have functions of their own. Most icons and glyphs go through MessageIcon or LineGlyph, which
 * prepare image and painter and leave the drawing to a function passed in. Nothing but Picture's
 * constant table is kept between calls, so they may come in any order. The pictures with text need
 * a running QGuiApplication for their fonts.
 */
#include "Artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <map>

namespace skinpack {

namespace {

// The fill is needed, because a new QImage holds whatever was in its memory. The format keeps
// colour and alpha apart, not multiplied.
QImage Blank(int AWidth, int AHeight) {
    QImage image(AWidth, AHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

void Smooth(QPainter& APainter) {
    APainter.setRenderHint(QPainter::Antialiasing);
}

// The round caps also turn a single point into a dot as wide as the pen, which InfoGlyph uses.
QPen Stroke(const QColor& AColor, double AWidth) {
    return QPen(AColor, AWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A 48 x 48 message icon: a coloured disc (or triangle) with a white mark drawn by AMark.
QImage MessageIcon(const QColor& AColor, bool ATriangle, const std::function<void(QPainter&)>& AMark) {
    QImage image = Blank(48, 48);
    QPainter p(&image);
    Smooth(p);
    p.setPen(Qt::NoPen);
    p.setBrush(AColor);
    if (ATriangle) {
        QPainterPath path;
        path.moveTo(24, 4);
        path.lineTo(45, 42);
        path.lineTo(3, 42);
        path.closeSubpath();
        // A pen in the fill's colour rounds the corners and widens the triangle by half its width,
        // 2.5. The base line at 42 thus reaches down to 44.5 and the sides run from 0.5 to 47.5,
        // still within the 48 pixels.
        p.setPen(QPen(AColor, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    } else {
        p.drawEllipse(QRectF(2, 2, 44, 44));
    }
    // The painter comes with the pen and brush of the shape still set, so each mark has to choose
    // its own first.
    AMark(p);
    return image;
}

QImage InfoIcon() {
    return MessageIcon(QColor(0x0E, 0x8F, 0xD9), false, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(24, 14.5), 3.2, 3.2);
        // The corner radius is half the bar's width of 5.6, which makes both ends full half
        // circles. The bar is centred under the dot: 21.2 + 2.8 = 24.
        p.drawRoundedRect(QRectF(21.2, 20.5, 5.6, 16), 2.8, 2.8);
    });
}

QImage ErrorIcon() {
    return MessageIcon(QColor(0xDC, 0x26, 0x26), false, [](QPainter& p) {
        p.setPen(Stroke(Qt::white, 5));
        p.drawLine(QPointF(17, 17), QPointF(31, 31));
        p.drawLine(QPointF(31, 17), QPointF(17, 31));
    });
}

QImage WarningIcon() {
    return MessageIcon(QColor(0xF5, 0x9E, 0x0B), true, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(21.4, 15, 5.2, 16), 2.6, 2.6);
        p.drawEllipse(QPointF(24, 36), 3, 3);
    });
}

QImage QuestionIcon() {
    return MessageIcon(Accent, false, [](QPainter& p) {
        p.setPen(Stroke(Qt::white, 4.6));
        p.setBrush(Qt::NoBrush);
        // Two curves: from the left end at (17.5, 18.5) over the top to (30.5, 18), then back down
        // to the middle at (24, 28.5). The dot is centred 7 below that end.
        QPainterPath hook;
        hook.moveTo(17.5, 18.5);
        hook.cubicTo(17.5, 10.5, 30.5, 10.5, 30.5, 18);
        hook.cubicTo(30.5, 23, 24, 23.5, 24, 28.5);
        p.drawPath(hook);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(24, 35.5), 3, 3);
    });
}

// 24 x 24 line glyphs in the ink colour.
QImage LineGlyph(const std::function<void(QPainter&)>& ADraw, const QColor& AColor = Ink) {
    // The pen is set before ADraw runs, so a drawing function can use it as it is or read its
    // colour, as the tick and the cross do. Without a brush, closed shapes stay outlines.
    QImage image = Blank(24, 24);
    QPainter p(&image);
    Smooth(p);
    p.setPen(Stroke(AColor, 1.8));
    p.setBrush(Qt::NoBrush);
    ADraw(p);
    return image;
}

QImage PhotoGlyph() {
    return LineGlyph([](QPainter& p) {
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        QPainterPath hills;
        hills.moveTo(4, 17);
        hills.lineTo(10, 11);
        hills.lineTo(14, 15);
        hills.lineTo(16, 13);
        hills.lineTo(20, 17);
        p.drawPath(hills);
        p.drawEllipse(QPointF(16, 9), 1.5, 1.5);
    });
}

QImage BookGlyph() {
    return LineGlyph([](QPainter& p) {
        // The spine, from 6 to 19, is where both pages begin and end. The right page mirrors the
        // left about x = 12, so each x becomes 24 - x: 3 and 21, 9 and 15. A change on one side
        // needs its mirror on the other.
        p.drawLine(QPointF(12, 6), QPointF(12, 19));
        QPainterPath left;
        left.moveTo(12, 6);
        left.cubicTo(9, 4.5, 6, 4.5, 3, 5.5);
        left.lineTo(3, 18.5);
        left.cubicTo(6, 17.5, 9, 17.5, 12, 19);
        p.drawPath(left);
        QPainterPath right;
        right.moveTo(12, 6);
        right.cubicTo(15, 4.5, 18, 4.5, 21, 5.5);
        right.lineTo(21, 18.5);
        right.cubicTo(18, 17.5, 15, 17.5, 12, 19);
        p.drawPath(right);
    });
}

QImage CartGlyph() {
    return LineGlyph([](QPainter& p) {
        QPainterPath cart;
        cart.moveTo(2.5, 4);
        cart.lineTo(5.5, 4);
        cart.lineTo(8, 15);
        cart.lineTo(19, 15);
        cart.lineTo(21, 8);
        cart.lineTo(6.5, 8);
        p.drawPath(cart);
        p.drawEllipse(QPointF(9.5, 19), 1.6, 1.6);
        p.drawEllipse(QPointF(17.5, 19), 1.6, 1.6);
    });
}

QImage TruckGlyph() {
    return LineGlyph([](QPainter& p) {
        p.drawRect(QRectF(2.5, 6, 11, 10));
        // The cab's path is left open: it starts and ends at x = 13.5, the right side of the box
        // (2.5 + 11), which closes it.
        QPainterPath cab;
        cab.moveTo(13.5, 9);
        cab.lineTo(18, 9);
        cab.lineTo(21.5, 12.5);
        cab.lineTo(21.5, 16);
        cab.lineTo(13.5, 16);
        p.drawPath(cab);
        p.drawEllipse(QPointF(7, 18), 2, 2);
        p.drawEllipse(QPointF(17.5, 18), 2, 2);
    });
}

QImage TickGlyph(const QColor& AColor) {
    return LineGlyph(
        [](QPainter& p) {
            // The colour is taken back from the painter, where LineGlyph put AColor, so the lambda
            // needs no capture. Only the width changes, from 1.8 to 2.4.
            p.setPen(Stroke(p.pen().color(), 2.4));
            p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 7)}));
        },
        AColor);
}

QImage CrossGlyph(const QColor& AColor) {
    return LineGlyph(
        [](QPainter& p) {
            p.setPen(Stroke(p.pen().color(), 2.4));
            p.drawLine(QPointF(6, 6), QPointF(18, 18));
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
        },
        AColor);
}

QImage InfoGlyph() {
    return LineGlyph([](QPainter& p) {
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        p.setPen(Stroke(Ink, 2.4));
        p.drawPoint(QPointF(12, 7.8));
    });
}

// The chosen-photo mark: a blue disc with a white tick.
QImage CheckMark() {
    QImage image = Blank(24, 24);
    QPainter p(&image);
    Smooth(p);
    // Half of the white outline lies outside the disc, which therefore starts at 1.5: the mark
    // reaches from 0.75 to 23.25 and is not cut off by the image.
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Accent);
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    p.setPen(Stroke(Qt::white, 2.4));
    p.drawPolyline(QPolygonF({QPointF(7, 12.5), QPointF(10.5, 16), QPointF(17, 8.5)}));
    return image;
}

// The sheet placeholder: a light card with a picture outline.
QImage Placeholder() {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Surface);
    QPainter p(&image);
    Smooth(p);
    p.setPen(QPen(Line, 1));
    // With smoothing on, a line one pixel wide fills whole pixels only when it runs through their
    // middle, hence the halves: the frame covers exactly the outermost rows and columns.
    p.drawRect(QRectF(0.5, 0.5, 159, 119));
    const QColor shape(0xB8, 0xC0, 0xCC);
    p.setPen(Stroke(shape, 2));
    p.drawRoundedRect(QRectF(56, 40, 48, 38), 4, 4);
    QPainterPath hills;
    hills.moveTo(58, 74);
    hills.lineTo(72, 58);
    hills.lineTo(82, 68);
    hills.lineTo(88, 62);
    hills.lineTo(102, 74);
    p.drawPath(hills);
    p.drawEllipse(QPointF(90, 50), 3.5, 3.5);
    return image;
}

// The pictures of the trim information window: a page over its bleed (pink), the red cut line and the dashed
// safety line. 1: what lies outside the cut goes; 2: the safety margin keeps a face away from the cut; 3: a
// background reaches the bleed's edge; 4: a text sits inside the safety line.
QImage TrimPicture(int AKind) {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Surface);
    QPainter p(&image);
    Smooth(p);
    // Each rectangle is derived from the one before it. The bleed runs from (14, 10) to (146,
    // 110), the cut from (22, 18) to (138, 102) and the safety area from (31, 27) to (129, 93).
    const QRectF bleed(14, 10, 132, 100);
    const QRectF cut = bleed.adjusted(8, 8, -8, -8);
    const QRectF safety = cut.adjusted(9, 9, -9, -9);
    p.fillRect(bleed, QColor(255, 178, 178));
    const QColor sky(0x8E, 0xC5, 0xEA);
    const QColor grass(0x6F, 0xB3, 0x5E);
    // The background: over the whole bleed, or (the fault) stopping short of it.
    const QRectF background = AKind == 1 ? bleed.adjusted(0, 0, -20, 0) : AKind == 3 ? bleed : cut;
    // For kind 1 the right edge is 146 - 20 = 126, short of the cut at 138, so pink shows inside
    // the cut line. Kind 3 covers the bleed; 2 and 4 end at the cut.
    p.fillRect(background, sky);
    // Every choice of background is centred at y = 60, so the grass starts at 72 in all four
    // pictures. For kind 3 it is 110 - 60 - 12 = 38 high.
    p.fillRect(QRectF(background.left(), background.center().y() + 12, background.width(),
                      background.bottom() - background.center().y() - 12),
               grass);
    if (AKind == 1) {
        // What lies outside the cut goes: the strip is greyed.
        p.fillRect(QRectF(bleed.left(), bleed.top(), cut.left() - bleed.left(), bleed.height()), QColor(0, 0, 0, 70));
        // Only the left and right strips are greyed, from 14 to 22 and from 138 to 146, over the
        // bleed's whole height.
        p.fillRect(QRectF(cut.right(), bleed.top(), bleed.right() - cut.right(), bleed.height()), QColor(0, 0, 0, 70));
    }
    if (AKind == 2) {
        // A face inside the safety line.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF2, 0xC9, 0xA0));
        // The centre is at (80, 51) and the upper radius 15, so the head begins at 36, nine pixels
        // below the safety line.
        p.drawEllipse(QPointF(safety.center().x(), safety.top() + 24), 13, 15);
    }
    if (AKind == 4) {
        p.setPen(Ink);
        QFont font(QStringLiteral("DejaVu Sans"));
        // A size in pixels keeps the word equally large whatever the resolution of the screen.
        font.setPixelSize(13);
        font.setBold(true);
        p.setFont(font);
        p.drawText(safety, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Verano"));
    }
    // The lines come last, so that neither background nor face hides them. The brush has to be
    // cleared: after kind 2 it still has the colour of the face and would fill the cut rectangle.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 0, 0), 2));
    p.drawRect(cut);
    p.setPen(QPen(QColor(0, 0, 255), 1.2, Qt::DashLine));
    p.drawRect(safety);
    return image;
}

// The vertical splitter: a narrow bar with a grip of three dots.
QImage Splitter() {
    QImage image(8, 64, QImage::Format_RGB32);
    image.fill(Surface);
    QPainter p(&image);
    Smooth(p);
    p.setPen(QPen(Line, 1));
    p.drawLine(QPointF(0.5, 0), QPointF(0.5, 64));
    p.drawLine(QPointF(7.5, 0), QPointF(7.5, 64));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x98, 0xA2, 0xB3));
    for (int i = -1; i <= 1; ++i) {
        // The dots are centred at y = 26, 32 and 38, around the middle of the bar.
        p.drawEllipse(QPointF(4, 32 + 6 * i), 1.4, 1.4);
    }
    return image;
}

// The program's mark: a blue rounded square with an open book, and the name beside it.
QImage Logo() {
    QImage image = Blank(184, 48);
    QPainter p(&image);
    Smooth(p);
    p.setPen(Qt::NoPen);
    p.setBrush(Accent);
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 11, 11);
    p.setPen(Stroke(Qt::white, 2.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath book;
    book.moveTo(24, 16);
    book.cubicTo(20, 13.5, 15, 13.5, 11, 15);
    book.lineTo(11, 33);
    book.cubicTo(15, 31.5, 20, 31.5, 24, 34);
    // One stroke draws the whole book: the left page from the top of the spine to its foot at (24,
    // 34), the right page back up to (24, 16), and the spine down again.
    book.cubicTo(28, 31.5, 33, 31.5, 37, 33);
    book.lineTo(37, 15);
    book.cubicTo(33, 13.5, 28, 13.5, 24, 16);
    book.lineTo(24, 34);
    p.drawPath(book);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(26);
    font.setBold(true);
    QPainterPath name;
    // Added as outlines, so the name is filled with the brush like any other shape. 56 is where it
    // starts, ten pixels right of the square, and 34 is its baseline.
    name.addText(56, 34, font, QStringLiteral("Brevane"));
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawPath(name);
    return image;
}

}  // namespace

QImage Picture(const QString& AName) {
    // The table holds functions, not images: it is built on the first call, and each request
    // paints its picture anew. Functions that take a colour or a kind are wrapped in a lambda, as
    // the entries take no arguments.
    static const std::map<QString, std::function<QImage()>> pictures = {
        {QStringLiteral("icon-information"), InfoIcon},
        {QStringLiteral("icon-error"), ErrorIcon},
        {QStringLiteral("icon-warning"), WarningIcon},
        {QStringLiteral("icon-question"), QuestionIcon},
        {QStringLiteral("glyph-photo"), PhotoGlyph},
        {QStringLiteral("glyph-book"), BookGlyph},
        {QStringLiteral("glyph-cart"), CartGlyph},
        {QStringLiteral("glyph-truck"), TruckGlyph},
        {QStringLiteral("glyph-tick"), [] { return TickGlyph(QColor(0x16, 0xA3, 0x4A)); }},
        {QStringLiteral("glyph-cross"), [] { return CrossGlyph(QColor(0xDC, 0x26, 0x26)); }},
        {QStringLiteral("glyph-info"), InfoGlyph},
        {QStringLiteral("check-mark"), CheckMark},
        {QStringLiteral("placeholder"), Placeholder},
        {QStringLiteral("trim-cut"), [] { return TrimPicture(1); }},
        {QStringLiteral("trim-safety"), [] { return TrimPicture(2); }},
        {QStringLiteral("trim-bleed"), [] { return TrimPicture(3); }},
        {QStringLiteral("trim-text"), [] { return TrimPicture(4); }},
        {QStringLiteral("splitter"), Splitter},
        {QStringLiteral("logo"), Logo},
    };
    // An unknown name gives a null image and no message, so callers can test with isNull().
    const auto it = pictures.find(AName);
    return it != pictures.end() ? it->second() : QImage();
}

// The glyphs of the new-project wizard's buttons: open a project, help, previous, next, video tutorials and
// prices, at the places the pages cut them from.
void WizardGlyphs(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    const QColor white(Qt::white);
    // A folder (open project).
    p.setPen(Qt::NoPen);
    p.setBrush(white);
    p.drawRoundedRect(QRectF(241, 383, 16, 12), 1.5, 1.5);
    // The tab ends at 385 and the body starts at 383; the overlap joins them into one white shape.
    p.drawRoundedRect(QRectF(241, 381, 7, 4), 1, 1);
    // A question mark in a ring (help).
    p.setPen(QPen(white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(242, 406, 18, 18));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(242, 406, 18, 18), Qt::AlignCenter, QStringLiteral("?"));
    // Chevrons (previous, next).
    p.setPen(QPen(QColor(0x1F, 0x29, 0x37), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(128, 337), QPointF(122, 342.5), QPointF(128, 348)}));
    p.drawPolyline(QPolygonF({QPointF(186, 337), QPointF(192, 342.5), QPointF(186, 348)}));
    // A screen with a play mark (video tutorials).
    p.setPen(QPen(QColor(0x1F, 0x29, 0x37), 1.8));
    p.drawRoundedRect(QRectF(135, 336, 22, 14), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1F, 0x29, 0x37));
    p.drawPolygon(QPolygonF({QPointF(143, 339), QPointF(150, 343), QPointF(143, 347)}));
    // A price tag (prices).
    p.setPen(QPen(QColor(0x1F, 0x29, 0x37), 1.8));
    p.setBrush(Qt::NoBrush);
    // drawPolygon closes the outline itself, from the last point back to the tip at (163, 342.5).
    p.drawPolygon(QPolygonF({QPointF(163, 342.5), QPointF(169, 336), QPointF(179, 336), QPointF(179, 349),
                             QPointF(169, 349)}));
    p.drawEllipse(QRectF(173, 340.5, 3, 3));
}

QImage GlyphSheet() {
    QImage sheet = Blank(640, 576);
    QPainter p(&sheet);
    DrawWindowGlyphs(p);
    WizardGlyphs(p);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Source and target have the same size, so the glyph is cut and not scaled. The tick with its
    // stroke covers about 4 to 21 across and 6 to 19 down, which lies inside the part taken, 1 to
    // 24 by 3 to 20.
    p.drawImage(QRectF(196, 334, 23, 17), TickGlyph(Qt::white), QRectF(1, 3, 23, 17));
    p.drawImage(QRectF(221, 334, 17, 17), CrossGlyph(Ink), QRectF(3.5, 3.5, 17, 17));
    // No source rectangle is given here, so the whole 24 x 24 glyph is scaled down to 16 x 16.
    p.drawImage(QRectF(240, 444, 16, 16), TickGlyph(Qt::white));
    p.drawImage(QRectF(256, 444, 16, 16), TickGlyph(QColor(0x98, 0xA2, 0xB3)));
    return sheet;
}

QImage ListBoxGlyphs() {
    QImage sheet(28, 14, QImage::Format_RGB32);
    sheet.fill(QColor(255, 0, 255));
    // Smoothing stays off because a half-covered pixel would mix with the magenta, no longer match
    // the key colour and leave a pink edge.
    QPainter p(&sheet);  // hard edges: magenta is keyed out
    const QColor colours[2] = {Qt::white, Ink};
    for (int kind = 0; kind < 2; ++kind) {
        p.setPen(Qt::NoPen);
        p.setBrush(colours[kind]);
        // The white pair starts at 0 and the ink pair at 14. Within a cell the two chevrons stand
        // side by side: one spans x + 1 to x + 6, the other x + 7 to x + 12.
        const int x = kind * 14;
        // Open: a chevron pointing left; closed: pointing right.
        p.drawPolygon(QPolygon({QPoint(x + 5, 3), QPoint(x + 6, 4), QPoint(x + 3, 7), QPoint(x + 6, 10),
                                QPoint(x + 5, 11), QPoint(x + 1, 7)}));
        p.drawPolygon(QPolygon({QPoint(x + 8, 3), QPoint(x + 12, 7), QPoint(x + 8, 11), QPoint(x + 7, 10),
                                QPoint(x + 10, 7), QPoint(x + 7, 4)}));
    }
    return sheet;
}

QImage ItemListTiles() {
    // Three columns of 276 and four rows of 25 cover the image exactly, so it needs no fill
    // beforehand. Another number of rows or columns has to change here and in the loops together.
    QImage sheet(3 * 276, 100, QImage::Format_RGB32);
    QPainter p(&sheet);
    for (int column = 0; column < 3; ++column) {
        // Only rows 1 and 2 depend on this: strong blues in the first two columns, pale ones in
        // the third. Rows 0 and 3 are the same in all columns.
        const bool dark = column < 2;
        const QColor fills[4] = {Qt::white, dark ? Accent : QColor(0xE8, 0xEF, 0xFD),
                                 dark ? QColor(0x1F, 0x4F, 0xB8) : QColor(0xD3, 0xE1, 0xFC),
                                 QColor(0xF3, 0xF4, 0xF6)};
        for (int row = 0; row < 4; ++row) {
            const QRect tile(column * 276, row * 25, 276, 25);
            p.fillRect(tile, fills[row]);
            // QRect::bottom() is the last row inside the rectangle (24 for the first tile), so the
            // line belongs to its own tile and the next fill does not cover it.
            p.fillRect(QRect(tile.left(), tile.bottom(), tile.width(), 1), Line);
        }
    }
    return sheet;
}

namespace {

// Low byte first, as RIFF and icon files want it, whatever the byte order of the machine: 0x1234
// becomes 34 12.
void PutU16(QByteArray& AOut, uint16_t AValue) {
    AOut.append(char(AValue & 0xFF)).append(char(AValue >> 8));
}

void PutU32(QByteArray& AOut, uint32_t AValue) {
    PutU16(AOut, uint16_t(AValue & 0xFFFF));
    PutU16(AOut, uint16_t(AValue >> 16));
}

QByteArray Chunk(const char* AId, const QByteArray& AData) {
    QByteArray out(AId, 4);
    // The size counts the data alone, without the eight bytes of name and size and without the
    // padding below. AId has to supply at least four characters.
    PutU32(out, uint32_t(AData.size()));
    out.append(AData);
    // RIFF chunks start at even offsets. The 13 bytes of INAM take 8 + 13 + 1 = 22 bytes, while
    // their size field still says 13.
    if (AData.size() % 2 != 0) {
        out.append('\0');
    }
    return out;
}

// A 32 x 32 icon file of 32-bit pixels with alpha (and an all-clear AND mask).
QByteArray IconFile(const QImage& AImage) {
    // The rows are read as QRgb below, which this format guarantees. The loops take 32 x 32 pixels
    // without asking for the size, so AImage has to be at least that large.
    const QImage image = AImage.convertToFormat(QImage::Format_ARGB32);
    QByteArray bits;
    // Bitmap rows are stored from the bottom up, and each pixel as blue, green, red, alpha.
    for (int y = 31; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < 32; ++x) {
            bits.append(char(qBlue(row[x]))).append(char(qGreen(row[x]))).append(char(qRed(row[x])));
            bits.append(char(qAlpha(row[x])));
        }
    }
    // The mask has one bit per pixel, so four bytes per row and 128 in all. Transparency comes
    // from the alpha channel.
    bits.append(QByteArray(32 * 4, '\0'));
    QByteArray info;
    PutU32(info, 40);
    PutU32(info, 32);
    // Twice the height of the picture, because an icon's bitmap header counts the colour rows and
    // the mask rows together.
    PutU32(info, 64);
    PutU16(info, 1);
    PutU16(info, 32);
    // The remaining header fields are zero. They are 24 bytes after the 16 written above, which
    // makes the 40 announced in the first field.
    for (int i = 0; i < 6; ++i) {
        PutU32(info, 0);
    }
    QByteArray file;
    PutU16(file, 0);
    PutU16(file, 1);
    PutU16(file, 1);
    file.append(char(32)).append(char(32)).append('\0').append('\0');
    PutU16(file, 1);
    PutU16(file, 32);
    // 40 + 4096 + 128 = 4264 bytes for header, pixels and mask.
    PutU32(file, uint32_t(info.size() + bits.size()));
    // The picture begins right behind the 6 bytes of file header and the 16 of this single entry.
    PutU32(file, 22);
    return file + info + bits;
}

}  // namespace

QByteArray BusyAnimation() {
    // Also the number of dots: twelve steps of 30 degrees close the circle, and the bright dot
    // moves on by one per frame. The angle below assumes 12.
    constexpr int frames = 12;
    constexpr int rate = 4;  // jiffies
    QByteArray icons("fram", 4);
    for (int f = 0; f < frames; ++f) {
        QImage image = Blank(32, 32);
        QPainter p(&image);
        Smooth(p);
        p.setPen(Qt::NoPen);
        for (int dot = 0; dot < frames; ++dot) {
            // The 90 degrees put dot 0 at the top. As y grows downwards, rising angles run
            // clockwise.
            const double angle = (dot * 30 - 90) * M_PI / 180.0;
            // How many steps ago this dot was the bright one. Adding frames keeps the remainder
            // from going negative: in frame 0, dot 11 has age (0 - 11 + 12) % 12 = 1.
            const int age = (f - dot + frames) % frames;
            QColor colour = Accent;
            // Fades by 0.12 per step: 1.0, 0.88, 0.76 and so on to 0.16 at age 7. From age 8 the
            // lower limit of 0.15 holds, so the ring stays visible all round.
            colour.setAlphaF(std::max(0.15, 1.0 - age * 0.12));
            p.setBrush(colour);
            p.drawEllipse(QPointF(16 + 11.5 * std::cos(angle), 16 + 11.5 * std::sin(angle)), 2.6, 2.6);
        }
        // Painting has to be finished before IconFile reads the pixels.
        p.end();
        icons += Chunk("icon", IconFile(image));
    }
    QByteArray info("INFO", 4);
    // The lengths are given so that the closing zero counts as part of the text: 12 letters and
    // the zero make 13.
    info += Chunk("INAM", QByteArray("Brevane busy\0", 13));
    info += Chunk("IART", QByteArray("Brevane\0", 8));
    QByteArray header;
    // Nine fields of four bytes make the 36 in the first. As many steps as frames means they play
    // in the order stored, and 12 frames of 4 jiffies (sixtieths of a second) make one turn in 0.8
    // seconds.
    for (uint32_t v : {36u, uint32_t(frames), uint32_t(frames), 32u, 32u, 32u, 1u, uint32_t(rate), 1u}) {
        PutU32(header, v);
    }
    QByteArray rates;
    for (int f = 0; f < frames; ++f) {
        PutU32(rates, rate);
    }
    // Built from the inside out, because Chunk writes the size first and so needs its content
    // complete. The four letters at the start of body, info and icons name the kind of list and
    // count as data.
    QByteArray body("ACON", 4);
    body += Chunk("LIST", info);
    body += Chunk("anih", header);
    body += Chunk("rate", rates);
    body += Chunk("LIST", icons);
    return Chunk("RIFF", body);
}

}  // namespace skinpack
