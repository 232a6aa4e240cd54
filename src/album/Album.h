// TAlbum, the root object of a project: the catalogue product it was made for, the page geometry and
// resolution, the page-count rules, the chosen options (catalogue entity ids) and the sheets. One lives in
// each project store (Album.Storage), which owns it. A stored model object following the rules of
// Album.Layers: accessors load the record, setters mark it changed only when the value changes.
#pragma once

#include "album/Album.Layers.h"
#include "album/Album.Sheets.h"
#include "catalog/SQLite.h"

#include <vector>

namespace brv {

class TLeafletFold;
class TProductCanvasFrame;
class TProductColor;
class TProductCover;
class TProductMask;
class TProductOption;
class TProductPaperSize;

// The catalogue's product masks whose rows match the condition (its "?" values bound from AParams), in
// catalogue order; every mask for an empty condition.
std::vector<TProductMask*> GetProductMasks(const QString& AFilter, const TSQLParams& AParams = {});

#define BRV_ALBUM_INT_PROPERTY(Name)        \
    int Name() {                            \
        LoadResources();                    \
        return F##Name;                     \
    }                                       \
    void Set##Name(int AValue) {            \
        if (ChangeField(F##Name, AValue)) { \
            StorageInvalidate();            \
        }                                   \
    }

class TAlbum : public TAlbumObject {
public:
    static constexpr int kRecordVersion = 14;

    ~TAlbum() override;

    BRV_ALBUM_INT_PROPERTY(ID)
    BRV_ALBUM_INT_PROPERTY(HORZSIZE)
    BRV_ALBUM_INT_PROPERTY(VERTSIZE)
    BRV_ALBUM_INT_PROPERTY(Width)
    BRV_ALBUM_INT_PROPERTY(Height)
    BRV_ALBUM_INT_PROPERTY(PixelsPerInch)
    BRV_ALBUM_INT_PROPERTY(PageNumberFirst)
    BRV_ALBUM_INT_PROPERTY(PageNumberLast)
    BRV_ALBUM_INT_PROPERTY(NumberOfPagesMin)
    BRV_ALBUM_INT_PROPERTY(NumberOfPagesMax)
    BRV_ALBUM_INT_PROPERTY(NumberOfPagesMul)
    BRV_ALBUM_INT_PROPERTY(StyleID)
    BRV_ALBUM_INT_PROPERTY(RequestImageEnhancement)
    BRV_ALBUM_INT_PROPERTY(BackSize)
    BRV_ALBUM_INT_PROPERTY(PaperSize)
    BRV_ALBUM_INT_PROPERTY(CoverID)
    BRV_ALBUM_INT_PROPERTY(ColorID)
    BRV_ALBUM_INT_PROPERTY(CanvasFrameID)
    BRV_ALBUM_INT_PROPERTY(FoldID)
    BRV_ALBUM_INT_PROPERTY(OptionA)
    BRV_ALBUM_INT_PROPERTY(PaperSurface)
    int NumberOfPages() {
        LoadResources();
        return FNumberOfPages;
    }
    // The property's writer: only the number, it neither adds nor removes sheets.
    void StoreNumberOfPages(int AValue) {
        if (ChangeField(FNumberOfPages, AValue)) {
            StorageInvalidate();
        }
    }

    // The quantity the customer chose with the product when he made the project, which his order starts
    // from (0: none chosen). Kept by the album's store while the project is open (by the album itself
    // when it has no store); the project file does not hold it.
    int OrderQuantity() const;
    void SetOrderQuantity(int AValue);

    // Created on first read, except in fail-safe mode where a missing list stays nil.
    TSheetList* Sheets();
    // Frees the previous list.
    void SetSheets(TSheetList* AValue);

