/*
 * Manages an album's sheets, page numbering and page count, and writes and reads the album's
 * record. The sheet list is loaded or made on first use, so the methods reach it through Sheets()
 * and allow for nil. Renumbering stores the page count that the growing and shrinking loops test,
 * so every inserted or deleted sheet is followed by a renumbering. Growth copies sheets out of a
 * product template opened in a store of its own, while shrinking deletes from the end of the inner
 * sheets. Record writing and reading depend on the same fixed field order.
 */
#include "album/Album.h"

#include "album/Album.Layers.Internal.h"
#include "album/Album.Storage.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.h"
#include "core/Debug.h"

#include <algorithm>
#include <array>

#include <QElapsedTimer>

namespace brv {

using albumrecords::ObjectNumberOf;
using albumrecords::ObjectRefAs;

TAlbum::~TAlbum() {
    // With a store, the sheet list is the store's object; without one the album holds it outright.
    if (FStorage == nullptr) {
        BeforeFree();
    }
}

// The field is cleared before the list is freed, so the album never points at a list that is being
// destroyed.
void TAlbum::BeforeFree() {
    TSheetList* sheets = FSheets;
    FSheets = nullptr;
    TAlbumObject::Free(sheets);
}

// The result is nil when the album has no list and its store is in FailSafe, where none is made
// up; callers must test for it.
TSheetList* TAlbum::Sheets() {
    LoadResources();
    if (FSheets == nullptr && !(FStorage != nullptr && FStorage->FailSafe())) {
        FSheets = Create<TSheetList>(FOwner);
        StorageInvalidate();  // the record names the new list from the next save on
    }
    return FSheets;
}

// The album takes over AValue and frees the list it held. Setting the list it already holds must
// do nothing, as it would otherwise free the list in use.
void TAlbum::SetSheets(TSheetList* AValue) {
    LoadResources();
    if (AValue != FSheets) {
        TSheetList* old = FSheets;
        FSheets = AValue;
        TAlbumObject::Free(old);
        StorageInvalidate();
    }
}

// Gives the numbered pages consecutive numbers in sheet order, starting at sheet AIndex, and
// stores the resulting page count. Numbering begins at the first value on that sheet whatever the
// earlier sheets hold, so callers here pass 0 to cover the whole album. Pages numbered 0 or below
// stay as they are.
void TAlbum::ReNumberPages(int AIndex) {
    WriteLog(QStringLiteral("TAlbum.ReNumberPages(AIndex=%1) >>>").arg(AIndex), 0);
    // A page is numbered while its number is above 0, so the numbering starts at 1 at the lowest: a product
    // numbered from 0 would give its first page 0 and lose it (and every page after it, as the count of
    // numbered pages never grew) at the next renumbering.
    const int first = std::max(PageNumberFirst(), 1);
    int counter = 0;
    bool numbered = false;
    TSheetList* sheets = Sheets();
    const int n = sheets != nullptr ? sheets->Count() : 0;
    for (int i = std::max(AIndex, 0); i < n; ++i) {
        TSheet* sheet = sheets->Get(i);
        if (sheet == nullptr || sheet->Pages() == nullptr) {
            continue;
        }
        for (TPage* page : *sheet->Pages()) {
            if (page->Number() > 0) {
                counter = numbered ? counter + 1 : first;
                numbered = true;
                page->SetNumber(counter);
            }
        }
    }
    // The count is the last number given plus PageNumberLast(). With a first number of 3, four
    // numbered pages get 3 to 6, and a PageNumberLast() of 2 stores 8. Without numbered pages the
    // count is PageNumberLast() alone.
    StoreNumberOfPages(counter + PageNumberLast());
    WriteLog(QStringLiteral("TAlbum.ReNumberPages(AIndex=%1) <<<").arg(AIndex), 0);
}

// The cover is sheet 0 by position. A CoverID other than 0 is not enough: the result is still nil
// when the catalogue lacks the cover, when the cover carries cfNone, or when the album has no
// sheets.
TSheet* TAlbum::Cover() {
    if (CoverID() == 0) {
        return nullptr;
    }
    TProductCover* cover =
        CatalogueManager != nullptr ? CatalogueManager->Find<TProductCover>(CoverID()) : nullptr;
    if (cover == nullptr) {
        WriteLog(QStringLiteral("TAlbum.Cover CoverID=%1 not in the catalogue").arg(CoverID()), 2);
        return nullptr;
    }
    if ((cover->Flags() & TProductCover::cfNone) != 0 || Sheets() == nullptr || Sheets()->Count() == 0) {
        return nullptr;
    }
    return Sheets()->Get(0);
}

namespace {

constexpr TSheetFlags kInsertable = sfRepeatable;  // bits 1 and 2

// Both bits must be set; a plain test for non-zero would also accept a sheet that has just one of
// them.
bool Insertable(TSheet* ASheet) {
    return (ASheet->Flags() & kInsertable) == kInsertable;
}

}  // namespace

// Looks up the product's template only when the album has to grow, and raises before any sheet is
// touched when there is none.
void TAlbum::SetNumberOfPages(int AValue) {
    LoadResources();
    QString templateFile;
    // Compares with the value after limiting, as the overload will. With a maximum of 60, asking
    // for 80 on an album of 60 pages needs no template.
    if (NumberOfPages() < std::min(std::max(AValue, NumberOfPagesMin()), NumberOfPagesMax())) {
        TProduct* product = CatalogueManager != nullptr ? CatalogueManager->Find<TProduct>(ID()) : nullptr;
        if (product == nullptr || product->Template() == nullptr) {
            throw Exception(QStringLiteral("Product %1 has no template").arg(ID()));
        }
        templateFile = product->Template()->FileName();
    }
    SetNumberOfPages(AValue, templateFile);
}

// Works in whole sheets, so the result can pass AValue: with two-page sheets, growing from 20
// towards 23 ends at 24, and shrinking from 24 towards 21 ends at 20. An album without a page step
// or with equal limits is left alone.
void TAlbum::SetNumberOfPages(int AValue, const QString& ATemplateFileName) {
    WriteLog(QStringLiteral("TAlbum.SetNumberOfPages(AValue=%1) >>>").arg(AValue), 0);
    LoadResources();
    if (NumberOfPagesMul() == 0 || NumberOfPagesMin() == NumberOfPagesMax()) {
        return;
    }
    AValue = std::min(std::max(AValue, NumberOfPagesMin()), NumberOfPagesMax());
    QElapsedTimer lap;
    lap.start();
    TSheetList* sheets = Sheets();
    if (NumberOfPages() < AValue) {
        // This store owns the template's sheets, so it must stay alive until the last copy is
        // made.
        TCustomAlbumStorage templateStore;
        templateStore.LoadFromFile(ATemplateFileName, true);
        TAlbum* templateAlbum = templateStore.Album();
        TSheetList* templateSheets = templateAlbum->Sheets();
        TSheet* repeatSheet = nullptr;
        // The template's last insertable sheet is the fallback, repeated once the template has no
        // further sheet to give. It may be nil, which ends the growing there.
        for (int i = templateSheets->Count() - 1; i >= 0 && repeatSheet == nullptr; --i) {
            if (Insertable(templateSheets->Get(i))) {
                repeatSheet = templateSheets->Get(i);
            }
        }
        // New sheets go behind the last insertable one, so whatever closes the album stays at its
        // end. Sheet 0 is skipped when the album has a CoverID. Without an anchor the album stays
        // unchanged.
        int anchor = -1;
        const int lowest = CoverID() != 0 ? 1 : 0;
        for (int i = sheets->Count() - 1; i >= lowest && anchor < 0; --i) {
            if (Insertable(sheets->Get(i))) {
                anchor = i;
            }
        }
        if (anchor < 0) {
            return;
        }
        const bool cover = Cover() != nullptr;
        const bool templateCover = templateAlbum->Cover() != nullptr;
        int insertAt = anchor + 1;
        // Shifts the position by one when just one side has a cover sheet. For an insert position
        // of 10, the template sheet is 11 if only the template has a cover, 9 if only the album
        // has one, and 10 otherwise.
        int templateIndex = insertAt + (!cover && templateCover ? 1 : 0) - (cover && !templateCover ? 1 : 0);
        // Each copy goes in whole or not at all: a sheet whose copy failed is freed and the growing stops
        // with the error, so that no half-copied sheet is ever saved.
        const auto insertCopy = [&](TSheet& ASource) {
            TSheet* sheet = Create<TSheet>(FOwner);
            try {
                sheet->Assign(ASource);
                sheet->RefreshThumbnail();
            } catch (...) {
                TAlbumObject::Free(sheet);
                throw;
            }
            sheets->Insert(insertAt, sheet);
            // Numbers the copied pages and updates the count that the loop below tests.
            ReNumberPages(0);
        };
        while (NumberOfPages() < AValue) {
            if (templateIndex >= 0 && templateIndex < templateSheets->Count()) {
                TSheet* source = templateSheets->Get(templateIndex);
                // The first template sheet that is not an inner one ends the growing, even if
                // AValue is not reached.
                if ((source->Flags() & sfInner) == 0) {
                    break;
                }
                insertCopy(*source);
                templateStore.FreeUnchangedResources();  // read-only: made-up lists stay
                if (FStorage != nullptr) {
                    FStorage->FreeResources();
                }
                // Both positions advance together, so the next template sheet lands right behind
                // the copy just inserted.
                ++templateIndex;
                ++insertAt;
            } else {
                if (repeatSheet == nullptr) {
                    break;
                }
                // A repeat sheet without numbered pages adds nothing to the count: its copy is taken back
                // and the growing stops rather than repeating it for ever.
                const int before = NumberOfPages();
                insertCopy(*repeatSheet);
                if (NumberOfPages() <= before) {
                    // insertAt has not advanced yet, so it still points at the copy just inserted;
                    // renumbering then restores the count.
                    sheets->Delete(insertAt);
                    ReNumberPages(0);
                    break;
                }
                if (FStorage != nullptr) {
                    FStorage->FreeResources();
                }
                ++insertAt;
            }
        }
    } else {
        // Finds the end of the first unbroken run of inner sheets. For cover, inner, inner, other,
        // inner the result is 2; the later inner sheet is not considered.
        int last = -1;
        for (int i = CoverID() != 0 ? 1 : 0; i < sheets->Count(); ++i) {
            if ((sheets->Get(i)->Flags() & sfInner) != 0) {
                last = i;
            } else if (last >= 0) {
                break;
            }
        }
        if (last < 0) {
            return;
        }
        int position = last;
        // Deletes backwards from the end of the run, which keeps the lower positions valid, and
        // stops at the first sheet that is not an inner one. When AValue equals the current count
        // nothing is deleted.
        while (AValue < NumberOfPages() && position >= 0 && (sheets->Get(position)->Flags() & sfInner) != 0) {
            sheets->Delete(position);
            --position;
            ReNumberPages(0);
        }
        sheets->Pack();
    }
    ReNumberPages(0);
    // A cover's spine follows the page count.
    if (Cover() != nullptr) {
        SetCoverSize();
    }
    WriteLog(QStringLiteral("TAlbum.SetNumberOfPages(AValue=%1) <<< Lap=%2").arg(AValue).arg(lap.elapsed()),
             0);
}

// Compares names through the store, which supplies them without loading the layers. Only layers of
// the frame box kind count, and without a project store the answer is false.
bool TAlbum::IsFrameInUse(const QString& AFileName) {
    auto* store = dynamic_cast<TCustomAlbumStorage*>(FStorage);
    TSheetList* sheets = Sheets();
    if (store == nullptr || sheets == nullptr) {
        return false;
    }
    for (TSheet* sheet : *sheets) {
        TLayerList* layers = sheet->Layers();
        for (int i = 0; layers != nullptr && i < layers->Count(); ++i) {
            TLayer* layer = layers->Get(i);
            const TAlbumLayerKind* kind = FindAlbumLayerKind(layer);
            if (kind != nullptr && kind->ClassID == cidFrameBox &&
                store->GetLayerName(layer).compare(AFileName, Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
    }
    return false;
}

// Getter and setter must choose the same place: the project store when there is one, else the
// album's own field.
int TAlbum::OrderQuantity() const {
    const auto* store = dynamic_cast<const TCustomAlbumStorage*>(Storage());
    return store != nullptr ? store->OrderQuantity() : FOrderQuantity;
}

void TAlbum::SetOrderQuantity(int AValue) {
    if (auto* store = dynamic_cast<TCustomAlbumStorage*>(Storage())) {
        store->SetOrderQuantity(AValue);
    } else {
        FOrderQuantity = AValue;
    }
}

// Tests the limits, the step and then the numbers on the pages, correcting nothing. With a minimum
// of 20 and a step of 4, 28 pages pass and 26 fail; a step of 0 skips that test and avoids a
// division by zero.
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
                // last is 0 until a numbered page is found, as only numbers above 0 get here. The
                // first must equal PageNumberFirst() and each later one must follow directly: 1,
                // 2, 4 fails at 4.
                if (number != (last == 0 ? PageNumberFirst() : last + 1)) {
                    return false;
                }
                last = number;
            }
        }
    }
    // Mirrors the sum that ReNumberPages stores, so a count that no longer matches the pages is
    // caught.
    return last + PageNumberLast() == pages;
}

namespace {

bool OneOf(int AValue, std::initializer_list<int> AList) {
    return std::find(AList.begin(), AList.end(), AValue) != AList.end();
}

}  // namespace

// Maps certain product ids to others and moves the difference into paper size or fold. Id 22 gives
// paper size 69, ids 53 to 64 give 70 to 81 and 256 to 260 give 82 to 86, all under id 506. A
// second call changes nothing: 290 becomes 291 with fold 5, and 291 sets fold 3 only where the
// fold is 0.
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

// Writes 23 integers and then the sheet list's object number. ReadRecord takes them by position
// alone, so a change of order or count must be made in both and needs a new record version. A
// template gets 0 for the image enhancement request.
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

// Accepts the current layout alone and raises before any field is changed. Older records are
// rewritten in this layout by the store first.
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
