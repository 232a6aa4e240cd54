// The calendar renderer: values of the template format, template rewriting, holidays, file names and the
// property readers that every item uses.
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
// Values of the template format

std::optional<int> ParseCalendarInteger(const QString& AText) {
    // The optional keeps a value of 0 apart from text that is not a number, so callers can hold on
    // to their default in the second case.
    int value = 0;
    return TryStrToInt(AText, value) ? std::optional<int>(value) : std::nullopt;
}

// Both "0,5" and "0.5" read as 0.5, whatever the user's locale. There is no thousands separator:
// "1,234" reads as 1.234.
std::optional<double> ParseCalendarFloat(const QString& AText) {
    QString text = AText;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    static const TFormatSettings kInvariant = TFormatSettings::Invariant();
    double value = 0;
    return TryStrToFloat(text, value, kInvariant) ? std::optional<double>(value) : std::nullopt;
}

// Only the first letter decides, in either case, so "True", "yes" and "T" are all true. Digits do
// not convert: "1" and "0" give no value, and the caller's default stays.
std::optional<bool> ParseCalendarBoolean(const QString& AText) {
    if (AText.isEmpty()) {
        return std::nullopt;
    }
    switch (AText[0].toUpper().unicode()) {
        case 'T':
        case 'Y':
            return true;
        case 'F':
        case 'N':
            return false;
        default:
            return std::nullopt;
    }
}

// Each part goes straight through StrToInt, with no default to fall back on, including the empty
// part between the commas of "1,,2". Only a wholly empty text is taken as an empty list.
std::vector<int> ParseIntegerList(const QString& AText) {
    std::vector<int> result;
    if (AText.isEmpty()) {
        return result;
    }
    for (const QString& part : AText.split(QLatin1Char(','))) {
        result.push_back(StrToInt(part));
    }
    return result;
}

// Looks at direct children only and returns the first match in document order. With no match the
// result is a null node, which tests as false.
pugi::xml_node FindChildNoCase(const pugi::xml_node& ANode, const char* AName) {
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && strcasecmp(child.name(), AName) == 0) {
            return child;
        }
    }
    return pugi::xml_node();
}

