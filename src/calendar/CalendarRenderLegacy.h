// The legacy calendar engine: the older calendar template format, whose items carry their own border and
// background, dock like panels and inherit font, background and names from their parent, and the renderer
// that paints month pages and week pages from it for the layout motor "Calendar".
//
// A design ("Calendar" element) is a tree of items: captions, weekday headers, week numbers and the month
// grid of 7 x 5 cells, under which the templates of a day cell and a moon cell with their text areas
// ("Gap"). Only the calendar's direct items are drawn; the cell templates are drawn by their grid.
//
// Lengths are pixels of the page; font sizes are points at the renderer's vertical resolution (254 pixels
// per inch unless the motor sets the album's). Weekdays are 1 = Sunday to 7 = Saturday.
//
// Threads: a renderer and its designs are used by one thread at a time. The holiday table is immutable and
// held by each renderer, so renderers on several threads may share one table; the string table is the
// renderer's own too. Nothing here keeps process-wide state.
#pragma once

#include "calendar/CalendarRender.h"

#include <array>
#include <memory>
#include <vector>

namespace brv {

// Where an item draws: a picture and the part of it that may be drawn on (half-open). Drawing a calendar
// narrows it to the calendar, a grid to the grid, a cell to the cell.
struct TLegacyTarget {
    TIEBitmap* Bitmap = nullptr;
    TRect Clip;
    // The same picture, drawn on only inside ARect as well.
    TLegacyTarget Narrow(const TRect& ARect) const;
};

// The outline of an item.
class TCalendarBorder {
public:
    // Unknown: a style name outside the list; it draws nothing.
    enum class TStyle { bsNone, bsSingle, bsRounded, Unknown };
    enum TSide : uint8_t { bsLeft = 1, bsTop = 2, bsRight = 4, bsBottom = 8 };

    // Opaque black, no border, all four sides, width 5; the radius stays.
    void Clear();
    // Clears, then reads the element; a null node leaves the border cleared.
    void Read(const pugi::xml_node& ANode);
    void Assign(const TCalendarBorder& ASource) { *this = ASource; }
    // Draws the outline on the pixels of the rectangle in place.
    void RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) const;

    TAlphaColor Color = 0xFF000000;
    TStyle Style = TStyle::bsNone;
    uint8_t Sides = bsLeft | bsTop | bsRight | bsBottom;
    int Width = 5;
    int Radius = 0;
};

// The fill of an item.
class TCalendarBackground {
public:
    // Unknown: a style name outside the list; like bgLineColor it has no fill.
    enum class TStyle { bgNone, bgColor, bgBitmap, bgGradientH, bgGradientV, bgLineColor, Unknown };

    TCalendarBackground() { Clear(); }
    void Clear();
    // Reads the element over the present values; a null node changes nothing.
    void Read(const pugi::xml_node& ANode);
    // Copies the six values, not the border.
    void Assign(const TCalendarBackground& ASource);
    // Fills the rectangle (cut out by a rounded border) and blends it onto the target.
    void RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) const;

    TAlphaColor Color = 0;
    TStyle Style = TStyle::bgNone;
    TAlphaColor GradientStartColor = 0;
    TAlphaColor GradientEndColor = 0;
    TAlphaColor LineColorDark = 0;
    TAlphaColor LineColorLigth = 0;
    // The border of the same item, linked before each drawing.
    const TCalendarBorder* Border = nullptr;
};

class TLegacyCalendar;

// An item of a legacy design.
class TCalendarItem {
public:
    enum class TAlign { None, Top, Bottom, Left, Right, Client, Custom, Unknown };

    explicit TCalendarItem(TCalendarItem* AParent);
    virtual ~TCalendarItem();
    TCalendarItem(const TCalendarItem&) = delete;
    TCalendarItem& operator=(const TCalendarItem&) = delete;

