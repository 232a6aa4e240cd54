// The legacy calendar engine: the items of a design, their reading, docking layout and drawing.
#include "calendar/CalendarRenderLegacy.h"

#include "calendar/CalendarRender.Internal.h"
#include "core/StringResources.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <strings.h>
#include <algorithm>
#include <cmath>

namespace brv {

using namespace calendarrender;

namespace {

// Lengths read from a template are kept within this many pixels either way (ten metres at 254 pixels per
// inch), so that sums of positions, sizes and margins stay far from the integer range.
constexpr int kMaxLength = 1 << 20;

// Items nest at most this deep; a deeper template is refused.
constexpr int kMaxDepth = 64;

// Fonts are kept within this many pixels (about 1.6 metres at 254 pixels per inch).
constexpr int kMaxFontHeight = 1 << 14;

// The bound is 1048576 pixels either way. A size with its two margins then stays within 3145728,
// so the plain int sums in ReAlign() keep far from overflow even when nested items add up their
// positions.
int ClampLength(int AValue) {
    return std::clamp(AValue, -kMaxLength, kMaxLength);
}

// The clamp runs on whatever AValue holds after the read, so a default or an inherited value that
// the template leaves alone is limited too.
void ReadLength(const pugi::xml_node& ANode, const char* AName, int& AValue) {
    ReadInteger(ANode, AName, AValue);
    AValue = ClampLength(AValue);
}

void ReadLengths(const pugi::xml_node& ANode, const char* AName, TRect& AValue) {
    ReadRect(ANode, AName, AValue);
    AValue = TRect(ClampLength(AValue.Left), ClampLength(AValue.Top), ClampLength(AValue.Right),
                   ClampLength(AValue.Bottom));
}

// An enumeration property matched with exact letter case; a name outside the list gives AUnknown.
template <typename E, size_t N>
void ReadLegacyEnum(const pugi::xml_node& ANode, const char* AName, const std::array<const char*, N>& ANames,
                    E& AValue, E AUnknown) {
    // A property that is not there leaves AValue as it was, so the default or inherited value
    // survives. A property that is there but matches no name gives AUnknown, which the drawing and
    // docking code treats as a style or alignment of its own.
    QString t;
    if (Prop(ANode, AName, t) && !ReadEnum(ANode, AName, ANames, AValue)) {
        AValue = AUnknown;
    }
}

// Sets the alpha byte to 255 and keeps the colour: 0x80112233 becomes 0xFF112233.
QColor Opaque(TAlphaColor AColor) {
    return QColor::fromRgb(static_cast<QRgb>(AColor | 0xFF000000u));
}

// The right and bottom of a TRect lie just outside the area. Passing a size avoids QRect's corner
// form, whose right and bottom edges belong to the rectangle.
QRect ToQRect(const TRect& R) {
    return QRect(R.Left, R.Top, R.Width(), R.Height());
}

// The item itself counts, so an item without a parent has depth 1 and a null pointer gives 0.
int Depth(const TCalendarItem* AItem) {
    int depth = 0;
    for (; AItem != nullptr; AItem = AItem->Parent()) {
        ++depth;
    }
    return depth;
}

// The text format of an alignment: a single line placed by the alignment's row and column; a value
// outside the list sits at the top left.
int TextFlags(TAlignment AAlignment) {
    const int value = static_cast<int>(AAlignment);
    // The range test has to come before the tables are indexed: Read() stores 9, one past the last
    // alignment, for a name it does not know. Inside the range the values run row by row in
    // threes, so 5 gives row 5 / 3 = 1 and column 5 % 3 = 2, the middle of the right edge.
    if (value < 0 || value > static_cast<int>(TAlignment::taBottomRight)) {
        return Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop;
    }
    static constexpr int kRows[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    static constexpr int kColumns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    return Qt::TextSingleLine | kRows[value / 3] | kColumns[value % 3];
}

}  // namespace

TLegacyTarget TLegacyTarget::Narrow(const TRect& ARect) const {
    TLegacyTarget result = *this;
    // Where the rectangles do not meet, the clip is emptied explicitly. The drawing methods test
    // for an empty clip and leave, so a cell outside the visible part costs little and paints
    // nothing.
    if (!IntersectRect(result.Clip, Clip, ARect)) {
        result.Clip = TRect();
    }
    return result;
}

// =========================================================================================================
// Border and background

void TCalendarBorder::Clear() {
    Color = 0xFF000000;
    Style = TStyle::bsNone;
    Sides = bsLeft | bsTop | bsRight | bsBottom;
    Width = 5;
}

void TCalendarBorder::Read(const pugi::xml_node& ANode) {
    // The reset comes before the node test, so an item without a Border node ends up with no
    // border. Borders are thus not inherited, unlike backgrounds, which keep what the parent gave
    // them.
    Clear();
    if (!ANode) {
        return;
    }
    ReadColor(ANode, "Color", Color);
    static constexpr std::array<const char*, 3> kStyles = {"None", "Single", "Rounded"};
    ReadLegacyEnum(ANode, "Style", kStyles, Style, TStyle::Unknown);
    ReadSides(ANode, Sides);
    ReadLength(ANode, "Width", Width);
    ReadLength(ANode, "Radius", Radius);
}

void TCalendarBorder::RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) const {
    if ((Style != TStyle::bsSingle && Style != TStyle::bsRounded) || W <= 0 || H <= 0 ||
        ATarget.Clip.IsEmpty()) {
        return;
    }
    // The line is drawn opaque: over a transparent part of the page it shows as over a filled one.
    cb::PaintOn(*ATarget.Bitmap, [&](QPainter& APainter, bool AAlpha) {
        // The same strokes serve colour and alpha. With AAlpha set the pen is white, which means
        // full coverage in the alpha plane, so the line becomes visible where the page was still
        // transparent.
        APainter.setClipRect(ToQRect(ATarget.Clip));
        APainter.setPen(QPen(AAlpha ? QColor(Qt::white) : Opaque(Color), Width, Qt::SolidLine, Qt::FlatCap,
                             Qt::MiterJoin));
        APainter.setBrush(Qt::NoBrush);
        if (Style == TStyle::bsSingle) {
            // A pen is centred on its line, so the lines move inwards by half the width to stay
            // within the box. With X = 0, W = 100 and Width = 5, half is 2 and the sides run at l
            // = 2 and r = 97. The caps are flat, so the lines run the box's full length to close
            // the corners.
            const int half = Width / 2;
            const int l = X + half, t = Y + half, r = X + W - 1 - half, b = Y + H - 1 - half;
            if ((Sides & bsTop) != 0) {
                APainter.drawLine(X, t, X + W, t);
            }
            if ((Sides & bsLeft) != 0) {
                APainter.drawLine(l, Y, l, Y + H);
            }
            if ((Sides & bsRight) != 0) {
                APainter.drawLine(r, Y, r, Y + H);
            }
            if ((Sides & bsBottom) != 0) {
                APainter.drawLine(X, b, X + W, b);
            }
            return;
        }
        // The outline covers the band along the edge that a rounded background leaves free.
        APainter.setRenderHint(QPainter::Antialiasing);
        // The path follows the middle of the stroke, so its radius is the outer one less half the
        // width. With Radius = 20 and Width = 5 the path has radius 17.5, the outer edge 20 and
        // the inner edge 15, which is the radius the background uses for its fill. A radius
        // smaller than half the width is held at zero and gives square corners.
        const double half = std::max(Width, 0) / 2.0;
        APainter.drawRoundedRect(QRectF(X + half, Y + half, W - 2 * half, H - 2 * half),
                                 std::max(0.0, Radius - half), std::max(0.0, Radius - half));
    });
}

void TCalendarBackground::Clear() {
    Color = 0xFFFFFFFF;
    Style = TStyle::bgColor;
    GradientStartColor = 0xFFFFFFFF;
    GradientEndColor = 0xFF000000;
    LineColorDark = 0xFF0000FF;
    LineColorLigth = 0xFF008000;
}

void TCalendarBackground::Read(const pugi::xml_node& ANode) {
    // There is no reset here on purpose of inheritance: TCalendarItem::Read() has already copied
    // the parent's background in. A missing node keeps that whole, and a node with a few
    // properties replaces those few.
    if (!ANode) {
        return;
    }
    ReadColor(ANode, "Color", Color);
    static constexpr std::array<const char*, 6> kStyles = {"None",      "Color",     "Bitmap",
                                                           "GradientH", "GradientV", "LineColor"};
    ReadLegacyEnum(ANode, "Style", kStyles, Style, TStyle::Unknown);
    ReadColor(ANode, "GradientStartColor", GradientStartColor);
    ReadColor(ANode, "GradientEndColor", GradientEndColor);
    ReadColor(ANode, "LineColorDark", LineColorDark);
    ReadColor(ANode, "LineColorLigth", LineColorLigth);
}

void TCalendarBackground::Assign(const TCalendarBackground& ASource) {
    // Border is left out of the copy. It points at the border of the item that owns this
    // background, and taking the parent's pointer would shape a child's fill by its parent's
    // border.
    Color = ASource.Color;
    Style = ASource.Style;
    GradientStartColor = ASource.GradientStartColor;
    GradientEndColor = ASource.GradientEndColor;
    LineColorDark = ASource.LineColorDark;
    LineColorLigth = ASource.LineColorLigth;
}

void TCalendarBackground::RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) const {
    // "None", "LineColor" and names outside the list have no fill: nothing is drawn.
    const bool gradient = Style == TStyle::bgGradientH || Style == TStyle::bgGradientV;
    // Bitmap passes this test together with Color and is filled with the plain Color below.
    if (Style != TStyle::bgColor && Style != TStyle::bgBitmap && !gradient) {
        return;
    }
    TRect area;
    // From here on the work is limited to area, the visible part of the item in page coordinates.
    // An item that lies wholly outside the clip ends here.
    if (W <= 0 || H <= 0 || !IntersectRect(area, TRect(X, Y, X + W, Y + H), ATarget.Clip)) {
        return;
    }
    // The gradient runs over the whole item, left to right or top to bottom; only the visible part is
    // painted.
    auto paintFill = [&](QPainter& APainter, int AOffsetX, int AOffsetY) {
        // The painter must have its origin at the top left of area, and the offsets turn page
        // positions into that system. With X = 10, W = 100 and area.Left = 30 the gradient runs
        // from -20 to 80, so clipping hides part of it without moving or squeezing the colours.
        const QRect part(0, 0, area.Width(), area.Height());
        if (!gradient) {
            APainter.fillRect(part, Opaque(Color));
            return;
        }
        const QPointF start(X - AOffsetX, Y - AOffsetY);
        const QPointF end = Style == TStyle::bgGradientH ? QPointF(X - AOffsetX + W, Y - AOffsetY)
                                                         : QPointF(X - AOffsetX, Y - AOffsetY + H);
        QLinearGradient fill(start, end);
        fill.setColorAt(0, Opaque(GradientStartColor));
        fill.setColorAt(1, Opaque(GradientEndColor));
        APainter.fillRect(part, fill);
    };
    TIEBitmap& target = *ATarget.Bitmap;
    if (Border == nullptr || Border->Style != TCalendarBorder::TStyle::bsRounded) {
        // An opaque fill: painted in place.
        if (gradient) {
            QImage view = cb::ColourView(target);
            QPainter painter(&view);
            // Moves the origin to the visible part, as paintFill expects. The other branch needs
            // no such step, since its picture is exactly as large as area.
            painter.translate(area.Left, area.Top);
            paintFill(painter, area.Left, area.Top);
        } else {
            // FillRect takes the last column and row as part of the fill, hence the right and
            // bottom less one.
            target.FillRect(area.Left, area.Top, area.Right - 1, area.Bottom - 1,
                            AlphaColorRGBToColor(Color));
        }
        // The alpha has to be raised along with the colour; otherwise a fill over a transparent
        // part of the page would stay invisible.
        if (target.HasAlphaChannel()) {
            target.AlphaChannel()->FillRect(area.Left, area.Top, area.Right - 1, area.Bottom - 1, 0xFFFFFF);
        }
        return;
    }
    // Inside a rounded border: opaque within the rounded rectangle less the band the border covers.
    TIEBitmap picture;
    cb::NewTransparent(picture, area.Width(), area.Height());
    {
        // The braces end the painter and its view before the alpha plane is painted and before
        // Composite reads the picture. Colour goes over the whole rectangle here; the rounded
        // shape comes from the alpha alone.
        QImage view = cb::ColourView(picture);
        QPainter painter(&view);
        paintFill(painter, area.Left, area.Top);
    }
    {
        QImage alpha = picture.AlphaChannel()->ToQImage();
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        // The fill stops at the inner edge of the border. With Width = 5, Radius = 20 and W = 100
        // it spans 5 to 95 with radius 15, matching the inside of the outline that TCalendarBorder
        // draws afterwards. Positions are relative to area, so a clipped item keeps its corners
        // where they belong.
        const int band = std::max(Border->Width, 0);
        const double radius = std::max(0, Border->Radius - band);
        painter.drawRoundedRect(
            QRectF(X - area.Left + band, Y - area.Top + band, W - 2.0 * band, H - 2.0 * band), radius,
            radius);
    }
    cb::Composite(target, picture, area.Left, area.Top, 1, TBlendMode::Normal, &ATarget.Clip);
}

