#include "mainwindow/main.View.h"

#include "album/Album.Storage.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/SaveAlbum.h"
#include "mainwindow/SaveAlbumAs.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/main.Sheets.h"
#include "rtl/Exceptions.h"
#include "skin/Message.h"
#include "skin/YesMessage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>

namespace brv {

TmainView* mainView = nullptr;

namespace {

// Stands in for the sheet canvas until it is built: an empty white area.
class TPlaceholderCanvas : public QWidget, public ISheetCanvas {
public:
    explicit TPlaceholderCanvas(QWidget* AParent) : QWidget(AParent) {
        setObjectName(QStringLiteral("Sheet"));
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::white);
        setPalette(palette);
    }
    QWidget* Widget() override { return this; }
    void SetSheet(TSheet* /*ASheet*/) override { update(); }
    void SetCurrentLayer(TLayer* /*ALayer*/) override { update(); }
    void Invalidate() override { update(); }
    void Fit() override {}
};

}  // namespace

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
    FModel.OnApplyProduct = [this](TProduct* AProduct) { ApplyProduct(AProduct); };
    FModel.OnProjectInstalled = [this] { BuildRecentFileListMenu(); };
    FModel.ShowMessage = [](const QString& AText) { TYesMessageDlg::Execute(AText); };
    CreateActions();
    CreateNavigator();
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
    FModel.OnApplyProduct = nullptr;
    FModel.OnProjectInstalled = nullptr;
    FViewer.reset();
}

std::unique_ptr<ISheetCanvas> TmainView::CreateCanvas() {
    return std::make_unique<TPlaceholderCanvas>(this);
}

bool TmainView::Run(const std::function<void()>& ACommand) {
    return CommandRunner ? CommandRunner(ACommand) : (ACommand(), true);
}

bool TmainView::SetProject(std::unique_ptr<TCustomAlbumStorage> AProject) {
    bool installed = false;
    Run([&] { installed = FModel.SetProject(std::move(AProject)); });
    FSheetList->FillSheetList(FModel.SheetIndex());
    UpdateControls();
    return installed;
}

void TmainView::UpdateControls() {
    const bool open = FModel.Project() != nullptr;
    FActionSaveAlbum->setEnabled(open);
    FActionSaveAlbumAs->setEnabled(open);
    FActionUndo->setEnabled(FModel.CanUndo());
    FActionRedro->setEnabled(FModel.CanRedro());
    UpdateCaption();
    SetControlsVisibility();
}

void TmainView::ActionOpenAlbumExecute() {
    Run([this] { ShowOpenAlbumDlg(this); });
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
    FSheetList->FillSheetList(FModel.SheetIndex());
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
