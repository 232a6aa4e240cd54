/*
 * Builds the side bars: a tab button on the strip and a panel with a thumbnail grid, beside which
 * stand a category tree, photo controls or nothing, depending on the style. Choosing a root builds
 * the tree and picks a current node; that node's members become the item list, and the grid then
 * asks for cells by index. Item list and grid count must agree, so changes go through FillItems.
 * The photo side bar replaces the source of the items with the project's photo list, sorted in
 * place, so that positions in both are equal. Free functions at the top hold the rules, and a
 * small timer class at the end reports when the mouse has rested on a tab.
 */
#include "mainwindow/Stockers.h"

#include "mainwindow/main.Skin.h"

#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "album/ThumbnailCreator.h"
#include "catalog/Entities.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.PaperSizes.h"
#include "dunmarro/maindefs.h"
#include "openimages/ZoomImage.h"
#include "rtl/DateUtils.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "skin/SkinForm.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace brv {

namespace {

bool SameText(const QString& A, const char* B) {
    return A.compare(QLatin1String(B), Qt::CaseInsensitive) == 0;
}

// The exact name "Node" marks a category. Such nodes belong in the tree and are kept out of the
// grid by StockerItems.
bool IsCategory(TCustomEntity* AItem) {
    auto* node = dynamic_cast<TNode*>(AItem);
    return node != nullptr && node->Name() == QLatin1String("Node");
}

constexpr int kCaptionHeight = 25;
constexpr int kPanelHeight = 250;
// A drag begins only when the mouse has moved more than this many pixels in one direction; a move
// of exactly 5 is still a click.
constexpr int kDragDistance = 5;

// At least one pixel each way, because a QImage of zero width or height is a null image.
QImage Filled(int AWidth, int AHeight, const QColor& AColor) {
    QImage image(std::max(1, AWidth), std::max(1, AHeight), QImage::Format_RGB888);
    image.fill(AColor);
    return image;
}

}  // namespace

// ---- rules

TStockerConfig StockerConfig(const QString& AName) {
    // Fields not set in a branch keep the defaults of TStockerConfig. A name that matches none of
    // the tests gets only the ratio, and names are compared without regard to case.
    TStockerConfig config;
    if (SameText(AName, "Frames")) {
        config.Frames = true;
        config.Style = 1;
        config.ThumbValues = {64, 128};
        config.ZoomStep = 1;
    } else if (SameText(AName, "Covers")) {
        config.ThumbValues = {64, 128};
        config.ZoomStep = 1;
    } else if (SameText(AName, "Folds") || SameText(AName, "CanvasFrames") || SameText(AName, "PaperSizes") ||
               SameText(AName, "Colors") || SameText(AName, "Transforms") || SameText(AName, "OptionsA")) {
        config.Style = 2;
        config.ThumbValues = {64, 128};
        config.ZoomStep = 1;
    } else {
        // 4:3 as the single-precision value the frame keeps.
        config.Ratio = double(4.0f / 3.0f);
    }
    return config;
}

// Three heights, matching the slider's range of 0 to 2 set in the TCustomStocker constructor.
QList<int> DefaultThumbValues() {
    return {64, 96, 128};
}

// The chosen value is the height and the width follows from the ratio, cut down to a whole pixel:
// height 64 at 4:3 gives 85.33, so 85; height 128 gives 170. A step outside the list, and so any
// step with an empty list, raises an exception.
QSize StockerThumbSize(const QList<int>& AValues, double ARatio, int AStep) {
    if (AStep < 0 || AStep >= AValues.size()) {
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }
    const int height = AValues[AStep];
    return QSize(int(std::trunc(height * ARatio)), height);
}

int StockerColumns(int AClientWidth, int AThumbWidth, int ABorder) {
    // A grid narrower than one thumbnail still shows one column.
    return std::max(1, (AClientWidth - ABorder) / std::max(1, AThumbWidth + ABorder));
}

// The catalogue functions used when none are passed in. Since the tree and item rules reach nodes
// through these three callbacks, they can run on replacements as well.
TStockerCatalog TStockerCatalog::Default() {
    TStockerCatalog catalog;
    catalog.Members = [](TNode* ANode) { return ANode->GetEnumerator(); };
    catalog.IsDefault = [](TNode* ANode) {
        // A failed read of the attribute counts as "not the default", so one bad node does not
        // stop the whole tree from being built.
        try {
            return ANode->ReadAttributeInteger(QStringLiteral("Default"), 0) == 1;
        } catch (const Exception&) {
            return false;
        }
    };
    catalog.Text = [](TNode* ANode) {
        const QString text = ANode->GetDisplayText();
        return text.isEmpty() ? ANode->Name() : text;
    };
    return catalog;
}

// Tells whether a node is worth showing under a filter: at least one entity at any depth below it
// must pass. The nodes themselves are never given to the filter, so with a filter set an empty
// node fails, while without one every node passes.
bool NodePasses(TNode* ANode, const TStockerCatalog& ACatalog, const std::function<bool(TCustomEntity*)>& AFilter) {
    if (!AFilter) {
        return true;
    }
    for (TCustomEntity* member : ACatalog.Members(ANode)) {
        if (auto* node = dynamic_cast<TNode*>(member)) {
            if (NodePasses(node, ACatalog, AFilter)) {
                return true;
            }
        } else if (member != nullptr && AFilter(member)) {
            return true;
        }
    }
    return false;
}

