// The installer's dialog: its button sets and their places, the answers and the cancel of a transfer, the
// refresh that one burst of progress reports makes, that only the installer's end closes it, the "do not ask
// again" setting, and one run of the real installer thread declined at its question.
// test-main: gui
#include "skin/InstallComponents.h"

#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "skin/SkinInterface.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <thread>

namespace brv {
namespace {

// Exercises the installer dialog mostly without an event loop: the tests call its methods and
// click its buttons directly, then read back labels, button places and the codes that the response
// callback appends to Responses. MainDefs, QueryInstall and the configuration directory are
// process-wide, so SetUp renews them before each test. The progress test reports from a second
// thread and delivers the posted events by hand. The last test leaves the dialog's creation to
// TInstaller and answers it from a timer while it runs modally.
class InstallDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shoot::PrepareEnvironment(); }
    static void TearDownTestSuite() { FinalizeSkin(); }
    void SetUp() override {
        // Set before TMainDefs is created. Each test has its own fixture object and so its own
        // temporary directory, and DoNotAskAgain counts on starting without a user settings file.
        qputenv("XDG_CONFIG_HOME", FDir.path().toUtf8());
        MainDefs = std::make_unique<TMainDefs>();
        // DoNotAskAgain leaves this global false, so it is set again for whichever test runs next.
        QueryInstall = true;
    }
    void TearDown() override { MainDefs.reset(); }

    // The callback keeps a pointer to the fixture, so a dialog must not outlive the test body that
    // made it.
    std::unique_ptr<TInstallComponentsDlg> Make() {
        return std::make_unique<TInstallComponentsDlg>([this](int AResponse) { Responses.push_back(AResponse); });
    }
    static std::vector<QString> Names(const TInstallComponentsDlg& ADialog) {
        std::vector<QString> names;
        for (QPushButton* b : ADialog.ShownButtons()) {
            names.push_back(b->objectName());
        }
        return names;
    }
    static std::vector<int> Lefts(const TInstallComponentsDlg& ADialog) {
        std::vector<int> lefts;
        for (QPushButton* b : ADialog.ShownButtons()) {
            lefts.push_back(b->x());
        }
        return lefts;
    }
    // Finds hidden buttons as well, and gives null for an unknown name, which the callers
    // dereference unchecked.
    static QPushButton* Button(QWidget& AForm, const char* AName) {
        return AForm.findChild<QPushButton*>(QString::fromLatin1(AName));
    }

    QTemporaryDir FDir;
    std::vector<int> Responses;
};

// One dialog goes through all the rows, so their order matters: 0x3F expects the lone CancelBtn
// that 0x36 has just set. The low hex digit picks the buttons and the next one the icon, so 0x31
// gives Cancel and Ok with an icon, 0x04 No and Yes without. One button stands at 162, two at 20
// and 305, three at all of these places.
TEST_F(InstallDialog, StylesChooseButtonsPlacesAndIcons) {
    auto dialog = Make();
    const struct {
        uint32_t Style;
        std::vector<QString> Buttons;
        std::vector<int> Lefts;
        bool Icon;
    } table[] = {
        {0x40, {"OkBtn"}, {162}, true},
        {0x31, {"CancelBtn", "OkBtn"}, {20, 305}, true},
        {0x12, {"AbortBtn", "IgnoreBtn", "RetryBtn"}, {20, 162, 305}, true},
        {0x23, {"CancelBtn", "NoBtn", "YesBtn"}, {20, 162, 305}, true},
        {0x04, {"NoBtn", "YesBtn"}, {20, 305}, false},
        {0x55, {"CancelBtn", "RetryBtn"}, {20, 305}, false},
        {0x36, {"CancelBtn"}, {162}, true},
        {0x3F, {"CancelBtn"}, {162}, true},  // other button codes keep the buttons
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.Style);
        // The extra high bits must be dropped: 0xF031 has to read back as 0x31.
        dialog->SetMessageStyle(row.Style | 0xF000);
        EXPECT_EQ(dialog->MessageStyle(), row.Style);
        EXPECT_EQ(Names(*dialog), row.Buttons);
        EXPECT_EQ(Lefts(*dialog), row.Lefts);
        int shown = 0;
        // Counts every push button, to catch one that is showing but missing from ShownButtons().
        // The dialog itself is never shown here, so isVisible() would be false for all of them;
        // isHidden() tells the explicit state.
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            shown += b->isHidden() ? 0 : 1;
        }
        EXPECT_EQ(shown, int(row.Buttons.size()));
        EXPECT_EQ(!dialog->Icon()->pixmap().isNull(), row.Icon);
    }
}

