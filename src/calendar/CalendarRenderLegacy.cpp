// The legacy calendar engine: the calendar design, its names, and the renderer with its month and week
// pages.
#include "calendar/CalendarRenderLegacy.h"

#include "calendar/CalendarRender.Internal.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include <strings.h>
#include <algorithm>
#include <vector>

namespace brv {

using namespace calendarrender;

namespace {

// The first element named AName (any case) below ANode, depth first (a child before the next sibling);
// ANode itself does not count.
pugi::xml_node FindBelow(const pugi::xml_node& ANode, const char* AName) {
    // Walked without recursion: a deep document cannot exhaust the stack.
    pugi::xml_node node = ANode.first_child();
    // The walk ends when it climbs back to ANode, so siblings of ANode are not searched. A null
    // ANode has no first child and the loop does not start.
    while (node && node != ANode) {
        if (IsElement(node) && strcasecmp(node.name(), AName) == 0) {
            return node;
        }
        // Going down before going sideways is what puts a child ahead of its parent's next
        // sibling.
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        // At a leaf, climb until some ancestor has a next sibling. Arriving at ANode means that
        // everything below it has been seen.
        while (node && node != ANode && !node.next_sibling()) {
            node = node.parent();
        }
        if (node && node != ANode) {
            node = node.next_sibling();
        }
    }
    return pugi::xml_node();
}

// A comma-separated list of names: a comma always separates, blanks belong to the names; an empty text
// holds no name.
QStringList SplitNames(const QString& AText) {
    // Splitting an empty QString yields one empty entry, not none, so the empty text is handled
    // apart. ReadLegacyNames then fills every place with "?" and not with a blank first name.
    return AText.isEmpty() ? QStringList() : AText.split(QLatin1Char(','));
}

}  // namespace

pugi::xml_node FindLegacyCalendars(const pugi::xml_node& ARoot) {
    return FindBelow(ARoot, "Calendars");
}

void ReadLegacyNames(const pugi::xml_node& ANode, int ALanguageID, bool AFromText, TFormatSettings& ASettings,
                     std::array<QString, 4>& AMoonPhaseNames) {
    // Fills ANames from the first entry of kind AKind that suits the language. ANames must have
    // room for ACount names, since each of those places is written once an entry is found.
    auto take = [&](const char* AKind, QString* ANames, int ACount) {
        pugi::xml_node entry;
        for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
            if (!IsElement(child) || strcasecmp(child.name(), AKind) != 0) {
                continue;
            }
            // An entry whose LanguageID does not parse gives no id, so it can be taken only when
            // ALanguageID is 0.
            const std::optional<int> id =
                ParseCalendarInteger(QString::fromUtf8(child.attribute("LanguageID").value()));
            if (ALanguageID == 0 || (id && *id == ALanguageID)) {
                entry = child;
                break;
            }
        }
        // Without a fitting entry the names keep what the caller put in them, such as the
        // language's own month names.
        if (!entry) {
            return;
        }
        QStringList names =
            SplitNames(QString::fromUtf8(AFromText ? entry.text().get() : entry.attribute("Value").value()));
        // The list need not match the count: of 10 names for 12 months the last two become "?",
        // and names past the twelfth are ignored.
        for (int i = 0; i < ACount; ++i) {
            QString name = i < names.size() ? names[i] : QStringLiteral("?");
            // Names given as an item's text start with a capital, all but the list's first.
            if (AFromText && i > 0 && !name.isEmpty() && name[0] >= QLatin1Char('a') &&
                name[0] <= QLatin1Char('z')) {
                // Only a to z get here, so a name that begins with an accented small letter keeps
                // it.
                name[0] = name[0].toUpper();
            }
            ANames[i] = name;
        }
    };
    take("LongMonthNames", ASettings.LongMonthNames.data(), 12);
    take("ShortMonthNames", ASettings.ShortMonthNames.data(), 12);
    take("LongDayNames", ASettings.LongDayNames.data(), 7);
    take("ShortDayNames", ASettings.ShortDayNames.data(), 7);
    take("MoonPhaseNames", AMoonPhaseNames.data(), 4);
}

