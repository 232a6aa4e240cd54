/*
 * Holds the program's shared state and the routines that set it up: folders, settings, run log,
 * service addresses and fonts, with helpers for protected texts, angles and colours.
 * MainDefsInitialization drives the start: it opens the run log, which also shuts out a second
 * copy, fills the globals with defaults, overlays the stored settings, applies command-line
 * switches and derives the service addresses. Settings pass between the globals and two TRegistry
 * files through TMainDefs, the user's file taking precedence over the system's. The steps build on
 * one another, so their order matters.
 */
#include "dunmarro/maindefs.h"

#include "rtl/SysUtils.h"

#include "rtl/Format.h"

#include "rtl/DateUtils.h"

#include "BrevaneVersion.h"
#include "dunmarro/OnlineState.h"
#include "dunmarro/ProtectKeys.h"
#include "dunmarro/Registry.h"
#include "platform/desktop/Desktop.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <QRegularExpression>

#include <sodium.h>

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <exception>
#include <map>
#include <mutex>
#include <type_traits>
#include <typeinfo>
#include <variant>

namespace brv {

QString UserDataFolder;
QString InstallFolder;
QString AppTitle;
QString DesktopFolder;
QString DocumentsFolder;
QString PicturesFolder;
QString ProjectsFolder;
QString FontsFolder;
std::unique_ptr<THandleStream> LogStream;
TEntityManager* CatalogueManager = nullptr;
QStringList RecentFiles;
QString WebSessionID;
std::unique_ptr<TMemoryStream> CustomerDataStream;
TFontDef DefaultFont;
TFontDef TextFont;
TFormatSettings AppFormatSettings;
std::unique_ptr<TMainDefs> MainDefs;

QString URLDealerGroup;
QString URLUserLogin;
QString URLRegisterUser;
QString URLForgotPassword;
QString URLCustomerData;
QString URLCountry;
QString URLPriceShipping;
QString URLRequestEnvelopeNumber;
QString URLReleaseEnvelopeNumber;
QString URLVersion;
QString URLVideoTutorials;
QString URLWebSiteLogin;
QString URLDealerData;
QString URLRepository;
QString URLRestService;
QString UpdatePublicKey;

QString LastImagesPath;
bool ShowMenu = true;
int UserLanguage = 3082;
TMessageBoxFlags MessageBoxFlags = 0xFFFFFFFF;
int CustomerFlags = 3;
QString CurrentProject;
bool HideAdvancedOptions = true;
bool EnableCover0 = false;
int RequestImageEnhancement = 3;
bool QueryInstall = false;
int ToolsPanelSide = 0;

// From here to EditMode nothing appears in StoredSettings: Defaults assigns these values at start,
// and Load and SaveUserData leave them alone.
int DealerNumber = 99;
QString DealerName;
QString BMSHost;
int BMSPort = 443;
int MachineNumber = 1099;
int MachineType = 50;
QString MachineName;
QString PriceCurrency = QStringLiteral("EUR");
float TaxRate = 21.0f;
QString TaxDescription;
bool TaxIncludedFlag = false;
int ServiceFlags = 0xFA;
int RenderResampleFilter = 5;
bool RenderRollWork = false;
bool ColorManagement = true;
int ColorIntent = 1;
int ColorFlags = 10;
int EditMode = 0;

std::atomic<int> DebugLevel{1};

namespace {

// ---------------------------------------------------------------------------------------------------------
// Helpers

QString ProgramFileName() {
    // Follows the kernel's link to the running binary, so a start through a symbolic link still
    // yields the real file, from whose folder the install folder is derived.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// The language id of the user's locale, for the languages the program distinguishes; Spanish otherwise.
int UserDefaultLanguageID() {
    switch (QLocale::system().language()) {
        case QLocale::German:
            return 1031;
        case QLocale::Dutch:
            return 1043;
        case QLocale::English:
            return 1033;
        case QLocale::French:
            return 1036;
        case QLocale::Portuguese:
            return 2070;
        case QLocale::Catalan:
            return 1027;
        default:
            return 3082;
    }
}

// The low ten bits hold the language without its region: 1031 gives 7, 2070 gives 22 and 3082
// gives 10.
int PrimaryLanguage(int languageID) {
    return languageID & 0x3FF;
}

// The user's locale for dates and numbers: the system's, Spanish (Spain) where the system names none (C,
// POSIX).
QLocale UserLocale() {
    const QLocale system = QLocale::system();
    return system.language() == QLocale::C ? QLocale(QLocale::Spanish, QLocale::Spain) : system;
}

// The local date and time as the run time's date-time-to-text conversion gives it, in the process-wide
// format settings.
QString LogDateTimeText() {
    return DateTimeToStr(Now());
}

}  // namespace

// -------------------------------------------------------------------------------------------------------------
// The run log

namespace {

// The run log's file: owns the descriptor and with it the lock that keeps a second copy out.
class TLogStream final : public THandleStream {
public:
    explicit TLogStream(int handle) : THandleStream(handle) {}
    ~TLogStream() override { ::close(FHandle); }
    TLogStream(const TLogStream&) = delete;
    TLogStream& operator=(const TLogStream&) = delete;
};

std::mutex LogLock;  // serialises writes to LogStream and its replacement
// Lets WriteLog skip the formatting work without taking LogLock; LogStream itself is tested again
// under the lock.
std::atomic<bool> LogOpen{false};
std::atomic<void (*)(const QString&)> LogViewerSink{nullptr};

}  // namespace

// Gives the readable class name, such as "ERegistryException" for brv::ERegistryException. When
// demangling fails, the raw type name is returned.
QString ExceptionClassName(const std::exception& e) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled != nullptr ? demangled : typeid(e).name());
    std::free(demangled);
    if (name.startsWith(QLatin1String("brv::"))) {
        name.remove(0, 5);
    }
    return name;
}

