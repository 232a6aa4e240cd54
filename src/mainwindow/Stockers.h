// The side bars of the main window: TCustomStocker, a sliding panel with a category tree and a grid of
// thumbnails of the items of the current category; TStocker, the catalogue side bar of one node of the
// product's catalogue tree; TFrameStocker, the photo side bar of the photos the user loaded. Beside them the
// rules that do not need a window: the configuration by node name, the zoom steps, the category tree and
// its filter, the items of a category, the hint texts and the glyph of a side bar's tab.
#pragma once

#include "openimages/ThumbnailGrid.h"
#include "rtl/Types.h"

#include <QFrame>
#include <QList>
#include <QMimeData>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QToolButton>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace brv {

class TCustomAlbumStorage;
class TCustomEntity;
class TNode;

namespace Frames {
class TFrame;
class TFrameList;
}  // namespace Frames

// ---- rules without a window

// How the main window sets up the side bar of a node name (compared without regard to case).
struct TStockerConfig {
    bool Frames = false;      // the photo side bar
    int Style = 0;            // 0 category tree, 1 sorted list, 2 plain grid
    QList<int> ThumbValues;   // empty: the frame's default steps
    int ZoomStep = 0;
    double Ratio = 1.0;
};
TStockerConfig StockerConfig(const QString& AName);
// The zoom steps of a new side bar, in pixels of thumbnail height.
QList<int> DefaultThumbValues();
// The thumbnail of zoom step AStep: the step's height and that height times ARatio, truncated. Raises
// EArgumentOutOfRangeException for a step outside AValues.
QSize StockerThumbSize(const QList<int>& AValues, double ARatio, int AStep);
// The columns of a grid: (client width - border) div (thumbnail width + border), never below one.
int StockerColumns(int AClientWidth, int AThumbWidth, int ABorder);

// How a side bar reads the catalogue; the defaults read the catalogue's nodes themselves.
struct TStockerCatalog {
    // The members of a node in order.
    std::function<std::vector<TCustomEntity*>(TNode*)> Members;
    // Whether a node's attribute "Default" reads 1.
    std::function<bool(TNode*)> IsDefault;
    // The text of a node in the tree: its string-table text, else its name.
    std::function<QString(TNode*)> Text;
    static TStockerCatalog Default();
};

// A category tree: the entries depth first, each with its parent entry (-1 at the top), and the current
// category (the first entry met with "Default" set, else the first entry, else the root).
struct TStockerTree {
    struct TEntry {
        TNode* Node = nullptr;
        int Parent = -1;
        QString Text;
    };
    std::vector<TEntry> Entries;
    int CurrentEntry = -1;
    TNode* Current = nullptr;
};
// AFilter may be empty: every item passes.
TStockerTree BuildStockerTree(TNode* ARoot, const TStockerCatalog& ACatalog,
                              const std::function<bool(TCustomEntity*)>& AFilter);
// Whether a node holds an item that passes the filter, in itself or in a sub-node.
bool NodePasses(TNode* ANode, const TStockerCatalog& ACatalog, const std::function<bool(TCustomEntity*)>& AFilter);
// The items of a category: its members less the categories (nodes named "Node"), the nodes with members and
// those the filter refuses.
std::vector<TCustomEntity*> StockerItems(TNode* ANode, const TStockerCatalog& ACatalog,
                                         const std::function<bool(TCustomEntity*)>& AFilter);
// The hint of a catalogue item: a paper size's caption with its sizes, a named entity's display text, a
// name, the file name of its file without extension, or "?".
QString EntityHint(TCustomEntity* AItem);
// The picture of a catalogue item in a box of AWidth x AHeight: its thumbnail file when it is installed (the
// item's own, else its first entity picture), else, while its content is missing, a generated picture of a
// paper size or a red one, else its content file.
TThumbnailGrid::TCell EntityThumbnailCell(TCustomEntity* AItem, int AWidth, int AHeight);
// The size of a photo file as its hint shows it: "1024 Bytes", "1.00 Kb", "1.50 Mb".
QString FrameSizeText(int64_t ASize);
// The hint of a photo: its path without extension, its date and its size, on three lines.
QString FrameHint(Frames::TFrame& AFrame);
// The glyph of a side bar's tab on the glyph sheet by its style name (node name + "Style", case-sensitive);
// an unknown name takes "CoversStyle"'s.
TRect StockerStyleGlyph(const QString& AStyleName);

