#include "zuvo/SheetPicture.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ProductMaskBox.h"
#include "album/Album.Pages.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "catalog/EntityManager.h"
#include "catalog/Products.h"
#include "core/maindefs.Pictures.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "core/StorageLock.h"
#include "platform/imagepack/IEIO.h"
#include "platform/imagepack/IEPixels.h"
#include "platform/imagepack/IETypes.h"
#include "rtl/KeptBuffers.h"
#include "rtl/Parallel.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace brv {

namespace {

constexpr TAlphaColor kOpaqueWhite = 0xFFFFFFFF;

TColor GreyColor(int AValue) {
    return static_cast<TColor>(AValue | AValue << 8 | AValue << 16);
}

// The pixels of the rectangle (clipped to the bitmap) in grey, still as colour.
void GreyRect(TIEBitmap& ABitmap, const TRect& ARect) {
    if (ABitmap.PixelFormat() != ie24RGB) {
        return;
    }
    const int x0 = std::max(ARect.Left, 0);
    const int x1 = std::min(ARect.Right, ABitmap.Width());
    for (int y = std::max(ARect.Top, 0); y < std::min(ARect.Bottom, ABitmap.Height()); ++y) {
        uint8_t* p = ABitmap.PixelAddress(x0, y);
        for (int x = x0; x < x1; ++x, p += 3) {
            // Rows are blue, green, red.
            const uint8_t v = iepixels::GreyOf(p[2], p[1], p[0]);
            p[0] = p[1] = p[2] = v;
        }
    }
}

void FillRect(TIEBitmap& ABitmap, const TRect& ARect, TColor AColor) {
    ABitmap.FillRect(ARect.Left, ARect.Top, ARect.Right - 1, ARect.Bottom - 1, AColor);
}

// The store's lock while a sheet's album data is read; no lock without a store.
class TReadLock {
public:
    TReadLock() = default;
    ~TReadLock() { Leave(); }
    TReadLock(const TReadLock&) = delete;
    TReadLock& operator=(const TReadLock&) = delete;
    void Enter(TObjectStorage* AStorage) {
        FStorage = AStorage;
        if (FStorage != nullptr) {
            FStorage->Enter();
        }
    }
    void Leave() {
        if (FStorage != nullptr) {
            FStorage->Leave();
            FStorage = nullptr;
        }
    }

private:
    TObjectStorage* FStorage = nullptr;
};

// The EXIF orientation that shows a picture turned by the sheet's rotation upright.
int OrientationOf(int ARotation) {
    switch (ARotation) {
        case 90:
            return 6;
        case 180:
            return 3;
        case 270:
            return 8;
        default:
            return 1;
    }
}

}  // namespace

void SaveFileDurably(const QString& AFileName, const void* AData, int64_t ASize) {
    SaveFileDurably(AFileName, [&](TStream& AFile) { AFile.WriteBuffer(AData, ASize); });
}

void SaveFileDurably(const QString& AFileName, const std::function<void(TStream&)>& AWrite,
                     TFileSyncer* ASyncer) {
    try {
        TFileStream file(AFileName, fmCreate);
        AWrite(file);
        if (ASyncer != nullptr) {
            // The same open file, so that the forcing sees what writing it back may fail with.
            const int handle = ::fcntl(file.Handle(), F_DUPFD_CLOEXEC, 0);
            if (handle < 0) {
                RaiseLastOSError(errno);
            }
            ASyncer->Add(handle, AFileName);
        } else if (::fdatasync(file.Handle()) != 0) {
            RaiseLastOSError(errno);
        }
    } catch (...) {
        QFile::remove(AFileName);
        throw;
    }
}

TFileSyncer::TFileSyncer() : FThread([this] { Serve(); }) {}

TFileSyncer::~TFileSyncer() {
    Abandon();
    {
        std::lock_guard lock(FLock);
        FClosing = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TFileSyncer::Add(int AHandle, const QString& AFileName) {
    {
        std::lock_guard lock(FLock);
        FQueue.push_back({AHandle, AFileName});
    }
    FChanged.notify_all();
}

void TFileSyncer::Wait() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [&] { return FQueue.empty() && !FSyncing; });
    if (FFailure) {
        std::rethrow_exception(FFailure);
    }
}

void TFileSyncer::Abandon() {
    std::deque<TFile> dropped;
    {
        std::lock_guard lock(FLock);
        dropped.swap(FQueue);
    }
    for (const TFile& file : dropped) {
        ::close(file.Handle);
    }
    FChanged.notify_all();
}

