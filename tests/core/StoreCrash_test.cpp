// labels: crash
// A writer process saves releases, commits and compact copies of one store and is killed with SIGKILL at
// random moments. After every kill the file must open on a completed release in which every object holds
// exactly what that release wrote, and no release the writer saw completed may be lost.
// BRV_CRASH_KILLS sets the number of kills (300 by default).
#include "StoreWriter.h"
#include "WriterKills.h"

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdlib>
#include <random>

namespace brv::teststore {
namespace {

constexpr const char* kChildEnv = "BRV_CRASH_CHILD";  // "<folder>:<ready pipe fd>"
// The same for a writer whose releases complete in the background (an editing window's store).
constexpr const char* kBackgroundChildEnv = "BRV_CRASH_BACKGROUND_CHILD";

QString StorePath(const QString& folder) {
    return folder + QStringLiteral("/crash.qrv");
}
// The writer: runs until it is killed.
[[noreturn]] void RunWriter(const QString& folder, int readyFd, bool background) {
    TManifest manifest;
    testkills::RunWriter<TTestStorage>(
        folder, StorePath(folder), readyFd,
        [&](TTestStorage& store) {
            store.SetReleaseInBackground(background);
            manifest = TManifest::From(*Load(store, 1));
            return manifest.Step;
        },
        [&](TTestStorage& store, std::mt19937& random) {
            return WriterStep(store, manifest, random, StorePath(folder)) == TWriterStep::Release
                       ? manifest.Step
                       : -1;
        });
}

// Before main: a process started as the writer never runs the tests.
const bool kIsWriter =
    testkills::RunAsWriter(kChildEnv, [](const QString& f, int fd) { RunWriter(f, fd, false); }) ||
    testkills::RunAsWriter(kBackgroundChildEnv, [](const QString& f, int fd) { RunWriter(f, fd, true); });

// The file must hold the step the writer noted last, or the one after it (a save that returned just
// before the kill); with releases completed in the background also the one before it (its header was
// still to be written), never an older one.
void CheckKilledStore(const QString& folder, int kill, int completed, bool background = false) {
    const int step = CheckStore(StorePath(folder), "kill " + std::to_string(kill));
    ASSERT_TRUE(step == completed || step == completed + 1 ||
                (background && step >= 0 && step == completed - 1))
        << "kill " << kill << ": file at step " << step << ", writer saw " << completed;
    // A Save As that the kill cut short left its copy; the opening removed it.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/crash.$$$"))) << "kill " << kill;
}

TEST(StoreCrash, KilledWritersLeaveACompleteRelease) {
    ASSERT_FALSE(kIsWriter);
    QTemporaryDir dir;
    const QString folder = dir.path();
    CreateInitialStore(StorePath(folder));
    std::mt19937 random(12345);
    testkills::KillWritersAndCheck(
        kChildEnv, folder, StorePath(folder), QStringLiteral("brv-crash-failed.qrv"),
        testkills::KillCount(300), random, 40000,
        [&](int kill, int completed) { CheckKilledStore(folder, kill, completed); });
}

TEST(StoreCrash, KilledWritersLoseAtMostTheReleaseCompletingInTheBackground) {
    ASSERT_FALSE(kIsWriter);
    QTemporaryDir dir;
    const QString folder = dir.path();
    CreateInitialStore(StorePath(folder));
    std::mt19937 random(54321);
    testkills::KillWritersAndCheck(
        kBackgroundChildEnv, folder, StorePath(folder), QStringLiteral("brv-crash-background-failed.qrv"),
        testkills::KillCount(300), random, 40000,
        [&](int kill, int completed) { CheckKilledStore(folder, kill, completed, true); });
}

}  // namespace
}  // namespace brv::teststore