// =========================================================================================================
// The base item

TCalendarItem::TCalendarItem(TCalendarItem* AParent)
    : FParent(AParent),
      FBorder(std::make_unique<TCalendarBorder>()),
      FBackground(std::make_unique<TCalendarBackground>()) {
    // The resolution is taken over first because Clear() builds the default font from FLOGPIXELSY.
    if (AParent != nullptr) {
        FLOGPIXELSX = AParent->FLOGPIXELSX;
        FLOGPIXELSY = AParent->FLOGPIXELSY;
    }
    // The call names the class because an object under construction is not yet of its derived
    // type. Derived constructors run their own Clear() afterwards, so the defaults of the most
    // derived class are the ones that remain.
    TCalendarItem::Clear();
}

TCalendarItem::~TCalendarItem() = default;

void TCalendarItem::Clear() {
    FLeft = 0;
    FTop = 0;
    FWidth = 100;
    FHeight = 100;
    FMargins = TRect();
    FAlign = TAlign::Top;
    FAlignWithMargins = true;
    FFont = TCalendarFont();
    FFont.PixelsPerInch = FLOGPIXELSY;
    FFont.SetSize(12);
    FCaption.clear();
    FAlignment = TAlignment::taCenter;
    FAlignmentMargins = TRect(10, 10, 10, 10);
    // This destroys the children. Classes that keep plain pointers to a child, such as FGap,
    // FDayItem and FMoonItem, set them to null in their own Clear(), since they would otherwise
    // point at freed items.
    FLayers.clear();
    FVisible = true;
}

void TCalendarItem::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
}

