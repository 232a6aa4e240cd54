// The side bars' items dropped onto the window's canvas: backgrounds, product options and the "Transform"
// node, carried out by the window's other parts; masks and maps from the catalogue; and a catalogue layout
// file from the file manager, which applies its template.
// labels: drops
#include "album/Album.Layers.FrameBox.h"
#include "catalog/Entities.h"
#include "catalog/Layout.Storage.h"
#include "catalog/Layout.h"
#include "catalog/Products.Covers.h"
#include "catalog/maindefs.FileResources.h"
#include "mainwindow/main.Backgrounds.h"
#include "mainwindow/main.Drops.h"
#include "mainwindow/main.View.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Exceptions.h"
#include "skin/SkinForm.h"

#include "CommandsFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace brv {
namespace {

using test::TCommandsTest;

// A photo book (product 1) of three sheets: sheet 0 with an unlocked background to the bleed, sheet 1
// without the bleed flag and with the photo box "foto" (photo 300 x 200), sheet 2 with a locked
// background. The background "Rojo" is a colour file; catalogue files are always installed.
class SideBarDropsTest : public TCommandsTest {
protected:
    void SetUp() override {
        const QString name = Project(QStringLiteral("libro.Qrv"));
        {
            TCustomAlbumStorage store(name);
            TAlbum* album = store.Album();
            album->SetID(1);
            album->SetPixelsPerInch(254);
            for (int s = 0; s < 3; ++s) {
                TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
                album->Sheets()->Add(sheet);
                sheet->SetWidth(1000);
                sheet->SetHeight(800);
                sheet->SetPixelsPerInch(254);
                sheet->SetFlags(s == 1 ? TSheetFlags(0) : TSheetFlags(sfBleedBackground));
                TPage* page = TAlbumObject::Create<TPage>(&store);
                sheet->Pages()->Add(page);
                page->SetBoundRect(TRect(0, 0, 1000, 800));
                page->SetNumber(s + 1);
                if (s == 1) {
                    auto* box = TAlbumObject::Create<TFrameBox>(&store);
                    EXPECT_TRUE(box->LoadFromFile(Picture(QStringLiteral("foto.png"), 300, 200)));
                    sheet->Layers()->Add(box);
                    box->SetBoundRect(TRect(100, 100, 500, 400));
                    box->SetName(QStringLiteral("foto"));
                    box->SetInvalidContent(false);
                } else {
                    auto* background = TAlbumObject::Create<TFrameBox>(&store);
                    sheet->Layers()->Add(background);
                    background->SetBoundRect(TRect(0, 0, 1000, 800));
                    background->SetBackground(true);
                    background->SetLocked(s == 2);
                }
            }
            store.Save();
        }
        // No real modal dialog ever waits here.
        Scripted = std::make_unique<TScriptedDialogs>([this](QDialog& ADialog) {
            Shown << ADialog.metaObject()->className();
            return int(mrOk);
        });
        Window = std::make_unique<TmainView>();
        ASSERT_TRUE(Window->SetProject(std::make_unique<TCustomAlbumStorage>(name)));
        Window->Drops().ClientToSheet = [](int x, int y) { return TPoint(x, y); };
        Window->Drops().LayerAt = [this](int x, int y) -> TLayer* {
            TLayerList* layers = Window->Model().Layers();
            for (int i = layers->Count() - 1; i >= 0; --i) {
                if (layers->Get(i)->BoundRect().Contains(TPoint(x, y))) {
                    return layers->Get(i);
                }
            }
            return nullptr;
        };
        Window->Drops().Install = [](TFileResource*, int) { return true; };

        ColourFile = F.UserFile(QStringLiteral("rojo.xml"));
        QFile colour(ColourFile);
        ASSERT_TRUE(colour.open(QIODevice::WriteOnly));
        colour.write("<Color Value=\"-65536\"/>");  // $FFFF0000
        colour.close();
        Sql(
            QStringLiteral("INSERT INTO FileResources (ID, Name, FileSize, ContentFileCommit) VALUES "
                           "(99001, 'Backgrounds\\rojo.xml', 23, 0)"));
        Sql(QStringLiteral(
            "INSERT INTO Backgrounds (ID, Name, Kind, FileResource) VALUES (99001, 'Rojo', 2, 99001)"));
        Window->BackgroundCommands().ResolveFile = [this](const QString& AName, int) {
            return AName == QStringLiteral("Backgrounds\\rojo.xml") ? ColourFile : QString();
        };
    }
    void TearDown() override {
        Window.reset();
        Scripted.reset();
    }

