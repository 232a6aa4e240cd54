/*
 * Lets the user choose picture files of one folder. A new folder, whether it comes from the tree,
 * the drive box, a shortcut or the caller, is stored in FSelectedFolder and ends in FillGrid,
 * which lists its pictures, gives their count to the thumbnail grid and refreshes texts and
 * buttons. The grid asks back for its cells by index into FGridFiles, so that list and the grid's
 * count must change together. Selection changes return as a signal that updates FNumberOfFrames.
 * OK turns the selected indexes into FFiles and stores the folder in LastImagesPath, where the
 * next showing starts.
 */
#include "openimages/OpenImages.h"

#include "album/Frames.h"
#include "catalog/EntityManager.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEFileFormats.h"
#include "rtl/Math.h"
#include "skin/SkinInterface.h"
#include "skin/YesMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace brv {

namespace {

// A text of the string table; AFallback before a catalogue is open or when the table has none.
QString PickerText(int AKey, const QString& AFallback) {
    const QString text = CatalogueManager != nullptr ? GetResourceString(AKey) : QString();
    return text.isEmpty() ? AFallback : text;
}

// The three texts of a row of the information table: one photo (or none), several alike, a range.
int RowText(int AFirst, int AP, int AQ) {
    // The three texts have consecutive ids. With AFirst 15501, the numbers 1 and 1 give 15501, 4
    // and 4 give 15502, and 2 and 5 give 15503.
    if (AP == AQ) {
        return AP <= 1 ? AFirst : AFirst + 1;
    }
    return AFirst + 2;
}

// Height of the caption strip under a thumbnail. It also enters the row height from which
// PickerGridSize derives the rows.
constexpr int kCaptionGap = 16;

}  // namespace

// The case depends on where AChosen lies against the limits: nothing chosen shows the limits
// themselves, too few shows how many are missing, a number within them shows how many more fit,
// and too many shows the excess. With limits 4 and 10, 3 chosen gives P 1 and Q 7, and 12 chosen
// gives P 8 and Q 2.
TFramesInfo FramesInfo(int AChosen, int AMin, int AMax) {
    TFramesInfo info;
    if (AChosen == 0) {
        info.P = AMin;
        info.Q = AMax;
        info.TextID = RowText(15501, info.P, info.Q);
    } else if (AChosen < AMin) {
        info.P = AMin - AChosen;
        info.Q = AMax - AChosen;
        info.TextID = RowText(15504, info.P, info.Q);
    } else if (AChosen <= AMax) {
        info.P = AChosen - AMin;
        info.Q = AMax - AChosen;
        // Within the limits only the room up to the maximum picks the text: none, one or several.
        // With limits 4 and 10, 9 chosen gives P 5, Q 1 and text 15511.
        info.TextID = info.Q == 0 ? 15510 : info.Q == 1 ? 15511 : 15512;
    } else {
        info.P = AChosen - AMin;
        info.Q = AChosen - AMax;
        info.TextID = RowText(15507, info.P, info.Q);
    }
    return info;
}

TPickerGridSize PickerGridSize(int AClientWidth, int AClientHeight, int AColumns, int AHorizBorder,
                               int AVertBorder, int ABottomGap) {
    TPickerGridSize size;
    // At least one column, since the width below is divided by this number.
    AColumns = std::max(1, AColumns);
    // One border is taken off for the edge and one for each column. A client width of 1000, 5
    // columns and a border of 10 give 990 / 5 - 10 = 188.
    size.ThumbWidth =
        std::max(1, int(Round(double(AClientWidth - AHorizBorder) / AColumns - AHorizBorder)));
    // A thumbnail never gets 0 rows, which would divide by zero below.
    size.Rows = std::max(1, int(Round(double(AClientHeight - AVertBorder) /
                                      (size.ThumbWidth * 3.0 / 4 + AVertBorder + ABottomGap))));
    // The height follows from the whole number of rows, so 4:3 is only approximated. With a width
    // of 188, a client height of 600, borders of 10 and a gap of 16, the rows are 590 / (141 + 10
    // + 16) = 3.5, rounded to 4, and the height is 590 / 4 - 10, rounded to 138.
    size.ThumbHeight = std::max(1, int(Round(double(AClientHeight - AVertBorder) / size.Rows - AVertBorder)));
    return size;
}

