// labels: web installer
// The resource installer against the chain peer's file repository: grouping, pool size, checked and
// atomic writes, failures that install nothing of their file, the question, cancel during a transfer,
// dependencies with a cycle, lookups and language variants, and catalogue names that try to leave the
// data folder; then the installer that start-up creates, over the file resources of a real catalogue.
#include "catalog/Installer.h"

#include "catalog/CatalogueDatabase.h"
#include "catalog/EntityFixture.h"
#include "catalog/SQLite.h"
#include "catalog/maindefs.FileResources.h"

#include "core/HTTPUtils.h"

#include "ChainPeer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

using namespace brv;

namespace {

constexpr int MiB = 1024 * 1024;

// Random content (seeded by ASeed) that the repository folder serves under the commit number; the content.
QByteArray Publish(const QTemporaryDir& ARepository, int ASeed, int ASize, int ACommit) {
    // The buffer may start uninitialised because the loop below writes every byte. The same seed
    // gives the same bytes, so a test that publishes a file again under its ID gets identical
    // content.
    QByteArray content(ASize, Qt::Uninitialized);
    QRandomGenerator generator(static_cast<quint32>(ASeed));
    for (char& c : content) {
        c = static_cast<char>(generator.bounded(256));
    }
    // The file's name is the bare commit number, so two files published under one commit would
    // overwrite each other. Give each file of a test its own commit.
    QFile file(ARepository.filePath(QString::number(ACommit)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The local QFile is closed when the function returns, so the content is on disk before a test
    // starts its peer.
    file.write(content);
    return content;
}

// The chain peer's plan: the repository folder and the faults to play.
QJsonObject RepositoryPlan(const QTemporaryDir& ARepository, const QJsonArray& AFaults = {}) {
    return QJsonObject{{QStringLiteral("files_dir"), ARepository.path()},
                       {QStringLiteral("faults"), AFaults}};
}

// A catalogue row held in memory. Its fields are public so that a test can make the row disagree
// with what the repository serves, by changing the hash or the commit after construction.
class TFakeFile : public IFileResource {
public:
    TFakeFile(int id, const QString& name, const QByteArray& content, int commit)
        : FID(id),
          FName(name),
          FSize(static_cast<int>(content.size())),
          FHash(QCryptographicHash::hash(content, QCryptographicHash::Sha256)),
          FContentCommit(commit) {}
    int ID() const override { return FID; }
    const QString& Name() const override { return FName; }
    int FileSize() const override { return FSize; }
    const QByteArray& Hash() const override { return FHash; }
    int ContentFileCommit() const override { return FContentCommit; }
    int CurrentFileCommit() const override { return FCurrentCommit; }
    void SetCurrentFileCommit(int AValue) override { FCurrentCommit = AValue; }
    // Commit 0 means there is nothing to install. Otherwise a differing current commit is enough
    // to answer true, and the disk is looked at just when both agree. With content commit 12, a
    // current commit of 0 answers true, and a current commit of 12 answers true if the file has
    // gone.
    bool InstallNeeded() const override {
        if (FContentCommit == 0 || FCurrentCommit != FContentCommit) {
            return FContentCommit != 0;
        }
        try {
            return !QFile::exists(FileName());
        } catch (const ECatalogueFileName&) {
            // A name that cannot be turned into a path counts as not installed, so the question
            // gets an answer instead of an exception.
            return true;
        }
    }
    // The path is built from the global folder at each call, so it follows whatever folder the
    // fixture has set.
    QString FileName() const { return CatalogueFilePath(UserDataFolder, FName); }

    int FID;
    QString FName;
    int FSize;
    QByteArray FHash;
    int FContentCommit;
    int FCurrentCommit = 0;
};

class TFakeCatalogue : public IInstallerCatalogue {
public:
    std::vector<IFileResource*> FileResources() override {
        std::vector<IFileResource*> result;
        for (auto& file : Files) {
            result.push_back(file.get());
        }
        return result;
    }
    // Gives the direct children in the order of Links. Going deeper and stopping at a cycle is
    // left to the caller, so that the installer's own walk is what gets tested.
    std::vector<int> Dependencies(int AParentID) override {
        std::vector<int> result;
        for (const auto& [parent, child] : Links) {
            if (parent == AParentID) {
                result.push_back(child);
            }
        }
        return result;
    }
    // Each call adds one list, which lets a test tell a single recording of six files from several
    // smaller ones. The IDs are sorted so that the expected value does not depend on the order in
    // which files arrive.
    void Record(const std::vector<IFileResource*>& AFiles) override {
        std::vector<int> ids;
        for (IFileResource* file : AFiles) {
            ids.push_back(file->ID());
        }
        std::sort(ids.begin(), ids.end());
        Recorded.push_back(ids);
    }

    // Held by pointer so that the addresses handed out by FileResources and by the fixture's File
    // stay valid while the vector grows. They end when a test clears the vector.
    std::vector<std::unique_ptr<TFakeFile>> Files;
    std::vector<std::pair<int, int>> Links;
    std::vector<std::vector<int>> Recorded;
};

// The dialog's stand-in: records the calls, answers questions at once, can cancel while it waits.
class TFakeView : public IInstallView {
public:
    // Kept apart from the view because the installer creates the view through its factory, while
    // the test has to set the script beforehand and read the calls afterwards. Lock guards Calls
    // and Progress.
    struct TScript {
        int Answer = TInstaller::mrOk;
        std::function<bool()> CancelWhen;  // polled while the dialog is shown
        std::mutex Lock;
        QStringList Calls;
        QList<int> Progress;
    };
    TFakeView(TInstaller& installer, TScript& script) : FInstaller(installer), FScript(script) {}

    // Stands in for a modal dialog: it runs the calls queued for the main thread until
    // InstallTerminated sets FTerminated. The limit of 30 seconds keeps a run that does not report
    // its end from blocking the test program forever.
    void Execute() override {
        QElapsedTimer timer;
        timer.start();
        bool cancelled = false;
        while (!FTerminated && timer.elapsed() < 30000) {
            TThread::CheckSynchronize(20);
            // The flag makes the cancel a single call, although the condition usually stays true
            // on later rounds.
            if (!cancelled && FScript.CancelWhen && FScript.CancelWhen()) {
                FInstaller.CancelInstall();
                cancelled = true;
            }
        }
    }
    void QueryInstall() override {
        Log(QStringLiteral("QueryInstall"));
        FInstaller.SetResponse(FScript.Answer);
    }
    void InstallStart() override { Log(QStringLiteral("InstallStart")); }
    // Answers OK whatever the script says, so that Answer steers just the question asked before
    // the download.
    void QueryInstallFail() override {
        Log(QStringLiteral("QueryInstallFail"));
        FInstaller.SetResponse(TInstaller::mrOk);
    }
    void InstallTerminated() override {
        Log(QStringLiteral("InstallTerminated"));
        FTerminated = true;
    }
    // Takes the same lock as Log, so progress may be reported from several threads at once. The
    // result is mrOk each time; a test cancels through CancelWhen instead.
    int InstallProgress(const QString&, int AProgress) override {
        std::lock_guard lock(FScript.Lock);
        FScript.Progress << AProgress;
        return TInstaller::mrOk;
    }

private:
    void Log(const QString& call) {
        std::lock_guard lock(FScript.Lock);
        FScript.Calls << call;
    }
    TInstaller& FInstaller;
    TScript& FScript;
    bool FTerminated = false;
};

// Installer settings are globals, so the fixture saves them, points them at temporary folders and
// puts them back. The repository has a folder of its own, which keeps the served files out of what
// FilesOnDisk lists.
class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown reads this array by position: user data folder, install folder, repository URL.
        // Keep both in the same order.
        FSaved = {UserDataFolder, InstallFolder, URLRepository};
        FSavedQuery = QueryInstall;
        FSavedLanguage = UserLanguage;
        UserDataFolder = FUserData.path();
        InstallFolder = FInstall.path();
        // Installs run without the opening question unless a test switches it on.
        QueryInstall = false;
        // Spanish, whose folder in the test names is ESN. The language variant test relies on it
        // as the fallback language.
        UserLanguage = 0x0C0A;
        // Short limits let a transfer that hangs fail within seconds. TearDown sets fixed values
        // again, since the current ones are not saved here.
        THTTPManager::SetTimeouts(2000, 3000);
    }
    void TearDown() override {
        UserDataFolder = FSaved[0];
        InstallFolder = FSaved[1];
        URLRepository = FSaved[2];
        QueryInstall = FSavedQuery;
        UserLanguage = FSavedLanguage;
        THTTPManager::SetTimeouts(30000, 60000);
    }

    // A catalogue file with random content that the repository serves under its commit.
    TFakeFile* File(int id, const QString& name, int size, int commit) {
        // The ID doubles as the seed, so files of equal size still differ in content and a mix-up
        // between them is noticed by InstalledIntact.
        const QByteArray content = Publish(FRepository, id, size, commit);
        FContents[id] = content;
        FCatalogue.Files.push_back(std::make_unique<TFakeFile>(id, name, content, commit));
        return FCatalogue.Files.back().get();
    }

    QJsonObject Plan(const QJsonArray& faults = {}) const { return RepositoryPlan(FRepository, faults); }

    // An installer against the peer, with the fake view, running.
    std::unique_ptr<TInstaller> Installer(const TChainPeer& peer) {
        // The URL and the view factory are set before Start, so that the installer is complete
        // when it begins to run. The peer must outlive the returned installer. Tests that look
        // just at pending files or lookups construct a TInstaller directly and do not start it.
        URLRepository = peer.URL(QStringLiteral("/svn"));
        auto installer = std::make_unique<TInstaller>(FCatalogue);
        installer->ViewFactory = [this](TInstaller& owner) {
            return std::make_unique<TFakeView>(owner, FScript);
        };
        installer->Start();
        return installer;
    }

    bool InstalledIntact(int id) const {
        // The ID must come from an earlier call of File, because the search result is used without
        // a check for the end. A file passes if its bytes on disk equal the published ones and its
        // current commit has been moved to the content commit.
        const auto& file = *std::find_if(FCatalogue.Files.begin(), FCatalogue.Files.end(),
                                         [id](const auto& f) { return f->ID() == id; });
        QFile disk(file->FileName());
        return disk.open(QIODevice::ReadOnly) && disk.readAll() == FContents.at(id) &&
               file->CurrentFileCommit() == file->ContentFileCommit();
    }

    // Every file under the user data folder, relative.
    QStringList FilesOnDisk() const {
        // Lists whatever lies under the folder, sorted and with forward slashes, so that comparing
        // it with an exact list also reveals leftover partial or temporary files.
        QStringList result;
        QDirIterator it(FUserData.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            result << QDir(FUserData.path()).relativeFilePath(it.next());
        }
        result.sort();
        return result;
    }

    QTemporaryDir FUserData;
    QTemporaryDir FInstall;
    QTemporaryDir FRepository;
    TFakeCatalogue FCatalogue;
    TFakeView::TScript FScript;
    std::map<int, QByteArray> FContents;

private:
    std::array<QString, 3> FSaved;
    bool FSavedQuery = false;
    int FSavedLanguage = 0;
};

// The extra settings arrive by value and are completed here. They narrow a fault, for example to
// one commit, or give its size or duration.
QJsonObject Rule(const char* route, const char* action, QJsonObject more = {}) {
    more[QStringLiteral("route")] = QString::fromLatin1(route);
    more[QStringLiteral("action")] = QString::fromLatin1(action);
    return more;
}

}  // namespace