// Opens fileName as the run log, empties it and keeps an exclusive lock on it while the stream
// lives. A log opened earlier is closed first and is not restored when a later step throws.
void CreateRunLog(const QString& fileName) {
    std::lock_guard lock(LogLock);
    // A log of this process on the same file would hold the lock against the new one.
    LogOpen = false;
    LogStream.reset();
    const QByteArray path = QFile::encodeName(fileName);
    // O_APPEND puts each write at the current end of the file; O_CLOEXEC keeps started programs
    // from inheriting the descriptor, and with it the lock.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        throw ERunLogError(
            QStringLiteral("No se puede crear el registro \"%1\": %2").arg(fileName, SysErrorMessage(error)));
    }
    // Lock first, then empty: a second copy must not truncate the running copy's log.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            throw EApplicationInUse(QStringLiteral("La aplicacion ya esta en uso"));
        }
        throw ERunLogError(QStringLiteral("No se puede bloquear el registro \"%1\": %2")
                               .arg(fileName, SysErrorMessage(error)));
    }
    if (::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        throw ERunLogError(QStringLiteral("No se puede vaciar el registro \"%1\": %2")
                               .arg(fileName, SysErrorMessage(error)));
    }
    LogStream = std::make_unique<TLogStream>(fd);
    LogOpen = true;
}

// Builds one line of thread id, time and text, separated by tabs, hands it to the viewer sink and
// then writes it under LogLock. The sink runs outside the lock, so a slow one does not hold up the
// writes of other threads.
void WriteLog(const QString& text, int level) {
    if (level < DebugLevel.load() || !LogOpen.load()) {
        return;
    }
    // The id is padded to eight hexadecimal digits, 2748 becoming 00000ABC. toUpper comes before
    // the time and the text are filled in, so these keep their case.
    QString line = QStringLiteral("%1\t%2\t%3\t")
                       .arg(static_cast<uint32_t>(::gettid()), 8, 16, QLatin1Char('0'))
                       .toUpper()
                       .arg(LogDateTimeText(), text);
    if (auto sink = LogViewerSink.load()) {
        sink(line);
    }
    line += QLatin1String("\r\n");
    const QByteArray bytes = line.toUtf8();
    std::lock_guard lock(LogLock);
    // CreateRunLog may have closed the stream since the test of LogOpen above.
    if (!LogStream) {
        return;
    }
    try {
        const char* data = bytes.constData();
        int64_t left = bytes.size();
        // Write may take fewer bytes than asked for, so the rest is offered again; a result of 0
        // or less ends the attempt.
        while (left > 0) {
            const int64_t written = LogStream->Write(data, left);
            if (written <= 0) {
                break;
            }
            data += written;
            left -= written;
        }
    } catch (const Exception&) {
        // A line that cannot be written (a full disk) is lost; the caller goes on.
    }
}

void WriteLogFmt(const QString& format, TFormatArgs args, int level) {
    WriteLog(Format(format, args), level);
}

void WriteLogException() {
    WriteLogException(std::current_exception());
}

// Logs an exception at level 3, rethrowing it to recover its type. Null is ignored, which covers a
// call with no exception in progress, and so is an object not derived from std::exception.
void WriteLogException(const std::exception_ptr& AError) {
    if (!AError) {
        return;
    }
    try {
        std::rethrow_exception(AError);
    } catch (const std::exception& e) {
        const auto* own = dynamic_cast<const Exception*>(&e);
        QString message = own != nullptr ? own->Message() : QString::fromUtf8(e.what());
        if (!message.endsWith(QLatin1Char('.'))) {
            message += QLatin1Char('.');
        }
        const QString text =
            QStringLiteral("Exception %1 in module %2.\n%3")
                .arg(ExceptionClassName(e), QFileInfo(ProgramFileName()).fileName(), message);
        WriteLog(text.left(1024), 3);
    } catch (...) {
    }
}

void SetLogViewerSink(void (*sink)(const QString& line)) {
    LogViewerSink.store(sink);
}

// -------------------------------------------------------------------------------------------------------------
// Switches

bool ReadSwitch(const QStringList& arguments, const QString& name, int& value) {
    const auto isSwitch = [](const QString& argument) {
        return argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1Char('/'));
    };
    // Starts at 1 to skip the program name. The first argument that matches decides; later ones of
    // the same name are not looked at.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The name is matched as a case-sensitive prefix, so "-DebugLevel0", "-DebugLevel:0",
        // "-DebugLevel=0" and "-DebugLevel 0" all yield 0.
        if (!isSwitch(argument) || !QStringView(argument).mid(1).startsWith(name)) {
            continue;
        }
        QString text;
        if (argument.size() == name.size() + 1) {
            // A following argument that begins with "-" counts as another switch, so a negative
            // value has to be attached, as in "-EditMode=-1".
            if (i + 1 < arguments.size() && !isSwitch(arguments[i + 1])) {
                text = arguments[i + 1];
            }
        } else {
            text = argument.mid(name.size() + 1);
            if (text.startsWith(QLatin1Char(':'))) {
                text.remove(0, 1);
            }
        }
        if (text.startsWith(QLatin1Char('='))) {
            text.remove(0, 1);
        }
        if (!TryStrToInt(text, value)) {
            WriteLog(QStringLiteral("Param %1: '%2' is not a valid integer value").arg(name, text), 3);
            return false;
        }
        return true;
    }
    return false;
}

