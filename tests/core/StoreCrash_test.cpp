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

QString StorePath(const QString& folder) {
    return folder + QStringLiteral("/crash.qrv");
}
// The writer: runs until it is killed.
[[noreturn]] void RunWriter(const QString& folder, int readyFd) {
    TManifest manifest;
    testkills::RunWriter<TTestStorage>(
        folder, StorePath(folder), readyFd,
        [&](TTestStorage& store) {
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
const bool kIsWriter = testkills::RunAsWriter(kChildEnv, RunWriter);

// The file must hold the step the writer noted last, or the one after it (a save that returned just
// before the kill).
void CheckKilledStore(const QString& folder, int kill, int completed) {
    const int step = CheckStore(StorePath(folder), "kill " + std::to_string(kill));
    ASSERT_TRUE(step == completed || step == completed + 1)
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

}  // namespace
}  // namespace brv::teststore
