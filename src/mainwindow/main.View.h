// The main window: the project editor and the program's main form. It holds the open project through its
// model (TMainModel), shows the current sheet in its canvas and carries the file and editing commands.
#pragma once

#include "mainwindow/main.LayerCommands.h"
#include "mainwindow/main.Model.h"

#include <QEvent>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QMenu;

namespace brv {

class ISheetCanvas;
class TCanvasDrops;
struct TAvailability;
class TEditColorDlg;
class TLayer;
class TProduct;
class TSheetCommands;
class TSheetNavigator;
namespace Frames {
class TFrameList;
}
class TCustomEntity;
class TSidePanels;
class TStocker2View;
class TFrameMask;
class TFileResource;
class TFrameBox;
class TImageBox;
class TPageNumberStyle;
class TStockerEntity;
class TStoredObject;
class TBackgroundCommands;
class TProductOptions;
class TPrintsCommands;
class TTransformCommand;
class TLayoutCommands;
namespace Frames {
class TFrame;
}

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

    // The window's actions and menu items by name ("ActionToFront", "OpenAlbumMnu"); nullptr for none.
    // A menu item that runs an action is found as that action.
    QAction* FindAction(const QString& AName) const { return FActions.value(AName); }
    // The pop-up menus by name ("ArchivePopupMenu", "RecentFileListMnu", "TransformProjectToMnu" ...).
    QMenu* FindMenu(const QString& AName) const { return FMenus.value(AName); }
    QAction* ActionNewAlbum() const { return FActionNewAlbum; }
    QAction* ActionOpenAlbum() const { return FActionOpenAlbum; }
    QAction* ActionSaveAlbum() const { return FActionSaveAlbum; }
    QAction* ActionSaveAlbumAs() const { return FActionSaveAlbumAs; }
    QAction* ActionUndo() const { return FActionUndo; }
    QAction* ActionRedro() const { return FActionRedro; }

    // The program's new-project wizard, which Nuevo shows; Nuevo stays disabled without one.
    static std::function<void(TmainView* AView)> NewProjectWizard;
    void ActionNewAlbumExecute();
    // The photos of a new project: the window's photo list is emptied and takes every photo of AFrames,
    // which is left empty (main.View.NewProject.cpp).
    void TakeFrames(Frames::TFrameList& AFrames);
    void ActionOpenAlbumExecute();
    void ActionSaveAlbumExecute();
    void ActionSaveAlbumAsExecute();
    void ActionUndoRedroExecute(bool ARedo);
    // Refreshes what the commands, the caption and the controls show: the panels, the zoom bar, the current
    // layer's values, the album's and the current sheet's page fields.
    void UpdateControls();
    // The sheet navigation: the first, previous, next or last sheet becomes current (nothing where there is
    // none).
    enum TPageStep { psFirst, psPrevious, psNext, psLast };
    void GoToSheet(TPageStep AStep);
    // The zoom commands: the next zoom step up (AEnlarge) or down; fitting the sheet into the canvas.
    void ZoomStep(bool AEnlarge);
    void FitCanvas();
    // The window's zoom setter: within 1 to 1600 percent; the canvas and the controls change only when the
    // value differs from the canvas's zoom.
    void SetZoomPercent(double AValue);

    // ---- the commands behind the actions and controls (main.View.Commands.cpp)
    // Makes ACommand the command of AAction: triggering the action runs it. Only an action with a command
    // is ever enabled (DisableSilentControls).
    void BindCommand(QAction* AAction, const std::function<void()>& ACommand);
    // AButton runs AAction when clicked and is enabled exactly when the action is.
    void BindButton(QAbstractButton* AButton, QAction* AAction);
    // AControl runs a command of its own (AControl's name is reported to OnCommand when it runs).
    void BindControl(QWidget* AControl);
    // AMenuItem (a sub-menu's item in its parent, or a button) opens AMenu: it is enabled only while the
    // menu has an enabled item.
    static void BindMenu(QObject* AOpener, QMenu* AMenu);
    // Disables every action and control of the window that would do nothing: an action or control without
    // a command, a button whose action is disabled, an opener of a menu without an enabled item.
    void DisableSilentControls();
    // Told of every command the window runs, with the name of its action or control.
    std::function<void(const QString& AName)> OnCommand;
    void CommandRan(const QString& AName) {
        if (OnCommand) {
            OnCommand(AName);
        }
    }
    // Full screen: from the window to the whole screen without the tool bar, and back. AAskFirst shows the
    // full-screen notice first (while the settings ask for it); the user may decline.
    void ToggleFullScreen(bool AAskFirst);

