// The main window's backgrounds, photo-box commands, product options, prints and product transform: the
// commands of main.Backgrounds, main.Options, main.Prints and main.Transform wired to the window's actions,
// controls, menus and dialogs.
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.Gradient.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Frames.h"
#include "catalog/Entities.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.CanvasFrames.h"
#include "catalog/Products.Colors.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.PaperSizes.h"
#include "catalog/Products.h"
#include "catalog/maindefs.FileResources.h"
#include "core/StringResources.h"
#include "dialogs/BackgroundAssistant.h"
#include "dialogs/SelectBackground.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/SaveAlbumAs.h"
#include "mainwindow/SidePanels.h"
#include "mainwindow/Stocker2View.h"
#include "mainwindow/main.Backgrounds.h"
#include "mainwindow/main.Canvas.h"
#include "mainwindow/main.Drops.h"
#include "mainwindow/main.Navigator.h"
#include "mainwindow/main.Options.h"
#include "mainwindow/main.Prints.h"
#include "mainwindow/main.Product.h"
#include "mainwindow/main.Sheets.h"
#include "mainwindow/main.Skin.h"
#include "mainwindow/main.Transform.h"
#include "mainwindow/main.View.h"
#include "openimages/OpenImages.h"
#include "platform/imagepack/IEBitmap.h"
#include "rtl/Format.h"
#include "skin/InfoDialogs.h"
#include "skin/Message.h"
#include "skin/ProgressDlg.h"
#include "skin/TaskDialogEx.h"
#include "skin/YesMessage.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace brv {

namespace {

// The local path of a file a command reads: a catalogue file is installed first; a file of the user's is
// taken where it is. Empty when it is not available.
QString ResolveCommandFile(const QString& AFileName, int ALevel) {
    // A catalogue file goes only through the installer: if that returns false the result is empty,
    // with no fallback to the name as a disk path. The disk check at the end is reached when there
    // is no ResourceInstaller or the name is not a catalogue resource.
    try {
        if (ResourceInstaller != nullptr && FileResourceExists(AFileName)) {
            if (!InstallFileResource(AFileName, ALevel)) {
                return QString();
            }
            return GetFileResourceFileName(AFileName);
        }
    } catch (const Exception&) {
        // The exception is logged and turned into an empty path, so callers have one failure case
        // to test for.
        WriteLogException();
        return QString();
    }
    // isFile is false for folders and missing files, so a path that cannot be read as a file also
    // comes back empty.
    return QFileInfo(AFileName).isFile() ? AFileName : QString();
}

// Only the Yes button counts as consent; closing the dialog in another way gives false.
bool Confirm(const QString& AText) {
    return ShowTaskDialogEx(AText, 3, mbYes | mbNo) == mrYes;
}

// Looks through the direct members of ARoot and returns the first node whose name matches
// regardless of case, or null. A null root is accepted, so a caller can pass the result of a
// lookup that failed.
TNode* ChildNode(TNode* ARoot, const QString& AName) {
    if (ARoot == nullptr) {
        return nullptr;
    }
    // The members are entities of mixed classes; the cast skips those that are not nodes.
    for (TCustomEntity* member : ARoot->GetEnumerator()) {
        auto* node = dynamic_cast<TNode*>(member);
        if (node != nullptr && node->Name().compare(AName, Qt::CaseInsensitive) == 0) {
            return node;
        }
    }
    return nullptr;
}

}  // namespace

