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

namespace {

bool IsHexDigits(const QString& AText) {
    if (AText.isEmpty()) {
        return false;
    }
    for (QChar c : AText) {
        if (!std::isxdigit(c.unicode() < 128 ? static_cast<unsigned char>(c.unicode()) : 'g')) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void RaiseNotInteger(const QString& AText) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(AText));
}

// The web colour names of the platform's alpha colour table, without their "cla" prefix.
const QHash<QString, TAlphaColor>& ColorTable() {
    static const QHash<QString, TAlphaColor> table = [] {
        static const std::pair<const char*, TAlphaColor> kColors[] = {{"aliceblue", 0xFFF0F8FF},
                                                                      {"antiquewhite", 0xFFFAEBD7},
                                                                      {"aqua", 0xFF00FFFF},
                                                                      {"aquamarine", 0xFF7FFFD4},
                                                                      {"azure", 0xFFF0FFFF},
                                                                      {"beige", 0xFFF5F5DC},
                                                                      {"bisque", 0xFFFFE4C4},
                                                                      {"black", 0xFF000000},
                                                                      {"blanchedalmond", 0xFFFFEBCD},
                                                                      {"blue", 0xFF0000FF},
                                                                      {"blueviolet", 0xFF8A2BE2},
                                                                      {"brown", 0xFFA52A2A},
                                                                      {"burlywood", 0xFFDEB887},
                                                                      {"cadetblue", 0xFF5F9EA0},
                                                                      {"chartreuse", 0xFF7FFF00},
                                                                      {"chocolate", 0xFFD2691E},
                                                                      {"coral", 0xFFFF7F50},
                                                                      {"cornflowerblue", 0xFF6495ED},
                                                                      {"cornsilk", 0xFFFFF8DC},
                                                                      {"crimson", 0xFFDC143C},
                                                                      {"cyan", 0xFF00FFFF},
                                                                      {"darkblue", 0xFF00008B},
                                                                      {"darkcyan", 0xFF008B8B},
                                                                      {"darkgoldenrod", 0xFFB8860B},
                                                                      {"darkgray", 0xFFA9A9A9},
                                                                      {"darkgreen", 0xFF006400},
                                                                      {"darkgrey", 0xFFA9A9A9},
                                                                      {"darkkhaki", 0xFFBDB76B},
                                                                      {"darkmagenta", 0xFF8B008B},
                                                                      {"darkolivegreen", 0xFF556B2F},
                                                                      {"darkorange", 0xFFFF8C00},
                                                                      {"darkorchid", 0xFF9932CC},
                                                                      {"darkred", 0xFF8B0000},
                                                                      {"darksalmon", 0xFFE9967A},
                                                                      {"darkseagreen", 0xFF8FBC8F},
                                                                      {"darkslateblue", 0xFF483D8B},
                                                                      {"darkslategray", 0xFF2F4F4F},
                                                                      {"darkslategrey", 0xFF2F4F4F},
                                                                      {"darkturquoise", 0xFF00CED1},
                                                                      {"darkviolet", 0xFF9400D3},
                                                                      {"deeppink", 0xFFFF1493},
                                                                      {"deepskyblue", 0xFF00BFFF},
                                                                      {"dimgray", 0xFF696969},
                                                                      {"dimgrey", 0xFF696969},
                                                                      {"dodgerblue", 0xFF1E90FF},
                                                                      {"firebrick", 0xFFB22222},
                                                                      {"floralwhite", 0xFFFFFAF0},
                                                                      {"forestgreen", 0xFF228B22},
                                                                      {"fuchsia", 0xFFFF00FF},
                                                                      {"gainsboro", 0xFFDCDCDC},
                                                                      {"ghostwhite", 0xFFF8F8FF},
                                                                      {"gold", 0xFFFFD700},
                                                                      {"goldenrod", 0xFFDAA520},
                                                                      {"gray", 0xFF808080},
                                                                      {"green", 0xFF008000},
                                                                      {"greenyellow", 0xFFADFF2F},
                                                                      {"grey", 0xFF808080},
                                                                      {"honeydew", 0xFFF0FFF0},
                                                                      {"hotpink", 0xFFFF69B4},
                                                                      {"indianred", 0xFFCD5C5C},
                                                                      {"indigo", 0xFF4B0082},
                                                                      {"ivory", 0xFFFFFFF0},
                                                                      {"khaki", 0xFFF0E68C},
                                                                      {"lavender", 0xFFE6E6FA},
                                                                      {"lavenderblush", 0xFFFFF0F5},
                                                                      {"lawngreen", 0xFF7CFC00},
                                                                      {"lemonchiffon", 0xFFFFFACD},
                                                                      {"lightblue", 0xFFADD8E6},
                                                                      {"lightcoral", 0xFFF08080},
                                                                      {"lightcyan", 0xFFE0FFFF},
                                                                      {"lightgoldenrodyellow", 0xFFFAFAD2},
                                                                      {"lightgray", 0xFFD3D3D3},
                                                                      {"lightgreen", 0xFF90EE90},
                                                                      {"lightgrey", 0xFFD3D3D3},
                                                                      {"lightpink", 0xFFFFB6C1},
                                                                      {"lightsalmon", 0xFFFFA07A},
                                                                      {"lightseagreen", 0xFF20B2AA},
                                                                      {"lightskyblue", 0xFF87CEFA},
                                                                      {"lightslategray", 0xFF778899},
                                                                      {"lightslategrey", 0xFF778899},
                                                                      {"lightsteelblue", 0xFFB0C4DE},
                                                                      {"lightyellow", 0xFFFFFFE0},
                                                                      {"lime", 0xFF00FF00},
                                                                      {"limegreen", 0xFF32CD32},
                                                                      {"linen", 0xFFFAF0E6},
                                                                      {"magenta", 0xFFFF00FF},
                                                                      {"maroon", 0xFF800000},
                                                                      {"mediumaquamarine", 0xFF66CDAA},
                                                                      {"mediumblue", 0xFF0000CD},
                                                                      {"mediumorchid", 0xFFBA55D3},
                                                                      {"mediumpurple", 0xFF9370DB},
                                                                      {"mediumseagreen", 0xFF3CB371},
                                                                      {"mediumslateblue", 0xFF7B68EE},
                                                                      {"mediumspringgreen", 0xFF00FA9A},
                                                                      {"mediumturquoise", 0xFF48D1CC},
                                                                      {"mediumvioletred", 0xFFC71585},
                                                                      {"midnightblue", 0xFF191970},
                                                                      {"mintcream", 0xFFF5FFFA},
                                                                      {"mistyrose", 0xFFFFE4E1},
                                                                      {"moccasin", 0xFFFFE4B5},
                                                                      {"navajowhite", 0xFFFFDEAD},
                                                                      {"navy", 0xFF000080},
                                                                      {"oldlace", 0xFFFDF5E6},
                                                                      {"olive", 0xFF808000},
                                                                      {"olivedrab", 0xFF6B8E23},
                                                                      {"orange", 0xFFFFA500},
                                                                      {"orangered", 0xFFFF4500},
                                                                      {"orchid", 0xFFDA70D6},
                                                                      {"palegoldenrod", 0xFFEEE8AA},
                                                                      {"palegreen", 0xFF98FB98},
                                                                      {"paleturquoise", 0xFFAFEEEE},
                                                                      {"palevioletred", 0xFFDB7093},
                                                                      {"papayawhip", 0xFFFFEFD5},
                                                                      {"peachpuff", 0xFFFFDAB9},
                                                                      {"peru", 0xFFCD853F},
                                                                      {"pink", 0xFFFFC0CB},
                                                                      {"plum", 0xFFDDA0DD},
                                                                      {"powderblue", 0xFFB0E0E6},
                                                                      {"purple", 0xFF800080},
                                                                      {"red", 0xFFFF0000},
                                                                      {"rosybrown", 0xFFBC8F8F},
                                                                      {"royalblue", 0xFF4169E1},
                                                                      {"saddlebrown", 0xFF8B4513},
                                                                      {"salmon", 0xFFFA8072},
                                                                      {"sandybrown", 0xFFF4A460},
                                                                      {"seagreen", 0xFF2E8B57},
                                                                      {"seashell", 0xFFFFF5EE},
                                                                      {"sienna", 0xFFA0522D},
                                                                      {"silver", 0xFFC0C0C0},
                                                                      {"skyblue", 0xFF87CEEB},
                                                                      {"slateblue", 0xFF6A5ACD},
                                                                      {"slategray", 0xFF708090},
                                                                      {"slategrey", 0xFF708090},
                                                                      {"snow", 0xFFFFFAFA},
                                                                      {"springgreen", 0xFF00FF7F},
                                                                      {"steelblue", 0xFF4682B4},
                                                                      {"tan", 0xFFD2B48C},
                                                                      {"teal", 0xFF008080},
                                                                      {"thistle", 0xFFD8BFD8},
                                                                      {"tomato", 0xFFFF6347},
                                                                      {"turquoise", 0xFF40E0D0},
                                                                      {"violet", 0xFFEE82EE},
                                                                      {"wheat", 0xFFF5DEB3},
                                                                      {"white", 0xFFFFFFFF},
                                                                      {"whitesmoke", 0xFFF5F5F5},
                                                                      {"yellow", 0xFFFFFF00},
                                                                      {"yellowgreen", 0xFF9ACD32},
                                                                      {"null", 0x00000000},
                                                                      {"ltgray", 0xFFC0C0C0},
                                                                      {"dkgray", 0xFF808080},
                                                                      {"moneygreen", 0xFFC0DCC0},
                                                                      {"legacyskyblue", 0xFFF0CAA6},
                                                                      {"cream", 0xFFF0FBFF}};
        QHash<QString, TAlphaColor> t;
        for (const auto& [name, value] : kColors) {
            t.insert(QString::fromLatin1(name), value);
        }
        return t;
    }();
    return table;
}

TAlphaColor SwapRedBlue(TAlphaColor AValue) {
    return (AValue & 0xFF00FF00u) | ((AValue & 0xFF) << 16) | ((AValue >> 16) & 0xFF);
}

}  // namespace