// -------------------------------------------------------------------------------------------------------------
// Settings

TMainDefs::TMainDefs()
    : FHKEY_CURRENT_USER(std::make_unique<TRegistry>(UserFileName(), false)),
      FHKEY_LOCAL_MACHINE(std::make_unique<TRegistry>(SystemFileName(), true)) {
    // Done before Load, so that a value kept as EnableCoverType0 is found under the name that
    // StoredSettings uses.
    RenameUserValue(QStringLiteral("EnableCoverType0"), QStringLiteral("EnableCover0"));
}

TMainDefs::~TMainDefs() = default;

QString TMainDefs::UserFileName() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1String("/Dunmarro/Brevane.conf");
}

// Takes the first non-empty entry of XDG_CONFIG_DIRS and no later one; with the variable unset,
// splitting gives a single empty entry and /etc/xdg remains.
QString TMainDefs::SystemFileName() {
    QString folder = QStringLiteral("/etc/xdg");
    for (const QString& entry : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'))) {
        if (!entry.isEmpty()) {
            folder = entry;
            break;
        }
    }
    return folder + QLatin1String("/Dunmarro/Brevane.conf");
}

// Resets the globals to their start values. PicturesFolder must be set before, and both registry
// objects must exist, because ServiceHosts reads the BMS host and port through them.
void TMainDefs::Defaults() {
    LastImagesPath = PicturesFolder;
    ShowMenu = true;
    UserLanguage = UserDefaultLanguageID();
    MessageBoxFlags = 0xFFFFFFFF;
    CustomerFlags = 3;
    CurrentProject.clear();
    HideAdvancedOptions = true;
    EnableCover0 = false;
    RequestImageEnhancement = 3;
    QueryInstall = false;
    ToolsPanelSide = 0;
    RecentFiles.clear();

    const TServiceHosts hosts = ServiceHosts();
    DealerNumber = 99;
    DealerName = QStringLiteral("Quorvel");
    BMSHost = hosts.BMSHost;
    BMSPort = hosts.BMSPort;
    MachineNumber = 1099;
    MachineType = 50;
    MachineName = QStringLiteral("Quorvel");
    PriceCurrency = QStringLiteral("EUR");
    TaxRate = 21.0f;
    TaxDescription = QStringLiteral("IVA");
    TaxIncludedFlag = false;
    ServiceFlags = 0xFA;
    RenderResampleFilter = 5;
    RenderRollWork = false;
    ColorManagement = true;
    ColorIntent = 1;
    ColorFlags = 10;
    DefaultFont = TFontDef();
    EditMode = 0;
    DebugLevel = 1;
}

namespace {

// The stored settings, in the order in which they are read and written. MessageBoxFlags is four binary bytes.
using TSettingVariable = std::variant<QString*, bool*, int*, TMessageBoxFlags*>;
// The names are the keys in the settings file, so renaming one orphans the stored value unless
// RenameUserValue moves it. The variable's type selects the Get and Put pair in
// TransferStoredSettings.
const std::pair<const char*, TSettingVariable> StoredSettings[] = {
    {"LastImagesPath", &LastImagesPath},
    {"ShowMenu", &ShowMenu},
    {"UserLanguage", &UserLanguage},
    {"MessageBoxFlags", &MessageBoxFlags},
    {"CustomerFlags", &CustomerFlags},
    {"CurrentProject", &CurrentProject},
    {"HideAdvancedOptions", &HideAdvancedOptions},
    {"EnableCover0", &EnableCover0},
    {"RequestImageEnhancement", &RequestImageEnhancement},
    {"QueryInstall", &QueryInstall},
    {"ToolsPanelSide", &ToolsPanelSide},
};

}  // namespace

// Overlays the stored settings on the values from Defaults, which must have run: a key missing
// from both files leaves its variable unchanged.
void TMainDefs::Load() {
    const QString projects = InstallFolder + QLatin1String("/Projects");
    if (!InstallFolder.isEmpty() && QFileInfo(projects).isDir()) {
        ProjectsFolder = projects;
    }
    TransferStoredSettings(false);
    // One trailing slash is removed, "/data/photos/" becoming "/data/photos", while the root "/"
    // is kept.
    if (LastImagesPath.size() > 1 && LastImagesPath.endsWith(QLatin1Char('/'))) {
        LastImagesPath.chop(1);
    }
    // A value with bit 31 clear was saved in the opposite sense; the boxes of bits 1-5 and 8 show at every
    // start.
    if ((MessageBoxFlags & 0x80000000u) == 0) {
        // A stored 0x00000001 becomes 0xFFFFFFFE. The inversion sets bit 31, so the value is not
        // inverted again at the next start if it is saved with that bit.
        MessageBoxFlags = ~MessageBoxFlags;
    }
    MessageBoxFlags |= 0x13E;
    LoadRecentFileList();
}