// Builds the command objects and fills their callbacks, then binds actions, buttons and menus to
// them. FSheetCommands, FDrops and the two product menus must already exist, because they are used
// here directly; FSheetList, FViewer and FSidePanels are touched only when a callback or command
// runs later.
void TmainView::CreateBackgroundCommands() {
    FBackgroundCommands = std::make_unique<TBackgroundCommands>(FModel);
    TBackgroundCommands& backgrounds = *FBackgroundCommands;
    backgrounds.ResolveFile = ResolveCommandFile;
    backgrounds.ShowMessage = [](const QString& AText) { TYesMessageDlg::Execute(AText); };
    backgrounds.AskConvertTextBox = [] {
        return Confirm(QStringLiteral("¿Desea convertir la capa de texto en una capa de imagen?"));
    };
    backgrounds.OnSheetChanged = [this](TSheet* ASheet) {
        if (ASheet != nullptr) {
            FSheetList->RefreshSheetThumbnail(ASheet);
        }
    };
    // The viewer may not exist yet when a colour changes, hence the test.
    backgrounds.OnCanvasColor = [this](TAlphaColor AColor) {
        if (FViewer) {
            FViewer->SetSheetColor(AColor);
        }
    };
    // The view is set up for the new sheet size before the sheet controls are refreshed from it.
    backgrounds.OnSheetSizeChanged = [this] {
        SetupSheetView();
        UpdateSheetControls();
    };
    backgrounds.OnControlsChanged = [this] { UpdateControls(); };
    // Repaints and timers go on during a long command, but clicks and keys stay queued, so the
    // user cannot start a second command inside the first.
    backgrounds.ProcessMessages = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    // Asked through FProductOptions at call time, which is created just below; the callback must
    // not run before that.
    backgrounds.PaperSize = [this] { return FProductOptions->PaperSize(); };
    backgrounds.TemporaryFolder = QDir(UserDataFolder).filePath(QStringLiteral("tmp"));

    FProductOptions = std::make_unique<TProductOptions>(FModel);
    FProductOptions->AskCustomPaperSize = [this](int& AWidth, int& AHeight) {
        TCustomPaperSizeView dialog(this);
        // On cancel the two references keep the values they came with, and false tells the caller
        // not to use them.
        if (Dialogs().Execute(dialog) != mrOk) {
            return false;
        }
        // The dialog gives tenths of a millimetre; paper sizes are in millimetres.
        AWidth = dialog.FHORZSIZE / 10;
        AHeight = dialog.FVERTSIZE / 10;
        return true;
    };
    FProductOptions->InstallCanvasFrame = [](TProductCanvasFrame& AFrame) {
        TFileResource* picture = AFrame.Thumbnail();
        // A frame without a picture needs no install and counts as ready, as does a run without an
        // installer. The tests go from left to right, so InstallFileResource is called only with a
        // picture and an installer present.
        return picture == nullptr || ResourceInstaller == nullptr || InstallFileResource(picture, 0);
    };
    FProductOptions->OnApplied = [this](int ANavigatorIndex, bool AAlbumControls) {
        UpdateCaption();
        // A negative navigator index means no particular entry was asked for, and the list is
        // refilled at the current sheet instead.
        FSheetList->FillSheetList(ANavigatorIndex >= 0 ? ANavigatorIndex : FModel.SheetIndex());
        SetupSheetView();
        UpdateSheetControls();
        if (AAlbumControls) {
            UpdateAlbumControls();
        }
        // Comes last, after the list, view and controls have been brought in line with the applied
        // option.
        SetControlsVisibility();
    };

    FPrintsCommands = std::make_unique<TPrintsCommands>(FModel);
    // The callback is copied as it is at this moment, so FSheetCommands must have its
    // InstallTemplate set before; a later change there does not reach the prints commands.
    FPrintsCommands->InstallTemplate = FSheetCommands->InstallTemplate;
    FPrintsCommands->ShowMessage = [](const QString& AText) { TYesMessageDlg::Execute(AText); };
    // AYes and ARemember are written only when the dialog ends with OK; false means the question
    // was left unanswered.
    FPrintsCommands->AskImageEnhancement = [this](bool& AYes, bool& ARemember) {
        TMessageBox7Dlg dialog(this);
        if (Dialogs().Execute(dialog) != mrOk) {
            return false;
        }
        AYes = dialog.YesRadio()->isChecked();
        ARemember = dialog.DefaulValueCheck()->isChecked();
        return true;
    };
    FPrintsCommands->OnSheetsChanged = [this](int AIndex) {
        FSheetList->FillSheetList(AIndex);
        SetControlsVisibility();
        UpdateControls();
    };

    FTransformCommand = std::make_unique<TTransformCommand>(FModel);
    FTransformCommand->InstallProductFiles = [](TProduct& AProduct) { return InstallProductFiles(AProduct); };
    FTransformCommand->InstallTemplate = [](TProduct& AProduct) -> QString {
        TFileResource* file = AProduct.Template();
        // An empty name covers both a product without a template and a failed install. Without an
        // installer the file name is used as it stands.
        if (file == nullptr || (ResourceInstaller != nullptr && !InstallFileResource(file, 0))) {
            return QString();
        }
        return file->FileName();
    };
    FTransformCommand->AskFileName = [this](const QString& AFileName) {
        return ExecuteSaveAlbumAs(this, AFileName, false);
    };
    FTransformCommand->ShowMessage = [](const QString& AText) { TYesMessageDlg::Execute(AText); };
    FTransformCommand->ShowError = [](const QString& AText) { ShowTaskDialogEx(AText, 1, mbOK); };
    FTransformCommand->AskReplace = [](const QString& AText) {
        return ShowTaskDialogEx(AText, 3, mbYes | mbNo) == mrYes;
    };
    FTransformCommand->Text = [](int AKey) { return WindowText(AKey); };

    // The catalogue files that the canvas's drops read (maps) are installed first.
    FDrops->Install = [](TFileResource* AFile, int ALevel) {
        // A failed install reaches the drop code as false instead of an exception, after it has
        // been logged.
        try {
            return ResourceInstaller == nullptr || InstallFileResource(AFile, ALevel);
        } catch (const Exception&) {
            WriteLogException();
            return false;
        }
    };

    // The commands behind the actions and controls.
    QAction* editBackground = FindAction(QStringLiteral("ActionEditBackGround"));
    BindCommand(editBackground, [this] { ActionEditBackGroundExecute(); });
    struct TItemDef {
        const char* Name;
        const char* Caption;
        std::function<void()> Command;
    };
    // The caption matters only for an action that has to be created; an existing action keeps its
    // own and just gets the command bound.
    const TItemDef items[] = {
        {"LayerBoxRequestImageEnhancementMnu", "Mejora de imagen",
         [this] { FBackgroundCommands->RequestImageEnhancement(); }},
        {"ActionAutoImageEnhancement", "Mejora de imagen > Dlg",
         [this] { FBackgroundCommands->AutoImageEnhancement(); }},
        {"LayerBoxExportFrameMnu", "ExportFrame", [this] { FBackgroundCommands->ExportFrame(); }},
    };
    for (const TItemDef& item : items) {
        QAction* action = FindAction(QLatin1String(item.Name));
        if (action == nullptr) {
            action = AddAction(QLatin1String(item.Name), QString::fromUtf8(item.Caption), QKeySequence());
        }
        BindCommand(action, item.Command);
    }
    // Has to follow the loop, which creates this action if it was missing. It shows only when the
    // bit with value 4 is set in EditMode: 5 & 4 is 4 and shows it, 3 & 4 is 0 and hides it.
    FindAction(QStringLiteral("LayerBoxExportFrameMnu"))->setVisible((EditMode & 4) != 0);
    // Ties a button's click to a command run through Run, then refreshes which controls are
    // visible. A name without a control is skipped. The click handler keeps AName as a bare
    // pointer, so callers must pass string literals, which live as long as the program.
    auto bindButton = [this](const char* AName, const std::function<void()>& ACommand) {
        auto* button = Control<QAbstractButton>(QLatin1String(AName));
        if (button == nullptr) {
            return;
        }
        BindControl(button);
        connect(button, &QAbstractButton::clicked, this, [this, AName, ACommand] {
            CommandRan(QLatin1String(AName));
            Run(ACommand);
            SetControlsVisibility();
        });
    };
    // Read at the moment of the click, so the buttons use whatever the spin box holds then.
    // Without the control the amount is 0.
    auto growValue = [this] {
        auto* value = Control<QSpinBox>(QStringLiteral("GrowValue"));
        return value != nullptr ? value->value() : 0;
    };
    bindButton("GrowBtn", [this, growValue] { FBackgroundCommands->ResizePhotoBox(growValue()); });
    // The same command with the sign turned: a value of 50 grows the box by 50 through one button
    // and passes -50 through the other.
    bindButton("DecreaseBtn", [this, growValue] { FBackgroundCommands->ResizePhotoBox(-growValue()); });
    if (auto* value = Control<QSpinBox>(QStringLiteral("GrowValue"))) {
        // The range comes first because a spin box clamps its value to the range in force, and its
        // default upper limit is 99. The minimum of 1 keeps the sign of the amount to the button
        // alone.
        value->setRange(1, 1000);
        value->setValue(50);
        BindControl(value);
    }
    // The border selectors of the tool bar run their commands (main.View.Dialogs.cpp).
    for (const char* name : {"BorderColor", "Border"}) {
        if (auto* selector = Control<QWidget>(QLatin1String(name))) {
            BindControl(selector);
        }
    }
    bindButton("FillTrimButton", [this] { FBackgroundCommands->FillTrim(); });
    bindButton("PrintsAddSheetBtn", [this] { PrintsAddSheetBtnClick(); });
    bindButton("PrintsSizeBtn", [this] { PrintsSizeBtnClick(); });
    auto* sizes = new QMenu(this);
    sizes->setObjectName(QStringLiteral("PrintSizePopUp"));
    // Registered by name because the popup handler and the size button both fetch the menu through
    // FindMenu.
    FMenus.insert(sizes->objectName(), sizes);
    // Refilled on each opening, since its entries depend on the product and the sheet current at
    // that time.
    connect(sizes, &QMenu::aboutToShow, this, [this] { PrintSizePopUpPopup(); });
    // One connection on the menu serves its items even after they are replaced. Each item carries
    // the target product's ID as its data.
    connect(FindMenu(QStringLiteral("TransformProjectToMnu")), &QMenu::triggered, this,
            [this](QAction* AItem) {
                CommandRan(QStringLiteral("TransformProjectToMnu"));
                const int target = AItem->data().toInt();
                Run([this, target] { FTransformCommand->TransformProject(target, nullptr); });
                // The transform leaves a different project file open, so the recent file list is
                // rebuilt afterwards.
                BuildRecentFileListMenu();
            });
    connect(FindMenu(QStringLiteral("LeafletFolderMnu")), &QMenu::triggered, this, [this](QAction* AItem) {
        CommandRan(QStringLiteral("LeafletFolderMnu"));
        const int fold = AItem->data().toInt();
        Run([this, fold] { FProductOptions->ApplyFold(CatalogueManager->Find<TLeafletFold>(fold)); });
    });
    // Wraps the handler that was installed before instead of replacing it: the old one is copied
    // into the lambda before the assignment, and runs first. Calling this method twice would add a
    // second layer.
    FModel.OnProjectInstalled = [this, installed = FModel.OnProjectInstalled] {
        if (installed) {
            installed();
        }
        TAlbum* album = FModel.Album();
        // The remembered paper size follows the installed project. An album that has none (0), no
        // album or no catalogue resets it to null, so the previous project's size does not linger.
        FProductOptions->SetPaperSize(album != nullptr && album->PaperSize() != 0 &&
                                              CatalogueManager != nullptr
                                          ? CatalogueManager->Find<TProductPaperSize>(album->PaperSize())
                                          : nullptr);
    };
}