// Flattens the category nodes below ARoot into a list and chooses the one to select first. ARoot
// itself is not an entry, and a null root gives an empty result without a current node.
TStockerTree BuildStockerTree(TNode* ARoot, const TStockerCatalog& ACatalog,
                              const std::function<bool(TCustomEntity*)>& AFilter) {
    TStockerTree tree;
    if (ARoot == nullptr) {
        return tree;
    }
    std::function<void(TNode*, int)> add = [&](TNode* ANode, int AParent) {
        // A node turned away here takes everything below it along, since its members are never
        // visited.
        if (ANode->Name() != QLatin1String("Node") || !NodePasses(ANode, ACatalog, AFilter)) {
            return;
        }
        // Parents are named by index, since pointers into the growing vector would go stale. An
        // entry is added before its children, so a parent's index is always lower than the
        // child's, and BuildTree can create the rows in one pass.
        tree.Entries.push_back({ANode, AParent, ACatalog.Text(ANode)});
        const int entry = int(tree.Entries.size()) - 1;
        // The first default node in depth-first order wins; later ones are ignored.
        if (tree.CurrentEntry < 0 && ACatalog.IsDefault(ANode)) {
            tree.CurrentEntry = entry;
            tree.Current = ANode;
        }
        for (TCustomEntity* member : ACatalog.Members(ANode)) {
            if (auto* node = dynamic_cast<TNode*>(member)) {
                add(node, entry);
            }
        }
    };
    for (TCustomEntity* member : ACatalog.Members(ARoot)) {
        if (auto* node = dynamic_cast<TNode*>(member)) {
            add(node, -1);
        }
    }
    // Without a default node the first entry becomes current. Without any entry the root does, and
    // CurrentEntry stays at -1 because there is no row to select.
    if (tree.CurrentEntry < 0) {
        if (tree.Entries.empty()) {
            tree.Current = ARoot;
        } else {
            tree.CurrentEntry = 0;
            tree.Current = tree.Entries.front().Node;
        }
    }
    return tree;
}

// Gathers what the grid shows for a node: its direct members, less nulls, categories and nodes
// that have members. The order of the members is kept.
std::vector<TCustomEntity*> StockerItems(TNode* ANode, const TStockerCatalog& ACatalog,
                                         const std::function<bool(TCustomEntity*)>& AFilter) {
    std::vector<TCustomEntity*> items;
    if (ANode == nullptr) {
        return items;
    }
    for (TCustomEntity* member : ACatalog.Members(ANode)) {
        if (member == nullptr || IsCategory(member)) {
            continue;
        }
        // A node under another name is dropped only if it has members. An empty one is treated as
        // an ordinary item and still has to pass the filter.
        if (auto* node = dynamic_cast<TNode*>(member); node != nullptr && !ACatalog.Members(node).empty()) {
            continue;
        }
        if (AFilter && !AFilter(member)) {
            continue;
        }
        items.push_back(member);
    }
    return items;
}

// The tests run from the most specific to the most general, and the first that fits decides. Paper
// sizes come first because their caption is made by a function of its own. A null item fails every
// cast and gives the question mark.
QString EntityHint(TCustomEntity* AItem) {
    if (auto* paper = dynamic_cast<TProductPaperSize*>(AItem)) {
        return GetPaperSizeCaption(paper);
    }
    if (auto* named = dynamic_cast<TNamedEntity*>(AItem)) {
        return named->GetDisplayText();
    }
    if (auto* name = dynamic_cast<IEntityName*>(AItem)) {
        return name->GetName();
    }
    if (auto* file = dynamic_cast<IEntityFileResource*>(AItem); file != nullptr && file->GetFileResource()) {
        // Only the last extension is cut off: "sky.blue.png" gives "sky.blue".
        return QFileInfo(file->GetFileResource()->FileName()).completeBaseName();
    }
    return QStringLiteral("?");
}

// Finds a picture in a fixed order: the entity's own thumbnail, an image filed for it in the
// catalogue, its content file, and last a generated picture. A file is used only when it no longer
// needs installing. The cell carries either a file name or a finished picture.
TThumbnailGrid::TCell EntityThumbnailCell(TCustomEntity* AItem, int AWidth, int AHeight) {
    TThumbnailGrid::TCell cell;
    auto* contentOf = dynamic_cast<IEntityFileResource*>(AItem);
    auto* thumbnailOf = dynamic_cast<IEntityThumbnail*>(AItem);
    TFileResource* content = contentOf != nullptr ? contentOf->GetFileResource() : nullptr;
    TFileResource* thumbnail = thumbnailOf != nullptr ? thumbnailOf->GetThumbnail() : nullptr;
    // Asked only when the entity brings no thumbnail itself. If several images are filed under the
    // entity's ID, the first one is taken.
    if (thumbnail == nullptr && CatalogueManager != nullptr && AItem != nullptr) {
        const auto images = CatalogueManager->List<TEntityImage>(
            QStringLiteral("Entity=%1").arg(CatalogueManager->GetEntityID(AItem)));
        if (!images.empty()) {
            thumbnail = images.front()->FileResource();
        }
    }
    if (thumbnail != nullptr && !thumbnail->InstallNeeded()) {
        cell.FileName = thumbnail->FileName();
    } else if (content == nullptr || content->InstallNeeded()) {
        std::unique_ptr<TIEBitmap> generated;
        if (dynamic_cast<TProductPaperSize*>(AItem) != nullptr) {
            generated = CreateThumbnail(AItem, AWidth, AHeight);
        }
        // The copy owns its pixels, which it must, as the generated bitmap is freed at the end of
        // this block. An item that is not a paper size, or one for which nothing was generated,
        // becomes a red block.
        cell.Picture = generated ? generated->ToQImage().copy() : Filled(AWidth, AHeight, Qt::red);
    } else {
        cell.FileName = content->FileName();
    }
    return cell;
}

