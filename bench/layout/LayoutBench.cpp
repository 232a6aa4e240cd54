// Motor v2 laying 500 photos into a 100-page photo book (product 1 of the demo catalogue, 51 sheets), on 2
// and on 8 processors (the process's processor set, which the program's parallel loops follow):
//   - decoding excluded: the photos are 48 x 32 JPEGs, so the run is the layout itself (import of the
//     encoded photos, template choice, placing, the per-sheet commits and thumbnails, the final save);
//   - decoding included: the same photos as 3000 x 2000 JPEGs (4:2:0, quality 90);
//   - the JPEG bench's path: the 3000 x 2000 photos decoded one after the other at full size and at 1/8.
// The difference of the two runs is what decoding adds to the layout, per photo, to set beside the direct
// decoding. Each figure is the best of the repetitions. The motor's work project is not synced while it is
// filled; the output is synced once when it is moved into place, and the project's writes still reach the
// disk, so the work folder's file system weighs in: TMPDIR=/dev/shm shows the layout's own cost, a disk
// folder adds the writing. The heap is set up as the program sets it (KeepPictureMemoryForReuse).
//   bench_layout [repetitions] [--layout-only]   (the latter: only the run without decoding)
#include "BenchTiming.h"
#include "BrevaneVersion.h"
#include "catalog/EntityManager.h"
#include "core/ObjectStorage.Types.h"
#include "catalog/EntityRegistry.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.Storage.h"
#include "catalog/Layout.h"
#include "catalog/maindefs.FileResources.h"
#include "dunmarro/maindefs.h"
#include "ipp/ipp.io.jpeg.h"
#include "layoutmotor/Assistant.Motor.Headless.h"
#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Parallel.h"
#include "rtl/Streams.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace brv;

constexpr int kPhotos = 500;

// A photo with a little texture; every fifth one portrait.
void WritePhoto(const QString& AFileName, int AIndex, int ALong, int AShort) {
    const bool portrait = AIndex % 5 == 4;
    TIEBitmap picture(portrait ? AShort : ALong, portrait ? ALong : AShort, ie24RGB);
    uint32_t seed = 12345 + AIndex;
    for (int y = 0; y < picture.Height(); ++y) {
        uint8_t* row = picture.Scanline(y);
        for (int x = 0; x < picture.Width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28);
            row[3 * x] = uint8_t((x / 24 + noise + AIndex) & 0xFF);
            row[3 * x + 1] = uint8_t((y / 16 + noise) & 0xFF);
            row[3 * x + 2] = uint8_t(((x + y) / 40 + noise) & 0xFF);
        }
    }
    TImageEnIO io(&picture);
    io.Params().JPEG_Quality = 90;
    io.Params().JPEG_CromaSubsampling = ioJPEG_HIGH;
    TFileStreamEx file(AFileName, fmCreate);
    io.SaveToStream(file, ioJPEG);
}

QStringList WritePhotos(const QString& AFolder, int ALong, int AShort) {
    QDir().mkpath(AFolder);
    QStringList result;
    for (int i = 0; i < kPhotos; ++i) {
        result << QDir(AFolder).filePath(QStringLiteral("foto%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    }
    TParallel::For(0, kPhotos - 1, [&](int i) { WritePhoto(result[i], i, ALong, AShort); });
    return result;
}

// Inner-page templates of 4, 5 and 6 photos (one page, category 4), with their catalogue rows, and a style
// that lays them out with the demo book's first and last pages: about 5 photos on each of the 98 inner
// pages.
QString WriteStyle(const QString& AFolder) {
    QString items;
    const int counts[] = {4, 5, 6};
    for (int n : counts) {
        TLayout layout;
        layout.SetWidth(2000);
        layout.SetHeight(2000);
        layout.Pages().push_back({0, 0, 2000, 2000});
        layout.Categories().push_back(4);
        for (int i = 0; i < n; ++i) {
            auto box = std::make_unique<TLFrameBox>();
            const int column = i % 2;
            const int row = i / 2;
            const int rows = (n + 1) / 2;
            box->SetBoundRect({100 + column * 920, 100 + row * 1800 / rows, 900 + column * 920,
                               60 + (row + 1) * 1800 / rows});
            layout.Layers().Add(std::move(box));
        }
        const QString name = QStringLiteral("Layouts\\Banco\\%1-fotos.lay").arg(n);
        const QString path = InstallFolder + QStringLiteral("/Layouts/Banco/%1-fotos.lay").arg(n);
        QDir().mkpath(QFileInfo(path).path());
        TLayoutWriter().SaveToFile(path, layout);
        CatalogueManager->Connection().Execute(
            QStringLiteral("INSERT OR REPLACE INTO FileResources (ID, Name, FileSize, ContentFileCommit) "
                           "VALUES (?, ?, 1, 0)"),
            {29000 + n, name});
        items += QStringLiteral("<Item Name='%1-fotos' File='%2'/>").arg(n).arg(name);
    }
    const QString style = QDir(AFolder).filePath(QStringLiteral("banco.xml"));
    QFile file(style);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("<Estilo><Name>Banco</Name><Motor>v2</Motor><Category>4</Category>"
                              "<RatioMin>4</RatioMin><RatioMax>6</RatioMax><NumberOfPages>100</NumberOfPages>"
                              "<FixNumberOfPages>2</FixNumberOfPages><FixNumberOfFrames>2</FixNumberOfFrames>"
                              "<R3>false</R3><Layouts>"
                              "<Item Name='primera' File='Layouts\\Fotolibro20x20\\primera-pagina.lay'/>"
                              "<Item Name='ultima' File='Layouts\\Fotolibro20x20\\ultima-pagina.lay'/>%1"
                              "</Layouts></Estilo>")
                   .arg(items)
                   .toUtf8());
    return style;
}

// Limits the process to the first ACount processors of AAll; answers how many it got.
int UseProcessors(const cpu_set_t& AAll, int ACount) {
    const cpu_set_t all = AAll;
    cpu_set_t set;
    CPU_ZERO(&set);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < ACount; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &set);
            ++taken;
        }
    }
    sched_setaffinity(0, sizeof set, &set);
    return ProcessorCount();
}

}  // namespace

