// labels: settings
// The settings files, the switches and the language rule.
#include "dunmarro/maindefs.h"
#include "dunmarro/Registry.h"
#include "dunmarro/UserEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace brv;

namespace {

// Checks how settings travel between two INI files and the program's global variables. A test puts
// values in the user or system file with the Write helpers, and Start builds a new holder that
// sets the defaults and then loads over them. The test compares globals such as CustomerFlags, and
// SaveSettings takes them back to the user file. The globals outlive a holder, so a test that
// changes files or globals calls Start again to see what a new load makes of them. The run log
// opened in SetUp lets tests look for messages about refused values.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the folders are made, not the files: path() drops the file name, so a test starts
        // with no stored values at all.
        QDir().mkpath(QFileInfo(Env.UserSettings()).path());
        QDir().mkpath(QFileInfo(Env.SystemSettings()).path());
        CreateRunLog(Env.Path("test.log"));
    }
    void TearDown() override {
        // Both are released here because TearDown runs before the fixture's members are destroyed,
        // while Env is still there.
        MainDefs.reset();
        LogStream.reset();
    }

    void WriteUser(const QString& name, const QVariant& value) { Write(Env.UserSettings(), name, value); }
    void WriteSystem(const QString& name, const QVariant& value) { Write(Env.SystemSettings(), name, value); }
    static void Write(const QString& file, const QString& name, const QVariant& value) {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(name, value);
        // Written out at once, so that the holder built by the next Start reads this value from
        // the file.
        settings.sync();
    }
    QVariant ReadUser(const QString& name) const {
        return QSettings(Env.UserSettings(), QSettings::IniFormat).value(name);
    }
    // Copies the bytes as they lie in memory, so the order in the comment below holds on a
    // little-endian machine: 0x80000001 gives 01 00 00 80.
    static QByteArray Binary(uint32_t value) {
        return QByteArray(reinterpret_cast<const char*>(&value), 4);  // least significant byte first
    }
    // A new holder on the files as they are, with its defaults and the stored values read.
    void Start() {
        MainDefs = std::make_unique<TMainDefs>();
        // Defaults has to come before Load: a name that is in neither file keeps what Defaults
        // set, not what an earlier Start left in the global.
        MainDefs->Defaults();
        MainDefs->Load();
    }
    QString Log() const { return ReadLogLines(Env.Path("test.log")).join(QLatin1Char('\n')); }

    TUserEnvironment Env;
};

