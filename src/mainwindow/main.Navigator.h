// The sheet navigator of the main window: one column of sheet thumbnails with their page numbers, where the
// user picks the sheet to edit, drags inner sheets to another place, and inserts or deletes sheets with the
// Insert and Delete keys. For prints it draws each print's size and quantity on the thumbnail. Also the
// page fields of the pages panel: the jump to a page, the prints quantity and the centred control group.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QMimeData>

#include <functional>
#include <vector>

class QComboBox;

namespace brv {

class TMainModel;
class TProduct;
class TSheet;
class TSheetCommands;
class TSheetList;

// A navigator sheet being dragged (to another place in the navigator or onto the delete button).
class TSheetDragObject : public QMimeData {
    Q_OBJECT

public:
    TSheet* Sheet = nullptr;
};

class TSheetNavigator : public QAbstractScrollArea {
    Q_OBJECT

public:
    // The geometry of the view.
    static constexpr int kThumbWidth = 118;
    static constexpr int kThumbHeight = 76;
    static constexpr int kBorder = 7;
    static constexpr int kUpperGap = 5;
    static constexpr int kBottomGap = 18;
    static constexpr int kDragDistance = 5;

    TSheetNavigator(TMainModel& AModel, TSheetCommands& ACommands, QWidget* AParent = nullptr);

    // The product of the open project (nullptr: none); it formats the page numbers and says whether the
    // project is a set of prints.
    TProduct* Product = nullptr;
    // The page-count box of the pages panel, which follows the album (may stay nullptr).
    QComboBox* NumberOfPagesBox = nullptr;
    // The navigator took (true) or lost (false) the keyboard focus: its keys then act on sheets, not layers.
    std::function<void(bool AFocused)> OnFocusChange;
    // The album values of the window changed (page count, page fields).
    std::function<void()> OnAlbumValuesChanged;

    // Makes one image per sheet of the album, in order, and selects AIndex (-1: none).
    void FillSheetList(int AIndex);
    // A sheet's picture after a commit or an undo renewed it.
    void RefreshSheetThumbnail(TSheet* ASheet);

    int ImageCount() const { return static_cast<int>(FImages.size()); }
    QString ImageText(int AIndex) const;
    const QImage& ImagePicture(int AIndex) const;
    int SelectedIndex() const { return FSelected; }
    // The image's cell and its thumbnail in viewport coordinates.
    QRect ThumbnailRect(int AIndex) const;
    int ImageAt(const QPoint& APoint) const;
    // The user picks an image: its sheet becomes the current one.
    void SelectImage(int AIndex);

    // Dragging: whether a drag may start at APoint (remembered as the drag item until the button is
    // released or the list is refilled), whether a sheet may be dropped at APoint, and the drop itself.
    bool MouseDownAt(const QPoint& APoint);
    TSheet* DragItem() const { return FDragItem; }
    bool AcceptsSheetAt(const TSheet* ADragged, const QPoint& APoint) const;
    bool DropSheetAt(TSheet* ADragged, const QPoint& APoint);

    // The skin's pictures behind a thumbnail, normal and selected (null: none). A thumbnail then lies on
    // kFrameRect of its picture; the text under it is black.
    static constexpr QRect kFrameRect{6, 6, 110, 71};
    void SetThumbnailFrames(const QImage& ANormal, const QImage& ASelected);

    // A set of prints (product flag $40).
    bool Prints() const;
    // The page numbers of a sheet as the product formats them (with or without its prefix).
    QString PageNumbersText(TSheet* ASheet, bool APrefix) const;
    // The size caption of a print: its height and width in centimetres, turned with the sheet.
    static QString PrintSizeText(TSheet* ASheet, int APixelsPerInch);

    // The page-number box: Enter with AText jumps to the first sheet with a page of that number (text that
    // is not a number counts as 0). Returns the text the box shows afterwards: unchanged after a jump, the
    // current sheet's page numbers when no sheet has that page.
    QString PageNumberEnter(const QString& AText);
    // The prints quantity field.
    void PrintsQuantityRequestedChange(double AValue);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;
    // Insert and Delete belong to the navigator while it has the focus, not to the window's layer commands.
    bool event(QEvent* AEvent) override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;

private:
    struct TImage {
        QImage Picture;
        QString Text;
    };
    TSheetList* Sheets() const;
    QImage PictureOf(TSheet* ASheet) const;
    int CellHeight() const { return kUpperGap + kThumbHeight + kBottomGap + kBorder; }
    void UpdateScrollBar();
    void CenterImage(int AIndex);
    void DrawPrintCaption(QPainter& APainter, TSheet* ASheet, const QRect& AThumb);

    TMainModel& FModel;
    TSheetCommands& FCommands;
    std::vector<TImage> FImages;
    QImage FFrame;
    QImage FSelectedFrame;
    int FSelected = -1;
    TSheet* FDragItem = nullptr;
    QPoint FDragPoint;
};

// Lays out the pages panel: the page and prints controls (AGroup) move together so that those AHost holds
// and shows are centred in AHost's client width less the 36 pixels of the delete button's column (from the
// left edge when they are wider), and the delete button is centred vertically in that column.
void LayoutPagesPanel(QWidget* AHost, const std::vector<QWidget*>& AGroup, QWidget* ADeleteBtn);

}  // namespace brv