void TMainDefs::SaveUserData() {
    TransferStoredSettings(true);
    SaveRecentFileList();
    FHKEY_CURRENT_USER->Flush();
}

// One table drives both directions, so a setting added to StoredSettings is loaded and saved
// without further code. Names are relative to the main key, so no subkey may be open here.
void TMainDefs::TransferStoredSettings(bool save) {
    for (const auto& [name, variable] : StoredSettings) {
        const QString key = QLatin1String(name);
        std::visit(
            [&](auto* value) {
                using T = std::remove_pointer_t<decltype(value)>;
                if constexpr (std::is_same_v<T, QString>) {
                    save ? PutString(key, *value) : GetString(key, *value);
                } else if constexpr (std::is_same_v<T, bool>) {
                    save ? PutBool(key, *value) : GetBool(key, *value);
                } else if constexpr (std::is_same_v<T, int>) {
                    save ? PutInteger(key, *value) : GetInteger(key, *value);
                } else {
                    save ? PutBinary(key, *value) : GetBinary(key, *value);
                }
            },
            variable);
    }
}

namespace {

constexpr int RecentFileCount = 10;
const QString RecentFileListKey = QStringLiteral("RecentFileList");

QString RecentFileValue(int n) {
    return QStringLiteral("file%1").arg(n);
}

}  // namespace

// Reads file1 to file10 from the user's file alone. Gaps close up: with file1 and file3 stored the
// list has two entries, and the next save writes them as file1 and file2 and deletes file3.
void TMainDefs::LoadRecentFileList() {
    RecentFiles.clear();
    FHKEY_CURRENT_USER->OpenKey(RecentFileListKey);
    for (int n = 1; n <= RecentFileCount; ++n) {
        const QString name = RecentFileValue(n);
        if (!FHKEY_CURRENT_USER->ValueExists(name)) {
            continue;
        }
        // Caught per entry, so one unreadable value costs that entry alone and the loop still
        // reaches the OpenKey that restores the main key.
        try {
            RecentFiles.append(FHKEY_CURRENT_USER->ReadString(name));
        } catch (const ERegistryException&) {
            WriteLogException();
        }
    }
    FHKEY_CURRENT_USER->OpenKey(QString());
}

void TMainDefs::SaveRecentFileList() {
    FHKEY_CURRENT_USER->OpenKey(RecentFileListKey);
    try {
        for (int n = 1; n <= RecentFileCount; ++n) {
            // Entries beyond the list are deleted, so that files taken off the list do not come back.
            if (n <= RecentFiles.size()) {
                FHKEY_CURRENT_USER->WriteString(RecentFileValue(n), RecentFiles[n - 1]);
            } else {
                FHKEY_CURRENT_USER->DeleteValue(RecentFileValue(n));
            }
        }
    } catch (...) {
        // The main key is restored before the exception goes on; otherwise later settings would be
        // read and written inside RecentFileList.
        FHKEY_CURRENT_USER->OpenKey(QString());
        throw;
    }
    FHKEY_CURRENT_USER->OpenKey(QString());
}

// Copies the program's settings into the process-wide FormatSettings, which the run log's dates
// use as well.
void TMainDefs::DefaultFormatSettings() {
    FormatSettings = AppFormatSettings;
}

// Starts from the built-in hosts and replaces those that have an entry in the "Services" group of
// either file. Defaults also calls this, before Load, to get the BMS host and port.
TServiceHosts TMainDefs::ServiceHosts() const {
    TServiceHosts hosts = DefaultServiceHosts();
    const QString group = QStringLiteral("Services/");
    GetString(group + QLatin1String("WebServiceURL"), hosts.WebServiceURL);
    GetString(group + QLatin1String("RetailURL"), hosts.RetailURL);
    GetString(group + QLatin1String("RestURL"), hosts.RestURL);
    GetString(group + QLatin1String("BMSHost"), hosts.BMSHost);
    GetInteger(group + QLatin1String("BMSPort"), hosts.BMSPort);
    GetString(group + QLatin1String("UpdatePublicKey"), hosts.UpdatePublicKey);
    return hosts;
}

// The user's file wins over the system's. Presence alone decides: a malformed user value does not
// fall back to the system's one.
const TRegistry* TMainDefs::Source(const QString& name) const {
    if (FHKEY_CURRENT_USER->ValueExists(name)) {
        return FHKEY_CURRENT_USER.get();
    }
    if (FHKEY_LOCAL_MACHINE->ValueExists(name)) {
        return FHKEY_LOCAL_MACHINE.get();
    }
    return nullptr;
}

// A value of the wrong form is logged and leaves the variable as it is, so one bad entry cannot stop the
// start.
#define BRV_READ_SETTING(expression)              \
    if (const TRegistry* source = Source(name)) { \
        try {                                     \
            value = source->expression(name);     \
        } catch (const ERegistryException&) {     \
            WriteLogException();                  \
        }                                         \
    }

void TMainDefs::GetBool(const QString& name, bool& value) const {
    BRV_READ_SETTING(ReadBool)
}
void TMainDefs::GetInteger(const QString& name, int& value) const {
    BRV_READ_SETTING(ReadInteger)
}
void TMainDefs::GetString(const QString& name, QString& value) const {
    BRV_READ_SETTING(ReadString)
}