void TmainView::BindProductMenus() {
    // The product's transform targets and folds: each item runs its command.
    for (const char* name : {"TransformProjectToMnu", "LeafletFolderMnu"}) {
        for (QAction* item : FindMenu(QLatin1String(name))->actions()) {
            // The mark and the enabled state belong to the single items, not to the menu, so they
            // have to be set again after the menus are refilled with new items.
            item->setProperty("brvCommand", true);
            item->setEnabled(true);
        }
    }
}

// This and the next three accessors dereference their pointers without a test, so they may be
// called only after CreateBackgroundCommands has run.
TBackgroundCommands& TmainView::BackgroundCommands() {
    return *FBackgroundCommands;
}

TProductOptions& TmainView::ProductOptions() {
    return *FProductOptions;
}

TPrintsCommands& TmainView::PrintsCommands() {
    return *FPrintsCommands;
}

TTransformCommand& TmainView::TransformCommand() {
    return *FTransformCommand;
}

// Opens the dialog preset from the sheet's present background, gathers the answer into a
// TBackgroundChoice and hands it to the background commands. Nothing is applied until the dialog
// has closed.
void TmainView::ActionEditBackGroundExecute() {
    TSheet* sheet = FModel.Sheet();
    if (sheet == nullptr) {
        return;
    }
    TSelectBackgroundDlg dialog(this);
    TProduct* product = Product();
    dialog.SetBackgrounds(
        ChildNode(product != nullptr ? product->Stockers() : nullptr, QStringLiteral("Backgrounds")));
    dialog.SetSheet(sheet);
    TLayer* background = sheet->GetBackground();
    // The kind numbers used here are 1 for a frame box, 2 for no background layer (the sheet's own
    // colour), 3 for a gradient and 4 for a brush box. They must agree with the dialog and with
    // what ApplyChoice expects, as the chosen kind travels back as the same sort of number.
    if (background == nullptr) {
        dialog.SetBackgroundKind(2);
        dialog.SetBackgroundAlphaColor(sheet->AlphaColor());
    } else if (auto* gradient = dynamic_cast<TGradientBox*>(background)) {
        dialog.SetBackgroundKind(3);
        // Each stop pairs a position with its colour, kept in the gradient's order.
        std::vector<std::pair<int, TAlphaColor>> stops;
        for (int i = 0; i < gradient->Colors().Count(); ++i) {
            stops.emplace_back(gradient->Colors().GetPosition(i), gradient->Colors().GetAlphaColor(i));
        }
        dialog.SetGradientColors(stops);
        dialog.SetGradientDirection(gradient->Direction());
    } else if (dynamic_cast<TBrushBox*>(background) != nullptr) {
        dialog.SetBackgroundKind(4);
    } else if (dynamic_cast<TFrameBox*>(background) != nullptr) {
        dialog.SetBackgroundKind(1);
    }
    dialog.InstallAssistantList = [] { return ResourceInstaller == nullptr || InstallFileResource(1, 0); };
    dialog.MakeAssistant = [](QWidget* AOwner, TSheet* ASheet) -> std::unique_ptr<QDialog> {
        auto assistant = std::make_unique<TBackgroundAssistantDlg>(AOwner);
        assistant->SetSheet(ASheet);
        // The raw pointer is taken for the callback because ownership moves to the caller on
        // return. The callback is stored in the assistant itself, so the pointer does not outlive
        // it.
        TBackgroundAssistantDlg* raw = assistant.get();
        assistant->ChoosePictureFile = [raw] { return ChooseImageFile(raw); };
        return assistant;
    };
    dialog.TakeAssistantBitmap = [](QDialog& AAssistant) -> std::unique_ptr<TIEBitmap> {
        // The static cast relies on MakeAssistant above, which creates exactly this class; a
        // different assistant there would need a change here too.
        TIEBitmap* composed = static_cast<TBackgroundAssistantDlg&>(AAssistant).GetBackgroundBitmap();
        if (composed == nullptr || composed->Width() <= 0) {
            return nullptr;
        }
        // The composed bitmap is only borrowed from the assistant, so the caller gets its own
        // copy. A missing or zero-width bitmap gives null instead.
        auto picture = std::make_unique<TIEBitmap>();
        picture->Assign(*composed);
        return picture;
    };
    const int result = Dialogs().Execute(dialog);
    // Two results go on: mrOk and 12. The second is passed to ApplyChoice as its flag; other
    // results leave the sheet as it was.
    if (result != mrOk && result != 12) {
        return;
    }
    TBackground* chosen = dialog.Background();
    // The chosen catalogue file is installed before the sheet is touched, so a refused install
    // ends the command with the background unchanged.
    if (chosen != nullptr && ResourceInstaller != nullptr &&
        !InstallFileResource(chosen->FileResource(), -1)) {
        return;
    }
    TBackgroundChoice choice;
    choice.Kind = dialog.BackgroundKind();
    choice.Color = dialog.BackgroundAlphaColor();
    choice.Gradient = dialog.GradientColors();
    choice.GradientDirection = dialog.GradientDirection();
    choice.Bitmap = dialog.Bitmap();
    choice.FileName = dialog.FileName();
    // Runs while the dialog is still in scope, so whatever the choice refers to inside it is still
    // alive.
    FBackgroundCommands->ApplyChoice(choice, result == 12);
    FSheetList->FillSheetList(FModel.SheetIndex());
    UpdateControls();
}

