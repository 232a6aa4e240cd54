/*
 * Turns a calendar style's XML into lists of sheet and layer entries, and evaluates the date rules
 * those entries carry. Reading runs downwards: the sheet list reads each child element into an
 * item, which reads its own layers. Rules are stored as plain text and only interpreted by
 * CalendarRuleDate when a date is asked for, so a malformed offset raises then and not while
 * reading. The lists own their entries, and the pointers that lookups return last until the next
 * Clear or Read.
 */
#include "layoutmotor/Assistant.Motor.Calendar.Sheets.h"

#include "layoutmotor/Assistant.Motor.Xml.h"
#include "rtl/Exceptions.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace brv {

using namespace AssistantMotorXml;

namespace {

// The entry at AIndex; EArgumentOutOfRangeException outside the list.
template <class T>
T* ItemAt(const std::vector<std::unique_ptr<T>>& AList, int AIndex) {
    if (AIndex < 0 || AIndex >= static_cast<int>(AList.size())) {
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }
    return AList[static_cast<size_t>(AIndex)].get();
}

// Only the keyword and its sign are tested here; the digits are left to StrToInt. A text such as
// "YEARLY" fails both tests and so leaves the date unchanged.
bool IsMoved(const QString& ARule, const QString& AKeyword) {
    return ARule.startsWith(AKeyword + QLatin1Char('+'), Qt::CaseInsensitive) ||
           ARule.startsWith(AKeyword + QLatin1Char('-'), Qt::CaseInsensitive);
}

}  // namespace

TDateTime CalendarRuleDate(const QString& ARule, TDateTime ADate) {
    const QString year = QStringLiteral("YEAR");
    const QString month = QStringLiteral("MONTH");
    const QString week = QStringLiteral("WEEK");
    int y = 0;
    int m = 0;
    int d = 0;
    DecodeDate(ADate, y, m, d);
    if (ARule.compare(year, Qt::CaseInsensitive) == 0) {
        return EncodeDate(y, 1, 1);
    }
    if (IsMoved(ARule, year)) {
        // mid(4) keeps the sign for StrToInt: "YEAR-2" on 17 May 2024 moves 1 January 2024 by -2
        // and gives 1 November 2023.
        return IncMonth(EncodeDate(y, 1, 1), StrToInt(ARule.mid(4)));
    }
    if (ARule.compare(month, Qt::CaseInsensitive) == 0) {
        return EncodeDate(y, m, 1);
    }
    if (IsMoved(ARule, month)) {
        return IncMonth(EncodeDate(y, m, 1), StrToInt(ARule.mid(5)));
    }
    // DayOfTheWeek counts Monday as 1, so Thursday 16 May 2024 goes back 4 - 1 = 3 days to 13 May.
    // Starting from EncodeDate drops the time of day.
    const auto monday = [&] { return EncodeDate(y, m, d) - (DayOfTheWeek(ADate) - 1); };
    if (ARule.compare(week, Qt::CaseInsensitive) == 0) {
        return monday();
    }
    if (IsMoved(ARule, week)) {
        // The shift is in months, so the result need not be a Monday: "WEEK+1" takes Monday 13 May
        // 2024 to Thursday 13 June.
        return IncMonth(monday(), StrToInt(ARule.mid(4)));
    }
    // "DATE" and an empty rule end here, with the time of day kept.
    return ADate;
}

// ---------------------------------------------------------------------------------------------------------

void TCalendarLayerItem::Read(const pugi::xml_node& ANode) {
    if (!ANode) {
        return;
    }
    FName = AttributeText(ANode, "Name");
    FCalendarID = AttributeInteger(ANode, "CalendarID", 0);
    FDate = AttributeText(ANode, "Date");
    FMoonDay = AttributeInteger(ANode, "MoonDay", 0);
    FFortnight = AttributeInteger(ANode, "Fortnight", 0);
}

