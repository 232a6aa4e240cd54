// The option pages (cover, colour, canvas frame, fold, option) and the paper size and number-of-pages pages.
// labels: optionpages
// test-main: gui
#include "WizardFixture.h"

#include "wizard/Catalog.Cover.View.h"
#include "wizard/Catalog.Options.View.h"
#include "wizard/Catalog.PaperSize.View.h"
#include "wizard/frames/Assistant.Frames.Grid.h"

#include <QPushButton>

namespace brv {
namespace {

class OptionPagesTest : public TWizardTest {};

std::vector<int> IDs(const std::vector<TCustomEntity*>& AEntities) {
    std::vector<int> ids;
    for (TCustomEntity* entity : AEntities) {
        ids.push_back(entity->ID());
    }
    return ids;
}

QStringList Texts(const TListRows& ARows) {
    QStringList texts;
    for (const TListRow& row : ARows) {
        texts << QStringLiteral("%1:%2").arg(row.Level).arg(row.Text);
    }
    return texts;
}

TEST_F(OptionPagesTest, ColoursAndCanvasFramesComeFromTheProductsCodes) {
    // Colour 1 twice, colour 2 on two paper sizes, colour 3 only on a code that is not enabled.
    Sql(QStringLiteral("INSERT INTO Products (ID, Name, QuantityMin, QuantityMax, QuantityMul) VALUES "
                       "(43, 'Colores', 1, 10, 1)"));
    Sql(QStringLiteral("INSERT INTO LocalProductCodes (ID, Product, PaperSize, Color, LocalProductCode, ITEMID, "
                       "Flags) VALUES (430, 43, 1, 1, 'A', 'A', 3), (431, 43, 2, 2, 'B', 'B', 1), "
                       "(432, 43, 1, 2, 'C', 'C', 1), (433, 43, 1, 1, 'D', 'D', 1), (434, 43, 1, 3, 'E', 'E', 0)"));
    TCatalogOptionModel colours(TCatalogOptionModel::TKind::Color, Host, nullptr);
    colours.SetProduct(Find<TProduct>(43));
    EXPECT_EQ(IDs(colours.Choices()), (std::vector<int>{1, 2}));
    colours.SetPaperSize(Find<TProductPaperSize>(2));
    EXPECT_EQ(IDs(colours.Choices()), (std::vector<int>{2}));
    colours.SetPaperSize(Find<TProductPaperSize>(1));
    EXPECT_EQ(IDs(colours.Choices()), (std::vector<int>{1, 2}));

    // A canvas frame offered only by a code that cannot be ordered is still offered.
    Find<TLocalProductCode>(26)->SetActive(false);
    TCatalogOptionModel frames(TCatalogOptionModel::TKind::CanvasFrame, Host, nullptr);
    frames.SetProduct(Find<TProduct>(9));
    EXPECT_EQ(IDs(frames.Choices()), (std::vector<int>{1, 2, 3}));
    frames.SetPaperSize(Find<TProductPaperSize>(14));
    EXPECT_EQ(IDs(frames.Choices()), (std::vector<int>{1, 2}));
    // A new product drops the paper size and the choice.
    frames.SetChoice(Find<TProductCanvasFrame>(2));
    frames.SetProduct(Find<TProduct>(10));
    EXPECT_EQ(frames.PaperSize(), nullptr);
    EXPECT_EQ(frames.Choice(), nullptr);
}

TEST_F(OptionPagesTest, ATileChoosesAndGoesOnARowOnlyOnTheColourAndCanvasPages) {
    TCatalogLeafletFoldView folds(Host);
    folds.SetProduct(Find<TProduct>(12));
    folds.ShowPage();
    ASSERT_EQ(folds.Frame()->Items().size(), 3u);
    folds.Model().RowClick(Find<TLeafletFold>(21));
    EXPECT_TRUE(Host.Calls.isEmpty());
    EXPECT_TRUE(folds.NextButton()->isVisibleTo(&folds));
    folds.Frame()->Items()[1]->Click();
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("SetProduct 12"), QStringLiteral("SetFold 21"),
                                       QStringLiteral("GoNext")}));

    Host.Calls.clear();
    TCatalogColorView colours(Host);
    colours.SetProduct(Find<TProduct>(7));
    colours.ShowPage();
    EXPECT_FALSE(colours.NextButton()->isVisibleTo(&colours));
    colours.Model().RowClick(Find<TProductColor>(2));
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("SetProductColor 2"), QStringLiteral("GoNext")}));

    // A node tile stands for the entity its attribute names; anything else chooses nothing.
    Host.Calls.clear();
    TCatalogOptionModel options(TCatalogOptionModel::TKind::OptionA, Host, nullptr);
    options.SetProduct(Find<TProduct>(9));
    Sql(QStringLiteral("INSERT INTO Nodes (ID, Name, Attributes) VALUES (5000, 'Item', 'OptionA=2'), "
                       "(5001, 'Item', NULL)"));
    options.TileClick(Find<TNode>(5001));
    EXPECT_TRUE(Host.Calls.isEmpty());
    options.TileClick(Find<TProductColor>(1));
    EXPECT_TRUE(Host.Calls.isEmpty());
    options.TileClick(Find<TNode>(5000));
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("SetProduct 9"), QStringLiteral("SetOptionA 2"),
                                       QStringLiteral("GoNext")}));
}

