// labels: startup
// test-main: gui
// The dealer's logo: the user data folder's file before the install folder's, the skin's picture without
// either, nothing without a skin, and a new file read after FreeDealerLogo.
#include "skin/maindefs.DealerLogo.h"

#include "BrevaneVersion.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEBitmap.h"
#include "skin/SkinInterface.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Checks which picture GetDealerLogo returns by writing small PNG files into temporary user and
// install folders. The folder names, the skin and the kept logo are global state, so the fixture
// frees the logo before and after each test and unloads the skin at the end. A pointer from
// GetDealerLogo must be fetched again after FreeDealerLogo.
class DealerLogoTest : public ::testing::Test {
protected:
    DealerLogoTest() {
        QDir(FRoot.path()).mkpath("user");
        QDir(FRoot.path()).mkpath("install");
        UserDataFolder = FRoot.filePath("user");
        InstallFolder = FRoot.filePath("install");
        FreeDealerLogo();
    }
    ~DealerLogoTest() override {
        FreeDealerLogo();
        FinalizeSkin();
        UserDataFolder.clear();
        InstallFolder.clear();
    }
    static void WriteLogo(const QString& AFileName, int AWidth, QColor AColor) {
        QImage image(AWidth, 3, QImage::Format_RGB32);
        image.fill(AColor);
        ASSERT_TRUE(image.save(AFileName, "PNG"));
    }
    static QColor Corner(TIEBitmap* ALogo) { return ALogo->ToQImage().pixelColor(0, 0); }

    QTemporaryDir FRoot;
};

TEST_F(DealerLogoTest, TheUserFolderWinsAndANewFileIsReadAfterFreeing) {
    // Each file gets a width of its own, so the width tells which one was read: 5 for the install
    // folder, 7 for the user folder.
    WriteLogo(InstallFolder + "/DealerLogo.png", 5, Qt::blue);
    TIEBitmap* logo = GetDealerLogo();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->Width(), 5);

    WriteLogo(UserDataFolder + "/DealerLogo.png", 7, Qt::green);
    EXPECT_EQ(GetDealerLogo(), logo);  // kept until freed
    FreeDealerLogo();
    logo = GetDealerLogo();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->Width(), 7);
    EXPECT_EQ(Corner(logo), QColor(Qt::green));
}

TEST_F(DealerLogoTest, AnUnreadableFileRaisesAndKeepsNothing) {
    QFile file(UserDataFolder + "/DealerLogo.png");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    EXPECT_THROW(GetDealerLogo(), Exception);
    // The same path now holds a real picture. Width 4 shows that the failed read left nothing
    // behind that would answer in its place.
    WriteLogo(UserDataFolder + "/DealerLogo.png", 4, Qt::red);
    ASSERT_NE(GetDealerLogo(), nullptr);  // tried again
    EXPECT_EQ(GetDealerLogo()->Width(), 4);
}

TEST_F(DealerLogoTest, WithoutFilesTheSkinsPictureOrNothing) {
    // Both folders are empty here, so only a loaded skin can supply a picture.
    EXPECT_EQ(GetDealerLogo(), nullptr);  // no skin loaded
    ASSERT_TRUE(InitializeSkin(QStringLiteral(BRV_SHARE_DIR)));
    TIEBitmap* logo = GetDealerLogo();
    ASSERT_NE(logo, nullptr);
    EXPECT_GT(logo->Width(), 0);
}

}  // namespace
}  // namespace brv
