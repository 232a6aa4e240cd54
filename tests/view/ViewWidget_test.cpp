// The canvas as a widget: the view position and its limits, the scroll bars, zoom notifications, the
// wheel steps with the main window's settings, the mouse modes that exclude each other, and the paint
// locks.
// labels: canvas
// test-main: gui
#include "view/Album.View.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace brv {
namespace {

class ViewWidget : public ::testing::Test {
protected:
    std::unique_ptr<TAlbumViewer> Viewer = std::make_unique<TAlbumViewer>();
    std::vector<int> Changes;

    void SetUp() override {
        Viewer->resize(404, 304);
        Viewer->show();
        QApplication::processEvents();
        Viewer->SetTrimBox({0, 0, 2000, 1000});
        Viewer->SetMediaBox({0, 0, 2000, 1000});
        Viewer->SetCropBox({0, 0, 2000, 1000});
        Viewer->Blank();
        Viewer->OnViewChange = [this](TAlbumViewer*, int change) { Changes.push_back(change); };
    }
};

TEST_F(ViewWidget, ViewPositionIsClampedAndScrollBarsFollow) {
    Viewer->SetZoom(100);
    Viewer->SetZoom(50);
    Viewer->SetZoom(100);
    int mx, my;
    Viewer->GetMaxViewXY(mx, my);
    // W + 1 sheet pixels at 100 %, less the client area.
    EXPECT_EQ(mx, 2001 - Viewer->ClientWidth());
    EXPECT_EQ(my, 1001 - Viewer->ClientHeight());
    EXPECT_EQ(Viewer->horizontalScrollBar()->maximum(), mx);
    EXPECT_EQ(Viewer->verticalScrollBar()->maximum(), my);
    EXPECT_EQ(Viewer->horizontalScrollBar()->pageStep(), Viewer->ClientWidth());

    Viewer->SetViewXY(0, 0);
    Changes.clear();
    Viewer->SetViewX(-5);
    EXPECT_EQ(Viewer->ViewX(), 0);
    EXPECT_TRUE(Changes.empty());  // the view did not move
    Viewer->SetViewX(1 << 30);
    EXPECT_EQ(Viewer->ViewX(), mx);
    EXPECT_EQ(Changes, std::vector<int>{0});
    EXPECT_EQ(Viewer->horizontalScrollBar()->value(), mx);
    // The scroll bar moves the view.
    Viewer->verticalScrollBar()->setValue(37);
    EXPECT_EQ(Viewer->ViewY(), 37);
    // A sheet that fits hides the bars again.
    Viewer->Fit();
    QApplication::processEvents();
    EXPECT_EQ(Viewer->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(Viewer->ViewX(), 0);
}

TEST_F(ViewWidget, ZoomWritesNotifyOnce) {
    Viewer->SetZoom(100);
    Changes.clear();
    Viewer->SetZoom(100);
    Viewer->SetZoom(0);
    Viewer->SetZoom(-3);
    EXPECT_TRUE(Changes.empty());
    Viewer->SetZoom(200);
    EXPECT_DOUBLE_EQ(Viewer->Zoom(), 200);
    ASSERT_FALSE(Changes.empty());
    EXPECT_EQ(Changes.back(), 1);
}

TEST_F(ViewWidget, WheelStepsWithTheMainWindowSettings) {
    TIEMouseWheelParams& wheel = Viewer->MouseWheelParams();
    wheel.Action = TIEMouseWheelParams::iemwZoom;
    wheel.Variation = TIEMouseWheelParams::iemwPercentage;
    wheel.Value = 8;
    wheel.InvertDirection = true;
    wheel.ZoomPosition = TIEMouseWheelParams::iemwMouse;
    std::vector<double> asked;
    Viewer->OnZoomIn = [&](TAlbumViewer*, double& z) { asked.push_back(z); };
    Viewer->OnZoomOut = [&](TAlbumViewer*, double& z) { asked.push_back(-z); };
    struct Case {
        double From;
        int Delta;
        double To;
    };
    // A notch away from the user zooms in by Max(Round(zoom x 8 / 100), 1), towards the user out.
    for (const Case c : {Case{100, 120, 108}, Case{108, -120, 99}, Case{10, 120, 11}, Case{5, -120, 4},
                         Case{250, 120, 270}}) {
        Viewer->SetZoom(c.From);
        asked.clear();
        Viewer->MouseWheel(c.Delta, 100, 80, false);
        EXPECT_DOUBLE_EQ(Viewer->Zoom(), c.To) << c.From;
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_DOUBLE_EQ(std::abs(asked[0]), c.To);
        EXPECT_EQ(asked[0] > 0, c.To > c.From);
    }
    // The handler may change the new zoom.
    Viewer->OnZoomIn = [](TAlbumViewer*, double& z) { z = 400; };
    Viewer->SetZoom(100);
    Viewer->MouseWheel(120, 100, 80, false);
    EXPECT_DOUBLE_EQ(Viewer->Zoom(), 400);
    // Parts of a notch from a high-resolution wheel count once they make a whole notch.
    Viewer->OnZoomIn = nullptr;
    Viewer->SetZoom(100);
    const QPointF at(100, 80);
    for (int i = 0; i < 2; ++i) {
        QWheelEvent event(at, Viewer->mapToGlobal(at), QPoint(), QPoint(0, 60), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Viewer->viewport(), &event);
        EXPECT_DOUBLE_EQ(Viewer->Zoom(), i == 0 ? 100 : 108);
    }
    // With the action off or AutoFit on nothing happens.
    wheel.Action = TIEMouseWheelParams::iemwNone;
    Viewer->MouseWheel(120, 100, 80, false);
    EXPECT_DOUBLE_EQ(Viewer->Zoom(), 108);
}

TEST_F(ViewWidget, WheelScrollsVerticallyOrSideways) {
    TIEMouseWheelParams& wheel = Viewer->MouseWheelParams();
    wheel.Action = TIEMouseWheelParams::iemwVScroll;
    wheel.Variation = TIEMouseWheelParams::iemwPercentage;
    wheel.Value = 10;
    Viewer->SetZoom(100);
    Viewer->MouseWheel(-120, 0, 0, false);
    const int step = int(std::nearbyint(Viewer->ClientHeight() * 0.1));
    EXPECT_EQ(Viewer->ViewY(), step);
    Viewer->MouseWheel(-120, 0, 0, true);
    EXPECT_EQ(Viewer->ViewX(), int(std::nearbyint(Viewer->ClientWidth() * 0.1)));
}

TEST_F(ViewWidget, MouseModesExcludeEachOther) {
    const auto bit = [](TAlbumViewMouseInteractItems i) { return MouseInteractBit(i); };
    Viewer->SetMouseInteract(bit(miZoom) | bit(miSelect));
    // miZoom is new and miSelect too; the first rule that applies is the selection's: it keeps miZoom.
    EXPECT_EQ(Viewer->MouseInteract(), bit(miZoom) | bit(miSelect));
    Viewer->MultiSelectedLayers().push_back(nullptr);
    Viewer->SetMouseInteract(Viewer->MouseInteract() | bit(miMoveLayer) | bit(miSelectLayer));
    EXPECT_EQ(Viewer->MouseInteract(), bit(miMoveLayer) | bit(miSelectLayer));
    EXPECT_EQ(Viewer->MultiSelectedLayerCount(), 0);
    Viewer->SetMouseInteract(Viewer->MouseInteract() | bit(miScroll) | bit(miMoveTrim));
    EXPECT_EQ(Viewer->MouseInteract(), bit(miScroll) | bit(miSelectLayer) | bit(miMoveTrim));
}

TEST_F(ViewWidget, SmoothViewChange) {
    Viewer->SetZoom(100);
    Viewer->SetViewXY(0, 0);
    Viewer->SetSmoothScrollValue(0);
    Viewer->SetViewXYSmooth(300, 20);
    EXPECT_EQ(Viewer->ViewX(), 300);
    Viewer->SetViewXY(0, 0);
    // With 8, each step covers an eighth of the way left (the first at once), at least a pixel, so that
    // the view arrives.
    Viewer->SetSmoothScrollValue(8);
    Viewer->SetViewXYSmooth(800, 40);
    EXPECT_EQ(Viewer->ViewX(), 100);
    EXPECT_EQ(Viewer->ViewY(), 5);
    QElapsedTimer wait;
    wait.start();
    while ((Viewer->ViewX() != 800 || Viewer->ViewY() != 40) && wait.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(Viewer->ViewX(), 800);
    EXPECT_EQ(Viewer->ViewY(), 40);
}

TEST_F(ViewWidget, DisplayRectAndIdealSize) {
    // A 1000 x 500 sheet rectangle from (200, 100) shown in the client: the height decides.
    Viewer->SetScrollBars(ssNone);
    Viewer->SetZoom(100);
    const int cw = Viewer->ClientWidth();
    const int ch = Viewer->ClientHeight();
    Viewer->DisplayImageRect({200, 100, 1200, 600});
    // Wider than the client's proportions: the height grows to Round(1000 x ch / cw).
    ASSERT_GT(1000.0 / 500, double(cw) / ch);
    const double height = std::nearbyint(1000.0 * ch / cw);
    EXPECT_DOUBLE_EQ(Viewer->Zoom(), ch / height * 100);
    EXPECT_EQ(Viewer->ViewX(), int(std::nearbyint(200 * ch / height)));
    EXPECT_EQ(Viewer->IdealComponentWidth(), int(Viewer->Zoom() * 20) + 1);
}

TEST_F(ViewWidget, PaintLocksCount) {
    EXPECT_EQ(Viewer->LockPaint(), 1);
    EXPECT_EQ(Viewer->LockPaint(), 2);
    EXPECT_EQ(Viewer->NPUnLockPaint(), 1);
    EXPECT_EQ(Viewer->UnLockPaint(), 0);
    EXPECT_EQ(Viewer->UnLockPaint(), 0);
    Viewer->UnLockUpdate();  // at zero: relayout, and the count stays at zero
    Viewer->LockUpdate();
    Viewer->UnLockUpdateEx();
    EXPECT_EQ(Viewer->LockPaintCount(), 0);
}

}  // namespace
}  // namespace brv
