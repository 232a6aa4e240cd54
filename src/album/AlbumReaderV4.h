// The reader of the oldest project files (format version 4): flat sequential files, not object stores.
// It builds the sheets, pages and layers of a new project in the store it is given from the old file,
// corrects what the old format got wrong (page and layer edges stored one pixel short, crops of photos
// turned by their EXIF orientation, crops that do not fit their box, the spine text of covers) and records
// each correction in the store's problem list.
//
// Layout of a version-4 file (little-endian; strings are an int32 byte count and Windows-1252 bytes,
// blocks an int32 count and the bytes, colours screen colours with red in the low byte):
//   header    signature (8), FileVersion, FileSize, CheckSum (int32 each; only the version is used)
//   album     ID, HORZSIZE, VERTSIZE, PixelsPerInch, (int32), Width, Height, NumberOfPages, (bool),
//             NumberOfPagesMin, NumberOfPagesMax, NumberOfPagesMul, four bleeds, PageNumberStyle,
//             sheet count, sheets
//   sheet     Width, Height, colour, category, thumbnail block (BMP), page count, pages, layer count,
//             layers
//   page      Number, Left, Top, Right - 1, Bottom - 1, Category
//   layer     type byte (129 image, 130 photo, 131 text, 132 barcode), Left, Top, Right - 1, Bottom - 1,
//             colour, Locked, InvalidContent, then the kind's own part
// Only version 4 exists as a reader: older files (1 to 3) are refused by the project loader.
//
// Failures: a damaged or cut file raises EProjectDamaged naming the byte offset where reading stopped;
// the sheet being read is freed. An unreadable photo is not a failure: its box stays without photo.
#pragma once

#include "album/Album.Pages.h"
#include "rtl/Streams.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace brv {

class TAlbum;
class TBarCodeBox;
class TCustomAlbumStorage;
class TFrameBox;
class TLayer;
class TObjectStorageReader;
class TPage;
class TRTFBox;
class TSheet;

// The placement of page numbers that an album-wide page-number style of the older files stands for
// (0 none, 1 centred, 2 outer edge, 3 inner edge, 4 left, 5 right at the bottom; any other value at the
// bottom with the alignment left as it is).
void PageNumberPlacement(int AStyle, TPageNumberPosition& APosition, TPageNumberAlignment& AAlignment);

// Sender, Position, Size: the file position reached and the file's size.
using TOnProgressNotify = std::function<void(void* Sender, int64_t Position, int64_t Size)>;

// What every reader of old project files holds.
class TCustomAlbumReader {
public:
    virtual ~TCustomAlbumReader() = default;

    bool Preview = false;
    TAlbum* Album = nullptr;                      // the album to fill; not owned
    TCustomAlbumStorage* AlbumStorage = nullptr;  // the new project store; not owned
    TOnProgressNotify OnProgress;

    // Fills Album from the file; called once on a new reader.
    virtual void LoadFromFile(const QString& AFileName) = 0;

protected:
    TStream* FStream = nullptr;
    int64_t FFileSize = 0;
    int32_t FFileVersion = 0;
    int32_t FCheckSum = 0;
    TSheet* FSheet = nullptr;
    int FSheetNumber = 0;
};

class TAlbumReaderV4 : public TCustomAlbumReader {
public:
    void LoadFromFile(const QString& AFileName) override;

private:
    void Progress();
    void ReadHeader();
    void ReadAlbum();
    TSheet* ReadSheet();
    TPage* ReadPage();
    TLayer* ReadLayer();
    // May hand back another layer that takes the photo box's place (a decoration becomes an image box).
    TLayer* ReadFrameBox(TFrameBox* ABox);
    void ReadRTFBox(TRTFBox& ABox);
    void ReadBarCodeBox(TBarCodeBox& ABox);
    // Fits a crop that does not match its box (fit mode) and switches the box to fill mode.
    void FixCrop(TFrameBox& ABox);
    void FixBackText(TLayer* ALayer);
    // A block's bytes (nil for an empty block); in preview mode nothing is read and nil returned.
    std::unique_ptr<TMemoryStream> ReadBlock(bool ASkip);
    int32_t ReadCount(const char* AWhat);

    std::unique_ptr<TObjectStorageReader> FReader;
    int FBleedLeft = 0;
    int FBleedTop = 0;
    int FBleedRight = 0;
    int FBleedBottom = 0;
    int FPageNumberStyle = 0;
    // The crop of the photo box just read, as it refers to the photo shown.
    TRect FCrop;
};

}  // namespace brv
