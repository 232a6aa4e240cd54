/*
 * Draws a list of rows itself and tracks hover and selection as state bits in the items. Mouse
 * handlers turn a point into a row through ItemAt and set those bits; an item that really changes
 * asks its owner to repaint, and paintEvent then draws each row in view as RowLook describes it.
 * FViewY, the scroll offset in pixels, is shared by painting and hit testing, so both agree on
 * where a row is. Adding or deleting rows and resizing do not recompute the scroll bar:
 * UpdateScrollBar has to be called afterwards.
 */
#include "skin/List2.h"

#include "BrevaneVersion.h"
#include "dunmarro/maindefs.h"
#include "rtl/Exceptions.h"

#include <QMouseEvent>
#include <QPainter>

namespace brv {

namespace {

constexpr int TileWidth = 276;

}  // namespace

void TList2Item::SetIndent(int AValue) {
    if (AValue != FIndent) {
        FIndent = AValue;
        Changed();
    }
}

void TList2Item::SetCaption(const QString& AValue) {
    if (AValue != FCaption) {
        FCaption = AValue;
        Changed();
    }
}

void TList2Item::SetGlyph(const QImage* AValue) {
    // Only the pointer is kept, so the image must live as long as the item refers to it. There is
    // no equality test, so passing the same pointer again repaints after its pixels were changed.
    FGlyph = AValue;
    Changed();
}

void TList2Item::SetFlag(int AFlag, bool AValue) {
    const int state = AValue ? (FState | AFlag) : (FState & ~AFlag);
    // A new item has state 9, enabled and empty; selecting it gives 13 and repaints, while
    // clearing its unset overlay bit leaves 9 and does not. Mouse moves set the overlay bit on
    // every row, so this test spares needless repaints.
    if (state != FState) {
        FState = state;
        Changed();
    }
}

void TList2Item::Changed() {
    if (FOwner != nullptr) {
        FOwner->Invalidate();
    }
}

TList3::TList3(QWidget* AParent) : QWidget(AParent) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // highlight rows.
    setMouseTracking(true);
    const QString folder = InstallFolder.isEmpty() ? QStringLiteral(BRV_SHARE_DIR) : InstallFolder;
    const QString name = folder + QStringLiteral("/skin/Resources/AssistantSelectProductListBox.bmp");
    FPicture = QImage(name);
    if (FPicture.isNull()) {
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(name));
    }
    CalcListRect();
}

TList3::~TList3() = default;

TList2Item* TList3::Add() {
    return Insert(Count());
}

TList2Item* TList3::Insert(int AIndex) {
    // AIndex must lie between 0 and Count(), where Count() appends. The items are held by pointer,
    // so a returned item keeps its address while others are inserted, until Delete destroys it.
    FItems.insert(FItems.begin() + AIndex, std::make_unique<TList2Item>(this));
    Invalidate();
    return FItems[size_t(AIndex)].get();
}

void TList3::Delete(int AIndex) {
    FItems.erase(FItems.begin() + AIndex);
    Invalidate();
}

void TList3::SetItemIndex(int AValue) {
    if (AValue == FItemIndex) {
        return;
    }
    FItemIndex = AValue;
    // With -1 no row matches, which clears the selection.
    for (int i = 0; i < Count(); ++i) {
        Items(i)->SetSelected(i == AValue);
    }
}

void TList3::CalcListRect() {
    // The bar's own hidden state is tested because isVisible would be false until the whole window
    // is shown. QRect built from two points includes both, so a control 300 wide has its list from
    // x 2 to 297, or to 279 with the bar at 280.
    if (FScrollBar && !FScrollBar->isHidden()) {
        FScrollBar->setGeometry(width() - 20, 1, 19, height() - 2);
        FListRect = QRect(QPoint(2, 2), QPoint(FScrollBar->x() - 1, height() - 3));
    } else {
        FListRect = QRect(QPoint(2, 2), QPoint(width() - 3, height() - 3));
    }
}

void TList3::UpdateScrollBar() {
    // Equals the height of FListRect: two pixels are left free at the top and two at the bottom.
    const int clientHeight = height() - 4;
    if (clientHeight < FItemHeight * Count()) {
        if (!FScrollBar) {
            FScrollBar = new QScrollBar(Qt::Vertical, this);
            FScrollBar->setObjectName(QStringLiteral("vscrollbar"));
            FScrollBar->resize(20, 100);
            connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int APosition) {
                // The bar counts rows, not pixels: position 3 with 25-pixel rows scrolls by 75.
                FViewY = FItemHeight * APosition;
                update();
            });
            FViewY = 0;
            FScrollBar->show();
            CalcListRect();
            update();
        }
        // The range runs to the last row, so that row can be scrolled to the top. Each call also
        // goes back to the first row.
        FScrollBar->setRange(0, Count() - 1);
        FScrollBar->setValue(0);
        FScrollBar->setPageStep(clientHeight / FItemHeight);
    } else if (FScrollBar) {
        FViewY = 0;
        // FScrollBar is a QPointer and becomes null here, so CalcListRect then gives the list the
        // full width.
        delete FScrollBar;
        CalcListRect();
        update();
    }
}

