/*
 * Gives wizard runs their own locked folders under "tmp", records which temporary projects were
 * shown, and at a later start lists or deletes what remains. Files are sorted by the shape of
 * their names, then by an advisory flock that tells live from dead, and for projects by the mark
 * beside them. TRunFolder takes the folder lock shared while it creates its folder and the lock
 * inside it, and ClearDeadRunLeftovers takes the same lock exclusively, so clearing cannot see a
 * run folder half made. MarkProjectShown has to come before a crash for its project to survive the
 * next clearing.
 */
#include "layoutmotor/TemporaryProjects.h"

#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

namespace brv {

namespace {

const QLatin1String kLockName(".lock");
const QLatin1String kMarkSuffix(".shown");
const QLatin1String kRunFolderPrefix("wizard-");

// A braced GUID followed by ".Qrv": the names the wizard and the motors give their projects.
bool IsTemporaryProjectName(const QString& AName) {
    if (!AName.endsWith(QLatin1String(".Qrv"))) {
        return false;
    }
    const QString guid = AName.chopped(4);
    const QUuid uuid(guid);
    // QUuid also parses an id without braces, so the text is compared with its braced form and
    // "<uuid>.Qrv" without braces is refused. Case is ignored because toString gives lower-case
    // digits.
    return !uuid.isNull() && guid.compare(uuid.toString(QUuid::WithBraces), Qt::CaseInsensitive) == 0;
}

// "Cover-<uuid>.Qrv": the scratch store of the wizard's cover page.
bool IsCoverStoreName(const QString& AName) {
    if (!AName.startsWith(QLatin1String("Cover-")) || !AName.endsWith(QLatin1String(".Qrv"))) {
        return false;
    }
    const QString uuid = AName.mid(6).chopped(4);
    // A uuid without braces has 32 digits and 4 hyphens, 36 characters; the braced form has 38 and
    // is refused here.
    return !QUuid(uuid).isNull() && uuid.size() == 36;
}

// Swaps a four-character ending for the mark's: "{...}.Qrv" gives "{...}.shown". The ending is cut
// without a check, so the caller must pass a name that has one.
QString MarkOf(const QString& AProject) {
    return AProject.chopped(4) + kMarkSuffix;
}

// Whether no live process holds the lock of the file APath: one that is open in a live process (a project,
// a run's lock) holds it, a dead one's is free. A file that cannot be opened is not judged.
bool Unheld(const QString& APath) {
    const int handle = ::open(QFile::encodeName(APath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) {
        return false;
    }
    // LOCK_NB makes the attempt return at once when another handle holds the lock. Success takes
    // the lock for a moment, and the close below drops it again, so the answer describes only that
    // instant.
    const bool free = ::flock(handle, LOCK_EX | LOCK_NB) == 0;
    ::close(handle);
    return free;
}

// Syncing the folder makes a new name in it last through a power cut; syncing a file alone does
// not promise that for its directory entry.
void SyncFolder(const QString& AFolder) {
    const int handle = ::open(QFile::encodeName(AFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
}

void Cleared(const QString& APath) {
    WriteLog(QStringLiteral("Restos de una ejecución interrumpida borrados: %1").arg(APath), 2);
}

}  // namespace

QString TemporaryFolder(const QString& AUserDataFolder) {
    return AUserDataFolder + QStringLiteral("/tmp");
}

TTemporaryFolderLock::TTemporaryFolderLock(const QString& AFolder, bool AExclusive)
    : FHandle(::open(QFile::encodeName(AFolder + QLatin1Char('/') + kLockName).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (FHandle >= 0) {
        // flock blocks until the other side lets go, and a signal can interrupt that wait with
        // EINTR; it is then simply taken up again. Any other error ends the loop.
        while (::flock(FHandle, AExclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
        }
    }
}

TTemporaryFolderLock::~TTemporaryFolderLock() {
    if (FHandle >= 0) {
        ::close(FHandle);
    }
}

void MarkProjectShown(const QString& AFileName) {
    const QFileInfo project(AFileName);
    // Both sides are made absolute and cleaned before they are compared, so "tmp/../tmp" and "tmp"
    // count as the same folder. A project saved elsewhere gets no mark.
    if (!IsTemporaryProjectName(project.fileName()) || UserDataFolder.isEmpty() ||
        QDir::cleanPath(project.absolutePath()) !=
            QDir::cleanPath(QFileInfo(TemporaryFolder(UserDataFolder)).absoluteFilePath())) {
        return;
    }
    const QString mark = MarkOf(project.absoluteFilePath());
    // The mark is an empty file whose existence is all that counts. O_EXCL turns a second marking
    // into EEXIST, which passes silently below.
    const int handle = ::open(QFile::encodeName(mark).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (handle < 0) {
        if (errno != EEXIST) {
            WriteLog(QStringLiteral("No se puede marcar el proyecto \"%1\": %2")
                         .arg(mark, SysErrorMessage(errno)),
                     3);
        }
        return;
    }
    ::close(handle);
    SyncFolder(project.absolutePath());
}

void DeleteTemporaryProject(const QString& AFileName) {
    QFile::remove(AFileName);
    QFile::remove(ChangeFileExt(AFileName, QStringLiteral(".bak")));
    // The mark goes last: a project that is still there keeps its mark.
    QFile::remove(MarkOf(AFileName));
}

QStringList ShownProjectsLeft(const QString& AUserDataFolder) {
    const QDir folder(TemporaryFolder(AUserDataFolder));
    QFileInfoList shown;
    // QDir::Time puts the newest first, and the loop keeps that order. The name filter ignores
    // case by default, so the exact name is tested again for each entry.
    for (const QFileInfo& project : folder.entryInfoList({QStringLiteral("*.Qrv")}, QDir::Files, QDir::Time)) {
        if (IsTemporaryProjectName(project.fileName()) &&
            QFileInfo::exists(MarkOf(project.absoluteFilePath())) && Unheld(project.absoluteFilePath())) {
            shown << project;
        }
    }
    QStringList names;
    for (const QFileInfo& project : shown) {
        names << project.absoluteFilePath();
    }
    return names;
}

void ClearDeadRunLeftovers(const QString& AUserDataFolder) {
    const QString path = TemporaryFolder(AUserDataFolder);
    // The folder lock opens a file inside this folder, so the folder must exist first; without one
    // there is nothing to clear.
    if (!QFileInfo(path).isDir()) {
        return;
    }
    const QDir folder(path);
    // Taken before either listing is read and held to the end of the function, so no run folder
    // can be born between the listing and the checks.
    TTemporaryFolderLock clearing(path, true);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const QString file = folder.filePath(name);
        if (IsTemporaryProjectName(name)) {
            // A project a window showed stays for the customer, whoever held it.
            if (!QFileInfo::exists(MarkOf(file)) && Unheld(file)) {
                Cleared(file);
                DeleteTemporaryProject(file);
            }
        } else if (IsCoverStoreName(name)) {
            if (Unheld(file)) {
                Cleared(file);
                QFile::remove(file);
            }
        } else if (name.endsWith(kMarkSuffix)) {
            // Works back from the mark to its project: "{...}.shown" gives "{...}.Qrv". The mark
            // goes only when that name is a temporary project's and no such file exists.
            const QString project = file.chopped(kMarkSuffix.size()) + QStringLiteral(".Qrv");
            if (IsTemporaryProjectName(QFileInfo(project).fileName()) && !QFileInfo::exists(project)) {
                QFile::remove(file);
            }
        }
    }
    for (const QString& name :
         folder.entryList({kRunFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString run = folder.filePath(name);
        // A run's folder is born under the shared lock with its own lock taken: one without it now died
        // before it took it.
        const QString lock = run + QLatin1Char('/') + kLockName;
        if (!QFileInfo::exists(lock) || Unheld(lock)) {
            Cleared(run);
            QDir(run).removeRecursively();
        }
    }
}

TRunFolder::TRunFolder(const QString& AUserDataFolder) {
    const QString folder = TemporaryFolder(AUserDataFolder);
    QDir().mkpath(folder);
    TTemporaryFolderLock born(folder, false);
    // mkdtemp replaces the six X in this buffer with characters that make the name unique, so
    // FPath is read back from it afterwards. The prefix is the one ClearDeadRunLeftovers searches
    // for.
    QByteArray pattern = QFile::encodeName(folder + QLatin1Char('/') + kRunFolderPrefix + QStringLiteral("XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw EInOutError(SysErrorMessage(errno));
    }
    FPath = QFile::decodeName(pattern);
    // O_CLOEXEC keeps a started child program from inheriting the handle; an inherited one would
    // hold the lock after this process had died.
    FLock = ::open(QFile::encodeName(FPath + QLatin1Char('/') + kLockName).constData(),
                   O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (FLock < 0 || ::flock(FLock, LOCK_EX) != 0) {
        // Saved first, because the close and the removal below may change errno before the message
        // is made.
        const int error = errno;
        if (FLock >= 0) {
            ::close(FLock);
        }
        // The destructor does not run when a constructor throws, so the new folder is removed
        // here.
        QDir(FPath).removeRecursively();
        throw EInOutError(SysErrorMessage(error));
    }
}

TRunFolder::~TRunFolder() {
    // The folder goes while the lock is still held, so a clearing process that finds the lock file
    // meanwhile sees a live run.
    QDir(FPath).removeRecursively();
    ::close(FLock);
}

}  // namespace brv
