/*
 * Maps the objects of an album (sheets, pages, layers, pictures, masks) to numbered, versioned
 * records in one file and back, on top of the general object store. A table of layer kinds, which
 * can be extended at run time, supplies what differs per kind: how to create it, its record
 * version, its extra record part and its check. Class IDs choose the object to create; the
 * object's dynamic type then chooses the reader or writer, and older layouts go to a separate
 * legacy reader. Opening a file checks its header before the current content is dropped. Template
 * export, error checks and thumbnail refresh work on the same catalogue.
 */
#include "album/Album.Storage.h"

#include <QFile>
#include <QFileInfo>
#include "album/Album.Layers.FrameBox.FrameBoxMask.h"
#include "album/Album.Layers.Internal.h"
#include "core/ObjectStorage.Bitmap.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEFileFormats.h"

#include <cstring>

namespace brv {

// The first eight bytes of the file. LoadFromFile compares exactly these before it trusts the
// version number that follows them.
const TObjectStorage::TSignature TCustomAlbumStorage::kSignature = {'Q', 'Z', '#', '3', 'a', 'Z', '1', '0'};

namespace {

// Takes a callable instead of a finished string, so that the text is only formatted when it is
// going to be logged.
template <class F>
void Trace(F&& AText) {
    if (DebugLevel.load() <= 0) {
        WriteLog(AText(), 0);
    }
}

// Being a local static, the table is filled on the first call, so code that registers a kind
// during static initialisation elsewhere still finds the built-in kinds in place.
std::vector<TAlbumLayerKind>& KindTable() {
    static std::vector<TAlbumLayerKind> table = BuiltInAlbumLayerKinds();
    return table;
}

// Sets the owner before the object is handed out as its base type. It suits classes with a default
// constructor; those that take the owner in their constructor, or get none, are made directly in
// CreateObject.
template <class T>
std::unique_ptr<TStoredObject> Owned(TObjectStorage* AOwner) {
    auto object = std::make_unique<T>();
    object->SetOwner(AOwner);
    return object;
}

}  // namespace

const std::vector<TAlbumLayerKind>& AlbumLayerKinds() {
    return KindTable();
}

// Class IDs stay unique in the table: a kind with a known ID overwrites its entry in place and
// keeps its position, a new one is appended. Appending can move the vector's storage, so pointers
// returned earlier by FindAlbumLayerKind must not be kept across a registration.
void RegisterAlbumLayerKind(const TAlbumLayerKind& AKind) {
    for (TAlbumLayerKind& kind : KindTable()) {
        if (kind.ClassID == AKind.ClassID) {
            kind = AKind;
            return;
        }
    }
    KindTable().push_back(AKind);
}

const TAlbumLayerKind* FindAlbumLayerKind(int AClassID) {
    for (const TAlbumLayerKind& kind : KindTable()) {
        if (kind.ClassID == AClassID) {
            return &kind;
        }
    }
    return nullptr;
}

// The table is searched in order and the first kind whose Is accepts the layer wins. If two kinds
// accept the same object, the narrower one has to stand earlier. The result is null for a layer of
// no registered kind, and callers here test for that.
const TAlbumLayerKind* FindAlbumLayerKind(TLayer* ALayer) {
    for (const TAlbumLayerKind& kind : KindTable()) {
        if (kind.Is(ALayer)) {
            return &kind;
        }
    }
    return nullptr;
}

TCustomAlbumStorage::TCustomAlbumStorage()
    : TObjectStorage(kSignature), FErrorList(std::make_unique<TErrorList>()) {}

TCustomAlbumStorage::TCustomAlbumStorage(const QString& AFileName) : TCustomAlbumStorage() {
    OpenOrCreate(AFileName);
}

// The file goes first, so that the objects freed afterwards only leave the catalogue.
TCustomAlbumStorage::~TCustomAlbumStorage() {
    CloseFile();
    FAlbum = nullptr;
}

// Gives the ID under which an object is catalogued, and so must agree with what CreateObject
// builds for that ID. A TLayerImage is reported as cidBitmap, although CreateObject also makes one
// for cidLayerImage. A null object fails each cast and ends in the exception with the name "nil".
int TCustomAlbumStorage::GetClassID(TStoredObject* AObject) {
    if (dynamic_cast<TAlbum*>(AObject) != nullptr) {
        return cidAlbum;
    }
    if (dynamic_cast<TSheet*>(AObject) != nullptr) {
        return cidSheet;
    }
    if (dynamic_cast<TPage*>(AObject) != nullptr) {
        return cidPage;
    }
    if (auto* layer = dynamic_cast<TLayer*>(AObject)) {
        // A layer of no registered kind gets no ID here; it runs on through the remaining tests
        // towards the exception.
        if (const TAlbumLayerKind* kind = FindAlbumLayerKind(layer)) {
            return kind->ClassID;
        }
    }
    if (dynamic_cast<TSheetList*>(AObject) != nullptr) {
        return cidSheetList;
    }
    if (dynamic_cast<TPageList*>(AObject) != nullptr) {
        return cidPageList;
    }
    if (dynamic_cast<TLayerList*>(AObject) != nullptr) {
        return cidLayerList;
    }
    if (dynamic_cast<TLayerImage*>(AObject) != nullptr) {
        return cidBitmap;
    }
    if (dynamic_cast<TFrameBoxMask*>(AObject) != nullptr) {
        return cidFrameBoxMask;
    }
    if (dynamic_cast<AlbumFrames::TFrame*>(AObject) != nullptr) {
        return cidFrame;
    }
    if (dynamic_cast<TLayerShadow*>(AObject) != nullptr) {
        return cidLayerShadow;
    }
    if (dynamic_cast<TStoredMemoryStream*>(AObject) != nullptr) {
        return cidFrameStream;
    }
    throw Exception(QStringLiteral("Invalid class %1 at GetClassID")
                        .arg(AObject ? AObject->ClassName() : QStringLiteral("nil")));
}

// Builds an empty object for a stored class ID; its content comes later through ReadObject. An ID
// that is neither listed nor registered gives null, not an exception.
std::unique_ptr<TStoredObject> TCustomAlbumStorage::CreateObject(int AClassID) {
    switch (AClassID) {
        case cidAlbum:
            return Owned<TAlbum>(this);
        case cidSheet:
            return Owned<TSheet>(this);
        case cidPage:
            return Owned<TPage>(this);
        case cidSheetList:
            return Owned<TSheetList>(this);
        case cidPageList:
            return Owned<TPageList>(this);
        case cidLayerList:
            return Owned<TLayerList>(this);
        case cidBitmap:
        case cidLayerImage:
            return std::make_unique<TLayerImage>();
        case cidFrame:
            return std::make_unique<AlbumFrames::TFrame>(this);
        case cidLayerShadow:
            return Owned<TLayerShadow>(this);
        case cidFrameBoxMask:
            return Owned<TFrameBoxMask>(this);
        case cidFrameStream:
            return std::make_unique<TStoredMemoryStream>();
        default:
            break;
    }
    // Registered kinds are asked last, so a kind registered under one of the IDs above would not
    // be created through its table entry.
    if (const TAlbumLayerKind* kind = FindAlbumLayerKind(AClassID)) {
        std::unique_ptr<TLayer> layer = kind->Create();
        layer->SetOwner(this);
        return layer;
    }
    return nullptr;
}

// A record stored as a plain bitmap may also be requested as a layer image or a frame box mask.
// The rule runs one way; the reverse direction is left to the base class.
bool TCustomAlbumStorage::CanConvertClassID(int SrcClassID, int DstClassID) {
    if (SrcClassID == cidBitmap && (DstClassID == cidLayerImage || DstClassID == cidFrameBoxMask)) {
        return true;
    }
    return TObjectStorage::CanConvertClassID(SrcClassID, DstClassID);
}

// AVersion is an output: it receives the version stored with the record, which ReadObject later
// gets back to choose a reader. Whoever changes a layout here has to raise that version and keep
// CurrentLayout in step, or the new records go to the legacy reader.
void TCustomAlbumStorage::WriteObject(TStream& AStream, TStoredObject* AObject, int& AVersion) {
    if (auto* album = dynamic_cast<TAlbum*>(AObject)) {
        AVersion = TAlbum::kRecordVersion;
        album->WriteRecord(AStream, FSaveAsTemplate);
    } else if (auto* sheet = dynamic_cast<TSheet*>(AObject)) {
        AVersion = TSheet::kRecordVersion;
        sheet->WriteRecord(AStream);
    } else if (auto* layer = dynamic_cast<TLayer*>(AObject)) {
        const TAlbumLayerKind* kind = FindAlbumLayerKind(layer);
        // CurrentLayout accepts just kLayerRecordVersion and kCalendarRecordVersion for layers. A
        // kind registered with some other RecordVersion would be written without complaint but
        // read back by ReadLegacyObject.
        AVersion = kind != nullptr ? kind->RecordVersion : kLayerRecordVersion;
        WriteTLayer(AStream, *layer);
    } else if (auto* shadow = dynamic_cast<TLayerShadow*>(AObject)) {
        AVersion = TLayerShadow::kRecordVersion;
        shadow->WriteRecord(AStream);
    } else if (auto* page = dynamic_cast<TPage*>(AObject)) {
        AVersion = TPage::kRecordVersion;
        page->WriteRecord(AStream);
    } else if (auto* sheets = dynamic_cast<TSheetList*>(AObject)) {
        AVersion = 0;
        sheets->WriteRecord(AStream);
    } else if (auto* pages = dynamic_cast<TPageList*>(AObject)) {
        AVersion = 0;
        pages->WriteRecord(AStream);
    } else if (auto* layers = dynamic_cast<TLayerList*>(AObject)) {
        AVersion = 0;
        layers->WriteRecord(AStream);
    } else if (auto* image = dynamic_cast<TLayerImage*>(AObject)) {
        AVersion = 0;
        WriteTIEBitmap(AStream, image, ftDetect);
    } else if (auto* frame = dynamic_cast<AlbumFrames::TFrame*>(AObject)) {
        AVersion = 0;
        frame->WriteFields(AStream);
    } else if (auto* mask = dynamic_cast<TFrameBoxMask*>(AObject)) {
        AVersion = TFrameBoxMask::kRecordVersion;
        mask->WriteRecord(AStream);
    } else {
        TObjectStorage::WriteObject(AStream, AObject, AVersion);
    }
}

// Writes the part common to all layers and then the part of the kind. ReadTLayer takes them in the
// same order, so neither half can be changed alone.
void TCustomAlbumStorage::WriteTLayer(TStream& AStream, TLayer& ALayer) {
    // A modified layer is updated first, so that the picture stored with it matches its current
    // state.
    if (ALayer.Modified()) {
        ALayer.Update();
    }
    const TAlbumLayerKind* kind = FindAlbumLayerKind(&ALayer);
    // Templates keep no rendered pictures, except of the kinds that keep theirs (product masks).
    const bool emptyBitmap = FSaveAsTemplate && !(kind != nullptr && kind->KeepBitmapInTemplate);
    ALayer.WriteRecord(AStream, kind != nullptr && !emptyBitmap ? kind->BitmapFileType : 0, emptyBitmap);
    if (ALayer.Modified()) {
        WriteLog(QStringLiteral("TAlbumStorage.WriteTLayer() Modified=True"), 0);
    }
    if (kind != nullptr && kind->WritePart != nullptr) {
        kind->WritePart(*this, AStream, ALayer);
    }
}

void TCustomAlbumStorage::ReadTLayer(TStream& AStream, TLayer& ALayer, int AVersion) {
    const TAlbumLayerKind* kind = FindAlbumLayerKind(&ALayer);
    // The common part is read with the fixed layer version because calendar records share it and
    // differ only in their own part. The real version goes on to ReadPart alone.
    ALayer.ReadRecord(AStream, kLayerRecordVersion);
    if (ALayer.Modified()) {
        // Stored before its picture was brought up to date: it is drawn anew when next used.
        WriteLog(QStringLiteral("TAlbumStorage.ReadTLayer() Modified=True"), 0);
    }
    if (kind != nullptr && kind->ReadPart != nullptr) {
        kind->ReadPart(*this, AStream, ALayer, AVersion);
    }
}

namespace {

// The record versions whose layout the current readers take. Album and sheet records of a later version
// keep the current layout and are read with it.
bool CurrentLayout(TStoredObject* AObject, int AVersion) {
    if (dynamic_cast<TAlbum*>(AObject) != nullptr || dynamic_cast<TSheet*>(AObject) != nullptr) {
        return AVersion >= 14;
    }
    if (dynamic_cast<TLayer*>(AObject) != nullptr) {
        return AVersion == kLayerRecordVersion || AVersion == kCalendarRecordVersion;
    }
    if (dynamic_cast<TLayerShadow*>(AObject) != nullptr) {
        return AVersion == TLayerShadow::kRecordVersion;
    }
    if (dynamic_cast<TPage*>(AObject) != nullptr) {
        return AVersion == TPage::kRecordVersion;
    }
    if (dynamic_cast<TFrameBoxMask*>(AObject) != nullptr) {
        return AVersion == TFrameBoxMask::kRecordVersion;
    }
    // Pictures, frames and the remaining classes are written with version 0, and 5 is taken as the
    // same layout. GetImageStream accepts the same pair.
    return AVersion == 0 || AVersion == 5;
}

}  // namespace

// Chooses the reader from the object's type and the record's version. A failure while reading
// comes out as EProjectDamaged, naming the object, so callers can treat unreadable content as one
// kind of error.
void TCustomAlbumStorage::ReadObject(TStream& AStream, TStoredObject* AObject, int AVersion) {
    Trace([&] {
        return QStringLiteral("ClassName=%1 Size=%2 Version=%3")
            .arg(AObject->ClassName())
            .arg(AStream.Size())
            .arg(AVersion);
    });
    try {
        // The three list types come before the CurrentLayout test because their ReadRecord takes
        // the version itself; no version of a list goes to the legacy reader.
        if (auto* sheets = dynamic_cast<TSheetList*>(AObject)) {
            sheets->ReadRecord(AStream, AVersion);
        } else if (auto* pages = dynamic_cast<TPageList*>(AObject)) {
            pages->ReadRecord(AStream, AVersion);
        } else if (auto* layers = dynamic_cast<TLayerList*>(AObject)) {
            layers->ReadRecord(AStream, AVersion);
        } else if (!CurrentLayout(AObject, AVersion)) {
            ReadLegacyObject(AStream, AObject, AVersion);
        } else if (auto* album = dynamic_cast<TAlbum*>(AObject)) {
            // The current version is passed instead of AVersion. A record of version 14 or later
            // is thus read as the current layout, whatever number it carries.
            album->ReadRecord(AStream, TAlbum::kRecordVersion);
        } else if (auto* sheet = dynamic_cast<TSheet*>(AObject)) {
            sheet->ReadRecord(AStream, TSheet::kRecordVersion);
        } else if (auto* layer = dynamic_cast<TLayer*>(AObject)) {
            ReadTLayer(AStream, *layer, AVersion);
        } else if (auto* shadow = dynamic_cast<TLayerShadow*>(AObject)) {
            shadow->ReadRecord(AStream, AVersion);
        } else if (auto* page = dynamic_cast<TPage*>(AObject)) {
            page->ReadRecord(AStream, AVersion);
        } else if (auto* image = dynamic_cast<TLayerImage*>(AObject)) {
            ReadTIEBitmap(AStream, *image);
        } else if (auto* frame = dynamic_cast<AlbumFrames::TFrame*>(AObject)) {
            frame->ReadFields(AStream, cidFrameStream);
        } else if (auto* mask = dynamic_cast<TFrameBoxMask*>(AObject)) {
            mask->ReadRecord(AStream, AVersion);
        } else {
            TObjectStorage::ReadObject(AStream, AObject, AVersion);
        }
    } catch (const EProjectDamaged&) {
        throw;
    } catch (const Exception& e) {
        // Stays 0 in the message when the object is not in the catalogue.
        int number = 0;
        if (const TObjectStorageItem* item = FCatalog.FindByObjectRef(AObject)) {
            number = item->ObjectNumber;
        }
        throw EProjectDamaged(QStringLiteral("El proyecto está dañado: el objeto %1 (%2, versión %3) no se "
                                             "puede leer: %4")
                                  .arg(number)
                                  .arg(AObject->ClassName())
                                  .arg(AVersion)
                                  .arg(e.Message()));
    }
    // Runs after either reader, legacy or current, once the whole record is in. It stands outside
    // the try block, so an exception from Fix1 is not reported as an unreadable record.
    if (auto* album = dynamic_cast<TAlbum*>(AObject)) {
        album->Fix1();
    } else if (auto* layer = dynamic_cast<TLayer*>(AObject)) {
        layer->Fix1();
    }
}

// True means the content was released and has to be read again before use. Callers rely on this to
// clear the item's Loaded flag, so a new branch must not return true without freeing.
bool TCustomAlbumStorage::FreeObjectData(TStoredObject* AObject) {
    if (auto* sheet = dynamic_cast<TSheet*>(AObject)) {
        sheet->FreeResources();
        return true;
    }
    if (auto* layer = dynamic_cast<TLayer*>(AObject)) {
        layer->FreeResources();
        return true;
    }
    if (auto* image = dynamic_cast<TLayerImage*>(AObject)) {
        image->FreeImage();
        return true;
    }
    if (auto* mask = dynamic_cast<TFrameBoxMask*>(AObject)) {
        mask->FreeResources();
        return true;
    }
    return TObjectStorage::FreeObjectData(AObject);
}

// All checks of the header come before Clear, so a missing file, a foreign signature or an
// unsupported version leaves the open album untouched.
void TCustomAlbumStorage::LoadFromFile(const QString& AFileName, bool AReadOnly) {
    Trace([&] {
        return QStringLiteral("TCustomAlbumStorage.LoadFromFile(AFileName=%1;AReadOnly=%2")
            .arg(AFileName, AReadOnly ? QStringLiteral("True") : QStringLiteral("False"));
    });
    if (!QFileInfo::exists(AFileName)) {
        throw Exception(QStringLiteral("OBJECTSTORAGE_LOADFROMFILE_FILENOTEXISTS"));
    }
    // The header decides before the store opens the file, which may repair what a crash left.
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
    }
    const QByteArray header = file.read(kHeaderSize);
    file.close();
    // An existing file of zero length skips the header checks and goes straight to the base class.
    // A file with some bytes but fewer than kHeaderSize is rejected as the wrong type.
    if (!header.isEmpty()) {
        if (header.size() < kHeaderSize || std::memcmp(header.constData(), kSignature.data(), 8) != 0) {
            WriteLog(QStringLiteral("OBJECTSTORAGE File %1 INVALID FILETYPE").arg(AFileName), 0);
            throw EInvalidFileType(AFileName);
        }
        int32_t version = 0;
        // The version is a 32-bit integer directly after the eight signature bytes. It is copied
        // out because the buffer gives no promise of alignment.
        std::memcpy(&version, header.constData() + 8, 4);
        // Version 4 has to branch off here: CheckFileVersion below would refuse it, as it refuses
        // 1 to 3.
        if (version == 4) {
            ImportOldProject(AFileName, AReadOnly);
            return;
        }
        CheckFileVersion(version);
    }
    Clear();
    TObjectStorage::LoadFromFile(AFileName, AReadOnly);
}

