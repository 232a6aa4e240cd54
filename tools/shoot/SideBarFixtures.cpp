// The fixtures of the side bars: the main window with a catalogue bar open, with the photo bar full of
// photos and with a locked panel; the photo picker on a folder of photos; the photo viewer; the product
// options browser.
#include "Fixtures.h"

#include "album/Frames.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/SidePanels.h"
#include "mainwindow/Stocker2View.h"
#include "mainwindow/main.View.h"
#include "openimages/OpenImages.h"
#include "openimages/ZoomImage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeView>

namespace brv::shoot {

namespace {

// A home folder of the same shape on every machine: desktop, documents, music and pictures, the pictures
// holding two folders of which "Vacaciones" has the photos. Made once per run.
const QString& Home() {
    static QTemporaryDir dir;
    static const QString home = [] {
        const QString path = dir.path() + QStringLiteral("/Usuario");
        for (const char* folder : {"Escritorio", "Documentos/Facturas", "Música", "Imágenes/Cumpleaños",
                                   "Imágenes/Vacaciones"}) {
            QDir(path).mkpath(QString::fromUtf8(folder));
        }
        return path;
    }();
    return home;
}

TPickerPlaces HomePlaces() {
    TPickerPlaces places;
    places.Volumes = {{Home(), QStringLiteral("Usuario")}};
    places.Desktop = Home() + QStringLiteral("/Escritorio");
    places.Documents = Home() + QStringLiteral("/Documentos");
    places.Pictures = Home() + QStringLiteral("/Imágenes");
    return places;
}

// Twelve generated photos (landscapes of different colours) in the home folder's "Vacaciones".
const QStringList& Photos() {
    static QStringList files;
    if (files.isEmpty()) {
        for (int i = 0; i < 12; ++i) {
            QImage image(600, 400, QImage::Format_RGB32);
            QPainter p(&image);
            QLinearGradient sky(0, 0, 0, 260);
            sky.setColorAt(0, QColor::fromHsv((i * 29) % 360, 120, 240));
            sky.setColorAt(1, QColor::fromHsv((i * 29 + 40) % 360, 60, 255));
            p.fillRect(image.rect(), sky);
            p.setBrush(QColor::fromHsv((i * 29 + 120) % 360, 160, 120));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(150 + 25 * i, 420), 320, 180);
            p.setBrush(QColor(255, 240, 180));
            p.drawEllipse(QPointF(460 - 10 * i, 90), 36, 36);
            p.end();
            const QString file = QDir::toNativeSeparators(Home() + QStringLiteral("/Imágenes/Vacaciones/Vacaciones %1.jpg")
                                                                    .arg(i + 1));
            image.save(file, "JPEG", 85);
            files.append(file);
        }
    }
    return files;
}

void Settle(TThumbnailGrid* AGrid) {
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents();
        AGrid->Loader().WaitForDone();
        QApplication::processEvents();
    } while (AGrid->Pending() > 0 && timer.elapsed() < 5000);
}

TSidePanels& PanelsOf(QWidget& AView) {
    return *static_cast<TmainView&>(AView).SidePanels();
}

// Opens APanel and keeps it open while the fixture settles: the window's timer would close it, the pointer
// being nowhere near it.
void KeepOpen(QWidget& AView, QWidget* APanel) {
    if (auto* timer = AView.findChild<QTimer*>(QStringLiteral("Timer1"))) {
        timer->stop();
    }
    PanelsOf(AView).ShowPanel(APanel);
}

std::unique_ptr<QWidget> WindowWithPhotos() {
    auto view = MainViewWithDemo(0, QSize(1024, 768));
    PanelsOf(*view).AddPhotoFiles(Photos());
    return view;
}

std::unique_ptr<QWidget> PhotoBar() {
    auto view = WindowWithPhotos();
    TSidePanels& panels = PanelsOf(*view);
    KeepOpen(*view, panels.FramesStocker()->Panel());
    panels.FramesStocker()->Thumbnails()->SetSelectedIndex(1);
    Settle(panels.FramesStocker()->Thumbnails());
    return view;
}

TCustomStocker* CatalogueStocker(TSidePanels& APanels) {
    for (const auto& stocker : APanels.Stockers()) {
        if (stocker.get() != APanels.FramesStocker() && stocker->NodeName().compare(
                                                             QStringLiteral("Layouts"), Qt::CaseInsensitive) == 0) {
            return stocker.get();
        }
    }
    return APanels.Stockers().size() > 1 ? APanels.Stockers()[1].get() : APanels.Stockers()[0].get();
}

std::unique_ptr<QWidget> CatalogueBar() {
    auto view = MainViewWithDemo(0, QSize(1024, 768));
    TSidePanels& panels = PanelsOf(*view);
    TCustomStocker* stocker = CatalogueStocker(panels);
    KeepOpen(*view, stocker->Panel());
    Settle(stocker->Thumbnails());
    return view;
}

