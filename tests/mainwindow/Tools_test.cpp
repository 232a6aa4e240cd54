// The main window's editing tools: what each tool does to the canvas, the actions and the palette's
// buttons; the new text box as one undo point; the transparency steps; and the command states taken from a
// real window with a multi-selection, a layer clipboard and a locked background.
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "dialogs/EditTextBox.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.View.h"
#include "skin/InfoDialogs.h"
#include "skin/SkinForm.h"
#include "view/Album.View.h"

#include <QAction>
#include <QTemporaryDir>
#include <QToolButton>

#include <QDial>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brv {
namespace {

uint16_t Modes(std::initializer_list<TAlbumViewMouseInteractItems> AItems) {
    uint16_t modes = 0;
    for (TAlbumViewMouseInteractItems item : AItems) {
        modes |= MouseInteractBit(item);
    }
    return modes;
}

// A project of two sheets 2000 x 1000. The first has a small first page (100,50 - 900,450) apart from its
// second page, a photo box, a text box and a photo box that cannot be moved; the second, whose background
// runs to the bleed, has a locked background photo box and a free photo box.
class ToolsTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TmainView> Window;
    TAlbumViewer* Viewer = nullptr;

    void SetUp() override {
        const QString name = Dir.filePath(QStringLiteral("libro.Qrv"));
        {
            TCustomAlbumStorage store(name);
            TAlbum* album = store.Album();
            for (int s = 0; s < 2; ++s) {
                TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
                album->Sheets()->Add(sheet);
                sheet->SetWidth(2000);
                sheet->SetHeight(1000);
                const TRect pages[] = {s == 0 ? TRect(100, 50, 900, 450) : TRect(0, 0, 1000, 1000),
                                       TRect(1000, 0, 2000, 1000)};
                for (const TRect& bounds : pages) {
                    TPage* page = TAlbumObject::Create<TPage>(&store);
                    sheet->Pages()->Add(page);
                    page->SetBoundRect(bounds);
                }
                auto add = [&](TLayer* ALayer, const TRect& ABounds) {
                    sheet->Layers()->Add(ALayer);
                    ALayer->SetBoundRect(ABounds);
                };
                if (s == 0) {
                    add(TAlbumObject::Create<TFrameBox>(&store), TRect(200, 100, 400, 300));
                    add(TAlbumObject::Create<TRTFBox>(&store), TRect(1200, 100, 1500, 300));
                    auto* fixed = TAlbumObject::Create<TFrameBox>(&store);
                    add(fixed, TRect(1200, 500, 1500, 800));
                    fixed->SetMovable(false);
                } else {
                    sheet->SetFlags(sfBleedBackground);
                    auto* background = TAlbumObject::Create<TFrameBox>(&store);
                    add(background, TRect(0, 0, 2000, 1000));
                    background->SetBackground(true);
                    background->SetLocked(true);
                    add(TAlbumObject::Create<TFrameBox>(&store), TRect(200, 100, 400, 300));
                }
            }
            store.Save();
        }
        Window = std::make_unique<TmainView>();
        ASSERT_TRUE(Window->SetProject(std::make_unique<TCustomAlbumStorage>(name)));
        Viewer = qobject_cast<TAlbumViewer*>(Window->Canvas()->Widget());
        ASSERT_NE(Viewer, nullptr);
    }
    void TearDown() override { Window.reset(); }

    TMainModel& Model() { return Window->Model(); }
    TLayer* Layer(int AIndex) { return Model().Layers()->Get(AIndex); }
    QAction* Action(const char* AName) { return Window->FindAction(QLatin1String(AName)); }
    // The tool actions that are checked.
    std::vector<std::string> CheckedTools() {
        std::vector<std::string> checked;
        for (const char* name : {"ActionLayerSelection", "ActionMoveTrim", "ActionFreeImageRotation",
                                 "ActionColorCorrection", "ActionMoveLayer", "ActionBorderTool"}) {
            if (Action(name)->isChecked()) {
                checked.push_back(name);
            }
        }
        return checked;
    }
};

