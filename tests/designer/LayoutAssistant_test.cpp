// The grid layout assistant: the grid over a page and over a spread, the locked layers it carries, the
// margins in tenths of a millimetre, which fields are enabled, and the errors of an area with no room.
// labels: gridassistant
// test-main: gui
#include "designer/LayoutAssistant.h"
#include "DesignerFixture.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

using designertest::TDesignerProject;

std::vector<TRect> FrameRects(TLayout& ALayout) {
    std::vector<TRect> result;
    for (const auto& layer : ALayout.Layers()) {
        if (dynamic_cast<TLFrameBox*>(layer.get()) != nullptr) {
            result.push_back(layer->BoundRect());
        }
    }
    return result;
}

class LayoutAssistantTest : public ::testing::Test {
protected:
    // A spread of two pages of 1000 x 800.
    TSheet* Spread() {
        TSheet* sheet = Project.AddSheet(2000, 800);
        Project.AddPage(sheet, TRect(0, 0, 1000, 800), 1, 3);
        Project.AddPage(sheet, TRect(1000, 0, 2000, 800), 2, 4);
        return sheet;
    }
    TPageConfig Config(int ARows, int ACols) {
        TPageConfig config;
        config.PixelsPerInch = 100;
        config.RowCount = ARows;
        config.ColCount = ACols;
        config.LeftMargin = config.RightMargin = config.TopMargin = config.BottomMargin = 10;
        config.HzMargin = config.VtMargin = 20;
        config.CenterMargin = 30;
        return config;
    }
    TDesignerProject Project;
};

TEST_F(LayoutAssistantTest, FourColumnsOnASpreadSplitAtTheFoldThreeSpreadOverIt) {
    TSheet* sheet = Spread();
    const TRect all(0, 0, 2000, 800);
    std::unique_ptr<TLayout> four = Config(1, 4).CalculateLayout(*sheet, all);
    // Page 0: from 10, width (1000 - 10 - 30 - 20) / 2 = 470; page 1 from 1000 + 30.
    EXPECT_EQ(FrameRects(*four),
              (std::vector<TRect>{TRect(10, 10, 480, 790), TRect(500, 10, 970, 790),
                                  TRect(1030, 10, 1500, 790), TRect(1520, 10, 1990, 790)}));
    // Three columns ignore the fold: (2000 - 20 - 40) / 3 = 646.
    std::unique_ptr<TLayout> three = Config(1, 3).CalculateLayout(*sheet, all);
    EXPECT_EQ(FrameRects(*three), (std::vector<TRect>{TRect(10, 10, 656, 790), TRect(676, 10, 1322, 790),
                                                      TRect(1342, 10, 1988, 790)}));
    EXPECT_EQ(three->Pages(), (std::vector<TRect>{TRect(0, 0, 1000, 800), TRect(1000, 0, 2000, 800)}));
    EXPECT_EQ(three->Categories(), (std::vector<int>{3, 4}));
    EXPECT_EQ(three->Width(), 2000);
    EXPECT_FALSE(three->AutoRotate());
    // Row-major order: row 1, column 0 is layer 3 of a 2 x 3 grid.
    std::unique_ptr<TLayout> grid = Config(2, 3).CalculateLayout(*sheet, all);
    ASSERT_EQ(FrameRects(*grid).size(), 6u);
    EXPECT_EQ(FrameRects(*grid)[3], TRect(10, 410, 656, 790));
}

TEST_F(LayoutAssistantTest, LockedLayersComeAlongBackgroundsFirstAndZeroRowsMakeNoPages) {
    TSheet* sheet = Spread();
    TLayer* unlocked = Project.AddColourBox(sheet, TRect(0, 0, 100, 100), qRgb(1, 2, 3));
    unlocked->SetLocked(false);
    TLayer* logo = Project.AddColourBox(sheet, TRect(1100, 100, 1200, 200), qRgb(1, 2, 3));
    logo->SetLocked(true);
    TLayer* background = Project.AddColourBox(sheet, TRect(1000, 0, 2000, 800), qRgb(1, 2, 3));
    background->SetLocked(true);
    background->SetBackground(true);
    // The right page only: the locked layers there, moved to the area's corner.
    std::unique_ptr<TLayout> layout = Config(1, 1).CalculateLayout(*sheet, TRect(1000, 0, 2000, 800));
    ASSERT_EQ(layout->Layers().Count(), 3);
    EXPECT_TRUE(layout->Layers().Get(0)->Background());
    EXPECT_EQ(layout->Layers().Get(0)->BoundRect(), TRect(0, 0, 1000, 800));
    EXPECT_NE(dynamic_cast<TLFrameBox*>(layout->Layers().Get(1)), nullptr);
    EXPECT_EQ(layout->Layers().Get(2)->BoundRect(), TRect(100, 100, 200, 200));
    auto* copied = dynamic_cast<TLImageBox*>(layout->Layers().Get(2));
    ASSERT_NE(copied, nullptr);
    EXPECT_FALSE(copied->Image().Empty());

    for (const auto& [rows, cols] : {std::pair{0, 2}, std::pair{2, 0}}) {
        std::unique_ptr<TLayout> empty =
            Config(rows, cols).CalculateLayout(*sheet, TRect(1000, 0, 2000, 800));
        EXPECT_EQ(empty->Layers().Count(), 2);
        EXPECT_TRUE(empty->Pages().empty());
    }
}

