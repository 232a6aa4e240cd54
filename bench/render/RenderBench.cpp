// The order renderer on photo books of the demo catalogue (product 1 at 300 pixels per inch) laid out by the
// layout motor from photos of 3000 x 2000: a book of 100 pages (51 sheets, 500 photos) and one of 20 pages
// (100 photos), rendered into the lab's batch on 2 and on 8 processors: seconds, pages a second, the share of
// the processors kept busy and the peak memory of the process, which must not grow with the book. Beside it,
// measured in the same run on the same processors, the floor: the least work the render cannot avoid, sheets
// side by side: each sheet's boxes as the project keeps them drawn at print size read from its file (or,
// drawn out of date, their photos decoded at the reduction the render decodes them at and scaled to their
// boxes), and one picture per sheet, of the sheet's size, written as the renderer writes its pictures (JPEG
// quality 98 with its EXIF thumbnail). The last lines say whether each target is met.
// Each measurement runs in a process of its own, so that its peak memory is its own:
//   bench_render                     everything, in a temporary folder
//   bench_render prepare <folder>    photos and books
//   bench_render render <folder> <processors> <book> [times] | floor <folder> <processors> <book>
#include "BenchPhotoBook.h"
#include "BrevaneVersion.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityRegistry.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/maindefs.Pictures.h"
#include "ipp/ImagePackRoutes.h"
#include "layoutmotor/Assistant.Motor.Headless.h"
#include "core/StorageLock.h"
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

#include <sys/resource.h>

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

// The processor time of the process so far, in seconds.
double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int Prepare(const QString& AFolder) {
    StartCatalogue(AFolder);
    const QString style = WriteStyle(AFolder);
    std::printf("writing %d photos of 3000 x 2000...\n", kPhotos);
    const QStringList photos = WritePhotos(QDir(AFolder).filePath(QStringLiteral("photos")), 3000, 2000);
    for (const int pages : {100, 20}) {
        THeadlessLayout run;
        run.Product = kProduct;
        run.Style = style;
        run.Seed = 1;
        run.Pages = pages;
        run.Photos = photos.mid(0, kPhotos * pages / 100);
        run.Out = QDir(AFolder).filePath(QStringLiteral("libro%1.Qrv").arg(pages));
        std::printf("laying out the book of %d pages...\n", pages);
        const QJsonObject summary = RunHeadlessLayout(run);
        std::printf("%d sheets, %d photos placed\n",
                    int(summary.value(QStringLiteral("sheets")).toArray().size()),
                    summary.value(QStringLiteral("photosUsed")).toInt());
    }
    FreeResourceInstaller();
    FreeEntityManager();
    return 0;
}

// A sheet as the floor needs it: the size of its bleed box, where the sheet starts in it, and its photo
// boxes with the blocks of their stored records. Read under the store's lock, as the render reads.
struct TFloorSheet {
    struct TBox {
        TFrameBox* Layer;
        TObjectStorageReleaseItem Block;
    };
    std::vector<TBox> Boxes;
    int Width = 0;
    int Height = 0;
    int BleedLeft = 0;
    int BleedTop = 0;
};

TFloorSheet FloorSheet(TCustomAlbumStorage& AStore, int AIndex) {
    TStorageLock lock(AStore);
    TSheet* sheet = AStore.Album()->Sheets()->Get(AIndex);
    TFloorSheet floor;
    floor.BleedLeft = sheet->BleedLeft();
    floor.BleedTop = sheet->BleedTop();
    floor.Width = sheet->Width() + sheet->BleedLeft() + sheet->BleedRight();
    floor.Height = sheet->Height() + sheet->BleedTop() + sheet->BleedBottom();
    TLayerList* layers = sheet->Layers();
    for (int k = 0; layers != nullptr && k < layers->Count(); ++k) {
        auto* box = dynamic_cast<TFrameBox*>(layers->Get(k));
        const TObjectStorageItem* item = box != nullptr ? AStore.Catalog().FindByObjectRef(box) : nullptr;
        if (item != nullptr && item->Current != nullptr) {
            floor.Boxes.push_back({box, *item->Current});
        }
    }
    return floor;
}

