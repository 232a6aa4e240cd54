// TFrame of the project: a picture kept inside a project file as an object of its own (the encoded
// picture file, its name, format and size) with the picture decoded from it on demand. The project file
// reader creates these objects when a file holds them; the program makes no new ones.
//
// Stored form (WriteFields / ReadFields): string FileName, int32 FileType, int32 object number of Stream,
// int32 Width, int32 Height. Reading sets them through the accessors and then decodes Bitmap once.
//
// Storage link: with an object storage as Owner every read accessor first has the storage load this object,
// and every change marks it changed there. The encoded file is then an object of that storage too (which
// owns it); without a storage the frame owns it.
// Threads: one thread at a time, under the storage's rules.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "core/ObjectStorage.h"
#include "platform/imagepack/IEBitmap.h"

namespace brv::AlbumFrames {

class TFrame : public TStoredObject {
public:
    explicit TFrame(TObjectStorage* AOwner);
    ~TFrame() override;
    TFrame(const TFrame&) = delete;
    TFrame& operator=(const TFrame&) = delete;

    // The owning storage, or nil.
    TObjectStorage* Owner = nullptr;

    QString FileName();
    void SetFileName(const QString& AValue);
    // Image-pack format code of the encoded picture.
    int32_t FileType();
    void SetFileType(int32_t AValue);
    int Width();
    void SetWidth(int AValue);
    int Height();
    void SetHeight(int AValue);

    // The encoded picture file, loaded from the storage when needed; nil when there is none.
    TStoredMemoryStream* Stream();
    // AValue must be an object of Owner (the storage keeps owning it), or nil. The old stream is deleted
    // from the storage, the decoded picture dropped, and FileType, Width and Height are taken from the new
    // stream's picture parameters (no pixels are decoded).
    void SetStream(TStoredMemoryStream* AValue);
    // A new stream: registered in Owner when there is one, else owned by the frame; then as above.
    void SetStream(std::unique_ptr<TStoredMemoryStream> AValue);

    // The decoded picture (24-bit RGB, upright, in the output colour space when colour management is on),
    // decoded once from Stream; nil when there is no stream or it cannot be decoded (never raises). The
    // storage frees the stream's memory afterwards. Owned by the frame.
    TIEBitmap* Bitmap();

    // The stored form, at the stream's position. AStreamClassID is the class id under which the storage
    // keeps the encoded streams.
    void WriteFields(TStream& AStream);
    void ReadFields(TStream& AStream, int AStreamClassID);

private:
    void LoadResources();
    void Invalidate();
    void ReplaceStream(TStoredMemoryStream* AValue, std::unique_ptr<TStoredMemoryStream> AOwned);
    std::unique_ptr<TIEBitmap> Decode(TStream& AStream);

    QString FFileName;
    int32_t FFileType = 0;
    TStoredMemoryStream* FStream = nullptr;
    std::unique_ptr<TStoredMemoryStream> FOwnedStream;  // the stream when there is no storage
    int FWidth = 0;
    int FHeight = 0;
    std::unique_ptr<TIEBitmap> FBitmap;
};

}  // namespace brv::AlbumFrames
