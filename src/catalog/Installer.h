// The resource installer: the one worker thread that downloads catalogue files from the chain's repository
// into the user data folder, and the program's index of every catalogue file by ID and by name.
//
// Callers queue files (Add, with the files each depends on) and call Install on the main thread, which
// shows the installer's view modally while the thread downloads: files sorted by size, small ones in groups
// of up to 4 MiB per POST "/Files", larger ones alone by GET "/CommitFile/<commit>", at most 4 requests at
// once on a task pool. Each file is written to a temporary file, checked against its size and the SHA-256
// the catalogue holds, and only then renamed into place; a file that fails installs nothing. Installed
// files are recorded in one transaction of the catalogue. Cancel stops running transfers.
//
// Locking: one re-entrant lock guards the pending list, the counters and the index; the installer thread
// holds it for a whole run. The main thread must not call Add or the lookups while a run is in progress
// (during Install it sits in the view's modal loop). Download tasks do not take the lock: each changes only
// its own files, and the shared counters are atomic.
#pragma once

#include "catalog/Installer.Types.h"

#include "rtl/SyncObjs.h"
#include "rtl/Threads.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace brv {

// A catalogue file that a style, a template or a list names and the catalogue does not hold: the lookup's
// assertion failure (EAssertionFailed) says which file, in words the user can act on, without the source
// line. AName is the name or the row ID as it was asked for.
[[noreturn]] void RaiseUnknownFileResource(const QString& AName);

// What the installer reads and writes of the catalogue. The implementation works on a database connection
// of its own (or one serialised with every other user), so that its transaction holds only its writes.
class IInstallerCatalogue {
public:
    virtual ~IInstallerCatalogue() = default;
    // Every file resource of the catalogue; they stay the catalogue's.
    virtual std::vector<IFileResource*> FileResources() = 0;
    // The row IDs of the files that the file AParentID needs, in table order.
    virtual std::vector<int> Dependencies(int AParentID) = 0;
    // Writes the files back in one transaction, committed even when an update fails (which then raises).
    virtual void Record(const std::vector<IFileResource*>& AFiles) = 0;
};

class TNode;
class TSQLiteDatabase;

// The catalogue side over the catalogue's connection, whose transactions belong to the thread that runs
// them (no other thread's writes enter the installer's). The file resources come from AFileResources (the
// catalogue manager's list of file resource entities).
class TInstallerCatalogue : public IInstallerCatalogue {
public:
    TInstallerCatalogue(TSQLiteDatabase& AConnection,
                        std::function<std::vector<IFileResource*>()> AFileResources);
    std::vector<IFileResource*> FileResources() override;
    // Table FilesDependencies, in the order of its rows.
    std::vector<int> Dependencies(int AParentID) override;
    // CurrentFileCommit of each file, in one transaction.
    void Record(const std::vector<IFileResource*>& AFiles) override;

private:
    TSQLiteDatabase& FConnection;
    std::function<std::vector<IFileResource*>()> FFileResources;
};

class TInstaller;

// The progress dialog of a run. Execute runs on the main thread and returns once InstallTerminated was
// called; the other calls except InstallProgress reach it on the main thread (synchronised calls).
class IInstallView {
public:
    virtual ~IInstallView() = default;
    virtual void Execute() = 0;
    // The question before downloading; the answer comes through TInstaller::SetResponse.
    virtual void QueryInstall() = 0;
    virtual void InstallStart() = 0;
    // The report of a failed run; any answer through SetResponse closes it.
    virtual void QueryInstallFail() = 0;
    virtual void InstallTerminated() = 0;
    // From the download tasks, on their threads: the file just installed and the percentage done. Answers 2
    // when the user cancelled (the run then stops), 1 otherwise.
    virtual int InstallProgress(const QString& AText, int AProgress) = 0;
};

// The language folders that variants of a file live in.
bool IsLanguageFolder(const QString& AName);

class TInstaller : public TThread {
public:
    // Answers of the view's buttons.
    enum : int {
        mrNone = 0,
        mrOk = 1,
        mrCancel = 2,
        mrAbort = 3,
        mrRetry = 4,
        mrIgnore = 5,
        mrYes = 6,
        mrNo = 7
    };

