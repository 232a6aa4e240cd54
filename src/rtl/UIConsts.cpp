/*
 * Converts between colour text and 32-bit alpha colours, with alpha in the top byte, then red,
 * green and blue. Reading sorts the text by prefix: hex forms are checked, parsed and perhaps
 * byte-swapped, while anything else is looked up as a name in a hash built from the colour list.
 * Writing scans that list itself, since its order decides between names sharing a value, and falls
 * back to hex. Text produced by writing reads back as the same colour.
 */
#include "rtl/UIConsts.h"
#include "rtl/AlphaColorText.h"

#include <QHash>

#include <cctype>
#include <utility>

#include "rtl/Exceptions.h"

namespace brv {

namespace {

// True only for a non-empty run of ASCII hex digits. A character from 128 up is replaced by 'g',
// which is no hex digit: std::isxdigit accepts only unsigned char values, and a plain cast would
// cut U+0141 down to 0x41, an 'A'.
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

// Never returns, so a caller may use its lookup result after the failure branch.
[[noreturn]] void RaiseNotInteger(const QString& AText) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(AText));
}

// The named colours of the platform's alpha colour table, without their "cla" prefix, as their names are
// written; where two names give one colour, the first is the one written.
const std::pair<const char*, TAlphaColor> kColors[] = {
    {"Aliceblue", 0xFFF0F8FF},
    {"Antiquewhite", 0xFFFAEBD7},
    {"Aqua", 0xFF00FFFF},
    {"Aquamarine", 0xFF7FFFD4},
    {"Azure", 0xFFF0FFFF},
    {"Beige", 0xFFF5F5DC},
    {"Bisque", 0xFFFFE4C4},
    {"Black", 0xFF000000},
    {"Blanchedalmond", 0xFFFFEBCD},
    {"Blue", 0xFF0000FF},
    {"Blueviolet", 0xFF8A2BE2},
    {"Brown", 0xFFA52A2A},
    {"Burlywood", 0xFFDEB887},
    {"Cadetblue", 0xFF5F9EA0},
    {"Chartreuse", 0xFF7FFF00},
    {"Chocolate", 0xFFD2691E},
    {"Coral", 0xFFFF7F50},
    {"Cornflowerblue", 0xFF6495ED},
    {"Cornsilk", 0xFFFFF8DC},
    {"Crimson", 0xFFDC143C},
    {"Cyan", 0xFF00FFFF},
    {"Darkblue", 0xFF00008B},
    {"Darkcyan", 0xFF008B8B},
    {"Darkgoldenrod", 0xFFB8860B},
    {"Darkgray", 0xFFA9A9A9},
    {"Darkgreen", 0xFF006400},
    {"Darkgrey", 0xFFA9A9A9},
    {"Darkkhaki", 0xFFBDB76B},
    {"Darkmagenta", 0xFF8B008B},
    {"Darkolivegreen", 0xFF556B2F},
    {"Darkorange", 0xFFFF8C00},
    {"Darkorchid", 0xFF9932CC},
    {"Darkred", 0xFF8B0000},
    {"Darksalmon", 0xFFE9967A},
    {"Darkseagreen", 0xFF8FBC8F},
    {"Darkslateblue", 0xFF483D8B},
    {"Darkslategray", 0xFF2F4F4F},
    {"Darkslategrey", 0xFF2F4F4F},
    {"Darkturquoise", 0xFF00CED1},
    {"Darkviolet", 0xFF9400D3},
    {"Deeppink", 0xFFFF1493},
    {"Deepskyblue", 0xFF00BFFF},
    {"Dimgray", 0xFF696969},
    {"Dimgrey", 0xFF696969},
    {"Dodgerblue", 0xFF1E90FF},
    {"Firebrick", 0xFFB22222},
    {"Floralwhite", 0xFFFFFAF0},
    {"Forestgreen", 0xFF228B22},
    {"Fuchsia", 0xFFFF00FF},
    {"Gainsboro", 0xFFDCDCDC},
    {"Ghostwhite", 0xFFF8F8FF},
    {"Gold", 0xFFFFD700},
    {"Goldenrod", 0xFFDAA520},
    {"Gray", 0xFF808080},
    {"Green", 0xFF008000},
    {"Greenyellow", 0xFFADFF2F},
    {"Grey", 0xFF808080},
    {"Honeydew", 0xFFF0FFF0},
    {"Hotpink", 0xFFFF69B4},
    {"Indianred", 0xFFCD5C5C},
    {"Indigo", 0xFF4B0082},
    {"Ivory", 0xFFFFFFF0},
    {"Khaki", 0xFFF0E68C},
    {"Lavender", 0xFFE6E6FA},
    {"Lavenderblush", 0xFFFFF0F5},
    {"Lawngreen", 0xFF7CFC00},
    {"Lemonchiffon", 0xFFFFFACD},
    {"Lightblue", 0xFFADD8E6},
    {"Lightcoral", 0xFFF08080},
    {"Lightcyan", 0xFFE0FFFF},
    {"Lightgoldenrodyellow", 0xFFFAFAD2},
    {"Lightgray", 0xFFD3D3D3},
    {"Lightgreen", 0xFF90EE90},
    {"Lightgrey", 0xFFD3D3D3},
    {"Lightpink", 0xFFFFB6C1},
    {"Lightsalmon", 0xFFFFA07A},
    {"Lightseagreen", 0xFF20B2AA},
    {"Lightskyblue", 0xFF87CEFA},
    {"Lightslategray", 0xFF778899},
    {"Lightslategrey", 0xFF778899},
    {"Lightsteelblue", 0xFFB0C4DE},
    {"Lightyellow", 0xFFFFFFE0},
    {"Lime", 0xFF00FF00},
    {"Limegreen", 0xFF32CD32},
    {"Linen", 0xFFFAF0E6},
    {"Magenta", 0xFFFF00FF},
    {"Maroon", 0xFF800000},
    {"Mediumaquamarine", 0xFF66CDAA},
    {"Mediumblue", 0xFF0000CD},
    {"Mediumorchid", 0xFFBA55D3},
    {"Mediumpurple", 0xFF9370DB},
    {"Mediumseagreen", 0xFF3CB371},
    {"Mediumslateblue", 0xFF7B68EE},
    {"Mediumspringgreen", 0xFF00FA9A},
    {"Mediumturquoise", 0xFF48D1CC},
    {"Mediumvioletred", 0xFFC71585},
    {"Midnightblue", 0xFF191970},
    {"Mintcream", 0xFFF5FFFA},
    {"Mistyrose", 0xFFFFE4E1},
    {"Moccasin", 0xFFFFE4B5},
    {"Navajowhite", 0xFFFFDEAD},
    {"Navy", 0xFF000080},
    {"Oldlace", 0xFFFDF5E6},
    {"Olive", 0xFF808000},
    {"Olivedrab", 0xFF6B8E23},
    {"Orange", 0xFFFFA500},
    {"Orangered", 0xFFFF4500},
    {"Orchid", 0xFFDA70D6},
    {"Palegoldenrod", 0xFFEEE8AA},
    {"Palegreen", 0xFF98FB98},
    {"Paleturquoise", 0xFFAFEEEE},
    {"Palevioletred", 0xFFDB7093},
    {"Papayawhip", 0xFFFFEFD5},
    {"Peachpuff", 0xFFFFDAB9},
    {"Peru", 0xFFCD853F},
    {"Pink", 0xFFFFC0CB},
    {"Plum", 0xFFDDA0DD},
    {"Powderblue", 0xFFB0E0E6},
    {"Purple", 0xFF800080},
    {"Red", 0xFFFF0000},
    {"Rosybrown", 0xFFBC8F8F},
    {"Royalblue", 0xFF4169E1},
    {"Saddlebrown", 0xFF8B4513},
    {"Salmon", 0xFFFA8072},
    {"Sandybrown", 0xFFF4A460},
    {"Seagreen", 0xFF2E8B57},
    {"Seashell", 0xFFFFF5EE},
    {"Sienna", 0xFFA0522D},
    {"Silver", 0xFFC0C0C0},
    {"Skyblue", 0xFF87CEEB},
    {"Slateblue", 0xFF6A5ACD},
    {"Slategray", 0xFF708090},
    {"Slategrey", 0xFF708090},
    {"Snow", 0xFFFFFAFA},
    {"Springgreen", 0xFF00FF7F},
    {"Steelblue", 0xFF4682B4},
    {"Tan", 0xFFD2B48C},
    {"Teal", 0xFF008080},
    {"Thistle", 0xFFD8BFD8},
    {"Tomato", 0xFFFF6347},
    {"Turquoise", 0xFF40E0D0},
    {"Violet", 0xFFEE82EE},
    {"Wheat", 0xFFF5DEB3},
    {"White", 0xFFFFFFFF},
    {"Whitesmoke", 0xFFF5F5F5},
    {"Yellow", 0xFFFFFF00},
    {"Yellowgreen", 0xFF9ACD32},
    {"Null", 0x00000000},
    {"LtGray", 0xFFC0C0C0},
    {"DkGray", 0xFF808080},
    {"MoneyGreen", 0xFFC0DCC0},
    {"LegacySkyBlue", 0xFFF0CAA6},
    {"Cream", 0xFFF0FBFF},
    {"MedGray", 0xFFA0A0A0},
};

