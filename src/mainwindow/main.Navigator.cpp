/*
 * Shows one thumbnail per sheet of the model's album in a scrolling column and turns mouse, key
 * and drag input into sheet selection, moves, inserts and deletes. FillSheetList caches a picture
 * and a text per sheet, and painting and hit testing then work from that cache, so it has to run
 * again when sheets are added, removed or reordered. Cell positions come from ThumbnailRect, which
 * subtracts the scroll value, so painting and ImageAt agree at any scroll position. A press arms a
 * drag candidate, a later move starts the drag, and a drop hands the move to the sheet commands.
 * The current sheet lives in the model, while the navigator keeps only the index it highlights.
 */
#include "mainwindow/main.Navigator.h"

#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Model.h"
#include "mainwindow/main.Sheets.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Math.h"
#include "skin/Skin.h"
#include "skin/SkinInterface.h"

#include <QComboBox>
#include <QDrag>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace brv {

namespace {

constexpr int kPlaceholderResource = 29;

// The numbers come in the order of the sheet's page list. A sheet without a page list gives an
// empty vector, which the callers handle as "no pages".
std::vector<int> PageNumbers(TSheet* ASheet) {
    std::vector<int> numbers;
    if (TPageList* pages = ASheet->Pages()) {
        for (TPage* page : *pages) {
            numbers.push_back(page->Number());
        }
    }
    return numbers;
}

// Tries the skin's picture first. With no skin, no such resource, or an empty bitmap, it makes a
// plain grey image of exactly the thumbnail size, so the caller gets a drawable picture in each
// case.
QImage Placeholder() {
    TSkinProperty* resource =
        SkinInterface != nullptr ? SkinInterface->LoadResourceByID(kPlaceholderResource) : nullptr;
    const QImage* picture = resource != nullptr ? resource->AsBitMap() : nullptr;
    if (picture != nullptr && !picture->isNull()) {
        return *picture;
    }
    QImage image(TSheetNavigator::kThumbWidth, TSheetNavigator::kThumbHeight, QImage::Format_RGB32);
    image.fill(QColor(0xE0, 0xE0, 0xE0));
    return image;
}

}  // namespace

