#include "calendar/CalendarRender.h"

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

namespace cb = CalendarBitmaps;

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

bool IsElement(const pugi::xml_node& ANode) {
    return ANode.type() == pugi::node_element;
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

namespace {

// The program-wide rendering filter setting (the image pack's filter number) as a resample filter.
TResampleFilter RenderFilter() {
    switch (RenderResampleFilter) {
        case 0:
            return rfNone;
        case 5:
            return rfLanczos3;
        default:
            return rfFastLinear;
    }
}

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

constexpr std::array<const char*, 12> kAlignNames = {"None",     "Left",       "Top",        "Right",
                                                     "Bottom",   "Client",     "Horizontal", "HorzCenter",
                                                     "Vertical", "VertCenter", "Center",     "Contents"};

bool IsEdgeDocked(TAlign AAlign) {
    return AAlign == TAlign::Left || AAlign == TAlign::Top || AAlign == TAlign::Right ||
           AAlign == TAlign::Bottom || AAlign == TAlign::Client;
}

}  // namespace

// =========================================================================================================
// Styles

TCalendarLayerStyle::TCalendarLayerStyle(TCalendarCustomLayer* AOwner) : FOwner(AOwner) {}

void TCalendarLayerStyle::Clear() {
    FVisible = true;
    FOpacity = 1;
    FBlendMode = TBlendMode::Normal;
}

void TCalendarLayerStyle::Read(const pugi::xml_node& ANode) {
    Clear();
    ReadBoolean(ANode, "Visible", FVisible);
    ReadFloat(ANode, "Opacity", FOpacity);
    ReadBlendMode(ANode, FBlendMode);
}

void TCalendarLayerStyle::DrawEffect(TIEBitmap& ABitmap, const TIEBitmap& AEffect, int x, int y, int w,
                                     int h) {
    const float ownerOpacity = FParent != nullptr ? FParent->EffectiveOpacity() : 1.0f;
    AEffect.RenderToTIEBitmap(ABitmap, x, y, w, h, 0, 0, AEffect.Width(), AEffect.Height(), true, false, 255,
                              RenderFilter(), FBlendMode == TBlendMode::Multiply ? ielMul : ielNormal,
                              FOpacity * ownerOpacity);
}

namespace {

// The alpha channel of an item's picture (nullptr: fully opaque).
const uint8_t* AlphaRow(TIEBitmap& AItem, int y) {
    return AItem.HasAlphaChannel() ? AItem.AlphaChannel()->Scanline(y) : nullptr;
}

// The item's alpha as a grey plane, ASize pixels of border on every side.
std::vector<uint8_t> AlphaPlane(TIEBitmap& AItem, int ASize, int& AWidth, int& AHeight) {
    AWidth = AItem.Width() + 2 * ASize;
    AHeight = AItem.Height() + 2 * ASize;
    std::vector<uint8_t> plane(static_cast<size_t>(AWidth) * AHeight, 0);
    for (int y = 0; y < AItem.Height(); ++y) {
        const uint8_t* row = AlphaRow(AItem, y);
        uint8_t* dst = plane.data() + static_cast<size_t>(y + ASize) * AWidth + ASize;
        for (int x = 0; x < AItem.Width(); ++x) {
            dst[x] = row != nullptr ? row[x] : 0xFF;
        }
    }
    return plane;
}

// A grey plane coloured: alpha = grey * alpha of the colour / 255, with the colour's red, green and blue.
void ColouredPlane(TIEBitmap& AResult, const std::vector<uint8_t>& APlane, int AWidth, int AHeight,
                   TAlphaColor AColor) {
    cb::NewTransparent(AResult, AWidth, AHeight);
    if (AResult.IsEmpty()) {
        return;
    }
    const uint32_t a = AColor >> 24;
    const TRGB rgb = ColorToRGB(AlphaColorRGBToColor(AColor));
    TIEBitmap* alpha = AResult.AlphaChannel();
    for (int y = 0; y < AHeight; ++y) {
        uint8_t* alphaRow = alpha->Scanline(y);
        uint8_t* row = AResult.Scanline(y);  // 24 bits, as NewTransparent makes it
        const uint8_t* src = APlane.data() + static_cast<size_t>(y) * AWidth;
        for (int x = 0; x < AWidth; ++x) {
            const uint32_t v = src[x] * a / 255;
            alphaRow[x] = static_cast<uint8_t>(v);
            if (v != 0) {
                row[3 * x] = rgb.b, row[3 * x + 1] = rgb.g, row[3 * x + 2] = rgb.r;
            }
        }
    }
}

}  // namespace

TCalendarStroke::TCalendarStroke(TCalendarCustomLayer* AOwner) : TCalendarLayerStyle(AOwner) {
    Clear();
}

void TCalendarStroke::Clear() {
    TCalendarLayerStyle::Clear();
    FIndex = 2;
    FSize = 3;
    FColor = 0xFFFF0000;
}

void TCalendarStroke::Read(const pugi::xml_node& ANode) {
    TCalendarLayerStyle::Read(ANode);
    ReadInteger(ANode, "Size", FSize);
    ReadColor(ANode, "Color", FColor);
}

void TCalendarStroke::RenderToBitmap(TIEBitmap& ABitmap, TIEBitmap& AItem, int xDst, int yDst, int dxDst,
                                     int dyDst) {
    if (AItem.IsEmpty() || FSize < 0) {
        return;
    }
    int w, h;
    std::vector<uint8_t> plane = AlphaPlane(AItem, FSize, w, h);
    cb::MaxFilter(plane, w, h, FSize);
    TIEBitmap effect;
    ColouredPlane(effect, plane, w, h, FColor);
    const double sx = static_cast<double>(dxDst) / AItem.Width();
    const double sy = static_cast<double>(dyDst) / AItem.Height();
    DrawEffect(ABitmap, effect, Round(xDst - sx * FSize), Round(yDst - sy * FSize), Round(w * sx),
               Round(h * sy));
}

TCalendarShadow::TCalendarShadow(TCalendarCustomLayer* AOwner) : TCalendarLayerStyle(AOwner) {
    Clear();
}

void TCalendarShadow::Clear() {
    TCalendarLayerStyle::Clear();
    FIndex = 1;
    FOpacity = 0.75f;
    FBlendMode = TBlendMode::Multiply;
    FSize = 5;
    FColor = 0xFF000000;
    FAngle = 30;
    FDistance = 5;
}

void TCalendarShadow::Read(const pugi::xml_node& ANode) {
    TCalendarLayerStyle::Read(ANode);
    ReadInteger(ANode, "Size", FSize);
    ReadColor(ANode, "Color", FColor);
    ReadInteger(ANode, "Angle", FAngle);
    ReadInteger(ANode, "Distance", FDistance);
}

TPoint TCalendarShadow::Offset() const {
    const double a = FAngle * M_PI / 180;
    return TPoint(static_cast<int>(Round(FDistance * std::cos(a) - FSize)),
                  static_cast<int>(Round(-FDistance * std::sin(a) - FSize)));
}

void TCalendarShadow::RenderToBitmap(TIEBitmap& ABitmap, TIEBitmap& AItem, int xDst, int yDst, int dxDst,
                                     int dyDst) {
    if (AItem.IsEmpty() || FSize < 0) {
        return;
    }
    const TPoint o = Offset();
    int w, h;
    std::vector<uint8_t> plane = AlphaPlane(AItem, FSize, w, h);
    cb::GaussianBlur(plane, w, h, FSize);
    // No shadow under the item's own pixels, in proportion to their coverage.
    for (int y = std::max(0, o.Y); y < std::min(AItem.Height(), o.Y + h); ++y) {
        const uint8_t* row = AlphaRow(AItem, y);
        for (int x = std::max(0, o.X); x < std::min(AItem.Width(), o.X + w); ++x) {
            const uint32_t r = row != nullptr ? row[x] : 0xFF;
            if (r == 0) {
                continue;
            }
            uint8_t& s = plane[static_cast<size_t>(y - o.Y) * w + (x - o.X)];
            s = r == 255 ? 0 : static_cast<uint8_t>(s * (255 - r) / 255);
        }
    }
    TIEBitmap effect;
    ColouredPlane(effect, plane, w, h, FColor);
    const double sx = static_cast<double>(dxDst) / AItem.Width();
    const double sy = static_cast<double>(dyDst) / AItem.Height();
    DrawEffect(ABitmap, effect, Round(xDst + sx * o.X), Round(yDst + sy * o.Y), Round(w * sx), Round(h * sy));
}

// =========================================================================================================
// Item model

TCalendarCustomLayer::TCalendarCustomLayer(TCalendarCustomLayer* AOwner) : FOwner(AOwner) {}

TCalendarCustomLayer::~TCalendarCustomLayer() = default;

TCalendar* TCalendarCustomLayer::CalendarOf() const {
    return FOwner != nullptr ? FOwner->CalendarOf() : nullptr;
}

void TCalendarCustomLayer::SetOwner(TCalendarCustomLayer* AOwner) {
    FOwner = AOwner;
}

void TCalendarCustomLayer::Clear() {
    FName.clear();
    FWidth = 100;
    FHeight = 100;
    FRotation = 0;
    FMargins = TRect();
    FPadding = TRect();
    FAlign = TAlign::Top;
    FAlignWithMargins = true;
    FVisible = true;
    FOpacity = 1;
    FBlendMode = TBlendMode::Normal;
    FStyles.reset();
    FLayers.reset();
    FBoundsRect = TRect(0, 0, 100, 100);
    FClientRect = TRect(FPadding.Left, FPadding.Top, FWidth - FPadding.Right, FHeight - FPadding.Bottom);
}

void TCalendarCustomLayer::Read(const pugi::xml_node& ANode) {
    Clear();
    if (!ANode) {
        FVisible = false;
        return;
    }
    QString name;
    FName = Prop(ANode, "Name", name) ? name : QString::fromUtf8(ANode.name());
    ReadInteger(ANode, "Width", FWidth);
    ReadInteger(ANode, "Height", FHeight);
    ReadFloat(ANode, "Rotation", FRotation);
    int left = 0, top = 0;
    ReadInteger(ANode, "Left", left);
    ReadInteger(ANode, "Top", top);
    const double theta = EffectiveRotation() * M_PI / 180;
    const double c = std::fabs(std::cos(theta)), s = std::fabs(std::sin(theta));
    FBoundsRect = TRect(left, top, left + static_cast<int>(Round(c * FWidth + s * FHeight)),
                        top + static_cast<int>(Round(s * FWidth + c * FHeight)));
    ReadRect(ANode, "Margins", FMargins);
    ReadRect(ANode, "Padding", FPadding);
    ReadEnum(ANode, "Align", kAlignNames, FAlign);
    ReadBoolean(ANode, "AlignWithMargins", FAlignWithMargins);
    ReadBoolean(ANode, "Visible", FVisible);
    ReadFloat(ANode, "Opacity", FOpacity);
    ReadBlendMode(ANode, FBlendMode);
    ReadStyles(FindChildNoCase(ANode, "Styles"));
    ReadLayers(FindChildNoCase(ANode, "Layers"));
}

void TCalendarCustomLayer::ReadStyles(const pugi::xml_node& ANode) {
    FStyles.reset();
    if (!ANode) {
        return;
    }
    FStyles = std::make_unique<std::vector<std::unique_ptr<TCalendarLayerStyle>>>();
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
        if (!IsElement(child)) {
            continue;
        }
        std::unique_ptr<TCalendarLayerStyle> style;
        if (strcasecmp(child.name(), "Stroke") == 0) {
            style = std::make_unique<TCalendarStroke>(this);
        } else if (strcasecmp(child.name(), "Shadow") == 0) {
            style = std::make_unique<TCalendarShadow>(this);
        } else {
            continue;
        }
        style->SetParent(this);
        style->Read(child);
        FStyles->push_back(std::move(style));
    }
    // Shadows are painted first, strokes over them.
    std::stable_sort(FStyles->begin(), FStyles->end(),
                     [](const auto& a, const auto& b) { return a->Index() < b->Index(); });
}

namespace {

template <typename T>
std::unique_ptr<TCalendarCustomLayer> MakeLayer(TCalendarCustomLayer* AOwner) {
    return std::make_unique<T>(AOwner);
}

}  // namespace

