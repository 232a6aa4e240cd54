/*
 * Turns a product, a photo list and a side-bar tree into pages of thumbnails, and reports the one
 * thumbnail the user picks. A new product only marks the pages stale; the next showing rebuilds
 * the buttons and then replays a click on the current one. That click gathers the page's items
 * into one shared list, which the grid, the mouse hint and the selection all address by index, so
 * the list and the grid's count must change together. Category pages add a list of tree nodes at
 * the left, and picking a row refills the same grid. The free functions at the top hold the rules
 * and need no window.
 */
#include "mainwindow/Stocker2View.h"

#include "album/Frames.h"
#include "catalog/Entities.h"
#include "catalog/Products.h"
#include "catalog/Products.PaperSizes.h"
#include "mainwindow/main.Skin.h"
#include "rtl/Exceptions.h"
#include "skin/ProductListBox.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace brv {

namespace {

// Stocker2Columns counts kThumbWidth plus 10 pixels for each column, so a change here changes the
// number of columns as well as the picture size.
constexpr int kThumbWidth = 255;
constexpr int kThumbHeight = 190;
// The distance from one page button to the next. LayoutControls takes 6 pixels of it as the gap,
// which leaves buttons 165 wide.
constexpr int kButtonStep = 171;
constexpr int kMenuHeight = 50;

// The member node of ATree named AName (without regard to case), or nullptr.
TNode* ChildNamed(TNode* ATree, const QString& AName, const TStockerCatalog& ACatalog) {
    // A product may have no tree, so callers can pass AProduct.Stockers() without testing it
    // first.
    if (ATree == nullptr) {
        return nullptr;
    }
    for (TCustomEntity* member : ACatalog.Members(ATree)) {
        auto* node = dynamic_cast<TNode*>(member);
        if (node != nullptr && node->Name().compare(AName, Qt::CaseInsensitive) == 0) {
            return node;
        }
    }
    return nullptr;
}

// False for null too, so the result of ChildNamed can be passed straight in.
bool HasMembers(TNode* ANode, const TStockerCatalog& ACatalog) {
    return ANode != nullptr && !ACatalog.Members(ANode).empty();
}

// Appends each node before its own descendants, so a row in the list stands directly above its
// sub-rows. A node without members is neither listed nor entered. The recursion ends only because
// the tree has no node inside itself.
void AddCategories(TNode* ANode, int ALevel, const TStockerCatalog& ACatalog,
                   std::vector<TStocker2Category>& ACategories) {
    for (TCustomEntity* member : ACatalog.Members(ANode)) {
        auto* node = dynamic_cast<TNode*>(member);
        if (node != nullptr && HasMembers(node, ACatalog)) {
            ACategories.push_back({node, ALevel});
            AddCategories(node, ALevel + 1, ACatalog, ACategories);
        }
    }
}

// The close button's glyph: a cross, drawn.
QIcon CloseGlyph() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x66, 0x66, 0x66), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9, 9), QPointF(23, 23));
    painter.drawLine(QPointF(23, 9), QPointF(9, 23));
    // Painting ends before the pixmap is handed to the icon, which takes its own reference to it.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

