/*
 * Holds encoded pictures as in-memory copies of their bytes, made by CopyStreamBytes. Loading a
 * TBitmapStream drops the earlier content, finds the format from the source and copies the bytes;
 * Bitmap decodes them later and keeps the result. TLFrameBoxMask instead transforms its copy while
 * loading, so its rotation and mirrors have to be set before the load, and a copied mask is not
 * transformed again. Callers share the held stream's position, which Stream and Bitmap rewind
 * before use.
 */
#include "catalog/Layout.Types.h"

#include "catalog/UserFileTypes.mask.Types.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"

namespace brv {

namespace {

bool IsEmptyStream(const std::unique_ptr<TMemoryStream>& AStream) {
    return !AStream || AStream->Size() == 0;
}

std::unique_ptr<TMemoryStream> CopyOf(TMemoryStream* ASource) {
    if (ASource == nullptr) {
        return nullptr;
    }
    return CopyStreamBytes(*ASource, 0);
}

}  // namespace

std::unique_ptr<TMemoryStream> CopyStreamBytes(TStream& AStream, int64_t ACount) {
    // A count of 0 ignores the current position: a 500-byte stream standing at 200 is copied
    // whole, while a count of 100 copies bytes 200 to 299.
    if (ACount == 0) {
        AStream.SetPosition(0);
        ACount = AStream.Size();
    }
    CheckStreamRemaining(AStream, ACount);
    auto copy = std::make_unique<TMemoryStream>();
    if (ACount > 0) {
        copy->CopyFrom(AStream, ACount);
    }
    copy->SetPosition(0);
    return copy;
}

// ---- TBitmapStream ----

TBitmapStream::TBitmapStream() = default;

TBitmapStream::TBitmapStream(const QString& AFileName) {
    LoadFromFile(AFileName);
}

TBitmapStream::~TBitmapStream() = default;

bool TBitmapStream::Empty() const {
    return IsEmptyStream(FStream);
}

void TBitmapStream::LoadFromFile(const QString& AFileName) {
    // Clearing before the open means that a missing file leaves the object empty instead of
    // holding the previous picture.
    Clear();
    TFileStream file(AFileName, fmOpenRead | fmShareDenyWrite);
    FFileName = AFileName;
    FFileType = FindStreamFormat(file);
    FStream = CopyStreamBytes(file, 0);
}

void TBitmapStream::LoadFromStream(TStream& AStream, int64_t ACount) {
    Clear();
    FFileType = FindStreamFormat(AStream);
    FStream = CopyStreamBytes(AStream, ACount);
}

void TBitmapStream::Assign(const TBitmapStream& ASource) {
    if (&ASource == this) {
        return;
    }
    // Done before the test so that an empty source empties this object too; the source's file name
    // is not taken over.
    Clear();
    if (ASource.FStream) {
        // The file type is found at the source's position, which a decode or a reader may have moved.
        ASource.FStream->SetPosition(0);
        LoadFromStream(*ASource.FStream, 0);
    }
}

void TBitmapStream::Clear() {
    FFileName.clear();
    FFileType = 0;
    FStream.reset();
    FBitmap.reset();
}

TMemoryStream* TBitmapStream::Stream() {
    if (FStream) {
        FStream->SetPosition(0);
    }
    return FStream.get();
}

void TBitmapStream::SetStream(std::unique_ptr<TMemoryStream> AValue) {
    if (AValue.get() != FStream.get()) {
        FStream = std::move(AValue);
    }
}

TIEBitmap* TBitmapStream::Bitmap() {
    if (Empty()) {
        FBitmap.reset();
        return nullptr;
    }
    if (!FBitmap) {
        auto bitmap = std::make_unique<TIEBitmap>();
        TImageEnIO io(bitmap.get());
        io.NativePixelFormat = true;
        FStream->SetPosition(0);
        if (!io.LoadFromStream(*FStream)) {
            throw EIEImageError(io.LastError());
        }
        // Kept only after a successful decode, so a failure leaves no half-filled bitmap behind
        // and the next call tries again.
        FBitmap = std::move(bitmap);
    }
    return FBitmap.get();
}

void TBitmapStream::SetBitmap(std::unique_ptr<TIEBitmap> AValue) {
    if (AValue.get() != FBitmap.get()) {
        FBitmap = std::move(AValue);
    }
}

// ---- TLFrameBoxMask ----

TLFrameBoxMask::TLFrameBoxMask() = default;
TLFrameBoxMask::~TLFrameBoxMask() = default;

bool TLFrameBoxMask::Empty() const {
    return IsEmptyStream(FStream);
}

void TLFrameBoxMask::LoadFromFile(const QString& AFileName) {
    TFileStream file(AFileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file, 0);
    // Set last, so a load that raises keeps the former name.
    FFileName = AFileName;
}

void TLFrameBoxMask::LoadFromStream(TStream& AStream, int64_t ACount) {
    const int64_t start = AStream.Position();
    // Zero means the rest of the source here, not the whole of it as in CopyStreamBytes, so the
    // count is worked out first: a 150-byte stream standing at 100 gives 50.
    if (ACount == 0) {
        ACount = AStream.Size() - start;
    }
    CheckStreamRemaining(AStream, ACount);
    FFileType = FindStreamFormat(AStream);
    FStream = CopyStreamBytes(AStream, ACount);
    try {
        TransformImageStream(FStream, FRotation, FHMirror, FVMirror);
    } catch (...) {
        AStream.SetPosition(start + ACount);
        throw;
    }
}

void TLFrameBoxMask::Assign(const TLFrameBoxMask& ASource) {
    if (&ASource == this) {
        return;
    }
    FFileName = ASource.FFileName;
    FFileType = ASource.FFileType;
    FStream = CopyOf(ASource.FStream.get());
    FRotation = ASource.FRotation;
    FHMirror = ASource.FHMirror;
    FVMirror = ASource.FVMirror;
}

// Rotation and mirrors go back to none as well, so they must be set again before the next load.
void TLFrameBoxMask::Clear() {
    FFileName.clear();
    FFileType = 0;
    FStream.reset();
    FRotation = 0;
    FHMirror = false;
    FVMirror = false;
}

TMemoryStream* TLFrameBoxMask::Stream() {
    if (FStream) {
        FStream->SetPosition(0);
    }
    return FStream.get();
}

void TLFrameBoxMask::SetStream(std::unique_ptr<TMemoryStream> AValue) {
    if (AValue.get() != FStream.get()) {
        FStream = std::move(AValue);
    }
}

}  // namespace brv
