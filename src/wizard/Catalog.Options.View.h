// Four steps of the new-project wizard that each choose one option of the product: its colour, its canvas
// frame, its fold and its option. Each shows the choices twice, as a list at the left and as picture tiles at
// the right, where one click on a tile chooses and moves on (on the colour and canvas-frame pages a click on
// a list row too).
#pragma once

#include "wizard/Catalog.StepPage.h"

namespace brv {

class TAssistantGridFrame;
class TCategoryListBox;
class TProduct;
class TProductPaperSize;

// What one of the four pages decides.
class TCatalogOptionModel {
public:
    enum class TKind { Color, CanvasFrame, Fold, OptionA };

    TCatalogOptionModel(TKind AKind, IAssistantHost& AHost, QObject* ASender)
        : FKind(AKind), FHost(AHost), FSender(ASender) {}

    TKind Kind() const { return FKind; }
    // A new product drops the paper size and the choice on the colour and canvas-frame pages; a new paper
    // size drops the colour.
    void SetProduct(TProduct* AValue);
    TProduct* Product() const { return FProduct; }
    void SetPaperSize(TProductPaperSize* AValue);
    TProductPaperSize* PaperSize() const { return FPaperSize; }
    void SetChoice(TCustomEntity* AValue) { FChoice = AValue; }
    TCustomEntity* Choice() const { return FChoice; }

    // The choices, in order: the colours of the product's active, enabled codes (of the page's paper size
    // when it has one); the canvas frames of its codes (of the paper size); its folds; its options. Each
    // once, at its first appearance.
    std::vector<TCustomEntity*> Choices() const;
    TListRows Rows() const;
    // The choice a tile stands for: a node gives the entity its attribute named after the option names; an
    // entity of the option's class itself; anything else none.
    TCustomEntity* TileChoice(TCustomEntity* AObject) const;
    // Whether a row or a tile stands for the page's choice.
    bool IsChoice(TCustomEntity* AObject) const { return FChoice != nullptr && TileChoice(AObject) == FChoice; }

    // A tile was clicked: its choice is taken and, when there is one, the page goes on.
    void TileClick(TCustomEntity* AObject);
    // A list row was clicked: on the colour and canvas-frame pages its choice is taken and the page goes on.
    void RowClick(TCustomEntity* AData);
    // Writes the choice (and on the fold and option pages the product first) into the host and goes on;
    // nothing without a choice.
    void Next();

    bool NextVisible() const;
    // The help button shows only while the video tutorials address is set, except on the colour page.
    bool HelpVisible() const;

private:
    TKind FKind;
    IAssistantHost& FHost;
    QObject* FSender;
    TProduct* FProduct = nullptr;
    TProductPaperSize* FPaperSize = nullptr;
    TCustomEntity* FChoice = nullptr;
};

class TCatalogOptionView : public TCatalogStepPage {
    Q_OBJECT

public:
    TCatalogOptionView(TCatalogOptionModel::TKind AKind, IAssistantHost& AHost, const QString& AName,
                       const QString& ACaption, QWidget* AParent = nullptr);

    TCatalogOptionModel& Model() { return FModel; }
    TCategoryListBox* ListBox() const { return FListBox; }
    TAssistantGridFrame* Frame() const { return FFrame; }

    void SetProduct(TProduct* AValue) { FModel.SetProduct(AValue); }
    void SetPaperSize(TProductPaperSize* AValue) { FModel.SetPaperSize(AValue); }

    void NextButtonClick() override;
    void UpdateButtons() override;

protected:
    void FormShow() override;
    void FormResize() override;

    TCatalogOptionModel FModel;
    TCategoryListBox* FListBox;
    TAssistantGridFrame* FFrame;
};

class TCatalogColorView : public TCatalogOptionView {
    Q_OBJECT

public:
    explicit TCatalogColorView(IAssistantHost& AHost, QWidget* AParent = nullptr);
    void SetProductColor(TProductColor* AValue);
};

class TCatalogCanvasFrameView : public TCatalogOptionView {
    Q_OBJECT

public:
    explicit TCatalogCanvasFrameView(IAssistantHost& AHost, QWidget* AParent = nullptr);
    void SetCanvasFrame(TProductCanvasFrame* AValue);
};

class TCatalogLeafletFoldView : public TCatalogOptionView {
    Q_OBJECT

public:
    explicit TCatalogLeafletFoldView(IAssistantHost& AHost, QWidget* AParent = nullptr);
    // Kept, not used by the page.
    void SetRoot(TNode* AValue) { FRoot = AValue; }
    void SetFold(TLeafletFold* AValue);

private:
    TNode* FRoot = nullptr;
};

class TCatalogOptionAView : public TCatalogOptionView {
    Q_OBJECT

public:
    explicit TCatalogOptionAView(IAssistantHost& AHost, QWidget* AParent = nullptr);
    void SetOptionA(TProductOption* AValue);
};

}  // namespace brv
