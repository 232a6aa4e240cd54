// labels: startup
// The program block and the splash run for real, one process per scenario, in a fresh home and offline: the
// hand-over, the exit code, the end of the workers, and which project is opened or forgotten.
#include "BrevaneVersion.h"
#include "dunmarro/UserEnvironment.h"
#include "web/ChainPeer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>

namespace {

struct TRun {
    int ExitCode = -1;
    bool Crashed = true;
    QStringList Lines;
    qint64 Milliseconds = 0;
};

class StartUpScenarioTest : public ::testing::Test {
protected:
    TRun Run(const QString& AScenario, const QStringList& AArguments = {}) {
        QProcess process;
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(BRV_SCENARIO_PROGRAM), QStringList{AScenario} + AArguments);
        TRun run;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the start-up did not end: " << AScenario.toStdString();
            return run;
        }
        run.Milliseconds = timer.elapsed();
        run.Crashed = process.exitStatus() != QProcess::NormalExit;
        run.ExitCode = process.exitCode();
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty()) {
                run.Lines.append(QString::fromUtf8(line));
            }
        }
        return run;
    }
    QString StoredCurrentProject() const {
        return QSettings(Env.UserSettings(), QSettings::IniFormat).value(QStringLiteral("CurrentProject")).toString();
    }
    QString MakeFile(const QString& AName, const QByteArray& AContent) const {
        const QString name = Env.Path(AName);
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AContent);
        return name;
    }

    TUserEnvironment Env;
};

TEST_F(StartUpScenarioTest, HandOverExitCodeAndWorkers) {
    struct TCase {
        const char* Scenario;
        bool MakeImportFolder;
        int ExitCode;
        QStringList Expected;  // lines of the run, in order
    };
    const std::vector<TCase> cases = {
        // Offline and without any project: the wizard comes next.
        {"plain", false, 0, {"HANDOFF wizard", "DEALER 99", "END installer=freed manager=freed"}},
        // No shop chosen and the flag asks for one: Cancel ends the program without hand-over.
        {"shop-cancel", false, 0, {"DIALOG RequestDealerDataDlg", "DEALER 0", "END installer=freed manager=freed"}},
        // The same with an "Import" folder: its installer was created, never started, and is freed.
        {"shop-cancel", true, 0, {"DIALOG RequestDealerDataDlg", "DEALER 0", "END installer=freed manager=freed"}},
        // The catalogue files cannot be installed: the running installer is stopped and awaited, then 1.
        {"install-fails", false, 1, {"INSTALLER started=1", "DEALER 99", "END installer=freed manager=freed"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Scenario) + (c.MakeImportFolder ? " with Import" : ""));
        if (c.MakeImportFolder) {
            QDir().mkpath(Env.UserDataFolder() + "/Import/vacia");
        }
        const TRun run = Run(QLatin1String(c.Scenario));
        EXPECT_FALSE(run.Crashed);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_EQ(run.Lines, c.Expected);
        // Offline nothing waits for the network: the start takes about the splash's final pause.
        EXPECT_LT(run.Milliseconds, 15000);
    }
}

TEST_F(StartUpScenarioTest, AProjectArgumentWinsOverTheLastProject) {
    const QString last = MakeFile("last.Qrv", "PROJ last");
    const QString named = MakeFile("Viaje.QRV", "PROJ named");
    const QString notProject = MakeFile("notas.txt", "PROJ but not by its name");
    // An argument with the extension that does not exist is passed over; the next one is taken.
    const TRun run =
        Run("current=" + last, {notProject, Env.Path("falta.Qrv"), named, MakeFile("otro.qrv", "PROJ other")});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Lines.value(0), "HANDOFF project " + named);
    EXPECT_EQ(StoredCurrentProject(), named);
}

TEST_F(StartUpScenarioTest, TheLastProjectIsOpenedOrForgotten) {
    const QString good = MakeFile("bueno.Qrv", "PROJ good");
    TRun run = Run("current=" + good);
    EXPECT_EQ(run.Lines.value(0), "HANDOFF project " + good);

    const QString bad = MakeFile("roto.Qrv", "not a project");
    run = Run("current=" + bad);
    EXPECT_FALSE(run.Crashed);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Lines.value(0), "HANDOFF wizard");
    EXPECT_EQ(StoredCurrentProject(), QString());
}