std::unique_ptr<TCalendarCustomLayer> TCalendarCustomLayer::CreateLayer(const QString& AKind) {
    using TFactory = std::unique_ptr<TCalendarCustomLayer> (*)(TCalendarCustomLayer*);
    // Item kinds by element name, exact letter case. "Gap" belongs to the cells, which create it themselves.
    static const std::pair<const char*, TFactory> kKinds[] = {
        {"CenturyCaption", &MakeLayer<TCalendarCaption>},
        {"YearCaption", &MakeLayer<TCalendarCaption>},
        {"MonthName", &MakeLayer<TCalendarCaption>},
        {"CalendarCaption", &MakeLayer<TCalendarCaption>},
        {"DayName", &MakeLayer<TDayName>},
        {"WeekNumber", &MakeLayer<TWeekNumber>},
        {"Days", &MakeLayer<TDaysGrid>},
        {"Moons", &MakeLayer<TMoonsGrid>},
        {"Months", &MakeLayer<TMonthsGrid>},
        {"DaysLine", &MakeLayer<TDaysLine>},
        {"Day", &MakeLayer<TCalendarDay>},
        {"Moon", &MakeLayer<TCalendarMoon>},
    };
    for (const auto& [name, factory] : kKinds) {
        if (AKind == QLatin1String(name)) {
            return factory(this);
        }
    }
    return nullptr;
}

TCalendarCustomLayer* TCalendarCustomLayer::AddLayer(std::unique_ptr<TCalendarCustomLayer> ALayer) {
    if (!FLayers) {
        FLayers = std::make_unique<std::vector<std::unique_ptr<TCalendarCustomLayer>>>();
    }
    ALayer->SetParent(this);
    FLayers->push_back(std::move(ALayer));
    return FLayers->back().get();
}

void TCalendarCustomLayer::ReadLayers(const pugi::xml_node& ANode) {
    FLayers.reset();
    if (!ANode) {
        return;
    }
    FLayers = std::make_unique<std::vector<std::unique_ptr<TCalendarCustomLayer>>>();
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
        if (!IsElement(child)) {
            continue;
        }
        std::unique_ptr<TCalendarCustomLayer> layer = CreateLayer(QString::fromUtf8(child.name()));
        if (!layer) {
            continue;
        }
        TCalendarCustomLayer* item = AddLayer(std::move(layer));
        item->Read(child);
    }
}

TCalendarCustomLayer* TCalendarCustomLayer::FindLayer(const QString& AName) const {
    if (!FLayers) {
        return nullptr;
    }
    for (const auto& layer : *FLayers) {
        if (layer->Name().compare(AName, Qt::CaseInsensitive) == 0) {
            return layer.get();
        }
    }
    return nullptr;
}

float TCalendarCustomLayer::EffectiveRotation() const {
    float result = FRotation;
    if (FParent != nullptr && !FParent->HasBitmap()) {
        result += FParent->EffectiveRotation();
    }
    return result;
}

float TCalendarCustomLayer::EffectiveOpacity() const {
    float result = FOpacity;
    if (FParent != nullptr && !FParent->HasBitmap()) {
        result *= FParent->EffectiveOpacity();
    }
    return result;
}

QPointF TCalendarCustomLayer::LocalToTarget(QPointF APoint) const {
    QPointF p;
    if (FRotation == 0) {
        p = QPointF(static_cast<float>(APoint.x() + FBoundsRect.Left),
                    static_cast<float>(APoint.y() + FBoundsRect.Top));
    } else {
        const double a = DegToRadF(FRotation);
        const float s = static_cast<float>(std::sin(a)), c = static_cast<float>(std::cos(a));
        const float dx = static_cast<float>(APoint.x()) - FWidth / 2.0f;
        const float dy = static_cast<float>(APoint.y()) - FHeight / 2.0f;
        p = QPointF(dx * c + dy * s + (FBoundsRect.Left + FBoundsRect.Right) / 2.0f,
                    -dx * s + dy * c + (FBoundsRect.Top + FBoundsRect.Bottom) / 2.0f);
    }
    if (FParent != nullptr && !FParent->HasBitmap()) {
        return FParent->LocalToTarget(p);
    }
    return p;
}

void TCalendarCustomLayer::FitToBounds() {
    if (FRotation == std::floor(FRotation) && static_cast<int>(FRotation) % 90 == 0) {
        FWidth = FBoundsRect.Width();
        FHeight = FBoundsRect.Height();
        if (static_cast<int>(FRotation) % 180 == 90) {
            std::swap(FWidth, FHeight);
        }
    }
}

void TCalendarCustomLayer::Realign(TRect& AValue) {
    if (!FVisible) {
        return;
    }
    const double theta = FRotation * M_PI / 180;
    const double c = std::fabs(std::cos(theta)), s = std::fabs(std::sin(theta));
    int w = static_cast<int>(Round(c * FWidth + s * FHeight));
    int h = static_cast<int>(Round(s * FWidth + c * FHeight));
    const bool docked = IsEdgeDocked(FAlign);
    if (docked && FAlignWithMargins) {
        w += FMargins.Left + FMargins.Right;
        h += FMargins.Top + FMargins.Bottom;
    }
    const TRect& A = AValue;
    TRect R = FBoundsRect;
    switch (FAlign) {
        case TAlign::None:
            break;
        case TAlign::Left:
            R = TRect(A.Left, A.Top, A.Left + w, A.Bottom);
            break;
        case TAlign::Top:
            R = TRect(A.Left, A.Top, A.Right, A.Top + h);
            break;
        case TAlign::Right:
            R = TRect(A.Right - w, A.Top, A.Right, A.Bottom);
            break;
        case TAlign::Bottom:
            R = TRect(A.Left, A.Bottom - h, A.Right, A.Bottom);
            break;
        case TAlign::Client:
            R = A;
            break;
        case TAlign::Horizontal:
            R = TRect(A.Left, FBoundsRect.Top, A.Right, FBoundsRect.Top + h);
            break;
        case TAlign::HorzCenter: {
            const int top = (A.Top + A.Bottom - h) / 2;
            R = TRect(A.Left, top, A.Right, top + h);
            break;
        }
        case TAlign::Vertical:
            R = TRect(FBoundsRect.Left, A.Top, FBoundsRect.Left + w, A.Bottom);
            break;
        case TAlign::VertCenter: {
            const int left = (A.Left + A.Right - w) / 2;
            R = TRect(left, A.Top, left + w, A.Bottom);
            break;
        }
        case TAlign::Center: {
            const int left = (A.Left + A.Right - w) / 2, top = (A.Top + A.Bottom - h) / 2;
            R = TRect(left, top, left + w, top + h);
            break;
        }
        case TAlign::Contents:
            R = FParent != nullptr ? TRect(0, 0, FParent->Width(), FParent->Height()) : A;
            break;
    }
    if (docked) {
        ExcludeRect(AValue, R);
        if (FAlignWithMargins) {
            R = TRect(R.Left + FMargins.Left, R.Top + FMargins.Top, R.Right - FMargins.Right,
                      R.Bottom - FMargins.Bottom);
        }
    }
    FBoundsRect = R;
    FitToBounds();
    FClientRect = TRect(FPadding.Left, FPadding.Top, FWidth - FPadding.Right, FHeight - FPadding.Bottom);
    RealignChildren();
}

void TCalendarCustomLayer::RealignChildren() {
    if (!FLayers) {
        return;
    }
    TRect free = FClientRect;
    for (const auto& layer : *FLayers) {
        layer->Realign(free);
    }
}

void TCalendarCustomLayer::AllocateBitmap() {
    FBitmap = std::make_unique<TIEBitmap>();
    cb::NewTransparent(*FBitmap, FWidth, FHeight);
}

void TCalendarCustomLayer::DrawToTarget(TIEBitmap& ABitmap) {
    if (!HasBitmap()) {
        return;
    }
    const float theta = EffectiveRotation();
    const QPointF centre = LocalToTarget(QPointF(FWidth / 2.0, FHeight / 2.0));
    TIEBitmap& picture = *FBitmap;
    if (theta != 0) {
        cb::Rotate(picture, theta);
        cb::RemoveAlphaIfOpaque(picture);
    }
    const int x = static_cast<int>(Round(centre.x() - picture.Width() / 2.0));
    const int y = static_cast<int>(Round(centre.y() - picture.Height() / 2.0));
    if (FStyles) {
        for (const auto& style : *FStyles) {
            if (style->Visible()) {
                style->RenderToBitmap(ABitmap, picture, x, y, picture.Width(), picture.Height());
            }
        }
    }
    cb::Composite(ABitmap, picture, x, y, FOpacity, FBlendMode);
    FinishTarget(ABitmap);
}

bool TCalendarCustomLayer::PaintsDirectly(bool ANeedsBitmap, TPoint& AOrigin) const {
    bool styled = false;
    if (FStyles) {
        for (const auto& style : *FStyles) {
            styled = styled || style->Visible();
        }
    }
    if (ANeedsBitmap || styled || FWidth <= 0 || FHeight <= 0 || EffectiveRotation() != 0 || FOpacity != 1 ||
        FBlendMode != TBlendMode::Normal) {
        return false;
    }
    // The working bitmap would be transparent black wherever nothing is painted and would go onto the
    // target unscaled and fully covering: painting at its place gives the same pixels.
    const QPointF centre = LocalToTarget(QPointF(FWidth / 2.0, FHeight / 2.0));
    AOrigin = TPoint(static_cast<int>(Round(centre.x() - FWidth / 2.0)),
                     static_cast<int>(Round(centre.y() - FHeight / 2.0)));
    return true;
}

void TCalendarCustomLayer::FinishTarget(TIEBitmap& ABitmap) {
    if (cb::HasAlpha(ABitmap)) {
        cb::RemoveAlphaIfOpaque(ABitmap);
    }
}

void TCalendarCustomLayer::PaintItem(TIEBitmap& ABitmap, bool ANeedsBitmap, const TItemPaint& APaint) {
    TPoint origin;
    if (!PaintsDirectly(ANeedsBitmap, origin)) {
        AllocateBitmap();
        APaint(*FBitmap, TPoint(0, 0), nullptr);
        DrawToTarget(ABitmap);
        FreeBitmap();
        return;
    }
    const TRect frame(origin.X, origin.Y, origin.X + FWidth, origin.Y + FHeight);
    APaint(ABitmap, origin, &frame);
    FinishTarget(ABitmap);
}

// =========================================================================================================
// Brushes and shapes

void TCalendarBrush::Clear() {
    FStyle = TStyle::None;
    FColor = 0xFFFFFFFF;
    FWeekEndColor = 0xFFFFFFFF;
    FBitmap.reset();
    FBitmapMargins = TRect();
    FGradientStartColor = 0xFFFFFFFF;
    FGradientEndColor = 0xFF000000;
}

void TCalendarBrush::Read(const pugi::xml_node& ANode, const TCalendar* ACalendar) {
    Clear();
    QString style;
    if (Prop(ANode, "Style", style)) {
        static constexpr std::array<const char*, 5> kNames = {"None", "Color", "Bitmap", "Gradient",
                                                              "LineColor"};
        // An unknown style keeps None: the shape gets no fill.
        ReadEnum(ANode, "Style", kNames, FStyle, Qt::CaseInsensitive);
    }
    ReadColor(ANode, "Color", FColor);
    FWeekEndColor = FColor;
    ReadColor(ANode, "WeekEndColor", FWeekEndColor);
    QString bitmap;
    if (Prop(ANode, "Bitmap", bitmap) && !bitmap.isEmpty()) {
        const QString file = ACalendar != nullptr ? ResolveCalendarFile(bitmap, ACalendar->TemplateFolder,
                                                                        ACalendar->ResourceFolder)
                                                  : QString();
        FBitmap = file.isEmpty() ? nullptr : cb::LoadPicture(file);
        if (!FBitmap) {
            WriteLog(QStringLiteral("TCalendarBrush.Read() picture not loaded: %1").arg(bitmap), 2);
        }
    }
    ReadRect(ANode, "BitmapMargins", FBitmapMargins);
    ReadColor(ANode, "GradientStartColor", FGradientStartColor);
    ReadColor(ANode, "GradientEndColor", FGradientEndColor);
}

void TCalendarStrokeBrush::Clear() {
    FStyle = TStyle::None;
    FColor = 0xFF000000;
    FWidth = 5;
    FSides = 15;
}

