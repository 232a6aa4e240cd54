// bench_startup [runs]: the time from process start to the main window's first paint of the demo project,
// warm and offline with the demo catalogue, next to the time a bare Qt program takes to paint one window (the
// floor), both measured in this run, alternately, after warm-up runs. Medians, the fastest and the slowest
// runs are printed.
//
// The program runs in a fresh home whose settings name no service hosts, so no request is made and the
// machine's network does not enter the figure. Its first start finds no project: it makes the demo project
// in the projects folder (the run log's line "MakeDemoProject(AFileName=...)" names it) and shows the
// new-project wizard. Every later start names the demo project on the command line, as opening it from the
// file manager does. The main window's first paint of a sheet is the line "TmainView.FirstSheetPaint()" of
// the run log; the floor writes its line to a file of its own; both files are watched the same way. The
// splash's closing pause after "Inicio completado" (500 ms, a timer) is part of the program's figure; the
// figure without it is printed as well.
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

// Milliseconds from the start of AProgram until AFile holds a line containing AMarker (the line is stored in
// ALine when given); -1 when the program ends or the time runs out first. AFile is removed before the start
// (the program begins a new run log on every start), and the program is ended afterwards.
double TimeToMarker(const QString& AProgram, const QStringList& AArguments, const QString& AFile,
                    const QByteArray& AMarker, const QProcessEnvironment& AEnvironment,
                    QByteArray* ALine = nullptr) {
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
            const QByteArray text = file.readAll();
            const qsizetype at = text.indexOf(AMarker);
            // A whole line: the program may be half way through writing it.
            const qsizetype end = at < 0 ? -1 : text.indexOf('\n', at);
            if (end >= 0) {
                result = static_cast<double>(timer.nsecsElapsed()) / 1e6;
                if (ALine != nullptr) {
                    *ALine = text.mid(at, end - at).trimmed();
                }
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

// The median, the fastest and the slowest of AValues.
void PrintRow(const char* AName, const std::vector<double>& AValues, double AFloor) {
    const auto [least, most] = std::minmax_element(AValues.begin(), AValues.end());
    const double median = Median(AValues);
    std::printf("%-52s %8.1f ms  (%.1f to %.1f)", AName, median, *least, *most);
    if (AFloor >= 0) {
        std::printf("  +%.1f ms over the floor", median - AFloor);
    }
    std::printf("\n");
}

// The file named by a log line "Name(AFileName=<file>)".
QString FileOfLogLine(const QByteArray& ALine) {
    static const QRegularExpression file(QStringLiteral("AFileName=(.*)\\)$"));
    const QRegularExpressionMatch match = file.match(QString::fromUtf8(ALine));
    return match.hasMatch() ? match.captured(1) : QString();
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

    // The first start: the working copy of the catalogue and the demo project are made, and the files are
    // cached. Then one warm-up start of each program with the demo project.
    QByteArray made;
    const double first =
        TimeToMarker(BRV_PROGRAM, {}, log, "MakeDemoProject(AFileName=", environment, &made);
    const QString demo = FileOfLogLine(made);
    if (first < 0 || demo.isEmpty() || !QFileInfo::exists(demo)) {
        std::fprintf(stderr, "the first start made no demo project\n");
        return 1;
    }
    const QByteArray marker = "TmainView.FirstSheetPaint()";
    if (TimeToMarker(BRV_PROGRAM, {demo}, log, marker, environment) < 0) {
        return 1;
    }
    TimeToMarker(BRV_FLOOR, {floorFile}, floorFile, "painted", environment);
    std::vector<double> program;
    std::vector<double> floor;
    for (int i = 0; i < runs; ++i) {
        const double painted = TimeToMarker(BRV_PROGRAM, {demo}, log, marker, environment);
        if (painted < 0) {
            return 1;
        }
        program.push_back(painted);
        floor.push_back(TimeToMarker(BRV_FLOOR, {floorFile}, floorFile, "painted", environment));
    }
    std::vector<double> withoutPause;
    for (double value : program) {
        withoutPause.push_back(value - SplashPauseMs);
    }
    const double window = Median(floor);
    std::printf("platform %s, %d runs each: median (fastest to slowest)\n",
                environment.value("QT_QPA_PLATFORM").toUtf8().constData(), runs);
    std::printf("%-52s %8.1f ms\n", "first start (catalogue copy and demo project made)", first);
    PrintRow("floor (bare Qt program, one window painted)", floor, -1);
    PrintRow("start to the first paint of the demo", program, window);
    PrintRow("the same without the splash's closing pause", withoutPause, window);
    return 0;
}
