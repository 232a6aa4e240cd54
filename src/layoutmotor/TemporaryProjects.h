// The "tmp" folder of the user data folder, where new projects are born: the wizard's and the layout
// motors' temporary projects ("<GUID>.Qrv"), the scratch store of the wizard's cover page
// ("Cover-<uuid>.Qrv") and the folders of the wizard's runs ("wizard-XXXXXX") with what a run makes for
// itself (the templates of products without one).
//
// A process that dies leaves what it made there, and the next start clears it, except a temporary project
// that a window showed: that is the customer's work, marked so when the window takes it ("<GUID>.shown"
// beside it), kept and offered again. What is alive is told by locks, not by the program's single
// instance (which holds only among copies of one program file): an open project holds its file's lock, a
// run its folder's ".lock", and the "tmp" folder's own ".lock" is held shared while a file is being born and
// exclusively while leftovers are cleared.
#pragma once

#include <QString>
#include <QStringList>

namespace brv {

// The "tmp" folder of AUserDataFolder.
QString TemporaryFolder(const QString& AUserDataFolder);

// The lock of a "tmp" folder: shared while a file is being born in it, exclusive while leftovers are
// cleared. Held by the lock file's handle, so a killed process lets it go.
class TTemporaryFolderLock {
public:
    TTemporaryFolderLock(const QString& AFolder, bool AExclusive);
    ~TTemporaryFolderLock();
    TTemporaryFolderLock(const TTemporaryFolderLock&) = delete;
    TTemporaryFolderLock& operator=(const TTemporaryFolderLock&) = delete;

private:
    int FHandle;
};

// Marks the temporary project AFileName as shown by a window, for good before it returns (the folder is
// synced). Nothing happens for any other file, or when the mark is there already. A mark that cannot be
// written is logged: the project then counts as never shown, as before.
void MarkProjectShown(const QString& AFileName);
// Deletes the temporary project AFileName, its ".bak" and then its mark.
void DeleteTemporaryProject(const QString& AFileName);
// The temporary projects of AUserDataFolder that a window showed and no live process holds, the last
// changed first.
QStringList ShownProjectsLeft(const QString& AUserDataFolder);

// Clears what dead processes left in the "tmp" folder of AUserDataFolder: their temporary projects that no
// window showed, their cover stores, their runs' folders, and the marks of projects that are gone. A file
// that is being born meanwhile is waited for, so it is never taken for a leftover.
void ClearDeadRunLeftovers(const QString& AUserDataFolder);

// A folder of one wizard run's own in the "tmp" folder, made afresh (0700) and locked for the run's life;
// it goes, with everything in it, when the object does, or at the next start when the process died.
class TRunFolder {
public:
    // Raises EInOutError with the system's message when the folder cannot be made.
    explicit TRunFolder(const QString& AUserDataFolder);
    ~TRunFolder();
    TRunFolder(const TRunFolder&) = delete;
    TRunFolder& operator=(const TRunFolder&) = delete;

    const QString& Path() const { return FPath; }

private:
    QString FPath;
    int FLock = -1;
};

}  // namespace brv