#undef BRV_READ_SETTING

// Four bytes, least significant first.
void TMainDefs::GetBinary(const QString& name, uint32_t& value) const {
    const TRegistry* source = Source(name);
    if (source == nullptr) {
        return;
    }
    try {
        const QByteArray bytes = source->ReadBinaryData(name);
        if (bytes.size() != 4) {
            throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
        }
        value = 0;
        // Runs from the last byte down, so the bytes 3E 01 00 80 give 0x8000013E.
        for (int i = 3; i >= 0; --i) {
            value = (value << 8) | static_cast<uint8_t>(bytes[i]);
        }
    } catch (const ERegistryException&) {
        WriteLogException();
    }
}

void TMainDefs::PutBool(const QString& name, bool value) {
    FHKEY_CURRENT_USER->WriteBool(name, value);
}
void TMainDefs::PutInteger(const QString& name, int value) {
    FHKEY_CURRENT_USER->WriteInteger(name, value);
}
void TMainDefs::PutString(const QString& name, const QString& value) {
    FHKEY_CURRENT_USER->WriteString(name, value);
}

// The inverse of GetBinary: 0x8000013E is stored as 3E 01 00 80, independent of the machine's byte
// order.
void TMainDefs::PutBinary(const QString& name, uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    FHKEY_CURRENT_USER->WriteBinaryData(name, bytes);
}

void TMainDefs::RenameUserValue(const QString& oldName, const QString& newName) {
    if (FHKEY_CURRENT_USER->ValueExists(oldName)) {
        FHKEY_CURRENT_USER->RenameValue(oldName, newName);
        FHKEY_CURRENT_USER->Flush();
    }
}

// Reduces the language to one of the five ids assigned here, by its primary language: 1043 (19)
// becomes 1031, 2057 (9) becomes 1033 and 1027 (3) falls back to 3082. MainDefs must exist,
// because a change is saved at once.
void CheckUserLanguage() {
    int language = 3082;
    switch (PrimaryLanguage(UserLanguage)) {
        case 7:
        case 19:
            language = 1031;
            break;
        case 9:
            language = 1033;
            break;
        case 12:
            language = 1036;
            break;
        case 22:
            language = 2070;
            break;
        default:
            break;
    }
    if (language != UserLanguage) {
        UserLanguage = language;
        MainDefs->SaveUserData();
    }
}

void SaveSettings() {
    MainDefs->SaveUserData();
}

// -------------------------------------------------------------------------------------------------------------
// Service addresses

TServiceHosts DefaultServiceHosts() {
    TServiceHosts hosts;
    hosts.WebServiceURL = QStringLiteral("https://ws.brevane.example");
    hosts.RetailURL = QStringLiteral("https://www.brevane.example");
    hosts.RestURL = QStringLiteral("https://rest.brevane.example");
    hosts.BMSHost = QStringLiteral("bms.brevane.example");
    hosts.BMSPort = 443;
    return hosts;
}

// Builds the addresses from the hosts. Trailing slashes are stripped, so a base ending in "/" does
// not give a double slash, and an empty base gives an empty address instead of a bare path.
void SetServiceAddresses(const TServiceHosts& hosts) {
    const auto address = [](QString base, const char* path) {
        while (base.endsWith(QLatin1Char('/'))) {
            base.chop(1);
        }
        return base.isEmpty() ? QString() : base + QLatin1String(path);
    };
    URLDealerGroup = address(hosts.WebServiceURL, "/index.php?resource=WEBSRV100200");
    URLUserLogin = address(hosts.WebServiceURL, "/index.php?resource=WEBSRV210060");
    // The "%s" stays in this address and the next and has to be filled in before use.
    URLRegisterUser = address(hosts.RetailURL, "/%s/index.php?resource=KRZM010040");
    URLForgotPassword = address(hosts.RetailURL, "/%s/index.php?resource=KRZM010062");
    URLCustomerData = address(hosts.WebServiceURL, "/index.php?resource=WEBSRV050240");
    URLCountry = address(hosts.WebServiceURL, "/index.php?resource=WEBSRV050280");
    URLPriceShipping = address(hosts.WebServiceURL, "/index.php?resource=WEBSRV050270");
    URLRequestEnvelopeNumber = address(hosts.WebServiceURL, "/index.php?resource=WEBSRV050230");
    URLReleaseEnvelopeNumber = address(hosts.WebServiceURL, "/index.php?resource=WEBSRV050235");
    URLVersion = address(hosts.WebServiceURL, "/index.php?resource=WEBSRV250220");
    URLVideoTutorials = address(hosts.RetailURL, "/brevane-album-fotos-digital/video-tutoriales");
    URLWebSiteLogin = address(hosts.RetailURL, "/users/login");
    URLDealerData = address(hosts.WebServiceURL, "/index.php?resource=WEBSRV250230");
    URLRepository = address(hosts.RestURL, "/svn");
    URLRestService = address(hosts.RestURL, "/Brevane");
    UpdatePublicKey = hosts.UpdatePublicKey;
}

// -------------------------------------------------------------------------------------------------------------
// Start-up and shutdown

