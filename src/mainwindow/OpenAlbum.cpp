/*
 * Turns a folder choice or a click in the file list into a preview, and the preview into a project
 * opened for editing. A folder choice goes through SetFolder, which refills the drive box and both
 * lists and ends in FileListBoxChange; a click on a file goes there directly, first to CheckDisc
 * and then to LoadPreview. The preview leaves FFileName and FProductUsable behind, and CanOpen
 * reads them to decide whether OkBtnClick may load the file again. ShowOpenAlbumDlg keeps one
 * dialog at a time and ties its callbacks to the main window before showing it. Closing runs
 * OnClosed, after which Qt deletes the dialog.
 */
#include "mainwindow/OpenAlbum.h"

#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/FolderButtons.h"
#include "mainwindow/main.View.h"
#include "rtl/DateUtils.h"
#include "rtl/Exceptions.h"
#include "skin/SkinInterface.h"
#include "skin/YesMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace brv {

TOpenAlbumDlg* OpenAlbumDlg = nullptr;

std::function<void(TOpenAlbumDlg& ADialog)> ShowOpenAlbumForm = [](TOpenAlbumDlg& ADialog) {
    ADialog.show();
    ADialog.raise();
    ADialog.activateWindow();
};

std::function<QString(const TVolume& AVolume)> TOpenAlbumDlg::ImportMultiDiscAlbum;

namespace {

// Texts of the string table.
constexpr int kTextCannotOpen = 5745;
constexpr int kTextInvalidFileType = 5746;
constexpr int kTextOtherError = 5747;
constexpr int kTextProductNotOffered = 5659;
// The skin's picture of a sheet without thumbnail.
constexpr int kNoThumbnailPicture = 29;

// The project's name on a row of its own, then the other fields two by two.
const char* const kInfoEdits[][2] = {{"Project", "Proyecto"},           {"CreationTime", "Creado"},
                                     {"LastAccessTime", "Modificado"}, {"Size", "Tamaño"},
                                     {"NumberOfPages", "Páginas"},     {"PhysicalWidth", "Ancho"},
                                     {"PhysicalHeight", "Alto"},       {"LogPixels", "Resolución"}};

// A string-table text formatted with the arguments; the text as it stands when it does not take them.
QString FormatText(int AKey, TFormatArgs AArgs) {
    const QString text = GetResourceString(AKey);
    try {
        return Format(text, AArgs);
    } catch (const EConvertError&) {
        return text;
    }
}

// A file time as the directory holds it (UTC), in the program's date format; empty when unknown.
QString FileTimeText(const QDateTime& ATime) {
    // The creation time comes out invalid on file systems that do not record one; its box then
    // stays empty.
    if (!ATime.isValid()) {
        return QString();
    }
    const QDateTime utc = ATime.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    return DateTimeToStr(EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                                        time.second(), time.msec()));
}

// The removable volume that holds AFolder, if any.
bool VolumeOf(const QString& AFolder, TVolume& AVolume) {
    const QString folder = QDir::cleanPath(AFolder);
    for (const TVolume& volume : Volumes().Removable()) {
        // The slash added to the root keeps the match on whole folder names: "/media/disc" holds
        // "/media/disc/a" but not "/media/disc2". The root "/" already ends in one, and a second
        // would match nothing.
        const QString root = QDir::cleanPath(volume.Path);
        if (folder == root ||
            folder.startsWith(root == QStringLiteral("/") ? root : root + QLatin1Char('/'))) {
            AVolume = volume;
            return true;
        }
    }
    return false;
}

}  // namespace

