/*
 * Downloads the catalogue files the user's disk lacks and records which ones arrived. Callers
 * queue files, with their dependencies, through Add; Install then wakes the worker thread and
 * waits until that run is done. The worker asks the view for consent, spreads the downloads over a
 * small pool, and each task checks a file against the catalogue before it replaces the one on
 * disk. One critical section guards the queue and the file index, while FEvent carries both the
 * start of a run and the user's answers, with FRunDone telling the two apart.
 */
#include "catalog/Installer.h"

#include "catalog/CatalogueDatabase.h"
#include "catalog/Entities.h"
#include "catalog/SQLite.h"

#include "core/HTTPUtils.h"
#include "core/ThreadPools.h"
#include "dunmarro/maindefs.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace brv {

void RaiseUnknownFileResource(const QString& AName) {
    QString source = QString::fromUtf8(__FILE__);
    // Keeps the path from "src/" on: "/home/x/src/catalog/Installer.cpp" gives
    // "src/catalog/Installer.cpp". Without a match lastIndexOf gives -1, the start becomes 0 and
    // the whole path stays.
    source = source.mid(std::max<qsizetype>(source.lastIndexOf(QLatin1String("/src/")) + 1, 0));
    EAssertionFailed failure(QString(), source, __LINE__);
    failure.SetMessage(QStringLiteral("El archivo \"%1\" no está en el catálogo.").arg(AName));
    throw failure;
}

namespace {

// The most bytes of content that files fetched by one request may add up to; a larger file travels
// alone.
constexpr int64_t kGroupSize = 4 * 1024 * 1024;
constexpr int kMaxDownloads = 4;

const QStringList& LanguageFolders() {
    static const QStringList folders{QStringLiteral("ESN"), QStringLiteral("FRA"), QStringLiteral("ENU"),
                                     QStringLiteral("DEU"), QStringLiteral("PTG"), QStringLiteral("CAT"),
                                     QStringLiteral("EUQ"), QStringLiteral("GLC")};
    return folders;
}

// Absolute are names with a leading slash of either kind, and names with a colon as second
// character, such as "C:/Data/a.png".
bool IsAbsoluteName(const QString& name) {
    return name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
           (name.size() >= 2 && name[1] == u':');
}

// The order of IXFiles. Sorting and searching must both use it, or the binary search misses names
// that are there.
int CompareNames(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// The content of one catalogue file on its way to disk: written to a temporary file beside the target,
// hashed as it arrives, and renamed into place only when its size and SHA-256 match the catalogue's.
class TFileWriter {
public:
    explicit TFileWriter(IFileResource* AItem) : FItem(AItem), FHash(QCryptographicHash::Sha256) {
        const QString fileName = CatalogueFilePath(UserDataFolder, AItem->Name());
        // QSaveFile does not create missing folders, so the path has to exist before the open.
        QDir().mkpath(QFileInfo(fileName).path());
        FFile.setFileName(fileName);
        if (!FFile.open(QIODevice::WriteOnly)) {
            throw EFCreateError(
                QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, FFile.errorString()));
        }
    }

    // False when the bytes go beyond the file's size or cannot be written.
    bool Write(const char* AData, int64_t ACount) {
        // Tested before anything is hashed or written, so a refused block leaves the count as it
        // was: with 90 of 100 bytes in, a block of 20 is refused and one of 10 is taken.
        if (FCount + ACount > FItem->FileSize()) {
            return false;
        }
        FHash.addData(QByteArrayView(AData, static_cast<qsizetype>(ACount)));
        FCount += ACount;
        return FFile.write(AData, ACount) == ACount;
    }

    // To be called once, after the last Write. Size and hash are tested first, so a short or
    // altered download throws while the file already at the target is still untouched.
    void Commit() {
        if (FCount != FItem->FileSize()) {
            throw EReadError(
                QStringLiteral("%1: %2 bytes of %3").arg(FItem->Name()).arg(FCount).arg(FItem->FileSize()));
        }
        if (FHash.result() != FItem->Hash()) {
            throw Exception(
                QStringLiteral("%1: el contenido no coincide con el catálogo").arg(FItem->Name()));
        }
        if (!FFile.commit()) {
            throw EWriteError(QStringLiteral("%1: %2").arg(FFile.fileName(), FFile.errorString()));
        }
    }

private:
    IFileResource* FItem;
    QSaveFile FFile;  // discards the temporary file unless committed
    QCryptographicHash FHash;
    int64_t FCount = 0;
};

}  // namespace