TEST_F(InstallerTest, NothingPendingAnswersTrueWithoutDialog) {
    TChainPeer peer(Plan());
    auto installer = Installer(peer);
    EXPECT_TRUE(installer->Install());
    EXPECT_TRUE(FScript.Calls.isEmpty());
    EXPECT_EQ(peer.Requests().size(), 0);
}

// Four files of 1 MiB add up to 4,194,304 bytes and fill one group exactly. The fifth would pass
// the limit and travels alone, as does the big file, which is over the limit by a single byte.
// That makes one grouped request and two single ones.
TEST_F(InstallerTest, SmallFilesShareRequestsUpToFourMiB) {
    for (int i = 1; i <= 5; ++i) {
        File(i, QStringLiteral("Masks\\m%1.mask").arg(i), MiB, 100 + i);
    }
    File(6, QStringLiteral("Layouts\\ESN\\big.lay"), 4 * MiB + 1, 106);
    TChainPeer peer(Plan());
    auto installer = Installer(peer);
    // Adding in reverse puts the big file first, so the small ones must still be grouped when a
    // file that fits no group comes before them.
    for (int i = 6; i >= 1; --i) {
        installer->Add(i, 0);
    }
    EXPECT_TRUE(installer->Install());

    const QJsonArray groups = peer.Requests(QStringLiteral("Files"));
    ASSERT_EQ(groups.size(), 1);
    QStringList lines =
        groups[0].toObject().value(QLatin1String("body")).toString().split(QStringLiteral("\r\n"));
    // Splitting after a final CR LF leaves an empty last element. Taking it off checks the line
    // ending and leaves just the file lines to count.
    EXPECT_EQ(lines.takeLast(), QString());  // every line ends with CR LF
    ASSERT_EQ(lines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("file%1=").arg(i + 1))) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].endsWith(QStringLiteral(",0,1048576"))) << lines[i].toStdString();
    }
    EXPECT_EQ(peer.Requests(QStringLiteral("CommitFile")).size(), 2);  // the fifth small file and the big one
    for (int i = 1; i <= 6; ++i) {
        EXPECT_TRUE(InstalledIntact(i)) << i;
    }
    // One inner list means that the whole run was recorded in a single call.
    EXPECT_EQ(FCatalogue.Recorded, (std::vector<std::vector<int>>{{1, 2, 3, 4, 5, 6}}));
    EXPECT_FALSE(installer->InstallNeeded());
    EXPECT_EQ(FScript.Calls,
              (QStringList{QStringLiteral("InstallStart"), QStringLiteral("InstallTerminated")}));
    // One report for each of the six files. The order of the values is not fixed, so the test
    // looks for the highest instead of the last.
    EXPECT_EQ(FScript.Progress.size(), 6);
    EXPECT_EQ(*std::max_element(FScript.Progress.begin(), FScript.Progress.end()), 100);
}