QString FrameSizeText(int64_t ASize) {
    // The limits themselves belong to the smaller unit: 1024 is shown as bytes and 1048576 as 1024
    // Kb, while 1536 becomes one and a half Kb.
    if (ASize > 1048576) {
        return Format(QStringLiteral("%.2f Mb"), {double(ASize) / 1048576});
    }
    if (ASize > 1024) {
        return Format(QStringLiteral("%.2f Kb"), {double(ASize) / 1024});
    }
    return Format(QStringLiteral("%d Bytes"), {qint64(ASize)});
}

// Three lines: the path without the extension, the date and the size.
QString FrameHint(Frames::TFrame& AFrame) {
    const QFileInfo file(AFrame.FileName());
    // QFileInfo answers "." as the path of a bare file name, and this is left out so that the hint
    // shows just the name.
    const QString path = file.path() == QLatin1String(".")
                             ? file.completeBaseName()
                             : QDir::toNativeSeparators(file.path() + QLatin1Char('/') + file.completeBaseName());
    return path + QStringLiteral("\r\n") + DateTimeToStr(AFrame.Date()) + QStringLiteral("\r\n") +
           FrameSizeText(AFrame.FileSize());
}

// The glyph's place as left, top, right and bottom, worked out from left, top, width and height:
// "FoldsStyle" gives 120, 428, 208, 450. Names must match exactly, including letter case.
TRect StockerStyleGlyph(const QString& AStyleName) {
    struct TStyleGlyph {
        const char* Name;
        int Left, Top, Width, Height;
    };
    static const TStyleGlyph glyphs[] = {
        {"FramesStyle", 240, 0, 92, 23},       {"CoversStyle", 240, 30, 88, 22},
        {"LayoutsStyle", 240, 60, 92, 23},     {"BackgroundsStyle", 240, 90, 92, 23},
        {"ClipArtsStyle", 240, 120, 92, 23},   {"MasksStyle", 240, 150, 92, 23},
        {"MapsStyle", 240, 180, 92, 23},       {"PaperSizesStyle", 240, 210, 88, 22},
        {"ColorsStyle", 240, 240, 88, 22},     {"CanvasFramesStyle", 0, 303, 88, 22},
        {"TransformsStyle", 120, 404, 88, 22}, {"FoldsStyle", 120, 428, 88, 22},
        {"OptionsAStyle", 120, 452, 88, 22},
    };
    // An unknown style name falls back to the second entry, "CoversStyle".
    const TStyleGlyph* found = &glyphs[1];
    for (const TStyleGlyph& glyph : glyphs) {
        if (AStyleName == QLatin1String(glyph.Name)) {
            found = &glyph;
            break;
        }
    }
    return TRect(found->Left, found->Top, found->Left + found->Width, found->Top + found->Height);
}

// ---- TCustomStocker

