// The calendar renderer: the item model (reading, docking, drawing onto the target), brushes and shapes.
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
// Item model

TCalendarCustomLayer::TCalendarCustomLayer(TCalendarCustomLayer* AOwner) : FOwner(AOwner) {}

TCalendarCustomLayer::~TCalendarCustomLayer() = default;

// The question climbs the owner chain; an item without an owner answers nullptr, so callers have
// to allow for an item that belongs to no calendar.
TCalendar* TCalendarCustomLayer::CalendarOf() const {
    return FOwner != nullptr ? FOwner->CalendarOf() : nullptr;
}

void TCalendarCustomLayer::SetOwner(TCalendarCustomLayer* AOwner) {
    FOwner = AOwner;
}

// These are the values an item keeps when the template does not name a property, because the
// readers leave their argument alone then. Owner and parent stay as they are. The two rectangles
// fit the defaults: with 100 by 100 and no padding the client area is the whole item.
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

// Starts from the defaults, so an item can be read again without leftovers. A null node gives an
// invisible item, which Realign then passes over. Padding read here reaches FClientRect only when
// Realign runs.
void TCalendarCustomLayer::Read(const pugi::xml_node& ANode) {
    Clear();
    if (!ANode) {
        FVisible = false;
        return;
    }
    QString name;
    // The element name stands in for a missing "Name". FindLayer searches by this name, so an item
    // that is looked up by its element name is found only while the template gives it no other
    // one.
    FName = Prop(ANode, "Name", name) ? name : QString::fromUtf8(ANode.name());
    ReadInteger(ANode, "Width", FWidth);
    ReadInteger(ANode, "Height", FHeight);
    ReadFloat(ANode, "Rotation", FRotation);
    int left = 0, top = 0;
    ReadInteger(ANode, "Left", left);
    ReadInteger(ANode, "Top", top);
    // The bounds are the upright box around the turned item, so size and rotation must have been
    // read before. Width 100, height 50 and rotation 90 give c = 0 and s = 1, hence a box 50 wide
    // and 100 high. The parent's rotation counts too, which is why an item gets its parent before
    // it is read.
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
    // Styles and layers come last: while the children are read they ask this item for its
    // rotation, and that has to be the one from the template.
    ReadStyles(FindChildNoCase(ANode, "Styles"));
    ReadLayers(FindChildNoCase(ANode, "Layers"));
}

// Builds the list anew. Element names are compared ignoring case, and elements other than Stroke
// and Shadow are skipped. Without a "Styles" element FStyles stays null, so users of the list test
// the pointer first.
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

// Gives every item type a factory of the same signature, so that the table in CreateLayer can hold
// plain function pointers.
template <typename T>
std::unique_ptr<TCalendarCustomLayer> MakeLayer(TCalendarCustomLayer* AOwner) {
    return std::make_unique<T>(AOwner);
}

}  // namespace

// Makes an unread item owned by this one, or returns nullptr for an unknown kind, which ReadLayers
// takes as a reason to skip the element. TCalendarMoon tries its own "Gap" first and falls back on
// this table.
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

// Takes ownership and returns a plain pointer to the item. The pointer survives later additions,
// since a growing vector moves only the unique_ptrs and not the items, but it dies with the list,
// for instance when Clear resets FLayers.
TCalendarCustomLayer* TCalendarCustomLayer::AddLayer(std::unique_ptr<TCalendarCustomLayer> ALayer) {
    if (!FLayers) {
        FLayers = std::make_unique<std::vector<std::unique_ptr<TCalendarCustomLayer>>>();
    }
    ALayer->SetParent(this);
    FLayers->push_back(std::move(ALayer));
    return FLayers->back().get();
}

// Keeps the items in document order, which is also the order in which RealignChildren hands out
// the space.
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
        // The item joins the list before it is read, because AddLayer sets the parent that Read
        // needs for the rotation.
        TCalendarCustomLayer* item = AddLayer(std::move(layer));
        item->Read(child);
    }
}

// Looks at direct children only and ignores case; of several items with one name the first in
// document order wins.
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

// Adds up the rotations to the target being painted. The sum stops below a parent with a bitmap of
// its own, as that bitmap is turned as a whole later and the angle would count twice. An item at
// 30 degrees in a parent at 15 gives 45, but 30 while the parent holds a bitmap.
float TCalendarCustomLayer::EffectiveRotation() const {
    float result = FRotation;
    if (FParent != nullptr && !FParent->HasBitmap()) {
        result += FParent->EffectiveRotation();
    }
    return result;
}

