// The forms against their golden images in tests/golden: each is rendered from its fixture (tools/shoot)
// and compared within a tolerance. A failing comparison writes <name>.actual.png and <name>.diff.png into
// golden-out/ beside the test programs; after a deliberate change of look, renew the images with
//   build/bin/shoot <name> tests/golden/<name>.png
// test-main: gui
#include "Fixtures.h"

#include <QDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

TEST(GoldenImages, FormsLookAsRecorded) {
    shoot::PrepareEnvironment();
    const QDir golden(QStringLiteral(BRV_GOLDEN_DIR));
    const QDir out(QStringLiteral(BRV_GOLDEN_OUT_DIR));
    const QStringList files = golden.entryList({QStringLiteral("*.png")});
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        const QString name = file.chopped(4);
        SCOPED_TRACE(name.toStdString());
        auto form = shoot::MakeFixture(name);
        ASSERT_NE(form, nullptr) << "no fixture for the golden image";
        const QImage actual = shoot::Shoot(*form);
        const QImage expected(golden.filePath(file));
        const shoot::TComparison comparison = shoot::ComparePictures(expected, actual);
        if (!comparison.Match) {
            out.mkpath(QStringLiteral("."));
            actual.save(out.filePath(name + QStringLiteral(".actual.png")));
            if (comparison.SameSize) {
                comparison.Difference.save(out.filePath(name + QStringLiteral(".diff.png")));
            }
        }
        EXPECT_TRUE(comparison.SameSize) << "expected " << expected.width() << "x" << expected.height()
                                         << ", rendered " << actual.width() << "x" << actual.height();
        EXPECT_TRUE(comparison.Match) << comparison.DifferentPixels << " pixels differ; see "
                                      << out.path().toStdString();
    }
}

// The comparison itself: small shifts of shade pass, a changed area fails and is marked.
TEST(GoldenImages, ComparisonTolerance) {
    QImage a(100, 100, QImage::Format_RGB32);
    a.fill(qRgb(200, 200, 200));
    QImage b = a;
    b.setPixel(5, 5, qRgb(230, 180, 200));  // within the channel tolerance
    for (int y = 0; y < 3; ++y) {
        b.setPixel(50, y, qRgb(0, 0, 0));  // 3 pixels: under 1 %
    }
    shoot::TComparison near = shoot::ComparePictures(a, b);
    EXPECT_TRUE(near.Match);
    EXPECT_EQ(near.DifferentPixels, 3);
    EXPECT_EQ(near.Difference.pixel(50, 0), qRgb(255, 0, 0));
    for (int x = 0; x < 100; ++x) {
        b.setPixel(x, 90, qRgb(0, 0, 0));  // 103 pixels in all: over 1 %
    }
    EXPECT_FALSE(shoot::ComparePictures(a, b).Match);
    EXPECT_FALSE(shoot::ComparePictures(a, a.scaled(100, 99)).SameSize);
}

}  // namespace
}  // namespace brv
