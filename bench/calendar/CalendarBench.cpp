// Times a twelve-month calendar of the demo design painted at 300 pixels per inch on A3 (3508 x 4961
// pixels), with the Spanish holidays: milliseconds and peak resident memory per month, and the ratio to a
// baseline measured in the same run (allocating, filling and compositing one blank page of that size).
//
//   bench_calendar [design.xml [holidays.txt]]
#include "calendar/CalendarRender.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    using namespace brv;
    const QString share = QStringLiteral(BRV_SHARE_DIR);
    const QString design =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : share + QStringLiteral("/Calendars/Mensual.xml");
    const QString holidays =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : share + QStringLiteral("/Calendars/Festivos.txt");
    constexpr int kWidth = 3508, kHeight = 4961, kPpi = 300;

    try {
        // Baseline: one blank page made and composited onto another.
        QElapsedTimer timer;
        timer.start();
        {
            TIEBitmap page, sheet;
            CalendarBitmaps::NewTransparent(page, kWidth, kHeight);
            CalendarBitmaps::NewOpaque(sheet, kWidth, kHeight, 0xFFFFFF);
            CalendarBitmaps::Composite(page, sheet, 0, 0, 1, TBlendMode::Normal);
        }
        const double baseline = timer.nsecsElapsed() / 1e6;

        TCalendarRender render;
        render.SetResourceFolder(share);
        render.SetLOGPIXELSX(kPpi);
        render.SetLOGPIXELSY(kPpi);
        render.LoadFromFile(design);
        render.SetDayNames(THolidayTable::LoadFromFile(holidays));
        render.SetID(1);
        std::printf("month  ms      x baseline  peak RSS MiB\n");
        double total = 0;
        for (int month = 1; month <= 12; ++month) {
            render.SetWidth(kWidth);
            render.SetHeight(kHeight);
            render.SetDate(EncodeDate(2026, month, 1));
            timer.restart();
            render.Paint();
            const double ms = timer.nsecsElapsed() / 1e6;
            total += ms;
            std::printf("%5d  %6.1f  %10.2f  %12.1f\n", month, ms, ms / baseline, PeakResidentKiB() / 1024.0);
        }
        std::printf("baseline (blank A3 page at %d ppi): %.1f ms\n", kPpi, baseline);
        std::printf("twelve months: %.1f ms, %.1f ms per month, peak RSS %.1f MiB\n", total, total / 12,
                    PeakResidentKiB() / 1024.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_calendar: %s\n", e.what());
        return 1;
    }
    return 0;
}