TEST_F(ToolsTest, EachToolSetsTheCanvasTheActionsAndThePalette) {
    // The palette's buttons and the border panel as the skin makes them.
    std::map<QString, QToolButton*> buttons;
    for (const char* name : {"LayerSelectionBtn", "MoveTrimBtn", "FreeImageRotationBtn", "MoveLayerBtn",
                             "MoveCanvasBtn"}) {
        auto* button = new QToolButton(Window.get());
        button->setObjectName(QLatin1String(name));
        button->setCheckable(true);
        buttons[QLatin1String(name)] = button;
    }
    auto* border = new QWidget(Window.get());
    border->setObjectName(QStringLiteral("BorderColorOptionsPanel"));

    // A new project starts with the layer-selection tool.
    EXPECT_EQ(Window->CurrentTool(), ctLayerSelection);
    EXPECT_EQ(Viewer->MouseInteract(), Modes({miSelectLayer}));
    // The free rotation is offered for a photo box.
    Model().SetLayer(Layer(0));

    struct {
        int Tool;
        const char* Action;  // nullptr: set directly
        uint16_t Modes;
        bool Grips;
        const char* Button;  // pressed, or nullptr for none
        bool BorderPanel;
    } cases[] = {
        {ctMoveTrim, "ActionMoveTrim", Modes({miSelectLayer, miMoveTrim}), true, "MoveTrimBtn", false},
        {ctFreeImageRotation, "ActionFreeImageRotation", Modes({miSelectLayer, miRotateFrame}), true,
         "FreeImageRotationBtn", false},
        {ctColorCorrection, "ActionColorCorrection", Modes({miSelectLayer}), true, nullptr, false},
        {ctMoveLayer, "ActionMoveLayer", Modes({miSelectLayer, miMoveLayer}), true, "MoveLayerBtn", false},
        {ctMoveCanvas, nullptr, Modes({miScroll}), false, "MoveCanvasBtn", false},
        {ctBorder, "ActionBorderTool", Modes({miSelectLayer}), true, nullptr, true},
        {ctLayerSelection, "ActionLayerSelection", Modes({miSelectLayer}), true, "LayerSelectionBtn", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tool);
        if (c.Action) {
            Action(c.Action)->trigger();
        } else {
            Window->SetCurrentTool(c.Tool);
        }
        EXPECT_EQ(Window->CurrentTool(), c.Tool);
        EXPECT_EQ(Viewer->MouseInteract(), c.Modes);
        EXPECT_EQ(Viewer->ShowTransformControls(), c.Grips);
        EXPECT_EQ(CheckedTools(), c.Action ? std::vector<std::string>{c.Action} : std::vector<std::string>());
        for (const auto& [name, button] : buttons) {
            EXPECT_EQ(button->isChecked(), c.Button != nullptr && name == QLatin1String(c.Button)) << name.toStdString();
        }
        EXPECT_EQ(!border->isHidden(), c.BorderPanel);
    }

    // Setting the current tool again leaves the canvas as it is; so does triggering its checked action.
    Window->SetCurrentTool(ctMoveTrim);
    Viewer->SetMouseInteract(Modes({miScroll}));
    Window->SetCurrentTool(ctMoveTrim);
    Action("ActionMoveTrim")->trigger();
    EXPECT_EQ(Viewer->MouseInteract(), Modes({miScroll}));
    EXPECT_EQ(CheckedTools(), std::vector<std::string>{"ActionMoveTrim"});
    // Numbers that are no tool change nothing.
    Window->SetCurrentTool(0);
    Window->SetCurrentTool(8);
    EXPECT_EQ(Window->CurrentTool(), ctMoveTrim);
}

TEST_F(ToolsTest, TheMoveToolAndALayerThatCannotMove) {
    TLayer* fixed = Layer(2);
    ASSERT_FALSE(fixed->Movable());
    // Choosing the tool lets go of such a layer.
    Model().SetLayer(fixed);
    Action("ActionMoveLayer")->trigger();
    EXPECT_EQ(Window->CurrentTool(), ctMoveLayer);
    EXPECT_EQ(Model().Layer(), nullptr);
    // A movable layer keeps the tool; picking the fixed one goes back to the layer selection.
    Model().SetLayer(Layer(0));
    EXPECT_EQ(Window->CurrentTool(), ctMoveLayer);
    Model().SetLayer(fixed);
    EXPECT_EQ(Window->CurrentTool(), ctLayerSelection);
    EXPECT_EQ(Model().Layer(), fixed);
    EXPECT_EQ(Viewer->MouseInteract(), Modes({miSelectLayer}));
    EXPECT_EQ(CheckedTools(), std::vector<std::string>{"ActionLayerSelection"});
}

TEST_F(ToolsTest, ANewTextBoxIsCutToTheFirstAreaOpensTheEditorAndIsUndoneInOneStep) {
    const int before = Model().Layers()->Count();
    ASSERT_FALSE(Model().CanUndo());
    int editors = 0;
    {
        TScriptedDialogs dialogs([&](QDialog& ADialog) {
            editors += dynamic_cast<TEditTextBoxDlg*>(&ADialog) != nullptr;
            return int(mrCancel);
        });
        Action("ActionNewRTFBox")->trigger();
    }
    EXPECT_EQ(editors, 1) << "the text editor opens on the new box";
    ASSERT_EQ(Model().Layers()->Count(), before + 1);
    auto* box = dynamic_cast<TRTFBox*>(Layer(before));
    ASSERT_NE(box, nullptr);
    // 600 x 800 at the area's top-left corner (100, 50), cut to the area's bottom (450).
    EXPECT_EQ(box->BoundRect(), TRect(100, 50, 700, 450));
    EXPECT_EQ(Model().Layer(), box);
    EXPECT_EQ(Window->CurrentTool(), ctMoveLayer);
    EXPECT_TRUE(Action("ActionMoveLayer")->isChecked());
    ASSERT_TRUE(Model().CanUndo());
    Action("ActionUndo")->trigger();
    EXPECT_EQ(Model().Layers()->Count(), before);
    EXPECT_FALSE(Model().CanUndo());
    EXPECT_EQ(Model().Layer(), nullptr);
}