TEST_F(LayoutAssistantTest, AreaWithoutRoomIsAnErrorNotACrash) {
    TSheet* sheet = Spread();
    struct TCase {
        TRect Area;
        int Cols;
        int Margin;
    };
    // Narrower than the first page (no pages across), lower than it, margins wider than the area.
    for (const TCase& c : {TCase{TRect(0, 0, 500, 800), 2, 10}, TCase{TRect(0, 0, 1000, 300), 1, 10},
                           TCase{TRect(0, 0, 1000, 800), 2, 990}}) {
        TPageConfig config = Config(1, c.Cols);
        config.LeftMargin = c.Margin;
        try {
            config.CalculateLayout(*sheet, c.Area);
            ADD_FAILURE() << "no error for " << c.Area.Width();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("CalculateLayout(): Error layout create"));
        }
    }
    TDesignerProject empty;
    TSheet* bare = empty.AddSheet(100, 100);
    EXPECT_THROW(Config(1, 1).CalculateLayout(*bare, TRect(0, 0, 100, 100)), Exception);
}

TEST_F(LayoutAssistantTest, DialogStateMarginsPagesAndEnabling) {
    EXPECT_EQ(TenthsToPixels(60, 300), 71);  // 6 mm at 300 ppi: 70.87
    EXPECT_EQ(TenthsToPixels(80, 254), 80);
    Project.Album()->SetPixelsPerInch(300);
    TSheet* sheet = Spread();
    TLayoutAssistant assistant;
    assistant.SetSheet(sheet);
    EXPECT_EQ(assistant.ActivePage(), ALLPAGE);
    EXPECT_TRUE(assistant.PageEnabled(ALLPAGE));
    EXPECT_TRUE(assistant.PageEnabled(LEFTPAGE));
    EXPECT_FALSE(assistant.PageVisible(TOPPAGE));
    assistant.SetActivePage(ALLPAGE);
    EXPECT_EQ(assistant.ActiveArea(), TRect(0, 0, 2000, 800));
    EXPECT_EQ(assistant.Config().LeftMargin, 71);
    EXPECT_EQ(assistant.Config().CenterMargin, 94);  // 8 mm
    ASSERT_NE(assistant.Layout(), nullptr);
    EXPECT_FALSE(assistant.CenterMarginEnabled());  // one column
    assistant.Cols = 2;
    EXPECT_TRUE(assistant.CenterMarginEnabled());
    EXPECT_TRUE(assistant.HMarginEnabled());
    EXPECT_FALSE(assistant.VMarginEnabled());
    assistant.Cols = 3;
    EXPECT_FALSE(assistant.CenterMarginEnabled());
    assistant.Cols = 2;
    assistant.SetActivePage(RIGHTPAGE);
    EXPECT_EQ(assistant.ActiveArea(), TRect(1000, 0, 2000, 800));
    EXPECT_FALSE(assistant.CenterMarginEnabled());
    // An impossible grid keeps the previous template.
    TLayout* before = assistant.Layout();
    assistant.LeftMargin = 5000;
    EXPECT_THROW(assistant.Recalculate(), Exception);
    EXPECT_EQ(assistant.Layout(), before);

    // One page on the right half of a sheet starts on the right page.
    TSheet* single = Project.AddSheet(2000, 800);
    Project.AddPage(single, TRect(1000, 0, 2000, 800), 5);
    TLayoutAssistantDlg dialog;
    dialog.SetSheet(single);
    EXPECT_EQ(dialog.Assistant().ActivePage(), RIGHTPAGE);
    EXPECT_EQ(dialog.ActiveArea(), TRect(1000, 0, 2000, 800));
    EXPECT_TRUE(dialog.ErrorText().isEmpty());
    ASSERT_NE(dialog.Assistant().Layout(), nullptr);

    // OK drops the grid on the sheet at the page's corner, in place of the unlocked layers there.
    std::unique_ptr<TLayout> layout = dialog.TakeLayout();
    PlaceLayoutOnSheet(*single, *layout, dialog.ActiveArea());
    ASSERT_EQ(single->Layers()->Count(), 1);
    EXPECT_EQ(single->Layers()->Get(0)->BoundRect(), TRect(1071, 71, 1929, 729));
}

}  // namespace
}  // namespace brv