// =========================================================================================================
// The design

TLegacyCalendar::TLegacyCalendar() : TCalendarItem(nullptr) {
    TLegacyCalendar::Clear();
    FFormatSettings = FormatSettingsOfLanguage(0);
    FDate = StartOfTheMonth(brv::Date());
}

// FMoons belongs to this class and would be destroyed before the base class's FLayers, while grids
// still hold its address. Emptying the layers by hand reverses that order.
TLegacyCalendar::~TLegacyCalendar() {
    // The children go first: the moons they point at are the calendar's.
    FLayers.clear();
}

void TLegacyCalendar::Clear() {
    // The base defaults come first because several of them, such as the size and the alignment,
    // are replaced below.
    TCalendarItem::Clear();
    FWidth = 1000;
    FHeight = 1000;
    FMargins = TRect();
    FAlign = TAlign::Bottom;
    // A calendar has no parent to take its fill from: it starts white.
    FBackground->Clear();
    // FDays only borrows an item that FLayers owns, so it is dropped here and looked up again at
    // the end of Read.
    FDays = nullptr;
    FStartOfWeek = 1;
    FWeekEndColor = 0xFFFF0000;
    // Bit 0 stands for weekday 1, so the value 1 marks Sunday alone.
    FWeekEndDays = 1;
    FShowOtherMonthDays = false;
    FShowMoonDays = false;
    FShowDayNames = true;
}

void TLegacyCalendar::SetResolution(int AX, int AY) {
    FLOGPIXELSX = AX;
    FLOGPIXELSY = AY;
}

void TLegacyCalendar::Read(const pugi::xml_node& ANode) {
    // The base class creates the child items here, which is why the grid can be looked up at the
    // end of this method.
    TCalendarItem::Read(ANode);
    if (!ANode) {
        return;
    }
    ReadInteger(ANode, "ID", FID);
    // Kept within a few thousand years either way so that the dates it moves stay valid.
    ReadInteger(ANode, "StartOfWeek", FStartOfWeek);
    // The limit of 1 << 20 is 1,048,576 days, about 2,870 years.
    FStartOfWeek = std::clamp(FStartOfWeek, -(1 << 20), 1 << 20);
    ReadColor(ANode, "WeekEndColor", FWeekEndColor);
    ReadBoolean(ANode, "ShowOtherMonthDays", FShowOtherMonthDays);
    ReadBoolean(ANode, "ShowMoonDays", FShowMoonDays);
    ReadBoolean(ANode, "ShowDayNames", FShowDayNames);
    // The grid is found by its name, not by its kind. It may be null, so HandOver and DayCells
    // test it before use.
    FDays = CellTemplate<TLegacyCalendarGrid>(FindLayer(QStringLiteral("Days")));
}

// Set the date first, since the phases are counted from it. The list is refilled in place, so the
// pointers that HandOver gave to the grids stay good.
void TLegacyCalendar::UpdateMoons() {
    FMoons.Fill(FDate, FMoonPhaseNames);
}

bool TLegacyCalendar::IsWeekEnd(TDateTime ADate) const {
    // DayOfWeek gives 1 to 7, so Sunday tests bit 0 (value 1) and Saturday bit 6 (value 64); a
    // mask of 65 would mark both.
    return (FWeekEndDays & (1u << (DayOfWeek(ADate) - 1))) != 0;
}

