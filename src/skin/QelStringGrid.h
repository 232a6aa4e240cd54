// TQelStringGrid: a string grid that can draw a bitmap behind its cells (the picture scrolls with the
// cells and repeats downwards) and aligns the cells' texts.
#pragma once

#include <QImage>
#include <QTableWidget>

namespace brv {

class TQelStringGrid : public QTableWidget {
    Q_OBJECT

public:
    explicit TQelStringGrid(QWidget* AParent = nullptr);

    const QImage& Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage& AValue);
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment AValue);

    // Where on the bitmap the cell (ARow, AColumn) at ACell (viewport coordinates) takes its background:
    // the cell's place plus the widths of the columns scrolled out on the left and the heights of the rows
    // scrolled out above, y wrapped at the bitmap's height.
    QPoint BitmapOrigin(const QRect& ACell) const;

private:
    QImage FBitmap;
    Qt::Alignment FAlignment = Qt::AlignLeft;
};

}  // namespace brv
