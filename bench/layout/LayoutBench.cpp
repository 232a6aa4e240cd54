// Motor v2 laying 500 photos into a 100-page photo book (product 1 of the demo catalogue, 51 sheets), on 2
// and on 8 processors (the process's processor set, which the program's parallel loops follow):
//   - beyond decoding: the photos are 48 x 32 JPEGs, so the run is the layout itself (import of the
//     encoded photos, template choice, placing, drawing the boxes' pictures, the per-sheet commits and
//     thumbnails, the final save and the summary read back from the project); target under 2 s on 2 and on
//     8 threads, printed with the processors kept busy (processor time over wall time);
//   - decoding included: the same photos as 3000 x 2000 JPEGs (4:2:0, quality 90);
//   - the JPEG bench's path: the 3000 x 2000 photos decoded one after the other at full size and at 1/8.
// The difference of the two runs is what decoding adds to the layout, per photo, to set beside the direct
// decoding. Each figure is the best of the repetitions. The motor's work project is not synced while it is
// filled; the output is synced once when it is moved into place, and the project's writes still reach the
// disk, so the work folder's file system weighs in: TMPDIR=/dev/shm shows the layout's own cost, a disk
// folder adds the writing. The heap is set up as the program sets it (KeepPictureMemoryForReuse). On a
// machine that other work keeps busy the wall times grow; the processor time shows the work itself.
//   bench_layout [repetitions] [--layout-only]   (the latter: only the runs beyond decoding)
#include "BenchPhotoBook.h"
#include "BenchTiming.h"
#include "BrevaneVersion.h"
#include "catalog/EntityManager.h"
#include "catalog/EntityRegistry.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.Storage.h"
#include "catalog/Layout.h"
#include "catalog/maindefs.FileResources.h"
#include "core/ObjectStorage.Types.h"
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
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

using namespace brv;
using namespace brv::bench;

constexpr double kTargetMs = 2000;

// The process's processor time so far (every thread), in milliseconds.
double ProcessorMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& AValue) { return AValue.tv_sec * 1e3 + AValue.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct TTimed {
    double Ms = 1e300;
    double ProcessorMs = 0;  // of the best repetition
};

// The best wall time of the repetitions, with that repetition's processor time; before runs untimed ahead of
// each repetition.
TTimed Best(int repetitions, const std::function<void()>& run, const std::function<void()>& before) {
    TTimed best;
    for (int i = 0; i < repetitions; ++i) {
        before();
        const double cpu0 = ProcessorMs();
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (ms < best.Ms) {
            best = {ms, ProcessorMs() - cpu0};
        }
    }
    return best;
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
        // The previous run's project goes before the clock starts: a run does not pay for removing it.
        return Best(
            repetitions, [&] { summary = RunHeadlessLayout(run); }, [&] { QFile::remove(run.Out); });
    };

    std::printf("%-4s | %12s %8s %6s | %12s %10s | %12s %12s | %s\n", "cpus", "layout ms", "cpu ms", "busy",
                "with dec ms", "dec/photo", "jpeg full ms", "jpeg 1/8 ms", "sheets photos");
    std::vector<std::pair<int, double>> beyond;
    for (int wanted : {2, 8}) {
        const int cpus = UseProcessors(original, wanted);
        const TTimed layoutAlone = layout(small);
        const double without = layoutAlone.Ms;
        beyond.emplace_back(cpus, without);
        const double busy = layoutAlone.ProcessorMs / without;
        if (layoutOnly) {
            std::printf("%-4d | %12.1f %8.0f %6.2f | %12s %10s | %12s %12s | %d %d\n", cpus, without,
                        layoutAlone.ProcessorMs, busy, "-", "-", "-", "-",
                        static_cast<int>(summary.value(QStringLiteral("sheets")).toArray().size()),
                        summary.value(QStringLiteral("photosUsed")).toInt());
            continue;
        }
        const double with = layout(large).Ms;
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
        std::printf("%-4d | %12.1f %8.0f %6.2f | %12.1f %10.2f | %12.1f %12.1f | %d %d\n", cpus, without,
                    layoutAlone.ProcessorMs, busy, with, (with - without) / kPhotos, full, eighth,
                    static_cast<int>(summary.value(QStringLiteral("sheets")).toArray().size()),
                    summary.value(QStringLiteral("photosUsed")).toInt());
    }
    sched_setaffinity(0, sizeof original, &original);
    for (const auto& [cpus, ms] : beyond) {
        std::printf("layout beyond decoding on %d threads: %.0f ms (target under %.0f ms): %s\n", cpus, ms,
                    kTargetMs, ms < kTargetMs ? "target met" : "target missed");
    }
    if (beyond.size() == 2) {
        std::printf("%d threads against %d: %.2fx faster\n", beyond[1].first, beyond[0].first,
                    beyond[0].second / beyond[1].second);
    }
    FreeResourceInstaller();
    FreeEntityManager();
    return 0;
}