// What a drag out of a side bar carries: the item (a catalogue entity or a photo), not owned.
class TDragEntityObject : public QMimeData {
    Q_OBJECT

public:
    static QString MimeType() { return QStringLiteral("application/x-brevane-entity"); }
    TCustomEntity* FEntity = nullptr;
    Frames::TFrame* FFrame = nullptr;
};

// ---- the side bars

class TCustomStocker : public QObject {
    Q_OBJECT

public:
    // One item of the grid: a catalogue entity or a photo.
    struct TItem {
        TCustomEntity* Entity = nullptr;
        Frames::TFrame* Photo = nullptr;
    };

    // The panel is made inside AHost and the tab button inside AButtonStrip when they are given, so that
    // neither is styled once on its own and again when it moves into the window.
    explicit TCustomStocker(QObject* AParent = nullptr, QWidget* AHost = nullptr,
                            QWidget* AButtonStrip = nullptr);
    ~TCustomStocker() override;

    // Names the side bar, its panel and its tab after ANodeName.
    void SetNames(const QString& ANodeName);
    const QString& NodeName() const { return FNodeName; }

    QFrame* Panel() const { return FPanel; }
    QLabel* Caption() const { return FCaption; }
    TThumbnailGrid* Thumbnails() const { return FThumbnails; }
    QTreeWidget* TreeView() const { return FTreeView; }
    QComboBox* OrderBy() const { return FOrderBy; }
    QToolButton* AddBtn() const { return FAddBtn; }
    QToolButton* DeleteBtn() const { return FDeleteBtn; }
    QCheckBox* Tack() const { return FTack; }
    QWidget* ZoomPanel() const { return FZoomPanel; }
    QToolButton* ZoomMinusButton() const { return FZoomMinusButton; }
    QToolButton* ZoomPlusButton() const { return FZoomPlusButton; }
    QSlider* ThumbSize() const { return FThumbSize; }
    QToolButton* Button() const { return FButton; }

    TNode* Root() const { return FRoot; }
    void SetRoot(TNode* ARoot);
    TNode* CurrentNode() const { return FNode; }
    void SetCurrentNode(TNode* ANode);
    int Style() const { return FStyle; }
    void SetStyle(int AStyle);
    double Ratio() const { return FRatio; }
    void SetRatio(double AValue);
    const QList<int>& ThumbValues() const { return FThumbValues; }
    void SetThumbValues(const QList<int>& AValues);
    // Applies zoom step ASize (an index of ThumbValues).
    void InitThumbnails(int ASize);
    // The columns the panel's width gives the grid, as a resize computes them.
    int PanelResizeColumns() const;

    // The texts of the string table: the sort choices.
    void LoadTexts();
    virtual void Refresh() { FillItems(); }
    void Clear();
    void RefreshTreeView();
    const std::vector<TItem>& Items() const { return FItems; }
    virtual QString GetItemHint(int AIndex);
    // The picture of grid cell AIndex.
    virtual TThumbnailGrid::TCell ThumbnailOf(int AIndex);

    std::function<bool(TCustomEntity*)> OnCheckItem;
    TStockerCatalog Catalog = TStockerCatalog::Default();

    // Dragging: a left press that is not part of a double click on a thumbnail remembers it; a move of more
    // than 5 pixels from there starts the drag (StartDrag, replaceable by tests).
    void ThumbnailsMouseDown(const QPoint& APoint, Qt::MouseButton AButton, bool ADoubleClick);
    bool ThumbnailsMouseMove(const QPoint& APoint);
    std::function<void(std::unique_ptr<TDragEntityObject>)> StartDrag;
    int DragIndex() const { return FDragIndex; }
    // Whether a drag is under way and the screen point has left the press point by more than 5 pixels.
    bool IsDragMouseAware(const QPoint& AScreenPoint) const;
    // After a drag the dragged thumbnail is drawn anew (its marks may have changed).
    void ThumbnailsEndDrag();