    // Grows the album to AValue pages by copying inner sheets from the product's template project, or shrinks
    // it by freeing sheets of its first run of inner sheets. AValue is kept within the page-count limits;
    // nothing happens for a product whose page count cannot change.
    void SetNumberOfPages(int AValue);
    // The same with the template project given (the product's, for SetNumberOfPages).
    void SetNumberOfPages(int AValue, const QString& ATemplateFileName);
    // When the page count is off (CheckNumberOfPages), renumbers and grows or shrinks the album to the
    // nearest valid count.
    void FixNumberOfPages();
    // The cover sheet: the first sheet when CoverID names a cover that has a sheet of its own; nil without a
    // cover, and nil when the catalogue lacks the cover (the project still opens).
    TSheet* Cover();

    // A photo frame of some sheet has the stored name AFileName (in any letter case); the layers are not
    // loaded for it.
    bool IsFrameInUse(const QString& AFileName);

    // The cover's size from its catalogue entity: spine for the page count, page size and bleeds. Without a
    // cover entity only BackSize becomes 0.
    void SetCoverSize();
    // Resizes the cover sheet to one page of AWidth x AHeight or two with a spine of ABackSize between them,
    // moving its layers along with the pages and the spine.
    void SetCoverSize(int ABackSize, int AWidth, int AHeight, int ABleedLeft, int ABleedTop, int ABleedRight,
                      int ABleedBottom);
    // The product options; each entity stands for its id (nil for 0).
    void SetCover(TProductCover* AValue);
    void SetColor(TProductColor* AValue);
    void SetCanvasFrame(TProductCanvasFrame* AValue);
    void SetOptionA(TProductOption* AValue);
    // Always applied: the album's size and resolution and every sheet's paper size.
    void SetPaperSize(TProductPaperSize* AValue);
    // Lays the fold's panels out on every sheet.
    void SetFold(TLeafletFold* AValue);
    // Loads the dealer's logo into the image boxes stored as "%LOGO%": of every sheet, of one sheet, or the
    // one layer.
    void SetDealerLogo();
    void SetDealerLogo(TSheet* ASheet);
    void SetDealerLogo(TLayer* ALayer);
    // The first product mask of the album's product whose paper size, cover, colour, canvas frame and option
    // are each 0 or the album's (AColorID standing for the colour); nil for none.
    TProductMask* MatchingProductMask(int AColorID);

    // Numbers the pages above 0 of the sheets from AIndex on, PageNumberFirst upward without gaps, and sets
    // NumberOfPages to the last number plus PageNumberLast. Pages numbered 0 or below (covers) keep theirs.
    void ReNumberPages(int AIndex);
    // The page count lies within its limits and on its step, and the pages are numbered without gaps
    // from PageNumberFirst up to NumberOfPages - PageNumberLast.
    bool CheckNumberOfPages();
    // Corrects the product ids of older projects right after the record was read: the fields are
    // rewritten directly, without loading and without marking the album.
    void Fix1();

    // The stored record (24 ints; the last the sheet list's object number). ATemplate writes 0 as the
    // image-enhancement request.
    void WriteRecord(TStream& AStream, bool ATemplate = false);
    void ReadRecord(TStream& AStream, int AVersion);

protected:
    void BeforeFree() override;

private:
    int FID = 0;
    int FHORZSIZE = 0;
    int FVERTSIZE = 0;
    int FWidth = 0;
    int FHeight = 0;
    int FPixelsPerInch = 0;
    int FPageNumberFirst = 1;
    int FPageNumberLast = 0;
    int FNumberOfPagesMin = 0;
    int FNumberOfPagesMax = 0;
    int FNumberOfPagesMul = 0;
    int FStyleID = 0;
    int FRequestImageEnhancement = 0;
    int FBackSize = 0;
    int FPaperSize = 0;
    int FCoverID = 0;
    int FColorID = 0;
    int FCanvasFrameID = 0;
    int FFoldID = 0;
    int FOptionA = 0;
    int FPaperSurface = 0;
    int FNumberOfPages = 0;
    int FOrderQuantity = 0;
    TSheetList* FSheets = nullptr;

    friend class TCustomAlbumStorage;
};

#undef BRV_ALBUM_INT_PROPERTY

}  // namespace brv
