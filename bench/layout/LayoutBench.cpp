// Motor v2 laying out photos as a camera makes them (JPEGs of 12 to 24 megapixels, quality 92, 4:2:0) into
// a photo book of the demo catalogue (product 1, free page count, inner-page templates of 4 to 6 photos), on
// 2 and on 8 processors (the process's processor set, which the program's parallel loops follow), for 100,
// 250 and 500 photos. Beside each figure stands its floor, measured in the same run on the same processors:
// the same photo files read and decoded side by side as the layout decodes them (into the output profile),
// at the size the layout needs (the DCT reduction that still leaves the photo's short side kNeededSide
// pixels, more than the largest box of the style takes). Printed per run: the wall time, the floor, their
// ratio, the cores kept busy (processor time over wall time over processors), the peak memory of the run
// (resident set), the sheets and photos placed. The verdict: at most 1.5 times the floor on 2 and on 8
// processors, at least 70 % of the cores busy on 8, and the memory flat from 250 to 500 photos (at most 10 %
// more).
//
// The photos are generated once into a cache folder (BRV_BENCH_CACHE, else $XDG_CACHE_HOME/brevane-bench,
// else ~/.cache/brevane-bench) and kept. Each figure is the best of the repetitions. The motor's project is
// written to TMPDIR: /dev/shm shows the layout's own cost, a disk folder adds the writing. The heap is set up
// as the program sets it (KeepPictureMemoryForReuse). On a machine that other work keeps busy the wall times
// grow for both the layout and its floor.
//   bench_layout [repetitions] [--counts 100,250,500] [--cpus 2,8]
#include "BenchPhotoBook.h"
#include "BenchTiming.h"
#include "BrevaneVersion.h"
#include "catalog/EntityManager.h"
#include "catalog/EntityRegistry.h"
#include "catalog/maindefs.FileResources.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.Headless.h"
#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Parallel.h"
#include "rtl/Streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace {

using namespace brv;
using namespace brv::bench;

constexpr double kMostRatio = 1.5;
constexpr double kLeastBusy = 0.70;
constexpr int kNeededSide = 1000;
constexpr int kMostPhotos = 500;

// The sizes a camera of 12 to 24 megapixels writes, in turn.
constexpr int kSizes[][2] = {{4000, 3000}, {4608, 3456}, {5184, 3456}, {6000, 4000}};

double ProcessorMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& AValue) { return AValue.tv_sec * 1e3 + AValue.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The resident peak since the last ResetPeakMemory, in MiB.
double PeakMemoryMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return -1;
}

void ResetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

struct TTimed {
    double Ms = 1e300;
    double ProcessorMs = 0;  // of the best repetition
    double PeakMiB = 0;      // the most of the repetitions
};

TTimed Best(int ARepetitions, const std::function<void()>& ARun, const std::function<void()>& ABefore) {
    TTimed best;
    for (int i = 0; i < ARepetitions; ++i) {
        ABefore();
        ResetPeakMemory();
        const double cpu0 = ProcessorMs();
        const auto t0 = std::chrono::steady_clock::now();
        ARun();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = ProcessorMs() - cpu0;
        best.PeakMiB = std::max(best.PeakMiB, PeakMemoryMiB());
        if (ms < best.Ms) {
            best.Ms = ms;
            best.ProcessorMs = cpu;
        }
    }
    return best;
}

QString CacheFolder() {
    QString folder = QString::fromLocal8Bit(qgetenv("BRV_BENCH_CACHE"));
    if (folder.isEmpty()) {
        const QString xdg = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"));
        folder = (xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : xdg) +
                 QStringLiteral("/brevane-bench");
    }
    return folder + QStringLiteral("/camera-q92-v1");
}

// A camera's photo: fine texture with some noise in every channel, every fifth one portrait.
void WriteCameraPhoto(const QString& AFileName, int AIndex) {
    const int* size = kSizes[AIndex % 4];
    const bool portrait = AIndex % 5 == 4;
    TIEBitmap picture(portrait ? size[1] : size[0], portrait ? size[0] : size[1], ie24RGB);
    uint32_t seed = 12345u + static_cast<uint32_t>(AIndex);
    for (int y = 0; y < picture.Height(); ++y) {
        uint8_t* row = picture.Scanline(y);
        for (int x = 0; x < picture.Width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 27);
            row[3 * x] = uint8_t((x / 9 + (y / 13) * 3 + noise + AIndex * 7) & 0xFF);
            row[3 * x + 1] = uint8_t((y / 7 + noise + (x * y >> 12)) & 0xFF);
            row[3 * x + 2] = uint8_t(((x + y) / 11 + noise * 2) & 0xFF);
        }
    }
    TImageEnIO io(&picture);
    io.Params().JPEG_Quality = 92;
    io.Params().JPEG_CromaSubsampling = ioJPEG_HIGH;
    const QString part = AFileName + QStringLiteral(".part");
    {
        TFileStreamEx file(part, fmCreate);
        io.SaveToStream(file, ioJPEG);
    }
    QFile::rename(part, AFileName);
}

