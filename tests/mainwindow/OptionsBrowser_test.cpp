// The product options browser on the shipped catalogue: the page buttons of each kind of product, the
// category pages, the empty photos page, the grid's columns, choosing an item and opening it again.
// labels: optbrowser
// test-main: gui
#include "album/Frames.h"
#include "catalog/EntityFixture.h"
#include "catalog/Layout.h"
#include "catalog/Products.Covers.h"
#include "mainwindow/Stocker2View.h"
#include "rtl/Exceptions.h"
#include "skin/ProductListBox.h"

#include <QApplication>
#include <QLabel>

#include "common/TestPictures.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

class OptionsBrowserTest : public TEntityTest {
protected:
    // The skin's pictures (the category list's arrows) come from the build's install tree.
    OptionsBrowserTest() { InstallFolder = QStringLiteral(BRV_SHARE_DIR); }

    static QStringList Names(const std::vector<TStocker2Page>& APages) {
        QStringList names;
        for (const TStocker2Page& page : APages) {
            names << page.Name;
        }
        return names;
    }
    static QStringList ButtonNames(const TStocker2View& AView) {
        QStringList names;
        for (QPushButton* button : AView.MenuButtons()) {
            names << button->objectName();
        }
        return names;
    }
    QPushButton* Button(const TStocker2View& AView, const QString& AName) {
        return AView.MenuPanel()->findChild<QPushButton*>(AName + QStringLiteral("Button"));
    }
};

