/*
 * Brings the program's catalogue data up to date at start: files left in the import folder are
 * checked and moved into place, resources are queued for the installer, active flags and texts are
 * fetched from the service, and fonts are registered. The steps share the global catalogue
 * manager, which must already exist, and the global installer, which import and installation ask
 * for before using it. The service requests log their failures and return, so a bad connection
 * does not stop the start, while import and installation let exceptions reach the caller. Progress
 * texts go through an optional callback.
 */
#include "app/StartUp.Refresh.h"

#include "catalog/CatalogueDatabase.h"
#include "catalog/Entities.h"
#include "catalog/EntityManager.h"
#include "catalog/Installer.h"
#include "catalog/Products.LocalProductCodes.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/HTTPUtils.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Exceptions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace brv {

// A variable, so that the installation step can be replaced. The default reads ResourceInstaller
// when called, not when assigned, so the installer must exist by then; CreateComponents sees to
// that.
std::function<bool()> InstallComponents = [] { return ResourceInstaller->Install(); };

namespace {

void Show(const TShowText& AShow, const QString& AText) {
    if (AShow) {
        AShow(AText);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Import

QByteArray FileDigest(const QString& AFileName, int64_t& ASize) {
    // SHA-256 of the file's content, read through the open file rather than loaded whole by the
    // caller. ASize is set only on success.
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EFOpenError(QStringLiteral("No se puede abrir el archivo \"%1\". %2").arg(AFileName, file.errorString()));
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        throw EReadError(QStringLiteral("Error al leer el archivo \"%1\"").arg(AFileName));
    }
    ASize = file.size();
    return hash.result();
}

// A file that is already gone (ENOENT) counts as deleted; any other failure raises and ends the
// import.
void DeleteImportFile(const QString& AFileName) {
    if (::unlink(QFile::encodeName(AFileName).constData()) != 0 && errno != ENOENT) {
        RaiseLastOSError(errno);
    }
}

// ARelativeName: backslash-separated, relative to the import folder.
void ImportFile(const QString& AImportFolder, const QString& ARelativeName) {
    // The name keeps its backslashes for the catalogue lookup and gets slashes only for the disk:
    // "Fonts\A.ttf" is looked up as it is and read from "Fonts/A.ttf" under the import folder.
    const QString fileName = AImportFolder + QLatin1Char('/') + QString(ARelativeName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    IFileResource* found = nullptr;
    ResourceInstaller->Locate(ARelativeName, found);
    auto* resource = dynamic_cast<TFileResource*>(found);
    // The cast gives null both for a name the catalogue lacks and for a resource of another class.
    // Such a file, or one whose resource has content commit 0, is deleted rather than kept for the
    // next start.
    if (resource == nullptr || resource->ContentFileCommit() == 0) {
        DeleteImportFile(fileName);
        return;
    }
    int64_t size = 0;
    const QByteArray digest = FileDigest(fileName, size);
    // Size and digest must both match the catalogue. A SHA-256 digest has 32 bytes, so a resource
    // without a full hash cannot vouch for a file, which is then deleted.
    if (resource->FileSize() != size || resource->Hash().size() != 32 || resource->Hash() != digest) {
        DeleteImportFile(fileName);
        return;
    }
    const QString target = resource->FileName();  // refuses a name that would leave the data folder
    // rename() does not create folders, so the target's folder has to exist first.
    QDir().mkpath(QFileInfo(target).path());
    // rename() replaces an older copy in one step: there is no moment without a complete file.
    if (::rename(QFile::encodeName(fileName).constData(), QFile::encodeName(target).constData()) != 0) {
        RaiseLastOSError(errno);
    }
    // Recorded only after the rename: if the program stops in between, the catalogue still shows
    // the old commit instead of claiming a file that is not in place.
    resource->SetCurrentFileCommit(resource->ContentFileCommit());
    CatalogueManager->Update(resource);
    WriteLogFmt(QStringLiteral("Imported %s"), {ARelativeName}, 0);
}

// Walks one folder depth first: its files, then its subfolders, then the folder itself. ASubFolder
// is empty at the top and backslash-separated below it. An exception from a file ends the whole
// walk, and what was not reached stays for another run.
void ImportFolder(const QString& AImportFolder, const QString& ASubFolder) {
    const QString folder =
        ASubFolder.isEmpty() ? AImportFolder
                             : AImportFolder + QLatin1Char('/') + QString(ASubFolder).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The names are collected and the directory closed before anything is imported, because
    // importing moves and deletes the entries being listed.
    QStringList files;
    QStringList folders;
    {
        DIR* dir = ::opendir(QFile::encodeName(folder).constData());
        if (dir == nullptr) {
            RaiseLastOSError(errno);
        }
        while (const dirent* entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (name == QLatin1String(".") || name == QLatin1String("..")) {
                continue;
            }
            // lstat: a link is judged as itself, never by what it points to.
            struct stat info {};
            if (::lstat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &info) != 0) {
                // An entry that cannot be examined is passed over; if it is still there at the
                // end, its folder is not empty and stays too.
                continue;
            }
            if (S_ISREG(info.st_mode)) {
                files.append(name);
            } else if (S_ISDIR(info.st_mode)) {
                folders.append(name);
            } else {
                WriteLogFmt(QStringLiteral("ImportFolder: %s is not a file or folder and stays"),
                            {folder + QLatin1Char('/') + name}, 2);
            }
        }
        ::closedir(dir);
    }
    // Builds the form the catalogue lookup takes: "A.ttf" in "Fonts" becomes "Fonts\A.ttf", and at
    // the top the name stays bare.
    const auto relative = [&](const QString& AName) {
        return ASubFolder.isEmpty() ? AName : ASubFolder + QLatin1Char('\\') + AName;
    };
    for (const QString& name : files) {
        ImportFile(AImportFolder, relative(name));
    }
    for (const QString& name : folders) {
        ImportFolder(AImportFolder, relative(name));
    }
    // Removes the folder only when it is empty.
    ::rmdir(QFile::encodeName(folder).constData());
}

// ---------------------------------------------------------------------------------------------------------
// The product service

bool RefreshAllowed(int AFlag) {
    // The connection is checked last, only when the flag is set and a service address is known.
    // The flags asked for here, 2 and 4, lie in the low four bits that ApplyDealerData keeps, so a
    // change of shop does not alter them.
    return (ServiceFlags & AFlag) != 0 && !URLRestService.isEmpty() && CheckOnline();
}

// The active flags of one entity class from an answer [{"ID": n, "Active": b}, ...]. The first object that is
// not exactly "ID" then "Active" ends the reading with a failed assertion; the objects before it count.
template <class TEntity>
void ApplyActiveFlags(const QByteArray& AAnswer) {
    // ordered_json keeps the members as the answer has them. The plain json type sorts keys, which
    // would put "Active" before "ID" and fail the checks below.
    const auto list = nlohmann::ordered_json::parse(AAnswer.constData(), AAnswer.constData() + AAnswer.size());
    AssertInput(list.is_array(), QStringLiteral("The answer is not a list"));
    for (const auto& item : list) {
        // An item that is not an object ends the reading quietly, without the assertion that a
        // wrong member causes.
        if (!item.is_object()) {
            break;
        }
        auto member = item.begin();
        AssertInput(member != item.end() && member.key() == "ID" && member->is_number_integer(),
                    QStringLiteral("\"ID\" expected"));
        const int id = member->get<int>();
        ++member;
        AssertInput(member != item.end() && member.key() == "Active" && member->is_boolean(),
                    QStringLiteral("\"Active\" expected"));
        // An ID the local catalogue does not have is skipped. Members after "Active" are not
        // looked at.
        if (auto* entity = CatalogueManager->Find<TEntity>(id)) {
            entity->SetActive(member->get<bool>());
        }
    }
}

// The longest answers the refresh takes: a list of IDs with their flags, and the string table.
constexpr int64_t MaxActiveFlagsAnswer = 4 << 20;
// 8 << 20 is 8,388,608 bytes, twice the limit for a list of flags.
constexpr int64_t MaxStringsAnswer = 8 << 20;

// AName is at once the last part of the service address and the name in the log and the dump, so
// it must be spelled as the service expects. Nothing is thrown to the caller: refused, failed or
// malformed answers leave the remaining flags as they were.
template <class TEntity>
void RequestActiveFlags(const TShowText& AShow, const char* AName) {
    const QString name = QLatin1String(AName);
    WriteLog(QStringLiteral("TStartUpFrm.Request%1()").arg(name), 0);
    try {
        if (!RefreshAllowed(2)) {
            return;
        }
        Show(AShow, QStringLiteral("Request ") + name);
        TBytesStream answer;
        const int status = HTTPGet(URLRestService + QLatin1Char('/') + name, answer, MaxActiveFlagsAnswer);
        // Dumped before the status is tested, so that the body of an error answer is kept too.
        WriteDebugDump(QStringLiteral("%1(RES=%2).json").arg(name).arg(status), answer.Bytes());
        if (status != 200) {
            return;
        }
        ApplyActiveFlags<TEntity>(answer.Bytes());
    } catch (...) {
        WriteLogException();
    }
}

}  // namespace

void ImportFiles(const TShowText& AShow) {
    WriteLog(QStringLiteral("TStartUpFrm.ImportFiles()"), 0);
    const QString folder = UserDataFolder + QStringLiteral("/Import");
    struct stat info {};
    // With lstat a link named Import is not followed. No folder simply means there is nothing to
    // import.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return;
    }
    Show(AShow, QStringLiteral("Importando ficheros"));
    CreateResourceInstaller();
    ImportFolder(folder, QString());
}

