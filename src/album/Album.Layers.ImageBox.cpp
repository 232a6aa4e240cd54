/*
 * Takes in pictures from streams, files and templates, keeps them in the object store as encoded
 * files or as pixels, and draws them as scaled, turned and shadowed layers. A picture taken in
 * with a store may remain undecoded until TImageBox::Image() has the store load it, which goes
 * back through ReadLayerImageRecord and the same decoder. RenderToBitmap works from a cached
 * canvas, FBitmap, that it rebuilds when a modified layer needs another size, and leaves the final
 * drawing to TLayer. Ownership depends on the store: a registered picture belongs to it, while a
 * box without a store deletes its picture itself.
 */
#include "album/Album.Layers.ImageBox.h"

#include "album/Album.Layers.Internal.h"
#include "catalog/CatalogueDatabase.h"
#include "catalog/Entities.h"
#include "catalog/Layout.Layers.h"
#include "catalog/maindefs.FileResources.h"
#include "core/ObjectStorage.Bitmap.h"
#include "core/ObjectStorage.Types.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEExif.h"
#include "platform/imagepack/IEFileFormats.h"
#include "platform/imagepack/IEIO.h"
#include "platform/imagepack/IEProcessing.h"
#include "rtl/Math.h"
#include "rtl/Parallel.h"

#include <QElapsedTimer>

#include <cmath>
#include <cstring>

