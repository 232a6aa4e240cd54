// Which commands of the main window are enabled and visible, as a table of window states, and the same
// rules read from a real project and written onto the window's actions and widgets.
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Model.h"

#include <QAction>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace brv {
namespace {

using TNames = std::vector<QString>;

// Sets only the kind and the two flags; the other facts keep their defaults, and tests that need
// Background, Movable or a mask change them afterwards.
TLayerFacts Photo(bool ALocked = false, bool AEmpty = false) {
    TLayerFacts facts;
    facts.Kind = TLayerFacts::lkFrameBox;
    facts.Locked = ALocked;
    facts.Empty = AEmpty;
    return facts;
}

TNames Names(std::initializer_list<const char*> ANames) {
    TNames result;
    for (const char* name : ANames) {
        result.push_back(QString::fromLatin1(name));
    }
    // Vectors are compared element by element, so the expected names are sorted to match the key
    // order of the map; callers may list them in any order.
    std::sort(result.begin(), result.end());
    return result;
}

// Whether every name of AExpected has the state AValue in AStates.
::testing::AssertionResult Have(const std::map<QString, bool>& AStates,
                                std::initializer_list<const char*> ANames, bool AValue) {
    for (const char* name : ANames) {
        const auto it = AStates.find(QString::fromLatin1(name));
        // A missing name fails even when AValue is false, because an undecided command is not the
        // same as a disabled one. A mistyped name therefore cannot pass unnoticed.
        if (it == AStates.end()) {
            return ::testing::AssertionFailure() << name << " is not decided";
        }
        if (it->second != AValue) {
            return ::testing::AssertionFailure() << name << " is " << (it->second ? "true" : "false");
        }
    }
    return ::testing::AssertionSuccess();
}

// A sheet without layers and no current layer: only the commands that need no layer are offered.
TEST(AvailabilityTest, WithoutALayerOnlyTheLayerFreeCommandsAreEnabled) {
    // A default state has a canvas and an album but no layer, selection or clipboard, so a test
    // sets just the facts it is about.
    TAvailabilityState state;
    const TAvailability a = ComputeAvailability(state);
    // Compares the complete set and not single names, so a command that becomes enabled by mistake
    // is caught too.
    EXPECT_EQ(TAvailability::TrueOf(a.Enabled),
              Names({"DeleteLayerBtn", "EditBackGroundBtn", "ImageAsBackgroundMnu", "MoveLayerBtn",
                     "NewImageBoxBtn", "NewImageBoxMnu", "NewRTFBoxBtn", "NewRTFBoxMnu"}));
    EXPECT_TRUE(TAvailability::TrueOf(a.Visible).empty());
    // The mask and shadow items of the pop-up are decided only for a photo box.
    EXPECT_EQ(a.Enabled.count(QStringLiteral("LayerBoxMaskMnu")), 0u);
    EXPECT_EQ(a.Enabled.count(QStringLiteral("LayerBoxShadowMnu")), 0u);
    // 0 means that the current tool stays as it is.
    EXPECT_EQ(a.Tool, 0);

    // Copy and cut follow the multi-selection, paste the clipboard.
    state.MultiSelectedCount = 2;
    // One text box on the clipboard is enough for the plain paste, while ActionPasteEx stays off
    // without a current layer. The project test below has it on, with a photo box both current and
    // on the clipboard.
    state.Clipboard = {TLayerFacts::lkRTFBox};
    const TAvailability b = ComputeAvailability(state);
    EXPECT_TRUE(
        Have(b.Enabled, {"ActionLayerCopy", "ActionLayerCut", "ActionLayerPaste", "ActionJoinLayers"}, true));
    EXPECT_TRUE(
        Have(b.Enabled, {"ActionPasteEx", "TransparencyWheel", "RotationWheel", "ActionToFront"}, false));

    // Nothing is decided without a canvas or without an album.
    state.HasCanvas = false;
    // The selection and clipboard are still filled here, yet the map is empty: a missing canvas
    // ends the decision before any rule is applied.
    EXPECT_TRUE(ComputeAvailability(state).Enabled.empty());
    state.HasCanvas = true;
    state.HasAlbum = false;
    EXPECT_TRUE(ComputeAvailability(state).Visible.empty());
}

TEST(AvailabilityTest, DeleteFollowsTheLayersOfTheMultiSelectionOnly) {
    TAvailabilityState state;
    // The current layer is locked in every step of this test. With nothing multi-selected delete
    // is off; the rows below turn it on again without touching this layer.
    state.Layer = Photo(true);
    const TAvailability alone = ComputeAvailability(state);
    EXPECT_TRUE(
        Have(alone.Enabled, {"ActionDelete", "TransparencyWheel", "ActionToFront", "BorderMnu"}, false));

    struct {
        const char* What;
        std::vector<TLayerFacts> Selection;
        bool Delete;
    } cases[] = {{"unlocked layers", {Photo(), Photo()}, true},
                 {"a locked one among them", {Photo(), Photo(true)}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Count and list are separate facts: the count covers the whole selection, the list holds
        // the facts of the layers on the current sheet. Here they agree; the last step makes them
        // differ.
        state.MultiSelectedCount = static_cast<int>(c.Selection.size());
        state.MultiSelection = c.Selection;
        const TAvailability a = ComputeAvailability(state);
        EXPECT_TRUE(Have(a.Enabled, {"ActionDelete"}, c.Delete));
        // The current layer decides the rest: locked, it is neither moved nor made transparent.
        EXPECT_TRUE(Have(a.Enabled, {"TransparencyWheel", "RotationWheel", "ActionShadow"}, false));
        // Joining and aligning stay available for two selected layers even when one of them, or
        // the current layer, is locked.
        EXPECT_TRUE(Have(a.Enabled, {"ActionJoinLayers", "ActionAlignLayers"}, true));
        EXPECT_TRUE(Have(a.Visible, {"ActionJoinLayers", "ActionAlignLayers"}, true));
    }
    // Layers of other sheets are skipped: a selection without a layer of this sheet holds nothing back.
    state.MultiSelectedCount = 1;
    // Count 1 with an empty list is a selection that lies entirely on another sheet. No listed
    // layer is locked, so delete is enabled.
    state.MultiSelection.clear();
    EXPECT_TRUE(Have(ComputeAvailability(state).Enabled, {"ActionDelete"}, true));
}

TEST(AvailabilityTest, ABackgroundPhotoBoxIsNeitherArrangedNorDuplicatedButStaysTransparent) {
    TAvailabilityState state;
    state.SheetFlags = 1;  // the background covers the bleed
    state.Layer = Photo();
    const TAvailability free = ComputeAvailability(state);
    // With auto, the braces give a std::initializer_list<const char*>, which is the parameter type
    // of Have, so the same names can be checked before and after the change.
    const auto arranged = {"ActionToFront", "ActionToBack", "ActionDuplicateLayer", "ActionShadow",
                           "LayerBoxAsBackgroundMnu"};
    // The same photo before it becomes a background. Only Background differs between the two
    // results, so the change in these five commands comes from it alone.
    EXPECT_TRUE(Have(free.Enabled, arranged, true));
    state.Layer->Background = true;
    const TAvailability background = ComputeAvailability(state);
    EXPECT_TRUE(Have(background.Enabled, arranged, false));
    EXPECT_TRUE(Have(background.Enabled,
                     {"TransparencyWheel", "RotationWheel", "BorderMnu", "TrimInBtn", "ActionEditLayer",
                      "ActionRotateImage90AC", "LayerBoxShadowMnu", "ActionDelete"},
                     true));
    // The mask item needs a mask and this photo has none yet; it is decided as false, not left out
    // as it is without a layer.
    EXPECT_TRUE(Have(background.Enabled, {"LayerBoxMaskMnu"}, false));
    // Visibility is decided separately from enabling: ActionShadow and LayerBoxAsBackgroundMnu are
    // disabled for a background but still shown.
    EXPECT_TRUE(
        Have(background.Visible, {"ActionEditLayer", "LayerBoxAsBackgroundMnu", "ActionShadow"}, true));
    EXPECT_TRUE(Have(background.Visible, {"ActionTransparent"}, false));
    // A mask with its flag bit 0 takes the shadow away.
    state.Layer->HasMask = true;
    state.Layer->MaskFlag0 = true;
    EXPECT_TRUE(Have(ComputeAvailability(state).Enabled, {"LayerBoxMaskMnu"}, true));
    EXPECT_TRUE(Have(ComputeAvailability(state).Enabled, {"LayerBoxShadowMnu"}, false));
}

TEST(AvailabilityTest, OrientationFollowsTheProductTheSheetAndTheCover) {
    // Each row lists the names it expects enabled; the rest of these six must be decided and
    // false. A sheet is offered the orientation it does not have, so a landscape one gets
    // ActionPortrait. Without product flag 0x1000, or on the cover, none of the six is enabled.
    const auto all = {"ActionPortrait", "PortraitBtn", "ActionLandscape",
                      "LandscapeMnu",   "Orientation", "RotateCanvasMnu"};
    struct {
        const char* What;
        int Flags;
        bool Cover;
        bool Landscape;
        // An initializer_list does not own its elements. The arrays behind these lists live as
        // long as the table, so a row must not be copied out and kept longer.
        std::initializer_list<const char*> Enabled;
    } cases[] = {
        {"landscape inner sheet",
         0x1000,
         false,
         true,
         {"ActionPortrait", "PortraitBtn", "Orientation", "RotateCanvasMnu"}},
        {"portrait inner sheet",
         0x1000,
         false,
         false,
         {"ActionLandscape", "LandscapeMnu", "Orientation", "RotateCanvasMnu"}},
        {"the cover", 0x1000, true, true, {}},
        {"a product without orientation", 0, false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TAvailabilityState state;
        state.ProductFlags = c.Flags;
        state.SheetIsCover = c.Cover;
        state.SheetLandscape = c.Landscape;
        const TAvailability a = ComputeAvailability(state);
        for (const char* name : all) {
            // The names are compared as strings because equal literals may have different
            // addresses; comparing the char pointers could miss a match.
            const bool expected = std::find_if(c.Enabled.begin(), c.Enabled.end(), [&](const char* AName) {
                                      return QString::fromLatin1(AName) == QString::fromLatin1(name);
                                  }) != c.Enabled.end();
            EXPECT_TRUE(Have(a.Enabled, {name}, expected));
        }
    }
}

TEST(AvailabilityTest, DesignerCommandsNeedEditModeAndProductFlags) {
    // How the columns depend on the inputs: ActionLayoutAssistant needs flag 0x8 alone,
    // ActionSaveLayoutAs and ActionLayoutAssistant2 need 0x8 and edit mode together, and
    // ActionShowLayerInfo needs edit mode alone. The last row sets 0x800 and 0x200 and gets the
    // page number and PDF commands without edit mode.
    struct {
        int EditMode;
        int Flags;
        bool SaveLayoutVisible, Assistant, Assistant2, LayerInfo, PageNumbers, Pdf;
    } cases[] = {{0, 0x8, false, true, false, false, false, false},
                 {1, 0x8, true, true, true, true, false, false},
                 {1, 0, false, false, false, true, false, false},
                 {0, 0x800 | 0x200, false, false, false, false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "EditMode " << c.EditMode << " flags " << c.Flags);
        TAvailabilityState state;
        state.EditMode = c.EditMode;
        state.ProductFlags = c.Flags;
        const TAvailability a = ComputeAvailability(state);
        // Some columns are looked up in Visible and others in Enabled; a name checked in the wrong
        // map would fail as not decided or test another rule.
        EXPECT_TRUE(Have(a.Visible, {"ActionSaveLayoutAs"}, c.SaveLayoutVisible));
        EXPECT_TRUE(Have(a.Enabled, {"ActionLayoutAssistant"}, c.Assistant));
        EXPECT_TRUE(Have(a.Enabled, {"ActionLayoutAssistant2"}, c.Assistant2));
        EXPECT_TRUE(Have(a.Visible, {"ActionShowLayerInfo"}, c.LayerInfo));
        EXPECT_TRUE(Have(a.Enabled, {"PageNumberAssistantMnu", "PageNumberStyle"}, c.PageNumbers));
        EXPECT_TRUE(Have(a.Visible, {"ProductInfoPDFMenu", "ProductInfoPDFButton"}, c.Pdf));
    }
}

TEST(AvailabilityTest, TheMoveToolLeavesALayerThatCannotMove) {
    TAvailabilityState state;
    state.CurrentTool = ctMoveLayer;
    state.Layer = Photo();
    EXPECT_EQ(ComputeAvailability(state).Tool, 0);
    state.Layer->Movable = false;
    EXPECT_EQ(ComputeAvailability(state).Tool, ctLayerSelection);
    state.CurrentTool = ctLayerSelection;
    // The layer still cannot move, but the selection tool is already active, so there is nothing
    // to switch and the result is 0 again.
    EXPECT_EQ(ComputeAvailability(state).Tool, 0);
}

TEST(AvailabilityTest, DealerFlagsDecideExportOrderingAndTheShopChoice) {
    // Export needs 0x40 and no dealer. Ordering needs 0x80 and a dealer number other than 0: 0x80
    // with dealer 0 gives nothing, with 12 it gives the order commands. The shop choice appears
    // only in the row that adds 0x1, and a dealer without flags enables nothing.
    struct {
        int Flags;
        int Dealer;
        bool Export, Order, Shop;
    } cases[] = {{0x40, 0, true, false, false},
                 {0x80, 0, false, false, false},
                 {0x80, 12, false, true, false},
                 {0x1 | 0x40 | 0x80, 12, true, true, true},
                 {0, 12, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.Flags << " dealer " << c.Dealer);
        const TAvailability a = ComputeFlagAvailability(c.Flags, c.Dealer);
        EXPECT_TRUE(Have(a.Enabled, {"ExportAlbumMnu1", "ExportAlbumMnu", "ExportAlbumBtn"}, c.Export));
        EXPECT_TRUE(Have(a.Enabled, {"OrderAlbumMnu", "OrderAlbumBtn"}, c.Order));
        EXPECT_TRUE(Have(a.Enabled, {"RequestDealerDataMnu"}, c.Shop));
    }
}

// Draws nothing and ignores what it is told: after SetZoom the zoom is still 100. It gives the
// model a canvas pointer that is not null, without which no command would be decided.
class TNullCanvas : public ISheetCanvas {
public:
    QWidget* Widget() override { return nullptr; }
    void SetSheet(TSheet*) override {}
    void SetCurrentLayer(TLayer*) override {}
    void Invalidate() override {}
    void Fit() override {}
    double Zoom() const override { return 100; }
    void SetZoom(double) override {}
};

// The snapshot of an open project: the current layer's kind and state, the selection of the current sheet
// only; and the result written onto the controls by name.
TEST(AvailabilityTest, TheSnapshotReadsTheProjectAndTheResultReachesTheControls) {
    // Declared first and so destroyed last: the folder is removed only after the model that opened
    // a file in it is gone.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("libro.Qrv"));
    {
        // The block ends the life of the writing storage before the model opens the same file, so
        // the test reads what was saved and not objects still in memory.
        TCustomAlbumStorage store(name);
        TAlbum* album = store.Album();
        for (int i = 0; i < 2; ++i) {
            TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
            album->Sheets()->Add(sheet);
            // Wider than high, 2000 by 1000, which is why SheetLandscape is expected below.
            sheet->SetWidth(2000);
            sheet->SetHeight(1000);
            TFrameBox* box = TAlbumObject::Create<TFrameBox>(&store);
            sheet->Layers()->Add(box);
            box->SetBoundRect(TRect(0, 0, 100, 100));
            // Only the photo box of the second sheet is locked. On both sheets index 0 is the
            // photo box and index 1 the text box.
            box->SetLocked(i == 1);
            TRTFBox* text = TAlbumObject::Create<TRTFBox>(&store);
            sheet->Layers()->Add(text);
            text->SetBoundRect(TRect(200, 0, 300, 100));
        }
        store.Save();
    }
    // Declared before the model, which keeps its address, so the canvas outlives it.
    TNullCanvas canvas;
    TMainModel model;
    model.Canvas = &canvas;
    // The model takes over the storage. The test stops here on failure because the layers fetched
    // next would not exist.
    ASSERT_TRUE(model.SetProject(std::make_unique<TCustomAlbumStorage>(name)));
    TLayerList* layers = model.Layers();
    model.SetLayer(layers->Get(0));
    TLayer* lockedElsewhere = model.Sheets()->Get(1)->Layers()->Get(0);
    // The selection mixes the text box of the current sheet with the locked photo box of the other
    // one; the clipboard list holds the current photo box.
    const TAvailabilityState state = TakeAvailabilityState(model, nullptr, {layers->Get(1), lockedElsewhere},
                                                           {layers->Get(0)}, false, ctLayerSelection);
    ASSERT_TRUE(state.Layer.has_value());
    EXPECT_EQ(state.Layer->Kind, TLayerFacts::lkFrameBox);
    // The box was saved without a picture, so it counts as empty.
    EXPECT_TRUE(state.Layer->Empty);
    EXPECT_TRUE(state.SheetLandscape);
    EXPECT_EQ(state.SheetLayerCount, 2);
    // Both selected layers are counted, but only the one on the current sheet is described, the
    // text box checked below.
    EXPECT_EQ(state.MultiSelectedCount, 2);
    ASSERT_EQ(state.MultiSelection.size(), 1u);
    EXPECT_EQ(state.MultiSelection[0].Kind, TLayerFacts::lkRTFBox);
    EXPECT_EQ(state.Clipboard, std::vector<TLayerFacts::TKind>{TLayerFacts::lkFrameBox});
    const TAvailability a = ComputeAvailability(state);
    // The locked photo box of the other sheet does not hold back the delete.
    EXPECT_TRUE(Have(a.Enabled, {"ActionDelete", "ActionPasteEx", "ActionSaveLayoutAs"}, true));
    // An empty photo box: no photo commands.
    EXPECT_TRUE(Have(a.Enabled, {"ActionEditLayer", "BorderMnu", "FrameBoxSetAspectRatioOptimalMnu"}, false));

    QWidget window;
    window.setObjectName(QStringLiteral("mainView"));
    auto* del = new QAction(&window);
    del->setObjectName(QStringLiteral("ActionDelete"));
    // Each control starts in the opposite of its expected state: this action disabled, the widget
    // enabled by Qt's default, the edit action hidden. An ApplyAvailability that did nothing would
    // fail all three checks.
    del->setEnabled(false);
    auto* border = new QWidget(&window);
    border->setObjectName(QStringLiteral("BorderMnu"));
    auto* edit = new QAction(&window);
    edit->setObjectName(QStringLiteral("ActionEditLayer"));
    edit->setVisible(false);
    // The window holds three of the many names decided, so names without a control have to be
    // passed over. Actions and widgets are both reached through their object names.
    ApplyAvailability(&window, a);
    EXPECT_TRUE(del->isEnabled());
    // Enabled is checked and not visible: the window is never shown, so isVisible would be false
    // for this child widget in any case.
    EXPECT_FALSE(border->isEnabled());
    EXPECT_TRUE(edit->isVisible());
    // Closes the project while the canvas and the temporary folder still exist.
    model.ReleaseProject();
}

}  // namespace
}  // namespace brv
