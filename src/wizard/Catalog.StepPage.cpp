/*
 * Implements the shared frame of the wizard's step pages and the helpers for pages with a list
 * beside a frame. The constructor builds the top panel and, by flag, the menu and navigation
 * panels, and wires each button through Guarded to a virtual handler that talks to the host. A
 * resize places the panels before FormResize runs, and a show runs Prepare until it has once
 * succeeded, then FormShow. List pages fill their list from catalogue nodes with AddTreeRows and
 * FillList, and get their geometry from ListPageLayout. Panels that a page lacks stay null, and
 * the code that places them tests for that.
 */
#include "wizard/Catalog.StepPage.h"

#include "catalog/Entities.h"
#include "dunmarro/maindefs.Glyphs.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"
#include "rtl/Threads.h"
#include "skin/ProductListBox.h"
#include "skin/SkinInterface.h"
#include "wizard/frames/Assistant.Frames.Catalogue.h"
#include "wizard/frames/Assistant.Frames.Grid.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace brv {

// The catch takes exceptions of every type, and std::current_exception has to be called inside it,
// since outside a handler it returns null. The caller carries on normally afterwards, so it cannot
// tell that AHandler stopped halfway.
void Guarded(const std::function<void()>& AHandler) {
    try {
        AHandler();
    } catch (...) {
        ApplicationHandleException(std::current_exception());
    }
}

// ---------------------------------------------------------------------------------------------------------
// The list

void FillList(TCategoryListBox& AList, const TListRows& ARows) {
    AList.BeginUpdate();
    AList.Clear();
    for (const TListRow& row : ARows) {
        // The rows' Data pointers go to the list as they are, without a transfer of ownership
        // here; ShowChoice later reads them back from the items as TCustomEntity*.
        AList.AddItem(row.Text, row.Level, row.Data, 0);
    }
    AList.EndUpdate();
    AList.SetItemIndex(-1);
    AList.Invalidate();
}

// AIsChosen is called with whatever a row holds, so it must cope with null if rows were added
// without data. The list takes the first match or index -1, and the grid then searches its own
// tiles with the same test, so the two selections are independent.
void ShowChoice(TCategoryListBox& AList, TAssistantGridFrame& AGrid,
                const std::function<bool(TCustomEntity*)>& AIsChosen) {
    const auto& items = AList.Items();
    const auto row = std::find_if(items.begin(), items.end(), [&](const auto& AItem) {
        return AIsChosen(static_cast<TCustomEntity*>(AItem->Data));
    });
    AList.SetItemIndex(row != items.end() ? int(row - items.begin()) : -1);
    AGrid.SelectWhere(AIsChosen);
}

TCategoryListBox* CreateCategoryList(QWidget* APage) {
    auto* list = new TCategoryListBox(APage);
    list->setObjectName(QStringLiteral("ListBox"));
    // The bottom edge lies 75 pixels above the page's: a page 768 high gives a list from 137 to
    // 693. This is only a starting place, as LayOutListPage sets geometry, font size and row
    // height again.
    list->setGeometry(20, 137, 420, APage->height() - 212);
    list->SetItemHeight(35);
    QFont font(QStringLiteral("Open Sans"));
    font.setPixelSize(16);
    list->setFont(font);
    QPalette palette = list->palette();
    palette.setColor(QPalette::WindowText, QColor(102, 102, 102));
    palette.setColor(QPalette::Text, QColor(102, 102, 102));
    list->setPalette(palette);
    return list;
}

// ---------------------------------------------------------------------------------------------------------
// Layout

TListPageDesign CatalogPageDesign(bool AProductPage) {
    TListPageDesign design;
    design.Rounding = AProductPage ? TFitRounding::HalfEven : TFitRounding::MulDiv;
    return design;
}

// The values depend on each other. LargeHeight is PictureBottom + 345 (464 + 345 = 809), and
// PictureBottom is BlockTop + BlockBottom + 285 (100 + 79 + 285 = 464). LargeHeight less SmallTop
// and SmallBottom is 670, the height of the small block, so the layout does not jump where the
// small form gives way to the large one. Change one and the others have to follow.
TListPageDesign StylePageDesign() {
    TListPageDesign design;
    design.LargeHeight = 809;
    design.SmallTop = 80;
    design.SmallBottom = 59;
    design.PictureBottom = 464;
    design.BlockTop = 100;
    design.BlockBottom = 79;
    return design;
}