// Takes one table entry for each decimal digit: 1994 gives M, CM, XC and IV, so "MCMXCIV". Zero
// gives an empty text, and from 4000 on the thousands simply repeat the M.
QString ToRoman(int AValue) {
    Assert(AValue >= 0, QStringLiteral("ToRoman: negative value"));
    static const char* kHundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
    static const char* kTens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char* kUnits[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    QString result(AValue / 1000, QLatin1Char('M'));
    result += QLatin1String(kHundreds[AValue / 100 % 10]);
    result += QLatin1String(kTens[AValue / 10 % 10]);
    result += QLatin1String(kUnits[AValue % 10]);
    return result;
}

TFormatSettings FormatSettingsOfLanguage(int ALanguageID) {
    if (ALanguageID < 0) {
        throw ERangeError(QStringLiteral("Range check error"));
    }
    // Zero stands for the user's language; any other value is taken as given.
    const int language = ALanguageID == 0 ? UserLanguage : ALanguageID;
    const char* locale = "es_ES";
    // The low ten bits of a Windows language identifier hold the primary language, so regional
    // variants share a case: 0x0809 and 0x0409 both give 0x09 and end up as en_US. Languages
    // without a case use es_ES.
    switch (language & 0x3FF) {
        case 0x09:
            locale = "en_US";
            break;
        case 0x0C:
            locale = "fr_FR";
            break;
        case 0x07:
            locale = "de_DE";
            break;
        case 0x16:
            locale = "pt_PT";
            break;
        case 0x03:
            locale = "ca_ES";
            break;
        default:
            break;
    }
    TFormatSettings result = TFormatSettings::Create(QString::fromLatin1(locale));
    // Calendars show the names as they stand alone ("marzo", not the form used inside a date).
    const QLocale names{QString::fromLatin1(locale)};
    // The arrays count from 0 and QLocale's months from 1. Only month names are replaced; day
    // names stay as Create set them.
    for (int i = 0; i < 12; ++i) {
        result.LongMonthNames[i] = names.standaloneMonthName(i + 1, QLocale::LongFormat);
        result.ShortMonthNames[i] = names.standaloneMonthName(i + 1, QLocale::ShortFormat);
    }
    return result;
}

// =========================================================================================================
// Template rewriting

namespace {

// In pugixml the text of a null node is empty, so callers may pass the result of a failed search;
// a missing element and an empty one look alike here.
QString NodeText(const pugi::xml_node& ANode) {
    return QString::fromUtf8(ANode.text().get());
}

// Gathers the theme numbers of all descendants, but not of ANode itself, in order of first
// appearance. Elements marked "1,2" and then "2,3" give 1, 2, 3.
void CollectThemes(const pugi::xml_node& ANode, std::vector<int>& AThemes) {
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
        if (!IsElement(child)) {
            continue;
        }
        if (pugi::xml_attribute attr = child.attribute("Theme")) {
            for (const QString& part : QString::fromUtf8(attr.value()).split(QLatin1Char(','))) {
                const int n = StrToInt(part);
                // Each number may enter once only, because SplitCalendarThemes makes one copy of
                // the calendar for each entry.
                if (std::find(AThemes.begin(), AThemes.end(), n) == AThemes.end()) {
                    AThemes.push_back(n);
                }
            }
        }
        CollectThemes(child, AThemes);
    }
}

// Removes the descendants marked for other themes. An element without the attribute belongs to
// every theme and stays, but its own children are still filtered.
void KeepTheme(pugi::xml_node ANode, int ATheme) {
    for (pugi::xml_node child = ANode.last_child(); child;) {
        // Fetched before the child may be removed, since a removed node can no longer lead to its
        // siblings.
        pugi::xml_node previous = child.previous_sibling();
        if (IsElement(child)) {
            if (pugi::xml_attribute attr = child.attribute("Theme")) {
                const QStringList parts = QString::fromUtf8(attr.value()).split(QLatin1Char(','));
                bool keep = false;
                for (const QString& part : parts) {
                    // The element stays if any number in its list matches: "1,2" survives for both
                    // theme 1 and theme 2.
                    keep = keep || StrToInt(part) == ATheme;
                }
                if (!keep) {
                    ANode.remove_child(child);
                    child = previous;
                    continue;
                }
                // What is left belongs to a single theme, so the mark has served its purpose and
                // is dropped.
                child.remove_attribute(attr);
            }
            KeepTheme(child, ATheme);
        }
        child = previous;
    }
}

// An existing child is found ignoring case and overwritten, so "theme" is reused rather than
// joined by a second "Theme". Only a missing child is created.
void SetChildText(pugi::xml_node ANode, const char* AName, const QString& AValue) {
    pugi::xml_node child = FindChildNoCase(ANode, AName);
    if (!child) {
        child = ANode.append_child(AName);
    }
    child.text().set(AValue.toUtf8().constData());
}

// Lists every descendant with this exact name, parents before children; unlike FindChildNoCase,
// case counts here. Collecting first lets the caller move and rename nodes without disturbing a
// walk in progress.
void CollectNamed(const pugi::xml_node& ANode, const char* AName, std::vector<pugi::xml_node>& AList) {
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
        if (!IsElement(child)) {
            continue;
        }
        if (std::strcmp(child.name(), AName) == 0) {
            AList.push_back(child);
        }
        CollectNamed(child, AName, AList);
    }
}

// ABefore must be a child of AParent. Inserting in front of it gives the shape the place among the
// siblings that the old element held.
pugi::xml_node NewShape(pugi::xml_node AParent, const pugi::xml_node& ABefore) {
    pugi::xml_node shape = AParent.insert_child_before("Shape", ABefore);
    shape.append_child("Name").text().set("Background");
    shape.append_child("Align").text().set("Contents");
    return shape;
}

}  // namespace

