/*
 * Paints panels by stretching one small bitmap to the panel's size without distorting its corners,
 * or by drawing a bordered rectangle when no bitmap is set. The composition is a free function
 * without state, and each paint runs it again for the current size, so a resize leaves no stale
 * picture behind.
 */
#include "skin/QelPanels.h"

#include "skin/SkinInterface.h"

#include <QPainter>

namespace brv {

QImage ComposeNineSlice(const QImage& ABitmap, const TQelMargins& AMargins, QSize ASize) {
    QImage result(ASize, QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    const int bw = ABitmap.width(), bh = ABitmap.height();
    const int W = ASize.width(), H = ASize.height();
    const int L = AMargins.Left, T = AMargins.Top, R = AMargins.Right, B = AMargins.Bottom;
    if (ABitmap.isNull() || L >= bw - R || T >= bh - B) {
        return result;
    }
    QPainter p(&result);
    auto copy = [&](int sx1, int sy1, int sx2, int sy2, int dx1, int dy1, int dx2, int dy2) {
        // A target narrower than both margins drops the stretched parts: with margins of 10 and a
        // width of 15 the centre would run from 10 to 5 and is skipped, while the corners overlap.
        if (dx2 > dx1 && dy2 > dy1 && sx2 > sx1 && sy2 > sy1) {
            p.drawImage(QRect(dx1, dy1, dx2 - dx1, dy2 - dy1), ABitmap, QRect(sx1, sy1, sx2 - sx1, sy2 - sy1));
        }
    };
    // Edges.
    copy(L, 0, bw - R, T, L, 0, W - R, T);
    copy(L, bh - B, bw - R, bh, L, H - B, W - R, H);
    copy(0, T, L, bh - B, 0, T, L, H - B);
    copy(bw - R, T, bw, bh - B, W - R, T, W, H - B);
    // Corners, unscaled.
    copy(0, 0, L, T, 0, 0, L, T);
    copy(bw - R, 0, bw, T, W - R, 0, W, T);
    copy(0, bh - B, L, bh, 0, H - B, L, H);
    copy(bw - R, bh - B, bw, bh, W - R, H - B, W, H);
    // Centre.
    copy(L, T, bw - R, bh - B, L, T, W - R, H - B);
    return result;
}

TQelPanel::TQelPanel(QWidget* AParent) : QWidget(AParent) {
    resize(185, 41);
    setFocusPolicy(Qt::TabFocus);
}

void TQelPanel::SetBorderWidth(int AValue) {
    if (AValue != FBorderWidth) {
        FBorderWidth = AValue;
        update();
    }
}

void TQelPanel::SetBorderColor(uint32_t AValue) {
    if (AValue != FBorderColor) {
        FBorderColor = AValue;
        update();
    }
}

void TQelPanel::SetColor(uint32_t AValue) {
    if (AValue != FColor) {
        FColor = AValue;
        update();
    }
}

TRect TQelPanel::FlatRect() const {
    // A pen is centred on the outline, so half its width falls outside the rectangle. With a
    // border of 4, a panel 185 wide gives 2 to 183, and these 181 plus the pen's 4 fill the 185
    // again.
    const int inset = FBorderWidth > 0 ? FBorderWidth / 2 : 0;
    return TRect{inset, inset, width() - inset, height() - inset};
}

void TQelPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!FBitmap.isNull()) {
        p.drawImage(0, 0, ComposeNineSlice(FBitmap, FBitmapMargins, size()));
        return;
    }
    p.setBrush(SkinColorToQColor(FColor));
    if (FBorderWidth <= 0) {
        p.setPen(Qt::NoPen);
    } else {
        p.setPen(QPen(SkinColorToQColor(FBorderColor), FBorderWidth));
    }
    const TRect r = FlatRect();
    p.drawRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
}

}  // namespace brv