    // Creates the child items of a "Layers" element, replacing the present ones.
    virtual void ReadLayers(const pugi::xml_node& ANode);
    // Draws one line of text into R on a canvas whose pen and font colour are set; AFont may shrink.
    virtual void FitTextOut(QPainter& ACanvas, TCalendarFont& AFont, const TRect& R, const QString& AText);
    // The line FitTextOut draws for AText: the string table's references replaced, and a blank after a
    // right-aligned italic text.
    QString LineText(const QString& AText) const;
    // Shrinks AFont a pixel at a time while ALine is wider than AWidth, down to 8 pixels; the font drawn.
    static QFont ShrinkToWidth(TCalendarFont& AFont, const QString& ALine, int AWidth);
    // Lays the item out in its parent's free rectangle AValue and takes from it what the item covers.
    virtual void ReAlign(TRect& AValue);
    // The kind's defaults.
    virtual void Clear();
    // Reads an element: defaults, what the parent passes on, the item's elements, its names, its children,
    // then the kind's own elements.
    virtual void Read(const pugi::xml_node& ANode);
    // Draws the item into the target at the rectangle given.
    virtual void RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H);
    // Draws the item at its own place, its position taken from AOrigin.
    void RenderToBitmap(const TLegacyTarget& ATarget, TPoint AOrigin = TPoint());

    // Draws AText into the rectangle: the font's colour over what is there, nothing outside the target's
    // part.
    void RenderCaption(const TLegacyTarget& ATarget, int X, int Y, int W, int H, const QString& AText);
    // The first child whose name equals AName ignoring letter case; nullptr when none does.
    TCalendarItem* FindLayer(const QString& AName) const;
    // "MMMM" and "DDDD" in the caption put the long month or day names in capitals, for good.
    void UpperCaseNames();
    // The holiday names of the item's date as one text (empty without holiday data).
    QString HolidayText() const;
    // The calendar the item belongs to (itself for a calendar), through its parents.
    TLegacyCalendar* Calendar() const;

    TCalendarItem* Parent() const { return FParent; }
    const QString& Name() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    const TRect& Margins() const { return FMargins; }
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign AValue) { FAlign = AValue; }
    bool AlignWithMargins() const { return FAlignWithMargins; }
    TCalendarBorder& Border() { return *FBorder; }
    TCalendarBackground& Background() { return *FBackground; }
    TCalendarFont& Font() { return FFont; }
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& AValue) { FCaption = AValue; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment AValue) { FAlignment = AValue; }
    const TRect& AlignmentMargins() const { return FAlignmentMargins; }
    void SetAlignmentMargins(const TRect& AValue) { FAlignmentMargins = AValue; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue) { FVisible = AValue; }
    const std::vector<std::unique_ptr<TCalendarItem>>& Layers() const { return FLayers; }
    int LanguageID() const { return FLanguageID; }
    const TFormatSettings& FormatSettings() const { return FFormatSettings; }
    const std::array<QString, 4>& MoonPhaseNames() const { return FMoonPhaseNames; }
    TDateTime Date() const { return FDate; }
    void SetDate(TDateTime AValue) { FDate = AValue; }
    int LOGPIXELSX() const { return FLOGPIXELSX; }
    int LOGPIXELSY() const { return FLOGPIXELSY; }

protected:
    // The item a child element of "Layers" named AKind (any case) becomes; nullptr skips the element.
    virtual std::unique_ptr<TCalendarItem> CreateLayer(const QString& AKind);
    // The item's own background and border over the rectangle.
    void RenderFrame(const TLegacyTarget& ATarget, int X, int Y, int W, int H);
    // The text with the string table's references replaced.
    QString Expand(const QString& AText) const;
    // AFormat as a date format of ADate with the item's names.
    QString FormatDate(const QString& AFormat, TDateTime ADate) const;

    TCalendarItem* FParent;
    QString FName;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 100;
    int FHeight = 100;
    bool FAutoSize = false;
    TRect FMargins;
    TAlign FAlign = TAlign::Top;
    bool FAlignWithMargins = true;
    std::unique_ptr<TCalendarBorder> FBorder;
    std::unique_ptr<TCalendarBackground> FBackground;
    TCalendarFont FFont;
    QString FCaption;
    TAlignment FAlignment = TAlignment::taCenter;
    TRect FAlignmentMargins{10, 10, 10, 10};
    std::vector<std::unique_ptr<TCalendarItem>> FLayers;
    bool FVisible = true;
    int FLanguageID = 0;
    TFormatSettings FFormatSettings;
    std::array<QString, 4> FMoonPhaseNames;
    TDateTime FDate = 0;
    int FLOGPIXELSX = 254;
    int FLOGPIXELSY = 254;
};

