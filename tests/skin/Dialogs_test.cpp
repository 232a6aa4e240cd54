// The message dialogs and the progress and wait boxes: button sets, results, layout, the switch-off bits of
// MessageBoxFlags and the bars.
// test-main: gui
#include "skin/InfoDialogs.h"
#include "skin/Message.h"
#include "skin/ProgressDlg.h"
#include "skin/SkinInterface.h"
#include "skin/TaskDialogEx.h"
#include "skin/TipsAndTricks.h"
#include "skin/YesMessage.h"

#include "core/Debug.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"

#include "common/PressKeys.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBrowser>

#include "Fixtures.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

// Drives the message, advice, progress and wait boxes without a user, and checks their results,
// layout and stored flags. Where a box runs modally, a TScriptedDialogs callback receives it,
// clicks its buttons and hands back the result; other tests build a dialog and click or measure it
// directly. The environment is prepared once per suite and the skin is unloaded after it.
// AdviceBoxes builds on this fixture for the boxes that can be switched off, whose state lives in
// the global MessageBoxFlags.
class MessageForms : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shoot::PrepareEnvironment(); }
    static void TearDownTestSuite() { FinalizeSkin(); }

    // Finds the button by object name, at whatever depth it sits. An unknown name gives null,
    // which the callers use without a check, so the names must match the forms.
    static QPushButton* Button(QDialog& ADialog, const char* AName) {
        return ADialog.findChild<QPushButton*>(QString::fromLatin1(AName));
    }
    static std::vector<QPushButton*> Shown(TTaskDialogEx& ADialog) {
        std::vector<QPushButton*> shown;
        for (QPushButton* b : ADialog.AllButtons()) {
            // isHidden tells whether the button itself was hidden. isVisible would be false for
            // all of them while the dialog has not been shown.
            if (!b->isHidden()) {
                shown.push_back(b);
            }
        }
        return shown;
    }
};

TEST_F(MessageForms, TaskDialogButtonsGiveTheirResults) {
    // Each row passes a single button bit, so exactly one button may show. Help gives 2, the same
    // result as Cancel.
    const struct {
        TMsgDlgButtons Bit;
        const char* Name;
        int Result;
    } table[] = {{mbYes, "YesBtn", 6},       {mbNo, "NoBtn", 7},          {mbOK, "OkBtn", 1},
                 {mbCancel, "CancelBtn", 2}, {mbAbort, "AbortBtn", 3},    {mbRetry, "RetryBtn", 4},
                 {mbIgnore, "IgnoreBtn", 5}, {mbAll, "AllBtn", 8},        {mbNoToAll, "NoToAllBtn", 9},
                 {mbYesToAll, "YesToAllBtn", 10}, {mbHelp, "HelpBtn", 2}, {mbClose, "CloseBtn", 11}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.Name);
        TScriptedDialogs script([&](QDialog& d) {
            auto& task = static_cast<TTaskDialogEx&>(d);
            EXPECT_EQ(Shown(task).size(), 1u);
            EXPECT_EQ(Shown(task)[0]->objectName(), QString::fromLatin1(row.Name));
            // The click ends the dialog and sets its result, which the script passes on as the
            // answer of the modal call.
            Button(d, row.Name)->click();
            return d.result();
        });
        EXPECT_EQ(ShowTaskDialogEx(QStringLiteral("Texto"), 0, row.Bit), row.Result);
    }
}