    // The hint shown over the grid: its index, -1 for none.
    int ThumbHintIndex() const { return FThumbHintIdx; }
    void ThumbnailsHover(const QPoint& APoint);

    // The glyph drawn over a catalogue thumbnail whose file is not downloaded yet, and over a photo in use.
    QImage Glyph;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    virtual void FillItems();
    virtual void AfterPaint(QPainter& APainter, int AIndex, const QRect& AThumb);
    void FillGrid();
    void ArrangeStyle();
    void BuildTree();

    QString FNodeName;
    std::vector<TItem> FItems;
    bool FAlive = true;

private:
    QPointer<QFrame> FPanel;
    QLabel* FCaption = nullptr;
    TThumbnailGrid* FThumbnails = nullptr;
    QTreeWidget* FTreeView = nullptr;
    QComboBox* FOrderBy = nullptr;
    QToolButton* FAddBtn = nullptr;
    QToolButton* FDeleteBtn = nullptr;
    QCheckBox* FTack = nullptr;
    QWidget* FZoomPanel = nullptr;
    QToolButton* FZoomMinusButton = nullptr;
    QToolButton* FZoomPlusButton = nullptr;
    QSlider* FThumbSize = nullptr;
    QPointer<QToolButton> FButton;
    TNode* FRoot = nullptr;
    TNode* FNode = nullptr;
    QTreeWidgetItem* FTreeNode = nullptr;
    int FTreeViewLock = 0;
    int FStyle = 0;
    double FRatio = 1.0;
    QList<int> FThumbValues;
    int FThumbHintIdx = -1;
    int FDragIndex = -1;
    TItem FDragItem;
    QPoint FDragPoint;
    bool FDragPressed = false;
};

class TStocker : public TCustomStocker {
    Q_OBJECT

public:
    using TCustomStocker::TCustomStocker;
};

class TFrameStocker : public TStocker {
    Q_OBJECT

public:
    explicit TFrameStocker(QObject* AParent = nullptr, QWidget* AHost = nullptr,
                           QWidget* AButtonStrip = nullptr);

    Frames::TFrameList* Frames() const { return FFrames; }
    void SetFrames(Frames::TFrameList* AFrames);
    TCustomAlbumStorage* Project() const { return FProject; }
    void SetProject(TCustomAlbumStorage* AProject) { FProject = AProject; }
    // Where the project is read when none was set (the main window's open project).
    std::function<TCustomAlbumStorage*()> ProjectSource;
    // Removes the selected photos from the list (the files and the project stay).
    void DeleteBtnClick();
    // The photo viewer on the selected photo; afterwards the photo the viewer showed last is selected.
    void ShowViewer();
    QString GetItemHint(int AIndex) override;
    TThumbnailGrid::TCell ThumbnailOf(int AIndex) override;
    // Whether the project uses the photo of grid cell AIndex (the in-use mark).
    bool IsInUse(int AIndex);

protected:
    void FillItems() override;
    void AfterPaint(QPainter& APainter, int AIndex, const QRect& AThumb) override;

private:
    Frames::TFrameList* FFrames = nullptr;
    TCustomAlbumStorage* FProject = nullptr;
};

// Tells, on the main thread, that the mouse has rested on a side bar's tab: setting Panel (the tab's panel
// or nullptr) to a new value starts the count again, and OnTimeOut runs once TimeOut milliseconds have
// passed without a change, with the panel that is current then. Moving over several tabs faster than that
// opens none of them.
class TStockerBarWatcher : public QObject {
    Q_OBJECT

public:
    explicit TStockerBarWatcher(QObject* AParent = nullptr);
    QWidget* Panel() const { return FPanel; }
    void SetPanel(QWidget* APanel);
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int AValue) { FTimeOut = AValue; }
    std::function<void(QWidget*)> OnTimeOut;
    bool Waiting() const;

private:
    QWidget* FPanel = nullptr;
    int FTimeOut = 250;
    class QTimer* FTimer;
};

}  // namespace brv
