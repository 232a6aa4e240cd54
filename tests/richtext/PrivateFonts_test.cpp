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
    const std::pair<const char*, const char*> names[] = {{"Arial", "Liberation Sans"},
                                                         {"Times New Roman", "Liberation Serif"},
                                                         {"Verdana", "DejaVu Sans"},
                                                         {"Oswald", "Oswald"},
                                                         {"Open Sans", "Open Sans"}};
    for (const auto& [name, family] : names) {
        EXPECT_EQ(QFontInfo(QFont(name)).family().toStdString(), family) << name;
    }
    EXPECT_TRUE(RegisterPrivateFonts(FontsFolder + "/missing").isEmpty());
}

}  // namespace
}  // namespace brv
