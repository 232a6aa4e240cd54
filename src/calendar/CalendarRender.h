// The calendar engine: calendar templates (XML) read into a tree of items, laid out like docked controls
// and drawn into a page picture: captions, weekday headers, week numbers, month day grids with holidays,
// moon phases, day lines, month grids, and week-planner pages.
//
// Lengths are pixels of the page; templates are designed at 254 pixels per inch, so a pixel is a tenth of a
// millimetre. Font sizes are points at the calendar's vertical resolution. Weekdays are 1 = Sunday to
// 7 = Saturday.
//
// Threads: a renderer and the calendars it owns are used by one thread at a time. The holiday table is
// immutable and shared by pointer, so several renderers on several threads may use one table at once.
// Nothing here keeps process-wide state: the string table and the caption clipping are set per calendar.
#pragma once

#include "calendar/CalendarBitmaps.h"
#include "core/StringResources.h"
#include "rtl/DateUtils.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/StringList.h"
#include "rtl/Types.h"
#include "rtl/UIConsts.h"

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFont;
class QPainter;

namespace brv {

// The month and day names and date formats of a Windows language id: 0 is the user's language; a language
// the program has no locale for reads as Spanish. A negative id raises ERangeError.
TFormatSettings FormatSettingsOfLanguage(int ALanguageID);

// ---------------------------------------------------------------------------------------------------------
// Values of the template format

// Integer: decimal with an optional sign, or "$" / "0x" and hexadecimal digits; nullopt otherwise.
std::optional<int> ParseCalendarInteger(const QString& AText);
// Float: a comma counts as the decimal point.
std::optional<double> ParseCalendarFloat(const QString& AText);
// Boolean by the first letter: T/Y true, F/N false (either case).
std::optional<bool> ParseCalendarBoolean(const QString& AText);
// Integers separated by commas; an empty text is an empty list; a part that is not an integer raises.
std::vector<int> ParseIntegerList(const QString& AText);

// Parses a template file into ADocument; a file that cannot be read or parsed raises "XML <file>: <reason>
// at <offset>".
void LoadCalendarDocument(pugi::xml_document& ADocument, const QString& AFileName);

// The first child element named AName, ignoring letter case.
pugi::xml_node FindChildNoCase(const pugi::xml_node& ANode, const char* AName);

// The theme split and the conversion of old "Background" and "Border" elements, applied to a "Calendars"
// element before its calendars are built.
void SplitCalendarThemes(pugi::xml_node ACalendars);
void ConvertLegacyBackgrounds(pugi::xml_node ACalendars);

// Roman numerals of a non-negative number (0 gives an empty text); a negative one fails an assertion.
QString ToRoman(int AValue);

// ---------------------------------------------------------------------------------------------------------
// Holidays

struct THolidayRecord {
    TDateTime Date = 0;
    std::optional<QString> Name;
    int DayType = 0;
    int Priority = 0;
};

// The holiday data: an immutable table ordered by date, then priority, searched without a cursor.
class THolidayTable {
public:
    explicit THolidayTable(std::vector<THolidayRecord> ARecords);
    // Lines "yyyy-mm-dd;Name;DayType;Priority" in UTF-8; blank lines and lines starting with '#' are skipped,
    // an empty name is a record without name. A line that does not parse raises EConvertError.
    static std::shared_ptr<const THolidayTable> LoadFromFile(const QString& AFileName);

    // The names of the records of that day, in priority order.
    void DayNamesOf(TDateTime ADate, QStringList& AList) const;
    // The smallest day type above 0 of that day, 0 when there is none.
    int DayTypeOf(TDateTime ADate) const;
    size_t Count() const { return FRecords.size(); }

private:
    std::pair<size_t, size_t> RangeOf(TDateTime ADate) const;
    std::vector<THolidayRecord> FRecords;
};

using THolidayData = std::shared_ptr<const THolidayTable>;

// The name shown on every day when no holiday data is attached.
extern const QString PlaceholderDayName;

// Appends the names of ADate (the placeholder without data); nothing without a list.
void DayNamesOf(const THolidayTable* ADayNames, TDateTime ADate, QStringList* AList);
int DayTypeOf(const THolidayTable* ADayNames, TDateTime ADate);
// The names of a day as one text: none gives an empty text, several the first alone, a single one that
// name in comma-text form (in double quotes when it holds a blank, a comma or a double quote).
QString HolidayTextOf(const QStringList& ANames);

// ---------------------------------------------------------------------------------------------------------
// Item model

enum class TAlign {
    None,
    Left,
    Top,
    Right,
    Bottom,
    Client,
    Horizontal,
    HorzCenter,
    Vertical,
    VertCenter,
    Center,
    Contents
};

enum class TAlignment {
    taTopLeft,
    taTopCenter,
    taTopRight,
    taLeft,
    taCenter,
    taRight,
    taBottomLeft,
    taBottomCenter,
    taBottomRight
};

enum class TTextOrientation { Right, Down, Up };

class TCalendar;
class TCalendarCustomLayer;
class TCalendarLayer;

// An effect drawn under an item from the item's own pixels.
class TCalendarLayerStyle {
public:
    explicit TCalendarLayerStyle(TCalendarCustomLayer* AOwner);
    virtual ~TCalendarLayerStyle() = default;
    virtual void Clear();
    virtual void Read(const pugi::xml_node& ANode);
    // Draws the effect onto ABitmap for the owner's working bitmap AItem placed at the box (x, y, dx, dy).
    virtual void RenderToBitmap(TIEBitmap& ABitmap, TIEBitmap& AItem, int xDst, int yDst, int dxDst,
                                int dyDst) = 0;