void TCalendarItem::Read(const pugi::xml_node& ANode) {
    // Values are laid down in three steps: defaults, then what the parent hands on, then the
    // item's own node. The parent must therefore be read before its children. Font, background,
    // language, names and resolution are inherited; place, margins, caption and alignment start
    // from the defaults.
    Clear();
    if (FParent != nullptr) {
        FFont = FParent->FFont;
        FBackground->Assign(*FParent->FBackground);
        FLanguageID = FParent->FLanguageID;
        FFormatSettings = FParent->FFormatSettings;
        FMoonPhaseNames = FParent->FMoonPhaseNames;
        FLOGPIXELSX = FParent->FLOGPIXELSX;
        FLOGPIXELSY = FParent->FLOGPIXELSY;
    }
    // An item without a node still keeps everything inherited above.
    if (!ANode) {
        return;
    }
    FName = QString::fromUtf8(ANode.name());
    // The element's own name stands unless a Name property replaces it. FindLayer() searches by
    // this result, so a Name property also decides whether a cell template or a gap is found.
    Prop(ANode, "Name", FName);
    ReadLength(ANode, "Left", FLeft);
    ReadLength(ANode, "Top", FTop);
    ReadLength(ANode, "Width", FWidth);
    ReadLength(ANode, "Height", FHeight);
    ReadLengths(ANode, "Margins", FMargins);
    static constexpr std::array<const char*, 7> kAligns = {"None",  "Top",    "Bottom", "Left",
                                                           "Right", "Client", "Custom"};
    ReadLegacyEnum(ANode, "Align", kAligns, FAlign, TAlign::Unknown);
    ReadBoolean(ANode, "AlignWithMargins", FAlignWithMargins);
    FBorder->Read(FindChildNoCase(ANode, "Border"));
    FBackground->Read(FindChildNoCase(ANode, "Background"));
    ReadCalendarFont(FindChildNoCase(ANode, "Font"), FFont);
    // The limit works on both signs, as a font height may be negative; ShrinkToWidth() keeps the
    // sign as well.
    FFont.Height = std::clamp(FFont.Height, -kMaxFontHeight, kMaxFontHeight);
    Prop(ANode, "Caption", FCaption);
    static constexpr std::array<const char*, 9> kAlignments = {"TopLeft",    "TopCenter",    "TopRight",
                                                               "Left",       "Center",       "Right",
                                                               "BottomLeft", "BottomCenter", "BottomRight"};
    // The unknown value is the list's size, 9, just outside the valid range of 0 to 8. TextFlags()
    // places it at the top left.
    ReadLegacyEnum(ANode, "Alignment", kAlignments, FAlignment, static_cast<TAlignment>(kAlignments.size()));
    ReadLengths(ANode, "AlignmentMargins", FAlignmentMargins);
    ReadBoolean(ANode, "Visible", FVisible);
    // Without this child the item keeps the names and formats copied from its parent.
    if (const pugi::xml_node names = FindChildNoCase(ANode, "FormatSettings")) {
        ReadLegacyNames(names, FLanguageID, true, FFormatSettings, FMoonPhaseNames);
    }
    // Layers have to come last. Each child copies font, background, names and resolution from this
    // item at the start of its own Read(), so they must be final by then.
    ReadLayers(FindChildNoCase(ANode, "Layers"));
}

// Kinds are matched without regard to letter case, and the new item gets this one as its parent.
// An unknown kind gives null, which ReadLayers() passes over. The day and moon cells extend the
// list with their own Gap.
std::unique_ptr<TCalendarItem> TCalendarItem::CreateLayer(const QString& AKind) {
    auto is = [&AKind](const char* AName) {
        return AKind.compare(QLatin1String(AName), Qt::CaseInsensitive) == 0;
    };
    if (is("YearCaption")) {
        return std::make_unique<TYearCaption>(this);
    }
    if (is("MonthName")) {
        return std::make_unique<TMonthCaption>(this);
    }
    if (is("DayName")) {
        return std::make_unique<TLegacyDayName>(this);
    }
    if (is("WeekNumber")) {
        return std::make_unique<TLegacyWeekNumber>(this);
    }
    if (is("Days")) {
        return std::make_unique<TLegacyCalendarGrid>(this);
    }
    if (is("Day")) {
        return std::make_unique<TDayGridItem>(this);
    }
    if (is("Moon")) {
        return std::make_unique<TMoonGridItem>(this);
    }
    return nullptr;
}

void TCalendarItem::ReadLayers(const pugi::xml_node& ANode) {
    FLayers.clear();
    if (!ANode) {
        return;
    }
    for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling()) {
        if (!IsElement(child)) {
            continue;
        }
        std::unique_ptr<TCalendarItem> item = CreateLayer(QString::fromUtf8(child.name()));
        if (!item) {
            continue;
        }
        // Reading recurses through Read() and ReadLayers(), so the depth bounds the use of the
        // stack. The topmost item counts as 1, and an item at depth 64 may not hold a further
        // layer. Elements of an unknown kind were skipped before this test and cannot trigger it.
        if (Depth(this) >= kMaxDepth) {
            throw Exception(QStringLiteral("The calendar's items are nested too deeply"));
        }
        // The plain pointer is taken before the move, which leaves item null. It stays valid when
        // the list grows, because the list holds owners and the items themselves do not move.
        TCalendarItem* layer = item.get();
        FLayers.push_back(std::move(item));
        layer->Read(child);
    }
}

TCalendarItem* TCalendarItem::FindLayer(const QString& AName) const {
    // Looks at direct children and returns the first match, so with duplicate names the earlier
    // one in the template wins. The result still belongs to this item.
    for (const auto& layer : FLayers) {
        if (layer->FName.compare(AName, Qt::CaseInsensitive) == 0) {
            return layer.get();
        }
    }
    return nullptr;
}

void TCalendarItem::ReAlign(TRect& AValue) {
    if (FAlign != TAlign::Top && FAlign != TAlign::Bottom && FAlign != TAlign::Left &&
        FAlign != TAlign::Right && FAlign != TAlign::Client) {
        // "None" and "Custom" keep the place they were read with, and so do their children; so does an
        // align value outside the list.
        return;
    }
    // AValue is the space still free in the parent, and the item cuts a strip with its margins off
    // one side. A Top item 50 high with margins of 5, in a free area of 700 by 500, takes the
    // strip from 0 to 60. The free area then starts at 60, and the item itself gets left 5, top 5,
    // width 690 and height 50.
    const TRect m = FAlignWithMargins ? FMargins : TRect();
    const int outerWidth = FWidth + m.Left + m.Right;
    const int outerHeight = FHeight + m.Top + m.Bottom;
    TRect R = AValue;
    switch (FAlign) {
        case TAlign::Top:
            R.Bottom = AValue.Top + outerHeight;
            break;
        case TAlign::Bottom:
            R.Top = AValue.Bottom - outerHeight;
            break;
        case TAlign::Left:
            R.Right = AValue.Left + outerWidth;
            break;
        case TAlign::Right:
            R.Left = AValue.Right - outerWidth;
            break;
        // Client takes the whole remaining area, including its margins.
        default:
            break;
    }
    // The edge that the strip shares with the free area tells which side moves inwards. A Client
    // item matches on all four sides, so the free top moves down to the bottom and nothing is left
    // for later siblings. The order of the layers in the template therefore decides the layout.
    if (FVisible) {
        if (R.Left == AValue.Left && R.Right == AValue.Right) {
            if (R.Top == AValue.Top) {
                AValue.Top = R.Bottom;
            } else if (R.Bottom == AValue.Bottom) {
                AValue.Bottom = R.Top;
            }
        } else if (R.Top == AValue.Top && R.Bottom == AValue.Bottom) {
            if (R.Left == AValue.Left) {
                AValue.Left = R.Right;
            } else if (R.Right == AValue.Right) {
                AValue.Right = R.Left;
            }
        }
    }
    if (FAlignWithMargins) {
        R = TRect(R.Left + m.Left, R.Top + m.Top, R.Right - m.Right, R.Bottom - m.Bottom);
    }
    // The size along the docked edge is replaced by what the parent offers, while the other one
    // comes back as it was, so docking again into the same area gives the same bounds.
    SetBounds(R.Left, R.Top, R.Width(), R.Height());
    // Children are docked in coordinates that start at this item's own corner. Drawing adds the
    // page position of the parent later. Hidden layers are passed over here and take no space.
    TRect client(0, 0, FWidth, FHeight);
    for (const auto& layer : FLayers) {
        if (layer->FVisible) {
            layer->ReAlign(client);
        }
    }
}

