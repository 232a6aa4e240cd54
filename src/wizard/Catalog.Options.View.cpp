/*
 * Runs four wizard pages that differ only in the kind of option they choose, so one model switches
 * on the kind and one view serves them all. Each show rebuilds the choices from the product's
 * codes or lists and puts the same entities into the list and the tiles. A click is turned back
 * into an entity by TileChoice, stored as the choice, and Next writes it to the host before moving
 * on. The small classes at the end fix the kind and pass a typed choice to the model.
 */
#include "wizard/Catalog.Options.View.h"

#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "skin/ProductListBox.h"
#include "wizard/frames/Assistant.Frames.Catalogue.h"
#include "wizard/frames/Assistant.Frames.Grid.h"

#include <QPushButton>

#include <algorithm>

namespace brv {

namespace {

using TKind = TCatalogOptionModel::TKind;

// Drops null, so an id the catalogue does not know adds no entry, and keeps the order of first
// appearance: colours 3, 5, 3 give 3, 5. The search is linear over the choices gathered so far.
void AddOnce(std::vector<TCustomEntity*>& AList, TCustomEntity* AItem) {
    if (AItem != nullptr && std::find(AList.begin(), AList.end(), AItem) == AList.end()) {
        AList.push_back(AItem);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The model

void TCatalogOptionModel::SetProduct(TProduct* AValue) {
    if (AValue == FProduct) {
        return;
    }
    FProduct = AValue;
    // Set the product first, then the paper size, then the choice: on these two pages a different
    // product wipes both of the others. The fold and option pages keep their choice across a
    // change of product.
    if (FKind == TKind::Color || FKind == TKind::CanvasFrame) {
        FPaperSize = nullptr;
        FChoice = nullptr;
    }
}

void TCatalogOptionModel::SetPaperSize(TProductPaperSize* AValue) {
    if (AValue == FPaperSize) {
        return;
    }
    FPaperSize = AValue;
    // Only the colour depends on the paper size here; a chosen canvas frame stays as it is.
    if (FKind == TKind::Color) {
        FChoice = nullptr;
    }
}

std::vector<TCustomEntity*> TCatalogOptionModel::Choices() const {
    std::vector<TCustomEntity*> choices;
    if (FProduct == nullptr) {
        return choices;
    }
    switch (FKind) {
        case TKind::Color:
            for (TLocalProductCode* code : FProduct->LocalProductCodes()) {
                // Without a paper size, codes of every size count. Sizes are compared as pointers,
                // so the page must hold the same entity the codes refer to. A colour of 0 means
                // the code has none.
                if (code->Active() && code->IsEnabled() && (FPaperSize == nullptr || code->PaperSize() == FPaperSize) &&
                    code->Color() != 0) {
                    AddOnce(choices, CatalogueManager->Find<TProductColor>(code->Color()));
                }
            }
            break;
        case TKind::CanvasFrame:
            // Whether the code is active or enabled does not count here.
            for (TLocalProductCode* code : FProduct->LocalProductCodes()) {
                if (code->CanvasFrame() != 0 && (FPaperSize == nullptr || code->PaperSize() == FPaperSize)) {
                    AddOnce(choices, CatalogueManager->Find<TProductCanvasFrame>(code->CanvasFrame()));
                }
            }
            break;
        case TKind::Fold:
            for (TLeafletFold* fold : FProduct->Folds()) {
                AddOnce(choices, fold);
            }
            break;
        case TKind::OptionA:
            for (TProductOption* option : FProduct->OptionsA()) {
                AddOnce(choices, option);
            }
            break;
    }
    return choices;
}

TListRows TCatalogOptionModel::Rows() const {
    TListRows rows;
    // Rows follow the order of Choices, and each carries its entity as data, which is what
    // RowClick gets back. An entity without a display text still gets a row, with an empty text.
    for (TCustomEntity* choice : Choices()) {
        auto* named = dynamic_cast<IEntityStringResource*>(choice);
        rows.push_back({named != nullptr ? named->GetDisplayText() : QString(), 0, choice});
    }
    return rows;
}

TCustomEntity* TCatalogOptionModel::TileChoice(TCustomEntity* AObject) const {
    // Indexed by the kind's number, so the order must match TKind: Fold is 2 and picks the third
    // name. A new kind needs its entry at the same position here.
    static const char16_t* const attributes[] = {u"Color", u"CanvasFrame", u"Fold", u"OptionA"};
    if (auto* node = dynamic_cast<TNode*>(AObject)) {
        const int id = NodeInteger(node, QString::fromUtf16(attributes[static_cast<int>(FKind)]));
        switch (FKind) {
            case TKind::Color: return CatalogueManager->Find<TProductColor>(id);
            case TKind::CanvasFrame: return CatalogueManager->Find<TProductCanvasFrame>(id);
            case TKind::Fold: return CatalogueManager->Find<TLeafletFold>(id);
            case TKind::OptionA: return CatalogueManager->Find<TProductOption>(id);
        }
    }
    // Only objects that are not nodes get here, as each kind returns from the switch above. The
    // casts are checked, so null or an entity of another class gives null.
    switch (FKind) {
        case TKind::Color: return dynamic_cast<TProductColor*>(AObject);
        case TKind::CanvasFrame: return dynamic_cast<TProductCanvasFrame*>(AObject);
        case TKind::Fold: return dynamic_cast<TLeafletFold*>(AObject);
        case TKind::OptionA: return dynamic_cast<TProductOption*>(AObject);
    }
    return nullptr;
}

void TCatalogOptionModel::TileClick(TCustomEntity* AObject) {
    // The old choice is overwritten even when the tile stands for nothing; the page then stays,
    // with no choice.
    FChoice = TileChoice(AObject);
    if (FChoice != nullptr) {
        Next();
    }
}

void TCatalogOptionModel::RowClick(TCustomEntity* AData) {
    // On the fold and option pages a row click leaves the choice untouched; there it comes from a
    // tile or from the page's setter.
    if (FKind != TKind::Color && FKind != TKind::CanvasFrame) {
        return;
    }
    FChoice = TileChoice(AData);
    if (FChoice != nullptr) {
        Next();
    }
}

void TCatalogOptionModel::Next() {
    if (FChoice == nullptr) {
        return;
    }
    // The unchecked casts rely on the choice being of the kind's class. TileChoice and the typed
    // setters of the pages keep to that; any other caller of SetChoice must do so too.
    switch (FKind) {
        case TKind::Color: FHost.SetProductColor(static_cast<TProductColor*>(FChoice)); break;
        case TKind::CanvasFrame: FHost.SetCanvasFrame(static_cast<TProductCanvasFrame*>(FChoice)); break;
        case TKind::Fold:
            // Tested before the first call to the host, so a missing product leaves the host
            // unchanged and the page in place.
            if (FProduct == nullptr) {
                return;
            }
            FHost.SetProduct(FProduct);
            FHost.SetFold(static_cast<TLeafletFold*>(FChoice));
            break;
        case TKind::OptionA:
            if (FProduct == nullptr) {
                return;
            }
            FHost.SetProduct(FProduct);
            FHost.SetOptionA(static_cast<TProductOption*>(FChoice));
            break;
    }
    FHost.GoNext(FSender);
}

bool TCatalogOptionModel::NextVisible() const {
    // Here the button follows the product's active flag and not the choice. Clicking it with no
    // choice does nothing, since Next returns at once.
    if (FKind == TKind::Fold || FKind == TKind::OptionA) {
        return FProduct != nullptr && FProduct->Active();
    }
    return FChoice != nullptr;
}

bool TCatalogOptionModel::HelpVisible() const { return FKind == TKind::Color || !URLVideoTutorials.isEmpty(); }

// ---------------------------------------------------------------------------------------------------------
// The pages

TCatalogOptionView::TCatalogOptionView(TKind AKind, IAssistantHost& AHost, const QString& AName, const QString& ACaption,
                                       QWidget* AParent)
    : TCatalogStepPage(AHost, AName, ACaption, spMenu | spNav, AParent), FModel(AKind, AHost, this) {
    FListBox = CreateCategoryList(this);
    FListBox->OnChage = [this](QObject*, void* AData) {
        // The buttons are updated after the click is handled, because the click may have set or
        // cleared the choice that decides whether Next shows.
        Guarded([this, AData] {
            FModel.RowClick(static_cast<TCustomEntity*>(AData));
            UpdateButtons();
        });
    };
    FFrame = new TAssistantGridFrame(this);
    FFrame->setObjectName(QStringLiteral("Frame"));
    // A starting place that leaves 17 pixels at the right (410 - 393) and 77 below (59 + 124 -
    // 106); FormResize lays the page out again.
    FFrame->setGeometry(393, 106, width() - 410, height() - 59 - 124);
    FFrame->OnChange = [this](TCustomEntity* AItem) {
        Guarded([this, AItem] {
            FModel.TileClick(AItem);
            UpdateButtons();
        });
    };
    // The option page has no video help of its own.
    FVideoHandler = AKind != TKind::OptionA;
}

void TCatalogOptionView::FormShow() {
    // The frame gets the paper size before Populate, so it is known when the tiles are filled.
    if (FModel.Kind() == TKind::CanvasFrame) {
        FFrame->SetPaperSize(FModel.PaperSize());
    }
    // The choices are computed anew on each show, so the setters need not touch the widgets; a
    // change made while the page is open appears at the next show.
    FillList(*FListBox, FModel.Rows());
    FFrame->Populate(FModel.Choices());
    // IsChoice resolves every object through TileChoice, so the same test serves rows and tiles.
    ShowChoice(*FListBox, *FFrame, [this](TCustomEntity* AObject) { return FModel.IsChoice(AObject); });
    UpdateButtons();
}

void TCatalogOptionView::NextButtonClick() { FModel.Next(); }

void TCatalogOptionView::UpdateButtons() {
    NextButton()->setVisible(FModel.NextVisible());
    HelpButton()->setVisible(FModel.HelpVisible());
}

void TCatalogOptionView::FormResize() { LayOutListPage(*this, *FListBox, FFrame, CatalogPageDesign()); }

TCatalogColorView::TCatalogColorView(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogOptionView(TKind::Color, AHost, QStringLiteral("CatalogColorView"),
                         QStringLiteral("Nuevo proyecto: color"), AParent) {}

// Call it after SetProduct and SetPaperSize, as a change in either drops the colour.
void TCatalogColorView::SetProductColor(TProductColor* AValue) { FModel.SetChoice(AValue); }

TCatalogCanvasFrameView::TCatalogCanvasFrameView(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogOptionView(TKind::CanvasFrame, AHost, QStringLiteral("CatalogCanvasFrameView"),
                         QStringLiteral("Nuevo proyecto: bastidor"), AParent) {}

// Call it after SetProduct, which drops the canvas frame when the product differs; a new paper
// size does not.
void TCatalogCanvasFrameView::SetCanvasFrame(TProductCanvasFrame* AValue) { FModel.SetChoice(AValue); }

TCatalogLeafletFoldView::TCatalogLeafletFoldView(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogOptionView(TKind::Fold, AHost, QStringLiteral("AssistantSelectFold"),
                         QStringLiteral("Nuevo proyecto: plegado"), AParent) {}

void TCatalogLeafletFoldView::SetFold(TLeafletFold* AValue) { FModel.SetChoice(AValue); }

TCatalogOptionAView::TCatalogOptionAView(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogOptionView(TKind::OptionA, AHost, QStringLiteral("CatalogOptionAView"),
                         QStringLiteral("Nuevo proyecto: opción"), AParent) {}

void TCatalogOptionAView::SetOptionA(TProductOption* AValue) { FModel.SetChoice(AValue); }

}  // namespace brv
