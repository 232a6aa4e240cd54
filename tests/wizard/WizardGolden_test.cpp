// The wizard's pages and the cover dialog against their golden pictures in tests/wizard/golden, rendered from
// the fixtures of tools/shoot at 1024 x 768 and 1920 x 1080. A failing comparison writes <name>.actual.png
// and <name>.diff.png into golden-out/ beside the test programs; after a deliberate change of look, renew
// the pictures with
//   build/bin/shoot <name> tests/wizard/golden/<name>.png
// labels: steppages wizardgolden
// test-main: gui
#include "Fixtures.h"
#include "GoldenPicture.h"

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
        ++pages;
    }
    EXPECT_EQ(pages, 48);
}

}  // namespace
}  // namespace brv
