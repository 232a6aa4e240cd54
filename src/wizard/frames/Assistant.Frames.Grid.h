// The tile grid of the catalogue steps: one picture tile per item of a catalogue level, laid out in rows,
// one tile selected, clicks reported to the page that hosts the grid.
//
// TControl1 is the tile: a picture, a bold title, a short description in a small tagged format ("<B>",
// "</B>", "<BR/>") and an optional information button in its lower right corner. TAssistantGridFrame
// creates the tiles from a catalogue node's children (Root) or from a list of objects (Populate); what a
// tile shows is worked out by MakeTileContent from the catalogue, so that tests read it without a window.
//
// The frames keep no state of the wizard and never own catalogue entities. Main thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace brv {

class TCustomEntity;
class TNode;
class TProductPaperSize;

// ---------------------------------------------------------------------------------------------------------
// Tagged text

// One piece of a tagged text as it is drawn: its text, whether it is bold, and its line (from 0).
struct TTaggedRun {
    QString Text;
    bool Bold = false;
    int Line = 0;
};

// The pieces of a tagged text in drawing order. A token that begins with "<" runs to the next ">" (or the
// end); "<B>" and "</B>" switch bold on and off, "<BR/>" starts a new line (tags matched exactly, in upper
// case); every other token, unknown tags included, is drawn as it stands.
std::vector<TTaggedRun> LayoutTaggedText(const QString& AText);
// Draws the tagged text from AStart with the painter's font (bold switched by the tags): each piece at the
// current point, which moves right by its width; a line break goes back to AStart's x one line down (the
// font's height plus its leading). No wrapping, no clipping.
void DrawTaggedText(QPainter& APainter, const QString& AText, const QPoint& AStart);

// ---------------------------------------------------------------------------------------------------------
// What a tile shows

struct TTileContent {
    QString Title;
    QString Text;
    QImage Picture;  // null for none
    // 1: the picture alone, drawn unscaled; any other value: a card with title and description.
    int Style = 0;
    // The product asks for its information button (flag $200).
    bool InfoButton = false;
};

// The title, description and picture of the tile of AObject (a catalogue node or an entity). A node stands
// for the entity its first attribute of "Product", "PaperSize", "Cover", "Color", "CanvasFrame", "Fold" and
// "OptionA" names; a canvas frame states its outer size on APaperSize; a paper size without pictures gets a
// picture-only tile with a drawn thumbnail of AWidth x AHeight. A picture file that cannot be read raises.
TTileContent MakeTileContent(TCustomEntity* AObject, TProductPaperSize* APaperSize, int AWidth, int AHeight);

// The columns of tiles in a frame of AClientWidth with a vertical scroll bar of AScrollBarWidth: the room
// of the scroll bar is always kept free and tiles are 10 pixels apart. At least one column.
int GridColumns(int AClientWidth, int AScrollBarWidth, int AItemWidth);

// ---------------------------------------------------------------------------------------------------------
// The tile

class TControl1 : public QWidget {
    Q_OBJECT

public:
    explicit TControl1(QWidget* AParent = nullptr);

    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& AValue);
    const QString& Text() const { return FText; }
    void SetText(const QString& AValue);
    const QImage& Image() const { return FImage; }
    // Copies the picture.
    void SetImage(const QImage& AValue);
    // The information button's picture (two 32 x 32 states side by side, normal on the left): referenced,
    // not owned; null means no button.
    const QImage* Glyph() const { return FGlyph; }
    void SetGlyph(const QImage* AValue) { FGlyph = AValue; }
    int Style() const { return FStyle; }
    void SetStyle(int AValue);
    // Where the information button was last painted; empty before the first paint with a glyph.
    const QRect& GlyphButton() const { return FGlyphButton; }

    bool IsOver() const { return FIsOver; }
    void SetIsOver(bool AValue);
    bool IsOverGlyphButton() const { return FIsOverGlyphButton; }
    void SetIsOverGlyphButton(bool AValue);
    bool Selected() const { return FSelected; }
    void SetSelected(bool AValue);

    // The object the tile stands for (the control's tag).
    TCustomEntity* Tag() const { return FTag; }
    void SetTag(TCustomEntity* AValue) { FTag = AValue; }

    // A click on the information button, and on the rest of the tile.
    std::function<void(TControl1*)> OnGlypButtonClick;
    std::function<void(TControl1*)> OnClick;

    // The tile's click: the information button's event when the mouse is over it, else OnClick.
    void Click();
    // The paint counter, for tests that check that a tile repaints only on a real change.
    int PaintCount() const { return FPaintCount; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void enterEvent(QEnterEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    void Changed();
    void PaintCard(QPainter& APainter);

    QString FTitle;
    QString FText;
    QImage FImage;
    const QImage* FGlyph = nullptr;
    int FStyle = 0;
    QRect FGlyphButton;
    bool FIsOver = false;
    bool FIsOverGlyphButton = false;
    bool FSelected = false;
    bool FPressed = false;
    TCustomEntity* FTag = nullptr;
    int FPaintCount = 0;
};

// ---------------------------------------------------------------------------------------------------------
// The grid

class TAssistantGridFrame : public QScrollArea {
    Q_OBJECT

public:
    using TChangeNotify = std::function<void(TCustomEntity* AItem)>;
    using TValidateProc = std::function<bool(TCustomEntity* AItem)>;
    using TRequestInfo = std::function<void(TCustomEntity* ASender)>;

    // Loads the information button's picture, catalogue file 53649 (an unknown file fails the assertion).
    explicit TAssistantGridFrame(QWidget* AParent = nullptr);
    ~TAssistantGridFrame() override;

    // A tile per child of the node that OnValidate (when set) accepts, in order.
    void SetRoot(TNode* AValue);
    TNode* Root() const { return FRoot; }
    // A tile per object of the list, in order, without validation; the root is forgotten.
    void Populate(const std::vector<TCustomEntity*>& AItems);

    int ItemWidth() const { return FItemWidth; }
    void SetItemWidth(int AValue) { FItemWidth = AValue; }
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int AValue) { FItemHeight = AValue; }
    TProductPaperSize* PaperSize() const { return FPaperSize; }
    void SetPaperSize(TProductPaperSize* AValue) { FPaperSize = AValue; }

    TChangeNotify OnChange;
    TValidateProc OnValidate;
    TRequestInfo OnRequestInfo;

    // The tiles in creation order.
    const std::vector<TControl1*>& Items() const { return FItems; }
    const QImage& InfoGlyph() const { return FInfoGlyph; }
    // Places the tiles in rows for the frame's width (after a fill and on every resize).
    void RealignItems();
    // Selects the first tile whose object AIsChosen accepts, and only that one (none when none is accepted).
    void SelectWhere(const std::function<bool(TCustomEntity*)>& AIsChosen);
    // The handlers the tiles call: select the tile, then report its object.
    void ItemClick(TControl1* ASender);
    void ItemInfoClick(TControl1* ASender);

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void ClearItems();
    void AddItem(TCustomEntity* AObject);
    void Select(TControl1* ATile);

    QWidget* FContent;
    std::vector<TControl1*> FItems;
    TNode* FRoot = nullptr;
    int FItemWidth = 285;
    int FItemHeight = 310;
    QImage FInfoGlyph;
    TProductPaperSize* FPaperSize = nullptr;
    bool FFilled = false;
};

// The picture of a catalogue file as a 32-bit screen picture with its alpha; a null picture without a file.
// A file that cannot be read raises.
QImage LoadCataloguePicture(const QString& AFileName);

}  // namespace brv
