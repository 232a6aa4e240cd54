#include "album/Album.h"

#include "album/Album.Layers.Internal.h"
#include "core/Debug.h"

#include <algorithm>
#include <array>

namespace brv {

using albumrecords::ObjectNumberOf;
using albumrecords::ObjectRefAs;

TAlbum::~TAlbum() {
    // With a store, the sheet list is the store's object; without one the album holds it outright.
    if (FStorage == nullptr) {
        BeforeFree();
    }
}

void TAlbum::BeforeFree() {
    TSheetList* sheets = FSheets;
    FSheets = nullptr;
    TAlbumObject::Free(sheets);
}

TSheetList* TAlbum::Sheets() {
    LoadResources();
    if (FSheets == nullptr && !(FStorage != nullptr && FStorage->FailSafe())) {
        FSheets = Create<TSheetList>(FOwner);
    }
    return FSheets;
}

void TAlbum::SetSheets(TSheetList* AValue) {
    LoadResources();
    if (AValue != FSheets) {
        TSheetList* old = FSheets;
        FSheets = AValue;
        TAlbumObject::Free(old);
        StorageInvalidate();
    }
}

void TAlbum::ReNumberPages(int AIndex) {
    WriteLog(QStringLiteral("TAlbum.ReNumberPages(AIndex=%1) >>>").arg(AIndex), 0);
    int counter = 0;
    TSheetList* sheets = Sheets();
    const int n = sheets != nullptr ? sheets->Count() : 0;
    for (int i = std::max(AIndex, 0); i < n; ++i) {
        TSheet* sheet = sheets->Get(i);
        if (sheet == nullptr || sheet->Pages() == nullptr) {
            continue;
        }
        for (TPage* page : *sheet->Pages()) {
            if (page->Number() > 0) {
                counter = counter == 0 ? PageNumberFirst() : counter + 1;
                page->SetNumber(counter);
            }
        }
    }
    SetNumberOfPages(counter + PageNumberLast());
    WriteLog(QStringLiteral("TAlbum.ReNumberPages(AIndex=%1) <<<").arg(AIndex), 0);
}

bool TAlbum::CheckNumberOfPages() {
    const int pages = NumberOfPages();
    if (pages < NumberOfPagesMin() || pages > NumberOfPagesMax()) {
        return false;
    }
    if (NumberOfPagesMul() > 0 && (pages - NumberOfPagesMin()) % NumberOfPagesMul() != 0) {
        return false;
    }
    int last = 0;
    if (TSheetList* sheets = Sheets()) {
        for (TSheet* sheet : *sheets) {
            if (sheet == nullptr || sheet->Pages() == nullptr) {
                continue;
            }
            for (TPage* page : *sheet->Pages()) {
                const int number = page->Number();
                if (number <= 0) {
                    continue;
                }
                if (number != (last == 0 ? PageNumberFirst() : last + 1)) {
                    return false;
                }
                last = number;
            }
        }
    }
    return last + PageNumberLast() == pages;
}

namespace {

bool OneOf(int AValue, std::initializer_list<int> AList) {
    return std::find(AList.begin(), AList.end(), AValue) != AList.end();
}

}  // namespace

void TAlbum::Fix1() {
    const int id = FID;
    if (id == 22) {
        FPaperSize = 69;
        FID = 506;
    } else if (id >= 53 && id <= 64) {
        FPaperSize = id + 17;
        FID = 506;
    } else if (id >= 256 && id <= 260) {
        FPaperSize = id - 174;
        FID = 506;
    } else if (id >= 262 && id <= 268) {
        FID = id + 8;
        FNumberOfPagesMax = 2;
        FNumberOfPagesMul = 1;
    } else if (OneOf(id, {290, 296, 298, 300, 302, 417, 419, 421, 423, 425, 443, 445})) {
        FID = id + 1;
        FFoldID = 5;
    } else if (OneOf(id, {291, 297, 299, 301, 303, 418, 420, 422, 424, 426, 444, 446})) {
        if (FFoldID == 0) {
            FFoldID = 3;
        }
    } else if (OneOf(id, {308, 311})) {
        FID = id + 2;
        FFoldID = 7;
    } else if (OneOf(id, {309, 312, 427, 429, 431, 433, 435, 437, 439, 441})) {
        FID = id + 1;
        FFoldID = 4;
    } else if (OneOf(id, {310, 313, 428, 430, 432, 434, 436, 438, 440, 442})) {
        if (FFoldID == 0) {
            FFoldID = 6;
        }
    }
}

void TAlbum::WriteRecord(TStream& AStream, bool ATemplate) {
    TObjectStorageWriter writer(AStream);
    const int pixelsPerInch = PixelsPerInch();
    const std::array<int32_t, 23> values = {ID(),
                                            HORZSIZE(),
                                            VERTSIZE(),
                                            pixelsPerInch,
                                            pixelsPerInch,
                                            Width(),
                                            Height(),
                                            PageNumberFirst(),
                                            PageNumberLast(),
                                            NumberOfPagesMin(),
                                            NumberOfPagesMax(),
                                            NumberOfPagesMul(),
                                            StyleID(),
                                            ATemplate ? 0 : RequestImageEnhancement(),
                                            BackSize(),
                                            PaperSize(),
                                            CoverID(),
                                            ColorID(),
                                            CanvasFrameID(),
                                            FoldID(),
                                            OptionA(),
                                            PaperSurface(),
                                            NumberOfPages()};
    for (int32_t value : values) {
        writer.WriteInteger(value);
    }
    // No list is made while the store writes: a missing list is 0 and made on first use after reading.
    writer.WriteInteger(ObjectNumberOf(FStorage, FSheets));
}

void TAlbum::ReadRecord(TStream& AStream, int AVersion) {
    if (AVersion != kRecordVersion) {
        throw Exception(QStringLiteral("ObjectVersion %1 Invalid").arg(AVersion));
    }
    TObjectStorageReader reader(AStream);
    for (int* field : {&FID, &FHORZSIZE, &FVERTSIZE, &FPixelsPerInch}) {
        *field = reader.ReadInteger();
    }
    reader.ReadInteger();  // the resolution's second copy
    for (int* field :
         {&FWidth, &FHeight, &FPageNumberFirst, &FPageNumberLast, &FNumberOfPagesMin, &FNumberOfPagesMax,
          &FNumberOfPagesMul, &FStyleID, &FRequestImageEnhancement, &FBackSize, &FPaperSize, &FCoverID,
          &FColorID, &FCanvasFrameID, &FFoldID, &FOptionA, &FPaperSurface, &FNumberOfPages}) {
        *field = reader.ReadInteger();
    }
    FSheets = ObjectRefAs<TSheetList>(FStorage, reader.ReadInteger());
}

}  // namespace brv
