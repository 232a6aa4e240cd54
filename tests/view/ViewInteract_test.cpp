// The canvas under the mouse and the keyboard: the grips of the current layer on screen, picking and
// multi-selecting layers, moving a layer (snapping, the trim box keeping its centre), resizing with the
// 50-pixel limit and the kept aspect ratio, rotating with the step snap, the drag-and-drop threshold and
// the keys (arrow nudges, Space scrolling, keys passed to the owner), the drag and drop the viewer starts,
// the trace lines of the interaction and the cursor pictures.
// labels: canvas
// test-main: gui
#include "album/Album.Layers.FrameBox.h"
#include "common/TraceLines.h"
#include "view/Album.View.h"
#include "view/AlbumViewer.Cursors.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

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
        // No drag of the tests waits for a real drop.
        Viewer->RunDrag = [](QDrag&) -> QObject* { return nullptr; };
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


TEST_F(ViewInteract, PickingAndMultiSelection) {
    // A click on the empty sheet clears the current layer and the multi-selection.
    Viewer->SetCurrentLayer(A);
    Selection() = {A, B};
    Viewer->MultiSelectedLayers() = {A, B};
    Click({900, 700});
    EXPECT_EQ(Viewer->CurrentLayer(), nullptr);
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(Events, (std::vector<TEvent>{{nullptr, ielSelected}}));

    // Ctrl+click on three layers: all three, in click order, the last current.
    Events.clear();
    Click({200, 200}, Qt::ControlModifier);
    Click({600, 200}, Qt::ControlModifier);
    Click({200, 500}, Qt::ControlModifier);
    EXPECT_EQ(Selection(), (std::vector<TLayer*>{A, B, C}));
    EXPECT_EQ(Viewer->CurrentLayer(), C);
    EXPECT_EQ(Events, (std::vector<TEvent>{{A, ielSelected}, {B, ielSelected}, {C, ielSelected}}));
    // Ctrl+click on the second again: current at the press, out of the selection at the release.
    Events.clear();
    Press({600, 200}, Qt::ControlModifier);
    EXPECT_EQ(Viewer->CurrentLayer(), B);
    EXPECT_TRUE(Events.empty());
    Release({600, 200}, Qt::ControlModifier);
    EXPECT_EQ(Selection(), (std::vector<TLayer*>{A, C}));
    EXPECT_EQ(Viewer->CurrentLayer(), C);
    EXPECT_EQ(Events, (std::vector<TEvent>{{C, ielSelected}}));

    // A plain click on a member: current at the press, the selection emptied at the release.
    Events.clear();
    Press({200, 200});
    EXPECT_EQ(Viewer->CurrentLayer(), A);
    EXPECT_EQ(Selection().size(), 2u);
    Release({200, 200});
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(Viewer->CurrentLayer(), A);
    EXPECT_EQ(Events, (std::vector<TEvent>{{A, ielSelected}}));
}

TEST_F(ViewInteract, DragThresholdStartsTheOwnersDrag) {
    int drags = 0;
    Viewer->OnStartDrag = [&](TAlbumViewer*, QMimeData*&) { ++drags; };
    Press({200, 200});
    ASSERT_EQ(Viewer->CurrentLayer(), A);
    MoveTo({204, 200});
    MoveTo({200, 196});
    EXPECT_EQ(drags, 0);
    MoveTo({205, 200});
    EXPECT_EQ(drags, 1);
    Release({205, 200});
    // A locked layer is not dragged away.
    A->SetLocked(true);
    Press({200, 200});
    MoveTo({220, 200});
    EXPECT_EQ(drags, 1);
}

