/*
 * Two pages of the new project assistant: one picks automatic or manual mode, the other a product
 * style from a catalogue tree. On the mode page a click on a panel or its button sets the mode,
 * hands it to the host and moves on in one go. On the style page TSelectStyleModel holds product,
 * style, tree root and selected node, while the form only mirrors it in a list and a detail frame.
 * The model's Show has to run before the form reads its rows or node, because it settles all of
 * them. Both pages give the host their choice before they call GoNext.
 */
#include "wizard/Assistant.AutoManual.h"

#include "catalog/Products.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"
#include "skin/ProductListBox.h"
#include "wizard/frames/Assistant.Frames.Catalogue.h"
#include "wizard/frames/Assistant.Frames.Item.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace brv {

// ---------------------------------------------------------------------------------------------------------
// The mode page

TAutoManualTexts AutoManualTexts(TProduct* AProduct) {
    // Bit 0x40 of the product's flags picks the second set of string numbers; no product means the
    // first set. The values go by position, and both sets end with the same 16624.
    if (AProduct != nullptr && (AProduct->Flags() & 0x40) != 0) {
        return {16625, 16626, 16627, 16628, 16629, 16624};
    }
    return {16619, 16620, 16621, 16622, 16623, 16624};
}

// Places the two panels as one block of 820 by 430: two panels 400 wide with a gap of 20. If
// FitRect does not shrink the block, it is centred in the area. For a page of 1024 by 768 the area
// runs from 20 to 1004 and from 100 to 689, so the block starts at 102 and 179.5, rounded to 180,
// which are the positions the constructor uses.
std::pair<TRect, TRect> AutoManualPanels(int AWidth, int AHeight) {
    const TRect area(20, 100, AWidth - 20, AHeight - 79);
    const TRect fitted = FitRect(TRect(0, 0, 820, 430), area, 5);
    double sx = 1;
    double sy = 1;
    double left = (area.Left + area.Right - 820) / 2.0;
    double top = (area.Top + area.Bottom - 430) / 2.0;
    if (fitted.Width() < 820 || fitted.Height() < 430) {
        // A shrunk block scales the panels and the gap alike. At a fitted width of 410, sx is 0.5:
        // each panel is 200 wide and the second starts 210 to the right of the first.
        sx = fitted.Width() / 820.0;
        sy = fitted.Height() / 430.0;
        left = fitted.Left;
        top = fitted.Top;
    }
    const auto place = [&](int ADesignLeft) {
        const double x = left + (ADesignLeft - 102) * sx;
        const double y = top;
        // The corner rounded, the rectangle shifted with it; then the left and top truncated.
        const double dx = static_cast<double>(Round(x)) - x;
        const double dy = static_cast<double>(Round(y)) - y;
        return TRect(TPoint(static_cast<int>(Trunc(x + dx)), static_cast<int>(Trunc(y + dy))),
                     static_cast<int>(Round(400 * sx)), static_cast<int>(Round(430 * sy)));
    };
    return {place(102), place(522)};
}

