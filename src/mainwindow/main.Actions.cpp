// The main window's commands: the two action lists with their names, captions and shortcuts, and the
// pop-up menus of the menu bar. Items whose command is not part of the window yet are disabled.
#include "dunmarro/maindefs.h"
#include "mainwindow/Update.h"
#include "mainwindow/main.View.h"
#include "skin/InfoDialogs.h"

#include <QAction>
#include <QMenu>

namespace brv {

namespace {

// One row of the action tables. The texts stay plain literals until CreateActions turns them into
// Qt strings: name and caption as UTF-8, since captions hold characters such as ñ and º, and the
// shortcut as Latin-1.
struct TActionDef {
    // The key under which FActions holds the action and by which menu entries refer to it, so a
    // rename here must be repeated in the menu tables and the FindAction calls.
    const char* Name;
    const char* Caption;
    const char* Shortcut;
};

// ActionList1.
const TActionDef kActions[] = {
    {"ActionNewAlbum", "&Nuevo", "Ctrl+N"},
    {"ActionOpenAlbum", "&Abrir", "Ctrl+O"},
    {"ActionSaveAlbum", "&Guardar", "Ctrl+S"},
    {"ActionSaveAlbumAs", "Guardar &como", ""},
    {"ActionUndo", "&Deshacer", "Ctrl+Z"},
    {"ActionRedro", "&Rehacer", "Ctrl+Shift+Z"},
    {"ActionEditLayer", "&Editar capa", "Ctrl+E"},
    {"ActionToFront", "Traer al frente", ""},
    {"ActionToBack", "Enviar al fondo", ""},
    {"ActionTransparent", "Transparente", ""},
    {"ActionDelete", "Eliminar", "Del"},
    {"ActionCustomizeCover", "Estilo de tapas", ""},
    {"ActionRotateLayer90ACD", "Rotar a la izquierda", ""},
    {"ActionRotateLayer90AC", "Rotar a la derecha", ""},
    {"ActionRotateLayer180", "Rotar 180º", ""},
    {"ActionRotateMask90ACD", "Rotar a la izquierda", ""},
    {"ActionRotateMask90AC", "Rotar a la derecha", ""},
    {"ActionRotateMask180", "Rotar 180º", ""},
    {"ActionHMirrorMask", "Espejo horizontal", ""},
    {"ActionVMirrorMask", "Espejo vertical", ""},
    {"ActionVMirrow", "Espejo vertical", ""},
    {"ActionHMirrow", "Espejo horizontal", ""},
    {"ActionFirstPage", "Primera página", "Home"},
    {"ActionPreviousPage", "Página anterior", "PgUp"},
    {"ActionNextPage", "Página siguiente", "PgDown"},
    {"ActionLastPage", "Última página", "End"},
    {"ActionLayoutAssistant", "Asistente de plantillas", ""},
    {"ActionLayoutAssistant2", "Asistente de plantillas 2", ""},
    {"ActionPortrait", "Vertical", ""},
    {"ActionLandscape", "Horizontal", ""},
    {"ActionAddClipart", "Añadir Clipart", ""},
    {"ActionAddMask", "Añadir máscara", ""},
    {"ActionAddBackground", "Añadir fondo", ""},
    {"ActionSaveLayoutAs", "Save Layout As", ""},
    {"ActionPageNumberAssistant", "Personalizado", ""},
    {"ActionLayerCopy", "Copy", "Ctrl+C"},
    {"ActionLayerCut", "Cut", "Ctrl+X"},
    {"ActionLayerPaste", "Paste", "Ctrl+V"},
    {"ActionDuplicateLayer", "Duplicate Layer", ""},
    {"ActionPasteEx", "Special paste...", ""},
    {"ActionJoinLayers", "Join Layers", ""},
    {"ActionAlignLayers", "Align...", ""},
    {"ActionShadow", "Shadow", ""},
    {"ActionShowLayerInfo", "Detalles", ""},
    {"ActionAutoImageEnhancement", "Mejora de imagen > Dlg", ""},
};

// ToolsPanelActionList. The tool palette's actions carry captions of their own: an action's name never
// reaches the screen.
const TActionDef kToolsPanelActions[] = {
    {"ActionLayerSelection", "Seleccionar capa", ""},
    {"ActionMoveTrim", "Mover foto", ""},
    {"ActionInfo", "Información", ""},
    {"ActionRotateImage90ACD", "Rotar a la izquierda", ""},
    {"ActionRotateImage90AC", "Rotar a la derecha", ""},
    {"ActionFreeImageRotation", "Rotacion libre", ""},
    {"ActionEditBackGround", "Editar fondo", ""},
    {"ActionColorCorrection", "Corrección de color", ""},
    {"ActionBorderTool", "Borde", ""},
    {"ActionTrimIn", "Acercar foto", ""},
    {"ActionTrimOut", "Alejar foto", ""},
    {"ActionResetLayer", "Restaurar imagen original", ""},
    {"ActionMoveLayer", "Mover capa", ""},
    {"ActionNewImageBox", "Nueva capa de imagen", "Ins"},
    {"ActionNewRTFBox", "Nueva capa de texto", ""},
    {"ActionTransparencyMinus", "Más transparencia", ""},
    {"ActionTransparencyPlus", "Menos transparencia", ""},
    {"ActionTransparencyChange", "Transparencia", ""},
};

// One entry of a pop-up menu: an item of its own (Caption), an item that runs an action (Action), a
// sub-menu (Submenu), or a separator (Name nullptr, or a named one).
struct TMenuItemDef {
    const char* Name;
    // Null for entries that run an action, which brings its own caption, and for separators. With
    // Action null and Submenu false, a null caption is what marks a separator.
    const char* Caption;
    const char* Action = nullptr;
    // The entry opens a menu of its own, whose items, if fixed, stand in SubmenuDefs under the
    // same Name.
    bool Submenu = false;
};

// Leaves Action null and Submenu false by their defaults, so CreateMenus takes its separator
// branch. Separator("N16") is then registered in FActions under N16, while Separator() is not
// registered.
constexpr TMenuItemDef Separator(const char* AName = nullptr) {
    return {AName, nullptr};
}
// Caption stays null because the shared QAction supplies caption and shortcut: Runs("NewAlbumMnu",
// "ActionNewAlbum") shows Nuevo with Ctrl+N.
constexpr TMenuItemDef Runs(const char* AName, const char* AAction) {
    return {AName, nullptr, AAction};
}
// Gives a menu that is empty at first: Sub("RotateLayerMnu", "Rotar capa") creates the entry, and
// the second pass of CreateMenus adds its three rotation items from SubmenuDefs.
constexpr TMenuItemDef Sub(const char* AName, const char* ACaption) {
    return {AName, ACaption, nullptr, true};
}

struct TMenuDef {
    const char* Name;
    const char* Caption;
    std::vector<TMenuItemDef> Items;
};

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. Each menu name becomes a key in FMenus, and each Runs entry must name a row of the action
// tables, because CreateMenus uses the looked-up action as it comes.
const std::vector<TMenuDef>& MenuDefs() {
    static const std::vector<TMenuDef> menus = {
        {"ArchivePopupMenu",
         "&Archivo",
         {Runs("NewAlbumMnu", "ActionNewAlbum"),
          Runs("OpenAlbumMnu", "ActionOpenAlbum"),
          Sub("RecentFileListMnu", "Abrir recientes"),
          Runs("SaveAlbumMnu", "ActionSaveAlbum"),
          Runs("SaveAlbumAsMnu", "ActionSaveAlbumAs"),
          {"CheckLayoutsMenuItem", "Check Layouts"},
          Runs("SaveAsLayoutMnu", "ActionSaveLayoutAs"),
          {"SaveAsPDFMenu", "Save as PDF"},
          {"SaveAsTemplateMnu", "Save as Template"},
          {"PatronajeConReglasMnu", "Patronaje con reglas"},
          {"ExportAlbumMnu1", "&Grabar CD/DVD para tienda"},
          {"BurnAlbumMnu", "Grabar CD/DVD"},
          {"PrintMnu", "&Imprimir"},
          Sub("TransformProjectToMnu", "Transformar proyecto a ..."),
          {"ProductInfoPDFMenu", "Ficha del producto"},
          Separator(),
          {"ExitApplication", "&Salir"}}},
        {"EditMenu",
         "&Editar",
         {Runs("UndoMnu", "ActionUndo"),
          Runs("RedoMnu", "ActionRedro"),
          Separator(),
          {"NewProductMaskBoxMnu", "Añadir mascara de producto"},
          {"NewImageBoxMnu", "Añadir capa de imagen"},
          {"NewRTFBoxMnu", "Añadir capa de texto"},
          {"NewCalendarBoxMnu", "Añadir capa de calendario"},
          {"NewBrushBoxMnu", "Añadir capa de brocha"},
          {"NewBarcodeBoxMnu", "Añadir capa de codigo de barras"},
          Runs("EditLayerMnu", "ActionEditLayer"),
          Runs("DeleteMnu", "ActionDelete"),
          Separator(),
          Runs("CutMnu", "ActionLayerCut"),
          Runs("CopyMnu", "ActionLayerCopy"),
          Runs("PasteMnu", "ActionLayerPaste"),
          Runs("PasteExMnu", "ActionPasteEx"),
          Separator(),
          Sub("RotateLayerMnu", "Rotar capa"),
          Separator(),
          {"BorderMnu", "Añadir Borde"},
          {"ResetLayerMnu", "Restaurar imagen original"},
          {"ColorCorrectionMnu", "Corrección de color"},
          Runs("EditBackgroundMnu", "ActionEditBackGround"),
          Separator(),
          Runs("BringToFrontMnu", "ActionToFront"),
          Runs("SendToBackMnu", "ActionToBack"),
          Separator(),
          Runs("TransparentMnu", "ActionTransparent"),
          Separator(),
          Runs("CustomizeCoverMnu", "ActionCustomizeCover"),
          Sub("LeafletFolderMnu", "Folder"),
          Runs("LayoutAssistantMnu", "ActionLayoutAssistant"),
          Runs("LayoutAssistant2Mnu", "ActionLayoutAssistant2"),
          Sub("RotateCanvasMnu", "Orientación lienzo"),
          Separator(),
          Sub("PageNumberAssistantMnu", "Número de pagina")}},
        {"OptionsMenu",
         "&Opciones",
         {{"PreviewAlbumMnu", "Pre&visualizar"},
          {"ExportAlbumMnu", "&Grabar CD/DVD para tienda"},
          {"OrderAlbumMnu", "&Pedir"},
          Separator("N16"),
          {"RequestDealerDataMnu", "Cambiar de tienda"},
          Separator(),
          {"ConfigureOptionsMnu", "Preferencias"}}},
        {"ViewMenu",
         "&Ver",
         {{"FitCanvasMnu", "Encajar en Pantalla"},
          {"Zoom100", "Píxeles Reales"},
          {"FitCanvasWidth", "Encajar a lo ancho"},
          {"FitCanvasHeight", "Encajar a lo alto"},
          Separator(),
          {"ZoomOut", "Aumentar"},
          {"ZoomIn", "Reducir"},
          {"ChangeResolutionMenu", "Cambiar resolucion"},
          Separator(),
          {"FullScreenMenu", "Modo pantalla completa"}}},
        {"HelpMenu",
         "A&yuda",
         {{"AgentMnu", "&Asistente"},
          {"UpdateMnu", "&Comprobar Actualizaciones"},
          Separator(),
          {"TipsAndTricsMnu", "Tips and Tricks"},
          Separator(),
          {"AboutMnu", "A&cerca de Brevane"}}},
        {"LanguageMenu",
         "Idioma",
         {{"LanguageESNMnu", "Español"},
          {"LanguagePTGMnu", "Portuguese"},
          {"LanguageENUMnu", "English"},
          {"LanguageFRAMnu", "Français"},
          {"LanguageDEUMnu", "Deutsch"}}},
        // The canvas's layer menu (main.View.LayerPopup.cpp).
        {"LayerBoxPop",
         "",
         {Runs("LayerBoxEditLayerMnu", "ActionEditLayer"),
          Sub("LayerBoxEditImageMnu", "Edicion de imagen"),
          {"LayerBoxRequestImageEnhancementMnu", "Mejora de imagen"},
          Runs("LayerBoxAutoImageEnhancementMnu", "ActionAutoImageEnhancement"),
          Sub("LayerBoxMaskMnu", "Máscara"),
          Sub("LayerBoxAspectRatioMnu", "Aspect ratio"),
          Sub("LayerBoxRotateLayerMnu", "Rotar capa"),
          Sub("LayerBoxRotateCanvasMnu", "Orientación lienzo"),
          Separator(),
          Runs("LayerBoxCutMnu", "ActionLayerCut"),
          Runs("LayerBoxCopyMnu", "ActionLayerCopy"),
          Runs("LayerBoxPasteMnu", "ActionLayerPaste"),
          Runs("LayerBoxSpecialPasteMnu", "ActionPasteEx"),
          {"LayerBoxDuplicateLayerMnu", "Duplicar capa"},
          Separator(),
          Runs("LayerBoxJoinLayersMnu", "ActionJoinLayers"),
          Runs("LayerBoxAlignMnu", "ActionAlignLayers"),
          {"LayerBoxShadowMnu", "Shadow"},
          Separator(),
          Runs("LayerBoxBringToFrontMnu", "ActionToFront"),
          Runs("LayerBoxSendToBackMnu", "ActionToBack"),
          Runs("LayerBoxTransparentMnu", "ActionTransparent"),
          {"LayerBoxAsBackgroundMnu", "Usar como fondo"},
          Separator(),
          Runs("LayerBoxSaveLayoutAsMnu", "ActionSaveLayoutAs"),
          Runs("LayerBoxShowLayerInfoMnu", "ActionShowLayerInfo"),
          {"LayerBoxExportFrameMnu", "ExportFrame"},
          Separator(),
          Runs("LayerBoxDeleteMnu", "ActionDelete")}},
        // The photo pop-up of a drop on empty area (main.View.ImagesPopUp.cpp).
        {"ImagesPopUp",
         "",
         {{"ImageAsBackgroundMnu", "Usar como fondo"}, {"NewImageBox2Mnu", "Nueva capa de imagen"}}},
    };
    return menus;
}

// The items of the sub-menus declared with the form.
const std::vector<std::pair<const char*, std::vector<TMenuItemDef>>>& SubmenuDefs() {
    // Keys must match Sub entries in MenuDefs, which create the menus these items go into.
    // RecentFileListMnu, TransformProjectToMnu, LeafletFolderMnu and PageNumberAssistantMnu have
    // no row here, so CreateMenus adds no items to them.
    static const std::vector<std::pair<const char*, std::vector<TMenuItemDef>>> submenus = {
        {"RotateLayerMnu",
         {Runs("RotateLayer90ACDMnu", "ActionRotateLayer90ACD"),
          Runs("RotateLayer90ACMnu", "ActionRotateLayer90AC"),
          Runs("RotateLayer180Mnu", "ActionRotateLayer180")}},
        {"RotateCanvasMnu", {Runs("PortraitMnu", "ActionPortrait"), Runs("LandscapeMnu", "ActionLandscape")}},
        {"LayerBoxEditImageMnu",
         {Runs("LayerBoxVMirrowMnu", "ActionVMirrow"), Runs("LayerBoxHMirrowMnu", "ActionHMirrow")}},
        {"LayerBoxMaskMnu",
         {{"FrameBoxClearMaskMnu", "Eliminar máscara"},
          Separator(),
          Runs("LayerBoxRotateMask90ACDMnu", "ActionRotateMask90ACD"),
          Runs("LayerBoxRotateMask90ACMnu", "ActionRotateMask90AC"),
          Runs("LayerBoxRotateMask180Mnu", "ActionRotateMask180"),
          Runs("LayerBoxHMirrorMaskMnu", "ActionHMirrorMask"),
          Runs("LayerBoxVMirrorMaskMnu", "ActionVMirrorMask")}},
        {"LayerBoxAspectRatioMnu",
         {{"FrameBoxSetAspectRatioOptimalMnu", "Optimal"},
          {"FrameBoxSetAspectRatioTVMnu", "Digital 4:3"},
          {"FrameBoxSetAspectRatioHDTVMnu", "HDTV 16:9"},
          {"FrameBoxSetAspectRatioClassicMnu", "Classic 3:2"}}},
        {"LayerBoxRotateLayerMnu",
         {Runs("LayerBoxRotateLayer90ACDMnu", "ActionRotateLayer90ACD"),
          Runs("LayerBoxRotateLayer90ACMnu", "ActionRotateLayer90AC"),
          Runs("LayerBoxRotateLayer180Mnu", "ActionRotateLayer180")}},
        {"LayerBoxRotateCanvasMnu",
         {Runs("FrameBoxPortraitMnu", "ActionPortrait"), Runs("FrameBoxLandscapeMnu", "ActionLandscape")}},
    };
    return submenus;
}

}  // namespace

// Creates an action owned by the window and registers it under its name. It starts disabled, and a
// disabled action does not answer its shortcut either, so a key such as Ctrl+S does nothing until
// the action is enabled.
QAction* TmainView::AddAction(const QString& AName, const QString& ACaption, const QKeySequence& AShortcut) {
    auto* action = new QAction(ACaption, this);
    action->setObjectName(AName);
    action->setShortcut(AShortcut);
    // Enabled once its command is wired.
    action->setEnabled(false);
    // Attaching the action to the window lets its shortcut work even when no menu shows it:
    // ActionNewImageBox has Ins, yet the menu tables never refer to it.
    addAction(action);
    FActions.insert(AName, action);
    return action;
}

// The steps depend on this order: both tables are registered, the FindAction calls then pick out
// the actions the window keeps pointers to, commands are bound through those pointers, and
// CreateMenus comes last because its entries look up the same actions.
void TmainView::CreateActions() {
    // Shared by both tables, so their actions end up in one registry and a name must be unique
    // across the two.
    auto create = [this](const TActionDef& ADef) {
        const QString name = QString::fromUtf8(ADef.Name);
        AddAction(name, QString::fromUtf8(ADef.Caption), QKeySequence(QString::fromLatin1(ADef.Shortcut)));
    };
    for (const TActionDef& def : kActions) {
        create(def);
    }
    for (const TActionDef& def : kToolsPanelActions) {
        create(def);
    }
    // These pointers are used directly below, so the names have to match the table letter for
    // letter, odd spellings such as ActionRedro included.
    FActionNewAlbum = FindAction(QStringLiteral("ActionNewAlbum"));
    FActionOpenAlbum = FindAction(QStringLiteral("ActionOpenAlbum"));
    FActionSaveAlbum = FindAction(QStringLiteral("ActionSaveAlbum"));
    FActionSaveAlbumAs = FindAction(QStringLiteral("ActionSaveAlbumAs"));
    FActionUndo = FindAction(QStringLiteral("ActionUndo"));
    FActionRedro = FindAction(QStringLiteral("ActionRedro"));
    // New is enabled only if NewProjectWizard is set by the time the actions are created; Open has
    // no such condition.
    FActionNewAlbum->setEnabled(bool(NewProjectWizard));
    BindCommand(FActionNewAlbum, [this] { ActionNewAlbumExecute(); });
    FActionOpenAlbum->setEnabled(true);
    BindCommand(FActionOpenAlbum, [this] { ActionOpenAlbumExecute(); });
    // Saving, undo and redo get their commands here but, unlike New and Open, no setEnabled call
    // in this method.
    BindCommand(FActionSaveAlbum, [this] { ActionSaveAlbumExecute(); });
    BindCommand(FActionSaveAlbumAs, [this] { ActionSaveAlbumAsExecute(); });
    BindCommand(FActionUndo, [this] { ActionUndoRedroExecute(false); });
    BindCommand(FActionRedro, [this] { ActionUndoRedroExecute(true); });
    // Redo answers the desktop's usual key as well.
    FActionRedro->setShortcuts({FActionRedro->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y"))});
    CreateMenus();
}

// Builds the menus in two passes: MenuDefs creates the pop-ups and the empty sub-menus within
// them, then SubmenuDefs fills sub-menus by name. Both passes use fill. After that come the states
// and commands of the few items handled here.
void TmainView::CreateMenus() {
    // Picks the kind of each entry by testing its members in turn. The order matters: entries made
    // by Runs have a null caption too, so the separator test has to come after the Action test.
    auto fill = [this](QMenu* AMenu, const std::vector<TMenuItemDef>& AItems) {
        for (const TMenuItemDef& item : AItems) {
            const QString name = QString::fromUtf8(item.Name ? item.Name : "");
            if (item.Action) {
                QAction* action = FindAction(QString::fromUtf8(item.Action));
                // The menu gets the shared QAction itself, not a copy, so its enabled state,
                // caption and shortcut change in every menu that shows it. ActionToFront, for
                // example, stands in both EditMenu and LayerBoxPop.
                AMenu->addAction(action);
                // Adds the item's name as a second key for the same action: UndoMnu and ActionUndo
                // lead to one object. The object name stays that of the action.
                FActions.insert(name, action);
            } else if (item.Submenu) {
                QMenu* submenu = AMenu->addMenu(QString::fromUtf8(item.Caption));
                submenu->setObjectName(name);
                // A sub-menu has two objects: the QMenu holds the items, and its menuAction is the
                // entry seen in the parent menu. Both carry the name; FMenus keeps the first for
                // filling, FActions the second for enabling or hiding.
                submenu->menuAction()->setObjectName(name);
                FMenus.insert(name, submenu);
                FActions.insert(name, submenu->menuAction());
            } else if (!item.Caption) {
                QAction* separator = AMenu->addSeparator();
                // Unnamed separators stay out of FActions, where they would all share the empty
                // key.
                if (!name.isEmpty()) {
                    separator->setObjectName(name);
                    FActions.insert(name, separator);
                }
            } else {
                QAction* action = AMenu->addAction(QString::fromUtf8(item.Caption));
                action->setObjectName(name);
                // An item of its own starts disabled, as the actions from AddAction do;
                // ExitApplication and AboutMnu are enabled further down, UpdateMnu on a condition.
                action->setEnabled(false);
                FActions.insert(name, action);
            }
        }
    };
    for (const TMenuDef& def : MenuDefs()) {
        // The menu bar's buttons open them (main.View.Panels.cpp).
        auto* menu = new QMenu(QString::fromUtf8(def.Caption), this);
        menu->setObjectName(QString::fromUtf8(def.Name));
        FMenus.insert(menu->objectName(), menu);
        fill(menu, def.Items);
    }
    // Needs the loop above to have run, since fill creates these menus while working through
    // MenuDefs.
    for (const auto& [name, items] : SubmenuDefs()) {
        fill(FindMenu(QString::fromUtf8(name)), items);
    }
    // Filled per project and per product.
    FindMenu(QStringLiteral("RecentFileListMnu"))->menuAction()->setEnabled(false);
    FindMenu(QStringLiteral("TransformProjectToMnu"))->menuAction()->setVisible(false);
    FindMenu(QStringLiteral("LeafletFolderMnu"))->menuAction()->setVisible(false);

    FActionExit = FindAction(QStringLiteral("ExitApplication"));
    FActionExit->setEnabled(true);
    // Going through close() sends the window a close event, which a handler can still refuse, as
    // with the title bar's button.
    BindCommand(FActionExit, [this] { close(); });
    QAction* about = FindAction(QStringLiteral("AboutMnu"));
    about->setEnabled(true);
    BindCommand(about, [this] {
        TAboutDlg dialog(this);
        Dialogs().Execute(dialog);
    });
    QAction* update = FindAction(QStringLiteral("UpdateMnu"));
    // Decided once, as the menus are built: without a version service address the item is disabled
    // here.
    update->setEnabled(!URLVersion.isEmpty());
    // Bound as a command: a plain connection would leave the item disabled as one that does nothing.
    BindCommand(update, [this] {
        // The address is read again at each click, so one emptied since the menus were built opens
        // nothing.
        if (!URLVersion.isEmpty()) {
            ShowUpdateDlg(this);
        }
    });
}

}  // namespace brv