// The caption of the page: a date format ("yyyy").
class TYearCaption : public TCalendarItem {
public:
    explicit TYearCaption(TCalendarItem* AParent);
    void Clear() override;
    void RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) override;
    using TCalendarItem::RenderToBitmap;
};

// The caption of the month ("mmmm yyyy").
class TMonthCaption : public TYearCaption {
public:
    explicit TMonthCaption(TCalendarItem* AParent);
    void Clear() override;
};

// The seven weekday headers above the grid, all in one size: the largest at which every one fits its
// column.
class TLegacyDayName : public TCalendarItem {
public:
    explicit TLegacyDayName(TCalendarItem* AParent);
    void Clear() override;
    void RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) override;
    using TCalendarItem::RenderToBitmap;
    // Set by the calendar before drawing: the first weekday, how far the headers reach past the grid on
    // either side, and the grid's space between columns.
    void SetStartOfWeek(int AValue) { FStartOfWeek = AValue; }
    void SetBleeds(int ALeft, int ARight, int AGridVertSpace);

private:
    int FStartOfWeek = 1;
    int FBleedLeft = 0;
    int FBleedRight = 0;
    int FGridVertSpace = 0;
};

// The ISO week numbers beside the grid, five rows, the fifth split when the month has a sixth week.
class TLegacyWeekNumber : public TCalendarItem {
public:
    explicit TLegacyWeekNumber(TCalendarItem* AParent);
    void Clear() override;
    void RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) override;
    using TCalendarItem::RenderToBitmap;
    // The weeks start on Monday whatever the calendar's first weekday; it is kept for the header's sake.
    void SetStartOfWeek(int AValue) { FStartOfWeek = AValue; }
    int StartOfWeek() const { return FStartOfWeek; }

private:
    int FStartOfWeek = 1;
};

// The text area at the foot of a cell: its caption.
class TGridItemGap : public TCalendarItem {
public:
    explicit TGridItemGap(TCalendarItem* AParent);
    void Clear() override;
    void RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) override;
    using TCalendarItem::RenderToBitmap;
};

// The holiday names of a day cell, shortened word by word until they fit.
class TDayGridItemGap : public TGridItemGap {
public:
    using TGridItemGap::TGridItemGap;
    void FitTextOut(QPainter& ACanvas, TCalendarFont& AFont, const TRect& R, const QString& AText) override;
};

// The phase name and days of a moon cell's moon.
class TMoonGridItemGap : public TGridItemGap {
public:
    using TGridItemGap::TGridItemGap;
    void FitTextOut(QPainter& ACanvas, TCalendarFont& AFont, const TRect& R, const QString& AText) override;
    // The text drawn: "<phase name> <first day>[,<day>...]"; empty without a moon.
    QString MoonText() const;
    TMoon* Moon() const { return FMoon; }
    void SetMoon(TMoon* AValue) { FMoon = AValue; }

private:
    TMoon* FMoon = nullptr;
};

// The template of a day cell.
class TDayGridItem : public TCalendarItem {
public:
    explicit TDayGridItem(TCalendarItem* AParent);
    void Clear() override;
    void Read(const pugi::xml_node& ANode) override;
    void RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) override;
    using TCalendarItem::RenderToBitmap;
    // The colour of the day number for a day of type ADayType (the font's own colour for ordinary days).
    TAlphaColor TextColor(int ADayType) const;

    // How a cell of W x H pixels is shared, in the cell's own pixels, for the present dual mode. The day
    // number has the first claim: a name area at the cell's top or bottom gets only the height that the
    // number's line (or, in a shared cell, both numbers' lines) leaves, and none when nothing is left.
    struct TLayout {
        // What the name areas leave of the cell; a shared cell's two days part it on its diagonal.
        TRect Free;
        // The box the number is drawn in, its alignment margins still to be taken off.
        TRect Number;
        // The font height the number is drawn with (the font's own unless the box is shorter than its
        // line).
        int FontHeight = 0;
        // Whether the name area is shown, and where (laid out there by LayOut).
        bool NamesShown = false;
        TRect Names;
    };
    // Lays the name area out and tells where the parts go; the name area's height may change until
    // RestoreGap.
    TLayout LayOut(int W, int H);
    // The name area's own height again, after LayOut.
    void RestoreGap();

    TDayGridItemGap* Gap() const { return FGap; }
    void SetWeekEndColor(TAlphaColor AValue) { FWeekEndColor = AValue; }
    void SetWeekEndDays(uint8_t AValue) { FWeekEndDays = AValue; }
    // 0 a whole cell; 1 the upper left half of a shared cell, 2 its lower right half.
    int DualDayItem() const { return FDualDayItem; }
    void SetDualDayItem(int AValue) { FDualDayItem = AValue; }
    bool ShowDayNames() const { return FShowDayNames; }
    void SetShowDayNames(bool AValue) { FShowDayNames = AValue; }

