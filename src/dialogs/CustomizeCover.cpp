/*
 * Lets the user pick another cover for an album by walking a tree of cover nodes, with the
 * decisions taken in a model that holds no widgets. The model keeps a root, a chosen node and a
 * chosen cover; a click on the list or on a tile reaches it through ListClick or SelectNode, which
 * move the root or set the cover. Refresh then copies the rows, the frame kind, the OK state and
 * the close request from the model to the widgets. Moving the root forgets node and cover, so code
 * that needs them afterwards has to keep them itself. The album has to be set before the dialog
 * shows, because showing places the tree at the current cover.
 */
#include "dialogs/CustomizeCover.h"

#include "album/Album.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/SysUtils.h"
#include "skin/List2.h"
#include "wizard/frames/Assistant.Frames.Catalogue.h"
#include "wizard/frames/Assistant.Frames.Grid.h"
#include "wizard/frames/Assistant.Frames.Item.h"

#include <QPushButton>

#include <algorithm>

namespace brv {

// ---------------------------------------------------------------------------------------------------------
// The model

void TCustomizeCoverModel::SetAlbum(TAlbum* AValue) {
    FAlbum = AValue;
    if (AValue == nullptr) {
        return;
    }
    // The product goes first: SetProduct may put a default cover in place, which the album's own
    // cover then replaces. In the other order the album's cover could be lost to the default.
    SetProduct(CatalogueManager->Find<TProduct>(AValue->ID()));
    SetCover(CatalogueManager->Find<TProductCover>(AValue->CoverID()));
}

void TCustomizeCoverModel::SetProduct(TProduct* AValue) {
    if (AValue == FProduct) {
        return;
    }
    FProduct = AValue;
    // The default also applies when there was no cover yet. A null product, or one without a
    // default code, leaves no cover at all.
    if (AValue == nullptr || FCover == nullptr || AValue->Covers().Locate(FCover->ID()) == nullptr) {
        TLocalProductCode* code = AValue != nullptr ? AValue->DefaultLocalProductCode() : nullptr;
        SetCover(code != nullptr ? CatalogueManager->Find<TProductCover>(code->Cover()) : nullptr);
    }
}

void TCustomizeCoverModel::SetCover(TProductCover* AValue) {
    if (AValue != FCover) {
        FCover = AValue;
        // SelectNode ignores the node that is already chosen, so a node left over from the old
        // cover could not be picked again.
        FNode = nullptr;
    }
}

void TCustomizeCoverModel::SetCovers(const QString& AValue) {
    // An empty text leaves the list empty, which IsCoverAllowed reads as no restriction rather
    // than as nothing allowed. Parts are kept as text and compared with QString::number, so ids
    // have to be plain decimals without blanks: "12,,15" gives the two entries 12 and 15.
    FCovers.clear();
    for (const QString& part : AValue.split(u',')) {
        if (!part.isEmpty()) {
            FCovers.push_back(part);
        }
    }
    if (FCover != nullptr && !IsCoverAllowed(FCover->ID())) {
        SetCover(nullptr);
    }
}

// A node without members passes the loop untouched and counts as a button level, so SetRoot gives
// it a grid.
bool TCustomizeCoverModel::IsButtonLevel(TNode* ANode) {
    for (TCustomEntity* member : ANode->GetEnumerator()) {
        auto* node = dynamic_cast<TNode*>(member);
        if (node == nullptr || !SameText(node->Name(), QStringLiteral("Button"))) {
            return false;
        }
    }
    return true;
}

// Both limits have to agree: the product's covers when a product is set, and FCovers when it is
// not empty. With neither in force any id passes.
bool TCustomizeCoverModel::IsCoverAllowed(int AID) const {
    if (FProduct != nullptr && FProduct->Covers().Locate(AID) == nullptr) {
        return false;
    }
    return FCovers.empty() || std::find(FCovers.begin(), FCovers.end(), QString::number(AID)) != FCovers.end();
}

// The node's own attributes are tested before its members, so a Cover or Product attribute that
// fails on a group hides the whole branch below it.
bool TCustomizeCoverModel::IsNodeOffered(TNode* ANode) const {
    if (ANode->HasAttribute(QStringLiteral("Cover")) &&
        !IsCoverAllowed(ANode->ReadAttributeInteger(QStringLiteral("Cover"), 0))) {
        return false;
    }
    if (ANode->HasAttribute(QStringLiteral("Product")) && FProduct != nullptr) {
        const std::vector<QString> products = NodeList(ANode, QStringLiteral("Product"));
        if (std::find(products.begin(), products.end(), QString::number(FProduct->ID())) == products.end()) {
            return false;
        }
    }
    if (ANode->TreeDepth() == 0) {
        return true;
    }
    const std::vector<TNode*> members = ChildNodes(ANode);
    // A leaf is worth showing when it leads to a cover. Its id was already checked above, so the
    // presence of the attribute is enough here.
    if (ANode->Count() == 0) {
        return ANode->HasAttribute(QStringLiteral("Cover"));
    }
    // One offered member is enough to keep a group: with leaves for covers 5 and 9 and only 9
    // allowed, the group stays. The direction of the walk does not change the result.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (IsNodeOffered(*it)) {
            return true;
        }
    }
    return false;
}

