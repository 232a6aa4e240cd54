// The small controls: nine-slice composition, the repeat-click schedule and the progress bar.
// test-main: gui
#include "skin/CustomControls.h"
#include "skin/QelPanels.h"
#include "skin/QelStringGrid.h"
#include "skin/RepeatClick.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace brv {
namespace {

TEST(QelPanel, NineSlicesKeepCornersAndStretchTheRest) {
    // A 30 x 30 bitmap in nine 10 x 10 blocks of their own colour.
    QImage bitmap(30, 30, QImage::Format_ARGB32);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            bitmap.setPixel(x, y, qRgb(x / 10 * 100, y / 10 * 100, 7));
        }
    }
    const QImage panel = ComposeNineSlice(bitmap, {10, 10, 10, 10}, QSize(100, 50));
    auto block = [](int bx, int by) { return qRgb(bx * 100, by * 100, 7); };
    // Corners 10 x 10, edges stretched to 80 wide or 30 high, the centre to 80 x 30.
    EXPECT_EQ(panel.pixel(9, 9), block(0, 0));
    EXPECT_EQ(panel.pixel(10, 9), block(1, 0));
    EXPECT_EQ(panel.pixel(89, 0), block(1, 0));
    EXPECT_EQ(panel.pixel(90, 0), block(2, 0));
    EXPECT_EQ(panel.pixel(0, 39), block(0, 1));
    EXPECT_EQ(panel.pixel(0, 40), block(0, 2));
    EXPECT_EQ(panel.pixel(10, 10), block(1, 1));
    EXPECT_EQ(panel.pixel(89, 39), block(1, 1));
    EXPECT_EQ(panel.pixel(99, 49), block(2, 2));
    // Margins that leave the centre no width compose nothing.
    const QImage none = ComposeNineSlice(bitmap, {15, 10, 15, 10}, QSize(100, 50));
    EXPECT_EQ(qAlpha(none.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(none.pixel(50, 25)), 0);
}

TEST(QelPanel, FlatLookShrinksByHalfTheBorder) {
    TQelPanel panel;
    EXPECT_EQ(panel.size(), QSize(185, 41));
    panel.resize(100, 60);
    panel.SetBorderWidth(3);
    EXPECT_EQ(panel.FlatRect(), TRect(1, 1, 99, 59));
}

// Click times of a held button, the timer driven by a clock of our own.
std::vector<int> ClickTimes(TRepeatClick& ARepeat, int AUntil) {
    QPushButton button;
    std::vector<int> times;
    int now = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { times.push_back(now); });
    ARepeat.MouseDown(&button);
    while (now + ARepeat.Interval() <= AUntil) {
        now += ARepeat.Interval();
        ARepeat.Tick();
    }
    ARepeat.MouseUp(&button);
    return times;
}

TEST(RepeatClick, BallisticScheduleSpeedsUpToTheMinimum) {
    TRepeatClick repeat;
    const std::vector<int> times = ClickTimes(repeat, 4000);
    ASSERT_GE(times.size(), 23u);
    EXPECT_EQ(std::vector<int>(times.begin(), times.begin() + 6), (std::vector<int>{0, 250, 500, 748, 993, 1234}));
    // The interval shrinks by the click count each tick: 50 ms is reached at the 21st click.
    EXPECT_EQ(times[20], 3689);
    EXPECT_EQ(times[21] - times[20], 50);
    EXPECT_EQ(times[22] - times[21], 50);
    EXPECT_FALSE(repeat.Active());
    EXPECT_EQ(repeat.ClicksNumber(), 0);
    // The next press starts again at 250 ms.
    EXPECT_EQ(ClickTimes(repeat, 600), (std::vector<int>{0, 250, 500}));
}

TEST(RepeatClick, SteadyRhythmWithoutBallistics) {
    TRepeatClick repeat;
    repeat.SetBalistic(false);
    repeat.SetRepeatingDelay(100);
    EXPECT_EQ(ClickTimes(repeat, 400), (std::vector<int>{0, 100, 200, 300, 400}));
    repeat.MouseUp(nullptr);  // harmless without a press
}

TEST(ProgressBar, FillsItsShareOfTheWidth) {
    TProgressBar bar;
    bar.resize(200, 10);
    bar.SetBarColor(0x0000FF);
    bar.SetBackgroundColor(0xFFFFFF);
    bar.SetPosition(37);
    EXPECT_EQ(bar.BarWidth(), 74);
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(image.pixelColor(73, 5), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(74, 5), QColor(255, 255, 255));
    bar.SetPosition(150);
    EXPECT_GE(bar.BarWidth(), 200);
}

TEST(QelStringGrid, BitmapScrollsWithTheCells) {
    TQelStringGrid grid;
    grid.resize(300, 200);
    grid.horizontalHeader()->hide();
    grid.verticalHeader()->hide();
    grid.setRowCount(40);
    grid.setColumnCount(10);
    grid.setColumnWidth(0, 64);
    grid.setColumnWidth(1, 80);
    for (int r = 0; r < 40; ++r) {
        grid.setRowHeight(r, 20);
    }
    QImage bitmap(1000, 100, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    grid.SetBitmap(bitmap);
    grid.show();
    grid.horizontalScrollBar()->setValue(2);  // two columns scrolled out
    EXPECT_EQ(grid.columnAt(0), 2);
    EXPECT_EQ(grid.BitmapOrigin(QRect(0, 0, 50, 20)).x(), 144);
    grid.verticalScrollBar()->setValue(6);  // 120 pixels of rows above: wraps at the bitmap's 100
    EXPECT_EQ(grid.BitmapOrigin(QRect(0, 0, 50, 20)).y(), 20);
}

}  // namespace
}  // namespace brv
