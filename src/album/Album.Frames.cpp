/*
 * Keeps a picture as an encoded stream, normally held in an object storage, and decodes it into a
 * cached bitmap on demand. Getters load the frame's stored fields first, and setters mark the
 * frame as changed only when a value differs. Both stream setters end in ReplaceStream, which
 * drops the old stream and bitmap and derives type and size from the new data.
 */
#include "album/Album.Frames.h"

#include "album/Album.Layers.ImageBox.h"
#include "core/ObjectStorage.Types.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEExif.h"
#include "platform/imagepack/IEIO.h"

namespace brv::AlbumFrames {

TFrame::TFrame(TObjectStorage* AOwner) : Owner(AOwner), FBitmap(std::make_unique<TIEBitmap>()) {}

// A stream that belongs to the storage stays there: the storage frees its objects itself.
TFrame::~TFrame() = default;

// A frame without an owner, or one its owner does not hold, skips the load and works on its fields
// as they are in memory.
void TFrame::LoadResources() {
    if (Owner != nullptr && Owner->ObjectExists(this)) {
        Owner->LoadResources(this);
    }
}

void TFrame::Invalidate() {
    if (Owner != nullptr && Owner->ObjectExists(this)) {
        Owner->Invalidate(this);
    }
}

QString TFrame::FileName() {
    LoadResources();
    return FFileName;
}

void TFrame::SetFileName(const QString& AValue) {
    // Comparing through the getter loads the stored fields before one of them is replaced.
    if (FileName() != AValue) {
        FFileName = AValue;
        Invalidate();
    }
}

int32_t TFrame::FileType() {
    LoadResources();
    return FFileType;
}

void TFrame::SetFileType(int32_t AValue) {
    if (FileType() != AValue) {
        FFileType = AValue;
        Invalidate();
    }
}

int TFrame::Width() {
    LoadResources();
    return FWidth;
}

void TFrame::SetWidth(int AValue) {
    if (Width() != AValue) {
        FWidth = AValue;
        Invalidate();
    }
}

int TFrame::Height() {
    LoadResources();
    return FHeight;
}

void TFrame::SetHeight(int AValue) {
    if (Height() != AValue) {
        FHeight = AValue;
        Invalidate();
    }
}

TStoredMemoryStream* TFrame::Stream() {
    LoadResources();
    if (FStream != nullptr && Owner != nullptr && Owner->ObjectExists(FStream)) {
        Owner->LoadResources(FStream);
    }
    return FStream;
}

void TFrame::SetStream(TStoredMemoryStream* AValue) {
    ReplaceStream(AValue, nullptr);
}

void TFrame::SetStream(std::unique_ptr<TStoredMemoryStream> AValue) {
    // The raw pointer is taken before the move. With an owner the storage now holds the stream and
    // AValue is null, so FOwnedStream stays empty; without one the frame itself keeps the stream
    // alive.
    TStoredMemoryStream* stream = AValue.get();
    if (Owner != nullptr && stream != nullptr) {
        Owner->AddObject(std::move(AValue));
    }
    ReplaceStream(stream, std::move(AValue));
}

void TFrame::ReplaceStream(TStoredMemoryStream* AValue, std::unique_ptr<TStoredMemoryStream> AOwned) {
    // Setting the current stream again must stop here, or the code below would delete the very
    // stream it then stores.
    if (AValue == FStream) {
        return;
    }
    if (FStream != nullptr) {
        if (Owner != nullptr && Owner->ObjectExists(FStream)) {
            Owner->DeleteObject(FStream);  // the returned object is freed here
        }
        FOwnedStream.reset();
    }
    FStream = AValue;
    FOwnedStream = std::move(AOwned);
    FBitmap.reset();

    // Type and size stay 0 when there is no stream or its header cannot be read.
    int32_t fileType = 0;
    int width = 0;
    int height = 0;
    if (FStream != nullptr) {
        if (Owner != nullptr && Owner->ObjectExists(FStream)) {
            Owner->LoadResources(FStream);
        }
        TImageEnIO io;
        FStream->Seek(0, TSeekOrigin::soBeginning);
        if (io.ParamsFromStream(*FStream)) {
            fileType = io.Params().FileType;
            width = io.Params().Width;
            height = io.Params().Height;
        }
    }
    SetFileType(fileType);
    SetWidth(width);
    SetHeight(height);
    // Needed even after the setters: replacing one 3000 x 2000 JPEG by another changes none of the
    // three values, yet the frame now refers to a different stream.
    Invalidate();
    if (FStream != nullptr && Owner != nullptr && Owner->ObjectExists(FStream)) {
        Owner->Invalidate(FStream);
    }
}

std::unique_ptr<TIEBitmap> TFrame::Decode(TStream& AStream) {
    auto bitmap = std::make_unique<TIEBitmap>();
    AStream.Seek(0, TSeekOrigin::soBeginning);
    int32_t format = 0;
    if (!LoadLayerImageFromStream(*bitmap, AStream, format)) {
        return nullptr;
    }
    return bitmap;
}

TIEBitmap* TFrame::Bitmap() {
    LoadResources();
    // An empty bitmap, such as the one the constructor makes, counts as not decoded yet.
    if (FBitmap && !FBitmap->IsEmpty()) {
        return FBitmap.get();
    }
    TStoredMemoryStream* stream = Stream();
    if (stream == nullptr) {
        FBitmap.reset();
        return nullptr;
    }
    // A decoder exception ends as a null result, like unreadable data; nothing is cached then, so
    // the next call tries again.
    try {
        FBitmap = Decode(*stream);
    } catch (...) {
        FBitmap.reset();
    }
    // Once decoding has been tried, the storage may release the encoded bytes; Stream() asks for
    // them again when needed.
    if (Owner != nullptr && Owner->ObjectExists(stream)) {
        Owner->FreeResources(stream);
    }
    return FBitmap.get();
}

void TFrame::WriteFields(TStream& AStream) {
    TObjectStorageWriter writer(AStream);
    writer.WriteString(FFileName);
    writer.WriteInteger(FFileType);
    // Number 0 stands for no stream, and is also written when the frame has no owner.
    writer.WriteInteger(FStream != nullptr && Owner != nullptr ? Owner->GetObjectNumber(FStream) : 0);
    writer.WriteInteger(FWidth);
    writer.WriteInteger(FHeight);
}

// Reads in the order WriteFields writes. SetStream may replace the type just read with the one
// found in the stream, while width and height, read afterwards, override the derived size.
void TFrame::ReadFields(TStream& AStream, int AStreamClassID) {
    TObjectStorageReader reader(AStream);
    SetFileName(reader.ReadString());
    SetFileType(reader.ReadInteger());
    const int streamNumber = reader.ReadInteger();
    TStoredObject* stream = Owner != nullptr ? Owner->GetObjectRef(streamNumber, AStreamClassID) : nullptr;
    SetStream(dynamic_cast<TStoredMemoryStream*>(stream));
    SetWidth(reader.ReadInteger());
    SetHeight(reader.ReadInteger());
    Bitmap();
}

}  // namespace brv::AlbumFrames
