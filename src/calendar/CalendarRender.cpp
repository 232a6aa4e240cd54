// The calendar renderer: the calendar item and the renderer that paints a month or a week page.
#include "calendar/CalendarRender.h"
#include "calendar/CalendarRender.Internal.h"

#include "calendar/mooncalc.h"
#include "core/Helpers.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace brv {

using namespace calendarrender;

// =========================================================================================================
// Calendar

TCalendar::TCalendar(TCalendarCustomLayer* AOwner) : TCalendarLayer(AOwner) {
    // The calendar is the root of its own items: CalendarOf returns FCalendar, so it must point
    // here even when AOwner is null.
    FCalendar = this;
    FFormatSettings = FormatSettingsOfLanguage(0);
    SeasonNames = {QStringLiteral("Invierno"), QStringLiteral("Primavera"), QStringLiteral("Verano"),
                   QString::fromUtf8("Oto\u00F1o")};
    FDate = StartOfTheMonth(Date());
    TCalendar::Clear();
}

TCalendar::~TCalendar() = default;

// The base part runs first so that the values set below stand over whatever it leaves. The fields
// a renderer fills in, such as LanguageID, DayNames and the folders, are not touched here.
void TCalendar::Clear() {
    TCalendarLayer::Clear();
    FWidth = 1000;
    FHeight = 1000;
    FAlign = TAlign::Bottom;
    FFont.Orientation = 0;
    FFont.Bold = FFont.Italic = FFont.Underline = FFont.StrikeOut = false;
    // The resolution goes in before SetSize, which turns points into a pixel height with it: 12
    // points at 254 per inch is 12 * 254 / 72, about 42 pixels.
    FFont.PixelsPerInch = LOGPIXELSY;
    FFont.SetSize(12);
    FID = 0;
    FTheme = 0;
    FMoonDay = 0;
    FFortnight = 0;
    FStartOfWeek = 1;
    FWeekEndColor = 0xFFFF0000;
    // A bit mask indexed by DayOfWeek, where Sunday is 1: the value 2 is 1 << 1, so Sunday alone
    // is a week-end day. Saturday would be 1 << 7 = 128, the highest bit the byte can hold.
    FWeekEndDays = 2;
    FShowOtherMonthDays = false;
    FShowMoonDays = false;
    FShowDayNames = true;
}

void TCalendar::Read(const pugi::xml_node& ANode) {
    TCalendarLayer::Read(ANode);
    if (!ANode) {
        return;
    }
    // Both start from 0 so that numbers from an earlier Read cannot survive into this one. Theme 0
    // is also the one TCalendarRender::Calendar falls back to.
    FID = 0;
    FTheme = 0;
    ReadInteger(ANode, "ID", FID);
    ReadInteger(ANode, "Theme", FTheme);
    ReadInteger(ANode, "Fortnight", FFortnight);
    ReadInteger(ANode, "StartOfWeek", FStartOfWeek);
    ReadColor(ANode, "WeekEndColor", FWeekEndColor);
    ReadBoolean(ANode, "ShowOtherMonthDays", FShowOtherMonthDays);
    ReadBoolean(ANode, "ShowMoonDays", FShowMoonDays);
    ReadBoolean(ANode, "ShowDayNames", FShowDayNames);
    ReadInteger(ANode, "MoonDay", FMoonDay);
    // These names go straight into FFormatSettings, not through SetFormatSettings; the layers
    // receive them when RenderToBitmap copies the settings down. Kinds the element does not list
    // keep the names the renderer supplied before Read.
    if (const pugi::xml_node settings = FindChildNoCase(ANode, "FormatSettings")) {
        ReadFormatSettings(settings, LanguageID, FFormatSettings, MoonPhaseNames, SeasonNames);
    }
}