void TFileSyncer::Serve() {
    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [&] { return FClosing || !FQueue.empty(); });
        if (FQueue.empty()) {
            return;
        }
        const TFile file = FQueue.front();
        FQueue.pop_front();
        FSyncing = true;
        lock.unlock();
        std::exception_ptr failure;
        if (::fdatasync(file.Handle) != 0) {
            const int error = errno;
            try {
                RaiseLastOSError(error);
            } catch (...) {
                failure = std::current_exception();
            }
            QFile::remove(file.Name);
        }
        ::close(file.Handle);
        lock.lock();
        FSyncing = false;
        if (failure && !FFailure) {
            FFailure = failure;
        }
        FChanged.notify_all();
    }
}

void TRenderStage::LogFailure() const {
    if (LayerObjectNumber != 0) {
        WriteLogFmt(QStringLiteral("Error procesing Layer ObjectNumber=%d"), {LayerObjectNumber}, 0);
    } else {
        WriteLogFmt(QStringLiteral("Error at Stage=%d"), {Stage}, 0);
    }
}

namespace {

// The sheet's boxes in pixels from the bleed box's corner: the bleed box and the trim box (the pages; a side
// on the sheet's edge runs into the bleed); trimmed when the background stops at the trim box.
struct TSheetBoxes {
    int BleedLeft = 0;
    int BleedTop = 0;
    TRect Bleed;
    TRect Trim;
    bool Trimmed = false;
};

TSheetBoxes SheetBoxes(TSheet& ASheet) {
    TSheetBoxes boxes;
    boxes.BleedLeft = ASheet.BleedLeft();
    boxes.BleedTop = ASheet.BleedTop();
    TRect& B = boxes.Bleed;
    TRect& T = boxes.Trim;
    // Boxes in sheet pixels: bleed, media and trim. Then moved so that the bleed box starts at (0, 0).
    B = TRect(-boxes.BleedLeft, -boxes.BleedTop, ASheet.Width() + ASheet.BleedRight(),
              ASheet.Height() + ASheet.BleedBottom());
    const TRect M(0, 0, ASheet.Width(), ASheet.Height());
    if (TPageList* pages = ASheet.Pages()) {
        for (TPage* page : *pages) {
            if (page != nullptr) {
                UnionRect(T, T, page->BoundRect());
            }
        }
    }
    if (T.Left == M.Left) {
        T.Left = B.Left;
    }
    if (T.Top == M.Top) {
        T.Top = B.Top;
    }
    if (T.Right == M.Right) {
        T.Right = B.Right;
    }
    if (T.Bottom == M.Bottom) {
        T.Bottom = B.Bottom;
    }
    boxes.Trimmed = (ASheet.Flags() & sfBleedBackground) == 0 && T != B;
    B.Offset(boxes.BleedLeft, boxes.BleedTop);
    T.Offset(boxes.BleedLeft, boxes.BleedTop);
    return boxes;
}

struct TFreeLayer {
    void operator()(TLayer* ALayer) const { TAlbumObject::Free(ALayer); }
};
using TFilledBarcodes = std::vector<std::unique_ptr<TBarCodeBox, TFreeLayer>>;

// The layers brought up to date, their drawings kept in ADrawings to be blended later. The order's values go
// into copies of the barcode boxes (kept in AFilled until the drawings are blended), which are drawn in their
// place: an order leaves the project as it was. False when the render was ended meanwhile.
bool DrawLayers(TSheet& ASheet, const TRenderSheetOptions& AOptions, const TSheetBoxes& ABoxes,
                TIEBitmap& ABitmap, bool ASolidBackground, TRenderStage& AStage, TFilledBarcodes& AFilled,
                bool& AEnhancement) {
    TLayerList* layers = ASheet.Layers();
    if (layers == nullptr) {
        return true;
    }
    const bool lab = AOptions.Variant == TSheetPictureVariant::Lab;
    const TResampleFilter filter = RenderFilter();
    for (int i = 0; i < layers->Count(); ++i) {
        TLayer* layer = layers->Get(i);
        if (layer == nullptr) {
            continue;
        }
        AStage.LayerObjectNumber = layer->Storage() != nullptr ? layer->Storage()->GetObjectNumber(layer) : 0;
        if (auto* barcode = dynamic_cast<TBarCodeBox*>(layer)) {
            if (!lab) {
                continue;
            }
            if (AOptions.OnBarcode) {
                AFilled.emplace_back(TAlbumObject::Create<TBarCodeBox>(nullptr));
                AFilled.back()->Assign(*barcode);
                AOptions.OnBarcode(*AFilled.back());
                layer = AFilled.back().get();
            }
        }
        if (dynamic_cast<TProductMaskBox*>(layer) != nullptr || (layer->Flags() & lyMask) != 0 ||
            layer->InvalidContent()) {
            continue;
        }
        layer->Update();
        const TRect clip = layer->Locked() || (layer->Background() && !ABoxes.Trimmed) ? ABoxes.Bleed : ABoxes.Trim;
        // An empty clip would mean the whole bitmap to the drawing; here it means nothing shows.
        if (!clip.IsEmpty()) {
            layer->RenderToBitmap(ABitmap, clip, ABoxes.BleedLeft + layer->Left(), ABoxes.BleedTop + layer->Top(),
                                  layer->Right() - layer->Left(), layer->Bottom() - layer->Top(), true,
                                  ASolidBackground, filter);
        }
        if (auto* photo = dynamic_cast<TFrameBox*>(layer); photo != nullptr && photo->RequestImageEnhancement() > 0) {
            AEnhancement = true;
        }
        if (AOptions.Terminated && AOptions.Terminated()) {
            return false;
        }
    }
    return true;
}

// The sheet's colour under the drawings: white with the colour in the trim box for a trimmed sheet, else
// the colour (and its transparency) over the bleed box unless the first drawing covers it all.
void FillBackground(TIEBitmap& ABitmap, const TSheetBoxes& ABoxes, TAlphaColor ASheetColor,
                    const TLayerDrawings& ADrawings) {
    const TColor color = AlphaColorToColor(ASheetColor);
    const int alpha = static_cast<int>(ASheetColor >> 24);
    if (ABoxes.Trimmed) {
        ABitmap.Fill(0xFFFFFF);
        if (ASheetColor != kOpaqueWhite) {
            FillRect(ABitmap, ABoxes.Trim, color);
        }
    } else if (alpha < 255) {
        TIEBitmap* channel = ABitmap.AlphaChannel();
        channel->Fill(GreyColor(alpha));
        channel->SetFull(false);
        ABitmap.Fill(color);
    } else if (!ADrawings.FirstCoversWhole(ABitmap.Width(), ABitmap.Height())) {
        // A background drawn over the whole sheet first leaves nothing of this fill to see.
        ABitmap.Fill(color);
    }
}

// The pages over the drawings (a grey page of a colour sheet in grey); the numbered pages of a sheet that is
// not the lab's are counted into ANumberedPages.
void DrawPages(TSheet& ASheet, const TSheetBoxes& ABoxes, bool ALab, int* ANumberedPages, TIEBitmap& ABitmap) {
    TPageList* pages = ASheet.Pages();
    if (pages == nullptr) {
        return;
    }
    const TResampleFilter filter = RenderFilter();
    const TIEPixelFormat pixelFormat = ASheet.PixelFormat();
    for (TPage* page : *pages) {
        if (page == nullptr) {
            continue;
        }
        if (!ALab && page->Number() > 0 && ANumberedPages != nullptr) {
            ++*ANumberedPages;
        }
        const TRect place(ABoxes.BleedLeft + page->Left(), ABoxes.BleedTop + page->Top(),
                          ABoxes.BleedLeft + page->Right(), ABoxes.BleedTop + page->Bottom());
        page->RenderToBitmap(ABitmap, ABoxes.Bleed, place.Left, place.Top, place.Width(), place.Height(), true,
                             true, filter);
        if (page->ColorSpace() != pixelFormat && page->ColorSpace() == ie8g) {
            GreyRect(ABitmap, place);
        }
    }
}

// The lab's picture of a sheet turned by ARotation degrees, turned back, its transparency with it.
void RotateForLab(TIEBitmap& ABitmap, int ARotation, TColor ABackground) {
    const double angle = -ARotation;
    std::unique_ptr<TIEBitmap> alphaChannel = ABitmap.DetachAlphaChannel();
    RotateBitmapFast(ABitmap, angle, false, ColorToRGB(ABackground));
    if (alphaChannel != nullptr) {
        RotateAlphaFast(*alphaChannel, angle, false, 0);
        alphaChannel->SetFull(false);
        ABitmap.ReplaceAlphaChannel(std::move(alphaChannel));
    }
}

}  // namespace

