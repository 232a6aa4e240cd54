/*
 * Shows a picture at a percentage zoom in a scrollable viewport and lets the user drag a selection
 * rectangle over it. The selection is kept in picture pixels, while painting and hit testing work
 * in view pixels; Origin, ViewToPicture and PictureToView convert between the two from the zoom
 * and the scroll bars. A press picks a drag code through HitTest and records the start, moves and
 * the release pass through DragTo, and DragTo updates the selection and emits SelectionChanged.
 * Changes of picture, zoom or size must call UpdateScrollBars, because Origin reads the scroll
 * positions.
 */
#include "dialogs/ImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "platform/imagepack/IEBitmap.h"
#include "rtl/Math.h"

namespace brv {

namespace {

constexpr int kGrip = 6;  // view pixels around an edge that take it

}  // namespace

TImageView::TImageView(QWidget* AParent) : QAbstractScrollArea(AParent) {
    setObjectName(QStringLiteral("Image"));
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(palette);
    // Without tracking, moves arrive only while a button is down, and the hover cursor in
    // mouseMoveEvent would not change.
    viewport()->setMouseTracking(true);
    // Origin reads the scroll bars at paint time, so a new value needs nothing more than a
    // repaint.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

void TImageView::SetPicture(TIEBitmap* APicture) {
    if (APicture == nullptr || APicture->IsEmpty()) {
        FPicture = QImage();
    } else {
        // The deep copy lets the view go on painting whatever later happens to APicture. Zoom and
        // selection stay as they were.
        FPicture = APicture->ToQImage().copy();
    }
    UpdateScrollBars();
    viewport()->update();
}

// AValue is a percentage, held at 1 or more because ViewToPicture divides by it.
void TImageView::SetZoom(double AValue) {
    AValue = std::max(1.0, AValue);
    // An unchanged zoom emits nothing, so a slot that sets the same zoom back does not loop.
    if (AValue == FZoom) {
        return;
    }
    FZoom = AValue;
    UpdateScrollBars();
    viewport()->update();
    emit ZoomChanged();
}

void TImageView::Fit() {
    if (FPicture.isNull()) {
        return;
    }
    const double zx = viewport()->width() * 100.0 / FPicture.width();
    const double zy = viewport()->height() * 100.0 / FPicture.height();
    // The smaller ratio makes both sides fit: a 1600 x 900 picture in an 800 x 600 view gives 50
    // and 66.7, so 50. Small pictures are enlarged the same way.
    SetZoom(std::min(zx, zy));
}

void TImageView::SetSelectionMode(bool AValue) {
    FSelectionMode = AValue;
    // Switching the mode either way abandons a drag in progress.
    FDrag = 0;
    if (!AValue) {
        ClearSelection();
    }
}

// Takes the rectangle in picture pixels as given, without clipping it, and emits no
// SelectionChanged, unlike DragTo.
void TImageView::SetSelection(const TRect& AValue) {
    FSelection = AValue;
    viewport()->update();
}

void TImageView::UpdateScrollBars() {
    // Rounded up so that a partly covered last pixel can be scrolled to: 1001 pixels at 50 % are
    // 500.5, so 501, and a 400 pixel view scrolls from 0 to 101.
    const int w = static_cast<int>(std::ceil(FPicture.width() * FZoom / 100));
    const int h = static_cast<int>(std::ceil(FPicture.height() * FZoom / 100));
    horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

QPointF TImageView::Origin() const {
    const double w = FPicture.width() * FZoom / 100;
    const double h = FPicture.height() * FZoom / 100;
    // A picture smaller than the view is centred; a larger one scrolls.
    const double x = w < viewport()->width() ? (viewport()->width() - w) / 2 : -horizontalScrollBar()->value();
    const double y = h < viewport()->height() ? (viewport()->height() - h) / 2 : -verticalScrollBar()->value();
    // Centring can give half pixels; a 300 pixel picture in an 801 pixel view starts at 250, not
    // 250.5.
    return {std::floor(x), std::floor(y)};
}

QPointF TImageView::ViewToPicture(const QPointF& APoint) const {
    return (APoint - Origin()) * (100.0 / FZoom);
}

QPointF TImageView::PictureToView(const QPointF& APoint) const {
    return APoint * (FZoom / 100.0) + Origin();
}

void TImageView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    if (FPicture.isNull()) {
        return;
    }
    const QPointF origin = Origin();
    const QRectF target(origin, QSizeF(FPicture.width() * FZoom / 100, FPicture.height() * FZoom / 100));
    // Smoothing applies only when shrinking; from 100 % up the picture's pixels keep hard edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, FZoom < 100);
    painter.drawImage(target, FPicture);
    if (FSelection.IsEmpty()) {
        return;
    }
    const QRectF selection(PictureToView(QPointF(FSelection.Left, FSelection.Top)),
                           PictureToView(QPointF(FSelection.Right, FSelection.Bottom)));
    // The area outside the selection is shaded.
    QPainterPath outside;
    outside.addRect(target);
    QPainterPath inside;
    inside.addRect(selection);
    painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 96));
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.drawRect(selection);
    painter.setPen(QPen(QColor(0x2F, 0x6F, 0xED), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(selection.adjusted(1, 1, -1, -1));
    painter.setBrush(Qt::white);
    painter.setPen(QColor(0x2F, 0x6F, 0xED));
    for (const QPointF& corner : {selection.topLeft(), selection.topRight(), selection.bottomLeft(),
                                  selection.bottomRight()}) {
        painter.drawRect(QRectF(corner - QPointF(3, 3), QSizeF(6, 6)));
    }
}

void TImageView::resizeEvent(QResizeEvent* AEvent) {
    QAbstractScrollArea::resizeEvent(AEvent);
    UpdateScrollBars();
}

// Returns the part under a view point: 0 outside, 1 inside, 2 left, 3 right, 4 top, 5 bottom, 6
// top left, 7 top right, 8 bottom left, 9 bottom right. Measuring in view pixels keeps the grip
// equally wide at every zoom.
int TImageView::HitTest(const QPointF& APoint) const {
    if (FSelection.IsEmpty()) {
        return 0;
    }
    const QPointF tl = PictureToView(QPointF(FSelection.Left, FSelection.Top));
    const QPointF br = PictureToView(QPointF(FSelection.Right, FSelection.Bottom));
    const bool nearLeft = std::abs(APoint.x() - tl.x()) <= kGrip;
    const bool nearRight = std::abs(APoint.x() - br.x()) <= kGrip;
    const bool nearTop = std::abs(APoint.y() - tl.y()) <= kGrip;
    const bool nearBottom = std::abs(APoint.y() - br.y()) <= kGrip;
    const bool withinX = APoint.x() >= tl.x() - kGrip && APoint.x() <= br.x() + kGrip;
    const bool withinY = APoint.y() >= tl.y() - kGrip && APoint.y() <= br.y() + kGrip;
    // The near tests look at one axis each, so without this a point far below the box but in line
    // with its left edge would count as that edge.
    if (!withinX || !withinY) {
        return 0;
    }
    // Corners come before edges, since a corner point is near two edges. With the top left at
    // (100, 50), the point (104, 53) is 4 and 3 pixels off and gives 6, not 2.
    if (nearTop && nearLeft) return 6;
    if (nearTop && nearRight) return 7;
    if (nearBottom && nearLeft) return 8;
    if (nearBottom && nearRight) return 9;
    if (nearLeft) return 2;
    if (nearRight) return 3;
    if (nearTop) return 4;
    if (nearBottom) return 5;
    return 1;
}

void TImageView::mousePressEvent(QMouseEvent* AEvent) {
    if (!FSelectionMode || FPicture.isNull() || AEvent->button() != Qt::LeftButton) {
        return;
    }
    const QPointF point = AEvent->position();
    FDrag = HitTest(point);
    if (FDrag == 0) {
        // Code 10, which HitTest never returns, stands for drawing a new selection.
        FDrag = 10;
    }
    FDragStart = ViewToPicture(point);
    // DragTo works from the rectangle at the press, not from the last step, so rounding does not
    // add up during a drag.
    FDragRect = FSelection;
}

void TImageView::mouseMoveEvent(QMouseEvent* AEvent) {
    if (!FSelectionMode) {
        return;
    }
    if (FDrag == 0) {
        // Indexed by the HitTest code; the order must match.
        static const Qt::CursorShape shapes[10] = {
            Qt::CrossCursor,    Qt::SizeAllCursor,  Qt::SizeHorCursor,  Qt::SizeHorCursor,  Qt::SizeVerCursor,
            Qt::SizeVerCursor,  Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor};
        viewport()->setCursor(shapes[HitTest(AEvent->position())]);
        return;
    }
    DragTo(ViewToPicture(AEvent->position()));
}

void TImageView::mouseReleaseEvent(QMouseEvent* AEvent) {
    if (FDrag != 0) {
        // Must run before FDrag is cleared, because DragTo chooses its action by it.
        DragTo(ViewToPicture(AEvent->position()));
        FDrag = 0;
    }
}

void TImageView::DragTo(const QPointF& APicturePoint) {
    const double dx = APicturePoint.x() - FDragStart.x();
    const double dy = APicturePoint.y() - FDragStart.y();
    const int pw = FPicture.width();
    const int ph = FPicture.height();
    double l = FDragRect.Left, t = FDragRect.Top, r = FDragRect.Right, b = FDragRect.Bottom;
    switch (FDrag) {
        case 1: {
            // Moved as a whole, kept inside the picture.
            const double mx = std::clamp(dx, -l, pw - r);
            const double my = std::clamp(dy, -t, ph - b);
            l += mx, r += mx, t += my, b += my;
            break;
        }
        case 10:
            l = FDragStart.x(), t = FDragStart.y(), r = APicturePoint.x(), b = APicturePoint.y();
            if (FAspectRatio > 0) {
                // FAspectRatio is height divided by width. With 0.75, a drag from (10, 50) to (50,
                // 45) is 40 wide, so 30 high, and goes upwards to 20.
                const double h = std::abs(r - l) * FAspectRatio;
                b = t + (b >= t ? h : -h);
            }
            break;
        default: {
            const int part = FDrag;
            // A corner moves two edges, so its code appears in one horizontal and one vertical
            // test.
            if (part == 2 || part == 6 || part == 8) l += dx;
            if (part == 3 || part == 7 || part == 9) r += dx;
            if (part == 4 || part == 6 || part == 7) t += dy;
            if (part == 5 || part == 8 || part == 9) b += dy;
            if (FAspectRatio > 0) {
                if (part == 4 || part == 5) {
                    // The height leads; the width follows about the centre.
                    const double w = std::abs(b - t) / FAspectRatio;
                    const double cx = (l + r) / 2;
                    l = cx - w / 2, r = cx + w / 2;
                } else {
                    const double h = std::abs(r - l) * FAspectRatio;
                    if (part == 6 || part == 7) {
                        // The width leads and replaces the height just dragged; the edge opposite
                        // the corner stays fixed.
                        t = b - h;
                    } else if (part == 8 || part == 9) {
                        b = t + h;
                    } else {
                        const double cy = (t + b) / 2;
                        t = cy - h / 2, b = cy + h / 2;
                    }
                }
            }
            break;
        }
    }
    // An edge dragged past its opposite leaves the sides swapped, so they are put in order here.
    TRect selection(static_cast<int>(Round(std::min(l, r))), static_cast<int>(Round(std::min(t, b))),
                    static_cast<int>(Round(std::max(l, r))), static_cast<int>(Round(std::max(t, b))));
    IntersectRect(selection, selection, TRect(0, 0, pw, ph));
    // When zoomed in, several mouse positions round to the same picture pixels; these cause no
    // repaint and no signal.
    if (selection == FSelection) {
        return;
    }
    FSelection = selection;
    viewport()->update();
    emit SelectionChanged();
}

}  // namespace brv