TCustomStocker::TCustomStocker(QObject* AParent, QWidget* AHost, QWidget* AButtonStrip) : QObject(AParent) {
    // The panel is a child of the host and starts hidden. All controls but the tab button are
    // children of the panel, so deleting it takes them along.
    FPanel = new QFrame(AHost);
    FPanel->setObjectName(QStringLiteral("Panel"));
    FPanel->setFrameShape(QFrame::Box);
    FPanel->setAutoFillBackground(true);
    FPanel->resize(800, kPanelHeight);
    FPanel->hide();
    FCaption = new QLabel(QStringLiteral("PLANTILLAS"), FPanel);
    FCaption->setObjectName(QStringLiteral("PanelCaption"));
    FCaption->setStyleSheet(QStringLiteral("background: rgb(204, 0, 0); color: white; padding-left: 8px;"));
    QFont font(QStringLiteral("Open Sans"));
    font.setPixelSize(13);
    font.setBold(true);
    FCaption->setFont(font);
    FTack = new QCheckBox(FPanel);
    FTack->setObjectName(QStringLiteral("Tack"));
    FTack->setToolTip(QStringLiteral("Fijar el panel"));
    // A white box on the red caption, filled while the panel is pinned.
    FTack->setStyleSheet(QStringLiteral(
        "QCheckBox { background: rgb(204, 0, 0); }"
        "QCheckBox::indicator { width: 10px; height: 10px; border: 2px solid white; border-radius: 2px;"
        " background: rgb(204, 0, 0); }"
        "QCheckBox::indicator:checked { background: white; }"));

    FThumbnails = new TThumbnailGrid(FPanel);
    FThumbnails->setObjectName(QStringLiteral("Thumbnails"));
    // The lambdas call virtual methods, so once a derived side bar is built its own ThumbnailOf
    // and AfterPaint are used, although the connection is made here in the base class.
    FThumbnails->SetSource([this](int AIndex) { return ThumbnailOf(AIndex); });
    FThumbnails->AfterPaint = [this](QPainter& APainter, int AIndex, const QRect& AThumb) {
        AfterPaint(APainter, AIndex, AThumb);
    };
    connect(FThumbnails, &TThumbnailGrid::MousePressed, this, [this](QMouseEvent* AEvent) {
        ThumbnailsMouseDown(AEvent->position().toPoint(), AEvent->button(), false);
    });
    connect(FThumbnails, &TThumbnailGrid::MouseMoved, this, [this](QMouseEvent* AEvent) {
        const QPoint point = AEvent->position().toPoint();
        // The button was let go where the grid did not see it. Forgetting the press keeps a mere
        // hover from starting a drag.
        if ((AEvent->buttons() & Qt::LeftButton) == 0) {
            FDragPressed = false;
        }
        // The hint is dealt with only when this move did not start a drag.
        if (!ThumbnailsMouseMove(point)) {
            ThumbnailsHover(point);
        }
    });

    FTreeView = new QTreeWidget(FPanel);
    FTreeView->setObjectName(QStringLiteral("TreeView"));
    FTreeView->setHeaderHidden(true);
    FTreeView->setRootIsDecorated(false);
    FTreeView->setFrameShape(QFrame::NoFrame);
    FTreeView->setItemsExpandable(false);
    FTreeView->setIndentation(14);
    FTreeView->setStyleSheet(QStringLiteral("QTreeWidget { color: rgb(102, 102, 102); } "
                                            "QTreeWidget::item:selected { background: transparent; color: "
                                            "rgb(204, 0, 0); }"));
    connect(FTreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* ACurrent) {
        // FTreeViewLock is above zero while code rebuilds the tree or moves its selection. Without
        // this test each such step would fill the grid. Clearing the tree also reports a null
        // current item.
        if (FTreeViewLock > 0 || ACurrent == nullptr) {
            return;
        }
        FTreeNode = ACurrent;
        // BuildTree stored the node as a void pointer, so it has to be read back as the same type
        // before the cast.
        SetCurrentNode(static_cast<TNode*>(ACurrent->data(0, Qt::UserRole).value<void*>()));
    });

    FOrderBy = new QComboBox(FPanel);
    FOrderBy->setObjectName(QStringLiteral("OrderBy"));
    FOrderBy->addItems({QStringLiteral("Por nombre"), QStringLiteral("Por fecha"), QStringLiteral("Por tamaño")});
    FOrderBy->hide();
    FAddBtn = new QToolButton(FPanel);
    FAddBtn->setObjectName(QStringLiteral("AddBtn"));
    FAddBtn->setText(QStringLiteral("Añadir"));
    FAddBtn->hide();
    FDeleteBtn = new QToolButton(FPanel);
    FDeleteBtn->setObjectName(QStringLiteral("DeleteBtn"));
    FDeleteBtn->setText(QStringLiteral("Quitar"));
    FDeleteBtn->hide();

    FZoomPanel = new QWidget(FPanel);
    FZoomPanel->setObjectName(QStringLiteral("ZoomPanel"));
    auto* zoom = new QHBoxLayout(FZoomPanel);
    zoom->setContentsMargins(0, 0, 0, 0);
    FZoomMinusButton = new QToolButton(FZoomPanel);
    FZoomMinusButton->setObjectName(QStringLiteral("ZoomMinusButton"));
    FZoomMinusButton->setText(QStringLiteral("\u2212"));
    FZoomMinusButton->setToolTip(QStringLiteral("Miniaturas más pequeñas"));
    FThumbSize = new QSlider(Qt::Horizontal, FZoomPanel);
    FThumbSize->setObjectName(QStringLiteral("ThumbSize"));
    // The slider is set before valueChanged is connected below, because InitThumbnails needs
    // FThumbValues, which is filled only further down.
    FThumbSize->setRange(0, 2);
    FThumbSize->setValue(2);
    FZoomPlusButton = new QToolButton(FZoomPanel);
    FZoomPlusButton->setObjectName(QStringLiteral("ZoomPlusButton"));
    FZoomPlusButton->setText(QStringLiteral("+"));
    FZoomPlusButton->setToolTip(QStringLiteral("Miniaturas más grandes"));
    zoom->addWidget(FZoomMinusButton);
    zoom->addWidget(FThumbSize, 1);
    zoom->addWidget(FZoomPlusButton);
    connect(FThumbSize, &QSlider::valueChanged, this, [this](int AValue) { InitThumbnails(AValue); });
    // Both buttons only move the slider, whose valueChanged does the resizing. At either end the
    // value does not change, so nothing happens.
    connect(FZoomMinusButton, &QToolButton::clicked, this,
            [this] { FThumbSize->setValue(std::max(FThumbSize->minimum(), FThumbSize->value() - 1)); });
    connect(FZoomPlusButton, &QToolButton::clicked, this,
            [this] { FThumbSize->setValue(std::min(FThumbSize->maximum(), FThumbSize->value() + 1)); });

    // A child of the strip, not of the panel, which is why the destructor deletes it separately.
    FButton = new QToolButton(AButtonStrip);
    FButton->setObjectName(QStringLiteral("Button"));
    FButton->setCheckable(true);
    FButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FButton->setFixedHeight(28);

    // Installed after all controls exist, since a resize of the panel runs ArrangeStyle, which
    // touches every one of them.
    FPanel->installEventFilter(this);
    FThumbValues = DefaultThumbValues();
    // The default way to drag; it can be replaced, for instance where no real drag can run. The
    // QDrag takes over the data, and exec returns only when the drag is over, so the clean-up
    // after it follows the drop.
    StartDrag = [this](std::unique_ptr<TDragEntityObject> AData) {
        auto* drag = new QDrag(FThumbnails);
        drag->setMimeData(AData.release());
        drag->exec(Qt::CopyAction);
        ThumbnailsEndDrag();
    };
    // The grid gets its geometry first, because InitThumbnails works out its cache size from the
    // viewport. While this constructor runs, the object is not yet a TFrameStocker, so the refill
    // at the end of InitThumbnails is passed over.
    ArrangeStyle();
    InitThumbnails(FThumbSize->value());
}

TCustomStocker::~TCustomStocker() {
    // Cleared first, so that a signal sent while the widgets are being deleted cannot fill a grid
    // that is going away.
    FAlive = false;
    // Button and panel belong to the strip and the host, which outlive this side bar when it is
    // removed by itself, so they are deleted here.
    delete FButton;
    delete FPanel;
}