// Sends a picked item to the command for its class. A photo takes precedence over AEntity;
// otherwise the casts are tried in order and the first match wins, so a class derived from another
// one in the chain must stand before it. A null or unknown entity matches nothing and returns.
void TmainView::Stocker2ItemSelected(TCustomEntity* AEntity, Frames::TFrame* APhoto) {
    const QString needsPhotoBox = QStringLiteral("Debe seleccionar una capa de imagen para esta funcion");
    // Null when no layer is selected or the layer is not a frame box; the photo and mask branches
    // both depend on it.
    auto* box = dynamic_cast<TFrameBox*>(FModel.Layer());
    if (APhoto != nullptr) {
        if (box == nullptr) {
            TYesMessageDlg::Execute(needsPhotoBox);
            return;
        }
        // The photo is dropped in the middle of the current box, as a drop from the photo side bar would be.
        const TPoint centre = box->BoundRect().CenterPoint();
        // PhotoDrop takes window coordinates, as from a mouse, so the sheet point is converted
        // first.
        const TPoint client = FViewer->SheetToClient(centre.X, centre.Y);
        FDrops->PhotoDrop(client.X, client.Y, APhoto->FileName(), APhoto->Rotation(), false);
    } else if (auto* paper = dynamic_cast<TProductPaperSize*>(AEntity)) {
        FProductOptions->ApplyPaperSize(paper);
    } else if (auto* cover = dynamic_cast<TProductCover*>(AEntity)) {
        FProductOptions->ApplyCover(cover);
    } else if (auto* colour = dynamic_cast<TProductColor*>(AEntity)) {
        FProductOptions->ApplyColor(colour);
    } else if (auto* frame = dynamic_cast<TProductCanvasFrame*>(AEntity)) {
        FProductOptions->ApplyCanvasFrame(frame);
    } else if (auto* fold = dynamic_cast<TLeafletFold*>(AEntity)) {
        FProductOptions->ApplyFold(fold);
    } else if (auto* option = dynamic_cast<TProductOption*>(AEntity)) {
        FProductOptions->ApplyOption(option);
    } else if (auto* mask = dynamic_cast<TFrameMask*>(AEntity)) {
        // A mask alters the box itself, so a locked box is turned away with the same message as a
        // missing one.
        if (box == nullptr || box->Locked()) {
            TYesMessageDlg::Execute(needsPhotoBox);
            return;
        }
        const QString file =
            mask->FileResource() != nullptr ? ResolveCommandFile(mask->FileResource()->Name(), 0) : QString();
        if (!file.isEmpty()) {
            // The change goes through FModel.Edit rather than straight to the box. The lambda
            // holds references to locals, so it has to be run before this block ends.
            FModel.Edit([&] { box->AssignMask(file); });
        }
    } else if (auto* background = dynamic_cast<TBackground*>(AEntity)) {
        // The catalogue name is passed on, not a local path, unlike the mask above. A background
        // without a file resource passes an empty name.
        const QString file =
            background->FileResource() != nullptr ? background->FileResource()->Name() : QString();
        switch (background->Kind()) {
            case TBackgroundKind::Image:
                FBackgroundCommands->SetImageBackgroundFile(file, 0);
                break;
            case TBackgroundKind::Color:
                FBackgroundCommands->SetColorBackgroundFile(file);
                break;
            case TBackgroundKind::Gradient:
                FBackgroundCommands->SetGradientBackgroundFile(file);
                break;
            case TBackgroundKind::Pattern:
                FBackgroundCommands->SetPatternBackgroundFile(file);
                break;
            case TBackgroundKind::Background:
                FBackgroundCommands->SetStyleBackgroundFile(file);
                break;
            default:
                break;
        }
    } else if (auto* clipArt = dynamic_cast<TClipArt*>(AEntity)) {
        // A new image layer in the middle of the media box.
        if (TFileResource* file = clipArt->FileResource()) {
            NewImageBoxFromFile(file->FileName(), MediaBoxCentre());
        }
    } else if (auto* map = dynamic_cast<TMap*>(AEntity)) {
        // Dropped as a photo in the middle of the media box.
        const TPoint centre = MediaBoxCentre();
        const TPoint client = FViewer->SheetToClient(centre.X, centre.Y);
        FDrops->MapDrop(client.X, client.Y, map, false);
    } else {
        // Nothing was applied, so the refresh of the controls below is skipped.
        return;
    }
    SetControlsVisibility();
}

