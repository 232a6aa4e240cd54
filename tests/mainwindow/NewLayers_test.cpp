// labels: newlayers
// New layers made from the main window: where an empty box, a photo box, a masked box and an image box go,
// their kinds and flags, copies of layers, the aspect ratios of photo boxes, and each new layer as one undo
// point that redoes to the same result.
#include "LayerFixture.h"
#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.ProductMaskBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "calendar/Album.Layers.Calendar.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.LayerCommands.h"
#include "mainwindow/main.View.Layers.h"
#include "mainwindow/main.View.h"

#include <QAction>
#include <QDir>
#include <QFile>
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
        Window = OpenSheetsWindow(Dir.path(), 1, 0);
        ASSERT_NE(Window->Model().Project(), nullptr);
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

TEST(NewPhotoBoxRect, FitsThePhotoIntoA50mmSquareKeptInTheArea) {
    const TRect leftPage(100, 50, 900, 450);
    const TRect wholeLeft(0, 0, 1000, 1000);
    const TRect rightPage(1000, 0, 2000, 1000);
    const struct {
        int W, H, Rotation;
        TPoint Centre;
        TRect Area;
        TRect Expected;
    } cases[] = {
        // 50 mm at 254 ppi is 500 pixels: a 4:3 photo gives 500 x 375, centred on the point.
        {4000, 3000, 0, {500, 250}, leftPage, TRect(250, 63, 750, 438)},
        // Turned by 90 it is 375 x 500.
        {4000, 3000, 90, {1500, 500}, rightPage, TRect(1313, 250, 1688, 750)},
        {4000, 3000, 270, {1500, 500}, rightPage, TRect(1313, 250, 1688, 750)},
        // Within 3 mm (30 pixels) of the sheet's left edge: flush with the area's left edge.
        {4000, 3000, 0, {270, 500}, wholeLeft, TRect(0, 313, 500, 688)},
        // Reaching within 3 mm of the sheet's right edge: flush with the area's right edge.
        {4000, 3000, 0, {1740, 500}, rightPage, TRect(1500, 313, 2000, 688)},
        // Starting left of the area: flush with it.
        {4000, 3000, 0, {300, 250}, leftPage, TRect(100, 63, 600, 438)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NewPhotoBoxRect(c.W, c.H, c.Rotation, c.Centre, c.Area, 2000, 1000, 254), c.Expected)
            << c.W << "x" << c.H << " at " << c.Centre.X << "," << c.Centre.Y << " turned " << c.Rotation;
    }
    // A photo without pixels is a failure, never a division by zero.
    EXPECT_THROW(NewPhotoBoxRect(0, 3000, 0, {500, 250}, leftPage, 2000, 1000, 254), Exception);
    EXPECT_THROW(NewPhotoBoxRect(4000, 0, 0, {500, 250}, leftPage, 2000, 1000, 254), Exception);
}

TEST(NewMaskedBoxRect, PrintsTheMaskAtItsResolutionWithinHalfTheArea) {
    const TRect area(100, 50, 900, 450);
    const struct {
        int W, H, Dpi;
        TRect Expected;
    } cases[] = {
        // 1000 pixels at 254 dpi would be 1000 wide: half the area's width (400) limits it, 200 high.
        {1000, 500, 254, TRect(300, 150, 700, 350)},
        // No resolution in the file counts as 254 dpi.
        {1000, 500, 0, TRect(300, 150, 700, 350)},
        // 300 x 600 at 127 dpi: 400 wide by the width limit, 800 high is over half the height (200): 100 x
        // 200.
        {300, 600, 127, TRect(450, 150, 550, 350)},
        // Small enough: 100 x 50 pixels at 127 dpi print as 200 x 100.
        {100, 50, 127, TRect(400, 200, 600, 300)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NewMaskedBoxRect(c.W, c.H, c.Dpi, area, 2000, 1000, 254), c.Expected) << c.W << "x" << c.H;
    }
    EXPECT_THROW(NewMaskedBoxRect(0, 50, 254, area, 2000, 1000, 254), Exception);
}

TEST(AspectRatioBounds, KeepsTheLargerSideAndTheCentre) {
    const struct {
        TRect Bounds;
        int Rotation;
        double A, B;
        TRect Expected;
        int Width, Height;
    } cases[] = {
        // 2:3 on a 400 x 300 box: 400 high, Round(266.67) = 267 wide.
        {TRect(0, 0, 400, 300), 0, 2, 3, TRect(66, -50, 333, 350), 267, 400},
        // 9:16 on a portrait box.
        {TRect(0, 0, 300, 400), 0, 9, 16, TRect(37, 0, 262, 400), 225, 400},
        // 16:9 on a box turned by 90: the unturned box is 400 x 225, its bounds 225 x 400.
        {TRect(0, 0, 300, 400), 90, 16, 9, TRect(37, 0, 262, 400), 400, 225},
        // 4:3 on a square box.
        {TRect(0, 0, 400, 400), 0, 4, 3, TRect(0, 50, 400, 350), 400, 300},
    };
    for (const auto& c : cases) {
        int width = 0;
        int height = 0;
        EXPECT_EQ(AspectRatioBounds(c.Bounds, c.Rotation, c.A, c.B, width, height), c.Expected)
            << c.A << ":" << c.B << " turned " << c.Rotation;
        EXPECT_EQ(width, c.Width);
        EXPECT_EQ(height, c.Height);
    }
    int width = 0;
    int height = 0;
    EXPECT_THROW(AspectRatioBounds(TRect(0, 0, 400, 300), 0, 0, 3, width, height), Exception);
}

