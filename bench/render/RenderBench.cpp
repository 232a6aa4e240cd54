// The order renderer on a 100-page photo book of the demo catalogue (product 1, 51 sheets at 300 pixels per
// inch) laid out by the layout motor from 500 photos of 3000 x 2000, rendered into the lab's batch on 2 and
// on 8 processors: seconds, pages a second and the peak memory of the process (also at half the sheets, to
// show that it does not grow with the book). Beside it, measured in the same run on the same processors, the
// floor: every photo decoded once, and one picture per sheet, of the sheet's size, written as the renderer
// writes its pictures (JPEG quality 98 with its EXIF thumbnail).
// Each measurement runs in a process of its own, so that its peak memory is its own:
//   bench_render                     everything, in a temporary folder
//   bench_render prepare <folder>    photos and book
//   bench_render render <folder> <processors> [times] | floor <folder> <processors>
#include "BenchPhotoBook.h"
#include "BrevaneVersion.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityRegistry.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/maindefs.Pictures.h"
#include "layoutmotor/Assistant.Motor.Headless.h"
#include "zuvo/OrderBuilder.h"
#include "zuvo/ZuvoRender.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace brv;
using namespace brv::bench;

namespace {

constexpr int kProduct = 1;

// A memory figure of the process from /proc/self/status ("VmHWM:" the peak, "VmRSS:" now), in megabytes.
double Megabytes(const char* AField = "VmHWM:") {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(AField)) {
            return line.mid(int(std::strlen(AField))).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

double PeakMegabytes() {
    return Megabytes();
}

void StartCatalogue(const QString& AFolder) {
    InstallFolder = QStringLiteral(BRV_SHARE_DIR);
    UserDataFolder = QDir(AFolder).filePath(QStringLiteral("user"));
    QDir().mkpath(UserDataFolder);
    InitEntityManager();
    CreateResourceInstaller();
}

int Prepare(const QString& AFolder) {
    StartCatalogue(AFolder);
    const QString style = WriteStyle(AFolder);
    std::printf("writing %d photos of 3000 x 2000...\n", kPhotos);
    THeadlessLayout run;
    run.Product = kProduct;
    run.Style = style;
    run.Seed = 1;
    run.Photos = WritePhotos(QDir(AFolder).filePath(QStringLiteral("photos")), 3000, 2000);
    run.Out = QDir(AFolder).filePath(QStringLiteral("libro.Qrv"));
    std::printf("laying out the book...\n");
    const QJsonObject summary = RunHeadlessLayout(run);
    std::printf("%d sheets, %d photos placed\n",
                int(summary.value(QStringLiteral("sheets")).toArray().size()),
                summary.value(QStringLiteral("photosUsed")).toInt());
    FreeResourceInstaller();
    FreeEntityManager();
    return 0;
}

// The bleed box of every sheet of the book, in pixels.
std::vector<std::pair<int, int>> SheetSizes(const QString& AFolder) {
    TCustomAlbumStorage store;
    store.LoadFromFile(QDir(AFolder).filePath(QStringLiteral("libro.Qrv")), true);
    std::vector<std::pair<int, int>> sizes;
    for (TSheet* sheet : *store.Album()->Sheets()) {
        sizes.emplace_back(sheet->Width() + sheet->BleedLeft() + sheet->BleedRight(),
                           sheet->Height() + sheet->BleedTop() + sheet->BleedBottom());
    }
    return sizes;
}

int Floor(const QString& AFolder) {
    StartCatalogue(AFolder);
    const std::vector<std::pair<int, int>> sizes = SheetSizes(AFolder);
    const QStringList photos = LayoutPhotoFiles(QDir(AFolder).filePath(QStringLiteral("photos")));
    const QString out = QDir(AFolder).filePath(QStringLiteral("floor"));
    QDir().mkpath(out);
    QElapsedTimer clock;
    clock.start();
    TIEBitmap tile;
    TParallel::For(0, static_cast<int>(photos.size()) - 1, [&](int i) {
        TIEBitmap photo;
        int32_t type = 0;
        TFileStreamEx file(photos[i], fmOpenRead);
        LoadBitmapFromStream(photo, file, nullptr, type);
        if (i == 0) {
            tile.Assign(photo);
        }
    });
    const double decoded = clock.elapsed() / 1000.0;
    TParallel::For(0, static_cast<int>(sizes.size()) - 1, [&](int i) {
        TIEBitmap picture(sizes[size_t(i)].first, sizes[size_t(i)].second, ie24RGB);
        for (int y = 0; y < picture.Height(); ++y) {
            const uint8_t* from = tile.Scanline(y % tile.Height());
            uint8_t* row = picture.Scanline(y);
            for (int x = 0; x < picture.Width(); x += tile.Width()) {
                std::memcpy(row + 3 * x, from,
                            size_t(3) * size_t(std::min(tile.Width(), picture.Width() - x)));
            }
        }
        TPictureOptions options;
        options.PixelsPerInch = 300;
        WritePicture(picture,
                     QDir(out).filePath(QStringLiteral("%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'))),
                     options);
    });
    const double seconds = clock.elapsed() / 1000.0;
    QDir(out).removeRecursively();
    std::printf("RESULT %.2f %d %.0f %.0f decode %.2f\n", seconds, int(sizes.size()), PeakMegabytes(), 0.0,
                decoded);
    FreeResourceInstaller();
    FreeEntityManager();
    return 0;
}

int Render(const QString& AFolder, int ATimes) {
    StartCatalogue(AFolder);
    InitializeZuvoObjects(QStringLiteral(BRV_SHARE_DIR));
    MachineNumber = 1099;
    MachineType = 50;
    MachineName = QStringLiteral("bench");
    QProcess peer;
    peer.start(QStringLiteral("python3"),
               {QStringLiteral(BRV_SOURCE_DIR "/tests/peers/lab.py"), QStringLiteral("--port"),
                QStringLiteral("0"), QStringLiteral("--lifetime"), QStringLiteral("3600")});
    int port = 0;
    while (port == 0 && peer.waitForReadyRead(10000)) {
        const QByteArray line = peer.readLine().trimmed();
        if (line.startsWith("PORT ")) {
            port = line.mid(5).toInt();
        }
    }
    BMSHost = QStringLiteral("127.0.0.1");
    BMSPort = port;
    QDir(UserDataFolder).mkpath(QStringLiteral("DB"));
    TCustomAlbumStorage store(QDir(AFolder).filePath(QStringLiteral("libro.Qrv")));
    TOrder order;
    BuildOrder(order, *store.Album(), CatalogueManager->Find<TProduct>(kProduct));
    order.SetEnvelopeNumber(QStringLiteral("0099123456"));
    const int pages = store.Album()->NumberOfPages();
    const double before = PeakMegabytes();
    // The book rendered ATimes over in this process, as one book ATimes as long would be: the peak after
    // each shows whether memory grows with the length.
    double seconds = 0;
    double half = 0;
    double peak = 0;
    QString peaks;
    QString resident;
    qint64 bytes = 0;
    for (int run = 0; run < ATimes; ++run) {
        // A clean batch folder: an earlier run's batch would stop the render.
        QDir(ZuvoDataFolder()).removeRecursively();
        QDir(ZuvoPictureFolder()).removeRecursively();
        TZuvoRender render;
        render.SetOrder(&order);
        render.SetAlbum(store.Album());
        int next = 10;
        render.OnProgress = [&](int AValue) {
            if (run == 0 && AValue >= 50 && half == 0) {
                half = PeakMegabytes();
            }
            if (run == 0 && AValue >= next) {
                resident += QStringLiteral(" %1%:%2").arg(AValue).arg(Megabytes("VmRSS:"), 0, 'f', 0);
                next += 10;
            }
        };
        QElapsedTimer clock;
        clock.start();
        render.Start();
        render.WaitFor();
        if (render.FatalException()) {
            std::printf("render failed: %s\n", render.FatalExceptionMessage().toUtf8().constData());
            return 1;
        }
        if (run == 0) {
            seconds = clock.elapsed() / 1000.0;
            peak = PeakMegabytes();
            for (const QFileInfo& picture : QDir(ZuvoPictureFolder()).entryInfoList(QDir::Files)) {
                bytes += picture.size();
            }
        }
        peaks += QStringLiteral(" %1").arg(PeakMegabytes(), 0, 'f', 0);
    }
    std::printf("resident MB during the first render:%s\n", qPrintable(resident));
    std::printf("peak MB after each of %d renders:%s\n", ATimes, qPrintable(peaks));
    std::printf("RESULT %.2f %d %.0f %.0f before %.0f pictures %.0f MB\n", seconds, pages, peak, half, before,
                bytes / 1048576.0);
    peer.kill();
    peer.waitForFinished();
    FreeResourceInstaller();
    FreeEntityManager();
    return 0;
}

// Runs a phase of this program and answers its RESULT line's numbers.
QStringList Phase(const QStringList& AArguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), AArguments);
    child.waitForFinished(-1);
    QStringList result;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("RESULT ")) {
            result = QString::fromLatin1(line.mid(7)).split(QLatin1Char(' '));
        } else if (!line.isEmpty()) {
            std::printf("  %s\n", line.constData());
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    KeepPictureMemoryForReuse();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (mode == QLatin1String("prepare") && argc > 2) {
        return Prepare(QString::fromLocal8Bit(argv[2]));
    }
    if ((mode == QLatin1String("render") || mode == QLatin1String("floor")) && argc > 3) {
        cpu_set_t all;
        sched_getaffinity(0, sizeof all, &all);
        UseProcessors(all, std::atoi(argv[3]));
        return mode == QLatin1String("render")
                   ? Render(QString::fromLocal8Bit(argv[2]), argc > 4 ? std::max(1, std::atoi(argv[4])) : 1)
                   : Floor(QString::fromLocal8Bit(argv[2]));
    }
    QTemporaryDir root;
    std::printf("preparing the book in %s\n", qPrintable(root.path()));
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("prepare"), root.path()}) != 0) {
        return 1;
    }
    std::printf("%-4s | %9s %9s %9s %9s | %9s %9s | %7s\n", "cpus", "render s", "pages/s", "peak MB",
                "half MB", "floor s", "floor MB", "ratio");
    for (const char* cpus : {"2", "8"}) {
        const QStringList floor = Phase({QStringLiteral("floor"), root.path(), QLatin1String(cpus)});
        const QStringList render =
            Phase({QStringLiteral("render"), root.path(), QLatin1String(cpus), QStringLiteral("3")});
        if (floor.size() < 3 || render.size() < 4) {
            std::printf("%-4s | a phase failed\n", cpus);
            continue;
        }
        const double seconds = render[0].toDouble();
        std::printf("%-4s | %9.2f %9.2f %9.0f %9.0f | %9.2f %9.0f | %7.2f\n", cpus, seconds,
                    render[1].toDouble() / seconds, render[2].toDouble(), render[3].toDouble(),
                    floor[0].toDouble(), floor[2].toDouble(), seconds / floor[0].toDouble());
    }
    return 0;
}
