// The main window's hold on the open project, without widgets: the installed store, the current sheet and
// layer, the busy lock with its release nesting, the commit of edits as undo points, undo and redo, the
// saves, and the questions before a project that needs saving is closed or replaced. The window
// (TmainView) wires its actions and its canvas to it; tests drive it directly.
#pragma once

#include "rtl/Types.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace brv {

class ISheetCanvas;
class TAlbum;
class TCustomAlbumStorage;
class TLayer;
class TLayerList;
class TObjectStorage;
class TProduct;
class TSheet;
class TSheetList;
class TStoredObject;

// Runs AProc and then AFinally, also when AProc raises (the busy lock of every command is released so).
template <class TProc, class TFinally>
void TryFinally(TProc&& AProc, TFinally&& AFinally) {
    try {
        AProc();
    } catch (...) {
        AFinally();
        throw;
    }
    AFinally();
}

// Whether AFileName lies directly in the user data folder's "tmp" folder (a new project that was never
// saved elsewhere).
bool IsTemporaryProject(const QString& AFileName);
// Puts AFileName at the top of RecentFiles: not for a temporary project, no duplicates, at most ten.
void AddRecentFile(const QString& AFileName);
// Deletes a temporary project's file and its ".bak" twin.
void DeleteProjectFiles(const QString& AFileName);
// The zoom steps of the window's zoom commands (percent, ascending).
extern const double ZoomSteps[21];
// The zoom step the enlarging (AEnlarge) or reducing command goes to from ACurrent: the first step above
// (below) it; 0 when there is none.
double NextZoomStep(double ACurrent, bool AEnlarge);
// A zoom as the window sets it: kept within 1 and 1600 percent.
double ClampZoom(double AValue);

class TMainModel {
public:
    // Bits of the creation flags that this model uses.
    static constexpr uint16_t cfSaveAsRunning = 0x80;
    // The skin is still to be loaded when the window shows.
    static constexpr uint16_t cfLoadSkin = 0x2;
    // The window is still to be maximised when it shows (the first time).
    static constexpr uint16_t cfMaximize = 0x4;
    // At creation: the first activation, the skin, the maximising and the two disk-check bits are pending.
    static constexpr uint16_t cfCreation = 0x2F;

    TMainModel();
    ~TMainModel();
    TMainModel(const TMainModel&) = delete;
    TMainModel& operator=(const TMainModel&) = delete;

    // ---- the seams the window (or a test) fills in
    // The canvas, or nullptr while there is none.
    ISheetCanvas* Canvas = nullptr;
    // The save question (TExitAdviceDlg): mrYes, mrNo or mrCancel.
    std::function<int()> AskSaveChanges;
    // The save question before another project replaces the open one, as AskSaveChanges; AskSaveChanges
    // is asked when this is not set.
    std::function<int()> AskSaveBeforeReplace;
    // The save-as dialog: the chosen file name, or empty when the user cancelled. AFileName is the
    // project's file, or for a temporary project (ATemporary) the name proposed in the projects folder.
    std::function<QString(const QString& AFileName, bool ATemporary)> AskSaveAsName;
    // The name proposed for the first save of a temporary project: the book's title (the text of its first
    // title box) as a file name with ".Qrv"; empty without a title.
    QString ProposedFileName();
    // Writes the store under AFileName with the progress dialog; true when the save completed.
    std::function<bool(TObjectStorage& AStore, const QString& AFileName)> RunSaveAs;
    // Run on the project about to be installed, before the open one is let go; it raises to refuse it.
    std::function<void(TCustomAlbumStorage& AProject)> OnPrepareProject;
    // Told after every change the commands should follow: undo and redo states, caption, controls.
    std::function<void()> OnControlsChanged;
    // The busy look of the window (disabled, busy cursor) while the lock is held.
    std::function<void(bool ABusy)> OnBusy;
    // Installs the catalogue files a product needs; false refuses the project (main.Product.cpp).
    std::function<bool(TProduct& AProduct)> InstallProductFiles;
    // The window's part of a product change (page lists, menus); told only when the product changes.
    std::function<void(TProduct* AProduct)> OnApplyProduct;
    // Told when a project has been installed and shows its first sheet.
    std::function<void()> OnProjectInstalled;
    // Told on the main thread after each save of the project (every commit), outside a Save As.
    std::function<void()> OnProjectSaved;
    // A notice to the user (the one-button message).
    std::function<void(const QString& AText)> ShowMessage;