std::optional<int> ParseCalendarInteger(const QString& AText) {
    int value = 0;
    return TryStrToInt(AText, value) ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> ParseCalendarFloat(const QString& AText) {
    QString text = AText;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    static const TFormatSettings kInvariant = TFormatSettings::Invariant();
    double value = 0;
    return TryStrToFloat(text, value, kInvariant) ? std::optional<double>(value) : std::nullopt;
}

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

TAlphaColor ReadAlphaColor(const QString& AText) {
    QString value = AText;
    bool swap = false;
    bool hex = false;
    if (value.startsWith(QLatin1Char('#'))) {
        value = QLatin1Char('$') + value.mid(1);
        hex = true;
    } else if (value.startsWith(QLatin1Char('$'))) {
        hex = swap = true;
    } else if (value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        value = QLatin1Char('$') + value.mid(2);
        hex = swap = true;
    }
    if (hex) {
        const QString digits = value.mid(1);
        if ((digits.size() != 6 && digits.size() != 8) || !IsHexDigits(digits)) {
            throw EConvertError(QStringLiteral("Invalid format at ReadAlphaColor() Value=") + value);
        }
        TAlphaColor c = digits.toUInt(nullptr, 16);
        if (digits.size() == 6) {
            c |= 0xFF000000u;
        }
        return swap ? SwapRedBlue(c) : c;
    }
    QString name = value;
    if (!name.startsWith(QLatin1String("cl"), Qt::CaseInsensitive)) {
        name = QStringLiteral("cla") + name;
    } else if (!name.startsWith(QLatin1String("cla"), Qt::CaseInsensitive)) {
        name.insert(2, QLatin1Char('a'));
    }
    const QString key = name.mid(3).toLower();
    if (key == QLatin1String("none")) {
        return 0;
    }
    if (key == QLatin1String("medgray")) {
        return 0xFFA0A0A0;
    }
    const auto it = ColorTable().constFind(key);
    if (it == ColorTable().constEnd()) {
        RaiseNotInteger(name);
    }
    return *it;
}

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

pugi::xml_node FindChildNoCase(const pugi::xml_node& ANode, const char* AName) {
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && strcasecmp(child.name(), AName) == 0) {
            return child;
        }
    }
    return pugi::xml_node();
}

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
    const int language = ALanguageID == 0 ? UserLanguage : ALanguageID;
    const char* locale = "es_ES";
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
    for (int i = 0; i < 12; ++i) {
        result.LongMonthNames[i] = names.standaloneMonthName(i + 1, QLocale::LongFormat);
        result.ShortMonthNames[i] = names.standaloneMonthName(i + 1, QLocale::ShortFormat);
    }
    return result;
}