TEST_F(InstallerTest, PoolHasOneThreadPerFileUpToFour) {
    for (int i = 1; i <= 13; ++i) {
        File(i, QStringLiteral("Clip\\c%1.clip").arg(i), 1000 + i, 200 + i);
    }
    TChainPeer peer(Plan());
    auto installer = Installer(peer);
    TLogCapture log;
    // Files 11 to 13 give three threads, and files 1 to 10 are held at four. The two ranges do not
    // overlap, because a file installed in the first round would no longer be pending in the
    // second.
    for (const auto& [first, count, threads] : {std::tuple{11, 3, 3}, std::tuple{1, 10, 4}}) {
        installer->Clear();
        for (int id = first; id < first + count; ++id) {
            installer->Add(id, 0);
        }
        ASSERT_EQ(static_cast<int>(installer->Pending().size()), count);
        EXPECT_TRUE(installer->Install());
        // The capture spans both rounds, so the last matching line belongs to the current one. The
        // message is the third field between tabs.
        EXPECT_EQ(log.Lines(QStringLiteral("NumberOfTheads=")).last().section(QLatin1Char('\t'), 2, 2),
                  QStringLiteral("NumberOfTheads=%1").arg(threads));
    }
    for (int i = 1; i <= 13; ++i) {
        EXPECT_TRUE(InstalledIntact(i)) << i;
    }
}