void TCalendarStrokeBrush::Read(const pugi::xml_node& ANode) {
    Clear();
    ReadColor(ANode, "Color", FColor);
    static constexpr std::array<const char*, 2> kNames = {"None", "Single"};
    ReadEnum(ANode, "Style", kNames, FStyle);
    if (const pugi::xml_node sides = FindChildNoCase(ANode, "Sides")) {
        bool left = false, top = false, right = false, bottom = false;
        ReadBoolean(sides, "Left", left);
        ReadBoolean(sides, "Top", top);
        ReadBoolean(sides, "Right", right);
        ReadBoolean(sides, "Bottom", bottom);
        FSides = (left ? sdLeft : 0) | (top ? sdTop : 0) | (right ? sdRight : 0) | (bottom ? sdBottom : 0);
    }
    ReadInteger(ANode, "Width", FWidth);
}

TCalendarShape::TCalendarShape(TCalendarCustomLayer* AOwner) : TCalendarCustomLayer(AOwner) {
    Clear();
}

void TCalendarShape::Clear() {
    TCalendarCustomLayer::Clear();
    FStyle = TStyle::Rectangle;
    FRadius = 0;
    FFill.Clear();
    FStroke.Clear();
}

void TCalendarShape::Read(const pugi::xml_node& ANode) {
    TCalendarCustomLayer::Read(ANode);
    if (!ANode) {
        return;
    }
    QString style;
    if (Prop(ANode, "Style", style)) {
        if (style == QLatin1String("Rectangle") ||
            style.compare(QLatin1String("Color"), Qt::CaseInsensitive) == 0) {
            FStyle = TStyle::Rectangle;
        } else if (style == QLatin1String("Rounded")) {
            FStyle = TStyle::Rounded;
        } else if (style == QLatin1String("Ellipse")) {
            FStyle = TStyle::Ellipse;
        } else {
            FStyle = TStyle::NoStyle;
        }
    }
    ReadInteger(ANode, "Radius", FRadius);
    if (const pugi::xml_node fill = FindChildNoCase(ANode, "Fill")) {
        FFill.Read(fill, CalendarOf());
    }
    if (const pugi::xml_node stroke = FindChildNoCase(ANode, "Stroke")) {
        FStroke.Read(stroke);
    }
}

namespace {

QPen OutlinePen(QColor AColor, const TCalendarStrokeBrush& AStroke, Qt::PenCapStyle ACap = Qt::FlatCap) {
    if (AStroke.Style() == TCalendarStrokeBrush::TStyle::None) {
        return QPen(Qt::NoPen);
    }
    static const Qt::PenStyle kStyles[] = {Qt::NoPen, Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                           Qt::DashDotLine};
    QPen pen(AColor, std::max(1, AStroke.Width()), kStyles[static_cast<int>(AStroke.Style())], ACap,
             Qt::MiterJoin);
    return pen;
}

}  // namespace

TAlphaColor TCalendarShape::FillColor() const {
    const auto* owner = dynamic_cast<const TCalendarLayer*>(FParent);
    if (owner != nullptr && owner->Calendar() != nullptr && owner->Calendar()->IsWeekEnd(owner->Date())) {
        return FFill.WeekEndColor();
    }
    return FFill.Color();
}

void TCalendarShape::RenderToBitmap(TIEBitmap& ABitmap) {
    if (FWidth <= 0 || FHeight <= 0) {
        return;
    }
    const bool plain = FStyle == TStyle::Rectangle || FStyle == TStyle::NoStyle;
    const bool stroked = FStroke.Style() != TCalendarStrokeBrush::TStyle::None && FStyle != TStyle::NoStyle;
    TPoint origin;
    if (FFill.Style() == TCalendarBrush::TStyle::Color && plain && !stroked && FillColor() >> 24 == 0xFF &&
        PaintsDirectly(false, origin)) {
        // An opaque rectangle of one colour and nothing else: its place on the target is filled.
        const int right = origin.X + FWidth - 1, bottom = origin.Y + FHeight - 1;
        ABitmap.FillRect(origin.X, origin.Y, right, bottom, AlphaColorRGBToColor(FillColor()));
        if (cb::HasAlpha(ABitmap)) {
            ABitmap.AlphaChannel()->FillRect(origin.X, origin.Y, right, bottom, RGBToColor(255, 255, 255));
        }
        FinishTarget(ABitmap);
        return;
    }
    if (FFill.Style() == TCalendarBrush::TStyle::Color && plain) {
        // A rectangle of one colour: the coloured mask is the colour everywhere.
        FBitmap = std::make_unique<TIEBitmap>();
        cb::NewOpaque(*FBitmap, FWidth, FHeight, FillColor());
        if (const uint8_t alpha = FillColor() >> 24; alpha != 0xFF) {
            TIEBitmap* plane = FBitmap->AlphaChannel();
            plane->Fill(RGBToColor(alpha, alpha, alpha));
            plane->SetFull(false);
        }
    } else {
        AllocateBitmap();
    }
    if (FFill.Style() != TCalendarBrush::TStyle::None &&
        !(FFill.Style() == TCalendarBrush::TStyle::Color && plain)) {
        auto mask = std::make_unique<TIEBitmap>();
        cb::NewOpaque(*mask, FWidth, FHeight, 0);
        if (FStyle == TStyle::Rounded || FStyle == TStyle::Ellipse) {
            QImage view = mask->ToQImage();
            QPainter p(&view);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(Qt::white);
            p.setPen(OutlinePen(Qt::black, FStroke));
            const QRectF r(0, 0, FWidth, FHeight);
            if (FStyle == TStyle::Rounded) {
                p.drawRoundedRect(r, FRadius, FRadius);
            } else {
                p.drawEllipse(r);
            }
        } else {
            mask->Fill(RGBToColor(255, 255, 255));
        }
        if (FFill.Style() == TCalendarBrush::TStyle::Color) {
            TRect box;
            cb::AlphaFromIntensity(*mask, TRect(), FillColor(), box);
            FBitmap = std::move(mask);
        } else if (FFill.Style() == TCalendarBrush::TStyle::Bitmap && FFill.Bitmap() != nullptr) {
            auto picture = std::make_unique<TIEBitmap>();
            picture->Assign(*FFill.Bitmap());
            cb::Resample(*picture, FWidth, FHeight, RenderFilter());
            picture->SetPixelFormat(ie24RGB);
            if (!picture->HasAlphaChannel()) {
                // The mask's green becomes the alpha channel.
                auto alpha = std::make_unique<TIEBitmap>(FWidth, FHeight, ie8g);
                for (int y = 0; y < FHeight; ++y) {
                    uint8_t* row = alpha->Scanline(y);
                    for (int x = 0; x < FWidth; ++x) {
                        row[x] = mask->Pixel(x, y).g;
                    }
                }
                alpha->SyncFull();
                picture->ReplaceAlphaChannel(std::move(alpha));
            }
            FBitmap = std::move(picture);
        }
        // Gradient and LineColor fills, and a picture fill without picture, stay transparent.
    }
    if (stroked) {
        TIEBitmap outline;
        cb::NewOpaque(outline, FWidth, FHeight, 0);
        {
            QImage view = outline.ToQImage();
            QPainter p(&view);
            p.setPen(
                OutlinePen(Qt::white, FStroke, FStyle == TStyle::Rectangle ? Qt::SquareCap : Qt::FlatCap));
            p.setBrush(Qt::NoBrush);
            const int half = FStroke.Width() / 2;
            const TRect R(half, half, FWidth - 1 - half, FHeight - 1 - half);
            if (FStyle == TStyle::Rectangle) {
                // Lines in pixel centres: the pen of width w covers w pixels around each line.
                const double o = FStroke.Width() % 2 == 1 ? 0.5 : 0.0;
                const uint8_t sides = FStroke.Sides();
                if (sides & TCalendarStrokeBrush::sdTop) {
                    p.drawLine(QPointF(0, R.Top + o), QPointF(R.Right + 1, R.Top + o));
                }
                if (sides & TCalendarStrokeBrush::sdLeft) {
                    p.drawLine(QPointF(R.Left + o, 0), QPointF(R.Left + o, R.Bottom + 1));
                }
                if (sides & TCalendarStrokeBrush::sdRight) {
                    p.drawLine(QPointF(R.Right + o, 0), QPointF(R.Right + o, R.Bottom + 1));
                }
                if (sides & TCalendarStrokeBrush::sdBottom) {
                    p.drawLine(QPointF(0, R.Bottom + o), QPointF(R.Right + 1, R.Bottom + o));
                }
            } else {
                p.setRenderHint(QPainter::Antialiasing);
                const QRectF r(R.Left, R.Top, R.Width(), R.Height());
                if (FStyle == TStyle::Rounded) {
                    p.drawRoundedRect(r, FRadius, FRadius);
                } else {
                    p.drawEllipse(r);
                }
            }
        }
        TRect box;
        cb::AlphaFromIntensity(outline, TRect(), FStroke.Color(), box);
        if (FFill.Style() != TCalendarBrush::TStyle::None) {
            cb::Composite(*FBitmap, outline, 0, 0, 1, TBlendMode::Normal);
        } else {
            FBitmap->Assign(outline);
        }
    }
    DrawToTarget(ABitmap);
    FreeBitmap();
}

// =========================================================================================================
// Text items

int TCalendarFont::Size() const {
    return MulDiv(std::abs(Height), 72, PixelsPerInch);
}

void TCalendarFont::SetSize(int APoints) {
    Height = -MulDiv(APoints, PixelsPerInch, 72);
}

QFont TCalendarFont::ToQFont() const {
    QFont f(Name);
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Underline);
    f.setStrikeOut(StrikeOut);
    f.setStyleStrategy(QFont::PreferAntialias);
    if (Pitch == 2) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::Monospace);
    }
    int pixels = std::abs(Height);
    if (Height > 0) {
        // A cell height: the character height is the cell height less the font's internal leading.
        QFont reference(f);
        reference.setPixelSize(1000);
        const QFontMetricsF fm(reference);
        pixels = static_cast<int>(Round(Height * 1000.0 / std::max(1.0, fm.ascent() + fm.descent())));
    }
    f.setPixelSize(std::max(1, pixels));
    return f;
}

TCalendarLayer::TCalendarLayer(TCalendarCustomLayer* AOwner) : TCalendarCustomLayer(AOwner) {
    TCalendarLayer::SetOwner(AOwner);
    TCalendarLayer::Clear();
}

TCalendarLayer::~TCalendarLayer() = default;

void TCalendarLayer::SetOwner(TCalendarCustomLayer* AOwner) {
    TCalendarCustomLayer::SetOwner(AOwner);
    if (auto* calendar = dynamic_cast<TCalendar*>(AOwner)) {
        FCalendar = calendar;
    } else if (auto* layer = dynamic_cast<TCalendarLayer*>(AOwner)) {
        FCalendar = layer->Calendar();
    }
}

void TCalendarLayer::Clear() {
    TCalendarCustomLayer::Clear();
    FFont.Color = 0xFF000000;
    FFont.Name = QStringLiteral("Arial");
    if (FCalendar != nullptr) {
        FFont.PixelsPerInch = FCalendar->LOGPIXELSY;
    }
    FFont.SetSize(12);
    FCaption.clear();
    FAlignment = TAlignment::taCenter;
    FAlignmentMargins = TRect(10, 10, 10, 10);
    FTextOrientation = TTextOrientation::Right;
    FTrim = false;
    FLeading = 0;
    FStyle = 0;
    FBackground.reset();
    if (FCalendar != nullptr && FCalendar != this) {
        FFormatSettings = FCalendar->FormatSettings();
    }
}