bool CreateComponents(const TShowText& AShow) {
    Show(AShow, GetResourceString(5632));
    CreateResourceInstaller();
    // The installer may be left from ImportFiles, which creates it without starting it, or be
    // running already; it is started only once.
    if (!ResourceInstaller->Started()) {
        ResourceInstaller->Start();
    }
    const auto add = [](const QString& AFilter, int ALevel, bool AFonts = false) {
        for (TFileResource* resource : CatalogueManager->List<TFileResource>(AFilter)) {
            if (AFonts) {
                if (!resource->InstallNeeded()) {
                    continue;
                }
                try {
                    // A font about to be replaced is first withdrawn from the program, so that the
                    // old file is not in use when the new one arrives. Fonts that need no
                    // installation are left registered and are not queued.
                    RemovePrivateFont(resource->FileName());
                } catch (const ECatalogueFileName&) {
                    continue;  // refused and logged: the installer passes it over too
                }
            }
            ResourceInstaller->Add(resource, ALevel);
        }
    };
    // Only the pages in the user's language are queued: with the folder code "es" the filter reads
    // Name like 'Assistant\es\%.html'.
    add(QStringLiteral("Name like 'Assistant\\%1\\%.html'").arg(GetLanguageFolderCode(UserLanguage)), -1);
    add(QStringLiteral("Name like 'images\\%'"), -1);
    add(QStringLiteral("Name like 'Fonts\\%'"), 0, true);
    // With whole numbers, dividing by 16777216 (2 to the 24th) leaves the part above the low 24
    // bits: 16777221 gives 1 and is taken, 33554432 gives 2 and is not. DISTINCT lists a file
    // shared by several entities once.
    add(QStringLiteral("ID in (SELECT DISTINCT FileResource FROM EntitiesImages WHERE Entity / 16777216 = 1)"), -1);
    add(QStringLiteral("Name like 'Colors\\%'"), -1);
    add(QStringLiteral("Name like 'RelatedProducts\\%'"), -1);
    add(QStringLiteral("Name like 'ProductMasks\\Covers\\%'"), -1);
    return InstallComponents();
}

