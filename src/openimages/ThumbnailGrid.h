// A scrolling grid of thumbnails that asks for a cell's picture when the cell comes into view: a ready
// picture (a placeholder, a generated picture) or a file that TThumbnailLoader decodes on a worker thread.
// Once every cell in view has its picture, the cells a screen below and a row above are decoded ahead, at
// a lower priority, as far as the cache holds them.
// It keeps a bounded cache of the pictures it has shown, a single or multiple selection (in the order the
// thumbnails were selected), and tells its owner about clicks, double clicks and the mouse over it.
#pragma once

#include "openimages/Thumbnails.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>

#include <functional>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace brv {

class TThumbnailGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    // What a cell shows: Picture when it is ready, else the file FileName to decode (nothing when empty).
    struct TCell {
        QImage Picture;
        QString FileName;
        QString Caption;
    };
    using TCellSource = std::function<TCell(int AIndex)>;

    explicit TThumbnailGrid(QWidget* AParent = nullptr);

    void SetSource(TCellSource ASource) { FSource = std::move(ASource); }
    // The number of cells; the pictures, the requests and the selection are dropped.
    void SetCount(int ACount);
    int Count() const { return FCount; }
    // The box of a thumbnail; pictures of another size are asked for again.
    void SetThumbSize(int AWidth, int AHeight);
    int ThumbWidth() const { return FThumbWidth; }
    int ThumbHeight() const { return FThumbHeight; }
    // Fixed columns; 0 fits as many as the width takes (at least one).
    void SetColumns(int AColumns);
    int Columns() const;
    int VisibleRows() const;
    // The gaps between thumbnails and the caption's height below each (0: no captions).
    static constexpr int kBorder = 6;
    void SetBottomGap(int AGap);
    int BottomGap() const { return FBottomGap; }
    // The most pictures kept; the least recently shown go first.
    void SetCacheLimit(int APictures);
    int CacheLimit() const { return FCacheLimit; }
    qint64 CacheBytes() const { return FCacheBytes; }
    qint64 PeakCacheBytes() const { return FPeakCacheBytes; }

    // Pictures smaller than the thumbnail box are enlarged to fit it (by default they keep their size).
    void SetEnlarge(bool AValue) { FEnlarge = AValue; }

    void SetMultiSelect(bool AValue);
    bool MultiSelect() const { return FMultiSelect; }
    // The selected cells in the order they were selected; SelectedIndex the last one, -1 for none.
    const QList<int>& Selection() const { return FSelection; }
    int SelectedIndex() const { return FSelection.isEmpty() ? -1 : FSelection.last(); }
    bool IsSelected(int AIndex) const { return FSelection.contains(AIndex); }
    void SetSelectedIndex(int AIndex);
    void SelectAll();
    void Deselect();
    // Scrolls so that AIndex is in the middle of the view.
    void CenterOn(int AIndex);

    // The cell under a point of the viewport, -1 for none; a cell's thumbnail box in the viewport.
    int ImageAt(const QPoint& APoint) const;
    QRect ThumbRect(int AIndex) const;
    // Drops the picture of a cell (it is asked for again when painted), or of every cell.
    void ReloadImage(int AIndex);
    void ReloadAll();
    // Cells whose picture is being decoded.
    int Pending() const { return FLoader.Pending(); }
    TThumbnailLoader& Loader() { return FLoader; }
    // Whether a cell's picture is in the cache.
    bool HasPicture(int AIndex) const { return FCache.count(AIndex) != 0; }

    // Drawn after a thumbnail (marks over it).
    std::function<void(QPainter& APainter, int AIndex, const QRect& AThumb)> AfterPaint;

signals:
    void SelectionChanged();
    void ImageDoubleClicked(int AIndex);
    void MousePressed(QMouseEvent* AEvent);
    void MouseMoved(QMouseEvent* AEvent);
    // A picture arrived or failed (AIndex), after it was painted.
    void PictureLoaded(int AIndex);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void scrollContentsBy(int ADx, int ADy) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

private:
    int RowHeight() const { return FThumbHeight + kBorder + FBottomGap; }
    void UpdateScrollBar();
    void Put(int AIndex, const QImage& APicture);
    void Evict(int AIndex);
    void Touch(int AIndex);
    void Request(int AIndex, bool AAhead = false);
    // The cells near the view, once those in view have their pictures.
    void RequestAhead();
    quint64 KeyOf(int AIndex) const { return (quint64(FGeneration) << 32) | quint32(AIndex); }
    void Arrived(quint64 AKey, const QImage& APicture);
    // The cells in view (first and last index) and a row beyond them both ways.
    std::pair<int, int> CellsInView(int AMarginRows) const;
    // Drops the decoding of the cells that have left the view; they are asked for again when they return.
    void ForgetOutOfView();
    void Select(int AIndex, bool AToggle);

    TCellSource FSource;
    TThumbnailLoader FLoader;
    int FCount = 0;
    int FThumbWidth = 110;
    int FThumbHeight = 110;
    int FColumns = 0;
    int FBottomGap = 0;
    int FCacheLimit = 100;
    bool FMultiSelect = false;
    bool FEnlarge = false;
    QList<int> FSelection;
    quint32 FGeneration = 1;
    // The cache: pictures by cell, the least recently shown first in FOrder.
    std::unordered_map<int, std::pair<QPixmap, std::list<int>::iterator>> FCache;
    std::list<int> FOrder;
    std::unordered_map<int, bool> FRequested;
    // The cells whose picture a worker is decoding, and those of them asked for ahead with their files.
    std::unordered_set<int> FLoading;
    std::unordered_map<int, QString> FAhead;
    std::unordered_map<int, QString> FCaptions;
    qint64 FCacheBytes = 0;
    qint64 FPeakCacheBytes = 0;
};

}  // namespace brv
