/*
 * Keeps a category tree as a flat list of rows in tree order and draws the part that belongs to
 * the current choice. AddItem marks the tree data stale, RecalcItems derives Parent and Count
 * again, and ShownItems uses them to pick the rows. Each paint rebuilds FList and the row
 * rectangles, which ItemAt searches, so clicks and hovering depend on the last paint. ClickItem
 * moves the choice and reports it through OnChage.
 */
#include "skin/ProductListBox.h"

#include "BrevaneVersion.h"
#include "dunmarro/maindefs.h"
#include "rtl/Exceptions.h"
#include "rtl/Math.h"
#include "skin/SkinInterface.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace brv {

namespace {

struct TLevelColours {
    uint32_t Back;
    uint32_t Hot;
};

// Levels from 2 down share the light pair, on which DrawItem writes in the palette's text colour
// instead of white.
TLevelColours LevelColours(int ALevel) {
    if (ALevel == 0) return {0x666666, 0x333333};
    if (ALevel == 1) return {0xAAAAAA, 0x888888};
    return {0xF1F1F1, 0xDDDDDD};
}

// Flag dots in bit order, as alpha colours.
constexpr uint32_t FlagColours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF};

}  // namespace

TCategoryListBox::TCategoryListBox(QWidget* AParent) : QWidget(AParent), FScrollBar(new QScrollBar(Qt::Vertical)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    FScrollBar->setObjectName(QStringLiteral("vscrollbar"));
    FScrollBar->setParent(AParent);
    FScrollBar->hide();
    connect(FScrollBar, &QScrollBar::valueChanged, this, [this] { update(); });
    const QString folder = InstallFolder.isEmpty() ? QStringLiteral(BRV_SHARE_DIR) : InstallFolder;
    const QString name = folder + QStringLiteral("/skin/Resources/Lisbox.bmp");
    QImage sheet(name);
    if (sheet.isNull()) {
        // A constructor that throws gets no destructor call, and the QPointer does not own the
        // bar, so it is deleted here.
        delete FScrollBar;
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(name));
    }
    // Magenta is keyed out; every other pixel is opaque.
    FResources = sheet.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < FResources.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(FResources.scanLine(y));
        for (int x = 0; x < FResources.width(); ++x) {
            row[x] = (row[x] & 0xFFFFFF) == 0xFF00FF ? 0 : (row[x] | 0xFF000000u);
        }
    }
    PlaceScrollBar();
}

TCategoryListBox::~TCategoryListBox() {
    // If the parent has already deleted the bar, the QPointer is null and this does nothing.
    delete FScrollBar;  // a sibling on the parent: it goes with the list
}

// AValue should be -1 or an index of FItems, as DrawItem indexes FItems with it.
void TCategoryListBox::SetItemIndex(int AValue) {
    if (AValue != FItemIndex) {
        FItemIndex = AValue;
        Invalidate();
    }
}

void TCategoryListBox::AddItem(const QString& AText, int ACategory, void* AData, int AFlags) {
    // Each item has its own allocation, so its address holds when FItems grows; Parent and FList
    // keep raw pointers to items.
    auto item = std::make_unique<TItem>();
    item->Text = AText;
    item->Category = ACategory;
    item->Data = AData;
    item->Flags = AFlags;
    FItems.push_back(std::move(item));
    FRecalcItems = true;
}

void TCategoryListBox::Clear() {
    FList.clear();
    FItems.clear();
    FItemIndex = -1;
    FItemOver = -1;
    FRecalcItems = true;
}

void TCategoryListBox::Invalidate() {
    if (FLockCount <= 0) {
        update();
    }
}

// Returns the rows used up, the row itself included, so the caller can step to the next sibling.
// Levels 0,1,2,2,1 give row 1 a Count of 2 and row 0 a Count of 4.
int TCategoryListBox::Subtree(int AIndex) {
    TItem& item = *FItems[size_t(AIndex)];
    int i = AIndex + 1;
    while (i < int(FItems.size()) && FItems[size_t(i)]->Category > item.Category) {
        FItems[size_t(i)]->Parent = &item;
        i += Subtree(i);
    }
    item.Count = i - AIndex - 1;
    return item.Count + 1;
}

void TCategoryListBox::RecalcItems() {
    int i = 0;
    while (i < int(FItems.size())) {
        FItems[size_t(i)]->Parent = nullptr;
        i += Subtree(i);
    }
    FRecalcItems = false;
}

