// The product options browser: a full-screen window in which the user browses, as pages of large
// thumbnails, the project's photos, the product's folds, canvas frames, option-A entries and paper sizes,
// and the categories of the product's side-bar tree. A click on a thumbnail hides the window and hands the
// item to the main window. The main window makes one and keeps it; each opening sets the product, the
// photos and the selection event. Beside the window, the rules that need none: the pages of a product, the
// category list of a page, the items of a category and the grid's columns.
#pragma once

#include "mainwindow/Stockers.h"
#include "skin/SkinForm.h"

#include <QPointer>
#include <QPushButton>

#include <functional>
#include <vector>

class QLabel;

namespace brv {

class TCategoryListBox;
class TProduct;

// One page of the browser: its button's name (less "Button"), its caption, and the node of a category page.
struct TStocker2Page {
    enum TKind { pkFrames, pkFolds, pkCanvasFrames, pkOptionsA, pkPaperSizes, pkNode };
    TKind Kind = pkFrames;
    QString Name;
    QString Caption;
    TNode* Node = nullptr;
};
// The pages of AProduct in button order: the photos first, then the folds, canvas frames, option-A entries
// and paper sizes the product offers more than one of (option A: any) when its tree has no node of that
// name, then one category page per node of the tree with members ("PaperSizes" among them only when the
// product has several paper sizes, "Layouts" not for a product of one paper size per sheet, flag $40).
std::vector<TStocker2Page> Stocker2Pages(TProduct& AProduct, const TStockerCatalog& ACatalog = TStockerCatalog::Default());

// The category list of a category page: the descendants of ARoot that have members, depth first, each with
// its level (0 for the root's own sub-nodes); the root is not listed.
struct TStocker2Category {
    TNode* Node = nullptr;
    int Level = 0;
};
std::vector<TStocker2Category> Stocker2Categories(TNode* ARoot,
                                                  const TStockerCatalog& ACatalog = TStockerCatalog::Default());
// What a category shows: its members in order, less the member nodes named exactly "Node".
std::vector<TCustomEntity*> Stocker2NodeItems(TNode* ANode, const TStockerCatalog& ACatalog = TStockerCatalog::Default());
// The columns of the grid in a box AWidth wide: (AWidth - 10) div 265, at least one.
int Stocker2Columns(int AWidth);
// The hint of an item: a photo's file name, else the catalogue item's (EntityHint).
QString Stocker2ItemCaption(const TCustomStocker::TItem& AItem);

class TStocker2View : public TSkinForm {
    Q_OBJECT

public:
    explicit TStocker2View(QWidget* AParent = nullptr);
    ~TStocker2View() override;

    // A different product rebuilds the page buttons at the next showing and forgets the category page.
    TProduct* Product() const { return FProduct; }
    void SetProduct(TProduct* AValue);
    Frames::TFrameList* Frames() const { return FFrames; }
    void SetFrames(Frames::TFrameList* AValue) { FFrames = AValue; }
    // Called with the chosen item after the window hid itself.
    std::function<void(const TCustomStocker::TItem&)> OnSelected;
    // The main window's command that adds photos (the photo picker).
    std::function<void()> AddPhotos;

    // Shows the window, without a modal loop; raises an assertion error without a product.
    void Open();

    // The page of a button (a page button or FramesButton); choosing a category row; choosing a thumbnail.
    void MenuButtonClick(QPushButton* AButton);
    void ChooseCategory(TNode* ANode);
    void ChooseItem(int AIndex);
    void AddBtnClick();

    QWidget* MenuPanel() const { return FMenuPanel; }
    QPushButton* CloseButton() const { return FCloseButton; }
    QPushButton* FramesButton() const { return FFramesButton; }
    const std::vector<QPushButton*>& MenuButtons() const { return FMenuButtons; }
    QPushButton* CurrentMenuButton() const { return FCurrentMenuButton; }
    TCategoryListBox* ListBox() const { return FListBox; }
    TThumbnailGrid* ScrollBox() const { return FScrollBox; }
    QWidget* Panel1() const { return FPanel1; }
    QLabel* Label1() const { return FLabel1; }
    QPushButton* AddBtn() const { return FAddBtn; }
    TNode* Root() const { return FRoot; }
    TNode* Node() const { return FNode; }
    const std::vector<TCustomStocker::TItem>& Items() const { return FItems; }

protected:
    void showEvent(QShowEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    // What every showing does: the page buttons made again for a new product, the current page filled.
    void Populate();
    void RebuildButtons();
    void LayoutControls();
    void CenterPanel1();
    void ShowItems(std::vector<TCustomStocker::TItem> AItems);
    void ShowNode(TNode* ANode);
    void ShowCategoryPage(TNode* ARoot);
    QPushButton* MakePageButton(const TStocker2Page& APage);

    int FFlags = 1;
    TProduct* FProduct = nullptr;
    Frames::TFrameList* FFrames = nullptr;
    TNode* FRoot = nullptr;
    TNode* FNode = nullptr;
    bool FPopulate = true;
    TCategoryListBox* FListBox = nullptr;
    std::vector<QPushButton*> FMenuButtons;
    QPointer<QPushButton> FCurrentMenuButton;
    std::vector<TCustomStocker::TItem> FItems;
    std::vector<TStocker2Page> FPages;
    QWidget* FMenuPanel = nullptr;
    QPushButton* FCloseButton = nullptr;
    QPushButton* FFramesButton = nullptr;
    TThumbnailGrid* FScrollBox = nullptr;
    QWidget* FPanel1 = nullptr;
    QLabel* FLabel1 = nullptr;
    QPushButton* FAddBtn = nullptr;
    int FHintIndex = -1;
};

}  // namespace brv