TEST_F(OptionsBrowserTest, PageButtonsFollowTheProduct) {
    // A product with two folds, an option and two paper sizes, and no side-bar tree of its own.
    Sql(QStringLiteral("INSERT INTO LeafletFolds (ID, Name, Value) VALUES (2, 'Plegado en acordeón', NULL)"));
    Sql(QStringLiteral("INSERT INTO Products (ID, Name, Flags) VALUES (940, 'Díptico', 0)"));
    Sql(QStringLiteral("INSERT INTO LocalProductCodes (ID, Product, Fold, PaperSize, OptionA, Flags) VALUES "
                       "(940, 940, 1, 3, 1, 1), (941, 940, 2, 4, NULL, 1)"));
    struct TCase {
        int Product;
        QStringList Pages;
    };
    const TCase cases[] = {
        // The photo book: one paper size and no folds; its category nodes in tree order (the empty clip-art
        // node left out).
        {1, {"Frames", "Layouts", "Covers", "Colors", "Backgrounds", "Masks"}},
        // Prints: several paper sizes and no "PaperSizes" node: the plain page; one paper size per sheet
        // (flag $40): no templates page.
        {3, {"Frames", "PaperSizes", "Backgrounds", "Masks"}},
        {4, {"Frames", "PaperSizes", "Backgrounds", "Masks"}},
        // One fold, one frame, no option A and one paper size: the photos and the category buttons only.
        {6, {"Frames", "Layouts", "Backgrounds", "Masks"}},
        // Canvas frames and options have nodes of their own; the sizes in a "PaperSizes" node with members
        // (the size groups): its category page.
        {9, {"Frames", "PaperSizes", "Layouts", "CanvasFrames", "OptionsA", "Backgrounds", "Masks"}},
        {940, {"Frames", "Folds", "OptionsA", "PaperSizes", "Backgrounds", "Masks"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Product);
        const std::vector<TStocker2Page> pages = Stocker2Pages(*Find<TProduct>(c.Product));
        EXPECT_EQ(Names(pages), c.Pages);
        for (const TStocker2Page& page : pages) {
            EXPECT_EQ(page.Kind == TStocker2Page::pkNode, page.Node != nullptr) << page.Name.toStdString();
        }
    }
    // The canvas's paper sizes are a category page with the node's text; the prints' a plain page.
    const std::vector<TStocker2Page> canvas = Stocker2Pages(*Find<TProduct>(9));
    ASSERT_EQ(canvas[1].Kind, TStocker2Page::pkNode);
    EXPECT_EQ(canvas[1].Caption, canvas[1].Node->GetDisplayText());
    EXPECT_EQ(Stocker2Pages(*Find<TProduct>(3))[1].Kind, TStocker2Page::pkPaperSizes);

    // The window makes one button per page, "Button" after the name, 171 pixels apart.
    TStocker2View view;
    view.SetProduct(Find<TProduct>(940));
    view.Open();
    QApplication::processEvents();
    view.setWindowState(Qt::WindowNoState);
    view.resize(1400, 800);
    QApplication::processEvents();
    EXPECT_EQ(ButtonNames(view), (QStringList{"FramesButton", "FoldsButton", "OptionsAButton", "PaperSizesButton",
                                              "BackgroundsButton", "MasksButton"}));
    for (size_t i = 1; i < view.MenuButtons().size(); ++i) {
        EXPECT_EQ(view.MenuButtons()[i]->x() - view.MenuButtons()[i - 1]->x(), 171);
    }
    // The group is centred in the top bar; on a narrow screen the buttons come closer.
    const int left = view.MenuButtons().front()->x();
    const int right = view.MenuButtons().back()->geometry().right();
    EXPECT_NEAR(left, view.MenuPanel()->width() - 1 - right, 1);
    view.resize(900, 700);
    QApplication::processEvents();
    EXPECT_GE(view.MenuButtons().front()->x(), view.CloseButton()->width());
    EXPECT_LT(view.MenuButtons().back()->geometry().right(), view.CloseButton()->x());
    // The folds page shows the product's folds.
    view.MenuButtonClick(Button(view, QStringLiteral("Folds")));
    ASSERT_EQ(view.Items().size(), 2u);
    EXPECT_EQ(view.Items()[1].Entity, Find<TLeafletFold>(2));
    EXPECT_TRUE(view.ListBox()->isHidden());
}

TEST_F(OptionsBrowserTest, CategoryPagesListTheirCategoriesOrShowTheRootsMembers) {
    TStocker2View view;
    view.SetProduct(Find<TProduct>(1));
    view.Open();
    QApplication::processEvents();
    // The templates: four categories, the first chosen.
    view.MenuButtonClick(Button(view, QStringLiteral("Layouts")));
    TNode* layouts = Find<TProduct>(1)->Stockers()->NodeByName(QStringLiteral("Layouts"));
    EXPECT_EQ(view.Root(), layouts);
    ASSERT_EQ(view.ListBox()->Items().size(), 4u);
    EXPECT_FALSE(view.ListBox()->isHidden());
    EXPECT_EQ(view.ListBox()->ItemIndex(), 0);
    const std::vector<TStocker2Category> categories = Stocker2Categories(layouts);
    EXPECT_EQ(view.Node(), categories[0].Node);
    EXPECT_EQ(view.Items().size(), size_t(categories[0].Node->Count()));
    for (const auto& item : view.Items()) {
        EXPECT_NE(dynamic_cast<TLayout*>(item.Entity), nullptr);
    }
    // The content starts 20 pixels right of the list.
    EXPECT_EQ(view.ScrollBox()->x(), view.ListBox()->geometry().right() + 1 + 20);
    // Another row shows its category.
    view.ChooseCategory(categories[1].Node);
    EXPECT_EQ(view.Node(), categories[1].Node);
    EXPECT_EQ(view.Items().size(), size_t(categories[1].Node->Count()));
    // The covers have no categories: an empty list and the root's own members.
    view.MenuButtonClick(Button(view, QStringLiteral("Covers")));
    EXPECT_TRUE(view.ListBox()->Items().empty());
    EXPECT_EQ(view.Items().size(), 3u);
    EXPECT_NE(dynamic_cast<TProductCover*>(view.Items()[0].Entity), nullptr);
    // Nested categories are listed depth first with their level; nodes named "Node" are no items.
    TNode* backgrounds = Find<TProduct>(1)->Stockers()->NodeByName(QStringLiteral("Backgrounds"));
    for (const TStocker2Category& category : Stocker2Categories(backgrounds)) {
        EXPECT_EQ(category.Level, 0);
    }
    EXPECT_TRUE(Stocker2NodeItems(backgrounds).empty());
}

TEST_F(OptionsBrowserTest, TheEmptyPhotosPageOffersToAddPhotos) {
    QTemporaryDir dir;
    Frames::TFrameList photos;
    TStocker2View view;
    view.SetProduct(Find<TProduct>(1));
    view.SetFrames(&photos);
    view.resize(1200, 800);
    view.Open();
    QApplication::processEvents();
    EXPECT_FALSE(view.Panel1()->isHidden());
    EXPECT_TRUE(view.ScrollBox()->isHidden());
    // The label and the button are centred as a group in the content area.
    EXPECT_EQ(view.Panel1()->geometry(), QRect(20, 60, view.width() - 40, view.height() - 80));
    const QRect group = view.Label1()->geometry().united(view.AddBtn()->geometry());
    EXPECT_NEAR(group.center().x(), view.Panel1()->width() / 2, 1);
    EXPECT_NEAR(group.center().y(), view.Panel1()->height() / 2, 1);
    // Adding photos switches to their thumbnails.
    int asked = 0;
    view.AddPhotos = [&] {
        ++asked;
        photos.Add(std::make_unique<Frames::TFrame>(WriteTestJpeg(dir.path(), QStringLiteral("a.jpg"))));
    };
    view.AddBtnClick();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(view.Panel1()->isHidden());
    EXPECT_FALSE(view.ScrollBox()->isHidden());
    ASSERT_EQ(view.Items().size(), 1u);
    EXPECT_EQ(Stocker2ItemCaption(view.Items()[0]), photos.Get(0)->FileName());
}

TEST_F(OptionsBrowserTest, ChoosingHidesAndReopeningShowsTheSamePage) {
    // Columns: (width - 10) div 265, never none.
    EXPECT_EQ(Stocker2Columns(200), 1);
    EXPECT_EQ(Stocker2Columns(-5), 1);
    EXPECT_EQ(Stocker2Columns(805), 3);

    TStocker2View view;
    EXPECT_THROW(view.Open(), EAssertionFailed);
    std::vector<TCustomStocker::TItem> chosen;
    view.OnSelected = [&](const TCustomStocker::TItem& AItem) { chosen.push_back(AItem); };
    view.SetProduct(Find<TProduct>(3));
    view.Open();
    QApplication::processEvents();
    view.MenuButtonClick(Button(view, QStringLiteral("PaperSizes")));
    ASSERT_EQ(view.Items().size(), 4u);
    view.ChooseItem(1);
    EXPECT_FALSE(view.isVisible());
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].Entity, view.Items()[1].Entity);
    EXPECT_NE(dynamic_cast<TProductPaperSize*>(chosen[0].Entity), nullptr);
    view.Open();
    EXPECT_EQ(view.CurrentMenuButton(), Button(view, QStringLiteral("PaperSizes")));
    EXPECT_EQ(view.Items().size(), 4u);
    // On a category page the same category stays.
    ASSERT_NE(Button(view, QStringLiteral("Masks")), nullptr);
    view.MenuButtonClick(Button(view, QStringLiteral("Masks")));
    TNode* node = view.Node();
    view.ChooseItem(0);
    view.Open();
    EXPECT_EQ(view.Node(), node);
    EXPECT_EQ(view.Root(), Find<TProduct>(3)->Stockers()->NodeByName(QStringLiteral("Masks")));
    // Another product: its own buttons, from the photos page.
    view.SetProduct(Find<TProduct>(1));
    view.Open();
    EXPECT_EQ(view.CurrentMenuButton(), view.FramesButton());
    EXPECT_EQ(view.Root(), nullptr);
    EXPECT_EQ(ButtonNames(view), (QStringList{"FramesButton", "LayoutsButton", "CoversButton", "ColorsButton",
                                              "BackgroundsButton", "MasksButton"}));
}

}  // namespace
}  // namespace brv
