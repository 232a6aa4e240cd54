// The calendar layout motors: "Calendar2" (TAssistantCalendar), which paints its calendars with the
// calendar renderer, and "Calendar" (TLegacyAssistantCalendar), the same run with the legacy renderer.
//
// A run walks a date through the sheets. It starts on the first day of the month of Date; each sheet's
// item of the style's "Sheets" list moves it by its date rule, the month reached picks month-specific
// layouts, the layers that the sheet item names are painted as calendars for that date, and the sheet's
// other empty photo boxes take photos. Every sheet is filled, also once the photos have run out. The cover
// is built last with its own date and calendar layers.
//
// Threads: as every motor (Assistant.Motor.h). The run changes the album under the store's lock; the
// renderer is used by the motor's thread only.
#pragma once

#include "calendar/CalendarRender.h"
#include "calendar/CalendarRenderLegacy.h"
#include "layoutmotor/Assistant.Motor.Calendar.Sheets.h"
#include "layoutmotor/Assistant.Motor.Repository.h"
#include "layoutmotor/Assistant.Motor.h"

#include <functional>
#include <memory>
#include <set>

namespace brv {

class TFrameBox;
class TIEBitmap;
class TLayer;
class TStringList;
class TStringResources;

// What a calendar motor asks of its renderer: the run's settings, the template and size of one picture,
// its date, and the month or week page painted into Bitmap.
class TCalendarPainter {
public:
    virtual ~TCalendarPainter() = default;

    virtual void SetLanguageID(int AValue) = 0;
    // LOGPIXELSX and LOGPIXELSY.
    virtual void SetResolution(int AValue) = 0;
    // The "Calendars" element of the style file.
    virtual void LoadFromFile(const QString& AFileName) = 0;
    virtual void SetDayNames(const THolidayData& AValue) = 0;
    virtual void SetResources(TStringResources* AValue) = 0;
    virtual void SetShowMoonDays(bool AValue) = 0;
    virtual void SetShowDayNames(bool AValue) = 0;

    virtual void SetID(int AValue) = 0;
    virtual void SetTheme(int AValue) = 0;
    virtual void SetWidth(int AValue) = 0;
    virtual void SetHeight(int AValue) = 0;
    // The background colour of the legacy renderer; the calendar renderer has none.
    virtual void SetAlphaColor(TAlphaColor AValue) = 0;
    virtual void SetDate(TDateTime AValue) = 0;
    virtual void SetMoonDay(int AValue) = 0;
    virtual void SetFortnight(int AValue) = 0;
    // The month of Date.
    virtual void Paint() = 0;
    // The week of Date as a planner page, its margins mirrored by the page number's parity.
    virtual void PaintWeekCalendar(int APageNumber) = 0;
    // The last picture (the painter's), nullptr when the last call painted none.
    virtual TIEBitmap* Bitmap() = 0;
};

// What both renderers take alike behind the painter's face.
template <class TRender>
class TRenderPainter : public TCalendarPainter {
public:
    void SetLanguageID(int AValue) override { FRender.SetLanguageID(AValue); }
    void SetResolution(int AValue) override {
        FRender.SetLOGPIXELSX(AValue);
        FRender.SetLOGPIXELSY(AValue);
    }
    void LoadFromFile(const QString& AFileName) override { FRender.LoadFromFile(AFileName); }
    void SetDayNames(const THolidayData& AValue) override { FRender.SetDayNames(AValue); }
    void SetResources(TStringResources* AValue) override { FRender.SetResources(AValue); }
    void SetShowMoonDays(bool AValue) override { FRender.SetShowMoonDays(AValue); }
    void SetShowDayNames(bool AValue) override { FRender.SetShowDayNames(AValue); }
    void SetID(int AValue) override { FRender.SetID(AValue); }
    void SetWidth(int AValue) override { FRender.SetWidth(AValue); }
    void SetHeight(int AValue) override { FRender.SetHeight(AValue); }
    void SetDate(TDateTime AValue) override { FRender.SetDate(AValue); }
    void Paint() override { FRender.Paint(); }
    void PaintWeekCalendar(int APageNumber) override { FRender.PaintWeekCalendar(APageNumber); }
    TIEBitmap* Bitmap() override { return FRender.Bitmap(); }

    TRender& Render() { return FRender; }

protected:
    TRender FRender;
};

// The calendar renderer behind the painter's face.
class TCalendarRenderPainter : public TRenderPainter<TCalendarRender> {
public:
    void SetTheme(int AValue) override { FRender.SetTheme(AValue); }
    void SetAlphaColor(TAlphaColor) override {}
    void SetMoonDay(int AValue) override { FRender.SetMoonDay(AValue); }
    void SetFortnight(int AValue) override { FRender.SetFortnight(AValue); }
};

// The legacy renderer behind the painter's face: a page colour, no themes, moon days or fortnights.
class TLegacyCalendarRenderPainter : public TRenderPainter<TLegacyCalendarRender> {
public:
    void SetTheme(int) override {}
    void SetAlphaColor(TAlphaColor AValue) override { FRender.SetAlphaColor(AValue); }
    void SetMoonDay(int) override {}
    void SetFortnight(int) override {}
};

// The motor "Calendar2".
class TAssistantCalendar : public TCustomAssistant {
public:
    TAssistantCalendar();
    ~TAssistantCalendar() override;