    TCalendarCustomLayer* Owner() const { return FOwner; }
    TCalendarCustomLayer* Parent() const { return FParent; }
    void SetParent(TCalendarCustomLayer* AValue) { FParent = AValue; }
    int Index() const { return FIndex; }
    bool Visible() const { return FVisible; }
    float Opacity() const { return FOpacity; }
    TBlendMode BlendMode() const { return FBlendMode; }

protected:
    // Draws the effect's picture at the box, scaled to it, with the style's opacity times the owner's.
    void DrawEffect(TIEBitmap& ABitmap, const TIEBitmap& AEffect, int x, int y, int w, int h);

    TCalendarCustomLayer* FOwner;
    TCalendarCustomLayer* FParent = nullptr;
    int FIndex = 0;
    bool FVisible = true;
    float FOpacity = 1;
    TBlendMode FBlendMode = TBlendMode::Normal;
};

class TCalendarStroke : public TCalendarLayerStyle {
public:
    explicit TCalendarStroke(TCalendarCustomLayer* AOwner);
    void Clear() override;
    void Read(const pugi::xml_node& ANode) override;
    void RenderToBitmap(TIEBitmap& ABitmap, TIEBitmap& AItem, int xDst, int yDst, int dxDst,
                        int dyDst) override;
    int Size() const { return FSize; }
    TAlphaColor Color() const { return FColor; }

private:
    int FSize = 3;
    TAlphaColor FColor = 0xFFFF0000;
};

class TCalendarShadow : public TCalendarLayerStyle {
public:
    explicit TCalendarShadow(TCalendarCustomLayer* AOwner);
    void Clear() override;
    void Read(const pugi::xml_node& ANode) override;
    void RenderToBitmap(TIEBitmap& ABitmap, TIEBitmap& AItem, int xDst, int yDst, int dxDst,
                        int dyDst) override;
    // The offset of the shadow picture's top-left from the item's top-left.
    TPoint Offset() const;

private:
    int FSize = 5;
    TAlphaColor FColor = 0xFF000000;
    int FAngle = 30;
    int FDistance = 5;
};

// The base of every item: geometry, docking layout, mapping onto the page and compositing.
class TCalendarCustomLayer {
public:
    explicit TCalendarCustomLayer(TCalendarCustomLayer* AOwner);
    virtual ~TCalendarCustomLayer();
    TCalendarCustomLayer(const TCalendarCustomLayer&) = delete;
    TCalendarCustomLayer& operator=(const TCalendarCustomLayer&) = delete;

    virtual void FitToBounds();
    virtual void SetOwner(TCalendarCustomLayer* AOwner);
    // Places the item in the free area AValue of its parent and takes what an edge-docked item uses.
    virtual void Realign(TRect& AValue);
    virtual void Clear();
    virtual void Read(const pugi::xml_node& ANode);
    virtual void RenderToBitmap(TIEBitmap& ABitmap) = 0;

    void ReadLayers(const pugi::xml_node& ANode);
    void ReadStyles(const pugi::xml_node& ANode);
    TCalendarCustomLayer* FindLayer(const QString& AName) const;
    float EffectiveRotation() const;
    float EffectiveOpacity() const;
    QPointF LocalToTarget(QPointF APoint) const;

    TCalendarCustomLayer* Owner() const { return FOwner; }
    TCalendarCustomLayer* Parent() const { return FParent; }
    void SetParent(TCalendarCustomLayer* AValue) { FParent = AValue; }
    const QString& Name() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }
    const TRect& BoundsRect() const { return FBoundsRect; }
    void SetBoundsRect(const TRect& AValue) { FBoundsRect = AValue; }
    const TRect& ClientRect() const { return FClientRect; }
    int Width() const { return FWidth; }
    void SetWidth(int AValue) { FWidth = AValue; }
    int Height() const { return FHeight; }
    void SetHeight(int AValue) { FHeight = AValue; }
    float Rotation() const { return FRotation; }
    void SetRotation(float AValue) { FRotation = AValue; }
    TRect Margins() const { return FAlignWithMargins ? FMargins : TRect(); }
    void SetMargins(const TRect& AValue) { FMargins = AValue; }
    const TRect& Padding() const { return FPadding; }
    void SetPadding(const TRect& AValue) { FPadding = AValue; }
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign AValue) { FAlign = AValue; }
    bool AlignWithMargins() const { return FAlignWithMargins; }
    void SetAlignWithMargins(bool AValue) { FAlignWithMargins = AValue; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue) { FVisible = AValue; }
    float Opacity() const { return FOpacity; }
    void SetOpacity(float AValue) { FOpacity = AValue; }
    TBlendMode BlendMode() const { return FBlendMode; }
    int Left() const { return FBoundsRect.Left; }
    int Top() const { return FBoundsRect.Top; }
    const std::vector<std::unique_ptr<TCalendarCustomLayer>>* Layers() const { return FLayers.get(); }
    const std::vector<std::unique_ptr<TCalendarLayerStyle>>* Styles() const { return FStyles.get(); }
    // Appends a child item (owned), with this item as its parent.
    TCalendarCustomLayer* AddLayer(std::unique_ptr<TCalendarCustomLayer> ALayer);
    bool HasBitmap() const { return FBitmap != nullptr && !FBitmap->IsEmpty(); }
    // The calendar that this item belongs to, through its owners.
    virtual TCalendar* CalendarOf() const;