using NewLayerCommandsTest = LayerWindowTest;

TEST_F(NewLayerCommandsTest, APhotoFileMakesAPhotoBoxAsOneUndoPoint) {
    const QString photo = Photo(QStringLiteral("foto.png"), 400, 300);
    const int before = Layers().Count();
    TFrameBox* box = Window->NewFrameBoxFromFile({500, 250}, photo, 0);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(Layers().Count(), before + 1);
    EXPECT_EQ(Layers()[before], box);
    EXPECT_EQ(box->BoundRect(), TRect(250, 63, 750, 438));
    EXPECT_EQ(box->Flags(), TLayerFlags(60));
    EXPECT_NE(box->Frame(), nullptr);
    EXPECT_EQ(Model().Layer(), box);
    EXPECT_EQ(Window->CurrentTool(), ctMoveLayer);

    Trigger("ActionUndo");
    EXPECT_EQ(Layers().Count(), before);
    Trigger("ActionRedro");
    ASSERT_EQ(Layers().Count(), before + 1);
    EXPECT_EQ(Layers()[before]->BoundRect(), TRect(250, 63, 750, 438));
}

TEST_F(NewLayerCommandsTest, AFileThatIsNoPhotoLeavesTheSheetAsItWas) {
    const QString text = Dir.filePath(QStringLiteral("nota.jpg"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no es una foto");
    }
    const QString folder = Dir.filePath(QStringLiteral("carpeta.jpg"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : {text, folder, Dir.filePath(QStringLiteral("falta.jpg"))}) {
        SCOPED_TRACE(name.toStdString());
        const int before = Layers().Count();
        try {
            Window->NewFrameBoxFromFile({500, 250}, name, 0);
            ADD_FAILURE() << "no error";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), QStringLiteral("Can't load image from file ") + name);
        }
        EXPECT_EQ(Layers().Count(), before);
        EXPECT_EQ(Model().LockCount(), 0);
    }
    EXPECT_EQ(Window->NewImageBoxFromFile(text, {500, 250}), nullptr);
}

TEST_F(NewLayerCommandsTest, AnImageFileMakesAnImageBoxOfItsSize) {
    const QString picture = Photo(QStringLiteral("adorno.png"), 120, 80);
    TImageBox* box = Window->NewImageBoxFromFile(picture, {500, 250});
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->BoundRect(), TRect(440, 210, 560, 290));
    EXPECT_EQ(box->Name(), picture);
    EXPECT_FALSE(box->InvalidContent());
    EXPECT_EQ(Model().Layer(), box);
}

TEST_F(NewLayerCommandsTest, DuplicatesGoFiveMillimetresAwayOnTheSameSheetOnly) {
    Trigger("ActionNewImageBox");
    TLayer* original = Model().Layer();
    ASSERT_NE(original, nullptr);
    const TRect bounds = original->BoundRect();
    // At full size 5 mm is more than the least step a copy makes on the screen.
    Window->Canvas()->SetZoom(100);
    Trigger("ActionDuplicateLayer");
    TLayer* copy = Model().Layer();
    ASSERT_NE(copy, original);
    EXPECT_NE(dynamic_cast<TFrameBox*>(copy), nullptr);
    EXPECT_EQ(copy->BoundRect(),
              TRect(bounds.Left + 50, bounds.Top + 50, bounds.Right + 50, bounds.Bottom + 50));
    EXPECT_EQ(Window->CurrentTool(), ctMoveLayer);

    // Onto the second sheet: the same place.
    Model().SetSheet((*Model().Sheets())[1]);
    TLayer* pasted = Window->DuplicateLayer(original);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->BoundRect(), bounds);
    EXPECT_EQ(Model().Sheet()->Layers()->IndexOf(pasted), Model().Sheet()->Layers()->Count() - 1);

    // A locked layer is not copied.
    pasted->SetLocked(true);
    EXPECT_EQ(Window->DuplicateLayer(pasted), nullptr);
}