// Decides the pages and their order. The position of a page in the result matters: RebuildButtons
// stores it on the button, and MenuButtonClick uses it to find the page again.
std::vector<TStocker2Page> Stocker2Pages(TProduct& AProduct, const TStockerCatalog& ACatalog) {
    std::vector<TStocker2Page> pages;
    // Added without a condition, so the result is never empty and index 0 is the page of
    // FFramesButton.
    pages.push_back({TStocker2Page::pkFrames, QStringLiteral("Frames"), WindowText(6815, QStringLiteral("Fotos")),
                     nullptr});
    TNode* tree = AProduct.Stockers();
    // A tree node of the same name takes the place of a built-in page. With a "Folds" node that
    // has members, the folds appear as a category page from the loop below; with an empty one,
    // neither page is made.
    auto has = [&](const char* AName) { return ChildNamed(tree, QString::fromLatin1(AName), ACatalog) != nullptr; };
    if (AProduct.Folds().size() > 1 && !has("Folds")) {
        pages.push_back({TStocker2Page::pkFolds, QStringLiteral("Folds"), WindowText(16242, QStringLiteral("Plegados")),
                         nullptr});
    }
    if (AProduct.CanvasFrames().size() > 1 && !has("CanvasFrames")) {
        pages.push_back({TStocker2Page::pkCanvasFrames, QStringLiteral("CanvasFrames"),
                         WindowText(15342, QStringLiteral("Bastidores")), nullptr});
    }
    if (!AProduct.OptionsA().empty() && !has("OptionsA")) {
        pages.push_back({TStocker2Page::pkOptionsA, QStringLiteral("OptionsA"),
                         WindowText(16483, QStringLiteral("Opciones")), nullptr});
    }
    // With three paper sizes there are three cases: a "PaperSizes" node with members gives a
    // category page, an empty node gives the plain page under the node's caption, and no node
    // gives the plain page under the window text. With one size there is no page at all.
    const bool severalSizes = AProduct.PaperSizes().Count() > 1;
    TNode* sizes = ChildNamed(tree, QStringLiteral("PaperSizes"), ACatalog);
    if (severalSizes && HasMembers(sizes, ACatalog)) {
        pages.push_back({TStocker2Page::pkNode, sizes->Name(), ACatalog.Text(sizes), sizes});
    } else if (severalSizes) {
        pages.push_back({TStocker2Page::pkPaperSizes, QStringLiteral("PaperSizes"),
                         sizes != nullptr ? ACatalog.Text(sizes) : WindowText(16449, QStringLiteral("Tamaños")),
                         nullptr});
    }
    const bool oneSizePerSheet = (AProduct.Flags() & 0x40) != 0;
    // Without a tree the loop runs over an empty list. "PaperSizes" is passed over because it was
    // settled above and would otherwise appear twice.
    for (TCustomEntity* member : tree != nullptr ? ACatalog.Members(tree) : std::vector<TCustomEntity*>()) {
        auto* node = dynamic_cast<TNode*>(member);
        if (node == nullptr || !HasMembers(node, ACatalog) ||
            node->Name().compare(QLatin1String("PaperSizes"), Qt::CaseInsensitive) == 0 ||
            (oneSizePerSheet && node->Name().compare(QLatin1String("Layouts"), Qt::CaseInsensitive) == 0)) {
            continue;
        }
        pages.push_back({TStocker2Page::pkNode, node->Name(), ACatalog.Text(node), node});
    }
    return pages;
}

// A null root gives an empty list. ShowCategoryPage takes an empty list to mean that the root's
// own members are to be shown.
std::vector<TStocker2Category> Stocker2Categories(TNode* ARoot, const TStockerCatalog& ACatalog) {
    std::vector<TStocker2Category> categories;
    if (ARoot != nullptr) {
        AddCategories(ARoot, 0, ACatalog, categories);
    }
    return categories;
}

std::vector<TCustomEntity*> Stocker2NodeItems(TNode* ANode, const TStockerCatalog& ACatalog) {
    std::vector<TCustomEntity*> items;
    if (ANode == nullptr) {
        return items;
    }
    for (TCustomEntity* member : ACatalog.Members(ANode)) {
        auto* node = dynamic_cast<TNode*>(member);
        // This comparison respects letter case, unlike ChildNamed. Sub-nodes with other names stay
        // in the result and are shown as thumbnails.
        if (node == nullptr || node->Name() != QLatin1String("Node")) {
            items.push_back(member);
        }
    }
    return items;
}

int Stocker2Columns(int AWidth) {
    // The first 10 pixels are the left margin, and each column takes 265. A width of 984 gives 974
    // / 265 = 3 columns; a width of 200 gives 0, which is raised to 1.
    return std::max(1, (AWidth - 10) / (kThumbWidth + 10));
}

QString Stocker2ItemCaption(const TCustomStocker::TItem& AItem) {
    // An item holds either a photo or an entity; the photo is looked at first. An item with
    // neither gets a question mark.
    if (AItem.Photo != nullptr) {
        return AItem.Photo->FileName();
    }
    return AItem.Entity != nullptr ? EntityHint(AItem.Entity) : QStringLiteral("?");
}

