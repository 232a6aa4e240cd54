// The special days of a calendar: the public holidays of a location and of the regions above it, taken
// from the catalogue's holiday definitions and moved into each year of the calendar's period by their
// rules (same day, same weekday of the month, relative to Easter, with substitute days).
#pragma once

#include "calendar/CalendarRender.h"

#include <QDate>
#include <QString>

#include <map>
#include <vector>

namespace brv {

class TEntityManager;

// A holiday definition of the catalogue: the day it was defined for and how it moves into later years.
struct THolidayDefinition {
    int ID = 0;
    int LocationID = 0;
    QDate Date;
    int DayType = 0;
    int Priority = 0;
    // 0 its own date only, 1 same day, 2 same weekday of the month, 3 relative to Easter, 4 same day with a
    // substitute day, 5 as 4 unless the year ends on a Sunday, 6 as 3 and no holiday in a year that ends on
    // a Sunday, 7 as 1 with a substitute day relative to Easter.
    int TranscodeDateRule = 0;
    QDate Date2;
    int ID2 = 0;
};

struct THolidayName {
    QString Name;
    QString ShortName;  // used when not empty
};

// What the holidays are read from: the definitions in the catalogue's order (ID, location, date), the
// parent of each location, and the names by ID in the calendar's language.
struct THolidaySource {
    std::vector<THolidayDefinition> Definitions;
    std::map<int, int> Parents;
    std::map<int, THolidayName> Names;
};

struct TSpecialDay {
    int ID = 0;
    QDate Date;
    int DayType = 0;
    int Priority = 0;
    QString Name;
    friend bool operator==(const TSpecialDay&, const TSpecialDay&) = default;
};

// Easter Sunday of the Gregorian calendar.
QDate EasterSunday(int AYear);
// The date moved into AYear by ARule (ARule 0 does not move it). A 29 February moved into a year without
// one stays where it was.
QDate MoveIntoYear(const QDate& ADate, int ARule, int AYear);

// The period of a calendar starting in AFirstMonth's month: from six months before it to 24 months after.
struct THolidayPeriod {
    QDate From;
    QDate To;  // excluded
};
THolidayPeriod HolidayPeriod(const QDate& AFirstMonth);

// The special days of AYear within APeriod for ALocation and the locations above it; a location's own
// definition of an ID wins over its region's.
std::vector<TSpecialDay> SpecialDaysOfYear(const THolidaySource& ASource, int ALocation, int AYear,
                                           const THolidayPeriod& APeriod);
// The special days of every year of the period.
std::vector<TSpecialDay> SpecialDays(const THolidaySource& ASource, int ALocation,
                                     const THolidayPeriod& APeriod);

// The holiday tables of the catalogue as read once for a calendar: the locations (those of a type above 3
// left out, ordered by name), the definitions (by ID, location and date) and the names.
class THolidayCatalogue {
public:
    struct TLocation {
        int ID = 0;
        int ParentID = 0;
        QString Name;
        int LocationTypeID = 0;
    };
    struct TDayName {
        int ID = 0;
        int LanguageID = 0;
        QString Name;
        QString ShortName;
    };

    // Reads the tables "Location", "DayType" and "DayName".
    void Load(TEntityManager& AManager);

    std::vector<TLocation> Locations;
    std::vector<THolidayDefinition> Definitions;
    std::vector<TDayName> DayNames;

    // The locations directly below AParentID (0 for the top), by name.
    std::vector<const TLocation*> Children(int AParentID) const;
    const TLocation* Location(int AID) const;
    // What the special days are worked out from, with the names in ALanguageID.
    THolidaySource Source(int ALanguageID) const;
};

// The calendar's first month proposed on AToday: January after October to December and in January, else
// the next month.
QDate ProposedFirstMonth(const QDate& AToday);

// The special days as the calendar renderer reads them.
THolidayData HolidayTableOf(const std::vector<TSpecialDay>& ADays);

}  // namespace brv
