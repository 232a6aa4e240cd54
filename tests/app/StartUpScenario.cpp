// The program block with the seams a scenario scripts: the shop dialog's answer, the online state, the
// project reader and the installation's result. It prints what the start-up handed over and returns the
// program's exit code.
//
// Usage: startup_scenario <scenario> [program arguments...]
//   plain           nothing scripted
//   shop-cancel     no dealer and the shop flag set; the shop dialog is cancelled
//   install-fails   the installation of the catalogue files fails
//   current=<file>  CurrentProject is set to the file before the start
//   online          the machine counts as online
//   flags=<n>       ServiceFlags (decimal) before the start
//   shop=<alias>    no dealer and the shop flag set; the shop dialog is answered with the alias and OK
//   shown=yes|no    the offer of a new project that was shown and never saved is answered so (else Cancel)
// Several scenarios may be joined with "+". A project file is readable when it begins with "PROJ".
#include "app/Program.h"
#include "app/RequestDealerData.h"
#include "app/StartUp.Refresh.h"
#include "app/StartUp.h"
#include "catalog/Installer.h"
#include "catalog/maindefs.FileResources.h"
#include "core/ObjectStorage.h"
#include "dunmarro/maindefs.h"
#include "platform/desktop/Desktop.h"
#include "skin/SkinForm.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include <cstdio>

using namespace brv;

namespace {

void Say(const QString& AText) {
    std::printf("%s\n", AText.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    const QStringList scenario = arguments.takeAt(1).split(QLatin1Char('+'));

    TFixedNetState offline(scenario.contains(QStringLiteral("online")));
    QString alias;
    QString shown;
    for (const QString& item : scenario) {
        if (item.startsWith(QLatin1String("shop="))) {
            alias = item.mid(5);
        } else if (item.startsWith(QLatin1String("shown="))) {
            shown = item.mid(6);
        }
    }
    TScriptedDialogs dialogs([&alias, &shown](QDialog& ADialog) {
        Say(QStringLiteral("DIALOG ") + ADialog.objectName());
        if (ADialog.objectName() == QLatin1String("ShownProjectDlg") && !shown.isEmpty()) {
            return static_cast<int>(shown == QLatin1String("yes") ? mrYes : mrNo);
        }
        if (auto* shop = qobject_cast<TRequestDealerDataDlg*>(&ADialog); shop != nullptr && !alias.isEmpty()) {
            shop->Alias()->setText(alias);
            shop->OkBtnClick();
            return shop->result();
        }
        return static_cast<int>(mrCancel);
    });
    static QString loaded;
    ProjectLoader = [](const QString& AFileName) {
        QFile file(AFileName);
        if (!file.open(QIODevice::ReadOnly) || !file.read(4).startsWith("PROJ")) {
            throw Exception(QStringLiteral("Not a project: ") + AFileName);
        }
        loaded = AFileName;
        return std::make_unique<TObjectStorage>(TObjectStorage::TSignature{'B', 'R', 'V', 'S', 'C', 'E', 'N', '1'});
    };
    MainViewEntry().ShowMainView = [](TProjectPtr AProject) {
        Say(QStringLiteral("HANDOFF project ") + (AProject ? loaded : QString()));
        return false;
    };
    MainViewEntry().ShowNewProjectWizard = [] {
        Say(QStringLiteral("HANDOFF wizard"));
        return false;
    };
    if (scenario.contains(QStringLiteral("install-fails"))) {
        InstallComponents = [] {
            Say(QStringLiteral("INSTALLER started=%1").arg(ResourceInstaller->Started() ? 1 : 0));
            return false;
        };
    }
    TProgramOptions options;
    options.AfterSetup = [&scenario] {
        for (const QString& item : scenario) {
            if (item == QLatin1String("shop-cancel") || item.startsWith(QLatin1String("shop="))) {
                DealerNumber = 0;
                ServiceFlags |= 1;
            } else if (item.startsWith(QLatin1String("current="))) {
                CurrentProject = item.mid(8);
            } else if (item.startsWith(QLatin1String("flags="))) {
                ServiceFlags = item.mid(6).toInt();
            }
        }
    };
    const int exitCode = RunProgram(arguments, options);
    Say(QStringLiteral("DEALER %1").arg(DealerNumber));
    Say(QStringLiteral("END installer=%1 manager=%2")
            .arg(ResourceInstaller == nullptr ? QStringLiteral("freed") : QStringLiteral("alive"),
                 CatalogueManager == nullptr ? QStringLiteral("freed") : QStringLiteral("alive")));
    return exitCode;
}
