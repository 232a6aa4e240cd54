// brevane-layout: runs the layout motor of a design style on a folder of photos, without windows.
//
//   brevane-layout --catalogue <install folder> --product <id> --style <style file> --photos <folder>
//                  --out <project.Qrv> --summary <summary.json> [--seed <n>] [--pages <n>]
//                  [--template <product template.Qrv>] [--template-kind <0..8>] [--work <folder>]
//
// The catalogue folder holds the catalogue database (Brevane.db) and its files, as the program's install
// folder does. The style is a style settings file, given by path or by its catalogue name. The photos are
// the folder's picture files in name order. The product template is the product's own; a product without
// one gets a template of the given kind (0, spreads, by default) made from its catalogue values in the work
// folder; a kind 0 template gets the page categories of the demo photo books' layouts (3 the first page,
// 4 the inner pages, 5 the last). With --seed the layout is the same on every run. The summary names the
// motor and the seed, and for every sheet its pages, layers, layout template and photos.
//
// Without --work the work folder is a new folder "brevane-layout-XXXXXX" of the system's temporary folder,
// removed at the end. A run that is killed cannot remove it: every run first removes the work folders that
// no live run holds, and the temporary projects of dead runs in the work folder it is given.
//
// Exit status: 0 done, 1 the run failed (the message on standard error), 2 wrong arguments.
#include "catalog/EntityRegistry.h"
#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.Headless.h"
#include "layoutmotor/Assistant.Motor.h"
#include "layoutmotor/TemporaryProjects.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Exceptions.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace brv;

void Fail(const QString& AText) {
    std::fprintf(stderr, "brevane-layout: %s\n", qPrintable(AText));
}

const char* const kRunLock = ".run.lock";

// Holds the lock of a run's work folder until the process ends, however it ends.
void HoldWorkFolder(const QString& AFolder) {
    const int handle = ::open(QFile::encodeName(QDir(AFolder).filePath(QLatin1String(kRunLock))).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (handle >= 0) {
        ::flock(handle, LOCK_EX);  // kept open: the process's end lets it go
    }
}

// Removes the work folders of earlier runs in the temporary folder that no live run holds. A folder without
// its lock file is a run's only in the moment after it was made, or one of a build that took no lock: it
// goes once it is ten minutes old.
void ClearDeadWorkFolders() {
    const QDir temp(QDir::tempPath());
    for (const QFileInfo& folder :
         temp.entryInfoList({QStringLiteral("brevane-layout-??????")}, QDir::Dirs)) {
        const QByteArray lock = QFile::encodeName(QDir(folder.filePath()).filePath(QLatin1String(kRunLock)));
        const int handle = ::open(lock.constData(), O_RDWR | O_CLOEXEC);
        bool dead = false;
        if (handle >= 0) {
            dead = ::flock(handle, LOCK_EX | LOCK_NB) == 0;
        } else {
            dead = folder.lastModified().secsTo(QDateTime::currentDateTime()) > 600;
        }
        if (dead) {
            QDir(folder.filePath()).removeRecursively();
        }
        if (handle >= 0) {
            ::close(handle);
        }
    }
}

int Run(QCommandLineParser& AArgs) {
    const QString catalogue = QDir(AArgs.value(QStringLiteral("catalogue"))).absolutePath();
    bool ok = false;
    THeadlessLayout run;
    run.Product = AArgs.value(QStringLiteral("product")).toInt(&ok);
    if (!ok || !QFile::exists(catalogue + QStringLiteral("/Brevane.db"))) {
        Fail(QStringLiteral("a catalogue folder with Brevane.db and a product id are needed"));
        return 2;
    }
    run.Style = AArgs.value(QStringLiteral("style"));
    run.Photos = LayoutPhotoFiles(AArgs.value(QStringLiteral("photos")));
    run.Out = AArgs.value(QStringLiteral("out"));
    run.Template = AArgs.value(QStringLiteral("template"));
    run.TemplateKind = AArgs.value(QStringLiteral("template-kind")).toInt();
    if (AArgs.isSet(QStringLiteral("seed"))) {
        run.Seed = AArgs.value(QStringLiteral("seed")).toUInt(&ok);
        if (!ok) {
            Fail(QStringLiteral("--seed takes a whole number"));
            return 2;
        }
    }
    if (AArgs.isSet(QStringLiteral("pages"))) {
        run.Pages = AArgs.value(QStringLiteral("pages")).toInt();
    }

    ClearDeadWorkFolders();
    const bool ownFolder = !AArgs.isSet(QStringLiteral("work"));
    std::optional<QTemporaryDir> work;
    if (ownFolder) {
        work.emplace(QDir::tempPath() + QStringLiteral("/brevane-layout-XXXXXX"));
    }
    const QString workFolder = ownFolder ? work->path() : AArgs.value(QStringLiteral("work"));
    QDir().mkpath(workFolder);
    if (ownFolder) {
        HoldWorkFolder(workFolder);
    } else {
        ClearDeadRunLeftovers(workFolder);
    }
    InstallFolder = catalogue;
    UserDataFolder = QDir(workFolder).absolutePath();
    InitEntityManager();
    CreateResourceInstaller();
    const auto cleanup = qScopeGuard([] {
        FreeResourceInstaller();
        FreeEntityManager();
    });

    const QJsonObject summary = RunHeadlessLayout(run);
    QFile file(AArgs.value(QStringLiteral("summary")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Fail(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
        return 1;
    }
    file.write(QJsonDocument(summary).toJson(QJsonDocument::Indented));
    const QString message = summary.value(QStringLiteral("message")).toString();
    if (!message.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    brv::KeepPictureMemoryForReuse();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Read before the application object takes out the arguments it knows itself ("-style" among them).
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("Maquetación automática de un proyecto"));
    args.addHelpOption();
    for (const char* name : {"catalogue", "product", "style", "photos", "out", "summary", "seed", "pages",
                             "template", "template-kind", "work"}) {
        args.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    }
    args.process(arguments);
    for (const char* name : {"catalogue", "product", "style", "photos", "out", "summary"}) {
        if (!args.isSet(QString::fromLatin1(name))) {
            Fail(QStringLiteral("--%1 is needed").arg(QString::fromLatin1(name)));
            return 2;
        }
    }
    try {
        return Run(args);
    } catch (const Exception& AError) {
        Fail(AError.Message());
    } catch (const std::exception& AError) {
        Fail(QString::fromUtf8(AError.what()));
    }
    return 1;
}