std::unique_ptr<TIEBitmap> RenderSheet(TSheet& ASheet, const TRenderSheetOptions& AOptions,
                                       bool& AEnhancement) {
    QElapsedTimer lap;
    lap.start();
    TRenderStage ownStage;
    TRenderStage& stage = AOptions.Stage != nullptr ? *AOptions.Stage : ownStage;
    stage = {1, 0};
    AEnhancement = false;
    const bool lab = AOptions.Variant == TSheetPictureVariant::Lab;
    // The album is read under the store's lock, the pixels are drawn without it.
    TReadLock lock;
    lock.Enter(AOptions.Storage);

    const TSheetBoxes boxes = SheetBoxes(ASheet);
    const TAlphaColor sheetColor = ASheet.AlphaColor();
    const int rotation = ASheet.Rotation();
    const TIEPixelFormat pixelFormat = ASheet.PixelFormat();
    const bool transparent = !boxes.Trimmed && static_cast<int>(sheetColor >> 24) < 255;

    // The layers are brought up to date and their drawings kept, to be blended once the lock is left.
    auto bitmap = std::make_unique<TIEBitmap>();
    TFilledBarcodes filled;
    TLayerDrawings drawings(*bitmap);
    if (!DrawLayers(ASheet, AOptions, boxes, *bitmap, !transparent, stage, filled, AEnhancement)) {
        return nullptr;
    }
    drawings.Close();
    stage.LayerObjectNumber = 0;
    lock.Leave();

    bitmap->AllocateForOverwrite(boxes.Bleed.Width(), boxes.Bleed.Height(), ie24RGB);
    FillBackground(*bitmap, boxes, sheetColor, drawings);
    drawings.Draw(*bitmap);

    stage = {3, 0};
    lock.Enter(AOptions.Storage);
    DrawPages(ASheet, boxes, lab, AOptions.NumberedPages, *bitmap);
    lock.Leave();
    WriteLogFmt(QStringLiteral("Render LapTime=%d"), {static_cast<int>(lap.elapsed())}, 0);

    stage.Stage = 4;
    if (lab && rotation != 0) {
        RotateForLab(*bitmap, rotation, AlphaColorToColor(sheetColor));
    }
    if (bitmap->PixelFormat() != pixelFormat) {
        bitmap->SetPixelFormat(pixelFormat);
    }
    return bitmap;
}