TOpenAlbumDlg::TOpenAlbumDlg(QWidget* AParent) : TSkinForm(AParent) {
    WriteLog(QStringLiteral("TOpenAlbumDlg.FormCreate()"), 3);
    setObjectName(QStringLiteral("OpenAlbumDlg"));
    setWindowTitle(QStringLiteral("Abrir"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Wide enough for a date and time and a project's name in the information fields.
    SetClientSize(880, 540);
    MakeLabel(QStringLiteral("FindLbl"), QStringLiteral("Buscar en:"), QRect(16, 16, 80, 20));
    FDriveComboBox = new QComboBox(this);
    FDriveComboBox->setObjectName(QStringLiteral("DriveComboBox"));
    FDriveComboBox->setGeometry(100, 12, 250, 24);
    MakeFolderButtons(this, [this](const QString& AFolder) { SetFolder(AFolder); });
    FDirectoryListBox = new QListWidget(this);
    FDirectoryListBox->setObjectName(QStringLiteral("DirectoryListBox"));
    FDirectoryListBox->setGeometry(128, 48, 222, 170);
    FFileListBox = new QListWidget(this);
    FFileListBox->setObjectName(QStringLiteral("FileListBox"));
    FFileListBox->setGeometry(128, 226, 222, 220);
    FThumbnails = new QListWidget(this);
    FThumbnails->setObjectName(QStringLiteral("Thumbnails"));
    FThumbnails->setGeometry(366, 48, 498, 204);
    FThumbnails->setViewMode(QListView::IconMode);
    FThumbnails->setIconSize(QSize(110, 71));
    FThumbnails->setResizeMode(QListView::Adjust);
    // Slot -1 is the project's full-width row; the other fields count from 0, two to a row. Slot 0
    // lands at left 366, top 264 + 1 * 36 = 300; slot 1 at left 366 + 249 = 615 in the same row;
    // slot 6, the last, at left 366, top 264 + 4 * 36 = 408.
    int slot = -1;
    for (const auto& [name, caption] : kInfoEdits) {
        const bool wholeRow = slot < 0;
        const int left = 366 + (wholeRow ? 0 : (slot % 2) * 249);
        const int top = 264 + (wholeRow ? 0 : 1 + slot / 2) * 36;
        MakeLabel(QString::fromLatin1(name) + QStringLiteral("Lbl"), QString::fromUtf8(caption),
                  QRect(left, top + 4, 80, 20));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        // Label and box together fill the width of the thumbnails above: 82 + 416 = 498 for the
        // whole row, 82 + 167 = 249 for half of it.
        edit->setGeometry(left + 82, top, wholeRow ? 416 : 167, 24);
        ++slot;
    }
    FFailSafeChk = new QCheckBox(QStringLiteral("FailSafe"), this);
    FFailSafeChk->setObjectName(QStringLiteral("FailSafeChk"));
    FFailSafeChk->setGeometry(16, 456, 200, 24);
    FInfoLbl = MakeLabel(QStringLiteral("InfoLbl"), QString(), QRect(366, 444, 498, 20));
    auto* navPanel = new QWidget(this);
    navPanel->setObjectName(QStringLiteral("NavPanel"));
    navPanel->setGeometry(0, 488, 880, 52);
    FOkBtn = new QPushButton(QStringLiteral("Aceptar"), navPanel);
    FOkBtn->setObjectName(QStringLiteral("OkBtn"));
    FOkBtn->setGeometry(680, 12, 88, 28);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), navPanel);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setGeometry(776, 12, 88, 28);

    connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(FFailSafeChk, &QCheckBox::toggled, this, [this](bool AChecked) { FFailSafe = AChecked; });
    // activated comes only from the user's choice, so FillDrives can rebuild the box and set its
    // index without calling SetFolder again. The path is copied out of the item before that
    // rebuild clears it.
    connect(FDriveComboBox, &QComboBox::activated, this,
            [this](int AIndex) { SetFolder(FDriveComboBox->itemData(AIndex).toString()); });
    // The path is built as a string of its own before SetFolder clears the list and deletes AItem.
    // The ".." entry needs no special case: "/media/disc/.." is cleaned to "/media" in SetFolder.
    connect(FDirectoryListBox, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* AItem) { SetFolder(QDir(FFolder).absoluteFilePath(AItem->text())); });
    connect(FFileListBox, &QListWidget::currentRowChanged, this, [this] {
        // Clearing and refilling the list can move the current row; FFilling keeps those moves
        // from starting a disc check or a preview.
        if (!FFilling) {
            FileListBoxChange();
        }
    });
    // A double click on a project opens it, as its choice and OK do (the first click previewed it).
    connect(FFileListBox, &QListWidget::itemDoubleClicked, this, [this] { OkBtnClick(); });
    LoadSkin();
    FOkBtn->setEnabled(false);
}

