// The photo pop-up opened by a right click in the photos' or the maps' side bar: the thumbnail under the
// pointer is selected and offered; "Usar como fondo" makes it the sheet's background and "Nueva capa de
// imagen" a new photo box in the middle of the canvas, each one undo point; a map is installed first; a
// right click on empty grid space offers nothing.
// labels: drops
#include "album/Album.Layers.FrameBox.h"
#include "album/Frames.h"
#include "catalog/Entities.h"
#include "mainwindow/SidePanels.h"
#include "mainwindow/Stockers.h"
#include "mainwindow/main.Drops.h"
#include "mainwindow/main.View.h"
#include "skin/SkinForm.h"

#include "CommandsFixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

namespace brv {
namespace {

using test::TCommandsTest;

// A photo book of one sheet 1000 x 800 at 254 pixels per inch whose empty, unlocked background runs to the
// bleed, in a window shown offscreen. The photo list holds "a.png" (200 x 100) and "b.png" (400 x 300,
// turned 90 degrees), in that order.
class ImagesPopUpTest : public TCommandsTest {
protected:
    void SetUp() override {
        const QString name = Project(QStringLiteral("libro.Qrv"));
        {
            TCustomAlbumStorage store(name);
            store.Album()->SetPixelsPerInch(254);
            TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
            store.Album()->Sheets()->Add(sheet);
            sheet->SetWidth(1000);
            sheet->SetHeight(800);
            sheet->SetPixelsPerInch(254);
            sheet->SetFlags(sfBleedBackground);
            TPage* page = TAlbumObject::Create<TPage>(&store);
            sheet->Pages()->Add(page);
            page->SetBoundRect(TRect(0, 0, 1000, 800));
            auto* background = TAlbumObject::Create<TFrameBox>(&store);
            sheet->Layers()->Add(background);
            background->SetBoundRect(TRect(0, 0, 1000, 800));
            background->SetBackground(true);
            store.Save();
        }
        Scripted = std::make_unique<TScriptedDialogs>([](QDialog&) { return int(mrOk); });
        Window = std::make_unique<TmainView>();
        ASSERT_TRUE(Window->SetProject(std::make_unique<TCustomAlbumStorage>(name)));
        Window->Drops().Install = [this](TFileResource* AFile, int) {
            Installed << AFile;
            return InstallWorks;
        };
        Window->SidePanels()->AddPhotoFiles(
            {Picture(QStringLiteral("a.png"), 200, 100), Picture(QStringLiteral("b.png"), 400, 300)});
        Photos().Get(1)->SetRotation(90);
        // The panels stay open while a test works: the check that closes a panel the pointer has left is off.
        Window->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
        Window->resize(1100, 760);
        Window->show();
        QApplication::processEvents();
        Window->FitCanvas();
        QApplication::processEvents();
    }
    void TearDown() override {
        Window.reset();
        Scripted.reset();
    }

    Frames::TFrameList& Photos() { return Window->SidePanels()->Frames(); }
    TStocker* PhotoBar() { return Window->SidePanels()->FramesStocker(); }
    QMenu* Menu() { return Window->FindMenu(QStringLiteral("ImagesPopUp")); }
    TMainModel& Model() { return Window->Model(); }
    TFrameBox* Background() { return dynamic_cast<TFrameBox*>(Model().Sheet()->GetBackground()); }
    static TSize PhotoSize(TFrameBox* ABox) {
        return ABox != nullptr && ABox->Frame() != nullptr
                   ? TSize{ABox->Frame()->Width(), ABox->Frame()->Height()}
                   : TSize{0, 0};
    }