// Works on the direct items by kind. Those that are neither header, week numbers nor grid get just
// the date. The items must be laid out before this, because the header's reach is computed from
// their positions.
void TLegacyCalendar::HandOver() {
    for (const auto& layer : FLayers) {
        layer->SetDate(FDate);
        if (auto* header = dynamic_cast<TLegacyDayName*>(layer.get())) {
            header->SetStartOfWeek(FStartOfWeek);
            if (FDays != nullptr) {
                // Both reaches are positive when the header is the wider one. A header at 80 with
                // width 850 over a grid at 100 with width 800 gives 20 on the left and 930 - 900 =
                // 30 on the right.
                header->SetBleeds(FDays->Left() - header->Left(),
                                  (header->Left() + header->Width()) - (FDays->Left() + FDays->Width()),
                                  FDays->VertSpace());
            }
        } else if (auto* weeks = dynamic_cast<TLegacyWeekNumber*>(layer.get())) {
            weeks->SetStartOfWeek(FStartOfWeek);
        } else if (auto* grid = dynamic_cast<TLegacyCalendarGrid*>(layer.get())) {
            grid->SetStartOfWeek(FStartOfWeek);
            grid->SetWeekEndColor(FWeekEndColor);
            grid->SetWeekEndDays(FWeekEndDays);
            grid->SetShowOtherMonthDays(FShowOtherMonthDays);
            grid->SetShowMoonDays(FShowMoonDays);
            grid->SetShowDayNames(FShowDayNames);
            grid->SetMoons(&FMoons);
        }
    }
}

void TLegacyCalendar::RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) {
    UpdateMoons();
    // The page under the calendar is white and transparent, as a fresh picture of the calendar's own
    // would be: the items draw straight onto it, kept inside the calendar's rectangle.
    const TLegacyTarget target = ATarget.Narrow(TRect(X, Y, X + W, Y + H));
    // The calendar's own background and border go down first, so that the layers are drawn over
    // them.
    RenderFrame(target, X, Y, W, H);
    HandOver();
    for (const auto& layer : FLayers) {
        if (layer->Visible()) {
            // Layer positions count from the calendar's corner, so that corner is passed as the
            // origin.
            layer->RenderToBitmap(target, TPoint(X, Y));
        }
    }
    cb::RemoveAlphaIfOpaque(*ATarget.Bitmap);
}

// =========================================================================================================
// The renderer

TLegacyCalendarRender::TLegacyCalendarRender() {
    FLanguageID = UserLanguage;
    FFormatSettings = FormatSettingsOfLanguage(FLanguageID);
    FResourceFolder = DefaultCalendarResourceFolder();
    Reset();
}

TLegacyCalendarRender::~TLegacyCalendarRender() = default;

// The language, date settings, moon phase names, switches, holiday data and last picture survive.
// The date, size and chosen design do not, so a caller must set them again after each load.
void TLegacyCalendarRender::Reset() {
    FWidth = 1000;
    FHeight = 3000;
    FAlphaColor = 0xFFC0C0C0;
    FDate = StartOfTheMonth(brv::Date());
    // The chosen design is owned by FCalendars, so the pointer is dropped before the list is
    // emptied.
    FCalendar = nullptr;
    FCalendars.Clear();
}

void TLegacyCalendarRender::SetLanguageID(int AValue) {
    // Designs already read keep the copy of the settings they were given; a new language reaches
    // them only through another Read.
    FLanguageID = AValue;
    FFormatSettings = FormatSettingsOfLanguage(AValue);
}

QString TLegacyCalendarRender::MoonsFileName() const {
    return ResolveCalendarFile(QStringLiteral("Resources\\Moons.png"), QString(), FResourceFolder);
}

void TLegacyCalendarRender::LoadFromFile(const QString& AFileName) {
    pugi::xml_document doc;
    LoadCalendarDocument(doc, AFileName);
    // A file with no such element gives a null node, and Read then leaves the renderer reset and
    // without designs. The nodes are handles into doc, which must live until Read returns.
    Read(FindLegacyCalendars(doc.document_element()));
}

