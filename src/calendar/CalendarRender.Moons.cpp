// The calendar renderer: moon phases and the moons grid.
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
// Moons

TDateTime TMoon::Date(int AIndex) const {
    // Raises for a bad index instead of reading outside FDates, so callers test Count() first, as
    // SetMoon does for a moon without dates.
    if (AIndex < 0 || AIndex >= Count()) {
        throw ERangeError(QStringLiteral("Range check error"));
    }
    return FDates[AIndex];
}

// Keeps one entry per phase: a second full moon in the same month only adds a date to the first.
// Entries stand in the order in which their phases first occur. The list owns the returned moon.
TMoon* TMoonList::Add(int APhase, TDateTime ADate) {
    for (const auto& moon : FItems) {
        if (moon->Phase() == APhase) {
            moon->AddDate(ADate);
            return moon.get();
        }
    }
    FItems.push_back(std::make_unique<TMoon>(APhase));
    FItems.back()->AddDate(ADate);
    return FItems.back().get();
}

// Compares whole days, as the fraction of a TDateTime is the time of day: 45000.2 finds a moon at
// 45000.75.
TMoon* TMoonList::Locate(TDateTime ADate) const {
    const double day = std::floor(ADate);
    for (const auto& moon : FItems) {
        for (int i = 0; i < moon->Count(); ++i) {
            if (std::floor(moon->Date(i)) == day) {
                return moon.get();
            }
        }
    }
    return nullptr;
}

// Collects the phases from AStart up to, but not including, the same day a month later. It relies
// on PhaseHunt returning its dates in ascending order, since the first one past the end stops the
// search. A month that starts between phases 1 and 2 is listed as 2, 3, 0, 1.
void TMoonList::Fill(TDateTime AStart, const std::array<QString, 4>& ANames) {
    Clear();
    const TDateTime end = IncMonth(AStart, 1);
    std::array<double, 5> phases = PhaseHunt(DateTimeToJulianDate(AStart) + 0.5);
    for (;;) {
        for (int i = 0; i < 4; ++i) {
            const TDateTime date = JulianDateToDateTime(phases[i]);
            if (date < AStart) {
                continue;
            }
            if (date >= end) {
                return;
            }
            Add(i, date)->SetName(ANames[i]);
        }
        // The fifth value starts the next cycle; one day more puts the search inside that cycle,
        // so the loop moves on.
        phases = PhaseHunt(phases[4] + 1);
    }
}

// Ignores the text passed in and writes the phase name with its days: a moon named "Full" on the
// 1st and 30th gives "Full 1,30".
void TCalendarMoonGap::FitTextOut(QPainter& ACanvas, TCalendarFont& AFont, const TRect& R, const QString&) {
    if (FMoon == nullptr || FMoon->Count() == 0) {
        return;
    }
    const TCalendar* calendar = Calendar();
    QString text = QStringLiteral("%1 %2")
                       .arg(calendar != nullptr ? calendar->MoonPhaseNames[FMoon->Phase() & 3] : QString())
                       .arg(DayOf(FMoon->Date(0)));
    for (int i = 1; i < FMoon->Count(); ++i) {
        text += QStringLiteral(",%1").arg(DayOf(FMoon->Date(i)));
    }
    TCalendarLayer::FitTextOut(ACanvas, AFont, R, text);
}

TCalendarMoon::TCalendarMoon(TCalendarCustomLayer* AOwner) : TCalendarLayer(AOwner) {
    TCalendarMoon::Clear();
}

void TCalendarMoon::Clear() {
    TCalendarLayer::Clear();
    FMoonBitmap.reset();
    // The gap belongs to the child list, so this pointer must not outlive it.
    FGap = nullptr;
}

std::unique_ptr<TCalendarCustomLayer> TCalendarMoon::CreateLayer(const QString& AKind) {
    if (AKind == QLatin1String("Gap")) {
        return std::make_unique<TCalendarMoonGap>(this);
    }
    return TCalendarLayer::CreateLayer(AKind);
}

void TCalendarMoon::Read(const pugi::xml_node& ANode) {
    TCalendarLayer::Read(ANode);
    if (!ANode) {
        return;
    }
    // The default file name stays when the template has no "Bitmap" element.
    QString name = QStringLiteral("Resources\\Moons.png");
    Prop(ANode, "Bitmap", name);
    const TCalendar* calendar = Calendar();
    const QString file = calendar != nullptr
                             ? ResolveCalendarFile(name, calendar->TemplateFolder, calendar->ResourceFolder)
                             : QString();
    // A strip that is not installed leaves the item with its name area only.
    FMoonBitmap = !file.isEmpty() && QFileInfo::exists(file) ? cb::LoadPicture(file) : nullptr;
    // Possible only after the base class has read the children. A child named "Gap" of another
    // type raises an exception.
    FGap = CellTemplate<TCalendarMoonGap>(FindLayer(QStringLiteral("Gap")));
}