namespace {

int InitializationCount = 0;

QString SystemFontsFolder() {
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // Entry 0 is the user's own writable data folder; starting at 1 looks at the shared folders
    // only.
    for (qsizetype i = 1; i < folders.size(); ++i) {
        const QString fonts = folders[i] + QLatin1String("/fonts");
        if (QFileInfo(fonts).isDir()) {
            return fonts;
        }
    }
    return QStringLiteral("/usr/share/fonts");
}

// Maps each file name to the id Qt gave it, which RemovePrivateFont needs. The function-local
// static is created on first use, so the order of static initialization does not matter.
std::map<QString, int>& PrivateFonts() {
    static std::map<QString, int> fonts;
    return fonts;
}

}  // namespace

QString GetApplicationVersion() {
    return QStringLiteral(BRV_VERSION_STRING);
}

QString GetSpecialFolder(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location);
}

// Sets up the globals in dependent steps: the data folder before the log inside it, the log before
// anything is reported, the standard folders before Defaults and Load, which use them. Later calls
// return at once until MainDefsFinalization resets the count. Exceptions from CreateRunLog or a
// failing chdir pass to the caller.
void MainDefsInitialization(const QStringList& arguments) {
    if (InitializationCount++ != 0) {
        return;
    }
    UserDataFolder =
        GetSpecialFolder(QStandardPaths::GenericDataLocation) + QLatin1String("/Dunmarro/Brevane");
    QDir().mkpath(UserDataFolder);

    const QFileInfo program(ProgramFileName());
    // Opened before any setting is read, so a second copy stops here with EApplicationInUse. A
    // program file named "brevane" gives "brevane.log".
    CreateRunLog(UserDataFolder + QLatin1Char('/') + program.completeBaseName() + QLatin1String(".log"));
    // Until the defaults are set every line is written: the title and the arguments always reach the log.
    DebugLevel = 0;

    // A program in /usr/bin gives /usr/bin/../share/brevane, which cleanPath shortens to
    // /usr/share/brevane.
    InstallFolder = QDir::cleanPath(program.absolutePath() + QLatin1String("/../share/brevane"));
    AppTitle = QStringLiteral("Brevane v%1").arg(GetApplicationVersion());
    WriteLog(AppTitle, 0);

    DesktopFolder = GetSpecialFolder(QStandardPaths::DesktopLocation);
    DocumentsFolder = GetSpecialFolder(QStandardPaths::DocumentsLocation);
    PicturesFolder = GetSpecialFolder(QStandardPaths::PicturesLocation);
    ProjectsFolder = DocumentsFolder + QLatin1String("/Mis Proyectos");
    FontsFolder = SystemFontsFolder();

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        WriteLog(QStringLiteral("Param(%1)=\"%2\"").arg(i).arg(arguments[i]), 0);
    }

    RecentFiles.clear();
    DefaultFont = TFontDef();
    TextFont = TFontDef();
    MainDefs = std::make_unique<TMainDefs>();
    MainDefs->Defaults();
    MainDefs->Load();

    int value = 0;
    // The switches are read after Defaults, which would overwrite both values.
    if (ReadSwitch(arguments, QStringLiteral("DebugLevel"), value)) {
        DebugLevel = value;
    }
    if (ReadSwitch(arguments, QStringLiteral("EditMode"), value)) {
        EditMode = value;
    }

    CheckUserLanguage();

    if (::chdir(QFile::encodeName(InstallFolder).constData()) != 0 && errno != ENOENT) {
        RaiseLastOSError(errno);
    }

    // Dates and numbers as the user writes them; a system that names no locale gets Spanish, the program's
    // own language, instead of the C locale's English months.
    const QLocale userLocale = UserLocale();
    QLocale::setDefault(userLocale);
    AppFormatSettings = TFormatSettings::Create(userLocale.name());
    if (PriceCurrency == QLatin1String("EUR")) {
        AppFormatSettings.CurrencyString = QStringLiteral("€");
        AppFormatSettings.CurrencyDecimals = 2;
        AppFormatSettings.CurrencyFormat = 1;
        AppFormatSettings.NegCurrFormat = 8;
    }
    MainDefs->DefaultFormatSettings();

    for (const char* folder : {"Cache", "tmp", "DB/Data", "DB/Pict"}) {
        QDir().mkpath(UserDataFolder + QLatin1Char('/') + QLatin1String(folder));
    }
    // Created only now because Load may have pointed ProjectsFolder elsewhere.
    QDir().mkpath(ProjectsFolder);

    SetServiceAddresses(MainDefs->ServiceHosts());
}

// Releases the objects, empties the listed texts and allows a new initialization, whatever the
// number of earlier calls. Current settings are not collected here, so SaveSettings has to come
// first; the run log stays open for later lines.
void MainDefsFinalization() {
    MainDefs.reset();
    RecentFiles.clear();
    CustomerDataStream.reset();
    DefaultFont = TFontDef();
    TextFont = TFontDef();
    for (QString* text : {&UserDataFolder, &InstallFolder, &AppTitle, &DesktopFolder, &DocumentsFolder,
                          &PicturesFolder, &ProjectsFolder, &FontsFolder, &WebSessionID, &LastImagesPath,
                          &CurrentProject, &DealerName, &BMSHost, &MachineName, &TaxDescription}) {
        text->clear();
    }
    // Empty hosts make SetServiceAddresses clear the addresses and the update key.
    SetServiceAddresses(TServiceHosts{QString(), QString(), QString(), QString(), 0, QString()});
    InitializationCount = 0;
}