bool calendarrender::IsElement(const pugi::xml_node& ANode) {
    return ANode.type() == pugi::node_element;
}

// Replaces each calendar that has theme marks by one copy for each theme. Marks "1,2" and "3"
// inside one calendar give three calendars, each with a Theme child holding its number. The copies
// go to the end, after any calendar that has no marks and stays where it is.
void SplitCalendarThemes(pugi::xml_node ACalendars) {
    // The sources are listed first because the copies are appended to this same parent, and a
    // direct walk would reach them too.
    std::vector<pugi::xml_node> sources;
    for (pugi::xml_node child = ACalendars.first_child(); child; child = child.next_sibling()) {
        if (IsElement(child) && strcasecmp(child.name(), "Calendar") == 0) {
            sources.push_back(child);
        }
    }
    for (pugi::xml_node source : sources) {
        std::vector<int> themes;
        CollectThemes(source, themes);
        if (themes.empty()) {
            continue;
        }
        for (int theme : themes) {
            pugi::xml_node copy = ACalendars.append_copy(source);
            KeepTheme(copy, theme);
            SetChildText(copy, "Theme", QString::number(theme));
        }
        // The source can go only once all copies have been taken from it.
        ACalendars.remove_child(source);
    }
}

// Rewrites Background and Border elements found outside a Shape into the Fill and Stroke of a
// Shape. Backgrounds go first, so that a border can join the shape just made for the background of
// the same parent.
void ConvertLegacyBackgrounds(pugi::xml_node ACalendars) {
    std::vector<pugi::xml_node> backgrounds;
    CollectNamed(ACalendars, "Background", backgrounds);
    for (pugi::xml_node background : backgrounds) {
        pugi::xml_node parent = background.parent();
        // Already inside a shape, so there is nothing to convert.
        if (strcasecmp(parent.name(), "Shape") == 0) {
            continue;
        }
        pugi::xml_node shape = NewShape(parent, background);
        QString style = NodeText(FindChildNoCase(background, "Style"));
        // A plain "Color" background becomes a rectangle here and then takes the second branch
        // below, which gives its fill the style Color again.
        if (style == QLatin1String("Color")) {
            style = QStringLiteral("Rectangle");
        }
        static const QStringList kFills = {"None", "Color", "Bitmap", "Gradient"};
        static const QStringList kShapes = {"Rectangle", "Rounded", "Ellipse"};
        // The old Style could name either a fill or an outline. "Gradient" gives a Rectangle shape
        // and leaves the fill as Gradient; "Rounded" gives a Rounded shape with a Color fill. A
        // missing Style is empty, matches neither list and raises the exception.
        if (kFills.contains(style, Qt::CaseInsensitive)) {
            shape.append_child("Style").text().set("Rectangle");
        } else if (kShapes.contains(style, Qt::CaseInsensitive)) {
            shape.append_child("Style").text().set(style.toUtf8().constData());
            SetChildText(background, "Style", QStringLiteral("Color"));
        } else {
            // Takes back the half-built shape before raising. Backgrounds converted earlier in the
            // loop stay converted.
            parent.remove_child(shape);
            throw Exception(QStringLiteral("Unknown Style ") + style);
        }
        // The background moves only now, because NewShape needed it in its old place as the
        // insertion point.
        pugi::xml_node fill = shape.append_move(background);
        fill.set_name("Fill");
        // The radius describes the outline, so it moves up from the fill to the shape.
        if (pugi::xml_node radius = FindChildNoCase(fill, "Radius")) {
            shape.append_move(radius);
        }
    }
    std::vector<pugi::xml_node> borders;
    CollectNamed(ACalendars, "Border", borders);
    for (pugi::xml_node border : borders) {
        pugi::xml_node parent = border.parent();
        if (strcasecmp(parent.name(), "Shape") == 0) {
            continue;
        }
        const QString style = NodeText(FindChildNoCase(border, "Style"));
        // A missing Style reads as empty text and is refused as well.
        if (style.compare(QLatin1String("None"), Qt::CaseInsensitive) != 0 &&
            style.compare(QLatin1String("Single"), Qt::CaseInsensitive) != 0) {
            throw Exception(QStringLiteral("Unknown Style"));
        }
        // Reuses the parent's first Shape. A shape made only to carry the border gets the style
        // None.
        pugi::xml_node shape = parent.child("Shape");
        if (!shape) {
            shape = NewShape(parent, border);
            shape.append_child("Style").text().set("None");
        }
        shape.append_move(border).set_name("Stroke");
    }
}