void TLegacyCalendarRender::Read(const pugi::xml_node& ANode) {
    Reset();
    if (!ANode) {
        return;
    }
    ReadColor(ANode, "Color", FAlphaColor);
    // The names are read before the loop because each design receives its copy of them there.
    if (const pugi::xml_node names = FindBelow(ANode, "FormatSettings")) {
        ReadLegacyNames(names, FLanguageID, false, FFormatSettings, FMoonPhaseNames);
    }
    const QString moons = MoonsFileName();
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
        if (!IsElement(child) || strcasecmp(child.name(), "Calendar") != 0) {
            continue;
        }
        auto calendar = std::make_unique<TLegacyCalendar>();
        // All values are handed over before the design is read, because its items take them from
        // their parent while they are being read.
        calendar->SetLanguageID(FLanguageID);
        calendar->SetFormatSettings(FFormatSettings);
        calendar->SetMoonPhaseNames(FMoonPhaseNames);
        calendar->SetResolution(FLOGPIXELSX, FLOGPIXELSY);
        calendar->MoonsFileName = moons;
        calendar->Read(child);
        // A design joins the list only once it is fully read; if reading raises, the unfinished
        // one is freed by its unique_ptr.
        FCalendars.Add(std::move(calendar));
    }
}

void TLegacyCalendarRender::SetID(int AValue) {
    FID = AValue;
    FCalendar = FCalendars.FindByID(AValue);
    if (FCalendar == nullptr) {
        // Get(0) raises on an empty list. By then FID already has the new value and FCalendar is
        // null, while the size and the last picture are untouched.
        FCalendar = FCalendars.Get(0);
    }
    // The design's size replaces any set earlier, so a caller that wants another page size sets it
    // after the ID.
    FWidth = FCalendar->Width();
    FHeight = FCalendar->Height();
    FBitmap.reset();
}

void TLegacyCalendarRender::Paint() {
    if (FWidth == 0) {
        FWidth = 1000;
    }
    if (FHeight == 0) {
        FHeight = 1000;
    }
    FBitmap = std::make_unique<TIEBitmap>();
    if (FCalendar == nullptr) {
        // With no design chosen the result is a plain opaque page in the renderer's colour.
        cb::NewOpaque(*FBitmap, FWidth, FHeight, FAlphaColor);
        return;
    }
    cb::NewTransparent(*FBitmap, FWidth, FHeight);
    if (FBitmap->IsEmpty()) {
        return;
    }
    FBitmap->Fill(AlphaColorRGBToColor(0xFFFFFFFF));
    // Layout comes before drawing, since the items are drawn at the places that ReAlign gives
    // them.
    LayOutMonth();
    FCalendar->RenderToBitmap(TLegacyTarget{FBitmap.get(), TRect(0, 0, FWidth, FHeight)});
    cb::RemoveAlphaIfOpaque(*FBitmap);
}

void TLegacyCalendarRender::LayOutMonth() {
    TLegacyCalendar& calendar = *FCalendar;
    calendar.SetDate(StartOfTheMonth(FDate));
    calendar.SetShowMoonDays(calendar.ShowMoonDays() && FShowMoonDays);
    // The renderer's switch replaces the design's own here, whereas moons need the consent of
    // both.
    calendar.SetShowDayNames(FShowDayNames);
    calendar.DayNames = FDayNames;
    calendar.Resources = FResources;
    TRect page(0, 0, FWidth, FHeight);
    // ReAlign takes the covered part off the rectangle it is given, hence a local copy of the
    // page.
    calendar.ReAlign(page);
}