// ASource scaled to APlace (when its size differs) and copied into APicture, cut at its edges.
void PlaceScaled(TIEBitmap& APicture, const TIEBitmap& ASource, const TRect& APlace, TResampleFilter AFilter) {
    if (ASource.IsEmpty() || APlace.Width() <= 0 || APlace.Height() <= 0) {
        return;
    }
    TIEBitmap scaled;
    const TIEBitmap* drawn = &ASource;
    if (ASource.Width() != APlace.Width() || ASource.Height() != APlace.Height()) {
        scaled.Allocate(APlace.Width(), APlace.Height(), ie24RGB);
        ResampleBitmap(ASource, scaled, AFilter);
        drawn = &scaled;
    }
    const int x0 = std::max(APlace.Left, 0);
    const int x1 = std::min(APlace.Right, APicture.Width());
    for (int y = std::max(APlace.Top, 0); y < std::min(APlace.Bottom, APicture.Height()) && x1 > x0; ++y) {
        std::memcpy(APicture.PixelAddress(x0, y), drawn->PixelAddress(x0 - APlace.Left, y - APlace.Top),
                    size_t(3) * size_t(x1 - x0));
    }
}

// What a box cannot be drawn without, placed: its stored drawing when it is up to date, else its photo
// decoded at the render's reduction.
void PlaceFloorBox(TCustomAlbumStorage& AStore, const TFloorSheet& ASheet, const TFloorSheet::TBox& ABox,
                   TIEBitmap& APicture, TResampleFilter AFilter) {
    TLayer stored;
    stored.ReadRecord(*AStore.FileRange(ABox.Block.Position, ABox.Block.Size), TLayer::kRecordVersion);
    const TRect at(ASheet.BleedLeft + stored.Left(), ASheet.BleedTop + stored.Top(),
                   ASheet.BleedLeft + stored.Right(), ASheet.BleedTop + stored.Bottom());
    if (!stored.Modified()) {
        PlaceScaled(APicture, stored.CachedBitmap(), at, AFilter);
        return;
    }
    std::unique_ptr<TPhotoDecodeAhead> plan;
    {
        TStorageLock lock(AStore);
        plan = ABox.Layer->PlanDecodeAhead();
    }
    if (plan != nullptr) {
        plan->Decode();
        if (plan->Picture != nullptr) {
            PlaceScaled(APicture, *plan->Picture, at, AFilter);
        }
    }
}