// =========================================================================================================
// Holidays

const QString PlaceholderDayName = QStringLiteral("Isidro");

THolidayTable::THolidayTable(std::vector<THolidayRecord> ARecords) : FRecords(std::move(ARecords)) {
    // Times of day are dropped before sorting, because RangeOf searches for whole days.
    for (THolidayRecord& r : FRecords) {
        r.Date = std::floor(r.Date);
    }
    // Sorted by date, then by ascending Priority; records equal in both keep their order from the
    // file. RangeOf's binary search depends on the order by date, and DayNamesOf lists names in
    // this order.
    std::stable_sort(FRecords.begin(), FRecords.end(), [](const THolidayRecord& a, const THolidayRecord& b) {
        return a.Date != b.Date ? a.Date < b.Date : a.Priority < b.Priority;
    });
}

// Reads lines of four fields, such as "2024-01-06;Reyes;1;0": date, name, day type and priority.
// The first malformed line ends the whole load with its line number, so no partly filled table is
// returned.
std::shared_ptr<const THolidayTable> THolidayTable::LoadFromFile(const QString& AFileName) {
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(AFileName));
    }
    std::vector<THolidayRecord> records;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        // The # counts only as the very first character of a line, with no spaces before it.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList f = line.split(QLatin1Char(';'));
        const QStringList ymd = f.value(0).split(QLatin1Char('-'));
        // value() gives an empty text past the end of a list, so a line with too few fields fails
        // to convert and reaches the check below instead of reading out of range.
        std::optional<int> y = ParseCalendarInteger(ymd.value(0)), m = ParseCalendarInteger(ymd.value(1)),
                           d = ParseCalendarInteger(ymd.value(2)), type = ParseCalendarInteger(f.value(2)),
                           priority = ParseCalendarInteger(f.value(3));
        if (f.size() != 4 || ymd.size() != 3 || !y || !m || !d || !type || !priority) {
            throw EConvertError(
                QStringLiteral("%1 (%2): invalid holiday line").arg(AFileName).arg(lineNumber));
        }
        THolidayRecord r;
        r.Date = EncodeDate(*y, *m, *d);
        // An empty name leaves Name unset. Such a record still gives the day its type, but
        // DayNamesOf passes over it.
        if (!f[1].isEmpty()) {
            r.Name = f[1];
        }
        r.DayType = *type;
        r.Priority = *priority;
        records.push_back(std::move(r));
    }
    return std::make_shared<const THolidayTable>(std::move(records));
}

// Returns a half-open range of indexes, with both ends equal when the day has no record. The time
// of day in ADate is ignored.
std::pair<size_t, size_t> THolidayTable::RangeOf(TDateTime ADate) const {
    const double day = std::floor(ADate);
    auto lo = std::lower_bound(FRecords.begin(), FRecords.end(), day,
                               [](const THolidayRecord& r, double v) { return r.Date < v; });
    auto hi = std::upper_bound(lo, FRecords.end(), day,
                               [](double v, const THolidayRecord& r) { return v < r.Date; });
    return {static_cast<size_t>(lo - FRecords.begin()), static_cast<size_t>(hi - FRecords.begin())};
}