namespace {

// Each accepted node is pushed before its children, which puts a parent directly above its
// subtree. The rows hold plain pointers to the nodes, so they are usable only while the catalogue
// keeps those nodes.
void AddTreeRows(TListRows& ARows, TNode* ANode, int ALevel, const std::function<bool(TNode*)>& AAccept,
                 const std::function<QString(TNode*)>& ALeafText) {
    for (TNode* child : ChildNodes(ANode)) {
        if (!AAccept(child)) {
            continue;
        }
        QString text = child->GetDisplayText();
        // Only a node without members gets the substitute text; one that has members but no text
        // keeps an empty row.
        if (text.isEmpty() && child->Count() == 0) {
            text = ALeafText(child);
        }
        ARows.push_back({text, ALevel, child});
        AddTreeRows(ARows, child, ALevel + 1, AAccept, ALeafText);
    }
}

}  // namespace

// Starts the recursion at level 0. ARoot itself gets no row and AAccept is not asked about it.
void AddTreeRows(TListRows& ARows, TNode* ARoot, const std::function<bool(TNode*)>& AAccept,
                 const std::function<QString(TNode*)>& ALeafText) {
    AddTreeRows(ARows, ARoot, 0, AAccept, ALeafText);
}

TListPageGeometry ListPageLayout(int AWidth, int AHeight, const TListPageDesign& ADesign) {
    TListPageGeometry geometry;
    // One dimension below its limit is enough for the small form, in which list, frame, font and
    // rows all shrink together.
    if (AWidth < ADesign.LargeWidth || AHeight < ADesign.LargeHeight) {
        geometry.Small = true;
        const TRect block = FitRect(TRect(0, 0, 1235, 670),
                                    TRect(0, ADesign.SmallTop, AWidth, AHeight - ADesign.SmallBottom), 5, ADesign.Rounding);
        const TDesignMap map = TDesignMap::Onto(block, 1235, 670);
        geometry.List = map.Map(20, 20, 384, 630);
        // Truncation goes toward zero, so the font is never larger than its exact scaled size,
        // while the row height is rounded. At a vertical scale of 0.8, -12.8 becomes -12 and the
        // row is 28 pixels high.
        geometry.ListFontHeight = static_cast<int>(Trunc(-16 * map.ScaleY));
        geometry.ListRowHeight = static_cast<int>(Round(35 * map.ScaleY));
        geometry.Frame = map.Map(434, 20, 781, 630);
        return geometry;
    }
    // The large form sizes the picture first and builds the block around it: 414 for the list with
    // its gap, and 285 below the picture. The 454 taken from the width is that 414 plus the two
    // 20-pixel margins. With the default design, a page of 1235 x 848 leaves 781 x 345 for the
    // picture, and the block of 1195 x 630 then fills its own room exactly.
    const TRect picture = FitRect(TRect(0, 0, 781, 345), TRect(0, 0, AWidth - 454, AHeight - ADesign.PictureBottom), 5,
                                  ADesign.Rounding);
    const int w = picture.Width();
    const int h = picture.Height();
    const TRect block = FitRect(TRect(0, 0, w + 414, h + 285),
                                TRect(20, ADesign.BlockTop, AWidth - 20, AHeight - ADesign.BlockBottom), 5,
                                ADesign.Rounding);
    // The list is 394 wide and the frame starts at 414, so 20 pixels stay between them. Font and
    // row height keep their defaults of -16 and 35.
    geometry.List = TRect(TPoint(block.Left, block.Top), 394, block.Height());
    geometry.Frame = TRect(TPoint(block.Left + 414, block.Top), w, h + 285);
    return geometry;
}

