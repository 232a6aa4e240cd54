// The page areas of a sheet: TPage (number, rectangle, margins, rotation, colour space, the page-number
// settings, category, flags), which draws its own page number, and TPageList, the pages of a sheet in
// order. Both are stored model objects and follow the rules of Album.Layers: load before answering, tell
// the store of every change. The page ranges of a text are TPageRangeList (catalog/PageRangeList.h).
// Page numbers are drawn with the program's fonts on any thread: the text is measured and drawn under
// one lock.
#pragma once

#include "album/Album.Layers.h"
#include "catalog/Entities.h"
#include "core/ObjectStorage.Types.h"

#include <QString>

#include <vector>

namespace pugi {
class xml_node;
}

namespace brv {

using TPageFlags = uint32_t;

class TPage : public TAlbumObject {
public:
    static constexpr int kRecordVersion = 8;

    TPage();

    TSheet* Parent() const { return FParent; }
    void SetParent(TSheet* AValue) { FParent = AValue; }

    // For 0 or less no page number is drawn.
    int Number();
    void SetNumber(int AValue);
    int Left();
    void SetLeft(int AValue);
    int Top();
    void SetTop(int AValue);
    int Right();
    void SetRight(int AValue);
    int Bottom();
    void SetBottom(int AValue);
    int Width() { return Right() - Left(); }
    int Height() { return Bottom() - Top(); }
    TRect BoundRect();
    void SetBoundRect(const TRect& AValue);
    TIEPixelFormat ColorSpace();
    void SetColorSpace(TIEPixelFormat AValue);
    // Inside the page rectangle, sheet pixels. In an album a margin of 0 reads as the product's default.
    TRect Margins();
    void SetMargins(const TRect& AValue);
    int MarginLeft();
    void SetMarginLeft(int AValue);
    int MarginTop();
    void SetMarginTop(int AValue);
    int MarginRight();
    void SetMarginRight(int AValue);
    int MarginBottom();
    void SetMarginBottom(int AValue);
    int Rotation();
    void SetRotation(int AValue);
    TPageNumberPosition PageNumberPosition();
    void SetPageNumberPosition(TPageNumberPosition AValue);
    TPageNumberAlignment PageNumberAlignment();
    void SetPageNumberAlignment(TPageNumberAlignment AValue);
    // "%1" stands for the page number, "%2" for the album's number of pages.
    QString PageNumberFormat();
    void SetPageNumberFormat(const QString& AValue);
    // The font of the number, its size in points at 254 pixels per inch.
    TStoredFont Font();
    void SetFont(const TStoredFont& AValue);
    int Category();
    void SetCategory(int AValue);
    TPageFlags Flags();
    void SetFlags(TPageFlags AValue);
    // The product's name for the page number, else the number as text.
    QString Name();

    void Offset(int dx, int dy);
    // Copies everything but the colour space and the font.
    void Assign(TPage& ASource);
    // Draws the page number, the page rectangle being shown at (xDst, yDst, dxDst, dyDst) of ABitmap,
    // clipped to AUpdRect (the whole target when empty).
    virtual void RenderToBitmap(TIEBitmap& ABitmap, const TRect& AUpdRect, int xDst, int yDst, int dxDst,
                                int dyDst, bool EnableAlpha, bool SolidBackground, TResampleFilter Filter);
    // Draws the page number at the page's own place.
    void RenderToBitmap(TIEBitmap& ABitmap);
    // The text of the number as drawn: the format with its fields filled in.
    QString PageNumberText();
    // The catalogue's page-number format that matches the page: of the children of AFormatNode whose
    // "Value" is the page's format and whose font attributes (those they have) agree with its font, the
    // one with the most attributes (the first among equals); its "ID", 0 when none matches.
    int GetPageNumberFormatID(const pugi::xml_node& AFormatNode);
    // The catalogue's page-number style: of the children of AStyleNode whose "Position", "Alignment" and
    // "FormatID" (those they have) agree with the page, the one with the most attributes; its "ID".
    int GetPageNumberStyleID(const pugi::xml_node& AStyleNode, const pugi::xml_node& AFormatNode);

    void WriteRecord(TStream& AStream);
    void ReadRecord(TStream& AStream, int AVersion);

private:
    // Loads the page and puts the product's default into every margin that is 0.
    void Load();
    template <class T>
    void Change(T& AField, const T& AValue) {
        Load();
        if (AField != AValue) {
            AField = AValue;
            StorageInvalidate();
        }
    }

    TSheet* FParent = nullptr;
    int FNumber = 0;
    int FLeft = 0;
    int FTop = 0;
    int FRight = 0;
    int FBottom = 0;
    TIEPixelFormat FColorSpace = ie24RGB;
    TRect FMargins{100, 100, 100, 100};
    int FRotation = 0;
    TPageNumberPosition FPageNumberPosition = pnNone;
    TPageNumberAlignment FPageNumberAlignment = pnCenter;
    QString FPageNumberFormat = QStringLiteral("%1");
    TStoredFont FFont;
    int FCategory = 0;
    TPageFlags FFlags = 0;
};

// The margin default of an album's product.
int PageMarginDefault(int AProductID);

// The text of a page number drawn in a font at 254 pixels per inch: 24-bit colour of the font with an
// alpha plane of the text's coverage, cropped to the pixels the text covers. Empty for an empty text.
void RenderPageNumberText(const QString& AText, const TStoredFont& AFont, TIEBitmap& ABitmap);

class TPageList : public TAlbumObject {
public:
    static constexpr int kRecordVersion = 0;

    ~TPageList() override;

    TSheet* Parent() const { return FParent; }
    void SetParent(TSheet* AValue) { FParent = AValue; }
    int Count();
    TPage* Get(int AIndex);
    void Put(int AIndex, TPage* AItem);
    TPage* operator[](int AIndex) { return Get(AIndex); }
    int Add(TPage* AItem);
    void Extract(TPage* AItem);
    // Extracts the page and frees it, also when the list did not hold it.
    void Delete(TPage* AItem);
    int IndexOf(TPage* AItem) const;
    void Clear();
    void Pack();
    // The first page whose rectangle holds the point (left and top edges inside); nil when none.
    TPage* PageAtPt(int x, int y);
    TPage* PageAtPt(const TPoint& APoint) { return PageAtPt(APoint.X, APoint.Y); }
    TPage* PageAtPt(const QPointF& APoint);
    int CategoryAtPt(int x, int y);
    int CategoryAtPt(const TPoint& APoint) { return CategoryAtPt(APoint.X, APoint.Y); }
    std::vector<int> GetPageNumbers();
    // The numbers as runs: "1 - 3,7".
    QString GetPageNumbersAsText();
    // The distinct categories in order of first appearance: "2,1".
    QString GetCategories();
    TPage* First();
    TPage* Last();
    TPage* Locate(int APageNumber);
    // The pages join edge to edge into one rectangle.
    bool Contiguous();

    void WriteRecord(TStream& AStream);
    void ReadRecord(TStream& AStream, int AVersion);

    using iterator = TModelListIterator<TPageList, TPage>;
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, Count()}; }

protected:
    void BeforeFree() override;

private:
    TSheet* FParent = nullptr;
    std::vector<TPage*> FList;
};

}  // namespace brv
