// The project store: the object store of a ".Qrv" project file. It gives the model classes their class
// ids, creates empty objects by class id, writes every record in its current layout and reads it back,
// owns the album and the project's problem list, and checks a project before an order.
//
// Class ids: 1 album, 2 sheet, 3 page, 7 sheet list, 8 page list, 9 layer list, 10 a picture (TLayerImage;
// 13 may be requested for it), 12 a picture kept inside the project (AlbumFrames::TFrame), 14 frame-box
// mask, 19 layer shadow, 21 the encoded file of a kept picture. Layer kinds have their ids in the kind
// table (TAlbumLayerKind): 4 photo frame, 5 text, 6 barcode, 11 image, 15 gradient, 16 brush, 18 calendar,
// 20 product mask. Ids 0 and 17 belong to no class.
//
// Reading is checked: every count, length and object reference of a record is tested against what the
// record holds, and a damaged record raises EProjectDamaged naming the object; the file is not changed.
#pragma once

#include "album/Album.Frames.h"
#include "album/Album.h"
#include "album/Errors.h"

#include <functional>
#include <memory>
#include <vector>

namespace brv {

class TCustomAlbumStorage;
class TImageBox;

enum : int {
    cidAlbum = 1,
    cidSheet = 2,
    cidPage = 3,
    cidFrameBox = 4,
    cidRTFBox = 5,
    cidBarCodeBox = 6,
    cidSheetList = 7,
    cidPageList = 8,
    cidLayerList = 9,
    cidBitmap = 10,
    cidImageBox = 11,
    cidFrame = 12,
    cidLayerImage = 13,  // requested only: a stored picture read as a layer's picture
    cidFrameBoxMask = 14,
    cidGradientBox = 15,
    cidBrushBox = 16,
    cidCalendarBox = 18,
    cidLayerShadow = 19,
    cidProductMaskBox = 20,
    cidFrameStream = 21,
};

// The record version of layers and shadows today. A calendar layer's record has its own version, one
// above, because it adds the calendar's settings after the common part; a reader of version 13 reads the
// common part alone.
constexpr int kLayerRecordVersion = 13;
constexpr int kCalendarRecordVersion = 15;
// The highest file version this program reads.
constexpr int kMaxFileVersion = kCalendarRecordVersion;

// A project whose data cannot be read: the message names the object, its class and record version.
BRV_DECLARE_EXCEPTION(EProjectDamaged, Exception)

// One layer kind of the project file: its class id, how to make an empty one, how its picture field is
// written and the part of its record after the common layer part. Each kind adds one entry to the table
// (Album.Storage.Kinds.cpp, or RegisterAlbumLayerKind from a library above the album's).
struct TAlbumLayerKind {
    int ClassID = 0;
    bool (*Is)(TLayer* ALayer) = nullptr;
    std::unique_ptr<TLayer> (*Create)() = nullptr;
    // File type of the layer's picture field; KeepBitmapInTemplate writes the picture into templates too.
    int32_t BitmapFileType = 0;
    bool KeepBitmapInTemplate = false;
    int RecordVersion = kLayerRecordVersion;
    // The kind part: written after the common part, read after it with the record's version. Nil for a
    // kind without one.
    void (*WritePart)(TCustomAlbumStorage& AStorage, TStream& AStream, TLayer& ALayer) = nullptr;
    void (*ReadPart)(TCustomAlbumStorage& AStorage, TStream& AStream, TLayer& ALayer, int AVersion) = nullptr;
    // The project check of a layer of this kind on ASheet (ABleed: the sheet has bleed).
    void (*Check)(TCustomAlbumStorage& AStorage, TLayer& ALayer, TSheet& ASheet, bool ABleed,
                  TErrorList& AErrors) = nullptr;
};

// The entry for layers of class T (derived from TLayer), to fill in further.
template <class T>
TAlbumLayerKind AlbumLayerKind(int AClassID) {
    TAlbumLayerKind kind;
    kind.ClassID = AClassID;
    kind.Is = [](TLayer* ALayer) { return dynamic_cast<T*>(ALayer) != nullptr; };
    kind.Create = []() -> std::unique_ptr<TLayer> { return std::make_unique<T>(); };
    return kind;
}

// The kinds the album library itself knows (Album.Storage.Kinds.cpp).
std::vector<TAlbumLayerKind> BuiltInAlbumLayerKinds();
// The kinds known to the project store, in the order in which a layer is matched against them.
const std::vector<TAlbumLayerKind>& AlbumLayerKinds();
// Adds a kind, or replaces the kind of the same class id.
void RegisterAlbumLayerKind(const TAlbumLayerKind& AKind);
// The kind of a class id or of a layer; nil when none matches.
const TAlbumLayerKind* FindAlbumLayerKind(int AClassID);
const TAlbumLayerKind* FindAlbumLayerKind(TLayer* ALayer);

// Asked before an old project file is converted; setting Cancel refuses the conversion.
using TRequestConfirmation = std::function<void(TCustomAlbumStorage* Sender, bool& Cancel)>;

class TCustomAlbumStorage : public TObjectStorage, public IAlbumStorage {
public:
    static const TSignature kSignature;

    TRequestConfirmation OnUpgrade;

    // An empty store without file.
    TCustomAlbumStorage();
    // Opens AFileName when it exists, else creates it with a header.
    explicit TCustomAlbumStorage(const QString& AFileName);
    ~TCustomAlbumStorage() override;