protected:
    // The item's working bitmap: Width x Height, black and fully transparent.
    void AllocateBitmap();
    void FreeBitmap() { FBitmap.reset(); }
    // Composites the working bitmap onto ABitmap with rotation, styles, opacity and blend mode.
    void DrawToTarget(TIEBitmap& ABitmap);
    // What an item paints, on the target or on its working bitmap: ATarget with the item's top-left pixel
    // at AOrigin; AFrame, when not nullptr, is the item's rectangle on ATarget, outside which nothing may be
    // painted (the working bitmap's own edges clip otherwise).
    using TItemPaint = std::function<void(TIEBitmap& ATarget, TPoint AOrigin, const TRect* AFrame)>;
    // Runs APaint straight on ABitmap when nothing needs the working bitmap (no rotation, visible style,
    // opacity below 1 or other blend mode, and ANeedsBitmap false), otherwise on the working bitmap, which
    // is then drawn onto ABitmap and freed. Both give the same pixels.
    void PaintItem(TIEBitmap& ABitmap, bool ANeedsBitmap, const TItemPaint& APaint);
    // Whether PaintItem paints straight on the target, and then where the item's top-left pixel lands.
    bool PaintsDirectly(bool ANeedsBitmap, TPoint& AOrigin) const;
    // After drawing on ABitmap: its alpha channel goes once it is fully opaque.
    static void FinishTarget(TIEBitmap& ABitmap);
    // Lays out the children in the client area.
    void RealignChildren();
    virtual std::unique_ptr<TCalendarCustomLayer> CreateLayer(const QString& AKind);

    TCalendarCustomLayer* FOwner;
    TCalendarCustomLayer* FParent = nullptr;
    QString FName;
    int FWidth = 100;
    int FHeight = 100;
    float FRotation = 0;
    TRect FMargins;
    TRect FPadding;
    TAlign FAlign = TAlign::None;
    bool FAlignWithMargins = true;
    bool FVisible = true;
    float FOpacity = 1;
    TBlendMode FBlendMode = TBlendMode::Normal;
    std::unique_ptr<std::vector<std::unique_ptr<TCalendarLayerStyle>>> FStyles;
    std::unique_ptr<std::vector<std::unique_ptr<TCalendarCustomLayer>>> FLayers;
    TRect FBoundsRect{0, 0, 100, 100};
    TRect FClientRect{0, 0, 100, 100};
    std::unique_ptr<TIEBitmap> FBitmap;
};

// The fill of a shape.
class TCalendarBrush {
public:
    enum class TStyle { None, Color, Bitmap, Gradient, LineColor };
    void Clear();
    void Read(const pugi::xml_node& ANode, const TCalendar* ACalendar);
    TStyle Style() const { return FStyle; }
    void SetStyle(TStyle AValue) { FStyle = AValue; }
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor AValue) { FColor = AValue; }
    TAlphaColor WeekEndColor() const { return FWeekEndColor; }
    void SetWeekEndColor(TAlphaColor AValue) { FWeekEndColor = AValue; }
    // The fill picture, owned; nullptr when there is none.
    const TIEBitmap* Bitmap() const { return FBitmap.get(); }
    void SetBitmap(std::unique_ptr<TIEBitmap> AValue) { FBitmap = std::move(AValue); }

private:
    TStyle FStyle = TStyle::None;
    TAlphaColor FColor = 0xFFFFFFFF;
    TAlphaColor FWeekEndColor = 0xFFFFFFFF;
    std::unique_ptr<TIEBitmap> FBitmap;
    TRect FBitmapMargins;
    TAlphaColor FGradientStartColor = 0xFFFFFFFF;
    TAlphaColor FGradientEndColor = 0xFF000000;
};

