/*
 * Holds the open project with its current sheet, layer and clipboard, and runs edits so that each
 * is saved as a unit. SetProject checks a store, releases the open one and calls Install, which
 * connects the store's notifications and shows the first sheet. Commit locks the model, raises
 * FLockRelease while the edit runs, lowers it and calls SaveChanges, so that saves nested in the
 * edit can be told from the final one. Sheets and layers are plain pointers into the store and
 * must be dropped before it goes; the clipboard keeps object numbers instead.
 */
#include "mainwindow/main.Model.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Layers.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Products.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/TemporaryProjects.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Product.h"
#include "platform/richtext/RtfReader.h"
#include "rtl/Exceptions.h"
#include "skin/SkinForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocument>
#include <QThread>

#include <algorithm>

namespace brv {

namespace {

constexpr int kTraceLevel = 3;
constexpr int kMaxRecentFiles = 10;

bool OnMainThread() {
    // Without an application object every thread counts as the main one, so the store's
    // notifications still get through.
    return QCoreApplication::instance() == nullptr || QThread::currentThread() == QCoreApplication::instance()->thread();
}

void SaveSettingsIfAny() {
    // Without MainDefs nothing is saved.
    if (MainDefs) {
        SaveSettings();
    }
}

}  // namespace

bool IsTemporaryProject(const QString& AFileName) {
    if (AFileName.isEmpty() || UserDataFolder.isEmpty()) {
        return false;
    }
    const QString folder = QFileInfo(AFileName).absolutePath();
    const QString temporary = QDir::cleanPath(QDir(UserDataFolder).absoluteFilePath(QStringLiteral("tmp")));
    // Only files directly in the tmp folder count: tmp/a is temporary, tmp/x/a is not. Case is
    // ignored.
    return QDir::cleanPath(folder).compare(temporary, Qt::CaseInsensitive) == 0;
}

void AddRecentFile(const QString& AFileName) {
    if (AFileName.isEmpty() || IsTemporaryProject(AFileName)) {
        return;
    }
    // Walking backwards, a removal shifts only entries that were already compared. Names differing
    // only in case count as the same file, so the new entry replaces them.
    for (int i = RecentFiles.size() - 1; i >= 0; --i) {
        if (RecentFiles[i].compare(AFileName, Qt::CaseInsensitive) == 0) {
            RecentFiles.removeAt(i);
        }
    }
    RecentFiles.prepend(AFileName);
    while (RecentFiles.size() > kMaxRecentFiles) {
        RecentFiles.removeLast();
    }
}

void DeleteProjectFiles(const QString& AFileName) {
    DeleteTemporaryProject(AFileName);
}

// Must stay in ascending order, since NextZoomStep takes the first hit from either end. Its
// downward loop starts at the fixed last index, 20.
const double ZoomSteps[21] = {1,   6,   8.33, 12.15, 16.67, 25,  33.33, 50,  66.7, 100, 200,
                              300, 400, 500,  600,   700,   800, 900,   1000, 1200, 1600};

// The comparisons are strict, so a value on a step moves on: 100 goes up to 200 or down to 66.7,
// and 110 goes down to 100. Past either end, such as enlarging at 1600, the result is 0, meaning
// that there is no further step.
double NextZoomStep(double ACurrent, bool AEnlarge) {
    if (AEnlarge) {
        for (double step : ZoomSteps) {
            if (step > ACurrent) {
                return step;
            }
        }
    } else {
        for (int i = 20; i >= 0; --i) {
            if (ZoomSteps[i] < ACurrent) {
                return ZoomSteps[i];
            }
        }
    }
    return 0;
}

double ClampZoom(double AValue) {
    return std::clamp(AValue, 1.0, 1600.0);
}

TMainModel::TMainModel() = default;

TMainModel::~TMainModel() {
    if (FProject) {
        // A canvas that is still set must be alive at this point, because ReleaseProject takes its
        // sheet and layer away.
        ReleaseProject();
    }
}

// ---------------------------------------------------------------------------------------------------------
// The project

bool TMainModel::NeedsSaving() const {
    // A project in the temporary folder counts as unsaved even without a change, because releasing
    // it deletes its files.
    return FProject && (FProject->SaveToFileNeeded() || IsTemporaryProject(FProject->FileName()));
}

bool TMainModel::QuerySaveProject(bool AReplacing) {
    if (!NeedsSaving()) {
        return true;
    }
    // The question for replacing a project falls back to the ordinary one when no handler is set
    // for it.
    const std::function<int()>& ask = AReplacing && AskSaveBeforeReplace ? AskSaveBeforeReplace : AskSaveChanges;
    // With no handler at all the answer is Cancel, so nothing is dropped unasked. Yes returns the
    // result of the save, so a cancelled "save as" also keeps the project open.
    switch (ask ? ask() : mrCancel) {
        case mrYes:
            return SaveCommand();
        case mrNo:
            return true;
        default:
            return false;
    }
}

// Takes ownership of AProject. If the user refuses or the preparation raises, the new store is
// destroyed and the open project stays installed.
bool TMainModel::SetProject(std::unique_ptr<TCustomAlbumStorage> AProject) {
    WriteLog(QStringLiteral("TmainView.SetProject()"), kTraceLevel);
    if (!AProject) {
        return false;
    }
    if (FProject && !QuerySaveProject(true)) {
        return false;
    }
    // Everything that can refuse the new project runs before the open one is let go.
    AProject->Album();
    TProduct* product = PrepareProduct(*AProject);
    if (OnPrepareProject) {
        OnPrepareProject(*AProject);
    }
    if (FProject) {
        ReleaseProject();
    }
    // The store must be in place before Install, which works on FProject.
    FProject = std::move(AProject);
    // An edit's release is written at once and reaches the disk behind the window's back: the window
    // does not wait for the flush at every edit.
    FProject->SetReleaseInBackground(true);
    ApplyProjectProduct(product);
    Install();
    return true;
}

// Runs for a new project and again after "save as" on the same store, so it resets whatever an
// earlier run may have left.
void TMainModel::Install() {
    // With FSheet cleared, SetSheet below cannot return early when the first sheet is the one
    // shown before.
    ForgetSheet();
    FClipboard.clear();
    FClipboardAction = caNone;
    if (Canvas) {
        Canvas->SetSheet(nullptr);
    }
    TCustomAlbumStorage* store = FProject.get();
    // Handlers set on the store for loading or saving are cleared, so that none of them is called
    // from here on.
    store->OnLoadFromFile = nullptr;
    store->OnLoadFromFileProgress = nullptr;
    store->OnSaveToFile = nullptr;
    store->OnSaveToFileProgress = nullptr;
    store->OnQueryCurrentOrLastRelease = nullptr;
    FAlbum = store->Album();
    FFileName = store->FileName();
    // A new project that was never saved is the customer's work from now on: should the program die before
    // he saves it, the next start offers it again.
    MarkProjectShown(FFileName);
    // Set before the settings are saved, so that they name this project.
    CurrentProject = FFileName;
    AddRecentFile(FFileName);
    SaveSettingsIfAny();
    FSheets = FAlbum->Sheets();
    // The handlers capture this model, which owns the store. They are set before CorrectProject,
    // so that deletions or saves made there already reach the model.
    store->OnSave = [this](TObjectStorage* Sender) { ProjectSaved(Sender); };
    store->OnDeleteObject = [this](TObjectStorage* Sender, TStoredObject* AObject) {
        ProjectObjectDeleted(Sender, AObject);
    };
    store->OnReleaseLoaded = [this](TObjectStorage* Sender, TStoredObject* AObject) {
        ProjectReleaseLoaded(Sender, AObject);
    };
    CorrectProject();
    if (FSheets->Count() > 0) {
        SetSheet(FSheets->Get(0));
    }
    if (Canvas) {
        Canvas->Fit();
    }
    SetCoverPlaceholders(*FAlbum, FSheet);
    if (OnProjectInstalled) {
        OnProjectInstalled();
    }
    ControlsChanged();
}

void TMainModel::ReleaseProject(bool AProgramEnd) {
    WriteLog(QStringLiteral("TmainView.ReleaseProject()"), kTraceLevel);
    if (!FProject) {
        return;
    }
    // Copied now, because the name is still needed after the store is gone.
    const QString fileName = FProject->FileName();
    // The canvas lets go of its layer and sheet while the store that holds them still exists.
    if (Canvas) {
        Canvas->SetCurrentLayer(nullptr);
        Canvas->SetSheet(nullptr);
    }
    ForgetSheet();
    FClipboard.clear();
    FClipboardAction = caNone;
    FProject.reset();
    FAlbum = nullptr;
    FSheets = nullptr;
    FFileName.clear();
    const bool temporary = IsTemporaryProject(fileName);
    // At the program's end a project with a permanent file stays in CurrentProject, so the
    // settings saved below still name it. A temporary one is cleared, since its files go next.
    if (!AProgramEnd || temporary) {
        CurrentProject.clear();
    }
    if (temporary) {
        // Comes after the store's destruction, so that the files are no longer in use by it.
        DeleteProjectFiles(fileName);
    }
    SaveSettingsIfAny();
    ControlsChanged();
}

// Only drops the pointers: it saves nothing and does not tell the canvas, so callers do both where
// needed.
void TMainModel::ForgetSheet() {
    FLayer = nullptr;
    FLayers = nullptr;
    FSheet = nullptr;
    FSheetLoaded = nullptr;
    FBackgroundLocked = false;
}

void TMainModel::ControlsChanged() {
    if (OnControlsChanged) {
        OnControlsChanged();
    }
}

void TMainModel::Repaint() {
    if (Canvas) {
        Canvas->Invalidate();
    }
}

// ---------------------------------------------------------------------------------------------------------
// The current sheet and layer

int TMainModel::SheetIndex() const {
    // Gives -1 without a sheet; UndoRedo and SaveAlbumAs test for it before using the index.
    return FSheets && FSheet ? FSheets->IndexOf(FSheet) : -1;
}

void TMainModel::SetSheet(TSheet* ASheet) {
    WriteLog(QStringLiteral("TmainView.SetSheet()"), kTraceLevel);
    if (ASheet == FSheet) {
        return;
    }
    Lock();
    TryFinally(
        [&] {
            // The old sheet is saved while FSheet still names it, and only then are its resources
            // freed.
            if (FSheet) {
                SaveChanges();
                FProject->FreeResources();
            }
            FSheet = ASheet;
            FLayers = ASheet ? ASheet->Layers() : nullptr;
            FLayer = nullptr;
            TLayer* background = ASheet ? ASheet->GetBackground() : nullptr;
            FBackgroundLocked = background != nullptr && background->Locked();
            // The layers render their pictures when the canvas first paints them, not here: a layer's
            // picture is kept in the store, and rendering every layer of a sheet just shown would mark an
            // untouched project as changed (and, after an undo, lose the redo).
            if (Canvas) {
                Canvas->SetCurrentLayer(nullptr);
                Canvas->SetSheet(ASheet);
            }
            // A print whose only layer is its selectable background shows that layer picked.
            TLayer* current = nullptr;
            if (FProduct && (FProduct->Flags() & kPrintsProductFlag) != 0 && FLayers &&
                FLayers->Count() == 1) {
                TLayer* only = FLayers->Get(0);
                if (only->Background() && only->Selectable()) {
                    current = only;
                }
            }
            // FLayer is already nullptr here, so SetLayer(nullptr) returns without doing anything.
            // That is why ControlsChanged is called separately below.
            SetLayer(current);
            ControlsChanged();
        },
        [&] { UnLock(); });
}

// Unlike SetSheet(nullptr), this neither saves pending changes nor frees the store's resources.
void TMainModel::ClearSheet() {
    ForgetSheet();
    if (Canvas) {
        Canvas->SetCurrentLayer(nullptr);
        Canvas->SetSheet(nullptr);
    }
}

void TMainModel::SetLayer(TLayer* ALayer) {
    WriteLog(QStringLiteral("TmainView.SetLayer() >>>"), kTraceLevel);
    if (ALayer == FLayer) {
        return;
    }
    // Pending changes are saved before the current layer changes, which keeps them apart from
    // edits made to the next one.
    SaveChanges();
    FLayer = ALayer;
    if (ALayer) {
        WriteLogFmt(QStringLiteral("Layer.Name=%s"), {ALayer->Name()}, kTraceLevel);
    }
    // A store opened fail-safe marks what it could not read; a photo or text box that holds something
    // after all loses the mark once the user picks it.
    if (ALayer && FProject && FProject->FailSafe() && ALayer->InvalidContent() && !ALayer->Empty() &&
        (dynamic_cast<TFrameBox*>(ALayer) != nullptr || dynamic_cast<TRTFBox*>(ALayer) != nullptr)) {
        ALayer->SetInvalidContent(false);
    }
    if (Canvas) {
        Canvas->SetCurrentLayer(ALayer);
    }
    ControlsChanged();
}

// ---------------------------------------------------------------------------------------------------------
// Edits

void TMainModel::Lock() {
    // The count is remembered for UnLock. If an edit throws after raising FLockRelease from 0 to
    // 1, its own decrement is skipped, and the matching UnLock puts 0 back.
    FLockReleaseBuffer.push_back(FLockRelease);
    // Only the outermost lock reports busy; nested ones just count.
    if (FLockCount++ == 0 && OnBusy) {
        OnBusy(true);
    }
}

void TMainModel::UnLock() {
    // Every UnLock needs its own Lock; one too many raises instead of taking the count below zero.
    if (FLockCount <= 0 || FLockReleaseBuffer.empty()) {
        throw Exception(QStringLiteral("Unlock logical error"));
    }
    FLockRelease = FLockReleaseBuffer.back();
    FLockReleaseBuffer.pop_back();
    if (--FLockCount == 0) {
        // Waits for the outermost UnLock, so layers are judged by where they ended up and not by a
        // state in the middle of an edit.
        CompactClipboard();
        if (OnBusy) {
            OnBusy(false);
        }
    }
}

void TMainModel::SaveChanges() {
    if (!FSheet || !FProject) {
        return;
    }
    Lock();
    TryFinally(
        [&] {
            // A changed layer draws its picture now, so that the picture belongs to this commit; drawn
            // later for the screen it would change the store after the undo point.
            for (int i = 0; FLayers != nullptr && i < FLayers->Count(); ++i) {
                TLayer* layer = FLayers->Get(i);
                if (layer->Modified() && FProject->IsModified(layer)) {
                    layer->Update();
                }
            }
            // Done before Save, so that a refreshed thumbnail goes into the same save as the
            // change it shows.
            if (FProject->RefreshThumbnail(FSheet) && OnThumbnailRefreshed) {
                OnThumbnailRefreshed(FSheet);
            }
            // Within an edit the count is above 0 and the store gets false. In a nested Commit the
            // count goes 1, 2, 1, so the inner save still passes false, and only the outer one,
            // back at 0, passes true.
            FProject->Save(FLockRelease == 0);
        },
        [&] { UnLock(); });
}

// Saves what is pending first, so that earlier changes do not become part of this edit. Commit
// alone leaves that out.
void TMainModel::Edit(const std::function<void()>& AEdit) {
    SaveChanges();
    Commit(AEdit);
}

void TMainModel::LayerChanged(TLayer* ALayer, TLayerChange AChange) {
    if (!FProject || !FSheet) {
        return;
    }
    // Uses Commit and not Edit because the layer has already been changed: saving first would part
    // the move or resize from its correction.
    Commit([&] {
        // A layer that is not on the current sheet gets no correction, but the commit still goes
        // through.
        if (ALayer == nullptr || FLayers->IndexOf(ALayer) < 0) {
            return;
        }
        bool fixed = false;
        switch (AChange) {
            case lcMoved:
                fixed = FSheet->FixMovedLayer(ALayer);
                break;
            case lcResized:
            case lcRotated:
                fixed = FSheet->FixResizedLayer(ALayer);
                break;
            case lcContent:
                break;
        }
        if (fixed && AChange != lcRotated) {
            ALayer->FixResizeLayer();
        }
    });
}

void TMainModel::Commit(const std::function<void()>& AEdit) {
    Lock();
    TryFinally(
        [&] {
            // Raised so that a SaveChanges called from within AEdit does not count as the end of
            // the edit.
            ++FLockRelease;
            AEdit();
            // Must be lowered before SaveChanges, or the closing save would look like a nested
            // one.
            --FLockRelease;
            SaveChanges();
            Repaint();
            ControlsChanged();
        },
        [&] { UnLock(); });
}

void TMainModel::ProcessSelectedLayers(const std::function<void(TLayer* ALayer)>& AProc) {
    Lock();
    TryFinally(
        [&] {
            SaveChanges();
            ++FLockRelease;
            // A copy of the selection, because AProc may delete layers and change the canvas's own
            // list during the loop.
            const std::vector<TLayer*> selection = Canvas ? Canvas->MultiSelection() : std::vector<TLayer*>();
            if (!selection.empty()) {
                for (TLayer* layer : selection) {
                    // Checked anew for every layer, since an earlier AProc call may have taken
                    // this one off the sheet.
                    if (layer != nullptr && FLayers != nullptr && FLayers->IndexOf(layer) >= 0) {
                        AProc(layer);
                    }
                }
            } else {
                // Without a selection AProc gets the current layer, which may be nullptr, so each
                // callback has to test for it.
                AProc(FLayer);
            }
            --FLockRelease;
            SaveChanges();
        },
        [&] { UnLock(); });
    // Inside another lock the repaint is left to the outer caller.
    if (FLockCount <= 0) {
        Repaint();
        ControlsChanged();
    }
}

void TMainModel::DeleteSelectedLayers() {
    if (!FProject || !FSheet) {
        return;
    }
    ProcessSelectedLayers([this](TLayer* ALayer) {
        if (ALayer == nullptr || ALayer->Locked()) {
            return;
        }
        // The logo box itself stays on the sheet; only its content is cleared.
        if (ALayer->Name() == QStringLiteral("%LOGO%")) {
            if (!ALayer->Empty()) {
                ALayer->Clear();
            }
            return;
        }
        auto* frame = dynamic_cast<TFrameBox*>(ALayer);
        // A photo box loses one thing per command: with a photo and a mask, the first delete takes
        // the photo, the second the mask and the third the box.
        if (frame != nullptr && (frame->Frame() != nullptr || frame->Mask() != nullptr)) {
            ClearLayerContent(frame);
            return;
        }
        DeleteLayer(ALayer);
    });
    if (Canvas) {
        // The canvas's selection may name layers that are gone.
        Canvas->SetCurrentLayer(nullptr);
        Canvas->SetCurrentLayer(FLayer);
    }
    ControlsChanged();
}

void TMainModel::ClearLayerContent(TLayer* ALayer) {
    if (ALayer == nullptr || ALayer->Locked()) {
        return;
    }
    if (auto* frame = dynamic_cast<TFrameBox*>(ALayer)) {
        if (frame->Frame() != nullptr) {
            frame->SetFrame(nullptr);
        } else if (frame->Mask() != nullptr) {
            frame->SetMask(nullptr);
        } else {
            frame->Clear();
        }
    } else {
        ALayer->Clear();
    }
    // When called from ProcessSelectedLayers, this save is a nested one and the closing save
    // follows there.
    SaveChanges();
    Repaint();
}

void TMainModel::DeleteLayer(TLayer* ALayer) {
    SaveChanges();
    Lock();
    TryFinally(
        [&] {
            // A locked layer can be deleted only when EditMode is not 0. A layer that is not on
            // the current sheet is left alone.
            if (ALayer == nullptr || (ALayer->Locked() && EditMode == 0) || FLayers == nullptr ||
                FLayers->IndexOf(ALayer) < 0) {
                return;
            }
            // The order matters: the layer leaves the list, then FLayer and the canvas drop it,
            // and only then is it freed, so that none of them keeps a dead pointer.
            FLayers->Extract(ALayer);
            if (ALayer == FLayer) {
                FLayer = nullptr;
            }
            if (Canvas) {
                // Cleared even if another layer is current, as the selection may include the
                // deleted one. FLayer then differs from the canvas until a caller sets it again,
                // as DeleteSelectedLayers does.
                Canvas->SetCurrentLayer(nullptr);
            }
            TAlbumObject::Free(ALayer);
            SaveChanges();
        },
        [&] { UnLock(); });
    Repaint();
}

TRect TMainModel::GetSelectionBounds() const {
    TRect bounds;
    const std::vector<TLayer*> selection = Canvas ? Canvas->MultiSelection() : std::vector<TLayer*>();
    if (selection.empty()) {
        return FLayer != nullptr ? FLayer->BoundRect() : TRect();
    }
    for (TLayer* layer : selection) {
        if (layer != nullptr) {
            // Starts from an empty rectangle, which UnionRect ignores, so the first layer sets the
            // bounds and the origin is not drawn in.
            UnionRect(bounds, bounds, layer->BoundRect());
        }
    }
    return bounds;
}

namespace {

// The layer of object number ANumber while it lies on a sheet of the album; nullptr otherwise.
TLayer* ClipboardLayer(TCustomAlbumStorage* AStore, int ANumber) {
    if (AStore == nullptr || ANumber == 0) {
        return nullptr;
    }
    const TObjectStorageItem* item = AStore->Catalog().FindByObjectNumber(ANumber);
    // The number may outlive its layer, for instance after an undo: the item must still exist,
    // have a current release and have its object loaded.
    if (item == nullptr || item->Destroyed || item->Current == nullptr || !item->ObjectRef) {
        return nullptr;
    }
    auto* layer = dynamic_cast<TLayer*>(item->ObjectRef.get());
    if (layer == nullptr) {
        return nullptr;
    }
    TSheet* sheet = layer->Parent();
    // An object may still be in the store after being taken off its sheet, so the parent's list
    // has the last word.
    if (sheet == nullptr || sheet->Layers() == nullptr || sheet->Layers()->IndexOf(layer) < 0) {
        return nullptr;
    }
    return layer;
}

}  // namespace

// Looks the numbers up at every call and skips those whose layer is gone. The pointers should not
// be kept across later edits.
std::vector<TLayer*> TMainModel::Clipboard() const {
    std::vector<TLayer*> result;
    for (int number : FClipboard) {
        if (TLayer* layer = ClipboardLayer(FProject.get(), number)) {
            result.push_back(layer);
        }
    }
    return result;
}

void TMainModel::SetClipboard(const std::vector<TLayer*>& ALayers) {
    FClipboard.clear();
    if (!FProject) {
        return;
    }
    for (TLayer* layer : ALayers) {
        // A layer that the store does not hold yet has no number to remember and is skipped.
        if (layer != nullptr && FProject->ObjectExists(layer)) {
            FClipboard.push_back(FProject->GetObjectNumber(layer));
        }
    }
}

void TMainModel::CompactClipboard() {
    // During an edit a layer may be off its sheet for a moment, so nothing is dropped until the
    // count is back at 0.
    if (FLockRelease > 0) {
        return;
    }
    std::erase_if(FClipboard, [this](int ANumber) { return ClipboardLayer(FProject.get(), ANumber) == nullptr; });
}

bool TMainModel::CanUndo() const {
    return FProject && FProject->CanUndo();
}

bool TMainModel::CanRedro() const {
    return FProject && FProject->CanRedro();
}

void TMainModel::UndoRedo(bool ARedo) {
    if (!FProject) {
        return;
    }
    // Cleared so that ProjectReleaseLoaded can record the sheet of the first changed object.
    FSheetLoaded = nullptr;
    Lock();
    TryFinally(
        [&] {
            // Taken before the undo, because the sheet may no longer be in the album afterwards.
            int index = SheetIndex();
            // Where the change was: the first object read again in another release than the one the
            // window had read (objects read now for the first time are no change). The store reads the
            // objects the undo or redo moved when they are next used: during the undo itself, and when
            // every sheet's resources are loaded again below.
            FReadBefore.clear();
            for (TObjectStorageItem* item : FProject->Catalog()) {
                if (item->ReleaseNumber != 0 && item->ObjectRef) {
                    FReadBefore.insert(item->ObjectRef.get());
                }
            }
            FCollectReloaded = true;
            // The inner TryFinally switches the collecting off even when the undo fails; later
            // loads would otherwise be taken for changes.
            TryFinally(
                [&] {
                    if (ARedo) {
                        FProject->Redro();
                    } else {
                        FProject->Undo();
                    }
                    // The album and its sheet list may have been read again: take them anew.
                    FAlbum = FProject->Album();
                    FSheets = FAlbum->Sheets();
                    for (TSheet* sheet : *FSheets) {
                        FProject->LoadResources(sheet);
                    }
                },
                [&] {
                    FCollectReloaded = false;
                    FReadBefore.clear();
                });
            if (FSheet && FSheets->IndexOf(FSheet) < 0) {
                // Cleared directly, because SetSheet would first save on behalf of a sheet that is
                // no longer in the album.
                FSheet = nullptr;
                FLayers = nullptr;
                FLayer = nullptr;
                // If the last of five sheets vanishes, index 4 becomes 3. In an empty album it
                // becomes -1 and no sheet is set.
                index = std::min(index, FSheets->Count() - 1);
            }
            if (FLayer && (!FLayers || FLayers->IndexOf(FLayer) < 0)) {
                FLayer = nullptr;
                if (Canvas) {
                    Canvas->SetCurrentLayer(nullptr);
                }
            }
            // The view moves to the sheet where the change was, provided it is another one and
            // still in the album.
            if (FSheetLoaded && FSheetLoaded != FSheet && FSheets->IndexOf(FSheetLoaded) >= 0) {
                SetSheet(FSheetLoaded);
            } else {
                if (!FSheet && index >= 0 && index < FSheets->Count()) {
                    SetSheet(FSheets->Get(index));
                }
                Repaint();
                ControlsChanged();
            }
        },
        [&] { UnLock(); });
}

// ---------------------------------------------------------------------------------------------------------
// Saving and closing

bool TMainModel::SaveCommand() {
    if (!FProject) {
        return false;
    }
    SaveChanges();
    if (IsTemporaryProject(FProject->FileName())) {
        // A temporary project has no file of the user's yet, so saving it means asking for a name.
        return SaveAsCommand();
    }
    SaveAlbum();
    return true;
}

QString TMainModel::ProposedFileName() {
    TSheetList* sheets = FProject != nullptr && Album() != nullptr ? Album()->Sheets() : nullptr;
    for (int i = 0; sheets != nullptr && i < sheets->Count(); ++i) {
        TLayerList* layers = sheets->Get(i)->Layers();
        for (int j = 0; layers != nullptr && j < layers->Count(); ++j) {
            auto* box = dynamic_cast<TRTFBox*>(layers->Get(j));
            if (box == nullptr || box->Name().compare(QStringLiteral("%TITLE%"), Qt::CaseInsensitive) != 0 ||
                box->Data().isEmpty()) {
                continue;
            }
            QTextDocument document;
            LoadRichText(box->Data(), document);
            // The first line, without the characters a file name may not hold.
            static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
            // Only the first line is used: "Trip: 2/3" loses the colon and the slash and gives
            // "Trip 23.Qrv".
            const QString title =
                document.toPlainText().section(QLatin1Char('\n'), 0, 0).remove(forbidden).simplified();
            // "." and ".." stand for folders, so such a title is passed over like an empty one and
            // the search goes on.
            if (!title.isEmpty() && title != QStringLiteral(".") && title != QStringLiteral("..")) {
                return title + QStringLiteral(".Qrv");
            }
        }
    }
    return QString();
}

bool TMainModel::SaveAsCommand() {
    if (!FProject) {
        return false;
    }
    const bool temporary = IsTemporaryProject(FProject->FileName());
    // Without a handler the name stays empty, which counts as cancelled.
    const QString fileName =
        AskSaveAsName ? AskSaveAsName(temporary ? ProposedFileName() : FProject->FileName(), temporary) : QString();
    if (fileName.isEmpty()) {
        return false;
    }
    return SaveAlbumAs(fileName);
}

void TMainModel::SaveAlbum() {
    SaveChanges();
    Lock();
    TryFinally([&] { FProject->Save(); }, [&] { UnLock(); });
    ControlsChanged();
}

bool TMainModel::SaveAlbumAs(const QString& AFileName) {
    // Name and sheet index are read first, as the save may move the store to the new file and
    // Install goes back to the first sheet.
    const QString oldName = FProject->FileName();
    bool saved = false;
    const int index = SheetIndex();
    Lock();
    // While this flag is set, the store's notices of saves and loaded releases do not reach the
    // window's handlers.
    FCreationFlags |= cfSaveAsRunning;
    TryFinally([&] { saved = RunSaveAs && RunSaveAs(*FProject, AFileName); },
               [&] {
                   FCreationFlags &= static_cast<uint16_t>(~cfSaveAsRunning);
                   UnLock();
               });
    // The store says where it is: only a save that really moved it to the new file lets the old one go.
    if (!saved || QFileInfo(FProject->FileName()) != QFileInfo(AFileName)) {
        return false;
    }
    // The old files are deleted only if they were temporary and are not the very file just saved.
    if (IsTemporaryProject(oldName) && QFileInfo(oldName) != QFileInfo(AFileName)) {
        DeleteProjectFiles(oldName);
    }
    // The store now has another name, so the recent files and settings are brought up to date; the
    // sheet shown before is then chosen again.
    Install();
    if (index >= 0 && index < FSheets->Count()) {
        SetSheet(FSheets->Get(index));
    }
    return true;
}

bool TMainModel::CloseQuery() {
    // A close that arrives while the question or its save is still running is answered with true
    // and does not ask a second time.
    if (FCloseAfterSave) {
        return true;
    }
    // Set only while the save that Yes runs is under way: a save that fails or is cancelled leaves it
    // clear, so the window stays and the next close asks again.
    FCloseAfterSave = true;
    bool close = false;
    try {
        close = QuerySaveProject();
    } catch (...) {
        FCloseAfterSave = false;
        throw;
    }
    FCloseAfterSave = false;
    return close;
}

// ---------------------------------------------------------------------------------------------------------
// The store's notifications

void TMainModel::ProjectSaved(TObjectStorage* /*Sender*/) {
    // Notices from another thread are ignored, because the handlers below belong to the window.
    if (!OnMainThread()) {
        return;
    }
    ControlsChanged();
    if (OnProjectSaved && (FCreationFlags & cfSaveAsRunning) == 0) {
        OnProjectSaved();
    }
}

void TMainModel::ProjectReleaseLoaded(TObjectStorage* /*Sender*/, TStoredObject* AObject) {
    if (!OnMainThread() || (FCreationFlags & cfSaveAsRunning) != 0) {
        return;
    }
    // Only the first object that was already read before the undo counts, and only while UndoRedo
    // is collecting. A layer or layer list stands for the sheet it lies on.
    if (FCollectReloaded && !FSheetLoaded && FReadBefore.count(AObject) != 0) {
        if (auto* sheet = dynamic_cast<TSheet*>(AObject)) {
            FSheetLoaded = sheet;
        } else if (auto* layer = dynamic_cast<TLayer*>(AObject)) {
            FSheetLoaded = layer->Parent();
        } else if (auto* layers = dynamic_cast<TLayerList*>(AObject)) {
            FSheetLoaded = layers->Parent();
        }
    }
    if (OnReleaseLoaded) {
        OnReleaseLoaded(AObject);
    }
}

void TMainModel::ProjectObjectDeleted(TObjectStorage* Sender, TStoredObject* AObject) {
    // When the model resets FProject, the pointer is already nullptr while the store is destroyed,
    // so deletions reported at that point are ignored here.
    if (!OnMainThread() || Sender != FProject.get()) {
        return;
    }
    if (AObject == FLayer) {
        FLayer = nullptr;
        if (Canvas) {
            Canvas->SetCurrentLayer(nullptr);
        }
    }
    // The clipboard finds its layers through the store: a deleted one is dropped here or on its next use.
    CompactClipboard();
}

}  // namespace brv