protected:
    std::unique_ptr<TCalendarItem> CreateLayer(const QString& AKind) override;

private:
    TDayGridItemGap* FGap = nullptr;
    // The name area's height before LayOut changed it.
    int FGapHeight = 0;
    TAlphaColor FWeekEndColor = 0xFFFF0000;
    // Weekdays as bits: 1 << (weekday - 1).
    uint8_t FWeekEndDays = 1;
    int FDualDayItem = 0;
    bool FShowDayNames = true;
};

// The template of a moon cell.
class TMoonGridItem : public TCalendarItem {
public:
    explicit TMoonGridItem(TCalendarItem* AParent);
    ~TMoonGridItem() override;
    void Clear() override;
    void Read(const pugi::xml_node& ANode) override;
    void RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) override;
    using TCalendarItem::RenderToBitmap;

    TMoonGridItemGap* Gap() const { return FGap; }
    TMoon* Moon() const { return FMoon; }
    // Also sets the cell's date to the moon's first date (0 without dates).
    void SetMoon(TMoon* AValue);
    // The moon strip: four frames side by side (new moon, first quarter, full moon, last quarter);
    // nullptr when it could not be loaded.
    const TIEBitmap* MoonBitmap() const { return FMoonBitmap.get(); }

protected:
    std::unique_ptr<TCalendarItem> CreateLayer(const QString& AKind) override;

private:
    TMoonGridItemGap* FGap = nullptr;
    TMoon* FMoon = nullptr;
    std::unique_ptr<TIEBitmap> FMoonBitmap;
};

// The month grid: 7 columns and 5 rows of cells, a sixth week sharing the cells of the fifth.
class TLegacyCalendarGrid : public TCalendarItem {
public:
    explicit TLegacyCalendarGrid(TCalendarItem* AParent);
    void Clear() override;
    void Read(const pugi::xml_node& ANode) override;
    void RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) override;
    using TCalendarItem::RenderToBitmap;

    // The date of the first cell: the month's first day moved back to the first weekday.
    TDateTime FirstCellDate() const;

    // A cell the grid draws, in the grid's own pixels.
    struct TCell {
        TDateTime Date = 0;
        TRect Bounds;
        bool InMonth = false;
        // For a day of the month: 0 a cell of its own, 1 and 2 the upper and lower day of a shared cell.
        int DualDayItem = 0;
    };
    // The cells of a grid of W x H in drawing order: five rows of seven, then the days of a sixth week in
    // the fifth row's cells. None when the grid has no room for its columns or rows.
    std::vector<TCell> Cells(int W, int H) const;

    void SetStartOfWeek(int AValue) { FStartOfWeek = AValue; }
    void SetWeekEndColor(TAlphaColor AValue) { FWeekEndColor = AValue; }
    void SetWeekEndDays(uint8_t AValue) { FWeekEndDays = AValue; }
    void SetShowOtherMonthDays(bool AValue) { FShowOtherMonthDays = AValue; }
    void SetShowMoonDays(bool AValue) { FShowMoonDays = AValue; }
    void SetShowDayNames(bool AValue) { FShowDayNames = AValue; }
    void SetMoons(TMoonList* AValue) { FMoons = AValue; }
    int HorzSpace() const { return FHorzSpace; }
    int VertSpace() const { return FVertSpace; }
    TDayGridItem* DayItem() const { return FDayItem; }
    TMoonGridItem* MoonItem() const { return FMoonItem; }

private:
    int FStartOfWeek = 1;
    TAlphaColor FWeekEndColor = 0xFFFF0000;
    uint8_t FWeekEndDays = 1;
    bool FShowOtherMonthDays = false;
    bool FShowMoonDays = false;
    bool FShowDayNames = true;
    bool FHorzLines = false;
    bool FVertLines = false;
    TAlphaColor FLineColor = 0xFFA0A0A0;
    int FLineWidth = 1;
    int FHorzSpace = 10;
    int FVertSpace = 10;
    TDayGridItem* FDayItem = nullptr;
    TMoonGridItem* FMoonItem = nullptr;
    TMoonList* FMoons = nullptr;
};

