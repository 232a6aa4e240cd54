/*
 * Builds the main window and connects the project model to everything the user sees. The
 * constructor gives the model callbacks for its questions, its busy state and its news, then has
 * the actions, panels and commands created and finally loads the skin. Commands reach the model
 * through Run, which hands them to CommandRunner, and most end in UpdateControls, which reads the
 * model again and sets the controls. The canvas reports back through its own callbacks, and some
 * work is put off by events posted to the window. The destructor releases the project before it
 * cuts these ties.
 */
#include "mainwindow/main.View.h"
#include "mainwindow/main.View.Panels.h"

#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "dialogs/EditColor.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/SaveAlbum.h"
#include "mainwindow/SaveAlbumAs.h"
#include "mainwindow/main.Availability.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Drops.h"
#include "mainwindow/main.Layouts.h"
#include "mainwindow/Stocker2View.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/SidePanels.h"
#include "mainwindow/main.Sheets.h"
#include "mainwindow/main.Backgrounds.h"
#include "mainwindow/main.Options.h"
#include "mainwindow/main.Prints.h"
#include "mainwindow/main.Transform.h"
#include "rtl/Exceptions.h"
#include "skin/Message.h"
#include "skin/YesMessage.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QShortcut>

namespace brv {

// The destructor resets this if it still points to the window being destroyed, so it does not
// dangle.
TmainView* mainView = nullptr;


// Can be replaced as a whole. This standard runner logs what a command throws and returns false,
// which keeps exceptions from passing through Qt's event handling, where they must not escape.
// Code after a Run therefore goes on even when the command failed.
std::function<bool(const std::function<void()>&)> TmainView::CommandRunner =
    [](const std::function<void()>& ACommand) {
        try {
            ACommand();
            return true;
        } catch (...) {
            WriteLogException();
            return false;
        }
    };

// Returns the dialog's result for the caller to judge. With an empty question the dialog keeps its
// own wording, and ATitle is then ignored.
int ExecuteExitAdvice(QWidget* AParent, const QString& AQuestion, const QString& ATitle) {
    TExitAdviceDlg dialog(AParent);
    if (!AQuestion.isEmpty()) {
        dialog.SetQuestion(AQuestion, ATitle);
    }
    return Dialogs().Execute(dialog);
}

// Returns the chosen file name, or an empty string when the dialog is not confirmed. A temporary
// project is offered in the projects folder, so "Boda" becomes the path of "Boda" inside that
// folder; a saved one is offered under its present name.
QString ExecuteSaveAlbumAs(QWidget* AParent, const QString& AFileName, bool ATemporary) {
    TSaveAlbumAsDlg dialog(AParent);
    dialog.SetFilter(QStringLiteral("*.Qrv"));
    dialog.FDefaultExt = QStringLiteral(".Qrv");
    if (ATemporary) {
        dialog.SetInitialDir(ProjectsFolder);
        if (!AFileName.isEmpty()) {
            dialog.SetFileName(QDir(ProjectsFolder).filePath(AFileName));
        }
    } else {
        dialog.SetFileName(AFileName);
    }
    return Dialogs().Execute(dialog) == mrOk ? dialog.FileName() : QString();
}

bool ExecuteSaveAlbum(QWidget* AParent, TObjectStorage& AStore, const QString& AFileName) {
    TSaveAlbumDlg dialog(AParent);
    // The dialog just borrows the storage, which has to stay alive until Execute returns.
    dialog.FAlbumStorage = &AStore;
    return dialog.Execute(AFileName);
}

// The order matters. The model's callbacks come first, the actions are made before the methods
// that look them up by name, and UpdateControls comes last because it touches the results of
// nearly every step before it.
TmainView::TmainView(QWidget* AParent) : QMainWindow(AParent) {
    setObjectName(QStringLiteral("mainView"));
    setWindowTitle(AppTitle);
    FViewer = CreateCanvas();
    // The model gets a plain pointer while FViewer keeps the ownership, so the destructor has to
    // clear this one before the canvas goes.
    FModel.Canvas = FViewer.get();
    FModel.AskSaveChanges = [this] { return ExecuteExitAdvice(this); };
    FModel.AskSaveBeforeReplace = [this] {
        return ExecuteExitAdvice(
            this, QStringLiteral("¿Desea guardar los cambios del proyecto abierto antes de cerrarlo?"),
            QStringLiteral("Cerrar el proyecto"));
    };
    FModel.AskSaveAsName = [this](const QString& AFileName, bool ATemporary) {
        return ExecuteSaveAlbumAs(this, AFileName, ATemporary);
    };
    FModel.RunSaveAs = [this](TObjectStorage& AStore, const QString& AFileName) {
        return ExecuteSaveAlbum(this, AStore, AFileName);
    };
    FModel.OnControlsChanged = [this] { UpdateControls(); };
    FModel.OnBusy = [this](bool ABusy) {
        // A disabled window loses its keyboard focus, which the enabled window then gives to its first
        // control (the zoom slider): the control that had the keys, the canvas above all, takes them back.
        if (ABusy) {
            // Read before the window is disabled, because afterwards the control with the focus
            // has already lost it.
            FBusyFocus = focusWidget();
        }
        setEnabled(!ABusy);
        if (ABusy) {
            // Override cursors form a stack, so each busy call with true needs a later one with
            // false, or the wait cursor would stay.
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QApplication::restoreOverrideCursor();
            // The control may have been disabled or hidden by the work just done, and then the
            // focus is left where it is.
            if (FBusyFocus != nullptr && FBusyFocus->isEnabled() && FBusyFocus->isVisible() &&
                focusWidget() != FBusyFocus) {
                FBusyFocus->setFocus(Qt::OtherFocusReason);
            }
            FBusyFocus = nullptr;
        }
    };
    FModel.OnApplyProduct = [this](TProduct* AProduct) { ApplyProduct(AProduct); };
    // A newly installed project starts with the selection tool, whatever tool was in use before.
    // The disk check is told by true that a project was installed, and by false in OnProjectSaved
    // that one was saved.
    FModel.OnProjectInstalled = [this] {
        BuildRecentFileListMenu();
        SetCurrentTool(ctLayerSelection);
        CheckDiskSpace(true);
    };
    FModel.OnProjectSaved = [this] { CheckDiskSpace(false); };
    FModel.ShowMessage = [](const QString& AText) { TYesMessageDlg::Execute(AText); };
    BindCanvas();
    // F11 alone toggles full screen without the notice; with Ctrl, Shift or Alt it is another key.
    auto* fullScreenKey = new QShortcut(QKeySequence(Qt::Key_F11), this);
    fullScreenKey->setObjectName(QStringLiteral("FullScreenKey"));
    connect(fullScreenKey, &QShortcut::activated, this, [this] { Run([this] { ToggleFullScreen(false); }); });
    // Has to come before the other Create methods, since CreateViewActions and CreateToolActions
    // find their actions by name and enable them.
    CreateActions();
    CreateViewActions();
    CreateToolActions();
    CreateLayerActions();
    CreateNavigator();
    CreatePanels();
    // The layer commands bind the panels' wheels and lists too.
    CreateLayerCommands();
    CreateStockers();
    CreateEditingDialogs();
    CreateClipboardCommands();
    CreateDrops();
    CreateDesignerCommands();
    CreateSmallCommands();
    CreateBackgroundCommands();
    CreateLayerPopup();
    CreateOrderCommands();
    CreateLayoutCommands();
    CreateSideBarDrops();
    CreateImagesPopUp();
    FModel.OnReleaseLoaded = [this](TStoredObject* AObject) { ProjectReleaseLoaded(AObject); };
    // A commit that drew a sheet's thumbnail again shows it in the navigator.
    FModel.OnThumbnailRefreshed = [this](TSheet* ASheet) { FSheetList->RefreshSheetThumbnail(ASheet); };
    LoadSkin();
    resize(1024, 720);
    // Goes through SetCurrentTool so that the canvas modes, the palette and the option panels
    // agree from the start.
    SetCurrentTool(ctLayerSelection);
    UpdateControls();
}

// The project is released while the canvas and the callbacks still work. After that the callbacks
// are cleared one by one, since they hold a pointer to this window and must not run while its
// parts are being destroyed.
TmainView::~TmainView() {
    if (mainView == this) {
        mainView = nullptr;
    }
    // The program ends here: the next start opens the project again.
    Run([this] { FModel.ReleaseProject(true); });
    FModel.Canvas = nullptr;
    FModel.OnControlsChanged = nullptr;
    FModel.OnBusy = nullptr;
    FModel.OnApplyProduct = nullptr;
    FModel.OnProjectInstalled = nullptr;
    FModel.OnProjectSaved = nullptr;
    FModel.OnReleaseLoaded = nullptr;
    FModel.OnThumbnailRefreshed = nullptr;
    FViewer->ViewOf = nullptr;
    FEditColorDlg.reset();
    FViewer.reset();
}

std::unique_ptr<ISheetCanvas> TmainView::CreateCanvas() {
    return CreateSheetCanvas(this);
}

// The numbers are handed out by Qt at run time, so they cannot clash with other registered events,
// but they may differ from run to run and must not be stored.
const QEvent::Type TmainView::RefreshControlsEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type TmainView::ProjectSavedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Passes what the user does on the canvas on to the model. A remembered rotation is dropped first,
// both when another layer is selected and when a layer changes.
void TmainView::BindCanvas() {
    FViewer->OnLayerSelected = [this](TLayer* ALayer) {
        FLayerRotation.Forget();
        Run([&] { FModel.SetLayer(ALayer); });
    };
    FViewer->OnLayerChanged = [this](TLayer* ALayer, TMainModel::TLayerChange AChange) {
        FLayerRotation.Forget();
        Run([&] { FModel.LayerChanged(ALayer, AChange); });
        // A change of content alone does not bring up the advice about layers that lie across
        // pages.
        if (AChange != TMainModel::lcContent) {
            CheckLayerAcrossPages(ALayer);
        }
        UpdateControls();
    };
    // The refresh runs when the window next takes its messages.
    FViewer->OnZoom = [this] { QCoreApplication::postEvent(this, new QEvent(RefreshControlsEvent)); };
}

void TmainView::CreateViewActions() {
    // The zoom, fit and full-screen items of the Ver menu and the sheet navigation of the action table.
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"ZoomIn", [this] { ZoomStep(false); }},
        {"ZoomOut", [this] { ZoomStep(true); }},
        {"Zoom100", [this] { SetZoomPercent(100); }},
        {"FitCanvasMnu", [this] { FitCanvas(); }},
        {"FitCanvasWidth",
         [this] {
             FViewer->FitToWidth();
             UpdateControls();
         }},
        {"FitCanvasHeight",
         [this] {
             FViewer->FitToHeight();
             UpdateControls();
         }},
        {"FullScreenMenu", [this] { ToggleFullScreen(true); }},
        {"ActionFirstPage", [this] { GoToSheet(psFirst); }},
        {"ActionPreviousPage", [this] { GoToSheet(psPrevious); }},
        {"ActionNextPage", [this] { GoToSheet(psNext); }},
        {"ActionLastPage", [this] { GoToSheet(psLast); }}};
    for (const auto& [name, execute] : commands) {
        QAction* action = FindAction(QLatin1String(name));
        action->setEnabled(true);
        BindCommand(action, execute);
    }
    QAction* fullScreen = FindAction(QStringLiteral("FullScreenMenu"));
    fullScreen->setCheckable(true);
    fullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    // F11 itself toggles without the notice (keyPressEvent): the item only shows the key.
    fullScreen->setShortcutContext(Qt::WidgetShortcut);
}

