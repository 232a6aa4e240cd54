// A printed sheet of an album (TSheet: size, resolution, colour, bleeds, flags, rotation, copies, its
// pages and layers and a thumbnail) with the print boxes every placement is measured against and the
// corrections of moved and resized layers; the merged page areas of a sheet (TActiveArea); and the
// album's ordered TSheetList. Stored model objects, following the rules of Album.Layers.
// Catalogue lengths are tenths of a millimetre and become pixels as MulDiv(value, PixelsPerInch, 254);
// the recurring tolerance of 3 mm is MulDiv(30, PixelsPerInch, 254).
#pragma once

#include "album/Album.Layers.h"
#include "album/Album.Pages.h"

#include <memory>
#include <vector>

namespace brv {

class TLayout;
class TProductCanvasFrame;
class TProductColor;
class TProductMask;
class TProductPaperSize;

using TSheetFlags = uint32_t;
enum : uint32_t {
    sfBleedBackground = 0x1,   // the background runs to the bleed box
    sfRepeatable = 0x2 | 0x4,  // both bits: one of a run of repeatable sheets
    sfInner = 0x4,
};

// Adjacent pages of one category merged into one area.
class TActiveArea {
public:
    int Left() const { return FBounds.Left; }
    int Top() const { return FBounds.Top; }
    int Right() const { return FBounds.Right; }
    int Bottom() const { return FBounds.Bottom; }
    int Width() const { return FBounds.Width(); }
    int Height() const { return FBounds.Height(); }
    const TRect& Bounds() const { return FBounds; }
    void SetBounds(const TRect& AValue) { FBounds = AValue; }
    int Category() const { return FCategory; }
    void SetCategory(int AValue) { FCategory = AValue; }
    void Assign(const TActiveArea& ASource) { *this = ASource; }

private:
    TRect FBounds;
    int FCategory = 0;
};

enum TPrinterOrientation { poPortrait, poLandscape };

class TSheet : public TAlbumObject {
public:
    static constexpr int kRecordVersion = 14;

    TSheet();
    ~TSheet() override;

    // The album; found through the store on first read.
    TStoredObject* Parent();
    void SetParent(TStoredObject* AValue) { FParent = AValue; }

    int Width();
    void SetWidth(int AValue);
    int Height();
    void SetHeight(int AValue);
    // 0 is resolved on first read: the album's resolution, else 254.
    int PixelsPerInch();
    void SetPixelsPerInch(int AValue);
    TIEPixelFormat PixelFormat();
    void SetPixelFormat(TIEPixelFormat AValue);
    TRect BoundRect() { return {0, 0, Width(), Height()}; }
    TAlphaColor AlphaColor();
    void SetAlphaColor(TAlphaColor AValue);
    int BleedLeft();
    void SetBleedLeft(int AValue);
    int BleedTop();
    void SetBleedTop(int AValue);
    int BleedRight();
    void SetBleedRight(int AValue);
    int BleedBottom();
    void SetBleedBottom(int AValue);
    TSheetFlags Flags();
    void SetFlags(TSheetFlags AValue);
    // Only the number: Rotate turns the content.
    int Rotation();
    void SetRotation(int AValue);
    bool Portrait() { return Height() >= Width(); }
    bool Landscape() { return !Portrait(); }
    TPrinterOrientation PrinterOrientation() { return Portrait() ? poPortrait : poLandscape; }
    int QuantityRequested();
    void SetQuantityRequested(int AValue);
    // The printed length and width in millimetres.
    int PrintLenght();
    int PrintWidth();
    int ImageFillFlag();
    void SetImageFillFlag(int AValue);
    int PrintAspectRatioPAR();
    void SetPrintAspectRatioPAR(int AValue);
    TIEBitmap* Thumbnail() {
        LoadResources();
        return FThumbnail.get();
    }
    // Created on first read; nil in fail-safe mode when the record named none.
    TPageList* Pages();
    void SetPages(TPageList* AValue);
    TLayerList* Layers();
    void SetLayers(TLayerList* AValue);
    const std::vector<std::unique_ptr<TActiveArea>>& ActiveAreas();

    // The print boxes, computed on every read.
    TRect MediaBox();
    TRect BleedBox();
    TRect TrimBox();
    TRect CropBox();

    void Clear();
    // From a sheet: its values, thumbnail, copies of its pages and layers. From a layout: Clear.
    void Assign(TSheet& ASource);
    void Assign(TLayout& ASource);
    void FreeResources();
    // The area of the page under the point, grown over adjacent pages and into the bleed.
    TRect GetActiveArea(int x, int y);
    TActiveArea* GetActiveArea(const TRect& ARect);
    TRect GetFirstActiveArea();
    TLayer* GetBackground();
    bool BleedEmpty();
    // Turns the sheet with its layers, pages and bleeds.
    void Rotate(int ARotation);
    bool FixResizedLayer(TLayer* ALayer);
    bool FixMovedLayer(TLayer* ALayer);
    bool FixLayerBleeds(TLayer* ALayer);
    bool ValidLayout(TLayout& ALayout);
    // No layer that is unlocked, has content and is not a placeholder.
    bool IsEmpty();
    // The page photo boxes of a sheet printed one photo a page (the panels of a folded leaflet, the sides of
    // a flyer): photo boxes that stay at the bottom without being backgrounds. The k-th such box follows the
    // k-th page, over the page and the bleed beyond its edges on the sheet's edges; a page without one gets
    // an empty one; an empty box beyond the last page goes. With AMake a sheet without any is given them,
    // else it is left alone.
    void FitPagePhotoBoxes(bool AMake);
    void Invalidate() { StorageInvalidate(); }

