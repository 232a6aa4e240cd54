// The layer inspector on a text, barcode, pattern and calendar layer against its golden images in
// tests/designer/golden, rendered from the fixtures of tools/shoot. A failing comparison writes
// <name>.actual.png and <name>.diff.png into golden-out/ beside the test programs; after a deliberate change
// of look, renew the images with BRV_UPDATE_GOLDEN=1 build/tests/designer_LayerInfoGolden_test.
// labels: inspector
// test-main: gui
#include "Fixtures.h"
#include "GoldenPicture.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

class LayerInfoGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(LayerInfoGolden, LooksAsRecorded) {
    shoot::PrepareEnvironment();
    const QString name = QString::fromLatin1(GetParam());
    auto form = shoot::MakeFixture(name);
    ASSERT_NE(form, nullptr);
    viewtest::ExpectGoldenPicture(shoot::Shoot(*form), name);
}

INSTANTIATE_TEST_SUITE_P(Inspector, LayerInfoGolden,
                         ::testing::Values("layer-info-text", "layer-info-barcode", "layer-info-pattern",
                                           "layer-info-calendar"),
                         [](const ::testing::TestParamInfo<const char*>& AInfo) {
                             QString name = QString::fromLatin1(AInfo.param);
                             return name.replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });

}  // namespace
}  // namespace brv
