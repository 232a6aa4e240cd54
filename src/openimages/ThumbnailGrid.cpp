/*
 * Draws a scrolling grid of thumbnails and loads pictures as cells come into view. Painting a cell
 * requests it from the source, the loader answers through Arrived, and the picture goes into a
 * cache that drops the one longest unused when it is full. FRequested, FLoading, FAhead, FCache
 * and FOrder describe the same cells and must be kept in step. A new count or thumbnail size
 * starts a new generation, whose number is part of the loader's keys, so late answers for old
 * cells are ignored. Once the view is complete, painting asks for nearby cells ahead.
 */
#include "openimages/ThumbnailGrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace brv {

namespace {

const QColor kSelectionColor(16, 162, 222);
// Also the margin by which repaint areas grow, so that the outline around a thumbnail is redrawn
// with it.
constexpr int kSelectionWidth = 3;

}  // namespace

TThumbnailGrid::TThumbnailGrid(QWidget* AParent) : QAbstractScrollArea(AParent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    connect(&FLoader, &TThumbnailLoader::Loaded, this, &TThumbnailGrid::Arrived);
    connect(&FLoader, &TThumbnailLoader::Failed, this, [this](quint64 AKey, const QString&) {
        // The upper half of a key is the generation and the lower half the cell's index. Without
        // this test an old failure would hit the new cell with the same index.
        if (quint32(AKey >> 32) == FGeneration) {
            // FRequested stays set, so a file that failed is not asked for again at each repaint.
            FLoading.erase(int(AKey & 0xFFFFFFFFu));
            FAhead.erase(int(AKey & 0xFFFFFFFFu));
            emit PictureLoaded(int(AKey & 0xFFFFFFFFu));
        }
    });
}

// Reloads even for an unchanged count, because the source may now give other cells for the same
// indexes.
void TThumbnailGrid::SetCount(int ACount) {
    FCount = std::max(0, ACount);
    FSelection.clear();
    ReloadAll();
    UpdateScrollBar();
    emit SelectionChanged();
}

void TThumbnailGrid::SetThumbSize(int AWidth, int AHeight) {
    AWidth = std::max(1, AWidth);
    AHeight = std::max(1, AHeight);
    // A new size drops the pictures, which were requested for the old one. The same size returns
    // here and keeps them.
    if (AWidth == FThumbWidth && AHeight == FThumbHeight) {
        return;
    }
    FThumbWidth = AWidth;
    FThumbHeight = AHeight;
    ReloadAll();
    UpdateScrollBar();
}

void TThumbnailGrid::SetColumns(int AColumns) {
    // With 0 the number of columns is automatic and Columns() takes it from the width.
    FColumns = std::max(0, AColumns);
    UpdateScrollBar();
    viewport()->update();
}

int TThumbnailGrid::Columns() const {
    if (FColumns > 0) {
        return FColumns;
    }
    // A width of 500, thumbnails of 100 and a border of 10 give 490 / 110 = 4 columns.
    return std::max(1, (viewport()->width() - kBorder) / (FThumbWidth + kBorder));
}

int TThumbnailGrid::VisibleRows() const {
    return std::max(1, (viewport()->height() - kBorder) / RowHeight());
}

void TThumbnailGrid::SetBottomGap(int AGap) {
    FBottomGap = std::max(0, AGap);
    UpdateScrollBar();
    viewport()->update();
}

void TThumbnailGrid::SetCacheLimit(int APictures) {
    FCacheLimit = std::max(1, APictures);
    while (int(FCache.size()) > FCacheLimit) {
        Evict(FOrder.front());
    }
}

void TThumbnailGrid::SetMultiSelect(bool AValue) {
    FMultiSelect = AValue;
    if (!FMultiSelect && FSelection.size() > 1) {
        SetSelectedIndex(SelectedIndex());
    }
}

void TThumbnailGrid::SetSelectedIndex(int AIndex) {
    // An index out of range just clears the selection, and the signal is sent all the same.
    FSelection.clear();
    if (AIndex >= 0 && AIndex < FCount) {
        FSelection.append(AIndex);
    }
    viewport()->update();
    emit SelectionChanged();
}

// Cells already selected keep their place and the others follow by index: with 3 and 1 selected
// out of 5 cells, the order becomes 3, 1, 0, 2, 4.
void TThumbnailGrid::SelectAll() {
    for (int i = 0; i < FCount; ++i) {
        if (!FSelection.contains(i)) {
            FSelection.append(i);
        }
    }
    viewport()->update();
    emit SelectionChanged();
}

