// Two steps of the new-project wizard built like the catalogue pages: the mode page (is the project composed
// automatically from the photos and a design style, or designed by hand?) and the style page (the product's
// design style, from the catalogue's style tree, node 3426).
#pragma once

#include "wizard/Catalog.StepPage.h"

#include <utility>
#include <vector>

class QLabel;

namespace brv {

class TAssistantItemFrame;
class TCategoryListBox;
class TProduct;
class TProductStyle;

// ---------------------------------------------------------------------------------------------------------
// The mode page

// The texts of the mode page by their text ids: Label1 and Label2, the two titles, the two texts, the two
// buttons. A prints product (flag $40) has texts of its own, but the same button text.
struct TAutoManualTexts {
    int Mode, AutoTitle, ManualTitle, AutoText, ManualText, Button;
};
TAutoManualTexts AutoManualTexts(TProduct* AProduct);

// The two mode panels, 400 x 430 at (102, 180) and (522, 180), placed in a page of AWidth x AHeight.
std::pair<TRect, TRect> AutoManualPanels(int AWidth, int AHeight);

class TAssistantAutoManualFrm : public TCatalogStepPage {
    Q_OBJECT

public:
    enum class TMode { Undefined, Auto, Manual };

    explicit TAssistantAutoManualFrm(IAssistantHost& AHost, QWidget* AParent = nullptr);

    void SetProduct(TProduct* AValue) { FProduct = AValue; }
    TProduct* Product() const { return FProduct; }
    TMode Mode() const { return FMode; }
    // A new mode marks its panel ("panelB") and unmarks the other ("panelA").
    void SetMode(TMode AValue);

    QWidget* AutoPanel() const { return FAutoPanel; }
    QWidget* ManualPanel() const { return FManualPanel; }
    QLabel* AutoTitle() const { return FAutoTitle; }
    QLabel* AutoText() const { return FAutoText; }
    QLabel* ManualTitle() const { return FManualTitle; }
    QLabel* ManualText() const { return FManualText; }
    QLabel* Label1() const { return FLabel1; }
    QLabel* Label2() const { return FLabel2; }
    class QPushButton* AutoButton() const { return FAutoButton; }
    class QPushButton* ManualButton() const { return FManualButton; }

    // A click anywhere on a panel chooses its mode and goes on.
    void AutoBtnClick();
    void ManualBtnClick();
    void NextButtonClick() override;
    void UpdateButtons() override;

protected:
    void FormShow() override;
    void FormResize() override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    TProduct* FProduct = nullptr;
    TMode FMode = TMode::Undefined;
    QWidget* FAutoPanel;
    QWidget* FManualPanel;
    QLabel* FAutoTitle;
    QLabel* FAutoText;
    QLabel* FAutoImage;
    QLabel* FLabel2;
    class QPushButton* FAutoButton;
    QLabel* FManualTitle;
    QLabel* FManualText;
    QLabel* FManualImage;
    QLabel* FLabel1;
    class QPushButton* FManualButton;
};

// ---------------------------------------------------------------------------------------------------------
// The style page

class TSelectStyleModel {
public:
    static constexpr int StyleTreeNode = 3426;

    TSelectStyleModel(IAssistantHost& AHost, QObject* ASender) : FHost(AHost), FSender(ASender) {}

    // A new product clears the style (unless it offers the same one), the list of allowed styles, the root
    // and the node.
    void SetProduct(TProduct* AValue);
    TProduct* Product() const { return FProduct; }
    // A new style forgets the node shown.
    void SetStyle(TProductStyle* AValue);
    TProductStyle* Style() const { return FStyle; }
    // The row IDs the product page allows, comma-separated; a chosen style outside them (or that the product
    // does not offer) is dropped, so an empty text drops it too.
    void SetStyles(const QString& AValue);
    const std::vector<QString>& Styles() const { return FStyles; }
    TNode* Root() const { return FRoot; }
    TNode* Node() const { return FNode; }

    // Whether a node of the style tree is shown for the product and the allowed styles.
    bool IsVisible(TNode* ANode) const;
    // A new root gives new rows (RowsChanged); then the node is selected.
    void SetRoot(TNode* AValue);
    const TListRows& Rows() const { return FRows; }
    // Whether the rows were rebuilt since the last call.
    bool TakeRowsChanged() { return std::exchange(FRowsChanged, false); }
    // Selects a node: its style (when it names one) becomes the choice. False when it is the node already.
    bool SelectNode(TNode* AValue);
    // The show: the style tree's root, the product's first style when none is chosen, and the list rooted at
    // the parent of the chosen style's node.
    void Show();

    bool NextVisible() const { return FStyle != nullptr; }
    void Next();

private:
    bool Allowed(TProductStyle* AStyle) const;

    IAssistantHost& FHost;
    QObject* FSender;
    TProduct* FProduct = nullptr;
    TProductStyle* FStyle = nullptr;
    std::vector<QString> FStyles;
    TNode* FRoot = nullptr;
    TNode* FNode = nullptr;
    TListRows FRows;
    bool FRowsChanged = false;
};

class TAssistantSelectStyleFrm : public TCatalogStepPage {
    Q_OBJECT

public:
    explicit TAssistantSelectStyleFrm(IAssistantHost& AHost, QWidget* AParent = nullptr);

    TSelectStyleModel& Model() { return FModel; }
    TCategoryListBox* ListBox() const { return FListBox; }
    TAssistantItemFrame* Frame() const { return FFrame; }

    void SetProduct(TProduct* AValue) { FModel.SetProduct(AValue); }
    void SetStyle(TProductStyle* AValue) { FModel.SetStyle(AValue); }
    void SetStyles(const QString& AValue) { FModel.SetStyles(AValue); }

    void NextButtonClick() override { FModel.Next(); }
    void UpdateButtons() override;

protected:
    void FormShow() override;
    void FormResize() override;

private:
    void Select(TNode* ANode);
    void ShowFrame();

    TSelectStyleModel FModel;
    TCategoryListBox* FListBox;
    TAssistantItemFrame* FFrame = nullptr;
};

}  // namespace brv
