// labels: settings
// The whole start-up of the settings unit, in this process and as two copies of the program.
#include "dunmarro/UserEnvironment.h"
#include "dunmarro/maindefs.h"

#include <csignal>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

using namespace brv;

// Runs the whole start-up twice over: first inside the test process, checking the folders, globals
// and log it leaves behind, then with the built program as separate processes. For the second part
// one copy is held at its first output by a full pipe while another is run to its end, and their
// exit code, error text and log are compared. The children are started with this environment list,
// so what TUserEnvironment has set by then decides which folders they use.
extern char** environ;

namespace {

TEST(StartUpTest, SetsUpFoldersLogSwitchesFormatsAndAddresses) {
    TUserEnvironment env;
    const QStringList arguments = {"/opt/brevane/bin/brevane", "-DebugLevel=0", "/EditMode", "1",
                                   "Mi álbum.Qrv"};
    MainDefsInitialization(arguments);
    // Had this call taken effect, DebugLevel would be 3 and not the 0 checked below.
    MainDefsInitialization({"again", "-DebugLevel=3"});  // a second run changes nothing

    EXPECT_EQ(UserDataFolder, env.UserDataFolder());
    for (const char* folder : {"Cache", "tmp", "DB/Data", "DB/Pict"}) {
        EXPECT_TRUE(QFileInfo(UserDataFolder + "/" + folder).isDir()) << folder;
    }
    EXPECT_EQ(ProjectsFolder, env.Path("home/Documents/Mis Proyectos"));
    EXPECT_TRUE(QFileInfo(ProjectsFolder).isDir());
    // The current folder is reported with symbolic links resolved, so the install folder has to be
    // resolved too before comparing.
    EXPECT_EQ(QDir::currentPath(), QFileInfo(InstallFolder).canonicalFilePath());
    EXPECT_EQ(AppTitle, "Brevane v" + GetApplicationVersion());
    EXPECT_EQ(GetApplicationVersion().split('.').size(), 4);
    EXPECT_EQ(DebugLevel.load(), 0);
    EXPECT_EQ(EditMode, 1);
    EXPECT_EQ(AppFormatSettings.CurrencyString, "€");
    EXPECT_EQ(AppFormatSettings.CurrencyDecimals, 2);
    EXPECT_EQ(AppFormatSettings.CurrencyFormat, 1);
    EXPECT_EQ(AppFormatSettings.NegCurrFormat, 8);
    EXPECT_EQ(URLVersion, "https://ws.brevane.example/index.php?resource=WEBSRV250220");
    // Nothing is stored in this new environment, so the path starts at the pictures folder.
    EXPECT_EQ(LastImagesPath, PicturesFolder);

    // The log starts with the title and one line per argument, the program path included.
    const QString log =
        UserDataFolder + "/" + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".log";
    const QStringList lines = ReadLogLines(log);
    // Only a lower limit, since the start-up may log more after the arguments.
    ASSERT_GE(lines.size(), 1 + arguments.size());
    EXPECT_TRUE(lines[0].endsWith("\tBrevane v" + GetApplicationVersion() + "\t"));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        EXPECT_TRUE(lines[1 + i].endsWith(QStringLiteral("\tParam(%1)=\"%2\"\t").arg(i).arg(arguments[i])))
            << lines[1 + i].toStdString();
    }

    MainDefsFinalization();
    // The globals are emptied as well as the holder, so that a later start begins from nothing.
    EXPECT_EQ(MainDefs, nullptr);
    EXPECT_TRUE(UserDataFolder.isEmpty());
    EXPECT_TRUE(URLVersion.isEmpty());
    LogStream.reset();
}