namespace brv {

using namespace albumrecords;

// ---- The picture intake

bool LoadLayerImageFromStream(TIEBitmap& ABitmap, TStream& AStream, int32_t& AFormat) {
    const int64_t start = AStream.Position();
    AFormat = FindStreamFormat(AStream);
    // Detection reads from the stream, so the position goes back to where the picture starts
    // before decoding. It is put back on failure too, and the caller can try the same bytes
    // otherwise.
    AStream.SetPosition(start);
    if (AFormat == 0) {
        return false;
    }
    TImageEnIO io(&ABitmap);
    io.Params().GetThumbnail = false;
    // The orientation is applied once, by IEAdjustOrientation below; with the decoder's own
    // adjustment on as well, a picture could be turned twice.
    io.Params().EnableAdjustOrientation = false;
    io.Params().RAW_UseAutoWB = true;
    io.Params().RAW_UseCameraWB = true;
    io.Params().RAW_AutoAdjustColors = true;
    if (!io.LoadFromStreamFormat(AStream, AFormat) || io.Aborting()) {
        return false;
    }
    const TIOParams& params = io.Params();
    // Orientation 1 means upright and smaller values mean that none was given, so only values from
    // 2 up turn the pixels: a JPEG with 6 is turned, one with 1 is left as decoded.
    if (params.EXIF_Orientation > 1 && AFormat != ioRAW && AFormat < 10000) {
        IEAdjustOrientation(ABitmap, params.EXIF_Orientation);
    }
    if (ColorManagement) {
        TColorVariablesGuard colour;
        colour.Profile = PictureSourceProfile(params);
        if (colour.Profile != nullptr && !ProfileSuitsPixelFormat(*colour.Profile, ABitmap.PixelFormat())) {
            FreeColorProfile(colour.Profile);
        }
        // A picture already in the output profile needs no conversion, and only 24-bit pixels are
        // translated. The working profile has a ready transform, OutputTransform; for another
        // profile one is created from that profile to the output.
        if (colour.Profile != nullptr && colour.Profile != OutputProfile &&
            ABitmap.PixelFormat() == ie24RGB) {
            colour.Transform = colour.Profile == WorkingProfile
                                   ? OutputTransform
                                   : TColorTransform::Create(colour.Profile, OutputProfile,
                                                             TRenderIntent(ColorIntent), ColorFlags)
                                         .release();
        }
        if (colour.Transform != nullptr) {
            colour.Transform->TranslateBitmap(ABitmap, ie24RGB);
        }
    }
    return true;
}

namespace {

// Formats whose encoded file may stand for the picture in the store.
bool MayStayEncoded(int32_t AFormat) {
    switch (AFormat) {
        case ioTIFF:
        case ioGIF:
        case ioJPEG:
        case ioPNG:
        case ioJP2:
        case ioJ2K:
        case ioPSD:
            return true;
        default:
            return AFormat >= 10000;
    }
}

// Writes the version 0 record: format code, byte count, then the whole source from its start,
// whatever its position was. KeptLayerImageSource and ReadLayerImageRecord rely on this order and
// on the two leading 32-bit integers. The source is left at its end.
void WriteEncoded(TStream& ATarget, int32_t AFormat, TStream& ASource) {
    TObjectStorageWriter writer(ATarget);
    const int64_t size = ASource.Size();
    writer.WriteInteger(AFormat);
    writer.WriteInteger(static_cast<int32_t>(size));
    ASource.SetPosition(0);
    if (size > 0) {
        ATarget.CopyFrom(ASource, size);
    }
}

// A registered picture is taken out of the store and destroyed through the pointer that
// DeleteObject hands back; deleting it directly would leave the store with a dangling entry. An
// unregistered one is simply deleted.
void DeleteImage(TObjectStorage* AStore, TLayerImage* AImage) {
    if (AStore != nullptr && AStore->ObjectExists(AImage)) {
        AStore->DeleteObject(AImage).reset();
    } else {
        delete AImage;
    }
}

}  // namespace

TLayerImage* NewLayerImageFromStream(TObjectStorage* AStore, TStream& AStream) {
    AStream.SetPosition(0);
    auto owned = std::make_unique<TLayerImage>();
    TLayerImage* image = owned.get();
    int32_t format = 0;
    // Without a store there is no place to keep the encoded file, so the picture is decoded at
    // once and the caller owns the result.
    if (AStore == nullptr) {
        if (!LoadLayerImageFromStream(*image, AStream, format)) {
            return nullptr;
        }
        image->SetPixelFormat(ie24RGB);
        return owned.release();
    }
    format = FindStreamFormat(AStream);
    AStream.SetPosition(0);
    TImageEnIO io;
    io.Params().GetThumbnail = false;
    io.Params().EnableAdjustOrientation = false;
    // Only the parameters are read at this point. The image is not registered yet, so on failure
    // the unique_ptr destroys it and the store is untouched.
    if (format == 0 || !io.ParamsFromStreamFormat(AStream, format) || io.Aborting()) {
        return nullptr;
    }
    // Width x height x 3 passes 2^31 for pictures of about 27 000 x 27 000 pixels: counted in 64 bits.
    const int64_t rawSize = int64_t(io.Params().Width) * io.Params().Height * 3;
    AStream.SetPosition(0);
    // The store takes ownership before a record is written for the image; the raw pointer stays
    // valid for the calls that follow. From here on a failure has to go through DeleteImage, or an
    // empty picture would remain in the store.
    AStore->AddObject(std::move(owned));
    try {
        // A 4000 x 3000 picture has 36,000,000 bytes of pixels: a JPEG of 5,000,000 bytes stays
        // encoded, while a TIFF of 40,000,000 is decoded below. The record must be in the store
        // before FreeResources, since the picture is later loaded from it.
        if (MayStayEncoded(format) && AStream.Size() < rawSize) {
            TMemoryStream data;
            WriteEncoded(data, format, AStream);
            AStore->AddObjectRelease(image, data, kLayerImageEncodedVersion);
            AStore->FreeResources(image);
            return image;
        }
        if (!LoadLayerImageFromStream(*image, AStream, format)) {
            DeleteImage(AStore, image);
            return nullptr;
        }
    } catch (...) {
        DeleteImage(AStore, image);
        throw;
    }
    image->SetPixelFormat(ie24RGB);
    return image;
}

// Copies the pixels first and the stored record second. The source is loaded beforehand, because a
// picture kept encoded has no pixels in memory to assign. Without a target store the caller owns
// the copy; with one, the store does.
TLayerImage* CopyLayerImage(TObjectStorage* ATarget, TLayerImage& ASource, TObjectStorage* ASourceStore) {
    auto owned = std::make_unique<TLayerImage>();
    TLayerImage* copy = owned.get();
    if (ASourceStore != nullptr) {
        ASourceStore->LoadResources(&ASource);
    }
    copy->Assign(ASource);
    if (ATarget == nullptr) {
        return owned.release();
    }
    ATarget->AddObject(std::move(owned));
    if (ASourceStore == ATarget) {
        ATarget->AssignObjectRelease(&ASource, copy);
    } else if (ASourceStore != nullptr) {
        // Between two stores the record travels through memory together with its version, so that
        // an encoded file remains one and is read back by the matching branch of
        // ReadLayerImageRecord. A source without a store has no record, and the copy then has its
        // pixels alone.
        TMemoryStream data;
        int version = 0;
        ASourceStore->GetObjectRelease(&ASource, data, version);
        ATarget->AddObjectRelease(copy, data, version);
    }
    return copy;
}

std::unique_ptr<TFileRangeStream> KeptLayerImageSource(TObjectStorage* AStore, TLayerImage* AImage,
                                                       int32_t& AFormat) {
    // The record stands for the picture only while the store has neither loaded nor changed it;
    // after a change the pixels in memory are the newer state.
    if (AStore == nullptr || AImage == nullptr || !AStore->ObjectExists(AImage) || AStore->IsLoaded(AImage) ||
        AStore->IsModified(AImage)) {
        return nullptr;
    }
    // The record: the format code, the file's size and the file.
    int32_t head[2] = {0, 0};
    int version = 0;
    // Only the 8 leading bytes are read here, to learn the version and size without fetching the
    // file. A record shorter than that, or one holding pixels, gives null.
    if (AStore->ReadObjectRelease(AImage, 0, head, sizeof head, version) != sizeof head ||
        version != kLayerImageEncodedVersion) {
        return nullptr;
    }
    const int32_t size = head[1];
    if (size < 1) {
        return nullptr;
    }
    // The range starts behind the two integers: for a size of 5000 it covers bytes 8 to 5007 of
    // the record.
    std::unique_ptr<TFileRangeStream> file = AStore->ObjectReleaseRange(AImage, sizeof head, size, version);
    if (file->Size() != size) {
        return nullptr;  // the record ends before the file
    }
    // AFormat is written on success only, so callers must look at the returned pointer before
    // using it.
    AFormat = head[0];
    return file;
}

std::unique_ptr<TMemoryStream> KeptLayerImageFile(TObjectStorage* AStore, TLayerImage* AImage,
                                                  int32_t& AFormat) {
    std::unique_ptr<TFileRangeStream> source = KeptLayerImageSource(AStore, AImage, AFormat);
    return source != nullptr ? ReadKeptFile(*source) : nullptr;
}

std::unique_ptr<TMemoryStream> ReadKeptFile(TStream& ASource) {
    // Read from the project straight into its own buffer.
    auto file = std::make_unique<TMemoryStream>();
    const int64_t size = ASource.Size();
    file->SetSize(size);
    ASource.SetPosition(0);
    // A short read gives null instead of a buffer whose tail was not filled from the source.
    if (ASource.Read(file->Memory(), size) != size) {
        return nullptr;
    }
    file->SetPosition(0);
    return file;
}

// Sets the version that belongs to the bitmap field written here; ReadLayerImageRecord picks its
// branch by that number, so the two must change together.
void WriteLayerImageRecord(TStream& AStream, TLayerImage& AImage, int& AVersion) {
    AVersion = kLayerImagePixelsVersion;
    WriteTIEBitmap(AStream, &AImage, 0);
}

void ReadLayerImageRecord(TStream& AStream, TLayerImage& AImage, int AVersion) {
    // Every version other than the encoded one is read as a bitmap field.
    if (AVersion != kLayerImageEncodedVersion) {
        ReadTIEBitmap(AStream, AImage);
        return;
    }
    TObjectStorageReader reader(AStream);
    reader.ReadInteger();  // the format code; the decoder detects it again
    const int32_t size = reader.ReadInteger();
    // The size comes from the record, so it is checked before it is used to copy: a size of 500
    // with 300 bytes left raises, as does a negative one.
    if (size < 0 || size > AStream.Size() - AStream.Position()) {
        throw EReadError(QStringLiteral("Invalid picture size %1").arg(size));
    }
    TMemoryStream data;
    if (size > 0) {
        data.CopyFrom(AStream, size);
    }
    data.SetPosition(0);
    int32_t format = 0;
    AImage.FreeImage();
    if (LoadLayerImageFromStream(AImage, data, format)) {
        AImage.SetPixelFormat(ie24RGB);
    } else {
        // A kept file that cannot be decoded leaves an empty image and does not raise, so the rest
        // of the project can still load. TImageBox::RenderToBitmap handles such an image
        // separately.
        AImage.FreeImage();
    }
}

bool LoadLayerPictureFile(TLayer& ALayer, const QString& AFileName,
                          const std::function<bool(TStream&)>& ALoad) {
    // Sharing denies writing, so that the file cannot change while ALoad reads it; the stream
    // closes when the function returns. If ALoad fails, this function leaves the layer's name and
    // content flag alone.
    TFileStream stream(AFileName, fmOpenRead | fmShareDenyWrite);
    if (!ALoad(stream)) {
        return false;
    }
    if (!ALayer.IsNamed()) {
        ALayer.SetName(AFileName);
    }
    ALayer.SetInvalidContent(false);
    return true;
}

bool AnyCataloguePicture(const QString&, int32_t AFormat) {
    return AFormat != 0;
}

// Only a refused name and a file that cannot be opened count as finding no picture; other
// exceptions pass to the caller. The format given to AAccept is detected from the file itself.
QString InstalledCatalogueFile(const QString& AName, const TCatalogueFileFilter& AAccept) {
    if (AName.isEmpty() || ResourceInstaller == nullptr) {
        return QString();
    }
    try {
        TFileResource* file = LocateFileResource(AName);
        if (file == nullptr || file->InstallNeeded()) {
            return QString();
        }
        const QString fileName = file->FileName();
        return AAccept(fileName, FindFileFormat(fileName)) ? fileName : QString();
    } catch (const ECatalogueFileName&) {
        return QString();  // refused and logged where the name was turned into a path
    } catch (const EFOpenError&) {
        return QString();  // a file that ships with the program and is missing is no picture
    }
}

QString CatalogueFileResourceName(const QString& AFileName) {
    if (AFileName.isEmpty() || ResourceInstaller == nullptr) {
        return QString();
    }
    TFileResource* file = LocateFileResource(AFileName);
    return file != nullptr ? file->Name() : QString();
}

void CopyRectInBands(const TIEBitmap& ASource, TIEBitmap& ADest, int srcX, int srcY, int dstX, int dstY,
                     int AWidth, int AHeight) {
    // Every row is clipped the same way, so that bands copy exactly what one call would.
    constexpr int kRows = 64;
    // Small copies are made in one call, since spreading them would cost more than it gains. The
    // limit is 1,048,576 bytes: 1000 x 400 pixels of 3 bytes are 1,200,000 and go in bands, 500 x
    // 400 are 600,000 and do not.
    if (AHeight <= kRows || int64_t(AWidth) * AHeight * ASource.BytesPerPixel() < (int64_t(1) << 20)) {
        ASource.CopyRectTo(ADest, srcX, srcY, dstX, dstY, AWidth, AHeight);
        return;
    }
    // The upper bound is the last band, included in the loop. A height of 130 gives bands 0 to 2
    // with 64, 64 and 2 rows. The bands write separate rows and so need no lock.
    TParallel::For(0, (AHeight - 1) / kRows, [&](int band) {
        const int y0 = band * kRows;
        ASource.CopyRectTo(ADest, srcX, srcY + y0, dstX, dstY + y0, AWidth, std::min(kRows, AHeight - y0));
    });
}

void PlaceInLayerCanvas(TIEBitmap& ABitmap, int AWidth, int AHeight, int x, int y,
                        const TLayerShadowParams* AShadow) {
    // Without a shadow x and y are not used: the content is anchored at the top left and the
    // bitmap is only brought to the canvas size.
    if (AShadow == nullptr) {
        ABitmap.Resize(AWidth, AHeight, 0, 0, iehLeft, ievTop);
        return;
    }
    TIEBitmap content;
    // The pixels are moved out so that ABitmap can be allocated anew at canvas size and the
    // content copied back into it at its offset.
    content.MovePixelsFrom(ABitmap);
    // The content's shape (a mask, turned corners, a picture's own transparency) goes with it.
    if (ABitmap.HasAlphaChannel()) {
        content.ReplaceAlphaChannel(ABitmap.DetachAlphaChannel());
    }
    // The new canvas and its alpha channel start at 0: transparent black around the content.
    ABitmap.Allocate(AWidth, AHeight, ie24RGB);
    ABitmap.ReplaceAlphaChannel(std::make_unique<TIEBitmap>(AWidth, AHeight, ie8g));
    TIEBitmap* alpha = ABitmap.AlphaChannel();
    CopyRectInBands(content, ABitmap, 0, 0, x, y, content.Width(), content.Height());
    if (content.HasAlphaChannel()) {
        CopyRectInBands(*content.AlphaChannel(), *alpha, 0, 0, x, y, content.Width(), content.Height());
    } else {
        // FillRect includes its right and bottom edges, hence the -1: content 100 wide at x = 5
        // covers columns 5 to 104.
        alpha->FillRect(x, y, x + content.Width() - 1, y + content.Height() - 1, RGBToColor(255, 255, 255));
    }
    // The canvas may have a transparent margin around the content, so its alpha must not be taken
    // as fully opaque when the shadow is added and the layer is drawn.
    alpha->SetFull(false);
    AddSoftShadow(ABitmap, AShadow->Radius, AShadow->OffsetX, AShadow->OffsetY, AShadow->Intensity,
                  AShadow->Color);
}

// ---- TImageBox

TImageBox::~TImageBox() {
    // A picture in a store is not the box's to delete. If BeforeFree has already run,
    // ReleaseObject has set FImage to null and the delete does nothing.
    if (FStorage == nullptr) {
        delete FImage;
    }
}

void TImageBox::BeforeFree() {
    ReleaseObject(FImage);
    TLayer::BeforeFree();
}

void TImageBox::ReleaseObject(TStoredObject* AObject) {
    if (AObject == nullptr) {
        return;
    }
    // Compared before the base call, which may destroy the object. Clearing FImage afterwards
    // keeps the box from holding a dangling pointer.
    const bool image = AObject == FImage;
    TLayer::ReleaseObject(AObject);
    if (image) {
        FImage = nullptr;
    }
}

// Loads in two steps: first the layer, which supplies the reference to the picture, then the
// picture itself. The result is null when the box has none.
TLayerImage* TImageBox::Image() {
    LoadResources();
    LoadOwnedObject(FImage);
    return FImage;
}

void TImageBox::SetImage(TLayerImage* AValue) {
    LoadResources();
    // Setting the same picture again must stop here, or the release below would destroy the object
    // that is about to be kept.
    if (AValue == FImage) {
        return;
    }
    ReleaseObject(FImage);
    FImage = AValue;
    // While the layer is being read, only the reference is set; the name, the content flag and the
    // cached rendering are left alone.
    if (IsLoading()) {
        return;
    }
    if (AValue == nullptr) {
        // Uses the same IsNamed test as LoadLayerPictureFile, so a name taken from a picture's
        // file goes away together with the picture.
        if (!IsNamed()) {
            SetName(QString());
        }
        SetInvalidContent(true);
    }
    Invalidate(true);
}

bool TImageBox::Empty() {
    LoadResources();
    return FImage == nullptr;
}

void TImageBox::SetAlphaColor(TAlphaColor) {
    TLayer::SetAlphaColor(0xFFFFFFFF);
}

TIEBitmap* TImageBox::Bitmap() {
    return RenderOwnBitmap();
}

bool TImageBox::LoadFromFile(const QString& AFileName) {
    return LoadLayerPictureFile(*this, AFileName,
                                [this](TStream& AStream) { return LoadFromStream(AStream); });
}

bool TImageBox::LoadFromStream(TStream& AStream) {
    LoadResources();
    TLayerImage* image = NewLayerImageFromStream(FStorage, AStream);
    if (image == nullptr) {
        return false;
    }
    SetImage(image);
    return true;
}

bool TImageBox::AssignImage(TImageBox* ASrc) {
    if (ASrc == nullptr) {
        return false;
    }
    // The copy is complete before the name and the picture are touched, so a failure to load or
    // copy leaves this box as it was. Every exception is turned into false.
    try {
        TLayerImage* source = ASrc->Image();
        TLayerImage* copy = source != nullptr ? CopyLayerImage(FStorage, *source, ASrc->Storage()) : nullptr;
        SetName(ASrc->Name());
        SetImage(copy);
        // Comes after SetImage, which marks the content invalid when it removes a picture; copying
        // from an empty box therefore succeeds and leaves the content valid.
        SetInvalidContent(false);
        return true;
    } catch (...) {
        return false;
    }
}

// a and b are the outer size of the turned box in render pixels. UnturnedExtent works back to the
// content's size before turning, which goes into FLayerRectF; RenderToBitmap takes the content
// size from there and the canvas size from FBoundsRectF, so this must run before either is read.
void TImageBox::PrepareRender(int a, int b) {
    LoadResources();
    double s, c;
    AngleSinCos(Rotation(), true, s, c);
    const double width = Width();
    const double height = Height();
    int w = static_cast<int>(Round(UnturnedExtent(a, s, c, width, height)));
    int h = static_cast<int>(Round(UnturnedExtent(b, s, c, height, width)));
    if ((Flags() & lyMask) != 0 && FImage != nullptr) {
        LoadOwnedObject(FImage);
        // A mask is not enlarged beyond its own pixels. The outer size is then worked out again
        // from the reduced content: 300 x 200 after a quarter turn gives a = 300 * 0 + 200 * 1 =
        // 200 and b = 300 * 1 + 200 * 0 = 300.
        w = std::min(w, FImage->Width());
        h = std::min(h, FImage->Height());
        a = static_cast<int>(Round(std::abs(w * c) + std::abs(h * s)));
        b = static_cast<int>(Round(std::abs(w * s) + std::abs(h * c)));
    }
    FLayerRectF = QRectF(0, 0, w, h);
    PrepareRenderBounds(a, b);
}

void TImageBox::RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst,
                               int dyDst, bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) {
    LoadResources();
    const int boxWidth = Right() - Left();
    const int boxHeight = Bottom() - Top();
    // An unmodified layer is drawn from what it already holds; only the geometry is brought up to
    // date, and the picture is not loaded.
    if (!FModified) {
        PrepareRender(boxWidth, boxHeight);
        TLayer::RenderToBitmap(ABitmap, AROI, xDst, yDst, dxDst, dyDst, EnableAlpha, SolidBackground, Filter);
        return;
    }
    TLayerImage* image = Image();
    FixResizeLayer();
    // The cache is made no larger than the box or the target: a box 2000 wide drawn 500 wide is
    // rendered at 500, and drawn 4000 wide it is rendered at 2000.
    PrepareRender(std::min(boxWidth, dxDst), std::min(boxHeight, dyDst));
    const TRect bounds(
        static_cast<int>(Round(FBoundsRectF.left())), static_cast<int>(Round(FBoundsRectF.top())),
        static_cast<int>(Round(FBoundsRectF.right())), static_cast<int>(Round(FBoundsRectF.bottom())));
    if (image == nullptr || image->IsEmpty()) {
        WriteLog(QStringLiteral("Image=nil or Image.IsEmpty"), 0);
        // The cache is emptied so that a picture shown earlier does not appear again.
        FBitmap->FreeImage();
        TLayer::RenderToBitmap(ABitmap, AROI, xDst, yDst, dxDst, dyDst, EnableAlpha, SolidBackground, Filter);
        return;
    }
    // Differences of up to 2 pixels keep the cache, so rounding alone does not force a new
    // rendering: with a cache 500 wide, 502 reuses it and 503 rebuilds. When the target is the
    // cache itself, it is always rebuilt.
    const bool rebuild = &ABitmap == FBitmap.get() || std::abs(bounds.Width() - FBitmap->Width()) >= 3 ||
                         std::abs(bounds.Height() - FBitmap->Height()) >= 3;
    if (rebuild) {
        QElapsedTimer lap;
        lap.start();
        // The content is drawn at the render size. The layer's Width and Height stay its size in sheet
        // pixels: set to a zoomed size, the next FixResizeLayer would put them back and free this cache.
        const int w = static_cast<int>(Round(FLayerRectF.width()));
        const int h = static_cast<int>(Round(FLayerRectF.height()));
        FBitmap->Allocate(w, h, ie24RGB);
        if (image->HasAlphaChannel()) {
            // The picture is drawn with its alpha over the existing pixels, so both planes start
            // at 0; leftovers of an earlier rendering would otherwise show through.
            FBitmap->Fill(0);
            FBitmap->AlphaChannel()->Fill(0);
            image->RenderToTIEBitmap(*FBitmap, 0, 0, w, h, 0, 0, image->Width(), image->Height(), true, false,
                                     255, Filter, ielNormal);
            FBitmap->AlphaChannel()->SetFull(image->AlphaChannel()->Full());
        } else {
            image->RenderToTIEBitmap(*FBitmap, 0, 0, w, h, 0, 0, image->Width(), image->Height(), false, true,
                                     255, Filter, ielNormal);
            // An alpha channel present on the cache is marked opaque, because this picture has no
            // transparency.
            if (FBitmap->HasAlphaChannel()) {
                FBitmap->AlphaChannel()->SetFull(true);
            }
        }
        // Turning comes before the shadow, so that the shadow's offset keeps its direction on the
        // sheet whatever the rotation.
        RotateBitmap(*FBitmap, Filter != rfNone);
        TLayerShadow* shadow = Shadow();
        // The box sizes are divisors below, hence the checks against 0. With dxSrc 500 for a box
        // 2000 wide, a radius of 10 becomes 2.5 and a horizontal offset of 8 becomes 2.
        // Transparency 0 to 255 becomes per cent: 255 gives 100, 128 gives 50.
        if (shadow != nullptr && shadow->Visible() && boxWidth > 0 && boxHeight > 0) {
            TLayerShadowParams params;
            params.Radius = shadow->Radius() * (double(dxSrc) / boxWidth);
            params.OffsetX = MulDiv(shadow->OffsetX(), dxSrc, boxWidth);
            params.OffsetY = MulDiv(shadow->OffsetY(), dySrc, boxHeight);
            params.Intensity = MulDiv(shadow->Transparency(), 100, 255);
            params.Color = AlphaColorRGBToColor(shadow->AlphaColor());
            PlaceInLayerCanvas(*FBitmap, bounds.Width(), bounds.Height(), xSrc, ySrc, &params);
        } else {
            PlaceInLayerCanvas(*FBitmap, bounds.Width(), bounds.Height(), xSrc, ySrc, nullptr);
        }
        WriteLogFmt(QStringLiteral("TImageBox.RenderToBitmap(xDst=%d,yDst=%d,dxDst=%d,dyDst=%d) Lap=%d"),
                    {xDst, yDst, dxDst, dyDst, static_cast<int>(lap.elapsed())}, 0);
    }
    TLayer::RenderToBitmap(ABitmap, AROI, xDst, yDst, dxDst, dyDst, EnableAlpha, SolidBackground, Filter);
}