    // Created suspended; the caller starts it. The catalogue must outlive the installer.
    explicit TInstaller(IInstallerCatalogue& ACatalogue);
    ~TInstaller() override;

    // Makes the view of each Install; without one, Install runs without a dialog and questions count as
    // answered with OK.
    std::function<std::unique_ptr<IInstallView>(TInstaller&)> ViewFactory;

    bool InstallNeeded();

    IFileResource* Locate(int AID);
    bool Locate(int AID, IFileResource*& AFileResource);
    // By name: a relative name as it stands; a full path inside InstallFolder or UserDataFolder by the rest
    // of it; any other full path finds nothing.
    IFileResource* Locate(const QString& AFileName);
    bool Locate(const QString& AFileName, IFileResource*& AFileResource);

    // The variant of the file in the language folder of ALanguageID, trying the language, its primary
    // language, the user's language and its primary language; the file itself when none exists.
    IFileResource* GetLocalizedFileResource(IFileResource* AFileResource, int ALanguageID);
    IFileResource* GetLocalizedFileResource(int AID, int ALanguageID);
    IFileResource* GetLocalizedFileResource(const QString& AFileName, int ALanguageID);

    // Queues the file when it needs installing, and its dependencies down to ALevel levels (negative: all;
    // 0: none). A file reached again with more levels left is followed again; a cycle ends.
    void Add(IFileResource* AItem, int ALevel);
    // 0 does nothing; an unknown ID fails an assertion.
    void Add(int AID, int ALevel);
    // An empty name or a "%...%" placeholder does nothing; an unknown relative name fails an assertion; a
    // full path outside the data folders is passed over.
    void Add(const QString& AFileName, int ALevel);
    // Queues the thumbnail file of every entity in the catalogue tree below ANode (child nodes walked in
    // turn, each node once), without dependencies. nullptr does nothing; ALevel is not used.
    void AddThumbnails(TNode* ANode, int ALevel);
    void Clear();

    // Installs the pending files with the view (main thread). True when nothing failed and nobody
    // cancelled; true at once when nothing is pending.
    bool Install();
    // Stops the current run: running transfers end, nothing more is downloaded, Install answers false.
    // Any thread.
    void CancelInstall();

    // The view's answer: reading waits for it (installer thread), setting delivers it (main thread).
    int GetResponse();
    void SetResponse(int AValue);

    // Counters of the current run.
    int ErrorCount() const { return FError.load(); }
    bool Cancelled() const { return FCancel.load(); }
    std::vector<IFileResource*> Pending();

protected:
    void Execute() override;
    void TerminatedSet() override;

private:
    void Load();
    QString MakeRelative(const QString& AFileName) const;
    IFileResource* FindByName(const QString& AName);
    void AddItem(IFileResource* AItem, int ALevel, std::map<int, int>& AVisited);
    bool InstallFiles();
    void InstallFile(IFileResource* AItem);
    void InstallGroup(const std::vector<IFileResource*>& AList);
    // Writes the content of one file through a temporary file; raises on a size or hash mismatch.
    void WriteFile(IFileResource* AItem, const QByteArray& AContent);
    void Installed(IFileResource* AItem);
    // Asks the view (synchronised) and waits for the answer; OK without a view.
    int Ask(void (IInstallView::*AQuestion)());
    void CallView(void (IInstallView::*ACall)());

    IInstallerCatalogue& FCatalogue;
    TCriticalSection FCriticalSection;
    TEvent FEvent{false, false};  // auto-reset: starts a run, carries the answers, wakes the end
    TEvent FRunDone{true, true};  // set between runs
    std::unique_ptr<IInstallView> FForm;
    bool FLoaded = false;
    std::vector<IFileResource*> PKFiles;
    std::vector<IFileResource*> IXFiles;
    std::vector<IFileResource*> FList;
    std::atomic<int> FError{0};
    std::atomic<bool> FCancel{false};
    std::atomic<bool> FAbort{false};  // stops running transfers
    std::atomic<int64_t> FInstallSize{0};
    std::atomic<int64_t> FInstallSizeProgress{0};
    std::atomic<int> FResponse{0};
};

}  // namespace brv