void TThumbnailGrid::Deselect() {
    FSelection.clear();
    viewport()->update();
    emit SelectionChanged();
}

void TThumbnailGrid::Select(int AIndex, bool AToggle) {
    if (AToggle && FMultiSelect) {
        // A cell that is taken out and picked again goes to the end of the selection order.
        if (!FSelection.removeOne(AIndex)) {
            FSelection.append(AIndex);
        }
    } else {
        FSelection = {AIndex};
    }
    viewport()->update();
    emit SelectionChanged();
}

void TThumbnailGrid::CenterOn(int AIndex) {
    if (AIndex < 0 || AIndex >= FCount) {
        return;
    }
    const int top = kBorder + (AIndex / Columns()) * RowHeight();
    // Brings the middle of the row to the middle of the view. The scroll bar limits the value, so
    // rows near either end stay off centre.
    verticalScrollBar()->setValue(top + RowHeight() / 2 - viewport()->height() / 2);
}

QRect TThumbnailGrid::ThumbRect(int AIndex) const {
    const int columns = Columns();
    const int x = kBorder + (AIndex % columns) * (FThumbWidth + kBorder);
    const int y = kBorder + (AIndex / columns) * RowHeight() - verticalScrollBar()->value();
    return QRect(x, y, FThumbWidth, FThumbHeight);
}

// The reverse of ThumbRect. The caption strip counts as part of its cell, the borders between
// cells do not.
int TThumbnailGrid::ImageAt(const QPoint& APoint) const {
    const int columns = Columns();
    const int y = APoint.y() + verticalScrollBar()->value() - kBorder;
    const int x = APoint.x() - kBorder;
    // Tested before the divisions, which round towards zero and would put -5 into column 0.
    if (x < 0 || y < 0) {
        return -1;
    }
    const int column = x / (FThumbWidth + kBorder);
    const int row = y / RowHeight();
    if (column >= columns || x % (FThumbWidth + kBorder) >= FThumbWidth ||
        y % RowHeight() >= FThumbHeight + FBottomGap) {
        return -1;
    }
    const int index = row * columns + column;
    return index < FCount ? index : -1;
}

void TThumbnailGrid::ReloadImage(int AIndex) {
    // This also clears the request mark, so the next paint asks the source for the cell again.
    Evict(AIndex);
    viewport()->update();
}

void TThumbnailGrid::Evict(int AIndex) {
    const auto it = FCache.find(AIndex);
    if (it != FCache.end()) {
        const QPixmap& picture = it->second.first;
        // Must match the sum in Put and be taken while the entry still exists, since picture
        // refers into the cache.
        FCacheBytes -= qint64(picture.width()) * picture.height() * 4;
        // The order's node goes before the cache entry, which holds the iterator to it.
        FOrder.erase(it->second.second);
        FCache.erase(it);
    }
    FRequested.erase(AIndex);
    FAhead.erase(AIndex);
    if (FLoading.erase(AIndex) != 0) {
        FLoader.Forget(KeyOf(AIndex));
    }
}

void TThumbnailGrid::ReloadAll() {
    FLoader.Clear();
    // An answer still under way for the old cells now fails the generation test in Arrived.
    ++FGeneration;
    FCache.clear();
    FOrder.clear();
    FRequested.clear();
    FLoading.clear();
    FAhead.clear();
    FCaptions.clear();
    FCacheBytes = 0;
    viewport()->update();
}

void TThumbnailGrid::UpdateScrollBar() {
    // Rounded up, so that a last row that is not full counts: 10 cells in 4 columns give 13 / 4 =
    // 3 rows.
    const int rows = (FCount + Columns() - 1) / Columns();
    const int height = kBorder + rows * RowHeight();
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(RowHeight() / 3 + 1);
}

void TThumbnailGrid::Touch(int AIndex) {
    auto& entry = FCache.at(AIndex);
    // Moving a node by splice keeps its iterator valid, so the cache entry needs no change. The
    // back of the list is the most recently used cell.
    FOrder.splice(FOrder.end(), FOrder, entry.second);
}

void TThumbnailGrid::Put(int AIndex, const QImage& APicture) {
    // Takes out an older picture of the cell, so its bytes are not counted twice. It clears the
    // request mark as well, which is why the mark is set again below.
    Evict(AIndex);
    QPixmap picture = QPixmap::fromImage(APicture);
    FCacheBytes += qint64(picture.width()) * picture.height() * 4;
    FPeakCacheBytes = std::max(FPeakCacheBytes, FCacheBytes);
    FOrder.push_back(AIndex);
    FCache.emplace(AIndex, std::make_pair(std::move(picture), std::prev(FOrder.end())));
    FRequested[AIndex] = true;
    // The new picture is at the back, so older ones go first. They lose their request mark too and
    // are asked for again when painted.
    while (int(FCache.size()) > FCacheLimit) {
        Evict(FOrder.front());
    }
}