TSheetNavigator::TSheetNavigator(TMainModel& AModel, TSheetCommands& ACommands, QWidget* AParent)
    : QAbstractScrollArea(AParent), FModel(AModel), FCommands(ACommands) {
    setObjectName(QStringLiteral("SheetList"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // The viewport covers the scroll area and is the widget that drags actually enter, so it must
    // accept drops as well. The scroll area then forwards its drag events to the handlers of this
    // class.
    viewport()->setAcceptDrops(true);
    // Room for one thumbnail, 118 + 2 * 7 = 132 pixels, beside the scroll bar that is always
    // shown, plus 2 spare pixels.
    setMinimumWidth(kThumbWidth + 2 * kBorder + verticalScrollBar()->sizeHint().width() + 2);
    // Thumbnails are painted at positions that depend on the scroll value, so a scroll repaints
    // the whole viewport.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

TSheetList* TSheetNavigator::Sheets() const {
    return FModel.Sheets();
}

bool TSheetNavigator::Prints() const {
    return Product != nullptr && (Product->Flags() & pfPrints) != 0;
}

// The product decides the format when there is one. The fallback takes the ends of the list, not
// its minimum and maximum, so it relies on the pages being in ascending order: pages 4 and 5 give
// "4-5", a single page 4 gives "4".
QString TSheetNavigator::PageNumbersText(TSheet* ASheet, bool APrefix) const {
    const std::vector<int> numbers = PageNumbers(ASheet);
    if (Product != nullptr) {
        return Product->GetPageNumbersStr(numbers, APrefix);
    }
    // Without a product: the first and the last number.
    if (numbers.empty()) {
        return QString();
    }
    const int low = numbers.front();
    const int high = numbers.back();
    return low == high ? QString::number(low) : QStringLiteral("%1-%2").arg(low).arg(high);
}

QImage TSheetNavigator::PictureOf(TSheet* ASheet) const {
    TIEBitmap* thumbnail = ASheet->Thumbnail();
    if (thumbnail == nullptr || thumbnail->IsEmpty()) {
        return Placeholder();
    }
    // The deep copy gives the cached image its own pixels, so it does not depend on what later
    // happens to the sheet's bitmap.
    return thumbnail->ToQImage().copy();
}

// Brings the cache in line with the album by overwriting the entries in place, adding missing ones
// and dropping the surplus at the end. With no sheet list the count is 0 and the cache ends up
// empty. It leaves the model's current sheet alone: AIndex only sets the highlight, so the caller
// has to keep the two in step.
void TSheetNavigator::FillSheetList(int AIndex) {
    TSheetList* sheets = Sheets();
    const int count = sheets != nullptr ? sheets->Count() : 0;
    const bool prints = Prints();
    for (int i = 0; i < count; ++i) {
        if (i >= ImageCount()) {
            FImages.emplace_back();
        }
        TSheet* sheet = sheets->Get(i);
        FImages[i].Picture = PictureOf(sheet);
        // Prints get a blank instead of page numbers, because DrawPrintCaption writes their size
        // and quantity.
        FImages[i].Text = prints ? QStringLiteral(" ") : PageNumbersText(sheet, true);
    }
    while (ImageCount() > count) {
        FImages.pop_back();
    }
    // The candidate is a bare pointer to a sheet that may no longer be in the refilled list, so it
    // is dropped here.
    FDragItem = nullptr;
    if (NumberOfPagesBox != nullptr && FModel.Album() != nullptr) {
        const int item = NumberOfPagesBox->findText(QString::number(FModel.Album()->NumberOfPages()));
        // A page count that the box does not offer leaves its current entry as it was.
        if (item >= 0) {
            NumberOfPagesBox->setCurrentIndex(item);
        }
    }
    // An index outside the list means no selection: with 3 sheets, 0 to 2 are kept, while 3 or -1
    // become -1.
    FSelected = AIndex >= 0 && AIndex < count ? AIndex : -1;
    // The range must be renewed before centring, because the scroll bar clamps a new value to the
    // range it has at that moment.
    UpdateScrollBar();
    CenterImage(FSelected);
    viewport()->update();
}

// Replaces one cached picture and leaves text, selection and scroll position alone. A sheet that
// is not in the album, or has no cache entry yet, is ignored; FillSheetList will pick it up.
void TSheetNavigator::RefreshSheetThumbnail(TSheet* ASheet) {
    TSheetList* sheets = Sheets();
    if (FModel.Album() == nullptr || sheets == nullptr || ASheet == nullptr) {
        return;
    }
    const int index = sheets->IndexOf(ASheet);
    if (index < 0 || index >= ImageCount()) {
        return;
    }
    FImages[index].Picture = PictureOf(ASheet);
    viewport()->update();
}

QString TSheetNavigator::ImageText(int AIndex) const {
    return AIndex >= 0 && AIndex < ImageCount() ? FImages[AIndex].Text : QString();
}

const QImage& TSheetNavigator::ImagePicture(int AIndex) const {
    // The method returns a reference, so the empty image for a bad index must outlive the call.
    static const QImage none;
    return AIndex >= 0 && AIndex < ImageCount() ? FImages[AIndex].Picture : none;
}

// One cell takes 5 + 76 + 18 + 7 = 106 pixels. Unscrolled, the first thumbnail starts at 7 + 5 =
// 12 and the third at 7 + 2 * 106 + 5 = 224. The index is not checked, so the result may describe
// a cell that does not exist.
QRect TSheetNavigator::ThumbnailRect(int AIndex) const {
    const int top = kBorder + AIndex * CellHeight() + kUpperGap - verticalScrollBar()->value();
    return {kBorder, top, kThumbWidth, kThumbHeight};
}

// A cell is hit on its upper gap, thumbnail or text strip, 99 pixels in all. The 7 pixels between
// two cells and the side borders belong to no image and give -1. Unscrolled, y = 105 is still the
// first cell, 106 to 112 hit nothing, and 113 is the second.
int TSheetNavigator::ImageAt(const QPoint& APoint) const {
    for (int i = 0; i < ImageCount(); ++i) {
        const QRect thumb = ThumbnailRect(i);
        const QRect cell(thumb.left(), thumb.top() - kUpperGap, kThumbWidth,
                         kUpperGap + kThumbHeight + kBottomGap);
        if (cell.contains(APoint)) {
            return i;
        }
    }
    return -1;
}

// The range ends where the last cell meets the bottom of the view. Ten images take 7 + 10 * 106 =
// 1067 pixels, so a view 500 high scrolls from 0 to 567; a list that fits gets the range 0 to 0.
void TSheetNavigator::UpdateScrollBar() {
    const int total = kBorder + ImageCount() * CellHeight();
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
}

// Puts the middle of the cell at the middle of the view. For index 4 in a view 500 high that is 7
// + 424 + 53 - 250 = 234. For index 0 the result is -190, which the scroll bar clamps to 0, so the
// first sheets stay at the top.
void TSheetNavigator::CenterImage(int AIndex) {
    if (AIndex < 0) {
        return;
    }
    const int middle = kBorder + AIndex * CellHeight() + CellHeight() / 2;
    verticalScrollBar()->setValue(middle - viewport()->height() / 2);
}

// Changes the model's current sheet and the highlight together. The index is checked against the
// album's list, not the cache, because the sheet is fetched from there; a bad index leaves both as
// they were.
void TSheetNavigator::SelectImage(int AIndex) {
    TSheetList* sheets = Sheets();
    if (sheets == nullptr || AIndex < 0 || AIndex >= sheets->Count()) {
        return;
    }
    FModel.SetSheet(sheets->Get(AIndex));
    FSelected = AIndex;
    CenterImage(AIndex);
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------------------
// Dragging

bool TSheetNavigator::MouseDownAt(const QPoint& APoint) {
    // Only this press can arm a drag: an older candidate may have left the album since.
    FDragItem = nullptr;
    TSheetList* sheets = Sheets();
    // A lone sheet has nowhere to go, so it never arms a drag.
    if (sheets == nullptr || sheets->Count() == 1) {
        return false;
    }
    const int index = ImageAt(APoint);
    if (index < 0 || index >= sheets->Count()) {
        return false;
    }
    TSheet* sheet = sheets->Get(index);
    // Only sheets with the movable flag can be dragged; AcceptsSheetAt asks the same of the sheet
    // under the drop point.
    if ((sheet->Flags() & sfMovableSheet) == 0) {
        return false;
    }
    FDragPoint = APoint;
    FDragItem = sheet;
    return true;
}

bool TSheetNavigator::AcceptsSheetAt(const TSheet* ADragged, const QPoint& APoint) const {
    TSheetList* sheets = Sheets();
    const int index = ImageAt(APoint);
    // The test for 0 or less covers two cases: -1 is a point outside the cells, and 0 is the first
    // sheet, whose place cannot be taken by a drop.
    if (ADragged == nullptr || sheets == nullptr || index <= 0 || index >= sheets->Count()) {
        return false;
    }
    TSheet* target = sheets->Get(index);
    return target != ADragged && (target->Flags() & sfMovableSheet) != 0;
}

// Checks the target again itself, so it can be called without a preceding drag move. The callback
// runs only after the move succeeded, and a false result makes dropEvent refuse the drop.
bool TSheetNavigator::DropSheetAt(TSheet* ADragged, const QPoint& APoint) {
    if (!AcceptsSheetAt(ADragged, APoint)) {
        return false;
    }
    if (!FCommands.MoveSheet(ADragged, ImageAt(APoint))) {
        return false;
    }
    if (OnAlbumValuesChanged) {
        OnAlbumValuesChanged();
    }
    return true;
}

void TSheetNavigator::mousePressEvent(QMouseEvent* AEvent) {
    const QPoint point = AEvent->position().toPoint();
    if (AEvent->button() == Qt::LeftButton) {
        const int index = ImageAt(point);
        if (index >= 0 && index != FSelected) {
            SelectImage(index);
        }
        MouseDownAt(point);
    }
    QAbstractScrollArea::mousePressEvent(AEvent);
}

void TSheetNavigator::mouseMoveEvent(QMouseEvent* AEvent) {
    // The distance is the sum of both axes: 3 pixels across and 2 down make 5 and start the drag,
    // while less is still taken as a click.
    if ((AEvent->buttons() & Qt::LeftButton) != 0 && FDragItem != nullptr &&
        (AEvent->position().toPoint() - FDragPoint).manhattanLength() >= kDragDistance) {
        auto* data = new TSheetDragObject();
        data->Sheet = FDragItem;
        // Cleared before exec, which runs its own event loop until the drop: the release that ends
        // the drag may not reach this widget, and a leftover candidate would start a second drag
        // on the next move.
        FDragItem = nullptr;
        auto* drag = new QDrag(this);
        // The drag takes ownership of the data object, but the sheet inside it is only pointed to
        // and stays the album's.
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction);
        return;
    }
    QAbstractScrollArea::mouseMoveEvent(AEvent);
}

void TSheetNavigator::mouseReleaseEvent(QMouseEvent* AEvent) {
    FDragItem = nullptr;
    QAbstractScrollArea::mouseReleaseEvent(AEvent);
}

void TSheetNavigator::dragEnterEvent(QDragEnterEvent* AEvent) {
    // The cast succeeds only for a sheet dragged within this program. The position does not matter
    // yet: a refused enter would stop the move events, and those decide place by place.
    if (qobject_cast<const TSheetDragObject*>(AEvent->mimeData()) != nullptr) {
        AEvent->acceptProposedAction();
    } else {
        AEvent->ignore();
    }
}

void TSheetNavigator::dragMoveEvent(QDragMoveEvent* AEvent) {
    const auto* data = qobject_cast<const TSheetDragObject*>(AEvent->mimeData());
    if (data != nullptr && AcceptsSheetAt(data->Sheet, AEvent->position().toPoint())) {
        AEvent->acceptProposedAction();
    } else {
        AEvent->ignore();
    }
}

void TSheetNavigator::dropEvent(QDropEvent* AEvent) {
    const auto* data = qobject_cast<const TSheetDragObject*>(AEvent->mimeData());
    if (data != nullptr && DropSheetAt(data->Sheet, AEvent->position().toPoint())) {
        AEvent->acceptProposedAction();
    } else {
        AEvent->ignore();
    }
}

bool TSheetNavigator::event(QEvent* AEvent) {
    // Qt sends this event before it looks for a matching shortcut. Accepting it makes the key
    // arrive as an ordinary press in keyPressEvent instead of triggering a shortcut.
    if (AEvent->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        if ((key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete) &&
            (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
            AEvent->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(AEvent);
}

void TSheetNavigator::keyPressEvent(QKeyEvent* AEvent) {
    // Other modifiers, such as the keypad one, are left out of the test, so Insert and Delete on
    // the numeric keypad count as plain too. The test must match the one in event().
    const bool plain =
        (AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (plain && AEvent->key() == Qt::Key_Insert) {
        // The commands act on the model's current sheet, not on the highlighted index.
        FCommands.InsertSheet(FModel.Sheet());
        return;
    }
    if (plain && AEvent->key() == Qt::Key_Delete) {
        // One key press must not lose a page's work unasked.
        if (FCommands.ConfirmDeleteSheet(FModel.Sheet())) {
            FCommands.DeleteSheet(FModel.Sheet());
        }
        return;
    }
    QAbstractScrollArea::keyPressEvent(AEvent);
}

void TSheetNavigator::focusInEvent(QFocusEvent* AEvent) {
    QAbstractScrollArea::focusInEvent(AEvent);
    if (OnFocusChange) {
        OnFocusChange(true);
    }
}

void TSheetNavigator::focusOutEvent(QFocusEvent* AEvent) {
    QAbstractScrollArea::focusOutEvent(AEvent);
    // A dialog or menu that opens over the window takes the keys for a while; the navigator keeps them in
    // its window and gets them back when it closes.
    const bool windowLeft =
        AEvent->reason() == Qt::ActiveWindowFocusReason || AEvent->reason() == Qt::PopupFocusReason;
    if (OnFocusChange && !windowLeft) {
        OnFocusChange(false);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Painting

QString TSheetNavigator::PrintSizeText(TSheet* ASheet, int APixelsPerInch) {
    int width = ASheet->Width();
    int height = ASheet->Height();
    // At 90 or 270 degrees the print lies on its side, so its sides change places.
    if (ASheet->Rotation() % 180 == 90) {
        std::swap(width, height);
    }
    // An inch is 254 tenths of a millimetre, so at the fallback resolution one pixel is a tenth of
    // a millimetre. At 300 pixels per inch, 1800 pixels give 1800 * 254 / 3000 = 152.4, rounded to
    // 152 mm.
    const int ppi = APixelsPerInch > 0 ? APixelsPerInch : 254;
    const auto millimetres = [&](int APixels) {
        return static_cast<int>(Round(APixels * 254.0 / (ppi * 10.0)));
    };
    return FormatPaperSizeCaption(QStringLiteral("%1x%2 cm"), millimetres(height), millimetres(width));
}

void TSheetNavigator::DrawPrintCaption(QPainter& APainter, TSheet* ASheet, const QRect& AThumb) {
    const int L = AThumb.left();
    const int T = AThumb.top();
    const int W = kThumbWidth;
    const int H = kThumbHeight;
    const int G = kBottomGap - 1;
    const int ppi = FModel.Album() != nullptr ? FModel.Album()->PixelsPerInch() : 254;
    // Built from two corner points, both inclusive: with G = 17 it runs from T + 51 to T + 66,
    // over the lower part of the thumbnail. The quantity box starts on its last column and is
    // filled afterwards, so the order of drawing matters.
    const QRect sizeRect(QPoint(L, T + H - 9 - G + 1), QPoint(L + W - 34, T + H - 10));
    APainter.setPen(Qt::black);
    APainter.drawText(sizeRect, Qt::AlignCenter | Qt::TextSingleLine, PrintSizeText(ASheet, ppi));
    const QRect quantityRect(L + W - 34, sizeRect.top(), 25, G);
    APainter.fillRect(quantityRect, QColor(0xA0, 0xA0, 0xA0));
    APainter.drawText(quantityRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                      QString::number(ASheet->QuantityRequested()));
}

void TSheetNavigator::paintEvent(QPaintEvent* /*AEvent*/) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    TSheetList* sheets = Sheets();
    const bool prints = Prints();
    for (int i = 0; i < ImageCount(); ++i) {
        const QRect thumb = ThumbnailRect(i);
        // Cells wholly above or below the view are skipped.
        if (thumb.bottom() + kBottomGap < 0 || thumb.top() - kUpperGap > viewport()->height()) {
            continue;
        }
        // The normal and the selected frame are set separately, so either may be missing. A
        // selected image without a frame gets a highlight that also covers its text strip, and the
        // text colour below follows the same cases.
        const QImage& frame = i == FSelected ? FSelectedFrame : FFrame;
        QRect area = thumb;
        if (!frame.isNull()) {
            painter.drawImage(thumb.topLeft(), frame);
            area = kFrameRect.translated(thumb.topLeft());
        } else if (i == FSelected) {
            painter.fillRect(thumb.adjusted(-3, -3, 3, kBottomGap), palette().highlight());
        }
        const QImage& picture = FImages[i].Picture;
        if (!picture.isNull()) {
            // Shrunk to fit, never stretched.
            QSize size = picture.size();
            if (size.width() > area.width() || size.height() > area.height()) {
                // A 400 x 200 picture in the bare 118 x 76 area becomes 118 x 59 and is then
                // centred 8 pixels down.
                size.scale(area.size(), Qt::KeepAspectRatio);
            }
            const QRect target(area.left() + (area.width() - size.width()) / 2,
                               area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
            painter.drawImage(target, picture);
        }
        painter.setPen(!frame.isNull()    ? QColor(Qt::black)
                       : i == FSelected ? palette().highlightedText().color()
                                        : palette().text().color());
        painter.drawText(QRect(thumb.left(), thumb.bottom() + 1, kThumbWidth, kBottomGap),
                         Qt::AlignCenter | Qt::TextSingleLine, FImages[i].Text);
        // The cache can be longer than the album's list until the next FillSheetList, so the index
        // is checked again before the sheet is fetched.
        if (prints && sheets != nullptr && i < sheets->Count()) {
            DrawPrintCaption(painter, sheets->Get(i), thumb);
        }
    }
}

void TSheetNavigator::SetThumbnailFrames(const QImage& ANormal, const QImage& ASelected) {
    FFrame = ANormal;
    FSelectedFrame = ASelected;
    viewport()->update();
}

void TSheetNavigator::resizeEvent(QResizeEvent* AEvent) {
    QAbstractScrollArea::resizeEvent(AEvent);
    // A new height changes the scroll range, so it is set before the centring that depends on it.
    UpdateScrollBar();
    // The selected sheet stays in the middle of the view (the first ones at the top) whatever the height the
    // view had when it was selected.
    CenterImage(FSelected);
}

// ---------------------------------------------------------------------------------------------------------
// Page fields

QString TSheetNavigator::PageNumberEnter(const QString& AText) {
    bool ok = false;
    // Spaces around the number are allowed: " 12 " looks for page 12.
    int number = AText.trimmed().toInt(&ok);
    if (!ok) {
        number = 0;
    }
    TSheetList* sheets = Sheets();
    for (int i = 0; sheets != nullptr && i < sheets->Count(); ++i) {
        const std::vector<int> numbers = PageNumbers(sheets->Get(i));
        if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) {
            SelectImage(i);
            return AText;
        }
    }
    // Without a prefix, so that the box shows plain page numbers.
    return FModel.Sheet() != nullptr ? PageNumbersText(FModel.Sheet(), false) : AText;
}

void TSheetNavigator::PrintsQuantityRequestedChange(double AValue) {
    if (TSheet* sheet = FModel.Sheet()) {
        sheet->SetQuantityRequested(static_cast<int>(Round(AValue)));
        // The print's thumbnail carries its quantity: it shows the new one at once.
        viewport()->update();
    }
}

// The shift is measured from where the controls stand now, so a repeated call with the same
// visible controls and width moves nothing. In a panel 300 wide, a group 200 wide at x = 10 gets
// (300 - 200 - 36) / 2 - 10 = 22 and ends at 232, clear of the button's column at 264.
void LayoutPagesPanel(QWidget* AHost, const std::vector<QWidget*>& AGroup, QWidget* ADeleteBtn) {
    if (AHost == nullptr) {
        return;
    }
    constexpr int kDeleteColumn = 36;
    // The controls the panel holds and shows make the group: the other panel's and those hidden for the
    // product take no room. All of them move together, so that a control keeps its place on either panel.
    auto shown = [AHost](QWidget* AControl) {
        // A child that has not been shown yet also reports itself hidden. The extra attribute
        // limits the exclusion to controls that were hidden by an explicit call, so the layout
        // also works before the window is first shown.
        return AControl->parentWidget() == AHost &&
               !(AControl->testAttribute(Qt::WA_WState_ExplicitShowHide) && AControl->isHidden());
    };
    QRect united;
    for (QWidget* control : AGroup) {
        if (control != nullptr && shown(control)) {
            united = united.isNull() ? control->geometry() : united.united(control->geometry());
        }
    }
    const int width = AHost->contentsRect().width();
    // Centred, but never under the delete button's column nor off the panel's left edge.
    const int dx = std::max((width - united.width() - kDeleteColumn) / 2, 0) - united.left();
    for (QWidget* control : AGroup) {
        if (control != nullptr) {
            control->move(control->x() + dx, control->y());
        }
    }
    if (ADeleteBtn != nullptr) {
        ADeleteBtn->move(width - kDeleteColumn, (AHost->contentsRect().height() - ADeleteBtn->height()) / 2);
    }
}

}  // namespace brv
