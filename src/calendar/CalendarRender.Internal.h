// What the files of the calendar renderer (CalendarRender*.cpp) share among themselves: the property
// readers of the template format, the rendering filter, picture loading and a few item helpers. Not for
// other units: their interface is CalendarRender.h.
#pragma once

#include "calendar/CalendarRender.h"

#include <pugixml.hpp>

#include <array>
#include <memory>

namespace brv {

namespace cb = CalendarBitmaps;

namespace calendarrender {

bool IsElement(const pugi::xml_node& ANode);

std::unique_ptr<TIEBitmap> LoadBitmapFile(const QString& AFileName);

// ----- property readers: a property is a child element found ignoring case; a value that does not
// convert keeps the default.
bool Prop(const pugi::xml_node& ANode, const char* AName, QString& AText);
void ReadInteger(const pugi::xml_node& ANode, const char* AName, int& AValue);
void ReadFloat(const pugi::xml_node& ANode, const char* AName, float& AValue);
void ReadBoolean(const pugi::xml_node& ANode, const char* AName, bool& AValue);
void ReadColor(const pugi::xml_node& ANode, const char* AName, TAlphaColor& AValue);
void ReadRect(const pugi::xml_node& ANode, const char* AName, TRect& AValue);
void ReadBlendMode(const pugi::xml_node& ANode, TBlendMode& AValue);
// The "Sides" element below ANode as bits: left 1, top 2, right 4, bottom 8 (a side not named is off);
// AValue stays as it is without the element.
void ReadSides(const pugi::xml_node& ANode, uint8_t& AValue);
// A "Font" element over AFont: colour (its alpha dropped, "claNone" staying 0), name, orientation, pitch,
// size in points and style; a null node changes nothing.
void ReadCalendarFont(const pugi::xml_node& ANode, TCalendarFont& AFont);

template <typename E, size_t N>
bool ReadEnum(const pugi::xml_node& ANode, const char* AName, const std::array<const char*, N>& ANames,
              E& AValue, Qt::CaseSensitivity ACase = Qt::CaseSensitive) {
    QString t;
    if (!Prop(ANode, AName, t)) {
        return false;
    }
    for (size_t i = 0; i < N; ++i) {
        if (t.compare(QLatin1String(ANames[i]), ACase) == 0) {
            AValue = static_cast<E>(i);
            return true;
        }
    }
    return false;
}

constexpr std::array<const char*, 12> kAlignNames = {"None",     "Left",       "Top",        "Right",
                                                     "Bottom",   "Client",     "Horizontal", "HorzCenter",
                                                     "Vertical", "VertCenter", "Center",     "Contents"};

bool IsEdgeDocked(TAlign AAlign);

// The cell template ALayer (of either engine's item model) as a T; nullptr stays nullptr, another kind
// raises "Invalid class typecast".
template <typename T, typename TItem>
T* CellTemplate(TItem* ALayer) {
    if (ALayer == nullptr) {
        return nullptr;
    }
    T* result = dynamic_cast<T*>(ALayer);
    if (result == nullptr) {
        throw Exception(QStringLiteral("Invalid class typecast"));
    }
    return result;
}

}  // namespace calendarrender
}  // namespace brv