void DecodePhotosAhead(TSheet& ASheet, TObjectStorage& AStorage, uint64_t AMaxBytes,
                       const std::function<void(uint64_t ABytes)>& AHold) {
    std::vector<TFrameBox*> boxes;
    std::vector<std::unique_ptr<TPhotoDecodeAhead>> plans;
    uint64_t bytes = 0;
    {
        TStorageLock lock(AStorage);
        TLayerList* layers = ASheet.Layers();
        for (int i = 0; layers != nullptr && i < layers->Count(); ++i) {
            auto* box = dynamic_cast<TFrameBox*>(layers->Get(i));
            if (box == nullptr || box->InvalidContent() || (box->Flags() & lyMask) != 0) {
                continue;
            }
            // The photo is drawn to its box in the same parallel step, so that drawing the sheet only
            // places the finished pictures.
            std::unique_ptr<TPhotoDecodeAhead> plan = box->PlanDecodeAhead(true);
            if (plan == nullptr) {
                continue;
            }
            const uint64_t size = plan->Bytes();
            if (!plans.empty() && bytes + size > AMaxBytes) {
                break;
            }
            bytes += size;
            boxes.push_back(box);
            plans.push_back(std::move(plan));
        }
    }
    if (AHold && bytes != 0) {
        AHold(bytes);
    }
    TParallel::For(0, static_cast<int>(plans.size()) - 1,
                   [&](int i) { plans[static_cast<size_t>(i)]->Decode(); });
    TStorageLock lock(AStorage);
    for (size_t i = 0; i < boxes.size(); ++i) {
        boxes[i]->SetDecodedAhead(std::move(plans[i]));
    }
}

void FreeSheetData(TSheet& ASheet, TObjectStorage& AStorage) {
    TStorageLock lock(AStorage);
    if (TLayerList* layers = ASheet.Layers()) {
        for (int i = 0; i < layers->Count(); ++i) {
            TLayer* layer = layers->Get(i);
            if (layer != nullptr && AStorage.ObjectExists(layer)) {
                AStorage.FreeResources(layer);
            }
        }
    }
    if (AStorage.ObjectExists(&ASheet)) {
        AStorage.FreeResources(&ASheet);
    }
}

TIOParams DefaultIOParams() {
    TIOParams params;
    params.FileType = ioJPEG;
    params.JPEG_ColorSpace = ioJPEG_YCbCr;
    params.JPEG_Quality = 98;
    params.JPEG_DCTMethod = ioJPEG_ISLOW;
    params.JPEG_CromaSubsampling = ioJPEG_MEDIUM;
    params.JPEG_Smooth = 5;
    params.JPEG_OptimalHuffman = false;
    params.JPEG_Progressive = false;
    return params;
}