void TThumbnailGrid::Request(int AIndex, bool AAhead) {
    if (FRequested.count(AIndex) != 0 || !FSource) {
        // A cell asked for ahead that came into view before its picture is decoded at once.
        const auto ahead = FAhead.find(AIndex);
        if (!AAhead && ahead != FAhead.end()) {
            FLoader.Request(KeyOf(AIndex), ahead->second, QSize(FThumbWidth, FThumbHeight));
            FAhead.erase(ahead);
        }
        return;
    }
    // Set before the source is asked, so a cell with neither a picture nor a file name is not
    // asked for at each repaint.
    FRequested[AIndex] = true;
    TCell cell = FSource(AIndex);
    FCaptions[AIndex] = cell.Caption;
    if (!cell.Picture.isNull()) {
        Put(AIndex, cell.Picture);
    } else if (!cell.FileName.isEmpty()) {
        FLoading.insert(AIndex);
        if (AAhead) {
            // The name is kept so that a later request in view need not go back to the source.
            FAhead.emplace(AIndex, cell.FileName);
        }
        FLoader.Request(KeyOf(AIndex), cell.FileName, QSize(FThumbWidth, FThumbHeight), AAhead);
    }
}

void TThumbnailGrid::RequestAhead() {
    if (FCount == 0 || !FSource) {
        return;
    }
    const auto [first, last] = CellsInView(0);
    // Nothing is asked for ahead while a cell in view is unrequested or loading, so the visible
    // pictures come first.
    for (int i = first; i <= last; ++i) {
        if (FRequested.count(i) == 0 || FLoading.count(i) != 0) {
            return;
        }
    }
    // The nearest first: the rest of the row and the screen below, then the row above, no more than the
    // cache keeps beside the cells in view.
    const int columns = Columns();
    // With cells 8 to 19 in view, 4 columns and 3 visible rows, this reaches cell 31, and the row
    // above adds 7 down to 4.
    const int below = std::min(FCount - 1, last + VisibleRows() * columns);
    std::vector<int> cells;
    for (int i = last + 1; i <= below; ++i) {
        cells.push_back(i);
    }
    for (int i = first - 1; i >= std::max(0, first - columns); --i) {
        cells.push_back(i);
    }
    // With a limit of 20 and 12 cells in view, only the 8 nearest stay.
    cells.resize(std::min(cells.size(), size_t(std::max(0, FCacheLimit - (last - first + 1)))));
    // The loader takes the newest request first.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        Request(*it, true);
    }
}

// The range includes both ends and rows that are partly visible. At scroll position 400, with a
// border of 10, rows of 150 and a view of 600, it covers rows 2 to 6. Without cells it gives 0 and
// -1, which is empty.
std::pair<int, int> TThumbnailGrid::CellsInView(int AMarginRows) const {
    const int columns = Columns();
    const int top = verticalScrollBar()->value();
    const int firstRow = std::max(0, (top - kBorder) / RowHeight() - AMarginRows);
    const int lastRow = (top + viewport()->height()) / RowHeight() + AMarginRows;
    return {firstRow * columns, std::min(FCount - 1, lastRow * columns + columns - 1)};
}

void TThumbnailGrid::ForgetOutOfView() {
    if (FLoading.empty()) {
        return;
    }
    // Cells asked for in view are dropped a row beyond it, those asked for ahead beyond their reach.
    const auto [first, last] = CellsInView(1);
    const auto [firstAhead, lastAhead] = CellsInView(VisibleRows() + 1);
    for (auto it = FLoading.begin(); it != FLoading.end();) {
        const bool ahead = FAhead.count(*it) != 0;
        if (ahead ? *it < firstAhead || *it > lastAhead : *it < first || *it > last) {
            FLoader.Forget(KeyOf(*it));
            // Without this the cell would count as requested and stay blank when scrolled back
            // into view.
            FRequested.erase(*it);
            FAhead.erase(*it);
            it = FLoading.erase(it);
        } else {
            ++it;
        }
    }
}