std::vector<TLegacyDayCell> TLegacyCalendarRender::DayCells(TPoint AOrigin) {
    std::vector<TLegacyDayCell> days;
    if (FCalendar == nullptr) {
        return days;
    }
    // Takes the same steps as Paint up to the drawing: layout first, then HandOver, which gives
    // the grid the date and first weekday its cells depend on.
    LayOutMonth();
    TLegacyCalendar& calendar = *FCalendar;
    calendar.HandOver();
    TLegacyCalendarGrid* grid = calendar.Days();
    if (!calendar.Visible() || grid == nullptr || !grid->Visible() || grid->DayItem() == nullptr) {
        return days;
    }
    // The grid has a single day template, set up anew for each cell, so each result is copied out
    // before the next cell is handled.
    TDayGridItem& day = *grid->DayItem();
    const TRect& margins = day.AlignmentMargins();
    for (const TLegacyCalendarGrid::TCell& cell : grid->Cells(grid->Width(), grid->Height())) {
        if (!cell.InMonth) {
            continue;
        }
        day.SetDate(cell.Date);
        // LayOut shares the space according to the dual mode, so this must be set before it.
        day.SetDualDayItem(cell.DualDayItem);
        const TDayGridItem::TLayout layout = day.LayOut(cell.Bounds.Width(), cell.Bounds.Height());
        // LayOut may have cut the name area's height. Without this the next cell would start from
        // the reduced height; the layout already returned is a copy and is not affected.
        day.RestoreGap();
        // The cell's own pixels on the page: the grid draws at its place inside the calendar's.
        const int gridX = AOrigin.X + calendar.Left() + grid->Left();
        const int gridY = AOrigin.Y + calendar.Top() + grid->Top();
        // Offsets add up from the page inwards: with the origin at 0, a calendar at 50, a grid at
        // 20 and a cell at 300, x is 370.
        const int x = gridX + cell.Bounds.Left, y = gridY + cell.Bounds.Top;
        TLegacyDayCell entry;
        entry.Date = cell.Date;
        entry.DualDayItem = cell.DualDayItem;
        entry.Cell = cell.Bounds;
        entry.Cell.Offset(gridX, gridY);
        entry.Number =
            TRect(x + layout.Number.Left + margins.Left, y + layout.Number.Top + margins.Top,
                  x + layout.Number.Right - margins.Right, y + layout.Number.Bottom - margins.Bottom);
        entry.FontHeight = layout.FontHeight;
        // Otherwise Names keeps its default empty rectangle, which tells the caller that no names
        // are shown.
        if (layout.NamesShown) {
            entry.Names = layout.Names;
            entry.Names.Offset(x, y);
        }
        days.push_back(entry);
    }
    // Callers are promised date order, so it is not left to the order in which the grid draws its
    // cells.
    std::sort(days.begin(), days.end(),
              [](const TLegacyDayCell& A, const TLegacyDayCell& B) { return A.Date < B.Date; });
    return days;
}