// Works out the target first and then checks it against the list. With five sheets and the last
// one shown (index 4), psNext gives 5, which is past 4, and nothing happens; psLast gives 4, the
// present sheet, and returns as well.
void TmainView::GoToSheet(TPageStep AStep) {
    TSheetList* sheets = FModel.Sheets();
    const int index = FModel.SheetIndex();
    if (!FModel.Project() || sheets == nullptr || index < 0) {
        return;
    }
    const int last = sheets->Count() - 1;
    int target = index;
    switch (AStep) {
        case psFirst:
            target = 0;
            break;
        case psPrevious:
            target = index - 1;
            break;
        case psNext:
            target = index + 1;
            break;
        case psLast:
            target = last;
            break;
    }
    if (target < 0 || target > last || target == index) {
        return;
    }
    // Both calls share one Run, so if the sheet cannot be set, the navigator's selection does not
    // move either.
    Run([&] {
        FModel.SetSheet(sheets->Get(target));
        // The navigator selects the same sheet, centred.
        FSheetList->SelectImage(target);
    });
    UpdateControls();
}

void TmainView::ZoomStep(bool AEnlarge) {
    if (!FModel.Project()) {
        return;
    }
    const double step = NextZoomStep(FViewer->Zoom(), AEnlarge);
    // A result of zero or less is taken as no further step, and the zoom stays.
    if (step > 0) {
        SetZoomPercent(step);
    }
}