    // The common keys, then "R3", "ShowMoonDays", "ShowDayNames", "Covers", "Layouts", "Masks", "Sheets"
    // and "Languages". The page categories are split at commas and at blanks.
    void Read(const pugi::xml_node& ANode) override;

    // Written by the wizard before the start.
    TDateTime Date() const { return FDate; }
    void SetDate(TDateTime AValue) { FDate = AValue; }
    int LanguageID() const { return FLanguageID; }
    // The layouts are then taken in that language.
    void SetLanguageID(int AValue);
    const THolidayData& DayNames() const { return FDayNames; }
    void SetDayNames(THolidayData AValue) { FDayNames = std::move(AValue); }
    // 0 off, 1 on, 2 the renderer's own setting.
    int ShowMoonDays() const { return FShowMoonDays; }
    void SetShowMoonDays(int AValue) { FShowMoonDays = AValue; }
    int ShowDayNames() const { return FShowDayNames; }
    void SetShowDayNames(int AValue) { FShowDayNames = AValue; }
    // Name=ID of the languages offered for the calendar texts.
    TStringList& Languages() { return *FLanguages; }
    bool R3() const { return FR3; }
    // The cover layout chosen by the caller (the motor's own SetCoverLayout builds the cover).
    using TCustomAssistant::SetCoverLayout;

    TLayoutRepository& Layouts() { return *FLayouts; }
    TCoverRepository& Covers() { return *FCovers; }
    TMaskRepository& Masks() { return *FMasks; }
    TCalendarSheetList& SheetData() { return *FSheetData; }

protected:
    // The legacy motor's constructor.
    explicit TAssistantCalendar(bool ALegacy);

    void Execute() override;
    // The renderer of the run, made on the first run and kept.
    virtual std::unique_ptr<TCalendarPainter> CreatePainter();

    // The current sheet's layout for the month AMonth (0: none): a layout of its page numbers, else of its
    // month, else of its page categories; then its background. Under the store's lock.
    void InitSheet(int AMonth);
    bool CheckValidLayout(TLayout& ALayout);
    bool CheckValidLayoutExR3(TLayout& ALayout);
    // A template layer that takes a photo.
    static bool IsLayoutFrameBox(TLLayer& ALayer);
    // A sheet layer that takes a photo.
    static bool IsFillableFrameBox(TLayer& ALayer);
    // Paints the calendar of AEntry for ADate into the layer; a week page of product 19 moves ADate on by
    // a week. Under the store's lock.
    void RenderCalendarLayer(TLayer& ALayer, const TCalendarLayerItem& AEntry, TDateTime& ADate);
    void SetCoverLayout();
    void SetBackground();

    // Whether the page counts for the ratio rules.
    bool CountedPage(TPage& APage);
    int CountedPages(TSheet& ASheet);

    struct TCurrent {
        int Pages = 0;
        int Frames = 0;
    };

    const bool FLegacy;
    bool FR3 = true;
    int FShowMoonDays = 1;
    int FShowDayNames = 1;
    std::unique_ptr<TCoverRepository> FCovers;
    std::unique_ptr<TLayoutRepository> FLayouts;
    std::unique_ptr<TMaskRepository> FMasks;
    TCurrent FCurrent;
    std::unique_ptr<TStringList> FLanguages;
    std::unique_ptr<TCalendarSheetList> FSheetData;
    std::unique_ptr<TCalendarPainter> FRender;
    TDateTime FDate = 0;
    int FLanguageID = 0;
    THolidayData FDayNames;
    std::unique_ptr<TStringResources> FResources;
    int FCurrentTheme = 0;

private:
    // Places the first photo of the box's orientation (else the first photo) into the box.
    void FillFrameBox(TFrameBox& ABox);
    // The page number of a week page: the page under the layer's centre, else the nearest page of the
    // sheet, else 0.
    int WeekPageNumber(TLayer& ALayer);
    // Encodes the painted picture at the album's resolution into the layer.
    void StorePicture(TLayer& ALayer, TIEBitmap* ABitmap);
    // The page count reached, when it is free and the album's limits let it change.
    void CompletePageCount();

    // Photos of the run and photos placed so far, for the image events.
    int FFramesTotal = 0;
    int FFramesPlaced = 0;
};

// The motor "Calendar": the legacy renderer (the layer's size and colour, no theme, moon day or fortnight),
// the orientation rule always taking part, the cover always rebuilt (its photo boxes updated and its
// thumbnail drawn) without cover id or dealer-logo pass.
class TLegacyAssistantCalendar : public TAssistantCalendar {
public:
    using TRenderFactory = std::function<std::unique_ptr<TCalendarPainter>()>;

    TLegacyAssistantCalendar();

    // Replaces the legacy renderer of the runs that start afterwards (tests record what is painted); an
    // empty factory brings the legacy renderer back.
    static void SetRenderFactory(TRenderFactory AFactory);

protected:
    std::unique_ptr<TCalendarPainter> CreatePainter() override;
};

}  // namespace brv