TLegacyCalendar* TCalendarItem::Calendar() const {
    // The search starts at the item itself and climbs to the root. It gives null for a tree
    // without a calendar, which the callers in this code test for.
    for (const TCalendarItem* item = this; item != nullptr; item = item->FParent) {
        if (auto* calendar = dynamic_cast<const TLegacyCalendar*>(item)) {
            return const_cast<TLegacyCalendar*>(calendar);
        }
    }
    return nullptr;
}

QString TCalendarItem::Expand(const QString& AText) const {
    const TLegacyCalendar* calendar = Calendar();
    return calendar != nullptr && calendar->Resources != nullptr ? calendar->Resources->Expand(AText) : AText;
}

QString TCalendarItem::FormatDate(const QString& AFormat, TDateTime ADate) const {
    return FormatDateTime(AFormat, ADate, FFormatSettings);
}

QString TCalendarItem::HolidayText() const {
    QStringList names;
    if (const TLegacyCalendar* calendar = Calendar(); calendar != nullptr && calendar->DayNames) {
        calendar->DayNames->DayNamesOf(FDate, names);
    }
    return HolidayTextOf(names);
}

void TCalendarItem::UpperCaseNames() {
    // The comparison is case-sensitive: "MMMM yyyy" becomes "mmmm yyyy" and the month names turn
    // to capitals, so January is written JANUARY. The rewritten caption no longer matches, so a
    // second drawing changes nothing more. The call has to come before FormatDate(), which uses
    // both the caption and the names.
    if (FCaption.contains(QLatin1String("MMMM"))) {
        for (QString& name : FFormatSettings.LongMonthNames) {
            name = name.toUpper();
        }
        FCaption.replace(QLatin1String("MMMM"), QLatin1String("mmmm"));
    }
    if (FCaption.contains(QLatin1String("DDDD"))) {
        for (QString& name : FFormatSettings.LongDayNames) {
            name = name.toUpper();
        }
        FCaption.replace(QLatin1String("DDDD"), QLatin1String("dddd"));
    }
}

void TCalendarItem::RenderFrame(const TLegacyTarget& ATarget, int X, int Y, int W, int H) {
    // The background needs the border to know whether to round its fill and how wide a band to
    // leave, so the pointer is set just before drawing. The border follows the fill, as an
    // unrounded fill covers the full box and would hide it.
    FBackground->Border = FBorder.get();
    FBackground->RenderToBitmap(ATarget, X, Y, W, H);
    FBorder->RenderToBitmap(ATarget, X, Y, W, H);
}

void TCalendarItem::RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) {
    RenderFrame(ATarget, X, Y, W, H);
}

void TCalendarItem::RenderToBitmap(const TLegacyTarget& ATarget, TPoint AOrigin) {
    // AOrigin is the parent's corner on the page; the item's own bounds are relative to it.
    RenderToBitmap(ATarget, AOrigin.X + FLeft, AOrigin.Y + FTop, FWidth, FHeight);
}

QString TCalendarItem::LineText(const QString& AText) const {
    QString text = Expand(AText);
    // Slanted letters lean beyond their measured width, and at the right edge the clip would cut
    // the last one. The extra space gives it room. Measuring and drawing both go through this
    // method, so they agree on the width.
    if ((TextFlags(FAlignment) & Qt::AlignRight) != 0 && FFont.Italic) {
        text += QLatin1Char(' ');
    }
    return text;
}

QFont TCalendarItem::ShrinkToWidth(TCalendarFont& AFont, const QString& ALine, int AWidth) {
    // AFont is changed in place to the height that was settled on, and the matching QFont is
    // returned. Callers that need the original size pass a copy.
    QFont font = AFont.ToQFont();
    // The font shrinks a pixel at a time while the text is too wide, down to 8 pixels. The width grows
    // with the height about in proportion: the steps start a little above the height where the text would
    // just fit, so that a large font does not take thousands of them.
    int width = QFontMetrics(font).horizontalAdvance(ALine);
    // The test for at least 9 also guards the clamp below, whose upper limit must not fall under
    // its lower limit of 8.
    if (width > AWidth && std::abs(AFont.Height) >= 9) {
        const int64_t height = std::abs(int64_t(AFont.Height));
        // With a height of 200, a text 1000 wide and 300 pixels of room, the estimate is 60 and
        // the start is 60 + 6 + 2 = 68. Some steps replace well over a hundred. A width of zero or
        // less gives an estimate of 0, and the font goes straight to 8.
        const int64_t estimate = height * std::max(AWidth, 0) / std::max(width, 1);
        const int64_t start = std::clamp<int64_t>(estimate + estimate / 10 + 2, 8, height);
        if (start < height) {
            const int sign = AFont.Height < 0 ? -1 : 1;
            AFont.Height = static_cast<int>(sign * start);
            font = AFont.ToQFont();
            width = QFontMetrics(font).horizontalAdvance(ALine);
            // Where the text already fits there, the largest height that fits is the one stepping down
            // would have found.
            while (width <= AWidth && std::abs(AFont.Height) < height) {
                // The next size is tried on a copy, and AFont takes it over only if the text still
                // fits.
                TCalendarFont larger = AFont;
                larger.Height += sign;
                const QFont next = larger.ToQFont();
                const int nextWidth = QFontMetrics(next).horizontalAdvance(ALine);
                if (nextWidth > AWidth) {
                    break;
                }
                AFont = larger;
                font = next;
                width = nextWidth;
            }
        }
    }
    while (width > AWidth && std::abs(AFont.Height) >= 9) {
        // Moves one pixel towards zero for either sign. At 8 the loop ends even if the text is
        // still too wide; the clip in FitTextOut() then cuts it.
        AFont.Height += AFont.Height < 0 ? 1 : -1;
        font = AFont.ToQFont();
        width = QFontMetrics(font).horizontalAdvance(ALine);
    }
    return font;
}

void TCalendarItem::FitTextOut(QPainter& ACanvas, TCalendarFont& AFont, const TRect& R,
                               const QString& AText) {
    const int flags = TextFlags(FAlignment);
    const QString text = LineText(AText);
    // The shrunk size also goes back to the caller through AFont.
    const QFont font = ShrinkToWidth(AFont, text, R.Width());
    ACanvas.save();
    ACanvas.setClipRect(ToQRect(R), Qt::IntersectClip);
    ACanvas.setFont(font);
    // The orientation counts tenths of a degree, so a full turn of 3600 is drawn like an unturned
    // line.
    const int orientation = AFont.Orientation % 3600;
    if (orientation == 0) {
        ACanvas.drawText(ToQRect(R), flags, text);
    } else {
        // A turned font turns the line around the point where it would start unturned.
        const QRect at = ACanvas.fontMetrics().boundingRect(ToQRect(R), flags, text);
        ACanvas.translate(at.topLeft());
        // Qt turns clockwise for positive angles, hence the minus: an orientation of 900 runs the
        // text upwards.
        ACanvas.rotate(-orientation / 10.0);
        // This form of drawText takes the baseline. Going down by the ascent puts the top of the
        // line at the point it turns around.
        ACanvas.drawText(QPoint(0, ACanvas.fontMetrics().ascent()), text);
    }
    ACanvas.restore();
}