bool TCustomStocker::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == FPanel && AEvent->type() == QEvent::Resize) {
        ArrangeStyle();
    }
    return QObject::eventFilter(AWatched, AEvent);
}

// Derives the object names from the node's name: "Covers" gives CoversStocker, CoversPanel and
// CoversButton.
void TCustomStocker::SetNames(const QString& ANodeName) {
    FNodeName = ANodeName;
    setObjectName(ANodeName + QStringLiteral("Stocker"));
    FPanel->setObjectName(ANodeName + QStringLiteral("Panel"));
    FButton->setObjectName(ANodeName + QStringLiteral("Button"));
}

// Starts the side bar on another part of the catalogue. The old node is forgotten before the tree
// is built, so nothing of the former root can remain selected.
void TCustomStocker::SetRoot(TNode* ARoot) {
    FRoot = ARoot;
    FTreeNode = nullptr;
    FNode = nullptr;
    BuildTree();
    // BuildTree returns early for a side bar without a tree and leaves no current node. The root's
    // own members are then shown.
    if (FRoot != nullptr && FNode == nullptr) {
        FNode = FRoot;
    }
    FillItems();
}

void TCustomStocker::BuildTree() {
    // Without a visible tree there is nothing to build, and the current node is left as it was.
    // isHidden looks at the tree's own state, so a closed panel does not count as hidden.
    if (FTreeView->isHidden() && FStyle != 0) {
        return;
    }
    // Clearing the tree and setting its current item both emit currentItemChanged. The lock keeps
    // them from filling the grid, which is left to the caller.
    ++FTreeViewLock;
    FTreeNode = nullptr;
    FNode = nullptr;
    FTreeView->clear();
    try {
        const TStockerTree tree = BuildStockerTree(FRoot, Catalog, OnCheckItem);
        std::vector<QTreeWidgetItem*> entries;
        for (const TStockerTree::TEntry& entry : tree.Entries) {
            // The parent's row already exists, because BuildStockerTree lists parents before their
            // children.
            auto* item = entry.Parent < 0 ? new QTreeWidgetItem(FTreeView)
                                          : new QTreeWidgetItem(entries[size_t(entry.Parent)]);
            item->setText(0, entry.Text);
            item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(entry.Node));
            entries.push_back(item);
        }
        // Users cannot expand rows themselves, as setItemsExpandable is off, so each level is
        // opened here.
        FTreeView->expandAll();
        FNode = tree.Current;
        if (tree.CurrentEntry >= 0) {
            FTreeNode = entries[size_t(tree.CurrentEntry)];
            FTreeView->setCurrentItem(FTreeNode);
        }
    } catch (...) {
        // The catalogue's callbacks and the filter may throw. If the lock stayed raised, later
        // clicks in the tree would be ignored.
        --FTreeViewLock;
        throw;
    }
    --FTreeViewLock;
}

// Builds the tree again, for example after the filter's answers changed, and tries to keep the
// chosen category. The grid is refilled only if that category is gone.
void TCustomStocker::RefreshTreeView() {
    TNode* remembered = FNode;
    BuildTree();
    ++FTreeViewLock;
    for (QTreeWidgetItemIterator it(FTreeView); *it; ++it) {
        // Only the pointers are compared; the remembered node is not dereferenced, as it may no
        // longer be in the tree.
        if ((*it)->data(0, Qt::UserRole).value<void*>() == remembered) {
            FTreeView->setCurrentItem(*it);
            FTreeNode = *it;
            FNode = remembered;
            break;
        }
    }
    --FTreeViewLock;
    QTreeWidgetItem* selected = FTreeView->currentItem();
    // The remembered node was not found, so the row that BuildTree selected counts from now on and
    // its items are loaded. An empty tree has no selected row, and the grid is left alone.
    if (FTreeView->topLevelItemCount() > 0 && selected != nullptr &&
        selected->data(0, Qt::UserRole).value<void*>() != remembered) {
        FTreeNode = selected;
        FNode = static_cast<TNode*>(selected->data(0, Qt::UserRole).value<void*>());
        FillItems();
    }
}

void TCustomStocker::SetCurrentNode(TNode* ANode) {
    // Selecting the current node again does not reload the grid.
    if (ANode != FNode) {
        FNode = ANode;
        FillItems();
    }
}

void TCustomStocker::SetStyle(int AStyle) {
    // A style outside 0 to 2 is ignored and the present one stays.
    if (AStyle < 0 || AStyle > 2) {
        return;
    }
    FStyle = AStyle;
    ArrangeStyle();
}

// Style 0 shows the tree, style 1 the sort box with the add and delete buttons, style 2 only the
// grid. Hidden controls are placed too, so a change of style needs nothing beyond this call.
void TCustomStocker::ArrangeStyle() {
    const int w = FPanel->width();
    const int h = FPanel->height();
    FCaption->setGeometry(0, 0, w, kCaptionHeight);
    FTack->setGeometry(w - 26, 4, 18, 18);
    FTreeView->setVisible(FStyle == 0);
    FOrderBy->setVisible(FStyle == 1);
    FAddBtn->setVisible(FStyle == 1);
    FDeleteBtn->setVisible(FStyle == 1);
    FZoomPanel->setVisible(FStyle != 2);
    if (FStyle == 2) {
        FThumbnails->setGeometry(8, 33, w - 16, h - 41);
    } else {
        // The left column takes 176 pixels and a gap of 8. In a panel of 800 by 250 the grid is
        // 608 by 209, against 784 by 209 in style 2; the tree ends at 208 and the zoom controls
        // start at 216.
        FThumbnails->setGeometry(184, 33, w - 192, h - 41);
    }
    FTreeView->setGeometry(8, 33, 168, h - 75);
    FOrderBy->setGeometry(8, 33, 168, 26);
    FAddBtn->setGeometry(8, 67, 80, 28);
    FDeleteBtn->setGeometry(96, 67, 80, 28);
    FZoomPanel->setGeometry(8, h - 34, 168, 26);
}