bool IsPictureFileName(const QString& AFileName) {
    const auto info = IEFileFormatGetInfoByName(AFileName);
    // A name of no known format gives no info and so false. A known format still needs a read
    // function, and AVI is ruled out by its type.
    return info.has_value() && info->ReadFunction && info->FileType != ioAVI;
}

QStringList PictureFilesOf(const QString& AFolder, const Frames::TFrameList* AFrames, bool AHide) {
    QStringList files;
    const QDir folder(AFolder);
    // Hidden files are listed too. The name order set here becomes the index order of the grid.
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        // Absolute paths with native separators serve both for the lookup among the frames and as
        // the entries of the result.
        const QString path = QDir::toNativeSeparators(file.absoluteFilePath());
        if (AHide && AFrames != nullptr && AFrames->Locate(path) >= 0) {
            continue;
        }
        if (IsPictureFileName(path)) {
            files.append(path);
        }
    }
    return files;
}

TPickerPlaces TPickerPlaces::System() {
    TPickerPlaces places;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // On Linux /proc and /sys hold kernel file systems, which would only clutter the drive
        // box.
        if (volume.isValid() && volume.isReady() && !volume.rootPath().startsWith(QStringLiteral("/proc")) &&
            !volume.rootPath().startsWith(QStringLiteral("/sys"))) {
            places.Volumes.append({volume.rootPath(), volume.rootPath()});
        }
    }
    // With no usable volume the root folder stands in, so the drive box still has an entry to
    // show.
    if (places.Volumes.isEmpty()) {
        places.Volumes.append({QDir::rootPath(), QDir::rootPath()});
    }
    places.Desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    places.Documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    places.Pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return places;
}