void TCustomAlbumStorage::CheckFileObjects() {
    CheckFileVersion(FFileVersion);
    // The album is the first object of the catalogue with its class, in the order of the file: the first
    // blocks of the objects change places when a commit drops the older ones.
    int albums = 0;
    // Destroyed items are counted too, unlike in Album(). Having no album at all passes here; in a
    // catalogue that is not empty, Album() then throws when it is first called.
    for (const TObjectStorageItem* item : FCatalog) {
        albums += item->ClassID == cidAlbum ? 1 : 0;
    }
    if (albums > 1) {
        throw EProjectDamaged(QStringLiteral("El proyecto está dañado: contiene %1 álbumes").arg(albums));
    }
}

// The header's version, and the highest record version found, which the next commit writes as the
// header's: a file of the oldest flat format (4 and below) is converted before it is opened as a store,
// and a store whose records claim such a version is damaged.
void TCustomAlbumStorage::CheckFileVersion(int AVersion) {
    if (AVersion > kMaxFileVersion) {
        throw Exception(QStringLiteral("FileVersion %1 not supported. Upgrade software.").arg(AVersion));
    }
    if (AVersion >= 1 && AVersion <= 4) {
        throw Exception(QStringLiteral("Version %1 not implemented").arg(AVersion));
    }
}