TEST_F(SettingsTest, UserFileWinsOverSystemFileAndSavingWritesOnlyTheUserFile) {
    WriteSystem("CustomerFlags", 1);
    WriteSystem("QueryInstall", 1);
    WriteSystem("CurrentProject", "/srv/system.Qrv");
    WriteUser("CustomerFlags", 2);
    WriteUser("CurrentProject", "/home/u/user.Qrv");
    WriteUser("LastImagesPath", "/home/u/Fotos/");
    Start();
    EXPECT_EQ(CustomerFlags, 2);
    EXPECT_TRUE(QueryInstall);
    EXPECT_EQ(CurrentProject, "/home/u/user.Qrv");
    // The stored path ends in a slash and the loaded one does not.
    EXPECT_EQ(LastImagesPath, "/home/u/Fotos");
    EXPECT_EQ(RequestImageEnhancement, 3);  // in neither file: the default

    // The raw bytes are kept, so that even a rewrite with equal values in another order or layout
    // would be noticed.
    const QByteArray systemBefore = [&] {
        QFile f(Env.SystemSettings());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    SaveSettings();
    EXPECT_EQ(ReadUser("QueryInstall").toString(), "1");  // a system value reaches the user file at the save
    QFile system(Env.SystemSettings());
    ASSERT_TRUE(system.open(QIODevice::ReadOnly));
    EXPECT_EQ(system.readAll(), systemBefore);
}

// A stored value with bit 31 clear is inverted first, then the bits 0x13E (1 to 5 and 8) are set.
// So 0x7FFFFFFE becomes 0x80000001 and then 0x8000013F, while 0x80000000 is not inverted and
// becomes 0x8000013E.
TEST_F(SettingsTest, MessageBoxFlagsRule) {
    struct Case {
        std::optional<uint32_t> stored;
        uint32_t loaded;
    } cases[] = {
        {std::nullopt, 0xFFFFFFFF}, {0x7FFFFFFE, 0x8000013F},  // bit 31 clear: taken in the opposite sense
        {0x80000000, 0x8000013E},  // saved by the program: the six boxes show again
        {0x80000001, 0x8000013F},   {0x00000000, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        // A new environment for each case, so that the case without a stored value finds no file
        // from the case before it.
        TUserEnvironment env;
        QDir().mkpath(QFileInfo(env.UserSettings()).path());
        if (c.stored) {
            Write(env.UserSettings(), "MessageBoxFlags", Binary(*c.stored));
        }
        Start();
        EXPECT_EQ(MessageBoxFlags, c.loaded) << std::hex << c.stored.value_or(0);
    }
}

TEST_F(SettingsTest, MessageBoxFlagsSurviveASave) {
    Start();
    MessageBoxFlags = 0x80000001;
    SaveSettings();
    // The save writes the value as it stands; the six bits are added only by the load that
    // follows, which turns 0x80000001 into 0x8000013F.
    EXPECT_EQ(ReadUser("MessageBoxFlags").toByteArray(), Binary(0x80000001));
    Start();
    EXPECT_EQ(MessageBoxFlags, 0x8000013Fu);
}

TEST_F(SettingsTest, OldCoverValueIsRenamedInTheUserFileOnly) {
    WriteUser("EnableCoverType0", 1);
    WriteSystem("EnableCoverType0", 0);
    Start();
    EXPECT_TRUE(EnableCover0);
    // There is no SaveSettings in this test: the old name is gone and the new one is on disk as
    // soon as Start returns.
    EXPECT_FALSE(ReadUser("EnableCoverType0").isValid());
    EXPECT_EQ(ReadUser("EnableCover0").toString(), "1");
    EXPECT_EQ(QSettings(Env.SystemSettings(), QSettings::IniFormat).value("EnableCoverType0").toString(),
              "0");
}

TEST_F(SettingsTest, RecentFileListSkipsGapsAndSavingAShorterListDeletesTheRest) {
    // The gaps are 2 and 6 to 9. Loading has to go on past them and order the entries by number,
    // with 10 after 5 and not next to 1 as a sort by text would have it.
    for (int n : {1, 3, 4, 5, 10}) {
        WriteUser(QStringLiteral("RecentFileList/file%1").arg(n), QStringLiteral("/p/%1.Qrv").arg(n));
    }
    WriteSystem("RecentFileList/file2", "/p/system.Qrv");  // the recent list is the user's alone
    Start();
    EXPECT_EQ(RecentFiles, QStringList({"/p/1.Qrv", "/p/3.Qrv", "/p/4.Qrv", "/p/5.Qrv", "/p/10.Qrv"}));

    // Commas, semicolons, equals signs, quotes and accented letters need escaping in an INI file,
    // and the text must come back unchanged.
    const QStringList saved = {"/p/Mi álbum, año=2026; \"copia\".Qrv", "/p/1.Qrv"};
    RecentFiles = saved;
    SaveSettings();
    Start();
    EXPECT_EQ(RecentFiles, saved);
    // The shorter list fills only file1 and file2. Entries left at 3, 4, 5 and 10 would come back
    // at the next load, since loading skips gaps.
    EXPECT_FALSE(ReadUser("RecentFileList/file3").isValid());
    EXPECT_FALSE(ReadUser("RecentFileList/file10").isValid());

    // The same from the file itself, as the next run reads it.
    TUserEnvironment next;
    // QSettings may share what it has read of a file within the process, so the file is copied to
    // a new path, where only its contents can give the answer. QFile::copy does not overwrite, so
    // only the folder is made beforehand.
    QDir().mkpath(QFileInfo(next.UserSettings()).path());
    ASSERT_TRUE(QFile::copy(Env.UserSettings(), next.UserSettings()));
    Start();
    EXPECT_EQ(RecentFiles, saved);
}

TEST_F(SettingsTest, ValueOfTheWrongFormKeepsTheDefaultAndIsLogged) {
    WriteUser("UserLanguage", "alemán");
    WriteUser("ShowMenu", QByteArray("\x00", 1));
    // Three bytes where the flags take four.
    WriteUser("MessageBoxFlags", Binary(0x80000000).left(3));
    WriteUser("CustomerFlags", 1);
    Start();
    // The expected language is not written out here but taken from Defaults, so the loaded one is
    // copied before that call sets the global again.
    const int loadedLanguage = UserLanguage;
    MainDefs->Defaults();
    EXPECT_EQ(loadedLanguage, UserLanguage);
    EXPECT_TRUE(ShowMenu);
    EXPECT_EQ(MessageBoxFlags, 0xFFFFFFFFu);
    Start();
    EXPECT_EQ(CustomerFlags, 1);  // the values after a bad one are still read
    const QString log = Log();
    for (const char* name : {"'UserLanguage'", "'ShowMenu'", "'MessageBoxFlags'"}) {
        EXPECT_TRUE(log.contains(QLatin1String(name))) << name;
    }
}

TEST_F(SettingsTest, FailedSaveRaises) {
    Start();
    QFile::remove(Env.UserSettings());
    // A folder cannot be opened as a file whatever the user's rights, so the save fails even for
    // root, whom a read-only file would not stop.
    ASSERT_TRUE(QDir().mkpath(Env.UserSettings()));  // a folder where the file should be
    EXPECT_THROW(SaveSettings(), ERegistryException);
}

TEST_F(SettingsTest, CheckUserLanguageMapsAndSavesOnlyAChange) {
    // 2055 (0x807) and 1031 (0x407) share their low ten bits, which name the language without its
    // region. Other languages are mapped too: 1043 goes to 1031, while 1027 and 1040 go to 3082.
    struct Case {
        int stored;
        int checked;
    } cases[] = {
        {1027, 3082}, {1043, 1031}, {1031, 1031}, {2055, 1031}, {1033, 1033}, {2057, 1033},
        {1036, 1036}, {1046, 2070}, {2070, 2070}, {3082, 3082}, {1040, 3082},
    };
    for (const Case& c : cases) {
        TUserEnvironment env;
        QDir().mkpath(QFileInfo(env.UserSettings()).path());
        Start();
        UserLanguage = c.stored;
        CheckUserLanguage();
        EXPECT_EQ(UserLanguage, c.checked) << c.stored;
        // The test sets the global without saving it, so a value in the file can only come from
        // CheckUserLanguage.
        const QVariant saved = QSettings(env.UserSettings(), QSettings::IniFormat).value("UserLanguage");
        if (c.stored == c.checked) {
            EXPECT_FALSE(saved.isValid()) << c.stored;
        } else {
            EXPECT_EQ(saved.toString().toInt(), c.checked) << c.stored;
        }
    }
}

TEST_F(SettingsTest, ProjectsFolderOfTheInstallFolderWins) {
    // InstallFolder is a global that outlives the test, so it is kept here and put back at the
    // end.
    const QString savedInstall = InstallFolder;
    InstallFolder = Env.Path("install");
    ProjectsFolder = "/documents/Mis Proyectos";
    Start();
    // The install folder has no Projects folder yet, so the load leaves the preset path alone.
    EXPECT_EQ(ProjectsFolder, "/documents/Mis Proyectos");
    QDir().mkpath(InstallFolder + "/Projects");
    Start();
    EXPECT_EQ(ProjectsFolder, InstallFolder + "/Projects");
    InstallFolder = savedInstall;
}

TEST_F(SettingsTest, ServiceHostsComeFromTheSettingsFiles) {
    Start();
    SetServiceAddresses(MainDefs->ServiceHosts());
    EXPECT_EQ(URLUserLogin, "https://ws.brevane.example/index.php?resource=WEBSRV210060");
    EXPECT_EQ(URLRegisterUser, "https://www.brevane.example/%s/index.php?resource=KRZM010040");
    EXPECT_EQ(URLRestService, "https://rest.brevane.example/Brevane");

    WriteSystem("Services/RestURL", "http://127.0.0.1:8123/");
    WriteSystem("Services/WebServiceURL", "http://127.0.0.1:8000");
    WriteUser("Services/WebServiceURL", "");  // the user's file wins: no web-service host
    WriteUser("Services/BMSHost", "127.0.0.1");
    WriteUser("Services/BMSPort", 9100);
    Start();
    SetServiceAddresses(MainDefs->ServiceHosts());
    // The stored host ends in a slash, yet the address has only one before Brevane.
    EXPECT_EQ(URLRestService, "http://127.0.0.1:8123/Brevane");
    EXPECT_EQ(URLRepository, "http://127.0.0.1:8123/svn");
    // An empty value in the user file is not the same as a missing one: it hides the system file's
    // host, and the addresses built on that host become empty.
    EXPECT_EQ(URLUserLogin, "");
    EXPECT_EQ(URLVersion, "");
    EXPECT_EQ(BMSHost, "127.0.0.1");
    EXPECT_EQ(BMSPort, 9100);
}

// The value may follow the name directly, after ':', '=' or both, or as the next argument, and $
// marks hexadecimal: $1F is 16 + 15 = 31. The first match decides even when its value is bad, so
// "=x" followed by "=1" finds nothing.
TEST_F(SettingsTest, Switches) {
    struct Case {
        QStringList arguments;  // after the program path
        bool found;
        int value;
    } cases[] = {
        {{"-DebugLevel=0"}, true, 0},
        {{"/DebugLevel:0"}, true, 0},
        {{"-DebugLevel", "0"}, true, 0},
        {{"/DebugLevel", "0"}, true, 0},
        {{"-DebugLevel0"}, true, 0},
        {{"-DebugLevel:=4"}, true, 4},
        {{"-DebugLevel=$1F"}, true, 31},
        {{"x.Qrv", "-DebugLevel=2", "-DebugLevel=3"}, true, 2},  // the first match counts
        {{"-debuglevel", "0"}, false, 99},                       // names are case-sensitive
        {{"DebugLevel=0"}, false, 99},
        {{"-DebugLevel", "-3"}, false, 99},  // the next argument is a switch: no value
        {{"-DebugLevel"}, false, 99},
        {{"-DebugLevel=abc"}, false, 99},
        {{"-DebugLevel", "1.5"}, false, 99},
        {{"-DebugLevel=x", "-DebugLevel=1"}, false, 99},
        {{"-DebugLevel=99999999999"}, false, 99},
    };
    for (const Case& c : cases) {
        // No case expects 99 from a switch that is found, so it shows that a refused switch leaves
        // the variable untouched.
        int value = 99;
        // The path itself looks like a switch with the value 5, which would come out if the search
        // began at the first element.
        const QStringList arguments =
            QStringList{"/DebugLevel5"} + c.arguments;  // the program path never counts
        EXPECT_EQ(ReadSwitch(arguments, "DebugLevel", value), c.found) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(value, c.value) << c.arguments.join(' ').toStdString();
    }
    EXPECT_TRUE(Log().contains("Param DebugLevel: 'abc' is not a valid integer value"));
}

}  // namespace