    // The messages the window posts to itself: refresh the control values; the store was saved.
    static const QEvent::Type RefreshControlsEvent;
    static const QEvent::Type ProjectSavedEvent;

    // The sheet navigator and the commands on the sheet list (main.View.Sheets.cpp).
    TSheetNavigator* SheetList() const { return FSheetList; }
    TSheetCommands& SheetCommands() { return *FSheetCommands; }
    // The product of the open project, or nullptr.
    TProduct* Product() const;
    // Recomputes which commands are visible and enabled; the dealer's commands follow UpdateFlagControls.
    // A command that is not part of the program yet stays disabled whatever its rule says.
    void SetControlsVisibility();
    // What the availability rules decide for the window's present state (project, sheet, layer, canvas
    // selection, clipboard, background lock, tool).
    TAvailability CommandRules();
    void UpdateFlagControls();
    // ---- the product of the open project (main.View.Product.cpp)
    // Applies a product to the window: the page counts and page controls, the transform and fold menus.
    void ApplyProduct(TProduct* AProduct);
    // The entries of the page-count list, and whether the page controls show and on which panel.
    const QStringList& NumberOfPagesItems() const { return FNumberOfPagesItems; }
    bool PageControlsVisible() const { return FPageControlsVisible; }
    bool PrintsPagesPanelVisible() const { return FPrintsPagesPanelVisible; }
    // The caption of the open project (UpdateCaption).
    void UpdateCaption();
    // Rebuilds "Abrir recientes" from the recent projects, without the open one.
    void BuildRecentFileListMenu();
    // Opens a recent project; one that is missing or fails to load leaves the open project.
    void RecentFileListMnuClick(int AIndex);

    // ---- the editing tools and the small layer commands (main.View.Tools.cpp)
    // The current tool (ctLayerSelection .. ctBorder, main.Availability.h); 0 before the first is set.
    int CurrentTool() const { return FCurrentTool; }
    // Sets the canvas's mouse modes and grips, the pressed tool button, the checked tool action and the
    // options shown for ATool; nothing when it is current already or not a tool.
    void SetCurrentTool(int ATool);
    // The options window or panel of a tool: shown exactly when asked for, the others hidden.
    enum TToolOptions { toNone, toColorCorrection, toBorder };
    void ShowToolOptions(TToolOptions AOptions);
    // The current layer's transparency, within 0 to 255; nothing without a current layer.
    void SetLayerTransparency(int AValue);
    // A text box of 600 x 800 at the top-left corner of the sheet's first active area within the trim box,
    // cut to that area: one undo point, made current, with the move-layer tool.
    void ActionNewRTFBoxExecute();
    // The photo of the current photo box one zoom step in (AStep 1) or out (-1).
    void ActionTrimExecute(int AStep);
    void ActionInfoExecute();
    // Deletes the selected layers or empties them (see TMainModel::DeleteSelectedLayers).
    void ActionDeleteExecute();
    // ---- new layers (main.View.Layers.cpp)
    // An empty box of class T in the middle of the first page: one undo point, made current, with the
    // move-layer tool.
    template <class T>
    void NewEmptyBox();
    // ---- the layer commands (main.View.LayerCmds.cpp; what they do to the sheet is in main.LayerCommands.h)
    // A photo box made from a photo file dropped at APoint of the sheet, the photo turned by ARotation; raises
    // "Can't load image from file ..." when the file is no photo.
    TFrameBox* NewFrameBoxFromFile(const TPoint& APoint, const QString& AFileName, int ARotation);
    // A photo box shaped by a catalogue mask, in the middle of the first page; nothing when the mask's file
    // cannot be installed or read.
    void NewMaskedFrameBox(TStockerEntity* AMask);
    // An image box of a picture file (a catalogue picture is installed first) centred on APoint; nullptr when
    // the file cannot be read.
    TImageBox* NewImageBoxFromFile(const QString& AFileName, const TPoint& APoint);
    void NewCalendarBox();
    // The product mask over the whole sheet: locked, on top; the current layer stays.
    void NewProductMaskBox();
    // The file of the calendar design a new calendar layer shows (empty: none); tests replace it.
    static std::function<QString()> CalendarDesignFile;
    // A copy of ALayer on the current sheet, 5 mm to the right and down when it comes from the same sheet; a
    // background of another sheet replaces the sheet's own unless that one is locked.
    TLayer* DuplicateLayer(TLayer* ALayer);
    void Arrange(bool AToFront);
    void RotateCurrentLayer(int ADelta);
    void DoRotateLayer(int AAngle);
    void DoRotateFrame(int AAngle);
    void MirrorSelection(bool AHorizontal);
    void TransformMask(int ARotation, bool AHMirror, bool AVMirror);
    void ClearMask();
    void SetOrientation(bool ALandscape);
    void DoResetLayer();
    void BorderMnuClick();
    void SetAspectRatio(TAspectRatio ARatio);
    void FitTrim();
    void ToggleTransparent();
    void ApplyPageNumberStyle(TPageNumberStyle* AStyle);
    void RotationWheelChanged(int AValue);
    // "Estilo de tapas": the cover-style dialog on the album; OK may replace or remove the cover sheet, and the
    // window shows the cover (or, without one, the sheet it showed or the first).
    void ActionCustomizeCoverExecute();
    // The fold menu's items apply their fold to the album, as one undo point.
    void ApplyFold(int AFoldID);