std::unique_ptr<QWidget> LockedPanel() {
    auto view = WindowWithPhotos();
    TSidePanels& panels = PanelsOf(*view);
    panels.LockPanel(panels.FramesStocker()->Panel());
    QApplication::processEvents();
    static_cast<TmainView&>(*view).FitCanvas();
    Settle(panels.FramesStocker()->Thumbnails());
    return view;
}

// The picker keeps its folder in the settings' variable; the fixture's folder is put there while it shows.
class TPickerFixture : public TOpenImagesDlg {
public:
    TPickerFixture() : TOpenImagesDlg(nullptr, HomePlaces()) {}
    Frames::TFrameList Loaded;
};

// Waits until the folder tree has read every folder it shows.
void SettleTree(QWidget& AForm) {
    auto* tree = AForm.findChild<QTreeView*>(QStringLiteral("DirectoryListBox"));
    QElapsedTimer timer;
    timer.start();
    int stable = 0;
    while (tree != nullptr && stable < 5 && timer.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
        bool loading = false;
        for (QModelIndex index = tree->currentIndex(); index.isValid(); index = index.parent()) {
            loading = loading || tree->model()->canFetchMore(index);
        }
        stable = loading ? 0 : stable + 1;
    }
}

// With AOnScreen the picker keeps the maximised state of its first showing, as the program shows it.
std::unique_ptr<QWidget> Picker(bool AOnScreen = false) {
    auto picker = std::make_unique<TPickerFixture>();
    picker->Loaded.Add(std::make_unique<Frames::TFrame>(Photos()[2]));
    picker->FFrames = &picker->Loaded;
    picker->SetHideFrames(false);
    const QString saved = LastImagesPath;
    LastImagesPath = QFileInfo(Photos()[0]).path();
    picker->resize(1000, 660);
    picker->show();
    LastImagesPath = saved;
    // The first showing maximises the picker; the platform may apply that after show() returns, so the
    // fixture's size is set once it has.
    QApplication::processEvents();
    if (!AOnScreen) {
        picker->setWindowState(Qt::WindowNoState);
        QApplication::processEvents();
        picker->resize(1000, 660);
        QApplication::processEvents();
    }
    picker->Thumbnails()->SetSelectedIndex(0);
    Settle(picker->Thumbnails());
    SettleTree(*picker);
    return picker;
}

class TViewerFixture : public TZoomImageDlg {
public:
    std::vector<std::unique_ptr<Frames::TFrame>> Photos;
};

std::unique_ptr<QWidget> Viewer() {
    auto viewer = std::make_unique<TViewerFixture>();
    for (int i = 0; i < 3; ++i) {
        viewer->Photos.push_back(std::make_unique<Frames::TFrame>(Photos()[size_t(i)]));
        viewer->Add(viewer->Photos.back().get());
    }
    viewer->SetFrame(viewer->Photos[1].get());
    viewer->show();
    QApplication::processEvents();
    // The photo's path starts with a folder made afresh on every run: shown from a home of one name, the
    // picture is the same each time.
    const QString home = Home().left(Home().lastIndexOf(QLatin1Char('/')));
    for (QLabel* label : viewer->findChildren<QLabel*>()) {
        if (label->text().startsWith(home)) {
            label->setText(QStringLiteral("/home") + label->text().mid(home.size()));
        }
    }
    QApplication::processEvents();
    return viewer;
}

// The options browser of the demo product on its templates page, beside the window it belongs to.
class TBrowserFixture : public TStocker2View {
public:
    std::unique_ptr<QWidget> Window;
};

std::unique_ptr<QWidget> OptionsBrowser() {
    auto browser = std::make_unique<TBrowserFixture>();
    browser->Window = WindowWithPhotos();
    auto& window = static_cast<TmainView&>(*browser->Window);
    browser->SetProduct(window.Product());
    browser->SetFrames(&PanelsOf(window).Frames());
    browser->Open();
    browser->setWindowState(Qt::WindowNoState);
    browser->resize(1100, 700);
    QApplication::processEvents();
    for (QPushButton* button : browser->MenuButtons()) {
        if (button->objectName() == QLatin1String("LayoutsButton")) {
            browser->MenuButtonClick(button);
        }
    }
    Settle(browser->ScrollBox());
    return browser;
}

[[maybe_unused]] const bool registered = [] {
    RegisterFixture(QStringLiteral("options-browser"), OptionsBrowser);
    RegisterFixture(QStringLiteral("main-window-catalogue-bar"), CatalogueBar);
    RegisterFixture(QStringLiteral("main-window-photo-bar"), PhotoBar);
    RegisterFixture(QStringLiteral("main-window-locked-panel"), LockedPanel);
    RegisterFixture(QStringLiteral("photo-picker"), [] { return Picker(); });
    RegisterFixture(QStringLiteral("photo-picker-screen"), [] { return Picker(true); });
    RegisterFixture(QStringLiteral("photo-viewer"), Viewer);
    return true;
}();

}  // namespace

}  // namespace brv::shoot
