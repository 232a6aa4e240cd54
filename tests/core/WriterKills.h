// The kill loop of the crash tests: the test program starts itself again as a writer process, waits until
// the writer is ready, kills it with SIGKILL after a random delay and checks what it left, again and again.
// The writer notes the step of each release it completes in a progress file of the folder, which the check
// reads after the kill.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace brv::testkills {

inline QString ProgressPath(const QString& AFolder) {
    return AFolder + QStringLiteral("/progress");
}

// One 4-byte write in place: a kill leaves the old or the new step, never an empty file.
inline void WriteProgress(const QString& AFolder, int AStep) {
    const int fd =
        ::open(ProgressPath(AFolder).toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        (void)::pwrite(fd, &AStep, 4, 0);
        ::close(fd);
    }
}

// The step the writer noted last; -1 when the file cannot be read.
inline int ReadProgress(const QString& AFolder) {
    int step = -1;
    QFile progress(ProgressPath(AFolder));
    if (!progress.open(QIODevice::ReadOnly) || progress.read(reinterpret_cast<char*>(&step), 4) != 4) {
        return -1;
    }
    return step;
}

// The writer's start, once its store is open: the step the store holds is noted (the last writer may have
// completed a save it had no time to note), then the test hears that the writer is ready.
inline void WriterReady(const QString& AFolder, int AStep, int AReadyFd) {
    WriteProgress(AFolder, AStep);
    const char ready = 1;
    (void)::write(AReadyFd, &ready, 1);
    ::close(AReadyFd);
}

// The writer process: opens the store at APath for writing, notes the step it holds (AHeld) and tells the
// test it is ready, then runs AStep again and again until it is killed. AStep makes one step with the
// writer's random numbers (seeded anew in each process) and gives the step it completed, to be noted, or -1
// when it completed none.
template <class TStore, class THeld, class TStep>
[[noreturn]] void RunWriter(const QString& AFolder, const QString& APath, int AReadyFd, THeld&& AHeld,
                            TStep&& AStep) {
    std::mt19937 random(static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(std::random_device()()));
    TStore store;
    store.LoadFromFile(APath, false);
    WriterReady(AFolder, AHeld(store), AReadyFd);
    for (;;) {
        const int step = AStep(store, random);
        if (step >= 0) {
            WriteProgress(AFolder, step);
        }
    }
}

// The number of kills: BRV_CRASH_KILLS, else ADefault.
inline int KillCount(int ADefault) {
    const char* text = std::getenv("BRV_CRASH_KILLS");
    return text != nullptr ? std::atoi(text) : ADefault;
}

// In a process started as a writer (AEnv set to "<folder>:<ready pipe fd>"), runs AWriter with the folder
// and the fd (it signals readiness with one byte and runs until killed) and ends the process; otherwise
// returns false. Meant for a global initialiser, so that a writer never runs the tests.
inline bool RunAsWriter(const char* AEnv, const std::function<void(const QString&, int)>& AWriter) {
    const char* value = std::getenv(AEnv);
    if (value == nullptr) {
        return false;
    }
    const QString arg = QString::fromLocal8Bit(value);
    const qsizetype colon = arg.lastIndexOf(QLatin1Char(':'));
    try {
        AWriter(arg.left(colon), arg.mid(colon + 1).toInt());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writer failed: %s\n", e.what());
    }
    std::_Exit(3);
}

// How a writer that never got ready ended, from its wait status.
inline std::string WriterEnd(int AStatus) {
    if (WIFEXITED(AStatus)) {
        const int code = WEXITSTATUS(AStatus);
        return "it ended with " + std::to_string(code) +
               (code == 3   ? " (it failed)"
                : code == 4 ? " (it could not be started)"
                            : "");
    }
    if (WTERMSIG(AStatus) != SIGKILL) {
        return "it died of signal " + std::to_string(WTERMSIG(AStatus));
    }
    return "it was not ready within 20 s";
}

// AKills times: starts a writer on AFolder, kills it after a delay below AMaxDelayUs once it is ready, and
// calls ACheck with the kill's number. Stops at the first failure.
inline void KillWriters(const char* AEnv, const QString& AFolder, int AKills, std::mt19937& ARandom,
                        unsigned AMaxDelayUs, const std::function<void(int)>& ACheck) {
    // The writer is this very program, started through the kernel's link to it: a rebuild that replaces
    // the file on disk meanwhile (the linker removes it and writes it anew) cannot make the start fail.
    char exe[] = "/proc/self/exe";
    for (int kill = 0; kill < AKills; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const QByteArray env =
            QStringLiteral("%1=%2:%3").arg(QLatin1String(AEnv), AFolder).arg(ready[1]).toLocal8Bit();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            ::putenv(const_cast<char*>(env.constData()));
            char* argv[] = {exe, const_cast<char*>("--gtest_list_tests"), nullptr};
            ::execv(exe, argv);
            std::_Exit(4);
        }
        ::close(ready[1]);
        pollfd waitReady{ready[0], POLLIN, 0};
        char byte = 0;
        int polled;
        do {
            polled = ::poll(&waitReady, 1, 20000);
        } while (polled < 0 && errno == EINTR);
        const bool started = polled == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (started) {
            ::usleep(static_cast<useconds_t>(ARandom() % AMaxDelayUs));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(started) << "the writer did not start (kill " << kill << "): " << WriterEnd(status);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
        ACheck(kill);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

// KillWriters on a store file of AFolder that starts at step 0: ACheck gets the kill's number and the step
// the writer noted last. After a failing check the store file is kept as AKeptName in the temporary folder.
inline void KillWritersAndCheck(const char* AEnv, const QString& AFolder, const QString& AStorePath,
                                const QString& AKeptName, int AKills, std::mt19937& ARandom,
                                unsigned AMaxDelayUs, const std::function<void(int, int)>& ACheck) {
    WriteProgress(AFolder, 0);
    KillWriters(AEnv, AFolder, AKills, ARandom, AMaxDelayUs, [&](int kill) {
        const int completed = ReadProgress(AFolder);
        ASSERT_GE(completed, 0) << "kill " << kill << ": no progress";
        ACheck(kill, completed);
        if (::testing::Test::HasFailure()) {
            const QString kept = QDir::tempPath() + QLatin1Char('/') + AKeptName;
            QFile::remove(kept);
            QFile::copy(AStorePath, kept);
        }
    });
}

}  // namespace brv::testkills