void TCalendarLayer::Read(const pugi::xml_node& ANode) {
    TCalendarCustomLayer::Read(ANode);
    if (!ANode) {
        return;
    }
    if (const pugi::xml_node font = FindChildNoCase(ANode, "Font")) {
        QString t;
        if (Prop(font, "Color", t)) {
            const TAlphaColor c = ReadAlphaColor(t);
            FFont.Color = c == 0 ? 0 : (c | 0xFF000000u);
        }
        if (Prop(font, "Name", t)) {
            FFont.Name = t;
        }
        ReadInteger(font, "Orientation", FFont.Orientation);
        static constexpr std::array<const char*, 3> kPitches = {"Default", "Variable", "Fixed"};
        ReadEnum(font, "Pitch", kPitches, FFont.Pitch, Qt::CaseInsensitive);
        int size = FFont.Size();
        if (Prop(font, "Size", t) && ParseCalendarInteger(t)) {
            size = *ParseCalendarInteger(t);
            FFont.SetSize(size);
        }
        if (const pugi::xml_node style = FindChildNoCase(font, "Style")) {
            FFont.Bold = FFont.Italic = FFont.Underline = FFont.StrikeOut = false;
            ReadBoolean(style, "Bold", FFont.Bold);
            ReadBoolean(style, "Italic", FFont.Italic);
            ReadBoolean(style, "Underline", FFont.Underline);
            ReadBoolean(style, "StrikeOut", FFont.StrikeOut);
        }
    }
    QString caption;
    if (Prop(ANode, "Caption", caption)) {
        FCaption = caption;
    }
    static constexpr std::array<const char*, 9> kAlignments = {"TopLeft",    "TopCenter",    "TopRight",
                                                               "Left",       "Center",       "Right",
                                                               "BottomLeft", "BottomCenter", "BottomRight"};
    ReadEnum(ANode, "Alignment", kAlignments, FAlignment);
    ReadRect(ANode, "AlignmentMargins", FAlignmentMargins);
    QString orientation;
    if (Prop(ANode, "TextOrientation", orientation)) {
        if (orientation == QLatin1String("Horizontal") || orientation == QLatin1String("Right")) {
            FTextOrientation = TTextOrientation::Right;
        } else if (orientation == QLatin1String("Vertical") || orientation == QLatin1String("Down")) {
            FTextOrientation = TTextOrientation::Down;
        } else if (orientation == QLatin1String("Up")) {
            FTextOrientation = TTextOrientation::Up;
        } else {
            throw Exception(QStringLiteral("Invalid TextOrientation value \"%1\"").arg(orientation));
        }
    }
    ReadBoolean(ANode, "Trim", FTrim);
    ReadInteger(ANode, "Leading", FLeading);
    ReadInteger(ANode, "Style", FStyle);
    if (const pugi::xml_node shape = FindChildNoCase(ANode, "Shape")) {
        FBackground = std::make_unique<TCalendarShape>(this);
        FBackground->SetParent(this);
        FBackground->Read(shape);
    }
}

void TCalendarLayer::Realign(TRect& AValue) {
    TCalendarCustomLayer::Realign(AValue);
    if (FVisible && FBackground) {
        TRect client = FClientRect;
        FBackground->Realign(client);
    }
}

void TCalendarLayer::SetFormatSettings(const TFormatSettings& AValue) {
    FFormatSettings = AValue;
}

QString TCalendarLayer::Expand(const QString& AText) const {
    return FCalendar != nullptr && FCalendar->Resources != nullptr ? FCalendar->Resources->Expand(AText)
                                                                   : AText;
}

void TCalendarLayer::UpperCaseNames() {
    FDrawSettings = FFormatSettings;
    FDrawCaption = FCaption;
    if (FCaption.contains(QLatin1String("MMMM"))) {
        for (QString& name : FDrawSettings.LongMonthNames) {
            name = name.toUpper();
        }
        FDrawCaption.replace(QLatin1String("MMMM"), QLatin1String("mmmm"));
    }
    if (FCaption.contains(QLatin1String("DDDD"))) {
        for (QString& name : FDrawSettings.LongDayNames) {
            name = name.toUpper();
        }
        FDrawCaption.replace(QLatin1String("DDDD"), QLatin1String("dddd"));
    }
}

bool TCalendarLayer::Mirrow() {
    if (FAlign == TAlign::Top) {
        FAlign = TAlign::Bottom;
    } else if (FAlign == TAlign::Bottom) {
        FAlign = TAlign::Top;
    } else {
        return false;
    }
    std::swap(FMargins.Top, FMargins.Bottom);
    std::swap(FPadding.Top, FPadding.Bottom);
    return true;
}

QString TCalendarLayer::HolidayText() const {
    QStringList names;
    DayNamesOf(FCalendar != nullptr ? FCalendar->DayNames.get() : nullptr, FDate, &names);
    if (names.size() > 1) {
        return names.first();
    }
    if (names.size() == 1) {
        TStringList list;
        list.Add(names.first());
        return list.CommaText();
    }
    return QString();
}

void TCalendarLayer::RenderBackground(TIEBitmap& ABitmap) {
    if (FBackground && FBackground->Visible()) {
        FBackground->RenderToBitmap(ABitmap);
    }
}

void TCalendarLayer::FitTextOut(QPainter& ACanvas, TCalendarFont& AFont, const TRect& R,
                                const QString& AText) {
    const QString text = Expand(AText);
    QFont font = AFont.ToQFont();
    QFontMetrics fm(font);
    const int baseline = R.Top + fm.ascent();
    while (fm.horizontalAdvance(text) > R.Width() && std::abs(AFont.Height) > 8) {
        AFont.Height += AFont.Height < 0 ? 1 : -1;
        font = AFont.ToQFont();
        fm = QFontMetrics(font);
    }
    ACanvas.setFont(font);
    ACanvas.drawText(R.Left, baseline, text);
}

void TCalendarLayer::RenderCaption(TIEBitmap& ABitmap, int x, int y, int w, int h, const QString& AText,
                                   const TRect* AFrame) {
    Assert(FFont.Orientation % 900 == 0, QStringLiteral("Font orientation must be a multiple of 900"));
    const TRect box(x, y, x + w, y + h);
    const TRect A(box.Left + FAlignmentMargins.Left, box.Top + FAlignmentMargins.Top,
                  box.Right - FAlignmentMargins.Right, box.Bottom - FAlignmentMargins.Bottom);
    TCalendarFont font = FFont;
    font.Orientation = 0;
    if (FCalendar != nullptr) {
        font.PixelsPerInch = FCalendar->LOGPIXELSY;
    }
    const QFont qfont = font.ToQFont();
    const QFontMetrics fm(qfont);
    const int H = fm.ascent() + fm.descent();
    const int L = fm.leading();
    const int M = fm.maxWidth();
    const int orientation = ((FFont.Orientation % 3600) + 3600) % 3600;
    TIEBitmap picture;
    QSize measured;
    if (FTextOrientation == TTextOrientation::Right) {
        measured = QSize(fm.horizontalAdvance(AText), H);
        const int bw = orientation == 900 || orientation == 2700 ? A.Height() : A.Width();
        cb::NewOpaque(picture, bw, H, 0);
        if (!picture.IsEmpty()) {
            QImage view = picture.ToQImage();
            QPainter p(&view);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setPen(Qt::white);
            FitTextOut(p, font, TRect(0, 0, bw, H), AText);
        }
    } else {
        const int S = FLeading != 0 ? FLeading : H + L;
        const int n = static_cast<int>(AText.size());
        measured = QSize(M, (H + L) * n - L);
        cb::NewOpaque(picture, M, S * n, 0);
        if (!picture.IsEmpty()) {
            const int column = static_cast<int>(FAlignment) % 3;
            auto columnPlace = [&](int AWidth) {
                return column == 0 ? 0 : column == 1 ? (M - AWidth) / 2 : M - AWidth;
            };
            QImage view = picture.ToQImage();
            QPainter p(&view);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setPen(Qt::white);
            p.setFont(qfont);
            const bool up = FTextOrientation == TTextOrientation::Up;
            int top = up ? picture.Height() + L - S : 0;
            for (const QChar c : AText) {
                if (!FTrim) {
                    p.drawText(columnPlace(fm.horizontalAdvance(c)), top + fm.ascent(), QString(c));
                    top += up ? -S : S;
                    continue;
                }
                // Only the ink counts: the letter is measured on its own line, then moved into place.
                TIEBitmap letter;
                cb::NewOpaque(letter, M, std::max(S, H), 0);
                {
                    QImage view = letter.ToQImage();
                    QPainter lp(&view);
                    lp.setRenderHint(QPainter::TextAntialiasing);
                    lp.setPen(Qt::white);
                    lp.setFont(qfont);
                    lp.drawText(0, fm.ascent(), QString(c));
                }
                TRect ink;
                cb::AlphaFromIntensity(letter, TRect(), 0, ink);
                if (ink.IsEmpty()) {
                    top += up ? -S : S;
                    continue;
                }
                const int left = columnPlace(ink.Width());
                p.drawImage(QPoint(left, up ? top + S - ink.Height() : top), letter.ToQImage(),
                            ink.ToQRect());
                top += up ? -(S - ink.Top) : S - ink.Top;
            }
        }
        if (!picture.IsEmpty() && picture.Height() > A.Height()) {
            cb::Resample(picture, picture.Width(), A.Height(), RenderFilter());
        }
    }
    TRect ink;
    const TAlphaColor color = FFont.Color == 0 ? 0 : (FFont.Color | 0xFF000000u);
    cb::AlphaFromIntensity(picture, TRect(), color, ink);
    if (ink.IsEmpty()) {
        WriteLogFmt(
            QStringLiteral("Bitmap empty at TCalendarItem.RenderCaption() Text=%s Font(Name=%s,Size=%d,"
                           "Height=%d) TextSize=(Width=%d, Height=%d)"),
            {AText, FFont.Name, FFont.Size(), FFont.Height, measured.width(), measured.height()}, 0);
        return;
    }
    cb::CropBitmap(picture, FTrim ? ink : TRect(ink.Left, 0, ink.Right, picture.Height()));
    if (orientation != 0) {
        cb::Rotate(picture, orientation / 10.0);
    }
    const int pw = picture.Width(), ph = picture.Height();
    const int column = static_cast<int>(FAlignment) % 3, row = static_cast<int>(FAlignment) / 3;
    const int px = column == 0 ? A.Left : column == 1 ? (A.Left + A.Right - pw) / 2 : A.Right - pw;
    const int py = row == 0 ? A.Top : row == 1 ? (A.Top + A.Bottom - ph) / 2 : A.Bottom - ph;
    TRect clip = AFrame != nullptr ? *AFrame : TRect(0, 0, ABitmap.Width(), ABitmap.Height());
    if (FCalendar == nullptr || FCalendar->ClipCaptions) {
        TRect inner;
        IntersectRect(inner, A, box);
        if (AFrame == nullptr) {
            clip = inner;
        } else if (!IntersectRect(clip, clip, inner)) {
            return;
        }
    }
    cb::Composite(ABitmap, picture, px, py, 1, TBlendMode::Normal, &clip);
}

void TCalendarLayer::RenderText(TIEBitmap& ABitmap, const QString& AText) {
    RenderBackground(ABitmap);
    PaintItem(ABitmap, false, [&](TIEBitmap& ATarget, TPoint AOrigin, const TRect* AFrame) {
        RenderCaption(ATarget, FClientRect.Left + AOrigin.X, FClientRect.Top + AOrigin.Y, FClientRect.Width(),
                      FClientRect.Height(), AText, AFrame);
    });
}

void TCalendarLayer::RenderToBitmap(TIEBitmap& ABitmap) {
    RenderText(ABitmap, FCaption);
}

// ----- captions

