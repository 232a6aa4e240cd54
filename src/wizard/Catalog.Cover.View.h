// The cover step of the new-project wizard: a catalogue tree of covers (node 3751) offering the covers the
// product can be ordered with, and the item frame presenting the selected cover. "Siguiente" hands the
// chosen cover to the host.
#pragma once

#include "wizard/Catalog.StepPage.h"

namespace brv {

class TAssistantItemFrame;
class TCategoryListBox;
class TProduct;
class TProductCover;

class TCatalogCoverModel {
public:
    static constexpr int CoverTreeNode = 3751;

    TCatalogCoverModel(IAssistantHost& AHost, QObject* ASender) : FHost(AHost), FSender(ASender) {}

    // A new product drops the cover, the tree and the shown node; a new cover drops the shown node.
    void SetProduct(TProduct* AValue);
    TProduct* Product() const { return FProduct; }
    void SetCover(TProductCover* AValue);
    TProductCover* Cover() const { return FCover; }
    TNode* Root() const { return FRoot; }
    TNode* Node() const { return FNode; }

    // Whether a node may be listed for the product: a top node always; a group when one of its members may;
    // a leaf restricted by "Product" only for those products, and only when it names a cover the product
    // has and can be ordered with (an active, enabled code with that cover).
    bool IsValid(TNode* ANode) const;

    // A new root gives new rows (RowsChanged); the node is not shown.
    void SetRoot(TNode* AValue);
    const TListRows& Rows() const { return FRows; }
    bool RowsChanged() const { return FRowsChanged; }
    // Shows a node: its cover becomes the choice. False when it is the node shown already.
    bool ShowNode(TNode* AValue);

    // The show: the cover tree on the first show, the row of the current cover selected and shown, else the
    // root. Answers the row to select (-1 for none).
    int Show();

    bool NextVisible() const { return FCover != nullptr; }
    void Next();

private:

    IAssistantHost& FHost;
    QObject* FSender;
    TProduct* FProduct = nullptr;
    TProductCover* FCover = nullptr;
    TNode* FRoot = nullptr;
    TNode* FNode = nullptr;
    TListRows FRows;
    bool FRowsChanged = false;
};

class TCatalogCoverView : public TCatalogStepPage {
    Q_OBJECT

public:
    explicit TCatalogCoverView(IAssistantHost& AHost, QWidget* AParent = nullptr);

    TCatalogCoverModel& Model() { return FModel; }
    TCategoryListBox* ListBox() const { return FListBox; }
    TAssistantItemFrame* Frame() const { return FFrame; }

    void SetProduct(TProduct* AValue) { FModel.SetProduct(AValue); }
    void SetCover(TProductCover* AValue) { FModel.SetCover(AValue); }

    void NextButtonClick() override { FModel.Next(); }
    void UpdateButtons() override;

protected:
    void FormShow() override;
    void FormResize() override;

private:
    void ShowNode(TNode* ANode);
    void ApplyRows();

    TCatalogCoverModel FModel;
    TCategoryListBox* FListBox;
    TAssistantItemFrame* FFrame = nullptr;
};

}  // namespace brv
