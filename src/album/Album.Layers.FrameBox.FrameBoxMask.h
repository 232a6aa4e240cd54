// TFrameBoxMask: the shape and decoration of a photo box. Alpha is an 8-bit grey shape that cuts the photo,
// Bitmap a colour image drawn over it (a passe-partout, a frame), BoundsRect the part of the mask image that
// corresponds to the box and FrameRect the window in which the photo shows. Filled from a mask container
// (".mask", type 10003) or any picture the image pack reads, from a template's mask or from another mask.
//
// After Read a mask holds one of three forms: shape only (Alpha), decoration with its own alpha channel
// (Bitmap with alpha, Alpha nil), or both images.
//
// Stored form (object version 10): string Name, int32 file type, int32 byte count, the bytes. Loading a
// stream into a mask of a store writes that release and leaves the mask to be decoded from it on the next
// access; the record writer stores a mask container built from the fields.
// Threads: one thread at a time, under the store's rules.
#pragma once

#include "album/Album.Layers.h"

namespace brv {

class TLFrameBoxMask;

class TFrameBoxMask : public TAlbumObject {
public:
    static constexpr int kRecordVersion = 10;

    ~TFrameBoxMask() override;

    QString Name();
    void SetName(const QString& AValue);
    int FileType();
    void SetFileType(int AValue);
    int Width();
    int Height();
    int ImageCount();
    // Bit 0: a box with this mask has no shadow.
    int Flags();
    TRect FrameRect();
    TRect BoundsRect();
    TRect BitmapMargins();
    // The decoration (24-bit, possibly with an alpha channel) and the shape (8-bit grey); nil when absent.
    TIEBitmap* Bitmap();
    TIEBitmap* Alpha();

    // Taken over from a template's mask and copied between masks; they change nothing else.
    int Rotation = 0;
    bool HMirror = false;
    bool VMirror = false;

    // Opens the file (an open failure raises) and loads it, keeping its name.
    bool LoadFromFile(const QString& AFileName);
    // The whole stream as the mask's data; True.
    bool LoadFromStream(TStream& AStream);
    // Decodes mask data from the stream's position to its end. Errors of the image pack raise.
    void Read(TStream& AStream);
    void Assign(TFrameBoxMask& ASource);
    void Assign(TLFrameBoxMask& ASource);
    void Invalidate() { StorageInvalidate(); }
    // Frees the images' pixels; the store decodes them again on demand.
    void FreeResources();

    void WriteRecord(TStream& AStream);
    void ReadRecord(TStream& AStream, int AVersion);

private:
    void ReadPlainPicture(TStream& AStream);

    QString FName;
    int FFileType = 0;
    int FWidth = 0;
    int FHeight = 0;
    int FImageCount = 0;
    int FFlags = 0;
    TRect FFrameRect;
    TRect FBoundsRect;
    TRect FBitmapMargins;
    std::unique_ptr<TIEBitmap> FBitmap = std::make_unique<TLayerImage>();
    std::unique_ptr<TIEBitmap> FAlpha;
};

}  // namespace brv