void TCalendarLayerList::Read(const pugi::xml_node& ANode) {
    // Clearing comes first, so a null node, which has no children, leaves the list empty.
    Clear();
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element &&
            SameText(QString::fromUtf8(child.name()), QStringLiteral("Layer"))) {
            FList.push_back(std::make_unique<TCalendarLayerItem>());
            FList.back()->Read(child);
        }
    }
}

TCalendarLayerItem* TCalendarLayerList::Locate(const QString& AName) const {
    for (const auto& item : FList) {
        if (SameText(item->Name(), AName)) {
            return item.get();
        }
    }
    return nullptr;
}

TCalendarLayerItem* TCalendarLayerList::Get(int AIndex) const {
    return ItemAt(FList, AIndex);
}

// ---------------------------------------------------------------------------------------------------------

void TCalendarSheetItem::Clear() {
    FLayers.Clear();
    FSheet = 0;
}

void TCalendarSheetItem::Read(const pugi::xml_node& ANode) {
    // Runs before the null test, so an item read from a null node loses its old layers and number.
    Clear();
    if (!ANode) {
        return;
    }
    const pugi::xml_attribute date = ANode.attribute("Date");
    // Only a missing attribute gets the default; one that is present but empty stays an empty
    // rule.
    FDate = date ? QString::fromUtf8(date.value()) : QStringLiteral("DATE");
    const QString name = QString::fromUtf8(ANode.name());
    if (SameText(name, QStringLiteral("Default")) || SameText(name, QStringLiteral("Cover"))) {
        // Zero is also what "Sheet0" gives, so the number alone cannot tell these roles from a
        // numbered sheet.
        FSheet = 0;
    } else if (name.startsWith(QLatin1String("Sheet"), Qt::CaseInsensitive)) {
        FSheet = StrToInt(name.mid(5));
    } else {
        throw Exception(QStringLiteral("%1 is not a valid name at TCalendarSheetItem.Read()").arg(name));
    }
    FLayers.Read(ANode);
}

TDateTime TCalendarSheetItem::GetDate(TDateTime ADate, int /*AIndex*/) const {
    return CalendarRuleDate(FDate, ADate);
}

void TCalendarSheetList::Clear() {
    // Both role pointers point into FList and must be reset whenever its entries are destroyed.
    FDefault = nullptr;
    FCover = nullptr;
    FList.clear();
}

void TCalendarSheetList::Read(const pugi::xml_node& ANode) {
    Clear();
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        auto item = std::make_unique<TCalendarSheetItem>();
        // Read before it is added, so an element that raises never leaves a half-filled entry in
        // the list.
        item->Read(child);
        FList.push_back(std::move(item));
        const QString name = QString::fromUtf8(child.name());
        if (SameText(name, QStringLiteral("Cover"))) {
            // The item lives on the heap, so this pointer stays valid when FList grows.
            FCover = FList.back().get();
        } else if (SameText(name, QStringLiteral("Default"))) {
            FDefault = FList.back().get();
        }
    }
}

TCalendarSheetItem* TCalendarSheetList::Locate(int ASheet) const {
    for (const auto& item : FList) {
        // The roles are excluded by pointer because their number is 0; otherwise Locate(0) could
        // return the cover.
        if (item.get() != FDefault && item.get() != FCover && item->nSheet() == ASheet) {
            return item.get();
        }
    }
    return FDefault;
}

TCalendarSheetItem* TCalendarSheetList::Get(int AIndex) const {
    return ItemAt(FList, AIndex);
}

void ReadCalendarLanguages(const pugi::xml_node& ANode, TStringList& ALanguages) {
    // Tested before clearing, unlike in the lists above, so that languages already present survive
    // a missing element.
    if (!ANode) {
        return;
    }
    ALanguages.Clear();
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            ALanguages.SetValues(AttributeText(child, "Name"),
                                 QString::number(AttributeInteger(child, "ID", 0)));
        }
    }
}

}  // namespace brv
