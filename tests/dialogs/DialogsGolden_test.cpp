// The editing dialogs against their golden images in tests/dialogs/golden, rendered from the fixtures of
// tools/shoot: the layer editor on each panel, the colour window, the shadow dialog, the pickers, the text
// box editor and the one-button message. A failing comparison writes <name>.actual.png and <name>.diff.png
// into golden-out/ beside the test programs; after a deliberate change of look, renew the images with
//   build/bin/shoot <name> tests/dialogs/golden/<name>.png
// labels: layereditor colortool shadowdlg pickers texteditor bgchooser
// test-main: gui
#include "Fixtures.h"
#include "GoldenPicture.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

class DialogsGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(DialogsGolden, LooksAsRecorded) {
    shoot::PrepareEnvironment();
    const QString name = QString::fromLatin1(GetParam());
    auto form = shoot::MakeFixture(name);
    ASSERT_NE(form, nullptr);
    viewtest::ExpectGoldenPicture(shoot::Shoot(*form), name);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogsGolden,
    ::testing::Values("layer-editor-color", "layer-editor-border", "layer-editor-rotation", "layer-editor-trim",
                      "layer-editor-redeyes", "layer-editor-effects", "layer-editor-blur", "layer-editor-morphing",
                      "layer-editor-bumpmap", "layer-editor-popart", "edit-color", "customize-shadow",
                      "select-color", "select-font-size", "edit-text-box", "yes-message", "yes-message-long",
                      "select-background", "background-assistant"),
    [](const ::testing::TestParamInfo<const char*>& AInfo) {
        QString name = QString::fromLatin1(AInfo.param);
        return name.replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
    });

}  // namespace
}  // namespace brv
