// The main window: the project editor and the program's main form. It holds the open project through its
// model (TMainModel), shows the current sheet in its canvas and carries the file and editing commands.
#pragma once

#include "mainwindow/main.Model.h"

#include <QEvent>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;

namespace brv {

class ISheetCanvas;

class TmainView : public QMainWindow {
    Q_OBJECT

public:
    explicit TmainView(QWidget* AParent = nullptr);
    ~TmainView() override;

    // Runs a command of the window; an exception it raises is shown and does not cross the event loop.
    // The program puts its error dialog here.
    static std::function<bool(const std::function<void()>&)> CommandRunner;

    TMainModel& Model() { return FModel; }
    ISheetCanvas* Canvas() const { return FViewer.get(); }
    // Installs AProject (see TMainModel::SetProject); errors are shown, false when it was not installed.
    bool SetProject(std::unique_ptr<TCustomAlbumStorage> AProject);

    QAction* ActionOpenAlbum() const { return FActionOpenAlbum; }
    QAction* ActionSaveAlbum() const { return FActionSaveAlbum; }
    QAction* ActionSaveAlbumAs() const { return FActionSaveAlbumAs; }
    QAction* ActionUndo() const { return FActionUndo; }
    QAction* ActionRedro() const { return FActionRedro; }
    // The zoom and sheet navigation commands, by their action names ("ActionZoomIn", "ActionFirstPage", ...).
    QAction* ViewAction(const QString& AName) const;

    void ActionSaveAlbumExecute();
    void ActionSaveAlbumAsExecute();
    void ActionUndoRedroExecute(bool ARedo);
    // Refreshes what the commands and the caption show.
    void UpdateControls();
    // The sheet navigation: the first, previous, next or last sheet becomes current (nothing where there is
    // none).
    enum TPageStep { psFirst, psPrevious, psNext, psLast };
    void GoToSheet(TPageStep AStep);
    // The zoom commands: the next zoom step up (AEnlarge) or down; fitting the sheet into the canvas.
    void ZoomStep(bool AEnlarge);
    void FitCanvas();
    // The window's zoom setter: within 1 to 1600 percent, the canvas changed only when the value differs.
    void SetZoom(double AValue);

    // The messages the window posts to itself: refresh the control values; the store was saved.
    static const QEvent::Type RefreshControlsEvent;
    static const QEvent::Type ProjectSavedEvent;

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    bool event(QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    // The one place where the canvas is made.
    std::unique_ptr<ISheetCanvas> CreateCanvas();
    void CreateActions();
    // The zoom and navigation commands, apart from the action table.
    void CreateViewActions();
    // Binds the canvas's events to the window.
    void BindCanvas();
    bool Run(const std::function<void()>& ACommand);

    TMainModel FModel;
    std::unique_ptr<ISheetCanvas> FViewer;
    QAction* FActionNewAlbum = nullptr;
    QAction* FActionOpenAlbum = nullptr;
    QAction* FActionSaveAlbum = nullptr;
    QAction* FActionSaveAlbumAs = nullptr;
    QAction* FActionUndo = nullptr;
    QAction* FActionRedro = nullptr;
    QAction* FActionExit = nullptr;
};

// The main window while it exists.
extern TmainView* mainView;

// The save question and the save dialogs as the window shows them through Dialogs().
int ExecuteExitAdvice(QWidget* AParent);
QString ExecuteSaveAlbumAs(QWidget* AParent, const QString& AFileName, bool ATemporary);
bool ExecuteSaveAlbum(QWidget* AParent, TObjectStorage& AStore, const QString& AFileName);

}  // namespace brv
