#include "mainwindow/main.View.h"

#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/SaveAlbum.h"
#include "mainwindow/SaveAlbumAs.h"
#include "mainwindow/main.Canvas.h"
#include "rtl/Exceptions.h"
#include "skin/Message.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace brv {

TmainView* mainView = nullptr;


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

int ExecuteExitAdvice(QWidget* AParent) {
    TExitAdviceDlg dialog(AParent);
    return Dialogs().Execute(dialog);
}

QString ExecuteSaveAlbumAs(QWidget* AParent, const QString& AFileName, bool ATemporary) {
    TSaveAlbumAsDlg dialog(AParent);
    dialog.SetFilter(QStringLiteral("*.Qrv"));
    dialog.FDefaultExt = QStringLiteral(".Qrv");
    if (ATemporary) {
        dialog.SetInitialDir(ProjectsFolder);
    } else {
        dialog.SetFileName(AFileName);
    }
    return Dialogs().Execute(dialog) == mrOk ? dialog.FileName() : QString();
}

bool ExecuteSaveAlbum(QWidget* AParent, TObjectStorage& AStore, const QString& AFileName) {
    TSaveAlbumDlg dialog(AParent);
    dialog.FAlbumStorage = &AStore;
    return dialog.Execute(AFileName);
}

TmainView::TmainView(QWidget* AParent) : QMainWindow(AParent) {
    setObjectName(QStringLiteral("mainView"));
    setWindowTitle(AppTitle);
    FViewer = CreateCanvas();
    setCentralWidget(FViewer->Widget());
    FModel.Canvas = FViewer.get();
    FModel.AskSaveChanges = [this] { return ExecuteExitAdvice(this); };
    FModel.AskSaveAsName = [this](const QString& AFileName, bool ATemporary) {
        return ExecuteSaveAlbumAs(this, AFileName, ATemporary);
    };
    FModel.RunSaveAs = [this](TObjectStorage& AStore, const QString& AFileName) {
        return ExecuteSaveAlbum(this, AStore, AFileName);
    };
    FModel.OnControlsChanged = [this] { UpdateControls(); };
    FModel.OnBusy = [this](bool ABusy) {
        setEnabled(!ABusy);
        if (ABusy) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QApplication::restoreOverrideCursor();
        }
    };
    BindCanvas();
    CreateActions();
    CreateViewActions();
    resize(1024, 720);
    UpdateControls();
}

TmainView::~TmainView() {
    if (mainView == this) {
        mainView = nullptr;
    }
    Run([this] { FModel.ReleaseProject(); });
    FModel.Canvas = nullptr;
    FModel.OnControlsChanged = nullptr;
    FModel.OnBusy = nullptr;
    FViewer.reset();
}

std::unique_ptr<ISheetCanvas> TmainView::CreateCanvas() {
    return CreateSheetCanvas(this);
}

const QEvent::Type TmainView::RefreshControlsEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type TmainView::ProjectSavedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

void TmainView::BindCanvas() {
    FViewer->OnLayerSelected = [this](TLayer* ALayer) {
        Run([&] { FModel.SetLayer(ALayer); });
    };
    FViewer->OnLayerChanged = [this](TLayer* ALayer, TMainModel::TLayerChange AChange) {
        Run([&] { FModel.LayerChanged(ALayer, AChange); });
        UpdateControls();
    };
    // The refresh runs when the window next takes its messages.
    FViewer->OnZoom = [this] { QCoreApplication::postEvent(this, new QEvent(RefreshControlsEvent)); };
}

void TmainView::CreateViewActions() {
    struct TViewAction {
        const char* Name;
        const char* Caption;
        QKeySequence Shortcut;
        std::function<void()> Execute;
    };
    const TViewAction actions[] = {
        {"ActionZoomIn", "Reducir", QKeySequence::ZoomOut, [this] { ZoomStep(false); }},
        {"ActionZoomOut", "Aumentar", QKeySequence::ZoomIn, [this] { ZoomStep(true); }},
        {"ActionFitCanvas", "Encajar en Pantalla", QKeySequence(), [this] { FitCanvas(); }},
        {"ActionFirstPage", "Primera hoja", QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { GoToSheet(psFirst); }},
        {"ActionPreviousPage", "Hoja anterior", QKeySequence(Qt::Key_PageUp), [this] { GoToSheet(psPrevious); }},
        {"ActionNextPage", "Hoja siguiente", QKeySequence(Qt::Key_PageDown), [this] { GoToSheet(psNext); }},
        {"ActionLastPage", "Última hoja", QKeySequence(Qt::CTRL | Qt::Key_End), [this] { GoToSheet(psLast); }}};
    QMenu* view = menuBar()->addMenu(QStringLiteral("&Ver"));
    view->setObjectName(QStringLiteral("ViewMnu"));
    for (const TViewAction& a : actions) {
        auto* action = new QAction(QString::fromUtf8(a.Caption), this);
        action->setObjectName(QLatin1String(a.Name));
        action->setShortcut(a.Shortcut);
        connect(action, &QAction::triggered, this, a.Execute);
        view->addAction(action);
        if (QLatin1String(a.Name) == QLatin1String("ActionFitCanvas")) {
            view->addSeparator();
        }
    }
}

QAction* TmainView::ViewAction(const QString& AName) const {
    return findChild<QAction*>(AName);
}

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
    Run([&] { FModel.SetSheet(sheets->Get(target)); });
    UpdateControls();
}