void TImageBox::Assign(TLayer& ASource) {
    TLayer::Assign(ASource);
    auto* source = dynamic_cast<TImageBox*>(&ASource);
    if (source == nullptr) {
        return;
    }
    // The mirror flags are copied without flipping again: rendering does not look at them, and the
    // pixels of a box filled from a template are already flipped.
    HMirror = source->HMirror;
    VMirror = source->VMirror;
    TLayerImage* image = source->Image();
    SetImage(image != nullptr ? CopyLayerImage(FStorage, *image, source->Storage()) : nullptr);
}

void TImageBox::Assign(TLLayer& ASource) {
    TLayer::Assign(ASource);
    auto* source = dynamic_cast<TLImageBox*>(&ASource);
    if (source == nullptr) {
        return;
    }
    HMirror = source->HMirror;
    VMirror = source->VMirror;
    // A template picture without bytes is the catalogue file of the template layer's name.
    if (LoadCataloguePicture(source->Image(), source->Name())) {
        SetInvalidContent(source->InvalidContent() || source->Empty());
    }
    TMemoryStream* stream = source->Image().Stream();
    // No stream means that the template has no picture, so the box loses its own. A stream that
    // cannot be read, in contrast, leaves the previous picture in place.
    if (stream == nullptr) {
        SetImage(nullptr);
        return;
    }
    if (!LoadFromStream(*stream) || FImage == nullptr) {
        return;
    }
    if (HMirror || VMirror) {
        // Image() decodes a picture that the store kept encoded, since flipping needs pixels. Both
        // flags together amount to a half turn.
        TLayerImage* image = Image();
        if (HMirror) {
            image->Flip(fdHorizontal);
        }
        if (VMirror) {
            image->Flip(fdVertical);
        }
        if (FStorage != nullptr) {
            // Tells the store that the pixels have changed; otherwise the unflipped record could
            // be used again in place of them.
            FStorage->Invalidate(image);
        }
    }
}

