/*
 * Turns the state of the open project into enabled and visible flags for the window's controls.
 * TakeAvailabilityState copies the live model into plain values, ComputeAvailability maps these to
 * control names, and ApplyAvailability looks up the objects bearing the names. The name strings
 * are the only link between a rule and its control, so a changed object name has to be changed
 * here too. A name absent from a map leaves that property of the control untouched.
 * ComputeFlagAvailability fills the same kind of result from service flags, and the Tool field is
 * left for the caller to act on.
 */
#include "mainwindow/main.Availability.h"

#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.Gradient.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Model.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <set>

namespace brv {

namespace {

using TKind = TLayerFacts::TKind;

// An empty optional gives false for every list, so a true result also proves that the layer
// exists. The rules depend on this when they write L->Locked straight after frameBox or rtfBox.
bool IsKind(const std::optional<TLayerFacts>& ALayer, std::initializer_list<TKind> AKinds) {
    return ALayer && std::find(AKinds.begin(), AKinds.end(), ALayer->Kind) != AKinds.end();
}

// The predicate on the current layer, or on every multi-selected layer of the current sheet.
template <class TPredicate>
bool CheckSelectedLayers(const TAvailabilityState& AState, TPredicate APredicate) {
    // The count chooses the branch, not the vector's size, because the snapshot drops layers of
    // other sheets from the vector only. With a count of 2 and one of them on this sheet, the
    // predicate runs on that one and the current layer is ignored.
    if (AState.MultiSelectedCount == 0) {
        // With no current layer the predicate receives nullptr, so each predicate passed in has to
        // test for it before reading a field.
        return APredicate(AState.Layer ? &*AState.Layer : nullptr);
    }
    return std::all_of(AState.MultiSelection.begin(), AState.MultiSelection.end(),
                       [&](const TLayerFacts& ALayer) { return APredicate(&ALayer); });
}

}  // namespace

// The first cast that succeeds decides the kind, and a layer that matches none stays lkOther. All
// facts are copied by value, so they stay readable after the layer itself is freed.
TLayerFacts TLayerFacts::Of(TLayer& ALayer) {
    TLayerFacts facts;
    if (auto* frame = dynamic_cast<TFrameBox*>(&ALayer)) {
        facts.Kind = lkFrameBox;
        if (TFrameBoxMask* mask = frame->Mask()) {
            facts.HasMask = true;
            facts.MaskFlag0 = (mask->Flags() & 1) != 0;
        }
    } else if (dynamic_cast<TImageBox*>(&ALayer) != nullptr) {
        facts.Kind = lkImageBox;
    } else if (dynamic_cast<TRTFBox*>(&ALayer) != nullptr) {
        facts.Kind = lkRTFBox;
    } else if (dynamic_cast<TBrushBox*>(&ALayer) != nullptr) {
        facts.Kind = lkBrushBox;
    } else if (dynamic_cast<TGradientBox*>(&ALayer) != nullptr) {
        facts.Kind = lkGradientBox;
    }
    facts.Locked = ALayer.Locked();
    facts.Empty = ALayer.Empty();
    // The sense is turned round here: the layer reports invalid content, the rules ask for valid
    // content.
    facts.ValidContent = !ALayer.InvalidContent();
    facts.Movable = ALayer.Movable();
    facts.Resizable = ALayer.Resizable();
    facts.Selectable = ALayer.Selectable();
    facts.Background = ALayer.Background();
    return facts;
}

// The map iterates in key order, which is what makes the list sorted without a separate sort.
std::vector<QString> TAvailability::TrueOf(const std::map<QString, bool>& AStates) {
    std::vector<QString> result;
    for (const auto& [name, value] : AStates) {
        if (value) {
            result.push_back(name);
        }
    }
    return result;
}

// A name the rules did not decide is missing from the map and so appears in neither this list nor
// that of TrueOf.
std::vector<QString> TAvailability::FalseOf(const std::map<QString, bool>& AStates) {
    std::vector<QString> result;
    for (const auto& [name, value] : AStates) {
        if (!value) {
            result.push_back(name);
        }
    }
    return result;
}

TAvailability ComputeAvailability(const TAvailabilityState& S) {
    TAvailability result;
    // Both maps stay empty and Tool stays 0, so applying this result changes no control.
    if (!S.HasCanvas || !S.HasAlbum) {
        return result;
    }
    auto enable = [&](std::initializer_list<const char*> ANames, bool AValue) {
        for (const char* name : ANames) {
            result.Enabled[QString::fromLatin1(name)] = AValue;
        }
    };
    auto show = [&](std::initializer_list<const char*> ANames, bool AValue) {
        for (const char* name : ANames) {
            result.Visible[QString::fromLatin1(name)] = AValue;
        }
    };
    // Without a product every flag test below fails, whatever ProductFlags holds.
    const int flags = S.HasProduct ? S.ProductFlags : 0;
    const std::optional<TLayerFacts>& L = S.Layer;
    const bool frameBox = IsKind(L, {TLayerFacts::lkFrameBox});
    const bool rtfBox = IsKind(L, {TLayerFacts::lkRTFBox});
    const bool photoWithPhoto = frameBox && !L->Locked && !L->Empty && L->ValidContent;
    const bool unlocked = L && !L->Locked;
    // Every kind but lkOther can qualify, so a layer of an unrecognised class gets no rotation
    // controls even if it is movable and resizable.
    const bool transformable =
        L && L->Movable && L->Resizable && !L->Locked &&
        IsKind(L, {TLayerFacts::lkFrameBox, TLayerFacts::lkImageBox, TLayerFacts::lkRTFBox,
                   TLayerFacts::lkBrushBox, TLayerFacts::lkGradientBox});
    const bool freeLayer = L && !L->Locked && !L->Background;
    // Only bit 0 counts: an edit mode of 3 is on, 2 is off.
    const bool editMode = (S.EditMode & 1) != 0;
    const bool bleedBackground = S.HasSheet && (S.SheetFlags & sfBleedBackground) != 0;

    show({"ProductInfoPDFMenu", "ProductInfoPDFButton"}, S.HasProduct && (flags & pfProductInfo) != 0);
    enable({"EditBackgroundMnu"}, bleedBackground);
    enable({"NewImageBoxMnu", "NewRTFBoxMnu"}, true);
    enable({"PageNumberAssistantMnu"}, (flags & pfPageNumbering) != 0);
    enable({"EditBackGroundBtn"}, S.HasSheet && !S.BackgroundLocked);
    // Equal limits, such as 20 and 20, leave no page count to choose.
    enable({"NumberOfPages"}, S.NumberOfPagesMin < S.NumberOfPagesMax);
    enable({"PageNumberStyle"}, (flags & pfPageNumbering) != 0);
    enable({"MoveLayerBtn", "NewImageBoxBtn", "NewRTFBoxBtn", "DeleteLayerBtn"}, true);
    // The switch is requested only while the move tool meets an immovable layer. With no current
    // layer, or with another tool, Tool stays 0.
    if (S.CurrentTool == ctMoveLayer && L && !L->Movable) {
        result.Tool = ctLayerSelection;
    }
    show({"ActionSaveLayoutAs"}, editMode && (flags & pfLayoutAssistant) != 0);
    enable({"ActionSaveLayoutAs"}, S.HasSheet && S.SheetLayerCount > 0);
    enable({"ActionLayoutAssistant"}, (flags & pfLayoutAssistant) != 0);
    enable({"ActionLayoutAssistant2"}, editMode && (flags & pfLayoutAssistant) != 0);
    enable({"ActionUndo", "UndoBtn"}, S.CanUndo);
    enable({"ActionRedro", "RedroBtn"}, S.CanRedo);
    show({"ActionEditLayer"}, frameBox || rtfBox);
    // An empty text box can still be edited, an empty frame box cannot.
    enable({"ActionEditLayer"}, (frameBox && !L->Locked && !L->Empty) || (rtfBox && !L->Locked));
    enable({"ActionToFront", "ActionToBack"}, freeLayer);
    show({"ActionTransparent"}, rtfBox);
    enable({"ActionTransparent"}, rtfBox && !L->Empty && L->ValidContent);
    // One locked layer in a multi-selection disables deletion of the whole selection.
    enable({"ActionDelete"}, CheckSelectedLayers(S, [](const TLayerFacts* ALayer) {
               return ALayer != nullptr && !ALayer->Locked;
           }));
    enable({"ActionDuplicateLayer"}, freeLayer && L->Selectable && L->Movable && L->Resizable);
    // Each orientation command is enabled only while the sheet has the other orientation. A square
    // sheet counts as not landscape, so there only the landscape command is on.
    const bool orientable = (flags & pfOrientation) != 0 && S.HasSheet && !S.SheetIsCover;
    const bool portrait = orientable && S.SheetLandscape;
    const bool landscape = orientable && !S.SheetLandscape;
    enable({"ActionPortrait", "PortraitBtn"}, portrait);
    enable({"ActionLandscape", "LandscapeMnu"}, landscape);
    enable({"ActionLayerCopy", "ActionLayerCut"}, L.has_value() || S.MultiSelectedCount > 0);
    enable({"ActionLayerPaste"}, !S.Clipboard.empty());
    // The clipboard must hold exactly one layer, of frame-box kind, and the current layer must be
    // a frame box as well.
    enable({"ActionPasteEx"},
           S.Clipboard.size() == 1 && S.Clipboard.front() == TLayerFacts::lkFrameBox && frameBox);
    show({"ActionJoinLayers", "ActionAlignLayers"}, frameBox);
    enable({"ActionJoinLayers", "ActionAlignLayers"}, S.MultiSelectedCount > 1);
    show({"ActionShowLayerInfo"}, editMode);
    show({"ActionShadow"},
         IsKind(L, {TLayerFacts::lkImageBox, TLayerFacts::lkFrameBox, TLayerFacts::lkRTFBox}));
    enable({"ActionShadow"}, freeLayer);
    // When orientable holds, exactly one of the two is true, so this equals orientable.
    enable({"Orientation", "RotateCanvasMnu"}, portrait || landscape);
    enable({"RotateLayerMnu", "LayerBoxRotateLayerMnu"}, transformable);
    enable({"ImageAsBackgroundMnu"}, S.HasSheet && !S.BackgroundLocked);
    show({"LayerBoxAsBackgroundMnu"}, frameBox);
    enable({"LayerBoxAsBackgroundMnu"}, bleedBackground && freeLayer);
    show({"LayerBoxAspectRatioMnu"}, frameBox);
    enable({"LayerBoxAspectRatioMnu"}, CheckSelectedLayers(S, [](const TLayerFacts* ALayer) {
               return ALayer != nullptr && ALayer->Kind == TLayerFacts::lkFrameBox;
           }));
    show({"LayerBoxEditImageMnu"}, IsKind(L, {TLayerFacts::lkFrameBox, TLayerFacts::lkImageBox}));
    show({"LayerBoxMaskMnu"}, frameBox);
    enable({"LayerBoxExportFrameMnu"}, frameBox);
    enable({"FrameBoxSetAspectRatioOptimalMnu"}, CheckSelectedLayers(S, [](const TLayerFacts* ALayer) {
               return ALayer != nullptr && ALayer->Kind == TLayerFacts::lkFrameBox && !ALayer->Empty;
           }));
    enable({"TransparencyWheel"}, unlocked);
    enable({"RotationWheel"}, transformable);
    enable({"BorderMnu", "ResetLayerMnu", "ColorCorrectionMnu"}, photoWithPhoto);
    enable({"ActionRotateImage90ACD", "ActionRotateImage90AC", "ActionFreeImageRotation",
            "RotateImage90ACDBtn", "RotateImage90ACBtn", "FreeImageRotationBtn"},
           frameBox);
    enable({"TrimInBtn", "TrimOutBtn", "ResetLayerBtn", "BorderColorOptionsPanel"}, photoWithPhoto);
    // The guard is needed for reading L, and it also means that for other layers these two names
    // get no enabled state at all. No mask gives mask menu off and shadow menu on; a mask with bit
    // 0 set gives the reverse.
    if (frameBox) {
        enable({"LayerBoxMaskMnu"}, L->HasMask);
        enable({"LayerBoxShadowMnu"}, !L->HasMask || !L->MaskFlag0);
    }
    return result;
}

// Each name gets an entry whether its flag is set or not, so a flag that has gone disables its
// control. Flags 0xC0 with dealer number 0 enable export but not ordering.
TAvailability ComputeFlagAvailability(int AServiceFlags, int ADealerNumber) {
    TAvailability result;
    for (const char* name : {"ExportAlbumMnu1", "ExportAlbumMnu", "ExportAlbumBtn"}) {
        result.Enabled[QString::fromLatin1(name)] = (AServiceFlags & sfExportAlbum) != 0;
    }
    for (const char* name : {"OrderAlbumMnu", "OrderAlbumBtn"}) {
        result.Enabled[QString::fromLatin1(name)] = (AServiceFlags & sfOrderAlbum) != 0 && ADealerNumber != 0;
    }
    result.Enabled[QStringLiteral("RequestDealerDataMnu")] = (AServiceFlags & sfChooseShop) != 0;
    return result;
}

TAvailabilityState TakeAvailabilityState(TMainModel& AModel, TProduct* AProduct,
                                         const std::vector<TLayer*>& AMultiSelection,
                                         const std::vector<TLayer*>& AClipboard, bool ABackgroundLocked,
                                         int ACurrentTool) {
    TAvailabilityState state;
    state.HasCanvas = AModel.Canvas != nullptr;
    TAlbum* album = AModel.Album();
    state.HasAlbum = album != nullptr;
    state.HasProduct = AProduct != nullptr;
    state.ProductFlags = AProduct != nullptr ? AProduct->Flags() : 0;
    // The right-hand EditMode is not a parameter, so the snapshot depends on it besides the
    // arguments.
    state.EditMode = EditMode;
    state.CanUndo = AModel.CanUndo();
    state.CanRedo = AModel.CanRedro();
    state.BackgroundLocked = ABackgroundLocked;
    state.CurrentTool = ACurrentTool;
    // The sheet fields keep their defaults here, HasSheet even true. ComputeAvailability does not
    // get as far as reading them, since HasAlbum is false.
    if (album == nullptr) {
        return state;
    }
    state.NumberOfPagesMin = album->NumberOfPagesMin();
    state.NumberOfPagesMax = album->NumberOfPagesMax();
    TSheet* sheet = AModel.Sheet();
    state.HasSheet = sheet != nullptr;
    TLayerList* layers = AModel.Layers();
    if (sheet != nullptr) {
        state.SheetFlags = sheet->Flags();
        // Compares pointers; an album whose cover is nullptr therefore has no sheet that counts as
        // cover.
        state.SheetIsCover = sheet == album->Cover();
        state.SheetLandscape = sheet->Width() > sheet->Height();
        state.SheetLayerCount = layers != nullptr ? layers->Count() : 0;
    }
    if (TLayer* layer = AModel.Layer()) {
        state.Layer = TLayerFacts::Of(*layer);
    }
    // Taken before the filter below, so it can exceed the size of MultiSelection.
    state.MultiSelectedCount = static_cast<int>(AMultiSelection.size());
    for (TLayer* layer : AMultiSelection) {
        // The pointer is looked up in the sheet's list before it is dereferenced, so one that is
        // not in that list is never read here.
        if (layer != nullptr && layers != nullptr && layers->IndexOf(layer) >= 0) {
            state.MultiSelection.push_back(TLayerFacts::Of(*layer));
        }
    }
    for (TLayer* layer : AClipboard) {
        // Entries can be nullptr because RemoveBackground blanks them in place, so Clipboard may
        // be shorter than the list passed in.
        if (layer != nullptr) {
            state.Clipboard.push_back(TLayerFacts::Of(*layer).Kind);
        }
    }
    return state;
}

void ApplyAvailability(QObject* ARoot, const TAvailability& AAvailability,
                       const std::function<QAction*(const QString& AName)>& AFindItem) {
    if (ARoot == nullptr) {
        return;
    }
    // The two maps are looked up separately: a name decided only for visibility keeps its enabled
    // state, and the other way round.
    auto apply = [&](QObject* ATarget, const QString& AName) {
        const auto enabled = AAvailability.Enabled.find(AName);
        const auto visible = AAvailability.Visible.find(AName);
        if (auto* action = qobject_cast<QAction*>(ATarget)) {
            if (enabled != AAvailability.Enabled.end()) {
                action->setEnabled(enabled->second);
            }
            if (visible != AAvailability.Visible.end()) {
                action->setVisible(visible->second);
            }
        } else if (auto* widget = qobject_cast<QWidget*>(ATarget)) {
            if (enabled != AAvailability.Enabled.end()) {
                widget->setEnabled(enabled->second);
            }
            // A sub-menu shows through the item that opens it, which carries its name too: showing the menu
            // itself would pop it up.
            if (visible != AAvailability.Visible.end() && qobject_cast<QMenu*>(widget) == nullptr) {
                widget->setVisible(visible->second);
            }
        }
    };
    // One walk over the window's objects; each named one takes the states decided for its name.
    QList<QObject*> targets = ARoot->findChildren<QObject*>();
    // findChildren returns descendants at any depth but not the object it is called on.
    targets.prepend(ARoot);
    std::set<QString> found;
    for (QObject* target : targets) {
        const QString name = target->objectName();
        if (!name.isEmpty() && (AAvailability.Enabled.count(name) != 0 || AAvailability.Visible.count(name) != 0)) {
            // Several objects may share a name and each takes the state. The name counts as found
            // even if the object is neither action nor widget, and then AFindItem is not asked for
            // it.
            found.insert(name);
            apply(target, name);
        }
    }
    // Calling an empty std::function would throw.
    if (!AFindItem) {
        return;
    }
    // The set joins the names of both maps, so one that occurs in both is looked up only once.
    std::set<QString> decided;
    for (const auto& [name, value] : AAvailability.Enabled) {
        decided.insert(name);
    }
    for (const auto& [name, value] : AAvailability.Visible) {
        decided.insert(name);
    }
    for (const QString& name : decided) {
        if (found.count(name) == 0) {
            if (QAction* item = AFindItem(name)) {
                apply(item, name);
            }
        }
    }
}

}  // namespace brv