// =========================================================================================================
// Template rewriting

namespace {

QString NodeText(const pugi::xml_node& ANode) {
    return QString::fromUtf8(ANode.text().get());
}

void CollectThemes(const pugi::xml_node& ANode, std::vector<int>& AThemes) {
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
        if (!IsElement(child)) {
            continue;
        }
        if (pugi::xml_attribute attr = child.attribute("Theme")) {
            for (const QString& part : QString::fromUtf8(attr.value()).split(QLatin1Char(','))) {
                const int n = StrToInt(part);
                if (std::find(AThemes.begin(), AThemes.end(), n) == AThemes.end()) {
                    AThemes.push_back(n);
                }
            }
        }
        CollectThemes(child, AThemes);
    }
}

void KeepTheme(pugi::xml_node ANode, int ATheme) {
    for (pugi::xml_node child = ANode.last_child(); child;) {
        pugi::xml_node previous = child.previous_sibling();
        if (IsElement(child)) {
            if (pugi::xml_attribute attr = child.attribute("Theme")) {
                const QStringList parts = QString::fromUtf8(attr.value()).split(QLatin1Char(','));
                bool keep = false;
                for (const QString& part : parts) {
                    keep = keep || StrToInt(part) == ATheme;
                }
                if (!keep) {
                    ANode.remove_child(child);
                    child = previous;
                    continue;
                }
                child.remove_attribute(attr);
            }
            KeepTheme(child, ATheme);
        }
        child = previous;
    }
}