    // ---- the store's contract
    int GetClassID(TStoredObject* AObject) override;
    std::unique_ptr<TStoredObject> CreateObject(int AClassID) override;
    bool CanConvertClassID(int SrcClassID, int DstClassID) override;
    void WriteObject(TStream& AStream, TStoredObject* AObject, int& AVersion) override;
    void ReadObject(TStream& AStream, TStoredObject* AObject, int AVersion) override;
    bool FreeObjectData(TStoredObject* AObject) override;
    // Refuses files of an unknown signature or of a version it cannot read before anything of the file
    // is read or changed. A file of version 4 is converted into a new project (Album.Storage.Import.cpp).
    void LoadFromFile(const QString& AFileName, bool AReadOnly) override;
    // Refuses a store whose records claim a file version it would refuse in the header (the next commit
    // writes the highest one there), or that holds more than one album (a save could change which one
    // the project opens with).
    void CheckFileObjects() override;
    void Clear() override;

    // ---- the album
    // Created on first use when the store holds no object; otherwise the stored album, "Object TAlbum not
    // exists" when the file holds none.
    TAlbum* Album() override;
    TSheetList* AlbumSheets() override { return Album()->Sheets(); }
    int AlbumProductID() override { return Album()->ID(); }
    int AlbumPixelsPerInch() override { return Album()->PixelsPerInch(); }
    int AlbumNumberOfPages() override { return Album()->NumberOfPages(); }

    TErrorList& ErrorList() { return *FErrorList; }
    bool SaveAsTemplate() const { return FSaveAsTemplate; }

    // The quantity the customer chose with the product when he made the project, which his order starts
    // from (0: none chosen). The store keeps it while the project is open, as its album object is read
    // again after a save; the project file does not hold it.
    int OrderQuantity() const { return FOrderQuantity; }
    void SetOrderQuantity(int AValue) { FOrderQuantity = AValue; }

    // The layer's name without loading the layer: empty for a layer the store does not know.
    QString GetLayerName(TLayer* ALayer);
    // The encoded picture file kept in the record of ABitmap by SetImageStream; nil when it holds none.
    std::unique_ptr<TMemoryStream> GetImageStream(TLayerImage* ABitmap);
    // Keeps an encoded picture file as a new release of ABitmap's record. AFileFormat 0 detects it.
    void SetImageStream(TLayerImage* ABitmap, TStream& AStream, int AFileFormat);
    void SetImageStream(TLayerImage* ABitmap, const QString& AFileName, int AFileFormat);
    // A picture file of a known format (not 0) and size, to be kept as SetImageStream keeps it.
    struct TImageFile {
        TLayerImage* Bitmap = nullptr;
        int FileFormat = 0;
        QString FileName;
        int64_t Size = 0;
    };
    // Keeps each file as a new release of its picture's record, copied straight into the project's file
    // and placed in their order (TObjectStorage::AddObjectReleasesFromFiles). Copied here, a file that
    // cannot be read is raised once the others are copied, and its picture keeps no new release.
    void SetImageFiles(std::vector<TImageFile>& AFiles);

    // The project check: empties the problem list and checks every layer of every sheet; layers that are
    // not in memory are read for the check alone, without their pictures.
    void RefreshErrorList();
    // Draws the sheet's thumbnail again when the sheet, its layer list or one of its layers changed since
    // the sheet's last release (modified, or a newer release); true when it did.
    bool RefreshThumbnail(TSheet* ASheet);

    // Writes the project as a template to AFileName (the old file kept as ".bak"): every object's current
    // record in one release, without rendered pictures; stored pictures only when a written object refers
    // to them, copied as they are.
    void SaveTemplate(const QString& AFileName);
    // The sheet flags of a project imported from version 4 or older, by its product (nothing for newer
    // files).
    void SetSheetFlags(int AVersion);
    // Renumbers the pages when the album's page count check fails, and brings the page count up to its step,
    // noting each correction in the problem list.
    void CheckNumberOfPages(int AVersion);

    // Releases the in-memory data of the loaded objects that hold no unsaved change; for a store opened
    // read-only, where a change could not be written anyway.
    void FreeUnchangedResources();

    // ---- record writers and readers
    void WriteTLayer(TStream& AStream, TLayer& ALayer);
    void ReadTLayer(TStream& AStream, TLayer& ALayer, int AVersion);

private:
    static void CheckFileVersion(int AVersion);
    // Converts a file of version 4 into a new project that takes the old file's place.
    void ImportOldProject(const QString& AFileName, bool AReadOnly);
    // Reads a record of an older layout (Album.Storage.Legacy.cpp): the record is rewritten in the current
    // layout and read with the current reader. A version without a layout of its class is not read.
    void ReadLegacyObject(TStream& AStream, TStoredObject* AObject, int AVersion);
    void UpgradeAlbum(TObjectStorageReader& AReader, TObjectStorageWriter& AWriter, int AVersion);
    void UpgradeSheet(TStream& AStream, TObjectStorageWriter& AWriter, int AVersion);
    void UpgradePage(TStream& AStream, TObjectStorageWriter& AWriter, int AVersion);
    void UpgradeLayer(TStream& AStream, TStream& ATarget, TLayer& ALayer, int AVersion);
    // An image box of versions 5 and 6 kept its picture only as the layer's rendered picture: a new
    // picture of the store, a copy of it, becomes the box's own, written with the next save.
    void ConvertImageBox(TImageBox& ABox);
    int ConvertCoverType(int AProductID, int ACoverType);
    int ConvertStyleID(int AProductID, int AStyleID);
    void CheckLayer(TLayer& ALayer, TSheet& ASheet, bool ABleed);

    int FOrderQuantity = 0;
    // What album records of versions 5 and 6 hold for the sheets and pages of version 5.
    int FBleedLeft = 0;
    int FBleedTop = 0;
    int FBleedRight = 0;
    int FBleedBottom = 0;
    int FPageNumberStyle = 0;

    std::unique_ptr<TErrorList> FErrorList;
    TAlbum* FAlbum = nullptr;
    bool FSaveAsTemplate = false;
};

}  // namespace brv