int TList3::ItemAt(const QPoint& APoint) const {
    if (!FListRect.contains(APoint)) {
        return -1;
    }
    // With 25-pixel rows, a list top of 2 and a view scrolled by 50, a point at y 30 gives (30 +
    // 50 - 2) / 25, row 3. The space below the last row yields -1.
    const int row = (APoint.y() + FViewY - FListRect.top()) / FItemHeight;
    return row < Count() ? row : -1;
}

TList3::TRowLook TList3::RowLook(int AIndex) const {
    const TList2Item& item = *Items(AIndex);
    // Rows before the level each use their own column and the rest share the level's: at level 2,
    // rows 0 to 3 take columns 0, 1, 2 and 2.
    const int column = std::min(FLevel, AIndex);
    const QColor grey(88, 88, 88);
    TRowLook look;
    look.Bold = true;
    look.FontColor = column > 1 ? grey : QColor(Qt::white);
    // The order of tests is the priority: disabled wins over selected, and selected over hovered
    // or passed. A selected row in column 1 takes its tile from (276, 50).
    if (!item.Enabled()) {
        look.Tile = QPoint(column * TileWidth, 75);
        look.FontColor = QColor(213, 213, 213);
    } else if (item.Selected()) {
        look.Tile = QPoint(column * TileWidth, 50);
    } else if (item.Overlay() || AIndex < FLevel) {
        look.Tile = QPoint(column * TileWidth, 25);
    } else {
        look.Tile = QPoint(column * TileWidth, 0);
        look.FontColor = QColor(0x66, 0x66, 0x66);
        look.Bold = false;
    }
    look.LeftGlyph = AIndex < FLevel;
    // At level 0 every caption starts at 10. From level 1 on every caption starts at 29, since row
    // 0 counts as passed and the others have a column above 0, so captions stay aligned.
    look.CaptionInset = 10 + (AIndex < FLevel || column > 0 ? 19 : 0);
    return look;
}

void TList3::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xD0, 0xD5, 0xDD));
    // Rows go into an image of the list's size first, which cuts off partly scrolled rows at its
    // edges and keeps them off the border.
    QImage rows(FListRect.size(), QImage::Format_RGB32);
    rows.fill(Qt::white);
    QPainter r(&rows);
    QRect row(0, -FViewY, FListRect.width(), FItemHeight);
    for (int i = 0; i < Count(); ++i) {
        if (row.intersects(rows.rect())) {
            const TList2Item& item = *Items(i);
            const TRowLook look = RowLook(i);
            r.drawImage(row, FPicture, QRect(look.Tile, QSize(TileWidth, 25)));
            if (item.Glyph() != nullptr) {
                // Centres the 16-pixel glyph: a 25-pixel row starting at 0 puts it at y 4.
                const int y = (row.top() + row.bottom() + 1 - 16) / 2;
                if (look.LeftGlyph) {
                    r.drawImage(QPoint(row.left() + 9, y), *item.Glyph(), QRect(0, 0, 16, 16));
                } else if (!item.Empty()) {
                    r.drawImage(QPoint(row.right() + 1 - 16 - 9, y), *item.Glyph(), QRect(0, 0, 16, 16));
                }
            }
            QFont font(QStringLiteral("Open Sans"));
            font.setPixelSize(14);
            font.setBold(look.Bold);
            r.setFont(font);
            r.setPen(look.FontColor);
            r.drawText(QRect(QPoint(row.left() + look.CaptionInset, row.top()), QPoint(row.right() - 24, row.bottom())),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.Caption());
        }
        row.translate(0, FItemHeight);
    }
    r.end();
    p.drawImage(FListRect.topLeft(), rows);
}

void TList3::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    CalcListRect();
}

void TList3::mousePressEvent(QMouseEvent* AEvent) {
    // A press below the last row gives -1 and so clears the selection.
    SetItemIndex(ItemAt(AEvent->position().toPoint()));
    QWidget::mousePressEvent(AEvent);
}

void TList3::mouseReleaseEvent(QMouseEvent* AEvent) {
    // Any release inside the control counts, even off the rows, so the handler may find
    // ItemIndex() at -1. Releasing outside skips OnClick but keeps the selection made by the
    // press.
    if (rect().contains(AEvent->position().toPoint()) && OnClick) {
        OnClick();
    }
    QWidget::mouseReleaseEvent(AEvent);
}

void TList3::mouseMoveEvent(QMouseEvent* AEvent) {
    const int hit = ItemAt(AEvent->position().toPoint());
    for (int i = 0; i < Count(); ++i) {
        Items(i)->SetOverlay(i == hit);
    }
    QWidget::mouseMoveEvent(AEvent);
}

void TList3::leaveEvent(QEvent* AEvent) {
    // No move event follows once the pointer is outside, so the highlight has to be removed here.
    for (int i = 0; i < Count(); ++i) {
        Items(i)->SetOverlay(false);
    }
    QWidget::leaveEvent(AEvent);
}

}  // namespace brv
