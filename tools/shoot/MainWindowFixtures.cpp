// The fixtures of the main window: the window with the demo project on its first sheet at 1024 x 768 and on
// its second at 1600 x 1000.
#include "Fixtures.h"

#include "album/Album.Storage.h"
#include "app/DemoProject.h"
#include "catalog/EntityManager.h"
#include "catalog/EntityRegistry.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/OpenAlbum.h"
#include "mainwindow/Update.h"
#include "mainwindow/main.View.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

namespace brv::shoot {

namespace {

// The shipped demo catalogue, as the program opens it (a working copy in a user folder of its own), while
// the window lives; the folders and the catalogue the other fixtures see come back afterwards.
class TCatalogueSession {
public:
    TCatalogueSession()
        : FUserData(UserDataFolder), FInstall(InstallFolder), FOwnManager(CatalogueManager == nullptr) {
        if (FOwnManager) {
            UserDataFolder = FFolder.path();
            InstallFolder = ShareFolder();
            InitEntityManager();
        }
    }
    ~TCatalogueSession() {
        if (FOwnManager) {
            FreeEntityManager();
            UserDataFolder = FUserData;
            InstallFolder = FInstall;
        }
    }

private:
    QTemporaryDir FFolder;
    QString FUserData;
    QString FInstall;
    bool FOwnManager;
};

// The window owns the folder of its project and the catalogue session, which go after the window.
class TMainViewFixture : private TCatalogueSession, public TmainView {
public:
    QTemporaryDir Dir;
};

// The open-project dialog on a projects folder that holds the demo project, chosen.
class TOpenProjectFixture : private TCatalogueSession, public TOpenAlbumDlg {
public:
    QTemporaryDir Dir;
};

std::unique_ptr<QWidget> OpenProject() {
    auto dialog = std::make_unique<TOpenProjectFixture>();
    // The fixture, not a close, ends the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const QString file = dialog->Dir.filePath(QStringLiteral("Proyecto de demostración.Qrv"));
    MakeDemoProject(file);
    dialog->SetFilter(QStringLiteral("*.Qrv"));
    dialog->FDefaultExt = QStringLiteral(".Qrv");
    dialog->SetInitialDir(dialog->Dir.path());
    dialog->show();
    QApplication::processEvents();
    dialog->SelectFile(QFileInfo(file).fileName());
    QApplication::processEvents();
    return dialog;
}

}  // namespace

std::unique_ptr<QWidget> MainViewWithDemo(int ASheet, QSize ASize) {
    auto view = std::make_unique<TMainViewFixture>();
    // The demo project is made from the shipped values of the catalogue's photo book; its folders are the
    // fixture's own, so the user's settings are not touched.
    const QString savedProjects = ProjectsFolder;
    ProjectsFolder = view->Dir.path();
    const QString file = DemoProjectFileName();
    MakeDemoProject(file);
    ProjectsFolder = savedProjects;
    view->SetProject(std::make_unique<TCustomAlbumStorage>(file));
    view->show();
    // The first show maximises the window: the picture is taken at a size of its own, or as the program
    // shows it without a size.
    if (ASize.isValid()) {
        view->setWindowState(Qt::WindowNoState);
        view->resize(ASize);
    }
    QApplication::processEvents();
    if (ASheet > 0) {
        view->GoToSheet(TmainView::psNext);
    }
    view->FitCanvas();
    QApplication::processEvents();
    return view;
}

namespace {

[[maybe_unused]] const bool registered = [] {
    // The smallest screen the window is made for, and a large one.
    RegisterFixture(QStringLiteral("main-window-demo"), [] { return MainViewWithDemo(0, QSize(1024, 768)); });
    RegisterFixture(QStringLiteral("main-window-screen"), [] { return MainViewWithDemo(0, QSize()); });
    RegisterFixture(QStringLiteral("open-project-screen"), OpenProject);
    RegisterFixture(QStringLiteral("update-screen"), [] {
        auto dialog = std::make_unique<TUpdateDlg>();
        dialog->show();
        return std::unique_ptr<QWidget>(std::move(dialog));
    });
    RegisterFixture(QStringLiteral("main-window-demo-2"),
                    [] { return MainViewWithDemo(1, QSize(1600, 1000)); });
    return true;
}();

}  // namespace

}  // namespace brv::shoot
