/*
 * Runs the wizard page on which the user picks a cover design, types its title and puts photos
 * into its boxes. SetStyle and SetCover fill the list of designs, and LoadCoverLayout turns the
 * chosen one into album layers in a scratch store that the viewer draws. Titles and photos are
 * kept apart from the layers, in FCoverTitle and FCoverFrames, and are put into the boxes again
 * when another design is loaded. FLockCount keeps list changes made by the code from being taken
 * for the user's. NextButtonClick hands the design and title to the host once Validate finds
 * nothing lacking.
 */
#include "wizard/Assistant.SelectCover.h"

#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/Layout.Layers.h"
#include "catalog/Layout.Storage.h"
#include "catalog/Layout.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.Styles.h"
#include "catalog/maindefs.FileResources.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "layoutmotor/Assistant.Motor.h"
#include "layoutmotor/TemporaryProjects.h"
#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"
#include "platform/imagepack/IEIOParams.h"
#include "rtl/StringList.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "skin/SkinForm.h"
#include "skin/YesMessage.h"
#include "view/Album.View.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QUuid>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <optional>

namespace brv {

namespace {

// String resource ids: Validate returns the first two, and LoadFrame shows the third when no box
// is selected.
constexpr int kTextNoDesign = 6889;
constexpr int kTextNoTitle = 6890;
constexpr int kTextNoBox = 8244;
// A drag carries the layer's index in FLayers as decimal text, so it means something only while
// that list stays unchanged.
constexpr char kLayerMime[] = "application/x-brevane-cover-box";

bool SameName(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

// Accepts null, since dynamic_cast of null gives null. A true result is what lets the callers cast
// the layer to TRTFBox with static_cast.
bool IsTitleBox(TLayer* ALayer) {
    return dynamic_cast<TRTFBox*>(ALayer) != nullptr &&
           (SameName(ALayer->Name(), QStringLiteral("%BACK%")) || SameName(ALayer->Name(), QStringLiteral("%TITLE%")));
}

// Only the start of the name counts, so a design can hold several photo boxes, such as
// %COVERFRAME1% and %CoverFrame2%, each with its own photo.
bool IsCoverFrameName(const QString& AName) {
    return AName.startsWith(QLatin1String("%COVERFRAME"), Qt::CaseInsensitive);
}

}  // namespace

// Returns 0 to 4 for the types in the order of the list below, or -1 for an unreadable or unknown
// file. LoadBackground switches on these numbers, so reordering the list changes what it draws.
// Files that are not xml are judged by their image format and give 3, 0 or -1.
int CoverBackgroundKind(const QString& AFileName) {
    if (QFileInfo(AFileName).suffix() == QLatin1String("xml")) {
        pugi::xml_document document;
        if (!document.load_file(QFile::encodeName(AFileName).constData())) {
            return -1;
        }
        // A missing Type attribute reads as an empty string, which is not in the list and so gives
        // -1.
        const QString type = QString::fromUtf8(document.document_element().attribute("Type").as_string());
        static const QStringList kinds = {QStringLiteral("Image"), QStringLiteral("Color"),
                                          QStringLiteral("Gradient"), QStringLiteral("Brush"),
                                          QStringLiteral("Background")};
        return static_cast<int>(kinds.indexOf(type));
    }
    const int format = FindFileFormat(AFileName);
    if (format <= 0) {
        return -1;
    }
    return format == ioPATT ? 3 : 0;
}

TAssistantSelectCoverBackgroundFrm::TAssistantSelectCoverBackgroundFrm(IAssistantHost& AHost, QWidget* AParent)
    : TCatalogStepPage(AHost, QStringLiteral("AssistantSelectCoverBackgroundFrm"),
                       QStringLiteral("Nuevo proyecto: tapa"), spNav, AParent) {
    // The photos of the design's boxes need a store with a file: a scratch one, deleted with the page.
    // A store the program left when it died goes at the next start; until the store holds its file's
    // lock, the new file must not look like one.
    const QString folder = UserDataFolder.isEmpty() ? QDir::tempPath() : TemporaryFolder(UserDataFolder);
    QDir().mkpath(folder);
    FStoreFile = QDir(folder).filePath(QStringLiteral("Cover-%1.Qrv")
                                           .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    {
        // The folder lock lasts until the end of this block, by which time the store has been
        // constructed on its file. Without a user data folder the system's temporary folder is
        // used and no lock is taken.
        std::optional<TTemporaryFolderLock> born;
        if (!UserDataFolder.isEmpty()) {
            born.emplace(folder, false);
        }
        FStore = std::make_unique<TCustomAlbumStorage>(FStoreFile);
    }
    // A store's album is its first object.
    FStore->Album()->SetPixelsPerInch(254);
    FLayers = TAlbumObject::Create<TLayerList>(FStore.get());

    auto* heading = new QLabel(QStringLiteral("Diseño de tapas"), this);
    heading->setObjectName(QStringLiteral("SelectCoverLbl"));
    heading->setGeometry(20, 70, 130, 40);
    heading->setWordWrap(true);
    FThumbnails = new QListWidget(this);
    FThumbnails->setObjectName(QStringLiteral("Thumbnails"));
    // One column of thumbnails without captions.
    FThumbnails->setViewMode(QListView::ListMode);
    FThumbnails->setIconSize(QSize(104, 100));
    FThumbnails->setSpacing(2);
    FThumbnails->setGeometry(20, 125, 134, height() - 204);

    FViewer = new TAlbumViewer(this);
    FViewer->setObjectName(QStringLiteral("Image"));
    FViewer->setGeometry(164, 125, width() - 251, height() - 204);
    FViewer->SetBorderStyle(bsNone);
    FViewer->SetAutoCursors(true);
    FViewer->SetMouseInteract(MouseInteractBit(miSelectLayer));
    FViewer->SetLayersRotateStep(15);
    FViewer->SetMediaBoxColor(0xFFFFFFFF);
    FViewer->SetBackgroundColor(0xFFFFFFFF);
    // The page's eventFilter sees the viewport's mouse and drop events first and consumes the ones
    // it handles, so selection and dragging are decided here and not in the viewer.
    FViewer->viewport()->installEventFilter(this);
    FViewer->viewport()->setAcceptDrops(true);

    // The title controls and the photo buttons get no geometry here; FormResize places them.
    FTittleLbl = new QLabel(QStringLiteral("Inserte un título"), this);
    FTittleLbl->setObjectName(QStringLiteral("TittleLbl"));
    FTittle = new QLineEdit(this);
    FTittle->setObjectName(QStringLiteral("Tittle"));
    FLoadFrameBtn = new QPushButton(QStringLiteral("Añadir imagen"), this);
    FLoadFrameBtn->setObjectName(QStringLiteral("LoadFrameBtn"));
    FClearFrameBtn = new QPushButton(QStringLiteral("Borrar imagen"), this);
    FClearFrameBtn->setObjectName(QStringLiteral("ClearFrameBtn"));
    FDeleteBtn = new QPushButton(QStringLiteral("Papelera"), this);
    FDeleteBtn->setObjectName(QStringLiteral("DeleteBtn"));
    FDeleteBtn->setAcceptDrops(true);
    FDeleteBtn->installEventFilter(this);
    FFrameBoxPop = new QMenu(this);
    FFrameBoxPop->setObjectName(QStringLiteral("FrameBoxPop"));
    QAction* add = FFrameBoxPop->addAction(QStringLiteral("Añadir imagen"));
    add->setObjectName(QStringLiteral("ActionAddFrame"));
    QAction* clear = FFrameBoxPop->addAction(QStringLiteral("Borrar imagen"));
    clear->setObjectName(QStringLiteral("ActionClearFrame"));

    connect(FThumbnails, &QListWidget::currentRowChanged, this, [this](int ARow) {
        Guarded([this, ARow] {
            // Changes made under FLockCount are ignored, and so is row -1. That lets a failed load
            // clear the selection below without running the load again.
            if (FLockCount > 0 || ARow < 0 || ARow >= static_cast<int>(FCovers.size())) {
                return;
            }
            if (!LoadCoverLayout(FCovers[static_cast<size_t>(ARow)])) {
                FThumbnails->setCurrentRow(-1);
            }
        });
    });
    connect(FTittle, &QLineEdit::textChanged, this,
            [this](const QString& AText) { Guarded([this, AText] { TittleChange(AText); }); });
    connect(FLoadFrameBtn, &QPushButton::clicked, this, [this] { Guarded([this] { LoadFrame(); }); });
    connect(FClearFrameBtn, &QPushButton::clicked, this, [this] { Guarded([this] { ClearFrame(); }); });
    connect(FDeleteBtn, &QPushButton::clicked, this, [this] { Guarded([this] { ClearFrame(); }); });
    connect(add, &QAction::triggered, this, [this] { Guarded([this] { LoadFrame(); }); });
    connect(clear, &QAction::triggered, this, [this] { Guarded([this] { ClearFrame(); }); });
    // LoadFrame asks for a file through this function object, so another way of choosing can be
    // put in place of the dialog.
    ChooseImageFile = [this] { return ChooseWithDialog(); };
    // Must come after the widgets and FLayers exist, because it reads or changes them without
    // checking for null.
    UpdateControls();
}

// The order matters. The viewer is a child widget that outlives this body, so it lets go of the
// layers first; the layers and their list are freed while their store still exists; and the store
// is closed before its file and the .bak beside it are removed.
TAssistantSelectCoverBackgroundFrm::~TAssistantSelectCoverBackgroundFrm() {
    FViewer->SetLayers(nullptr);
    ClearLayers();
    TAlbumObject::Free(FLayers);
    FStore.reset();
    QFile::remove(FStoreFile);
    QFile::remove(ChangeFileExt(FStoreFile, QStringLiteral(".bak")));
}

// Empties FLayers but keeps the list object. The selection is reset directly, not through
// SelectLayer, so the buttons are not updated here; a caller that goes on using the page has to
// call UpdateControls itself.
void TAssistantSelectCoverBackgroundFrm::ClearLayers() {
    FViewer->SetCurrentLayer(nullptr);
    FLayer = nullptr;
    for (int i = 0; i < FLayers->Count(); ++i) {
        if (TLayer* layer = FLayers->Get(i)) {
            // The viewer forgets the layer and its slot is emptied before the layer is freed, so
            // neither is left with a dangling pointer. The list keeps its length during the loop,
            // and Pack then removes the empty slots.
            FViewer->ForgetLayer(layer);
            FLayers->Put(i, nullptr);
            TAlbumObject::Free(layer);
        }
    }
    FLayers->Pack();
}

// A new style drops the loaded design and its layers, while the title and the photo list stay for
// the next design. FormShow loads the first design offered if none has been chosen by then.
void TAssistantSelectCoverBackgroundFrm::SetStyle(TProductStyle* AValue) {
    if (AValue == FStyle) {
        return;
    }
    FStyle = AValue;
    FCovers.clear();
    FCoverLayout = nullptr;
    ClearLayers();
    FillCovers();
    FTitleBoxCount = 0;
    FCoverFrameBoxCount = 0;
    FViewer->SetLayers(nullptr);
    FViewer->Blank();
    FViewer->SetBackground(0xFFFFFFFF);
    UpdateControls();
}

// Refills the list for the new cover but leaves the loaded design in the viewer. If the new list
// lacks that design, RefreshCoverSelection shows no row as selected.
void TAssistantSelectCoverBackgroundFrm::SetCover(TProductCover* AValue) {
    if (AValue == FProductCover) {
        return;
    }
    FProductCover = AValue;
    // With id 0, FillCovers offers only the designs that are not bound to a particular cover.
    FCoverID = AValue != nullptr ? AValue->ID() : 0;
    FCovers.clear();
    FillCovers();
}

// Reads the style's xml file and adds one row for each design that fits the cover. Row i of
// FThumbnails must stay the design FCovers[i], because the row handler uses the row as an index. A
// style without a file, or with one still to be installed or unreadable, leaves the list empty.
void TAssistantSelectCoverBackgroundFrm::FillCovers() {
    ++FLockCount;
    FThumbnails->clear();
    FCovers.clear();
    TFileResource* file = FStyle != nullptr ? FStyle->FileResource() : nullptr;
    pugi::xml_document document;
    if (file != nullptr && !file->InstallNeeded() &&
        document.load_file(QFile::encodeName(file->FileName()).constData())) {
        for (pugi::xml_node item : document.document_element().child("Covers").children("Item")) {
            // A missing or zero Cover fits any cover. With FCoverID 12, items marked 0 or 12 are
            // offered and one marked 15 is skipped.
            const int cover = item.attribute("Cover").as_int(0);
            if (cover != 0 && cover != FCoverID) {
                continue;
            }
            const QString name = QString::fromUtf8(item.attribute("File").as_string());
            // A design the catalogue lacks is not offered.
            TFileResource* design = LocateFileResource(name);
            if (design == nullptr) {
                WriteLog(QStringLiteral("The cover design \"%1\" is not in the catalogue").arg(name), 0);
                continue;
            }
            // The thumbnail lies beside the design file under the same name. A design without one
            // is left out, whereas one whose thumbnail exists but cannot be read still gets a row,
            // with an empty picture.
            const QString thumb = ChangeFileExt(design->FileName(), QStringLiteral(".thumb"));
            if (!QFileInfo::exists(thumb)) {
                continue;
            }
            TIEBitmap picture;
            QImage image;
            if (TImageEnIO io(&picture); io.LoadFromFile(thumb)) {
                image = picture.ToQImage();
            }
            // Giving the list as parent appends the item at once, so the design has to be added to
            // FCovers in the same pass to keep the two in step.
            auto* entry = new QListWidgetItem(QIcon(QPixmap::fromImage(image)), QString(), FThumbnails);
            entry->setSizeHint(QSize(110, 106));
            FCovers.push_back(design);
        }
    }
    // Cleared while the lock still holds, so filling the list never loads a design.
    FThumbnails->setCurrentRow(-1);
    --FLockCount;
}

// Replaces the layers in the viewer with those of the given design and returns whether it is now
// loaded. Asking again for the loaded design does nothing and keeps its layers and selection.
// Null, or a design that cannot be installed, returns false and leaves the page as it was.
bool TAssistantSelectCoverBackgroundFrm::LoadCoverLayout(TFileResource* AValue) {
    if (AValue == nullptr) {
        return false;
    }
    if (AValue == FCoverLayout) {
        return true;
    }
    if (AValue->InstallNeeded() && (ResourceInstaller == nullptr || !InstallFileResource(AValue, -1))) {
        return false;
    }
    TLayoutReader reader;
    // The design is read before any field changes, so an exception from the reader leaves the
    // previous one in place.
    std::unique_ptr<TLayout> layout(reader.LoadFromFile(AValue->FileName()));
    FCoverLayout = AValue;
    FPixelsPerInch = layout->PixelsPerInch();
    const TRect media(0, 0, layout->Width(), layout->Height());
    TRect crop = media;
    crop.Inflate(5, 5);
    FTitleBoxCount = 0;
    FCoverFrameBoxCount = 0;

    // The cover photos of boxes the new design shares stay; the others go.
    TStringList frames;
    for (int i = 0; i < layout->Layers().Count(); ++i) {
        const QString name = layout->Layers().Get(i)->Name();
        if (IsCoverFrameName(name)) {
            ++FCoverFrameBoxCount;
            // Boxes may share a name and then share one photo, so the name is entered once,
            // although FCoverFrameBoxCount counts each box.
            if (FCoverFrames != nullptr && frames.IndexOfName(name) < 0) {
                const QString file = FCoverFrames->Values(name);
                // The name gets an entry even without a photo, because ClearCoverFrame does
                // nothing for a name it cannot find. A photo whose file has gone is reduced to
                // such an empty entry.
                frames.Add(name + QLatin1Char('='));
                if (!file.isEmpty() && QFileInfo::exists(file)) {
                    frames.SetValues(name, file);
                }
            }
        } else if (SameName(name, QStringLiteral("%BACK%")) || SameName(name, QStringLiteral("%TITLE%"))) {
            ++FTitleBoxCount;
        }
    }
    // The new list is built apart because the loop above still reads the old one. The contents are
    // then replaced in place, so whoever else holds this list object sees the change.
    if (FCoverFrames != nullptr) {
        FCoverFrames->Clear();
        FCoverFrames->AddStrings(frames);
        FCoverFrames->Sort();
    }

    // The selection and the viewer's list are dropped before the layers are freed, so nothing on
    // the page refers to a layer that is about to go.
    SelectLayer(nullptr);
    FViewer->SetLayers(nullptr);
    ClearLayers();
    for (int i = 0; i < layout->Layers().Count(); ++i) {
        TLLayer* source = layout->Layers().Get(i);
        TLayer* layer = nullptr;
        if (dynamic_cast<TLFrameBox*>(source) != nullptr) {
            layer = TAlbumObject::Create<TFrameBox>(FStore.get());
        } else if (dynamic_cast<TLRTFBox*>(source) != nullptr) {
            layer = TAlbumObject::Create<TRTFBox>(FStore.get());
        } else if (dynamic_cast<TLImageBox*>(source) != nullptr) {
            layer = TAlbumObject::Create<TImageBox>(FStore.get());
        } else if (dynamic_cast<TLBarCodeBox*>(source) != nullptr) {
            layer = TAlbumObject::Create<TBarCodeBox>(FStore.get());
        } else if (dynamic_cast<TLBrushBox*>(source) != nullptr) {
            layer = TAlbumObject::Create<TBrushBox>(FStore.get());
        } else {
            // Other kinds of layer are left out, so FLayers can be shorter than the design's list
            // and indexes into one do not fit the other.
            continue;
        }
        // The design's layers die with the layout at the end of this method; the page goes on with
        // these copies, which live in FStore.
        layer->Assign(*source);
        FLayers->Add(layer);
        if (layer->Background() && layer->Empty()) {
            // An empty background box names the resource that fills it. LoadBackground may free
            // this layer and insert its replacement at the front of FLayers, so the pointer must
            // not be used afterwards. The loop is not disturbed, as it counts the design's layers
            // and not FLayers.
            if (TFileResource* file = LocateFileResource(layer->Name()); file != nullptr && !file->InstallNeeded()) {
                LoadBackground(layer, file->FileName());
            }
        }
    }
    // A second pass over FLayers is needed because LoadBackground may have put new boxes in place
    // of those created above.
    for (int i = 0; i < FLayers->Count(); ++i) {
        TLayer* layer = FLayers->Get(i);
        if (IsTitleBox(layer)) {
            SetTitleText(*static_cast<TRTFBox*>(layer), FCoverTitle);
        } else if (auto* box = dynamic_cast<TFrameBox*>(layer)) {
            if (box->Background()) {
                // A box that LoadBackground has put in is flagged selectable; this takes the flag
                // away again for background photos.
                box->SetSelectable(false);
            } else if (FCoverFrames != nullptr) {
                const QString file = FCoverFrames->Values(box->Name());
                // A file that exists but fails to load leaves the box's invalid mark as it was,
                // because the mark is cleared only after a successful load.
                if (!file.isEmpty() && QFileInfo::exists(file) && box->LoadFromFile(file)) {
                    box->SetInvalidContent(false);
                }
            }
        } else if (dynamic_cast<TImageBox*>(layer) != nullptr || dynamic_cast<TBarCodeBox*>(layer) != nullptr) {
            layer->SetSelectable(false);
        }
    }

    // The boxes, background and layers change together between the lock and the unlock. Fit comes
    // after them because the zoom depends on the new sizes.
    FViewer->LockUpdate();
    FViewer->SetPixelsPerInch(FPixelsPerInch);
    FViewer->SetCropBox(crop);
    FViewer->SetMediaBox(media);
    FViewer->SetTrimBox(media);
    FViewer->SetBleedBox(media);
    FViewer->SetTrimBackground(false);
    FViewer->SetBackground(layout->AlphaColor());
    FViewer->SetLayers(FLayers);
    FViewer->Blank();
    FViewer->UnLockUpdateEx();
    FViewer->Fit();
    FViewer->Relayout();
    // This call may come from FormShow and not from a click, so the row is brought into line here.
    // The lock keeps that from starting another load, and a design that is not in the list gives
    // row -1.
    ++FLockCount;
    const auto at = std::find(FCovers.begin(), FCovers.end(), AValue);
    FThumbnails->setCurrentRow(at != FCovers.end() ? static_cast<int>(at - FCovers.begin()) : -1);
    --FLockCount;
    UpdateControls();
    return true;
}

// Fills a background box from a picture, a brush or a background description. ABackground may be
// freed on the way if another class of layer is needed, so callers must look the box up again. A
// missing file or an empty rectangle leaves the box alone.
void TAssistantSelectCoverBackgroundFrm::LoadBackground(TLayer* ABackground, const QString& AFileName) {
    if (!QFileInfo::exists(AFileName) || ABackground->BoundRect().IsEmpty()) {
        return;
    }
    // Looked up before anything moves, since the replacement below needs the old box's slot.
    const int index = FLayers->IndexOf(ABackground);
    // The background box becomes a layer of the given kind in the same place, bottom of the list.
    const auto replace = [&]<class T>(T*) -> T* {
        // A box that already has the right class is used as it is, keeping its place and flags.
        // This is why the flags are set only on a new box.
        if (auto* same = dynamic_cast<T*>(ABackground)) {
            return same;
        }
        T* box = TAlbumObject::Create<T>(FStore.get());
        // The rectangle and name are copied while the old box is still alive; it is freed a few
        // lines below.
        box->SetBoundRect(ABackground->BoundRect());
        box->SetName(ABackground->Name());
        FLayers->Put(index, nullptr);
        FLayers->Pack();
        TAlbumObject::Free(ABackground);
        // Index 0 is the bottom of the stack, so the other layers stay above the background in
        // their old order.
        FLayers->Insert(0, box);
        box->SetFlags(lySelectable | lyVisible | lyBackground);
        return box;
    };
    const auto picture = [&](TStream& AStream) {
        // The null pointer only tells the lambda which class to make and is never read. The box is
        // replaced before the stream is loaded, so a failed load leaves an empty frame box marked
        // as it was.
        TFrameBox* box = replace(static_cast<TFrameBox*>(nullptr));
        if (box->LoadFromStream(AStream)) {
            box->SetInvalidContent(false);
            box->Update();
        }
    };
    const int kind = CoverBackgroundKind(AFileName);
    // A description file of kind "Image" or "Brush" names no picture of its own: it is not read as one.
    if (QFileInfo(AFileName).suffix() == QLatin1String("xml") && (kind == 0 || kind == 3)) {
        WriteLog(QStringLiteral("The cover background \"%1\" is a description, not a picture").arg(AFileName), 0);
        return;
    }
    switch (kind) {
        case 0: {
            TFileStream file(AFileName, fmOpenRead);
            picture(file);
            break;
        }
        case 3: {
            TIEBitmap tile;
            LoadBrushTile(AFileName, FPixelsPerInch, RenderFilter(), tile);
            TBrushBox* box = replace(static_cast<TBrushBox*>(nullptr));
            box->Brush().Assign(tile);
            box->Invalidate(true);
            box->SetInvalidContent(false);
            break;
        }
        case 4: {
            // The filter is a global that other drawing uses too. It is 0 only while the
            // background is composed and is put back on both ways out, including when composing
            // throws.
            const int filter = RenderResampleFilter;
            RenderResampleFilter = 0;
            int width = 0;
            int height = 0;
            std::unique_ptr<TMemoryStream> jpeg;
            try {
                // Composing comes before the box is replaced, because it still needs the rectangle
                // of ABackground, which picture may free.
                jpeg = ComposeBackgroundJpeg(AFileName, ABackground->BoundRect(), 254, width, height);
            } catch (...) {
                RenderResampleFilter = filter;
                throw;
            }
            RenderResampleFilter = filter;
            // Loading has to start at the first byte, not where composing left the position.
            jpeg->SetPosition(0);
            picture(*jpeg);
            break;
        }
        default:
            // Colour and gradient files, and files of no known kind, draw nothing here.
            break;
    }
}

void TAssistantSelectCoverBackgroundFrm::SetTitleText(TRTFBox& ABox, const QString& AText) { SetBoxTitle(ABox, AText); }

// Keeps the title even when no design is loaded, so that LoadCoverLayout can put it into the next
// design's boxes. With several title boxes, each gets the same text.
void TAssistantSelectCoverBackgroundFrm::TittleChange(const QString& AText) {
    FCoverTitle = AText;
    for (int i = 0; i < FLayers->Count(); ++i) {
        if (TLayer* layer = FLayers->Get(i); IsTitleBox(layer)) {
            SetTitleText(*static_cast<TRTFBox*>(layer), AText);
        }
    }
    RefreshViewer();
}

// Finds frame boxes only, which is what makes the cast in SetCoverFrame valid. The pointers last
// until ClearLayers runs or a new design is loaded.
std::vector<TLayer*> TAssistantSelectCoverBackgroundFrm::BoxesNamed(const QString& AName) const {
    std::vector<TLayer*> boxes;
    for (int i = 0; i < FLayers->Count(); ++i) {
        TLayer* layer = FLayers->Get(i);
        if (dynamic_cast<TFrameBox*>(layer) != nullptr && SameName(layer->Name(), AName)) {
            boxes.push_back(layer);
        }
    }
    return boxes;
}

// Photos are kept by name, so all frame boxes with this name receive the same file. Without a
// photo list the boxes are still filled, but nothing is remembered for the next design.
void TAssistantSelectCoverBackgroundFrm::SetCoverFrame(const QString& AName, const QString& AFileName) {
    if (FCoverFrames != nullptr) {
        FCoverFrames->SetValues(AName, AFileName);
    }
    for (TLayer* layer : BoxesNamed(AName)) {
        if (static_cast<TFrameBox*>(layer)->LoadFromFile(AFileName)) {
            layer->SetInvalidContent(false);
        }
    }
}

// Works through the photo list: without a list, or for a name that has no entry, the boxes are not
// touched.
void TAssistantSelectCoverBackgroundFrm::ClearCoverFrame(const QString& AName) {
    if (FCoverFrames == nullptr) {
        return;
    }
    const int index = FCoverFrames->IndexOfName(AName);
    if (index < 0) {
        return;
    }
    // The entry stays as a name with nothing after the equals sign, so the box can be cleared
    // again or filled later.
    FCoverFrames->Put(index, FCoverFrames->Names(index) + QLatin1Char('='));
    for (TLayer* layer : BoxesNamed(AName)) {
        layer->Clear();
        layer->SetInvalidContent(true);
    }
}

QString TAssistantSelectCoverBackgroundFrm::ChooseWithDialog() {
    QFileDialog files(this, QStringLiteral("Abrir imagen"), PicturesFolder,
                      QStringLiteral("Imágenes (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff *.webp);;"
                                     "Todos los archivos (*.*)"));
    files.setFileMode(QFileDialog::ExistingFile);
    files.setOption(QFileDialog::DontUseNativeDialog);
    if (Dialogs().Execute(files) != QDialog::Accepted || files.selectedFiles().isEmpty()) {
        return {};
    }
    return files.selectedFiles().front();
}

// Gives the selected box a photo. A cancelled choice comes back as an empty string and changes
// nothing.
void TAssistantSelectCoverBackgroundFrm::LoadFrame() {
    if (FLayer == nullptr) {
        TYesMessageDlg::Execute(GetResourceString(kTextNoBox));
        return;
    }
    const QString file = ChooseImageFile ? ChooseImageFile() : QString();
    // A file the image pack does not know is ignored.
    if (file.isEmpty() || FindFileFormat(file) <= 0) {
        return;
    }
    SetCoverFrame(FLayer->Name(), file);
    RefreshViewer();
    UpdateControls();
}

void TAssistantSelectCoverBackgroundFrm::ClearFrame() {
    if (FLayer == nullptr) {
        return;
    }
    ClearCoverFrame(FLayer->Name());
    RefreshViewer();
    UpdateControls();
}

// Keeps FLayer and the viewer's current layer the same, and updates the buttons because whether a
// photo can be cleared depends on the selection.
void TAssistantSelectCoverBackgroundFrm::SelectLayer(TLayer* AValue) {
    if (AValue == FLayer) {
        return;
    }
    FLayer = AValue;
    FViewer->SetCurrentLayer(AValue);
    UpdateControls();
}

void TAssistantSelectCoverBackgroundFrm::ViewerPress(const QPoint& APoint) {
    WriteLog(QStringLiteral("TAssistantSelectCoverBackgroundFrm.AlbumViewerMouseDown(X=%1,Y=%2)")
                 .arg(APoint.x())
                 .arg(APoint.y()),
             0);
    TLayer* layer = FViewer->FindLayerAt(APoint.x(), APoint.y());
    // Pressing on empty space clears the selection, but pressing on a background, locked or
    // unselectable layer leaves it as it was.
    if (layer == nullptr) {
        SelectLayer(nullptr);
    } else if (layer->Selectable() && !layer->Locked() && !layer->Background()) {
        SelectLayer(layer);
    }
}

void TAssistantSelectCoverBackgroundFrm::ViewerDoubleClick() {
    WriteLog(QStringLiteral("TAssistantSelectCoverBackgroundFrm.AlbumViewerDblClick()"), 0);
    // Qt sends a press before the double click, so ViewerPress has already chosen FLayer. The test
    // is repeated because a press on a background keeps an earlier selection.
    if (FLayer != nullptr && FLayer->Selectable() && !FLayer->Locked() && !FLayer->Background() &&
        dynamic_cast<TFrameBox*>(FLayer) != nullptr) {
        LoadFrame();
    }
}

bool TAssistantSelectCoverBackgroundFrm::IsDropTarget(TLayer* ALayer) const {
    return dynamic_cast<TFrameBox*>(ALayer) != nullptr && ALayer->Selectable() && !ALayer->Locked() &&
           !ALayer->Background();
}

bool TAssistantSelectCoverBackgroundFrm::AcceptsDrop(TLayer* ADragged, TLayer* ATarget) const {
    return dynamic_cast<TFrameBox*>(ADragged) != nullptr && IsDropTarget(ATarget);
}

// Swaps the photos of two boxes. If the first has a.jpg and the second has none, the second gets
// a.jpg and the first is cleared.
void TAssistantSelectCoverBackgroundFrm::DropOnLayer(TLayer* ADragged, TLayer* ATarget) {
    WriteLog(QStringLiteral("TAssistantSelectCoverBackgroundFrm.AlbumViewerDragDrop()"), 0);
    if (ADragged == nullptr || ATarget == nullptr || ADragged == ATarget || FCoverFrames == nullptr ||
        !AcceptsDrop(ADragged, ATarget)) {
        return;
    }
    const QString source = ADragged->Name();
    const QString target = ATarget->Name();
    // Both files are read before either box changes; otherwise the second step would read back
    // what the first had just written.
    const QString sourceFile = FCoverFrames->Values(source);
    const QString targetFile = FCoverFrames->Values(target);
    if (sourceFile.isEmpty()) {
        ClearCoverFrame(target);
    } else {
        SetCoverFrame(target, sourceFile);
    }
    if (targetFile.isEmpty()) {
        ClearCoverFrame(source);
    } else {
        SetCoverFrame(source, targetFile);
    }
    RefreshViewer();
    UpdateControls();
}

// Clears the selected box, not ADragged itself. The two are the same because a drag on this page
// starts from FLayer and carries its index.
void TAssistantSelectCoverBackgroundFrm::DropOnDelete(TLayer* ADragged) {
    if (ADragged != nullptr) {
        ClearFrame();
    }
}

void TAssistantSelectCoverBackgroundFrm::UpdateControls() {
    const bool title = FTitleBoxCount > 0;
    FTittle->setVisible(title);
    FTittle->setEnabled(title);
    FTittleLbl->setVisible(title);
    const bool frames = FCoverFrameBoxCount > 0;
    FLoadFrameBtn->setVisible(frames);
    FClearFrameBtn->setVisible(frames);
    FDeleteBtn->setVisible(frames);
    // Enabled even with no box selected; LoadFrame then shows its message.
    FLoadFrameBtn->setEnabled(FLayers->Count() > 0);
    // The cast also rules out a null FLayer, so Name is reached only with a layer. The button
    // needs a photo entry with a file, not just a selected box.
    FClearFrameBtn->setEnabled(dynamic_cast<TFrameBox*>(FLayer) != nullptr && FCoverFrames != nullptr &&
                               !FCoverFrames->Values(FLayer->Name()).isEmpty());
    if (VideotutorialButton() != nullptr) {
        VideotutorialButton()->setVisible(HasVideoTutorials());
    }
}

// The cached pictures are freed before the new layout, so that changed titles and photos are drawn
// afresh.
void TAssistantSelectCoverBackgroundFrm::RefreshViewer() {
    FViewer->FreeLayerCaches();
    FViewer->Relayout();
}

void TAssistantSelectCoverBackgroundFrm::RefreshCoverSelection() {
    FThumbnails->setEnabled(!FCovers.empty());
    ++FLockCount;
    // Setting the text raises textChanged, which FLockCount does not hold back, so this is skipped
    // when the edit already shows the title.
    if (FTittle->text() != FCoverTitle) {
        FTittle->setText(FCoverTitle);
    }
    const auto at = std::find(FCovers.begin(), FCovers.end(), FCoverLayout);
    FThumbnails->setCurrentRow(at != FCovers.end() ? static_cast<int>(at - FCovers.begin()) : -1);
    if (FThumbnails->currentItem() != nullptr) {
        FThumbnails->scrollToItem(FThumbnails->currentItem(), QAbstractItemView::PositionAtCenter);
    }
    --FLockCount;
    // The title goes into the boxes as the edit's change would put it.
    TittleChange(FCoverTitle);
}

void TAssistantSelectCoverBackgroundFrm::FormShow() {
    // The first design is loaded only when none is loaded yet, so coming back to the page keeps
    // the user's choice.
    if (FCoverLayout == nullptr && !FCovers.empty() && !LoadCoverLayout(FCovers.front())) {
        FThumbnails->setCurrentRow(-1);
    }
    RefreshCoverSelection();
    UpdateControls();
    FViewer->Fit();
}

void TAssistantSelectCoverBackgroundFrm::FormResize() {
    FThumbnails->setGeometry(20, 125, 134, std::max(100, height() - 204));
    FViewer->setGeometry(164, 125, std::max(100, width() - 251), std::max(100, height() - 204));
    // The photo buttons stand in a row after the title, each as wide as its caption needs, within the
    // viewer's width.
    const std::array<QPushButton*, 3> buttons{FLoadFrameBtn, FClearFrameBtn, FDeleteBtn};
    int row = 0;
    for (QPushButton* button : buttons) {
        // Each button counts with a gap of 8, so the total includes one gap after the last button.
        row += button->sizeHint().width() + 8;
    }
    FTittleLbl->setGeometry(164, 66, 200, 22);
    // With a viewer 749 wide and buttons of 120, 110 and 90, row is 344 and the title gets 397.
    // The buttons then start at 577 and end at 913, exactly the viewer's right edge. The title
    // stays between 100 and 420 wide.
    FTittle->setGeometry(164, 90, std::max(100, std::min(420, FViewer->width() - row - 8)), 28);
    // QRect::right is the last pixel inside the edit, so adding 17 leaves a gap of 16.
    int x = FTittle->geometry().right() + 17;
    for (QPushButton* button : buttons) {
        button->setGeometry(x, 88, button->sizeHint().width(), 32);
        x += button->width() + 8;
    }
    FViewer->Fit();
}

bool TAssistantSelectCoverBackgroundFrm::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // Turns the dragged data back into a layer. Foreign data or an index outside the list gives
    // null, which the drop handlers reject.
    const auto draggedLayer = [this](const QMimeData* AData) -> TLayer* {
        if (AData == nullptr || !AData->hasFormat(QString::fromLatin1(kLayerMime))) {
            return nullptr;
        }
        const int index = AData->data(QString::fromLatin1(kLayerMime)).toInt();
        return index >= 0 && index < FLayers->Count() ? FLayers->Get(index) : nullptr;
    };
    if (AWatched == FViewer->viewport()) {
        switch (AEvent->type()) {
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(AEvent);
                const QPoint at = mouse->position().toPoint();
                // Runs first, because both the menu below and a later drag act on the FLayer it
                // selects. The right button selects as well.
                Guarded([&] { ViewerPress(at); });
                FPressed = mouse->button() == Qt::LeftButton;
                FPressPoint = at;
                if (mouse->button() == Qt::RightButton && dynamic_cast<TFrameBox*>(FLayer) != nullptr) {
                    FFrameBoxPop->popup(mouse->globalPosition().toPoint());
                }
                return true;
            }
            case QEvent::MouseButtonRelease:
                FPressed = false;
                return true;
            case QEvent::MouseButtonDblClick:
                Guarded([this] { ViewerDoubleClick(); });
                return true;
            case QEvent::MouseMove: {
                auto* mouse = static_cast<QMouseEvent*>(AEvent);
                // A drag starts once the pointer has moved 5 pixels in all, such as 3 across and 2
                // down, so a slightly shaky click still counts as a click.
                if (FPressed && dynamic_cast<TFrameBox*>(FLayer) != nullptr &&
                    (mouse->position().toPoint() - FPressPoint).manhattanLength() >= 5) {
                    // Reset before exec, which does not return until the drag ends and may swallow
                    // the button's release. Otherwise the next move could start another drag.
                    FPressed = false;
                    auto* drag = new QDrag(FViewer);
                    auto* data = new QMimeData;
                    data->setData(QString::fromLatin1(kLayerMime), QByteArray::number(FLayers->IndexOf(FLayer)));
                    // The drag takes ownership of the data, and Qt deletes the drag object itself
                    // after exec.
                    drag->setMimeData(data);
                    drag->exec(Qt::MoveAction);
                }
                return true;
            }
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // A drag-enter event is derived from the drag-move event in Qt, so one cast serves
                // both.
                auto* drag = static_cast<QDragMoveEvent*>(AEvent);
                const QPoint at = drag->position().toPoint();
                TLayer* target = FViewer->FindLayerAt(at.x(), at.y());
                drag->setAccepted(AcceptsDrop(draggedLayer(drag->mimeData()), target));
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(AEvent);
                const QPoint at = drop->position().toPoint();
                TLayer* source = draggedLayer(drop->mimeData());
                TLayer* target = FViewer->FindLayerAt(at.x(), at.y());
                // DropOnLayer checks the two layers again, so a null source or target does
                // nothing.
                Guarded([&] { DropOnLayer(source, target); });
                drop->acceptProposedAction();
                return true;
            }
            default:
                break;
        }
    } else if (AWatched == FDeleteBtn) {
        if (AEvent->type() == QEvent::DragEnter || AEvent->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(AEvent);
            drag->setAccepted(draggedLayer(drag->mimeData()) != nullptr);
            return true;
        }
        if (AEvent->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(AEvent);
            TLayer* source = draggedLayer(drop->mimeData());
            Guarded([&] { DropOnDelete(source); });
            drop->acceptProposedAction();
            return true;
        }
    }
    return TCatalogStepPage::eventFilter(AWatched, AEvent);
}

// Returns the id of the message for the first thing lacking, or 0 when the page is complete. A
// title is required only if the design has a title box, and empty photo boxes do not hold the user
// back.
int TAssistantSelectCoverBackgroundFrm::Validate() const {
    if (FCoverLayout == nullptr) {
        return kTextNoDesign;
    }
    if (FTitleBoxCount > 0 && FCoverTitle.isEmpty()) {
        return kTextNoTitle;
    }
    return 0;
}

void TAssistantSelectCoverBackgroundFrm::NextButtonClick() {
    if (const int text = Validate(); text != 0) {
        TYesMessageDlg::Execute(GetResourceString(text));
        return;
    }
    // The host receives the design and title before it is told to move on, so the next step can
    // already use them.
    Host().SetCoverLayout(FCoverLayout);
    Host().SetCoverTitle(FCoverTitle);
    Host().GoNext(this);
}

}  // namespace brv
