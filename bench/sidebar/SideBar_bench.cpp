// The photo side bar with many photos of 3000 x 2000 (one generated JPEG linked under many names):
//   - filling the bar and its first screen of thumbnails for 1,000 to 16,000 photos, in a shuffled order of
//     names of mixed case, beside the floor measured in the same run: sorting the same names as plain strings
//     (std::sort, no locale); the bar's own sort by name is shown apart. Target: the first screen within
//     200 ms at 16,000 photos;
//   - with 2,000 photos (BRV_BENCH_PHOTOS sets another number): the time from filling the bar to the first
//     screen of thumbnails on screen (target under 200 ms), beside the floor measured in the same run:
//     decoding one screen of thumbnails at 1/8 scale on one thread with the JPEG reader called directly;
//   - the worst frame while scrolling the whole list one step at a time (target under 16 ms), in wall time
//     and in the window thread's own processor time, beside the same scroll over a grid whose pictures are
//     ready (no decoding at all: what painting alone and the machine's other work cost);
//   - the peak memory of the bar's thumbnail cache and the process's peak resident size.
#include "album/Frames.h"
#include "mainwindow/Stockers.h"
#include "platform/imagepack/IEIO.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

using namespace brv;

namespace {

long PeakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return 0;
}

QByteArray PhotoBytes() {
    QImage image(3000, 2000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 1400);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(240, 220, 190));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(40, 110, 60));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        p.drawEllipse(QPointF(250 * i, 2100), 420, 700);
    }
    p.setBrush(QColor(255, 236, 170));
    p.drawEllipse(QPointF(2300, 400), 180, 180);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

double ThreadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct TScroll {
    int Frames = 0;
    double Mean = 0;
    double Worst = 0;
    double P99 = 0;
    double WorstCpu = 0;
    // Frames over 16 ms in wall time, and in the window thread's own processor time.
    int Over = 0;
    int OverCpu = 0;
};

// Scrolls the grid from top to bottom one step at a time: each frame is painted at once and the events due
// (the thumbnails that arrived meanwhile) are taken.
TScroll Scroll(TThumbnailGrid* AGrid) {
    QScrollBar* bar = AGrid->verticalScrollBar();
    std::vector<double> frames;
    TScroll result;
    QElapsedTimer clock;
    for (int value = 0; value <= bar->maximum(); value += bar->singleStep()) {
        clock.restart();
        const double cpu = ThreadMs();
        bar->setValue(value);
        AGrid->viewport()->repaint();
        QApplication::processEvents();
        frames.push_back(clock.nsecsElapsed() / 1e6);
        const double ownCpu = ThreadMs() - cpu;
        result.WorstCpu = std::max(result.WorstCpu, ownCpu);
        result.Over += frames.back() > 16 ? 1 : 0;
        result.OverCpu += ownCpu > 16 ? 1 : 0;
    }
    result.Frames = int(frames.size());
    if (!frames.empty()) {
        for (double frame : frames) {
            result.Mean += frame / frames.size();
        }
        std::sort(frames.begin(), frames.end());
        result.Worst = frames.back();
        result.P99 = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    }
    return result;
}

void PrintScroll(const char* ATitle, const TScroll& AScroll) {
    std::printf(
        "%s: %d frames, mean %.2f ms, 99th percentile %.2f ms, worst %.2f ms (thread time worst %.2f ms); "
        "over 16 ms: %d (thread time %d)\n",
        ATitle, AScroll.Frames, AScroll.Mean, AScroll.P99, AScroll.Worst, AScroll.WorstCpu, AScroll.Over,
        AScroll.OverCpu);
}

// The cells of the first screen: those whose top is in view.
int ScreenCells(TThumbnailGrid* AGrid) {
    int cells = 0;
    while (cells < AGrid->Count() && AGrid->ThumbRect(cells).top() < AGrid->viewport()->height()) {
        ++cells;
    }
    return cells;
}

bool ScreenLoaded(TThumbnailGrid* AGrid) {
    for (int i = 0; i < ScreenCells(AGrid); ++i) {
        if (!AGrid->HasPicture(i)) {
            return false;
        }
    }
    return true;
}

// AFolder filled with ACount names of the one photo AOriginal (hard links, so no photo takes room twice), in
// a shuffled order, every third name in lower case.
std::vector<QString> LinkPhotos(const QString& AOriginal, const QString& AFolder, int ACount) {
    QDir().mkpath(AFolder);
    std::vector<QString> names;
    for (int i = 0; i < ACount; ++i) {
        const QString name = AFolder + (i % 3 == 0 ? QStringLiteral("/img_%1.jpg") : QStringLiteral("/IMG_%1.jpg"))
                                           .arg(i + 1);
        if (::link(AOriginal.toLocal8Bit().constData(), name.toLocal8Bit().constData()) != 0) {
            std::fprintf(stderr, "cannot link %s\n", qPrintable(name));
            std::exit(1);
        }
        names.push_back(name);
    }
    std::shuffle(names.begin(), names.end(), std::mt19937(ACount));
    return names;
}

// The bar's panel on screen at 1024 x 250, as the window shows it.
void ShowBar(TFrameStocker& AStocker) {
    QFrame* panel = AStocker.Panel();
    panel->resize(1024, 250);
    panel->show();
    QApplication::processEvents();
}

// The first screen: from filling the bar with the photos (sorted by name) until every visible cell shows its
// thumbnail, the event loop waiting for the thumbnails as the window's does. Milliseconds until then, and in
// AFill of the fill alone.
double FirstScreen(TFrameStocker& AStocker, Frames::TFrameList& AFrames, double& AFill) {
    TThumbnailGrid* grid = AStocker.Thumbnails();
    QElapsedTimer clock;
    clock.start();
    AStocker.SetFrames(&AFrames);
    AFill = clock.nsecsElapsed() / 1e6;
    grid->viewport()->repaint();
    while (!ScreenLoaded(grid)) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    grid->viewport()->repaint();
    return clock.nsecsElapsed() / 1e6;
}