    // ---- the canvas's layer menu (main.View.LayerPopup.cpp)
    // A right click at a client point of the canvas: the layer there becomes current and its menu opens.
    void AlbumViewerContextClick(int x, int y);
    // The menu's states, computed as it opens.
    void LayerBoxPopPopup();
    // "Usar como fondo": the current photo box's photo file becomes the sheet's background; the box stays.
    void LayerBoxAsBackgroundMnuClick();

    // ---- the photo pop-up (main.View.ImagesPopUp.cpp)
    // Opens the pop-up at a client point of the canvas for a photo dropped on empty area of a sheet whose
    // background runs to the bleed; the photo stays offered until the next offer.
    void OfferImagesPopUp(int x, int y, const QString& AFileName, int ARotation);
    // The pop-up opens at a screen point: over a side bar it offers the picture under the point.
    void ImagesPopUpPopup(const QPoint& AScreenPos);
    // "Usar como fondo": the offered photo becomes the sheet's background.
    void ImageAsBackgroundMnuClick();
    // "Nueva capa de imagen": a new photo box of the offered photo where the pop-up opened over the canvas,
    // else in the middle of the canvas.
    void NewImageBox2MnuClick();

    // ---- the editing dialogs (main.View.Dialogs.cpp)
    // "Editar capa" (also a double click on an unlocked layer): the layer editor for a photo box, the text
    // editor for a text box; a confirmed edit is one undo point.
    void ActionEditLayerExecute();
    // The shadow dialog for a photo box, a text box or an image box that is no product decoration; OK (or
    // Delete) gives the other selected layers the same shadow, Cancel leaves the layer as it was.
    void ActionShadowExecute();
    // The border selectors of the tool bar, for every selected layer when all of them are photo boxes with a
    // photo, as one undo point: a colour (entry 41 asks for any colour through the colour picker), or a
    // width of the border list in tenths of a millimetre.
    void BorderColorSelect(int AIndex);
    void BorderSelect(int AIndex);
    bool SelectionIsPhotos() const;
    // The colour-correction window, made with the window; shown while its tool is chosen.
    TEditColorDlg* EditColorDlg() const { return FEditColorDlg.get(); }
    // The dialogs' change events: a layer changed (shadow), the layer window changed something, a colour
    // correction; each repaints the canvas, OnUpdate also refreshes the controls.
    void OnChange(TLayer* ALayer);
    void OnUpdate(QObject* ASender);
    void OnColorCorrection(QObject* ASender);
    // The colour window was closed: back to the layer-selection tool unless the program is ending.
    void OnEditColorClose(QObject* ASender);

    // ---- drops onto the canvas and the photo side bar (main.View.Drops.cpp, main.Drops.h)
    void CreateDrops();
    TCanvasDrops& Drops() { return *FDrops; }

    // ---- the layer clipboard, special paste, join and align (main.View.Clipboard.cpp)
    void CreateClipboardCommands();
    void ActionPasteExExecute();
    void ActionAlignLayersExecute();

