/*
 * Lets the customer walk a product family's tree and hands the product found there to the host.
 * The model decides: showing a node sets the current product and its restrictions and answers with
 * a frame request, which the view carries out by reusing or replacing the frame at the right. List
 * rows, grid tiles and menu buttons all lead to SetRoot or SetNode, after which the buttons are
 * brought up to date. On the next button, the view first gives the model what was chosen in the
 * product frame, because Next passes that on together with the node's own values.
 */
#include "wizard/Catalog.Product.View.h"

#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.LocalProductCodes.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.h"
#include "platform/desktop/Desktop.h"
#include "rtl/SysUtils.h"
#include "skin/ProductListBox.h"
#include "wizard/ProductInfo.pdf.h"
#include "wizard/frames/Assistant.Frames.Catalogue.h"
#include "wizard/frames/Assistant.Frames.Grid.h"
#include "wizard/frames/Assistant.Frames.Item.h"
#include "wizard/frames/Assistant.Frames.Product.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QUrl>

namespace brv {

namespace {

void Trace(const QString& AText) { WriteLog(AText, 0); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The model

bool TCatalogProductModel::IsButtonMenu(TNode* ANode) {
    // An empty node is no menu, although the loop below would accept it. The null test also lets
    // callers pass the current node before one is shown.
    if (ANode == nullptr || ANode->Count() == 0) {
        return false;
    }
    for (TCustomEntity* member : ANode->GetEnumerator()) {
        auto* node = dynamic_cast<TNode*>(member);
        if (node == nullptr || !SameText(node->Name(), QStringLiteral("Button"))) {
            return false;
        }
    }
    return true;
}

// Calls itself down the tree and stops at the first valid member, so a group with three products
// of which one is active is valid. The product branch ends the recursion.
bool TCatalogProductModel::IsValid(TCustomEntity* AObject) {
    if (auto* product = dynamic_cast<TProduct*>(AObject)) {
        return product->Active() && (product->Flags() & TProduct::pfHidden) == 0;
    }
    auto* node = dynamic_cast<TNode*>(AObject);
    if (node == nullptr) {
        return false;
    }
    if (node->Count() == 0) {
        // An ID that finds no product gives null, which fails both casts in the inner call and so
        // counts as not valid. A node with members is judged by them alone, even if it has a
        // "Product" attribute itself.
        return node->HasAttribute(QStringLiteral("Product")) &&
               IsValid(CatalogueManager->Find<TProduct>(node->ReadAttributeInteger(QStringLiteral("Product"), 0)));
    }
    for (TCustomEntity* member : node->GetEnumerator()) {
        if (IsValid(member)) {
            return true;
        }
    }
    return false;
}

TCatalogProductModel::TFrameRequest TCatalogProductModel::SetRoot(TNode* AValue) {
    Trace(QStringLiteral("TCatalogProductView.SetRoot() >>>"));
    if (AValue != nullptr) {
        Trace(QStringLiteral("ID=%1").arg(AValue->ID()));
    }
    // The flag describes the latest call only, so the view has to read it before setting another
    // root.
    FRowsChanged = false;
    TFrameRequest request;
    if (AValue != FNode) {
        // Going back from a product to the same root changes the shown node but keeps the rows,
        // which saves walking the tree again.
        if (AValue != FRoot) {
            FRoot = AValue;
            QElapsedTimer watch;
            watch.start();
            FRows.clear();
            const auto accept = [this](TNode* ANode) {
                return NodeNamed(ANode, QStringLiteral("Item")) && IsValid(ANode);
            };
            // A root that is null, has another name or holds no valid product leaves the list
            // empty, and this still counts as a change so that the old rows go away.
            if (AValue != nullptr && accept(AValue)) {
                AddTreeRows(FRows, AValue, accept, [](TNode* ANode) {
                    TProduct* product = CatalogueManager->Find<TProduct>(NodeInteger(ANode, QStringLiteral("Product")));
                    return product != nullptr ? product->GetDisplayText() : QString();
                });
            }
            FRowsChanged = true;
            Trace(QStringLiteral("Lap=%1 ms Count=%2").arg(watch.nsecsElapsed() / 1e6).arg(FRows.size()));
        }
        request = SetNode(AValue);
    }
    Trace(QStringLiteral("TCatalogProductView.SetRoot() <<<"));
    return request;
}

TCatalogProductModel::TFrameRequest TCatalogProductModel::SetNode(TNode* AValue) {
    Trace(QStringLiteral("TCatalogProductView.SetNode() >>>"));
    TFrameRequest request;
    if (AValue != nullptr) {
        Trace(QStringLiteral("ID=%1").arg(AValue->ID()));
    }
    if (AValue == FNode) {
        Trace(QStringLiteral("TCatalogProductView.SetNode() <<<"));
        return request;
    }
    if (AValue == nullptr) {
        // No frame is asked for here, so the one on the page stays although there is no current
        // node any more.
        FNode = nullptr;
        FProduct = nullptr;
        Trace(QStringLiteral("TCatalogProductView.SetNode() <<<"));
        return request;
    }
    QElapsedTimer watch;
    watch.start();
    FNode = AValue;
    // Cleared first, because a group node sets no product and must not keep the one shown before.
    // The restriction strings may stay from an earlier node; Next hands them over only along with
    // a product.
    FProduct = nullptr;
    if (AValue->HasAttribute(QStringLiteral("Product"))) {
        FProduct = CatalogueManager->Find<TProduct>(AValue->ReadAttributeInteger(QStringLiteral("Product"), 0));
        FCovers = AValue->ReadAttributeString(QStringLiteral("Cover"), QString());
        FColors = AValue->ReadAttributeString(QStringLiteral("Color"), QString());
        FCanvasFrames = AValue->ReadAttributeString(QStringLiteral("CanvasFrame"), QString());
        FStyles = AValue->ReadAttributeString(QStringLiteral("Style"), QString());
        FNumberOfPages = AValue->ReadAttributeInteger(QStringLiteral("NumberOfPages"), 0);
        // A product node of another name, such as a "Button" tile, keeps the current frame. The
        // grid stays in view while FProduct already changes, which lets the next button appear for
        // the tile picked.
        if (AValue->Name() == QLatin1String("Item")) {
            request = {TFrameKind::Product, AValue};
        }
    } else if (IsButtonMenu(AValue)) {
        // A menu with a text is introduced by the item frame first, and Next then brings its
        // tiles. Without a text the tiles come at once.
        request = AValue->HasAttribute(QStringLiteral("text")) ? TFrameRequest{TFrameKind::Item, AValue}
                                                                : TFrameRequest{TFrameKind::Grid, AValue};
    } else {
        request = {TFrameKind::Item, AValue};
    }
    Trace(QStringLiteral("Lap = %1 ms").arg(watch.nsecsElapsed() / 1e6));
    Trace(QStringLiteral("TCatalogProductView.SetNode() <<<"));
    return request;
}

bool TCatalogProductModel::HelpVisible() const { return !URLVideoTutorials.isEmpty(); }

// Unlike NextVisible this does not look at the hidden flag, so an active hidden product still
// offers its prices.
bool TCatalogProductModel::PricesVisible() const { return FProduct != nullptr && FProduct->Active(); }

bool TCatalogProductModel::NextVisible() const {
    if (FProduct != nullptr && FProduct->Active() && (FProduct->Flags() & TProduct::pfHidden) == 0) {
        return true;
    }
    // IsButtonMenu is false for null, so FNode can be read after it. A menu without a text already
    // shows its tiles and has nothing further to open.
    return IsButtonMenu(FNode) && FNode->HasAttribute(QStringLiteral("text"));
}

TCatalogProductModel::TFrameRequest TCatalogProductModel::Next() {
    // Tested before the product, so a menu opens its tiles even if its node names a product. FNode
    // stays the same; only the frame changes.
    if (IsButtonMenu(FNode)) {
        return {TFrameKind::Grid, FNode};
    }
    if (FNode != nullptr && FNode->Count() == 0 && FProduct != nullptr && FProduct->Active()) {
        FHost.SetRoot(FRoot);
        FHost.SetProduct(FProduct);
        FHost.SetNumberOfPages(FNumberOfPages);
        FHost.SetCovers(FCovers);
        FHost.SetColors(FColors);
        FHost.SetCanvasFrames(FCanvasFrames);
        FHost.SetStyles(FStyles);
        // Runs after the node's values are in the host, because it may replace the number of pages
        // set above. GoNext has to follow both.
        HandFrameChoice();
        FHost.GoNext(FSender);
    }
    return {};
}

void TCatalogProductModel::HandFrameChoice() {
    // Without a product frame the choice has a null product and ends here, since Next calls this
    // only with a product set. The quantity and the chosen page count are then left untouched in
    // the host too.
    if (FFrameChoice.Product != FProduct) {
        return;
    }
    // The node's restrictions hold: a choice they leave out is not handed over.
    const auto allowed = [](const QString& AList, int AID) {
        // An empty list means no restriction. Whole entries are compared, so ID 2 is not found in
        // "12,20", and entries must be written without spaces around the commas.
        return AList.isEmpty() || AList.split(QLatin1Char(',')).contains(QString::number(AID));
    };
    const TPriceOptions& chosen = FFrameChoice.Options;
    TEntityManager& manager = *CatalogueManager;
    // An ID that finds no paper size leaves the host's value as it is. Folds, options and the
    // paper surface below are not limited by the node and are passed on without a check.
    if (TProductPaperSize* paperSize = manager.Find<TProductPaperSize>(chosen.PaperSize)) {
        FHost.SetPaperSize(paperSize);
    }
    if (allowed(FCovers, chosen.Cover)) {
        FHost.SetCover(manager.Find<TProductCover>(chosen.Cover));
    }
    if (allowed(FColors, chosen.Color)) {
        FHost.SetProductColor(manager.Find<TProductColor>(chosen.Color));
    }
    if (allowed(FCanvasFrames, chosen.CanvasFrame)) {
        FHost.SetCanvasFrame(manager.Find<TProductCanvasFrame>(chosen.CanvasFrame));
    }
    FHost.SetFold(manager.Find<TLeafletFold>(chosen.Fold));
    FHost.SetOptionA(manager.Find<TProductOption>(chosen.OptionA));
    FHost.SetPaperSurface(chosen.PaperSurface);
    // A count the customer chose in the frame replaces the node's, and the book keeps it; the default code's
    // count only stands in for a node without one.
    const TLocalProductCode* preferred = FProduct->DefaultLocalProductCode();
    const int defaultPages = preferred != nullptr ? preferred->NumberOfPages() : 0;
    // With a default of 24 pages, a choice of 36 is handed over as the customer's own. A choice of
    // 24 resets that to 0 and fills in 24 only if the node has no count; a node with 40 keeps its
    // 40. Without a default code, any count other than 0 is taken as the customer's.
    if (chosen.NumberOfPages != 0 && chosen.NumberOfPages != defaultPages) {
        FHost.SetChosenNumberOfPages(chosen.NumberOfPages);
    } else {
        // A count chosen on an earlier visit goes with the frame's back to the default.
        FHost.SetChosenNumberOfPages(0);
        if (chosen.NumberOfPages != 0 && FNumberOfPages == 0) {
            FHost.SetNumberOfPages(chosen.NumberOfPages);
        }
    }
    FHost.SetQuantity(FFrameChoice.Quantity);
}

void TCatalogProductModel::Prices() {
    if (FProduct != nullptr) {
        FHost.PriceMatrix(FProduct);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The page

TCatalogProductView::TCatalogProductView(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("CatalogProductView"), QStringLiteral("Nuevo proyecto: producto"),
                       spMenu | spNav, AParent),
      FModel(AHost, this) {
    FListBox = CreateCategoryList(this);
    FListBox->OnChage = [this](QObject*, void* AData) {
        Guarded([this, AData] {
            auto* node = static_cast<TNode*>(AData);
            // A row without data leads back to the root. FFrame is still null until the first node
            // asks for a frame.
            SetNode(node != nullptr ? node : FModel.Root());
            UpdateButtons();
        });
    };
}

void TCatalogProductView::ApplyRows() {
    if (FModel.RowsChanged()) {
        FillList(*FListBox, FModel.Rows());
    }
}

void TCatalogProductView::SetRoot(TNode* AValue) {
    // Read before the model changes its node. When the root is newly shown, no row was picked for
    // it, so the selection is cleared.
    const bool shown = AValue == FModel.Node();
    const TCatalogProductModel::TFrameRequest request = FModel.SetRoot(AValue);
    ApplyRows();
    if (!shown) {
        FListBox->SetItemIndex(-1);
    }
    ApplyFrame(request);
}

void TCatalogProductView::SetNode(TNode* AValue) { ApplyFrame(FModel.SetNode(AValue)); }

template <class TFrame>
TFrame* TCatalogProductView::TakeFrame() {
    // A frame of the wanted type is reused. Otherwise the old one is deleted at once, so a pointer
    // got from Frame() must not be kept across a change of node.
    if (auto* frame = dynamic_cast<TFrame*>(FFrame)) {
        return frame;
    }
    auto* frame = new TFrame(this);
    if (FFrame != nullptr) {
        // The new frame takes the old one's place, so no layout is needed.
        frame->setGeometry(FFrame->geometry());
        delete FFrame;
        FFrame = frame;
        frame->show();
    } else {
        // The first frame has no geometry to copy. FFrame must be set before FormResize, which
        // lays out whatever it points to.
        FFrame = frame;
        frame->show();
        FormResize();
    }
    return frame;
}

void TCatalogProductView::ApplyFrame(const TCatalogProductModel::TFrameRequest& ARequest) {
    switch (ARequest.Kind) {
        case TCatalogProductModel::TFrameKind::Keep: break;
        case TCatalogProductModel::TFrameKind::Product: TakeFrame<TAssistantProductFrame>()->SetNode(ARequest.Node); break;
        case TCatalogProductModel::TFrameKind::Item: TakeFrame<TAssistantItemFrame>()->SetNode(ARequest.Node); break;
        case TCatalogProductModel::TFrameKind::Grid: {
            // Asked before TakeFrame, since afterwards the frame is a grid in either case. The two
            // handlers below need setting just once per grid, and they are in place before it gets
            // its root.
            const bool created = dynamic_cast<TAssistantGridFrame*>(FFrame) == nullptr;
            auto* grid = TakeFrame<TAssistantGridFrame>();
            if (created) {
                grid->OnValidate = [](TCustomEntity* AItem) { return TCatalogProductModel::IsValid(AItem); };
                grid->OnRequestInfo = [this](TCustomEntity* ASender) {
                    Guarded([this, ASender] { InformationSheet(ASender); });
                };
            }
            grid->SetRoot(ARequest.Node);
            // Set after the root, so on a new grid a change raised while the root is being set
            // would not reach SetNode.
            grid->OnChange = [this](TCustomEntity* AItem) {
                Guarded([this, AItem] {
                    if (auto* node = dynamic_cast<TNode*>(AItem)) {
                        SetNode(node);
                    }
                    UpdateButtons();
                });
            };
            break;
        }
    }
}

void TCatalogProductView::UpdateButtons() {
    HelpButton()->setVisible(FModel.HelpVisible());
    PricesButton()->setVisible(FModel.PricesVisible());
    NextButton()->setVisible(FModel.NextVisible());
}

void TCatalogProductView::NextButtonClick() {
    TCatalogProductModel::TFrameChoice choice;
    if (auto* frame = dynamic_cast<TAssistantProductFrame*>(FFrame)) {
        // With any other frame the choice stays empty and replaces the one from an earlier press,
        // so old options cannot go along with a later product.
        choice = {frame->Product(), frame->Calculator().Choice(), frame->Quantity()};
    }
    FModel.SetFrameChoice(choice);
    ApplyFrame(FModel.Next());
    UpdateButtons();
}

void TCatalogProductView::MenuButtonClick(int ANodeID) {
    // An ID that finds no node passes null on, which empties the list and the current product but
    // leaves the frame.
    SetRoot(CatalogueManager->Find<TNode>(ANodeID));
    UpdateButtons();
}

void TCatalogProductView::FormShow() {
    UpdateButtons();
}

void TCatalogProductView::FormResize() { LayOutListPage(*this, *FListBox, FFrame, CatalogPageDesign(true)); }

QString TCatalogProductView::InformationSheet(TCustomEntity* ATile) {
    if (auto* node = dynamic_cast<TNode*>(ATile)) {
        // Shows the tile's node first, so that the model's product is the one the tile stands for.
        // A tile that is not a node gives the sheet of the product already shown.
        SetNode(node);
    }
    TProduct* product = FModel.Product();
    if (product == nullptr) {
        return QString();
    }
    TFileResource* templateFile = product->Template();
    // A product without a template asks for ID 0. If the resource cannot be installed, nothing is
    // written or opened and the empty name tells the caller so.
    if (!InstallFileResource(templateFile != nullptr ? templateFile->ID() : 0, 0)) {
        return QString();
    }
    const QString fileName = QDir(DocumentsFolder).filePath(ProductSheetFileName(*product));
    WriteProductSheet(*product, fileName);
    // The path becomes a file URL in encoded form, so a space in a folder name turns into %20.
    Shell().OpenURL(QUrl::fromLocalFile(fileName).toString(QUrl::FullyEncoded));
    return fileName;
}

}  // namespace brv