TEST_F(ToolsTest, TransparencyStepsStayWithinTheirLimits) {
    TLayer* photo = Layer(0);
    // Without a current layer the steps do nothing.
    Action("ActionTransparencyMinus")->trigger();
    EXPECT_EQ(photo->Transparency(), 255);
    Model().SetLayer(photo);
    struct {
        const char* What;
        std::function<void()> Step;
        int Expected;
    } steps[] = {
        {"plus at opaque", [&] { Action("ActionTransparencyPlus")->trigger(); }, 255},
        {"minus", [&] { Action("ActionTransparencyMinus")->trigger(); }, 245},
        {"plus", [&] { Action("ActionTransparencyPlus")->trigger(); }, 255},
        {"below 0", [&] { Window->SetLayerTransparency(-10); }, 0},
        {"minus at clear", [&] { Action("ActionTransparencyMinus")->trigger(); }, 0},
        {"plus from clear", [&] { Action("ActionTransparencyPlus")->trigger(); }, 10},
        {"above 255", [&] { Window->SetLayerTransparency(300); }, 255},
    };
    for (const auto& s : steps) {
        s.Step();
        EXPECT_EQ(photo->Transparency(), s.Expected) << s.What;
    }
}

TEST_F(ToolsTest, TheMoveCanvasButtonAndTheTransparencyWheelReachTheirCommands) {
    Window->Control<QToolButton>(QStringLiteral("MoveCanvasBtn"))->click();
    EXPECT_EQ(Window->CurrentTool(), ctMoveCanvas);
    EXPECT_EQ(Viewer->MouseInteract(), Modes({miScroll}));

    auto* wheel = Window->Control<QDial>(QStringLiteral("TransparencyWheel"));
    ASSERT_NE(wheel, nullptr);
    TLayer* photo = Layer(0);
    Model().SetLayer(photo);
    wheel->setValue(120);
    EXPECT_EQ(photo->Transparency(), 120);
    // Without a current layer the wheel changes no layer.
    Model().SetLayer(nullptr);
    wheel->setValue(30);
    EXPECT_EQ(photo->Transparency(), 120);
}

TEST_F(ToolsTest, ThePhotoZoomStepsNeedAPhotoBoxAndTheInfoIsModal) {
    auto* frame = dynamic_cast<TFrameBox*>(Layer(0));
    ASSERT_NE(frame, nullptr);
    const TRect trim = frame->Trim();
    // The text box takes no zoom step.
    Model().SetLayer(Layer(1));
    Action("ActionTrimIn")->trigger();
    EXPECT_EQ(frame->Trim(), trim);
    int shown = 0;
    TScriptedDialogs dialogs([&](QDialog& ADialog) {
        shown += dynamic_cast<TTrimInfoDlg*>(&ADialog) != nullptr;
        return int(mrOk);
    });
    Action("ActionInfo")->trigger();
    EXPECT_EQ(shown, 1);
}