// The cached album pointer is dropped before the base class clears the catalogue, so Album()
// cannot hand out an object of the previous file.
void TCustomAlbumStorage::Clear() {
    // With FCancelLevel at 2 or more, the errors collected so far survive the clearing.
    if (FCancelLevel <= 1) {
        FErrorList->Clear();
    }
    CloseFile();
    FAlbum = nullptr;
    TObjectStorage::Clear();
}

// Finds the album once and caches it as a plain pointer, which is checked with ObjectExists on
// each call because the object may have gone since. An empty catalogue means a new project, so an
// album is created; a filled one without a usable album is an error.
TAlbum* TCustomAlbumStorage::Album() {
    if (FAlbum != nullptr && ObjectExists(FAlbum)) {
        return FAlbum;
    }
    FAlbum = nullptr;
    if (FCatalog.Count() == 0) {
        FAlbum = TAlbumObject::Create<TAlbum>(this);
        return FAlbum;
    }
    for (TObjectStorageItem* item : FCatalog) {
        if (item->ClassID == cidAlbum && !item->Destroyed) {
            FAlbum = albumrecords::ObjectRefAs<TAlbum>(this, item->ObjectNumber);
            if (FAlbum != nullptr) {
                return FAlbum;
            }
        }
    }
    throw Exception(QStringLiteral("Object TAlbum not exists"));
}