// InstallFolder must be set before. A missing Fonts folder gives empty lists, so nothing is
// registered and no error is raised.
void LoadPrivateFonts() {
    const QDir fonts(InstallFolder + QLatin1String("/Fonts"));
    // The Oswald we ship comes as TrueType files named "Oswald_<weight>.ttf".
    for (const char* pattern : {"OpenSans-*.ttf", "Oswald-*.otf", "Oswald_*.ttf"}) {
        const QStringList files =
            fonts.entryList({QLatin1String(pattern)}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& file : files) {
            AddPrivateFont(fonts.filePath(file));
        }
    }
}

void AddPrivateFont(const QString& fileName) {
    const int id = QFontDatabase::addApplicationFont(fileName);
    if (id >= 0) {
        PrivateFonts()[fileName] = id;
    }
}

// A name that was not added, or was removed already, is ignored; it must be spelled as it was for
// AddPrivateFont.
void RemovePrivateFont(const QString& fileName) {
    const auto found = PrivateFonts().find(fileName);
    if (found != PrivateFonts().end()) {
        QFontDatabase::removeApplicationFont(found->second);
        PrivateFonts().erase(found);
    }
}

// -------------------------------------------------------------------------------------------------------------
// Shared routines

QString GetWebLanguageCode(int languageID) {
    switch (PrimaryLanguage(languageID)) {
        case 12:
            return QStringLiteral("fr");
        case 22:
            return QStringLiteral("pt");
        default:
            return QStringLiteral("es");
    }
}

// Languages without a case here give an empty text, for instance 1027 (primary 3), whereas
// GetWebLanguageCode falls back to "es".
QString GetLanguageFolderCode(int languageID) {
    switch (PrimaryLanguage(languageID)) {
        case 7:
            return QStringLiteral("DEU");
        case 9:
            return QStringLiteral("ENU");
        case 10:
            return QStringLiteral("ESN");
        case 12:
            return QStringLiteral("FRA");
        case 22:
            return QStringLiteral("PTG");
        default:
            return QString();
    }
}

namespace {
// The desktop's online state asks the machine's (tests put their own state in its place).
[[maybe_unused]] const bool OnlineProbeInstalled = (SetOnlineProbe(MachineIsOnline), true);
}  // namespace

// Asks the desktop's net state, whose probe is MachineIsOnline unless another one was installed.
bool IsInternetConnected() {
    return NetState().IsOnline();
}

bool CheckInternetConnection() {
    return IsInternetConnected();
}

// An exception is logged and counts as offline. The two trace lines have level 0, so they are
// dropped at the default DebugLevel of 1.
bool CheckOnline() {
    try {
        WriteLog(QStringLiteral("TStartUpFrm.CheckOnline()"), 0);
        const bool result = CheckInternetConnection();
        WriteLogFmt(QStringLiteral("Result=%s"), {result ? QStringLiteral("True") : QStringLiteral("False")},
                    0);
        return result;
    } catch (...) {
        WriteLogException();
        return false;
    }
}

namespace {

// A protected text: a format byte, the nonce, then the XChaCha20-Poly1305 cipher text with its tag. The
// format byte is authenticated with the text.
constexpr char ProtectFormat = 1;
// With a nonce of 24 and a tag of 16 bytes, a text of 5 UTF-8 bytes takes 1 + 24 + 5 + 16 = 46
// bytes.
constexpr qsizetype NonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qsizetype TagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// libsodium reads this many bytes from the key pointer without being given a length, so the sizes
// have to agree.
static_assert(ProtectKeySize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

// The user's key, wiped when it goes out of scope.
class TProtectKey {
public:
    explicit TProtectKey(bool create) {
        // sodium_init returns 1 when it has run before, hence the test for 0 or more. The size is
        // tested because a replaced provider could hand over another length.
        FValid =
            sodium_init() >= 0 && ProtectKeyProvider().GetKey(create, FKey) && FKey.size() == ProtectKeySize;
    }
    // data() detaches a shared array, so wiping this copy leaves one that the provider may still
    // hold intact.
    ~TProtectKey() { sodium_memzero(FKey.data(), static_cast<size_t>(FKey.size())); }
    TProtectKey(const TProtectKey&) = delete;
    TProtectKey& operator=(const TProtectKey&) = delete;
    bool Valid() const { return FValid; }
    const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(FKey.constData()); }

private:
    QByteArray FKey;
    bool FValid = false;
};

const unsigned char* Bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

}  // namespace

