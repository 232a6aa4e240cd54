// labels: crash
// A writer process saves releases, commits and compact copies of one store and is killed with SIGKILL at
// random moments. After every kill the file must open on a completed release in which every object holds
// exactly what that release wrote, and no release the writer saw completed may be lost.
// BRV_CRASH_KILLS sets the number of kills (300 by default).
#include "StoreWriter.h"
#include "WriterKills.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

namespace brv::teststore {
namespace {

constexpr const char* kChildEnv = "BRV_CRASH_CHILD";  // "<folder>:<ready pipe fd>"

QString StorePath(const QString& folder) {
    return folder + QStringLiteral("/crash.qrv");
}
QString ProgressPath(const QString& folder) {
    return folder + QStringLiteral("/progress");
}

// One 4-byte write in place: a kill leaves the old or the new step, never an empty file.
void WriteProgress(const QString& folder, int step) {
    const int fd =
        ::open(ProgressPath(folder).toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        (void)::pwrite(fd, &step, 4, 0);
        ::close(fd);
    }
}

// The writer: runs until it is killed.
[[noreturn]] void RunWriter(const QString& folder, int readyFd) {
    std::mt19937 random(static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(std::random_device()()));
    TTestStorage store;
    store.LoadFromFile(StorePath(folder), false);
    TManifest manifest = TManifest::From(*Load(store, 1));
    // The last writer may have completed a save it had no time to note.
    WriteProgress(folder, manifest.Step);
    const char ready = 1;
    (void)::write(readyFd, &ready, 1);
    ::close(readyFd);
    for (;;) {
        if (WriterStep(store, manifest, random, StorePath(folder)) == TWriterStep::Release) {
            WriteProgress(folder, manifest.Step);
        }
    }
}

// Before main: a process started as the writer never runs the tests.
const bool kIsWriter = testkills::RunAsWriter(kChildEnv, RunWriter);

// The file must hold the step the writer noted last, or the one after it (a save that returned just
// before the kill).
void CheckKilledStore(const QString& folder, int kill) {
    const int step = CheckStore(StorePath(folder), "kill " + std::to_string(kill));
    int completed = -1;
    QFile progress(ProgressPath(folder));
    ASSERT_TRUE(progress.open(QIODevice::ReadOnly));
    ASSERT_EQ(progress.read(reinterpret_cast<char*>(&completed), 4), 4);
    ASSERT_TRUE(step == completed || step == completed + 1)
        << "kill " << kill << ": file at step " << step << ", writer saw " << completed;
}

TEST(StoreCrash, KilledWritersLeaveACompleteRelease) {
    ASSERT_FALSE(kIsWriter);
    const char* killsText = std::getenv("BRV_CRASH_KILLS");
    const int kills = killsText != nullptr ? std::atoi(killsText) : 300;
    QTemporaryDir dir;
    const QString folder = dir.path();
    CreateInitialStore(StorePath(folder));
    WriteProgress(folder, 0);
    std::mt19937 random(12345);
    testkills::KillWriters(kChildEnv, folder, kills, random, 40000, [&](int kill) {
        CheckKilledStore(folder, kill);
        if (::testing::Test::HasFailure()) {
            const QString kept = QDir::tempPath() + QStringLiteral("/brv-crash-failed.qrv");
            QFile::remove(kept);
            QFile::copy(StorePath(folder), kept);
        }
    });
}

}  // namespace
}  // namespace brv::teststore