TEST_F(InstallerTest, AFailedFileInstallsNothingAndFailsTheRun) {
    struct Case {
        const char* name;
        QJsonArray faults;
        bool spoilHash;
    };
    const Case cases[] = {
        {"body one byte short", {Rule("CommitFile", "short", {{QStringLiteral("commit"), 12}})}, false},
        {"transfer cut",
         {Rule("CommitFile", "truncate", {{QStringLiteral("commit"), 12}, {QStringLiteral("bytes"), 1000}})},
         false},
        {"status 500",
         {Rule("CommitFile", "status", {{QStringLiteral("commit"), 12}, {QStringLiteral("status"), 500}})},
         false},
        {"content differs from the catalogue's hash", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FCatalogue.Files.clear();
        FCatalogue.Recorded.clear();
        FScript.Calls.clear();
        // This removes the temporary folder itself, so it is created again under the same path,
        // which UserDataFolder still names.
        QDir(FUserData.path()).removeRecursively();
        QDir().mkpath(FUserData.path());
        // Two files of 3 MiB exceed the 4 MiB of a group together, so each has its own CommitFile
        // request and the fault for commit 12 leaves the first file alone.
        File(1, QStringLiteral("Back\\a.back"), 3 * MiB, 11);
        TFakeFile* bad = File(2, QStringLiteral("Back\\b.back"), 3 * MiB, 12);
        if (c.spoilHash) {
            // One flipped bit in the catalogue's hash leaves size and transfer correct, so the
            // comparison of hashes is all that can reject the file.
            bad->FHash[0] = static_cast<char>(bad->FHash[0] ^ 1);
        }
        TChainPeer peer(Plan(c.faults));
        auto installer = Installer(peer);
        installer->Add(1, 0);
        installer->Add(2, 0);
        EXPECT_FALSE(installer->Install());
        EXPECT_TRUE(InstalledIntact(1));
        EXPECT_EQ(bad->CurrentFileCommit(), 0);
        EXPECT_EQ(FilesOnDisk(), QStringList{QStringLiteral("Back/a.back")});  // no partial or temporary file
        EXPECT_EQ(FCatalogue.Recorded, (std::vector<std::vector<int>>{{1}}));
        // The installed file has left the pending list and the failed one stays in it.
        EXPECT_EQ(installer->Pending(), std::vector<IFileResource*>{bad});
        EXPECT_TRUE(FScript.Calls.contains(QStringLiteral("QueryInstallFail")));
    }
}

// The three small files share one request, and the second part of the answer names a wrong commit.
// The first file is complete by then and is kept; the third is given up with the second, although
// its own part was not altered. The files are added as 3, 1, 2, yet file 1 is the one kept, so the
// order within a group is not the order of adding.
TEST_F(InstallerTest, GroupAnswerNamingAnotherCommitKeepsWhatCameBefore) {
    File(1, QStringLiteral("Maps\\a.map"), 100, 21);
    File(2, QStringLiteral("Maps\\b.map"), 200, 22);
    File(3, QStringLiteral("Maps\\c.map"), 300, 23);
    TChainPeer peer(Plan({Rule("Files", "wrong_commit", {{QStringLiteral("index"), 2}})}));
    auto installer = Installer(peer);
    installer->Add(3, 0);
    installer->Add(1, 0);
    installer->Add(2, 0);
    EXPECT_FALSE(installer->Install());
    EXPECT_EQ(peer.Requests(QStringLiteral("Files")).size(), 1);
    EXPECT_TRUE(InstalledIntact(1));
    EXPECT_EQ(FilesOnDisk(), QStringList{QStringLiteral("Maps/a.map")});
    EXPECT_EQ(FCatalogue.Recorded, (std::vector<std::vector<int>>{{1}}));
    EXPECT_EQ(installer->Pending().size(), 2u);
}

TEST_F(InstallerTest, DeclinedQuestionDownloadsNothing) {
    File(1, QStringLiteral("Fonts\\f.ttf"), 500, 31);
    QueryInstall = true;
    TChainPeer peer(Plan());
    auto installer = Installer(peer);
    installer->Add(1, 0);
    FScript.Answer = TInstaller::mrCancel;
    EXPECT_FALSE(installer->Install());
    EXPECT_EQ(peer.Requests().size(), 0);
    // InstallStart is absent because nothing began, but InstallTerminated still has to come, as it
    // is what ends the dialog's loop.
    EXPECT_EQ(FScript.Calls,
              (QStringList{QStringLiteral("QueryInstall"), QStringLiteral("InstallTerminated")}));
    EXPECT_TRUE(installer->Cancelled());

    // Asked again and accepted, it installs.
    installer->Clear();
    installer->Add(1, 0);
    FScript.Answer = TInstaller::mrOk;
    FScript.Calls.clear();
    EXPECT_TRUE(installer->Install());
    EXPECT_TRUE(InstalledIntact(1));
    EXPECT_EQ(FScript.Calls, (QStringList{QStringLiteral("QueryInstall"), QStringLiteral("InstallStart"),
                                          QStringLiteral("InstallTerminated")}));
}

TEST_F(InstallerTest, CancelStopsARunningTransfer) {
    File(1, QStringLiteral("Layouts\\huge.lay"), 5 * MiB, 41);
    TChainPeer peer(Plan(
        {Rule("CommitFile", "stall", {{QStringLiteral("bytes"), 100000}, {QStringLiteral("seconds"), 30}})}));
    // The fault stalls for 30 seconds and the longer limit is raised to 20, while the test allows
    // 10. A run that ends in time was therefore ended by the cancel and not by a timeout.
    THTTPManager::SetTimeouts(2000, 20000);
    auto installer = Installer(peer);
    installer->Add(1, 0);
    QElapsedTimer timer;
    timer.start();
    // Waits until the peer has seen the request and 300 ms have passed, so that the cancel meets a
    // transfer under way and not one still to be started.
    FScript.CancelWhen = [&] {
        return peer.Requests(QStringLiteral("CommitFile")).size() > 0 && timer.elapsed() > 300;
    };
    EXPECT_FALSE(installer->Install());
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(installer->Cancelled());
    EXPECT_TRUE(FilesOnDisk().isEmpty());
    // A cancel is not treated as a failure, so no second question follows.
    EXPECT_FALSE(FScript.Calls.contains(QStringLiteral("QueryInstallFail")));
    EXPECT_TRUE(installer->InstallNeeded());
}

TEST_F(InstallerTest, DependenciesToAnyDepthEndAtACycle) {
    for (int i : {1, 2, 3, 4, 5, 6, 10, 11, 12, 13}) {
        File(i, QStringLiteral("Styles\\s%1.xml").arg(i), 10, 50 + i);
    }
    // Index 4 holds file 5, since the files were added in the order of the list above.
    FCatalogue.Files[4]->FContentCommit = 0;  // file 5 ships with the program
    // 12 is reached first through 11 with no level left, then straight from 10 with one more.
    FCatalogue.Links = {{1, 2}, {2, 3}, {3, 1}, {1, 4}, {5, 6}, {10, 11}, {10, 12}, {11, 12}, {12, 13}};
    TInstaller installer(FCatalogue);
    const auto pendingIDs = [&installer] {
        std::vector<int> ids;
        for (IFileResource* item : installer.Pending()) {
            ids.push_back(item->ID());
        }
        return ids;
    };
    // The level counts the steps that may be followed: 0 takes the file alone and -1 sets no
    // limit. From 10 with level 2, file 12 is first met through 11 with no steps left, then
    // directly with one left, and just the second visit reaches 13. A walk that skipped files
    // already seen would lose it. The expected lists also fix the order, depth first and without
    // duplicates: 3 with level 2 gives 3, 1, 2, 4.
    const std::tuple<int, int, std::vector<int>> cases[] = {
        {1, -1, {1, 2, 3, 4}},
        {1, 1, {1, 2, 4}},
        {1, 0, {1}},
        {5, 1, {6}},  // followed although file 5 itself needs nothing
        {10, 2, {10, 11, 12, 13}},
        {10, 1, {10, 11, 12}},
        {10, -1, {10, 11, 12, 13}},
        {2, 1, {2, 3}},
        {3, 2, {3, 1, 2, 4}},
    };
    for (const auto& [id, level, expected] : cases) {
        installer.Clear();
        installer.Add(id, level);
        EXPECT_EQ(pendingIDs(), expected) << id << " " << level;
    }
    // An ID that the catalogue does not have is a programming error and raises, unlike a file that
    // merely needs nothing.
    EXPECT_THROW(installer.Add(99, 0), EAssertionFailed);
}

TEST_F(InstallerTest, LocateAndLanguageVariants) {
    TFakeFile* font = File(1, QStringLiteral("Fonts\\Oswald.ttf"), 10, 0);
    TFakeFile* esn = File(2, QStringLiteral("Layouts\\ESN\\cover.lay"), 10, 61);
    TFakeFile* deu = File(3, QStringLiteral("Layouts\\DEU\\cover.lay"), 10, 62);
    TFakeFile* plain = File(4, QStringLiteral("Help\\guide.pdf"), 10, 63);
    TFakeFile* enu = File(5, QStringLiteral("Help\\ENU\\guide.pdf"), 10, 64);
    TInstaller installer(FCatalogue);

    // A full path under the install folder or the user data folder is reduced to a catalogue name.
    // Letter case and the kind of slash do not matter, and a path outside both folders finds
    // nothing.
    EXPECT_EQ(installer.Locate(InstallFolder + QStringLiteral("/fonts/OSWALD.ttf")), font);
    EXPECT_EQ(installer.Locate(UserDataFolder + QStringLiteral("/Layouts/DEU/cover.lay")), deu);
    EXPECT_EQ(installer.Locate(QStringLiteral("/elsewhere/Fonts/Oswald.ttf")), nullptr);
    EXPECT_EQ(installer.Locate(QStringLiteral("Help\\guide.pdf")), plain);
    EXPECT_EQ(installer.Locate(QString()), nullptr);
    EXPECT_EQ(installer.Locate(0), nullptr);
    EXPECT_EQ(installer.Locate(5), enu);

    // The language picks the folder. 0x0807 has no folder of its own here but shares the primary
    // language 0x07 with 0x0407, so it finds DEU. For 0x040C there is no French file, and the
    // search goes on to the user's language, 0x0C0A, which finds ESN.
    const std::tuple<IFileResource*, int, IFileResource*> cases[] = {
        {esn, 0x0407, deu},      // German variant of a Spanish file
        {esn, 0x0807, deu},      // through the primary language
        {plain, 0x0409, enu},    // the folder is inserted before the name
        {plain, 0x0407, plain},  // no German, no Spanish: the file itself
        {deu, 0x040C, esn},      // no French: the user's language
        {esn, 0, esn},
    };
    for (const auto& [file, language, expected] : cases) {
        EXPECT_EQ(installer.GetLocalizedFileResource(file, language), expected)
            << file->Name().toStdString() << " " << language;
    }
    EXPECT_EQ(installer.GetLocalizedFileResource(QStringLiteral("Layouts\\ESN\\cover.lay"), 0x0407), deu);

    // A placeholder and a full path outside the two folders are passed over silently, because
    // neither names a catalogue file. A relative name that is unknown raises instead, as the last
    // line checks.
    installer.Add(QStringLiteral("%LOGO%"), 0);
    installer.Add(QStringLiteral("/elsewhere/x.png"), 0);
    EXPECT_FALSE(installer.InstallNeeded());
    EXPECT_THROW(installer.Add(QStringLiteral("Unknown\\x.png"), 0), EAssertionFailed);
}

TEST_F(InstallerTest, ANameLeadingOutOfTheDataFolderWritesNothing) {
    // Its commits differ, so InstallNeeded answers true without building the path. The file does
    // become pending, and the name is refused during the install, before any request is sent.
    File(1, QStringLiteral("..\\escaped.bin"), 10, 71);
    TChainPeer peer(Plan());
    auto installer = Installer(peer);
    installer->Add(1, 0);
    EXPECT_FALSE(installer->Install());
    // Looks in the parent of the data folder, which is where the two leading dots would have put
    // the file.
    EXPECT_FALSE(QFile::exists(QFileInfo(FUserData.path()).dir().filePath(QStringLiteral("escaped.bin"))));
    EXPECT_EQ(peer.Requests().size(), 0);
}

TEST_F(InstallerTest, CatalogueSideReadsDependenciesAndRecordsInOneTransaction) {
    const QString fileName = FUserData.filePath(QStringLiteral("catalogue.db"));
    {
        // The inner block closes this connection before the database is opened again below.
        TSQLiteConnection create(fileName, true);
        create.ExecuteScript(QStringLiteral(
            "CREATE TABLE FileResources (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL, FileSize INTEGER, Hash "
            "BLOB,"
            " ContentFileCommit INTEGER, CurrentFileCommit INTEGER);"
            "CREATE TABLE FilesDependencies (ID INTEGER PRIMARY KEY, Parent INTEGER NOT NULL,"
            " FileResource INTEGER NOT NULL);"
            "INSERT INTO FileResources VALUES (1, 'a', 1, NULL, 5, NULL), (2, 'b', 1, NULL, 6, NULL);"
            "INSERT INTO FilesDependencies (Parent, FileResource) VALUES (1, 9), (2, 4), (1, 3), (1, 7);"));
    }
    TSQLiteDatabase connection(fileName);
    connection.Open();
    TFakeFile* a = File(1, QStringLiteral("a"), 1, 5);
    TFakeFile* b = File(2, QStringLiteral("b"), 1, 6);
    // The list of files comes from the callback, while dependencies and recorded commits go
    // through the database. The fake files therefore need the same IDs as the rows inserted above.
    TInstallerCatalogue catalogue(connection, [&] { return FCatalogue.FileResources(); });
    EXPECT_EQ(catalogue.FileResources().size(), 2u);
    // The children come in the order in which their rows were inserted, not sorted by file ID.
    EXPECT_EQ(catalogue.Dependencies(1), (std::vector<int>{9, 3, 7}));
    EXPECT_TRUE(catalogue.Dependencies(3).empty());
    a->SetCurrentFileCommit(5);
    b->SetCurrentFileCommit(6);
    // Writes the current commits that the two objects carry, so they have to be set before this
    // call.
    catalogue.Record({a, b});
    const auto rows =
        connection.Query(QStringLiteral("SELECT CurrentFileCommit FROM FileResources ORDER BY ID"));
    std::vector<int> commits;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        commits.push_back(rows->FieldByName(QStringLiteral("CurrentFileCommit")).AsInteger());
    }
    EXPECT_EQ(commits, (std::vector<int>{5, 6}));
    // The transaction must be closed again, or the connection would be left inside it for whoever
    // uses it next.
    EXPECT_FALSE(connection.InTransaction());
}

