// What a calendar style says of its sheets: for each sheet (or by default, or for the cover) a date rule
// that gives the month or week the sheet shows, and the named layers of the sheet's layout that receive a
// rendered calendar, each with its own template, date rule, moon day and fortnight. Read from the style's
// "Sheets" element; the calendar motors look the entries up by sheet index.
//
// Date rules: "YEAR", "MONTH" and "WEEK" give the start of the date's year, month or week (Monday),
// 00:00; "YEAR+n", "MONTH-n", "WEEK+n" and so on move that start by n months (in every form), keeping the
// day (clamped to the month's end); any other text leaves the date as it is.
#pragma once

#include "rtl/DateUtils.h"

#include <QString>

#include <memory>
#include <vector>

#include <pugixml.hpp>

namespace brv {

class TStringList;

// ADate after the date rule ARule. An offset that is not a whole number raises EConvertError
// "'%s' is not a valid integer value"; the run-time library keeps a moved date within its years.
TDateTime CalendarRuleDate(const QString& ARule, TDateTime ADate);

class TCalendarLayerItem {
public:
    // The attributes of a "Layer" element; nothing for a null node.
    void Read(const pugi::xml_node& ANode);
    TDateTime GetDate(TDateTime ADate) const { return CalendarRuleDate(FDate, ADate); }

    const QString& Name() const { return FName; }
    int CalendarID() const { return FCalendarID; }
    const QString& Date() const { return FDate; }
    int MoonDay() const { return FMoonDay; }
    int Fortnight() const { return FFortnight; }

private:
    QString FName;
    int FCalendarID = 0;
    QString FDate;
    int FMoonDay = 0;
    int FFortnight = 0;
};

class TCalendarLayerList {
public:
    void Clear() { FList.clear(); }
    // One entry per child element "Layer" (any case), in order.
    void Read(const pugi::xml_node& ANode);
    // The first entry of that name (any case); nullptr when none.
    TCalendarLayerItem* Locate(const QString& AName) const;
    // Raises EArgumentOutOfRangeException for a bad index.
    TCalendarLayerItem* Get(int AIndex) const;
    int Count() const { return static_cast<int>(FList.size()); }

private:
    std::vector<std::unique_ptr<TCalendarLayerItem>> FList;
};

class TCalendarSheetItem {
public:
    // Empties the layers and sets the sheet number to 0; the date rule stays.
    void Clear();
    // The element "Default", "Cover" or "Sheet<N>" (any case): its date rule (default "DATE"), sheet number
    // and layers. Another name raises "<name> is not a valid name at TCalendarSheetItem.Read()"; "Sheet"
    // followed by no whole number raises the integer conversion error.
    void Read(const pugi::xml_node& ANode);
    // AIndex (the sheet's index) is not used by the rule.
    TDateTime GetDate(TDateTime ADate, int AIndex) const;

    const QString& Date() const { return FDate; }
    TCalendarLayerList& Layers() { return FLayers; }
    int nSheet() const { return FSheet; }

private:
    QString FDate;
    TCalendarLayerList FLayers;
    int FSheet = 0;
};

class TCalendarSheetList {
public:
    void Clear();
    // One entry per child element, in order (an entry that raises ends the reading; those before stay).
    // The last "Cover" and the last "Default" element take those roles.
    void Read(const pugi::xml_node& ANode);
    // The entry of that sheet, neither the default nor the cover's; else the default (nullptr without).
    TCalendarSheetItem* Locate(int ASheet) const;
    TCalendarSheetItem* Get(int AIndex) const;
    int Count() const { return static_cast<int>(FList.size()); }
    TCalendarSheetItem* Cover() const { return FCover; }
    TCalendarSheetItem* Default() const { return FDefault; }

private:
    std::vector<std::unique_ptr<TCalendarSheetItem>> FList;
    TCalendarSheetItem* FDefault = nullptr;
    TCalendarSheetItem* FCover = nullptr;
};

// The "Languages" element: every child element's "Name"=its "ID" in ALanguages, which is emptied first (a
// later element of the same name replaces the value). A null node leaves ALanguages as it is.
void ReadCalendarLanguages(const pugi::xml_node& ANode, TStringList& ALanguages);

}  // namespace brv
