// The grid layout designer: the four fitting methods on an A4 page at 254 ppi, stacking blocks into a
// composition, the target switching to the whole spread, values that leave no room, and what Ok and Save
// make of the composition (photo boxes on the sheet, a template with its thumbnail in the item library).
// labels: griddesigner
// test-main: gui
#include "designer/GridDesigner.h"
#include "DesignerFixture.h"
#include "album/Album.Layers.FrameBox.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.Storage.h"
#include "dunmarro/maindefs.h"
#include "skin/CreateNewNode.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace brv {
namespace {

using designertest::TDesignerProject;

class GridDesignerTest : public ::testing::Test {
protected:
    // A page of 2100 x 2970 (category 5) carrying two picture boxes.
    TSheet* Page() {
        TSheet* sheet = Project.AddSheet(2100, 2970);
        Project.AddPage(sheet, TRect(0, 0, 2100, 2970), 1, 5);
        Project.AddColourBox(sheet, TRect(10, 10, 200, 200), qRgb(255, 0, 0));
        Project.AddColourBox(sheet, TRect(300, 300, 500, 500), qRgb(0, 0, 255));
        return sheet;
    }
    TDesignerProject Project;
};

TEST_F(GridDesignerTest, SideBySideFitWidthMakesBothBlocksEquallyHighAndCentresThem) {
    TGridDesigner designer;
    designer.SetSheet(Page());
    EXPECT_EQ(designer.Width, 2100);
    EXPECT_EQ(designer.Height, 2970);
    EXPECT_EQ(designer.Category, QStringLiteral("5"));
    designer.Fit(gfM1Width);
    // u = (1900 - 150 - 25) / 15.75 = 109.52, v = (15u + 100) / 12 = 145.24: landscape cells 438 x 328
    // at pitches 488.1 and 378.6, the portrait column from Trunc(3 * 488.1) = 1464 at pitch 630.95.
    // Bounds (0, 0, 1899, 1842) move by ((2100 - 1899) div 2, (2970 - 1842) div 2) = (100, 564).
    const TRectList& cells = designer.List();
    ASSERT_EQ(cells.size(), 18u);
    EXPECT_EQ(cells[0], TRect(100, 564, 538, 892));
    EXPECT_EQ(cells[14], TRect(1076, 2078, 1514, 2406));
    EXPECT_EQ(cells[15], TRect(1564, 564, 1999, 1144));
    EXPECT_EQ(cells[17], TRect(1564, 1825, 1999, 2406));
    EXPECT_EQ(cells[14].Bottom, cells[17].Bottom);  // equally high blocks
    EXPECT_EQ(designer.ResultSize(), TSize(1899, 1842));
    const QImage preview = designer.Preview();
    EXPECT_EQ(preview.size(), QSize(2100, 2970));
    EXPECT_EQ(preview.pixel(300, 700), qRgb(127, 127, 127));
    EXPECT_EQ(preview.pixel(560, 700), qRgb(255, 255, 255));  // the gap between two cells
    // A mistyped size gives a small picture, not a huge one.
    designer.Width = 2000000;
    EXPECT_EQ(designer.Preview().size(), QSize(4000, 5));
}

TEST_F(GridDesignerTest, OtherMethodsFillTheirSide) {
    TGridDesigner designer;
    designer.SetSheet(Page());
    // Stacked, each block as wide as the page inside the margins: u = (1900 - 100) / 12 = 150,
    // v = 1900 / 3 = 633.3; the portrait block starts at Trunc(1 * 500) = 500 and ends at
    // 500 + Trunc(3 * 2583.3 - 50) = 8200.
    designer.LandscapeRows = 1;
    designer.Fit(gfM2Width);
    ASSERT_EQ(designer.List().size(), 6u);
    EXPECT_EQ(designer.ResultSize(), TSize(1900, 8200));
    // Side by side fitted to the height: u = (2770 - 200) / 15, v = (2770 - 100) / 12, both 2770 high.
    designer.LandscapeRows = 5;
    designer.Fit(gfM1Height);
    EXPECT_EQ(designer.ResultSize().cy, 2770);
    // The L shape: a 3 x 5 landscape block (1414 x 1842) with three portrait cells of 435 x 580 to its
    // right (row gap Trunc((1842 - 1742.9) / 2) = 49), three columns below it (column gap 53) and the
    // corner column: 15 + 3 + 9 + 3 cells.
    designer.Fit(gfM3Width);
    const TRectList& cells = designer.List();
    ASSERT_EQ(cells.size(), 30u);
    const int x = cells[0].Left;
    const int y = cells[0].Top;
    EXPECT_EQ(OffsetRect(cells[16], -x, -y), TRect(1464, 629, 1899, 1210));
    EXPECT_EQ(OffsetRect(cells[19], -x, -y), TRect(488, 1892, 924, 2472));
    EXPECT_EQ(OffsetRect(cells[29], -x, -y), TRect(1464, 3153, 1899, 3734));
}

TEST_F(GridDesignerTest, AddLayersStacksBlocksCentredUnderTheCompositionAndClearDropsIt) {
    TGridDesigner designer;
    designer.SetSheet(Page());
    designer.Fit(gfM1Width);
    designer.AddLayers();
    // Alone, the composition is the block, centred as it was.
    EXPECT_EQ(designer.Composition(), designer.List());
    designer.AddLayers();
    const TRectList& twice = designer.Composition();
    ASSERT_EQ(twice.size(), 36u);
    // The second copy lies 1842 + 50 lower, the whole centred vertically: (2970 - 3734) div 2 = -382.
    EXPECT_EQ(twice[0], TRect(100, -382, 538, -54));
    for (size_t i = 0; i < 18; ++i) {
        EXPECT_EQ(twice[i + 18], OffsetRect(twice[i], 0, 1892));
    }
    EXPECT_EQ(BoundRect(twice).Top + 1842 + 50, twice[18].Top);
    // A narrower block (one landscape cell, 900 wide inside margins of 600) goes centred under it.
    designer.Clear();
    EXPECT_FALSE(designer.HasComposition());
    EXPECT_TRUE(designer.Shown().empty());
    designer.Fit(gfM1Width);
    designer.AddLayers();
    designer.Margins = TRect(600, 600, 600, 600);
    designer.LandscapeCols = designer.LandscapeRows = 1;
    designer.PortraitCols = 0;
    designer.Fit(gfM1Width);
    ASSERT_EQ(designer.List(), (TRectList{TRect(600, 1147, 1500, 1822)}));
    designer.AddLayers();
    const TRectList& mixed = designer.Composition();
    ASSERT_EQ(mixed.size(), 19u);
    // Under (100, 564, 1999, 2406) at x 100 + (1899 - 900) div 2 = 599, then all moved up by 363.
    EXPECT_EQ(mixed[0], TRect(100, 201, 538, 529));
    EXPECT_EQ(mixed[18], TRect(599, 2093, 1499, 2768));
}

TEST_F(GridDesignerTest, DoubleTargetsTheWholeSpreadWithItsCategories) {
    TSheet* spread = Project.AddSheet(2000, 800);
    Project.AddPage(spread, TRect(0, 0, 1000, 800), 1, 3);
    Project.AddPage(spread, TRect(1000, 0, 2000, 800), 2, 4);
    Project.AddPage(spread, TRect(1000, 0, 2000, 800), 3, 3);
    TGridDesigner designer;
    designer.SetSheet(spread);
    EXPECT_EQ(TSize(designer.Width, designer.Height), TSize(1000, 800));
    designer.SetDouble(true);
    EXPECT_EQ(TSize(designer.Width, designer.Height), TSize(2000, 800));
    EXPECT_EQ(designer.Category, QStringLiteral("3,4"));
    designer.SetDouble(false);
    EXPECT_EQ(designer.Width, 1000);
    EXPECT_EQ(designer.Category, QStringLiteral("3"));

    TSheet* plain = Project.AddSheet(500, 500);
    Project.AddPage(plain, TRect(0, 0, 500, 500), 1, 0);
    designer.SetSheet(plain);
    EXPECT_TRUE(designer.Category.isEmpty());
}

TEST_F(GridDesignerTest, ValuesWithoutRoomAreAnErrorAndKeepTheCells) {
    TGridDesigner designer;
    designer.SetSheet(Page());
    designer.Fit(gfM1Width);
    const TRectList before = designer.List();
    struct Case {
        const char* Name;
        TGridFit Method;
        int Width, Cols, Rows, PortraitCols, PortraitRows;
    };
    const Case cases[] = {
        {"no block at all", gfM1Width, 2100, 0, 5, 1, 0},
        {"no block, stacked", gfM2Height, 2100, 3, 0, 0, 3},
        {"margins wider than the page", gfM1Width, 150, 3, 5, 1, 3},
        {"nothing left inside the margins", gfM3Width, 250, 1, 1, 1, 1},
        {"portrait cells under a pixel", gfM3Width, 252, 1, 1, 1, 1},
        {"M4 with a zero divisor", gfM4, 2100, 9, 16, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TGridDesigner trial = designer;
        trial.Width = c.Width;
        trial.LandscapeCols = c.Cols;
        trial.LandscapeRows = c.Rows;
        trial.PortraitCols = c.PortraitCols;
        trial.PortraitRows = c.PortraitRows;
        EXPECT_THROW(trial.Fit(c.Method), Exception);
        EXPECT_EQ(trial.List(), before);
    }
}

TEST_F(GridDesignerTest, OkReplacesEveryLayerWithPhotoBoxesAtTheComposition) {
    TSheet* sheet = Page();
    TGridDesignerDlg dialog;
    dialog.SetSheet(sheet);
    // Right after a fit the composition is still empty: every layer goes and none comes.
    dialog.FitClick(gfM1Width);
    dialog.Designer().ApplyToSheet();
    EXPECT_EQ(sheet->Layers()->Count(), 0);

    dialog.AddLayersClick();
    dialog.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
    EXPECT_EQ(dialog.result(), mrOk);
    dialog.Designer().ApplyToSheet();
    ASSERT_EQ(sheet->Layers()->Count(), 18);
    auto* first = dynamic_cast<TFrameBox*>(sheet->Layers()->Get(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->BoundRect(), TRect(100, 564, 538, 892));
    EXPECT_EQ(sheet->Layers()->Get(17)->BoundRect(), TRect(1564, 1825, 1999, 2406));
}

TEST_F(GridDesignerTest, DialogReadsEditsInOrderAndShowsATextError) {
    TGridDesignerDlg dialog;
    dialog.SetSheet(Page());
    auto edit = [&](const char* AName) { return dialog.findChild<QLineEdit*>(QString::fromLatin1(AName)); };
    EXPECT_EQ(edit("WidthEd")->text(), QStringLiteral("2100"));
    EXPECT_EQ(edit("MarginEd")->text(), QStringLiteral("100"));
    EXPECT_EQ(edit("chEd")->text(), QStringLiteral("3"));
    dialog.FitClick(gfM1Width);
    EXPECT_TRUE(dialog.ErrorText().isEmpty());
    EXPECT_EQ(edit("ResultWidthEd")->text(), QStringLiteral("1899"));
    const TRectList before = dialog.Designer().List();

    edit("WidthEd")->setText(QStringLiteral("1500"));
    edit("MarginEd")->setText(QStringLiteral("diez"));
    dialog.FitClick(gfM1Width);
    EXPECT_FALSE(dialog.ErrorText().isEmpty());
    EXPECT_EQ(dialog.Designer().Width, 1500);  // read before the faulty edit
    EXPECT_EQ(dialog.Designer().List(), before);

    // The double page check refreshes the edits.
    dialog.findChild<QCheckBox*>(QStringLiteral("DoubleChk"))->click();
    EXPECT_EQ(edit("WidthEd")->text(), QStringLiteral("2100"));
}

TEST_F(GridDesignerTest, SaveWritesTheTemplateAndItsThumbnailIntoTheItemLibrary) {
    const QString savedUserData = UserDataFolder;
    UserDataFolder = Project.Dir.filePath(QStringLiteral("data"));
    TGridDesignerDlg dialog;
    dialog.SetSheet(Page());
    dialog.FitClick(gfM2Width);
    QString chosen;
    TScriptedDialogs script([&](QDialog& ADialog) {
        auto& save = dynamic_cast<TSaveItemAsDlg&>(ADialog);
        EXPECT_EQ(save.Category, QStringLiteral("5"));
        EXPECT_EQ(save.KindItem, kiLayout);
        save.NodeList()->setCurrentItem(save.NodeList()->topLevelItem(0));
        save.NameEdit()->setText(QStringLiteral("Rejilla"));
        save.AddBtn()->click();
        chosen = save.FileName();
        return save.result();
    });
    dialog.findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
    UserDataFolder = savedUserData;
    ASSERT_FALSE(chosen.isEmpty()) << dialog.ErrorText().toStdString();
    EXPECT_TRUE(dialog.ErrorText().isEmpty()) << dialog.ErrorText().toStdString();
    // With no composition yet (only a fit), the template holds nothing but its size.
    std::unique_ptr<TLayout> read(TLayoutReader().LoadFromFile(chosen));
    EXPECT_EQ(TSize(read->Width(), read->Height()), TSize(2100, 2970));
    EXPECT_EQ(read->Layers().Count(), 0);
    const QFileInfo file(chosen);
    EXPECT_TRUE(QFileInfo::exists(file.absolutePath() + "/" + file.completeBaseName() + ".thumb"));

    // After AddLayers the template has one photo box per cell.
    dialog.AddLayersClick();
    const std::unique_ptr<TLayout> built = dialog.Designer().BuildLayout();
    ASSERT_EQ(built->Layers().Count(), 18);
    EXPECT_NE(dynamic_cast<TLFrameBox*>(built->Layers().Get(0)), nullptr);
    EXPECT_EQ(built->Layers().Get(0)->BoundRect(), dialog.Designer().Composition()[0]);
}

}  // namespace
}  // namespace brv