namespace {

// Tests the node itself before its members, so a group that carries the id wins over a leaf below
// it. A null start node finds nothing.
TNode* FindCover(TNode* ANode, int AID) {
    if (ANode == nullptr) {
        return nullptr;
    }
    if (NodeInteger(ANode, QStringLiteral("Cover")) == AID) {
        return ANode;
    }
    for (TNode* child : ChildNodes(ANode)) {
        if (TNode* found = FindCover(child, AID)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

TNode* TCustomizeCoverModel::FindCoverNode(int AID) const {
    if (TNode* found = FindCover(FRoot, AID)) {
        return found;
    }
    // The cover may sit in another branch than the one shown, so climb to the top and search the
    // whole tree. If the root already was the top, that search has been done and is not repeated.
    TNode* top = FRoot;
    while (top != nullptr && top->TreeDepth() > 0 && top->Parent() != nullptr) {
        top = top->Parent();
    }
    return top != FRoot ? FindCover(top, AID) : nullptr;
}

// Path nodes add their parent first, so the recursion writes the rows from the top down. With a
// root at depth 2 the rows are its parent at depth 1, the root, then the offered members at depth
// 3; the node at depth 0 gets no row.
void TCustomizeCoverModel::AddListItem(TNode* ANode) {
    if (ANode->TreeDepth() == 0) {
        return;
    }
    // Depth alone tells a path node from a member. This holds because the method is called for the
    // root, its ancestors and its direct members, and for no other nodes. Path rows skip the offer
    // test, so the way back up stays visible.
    const bool path = ANode->TreeDepth() <= FRoot->TreeDepth();
    if (path) {
        if (TNode* parent = ANode->Parent()) {
            AddListItem(parent);
        }
    } else if (!IsNodeOffered(ANode)) {
        return;
    }
    TRow row;
    row.Caption = ANode->GetDisplayText();
    row.Node = ANode;
    row.Empty = ANode->Count() == 0;
    row.Path = path;
    // The glyph is an index into the dialog's two pictures; a node without members gets none, even
    // when it lies on the path.
    row.Glyph = row.Empty ? -1 : path ? 0 : 1;
    FRows.push_back(row);
}

void TCustomizeCoverModel::RebuildList() {
    FRows.clear();
    FTreeDepth = FRoot->TreeDepth();
    AddListItem(FRoot);
    for (TNode* member : ChildNodes(FRoot)) {
        AddListItem(member);
    }
}

// Starts from a blank state each time, so even setting the same root again drops the chosen node
// and cover and disables OK. A null root leaves an empty list and no frame.
void TCustomizeCoverModel::SetRoot(TNode* AValue) {
    FRoot = AValue;
    FNode = nullptr;
    FCover = nullptr;
    FRows.clear();
    FOkEnabled = false;
    FFrameKind = TFrameKind::None;
    FFrameNode = nullptr;
    if (AValue == nullptr) {
        return;
    }
    RebuildList();
    FFrameKind = IsButtonLevel(AValue) ? TFrameKind::Grid : TFrameKind::Item;
    FFrameNode = AValue;
}

void TCustomizeCoverModel::SelectNode(TNode* AValue) {
    if (AValue == nullptr || AValue == FNode) {
        return;
    }
    FNode = AValue;
    if (AValue->Count() == 0) {
        // An id that the catalogue does not know gives a null cover, which disables OK and makes
        // the Ok call below return false.
        FCover = CatalogueManager->Find<TProductCover>(NodeInteger(AValue, QStringLiteral("Cover")));
        FOkEnabled = FCover != nullptr;
        if (FFrameKind == TFrameKind::Item) {
            FFrameNode = AValue;
        } else {
            Ok();
        }
        return;
    }
    if (FFrameKind == TFrameKind::Item && IsButtonLevel(AValue)) {
        FOkEnabled = true;
    } else {
        // SetRoot also clears the node stored above, so the same group can be selected again
        // later.
        SetRoot(AValue);
    }
}

void TCustomizeCoverModel::Show() {
    // The album's own cover outlives the first rooting of the tree, which forgets every choice.
    TProductCover* current = FCover;
    if (FRoot == nullptr) {
        SetRoot(CatalogueManager->Find<TNode>(CoverTreeNode));
        FCover = current;
    }
    // An album without a usable cover opens at the product's default one, if there is any.
    if (FCover == nullptr && FProduct != nullptr) {
        TLocalProductCode* code = FProduct->DefaultLocalProductCode();
        FCover = code != nullptr ? CatalogueManager->Find<TProductCover>(code->Cover()) : nullptr;
    }
    if (FRoot == nullptr) {
        // Without the tree of covers no cover can be found, nor chosen.
        FCover = nullptr;
    } else if (FCover != nullptr) {
        // The node is looked up before the root moves, because SetRoot clears the cover whose id
        // is searched for.
        if (TNode* node = FindCoverNode(FCover->ID())) {
            SetRoot(node->Parent());
            SelectNode(node);
        } else {
            FCover = nullptr;
        }
    }
    FOkEnabled = FCover != nullptr;
}

void TCustomizeCoverModel::ListClick(int AIndex) {
    if (AIndex < 0 || AIndex >= static_cast<int>(FRows.size())) {
        // A click beside the rows selects the root itself. For a root with members this roots the
        // tree there again and so drops the current choice.
        SelectNode(FRoot);
        return;
    }
    // A copy, not a reference: SetRoot clears FRows and would leave a reference dangling.
    const TRow row = FRows[static_cast<size_t>(AIndex)];
    if (row.Path) {
        // A path row leads one level above its node, so a click on the root's own row shows the
        // root among its siblings.
        if (TNode* parent = row.Node->Parent()) {
            SetRoot(parent);
        }
    } else if (row.Empty) {
        SelectNode(row.Node);
    } else {
        SetRoot(row.Node);
    }
}

// Without a cover nothing changes and the dialog stays open. Without an album the close is still
// requested, and the choice can be read from Cover.
bool TCustomizeCoverModel::Ok() {
    if (FCover == nullptr) {
        return false;
    }
    if (FAlbum != nullptr) {
        FAlbum->SetCover(FCover);
    }
    FCloseRequested = true;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The dialog

namespace {

QImage LoadGlyph(int AID) {
    TFileResource* file = GetFileResource(AID);
    return LoadCataloguePicture(file->FileName());
}

}  // namespace

TCustomizeCoverDlg::TCustomizeCoverDlg(QWidget* AParent) : TSkinForm(AParent) {
    setObjectName(QStringLiteral("CustomizeCoverDlg"));
    setWindowTitle(QStringLiteral("Estilo de tapas"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent does not
    // meet the child pointers before they are set below.
    resize(1000, 680);
    FGlyph[0] = LoadGlyph(43126);
    FGlyph[1] = LoadGlyph(43127);
    FNavPanel = new QWidget(this);
    FNavPanel->setObjectName(QStringLiteral("NavPanel"));
    FNavPanel->setAttribute(Qt::WA_StyledBackground);
    FNavPanel->setGeometry(0, height() - 60, width(), 60);
    FOkBtn = new QPushButton(GetResourceString(6498), FNavPanel);
    FOkBtn->setObjectName(QStringLiteral("OkBtn"));
    FOkBtn->setProperty("accent", true);
    FCancelBtn = new QPushButton(GetResourceString(6499), FNavPanel);
    FCancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    for (QPushButton* button : {FOkBtn, FCancelBtn}) {
        button->resize(120, 34);
        // Keeps the Enter key from pressing a button that merely has the focus.
        button->setAutoDefault(false);
    }
    connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(FCancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FListBox = new TList3(this);
    FListBox->setObjectName(QStringLiteral("ListBox"));
    FListBox->setGeometry(15, 15, 220, height() - FNavPanel->height() - 47);
    FListBox->setProperty("skinData", QStringLiteral("listbox3"));
    FListBox->OnClick = [this] { ListBoxClick(); };
    LoadSkin();
}

void TCustomizeCoverDlg::LoadSkin() {
    TSkinForm::LoadSkin();
    const TColor colour = AlphaColorToColor(0xFFD5D5D5);
    QPalette palette = this->palette();
    // TColor keeps red in the low byte, then green, then blue, so the bytes are taken in that
    // order. With this grey all three are 213, and a wrong order would show only after a change of
    // colour.
    palette.setColor(QPalette::Window, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    setPalette(palette);
    setAutoFillBackground(true);
    // The selector relies on the object name set in the constructor; if the two differ, the
    // background rule no longer applies.
    setStyleSheet(QStringLiteral("QDialog#CustomizeCoverDlg { background: %1; }").arg(palette.color(QPalette::Window).name()));
}

void TCustomizeCoverDlg::Refresh() {
    // The list is built anew on each refresh, one item for each model row in the same order.
    // ListBoxClick depends on this when it passes the item index on as a row index.
    while (FListBox->Count() > 0) {
        FListBox->Delete(FListBox->Count() - 1);
    }
    FListBox->SetItemIndex(-1);
    FListBox->SetLevel(FModel.Root() != nullptr ? FModel.Root()->TreeDepth() : 0);
    for (const TCustomizeCoverModel::TRow& row : FModel.Rows()) {
        TList2Item* item = FListBox->Add();
        item->SetCaption(row.Caption);
        // The item receives a pointer into FGlyph, so the pictures have to stay in place as long
        // as the list uses them.
        item->SetGlyph(row.Glyph >= 0 ? &FGlyph[static_cast<size_t>(row.Glyph)] : nullptr);
        item->SetData(row.Node);
        item->SetEmpty(row.Empty);
    }
    FListBox->UpdateScrollBar();
    FListBox->update();

    const auto kind = FModel.FrameKind();
    // The frame is replaced when its kind changes; moving between two levels of the same kind
    // keeps the widget and just gives it another node below.
    if (kind != FFrameKind) {
        delete FFrame;
        FFrame = nullptr;
        FFrameKind = kind;
        if (kind == TCustomizeCoverModel::TFrameKind::Grid) {
            auto* grid = new TAssistantGridFrame(this);
            grid->OnChange = [this](TCustomEntity* AItem) {
                if (auto* node = dynamic_cast<TNode*>(AItem)) {
                    FModel.SelectNode(node);
                    Refresh();
                }
            };
            FFrame = grid;
        } else if (kind == TCustomizeCoverModel::TFrameKind::Item) {
            FFrame = new TAssistantItemFrame(this);
        }
        if (FFrame != nullptr) {
            FFrame->setObjectName(QStringLiteral("Frame"));
            FFrame->setGeometry(235, 0, width() - 235, height() - FNavPanel->height() - 20);
            FFrame->show();
        }
    }
    if (auto* grid = dynamic_cast<TAssistantGridFrame*>(FFrame)) {
        // The grid is rooted again only for a different node, so a refresh at the same level
        // leaves its tiles alone.
        if (grid->Root() != FModel.FrameNode() && FModel.FrameNode() != nullptr) {
            grid->SetRoot(FModel.FrameNode());
        }
    } else if (auto* item = dynamic_cast<TAssistantItemFrame*>(FFrame)) {
        item->SetNode(FModel.FrameNode());
    }
    FOkBtn->setEnabled(FModel.OkEnabled());
    // Comes last, when a tile has applied its cover inside SelectNode; the OK button closes
    // through OkBtnClick instead.
    if (FModel.CloseRequested()) {
        done(mrOk);
    }
}

void TCustomizeCoverDlg::ListBoxClick() {
    FModel.ListClick(FListBox->ItemIndex());
    Refresh();
}

void TCustomizeCoverDlg::OkBtnClick() {
    if (FModel.Ok()) {
        done(mrOk);
    }
}

void TCustomizeCoverDlg::FormShow() {
    LoadSkin();
    FModel.Show();
    Refresh();
}

void TCustomizeCoverDlg::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    FormShow();
}

void TCustomizeCoverDlg::resizeEvent(QResizeEvent* AEvent) {
    TSkinForm::resizeEvent(AEvent);
    FNavPanel->setGeometry(0, height() - 60, width(), 60);
    // The buttons line up from the right edge: at a width of 1000 Cancel starts at 860 and OK at
    // 730. The 13 centres their height of 34 in the panel's 60.
    FCancelBtn->move(width() - FCancelBtn->width() - 20, 13);
    FOkBtn->move(FCancelBtn->x() - FOkBtn->width() - 10, 13);
    FListBox->setGeometry(15, 15, 220, height() - FNavPanel->height() - 47);
    if (FFrame != nullptr) {
        // 235 is the right edge of the list, 15 plus 220, so both places that set this geometry
        // have to follow the list's width.
        FFrame->setGeometry(235, 0, width() - 235, height() - FNavPanel->height() - 20);
    }
}

}  // namespace brv