QStringList CameraPhotos(int ACount) {
    const QString folder = CacheFolder();
    QDir().mkpath(folder);
    QStringList result;
    std::vector<int> missing;
    for (int i = 0; i < ACount; ++i) {
        result << QDir(folder).filePath(QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0')));
        if (!QFileInfo::exists(result.back())) {
            missing.push_back(i);
        }
    }
    if (!missing.empty()) {
        std::printf("writing %zu camera photos into %s (once)...\n", missing.size(), qPrintable(folder));
        std::fflush(stdout);
        TParallel::For(0, static_cast<int>(missing.size()) - 1, [&](int k) {
            const int i = missing[static_cast<size_t>(k)];
            WriteCameraPhoto(result[i], i);
        });
    }
    return result;
}

// The reduction the floor decodes a photo at: the largest that leaves its short side kNeededSide pixels.
int NeededReduction(int AWidth, int AHeight) {
    const int shortSide = std::min(AWidth, AHeight);
    int reduction = 0;
    while (reduction < 3 && shortSide >> (reduction + 1) >= kNeededSide) {
        ++reduction;
    }
    return reduction;
}

// The floor: every photo read from its file and decoded at the size the layout needs, side by side.
void DecodeFloor(const QStringList& APhotos, const std::vector<int>& AReductions) {
    TParallel::For(0, static_cast<int>(APhotos.size()) - 1, [&](int i) {
        TMemoryStream file;
        file.LoadFromFile(APhotos[i]);
        TIEBitmap bitmap;
        int32_t format = ioJPEG;
        LoadBitmapFromStream(bitmap, file, OutputProfile, format, AReductions[static_cast<size_t>(i)]);
    });
}

std::vector<int> ParseList(const char* AText) {
    std::vector<int> result;
    for (const QString& part : QString::fromLatin1(AText).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        result.push_back(part.toInt());
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    brv::KeepPictureMemoryForReuse();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    int repetitions = 3;
    std::vector<int> counts = {100, 250, 500};
    std::vector<int> cpuCounts = {2, 8};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--counts") == 0 && i + 1 < argc) {
            counts = ParseList(argv[++i]);
        } else if (std::strcmp(argv[i], "--cpus") == 0 && i + 1 < argc) {
            cpuCounts = ParseList(argv[++i]);
        } else {
            repetitions = std::max(1, std::atoi(argv[i]));
        }
    }
    counts.erase(std::remove_if(counts.begin(), counts.end(), [](int n) { return n < 1 || n > kMostPhotos; }),
                 counts.end());
    cpu_set_t original;
    sched_getaffinity(0, sizeof original, &original);

    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("user"));
    InstallFolder = QStringLiteral(BRV_SHARE_DIR);
    UserDataFolder = root.filePath(QStringLiteral("user"));
    InitEntityManager();
    CreateResourceInstaller();
    const QString style = WriteStyle(root.path());
    const QStringList photos = CameraPhotos(*std::max_element(counts.begin(), counts.end()));
    std::vector<int> reductions;
    for (const QString& photo : photos) {
        TImageEnIO io;
        io.ParamsFromFile(photo);
        reductions.push_back(NeededReduction(io.Params().Width, io.Params().Height));
    }

    std::printf("%-4s %6s | %10s %10s %6s | %6s %9s | %7s %6s | %s\n", "cpus", "photos", "layout ms",
                "floor ms", "ratio", "busy", "peak MiB", "sheets", "placed", "verdict");
    bool met = true;
    for (int wanted : cpuCounts) {
        const int cpus = UseProcessors(original, wanted);
        std::map<int, double> peaks;
        for (int count : counts) {
            const QStringList chosen = photos.mid(0, count);
            const std::vector<int> needed(reductions.begin(), reductions.begin() + count);
            const TTimed floor = Best(
                repetitions, [&] { DecodeFloor(chosen, needed); }, [] {});
            THeadlessLayout run;
            run.Product = 1;
            run.Style = style;
            run.Seed = 1;
            run.Pages = 0;  // the motor chooses the pages the photos need
            run.Photos = chosen;
            run.Out = root.filePath(QStringLiteral("libro.Qrv"));
            QJsonObject summary;
            QString failure;
            const TTimed layout = Best(
                repetitions,
                [&] {
                    try {
                        summary = RunHeadlessLayout(run);
                    } catch (const std::exception& AError) {
                        failure = QString::fromUtf8(AError.what());
                    }
                },
                [&] { QFile::remove(run.Out); });
            QFile::remove(run.Out);
            const double ratio = layout.Ms / floor.Ms;
            const double busy = layout.ProcessorMs / layout.Ms / cpus;
            peaks[count] = layout.PeakMiB;
            QString verdict = ratio <= kMostRatio ? QStringLiteral("ratio met") : QStringLiteral("ratio MISSED");
            bool ok = ratio <= kMostRatio;
            if (cpus >= 8) {
                ok = ok && busy >= kLeastBusy;
                verdict += busy >= kLeastBusy ? QStringLiteral(", busy met") : QStringLiteral(", busy MISSED");
            }
            if (!failure.isEmpty()) {
                ok = false;
                verdict = QStringLiteral("FAILED: ") + failure;
            }
            met = met && ok;
            std::printf("%-4d %6d | %10.0f %10.0f %6.2f | %5.0f%% %9.0f | %7d %6d | %s\n", cpus, count, layout.Ms,
                        floor.Ms, ratio, busy * 100, layout.PeakMiB,
                        static_cast<int>(summary.value(QStringLiteral("sheets")).toArray().size()),
                        summary.value(QStringLiteral("photosUsed")).toInt(), qPrintable(verdict));
            std::fflush(stdout);
        }
        if (peaks.count(250) != 0 && peaks.count(500) != 0) {
            const bool flat = peaks[500] <= peaks[250] * 1.1;
            met = met && flat;
            std::printf("memory on %d cpus from 250 to 500 photos: %.0f -> %.0f MiB: %s\n", cpus, peaks[250],
                        peaks[500], flat ? "flat" : "GROWS");
        }
    }
    sched_setaffinity(0, sizeof original, &original);
    std::printf("verdict: %s\n", met ? "every target met" : "targets missed");
    FreeResourceInstaller();
    FreeEntityManager();
    return 0;
}
