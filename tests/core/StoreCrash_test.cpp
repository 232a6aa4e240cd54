// labels: crash
// A writer process saves releases, commits and compact copies of one store and is killed with SIGKILL at
// random moments. After every kill the file must open on a completed release in which every object holds
// exactly what that release wrote, and no release the writer saw completed may be lost.
// BRV_CRASH_KILLS sets the number of kills (300 by default).
#include "../../tools/mkstore/TestStorage.h"

#include <gtest/gtest.h>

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
constexpr int kInitialObjects = 8;

// The state of object n at generation g, so that the checker can rebuild what any release wrote.
TTestRecord Expected(int n, int g) {
    TTestRecord record;
    record.Number = g;
    record.Text = QStringLiteral("object %1 generation %2").arg(n).arg(g);
    record.Value = n + g / 8.0;
    record.Rect = TRect(n, g, n + g, 2 * g);
    std::mt19937 random(static_cast<unsigned>(n * 7919 + g));
    record.Payload.resize(static_cast<qsizetype>(random() % 20000));
    for (char& c : record.Payload) {
        c = static_cast<char>(random());
    }
    return record;
}

// Object 1 is the manifest: Number is the step (completed release saves so far), Payload holds the
// generation of objects 2, 3, ... (-1: deleted).
struct TManifest {
    int Step = 0;
    std::vector<int32_t> Generations;

    void Store(TTestRecord& record) const {
        record.Number = Step;
        record.Payload = QByteArray(reinterpret_cast<const char*>(Generations.data()),
                                    static_cast<qsizetype>(Generations.size() * 4));
    }
    static TManifest From(const TTestRecord& record) {
        TManifest manifest;
        manifest.Step = record.Number;
        manifest.Generations.resize(static_cast<size_t>(record.Payload.size() / 4));
        std::memcpy(manifest.Generations.data(), record.Payload.constData(), manifest.Generations.size() * 4);
        return manifest;
    }
};

TTestRecord* Load(TObjectStorage& store, int number) {
    auto* record = dynamic_cast<TTestRecord*>(store.GetObjectRef(number, 0));
    store.LoadResources(record);
    return record;
}

QString StorePath(const QString& folder) { return folder + QStringLiteral("/crash.qrv"); }
QString ProgressPath(const QString& folder) { return folder + QStringLiteral("/progress"); }

