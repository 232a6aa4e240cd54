// The photo side bar: natural order, sizes in the hints, deleting a multi-selection; the hover watcher; the
// photo viewer's buttons.
// labels: photobar
#include "album/Frames.h"
#include "mainwindow/Stockers.h"
#include "openimages/ZoomImage.h"
#include "rtl/Format.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include "common/TestPictures.h"

#include <gtest/gtest.h>

namespace brv {
namespace {


// Runs the event loop for at least AMilliseconds, so that timers started on this thread can fire
// while the test waits. A plain sleep would leave them pending. The 1 ms sleep in each turn keeps
// the loop from using a whole core.
void Wait(int AMilliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < AMilliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// The unit changes only above 1024 of the smaller one, so both sides of each boundary are tested:
// 1024 stays in Bytes and 1025 / 1024 becomes 1.00 Kb. The last size is 1572865, and 1572865 /
// 1048576 gives 1.50 Mb.
TEST(PhotoBarTest, SizeTexts) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0 Bytes"},          {1024, "1024 Bytes"},    {1025, "1.00 Kb"},
        {1048576, "1024.00 Kb"}, {1048577, "1.00 Mb"},    {3 * 1048576 / 2 + 1, "1.50 Mb"},
    };
    for (const auto& [size, text] : cases) {
        EXPECT_EQ(FrameSizeText(size), QString::fromLatin1(text)) << size;
    }
}

class PhotoBarListTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"foto10.jpg", "foto2.jpg", "foto1.jpg", "foto3.jpg", "foto20.jpg"}) {
            FFrames.Add(std::make_unique<Frames::TFrame>(WriteTestJpeg(FDir.path(), QString::fromLatin1(name))));
        }
        FStocker.Panel()->resize(600, 250);
        FStocker.SetFrames(&FFrames);
    }
    // Reads the names from the list and not from the thumbnails, so the tests see whether the
    // stocker changed the list itself.
    QStringList Names() {
        QStringList names;
        for (int i = 0; i < FFrames.Count(); ++i) {
            names.append(QFileInfo(FFrames.Get(i)->FileName()).fileName());
        }
        return names;
    }

    // Members are destroyed from last to first: the stocker goes before the list it was given a
    // pointer to, and the directory with the photo files goes last.
    QTemporaryDir FDir;
    Frames::TFrameList FFrames;
    TFrameStocker FStocker;
};

// Digits compare as numbers. A plain text comparison would give foto1, foto10, foto2, foto20,
// foto3; here foto10 belongs at index 3.
TEST_F(PhotoBarListTest, SortsTheListItselfInNaturalOrder) {
    EXPECT_EQ(Names(), QStringList({"foto1.jpg", "foto2.jpg", "foto3.jpg", "foto10.jpg", "foto20.jpg"}));
    ASSERT_EQ(FStocker.Items().size(), 5u);
    EXPECT_EQ(FStocker.Items()[3].Photo, FFrames.Get(3));
    EXPECT_EQ(FStocker.Thumbnails()->Count(), 5);
    // Lets the thumbnail loader finish before the fixture destroys the frames and removes their
    // files.
    FStocker.Thumbnails()->Loader().WaitForDone();
}

// Indexes refer to the sorted list, so 3, 0 and 2 are foto10, foto1 and foto3. The click order
// matters: erasing by index one after another in that order would remove foto10, foto1 and then
// foto20, because the list shrinks under the remaining indexes.
TEST_F(PhotoBarListTest, DeletesEveryThumbnailOfAMultiSelection) {
    FStocker.Thumbnails()->SetSelectedIndex(3);
    // Ctrl-clicks in the order 3, 0, 2.
    QList<int> order = {0, 2};
    for (int index : order) {
        const QPoint centre = FStocker.Thumbnails()->ThumbRect(index).center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, FStocker.Thumbnails()->viewport()->mapToGlobal(centre),
                          Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        // sendEvent delivers the press before it returns, so the selection can be checked right
        // after the loop.
        QApplication::sendEvent(FStocker.Thumbnails()->viewport(), &press);
    }
    ASSERT_EQ(FStocker.Thumbnails()->Selection(), QList<int>({3, 0, 2}));
    FStocker.DeleteBtnClick();
    EXPECT_EQ(Names(), QStringList({"foto2.jpg", "foto20.jpg"}));
    EXPECT_EQ(FStocker.Thumbnails()->Count(), 2);
    FStocker.Thumbnails()->Loader().WaitForDone();
}

