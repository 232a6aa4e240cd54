#include "catalog/CatalogueDatabase.h"

#include "catalog/EntityManager.h"
#include "catalog/SQLite.h"
#include "dunmarro/maindefs.h"
#include "rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace brv {

namespace {

const QString DatabaseFileName = QStringLiteral("Brevane.db");
const QString UpgradeFileName = QStringLiteral("Brevane.$$$");

[[noreturn]] void RaiseFileError(const QString& AAction, const QString& AFileName, const QString& AReason) {
    throw EOSError(QStringLiteral("%1 %2: %3").arg(AAction, AFileName, AReason));
}

void CopyFileNoOverwrite(const QString& ASource, const QString& ATarget) {
    QFile source(ASource);
    if (!source.copy(ATarget)) {
        RaiseFileError(QStringLiteral("No se pudo copiar"), ASource, source.errorString());
    }
}

void DeleteFileIfExists(const QString& AFileName) {
    const QByteArray name = QFile::encodeName(AFileName);
    if (::unlink(name.constData()) != 0 && errno != ENOENT) {
        RaiseFileError(QStringLiteral("No se pudo borrar"), AFileName, SysErrorMessage(errno));
    }
}

void MoveFile(const QString& ASource, const QString& ATarget) {
    if (::rename(QFile::encodeName(ASource).constData(), QFile::encodeName(ATarget).constData()) != 0) {
        RaiseFileError(QStringLiteral("No se pudo mover"), ASource, SysErrorMessage(errno));
    }
}

// Forces a file's data, or a folder's entries, to the disk.
void SyncPath(const QString& APath, bool AFolder) {
    const int handle =
        ::open(QFile::encodeName(APath).constData(), AFolder ? O_RDONLY | O_DIRECTORY : O_RDWR);
    if (handle < 0) {
        RaiseFileError(QStringLiteral("No se pudo abrir"), APath, SysErrorMessage(errno));
    }
    const int result = AFolder ? ::fsync(handle) : ::fdatasync(handle);
    const int error = errno;
    ::close(handle);
    if (result != 0) {
        RaiseFileError(QStringLiteral("No se pudo escribir"), APath, SysErrorMessage(error));
    }
}

// The working copy's name with the extension ".bak".
QString BackupFileName(const QString& AWorkingCopy) {
    return ChangeFileExt(AWorkingCopy, QStringLiteral(".bak"));
}

// Puts the new working copy in place of the old one, which keeps the ".bak" name. The working copy's name
// always names a complete database: the old copy first gets its second name, then the new one is renamed
// over the first.
void SwapWorkingCopy(const QString& AWorkingCopy, const QString& ANewCopy) {
    const QString backup = BackupFileName(AWorkingCopy);
    DeleteFileIfExists(backup);
    if (::link(QFile::encodeName(AWorkingCopy).constData(), QFile::encodeName(backup).constData()) != 0) {
        // A file system without hard links: a copy serves as well.
        CopyFileNoOverwrite(AWorkingCopy, backup);
    }
    SyncPath(ANewCopy, false);
    MoveFile(ANewCopy, AWorkingCopy);
    SyncPath(QFileInfo(AWorkingCopy).path(), true);
}

// Removes the passwords that an old copy held as plain text from its ".bak"; when that fails, the ".bak"
// goes. Secure deletion and a rebuild of the file leave no trace of the old texts in free pages.
void ScrubBackupPasswords(const QString& AWorkingCopy) {
    const QString backup = BackupFileName(AWorkingCopy);
    try {
        TSQLiteConnection connection(backup);
        if (connection.TableExists(QStringLiteral("Customers"))) {
            connection.Execute(QStringLiteral("PRAGMA secure_delete=ON"));
            connection.Execute(QStringLiteral("UPDATE Customers SET password=NULL"));
            connection.Execute(QStringLiteral("VACUUM"));
        }
    } catch (const Exception&) {
        WriteLogException();
        DeleteFileIfExists(backup);
    }
}

// Why the working copy cannot serve, or an empty text when it passes SQLite's quick check. A file of no
// bytes is an empty database to SQLite, but it is no catalogue. Errors that do not come from the file's
// contents (it is busy, cannot be opened, cannot be read) leave the routine: they are no reason to set the
// working copy aside.
QString WorkingCopyDamage(const QString& AWorkingCopy) {
    if (QFileInfo(AWorkingCopy).size() == 0) {
        return QStringLiteral("el archivo está vacío");
    }
    try {
        TSQLiteConnection connection(AWorkingCopy);
        const auto check = connection.Query(QStringLiteral("PRAGMA quick_check"));
        QStringList problems;
        for (check->First(); !check->Eof(); check->Next()) {
            problems << check->FieldByName(QStringLiteral("quick_check")).AsString();
        }
        return problems == QStringList{QStringLiteral("ok")} ? QString()
                                                             : problems.join(QStringLiteral("; "));
    } catch (const ESQLiteError& e) {
        const int primary = e.Code() & 0xFF;
        if (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) {
            throw;
        }
        return e.Message();
    }
}

// Puts a damaged working copy aside as "Brevane.damaged" (replacing an older one) so that the next open finds
// no working copy and takes a fresh one. Its journal or write-ahead log goes along, and first: SQLite would
// otherwise replay it into the fresh copy.
void SetDamagedCopyAside(const QString& AWorkingCopy, const QString& AReason) {
    const QString aside = ChangeFileExt(AWorkingCopy, QStringLiteral(".damaged"));
    WriteLog(
        QStringLiteral("El catálogo %1 está dañado (%2): se guarda como %3 y se copia de nuevo el catálogo "
                       "instalado")
            .arg(AWorkingCopy, AReason, aside),
        3);
    const QString logs[] = {QStringLiteral("-wal"), QStringLiteral("-journal")};
    for (const QString& suffix : logs) {
        DeleteFileIfExists(aside + suffix);
        if (QFileInfo::exists(AWorkingCopy + suffix)) {
            MoveFile(AWorkingCopy + suffix, aside + suffix);
        }
    }
    DeleteFileIfExists(AWorkingCopy + QStringLiteral("-shm"));
    MoveFile(AWorkingCopy, aside);
    SyncPath(QFileInfo(AWorkingCopy).path(), true);
}

}  // namespace