    // Opens a side bar's panel, or locks it, and lets it take its place.
    void Open(TCustomStocker* AStocker, bool ALocked = false) {
        if (ALocked) {
            Window->SidePanels()->LockPanel(AStocker->Panel());
        } else {
            Window->SidePanels()->ShowPanel(AStocker->Panel());
        }
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // A right click at a point of a side bar's grid (its viewport coordinates), as the mouse gives it.
    void RightClick(TCustomStocker* AStocker, const QPoint& APoint) {
        QWidget* viewport = AStocker->Thumbnails()->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, APoint, viewport->mapToGlobal(APoint));
        QApplication::sendEvent(viewport, &event);
    }
    QPoint Cell(TCustomStocker* AStocker, int AIndex) {
        return AStocker->Thumbnails()->ThumbRect(AIndex).center();
    }
    // The items the open menu offers.
    QStringList Offered() {
        QStringList offered;
        for (QAction* item : Menu()->actions()) {
            if (item->isVisible() && item->isEnabled()) {
                offered << item->text();
            }
        }
        return offered;
    }
    void Choose(const char* AItem) {
        QAction* item = Window->FindAction(QLatin1String(AItem));
        if (item->isEnabled()) {
            item->trigger();
        }
        Menu()->hide();
        QApplication::processEvents();
    }
    // The photo boxes that are not the background.
    std::vector<TFrameBox*> NewBoxes() {
        std::vector<TFrameBox*> boxes;
        for (TLayer* layer : *Model().Layers()) {
            if (auto* box = dynamic_cast<TFrameBox*>(layer); box != nullptr && !box->Background()) {
                boxes.push_back(box);
            }
        }
        return boxes;
    }

