// Picking layers on the canvas: the topmost visible, selectable layer under a client point at a zoom and
// a view, hidden or unselectable ones only in the edit mode, and the multi-selection kept in step with
// the sheet's layers.
// labels: canvas
// test-main: gui
#include "dunmarro/maindefs.h"
#include "view/Album.View.h"

#include <gtest/gtest.h>

#include <memory>

namespace brv {
namespace {

class ViewPick : public ::testing::Test {
protected:
    void SetUp() override {
        Layers = TAlbumObject::Create<TLayerList>(nullptr);
        // Bottom to top: a wide layer, a layer over its right half, a hidden one and a turned one on top.
        Bottom = Add({100, 100, 900, 500});
        Right = Add({500, 100, 900, 500});
        Hidden = Add({100, 100, 300, 300});
        Hidden->SetVisible(false);
        Turned = Add({600, 600, 800, 800});
        Turned->Rotate(45);
        Viewer = std::make_unique<TAlbumViewer>();
        Viewer->SetOffScreenPaint(true);
        Viewer->resize(400, 300);
        Viewer->SetTrimBox({0, 0, 1000, 1000});
        Viewer->SetMediaBox({0, 0, 1000, 1000});
        Viewer->SetCropBox({0, 0, 1000, 1000});
        Viewer->SetLayers(Layers);
        Viewer->Blank();
        Viewer->SetZoom(50);
        Viewer->SetViewXY(100, 50);
    }
    void TearDown() override {
        Viewer.reset();
        TAlbumObject::Free(Layers);
        EditMode = 0;
    }
    TLayer* Add(const TRect& ABox) {
        TLayer* layer = TAlbumObject::Create<TLayer>(nullptr);
        layer->SetBoundRect(ABox);
        layer->FixResizeLayer();
        Layers->Add(layer);
        return layer;
    }
    TLayer* At(int bx, int by) {
        const TPoint p = Viewer->Bmp2Scr({bx, by});
        return Viewer->FindLayerAt(p.X, p.Y);
    }

    TLayerList* Layers = nullptr;
    TLayer *Bottom = nullptr, *Right = nullptr, *Hidden = nullptr, *Turned = nullptr;
    std::unique_ptr<TAlbumViewer> Viewer;
};

TEST_F(ViewPick, TopmostVisibleSelectableLayer) {
    EXPECT_EQ(At(700, 300), Right);
    EXPECT_EQ(At(300, 300), Bottom);
    EXPECT_EQ(At(150, 150), Bottom);  // the hidden layer above it is passed over
    EXPECT_EQ(At(700, 700), Turned);
    // Inside the turned layer's box but outside its turned content: the corners of the box.
    EXPECT_EQ(At(610, 610), nullptr);
    EXPECT_EQ(At(950, 950), nullptr);
    Right->SetSelectable(false);
    EXPECT_EQ(At(700, 300), Bottom);
    // The edit mode picks any layer.
    EditMode = 1;
    EXPECT_EQ(At(700, 300), Right);
    EXPECT_EQ(At(150, 150), Hidden);
    Viewer->SetLayers(nullptr);
    EXPECT_EQ(Viewer->FindLayerAt(10, 10), nullptr);
}

TEST_F(ViewPick, MultiSelectionFollowsTheLayers) {
    auto& selection = Viewer->MultiSelectedLayers();
    selection = {Turned, Bottom, Right};
    Viewer->SortMultiSelectedLayers();
    EXPECT_EQ(selection, (std::vector<TLayer*>{Bottom, Right, Turned}));
    Layers->Extract(Right);
    selection = {Turned, Right, Bottom};
    Viewer->SyncMultiSelectedLayers();
    EXPECT_EQ(selection, (std::vector<TLayer*>{Turned, Bottom}));
    TAlbumObject::Free(Right);
}

}  // namespace
}  // namespace brv
