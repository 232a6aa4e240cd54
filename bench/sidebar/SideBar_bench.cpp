// The photo side bar with 2,000 photos of 3000 x 2000 (one generated JPEG copied under 2,000 names):
//   - the time from filling the bar to the first screen of thumbnails on screen (target under 200 ms);
//   - the worst frame while scrolling the whole list one step at a time (target under 16 ms);
//   - the peak memory of the bar's thumbnail cache and the process's peak resident size;
// beside the floor measured in the same run: decoding one screen of thumbnails at 1/8 scale on one thread
// with the JPEG reader called directly. BRV_BENCH_PHOTOS sets another number of photos.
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

#include <algorithm>
#include <cstdio>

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

bool ScreenLoaded(TThumbnailGrid* AGrid) {
    const int count = std::min(AGrid->Count(), AGrid->Columns() * (AGrid->VisibleRows() + 1));
    for (int i = 0; i < count; ++i) {
        if (!AGrid->HasPicture(i) && AGrid->ThumbRect(i).top() < AGrid->viewport()->height()) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = qEnvironmentVariableIsSet("BRV_BENCH_PHOTOS") ? qEnvironmentVariableIntValue("BRV_BENCH_PHOTOS")
                                                                     : 2000;
    QTemporaryDir dir;
    const QByteArray bytes = PhotoBytes();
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
    QFrame* panel = stocker.Panel();
    panel->resize(1024, 250);
    panel->show();
    QApplication::processEvents();
    TThumbnailGrid* grid = stocker.Thumbnails();

    // The first screen: from filling the bar until every visible cell shows its thumbnail.
    QElapsedTimer clock;
    clock.start();
    stocker.SetFrames(&frames);
    grid->viewport()->repaint();
    while (!ScreenLoaded(grid)) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    grid->viewport()->repaint();
    const double firstScreen = clock.nsecsElapsed() / 1e6;
    const int visible = std::min(count, grid->Columns() * grid->VisibleRows());

    // The floor: one screen of thumbnails decoded at 1/8 scale, one after the other, by the JPEG reader.
    clock.restart();
    for (int i = 0; i < visible; ++i) {
        TIEBitmap bitmap;
        TImageEnIO io(&bitmap);
        io.Params().JPEG_Scale = ioJPEG_EIGHTH;
        io.LoadFromFile(frames.Get(i)->FileName());
    }
    const double floor = clock.nsecsElapsed() / 1e6;

    // Scrolling the whole list a step at a time: each frame is painted at once, and the thumbnails that
    // arrived meanwhile are taken.
    QScrollBar* bar = grid->verticalScrollBar();
    double worst = 0;
    double total = 0;
    int steps = 0;
    for (int value = 0; value <= bar->maximum(); value += bar->singleStep()) {
        clock.restart();
        bar->setValue(value);
        grid->viewport()->repaint();
        QApplication::processEvents();
        const double frame = clock.nsecsElapsed() / 1e6;
        worst = std::max(worst, frame);
        total += frame;
        ++steps;
    }
    grid->Loader().WaitForDone();

    std::printf("visible thumbnails: %d (%d columns, %d x %d)\n", visible, grid->Columns(), grid->ThumbWidth(),
                grid->ThumbHeight());
    std::printf("first screen of thumbnails: %8.1f ms   (target < 200 ms)\n", firstScreen);
    std::printf("floor, one screen at 1/8:   %8.1f ms   (ratio %.2f)\n", floor, firstScreen / floor);
    std::printf("scrolling: %d frames, mean %.2f ms, worst %.2f ms   (target < 16 ms)\n", steps,
                steps > 0 ? total / steps : 0.0, worst);
    std::printf("thumbnail cache: limit %d pictures, peak %.1f MB; process peak RSS %.1f MB\n",
                grid->CacheLimit(), grid->PeakCacheBytes() / 1048576.0, PeakRssKb() / 1024.0);
    return 0;
}
