/*
 * Turns a sheet, or an area of it, into a template file and copies pictures into the user's
 * library. SaveLayoutAs lets CreateLayout build the template in memory, with one TemplateLayer
 * call for each layer that qualifies, and writes the file; in the edit mode RegisterLayout then
 * makes the catalogue rows, which needs the finished file for its size and hash. SaveItemAs checks
 * its target with PathInsideFolder before writing, as SaveLayoutAs does in the edit mode. Pictures
 * pass between the helpers as memory streams, encoded as TIFF where no stored data or catalogue
 * name can be used.
 */
#include "mainwindow/main.Layouts.h"

#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Layers.BrushBox.h"
#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/ThumbnailCreator.h"
#include "catalog/EntityManager.h"
#include "catalog/Layout.Storage.h"
#include "catalog/Layout.h"
#include "catalog/UserFileTypes.mask.Types.h"
#include "catalog/maindefs.FileResources.h"
#include "core/ObjectStorage.Bitmap.h"
#include "core/ObjectStorage.h"
#include "dunmarro/maindefs.h"
#include "mainwindow/main.Drops.h"
#include "mainwindow/main.Model.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Exceptions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brv {

namespace {

const QString kThumbExtension = QStringLiteral(".thumb");

// The picture as an LZW TIFF, the form a template keeps pictures of its own in.
std::unique_ptr<TMemoryStream> EncodeTiff(TIEBitmap& ABitmap) {
    auto tiff = std::make_unique<TMemoryStream>();
    TImageEnIO io(&ABitmap);
    io.Params().TIFF_Compression = ioTIFF_LZW;
    io.SaveToStream(*tiff, ioTIFF);
    // Writing moved the position to the end, so the stream is rewound before it is handed to a
    // reader.
    tiff->SetPosition(0);
    return tiff;
}

// The mask's data as the project store keeps it, ready for the template's mask: the record's picture, a
// raw bitmap of the image pack turned into an LZW TIFF.
std::unique_ptr<TMemoryStream> StoredMaskData(TFrameBoxMask& AMask) {
    TMemoryStream record;
    int version = 0;
    // The stored release is preferred; a mask that no store holds is written into the same kind of
    // record here, so that one parser below serves both cases.
    if (AMask.Storage() != nullptr && AMask.Storage()->ObjectExists(&AMask)) {
        AMask.Storage()->GetObjectRelease(&AMask, record, version);
    } else {
        AMask.WriteRecord(record);
        version = TFrameBoxMask::kRecordVersion;
    }
    record.SetPosition(0);
    TObjectStorageReader reader(record);
    int32_t format = 0;
    // Versions 0 and 5 start with the format, while version 10 puts a string before it that must
    // be read past. An unknown version raises, because its bytes would otherwise be taken for a
    // format and a size.
    switch (version) {
        case 0:
        case 5:
            format = reader.ReadInteger();
            break;
        case 10:
            reader.ReadString();
            format = reader.ReadInteger();
            break;
        default:
            throw Exception(Format(QStringLiteral("Unknown object TFrameBoxMask version %d"), {version}));
    }
    const int32_t size = reader.ReadInteger();
    // The size comes out of the record itself, so it is checked against what is left of the stream
    // before the copy relies on it.
    CheckStreamRemaining(record, size);
    auto data = std::make_unique<TMemoryStream>();
    if (size > 0) {
        data->CopyFrom(record, size);
    }
    data->SetPosition(0);
    // Only the raw bitmap is decoded and encoded again; data in other formats is returned byte for
    // byte.
    if (format == ftRawBitmap) {
        TIEBitmap bitmap;
        LoadRAWFromStream(bitmap, *data);
        return EncodeTiff(bitmap);
    }
    return data;
}

// Expects a target that CopyTo has already filled and then settles only the name, the photo and
// the mask.
void CopyFrameBox(TFrameBox& ABox, TLFrameBox& ATarget, const TLayoutOptions& AOptions) {
    if (ABox.Locked() || ABox.Background()) {
        // The box keeps its photo: by reference to the catalogue's file, or inside the template.
        const QString resource = CatalogueFileResourceName(ABox.Name());
        if (!resource.isEmpty()) {
            ATarget.SetName(resource);
        } else if (TLayerImage* photo = ABox.Frame(); photo != nullptr && photo->Width() > 0) {
            std::unique_ptr<TMemoryStream> tiff = EncodeTiff(*photo);
            ATarget.Frame().LoadFromStream(*tiff, 0);
        }
    } else {
        // A placeholder: only placeholder names such as "%LOGO%" stay.
        if (!ABox.IsNamed()) {
            ATarget.SetName(QString());
        }
    }
    // With SaveFrameMask off, a mask is treated like a missing one and nothing is set on the
    // template's mask here.
    TFrameBoxMask* mask = AOptions.SaveFrameMask ? ABox.Mask() : nullptr;
    if (mask == nullptr) {
        return;
    }
    TLFrameBoxMask& target = ATarget.Mask();
    const QString resource = CatalogueFileResourceName(mask->Name());
    // A catalogue mask is referred to by name instead of being embedded, so its turn, mirroring
    // and file type have to go over as fields beside the name.
    if (!resource.isEmpty()) {
        target.SetFileName(resource);
        target.SetRotation(mask->Rotation);
        target.SetHMirror(mask->HMirror);
        target.SetVMirror(mask->VMirror);
        target.SetFileType(mask->FileType());
        return;
    }
    std::unique_ptr<TMemoryStream> data = StoredMaskData(*mask);
    target.LoadFromStream(*data, 0);
}

// The encoded picture file the project keeps for an image box's picture, or the picture encoded now.
std::unique_ptr<TMemoryStream> KeptPicture(TImageBox& ABox) {
    TLayerImage* image = ABox.Image();
    // Without a picture the result is nullptr, which CopyImageBox takes as "leave the template's
    // picture empty".
    if (image == nullptr || image->Width() <= 0) {
        return nullptr;
    }
    // Only an album store can hand back a kept file. Its bytes are used as they are, which spares
    // a second encoding; a box in another kind of store, or without a kept stream, falls through
    // to the TIFF.
    if (auto* store = dynamic_cast<TCustomAlbumStorage*>(ABox.Storage())) {
        if (std::unique_ptr<TMemoryStream> kept = store->GetImageStream(image)) {
            kept->SetPosition(0);
            return kept;
        }
    }
    return EncodeTiff(*image);
}

void CopyImageBox(TImageBox& ABox, TLImageBox& ATarget) {
    ATarget.HMirror = ABox.HMirror;
    ATarget.VMirror = ABox.VMirror;
    // A box for which IsNamed holds is not looked up in the catalogue: the empty resource sends it
    // to the picture branch below, and its name stays as CopyTo left it.
    const QString resource = ABox.IsNamed() ? QString() : CatalogueFileResourceName(ABox.Name());
    if (!resource.isEmpty()) {
        // The catalogue's file by its name; no picture of its own.
        ATarget.SetName(resource);
        ATarget.Image().Clear();
        return;
    }
    // Cleared before the lookup, so that a box without a picture cannot leave an earlier one in
    // the target.
    ATarget.Image().Clear();
    if (std::unique_ptr<TMemoryStream> picture = KeptPicture(ABox)) {
        ATarget.Image().LoadFromStream(*picture, 0);
    }
}

// A catalogue brush goes by name and returns early, any other brush is embedded, and one without
// width adds no picture.
void CopyBrushBox(TBrushBox& ABox, TLBrushBox& ATarget) {
    const QString resource = CatalogueFileResourceName(ABox.Name());
    if (!resource.isEmpty()) {
        ATarget.SetName(resource);
        return;
    }
    if (ABox.Brush().Width() > 0) {
        std::unique_ptr<TMemoryStream> tiff = EncodeTiff(ABox.Brush());
        ATarget.Brush().LoadFromStream(*tiff, 0);
    }
}

// The template layer for one layer of the sheet, or nullptr for a kind a template does not take.
std::unique_ptr<TLLayer> TemplateLayer(TLayer& ALayer, const TRect& AArea, const TLayoutOptions& AOptions,
                                       bool AEditMode) {
    std::unique_ptr<TLLayer> result;
    // The first cast that fits decides the kind. CopyTo fills the template's box, and the helper
    // of that kind then overrides what a template keeps differently.
    if (auto* photo = dynamic_cast<TFrameBox*>(&ALayer)) {
        auto box = std::make_unique<TLFrameBox>();
        photo->CopyTo(*box);
        CopyFrameBox(*photo, *box, AOptions);
        result = std::move(box);
    } else if (auto* text = dynamic_cast<TRTFBox*>(&ALayer)) {
        auto box = std::make_unique<TLRTFBox>();
        text->CopyTo(*box);
        // Outside the edit mode TrimTextBox empties the box, except one that holds text and is
        // marked InvalidContent: that one keeps its data.
        if (!AEditMode && AOptions.TrimTextBox && !(!text->Empty() && text->InvalidContent())) {
            box->Data.clear();
        }
        result = std::move(box);
    } else if (auto* barcode = dynamic_cast<TBarCodeBox*>(&ALayer)) {
        auto box = std::make_unique<TLBarCodeBox>();
        barcode->CopyTo(*box);
        result = std::move(box);
    } else if (auto* image = dynamic_cast<TImageBox*>(&ALayer)) {
        // With IncludeImageBox off, the box has to lie wholly within the area. In an area from 0
        // to 1000 across, a box from 900 to 1100 is left out although it meets the area.
        if (!AOptions.SaveImageBox || (!AOptions.IncludeImageBox && !AArea.Contains(ALayer.BoundRect()))) {
            return nullptr;
        }
        auto box = std::make_unique<TLImageBox>();
        image->CopyTo(*box);
        CopyImageBox(*image, *box);
        result = std::move(box);
    } else if (auto* brush = dynamic_cast<TBrushBox*>(&ALayer)) {
        auto box = std::make_unique<TLBrushBox>();
        brush->CopyTo(*box);
        CopyBrushBox(*brush, *box);
        result = std::move(box);
    } else {
        return nullptr;
    }
    // Only photo and text boxes are ever clipped; barcode, image and brush boxes keep their full
    // bounds and may reach beyond the template.
    const bool clip =
        dynamic_cast<TFrameBox*>(&ALayer) != nullptr || dynamic_cast<TRTFBox*>(&ALayer) != nullptr;
    if (clip && ALayer.Resizable() && AOptions.TrimFrameBox) {
        TRect clipped;
        // The clipping comes before the offset because AArea is in sheet pixels. With an area
        // starting at 1000, a box from 900 to 1300 is clipped to 1000 to 1300 and then moved to 0
        // to 300.
        IntersectRect(clipped, result->BoundRect(), AArea);
        result->SetBoundRect(clipped);
    }
    result->Offset(-AArea.Left, -AArea.Top);
    return result;
}

// The path made absolute and clean, with every link of its existing part followed; the part that does
// not exist yet is appended as it stands.
QString ResolvedPath(const QString& APath) {
    QString path = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(APath));
    QStringList missing;
    // QFileInfo::exists follows links and is false for a dangling one, so the link test stops the
    // walk there. Without it the link would be cut off and appended again like a plain missing
    // name.
    while (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        // No parent is left to try, so the path is returned cleaned but with no link followed.
        if (slash <= 0) {
            return QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(APath));
        }
        // Prepending keeps the order from the top down: if only /data exists, /data/a/b leaves
        // "a", "b" to be appended again.
        missing.prepend(path.mid(slash + 1));
        path = path.left(slash);
    }
    QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty()) {
        // A dangling link: where it leads is unknown, so it counts as leading nowhere inside.
        return QString();
    }
    for (const QString& part : missing) {
        resolved += QLatin1Char('/') + part;
    }
    return QDir::cleanPath(resolved);
}