// The floor: for every sheet, side by side, what its picture cannot be made without, placed on a picture of
// the sheet's bleed box, and the picture written as the renderer writes it. A box that the project keeps
// drawn at print size needs its stored drawing, read from the file and decoded; one whose drawing is out of
// date needs its photo, decoded at the render's reduction and scaled to the box. The store's lock is held
// only to find where the records are, as the render holds it.
int Floor(const QString& AFolder, const QString& ABook) {
    StartCatalogue(AFolder);
    TCustomAlbumStorage store;
    store.LoadFromFile(QDir(AFolder).filePath(ABook), true);
    const int count = store.Album()->Sheets()->Count();
    const QString out = QDir(AFolder).filePath(QStringLiteral("floor"));
    QDir().mkpath(out);
    const TResampleFilter filter = RenderFilter();
    const double processor = ProcessorSeconds();
    QElapsedTimer clock;
    clock.start();
    // Every picture on disk at the end, forced there as the render's writers force theirs.
    TFileSyncer syncer;
    TParallel::For(0, count - 1, [&](int i) {
        const TFloorSheet sheet = FloorSheet(store, i);
        TIEBitmap picture(sheet.Width, sheet.Height, ie24RGB);
        picture.Fill(0xFFFFFF);
        for (const TFloorSheet::TBox& box : sheet.Boxes) {
            PlaceFloorBox(store, sheet, box, picture, filter);
        }
        TPictureOptions options;
        options.PixelsPerInch = 300;
        WritePicture(picture,
                     QDir(out).filePath(QStringLiteral("%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'))),
                     options, &syncer);
    });
    syncer.Wait();
    const double seconds = clock.elapsed() / 1000.0;
    const double busy = (ProcessorSeconds() - processor) / seconds;
    QDir(out).removeRecursively();
    std::printf("RESULT %.2f %d %.0f %.0f busy %.2f\n", seconds, count, PeakMegabytes(), 0.0, busy);
    FreeResourceInstaller();
    FreeEntityManager();
    return 0;
}

int Render(const QString& AFolder, const QString& ABook, int ATimes) {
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
    TCustomAlbumStorage store(QDir(AFolder).filePath(ABook));
    TOrder order;
    BuildOrder(order, *store.Album(), CatalogueManager->Find<TProduct>(kProduct));
    order.SetEnvelopeNumber(QStringLiteral("0099123456"));
    const int pages = store.Album()->NumberOfPages();
    const double before = PeakMegabytes();
    // The book rendered ATimes over in this process, as one book ATimes as long would be: the peak after
    // each shows whether memory grows with the length.
    double seconds = 0;
    double busy = 0;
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
        const double processor = ProcessorSeconds();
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
            busy = (ProcessorSeconds() - processor) / seconds;
            peak = PeakMegabytes();
            for (const QFileInfo& picture : QDir(ZuvoPictureFolder()).entryInfoList(QDir::Files)) {
                bytes += picture.size();
            }
        }
        peaks += QStringLiteral(" %1").arg(PeakMegabytes(), 0, 'f', 0);
    }
    std::printf("resident MB during the first render:%s\n", qPrintable(resident));
    std::printf("peak MB after each of %d renders:%s\n", ATimes, qPrintable(peaks));
    std::printf("RESULT %.2f %d %.0f %.0f busy %.2f before %.0f pictures %.0f MB\n", seconds, pages, peak,
                half, busy, before, bytes / 1048576.0);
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
    if ((mode == QLatin1String("render") || mode == QLatin1String("floor")) && argc > 4) {
        cpu_set_t all;
        sched_getaffinity(0, sizeof all, &all);
        UseProcessors(all, std::atoi(argv[3]));
        const QString folder = QString::fromLocal8Bit(argv[2]);
        const QString book = QString::fromLocal8Bit(argv[4]);
        return mode == QLatin1String("render")
                   ? Render(folder, book, argc > 5 ? std::max(1, std::atoi(argv[5])) : 1)
                   : Floor(folder, book);
    }
    QTemporaryDir root;
    std::printf("preparing the books in %s\n", qPrintable(root.path()));
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("prepare"), root.path()}) != 0) {
        return 1;
    }
    const QString book100 = QStringLiteral("libro100.Qrv");
    const QString book20 = QStringLiteral("libro20.Qrv");
    std::printf("%-4s | %9s %9s %6s %9s %9s | %9s %6s | %7s\n", "cpus", "render s", "pages/s", "busy",
                "peak 100", "peak 20", "floor s", "busy", "ratio");
    struct TRow {
        double Ratio = 0;
        double Busy = 0;
        double Peak100 = 0;
        double Peak20 = 0;
    };
    std::vector<std::pair<int, TRow>> rows;
    for (const int cpus : {2, 8}) {
        const QString processors = QString::number(cpus);
        const QStringList floor = Phase({QStringLiteral("floor"), root.path(), processors, book100});
        const QStringList render =
            Phase({QStringLiteral("render"), root.path(), processors, book100, QStringLiteral("3")});
        const QStringList small = Phase({QStringLiteral("render"), root.path(), processors, book20});
        if (floor.size() < 6 || render.size() < 6 || small.size() < 6) {
            std::printf("%-4d | a phase failed\n", cpus);
            continue;
        }
        const double seconds = render[0].toDouble();
        TRow row;
        row.Ratio = seconds / floor[0].toDouble();
        row.Busy = render[5].toDouble() / cpus;
        row.Peak100 = render[2].toDouble();
        row.Peak20 = small[2].toDouble();
        std::printf("%-4d | %9.2f %9.2f %5.0f%% %9.0f %9.0f | %9.2f %5.0f%% | %7.2f\n", cpus, seconds,
                    render[1].toDouble() / seconds, 100 * row.Busy, row.Peak100, row.Peak20,
                    floor[0].toDouble(), 100 * floor[5].toDouble() / cpus, row.Ratio);
        rows.emplace_back(cpus, row);
    }
    const auto verdict = [](bool AMet) { return AMet ? "target met" : "target missed"; };
    for (const auto& [cpus, row] : rows) {
        std::printf("%d cpus: render within 1.5x the floor (%.2f): %s\n", cpus, row.Ratio,
                    verdict(row.Ratio <= 1.5));
        std::printf("%d cpus: at least 85%% of the processors busy (%.0f%%): %s\n", cpus, 100 * row.Busy,
                    verdict(row.Busy >= 0.85));
        std::printf("%d cpus: peak memory of 20 and 100 pages within 10%% (%.0f MB, %.0f MB): %s\n", cpus,
                    row.Peak20, row.Peak100, verdict(row.Peak100 <= 1.1 * row.Peak20));
    }
    return 0;
}
