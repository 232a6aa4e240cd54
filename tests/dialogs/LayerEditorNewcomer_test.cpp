// The photo editor as a new user meets it: on a screen of 1024 x 768, with the window manager's frame
// around it, and after the edits of one session.
// labels: layereditor newcomer
// test-main: gui
#include "dialogs/LayerEditor.h"

#include "DialogTexts.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/FrameRender.h"
#include "dialogs/ColorControls.h"
#include "dialogs/ImageView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace brv {
namespace {

// The editor's room on a screen of 1024 x 768 once a window manager's frame (a few pixels on each side
// and a title bar) is around it.
const QSize kRoom(1024 - 2 * 8, 768 - 8 - 32);

void RunEvents(int AMilliseconds) {
    QElapsedTimer clock;
    clock.start();
    do {
        QApplication::processEvents();
    } while (clock.elapsed() < AMilliseconds);
}

// A photo of 600 x 400: red on the left half, black on the right.
std::unique_ptr<TIEBitmap> HalfRedPhoto() {
    auto photo = std::make_unique<TIEBitmap>(600, 400, ie24RGB);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 600; ++x) {
            photo->SetPixel(x, y, x < 300 ? TRGB{0, 0, 255} : TRGB{0, 0, 0});
        }
    }
    return photo;
}

// The editor on a box of ALayerWidth x ALayerHeight holding APhoto, shown at the room it has.
struct TEditorOnScreen {
    TEditorOnScreen(TIEBitmap& APhoto, int ALayerWidth, int ALayerHeight) {
        TLayerEditorModel& editor = Dialog.Editor();
        editor.SetLayerWidth(ALayerWidth);
        editor.SetLayerHeight(ALayerHeight);
        editor.SetBitmap(&APhoto);
        editor.SetBorderSizes(QStringLiteral("0,10,20,50"));
        editor.SetLogPixelsX(254);
        Dialog.show();
        Dialog.resize(kRoom);
        RunEvents(700);  // the preview follows the size half a second after the last resize
    }
    ~TEditorOnScreen() { Dialog.Editor().WaitForThreads(); }
    // A click on a section of the section bar.
    void Choose(int ASection) {
        Dialog.Options()->setCurrentRow(ASection);
        RunEvents(50);
    }

    // The program's texts come before the editor, which looks its sections up when it is made.
    bool Texts = (dialogtest::LoadTexts(), true);
    TLayerEditorDlg Dialog;
};

// Every panel keeps within the editor's room, and the red-eye panel's first step reads as a whole sentence,
// every line of it shown.
TEST(LayerEditorNewcomer, TheRedEyeStepsShowWholeOnASmallScreen) {
    auto photo = HalfRedPhoto();
    TEditorOnScreen screen(*photo, 300, 200);
    TLayerEditorDlg& dialog = screen.Dialog;
    EXPECT_LE(dialog.minimumSizeHint().width(), kRoom.width());
    EXPECT_LE(dialog.minimumSizeHint().height(), kRoom.height());
    screen.Choose(TLayerEditorModel::lpRedEyes);
    QWidget* panel = dialog.findChild<QWidget*>(QStringLiteral("RedEyesPnl"));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    QLabel* first = nullptr;
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("1 - Haz click con el ratón encima de la"))) {
            first = label;
        }
    }
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->text().endsWith(QLatin1Char('.'))) << first->text().toStdString();
    EXPECT_GE(first->height(), first->heightForWidth(first->width()));
    const QRect shown(first->mapTo(&dialog, QPoint(0, 0)), first->size());
    EXPECT_TRUE(dialog.rect().contains(shown));
}

// Negative of the red half (cyan) or of the black half (white), or a blend of the two along their edge,
// not the photo's own red or black.
bool Negated(const TRGB& APixel) {
    return APixel.g > 200 && APixel.b > 200;
}