// A catalogue file resource for a file under the user data folder: the one the installer knows by the
// relative name, its commit reset; or a new one with the file's size and hash.
TFileResource* FileResourceFor(const QString& AUserDataFolder, const QString& AFileName,
                               std::vector<std::unique_ptr<TFileResource>>& AOwned) {
    // The catalogue's names use backslashes, so /data/masks/a.png under /data becomes masks\a.png.
    // The lookups and the new row must share this form, or a second row would be made for the same
    // file.
    const QString relative =
        QDir(AUserDataFolder).relativeFilePath(AFileName).replace(QLatin1Char('/'), QLatin1Char('\\'));
    TFileResource* resource = ResourceInstaller != nullptr ? LocateFileResource(relative) : nullptr;
    if (resource == nullptr) {
        // A row made since the installer read its index.
        const std::vector<TFileResource*> rows =
            CatalogueManager->List<TFileResource>(QStringLiteral("Name=?"), {relative});
        resource = rows.empty() ? nullptr : rows.front();
    }
    if (resource != nullptr) {
        // The row is written back only if its commit really has to change.
        if (resource->ContentFileCommit() != 0) {
            resource->SetContentFileCommit(0);
            CatalogueManager->Update(resource);
        }
        return resource;
    }
    QFile file(AFileName);
    // Reached only for a file without a row. It must already be completely written, since its size
    // and hash are taken now.
    if (!file.open(QIODevice::ReadOnly)) {
        throw EFOpenError(
            Format(QStringLiteral("Cannot open file \"%s\". %s"), {AFileName, file.errorString()}));
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    auto created = std::make_unique<TFileResource>();
    created->SetName(relative);
    created->SetFileSize(int(file.size()));
    created->SetHash(hash.result());
    created->SetContentFileCommit(0);
    // Saved at once, because RegisterLayout reads the row's ID right after this call.
    CatalogueManager->Save(created.get());
    // Only a row created here goes into AOwned, which has to live as long as the returned pointer
    // is used; a row that was found is not added to it.
    AOwned.push_back(std::move(created));
    return AOwned.back().get();
}

}  // namespace

