/*
 * Runs the program's start-up as a chain of states on the main thread, behind a splash, and then
 * hands the result to the main window. SetState queues OnState, which runs one step through
 * RunStep and decides what an error means; the step then queues its successor, waits for a dialog
 * or the update thread to do so, or ends the splash with a modal result. Steps share their outcome
 * through members such as FProject, FCloseForUpdate and FExitCode, and through the global
 * CurrentProject. Execute reads those once the modal loop has ended, and hands over only when that
 * loop ended with mrOk.
 */
#include "app/StartUp.h"

#include "album/Album.Storage.h"
#include "app/AppSupport.h"
#include "app/DemoProject.h"
#include "app/NewProject.h"
#include "wizard/Assistant.Dlg.h"
#include "app/RequestDealerData.h"
#include "app/StartUp.Refresh.h"
#include "catalog/EntityRegistry.h"
#include "catalog/UpdateThread.h"
#include "checkout/LoginPageServer.h"
#include "core/Debug.h"
#include "core/ObjectStorage.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/TemporaryProjects.h"
#include "mainwindow/main.Order.h"
#include "mainwindow/main.View.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Format.h"
#include "rtl/Threads.h"
#include "skin/TaskDialogEx.h"
#include "skin/YesMessage.h"
#include "skin/maindefs.DealerLogo.h"
#include "zuvo/ZuvoRender.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace brv {

// Returns a complete project or raises: when LoadFromFile raises, the half-read storage is freed
// on the way out. LoadProject turns the error into a log entry and, where wanted, a message.
std::function<TProjectPtr(const QString& AFileName)> ProjectLoader = [](const QString& AFileName) -> TProjectPtr {
    auto project = std::make_unique<TCustomAlbumStorage>();
    project->LoadFromFile(AFileName, false);
    return project;
};

// The reason follows after a blank line; with an empty reason the text ends after the file's
// sentence.
QString ProjectLoadErrorText(const QString& AFileName, const QString& AReason) {
    QString text = Format(GetResourceString(5745), {QDir::toNativeSeparators(AFileName)});
    if (!AReason.isEmpty()) {
        text += QStringLiteral("\n\n") + AReason;
    }
    return text;
}

// The entry is built on the first call and returned by reference, so a callback replaced through
// it is the one used by later calls. CreateMainView may be left empty, as its callers test it;
// Execute calls the two Show callbacks untested, so they must stay set.
TMainViewEntry& MainViewEntry() {
    static TMainViewEntry entry{
        [] {
            // An existing window is kept, so a second call, such as the retry in Execute, cannot
            // create another.
            if (mainView == nullptr) {
                TmainView::CommandRunner = RunCommand;
                mainView = new TmainView();
                mainView->setAttribute(Qt::WA_DeleteOnClose);
            }
        },
        [](TProjectPtr AProject) {
            if (mainView == nullptr) {
                return false;
            }
            // For the moment both pointers hold the same object, so AProject must let go as soon
            // as the cast has succeeded, or it would be freed twice. When the cast fails, AProject
            // still owns the object and frees it, and the window shows without a project.
            std::unique_ptr<TCustomAlbumStorage> project(dynamic_cast<TCustomAlbumStorage*>(AProject.get()));
            if (project) {
                (void)AProject.release();
                mainView->SetProject(std::move(project));
            }
            mainView->show();
            return true;
        },
        // Without a project the new-project wizard shows; the demo project waits in the projects folder for
        // the open-project dialog (made the first time).
        [] {
            if (mainView == nullptr) {
                return false;
            }
            // The demo project is an extra: a failure to make it is logged and the wizard shows
            // all the same.
            try {
                const QString demo = DemoProjectFileName();
                if (!QFileInfo::exists(demo)) {
                    MakeDemoProject(demo);
                }
            } catch (...) {
                WriteLogException();
            }
            return ShowNewProjectWizard(mainView);
        },
        [] {
            // Either pointer may be null here, which delete ignores.
            delete AssistantDlg;
            delete mainView;
        }};
    return entry;
}