TEST_F(OptionPagesTest, TheCoverPageOffersTheCoversTheProductCanBeOrderedWith) {
    TCatalogCoverModel model(Host, nullptr);
    model.SetProduct(Find<TProduct>(2));
    model.Show();
    // The A4 book's own covers: the padded cover and the collections are the square book's.
    EXPECT_EQ(Texts(model.Rows()),
              (QStringList{QStringLiteral("0:Tapas de fotolibro"), QStringLiteral("1:Tapa dura"),
                           QStringLiteral("1:Tapa blanda")}));
    TCatalogCoverModel square(Host, nullptr);
    square.SetProduct(Find<TProduct>(1));
    square.Show();
    EXPECT_EQ(square.Rows().size(), 5u);
    // A product without covers: no group is offered.
    TCatalogCoverModel none(Host, nullptr);
    none.SetProduct(Find<TProduct>(10));
    none.Show();
    EXPECT_TRUE(none.Rows().empty());

    // Coming back with the same product selects the row of the current cover; a group clears the choice.
    TCatalogCoverView page(Host);
    page.SetProduct(Find<TProduct>(2));
    page.SetCover(Find<TProductCover>(5));
    page.ShowPage();
    EXPECT_EQ(page.Model().Node(), Find<TNode>(3760));
    EXPECT_TRUE(page.NextButton()->isVisibleTo(&page));
    page.NextButtonClick();
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("SetCover 5"), QStringLiteral("GoNext")}));
    page.Model().ShowNode(Find<TNode>(3752));
    page.UpdateButtons();
    EXPECT_EQ(page.Model().Cover(), nullptr);
    EXPECT_FALSE(page.NextButton()->isVisibleTo(&page));
    page.SetProduct(Find<TProduct>(2));
    page.SetCover(Find<TProductCover>(4));
    page.ShowPage();
    EXPECT_EQ(page.Model().Node(), Find<TNode>(3759));
}

TEST_F(OptionPagesTest, PaperSizesByGroupOrFlat) {
    // The canvas groups its sizes: the first group's sizes are the tiles on entry.
    TCatalogPaperSizeView canvas(Host);
    canvas.SetProduct(Find<TProduct>(9));
    canvas.ShowPage();
    const QString medium = GetPaperSizeCaption(Find<TProductPaperSize>(14));
    const QString large = GetPaperSizeCaption(Find<TProductPaperSize>(15));
    EXPECT_EQ(Texts(canvas.Model().Rows()), (QStringList{QStringLiteral("0:Lienzos medianos"), QStringLiteral("1:") + medium,
                                                          QStringLiteral("0:Lienzos grandes"), QStringLiteral("1:") + large}));
    EXPECT_FALSE(medium.contains(QStringLiteral("%1")));
    EXPECT_EQ(IDs(canvas.Model().Tiles()), std::vector<int>{14});
    EXPECT_TRUE(canvas.Model().RowClick(Find<TNode>(2903)));
    EXPECT_EQ(IDs(canvas.Model().Tiles()), std::vector<int>{15});
    canvas.Model().TileClick(Find<TProductPaperSize>(15));
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("SetProduct 9"), QStringLiteral("SetPaperSize 15"),
                                       QStringLiteral("GoNext")}));

    // The prints list their sizes: a row chooses without going on, "Siguiente" goes on.
    Host.Calls.clear();
    TCatalogPaperSizeModel prints(Host, nullptr);
    prints.SetProduct(Find<TProduct>(3));
    prints.Show();
    EXPECT_EQ(prints.Rows().size(), 4u);
    EXPECT_EQ(IDs(prints.Tiles()), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_FALSE(prints.RowClick(Find<TProductPaperSize>(5)));
    EXPECT_TRUE(Host.Calls.isEmpty());
    prints.Next();
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("SetProduct 3"), QStringLiteral("SetPaperSize 5"),
                                       QStringLiteral("GoNext")}));
}

TEST_F(OptionPagesTest, TheNumberOfPagesIsChosenOnlyByTheTiles) {
    TCatalogNumberOfPagesView page(Host);
    page.SetProduct(Find<TProduct>(13));
    page.ShowPage();
    EXPECT_EQ(Texts(page.Model().Rows()), (QStringList{QStringLiteral("0:Una cara"), QStringLiteral("0:Dos caras")}));
    ASSERT_EQ(page.Frame()->Items().size(), 2u);
    EXPECT_FALSE(page.NextButton()->isVisibleTo(&page));
    page.Frame()->Items()[1]->Click();
    EXPECT_EQ(Host.Calls, (QStringList{QStringLiteral("SetProduct 13"), QStringLiteral("SetNumberOfPages 2"),
                                       QStringLiteral("GoNext")}));
    // A tile without a number chooses 0 and stays.
    Host.Calls.clear();
    Sql(QStringLiteral("INSERT INTO Nodes (ID, Name, Attributes) VALUES (5002, 'Item', NULL)"));
    page.Model().TileClick(Find<TNode>(5002));
    EXPECT_EQ(page.Model().NumberOfPages(), 0);
    EXPECT_TRUE(Host.Calls.isEmpty());
    // Coming back with the host's number shows "Siguiente".
    page.SetNumberOfPages(2);
    page.ShowPage();
    EXPECT_TRUE(page.NextButton()->isVisibleTo(&page));
    // A new product resets the number.
    page.SetProduct(Find<TProduct>(12));
    EXPECT_EQ(page.Model().NumberOfPages(), 0);
}

}  // namespace
}  // namespace brv
