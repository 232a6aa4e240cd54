/*
 * Turns mask data into a decoration picture, a grey shape or both, along with the rectangles that
 * place them, and copies and stores the result. With a storage, LoadFromStream only files the
 * encoded bytes, and the next getter brings them back through ReadRecord and Read; without one it
 * calls Read at once. Read unpacks a container or a plain picture and then brings the images to
 * their final pixel formats. LoadFromStream and WriteRecord must both produce the layout that
 * ReadRecord parses.
 */
#include "album/Album.Layers.FrameBox.FrameBoxMask.h"

#include "album/Album.Layers.ImageBox.h"
#include "catalog/Layout.Types.h"
#include "catalog/UserFileTypes.mask.Types.h"
#include "core/ObjectStorage.Types.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIOParams.h"

namespace brv {

namespace {

// Gives the mask pictures of its own, since the source may belong to a short-lived container or
// another mask. Nil stays nil, which is how an absent image is marked.
std::unique_ptr<TIEBitmap> CopyOf(const TIEBitmap* ASource) {
    if (ASource == nullptr) {
        return nullptr;
    }
    auto copy = std::make_unique<TLayerImage>();
    copy->Assign(*ASource);
    return copy;
}

}  // namespace

TFrameBoxMask::~TFrameBoxMask() = default;

// Each getter loads the mask first. Bitmap and Alpha hand out pointers the mask still owns; a
// later Read or Assign can replace the objects behind them.
#define BRV_MASK_GETTER(Type, Name, Field) \
    Type TFrameBoxMask::Name() {           \
        LoadResources();                   \
        return Field;                      \
    }
BRV_MASK_GETTER(QString, Name, FName)
BRV_MASK_GETTER(int, FileType, FFileType)
BRV_MASK_GETTER(int, Width, FWidth)
BRV_MASK_GETTER(int, Height, FHeight)
BRV_MASK_GETTER(int, ImageCount, FImageCount)
BRV_MASK_GETTER(int, Flags, FFlags)
BRV_MASK_GETTER(TRect, FrameRect, FFrameRect)
BRV_MASK_GETTER(TRect, BoundsRect, FBoundsRect)
BRV_MASK_GETTER(TRect, BitmapMargins, FBitmapMargins)
BRV_MASK_GETTER(TIEBitmap*, Bitmap, FBitmap.get())
BRV_MASK_GETTER(TIEBitmap*, Alpha, FAlpha.get())
#undef BRV_MASK_GETTER

void TFrameBoxMask::SetName(const QString& AValue) {
    if (ChangeField(FName, AValue)) {
        Invalidate();
    }
}

void TFrameBoxMask::SetFileType(int AValue) {
    if (ChangeField(FFileType, AValue)) {
        Invalidate();
    }
}

bool TFrameBoxMask::LoadFromFile(const QString& AFileName) {
    // The name is set first because LoadFromStream writes it into the stored release.
    SetName(AFileName);
    TFileStream stream(AFileName, fmOpenRead | fmShareDenyWrite);
    return LoadFromStream(stream);
}

bool TFrameBoxMask::LoadFromStream(TStream& AStream) {
    LoadResources();
    AStream.SetPosition(0);
    // The container test comes first; other data gets the code the image pack finds. Both look
    // into the stream, so the position is set back afterwards.
    FFileType = TLayerMask::TryStream(AStream) ? 10003 : FindStreamFormat(AStream);
    AStream.SetPosition(0);
    if (FStorage == nullptr) {
        Read(AStream);
        Invalidate();
        return true;
    }
    TMemoryStream data;
    TObjectStorageWriter writer(data);
    writer.WriteString(FName);
    writer.WriteInteger(FFileType);
    writer.WriteInteger(static_cast<int32_t>(AStream.Size()));
    if (AStream.Size() > 0) {
        data.CopyFrom(AStream, AStream.Size());
    }
    // The bytes are stored undecoded, so True means here that they were filed; a picture that
    // cannot be decoded shows up on the next load.
    FStorage->AddObjectRelease(this, data, kRecordVersion);
    // The next access reads the mask back from this release.
    FStorage->FreeResources(this);
    return true;
}

void TFrameBoxMask::ReadPlainPicture(TStream& AStream) {
    // Drops the shape of an earlier mask. FBitmap may be nil at this point, because Read moves a
    // picture without transparency into FAlpha.
    FAlpha.reset();
    if (!FBitmap) {
        FBitmap = std::make_unique<TLayerImage>();
    }
    int32_t format = 0;
    if (!LoadLayerImageFromStream(*FBitmap, AStream, format)) {
        throw EReadError(QStringLiteral("Error reading image"));
    }
    if (FFileType == 0) {
        FFileType = format;
    }
    FWidth = FBitmap->Width();
    FHeight = FBitmap->Height();
    FFlags = 0;
    // A plain picture has no window of its own, so one of 800 by 600 gets (0, 0, 800, 600) as both
    // frame and bounds.
    FFrameRect = TRect(0, 0, FWidth, FHeight);
    FBoundsRect = FFrameRect;
    FBitmapMargins = TRect();
    FImageCount = 1;
}

void TFrameBoxMask::Read(TStream& AStream) {
    LoadResources();
    const int64_t start = AStream.Position();
    // A type that is already set, as by LoadFromStream or ReadRecord, is used without looking at
    // the data.
    if (FFileType == 0) {
        FFileType = TLayerMask::TryStream(AStream) ? 10003 : FindStreamFormat(AStream);
        AStream.SetPosition(start);
    }
    if (FFileType == 10003) {
        TLayerMask container;
        container.Read(AStream);
        FWidth = container.Width();
        FHeight = container.Height();
        FFlags = container.Flags();
        FFrameRect = container.FrameRect();
        FBoundsRect = container.BoundsRect();
        FBitmapMargins = container.BitmapMargins();
        FImageCount = container.ImageCount();
        FBitmap = CopyOf(container.Bitmap());
        FAlpha = CopyOf(container.Alpha());
    } else {
        ReadPlainPicture(AStream);
    }
    // A picture without any transparency is a pure shape.
    if (FBitmap && !FAlpha && !FBitmap->HasAlphaChannel()) {
        // The move leaves FBitmap nil, which gives the shape-only form.
        FAlpha = std::move(FBitmap);
    } else if (FBitmap) {
        FBitmap->SetPixelFormat(ie24RGB);
    }
    // Comes after the move so that a picture just turned into a shape is also made 8-bit grey.
    if (FAlpha) {
        FAlpha->RemoveAlphaChannel();
        FAlpha->SetPixelFormat(ie8g);
    }
}

void TFrameBoxMask::Assign(TFrameBoxMask& ASource) {
    LoadResources();
    FName = ASource.Name();
    FFileType = ASource.FileType();
    FWidth = ASource.Width();
    FHeight = ASource.Height();
    FImageCount = ASource.ImageCount();
    FFlags = ASource.Flags();
    FFrameRect = ASource.FrameRect();
    FBoundsRect = ASource.BoundsRect();
    FBitmap = CopyOf(ASource.Bitmap());
    FAlpha = CopyOf(ASource.Alpha());
    Rotation = ASource.Rotation;
    HMirror = ASource.HMirror;
    VMirror = ASource.VMirror;
    Invalidate();
    TObjectStorage* sourceStore = ASource.Storage();
    // Without a storage on both sides, or a stored source, the fields copied above are the whole
    // result.
    if (FStorage == nullptr || sourceStore == nullptr || !sourceStore->ObjectExists(&ASource)) {
        return;
    }
    if (sourceStore == FStorage) {
        FStorage->AssignObjectRelease(&ASource, this);
    } else {
        TMemoryStream data;
        int version = 0;
        // Between two storages the release travels as raw bytes with its own version number, so
        // nothing is encoded again.
        sourceStore->GetObjectRelease(&ASource, data, version);
        FStorage->AddObjectRelease(this, data, version);
    }
}

void TFrameBoxMask::Assign(TLFrameBoxMask& ASource) {
    LoadResources();
    FName = ASource.FileName();
    Rotation = ASource.Rotation();
    HMirror = ASource.HMirror();
    VMirror = ASource.VMirror();
    Invalidate();
    if (TMemoryStream* stream = ASource.Stream()) {
        LoadFromStream(*stream);
    }
}

void TFrameBoxMask::FreeResources() {
    // Only the pixels go; the bitmap objects stay, so a nil pointer still means that the image is
    // absent.
    if (FBitmap) {
        FBitmap->FreeImage();
    }
    if (FAlpha) {
        FAlpha->FreeImage();
    }
}

void TFrameBoxMask::WriteRecord(TStream& AStream) {
    LoadResources();
    TLayerMask container;
    container.SetWidth(FWidth);
    container.SetHeight(FHeight);
    container.SetFlags(FFlags);
    container.SetFrameRect(FFrameRect);
    container.SetBoundsRect(FBoundsRect);
    container.SetBitmapMargins(FBitmapMargins);
    container.SetImageCount(FImageCount);
    container.SetBitmap(FBitmap.get());
    container.SetAlpha(FAlpha.get());
    // The container is written to memory first because its byte count has to precede it in the
    // record.
    TMemoryStream data;
    container.Write(data);
    TObjectStorageWriter writer(AStream);
    writer.WriteString(FName);
    // The type is fixed and not FFileType: a mask loaded from a plain picture is also written as a
    // container here.
    writer.WriteInteger(10003);
    writer.WriteInteger(static_cast<int32_t>(data.Size()));
    data.SetPosition(0);
    if (data.Size() > 0) {
        AStream.CopyFrom(data, data.Size());
    }
}

void TFrameBoxMask::ReadRecord(TStream& AStream, int AVersion) {
    if (AVersion != kRecordVersion) {
        throw Exception(QStringLiteral("ObjectVersion %1 Invalid").arg(AVersion));
    }
    TObjectStorageReader reader(AStream);
    FName = reader.ReadString();
    FFileType = reader.ReadInteger();
    const int32_t size = reader.ReadInteger();
    // The count comes from the record, so it is checked against the remaining bytes before
    // anything is copied.
    CheckStreamRemaining(AStream, size);
    TMemoryStream data;
    if (size > 0) {
        data.CopyFrom(AStream, size);
    }
    // Read decodes to the end of its stream, so it gets a separate one that holds just this mask's
    // bytes.
    data.SetPosition(0);
    Read(data);
}

}  // namespace brv