    // ---- the project
    TCustomAlbumStorage* Project() const { return FProject.get(); }
    // Installs AProject (the model owns it from then on). A project that needs saving is asked about
    // first; Cancel or a failed save refuses the new one (it is freed) and returns false. A project that
    // fails to install is freed and the open one stays; the failure is raised.
    bool SetProject(std::unique_ptr<TCustomAlbumStorage> AProject);
    // Frees the store; a temporary project's files are deleted. The setting of the current project is
    // emptied, except at the program's end (AProgramEnd), where it keeps the project for the next start,
    // unless its files went with it.
    void ReleaseProject(bool AProgramEnd = false);
    const QString& FileName() const { return FFileName; }
    // The catalogue product applied to the window: the last installed project's (nullptr when the
    // catalogue lacks it).
    TProduct* Product() const { return FProduct; }
    TAlbum* Album() const { return FAlbum; }
    TSheetList* Sheets() const { return FSheets; }
    // A store that has changes since its last permanent save, or a temporary project.
    bool NeedsSaving() const;

    // ---- the current sheet and layer
    TSheet* Sheet() const { return FSheet; }
    TLayerList* Layers() const { return FLayers; }
    TLayer* Layer() const { return FLayer; }
    void SetSheet(TSheet* ASheet);
    void SetLayer(TLayer* ALayer);
    int SheetIndex() const;
    // Forgets the current sheet and layer without a commit, for a sheet that leaves the album; the canvas
    // shows no sheet until the next SetSheet.
    void ClearSheet();
    // Whether the current sheet has a background layer and it is locked (taken when the sheet is set).
    bool BackgroundLocked() const { return FBackgroundLocked; }

    // ---- the selection
    // Runs AProc on every layer of the canvas's multi-selection that still belongs to the current sheet, in
    // selection order, or, without a multi-selection, once on the current layer (which may be nullptr); the
    // whole is one undo point. The canvas is repainted and the controls refreshed unless an outer lock is
    // held.
    void ProcessSelectedLayers(const std::function<void(TLayer* ALayer)>& AProc);
    // The delete command: every multi-selected layer of the current sheet, else the current layer, as one
    // undo point. A locked layer stays; the dealer logo's box ("%LOGO%") only loses its content; a photo box
    // first loses its photo, then its mask; anything else leaves the sheet.
    void DeleteSelectedLayers();
    // Empties a layer that is not locked: a photo box loses its photo, else its mask, else everything.
    void ClearLayerContent(TLayer* ALayer);
    // Takes ALayer off the current sheet and frees it (a locked one only in edit mode).
    void DeleteLayer(TLayer* ALayer);
    // The union of the bounds of the multi-selected layers, else the current layer's bounds; empty when
    // there is neither.
    TRect GetSelectionBounds() const;

    // ---- the layer clipboard: the layers last copied or cut (referred to, not owned). It keeps the layers'
    // object numbers and finds the layers through the store each time, so that a layer freed meanwhile (by
    // a sheet deleted, an undo, a cut pasted) is simply no longer found.
    enum TClipboardAction { caNone, caCopy, caCut };
    // The layers of the clipboard that still lie on a sheet of the album, in order.
    std::vector<TLayer*> Clipboard() const;
    // The clipboard becomes ALayers (nullptr entries are left out).
    void SetClipboard(const std::vector<TLayer*>& ALayers);
    // The object numbers held, deleted layers' included until CompactClipboard.
    const std::vector<int>& ClipboardIds() const { return FClipboard; }
    int ClipboardAction() const { return FClipboardAction; }
    void SetClipboardAction(int AValue) { FClipboardAction = AValue; }
    // Drops the entries of layers that are gone, keeping the order; nothing while a compound edit runs.
    void CompactClipboard();