bool IsPhotoPrint(int AWorkType, int AAlbumVERTSIZE) {
    return AWorkType == 1 &&
           (AAlbumVERTSIZE == 89 || AAlbumVERTSIZE == 102 || AAlbumVERTSIZE == 114 || AAlbumVERTSIZE == 127);
}

QString PictureFileName(const QString& AFileName, const TIEBitmap& ABitmap) {
    if (!ABitmap.HasAlphaChannel()) {
        return AFileName;
    }
    const QFileInfo info(AFileName);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".png"));
}

void RemoveDebugThumbnails() {
    if (UserDataFolder.isEmpty()) {
        return;
    }
    QDir folder(QDir(UserDataFolder).filePath(QStringLiteral("tmp")));
    for (const QString& name : folder.entryList({QStringLiteral("EXIF_*")}, QDir::Files | QDir::Hidden)) {
        folder.remove(name);
    }
}

QString WritePicture(const TIEBitmap& ABitmap, const QString& AFileName, const TPictureOptions& AOptions,
                     TFileSyncer* ASyncer) {
    const QString fileName = PictureFileName(AFileName, ABitmap);
    const bool png = ABitmap.HasAlphaChannel();
    try {
        TIOParams params = DefaultIOParams();
        params.FileType = png ? ioPNG : ioJPEG;
        const bool exported = AOptions.Variant == TSheetPictureVariant::Export;
        params.EXIF_Bitmap = FitBitmapToBox(ABitmap, 160, 120, exported ? AOptions.Rotation : 0);
        if (DebugLevel.load() == 0) {
            SaveBitmapToFile(
                *params.EXIF_Bitmap,
                QDir(UserDataFolder).filePath(QStringLiteral("tmp/EXIF_") + QFileInfo(fileName).fileName()));
        }
        params.DpiX = AOptions.PixelsPerInch;
        params.DpiY = AOptions.PixelsPerInch;
        params.EXIF_HasEXIFData = true;
        params.EXIF_Software = AppTitle;
        params.EXIF_Orientation = exported ? OrientationOf(AOptions.Rotation) : 1;
        params.PNG_Filter = ioPNG_FILTER_PAETH;
        params.PNG_Compression = 9;
        switch (ABitmap.PixelFormat()) {
            case ie8g:
                params.JPEG_ColorSpace = ioJPEG_GRAYLEV;
                break;
            case ie24RGB:
                params.JPEG_ColorSpace = ioJPEG_RGB;
                break;
            case ieCMYK:
                params.JPEG_ColorSpace = ioJPEG_CMYK;
                break;
            default:
                break;  // written as 24-bit RGB in YCbCr
        }
        if (!png && params.JPEG_ColorSpace == ioJPEG_RGB && AOptions.PhotoPrint) {
            params.JPEG_ColorSpace = ioJPEG_YCbCr;
        }
        if (ABitmap.PixelFormat() == ie24RGB && OutputProfile == WorkingProfile) {
            params.EXIF_ColorSpace = 1;
        }
        TImageEnIO io(const_cast<TIEBitmap*>(&ABitmap));  // writing only reads the bitmap
        io.Params() = params;
        // Encoded straight into the file, so that no copy of the whole picture is held.
        SaveFileDurably(fileName, [&](TStream& AFile) { io.SaveToStream(AFile, params.FileType); }, ASyncer);
    } catch (...) {
        QFile::remove(fileName);
        throw;
    }
    return fileName;
}

namespace {

// The memory of a picture of that many pixels, with its alpha channel (a byte a pixel) if it has one.
uint64_t PictureBytes(uint64_t APixels, int ABytesPerPixel, bool AAlpha) {
    return APixels * uint64_t(ABytesPerPixel) + (AAlpha ? APixels : 0);
}

uint64_t BitmapBytes(const TIEBitmap& ABitmap) {
    return PictureBytes(uint64_t(ABitmap.Width()) * uint64_t(ABitmap.Height()), ABitmap.BytesPerPixel(),
                        ABitmap.HasAlphaChannel());
}

}  // namespace

TPictureWriters::TPictureWriters(uint64_t AMaxBytes, int AThreads) : FMaxBytes(AMaxBytes) {
    const int threads = AThreads > 0 ? AThreads : ProcessorCount();
    for (int i = 0; i < threads; ++i) {
        FThreads.emplace_back([this, threads] { Serve(threads); });
    }
}