void TThumbnailGrid::Arrived(quint64 AKey, const QImage& APicture) {
    if (quint32(AKey >> 32) != FGeneration) {
        return;
    }
    const int index = int(AKey & 0xFFFFFFFFu);
    // Taken off the loading set before Put, whose call to Evict would otherwise tell the loader to
    // forget this key.
    FLoading.erase(index);
    FAhead.erase(index);
    if (!APicture.isNull()) {
        Put(index, APicture);
    }
    // Covers the caption and the outline too. The repaint also runs RequestAhead again, which goes
    // on once the last cell in view has arrived.
    viewport()->update(ThumbRect(index).adjusted(-kSelectionWidth, -kSelectionWidth, kSelectionWidth,
                                                 kSelectionWidth + FBottomGap));
    emit PictureLoaded(index);
}

void TThumbnailGrid::paintEvent(QPaintEvent* AEvent) {
    QPainter painter(viewport());
    painter.fillRect(AEvent->rect(), palette().color(QPalette::Base));
    if (FCount == 0) {
        return;
    }
    const auto [first, last] = CellsInView(0);
    for (int i = first; i <= last; ++i) {
        const QRect thumb = ThumbRect(i);
        if (!thumb.adjusted(-kSelectionWidth, -kSelectionWidth, kSelectionWidth, FBottomGap + kSelectionWidth)
                 .intersects(AEvent->rect())) {
            continue;
        }
        // Comes before the cache lookup, because the source may hand over a picture at once.
        Request(i);
        painter.fillRect(thumb, Qt::white);
        const auto it = FCache.find(i);
        if (it != FCache.end()) {
            Touch(i);
            const QPixmap& picture = it->second.first;
            QSize size = picture.size();
            // A smaller picture keeps its size unless FEnlarge is set. A larger one is fitted in
            // proportion: 400 by 300 in a cell of 188 by 138 becomes 184 by 138.
            if (FEnlarge || size.width() > thumb.width() || size.height() > thumb.height()) {
                size.scale(thumb.size(), Qt::KeepAspectRatio);
            }
            const QRect target(thumb.left() + (thumb.width() - size.width()) / 2,
                               thumb.top() + (thumb.height() - size.height()) / 2, size.width(), size.height());
            if (target.size() != picture.size()) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
            }
            painter.drawPixmap(target, picture);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        }
        if (AfterPaint) {
            // Whatever the callback changes on the painter is undone before the caption and
            // outline are drawn.
            painter.save();
            AfterPaint(painter, i, thumb);
            painter.restore();
        }
        if (FBottomGap > 0) {
            const QRect caption(thumb.left(), thumb.bottom() + 1, thumb.width(), FBottomGap);
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine,
                             painter.fontMetrics().elidedText(FCaptions.count(i) ? FCaptions[i] : QString(),
                                                              Qt::ElideMiddle, caption.width()));
        }
        if (IsSelected(i)) {
            painter.setPen(QPen(kSelectionColor, kSelectionWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            // QPainter draws a rectangle's outline one pixel beyond its width and height, so the
            // line runs one pixel outside the thumbnail on all four sides.
            painter.drawRect(thumb.adjusted(-1, -1, 0, 0));
        }
    }
    RequestAhead();
}

void TThumbnailGrid::resizeEvent(QResizeEvent* AEvent) {
    QAbstractScrollArea::resizeEvent(AEvent);
    UpdateScrollBar();
    ForgetOutOfView();
}

void TThumbnailGrid::scrollContentsBy(int /*ADx*/, int /*ADy*/) {
    // Cells now out of reach are dropped first, so the loader does not spend time on them while
    // the repaint asks for the new ones.
    ForgetOutOfView();
    viewport()->update();
}

void TThumbnailGrid::mousePressEvent(QMouseEvent* AEvent) {
    const int index = ImageAt(AEvent->position().toPoint());
    if (AEvent->button() == Qt::LeftButton) {
        if (index >= 0) {
            Select(index, (AEvent->modifiers() & Qt::ControlModifier) != 0);
        } else if (!FSelection.isEmpty()) {
            // A left press beside the cells clears the selection.
            Deselect();
        }
    }
    // Sent for each button and after the selection has changed, so a receiver sees the new one.
    emit MousePressed(AEvent);
}

void TThumbnailGrid::mouseMoveEvent(QMouseEvent* AEvent) {
    emit MouseMoved(AEvent);
}

// Qt delivers the second press of a double click here and not to mousePressEvent, so it does not
// change the selection again.
void TThumbnailGrid::mouseDoubleClickEvent(QMouseEvent* AEvent) {
    const int index = ImageAt(AEvent->position().toPoint());
    if (index >= 0 && AEvent->button() == Qt::LeftButton) {
        emit ImageDoubleClicked(index);
    }
}

}  // namespace brv
