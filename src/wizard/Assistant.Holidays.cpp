#include "wizard/Assistant.Holidays.h"

#include <algorithm>
#include <set>

namespace brv {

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
    return moved.isValid() ? moved : ADate;
}

QDate RelativeToEaster(const QDate& ADate, int AYear) {
    return EasterSunday(AYear).addDays(EasterSunday(ADate.year()).daysTo(ADate));
}

bool EndsOnSunday(int AYear) {
    return QDate(AYear, 12, 31).dayOfWeek() == 7;
}

}  // namespace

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
            const int shift = QDate(ADate.year(), ADate.month(), 1).dayOfWeek() -
                              QDate(AYear, ADate.month(), 1).dayOfWeek();
            return moved.addDays(shift);
        }
        case 3:
        case 6:
            return RelativeToEaster(ADate, AYear);
        default:
            return ADate;
    }
}

THolidayPeriod HolidayPeriod(const QDate& AFirstMonth) {
    const QDate first(AFirstMonth.year(), AFirstMonth.month(), 1);
    return {first.addMonths(-6), first.addMonths(24)};
}

std::vector<TSpecialDay> SpecialDaysOfYear(const THolidaySource& ASource, int ALocation, int AYear,
                                           const THolidayPeriod& APeriod) {
    std::vector<TSpecialDay> result;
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
        if (rule == 6 && EndsOnSunday(date.year())) {
            dayType = 0;
        }
        if (date < yearFrom || date >= yearTo || date < APeriod.From || date >= APeriod.To ||
            ids.count(ADef.ID) != 0) {
            return;
        }
        ids.insert(ADef.ID);
        result.push_back({ADef.ID, date, dayType, ADef.Priority, nameOf(ADef.ID)});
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
    for (int location = ALocation; location != 0 && visited.insert(location).second;) {
        for (const THolidayDefinition& def : ASource.Definitions) {
            if (def.LocationID == location && def.Date >= yearFrom && def.Date < yearTo) {
                take(def);
            }
        }
        // Of the earlier definitions that move, the latest of each ID.
        std::map<int, const THolidayDefinition*> latest;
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
        if (QDate(year, 1, 1) == APeriod.To) {
            continue;
        }
        const std::vector<TSpecialDay> days = SpecialDaysOfYear(ASource, ALocation, year, APeriod);
        result.insert(result.end(), days.begin(), days.end());
    }
    return result;
}

}  // namespace brv