// Built once, on the first call, and shared from then on. Keys are lower case, so a lookup must
// lower its text first. Two names for one colour both stay readable, as the key is the name.
const QHash<QString, TAlphaColor>& ColorTable() {
    static const QHash<QString, TAlphaColor> table = [] {
        QHash<QString, TAlphaColor> t;
        for (const auto& [name, value] : kColors) {
            t.insert(QString::fromLatin1(name).toLower(), value);
        }
        return t;
    }();
    return table;
}

// Exchanges the lowest and the third byte and leaves alpha and green in place: 0xFF112233 becomes
// 0xFF332211. Applying it twice gives the first value back.
TAlphaColor SwapRedBlue(TAlphaColor AValue) {
    return (AValue & 0xFF00FF00u) | ((AValue & 0xFF) << 16) | ((AValue >> 16) & 0xFF);
}

}  // namespace

// Accepts hex after '#', '$' or "0x", or a colour name in any case; raises EConvertError for
// anything else. Digits after '#' are read as red, green, blue, those after '$' or "0x" as blue,
// green, red: "#0000FF" gives 0xFF0000FF (blue), "$0000FF" gives 0xFFFF0000 (red). A bare decimal
// such as "255" is taken as a name and fails.
TAlphaColor ReadAlphaColor(const QString& AText) {
    QString value = AText;
    bool swap = false;
    bool hex = false;
    if (value.startsWith(QLatin1Char('#'))) {
        // All hex forms are brought to one leading '$', so the digits start at index 1 below; the
        // error text therefore shows '$' whatever prefix was given.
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
        // Checked before toUInt, whose failure flag is not requested and which would also take a
        // sign or spaces. Eight digits at most also keep the value within 32 bits.
        if ((digits.size() != 6 && digits.size() != 8) || !IsHexDigits(digits)) {
            throw EConvertError(QStringLiteral("Invalid format at ReadAlphaColor() Value=") + value);
        }
        TAlphaColor c = digits.toUInt(nullptr, 16);
        // Six digits carry no alpha, so the colour is made opaque; with eight, the first two are
        // the alpha, and "#80FF0000" stays 0x80FF0000.
        if (digits.size() == 6) {
            c |= 0xFF000000u;
        }
        return swap ? SwapRedBlue(c) : c;
    }
    QString name = value;
    // Brings "Red", "clRed" and "claRed" all to "claRed", so that cutting three characters leaves
    // the table's key. Empty text becomes "cla", gives an empty key and ends in the error.
    if (!name.startsWith(QLatin1String("cl"), Qt::CaseInsensitive)) {
        name = QStringLiteral("cla") + name;
    } else if (!name.startsWith(QLatin1String("cla"), Qt::CaseInsensitive)) {
        name.insert(2, QLatin1Char('a'));
    }
    const QString key = name.mid(3).toLower();
    // Not in the table, so it can be read but is never written: 0 is written as "Null".
    if (key == QLatin1String("none")) {
        return 0;
    }
    const auto it = ColorTable().constFind(key);
    if (it == ColorTable().constEnd()) {
        RaiseNotInteger(name);
    }
    return *it;
}

// The first entry with the value wins, so 0xFF00FFFF is written "Aqua" and not "Cyan". Moving
// entries in the list can change the text written.
QString AlphaColorToText(TAlphaColor AColor) {
    for (const auto& [name, value] : kColors) {
        if (value == AColor) {
            return QString::fromLatin1(name);
        }
    }
    // Eight digits, zero-padded, keep the alpha explicit, and '#' makes the reader take them
    // without a swap: 0x00112233 becomes "#00112233".
    return QStringLiteral("#%1").arg(AColor, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace brv