TPictureWriters::~TPictureWriters() {
    {
        std::lock_guard lock(FLock);
        FClosing = true;
    }
    FChanged.notify_all();
    for (std::thread& thread : FThreads) {
        thread.join();
    }
    // The pictures' buffers kept for the next ones are given back with the last of them.
    ReleaseKeptBuffers();
}

void TPictureWriters::RaiseFailure() {
    if (FFailure) {
        std::rethrow_exception(FFailure);
    }
}

void TPictureWriters::Add(std::shared_ptr<const TIEBitmap> ABitmap, const QString& AFileName,
                          const TPictureOptions& AOptions) {
    TJob job{std::move(ABitmap), AFileName, AOptions, 0};
    job.Bytes = BitmapBytes(*job.Bitmap);
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [&] {
        return FFailure || FBytes == 0 ||
               (FBytes + job.Bytes <= FMaxBytes && FQueue.size() < FThreads.size());
    });
    RaiseFailure();
    FBytes += job.Bytes;
    FQueue.push_back(std::move(job));
    lock.unlock();
    FChanged.notify_all();
}

void TPictureWriters::Abandon() {
    {
        std::lock_guard lock(FLock);
        for (const TJob& job : FQueue) {
            FBytes -= job.Bytes;
        }
        FQueue.clear();
    }
    FChanged.notify_all();
    FSyncer.Abandon();
}

void TPictureWriters::Join() {
    {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return FQueue.empty() && FBusy == 0; });
        RaiseFailure();
    }
    FSyncer.Wait();
}

void TPictureWriters::Serve(int AWriters) {
    // With a writer on every processor, the loops of one picture's writing would only compete with the
    // other writers.
    const TParallelWorker worker(AWriters);
    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [&] { return FClosing || !FQueue.empty(); });
        if (FQueue.empty()) {
            return;
        }
        TJob job = std::move(FQueue.front());
        FQueue.pop_front();
        ++FBusy;
        const bool skip = static_cast<bool>(FFailure);
        lock.unlock();
        std::exception_ptr failure;
        if (!skip) {
            try {
                WritePicture(*job.Bitmap, job.FileName, job.Options, &FSyncer);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        job.Bitmap.reset();
        ReturnFreeHeapPages();  // what encoding the picture left in the heap
        lock.lock();
        --FBusy;
        FBytes -= job.Bytes;
        if (failure && !FFailure) {
            FFailure = failure;
        }
        FChanged.notify_all();
    }
}

TSheetsAhead::TSheetsAhead(int ACount, int AThreads, std::vector<uint64_t> ABytes, uint64_t AMaxBytes,
                           TDraw ADraw)
    : FDraw(std::move(ADraw)),
      FCount(ACount),
      FWindow(std::max(AThreads, 1)),
      FBytes(std::move(ABytes)),
      FMaxBytes(AMaxBytes) {
    FBytes.resize(size_t(std::max(ACount, 0)));
    for (int i = 0; i < std::min(FWindow, ACount); ++i) {
        FThreads.emplace_back([this] { Serve(); });
    }
}

TSheetsAhead::~TSheetsAhead() {
    {
        std::lock_guard lock(FShared->Lock);
        FStopping = true;
    }
    FShared->Changed.notify_all();
    for (std::thread& thread : FThreads) {
        thread.join();
    }
}

TDrawnSheet TSheetsAhead::Take(int AIndex) {
    std::unique_lock lock(FShared->Lock);
    FShared->Changed.wait(lock, [&] { return FDone.count(AIndex) != 0; });
    TDrawnSheet result = std::move(FDone[AIndex]);
    FDone.erase(AIndex);
    ++FTaken;
    lock.unlock();
    FShared->Changed.notify_all();
    return result;
}

bool TSheetsAhead::Room(int AIndex) const {
    return FNext - FTaken < FWindow &&
           (FShared->Bytes == 0 || FShared->Bytes + FBytes[size_t(AIndex)] <= FMaxBytes);
}