// The names are looked up by the number of the state, so a state added to or moved in TState needs
// the same change here. CheckUpdates is 5 and finds the sixth entry; a missing entry would shift
// the logged names or read past the table.
QString TStartUpFrm::StateName(TState AState) {
    static const char* const names[] = {"NULL",
                                        "__BEGIN__",
                                        "InitManager",
                                        "ImportFiles",
                                        "RequestDealerData",
                                        "CheckUpdates",
                                        "CreateComponents",
                                        "RequestProducts",
                                        "RequestLocalProductCodes",
                                        "RequestResourceStrings",
                                        "CreateForms",
                                        "CheckOpenProject",
                                        "CheckCurrentProject",
                                        "InitializationCompleted",
                                        "CheckMemoryStatus",
                                        "__END__"};
    return QLatin1String(names[static_cast<int>(AState)]);
}

// Only builds the window; no step runs until the first showEvent. The version label stays empty
// until the InitManager step fills it.
TStartUpFrm::TStartUpFrm(const QStringList& AArguments, QWidget* AParent)
    : TSkinForm(AParent), FArguments(AArguments) {
    setObjectName(QStringLiteral("StartUpFrm"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setWindowTitle(AppTitle);
    SetClientSize(480, 280);
    WriteLog(AppTitle, 0);
    WriteLogFmt(QStringLiteral("InstallPath=%s"), {InstallFolder}, 0);
    FProgramNameLabel = MakeLabel(QStringLiteral("ProgramNameLabel"), QStringLiteral("Brevane"), QRect(32, 150, 416, 48));
    QFont name = FProgramNameLabel->font();
    name.setPixelSize(38);
    name.setBold(true);
    FProgramNameLabel->setFont(name);
    FSoftwareVersionLabel = MakeLabel(QStringLiteral("SoftwareVersionLabel"), QString(), QRect(34, 198, 414, 20));
    FMessageTextLbl = MakeLabel(QStringLiteral("MessageTextLbl"), QStringLiteral("Cargando datos iniciales"),
                                QRect(34, 240, 414, 20));
    for (QLabel* label : {FProgramNameLabel, FSoftwareVersionLabel, FMessageTextLbl}) {
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    }
    // The skin's texts come from the catalogue: the splash is skinned once the catalogue manager exists.
}

// FThread is set from CheckUpdates until UpdateThreadTerminated, so there is something to detach
// only when the splash goes while the update check is still running. The handlers capture this
// splash, hence they are cleared before Terminate is called.
TStartUpFrm::~TStartUpFrm() {
    // The update thread frees itself; it must not call into a splash that is gone.
    if (FThread != nullptr) {
        FThread->OnStatus = nullptr;
        FThread->OnError = nullptr;
        FThread->OnCloseNeeded = nullptr;
        FThread->OnTerminate = nullptr;
        FThread->Terminate();
    }
}

void TStartUpFrm::paintEvent(QPaintEvent* AEvent) {
    QPainter painter(this);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(0x1d, 0x4e, 0x6e));
    background.setColorAt(1, QColor(0x0b, 0x22, 0x33));
    painter.fillRect(rect(), background);
    try {
        TIEBitmap* logo = GetDealerLogo();
        // With the client size of 480 x 280 the card is 432 x 124, which leaves 400 x 100 for the
        // logo. A logo of 1000 x 500 is scaled by the smaller ratio, 0.2, to 200 x 100.
        const QRect card(24, 16, width() - 48, 124);
        // The bitmap's address tells whether the scaled copy is still current. A logo changed
        // within the same bitmap object would go unnoticed, so RequestDealerData resets both
        // fields. When the conversion raises, FLogoSource keeps its old value and the next paint
        // tries again.
        if (logo != FLogoSource) {
            const QImage image = logo != nullptr ? logo->ToQImage() : QImage();
            FLogo = image.isNull() ? QImage()
                                   : image.scaled(card.size() - QSize(32, 24), Qt::KeepAspectRatio,
                                                  Qt::SmoothTransformation);
            FLogoSource = logo;
        }
        if (!FLogo.isNull()) {
            // The dealer's logo on a light card, whatever colours it has.
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xf7, 0xf9, 0xfb));
            painter.drawRoundedRect(card, 10, 10);
            // Centres the logo on the card: the card's centre is (239, 77), so a logo of 200 x 100
            // is drawn from (139, 27).
            painter.drawImage(
                QPoint(card.center().x() - FLogo.width() / 2, card.center().y() - FLogo.height() / 2), FLogo);
        }
    } catch (const Exception&) {
        WriteLogException();  // an unreadable logo leaves the space empty
    }
    TSkinForm::paintEvent(AEvent);
}

