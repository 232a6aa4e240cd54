// The legacy calendar template reader, and what a read design is used for next: its docking layout and a
// small month page painted from each of its first designs, with holiday names in the cells.
#include "calendar/CalendarRenderLegacy.h"

#include "FuzzApplication.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brv;
    if (size > (1 << 16)) {
        return 0;
    }
    fuzz::EnsureApplication();
    pugi::xml_document document;
    if (!document.load_buffer(data, size)) {
        return 0;
    }
    static const THolidayData holidays = std::make_shared<const THolidayTable>(std::vector<THolidayRecord>{
        {EncodeDate(2026, 8, 15), QStringLiteral("Nuestra Se\u00F1ora de la Asunci\u00F3n"), 1, 1},
        {EncodeDate(2026, 8, 16), QStringLiteral("San Roque, patr\u00F3n"), 0, 5},
    });
    try {
        TLegacyCalendarRender render;
        // No moon strip: nothing but the input is read.
        render.SetResourceFolder(QString());
        render.SetLOGPIXELSX(50);
        render.SetLOGPIXELSY(50);
        render.SetLanguageID(3082);
        render.Read(FindLegacyCalendars(document.document_element()));
        render.SetDayNames(holidays);
        render.SetShowDayNames(true);
        render.SetShowMoonDays(true);
        for (int i = 0; i < std::min(render.Calendars().Count(), 3); ++i) {
            render.SetID(render.Calendars().Get(i)->ID());
            render.SetWidth(160);
            render.SetHeight(120);
            render.SetDate(EncodeDate(2026, 8, 1));
            render.Paint();
        }
    } catch (const Exception&) {
    }
    return 0;
}