std::unique_ptr<TLayout> CreateLayout(TSheet& ASheet, const TRect& AArea, int APixelsPerInch,
                                      const TLayoutOptions& AOptions, bool AEditMode) {
    try {
        auto layout = std::make_unique<TLayout>();
        layout->SetWidth(AArea.Width());
        layout->SetHeight(AArea.Height());
        layout->SetPixelsPerInch(APixelsPerInch);
        layout->SetAlphaColor(ASheet.AlphaColor());
        layout->SetTransparent(false);
        layout->SetRotation(ASheet.Rotation());
        layout->SetAutoRotate(false);
        TPageList* pages = ASheet.Pages();
        for (int i = 0; i < pages->Count(); ++i) {
            TPage* page = pages->Get(i);
            TRect bounds = page->BoundRect();
            if (!bounds.IntersectsWith(AArea)) {
                continue;
            }
            // Pages are moved but not clipped: with an area starting at 500, a page from 0 to 1000
            // becomes -500 to 500.
            bounds.Offset(-AArea.Left, -AArea.Top);
            layout->Pages().push_back(bounds);
            // Pages and categories are parallel lists, so both grow together and only for pages
            // that were not skipped.
            layout->Categories().push_back(page->Category());
        }
        TLayerList* layers = ASheet.Layers();
        for (int i = 0; i < layers->Count(); ++i) {
            TLayer* layer = layers->Get(i);
            if (!layer->BoundRect().IntersectsWith(AArea) || ((layer->Flags() & lyMask) != 0 && !AEditMode)) {
                continue;
            }
            // A kind that a template does not take comes back as nullptr and is passed over; the
            // others keep the order of the sheet's layers.
            if (std::unique_ptr<TLLayer> item = TemplateLayer(*layer, AArea, AOptions, AEditMode)) {
                layout->Layers().Add(std::move(item));
            }
        }
        return layout;
    } catch (const std::exception&) {
        // Every standard exception ends here, so callers see this one text and not the original
        // message. The half-built layout is freed on the way.
        throw Exception(QStringLiteral("CreateLayout(): Error TLayout.Create"));
    }
}