TEST_F(MessageForms, TaskDialogCaptionsAndCommonWidth) {
    TTaskDialogEx dialog;
    EXPECT_EQ(Button(dialog, "OkBtn")->text(), QStringLiteral("Aceptar"));
    EXPECT_EQ(Button(dialog, "CancelBtn")->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(Button(dialog, "YesBtn")->text(), QStringLiteral("Sí"));
    EXPECT_EQ(Button(dialog, "RetryBtn")->text(), QStringLiteral("Reintentar"));  // from the skin
    int widest = 0;
    // The width is taken over all buttons, hidden ones included, so it does not change with the
    // set that is shown.
    for (QPushButton* b : dialog.AllButtons()) {
        widest = std::max(widest, QFontMetrics(b->font()).horizontalAdvance(b->text()));
    }
    for (QPushButton* b : dialog.AllButtons()) {
        // The widest caption is rounded up to a multiple of 8, then 40 is added: 61 pixels give 64
        // + 40 = 104.
        EXPECT_EQ(b->width(), (widest + 7) / 8 * 8 + 40);
    }
}

TEST_F(MessageForms, TaskDialogRowLayout) {
    TTaskDialogEx dialog;
    dialog.SetMessage(QStringLiteral("Una línea."));
    dialog.SetButtons(0);
    EXPECT_TRUE(Shown(dialog).empty());

    dialog.SetButtons(mbOK | mbCancel);
    const std::vector<QPushButton*> two = Shown(dialog);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0]->objectName(), QStringLiteral("OkBtn"));
    const int W = dialog.width();
    const int S = two[0]->width() + two[1]->width();
    // Half of the free width goes between the two buttons and the rest is split between the sides.
    // With W = 692 and two buttons of 104, 484 pixels are free: the gap is 242 and the first
    // button starts at 121.
    const int gap = (W - S) / 2;
    EXPECT_EQ(two[1]->x() - (two[0]->x() + two[0]->width()), gap);
    EXPECT_EQ(two[0]->x(), (W - S - gap) / 2);

    // Twelve wide buttons do not fit: the form grows and the gap is 6.
    dialog.SetButtons(0xFFF);
    const std::vector<QPushButton*> all = Shown(dialog);
    ASSERT_EQ(all.size(), 12u);
    // Twelve buttons have eleven gaps of 6 between them, which is the 66 added to the form's
    // width; no margin is left at the sides.
    const int S12 = 12 * all[0]->width();
    EXPECT_EQ(dialog.width(), S12 + 66);
    EXPECT_EQ(all[0]->x(), 0);
    EXPECT_EQ(all[1]->x(), all[0]->width() + 6);
}

TEST_F(MessageForms, TaskDialogMessageAndIcon) {
    TTaskDialogEx dialog;
    dialog.SetIcon(3);
    EXPECT_FALSE(dialog.Image()->pixmap().isNull());
    // 4 has no picture, and setting it also removes the one that 3 had put there.
    dialog.SetIcon(4);
    EXPECT_TRUE(dialog.Image()->pixmap().isNull());

    dialog.SetMessage(QStringLiteral("Una línea."));
    const QRect icon = dialog.Image()->geometry();
    const QRect line = dialog.Label1()->geometry();
    EXPECT_LT(line.height(), icon.height());
    // A text lower than the icon is centred on it, and the icon then decides the height of the
    // form. QRect::bottom is the last row inside the rectangle, hence the + 1 before the 71 pixels
    // below.
    EXPECT_EQ(line.top(), icon.top() + (icon.height() - line.height()) / 2);
    EXPECT_EQ(dialog.height(), icon.bottom() + 1 + 71);
    EXPECT_EQ(dialog.width(), 82 + 594 + 16);

    dialog.SetMessage(QString(QStringLiteral("Un texto largo que ocupa muchas líneas. ")).repeated(30));
    const QRect text = dialog.Label1()->geometry();
    // A text taller than the icon starts at the top margin instead, and its own bottom edge sets
    // the height of the form.
    EXPECT_EQ(text.top(), 16);
    EXPECT_GT(text.height(), 4 * QFontMetrics(dialog.Label1()->font()).height());
    EXPECT_EQ(dialog.height(), text.bottom() + 1 + 71);
}

TEST_F(MessageForms, QuestionsAnswer) {
    TMessageDlg message;
    message.MessageLbl()->setText(QStringLiteral("¿Seguro?"));
    EXPECT_EQ(Button(message, "YesBtn")->text(), QStringLiteral("Sí"));
    // Both rows run the same dialog object, so the second also shows that the result of the first
    // run does not stick.
    const struct {
        QDialog* Dialog;
        const char* Name;
        int Result;
    } table[] = {{&message, "YesBtn", 6}, {&message, "NoBtn", 7}};
    for (const auto& row : table) {
        TScriptedDialogs script([&](QDialog& d) {
            Button(d, row.Name)->click();
            return d.result();
        });
        EXPECT_EQ(Dialogs().Execute(*row.Dialog), row.Result);
    }
    for (const auto& [name, result] : {std::pair{"YesBtn", 6}, std::pair{"NoBtn", 7}, std::pair{"CancelBtn", 2}}) {
        TExitAdviceDlg exit;
        EXPECT_EQ(exit.findChild<QLabel*>(QStringLiteral("Info"))->text(),
                  QStringLiteral("¿Desea guardar los cambios antes de salir del programa?"));
        // The box is never shown here: a click on a hidden dialog's button still sets the result.
        Button(exit, name)->click();
        EXPECT_EQ(exit.result(), result);
    }
}

