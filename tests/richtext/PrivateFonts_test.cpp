// test-main: gui
// The fontconfig configuration the program ships, as the program uses it: set before the application
// object exists, with the machine's fonts and the install tree's own.
#include "platform/richtext/PrivateFonts.h"

#include "BrevaneVersion.h"

#include <gtest/gtest.h>

#include <QFontInfo>

namespace brv {
namespace {

const QString FontsFolder = QStringLiteral(BRV_SHARE_DIR "/Fonts");

const bool ConfigurationChosen = [] {
    UseFontConfiguration(FontsFolder);
    return true;
}();

TEST(PrivateFonts, ProgramConfigurationAndFonts) {
    ASSERT_TRUE(ConfigurationChosen);
    const QStringList families = RegisterPrivateFonts(FontsFolder);
    EXPECT_TRUE(families.contains("Open Sans") && families.contains("Oswald"))
        << families.join(", ").toStdString();
    // The configuration loads, keeps the machine's fonts and adds the program's (the names it maps are
    // checked with a configuration of nothing else in the page tests).
    EXPECT_EQ(QFontInfo(QFont("Verdana")).family().toStdString(), "DejaVu Sans");
    EXPECT_EQ(QFontInfo(QFont("Oswald")).family().toStdString(), "Oswald");
    EXPECT_TRUE(RegisterPrivateFonts(FontsFolder + "/missing").isEmpty());
}

}  // namespace
}  // namespace brv