// Gets a layer's name without loading the layer, so listing names stays cheap. An object outside
// the catalogue gives an empty string; a loaded layer answers from memory, where its name may be
// newer than the stored one.
QString TCustomAlbumStorage::GetLayerName(TLayer* ALayer) {
    TObjectStorageItem* item = FCatalog.FindByObjectRef(ALayer);
    if (item == nullptr) {
        return {};
    }
    if (item->Loaded || item->Current == nullptr || !FStream) {
        return ALayer->Name();
    }
    // Only the name field of the stored record is read from the file.
    const TObjectStorageReleaseItem& block = *item->Current;
    int32_t length = 0;
    // The name is the first field of the record: a 4-byte length and then its bytes. The size test
    // comes first so that Size - 4 is not negative. In a block of 20 bytes a length of 16 is the
    // largest accepted, and 17 is reported as damage before any buffer is sized from it.
    if (block.Size < 4 || FStream->ReadAt(block.Position, &length, 4) != 4 || length < 0 ||
        length > block.Size - 4) {
        throw EProjectDamaged(QStringLiteral("El proyecto está dañado: el nombre del objeto %1 no se puede "
                                             "leer")
                                  .arg(item->ObjectNumber));
    }
    // The length is fetched again with the text, because ReadString expects the complete field
    // from its start.
    TMemoryStream field;
    field.SetSize(4 + length);
    if (FStream->ReadAt(block.Position, field.Memory(), 4 + length) != 4 + length) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    field.SetPosition(0);
    return TObjectStorageReader(field).ReadString();
}

