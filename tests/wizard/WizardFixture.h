// A test of the wizard's pages and frames on the demo catalogue of the build tree: its install folder (the
// catalogue, its pictures and templates, the skin's resources) read in place, a user data folder of its own
// with a working copy of the catalogue that a test may change, Spanish texts and number formats, and a host
// that records what the pages ask of it.
#pragma once

#include "BrevaneVersion.h"
#include "catalog/EntityRegistry.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "rtl/Threads.h"
#include "wizard/Assistant.Host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace brv {

class TWizardTest : public ::testing::Test {
protected:
    TWizardTest() {
        UserDataFolder = FFolder.path();
        InstallFolder = QStringLiteral(BRV_SHARE_DIR);
        DocumentsFolder = FFolder.filePath(QStringLiteral("Documentos"));
        UserLanguage = 3082;
        URLVideoTutorials = QStringLiteral("https://www.brevane.example/videotutoriales");
        URLRestService.clear();
        FormatSettings = TFormatSettings::Create(QStringLiteral("es_ES"));
        AppFormatSettings = FormatSettings;
        FormatSettings.CurrencyString = QStringLiteral("€");
        FormatSettings.CurrencyFormat = 3;
        AppFormatSettings = FormatSettings;
        InitEntityManager();
        CreateResourceInstaller();
        StringTable().SetLanguageID(0);
        StringTable().SetLanguageID(3082);
    }
    ~TWizardTest() override {
        FreeResourceInstaller();
        FreeEntityManager();
        StringTable().SetLanguageID(0);
        UserDataFolder.clear();
        InstallFolder.clear();
    }

    template <class T>
    static T* Find(int AID) {
        return CatalogueManager->Find<T>(AID);
    }
    // Changes the working copy of the catalogue (before the entities concerned are first read).
    static void Sql(const QString& ASQL, const TSQLParams& AParams = {}) {
        CatalogueManager->Connection().Execute(ASQL, AParams);
    }
    static int Packed(int AClassID, int AID) { return AClassID << 24 | AID; }

    // Runs the main queue until ADone holds or AMilliseconds pass.
    static bool WaitFor(const std::function<bool()>& ADone, int AMilliseconds = 10000) {
        QElapsedTimer watch;
        watch.start();
        while (!ADone() && watch.elapsed() < AMilliseconds) {
            TThread::CheckSynchronize(10);
            QApplication::processEvents();
        }
        return ADone();
    }

    TRecordingAssistantHost Host;

private:
    QTemporaryDir FFolder;
};

}  // namespace brv