// One 4-byte write in place: a kill leaves the old or the new step, never an empty file.
void WriteProgress(const QString& folder, int step) {
    const int fd = ::open(ProgressPath(folder).toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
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
    const char ready = 1;
    (void)::write(readyFd, &ready, 1);
    ::close(readyFd);
    for (;;) {
        const unsigned op = random() % 16;
        if (op < 12) {
            const int changes = 1 + static_cast<int>(random() % 3);
            for (int i = 0; i < changes; ++i) {
                const size_t k = random() % manifest.Generations.size();
                if (manifest.Generations[k] < 0) {
                    continue;
                }
                TTestRecord* record = Load(store, static_cast<int>(k) + 2);
                *record = Expected(static_cast<int>(k) + 2, ++manifest.Generations[k]);
                store.Invalidate(record);
            }
            if (op == 0 && manifest.Generations.size() < 40) {
                auto added = std::make_unique<TTestRecord>();
                TTestRecord* raw = added.get();
                store.AddObject(std::move(added));
                const int number = store.GetObjectNumber(raw);
                manifest.Generations.resize(static_cast<size_t>(number - 1), -1);
                *raw = Expected(number, 0);
                manifest.Generations[static_cast<size_t>(number - 2)] = 0;
            } else if (op == 1) {
                const size_t k = random() % manifest.Generations.size();
                if (manifest.Generations[k] >= 0) {
                    store.DeleteObject(Load(store, static_cast<int>(k) + 2)).reset();
                    manifest.Generations[k] = -1;
                }
            }
            ++manifest.Step;
            TTestRecord* record = Load(store, 1);
            manifest.Store(*record);
            store.Invalidate(record);
            store.Save(true);
            WriteProgress(folder, manifest.Step);
        } else if (op < 15) {
            store.Save();
        } else {
            store.SaveToFile(StorePath(folder));
        }
    }
}

// Before main: a process started as the writer never runs the tests.
const bool kIsWriter = [] {
    const char* value = std::getenv(kChildEnv);
    if (value == nullptr) {
        return false;
    }
    const QString arg = QString::fromLocal8Bit(value);
    const qsizetype colon = arg.lastIndexOf(QLatin1Char(':'));
    try {
        RunWriter(arg.left(colon), arg.mid(colon + 1).toInt());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writer failed: %s\n", e.what());
    }
    std::_Exit(3);
}();

void CreateInitialStore(const QString& folder) {
    TTestStorage store(StorePath(folder));
    TManifest manifest;
    auto record = std::make_unique<TTestRecord>();
    store.AddObject(std::move(record));
    for (int n = 2; n < 2 + kInitialObjects; ++n) {
        auto object = std::make_unique<TTestRecord>(Expected(n, 0));
        store.AddObject(std::move(object));
        manifest.Generations.push_back(0);
    }
    manifest.Store(*Load(store, 1));
    store.Save(true);
    WriteProgress(folder, 0);
}

// Opens the store as the user would after the crash and checks it against its manifest.
void CheckStore(const QString& folder, int kill) {
    TTestStorage store;
    store.LoadFromFile(StorePath(folder), false);
    ASSERT_EQ(store.ReleaseNumber(), store.ReleaseNumbersAssigned()) << kill;
    ASSERT_FALSE(store.Modified()) << kill;
    const TManifest manifest = TManifest::From(*Load(store, 1));
    int completed = -1;
    QFile progress(ProgressPath(folder));
    ASSERT_TRUE(progress.open(QIODevice::ReadOnly));
    ASSERT_EQ(progress.read(reinterpret_cast<char*>(&completed), 4), 4);
    // The writer notes a step after its save returned: the file holds that step or the one after it.
    ASSERT_TRUE(manifest.Step == completed || manifest.Step == completed + 1)
        << "kill " << kill << ": file at step " << manifest.Step << ", writer saw " << completed;
    for (TObjectStorageItem* item : store.Catalog()) {
        if (item->ObjectNumber == 1) {
            continue;
        }
        const size_t k = static_cast<size_t>(item->ObjectNumber - 2);
        const int generation = k < manifest.Generations.size() ? manifest.Generations[k] : -1;
        const bool exists = !item->Destroyed && item->Current != nullptr;
        ASSERT_EQ(exists, generation >= 0) << "kill " << kill << ", object " << item->ObjectNumber;
        if (exists) {
            ASSERT_TRUE(*Load(store, item->ObjectNumber) == Expected(item->ObjectNumber, generation))
                << "kill " << kill << ", object " << item->ObjectNumber << ", generation " << generation;
        }
    }
}

TEST(StoreCrash, KilledWritersLeaveACompleteRelease) {
    ASSERT_FALSE(kIsWriter);
    const char* killsText = std::getenv("BRV_CRASH_KILLS");
    const int kills = killsText != nullptr ? std::atoi(killsText) : 300;
    QTemporaryDir dir;
    const QString folder = dir.path();
    CreateInitialStore(folder);
    std::mt19937 random(12345);
    char exe[4096];
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(length, 0);
    exe[length] = '\0';
    for (int kill = 0; kill < kills; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const QByteArray env = QStringLiteral("%1=%2:%3").arg(QLatin1String(kChildEnv), folder).arg(ready[1]).toLocal8Bit();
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
        const bool started = ::poll(&waitReady, 1, 20000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (started) {
            ::usleep(static_cast<useconds_t>(random() % 40000));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(started) << "the writer did not start (kill " << kill << ")";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
        CheckStore(folder, kill);
        if (HasFatalFailure()) {
            QFile::copy(StorePath(folder), QDir::tempPath() + QStringLiteral("/brv-crash-failed.qrv"));
            return;
        }
    }
}

}  // namespace
}  // namespace brv::teststore