// Returns the picture file's own bytes, without the record head and without decoding them. The
// stream belongs to the caller and stands at position 0. Null means another record version, an
// empty picture or a length that does not fit the record.
std::unique_ptr<TMemoryStream> TCustomAlbumStorage::GetImageStream(TLayerImage* ABitmap) {
    TMemoryStream record;
    int version = 0;
    GetObjectRelease(ABitmap, record, version);
    if (version != 0 && version != 5) {
        return nullptr;
    }
    record.SetPosition(0);
    TObjectStorageReader reader(record);
    reader.ReadInteger();  // the file format
    const int32_t length = reader.ReadInteger();
    // With 1000 bytes left after the head, a length of 1000 is accepted and 1001 gives null, so
    // the read below stays inside the record.
    if (length < 1 || length > record.Size() - record.Position()) {
        return nullptr;
    }
    auto result = std::make_unique<TMemoryStream>();
    result->SetSize(length);
    reader.Read(result->Memory(), length);
    result->SetPosition(0);
    return result;
}

namespace {

// The head of a picture file's record: the file's format and its size; the file's bytes follow it.
QByteArray ImageRecordHead(int AFileFormat, int64_t ASize) {
    // The length field holds 32 bits, so a larger size would be cut off by the cast below.
    Assert(ASize <= INT32_MAX, QStringLiteral("ImageRecordHead() Size=%1").arg(ASize));
    TMemoryStream head;
    TObjectStorageWriter writer(head);
    writer.WriteInteger(AFileFormat);
    writer.WriteInteger(static_cast<int32_t>(ASize));
    return QByteArray(static_cast<const char*>(head.Memory()), static_cast<qsizetype>(head.Size()));
}

}  // namespace