// s is the row whose direct sub-rows are listed, null for the top level. With levels 0,1,2,2,1,0
// no choice shows rows 0 and 5, choosing row 1 shows 0,1,2,3, and choosing the leaf 4 shows 0,1,4.
std::vector<int> TCategoryListBox::ShownItems() {
    if (FRecalcItems) {
        RecalcItems();
    }
    std::vector<int> shown;
    const TItem* chosen = FItemIndex >= 0 && FItemIndex < int(FItems.size()) ? FItems[size_t(FItemIndex)].get() : nullptr;
    const TItem* s = chosen == nullptr ? nullptr : (chosen->Count > 0 ? chosen : chosen->Parent);
    const int chosenCount = chosen != nullptr ? chosen->Count : 0;
    int i = 0;
    while (i < int(FItems.size())) {
        const TItem& item = *FItems[size_t(i)];
        const bool onPath = FItemIndex >= i && FItemIndex <= i + item.Count;
        if (item.Parent == s || onPath || (i > FItemIndex && i <= FItemIndex + chosenCount)) {
            shown.push_back(i);
        }
        // Only the chosen row and its ancestors are entered; any other row is passed together with
        // its whole subtree.
        i = onPath ? i + 1 : i + item.Count + 1;
    }
    return shown;
}

int TCategoryListBox::ItemAt(const QPoint& APoint) const {
    for (const TItem* item : FList) {
        if (item->BoundsRect.contains(APoint)) {
            for (size_t i = 0; i < FItems.size(); ++i) {
                if (FItems[i].get() == item) {
                    return int(i);
                }
            }
        }
    }
    return -1;
}

void TCategoryListBox::ClickItem(int AHit) {
    if (AHit < 0) {
        return;
    }
    if (FRecalcItems) {
        RecalcItems();
    }
    int index = AHit;
    const TItem& hit = *FItems[size_t(AHit)];
    if (FItemIndex >= 0) {
        // The hit row is open, being the choice or an ancestor of it, so the choice moves to its
        // parent. A top-level row matches no item here and leaves -1, for which OnChage gets null
        // data.
        if (hit.Count > 0 && FItemIndex >= AHit && FItemIndex <= AHit + hit.Count) {
            index = -1;
            for (size_t i = 0; i < FItems.size(); ++i) {
                if (FItems[i].get() == hit.Parent) {
                    index = int(i);
                }
            }
        } else if (hit.Count == 0 && AHit == FItemIndex) {
            return;
        }
    }
    FItemIndex = index;
    Invalidate();
    if (OnChage) {
        OnChage(this, index >= 0 ? FItems[size_t(index)]->Data : nullptr);
    }
}

void TCategoryListBox::paintEvent(QPaintEvent*) {
    if (FRecalcItems) {
        RecalcItems();
    }
    QImage buffer(size(), QImage::Format_RGB32);
    QPainter p(&buffer);
    p.fillRect(buffer.rect(), SkinColorToQColor(0xF9F9F9));
    p.setPen(SkinColorToQColor(0xE9E9E9));
    p.drawRect(QRect(0, 0, width() - 1, height() - 1));
    const QRect area = buffer.rect().adjusted(1, 1, -1, -1);
    FList.clear();
    QRect row(area.left(), area.top(), area.width(), FItemHeight);
    if (!FScrollBar->isHidden()) {
        // The bar counts rows, not pixels: at height 35 a value of 2 moves the rows up by 72.
        row.translate(0, -FScrollBar->value() * (FItemHeight + 1));
    }
    p.setClipRect(area);
    for (int index : ShownItems()) {
        TItem& item = *FItems[size_t(index)];
        FList.push_back(&item);
        // Hovering is worked out again here because the rows can change under a mouse that stands
        // still.
        const bool over = row.contains(FMousePos);
        if (over) {
            FItemOver = index;
        }
        item.BoundsRect = row;
        if (row.intersects(area)) {
            DrawItem(p, item, row, index == FItemIndex || over);
        }
        row.translate(0, FItemHeight + 1);
    }
    p.end();
    QPainter(this).drawImage(0, 0, buffer);
    // Has to follow the loop, since it takes the row count from FList. If the bar changes, it asks
    // for another paint.
    UpdateScrollBar();
    FBuffer = buffer;
}

