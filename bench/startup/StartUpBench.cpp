// bench_startup [runs]: the time from process start to the main window's first paint of the demo project,
// warm and offline with the demo catalogue, next to the time a bare Qt program takes to paint one window (the
// floor), both measured in this run, alternately, after one warm-up run each. Medians are printed.
//
// The program runs in a fresh home whose settings name no service hosts, so no request is made and the
// machine's network does not enter the figure; the first (warm-up) start makes the demo project. The
// program's first paint of a sheet is the line "TmainView.FirstSheetPaint()" of its run log; the floor writes
// its line to a file of its own; both files are watched the same way. The splash's closing pause after
// "Inicio completado" (500 ms, a timer) is part of the program's figure; the figure without it is printed as
// well.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double SplashPauseMs = 500;
constexpr int TimeOutMs = 120000;

// Milliseconds from the start of AProgram until AFile holds a line containing AMarker; -1 when the program
// ends or the time runs out first. AFile is removed before the start (the program begins a new run log on
// every start), and the program is ended afterwards.
double TimeToMarker(const QString& AProgram, const QStringList& AArguments, const QString& AFile,
                    const QByteArray& AMarker, const QProcessEnvironment& AEnvironment) {
    QFile::remove(AFile);
    QProcess process;
    process.setProcessEnvironment(AEnvironment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(AProgram, AArguments);
    double result = -1;
    while (timer.elapsed() < TimeOutMs) {
        QFile file(AFile);
        if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
            if (file.readAll().contains(AMarker)) {
                result = static_cast<double>(timer.nsecsElapsed()) / 1e6;
                break;
            }
        }
        if (process.state() == QProcess::NotRunning) {
            break;
        }
        QThread::usleep(500);
    }
    if (result < 0) {
        std::fprintf(stderr, "%s: no \"%s\" in %s\n", AProgram.toUtf8().constData(), AMarker.constData(),
                     AFile.toUtf8().constData());
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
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
    const QString log = home.filePath("data/Dunmarro/Brevane/brevane.log");
    const QString floorFile = home.filePath("floor.txt");
    const QByteArray marker = "TmainView.FirstSheetPaint()";

    // Warm-up: the working copy of the catalogue and the demo project are made on the first start, and the
    // files are cached.
    const double first = TimeToMarker(BRV_PROGRAM, {}, log, marker, environment);
    TimeToMarker(BRV_FLOOR, {floorFile}, floorFile, "painted", environment);
    std::vector<double> program;
    std::vector<double> floor;
    for (int i = 0; i < runs; ++i) {
        program.push_back(TimeToMarker(BRV_PROGRAM, {}, log, marker, environment));
        floor.push_back(TimeToMarker(BRV_FLOOR, {floorFile}, floorFile, "painted", environment));
    }
    const double painted = Median(program);
    const double window = Median(floor);
    std::printf("platform %s, %d runs each, medians\n", environment.value("QT_QPA_PLATFORM").toUtf8().constData(), runs);
    std::printf("first start (catalogue copy and demo project made)  %8.1f ms\n", first);
    std::printf("floor (bare Qt program, one window painted)         %8.1f ms\n", window);
    std::printf("start to the first paint of the demo                %8.1f ms  (+%.1f ms over the floor)\n",
                painted, painted - window);
    std::printf("the same without the splash's closing pause         %8.1f ms  (+%.1f ms over the floor)\n",
                painted - SplashPauseMs, painted - SplashPauseMs - window);
    return 0;
}