// A new project the window showed before the program died unsaved is offered at the next start, also when
// it is the last project: Yes opens it, No deletes it, no answer keeps it. What never reached the window
// goes without a word.
TEST_F(StartUpScenarioTest, ANewProjectShownAndNeverSavedIsOfferedAgain) {
    const QString folder = Env.UserDataFolder() + QStringLiteral("/tmp");
    QDir().mkpath(folder);
    const QString shown = folder + QStringLiteral("/{6b4d8a7e-1f9c-4e3a-9c7d-8b9a0a1b2c3d}.Qrv");
    const QString mark = folder + QStringLiteral("/{6b4d8a7e-1f9c-4e3a-9c7d-8b9a0a1b2c3d}.shown");
    const QString neverShown = folder + QStringLiteral("/{7c5e9b8f-2a0d-4f4b-8d8e-9c0b1b2c3d4e}.Qrv");
    const auto make = [](const QString& AName, const QByteArray& AContent) {
        QFile file(AName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AContent);
    };
    make(shown, "PROJ shown");
    make(mark, "");
    make(neverShown, "PROJ never shown");

    TRun run = Run("current=" + shown);
    EXPECT_EQ(run.Lines.mid(0, 2), (QStringList{"DIALOG ShownProjectDlg", "HANDOFF wizard"}));
    EXPECT_FALSE(QFileInfo::exists(neverShown));
    EXPECT_TRUE(QFileInfo::exists(shown) && QFileInfo::exists(mark)) << "kept without an answer";

    run = Run("current=" + shown + "+shown=yes");
    EXPECT_EQ(run.Lines.mid(0, 2), (QStringList{"DIALOG ShownProjectDlg", "HANDOFF project " + shown}));

    run = Run("shown=no");
    EXPECT_EQ(run.Lines.mid(0, 2), (QStringList{"DIALOG ShownProjectDlg", "HANDOFF wizard"}));
    EXPECT_FALSE(QFileInfo::exists(shown));
    EXPECT_FALSE(QFileInfo::exists(mark));
}

TEST_F(StartUpScenarioTest, AFailureWhileForgettingTheLastProjectEndsTheStartNormally) {
    // The settings cannot be written (their folder is a file), so forgetting the bad project raises inside
    // the step: the project is still forgotten for the run and the start goes on, once.
    const QString bad = MakeFile("roto.Qrv", "not a project");
    MakeFile("config-file", "");
    Env.Set("XDG_CONFIG_HOME", Env.Path("config-file"));
    const TRun run = Run("current=" + bad);
    EXPECT_FALSE(run.Crashed);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Lines, (QStringList{"HANDOFF wizard", "DEALER 99", "END installer=freed manager=freed"}));
}

TEST_F(StartUpScenarioTest, OnlineTheStartAsksTheChainInOrder) {
    // A second peer serves the shop's logo, so that the dealer answer can name its address.
    QTemporaryDir files;
    QImage logo(6, 2, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    ASSERT_TRUE(logo.save(files.filePath("5"), "PNG"));
    brv::TChainPeer logos(QJsonObject{{"files_dir", files.path()}});
    const QString dealer =
        "<Dealer><DealerNumber>321</DealerNumber><DealerName>Foto Sol</DealerName><BMSHost>bms.fotosol.example</BMSHost>"
        "<BMSPort>7001</BMSPort><MachineNumber>4321</MachineNumber><MachineType>51</MachineType><MachineName>Caja</MachineName>"
        "<PriceCurrency>EUR</PriceCurrency><TaxType>21</TaxType><TaxDescription>IVA</TaxDescription>"
        "<TaxIncludedFlag>true</TaxIncludedFlag><OrderAtHome>true</OrderAtHome><OrderAtShop>false</OrderAtShop>"
        "<ExportAlbum>true</ExportAlbum><OrderAlbum>true</OrderAlbum><DealerLogo>" +
        logos.URL("/svn/CommitFile/5") + "</DealerLogo></Dealer>";
    const QString version = "<Version><Version>" BRV_VERSION_STRING "</Version><URL>http://127.0.0.1:1/x</URL></Version>";
    brv::TChainPeer chain(QJsonObject{{"xml", QJsonObject{{"WEBSRV100200", dealer}, {"WEBSRV250220", version}}},
                                      {"products", QJsonArray{QJsonArray{1, false}}},
                                      {"local_product_codes", QJsonArray{}},
                                      {"strings", R"(<Strings><String ID="5637" Value="Listo"/></Strings>)"}});
    QSettings settings(Env.UserSettings(), QSettings::IniFormat);
    settings.setValue("Services/WebServiceURL", chain.URL(""));
    settings.setValue("Services/RestURL", chain.URL(""));
    settings.sync();

    // Every refresh asked for: shop (bit 0), products and codes (1), texts (2), update (3).
    const TRun run = Run("online+shop=fotosol+flags=15");
    EXPECT_FALSE(run.Crashed);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Lines, (QStringList{"DIALOG RequestDealerDataDlg", "HANDOFF wizard", "DEALER 321",
                                      "END installer=freed manager=freed"}));
    QStringList order;
    for (const auto& request : chain.Requests()) {
        const QJsonObject entry = request.toObject();
        order << entry["route"].toString() + " " + entry["resource"].toString();
    }
    EXPECT_EQ(order, (QStringList{"index.php WEBSRV100200", "index.php WEBSRV250220", "Products ",
                                  "LocalProductCodes ", "ResourceStrings "}));
    EXPECT_EQ(QImage(Env.UserDataFolder() + "/DealerLogoHiRes.png").pixelColor(0, 0), QColor(Qt::darkGreen));
    QFile strings(Env.UserDataFolder() + "/Cache/Strings.xml");
    ASSERT_TRUE(strings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(strings.readAll().contains("Listo"));
}

}  // namespace
