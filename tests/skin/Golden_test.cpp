// The forms against their golden images in tests/golden: each is rendered from its fixture (tools/shoot)
// and compared within a tolerance. A failing comparison writes <name>.actual.png and <name>.diff.png into
// golden-out/ beside the test programs; after a deliberate change of look, renew the images with
//   build/bin/shoot <name> tests/golden/<name>.png
// test-main: gui
#include "Fixtures.h"

#include <QApplication>
#include <QDir>
#include <QPainter>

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
        EXPECT_TRUE(comparison.Match) << comparison.DifferentPixels << " pixels differ, "
                                      << comparison.DenseCells << " patches densely; see "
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

// A page of 1024 x 768 with one line of text in the forms' font: one word changed, added or left out
// changes far less than 1 % of the pixels, and still the picture does not match.
TEST(GoldenImages, OneWordChangedAddedOrMissingDoesNotMatch) {
    shoot::PrepareEnvironment();
    const auto page = [](const QString& AText) {
        QImage image(1024, 768, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(QApplication::font());
        painter.setPen(QColor(0x33, 0x33, 0x33));
        painter.drawText(QPoint(40, 300), AText);
        return image;
    };
    const QString text = QStringLiteral("Elija el tamaño de su fotolibro y el número de páginas");
    EXPECT_TRUE(shoot::ComparePictures(page(text), page(text)).Match);
    const struct {
        const char* What;
        QString Text;
    } cases[] = {
        {"changed", QStringLiteral("Elija el tamaño de su calendario y el número de páginas")},
        {"added", QStringLiteral("Elija el tamaño de su nuevo fotolibro y el número de páginas")},
        {"missing", QStringLiteral("Elija el tamaño de su fotolibro y el número páginas")},
        {"one letter", QStringLiteral("Elija el tamaño de su fotolibro y el número de páginaz")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const shoot::TComparison comparison = shoot::ComparePictures(page(text), page(c.Text));
        EXPECT_LT(comparison.DifferentPixels, 1024 * 768 / 100) << "the share alone would let it pass";
        EXPECT_GT(comparison.DenseCells, 0);
        EXPECT_FALSE(comparison.Match);
    }
}

}  // namespace
}  // namespace brv