bool IsLanguageFolder(const QString& AName) {
    return LanguageFolders().contains(AName);
}

// ---------------------------------------------------------------------------------------------------------
// TInstallerCatalogue

TInstallerCatalogue::TInstallerCatalogue(TSQLiteDatabase& AConnection,
                                         std::function<std::vector<IFileResource*>()> AFileResources)
    : FConnection(AConnection), FFileResources(std::move(AFileResources)) {}

// Without a function to supply the files the catalogue counts as empty.
std::vector<IFileResource*> TInstallerCatalogue::FileResources() {
    return FFileResources ? FFileResources() : std::vector<IFileResource*>();
}

// Gives only the direct dependencies, in the order of their row IDs; TInstaller::AddItem follows
// them further.
std::vector<int> TInstallerCatalogue::Dependencies(int AParentID) {
    const auto rows = FConnection.Query(
        QStringLiteral("SELECT FileResource FROM FilesDependencies WHERE Parent=? ORDER BY ID"), {AParentID});
    std::vector<int> result;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        result.push_back(rows->FieldByName(QStringLiteral("FileResource")).AsInteger());
    }
    return result;
}

void TInstallerCatalogue::Record(const std::vector<IFileResource*>& AFiles) {
    TSQLiteTransaction transaction(FConnection);
    std::exception_ptr failure;
    // Each update has its own try, so one failing file does not keep the others from being
    // recorded. Only the first failure is kept and thrown again, after the commit.
    for (IFileResource* file : AFiles) {
        try {
            FConnection.Execute(QStringLiteral("UPDATE FileResources SET CurrentFileCommit=? WHERE ID=?"),
                                {file->CurrentFileCommit(), file->ID()});
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    // What was written stays written, even when one update failed.
    transaction.Commit();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// ---------------------------------------------------------------------------------------------------------
// TInstaller

TInstaller::TInstaller(IInstallerCatalogue& ACatalogue) : FCatalogue(ACatalogue) {}

TInstaller::~TInstaller() {
    // Terminate has to come before the wait: Execute sleeps on FEvent without a time limit and
    // leaves its loop only when it wakes and finds the thread terminated.
    Terminate();
    if (Started()) {
        WaitFor();
    }
}

void TInstaller::TerminatedSet() {
    // FAbort stops running transfers, and the event wakes the worker whether it waits for a run in
    // Execute or for an answer in GetResponse.
    FAbort = true;
    FEvent.SetEvent();
}

bool TInstaller::InstallNeeded() {
    std::lock_guard lock(FCriticalSection);
    return !FList.empty();
}

std::vector<IFileResource*> TInstaller::Pending() {
    // The answer is a copy, so the caller can walk it without the lock while the queue changes.
    std::lock_guard lock(FCriticalSection);
    return FList;
}

// ---------------------------------------------------------------------------------------------------------
// The index

void TInstaller::Load() {
    // Locate, FindByName and Add call this with the lock already held, so the critical section
    // must be re-entrant.
    std::lock_guard lock(FCriticalSection);
    if (FLoaded) {
        return;
    }
    PKFiles = FCatalogue.FileResources();
    std::sort(PKFiles.begin(), PKFiles.end(),
              [](IFileResource* a, IFileResource* b) { return a->ID() < b->ID(); });
    IXFiles = PKFiles;
    std::sort(IXFiles.begin(), IXFiles.end(),
              [](IFileResource* a, IFileResource* b) { return CompareNames(a->Name(), b->Name()) < 0; });
    // Set last: if reading the file list throws, the next call loads again. Once set, the index
    // stays for the installer's lifetime; Clear does not drop it.
    FLoaded = true;
}

IFileResource* TInstaller::Locate(int AID) {
    if (AID == 0) {
        return nullptr;
    }
    std::lock_guard lock(FCriticalSection);
    Load();
    // lower_bound stops at the first ID that is not smaller, so the match must still be tested:
    // with IDs 3, 7 and 9, a search for 8 stops at 9 and gives nullptr.
    const auto at = std::lower_bound(PKFiles.begin(), PKFiles.end(), AID,
                                     [](IFileResource* item, int id) { return item->ID() < id; });
    return at != PKFiles.end() && (*at)->ID() == AID ? *at : nullptr;
}

bool TInstaller::Locate(int AID, IFileResource*& AFileResource) {
    AFileResource = Locate(AID);
    return AFileResource != nullptr;
}

// Expects a name relative to the base folder with "\" between folders; upper and lower case count
// as equal.
IFileResource* TInstaller::FindByName(const QString& AName) {
    if (AName.isEmpty()) {
        return nullptr;
    }
    std::lock_guard lock(FCriticalSection);
    Load();
    const auto at = std::lower_bound(
        IXFiles.begin(), IXFiles.end(), AName,
        [](IFileResource* item, const QString& name) { return CompareNames(item->Name(), name) < 0; });
    return at != IXFiles.end() && CompareNames((*at)->Name(), AName) == 0 ? *at : nullptr;
}

QString TInstaller::MakeRelative(const QString& AFileName) const {
    if (!IsAbsoluteName(AFileName)) {
        return AFileName;
    }
    for (const QString& folder : {InstallFolder, UserDataFolder}) {
        // The slash added to the folder keeps "C:/App" from matching "C:/Apple/a.png". With that
        // folder, "C:/App/Img/a.png" becomes "Img\a.png", the form the index holds.
        if (!folder.isEmpty() && AFileName.startsWith(folder + QLatin1Char('/'), Qt::CaseInsensitive)) {
            QString rest = AFileName.mid(folder.size() + 1);
            rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
            return rest;
        }
    }
    // An absolute name outside both folders becomes empty, which FindByName answers with nullptr.
    return QString();
}

IFileResource* TInstaller::Locate(const QString& AFileName) {
    return FindByName(MakeRelative(AFileName));
}

bool TInstaller::Locate(const QString& AFileName, IFileResource*& AFileResource) {
    AFileResource = Locate(AFileName);
    return AFileResource != nullptr;
}

IFileResource* TInstaller::GetLocalizedFileResource(IFileResource* AFileResource, int ALanguageID) {
    std::lock_guard lock(FCriticalSection);
    if (ALanguageID == 0 || AFileResource == nullptr) {
        return AFileResource;
    }
    Load();
    QStringList parts = AFileResource->Name().split(QLatin1Char('\\'));
    // Makes sure the part before the file name is the language slot. "Img\ESN\a.png" already has
    // one, which is overwritten below; "Img\a.png" gets an empty part and becomes Img, slot,
    // a.png.
    if (parts.size() < 2 || !IsLanguageFolder(parts[parts.size() - 2])) {
        parts.insert(parts.size() - 1, QString());
    }
    const qsizetype folder = parts.size() - 2;
    // The asked language, its primary language, the user's language and its primary language.
    int language = ALanguageID;
    for (int step = 0; step < 4; ++step) {
        parts[folder] = GetLanguageFolderCode(language);
        if (IFileResource* found = FindByName(parts.join(QLatin1Char('\\')))) {
            return found;
        }
        // The low 10 bits of a language ID are its primary language. With 0x080C asked and a user
        // language of 0x0C0A the tries are 0x080C, 0x00C, 0x0C0A and 0x00A; the loop ends sooner
        // when the primary language just tried is also the user's.
        if ((language & 0x3FF) != language) {
            language &= 0x3FF;
        } else if (language == (UserLanguage & 0x3FF)) {
            break;
        } else {
            language = UserLanguage;
        }
    }
    // No variant exists in any of the languages tried, so the caller gets back the file it came
    // with.
    return AFileResource;
}

IFileResource* TInstaller::GetLocalizedFileResource(int AID, int ALanguageID) {
    // An unknown ID yields nullptr here, which the overload above hands straight back.
    return GetLocalizedFileResource(Locate(AID), ALanguageID);
}

IFileResource* TInstaller::GetLocalizedFileResource(const QString& AFileName, int ALanguageID) {
    // The name goes to FindByName without MakeRelative, so it must already be relative.
    return GetLocalizedFileResource(FindByName(AFileName), ALanguageID);
}

// ---------------------------------------------------------------------------------------------------------
// Queuing

void TInstaller::AddItem(IFileResource* AItem, int ALevel, std::map<int, int>& AVisited) {
    if (AItem == nullptr) {
        return;
    }
    // A file is walked again only when it is reached with more levels left than before (a negative level
    // is unlimited), so a dependency reached first through a longer path still brings its own
    // dependencies. The remaining level falls along every path, which ends a cycle; an unlimited walk
    // visits each file once.
    const auto visited = AVisited.find(AItem->ID());
    // For example, a file walked with 1 level left is walked again when reached with 3, but not
    // the other way round; after an unlimited walk it is skipped in every case.
    if (visited != AVisited.end() && (visited->second < 0 || (ALevel >= 0 && ALevel <= visited->second))) {
        return;
    }
    AVisited[AItem->ID()] = ALevel;
    // Only files that need installing are queued, yet the walk goes on below a file that is
    // already present, because its dependencies may still be missing. The search of FList keeps a
    // file from being queued, and its size counted, twice across several Add calls.
    if (AItem->InstallNeeded() && std::find(FList.begin(), FList.end(), AItem) == FList.end()) {
        FList.push_back(AItem);
        FInstallSize += AItem->FileSize();
    }
    // Level 0 queues the file alone, 1 adds its direct dependencies, and a negative level is
    // passed on unchanged and so follows the whole tree.
    if (ALevel != 0) {
        if (ALevel > 0) {
            --ALevel;
        }
        for (int id : FCatalogue.Dependencies(AItem->ID())) {
            if (id == 0) {
                continue;
            }
            IFileResource* dependency = Locate(id);
            if (dependency == nullptr) {
                RaiseUnknownFileResource(QString::number(id));
            }
            AddItem(dependency, ALevel, AVisited);
        }
    }
}

void TInstaller::Add(IFileResource* AItem, int ALevel) {
    std::lock_guard lock(FCriticalSection);
    Load();
    std::map<int, int> visited;  // file ID -> the most levels left when it was walked
    AddItem(AItem, ALevel, visited);
}

void TInstaller::Add(int AID, int ALevel) {
    if (AID == 0) {
        return;
    }
    // Held across lookup and queuing; the nested calls take the same lock again.
    std::lock_guard lock(FCriticalSection);
    IFileResource* item = Locate(AID);
    if (item == nullptr) {
        RaiseUnknownFileResource(QString::number(AID));
    }
    Add(item, ALevel);
}

void TInstaller::Add(const QString& AFileName, int ALevel) {
    std::lock_guard lock(FCriticalSection);
    WriteLog(QStringLiteral("TInstallComponentsDlg.Add(AFileName=%1)").arg(AFileName), 0);
    // Empty names and names enclosed in percent signs, such as "%NAME%", are skipped without an
    // error.
    if (AFileName.isEmpty() || (AFileName.size() >= 2 && AFileName.startsWith(QLatin1Char('%')) &&
                                AFileName.endsWith(QLatin1Char('%')))) {
        return;
    }
    if (IFileResource* item = FindByName(MakeRelative(AFileName))) {
        Add(item, ALevel);
    } else if (!IsAbsoluteName(AFileName)) {
        RaiseUnknownFileResource(AFileName);
    }
}

void TInstaller::AddThumbnails(TNode* ANode, int /*ALevel*/) {
    // A node may be reached through several parents, or (in a damaged catalogue) through itself: each is
    // walked once.
    std::vector<TNode*> walked;
    const std::function<void(TNode*)> walk = [&](TNode* node) {
        if (node == nullptr || std::find(walked.begin(), walked.end(), node) != walked.end()) {
            return;
        }
        // Noted before its members are visited, so a node that contains itself finds its own entry
        // and the recursion ends.
        walked.push_back(node);
        for (TCustomEntity* member : node->GetEnumerator()) {
            if (auto* child = dynamic_cast<TNode*>(member)) {
                walk(child);
            } else if (auto* thumbnail = dynamic_cast<IEntityThumbnail*>(member)) {
                if (TFileResource* file = thumbnail->GetThumbnail()) {
                    // Level 0: the thumbnail file is queued without its dependencies, whatever
                    // level the caller passed.
                    Add(file, 0);
                }
            }
        }
    };
    walk(ANode);
}

// Install does not reset the error count or the cancel flag, so after a failed or cancelled run
// they would make the next result false too. Call this before queuing files anew, as it also
// empties the queue.
void TInstaller::Clear() {
    std::lock_guard lock(FCriticalSection);
    FList.clear();
    FError = 0;
    FCancel = false;
    FAbort = false;
    FInstallSize = 0;
    FInstallSizeProgress = 0;
    FResponse = 0;
    FEvent.ResetEvent();
}

// ---------------------------------------------------------------------------------------------------------
// Running

void TInstaller::CancelInstall() {
    // FCancel marks the outcome as the user's choice, which makes the result false and suppresses
    // the failure question; FAbort is what stops the transfers.
    FCancel = true;
    FAbort = true;
}

int TInstaller::GetResponse() {
    WriteLog(QStringLiteral("TInstallThread.GetResponse()"), 0);
    // The loop tests the answer itself, as a wake-up alone does not prove there is one. On
    // termination the result is 0, which is not mrOk, so InstallFiles takes it as a refusal.
    while (FResponse.load() == 0 && !Terminated()) {
        FEvent.WaitFor(INFINITE);
    }
    return FResponse.load();
}

void TInstaller::SetResponse(int AValue) {
    WriteLog(QStringLiteral("TInstallThread.SetResponse(AValue=%1)").arg(AValue), 0);
    // Stored before the event is set, so that the woken GetResponse finds the answer.
    FResponse = AValue;
    if (AValue == 0) {
        FEvent.ResetEvent();
    } else {
        FEvent.SetEvent();
    }
}

void TInstaller::CallView(void (IInstallView::*ACall)()) {
    if (FForm) {
        IInstallView* view = FForm.get();
        // Synchronize runs the call on the main thread, where the view lives; the worker goes on
        // when it has returned.
        Synchronize([view, ACall] { (view->*ACall)(); });
    }
}

int TInstaller::Ask(void (IInstallView::*AQuestion)()) {
    // Without a view nobody can answer, so every question counts as accepted and the run proceeds
    // unattended.
    if (!FForm) {
        return mrOk;
    }
    // The answer is cleared before the question is shown, so that an answer given at once is kept.
    FResponse = 0;
    FEvent.ResetEvent();
    CallView(AQuestion);
    return GetResponse();
}

bool TInstaller::Install() {
    WriteLog(QStringLiteral("TInstaller.Install() >>>"), 0);
    {
        // The lock covers only this test. InstallFiles takes it on the worker for the whole run,
        // so holding it while waiting below would leave both threads stuck.
        std::lock_guard lock(FCriticalSection);
        if (FList.empty()) {
            WriteLog(QStringLiteral("TInstaller.Install() <<<"), 0);
            return true;
        }
    }
    Assert(Started(), QStringLiteral("The installer thread is not running"));
    FForm = ViewFactory ? ViewFactory(*this) : nullptr;
    // Must precede SetEvent: Execute regards a wake-up with FRunDone still set as a late answer
    // and ignores it.
    FRunDone.ResetEvent();
    FResponse = 0;
    FEvent.SetEvent();
    if (FForm) {
        FForm->Execute();
    }
    // The worker's view calls need the main thread, so this wait has to keep serving them; a plain
    // wait would block both sides.
    TThread::WaitWhileSynchronizing([this] { return FRunDone.IsSet(); }, INFINITE);
    const bool result = !FCancel.load() && FError.load() == 0;
    // Released only after the run is done, because the worker and its pool tasks use the view
    // until then.
    FForm.reset();
    WriteLog(QStringLiteral("Result=%1 Cancel=%2 Error=%3")
                 .arg(BoolToStr(result, true), BoolToStr(FCancel.load(), true))
                 .arg(FError.load()),
             0);
    WriteLog(QStringLiteral("TInstaller.Install() <<<"), 0);
    return result;
}

void TInstaller::Execute() {
    for (;;) {
        if (FEvent.WaitFor(INFINITE) != TWaitResult::wrSignaled || Terminated()) {
            return;
        }
        if (FRunDone.IsSet()) {
            continue;  // an answer that came after its question: no run was asked for
        }
        try {
            if (!InstallFiles() && !FCancel.load()) {
                // The answer is not used; asking merely holds the run open until the user has seen
                // the failure.
                Ask(&IInstallView::QueryInstallFail);
            }
            CallView(&IInstallView::InstallTerminated);
        } catch (...) {
            WriteLogException();
        }
        // Outside the try, so that it is reached after an exception as well; otherwise Install
        // would wait forever.
        FRunDone.SetEvent();
        TThread::WakeMainThread();
    }
}

bool TInstaller::InstallFiles() {
    WriteLog(QStringLiteral("InstallFiles() >>>"), 0);
    // Held until the run ends, so Add or Pending on another thread wait that long. The pool's
    // tasks must never take this lock, since this thread joins them while holding it.
    std::lock_guard lock(FCriticalSection);
    bool result = false;
    TThreadPool pool;
    try {
        if (FList.empty()) {
            WriteLog(QStringLiteral("InstallFiles() <<<"), 0);
            return true;
        }
        if (QueryInstall && Ask(&IInstallView::QueryInstall) != mrOk) {
            FCancel = true;
            WriteLog(QStringLiteral("InstallFiles() <<<"), 0);
            return false;
        }
        CallView(&IInstallView::InstallStart);

        std::vector<IFileResource*> sorted = FList;
        // Smallest first, so that small files share requests and large ones end up alone. The copy
        // is sorted, which leaves the order of FList alone.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](IFileResource* a, IFileResource* b) { return a->FileSize() < b->FileSize(); });
        pool.SetNumberOfTheads(std::min<int>(static_cast<int>(sorted.size()), kMaxDownloads));
        WriteLog(QStringLiteral("NumberOfTheads=%1").arg(pool.NumberOfTheads()), 0);
        // Wraps each task so that no exception leaves it: a failure is logged and counted in
        // FError, an abort is neither.
        const auto guarded = [this](const std::function<void()>& body) {
            try {
                body();
            } catch (const EAbort&) {
                // Cancelled: not a failure of the repository.
            } catch (...) {
                WriteLogException();
                ++FError;
            }
        };
        std::vector<IFileResource*> group;
        int64_t sum = 0;
        for (size_t i = 0; i < sorted.size(); ++i) {
            group.push_back(sorted[i]);
            sum += sorted[i]->FileSize();
            const bool last = i + 1 == sorted.size();
            // Closes the group when the next file would push it over the limit. Sizes of 1, 1.5, 2
            // and 5 MiB give one group of the first two (2.5, as 4.5 is too much), then 2 alone
            // and 5 alone.
            if (last || sum + sorted[i + 1]->FileSize() > kGroupSize) {
                if (group.size() == 1) {
                    IFileResource* item = group.front();
                    pool.Add([this, guarded, item] { guarded([this, item] { InstallFile(item); }); });
                } else {
                    // The group is captured by value, because it is cleared right below while the
                    // task may not have started.
                    pool.Add([this, guarded, group] { guarded([this, group] { InstallGroup(group); }); });
                }
                group.clear();
                sum = 0;
            }
            // After a failure or an abort no further tasks are added; those already in the pool
            // are still joined.
            if (FError.load() > 0 || FAbort.load()) {
                break;
            }
        }
        // The commits read below are set by the tasks, so all of them must have ended first.
        pool.Join();

        // Record what was installed, in one transaction, and keep the rest pending.
        std::vector<IFileResource*> installed;
        std::vector<IFileResource*> rest;
        for (IFileResource* item : FList) {
            (item->CurrentFileCommit() == item->ContentFileCommit() ? installed : rest).push_back(item);
        }
        FList = rest;
        if (!installed.empty()) {
            FCatalogue.Record(installed);
        }
        result = FError.load() == 0 && !FCancel.load();
    } catch (...) {
        // The tasks use this object and its queue, so they have to end before the lock is
        // released.
        pool.Join();
        WriteLogException();
        result = false;
    }
    WriteLog(QStringLiteral("InstallFiles() <<<"), 0);
    return result;
}

// Called from the pool's tasks once a file is in place. The new commit number is what InstallFiles
// later reads to tell installed files from pending ones.
void TInstaller::Installed(IFileResource* AItem) {
    AItem->SetCurrentFileCommit(AItem->ContentFileCommit());
    const int64_t progress = FInstallSizeProgress += AItem->FileSize();
    if (FForm) {
        // At least 1, so that a queue of empty files does not divide by zero. 30 of 200 bytes
        // report 15 percent.
        const int64_t total = std::max<int64_t>(FInstallSize.load(), 1);
        // Called directly from the task, not through Synchronize, so a view must accept this call
        // from several threads. Its answer is the way a user cancels during the transfer.
        if (FForm->InstallProgress(AItem->Name(), static_cast<int>(progress * 100 / total)) == mrCancel) {
            CancelInstall();
        }
    }
}

void TInstaller::InstallFile(IFileResource* AItem) {
    WriteLog(AItem->Name(), 0);
    const QString url =
        URLRepository + Format(QStringLiteral("/CommitFile/%d"), {AItem->ContentFileCommit()});
    WriteLog(QStringLiteral("URI=%1 Method=GET").arg(url), 0);
    TFileWriter writer(AItem);
    THTTPManager http;
    const int status = http.Send(
        "GET", url, QByteArray(), QByteArray(),
        [&writer](const char* data, size_t count) { return writer.Write(data, static_cast<int64_t>(count)); },
        &FAbort);
    WriteLog(QStringLiteral("Request Status %1:%2").arg(status).arg(http.StatusText()), 0);
    // Tested before Commit: on any other status the exception destroys the writer, which discards
    // the temporary file.
    if (status != 200) {
        throw Exception(QStringLiteral("%1: %2 %3").arg(url).arg(status).arg(http.StatusText()));
    }
    writer.Commit();
    Installed(AItem);
}

void TInstaller::WriteFile(IFileResource* AItem, const QByteArray& AContent) {
    TFileWriter writer(AItem);
    if (!writer.Write(AContent.constData(), AContent.size())) {
        throw EWriteError(QStringLiteral("%1: Stream write error").arg(AItem->Name()));
    }
    writer.Commit();
}

void TInstaller::InstallGroup(const std::vector<IFileResource*>& AList) {
    WriteLog(QStringLiteral("TInstaller.InstallFiles() >>>"), 0);
    WriteLog(QStringLiteral("AList.Count=%1").arg(AList.size()), 0);
    QByteArray body;
    int64_t expected = 0;
    for (size_t i = 0; i < AList.size(); ++i) {
        // One line per file, numbered from 1: commit number, a zero and the size. A first file
        // with commit 812 and 5000 bytes gives "file1=812,0,5000".
        body += Format(QStringLiteral("file%d=%d,%d,%d\r\n"),
                       {static_cast<int>(i + 1), AList[i]->ContentFileCommit(), 0, AList[i]->FileSize()})
                    .toLatin1();
        // Each file comes back behind a header of three 32-bit numbers, 12 bytes; files of 100 and
        // 200 bytes make 324 expected bytes.
        expected += 12 + AList[i]->FileSize();
    }
    const QString url = URLRepository + QStringLiteral("/Files");
    WriteLog(QStringLiteral("URI=%1 Method=POST").arg(url), 0);
    // A group is at most 4 MiB: its answer is kept in memory, never beyond what was asked for.
    QByteArray answer;
    THTTPManager http;
    const int status = http.Send(
        "POST", url, body, "text/plain",
        [&answer, expected](const char* data, size_t count) {
            if (answer.size() + static_cast<int64_t>(count) > expected) {
                return false;
            }
            answer.append(data, static_cast<qsizetype>(count));
            return true;
        },
        &FAbort);
    if (status != 200) {
        throw Exception(QStringLiteral("%1: %2 %3").arg(url).arg(status).arg(http.StatusText()));
    }
    qsizetype at = 0;
    for (IFileResource* item : AList) {
        int32_t header[3] = {};
        // The remaining length is tested before the copy, which would otherwise read past the end
        // of a short answer.
        if (answer.size() - at < 12) {
            throw EReadError(QStringLiteral("%1: respuesta incompleta").arg(url));
        }
        std::memcpy(header, answer.constData() + at, sizeof header);
        at += 12;
        // The header must repeat what was asked for, in the order asked. As its length has to
        // equal the catalogue's size and fit in the rest of the answer, it can be used to cut out
        // the content.
        if (header[0] != item->ContentFileCommit() || header[1] != 0 || header[2] != item->FileSize() ||
            answer.size() - at < header[2]) {
            throw EReadError(QStringLiteral("%1: cabecera %2,%3,%4 para %5")
                                 .arg(url)
                                 .arg(header[0])
                                 .arg(header[1])
                                 .arg(header[2])
                                 .arg(item->Name()));
        }
        WriteFile(item, answer.mid(at, header[2]));
        at += header[2];
        // Marked file by file, so when a later one in the group fails, the earlier ones still
        // count as installed and only the rest stay pending.
        Installed(item);
    }
    WriteLog(QStringLiteral("TInstaller.InstallFiles() <<<"), 0);
}

}  // namespace brv
