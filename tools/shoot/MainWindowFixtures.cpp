// The fixtures of the main window: the window with the demo project on its first and second spread.
#include "Fixtures.h"

#include "BrevaneVersion.h"
#include "app/DemoProject.h"
#include "catalog/EntityManager.h"
#include "catalog/EntityRegistry.h"
#include "album/Album.Storage.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.View.h"

#include <QApplication>
#include <QTemporaryDir>

namespace brv::shoot {

namespace {

// The shipped catalogue of the build, opened once per run on a working copy in a folder of the run's own,
// so that the window shows the demo product's side bars and options.
void OpenShippedCatalogue() {
    static QTemporaryDir user;
    if (CatalogueManager == nullptr) {
        InstallFolder = QStringLiteral(BRV_SHARE_DIR);
        UserDataFolder = user.path();
        InitEntityManager();
    }
}

// The window owns the folder of its project, which goes when the window does.
class TMainViewFixture : public TmainView {
public:
    QTemporaryDir Dir;
};

}  // namespace

std::unique_ptr<QWidget> MainViewWithDemo(int ASheet) {
    OpenShippedCatalogue();
    auto view = std::make_unique<TMainViewFixture>();
    // The demo project is made from the shipped values of the catalogue's photo book; its folders are the
    // fixture's own, so the user's settings are not touched.
    const QString savedProjects = ProjectsFolder;
    ProjectsFolder = view->Dir.path();
    const QString file = DemoProjectFileName();
    MakeDemoProject(file);
    ProjectsFolder = savedProjects;
    view->resize(1100, 760);
    view->SetProject(std::make_unique<TCustomAlbumStorage>(file));
    view->show();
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
    RegisterFixture(QStringLiteral("main-window-demo"), [] { return MainViewWithDemo(0); });
    RegisterFixture(QStringLiteral("main-window-demo-2"), [] { return MainViewWithDemo(1); });
    return true;
}();

}  // namespace

}  // namespace brv::shoot