TOpenAlbumDlg::~TOpenAlbumDlg() {
    // The global is cleared so that the next ShowOpenAlbumDlg builds a new dialog instead of using
    // a deleted one. The comparison leaves it alone when some other instance is destroyed.
    if (OpenAlbumDlg == this) {
        OpenAlbumDlg = nullptr;
    }
    // The override cursor belongs to the application, not to the dialog, so a dialog destroyed
    // while locked must take its wait cursor back.
    if (FLockCount > 0) {
        QApplication::restoreOverrideCursor();
    }
}

QLineEdit* TOpenAlbumDlg::InfoEdit(const QString& AName) const {
    // Looks the box up by the object name the constructor took from kInfoEdits; an unknown name
    // gives nullptr. A name changed in that table must therefore change in LoadPreview too.
    return findChild<QLineEdit*>(AName);
}

void TOpenAlbumDlg::SetFilter(const QString& AValue) {
    FFilter = AValue;
    FillFolder();
}

void TOpenAlbumDlg::SetInitialDir(const QString& AValue) {
    FInitialDir = AValue;
    SetFolder(AValue);
}

void TOpenAlbumDlg::SetFolder(const QString& AValue) {
    // An empty or missing folder leaves the folder and the lists as they are.
    if (AValue.isEmpty() || !QFileInfo(AValue).isDir()) {
        return;
    }
    // FFolder must be set first, since both fill methods read it. FillFolder leaves no file
    // selected, so the FileListBoxChange at the end only does the disc check for the new folder
    // and returns before any preview.
    FFolder = QDir::cleanPath(QDir(AValue).absolutePath());
    FillDrives();
    FillFolder();
    FileListBoxChange();
}

void TOpenAlbumDlg::FillDrives() {
    // "Buscar en:" shows the folder the lists show, then the root and the removable volumes to go to.
    FDriveComboBox->clear();
    FDriveComboBox->addItem(QDir::toNativeSeparators(FFolder), FFolder);
    if (FFolder != QStringLiteral("/")) {
        FDriveComboBox->addItem(QStringLiteral("/"), QStringLiteral("/"));
    }
    // A volume whose root is the folder shown is left out, because the first entry already stands
    // for it.
    for (const TVolume& volume : Volumes().Removable()) {
        if (QDir::cleanPath(volume.Path) != FFolder) {
            FDriveComboBox->addItem(volume.Label.isEmpty()
                                        ? volume.Path
                                        : QStringLiteral("%1 (%2)").arg(volume.Label, volume.Path),
                                    volume.Path);
        }
    }
    FDriveComboBox->setCurrentIndex(0);
}

void TOpenAlbumDlg::FillFolder() {
    FFilling = true;
    FDirectoryListBox->clear();
    FFileListBox->clear();
    // Before a first folder is set the lists are only emptied, so SetFilter may be called ahead of
    // SetInitialDir.
    if (!FFolder.isEmpty()) {
        QDir dir(FFolder);
        if (!dir.isRoot()) {
            FDirectoryListBox->addItem(QStringLiteral(".."));
        }
        FDirectoryListBox->addItems(
            dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
        // QDir matches name filters without regard to case here, so "*.Qrv" also lists "a.qrv".
        FFileListBox->addItems(dir.entryList({FFilter}, QDir::Files, QDir::Name | QDir::IgnoreCase));
        FFileListBox->setCurrentRow(-1);
    }
    FFilling = false;
}

void TOpenAlbumDlg::SelectFile(const QString& AName) {
    const auto items = FFileListBox->findItems(AName, Qt::MatchExactly);
    if (!items.isEmpty()) {
        // Making the item current emits currentRowChanged, which starts the preview. An item that
        // is current already emits nothing, and an unknown name keeps the selection as it was.
        FFileListBox->setCurrentItem(items.first());
    }
}

void TOpenAlbumDlg::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    // Shown modally (in a modal loop of its own) it would stop the main window from taking the project: a
    // programming error, reported without crossing the event loop. Blocking the main window's input while
    // it shows is fine.
    TmainView::CommandRunner([this] {
        Assert(windowModality() != Qt::ApplicationModal,
               QStringLiteral("TOpenAlbumDlg must not be shown modally"));
    });
    // Only a dialog that has no folder yet goes to the projects folder; showing it again keeps the
    // folder the user browsed to.
    if (!ProjectsFolder.isEmpty() && QFileInfo(ProjectsFolder).isDir() && FFolder.isEmpty()) {
        SetFolder(ProjectsFolder);
    }
    UpdateOkState();
}