// Stores a picture file as it is, in the layout GetImageStream takes apart. The whole stream is
// copied, wherever its position stood on entry. Format 0 asks for detection from the content.
void TCustomAlbumStorage::SetImageStream(TLayerImage* ABitmap, TStream& AStream, int AFileFormat) {
    if (AFileFormat == 0) {
        AStream.SetPosition(0);
        AFileFormat = FindStreamFormat(AStream);
    }
    const int64_t size = AStream.Size();
    const QByteArray head = ImageRecordHead(AFileFormat, size);
    TMemoryStream record;
    record.WriteBuffer(head.constData(), head.size());
    if (size > 0) {
        // Detection may have moved the position, so it is set back before copying.
        AStream.SetPosition(0);
        record.CopyFrom(AStream, size);
    }
    record.SetPosition(0);
    AddObjectRelease(ABitmap, record, 0);
}

void TCustomAlbumStorage::SetImageStream(TLayerImage* ABitmap, const QString& AFileName, int AFileFormat) {
    TFileStreamEx file(AFileName, fmOpenRead);
    SetImageStream(ABitmap, file, AFileFormat);
}

// Stores many picture files in one call, with just the head of each built in memory here. The
// sizes are all checked before anything is added, so one file over INT32_MAX stops the batch with
// nothing stored.
void TCustomAlbumStorage::SetImageFiles(std::vector<TImageFile>& AFiles) {
    std::vector<TFileRelease> releases;
    releases.reserve(AFiles.size());
    for (const TImageFile& image : AFiles) {
        if (image.Size > INT32_MAX) {
            throw EReadError(QStringLiteral("Stream read error"));
        }
        TFileRelease& release = releases.emplace_back();
        release.Object = image.Bitmap;
        release.Prefix = ImageRecordHead(image.FileFormat, image.Size);
        // A file that cannot be read as it is copied leaves a record without a picture, as a damaged file
        // reads.
        release.Instead = ImageRecordHead(image.FileFormat, 0);
        release.Source = image.FileName;
        release.Size = image.Size;
    }
    AddObjectReleasesFromFiles(releases);
    // Read errors are looked at after the whole batch has been added. The exception names the
    // first failed file, while the other files are already stored.
    for (const TFileRelease& release : releases) {
        if (release.Error != 0) {
            throw EReadError(QStringLiteral("Cannot read file \"%1\". %2")
                                 .arg(QFileInfo(release.Source).absoluteFilePath(),
                                      TFileStreamEx::FailureText(release.Error)));
        }
    }
}

// Sets sheet flags for projects of version 4 and below; later ones are left alone. The row is
// chosen by the album's ID, and an ID outside 1 to 4 changes nothing.
void TCustomAlbumStorage::SetSheetFlags(int AVersion) {
    if (AVersion > 4) {
        return;
    }
    TAlbum* album = Album();
    TSheetList* sheets = album->Sheets();
    const int n = sheets != nullptr ? sheets->Count() : 0;
    // Flags of the first, the second, the inner and the last sheet; -1 leaves a sheet as it is.
    struct TRow {
        int First, Second, Inner, Last;
    };
    TRow row{-1, -1, -1, -1};
    switch (album->ID()) {
        case 1:
            row = {1, 0, 7, 0};
            break;
        case 2:
            row = {1, 7, 7, 7};
            break;
        case 3:
            row = {1, 1, 7, 1};
            break;
        case 4:
            row = {1, 0, -1, -1};
            break;
        default:
            return;
    }
    for (int i = 0; i < n; ++i) {
        // The order of the tests settles short albums: with two sheets, the last one takes Second
        // and not Last. Four sheets under ID 1 get 1, 0, 7, 0; three get 1, 0, 0.
        const int flags = i == 0 ? row.First : i == 1 ? row.Second : i == n - 1 ? row.Last : row.Inner;
        if (flags >= 0) {
            sheets->Get(i)->SetFlags(static_cast<TSheetFlags>(flags));
        }
    }
}