TStocker2View::TStocker2View(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("Stocker2View"));
    setWindowTitle(WindowText(16493, QStringLiteral("Opciones del producto")));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Qt holds back the resize event of a hidden widget until it is shown. LayoutControls, which
    // uses the children made below, therefore does not run here.
    resize(1024, 700);

    FMenuPanel = new QWidget(this);
    FMenuPanel->setObjectName(QStringLiteral("MenuPanel"));
    FMenuPanel->setAutoFillBackground(true);
    FCloseButton = new QPushButton(FMenuPanel);
    FCloseButton->setObjectName(QStringLiteral("CloseButton"));
    FCloseButton->setIcon(CloseGlyph());
    FCloseButton->setIconSize(QSize(24, 24));
    FCloseButton->setFlat(true);
    FCloseButton->setAutoDefault(false);
    FCloseButton->setFocusPolicy(Qt::NoFocus);
    FCloseButton->setToolTip(QStringLiteral("Cerrar"));
    connect(FCloseButton, &QPushButton::clicked, this, [this] { close(); });
    FFramesButton = new QPushButton(QStringLiteral("Imágenes"), FMenuPanel);
    FFramesButton->setObjectName(QStringLiteral("FramesButton"));
    FFramesButton->setGeometry(0, 8, kButtonStep - 6, 34);
    FFramesButton->setFocusPolicy(Qt::NoFocus);
    FFramesButton->setAutoDefault(false);
    FFramesButton->setCursor(Qt::PointingHandCursor);
    connect(FFramesButton, &QPushButton::clicked, this, [this] { MenuButtonClick(FFramesButton); });
    // This button stays at index 0 for the life of the window. RebuildButtons replaces only the
    // buttons after it.
    FMenuButtons.push_back(FFramesButton);
    FCurrentMenuButton = FFramesButton;

    // The category list of the category pages.
    FListBox = new TCategoryListBox(this);
    FListBox->setObjectName(QStringLiteral("ListBox"));
    FListBox->SetItemHeight(35);
    QFont font(QStringLiteral("Open Sans"));
    font.setPixelSize(16);
    FListBox->setFont(font);
    QPalette palette = FListBox->palette();
    palette.setColor(QPalette::WindowText, QColor(0x66, 0x66, 0x66));
    FListBox->setPalette(palette);
    FListBox->hide();
    // The row's data is the node pointer that ShowCategoryPage gave to AddItem. A row without data
    // stands for the root of the page.
    FListBox->OnChage = [this](QObject*, void* AData) {
        ChooseCategory(AData != nullptr ? static_cast<TNode*>(AData) : FRoot);
    };

    FScrollBox = new TThumbnailGrid(this);
    FScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    FScrollBox->SetThumbSize(kThumbWidth, kThumbHeight);
    FScrollBox->SetCacheLimit(60);
    FScrollBox->SetEnlarge(true);
    // The callback reads FItems each time the grid asks, so ShowItems need not set a new source.
    // An index outside the list gets an empty cell.
    FScrollBox->SetSource([this](int AIndex) {
        TThumbnailGrid::TCell cell;
        if (AIndex < 0 || AIndex >= int(FItems.size())) {
            return cell;
        }
        const TCustomStocker::TItem& item = FItems[size_t(AIndex)];
        if (item.Photo != nullptr) {
            cell.FileName = item.Photo->FileName();
            return cell;
        }
        return EntityThumbnailCell(item.Entity, kThumbWidth, kThumbHeight);
    });
    // The filter goes on only now because eventFilter dereferences FScrollBox.
    FScrollBox->viewport()->installEventFilter(this);
    FScrollBox->viewport()->setCursor(Qt::PointingHandCursor);
    connect(FScrollBox, &TThumbnailGrid::MousePressed, this, [this](QMouseEvent* AEvent) {
        if (AEvent->button() == Qt::LeftButton) {
            // The index may lie outside the items; ChooseItem checks the range and ignores such a
            // press.
            ChooseItem(FScrollBox->ImageAt(AEvent->position().toPoint()));
        }
    });

    // Takes the grid's place on the photo page while there are no photos. Its label and button get
    // rough positions here, and CenterPanel1 moves them when the panel is resized.
    FPanel1 = new QWidget(this);
    FPanel1->setObjectName(QStringLiteral("Panel1"));
    FPanel1->installEventFilter(this);
    FLabel1 = new QLabel(QStringLiteral("No tiene imágenes cargadas."), FPanel1);
    FLabel1->setObjectName(QStringLiteral("Label1"));
    FLabel1->setAlignment(Qt::AlignCenter);
    FLabel1->setGeometry(0, 0, 320, 30);
    FAddBtn = new QPushButton(QStringLiteral("Añadir imágenes"), FPanel1);
    FAddBtn->setObjectName(QStringLiteral("AddBtn"));
    FAddBtn->setGeometry(80, 44, 160, 34);
    FAddBtn->setAutoDefault(false);
    connect(FAddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    FPanel1->hide();
    LoadSkin();
}

