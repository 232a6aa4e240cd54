// The calendar renderer: the layer styles (stroke and shadow).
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
// Styles

TCalendarLayerStyle::TCalendarLayerStyle(TCalendarCustomLayer* AOwner) : FOwner(AOwner) {}

// These values stand for whatever a template leaves out. The derived styles call this first and
// then set their own defaults over it, so the order of the two matters.
void TCalendarLayerStyle::Clear() {
    FVisible = true;
    FOpacity = 1;
    FBlendMode = TBlendMode::Normal;
}

// The reset comes before the first property, so a second Read carries nothing over from the first
// in visibility, opacity or blend mode.
void TCalendarLayerStyle::Read(const pugi::xml_node& ANode) {
    Clear();
    ReadBoolean(ANode, "Visible", FVisible);
    ReadFloat(ANode, "Opacity", FOpacity);
    ReadBlendMode(ANode, FBlendMode);
}

void TCalendarLayerStyle::DrawEffect(TIEBitmap& ABitmap, const TIEBitmap& AEffect, int x, int y, int w,
                                     int h) {
    // A style without a parent counts its owner as fully opaque. Opacities multiply: a shadow at
    // 0.75 under a parent at 0.5 is drawn at 0.375.
    const float ownerOpacity = FParent != nullptr ? FParent->EffectiveOpacity() : 1.0f;
    // The whole effect bitmap is scaled into the target rectangle, so callers pass x, y, w and h
    // in target pixels with the border already included.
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
    // The border leaves room for a filter to spread past the item's edges: a 10 x 8 item with
    // ASize 3 gives a 16 x 14 plane.
    AWidth = AItem.Width() + 2 * ASize;
    AHeight = AItem.Height() + 2 * ASize;
    std::vector<uint8_t> plane(static_cast<size_t>(AWidth) * AHeight, 0);
    for (int y = 0; y < AItem.Height(); ++y) {
        const uint8_t* row = AlphaRow(AItem, y);
        // Skips ASize rows and then ASize columns. In a plane 16 wide with ASize 3, item row 0
        // starts at index 3 * 16 + 3 = 51.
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
    // An empty bitmap has no rows to fill, so leave before its alpha channel is used.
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
            // A grey of 128 under a colour alpha of 128 gives 128 * 128 / 255 = 64.
            const uint32_t v = src[x] * a / 255;
            alphaRow[x] = static_cast<uint8_t>(v);
            if (v != 0) {
                // The bytes of a pixel lie in the order blue, green, red. Pixels with zero alpha
                // keep the colour NewTransparent gave them.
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
    // Opaque red: the top byte is the alpha that ColouredPlane multiplies into the plane.
    FColor = 0xFFFF0000;
}

void TCalendarStroke::Read(const pugi::xml_node& ANode) {
    TCalendarLayerStyle::Read(ANode);
    ReadInteger(ANode, "Size", FSize);
    ReadColor(ANode, "Color", FColor);
}

// Builds the stroke as a silhouette: the item's alpha is widened by FSize, filled with one colour
// and drawn scaled. Unlike the shadow, it is not cut out under the item, so it covers the item's
// own area too.
void TCalendarStroke::RenderToBitmap(TIEBitmap& ABitmap, TIEBitmap& AItem, int xDst, int yDst, int dxDst,
                                     int dyDst) {
    // An empty item would make the scale factors below divide by zero, and a negative size would
    // make the plane smaller than the item copied into it.
    if (AItem.IsEmpty() || FSize < 0) {
        return;
    }
    int w, h;
    std::vector<uint8_t> plane = AlphaPlane(AItem, FSize, w, h);
    cb::MaxFilter(plane, w, h, FSize);
    TIEBitmap effect;
    ColouredPlane(effect, plane, w, h, FColor);
    // FSize is in item pixels and scales with the item. A 100 pixel wide item drawn 200 wide has
    // sx = 2, so with FSize 3 the effect starts 6 pixels to the left of xDst and is 106 * 2 = 212
    // wide.
    const double sx = static_cast<double>(dxDst) / AItem.Width();
    const double sy = static_cast<double>(dyDst) / AItem.Height();
    DrawEffect(ABitmap, effect, Round(xDst - sx * FSize), Round(yDst - sy * FSize), Round(w * sx),
               Round(h * sy));
}

TCalendarShadow::TCalendarShadow(TCalendarCustomLayer* AOwner) : TCalendarLayerStyle(AOwner) {
    Clear();
}

void TCalendarShadow::Clear() {
    // The base comes first because it sets full opacity and normal blending, which a shadow
    // replaces below.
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

// Gives the top left corner of the bordered plane relative to the item, in item pixels. FSize is
// subtracted because the border lies outside the item: angle 0, distance 5 and size 5 give (0,
// -5).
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
    // The blur must come before the cut-out below, otherwise it would smear shadow back into the
    // cleared pixels.
    cb::GaussianBlur(plane, w, h, FSize);
    // No shadow under the item's own pixels, in proportion to their coverage.
    for (int y = std::max(0, o.Y); y < std::min(AItem.Height(), o.Y + h); ++y) {
        const uint8_t* row = AlphaRow(AItem, y);
        for (int x = std::max(0, o.X); x < std::min(AItem.Width(), o.X + w); ++x) {
            const uint32_t r = row != nullptr ? row[x] : 0xFF;
            if (r == 0) {
                continue;
            }
            // Subtracting the offset turns item coordinates into plane coordinates.
            uint8_t& s = plane[static_cast<size_t>(y - o.Y) * w + (x - o.X)];
            // A shadow value of 200 under a coverage of 51 becomes 200 * 204 / 255 = 160; full
            // coverage removes it altogether.
            s = r == 255 ? 0 : static_cast<uint8_t>(s * (255 - r) / 255);
        }
    }
    TIEBitmap effect;
    ColouredPlane(effect, plane, w, h, FColor);
    const double sx = static_cast<double>(dxDst) / AItem.Width();
    const double sy = static_cast<double>(dyDst) / AItem.Height();
    // The border is already part of the offset, so unlike in the stroke no FSize is subtracted
    // here.
    DrawEffect(ABitmap, effect, Round(xDst + sx * o.X), Round(yDst + sy * o.Y), Round(w * sx), Round(h * sy));
}

}  // namespace brv
