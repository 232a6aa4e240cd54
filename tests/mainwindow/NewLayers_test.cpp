// labels: newlayers
// New layers made from the main window: where an empty box goes, its kind and flags, and the box as one
// undo point that redoes to the same result.
#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.View.Layers.h"
#include "mainwindow/main.View.h"

#include <QAction>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace brv {
namespace {

TEST(NewEmptyBoxRect, IsA4To3BoxOfAFifthCentredInTheArea) {
    const struct {
        TRect Area;
        TRect Expected;
    } cases[] = {
        // 400 x 300: 80 wide, 60 high, both within a fifth.
        {TRect(0, 0, 400, 300), TRect(160, 120, 240, 180)},
        // 267 x 200: Round(53.4) = 53 wide, Round(39.75) = 40 high.
        {TRect(0, 0, 267, 200), TRect(107, 80, 160, 120)},
        // A wide area: the height limit Round(20) wins, the width follows as Round(26.67) = 27.
        {TRect(0, 0, 400, 100), TRect(186, 40, 213, 60)},
        // An area away from the origin: 800 x 400 gives 107 x 80 centred on (500, 250).
        {TRect(100, 50, 900, 450), TRect(446, 210, 553, 290)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NewEmptyBoxRect(c.Area), c.Expected) << c.Area.Right << "x" << c.Area.Bottom;
    }
}

// A project of one sheet 2000 x 1000 whose first page is (100,50 - 900,450) and second (1000,0 - 2000,1000).
class NewLayersTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TmainView> Window;

    void SetUp() override {
        const QString name = Dir.filePath(QStringLiteral("libro.Qrv"));
        {
            TCustomAlbumStorage store(name);
            TAlbum* album = store.Album();
            TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
            album->Sheets()->Add(sheet);
            sheet->SetWidth(2000);
            sheet->SetHeight(1000);
            for (const TRect& bounds : {TRect(100, 50, 900, 450), TRect(1000, 0, 2000, 1000)}) {
                TPage* page = TAlbumObject::Create<TPage>(&store);
                sheet->Pages()->Add(page);
                page->SetBoundRect(bounds);
            }
            store.Save();
        }
        Window = std::make_unique<TmainView>();
        ASSERT_TRUE(Window->SetProject(std::make_unique<TCustomAlbumStorage>(name)));
    }
    void TearDown() override { Window.reset(); }

    TMainModel& Model() { return Window->Model(); }
    QAction* Action(const char* AName) { return Window->FindAction(QLatin1String(AName)); }
};

TEST_F(NewLayersTest, EachCommandAddsItsEmptyBoxAsOneUndoPoint) {
    const struct {
        const char* Command;
        std::function<bool(TLayer*)> IsKind;
        bool DesignerOnly = false;
    } cases[] = {
        {"ActionNewImageBox", [](TLayer* L) { return dynamic_cast<TFrameBox*>(L) != nullptr; }},
        {"NewImageBoxMnu", [](TLayer* L) { return dynamic_cast<TFrameBox*>(L) != nullptr; }},
        {"NewBrushBoxMnu", [](TLayer* L) { return dynamic_cast<TBrushBox*>(L) != nullptr; }, true},
        {"NewBarcodeBoxMnu", [](TLayer* L) { return dynamic_cast<TBarCodeBox*>(L) != nullptr; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command);
        Window->SetCurrentTool(ctLayerSelection);
        const int before = Model().Layers()->Count();
        // The brush and barcode items show only in the designer's mode; here they are shown and enabled by
        // hand.
        if (c.DesignerOnly) {
            Action(c.Command)->setVisible(true);
            Action(c.Command)->setEnabled(true);
        }
        ASSERT_TRUE(Action(c.Command)->isEnabled());
        Action(c.Command)->trigger();
        ASSERT_EQ(Model().Layers()->Count(), before + 1);
        TLayer* box = Model().Layers()->Get(before);
        EXPECT_TRUE(c.IsKind(box));
        EXPECT_EQ(box->BoundRect(), TRect(446, 210, 553, 290));
        EXPECT_EQ(box->Flags(), TLayerFlags(61));
        EXPECT_EQ(Model().Layer(), box);
        EXPECT_EQ(Window->CurrentTool(), ctMoveLayer);

        Action("ActionUndo")->trigger();
        EXPECT_EQ(Model().Layers()->Count(), before);
        Action("ActionRedro")->trigger();
        ASSERT_EQ(Model().Layers()->Count(), before + 1);
        box = Model().Layers()->Get(before);
        EXPECT_TRUE(c.IsKind(box));
        EXPECT_EQ(box->BoundRect(), TRect(446, 210, 553, 290));
        EXPECT_EQ(box->Flags(), TLayerFlags(61));
    }
}

}  // namespace
}  // namespace brv