void TCalendar::ReadFormatSettings(const pugi::xml_node& ANode, int ALanguageID, TFormatSettings& ASettings,
                                   std::array<QString, 4>& AMoonPhaseNames,
                                   std::array<QString, 4>& ASeasonNames) {
    // Fills one name list from the first AKind element that suits the language and ignores later
    // ones. Without a match ANames stays as it was, so callers pass in their defaults. ACount must
    // not exceed the length of the array behind ANames.
    auto take = [&](const char* AKind, QString* ANames, int ACount) {
        for (pugi::xml_node child = ANode.child(AKind); child; child = child.next_sibling(AKind)) {
            const std::optional<int> id =
                ParseCalendarInteger(QString::fromUtf8(child.attribute("LanguageID").value()));
            // Language 0 accepts the first element whatever its id. For 3082, an element marked
            // 1033 or one with an unreadable id is passed over and the search goes on.
            if (ALanguageID != 0 && (!id || *id != ALanguageID)) {
                continue;
            }
            TStringList entries;
            // Strict splitting breaks only at commas, so a name of two words stays one entry.
            entries.SetStrictDelimiter(true);
            entries.SetCommaText(QString::fromUtf8(child.attribute("Value").value()));
            for (int i = 0; i < ACount; ++i) {
                // A short list is padded rather than left half old: eleven month names give "?"
                // for the twelfth. Entries beyond ACount are dropped.
                ANames[i] = i < entries.Count() ? entries[i] : QStringLiteral("?");
            }
            return;
        }
    };
    take("LongMonthNames", ASettings.LongMonthNames.data(), 12);
    take("ShortMonthNames", ASettings.ShortMonthNames.data(), 12);
    take("LongDayNames", ASettings.LongDayNames.data(), 7);
    take("ShortDayNames", ASettings.ShortDayNames.data(), 7);
    take("MoonPhaseNames", AMoonPhaseNames.data(), 4);
    take("SeasonNames", ASeasonNames.data(), 4);
}

void TCalendar::SetFormatSettings(const TFormatSettings& AValue) {
    FFormatSettings = AValue;
    if (FLayers) {
        for (const auto& layer : *FLayers) {
            if (auto* text = dynamic_cast<TCalendarLayer*>(layer.get())) {
                text->SetFormatSettings(AValue);
            }
        }
    }
}

bool TCalendar::IsWeekEnd(TDateTime ADate) const {
    // DayOfWeek gives 1 to 7, so bit 0 is not used. A mask of 130 (128 + 2) would mark both
    // Saturday and Sunday.
    return (FWeekEndDays & (1u << DayOfWeek(ADate))) != 0;
}

void TCalendar::Load(const QByteArray& AData) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(AData.constData(), AData.size());
    // A parse error raises before Read is reached, so the calendar keeps its previous content.
    if (!result) {
        throw Exception(
            QStringLiteral("XML: %1 at %2").arg(QString::fromUtf8(result.description())).arg(result.offset));
    }
    Read(doc.document_element());
}

void TCalendar::UpdateMoons() {
    // Fill empties the list first, which destroys its TMoon objects. Pointers taken from the list
    // earlier must be fetched again after this call.
    FMoons.Fill(FDate, MoonPhaseNames);
}