void TSheetsAhead::Serve() {
    std::unique_lock lock(FShared->Lock);
    for (;;) {
        FShared->Changed.wait(lock, [&] { return FStopping || FNext >= FCount || Room(FNext); });
        if (FStopping || FNext >= FCount) {
            return;
        }
        const int index = FNext++;
        const uint64_t bytes = FBytes[size_t(index)];
        FShared->Bytes += bytes;
        FDrawing.insert(index);
        lock.unlock();
        TDrawnSheet sheet;
        uint64_t held = 0;
        const THold hold = [&](uint64_t AHeld) {
            std::unique_lock counted(FShared->Lock);
            FShared->Changed.wait(counted, [&] {
                return FStopping || *FDrawing.begin() == index || FShared->Bytes + AHeld <= FMaxBytes;
            });
            FShared->Bytes += AHeld;
            held += AHeld;
        };
        try {
            FDraw(index, sheet, FStopping, hold);
        } catch (...) {
            sheet.Failure = std::current_exception();
        }
        if (sheet.Bitmap != nullptr) {
            // The picture gives its bytes back once freed, by whoever holds it last.
            std::shared_ptr<TIEBitmap> drawn = std::move(sheet.Bitmap);
            TIEBitmap* picture = drawn.get();
            sheet.Bitmap = std::shared_ptr<TIEBitmap>(
                picture, [drawn = std::move(drawn), shared = FShared, bytes](TIEBitmap*) mutable {
                    drawn.reset();
                    {
                        std::lock_guard counted(shared->Lock);
                        shared->Bytes -= bytes;
                    }
                    shared->Changed.notify_all();
                });
        }
        lock.lock();
        FShared->Bytes -= held;
        FDrawing.erase(index);
        if (sheet.Bitmap == nullptr) {
            FShared->Bytes -= bytes;
        }
        FDone[index] = std::move(sheet);
        FShared->Changed.notify_all();
    }
}

// ---- TCustomOrderRender ---------------------------------------------------------------------------------

namespace {

// The photos decoded ahead of one sheet's drawing hold at most this many bytes.
constexpr uint64_t kDecodeAheadBytes = uint64_t{256} << 20;

// The sheets' pictures being drawn, drawn or written at once, with what their drawings load, hold at most this
// much a processor, and at least the minimum. More would keep more writers busy while the next sheets are
// drawn, but a short book would end before it filled the room, so that its peak would fall below a long one's;
// at this much, a book of 11 sheets on 8 processors still fills it.
constexpr uint64_t kSheetsBytesPerProcessor = uint64_t{36} << 20;
constexpr uint64_t kSheetsBytesMin = uint64_t{192} << 20;

// What the sheet's picture holds: its bleed box in its pixel format (24-bit while drawn), with an alpha
// channel when its colour is transparent.
uint64_t SheetPictureBytes(TSheet& ASheet) {
    const uint64_t pixels = uint64_t(std::max(ASheet.Width() + ASheet.BleedLeft() + ASheet.BleedRight(), 0)) *
                            uint64_t(std::max(ASheet.Height() + ASheet.BleedTop() + ASheet.BleedBottom(), 0));
    return PictureBytes(pixels, std::max(TIEBitmap::BytesPerPixelOf(ASheet.PixelFormat()), 3),
                        (ASheet.AlphaColor() >> 24) < 255);
}

// What the sheet's drawing loads besides its picture: each layer's picture over the layer's box, 24-bit with
// an alpha channel.
uint64_t LayerPicturesBytes(TSheet& ASheet, TObjectStorage& AStorage) {
    TStorageLock lock(AStorage);
    uint64_t bytes = 0;
    TLayerList* layers = ASheet.Layers();
    for (int i = 0; layers != nullptr && i < layers->Count(); ++i) {
        if (TLayer* layer = layers->Get(i)) {
            bytes += PictureBytes(uint64_t(std::max(layer->Right() - layer->Left(), 0)) *
                                      uint64_t(std::max(layer->Bottom() - layer->Top(), 0)),
                                  3, true);
        }
    }
    return bytes;
}

}  // namespace

void TCustomOrderRender::SetOrder(TOrder* AValue) {
    FOrder = AValue;
    FWorkNumbersAssigned = AValue != nullptr ? AValue->WorkNumbersAssigned() : 0;
}

void TCustomOrderRender::SetAlbum(TAlbum* AValue) {
    FAlbum = AValue;
    FStorage = nullptr;
    FProduct = nullptr;
    if (AValue == nullptr) {
        return;
    }
    FStorage = dynamic_cast<TCustomAlbumStorage*>(AValue->Owner());
    if (FStorage == nullptr) {
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    }
    FNumberOfPages = AValue->NumberOfPages();
    FProduct = CatalogueManager != nullptr ? CatalogueManager->Find<TProduct>(AValue->ID()) : nullptr;
}

void TCustomOrderRender::CheckInputs() const {
    if (FOrder == nullptr || FAlbum == nullptr) {
        throw EArgumentException(QStringLiteral("Falta el proyecto o el pedido que generar"));
    }
}

void TCustomOrderRender::StopAndWait() {
    Terminate();
    if (Started() && !Finished()) {
        WaitFor();
    }
}

void TCustomOrderRender::Progress(int AValue) {
    if (OnProgress) {
        Synchronize([&] { OnProgress(AValue); });
    }
}

