// The wizard's pages and the cover dialog against their golden pictures in tests/wizard/golden, rendered from
// the fixtures of tools/shoot at 1024 x 768 and 1920 x 1080. A failing comparison writes <name>.actual.png
// and <name>.diff.png into golden-out/ beside the test programs; after a deliberate change of look, renew
// the pictures with
//   build/bin/shoot <name> tests/wizard/golden/<name>.png
// labels: steppages wizardgolden
// test-main: gui
#include "Fixtures.h"
#include "GoldenPicture.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace brv {
namespace {

TEST(WizardGolden, EveryPageLooksAsRecorded) {
    shoot::PrepareEnvironment();
    int pages = 0;
    for (const QString& name : shoot::FixtureNames()) {
        if ((!name.startsWith(QLatin1String("wizard-")) && !name.startsWith(QLatin1String("cover-dialog"))) ||
            name.endsWith(QLatin1String("-screen"))) {
            continue;
        }
        SCOPED_TRACE(name.toStdString());
        auto form = shoot::MakeFixture(name);
        ASSERT_NE(form, nullptr);
        viewtest::ExpectGoldenPicture(shoot::Shoot(*form), name);
        EXPECT_EQ(shoot::LookAtWindow(*form).join(QLatin1Char('\n')).toStdString(), "");
        ++pages;
    }
    EXPECT_EQ(pages, 50);
}

// The wizard's own window on its first page: its minimise and close buttons show their signs whole, at the
// size the window gives them.
TEST(WizardGolden, TheWindowButtonsShowTheirSigns) {
    shoot::PrepareEnvironment();
    auto wizard = shoot::MakeFixture(QStringLiteral("wizard-host-screen"));
    ASSERT_NE(wizard, nullptr);
    // The smallest screen the program is made for.
    wizard->setGeometry(0, 0, 1024, 768);
    QApplication::processEvents();
    EXPECT_EQ(shoot::LookAtWindow(*wizard).join(QLatin1Char('\n')).toStdString(), "");
    for (const char* name : {"CloseButton", "MinimizeButton"}) {
        auto* button = wizard->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->size(), QSize(20, 20)) << name;
    }
}

}  // namespace
}  // namespace brv