void TCategoryListBox::DrawItem(QPainter& APainter, const TItem& AItem, const QRect& ARect, bool AHot) {
    const int level = AItem.Category;
    const int chosenLevel = FItemIndex >= 0 ? FItems[size_t(FItemIndex)]->Category : 0;
    const TLevelColours colours = LevelColours(level);
    APainter.fillRect(ARect, SkinColorToQColor(AHot ? colours.Hot : colours.Back));
    int indent = 9;
    if (AItem.Count > 0) {
        const int column = level < 2 ? 0 : 14;
        const int y = (ARect.top() + ARect.bottom() + 1 - 14) / 2;
        // An open row has its arrow on the left and its text moved to 26, past the 7 pixels drawn
        // at 9. Other rows with sub-rows have theirs on the right, clear of the scroll bar.
        if (level < chosenLevel || (FItemIndex >= 0 && FItems[size_t(FItemIndex)].get() == &AItem)) {
            APainter.drawImage(QPoint(ARect.left() + 9, y), FResources, QRect(column, 0, 7, 14));
            indent = 26;
        } else {
            int x = ARect.right() + 1 - 16;
            if (!FScrollBar->isHidden()) {
                x -= FScrollBar->width();
            }
            APainter.drawImage(QPoint(x, y), FResources, QRect(column + 7, 0, 7, 14));
        }
    }
    QFont font = this->font();
    if (level >= 2) {
        font.setPixelSize(std::max(1, MulDiv(QFontInfo(font).pixelSize(), 14, 16)));
    }
    APainter.setFont(font);
    APainter.setPen(level < 2 ? QColor(Qt::white) : palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font);
    // Centres the ascent without its internal leading on the row. For a row from 1 to 35 with
    // ascent 15, descent 4 and a 16 pixel font the leading is 3, top is 12 - 3 = 9 and the
    // baseline 24.
    const int internalLeading = metrics.ascent() + metrics.descent() - QFontInfo(font).pixelSize();
    const int top = int(std::nearbyint((ARect.top() + ARect.bottom() + 1 + internalLeading - metrics.ascent()) / 2.0)) -
                    internalLeading;
    APainter.drawText(QPoint(ARect.left() + indent, top + metrics.ascent()), AItem.Text);
    int x = ARect.left();
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing);
    for (int bit = 0; bit < 6; ++bit) {
        // x moves on for set bits only, so the dots close up: bits 0, 2 and 5 stand at 0, 10 and
        // 20.
        if (AItem.Flags & (1 << bit)) {
            APainter.setPen(Qt::black);
            APainter.setBrush(SkinColorToQColor(AlphaColorToColor(FlagColours[bit])));
            APainter.drawEllipse(QRectF(x + 0.5, ARect.top() + 0.5, 6, 6));
            x += 10;
        }
    }
    APainter.restore();
}

void TCategoryListBox::UpdateScrollBar() {
    // n rows with their gaps and the frame take n * (FItemHeight + 1) + 1 pixels. A height of 200
    // at row height 35 holds 199 / 36 = 5 rows, so 8 rows give a range of 0 to 3.
    const int page = (height() - 1) / (FItemHeight + 1);
    const int maximum = int(FList.size());
    const int position = std::min(FScrollBar->value(), maximum);
    const bool visible = page < maximum;
    if (FScrollMax != maximum || FScrollPage != page || FScrollBar->value() != position ||
        FScrollBar->isHidden() == visible) {
        FScrollMax = maximum;
        FScrollPage = page;
        // Signals are held back so that the new range and value do not each ask for a repaint.
        FScrollBar->blockSignals(true);
        FScrollBar->setRange(0, std::max(0, maximum - page));
        FScrollBar->setPageStep(page);
        FScrollBar->setValue(position);
        FScrollBar->blockSignals(false);
        FScrollBar->setVisible(visible);
        update();
    }
}

void TCategoryListBox::PlaceScrollBar() {
    const int w = FScrollBar->sizeHint().width();
    // The bar is a sibling, so its place is in the parent's coordinates and has to be set again
    // whenever the list moves or is resized.
    FScrollBar->setGeometry(x() + width() - w - 1, y() + 1, w, height() - 2);
}

void TCategoryListBox::mousePressEvent(QMouseEvent* AEvent) {
    const int hit = ItemAt(AEvent->position().toPoint());
    if (hit < 0) {
        return;
    }
    const int before = FItemIndex;
    ClickItem(hit);
    // The base handler ignores the event, which passes it on to the parent. A press on the leaf
    // already chosen stops here.
    if (before != FItemIndex || FItems[size_t(hit)]->Count > 0) {
        QWidget::mousePressEvent(AEvent);
    }
}

void TCategoryListBox::mouseMoveEvent(QMouseEvent* AEvent) {
    const int hit = ItemAt(AEvent->position().toPoint());
    if (hit != FItemOver) {
        FItemOver = hit;
        Invalidate();
    }
    // Setting this after Invalidate is in time, as update only schedules the paint that reads it.
    FMousePos = AEvent->position().toPoint();
    QWidget::mouseMoveEvent(AEvent);
}

void TCategoryListBox::enterEvent(QEnterEvent* AEvent) {
    QWidget::enterEvent(AEvent);
    update();
}

void TCategoryListBox::leaveEvent(QEvent* AEvent) {
    // Rows start at x = 1, so this point lies in none of them.
    FMousePos = QPoint(-1, -1);
    FItemOver = -1;
    QWidget::leaveEvent(AEvent);
    update();
}

void TCategoryListBox::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    PlaceScrollBar();
}

void TCategoryListBox::moveEvent(QMoveEvent* AEvent) {
    QWidget::moveEvent(AEvent);
    PlaceScrollBar();
}

bool TCategoryListBox::event(QEvent* AEvent) {
    if (AEvent->type() == QEvent::ParentChange) {
        // The scroll bar follows the list to its parent.
        FScrollBar->setParent(parentWidget());
        // Qt hides a widget that gets a new parent; UpdateScrollBar shows the bar again at the
        // next paint if it is needed.
        PlaceScrollBar();
    }
    return QWidget::event(AEvent);
}

}  // namespace brv