// A program started with its standard output on a pipe that is already full: it blocks when it prints its
// line after the start-up, holding its run log, until the pipe is drained.
class TBlockedProgram {
public:
    explicit TBlockedProgram(const QString& program) {
        int fds[2];
        // Close-on-exec keeps both pipe ends out of the child. The copy that dup2 makes as its
        // standard output does not carry that flag and stays open.
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        FRead = fds[0];
        ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
        // The write end does not block while it is being filled, so the loop ends with a failed
        // write once the pipe is full. The mode is then set back, because the child shares it and
        // its own write would otherwise fail at once instead of waiting.
        const char filler[4096] = {};
        while (::write(fds[1], filler, sizeof filler) > 0) {
        }
        ::fcntl(fds[1], F_SETFL, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        const QByteArray path = QFile::encodeName(program);
        char* argv[] = {const_cast<char*>(path.constData()), nullptr};
        EXPECT_EQ(::posix_spawn(&FPid, path.constData(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
    }
    // The first copy keeps its main window open: ends it and answers whether it was still running.
    bool Terminate() {
        // With WNOHANG the answer is 0 as long as the child has not ended.
        const bool running = ::waitpid(FPid, nullptr, WNOHANG) == 0;
        ::kill(FPid, SIGTERM);
        Finish();
        return running;
    }
    // Drains the pipe and returns the exit code.
    int Finish() {
        char buffer[4096];
        // The pipe is read before waiting, since a child stuck in its write could never exit. The
        // loop ends when no write end is left: the parent closed its own in the constructor, and
        // the child's goes when it ends.
        while (::read(FRead, buffer, sizeof buffer) > 0) {
        }
        ::close(FRead);
        int status = 0;
        ::waitpid(FPid, &status, 0);
        // A child ended by a signal has no exit code and gives -1, which no real exit code can be.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t FPid = -1;
    int FRead = -1;
};

// Runs the program to its end; returns the exit code and what it wrote to standard error.
std::pair<int, QString> RunToEnd(const QString& program, const QString& errorFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray errorPath = QFile::encodeName(errorFile);
    // Errors go to a file and not to a pipe, so the child cannot block on them while this function
    // only waits for it.
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray path = QFile::encodeName(program);
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    QFile errors(errorFile);
    errors.open(QIODevice::ReadOnly);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, QString::fromUtf8(errors.readAll())};
}

TEST(StartUpTest, SecondCopyEndsWithTheMessageAndLeavesTheFirstLogIntact) {
    // The path is taken from the test program's own folder, so the test works from any current
    // folder.
    const QString program = QCoreApplication::applicationDirPath() + "/../bin/brevane";
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the program first: " << program.toStdString();
    TUserEnvironment env;
    // Lets Qt run without a display, and has to be set before the program is started.
    env.Set("QT_QPA_PLATFORM", "offscreen");
    const QString log = env.UserDataFolder() + "/brevane.log";

    TBlockedProgram first(program);
    QElapsedTimer timer;
    timer.start();
    // Two lines are the title and the program path, the only argument here. The wait polls every
    // 20 ms and gives up after 20 seconds.
    while (ReadLogLines(log).size() < 2 && timer.elapsed() < 20000) {
        QThread::msleep(20);
    }
    const QStringList firstLines = ReadLogLines(log);
    ASSERT_GE(firstLines.size(), 2) << "the first copy did not start";

    const auto [code, errors] = RunToEnd(program, env.Path("second.err"));
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(errors.contains("La aplicacion ya esta en uso")) << errors.toStdString();
    // Only the beginning is compared, as the first copy may have logged more in the meantime.
    EXPECT_EQ(ReadLogLines(log).mid(0, firstLines.size()), firstLines);

    // The first copy must still have been running, or the second would have had no one to give way
    // to.
    EXPECT_TRUE(first.Terminate());
}

TEST(StartUpTest, LogThatCannotBeCreatedHasItsOwnMessage) {
    const QString program = QCoreApplication::applicationDirPath() + "/../bin/brevane";
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    TUserEnvironment env;
    env.Set("QT_QPA_PLATFORM", "offscreen");
    ASSERT_TRUE(QDir().mkpath(env.UserDataFolder() + "/brevane.log"));  // a folder in the log's place
    const auto [code, errors] = RunToEnd(program, env.Path("run.err"));
    EXPECT_EQ(code, 1);
    // The exit code is 1 in both failures, so only the text tells them apart: this one must name
    // the log file and not speak of a second copy.
    EXPECT_FALSE(errors.contains("La aplicacion ya esta en uso")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("brevane.log")) << errors.toStdString();
}

}  // namespace
