/*
 * Works out which special days fall into a calendar's period for a location, and reads the tables
 * this needs. THolidayCatalogue loads the rows, and Source turns them into a THolidaySource for
 * one language. SpecialDays then goes through the years of a period, and SpecialDaysOfYear climbs
 * from the location to its parents, moving older definitions into the year by their rule number.
 * HolidayTableOf finally packs the result into a shared read-only table. Periods and years are
 * half-open: the start belongs to them, the end does not.
 */
#include "wizard/Assistant.Holidays.h"

#include "catalog/EntityManager.h"
#include "catalog/SQLite.h"
#include "rtl/DateUtils.h"

#include <algorithm>
#include <set>

namespace brv {

// The well-known integer calculation of Easter in the Gregorian calendar. For 2024: a = 10, h = 4,
// l = 5 and m = 0, so the sum is 123, giving month 123 / 31 = 3 and day 123 % 31 + 1 = 31, that is
// 31 March.
QDate EasterSunday(int AYear) {
    const int a = AYear % 19;
    const int b = AYear / 100;
    const int c = AYear % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(AYear, month, day);
}

namespace {

QDate SameDay(const QDate& ADate, int AYear) {
    const QDate moved(AYear, ADate.month(), ADate.day());
    // 29 February does not exist in a common year. The unchanged date comes back then, still lies
    // outside the wanted year, and is dropped by the caller's range check.
    return moved.isValid() ? moved : ADate;
}

QDate RelativeToEaster(const QDate& ADate, int AYear) {
    // Keeps the distance in days from Easter: 7 April 2023 is two days before Easter on 9 April,
    // so for 2024 it becomes 29 March.
    return EasterSunday(AYear).addDays(EasterSunday(ADate.year()).daysTo(ADate));
}

bool EndsOnSunday(int AYear) {
    return QDate(AYear, 12, 31).dayOfWeek() == 7;
}

}  // namespace

// Rules that share a branch here differ in SpecialDaysOfYear: 4, 5 and 7 can add a second date,
// and 6 can change the day type.
QDate MoveIntoYear(const QDate& ADate, int ARule, int AYear) {
    switch (ARule) {
        case 1:
        case 4:
        case 5:
        case 7:
            return SameDay(ADate, AYear);
        case 2: {
            const QDate moved = SameDay(ADate, AYear);
            if (moved == ADate) {
                return moved;
            }
            // Keeps the weekday by comparing the weekdays of the first of the month. Monday 9
            // October 2023 has a first on Sunday (7), and October 2024 begins on Tuesday (2), so
            // the shift is 5 and 9 October becomes Monday 14 October 2024.
            const int shift = QDate(ADate.year(), ADate.month(), 1).dayOfWeek() -
                              QDate(AYear, ADate.month(), 1).dayOfWeek();
            return moved.addDays(shift);
        }
        case 3:
        case 6:
            return RelativeToEaster(ADate, AYear);
        default:
            // Without a known rule a date is valid for its own year only.
            return ADate;
    }
}

THolidayPeriod HolidayPeriod(const QDate& AFirstMonth) {
    const QDate first(AFirstMonth.year(), AFirstMonth.month(), 1);
    // Thirty months in all: a first month of January 2025 gives 1 July 2024 up to, but not
    // including, 1 January 2027.
    return {first.addMonths(-6), first.addMonths(24)};
}

std::vector<TSpecialDay> SpecialDaysOfYear(const THolidaySource& ASource, int ALocation, int AYear,
                                           const THolidayPeriod& APeriod) {
    std::vector<TSpecialDay> result;
    // IDs already taken. The first accepted definition of an ID wins, and the search runs from the
    // location upwards, so a location's own definition takes precedence over its parent's.
    std::set<int> ids;
    const QDate yearFrom(AYear, 1, 1);
    const QDate yearTo(AYear + 1, 1, 1);
    auto nameOf = [&](int AID) {
        const auto found = ASource.Names.find(AID);
        if (found == ASource.Names.end()) {
            return QString();
        }
        return found->second.ShortName.isEmpty() ? found->second.Name : found->second.ShortName;
    };
    auto take = [&](const THolidayDefinition& ADef) {
        QDate date = ADef.Date;
        int dayType = ADef.DayType;
        const int rule = ADef.TranscodeDateRule;
        if (date < yearFrom) {
            date = MoveIntoYear(date, rule, AYear);
        }
        // Tested after the move, so it is the target year that counts. 2023, for instance, ends on
        // a Sunday.
        if (rule == 6 && EndsOnSunday(date.year())) {
            dayType = 0;
        }
        if (date < yearFrom || date >= yearTo || date < APeriod.From || date >= APeriod.To ||
            ids.count(ADef.ID) != 0) {
            return;
        }
        // Recorded only once the date has passed the checks, so a rejected definition does not
        // block one from a parent location.
        ids.insert(ADef.ID);
        result.push_back({ADef.ID, date, dayType, ADef.Priority, nameOf(ADef.ID)});
        // A second date is added only when the first falls on a Sunday. Under rule 4, 25 December
        // 2022 is a Sunday, so a Date2 of 27 December 2021 is added as 27 December 2022. Rule 5
        // leaves it out in years that themselves end on a Sunday.
        const bool substitute = rule == 4 || rule == 7 || (rule == 5 && !EndsOnSunday(AYear));
        if (substitute && date.dayOfWeek() == 7 && ADef.Date2.isValid()) {
            QDate second = ADef.Date2;
            if (second < yearFrom) {
                second = rule == 7 ? RelativeToEaster(second, AYear) : SameDay(second, AYear);
            }
            result.push_back({ADef.ID2, second, dayType, ADef.Priority, nameOf(ADef.ID2)});
        }
    };
    // The location, then its region and so on up to the top.
    std::set<int> visited;
    // The visited set ends the climb if the parent links form a loop; location 0 stands for no
    // parent.
    for (int location = ALocation; location != 0 && visited.insert(location).second;) {
        // Definitions dated in the year itself go first, so they win over older ones moved into
        // it.
        for (const THolidayDefinition& def : ASource.Definitions) {
            if (def.LocationID == location && def.Date >= yearFrom && def.Date < yearTo) {
                take(def);
            }
        }
        // Of the earlier definitions that move, the latest of each ID.
        std::map<int, const THolidayDefinition*> latest;
        // The map sorts by ID, so this list preserves the order in which the IDs were met. On
        // equal dates the later entry replaces the earlier one.
        std::vector<int> order;
        for (const THolidayDefinition& def : ASource.Definitions) {
            if (def.LocationID == location && def.Date < yearFrom && def.TranscodeDateRule > 0) {
                if (latest.emplace(def.ID, &def).second) {
                    order.push_back(def.ID);
                } else if (latest[def.ID]->Date <= def.Date) {
                    latest[def.ID] = &def;
                }
            }
        }
        for (int id : order) {
            take(*latest[id]);
        }
        const auto parent = ASource.Parents.find(location);
        location = parent != ASource.Parents.end() ? parent->second : 0;
    }
    return result;
}

std::vector<TSpecialDay> SpecialDays(const THolidaySource& ASource, int ALocation,
                                     const THolidayPeriod& APeriod) {
    std::vector<TSpecialDay> result;
    for (int year = APeriod.From.year(); year <= APeriod.To.year(); ++year) {
        // A period that ends on 1 January contains no day of that year, because its end is
        // excluded.
        if (QDate(year, 1, 1) == APeriod.To) {
            continue;
        }
        const std::vector<TSpecialDay> days = SpecialDaysOfYear(ASource, ALocation, year, APeriod);
        result.insert(result.end(), days.begin(), days.end());
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// The catalogue's tables

namespace {

QDate DateOf(TField AField) {
    if (AField.IsNull()) {
        // An empty field becomes an invalid date, which is how SpecialDaysOfYear recognises that
        // there is no second date.
        return {};
    }
    int year = 0, month = 0, day = 0;
    DecodeDate(AField.AsDateTime(), year, month, day);
    return QDate(year, month, day);
}

}  // namespace

void THolidayCatalogue::Load(TEntityManager& AManager) {
    Locations.clear();
    Definitions.clear();
    DayNames.clear();
    const std::unique_ptr<TDataSet> locations = AManager.GetDataSet(QStringLiteral("Location"));
    for (locations->First(); !locations->Eof(); locations->Next()) {
        TLocation row{locations->FieldByName(QStringLiteral("ID")).AsInteger(),
                      locations->FieldByName(QStringLiteral("ParentID")).AsInteger(),
                      locations->FieldByName(QStringLiteral("Name")).AsString(),
                      locations->FieldByName(QStringLiteral("LocationTypeID")).AsInteger()};
        // Locations of a higher type are left out here and so are missing from the parent links in
        // Source too; a climb that reaches one stops there.
        if (row.LocationTypeID <= 3) {
            Locations.push_back(row);
        }
    }
    // Children returns entries in list order, so sorting once here gives it lists ordered by name
    // for the user's locale.
    std::stable_sort(Locations.begin(), Locations.end(), [](const TLocation& A, const TLocation& B) {
        return QString::localeAwareCompare(A.Name, B.Name) < 0;
    });
    const std::unique_ptr<TDataSet> days = AManager.GetDataSet(QStringLiteral("DayType"));
    for (days->First(); !days->Eof(); days->Next()) {
        Definitions.push_back({days->FieldByName(QStringLiteral("ID")).AsInteger(),
                               days->FieldByName(QStringLiteral("LocationID")).AsInteger(),
                               DateOf(days->FieldByName(QStringLiteral("Date"))),
                               days->FieldByName(QStringLiteral("DayType")).AsInteger(),
                               days->FieldByName(QStringLiteral("Priority")).AsInteger(),
                               days->FieldByName(QStringLiteral("TranscodeDateRule")).AsInteger(),
                               DateOf(days->FieldByName(QStringLiteral("Date2"))),
                               days->FieldByName(QStringLiteral("ID2")).AsInteger()});
    }
    std::stable_sort(Definitions.begin(), Definitions.end(),
                     [](const THolidayDefinition& A, const THolidayDefinition& B) {
                         // SpecialDaysOfYear takes definitions in this order, so if an ID occurs
                         // twice in one year at one location, the earlier date is tried first.
                         return std::tie(A.ID, A.LocationID, A.Date) < std::tie(B.ID, B.LocationID, B.Date);
                     });
    const std::unique_ptr<TDataSet> names = AManager.GetDataSet(QStringLiteral("DayName"));
    for (names->First(); !names->Eof(); names->Next()) {
        DayNames.push_back({names->FieldByName(QStringLiteral("ID")).AsInteger(),
                            names->FieldByName(QStringLiteral("LanguageID")).AsInteger(),
                            names->FieldByName(QStringLiteral("Name")).AsString(),
                            names->FieldByName(QStringLiteral("ShortName")).AsString()});
    }
}

std::vector<const THolidayCatalogue::TLocation*> THolidayCatalogue::Children(int AParentID) const {
    std::vector<const TLocation*> result;
    for (const TLocation& location : Locations) {
        if (location.ParentID == AParentID) {
            // The pointers refer into Locations and become invalid with the next Load.
            result.push_back(&location);
        }
    }
    return result;
}

const THolidayCatalogue::TLocation* THolidayCatalogue::Location(int AID) const {
    for (const TLocation& location : Locations) {
        if (location.ID == AID) {
            return &location;
        }
    }
    return nullptr;
}

THolidaySource THolidayCatalogue::Source(int ALanguageID) const {
    THolidaySource result;
    result.Definitions = Definitions;
    for (const TLocation& location : Locations) {
        result.Parents[location.ID] = location.ParentID;
    }
    for (const TDayName& name : DayNames) {
        if (name.LanguageID == ALanguageID) {
            // Days without a name in this language get no entry, and their special days end up
            // with an empty name.
            result.Names[name.ID] = {name.Name, name.ShortName};
        }
    }
    return result;
}

QDate ProposedFirstMonth(const QDate& AToday) {
    // From October on, the next full calendar year is proposed: 3 November 2025 gives January
    // 2026. In January the current month is kept, and otherwise the following month is used, so 15
    // March gives April.
    if (AToday.month() >= 10) {
        return QDate(AToday.year() + 1, 1, 1);
    }
    if (AToday.month() == 1) {
        return QDate(AToday.year(), 1, 1);
    }
    return QDate(AToday.year(), AToday.month() + 1, 1);
}

THolidayData HolidayTableOf(const std::vector<TSpecialDay>& ADays) {
    std::vector<THolidayRecord> records;
    records.reserve(ADays.size());
    for (const TSpecialDay& day : ADays) {
        THolidayRecord record;
        record.Date = EncodeDate(day.Date.year(), day.Date.month(), day.Date.day());
        if (!day.Name.isEmpty()) {
            record.Name = day.Name;
        }
        record.DayType = day.DayType;
        record.Priority = day.Priority;
        records.push_back(std::move(record));
    }
    // The table is const behind a shared pointer, so its holders can share it without one changing
    // it for the others.
    return std::make_shared<const THolidayTable>(std::move(records));
}

}  // namespace brv
