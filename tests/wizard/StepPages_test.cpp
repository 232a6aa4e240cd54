// What the step pages share: their layout, the family menu and the family page, and the help buttons.
// labels: steppages
// test-main: gui
#include "WizardFixture.h"

#include "skin/ProductListBox.h"
#include "wizard/Catalog.Options.View.h"
#include "wizard/Catalog.PaperSize.View.h"
#include "wizard/Catalog.Product.View.h"
#include "wizard/Catalog.ProductFamily.View.h"

#include <QLabel>
#include <QPushButton>

namespace brv {
namespace {

class StepPagesTest : public TWizardTest {};

TEST(StepPageLayout, SmallBelow1235By848AndLargeFromIt) {
    // 1234 wide: the design block of 1235 x 670 scaled into (0, 120) to (1234, 842).
    const TListPageGeometry small = ListPageLayout(1234, 900, CatalogPageDesign());
    EXPECT_TRUE(small.Small);
    EXPECT_EQ(small.List, TRect(TPoint(20, 166), 384, 629));
    EXPECT_EQ(small.ListFontHeight, -15);
    EXPECT_EQ(small.ListRowHeight, 35);
    EXPECT_EQ(small.Frame, TRect(TPoint(434, 166), 780, 629));
    EXPECT_TRUE(ListPageLayout(1300, 847, CatalogPageDesign()).Small);
    // 1235 x 848: the picture block at its design size, list and frame side by side.
    const TListPageGeometry large = ListPageLayout(1235, 848, CatalogPageDesign());
    EXPECT_FALSE(large.Small);
    EXPECT_EQ(large.List, TRect(TPoint(20, 140), 394, 630));
    EXPECT_EQ(large.ListFontHeight, -16);
    EXPECT_EQ(large.Frame, TRect(TPoint(434, 140), 781, 630));
    // Larger pages grow the frame: 1920 x 1080 fits 781 x 345 into 1466 x 577.
    const TListPageGeometry full = ListPageLayout(1920, 1080, CatalogPageDesign(true));
    EXPECT_EQ(full.Frame.Width(), 1306);
    EXPECT_EQ(full.Frame.Height(), 577 + 285);
    // The style page has no menu: large from 1235 x 809.
    EXPECT_FALSE(ListPageLayout(1235, 809, StylePageDesign()).Small);
    EXPECT_TRUE(ListPageLayout(1235, 808, StylePageDesign()).Small);
}

TEST(FamilyPageLayout, TheBlockKeepsItsSizeOrScalesAlike) {
    const TFamilyLayout wide = FamilyLayout(1700, 1040);
    EXPECT_EQ(wide.BlockWidth, 1660);
    EXPECT_EQ(wide.BlockHeight, 880);
    EXPECT_EQ(wide.Panels[0], TRect(TPoint(20, 140), 1075, 430));
    EXPECT_EQ(wide.Panels[1], TRect(TPoint(1115, 140), 565, 430));
    EXPECT_EQ(wide.Panels[5], TRect(TPoint(1280, 590), 400, 430));
    EXPECT_EQ(wide.TitleFonts[0], -31);
    const TFamilyLayout low = FamilyLayout(1700, 600);
    EXPECT_EQ(low.BlockHeight, 440);
    EXPECT_EQ(low.BlockWidth, 830);
    EXPECT_EQ(low.TitleFonts[0], -16);
    const TFamilyLayout narrow = FamilyLayout(1000, 1040);
    EXPECT_EQ(narrow.BlockWidth, 960);
    EXPECT_EQ(narrow.BlockHeight, 509);
}

TEST_F(StepPagesTest, AFamilyOpensTheProductPageAndHoverRestoresThePanelsLook) {
    TCatalogProductFamilyView page(Host);
    page.resize(1700, 1040);
    page.show();
    QApplication::processEvents();
    const auto& prints = page.Panels()[1];
    const QString own = SkinData(prints.Panel);
    page.PanelMouseEnter(prints.Image);
    EXPECT_EQ(page.Current(), prints.Panel);
    EXPECT_EQ(SkinData(prints.Panel), QStringLiteral("Catalog.ProductFamily.OverPanel"));
    // From the picture onto the panel's title: still inside the panel.
    page.PanelMouseLeave(prints.Image, prints.Panel->geometry().center());
    EXPECT_EQ(page.Current(), prints.Panel);
    page.PanelMouseLeave(prints.Panel, QPoint(-10, -10));
    EXPECT_EQ(page.Current(), nullptr);
    EXPECT_EQ(SkinData(prints.Panel), own);

    page.PanelMouseEnter(page.Panels()[0].Title);
    page.FamilyClick(2742);
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("SetRoot 2742"), QStringLiteral("GoNext")}));
    EXPECT_EQ(page.Current(), nullptr);
    // A family whose node the catalogue lacks does nothing.
    Host.Calls.clear();
    Sql(QStringLiteral("DELETE FROM Nodes WHERE ID=2954"));
    page.FamilyClick(2954);
    EXPECT_TRUE(Host.Calls.isEmpty());
}

