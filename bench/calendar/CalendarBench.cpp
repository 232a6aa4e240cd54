// Times a twelve-month calendar of the demo design painted at 300 pixels per inch on A3 (3508 x 4961
// pixels), with the Spanish holidays, on one core, with the calendar renderer and then with the legacy
// renderer and its demo design: milliseconds and peak resident memory per month (the peak is reset before
// each month), and the ratio to a floor measured in the same run (allocating, filling and compositing one
// blank page of that size, the least a month's page costs).
//
//   bench_calendar [design.xml [holidays.txt [legacy design.xml]]]
#include "calendar/CalendarRender.h"
#include "calendar/CalendarRenderLegacy.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A memory figure of /proc/self/status in KiB: "VmHWM" (peak resident since the last reset), "VmRSS".
long StatusKiB(const char* AField) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    long kib = -1;
    char line[256];
    const size_t n = std::strlen(AField);
    while (f && std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, AField, n) == 0 && line[n] == ':') {
            kib = std::atol(line + n + 1);
            break;
        }
    }
    if (f) {
        std::fclose(f);
    }
    return kib;
}

// Sets the peak back to the present resident memory.
void ResetPeak() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Paints the twelve months of 2026 with APaint (which sets the month and paints it) and prints a line per
// month and the totals.
template <class TPaint>
void TwelveMonths(const char* AName, double AFloor, TPaint APaint) {
    std::printf("%s\nmonth  ms      x floor  peak RSS MiB\n", AName);
    QElapsedTimer timer;
    double total = 0;
    for (int month = 1; month <= 12; ++month) {
        if (month == 1) {
            std::printf("resident before the first month: %.1f MiB\n", StatusKiB("VmRSS") / 1024.0);
        }
        ResetPeak();
        timer.restart();
        APaint(brv::EncodeDate(2026, month, 1));
        const double ms = timer.nsecsElapsed() / 1e6;
        total += ms;
        std::printf("%5d  %6.1f  %7.2f  %12.1f\n", month, ms, ms / AFloor, StatusKiB("VmHWM") / 1024.0);
    }
    std::printf("twelve months: %.1f ms, %.1f ms per month, peak RSS %.1f MiB\n", total, total / 12,
                PeakResidentKiB() / 1024.0);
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
    const QString legacyDesign =
        argc > 3 ? QString::fromLocal8Bit(argv[3]) : share + QStringLiteral("/Calendars/Clasico.xml");
    constexpr int kWidth = 3508, kHeight = 4961, kPpi = 300;

    // One core: the month is measured as it runs on a single processor.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);

    try {
        // Floor: one blank page made and composited onto another, the best of three (the first pays for
        // fresh memory, as the first month does).
        QElapsedTimer timer;
        double baseline = 1e300;
        for (int i = 0; i < 3; ++i) {
            timer.restart();
            {
                TIEBitmap page, sheet;
                CalendarBitmaps::NewTransparent(page, kWidth, kHeight);
                CalendarBitmaps::NewOpaque(sheet, kWidth, kHeight, 0xFFFFFF);
                CalendarBitmaps::Composite(page, sheet, 0, 0, 1, TBlendMode::Normal);
            }
            baseline = std::min(baseline, timer.nsecsElapsed() / 1e6);
        }

        std::printf("floor (blank A3 page at %d ppi made and composited): %.1f ms\n", kPpi, baseline);
        const THolidayData days = THolidayTable::LoadFromFile(holidays);

        // Each renderer in a scope of its own: the second is not charged with the first's last page.
        {
            TCalendarRender render;
            render.SetResourceFolder(share);
            render.SetLOGPIXELSX(kPpi);
            render.SetLOGPIXELSY(kPpi);
            render.LoadFromFile(design);
            render.SetDayNames(days);
            render.SetID(1);
            TwelveMonths("calendar renderer", baseline, [&](TDateTime AMonth) {
                render.SetWidth(kWidth);
                render.SetHeight(kHeight);
                render.SetDate(AMonth);
                render.Paint();
            });
        }
        {
            TLegacyCalendarRender legacy;
            legacy.SetResourceFolder(share);
            legacy.SetLOGPIXELSX(kPpi);
            legacy.SetLOGPIXELSY(kPpi);
            legacy.SetLanguageID(3082);
            legacy.LoadFromFile(legacyDesign);
            legacy.SetDayNames(days);
            legacy.SetShowMoonDays(true);
            legacy.SetShowDayNames(true);
            TwelveMonths("legacy renderer", baseline, [&](TDateTime AMonth) {
                legacy.SetID(1);
                legacy.SetWidth(kWidth);
                legacy.SetHeight(kHeight);
                legacy.SetDate(AMonth);
                legacy.Paint();
            });
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_calendar: %s\n", e.what());
        return 1;
    }
    return 0;
}