// Creates the widgets, many of them with an empty geometry, because resizeEvent places them. No
// folder is shown yet; that waits for showEvent. LoadSkin comes last since it needs the check box
// and the grid made here.
TOpenImagesDlg::TOpenImagesDlg(QWidget* AParent, TPickerPlaces APlaces)
    : TSkinForm(AParent), FPlaces(std::move(APlaces)) {
    setObjectName(QStringLiteral("OpenImagesDlg"));
    setWindowTitle(QStringLiteral("Abrir Imágenes"));
    WriteLog(QStringLiteral("TOpenImagesDlg.FormCreate()"), 0);
    // Not a fixed size: the first showing maximises the picker.
    resize(980, 640);
    setSizeGripEnabled(true);
    setMinimumSize(720, 480);

    FDriveComboBox = new QComboBox(this);
    FDriveComboBox->setObjectName(QStringLiteral("DriveComboBox"));
    for (const TPickerPlaces::TVolume& volume : FPlaces.Volumes) {
        // The root is stored in cleaned form with forward slashes, the form in which ShowFolder
        // compares it with a folder's path.
        FDriveComboBox->addItem(volume.Text, QDir::cleanPath(volume.Root));
    }
    FFolders = new QFileSystemModel(this);
    FFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    FDirectoryListBox = new QTreeView(this);
    FDirectoryListBox->setObjectName(QStringLiteral("DirectoryListBox"));
    FDirectoryListBox->setModel(FFolders);
    for (int column = 1; column < FFolders->columnCount(); ++column) {
        FDirectoryListBox->hideColumn(column);
    }
    FDirectoryListBox->header()->hide();
    ShowVolume(0);
    // Qt emits activated only for a choice made by the user, so ShowVolume can set the current
    // index without coming back here.
    connect(FDriveComboBox, &QComboBox::activated, this,
            [this](int AIndex) { ShowFolder(FDriveComboBox->itemData(AIndex).toString()); });
    connect(FDirectoryListBox->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& ACurrent) {
                const QString folder = QDir::toNativeSeparators(FFolders->filePath(ACurrent));
                // An invalid index has an empty path and leaves the grid as it is. A row that
                // names the folder already shown does not fill the grid again, which would lose
                // the selection.
                if (!folder.isEmpty() && folder != FSelectedFolder) {
                    FSelectedFolder = folder;
                    FillGrid();
                }
            });

    const std::tuple<const char*, QString, QString> shortcuts[] = {
        {"DesktopBtn", QStringLiteral("Escritorio"), FPlaces.Desktop},
        {"MyDocuments", QStringLiteral("Documentos"), FPlaces.Documents},
        {"MyPictures", QStringLiteral("Imágenes"), FPlaces.Pictures}};
    int i = 0;
    for (const auto& [name, text, folder] : shortcuts) {
        auto* button = MakeButton(QString::fromLatin1(name), text, QRect(8, 48 + 30 * i, 224, 26));
        connect(button, &QPushButton::clicked, this, [this, folder = folder] {
            // An unknown or vanished place makes the button do nothing. Passed on to ShowFolder,
            // it would empty the grid.
            if (!folder.isEmpty() && QDir(folder).exists()) {
                SetSelectedFolder(folder);
            }
        });
        ++i;
    }

    FThumbnails = new TThumbnailGrid(this);
    FThumbnails->setObjectName(QStringLiteral("Thumbnails"));
    FThumbnails->SetMultiSelect(true);
    FThumbnails->SetBottomGap(kCaptionGap);
    FThumbnails->SetCacheLimit(400);
    // The grid pulls each cell through this callback when it needs it. For an index outside the
    // list, value() gives an empty name, for which the grid loads nothing.
    FThumbnails->SetSource([this](int AIndex) {
        TThumbnailGrid::TCell cell;
        cell.FileName = FGridFiles.value(AIndex);
        cell.Caption = QFileInfo(cell.FileName).fileName();
        return cell;
    });
    // Marks the photos that the project already has. While those are hidden there is none to mark,
    // so the lookup is skipped.
    FThumbnails->AfterPaint = [this](QPainter& APainter, int AIndex, const QRect& AThumb) {
        if (FHideFrames || FFrames == nullptr || !IsLoaded(FGridFiles.value(AIndex))) {
            return;
        }
        if (!FImagesThumbCheck.isNull()) {
            // QRect::right() is one less than left plus width, hence the + 1. A thumbnail at 10
            // with a width of 100 has right() 109, so a mark 16 wide starts at 94 and ends flush
            // with the edge.
            APainter.drawImage(AThumb.right() + 1 - FImagesThumbCheck.width(), AThumb.top(), FImagesThumbCheck);
        } else {
            APainter.fillRect(QRect(AThumb.right() - 9, AThumb.top(), 10, 10), Qt::red);
        }
    };
    // Said over an empty grid when the folder's photos are all in the project and hidden.
    FEmptyLbl = new QLabel(FThumbnails->viewport());
    FEmptyLbl->setObjectName(QStringLiteral("EmptyLbl"));
    FEmptyLbl->setAlignment(Qt::AlignCenter);
    FEmptyLbl->setWordWrap(true);
    FEmptyLbl->setMargin(24);
    FEmptyLbl->hide();
    (new QVBoxLayout(FThumbnails->viewport()))->addWidget(FEmptyLbl);
    // The grid also emits this from SetCount, so a change of folder brings the number back to 0.
    connect(FThumbnails, &TThumbnailGrid::SelectionChanged, this, [this] {
        FNumberOfFrames = int(FThumbnails->Selection().size());
        RefreshInfo();
    });

    FHideLoadedFramesChk = new QCheckBox(QStringLiteral("Ocultar las imágenes ya cargadas"), this);
    FHideLoadedFramesChk->setObjectName(QStringLiteral("HideLoadedFramesChk"));
    connect(FHideLoadedFramesChk, &QCheckBox::clicked, this, [this](bool AChecked) { SetHideFrames(AChecked); });
    FThumbSize = new QSlider(Qt::Horizontal, this);
    FThumbSize->setObjectName(QStringLiteral("ThumbSize"));
    // The positions 0 to 6 stand for 8 down to 2 columns, so moving to the right gives fewer and
    // larger thumbnails. Position 2 gives 6 columns.
    FThumbSize->setRange(0, 6);
    connect(FThumbSize, &QSlider::valueChanged, this, [this](int AValue) { SetGridWidth(8 - AValue); });
    FAllBtn = MakeButton(QStringLiteral("AllBtn"), QStringLiteral("Seleccionar todas"), QRect());
    FDeselectBtn = MakeButton(QStringLiteral("DeselectBtn"), QStringLiteral("Quitar selección"), QRect());
    FOkBtn = MakeButton(QStringLiteral("OkBtn"), QStringLiteral("Aceptar"), QRect());
    FOkBtn->setDefault(true);
    FCancelBtn = MakeButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancelar"), QRect());
    connect(FAllBtn, &QPushButton::clicked, this, [this] { FThumbnails->SelectAll(); });
    connect(FDeselectBtn, &QPushButton::clicked, this, [this] { FThumbnails->Deselect(); });
    connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(FCancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FInfoLbl = MakeLabel(QStringLiteral("InfoLbl"),
                         QStringLiteral("Elija las fotos de la carpeta que quiera añadir al proyecto."), QRect());
    FInfo2Lbl = MakeLabel(QStringLiteral("Info2Lbl"), QString(), QRect());
    FInfo2Lbl->hide();
    FNumberOfFramesLbl = MakeLabel(QStringLiteral("NumberOfFramesLbl"), QString(), QRect());
    for (QLabel* label : {FInfoLbl, FInfo2Lbl}) {
        label->setWordWrap(true);
    }
    LoadSkin();
}