// Paints the background, then the layers in list order, so a later layer covers an earlier one.
// Shared values are pushed into a layer just before it is drawn; setting them on a layer
// beforehand has no lasting effect.
void TCalendar::RenderToBitmap(TIEBitmap& ABitmap) {
    RenderBackground(ABitmap);
    if (!FLayers) {
        return;
    }
    // Moon items take consecutive moons starting at FMoonDay: with four moons and FMoonDay 1, the
    // first three items get moons 1, 2 and 3, and a fourth is skipped.
    int moonIndex = FMoonDay;
    UpdateMoons();
    // The day grid is looked up by name before the loop because headers and week numbers may come
    // earlier in the list and still need its spacing. The cast gives null when no layer has that
    // name or it is of another kind.
    auto* days = dynamic_cast<TDaysGrid*>(FindLayer(QStringLiteral("Days")));
    for (const auto& layer : *FLayers) {
        if (auto* text = dynamic_cast<TCalendarLayer*>(layer.get())) {
            text->SetDate(FDate);
            text->SetFormatSettings(FFormatSettings);
        }
        if (auto* header = dynamic_cast<TDayName*>(layer.get())) {
            // A spacing of 0 means the header has none of its own and borrows that of the day
            // grid. A non-zero value from the template is kept.
            if (header->VertSpace() == 0 && days != nullptr && days->VertSpace() != 0) {
                header->SetVertSpace(days->VertSpace());
            }
        } else if (auto* weeks = dynamic_cast<TWeekNumber*>(layer.get())) {
            if (weeks->HorzSpace() == 0 && days != nullptr) {
                weeks->SetHorzSpace(days->HorzSpace());
            }
        } else if (auto* grid = dynamic_cast<TDaysGrid*>(layer.get())) {
            grid->SetFortnight(FFortnight);
            grid->SetWeekEndColor(FWeekEndColor);
            grid->SetShowOtherMonthDays(FShowOtherMonthDays);
            grid->SetShowMoonDays(FShowMoonDays);
            grid->SetShowDayNames(FShowDayNames);
            // The grid keeps a pointer to the calendar's own list, not a copy, so it sees the
            // moons that UpdateMoons has just built.
            grid->SetMoons(&FMoons);
        } else if (auto* moon = dynamic_cast<TCalendarMoon*>(layer.get())) {
            // Without a moon left the item is not drawn at all, even when it is visible.
            if (moonIndex < 0 || moonIndex >= FMoons.Count()) {
                continue;
            }
            // The index advances before the visibility test below, so a hidden moon item still
            // uses up a moon.
            moon->SetMoon(FMoons.Get(moonIndex++));
        } else if (auto* moons = dynamic_cast<TMoonsGrid*>(layer.get())) {
            moons->SetMoonDay(FMoonDay);
        }
        if (layer->Visible()) {
            layer->RenderToBitmap(ABitmap);
        }
    }
}

TCalendar* TCalendarList::Locate(int AID, int ATheme) const {
    for (const auto& c : FItems) {
        if (c->ID() == AID && c->Theme() == ATheme) {
            return c.get();
        }
    }
    return nullptr;
}

// =========================================================================================================
// Renderer

QString DefaultCalendarResourceFolder() {
    // The path is relative to the program's folder, which Qt can only tell once a QCoreApplication
    // exists. The renderer's constructor calls this, so it needs the application object too.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/brevane"));
}

TCalendarRender::TCalendarRender() {
    FLanguageID = UserLanguage;
    FSeasonNames = {QStringLiteral("Invierno"), QStringLiteral("Primavera"), QStringLiteral("Verano"),
                    QString::fromUtf8("Oto\u00F1o")};
    FFormatSettings = FormatSettingsOfLanguage(FLanguageID);
    FResourceFolder = DefaultCalendarResourceFolder();
    Reset();
}

TCalendarRender::~TCalendarRender() = default;

// Runs at the start of every Read, so the size and date must be set after a template is loaded.
// ID, theme, language and the display switches survive.
void TCalendarRender::Reset() {
    FWidth = 100;
    FHeight = 100;
    FDate = StartOfTheMonth(Date());
    // FCalendar points into FCalendars without owning anything, so the two are cleared together.
    FCalendar = nullptr;
    FCalendars.Clear();
}

void TCalendarRender::SetID(int AValue) {
    if (AValue != FID) {
        // Drops the cached design so that the next Calendar call searches again; setting the same
        // number keeps it.
        FCalendar = nullptr;
    }
    FID = AValue;
}

void TCalendarRender::SetTheme(int AValue) {
    if (AValue != FTheme) {
        FCalendar = nullptr;
    }
    FTheme = AValue;
}

int TCalendarRender::Width() {
    Calendar();
    return FWidth;
}

int TCalendarRender::Height() {
    Calendar();
    return FHeight;
}

