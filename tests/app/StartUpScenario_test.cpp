// labels: startup
// The program block and the splash run for real, one process per scenario, in a fresh home and offline: the
// hand-over, the exit code, the end of the workers, and which project is opened or forgotten.
#include "BrevaneVersion.h"
#include "dunmarro/UserEnvironment.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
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
        {"plain", false, 0, {"HANDOFF wizard", "END installer=freed manager=freed"}},
        // No shop chosen and the flag asks for one: Cancel ends the program without hand-over.
        {"shop-cancel", false, 0, {"DIALOG RequestDealerDataDlg", "END installer=freed manager=freed"}},
        // The same with an "Import" folder: its installer was created, never started, and is freed.
        {"shop-cancel", true, 0, {"DIALOG RequestDealerDataDlg", "END installer=freed manager=freed"}},
        // The catalogue files cannot be installed: the running installer is stopped and awaited, then 1.
        {"install-fails", false, 1, {"INSTALLER started=1", "END installer=freed manager=freed"}},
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

TEST_F(StartUpScenarioTest, AFailureWhileForgettingTheLastProjectEndsTheStartNormally) {
    // The settings cannot be written (their folder is a file), so forgetting the bad project raises inside
    // the step: the project is still forgotten for the run and the start goes on, once.
    const QString bad = MakeFile("roto.Qrv", "not a project");
    MakeFile("config-file", "");
    Env.Set("XDG_CONFIG_HOME", Env.Path("config-file"));
    const TRun run = Run("current=" + bad);
    EXPECT_FALSE(run.Crashed);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Lines, (QStringList{"HANDOFF wizard", "END installer=freed manager=freed"}));
}

}  // namespace