TOpenImagesDlg::~TOpenImagesDlg() = default;

// Runs at construction and again at the first showing, so it must bear being repeated. The check
// box's present text is its own fallback and survives a run that finds no string.
void TOpenImagesDlg::LoadSkin() {
    TSkinForm::LoadSkin();
    FHideLoadedFramesChk->setText(PickerText(15513, FHideLoadedFramesChk->text()));
    // A missing resource, or one that is not a bitmap, leaves a null picture, and the grid then
    // paints a red square as the mark.
    TSkinProperty* check = SkinInterface != nullptr ? SkinInterface->LoadResourceByID(50) : nullptr;
    const QImage* picture = check != nullptr && check->DataType() == sdtBitmap ? check->AsBitMap() : nullptr;
    FImagesThumbCheck = picture != nullptr ? *picture : QImage();
    QFont caption(QStringLiteral("Open Sans"));
    caption.setPixelSize(11);
    FThumbnails->setFont(caption);
}

// Places the widgets by hand: a left column 224 wide, the grid in the remaining space, and a
// bottom strip whose buttons are measured from the right edge. Afterwards the grid is fitted
// again, because its viewport has changed.
void TOpenImagesDlg::resizeEvent(QResizeEvent* AEvent) {
    TSkinForm::resizeEvent(AEvent);
    const int w = width();
    const int h = height();
    FDriveComboBox->setGeometry(8, 12, 224, 26);
    FDirectoryListBox->setGeometry(8, 142, 224, h - 142 - 56);
    FThumbnails->setGeometry(240, 44, w - 248, h - 44 - 56);
    FInfoLbl->setGeometry(240, 6, w - 248 - 180, 34);
    if (FInfo2Placed) {
        FInfo2Lbl->setGeometry(FInfoLbl->geometry());
    }
    FNumberOfFramesLbl->setGeometry(w - 180, 12, 172, 20);
    FHideLoadedFramesChk->setGeometry(8, h - 44, 260, 26);
    // The slider takes what the buttons leave, between 60 and 140. A window 980 wide gives 980 -
    // 610 - 280 = 90.
    FThumbSize->setGeometry(280, h - 42, std::clamp(w - 610 - 280, 60, 140), 22);
    FAllBtn->setGeometry(w - 600, h - 44, 150, 30);
    FDeselectBtn->setGeometry(w - 440, h - 44, 150, 30);
    FOkBtn->setGeometry(w - 280, h - 44, 130, 30);
    FCancelBtn->setGeometry(w - 140, h - 44, 130, 30);
    // The columns that now fit, within 2 to 8.
    if (FGridWidth > 0 && FThumbnails->ThumbWidth() > 0) {
        // The thumbnail size is held and the columns follow the width: a viewport of 1000 with
        // thumbnails of 188 gives 5.3, so 5 columns.
        const int columns = int(Round(double(FThumbnails->viewport()->width()) / FThumbnails->ThumbWidth()));
        if (columns != FGridWidth && columns >= 2 && columns <= 8) {
            SetGridWidth(columns);
            // The slider only follows the columns just set. Its signal is blocked so that it does
            // not call SetGridWidth again.
            const QSignalBlocker block(FThumbSize);
            FThumbSize->setValue(8 - columns);
        } else {
            // SetGridWidth returns at once for an unchanged number, so the number is cleared first
            // to have the thumbnail size worked out for the new viewport.
            const int keep = FGridWidth;
            FGridWidth = 0;
            SetGridWidth(keep);
        }
    }
}