// Gives a point in sheet coordinates: the middle of the viewer's media box, or of the whole sheet
// when that box is empty. A sheet of 3000 by 2000 then gives 1500, 1000; without a sheet the
// result is 0, 0.
TPoint TmainView::MediaBoxCentre() const {
    const TRect media = FViewer->View().MediaBox;
    if (!media.IsEmpty()) {
        return media.CenterPoint();
    }
    TSheet* sheet = FModel.Sheet();
    return sheet != nullptr ? TRect(0, 0, sheet->Width(), sheet->Height()).CenterPoint() : TPoint{0, 0};
}

void TmainView::PrintsAddSheetBtnClick() {
    // Tested before the picker opens, so the user does not choose photos that could not be placed.
    if (FSheetCommands->InstallTemplate().isEmpty()) {
        return;
    }
    QStringList files;
    // The order matters: calling an empty std::function would throw, so it is tested first, and
    // the list is looked at only after the picker has filled it and returned true.
    if (!FSidePanels->RunPicker || !FSidePanels->RunPicker(files) || files.isEmpty()) {
        return;
    }
    FSidePanels->AddPhotoFiles(files);
    TProgressDlg progress(this);
    progress.setWindowTitle(WindowText(5638, QStringLiteral("Añadiendo fotos")));
    // AddPrints is given no way to stop from this dialog, so the button is hidden.
    progress.CancelBtn()->hide();
    FPrintsCommands->OnProgress = [&progress](int AStep, int ACount) {
        // Step 0 opens the run: the maximum is set before the dialog is shown and before a
        // position is set. Later steps only move the bar and the text, such as photo 3 of 12.
        if (AStep == 0) {
            progress.SetMaxPos(ACount);
            progress.show();
        }
        progress.SetPosition(AStep);
        progress.InfoLbl()->setText(
            Format(WindowText(5727, QStringLiteral("Foto %d de %d")), {AStep, ACount}));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // The progress handler refers to the local dialog. It must be cleared on both ways out, or a
    // later AddPrints would call into a dialog that no longer exists; the exception itself is
    // passed on.
    try {
        FPrintsCommands->AddPrints(files);
    } catch (...) {
        FPrintsCommands->OnProgress = nullptr;
        throw;
    }
    FPrintsCommands->OnProgress = nullptr;
}

void TmainView::PrintSizePopUpPopup() {
    QMenu* menu = FindMenu(QStringLiteral("PrintSizePopUp"));
    // The old actions go first, so a missing product leaves an empty menu rather than the entries
    // of an earlier one.
    menu->clear();
    TProduct* product = Product();
    if (product == nullptr) {
        return;
    }
    int number = 0;
    for (const TPrintSizeEntry& entry : PrintSizeEntries(*product, FModel.Sheet())) {
        QAction* item = menu->addAction(entry.Caption);
        // Numbered from 1 in menu order, so the first entry is named PrintSize1Menu.
        item->setObjectName(QStringLiteral("PrintSize%1Menu").arg(++number));
        const int id = entry.PaperSize->ID();
        item->setData(id);
        // The action keeps only the ID. On a click the paper size is looked up again in the
        // product open at that time, so no pointer into an earlier product is used; an ID it does
        // not have changes nothing.
        connect(item, &QAction::triggered, this, [this, id] {
            CommandRan(QStringLiteral("PrintSizeMenu"));
            Run([this, id] {
                TProduct* current = Product();
                if (current == nullptr) {
                    return;
                }
                for (TProductPaperSize* paper : current->PaperSizes().GetEnumerator()) {
                    if (paper->ID() == id) {
                        FProductOptions->ApplyPaperSize(paper);
                        break;
                    }
                }
            });
            UpdateControls();
        });
    }
}

void TmainView::PrintsSizeBtnClick() {
    TProduct* product = Product();
    auto* button = Control<QToolButton>(QStringLiteral("PrintsSizeBtn"));
    // With one paper size or none there is nothing to choose, so the menu does not open.
    if (product == nullptr || button == nullptr || product->PaperSizes().Count() <= 1) {
        return;
    }
    // exec returns only after the menu has closed, so the button looks pressed for as long as the
    // menu is open. Opening it also fires aboutToShow, which fills in the sizes.
    button->setDown(true);
    FindMenu(QStringLiteral("PrintSizePopUp"))->exec(QCursor::pos());
    button->setDown(false);
}

}  // namespace brv