// Filling a new bar with the photos and its first screen, as FirstScreen measures them.
void FillAndShow(const std::vector<QString>& ANames, double& AFill, double& AFirstScreen) {
    Frames::TFrameList frames;
    for (const QString& name : ANames) {
        frames.Add(std::make_unique<Frames::TFrame>(name));
    }
    TFrameStocker stocker;
    ShowBar(stocker);
    AFirstScreen = FirstScreen(stocker, frames, AFill);
    stocker.Thumbnails()->Loader().WaitForDone();
    stocker.SetFrames(nullptr);
}

// Filling the bar for 1,000 to 16,000 photos, beside sorting their names as plain strings.
bool Sweep(const QString& AFolder, const QByteArray& APhoto) {
    QDir().mkpath(AFolder);
    const QString original = AFolder + QStringLiteral("/original.jpg");
    QFile file(original);
    file.open(QIODevice::WriteOnly);
    file.write(APhoto);
    file.close();
    std::printf("%8s %12s %12s %12s %14s %8s\n", "photos", "fill ms", "screen ms", "sort ms", "floor sort ms",
                "ratio");
    bool met = true;
    for (int count : {1000, 2000, 4000, 8000, 16000}) {
        const std::vector<QString> names = LinkPhotos(original, AFolder + QStringLiteral("/%1").arg(count), count);
        double fill = 0;
        double firstScreen = 0;
        FillAndShow(names, fill, firstScreen);
        // The sort by name alone, and the floor: the same names sorted as plain strings.
        Frames::TFrameList frames;
        for (const QString& name : names) {
            frames.Add(std::make_unique<Frames::TFrame>(name));
        }
        QElapsedTimer clock;
        clock.start();
        frames.ByName();
        const double sort = clock.nsecsElapsed() / 1e6;
        std::vector<QString> plain = names;
        clock.restart();
        std::sort(plain.begin(), plain.end());
        const double floor = clock.nsecsElapsed() / 1e6;
        std::printf("%8d %12.1f %12.1f %12.1f %14.2f %8.1f\n", count, fill, firstScreen, sort, floor, sort / floor);
        if (count == 16000) {
            met = firstScreen < 200;
            std::printf("first screen at 16,000 photos: %.1f ms (target < 200 ms): %s\n", firstScreen,
                        met ? "met" : "MISSED");
        }
    }
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = qEnvironmentVariableIsSet("BRV_BENCH_PHOTOS") ? qEnvironmentVariableIntValue("BRV_BENCH_PHOTOS")
                                                                     : 2000;
    QTemporaryDir dir;
    const QByteArray bytes = PhotoBytes();
    const bool swept = Sweep(dir.path() + QStringLiteral("/sweep"), bytes);
    Frames::TFrameList frames;
    for (int i = 0; i < count; ++i) {
        const QString name = dir.path() + QStringLiteral("/IMG_%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'));
        QFile file(name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        frames.Add(std::make_unique<Frames::TFrame>(name));
    }
    std::printf("photos: %d of 3000 x 2000 (%lld KB each)\n", count, static_cast<long long>(bytes.size() / 1024));

    TFrameStocker stocker;
    ShowBar(stocker);
    TThumbnailGrid* grid = stocker.Thumbnails();
    double fill = 0;
    const double firstScreen = FirstScreen(stocker, frames, fill);
    const int visible = ScreenCells(grid);

    // The floor: one screen of thumbnails decoded at 1/8 scale, one after the other, by the JPEG reader.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < visible; ++i) {
        TIEBitmap bitmap;
        TImageEnIO io(&bitmap);
        io.Params().JPEG_Scale = ioJPEG_EIGHTH;
        io.LoadFromFile(frames.Get(i)->FileName());
    }
    const double floor = clock.nsecsElapsed() / 1e6;

    const TScroll scroll = Scroll(grid);
    const int left = grid->Pending();
    grid->Loader().WaitForDone();

    // The same scroll over a grid of the same size whose pictures are ready.
    TThumbnailGrid ready;
    ready.resize(grid->size());
    ready.SetThumbSize(grid->ThumbWidth(), grid->ThumbHeight());
    ready.SetBottomGap(grid->BottomGap());
    QImage picture(grid->ThumbWidth(), grid->ThumbWidth() * 2 / 3, QImage::Format_RGB32);
    picture.fill(QColor(70, 130, 200));
    ready.SetSource([&](int) { return TThumbnailGrid::TCell{picture, QString(), QString()}; });
    ready.SetCount(count);
    ready.show();
    QApplication::processEvents();
    const TScroll floorScroll = Scroll(&ready);

    std::printf("thumbnails of the first screen: %d (%d columns, %d x %d)\n", visible, grid->Columns(), grid->ThumbWidth(),
                grid->ThumbHeight());
    std::printf("first screen of thumbnails: %8.1f ms   (target < 200 ms; filling the bar %.1f ms)\n", firstScreen,
                fill);
    std::printf("floor, one screen at 1/8:   %8.1f ms   (ratio %.2f)\n", floor, firstScreen / floor);
    PrintScroll("scrolling the photos (target < 16 ms)", scroll);
    PrintScroll("floor, the same scroll with ready pictures", floorScroll);
    std::printf("decodes still pending after the last frame: %d\n", left);
    std::printf("thumbnail cache: limit %d pictures, peak %.1f MB; process peak RSS %.1f MB\n",
                grid->CacheLimit(), grid->PeakCacheBytes() / 1048576.0, PeakRssKb() / 1024.0);
    return swept ? 0 : 1;
}
