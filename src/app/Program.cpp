#include "app/Program.h"

#include "app/AppSupport.h"
#include "app/StartUp.h"
#include "calendar/Album.Layers.Calendar.h"
#include "catalog/EntityRegistry.h"
#include "catalog/maindefs.FileResources.h"
#include "core/Debug.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.Glyphs.h"
#include "dunmarro/maindefs.h"
#include "ipp/ipp.io.jpeg.h"
#include "rtl/Threads.h"
#include "skin/InstallComponents.h"
#include "skin/SkinInterface.h"
#include "skin/maindefs.DealerLogo.h"
#include "zuvo/ZuvoObjects.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

namespace brv {

namespace {

// Standard error always; a message box as well where there is a screen to show it on.
void ShowStartError(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        QMessageBox::critical(nullptr, QStringLiteral("Brevane"), message, QMessageBox::Ok);
    }
}

// The objects of the start-up, freed in this order whichever of them exist. The installer goes before the
// catalogue manager, whose connection and entities it works on.
void TearDown() {
    if (CatalogueManager != nullptr) {
        try {
            RemoveResourceFonts();
        } catch (...) {
            WriteLogException();
        }
    }
    FreeResourceInstaller();
    FreeEntityManager();
    delete DebugDlg;
    FreeDealerLogo();
}

void Finalize() {
    FinalizeSkin();
    FreeColorVariables();
    MainDefsFinalization();
}

}  // namespace

int RunProgram(const QStringList& AArguments, const TProgramOptions& AOptions) {
    try {
        MainDefsInitialization(AArguments);
        SkinGlyphSheetFileName = InstallFolder + QStringLiteral("/skin/Resources/Glyphs.psd");
        InstallJpegStreamReader();
        RegisterUserFileTypes();
        RegisterCalendarBoxKind();
        CreateColorVariables();
        InitializeZuvoObjects(InstallFolder);
        InitializeSkin(InstallFolder);
        RegisterInstallComponentsDlg();
        LoadPrivateFonts();
    } catch (const std::exception& e) {
        const auto* own = dynamic_cast<const Exception*>(&e);
        ShowStartError(own != nullptr ? own->Message() : QString::fromUtf8(e.what()));
        FreeColorVariables();
        MainDefsFinalization();
        return 1;
    }
    InstallApplicationErrorHandler();
    QApplication::setApplicationDisplayName(AppTitle);
    if (AOptions.AfterSetup) {
        AOptions.AfterSetup();
    }

    TStartUpResult result;
    try {
        result = TStartUpFrm::Execute(AArguments);
        if (!result.Terminate && result.WindowShown) {
            QApplication::exec();
        }
    } catch (...) {
        ShowException(std::current_exception());
        result.ExitCode = 1;
    }
    try {
        if (MainViewEntry().DestroyMainView) {
            MainViewEntry().DestroyMainView();
        }
    } catch (...) {
        ShowException(std::current_exception());
        result.ExitCode = 1;
    }
    TearDown();
    Finalize();
    return result.ExitCode;
}

}  // namespace brv
