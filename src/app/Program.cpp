#include "app/Program.h"

#include "album/Album.Layers.h"
#include "album/Album.Sheets.h"
#include "app/AppSupport.h"
#include "app/NewProject.h"
#include "app/RequestDealerData.h"
#include "app/StartUp.h"
#include "calendar/Album.Layers.Calendar.h"
#include "catalog/EntityRegistry.h"
#include "catalog/maindefs.FileResources.h"
#include "core/Debug.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.Glyphs.h"
#include "dunmarro/maindefs.h"
#include "ipp/ipp.io.jpeg.h"
#include "mainwindow/main.View.h"
#include "wizard/Assistant.Dlg.h"
#include "rtl/Threads.h"
#include "skin/InstallComponents.h"
#include "skin/SkinForm.h"
#include "skin/SkinInterface.h"
#include "skin/maindefs.DealerLogo.h"
#include "zuvo/ZuvoObjects.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>

#include <memory>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace brv {

namespace {

// Whether the program runs without a screen (the offscreen and minimal platforms of tests and benches).
bool Headless() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// Standard error always; a message box as well where there is a screen to show it on.
void ShowStartError(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    if (!Headless()) {
        QMessageBox::critical(nullptr, QStringLiteral("Brevane"), message, QMessageBox::Ok);
    }
}

// Without a screen nobody can answer a dialog: instead of waiting for ever, its texts go to standard error
// and it is answered with Cancel.
class THeadlessDialogs : public IDialogs {
public:
    int Execute(QDialog& ADialog) override {
        QStringList texts;
        for (const QLabel* label : ADialog.findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                texts.append(label->text());
            }
        }
        std::fprintf(stderr, "dialog %s answered with Cancel: %s\n",
                     ADialog.objectName().toUtf8().constData(),
                     texts.join(QStringLiteral(" | ")).toUtf8().constData());
        return mrCancel;
    }
};
THeadlessDialogs HeadlessDialogs;

// The objects of the start-up, freed in this order whichever of them exist. The installer goes before the
// catalogue manager, whose connection and entities it works on.
void TearDown() {
    if (CatalogueManager != nullptr) {
        try {
            RemoveResourceFonts();
        } catch (...) {
            WriteLogException();
        }
    }
    FreeResourceInstaller();
    FreeEntityManager();
    delete DebugDlg;
    FreeDealerLogo();
}

// Closes the main window as its Close does, a question on closing answered No.
void CloseMainViewAnsweringNo() {
    if (mainView != nullptr) {
        TScriptedDialogs answerNo([](QDialog&) { return int(mrNo); });
        mainView->close();
    }
}

// SIGTERM (the session that ends, a kill command) ends the program within seconds and without a question,
// leaving what a kill leaves: a new project the window showed is offered at the next start, a saved one
// holds what was written of its edits, and the next start clears or resumes the rest. The handler only
// writes to a socket and sets an alarm; the main thread reads the socket and ends the process. Should the
// main thread not come back to its loop in time, the alarm's default action ends the process instead.
int TermSockets[2] = {-1, -1};
constexpr unsigned kTermGraceSeconds = 5;

void OnTermSignal(int) {
    const int saved = errno;
    const char byte = 1;
    (void)::write(TermSockets[1], &byte, 1);
    ::alarm(kTermGraceSeconds);
    errno = saved;
}