// A window can be shown more than once; FStarted keeps a later show from starting the chain a
// second time.
void TStartUpFrm::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    if (!FStarted) {
        FStarted = true;
        SetState(TState::Begin);
    }
}

// FState changes at once, but the step itself runs later from the queue, so steps do not nest
// inside each other. The call carries its own AValue and does not depend on what FState holds by
// then.
void TStartUpFrm::SetState(TState AValue) {
    FState = AValue;
    TThread::ForceQueue(nullptr, QPointer<QObject>(this), [this, AValue] { OnState(AValue); });
}

// Empties FProject, so a second call returns null. Execute must call it while the splash still
// exists.
TProjectPtr TStartUpFrm::TakeProject() {
    return std::move(FProject);
}

// The label would not repaint while a step keeps the main thread busy, so events are processed
// here, without user input. Queued calls run too: a step must queue its successor after its last
// Show, or the successor would start in the middle of it.
void TStartUpFrm::Show(const QString& AText) {
    FMessageTextLbl->setText(AText);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The single place where a step's error is handled. A failure with the last project or the first
// failure of CreateForms lets the start go on, an import error is shown, and another error is
// shown and ends the splash with exit code 1.
void TStartUpFrm::OnState(TState AValue) {
    WriteLogFmt(QStringLiteral("TStartUpFrm.OnState(AValue=%s)"), {StateName(AValue)}, 0);
    try {
        RunStep(AValue);
    } catch (...) {
        WriteLogException();
        if (AValue == TState::CheckCurrentProject) {
            // The project of the last run cannot be opened: it is forgotten, and the start goes on.
            FProject.reset();
            CurrentProject.clear();
            SetState(TState::InitializationCompleted);
        } else if (AValue == TState::CreateForms && !FCreateFormsFailed) {
            // Execute tries the window once more.
            FCreateFormsFailed = true;
            SetState(TState::CheckOpenProject);
        } else {
            // An error raised by the import itself arrives with the next step already queued by
            // RunStep, so showing it is enough; calling done as well would end a start that can
            // continue.
            ShowException(std::current_exception());
            if (AValue != TState::ImportFiles) {
                // Nothing queued the next step: the start-up cannot go on.
                FExitCode = 1;
                done(mrAbort);
            }
        }
    }
}

// Each branch must queue a further state, hand that duty to something that will, or call done;
// otherwise the splash stays up with nothing left to run. RequestDealerData and CheckUpdates have
// no next() here because they choose their own moment.
void TStartUpFrm::RunStep(TState AValue) {
    // The order of TState is the order of the start-up: ImportFiles is 3, so next() queues 4,
    // RequestDealerData.
    const auto next = [this, AValue] { SetState(static_cast<TState>(static_cast<int>(AValue) + 1)); };
    const auto show = [this](const QString& AText) { Show(AText); };
    switch (AValue) {
    case TState::Null:
        break;
    case TState::Begin:
        next();
        break;
    case TState::InitManager:
        FSoftwareVersionLabel->setText(QStringLiteral("Versión ") + GetApplicationVersion());
        Show(QStringLiteral("Iniciando el programa"));
        // Must come before LoadSkin, since the skin takes its texts from the catalogue. The splash
        // texts up to this point are literals for the same reason.
        InitEntityManager();
        LoadSkin();
        if (DebugDlg == nullptr) {
            new TDebugDlg();  // sets DebugDlg
        }
        next();
        break;
    case TState::ImportFiles:
        // Temporary projects of layout runs that a crash or a kill ended stay behind: cleared first, and so
        // is the way to a web site login page that an earlier run did not see through.
        ClearDeadRunLeftovers(UserDataFolder);
        RemoveLoginPages();
        // The next step follows also when the import stops at a file (queued after the walk: the texts it
        // shows let queued calls run).
        try {
            ImportFiles(show);
        } catch (...) {
            next();
            // Passed on so that OnState logs and shows it.
            throw;
        }
        next();
        break;
    case TState::RequestDealerData:
        RequestDealerData();
        break;
    case TState::CheckUpdates:
        CheckUpdates();
        break;
    case TState::CreateComponents:
        // False covers a cancelled installation as well as a failed one; both end the program with
        // exit code 1.
        if (!CreateComponents(show)) {
            WriteLog(QStringLiteral("TStartUpFrm: the catalogue files could not be installed"), 3);
            FExitCode = 1;
            done(mrAbort);
            return;
        }
        next();
        break;
    case TState::RequestProducts:
        RequestProducts(show);
        next();
        break;
    case TState::RequestLocalProductCodes:
        RequestLocalProductCodes(show);
        next();
        break;
    case TState::RequestResourceStrings:
        RequestResourceStrings(show);
        next();
        break;
    case TState::CreateForms:
        RegisterCatalogFonts(show);
        Show(GetResourceString(5631));
        if (MainViewEntry().CreateMainView) {
            MainViewEntry().CreateMainView();
        }
        next();
        break;
    case TState::CheckOpenProject:
        CheckOpenProject();
        next();
        break;
    case TState::CheckCurrentProject:
        CheckCurrentProject();
        next();
        break;
    case TState::InitializationCompleted:
        Show(GetResourceString(5637));
        // A timer rather than a sleep: the splash keeps painting meanwhile.
        QTimer::singleShot(static_cast<int>(CompletedPauseMs), this, [next] { next(); });
        break;
    case TState::CheckMemoryStatus:
        WriteLog(QStringLiteral("TStartUpFrm.CheckMemoryStatus()"), 0);
        next();
        break;
    case TState::End:
        // mrOk is the one modal result with which Execute goes on to a window.
        done(mrOk);
        break;
    }
}

// Asks for the dealer only when no number is known yet and bit 1 of ServiceFlags is set.
// Cancelling ends the program, but FExitCode stays 0 because this is the user's choice and not a
// failure.
void TStartUpFrm::RequestDealerData() {
    WriteLog(QStringLiteral("TStartUpFrm.RequestDealerData()"), 0);
    if (DealerNumber != 0 || (ServiceFlags & 1) == 0) {
        SetState(TState::CheckUpdates);
        return;
    }
    Show(QStringLiteral("RequestDealerData()"));
    TRequestDealerDataDlg dialog(this);
    if (Dialogs().Execute(dialog) == mrOk) {
        FLogo = QImage();  // the new shop's logo is scaled afresh
        FLogoSource = nullptr;
        update();
        SetState(TState::CheckUpdates);
    } else {
        done(mrCancel);
    }
}

// Either skips straight to CreateComponents or starts the thread and returns. In the second case
// the chain rests until UpdateThreadTerminated queues the next state, while the splash's event
// loop keeps running.
void TStartUpFrm::CheckUpdates() {
    WriteLog(QStringLiteral("TStartUpFrm.CheckUpdates()"), 0);
    // The address first: without one the machine's state is not even asked.
    if ((ServiceFlags & 8) == 0 || URLVersion.isEmpty() || !CheckOnline()) {
        SetState(TState::CreateComponents);
        return;
    }
    auto* thread = new TUpdateThread();
    // The thread deletes itself when done, so FThread is a borrowed pointer that
    // UpdateThreadTerminated must clear.
    thread->SetFreeOnTerminate(true);
    thread->OnError = [this](int Retries, int Status, const QString& AMessage) {
        UpdateThreadError(Retries, Status, AMessage);
    };
    thread->OnStatus = [this](int Status, const QString& AMessage) { UpdateThreadStatus(Status, AMessage); };
    thread->OnCloseNeeded = [this](bool CloseNeeded) { UpdateThreadCloseNeeded(CloseNeeded); };
    thread->OnTerminate = [this](TThread* Sender) { UpdateThreadTerminated(static_cast<TUpdateThread*>(Sender)); };
    // Stored, like the handlers above, before Start: from then on the thread may report or end at
    // any moment.
    FThread = thread;
    thread->Start();
}

// The number of retries outranks the status: 4 retries with status 1 show text 5660, while 1 retry
// with status 1 shows 5662. A status without a case leaves the current text standing.
void TStartUpFrm::UpdateThreadError(int Retries, int Status, const QString&) {
    if (Retries >= 4) {
        Show(GetResourceString(5660));
        return;
    }
    switch (Status) {
    case 1: Show(GetResourceString(5662)); break;
    case 2: Show(GetResourceString(5663)); break;
    case 4: Show(GetResourceString(5664)); break;
    case 5: Show(GetResourceString(5665)); break;
    default: break;
    }
}

// Needs no Show: no step is holding the main thread, so the event loop repaints the label by
// itself.
void TStartUpFrm::UpdateThreadStatus(int, const QString& AMessage) {
    FMessageTextLbl->setText(AMessage);
}

void TStartUpFrm::UpdateThreadCloseNeeded(bool CloseNeeded) {
    if (CloseNeeded) {
        // Only noted here. The splash closes in UpdateThreadTerminated, once the thread has ended
        // and its result has been reported.
        FCloseForUpdate = true;
    } else {
        Show(GetResourceString(5675));
    }
}

// Continues the chain that CheckUpdates left resting, so it must end in either done or SetState.
void TStartUpFrm::UpdateThreadTerminated(TUpdateThread* Sender) {
    WriteLog(QStringLiteral("TStartUpFrm.UpdateThreadTerminated()"), 0);
    if (Sender == FThread) {
        FThread = nullptr;
    }
    // The thread frees itself after this handler, so its path and version have to be read now. A
    // downloaded setup alone does not end the start-up; that depends on FCloseForUpdate.
    const QString setup = Sender->SetupPath();
    if (!setup.isEmpty()) {
        // The program never starts what it downloaded: the user installs the verified setup.
        ShowTaskDialogEx(QStringLiteral("Se ha descargado y verificado la versión %1 del programa en «%2». Cierre el "
                                        "programa para instalarla.")
                             .arg(Sender->Version(), setup),
                         0, mbOK);
    }
    if (FCloseForUpdate) {
        done(mrCancel);
    } else {
        SetState(TState::CreateComponents);
    }
}

// True means that FProject is set and that CurrentProject names the file. Errors of the loader do
// not leave this method, so callers need only the result.
bool TStartUpFrm::LoadProject(const QString& AFileName, bool AShowError) {
    Show(Format(GetResourceString(5635), {QFileInfo(AFileName).fileName()}));
    try {
        FProject = ProjectLoader(AFileName);
    } catch (...) {
        WriteLogException();
        FProject.reset();
        // The project the user named is not opened in silence: the reader's error names the file.
        if (AShowError) {
            // The active exception is thrown again to learn its type: the program's own Exception
            // supplies Message(), another standard one its what() text. Anything else leaves the
            // reason empty, and the message then names just the file.
            QString reason;
            try {
                throw;
            } catch (const std::exception& e) {
                const auto* own = dynamic_cast<const Exception*>(&e);
                reason = own != nullptr ? own->Message() : QString::fromLocal8Bit(e.what());
            } catch (...) {
            }
            TYesMessageDlg::Execute(ProjectLoadErrorText(AFileName, reason));
        }
        return false;
    }
    // A loader that returns null without raising also counts as a failure, but without a message.
    if (FProject == nullptr) {
        return false;
    }
    // The settings are written only when the project really changes; a path that differs merely in
    // upper and lower case counts as the same one.
    if (CurrentProject.compare(AFileName, Qt::CaseInsensitive) != 0) {
        CurrentProject = AFileName;
        SaveSettings();
    }
    return true;
}

void TStartUpFrm::CheckOpenProject() {
    WriteLog(QStringLiteral("TStartUpFrm.CheckOpenProject()"), 0);
    if (FProject) {
        return;
    }
    // Starts at 1 because entry 0 is the program's own path. The first argument that is an
    // existing Qrv file decides, also when loading it fails: later arguments are not tried, and
    // CheckCurrentProject then turns to the other candidates.
    for (qsizetype i = 1; i < FArguments.size(); ++i) {
        const QFileInfo candidate(FArguments[i]);
        if (candidate.suffix().compare(QLatin1String("Qrv"), Qt::CaseInsensitive) == 0 && candidate.isFile()) {
            LoadProject(candidate.absoluteFilePath(), true);
            return;
        }
    }
}

// Returns the dialog's modal result. The caller must tell mrNo from other answers, because only
// mrNo may delete the file.
int TStartUpFrm::AskOpenShownProject(const QString& AFileName) {
    TTaskDialogEx dialog(this);
    dialog.setObjectName(QStringLiteral("ShownProjectDlg"));
    dialog.SetMessage(
        QStringLiteral("El programa se cerró antes de que usted guardara el proyecto nuevo que tenía abierto "
                       "(modificado por última vez el %1). ¿Desea abrirlo para guardarlo? Si responde No, "
                       "se borrará.")
            .arg(QFileInfo(AFileName).lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
    dialog.SetIcon(3);
    dialog.SetButtons(mbYes | mbNo);
    return Dialogs().Execute(dialog);
}

bool TStartUpFrm::OfferShownProjects(QStringList& AOffered) {
    AOffered = ShownProjectsLeft(UserDataFolder);
    for (const QString& project : AOffered) {
        WriteLog(QStringLiteral("TStartUpFrm: a new project shown and never saved: ") + project, 0);
        const int answer = AskOpenShownProject(project);
        // When the answer is Yes but loading fails, the file is neither opened nor deleted, and
        // the next one is offered.
        if (answer == mrYes && LoadProject(project, true)) {
            return true;
        }
        if (answer == mrNo) {
            DeleteTemporaryProject(project);
        }
        // Without an answer it stays for a later start.
    }
    return false;
}

// Does nothing when the command line already supplied a project. A last project that is missing or
// was just offered leaves CurrentProject as it is; only one that fails to load is cleared and
// saved, so that the next start does not try it again.
void TStartUpFrm::CheckCurrentProject() {
    WriteLog(QStringLiteral("TStartUpFrm.CheckCurrentProject()"), 0);
    if (FProject) {
        return;
    }
    // A new project that the window showed when the program died is offered before the last project, and
    // is not opened unasked when it is the last project.
    QStringList offered;
    if (OfferShownProjects(offered)) {
        return;
    }
    // Compares the files and not the strings, so that two spellings of the same path still match.
    const auto wasOffered = [&offered] {
        return std::any_of(offered.begin(), offered.end(),
                           [](const QString& AProject) { return QFileInfo(AProject) == QFileInfo(CurrentProject); });
    };
    if (CurrentProject.isEmpty() || !QFileInfo(CurrentProject).isFile() || wasOffered()) {
        return;
    }
    if (!LoadProject(CurrentProject, false)) {
        CurrentProject.clear();
        SaveSettings();
    }
}

// The splash lives in an inner block: it is destroyed before a main window shows, so the project
// and the flags are taken out of it first. If it ended with anything but mrOk, the project is
// freed on return and no window is shown.
TStartUpResult TStartUpFrm::Execute(const QStringList& AArguments) {
    TStartUpResult result;
    TProjectPtr project;
    bool createFormsFailed = false;
    int modalResult = mrNone;
    {
        TStartUpFrm splash(AArguments);
        modalResult = splash.exec();
        result.ExitCode = splash.ExitCode();
        project = splash.TakeProject();
        createFormsFailed = splash.FCreateFormsFailed;
    }
    if (modalResult != mrOk) {
        result.Terminate = true;
        return result;
    }
    result.Terminate = false;
    TMainViewEntry& entry = MainViewEntry();
    // The second attempt runs outside OnState, so an error raised now goes to the caller of
    // Execute.
    if (createFormsFailed && entry.CreateMainView) {
        entry.CreateMainView();
    }
    result.WindowShown = project ? entry.ShowMainView(std::move(project)) : entry.ShowNewProjectWizard();
    if (result.WindowShown) {
        // An order the lab received while the program ended before confirming it is told now, over the
        // window.
        QTimer::singleShot(0, qApp, [] {
            // Exceptions must not escape into Qt's event loop. Each task has its own try, so that
            // a failure in the first does not skip the second.
            try {
                TPendingBatches().ReportReceived();
            } catch (...) {
                WriteLogException();
            }
            // The pictures of a render the program ended in the middle of, at print size, go.
            try {
                RemoveZuvoRenderLeftovers();
            } catch (...) {
                WriteLogException();
            }
        });
    }
    return result;
}

}  // namespace brv