namespace {

QString DefaultCaption(const QString& AName) {
    if (AName.compare(QLatin1String("CenturyCaption"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("\"%century%");
    }
    if (AName.compare(QLatin1String("YearCaption"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("yyyy");
    }
    if (AName.compare(QLatin1String("MonthName"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("mmmm");
    }
    return QStringLiteral("dd/mm/yyyy");
}

}  // namespace

TCalendarCaption::TCalendarCaption(TCalendarCustomLayer* AOwner) : TCalendarLayer(AOwner) {
    TCalendarCaption::Clear();
}

void TCalendarCaption::Clear() {
    TCalendarLayer::Clear();
    FAlign = TAlign::Top;
    FAlignWithMargins = true;
    FFont.Color = 0xFFFF0000;
    FFont.Name = QStringLiteral("Arial Black");
    FFont.Orientation = 0;
    FFont.SetSize(24);
    FCaption = DefaultCaption(FName);
}

void TCalendarCaption::Read(const pugi::xml_node& ANode) {
    TCalendarLayer::Read(ANode);
    if (ANode && !FindChildNoCase(ANode, "Caption")) {
        FCaption = DefaultCaption(FName);
    }
}

QString TCalendarCaption::CaptionText() {
    UpperCaseNames();
    QString text = FormatDateTime(Expand(FDrawCaption), FDate, FDrawSettings);
    const int year = YearOf(FDate);
    text.replace(QLatin1String("%century1%"), QString::number(year / 100), Qt::CaseInsensitive);
    text.replace(QLatin1String("%century%"), ToRoman((year + 99) / 100), Qt::CaseInsensitive);
    if (text.contains(QLatin1String("%season%"), Qt::CaseInsensitive)) {
        const QString season =
            FCalendar != nullptr ? FCalendar->SeasonNames[(MonthOf(FDate) / 3) % 4] : QString();
        text.replace(QLatin1String("%season%"), season, Qt::CaseInsensitive);
    }
    if (FStyle == 1 && text.size() > 1) {
        QString spaced;
        for (int i = 0; i < text.size(); ++i) {
            if (i > 0) {
                spaced += QLatin1Char(' ');
            }
            spaced += text[i];
        }
        text = spaced;
    }
    return text;
}

void TCalendarCaption::RenderToBitmap(TIEBitmap& ABitmap) {
    RenderText(ABitmap, CaptionText());
}

// =========================================================================================================
// Grids

TCalendarGrid::TCalendarGrid(TCalendarCustomLayer* AOwner) : TCalendarLayer(AOwner) {
    TCalendarGrid::Clear();
}

void TCalendarGrid::Clear() {
    TCalendarLayer::Clear();
    FAlign = TAlign::Client;
    FHorzLines = false;
    FVertLines = false;
    FLineColor = 0xFFA0A0A0;
    FLineWidth = 9;
    FHorzSpace = 30;
    FVertSpace = 30;
    FNumberOfCols = 7;
    FNumberOfRows = 5;
    FOrientation = TOrientation::Horizontal;
    FDataCols.clear();
    FDataRows.clear();
}

void TCalendarGrid::Read(const pugi::xml_node& ANode) {
    TCalendarLayer::Read(ANode);
    if (!ANode) {
        return;
    }
    ReadBoolean(ANode, "HorzLines", FHorzLines);
    ReadBoolean(ANode, "VertLines", FVertLines);
    ReadColor(ANode, "LineColor", FLineColor);
    ReadInteger(ANode, "LineWidth", FLineWidth);
    ReadInteger(ANode, "HorzSpace", FHorzSpace);
    ReadInteger(ANode, "VertSpace", FVertSpace);
    ReadInteger(ANode, "NumberOfCols", FNumberOfCols);
    ReadInteger(ANode, "NumberOfRows", FNumberOfRows);
    static constexpr std::array<const char*, 2> kOrientations = {"Horizontal", "Vertical"};
    ReadEnum(ANode, "Orientation", kOrientations, FOrientation);
    QString list;
    if (Prop(ANode, "DataCols", list)) {
        FDataCols = ParseIntegerList(list);
    }
    if (Prop(ANode, "DataRows", list)) {
        FDataRows = ParseIntegerList(list);
    }
}

bool TCalendarGrid::ComputeSpans() {
    FColSpans.clear();
    FRowSpans.clear();
    // A template with no column or no row gives no cells (and nothing to divide by).
    if (FNumberOfCols <= 0 || FNumberOfRows <= 0) {
        return false;
    }
    const float W = static_cast<float>(FClientRect.Width()), H = static_cast<float>(FClientRect.Height());
    const float L = static_cast<float>(FClientRect.Left), T = static_cast<float>(FClientRect.Top);
    for (int i = 0; i < FNumberOfCols; ++i) {
        FColSpans.emplace_back(L + i * (W + FVertSpace) / FNumberOfCols,
                               L + (i + 1) * (W + FVertSpace) / FNumberOfCols - FVertSpace);
    }
    for (int j = 0; j < FNumberOfRows; ++j) {
        FRowSpans.emplace_back(T + j * (H + FHorzSpace) / FNumberOfRows,
                               T + (j + 1) * (H + FHorzSpace) / FNumberOfRows - FHorzSpace);
    }
    return true;
}

TRect TCalendarGrid::CellRect(int ACol, int ARow) const {
    const auto& c = FColSpans.at(ACol);
    const auto& r = FRowSpans.at(ARow);
    return TRect(static_cast<int>(std::ceil(c.first)), static_cast<int>(std::ceil(r.first)),
                 static_cast<int>(std::floor(c.second)), static_cast<int>(std::floor(r.second)));
}

int TCalendarGrid::DataIndex(int ACol, int ARow) const {
    const int c = FDataCols.empty() ? FNumberOfCols : static_cast<int>(FDataCols.size());
    const int r = FDataRows.empty() ? FNumberOfRows : static_cast<int>(FDataRows.size());
    const int dc = FDataCols.empty() ? ACol : IndexOfInteger(ACol, FDataCols);
    const int dr = FDataRows.empty() ? ARow : IndexOfInteger(ARow, FDataRows);
    if (dc < 0 || dr < 0) {
        return -1;
    }
    return FOrientation == TOrientation::Horizontal ? dr * c + dc : dc * r + dr;
}

bool TCalendarGrid::IsLastDataLine(int ACol, int ARow) const {
    if (FOrientation == TOrientation::Horizontal) {
        const int r = FDataRows.empty() ? FNumberOfRows : static_cast<int>(FDataRows.size());
        const int dr = FDataRows.empty() ? ARow : IndexOfInteger(ARow, FDataRows);
        return dr == r - 1;
    }
    const int c = FDataCols.empty() ? FNumberOfCols : static_cast<int>(FDataCols.size());
    const int dc = FDataCols.empty() ? ACol : IndexOfInteger(ACol, FDataCols);
    return dc == c - 1;
}

void TCalendarGrid::DrawLines(TIEBitmap& ABitmap, bool AInOwnBitmap) {
    if ((!FHorzLines && !FVertLines) || FColSpans.empty() || ABitmap.IsEmpty()) {
        return;
    }
    auto map = [&](double x, double y) {
        const QPointF q = AInOwnBitmap ? QPointF(x, y) : LocalToTarget(QPointF(x, y));
        return QPoint(static_cast<int>(Round(q.x())), static_cast<int>(Round(q.y())));
    };
    // Odd pens are centred on pixel rows and columns, as a pen of that width covers them.
    const double o = FLineWidth % 2 == 1 ? 0.5 : 0.0;
    // On a target with transparency the lines are drawn into its alpha channel too, so that they are opaque.
    cb::PaintOn(ABitmap, [&](QPainter& p, bool AAlpha) {
        p.setPen(QPen(AAlpha ? QColor(Qt::white) : QColor::fromRgb(FLineColor | 0xFF000000u), FLineWidth,
                      Qt::SolidLine, Qt::FlatCap));
        if (FHorzLines) {
            for (size_t j = 0; j + 1 < FRowSpans.size(); ++j) {
                const double y = std::floor((FRowSpans[j].second + FRowSpans[j + 1].first) / 2);
                const QPoint a = map(0, y), b = map(FWidth, y);
                p.drawLine(QPointF(a.x(), a.y() + o), QPointF(b.x(), b.y() + o));
            }
        }
        if (FVertLines) {
            for (size_t i = 0; i + 1 < FColSpans.size(); ++i) {
                const double x = std::floor((FColSpans[i].second + FColSpans[i + 1].first) / 2);
                const QPoint a = map(x, 0), b = map(x, FHeight);
                p.drawLine(QPointF(a.x() + o, a.y()), QPointF(b.x() + o, b.y()));
            }
        }
    });
}

// ----- gaps

TCalendarGap::TCalendarGap(TCalendarCustomLayer* AOwner) : TCalendarLayer(AOwner) {
    TCalendarGap::Clear();
}

void TCalendarGap::Clear() {
    TCalendarLayer::Clear();
    FHeight = 50;
    FAlign = TAlign::Bottom;
}

void TCalendarGap::RenderToBitmap(TIEBitmap& ABitmap) {
    RenderText(ABitmap, FCaption);
}

namespace {

bool IsWordStop(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char(';');
}

bool IsPunctuation(QChar c) {
    return c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char(';');
}

std::optional<QString> TitleOf(const QString& AWord) {
    static const std::pair<const char*, const char*> kTitles[] = {
        {"San", "S."},     {"Sant", "S."},   {"Santa", "Sta."},       {"Maria", "M\u00AA"},
        {"Nuestra", "N."}, {"Nostra", "N."}, {"Se\u00F1ora", "Sra."}, {"Senyora", "Sra."}};
    for (const auto& [word, title] : kTitles) {
        if (AWord.compare(QString::fromUtf8(word), Qt::CaseInsensitive) == 0) {
            return QString::fromUtf8(title);
        }
    }
    return std::nullopt;
}

}  // namespace

QString TCalendarDayGap::ShortenName(const QString& AText, const std::function<bool(const QString&)>& AFits) {
    QString s = AText;
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"'))) {
        s = s.mid(1, s.size() - 2);
    }
    if (s.endsWith(QLatin1Char('.'))) {
        s.chop(1);
    }
    const qsizetype lastComma = s.lastIndexOf(QLatin1Char(','));
    QString middle = lastComma >= 0 ? s.left(lastComma) : s;
    QString front, back;
    bool forward = true;
    // Takes the next word off the middle part: from its start going forward, from its end going backward.
    // Leading (or trailing) blanks go with the word; a word may start with one of , . ;
    auto takeWord = [&middle](bool AForward) {
        if (AForward) {
            int i = 0;
            while (i < middle.size() && middle[i] == QLatin1Char(' ')) {
                ++i;
            }
            int j = i;
            if (j < middle.size() && IsPunctuation(middle[j])) {
                ++j;
            }
            while (j < middle.size() && !IsWordStop(middle[j])) {
                ++j;
            }
            const QString word = middle.mid(i, j - i);
            return std::make_pair(word, middle.mid(j));
        }
        int j = static_cast<int>(middle.size());
        while (j > 0 && middle[j - 1] == QLatin1Char(' ')) {
            --j;
        }
        int i = j;
        while (i > 0 && !IsWordStop(middle[i - 1])) {
            --i;
        }
        if (i > 0 && IsPunctuation(middle[i - 1])) {
            --i;
        }
        return std::make_pair(middle.mid(i, j - i), middle.left(i));
    };
    for (;;) {
        const QString candidate = front + middle + back;
        if (AFits(candidate)) {
            return candidate;
        }
        auto [word, rest] = takeWord(forward);
        std::optional<QString> title = word.isEmpty() ? std::nullopt : TitleOf(word);
        if (forward && !word.isEmpty() && title) {
            if (!front.isEmpty() && !front.endsWith(QLatin1Char('.')) && !front.endsWith(QLatin1Char(' '))) {
                front += QLatin1Char(' ');
            }
            front += *title;
            middle = rest;
            continue;
        }
        if (forward && !word.isEmpty()) {
            // The first word that is no title stays; shortening goes on from the end.
            forward = false;
            std::tie(word, rest) = takeWord(false);
            title = word.isEmpty() ? std::nullopt : TitleOf(word);
        }
        if (word.isEmpty()) {
            return candidate;
        }
        const QString shortWord = title ? *title : word.size() > 2 ? word.left(1) + QLatin1Char('.') : word;
        if (!back.isEmpty() && !back.startsWith(QLatin1Char('.')) && !back.startsWith(QLatin1Char(' '))) {
            back = shortWord + QLatin1Char(' ') + back;
        } else {
            back = shortWord + back;
        }
        middle = rest;
    }
}

void TCalendarDayGap::FitTextOut(QPainter& ACanvas, TCalendarFont& AFont, const TRect& R,
                                 const QString& AText) {
    const QFontMetrics fm(AFont.ToQFont());
    const QString text =
        ShortenName(Expand(AText), [&](const QString& s) { return fm.horizontalAdvance(s) <= R.Width(); });
    TCalendarLayer::FitTextOut(ACanvas, AFont, R, text);
}

// =========================================================================================================
// Moons

TDateTime TMoon::Date(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) {
        throw ERangeError(QStringLiteral("Range check error"));
    }
    return FDates[AIndex];
}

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
    FGap = nullptr;
}

std::unique_ptr<TCalendarCustomLayer> TCalendarMoon::CreateLayer(const QString& AKind) {
    if (AKind == QLatin1String("Gap")) {
        return std::make_unique<TCalendarMoonGap>(this);
    }
    return TCalendarLayer::CreateLayer(AKind);
}

namespace {

template <typename T>
T* CellTemplate(TCalendarCustomLayer* ALayer) {
    if (ALayer == nullptr) {
        return nullptr;
    }
    T* result = dynamic_cast<T*>(ALayer);
    if (result == nullptr) {
        throw Exception(QStringLiteral("Invalid class typecast"));
    }
    return result;
}

}  // namespace

void TCalendarMoon::Read(const pugi::xml_node& ANode) {
    TCalendarLayer::Read(ANode);
    if (!ANode) {
        return;
    }
    QString name = QStringLiteral("Resources\\Moons.png");
    Prop(ANode, "Bitmap", name);
    const TCalendar* calendar = Calendar();
    const QString file = calendar != nullptr
                             ? ResolveCalendarFile(name, calendar->TemplateFolder, calendar->ResourceFolder)
                             : QString();
    // A strip that is not installed leaves the item with its name area only.
    FMoonBitmap = !file.isEmpty() && QFileInfo::exists(file) ? cb::LoadPicture(file) : nullptr;
    FGap = CellTemplate<TCalendarMoonGap>(FindLayer(QStringLiteral("Gap")));
}

void TCalendarMoon::SetMoon(TMoon* AValue) {
    FMoon = AValue;
    FDate = AValue != nullptr && AValue->Count() > 0 ? AValue->Date(0) : 0;
}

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
        const int fw = FMoonBitmap->Width() / 4, fh = FMoonBitmap->Height();
        if (fw > 0 && fh > 0) {
            const int w = R.Width(), h = R.Height();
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
    for (int row = 0; row < FNumberOfRows; ++row) {
        for (int col = 0; col < FNumberOfCols; ++col) {
            const int d = DataIndex(col, row);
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

// =========================================================================================================
// Day grid and day cells

namespace {

// Days from the first cell of a grid to its range start: 0 or negative.
int WeekOffset(int AStartOfWeek, TDateTime ARangeStart) {
    int k = AStartOfWeek - DayOfWeek(ARangeStart);
    if (k > 0) {
        k -= 7;
    }
    return k;
}

}  // namespace

TCalendarDay::TCalendarDay(TCalendarCustomLayer* AOwner) : TCalendarLayer(AOwner) {
    TCalendarDay::Clear();
    FCaption = QStringLiteral("d");
}

void TCalendarDay::Clear() {
    TCalendarLayer::Clear();
    FCaption = QStringLiteral("d");
    FGap = nullptr;
    FDualDayStyle = 0;
    FShowDayNames = true;
}

std::unique_ptr<TCalendarCustomLayer> TCalendarDay::CreateLayer(const QString& AKind) {
    if (AKind == QLatin1String("Gap")) {
        return std::make_unique<TCalendarDayGap>(this);
    }
    return TCalendarLayer::CreateLayer(AKind);
}

void TCalendarDay::Read(const pugi::xml_node& ANode) {
    TCalendarLayer::Read(ANode);
    if (!ANode) {
        return;
    }
    FGap = CellTemplate<TCalendarDayGap>(FindLayer(QStringLiteral("Gap")));
}

TAlphaColor TCalendarDay::TextColor(int ADayType, int ACellPosition) const {
    TAlphaColor color = FFont.Color;
    if (FCalendar != nullptr && FCalendar->IsWeekEnd(FDate)) {
        color = FWeekEndColor;
    } else if (ADayType == 1) {
        color = FWeekEndColor;
    } else if (ADayType == 2) {
        color = 0xFF008000;
    } else if (ADayType == 3) {
        color = 0xFF22AACC;
    }
    if (FStyle == 1 && ACellPosition % 2 != 0 && ADayType == 0) {
        color = 0xFF000000;
    }
    return color;
}

void TCalendarDay::RenderToBitmap(TIEBitmap& ABitmap) {
    const TAlignment savedAlignment = FAlignment;
    const TCalendarFont savedFont = FFont;
    const int gapHeight = FGap != nullptr ? FGap->Height() : 0;
    bool mirrored = false;
    if (FDualDayItem == 0 || FDualDayItem == 1) {
        RenderBackground(ABitmap);
    }
    const int startOfWeek = FCalendar != nullptr ? FCalendar->StartOfWeek() : 1;
    int p = DayOf(FDate) - WeekOffset(startOfWeek, StartOfTheMonth(FDate));
    if (FDualDayItem == 2) {
        p -= 7;
    }
    const int t = DayTypeOf(FCalendar != nullptr ? FCalendar->DayNames.get() : nullptr, FDate);
    const QString text = FormatDateTime(FCaption, FDate, FFormatSettings);
    TRect R = FClientRect;
    bool gapShown = FGap != nullptr && FGap->Visible();
    FFont.Color = TextColor(t, p);
    if (FStyle == 1 && FDualDayItem != 0) {
        FAlignment = TAlignment::taCenter;
    }
    const TAlphaColor lineColor = FStyle == 1 && p % 2 != 0 ? 0xFF000000 : savedFont.Color;
    // Set while painting: where the cell's own coordinates land on the target.
    TIEBitmap* target = nullptr;
    TPoint origin;
    const TRect* frame = nullptr;
    auto caption = [&] {
        RenderCaption(*target, R.Left + origin.X, R.Top + origin.Y, R.Width(), R.Height(), text, frame);
    };
    auto drawText = [&] {
        FFont.Height = std::min(std::abs(FFont.Height), R.Height());
        caption();
    };
    auto layGap = [&](bool AFromTop) {
        // Styles 0 and 1 put the name area at the edge of this date; style 1 gives it half its height.
        if (FDualDayStyle == 0 || FDualDayStyle == 1) {
            if (FGap->Align() == (AFromTop ? TAlign::Bottom : TAlign::Top)) {
                mirrored = FGap->Mirrow();
            }
            if (FDualDayStyle == 1) {
                FGap->SetHeight(FGap->Height() / 2);
            }
            TRect copy = R;
            FGap->Realign(copy);
            const int taken = R.Height() - copy.Height();
            if (AFromTop) {
                R.Bottom -= taken;
            } else {
                R.Top += taken;
            }
        } else if (FDualDayStyle == 2 || FDualDayStyle == 4) {
            gapShown = false;
        } else {
            FGap->Realign(R);
        }
    };
    // The diagonal of a shared cell is drawn on the cell's own bitmap.
    PaintItem(ABitmap, FDualDayItem == 1 && FDualDayStyle >= 0 && FDualDayStyle <= 2,
              [&](TIEBitmap& ATarget, TPoint AOrigin, const TRect* AFrame) {
        target = &ATarget;
        origin = AOrigin;
        frame = AFrame;
        if (FDualDayItem == 0) {
            if (gapShown) {
                FGap->Realign(R);
            }
            if (FDate != 0) {
                caption();
            }
        } else if (FDualDayItem == 1) {
            if (FDualDayStyle == 3 || FDualDayStyle == 4) {
                R.Bottom = R.Top + R.Height() / 2;
            }
            if (gapShown) {
                layGap(true);
            }
            if (FDualDayStyle >= 0 && FDualDayStyle <= 2) {
                // The diagonal from lower left to upper right through the centre.
                const double half = std::min(R.Width(), R.Height()) / 2.0;
                const int d = static_cast<int>(Round(half * std::sin(M_PI / 4)));
                const int cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
                const int penWidth = std::max<int>(1, static_cast<int>(Round(std::abs(FFont.Height) / 14.0)));
                cb::PaintOn(*target, [&](QPainter& painter, bool AAlpha) {
                    painter.setPen(
                        QPen(AAlpha ? QColor(Qt::white) : QColor::fromRgb(lineColor | 0xFF000000u), penWidth));
                    painter.drawLine(cx - d, cy + d, cx + d, cy - d);
                });
                R = TRect(R.Left, R.Top, R.Left + R.Width() / 2, R.Top + R.Height() / 2);
            }
            drawText();
        } else {
            if (FDualDayStyle == 3 || FDualDayStyle == 4) {
                R.Top = R.Bottom - R.Height() / 2;
            }
            if (gapShown) {
                layGap(false);
            }
            if (FDualDayStyle >= 0 && FDualDayStyle <= 2) {
                R = TRect(R.Left + R.Width() / 2, R.Top + R.Height() / 2, R.Right, R.Bottom);
            }
            drawText();
        }
    });
    if (gapShown && FDate != 0) {
        FGap->SetCaption(HolidayText());
        FGap->SetDate(FDate);
        if (FShowDayNames || t != 0) {
            FGap->RenderToBitmap(ABitmap);
        }
    }
    FAlignment = savedAlignment;
    FFont = savedFont;
    if (FGap != nullptr) {
        FGap->SetHeight(gapHeight);
        if (mirrored) {
            FGap->Mirrow();
        }
    }
}

TDaysGrid::TDaysGrid(TCalendarCustomLayer* AOwner) : TCalendarGrid(AOwner) {
    TDaysGrid::Clear();
}

void TDaysGrid::Clear() {
    TCalendarGrid::Clear();
    FCaption = QStringLiteral("d");
    FNumberOfCols = 7;
    FNumberOfRows = 5;
    FDualDayStyle = 0;
    FDayItem = nullptr;
    FMoonItem = nullptr;
}

void TDaysGrid::Read(const pugi::xml_node& ANode) {
    TCalendarGrid::Read(ANode);
    if (!ANode) {
        return;
    }
    FDualDayStyle = 0;
    ReadInteger(ANode, "DualDayStyle", FDualDayStyle);
    FDayItem = CellTemplate<TCalendarDay>(FindLayer(QStringLiteral("Day")));
    FMoonItem = CellTemplate<TCalendarMoon>(FindLayer(QStringLiteral("Moon")));
}

void TDaysGrid::DateRange(TDateTime& AStart, TDateTime& AEnd) const {
    AStart = StartOfTheMonth(FDate);
    AEnd = IncMonth(AStart, 1);
    if (FFortnight == 1) {
        AEnd = AStart + 15;
    } else if (FFortnight == 2) {
        AStart += 15;
    }
}

TDateTime TDaysGrid::CellDate(int ADataIndex) const {
    TDateTime start, end;
    DateRange(start, end);
    const int startOfWeek = FCalendar != nullptr ? FCalendar->StartOfWeek() : 1;
    return start + ADataIndex + WeekOffset(startOfWeek, start);
}

void TDaysGrid::RenderToBitmap(TIEBitmap& ABitmap) {
    if (!ComputeSpans()) {
        return;
    }
    if (FDayItem != nullptr) {
        FDayItem->SetShowDayNames(FShowDayNames);
    }
    RenderBackground(ABitmap);
    TDateTime start, end;
    DateRange(start, end);
    int moonIndex = 0;
    for (int row = 0; row < FNumberOfRows; ++row) {
        for (int col = 0; col < FNumberOfCols; ++col) {
            const int d = DataIndex(col, row);
            if (d < 0) {
                continue;
            }
            const TDateTime D = CellDate(d);
            const TRect cell = CellRect(col, row);
            if (FDayItem != nullptr) {
                FDayItem->SetWeekEndColor(FWeekEndColor);
                FDayItem->SetDualDayItem(0);
                FDayItem->SetDualDayStyle(FDualDayStyle);
                FDayItem->SetDate(D);
                TRect area = cell;
                FDayItem->Realign(area);
            }
            if (D < start || D >= end) {
                if (FShowMoonDays && FMoons != nullptr && moonIndex < FMoons->Count() &&
                    FMoonItem != nullptr) {
                    FMoonItem->SetMoon(FMoons->Get(moonIndex++));
                    TRect area = cell;
                    FMoonItem->Realign(area);
                    FMoonItem->RenderToBitmap(ABitmap);
                } else if (FDayItem != nullptr) {
                    if (!FShowOtherMonthDays) {
                        FDayItem->SetDate(0);
                    }
                    FDayItem->RenderToBitmap(ABitmap);
                }
            } else if (FDayItem != nullptr) {
                if (IsLastDataLine(col, row) && D + 7 < end) {
                    FDayItem->SetDualDayItem(1);
                    FDayItem->RenderToBitmap(ABitmap);
                    FDayItem->SetDate(D + 7);
                    FDayItem->SetDualDayItem(2);
                    FDayItem->RenderToBitmap(ABitmap);
                } else {
                    FDayItem->RenderToBitmap(ABitmap);
                }
            }
        }
    }
    DrawLines(ABitmap, false);
}

// =========================================================================================================
// Weekday header, week numbers, day line, months grid

TDayName::TDayName(TCalendarCustomLayer* AOwner) : TCalendarGrid(AOwner) {
    TDayName::Clear();
}

void TDayName::Clear() {
    TCalendarGrid::Clear();
    FFont.Color = 0xFFFFFFFF;
    FFont.SetSize(12);
    FFont.Bold = true;
    FWeekEndColor = 0xFFFFFFFF;
    FAlign = TAlign::Top;
    FCaption = QStringLiteral("dddd");
    FLineColor = 0xFF000000;
    FLineWidth = 1;
    FHorzSpace = 0;
    FVertSpace = 0;
    FNumberOfCols = 7;
    FNumberOfRows = 1;
}

void TDayName::Read(const pugi::xml_node& ANode) {
    TCalendarGrid::Read(ANode);
    if (!ANode) {
        return;
    }
    FWeekEndColor = FFont.Color;
    ReadColor(ANode, "WeekEndColor", FWeekEndColor);
}

void TDayName::RenderToBitmap(TIEBitmap& ABitmap) {
    // A grid without columns or rows draws nothing.
    if (!ComputeSpans()) {
        return;
    }
    RenderBackground(ABitmap);
    UpperCaseNames();
    const TDateTime first = StartOfTheMonth(FDate);
    const int k = WeekOffset(FCalendar != nullptr ? FCalendar->StartOfWeek() : 1, first);
    const TAlphaColor color = FFont.Color;
    PaintItem(ABitmap, false, [&](TIEBitmap& ATarget, TPoint AOrigin, const TRect* AFrame) {
        for (int row = 0; row < FNumberOfRows; ++row) {
            for (int col = 0; col < FNumberOfCols; ++col) {
                const int d = DataIndex(col, row);
                if (d < 0) {
                    continue;
                }
                const TDateTime date = first + d + k;
                if (FCalendar != nullptr && FCalendar->IsWeekEnd(date)) {
                    FFont.Color = FWeekEndColor;
                }
                const TRect cell = CellRect(col, row);
                RenderCaption(ATarget, cell.Left + AOrigin.X, cell.Top + AOrigin.Y, cell.Width(), cell.Height(),
                              FormatDateTime(FDrawCaption, date, FDrawSettings), AFrame);
                FFont.Color = color;
            }
        }
    });
    DrawLines(ABitmap, false);
}

TWeekNumber::TWeekNumber(TCalendarCustomLayer* AOwner) : TCalendarGrid(AOwner) {
    TWeekNumber::Clear();
}

void TWeekNumber::Clear() {
    TCalendarGrid::Clear();
    FWidth = 100;
    FAlign = TAlign::Left;
    FFont.Color = 0xFFFFFFFF;
    FFont.SetSize(14);
    FFont.Bold = true;
    FLineColor = 0;
    FLineWidth = 0;
    FHorzSpace = 0;
    FVertSpace = 0;
    FNumberOfCols = 1;
    FNumberOfRows = 7;
}

std::vector<std::vector<int>> TWeekNumber::RowWeeks() const {
    std::vector<std::vector<int>> rows;
    const TDateTime first = StartOfTheMonth(FDate);
    const TDateTime end = IncMonth(first, 1);
    // ISO weeks start on Monday, whatever the calendar's first weekday.
    TDateTime w = first - (DayOfWeek(first) + 5) % 7;
    for (int i = 0; i < 5 && w < end; ++i, w += 7) {
        if (i < 4 || w + 7 >= end) {
            rows.push_back({WeekOfTheYear(w)});
        } else {
            rows.push_back({WeekOfTheYear(w), WeekOfTheYear(w + 7)});
        }
    }
    return rows;
}

void TWeekNumber::RenderToBitmap(TIEBitmap& ABitmap) {
    RenderBackground(ABitmap);
    AllocateBitmap();
    const int space = FHeight - 4 * FVertSpace;
    const int h = space / 5;
    const std::vector<std::vector<int>> rows = RowWeeks();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const int y = MulDiv(i, space, 5) + i * FVertSpace;
        if (rows[i].size() == 1) {
            RenderCaption(*FBitmap, 0, y, FWidth, h, QString::number(rows[i][0]));
            continue;
        }
        const int height = FFont.Height;
        const int half = h / 2;
        FFont.Height = std::min(height, half);
        RenderCaption(*FBitmap, 0, y, FWidth, half, QString::number(rows[i][0]));
        RenderCaption(*FBitmap, 0, y + half, FWidth, h - half, QString::number(rows[i][1]));
        FFont.Height = height;
    }
    DrawToTarget(ABitmap);
    FreeBitmap();
}

TDaysLine::TDaysLine(TCalendarCustomLayer* AOwner) : TCalendarLayer(AOwner) {
    TDaysLine::Clear();
}

void TDaysLine::Clear() {
    TCalendarLayer::Clear();
    FCaption = QStringLiteral("d");
}

std::vector<std::pair<int, int>> TDaysLine::CellSpans() const {
    std::vector<std::pair<int, int>> spans;
    const int n = DaysInAMonth(YearOf(FDate), MonthOf(FDate));
    const int L = FClientRect.Left, W = FClientRect.Width();
    for (int i = 0; i < n; ++i) {
        spans.emplace_back(L + static_cast<int>(std::ceil(static_cast<double>(W) * i / n)),
                           L + static_cast<int>(std::floor(static_cast<double>(W) * (i + 1) / n)));
    }
    return spans;
}

void TDaysLine::RenderToBitmap(TIEBitmap& ABitmap) {
    RenderBackground(ABitmap);
    AllocateBitmap();
    const auto spans = CellSpans();
    for (int i = 0; i < static_cast<int>(spans.size()); ++i) {
        RenderCaption(*FBitmap, spans[i].first, FClientRect.Top, spans[i].second - spans[i].first,
                      FClientRect.Height(), FormatDateTime(FCaption, FDate + i, FFormatSettings));
    }
    DrawToTarget(ABitmap);
    FreeBitmap();
}

TMonthsGrid::TMonthsGrid(TCalendarCustomLayer* AOwner) : TCalendarGrid(AOwner) {
    TMonthsGrid::Clear();
}

void TMonthsGrid::Clear() {
    TCalendarGrid::Clear();
    FFont.Color = 0xFFFFFFFF;
    FFont.SetSize(12);
    FFont.Bold = true;
    FAlign = TAlign::Top;
    FCaption = QStringLiteral("dddd");
    FLineColor = 0xFF000000;
    FLineWidth = 1;
    FHorzSpace = 0;
    FVertSpace = 0;
    FNumberOfCols = 12;
    FNumberOfRows = 1;
    FStyle = 1;
}

void TMonthsGrid::RenderToBitmap(TIEBitmap& ABitmap) {
    // A grid without columns or rows draws nothing.
    if (!ComputeSpans()) {
        return;
    }
    RenderBackground(ABitmap);
    AllocateBitmap();
    const TCalendarFont font = FFont;
    const TDateTime january = EncodeDate(YearOf(FDate), 1, 1);
    for (int row = 0; row < FNumberOfRows; ++row) {
        for (int col = 0; col < FNumberOfCols; ++col) {
            const int d = DataIndex(col, row);
            if (d < 0) {
                continue;
            }
            const TDateTime month = IncMonth(january, d);
            const TRect cell = CellRect(col, row);
            if (month == FDate && (FStyle == 1 || FStyle == 2)) {
                FFont.Color = 0xFFFFFFFF;
                if (FStyle == 2) {
                    FFont.Height = cell.Height();
                }
            }
            RenderCaption(*FBitmap, cell.Left, cell.Top, cell.Width(), cell.Height(),
                          QString::number(MonthOf(month)));
            FFont = font;
        }
    }
    DrawLines(*FBitmap, true);
    DrawToTarget(ABitmap);
    FreeBitmap();
}

// =========================================================================================================
// Calendar

TCalendar::TCalendar(TCalendarCustomLayer* AOwner) : TCalendarLayer(AOwner) {
    FCalendar = this;
    FFormatSettings = FormatSettingsOfLanguage(0);
    SeasonNames = {QStringLiteral("Invierno"), QStringLiteral("Primavera"), QStringLiteral("Verano"),
                   QString::fromUtf8("Oto\u00F1o")};
    FDate = StartOfTheMonth(Date());
    TCalendar::Clear();
}

TCalendar::~TCalendar() = default;

void TCalendar::Clear() {
    TCalendarLayer::Clear();
    FWidth = 1000;
    FHeight = 1000;
    FAlign = TAlign::Bottom;
    FFont.Orientation = 0;
    FFont.Bold = FFont.Italic = FFont.Underline = FFont.StrikeOut = false;
    FFont.PixelsPerInch = LOGPIXELSY;
    FFont.SetSize(12);
    FID = 0;
    FTheme = 0;
    FMoonDay = 0;
    FFortnight = 0;
    FStartOfWeek = 1;
    FWeekEndColor = 0xFFFF0000;
    FWeekEndDays = 2;
    FShowOtherMonthDays = false;
    FShowMoonDays = false;
    FShowDayNames = true;
}

void TCalendar::Read(const pugi::xml_node& ANode) {
    TCalendarLayer::Read(ANode);
    if (!ANode) {
        return;
    }
    FID = 0;
    FTheme = 0;
    ReadInteger(ANode, "ID", FID);
    ReadInteger(ANode, "Theme", FTheme);
    ReadInteger(ANode, "Fortnight", FFortnight);
    ReadInteger(ANode, "StartOfWeek", FStartOfWeek);
    ReadColor(ANode, "WeekEndColor", FWeekEndColor);
    ReadBoolean(ANode, "ShowOtherMonthDays", FShowOtherMonthDays);
    ReadBoolean(ANode, "ShowMoonDays", FShowMoonDays);
    ReadBoolean(ANode, "ShowDayNames", FShowDayNames);
    ReadInteger(ANode, "MoonDay", FMoonDay);
    if (const pugi::xml_node settings = FindChildNoCase(ANode, "FormatSettings")) {
        ReadFormatSettings(settings, LanguageID, FFormatSettings, MoonPhaseNames, SeasonNames);
    }
}

void TCalendar::ReadFormatSettings(const pugi::xml_node& ANode, int ALanguageID, TFormatSettings& ASettings,
                                   std::array<QString, 4>& AMoonPhaseNames,
                                   std::array<QString, 4>& ASeasonNames) {
    auto take = [&](const char* AKind, QString* ANames, int ACount) {
        for (pugi::xml_node child = ANode.child(AKind); child; child = child.next_sibling(AKind)) {
            const std::optional<int> id =
                ParseCalendarInteger(QString::fromUtf8(child.attribute("LanguageID").value()));
            if (ALanguageID != 0 && (!id || *id != ALanguageID)) {
                continue;
            }
            TStringList entries;
            entries.SetStrictDelimiter(true);
            entries.SetCommaText(QString::fromUtf8(child.attribute("Value").value()));
            for (int i = 0; i < ACount; ++i) {
                ANames[i] = i < entries.Count() ? entries[i] : QStringLiteral("?");
            }
            return;
        }
    };
    take("LongMonthNames", ASettings.LongMonthNames.data(), 12);
    take("ShortMonthNames", ASettings.ShortMonthNames.data(), 12);
    take("LongDayNames", ASettings.LongDayNames.data(), 7);
    take("ShortDayNames", ASettings.ShortDayNames.data(), 7);
    take("MoonPhaseNames", AMoonPhaseNames.data(), 4);
    take("SeasonNames", ASeasonNames.data(), 4);
}

void TCalendar::SetFormatSettings(const TFormatSettings& AValue) {
    FFormatSettings = AValue;
    if (FLayers) {
        for (const auto& layer : *FLayers) {
            if (auto* text = dynamic_cast<TCalendarLayer*>(layer.get())) {
                text->SetFormatSettings(AValue);
            }
        }
    }
}

bool TCalendar::IsWeekEnd(TDateTime ADate) const {
    return (FWeekEndDays & (1u << DayOfWeek(ADate))) != 0;
}

void TCalendar::Load(const QByteArray& AData) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(AData.constData(), AData.size());
    if (!result) {
        throw Exception(
            QStringLiteral("XML: %1 at %2").arg(QString::fromUtf8(result.description())).arg(result.offset));
    }
    Read(doc.document_element());
}

void TCalendar::UpdateMoons() {
    FMoons.Clear();
    const TDateTime start = FDate;
    const TDateTime end = IncMonth(start, 1);
    std::array<double, 5> phases = PhaseHunt(DateTimeToJulianDate(start) + 0.5);
    for (;;) {
        for (int i = 0; i < 4; ++i) {
            const TDateTime date = JulianDateToDateTime(phases[i]);
            if (date < start) {
                continue;
            }
            if (date >= end) {
                return;
            }
            FMoons.Add(i, date)->SetName(MoonPhaseNames[i]);
        }
        phases = PhaseHunt(phases[4] + 1);
    }
}

void TCalendar::RenderToBitmap(TIEBitmap& ABitmap) {
    RenderBackground(ABitmap);
    if (!FLayers) {
        return;
    }
    int moonIndex = FMoonDay;
    UpdateMoons();
    auto* days = dynamic_cast<TDaysGrid*>(FindLayer(QStringLiteral("Days")));
    for (const auto& layer : *FLayers) {
        if (auto* text = dynamic_cast<TCalendarLayer*>(layer.get())) {
            text->SetDate(FDate);
            text->SetFormatSettings(FFormatSettings);
        }
        if (auto* header = dynamic_cast<TDayName*>(layer.get())) {
            if (header->VertSpace() == 0 && days != nullptr && days->VertSpace() != 0) {
                header->SetVertSpace(days->VertSpace());
            }
        } else if (auto* weeks = dynamic_cast<TWeekNumber*>(layer.get())) {
            if (weeks->HorzSpace() == 0 && days != nullptr) {
                weeks->SetHorzSpace(days->HorzSpace());
            }
        } else if (auto* grid = dynamic_cast<TDaysGrid*>(layer.get())) {
            grid->SetFortnight(FFortnight);
            grid->SetWeekEndColor(FWeekEndColor);
            grid->SetShowOtherMonthDays(FShowOtherMonthDays);
            grid->SetShowMoonDays(FShowMoonDays);
            grid->SetShowDayNames(FShowDayNames);
            grid->SetMoons(&FMoons);
        } else if (auto* moon = dynamic_cast<TCalendarMoon*>(layer.get())) {
            if (moonIndex < 0 || moonIndex >= FMoons.Count()) {
                continue;
            }
            moon->SetMoon(FMoons.Get(moonIndex++));
        } else if (auto* moons = dynamic_cast<TMoonsGrid*>(layer.get())) {
            moons->SetMoonDay(FMoonDay);
        }
        if (layer->Visible()) {
            layer->RenderToBitmap(ABitmap);
        }
    }
}

TCalendar* TCalendarList::Get(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) {
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    }
    return FItems[AIndex].get();
}

TCalendar* TCalendarList::Locate(int AID) const {
    for (const auto& c : FItems) {
        if (c->ID() == AID) {
            return c.get();
        }
    }
    return nullptr;
}

TCalendar* TCalendarList::Locate(int AID, int ATheme) const {
    for (const auto& c : FItems) {
        if (c->ID() == AID && c->Theme() == ATheme) {
            return c.get();
        }
    }
    return nullptr;
}

// =========================================================================================================
// Renderer

TCalendarRender::TCalendarRender() {
    FLanguageID = UserLanguage;
    FSeasonNames = {QStringLiteral("Invierno"), QStringLiteral("Primavera"), QStringLiteral("Verano"),
                    QString::fromUtf8("Oto\u00F1o")};
    FFormatSettings = FormatSettingsOfLanguage(FLanguageID);
    FResourceFolder =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/brevane"));
    Reset();
}

TCalendarRender::~TCalendarRender() = default;

void TCalendarRender::Reset() {
    FWidth = 100;
    FHeight = 100;
    FDate = StartOfTheMonth(Date());
    FCalendar = nullptr;
    FCalendars.Clear();
}

void TCalendarRender::SetID(int AValue) {
    if (AValue != FID) {
        FCalendar = nullptr;
    }
    FID = AValue;
}

void TCalendarRender::SetTheme(int AValue) {
    if (AValue != FTheme) {
        FCalendar = nullptr;
    }
    FTheme = AValue;
}

int TCalendarRender::Width() {
    Calendar();
    return FWidth;
}

int TCalendarRender::Height() {
    Calendar();
    return FHeight;
}

void TCalendarRender::SetLanguageID(int AValue) {
    FLanguageID = AValue;
    FFormatSettings = FormatSettingsOfLanguage(AValue);
}

void TCalendarRender::SetDayNames(THolidayData AValue) {
    FDayNames = std::move(AValue);
    for (int i = 0; i < FCalendars.Count(); ++i) {
        FCalendars.Get(i)->DayNames = FDayNames;
    }
}

void TCalendarRender::SetResources(TStringResources* AValue) {
    FResources = AValue;
    for (int i = 0; i < FCalendars.Count(); ++i) {
        FCalendars.Get(i)->Resources = FResources;
    }
}

TCalendar* TCalendarRender::Calendar() {
    if (FCalendar == nullptr) {
        FCalendar = FCalendars.Locate(FID, FTheme);
        if (FCalendar == nullptr) {
            FCalendar = FCalendars.Locate(FID, 0);
        }
        if (FCalendar == nullptr) {
            FCalendar = FCalendars.Get(0);
        }
    }
    return FCalendar;
}

void TCalendarRender::LoadFromFile(const QString& AFileName) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_file(QFile::encodeName(AFileName).constData());
    if (!result) {
        throw Exception(QStringLiteral("XML %1: %2 at %3")
                            .arg(AFileName, QString::fromUtf8(result.description()))
                            .arg(result.offset));
    }
    FTemplateFolder = QFileInfo(AFileName).absolutePath();
    Read(doc.document_element().child("Calendars"));
}

void TCalendarRender::Read(const pugi::xml_node& ANode) {
    Reset();
    if (!ANode) {
        return;
    }
    if (const pugi::xml_node settings = FindChildNoCase(ANode, "FormatSettings")) {
        TCalendar::ReadFormatSettings(settings, FLanguageID, FFormatSettings, FMoonPhaseNames, FSeasonNames);
    }
    SplitCalendarThemes(ANode);
    ConvertLegacyBackgrounds(ANode);
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
        if (!IsElement(child) || strcasecmp(child.name(), "Calendar") != 0) {
            continue;
        }
        auto calendar = std::make_unique<TCalendar>();
        calendar->LanguageID = FLanguageID;
        calendar->MoonPhaseNames = FMoonPhaseNames;
        calendar->SeasonNames = FSeasonNames;
        calendar->LOGPIXELSX = FLOGPIXELSX;
        calendar->LOGPIXELSY = FLOGPIXELSY;
        calendar->DayNames = FDayNames;
        calendar->Resources = FResources;
        calendar->TemplateFolder = FTemplateFolder;
        calendar->ResourceFolder = FResourceFolder;
        calendar->SetFormatSettings(FFormatSettings);
        calendar->Read(child);
        FCalendars.Add(std::move(calendar));
    }
}

void TCalendarRender::Paint() {
    FBitmap.reset();
    TCalendar* calendar = Calendar();
    if (FWidth <= 0 || FHeight <= 0) {
        return;
    }
    TRect area(0, 0, FWidth, FHeight);
    calendar->Realign(area);
    FBitmap = std::make_unique<TIEBitmap>();
    cb::NewTransparent(*FBitmap, FWidth, FHeight);
    calendar->SetDate(StartOfTheMonth(FDate));
    calendar->SetMoonDay(FMoonDay);
    calendar->SetFortnight(FFortnight);
    calendar->SetShowMoonDays(calendar->ShowMoonDays() && FShowMoonDays);
    calendar->SetShowDayNames(FShowDayNames);
    calendar->DayNames = FDayNames;
    calendar->Resources = FResources;
    calendar->RenderToBitmap(*FBitmap);
    cb::RemoveAlphaIfOpaque(*FBitmap);
}

QString TCalendarRender::MoonsFileName() const {
    return ResolveCalendarFile(QStringLiteral("Resources\\Moons.png"), FTemplateFolder, FResourceFolder);
}

void TCalendarRender::PaintWeekCalendar(int APageNumber) {
    FWidth = 1807;
    FHeight = 2550;
    if (FBitmap == nullptr) {
        FBitmap = std::make_unique<TIEBitmap>();
    }
    cb::NewOpaque(*FBitmap, FWidth, FHeight, 0xFFFFFFFF);
    // A renderer without designs paints an empty page.
    if (FCalendars.Count() == 0) {
        return;
    }
    TCalendar* calendar = Calendar();
    calendar->SetDate(FDate);
    calendar->SetShowMoonDays(calendar->ShowMoonDays() && FShowMoonDays);
    calendar->SetShowDayNames(FShowDayNames);
    calendar->DayNames = FDayNames;
    calendar->Resources = FResources;
    calendar->UpdateMoons();
    calendar->UpperCaseNames();
    const TFormatSettings settings = calendar->FormatSettings();
    auto hx = [this](int ATenths) { return MulDiv(ATenths, FLOGPIXELSX, 254); };
    auto vy = [this](int ATenths) { return MulDiv(ATenths, FLOGPIXELSY, 254); };
    const int x0 = APageNumber % 2 != 0 ? hx(80) : hx(30) + hx(60);

    // The page has no alpha channel: the painter draws on its pixels in place.
    QImage view = FBitmap->ToQImage();
    QPainter painter(&view);
    painter.setRenderHint(QPainter::TextAntialiasing);
    TCalendarFont font;
    font.Name = QStringLiteral("Times New Roman");
    font.PixelsPerInch = FLOGPIXELSY;
    auto textOut = [&](int x, int y, int ASize, TAlphaColor AColor, const QString& AText) {
        font.SetSize(ASize);
        const QFont qfont = font.ToQFont();
        painter.setFont(qfont);
        painter.setPen(QColor::fromRgb(AColor | 0xFF000000u));
        painter.drawText(x, y + QFontMetrics(qfont).ascent(), AText);
    };
    textOut(x0, vy(30) + vy(60), 27, 0xFF000000,
            FormatDateTime(QStringLiteral("mmmm yyyy"), FDate, settings).toUpper());
    const THolidayTable* holidays = FDayNames.get();
    for (int i = 0; i < 7; ++i) {
        const TDateTime day = FDate + i;
        const int t = DayTypeOf(holidays, day);
        const int yi = vy(30) + vy(i * 270 + 190);
        painter.setPen(QPen(QColor::fromRgb(0xFF666666), 3, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(x0, yi, x0 + hx(1360), yi);
        if (FShowMoonDays) {
            if (const TMoon* moon = calendar->Moons().Locate(day)) {
                if (FMoonsBitmap == nullptr) {
                    FMoonsBitmap = LoadBitmapFile(MoonsFileName());
                }
                const int sw = FMoonsBitmap->Width();
                painter.end();
                FMoonsBitmap->RenderToTIEBitmap(
                    *FBitmap, x0, yi + vy(2), hx(60), vy(60), MulDiv(sw, moon->Phase(), 4), 0, sw / 4,
                    FMoonsBitmap->Height(), true, false, 255, rfLanczos3, ielNormal);
                painter.begin(&view);
                painter.setRenderHint(QPainter::TextAntialiasing);
            }
        }
        const TAlphaColor color =
            calendar->IsWeekEnd(day) || (t >= 1 && t <= 3) ? calendar->WeekEndColor() : 0xFF666666;
        textOut(x0 + hx(60), yi + vy(2), 20, color, FormatDateTime(QStringLiteral("d"), day, settings));
        textOut(x0 + hx(150), yi + vy(2), 13, color, FormatDateTime(QStringLiteral("dddd"), day, settings));
        if (FShowDayNames || t != 0) {
            painter.end();
            TCalendarDayGap names(calendar);
            names.SetParent(calendar);
            names.SetAlign(TAlign::None);
            names.Font().Name = font.Name;
            names.Font().Color = color;
            names.Font().SetSize(8);
            names.SetAlignment(TAlignment::taTopLeft);
            names.SetAlignmentMargins(TRect());
            const int left = x0 + hx(150) - calendar->Left(), top = yi + vy(2) + vy(50) - calendar->Top();
            names.SetBoundsRect(TRect(left, top, left + hx(1210), top + vy(270)));
            TRect unused;
            names.Realign(unused);
            names.SetDate(day);
            names.SetCaption(names.HolidayText());
            names.RenderToBitmap(*FBitmap);
            painter.begin(&view);
            painter.setRenderHint(QPainter::TextAntialiasing);
        }
    }
    painter.end();
    cb::RemoveAlphaIfOpaque(*FBitmap);
}

}  // namespace brv