int main(int argc, char** argv) {
    brv::KeepPictureMemoryForReuse();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool layoutOnly = argc > 2 && std::strcmp(argv[2], "--layout-only") == 0;
    cpu_set_t original;
    sched_getaffinity(0, sizeof original, &original);

    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("install"));
    QDir(root.path()).mkpath(QStringLiteral("user"));
    // The demo catalogue's files, and a working copy of its database in the user folder.
    InstallFolder = QStringLiteral(BRV_SHARE_DIR);
    UserDataFolder = root.filePath(QStringLiteral("user"));
    InitEntityManager();
    CreateResourceInstaller();
    const QString style = WriteStyle(root.path());
    std::printf("writing %d photos...\n", kPhotos);
    const QStringList small = WritePhotos(root.filePath(QStringLiteral("small")), 48, 32);
    const QStringList large =
        layoutOnly ? QStringList() : WritePhotos(root.filePath(QStringLiteral("large")), 3000, 2000);

    THeadlessLayout run;
    run.Product = 1;
    run.Style = style;
    run.Seed = 1;
    run.Out = root.filePath(QStringLiteral("libro.Qrv"));
    QJsonObject summary;
    const auto layout = [&](const QStringList& APhotos) {
        run.Photos = APhotos;
        return BestMs(repetitions, [&] { summary = RunHeadlessLayout(run); });
    };

    std::printf("%-4s | %12s %12s %10s | %12s %12s | %s\n", "cpus", "layout ms", "with dec ms", "dec/photo",
                "jpeg full ms", "jpeg 1/8 ms", "sheets photos");
    for (int wanted : {2, 8}) {
        const int cpus = UseProcessors(original, wanted);
        const double without = layout(small);
        if (layoutOnly) {
            std::printf("%-4d | %12.1f\n", cpus, without);
            continue;
        }
        const double with = layout(large);
        // The JPEG bench's path over the same photos, one after the other.
        double full = 0;
        double eighth = 0;
        for (int scale : {0, 3}) {
            std::vector<QByteArray> bytes;
            for (const QString& name : large) {
                QFile file(name);
                file.open(QIODevice::ReadOnly);
                bytes.push_back(file.readAll());
            }
            TIEBitmap bitmap;
            const double ms = BestMs(repetitions, [&] {
                for (const QByteArray& jpeg : bytes) {
                    TBytesStream stream(jpeg);
                    TIOParams params;
                    params.JPEG_Scale = scale == 0 ? ioJPEG_FULLSIZE : ioJPEG_EIGHTH;
                    ReadJpegStreamIPP(stream, bitmap, params, false);
                }
            });
            (scale == 0 ? full : eighth) = ms;
        }
        std::printf("%-4d | %12.1f %12.1f %10.2f | %12.1f %12.1f | %d %d\n", cpus, without, with,
                    (with - without) / kPhotos, full, eighth,
                    static_cast<int>(summary.value(QStringLiteral("sheets")).toArray().size()),
                    summary.value(QStringLiteral("photosUsed")).toInt());
    }
    sched_setaffinity(0, sizeof original, &original);
    FreeResourceInstaller();
    FreeEntityManager();
    return 0;
}