// The command states as the window's rules decide them from the window itself: its canvas's
// multi-selection, its layer clipboard and the lock of the sheet's background. (A command that is not part
// of the program yet shows disabled whatever its rule says.)
TEST_F(ToolsTest, TheCommandStatesFollowTheSelectionTheClipboardAndTheBackgroundLock) {
    auto enabled = [&](const char* AName) {
        const TAvailability rules = Window->CommandRules();
        const auto it = rules.Enabled.find(QLatin1String(AName));
        EXPECT_NE(it, rules.Enabled.end()) << AName;
        return it != rules.Enabled.end() && it->second;
    };
    TSheet* first = Model().Sheet();
    TSheet* second = Model().Sheets()->Get(1);
    TLayer* photo = first->Layers()->Get(0);
    TLayer* text = first->Layers()->Get(1);
    TLayer* background = second->Layers()->Get(0);
    TLayer* freePhoto = second->Layers()->Get(1);

    struct {
        const char* What;
        TSheet* Sheet;
        TLayer* Current;
        std::vector<TLayer*> Selection;
        std::vector<TLayer*> Clipboard;
        std::map<const char*, bool> States;
    } cases[] = {
        {"nothing picked, nothing copied",
         first,
         nullptr,
         {},
         {},
         {{"ActionLayerCopy", false},
          {"ActionLayerPaste", false},
          {"ActionDelete", false},
          {"EditBackGroundBtn", true},
          {"ImageAsBackgroundMnu", true},
          {"EditBackgroundMnu", false}}},
        {"two layers picked, a photo box copied",
         first,
         photo,
         {photo, text},
         {photo},
         {{"ActionLayerCopy", true},
          {"ActionLayerCut", true},
          {"ActionLayerPaste", true},
          {"ActionPasteEx", true},
          {"ActionJoinLayers", true},
          {"ActionAlignLayers", true},
          {"ActionDelete", true}}},
        {"a text box copied: no special paste",
         first,
         photo,
         {photo},
         {text},
         {{"ActionLayerPaste", true}, {"ActionPasteEx", false}, {"ActionJoinLayers", false}}},
        {"no current layer, one picked",
         first,
         nullptr,
         {text},
         {},
         {{"ActionLayerCopy", true}, {"ActionLayerPaste", false}, {"ActionDelete", true}}},
        {"the locked background among the picked layers",
         second,
         freePhoto,
         {freePhoto, background},
         {photo},
         {{"ActionDelete", false},
          {"ActionLayerPaste", true},
          {"ActionPasteEx", true},
          {"EditBackGroundBtn", false},
          {"ImageAsBackgroundMnu", false},
          {"EditBackgroundMnu", true}}},
        {"the free photo alone on the sheet with the locked background",
         second,
         freePhoto,
         {},
         {},
         {{"ActionDelete", true}, {"EditBackGroundBtn", false}, {"ImageAsBackgroundMnu", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Model().SetSheet(c.Sheet);
        Model().SetLayer(c.Current);
        Viewer->MultiSelectedLayers() = c.Selection;
        Model().SetClipboard(c.Clipboard);
        Window->SetControlsVisibility();
        EXPECT_EQ(Model().BackgroundLocked(), c.Sheet == second);
        for (const auto& [name, state] : c.States) {
            EXPECT_EQ(enabled(name), state) << name;
        }
    }

    // A copied layer that leaves the album leaves the clipboard, and paste goes with it.
    Model().SetSheet(first);
    Model().SetClipboard({photo, text});
    Model().DeleteLayer(photo);
    EXPECT_EQ(Model().Clipboard(), std::vector<TLayer*>{text});
    EXPECT_EQ(Model().ClipboardIds().size(), 1u);
    // During an edit the entry is kept (no longer found) until the edit is over.
    Model().Edit([&] {
        Model().DeleteLayer(text);
        EXPECT_TRUE(Model().Clipboard().empty());
        EXPECT_EQ(Model().ClipboardIds().size(), 1u);
    });
    EXPECT_TRUE(Model().ClipboardIds().empty());
    EXPECT_FALSE(enabled("ActionLayerPaste"));
}

// One undo point for the layers picked together, or for the current layer alone; the bounds of the pick.
TEST_F(ToolsTest, TheSelectedLayersAreProcessedAsOneUndoPoint) {
    TLayer* photo = Layer(0);
    TLayer* text = Layer(1);
    TLayer* elsewhere = Model().Sheets()->Get(1)->Layers()->Get(1);
    Model().SetLayer(photo);
    Viewer->MultiSelectedLayers() = {text, elsewhere, photo};
    EXPECT_EQ(Model().GetSelectionBounds(), TRect(200, 100, 1500, 300));
    std::vector<TLayer*> visited;
    Model().ProcessSelectedLayers([&](TLayer* ALayer) {
        visited.push_back(ALayer);
        ALayer->SetTransparency(100);
    });
    EXPECT_EQ(visited, (std::vector<TLayer*>{text, photo}));
    Action("ActionUndo")->trigger();
    EXPECT_FALSE(Model().CanUndo());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Layer(i)->Transparency(), 255) << i;
    }

    // Without a pick the current layer, or none.
    Viewer->MultiSelectedLayers().clear();
    Model().SetLayer(Layer(1));
    EXPECT_EQ(Model().GetSelectionBounds(), TRect(1200, 100, 1500, 300));
    visited.clear();
    Model().ProcessSelectedLayers([&](TLayer* ALayer) { visited.push_back(ALayer); });
    EXPECT_EQ(visited, std::vector<TLayer*>{Layer(1)});
    Model().SetLayer(nullptr);
    EXPECT_TRUE(Model().GetSelectionBounds().IsEmpty());
    visited.clear();
    Model().ProcessSelectedLayers([&](TLayer* ALayer) { visited.push_back(ALayer); });
    EXPECT_EQ(visited, std::vector<TLayer*>{nullptr});
}

}  // namespace
}  // namespace brv
