// The settings unit: process-wide settings, folders, service addresses, the run log and small shared
// routines. MainDefsInitialization sets the variables on the main thread before any window or worker
// exists; afterwards any thread reads them without locks. WriteLog and the routines marked so may be called
// from any thread; everything else belongs to the main thread.
#pragma once

#include "platform/imagepack/IETypes.h"
#include "rtl/Format.h"

#include "rtl/Math.h"
#include "rtl/Streams.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>

namespace brv {

class TEntityManager;

class TRegistry;

using TColor = uint32_t;       // screen colour: red in the low byte; system colours have the high bit set
using TAlphaColor = uint32_t;  // alpha in the high byte, then red, green, blue; 0 means no colour
constexpr TColor clNone = 0x1FFFFFFF;

// ---------------------------------------------------------------------------------------------------------
// Start-up and shutdown

// A second copy of the program runs with the same user data folder (its run log is locked).
BRV_DECLARE_EXCEPTION(EApplicationInUse, Exception)
// The run log cannot be created for another reason (no permission, a full disk, ...).
BRV_DECLARE_EXCEPTION(ERunLogError, Exception)

// Sets up the process: folders, the run log, the settings, the switches, formats and service addresses.
// arguments holds the program path first. Raises EApplicationInUse or ERunLogError when the run log cannot
// be created; the caller then shows the message and ends with exit code 1 after MainDefsFinalization.
// A second call before MainDefsFinalization does nothing.
void MainDefsInitialization(const QStringList& arguments);
// Frees what the initialisation created and clears the texts. The run log stays open until the process ends.
void MainDefsFinalization();

// The program's four-part version, "major.minor.release.build".
QString GetApplicationVersion();
// The user's folder of that kind; empty when the desktop does not define one.
QString GetSpecialFolder(QStandardPaths::StandardLocation location);

// Registers "OpenSans-*.ttf", then "Oswald-*.otf" and "Oswald_*.ttf", directly in InstallFolder's "Fonts" folder, for this
// process only. Needs the GUI application object.
void LoadPrivateFonts();
void AddPrivateFont(const QString& fileName);
void RemovePrivateFont(const QString& fileName);

// Looks for the switch name ("-" or "/" followed by the case-sensitive name) among arguments (the first, the
// program path, excluded) and converts its value to value. Returns false, leaving value unchanged, when the
// switch is missing or its value is not an integer; the second case is logged. Only the first matching
// argument counts. Value forms: "-Name=1", "-Name:1", "-Name1", "-Name" followed by the argument "1".
bool ReadSwitch(const QStringList& arguments, const QString& name, int& value);

// ---------------------------------------------------------------------------------------------------------
// Folders and process-wide objects

extern QString UserDataFolder;  // $XDG_DATA_HOME/Dunmarro/Brevane
extern QString InstallFolder;   // share/brevane beside the program's bin folder, no trailing separator
extern QString AppTitle;        // "Brevane v<version>"
extern QString DesktopFolder;
extern QString DocumentsFolder;
extern QString PicturesFolder;
extern QString ProjectsFolder;  // documents + "Mis Proyectos", or InstallFolder's "Projects" when it exists
extern QString FontsFolder;     // the system's fonts folder
extern std::unique_ptr<THandleStream> LogStream;  // the open run log, or nothing
extern QStringList RecentFiles;                   // most recent project first, at most ten
extern QString WebSessionID;
extern std::unique_ptr<TMemoryStream> CustomerDataStream;
// The one catalogue manager, created at start-up and freed at program end; every catalogue access goes
// through it.
extern TEntityManager* CatalogueManager;

// A font as the settings keep it. Size in points at PixelsPerInch.
struct TFontDef {
    enum : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    QString Name = QStringLiteral("Arial");
    int Size = 10;
    int PixelsPerInch = 254;
    int Style = 0;
    TColor Color = 0;
};
extern TFontDef DefaultFont;
extern TFontDef TextFont;

// The user's locale with the program's money rules; copied into the process-wide FormatSettings at start.
extern TFormatSettings AppFormatSettings;

// ---------------------------------------------------------------------------------------------------------
// Service addresses: set by the initialisation from the configured hosts; empty when a host is not
// configured, and a caller then skips the request.

extern QString URLDealerGroup;
extern QString URLUserLogin;
extern QString URLRegisterUser;    // "%s": the web language code
extern QString URLForgotPassword;  // "%s": the web language code
extern QString URLCustomerData;
extern QString URLCountry;
extern QString URLPriceShipping;
extern QString URLRequestEnvelopeNumber;
extern QString URLReleaseEnvelopeNumber;
extern QString URLVersion;
extern QString URLVideoTutorials;
// The web site's login form, to which the page opened after an online order posts the customer's login.
extern QString URLWebSiteLogin;
extern QString URLDealerData;
extern QString URLRepository;
extern QString URLRestService;
// The Ed25519 public key (base64) that signs the program's updates; empty means no update is accepted.
extern QString UpdatePublicKey;

// The hosts behind the addresses: base addresses with scheme ("https://host[:port]"), and the order server.
// Compiled-in defaults that the group "Services" of the settings files overrides (WebServiceURL, RetailURL,
// RestURL, BMSHost, BMSPort, UpdatePublicKey).
struct TServiceHosts {
    QString WebServiceURL;
    QString RetailURL;
    QString RestURL;
    QString BMSHost;
    int BMSPort = 443;
    QString UpdatePublicKey;
};
TServiceHosts DefaultServiceHosts();
// Sets the URL variables from the hosts.
void SetServiceAddresses(const TServiceHosts& hosts);

// ---------------------------------------------------------------------------------------------------------
// Settings stored in the settings files

using TMessageBoxFlags = uint32_t;  // one bit per advice box; a set bit means the box is shown

extern QString LastImagesPath;
extern bool ShowMenu;
extern int UserLanguage;  // a language id: primary language in the low 10 bits
extern TMessageBoxFlags MessageBoxFlags;
extern int CustomerFlags;  // bit 0: remember the login; bit 1: remember the delivery address
extern QString CurrentProject;
extern bool HideAdvancedOptions;
extern bool EnableCover0;
extern int RequestImageEnhancement;
extern bool QueryInstall;
// The side of the canvas the tools panel stands on, as the user last put it: 0 left, 1 right.
extern int ToolsPanelSide;

// Settings that are never stored

extern int DealerNumber;
extern QString DealerName;
extern QString BMSHost;
extern int BMSPort;
extern int MachineNumber;
extern int MachineType;
extern QString MachineName;
extern QString PriceCurrency;
extern float TaxRate;  // percent
extern QString TaxDescription;
extern bool TaxIncludedFlag;
extern int ServiceFlags;
extern int RenderResampleFilter;  // the image pack's resample filter number; 5 is Lanczos 3
// RenderResampleFilter as the filter that draws with it: 0 the nearest pixel, 5 Lanczos 3, others bilinear.
TResampleFilter RenderFilter();
extern bool RenderRollWork;
extern bool ColorManagement;
extern int ColorIntent;
extern int ColorFlags;
extern int EditMode;  // bit 0: hidden and locked layers can be picked on the editing canvas

// Messages below this level are not written to the run log. 0 writes trace lines; the default is 1.
extern std::atomic<int> DebugLevel;

// Moves the settings between the settings files and the variables above. The user's file
// ($XDG_CONFIG_HOME/Dunmarro/Brevane.conf) is read first, then the system's (Dunmarro/Brevane.conf in the
// first folder of $XDG_CONFIG_DIRS, /etc/xdg by default); writing goes to the user's file only. A stored
// value of the wrong form is logged and leaves the variable as it is.
class TMainDefs {
public:
    TMainDefs();
    ~TMainDefs();
    TMainDefs(const TMainDefs&) = delete;
    TMainDefs& operator=(const TMainDefs&) = delete;