void TmainView::ZoomStep(bool AEnlarge) {
    if (!FModel.Project()) {
        return;
    }
    const double step = NextZoomStep(FViewer->Zoom(), AEnlarge);
    if (step > 0) {
        SetZoom(step);
    }
}

void TmainView::FitCanvas() {
    FViewer->Fit();
    UpdateControls();
}

void TmainView::SetZoom(double AValue) {
    AValue = ClampZoom(AValue);
    if (AValue != FViewer->Zoom()) {
        FViewer->SetZoom(AValue);
    }
    UpdateControls();
}

void TmainView::showEvent(QShowEvent* AEvent) {
    QMainWindow::showEvent(AEvent);
    if (FModel.Project()) {
        FViewer->Fit();
    }
}

bool TmainView::event(QEvent* AEvent) {
    if (AEvent->type() == RefreshControlsEvent) {
        UpdateControls();
        return true;
    }
    if (AEvent->type() == ProjectSavedEvent) {
        Run([this] { FModel.ProjectSaved(FModel.Project()); });
        return true;
    }
    return QMainWindow::event(AEvent);
}

void TmainView::CreateActions() {
    auto make = [this](const QString& AName, const QString& ACaption, const QKeySequence& AShortcut) {
        auto* action = new QAction(ACaption, this);
        action->setObjectName(AName);
        action->setShortcut(AShortcut);
        return action;
    };
    FActionNewAlbum = make(QStringLiteral("ActionNewAlbum"), QStringLiteral("&Nuevo"), QKeySequence::New);
    FActionOpenAlbum = make(QStringLiteral("ActionOpenAlbum"), QStringLiteral("&Abrir"), QKeySequence::Open);
    FActionSaveAlbum = make(QStringLiteral("ActionSaveAlbum"), QStringLiteral("&Guardar"), QKeySequence::Save);
    FActionSaveAlbumAs = make(QStringLiteral("ActionSaveAlbumAs"), QStringLiteral("Guardar &como"), QKeySequence());
    FActionUndo = make(QStringLiteral("ActionUndo"), QStringLiteral("&Deshacer"), QKeySequence::Undo);
    FActionRedro = make(QStringLiteral("ActionRedro"), QStringLiteral("&Rehacer"), QKeySequence::Redo);
    FActionExit = make(QStringLiteral("ActionExit"), QStringLiteral("&Salir"), QKeySequence());
    // The new-project wizard and the open-project dialog are not part of the program yet.
    FActionNewAlbum->setEnabled(false);
    FActionOpenAlbum->setEnabled(false);
    connect(FActionSaveAlbum, &QAction::triggered, this, [this] { ActionSaveAlbumExecute(); });
    connect(FActionSaveAlbumAs, &QAction::triggered, this, [this] { ActionSaveAlbumAsExecute(); });
    connect(FActionUndo, &QAction::triggered, this, [this] { ActionUndoRedroExecute(false); });
    connect(FActionRedro, &QAction::triggered, this, [this] { ActionUndoRedroExecute(true); });
    connect(FActionExit, &QAction::triggered, this, &QWidget::close);

    QMenu* archive = menuBar()->addMenu(QStringLiteral("&Archivo"));
    archive->setObjectName(QStringLiteral("ArchiveMnu"));
    archive->addActions({FActionNewAlbum, FActionOpenAlbum, FActionSaveAlbum, FActionSaveAlbumAs});
    archive->addSeparator();
    archive->addAction(FActionExit);
    QMenu* edition = menuBar()->addMenu(QStringLiteral("&Editar"));
    edition->setObjectName(QStringLiteral("EditionMnu"));
    edition->addActions({FActionUndo, FActionRedro});

    QToolBar* tools = addToolBar(QStringLiteral("ToolBar"));
    tools->setObjectName(QStringLiteral("ToolBar"));
    tools->setMovable(false);
    // The save button runs the save command.
    tools->addActions({FActionNewAlbum, FActionOpenAlbum, FActionSaveAlbum});
    tools->addSeparator();
    tools->addActions({FActionUndo, FActionRedro});
}

bool TmainView::Run(const std::function<void()>& ACommand) {
    return CommandRunner ? CommandRunner(ACommand) : (ACommand(), true);
}

bool TmainView::SetProject(std::unique_ptr<TCustomAlbumStorage> AProject) {
    bool installed = false;
    Run([&] { installed = FModel.SetProject(std::move(AProject)); });
    UpdateControls();
    return installed;
}

void TmainView::UpdateControls() {
    const bool open = FModel.Project() != nullptr;
    FActionSaveAlbum->setEnabled(open);
    FActionSaveAlbumAs->setEnabled(open);
    FActionUndo->setEnabled(FModel.CanUndo());
    FActionRedro->setEnabled(FModel.CanRedro());
    setWindowTitle(open ? QStringLiteral("%1 - %2").arg(AppTitle, QFileInfo(FModel.FileName()).completeBaseName())
                        : AppTitle);
}

void TmainView::ActionSaveAlbumExecute() {
    Run([this] { FModel.SaveCommand(); });
    UpdateControls();
}

void TmainView::ActionSaveAlbumAsExecute() {
    Run([this] { FModel.SaveAsCommand(); });
    UpdateControls();
}

void TmainView::ActionUndoRedroExecute(bool ARedo) {
    Run([this, ARedo] { FModel.UndoRedo(ARedo); });
    UpdateControls();
}

void TmainView::closeEvent(QCloseEvent* AEvent) {
    bool close = false;
    Run([&] { close = FModel.CloseQuery(); });
    if (close) {
        AEvent->accept();
    } else {
        AEvent->ignore();
    }
}

}  // namespace brv