void LayOutListPage(const QWidget& APage, TCategoryListBox& AList, QWidget* AFrame, const TListPageDesign& ADesign) {
    const TListPageGeometry geometry = ListPageLayout(APage.width(), APage.height(), ADesign);
    AList.setGeometry(ToQRect(geometry.List));
    QFont font = AList.font();
    // The geometry gives a negative height and Qt wants a positive pixel size, so the sign is
    // turned and 1 is the least allowed. Starting from the list's own font keeps its family.
    font.setPixelSize(std::max(1, -geometry.ListFontHeight));
    AList.setFont(font);
    AList.SetItemHeight(geometry.ListRowHeight);
    if (AFrame != nullptr) {
        AFrame->setGeometry(ToQRect(geometry.Frame));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Skin data names

void SetSkinData(QWidget* AWidget, const QString& AName) {
    AWidget->setProperty("skinData", AName);
    AWidget->style()->unpolish(AWidget);
    AWidget->style()->polish(AWidget);
    AWidget->update();
}

// A widget that never got a name yields an empty string.
QString SkinData(const QWidget* AWidget) { return AWidget->property("skinData").toString(); }

// ---------------------------------------------------------------------------------------------------------
// The page

const std::array<TCatalogStepPage::TFamily, 6>& TCatalogStepPage::Families() {
    static const std::array<TFamily, 6> families = {{
        {2742, "QuorvelsMenuButton", QStringLiteral("Álbumes Digitales")},
        {2771, "PhotoPrintsMenuButton", QStringLiteral("Revelado de Fotos")},
        {2805, "DigitalPrintsMenuButton", QStringLiteral("Imprenta Digital")},
        {2954, "PhotoGiftMenuButton", QStringLiteral("Foto Regalos")},
        {3171, "PhotoCalendarMenuButton", QStringLiteral("Calendarios")},
        {7866, "WallPaperMenuButton", QStringLiteral("Decoración de Pared")},
    }};
    return families;
}

namespace {

QPushButton* MakeButton(QWidget* AParent, const QString& AName, const QString& ACaption, const QString& ASkinData) {
    auto* button = new QPushButton(ACaption, AParent);
    button->setObjectName(AName);
    button->setCursor(Qt::PointingHandCursor);
    // Without a focus policy, a click or the Tab key does not take the keyboard focus away from
    // the page's content.
    button->setFocusPolicy(Qt::NoFocus);
    SetSkinData(button, ASkinData);
    return button;
}

QWidget* MakePanel(QWidget* AParent, const QString& AName, const QString& ASkinData) {
    auto* panel = new QWidget(AParent);
    panel->setObjectName(AName);
    panel->setAttribute(Qt::WA_StyledBackground);
    // An empty name leaves the property unset, as for the top panel.
    if (!ASkinData.isEmpty()) {
        SetSkinData(panel, ASkinData);
    }
    return panel;
}

}  // namespace

// FHost is kept as a reference, so the host has to outlive the page. The click lambdas call the
// virtual handlers when the click comes, so overrides of derived pages are reached although the
// wiring is done here. Places set here are provisional, since resizeEvent sets most of them again.
TCatalogStepPage::TCatalogStepPage(IAssistantHost& AHost, const QString& AName, const QString& ACaption, int APanels,
                                   QWidget* AParent)
    : QWidget(AParent), FHost(AHost) {
    setObjectName(AName);
    setWindowTitle(ACaption);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    resize(1024, 768);

    FTopPanel = MakePanel(this, QStringLiteral("TopPanel"), QString());
    FTopPanel->setGeometry(0, 0, width(), 53);
    FLogo = new QLabel(FTopPanel);
    FLogo->setObjectName(QStringLiteral("Logo"));
    FLogo->setGeometry(20, 8, 200, 37);
    FOpenProjectButton =
        MakeButton(FTopPanel, QStringLiteral("OpenProjectButton"), QStringLiteral("Abrir proyecto"),
                   QStringLiteral("Catalog.TopPanelbutton"));
    FHelpButton = MakeButton(FTopPanel, QStringLiteral("HelpButton"), QStringLiteral("Ayuda"),
                             QStringLiteral("Catalog.TopPanelbutton"));
    FOpenProjectButton->resize(160, 32);
    FHelpButton->resize(100, 32);
    connect(FOpenProjectButton, &QPushButton::clicked, this, [this] { Guarded([this] { OpenProjectButtonClick(); }); });
    connect(FHelpButton, &QPushButton::clicked, this, [this] { Guarded([this] { HelpButtonClick(); }); });

    if ((APanels & spMenu) != 0) {
        FMenuPanel = MakePanel(this, QStringLiteral("MenuPanel"), QStringLiteral("Catalog.ProductFamily.Panel"));
        FMenuPanel->setGeometry(0, 53, width(), 34);
        // Six buttons of 170 pixels make a row of 1020, which just fits the initial width of 1024.
        // resizeEvent does not place them one by one; CenterButtonGroups handles them as a group.
        int x = 0;
        for (const TFamily& family : Families()) {
            QPushButton* button = MakeButton(FMenuPanel, QString::fromLatin1(family.ButtonName), family.Caption,
                                             QStringLiteral("Catalog.menubutton"));
            button->setGeometry(x, 1, 170, 32);
            button->setProperty("tag", family.NodeID);
            const int node = family.NodeID;
            connect(button, &QPushButton::clicked, this, [this, node] { Guarded([this, node] { MenuButtonClick(node); }); });
            FMenuButtons.push_back(button);
            x += 170;
        }
    }
    if ((APanels & spNav) != 0) {
        FNavPanel = MakePanel(this, QStringLiteral("NavPanel"), QStringLiteral("navpanel"));
        FNavPanel->setGeometry(0, height() - 59, width(), 59);
        FPreviousButton = MakeButton(FNavPanel, QStringLiteral("PreviousButton"), QStringLiteral("Anterior"),
                                     QStringLiteral("navbutton"));
        FPricesButton = MakeButton(FNavPanel, QStringLiteral("PricesButton"), QStringLiteral("Precios"),
                                   QStringLiteral("navbutton"));
        FVideotutorialButton = MakeButton(FNavPanel, QStringLiteral("VideotutorialButton"),
                                          QStringLiteral("Videotutoriales"), QStringLiteral("navbutton"));
        FNextButton = MakeButton(FNavPanel, QStringLiteral("NextButton"), QStringLiteral("Siguiente"),
                                 QStringLiteral("navbutton"));
        // Right-to-left layout puts the icon after the caption instead of before it.
        FNextButton->setLayoutDirection(Qt::RightToLeft);
        for (QPushButton* button : {FPreviousButton, FPricesButton, FVideotutorialButton, FNextButton}) {
            QFont font(QStringLiteral("Open Sans"));
            font.setPixelSize(15);
            button->setFont(font);
            button->resize(150, 37);
        }
        FVideotutorialButton->resize(170, 37);
        connect(FPreviousButton, &QPushButton::clicked, this, [this] { Guarded([this] { PreviousButtonClick(); }); });
        connect(FPricesButton, &QPushButton::clicked, this, [this] { Guarded([this] { PricesButtonClick(); }); });
        connect(FVideotutorialButton, &QPushButton::clicked, this,
                [this] { Guarded([this] { VideotutorialButtonClick(); }); });
        connect(FNextButton, &QPushButton::clicked, this, [this] { Guarded([this] { NextButtonClick(); }); });
    }
}

void TCatalogStepPage::PreviousButtonClick() { FHost.GoPrevious(this); }

void TCatalogStepPage::PricesButtonClick() { FHost.PriceMatrix(); }

void TCatalogStepPage::HelpButtonClick() { FHost.Help(-1); }

void TCatalogStepPage::VideotutorialButtonClick() {
    // FVideoHandler starts as true; a derived page that clears it turns this button into one that
    // does nothing.
    if (FVideoHandler) {
        FHost.VideoTutorials();
    }
}

void TCatalogStepPage::OpenProjectButtonClick() { FHost.DoOpenAlbum(); }

void TCatalogStepPage::MenuButtonClick(int ANodeID) {
    TNode* node = CatalogueManager->Find<TNode>(ANodeID);
    // The root is set before the state changes, because SetState is given only the page and the
    // new state, not the node.
    FHost.SetRoot(node);
    FHost.SetState(this, TAssistantState::CatalogProduct);
}

bool TCatalogStepPage::HasVideoTutorials() { return !URLVideoTutorials.isEmpty(); }

void TCatalogStepPage::LoadGlyphs() {
    struct TGlyph {
        QPushButton* Button;
        TRect Rect;
    };
    const TGlyph glyphs[] = {
        {FOpenProjectButton, TRect(TPoint(240, 380), 104, 18)}, {FHelpButton, TRect(TPoint(240, 404), 52, 22)},
        {FPreviousButton, TRect(TPoint(120, 334), 10, 17)},     {FNextButton, TRect(TPoint(184, 334), 10, 17)},
        {FVideotutorialButton, TRect(TPoint(134, 334), 24, 17)}, {FPricesButton, TRect(TPoint(162, 334), 18, 17)},
    };
    for (const TGlyph& glyph : glyphs) {
        // A page without a navigation panel has null pointers for those four buttons.
        if (glyph.Button == nullptr) {
            continue;
        }
        // A fresh image for each button means that a glyph that was not delivered stays empty, and
        // the button then keeps the icon it had.
        QImage picture;
        GetSkinGlyph(picture, glyph.Rect);
        // Only the drawn part of the rectangle: the button places its caption beside it.
        QRect drawn;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (qAlpha(picture.pixel(x, y)) != 0) {
                    drawn = drawn.united(QRect(x, y, 1, 1));
                }
            }
        }
        if (!drawn.isEmpty()) {
            // Only the empty columns are cut off; the full height stays, so the glyph keeps its
            // vertical position. Drawn pixels in columns 2 to 19 of an 18-pixel-high rectangle
            // give an icon of 18 x 18.
            const QImage cut = picture.copy(QRect(drawn.left(), 0, drawn.width(), picture.height()));
            glyph.Button->setIcon(QIcon(QPixmap::fromImage(cut)));
            glyph.Button->setIconSize(cut.size());
        }
    }
    if (SkinInterface != nullptr) {
        if (TSkinProperty* resource = SkinInterface->LoadResourceByID(133)) {
            if (const QImage* logo = resource->AsBitMap(); logo != nullptr && !logo->isNull()) {
                FLogo->setPixmap(QPixmap::fromImage(logo->scaled(FLogo->size(), Qt::KeepAspectRatio,
                                                                 Qt::SmoothTransformation)));
            }
        }
    }
}

