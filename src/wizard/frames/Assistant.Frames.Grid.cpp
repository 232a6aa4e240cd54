/*
 * Shows catalogue entities as a scrolling grid of clickable tiles. Filling the grid, from a node's
 * children or from a given list, deletes the old tiles, builds the content of each new one from
 * its entity and then places them all by the frame's width. The paper size is read while the tiles
 * are built, so it has to be set before filling. A tile tracks hovering and pressing itself and
 * reports clicks through callbacks; the grid marks the clicked tile as selected first and then
 * passes its entity on to its own listener.
 */
#include "wizard/frames/Assistant.Frames.Grid.h"

#include "album/ThumbnailCreator.h"
#include "catalog/Entities.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/StringResources.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Format.h"
#include "wizard/frames/Assistant.Frames.Catalogue.h"
#include "wizard/frames/Assistant.Frames.Layout.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace brv {

// ---------------------------------------------------------------------------------------------------------
// Tagged text

std::vector<TTaggedRun> LayoutTaggedText(const QString& AText) {
    std::vector<TTaggedRun> runs;
    bool bold = false;
    int line = 0;
    qsizetype i = 0;
    while (i < AText.size()) {
        qsizetype end;
        if (AText[i] == u'<') {
            end = AText.indexOf(u'>', i);
            // A "<" without a closing ">" takes the rest of the text as one token. In both
            // branches the end lies beyond i, so the loop always advances.
            end = end < 0 ? AText.size() : end + 1;
        } else {
            end = AText.indexOf(u'<', i);
            end = end < 0 ? AText.size() : end;
        }
        const QString token = AText.mid(i, end - i);
        i = end;
        if (token == QLatin1String("<B>")) {
            bold = true;
        } else if (token == QLatin1String("</B>")) {
            bold = false;
        } else if (token == QLatin1String("<BR/>")) {
            ++line;
        } else {
            // Tags are matched exactly and with case, so an unknown one such as "<b>" ends up here
            // and is shown as ordinary text.
            runs.push_back({token, bold, line});
        }
    }
    return runs;
}

void DrawTaggedText(QPainter& APainter, const QString& AText, const QPoint& AStart) {
    if (AText.isEmpty()) {
        return;
    }
    // Works on a copy of the painter's font, of which only the weight changes. Lines break only at
    // the breaks in the text; nothing is wrapped to a width.
    QFont font = APainter.font();
    QPoint point = AStart;
    int line = 0;
    for (const TTaggedRun& run : LayoutTaggedText(AText)) {
        font.setBold(run.Bold);
        APainter.setFont(font);
        // Measured after the weight is set, because bold text is wider and the next run starts
        // where this one ends.
        const QFontMetrics metrics(font);
        // Goes down once for each line break, so two breaks in a row leave an empty line. Each
        // step returns to the left edge of AStart.
        while (line < run.Line) {
            point = QPoint(AStart.x(), point.y() + metrics.height() + metrics.leading());
            ++line;
        }
        // AStart is the top left corner of the text, but drawText takes the baseline; the ascent
        // makes up the difference.
        APainter.drawText(point + QPoint(0, metrics.ascent()), run.Text);
        point.rx() += metrics.horizontalAdvance(run.Text);
    }
    // The painter is left with the plain weight, whatever the last run was and even if the
    // caller's font was bold.
    font.setBold(false);
    APainter.setFont(font);
}

// ---------------------------------------------------------------------------------------------------------
// What a tile shows