// The hint is three lines joined by CR LF. The path ends without the file's extension, and the
// middle line is counted but its text is not compared.
TEST_F(PhotoBarListTest, HintHasPathDateAndSize) {
    const QStringList lines = FStocker.GetItemHint(0).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("foto1")));
    EXPECT_EQ(lines[2], FrameSizeText(QFileInfo(FFrames.Get(0)->FileName()).size()));
}

TEST(HoverWatcherTest, FastMovesOpenNothingARestOpensOnce) {
    TStockerBarWatcher watcher;
    watcher.SetTimeOut(80);
    QWidget a, b, c;
    std::vector<QWidget*> opened;
    watcher.OnTimeOut = [&](QWidget* APanel) { opened.push_back(APanel); };
    // Each change of panel must restart the 80 ms count. The four waits add up to 80 ms, but only
    // about 20 ms have passed since the last change, so nothing may have opened yet.
    for (QWidget* panel : {&a, &b, &c, &a}) {
        watcher.SetPanel(panel);
        Wait(20);
    }
    EXPECT_TRUE(opened.empty());
    Wait(200);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], &a);
    // The same panel again neither restarts the count nor opens it again.
    watcher.SetPanel(&a);
    EXPECT_FALSE(watcher.Waiting());
    Wait(150);
    EXPECT_EQ(opened.size(), 1u);
    // Leaving the tab stops the count.
    watcher.SetPanel(&b);
    watcher.SetPanel(nullptr);
    Wait(150);
    EXPECT_EQ(opened.size(), 1u);
    // An error of the handler stays in the watcher.
    watcher.OnTimeOut = [](QWidget*) { throw std::runtime_error("x"); };
    watcher.SetPanel(&c);
    // The handler throws while this wait processes events, so an exception that left the watcher
    // would end the test here.
    Wait(150);
    EXPECT_FALSE(watcher.Waiting());
}

TEST(PhotoViewerTest, ButtonsFollowThePlaceInTheList) {
    QTemporaryDir dir;
    Frames::TFrame one(WriteTestJpeg(dir.path(), QStringLiteral("1.jpg")));
    Frames::TFrame two(WriteTestJpeg(dir.path(), QStringLiteral("2.jpg")));
    Frames::TFrame three(WriteTestJpeg(dir.path(), QStringLiteral("3.jpg")));
    // The flags come in the order first, previous, next, last. The expected vectors below depend
    // on it.
    auto enabled = [](TZoomImageDlg& AViewer) {
        return std::vector<bool>{AViewer.FirstBtn()->isEnabled(), AViewer.PreviousBtn()->isEnabled(),
                                 AViewer.NextBtn()->isEnabled(), AViewer.LastBtn()->isEnabled()};
    };
    {
        TZoomImageDlg viewer;
        viewer.Add(&one);
        viewer.SetFrame(&one);
        viewer.ShowFrame();
        EXPECT_EQ(enabled(viewer), std::vector<bool>({false, false, false, false}));
    }
    TZoomImageDlg viewer;
    for (Frames::TFrame* frame : {&one, &two, &three}) {
        viewer.Add(frame);
    }
    // Adding frames makes none of them current, so showing now must leave the picture null and not
    // fail.
    viewer.ShowFrame();
    EXPECT_TRUE(viewer.Picture().isNull());
    viewer.SetFrame(&two);
    viewer.ShowFrame();
    EXPECT_FALSE(viewer.Picture().isNull());
    EXPECT_EQ(enabled(viewer), std::vector<bool>({true, true, true, true}));
    viewer.show();
    // Taken after show(), so that only the loads caused by the following steps are compared.
    // Setting the current frame again costs none, and a move to another frame costs one.
    const int loads = viewer.LoadCount();
    viewer.SetFrame(&two);
    EXPECT_EQ(viewer.LoadCount(), loads);
    viewer.Last();
    EXPECT_EQ(viewer.Frame(), &three);
    EXPECT_EQ(viewer.LoadCount(), loads + 1);
    EXPECT_EQ(enabled(viewer), std::vector<bool>({true, true, false, false}));
    // Two steps back from the third photo pass the second and end at the first.
    viewer.Previous();
    viewer.Previous();
    EXPECT_EQ(viewer.Frame(), &one);
    EXPECT_EQ(enabled(viewer), std::vector<bool>({false, false, true, true}));
    viewer.hide();
}

}  // namespace
}  // namespace brv
