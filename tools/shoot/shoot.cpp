// shoot: renders forms of the program with fixture content to PNG files, for a person to look at and for
// the golden images of tests/golden.
//
//   shoot --list                 the fixtures
//   shoot <fixture> <file.png>   one form
//   shoot --all <folder>         every form, as <folder>/<fixture>.png
//   shoot --screen <folder> [<fixture>...]
//                                the windows of the road (the fixtures named *-screen, or those given) shown
//                                as the program shows them, each grabbed with the whole screen into
//                                <folder>/<fixture>.png; what does not fit is printed and the exit code is 1.
//                                Meant for an X server with a window manager (scripts/look-at-windows).
//
// It runs on the platform Qt picks: offscreen without a display (QT_QPA_PLATFORM=offscreen), or a real X
// server, for instance under Xvfb: xvfb-run -a shoot --all out/
#include "Fixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

#include <cstdio>

namespace {

bool Write(const QString& AFixture, const QString& AFile) {
    auto form = brv::shoot::MakeFixture(AFixture);
    if (!form) {
        std::fprintf(stderr, "shoot: no fixture named %s\n", qPrintable(AFixture));
        return false;
    }
    QApplication::processEvents();
    if (!brv::shoot::Shoot(*form).save(AFile, "PNG")) {
        std::fprintf(stderr, "shoot: cannot write %s\n", qPrintable(AFile));
        return false;
    }
    std::printf("%s\n", qPrintable(AFile));
    return true;
}

// Waits until every shown window is on screen and the window manager has placed it, then a little more.
void SettleOnScreen() {
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < 1500) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

bool OnScreen(const QString& AFixture, const QString& AFile) {
    auto form = brv::shoot::MakeFixture(AFixture);
    if (!form) {
        std::fprintf(stderr, "shoot: no fixture named %s\n", qPrintable(AFixture));
        return false;
    }
    if (!form->isVisible()) {
        form->show();
    }
    SettleOnScreen();
    bool fits = true;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() == Qt::ToolTip) {
            continue;
        }
        QStringList faults = brv::shoot::LookAtWindow(*window);
        if (const QString frame = brv::shoot::FrameOutsideScreen(*window); !frame.isEmpty()) {
            faults.prepend(frame);
        }
        for (const QString& fault : faults) {
            std::printf("%s: %s\n", qPrintable(AFixture), qPrintable(fault));
            fits = false;
        }
        if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
            std::printf("%s: %s maximised\n", qPrintable(AFixture), qPrintable(window->objectName()));
        }
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen->grabWindow(0).save(AFile, "PNG")) {
        std::fprintf(stderr, "shoot: cannot write %s\n", qPrintable(AFile));
        return false;
    }
    std::printf("%s\n", qPrintable(AFile));
    form.reset();
    QApplication::processEvents();
    return fits;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    brv::shoot::PrepareEnvironment();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 2 && args[1] == QLatin1String("--list")) {
        for (const QString& name : brv::shoot::FixtureNames()) {
            std::printf("%s\n", qPrintable(name));
        }
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("--all")) {
        QDir().mkpath(args[2]);
        bool ok = true;
        for (const QString& name : brv::shoot::FixtureNames()) {
            ok = Write(name, QDir(args[2]).filePath(name + QStringLiteral(".png"))) && ok;
        }
        return ok ? 0 : 1;
    }
    if (args.size() >= 3 && args[1] == QLatin1String("--screen")) {
        QDir().mkpath(args[2]);
        QStringList names = args.mid(3);
        if (names.isEmpty()) {
            names = brv::shoot::FixtureNames().filter(QRegularExpression(QStringLiteral("-screen$")));
        }
        bool ok = true;
        for (const QString& name : names) {
            ok = OnScreen(name, QDir(args[2]).filePath(name + QStringLiteral(".png"))) && ok;
        }
        return ok ? 0 : 1;
    }
    if (args.size() == 3) {
        return Write(args[1], args[2]) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: shoot --list | shoot <fixture> <file.png> | shoot --all <folder>\n");
    return 2;
}