// Repairs the page numbering and then the page count, adding an entry to the error list for each
// repair so that the change does not go unnoticed.
void TCustomAlbumStorage::CheckNumberOfPages(int) {
    TAlbum* album = Album();
    if (!album->CheckNumberOfPages()) {
        album->ReNumberPages(0);
        FErrorList->Add(std::make_unique<TErrorItem>(0, 1, 0, QString(), nullptr));
    }
    const int step = album->NumberOfPagesMul();
    const int pages = album->NumberOfPages();
    if (step > 0 && pages % step != 0) {
        // Rounds up to the next multiple: 22 pages in steps of 4 become (5 + 1) * 4 = 24. An exact
        // multiple does not get here, so no surplus step is added.
        album->SetNumberOfPages((pages / step + 1) * step);
        FErrorList->Add(std::make_unique<TErrorItem>(0, 2, 0, QString(), nullptr));
    }
}

namespace {

// Replaces what follows the last dot, or appends when there is no suffix: "book.abc" with ".bak"
// gives "book.bak". The folder stays the same, so the later renames do not cross volumes.
QString WithExtension(const QString& AFileName, const QString& AExtension) {
    const QFileInfo info(AFileName);
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? AFileName + AExtension
                            : AFileName.left(AFileName.size() - suffix.size() - 1) + AExtension;
}

}  // namespace

// Writes a reduced copy of the project to a temporary file and swaps it in at the end, so a
// failure while writing leaves an existing template as it was. FSaveAsTemplate and FFileVersion
// are changed for the duration and must be restored on each way out, because ordinary saves use
// them too.
void TCustomAlbumStorage::SaveTemplate(const QString& AFileName) {
    // Pictures are copied from their stored records below, so pending changes have to be stored
    // first.
    if (FModified) {
        Save(true);
    }
    const int fileVersion = FFileVersion;
    const QString tempName = WithExtension(AFileName, QStringLiteral(".$$$"));
    FSaveAsTemplate = true;
    FFileVersion = 0;
    int written = 0;  // the highest version written, 0 counting as 5
    try {
        TFileStreamEx file(tempName, fmCreate);
        // Written with version 0 for now; the real number is known only after the last record,
        // when the header is written again.
        WriteHeader(file);
        const auto writeItem = [&](TObjectStorageItem* AItem) {
            TStoredObject* object = AItem->ObjectRef.get();
            TMemoryStream record;
            int version = 0;
            auto* layer = dynamic_cast<TLayer*>(object);
            const TAlbumLayerKind* kind = layer != nullptr ? FindAlbumLayerKind(layer) : nullptr;
            if (dynamic_cast<TLayerImage*>(object) != nullptr ||
                dynamic_cast<TFrameBoxMask*>(object) != nullptr ||
                (kind != nullptr && kind->KeepBitmapInTemplate)) {
                // Pictures are copied as stored, not decoded and encoded again.
                GetObjectRelease(object, record, version);
            } else {
                LoadResources(object);
                WriteObject(record, object, version);
                // Unmodified content is released as soon as it is written, which keeps memory low
                // in large albums. A modified object keeps its content, since memory holds the
                // newest state.
                if (!AItem->Modified && FreeObjectData(object)) {
                    AItem->Loaded = false;
                }
            }
            TObjectStorageWriter writer(file);
            writer.WriteInteger(AItem->ObjectNumber);
            writer.WriteInteger(1);
            // Version and class ID share one integer, the version in the upper 16 bits. Version 14
            // with class ID 3 gives 14 * 65536 + 3 = 917507, so class IDs have to stay below
            // 65536.
            writer.WriteInteger(version * 65536 + AItem->ClassID);
            writer.WriteInteger(static_cast<int32_t>(record.Size()));
            writer.Write(record.Memory(), record.Size());
            written = std::max(written, version == 0 ? 5 : version);
        };
        std::vector<TObjectStorageItem*> aside;
        for (int i = 0; i < FCatalog.Count(); ++i) {
            TObjectStorageItem* item = FCatalog.Get(i);
            if (item->Destroyed || item->Current == nullptr || item->Current->ObjectNumber == 0) {
                continue;
            }
            if (!item->ObjectRef) {
                if (item->ClassID == cidBitmap) {
                    aside.push_back(item);  // kept only when a written object refers to it
                    continue;
                }
                GetObjectRef(item->ObjectNumber, 0);
            }
            writeItem(item);
        }
        // By now the other objects have been loaded, which creates the references to the pictures
        // they use. A bitmap still without one is left out of the template.
        for (TObjectStorageItem* item : aside) {
            if (item->ObjectRef) {
                writeItem(item);
            }
        }
        FFileVersion = written;
        WriteHeader(file);
    } catch (...) {
        // The stream was closed when the exception left the try block, so the temporary file can
        // be deleted even on systems that refuse to delete open files.
        FSaveAsTemplate = false;
        FFileVersion = fileVersion;
        QFile::remove(tempName);  // no half-written template stays behind
        throw;
    }
    FSaveAsTemplate = false;
    FFileVersion = fileVersion;
    const QString backup = WithExtension(AFileName, QStringLiteral(".bak"));
    // QFile::rename does not overwrite an existing file, so the old backup has to go before the
    // template can take its name, and the template before the new file can take its place.
    QFile::remove(backup);
    if (QFileInfo::exists(AFileName) && !QFile::rename(AFileName, backup)) {
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(backup));
    }
    if (!QFile::rename(tempName, AFileName)) {
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(AFileName));
    }
}