// Appends to AList without clearing it, so names from several calls can gather in one list.
void THolidayTable::DayNamesOf(TDateTime ADate, QStringList& AList) const {
    const auto [lo, hi] = RangeOf(ADate);
    for (size_t i = lo; i < hi; ++i) {
        if (FRecords[i].Name) {
            AList.append(*FRecords[i].Name);
        }
    }
}

// The smallest positive type wins, whatever the priorities: types 0, 3 and 2 give 2. A result of 0
// means no record of that day has a positive type.
int THolidayTable::DayTypeOf(TDateTime ADate) const {
    const auto [lo, hi] = RangeOf(ADate);
    int result = 0;
    for (size_t i = lo; i < hi; ++i) {
        const int t = FRecords[i].DayType;
        if (t > 0 && (result == 0 || t < result)) {
            result = t;
        }
    }
    return result;
}

void DayNamesOf(const THolidayTable* ADayNames, TDateTime ADate, QStringList* AList) {
    if (AList == nullptr) {
        return;
    }
    if (ADayNames == nullptr) {
        // With no table at all, each date gets the placeholder name, so a holiday item still has
        // text to show. A table without a record for the day adds nothing.
        AList->append(PlaceholderDayName);
        return;
    }
    ADayNames->DayNamesOf(ADate, *AList);
}

int DayTypeOf(const THolidayTable* ADayNames, TDateTime ADate) {
    return ADayNames == nullptr ? 0 : ADayNames->DayTypeOf(ADate);
}

QString HolidayTextOf(const QStringList& ANames) {
    // Of several names only the first is shown, which for a list filled by DayNamesOf is the one
    // with the lowest Priority number.
    if (ANames.size() > 1) {
        return ANames.first();
    }
    if (ANames.size() == 1) {
        TStringList list;
        list.Add(ANames.first());
        return list.CommaText();
    }
    return QString();
}

// A bare name such as "fondo.png" belongs to the template folder, and a name with a folder, such
// as "img/fondo.png", to the resource folder. An empty result means the name was refused or that
// folder is not set.
QString ResolveCalendarFile(const QString& AName, const QString& ATemplateFolder,
                            const QString& AResourceFolder) {
    QString name = AName;
    // Comes first, so the checks below need to know one kind of separator only.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Refuses empty names, absolute paths and names with a drive letter.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) ||
        (name.size() > 1 && name[1] == QLatin1Char(':'))) {
        return QString();
    }
    const QStringList parts = name.split(QLatin1Char('/'));
    // Compares whole path parts, so a name like "a..b" passes.
    if (parts.contains(QStringLiteral(".."))) {
        return QString();
    }
    const QString folder = parts.size() == 1 ? ATemplateFolder : AResourceFolder;
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