// FFlags holds two steps that are done once: 1 maximises the window and 2 starts the grid with 8
// columns. Each bit is cleared when used, so a later showing keeps what the user has set. The last
// folder, however, is read again at each showing.
void TOpenImagesDlg::showEvent(QShowEvent* AEvent) {
    TSkinForm::showEvent(AEvent);
    if (!FActivated) {
        FActivated = true;
        LoadSkin();
    }
    if ((FFlags & 1) != 0) {
        FFlags &= ~1;
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    if ((FFlags & 2) != 0) {
        FFlags &= ~2;
        SetGridWidth(8);
        const QSignalBlocker block(FThumbSize);
        FThumbSize->setValue(0);
    }
    ShowFolder(LastImagesPath);
    RefreshInfo();
}

void TOpenImagesDlg::ShowFolder(const QString& AFolder) {
    const QString folder = QDir::toNativeSeparators(AFolder);
    if (folder.isEmpty() || !QDir(folder).exists()) {
        // A folder that cannot be shown leaves the tree without a folder and the grid empty.
        FDirectoryListBox->setCurrentIndex(QModelIndex());
        FSelectedFolder.clear();
        FillGrid();
        return;
    }
    FSelectedFolder = folder;
    // The tree shows the volume that holds the folder (the deepest root that is a prefix of it).
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    int volume = -1;
    int longest = -1;
    for (int i = 0; i < FDriveComboBox->count(); ++i) {
        const QString root = FDriveComboBox->itemData(i).toString();
        // The slash ends the comparison at a folder name, so that /media/a does not hold
        // /media/ab. The root "/" already ends in one.
        const bool holds = path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
        // Several roots can hold the folder: for /media/usb/fotos both "/" and /media/usb match,
        // and the longer one wins.
        if (holds && root.size() > longest) {
            volume = i;
            longest = int(root.size());
        }
    }
    if (volume >= 0) {
        ShowVolume(volume);
    }
    // A folder outside the listed volumes has no row in the tree, but its pictures are still
    // shown.
    const QModelIndex index = volume >= 0 ? FFolders->index(path) : QModelIndex();
    {
        // Blocked so that this move does not run the tree's handler. The grid is filled below in
        // either case.
        const QSignalBlocker block(FDirectoryListBox->selectionModel());
        FDirectoryListBox->setCurrentIndex(index);
    }
    FDirectoryListBox->scrollTo(index);
    FillGrid();
}

void TOpenImagesDlg::ShowVolume(int AIndex) {
    // An index outside the box is ignored, which also covers the constructor's call with an empty
    // list of volumes.
    if (AIndex < 0 || AIndex >= FDriveComboBox->count()) {
        return;
    }
    FDriveComboBox->setCurrentIndex(AIndex);
    const QString root = FDriveComboBox->itemData(AIndex).toString();
    if (FFolders->rootPath() != root) {
        FFolders->setRootPath(root);
        FDirectoryListBox->setRootIndex(FFolders->index(root));
    }
}

void TOpenImagesDlg::SetSelectedFolder(const QString& AFolder) {
    ShowFolder(AFolder);
}

bool TOpenImagesDlg::IsLoaded(const QString& AFileName) const {
    return FFrames != nullptr && FFrames->Locate(AFileName) >= 0;
}

// FGridFiles is replaced before SetCount, because SetCount drops the cached pictures and the grid
// then asks for its cells out of the new list.
void TOpenImagesDlg::FillGrid() {
    FGridFiles = FSelectedFolder.isEmpty() ? QStringList() : PictureFilesOf(FSelectedFolder, FFrames, FHideFrames);
    FThumbnails->SetCount(int(FGridFiles.size()));
    // An empty grid can mean a folder without pictures or one whose pictures are all loaded. Only
    // then is the folder read a second time, without hiding, to tell the two apart.
    const bool allHidden = FGridFiles.isEmpty() && FHideFrames && FFrames != nullptr &&
                           !FSelectedFolder.isEmpty() &&
                           !PictureFilesOf(FSelectedFolder, nullptr, false).isEmpty();
    FEmptyLbl->setText(allHidden
                           ? QStringLiteral("Todas las fotos de esta carpeta ya están en el proyecto. Para "
                                            "verlas, desmarque \"%1\".")
                                 .arg(FHideLoadedFramesChk->text())
                           : QString());
    FEmptyLbl->setVisible(allHidden);
    FNumberOfFrames = 0;
    RefreshInfo();
}

void TOpenImagesDlg::SetHideFrames(bool AValue) {
    if (AValue == FHideFrames) {
        return;
    }
    // Clicks and callers both come through here. FillGrid ends in RefreshInfo, which sets the
    // check box to match the field.
    FHideFrames = AValue;
    FillGrid();
}

// With single selection RefreshInfo leaves both buttons alone, so their disabled state lasts. With
// multiple selection it sets them again by the number selected.
void TOpenImagesDlg::SetMultiSelecting(bool AValue) {
    FThumbnails->SetMultiSelect(AValue);
    FAllBtn->setEnabled(AValue);
    FDeselectBtn->setEnabled(AValue);
}

// An unchanged number does nothing, which keeps the loaded pictures. There is no upper limit here;
// the slider and resizeEvent keep to 2 to 8 themselves.
void TOpenImagesDlg::SetGridWidth(int AColumns) {
    if (AColumns <= 0 || AColumns == FGridWidth) {
        return;
    }
    const QWidget* client = FThumbnails->viewport();
    const TPickerGridSize size =
        PickerGridSize(client->width(), client->height(), AColumns, TThumbnailGrid::kBorder,
                       TThumbnailGrid::kBorder, FThumbnails->BottomGap());
    FGridWidth = AColumns;
    FThumbnails->SetColumns(AColumns);
    FThumbnails->SetThumbSize(size.ThumbWidth, size.ThumbHeight);
}

void TOpenImagesDlg::RefreshInfo() {
    {
        const QSignalBlocker block(FHideLoadedFramesChk);
        FHideLoadedFramesChk->setChecked(FHideFrames);
    }
    if (FNumberOfFramesMin != 0 || FNumberOfFramesMax != 0) {
        // The project's own photos count towards the limits. With 3 in the project and 2 selected,
        // limits of 4 and 10 are tested against 5.
        const int chosen = FNumberOfFrames + (FFrames != nullptr ? FFrames->Count() : 0);
        const TFramesInfo info = FramesInfo(chosen, FNumberOfFramesMin, FNumberOfFramesMax);
        // Plain replacement accepts a text that lacks one of the two placeholders.
        FInfo2Lbl->setText(PickerText(info.TextID, QStringLiteral("%1 - %2"))
                               .replace(QStringLiteral("%1"), QString::number(info.P))
                               .replace(QStringLiteral("%2"), QString::number(info.Q)));
        // The limits text takes the place of the general hint once and keeps it. From then on
        // resizeEvent moves it along.
        if (!FInfo2Placed) {
            FInfo2Placed = true;
            FInfo2Lbl->setGeometry(FInfoLbl->geometry());
            FInfoLbl->hide();
            FInfo2Lbl->show();
        }
    }
    FNumberOfFramesLbl->setText(
        PickerText(15500, QStringLiteral("Fotos elegidas: %d")).replace(QStringLiteral("%d"), QString::number(FNumberOfFrames)));
    // Hidden without a selection, so the button cannot confirm an empty choice.
    FOkBtn->setVisible(FNumberOfFrames > 0);
    if (FThumbnails->MultiSelect()) {
        FAllBtn->setEnabled(FNumberOfFrames < FThumbnails->Count());
        FDeselectBtn->setEnabled(FNumberOfFrames > 0);
    }
}

// The grid keeps its selection in the order of picking, which becomes the order of FFiles. The
// folder is saved before done is called, so it is stored even when done refuses to close.
void TOpenImagesDlg::OkBtnClick() {
    FFiles.clear();
    for (int index : FThumbnails->Selection()) {
        FFiles.append(FGridFiles.value(index));
    }
    LastImagesPath = FSelectedFolder;
    SaveSettings();
    done(mrOk);
}

// OkBtnClick has already filled FFiles when this refuses, so the list is emptied to leave no
// result behind in a dialog that stays open. Cancel is refused in the same way.
void TOpenImagesDlg::done(int AResult) {
    if (FThumbnails->Pending() > 0) {
        // Not while thumbnails are still loading: a later OK collects the selection again.
        FFiles.clear();
        TYesMessageDlg::Execute(PickerText(5620, QStringLiteral("Espere a que se carguen las miniaturas.")));
        return;
    }
    TSkinForm::done(AResult);
}

}  // namespace brv
