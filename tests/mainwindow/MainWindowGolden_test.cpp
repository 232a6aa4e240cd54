// The main window with the demo project against its golden images in tests/mainwindow/golden, rendered from
// the fixtures of tools/shoot. A failing comparison writes <name>.actual.png and <name>.diff.png into
// golden-out/ beside the test programs; after a deliberate change of look, renew the images with
//   build/bin/shoot <name> tests/mainwindow/golden/<name>.png
// labels: mainwindow
// test-main: gui
#include "Fixtures.h"

#include <QDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

TEST(MainWindowGolden, TheDemoProjectLooksAsRecorded) {
    shoot::PrepareEnvironment();
    const QDir golden(QStringLiteral(BRV_GOLDEN_DIR));
    const QDir out(QStringLiteral(BRV_GOLDEN_OUT_DIR));
    for (const QString& name : {QStringLiteral("main-window-demo"), QStringLiteral("main-window-demo-2")}) {
        SCOPED_TRACE(name.toStdString());
        auto form = shoot::MakeFixture(name);
        ASSERT_NE(form, nullptr);
        const QImage actual = shoot::Shoot(*form);
        const QImage expected(golden.filePath(name + QStringLiteral(".png")));
        ASSERT_FALSE(expected.isNull());
        const shoot::TComparison comparison = shoot::ComparePictures(expected, actual);
        if (!comparison.Match) {
            out.mkpath(QStringLiteral("."));
            actual.save(out.filePath(name + QStringLiteral(".actual.png")));
            if (comparison.SameSize) {
                comparison.Difference.save(out.filePath(name + QStringLiteral(".diff.png")));
            }
        }
        EXPECT_TRUE(comparison.SameSize);
        EXPECT_TRUE(comparison.Match) << comparison.DifferentPixels << " pixels differ";
    }
}

}  // namespace
}  // namespace brv
