// The colour-correction window: the step buttons within the box's ranges, the brightness track, undo after
// switching boxes, and a locked box disabling the controls.
// labels: colortool
// test-main: gui
#include "dialogs/EditColor.h"

#include "album/Album.Layers.FrameBox.h"

#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace brv {
namespace {

// A photo box with a photo, owned by the test.
struct TBox {
    TFrameBox* Box = TAlbumObject::Create<TFrameBox>(nullptr);
    TBox() {
        Box->SetBoundRect(TRect(0, 0, 300, 200));
        auto* photo = new TLayerImage();
        photo->Allocate(60, 40, ie24RGB);
        Box->SetFrame(photo);
    }
    ~TBox() { TAlbumObject::Free(Box); }
    void Set(int r, int g, int b) {
        Box->SetRed(r);
        Box->SetGreen(g);
        Box->SetBlue(b);
    }
};

TEST(EditColor, StepButtonsStayWithinTheBoxsRanges) {
    TBox box;
    box.Set(99, 0, 0);
    TEditColorDlg dialog;
    int corrections = 0;
    dialog.OnColorCorrection = [&](QObject* ASender) {
        EXPECT_EQ(ASender, &dialog);
        ++corrections;
    };
    dialog.SetLayer(box.Box);
    dialog.Rows()->Button(cbRed)->click();
    EXPECT_EQ(box.Box->Red(), 100);  // not 101
    EXPECT_EQ(box.Box->Green(), -1);
    EXPECT_EQ(box.Box->Blue(), -1);
    EXPECT_EQ(corrections, 1);
    EXPECT_EQ(dialog.Rows()->Track(crRed)->value(), 100);
    for (int i = 0; i < 60; ++i) {
        dialog.Rows()->Button(cbMoreContrast)->click();
    }
    EXPECT_EQ(box.Box->Contrast(), 50);
    dialog.Rows()->Button(cbLessSaturation)->click();
    EXPECT_EQ(box.Box->Saturation(), -1);
}

// Dragging the brightness track from 0 to 10 on 20, 0, -20 (mean 0) moves all three by 10.
TEST(EditColor, TheBrightnessTrackMovesTheThreeColours) {
    TBox box;
    box.Set(20, 0, -20);
    TEditColorDlg dialog;
    dialog.SetLayer(box.Box);
    QSlider* track = dialog.Rows()->Track(crDensity);
    EXPECT_EQ(track->value(), 0);
    track->setValue(10);
    EXPECT_EQ(box.Box->Red(), 30);
    EXPECT_EQ(box.Box->Green(), 10);
    EXPECT_EQ(box.Box->Blue(), -10);
    EXPECT_EQ(track->value(), 10);
    EXPECT_EQ(dialog.Model().Density(), 10);
    // The other tracks set their value as they move.
    dialog.Rows()->Track(crGreen)->setValue(-40);
    EXPECT_EQ(box.Box->Green(), -40);
    dialog.Rows()->Track(crSaturation)->setValue(7);
    EXPECT_EQ(box.Box->Saturation(), 7);
}

TEST(EditColor, ResetAndUndo) {
    TBox first, second;
    first.Set(10, 20, 30);
    second.Set(-5, 0, 5);
    TEditColorDlg dialog;
    dialog.SetLayer(second.Box);
    dialog.SetLayer(first.Box);
    dialog.Rows()->Button(cbBlue)->click();
    dialog.Rows()->MonocromeToggle()->click();
    EXPECT_TRUE(first.Box->Monocrome());
    dialog.ResetColorBtn()->click();
    EXPECT_EQ(first.Box->Red(), 0);
    EXPECT_EQ(first.Box->Blue(), 0);
    EXPECT_FALSE(first.Box->Monocrome());
    // Undo goes back to the values the box had when it was given, the last time.
    dialog.SetLayer(second.Box);
    first.Set(1, 2, 3);
    dialog.SetLayer(first.Box);
    dialog.Rows()->Button(cbRed)->click();
    dialog.UndoBtn()->click();
    EXPECT_EQ(first.Box->Red(), 1);
    EXPECT_EQ(first.Box->Green(), 2);
    EXPECT_EQ(first.Box->Blue(), 3);
}

TEST(EditColor, ALockedOrEmptyBoxDisablesTheControls) {
    TBox shown, locked;
    shown.Set(15, 0, 0);
    locked.Set(-70, 0, 0);
    locked.Box->SetLocked(true);
    TEditColorDlg dialog;
    dialog.SetLayer(shown.Box);
    EXPECT_TRUE(dialog.Rows()->Button(cbRed)->isEnabled());
    dialog.SetLayer(locked.Box);
    EXPECT_FALSE(dialog.Rows()->Button(cbRed)->isEnabled());
    EXPECT_FALSE(dialog.Rows()->Track(crRed)->isEnabled());
    EXPECT_FALSE(dialog.ResetColorBtn()->isEnabled());
    EXPECT_FALSE(dialog.UndoBtn()->isEnabled());
    // The values shown are the previous box's; nothing reaches the locked box.
    EXPECT_EQ(dialog.Rows()->Track(crRed)->value(), 15);
    dialog.Model().Step(cbRed);
    EXPECT_EQ(locked.Box->Red(), -70);
    dialog.SetLayer(nullptr);
    EXPECT_FALSE(dialog.Rows()->Button(cbRed)->isEnabled());
    TFrameBox* empty = TAlbumObject::Create<TFrameBox>(nullptr);
    dialog.SetLayer(empty);
    EXPECT_FALSE(dialog.Model().ControlsEnabled());
    dialog.SetLayer(nullptr);
    TAlbumObject::Free(empty);
}

}  // namespace
}  // namespace brv