// One design, the root of its items.
class TLegacyCalendar : public TCalendarItem {
public:
    TLegacyCalendar();
    ~TLegacyCalendar() override;
    void Clear() override;
    void Read(const pugi::xml_node& ANode) override;
    // Draws the calendar onto a fresh page (white and fully transparent under the rectangle).
    void RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) override;
    using TCalendarItem::RenderToBitmap;
    // Fills the moon list with the phases from Date (inclusive) to a month later (exclusive).
    void UpdateMoons();
    // Hands the calendar's date and values to its items, as drawing does first: the weekday headers'
    // first weekday and their reach past the grid, the week numbers' first weekday, the grid's colours,
    // switches and moons.
    void HandOver();
    bool IsWeekEnd(TDateTime ADate) const;

    // Values the renderer hands over before reading.
    void SetLanguageID(int AValue) { FLanguageID = AValue; }
    void SetFormatSettings(const TFormatSettings& AValue) { FFormatSettings = AValue; }
    void SetMoonPhaseNames(const std::array<QString, 4>& AValue) { FMoonPhaseNames = AValue; }
    void SetResolution(int AX, int AY);

    int ID() const { return FID; }
    TLegacyCalendarGrid* Days() const { return FDays; }
    int StartOfWeek() const { return FStartOfWeek; }
    TAlphaColor WeekEndColor() const { return FWeekEndColor; }
    uint8_t WeekEndDays() const { return FWeekEndDays; }
    bool ShowOtherMonthDays() const { return FShowOtherMonthDays; }
    bool ShowMoonDays() const { return FShowMoonDays; }
    void SetShowMoonDays(bool AValue) { FShowMoonDays = AValue; }
    bool ShowDayNames() const { return FShowDayNames; }
    void SetShowDayNames(bool AValue) { FShowDayNames = AValue; }
    TMoonList& Moons() { return FMoons; }

    // What the items use while drawing: the holiday data, the string table (nullptr: none) and the moon
    // strip's file.
    THolidayData DayNames;
    TStringResources* Resources = nullptr;
    QString MoonsFileName;

private:
    int FID = 0;
    TLegacyCalendarGrid* FDays = nullptr;
    int FStartOfWeek = 1;
    TAlphaColor FWeekEndColor = 0xFFFF0000;
    uint8_t FWeekEndDays = 1;
    bool FShowOtherMonthDays = false;
    bool FShowMoonDays = false;
    bool FShowDayNames = true;
    TMoonList FMoons;
};

using TLegacyCalendarList = TDesignList<TLegacyCalendar>;

// The first element named "Calendars" (any case) below ARoot, depth first; a null node when there is none.
pugi::xml_node FindLegacyCalendars(const pugi::xml_node& ARoot);

// The names of a "FormatSettings" element for ALanguageID (0: the first entry of each name): from the
// entries' "Value" attributes as they stand, or, with AFromText, from their texts with every name but the
// first starting with a capital letter.
void ReadLegacyNames(const pugi::xml_node& ANode, int ALanguageID, bool AFromText, TFormatSettings& ASettings,
                     std::array<QString, 4>& AMoonPhaseNames);

// One day of a month page as its design lays it out, in the pixels of the page Paint makes.
struct TLegacyDayCell {
    TDateTime Date = 0;
    TRect Cell;
    // The box the day number is drawn in (alignment margins taken off) and the font height it is drawn
    // with.
    TRect Number;
    int FontHeight = 0;
    // The holiday-name area; empty when the cell shows none.
    TRect Names;
    // 0 a cell of its own, 1 and 2 the upper and lower day of a shared cell.
    int DualDayItem = 0;
};

// Paints month and week pages from the designs of one legacy template file.
class TLegacyCalendarRender {
public:
    TLegacyCalendarRender();
    ~TLegacyCalendarRender();