void SetChildText(pugi::xml_node ANode, const char* AName, const QString& AValue) {
    pugi::xml_node child = FindChildNoCase(ANode, AName);
    if (!child) {
        child = ANode.append_child(AName);
    }
    child.text().set(AValue.toUtf8().constData());
}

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

void SplitCalendarThemes(pugi::xml_node ACalendars) {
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
        ACalendars.remove_child(source);
    }
}

void ConvertLegacyBackgrounds(pugi::xml_node ACalendars) {
    std::vector<pugi::xml_node> backgrounds;
    CollectNamed(ACalendars, "Background", backgrounds);
    for (pugi::xml_node background : backgrounds) {
        pugi::xml_node parent = background.parent();
        if (strcasecmp(parent.name(), "Shape") == 0) {
            continue;
        }
        pugi::xml_node shape = NewShape(parent, background);
        QString style = NodeText(FindChildNoCase(background, "Style"));
        if (style == QLatin1String("Color")) {
            style = QStringLiteral("Rectangle");
        }
        static const QStringList kFills = {"None", "Color", "Bitmap", "Gradient"};
        static const QStringList kShapes = {"Rectangle", "Rounded", "Ellipse"};
        if (kFills.contains(style, Qt::CaseInsensitive)) {
            shape.append_child("Style").text().set("Rectangle");
        } else if (kShapes.contains(style, Qt::CaseInsensitive)) {
            shape.append_child("Style").text().set(style.toUtf8().constData());
            SetChildText(background, "Style", QStringLiteral("Color"));
        } else {
            parent.remove_child(shape);
            throw Exception(QStringLiteral("Unknown Style ") + style);
        }
        pugi::xml_node fill = shape.append_move(background);
        fill.set_name("Fill");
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
        if (style.compare(QLatin1String("None"), Qt::CaseInsensitive) != 0 &&
            style.compare(QLatin1String("Single"), Qt::CaseInsensitive) != 0) {
            throw Exception(QStringLiteral("Unknown Style"));
        }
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
    for (THolidayRecord& r : FRecords) {
        r.Date = std::floor(r.Date);
    }
    std::stable_sort(FRecords.begin(), FRecords.end(), [](const THolidayRecord& a, const THolidayRecord& b) {
        return a.Date != b.Date ? a.Date < b.Date : a.Priority < b.Priority;
    });
}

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
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList f = line.split(QLatin1Char(';'));
        const QStringList ymd = f.value(0).split(QLatin1Char('-'));
        std::optional<int> y = ParseCalendarInteger(ymd.value(0)), m = ParseCalendarInteger(ymd.value(1)),
                           d = ParseCalendarInteger(ymd.value(2)), type = ParseCalendarInteger(f.value(2)),
                           priority = ParseCalendarInteger(f.value(3));
        if (f.size() != 4 || ymd.size() != 3 || !y || !m || !d || !type || !priority) {
            throw EConvertError(
                QStringLiteral("%1 (%2): invalid holiday line").arg(AFileName).arg(lineNumber));
        }
        THolidayRecord r;
        r.Date = EncodeDate(*y, *m, *d);
        if (!f[1].isEmpty()) {
            r.Name = f[1];
        }
        r.DayType = *type;
        r.Priority = *priority;
        records.push_back(std::move(r));
    }
    return std::make_shared<const THolidayTable>(std::move(records));
}

