// The image layer editor's window and the main window's way of running it on a photo box: the section
// bar, the colour buttons, the sepia toggle, the border list, and the values handed back into the box.
// labels: layereditor
// test-main: gui
#include "dialogs/LayerEditor.h"

#include "DialogTexts.h"
#include "album/Album.Layers.FrameBox.h"
#include "dialogs/ColorControls.h"
#include "dialogs/ImageView.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace brv {
namespace {

std::unique_ptr<TIEBitmap> Photo() {
    auto photo = std::make_unique<TIEBitmap>(300, 200, ie24RGB);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            photo->SetPixel(x, y, TRGB{uint8_t(x), uint8_t(y), uint8_t(x + y)});
        }
    }
    return photo;
}

TEST(LayerEditorDlg, SectionsButtonsAndToggles) {
    dialogtest::LoadTexts();
    auto photo = Photo();
    TLayerEditorDlg dialog;
    dialog.LoadSkin();
    TLayerEditorModel& editor = dialog.Editor();
    editor.SetLayerWidth(300);
    editor.SetLayerHeight(200);
    editor.SetBitmap(photo.get());
    EXPECT_EQ(dialog.Options()->item(0)->text(), QStringLiteral("CORRECCIÓN DE COLOR"));
    EXPECT_TRUE(dialog.Options()->item(9)->text().endsWith(QStringLiteral("PopArt")));
    for (int i = 0; i < 60; ++i) {
        dialog.ColorRows()->Button(cbRed)->click();
    }
    EXPECT_EQ(editor.Red(), 120);
    EXPECT_EQ(dialog.ColorRows()->ValueLabel(crRed)->text(), QStringLiteral("120"));
    // Sepia sets its values; a later change of them leaves the toggle as it is.
    dialog.ColorRows()->SepiaToggle()->click();
    EXPECT_EQ(editor.Red(), 32);
    EXPECT_TRUE(editor.Monocrome());
    dialog.ColorRows()->Button(cbCyan)->click();
    EXPECT_TRUE(dialog.ColorRows()->SepiaToggle()->isChecked());
    // The section bar chooses the panel; the framing and red-eye panels select on the view.
    dialog.Options()->setCurrentRow(3);
    EXPECT_EQ(editor.Panel(), TLayerEditorModel::lpTrim);
    EXPECT_TRUE(dialog.Image()->SelectionMode());
    EXPECT_FALSE(dialog.Image()->Selection().IsEmpty());
    dialog.Options()->setCurrentRow(2);
    EXPECT_FALSE(dialog.Image()->SelectionMode());
    dialog.CustomRotation()->setValue(45);
    EXPECT_EQ(editor.FrameRotation(), 45);
    dialog.Options()->setCurrentRow(8);
    EXPECT_EQ(editor.Panel(), TLayerEditorModel::lpBumpMap);
    // Undo returns every edit to neutral.
    dialog.findChild<QPushButton*>(QStringLiteral("UndoBtn"))->click();
    EXPECT_EQ(editor.FrameRotation(), 0);
    EXPECT_EQ(editor.Red(), 0);
    editor.WaitForThreads();
}

// The main window's way: the box's values go in, the edited ones come back after OK; Cancel changes
// nothing.
TEST(LayerEditorDlg, EditFrameBoxHandsTheValuesBack) {
    dialogtest::LoadTexts();
    TFrameBox* box = TAlbumObject::Create<TFrameBox>(nullptr);
    box->SetBoundRect(TRect(0, 0, 300, 200));
    auto* picture = new TLayerImage();
    picture->Assign(*Photo());
    box->SetFrame(picture);
    box->SetRed(10);
    box->SetBorder(12);
    box->SetTrim(TRect(10, 10, 160, 110));
    TIEBitmap original;
    original.Assign(*picture);

    TScriptedDialogs cancel([](QDialog& ADialog) {
        static_cast<TLayerEditorDlg&>(ADialog).Editor().SetRed(50);
        return mrCancel;
    });
    EXPECT_FALSE(EditFrameBox(*box, nullptr, 300, QStringLiteral("0,5,10,20"), nullptr));
    EXPECT_EQ(box->Red(), 10);

    TScriptedDialogs ok([](QDialog& ADialog) {
        auto& dialog = static_cast<TLayerEditorDlg&>(ADialog);
        TLayerEditorModel& editor = dialog.Editor();
        // The box's values arrived: the border of 12 pixels at 300 per inch is the 1 mm entry.
        EXPECT_EQ(editor.Red(), 10);
        EXPECT_EQ(editor.Border(), 12);
        EXPECT_EQ(editor.BorderIndex(), 2);
        EXPECT_EQ(editor.Trim(), TRect(10, 10, 160, 110));
        editor.SetGreen(-7);
        editor.FlipHorizontal();
        return mrOk;
    });
    EXPECT_TRUE(EditFrameBox(*box, nullptr, 300, QStringLiteral("0,5,10,20"), nullptr));
    EXPECT_EQ(box->Green(), -7);
    EXPECT_EQ(box->Trim(), TRect(140, 10, 290, 110));  // mirrored with the photo
    EXPECT_EQ(box->Frame(), picture);                  // the same picture object, changed in place
    original.Flip(fdHorizontal);
    EXPECT_EQ(picture->Pixel(5, 5), original.Pixel(5, 5));
    TAlbumObject::Free(box);
}

}  // namespace
}  // namespace brv