    std::unique_ptr<TScriptedDialogs> Scripted;
    std::unique_ptr<TmainView> Window;
    QList<TFileResource*> Installed;
    bool InstallWorks = true;
};

const QStringList kBothItems{QStringLiteral("Usar como fondo"), QStringLiteral("Nueva capa de imagen")};

TEST_F(ImagesPopUpTest, APhotoOfThePhotoBarBecomesTheBackgroundOrANewLayerInTheMiddleOfTheCanvas) {
    ASSERT_EQ(PhotoBar()->Thumbnails()->Count(), 2);
    const struct {
        const char* What;
        const char* Item;
        bool Locked;
    } cases[] = {
        {"as the background, from the open panel", "ImageAsBackgroundMnu", false},
        {"as a new layer, from the open panel", "NewImageBox2Mnu", false},
        // A locked panel lies below the canvas: the new layer still goes in the middle of the canvas.
        {"as a new layer, from the locked panel", "NewImageBox2Mnu", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Open(PhotoBar(), c.Locked);
        PhotoBar()->Thumbnails()->SetSelectedIndex(0);
        RightClick(PhotoBar(), Cell(PhotoBar(), 1));
        ASSERT_TRUE(Menu()->isVisible());
        EXPECT_EQ(PhotoBar()->Thumbnails()->SelectedIndex(), 1);
        EXPECT_EQ(Offered(), kBothItems);
        const int layers = Model().Layers()->Count();
        Choose(c.Item);
        if (QLatin1String(c.Item) == QLatin1String("ImageAsBackgroundMnu")) {
            // The photo "b.png" of 400 x 300 turned as the list says.
            EXPECT_EQ(PhotoSize(Background()), (TSize{400, 300}));
            EXPECT_EQ(Background()->Rotation() + Background()->FrameRotation(), 90);
            EXPECT_TRUE(NewBoxes().empty());
        } else {
            // 400 x 300 fits a 50 mm square (500 x 375 at 254 ppi), turned 375 x 500, centred on the middle
            // of the canvas.
            ASSERT_EQ(NewBoxes().size(), 1u);
            TFrameBox* box = NewBoxes().front();
            QWidget* canvas = Window->Canvas()->ClientWidget();
            const QPoint middle = canvas->rect().center();
            const TPoint point = Window->Canvas()->ClientToSheet(middle.x(), middle.y());
            EXPECT_EQ(box->BoundRect(),
                      TRect(point.X - 187, point.Y - 250, point.X - 187 + 375, point.Y + 250));
            EXPECT_EQ(box->FrameRotation(), 90);
            EXPECT_EQ(PhotoSize(box), (TSize{400, 300}));
            EXPECT_EQ(Model().Layers()->Count(), layers + 1);
        }
        // One undo point takes the choice back.
        Model().UndoRedo(false);
        EXPECT_EQ(Model().Layers()->Count(), layers);
        EXPECT_EQ(PhotoSize(Background()), (TSize{0, 0}));
        EXPECT_TRUE(NewBoxes().empty());
        Window->SidePanels()->UnLockPanel();
    }
}

TEST_F(ImagesPopUpTest, ARightClickOnEmptyGridSpaceOffersNothing) {
    Open(PhotoBar());
    // A photo offered before must not be taken for the empty space.
    RightClick(PhotoBar(), Cell(PhotoBar(), 1));
    Menu()->hide();
    const QPoint empty(PhotoBar()->Thumbnails()->viewport()->width() - 2,
                       PhotoBar()->Thumbnails()->viewport()->height() - 2);
    ASSERT_EQ(PhotoBar()->Thumbnails()->ImageAt(empty), -1);
    RightClick(PhotoBar(), empty);
    ASSERT_TRUE(Menu()->isVisible());
    EXPECT_TRUE(Offered().isEmpty());
    EXPECT_EQ(PhotoBar()->Thumbnails()->SelectedIndex(), 1);
    const int layers = Model().Layers()->Count();
    Choose("ImageAsBackgroundMnu");
    Window->FindAction(QStringLiteral("NewImageBox2Mnu"))->trigger();
    EXPECT_EQ(Model().Layers()->Count(), layers);
    EXPECT_EQ(PhotoSize(Background()), (TSize{0, 0}));
    EXPECT_FALSE(Model().CanUndo());
}

TEST_F(ImagesPopUpTest, AMapIsInstalledBeforeItBecomesTheBackground) {
    const QString mapFile = InstallFolder + QStringLiteral("/Maps/mapa.png");
    QDir().mkpath(QFileInfo(mapFile).path());
    TIEBitmap bitmap(600, 300, ie24RGB);
    bitmap.Fill(0x2060A0);
    TImageEnIO(&bitmap).SaveToFile(mapFile);
    Sql(
        QStringLiteral("INSERT INTO FileResources (ID, Name, FileSize, ContentFileCommit) VALUES "
                       "(99004, 'Maps\\mapa.png', 1, 0)"));
    Sql(QStringLiteral("INSERT INTO Maps (ID, Name, FileResource) VALUES (99004, 'Mapa', 99004)"));
    TMap* map = Find<TMap>(99004);
    ASSERT_NE(map, nullptr);
    TCustomStocker* maps =
        Window->SidePanels()->CreateStocker(QStringLiteral("Maps"), QStringLiteral("Mapas"));
    TNode root;
    root.SetName(QStringLiteral("Maps"));
    maps->Catalog.Members = [map](TNode*) { return std::vector<TCustomEntity*>{map}; };
    maps->Catalog.IsDefault = [](TNode*) { return false; };
    maps->Catalog.Text = [](TNode* ANode) { return ANode->Name(); };
    maps->SetRoot(&root);
    ASSERT_EQ(maps->Thumbnails()->Count(), 1);
    Open(maps);

    for (bool works : {false, true}) {
        SCOPED_TRACE(works ? "installed" : "the installation failed");
        InstallWorks = works;
        Installed.clear();
        RightClick(maps, Cell(maps, 0));
        ASSERT_TRUE(Menu()->isVisible());
        EXPECT_EQ(Offered(), kBothItems);
        Choose("ImageAsBackgroundMnu");
        EXPECT_EQ(Installed, QList<TFileResource*>{map->FileResource()});
        EXPECT_EQ(PhotoSize(Background()), works ? (TSize{600, 300}) : (TSize{0, 0}));
        EXPECT_EQ(Model().CanUndo(), works);
    }
    Window->SidePanels()->HidePanel(maps->Panel());
}

}  // namespace
}  // namespace brv