// Releases content that can be read again from the file. Modified objects are passed over because
// their changes exist only in memory.
void TCustomAlbumStorage::FreeUnchangedResources() {
    for (TObjectStorageItem* item : FCatalog) {
        if (item->Loaded && !item->Modified && item->ObjectRef && FreeObjectData(item->ObjectRef.get())) {
            item->Loaded = false;
        }
    }
}

void TCustomAlbumStorage::CheckLayer(TLayer& ALayer, TSheet& ASheet, bool ABleed) {
    const TAlbumLayerKind* kind = FindAlbumLayerKind(&ALayer);
    if (kind != nullptr && kind->Check != nullptr) {
        kind->Check(*this, ALayer, ASheet, ABleed, *FErrorList);
    }
}

// Rebuilds the error list from nothing by running each layer's check, sheet by sheet. Kinds
// without a check are skipped before loading, so their records are not read.
void TCustomAlbumStorage::RefreshErrorList() {
    Trace([] { return QStringLiteral("TCustomAlbumStorage.RefreshErrorList >>>"); });
    FErrorList->Clear();
    TSheetList* sheets = Album()->Sheets();
    for (int i = 0; sheets != nullptr && i < sheets->Count(); ++i) {
        TSheet* sheet = sheets->Get(i);
        const bool bleed = !sheet->BleedEmpty();
        TLayerList* layers = sheet->Layers();
        for (int k = 0; layers != nullptr && k < layers->Count(); ++k) {
            TLayer* layer = layers->Get(k);
            const TAlbumLayerKind* kind = FindAlbumLayerKind(layer);
            if (kind == nullptr || kind->Check == nullptr) {
                continue;
            }
            // A layer already in memory is checked as it stands, including changes not yet saved.
            if (IsLoaded(layer)) {
                CheckLayer(*layer, *sheet, bleed);
                continue;
            }
            // Read for the check alone: the record's pictures are passed over.
            const bool preview = FPreview;
            FPreview = true;
            try {
                LoadResources(layer);
                CheckLayer(*layer, *sheet, bleed);
            } catch (...) {
                FPreview = preview;
                throw;
            }
            FPreview = preview;
        }
        FreeResources();
    }
    Trace([] { return QStringLiteral("TCustomAlbumStorage.RefreshErrorList <<<"); });
}

// Redraws the sheet's thumbnail only when something it shows is newer than the sheet's own record,
// and tells whether it did. A sheet missing from the catalogue is redrawn in any case.
bool TCustomAlbumStorage::RefreshThumbnail(TSheet* ASheet) {
    const TObjectStorageItem* sheetItem = FCatalog.FindByObjectRef(ASheet);
    const auto releaseOf = [](const TObjectStorageItem* AItem) {
        return AItem != nullptr && AItem->Current != nullptr ? AItem->Current->ReleaseNumber : 0;
    };
    const int sheetRelease = releaseOf(sheetItem);
    // Changed since the sheet's release: modified now, or written in a later release.
    const auto changed = [&](TStoredObject* AObject) {
        const TObjectStorageItem* item = FCatalog.FindByObjectRef(AObject);
        // With the sheet at release 5, a layer written in release 7 asks for a redraw and one from
        // release 5 does not. An object without a stored release counts as 0, so only its Modified
        // flag can ask for one.
        return item != nullptr && (item->Modified || releaseOf(item) > sheetRelease);
    };
    bool refresh = sheetItem == nullptr || sheetItem->Modified;
    TLayerList* layers = ASheet->Layers();
    refresh = refresh || (layers != nullptr && changed(layers));
    // Stops at the first changed layer, since one is enough to decide.
    for (int i = 0; !refresh && layers != nullptr && i < layers->Count(); ++i) {
        TLayer* layer = layers->Get(i);
        refresh = layer != nullptr && changed(layer);
    }
    if (refresh) {
        ASheet->RefreshThumbnail();
    }
    return refresh;
}

}  // namespace brv
