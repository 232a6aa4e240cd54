// bench_startup [runs]: the time from process start to the hand-over to the main window, warm and offline
// with the demo catalogue, next to the time a bare Qt program takes to open one window (the floor), both
// measured in this run, alternately, after one warm-up run each. Medians are printed.
//
// The program runs in a fresh home whose settings name no service hosts, so no request is made and the
// machine's network does not enter the figure. The splash's closing pause after "Inicio completado" (500
// ms, a timer) is part of the hand-over time; the figure without it is printed as well.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double SplashPauseMs = 500;

// Milliseconds from the start of AProgram until a line of its standard output contains AMarker; -1 when
// it ends without one.
double TimeToLine(const QString& AProgram, const QByteArray& AMarker, const QProcessEnvironment& AEnvironment) {
    QProcess process;
    process.setProcessEnvironment(AEnvironment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(AProgram, {});
    double result = -1;
    QByteArray output;
    while (result < 0 && process.waitForReadyRead(30000)) {
        output += process.readAllStandardOutput();
        if (output.contains(AMarker)) {
            result = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        }
    }
    process.waitForFinished(30000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", AProgram.toUtf8().constData(), process.readAllStandardError().constData());
    }
    return result;
}

double Median(std::vector<double> AValues) {
    std::sort(AValues.begin(), AValues.end());
    return AValues.empty() ? 0 : AValues[AValues.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_CONFIG_DIRS", home.filePath("etc"));
    if (!environment.contains("QT_QPA_PLATFORM")) {
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }
    QDir().mkpath(home.filePath("config/Dunmarro"));
    QFile settings(home.filePath("config/Dunmarro/Brevane.conf"));
    settings.open(QIODevice::WriteOnly);
    settings.write("[Services]\nWebServiceURL=\nRetailURL=\nRestURL=\n");
    settings.close();

    // Warm-up: the working copy of the catalogue is made on the first start, and the files are cached.
    TimeToLine(BRV_PROGRAM, "start-up complete", environment);
    TimeToLine(BRV_FLOOR, "shown", environment);
    std::vector<double> program;
    std::vector<double> floor;
    for (int i = 0; i < runs; ++i) {
        program.push_back(TimeToLine(BRV_PROGRAM, "start-up complete", environment));
        floor.push_back(TimeToLine(BRV_FLOOR, "shown", environment));
    }
    const double handOver = Median(program);
    const double window = Median(floor);
    std::printf("platform %s, %d runs each, medians\n", environment.value("QT_QPA_PLATFORM").toUtf8().constData(), runs);
    std::printf("floor (bare Qt program, one window shown)   %8.1f ms\n", window);
    std::printf("start-up to hand-over                        %8.1f ms  (+%.1f ms over the floor)\n", handOver,
                handOver - window);
    std::printf("the same without the splash's closing pause  %8.1f ms  (+%.1f ms over the floor)\n",
                handOver - SplashPauseMs, handOver - SplashPauseMs - window);
    return 0;
}
