// The second step of the new-project wizard: the product tree of one family, a list of its groups and products
// at the left and, at the right, the product frame (a product), the item frame (a group) or a tile grid (a
// group that is a menu of buttons). "Siguiente" hands an active product with the restrictions its node
// carries to the host; a product tile's information button writes the product's information sheet.
#pragma once

#include "wizard/Catalog.StepPage.h"

#include "core/Prices.h"

#include <QString>

namespace brv {

class TAssistantGridFrame;
class TAssistantItemFrame;
class TAssistantProductFrame;
class TCategoryListBox;
class TNode;
class TProduct;

// What the product page decides.
class TCatalogProductModel {
public:
    enum class TFrameKind { Keep, Product, Item, Grid };
    // The frame a shown node asks for, and the node it is given (a grid's root).
    struct TFrameRequest {
        TFrameKind Kind = TFrameKind::Keep;
        TNode* Node = nullptr;
    };

    TCatalogProductModel(IAssistantHost& AHost, QObject* ASender) : FHost(AHost), FSender(ASender) {}

    // A node whose members are all (and at least one) nodes named "Button".
    static bool IsButtonMenu(TNode* ANode);
    // A leaf with a "Product" attribute stands for that product; a product is valid when active and not
    // flagged $400; any other node when one of its members is; anything else is not.
    static bool IsValid(TCustomEntity* AObject);

    // The family node whose tree the list shows. A new root gives new rows (RowsChanged); the root is then
    // shown. The node shown already changes nothing.
    TFrameRequest SetRoot(TNode* AValue);
    TNode* Root() const { return FRoot; }
    const TListRows& Rows() const { return FRows; }
    bool RowsChanged() const { return FRowsChanged; }

    // Shows a node: its product and the restrictions it carries, and the frame it needs.
    TFrameRequest SetNode(TNode* AValue);
    TNode* Node() const { return FNode; }
    TProduct* Product() const { return FProduct; }
    const QString& Covers() const { return FCovers; }
    const QString& Colors() const { return FColors; }
    const QString& CanvasFrames() const { return FCanvasFrames; }
    const QString& Styles() const { return FStyles; }
    int NumberOfPages() const { return FNumberOfPages; }

    bool HelpVisible() const;
    bool PricesVisible() const;
    bool NextVisible() const;

    // What the customer chose in the product frame's calculator for the product it shows: the options (row
    // IDs, 0 for none; the page count, 0 for none) and the quantity.
    struct TFrameChoice {
        TProduct* Product = nullptr;
        TPriceOptions Options;
        int Quantity = 0;
    };
    // The choice Next hands over with the product; a choice for another product is not handed over.
    void SetFrameChoice(const TFrameChoice& AValue) { FFrameChoice = AValue; }

    // "Siguiente": a shown button menu asks for its tiles; an active product without members is handed to
    // the host (root, product, number of pages, covers, colours, canvas frames, styles), then the frame's
    // choices for it that the node allows, and the host goes on.
    TFrameRequest Next();
    // "Precios": the price table of the shown product.
    void Prices();

private:
    void HandFrameChoice();

    IAssistantHost& FHost;
    QObject* FSender;
    TNode* FRoot = nullptr;
    TNode* FNode = nullptr;
    TProduct* FProduct = nullptr;
    QString FCovers, FColors, FCanvasFrames, FStyles;
    int FNumberOfPages = 0;
    TFrameChoice FFrameChoice;
    TListRows FRows;
    bool FRowsChanged = false;
};

class TCatalogProductView : public TCatalogStepPage {
    Q_OBJECT

public:
    explicit TCatalogProductView(IAssistantHost& AHost, QWidget* AParent = nullptr);

    void SetRoot(TNode* AValue);
    // Accepted and ignored: the page's product is the one of the node the user picked.
    void SetProduct(TProduct*) {}
    void SetNode(TNode* AValue);

    TCatalogProductModel& Model() { return FModel; }
    TCategoryListBox* ListBox() const { return FListBox; }
    QWidget* Frame() const { return FFrame; }

    void NextButtonClick() override;
    void PricesButtonClick() override { FModel.Prices(); }
    void MenuButtonClick(int ANodeID) override;
    void UpdateButtons() override;
    // A tile's information button: the product's information sheet, written into the documents folder and
    // opened. Returns the file written (empty when nothing was written).
    QString InformationSheet(TCustomEntity* ATile);

protected:
    void FormShow() override;
    void FormResize() override;

private:
    void ApplyFrame(const TCatalogProductModel::TFrameRequest& ARequest);
    template <class TFrame>
    TFrame* TakeFrame();
    void ApplyRows();

    TCatalogProductModel FModel;
    TCategoryListBox* FListBox;
    QWidget* FFrame = nullptr;
};

}  // namespace brv
