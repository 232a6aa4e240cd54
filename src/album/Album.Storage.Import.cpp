// The conversion of a project file of version 4 into a project of today, run by LoadFromFile.
//
// Where the converted project lives, so that the old file is never half written and nothing half written
// stays behind:
// - The conversion is written into a store of its own, "<target>.$Import$", while the old file is only
//   read. Only once the new store is complete and committed does it take the old file's name, by a
//   rename that keeps the old file as "<target>.bak" (an older backup removed first). The store stays open
//   on that file; its objects need not be read again.
// - The target is the old file itself, or, when its folder or the file cannot be written (a read-only
//   medium), a file of the same name in the projects folder.
// - A read-only open and a preview change no file: the conversion goes into a temporary store whose file
//   is removed from its folder at once and goes with the store. That file is made in a folder made afresh
//   for it in the temporary folder, which only this user may enter: nothing another user planted in the
//   shared temporary folder is opened or written.
// - A failure or a cancel removes the import store and leaves the store empty; the old file is untouched.
// - The import store is not durable (ObjectStorage.h) while the conversion runs: the file is forced to disk
//   once, whole, before it takes the old file's name, and a temporary one never is.
#include "album/Album.Storage.h"
#include "album/AlbumReaderV4.h"
#include "dunmarro/maindefs.h"
#include "rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace brv {

namespace {

bool CanWriteInPlace(const QString& AFileName) {
    const QFileInfo info(AFileName);
    struct stat st;
    const bool fileWritable =
        ::stat(AFileName.toLocal8Bit().constData(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
    return fileWritable && ::access(info.absolutePath().toLocal8Bit().constData(), W_OK) == 0;
}

// A name for a temporary import store, in AFolder, a folder made afresh (0700) in the temporary folder.
QString TemporaryImportName(std::optional<QTemporaryDir>& AFolder) {
    AFolder.emplace(QDir::tempPath() + QStringLiteral("/brevane-XXXXXX"));
    if (!AFolder->isValid()) {
        throw EFCreateError(
            QStringLiteral("Cannot create folder \"%1\". %2").arg(QDir::tempPath(), AFolder->errorString()));
    }
    return AFolder->filePath(QStringLiteral("Import.$Import$"));
}

}  // namespace

void TCustomAlbumStorage::ImportOldProject(const QString& AFileName, bool AReadOnly) {
    TCancelScope cancel(*this);
    Clear();
    if (OnUpgrade) {
        bool refused = false;
        OnUpgrade(this, refused);
        if (refused) {
            return;
        }
    }
    const bool aside = AReadOnly || FPreview;
    QString target = AFileName;
    if (!aside && !CanWriteInPlace(AFileName)) {
        target = QDir(ProjectsFolder).filePath(QFileInfo(AFileName).fileName());
    }
    std::optional<QTemporaryDir> asideFolder;  // removed, with what is left in it, on return
    const QString importName =
        aside ? TemporaryImportName(asideFolder) : ChangeFileExt(target, QStringLiteral(".$Import$"));
    const auto discard = [&] {
        Clear();
        QFile::remove(importName);
    };
    // Fail-safe reading leaves missing lists nil; a new project makes every list it needs.
    struct TFailSafeOff {
        bool& Flag;
        bool Saved = Flag;
        ~TFailSafeOff() { Flag = Saved; }
    } failSafeOff{FFailSafe};
    FFailSafe = false;
    try {
        QFile::remove(importName);  // what an interrupted conversion left
        FFileVersion = 5;
        // Nothing of the conversion need reach the disk before it is complete: it is thrown away unless it
        // completes, and a temporary one never leaves memory.
        SetDurable(false);
        OpenOrCreate(importName);
        if (aside) {
            ::unlink(importName.toLocal8Bit().constData());
        }
        TAlbum* album = Album();
        // A store writes every block of its first release with a flush of its own; the conversion, which
        // is thrown away unless it completes, starts after an empty first release instead.
        Save(true);
        TAlbumReaderV4 reader;
        reader.AlbumStorage = this;
        reader.Album = album;
        reader.Preview = FPreview;
        reader.OnProgress = [this](void*, int64_t APosition, int64_t ASize) {
            if (OnLoadFromFileProgress) {
                OnLoadFromFileProgress(this, APosition, ASize);
            }
        };
        reader.LoadFromFile(AFileName);
        if (FCanceling) {
            discard();
            FCanceled = true;
            return;
        }
        if (!FPreview) {
            SetSheetFlags(4);
            // Every object of the conversion reaches the disk in one completed release before the file
            // takes the old one's place.
            Save();
        }
        if (!aside) {
            // The whole file on disk at once, before its name replaces the old one.
            SetDurable(true);
            ReplaceFile(target, importName);
            FFileName = target;
        }
        FReadOnly = AReadOnly;
    } catch (...) {
        discard();
        throw;
    }
}

}  // namespace brv