void TOpenAlbumDlg::closeEvent(QCloseEvent* AEvent) {
    AEvent->accept();
    FProject.reset();
    if (OnClosed) {
        OnClosed();
    }
}

void TOpenAlbumDlg::CheckDisc() {
    try {
        TVolume volume;
        if (!VolumeOf(FFolder, volume)) {
            return;
        }
        // Only the first word decides: "Qrv 7 2 3" starts the import, "Qrv2 7 2 3" does not.
        // value(0) gives an empty string instead of failing when there is no word.
        const QStringList words = volume.Label.split(QLatin1Char(' '));
        if (words.value(0) != QStringLiteral("Qrv") || !ImportMultiDiscAlbum) {
            return;
        }
        const QString imported = ImportMultiDiscAlbum(volume);
        if (!imported.isEmpty()) {
            FFileName = imported;
        }
    } catch (...) {
        // A volume whose label cannot be read starts no import.
        WriteLogException();
    }
}

void TOpenAlbumDlg::FileListBoxChange() {
    CheckDisc();
    QListWidgetItem* item = FFileListBox->currentItem();
    if (!item) {
        return;
    }
    const QString fileName = QDir(FFolder).absoluteFilePath(item->text());
    FFailSafe = FFailSafeChk->isChecked();
    try {
        LoadPreview(fileName);
    } catch (const std::exception& e) {
        // LoadPreview sets FFileName before it has read the whole project, so a failure halfway
        // leaves the name behind. Clearing it together with FProductUsable makes CanOpen refuse
        // the file, and ClearPreview removes fields that were already filled.
        FFileName.clear();
        FProductUsable = false;
        ClearPreview();
        const QString path = QDir::toNativeSeparators(fileName);
        if (dynamic_cast<const EFOpenError*>(&e)) {
            TYesMessageDlg::Execute(FormatText(kTextCannotOpen, {path}));
        } else if (dynamic_cast<const EInvalidFileType*>(&e)) {
            TYesMessageDlg::Execute(FormatText(kTextInvalidFileType, {path}));
        } else {
            const auto* exception = dynamic_cast<const Exception*>(&e);
            TYesMessageDlg::Execute(FormatText(
                kTextOtherError,
                {ExceptionClassName(e), exception ? exception->Message() : QString::fromUtf8(e.what())}));
        }
    }
    UpdateOkState();
}

void TOpenAlbumDlg::ClearPreview() {
    FThumbnails->clear();
    for (const auto& [name, caption] : kInfoEdits) {
        (void)caption;
        InfoEdit(QString::fromLatin1(name))->clear();
    }
}

