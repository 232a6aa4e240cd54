// The splash: it shows the program's name, version and the running step while it walks the start-up from
// the catalogue manager to the project to open, each step queued onto the main thread so that the splash
// repaints between steps. Then it hands over to the main window (or the new-project wizard).
#pragma once

#include "skin/SkinForm.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;

namespace brv {

class TObjectStorage;
class TUpdateThread;

// The project loaded at start-up, handed to the main window.
using TProjectPtr = std::unique_ptr<TObjectStorage>;
// Opens a project file; raises when the file is not a project it can read. The album's storage installs
// its own; until then no project can be opened and the loader raises.
extern std::function<TProjectPtr(const QString& AFileName)> ProjectLoader;

// Where the start-up hands over. ShowMainView gets the loaded project, ShowNewProjectWizard runs when there
// is none; each answers whether a window is now showing (the program then runs its message loop).
// CreateMainView is the window's creation during the start-up (it may raise).
struct TMainViewEntry {
    std::function<void()> CreateMainView;
    std::function<bool(TProjectPtr AProject)> ShowMainView;
    std::function<bool()> ShowNewProjectWizard;
    // Frees the main window when the message loop has ended (it may already be gone).
    std::function<void()> DestroyMainView;
};
TMainViewEntry& MainViewEntry();

// The message of a project file that cannot be opened: the file, then the reader's reason.
QString ProjectLoadErrorText(const QString& AFileName, const QString& AReason);

struct TStartUpResult {
    int ExitCode = 0;          // 1 when the catalogue files every run needs could not be installed
    bool Terminate = true;     // the splash did not end with OK: the program ends
    bool WindowShown = false;  // the hand-over showed a window
};

class TStartUpFrm : public TSkinForm {
    Q_OBJECT

public:
    enum class TState : int {
        Null,
        Begin,
        InitManager,
        ImportFiles,
        RequestDealerData,
        CheckUpdates,
        CreateComponents,
        RequestProducts,
        RequestLocalProductCodes,
        RequestResourceStrings,
        CreateForms,
        CheckOpenProject,
        CheckCurrentProject,
        InitializationCompleted,
        CheckMemoryStatus,
        End
    };
    static QString StateName(TState AState);

    explicit TStartUpFrm(const QStringList& AArguments, QWidget* AParent = nullptr);
    ~TStartUpFrm() override;

    // Runs the splash modally with the command line (program path first) and hands over.
    static TStartUpResult Execute(const QStringList& AArguments);

    void SetState(TState AValue);
    TState State() const { return FState; }
    int ExitCode() const { return FExitCode; }
    TProjectPtr TakeProject();
    QLabel* MessageTextLbl() const { return FMessageTextLbl; }
    QLabel* SoftwareVersionLabel() const { return FSoftwareVersionLabel; }
    // Milliseconds of the pause after "start-up completed".
    uint32_t CompletedPauseMs = 500;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;

private:
    void OnState(TState AValue);
    void RunStep(TState AValue);
    void Show(const QString& AText);
    void RequestDealerData();
    void CheckUpdates();
    void UpdateThreadError(int Retries, int Status, const QString& AMessage);
    void UpdateThreadStatus(int Status, const QString& AMessage);
    void UpdateThreadCloseNeeded(bool CloseNeeded);
    void UpdateThreadTerminated(TUpdateThread* Sender);
    // Loads the candidate into FProject; false (and nothing kept) when it fails. AShowError shows the
    // reader's error naming the file (a project the user named); otherwise the failure is only logged.
    bool LoadProject(const QString& AFileName, bool AShowError);
    void CheckOpenProject();
    void CheckCurrentProject();
    // Asks whether to open AFileName, a new project shown before the program died unsaved.
    int AskOpenShownProject(const QString& AFileName);
    // Offers each such project in turn (into AOffered): Yes opens it, No deletes it, no answer keeps it for a
    // later start. True once one is open.
    bool OfferShownProjects(QStringList& AOffered);

    QStringList FArguments;
    TState FState = TState::Null;
    TUpdateThread* FThread = nullptr;
    bool FStarted = false;
    bool FCloseForUpdate = false;
    bool FCreateFormsFailed = false;
    int FExitCode = 0;
    TProjectPtr FProject;
    QLabel* FProgramNameLabel;
    QLabel* FSoftwareVersionLabel;
    QLabel* FMessageTextLbl;
    // The dealer's logo as painted, scaled once: every step's text repaints the splash.
    QImage FLogo;
    const void* FLogoSource = nullptr;
};

}  // namespace brv