void TCalendarItem::RenderCaption(const TLegacyTarget& ATarget, int X, int Y, int W, int H,
                                  const QString& AText) {
    TRect area;
    if (W <= 0 || H <= 0 || !IntersectRect(area, TRect(X, Y, X + W, Y + H), ATarget.Clip)) {
        return;
    }
    // The text is drawn in white on a black mask of the visible part; the mask's brightness becomes the
    // coverage of the font's colour.
    TIEBitmap mask;
    cb::NewOpaque(mask, area.Width(), area.Height(), 0);
    // A copy is used because fitting changes the height; FFont keeps the size from the template
    // for the next drawing.
    TCalendarFont font = FFont;
    font.PixelsPerInch = FLOGPIXELSY;
    {
        QImage view = mask.ToQImage();
        QPainter painter(&view);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The mask starts at the visible part, the text box at the item's corner. With X = 10 and
        // a clip from 30 the origin goes to -20, so a partly hidden caption is cut and not
        // shifted.
        painter.translate(X - area.Left, Y - area.Top);
        painter.setPen(Qt::white);
        const TRect R(FAlignmentMargins.Left, FAlignmentMargins.Top, W - FAlignmentMargins.Right,
                      H - FAlignmentMargins.Bottom);
        FitTextOut(painter, font, R, AText);
    }
    TRect ink;
    cb::AlphaFromIntensity(mask, TRect(), FFont.Color | 0xFF000000u, ink);
    // Nothing was drawn, as happens with an empty text. The log entry shows FFont, that is the
    // size before any shrinking, and the page stays untouched.
    if (ink.IsEmpty()) {
        WriteLogFmt(
            QStringLiteral("Bitmap empty at TCalendarItem.RenderCaption() Text=%s Font(Name=%s,Size=%d,"
                           "Height=%d,Handle=%d"),
            {AText, FFont.Name, FFont.Size(), FFont.Height, 0}, 0);
        return;
    }
    cb::Composite(*ATarget.Bitmap, mask, area.Left, area.Top, 1, TBlendMode::Normal, &ATarget.Clip);
}

// =========================================================================================================
// Captions, weekday headers and week numbers

TYearCaption::TYearCaption(TCalendarItem* AParent) : TCalendarItem(AParent) {
    TYearCaption::Clear();
}

void TYearCaption::Clear() {
    TCalendarItem::Clear();
    FCaption = QStringLiteral("yyyy");
}

void TYearCaption::RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) {
    RenderFrame(ATarget, X, Y, W, H);
    // Has to precede FormatDate(), since it rewrites the caption and the names that the formatting
    // reads.
    UpperCaseNames();
    RenderCaption(ATarget, X, Y, W, H, FormatDate(Expand(FCaption), FDate));
}

TMonthCaption::TMonthCaption(TCalendarItem* AParent) : TYearCaption(AParent) {
    TMonthCaption::Clear();
}

void TMonthCaption::Clear() {
    TYearCaption::Clear();
    FCaption = QStringLiteral("mmmm yyyy");
}

TLegacyDayName::TLegacyDayName(TCalendarItem* AParent) : TCalendarItem(AParent) {
    TLegacyDayName::Clear();
}

void TLegacyDayName::Clear() {
    TCalendarItem::Clear();
    FCaption = QStringLiteral("dddd");
}

void TLegacyDayName::SetBleeds(int ALeft, int ARight, int AGridVertSpace) {
    FBleedLeft = ALeft;
    FBleedRight = ARight;
    FGridVertSpace = AGridVertSpace;
}

void TLegacyDayName::RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) {
    RenderFrame(ATarget, X, Y, W, H);
    UpperCaseNames();
    // The columns follow the same arithmetic as the cells of TLegacyCalendarGrid. With W = 760, no
    // bleeds and s = 10, usable is 700, a column is 100 wide and the fourth starts at 300 + 30 =
    // 330. The sums run in 64 bits so that large template values cannot overflow.
    const int64_t s = FGridVertSpace;
    const int64_t usable = int64_t(W) - FBleedLeft - FBleedRight - 6 * s;
    // Headers without room for their seven columns are not drawn.
    if (usable / 7 <= 0) {
        return;
    }
    // Finds a date that falls on the first weekday of the week. With FStartOfWeek = 2 and a date
    // whose weekday number is 5 it goes back three days. The weekday matters here, not whether the
    // date lies in the month.
    const TDateTime first = FDate + (double(FStartOfWeek) - DayOfWeek(FDate));
    const int columnWidth = static_cast<int>(usable / 7);
    // The headers share one size: each name would shrink to its own width, so the font is the one the
    // widest name settles on.
    const int ownHeight = FFont.Height;
    const int textWidth = columnWidth - FAlignmentMargins.Left - FAlignmentMargins.Right;
    for (int i = 0; i < 7; ++i) {
        // Each copy starts from the height reached so far, so after seven names FFont holds the
        // smallest one. textWidth equals the width RenderCaption() will have, so the names then
        // fit without shrinking separately.
        TCalendarFont font = FFont;
        ShrinkToWidth(font, LineText(FormatDate(FCaption, first + i)), textWidth);
        if (std::abs(font.Height) < std::abs(FFont.Height)) {
            FFont.Height = font.Height;
        }
    }
    for (int i = 0; i < 7; ++i) {
        // Rounding the product spreads the leftover pixels. With usable = 703 a column is 100
        // wide, and the last one starts at 603 instead of 600, before the spaces are added.
        const int left = static_cast<int>(Round(i * usable / 7.0) + FBleedLeft + s * i);
        RenderCaption(ATarget, X + left, Y, columnWidth, H, FormatDate(FCaption, first + i));
    }
    // Put back so that the next drawing, perhaps with wider columns, starts from the template's
    // size.
    FFont.Height = ownHeight;
}

TLegacyWeekNumber::TLegacyWeekNumber(TCalendarItem* AParent) : TCalendarItem(AParent) {
    TLegacyWeekNumber::Clear();
}

void TLegacyWeekNumber::Clear() {
    TCalendarItem::Clear();
    FAlign = TAlign::Left;
}

void TLegacyWeekNumber::RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) {
    RenderFrame(ATarget, X, Y, W, H);
    // The calendar passes no row space: the five rows are equal.
    constexpr int s = 0;
    const int rowHeight = (H - 4 * s) / 5;
    if (rowHeight <= 0) {
        return;
    }
    const TDateTime start = StartOfTheMonth(FDate);
    const TDateTime end = start + DaysInMonth(start);
    // Weeks run from Monday here, whatever day the grid starts with. If the month begins on a
    // Thursday, day 4, the first Monday lies three days before it.
    const TDateTime firstMonday = start - (DayOfTheWeek(start) - 1);
    for (int i = 0; i < 5; ++i) {
        const TDateTime monday = firstMonday + 7 * i;
        // A February of 28 days that starts on a Monday has four weeks; its fifth Monday is
        // already the end, and the last row stays empty.
        if (monday >= end) {
            break;
        }
        const int top = static_cast<int>(Round(i * (H - 4 * s) / 5.0)) + s * i;
        // A month of 31 days that starts on a Saturday reaches this: the fifth Monday is 23 days
        // after the start, and the next, at 30, still lies within the month.
        if (i == 4 && monday + 7 < end) {
            // A sixth week shares the fifth row: its upper half shows the fifth week, its lower the sixth.
            const int halves[2] = {rowHeight / 2, rowHeight - rowHeight / 2};
            const int saved = FFont.Height;
            for (int half = 0; half < 2; ++half) {
                // RenderCaption() takes its font from FFont, so the height is changed for the call
                // and put back at once. The lower half then starts from the full size again.
                FFont.Height = std::min(FFont.Height, halves[half]);
                RenderCaption(ATarget, X, Y + top + (half == 0 ? 0 : halves[0]), W, halves[half],
                              QString::number(WeekOfTheYear(monday + 7 * half)));
                FFont.Height = saved;
            }
            continue;
        }
        RenderCaption(ATarget, X, Y + top, W, rowHeight, QString::number(WeekOfTheYear(monday)));
    }
}