// The ratio changes only the width, so the thumbnails are measured again at the slider's present
// step.
void TCustomStocker::SetRatio(double AValue) {
    if (AValue != FRatio) {
        FRatio = AValue;
        InitThumbnails(FThumbSize->value());
    }
}

void TCustomStocker::SetThumbValues(const QList<int>& AValues) {
    FThumbValues = AValues;
    // Lowering the maximum can also lower the value, from 2 to 1 when two sizes are given. With
    // the signal blocked the grid keeps its size until InitThumbnails is called.
    const QSignalBlocker block(FThumbSize);
    FThumbSize->setMaximum(std::max(0, int(AValues.size()) - 1));
}

// Applies a step of the slider to the grid. It may be called with a step the slider does not show
// yet; the slider is then brought into line. A step outside FThumbValues raises an exception
// before anything has changed.
void TCustomStocker::InitThumbnails(int ASize) {
    const int oldWidth = FThumbnails->ThumbWidth();
    const QSize size = StockerThumbSize(FThumbValues, FRatio, ASize);
    FThumbnails->SetThumbSize(size.width(), size.height());
    const int columns = StockerColumns(FThumbnails->viewport()->width(), size.width(), TThumbnailGrid::kBorder);
    const int rows = std::max(1, (FThumbnails->viewport()->height() - TThumbnailGrid::kBorder) /
                                     (size.height() + TThumbnailGrid::kBorder));
    FThumbnails->SetColumns(0);
    // Room for three screens of thumbnails, but never fewer than 100: 6 columns by 2 rows make 36,
    // so 100 is used, while 10 by 5 make 150.
    FThumbnails->SetCacheLimit(std::max(100, columns * rows * 3));
    if (FThumbSize->value() != ASize) {
        // Without the block, setting the slider would call this method a second time.
        const QSignalBlocker block(FThumbSize);
        FThumbSize->setValue(ASize);
    }
    // Only the photo side bar is refilled, and only when the thumbnails grew wider, as when going
    // from 64 to 128. A smaller size keeps the items as they are.
    if (dynamic_cast<TFrameStocker*>(this) != nullptr && size.width() > oldWidth) {
        FillItems();
    }
}

int TCustomStocker::PanelResizeColumns() const {
    return StockerColumns(FThumbnails->viewport()->width() - 17, FThumbnails->ThumbWidth(), TThumbnailGrid::kBorder);
}

void TCustomStocker::Clear() {
    FItems.clear();
    Refresh();
}

// Rebuilds the items from the current node and then tells the grid. Without a root the present
// items are kept and only the count is passed on, so items that did not come from the catalogue
// survive.
void TCustomStocker::FillItems() {
    if (!FAlive) {
        return;
    }
    if (FRoot != nullptr) {
        FItems.clear();
        if (FNode != nullptr) {
            for (TCustomEntity* item : StockerItems(FNode, Catalog, OnCheckItem)) {
                FItems.push_back({item, nullptr});
            }
        }
    }
    FillGrid();
}

void TCustomStocker::FillGrid() {
    // FItems must be complete before this call, since the grid may ask ThumbnailOf for cells as
    // soon as it has the count.
    FThumbnails->SetCount(int(FItems.size()));
}

QString TCustomStocker::GetItemHint(int AIndex) {
    // An index outside the items raises std::out_of_range; ThumbnailsHover checks the range before
    // it asks.
    const TItem& item = FItems.at(size_t(AIndex));
    if (item.Photo != nullptr) {
        return item.Photo->FileName();
    }
    return EntityHint(item.Entity);
}

void TCustomStocker::LoadTexts() {
    // Renaming the entries must not look like a choice by the user. The selected index, and with
    // it the sort order, stays the same.
    const QSignalBlocker block(FOrderBy);
    const QString fallbacks[] = {QStringLiteral("Por nombre"), QStringLiteral("Por fecha"),
                                 QStringLiteral("Por tamaño")};
    for (int i = 0; i < 3; ++i) {
        // The three captions have consecutive text numbers, 5627 to 5629, in the order of the
        // entries, which is the order that TFrameStocker::FillItems expects.
        FOrderBy->setItemText(i, WindowText(5627 + i, fallbacks[i]));
    }
}

// Answers the grid's request for one cell. A photo is given by file name, an entity goes through
// EntityThumbnailCell, and an item with neither becomes a yellow block, distinct from the red one
// for an entity without a picture.
TThumbnailGrid::TCell TCustomStocker::ThumbnailOf(int AIndex) {
    const int width = FThumbnails->ThumbWidth();
    const int height = FThumbnails->ThumbHeight();
    TThumbnailGrid::TCell cell;
    if (AIndex < 0 || AIndex >= int(FItems.size())) {
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }
    const TItem& item = FItems[size_t(AIndex)];
    if (item.Photo != nullptr) {
        cell.FileName = item.Photo->FileName();
        return cell;
    }
    if (item.Entity == nullptr) {
        cell.Picture = Filled(width, height, Qt::yellow);
        return cell;
    }
    return EntityThumbnailCell(item.Entity, width, height);
}

