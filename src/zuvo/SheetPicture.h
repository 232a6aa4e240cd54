// The pictures an order is made of: every sheet rasterised at print resolution (RenderSheet) and written
// as a JPEG, or a PNG when it has transparency, with the lab's parameters (WritePicture). The lab batch and
// the XML export share both steps and differ where TSheetPictureVariant says.
//
// RenderSheet runs on the calling worker and reads the album under the store's lock but draws the pixels
// without it, so that several sheets may be drawn at once; WritePicture touches nothing shared and may run on
// several threads at once.
#pragma once

#include "album/Album.Layers.BarcodeBox.h"
#include "album/Album.Sheets.h"
#include "platform/imagepack/IEBitmap.h"
#include "platform/imagepack/IEIOParams.h"
#include "rtl/Threads.h"
#include "zuvo/Order.h"

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace brv {

class TAlbum;
class TCustomAlbumStorage;
class TProduct;

enum class TSheetPictureVariant {
    // The lab batch: barcode layers drawn with their placeholder filled in, the pixels turned by the
    // sheet's rotation, orientation tag 1.
    Lab,
    // The XML export: barcode layers left out (exported as data), the pixels unturned and the rotation
    // written into the orientation tag; numbered pages counted.
    Export,
};

// Where a render or a write stands, for the log line of a failure: 1 boxes and fill, 3 pages, 4 rotation,
// conversion and writing, 5 freeing the store's data, 6 notifications; the store's object number of the
// layer being drawn, 0 outside the layers.
struct TRenderStage {
    int Stage = 0;
    int LayerObjectNumber = 0;
    // "Error procesing Layer ObjectNumber=%d" or "Error at Stage=%d", a trace line (level 0).
    void LogFailure() const;
};

struct TRenderSheetOptions {
    TSheetPictureVariant Variant = TSheetPictureVariant::Lab;
    // Lab: fills in the placeholder of a copy of a barcode layer, which is drawn in the layer's place (the
    // project does not change); may raise.
    std::function<void(TBarCodeBox&)> OnBarcode;
    // Asked after each layer: true abandons the sheet.
    std::function<bool()> Terminated;
    // Export: counts the pages numbered above 0.
    int* NumberedPages = nullptr;
    TRenderStage* Stage = nullptr;
    // The store whose lock is taken while the album is read (nil: the caller holds what it needs); the
    // pixels are drawn without it.
    TObjectStorage* Storage = nullptr;
};

// The sheet's bleed box at its resolution, 24-bit (with an alpha channel when an untrimmed sheet's colour
// is transparent), its layers and pages drawn, turned (lab) and converted to the sheet's pixel format.
// AEnhancement is set when a photo box asks for image enhancement. Nil when Terminated answered true.
std::unique_ptr<TIEBitmap> RenderSheet(TSheet& ASheet, const TRenderSheetOptions& AOptions,
                                       bool& AEnhancement);

// Lets the store release the loaded data of the sheet's layers (their pictures and photos), under its lock.
void FreeSheetData(TSheet& ASheet, TObjectStorage& AStorage);

// Decodes the photos the next drawing of the sheet's photo boxes needs and draws each to its box, side by side
// and without the store's lock, and hands each box its pictures; at most AMaxBytes of decoded and drawn
// photos (the rest decode as they are drawn). Boxes whose picture is current need none. AHold, when given,
// is told the bytes planned before they are decoded.
void DecodePhotosAhead(TSheet& ASheet, TObjectStorage& AStorage, uint64_t AMaxBytes,
                       const std::function<void(uint64_t ABytes)>& AHold = {});

// The save parameters every picture starts from: JPEG in YCbCr at quality 98, accurate integer DCT, medium
// (2x1) chroma subsampling, smoothing 5, standard Huffman tables, not progressive.
TIOParams DefaultIOParams();

struct TPictureOptions {
    TSheetPictureVariant Variant = TSheetPictureVariant::Lab;
    // The sheet's rotation: the export's thumbnail angle and orientation tag.
    int Rotation = 0;
    // The album's resolution, written as the picture's.
    int PixelsPerInch = 0;
    // A print of a photo-print size (work type 1, album height 89, 102, 114 or 127 mm): its RGB picture is
    // stored as YCbCr.
    bool PhotoPrint = false;
};

// True for the work type and album height of a photo print.
bool IsPhotoPrint(int AWorkType, int AAlbumVERTSIZE);

// The name WritePicture writes: AFileName with ".png" in place of its extension when the bitmap has an alpha
// channel.
QString PictureFileName(const QString& AFileName, const TIEBitmap& ABitmap);

// Files forced to disk on a thread of their own, in the order handed over, so that the threads that wrote them
// go on with their work meanwhile instead of waiting for the disk. A file whose forcing fails is removed.
class TFileSyncer {
public:
    TFileSyncer();
    // Waits for the thread; the files not yet forced are left as they are.
    ~TFileSyncer();
    TFileSyncer(const TFileSyncer&) = delete;
    TFileSyncer& operator=(const TFileSyncer&) = delete;

    // Takes over AHandle, open on the written file AFileName, to force it to disk and close it.
    void Add(int AHandle, const QString& AFileName);
    // Waits until every file handed over is on disk; raises the first failure.
    void Wait();
    // Closes the files not yet forced, which are left as they are (a run that stops removes them).
    void Abandon();

private:
    struct TFile {
        int Handle;
        QString Name;
    };
    void Serve();

    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<TFile> FQueue;
    bool FSyncing = false;
    bool FClosing = false;
    std::exception_ptr FFailure;
    std::thread FThread;
};

// Writes the picture with its EXIF data (software, resolution, orientation, a 160 x 120 thumbnail, colour
// space) and forces it to disk, or hands it to ASyncer to be forced there; returns the name written
// (PictureFileName). A failure leaves no file and passes on. At log level 0 the thumbnail is also saved as
// "tmp/EXIF_<name>" of the user data folder.
QString WritePicture(const TIEBitmap& ABitmap, const QString& AFileName, const TPictureOptions& AOptions,
                     TFileSyncer* ASyncer = nullptr);
// Removes the thumbnails WritePicture saved at log level 0: they show the customer's photos and live only as
// long as the order's work.
void RemoveDebugThumbnails();

// Writes the bytes as the file and forces them to disk; a failure removes the file and passes on.
void SaveFileDurably(const QString& AFileName, const void* AData, int64_t ASize);
// Writes the file with AWrite and forces it to disk, or hands it to ASyncer to be forced there; a failure
// removes the file and passes on.
void SaveFileDurably(const QString& AFileName, const std::function<void(TStream&)>& AWrite,
                     TFileSyncer* ASyncer = nullptr);

// Pictures written on threads of their own while the caller draws the next sheet: up to one writer per
// processor, at most one picture waiting per writer, and at most AMaxBytes of pictures waiting or being
// written (at least one picture), so that memory holds a few sheets whatever the number of sheets; after each
// picture the writer gives the heap's free pages back, which its encoding would otherwise leave. The caller
// chooses every name (PictureFileName) before it hands the bitmap over. The first failure is raised again by
// the next Add or by Join; later pictures are then dropped. The destructor waits for the writers.
class TPictureWriters {
public:
    explicit TPictureWriters(uint64_t AMaxBytes = uint64_t{192} << 20, int AThreads = 0);
    ~TPictureWriters();
    TPictureWriters(const TPictureWriters&) = delete;
    TPictureWriters& operator=(const TPictureWriters&) = delete;

    // Waits for room, then queues the picture.
    void Add(std::shared_ptr<const TIEBitmap> ABitmap, const QString& AFileName,
             const TPictureOptions& AOptions);
    // Waits until every picture is written and on disk; raises the first failure.
    void Join();
    // Drops the pictures not yet started (a run that stops); those being written still end.
    void Abandon();

private:
    struct TJob {
        std::shared_ptr<const TIEBitmap> Bitmap;
        QString FileName;
        TPictureOptions Options;
        uint64_t Bytes = 0;
    };
    void Serve(int AWriters);
    void RaiseFailure();

    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<TJob> FQueue;
    std::vector<std::thread> FThreads;
    uint64_t FMaxBytes;
    uint64_t FBytes = 0;  // of the pictures queued or being written
    int FBusy = 0;
    bool FClosing = false;
    std::exception_ptr FFailure;
    // The written pictures are forced to disk there, so that a writer goes on to the next meanwhile.
    TFileSyncer FSyncer;
};

// A sheet drawn by TSheetsAhead.
struct TDrawnSheet {
    std::shared_ptr<TIEBitmap> Bitmap;  // nil when the drawing was abandoned
    bool Enhancement = false;
    TRenderStage Stage;
    std::exception_ptr Failure;
};

// Sheets drawn ahead of their use on threads of their own and handed over in their order. At most AThreads
// sheets are being drawn or wait to be taken at once. A sheet's picture counts ABytes[index] from the start
// of its drawing until the picture is freed, wherever that happens (a writer, say), and a sheet starts only
// while the bytes counted leave room for it within AMaxBytes (or none is counted), so that memory holds a
// fixed amount of pictures whatever the number of sheets. The pictures taken must therefore be freed without
// waiting for later sheets. ADraw runs on the drawing threads, once for every index, started in the indexes'
// order; what it raises is handed over with its sheet. What a drawing loads besides its picture (the layers'
// pictures, say) it counts with AHold, which waits for room as a sheet does (the earliest sheet being drawn
// never waits), until the drawing ends. The destructor draws no further sheet, tells those being drawn to
// stop (AStopping) and waits for them.
class TSheetsAhead {
public:
    using THold = std::function<void(uint64_t ABytes)>;
    using TDraw = std::function<void(int AIndex, TDrawnSheet& ASheet, const std::atomic<bool>& AStopping,
                                     const THold& AHold)>;
    TSheetsAhead(int ACount, int AThreads, std::vector<uint64_t> ABytes, uint64_t AMaxBytes, TDraw ADraw);
    ~TSheetsAhead();
    TSheetsAhead(const TSheetsAhead&) = delete;
    TSheetsAhead& operator=(const TSheetsAhead&) = delete;

    // Waits for the sheet AIndex, the next in order, and hands it over.
    TDrawnSheet Take(int AIndex);

private:
    // What outlives the object: the pictures handed over give their bytes back when freed.
    struct TShared {
        std::mutex Lock;
        std::condition_variable Changed;
        uint64_t Bytes = 0;  // of the pictures being drawn, drawn or not yet freed
    };
    void Serve();
    bool Room(int AIndex) const;

    TDraw FDraw;
    int FCount;
    int FWindow;
    std::vector<uint64_t> FBytes;
    uint64_t FMaxBytes;
    std::shared_ptr<TShared> FShared = std::make_shared<TShared>();
    int FNext = 0;   // the next sheet to start
    int FTaken = 0;  // sheets handed over
    std::set<int> FDrawing;  // the sheets being drawn
    std::atomic<bool> FStopping{false};
    std::map<int, TDrawnSheet> FDone;
    std::vector<std::thread> FThreads;
};

// What the order renderer and the XML exporter share: the order and the album they read, the events on the
// main thread and the pictures written on writer threads. A derived class stops and awaits the thread in
// its own destructor (StopAndWait), before its members go.
class TCustomOrderRender : public TThread {
public:
    using TRenderOnFrame = std::function<void(const TIEBitmap& ABitmap)>;
    using TRenderOnProgress = std::function<void(int AProgress)>;

    TOrder* Order() const { return FOrder; }
    virtual void SetOrder(TOrder* AValue);
    TAlbum* Album() const { return FAlbum; }
    // Also takes the album's store (which must be a project store: EInvalidCast otherwise), its number of
    // pages and its catalogue product.
    void SetAlbum(TAlbum* AValue);
    // The sheet being drawn.
    TSheet* Sheet() const { return FSheet; }

    // 0 to 100, on the main thread.
    TRenderOnProgress OnProgress;
    // The finished sheet, on the main thread; valid during the call only.
    TRenderOnFrame OnFrame;

protected:
    // Raises when the order or the album was not given before the start.
    void CheckInputs() const;
    void StopAndWait();
    void Progress(int AValue);
    void Frame(const TIEBitmap& ABitmap);
    using TDrawn = std::function<void(const std::shared_ptr<TIEBitmap>& ABitmap)>;
    // Draws the sheet at AIndex (FSheet afterwards) with its photos decoded ahead, under the store's lock;
    // nil when the thread was asked to stop meanwhile. ADrawn runs with the picture under the same lock.
    std::shared_ptr<TIEBitmap> DrawSheet(int AIndex, TRenderSheetOptions& AOptions, bool& AEnhancement,
                                         const TDrawn& ADrawn);
    // Lets the store release the loaded data of the sheet drawn.
    void FreeStoreData();
    // Starts drawing the sheets [0, ACount) of the album ahead (lab variant, barcodes filled in by
    // AOnBarcode) for TakeSheet; each drawn sheet's data is released at once. EndSheetsAhead stops the
    // drawing, if any, and releases the store's data.
    void StartSheetsAhead(int ACount, std::function<void(TBarCodeBox&)> AOnBarcode);
    void EndSheetsAhead();
    // The sheet at AIndex (FSheet afterwards), drawn ahead; nil when the thread was asked to stop meanwhile.
    // A failure passes on with its stage in FStage.
    std::shared_ptr<TIEBitmap> TakeSheet(int AIndex, bool& AEnhancement);

    TOrder* FOrder = nullptr;
    int FWorkNumbersAssigned = 0;
    TCustomAlbumStorage* FStorage = nullptr;
    TAlbum* FAlbum = nullptr;
    TSheet* FSheet = nullptr;
    TProduct* FProduct = nullptr;
    int FNumberOfPages = 0;
    std::unique_ptr<TPictureWriters> FWriters;
    std::unique_ptr<TSheetsAhead> FAhead;
    TRenderStage FStage;
};

}  // namespace brv
