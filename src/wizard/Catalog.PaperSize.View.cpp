/*
 * Drives two wizard steps in which one click on a picture tile both chooses a value and moves on.
 * In each step a model holds the product, the choice and the list rows, while the view fills a
 * list and a tile grid from it and sends clicks back. FormShow has to run the model's Show first,
 * because the rows, the root and the group shown come from there. A choice ends in Next, which
 * writes it into the host before asking for the next step.
 */
#include "wizard/Catalog.PaperSize.View.h"

#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "skin/ProductListBox.h"
#include "wizard/frames/Assistant.Frames.Catalogue.h"
#include "wizard/frames/Assistant.Frames.Grid.h"

#include <QPushButton>

namespace brv {

namespace {

// The size is taken from the page as it is at construction: a page of 1000 by 700 gives a grid of
// 590 by 517, which leaves 17 pixels at the right and 77 below.
TAssistantGridFrame* MakeGrid(QWidget* APage, int AItemWidth, int AItemHeight) {
    auto* frame = new TAssistantGridFrame(APage);
    frame->setObjectName(QStringLiteral("Frame"));
    frame->SetItemWidth(AItemWidth);
    frame->SetItemHeight(AItemHeight);
    frame->setGeometry(393, 106, APage->width() - 410, APage->height() - 59 - 124);
    return frame;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Paper size

void TCatalogPaperSizeModel::SetProduct(TProduct* AValue) {
    // Setting the same product again keeps the choice, so coming back to the page still shows it.
    // Clearing FRoot makes the next Show treat the group tree as new and start at its first row.
    if (AValue != FProduct) {
        FProduct = AValue;
        FPaperSize = nullptr;
        FRoot = nullptr;
        FNode = nullptr;
    }
}

// Group members are nodes that refer to a paper size by ID, while tiles and flat rows are the
// paper sizes themselves. Both kinds come through here, so the callers can compare the results by
// pointer. Null gives null.
TProductPaperSize* TCatalogPaperSizeModel::PaperSizeOf(TCustomEntity* AObject) {
    if (auto* node = dynamic_cast<TNode*>(AObject)) {
        return CatalogueManager->Find<TProductPaperSize>(NodeInteger(node, QStringLiteral("PaperSize")));
    }
    return dynamic_cast<TProductPaperSize*>(AObject);
}

void TCatalogPaperSizeModel::Show() {
    FRows.clear();
    TNode* stockers = FProduct != nullptr ? FProduct->Stockers() : nullptr;
    TNode* group = stockers != nullptr ? stockers->NodeByName(QStringLiteral("PaperSizes")) : nullptr;
    if (group != nullptr) {
        // Compared before FRoot is overwritten. On a repeated show of the same tree the group last
        // opened stays, unless the chosen size sits in a group.
        const bool sameRoot = group == FRoot;
        FRoot = group;
        AddTreeRows(
            FRows, group, [](TNode* ANode) { return NodeNamed(ANode, QStringLiteral("Node")); },
            [](TNode* ANode) {
                TProductPaperSize* paper = PaperSizeOf(ANode);
                return paper != nullptr ? GetPaperSizeCaption(paper) : QString();
            });
        if (!sameRoot || FNode == nullptr) {
            FNode = FRows.empty() ? nullptr : static_cast<TNode*>(FRows.front().Data);
        }
        // The page opens on the group of the chosen size.
        if (TNode* chosen = GroupOf(FPaperSize)) {
            FNode = chosen;
        }
    } else if (FProduct != nullptr) {
        // Without a group node the rows carry paper sizes instead of nodes, so RowClick chooses
        // one rather than opening a group.
        for (TProductPaperSize* paper : FProduct->PaperSizes()) {
            FRows.push_back({GetPaperSizeCaption(paper), 0, paper});
        }
    }
}

std::vector<TCustomEntity*> TCatalogPaperSizeModel::Tiles() const {
    std::vector<TCustomEntity*> tiles;
    if (FProduct == nullptr) {
        return tiles;
    }
    TProductPaperSizeList& sizes = FProduct->PaperSizes();
    if (FNode != nullptr) {
        for (TCustomEntity* member : FNode->GetEnumerator()) {
            TProductPaperSize* paper = PaperSizeOf(member);
            // A group may name sizes this product does not offer, and those get no tile: a group
            // of A, B and C on a product with A and C gives two tiles.
            if (paper != nullptr && sizes.IndexOf(paper) != -1) {
                tiles.push_back(paper);
            }
        }
    } else {
        for (TProductPaperSize* paper : sizes) {
            tiles.push_back(paper);
        }
    }
    return tiles;
}

// Valid only while the rows carry nodes, because the row data is cast without a check. Show calls
// it just in the branch that builds group rows.
TNode* TCatalogPaperSizeModel::GroupOf(TProductPaperSize* APaperSize) const {
    for (const TListRow& row : FRows) {
        auto* group = static_cast<TNode*>(row.Data);
        for (TCustomEntity* member : group->GetEnumerator()) {
            // Without the null test, a member that resolves to no paper size would match when
            // nothing is chosen yet.
            if (APaperSize != nullptr && PaperSizeOf(member) == APaperSize) {
                return group;
            }
        }
    }
    return nullptr;
}

bool TCatalogPaperSizeModel::IsChoice(TCustomEntity* AObject) const {
    return FPaperSize != nullptr && PaperSizeOf(AObject) == FPaperSize;
}

bool TCatalogPaperSizeModel::RowClick(TCustomEntity* AData) {
    // A row without data stands for the root. The answer tells the view whether to rebuild the
    // tiles; opening a group leaves the chosen size as it was.
    TCustomEntity* data = AData != nullptr ? AData : FRoot;
    if (auto* node = dynamic_cast<TNode*>(data)) {
        FNode = node;
        return true;
    }
    if (auto* paper = dynamic_cast<TProductPaperSize*>(data)) {
        FPaperSize = paper;
    }
    return false;
}

void TCatalogPaperSizeModel::TileClick(TCustomEntity* AObject) {
    // Assigned before the test, so a tile that resolves to no paper size clears the earlier choice
    // and the page stays.
    FPaperSize = PaperSizeOf(AObject);
    if (FPaperSize != nullptr) {
        Next();
    }
}

void TCatalogPaperSizeModel::Next() {
    // Reached from a tile and from the next button, and the button can be pressed with nothing
    // chosen. GoNext comes last, when the host already holds both values.
    if (FProduct == nullptr || FPaperSize == nullptr) {
        return;
    }
    FHost.SetProduct(FProduct);
    FHost.SetPaperSize(FPaperSize);
    FHost.GoNext(FSender);
}

TCatalogPaperSizeView::TCatalogPaperSizeView(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("CatalogPaperSizeView"), QStringLiteral("Nuevo proyecto: tamaño"),
                       spMenu | spNav, AParent),
      FModel(AHost, this) {
    FListBox = CreateCategoryList(this);
    FFrame = MakeGrid(this, 200, 218);
    FListBox->OnChage = [this](QObject*, void* AData) {
        Guarded([this, AData] {
            if (FModel.RowClick(static_cast<TCustomEntity*>(AData))) {
                // New tiles replace the old ones, so the chosen size has to be marked again if it
                // is in the group just opened.
                FFrame->Populate(FModel.Tiles());
                FFrame->SelectWhere([this](TCustomEntity* AObject) { return FModel.IsChoice(AObject); });
            }
        });
    };
    FFrame->OnChange = [this](TCustomEntity* AItem) { Guarded([this, AItem] { FModel.TileClick(AItem); }); };
    // No video help on this page.
    FVideoHandler = false;
}

void TCatalogPaperSizeView::FormShow() {
    FModel.Show();
    FillList(*FListBox, FModel.Rows());
    // Tiles depends on the group that Show has just settled, and the choice can be marked only
    // once both list and grid are filled.
    FFrame->Populate(FModel.Tiles());
    ShowChoice(*FListBox, *FFrame, [this](TCustomEntity* AObject) { return FModel.IsChoice(AObject); });
}

void TCatalogPaperSizeView::FormResize() { LayOutListPage(*this, *FListBox, FFrame, CatalogPageDesign()); }

// ---------------------------------------------------------------------------------------------------------
// Number of pages

void TCatalogNumberOfPagesModel::SetProduct(TProduct* AValue) {
    if (AValue != FProduct) {
        // 0 stands for no choice in this model, so a new product must be given a count again.
        FProduct = AValue;
        FNumberOfPages = 0;
    }
}

void TCatalogNumberOfPagesModel::Show() {
    FRoot = CatalogueManager->Find<TNode>(ChoicesNode);
    FRows.clear();
    // With a root of another name the rows stay empty, though FRoot is still kept for the grid.
    if (NodeNamed(FRoot, QStringLiteral("Item"))) {
        AddTreeRows(
            FRows, FRoot, [](TNode* ANode) { return NodeNamed(ANode, QStringLiteral("Item")); },
            [](TNode* ANode) {
                const int pages = NodeInteger(ANode, QStringLiteral("NumberOfPages"));
                // A node without a page count gets an empty caption instead of a "0".
                return pages != 0 ? QString::number(pages) : QString();
            });
    }
}

bool TCatalogNumberOfPagesModel::IsChoice(TCustomEntity* AObject) const {
    auto* node = dynamic_cast<TNode*>(AObject);
    // The test above 0 keeps nodes that carry no count from being marked while nothing is chosen.
    return FNumberOfPages > 0 && node != nullptr && NodeInteger(node, QStringLiteral("NumberOfPages")) == FNumberOfPages;
}

void TCatalogNumberOfPagesModel::TileClick(TCustomEntity* AObject) {
    auto* node = dynamic_cast<TNode*>(AObject);
    if (node == nullptr) {
        return;
    }
    // A tile that is not a node leaves the earlier count alone, but a node with a count of 0
    // overwrites it and the page stays.
    FNumberOfPages = NodeInteger(node, QStringLiteral("NumberOfPages"));
    if (FNumberOfPages > 0) {
        Next();
    }
}

void TCatalogNumberOfPagesModel::Next() {
    if (FProduct == nullptr || FNumberOfPages <= 0) {
        return;
    }
    FHost.SetProduct(FProduct);
    FHost.SetNumberOfPages(FNumberOfPages);
    FHost.GoNext(FSender);
}

bool TCatalogNumberOfPagesModel::NextVisible() const {
    return FProduct != nullptr && FProduct->Active() && FNumberOfPages > 0;
}

TCatalogNumberOfPagesView::TCatalogNumberOfPagesView(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("CatalogNumberOfPagesView"),
                       QStringLiteral("Nuevo proyecto: número de páginas"), spMenu | spNav, AParent),
      FModel(AHost, this) {
    FListBox = CreateCategoryList(this);
    // The list offers no choice: only the tiles choose.
    FListBox->OnChage = [](QObject*, void*) {};
    FFrame = MakeGrid(this, 285, 310);
    FFrame->OnChange = [this](TCustomEntity* AItem) {
        Guarded([this, AItem] {
            FModel.TileClick(AItem);
            // A click that does not move on may have reset the count to 0, and then the next
            // button has to disappear.
            UpdateButtons();
        });
    };
}

void TCatalogNumberOfPagesView::FormShow() {
    FModel.Show();
    FillList(*FListBox, FModel.Rows());
    // If the choices node is not found, the grid keeps the root it had.
    if (FModel.Root() != nullptr) {
        FFrame->SetRoot(FModel.Root());
    }
    ShowChoice(*FListBox, *FFrame, [this](TCustomEntity* AObject) { return FModel.IsChoice(AObject); });
    UpdateButtons();
}

void TCatalogNumberOfPagesView::UpdateButtons() {
    NextButton()->setVisible(FModel.NextVisible());
    HelpButton()->setVisible(HasVideoTutorials());
}

void TCatalogNumberOfPagesView::FormResize() { LayOutListPage(*this, *FListBox, FFrame, CatalogPageDesign()); }

}  // namespace brv