// Only refers to the moon, which the list keeps. The item takes the moon's first date, or 0
// without one.
void TCalendarMoon::SetMoon(TMoon* AValue) {
    FMoon = AValue;
    FDate = AValue != nullptr && AValue->Count() > 0 ? AValue->Date(0) : 0;
}

// Draws background, moon picture and name in this order. The gap is placed first, so that the
// picture gets only the space it leaves.
void TCalendarMoon::RenderToBitmap(TIEBitmap& ABitmap) {
    if (FMoon == nullptr) {
        return;
    }
    RenderBackground(ABitmap);
    TRect R = FClientRect;
    if (FGap != nullptr) {
        FGap->Realign(R);
    }
    if (FMoonBitmap != nullptr && R.Width() > 0 && R.Height() > 0) {
        AllocateBitmap();
        // The strip holds four pictures side by side: at a width of 400, phase 2 starts at x =
        // 200.
        const int fw = FMoonBitmap->Width() / 4, fh = FMoonBitmap->Height();
        if (fw > 0 && fh > 0) {
            const int w = R.Width(), h = R.Height();
            // Keeps the proportions and centres the picture: a square one in an area of 100 by 60
            // becomes 60 by 60, 20 pixels from the left.
            int dw = w, dh = MulDiv(w, fh, fw);
            if (h < w) {
                dh = h;
                dw = MulDiv(h, fw, fh);
            }
            FMoonBitmap->RenderToTIEBitmap(*FBitmap, (R.Left + R.Right - dw) / 2, (R.Top + R.Bottom - dh) / 2,
                                           dw, dh, fw * (FMoon->Phase() & 3), 0, fw, fh, true, false, 255,
                                           rfLanczos3, ielNormal);
        }
        DrawToTarget(ABitmap);
        // Freed before the gap is drawn, because the gap would otherwise compute its place
        // relative to this bitmap and not to the target.
        FreeBitmap();
    }
    if (FGap != nullptr) {
        FGap->SetMoon(FMoon);
        FGap->RenderToBitmap(ABitmap);
    }
}

TMoonsGrid::TMoonsGrid(TCalendarCustomLayer* AOwner) : TCalendarGrid(AOwner) {
    TMoonsGrid::Clear();
}

void TMoonsGrid::Clear() {
    TCalendarGrid::Clear();
    FNumberOfCols = 4;
    FNumberOfRows = 1;
    FMoonDay = 0;
    FMoonItem = nullptr;
    FMoons = nullptr;
    // The calendar owns the moons; the grid only points to them, and without a calendar it draws
    // just its background.
    if (FCalendar != nullptr) {
        FMoons = &FCalendar->Moons();
        FMoonDay = FCalendar->MoonDay();
    }
}

void TMoonsGrid::Read(const pugi::xml_node& ANode) {
    TCalendarGrid::Read(ANode);
    if (!ANode) {
        return;
    }
    // A value in the template takes precedence over the calendar's, which Clear has set.
    ReadInteger(ANode, "MoonDay", FMoonDay);
    FMoonItem = CellTemplate<TCalendarMoon>(FindLayer(QStringLiteral("Moon")));
}

void TMoonsGrid::RenderToBitmap(TIEBitmap& ABitmap) {
    // A grid without columns or rows draws nothing.
    if (!ComputeSpans()) {
        return;
    }
    RenderBackground(ABitmap);
    if (FMoonItem == nullptr || FMoons == nullptr) {
        return;
    }
    // One template item serves all cells: it is moved, given its moon and drawn, cell after cell.
    for (int row = 0; row < FNumberOfRows; ++row) {
        for (int col = 0; col < FNumberOfCols; ++col) {
            const int d = DataIndex(col, row);
            // FMoonDay shifts the start within the list. With 4 moons and a shift of 1, index 3
            // leads to 4 and the cell stays empty.
            if (d < 0 || d + FMoonDay >= FMoons->Count() || d + FMoonDay < 0) {
                continue;
            }
            TRect cell = CellRect(col, row);
            FMoonItem->Realign(cell);
            FMoonItem->SetMoon(FMoons->Get(d + FMoonDay));
            FMoonItem->RenderToBitmap(ABitmap);
        }
    }
}

}  // namespace brv