TEST_F(ViewInteract, DragAndDropOfAPickedLayer) {
    QMimeData* given = nullptr;
    Viewer->OnStartDrag = [&](TAlbumViewer*, QMimeData*& AObject) {
        AObject = given = new QMimeData();
        given->setText(QStringLiteral("A"));
    };
    std::vector<TPoint> over;
    std::vector<TPoint> dropped;
    Viewer->OnDragOver = [&](TAlbumViewer*, QObject*, int x, int y, bool& AAccept) {
        over.push_back({x, y});
        AAccept = true;
    };
    Viewer->OnDragDrop = [&](TAlbumViewer*, QObject*, int x, int y) { dropped.push_back({x, y}); };
    QObject* ended = nullptr;
    int ends = 0;
    Viewer->OnEndDrag = [&](TAlbumViewer*, QObject* ATarget, int, int) {
        ended = ATarget;
        ++ends;
    };
    // What the drag manager does: enter, move over the viewer and drop on it.
    const QMimeData* carried = nullptr;
    Viewer->RunDrag = [&](QDrag& ADrag) -> QObject* {
        carried = ADrag.mimeData();
        QDragEnterEvent enter(QPoint(300, 250), Qt::MoveAction, ADrag.mimeData(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(Viewer->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(QPoint(320, 260), Qt::MoveAction, ADrag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Viewer->viewport(), &move);
        QDropEvent drop(QPointF(320, 260), Qt::MoveAction, ADrag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Viewer->viewport(), &drop);
        return Viewer->viewport();
    };
    Press({200, 200});
    MoveTo({210, 200});
    EXPECT_EQ(carried, given);
    EXPECT_EQ(over, (std::vector<TPoint>{{300, 250}, {320, 260}}));
    EXPECT_EQ(dropped, (std::vector<TPoint>{{320, 260}}));
    EXPECT_EQ(ended, Viewer->viewport());
    // One drag a press; without the owner's object the viewer's own is carried.
    MoveTo({240, 200});
    EXPECT_EQ(ends, 1);
    Release({240, 200});
    Viewer->OnStartDrag = nullptr;
    Press({200, 200});
    MoveTo({200, 190});
    ASSERT_NE(carried, nullptr);
    EXPECT_TRUE(carried->hasFormat(QString::fromLatin1(TAlbumViewer::kDragFormat)));
    EXPECT_EQ(ends, 2);
    // A drag the owner does not take is refused.
    Viewer->OnDragOver = nullptr;
    QMimeData other;
    QDragEnterEvent enter(QPoint(300, 250), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewer->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(ViewInteract, MovingALayer) {
    Viewer->SetMouseInteract(kSelectMove);
    Press({200, 200});
    ASSERT_EQ(Viewer->CurrentLayer(), A);
    ASSERT_EQ(Viewer->CurrentTool(), miMoveLayer);
    MoveTo({230, 250});
    EXPECT_EQ(A->BoundRect(), TRect(130, 150, 430, 350));
    // Moving right, the right edge comes within 5 pixels of B's left edge and snaps onto it.
    MoveTo({297, 250});
    EXPECT_EQ(A->BoundRect(), TRect(200, 150, 500, 350));
    // With Ctrl nothing snaps.
    MoveTo({298, 250}, Qt::ControlModifier);
    EXPECT_EQ(A->BoundRect(), TRect(198, 150, 498, 350));
    Release({298, 250});
    EXPECT_EQ(Events.front(), (TEvent{A, ielSelected}));
    EXPECT_EQ(Events.back(), (TEvent{A, ielMoved}));
    EXPECT_EQ(Events[1], (TEvent{A, ielMoving}));

    // Dragged far out of the sheet, the layer stops with its centre on the trim box's edge.
    Press({600, 200});
    MoveTo({1000, 0}, Qt::ControlModifier);
    MoveTo({1500, -400}, Qt::ControlModifier);
    EXPECT_EQ(B->GetCenter(), (TPoint{1000, 0}));
    Release({1500, -400});
}

TEST_F(ViewInteract, ResizingStopsAtFiftyPixels) {
    Viewer->SetShowTransformControls(true);
    Viewer->SetCurrentLayer(A);
    Paint();
    // A is 300 x 200; its left side is dragged far to the right.
    struct TCase {
        Qt::KeyboardModifiers Mods;
        TRect Expected;
    };
    for (const TCase& c : {TCase{Qt::NoModifier, TRect(350, 100, 400, 300)},
                           TCase{Qt::AltModifier, TRect(325, 175, 400, 225)}}) {
        A->SetBoundRect({100, 100, 400, 300});
        A->SetWidth(300);
        A->SetHeight(200);
        Viewer->Relayout();
        Paint();
        const TPoint grip = Viewer->Bmp2Scr({100, 200});
        ASSERT_EQ(Viewer->FindLayerGrip(grip.X, grip.Y), ieLeftSide);
        Events.clear();
        Press({100, 200}, c.Mods);
        ASSERT_EQ(Viewer->CurrentTool(), miResizeLayer);
        MoveTo({250, 200}, c.Mods);
        MoveTo({600, 200}, c.Mods);
        Release({600, 200}, c.Mods);
        EXPECT_EQ(A->BoundRect(), c.Expected);
        EXPECT_EQ(A->Width(), c.Expected.Width());
        EXPECT_EQ(A->Height(), c.Expected.Height());
        EXPECT_EQ(Events.back(), (TEvent{A, ielResized}));
        EXPECT_EQ(Events.front(), (TEvent{A, ielResizing}));
    }
    // The bottom-right corner pulled out grows the box to the pointer.
    A->SetBoundRect({100, 100, 400, 300});
    A->SetWidth(300);
    A->SetHeight(200);
    Viewer->Relayout();
    Paint();
    Press({400, 300});
    ASSERT_EQ(Viewer->CurrentGrip(), ieBottomRight);
    MoveTo({450, 360}, Qt::ControlModifier);
    Release({450, 360});
    EXPECT_EQ(A->BoundRect(), TRect(100, 100, 450, 360));
}

// A turned layer is resized in its own unturned frame: the dragged side follows the pointer turned back
// about the centre, the opposite side stays where it was, and the bounding box is the turned new size.
TEST_F(ViewInteract, ResizingATurnedLayer) {
    Viewer->SetShowTransformControls(true);
    Viewer->SetCurrentLayer(A);
    struct TCase {
        int Rotation;
        TPoint Grip;  // the middle of the unturned right side, turned about the centre (250, 200)
        TPoint To;    // 50 pixels further out
        TRect Expected;
    };
    // At 90 degrees the right side lies on top: x' = 250 + 200 = 450, the box (100, 100, 450, 300) of
    // 350 x 200 has its centre 25 to the right, turned to 25 above (250, 175): 200 x 350 about it. At 180
    // degrees the side lies on the left; the new centre is 25 to the left, (225, 200): 350 x 200 about it.
    for (const TCase& c : {TCase{90, {250, 50}, {250, 0}, TRect(150, 0, 350, 350)},
                           TCase{180, {100, 200}, {50, 200}, TRect(50, 100, 400, 300)}}) {
        A->SetWidth(300);
        A->SetHeight(200);
        A->SetRotation(c.Rotation);
        A->SetBoundRect(c.Rotation == 90 ? TRect(150, 50, 350, 350) : TRect(100, 100, 400, 300));
        Viewer->Relayout();
        Paint();
        const TPoint grip = Viewer->Bmp2Scr(c.Grip);
        ASSERT_EQ(Viewer->FindLayerGrip(grip.X, grip.Y), ieRightSide) << c.Rotation;
        Events.clear();
        Press(c.Grip);
        ASSERT_EQ(Viewer->CurrentTool(), miResizeLayer);
        MoveTo(c.To);
        Release(c.To);
        EXPECT_EQ(A->BoundRect(), c.Expected) << c.Rotation;
        EXPECT_EQ(A->Width(), 350) << c.Rotation;
        EXPECT_EQ(A->Height(), 200) << c.Rotation;
        EXPECT_EQ(A->Rotation(), c.Rotation);
        EXPECT_EQ(Events.back(), (TEvent{A, ielResized}));
    }
}

// Each drag step leaves its trace line in the run log under the viewer's own names.
TEST_F(ViewInteract, TraceLinesOfTheDragSteps) {
    testsupport::TTraceLines trace;
    Viewer->SetShowTransformControls(true);
    Viewer->SetMouseInteract(kSelectMove);
    Press({200, 200});
    MoveTo({230, 250}, Qt::ControlModifier);
    const TPoint moved = Viewer->Bmp2Scr({230, 250});
    Release({230, 250});
    EXPECT_TRUE(trace.Take().contains(
        QStringLiteral("TAlbumViewer.MouseMoveLayer(x=%1,y=%2)").arg(moved.X).arg(moved.Y)));
    // A is now (130, 150, 430, 350); its bottom side pulled down by 30 with Alt.
    Viewer->SetMouseInteract(kSelect);
    Paint();
    Press({280, 350});
    ASSERT_EQ(Viewer->CurrentTool(), miResizeLayer);
    MoveTo({280, 380}, Qt::AltModifier | Qt::ControlModifier);
    const TPoint pulled = Viewer->Bmp2Scr({280, 380});
    Release({280, 380});
    const QStringList lines = trace.Take();
    EXPECT_TRUE(lines.contains(
        QStringLiteral("TAlbumViewer.MouseResizeLayer(x=%1,y=%2,AspectRatio=True)").arg(pulled.X).arg(pulled.Y)));
    // 230 high keeps 3:2: 345 wide, centred on the old box.
    EXPECT_TRUE(lines.contains(
        QStringLiteral("LayerResized : Width=345 Height=230 Left=108 Top=150 Right=453 Bottom=380")))
        << lines.join(u'\n').toStdString();
    Key(QEvent::KeyRelease, Qt::Key_A);
    EXPECT_TRUE(trace.Take().contains(QStringLiteral("TAlbumViewer.KeyUp(Key=%1,Shift=[?])").arg(int(Qt::Key_A))));
}

TEST_F(ViewInteract, RotationSnapsToTheStep) {
    Viewer->SetShowTransformControls(true);
    Viewer->SetLayersRotateStep(15);
    Viewer->SetCurrentLayer(A);
    Paint();
    // A point on the rotation ring: just outside the box, right of its middle.
    TPoint ring{};
    for (int dx = 1; dx < 40 && ring.X == 0; ++dx) {
        const TPoint p = Viewer->Bmp2Scr({400 + dx, 160});
        if (Viewer->FindLayerGrip(p.X, p.Y) == ieRotation) {
            ring = {400 + dx, 160};
        }
    }
    ASSERT_NE(ring.X, 0);
    const TPoint centre = A->GetCenter();
    const double a0 = std::atan2(double(centre.Y - ring.Y), double(ring.X - centre.X));
    // A pointer 300 pixels from the centre at the press angle plus a turn (degrees, counter-clockwise).
    auto at = [&](double ATurn) {
        const double a = a0 + ATurn / 57.29577951308232;
        return TPoint{centre.X + int(std::lround(300 * std::cos(a))), centre.Y - int(std::lround(300 * std::sin(a)))};
    };
    for (const auto& [turn, expected] : std::vector<std::pair<double, int>>{{7, 0}, {8, 15}, {352, 345}, {353, 0}}) {
        A->SetRotation(0);
        A->SetBoundRect({100, 100, 400, 300});
        Viewer->Relayout();
        Paint();
        Press(ring);
        ASSERT_EQ(Viewer->CurrentTool(), miRotateLayer);
        MoveTo(at(turn), Qt::ShiftModifier);
        Release(at(turn), Qt::ShiftModifier);
        EXPECT_EQ(A->Rotation(), expected) << turn;
    }
    // Without Shift the angle is taken as it is; the box is the turned 300 x 200 about the centre.
    A->SetRotation(0);
    A->SetBoundRect({100, 100, 400, 300});
    Viewer->Relayout();
    Paint();
    Press(ring);
    MoveTo(at(90));
    Release(at(90));
    EXPECT_EQ(A->Rotation(), 90);
    EXPECT_EQ(A->BoundRect(), TRect(150, 50, 350, 350));
    EXPECT_EQ(Events.back(), (TEvent{A, ielRotated}));
}

TEST_F(ViewInteract, Keys) {
    std::vector<int> passed;
    Viewer->OnKeyDown = [&](TAlbumViewer*, int AKey, Qt::KeyboardModifiers) { passed.push_back(AKey); };
    Viewer->SetCurrentLayer(A);
    // With the selection mode alone Delete reaches the owner; with the move mode it is swallowed.
    Key(QEvent::KeyPress, Qt::Key_Delete);
    Viewer->SetMouseInteract(kSelectMove);
    Key(QEvent::KeyPress, Qt::Key_Delete);
    EXPECT_EQ(passed, std::vector<int>{Qt::Key_Delete});

    // At 400 % an arrow moves the layer by one sheet pixel, by 10 client pixels with Ctrl.
    Viewer->SetZoom(400);
    Viewer->SetViewXY(300, 300);
    Paint();
    Events.clear();
    Key(QEvent::KeyPress, Qt::Key_Right);
    EXPECT_EQ(A->BoundRect(), TRect(101, 100, 401, 300));
    Key(QEvent::KeyPress, Qt::Key_Up);
    EXPECT_EQ(A->BoundRect(), TRect(101, 99, 401, 299));
    Key(QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);  // ignored
    EXPECT_EQ(A->BoundRect(), TRect(101, 99, 401, 299));
    Viewer->SetZoom(100);
    Paint();
    Key(QEvent::KeyPress, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(A->BoundRect(), TRect(91, 99, 391, 299));
    EXPECT_EQ(Events, (std::vector<TEvent>{{A, ielMoved}, {A, ielMoved}, {A, ielMoved}}));

    // Space scrolls while it is down and brings back the modes last set; not during a drag.
    Key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_EQ(Viewer->MouseInteract(), MouseInteractBit(miScroll));
    EXPECT_EQ(Viewer->CursorId(), 2001);
    Key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(Viewer->MouseInteract(), kSelectMove);
    EXPECT_EQ(Viewer->CursorId(), 0);
    Press({200, 200});
    ASSERT_EQ(Viewer->CurrentTool(), miMoveLayer);
    Key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_EQ(Viewer->MouseInteract(), kSelectMove);
    Release({200, 200});
    Key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(Viewer->MouseInteract(), kSelectMove);
}

TEST_F(ViewInteract, ScrollToolDragsTheView) {
    Viewer->SetZoom(400);
    Viewer->SetViewXY(400, 400);
    Viewer->SetMouseInteract(MouseInteractBit(miScroll));
    const TPoint from{100, 100};
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    Send(QEvent::MouseMove, {70, 80}, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(Viewer->ViewX(), 430);
    EXPECT_EQ(Viewer->ViewY(), 420);
    Send(QEvent::MouseButtonRelease, {60, 80}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(Viewer->ViewX(), 440);
    EXPECT_EQ(Viewer->CurrentTool(), miNone);
}

TEST_F(ViewInteract, HoverCursors) {
    auto hover = [this](TPoint ASheet) {
        Send(QEvent::MouseMove, Viewer->Bmp2Scr(ASheet), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        return Viewer->CursorId();
    };
    Viewer->SetShowTransformControls(true);
    Viewer->SetCurrentLayer(A);
    Paint();
    // Resize cursors by the grip's direction: horizontal, vertical and the two diagonals.
    EXPECT_EQ(hover({400, 200}), 1789);
    EXPECT_EQ(hover({250, 100}), 1787);
    EXPECT_EQ(hover({400, 100}), 1788);
    EXPECT_EQ(hover({100, 300}), 1788);
    EXPECT_EQ(hover({100, 100}), 1786);
    // Off the grips: the cursor the owner set last.
    Viewer->SetCursorId(0);
    EXPECT_EQ(hover({900, 700}), 0);
    // In the move mode any movable layer shows the move cursor; one that is not, the owner's.
    Viewer->SetMouseInteract(kSelectMove);
    EXPECT_EQ(hover({600, 200}), 1790);
    B->SetMovable(false);
    EXPECT_EQ(hover({600, 200}), 0);
    // Without automatic cursors nothing changes.
    Viewer->SetAutoCursors(false);
    EXPECT_EQ(hover({400, 200}), 0);
}

// The special keys stay with the viewer: Tab moves no focus, and the owner hears of it first.
TEST_F(ViewInteract, SpecialKeysStayWithTheViewer) {
    std::vector<int> special;
    Viewer->OnSpecialKey = [&](TAlbumViewer*, int AKey, Qt::KeyboardModifiers, bool& AHandled) {
        special.push_back(AKey);
        AHandled = true;  // the viewer takes the key whatever the owner says
    };
    std::vector<int> passed;
    Viewer->OnKeyDown = [&](TAlbumViewer*, int AKey, Qt::KeyboardModifiers) { passed.push_back(AKey); };
    Key(QEvent::KeyPress, Qt::Key_Tab);
    Key(QEvent::KeyPress, Qt::Key_Delete);
    EXPECT_EQ(special, std::vector<int>{Qt::Key_Tab});
    EXPECT_EQ(passed, (std::vector<int>{Qt::Key_Tab, Qt::Key_Delete}));
    // With the move mode an arrow still moves the current layer.
    Viewer->SetMouseInteract(kSelectMove);
    Viewer->SetCurrentLayer(A);
    Paint();
    Key(QEvent::KeyPress, Qt::Key_Down);
    EXPECT_EQ(A->BoundRect(), TRect(100, 101, 400, 301));
    EXPECT_EQ(special, (std::vector<int>{Qt::Key_Tab, Qt::Key_Down}));
}

// Every cursor number has its picture; the viewer shows the picture of the number it sets.
TEST_F(ViewInteract, CursorPictures) {
    const std::vector<std::pair<int, const char*>> named = {
        {1778, "ZOOMMENO"}, {1786, "MOVE2"}, {1787, "MOVEY"}, {1788, "MOVE1"}, {1789, "MOVEX"},
        {1790, "MOVE"},     {1814, "ROT4"},  {2001, "MOVETRIM"}, {2002, "MOVETRIM_PRESSED"},
        {2006, "MOVELAYER_PRESSED"}, {2007, "ROT0"}, {2014, "ROT315"}};
    for (const auto& [id, name] : named) {
        EXPECT_EQ(ViewerCursorName(id), QString::fromLatin1(name)) << id;
    }
    auto picture = [](int AId) { return ViewerCursor(AId).pixmap().toImage(); };
    for (int id = 1778; id <= 1814; ++id) {
        if (ViewerCursorName(id).startsWith(u'1')) {
            continue;  // the numbered resources of the image pack show the arrow
        }
        EXPECT_FALSE(picture(id).isNull()) << id;
    }
    for (int id = 2001; id <= 2014; ++id) {
        EXPECT_FALSE(picture(id).isNull()) << id;
    }
    // The four resize directions, the rotation directions and the hands differ.
    for (int a = 1786; a <= 1789; ++a) {
        for (int b = a + 1; b <= 1790; ++b) {
            EXPECT_NE(picture(a), picture(b)) << a << " " << b;
        }
    }
    EXPECT_NE(picture(2007), picture(2009));
    EXPECT_NE(picture(2001), picture(2002));
    EXPECT_TRUE(ViewerCursor(0).pixmap().isNull());
    EXPECT_EQ(ViewerCursor(0).shape(), Qt::ArrowCursor);
    // Hovering a movable layer in the move mode shows the move picture.
    Viewer->SetMouseInteract(kSelectMove);
    Send(QEvent::MouseMove, Viewer->Bmp2Scr({600, 200}), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    ASSERT_EQ(Viewer->CursorId(), 1790);
    EXPECT_EQ(Viewer->viewport()->cursor().pixmap().toImage(), picture(1790));
}

TEST_F(ViewInteract, GuideLinesOnTheWindowWhileMoving) {
    auto overlay = [this] {
        QImage image(Viewer->ClientWidth(), Viewer->ClientHeight(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        Viewer->Decorator()->DrawWindowOverlays(*Viewer, painter);
        painter.end();
        return image;
    };
    const int edge = Viewer->XBmp2Scr(500);  // B's left edge on screen
    Viewer->SetMouseInteract(kSelectMove);
    Press({200, 200});
    MoveTo({297, 200});  // A's right edge snaps onto B's left edge
    ASSERT_EQ(A->Right(), 500);
    EXPECT_EQ(overlay().pixel(edge, 5), qRgb(0, 0, 255));
    Release({297, 200});
    // Once the layer is let go, no guide line.
    EXPECT_EQ(overlay().pixel(edge, 5), qRgb(255, 255, 255));
}

TEST_F(ViewInteract, TurningAndMovingThePhotoInAFrame) {
    auto* frame = TAlbumObject::Create<TFrameBox>(nullptr);
    frame->SetBoundRect({500, 450, 800, 650});
    frame->FixResizeLayer();
    frame->SetFrame(new TLayerImage());
    frame->Frame()->Allocate(30, 20, ie24RGB);
    Layers->Add(frame);
    Viewer->SetMouseInteract(MouseInteractBit(miSelectLayer) | MouseInteractBit(miRotateFrame));
    Viewer->Relayout();
    Paint();
    // From the right of the centre (650, 550) to above it: a quarter turn counter-clockwise; no event but
    // the pick.
    Press({750, 550});
    ASSERT_EQ(Viewer->CurrentTool(), miRotateFrame);
    MoveTo({650, 450});
    EXPECT_EQ(frame->FrameRotation(), 90);
    EXPECT_EQ(frame->Rotation(), 0);
    Release({650, 450});
    EXPECT_EQ(Events, (std::vector<TEvent>{{frame, ielSelected}}));
    // Moving the photo in the frame: each step starts again from the trim at the press, so coming back to
    // the grab point gives that trim again.
    Viewer->SetMouseInteract(MouseInteractBit(miSelectLayer) | MouseInteractBit(miMoveTrim));
    frame->SetTrim({2, 1, 28, 19});
    Paint();
    const TRect trim = frame->Trim();
    Press({650, 550});
    ASSERT_EQ(Viewer->CurrentTool(), miMoveTrim);
    MoveTo({690, 570});
    EXPECT_NE(frame->Trim(), trim);
    MoveTo({650, 550});
    EXPECT_EQ(frame->Trim(), trim);
    Release({650, 550});
    // An empty frame starts nothing but the selection.
    frame->SetFrame(nullptr);
    Press({750, 550});
    EXPECT_EQ(Viewer->CurrentTool(), miNone);
    Release({750, 550});
}

}  // namespace
}  // namespace brv