void TCalendarRender::SetLanguageID(int AValue) {
    FLanguageID = AValue;
    // Replaces the names read from a template as well. Calendars already loaded keep the settings
    // they were read with, so the language belongs before LoadFromFile.
    FFormatSettings = FormatSettingsOfLanguage(AValue);
}

void TCalendarRender::SetDayNames(THolidayData AValue) {
    FDayNames = std::move(AValue);
    for (int i = 0; i < FCalendars.Count(); ++i) {
        FCalendars.Get(i)->DayNames = FDayNames;
    }
}

void TCalendarRender::SetResources(TStringResources* AValue) {
    // The table is not owned: it must outlive the renderer and the calendars that receive the
    // pointer.
    FResources = AValue;
    for (int i = 0; i < FCalendars.Count(); ++i) {
        FCalendars.Get(i)->Resources = FResources;
    }
}

// Resolves the design on first use and caches it: exact ID and theme, then the same ID with theme
// 0, then the first design of the file. With designs (9, 3) and (7, 0), asking for ID 7 and theme
// 3 gives (7, 0).
TCalendar* TCalendarRender::Calendar() {
    if (FCalendar == nullptr) {
        FCalendar = FCalendars.Locate(FID, FTheme);
        if (FCalendar == nullptr) {
            FCalendar = FCalendars.Locate(FID, 0);
        }
        if (FCalendar == nullptr) {
            // Get raises EStringListError on an empty list, so this method does not return null.
            FCalendar = FCalendars.Get(0);
        }
    }
    return FCalendar;
}

void LoadCalendarDocument(pugi::xml_document& ADocument, const QString& AFileName) {
    const pugi::xml_parse_result result = ADocument.load_file(QFile::encodeName(AFileName).constData());
    if (!result) {
        throw Exception(QStringLiteral("XML %1: %2 at %3")
                            .arg(AFileName, QString::fromUtf8(result.description()))
                            .arg(result.offset));
    }
}

void TCalendarRender::LoadFromFile(const QString& AFileName) {
    pugi::xml_document doc;
    LoadCalendarDocument(doc, AFileName);
    // Set before Read, which copies the folder into the calendars it builds. A file that fails to
    // parse raises above and leaves the loaded designs in place.
    FTemplateFolder = QFileInfo(AFileName).absolutePath();
    Read(doc.document_element().child("Calendars"));
}

void TCalendarRender::Read(const pugi::xml_node& ANode) {
    Reset();
    if (!ANode) {
        return;
    }
    if (const pugi::xml_node settings = FindChildNoCase(ANode, "FormatSettings")) {
        TCalendar::ReadFormatSettings(settings, FLanguageID, FFormatSettings, FMoonPhaseNames, FSeasonNames);
    }
    // Both steps rewrite the document tree in place, so they must come before the loop that builds
    // calendars from its children.
    SplitCalendarThemes(ANode);
    ConvertLegacyBackgrounds(ANode);
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
        if (!IsElement(child) || strcasecmp(child.name(), "Calendar") != 0) {
            continue;
        }
        auto calendar = std::make_unique<TCalendar>();
        calendar->LanguageID = FLanguageID;
        calendar->MoonPhaseNames = FMoonPhaseNames;
        calendar->SeasonNames = FSeasonNames;
        calendar->LOGPIXELSX = FLOGPIXELSX;
        calendar->LOGPIXELSY = FLOGPIXELSY;
        calendar->DayNames = FDayNames;
        calendar->Resources = FResources;
        calendar->TemplateFolder = FTemplateFolder;
        calendar->ResourceFolder = FResourceFolder;
        // The renderer's values go in before Read, which uses LanguageID to choose names and lets
        // the calendar's own FormatSettings override these.
        calendar->SetFormatSettings(FFormatSettings);
        calendar->Read(child);
        FCalendars.Add(std::move(calendar));
    }
}