// With no question asked before the transfer, Cancel is kept inside the dialog: InstallProgress
// turns from 1 to 2, the button goes disabled against a second click, and the callback hears
// nothing.
TEST_F(InstallDialog, TransferWithoutQuestionCancelsItself) {
    auto dialog = Make();
    EXPECT_EQ(dialog->ICDLabel1()->text(), GetResourceString(6349));
    dialog->InstallStart();
    EXPECT_EQ(dialog->ICDLabel1()->text(), QStringLiteral("Descargando archivos del catálogo..."));
    EXPECT_EQ(Names(*dialog), std::vector<QString>{"CancelBtn"});
    EXPECT_FALSE(dialog->ProgressBar()->isHidden());
    EXPECT_EQ(dialog->ProgressBar()->value(), 0);
    EXPECT_EQ(dialog->InstallProgress(QStringLiteral("a.jpg"), 10), 1);
    Button(*dialog, "CancelBtn")->click();
    EXPECT_FALSE(Button(*dialog, "CancelBtn")->isEnabled());
    EXPECT_EQ(dialog->InstallProgress(QStringLiteral("b.jpg"), 20), 2);
    EXPECT_TRUE(Responses.empty());
    dialog->QueryInstallFail();  // a later style keeps Cancel disabled
    dialog->SetMessageStyle(0x36);
    EXPECT_FALSE(Button(*dialog, "CancelBtn")->isEnabled());
}

// Once QueryInstall() has been called, Cancel goes to the callback as code 2 even during the
// transfer; the button stays enabled and InstallProgress still returns 1.
TEST_F(InstallDialog, AfterTheQuestionButtonsAnswer) {
    auto dialog = Make();
    dialog->QueryInstall();
    EXPECT_EQ(dialog->ICDLabel1()->text(), GetResourceString(6348));
    EXPECT_TRUE(dialog->ProgressBar()->isHidden());
    EXPECT_EQ(Names(*dialog), (std::vector<QString>{"CancelBtn", "OkBtn"}));
    Button(*dialog, "OkBtn")->click();
    dialog->InstallStart();
    Button(*dialog, "CancelBtn")->click();
    EXPECT_TRUE(Button(*dialog, "CancelBtn")->isEnabled());
    EXPECT_EQ(dialog->InstallProgress(QStringLiteral("c.jpg"), 30), 1);
    // These buttons are hidden under the current style, but click() only requires a button to be
    // enabled. The order of the names gives the codes 3 to 7.
    for (const char* name : {"AbortBtn", "RetryBtn", "IgnoreBtn", "YesBtn", "NoBtn"}) {
        Button(*dialog, name)->click();
    }
    EXPECT_EQ(Responses, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(dialog->isVisible());  // no button closes it
}

TEST_F(InstallDialog, ABurstOfProgressMakesOneRefresh) {
    auto dialog = Make();
    dialog->InstallStart();
    struct TCounter : QObject {
        int Count = 0;
        // Returning false lets the counted event go on to the dialog, which still has to update
        // its label and bar.
        bool eventFilter(QObject*, QEvent* AEvent) override {
            Count += AEvent->type() == TInstallComponentsDlg::RefreshEventType() ? 1 : 0;
            return false;
        }
    } counter;
    dialog->installEventFilter(&counter);
    std::thread worker([&] {
        for (int i = 1; i <= 50; ++i) {
            dialog->InstallProgress(QStringLiteral("file%1.jpg").arg(i), i * 2);
        }
    });
    // Joining first means that all 50 reports are made before any event is delivered, so the
    // single refresh must show the last one: file50.jpg and 50 * 2 = 100.
    worker.join();
    QCoreApplication::sendPostedEvents(dialog.get());
    EXPECT_EQ(counter.Count, 1);
    EXPECT_EQ(dialog->ICDLabel2()->text(), QStringLiteral("file50.jpg"));
    EXPECT_EQ(dialog->ProgressBar()->value(), 100);
    // Once a refresh has been delivered, the next report must post a new one, or the display would
    // stay at the old values.
    dialog->InstallProgress(QStringLiteral("again.jpg"), 5);
    QCoreApplication::sendPostedEvents(dialog.get());
    EXPECT_EQ(counter.Count, 2);
}

// close() and reject() are both refused while the installer works; InstallTerminated() hides the
// dialog and leaves result 1.
TEST_F(InstallDialog, OnlyTheInstallersEndCloses) {
    auto dialog = Make();
    dialog->show();
    EXPECT_FALSE(dialog->close());
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    dialog->InstallTerminated();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), 1);
}