void TOpenAlbumDlg::LoadPreview(const QString& AFileName) {
    Lock();
    try {
        // The project the main window has open (and locked) is previewed from the window's own store.
        TCustomAlbumStorage* store = OpenProject ? OpenProject(AFileName) : nullptr;
        if (store == nullptr) {
            // The preview has a store of its own, loaded with fail-safe on whatever the check box
            // says. The box counts only when OkBtnClick loads the project.
            FProject = std::make_unique<TCustomAlbumStorage>();
            FProject->SetPreview(true);
            FProject->SetFailSafe(true);
            FProject->LoadFromFile(AFileName, true);
            store = FProject.get();
        }
        FFileName = AFileName;
        TAlbum* album = store->Album();
        // The product belongs to the catalogue, not to the store, so FProduct outlives the
        // FProject.reset() below.
        FProduct = CatalogueManager ? CatalogueManager->Find<TProduct>(album->ID()) : nullptr;
        InfoEdit(QStringLiteral("PhysicalWidth"))->setText(QString::number(album->Width()));
        InfoEdit(QStringLiteral("PhysicalHeight"))->setText(QString::number(album->Height()));
        InfoEdit(QStringLiteral("LogPixels"))->setText(QString::number(album->PixelsPerInch()));
        InfoEdit(QStringLiteral("NumberOfPages"))->setText(QString::number(album->NumberOfPages()));
        InfoEdit(QStringLiteral("Project"))->setText(QFileInfo(AFileName).fileName());
        // 1048576 bytes make one MB: a file of 5767168 bytes shows as 5.5, with two decimals.
        InfoEdit(QStringLiteral("Size"))
            ->setText(
                Format(QStringLiteral("%.2f MB"), {static_cast<double>(store->FileSize()) / 1048576.0}));
        const QFileInfo info(AFileName);
        InfoEdit(QStringLiteral("CreationTime"))
            ->setText(info.exists() ? FileTimeText(info.birthTime()) : QString());
        InfoEdit(QStringLiteral("LastAccessTime"))
            ->setText(info.exists() ? FileTimeText(info.lastModified()) : QString());

        FThumbnails->clear();
        QImage placeholder;
        if (SkinInterface) {
            if (TSkinProperty* resource = SkinInterface->LoadResourceByID(kNoThumbnailPicture);
                resource && resource->DataType() == sdtBitmap && resource->AsBitMap()) {
                placeholder = *resource->AsBitMap();
            }
        }
        if (TSheetList* sheets = album->Sheets()) {
            for (TSheet* sheet : *sheets) {
                TIEBitmap* thumbnail = sheet->Thumbnail();
                const bool own = thumbnail && thumbnail->Width() > 0 && thumbnail->Height() > 0;
                // copy() gives the picture pixels of its own, so the list does not depend on the
                // store that is freed after the loop. A missing or zero-sized thumbnail takes the
                // placeholder, which is a null image when the skin has none.
                const QImage picture = own ? thumbnail->ToQImage().copy() : placeholder;
                const std::vector<int> numbers =
                    sheet->Pages() ? sheet->Pages()->GetPageNumbers() : std::vector<int>();
                const QString text = FProduct ? FProduct->GetPageNumbersStr(numbers, true) : QString();
                auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(picture)), text, FThumbnails);
                // Records whether the sheet had a thumbnail of its own or shows the placeholder.
                item->setData(Qt::UserRole, own);
            }
        }
        // The preview's store is released as soon as the boxes and icons are filled, so it is gone
        // before OK loads the same file. A store borrowed from the main window is not touched:
        // FProject is empty then.
        FProject.reset();
    } catch (...) {
        FProject.reset();
        UnLock();
        throw;
    }
    // Unlocked before the message below, so that the dialog is enabled and the wait cursor gone
    // when it appears.
    UnLock();
    FProductUsable = FProduct && FProduct->Active();
    if (!FProductUsable) {
        // FileListBoxChange updates the button only after this method returns, so OK is disabled
        // here, ahead of the message.
        FOkBtn->setEnabled(false);
        TYesMessageDlg::Execute(GetResourceString(kTextProductNotOffered));
    }
}

bool TOpenAlbumDlg::CanOpen() const {
    // The file is looked up again at each call, since it may have been removed after its preview.
    return !FFileName.isEmpty() && QFileInfo(FFileName).isFile() && FProductUsable;
}

void TOpenAlbumDlg::UpdateOkState() {
    FOkBtn->setEnabled(CanOpen());
}