void RequestProducts(const TShowText& AShow) {
    RequestActiveFlags<TProduct>(AShow, "Products");
}

// The template argument decides where the IDs are looked up, so a number in this list cannot
// switch a product that has the same ID.
void RequestLocalProductCodes(const TShowText& AShow) {
    RequestActiveFlags<TLocalProductCode>(AShow, "LocalProductCodes");
}

void RequestResourceStrings(const TShowText& AShow) {
    WriteLog(QStringLiteral("TStartUpFrm.RequestResourceStrings()"), 0);
    try {
        if (!RefreshAllowed(4)) {
            return;
        }
        Show(AShow, QStringLiteral("RequestResourceStrings()"));
        TStringList request;
        request.Add(QStringLiteral("Version=1"));
        request.Add(QStringLiteral("DealerNumber=%1").arg(DealerNumber));
        TBytesStream answer;
        const int status =
            HTTPPost(URLRestService + QStringLiteral("/ResourceStrings"), request, answer, MaxStringsAnswer);
        // The request goes into the dump through RedactedForm, not as it was sent.
        WriteDebugDump(QStringLiteral("ResourceStrings(REQ).xml"), RedactedForm(request).toUtf8());
        WriteDebugDump(QStringLiteral("ResourceStrings(RES=%1).xml").arg(status), answer.Bytes());
        if (status != 200) {
            return;  // the texts of the last good answer stay
        }
        const QByteArray bytes = answer.Bytes();
        pugi::xml_document document;
        // The parsed document is not used further: parsing only proves that the answer is
        // well-formed before it may replace the cached file. The bytes are then stored as
        // received.
        const pugi::xml_parse_result parsed = document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
        if (!parsed) {
            throw EReadError(QStringLiteral("ResourceStrings: %1").arg(QString::fromUtf8(parsed.description())));
        }
        // Written beside the cached file and renamed over it, so that a failed write keeps the old texts.
        const QString target = UserDataFolder + QStringLiteral("/Cache/Strings.xml");
        const QString temporary = target + QStringLiteral(".$$$");
        QDir().mkpath(QFileInfo(target).path());
        {
            QFile file(temporary);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
                !file.flush()) {
                QFile::remove(temporary);
                throw EFCreateError(QStringLiteral("No se puede crear el archivo \"%1\". %2").arg(temporary, file.errorString()));
            }
            ::fdatasync(file.handle());
        }
        // The block above has closed the temporary file and asked for its data to be written to
        // disk, so the cached name is not switched to a file still being written.
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
            const int error = errno;
            QFile::remove(temporary);
            RaiseLastOSError(error);
        }
        // Reached only with the new file in place; each earlier failure leaves both the cached
        // file and the loaded texts alone.
        LoadCachedResourceStrings();
    } catch (...) {
        WriteLogException();
    }
}

void RegisterCatalogFonts(const TShowText& AShow) {
    Show(AShow, QStringLiteral("Cargando fuentes"));
    for (TFileResource* resource : CatalogueManager->List<TFileResource>(QStringLiteral("Name like 'Fonts\\%'"))) {
        // The reverse of the test in CreateComponents: a font still waiting for installation is
        // not registered from a missing or outdated file.
        if (resource->InstallNeeded()) {
            continue;
        }
        QString fileName;
        try {
            fileName = resource->FileName();
        } catch (const ECatalogueFileName&) {
            continue;  // a name that would leave the data folders: refused and logged
        }
        // Only the bare file name is compared: "Fonts\A.ttf" is passed over when FontsFolder
        // already holds an "A.ttf", whatever its content.
        if (!QFileInfo::exists(FontsFolder + QLatin1Char('/') + QFileInfo(fileName).fileName())) {
            AddPrivateFont(fileName);
        }
    }
}

}  // namespace brv