// =========================================================================================================
// Text areas of the cells

TGridItemGap::TGridItemGap(TCalendarItem* AParent) : TCalendarItem(AParent) {
    TGridItemGap::Clear();
}

void TGridItemGap::Clear() {
    TCalendarItem::Clear();
    FHeight = 50;
    FAlign = TAlign::Bottom;
}

void TGridItemGap::RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) {
    RenderFrame(ATarget, X, Y, W, H);
    RenderCaption(ATarget, X, Y, W, H, FCaption);
}

void TDayGridItemGap::FitTextOut(QPainter& ACanvas, TCalendarFont& AFont, const TRect& R,
                                 const QString& AText) {
    // The name is shortened first, measured at the full font size. The base method shrinks the
    // font only if the shortened name is still too wide.
    const QFontMetrics metrics(AFont.ToQFont());
    const QString shortened = TCalendarDayGap::ShortenName(Expand(AText), [&](const QString& ACandidate) {
        return metrics.horizontalAdvance(ACandidate) <= R.Width();
    });
    TCalendarItem::FitTextOut(ACanvas, AFont, R, shortened);
}

QString TMoonGridItemGap::MoonText() const {
    // The range test protects the lookup in FMoonPhaseNames below. A missing moon or one without
    // dates gives no text.
    if (FMoon == nullptr || FMoon->Count() == 0 || FMoon->Phase() < 0 || FMoon->Phase() > 3) {
        return QString();
    }
    // The phase is named once and its days follow: a phase that falls on the 2nd and the 31st
    // reads as its name, a space and "2,31".
    QString text = QStringLiteral("%1 %2").arg(FMoonPhaseNames[FMoon->Phase()]).arg(DayOf(FMoon->Date(0)));
    for (int i = 1; i < FMoon->Count(); ++i) {
        text += QStringLiteral(",%1").arg(DayOf(FMoon->Date(i)));
    }
    return text;
}

void TMoonGridItemGap::FitTextOut(QPainter& ACanvas, TCalendarFont& AFont, const TRect& R, const QString&) {
    // The text passed in is ignored; the line is built from the moon set by SetMoon().
    TCalendarItem::FitTextOut(ACanvas, AFont, R, MoonText());
}

// =========================================================================================================
// Day and moon cells

TDayGridItem::TDayGridItem(TCalendarItem* AParent) : TCalendarItem(AParent) {
    TDayGridItem::Clear();
}

void TDayGridItem::Clear() {
    TCalendarItem::Clear();
    FCaption = QStringLiteral("d");
    // 0 stands for a cell with one day, 1 for the upper left day of a shared cell and 2 for the
    // lower right one.
    FDualDayItem = 0;
    FShowDayNames = true;
    FGap = nullptr;
}

std::unique_ptr<TCalendarItem> TDayGridItem::CreateLayer(const QString& AKind) {
    // Gap exists as a layer only within a cell, and each kind of cell creates its own type of it.
    // That is what lets the cast in Read() succeed.
    if (AKind.compare(QLatin1String("Gap"), Qt::CaseInsensitive) == 0) {
        return std::make_unique<TDayGridItemGap>(this);
    }
    return TCalendarItem::CreateLayer(AKind);
}

void TDayGridItem::Read(const pugi::xml_node& ANode) {
    TCalendarItem::Read(ANode);
    // FGap points into FLayers and owns nothing, so it can be set only after the base class has
    // read the layers. It is null if there is no such layer, or if the first one of that name has
    // another type.
    FGap = dynamic_cast<TDayGridItemGap*>(FindLayer(QStringLiteral("Gap")));
}

TAlphaColor TDayGridItem::TextColor(int ADayType) const {
    const int weekday = DayOfWeek(FDate);
    // Bit 0 stands for weekday 1, so a mask of 65 marks days 1 and 7. The weekday is tested first:
    // a holiday on a weekend day keeps the weekend colour.
    if ((FWeekEndDays & (1u << (weekday - 1))) != 0) {
        return FWeekEndColor;
    }
    switch (ADayType) {
        case 1:
            return FWeekEndColor;
        case 2:
            return 0xFF008000;
        case 3:
            return 0xFF22AACC;
        default:
            return FFont.Color;
    }
}

TDayGridItem::TLayout TDayGridItem::LayOut(int W, int H) {
    TLayout layout;
    TRect P(0, 0, W, H);
    layout.NamesShown = FGap != nullptr && FGap->Visible();
    if (FGap != nullptr) {
        // The gap's height may be cut below, and one item serves the whole month. RestoreGap()
        // must follow each LayOut(), or the next cells would start from the reduced height.
        FGapHeight = FGap->Height();
    }
    // The number keeps at least one line of its font with its margins; a shared cell's two numbers, drawn
    // smaller in their quarters, share that line, and each of its days has a name area, the upper day's
    // at the cell's top and the lower day's at its bottom.
    const int parts = FDualDayItem == 0 ? 1 : 2;
    if (layout.NamesShown && (FGap->Align() == TAlign::Top || FGap->Align() == TAlign::Bottom)) {
        TCalendarFont font = FFont;
        font.PixelsPerInch = FLOGPIXELSY;
        const int number =
            QFontMetrics(font.ToQFont()).height() + FAlignmentMargins.Top + FAlignmentMargins.Bottom;
        // The area's margins are taken once; a shared cell's areas take their own height twice.
        const TRect m = FGap->AlignWithMargins() ? FGap->Margins() : TRect();
        // In a cell 100 high whose number needs 60 with its margins, 40 are left, and a gap of 50
        // is cut to 40. In a shared cell each day's area gets 20. With no room left the number
        // wins and the names are dropped.
        const int room = (H - number - m.Top - m.Bottom) / parts;
        if (room <= 0) {
            layout.NamesShown = false;
        } else if (room < FGap->Height()) {
            FGap->SetBounds(FGap->Left(), FGap->Top(), FGap->Width(), room);
        }
    }
    if (layout.NamesShown) {
        FGap->ReAlign(P);
        if (FDualDayItem != 0) {
            // The docking took one area off; this takes the second. With a bottom area of 20 in a
            // cell 100 high, 20 to 80 stays free. The upper day's area then moves to the top, and
            // the lower day's stays at 80 to 100.
            P.Top += FGap->Height();
            if (FDualDayItem == 1) {
                FGap->SetBounds(FGap->Left(), 0, FGap->Width(), FGap->Height());
            }
        }
        layout.Names =
            TRect(FGap->Left(), FGap->Top(), FGap->Left() + FGap->Width(), FGap->Top() + FGap->Height());
    }
    layout.Free = P;
    layout.FontHeight = FFont.Height;
    if (FDualDayItem == 0) {
        layout.Number = P;
        // A number whose line is taller than its box is drawn smaller, so that all of it shows.
        TCalendarFont font = FFont;
        font.PixelsPerInch = FLOGPIXELSY;
        // A box 30 high with margins of 10 above and below has room for 10 pixels, and a taller
        // line is brought down to that. Without any room the font keeps its height and is clipped.
        const int room = P.Height() - FAlignmentMargins.Top - FAlignmentMargins.Bottom;
        if (room > 0 && QFontMetrics(font.ToQFont()).height() > room) {
            layout.FontHeight = room;
        }
    } else {
        // Both days of a shared cell work out the same free area and take opposite quarters of it.
        // From 100 by 60 starting at 20, the upper day gets 0 to 50 across and 20 to 50 down, the
        // lower day 50 to 100 and 50 to 80.
        layout.Number = FDualDayItem == 1
                            ? TRect(P.Left, P.Top, P.Left + P.Width() / 2, P.Top + P.Height() / 2)
                            : TRect(P.Left + P.Width() / 2, P.Top + P.Height() / 2, P.Right, P.Bottom);
        layout.FontHeight = std::min(std::abs(FFont.Height), layout.Number.Height());
    }
    return layout;
}