TStocker2View::~TStocker2View() = default;

// Setting the same product again keeps the current page. For another one the node pointers are
// dropped at once, since they point into the former product's tree, while FPages and the buttons
// stay as they are until the next Populate.
void TStocker2View::SetProduct(TProduct* AValue) {
    if (AValue == FProduct) {
        return;
    }
    FProduct = AValue;
    FRoot = nullptr;
    FNode = nullptr;
    FPopulate = true;
}

void TStocker2View::Open() {
    Assert(FProduct != nullptr, QStringLiteral("The options browser has no product"));
    // Calling show() on a visible window brings no show event, so the page has to be filled by
    // hand here.
    if (isVisible()) {
        // Shown already: the page is filled again as on every showing.
        Populate();
        raise();
        activateWindow();
        return;
    }
    show();
}

void TStocker2View::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    // Bit 1 is set at the start and cleared here, so only the first showing maximizes the window.
    // Later showings keep whatever state the user left.
    if ((FFlags & 1) != 0) {
        FFlags &= ~1;
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    // RebuildButtons dereferences FProduct, so a window shown without a product is not filled.
    if (FProduct != nullptr) {
        Populate();
    }
}

void TStocker2View::Populate() {
    // Rebuilding deletes the page buttons, the current one perhaps among them, so a new product
    // starts on the photo page.
    if (FPopulate) {
        RebuildButtons();
        FPopulate = false;
        FCurrentMenuButton = FFramesButton;
    }
    MenuButtonClick(FCurrentMenuButton != nullptr ? FCurrentMenuButton.data() : FFramesButton);
}

// Takes size, font and style sheet from FFramesButton so that all page buttons look alike. The
// caller must set the "Page" property, which MenuButtonClick reads.
QPushButton* TStocker2View::MakePageButton(const TStocker2Page& APage) {
    auto* button = new QPushButton(APage.Caption, FMenuPanel);
    button->setObjectName(APage.Name + QStringLiteral("Button"));
    button->resize(FFramesButton->size());
    button->setFont(FFramesButton->font());
    button->setStyleSheet(FFramesButton->styleSheet());
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setCheckable(false);
    button->setCursor(Qt::PointingHandCursor);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    button->show();
    connect(button, &QPushButton::clicked, this, [this, button] { MenuButtonClick(button); });
    return button;
}

// The old buttons are deleted at once and not later, so this must not run from inside a click on
// one of them. Populate, its only caller here, runs on showing.
void TStocker2View::RebuildButtons() {
    for (QPushButton* button : FMenuButtons) {
        if (button != FFramesButton) {
            delete button;
        }
    }
    FMenuButtons.assign(1, FFramesButton);
    FPages = Stocker2Pages(*FProduct);
    FFramesButton->setText(FPages.front().Caption);
    for (size_t i = 1; i < FPages.size(); ++i) {
        QPushButton* button = MakePageButton(FPages[i]);
        // The index into FPages. FFramesButton has no such property and is treated as page 0.
        button->setProperty("Page", int(i));
        FMenuButtons.push_back(button);
    }
    LayoutControls();
}

