/*
 * Drives a wizard step that picks a cover from a catalogue tree, with the state in a model and the
 * widgets in a page. Setting a product or a cover only resets state; the page catches up in
 * FormShow, where the model finds the tree, lists the nodes valid for the product and answers the
 * row of the current cover. A list selection passes through the page's ShowNode to the model,
 * which derives the cover from the node, and Next gives that cover to the host before moving on.
 */
#include "wizard/Catalog.Cover.View.h"

#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "skin/ProductListBox.h"
#include "wizard/frames/Assistant.Frames.Catalogue.h"
#include "wizard/frames/Assistant.Frames.Item.h"

#include <QPushButton>

namespace brv {

// ---------------------------------------------------------------------------------------------------------
// The model

void TCatalogCoverModel::SetProduct(TProduct* AValue) {
    // Which rows are valid depends on the product, so the root goes too: a null root is what makes
    // the next Show fetch the tree and build the rows again.
    if (AValue != FProduct) {
        FProduct = AValue;
        FCover = nullptr;
        FRoot = nullptr;
        FNode = nullptr;
        FRows.clear();
    }
}

void TCatalogCoverModel::SetCover(TProductCover* AValue) {
    if (AValue != FCover) {
        FCover = AValue;
        // With the node forgotten, ShowNode does not take the next node for the one already shown,
        // so the frame is filled again.
        FNode = nullptr;
    }
}

bool TCatalogCoverModel::IsValid(TNode* ANode) const {
    if (ANode->TreeDepth() == 0) {
        return true;
    }
    // A group is judged by its members alone; its own "Product" and "Cover" attributes are not
    // read.
    if (ANode->Count() > 0) {
        for (TNode* child : ChildNodes(ANode)) {
            if (IsValid(child)) {
                return true;
            }
        }
        return false;
    }
    if (FProduct == nullptr) {
        return false;
    }
    // Parts are trimmed before conversion, so " 12" matches product 12. A leaf without the
    // attribute is open to every product that passes the cover tests below.
    if (ANode->HasAttribute(QStringLiteral("Product"))) {
        bool listed = false;
        for (const QString& part : NodeList(ANode, QStringLiteral("Product"))) {
            listed = listed || part.trimmed().toInt() == FProduct->ID();
        }
        if (!listed) {
            return false;
        }
    }
    if (!ANode->HasAttribute(QStringLiteral("Cover"))) {
        return false;
    }
    const int cover = ANode->ReadAttributeInteger(QStringLiteral("Cover"), 0);
    if (FProduct->Covers().Locate(cover) == nullptr) {
        return false;
    }
    // One single code must meet all three conditions; an active but disabled code and an enabled
    // but inactive one for the same cover do not add up.
    for (TLocalProductCode* code : FProduct->LocalProductCodes()) {
        if (code->Cover() == cover && code->Active() && code->IsEnabled()) {
            return true;
        }
    }
    return false;
}

void TCatalogCoverModel::SetRoot(TNode* AValue) {
    // Cleared before the early return, so the flag speaks of the latest call alone.
    FRowsChanged = false;
    if (AValue == FNode) {
        return;
    }
    if (AValue != FRoot) {
        FRoot = AValue;
        FRows.clear();
        if (AValue != nullptr) {
            AddTreeRows(
                FRows, AValue, [this](TNode* ANode) { return NodeNamed(ANode, QStringLiteral("Item")) && IsValid(ANode); },
                [](TNode* ANode) {
                    auto* cover = CatalogueManager->Find<TProductCover>(NodeInteger(ANode, QStringLiteral("Cover")));
                    return cover != nullptr ? cover->GetDisplayText() : QString();
                });
        }
        FRowsChanged = true;
    }
}

bool TCatalogCoverModel::ShowNode(TNode* AValue) {
    if (AValue == FNode) {
        return false;
    }
    FNode = AValue;
    // A node whose cover is not found leaves no choice, which hides the Next button.
    FCover = CatalogueManager->Find<TProductCover>(NodeInteger(AValue, QStringLiteral("Cover")));
    return true;
}

int TCatalogCoverModel::Show() {
    if (FRoot == nullptr) {
        SetRoot(CatalogueManager->Find<TNode>(CoverTreeNode));
    }
    int selected = -1;
    if (FCover != nullptr) {
        for (size_t i = 0; i < FRows.size(); ++i) {
            auto* node = static_cast<TNode*>(FRows[i].Data);
            if (NodeInteger(node, QStringLiteral("Cover")) == FCover->ID()) {
                selected = static_cast<int>(i);
                break;
            }
        }
    }
    return selected;
}

void TCatalogCoverModel::Next() {
    FHost.SetCover(FCover);
    FHost.GoNext(FSender);
}

// ---------------------------------------------------------------------------------------------------------
// The page

TCatalogCoverView::TCatalogCoverView(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("CatalogCoverView"), QStringLiteral("Nuevo proyecto: tapa"), spMenu | spNav,
                       AParent),
      FModel(AHost, this) {
    FListBox = CreateCategoryList(this);
    FListBox->OnChage = [this](QObject*, void* AData) {
        Guarded([this, AData] {
            auto* node = static_cast<TNode*>(AData);
            // A selection without data falls back to the root of the tree.
            ShowNode(node != nullptr ? node : FModel.Root());
            UpdateButtons();
        });
    };
}

void TCatalogCoverView::ApplyRows() {
    if (FModel.RowsChanged()) {
        FillList(*FListBox, FModel.Rows());
    }
    FListBox->SetItemIndex(-1);
}

void TCatalogCoverView::ShowNode(TNode* ANode) {
    if (!FModel.ShowNode(ANode)) {
        return;
    }
    // The frame is made for the first node shown; earlier layouts ran without it, so it is placed
    // here.
    if (FFrame == nullptr) {
        FFrame = new TAssistantItemFrame(this);
        FFrame->setObjectName(QStringLiteral("Frame"));
        FFrame->show();
        FormResize();
    }
    FFrame->SetNode(ANode);
}

void TCatalogCoverView::FormShow() {
    // Must be read before Show, which fills in the root. RowsChanged alone would not do, as it
    // keeps its old value when Show finds a root already there.
    const bool rebuilt = FModel.Root() == nullptr;
    const int selected = FModel.Show();
    if (rebuilt) {
        ApplyRows();
    }
    if (selected >= 0) {
        FListBox->SetItemIndex(selected);
        ShowNode(static_cast<TNode*>(FModel.Rows()[static_cast<size_t>(selected)].Data));
    }
    // Reached when the current cover has no row, say cover 7 with rows for 3 and 5 only. Showing
    // the root also replaces the choice with the root's own cover, or with none.
    if (FModel.Node() == nullptr && FModel.Root() != nullptr) {
        ShowNode(FModel.Root());
    }
    UpdateButtons();
}

void TCatalogCoverView::UpdateButtons() {
    NextButton()->setVisible(FModel.NextVisible());
    VideotutorialButton()->setVisible(HasVideoTutorials());
}

void TCatalogCoverView::FormResize() { LayOutListPage(*this, *FListBox, FFrame, CatalogPageDesign()); }

}  // namespace brv
