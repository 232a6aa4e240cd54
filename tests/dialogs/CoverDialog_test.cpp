// The cover dialog: the level of the album's cover, the covers the product allows, moving up and down the
// tree, and applying a cover.
// labels: coverdlg
// test-main: gui
#include "WizardFixture.h"

#include "album/Album.Storage.h"
#include "album/Album.h"
#include "dialogs/CustomizeCover.h"
#include "skin/List2.h"
#include "wizard/frames/Assistant.Frames.Grid.h"

#include <QPushButton>

namespace brv {
namespace {

class CoverDialogTest : public TWizardTest {
protected:
    CoverDialogTest() : Store(UserDataFolder + QStringLiteral("/tapa.Qrv")) {
        Store.Album()->SetID(1);
        Store.Album()->SetCoverID(2);
    }

    static QStringList Captions(const TCustomizeCoverModel& AModel) {
        QStringList captions;
        for (const auto& row : AModel.Rows()) {
            captions << row.Caption + (row.Path ? QStringLiteral(" (ruta)") : QString());
        }
        return captions;
    }

    TCustomAlbumStorage Store;
};

TEST_F(CoverDialogTest, TheDialogOpensAtTheAlbumsCoverWithOkEnabled) {
    TCustomizeCoverDlg dialog;
    dialog.SetAlbum(Store.Album());
    dialog.FormShow();
    EXPECT_EQ(dialog.Model().Cover(), Find<TProductCover>(2));
    EXPECT_EQ(dialog.Model().Root(), Find<TNode>(3752));
    EXPECT_EQ(dialog.Model().Node(), Find<TNode>(3754));
    EXPECT_TRUE(dialog.OkBtn()->isEnabled());
    // The path down to the level, then the level's covers the product allows (all three for this book).
    EXPECT_EQ(Captions(dialog.Model()),
              (QStringList{QStringLiteral("Tapas de fotolibro (ruta)"), QStringLiteral("Tapa dura"),
                           QStringLiteral("Tapa blanda"), QStringLiteral("Tapa acolchada")}));
    EXPECT_EQ(dialog.ListBox()->Count(), 4);
    // OK with the album's own cover leaves the album as it is.
    dialog.OkBtnClick();
    EXPECT_EQ(dialog.result(), int(mrOk));
    EXPECT_EQ(Store.Album()->CoverID(), 2);
}

TEST_F(CoverDialogTest, CoversTheProductDoesNotListAreNotOffered) {
    TCustomizeCoverModel model;
    model.SetProduct(Find<TProduct>(2));
    // The tree is walked from its top, as the dialog does.
    Find<TNode>(3751)->GetEnumerator();
    model.SetRoot(Find<TNode>(3752));
    // The A4 book has covers of its own size: neither the square book's covers nor a padded one.
    std::vector<TNode*> nodes;
    for (const auto& row : model.Rows()) {
        nodes.push_back(row.Node);
    }
    EXPECT_EQ(nodes, (std::vector<TNode*>{Find<TNode>(3752), Find<TNode>(3759), Find<TNode>(3760)}));
    // The collections hold the square book's covers: none for the A4 book.
    EXPECT_FALSE(model.IsNodeOffered(Find<TNode>(3756)));
    // A group whose covers are all refused is not offered.
    model.SetProduct(Find<TProduct>(1));
    model.SetCovers(QStringLiteral("3"));
    EXPECT_FALSE(model.IsNodeOffered(Find<TNode>(3756)));
    EXPECT_FALSE(model.IsCoverAllowed(1));
    model.SetCovers(QString());
    EXPECT_TRUE(model.IsNodeOffered(Find<TNode>(3756)));
}

TEST_F(CoverDialogTest, ClicksMoveThroughTheTreeAndATileAppliesItsCover) {
    TCustomizeCoverDlg dialog;
    dialog.SetAlbum(Store.Album());
    dialog.FormShow();
    // The root item goes one level up: the tree's first level.
    dialog.ListBox()->SetItemIndex(0);
    dialog.ListBoxClick();
    EXPECT_EQ(dialog.Model().Root(), Find<TNode>(3751));
    EXPECT_EQ(dialog.Model().Cover(), nullptr);
    EXPECT_FALSE(dialog.OkBtn()->isEnabled());
    // OK without a cover keeps the dialog open.
    dialog.OkBtnClick();
    EXPECT_EQ(dialog.result(), 0);
    // The collections are a level of buttons: tiles, and a tile that stands for a cover applies it.
    int collections = -1;
    for (int i = 0; i < dialog.ListBox()->Count(); ++i) {
        if (dialog.ListBox()->Items(i)->Data() == Find<TNode>(3756)) {
            collections = i;
        }
    }
    ASSERT_GE(collections, 0);
    dialog.ListBox()->SetItemIndex(collections);
    dialog.ListBoxClick();
    auto* grid = dynamic_cast<TAssistantGridFrame*>(dialog.Frame());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Items().size(), 2u);
    grid->Items()[0]->Click();
    EXPECT_EQ(dialog.result(), int(mrOk));
    EXPECT_EQ(Store.Album()->CoverID(), 1);
}

TEST_F(CoverDialogTest, WithoutTheCoverTreeNothingCanBeChosen) {
    Sql(QStringLiteral("DELETE FROM Nodes WHERE ID=3751"));
    TCustomizeCoverDlg dialog;
    dialog.SetAlbum(Store.Album());
    dialog.FormShow();
    EXPECT_TRUE(dialog.Model().Rows().empty());
    EXPECT_FALSE(dialog.OkBtn()->isEnabled());
}

}  // namespace
}  // namespace brv