void TDayGridItem::RestoreGap() {
    if (FGap != nullptr) {
        // Only the height needs to come back, since the next ReAlign() sets the place and the
        // width anew.
        FGap->SetBounds(FGap->Left(), FGap->Top(), FGap->Width(), FGapHeight);
    }
}

void TDayGridItem::RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) {
    const TLegacyTarget cell = ATarget.Narrow(TRect(X, Y, X + W, Y + H));
    const TLegacyCalendar* calendar = Calendar();
    const int dayType = calendar != nullptr ? DayTypeOf(calendar->DayNames.get(), FDate) : 0;
    // The second day of a shared cell is drawn over the first, so a frame here would paint over
    // the number and the diagonal already there.
    if (FDualDayItem != 2) {
        RenderFrame(cell, X, Y, W, H);
    }
    const TLayout layout = LayOut(W, H);
    const TRect& box = layout.Number;
    const QString text = FormatDate(FCaption, FDate);
    const TAlphaColor ownColor = FFont.Color;
    const int ownHeight = FFont.Height;
    // TextColor() falls back on FFont.Color, so it has to be asked while the font still has its
    // own colour. RenderCaption() draws with FFont, which is why colour and height are changed
    // here and put back after it.
    FFont.Color = TextColor(dayType);
    if (FDualDayItem == 1) {
        // The diagonal that parts the two days of a shared cell, from lower left to upper right, through
        // the centre of what the name areas leave.
        const TRect& P = layout.Free;
        // The smaller half keeps the line at 45 degrees. In a free area of 100 by 60 starting at
        // 20, the centre is 50, 50 and the line goes from 20, 80 to 80, 20. It is drawn with the
        // first day alone, in the font's own colour.
        const int half = std::min(P.Width() / 2, P.Height() / 2);
        const TPoint centre = P.CenterPoint();
        const int penWidth = std::max<int>(1, static_cast<int>(Round(std::abs(ownHeight) / 14.0)));
        cb::PaintOn(*cell.Bitmap, [&](QPainter& APainter, bool AAlpha) {
            APainter.setClipRect(ToQRect(cell.Clip));
            APainter.setPen(QPen(AAlpha ? QColor(Qt::white) : Opaque(ownColor), penWidth));
            APainter.drawLine(X + centre.X - half, Y + centre.Y + half, X + centre.X + half,
                              Y + centre.Y - half);
        });
    }
    FFont.Height = layout.FontHeight;
    RenderCaption(cell, X + box.Left, Y + box.Top, box.Width(), box.Height(), text);
    FFont.Color = ownColor;
    FFont.Height = ownHeight;
    if (layout.NamesShown) {
        FGap->SetDate(FDate);
        FGap->SetCaption(HolidayText());
        // With the names switched off, days of a special type still show theirs. LayOut() has
        // reserved the area either way, so the numbers stand at the same height throughout the
        // grid.
        if (FShowDayNames || dayType != 0) {
            FGap->RenderToBitmap(cell, TPoint(X, Y));
        }
    }
    RestoreGap();
}

TMoonGridItem::TMoonGridItem(TCalendarItem* AParent) : TCalendarItem(AParent) {
    TMoonGridItem::Clear();
}

TMoonGridItem::~TMoonGridItem() = default;

void TMoonGridItem::Clear() {
    TCalendarItem::Clear();
    FGap = nullptr;
}

std::unique_ptr<TCalendarItem> TMoonGridItem::CreateLayer(const QString& AKind) {
    if (AKind.compare(QLatin1String("Gap"), Qt::CaseInsensitive) == 0) {
        return std::make_unique<TMoonGridItemGap>(this);
    }
    return TCalendarItem::CreateLayer(AKind);
}

void TMoonGridItem::Read(const pugi::xml_node& ANode) {
    TCalendarItem::Read(ANode);
    FGap = dynamic_cast<TMoonGridItemGap*>(FindLayer(QStringLiteral("Gap")));
    // The strip is the program's own picture; a cell without it draws no moon.
    const TLegacyCalendar* calendar = Calendar();
    // The file name must be set in the calendar before the items are read. A strip already loaded
    // is kept when the item is read again.
    if (!FMoonBitmap && calendar != nullptr && !calendar->MoonsFileName.isEmpty() &&
        QFileInfo::exists(calendar->MoonsFileName)) {
        FMoonBitmap = cb::LoadPicture(calendar->MoonsFileName);
    }
}

void TMoonGridItem::SetMoon(TMoon* AValue) {
    FMoon = AValue;
    FDate = FMoon != nullptr && FMoon->Count() > 0 ? FMoon->Date(0) : 0;
}

void TMoonGridItem::RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) {
    const TLegacyTarget cell = ATarget.Narrow(TRect(X, Y, X + W, Y + H));
    RenderFrame(cell, X, Y, W, H);
    TRect R(0, 0, W, H);
    const bool gap = FGap != nullptr && FGap->Visible();
    // The gap is docked into the full cell first, and the border and five pixels of air come off
    // what remains. The picture is centred in the rest.
    if (gap) {
        FGap->ReAlign(R);
    }
    if (FBorder->Style == TCalendarBorder::TStyle::bsSingle ||
        FBorder->Style == TCalendarBorder::TStyle::bsRounded) {
        R = TRect(R.Left + FBorder->Width, R.Top + FBorder->Width, R.Right - FBorder->Width,
                  R.Bottom - FBorder->Width);
    }
    R = TRect(R.Left + 5, R.Top + 5, R.Right - 5, R.Bottom - 5);
    const int stripWidth = FMoonBitmap ? FMoonBitmap->Width() : 0;
    // The strip holds four pictures side by side, one for each phase. Without a strip both sizes
    // are zero and the test below skips the drawing.
    const int frameWidth = stripWidth / 4;
    const int frameHeight = FMoonBitmap ? FMoonBitmap->Height() : 0;
    if (FMoon != nullptr && frameWidth > 0 && frameHeight > 0 && !R.IsEmpty() && !cell.Clip.IsEmpty()) {
        // The picture takes the full width first and is refitted to the height if it is too tall,
        // keeping its proportions. A square frame in 80 by 60 starts as 80 by 80 and ends as 60 by
        // 60.
        int width = R.Width();
        int height = static_cast<int>(Round(double(width) * frameHeight / frameWidth));
        if (height > R.Height()) {
            height = R.Height();
            width = static_cast<int>(Round(double(height) * frameWidth / frameHeight));
        }
        if (width > 0 && height > 0) {
            const int left = (R.Left + R.Right - width) / 2, top = (R.Top + R.Bottom - height) / 2;
            // Worked out from the strip's full width, so that a width not divisible by four does
            // not add up an error: at 403 pixels phase 3 starts at 302, not 300.
            const int source = static_cast<int>(Round(double(stripWidth) * FMoon->Phase() / 4));
            FMoonBitmap->RenderToTIEBitmap(
                *cell.Bitmap, X + left, Y + top, width, height, source, 0, frameWidth, frameHeight, true,
                false, 255, rfLanczos3, ielNormal, 1.0,
                TRect(cell.Clip.Left, cell.Clip.Top, cell.Clip.Right - 1, cell.Clip.Bottom - 1));
        }
    }
    if (gap) {
        // The moon must be set before drawing, as the gap builds its text from it.
        FGap->SetMoon(FMoon);
        FGap->SetDate(FDate);
        FGap->RenderToBitmap(cell, TPoint(X, Y));
    }
}