// The same climb as for the rotation, but as a product: 0.5 inside a parent of 0.5 gives 0.25, and
// a parent with its own bitmap ends it.
float TCalendarCustomLayer::EffectiveOpacity() const {
    float result = FOpacity;
    if (FParent != nullptr && !FParent->HasBitmap()) {
        result *= FParent->EffectiveOpacity();
    }
    return result;
}

// Converts a point of the item into its parent's coordinates, and so on upwards until a parent
// paints into its own bitmap, whose coordinates are then the target's. The item's own bitmap plays
// no part, so DrawToTarget can call this while it holds one.
QPointF TCalendarCustomLayer::LocalToTarget(QPointF APoint) const {
    QPointF p;
    if (FRotation == 0) {
        p = QPointF(static_cast<float>(APoint.x() + FBoundsRect.Left),
                    static_cast<float>(APoint.y() + FBoundsRect.Top));
    } else {
        // The turn goes around the item's middle, which lands on the middle of FBoundsRect.
        // Positive angles turn counterclockwise on the screen: with size 100 by 50, rotation 90
        // and bounds (0, 0, 50, 100) the point (100, 25) has dx = 50 and dy = 0 and becomes (25,
        // 0), so the right end points up.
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

// Takes the size back from the bounds after docking has stretched them. That works only at whole
// quarter turns; at other angles the item keeps its size and stays centred in the box. The
// comparison with floor keeps 90.5 out, which the cast would cut to 90. At 90 or 270 degrees
// bounds of 50 by 100 mean width 100 and height 50.
void TCalendarCustomLayer::FitToBounds() {
    if (FRotation == std::floor(FRotation) && static_cast<int>(FRotation) % 90 == 0) {
        FWidth = FBoundsRect.Width();
        FHeight = FBoundsRect.Height();
        if (static_cast<int>(FRotation) % 180 == 90) {
            std::swap(FWidth, FHeight);
        }
    }
}

// Places the item within the free area AValue. An edge-docked item also cuts its strip out of
// AValue, so the next sibling gets the rest; other alignments leave AValue as it is. An invisible
// item takes no space, and its children are not placed either.
void TCalendarCustomLayer::Realign(TRect& AValue) {
    if (!FVisible) {
        return;
    }
    const double theta = FRotation * M_PI / 180;
    const double c = std::fabs(std::cos(theta)), s = std::fabs(std::sin(theta));
    int w = static_cast<int>(Round(c * FWidth + s * FHeight));
    int h = static_cast<int>(Round(s * FWidth + c * FHeight));
    const bool docked = IsEdgeDocked(FAlign);
    // Margins widen the strip first and are taken off again after the strip has been excluded, so
    // neighbours keep their distance. With the free area (0, 0, 200, 100), Align Top, height 20
    // and margins of 2 all round, h is 24, the strip is (0, 0, 200, 24) and the item ends up at
    // (2, 2, 198, 22).
    if (docked && FAlignWithMargins) {
        w += FMargins.Left + FMargins.Right;
        h += FMargins.Top + FMargins.Bottom;
    }
    // This is a reference, not a copy: the switch must finish with it before ExcludeRect changes
    // the free area below.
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
        // Fills the width and centres the height: in a free area from 0 to 100 an item of height
        // 20 gets top 40.
        case TAlign::HorzCenter: {
            const int top = (A.Top + A.Bottom - h) / 2;
            R = TRect(A.Left, top, A.Right, top + h);
            break;
        }
        case TAlign::Vertical:
            R = TRect(FBoundsRect.Left, A.Top, FBoundsRect.Left + w, A.Bottom);
            break;
        // The counterpart of HorzCenter: fills the height and centres the width.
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
            // Covers the whole parent with its padding, whatever earlier siblings have taken. An
            // item without a parent takes the area it was given.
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
    // Each step builds on the one before: the size comes from the bounds, the client area from the
    // size and the children's places from the client area.
    FBoundsRect = R;
    FitToBounds();
    FClientRect = TRect(FPadding.Left, FPadding.Top, FWidth - FPadding.Right, FHeight - FPadding.Bottom);
    RealignChildren();
}

void TCalendarCustomLayer::RealignChildren() {
    if (!FLayers) {
        return;
    }
    // Works on a copy, so FClientRect survives the docking. Each layer sees what the docked layers
    // before it have left, so a Client layer fills the remainder only if it follows them in the
    // template.
    TRect free = FClientRect;
    for (const auto& layer : *FLayers) {
        layer->Realign(free);
    }
}

// The bitmap has the unrotated size; turning is left to DrawToTarget. As long as it exists,
// children that are painted compute their places relative to this item instead of the outer
// target, so it has to be freed once it is drawn.
void TCalendarCustomLayer::AllocateBitmap() {
    FBitmap = std::make_unique<TIEBitmap>();
    cb::NewTransparent(*FBitmap, FWidth, FHeight);
}

// Puts the finished bitmap onto the target: turn, styles, then the picture itself. The turn
// changes FBitmap in place, so the bitmap is used up afterwards and callers free it.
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
    // Placed by its middle, because turning may change the picture's size while the middle stays
    // put. A middle at x = 50 and a turned width of 60 give x = 20.
    const int x = static_cast<int>(Round(centre.x() - picture.Width() / 2.0));
    const int y = static_cast<int>(Round(centre.y() - picture.Height() / 2.0));
    // Styles go onto the target before the picture, which therefore covers them where both
    // overlap. They get the picture already turned, with its final place and size.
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

// Tells whether the item can be painted straight onto the target, without a working bitmap.
// Turning, opacity, blending and visible styles need the finished picture as a whole and rule it
// out. AOrigin is set only when the answer is true.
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
    // Middle and rounding are those of DrawToTarget, so an item lands on the same pixels whichever
    // way it is painted.
    AOrigin = TPoint(static_cast<int>(Round(centre.x() - FWidth / 2.0)),
                     static_cast<int>(Round(centre.y() - FHeight / 2.0)));
    return true;
}

void TCalendarCustomLayer::FinishTarget(TIEBitmap& ABitmap) {
    if (cb::HasAlpha(ABitmap)) {
        cb::RemoveAlphaIfOpaque(ABitmap);
    }
}

// Runs APaint either on a fresh bitmap or directly on the target. On its own bitmap the origin is
// (0, 0) and the frame is nullptr, as the bitmap's edges are the item's edges. On the target
// APaint gets the origin there and the item's frame, because the pixels around it belong to
// others.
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

// Each property is optional and falls back on Clear. ACalendar is needed only to find the picture
// and may be nullptr.
void TCalendarBrush::Read(const pugi::xml_node& ANode, const TCalendar* ACalendar) {
    Clear();
    QString style;
    if (Prop(ANode, "Style", style)) {
        // The position of a name in the list becomes the enum value, so the order here has to
        // follow TStyle.
        static constexpr std::array<const char*, 5> kNames = {"None", "Color", "Bitmap", "Gradient",
                                                              "LineColor"};
        // An unknown style keeps None: the shape gets no fill.
        ReadEnum(ANode, "Style", kNames, FStyle, Qt::CaseInsensitive);
    }
    ReadColor(ANode, "Color", FColor);
    // The weekend colour starts as the normal one just read, so a template that names only "Color"
    // looks the same on all days.
    FWeekEndColor = FColor;
    ReadColor(ANode, "WeekEndColor", FWeekEndColor);
    QString bitmap;
    if (Prop(ANode, "Bitmap", bitmap) && !bitmap.isEmpty()) {
        // The name is resolved against the calendar's template and resource folders; without a
        // calendar there is no file. A picture that cannot be loaded is logged and leaves FBitmap
        // null, which the shape draws as a transparent fill.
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
    // All four sides: 1 + 2 + 4 + 8.
    FSides = 15;
}

void TCalendarStrokeBrush::Read(const pugi::xml_node& ANode) {
    Clear();
    ReadColor(ANode, "Color", FColor);
    static constexpr std::array<const char*, 2> kNames = {"None", "Single"};
    ReadEnum(ANode, "Style", kNames, FStyle);
    // A "Sides" element replaces the default of all sides; naming only left and bottom gives 1 + 8
    // = 9.
    ReadSides(ANode, FSides);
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
    // Without "Style" the shape stays a rectangle. An unknown name gives NoStyle, which is filled
    // like a rectangle but never gets an outline. Only "Color", another word for the rectangle,
    // may be in any letter case.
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

// The style's value indexes kStyles. The width is at least 1, since Qt takes a pen of width 0 for
// a cosmetic one that ignores scaling.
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

// The weekend colour applies only to a shape directly inside a dated item that knows its calendar.
// The date is asked at each drawing, so one template shape can serve many days in turn.
TAlphaColor TCalendarShape::FillColor() const {
    const auto* owner = dynamic_cast<const TCalendarLayer*>(FParent);
    if (owner != nullptr && owner->Calendar() != nullptr && owner->Calendar()->IsWeekEnd(owner->Date())) {
        return FFill.WeekEndColor();
    }
    return FFill.Color();
}

// Builds fill and outline in FBitmap and hands it to DrawToTarget. Two shortcuts avoid the mask:
// an opaque plain rectangle goes straight onto the target, and a translucent one becomes a bitmap
// of one colour. An empty size draws nothing.
void TCalendarShape::RenderToBitmap(TIEBitmap& ABitmap) {
    if (FWidth <= 0 || FHeight <= 0) {
        return;
    }
    const bool plain = FStyle == TStyle::Rectangle || FStyle == TStyle::NoStyle;
    const bool stroked = FStroke.Style() != TCalendarStrokeBrush::TStyle::None && FStyle != TStyle::NoStyle;
    TPoint origin;
    // PaintsDirectly stands last, so it is asked only when the fill qualifies, and it supplies the
    // origin used below.
    if (FFill.Style() == TCalendarBrush::TStyle::Color && plain && !stroked && FillColor() >> 24 == 0xFF &&
        PaintsDirectly(false, origin)) {
        // An opaque rectangle of one colour and nothing else: its place on the target is filled.
        const int right = origin.X + FWidth - 1, bottom = origin.Y + FHeight - 1;
        // Right and bottom are the last pixels filled, not the ones after: origin 10 and width 5
        // fill 10 to 14.
        ABitmap.FillRect(origin.X, origin.Y, right, bottom, AlphaColorRGBToColor(FillColor()));
        // A target with an alpha channel must become opaque here as well, or the new colour would
        // keep the old transparency.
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
            // The colour's alpha goes into every pixel of the plane, 0x80 as grey 128, and the
            // plane is then marked as not fully opaque.
            TIEBitmap* plane = FBitmap->AlphaChannel();
            plane->Fill(RGBToColor(alpha, alpha, alpha));
            plane->SetFull(false);
        }
    } else {
        AllocateBitmap();
    }
    if (FFill.Style() != TCalendarBrush::TStyle::None &&
        !(FFill.Style() == TCalendarBrush::TStyle::Color && plain)) {
        // The mask is white where the fill belongs and black elsewhere; antialiased edges give the
        // greys between.
        auto mask = std::make_unique<TIEBitmap>();
        cb::NewOpaque(*mask, FWidth, FHeight, 0);
        if (FStyle == TStyle::Rounded || FStyle == TStyle::Ellipse) {
            QImage view = mask->ToQImage();
            QPainter p(&view);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(Qt::white);
            // With an outline the black pen takes half its width off the fill along the edge. For
            // a width of 6 the fill starts 3 pixels in, below the middle of the outline drawn
            // later, so no fill shows outside the outline.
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
            // The mask's brightness becomes the opacity of the fill colour, and the mask then
            // replaces the empty bitmap allocated above.
            cb::AlphaFromIntensity(*mask, TRect(), FillColor(), box);
            FBitmap = std::move(mask);
        } else if (FFill.Style() == TCalendarBrush::TStyle::Bitmap && FFill.Bitmap() != nullptr) {
            // Resampling works in place, so it gets a copy: the brush keeps its picture in full
            // size for the next drawing. The copy is stretched to the item's size without regard
            // to its proportions.
            auto picture = std::make_unique<TIEBitmap>();
            picture->Assign(*FFill.Bitmap());
            cb::Resample(*picture, FWidth, FHeight, RenderFilter());
            picture->SetPixelFormat(ie24RGB);
            // The colours are brought to 24 bits first. The mask shapes only a picture without an
            // alpha channel; one that has its own keeps it.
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
            // The outline is drawn white on black through this view, and the code counts on the
            // view sharing the bitmap's pixels. The enclosing block ends painter and view before
            // the outline is read again.
            QImage view = outline.ToQImage();
            QPainter p(&view);
            // Square caps lengthen the sides of a rectangle by half the pen width, so they close
            // the corners where they meet.
            p.setPen(
                OutlinePen(Qt::white, FStroke, FStyle == TStyle::Rectangle ? Qt::SquareCap : Qt::FlatCap));
            p.setBrush(Qt::NoBrush);
            // The path runs half a pen width inside the edge to keep the whole stroke in the
            // bitmap. At size 100 and pen width 5, half is 2 and R goes from 2 to 97; with o = 0.5
            // the left line at 2.5 covers 0 to 5 and the right one at 97.5 covers 95 to 100.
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
                // Rounded shapes and ellipses are always outlined all round; the side bits count
                // for rectangles only.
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
        // Over a fill the outline is composited at full opacity, as the item's own opacity is
        // applied once in DrawToTarget. Without a fill the outline itself becomes the bitmap.
        if (FFill.Style() != TCalendarBrush::TStyle::None) {
            cb::Composite(*FBitmap, outline, 0, 0, 1, TBlendMode::Normal);
        } else {
            FBitmap->Assign(outline);
        }
    }
    DrawToTarget(ABitmap);
    FreeBitmap();
}

}  // namespace brv
