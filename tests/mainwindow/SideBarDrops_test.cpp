// The side bars' items dropped onto the window's canvas and carried out by the window's other parts: a
// background only onto a sheet whose background runs to the bleed and is not locked, product options, and
// the "Transform" node, which hands its product to the transformation.
// labels: drops
#include "album/Album.Layers.FrameBox.h"
#include "catalog/Entities.h"
#include "catalog/Products.Covers.h"
#include "mainwindow/main.Backgrounds.h"
#include "mainwindow/main.Drops.h"
#include "mainwindow/main.View.h"
#include "rtl/Exceptions.h"
#include "skin/SkinForm.h"

#include "CommandsFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace brv {
namespace {

using test::TCommandsTest;

// A photo book (product 1) of three sheets: sheet 0 with an unlocked background to the bleed, sheet 1
// without the bleed flag, sheet 2 with a locked background. The background "Rojo" is a colour file.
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
                if (s != 1) {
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
        Window->Drops().LayerAt = [](int, int) -> TLayer* { return nullptr; };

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

}  // namespace
}  // namespace brv
