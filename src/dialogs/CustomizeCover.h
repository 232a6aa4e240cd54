// The cover dialog: changes the cover of an album after it was made. It walks the catalogue's tree of cover
// styles (node 3751), offers only the covers the album's product allows, and on OK replaces the album's cover
// (TAlbum::SetCover rebuilds the cover sheet). The right-hand side shows a tile grid for a level of buttons,
// an item page otherwise; a tile that stands for a cover applies it at once.
//
// TCustomizeCoverModel decides; the dialog wires the list, the frames and the buttons to it.
#pragma once

#include "skin/SkinForm.h"

#include <QImage>

#include <array>
#include <vector>

class QPushButton;

namespace brv {

class TAlbum;
class TList3;
class TNode;
class TProduct;
class TProductCover;

class TCustomizeCoverModel {
public:
    static constexpr int CoverTreeNode = 3751;

    // The album's product and cover, from the catalogue.
    void SetAlbum(TAlbum* AValue);
    TAlbum* Album() const { return FAlbum; }
    // A new product keeps the cover when it lists it, else takes its default code's cover.
    void SetProduct(TProduct* AValue);
    TProduct* Product() const { return FProduct; }
    // A new cover forgets the chosen node.
    void SetCover(TProductCover* AValue);
    TProductCover* Cover() const { return FCover; }
    // Comma-separated ids of the covers allowed; a current cover outside them is dropped.
    void SetCovers(const QString& AValue);

    TNode* Root() const { return FRoot; }
    TNode* Node() const { return FNode; }

    // One row of the list: the path from the tree's first level down to the root, then the root's members
    // that are offered.
    struct TRow {
        QString Caption;
        int Glyph = -1;  // -1 none, 0 a node of the path, 1 a member with members
        TNode* Node = nullptr;
        bool Empty = false;  // a node without members
        bool Path = false;   // the root or one of its ancestors
    };
    const std::vector<TRow>& Rows() const { return FRows; }

    // The right-hand side: a tile grid of the root's members for a level of buttons, else an item page.
    enum class TFrameKind { None, Grid, Item };
    TFrameKind FrameKind() const { return FFrameKind; }
    // Set when the item page shows another node than the root's.
    TNode* FrameNode() const { return FFrameNode; }

    // A level whose members are all nodes named "Button", or that has no members.
    static bool IsButtonLevel(TNode* ANode);
    bool IsCoverAllowed(int AID) const;
    bool IsNodeOffered(TNode* ANode) const;
    // The first node with that cover, depth first from the root, else from the root's top ancestor.
    TNode* FindCoverNode(int AID) const;

    void SetRoot(TNode* AValue);
    // Chooses a node: a leaf gives its cover (a tile grid then applies it at once: CloseRequested); a group
    // becomes the root unless the item page shows a level of buttons.
    void SelectNode(TNode* AValue);
    // The show: the tree, the current (or default) cover's level with its node chosen.
    void Show();
    // A click on a row (-1: none).
    void ListClick(int AIndex);
    bool OkEnabled() const { return FOkEnabled; }
    // OK: with a chosen cover it goes to the album and the dialog ends with result 1 (true).
    bool Ok();
    bool CloseRequested() const { return FCloseRequested; }

private:
    void RebuildList();
    void AddListItem(TNode* ANode);

    TAlbum* FAlbum = nullptr;
    TProduct* FProduct = nullptr;
    TProductCover* FCover = nullptr;
    std::vector<QString> FCovers;
    TNode* FRoot = nullptr;
    TNode* FNode = nullptr;
    int FTreeDepth = 0;
    std::vector<TRow> FRows;
    TFrameKind FFrameKind = TFrameKind::None;
    TNode* FFrameNode = nullptr;
    bool FOkEnabled = false;
    bool FCloseRequested = false;
};

class TCustomizeCoverDlg : public TSkinForm {
    Q_OBJECT

public:
    explicit TCustomizeCoverDlg(QWidget* AParent = nullptr);

    void SetAlbum(TAlbum* AValue) { FModel.SetAlbum(AValue); }
    TCustomizeCoverModel& Model() { return FModel; }
    TList3* ListBox() const { return FListBox; }
    QWidget* Frame() const { return FFrame; }
    QPushButton* OkBtn() const { return FOkBtn; }
    QPushButton* CancelBtn() const { return FCancelBtn; }
    QWidget* NavPanel() const { return FNavPanel; }

    void LoadSkin() override;
    // The show: the tree at the album's cover (the dialog runs it when it shows).
    void FormShow();
    void ListBoxClick();
    void OkBtnClick();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    // Brings the list, the frame and OK in line with the model.
    void Refresh();

    TCustomizeCoverModel FModel;
    std::array<QImage, 2> FGlyph;
    TList3* FListBox;
    QWidget* FFrame = nullptr;
    TCustomizeCoverModel::TFrameKind FFrameKind = TCustomizeCoverModel::TFrameKind::None;
    QWidget* FNavPanel;
    QPushButton* FOkBtn;
    QPushButton* FCancelBtn;
};

}  // namespace brv