void TLegacyCalendarRender::PaintWeekCalendar(int APageNumber) {
    // The page size is fixed and overwrites the renderer's own, so a later Paint uses it too
    // unless the size or the ID is set again.
    FWidth = 1807;
    FHeight = 2550;
    FBitmap = std::make_unique<TIEBitmap>();
    cb::NewOpaque(*FBitmap, FWidth, FHeight, 0xFFFFFFFF);
    // Without a chosen design the page stays white.
    if (FCalendar == nullptr) {
        return;
    }
    TLegacyCalendar& calendar = *FCalendar;
    // The date is used as it stands, not moved to the start of its month, because the week begins
    // on it. UpdateMoons below starts from this date and reaches a month ahead, which covers all
    // seven days.
    calendar.SetDate(FDate);
    calendar.DayNames = FDayNames;
    calendar.Resources = FResources;
    calendar.UpdateMoons();
    calendar.UpperCaseNames();
    const TFormatSettings& names = calendar.FormatSettings();
    // Turns tenths of a millimetre into pixels, 254 of them to the inch. At 254 pixels per inch 80
    // stays 80; at 300 it becomes 94.49, rounded to 94.
    auto hx = [this](int ATenths) { return static_cast<int>(Round(double(FLOGPIXELSX) * ATenths / 254)); };
    auto vy = [this](int ATenths) { return static_cast<int>(Round(double(FLOGPIXELSY) * ATenths / 254)); };
    // At 254 pixels per inch the contents start at 80 on odd pages and at 90 on even ones.
    const int x0 = APageNumber % 2 != 0 ? hx(80) : hx(30) + hx(60);
    const TLegacyTarget page{FBitmap.get(), TRect(0, 0, FWidth, FHeight)};

    TCalendarFont font;
    font.Name = QStringLiteral("Times New Roman");
    font.PixelsPerInch = FLOGPIXELSY;
    // A line of text with its top at y, on the page that has no alpha channel.
    auto textOut = [&](int x, int y, int ASize, TAlphaColor AColor, const QString& AText) {
        font.SetSize(ASize);
        QImage view = FBitmap->ToQImage();
        QPainter painter(&view);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFont qfont = font.ToQFont();
        painter.setFont(qfont);
        painter.setPen(QColor::fromRgb(static_cast<QRgb>(AColor | 0xFF000000u)));
        // QPainter places text by its baseline, so the ascent is added to turn the top y into one.
        painter.drawText(x, y + QFontMetrics(qfont).ascent(), AText);
    };
    textOut(x0, vy(30) + vy(60), 27, 0xFF000000,
            FormatDateTime(QStringLiteral("mmmm yyyy"), FDate, names).toUpper());
    for (int i = 0; i < 7; ++i) {
        const TDateTime day = FDate + i;
        const int dayType = DayTypeOf(FDayNames.get(), day);
        // Each day's rule lies 270 units below the last: at 254 pixels per inch the first is at
        // 220 and the seventh at 1840.
        const int y = vy(30) + vy(270 * i + 190);
        {
            // The block ends this painter before the moon and the texts are drawn on the same
            // bitmap.
            QImage view = FBitmap->ToQImage();
            QPainter painter(&view);
            painter.setPen(QPen(QColor::fromRgb(102, 102, 102), 3, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(x0, y, x0 + hx(1360), y);
        }
        if (FShowMoonDays) {
            if (const TMoon* moon = calendar.Moons().Locate(day)) {
                // The strip is loaded when a phase first falls on a drawn day and is then kept for
                // later pages.
                if (!FMoonsBitmap) {
                    FMoonsBitmap = LoadBitmapFile(MoonsFileName());
                }
                const int stripWidth = FMoonsBitmap->Width();
                // Copies one frame, a quarter of the strip: with a strip 400 pixels wide, phase 2
                // starts at 200 and is 100 wide.
                FMoonsBitmap->RenderToTIEBitmap(
                    *FBitmap, x0, y + vy(2), hx(60), vy(60),
                    static_cast<int>(Round(double(stripWidth) * moon->Phase() / 4)), 0, stripWidth / 4,
                    FMoonsBitmap->Height(), true, false, 255, rfLanczos3, ielNormal);
            }
        }
        // Day types 1 to 3 are coloured like a weekend; other types leave a weekday grey.
        const TAlphaColor color =
            calendar.IsWeekEnd(day) || (dayType >= 1 && dayType <= 3) ? calendar.WeekEndColor() : 0xFF666666;
        textOut(x0 + hx(60), y + vy(2), 20, color, FormatDateTime(QStringLiteral("d"), day, names));
        textOut(x0 + hx(150), y + vy(2), 13, color, FormatDateTime(QStringLiteral("dddd"), day, names));
        // A day with a type other than 0 gets its text even when the day names are switched off.
        if (FShowDayNames || dayType != 0) {
            // A passing item for this one day. The calendar is its parent so that it can reach the
            // holiday data and string table there.
            TDayGridItemGap area(&calendar);
            area.SetAlign(TCalendarItem::TAlign::None);
            // The bounds are page pixels, since the area is drawn below with the default origin
            // and is not docked.
            area.SetBounds(x0 + hx(150), y + vy(2) + vy(50), hx(1210), vy(270));
            area.Font() = font;
            area.Font().SetSize(8);
            area.Font().Color = color;
            area.SetAlignment(TAlignment::taTopLeft);
            area.SetDate(day);
            // HolidayText looks up the item's own date, so the date has to be set first.
            area.SetCaption(area.HolidayText());
            area.RenderToBitmap(page);
        }
    }
    cb::RemoveAlphaIfOpaque(*FBitmap);
}

}  // namespace brv