// The outline of a shape.
class TCalendarStrokeBrush {
public:
    enum class TStyle { None, Single, Dash, Dot, DashDot };
    enum TSide : uint8_t { sdLeft = 1, sdTop = 2, sdRight = 4, sdBottom = 8 };
    void Clear();
    void Read(const pugi::xml_node& ANode);
    TStyle Style() const { return FStyle; }
    void SetStyle(TStyle AValue) { FStyle = AValue; }
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor AValue) { FColor = AValue; }
    int Width() const { return FWidth; }
    void SetWidth(int AValue) { FWidth = AValue; }
    uint8_t Sides() const { return FSides; }
    void SetSides(uint8_t AValue) { FSides = AValue; }

private:
    TStyle FStyle = TStyle::None;
    TAlphaColor FColor = 0xFF000000;
    int FWidth = 5;
    uint8_t FSides = 15;
};

// The background shape of a text item.
class TCalendarShape : public TCalendarCustomLayer {
public:
    // NoStyle: a style name outside the three; the fill covers the rectangle and no outline is drawn.
    enum class TStyle { Rectangle, Rounded, Ellipse, NoStyle };
    explicit TCalendarShape(TCalendarCustomLayer* AOwner);
    void Clear() override;
    void Read(const pugi::xml_node& ANode) override;
    void RenderToBitmap(TIEBitmap& ABitmap) override;
    TStyle Style() const { return FStyle; }
    void SetStyle(TStyle AValue) { FStyle = AValue; }
    int Radius() const { return FRadius; }
    void SetRadius(int AValue) { FRadius = AValue; }
    TCalendarBrush& Fill() { return FFill; }
    TCalendarStrokeBrush& Stroke() { return FStroke; }
    // The fill colour for the date of the item the shape belongs to (its week-end colour on week-ends).
    TAlphaColor FillColor() const;

private:
    TStyle FStyle = TStyle::Rectangle;
    int FRadius = 0;
    TCalendarBrush FFill;
    TCalendarStrokeBrush FStroke;
};

// A text font as the templates give it. Height follows the screen-font rule: negative is the character
// height in pixels (size in points at PixelsPerInch), positive the cell height.
struct TCalendarFont {
    QString Name = QStringLiteral("Arial");
    int Height = -42;
    int PixelsPerInch = 254;
    TAlphaColor Color = 0xFF000000;  // 0: no colour
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    int Pitch = 0;  // 0 default, 1 variable, 2 fixed
    int Orientation = 0;

    int Size() const;
    void SetSize(int APoints);
    QFont ToQFont() const;
};

// The text item: the base of every kind a template's "Layers" can hold and of the calendar itself.
class TCalendarLayer : public TCalendarCustomLayer {
public:
    explicit TCalendarLayer(TCalendarCustomLayer* AOwner);
    ~TCalendarLayer() override;
    void SetOwner(TCalendarCustomLayer* AOwner) override;
    void Realign(TRect& AValue) override;
    void Clear() override;
    void Read(const pugi::xml_node& ANode) override;
    void RenderToBitmap(TIEBitmap& ABitmap) override;
    // Draws one line of text into R keeping its baseline, the font shrunk in steps of a pixel down to 8
    // pixels while the text is wider than R.
    virtual void FitTextOut(QPainter& ACanvas, TCalendarFont& AFont, const TRect& R, const QString& AText);
    virtual void SetFormatSettings(const TFormatSettings& AValue);
    TCalendar* CalendarOf() const override { return FCalendar; }

    // Draws AText into the box (x, y, w, h) of ABitmap, and nowhere outside AFrame when that is given.
    void RenderCaption(TIEBitmap& ABitmap, int x, int y, int w, int h, const QString& AText,
                       const TRect* AFrame = nullptr);
    // "MMMM" and "DDDD" in the caption put the long names in capitals for the next drawing.
    void UpperCaseNames();
    // Exchanges Top and Bottom alignment with the top and bottom margins and paddings.
    bool Mirrow();
    // The holiday names of the item's date as one text.
    QString HolidayText() const;
    // Passes a text through the calendar's string table.
    QString Expand(const QString& AText) const;

    TCalendar* Calendar() const { return FCalendar; }
    TCalendarFont& Font() { return FFont; }
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& AValue) { FCaption = AValue; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment AValue) { FAlignment = AValue; }
    const TRect& AlignmentMargins() const { return FAlignmentMargins; }
    void SetAlignmentMargins(const TRect& AValue) { FAlignmentMargins = AValue; }
    TTextOrientation TextOrientation() const { return FTextOrientation; }
    void SetTextOrientation(TTextOrientation AValue) { FTextOrientation = AValue; }
    bool Trim() const { return FTrim; }
    void SetTrim(bool AValue) { FTrim = AValue; }
    int Leading() const { return FLeading; }
    void SetLeading(int AValue) { FLeading = AValue; }
    int Style() const { return FStyle; }
    void SetStyle(int AValue) { FStyle = AValue; }
    TCalendarShape* Background() const { return FBackground.get(); }
    TDateTime Date() const { return FDate; }
    void SetDate(TDateTime AValue) { FDate = AValue; }
    const TFormatSettings& FormatSettings() const { return FFormatSettings; }

