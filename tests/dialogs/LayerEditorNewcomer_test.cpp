// The photo editor as a new user meets it: on a screen of 1024 x 768, with the window manager's frame
// around it, and after the edits of one session.
// labels: layereditor newcomer
// test-main: gui
#include "dialogs/LayerEditor.h"

#include "DialogTexts.h"
#include "dialogs/ImageView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>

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

}  // namespace
}  // namespace brv
