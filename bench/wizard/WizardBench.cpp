// The wizard's automatic road timed as the user waits for it: from the OK on the photo page to the filled
// book shown in the main window (the sheet page's OK at once, the motor's run with the filling page, the
// hand-over and the first drawing of the window's sheet), for 100 photos of 3000 x 2000 (JPEG, quality 90)
// in a 40-page photo book of the demo catalogue (product 1, style "Moderno"). The program runs as it starts
// (the start-up in a fresh home, offline, with the demo catalogue); the wizard is led to the photo page
// through its host. Beside it, in the same run: the same photos decoded one after the other at full size
// through the image pack (the best of three). Target: the road within twice the decoding.
//   bench_wizard
#include "BenchPhotoBook.h"
#include "BenchTiming.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "app/Program.h"
#include "app/StartUp.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.Styles.h"
#include "catalog/Products.h"
#include "layoutmotor/Assistant.Motor.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Model.h"
#include "mainwindow/main.View.h"
#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Parallel.h"
#include "rtl/Threads.h"
#include "skin/SkinForm.h"
#include "view/Album.View.h"
#include "wizard/Assistant.CustomizeSheet.h"
#include "wizard/Assistant.Dlg.h"
#include "wizard/Assistant.OpenMedia.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace brv;

constexpr int kPhotos = 100;
constexpr int kPages = 40;

void SetHome(const QTemporaryDir& AHome) {
    const auto set = [&](const char* AName, const QString& APath) {
        ::setenv(AName, QFile::encodeName(AHome.filePath(APath)).constData(), 1);
    };
    set("HOME", QStringLiteral("home"));
    set("XDG_DATA_HOME", QStringLiteral("home/.local/share"));
    set("XDG_CONFIG_HOME", QStringLiteral("home/.config"));
    set("XDG_CONFIG_DIRS", QStringLiteral("etc/xdg"));
    QDir().mkpath(AHome.filePath(QStringLiteral("home/.config/Dunmarro")));
    QFile settings(AHome.filePath(QStringLiteral("home/.config/Dunmarro/Brevane.conf")));
    settings.open(QIODevice::WriteOnly);
    // No service hosts: the start-up asks no server and the demo catalogue serves.
    settings.write("[Services]\nWebServiceURL=\nRetailURL=\nRestURL=\n");
}

bool WaitFor(const std::function<bool()>& ADone, int AMilliseconds) {
    QElapsedTimer watch;
    watch.start();
    while (!ADone() && watch.elapsed() < AMilliseconds) {
        TThread::CheckSynchronize(5);
        QApplication::processEvents();
    }
    return ADone();
}

}  // namespace

int main(int argc, char** argv) {
    KeepPictureMemoryForReuse();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir home;
    SetHome(home);
    QApplication app(argc, argv);
    TScriptedDialogs dialogs([](QDialog& ADialog) {
        std::printf("dialog %s answered Cancel\n", ADialog.metaObject()->className());
        return int(mrCancel);
    });
    if (!SetUpProgram({QCoreApplication::applicationFilePath()})) {
        std::printf("the program did not start\n");
        return 1;
    }
    const TStartUpResult start = TStartUpFrm::Execute({QCoreApplication::applicationFilePath()});
    if (start.Terminate || AssistantDlg == nullptr) {
        std::printf("no wizard\n");
        TearDownProgram();
        return 1;
    }

    std::printf("writing %d photos of 3000 x 2000...\n", kPhotos);
    const QString folder = home.filePath(QStringLiteral("fotos"));
    QDir().mkpath(folder);
    QStringList photos;
    for (int i = 0; i < kPhotos; ++i) {
        photos << QDir(folder).filePath(QStringLiteral("foto%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    }
    TParallel::For(0, kPhotos - 1, [&](int i) { bench::WritePhoto(photos[i], i, 3000, 2000); });

    // The wizard on the photo page of the photo book with the style "Moderno" for 40 pages.
    TAssistantDlg& wizard = *AssistantDlg;
    wizard.OpenMediaPage()->RunPicker = [&](TOpenMediaRules&, Frames::TFrameList&) { return photos; };
    wizard.SetState(wizard.CurrentForm(), TAssistantState::CatalogProduct);
    wizard.SetProduct(CatalogueManager->Find<TProduct>(1));
    wizard.GoNext(wizard.CurrentForm());
    wizard.SetCover(CatalogueManager->Find<TProductCover>(1));
    wizard.GoNext(wizard.CurrentForm());
    wizard.SetStyle(CatalogueManager->Find<TProductStyle>(2));
    wizard.Assistant()->SetNumberOfPages(kPages);
    wizard.SetNumberOfPages(kPages);
    wizard.GoNext(wizard.CurrentForm());  // the cover design
    wizard.GoNext(wizard.CurrentForm());  // the photos, whose picker takes the folder
    if (wizard.State() != TAssistantDlg::TState::stAlbumOpenMedia ||
        !WaitFor([&] { return wizard.OpenMediaPage()->Frames().Count() == kPhotos; }, 60000)) {
        std::printf("the photo page did not take the photos\n");
        TearDownProgram();
        return 1;
    }

    const auto t0 = std::chrono::steady_clock::now();
    wizard.OpenMediaPage()->NextButtonClick();
    if (wizard.State() == TAssistantDlg::TState::stAlbumCustomizeSheet) {
        wizard.SheetPage()->NextButtonClick();
    }
    const bool shown = WaitFor(
        [] { return mainView != nullptr && mainView->isVisible() && mainView->Model().Project() != nullptr; },
        600000);
    const double handOverMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (shown) {
        if (auto* viewer = qobject_cast<TAlbumViewer*>(mainView->Canvas()->Widget())) {
            viewer->Relayout();
            viewer->BackBuffer();
        }
        QApplication::processEvents();
    }
    const double roadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!shown) {
        std::printf("the book was not shown\n");
        TearDownProgram();
        return 1;
    }
    TAlbum* album = mainView->Model().Project()->Album();
    std::printf("book: %d pages, %d sheets\n", album->NumberOfPages(), album->Sheets()->Count());

    // The floor: the same photos decoded one after the other at full size.
    std::vector<QByteArray> bytes;
    for (const QString& name : photos) {
        QFile file(name);
        file.open(QIODevice::ReadOnly);
        bytes.push_back(file.readAll());
    }
    const double decodeMs = BestMs(3, [&] {
        for (const QByteArray& jpeg : bytes) {
            TIEBitmap bitmap;
            TImageEnIO io(&bitmap);
            TBytesStream stream(jpeg);
            io.LoadFromStream(stream);
        }
    });
    std::printf("%-34s %10.2f s\n", "OK on the photos -> book shown", roadMs / 1000);
    std::printf("%-34s %10.2f s\n", "  of which up to the hand-over", handOverMs / 1000);
    std::printf("%-34s %10.2f s\n", "decoding the 100 photos", decodeMs / 1000);
    std::printf("%-34s %10.2f (target 2.0 at most)\n", "ratio", roadMs / decodeMs);
    TearDownProgram();
    return 0;
}