    void Defaults();
    void Load();
    // Writes the stored settings and the recent files; raises ERegistryException when the file cannot be
    // written.
    void SaveUserData();
    void LoadRecentFileList();
    // Writes RecentFiles as file1, file2, ... and deletes the values beyond the list.
    void SaveRecentFileList();
    void DefaultFormatSettings();
    // The configured service hosts (compiled-in defaults where the files say nothing).
    TServiceHosts ServiceHosts() const;

    static QString UserFileName();
    static QString SystemFileName();

private:
    // Read rule of every stored value: the user's file, else the system's, else the value stays.
    const TRegistry* Source(const QString& name) const;
    void GetBool(const QString& name, bool& value) const;
    void GetInteger(const QString& name, int& value) const;
    void GetString(const QString& name, QString& value) const;
    void GetBinary(const QString& name, uint32_t& value) const;
    void PutBool(const QString& name, bool value);
    void PutInteger(const QString& name, int value);
    void PutString(const QString& name, const QString& value);
    void PutBinary(const QString& name, uint32_t value);
    void RenameUserValue(const QString& oldName, const QString& newName);
    // Reads (save false) or writes every stored setting.
    void TransferStoredSettings(bool save);

    std::unique_ptr<TRegistry> FHKEY_CURRENT_USER;
    std::unique_ptr<TRegistry> FHKEY_LOCAL_MACHINE;
};

extern std::unique_ptr<TMainDefs> MainDefs;

// Maps UserLanguage to one of the languages the program has texts for (German, English, French, Portuguese,
// else Spanish) and saves the settings when that changed it.
void CheckUserLanguage();

// ---------------------------------------------------------------------------------------------------------
// The run log

// Opens fileName as the run log: locks it (EApplicationInUse when another process holds it, ERunLogError
// on any other failure), then empties it. Replaces the current log.
void CreateRunLog(const QString& fileName);

// Writes one line to the run log when level >= DebugLevel and a log is open: thread id, date and time,
// text, each followed by a tab, then CR LF. Any thread; a failed write is ignored.
void WriteLog(const QString& text, int level);

// Formats format with args (%s %d %u %x %f %g %%) and logs the result. The text is formatted whatever the
// level.
void WriteLogFmt(const QString& format, TFormatArgs args, int level);

// Writes the exception being handled (std::current_exception) at level 3 when it is a std::exception (the
// program's exceptions included): its class, the module and its message. Anything else, or no exception,
// writes nothing. Call it from a catch block.
void WriteLogException();
// The same for an exception caught earlier (a worker's, handed on); nil writes nothing.
void WriteLogException(const std::exception_ptr& AError);
// The class name of an exception without the program's namespace ("EInvalidFileType").
QString ExceptionClassName(const std::exception& e);

// The log viewer's entry: each line that WriteLog writes is passed to sink (any thread) without its line
// break, before it reaches the file. nullptr removes it.
void SetLogViewerSink(void (*sink)(const QString& line));

// ---------------------------------------------------------------------------------------------------------
// Shared routines. The text, number and colour routines and CheckOnline may be called from any thread.

// Two-letter language code of the retail web site's pages: "fr", "pt" or "es".
QString GetWebLanguageCode(int languageID);
// Three-letter code of localised resource folders ("DEU", "ENU", "ESN", "FRA", "PTG"), else empty.
QString GetLanguageFolderCode(int languageID);

// Whether the machine is online: NetworkManager's state where it answers, else an interface other than the
// loopback that is up with a default route.
bool IsInternetConnected();
bool CheckInternetConnection();
// CheckInternetConnection with trace lines; never raises (a failure is logged and gives false).
bool CheckOnline();

// Encrypts the UTF-8 bytes of text under the user's key (authenticated encryption) into data. False, with
// data unchanged, when there is no key store or the encryption fails.
bool ProtectString(const QString& text, QByteArray& data);
// Decrypts what ProtectString produced for this user. False, with text unchanged, when the data was changed,
// belongs to another key, or there is no key.
bool UnprotectString(const QByteArray& data, QString& text);

// The search form of a text: characters up to 127 get bit $20 (ASCII capitals become lower case), the
// characters 192 to 255 lose their accents (accented capitals stay capitals), all others stay.
QString NormalizeSearchText(const QString& text);
// The value truncated toward zero, then an odd result moved one step away from zero.
int TruncToEven(double value);
// The angle in degrees reduced to 0..359.
int NormalizeAngle(int angle);
// A square counts as portrait.
bool IsPortrait(int width, int height);
// Whether the rotation swaps width and height.
bool IsRotated90(int angle);

// The alpha colour 0 gives clNone; any other: red and blue exchanged, alpha dropped.
TColor AlphaColorToColor(TAlphaColor color);
// clNone gives 0; any other: resolved to red, green and blue, red and blue exchanged, alpha $FF.
TAlphaColor ColorToAlphaColor(TColor color);
// A system colour (high bit set, the index in the low byte) gives the program's colour for it; any other
// colour is returned unchanged.
TColor ResolveColor(TColor color);

// The size in bytes of the file; raises EOSError when it cannot be opened.
int64_t FileSizeOf(const QString& fileName);

// MainDefs->SaveUserData().
void SaveSettings();

}  // namespace brv