void TCalendarRender::Paint() {
    // The old picture goes first, so Bitmap() gives nullptr if the size is not positive or a later
    // step raises.
    FBitmap.reset();
    TCalendar* calendar = Calendar();
    if (FWidth <= 0 || FHeight <= 0) {
        return;
    }
    TRect area(0, 0, FWidth, FHeight);
    // Layout comes before drawing and works on a local rectangle, since Realign may reduce the
    // area it is given.
    calendar->Realign(area);
    FBitmap = std::make_unique<TIEBitmap>();
    cb::NewTransparent(*FBitmap, FWidth, FHeight);
    // A month page starts on the 1st whatever day FDate holds: 17 March is painted as March from
    // day 1.
    calendar->SetDate(StartOfTheMonth(FDate));
    calendar->SetMoonDay(FMoonDay);
    calendar->SetFortnight(FFortnight);
    calendar->SetShowMoonDays(calendar->ShowMoonDays() && FShowMoonDays);
    calendar->SetShowDayNames(FShowDayNames);
    calendar->DayNames = FDayNames;
    calendar->Resources = FResources;
    calendar->RenderToBitmap(*FBitmap);
    cb::RemoveAlphaIfOpaque(*FBitmap);
}

QString TCalendarRender::MoonsFileName() const {
    // The name contains a folder, so it is looked up under FResourceFolder rather than beside the
    // template.
    return ResolveCalendarFile(QStringLiteral("Resources\\Moons.png"), FTemplateFolder, FResourceFolder);
}