bool PathInsideFolder(const QString& AFolder, const QString& APath) {
    if (AFolder.isEmpty() || APath.isEmpty()) {
        return false;
    }
    const QString folder = ResolvedPath(AFolder);
    const QString path = ResolvedPath(APath);
    // An empty result stands for a dangling link and counts as outside.
    if (folder.isEmpty() || path.isEmpty()) {
        return false;
    }
    // The added slash keeps /data2/x from passing as inside /data, and makes the folder itself
    // fail.
    return path.startsWith(folder + QLatin1Char('/'));
}

// The member takes a copy of the global folder of the same name, so a later change of the global
// does not reach an existing object.
TLayoutCommands::TLayoutCommands(TMainModel& AModel) : UserDataFolder(brv::UserDataFolder), FModel(AModel) {}

QString TLayoutCommands::OutsideText() {
    return QStringLiteral("El archivo debe guardarse dentro de la carpeta de datos del usuario.");
}

bool TLayoutCommands::SaveLayoutAs() {
    TSheet* sheet = FModel.Sheet();
    if (sheet == nullptr) {
        return false;
    }
    TLayoutOptions options;
    TRect area = sheet->TrimBox();
    // A sheet with a single page takes its trim box and the default options unasked. With several
    // pages, a missing picker counts as Cancel.
    if (sheet->Pages()->Count() > 1 && !(PickArea && PickArea(*sheet, options, area))) {
        return false;
    }
    const bool editMode = (EditMode & 1) != 0;
    // The sheet's own resolution wins if it is positive, otherwise the album's applies.
    const int ppi = sheet->PixelsPerInch() > 0 ? sheet->PixelsPerInch() : FModel.Album()->PixelsPerInch();
    // Built before the name is asked for, so a sheet that cannot be copied fails before the dialog
    // appears.
    std::unique_ptr<TLayout> layout = CreateLayout(*sheet, area, ppi, options, editMode);
    const QString fileName = AskLayoutFileName ? AskLayoutFileName() : QString();
    if (fileName.isEmpty()) {
        return false;
    }
    // The catalogue names the edit mode's files relative to the user data folder: one elsewhere is
    // refused before it is written.
    if (editMode && !PathInsideFolder(UserDataFolder, fileName)) {
        if (ShowMessage) {
            ShowMessage(OutsideText());
        }
        return false;
    }
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    TLayoutWriter().SaveToFile(fileName, *layout);
    if (editMode) {
        RegisterLayout(*layout, *sheet, area, fileName);
    }
    return true;
}

