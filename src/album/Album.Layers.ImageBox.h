// TImageBox: the layer that shows one picture on a sheet (clip-art, logos, decorations, the pictures of
// layout templates), scaled into its box, turned and shadowed, without crop or colour corrections. Its
// picture is a TLayerImage of its own in the project store, so that the project holds the picture once.
//
// Also the picture intake that photo boxes share: LoadLayerImageFromStream decodes a picture with its
// orientation and colour management, and NewLayerImageFromStream keeps a picture whose encoded file is
// smaller than its pixels encoded in the store (decoded on first use).
//
// Stored form of a TLayerImage: object version 0 is the kept file (int32 image-pack format code, int32 byte
// count, the bytes); kLayerImagePixelsVersion is the pixels as a bitmap field.
// Threads: like every layer, one thread at a time.
#pragma once

#include "album/Album.Layers.h"

#include <QRectF>

#include <functional>

namespace brv {

constexpr int kLayerImageEncodedVersion = 0;
constexpr int kLayerImagePixelsVersion = 1;

// Decodes the picture at the stream's position into ABitmap: format detection (AFormat receives the code,
// 0 when unknown), camera-RAW white balance, EXIF orientation (not for RAW nor for the program's own
// formats), conversion into OutputProfile when colour management is on. False when the format is unknown or
// the picture cannot be decoded.
bool LoadLayerImageFromStream(TIEBitmap& ABitmap, TStream& AStream, int32_t& AFormat);

// A new 24-bit TLayerImage from the whole stream, registered in AStore when given. With a store, a
// picture of a format that may stay encoded (TIFF, GIF, JPEG, PNG, JPEG 2000, PSD, the program's own) whose
// stream is smaller than width x height x 3 is kept as the encoded file and its pixels freed; anything
// else is decoded now. nil when the picture's parameters cannot be read or it cannot be decoded (the
// image is then not left in the store).
TLayerImage* NewLayerImageFromStream(TObjectStorage* AStore, TStream& AStream);
// A pixel copy of ASource for ATarget's store, with ASource's stored release copied too (from the same
// store, or through a memory stream from another).
TLayerImage* CopyLayerImage(TObjectStorage* ATarget, TLayerImage& ASource, TObjectStorage* ASourceStore);

// The encoded file that AStore keeps for a picture it has not loaded (the record of version
// kLayerImageEncodedVersion), with its format code; nil when the picture is in memory, changed, kept as
// pixels, or has no store.
std::unique_ptr<TMemoryStream> KeptLayerImageFile(TObjectStorage* AStore, TLayerImage* AImage,
                                                  int32_t& AFormat);
// The bytes of such a file read whole into memory; nil when they cannot all be read.
std::unique_ptr<TMemoryStream> ReadKeptFile(TStream& ASource);
// The same file unread: a stream over its bytes in the project (TObjectStorage::ObjectReleaseRange).
std::unique_ptr<TFileRangeStream> KeptLayerImageSource(TObjectStorage* AStore, TLayerImage* AImage,
                                                       int32_t& AFormat);

// The record of a picture object: the kept file when the store holds it, else the pixels.
void WriteLayerImageRecord(TStream& AStream, TLayerImage& AImage, int& AVersion);
void ReadLayerImageRecord(TStream& AStream, TLayerImage& AImage, int AVersion);

// Opens the file (an open failure raises) and has ALoad read it; on success the layer is named after the
// file unless its name is a placeholder, and its content is valid.
bool LoadLayerPictureFile(TLayer& ALayer, const QString& AFileName,
                          const std::function<bool(TStream&)>& ALoad);

// Which catalogue files serve as a picture: the full path and the image-pack format found in the file (0
// when unknown).
using TCatalogueFileFilter = std::function<bool(const QString& AFileName, int32_t AFormat)>;
// Any file the image pack recognises.
bool AnyCataloguePicture(const QString& AFileName, int32_t AFormat);
// The full path of the catalogue file named AName when the resource installer knows it, it needs no
// installation and AAccept takes it; empty otherwise, and always without an installer or for an empty
// name. A name the catalogue cannot turn into a path inside its folders finds nothing.
QString InstalledCatalogueFile(const QString& AName, const TCatalogueFileFilter& AAccept);
// A template's picture without bytes (TBitmapStream, TLFrameBoxMask) loads the installed catalogue file
// named AName that AAccept takes; true when it did.
template <class TPicture>
bool LoadCataloguePicture(TPicture& APicture, const QString& AName,
                          const TCatalogueFileFilter& AAccept = AnyCataloguePicture) {
    if (!APicture.Empty()) {
        return false;
    }
    const QString file = InstalledCatalogueFile(AName, AAccept);
    if (file.isEmpty()) {
        return false;
    }
    APicture.LoadFromFile(file);
    return true;
}
// The resource name of the catalogue file at AFileName (a full path inside the catalogue's folders or a
// catalogue name), or empty when the installer does not know it or there is no installer.
QString CatalogueFileResourceName(const QString& AFileName);

// Copies as TIEBitmap::CopyRectTo does, by bands of rows on the parallel loop when the rectangle is large:
// the copies of whole layer pictures are the largest plain passes of a render, and the first touch of a
// fresh target is then spread over the workers as well.
void CopyRectInBands(const TIEBitmap& ASource, TIEBitmap& ADest, int srcX, int srcY, int dstX, int dstY,
                     int AWidth, int AHeight);

// What the picture-holding kinds draw under their content: the soft shadow of the layer, scaled.
struct TLayerShadowParams {
    double Radius = 0;
    int OffsetX = 0;
    int OffsetY = 0;
    int Intensity = 0;  // per cent
    TColor Color = 0;
};
// Moves a rendered, turned content into the layer's canvas of AWidth x AHeight at (x, y): with a shadow the
// canvas has a fresh alpha channel (the content's own alpha, or opaque) and the soft shadow is added inside
// it; without one the content stays at the top left and new area is transparent black.
void PlaceInLayerCanvas(TIEBitmap& ABitmap, int AWidth, int AHeight, int x, int y,
                        const TLayerShadowParams* AShadow);

class TImageBox : public TLayer {
public:
    static constexpr int kRecordVersion = 13;

