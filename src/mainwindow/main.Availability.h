// Which commands of the main window are visible and enabled. The rules are a pure function of a snapshot
// of the window's state (product, sheet, current layer, multi-selection, clipboard, settings), so that they
// can be checked as a table; TakeAvailabilityState reads the snapshot from the open project and
// ApplyAvailability writes the result onto the window's actions and widgets by their object names.
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAction;
class QObject;

namespace brv {

class TLayer;
class TMainModel;
class TProduct;

// Bits of the product flags that the availability rules read.
enum : int {
    pfLayoutAssistant = 0x8,
    pfPrints = 0x40,
    pfProductInfo = 0x200,
    pfPageNumbering = 0x800,
    pfOrientation = 0x1000,
};

// Bits of the dealer's service flags that UpdateFlagControls reads.
enum : int {
    sfChooseShop = 0x1,
    sfExportAlbum = 0x40,
    sfOrderAlbum = 0x80,
};

// The editing tools of the canvas (the window's current tool).
enum : int {
    ctLayerSelection = 1,
    ctMoveTrim = 2,
    ctFreeImageRotation = 3,
    ctColorCorrection = 4,
    ctMoveLayer = 5,
    ctMoveCanvas = 6,
    ctBorder = 7,
};

// What the rules need to know of one layer.
struct TLayerFacts {
    enum TKind { lkOther, lkFrameBox, lkImageBox, lkRTFBox, lkBrushBox, lkGradientBox };
    TKind Kind = lkOther;
    bool Locked = false;
    bool Empty = true;
    bool ValidContent = true;
    bool Movable = true;
    bool Resizable = true;
    bool Selectable = true;
    bool Background = false;
    // Photo boxes only: the box has a mask, and that mask's flag bit 0.
    bool HasMask = false;
    bool MaskFlag0 = false;

    static TLayerFacts Of(TLayer& ALayer);
};

struct TAvailabilityState {
    bool HasCanvas = true;
    bool HasAlbum = true;
    bool HasProduct = true;
    int ProductFlags = 0;
    // The current sheet: its flags, whether it is the album's cover, its orientation and layer count.
    bool HasSheet = true;
    unsigned SheetFlags = 0;
    bool SheetIsCover = false;
    bool SheetLandscape = false;
    int SheetLayerCount = 0;
    int NumberOfPagesMin = 0;
    int NumberOfPagesMax = 0;
    // The current layer, if any.
    std::optional<TLayerFacts> Layer;
    // The canvas's multi-selection: its count, and the facts of those of its layers that belong to the
    // current sheet.
    int MultiSelectedCount = 0;
    std::vector<TLayerFacts> MultiSelection;
    // The kinds of the layers on the layer clipboard.
    std::vector<TLayerFacts::TKind> Clipboard;
    bool BackgroundLocked = false;
    int CurrentTool = ctLayerSelection;
    int EditMode = 0;
    bool CanUndo = false;
    bool CanRedo = false;
};

struct TAvailability {
    // Set only for the controls whose state the rules decide in this state; others stay as they are.
    std::map<QString, bool> Enabled;
    std::map<QString, bool> Visible;
    // The tool the window must switch to (SetCurrentTool), or 0 to keep the current one.
    int Tool = 0;

    // The names whose state is true (Enabled or Visible), sorted.
    static std::vector<QString> TrueOf(const std::map<QString, bool>& AStates);
    static std::vector<QString> FalseOf(const std::map<QString, bool>& AStates);
};

// The rules of SetControlsVisibility; nothing is decided without a canvas or an album.
TAvailability ComputeAvailability(const TAvailabilityState& AState);
// The rules of UpdateFlagControls: the dealer's export and order commands.
TAvailability ComputeFlagAvailability(int AServiceFlags, int ADealerNumber);

// The snapshot of the open project of AModel. AMultiSelection is the canvas's multi-selection (layers of
// other sheets are left out), AClipboard the layer clipboard; the product may be nullptr.
TAvailabilityState TakeAvailabilityState(TMainModel& AModel, TProduct* AProduct,
                                         const std::vector<TLayer*>& AMultiSelection,
                                         const std::vector<TLayer*>& AClipboard, bool ABackgroundLocked,
                                         int ACurrentTool);

// Writes the states onto the actions and widgets below ARoot (itself included) that carry those object
// names. A name that no object carries is looked up in AFindItem (a menu item that runs an action of
// another name: the state goes to that action); names found nowhere are skipped.
void ApplyAvailability(QObject* ARoot, const TAvailability& AAvailability,
                       const std::function<QAction*(const QString& AName)>& AFindItem = {});

}  // namespace brv
