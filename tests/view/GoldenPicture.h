// Compares a canvas picture with its golden file under tests/view/golden (tests/golden holds the pictures of
// forms only, each with its fixture). A failing comparison writes <name>.actual.png and <name>.diff.png into
// golden-out/ beside the test programs; with BRV_UPDATE_GOLDEN set, the golden file is written from the
// picture first (after a deliberate change of look).
#pragma once

#include "Fixtures.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace brv::viewtest {

inline void ExpectGoldenPicture(const QImage& AActual, const QString& AName) {
    const QDir golden(QStringLiteral(BRV_GOLDEN_DIR));
    const QString file = golden.filePath(AName + QStringLiteral(".png"));
    if (qEnvironmentVariableIsSet("BRV_UPDATE_GOLDEN")) {
        ASSERT_TRUE(AActual.convertToFormat(QImage::Format_RGB888).save(file));
    }
    const QImage expected(file);
    ASSERT_FALSE(expected.isNull()) << "missing " << file.toStdString();
    const shoot::TComparison comparison = shoot::ComparePictures(expected, AActual);
    if (!comparison.Match) {
        const QDir out(QStringLiteral(BRV_GOLDEN_OUT_DIR));
        out.mkpath(QStringLiteral("."));
        AActual.save(out.filePath(AName + QStringLiteral(".actual.png")));
        if (comparison.SameSize) {
            comparison.Difference.save(out.filePath(AName + QStringLiteral(".diff.png")));
        }
    }
    EXPECT_TRUE(comparison.SameSize);
    EXPECT_TRUE(comparison.Match) << comparison.DifferentPixels << " pixels differ, "
                                  << comparison.DenseCells << " patches densely";
}

}  // namespace brv::viewtest