// The colours, the border, the turn and an effect chosen in one session show in the framing and red-eye
// views that come after them.
TEST(LayerEditorNewcomer, TheFramingAndRedEyeViewsShowTheEditsMadeBefore) {
    auto photo = HalfRedPhoto();
    TEditorOnScreen screen(*photo, 300, 200);
    TLayerEditorDlg& dialog = screen.Dialog;
    screen.Choose(TLayerEditorModel::lpColor);
    dialog.ColorRows()->NegativeToggle()->click();
    screen.Choose(TLayerEditorModel::lpBorder);
    const QList<QListWidgetItem*> green =
        dialog.BorderColor()->ColorList()->findItems(QStringLiteral("Verde"), Qt::MatchExactly);
    ASSERT_EQ(green.size(), 1);
    dialog.BorderColor()->ColorList()->setCurrentItem(green.front());
    dialog.BorderWidthLst()->setCurrentRow(2);  // 2 mm: 20 box pixels at 254 pixels per inch
    screen.Choose(TLayerEditorModel::lpRotation);
    dialog.findChild<QPushButton*>(QStringLiteral("RotateLeft90Btn"))->click();
    screen.Choose(TLayerEditorModel::lpBlur);
    dialog.findChild<QCheckBox*>(QStringLiteral("BlurActive"))->setChecked(true);
    dialog.findChild<QDoubleSpinBox*>(QStringLiteral("Radius"))->setValue(10);
    RunEvents(100);

    // Framing: the whole photo a quarter turned, negated, its halves' edge (now across the middle) blurred.
    screen.Choose(TLayerEditorModel::lpTrim);
    TIEBitmap* view = dialog.Editor().ViewPicture();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Width(), 400);
    EXPECT_EQ(view->Height(), 600);
    for (const int y : {10, 150, 450, 590}) {
        EXPECT_TRUE(Negated(view->Pixel(200, y))) << "y " << y;
    }
    const TRGB edge = view->Pixel(200, 300);
    EXPECT_TRUE(edge.r > 40 && edge.r < 215) << int(edge.r);

    // Red eyes: the box as it will look, at the photo's resolution: the green border of 20 box pixels
    // (40 of the 600-pixel view), inside it the turned, negated and blurred photo.
    screen.Choose(TLayerEditorModel::lpRedEyes);
    view = dialog.Editor().ViewPicture();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Width(), 600);
    EXPECT_EQ(view->Height(), 400);
    for (const TPoint at : {TPoint(5, 200), TPoint(300, 5), TPoint(594, 394)}) {
        EXPECT_EQ(view->Pixel(at.X, at.Y), (TRGB{0, 128, 0})) << at.X << "," << at.Y;
    }
    for (const int y : {60, 120, 280, 340}) {
        EXPECT_TRUE(Negated(view->Pixel(300, y))) << "y " << y;
    }
    const TRGB middle = view->Pixel(300, 200);
    EXPECT_TRUE(middle.r > 40 && middle.r < 215) << int(middle.r);
}

// A click of the mouse on AButton: pressed, let go at once.
void ClickWithMouse(QPushButton& AButton) {
    const QPointF at = AButton.rect().center();
    const QPointF global = AButton.mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&AButton, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&AButton, &release);
    RunEvents(10);
}

// The column of the darkest pixel across the middle row of APicture.
int DarkestColumn(const TIEBitmap& APicture) {
    int darkest = 0;
    for (int x = 1; x < APicture.Width(); ++x) {
        if (APicture.Pixel(x, APicture.Height() / 2).g < APicture.Pixel(darkest, APicture.Height() / 2).g) {
            darkest = x;
        }
    }
    return darkest;
}

// The framing arrows move the frame where the user sees it, whole, one screen pixel a click (one pixel of
// the photo at least), and the box shows after OK the part of the photo the frame stood on.
TEST(LayerEditorNewcomer, TheFramingArrowsMoveTheFrameThatOkApplies) {
    dialogtest::LoadTexts();
    // A grey photo of 600 x 400 with a dark line down column 350, in a square box.
    auto photo = std::make_unique<TLayerImage>();
    photo->Allocate(600, 400, ie24RGB);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 600; ++x) {
            photo->SetPixel(x, y, x == 350 ? TRGB{0, 0, 0} : TRGB{160, 160, 160});
        }
    }
    TIEBitmap original;
    original.Assign(*photo);
    TFrameBox* box = TAlbumObject::Create<TFrameBox>(nullptr);
    box->SetBoundRect(TRect(0, 0, 200, 200));
    box->SetFrame(photo.release());

    TRect seen;
    TScriptedDialogs user([&](QDialog& ADialog) {
        auto& dialog = static_cast<TLayerEditorDlg&>(ADialog);
        dialog.show();
        dialog.resize(kRoom);
        RunEvents(700);
        dialog.Options()->setCurrentRow(TLayerEditorModel::lpTrim);
        RunEvents(50);
        TImageView& view = *dialog.Image();
        auto* right = dialog.findChild<QPushButton*>(QStringLiteral("MoveRightBtn"));
        const TRect start = view.Selection();
        // The whole height of the photo is framed: 400 x 400 in the middle.
        EXPECT_EQ(start, TRect(100, 0, 500, 400));
        ClickWithMouse(*right);
        const TRect once = view.Selection();
        // Unturned, the view's picture is the photo: one screen pixel is ScreenPixel of its pixels, rounded.
        EXPECT_EQ(once.Left - start.Left, std::max(1, qRound(view.ScreenPixel())));
        EXPECT_EQ(once.Width(), start.Width());
        EXPECT_EQ(once.Height(), start.Height());
        // Held against the photo's edge, the frame stops there, whole.
        for (int i = 0; i < 100; ++i) {
            ClickWithMouse(*right);
        }
        seen = view.Selection();
        EXPECT_EQ(seen, TRect(200, 0, 600, 400));
        dialog.Editor().WaitForThreads();
        return mrOk;
    });
    ASSERT_TRUE(EditFrameBox(*box, nullptr, 254, QStringLiteral("0,10"), nullptr));
    ASSERT_FALSE(seen.IsEmpty());

    // The box drawn with the trim it took: the line stands where it stood within the frame.
    TFrameRender render;
    render.SetFrame(&original);
    render.SetImageFillFlag(1);
    render.SetWidth(200);
    render.SetHeight(200);
    render.SetTrim(box->Trim());
    render.Paint();
    ASSERT_NE(render.IEBitmap(), nullptr);
    const double inFrame = double(350 - seen.Left) / seen.Width();
    const double inBox = double(DarkestColumn(*render.IEBitmap())) / 200;
    EXPECT_NEAR(inBox, inFrame, 0.02);
    TAlbumObject::Free(box);
}

}  // namespace
}  // namespace brv