    // ---- edits
    // The counted busy lock; UnLock restores the release nesting that Lock found. UnLock without Lock
    // raises "Unlock logical error".
    void Lock();
    void UnLock();
    int LockCount() const { return FLockCount; }
    int LockRelease() const { return FLockRelease; }
    // Commits the edits of the current sheet: an undo point when no compound edit is pending, a
    // provisional release otherwise.
    void SaveChanges();
    // One editing command: commits what is pending, runs AEdit with the release nesting raised (its own
    // commits are provisional), and makes the whole of it one undo point.
    void Edit(const std::function<void()>& AEdit);
    // What a gesture on the canvas did to a layer.
    enum TLayerChange { lcMoved, lcResized, lcRotated, lcContent };
    // The end of a gesture on the canvas that changed ALayer of the current sheet: the sheet corrects a
    // moved, resized or turned layer, and the gesture with its corrections becomes one undo point (the
    // gesture's own changes are still pending: they are not committed apart).
    void LayerChanged(TLayer* ALayer, TLayerChange AChange);
    // Told when a commit drew a sheet's thumbnail again (the navigator shows it).
    std::function<void(TSheet* ASheet)> OnThumbnailRefreshed;
    bool CanUndo() const;
    bool CanRedro() const;
    // Undo (ARedo false) or redo, then back to a consistent sheet and layer.
    void UndoRedo(bool ARedo);

    // ---- saving and closing
    // The save command: Save As for a temporary project, else the permanent save in place. True when the
    // project was saved; false when the user cancelled.
    bool SaveCommand();
    // The Save As command: asks for a name and saves under it. False when the user cancelled or the save
    // did not complete.
    bool SaveAsCommand();
    // Makes the current state the only release of the project file.
    void SaveAlbum();
    // Writes the project to AFileName and goes on there; false when the save did not complete (nothing
    // deleted, the old file stays open).
    bool SaveAlbumAs(const QString& AFileName);
    // Whether the window may close now: asks when the project needs saving; Yes closes only after a
    // confirmed save. CloseAfterSave is true only while that save runs.
    bool CloseQuery();
    bool CloseAfterSave() const { return FCloseAfterSave; }
    uint16_t CreationFlags() const { return FCreationFlags; }
    void SetCreationFlags(uint16_t AValue) { FCreationFlags = AValue; }

    // Told on the main thread, outside a Save As, for every object an undo or redo reloaded.
    std::function<void(TStoredObject* AObject)> OnReleaseLoaded;

    // ---- the store's notifications (acted on only on the main thread)
    void ProjectSaved(TObjectStorage* Sender);
    void ProjectReleaseLoaded(TObjectStorage* Sender, TStoredObject* AObject);
    void ProjectObjectDeleted(TObjectStorage* Sender, TStoredObject* AObject);

private:
    // Takes the album, sheets and first sheet of the installed store, whose events it hooks.
    void Install();
    // The product of a project about to be installed, its paper size checked and its files installed;
    // raises to refuse the project (main.Product.cpp).
    TProduct* PrepareProduct(TCustomAlbumStorage& AProject);
    // Makes AProduct the window's product (main.Product.cpp).
    void ApplyProjectProduct(TProduct* AProduct);
    // Gives the installed album its product's page-count rules and media size and the corrections of
    // older projects (main.Product.cpp).
    void CorrectProject();
    void ForgetSheet();
    void ControlsChanged();
    // Asks before the open project is closed or replaced (AReplacing); true when it may go.
    bool QuerySaveProject(bool AReplacing = false);
    void Repaint();
    // Runs AEdit with the release nesting raised and commits the result as one undo point.
    void Commit(const std::function<void()>& AEdit);

    std::unique_ptr<TCustomAlbumStorage> FProject;
    QString FFileName;
    TProduct* FProduct = nullptr;
    TAlbum* FAlbum = nullptr;
    TSheetList* FSheets = nullptr;
    TSheet* FSheet = nullptr;
    TLayerList* FLayers = nullptr;
    TLayer* FLayer = nullptr;
    TSheet* FSheetLoaded = nullptr;
    bool FCollectReloaded = false;
    // During an undo or redo: the objects the window had read before it.
    std::set<const TStoredObject*> FReadBefore;
    int FLockCount = 0;
    int FLockRelease = 0;
    std::vector<int> FLockReleaseBuffer;
    uint16_t FCreationFlags = cfCreation;
    bool FCloseAfterSave = false;
    bool FBackgroundLocked = false;
    std::vector<int> FClipboard;
    int FClipboardAction = caNone;
};

}  // namespace brv