QImage LoadCataloguePicture(const QString& AFileName) {
    if (AFileName.isEmpty()) {
        // The null image leads to the placeholder when a tile is painted.
        return QImage();
    }
    std::unique_ptr<TIEBitmap> bitmap = CreateBitmapFromFile(AFileName);
    // Besides suiting the painter, this format has an alpha channel, which PaintCard requires of
    // the info glyph before it draws it.
    return bitmap->ToQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Collects a tile's title, text and picture, each from the most specific source that has one:
// first the node, then the entity it stands for, and for the picture at last the entity's
// thumbnail or a drawn paper size. An object that is not a node is its own item and starts at the
// second source.
TTileContent MakeTileContent(TCustomEntity* AObject, TProductPaperSize* APaperSize, int AWidth, int AHeight) {
    TTileContent tile;
    TCustomEntity* item = AObject;
    std::vector<TFileResource*> pictures;
    if (auto* node = dynamic_cast<TNode*>(AObject)) {
        tile.Title = node->GetDisplayText();
        tile.Text = GetResourceString(node->ReadAttributeInteger(QStringLiteral("Text"), 0));
        pictures = EntityPictures(node, eifTile);
        // The node's own title and pictures come first; the entity it stands for fills in what it lacks.
        item = NodeItemEntity(node);
    }
    if (tile.Title.isEmpty()) {
        // A paper size's name holds its sizes as "%1" and "%2": its caption fills them in.
        if (auto* paper = dynamic_cast<TProductPaperSize*>(item)) {
            tile.Title = GetPaperSizeCaption(paper);
        } else if (auto* named = dynamic_cast<IEntityStringResource*>(item)) {
            tile.Title = named->GetDisplayText();
        }
    }
    if (pictures.empty()) {
        pictures = EntityPictures(item, eifTile);
    }
    if (auto* product = dynamic_cast<TProduct*>(item)) {
        if (tile.Text.isEmpty()) {
            tile.Text = GetResourceString(product->Properties());
        }
        // Only products can have the info button, and only those with this flag bit set.
        tile.InfoButton = (product->Flags() & 0x200) != 0;
    } else if (auto* frame = dynamic_cast<TProductCanvasFrame*>(item)) {
        if (APaperSize != nullptr) {
            // The sizes are brought to tenths of a millimetre, the padding is added on both sides,
            // and 100 of them make a centimetre. A width of 300 with a padding of 50 gives (3000 +
            // 100) / 100 = 31 cm.
            const double width = (APaperSize->HORZSIZE() * 10.0 + 2.0 * frame->Padding()) / 100;
            const double height = (APaperSize->VERTSIZE() * 10.0 + 2.0 * frame->Padding()) / 100;
            // Appended to the node's text, whereas the product and option texts are used only when
            // the node has none.
            tile.Text += Format(QStringLiteral("Medida exterior con marco: %gx%g cm"), {width, height});
        }
    } else if (auto* option = dynamic_cast<TProductOption*>(item)) {
        if (tile.Text.isEmpty()) {
            tile.Text = GetResourceString(option->Description());
        }
    }
    // A tile has room for one picture, so only the first in catalogue order counts.
    TFileResource* file = pictures.empty() ? nullptr : pictures.front();
    if (file == nullptr) {
        if (auto* thumbnail = dynamic_cast<IEntityThumbnail*>(item)) {
            file = thumbnail->GetThumbnail();
        }
    }
    if (file != nullptr) {
        tile.Picture = LoadCataloguePicture(file->FileName());
    } else if (auto* paperSize = dynamic_cast<TProductPaperSize*>(item)) {
        // Style 1 makes the tile paint its image unscaled from the top left corner, without title
        // or text; that is why the thumbnail is requested in the tile's own size.
        tile.Style = 1;
        if (std::unique_ptr<TIEBitmap> thumbnail = CreateThumbnail(paperSize, AWidth, AHeight)) {
            tile.Picture = thumbnail->ToQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    return tile;
}

// The scroll bar's width is always set aside, so the number of columns does not change when the
// bar appears. The 10 added to the width allows for the last column, which needs no gap after it:
// 900 wide with a bar of 17 and tiles of 285 gives 893 / 295 = 3 columns.
int GridColumns(int AClientWidth, int AScrollBarWidth, int AItemWidth) {
    // A frame narrower than one tile still shows its tiles, one under the other.
    return std::max(1, (AClientWidth - AScrollBarWidth + 10) / (AItemWidth + 10));
}

// ---------------------------------------------------------------------------------------------------------
// The tile

TControl1::TControl1(QWidget* AParent) : QWidget(AParent) {
    resize(285, 310);
    // Without tracking, move events would arrive only while a button is held, and hovering over
    // the info button would go unnoticed.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void TControl1::SetTitle(const QString& AValue) {
    FTitle = AValue;
    update();
}

void TControl1::SetText(const QString& AValue) {
    FText = AValue;
    update();
}

void TControl1::SetImage(const QImage& AValue) {
    // The deep copy keeps the tile's picture independent of the caller's pixel buffer.
    FImage = AValue.copy();
    update();
}

void TControl1::SetStyle(int AValue) {
    FStyle = AValue;
    update();
}

// repaint() draws a visible tile at once instead of waiting for the event loop, so a new selection
// is on screen before the listener that follows it starts its work.
void TControl1::Changed() {
    update();
    repaint();
}

void TControl1::SetIsOver(bool AValue) {
    // Repainting at once is costly and mouse moves come in quick succession, so the state setters
    // act only on a real change.
    if (AValue != FIsOver) {
        FIsOver = AValue;
        Changed();
    }
}

void TControl1::SetIsOverGlyphButton(bool AValue) {
    if (AValue != FIsOverGlyphButton) {
        FIsOverGlyphButton = AValue;
        Changed();
    }
}

void TControl1::SetSelected(bool AValue) {
    if (AValue != FSelected) {
        FSelected = AValue;
        Changed();
    }
}

// The hover state, not the click position, decides which callback runs. Over the info button
// OnClick is not called, even if the button has no handler.
void TControl1::Click() {
    if (FIsOverGlyphButton) {
        if (OnGlypButtonClick) {
            OnGlypButtonClick(this);
        }
    } else if (OnClick) {
        OnClick(this);
    }
}

void TControl1::enterEvent(QEnterEvent* AEvent) {
    QWidget::enterEvent(AEvent);
    SetIsOver(true);
}

void TControl1::leaveEvent(QEvent* AEvent) {
    QWidget::leaveEvent(AEvent);
    SetIsOver(false);
    // Both states are cleared, since no move event follows outside the tile to reset the button's
    // and a later Click() would still go to it.
    SetIsOverGlyphButton(false);
}

void TControl1::mouseMoveEvent(QMouseEvent* AEvent) {
    QWidget::mouseMoveEvent(AEvent);
    // The button's rectangle is set when a card with a glyph is painted; until then, and on tiles
    // without a glyph, there is nothing to hit.
    if (!FGlyphButton.isEmpty()) {
        SetIsOverGlyphButton(FGlyphButton.contains(AEvent->position().toPoint()));
    }
}

void TControl1::mousePressEvent(QMouseEvent* AEvent) {
    // Pressing any other button clears the flag, so the release that follows is not taken for a
    // click.
    FPressed = AEvent->button() == Qt::LeftButton;
}

void TControl1::mouseReleaseEvent(QMouseEvent* AEvent) {
    // A click needs the left button pressed and released within the tile; dragging off the tile
    // before releasing cancels it.
    const bool click = FPressed && AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint());
    FPressed = false;
    if (click) {
        Click();
    }
}

void TControl1::paintEvent(QPaintEvent*) {
    ++FPaintCount;
    QPainter painter(this);
    if (FStyle == 1) {
        painter.drawImage(QPoint(0, 0), FImage);
        if (FIsOver || FSelected) {
            painter.setPen(QColor(255, 0, 0));
            painter.setBrush(Qt::NoBrush);
            for (int i = 0; i < 3; ++i) {
                // An outline drawn with a one pixel pen covers one pixel more than its rectangle
                // each way, hence the -1. The three nested frames make a border 3 pixels thick, on
                // a tile of 285 x 310 covering 285 x 310, 283 x 308 and 281 x 306.
                painter.drawRect(QRect(i, i, width() - 2 * i, height() - 2 * i).adjusted(0, 0, -1, -1));
            }
        }
        return;
    }
    PaintCard(painter);
}

void TControl1::PaintCard(QPainter& APainter) {
    // A selected tile looks the same as one under the mouse; every colour of the card follows from
    // this one flag, except those of the empty picture area.
    const bool hot = FIsOver || FSelected;
    const QColor background = hot ? QColor(139, 139, 139) : QColor(255, 255, 255);
    const QColor frame = hot ? QColor(255, 255, 255) : QColor(184, 184, 184);
    const QColor title = hot ? QColor(255, 255, 255) : QColor(207, 144, 0);
    const QColor description = hot ? QColor(255, 255, 255) : QColor(68, 68, 68);
    const int W = width();
    const int H = height();
    APainter.fillRect(QRect(0, 0, W, H), background);
    APainter.setPen(frame);
    APainter.drawRect(QRect(0, 0, W - 1, H - 1));

    // The picture area, 255 x 190 on a tile of 285 x 310.
    const QRect P(15, 15, W - 30, H - 120);
    // A tile without a picture shows a yellow area, whose outline takes the same colour and so
    // disappears.
    if (FImage.isNull() || FImage.width() == 0 || FImage.height() == 0) {
        APainter.fillRect(P, QColor(255, 255, 0));
        APainter.setPen(QColor(255, 255, 0));
    } else {
        const TRect fitted = FitRect(TRect(0, 0, FImage.width(), FImage.height()), ToTRect(P), 5);
        APainter.setRenderHint(QPainter::SmoothPixmapTransform);
        APainter.drawImage(ToQRect(fitted), FImage);
        APainter.setPen(frame);
    }
    APainter.drawRect(P.adjusted(0, 0, -1, -1));

    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    font.setBold(true);
    APainter.setFont(font);
    APainter.setPen(title);
    const QFontMetrics metrics(font);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap of 8. On
    // a tile of 310 the title starts at 204 + 1 + 8 = 213, in a box two lines high.
    const QRect titleBox(P.left(), P.bottom() + 1 + 8, P.width(), 2 * (metrics.ascent() + metrics.descent()) + metrics.leading());
    // The height comes from the wrapped title, so the description moves up under a title of one
    // line and down under one that needs more than the two lines of the box.
    const QRect measured = APainter.boundingRect(titleBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FTitle);
    const QRect titleRect(titleBox.left(), titleBox.top(), titleBox.width(), measured.height());
    APainter.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FTitle);

    font.setPointSize(9);
    font.setBold(false);
    APainter.setFont(font);
    APainter.setPen(description);
    DrawTaggedText(APainter, FText, QPoint(P.left(), titleRect.top() + titleRect.height()));

    if (FGlyph != nullptr && !FGlyph->isNull()) {
        // Sits 3 pixels inside the picture's lower right corner, at (235, 170) on a tile of 285 x
        // 310. mouseMoveEvent tests against this same rectangle, so the place drawn and the place
        // that reacts stay together.
        FGlyphButton = QRect(P.left() + P.width() - 35, P.top() + P.height() - 35, 32, 32);
        // The glyph holds two images of 32 x 32 side by side: the left one for the normal state,
        // the right one for hovering.
        const QRect source(FIsOverGlyphButton ? 32 : 0, 0, 32, 32);
        if (FGlyph->hasAlphaChannel()) {
            APainter.drawImage(FGlyphButton, *FGlyph, source);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The grid

TAssistantGridFrame::TAssistantGridFrame(QWidget* AParent) : QScrollArea(AParent), FContent(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // RealignItems sizes the content itself; with a resizable widget the scroll area would set its
    // size as well.
    setWidgetResizable(false);
    FContent->setAutoFillBackground(true);
    QPalette palette = FContent->palette();
    palette.setColor(QPalette::Window, Qt::white);
    FContent->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(palette);
    // The scroll area takes ownership of the content widget here, and the tiles are the content's
    // children.
    setWidget(FContent);
    TFileResource* glyph = GetFileResource(53649);
    // Loaded once for the whole grid. The tiles keep only a pointer to it, so it must stay in
    // place as long as they may paint.
    FInfoGlyph = LoadCataloguePicture(glyph->FileName());
}

TAssistantGridFrame::~TAssistantGridFrame() = default;

// Pointers to tiles held elsewhere are invalid after this. Deleting a tile also removes it from
// the content widget's children, so it is not freed twice.
void TAssistantGridFrame::ClearItems() {
    for (TControl1* tile : FItems) {
        delete tile;
    }
    FItems.clear();
}

void TAssistantGridFrame::SetRoot(TNode* AValue) {
    Assert(AValue != nullptr, QStringLiteral("TAssistantGridFrame.SetRoot: a node is required"));
    ClearItems();
    FRoot = AValue;
    // From here on resize events may place tiles; before the first filling RealignItems returns at
    // once.
    FFilled = true;
    for (TCustomEntity* child : AValue->GetEnumerator()) {
        // Without a validator every child gets a tile. Populate does not ask the validator and
        // takes its list as given.
        if (!OnValidate || OnValidate(child)) {
            AddItem(child);
        }
    }
    RealignItems();
}

void TAssistantGridFrame::Populate(const std::vector<TCustomEntity*>& AItems) {
    ClearItems();
    FRoot = nullptr;
    FFilled = true;
    for (TCustomEntity* item : AItems) {
        AddItem(item);
    }
    RealignItems();
}

void TAssistantGridFrame::AddItem(TCustomEntity* AObject) {
    auto* tile = new TControl1(FContent);
    // The number is taken before the tile joins the list, so the first one is "Control1".
    tile->setObjectName(QStringLiteral("Control%1").arg(FItems.size() + 1));
    tile->setGeometry(0, 0, FItemWidth, FItemHeight);
    tile->SetTag(AObject);
    tile->OnClick = [this](TControl1* ASender) { ItemClick(ASender); };
    FItems.push_back(tile);
    // The paper size in force now goes into the tile's text; changing it later does not alter
    // tiles already built.
    const TTileContent content = MakeTileContent(AObject, FPaperSize, FItemWidth, FItemHeight);
    tile->SetTitle(content.Title);
    tile->SetText(content.Text);
    tile->SetStyle(content.Style);
    if (!content.Picture.isNull()) {
        tile->SetImage(content.Picture);
    }
    if (content.InfoButton) {
        tile->SetGlyph(&FInfoGlyph);
        tile->OnGlypButtonClick = [this](TControl1* ASender) { ItemInfoClick(ASender); };
    }
    // Qt does not show a child by itself when it is added to a parent that is already visible.
    tile->show();
}

void TAssistantGridFrame::RealignItems() {
    if (!FFilled) {
        return;
    }
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Uses the frame's full width, not the viewport's, which shrinks when the scroll bar appears
    // and could make the column count swing back and forth.
    const int columns = GridColumns(width(), scrollBar, FItemWidth);
    int rows = 0;
    for (size_t i = 0; i < FItems.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        // With 3 columns the tile at index 4 falls in column 1 and row 1, at x = 295 and y = 320
        // for tiles of 285 x 310.
        FItems[i]->setGeometry(column * (FItemWidth + 10), row * (FItemHeight + 10), FItemWidth, FItemHeight);
        rows = row + 1;
    }
    // The last row needs no gap below it: two rows of 310 take 2 * 320 - 10 = 630 pixels.
    const int contentHeight = rows > 0 ? rows * (FItemHeight + 10) - 10 : 0;
    // The content is at least as high as the viewport, and it scrolls only when the rows need
    // more.
    FContent->resize(std::max(1, viewport()->width()), std::max(contentHeight, viewport()->height()));
}

void TAssistantGridFrame::resizeEvent(QResizeEvent* AEvent) {
    QScrollArea::resizeEvent(AEvent);
    RealignItems();
}

// At most one tile stays selected, and nullptr clears the selection. No listener is called from
// here.
void TAssistantGridFrame::Select(TControl1* ATile) {
    for (TControl1* tile : FItems) {
        tile->SetSelected(tile == ATile);
    }
}

// Takes the first tile whose entity matches and clears the selection when none does. OnChange
// stays silent, so a caller can show an existing choice without being told of it as a new one.
void TAssistantGridFrame::SelectWhere(const std::function<bool(TCustomEntity*)>& AIsChosen) {
    const auto chosen = std::find_if(FItems.begin(), FItems.end(),
                                     [&](TControl1* ATile) { return AIsChosen(ATile->Tag()); });
    Select(chosen != FItems.end() ? *chosen : nullptr);
}

void TAssistantGridFrame::ItemClick(TControl1* ASender) {
    Select(ASender);
    if (OnChange) {
        OnChange(ASender->Tag());
    }
}

// The info button selects its tile too, but reports only through OnRequestInfo; a listener of
// OnChange does not learn of this selection.
void TAssistantGridFrame::ItemInfoClick(TControl1* ASender) {
    Select(ASender);
    if (OnRequestInfo) {
        OnRequestInfo(ASender->Tag());
    }
}

}  // namespace brv