void TImageBox::CopyTo(TLLayer& ATarget) {
    TLayer::CopyTo(ATarget);
    auto* target = dynamic_cast<TLImageBox*>(&ATarget);
    if (target == nullptr) {
        return;
    }
    TMemoryStream tiff;
    TImageEnIO io(Bitmap());
    // LZW is lossless, so the template receives the rendered pixels unchanged.
    io.Params().TIFF_Compression = ioTIFF_LZW;
    io.SaveToStream(tiff, ioTIFF);
    tiff.SetPosition(0);
    target->LoadFromStream(tiff, 0);
}

void TImageBox::Clear() {
    TLayer::Clear();
    SetImage(nullptr);
}

void TImageBox::FreeResources() {
    TLayer::FreeResources();
    // Only a picture held by the store can be loaded again later. One without a store exists in
    // memory alone, and freeing its pixels would lose it.
    if (FStorage != nullptr && FImage != nullptr && FStorage->ObjectExists(FImage)) {
        FStorage->FreeResources(FImage);
    }
}

void TImageBox::WriteRecord(TStream& AStream) {
    TLayer::WriteRecord(AStream, 1);
    WriteKindRecord(AStream);
}

void TImageBox::WriteKindRecord(TStream& AStream) {
    TObjectStorageWriter writer(AStream);
    // The record holds a reference, not the picture: the pixels or the kept file are a stored
    // object of their own, found again by this number.
    writer.WriteInteger(ObjectNumberOf(FStorage, FImage));
}

void TImageBox::ReadRecord(TStream& AStream, int AVersion) {
    TLayer::ReadRecord(AStream, AVersion);
    ReadKindRecord(AStream);
}

void TImageBox::ReadKindRecord(TStream& AStream, int AImageClassID) {
    TObjectStorageReader reader(AStream);
    // During a load SetImage returns right after setting the reference, so the name and content
    // flag read with the common part survive.
    SetImage(ObjectRefAs<TLayerImage>(FStorage, reader.ReadInteger(), AImageClassID));
}

}  // namespace brv