void TLayoutCommands::RegisterLayout(TLayout& ALayout, TSheet& ASheet, const TRect& AArea,
                                     const QString& AFileName) {
    if (CatalogueManager == nullptr) {
        return;
    }
    ALayout.SetName(QFileInfo(AFileName).completeBaseName());
    std::vector<std::unique_ptr<TFileResource>> owned;
    TFileResource* resource = FileResourceFor(UserDataFolder, AFileName, owned);
    const std::vector<TLayout*> entities =
        CatalogueManager->List<TLayout>(QStringLiteral("FileResource=?"), {resource->ID()});
    // Exactly one row for this file lends its ID, so that saving over a template updates its row.
    // With none or several the layout keeps the ID it has, and the test for 0 below decides
    // between updating and saving.
    if (entities.size() == 1) {
        ALayout.SetID(entities.front()->ID());
    }
    ALayout.SetFileResourceID(resource->ID());

    TLayoutThumbnailCreator thumbnail;
    thumbnail.SetLayout(&ALayout);
    if (ASheet.Pages()->Count() == 1 && (ASheet.Flags() & sfBleedBackground) != 0 &&
        ASheet.GetBackground() != nullptr) {
        // The background is drawn over the whole sheet.
        thumbnail.SetActiveArea(
            TRect(-AArea.Left, -AArea.Top, -AArea.Left + ASheet.Width(), -AArea.Top + ASheet.Height()));
    }
    thumbnail.RenderLayout();
    // completeBaseName cuts only the last extension, so "set.v2.x" gets "set.v2.thumb" next to it.
    const QString thumbFile = QFileInfo(AFileName).path() + QLatin1Char('/') +
                              QFileInfo(AFileName).completeBaseName() + kThumbExtension;
    thumbnail.Save(thumbFile);
    // The thumbnail must be on disk by now, since a new row reads the file. The ID is set before
    // the layout itself is saved below.
    ALayout.SetThumbnailID(FileResourceFor(UserDataFolder, thumbFile, owned)->ID());
    if (ALayout.ID() != 0) {
        CatalogueManager->Update(&ALayout);
    } else {
        CatalogueManager->Save(&ALayout);
    }
}

bool TLayoutCommands::SaveItemAs(TKindItem AKind) {
    const QString picture = AskPictureFile ? AskPictureFile() : QString();
    if (picture.isEmpty()) {
        return false;
    }
    const QString target = AskItemFileName ? AskItemFileName(AKind) : QString();
    if (target.isEmpty()) {
        return false;
    }
    if (!PathInsideFolder(UserDataFolder, target)) {
        if (ShowMessage) {
            ShowMessage(OutsideText());
        }
        return false;
    }
    // The picture must decode before the library takes it.
    TIEBitmap bitmap;
    TImageEnIO io(&bitmap);
    if (!io.LoadFromFile(picture)) {
        if (ShowMessage) {
            ShowMessage(Format(QStringLiteral("No se ha podido cargar la imagen %s"), {picture}));
        }
        return false;
    }
    TBusy busy(FModel);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // A picture chosen from its own target place is left alone: the removal below would delete the
    // only copy.
    if (QFileInfo(picture).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
        // QFile::copy does not overwrite, so an older file has to go first.
        QFile::remove(target);
        if (!QFile::copy(picture, target)) {
            throw EFCreateError(Format(QStringLiteral("Cannot create file \"%s\"."), {target}));
        }
    }
    TImageThumbnailCreator thumbnail;
    thumbnail.SetImage(&bitmap);
    thumbnail.RenderImage();
    thumbnail.Save(QFileInfo(target).path() + QLatin1Char('/') + QFileInfo(target).completeBaseName() +
                   kThumbExtension);
    return true;
}

}  // namespace brv