QString CatalogueFilePath(const QString& AFolder, const QString& AName) {
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    QStringList parts;
    bool refused = AName.isEmpty() || AName.startsWith(QLatin1Char('\\')) ||
                   AName.startsWith(QLatin1Char('/')) || AName.contains(QLatin1Char(':')) ||
                   AName.contains(QChar(0));
    for (const QString& part : AName.split(separators)) {
        if (part == QLatin1String("..")) {
            refused = true;
        } else if (!part.isEmpty() && part != QLatin1String(".")) {
            parts << part;
        }
    }
    if (refused || parts.isEmpty()) {
        const QString message = QStringLiteral("Nombre de archivo no permitido: \"%1\"").arg(AName);
        WriteLog(message, 3);
        throw ECatalogueFileName(message);
    }
    return AFolder + QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

std::unique_ptr<TSQLiteDatabase> OpenWorkingCopy() {
    const QString workingCopy = UserDataFolder + QLatin1Char('/') + DatabaseFileName;
    if (QFileInfo::exists(workingCopy)) {
        const QString damage = WorkingCopyDamage(workingCopy);
        if (!damage.isEmpty()) {
            SetDamagedCopyAside(workingCopy, damage);
        }
    }
    if (!QFileInfo::exists(workingCopy)) {
        CopyFileNoOverwrite(InstallFolder + QLatin1Char('/') + DatabaseFileName, workingCopy);
    }
    auto connection = std::make_unique<TSQLiteDatabase>(workingCopy);
    connection->Open();
    return connection;
}

bool CheckModelVersion(TEntityManager& AManager, TSQLiteDatabase& AConnection) {
    AManager.FModelVersion = 0;
    AManager.FReleaseNumber = 0;
    if (!AConnection.TableExists(QStringLiteral("Params"))) {
        return false;
    }
    const auto params = AConnection.Query(QStringLiteral("SELECT * FROM Params"));
    if (params->HasField(QStringLiteral("Value"))) {
        Assert(params->Locate(QStringLiteral("ID"), 1), QStringLiteral("Params: no row 1"));
        AManager.FModelVersion = params->FieldByName(QStringLiteral("Value")).AsInteger();
        Assert(params->Locate(QStringLiteral("ID"), 2), QStringLiteral("Params: no row 2"));
        AManager.FReleaseNumber = params->FieldByName(QStringLiteral("Value")).AsInteger();
    } else if (!params->IsEmpty()) {
        // The older form: the release number in the column "Version" of the first row, no model version.
        params->First();
        AManager.FReleaseNumber = params->FieldByName(QStringLiteral("Version")).AsInteger();
    }
    return AManager.FModelVersion == RequiredModelVersion && AManager.FReleaseNumber == RequiredReleaseNumber;
}

void UpgradeDatabase(TEntityManager& AManager) {
    TSQLiteDatabase& connection = AManager.Connection();
    if (CheckModelVersion(AManager, connection)) {
        return;
    }
    const QString source = InstallFolder + QLatin1Char('/') + DatabaseFileName;
    const QString target = UserDataFolder + QLatin1Char('/') + UpgradeFileName;
    DeleteFileIfExists(target);
    CopyFileNoOverwrite(source, target);

    auto newConnection = std::make_unique<TSQLiteDatabase>(target);
    newConnection->Open();
    CopyCustomers(AManager, connection, *newConnection);
    CopyFileResources(AManager, connection, *newConnection);
    connection.Close();
    newConnection->Close();

    const QString workingCopy = connection.Database();
    SwapWorkingCopy(workingCopy, target);
    connection.Open();
    newConnection.reset();
    // Model versions 20 and 21 kept the remembered passwords as plain text.
    if (AManager.ModelVersion() == 20 || AManager.ModelVersion() == 21) {
        ScrubBackupPasswords(workingCopy);
    }
}

void CopyCustomers(TEntityManager& AManager, TSQLiteDatabase& AOld, TSQLiteDatabase& ANew) {
    const int modelVersion = AManager.ModelVersion();
    if (modelVersion < 20 || !AOld.TableExists(QStringLiteral("Customers"))) {
        return;
    }
    static const QStringList details = {QStringLiteral("FirstName"),      QStringLiteral("LastName"),
                                        QStringLiteral("AddressLine1"),   QStringLiteral("PostalCode"),
                                        QStringLiteral("City"),           QStringLiteral("StateOrProvince"),
                                        QStringLiteral("TelephoneNumber")};
    const auto customers = AOld.Query(QStringLiteral("SELECT * FROM Customers ORDER BY rowid"));
    TSQLiteTransaction transaction(ANew);
    for (customers->First(); !customers->Eof(); customers->Next()) {
        const int id = customers->FieldByName(QStringLiteral("ID")).AsInteger();
        QStringList columns = {QStringLiteral("username")};
        TSQLParams values = {customers->FieldByName(QStringLiteral("username")).AsString()};
        const TField password = customers->FieldByName(QStringLiteral("password"));
        if (modelVersion >= 22) {
            columns << QStringLiteral("password");
            values << password.Value();
        } else {
            QByteArray protectedPassword;
            if (ProtectString(password.AsString(), protectedPassword)) {
                columns << QStringLiteral("password");
                values << protectedPassword;
            }
        }
        if (modelVersion >= 22) {
            for (const QString& column : details) {
                columns << column;
                values << customers->FieldByName(column).Value();
            }
        }
        const bool exists =
            !ANew.Query(QStringLiteral("SELECT ID FROM Customers WHERE ID=?"), {id})->IsEmpty();
        if (exists) {
            QStringList assignments;
            for (const QString& column : columns) {
                assignments << QuoteIdentifier(column) + QStringLiteral("=?");
            }
            values << id;
            ANew.Execute(
                QStringLiteral("UPDATE Customers SET %1 WHERE ID=?").arg(assignments.join(QLatin1Char(','))),
                values);
        } else {
            QStringList quoted = {QStringLiteral("id")};
            for (const QString& column : columns) {
                quoted << QuoteIdentifier(column);
            }
            values.prepend(id);
            const QString marks = QStringList(quoted.size(), QStringLiteral("?")).join(QLatin1Char(','));
            ANew.Execute(QStringLiteral("INSERT INTO Customers (%1) VALUES (%2)")
                             .arg(quoted.join(QLatin1Char(',')), marks),
                         values);
        }
    }
    transaction.Commit();
}

void CopyFileResources(TEntityManager&, TSQLiteDatabase& AOld, TSQLiteDatabase& ANew) {
    const auto oldFiles =
        AOld.Query(QStringLiteral("SELECT * FROM FileResources WHERE CurrentFileCommit is not NULL"));
    const auto newFiles = ANew.Query(QStringLiteral("SELECT ID, Name FROM FileResources"));
    TSQLiteTransaction transaction(ANew);
    for (oldFiles->First(); !oldFiles->Eof(); oldFiles->Next()) {
        const int64_t commit = oldFiles->FieldByName(QStringLiteral("CurrentFileCommit")).AsLargeInt();
        if (commit <= 0) {
            continue;
        }
        const int id = oldFiles->FieldByName(QStringLiteral("ID")).AsInteger();
        int step = 2;
        QString sourceFileName;
        QString destinationFileName;
        try {
            const QString oldName = oldFiles->FieldByName(QStringLiteral("Name")).AsString();
            sourceFileName = CatalogueFilePath(UserDataFolder, oldName);
            if (newFiles->Locate(QStringLiteral("ID"), id)) {
                step = 3;
                const QString newName = newFiles->FieldByName(QStringLiteral("Name")).AsString();
                destinationFileName = CatalogueFilePath(UserDataFolder, newName);
                if (!oldName.isEmpty() && !newName.isEmpty() && !AnsiSameText(oldName, newName)) {
                    step = 4;
                    if (QFileInfo::exists(destinationFileName)) {
                        step = 5;
                        DeleteFileIfExists(sourceFileName);
                    } else {
                        step = 6;
                        MoveFile(sourceFileName, destinationFileName);
                    }
                } else if (sourceFileName != destinationFileName && QFileInfo::exists(sourceFileName) &&
                           !QFileInfo::exists(destinationFileName)) {
                    // Names that differ in case only name the same resource. This file system tells them
                    // apart, so the file takes the new spelling, where the program will look for it.
                    step = 6;
                    QDir().mkpath(QFileInfo(destinationFileName).path());
                    MoveFile(sourceFileName, destinationFileName);
                }
                step = 7;
                ANew.Execute(QStringLiteral("UPDATE FileResources SET CurrentFileCommit=? WHERE ID=?"),
                             {static_cast<qlonglong>(commit), id});
                step = 9;
            } else {
                step = 8;
                DeleteFileIfExists(sourceFileName);
            }
        } catch (const Exception&) {
            WriteLogException();
            WriteLog(QStringLiteral("Level=%1").arg(step), 4);
            WriteLog(QStringLiteral("ID=%1").arg(id), 4);
            WriteLog(QStringLiteral("srcFileName=") + sourceFileName, 4);
            WriteLog(QStringLiteral("dstFileName=") + destinationFileName, 4);
        }
    }
    transaction.Commit();
}

}  // namespace brv