namespace calendarrender {

// Never returns null: a missing file and an unreadable picture both raise an exception, so callers
// can use the result at once. The empty text that ResolveCalendarFile returns for a refused name
// ends here as well.
std::unique_ptr<TIEBitmap> LoadBitmapFile(const QString& AFileName) {
    if (AFileName.isEmpty() || !QFileInfo::exists(AFileName)) {
        throw Exception(QStringLiteral("File %1 don't exists").arg(AFileName));
    }
    std::unique_ptr<TIEBitmap> bitmap = cb::LoadPicture(AFileName);
    if (!bitmap) {
        throw Exception(QStringLiteral("Cannot read picture %1").arg(AFileName));
    }
    return bitmap;
}

// ----- property readers: a property is a child element found ignoring case; a value that does not
// convert keeps the default.

bool Prop(const pugi::xml_node& ANode, const char* AName, QString& AText) {
    // AText changes only when the element exists. An empty element counts as found and gives an
    // empty text.
    const pugi::xml_node child = FindChildNoCase(ANode, AName);
    if (!child) {
        return false;
    }
    AText = NodeText(child);
    return true;
}

// A property converted by AParse; a value that does not convert keeps AValue.
template <typename T, typename F>
void ReadValue(const pugi::xml_node& ANode, const char* AName, T& AValue, F AParse) {
    QString t;
    if (Prop(ANode, AName, t)) {
        // AParse returns an optional, and an empty one leaves AValue alone. The cast then fits the
        // parsed type to the field, such as double to float.
        if (const auto v = AParse(t)) {
            AValue = static_cast<T>(*v);
        }
    }
}

void ReadInteger(const pugi::xml_node& ANode, const char* AName, int& AValue) {
    ReadValue(ANode, AName, AValue, ParseCalendarInteger);
}

void ReadFloat(const pugi::xml_node& ANode, const char* AName, float& AValue) {
    ReadValue(ANode, AName, AValue, ParseCalendarFloat);
}

void ReadBoolean(const pugi::xml_node& ANode, const char* AName, bool& AValue) {
    ReadValue(ANode, AName, AValue, ParseCalendarBoolean);
}

void ReadColor(const pugi::xml_node& ANode, const char* AName, TAlphaColor& AValue) {
    QString t;
    if (Prop(ANode, AName, t)) {
        // There is no check for a failed conversion here: once the element exists, whatever
        // ReadAlphaColor returns replaces the default.
        AValue = ReadAlphaColor(t);
    }
}

void ReadRect(const pugi::xml_node& ANode, const char* AName, TRect& AValue) {
    const pugi::xml_node child = FindChildNoCase(ANode, AName);
    if (!child) {
        return;
    }
    // Starts from a new TRect, not from AValue, so an element that gives only Left does not keep
    // the old values of the other three sides.
    TRect r;
    ReadInteger(child, "Left", r.Left);
    ReadInteger(child, "Top", r.Top);
    ReadInteger(child, "Right", r.Right);
    ReadInteger(child, "Bottom", r.Bottom);
    AValue = r;
}

void ReadSides(const pugi::xml_node& ANode, uint8_t& AValue) {
    const pugi::xml_node sides = FindChildNoCase(ANode, "Sides");
    if (!sides) {
        return;
    }
    // A Sides element replaces the whole set: a side it does not mention is off.
    bool left = false, top = false, right = false, bottom = false;
    ReadBoolean(sides, "Left", left);
    ReadBoolean(sides, "Top", top);
    ReadBoolean(sides, "Right", right);
    ReadBoolean(sides, "Bottom", bottom);
    // One bit for each side, so left and bottom together give 1 + 8 = 9.
    AValue = (left ? 1 : 0) | (top ? 2 : 0) | (right ? 4 : 0) | (bottom ? 8 : 0);
}

// A missing or empty BlendMode keeps the current value, but an unknown word raises an exception
// instead of being ignored as a bad number would be.
void ReadBlendMode(const pugi::xml_node& ANode, TBlendMode& AValue) {
    QString t;
    if (!Prop(ANode, "BlendMode", t) || t.isEmpty()) {
        return;
    }
    if (t.compare(QLatin1String("Normal"), Qt::CaseInsensitive) == 0) {
        AValue = TBlendMode::Normal;
    } else if (t.compare(QLatin1String("Multiply"), Qt::CaseInsensitive) == 0) {
        AValue = TBlendMode::Multiply;
    } else {
        throw Exception(QStringLiteral("BlendMode \"%1\" not exists").arg(t));
    }
}

bool IsEdgeDocked(TAlign AAlign) {
    // Client counts as docked too, although it fills the remaining area rather than one edge.
    return AAlign == TAlign::Left || AAlign == TAlign::Top || AAlign == TAlign::Right ||
           AAlign == TAlign::Bottom || AAlign == TAlign::Client;
}

}  // namespace calendarrender

}  // namespace brv