void TmainView::FitCanvas() {
    FViewer->Fit();
    UpdateControls();
}

void TmainView::SetZoomPercent(double AValue) {
    // Limited before it is compared, so a request beyond a limit the canvas already stands at
    // causes no change and no refresh.
    AValue = ClampZoom(AValue);
    if (AValue != FViewer->Zoom()) {
        FViewer->SetZoom(AValue);
        UpdateControls();
    }
}

void TmainView::showEvent(QShowEvent* AEvent) {
    QMainWindow::showEvent(AEvent);
    if ((FModel.CreationFlags() & TMainModel::cfLoadSkin) != 0) {
        LoadSkin();
    }
    // The first show maximises the window; later shows keep the user's window state.
    if ((FModel.CreationFlags() & TMainModel::cfMaximize) != 0) {
        // The flag is taken off before the state changes. The cast is needed because the
        // complement is worked out as an int, wider than the flags.
        FModel.SetCreationFlags(FModel.CreationFlags() & static_cast<uint16_t>(~TMainModel::cfMaximize));
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    if (FModel.Project()) {
        // Runs at each show with an open project, also when Qt reports the window restored from
        // its minimised state, so the fit replaces the zoom set before.
        FViewer->Fit();
    }
}

// Handles the window's own events and returns true to mark them as done; the rest goes to
// QMainWindow.
bool TmainView::event(QEvent* AEvent) {
    if (AEvent->type() == RefreshControlsEvent) {
        UpdateControls();
        return true;
    }
    if (AEvent->type() == StatusEvent) {
        // Keeps cfSaveAsRunning as it is and clears the other creation flags, including a
        // cfMaximize not yet used.
        FModel.SetCreationFlags(FModel.CreationFlags() & TMainModel::cfSaveAsRunning);
        return true;
    }
    if (AEvent->type() == IgnoredEvent) {
        return true;
    }
    if (AEvent->type() == ProjectSavedEvent) {
        // The project is read when the event arrives, not when it was posted, so it is the one
        // open at that moment.
        Run([this] { FModel.ProjectSaved(FModel.Project()); });
        return true;
    }
    return QMainWindow::event(AEvent);
}

// Returns the runner's verdict. With an empty CommandRunner the command runs directly: the result
// is true, and an exception goes on to the caller.
bool TmainView::Run(const std::function<void()>& ACommand) {
    return CommandRunner ? CommandRunner(ACommand) : (ACommand(), true);
}

// Takes over the project. If installing throws under the standard runner, installed is still
// false, and the navigator and controls are refreshed to match whatever the model holds then.
bool TmainView::SetProject(std::unique_ptr<TCustomAlbumStorage> AProject) {
    bool installed = false;
    Run([&] { installed = FModel.SetProject(std::move(AProject)); });
    FSheetList->FillSheetList(FModel.SheetIndex());
    UpdateControls();
    return installed;
}

// Sets the controls from the model's present state and not from what has just happened, so a
// command can end with it whether it succeeded, failed or was cancelled.
void TmainView::UpdateControls() {
    const bool open = FModel.Project() != nullptr;
    FActionSaveAlbum->setEnabled(open);
    FActionSaveAlbumAs->setEnabled(open);
    FActionUndo->setEnabled(FModel.CanUndo());
    FActionRedro->setEnabled(FModel.CanRedro());
    UpdateCaption();
    SetControlsVisibility();
    UpdatePanelsVisibility();
    UpdateLayerControls();
    UpdateAlbumControls();
    UpdateSheetControls();
    DisableSilentControls();
    SyncEditColorLayer();
}

void TmainView::ActionOpenAlbumExecute() {
    Run([this] { ShowOpenAlbumDlg(this); });
}

void TmainView::ActionSaveAlbumExecute() {
    Run([this] { FModel.SaveCommand(); });
    // A temporary project is saved with Save As, which installs it again.
    FSheetList->FillSheetList(FModel.SheetIndex());
    // The save put the project at the head of the recent list: the menu offers the others at once.
    BuildRecentFileListMenu();
    UpdateControls();
}

void TmainView::ActionSaveAlbumAsExecute() {
    Run([this] { FModel.SaveAsCommand(); });
    // The project was installed again on its new file: the navigator shows the sheet the canvas shows.
    FSheetList->FillSheetList(FModel.SheetIndex());
    BuildRecentFileListMenu();
    UpdateControls();
}

// Serves both directions: ARedo true goes forward, false goes back. The sheet list is filled again
// because the step may have changed the sheets, and the model's index says which one is current.
void TmainView::ActionUndoRedroExecute(bool ARedo) {
    FLayerRotation.Forget();
    Run([this, ARedo] { FModel.UndoRedo(ARedo); });
    FSheetList->FillSheetList(FModel.SheetIndex());
    UpdateControls();
}

void TmainView::closeEvent(QCloseEvent* AEvent) {
    // Starts as false, so if the question fails with an exception the window stays open and the
    // project is not lost with it.
    bool close = false;
    Run([&] { close = FModel.CloseQuery(); });
    if (close) {
        AEvent->accept();
    } else {
        AEvent->ignore();
    }
}

}  // namespace brv