// Draws the mark on items whose file still has to be installed. Photo items have no entity, so the
// cast gives null and they stay unmarked.
void TCustomStocker::AfterPaint(QPainter& APainter, int AIndex, const QRect& AThumb) {
    if (Glyph.isNull() || AIndex >= int(FItems.size())) {
        return;
    }
    auto* file = dynamic_cast<IEntityFileResource*>(FItems[size_t(AIndex)].Entity);
    if (file != nullptr && file->GetFileResource() != nullptr && file->GetFileResource()->InstallNeeded()) {
        APainter.drawImage(AThumb.topLeft(), Glyph);
    }
}

void TCustomStocker::ThumbnailsMouseDown(const QPoint& APoint, Qt::MouseButton AButton, bool ADoubleClick) {
    // Any press first ends a pending drag, so a right click or a double click cannot leave an old
    // one behind.
    FDragPressed = false;
    if (AButton != Qt::LeftButton || ADoubleClick) {
        return;
    }
    const int index = FThumbnails->ImageAt(APoint);
    if (index < 0 || index >= int(FItems.size())) {
        return;
    }
    // The item is copied along with its index, so the drag carries what was pressed even if the
    // items are replaced before the mouse has moved far enough.
    FDragIndex = index;
    FDragItem = FItems[size_t(index)];
    FDragPoint = APoint;
    FDragPressed = true;
}

// Starts the drag once the mouse has gone far enough from the press and answers whether it did.
// From 100, 100 a move to 105, 95 is not enough, while 106, 100 is, since one direction suffices.
bool TCustomStocker::ThumbnailsMouseMove(const QPoint& APoint) {
    if (!FDragPressed || (std::abs(APoint.x() - FDragPoint.x()) <= kDragDistance &&
                          std::abs(APoint.y() - FDragPoint.y()) <= kDragDistance)) {
        return false;
    }
    // Cleared before StartDrag, which may not return until the drop; otherwise further moves could
    // start a second drag from the same press.
    FDragPressed = false;
    auto data = std::make_unique<TDragEntityObject>();
    data->FEntity = FDragItem.Entity;
    data->FFrame = FDragItem.Photo;
    // The bytes are empty because the type alone lets a target recognize the drag. The content
    // travels as the two pointers above, which mean something only within this process.
    data->setData(TDragEntityObject::MimeType(), QByteArray());
    if (StartDrag) {
        StartDrag(std::move(data));
    }
    return true;
}

// The same distance test as in ThumbnailsMouseMove, but for a point on the screen and without
// starting anything. It lets a caller learn that a drag is about to begin before the grid has seen
// the move.
bool TCustomStocker::IsDragMouseAware(const QPoint& AScreenPoint) const {
    if (!FDragPressed) {
        return false;
    }
    const QPoint point = FThumbnails->viewport()->mapFromGlobal(AScreenPoint);
    return std::abs(point.x() - FDragPoint.x()) > kDragDistance || std::abs(point.y() - FDragPoint.y()) > kDragDistance;
}

void TCustomStocker::ThumbnailsEndDrag() {
    // The number of items may have changed during the drag, so the remembered index is checked
    // against the present count.
    if (FDragIndex >= 0 && FDragIndex < FThumbnails->Count()) {
        FThumbnails->ReloadImage(FDragIndex);
    }
}

void TCustomStocker::ThumbnailsHover(const QPoint& APoint) {
    const int index = FThumbnails->ImageAt(APoint);
    if (index < 0 || index >= int(FItems.size())) {
        // Off the thumbnails the hint is emptied and the index forgotten, so coming back to the
        // same thumbnail sets its hint again.
        FThumbnails->setToolTip(QString());
        FThumbHintIdx = -1;
        return;
    }
    if (index == FThumbHintIdx) {
        return;
    }
    // Takes down the tip of the previous thumbnail, which could otherwise stay on screen while the
    // mouse is over the next one.
    QToolTip::hideText();
    FThumbHintIdx = index;
    FThumbnails->setToolTip(GetItemHint(index));
}

// ---- TFrameStocker

