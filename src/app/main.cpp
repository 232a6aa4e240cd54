// The program's entry. It sets the process up through the settings unit and says so; a second copy, or a run
// log that cannot be created, ends here with the message and exit code 1.
#include "BrevaneVersion.h"
#include "catalog/EntityRegistry.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.Glyphs.h"
#include "dunmarro/maindefs.h"
#include "ipp/ipp.io.jpeg.h"
#include "platform/richtext/PrivateFonts.h"
#include "skin/InstallComponents.h"
#include "skin/SkinInterface.h"
#include "zuvo/ZuvoObjects.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

namespace {

// Standard error always; a message box as well where there is a screen to show it on.
void ShowStartError(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        QMessageBox::critical(nullptr, QStringLiteral("Brevane"), message, QMessageBox::Ok);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Font names map through our own fontconfig file, which fontconfig reads once: before the application.
    const QString programFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    brv::UseFontConfiguration(programFolder + QStringLiteral("/../share/brevane/Fonts"));
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brevane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRV_VERSION_STRING));
    try {
        brv::MainDefsInitialization(QCoreApplication::arguments());
        brv::SkinGlyphSheetFileName = brv::InstallFolder + QStringLiteral("/skin/Resources/Glyphs.psd");
        brv::InstallJpegStreamReader();
        brv::RegisterUserFileTypes();  // the program's own picture containers
        brv::CreateColorVariables();
        brv::InitializeZuvoObjects(brv::InstallFolder);
        brv::InitializeSkin(brv::InstallFolder);
        brv::RegisterInstallComponentsDlg();
    } catch (const std::exception& e) {
        const auto* own = dynamic_cast<const brv::Exception*>(&e);
        ShowStartError(own != nullptr ? own->Message() : QString::fromUtf8(e.what()));
        brv::FreeColorVariables();
        brv::MainDefsFinalization();
        return 1;
    }
    std::printf("%s: settings, folders, run log, colour profiles and the lab batch dictionary ready in %s; the program has no windows yet.\n",
                brv::AppTitle.toUtf8().constData(), brv::UserDataFolder.toUtf8().constData());
    std::fflush(stdout);
    brv::FinalizeSkin();
    brv::FreeColorVariables();
    brv::MainDefsFinalization();
    return 0;
}