// Enter in a message box answers as its default button does, whatever has the focus: OK, else Yes, else
// Retry, else the one button there is; a text the customer can select and copy does not swallow the key.
TEST_F(MessageForms, EnterAnswersAsTheDefaultButton) {
    // In the last row none of OK, Yes and Retry is present, and No is expected to answer rather
    // than Cancel.
    const struct {
        TMsgDlgButtons Buttons;
        bool Selectable;
        int Result;
    } table[] = {{mbOK, false, mrOk},          {mbOK, true, mrOk},           {mbYes | mbNo, false, mrYes},
                 {mbOK | mbCancel, false, mrOk}, {mbRetry | mbCancel, false, mrRetry}, {mbClose, false, mrClose},
                 {mbNo | mbCancel, false, mrNo}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.Buttons);
        const int answer = testsupport::AnswerWithKey(Qt::Key_Return, [&] {
            TTaskDialogEx dialog;
            if (row.Selectable) {
                dialog.Label1()->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            }
            dialog.SetMessage(QStringLiteral("Copie esta dirección: https://www.brevane.example/"));
            dialog.SetButtons(row.Buttons);
            Dialogs().Execute(dialog);
        });
        EXPECT_EQ(answer, row.Result);
    }
    const struct {
        const char* Name;
        std::function<void()> Show;
        int Result;
    } boxes[] = {
        {"TYesMessageDlg", [] { TYesMessageDlg::Execute(QStringLiteral("Hecho.")); }, mrYes},
        {"TMessageDlg", [] { TMessageDlg d; Dialogs().Execute(d); }, mrYes},
        {"TExitAdviceDlg", [] { TExitAdviceDlg d; Dialogs().Execute(d); }, mrYes},
    };
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.Name);
        EXPECT_EQ(testsupport::AnswerWithKey(Qt::Key_Return, box.Show), box.Result);
    }
}

// Gives each test a configuration folder, a TMainDefs and a full set of flags of its own, so that
// a box switched off in one test still shows in the next.
class AdviceBoxes : public MessageForms {
protected:
    void SetUp() override {
        // Set before TMainDefs is created, so that the user file is written to the temporary
        // folder and not to the settings of whoever runs the tests.
        qputenv("XDG_CONFIG_HOME", FDir.path().toUtf8());
        MainDefs = std::make_unique<TMainDefs>();
        MessageBoxFlags = 0xFFFFFFFF;
    }
    void TearDown() override { MainDefs.reset(); }
    QTemporaryDir FDir;
};

TEST_F(AdviceBoxes, SwitchedOffBoxesDoNotShow) {
    int shown = 0;
    TScriptedDialogs script([&](QDialog&) { return ++shown, 1; });
    // Only bit 0x020 is cleared. Box 5 then returns 0 without reaching the script, while box 4,
    // which has another bit, still shows.
    MessageBoxFlags = ~uint32_t(0x020);
    EXPECT_EQ(TMessageBox5Dlg::Execute(), 0);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(TMessageBox4Dlg::Execute(), 1);
    EXPECT_EQ(TMessageBox2Dlg::Execute(), 1);  // boxes without a bit always show
    EXPECT_EQ(shown, 2);
}

TEST_F(AdviceBoxes, TickedCheckClearsTheBitAndSaves) {
    TScriptedDialogs script([](QDialog& d) {
        auto& box = static_cast<TAdviceBoxDlg&>(d);
        EXPECT_FALSE(box.VerificationText()->isChecked());
        box.VerificationText()->setChecked(true);
        Button(d, "OkBtn")->click();
        return d.result();
    });
    EXPECT_EQ(TMessageBox4Dlg::Execute(), 1);
    EXPECT_EQ(MessageBoxFlags & 0x010, 0u);
    // Putting the one bit back gives all ones again, so no other flag was touched.
    EXPECT_EQ(MessageBoxFlags | 0x010, 0xFFFFFFFFu);
    EXPECT_TRUE(QFileInfo::exists(TMainDefs::UserFileName()));
    // The next start shows the box again.
    MainDefs->Load();
    EXPECT_NE(MessageBoxFlags & 0x010, 0u);

    // Unticked, OK sets the bit again.
    MessageBoxFlags &= ~uint32_t(0x002);
    // Built after the bit was cleared, because the box is expected to be ticked already, without
    // having been shown.
    TMessageBox1Dlg box;
    EXPECT_TRUE(box.VerificationText()->isChecked());
    box.VerificationText()->setChecked(false);
    Button(box, "OkBtn")->click();
    EXPECT_NE(MessageBoxFlags & 0x002, 0u);
}