protected:
    void RenderBackground(TIEBitmap& ABitmap);
    // Background, then AText in the client rectangle through the item's own working bitmap.
    void RenderText(TIEBitmap& ABitmap, const QString& AText);
    // The names used by the next drawing: the format settings, with UpperCaseNames applied.
    TFormatSettings FDrawSettings;
    QString FDrawCaption;

    TCalendarFont FFont;
    QString FCaption;
    TAlignment FAlignment = TAlignment::taCenter;
    TRect FAlignmentMargins{10, 10, 10, 10};
    TTextOrientation FTextOrientation = TTextOrientation::Right;
    bool FTrim = false;
    int FLeading = 0;
    int FStyle = 0;
    TCalendar* FCalendar = nullptr;
    std::unique_ptr<TCalendarShape> FBackground;
    TDateTime FDate = 0;
    TFormatSettings FFormatSettings;
};

class TCalendarCaption : public TCalendarLayer {
public:
    explicit TCalendarCaption(TCalendarCustomLayer* AOwner);
    void Clear() override;
    void Read(const pugi::xml_node& ANode) override;
    void RenderToBitmap(TIEBitmap& ABitmap) override;
    // The caption as it is drawn: formatted with the date, placeholders replaced, letter-spaced for Style 1.
    QString CaptionText();
};

// Cells of a grid, shared by the day grid, the headers and the moons grid.
class TCalendarGrid : public TCalendarLayer {
public:
    enum class TOrientation { Horizontal, Vertical };
    explicit TCalendarGrid(TCalendarCustomLayer* AOwner);
    void Clear() override;
    void Read(const pugi::xml_node& ANode) override;

    // Computes the column and row spans from the client rectangle; false (and no cells) when the grid has
    // no column or no row.
    bool ComputeSpans();
    TRect CellRect(int ACol, int ARow) const;
    // The data index of a layout cell, -1 when the cell holds no data.
    int DataIndex(int ACol, int ARow) const;
    bool IsLastDataLine(int ACol, int ARow) const;
    void DrawLines(TIEBitmap& ABitmap, bool AInOwnBitmap);

    bool HorzLines() const { return FHorzLines; }
    bool VertLines() const { return FVertLines; }
    int HorzSpace() const { return FHorzSpace; }
    void SetHorzSpace(int AValue) { FHorzSpace = AValue; }
    int VertSpace() const { return FVertSpace; }
    void SetVertSpace(int AValue) { FVertSpace = AValue; }
    int NumberOfCols() const { return FNumberOfCols; }
    void SetNumberOfCols(int AValue) { FNumberOfCols = AValue; }
    int NumberOfRows() const { return FNumberOfRows; }
    void SetNumberOfRows(int AValue) { FNumberOfRows = AValue; }
    TOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TOrientation AValue) { FOrientation = AValue; }
    void SetDataCols(std::vector<int> AValue) { FDataCols = std::move(AValue); }
    void SetDataRows(std::vector<int> AValue) { FDataRows = std::move(AValue); }

protected:
    bool FHorzLines = false;
    bool FVertLines = false;
    TAlphaColor FLineColor = 0xFFA0A0A0;
    int FLineWidth = 9;
    int FHorzSpace = 30;
    int FVertSpace = 30;
    int FNumberOfCols = 7;
    int FNumberOfRows = 5;
    TOrientation FOrientation = TOrientation::Horizontal;
    std::vector<int> FDataCols;
    std::vector<int> FDataRows;
    std::vector<std::pair<float, float>> FColSpans;
    std::vector<std::pair<float, float>> FRowSpans;
};

class TCalendarGap : public TCalendarLayer {
public:
    explicit TCalendarGap(TCalendarCustomLayer* AOwner);
    void Clear() override;
    void RenderToBitmap(TIEBitmap& ABitmap) override;
};

// The holiday-name area of a day cell: long names are shortened to fit.
class TCalendarDayGap : public TCalendarGap {
public:
    using TCalendarGap::TCalendarGap;
    void FitTextOut(QPainter& ACanvas, TCalendarFont& AFont, const TRect& R, const QString& AText) override;
    // The candidate that is drawn for AText when a line may be AWidth wide (measured with AFits).
    static QString ShortenName(const QString& AText, const std::function<bool(const QString&)>& AFits);
};

class TMoon {
public:
    explicit TMoon(int APhase) : FPhase(APhase) {}
    int Phase() const { return FPhase; }
    const QString& Name() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }
    int Count() const { return static_cast<int>(FDates.size()); }
    TDateTime Date(int AIndex) const;
    void AddDate(TDateTime ADate) { FDates.push_back(ADate); }

private:
    int FPhase;
    QString FName;
    std::vector<TDateTime> FDates;
};

