// The mask button panel: buttons from the mask's colours, which picture each button's pixels come from,
// check and radio buttons, the preview tint and the transparent region.
// test-main: gui
#include "skin/QelButtonPanel.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

// A 6 x 2 mask: white, red, red, blue, black, white on both rows.
QImage Mask() {
    QImage mask(6, 2, QImage::Format_RGB888);
    const QRgb colours[6] = {qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(255, 0, 0),
                             qRgb(0, 0, 255), qRgb(0, 0, 0), qRgb(255, 255, 255)};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 6; ++x) {
            mask.setPixel(x, y, colours[x]);
        }
    }
    return mask;
}

QImage Filled(QRgb AColour) {
    QImage image(6, 2, QImage::Format_RGB888);
    image.fill(AColour);
    return image;
}

TEST(MaskPanel, ButtonsComeFromTheMaskColours) {
    TQelMaskPanel panel;
    EXPECT_THROW(panel.SetMask(QImage(4, 4, QImage::Format_RGB32)), Exception);
    panel.SetMask(Mask());
    ASSERT_EQ(panel.ButtonCount(), 3);
    EXPECT_EQ(panel.Buttons(0)->MaskColor(), 0xFFFF0000u);
    EXPECT_EQ(panel.Buttons(1)->MaskColor(), 0xFF0000FFu);
    EXPECT_EQ(panel.Buttons(2)->MaskColor(), 0xFF000000u);  // black gets a button
    EXPECT_EQ(panel.size(), QSize(6, 2));
    panel.SetMask(Mask());
    EXPECT_EQ(panel.ButtonCount(), 3);

    TQelMaskPanel persistent;
    persistent.SetPersistentData(true);
    persistent.resize(50, 40);
    persistent.SetMask(Mask());
    EXPECT_EQ(persistent.ButtonCount(), 0);
    EXPECT_EQ(persistent.size(), QSize(50, 40));
}

TEST(MaskPanel, PicturesByStateWithFallbacks) {
    TQelMaskPanel panel;
    panel.SetBackGround(Filled(qRgb(9, 9, 9)));
    panel.SetMask(Mask());
    // Without any state picture the mask's own colours show; black never draws.
    EXPECT_EQ(panel.Picture().pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(panel.Picture().pixel(4, 0), qRgb(9, 9, 9));
    EXPECT_EQ(panel.Picture().pixel(0, 0), qRgb(9, 9, 9));
    panel.SetNormal(Filled(qRgb(10, 10, 10)));
    panel.MouseMove(QPoint(1, 0));  // hover without an over picture: normal
    EXPECT_EQ(panel.Picture().pixel(1, 0), qRgb(10, 10, 10));
    panel.SetOver(Filled(qRgb(20, 20, 20)));
    panel.MouseDown(QPoint(1, 0));  // pressed without a pressed picture: over
    EXPECT_EQ(panel.Picture().pixel(2, 1), qRgb(20, 20, 20));
    panel.SetPressed(Filled(qRgb(30, 30, 30)));
    panel.RebuildPicture();
    EXPECT_EQ(panel.Picture().pixel(2, 1), qRgb(30, 30, 30));
    panel.MouseUp(QPoint(1, 0));
    panel.Buttons(1)->SetEnabled(false);
    EXPECT_EQ(panel.Picture().pixel(3, 0), qRgb(10, 10, 10));  // disabled falls back to normal
    panel.SetNormal(Filled(qRgb(255, 255, 255)));
    panel.SetMaskPreview(true);
    EXPECT_EQ(panel.Picture().pixel(3, 0), qRgb(255, 155, 255));
}

TEST(MaskPanel, CheckAndRadioButtons) {
    TQelMaskPanel panel;
    panel.SetMask(Mask());
    panel.Buttons(0)->SetCheckStyle(true);
    panel.Buttons(0)->GroupIndex = 2;
    panel.Buttons(1)->GroupIndex = 2;
    panel.Buttons(1)->SetPressed(true);
    std::vector<std::pair<uint32_t, bool>> checks;
    std::vector<std::pair<uint32_t, int>> radios;
    int clicks = 0;
    panel.OnCheckButton = [&](TMaskColor c, bool p) { checks.emplace_back(c, p); };
    panel.OnRadioButton = [&](TMaskColor c, int g) { radios.emplace_back(c, g); };
    panel.Buttons(0)->OnClick = [&](TQelPanelButton*) { ++clicks; };
    panel.MouseDown(QPoint(1, 1));
    EXPECT_EQ(checks, (std::vector<std::pair<uint32_t, bool>>{{0xFFFF0000u, true}}));
    EXPECT_TRUE(panel.Buttons(0)->Pressed());
    EXPECT_FALSE(panel.Buttons(1)->Pressed());
    EXPECT_EQ(radios, (std::vector<std::pair<uint32_t, int>>{{0xFFFF0000u, 2}}));
    panel.MouseUp(QPoint(1, 1));  // check buttons ignore the release
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(panel.Buttons(0)->Pressed());

    // A plain button is pressed between down and up, and the black one reacts.
    int blackClicks = 0;
    panel.Buttons(2)->OnClick = [&](TQelPanelButton*) { ++blackClicks; };
    panel.MouseDown(QPoint(4, 0));
    EXPECT_EQ(panel.PressedBtn(), panel.Buttons(2));
    panel.MouseUp(QPoint(4, 0));
    EXPECT_FALSE(panel.Buttons(2)->Pressed());
    EXPECT_EQ(blackClicks, 1);
    EXPECT_EQ(panel.ButtonAt(QPoint(7, 0)), nullptr);  // outside the mask
}

TEST(MaskPanel, TransparentCutsWhiteOut) {
    TQelMaskPanel panel;
    panel.SetMask(Mask());
    panel.SetTransparent(true);
    const QRegion region = panel.mask();
    EXPECT_FALSE(region.contains(QPoint(0, 0)));
    EXPECT_FALSE(region.contains(QPoint(5, 1)));
    EXPECT_TRUE(region.contains(QPoint(1, 0)));
    EXPECT_TRUE(region.contains(QPoint(4, 1)));
    panel.SetTransparent(false);
    EXPECT_TRUE(panel.mask().isEmpty());
}

}  // namespace
}  // namespace brv