std::pair<size_t, size_t> THolidayTable::RangeOf(TDateTime ADate) const {
    const double day = std::floor(ADate);
    auto lo = std::lower_bound(FRecords.begin(), FRecords.end(), day,
                               [](const THolidayRecord& r, double v) { return r.Date < v; });
    auto hi = std::upper_bound(lo, FRecords.end(), day,
                               [](double v, const THolidayRecord& r) { return v < r.Date; });
    return {static_cast<size_t>(lo - FRecords.begin()), static_cast<size_t>(hi - FRecords.begin())};
}

void THolidayTable::DayNamesOf(TDateTime ADate, QStringList& AList) const {
    const auto [lo, hi] = RangeOf(ADate);
    for (size_t i = lo; i < hi; ++i) {
        if (FRecords[i].Name) {
            AList.append(*FRecords[i].Name);
        }
    }
}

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
        AList->append(PlaceholderDayName);
        return;
    }
    ADayNames->DayNamesOf(ADate, *AList);
}

int DayTypeOf(const THolidayTable* ADayNames, TDateTime ADate) {
    return ADayNames == nullptr ? 0 : ADayNames->DayTypeOf(ADate);
}

QString ResolveCalendarFile(const QString& AName, const QString& ATemplateFolder,
                            const QString& AResourceFolder) {
    QString name = AName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) ||
        (name.size() > 1 && name[1] == QLatin1Char(':'))) {
        return QString();
    }
    const QStringList parts = name.split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral(".."))) {
        return QString();
    }
    const QString folder = parts.size() == 1 ? ATemplateFolder : AResourceFolder;
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

namespace calendarrender {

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
        AValue = ReadAlphaColor(t);
    }
}

void ReadRect(const pugi::xml_node& ANode, const char* AName, TRect& AValue) {
    const pugi::xml_node child = FindChildNoCase(ANode, AName);
    if (!child) {
        return;
    }
    TRect r;
    ReadInteger(child, "Left", r.Left);
    ReadInteger(child, "Top", r.Top);
    ReadInteger(child, "Right", r.Right);
    ReadInteger(child, "Bottom", r.Bottom);
    AValue = r;
}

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
    return AAlign == TAlign::Left || AAlign == TAlign::Top || AAlign == TAlign::Right ||
           AAlign == TAlign::Bottom || AAlign == TAlign::Client;
}

}  // namespace calendarrender

}  // namespace brv