namespace {

// The parent owns the label. It has the hand cursor because a click on it counts as a click on its
// panel, and a transparent background so that the panel's skin shows through.
QLabel* MakeLabel(QWidget* AParent, const QString& AName, const QRect& AGeometry) {
    auto* label = new QLabel(AParent);
    label->setObjectName(AName);
    label->setGeometry(AGeometry);
    label->setCursor(Qt::PointingHandCursor);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

}  // namespace

TAssistantAutoManualFrm::TAssistantAutoManualFrm(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("AssistantAutoManualFrm"), QStringLiteral("Nuevo proyecto: modo"),
                       spMenu | spNav, AParent) {
    // The geometry given here only holds until FormResize replaces it. Both panels start with the
    // skin of an unchosen panel, which SetMode later switches.
    const auto panel = [this](const QString& AName, int ALeft) {
        auto* widget = new QWidget(this);
        widget->setObjectName(AName);
        widget->setAttribute(Qt::WA_StyledBackground);
        widget->setGeometry(ALeft, 180, 400, 430);
        widget->setCursor(Qt::PointingHandCursor);
        SetSkinData(widget, QStringLiteral("panelA"));
        return widget;
    };
    FAutoPanel = panel(QStringLiteral("AutoPanel"), 102);
    FManualPanel = panel(QStringLiteral("ManualPanel"), 522);
    // Builds the contents of one panel and stores the widgets in the members passed by reference.
    // The mode, title and button texts set here are provisional, since FormShow replaces them from
    // the string table; the description stays empty until then.
    const auto fill = [this](QWidget* APanel, const QString& APrefix, QLabel*& ATitle, QLabel*& AText, QLabel*& AImage,
                             QLabel*& AMode, QPushButton*& AButton, const QString& AModeName, const QString& ATitleText,
                             const char* APicture) {
        AMode = MakeLabel(APanel, AModeName, QRect(20, 24, 360, 22));
        AMode->setText(QStringLiteral("Modo"));
        ATitle = MakeLabel(APanel, APrefix + QStringLiteral("Title"), QRect(20, 48, 360, 44));
        ATitle->setText(ATitleText);
        AImage = MakeLabel(APanel, APrefix + QStringLiteral("Image"), QRect(100, 100, 200, 150));
        AImage->setAlignment(Qt::AlignCenter);
        QImage picture(InstallFolder + QStringLiteral("/Resources/Assistant/") + QString::fromLatin1(APicture));
        // A picture that cannot be loaded leaves the label empty, and the panel still works.
        if (!picture.isNull()) {
            AImage->setPixmap(QPixmap::fromImage(picture.scaled(200, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
        AText = MakeLabel(APanel, APrefix + QStringLiteral("Text"), QRect(30, 260, 340, 100));
        AButton = new QPushButton(QStringLiteral("Seleccionar"), APanel);
        AButton->setObjectName(APrefix + QStringLiteral("Button"));
        AButton->setGeometry(125, 370, 150, 36);
        AButton->setCursor(Qt::PointingHandCursor);
        SetSkinData(AButton, QStringLiteral("Assistant.AutoManual.button"));
        // The button is left out because it reports through its own clicked signal, connected
        // below.
        for (QWidget* widget : {APanel, static_cast<QWidget*>(ATitle), static_cast<QWidget*>(AText),
                                static_cast<QWidget*>(AImage), static_cast<QWidget*>(AMode)}) {
            widget->installEventFilter(this);
        }
    };
    // Mind the numbering: FLabel2 belongs to the automatic panel and FLabel1 to the manual one.
    fill(FAutoPanel, QStringLiteral("Auto"), FAutoTitle, FAutoText, FAutoImage, FLabel2, FAutoButton,
         QStringLiteral("Label2"), QStringLiteral("Automático"), "mode-auto.png");
    fill(FManualPanel, QStringLiteral("Manual"), FManualTitle, FManualText, FManualImage, FLabel1, FManualButton,
         QStringLiteral("Label1"), QStringLiteral("Manual"), "mode-manual.png");
    connect(FAutoButton, &QPushButton::clicked, this, [this] { Guarded([this] { AutoBtnClick(); }); });
    connect(FManualButton, &QPushButton::clicked, this, [this] { Guarded([this] { ManualBtnClick(); }); });
}

// Makes a whole panel act as a button. The choice falls on release of the left button, and only
// while the pointer is still inside the pressed widget, so dragging away cancels it.
bool TAssistantAutoManualFrm::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AEvent->type() == QEvent::MouseButtonRelease) {
        auto* widget = qobject_cast<QWidget*>(AWatched);
        auto* mouse = static_cast<QMouseEvent*>(AEvent);
        if (widget != nullptr && mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
            // Only the two panels and their labels are watched, so whatever is not part of the
            // automatic panel belongs to the manual one.
            const bool automatic = widget == FAutoPanel || widget->parentWidget() == FAutoPanel;
            Guarded([this, automatic] { automatic ? AutoBtnClick() : ManualBtnClick(); });
            // Consuming the release stops it from passing from a label up to its panel, where this
            // filter would make the choice a second time.
            return true;
        }
    }
    return false;
}

// At most one panel carries the skin of the chosen state; both skins are set on a change so that
// the old choice is cleared too.
void TAssistantAutoManualFrm::SetMode(TMode AValue) {
    if (AValue == FMode) {
        return;
    }
    FMode = AValue;
    SetSkinData(FAutoPanel, AValue == TMode::Auto ? QStringLiteral("panelB") : QStringLiteral("panelA"));
    SetSkinData(FManualPanel, AValue == TMode::Manual ? QStringLiteral("panelB") : QStringLiteral("panelA"));
}

// The mode must be set before NextButtonClick, which asserts that there is one.
void TAssistantAutoManualFrm::AutoBtnClick() {
    SetMode(TMode::Auto);
    UpdateButtons();
    NextButtonClick();
}

void TAssistantAutoManualFrm::ManualBtnClick() {
    SetMode(TMode::Manual);
    UpdateButtons();
    NextButtonClick();
}

void TAssistantAutoManualFrm::NextButtonClick() {
    Assert(FMode == TMode::Auto || FMode == TMode::Manual, QStringLiteral("TAssistantAutoManualFrm: no mode chosen"));
    // The host gets the mode first, so it already knows it when it moves to the next page.
    FHost.SetAuto(FMode == TMode::Auto);
    FHost.GoNext(this);
}

void TAssistantAutoManualFrm::UpdateButtons() {
    // Next stays hidden until a mode is chosen. On a return to the page the earlier mode is still
    // set, so the button shows at once.
    NextButton()->setVisible(FMode == TMode::Auto || FMode == TMode::Manual);
    VideotutorialButton()->setVisible(HasVideoTutorials());
}

void TAssistantAutoManualFrm::FormShow() {
    // Both panels start unchecked on every show; the mode chosen before is kept.
    FAutoPanel->setProperty("checked", false);
    FManualPanel->setProperty("checked", false);
    // Looked up on every show, because the wording depends on the current product's flags.
    const TAutoManualTexts texts = AutoManualTexts(FProduct);
    FLabel1->setText(GetResourceString(texts.Mode));
    FLabel2->setText(GetResourceString(texts.Mode));
    FAutoTitle->setText(GetResourceString(texts.AutoTitle));
    FManualTitle->setText(GetResourceString(texts.ManualTitle));
    FAutoText->setText(GetResourceString(texts.AutoText));
    FManualText->setText(GetResourceString(texts.ManualText));
    FAutoButton->setText(GetResourceString(texts.Button));
    FManualButton->setText(GetResourceString(texts.Button));
    UpdateButtons();
}

void TAssistantAutoManualFrm::FormResize() {
    const auto [automatic, manual] = AutoManualPanels(width(), height());
    FAutoPanel->setGeometry(ToQRect(automatic));
    FManualPanel->setGeometry(ToQRect(manual));
    update();
}

// ---------------------------------------------------------------------------------------------------------
// The style page's model

void TSelectStyleModel::SetProduct(TProduct* AValue) {
    if (AValue == FProduct) {
        return;
    }
    // The old style is remembered across the reset and taken over if the new product has one with
    // the same ID; otherwise Show falls back to the product's default. Clearing the root makes
    // Show build the rows again, as their visibility depends on the product. The list of permitted
    // styles is emptied too, so SetStyles has to follow SetProduct.
    TProductStyle* style = FStyle;
    FProduct = AValue;
    FStyle = nullptr;
    FStyles.clear();
    FRoot = nullptr;
    FNode = nullptr;
    if (style != nullptr && AValue != nullptr) {
        if (TProductStyle* same = AValue->Styles().Locate(style->ID())) {
            SetStyle(same);
        }
    }
}

void TSelectStyleModel::SetStyle(TProductStyle* AValue) {
    if (AValue != FStyle) {
        FStyle = AValue;
        // The node stood for the previous style; Show looks up the one that matches the new style.
        FNode = nullptr;
    }
}

// The style must belong to the product, if there is one, and be in the list. An empty list permits
// nothing here, whereas IsVisible reads it as no restriction.
bool TSelectStyleModel::Allowed(TProductStyle* AStyle) const {
    if (FProduct != nullptr && FProduct->Styles().Locate(AStyle->ID()) == nullptr) {
        return false;
    }
    return std::find(FStyles.begin(), FStyles.end(), QString::number(AStyle->ID())) != FStyles.end();
}

// Takes style IDs separated by commas and skips empty parts, so "12,,15" gives two entries. They
// are kept and compared as text without trimming, so an entry with a blank in front matches no ID.
// A current style that is no longer permitted is dropped.
void TSelectStyleModel::SetStyles(const QString& AValue) {
    FStyles.clear();
    for (const QString& part : AValue.split(u',')) {
        if (!part.isEmpty()) {
            FStyles.push_back(part);
        }
    }
    if (FStyle != nullptr && !Allowed(FStyle)) {
        SetStyle(nullptr);
    }
}

bool TSelectStyleModel::IsVisible(TNode* ANode) const {
    // A node with a style is hidden if the product lacks that style or a non-empty list of
    // permitted styles omits it.
    if (ANode->HasAttribute(QStringLiteral("Style"))) {
        const int id = ANode->ReadAttributeInteger(QStringLiteral("Style"), 0);
        if (FProduct != nullptr && FProduct->Styles().Locate(id) == nullptr) {
            return false;
        }
        if (!FStyles.empty() && std::find(FStyles.begin(), FStyles.end(), QString::number(id)) == FStyles.end()) {
            return false;
        }
    }
    // A node can be limited to a list of product IDs; the limit only counts while a product is
    // set.
    if (ANode->HasAttribute(QStringLiteral("Product")) && FProduct != nullptr) {
        const std::vector<QString> products = NodeList(ANode, QStringLiteral("Product"));
        if (std::find(products.begin(), products.end(), QString::number(FProduct->ID())) == products.end()) {
            return false;
        }
    }
    const std::vector<TCustomEntity*> members = ANode->GetEnumerator();
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        auto* child = dynamic_cast<TNode*>(*it);
        if (child == nullptr || !IsVisible(child)) {
            return false;
        }
    }
    // Below the top level, a node with neither members nor a style offers nothing to choose and is
    // hidden.
    return ANode->TreeDepth() == 0 || !members.empty() || ANode->HasAttribute(QStringLiteral("Style"));
}

void TSelectStyleModel::SetRoot(TNode* AValue) {
    if (AValue == FNode) {
        return;
    }
    // Rows are rebuilt only for a different root, and FRowsChanged then tells the page to refill
    // its list. An entry takes its caption from the style named by the node's "Cover" attribute,
    // or stays blank if that style is not found.
    if (AValue != FRoot) {
        FRoot = AValue;
        FRows.clear();
        if (AValue != nullptr) {
            AddTreeRows(
                FRows, AValue, [this](TNode* ANode) { return NodeNamed(ANode, QStringLiteral("Item")) && IsVisible(ANode); },
                [](TNode* ANode) {
                    auto* style = CatalogueManager->Find<TProductStyle>(NodeInteger(ANode, QStringLiteral("Cover")));
                    return style != nullptr ? style->GetDisplayText() : QString();
                });
        }
        FRowsChanged = true;
    }
    SelectNode(AValue);
}

// Returns whether the selection changed, so that the page can skip a needless refresh. A node
// without a "Style" attribute, or no node at all, leaves the current style as it was.
bool TSelectStyleModel::SelectNode(TNode* AValue) {
    if (AValue == FNode) {
        return false;
    }
    FNode = AValue;
    if (AValue != nullptr && AValue->HasAttribute(QStringLiteral("Style"))) {
        FStyle = CatalogueManager->Find<TProductStyle>(AValue->ReadAttributeInteger(QStringLiteral("Style"), 0));
    }
    return true;
}

namespace {

// The first node of the subtree, the node before its members, whose "Style" attribute is AStyle.
TNode* FindStyleNode(TNode* ANode, int AStyle) {
    if (ANode == nullptr) {
        return nullptr;
    }
    if (NodeInteger(ANode, QStringLiteral("Style")) == AStyle) {
        return ANode;
    }
    for (TNode* child : ChildNodes(ANode)) {
        if (TNode* found = FindStyleNode(child, AStyle)) {
            return found;
        }
    }
    return nullptr;
}

// Climbs to the top of the tree so that Show can widen its search beyond the current root.
TNode* TopAncestor(TNode* ANode) {
    while (ANode != nullptr && ANode->TreeDepth() > 0 && ANode->Parent() != nullptr) {
        ANode = ANode->Parent();
    }
    return ANode;
}

}  // namespace

// Settles root, style and node, in that order. Without a root it starts at the style tree's own
// node, and without a style it takes the product's default; if there is still no style, nothing is
// selected.
void TSelectStyleModel::Show() {
    if (FRoot == nullptr) {
        SetRoot(CatalogueManager->Find<TNode>(StyleTreeNode));
    }
    if (FStyle == nullptr && FProduct != nullptr) {
        FStyle = FProduct->Styles().Default();
    }
    if (FStyle == nullptr) {
        return;
    }
    // The current branch is searched first so that the list stays put if it already holds the
    // style; only then is the whole tree tried.
    TNode* node = FindStyleNode(FRoot, FStyle->ID());
    if (node == nullptr) {
        node = FindStyleNode(TopAncestor(FRoot), FStyle->ID());
    }
    if (node != nullptr && node->Parent() != nullptr) {
        // SetRoot selects the parent node for a moment, and a parent with a style of its own would
        // overwrite FStyle. The saved ID allows the check below to restore the right one.
        const int style = FStyle->ID();
        SetRoot(node->Parent());
        SelectNode(node);
        if (FStyle == nullptr || FStyle->ID() != style) {
            FStyle = CatalogueManager->Find<TProductStyle>(style);
        }
    } else {
        // A style without a place in the tree cannot be shown as selected, so it is given up.
        FStyle = nullptr;
    }
}

void TSelectStyleModel::Next() {
    // The style must reach the host before GoNext leaves the page.
    FHost.SetStyle(FStyle);
    FHost.GoNext(FSender);
}

// ---------------------------------------------------------------------------------------------------------
// The style page

TAssistantSelectStyleFrm::TAssistantSelectStyleFrm(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("AssistantSelectStyleFrm"), QStringLiteral("Nuevo proyecto: estilo"), spNav,
                       AParent),
      FModel(AHost, this) {
    FListBox = CreateCategoryList(this);
    // The list hands back the tree node behind the entry as an untyped pointer. Without one the
    // selection returns to the root.
    FListBox->OnChage = [this](QObject*, void* AData) {
        Guarded([this, AData] {
            auto* node = static_cast<TNode*>(AData);
            Select(node != nullptr ? node : FModel.Root());
        });
    };
}

void TAssistantSelectStyleFrm::ShowFrame() {
    if (FModel.Node() == nullptr) {
        return;
    }
    // The frame is created when there is first a node to show. It missed any earlier layout, so
    // FormResize is called to give it its place; afterwards the same frame is reused for each
    // node.
    if (FFrame == nullptr) {
        FFrame = new TAssistantItemFrame(this);
        FFrame->setObjectName(QStringLiteral("Frame"));
        FFrame->SetStyleTree(true);
        FFrame->show();
        FormResize();
    }
    FFrame->SetNode(FModel.Node());
}

// The frame is refreshed only if the node changed, the buttons in either case.
void TAssistantSelectStyleFrm::Select(TNode* ANode) {
    if (FModel.SelectNode(ANode)) {
        ShowFrame();
    }
    UpdateButtons();
}

void TAssistantSelectStyleFrm::FormShow() {
    // Must come first: it may change the root and with it the rows, and it picks the node that
    // ShowFrame displays.
    FModel.Show();
    if (FModel.TakeRowsChanged()) {
        FillList(*FListBox, FModel.Rows());
    }
    // No entry is highlighted on showing the page; the frame alone presents the current node.
    FListBox->SetItemIndex(-1);
    ShowFrame();
    UpdateButtons();
}

void TAssistantSelectStyleFrm::UpdateButtons() {
    NextButton()->setVisible(FModel.NextVisible());
    VideotutorialButton()->setVisible(HasVideoTutorials());
}

// FFrame is still null if a resize arrives before the first node is shown, so the layout routine
// has to cope with a missing frame.
void TAssistantSelectStyleFrm::FormResize() { LayOutListPage(*this, *FListBox, FFrame, StylePageDesign()); }

}  // namespace brv
