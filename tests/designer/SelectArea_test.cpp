// The area picker: joining adjacent pages in either order, starting anew on a page elsewhere, releasing end
// and middle pages, the enabling of its buttons and the fitting of the sketch.
// labels: areapicker
// test-main: gui
#include "designer/SelectArea.h"
#include "DesignerFixture.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace brv {
namespace {

using designertest::TDesignerProject;

class SelectAreaTest : public ::testing::Test {
protected:
    // Three pages of 100 x 200 in a row, and a fourth below the first, lower.
    void SetUp() override {
        Sheet = Project.AddSheet(300, 400);
        Project.AddPage(Sheet, TRect(0, 0, 100, 200), 1);
        Project.AddPage(Sheet, TRect(100, 0, 200, 200), 2);
        Project.AddPage(Sheet, TRect(200, 0, 300, 200), 3);
        Project.AddPage(Sheet, TRect(0, 200, 100, 300), 4);
        Area.SetSheet(Sheet);
    }
    TDesignerProject Project;
    TSheet* Sheet = nullptr;
    TSelectArea Area;
};

TEST_F(SelectAreaTest, AdjacentPagesJoinInEitherOrderOthersStartAnew) {
    Area.Click(0);
    Area.Click(1);
    EXPECT_EQ(Area.ActiveArea(), TRect(0, 0, 200, 200));
    Area.DeselectAll();
    Area.Click(1);
    Area.Click(0);
    EXPECT_EQ(Area.ActiveArea(), TRect(0, 0, 200, 200));
    // Page 4 touches page 1 but has another width: a new area with that page alone.
    Area.Click(3);
    EXPECT_EQ(Area.ActiveArea(), TRect(0, 200, 100, 300));
    EXPECT_FALSE(Area.Pressed(0));
    EXPECT_FALSE(Area.Pressed(1));
    EXPECT_TRUE(Area.Pressed(3));
}

TEST_F(SelectAreaTest, ReleasingEndMiddleAndLastPage) {
    Area.Click(0);
    Area.Click(1);
    Area.Click(2);
    EXPECT_EQ(Area.ActiveArea(), TRect(0, 0, 300, 200));
    // The middle page cannot be cut off: the area stays and so does its toggle.
    Area.Click(1);
    EXPECT_EQ(Area.ActiveArea(), TRect(0, 0, 300, 200));
    EXPECT_TRUE(Area.Pressed(1));
    // An end page shrinks the area.
    Area.Click(2);
    EXPECT_EQ(Area.ActiveArea(), TRect(0, 0, 200, 200));
    EXPECT_FALSE(Area.Pressed(2));
    Area.Click(1);
    Area.Click(0);
    EXPECT_TRUE(Area.ActiveArea().IsEmpty());
    EXPECT_FALSE(Area.OkEnabled());
}

TEST_F(SelectAreaTest, ButtonsOptionsAndFitting) {
    // These pages do not fill one rectangle: Select All is never offered.
    EXPECT_FALSE(Area.ContiguosPages());
    EXPECT_FALSE(Area.SelectAllEnabled());

    TSheet* spread = Project.AddSheet(400, 200);
    Project.AddPage(spread, TRect(0, 0, 200, 200), 5);
    Project.AddPage(spread, TRect(200, 0, 400, 200), 6);
    TSelectAreaDlg dialog;
    dialog.Area().SaveImageBox = false;
    dialog.SetSheet(spread);
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("OkBtn"));
    auto* all = dialog.findChild<QPushButton*>(QStringLiteral("SelectAllBtn"));
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(all->isEnabled());
    dialog.PageButton(1)->click();
    dialog.PageButton(0)->click();
    EXPECT_EQ(dialog.ActiveArea(), TRect(0, 0, 400, 200));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(all->isEnabled());  // everything is chosen
    EXPECT_TRUE(dialog.PageButton(0)->isChecked());
    EXPECT_FALSE(dialog.Area().SaveImageBox);
    EXPECT_TRUE(dialog.Area().SaveFrameMask);

    // A sheet wider than the panel's proportion fits its width and is centred vertically.
    // 192.5 rounds to the even 192.
    EXPECT_EQ(TSelectArea::FitSheet(TSize(770, 451), 4000, 1000), TRect(0, 129, 770, 321));
    EXPECT_EQ(TSelectArea::FitSheet(TSize(770, 451), 1000, 1000), TRect(159, 0, 610, 451));
}

}  // namespace
}  // namespace brv