TEST_F(StepPagesTest, TheFamilyMenuAndTheCommonButtonsAskTheHost) {
    TCatalogColorView page(Host);
    page.SetProduct(Find<TProduct>(7));
    page.ShowPage();
    EXPECT_TRUE(page.Activated());
    page.MenuButtons()[3]->click();
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("SetRoot 2954"),
                                       QStringLiteral("SetState %1").arg(int(TAssistantState::CatalogProduct))}));
    Host.Calls.clear();
    page.PreviousButton()->click();
    page.PricesButton()->click();
    page.HelpButton()->click();
    page.VideotutorialButton()->click();
    page.OpenProjectButton()->click();
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("GoPrevious"), QStringLiteral("PriceMatrix"),
                                       QStringLiteral("Help -1"), QStringLiteral("VideoTutorials"),
                                       QStringLiteral("DoOpenAlbum")}));
    // Moves of a page that is not the host's current one are not heard.
    TRecordingAssistantHost other;
    other.CurrentPage = &page;
    TCatalogPaperSizeView stranger(other);
    stranger.PreviousButtonClick();
    EXPECT_TRUE(other.Calls.isEmpty());
}

TEST_F(StepPagesTest, WithoutAVideoAddressTheHelpButtonsHide) {
    URLVideoTutorials.clear();
    TCatalogCanvasFrameView canvas(Host);
    canvas.SetProduct(Find<TProduct>(9));
    canvas.ShowPage();
    EXPECT_FALSE(canvas.HelpButton()->isVisibleTo(&canvas));
    TCatalogColorView colour(Host);
    colour.SetProduct(Find<TProduct>(7));
    colour.ShowPage();
    EXPECT_TRUE(colour.HelpButton()->isVisibleTo(&colour));
    // The option and paper size pages have no video help at all.
    URLVideoTutorials = QStringLiteral("https://www.brevane.example/videotutoriales");
    TCatalogOptionAView option(Host);
    TCatalogPaperSizeView paper(Host);
    option.VideotutorialButton()->click();
    paper.VideotutorialButton()->click();
    EXPECT_TRUE(Host.Calls.isEmpty());
}

TEST_F(StepPagesTest, TheProductPageLaysItsListOutByTheSmallAndLargeRules) {
    TCatalogProductView page(Host);
    page.resize(1234, 900);
    page.SetRoot(Find<TNode>(2742));
    page.show();
    QApplication::processEvents();
    ASSERT_EQ(page.size(), QSize(1234, 900));
    EXPECT_EQ(page.ListBox()->geometry(), ToQRect(ListPageLayout(1234, 900, CatalogPageDesign(true)).List));
    page.resize(1235, 848);
    QApplication::processEvents();
    EXPECT_EQ(page.ListBox()->geometry(), QRect(20, 140, 394, 630));
    EXPECT_EQ(page.Frame()->geometry(), QRect(434, 140, 781, 630));
}

}  // namespace
}  // namespace brv
