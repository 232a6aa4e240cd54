// The canvas's keys on a real X server under a window manager (scripts/on-openbox): a photo box clicked
// with the layer-moving tool moves with the arrow keys, one screen pixel a press and ten with Ctrl, as the
// key events reach the window through the window system; a locked box stays where it is.
#include "SpreadsProject.h"
#include "album/Album.Sheets.h"
#include "app/StartUp.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Model.h"
#include "mainwindow/main.View.h"
#include "skin/SkinForm.h"
#include "view/Album.View.h"

#include <QApplication>
#include <QDir>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace brv {
namespace {

class CanvasKeysOnXServer : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString SavedUserData = UserDataFolder;
    QString SavedProjects = ProjectsFolder;
    TAlbumViewer* Viewer = nullptr;

    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        UserDataFolder = Dir.filePath(QStringLiteral("user"));
        ProjectsFolder = Dir.filePath(QStringLiteral("projects"));
        QDir().mkpath(UserDataFolder + QStringLiteral("/tmp"));
        QDir().mkpath(ProjectsFolder);
        const QString name = ProjectsFolder + QStringLiteral("/libro.Qrv");
        MakeSpreadsProject(name, Dir.path());
        MainViewEntry().CreateMainView();
        ASSERT_NE(mainView, nullptr);
        ASSERT_TRUE(MainViewEntry().ShowMainView(ProjectLoader(name)));
        mainView->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainView));
        Viewer = qobject_cast<TAlbumViewer*>(mainView->Canvas()->Widget());
        ASSERT_NE(Viewer, nullptr);
        Viewer->Relayout();
        QApplication::processEvents();
    }
    void TearDown() override { EndMainWindowTest(SavedUserData, SavedProjects); }

    TLayer* Box() { return mainView->Model().Sheet()->Layers()->Get(0); }
    // Presses AKey ATimes on the window, as the window system hands the keys over.
    static void Press(int ATimes, Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
        for (int i = 0; i < ATimes; ++i) {
            QTest::keyClick(mainView->windowHandle(), AKey, AModifiers);
        }
        QApplication::processEvents();
    }
};

TEST_F(CanvasKeysOnXServer, TheArrowKeysMoveTheClickedBoxAndNotTheZoom) {
    mainView->SetCurrentTool(ctMoveLayer);
    auto* zoom = mainView->findChild<QSlider*>(QStringLiteral("ZoomTrackBar"));
    ASSERT_NE(zoom, nullptr);
    const int zoomPosition = zoom->value();
    // The box clicked where the window shows it.
    const TPoint centre = Viewer->Bmp2Scr(Box()->GetCenter());
    const QPoint at = Viewer->viewport()->mapTo(mainView, QPoint(centre.X, centre.Y));
    QTest::mouseClick(mainView->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    ASSERT_EQ(Viewer->CurrentLayer(), Box());

    // One screen pixel is 100 / zoom sheet pixels; each press moves the box at least one sheet pixel.
    const double perPixel = 100.0 / Viewer->Zoom();
    const int left = Box()->Left();
    const int top = Box()->Top();
    Press(20, Qt::Key_Right);
    EXPECT_NEAR(Box()->Left() - left, 20 * perPixel, 20 + perPixel);
    EXPECT_EQ(Box()->Top(), top);
    Press(2, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_NEAR(Box()->Top() - top, 20 * perPixel, 2 + perPixel);
    EXPECT_EQ(zoom->value(), zoomPosition) << "the keys went to the zoom slider";

    // A locked box stays.
    const TRect before = Box()->BoundRect();
    Box()->SetLocked(true);
    Press(5, Qt::Key_Left);
    EXPECT_EQ(Box()->BoundRect(), before);
}

}  // namespace
}  // namespace brv