TEST_F(NewLayerCommandsTest, ABackgroundFromAnotherSheetReplacesAnUnlockedOne) {
    TSheet* first = (*Model().Sheets())[0];
    TSheet* second = (*Model().Sheets())[1];
    auto background = [&](TSheet* ASheet, TRect ABounds) {
        TLayer* layer = nullptr;
        Model().SetSheet(ASheet);
        Model().Edit([&] {
            layer = TAlbumObject::Create<TFrameBox>(Model().Project());
            ASheet->Layers()->Add(layer);
            layer->SetBoundRect(ABounds);
            layer->SetBackground(true);
        });
        return layer;
    };
    TLayer* theirs = background(first, TRect(0, 0, 2000, 1000));
    TLayer* ours = background(second, TRect(0, 0, 1000, 1000));
    // Not onto its own sheet.
    Model().SetSheet(first);
    EXPECT_EQ(Window->DuplicateLayer(theirs), nullptr);

    Model().SetSheet(second);
    ours->SetLocked(true);
    Model().SaveChanges();
    EXPECT_EQ(Window->DuplicateLayer(theirs), nullptr);
    EXPECT_EQ(second->Layers()->Count(), 1);

    ours->SetLocked(false);
    Model().SaveChanges();
    TLayer* copy = Window->DuplicateLayer(theirs);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(second->Layers()->Count(), 1);
    EXPECT_EQ((*second->Layers())[0], copy);
    EXPECT_EQ(copy->BoundRect(), TRect(0, 0, 2000, 1000));
    EXPECT_TRUE(copy->Background());
}

TEST_F(NewLayerCommandsTest, TheProductMaskIsLockedOnTopAndTheCurrentLayerStays) {
    Trigger("ActionNewImageBox");
    TLayer* current = Model().Layer();
    Trigger("NewProductMaskBoxMnu");
    TLayer* mask = Layers()[Layers().Count() - 1];
    ASSERT_NE(dynamic_cast<TProductMaskBox*>(mask), nullptr);
    EXPECT_EQ(mask->Flags(), TLayerFlags(418));
    EXPECT_EQ(mask->BoundRect(), TRect(0, 0, 2000, 1000));
    EXPECT_EQ(Model().Layer(), current);
    // Later layers stay below it.
    Trigger("ActionNewImageBox");
    EXPECT_EQ(Layers()[Layers().Count() - 1], mask);
}

TEST_F(NewLayerCommandsTest, ACalendarLayerShowsTheCatalogueDesign) {
    // As the program does at start-up.
    RegisterCalendarBoxKind();
    const QString design = Dir.filePath(QStringLiteral("calendario.xml"));
    {
        QFile file(design);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Brevane><Calendars>"
            "<Calendar><ID>1</ID><Name>Otro</Name></Calendar>"
            "<Calendar><ID>3</ID><Name>Mes</Name></Calendar></Calendars></Brevane>\n");
    }
    const auto saved = TmainView::CalendarDesignFile;
    const int before = Layers().Count();
    // Without the design in the catalogue nothing is added and the user is told.
    TmainView::CalendarDesignFile = [] { return QString(); };
    EXPECT_THROW(Window->NewCalendarBox(), Exception);
    EXPECT_EQ(Layers().Count(), before);

    TmainView::CalendarDesignFile = [&] { return design; };
    Trigger("NewCalendarBoxMnu");
    TmainView::CalendarDesignFile = saved;
    ASSERT_EQ(Layers().Count(), before + 1);
    auto* calendar = dynamic_cast<TCalendarBox*>(Layers()[before]);
    ASSERT_NE(calendar, nullptr);
    // On the 800 x 400 first page a 160 x 120 box is too high for a fifth of the height: 107 x 80, centred.
    EXPECT_EQ(calendar->BoundRect(), TRect(446, 210, 553, 290));
    EXPECT_TRUE(calendar->Data().contains("<Name>Mes</Name>"));
    EXPECT_EQ(calendar->Theme(), 3);
    EXPECT_EQ(Model().Layer(), calendar);
}

TEST_F(NewLayerCommandsTest, AspectRatiosReshapePhotoBoxesOnly) {
    const QString photo = Photo(QStringLiteral("foto.png"), 300, 200);
    TFrameBox* box = Window->NewFrameBoxFromFile({1500, 500}, photo, 0);
    ASSERT_NE(box, nullptr);
    Model().Edit([&] {
        box->SetBoundRect(TRect(1000, 300, 1400, 600));
        box->SetWidth(400);
        box->SetHeight(300);
        box->SetFrameRotation(90);
    });
    // "Optimal" with the photo turned by 90: 2:3.
    Window->SetAspectRatio(arOptimal);
    EXPECT_EQ(box->BoundRect(), TRect(1066, 250, 1333, 650));
    EXPECT_EQ(box->Width(), 267);
    EXPECT_EQ(box->Height(), 400);
    Trigger("ActionUndo");
    EXPECT_EQ(Layers()[Layers().Count() - 1]->BoundRect(), TRect(1000, 300, 1400, 600));

    // An empty photo box takes the fixed ratios but not "Optimal"; a text box takes none.
    Trigger("ActionNewImageBox");
    TLayer* empty = Model().Layer();
    const TRect emptyBounds = empty->BoundRect();
    Window->SetAspectRatio(arOptimal);
    EXPECT_EQ(empty->BoundRect(), emptyBounds);
    Window->SetAspectRatio(arHDTV);
    EXPECT_EQ(empty->BoundRect().Width(), 107);
    EXPECT_EQ(empty->BoundRect().Height(), 60);
    AddTextBox();
    TLayer* text = Model().Layer();
    const TRect textBounds = text->BoundRect();
    Window->SetAspectRatio(arClassic);
    EXPECT_EQ(text->BoundRect(), textBounds);
}

}  // namespace
}  // namespace brv