// The flag is set last, so if a step throws, the next show tries the whole preparation again.
// UpdateButtons is virtual, which is why it is called here and not in the constructor, where an
// override would not be reached.
void TCatalogStepPage::Prepare() {
    if (FActivated) {
        return;
    }
    if (SkinInterface != nullptr) {
        SkinInterface->Load(this);
    }
    LoadGlyphs();
    UpdateButtons();
    FActivated = true;
}

void TCatalogStepPage::ShowPage() {
    // Both steps share one guard: if Prepare throws, FormShow is skipped for this show.
    Guarded([this] {
        Prepare();
        FormShow();
    });
}

void TCatalogStepPage::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    ShowPage();
}

void TCatalogStepPage::CenterButtonGroups() {
    if (FMenuPanel != nullptr) {
        // The copy is needed because a vector of QPushButton* does not convert to a vector of
        // QWidget*.
        std::vector<QWidget*> buttons(FMenuButtons.begin(), FMenuButtons.end());
        CenterGroup(buttons, FMenuPanel->rect());
    }
    if (FNavPanel != nullptr) {
        CenterGroup({FVideotutorialButton, FPricesButton}, FNavPanel->rect());
    }
}

// Qt sends a hidden page its pending resize before the show event, so on the first show FormResize
// runs before Prepare and FormShow and must not count on their work.
void TCatalogStepPage::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    FTopPanel->setGeometry(0, 0, width(), 53);
    // The wizard's own minimise and close buttons take the panel's right end (from 64 pixels before it);
    // the page's buttons stand left of them.
    FHelpButton->move(width() - FHelpButton->width() - 74, (53 - FHelpButton->height()) / 2);
    FOpenProjectButton->move(FHelpButton->x() - FOpenProjectButton->width() - 10,
                             (53 - FOpenProjectButton->height()) / 2);
    if (FMenuPanel != nullptr) {
        FMenuPanel->setGeometry(0, 53, width(), 34);
    }
    if (FNavPanel != nullptr) {
        FNavPanel->setGeometry(0, height() - 59, width(), 59);
        FPreviousButton->move(20, (59 - FPreviousButton->height()) / 2);
        FNextButton->move(width() - FNextButton->width() - 20, (59 - FNextButton->height()) / 2);
        // Sets the two middle buttons side by side, 10 pixels apart, from the panel's left edge;
        // CenterButtonGroups then moves the pair, so it has to be called after this.
        FPricesButton->move(0, (59 - FPricesButton->height()) / 2);
        FVideotutorialButton->move(FPricesButton->width() + 10, (59 - FVideotutorialButton->height()) / 2);
    }
    CenterButtonGroups();
    // Comes last so that a derived page finds the shared panels already in place.
    Guarded([this] { FormResize(); });
}

void CenterContentPanel(const TCatalogStepPage& APage, QWidget& APanel) {
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a panel 53 high ends at
    // 52 and the room starts at 53. On a page 768 high with a navigation panel the room ends at
    // 709, so a panel 400 high goes to 53 + (656 - 400) / 2 = 181. The menu panel is not
    // subtracted, and APanel needs its final size beforehand, since it is only moved.
    const int top = APage.TopPanel()->geometry().bottom() + 1;
    const int bottom = APage.NavPanel() != nullptr ? APage.NavPanel()->y() : APage.height();
    APanel.move((APage.width() - APanel.width()) / 2, top + (bottom - top - APanel.height()) / 2);
}

}  // namespace brv
