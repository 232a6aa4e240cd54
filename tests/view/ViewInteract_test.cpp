// The canvas under the mouse and the keyboard: the grips of the current layer on screen, picking and
// multi-selecting layers, moving a layer (snapping, the trim box keeping its centre), resizing with the
// 50-pixel limit and the kept aspect ratio, rotating with the step snap, the drag-and-drop threshold and
// the keys (arrow nudges, Space scrolling, keys passed to the owner).
// labels: canvas
// test-main: gui
#include "view/Album.View.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace brv {
namespace {

constexpr TAlbumViewMouseInteract kSelect = MouseInteractBit(miSelectLayer);
constexpr TAlbumViewMouseInteract kSelectMove = MouseInteractBit(miSelectLayer) | MouseInteractBit(miMoveLayer);

class ViewInteract : public ::testing::Test {
protected:
    void SetUp() override {
        Layers = TAlbumObject::Create<TLayerList>(nullptr);
        // Three layers well apart on a 1000 x 800 sheet.
        A = Add({100, 100, 400, 300});
        B = Add({500, 100, 700, 300});
        C = Add({100, 450, 300, 650});
        Viewer = std::make_unique<TAlbumViewer>();
        Viewer->SetOffScreenPaint(true);
        Viewer->resize(1100, 900);
        Viewer->SetTrimBox({0, 0, 1000, 800});
        Viewer->SetMediaBox({0, 0, 1000, 800});
        Viewer->SetCropBox({0, 0, 1000, 800});
        Viewer->SetLayers(Layers);
        Viewer->Blank();
        Viewer->SetZoom(100);
        Viewer->SetMouseInteract(kSelect);
        Viewer->OnLayerNotify = [this](TAlbumViewer*, TLayer* ALayer, TIELayerEvent AEvent) {
            Events.push_back({ALayer, AEvent});
        };
        Paint();
    }
    void TearDown() override {
        Viewer.reset();
        TAlbumObject::Free(Layers);
    }
    TLayer* Add(const TRect& ABox) {
        TLayer* layer = TAlbumObject::Create<TLayer>(nullptr);
        layer->SetBoundRect(ABox);
        layer->FixResizeLayer();
        Layers->Add(layer);
        return layer;
    }
    // The hit tests read what the last paint noted.
    void Paint() { Viewer->BackBuffer(); }
    void Send(QEvent::Type AType, TPoint AClient, Qt::MouseButton AButton, Qt::MouseButtons AButtons,
              Qt::KeyboardModifiers AMods) {
        const QPointF p(AClient.X, AClient.Y);
        QMouseEvent event(AType, p, Viewer->viewport()->mapToGlobal(p), AButton, AButtons, AMods);
        QApplication::sendEvent(Viewer->viewport(), &event);
        Paint();
    }
    // Mouse steps at sheet points.
    void Press(TPoint ASheet, Qt::KeyboardModifiers AMods = Qt::NoModifier) {
        Send(QEvent::MouseButtonPress, Viewer->Bmp2Scr(ASheet), Qt::LeftButton, Qt::LeftButton, AMods);
    }
    void MoveTo(TPoint ASheet, Qt::KeyboardModifiers AMods = Qt::NoModifier) {
        Send(QEvent::MouseMove, Viewer->Bmp2Scr(ASheet), Qt::NoButton, Qt::LeftButton, AMods);
    }
    void Release(TPoint ASheet, Qt::KeyboardModifiers AMods = Qt::NoModifier) {
        Send(QEvent::MouseButtonRelease, Viewer->Bmp2Scr(ASheet), Qt::LeftButton, Qt::NoButton, AMods);
    }
    void Click(TPoint ASheet, Qt::KeyboardModifiers AMods = Qt::NoModifier) {
        Press(ASheet, AMods);
        Release(ASheet, AMods);
    }
    void Key(QEvent::Type AType, int AKey, Qt::KeyboardModifiers AMods = Qt::NoModifier) {
        QKeyEvent event(AType, AKey, AMods);
        QApplication::sendEvent(Viewer.get(), &event);
        Paint();
    }
    std::vector<TLayer*> Selection() { return Viewer->MultiSelectedLayers(); }

    struct TEvent {
        TLayer* Layer;
        TIELayerEvent Kind;
        bool operator==(const TEvent&) const = default;
    };
    TLayerList* Layers = nullptr;
    TLayer *A = nullptr, *B = nullptr, *C = nullptr;
    std::unique_ptr<TAlbumViewer> Viewer;
    std::vector<TEvent> Events;
};

TEST_F(ViewInteract, CurrentLayerShowsItsGrips) {
    const QRgb fill = qRgb(0xFF, 0xFF, 0xBA);  // the grips' default fill
    auto pixel = [this](TPoint AClient) { return Viewer->BackBuffer().ToQImage().pixel(AClient.X, AClient.Y); };
    auto corner = [this] { return Viewer->Bmp2Scr({100, 100}); };
    auto rightSide = [this] { return Viewer->Bmp2Scr({400, 200}); };
    Viewer->SetShowTransformControls(true);
    EXPECT_NE(pixel(corner()), fill);
    Viewer->SetCurrentLayer(A);
    Paint();
    EXPECT_EQ(pixel(corner()) & 0xFFFFFF, fill & 0xFFFFFF);
    EXPECT_EQ(pixel(rightSide()) & 0xFFFFFF, fill & 0xFFFFFF);
    // The hit test finds what was drawn.
    EXPECT_EQ(Viewer->FindLayerGrip(corner().X, corner().Y), ieTopLeft);
    EXPECT_EQ(Viewer->FindLayerGrip(rightSide().X, rightSide().Y), ieRightSide);
    // Without transform controls a selectable layer gets red corner marks instead.
    Viewer->SetShowTransformControls(false);
    Viewer->Relayout();
    Paint();
    EXPECT_NE(pixel(rightSide()) & 0xFFFFFF, fill & 0xFFFFFF);
    EXPECT_EQ(pixel(corner()) & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
}  // namespace brv