    // Reads the file's "Calendars" element; a file that is not well-formed XML raises and leaves the
    // designs as they were.
    void LoadFromFile(const QString& AFileName);
    // Resets the renderer and reads the designs of a "Calendars" element (none for a null node). A design
    // that fails to read raises; the designs read before it stay.
    void Read(const pugi::xml_node& ANode);
    // The month of Date into Bitmap.
    void Paint();
    // The days of Date's month as the chosen design lays them out on a page of Width x Height, the way
    // Paint draws them: one entry per day, in date order, its rectangles moved by AOrigin (where the page
    // lies in a larger picture: a calendar layer's place on its sheet, and the bleed in the lab's picture of
    // the sheet). Empty without a chosen design or without a grid with a day cell.
    std::vector<TLegacyDayCell> DayCells(TPoint AOrigin = TPoint());
    // The week that begins at Date into Bitmap, a page of 1807 x 2550 pixels; its left margin follows the
    // page number's parity.
    void PaintWeekCalendar(int APageNumber);

    int Width() const { return FWidth; }
    void SetWidth(int AValue) { FWidth = AValue; }
    int Height() const { return FHeight; }
    void SetHeight(int AValue) { FHeight = AValue; }
    TAlphaColor AlphaColor() const { return FAlphaColor; }
    void SetAlphaColor(TAlphaColor AValue) { FAlphaColor = AValue; }
    int LanguageID() const { return FLanguageID; }
    // Rebuilds the date settings of that language (the file's names are not read again).
    void SetLanguageID(int AValue);
    TDateTime Date() const { return FDate; }
    void SetDate(TDateTime AValue) { FDate = AValue; }
    int LOGPIXELSX() const { return FLOGPIXELSX; }
    void SetLOGPIXELSX(int AValue) { FLOGPIXELSX = AValue; }
    int LOGPIXELSY() const { return FLOGPIXELSY; }
    void SetLOGPIXELSY(int AValue) { FLOGPIXELSY = AValue; }
    int ID() const { return FID; }
    // Chooses the first design with that number, else the first design, and takes its size; without
    // designs raises EStringListError "List index out of bounds (0)". Drops the last picture.
    void SetID(int AValue);
    // The chosen design; nullptr before an ID is set.
    TLegacyCalendar* Calendar() const { return FCalendar; }
    const TLegacyCalendarList& Calendars() const { return FCalendars; }
    bool ShowMoonDays() const { return FShowMoonDays; }
    void SetShowMoonDays(bool AValue) { FShowMoonDays = AValue; }
    bool ShowDayNames() const { return FShowDayNames; }
    void SetShowDayNames(bool AValue) { FShowDayNames = AValue; }
    const THolidayData& DayNames() const { return FDayNames; }
    void SetDayNames(THolidayData AValue) { FDayNames = std::move(AValue); }
    TStringResources* Resources() const { return FResources; }
    void SetResources(TStringResources* AValue) { FResources = AValue; }
    // The last picture, owned by the renderer; nullptr when there is none.
    TIEBitmap* Bitmap() const { return FBitmap.get(); }
    const TFormatSettings& FormatSettings() const { return FFormatSettings; }
    const std::array<QString, 4>& MoonPhaseNames() const { return FMoonPhaseNames; }
    // The install folder whose "Resources" folder holds the moon strip.
    const QString& ResourceFolder() const { return FResourceFolder; }
    void SetResourceFolder(const QString& AValue) { FResourceFolder = AValue; }
    QString MoonsFileName() const;

private:
    void Reset();
    // Dates the chosen design for Date's month, hands it the switches and holiday data, and lays it out
    // on the page.
    void LayOutMonth();

    int FWidth = 1000;
    int FHeight = 3000;
    TAlphaColor FAlphaColor = 0xFFC0C0C0;
    int FLanguageID = 0;
    TFormatSettings FFormatSettings;
    std::array<QString, 4> FMoonPhaseNames;
    TDateTime FDate = 0;
    int FLOGPIXELSX = 254;
    int FLOGPIXELSY = 254;
    int FID = 0;
    TLegacyCalendar* FCalendar = nullptr;
    TLegacyCalendarList FCalendars;
    bool FShowMoonDays = false;
    bool FShowDayNames = false;
    std::unique_ptr<TIEBitmap> FBitmap;
    std::unique_ptr<TIEBitmap> FMoonsBitmap;
    THolidayData FDayNames;
    TStringResources* FResources = nullptr;
    QString FResourceFolder;
};

}  // namespace brv
