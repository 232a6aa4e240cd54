// The main window with the demo project against its golden images in tests/mainwindow/golden, rendered from
// the fixtures of tools/shoot. A failing comparison writes <name>.actual.png and <name>.diff.png into
// golden-out/ beside the test programs; after a deliberate change of look, renew the images with
//   build/bin/shoot <name> tests/mainwindow/golden/<name>.png
// labels: mainwindow
// test-main: gui
#include "Fixtures.h"
#include "GoldenPicture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace brv {
namespace {

TEST(MainWindowGolden, TheDemoProjectLooksAsRecorded) {
    shoot::PrepareEnvironment();
    for (const char* fixture : {"main-window-demo", "main-window-demo-2", "main-window-catalogue-bar",
                                "main-window-photo-bar", "main-window-locked-panel", "photo-picker",
                                "photo-viewer", "options-browser", "main-window-layer-kinds"}) {
        const QString name = QString::fromLatin1(fixture);
        SCOPED_TRACE(name.toStdString());
        auto form = shoot::MakeFixture(name);
        ASSERT_NE(form, nullptr);
        viewtest::ExpectGoldenPicture(shoot::Shoot(*form), name);
    }
}

// The open-project dialog with the demo project chosen: the project's name, dates and figures are shown
// whole, and nothing is cut or overlapped.
TEST(MainWindowGolden, TheOpenProjectDialogShowsTheWholeProjectInformation) {
    shoot::PrepareEnvironment();
    auto dialog = shoot::MakeFixture(QStringLiteral("open-project-screen"));
    ASSERT_NE(dialog, nullptr);
    auto* project = dialog->findChild<QLineEdit*>(QStringLiteral("Project"));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->text(), QStringLiteral("Proyecto de demostración.Qrv"));
    EXPECT_FALSE(dialog->findChild<QLineEdit*>(QStringLiteral("CreationTime"))->text().isEmpty());
    EXPECT_EQ(shoot::LookAtWindow(*dialog).join(QLatin1Char('\n')).toStdString(), "");
}

// The look at a window names two buttons laid one over the other, but not a button that a panel opened over
// it hides, as the photo bar's panel hides the palette.
TEST(MainWindowGolden, OverlapsAreThoseTheUserSees) {
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    window.resize(400, 300);
    auto* first = new QPushButton(QStringLiteral("Uno"), &window);
    first->setObjectName(QStringLiteral("First"));
    first->setGeometry(10, 10, 100, 30);
    auto* second = new QPushButton(QStringLiteral("Dos"), &window);
    second->setObjectName(QStringLiteral("Second"));
    second->setGeometry(60, 20, 100, 30);
    auto* under = new QPushButton(QStringLiteral("Tres"), &window);
    under->setObjectName(QStringLiteral("Under"));
    under->setGeometry(10, 200, 100, 30);
    auto* panel = new QFrame(&window);
    panel->setAutoFillBackground(true);
    panel->setGeometry(0, 150, 400, 150);
    auto* onPanel = new QPushButton(QStringLiteral("Cuatro"), panel);
    onPanel->setObjectName(QStringLiteral("OnPanel"));
    onPanel->setGeometry(40, 40, 100, 30);
    window.show();
    QApplication::processEvents();

    const QString faults = shoot::LookAtWindow(window).join(QLatin1Char('\n'));
    EXPECT_TRUE(faults.contains(QStringLiteral("First")) && faults.contains(QStringLiteral("Second")))
        << faults.toStdString();
    EXPECT_FALSE(faults.contains(QStringLiteral("Under"))) << faults.toStdString();

    // With the panel under the button, both are seen and the overlap is named.
    panel->lower();
    QApplication::processEvents();
    const QString lowered = shoot::LookAtWindow(window).join(QLatin1Char('\n'));
    EXPECT_TRUE(lowered.contains(QStringLiteral("Under")) && lowered.contains(QStringLiteral("OnPanel")))
        << lowered.toStdString();
}

// With the glyph sheet that the build draws, no button that takes a strip of it is left showing its word:
// the window's tools, navigation, zoom, undo, save and layer buttons and the side-bar tabs.
TEST(MainWindowGolden, EveryGlyphButtonShowsAPicture) {
    shoot::PrepareEnvironment();
    auto form = shoot::MakeFixture(QStringLiteral("main-window-catalogue-bar"));
    ASSERT_NE(form, nullptr);
    int glyphs = 0;
    QStringList words;
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        if (button->property("GlyphRect").isValid()) {
            ++glyphs;
            if (button->icon().isNull()) {
                words.append(button->objectName());
            }
        }
    }
    EXPECT_GT(glyphs, 30);
    EXPECT_TRUE(words.isEmpty()) << words.join(QStringLiteral(", ")).toStdString();
    // The window disables the controls that run nothing; the side bars' tabs, the options browser's button
    // and the navigator's tack all run something.
    for (const char* name : {"FramesButton", "Stocker2SpeedButton", "NavigatorTack"}) {
        auto* button = form->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isEnabled()) << name;
    }
}

}  // namespace
}  // namespace brv
