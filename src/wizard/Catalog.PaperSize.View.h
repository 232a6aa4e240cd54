// Two steps of the new-project wizard with a list at the left and picture tiles at the right: the paper
// size of the product (grouped by the product's "PaperSizes" stocker node when it has one) and the number of
// pages from the catalogue's choices (node 2887). One click on a tile chooses and moves on.
#pragma once

#include "wizard/Catalog.StepPage.h"

namespace brv {

class TAssistantGridFrame;
class TCategoryListBox;
class TProduct;
class TProductPaperSize;

class TCatalogPaperSizeModel {
public:
    TCatalogPaperSizeModel(IAssistantHost& AHost, QObject* ASender) : FHost(AHost), FSender(ASender) {}

    // A new product drops the paper size, the group tree and the group shown.
    void SetProduct(TProduct* AValue);
    TProduct* Product() const { return FProduct; }
    void SetPaperSize(TProductPaperSize* AValue) { FPaperSize = AValue; }
    TProductPaperSize* PaperSize() const { return FPaperSize; }
    TNode* Root() const { return FRoot; }
    TNode* Node() const { return FNode; }

    // The show: the groups under the product's "PaperSizes" node as rows (as tiles the sizes of the group
    // that holds the chosen size, else of the first group), else one row per paper size of the product.
    void Show();
    const TListRows& Rows() const { return FRows; }
    // The paper sizes the tiles show: the product's sizes of the group shown, or all of them.
    std::vector<TCustomEntity*> Tiles() const;

    // A row brings a group (its sizes become the tiles; answers true) or a paper size (chosen, no move).
    bool RowClick(TCustomEntity* AData);
    // Whether a row or a tile stands for the chosen paper size.
    bool IsChoice(TCustomEntity* AObject) const;
    // A tile's paper size is chosen and the page goes on.
    void TileClick(TCustomEntity* AObject);
    // Writes the product and the paper size into the host and goes on; nothing without both.
    void Next();

private:
    // The paper size a group member or a tile stands for.
    static TProductPaperSize* PaperSizeOf(TCustomEntity* AObject);
    // The first group of the rows that holds APaperSize; nil for none.
    TNode* GroupOf(TProductPaperSize* APaperSize) const;

    IAssistantHost& FHost;
    QObject* FSender;
    TProduct* FProduct = nullptr;
    TProductPaperSize* FPaperSize = nullptr;
    TNode* FRoot = nullptr;
    TNode* FNode = nullptr;
    TListRows FRows;
};

class TCatalogPaperSizeView : public TCatalogStepPage {
    Q_OBJECT

public:
    explicit TCatalogPaperSizeView(IAssistantHost& AHost, QWidget* AParent = nullptr);

    TCatalogPaperSizeModel& Model() { return FModel; }
    TCategoryListBox* ListBox() const { return FListBox; }
    TAssistantGridFrame* Frame() const { return FFrame; }

    void SetProduct(TProduct* AValue) { FModel.SetProduct(AValue); }
    void SetPaperSize(TProductPaperSize* AValue) { FModel.SetPaperSize(AValue); }
    void NextButtonClick() override { FModel.Next(); }

protected:
    void FormShow() override;
    void FormResize() override;

private:
    TCatalogPaperSizeModel FModel;
    TCategoryListBox* FListBox;
    TAssistantGridFrame* FFrame;
};

class TCatalogNumberOfPagesModel {
public:
    static constexpr int ChoicesNode = 2887;

    TCatalogNumberOfPagesModel(IAssistantHost& AHost, QObject* ASender) : FHost(AHost), FSender(ASender) {}

    // A new product drops the number of pages.
    void SetProduct(TProduct* AValue);
    TProduct* Product() const { return FProduct; }
    void SetNumberOfPages(int AValue) { FNumberOfPages = AValue; }
    int NumberOfPages() const { return FNumberOfPages; }
    TNode* Root() const { return FRoot; }

    // The show: the rows of the choices' tree (node 2887).
    void Show();
    const TListRows& Rows() const { return FRows; }
    // Whether a row or a tile stands for the chosen number of pages.
    bool IsChoice(TCustomEntity* AObject) const;
    // A tile's node sets the number of pages; above 0 the page goes on.
    void TileClick(TCustomEntity* AObject);
    void Next();
    bool NextVisible() const;

private:

    IAssistantHost& FHost;
    QObject* FSender;
    TProduct* FProduct = nullptr;
    int FNumberOfPages = 0;
    TNode* FRoot = nullptr;
    TListRows FRows;
};

class TCatalogNumberOfPagesView : public TCatalogStepPage {
    Q_OBJECT

public:
    explicit TCatalogNumberOfPagesView(IAssistantHost& AHost, QWidget* AParent = nullptr);

    TCatalogNumberOfPagesModel& Model() { return FModel; }
    TCategoryListBox* ListBox() const { return FListBox; }
    TAssistantGridFrame* Frame() const { return FFrame; }

    void SetProduct(TProduct* AValue) { FModel.SetProduct(AValue); }
    void SetNumberOfPages(int AValue) { FModel.SetNumberOfPages(AValue); }
    void NextButtonClick() override { FModel.Next(); }
    void UpdateButtons() override;

protected:
    void FormShow() override;
    void FormResize() override;

private:
    TCatalogNumberOfPagesModel FModel;
    TCategoryListBox* FListBox;
    TAssistantGridFrame* FFrame;
};

}  // namespace brv
