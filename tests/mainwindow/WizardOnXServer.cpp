// Windows on a real X server (the tests run under xvfb-run at 1600x1000 and 1024x768): the first start's
// wizard clicked where its buttons are drawn, each click reaching the button seen there, and the photo
// editor fitted into a small screen.
#include "FreshProgram.h"
#include "app/DemoProject.h"
#include "app/StartUp.h"
#include "dialogs/LayerEditor.h"
#include "mainwindow/ConfigureOptions.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/OpenAlbum.h"
#include "mainwindow/main.Model.h"
#include "mainwindow/main.View.h"
#include "skin/SkinForm.h"
#include "skin/TaskDialogEx.h"
#include "skin/YesMessage.h"
#include "wizard/Assistant.Dlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace brv {
namespace {

[[maybe_unused]] ::testing::Environment* const kProcess = ::testing::AddGlobalTestEnvironment(new TFreshProgram);

class WizardOnXServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        Script = std::make_unique<TScriptedDialogs>([this](QDialog& ADialog) {
            QStringList texts;
            for (QLabel* label : ADialog.findChildren<QLabel*>()) {
                texts << label->text();
            }
            Shown << texts.join(QLatin1Char(' '));
            return int(mrNo);
        });
        CurrentProject.clear();
        SaveSettings();
        // The help button shows only with the address of the video tutorials.
        URLVideoTutorials = QStringLiteral("https://www.brevane.example/videotutoriales");
    }
    void TearDown() override {
        if (OpenAlbumDlg != nullptr) {
            OpenAlbumDlg->hide();
        }
        delete AssistantDlg;
        if (mainView != nullptr) {
            MainViewEntry().DestroyMainView();
        }
        QApplication::processEvents();
        Script.reset();
    }
    // A click of the left button at the centre of AButton, sent to the window where the user clicks.
    static void ClickWhereSeen(QWidget& AWindow, QAbstractButton& AButton) {
        const QPoint at = AButton.mapTo(&AWindow, AButton.rect().center());
        QTest::mouseClick(AWindow.windowHandle(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }

    std::unique_ptr<TScriptedDialogs> Script;
    QStringList Shown;
};

TEST_F(WizardOnXServer, OpenProjectOpensTheProjectListAndEveryTopButtonIsReachable) {
    const TStartUpResult result = TStartUpFrm::Execute({QCoreApplication::applicationFilePath()});
    ASSERT_FALSE(result.Terminate);
    ASSERT_NE(AssistantDlg, nullptr);
    TAssistantDlg& wizard = *AssistantDlg;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    QTest::qWait(200);
    QWidget* page = wizard.CurrentForm();
    ASSERT_NE(page, nullptr);
    // Every button of the top panel is the widget under its own centre: nothing is drawn over it.
    for (const char* name : {"OpenProjectButton", "HelpButton", "CloseButton", "MinimizeButton"}) {
        auto* button = page->findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        if (!button->isVisible()) {
            continue;
        }
        const QPoint centre = button->mapTo(&wizard, button->rect().center());
        EXPECT_EQ(wizard.childAt(centre), button) << name;
        EXPECT_TRUE(wizard.rect().contains(QRect(button->mapTo(&wizard, QPoint(0, 0)), button->size()))) << name;
    }
    // The page's own buttons stand clear of the wizard's minimise and close buttons.
    for (const char* own : {"OpenProjectButton", "HelpButton"}) {
        for (const char* windowButton : {"CloseButton", "MinimizeButton"}) {
            auto* a = page->findChild<QAbstractButton*>(QLatin1String(own));
            auto* b = page->findChild<QAbstractButton*>(QLatin1String(windowButton));
            EXPECT_FALSE(QRect(a->mapTo(&wizard, QPoint(0, 0)), a->size())
                             .intersects(QRect(b->mapTo(&wizard, QPoint(0, 0)), b->size())))
                << own << " under " << windowButton;
        }
    }
    auto* open = page->findChild<QAbstractButton*>(QStringLiteral("OpenProjectButton"));
    ASSERT_NE(open, nullptr);
    // The clicks come while the program's message loop runs, as they do for the user: "Abrir proyecto",
    // then the demo project chosen in the list and opened.
    bool listShown = false;
    bool loopRan = false;
    QTimer::singleShot(300, &wizard, [&] { ClickWhereSeen(wizard, *open); });
    QTimer::singleShot(1500, qApp, [&] {
        listShown = OpenAlbumDlg != nullptr && OpenAlbumDlg->isVisible();
        if (listShown) {
            OpenAlbumDlg->SelectFile(QFileInfo(DemoProjectFileName()).fileName());
            OpenAlbumDlg->OkBtnClick();
        }
    });
    QTimer::singleShot(3500, qApp, [&] {
        loopRan = true;
        QApplication::exit(0);
    });
    QApplication::exec();
    EXPECT_TRUE(loopRan) << "the program ended";
    EXPECT_TRUE(Shown.isEmpty()) << Shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(listShown);
    ASSERT_NE(mainView, nullptr);
    EXPECT_TRUE(mainView->isVisible());
    EXPECT_EQ(mainView->Model().FileName(), DemoProjectFileName());
}


// The title a window manager shows above a message box or a dialog is the form's own caption: the program's
// name is not said twice ("Brevane — Brevane v…"), nor its version added to every window.
TEST_F(WizardOnXServer, TheTitlesSayTheProgramsNameOnce) {
    ASSERT_FALSE(TStartUpFrm::Execute({QCoreApplication::applicationFilePath()}).Terminate);
    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty()) {
        GTEST_SKIP() << "xprop is missing";
    }
    TYesMessageDlg message;
    message.SetText(QStringLiteral("Hecho."));
    TTaskDialogEx task;
    task.SetMessage(QStringLiteral("¿Seguro?"));
    task.SetButtons(mbYes | mbNo);
    TConfigureOptionsDlg preferences;
    const struct {
        QDialog* Form;
        QString Title;
    } table[] = {{&message, QStringLiteral("Brevane")},
                 {&task, QStringLiteral("Brevane")},
                 {&preferences, QStringLiteral("Preferencias")}};
    for (const auto& row : table) {
        row.Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(row.Form));
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(row.Form->winId()), QStringLiteral("_NET_WM_NAME")});
        ASSERT_TRUE(xprop.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(xprop.readAllStandardOutput()).trimmed(),
                  QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"%1\"").arg(row.Title));
        row.Form->hide();
    }
}

// The photo editor on a screen of 1024 x 768: the editor and a window manager's frame around it fit into the
// screen's free area.
TEST_F(WizardOnXServer, ThePhotoEditorLeavesRoomForItsFrame) {
    ASSERT_FALSE(TStartUpFrm::Execute({QCoreApplication::applicationFilePath()}).Terminate);
    TLayerEditorDlg editor;
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const QRect free = editor.screen()->availableGeometry();
    EXPECT_LE(editor.width() + 2 * 8, free.width());
    EXPECT_LE(editor.height() + 8 + 32, free.height());
    editor.hide();
}

}  // namespace
}  // namespace brv