    TSheet* Sheet(int AIndex) { return Window->Model().Sheets()->Get(AIndex); }
    // A catalogue file installed with the program: its row, and a picture of that size in the install folder.
    void InstalledPicture(int AID, const QString& AName, int AWidth, int AHeight) {
        Sql(QStringLiteral(
                "INSERT INTO FileResources (ID, Name, FileSize, ContentFileCommit) VALUES (?, ?, 1, 0)"),
            {AID, AName});
        const QString file = InstallFolder + QLatin1Char('/') + QString(AName).replace(u'\\', u'/');
        QDir().mkpath(QFileInfo(file).path());
        TIEBitmap bitmap(AWidth, AHeight, ie24RGB);
        bitmap.Fill(0x2060A0);
        TImageEnIO(&bitmap).SaveToFile(file);
    }
    // The photo boxes of the current sheet with their photos' sizes, bottom first.
    std::vector<TSize> Photos() {
        std::vector<TSize> result;
        for (TLayer* layer : *Window->Model().Layers()) {
            if (auto* box = dynamic_cast<TFrameBox*>(layer)) {
                result.push_back(box->Frame() != nullptr
                                     ? TSize{box->Frame()->Width(), box->Frame()->Height()}
                                     : TSize{0, 0});
            }
        }
        return result;
    }
    static TDragItem Item(TDragItem::TKind AKind, TCustomEntity* AEntity) {
        TDragItem item;
        item.Kind = AKind;
        item.Entity = AEntity;
        return item;
    }

    std::unique_ptr<TScriptedDialogs> Scripted;
    QStringList Shown;
    std::unique_ptr<TmainView> Window;
    QString ColourFile;
};

// The window offers the three actions (the background's rules by sheet are the drop rules' own test).
TEST_F(SideBarDropsTest, BackgroundsOptionsAndTheTransformNodeAreAccepted) {
    TBackground* background = Find<TBackground>(99001);
    ASSERT_NE(background, nullptr);
    TProductCover cover;
    TNode transform;
    transform.SetName(QStringLiteral("Transform"));
    TNode other;
    other.SetName(QStringLiteral("Layouts"));
    const struct {
        const char* name;
        int sheet;
        TDragItem item;
        bool accepted;
    } cases[] = {
        {"a background to the bleed", 0, Item(TDragItem::dkBackground, background), true},
        {"a product option", 1, Item(TDragItem::dkProductOption, &cover), true},
        {"the Transform node", 1, Item(TDragItem::dkNode, &transform), true},
        {"another node", 1, Item(TDragItem::dkNode, &other), false},
    };
    for (const auto& c : cases) {
        Window->Model().SetSheet(Sheet(c.sheet));
        EXPECT_EQ(Window->Drops().DragOver(c.item, 500, 400), c.accepted) << c.name;
    }
}

TEST_F(SideBarDropsTest, DroppedItemsReachTheirCommands) {
    // The colour background replaces the sheet's background layer and colours the sheet.
    Window->Model().SetSheet(Sheet(0));
    Window->Drops().DragDrop(Item(TDragItem::dkBackground, Find<TBackground>(99001)), 500, 400, false);
    EXPECT_EQ(Sheet(0)->AlphaColor(), TAlphaColor(0xFFFF0000));
    EXPECT_EQ(Sheet(0)->GetBackground(), nullptr);

    // A cover becomes the album's cover.
    Sql(QStringLiteral("INSERT INTO Covers (ID, Name) VALUES (99002, 'Tapa de tela')"));
    Window->Model().SetSheet(Sheet(1));
    Window->Drops().DragDrop(Item(TDragItem::dkProductOption, Find<TProductCover>(99002)), 500, 400, false);
    EXPECT_EQ(Window->Model().Album()->CoverID(), 99002);

    // A node without a product names product 0, which the transformation does not find.
    TNode transform;
    transform.SetName(QStringLiteral("Transform"));
    try {
        Window->Drops().DragDrop(Item(TDragItem::dkNode, &transform), 500, 400, false);
        ADD_FAILURE() << "the transformation was not reached";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Product 0 not found"))) << e.Message().toStdString();
    }
}

// A mask goes onto the photo box under it as one undo step; a map's picture goes into the box.
TEST_F(SideBarDropsTest, MasksAndMapsFromTheCatalogueGoIntoTheBox) {
    InstalledPicture(99003, QStringLiteral("Masks\\ovalo.png"), 80, 60);
    Sql(QStringLiteral("INSERT INTO FrameMasks (ID, Name, FileResource) VALUES (99003, 'Óvalo', 99003)"));
    InstalledPicture(99004, QStringLiteral("Maps\\mapa.png"), 600, 300);
    Sql(QStringLiteral("INSERT INTO Maps (ID, Name, FileResource) VALUES (99004, 'Mapa', 99004)"));
    Window->Model().SetSheet(Sheet(1));
    auto* box = dynamic_cast<TFrameBox*>(Window->Model().Layers()->Get(0));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->Mask(), nullptr);