// =========================================================================================================
// The month grid

TLegacyCalendarGrid::TLegacyCalendarGrid(TCalendarItem* AParent) : TCalendarItem(AParent) {
    TLegacyCalendarGrid::Clear();
}

void TLegacyCalendarGrid::Clear() {
    TCalendarItem::Clear();
    FAlign = TAlign::Client;
    FHorzLines = false;
    FVertLines = false;
    FLineColor = 0xFFA0A0A0;
    FLineWidth = 1;
    FHorzSpace = 10;
    FVertSpace = 10;
    FDayItem = nullptr;
    FMoonItem = nullptr;
}

void TLegacyCalendarGrid::Read(const pugi::xml_node& ANode) {
    TCalendarItem::Read(ANode);
    // The names follow the lines and not the direction of the gap: FHorzSpace lies between rows
    // and comes off the height, FVertSpace lies between columns and comes off the width.
    ReadLength(ANode, "HorzSpace", FHorzSpace);
    ReadLength(ANode, "VertSpace", FVertSpace);
    ReadBoolean(ANode, "HorzLines", FHorzLines);
    ReadBoolean(ANode, "VertLines", FVertLines);
    ReadColor(ANode, "LineColor", FLineColor);
    ReadLength(ANode, "LineWidth", FLineWidth);
    FDayItem = CellTemplate<TDayGridItem>(FindLayer(QStringLiteral("Day")));
    FMoonItem = CellTemplate<TMoonGridItem>(FindLayer(QStringLiteral("Moon")));
}

TDateTime TLegacyCalendarGrid::FirstCellDate() const {
    const TDateTime first = StartOfTheMonth(FDate);
    // The result lies zero to six days before the first of the month, so that day is in the top
    // row. With FStartOfWeek = 2, a first on weekday 5 gives -3, and a first on weekday 1 gives 1,
    // which becomes -6.
    int64_t offset = int64_t(FStartOfWeek) - DayOfWeek(first);
    if (offset > 0) {
        offset -= 7;
    }
    return first + static_cast<double>(offset);
}

std::vector<TLegacyCalendarGrid::TCell> TLegacyCalendarGrid::Cells(int W, int H) const {
    std::vector<TCell> cells;
    const int cellsWidth = W - 6 * FVertSpace;
    const int cellsHeight = H - 4 * FHorzSpace;
    if (cellsWidth / 7 <= 0 || cellsHeight / 5 <= 0) {
        return cells;
    }
    const int cellWidth = cellsWidth / 7, cellHeight = cellsHeight / 5;
    const TDateTime monthStart = StartOfTheMonth(FDate);
    const TDateTime monthEnd = monthStart + DaysInMonth(monthStart);
    const TDateTime first = FirstCellDate();
    for (int j = 0; j < 6; ++j) {
        // Six weeks go into five rows: the sixth gets the same row, and so the same bounds, as the
        // fifth.
        const int row = std::min(j, 4);
        const int top = static_cast<int>(Round(row * cellsHeight / 5.0)) + FHorzSpace * row;
        for (int k = 0; k < 7; ++k) {
            TCell cell;
            cell.Date = first + 7 * j + k;
            // The sixth week ends with the month.
            if (j == 5 && cell.Date >= monthEnd) {
                // At most two days reach the sixth week, so this is where the list normally ends.
                return cells;
            }
            const int left = static_cast<int>(Round(k * cellsWidth / 7.0)) + FVertSpace * k;
            cell.Bounds = TRect(left, top, left + cellWidth, top + cellHeight);
            cell.InMonth = cell.Date >= monthStart && cell.Date < monthEnd;
            // A cell is shared if the day a week later is still in the month. With 31 days and the
            // first in the last column, the fifth row starts with the 23rd, which shares with the
            // 30th, and the 24th shares with the 31st. The earlier day comes first in the list, so
            // its frame is painted before the later day is added.
            if (cell.InMonth && j == 4 && cell.Date + 7 < monthEnd) {
                cell.DualDayItem = 1;
            } else if (cell.InMonth && j == 5) {
                cell.DualDayItem = 2;
            }
            cells.push_back(cell);
        }
    }
    return cells;
}

void TLegacyCalendarGrid::RenderToBitmap(const TLegacyTarget& ATarget, int X, int Y, int W, int H) {
    const TLegacyTarget grid = ATarget.Narrow(TRect(X, Y, X + W, Y + H));
    RenderFrame(grid, X, Y, W, H);
    if (FDayItem != nullptr) {
        FDayItem->SetShowDayNames(FShowDayNames);
    }
    const std::vector<TCell> cells = Cells(W, H);
    // A grid without room for its columns or rows draws no lines and no cells.
    if (cells.empty() || grid.Clip.IsEmpty()) {
        return;
    }
    if (FHorzLines || FVertLines) {
        const int cellsWidth = W - 6 * FVertSpace;
        const int cellsHeight = H - 4 * FHorzSpace;
        cb::PaintOn(*grid.Bitmap, [&](QPainter& APainter, bool AAlpha) {
            APainter.setClipRect(ToQRect(grid.Clip));
            APainter.setPen(QPen(AAlpha ? QColor(Qt::white) : Opaque(FLineColor), FLineWidth, Qt::SolidLine,
                                 Qt::FlatCap));
            // Each line runs through the middle of the space between two rows. With H = 540 and a
            // space of 10 the rows are 100 high, and the first line lies at 100 + 5 = 105.
            for (int e = 1; FHorzLines && e <= 4; ++e) {
                const int y =
                    static_cast<int>(Round(e * cellsHeight / 5.0)) + FHorzSpace * (e - 1) + FHorzSpace / 2;
                APainter.drawLine(X, Y + y, X + W, Y + y);
            }
            for (int e = 1; FVertLines && e <= 6; ++e) {
                const int x =
                    static_cast<int>(Round(e * cellsWidth / 7.0)) + FVertSpace * (e - 1) + FVertSpace / 2;
                APainter.drawLine(X + x, Y, X + x, Y + H);
            }
        });
    }
    // Counts the moons handed out so far. Cells outside the month take them in order, first those
    // before the first day and then those after the last.
    int moon = 0;
    for (const TCell& cell : cells) {
        const int x = X + cell.Bounds.Left, y = Y + cell.Bounds.Top;
        const int w = cell.Bounds.Width(), h = cell.Bounds.Height();
        // One day item serves as the template for the whole grid, so its state has to be set anew
        // before each drawing.
        if (FDayItem != nullptr) {
            FDayItem->SetWeekEndColor(FWeekEndColor);
            FDayItem->SetWeekEndDays(FWeekEndDays);
            FDayItem->SetDate(cell.Date);
        }
        if (!cell.InMonth) {
            if (FShowMoonDays && FMoons != nullptr && moon < FMoons->Count()) {
                if (FMoonItem != nullptr) {
                    FMoonItem->SetMoon(FMoons->Get(moon));
                    FMoonItem->RenderToBitmap(grid, x, y, w, h);
                }
                // The moon is used up even without a moon item, and the cell then stays empty.
                // Once the moons run out, the remaining outside cells may show days of the other
                // months.
                ++moon;
            } else if (FShowOtherMonthDays && FDayItem != nullptr) {
                // An earlier cell may have left the item in its shared state, so it is reset for a
                // full cell.
                FDayItem->SetDualDayItem(0);
                FDayItem->RenderToBitmap(grid, x, y, w, h);
            }
            continue;
        }
        if (FDayItem != nullptr) {
            FDayItem->SetDualDayItem(cell.DualDayItem);
            FDayItem->RenderToBitmap(grid, x, y, w, h);
        }
    }
}

}  // namespace brv
