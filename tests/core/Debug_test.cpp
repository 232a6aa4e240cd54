// labels: runlog
// test-main: gui
// The log viewer shows the run log's lines only while it is visible, from any thread.
#include "core/Debug.h"
#include "dunmarro/maindefs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <thread>

using namespace brv;

namespace {

TEST(DebugDlgTest, ShowsLinesOnlyWhileVisible) {
    QTemporaryDir dir;
    CreateRunLog(dir.filePath("viewer.log"));
    auto viewer = std::make_unique<TDebugDlg>();
    EXPECT_TRUE(viewer->Memo()->toPlainText().isEmpty());

    WriteLog("while hidden", 3);
    viewer->show();
    WriteLog("main thread", 3);
    std::thread([] { WriteLog("worker thread", 3); }).join();
    QCoreApplication::processEvents();
    viewer->hide();
    WriteLog("hidden again", 3);
    QCoreApplication::processEvents();

    const QStringList lines = viewer->Memo()->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("\tmain thread\t"));
    EXPECT_TRUE(lines[1].endsWith("\tworker thread\t"));

    viewer.reset();
    WriteLog("after the viewer", 3);  // the log goes on without it
    LogStream.reset();
}

}  // namespace