void TOpenAlbumDlg::OkBtnClick() {
    // A double click in the list comes here without passing the button, so the button's disabled
    // state alone is not enough.
    if (!CanOpen()) {
        return;
    }
    bool taken = false;
    // The project the window has open already: the window shows it again.
    if (OpenProject && OpenProject(FFileName) != nullptr) {
        // Loading is skipped because the window already holds this project. close() still delivers
        // the close event to a hidden dialog, and OnClosed then brings the window forward.
        hide();
        close();
        return;
    }
    TmainView::CommandRunner([&] {
        auto project = std::make_unique<TCustomAlbumStorage>();
        project->SetFailSafe(FFailSafeChk->isChecked());
        // A file that cannot be written is loaded with the same read-only argument the preview
        // uses.
        project->LoadFromFile(FFileName, !QFileInfo(FFileName).isWritable());
        // Ownership leaves with the call, so project must not be used after it. Without a handler,
        // or when the handler refuses, taken stays false and the dialog remains open for another
        // choice.
        taken = OnOpenProject && OnOpenProject(std::move(project));
    });
    if (taken) {
        hide();
        close();
    }
}

void TOpenAlbumDlg::CancelBtnClick() {
    FProject.reset();
    close();
}

void TOpenAlbumDlg::Lock() {
    // Calls nest: only the first Lock disables the dialog and only the matching last UnLock
    // enables it, so two Locks need two UnLocks.
    if (FLockCount++ == 0) {
        setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void TOpenAlbumDlg::UnLock() {
    // The test for zero comes before the decrement, so an UnLock too many changes nothing and
    // cannot remove a cursor someone else set.
    if (FLockCount > 0 && --FLockCount == 0) {
        setEnabled(true);
        QApplication::restoreOverrideCursor();
    }
}

void ShowOpenAlbumDlg(TmainView* AMainView) {
    if (!OpenAlbumDlg) {
        OpenAlbumDlg = new TOpenAlbumDlg();
        // The filter is set before the folder, so the first listing already uses it.
        OpenAlbumDlg->SetFilter(QStringLiteral("*.Qrv"));
        OpenAlbumDlg->FDefaultExt = QStringLiteral(".Qrv");
        OpenAlbumDlg->SetInitialDir(ProjectsFolder);
    }
    // The pointer turns null when the window is destroyed, and each callback tests it before use.
    // The callbacks are set at every call, so a dialog that is still open serves the window passed
    // last.
    const QPointer<TmainView> view(AMainView);
    OpenAlbumDlg->OnOpenProject = [view](std::unique_ptr<TCustomAlbumStorage> AProject) {
        return view && view->SetProject(std::move(AProject));
    };
    OpenAlbumDlg->OpenProject = [view](const QString& AFileName) -> TCustomAlbumStorage* {
        TCustomAlbumStorage* open = view ? view->Model().Project() : nullptr;
        // QFileInfo compares the files' locations, not just the text of the two names.
        return open != nullptr && QFileInfo(open->FileName()) == QFileInfo(AFileName) ? open : nullptr;
    };
    // Without a project in the window, closing the dialog leads to the new-project wizard.
    OpenAlbumDlg->OnClosed = [view] {
        if (!view) {
            return;
        }
        // When no wizard is installed the window is shown even without a project.
        if (view->Model().Project() == nullptr && TmainView::NewProjectWizard) {
            TmainView::NewProjectWizard(view);
            return;
        }
        view->show();
        view->activateWindow();
    };
    // The dialog stays over the window, which keeps showing its project meanwhile but takes no input. While
    // the window is hidden (the wizard asked for the dialog) the dialog is a window of its own: the program
    // then runs in it, and the wizard closing behind it is not taken for the last window closing, which
    // would end the program.
    if (AMainView != nullptr && AMainView->isVisible()) {
        // setParent hides the dialog, and a new modality takes effect only when a window is next
        // shown; the show at the end covers both. Passing the flags keeps the dialog a window of
        // its own rather than a child inside AMainView, which now also deletes it if the window
        // goes first.
        OpenAlbumDlg->setParent(AMainView, OpenAlbumDlg->windowFlags());
        OpenAlbumDlg->setWindowModality(Qt::WindowModal);
    } else {
        // Without a parent no other widget deletes the dialog; WA_DeleteOnClose, set in the
        // constructor, does so when it closes.
        OpenAlbumDlg->setParent(nullptr, OpenAlbumDlg->windowFlags());
        OpenAlbumDlg->setWindowModality(Qt::NonModal);
    }
    ShowOpenAlbumForm(*OpenAlbumDlg);
}

}  // namespace brv
