// The thumbnail grid decodes the cells in view first, at the window's own scheduling priority, and only
// then the cells of the next screen, at a lower one, so that scrolling a screen down finds them ready.
// labels: picker photobar
#include "openimages/ThumbnailGrid.h"
#include "openimages/Thumbnails.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace brv {
namespace {

int ThreadNice() {
#ifdef __linux__
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
#else
    return 0;
#endif
}

// A decoder that waits for a gate and notes the scheduling priority each file was decoded at.
struct TRecordingDecoder {
    std::atomic<bool> Open{false};
    std::mutex Lock;
    std::map<QString, int> Nice;
    TThumbnailLoader::TDecoder Decoder() {
        return [this](const QString& AFileName, QSize) {
            while (!Open) {
                QThread::msleep(1);
            }
            std::lock_guard<std::mutex> lock(Lock);
            Nice[AFileName] = ThreadNice();
            return QImage(4, 4, QImage::Format_RGB32);
        };
    }
};

QString CellFile(int AIndex) {
    return QStringLiteral("cell%1").arg(AIndex);
}

// The cells whose box shows in the viewport.
int LastInView(TThumbnailGrid& AGrid) {
    int last = -1;
    while (last + 1 < AGrid.Count() && AGrid.ThumbRect(last + 1).top() < AGrid.viewport()->height()) {
        ++last;
    }
    return last;
}

TEST(ThumbnailAhead, TheCellsInViewComeFirstAtTheWindowsPriorityAndTheNextScreenAfter) {
    TRecordingDecoder decoder;
    TThumbnailGrid grid;
    grid.Loader().SetDecoder(decoder.Decoder());
    // 64-pixel boxes with 6-pixel gaps in a 300 x 200 view: 4 columns, 2 whole rows and part of a third.
    grid.resize(300, 200);
    grid.SetThumbSize(64, 64);
    grid.SetSource([](int AIndex) { return TThumbnailGrid::TCell{QImage(), CellFile(AIndex), QString()}; });
    grid.SetCount(400);
    grid.show();
    QApplication::processEvents();
    grid.viewport()->repaint();
    const int columns = grid.Columns();
    const int lastInView = LastInView(grid);
    ASSERT_EQ(columns, 4);
    ASSERT_EQ(lastInView, 11);

    // While the cells in view are being decoded nothing else is asked for.
    EXPECT_EQ(grid.Pending(), lastInView + 1);
    decoder.Open = true;
    QElapsedTimer clock;
    clock.start();
    const auto inViewShown = [&] {
        for (int i = 0; i <= lastInView; ++i) {
            if (!grid.HasPicture(i)) {
                return false;
            }
        }
        return true;
    };
    while (!inViewShown() && clock.elapsed() < 10000) {
        QApplication::processEvents();
    }
    grid.viewport()->repaint();
    grid.Loader().WaitForDone();

    // Then the next screen (two rows) is decoded, and nothing past it.
    const int lastAhead = lastInView + 2 * columns;
    for (int i = 0; i <= lastAhead; ++i) {
        EXPECT_TRUE(grid.HasPicture(i)) << i;
    }
    EXPECT_FALSE(grid.HasPicture(lastAhead + 1));
    EXPECT_EQ(decoder.Nice.count(CellFile(lastAhead + 1)), 0u);
    // The cells in view at the priority of the window's thread, those ahead at a lower one.
    const int own = ThreadNice();
    for (int i = 0; i <= lastAhead; ++i) {
        ASSERT_EQ(decoder.Nice.count(CellFile(i)), 1u) << i;
        if (i <= lastInView) {
            EXPECT_EQ(decoder.Nice[CellFile(i)], own) << i;
        } else {
            EXPECT_GT(decoder.Nice[CellFile(i)], own) << i;
        }
    }

    // A screen further down, every cell in view is there before anything is decoded.
    grid.verticalScrollBar()->setValue(2 * (64 + TThumbnailGrid::kBorder));
    const int lastNow = LastInView(grid);
    EXPECT_EQ(lastNow, lastAhead);
    for (int i = columns * 2; i <= lastNow; ++i) {
        EXPECT_TRUE(grid.HasPicture(i)) << i;
    }
}

}  // namespace
}  // namespace brv