class TMoonList {
public:
    TMoon* Add(int APhase, TDateTime ADate);
    TMoon* Locate(TDateTime ADate) const;
    TMoon* Get(int AIndex) const { return FItems.at(AIndex).get(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear() { FItems.clear(); }
    // Empties the list and fills it with the moon phases from AStart (inclusive) to a month later
    // (exclusive), each moon named after its phase in ANames (new moon, first quarter, full moon, last
    // quarter). The moons come in the order their phases first occur.
    void Fill(TDateTime AStart, const std::array<QString, 4>& ANames);

private:
    std::vector<std::unique_ptr<TMoon>> FItems;
};

class TCalendarMoonGap : public TCalendarGap {
public:
    using TCalendarGap::TCalendarGap;
    void FitTextOut(QPainter& ACanvas, TCalendarFont& AFont, const TRect& R, const QString& AText) override;
    void SetMoon(TMoon* AValue) { FMoon = AValue; }

private:
    TMoon* FMoon = nullptr;
};

class TCalendarMoon : public TCalendarLayer {
public:
    explicit TCalendarMoon(TCalendarCustomLayer* AOwner);
    void Clear() override;
    void Read(const pugi::xml_node& ANode) override;
    void RenderToBitmap(TIEBitmap& ABitmap) override;
    TMoon* Moon() const { return FMoon; }
    void SetMoon(TMoon* AValue);
    TCalendarMoonGap* Gap() const { return FGap; }
    // The item's own moon strip; nullptr when it was not loaded.
    const TIEBitmap* MoonBitmap() const { return FMoonBitmap.get(); }
    void SetMoonBitmap(std::unique_ptr<TIEBitmap> AValue) { FMoonBitmap = std::move(AValue); }

protected:
    std::unique_ptr<TCalendarCustomLayer> CreateLayer(const QString& AKind) override;

private:
    TCalendarMoonGap* FGap = nullptr;
    TMoon* FMoon = nullptr;
    std::unique_ptr<TIEBitmap> FMoonBitmap;
};

class TCalendarDay : public TCalendarLayer {
public:
    explicit TCalendarDay(TCalendarCustomLayer* AOwner);
    void Clear() override;
    void Read(const pugi::xml_node& ANode) override;
    void RenderToBitmap(TIEBitmap& ABitmap) override;
    TCalendarDayGap* Gap() const { return FGap; }
    TAlphaColor WeekEndColor() const { return FWeekEndColor; }
    void SetWeekEndColor(TAlphaColor AValue) { FWeekEndColor = AValue; }
    int DualDayItem() const { return FDualDayItem; }
    void SetDualDayItem(int AValue) { FDualDayItem = AValue; }
    int DualDayStyle() const { return FDualDayStyle; }
    void SetDualDayStyle(int AValue) { FDualDayStyle = AValue; }
    bool ShowDayNames() const { return FShowDayNames; }
    void SetShowDayNames(bool AValue) { FShowDayNames = AValue; }
    // The text colour of the cell for the current date.
    TAlphaColor TextColor(int ADayType, int ACellPosition) const;

protected:
    std::unique_ptr<TCalendarCustomLayer> CreateLayer(const QString& AKind) override;

private:
    TCalendarDayGap* FGap = nullptr;
    TAlphaColor FWeekEndColor = 0xFFFF0000;
    int FDualDayItem = 0;
    int FDualDayStyle = 0;
    bool FShowDayNames = true;
};

class TDaysGrid : public TCalendarGrid {
public:
    explicit TDaysGrid(TCalendarCustomLayer* AOwner);
    void Clear() override;
    void Read(const pugi::xml_node& ANode) override;
    void RenderToBitmap(TIEBitmap& ABitmap) override;

    // The date shown in the cell of data index ADataIndex, and the range [AStart, AEnd) of the month part.
    TDateTime CellDate(int ADataIndex) const;
    void DateRange(TDateTime& AStart, TDateTime& AEnd) const;

    int Fortnight() const { return FFortnight; }
    void SetFortnight(int AValue) { FFortnight = AValue; }
    void SetWeekEndColor(TAlphaColor AValue) { FWeekEndColor = AValue; }
    void SetShowOtherMonthDays(bool AValue) { FShowOtherMonthDays = AValue; }
    void SetShowMoonDays(bool AValue) { FShowMoonDays = AValue; }
    void SetShowDayNames(bool AValue) { FShowDayNames = AValue; }
    void SetMoons(TMoonList* AValue) { FMoons = AValue; }
    int DualDayStyle() const { return FDualDayStyle; }
    TCalendarDay* DayItem() const { return FDayItem; }
    TCalendarMoon* MoonItem() const { return FMoonItem; }

private:
    int FFortnight = 0;
    TAlphaColor FWeekEndColor = 0xFFFF0000;
    bool FShowOtherMonthDays = false;
    bool FShowMoonDays = true;
    bool FShowDayNames = true;
    TMoonList* FMoons = nullptr;
    int FDualDayStyle = 0;
    TCalendarDay* FDayItem = nullptr;
    TCalendarMoon* FMoonItem = nullptr;
};

class TMoonsGrid : public TCalendarGrid {
public:
    explicit TMoonsGrid(TCalendarCustomLayer* AOwner);
    void Clear() override;
    void Read(const pugi::xml_node& ANode) override;
    void RenderToBitmap(TIEBitmap& ABitmap) override;
    void SetMoonDay(int AValue) { FMoonDay = AValue; }
    int MoonDay() const { return FMoonDay; }

private:
    TMoonList* FMoons = nullptr;
    int FMoonDay = 0;
    TCalendarMoon* FMoonItem = nullptr;
};

class TDayName : public TCalendarGrid {
public:
    explicit TDayName(TCalendarCustomLayer* AOwner);
    void Clear() override;
    void Read(const pugi::xml_node& ANode) override;
    void RenderToBitmap(TIEBitmap& ABitmap) override;
    TAlphaColor WeekEndColor() const { return FWeekEndColor; }

private:
    TAlphaColor FWeekEndColor = 0xFFFFFFFF;
};

class TWeekNumber : public TCalendarGrid {
public:
    explicit TWeekNumber(TCalendarCustomLayer* AOwner);
    void Clear() override;
    void RenderToBitmap(TIEBitmap& ABitmap) override;
    // The week numbers of the five rows: one or two numbers per row (two for a split fifth row).
    std::vector<std::vector<int>> RowWeeks() const;
};

class TDaysLine : public TCalendarLayer {
public:
    explicit TDaysLine(TCalendarCustomLayer* AOwner);
    void Clear() override;
    void RenderToBitmap(TIEBitmap& ABitmap) override;
    // The horizontal spans of the day cells in the client rectangle.
    std::vector<std::pair<int, int>> CellSpans() const;
};

class TMonthsGrid : public TCalendarGrid {
public:
    explicit TMonthsGrid(TCalendarCustomLayer* AOwner);
    void Clear() override;
    void RenderToBitmap(TIEBitmap& ABitmap) override;
};

// One calendar design, the root of its items.
class TCalendar : public TCalendarLayer {
public:
    explicit TCalendar(TCalendarCustomLayer* AOwner = nullptr);
    ~TCalendar() override;
    void Clear() override;
    void Read(const pugi::xml_node& ANode) override;
    void RenderToBitmap(TIEBitmap& ABitmap) override;
    void SetFormatSettings(const TFormatSettings& AValue) override;
    // Parses an XML document and reads its root element.
    void Load(const QByteArray& AData);
    // Rebuilds the month's moon phases from the calendar's date.
    void UpdateMoons();
    // The names of a "FormatSettings" element for ALanguageID into the given name lists.
    static void ReadFormatSettings(const pugi::xml_node& ANode, int ALanguageID, TFormatSettings& ASettings,
                                   std::array<QString, 4>& AMoonPhaseNames,
                                   std::array<QString, 4>& ASeasonNames);

    int ID() const { return FID; }
    int Theme() const { return FTheme; }
    int MoonDay() const { return FMoonDay; }
    void SetMoonDay(int AValue) { FMoonDay = AValue; }
    int Fortnight() const { return FFortnight; }
    void SetFortnight(int AValue) { FFortnight = AValue; }
    int StartOfWeek() const { return FStartOfWeek; }
    void SetStartOfWeek(int AValue) { FStartOfWeek = AValue; }
    TAlphaColor WeekEndColor() const { return FWeekEndColor; }
    uint8_t WeekEndDays() const { return FWeekEndDays; }
    bool IsWeekEnd(TDateTime ADate) const;
    bool ShowOtherMonthDays() const { return FShowOtherMonthDays; }
    void SetShowOtherMonthDays(bool AValue) { FShowOtherMonthDays = AValue; }
    bool ShowMoonDays() const { return FShowMoonDays; }
    void SetShowMoonDays(bool AValue) { FShowMoonDays = AValue; }
    bool ShowDayNames() const { return FShowDayNames; }
    void SetShowDayNames(bool AValue) { FShowDayNames = AValue; }
    TMoonList& Moons() { return FMoons; }

    // Values a calendar takes from its renderer (or keeps its defaults without one).
    int LanguageID = 0;
    std::array<QString, 4> MoonPhaseNames;
    std::array<QString, 4> SeasonNames;
    int LOGPIXELSX = 254;
    int LOGPIXELSY = 254;
    THolidayData DayNames;
    // The string table that expands {n} references; nullptr: no expansion.
    TStringResources* Resources = nullptr;
    // Texts are clipped to their text areas.
    bool ClipCaptions = true;
    // Picture names without a folder are found here; names with a folder under ResourceFolder.
    QString TemplateFolder;
    QString ResourceFolder;

private:
    int FID = 0;
    int FTheme = 0;
    int FMoonDay = 0;
    int FFortnight = 0;
    int FStartOfWeek = 1;
    TAlphaColor FWeekEndColor = 0xFFFF0000;
    uint8_t FWeekEndDays = 2;
    bool FShowOtherMonthDays = false;
    bool FShowMoonDays = false;
    bool FShowDayNames = true;
    TMoonList FMoons;
};

// The designs read from a template file, owned by the list, in file order.
template <class TDesign>
class TDesignList {
public:
    // Raises EStringListError "List index out of bounds (%d)" for a bad index.
    TDesign* Get(int AIndex) const {
        if (AIndex < 0 || AIndex >= Count()) {
            throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
        }
        return FItems[AIndex].get();
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    void Add(std::unique_ptr<TDesign> ADesign) { FItems.push_back(std::move(ADesign)); }
    // The first design with that number; nullptr when none has it.
    TDesign* FindByID(int AID) const {
        for (const auto& design : FItems) {
            if (design->ID() == AID) {
                return design.get();
            }
        }
        return nullptr;
    }
    void Clear() { FItems.clear(); }

protected:
    std::vector<std::unique_ptr<TDesign>> FItems;
};

class TCalendarList : public TDesignList<TCalendar> {
public:
    TCalendar* Locate(int AID) const { return FindByID(AID); }
    TCalendar* Locate(int AID, int ATheme) const;
};

// Paints months and week pages of the designs of one template file.
class TCalendarRender {
public:
    TCalendarRender();
    ~TCalendarRender();

    void LoadFromFile(const QString& AFileName);
    void Read(const pugi::xml_node& ANode);
    void Paint();
    void PaintWeekCalendar(int APageNumber);

    int ID() const { return FID; }
    void SetID(int AValue);
    int Theme() const { return FTheme; }
    void SetTheme(int AValue);
    int Width();
    void SetWidth(int AValue) { FWidth = AValue; }
    int Height();
    void SetHeight(int AValue) { FHeight = AValue; }
    int LOGPIXELSX() const { return FLOGPIXELSX; }
    void SetLOGPIXELSX(int AValue) { FLOGPIXELSX = AValue; }
    int LOGPIXELSY() const { return FLOGPIXELSY; }
    void SetLOGPIXELSY(int AValue) { FLOGPIXELSY = AValue; }
    TDateTime Date() const { return FDate; }
    void SetDate(TDateTime AValue) { FDate = AValue; }
    int MoonDay() const { return FMoonDay; }
    void SetMoonDay(int AValue) { FMoonDay = AValue; }
    int Fortnight() const { return FFortnight; }
    void SetFortnight(int AValue) { FFortnight = AValue; }
    TCalendar* Calendar();
    // The last picture, owned by the renderer; nullptr when the last call painted none.
    TIEBitmap* Bitmap() const { return FBitmap.get(); }
    int LanguageID() const { return FLanguageID; }
    void SetLanguageID(int AValue);
    const THolidayData& DayNames() const { return FDayNames; }
    void SetDayNames(THolidayData AValue);
    TStringResources* Resources() const { return FResources; }
    void SetResources(TStringResources* AValue);
    const TCalendarList& Calendars() const { return FCalendars; }
    bool ShowMoonDays() const { return FShowMoonDays; }
    void SetShowMoonDays(bool AValue) { FShowMoonDays = AValue; }
    bool ShowDayNames() const { return FShowDayNames; }
    void SetShowDayNames(bool AValue) { FShowDayNames = AValue; }
    const TFormatSettings& FormatSettings() const { return FFormatSettings; }
    const std::array<QString, 4>& MoonPhaseNames() const { return FMoonPhaseNames; }
    const std::array<QString, 4>& SeasonNames() const { return FSeasonNames; }
    // The install folder where pictures named with a folder ("Resources\Moons.png") are found.
    const QString& ResourceFolder() const { return FResourceFolder; }
    void SetResourceFolder(const QString& AValue) { FResourceFolder = AValue; }
    // The moon strip of the week page.
    QString MoonsFileName() const;

private:
    void Reset();

    int FID = 0;
    int FTheme = 0;
    int FWidth = 100;
    int FHeight = 100;
    int FLOGPIXELSX = 254;
    int FLOGPIXELSY = 254;
    TDateTime FDate = 0;
    int FMoonDay = 0;
    int FFortnight = 0;
    TCalendar* FCalendar = nullptr;
    std::unique_ptr<TIEBitmap> FBitmap;
    int FLanguageID = 3082;
    THolidayData FDayNames;
    TStringResources* FResources = nullptr;
    TCalendarList FCalendars;
    bool FShowMoonDays = true;
    bool FShowDayNames = true;
    TFormatSettings FFormatSettings;
    std::array<QString, 4> FMoonPhaseNames;
    std::array<QString, 4> FSeasonNames;
    QString FTemplateFolder;
    QString FResourceFolder;
    std::unique_ptr<TIEBitmap> FMoonsBitmap;
};

// The install tree beside the program, where pictures named with a folder are found unless a caller says
// otherwise.
QString DefaultCalendarResourceFolder();

// Resolves a picture name of a template: backslashes become slashes; a bare name lies in ATemplateFolder,
// a name with folders under AResourceFolder. Absolute names and names with ".." are refused (empty result).
QString ResolveCalendarFile(const QString& AName, const QString& ATemplateFolder,
                            const QString& AResourceFolder);

}  // namespace brv