// Encrypts text into the layout above under a fresh nonce, creating the user's key when there is
// none. False leaves data unchanged; the plain UTF-8 copy is wiped before the status is tested.
bool ProtectString(const QString& text, QByteArray& data) {
    const TProtectKey key(true);
    if (!key.Valid()) {
        return false;
    }
    QByteArray plain = text.toUtf8();
    QByteArray result(1 + NonceSize + plain.size() + TagSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(result.data());
    out[0] = ProtectFormat;
    randombytes_buf(out + 1, NonceSize);
    unsigned long long length = 0;
    // The format byte goes in as additional data: it stays readable, but decryption fails if it is
    // altered.
    const int status = crypto_aead_xchacha20poly1305_ietf_encrypt(
        out + 1 + NonceSize, &length, Bytes(plain), static_cast<unsigned long long>(plain.size()), out, 1,
        nullptr, out + 1, key.Bytes());
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    if (status != 0) {
        return false;
    }
    data = result;
    return true;
}

// Reverses ProtectString. False, with text unchanged, covers data that is too short, has another
// format byte, was altered or was made with another key.
bool UnprotectString(const QByteArray& data, QString& text) {
    // The shortest valid data is 41 bytes, which holds an empty text. The test precedes the sizes
    // computed below, which could otherwise turn negative.
    if (data.size() < 1 + NonceSize + TagSize || data[0] != ProtectFormat) {
        return false;
    }
    // No key is created here: a new one could not open data that already exists.
    const TProtectKey key(false);
    if (!key.Valid()) {
        return false;
    }
    const auto* in = Bytes(data);
    QByteArray plain(data.size() - 1 - NonceSize - TagSize, '\0');
    unsigned long long length = 0;
    const int status = crypto_aead_xchacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr, in + 1 + NonceSize,
        static_cast<unsigned long long>(data.size() - 1 - NonceSize), in, 1, in + 1, key.Bytes());
    if (status == 0) {
        text = QString::fromUtf8(plain.constData(), static_cast<qsizetype>(length));
    }
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return status == 0;
}

QString NormalizeSearchText(const QString& text) {
    // Replacements of the characters 192 to 255, in order.
    static const QString table =
        QStringLiteral("AAAAAAÆÇEEEEIIIIÐÑOOOOO×ØUUUUÝÞßaaaaaåæçeeeeiiiiðñooooo÷øuuuuyþy");
    QString result = text;
    for (QChar& c : result) {
        const char16_t code = c.unicode();
        if (code <= 127) {
            // Setting bit 5 lowers A to Z (65 becomes 97) and leaves digits, spaces and a to z
            // alone. Some signs change too, "[" becoming "{", so the result suits matching rather
            // than display.
            c = QChar(static_cast<char16_t>(code | 0x20));
        } else if (code >= 192 && code <= 255) {
            // The table needs exactly 64 entries, one per code: 233 takes entry 41, an "e".
            c = table[code - 192];
        }
    }
    return result;
}

// Values other than 0 and 5 fall back to the fast linear filter, so an unknown number still
// renders.
TResampleFilter RenderFilter() {
    switch (RenderResampleFilter) {
        case 0:
            return rfNone;
        case 5:
            return rfLanczos3;
        default:
            return rfFastLinear;
    }
}

int TruncToEven(double value) {
    int result = static_cast<int>(Trunc(value));
    if (result % 2 != 0) {
        result += result > 0 ? 1 : -1;
    }
    return result;
}

// The remainder keeps the sign of angle, so negative ones are lifted into 0 to 359: -90 gives 270,
// 450 gives 90.
int NormalizeAngle(int angle) {
    const int result = angle % 360;
    return result < 0 ? result + 360 : result;
}

// A square counts as portrait.
bool IsPortrait(int width, int height) {
    return height >= width;
}

// True for 90 and 270, and also for any angle other than 0 and 180 after normalizing, such as 45.
bool IsRotated90(int angle) {
    return NormalizeAngle(angle) % 180 != 0;
}

// Swaps red and blue and drops the alpha: 0xFF112233 becomes 0x332211. The value 0 alone stands
// for no colour.
TColor AlphaColorToColor(TAlphaColor color) {
    if (color == 0) {
        return clNone;
    }
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// The result is fully opaque, 0x332211 becoming 0xFF112233, so a partial alpha does not survive a
// round trip. System colours are resolved first, as their index is not a colour.
TAlphaColor ColorToAlphaColor(TColor color) {
    if (color == clNone) {
        return 0;
    }
    const TColor rgb = ResolveColor(color);
    return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Bit 31 marks a system colour whose index is in the low byte: 0x8000000F takes entry 15,
// 0xF0F0F0. An index past the table gives 0, black; other values pass through unchanged.
TColor ResolveColor(TColor color) {
    if ((color & 0x80000000u) == 0) {
        return color;
    }
    // The program's values of the system colours, by index (red in the low byte): scroll bar, desktop, active
    // and inactive caption, menu, window, frame, menu text, window text, caption text, active and inactive
    // border, workspace, highlight and its text, button face, shadow, grey text, button text, inactive
    // caption text, button highlight, dark shadow, light, info text and background, (unused), hot light,
    // caption gradients, menu highlight, menu bar.
    static constexpr TColor system[] = {0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464,
                                        0x000000, 0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800,
                                        0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF,
                                        0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9,
                                        0xF2E4D7, 0xFF9933, 0xF0F0F0};
    const TColor index = color & 0xFF;
    return index < std::size(system) ? system[index] : 0;
}

// Opens the file to ask for its size, so it needs read permission; a failure raises an error
// instead of returning a size.
int64_t FileSizeOf(const QString& fileName) {
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        RaiseLastOSError(errno);
    }
    struct stat info {};
    const int status = ::fstat(fd, &info);
    // Saved before close, which may change errno.
    const int error = errno;
    ::close(fd);
    if (status != 0) {
        RaiseLastOSError(error);
    }
    return info.st_size;
}

}  // namespace brv