    // Draws the thumbnail again: the crop box fitted into 160 x 120, background, every layer at that scale
    // with empty photo and text boxes as light placeholders, grey pages; a turned sheet as the canvas shows
    // it. The sheet is marked changed so that the picture is saved with it. On an error the previous
    // picture stays.
    void RefreshThumbnail();

    // The product options (decoration layers are product mask boxes with flags 290 or 418).
    // A paper size with a bleed in tenths of a millimetre: size, resolution, placement mode, bleeds, a turn
    // that follows a background photo, the first page, the background and decoration layers, thumbnail.
    void SetPaperSize(TProductPaperSize& AValue, int ABleed);
    // The frame's bleeds and its "%CANVASFRAME%" layer around the sheet; nil takes the frame away.
    void SetCanvasFrame(TProductCanvasFrame* AValue);
    // The "%PRODUCTMASK%" layer of this colour: the colour's own picture, else the catalogue's product mask
    // for the album's choices with this colour. Without either the old mask layer goes and none comes.
    void SetProductColor(TProductColor* AValue);
    // The first catalogue product mask of the album's product that suits its choices.
    void AppendMask();
    void SetProductMask(TProductMask& AValue);
    // Square marks along the border of the sheet, about every 50 cm.
    void xx();

    void WriteRecord(TStream& AStream);
    void ReadRecord(TStream& AStream, int AVersion);

protected:
    void BeforeFree() override;

private:
    // Takes the layers out of the layer list and frees them.
    void FreeLayers(const std::vector<TLayer*>& ALayers);
    template <class T>
    void Change(T& AField, const T& AValue) {
        if (ChangeField(AField, AValue)) {
            StorageInvalidate();
        }
    }
    void ClearWorkingBoxes();
    void RefreshWorkingBoxes();
    int Tolerance(int ABleed);
    int SnapH(int AValue, int ATolerance) const;
    int SnapV(int AValue, int ATolerance) const;
    bool CenterClamp(TLayer* ALayer);
    // Snaps the four edges of r, each with its side's tolerance.
    TRect SnapEdges(const TRect& r);

    TStoredObject* FParent = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    int FPixelsPerInch = 0;
    TIEPixelFormat FPixelFormat = ie24RGB;
    TAlphaColor FAlphaColor = 0xFFFFFFFF;
    int FBleedLeft = 0;
    int FBleedRight = 0;
    int FBleedTop = 0;
    int FBleedBottom = 0;
    TSheetFlags FFlags = 0;
    int FRotation = 0;
    int FQuantityRequested = 1;
    int FImageFillFlag = 1;
    int FPrintAspectRatioPAR = 0;
    std::unique_ptr<TIEBitmap> FThumbnail;
    TPageList* FPages = nullptr;
    TLayerList* FLayers = nullptr;
    std::vector<std::unique_ptr<TActiveArea>> FActiveAreas;
    // The pages (rectangle and category) the area cache was built from.
    std::vector<std::pair<TRect, int>> FActiveAreasKey;
    bool FActiveAreasBuilt = false;
    TRect FBleedBox;
    TRect FMediaBox;
    TRect FTrimBox;
    TRect FInnerBox;
};

class TSheetList : public TAlbumObject {
public:
    static constexpr int kRecordVersion = 0;

    ~TSheetList() override;

    int Count();
    TSheet* Get(int AIndex);
    void Put(int AIndex, TSheet* AItem);
    TSheet* operator[](int AIndex) { return Get(AIndex); }
    int Add(TSheet* AItem);
    void Insert(int AIndex, TSheet* AItem);
    // Removes the entry and frees its sheet.
    void Delete(int AIndex);
    void Extract(TSheet* AItem);
    int IndexOf(TSheet* AItem);
    void Exchange(int AIndex1, int AIndex2);
    TSheet* First();
    TSheet* Last();
    void Clear();
    void Pack();
    // An empty sheet at or after the index within its run of repeatable sheets, the latest first.
    TSheet* LocateEmptySheet(TSheet* ASheet);
    TSheet* LocateEmptySheet(int AIndex);

    void WriteRecord(TStream& AStream);
    void ReadRecord(TStream& AStream, int AVersion);

    using iterator = TModelListIterator<TSheetList, TSheet>;
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, Count()}; }

protected:
    void BeforeFree() override;

private:
    void CheckIndex(int AIndex) const;

    std::vector<TSheet*> FList;
};

}  // namespace brv