    ~TImageBox() override;
    TLayer* CreateInstance(TObjectStorage* AOwner) const override { return Create<TImageBox>(AOwner); }

    // The picture; reading has the store decode it first. Writing releases the previous picture.
    TLayerImage* Image();
    void SetImage(TLayerImage* AValue);
    // The picture without loading it.
    TLayerImage* ImageRef() { return FImage; }
    bool HMirror = false;
    bool VMirror = false;
    const QRectF& LayerRectF() const { return FLayerRectF; }

    bool Empty() override;
    // An image box has no background colour of its own: always opaque white.
    void SetAlphaColor(TAlphaColor AValue) override;
    TIEBitmap* Bitmap() override;

    // Opens the file (an open failure raises) and loads it; the layer is named after the file unless its
    // name is a placeholder.
    bool LoadFromFile(const QString& AFileName);
    // A new picture from the whole stream. False when the picture cannot be read; the box then keeps its
    // previous picture.
    bool LoadFromStream(TStream& AStream);
    // The picture of another image box of the same store, with its name. False on nil or any failure.
    bool AssignImage(TImageBox* ASrc);

    using TLayer::RenderToBitmap;
    void RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst, int dyDst,
                        bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) override;
    using TLayer::Assign;
    void Assign(TLayer& ASource) override;
    void Assign(TLLayer& ASource) override;
    // A template image box receives the rendered, turned box as an LZW TIFF, not the source picture.
    void CopyTo(TLLayer& ATarget) override;
    void Clear() override;
    void FreeResources() override;

    // The kind's record: the common part with the rendered picture as TIFF, then the picture's object
    // number.
    void WriteRecord(TStream& AStream);
    void ReadRecord(TStream& AStream, int AVersion);
    // The part of the record after the common layer part; AImageClassID is the class the picture is
    // requested as (0: its stored class).
    void WriteKindRecord(TStream& AStream);
    void ReadKindRecord(TStream& AStream, int AImageClassID = 0);

protected:
    void BeforeFree() override;
    void ReleaseObject(TStoredObject* AObject) override;
    void PrepareRender(int a, int b);

private:
    TLayerImage* FImage = nullptr;
    QRectF FLayerRectF;
};

}  // namespace brv