TFrameStocker::TFrameStocker(QObject* AParent, QWidget* AHost, QWidget* AButtonStrip)
    : TStocker(AParent, AHost, AButtonStrip) {
    // BuildTree passes over a hidden tree once the style is other than 0, so this side bar never
    // asks the catalogue for categories then.
    TreeView()->hide();
    connect(OrderBy(), &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(DeleteBtn(), &QToolButton::clicked, this, [this] { DeleteBtnClick(); });
    Thumbnails()->SetMultiSelect(true);
    connect(Thumbnails(), &TThumbnailGrid::ImageDoubleClicked, this, [this] { ShowViewer(); });
    Button()->setProperty("SkinElement", QStringLiteral("main.stockerframebutton"));
}

void TFrameStocker::SetFrames(Frames::TFrameList* AFrames) {
    FFrames = AFrames;
    Refresh();
}

// Sorts the project's photo list itself, not a copy, and then mirrors it. Position i in the grid
// is therefore position i in FFrames, which IsInUse, DeleteBtnClick and ShowViewer rely on.
void TFrameStocker::FillItems() {
    if (!FAlive) {
        return;
    }
    FItems.clear();
    if (FFrames == nullptr) {
        FillGrid();
        return;
    }
    switch (OrderBy()->currentIndex()) {
        case 0:
            FFrames->ByName();
            break;
        case 1:
            FFrames->ByDate();
            break;
        case 2:
            FFrames->BySize();
            break;
        // With no entry selected the index is -1, and the list keeps the order it has.
        default:
            break;
    }
    for (int i = 0; i < FFrames->Count(); ++i) {
        FItems.push_back({nullptr, FFrames->Get(i)});
    }
    FillGrid();
}

TThumbnailGrid::TCell TFrameStocker::ThumbnailOf(int AIndex) {
    // Checked against the photo list itself, while the base method checks FItems. The list may
    // have become shorter since the last fill, and an item past its end must not be read.
    if (FFrames == nullptr || AIndex < 0 || AIndex >= FFrames->Count()) {
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }
    return TCustomStocker::ThumbnailOf(AIndex);
}

QString TFrameStocker::GetItemHint(int AIndex) {
    const TItem& item = FItems.at(size_t(AIndex));
    return item.Photo != nullptr ? FrameHint(*item.Photo) : TCustomStocker::GetItemHint(AIndex);
}

// Tells whether the album uses the photo at this place, going by file name. Without a photo list,
// a project or an album the answer is false; a place outside the list raises an exception.
bool TFrameStocker::IsInUse(int AIndex) {
    if (FFrames == nullptr) {
        return false;
    }
    if (AIndex < 0 || AIndex >= FFrames->Count()) {
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }
    // A project set directly goes before the one that ProjectSource supplies, and the source is
    // called only if there is one.
    TCustomAlbumStorage* project = FProject != nullptr ? FProject : ProjectSource ? ProjectSource() : nullptr;
    return project != nullptr && project->Album() != nullptr &&
           project->Album()->IsFrameInUse(FFrames->Get(AIndex)->FileName());
}

// Replaces the base class's meaning of the mark: here it stands for a photo used in the album, not
// for a file to be installed.
void TFrameStocker::AfterPaint(QPainter& APainter, int AIndex, const QRect& AThumb) {
    if (FFrames == nullptr || AIndex >= FFrames->Count()) {
        return;
    }
    if (IsInUse(AIndex)) {
        if (!Glyph.isNull()) {
            APainter.drawImage(AThumb.topLeft(), Glyph);
        } else {
            // Without the catalogue's mark: a green corner with a tick.
            APainter.setRenderHint(QPainter::Antialiasing);
            APainter.setPen(Qt::NoPen);
            APainter.setBrush(QColor(0x16, 0xA3, 0x4A));
            APainter.drawEllipse(QRect(AThumb.left() + 2, AThumb.top() + 2, 16, 16));
            APainter.setPen(QPen(Qt::white, 2));
            APainter.drawPolyline(QPolygon({AThumb.topLeft() + QPoint(6, 10), AThumb.topLeft() + QPoint(9, 13),
                                            AThumb.topLeft() + QPoint(14, 7)}));
        }
    }
}

void TFrameStocker::DeleteBtnClick() {
    if (FFrames == nullptr) {
        return;
    }
    // In single selection the index is -1 when nothing is chosen, and this is removed below.
    QList<int> chosen = Thumbnails()->MultiSelect() ? Thumbnails()->Selection()
                                                     : QList<int>{Thumbnails()->SelectedIndex()};
    chosen.removeAll(-1);
    if (chosen.isEmpty()) {
        return;
    }
    // From the last place down, so that the places of the others stay.
    std::sort(chosen.begin(), chosen.end(), std::greater<int>());
    // A place listed twice would delete a second photo, the one that moved up into the gap. Of the
    // places 1, 3 and 3, sorted as 3, 3, 1, the photos at 3 and 1 go.
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    for (int index : chosen) {
        if (index < FFrames->Count()) {
            FFrames->Delete(index);
        }
    }
    // The items still point to the deleted photos, so they must be replaced before the grid asks
    // for a cell.
    FillItems();
}

// Opens the selected photo in the viewer together with the whole list, so that the user can move
// on to other photos. Nothing happens without a valid selection.
void TFrameStocker::ShowViewer() {
    const int selected = Thumbnails()->SelectedIndex();
    if (FFrames == nullptr || selected < 0 || selected >= FFrames->Count()) {
        return;
    }
    TZoomImageDlg viewer(Panel()->window());
    for (int i = 0; i < FFrames->Count(); ++i) {
        viewer.Add(FFrames->Get(i));
    }
    viewer.SetFrame(FFrames->Get(selected));
    Dialogs().Execute(viewer);
    // The photo last shown may not be the one the viewer opened with. It is looked up by pointer
    // and selected in the grid; if it is not in the list, the selection is cleared with -1.
    int shown = -1;
    for (int i = 0; i < FFrames->Count(); ++i) {
        if (FFrames->Get(i) == viewer.Frame()) {
            shown = i;
        }
    }
    Thumbnails()->SetSelectedIndex(shown);
}

// ---- TStockerBarWatcher

TStockerBarWatcher::TStockerBarWatcher(QObject* AParent) : QObject(AParent), FTimer(new QTimer(this)) {
    // Fires once for each wait. The panel stays remembered after that, so the same panel is not
    // reported again until SetPanel has been given another one or null.
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, [this] {
        if (FPanel == nullptr || !OnTimeOut) {
            return;
        }
        try {
            OnTimeOut(FPanel);
        } catch (...) {
            WriteLogException();
        }
    });
}

void TStockerBarWatcher::SetPanel(QWidget* APanel) {
    WriteLog(QStringLiteral("TStockerBarThread.SetPanel(AValue=%1)")
                 .arg(APanel != nullptr ? APanel->objectName() : QStringLiteral("nil")),
             1);
    // Repeated calls for the same tab, as during small mouse movements, do not start the wait
    // again.
    if (APanel == FPanel) {
        return;
    }
    FPanel = APanel;
    if (FPanel != nullptr) {
        // Starting a running timer begins its interval anew, so going from one tab to the next
        // gives the new panel the full wait. Null stops the timer, and no panel is reported.
        FTimer->start(FTimeOut);
    } else {
        FTimer->stop();
    }
}

bool TStockerBarWatcher::Waiting() const {
    // False also after the time has run out, although the panel is still remembered.
    return FTimer->isActive();
}

}  // namespace brv