void TCalendarRender::PaintWeekCalendar(int APageNumber) {
    // The week page has a fixed size and overwrites the renderer's own, so a later Paint uses 1807
    // by 2550 unless the size is set again.
    FWidth = 1807;
    FHeight = 2550;
    if (FBitmap == nullptr) {
        FBitmap = std::make_unique<TIEBitmap>();
    }
    cb::NewOpaque(*FBitmap, FWidth, FHeight, 0xFFFFFFFF);
    // A renderer without designs paints an empty page.
    if (FCalendars.Count() == 0) {
        // Leaves before Calendar(), which would raise on an empty list.
        return;
    }
    TCalendar* calendar = Calendar();
    calendar->SetDate(FDate);
    calendar->SetShowMoonDays(calendar->ShowMoonDays() && FShowMoonDays);
    calendar->SetShowDayNames(FShowDayNames);
    calendar->DayNames = FDayNames;
    calendar->Resources = FResources;
    // The moons are built from FDate for a month ahead, which covers the seven days of the page.
    calendar->UpdateMoons();
    calendar->UpperCaseNames();
    const TFormatSettings settings = calendar->FormatSettings();
    // Converts tenths of a millimetre to pixels, 254 tenths being an inch: 80 stays 80 at 254
    // pixels per inch and becomes 94 at 300.
    auto hx = [this](int ATenths) { return MulDiv(ATenths, FLOGPIXELSX, 254); };
    auto vy = [this](int ATenths) { return MulDiv(ATenths, FLOGPIXELSY, 254); };
    // Odd pages start at 80 tenths and even pages at 90, leaving a different left margin on facing
    // pages.
    const int x0 = APageNumber % 2 != 0 ? hx(80) : hx(30) + hx(60);

    // The page has no alpha channel: the painter draws on its pixels in place.
    QImage view = FBitmap->ToQImage();
    QPainter painter(&view);
    painter.setRenderHint(QPainter::TextAntialiasing);
    TCalendarFont font;
    font.Name = QStringLiteral("Times New Roman");
    font.PixelsPerInch = FLOGPIXELSY;
    auto textOut = [&](int x, int y, int ASize, TAlphaColor AColor, const QString& AText) {
        font.SetSize(ASize);
        const QFont qfont = font.ToQFont();
        painter.setFont(qfont);
        painter.setPen(QColor::fromRgb(AColor | 0xFF000000u));
        // The y given to textOut is the top of the text, while drawText expects the baseline,
        // hence the added ascent.
        painter.drawText(x, y + QFontMetrics(qfont).ascent(), AText);
    };
    textOut(x0, vy(30) + vy(60), 27, 0xFF000000,
            FormatDateTime(QStringLiteral("mmmm yyyy"), FDate, settings).toUpper());
    const THolidayTable* holidays = FDayNames.get();
    for (int i = 0; i < 7; ++i) {
        const TDateTime day = FDate + i;
        const int t = DayTypeOf(holidays, day);
        // Rows are 270 tenths apart: at 254 pixels per inch the first line lies at y = 220 and the
        // seventh at 1840.
        const int yi = vy(30) + vy(i * 270 + 190);
        painter.setPen(QPen(QColor::fromRgb(0xFF666666), 3, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(x0, yi, x0 + hx(1360), yi);
        if (FShowMoonDays) {
            if (const TMoon* moon = calendar->Moons().Locate(day)) {
                // The strip is loaded at the first moon that needs it and kept for later pages.
                if (FMoonsBitmap == nullptr) {
                    FMoonsBitmap = LoadBitmapFile(MoonsFileName());
                }
                const int sw = FMoonsBitmap->Width();
                // The painter is closed while other code draws on the same pixels, then opened
                // again on the same view.
                painter.end();
                // The strip holds four phases side by side: in one 240 pixels wide, phase 2 is the
                // quarter starting at x = 120, 60 wide.
                FMoonsBitmap->RenderToTIEBitmap(
                    *FBitmap, x0, yi + vy(2), hx(60), vy(60), MulDiv(sw, moon->Phase(), 4), 0, sw / 4,
                    FMoonsBitmap->Height(), true, false, 255, rfLanczos3, ielNormal);
                painter.begin(&view);
                // begin resets the painter's state, so the hint is set again; pen and font are set
                // before each use anyway.
                painter.setRenderHint(QPainter::TextAntialiasing);
            }
        }
        // Day types 1 to 3 take the week-end colour even on a working day; type 0 or 4 stays grey
        // unless the day is a week-end.
        const TAlphaColor color =
            calendar->IsWeekEnd(day) || (t >= 1 && t <= 3) ? calendar->WeekEndColor() : 0xFF666666;
        textOut(x0 + hx(60), yi + vy(2), 20, color, FormatDateTime(QStringLiteral("d"), day, settings));
        textOut(x0 + hx(150), yi + vy(2), 13, color, FormatDateTime(QStringLiteral("dddd"), day, settings));
        // With day names switched off, a day whose type is not 0 still gets its names.
        if (FShowDayNames || t != 0) {
            painter.end();
            // A temporary item borrows the calendar's name fitting and text drawing. It is not
            // added to the calendar's layers and goes at the end of the block.
            TCalendarDayGap names(calendar);
            names.SetParent(calendar);
            names.SetAlign(TAlign::None);
            names.Font().Name = font.Name;
            names.Font().Color = color;
            names.Font().SetSize(8);
            names.SetAlignment(TAlignment::taTopLeft);
            names.SetAlignmentMargins(TRect());
            // The item's bounds are relative to its parent, so the calendar's own position is
            // subtracted to land on the intended page pixel.
            const int left = x0 + hx(150) - calendar->Left(), top = yi + vy(2) + vy(50) - calendar->Top();
            names.SetBoundsRect(TRect(left, top, left + hx(1210), top + vy(270)));
            TRect unused;
            names.Realign(unused);
            // The date comes before the caption because HolidayText looks up the names of the
            // item's own date.
            names.SetDate(day);
            names.SetCaption(names.HolidayText());
            names.RenderToBitmap(*FBitmap);
            painter.begin(&view);
            painter.setRenderHint(QPainter::TextAntialiasing);
        }
    }
    // The painter must let go of the pixels before the bitmap's alpha channel is examined and
    // possibly removed.
    painter.end();
    cb::RemoveAlphaIfOpaque(*FBitmap);
}

}  // namespace brv