namespace {

// The installer as start-up creates it on the catalogue manager, over the catalogue's file resource rows.
class InstallerCatalogueTest : public TEntityTest {
protected:
    // The base class is built first and destroyed last, so the catalogue is there for as long as
    // the installer is. Starting is left to StartInstaller, because the peer's address is known
    // just inside the test.
    InstallerCatalogueTest() : FSavedRepository(URLRepository) {
        THTTPManager::SetTimeouts(2000, 3000);
        CreateResourceInstaller();
    }
    ~InstallerCatalogueTest() override {
        FreeResourceInstaller();
        URLRepository = FSavedRepository;
        THTTPManager::SetTimeouts(30000, 60000);
    }

    // A file resource row whose content the repository serves under its commit; the content.
    QByteArray AddFile(int AID, const QString& AName, int ASize, int ACommit) {
        const QByteArray content = Publish(FRepository, AID, ASize, ACommit);
        // CurrentFileCommit is left out and so is NULL, which marks the file as not installed.
        Sql(QStringLiteral("INSERT INTO FileResources (ID, Name, FileSize, Hash, ContentFileCommit) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {AID, AName, ASize, QCryptographicHash::hash(content, QCryptographicHash::Sha256), ACommit});
        return content;
    }
    QVariant RecordedCommit(int AID) {
        return Scalar(QStringLiteral("SELECT CurrentFileCommit FROM FileResources WHERE ID=?"), {AID});
    }
    void StartInstaller(const TChainPeer& APeer) {
        URLRepository = APeer.URL(QStringLiteral("/svn"));
        ResourceInstaller->Start();
    }

    QTemporaryDir FRepository;

private:
    QString FSavedRepository;
};

}  // namespace

TEST_F(InstallerCatalogueTest, InstallsAFileWithItsDependenciesAndRecordsThem) {
    // A template needing two masks, one of which needs a large background, and a font shipped with the
    // program.
    const std::map<int, QByteArray> contents{
        {901, AddFile(901, QStringLiteral("Plantillas\\ESN\\tapa.lay"), 1500000, 301)},
        {902, AddFile(902, QStringLiteral("Mascaras\\m1.mask"), 200000, 302)},
        {903, AddFile(903, QStringLiteral("Mascaras\\m2.mask"), 300000, 303)},
        {904, AddFile(904, QStringLiteral("Fondos\\grande.back"), 5 * MiB, 304)},
    };
    // Content commit 0 means nothing has to be fetched. The repository has no such file, and the
    // request counts below would show an attempt.
    Sql(
        QStringLiteral("INSERT INTO FileResources (ID, Name, FileSize, ContentFileCommit) "
                       "VALUES (905, 'Fonts\\Titulo.ttf', 10, 0)"));
    Sql(
        QStringLiteral("INSERT INTO FilesDependencies (Parent, FileResource) "
                       "VALUES (901, 902), (901, 903), (902, 904), (901, 905)"));
    TChainPeer peer(RepositoryPlan(FRepository));
    StartInstaller(peer);

    // Level -1 is needed to reach the background, which hangs two steps below the template,
    // through the first mask.
    EXPECT_TRUE(InstallFileResource(QStringLiteral("Plantillas\\ESN\\tapa.lay"), -1));
    EXPECT_EQ(peer.Requests(QStringLiteral("Files")).size(), 1);       // the three small files together
    EXPECT_EQ(peer.Requests(QStringLiteral("CommitFile")).size(), 1);  // the large one alone
    for (const auto& [id, content] : contents) {
        const TFileResource* file = Find<TFileResource>(id);
        EXPECT_EQ(TCatalogueFolders::ReadFile(file->FileName()), content) << id;
        EXPECT_FALSE(file->InstallNeeded()) << id;
        EXPECT_EQ(RecordedCommit(id).toInt(), file->ContentFileCommit()) << id;
    }

    // Installed: nothing is fetched again, also by a catalogue manager that reads the rows anew.
    EXPECT_TRUE(InstallFileResource(901, -1));
    // The installer is freed before the restart and created again after it, so that it does not
    // outlive the catalogue manager it was made on.
    FreeResourceInstaller();
    Restart();
    CreateResourceInstaller();
    StartInstaller(peer);
    EXPECT_TRUE(InstallFileResource(Find<TFileResource>(901), -1));
    // The peer counts from its start, so a total still at 2 shows that neither of the later
    // installs sent a request.
    EXPECT_EQ(peer.Requests().size(), 2);
}

TEST_F(InstallerCatalogueTest, AFileThatFailsStaysUninstalledInTheCatalogue) {
    AddFile(911, QStringLiteral("Adornos\\a.clip"), 1000, 311);
    AddFile(912, QStringLiteral("Adornos\\b.clip"), 2000, 312);
    Sql(QStringLiteral("UPDATE FileResources SET Hash=zeroblob(32) WHERE ID=912"));  // not what is served
    Sql(QStringLiteral("INSERT INTO FilesDependencies (Parent, FileResource) VALUES (911, 912)"));
    TChainPeer peer(RepositoryPlan(FRepository));
    StartInstaller(peer);

    // Level 1 brings in file 912 as a direct dependency. Its failure makes the whole call answer
    // false, yet file 911 is still installed and recorded.
    EXPECT_FALSE(InstallFileResource(911, 1));
    EXPECT_EQ(RecordedCommit(911).toInt(), 311);
    EXPECT_TRUE(RecordedCommit(912).isNull());
    const TFileResource* failed = Find<TFileResource>(912);
    EXPECT_TRUE(failed->InstallNeeded());
    EXPECT_FALSE(QFile::exists(failed->FileName()));
    // Compares addresses: the pending entry is the catalogue's own object and not a copy.
    EXPECT_EQ(ResourceInstaller->Pending(), std::vector<IFileResource*>{Find<TFileResource>(912)});
}