// Places everything from the window's size and from whether the category list is hidden. Callers
// must therefore show or hide FListBox before they call this.
void TStocker2View::LayoutControls() {
    const int w = width();
    const int h = height();
    FMenuPanel->setGeometry(0, 0, w, kMenuHeight);
    FCloseButton->setGeometry(w - 44, (kMenuHeight - 36) / 2, 36, 36);
    // The page buttons as one group, centred in the top bar; 171 pixels apart, closer where the bar is too
    // narrow to hold them beside the close button.
    const int count = int(FMenuButtons.size());
    const int room = w - 2 * (FCloseButton->width() + 12);
    // At 1024 wide the room is 1024 - 2 * 48 = 928. Five buttons need 5 * 171 - 6 = 849 and keep
    // the full step; six need 1020, so the step becomes 934 / 6 = 155 and the buttons 149 wide.
    // The count is at least 1, as FFramesButton is always in the list.
    const int step = count * kButtonStep - 6 > room ? std::max(40, (room + 6) / count) : kButtonStep;
    const int buttonWidth = step - 6;
    const int left = (w - (count * step - 6)) / 2;
    for (int i = 0; i < count; ++i) {
        FMenuButtons[size_t(i)]->setGeometry(left + i * step, (kMenuHeight - 34) / 2, buttonWidth, 34);
    }
    FListBox->setGeometry(20, 60, 260, h - 80);
    // isHidden is asked, not isVisible, since the latter is false for every child until the window
    // itself is on screen. With the list shown the content starts at 300, which at 1024 leaves 704
    // pixels and 2 columns; without it, 984 pixels and 3 columns.
    const int contentLeft = !FListBox->isHidden() ? FListBox->geometry().right() + 1 + 20 : 20;
    const QRect content(contentLeft, 60, w - 20 - contentLeft, h - 20 - 60);
    FScrollBox->setGeometry(content);
    FScrollBox->SetColumns(Stocker2Columns(content.width()));
    FPanel1->setGeometry(content);
}

void TStocker2View::resizeEvent(QResizeEvent* AEvent) {
    TSkinForm::resizeEvent(AEvent);
    LayoutControls();
}

// Moves label and button by one common offset, which keeps their distance. The group is 320 by 78,
// so in a panel of 984 by 620 it ends at 332, 271. The offset is worked out from the present
// positions, so calling this again moves nothing.
void TStocker2View::CenterPanel1() {
    const QRect group = FLabel1->geometry().united(FAddBtn->geometry());
    const QPoint offset((FPanel1->width() - group.width()) / 2 - group.left(),
                        (FPanel1->height() - group.height()) / 2 - group.top());
    FLabel1->move(FLabel1->pos() + offset);
    FAddBtn->move(FAddBtn->pos() + offset);
}

bool TStocker2View::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == FPanel1 && AEvent->type() == QEvent::Resize) {
        CenterPanel1();
    } else if (AWatched == FScrollBox->viewport() && AEvent->type() == QEvent::MouseMove) {
        // The hint of the thumbnail under the mouse.
        const QPoint point = static_cast<QMouseEvent*>(AEvent)->position().toPoint();
        const int index = FScrollBox->ImageAt(point);
        // The tool tip is changed only when the mouse reaches another thumbnail or leaves them
        // all. ShowItems sets FHintIndex back to -1, so the first move over new items sets a new
        // hint.
        if (index != FHintIndex) {
            FHintIndex = index;
            FScrollBox->viewport()->setToolTip(index >= 0 ? Stocker2ItemCaption(FItems[size_t(index)]) : QString());
        }
    }
    return TSkinForm::eventFilter(AWatched, AEvent);
}

// FItems is replaced before the count is set, because the grid may ask its source for cells as
// soon as the count changes.
void TStocker2View::ShowItems(std::vector<TCustomStocker::TItem> AItems) {
    FItems = std::move(AItems);
    FHintIndex = -1;
    FScrollBox->SetCount(int(FItems.size()));
    FScrollBox->verticalScrollBar()->setValue(0);
}