// Ok applies the ticked box at once, while after Cancel the setting changes only when the dialog
// is destroyed. The inner blocks force that destruction before the checks that follow them.
TEST_F(InstallDialog, DoNotAskAgain) {
    {
        auto dialog = Make();
        EXPECT_FALSE(dialog->DisableQueryInstall()->isChecked());
        dialog->QueryInstall();
        dialog->DisableQueryInstall()->setChecked(true);
        Button(*dialog, "OkBtn")->click();
        EXPECT_FALSE(QueryInstall);
    }
    EXPECT_FALSE(QFileInfo::exists(TMainDefs::UserFileName()));  // the setting agreed: nothing saved
    QueryInstall = true;
    {
        auto dialog = Make();
        dialog->QueryInstall();
        dialog->DisableQueryInstall()->setChecked(true);
        Button(*dialog, "CancelBtn")->click();
        EXPECT_TRUE(QueryInstall);
    }
    EXPECT_FALSE(QueryInstall);
    EXPECT_TRUE(QFileInfo::exists(TMainDefs::UserFileName()));
    QueryInstall = false;
    auto off = Make();
    EXPECT_TRUE(off->DisableQueryInstall()->isChecked());
}

// A file that always needs installing.
class TPendingFile : public IFileResource {
public:
    int ID() const override { return 7; }
    const QString& Name() const override { return FName; }
    int FileSize() const override { return 10; }
    const QByteArray& Hash() const override { return FHash; }
    int ContentFileCommit() const override { return 3; }
    int CurrentFileCommit() const override { return 0; }
    void SetCurrentFileCommit(int) override {}
    bool InstallNeeded() const override { return true; }

private:
    // Kept as members because Name() and Hash() return references.
    QString FName = QStringLiteral("Fonts\\Pending.ttf");
    QByteArray FHash = QByteArray(32, '\0');
};

// Hands out a pointer to its own File, so it has to outlive the installer; the test declares it
// first for that reason.
class TOneFileCatalogue : public IInstallerCatalogue {
public:
    std::vector<IFileResource*> FileResources() override { return {&File}; }
    std::vector<int> Dependencies(int) override { return {}; }
    void Record(const std::vector<IFileResource*>&) override {}
    TPendingFile File;
};

TEST_F(InstallDialog, InstallerRunDeclinedAtTheQuestion) {
    TOneFileCatalogue catalogue;
    TInstaller installer(catalogue);
    UseInstallComponentsDlg(installer);
    installer.Start();
    // 7 is the ID that TPendingFile reports.
    installer.Add(7, 0);
    std::vector<QString> seen;
    TScriptedDialogs script([&](QDialog& d) {
        // The cast is unchecked, so this script suits only a run whose dialogs are all
        // TInstallComponentsDlg.
        auto& dialog = static_cast<TInstallComponentsDlg&>(d);
        QTimer poll;
        // exec() blocks this function, so a timer inside its event loop watches for the question,
        // known by style 0x31. The check on seen keeps a later tick from clicking Cancel again.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (dialog.MessageStyle() == 0x31 && seen.empty()) {
                seen.push_back(dialog.ICDLabel1()->text());
                Button(dialog, "CancelBtn")->click();
            }
        });
        poll.start(5);
        // Declining does not close the dialog by itself; exec() returns when the installer ends
        // it.
        return d.exec();
    });
    EXPECT_FALSE(installer.Install());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], GetResourceString(6348));
    EXPECT_TRUE(installer.Cancelled());
}

}  // namespace
}  // namespace brv
