// The fixtures of the main window: the window with the demo project on its first sheet at 1024 x 768 and on
// its second at 1600 x 1000, and with a project of panoramic prints as the program shows it.
#include "Fixtures.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "app/DemoProject.h"
#include "catalog/EntityManager.h"
#include "catalog/EntityRegistry.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/ConfigureOptions.h"
#include "mainwindow/OpenAlbum.h"
#include "mainwindow/Update.h"
#include "mainwindow/main.View.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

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

// The demo's panoramic prints and their paper whose length follows the photo (10,2 cm wide).
constexpr int kPanoramicPrints = 4;
constexpr int kPanoramicPaper = 7;

// A project of one panoramic print of a 3:1 photo: the print is 306 mm long, its size button names the
// paper's longest caption.
void MakePanoramaProject(const QString& AFileName) {
    TProduct* product = CatalogueManager->Find<TProduct>(kPanoramicPrints);
    TProductPaperSize* paper = CatalogueManager->Find<TProductPaperSize>(kPanoramicPaper);
    if (product == nullptr || paper == nullptr) {
        throw Exception(QStringLiteral("El catálogo no tiene las copias panorámicas"));
    }
    QImage photo(900, 300, QImage::Format_RGB32);
    {
        QPainter painter(&photo);
        QLinearGradient sky(0, 0, 0, photo.height());
        sky.setColorAt(0, QColor(60, 110, 190));
        sky.setColorAt(1, QColor(230, 200, 150));
        painter.fillRect(photo.rect(), sky);
    }
    const QString photoFile = QFileInfo(AFileName).absolutePath() + QStringLiteral("/panorama.jpg");
    if (!photo.save(photoFile, "JPEG", 90)) {
        throw Exception(QStringLiteral("No se pudo escribir %1").arg(photoFile));
    }
    TCustomAlbumStorage store(AFileName);
    TAlbum* album = store.Album();
    album->SetID(product->ID());
    album->SetHORZSIZE(product->HORZSIZE());
    album->SetVERTSIZE(product->VERTSIZE());
    album->SetWidth(product->Width());
    album->SetHeight(product->Height());
    album->SetPixelsPerInch(product->PixelsPerInch());
    album->SetPaperSize(paper->ID());
    album->SetPageNumberFirst(product->PageNumberFirst());
    album->SetNumberOfPagesMin(product->NumberOfPagesMin());
    album->SetNumberOfPagesMax(product->NumberOfPagesMax());
    album->SetNumberOfPagesMul(product->NumberOfPagesMul());
    TSheet* sheet = TAlbumObject::Create<TSheet>(&store);
    album->Sheets()->Add(sheet);
    sheet->SetWidth(paper->Height() * 3);
    sheet->SetHeight(paper->Height());
    sheet->SetPixelsPerInch(paper->PixelsPerInch());
    sheet->SetFlags(6);
    TPage* page = TAlbumObject::Create<TPage>(&store);
    sheet->Pages()->Add(page);
    page->SetBoundRect(TRect(0, 0, sheet->Width(), sheet->Height()));
    page->SetNumber(1);
    auto* box = TAlbumObject::Create<TFrameBox>(&store);
    box->SetBoundRect(TRect(0, 0, sheet->Width(), sheet->Height()));
    box->SetFlags(lySelectable | lyVisible | lyBackground);
    sheet->Layers()->Add(box);
    if (!box->LoadFromFile(photoFile)) {
        throw Exception(QStringLiteral("No se pudo leer %1").arg(photoFile));
    }
    // The paper sizes the print by its photo.
    sheet->SetPaperSize(*paper, product->Bleed());
    sheet->RefreshThumbnail();
    album->ReNumberPages(0);
    store.Save();
}

std::unique_ptr<QWidget> MainViewWithPanorama() {
    auto view = std::make_unique<TMainViewFixture>();
    const QString file = view->Dir.filePath(QStringLiteral("Panorámica.Qrv"));
    MakePanoramaProject(file);
    view->SetProject(std::make_unique<TCustomAlbumStorage>(file));
    view->show();
    view->FitCanvas();
    QApplication::processEvents();
    return view;
}

// The size of the window manager's frame round AWindow, once the manager has framed it. Offscreen there is no
// manager: the pictures are of the window alone, whatever frame the platform makes up.
QSize FrameAround(QWidget& AWindow) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        return {0, 0};
    }
    QElapsedTimer timer;
    timer.start();
    QSize frame(-1, -1);
    int steady = 0;
    while (steady < 5 && timer.elapsed() < 2000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
        const QSize now = AWindow.frameGeometry().size() - AWindow.size();
        steady = now == frame ? steady + 1 : 0;
        frame = now;
    }
    return frame;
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
        // The size is a screen's: a window manager's frame goes round the window and has to fit in it too.
        view->resize(ASize - FrameAround(*view));
        view->move(0, 0);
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
    RegisterFixture(QStringLiteral("main-window-prints-screen"), MainViewWithPanorama);
    RegisterFixture(QStringLiteral("open-project-screen"), OpenProject);
    RegisterFixture(QStringLiteral("update-screen"), [] {
        auto dialog = std::make_unique<TUpdateDlg>();
        dialog->show();
        return std::unique_ptr<QWidget>(std::move(dialog));
    });
    // The preferences as a new user opens them, with the advanced options hidden.
    RegisterFixture(QStringLiteral("preferences-screen"), [] {
        HideAdvancedOptions = true;
        auto dialog = std::make_unique<TConfigureOptionsDlg>();
        dialog->show();
        return std::unique_ptr<QWidget>(std::move(dialog));
    });
    RegisterFixture(QStringLiteral("main-window-demo-2"),
                    [] { return MainViewWithDemo(1, QSize(1600, 1000)); });
    return true;
}();

}  // namespace

}  // namespace brv::shoot