// Fills the window for a button's page, for a real click as well as for Populate and AddBtnClick.
// Category pages go to ShowCategoryPage; the others gather their items here.
void TStocker2View::MenuButtonClick(QPushButton* AButton) {
    FCurrentMenuButton = AButton;
    const int page = AButton == FFramesButton ? 0 : AButton->property("Page").toInt();
    // Before the first Populate there are no pages, and a default page, which is of the photo
    // kind, is used. The conditional yields a copy that lives as long as the reference.
    const TStocker2Page& info = FPages.empty() ? TStocker2Page() : FPages.at(size_t(page));
    if (info.Kind == TStocker2Page::pkNode) {
        ShowCategoryPage(info.Node);
        return;
    }
    // Forgetting the root makes ShowCategoryPage fill the page afresh when the user comes back to
    // it.
    FRoot = nullptr;
    FNode = nullptr;
    FListBox->hide();
    std::vector<TCustomStocker::TItem> items;
    auto add = [&](const auto& AList) {
        for (auto* entity : AList) {
            items.push_back({entity, nullptr});
        }
    };
    switch (info.Kind) {
        case TStocker2Page::pkFrames:
            for (int i = 0; FFrames != nullptr && i < FFrames->Count(); ++i) {
                items.push_back({nullptr, FFrames->Get(i)});
            }
            break;
        case TStocker2Page::pkFolds:
            add(FProduct->Folds());
            break;
        case TStocker2Page::pkCanvasFrames:
            add(FProduct->CanvasFrames());
            break;
        case TStocker2Page::pkOptionsA:
            add(FProduct->OptionsA());
            break;
        case TStocker2Page::pkPaperSizes:
            add(FProduct->PaperSizes().List());
            break;
        case TStocker2Page::pkNode:
            break;
    }
    // Only the photo page swaps the grid for the message; any other page without items shows an
    // empty grid.
    const bool noPhotos = info.Kind == TStocker2Page::pkFrames && items.empty();
    FPanel1->setVisible(noPhotos);
    FScrollBox->setVisible(!noPhotos);
    LayoutControls();
    ShowItems(std::move(items));
}

void TStocker2View::ShowCategoryPage(TNode* ARoot) {
    // For the root already shown, the list, the chosen category and the scroll position stay. A
    // second click on the button, or a new showing, thus returns to where the user was.
    if (ARoot == FRoot && ARoot != nullptr) {
        return;
    }
    FRoot = ARoot;
    FNode = nullptr;
    FListBox->BeginUpdate();
    FListBox->Clear();
    const std::vector<TStocker2Category> categories = Stocker2Categories(ARoot);
    for (const TStocker2Category& category : categories) {
        FListBox->AddItem(TStockerCatalog::Default().Text(category.Node), category.Level, category.Node);
    }
    FListBox->EndUpdate();
    FListBox->show();
    FPanel1->hide();
    FScrollBox->show();
    LayoutControls();
    // Without sub-categories the root's own members are shown beside an empty list.
    if (categories.empty()) {
        ShowNode(ARoot);
    } else {
        FListBox->SetItemIndex(0);
        // Called directly, so that filling the grid does not depend on the list reporting the
        // selection made above.
        ShowNode(categories.front().Node);
    }
    FListBox->Invalidate();
}

void TStocker2View::ChooseCategory(TNode* ANode) {
    // Choosing the category already shown would reset the scroll position, so it is ignored.
    if (ANode == nullptr || ANode == FNode) {
        return;
    }
    ShowNode(ANode);
}

void TStocker2View::ShowNode(TNode* ANode) {
    FNode = ANode;
    std::vector<TCustomStocker::TItem> items;
    for (TCustomEntity* entity : Stocker2NodeItems(ANode)) {
        items.push_back({entity, nullptr});
    }
    ShowItems(std::move(items));
}

void TStocker2View::ChooseItem(int AIndex) {
    if (AIndex < 0 || AIndex >= int(FItems.size())) {
        return;
    }
    // A copy, not a reference: the handler may set another product or refill the page, which
    // replaces FItems.
    const TCustomStocker::TItem item = FItems[size_t(AIndex)];
    hide();
    if (OnSelected) {
        OnSelected(item);
    }
}

void TStocker2View::AddBtnClick() {
    if (AddPhotos) {
        AddPhotos();
    }
    // If the user added nothing and the list is still empty, the message stays. Otherwise the
    // photo page is filled again and the grid replaces the message.
    if (FFrames != nullptr && FFrames->Count() > 0) {
        MenuButtonClick(FFramesButton);
    }
}

}  // namespace brv