TEST_F(AdviceBoxes, FullScreenNotice) {
    int shown = 0;
    // The script reads this by reference: changing it later turns the same script from ticking and
    // accepting into leaving the box unticked and cancelling.
    bool tick = true;
    TScriptedDialogs script([&](QDialog& d) {
        ++shown;
        auto& view = static_cast<TFullScreenMessageView&>(d);
        EXPECT_EQ(view.windowTitle(), QStringLiteral("Pantalla completa"));
        view.CheckBox1()->setChecked(tick);
        Button(d, tick ? "OkBtn" : "CancelBtn")->click();
        return d.result();
    });
    EXPECT_TRUE(TFullScreenMessageView::Execute());
    EXPECT_EQ(MessageBoxFlags & 0x100, 0u);
    EXPECT_TRUE(TFullScreenMessageView::Execute());  // switched off: true at once
    EXPECT_EQ(shown, 1);
    MessageBoxFlags |= 0x100;
    tick = false;
    // Cancelling gives false and leaves the bit set, so the notice will appear again.
    EXPECT_FALSE(TFullScreenMessageView::Execute());
    EXPECT_NE(MessageBoxFlags & 0x100, 0u);
}

TEST_F(AdviceBoxes, TipsWrapAndSwitchOff) {
    QStringList tips;
    for (int i = 1; i <= 4; ++i) {
        QFile file(FDir.filePath(QStringLiteral("tip%1.rtf").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("{\\rtf1\\ansi Consejo %1\\par}").arg(i).toLatin1());
        tips << file.fileName();
    }
    // Only the bit of the fourth tip is clear, so the box is unticked at the first tip and ticked
    // once three clicks have reached index 3.
    MessageBoxFlags = ~uint32_t(0x080);
    TTipsAndTricksDlg dialog;
    // The list is replaced before show(), after which the editor is expected to hold the first
    // tip.
    dialog.Tips() = tips;
    dialog.show();
    EXPECT_EQ(dialog.Index(), 0);
    EXPECT_TRUE(dialog.Editor()->toPlainText().contains(QStringLiteral("Consejo 1")));
    EXPECT_FALSE(dialog.ShowDialog()->isChecked());
    for (int i = 0; i < 3; ++i) {
        dialog.NextBtn()->click();
    }
    EXPECT_EQ(dialog.Index(), 3);
    EXPECT_TRUE(dialog.ShowDialog()->isChecked());  // bit $080 clear: tip 4 is switched off
    dialog.ShowDialog()->setChecked(false);
    dialog.NextBtn()->click();  // after the last, the first again
    EXPECT_EQ(dialog.Index(), 0);
    EXPECT_TRUE(dialog.Editor()->toPlainText().contains(QStringLiteral("Consejo 1")));
    EXPECT_EQ(MessageBoxFlags & 0x080, 0u);  // only OK writes the flags
    Button(dialog, "OkBtn")->click();
    EXPECT_EQ(dialog.result(), 1);
    // The tick was removed at tip 4, but the dialog now stands on tip 1: the change was held while
    // paging and is written for its own tip.
    EXPECT_NE(MessageBoxFlags & 0x080, 0u);
    EXPECT_TRUE(QFileInfo::exists(TMainDefs::UserFileName()));
}

TEST_F(AdviceBoxes, EnhancementBoxNeedsAChoice) {
    RequestImageEnhancement = 0;
    int reminders = 0;
    TScriptedDialogs script([&](QDialog& d) {
        // OK without a choice opens a reminder from inside the first box. It reaches this same
        // script while the outer call is still running, so the type has to be tested before the
        // cast below.
        if (auto* task = qobject_cast<TTaskDialogEx*>(&d)) {
            ++reminders;
            EXPECT_EQ(task->Label1()->text(), GetResourceString(15772));
            Button(d, "YesBtn")->click();
            return d.result();
        }
        auto& box = static_cast<TMessageBox7Dlg&>(d);
        EXPECT_FALSE(box.YesRadio()->isChecked() || box.NoRadio()->isChecked());
        Button(d, "OkBtn")->click();
        EXPECT_EQ(d.result(), 0);  // still open
        // The check box follows the radio buttons: Yes ticks it and No clears it.
        box.YesRadio()->setChecked(true);
        EXPECT_TRUE(box.DefaulValueCheck()->isChecked());
        box.NoRadio()->setChecked(true);
        EXPECT_FALSE(box.DefaulValueCheck()->isChecked());
        Button(d, "OkBtn")->click();
        return d.result();
    });
    EXPECT_EQ(TMessageBox7Dlg::Execute(), 1);
    // One reminder, from the first OK; the second came after a choice and closed the box.
    EXPECT_EQ(reminders, 1);

    // With 0 neither radio button was chosen; 3 opens the box with Yes and the check box already
    // set.
    RequestImageEnhancement = 3;
    TMessageBox7Dlg preset;
    EXPECT_TRUE(preset.YesRadio()->isChecked());
    EXPECT_TRUE(preset.DefaulValueCheck()->isChecked());
}

TEST_F(MessageForms, LogViewerTakesItsSkin) {
    TDebugDlg viewer;
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Registro de ejecución"));
    EXPECT_EQ(viewer.size(), QSize(820, 420));
}

// "Márgenes de corte" shows four pictures, each its own (the cut, the safety line, the bleed, the text), not
// one placeholder four times.
TEST_F(MessageForms, TheTrimInformationShowsFourPicturesOfItsOwn) {
    TTrimInfoDlg dialog;
    QList<QImage> pictures;
    for (int i = 1; i <= 4; ++i) {
        const auto* image = dialog.findChild<QLabel*>(QStringLiteral("Image%1").arg(i));
        ASSERT_NE(image, nullptr);
        pictures << image->pixmap().toImage();
        EXPECT_FALSE(pictures.back().isNull()) << i;
    }
    for (int i = 0; i < 4; ++i) {
        // Starting at i + 1 compares each of the six pairs once and no picture with itself. The
        // message adds 1 to match the names Image1 to Image4.
        for (int j = i + 1; j < 4; ++j) {
            EXPECT_NE(pictures[i], pictures[j]) << i + 1 << " and " << j + 1;
        }
    }
}

TEST_F(MessageForms, ProgressBox) {
    TProgressDlg progress;
    progress.SetMaxPos(250);
    progress.SetPosition(125);
    // The bar holds a percentage, not the position: 125 of 250 is 50.
    EXPECT_EQ(progress.ProgressBar()->value(), 50);
    // A maximum of 0 also takes the position back to 0. There is no share to compute then, so
    // Percent gives -1 even at position 3.
    progress.SetMaxPos(0);
    EXPECT_EQ(progress.Position(), 0);
    progress.SetPosition(3);
    EXPECT_EQ(progress.Percent(), -1);
    progress.FInfo = QStringLiteral("Hoja 3 de 20");
    // Showing the box copies FInfo into the label, which replaces the text set here.
    progress.InfoLbl()->setText(QStringLiteral("old"));
    progress.show();
    EXPECT_EQ(progress.InfoLbl()->text(), QStringLiteral("Hoja 3 de 20"));
    progress.CancelBtn()->click();
    EXPECT_EQ(progress.result(), 2);
    EXPECT_TRUE(progress.isVisible());  // shown without a modal loop: the caller reads the result
}

TEST_F(MessageForms, WaitBoxBarWraps) {
    TWaitDlg wait;
    wait.IncProgress(96);
    // 96 + 5 passes 100, and the bar starts again at 0 rather than at the remainder of 1.
    wait.IncProgress(5);
    EXPECT_EQ(wait.Progress(), 0);
    wait.IncProgress(98);
    wait.TimerTick();
    EXPECT_EQ(wait.Progress(), 0);
    wait.show();
    EXPECT_TRUE(wait.Timer().isActive());
    wait.IncProgress(40);
    // Closing stops the timer that show() started and clears the 40, so the next use begins with
    // an empty bar.
    wait.close();
    EXPECT_FALSE(wait.Timer().isActive());
    EXPECT_EQ(wait.Progress(), 0);
}

}  // namespace
}  // namespace brv