[[noreturn]] void EndOnTerm() {
    WriteLog(QStringLiteral("SIGTERM: the program ends"), 0);
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace

void InstallTermHandler() {
    if (TermSockets[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, TermSockets) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(TermSockets[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { EndOnTerm(); });
    ::signal(SIGALRM, SIG_DFL);
    struct sigaction action = {};
    action.sa_handler = OnTermSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

namespace {

// BRV_TEST_SAVE_LOOP=<n> (tests only): the first layer of the first sheet of the open project moves one
// pixel to the right and the project is saved in place, n times, each completed save reported on standard
// output as "saved <left>"; then "left <left>" and the window closes. The crash tests kill the program in
// the middle of the loop and check that every reported save is in the file.
void RunSaveLoop(int ACount) {
    auto layer = []() -> TLayer* {
        TSheetList* sheets = mainView != nullptr ? mainView->Model().Sheets() : nullptr;
        if (sheets == nullptr || sheets->Count() == 0 || sheets->Get(0)->Layers()->Count() == 0) {
            return nullptr;
        }
        return sheets->Get(0)->Layers()->Get(0);
    };
    auto step = std::make_shared<std::function<void(int)>>();
    // The loop changes nothing more: a question on closing (a store the kill left with history) is answered
    // No, so that the program ends instead of waiting for an answer.
    *step = [step, layer, ACount](int ADone) {
        TLayer* moved = layer();
        if (moved != nullptr && ADone < ACount) {
            TMainModel& model = mainView->Model();
            model.Edit([moved] { moved->Offset(1, 0); });
            model.SaveCommand();
            std::printf("saved %d\n", moved->Left());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [step, ADone] { (*step)(ADone + 1); });
            return;
        }
        std::printf("left %d\n", moved != nullptr ? moved->Left() : -1);
        std::fflush(stdout);
        CloseMainViewAnsweringNo();
    };
    QTimer::singleShot(0, qApp, [step] { (*step)(0); });
}

void Finalize() {
    FinalizeSkin();
    FreeColorVariables();
    MainDefsFinalization();
}

}  // namespace

namespace {

// The locale of a language id's primary language; Spanish for any the program does not know.
QLocale LanguageLocale(int ALanguageID) {
    switch (ALanguageID & 0x3FF) {
        case 3:
            return QLocale(QLocale::Catalan, QLocale::Spain);
        case 7:
            return QLocale(QLocale::German, QLocale::Germany);
        case 9:
            return QLocale(QLocale::English, QLocale::UnitedStates);
        case 12:
            return QLocale(QLocale::French, QLocale::France);
        case 19:
            return QLocale(QLocale::Dutch, QLocale::Netherlands);
        case 22:
            return QLocale(QLocale::Portuguese, QLocale::Portugal);
        default:
            return QLocale(QLocale::Spanish, QLocale::Spain);
    }
}

}  // namespace

void LoadQtTranslations(int ALanguageID) {
    static std::unique_ptr<QTranslator> translator;
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
    }
    translator = std::make_unique<QTranslator>();
    // Qt's own texts (its dialogs, a text field's menu, ...) in the program's language.
    if (translator->load(LanguageLocale(ALanguageID), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
    } else {
        WriteLog(
            QStringLiteral("No translations of Qt's own texts for ") + LanguageLocale(ALanguageID).name(), 2);
        translator.reset();
    }
}

bool SetUpProgram(const QStringList& AArguments) {
    try {
        MainDefsInitialization(AArguments);
        LoadQtTranslations(UserLanguage);
        SkinGlyphSheetFileName = InstallFolder + QStringLiteral("/skin/Resources/Glyphs.psd");
        InstallJpegStreamReader();
        RegisterUserFileTypes();
        RegisterCalendarBoxKind();
        CreateColorVariables();
        InitializeZuvoObjects(InstallFolder);
        InitializeSkin(InstallFolder);
        RegisterInstallComponentsDlg();
        LoadPrivateFonts();
        InstallNewProjectWizard();
        InstallShopDialog();
    } catch (const std::exception& e) {
        const auto* own = dynamic_cast<const Exception*>(&e);
        ShowStartError(own != nullptr ? own->Message() : QString::fromUtf8(e.what()));
        FreeColorVariables();
        MainDefsFinalization();
        return false;
    }
    InstallApplicationErrorHandler();
    // A caller that scripts the dialogs keeps its script.
    if (Headless() && dynamic_cast<TScriptedDialogs*>(&Dialogs()) == nullptr) {
        SetDialogs(&HeadlessDialogs);
    }
    return true;
}

void TearDownProgram() {
    try {
        if (MainViewEntry().DestroyMainView) {
            MainViewEntry().DestroyMainView();
        }
    } catch (...) {
        ShowException(std::current_exception());
    }
    TearDown();
    Finalize();
}

int RunProgram(const QStringList& AArguments, const TProgramOptions& AOptions) {
    if (!SetUpProgram(AArguments)) {
        return 1;
    }
    if (AOptions.AfterSetup) {
        AOptions.AfterSetup();
    }
    InstallTermHandler();

    TStartUpResult result;
    try {
        result = TStartUpFrm::Execute(AArguments);
        if (!result.Terminate && result.WindowShown) {
            if (qEnvironmentVariableIsSet("BRV_TEST_SAVE_LOOP")) {
                RunSaveLoop(qEnvironmentVariableIntValue("BRV_TEST_SAVE_LOOP"));
            }
            QApplication::exec();
        }
    } catch (...) {
        ShowException(std::current_exception());
        result.ExitCode = 1;
    }
    try {
        if (MainViewEntry().DestroyMainView) {
            MainViewEntry().DestroyMainView();
        }
    } catch (...) {
        ShowException(std::current_exception());
        result.ExitCode = 1;
    }
    TearDownProgram();
    return result.ExitCode;
}

}  // namespace brv