    const TDragItem mask = Item(TDragItem::dkFrameMask, Find<TFrameMask>(99003));
    EXPECT_FALSE(Window->Drops().DragOver(mask, 700, 600));
    ASSERT_TRUE(Window->Drops().DragOver(mask, 200, 200));
    Window->Drops().DragDrop(mask, 200, 200, false);
    box = dynamic_cast<TFrameBox*>(Window->Model().Layers()->Get(0));
    ASSERT_NE(box->Mask(), nullptr);
    EXPECT_EQ(box->Mask()->Width(), 80);
    Window->Model().UndoRedo(false);
    box = dynamic_cast<TFrameBox*>(Window->Model().Layers()->Get(0));
    EXPECT_EQ(box->Mask(), nullptr);
    EXPECT_EQ(Photos(), (std::vector<TSize>{{300, 200}}));

    Window->Drops().DragDrop(Item(TDragItem::dkMap, Find<TMap>(99004)), 200, 200, false);
    EXPECT_EQ(Photos(), (std::vector<TSize>{{600, 300}}));
}

// A template file of the catalogue dropped from the file manager applies its template: two photo boxes,
// the sheet's photo in the first.
TEST_F(SideBarDropsTest, ACatalogueLayoutFileFromTheFileManagerAppliesItsTemplate) {
    TLayout file;
    file.SetWidth(1000);
    file.SetHeight(800);
    file.Pages() = {TRect(0, 0, 1000, 800)};
    file.Categories() = {0};
    for (const TRect& rect : {TRect(50, 50, 450, 350), TRect(550, 50, 950, 350)}) {
        auto frame = std::make_unique<TLFrameBox>();
        frame->SetBoundRect(rect);
        file.Layers().Add(std::move(frame));
    }
    const QString path = InstallFolder + QStringLiteral("/Layouts/dos.lay");
    QDir().mkpath(QFileInfo(path).path());
    TLayoutWriter().SaveToFile(path, file);
    Sql(
        QStringLiteral("INSERT INTO FileResources (ID, Name, FileSize, ContentFileCommit) VALUES "
                       "(99010, 'Layouts\\dos.lay', 1, 0)"));
    TLayout entity;
    entity.SetFileResourceID(99010);
    entity.SetWidth(1000);
    entity.SetHeight(800);
    entity.Pages() = file.Pages();
    entity.Categories() = file.Categories();
    Manager().Save(&entity);

    CreateResourceInstaller();
    Window->Model().SetSheet(Sheet(1));
    Window->Drops().ShellDrop({path}, 500, 400, true, false, false);
    FreeResourceInstaller();
    EXPECT_EQ(Photos(), (std::vector<TSize>{{300, 200}, {0, 0}}));
}

}  // namespace
}  // namespace brv
