/*
 * Draws table cells over one picture that seems to lie behind the whole table. A delegate paints
 * the cells and asks the grid for each cell's place on the picture, which the grid works out from
 * the cell's position and the sizes of what is scrolled out. This relies on scrolling by whole
 * items.
 */
#include "skin/QelStringGrid.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace brv {

namespace {

class TBitmapCellDelegate : public QStyledItemDelegate {
public:
    explicit TBitmapCellDelegate(TQelStringGrid* AGrid) : QStyledItemDelegate(AGrid), FGrid(AGrid) {}

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override {
        const QImage& bitmap = FGrid->Bitmap();
        if (bitmap.isNull()) {
            QStyledItemDelegate::paint(APainter, AOption, AIndex);
            return;
        }
        const QRect cell = AOption.rect;
        if (AOption.state & QStyle::State_Selected) {
            APainter->fillRect(cell, AOption.palette.highlight());
        } else {
            APainter->drawImage(cell.topLeft(), bitmap, QRect(FGrid->BitmapOrigin(cell), cell.size()));
        }
        Qt::Alignment horizontal = FGrid->Alignment() & Qt::AlignHorizontal_Mask;
        if (FGrid->layoutDirection() == Qt::RightToLeft) {
            horizontal = horizontal == Qt::AlignLeft ? Qt::AlignRight : horizontal == Qt::AlignRight ? Qt::AlignLeft : horizontal;
        }
        APainter->setPen(AOption.palette.color(QPalette::Text));
        APainter->drawText(cell, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), AIndex.data().toString());
    }

private:
    TQelStringGrid* FGrid;
};

}  // namespace

TQelStringGrid::TQelStringGrid(QWidget* AParent) : QTableWidget(AParent) {
    // setItemDelegate takes no ownership; the delegate is freed as a child of the grid.
    setItemDelegate(new TBitmapCellDelegate(this));
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

void TQelStringGrid::SetBitmap(const QImage& AValue) {
    FBitmap = AValue;
    viewport()->update();
}

void TQelStringGrid::SetAlignment(Qt::Alignment AValue) {
    if (AValue != FAlignment) {
        FAlignment = AValue;
        viewport()->update();
    }
}

QPoint TQelStringGrid::BitmapOrigin(const QRect& ACell) const {
    int x = ACell.left();
    // With whole-item scrolling the widths left of the first visible column equal the scrolled
    // distance. If columnAt finds no column it returns -1 and nothing is added.
    for (int c = 0; c < columnAt(0) && c < columnCount(); ++c) {
        x += columnWidth(c);
    }
    int y = ACell.top();
    for (int r = 0; r < rowAt(0) && r < rowCount(); ++r) {
        y += rowHeight(r);
    }
    // Downwards the picture repeats: y = 230 on a bitmap 100 high reads from 30. x is left
    // unwrapped.
    if (!FBitmap.isNull() && y >= FBitmap.height()) {
        y %= FBitmap.height();
    }
    return QPoint(x, y);
}

}  // namespace brv