void TCustomOrderRender::Frame(const TIEBitmap& ABitmap) {
    if (OnFrame) {
        Synchronize([&] { OnFrame(ABitmap); });
    }
}

std::shared_ptr<TIEBitmap> TCustomOrderRender::DrawSheet(int AIndex, TRenderSheetOptions& AOptions,
                                                         bool& AEnhancement, const TDrawn& ADrawn) {
    FStage = {1, 0};
    {
        TStorageLock lock(*FStorage);
        FSheet = FAlbum->Sheets()->Get(AIndex);
    }
    TLayerPicturesAhead pictures;
    pictures.Read(*FSheet, *FStorage);
    DecodePhotosAhead(*FSheet, *FStorage, kDecodeAheadBytes);
    AOptions.Terminated = [this] { return Terminated(); };
    AOptions.Stage = &FStage;
    AOptions.Storage = FStorage;
    std::shared_ptr<TIEBitmap> bitmap = RenderSheet(*FSheet, AOptions, AEnhancement);
    if (bitmap != nullptr) {
        TStorageLock lock(*FStorage);
        ADrawn(bitmap);
    }
    return bitmap;
}

void TCustomOrderRender::StartSheetsAhead(int ACount, std::function<void(TBarCodeBox&)> AOnBarcode) {
    // One sheet at a time, two from eight processors: each is drawn on its thread while its layers are read
    // and its photos decoded on every processor, and the writers encode the pictures on every processor
    // meanwhile. The pictures in flight, drawn or being written, and what the drawings load share one amount
    // of memory, so that at the start the drawing runs ahead and later the writers take it.
    const int threads = std::clamp(ProcessorCount() / 4, 1, 2);
    const uint64_t decodeBytes = kDecodeAheadBytes / uint64_t(threads);
    std::vector<uint64_t> bytes;
    {
        TStorageLock lock(*FStorage);
        for (int i = 0; i < std::min(ACount, FAlbum->Sheets()->Count()); ++i) {
            bytes.push_back(SheetPictureBytes(*FAlbum->Sheets()->Get(i)));
        }
    }
    FAhead = std::make_unique<TSheetsAhead>(
        ACount, threads, std::move(bytes),
        std::max(kSheetsBytesMin, kSheetsBytesPerProcessor * uint64_t(ProcessorCount())),
        [this, decodeBytes, AOnBarcode](int AIndex, TDrawnSheet& ASheet, const std::atomic<bool>& AStopping,
                                        const TSheetsAhead::THold& AHold) {
            ASheet.Stage = {1, 0};
            TSheet* sheet = nullptr;
            {
                TStorageLock lock(*FStorage);
                sheet = FAlbum->Sheets()->Get(AIndex);
            }
            // The layers' pictures are read off the store's lock, so that the drawing threads share it
            // only to load what is left.
            TLayerPicturesAhead pictures;
            pictures.Read(*sheet, *FStorage);
            // What the drawing holds, the layers' pictures just read and the photos it decodes, counts among the
            // pictures in flight: the sheet's own picture is drawn once there is room for it all.
            AHold(LayerPicturesBytes(*sheet, *FStorage));
            DecodePhotosAhead(*sheet, *FStorage, decodeBytes, AHold);
            TRenderSheetOptions options;
            options.Variant = TSheetPictureVariant::Lab;
            options.OnBarcode = AOnBarcode;
            options.Terminated = [this, &AStopping] { return Terminated() || AStopping.load(); };
            options.Stage = &ASheet.Stage;
            options.Storage = FStorage;
            ASheet.Bitmap = RenderSheet(*sheet, options, ASheet.Enhancement);
            ASheet.Stage = {5, 0};
            FreeSheetData(*sheet, *FStorage);
        });
}

void TCustomOrderRender::EndSheetsAhead() {
    if (FAhead == nullptr) {
        return;
    }
    FAhead.reset();
    FreeStoreData();
}

std::shared_ptr<TIEBitmap> TCustomOrderRender::TakeSheet(int AIndex, bool& AEnhancement) {
    TDrawnSheet drawn = FAhead->Take(AIndex);
    FStage = drawn.Stage;
    {
        TStorageLock lock(*FStorage);
        FSheet = FAlbum->Sheets()->Get(AIndex);
    }
    if (drawn.Failure) {
        std::rethrow_exception(drawn.Failure);
    }
    AEnhancement = drawn.Enhancement;
    return drawn.Bitmap;
}

void TCustomOrderRender::FreeStoreData() {
    FStage = {5, 0};
    TStorageLock lock(*FStorage);
    FStorage->FreeResources();
}

}  // namespace brv