    // The designer and side tools: full view, printing, the layout assistants, the inspector, the area picker
    // (main.Designer.cpp).
    void CreateDesignerCommands();
    // ---- layout templates, the item library and the side bars' drops (main.View.Layouts.cpp)
    void CreateLayoutCommands();
    TLayoutCommands& LayoutCommands();
    void CreateSideBarDrops();
    // ---- panels, skin and control values (main.View.Panels.cpp, main.View.Skin.cpp, main.View.Controls.cpp)
    // The window's controls by object name ("PagesPanel", "ZoomTrackBar" ...); nullptr for none.
    template <class T>
    T* Control(const QString& AName) const {
        return findChild<T*>(AName);
    }
    // Dresses the window from the skin and the string table; again whenever the language changes.
    void LoadSkin();
    // The frame masks menu of the tools panel (AMasks may be nullptr: an empty menu).
    void BuildFrameBoxMasksMenu(const std::vector<TFrameMask*>* AMasks);
    void FrameBoxMasksBtnClick();
    void FrameBoxMaskMnuClick(QAction* AItem);
    // Sets the canvas up again for the current sheet (boxes, background, the product's views).
    void SetupSheetView();
    // The album's and the current sheet's values in the page controls.
    void UpdateAlbumControls();
    void UpdateSheetControls();
    // The store reloaded AObject during an undo or redo (the window's part).
    void ProjectReleaseLoaded(TStoredObject* AObject);
    // The side bars, their panels and the project's photos (main.View.Stockers.cpp).
    TSidePanels* SidePanels() const { return FSidePanels.get(); }
    // The product options browser: made on the first click of Stocker2SpeedButton and kept; nullptr before.
    void Stocker2SpeedButtonClick();
    TStocker2View* Stocker2View() const { return FStocker2View.get(); }
    // ---- preferences, the designer's copies of the project, the product information sheet, the language
    // and the small commands (main.View.SmallCmds.cpp)
    void ConfigureOptionsMnuClick();
    // The PDF copy beside the project, the template in the projects folder, the ruler pattern (one undo
    // point).
    void SaveAsPDFMenuClick();
    void SaveAsTemplateMnuClick();
    void PatronajeConReglasMnuClick();
    // Writes the information sheet of the project's variant into the documents folder and has the desktop
    // open it; the file written, empty when the template could not be installed.
    QString ProductInfoPDFClick();
    // The language menu: see ChangeUserLanguage.
    void ChangeLanguage(int ALanguage);
    // The window takes 1026 x 769 pixels in the middle of its screen's work area.
    void ChangeResolutionMenuClick();
    // The advice when ALayer lies across pages of the current sheet where the product asks for it.
    void CheckLayerAcrossPages(TLayer* ALayer);
    // The disk check after a project was installed (AInstalled) or saved.
    void CheckDiskSpace(bool AInstalled);
    // ---- backgrounds, photo-box commands, product options, prints, transform (main.View.Backgrounds.cpp)
    TBackgroundCommands& BackgroundCommands();
    TProductOptions& ProductOptions();
    TPrintsCommands& PrintsCommands();
    TTransformCommand& TransformCommand();
    // The background dialog for the current sheet (or, with its "all pages" tick, every sheet but the cover).
    void ActionEditBackGroundExecute();
    // What the options browser chose: a photo (AEntity nullptr) or a catalogue item.
    void Stocker2ItemSelected(TCustomEntity* AEntity, Frames::TFrame* APhoto);
    // The middle of the canvas's media box (of the sheet when it shows none), in sheet pixels.
    TPoint MediaBoxCentre() const;
    void PrintsAddSheetBtnClick();
    void PrintSizePopUpPopup();
    void PrintsSizeBtnClick();
    // The first message the window posts to itself (empties the creation flags) and the one it ignores.
    static const QEvent::Type StatusEvent;
    static const QEvent::Type IgnoredEvent;
    // Ordering and the export for a shop (main.View.Order.cpp). CheckProject runs the project check: false
    // when the command ends there (on the order path the window first shows the sheet of a clicked problem).
    void OrderProject();
    void ExportProject();
    bool CheckProject(bool AOrderPath);

protected:
    void changeEvent(QEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    struct TPanels;
    void CreatePanels();
    void UpdateLayerControls();
    void UpdatePanelsVisibility();
    void UpdatePageNumberLists();
    void RebuildBorderList();
    void LayoutPanels();
    std::unique_ptr<TPanels> FPanels;
    void CreateStockers();
    void ApplyProductStockers(TProduct* AProduct);
    // The tabs' and panels' texts from the string table (each product change and language change).
    void RefreshStockerTexts();
    // The album's current entity of an option side bar ("Covers", "Folds" ...), nullptr for none.
    TCustomEntity* AlbumChoiceOf(const QString& ANodeName) const;
    std::unique_ptr<TSidePanels> FSidePanels;
    std::unique_ptr<TStocker2View> FStocker2View;

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    bool event(QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    // The one place where the canvas is made.
    std::unique_ptr<ISheetCanvas> CreateCanvas();
    // The action lists and the menus (main.Actions.cpp).
    void CreateActions();
    void CreateNavigator();
    void CreateMenus();
    QAction* AddAction(const QString& AName, const QString& ACaption, const QKeySequence& AShortcut);
    // The zoom and navigation commands, apart from the action table.
    void CreateViewActions();
    void CreateSmallCommands();
    // The tool palette's commands (main.View.Tools.cpp).
    void CreateToolActions();
    void CheckToolActions();
    // The new-layer commands (main.View.Layers.cpp).
    void CreateLayerActions();
    void CreateLayerCommands();
    // The selected layers of the current sheet (the multi-selection, else the current layer), and a change
    // of each as one undo point with the view refreshed.
    std::vector<TLayer*> SelectedLayers() const;
    void ProcessSelection(const std::function<void(TLayer* ALayer)>& AProc);
    // A new layer made current with the move-layer tool.
    void NewLayerDone(TLayer* ALayer);
    int PixelsPerInch() const;
    TLayerRotation FLayerRotation;
    // Binds the canvas's events to the window.
    void BindCanvas();
    bool Run(const std::function<void()>& ACommand);
    void CreateOrderCommands();
    // The editing dialogs' part of the window (main.View.Dialogs.cpp).
    void CreateEditingDialogs();
    // While the colour window shows, it corrects the current layer when that is a photo box.
    void SyncEditColorLayer();
    std::unique_ptr<TEditColorDlg> FEditColorDlg;
    std::unique_ptr<TCanvasDrops> FDrops;
    void CreateBackgroundCommands();
    void CreateLayerPopup();
    void CreateImagesPopUp();
    // The photo under the photo pop-up, and where it opened (screen position, the control under it).
    QPoint FImagesPopUpPos;
    QWidget* FImagesPopUpControl = nullptr;
    QString FImagesPopUpFileName;
    int FImagesPopUpRotation = 0;
    TFileResource* FImagesPopUpResource = nullptr;
    // The layer menu's states that the rules do not set by name: its sub-menus without a rule, and its items
    // that run another command (TLayerMenuProxy).
    void SyncLayerMenu(const TAvailability& ARules);
    void BindProductMenus();
    std::unique_ptr<TBackgroundCommands> FBackgroundCommands;
    std::unique_ptr<TProductOptions> FProductOptions;
    std::unique_ptr<TPrintsCommands> FPrintsCommands;
    std::unique_ptr<TTransformCommand> FTransformCommand;
    std::unique_ptr<TLayoutCommands> FLayoutCommands;

    TMainModel FModel;
    std::unique_ptr<ISheetCanvas> FViewer;
    // The control that had the keys when the window was locked; it gets them back at the unlock.
    QPointer<QWidget> FBusyFocus;
    std::unique_ptr<TSheetCommands> FSheetCommands;
    TSheetNavigator* FSheetList = nullptr;
    QAction* FActionNewAlbum = nullptr;
    QAction* FActionOpenAlbum = nullptr;
    QAction* FActionSaveAlbum = nullptr;
    QAction* FActionSaveAlbumAs = nullptr;
    QAction* FActionUndo = nullptr;
    QAction* FActionRedro = nullptr;
    QAction* FActionExit = nullptr;
    QHash<QString, QAction*> FActions;
    QHash<QString, QMenu*> FMenus;
    QStringList FNumberOfPagesItems;
    bool FPageControlsVisible = false;
    bool FPrintsPagesPanelVisible = false;
    int FCurrentTool = 0;
};

// The main window while it exists.
extern TmainView* mainView;

// Shows the open-project dialog in place of the main window (OpenAlbum.cpp).
void ShowOpenAlbumDlg(TmainView* AMainView);

// The save question and the save dialogs as the window shows them through Dialogs().
// AQuestion replaces the question of leaving the program when given, and ATitle its title.
int ExecuteExitAdvice(QWidget* AParent, const QString& AQuestion = QString(),
                      const QString& ATitle = QString());
QString ExecuteSaveAlbumAs(QWidget* AParent, const QString& AFileName, bool ATemporary);
bool ExecuteSaveAlbum(QWidget* AParent, TObjectStorage& AStore, const QString& AFileName);

// The window's dialog for one existing picture file (through Dialogs()); empty when cancelled.
QString ChooseImageFile(QWidget* AParent);

}  // namespace brv
