// The sheet viewer's painting: PaintToEx draws the background, the layers (through their screen caches),
// the sheet colour, the pages, the display bleed, the selection and the overlays into the back buffer.
// Everything is clipped to the update rectangle, so that a partial repaint leaves the rest of the buffer
// as it was (the inverting pens included).
#include "view/Album.View.h"

#include "album/Album.Layers.FrameBox.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "platform/imagepack/IEProcessing.h"
#include "rtl/Format.h"
#include "rtl/Math.h"

#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace brv {

namespace {

// ---- Pens of the window library on a 24-bit bitmap

enum TPenMode { pmCopy, pmNot, pmMaskPenNot, pmNotCopy };

// Dash patterns of one-pixel pens: runs of on and off pixels.
struct TPenStyle {
    int On = 1;
    int Off = 0;
};
constexpr TPenStyle psSolid{1, 0};
constexpr TPenStyle psDot{3, 3};
constexpr TPenStyle psDash{18, 6};

// Passed by reference through the drawing helpers, since Phase counts the pixels walked so far and
// must carry on from one segment to the next; a copy would restart the dashes at each corner.
struct TPen {
    TColor Color = 0;
    TPenMode Mode = pmCopy;
    TPenStyle Style = psSolid;
    int Phase = 0;
};

// Handles one step of a line. The phase moves on before the clip test, so clipped pixels still
// count and the dashes land on the same places whether the whole line or only a part of it is
// repainted.
void PenPixel(TIEBitmap& b, const TRect& clip, int x, int y, TPen& pen) {
    // With psDot the period is 6: phases 0 to 2 draw, 3 to 5 are gaps, and 6 starts again. An Off
    // of 0 skips the test and draws every step.
    const int period = pen.Style.On + pen.Style.Off;
    const bool on = pen.Style.Off == 0 || pen.Phase % period < pen.Style.On;
    ++pen.Phase;
    // The clip may reach beyond the bitmap, so the bitmap's own bounds are tested as well before
    // an address is taken.
    if (!on || !clip.Contains(TPoint{x, y}) || x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) {
        return;
    }
    uint8_t* p = b.PixelAddress(x, y);
    const TRGB c = ColorToRGB(pen.Color);
    // The pixel bytes lie in the order blue, green, red, so the pen colour is laid out the same
    // way for the loop.
    const uint8_t rgb[3] = {c.b, c.g, c.r};
    for (int i = 0; i < 3; ++i) {
        switch (pen.Mode) {
            case pmCopy:
                p[i] = rgb[i];
                break;
            // Inverting ignores the pen colour, and doing it twice brings the old pixel back. A
            // pixel must therefore be visited an odd number of times for the line to show.
            case pmNot:
                p[i] = static_cast<uint8_t>(~p[i]);
                break;
            // Clears the bits the pen has set. A pure red pen takes the red channel to 0 and
            // leaves the other two, so white (255, 255, 255) becomes (0, 255, 255).
            case pmMaskPenNot:
                p[i] = static_cast<uint8_t>(p[i] & ~rgb[i]);
                break;
            // Writes the complement of the pen whatever was there: a pen of 0xA0 grey leaves 0x5F
            // grey.
            case pmNotCopy:
                p[i] = static_cast<uint8_t>(~rgb[i]);
                break;
        }
    }
}

// A line from (x0, y0) to (x1, y1) without its last pixel, as LineTo draws it.
void PenLine(TIEBitmap& b, const TRect& clip, int x0, int y0, int x1, int y1, TPen& pen) {
    const int dx = std::abs(x1 - x0);
    // Kept negative so that one error term serves both axes: adding dy pays for a step in x,
    // adding dx for a step in y.
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    // Lines far outside the bitmap are cut short: no pixel of them is drawn anyway.
    if (std::max(dx, -dy) > 1 << 20) {
        return;
    }
    // Integer line stepping. From (0, 0) to (3, 1), dx is 3, dy is -1 and err starts at 2: the
    // loop draws (0, 0), (1, 0) and (2, 1), then reaches (3, 1) and stops without drawing it.
    // Equal end points draw nothing.
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        PenPixel(b, clip, x0, y0, pen);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// The modulo closes the shape by joining the last point to the first. As each edge leaves its end
// pixel to the next edge, a corner is drawn once, which an inverting pen needs in order to show
// there.
void PenPolygon(TIEBitmap& b, const TRect& clip, const TPoint* pts, int n, TPen& pen) {
    for (int i = 0; i < n; ++i) {
        const TPoint& a = pts[i];
        const TPoint& c = pts[(i + 1) % n];
        PenLine(b, clip, a.X, a.Y, c.X, c.Y, pen);
    }
}

// The outline of a rectangle with a clear brush: its last column and row are the right and bottom edges.
void PenRectangle(TIEBitmap& b, const TRect& clip, const TRect& r, TPen& pen) {
    if (r.Width() <= 0 || r.Height() <= 0) {
        return;
    }
    // The rectangle's right and bottom are exclusive, hence the -1: (10, 10, 20, 15) is outlined
    // through columns 10 and 19 and rows 10 and 14.
    const TPoint pts[4] = {
        {r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}};
    PenPolygon(b, clip, pts, 4, pen);
}

// Returns the result by value so that several clips can be nested in one expression.
TRect Intersect(const TRect& a, const TRect& b) {
    TRect r;
    IntersectRect(r, a, b);
    return r;
}

// Lays an alpha colour over a rectangle: alpha 0 draws nothing, 255 fills, any other alpha moves each
// channel alpha/256 of the way towards the colour.
void CoverRect(TIEBitmap& b, const TRect& area, TAlphaColor color) {
    // Cutting to the bitmap first keeps the row pointers below inside the pixel data, so callers
    // may pass areas that reach outside it.
    const TRect r = Intersect(area, TRect(0, 0, b.Width(), b.Height()));
    const int alpha = color >> 24;
    if (r.IsEmpty() || alpha == 0) {
        return;
    }
    if (alpha == 255) {
        // FillRect is given the last column and row, not the exclusive edges.
        b.FillRect(r.Left, r.Top, r.Right - 1, r.Bottom - 1, AlphaColorRGBToColor(color));
        return;
    }
    // The low byte of the colour is blue, which matches the byte order of the pixels.
    const int c[3] = {int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)};
    for (int y = r.Top; y < r.Bottom; ++y) {
        uint8_t* p = b.PixelAddress(r.Left, y);
        for (int x = r.Left; x < r.Right; ++x, p += 3) {
            for (int i = 0; i < 3; ++i) {
                // The multiplication by 1024 and the shift by 18 together divide by 256. With
                // alpha 128, a channel of 200 moves towards 0 by 128 * 200 / 256 = 100 and becomes
                // 100. The largest product, 254 * 1024 * 255, still fits an int.
                p[i] = static_cast<uint8_t>(p[i] + ((alpha * 1024 * (c[i] - p[i])) >> 18));
            }
        }
    }
}

// Overrides the colour's own alpha with 255, so the area is replaced and never blended, even for a
// translucent colour.
void FillOpaque(TIEBitmap& b, const TRect& area, TAlphaColor color) {
    CoverRect(b, area, color | 0xFF000000u);
}

// Drops the alpha: the result is opaque, and callers that need translucency build their QColor
// themselves.
QColor ToQColor(TAlphaColor c) {
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// Inverts the three colour channels and keeps the alpha: 0xFF102030 gives 0xFFEFDFCF.
TAlphaColor Complement(TAlphaColor c) {
    return (c & 0xFF000000u) | (~c & 0x00FFFFFFu);
}

// TRect has exclusive right and bottom edges, while QRect::right() and bottom() name the last
// column and row. Code that works on the result has to add 1 to get just outside it.
QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// The image of a back buffer for a painter: the buffer's own pixels, never a copy.
QImage PaintableImage(TIEBitmap& ABitmap) {
    // The image borrows the memory, so the bitmap must outlive it and must not be reallocated
    // while it is in use. The format also requires a 24-bit buffer.
    return QImage(ABitmap.Bits(), ABitmap.Width(), ABitmap.Height(), ABitmap.RowLen(), QImage::Format_BGR888);
}

// The colour follows the parity of row plus column, counted from the area's top-left corner.
// Squares at the right and bottom are cut: size 16 in a width of 40 gives 16, 16 and 8. The size
// must be above 0, or the loops would not advance.
void Chessboard(QPainter& p, const QRect& area, int size, TAlphaColor c, Qt::BrushStyle style) {
    const QColor a = ToQColor(c);
    const QColor b = ToQColor(Complement(c));
    for (int y = area.top(), row = 0; y <= area.bottom(); y += size, ++row) {
        for (int x = area.left(), col = 0; x <= area.right(); x += size, ++col) {
            const QRect square = QRect(x, y, size, size).intersected(area);
            p.fillRect(square, QBrush((row + col) % 2 == 0 ? a : b, style));
        }
    }
}

// The window library's hatch brushes: 8 x 8 patterns repeated from the bitmap's origin, one byte a row,
// bit 7 the leftmost pixel, a set bit a pixel of the lines. In order: horizontal, vertical, forward
// diagonal (top left to bottom right), backward diagonal, cross, diagonal cross.
constexpr uint8_t kHatchPatterns[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08}, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}};

// The lines in the colour on white, the canvas's background colour between them.
QBrush HatchBrush(int AIndex, const QColor& AColor) {
    QImage tile(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool line = (kHatchPatterns[AIndex][y] & (0x80 >> x)) != 0;
            tile.setPixel(x, y, line ? AColor.rgb() : qRgb(255, 255, 255));
        }
    }
    return QBrush(tile);
}

// A shadow band that fades from dark at the sheet's edge over `depth` pixels, along one axis; drawn into
// the bitmap (clipped) when there is one, else with the painter.
void ShadowBand(QPainter& p, TIEBitmap* bitmap, const TRect& clip, const QRect& band, bool vertical,
                int depth, int strength) {
    for (int i = 0; i < depth; ++i) {
        // The alpha falls evenly from the sheet outwards. With strength 2 and depth 5 it runs 80,
        // 64, 48, 32, 16; with strength 1 it is half of that.
        const int alpha = std::clamp(strength * 40 * (depth - i) / depth, 0, 255);
        // A vertical band is built from one-pixel columns that go right, a horizontal one from
        // one-pixel rows that go down.
        const QRect line = vertical ? QRect(band.left() + i, band.top(), 1, band.height())
                                    : QRect(band.left(), band.top() + i, band.width(), 1);
        if (bitmap != nullptr) {
            const TRect r(line.left(), line.top(), line.left() + line.width(), line.top() + line.height());
            // Writing to the bitmap bypasses the painter's clip, so the line is cut to the update
            // area here. The shifted alpha with zero colour bits is translucent black.
            CoverRect(*bitmap, Intersect(r, clip), TAlphaColor(alpha) << 24);
        } else {
            p.fillRect(line, QColor(0, 0, 0, alpha));
        }
    }
}

// Quarter turns move whole pixels onto whole pixels; any other angle needs interpolation and
// leaves uncovered corners. Negative multiples of 90 count as quarter turns too.
bool Turned(int rotation) {
    return rotation % 90 != 0;
}

// A working bitmap turned by a layer's rotation with transparent corners (the alpha turned apart).
void TurnWithAlpha(TIEBitmap& bitmap, int rotation, TColor background, TResampleFilter filter) {
    if (rotation == 0) {
        return;
    }
    TIEBitmap* a = bitmap.AlphaChannel();
    a->SetFull(false);
    std::unique_ptr<TIEBitmap> alpha = bitmap.DetachAlphaChannel();
    const bool smooth = Turned(rotation) && filter != rfNone;
    RotateBitmapOwn(*alpha, rotation, smooth, 0);
    RotateBitmapOwn(bitmap, rotation, smooth, background);
    // Full stands for opaque everywhere. It is cleared again on the turned alpha, since the new
    // corners are transparent and must not be taken for solid.
    alpha->SetFull(false);
    bitmap.ReplaceAlphaChannel(std::move(alpha));
}

// The sizes of an empty box's placeholder: it is built at no more than the layer's size and the screen
// size w x h (m x o, the turned box), its unturned content l x t.
struct TPlaceholderSize {
    int m = 0, o = 0, l = 1, t = 1;
};

// Solves the turned box's size for the content. As m = l * |cos| + t * |sin| and t = l * height /
// width, l is m / (|cos| + |sin| * height / width). Content of 200 x 100 turned by 90 degrees has
// a box of 100 x 200: l = 100 / 0.5 = 200 and t = 200 / 2 = 100, if w and h don't limit it.
TPlaceholderSize PlaceholderSize(TLayer* layer, int w, int h) {
    TPlaceholderSize size;
    size.m = std::min(layer->Right() - layer->Left(), w);
    size.o = std::min(layer->Bottom() - layer->Top(), h);
    double s, c;
    AngleSinCos(layer->Rotation(), true, s, c);
    // At least 1, because each serves as a divisor below. l and t are also held at 1 or more so
    // that a bitmap can be allocated; m and o may still be 0, which the caller has to check.
    const double width = std::max(layer->Width(), 1);
    const double height = std::max(layer->Height(), 1);
    size.l = std::max(int(Round(size.m / (std::abs(c) + std::abs(s) * height / width))), 1);
    size.t = std::max(int(Round(size.o / (std::abs(c) + std::abs(s) * width / height))), 1);
    return size;
}

// The working picture of an empty text box's placeholder: the unturned content, opaque in the colour,
// turned like the layer with transparent corners.
void MakeTurnedPlaceholder(TIEBitmap& work, TLayer* layer, const TPlaceholderSize& size, TColor color,
                           TResampleFilter filter) {
    work.Allocate(size.l, size.t, ie24RGB);
    work.Fill(color);
    work.AlphaChannel()->Fill(RGBToColor(255, 255, 255));
    TurnWithAlpha(work, layer->Rotation(), AlphaColorRGBToColor(layer->AlphaColor()), filter);
}

int Scaled(int v, double f) {
    return int(Round(v * f));
}

// The working picture of an empty photo box's placeholder: the box's shape in light grey (its mask's
// frame window, cut by the mask's shape and covered by its decoration, with the mask's bounds scaled to
// the content size), turned like the layer, with the layer's shadow. (AOffX, AOffY) is where the picture's
// top-left lies from the top-left of the turned box, in working pixels.
void MakeFramePlaceholder(TIEBitmap& work, TLayer* layer, TFrameBoxMask* mask, const TPlaceholderSize& size,
                          TResampleFilter filter, double& AOffX, double& AOffY) {
    const TColor grey = RGBToColor(0xE0, 0xE0, 0xE0);
    const TRect bounds = mask != nullptr ? mask->BoundsRect() : TRect();
    // The content's centre in the working picture. Without a usable mask the content fills the
    // picture, so this is simply the middle.
    double cx = size.l / 2.0;
    double cy = size.t / 2.0;
    // The bounds are divisors below, so a mask with empty bounds or no size falls back to the
    // plain grey rectangle.
    if (mask != nullptr && bounds.Width() > 0 && bounds.Height() > 0 && mask->Width() > 0 &&
        mask->Height() > 0) {
        // Scales mask units to working pixels. If the bounds are 400 wide and the content 100, sx
        // is 0.25: a mask 480 wide gives W = 120, and a window starting at 40 starts at 10.
        const double sx = double(size.l) / bounds.Width();
        const double sy = double(size.t) / bounds.Height();
        const int W = std::max(Scaled(mask->Width(), sx), 1);
        const int H = std::max(Scaled(mask->Height(), sy), 1);
        const TRect f = mask->FrameRect();
        work.Allocate(W, H, ie24RGB);
        work.Fill(0);
        TIEBitmap* alpha = work.AlphaChannel();
        alpha->Fill(0);
        // The window is filled alike in the colours and in the alpha; everything round it stays at
        // alpha 0.
        work.FillRect(Scaled(f.Left, sx), Scaled(f.Top, sy), Scaled(f.Right, sx) - 1, Scaled(f.Bottom, sy) - 1,
                      grey);
        alpha->FillRect(Scaled(f.Left, sx), Scaled(f.Top, sy), Scaled(f.Right, sx) - 1,
                        Scaled(f.Bottom, sy) - 1, RGBToColor(255, 255, 255));
        alpha->SetFull(false);
        // The mask's shape replaces the window's alpha altogether. The conversion to 8-bit grey is
        // done on a copy, so the mask's own bitmap keeps its format.
        if (TIEBitmap* shape = mask->Alpha(); shape != nullptr && !shape->IsEmpty()) {
            TIEBitmap source;
            source.Assign(*shape);
            source.RemoveAlphaChannel();
            source.SetPixelFormat(ie8g);
            auto stretched = std::make_unique<TIEBitmap>(W, H, ie8g);
            ResampleBitmap(source, *stretched, filter);
            stretched->SetFull(false);
            work.ReplaceAlphaChannel(std::move(stretched));
        }
        if (TIEBitmap* decoration = mask->Bitmap(); decoration != nullptr && !decoration->IsEmpty()) {
            // The whole decoration is stretched over the whole working picture; the clip at the
            // end names the last column and row.
            decoration->RenderToTIEBitmap(work, 0, 0, W, H, 0, 0, decoration->Width(), decoration->Height(), true,
                                          false, 255, filter, ielNormal, 1.0, TRect(0, 0, W - 1, H - 1));
        }
        // With bounds from 40 to 440 and sx 0.25, cx is 240 * 0.25 = 60. It leaves the picture's
        // middle when the margins round the bounds are unequal.
        cx = (bounds.Left + bounds.Right) / 2.0 * sx;
        cy = (bounds.Top + bounds.Bottom) / 2.0 * sy;
    } else {
        work.Allocate(size.l, size.t, ie24RGB);
        work.Fill(grey);
        work.AlphaChannel()->Fill(RGBToColor(255, 255, 255));
    }
    // The content's centre, turned with the picture about the picture's centre, lands on the box's centre.
    const double dx = cx - work.Width() / 2.0;
    const double dy = cy - work.Height() / 2.0;
    TurnWithAlpha(work, layer->Rotation(), AlphaColorRGBToColor(layer->AlphaColor()), filter);
    double s, c;
    AngleSinCos(layer->Rotation(), true, s, c);
    // The picture's new middle plus the turned offset is where the content's centre now lies;
    // taking that from the box's centre gives the picture's corner. Unturned, with m = 100, a
    // picture 120 wide and dx = 0, this is 50 - 60 = -10: the frame sticks out 10 pixels to the
    // left.
    AOffX = size.m / 2.0 - (work.Width() / 2.0 + dx * c + dy * s);
    AOffY = size.o / 2.0 - (work.Height() / 2.0 - dx * s + dy * c);

    TLayerShadow* shadow = layer->Shadow();
    const int boxWidth = layer->Right() - layer->Left();
    const int boxHeight = layer->Bottom() - layer->Top();
    // The offsets are already set, so a box without a visible shadow is complete here. The size
    // tests protect the divisions below.
    if (shadow == nullptr || !shadow->Visible() || boxWidth <= 0 || boxHeight <= 0) {
        return;
    }
    // The shadow at the working scale, in a transparent picture grown to hold it.
    TLayerShadowParams params;
    // Shadow measures are in layer units and shrink with the picture: a radius of 8 on a layer
    // 1000 wide, built at 250, becomes 2.
    params.Radius = double(shadow->Radius()) * size.m / boxWidth;
    params.OffsetX = int(Round(double(shadow->OffsetX()) * size.m / boxWidth));
    params.OffsetY = int(Round(double(shadow->OffsetY()) * size.o / boxHeight));
    // Turns the range 0 to 255 into a percentage: 255 gives 100 and 128 gives 50.
    params.Intensity = int(Round(shadow->Transparency() * 100.0 / 255));
    params.Color = AlphaColorRGBToColor(shadow->AlphaColor());
    // Room for the blur on each side, two and a half times the radius: a radius of 2 adds 5
    // pixels.
    const int grow = int(Round(params.Radius * 2.5));
    // The canvas must hold both the picture and its shifted, blurred shadow. For a picture 100
    // wide, an offset of 3 and a grow of 5, left is -2 and right 108, so the canvas is 110 wide
    // and the picture sits at column 2.
    const int left = std::min(0, params.OffsetX - grow);
    const int top = std::min(0, params.OffsetY - grow);
    const int right = std::max(work.Width(), work.Width() + params.OffsetX + grow);
    const int bottom = std::max(work.Height(), work.Height() + params.OffsetY + grow);
    PlaceInLayerCanvas(work, right - left, bottom - top, -left, -top, &params);
    // left and top are 0 or negative. Moving the origin by them keeps the picture itself where it
    // was while the canvas grows round it.
    AOffX += left;
    AOffY += top;
}

}  // namespace

// ---- Layer screen caches

void TAlbumViewer::FreeLayerCache(TLayer* ALayer) {
    FLayerCaches.erase(ALayer);
}

// Drops the scaled pictures and the placeholders of all layers; each is built again when its layer
// is next painted.
void TAlbumViewer::FreeLayerCaches() {
    FLayerCaches.clear();
}

// Makes an empty entry on first use. The entry lives on the heap behind a pointer, so the returned
// reference survives the adding of other layers and ends only when this layer's entry is freed.
TAlbumViewer::TLayerCache& TAlbumViewer::LayerCache(TLayer* ALayer) {
    std::unique_ptr<TLayerCache>& slot = FLayerCaches[ALayer];
    if (!slot) {
        slot = std::make_unique<TLayerCache>();
    }
    return *slot;
}

// Draws one layer in three stages: check whether the cached scaled picture still fits, rebuild it
// if not, then copy or blend it into the buffer. x, y, w and h are the layer's whole box on
// screen, AROI the part that may be touched, with exclusive edges.
void TAlbumViewer::PaintLayer(TIEBitmap& ABitmap, TLayer* ALayer, const TRect& AROI, int x, int y, int w,
                              int h, TResampleFilter AFilter) {
    const bool solid = FBackgroundStyle == iebsSolid;
    // The bitmap renderer takes its clip by last column and row, while the layer's own renderer
    // and the copy path use AROI as it is.
    const TRect clip(AROI.Left, AROI.Top, AROI.Right - 1, AROI.Bottom - 1);
    TLayerCache& cache = LayerCache(ALayer);
    // The position is not part of the test: scrolling reuses the cached pixels, and only a new
    // size, a new filter or a changed layer forces a rebuild.
    bool valid =
        cache.Valid && cache.W == w && cache.H == h && cache.Filter == AFilter && !ALayer->Modified();
    if (valid) {
        // An unmodified layer answers its picture without drawing it.
        const TIEBitmap* source = ALayer->Bitmap();
        // Catches a picture that was swapped or a source window that moved without the layer being
        // marked as modified.
        valid = source->Bits() == cache.SrcBits && source->Width() == cache.SrcW &&
                source->Height() == cache.SrcH && ALayer->XSrc() == cache.SrcX &&
                ALayer->YSrc() == cache.SrcY && ALayer->DxSrc() == cache.SrcDX &&
                ALayer->DySrc() == cache.SrcDY;
    }
    if (!valid) {
        // Marked invalid first, so that a return on the way leaves an entry that will be tried
        // again at the next paint.
        cache.Valid = false;
        cache.UseSource = false;
        cache.Pixels.FreeImage();
        if (ALayer->Modified()) {
            // The kind draws its content at the destination's size; the one-pixel target takes nothing of it.
            TIEBitmap probe(1, 1, ie24RGB);
            ALayer->RenderToBitmap(probe, TRect(), x - 2, y - 2, w, h, true, true, AFilter);
        }
        const TIEBitmap* source = ALayer->Modified() ? nullptr : ALayer->Bitmap();
        const int dxSrc = ALayer->DxSrc();
        const int dySrc = ALayer->DySrc();
        // The size the whole picture would have on screen, not just its shown window: a source
        // 1200 wide with a window of 1000 shown at 500 gives 600. The 64-bit product cannot
        // overflow where an int could.
        const int64_t cw = source && dxSrc > 0 ? int64_t(source->Width()) * w / dxSrc : 0;
        const int64_t ch = source && dySrc > 0 ? int64_t(source->Height()) * h / dySrc : 0;
        // A kind that stays modified, a picture in another format or one far larger than the client area
        // (a layer at a high zoom) is drawn directly, clipped to what shows.
        const int64_t budget = std::max<int64_t>(int64_t(4) * ABitmap.Width() * ABitmap.Height(), 1 << 22);
        // A layer read from a project has a picture but no render geometry until it is drawn once.
        if (source == nullptr || source->PixelFormat() != ie24RGB || cw * ch > budget || dxSrc <= 0 ||
            dySrc <= 0) {
            // Nothing is cached on this route, so such a layer is drawn anew at each paint.
            ALayer->RenderToBitmap(ABitmap, AROI, x, y, w, h, true, solid, AFilter);
            return;
        }
        cache.W = w;
        cache.H = h;
        cache.Filter = AFilter;
        cache.SrcBits = source->Bits();
        cache.SrcW = source->Width();
        cache.SrcH = source->Height();
        cache.SrcX = ALayer->XSrc();
        cache.SrcY = ALayer->YSrc();
        cache.SrcDX = dxSrc;
        cache.SrcDY = dySrc;
        // Set before the checks for empty sizes: a layer with nothing to show then counts as
        // cached with empty pixels, and later paints leave early instead of trying again.
        cache.Valid = true;
        if (source->IsEmpty() || dxSrc <= 0 || dySrc <= 0 || w <= 0 || h <= 0) {
            return;
        }
        // The same placement as the layer's own drawing.
        cache.DX = MulDiv(-cache.SrcX, w, dxSrc);
        cache.DY = MulDiv(-cache.SrcY, h, dySrc);
        const int pw = MulDiv(source->Width(), w, dxSrc);
        const int ph = MulDiv(source->Height(), h, dySrc);
        if (pw <= 0 || ph <= 0) {
            return;
        }
        // At the picture's own size the layer's picture serves as it is.
        if (pw == source->Width() && ph == source->Height()) {
            cache.UseSource = true;
        } else {
            cache.UseSource = false;
            cache.Pixels.Allocate(pw, ph, ie24RGB);
            ResampleBitmapOwn(*source, cache.Pixels, AFilter);
            // The alpha is scaled separately and only when it is not fully opaque. Without it the
            // cached picture has no alpha channel and qualifies for the plain copy below.
            if (source->HasAlphaChannel() && !const_cast<TIEBitmap*>(source)->AlphaChannel()->Full()) {
                TIEBitmap* alpha = cache.Pixels.AlphaChannel();
                ResampleBitmapOwn(*const_cast<TIEBitmap*>(source)->AlphaChannel(), *alpha, AFilter);
                alpha->SetFull(false);
            }
        }
    }
    TIEBitmap* pixels = cache.UseSource ? ALayer->Bitmap() : &cache.Pixels;
    if (pixels->IsEmpty()) {
        return;
    }
    // An opaque picture laid normally at full strength is a copy of its visible part.
    const bool opaque = !pixels->HasAlphaChannel() || pixels->AlphaChannel()->Full();
    // All three conditions are needed: with any transparency, reduced strength or other blend
    // operation the pixels underneath take part in the result.
    if (opaque && ALayer->Transparency() >= 255 && ALayer->RenderOperation() == ielNormal) {
        // The copy does no clipping of its own here, so the part is cut to both the allowed area
        // and the buffer beforehand.
        TRect part = Intersect(Bounds(x + cache.DX, y + cache.DY, pixels->Width(), pixels->Height()), AROI);
        part = Intersect(part, TRect(0, 0, ABitmap.Width(), ABitmap.Height()));
        if (!part.IsEmpty()) {
            // Turns the destination corner back into a place in the picture: if the picture starts
            // at screen column -50 and the visible part at 0, copying starts at its column 50.
            pixels->CopyRectTo(ABitmap, part.Left - x - cache.DX, part.Top - y - cache.DY, part.Left,
                               part.Top, part.Width(), part.Height());
        }
        return;
    }
    // Source and destination have the same size, so the filter is rfNone: the scaling was done
    // when the cache was filled.
    pixels->RenderToTIEBitmap(ABitmap, x + cache.DX, y + cache.DY, pixels->Width(), pixels->Height(), 0, 0,
                              pixels->Width(), pixels->Height(), true, solid, ALayer->Transparency(), rfNone,
                              ALayer->RenderOperation(), 1.0, clip);
}

// ---- PaintToEx

TRect TAlbumViewer::ScreenRect(const TRect& r) const {
    return TRect(XBmp2Scr(r.Left), YBmp2Scr(r.Top), XBmp2Scr(r.Right), YBmp2Scr(r.Bottom));
}

void TAlbumViewer::PaintToEx(TIEBitmap& ABitmap, const TRect* AUpdRect, bool ADrawBackground) {
    ComputeRenderRects();
    RebuildLookupTables();
    const TRect all(0, 0, ABitmap.Width(), ABitmap.Height());
    const TRect upd = AUpdRect != nullptr ? Intersect(*AUpdRect, all) : all;
    // The painting below steps through pixels three bytes at a time, so any other format is
    // refused along with an empty update.
    if (upd.IsEmpty() || ABitmap.PixelFormat() != ie24RGB) {
        return;
    }
    const TRect view = ViewRect();
    // Shared with DrawLayerBox, PaintPages and PaintPalas, which read it through PaintClip. It is
    // emptied at the end of the paint, and a new early return in between would leave a stale clip
    // behind.
    FPaintClip = upd;
    QImage image = PaintableImage(ABitmap);
    // A painter for the decorations, made for each call so that no painter is open while pixels are
    // written directly.
    auto decorate = [&](auto draw) {
        if (FDecorator != nullptr) {
            QPainter p(&image);
            p.setClipRect(ToQRect(upd));
            draw(p);
        }
    };

    // Background.
    if (ADrawBackground) {
        QPainter p(&image);
        p.setClipRect(ToQRect(upd));
        bool handled = false;
        if (OnDrawBackground) {
            OnDrawBackground(this, p, all, handled);
        }
        // A handler that leaves the flag false gets the built-in background painted on top of what
        // it drew.
        if (!handled) {
            PaintBackground(p, all, view, &ABitmap, upd);
        }
    }

    // Boxes on screen.
    const TRect mediaBox = FBoxes.MediaBox();
    const TRect trimBox = FBoxes.TrimBox();
    const TRect media = ScreenRect(mediaBox);
    const TRect trim(XBmp2Scr(trimBox.Left), YBmp2Scr(trimBox.Top), XBmp2Scr(trimBox.Right - 1) + 1,
                     YBmp2Scr(trimBox.Bottom));
    const TRect displayBleed = ScreenRect(FBoxes.DisplayBleedBox());

    // Layers: those up to the last mask layer that stays at the bottom lie under the sheet colour.
    const int count = FLayers != nullptr ? FLayers->Count() : 0;
    // The number of layers under the sheet colour. With five layers and the last bottom mask at
    // index 1 this is 2: layers 0 and 1 are painted, then the sheet colour, then layers 2 to 4.
    int bottom = 0;
    for (int i = 0; i < count; ++i) {
        TLayer* layer = FLayers->Get(i);
        if ((layer->Flags() & lyMask) != 0 && layer->StayOnBottom()) {
            bottom = i + 1;
        }
    }
    // Overwritten at each paint: the media outline near the end shows only when a mask layer stays
    // at the bottom, whatever a caller stored here.
    DrawOptions.MediaBounds = bottom > 0;
    auto inSelection = [this](TLayer* layer) {
        return std::find(FMultiSelectedLayers.begin(), FMultiSelectedLayers.end(), layer) !=
               FMultiSelectedLayers.end();
    };
    for (int i = 0; i < count; ++i) {
        TLayer* layer = FLayers->Get(i);
        // Placed ahead of the visibility test, so the sheet colour is laid even when the layer at
        // this index is hidden.
        if (i == bottom) {
            PaintSheetFill(ABitmap, Intersect(view, upd), Intersect(trim, upd));
        }
        // The current layer is drawn unfiltered. When another layer becomes current, the filter of
        // both changes, and PaintLayer rebuilds their cached pictures.
        const TResampleFilter filter = layer == FCurrentLayer ? rfNone : FZoomFilter;
        if (!layer->Visible() || view.Width() == 0 || view.Height() == 0) {
            continue;
        }
        const int x = XBmp2Scr(layer->Left());
        const int y = YBmp2Scr(layer->Top());
        const int w = XBmp2Scr(layer->Right()) - x;
        const int h = YBmp2Scr(layer->Bottom()) - y;
        // These screen coordinates outlive the loop: the bleed pass and the selection frames below
        // read them. They are set even for a layer that turns out to lie outside the view.
        layer->DrawingInfo.XDst = x;
        layer->DrawingInfo.YDst = y;
        layer->DrawingInfo.WidthDst = w;
        layer->DrawingInfo.HeightDst = h;
        layer->DrawingInfo.XSrc = 0;
        layer->DrawingInfo.YSrc = 0;
        layer->DrawingInfo.WidthSrc = layer->Right() - layer->Left();
        layer->DrawingInfo.HeightSrc = layer->Bottom() - layer->Top();
        layer->ClientAreaBox = TRect(x, y, x + w, y + h);
        if (!layer->ClientAreaBox.IntersectsWith(view)) {
            continue;
        }
        if (layer->Empty()) {
            // Placeholders are confined to the trim box, whatever the bleed option says.
            const TRect clip = Intersect(Intersect(Intersect(view, trim), Bounds(x, y, w, h)), upd);
            if (!clip.IsEmpty()) {
                layer->FixResizeLayer();
                if (dynamic_cast<TFrameBox*>(layer) != nullptr) {
                    PaintEmptyFrame(ABitmap, layer, clip, x, y, w, h);
                } else if (dynamic_cast<TRTFBox*>(layer) != nullptr) {
                    PaintEmptyText(ABitmap, layer, clip, x, y, w, h);
                }
            }
        } else {
            TRect roi;
            // The first matching rule sets how far a layer may paint: a mask over the whole
            // buffer, any layer up to the display bleed when that is shown, a locked layer or an
            // untrimmed background over the view, all others only inside the trim box.
            if ((layer->Flags() & lyMask) != 0) {
                roi = all;
            } else if (DrawOptions.DisplayBleed) {
                roi = displayBleed;
            } else if (layer->Locked() || (layer->Background() && !FBoxes.TrimBackground())) {
                roi = view;
            } else {
                roi = Intersect(view, trim);
            }
            roi = Intersect(roi, upd);
            if (!roi.IsEmpty()) {
                PaintLayer(ABitmap, layer, roi, x, y, w, h, filter);
            }
        }
        std::vector<TPoint> corners;
        layer->GetRotatedPoints(corners);
        for (size_t k = 0; k < 4 && k < corners.size(); ++k) {
            // Scales by the zoom percentage, then adds the sheet's offset and takes off the scroll
            // position. A corner at 300 with a zoom of 50, an offset of 20 and a scroll of 40
            // lands at 150 + 20 - 40 = 130.
            layer->DrawingInfo.RotatedDest[k] = TPoint{
                static_cast<int>(Trunc(corners[k].X * ZoomX() / 100)) + FGeometry.OffX - FGeometry.ViewX,
                static_cast<int>(Trunc(corners[k].Y * ZoomY() / 100)) + FGeometry.OffY - FGeometry.ViewY};
        }
        decorate([&](QPainter& p) { FDecorator->DrawLayerInfo(*this, ABitmap, p, layer); });
        // The current and the selected layers are left out because they get their frame further
        // down; a second pass of the inverting pen would wipe out the first.
        if (layer->InvalidContent() && layer->Selectable() && layer != FCurrentLayer && !inSelection(layer)) {
            DrawLayerBox(ABitmap, layer);
        }
    }
    // The loop never reaches index bottom when there are no layers, or when the last layer is
    // itself a bottom mask, so the sheet colour is laid here.
    if (bottom == count) {
        PaintSheetFill(ABitmap, Intersect(view, upd), Intersect(trim, upd));
    }

    // Pages, and the grey of black-and-white pages.
    if (FPages != nullptr) {
        for (TPage* page : *FPages) {
            const TRect r = ScreenRect(page->BoundRect());
            if (!r.IntersectsWith(view)) {
                continue;
            }
            const TRect clip = Intersect(view, upd);
            if (clip.IsEmpty()) {
                continue;
            }
            page->RenderToBitmap(ABitmap, clip, r.Left, r.Top, r.Width(), r.Height(), true,
                                 FBackgroundStyle == iebsSolid, FZoomFilter);
            // Works on the finished buffer, so the layers already painted inside the page turn
            // grey as well.
            if (page->ColorSpace() == ie8g) {
                const TRect g = Intersect(clip, r);
                for (int y = g.Top; y < g.Bottom; ++y) {
                    uint8_t* p = ABitmap.PixelAddress(g.Left, y);
                    for (int x = g.Left; x < g.Right; ++x, p += 3) {
                        // Weighted brightness in thousandths, with 500 added to round to nearest;
                        // p[2] is red. Pure red gives (299 * 255 + 500) / 1000 = 76.
                        const uint8_t v =
                            static_cast<uint8_t>((299 * p[2] + 587 * p[1] + 114 * p[0] + 500) / 1000);
                        p[0] = p[1] = p[2] = v;
                    }
                }
            }
        }
    }

    // Display bleed: white corners, darkened side bands, the information icons again on top.
    if (DrawOptions.DisplayBleed) {
        const TRect& d = displayBleed;
        const TRect& m = media;
        for (const TRect& corner :
             {TRect(d.Left, d.Top, m.Left, m.Top), TRect(m.Right, d.Top, d.Right, m.Top),
              TRect(m.Right, m.Bottom, d.Right, d.Bottom), TRect(d.Left, m.Bottom, m.Left, d.Bottom)}) {
            CoverRect(ABitmap, Intersect(corner, upd), 0xFFFFFFFF);
        }
        for (const TRect& band :
             {TRect(m.Left, d.Top, m.Right, m.Top), TRect(m.Left, m.Bottom, m.Right, d.Bottom),
              TRect(d.Left, m.Top, m.Left, m.Bottom), TRect(m.Right, m.Top, d.Right, m.Bottom)}) {
            // Black at alpha 128 halves each channel: 200 becomes 100.
            CoverRect(ABitmap, Intersect(band, upd), 0x80000000);
        }
        for (int i = 0; i < count; ++i) {
            TLayer* layer = FLayers->Get(i);
            // Only layers that begin left of or above the media box are drawn again, since the
            // bands have just darkened what was painted there.
            if (layer->Visible() && !layer->Empty() &&
                (layer->DrawingInfo.XDst < m.Left || layer->DrawingInfo.YDst < m.Top)) {
                decorate([&](QPainter& p) { FDecorator->DrawLayerInfo(*this, ABitmap, p, layer); });
            }
        }
    }

    // Selection (not while another control has the keys).
    if (FSelectionShown && !FMultiSelectedLayers.empty()) {
        for (TLayer* layer : FMultiSelectedLayers) {
            DrawLayerBox(ABitmap, layer);
        }
    } else if (FSelectionShown && FCurrentLayer != nullptr) {
        DrawLayerBox(ABitmap, FCurrentLayer);
        // The call point of the grips unit: move gadget, grips or corner marks, then the delta.
        TLayer* current = FCurrentLayer;
        // The gadget disappears while the layer is being dragged.
        if (FShowTransformControls && current->Movable() && !HasMouseInteract(miMoveLayer)) {
            decorate([&](QPainter& p) { FDecorator->DrawMoveGadget(*this, ABitmap, p, current); });
        }
        // Grips and corner marks exclude each other: the marks appear only while selecting, and
        // only if the grips are not shown.
        if (FShowTransformControls && current->Resizable()) {
            decorate([&](QPainter& p) { FDecorator->DrawGrips(*this, ABitmap, p, current); });
        } else if (HasMouseInteract(miSelectLayer) && current->Selectable()) {
            decorate([&](QPainter& p) { FDecorator->DrawCornerMarks(*this, ABitmap, p, current); });
        }
        decorate([&](QPainter& p) { FDecorator->DrawDelta(*this, ABitmap, p); });
    }

    // Overlays.
    if (DrawOptions.PageBounds) {
        PaintPages(ABitmap);
    }
    if (DrawOptions.Palas) {
        QPainter p(&image);
        p.setClipRect(ToQRect(upd));
        PaintPalas(ABitmap, p);
    }
    if (DrawOptions.MediaBounds) {
        TPen pen{RGBToColor(0xC0, 0xC0, 0xC0), pmCopy, psDot};
        PenRectangle(ABitmap, upd, media, pen);
    }
    if (DrawOptions.MediaBounds2) {
        TPen pen{RGBToColor(0xFF, 0xFF, 0xFF), pmCopy, psDash};
        // Runs one pixel outside the media box. As its right and bottom are exclusive, they
        // already name the first column and row beyond it: a box from 10 to 110 is framed by
        // columns 9 and 110.
        const TPoint pts[4] = {{media.Left - 1, media.Top - 1},
                               {media.Right, media.Top - 1},
                               {media.Right, media.Bottom},
                               {media.Left - 1, media.Bottom}};
        PenPolygon(ABitmap, upd, pts, 4, pen);
    }
    FPaintClip = TRect();
}

// ---- Background

void TAlbumViewer::DrawBackgroundToCanvas(QPainter& APainter, int AWidth, int AHeight) {
    PaintBackground(APainter, TRect(0, 0, AWidth, AHeight), TRect(), nullptr, TRect());
}

void TAlbumViewer::PaintBackground(QPainter& p, const TRect& AArea, const TRect& ASheet, TIEBitmap* ABitmap,
                                   const TRect& AClip) {
    const QRect area = ToQRect(AArea);
    // Plain fills of the back buffer go straight into its rows.
    auto fill = [&](TAlphaColor color) {
        // Direct writes ignore the painter's clip, so the update rectangle is applied by hand.
        if (ABitmap != nullptr) {
            FillOpaque(*ABitmap, Intersect(AArea, AClip), color);
        } else {
            p.fillRect(area, ToQColor(color));
        }
    };
    const QRect sheet = ToQRect(ASheet);
    const QColor c = ToQColor(FBackground);
    const QColor nc = ToQColor(Complement(FBackground));
    const bool sheetShown = ASheet.Width() >= 2 && ASheet.Height() >= 2;
    switch (FBackgroundStyle) {
        case iebsSolid:
            fill(FBackground);
            break;
        // This style fills nothing here; only the wallpaper, if one is set, is drawn further down.
        case iebsBlurredImage:
            break;
        case iebsHorizontal:
        case iebsVertical:
        case iebsFDiagonal:
        case iebsBDiagonal:
        case iebsCross:
        case iebsDiagCross: {
            // Relies on the six hatch styles following one another in the enumeration in the same
            // order as the pattern table. A style inserted between them would shift the patterns
            // or index past the table.
            p.fillRect(area, HatchBrush(FBackgroundStyle - iebsHorizontal, c));
            break;
        }
        case iebsChessboard:
            Chessboard(p, area, FChessboardSize, FBackground, FChessboardBrushStyle);
            break;
        case iebsDiagonals:
            p.fillRect(area, c);
            p.setPen(nc);
            p.drawLine(area.topLeft(), area.bottomRight());
            p.drawLine(area.topRight(), area.bottomLeft());
            break;
        case iebsCropped:
            p.fillRect(area, QColor(0xD3, 0xD3, 0xD3));
            if (sheetShown) {
                // For a sheet covering columns 100 to 199 the edge lines lie at 98 and 200. Grey
                // above and left with white below and right makes the sheet look sunken.
                const QRect edge = sheet.adjusted(-2, -2, 1, 1);
                p.setPen(QColor(0x80, 0x80, 0x80));
                p.drawLine(edge.topLeft(), edge.topRight());
                p.drawLine(edge.topLeft(), edge.bottomLeft());
                p.setPen(Qt::white);
                p.drawLine(edge.bottomLeft(), edge.bottomRight());
                p.drawLine(edge.topRight(), edge.bottomRight());
            }
            break;
        case iebsCropShadow:
            fill(FBackground);
            if (sheetShown) {
                // Both bands start in the first column or row beyond the sheet. They are longer
                // than the sheet's sides so that they meet at the bottom right corner, where they
                // overlap and the shadow is darker.
                ShadowBand(p, ABitmap, AClip, QRect(sheet.right() + 1, sheet.top(), 5, sheet.height() + 3),
                           true, 5, 2);
                ShadowBand(p, ABitmap, AClip, QRect(sheet.left(), sheet.bottom() + 1, sheet.width() + 4, 5),
                           false, 5, 2);
            }
            break;
        case iebsGradient: {
            QLinearGradient gradient(area.topLeft(), area.bottomLeft());
            gradient.setColorAt(0, c);
            gradient.setColorAt(1, ToQColor(FGradientEndColor));
            p.fillRect(area, gradient);
            break;
        }
        case iebsSoftShadow:
            fill(FBackground);
            if (ASheet.Width() > 1 && ASheet.Height() > 1) {
                // The same build as the crop shadow at half strength, shifted 2 pixels along the
                // sheet so that the shadow starts below its top right corner and right of its
                // bottom left one.
                ShadowBand(p, ABitmap, AClip,
                           QRect(sheet.right() + 1, sheet.top() + 2, 5, sheet.height() + 3), true, 5, 1);
                ShadowBand(p, ABitmap, AClip,
                           QRect(sheet.left() + 2, sheet.bottom() + 1, sheet.width() + 3, 5), false, 5, 1);
                // The two inner sides fade outwards too.
                for (int i = 0; i < 5; ++i) {
                    // Runs 40, 32, 24, 16, 8, the same steps as the outer bands. These lines go
                    // through the painter, which does the clipping.
                    const int alpha = 40 * (5 - i) / 5;
                    p.fillRect(QRect(sheet.left() - 1 - i, sheet.top(), 1, sheet.height()),
                               QColor(0, 0, 0, alpha));
                    p.fillRect(QRect(sheet.left(), sheet.top() - 1 - i, sheet.width(), 1),
                               QColor(0, 0, 0, alpha));
                }
            }
            break;
        case iebsPhotoLike:
            p.fillRect(area, QColor(0xB0, 0xB0, 0xB0));
            if (!ASheet.IsEmpty()) {
                p.setPen(Qt::black);
                p.setBrush(Qt::NoBrush);
                // drawRect with a pen reaches one pixel past the rectangle's width and height. For
                // a sheet from 100 to 199 the outline falls on 99 and 200, just outside the
                // chessboard.
                p.drawRect(sheet.adjusted(-1, -1, 0, 0));
                Chessboard(p, sheet, FChessboardSize, FBackground, FChessboardBrushStyle);
            }
            break;
    }
    // Laid over whatever the style painted, so an opaque wallpaper hides the style where it
    // reaches.
    if (!FWallPaper.isNull()) {
        switch (FWallPaperStyle) {
            case iewoNormal:
                p.drawImage(QPoint(0, 0), FWallPaper);
                break;
            case iewoStretch:
                p.drawImage(area, FWallPaper);
                break;
            case iewoTile:
                // Tiles start at the origin, which fits because both callers pass an area that
                // begins at (0, 0). An image that is not null has a width and height above 0, so
                // the loops advance.
                for (int y = 0; y < area.height(); y += FWallPaper.height()) {
                    for (int x = 0; x < area.width(); x += FWallPaper.width()) {
                        p.drawImage(QPoint(x, y), FWallPaper);
                    }
                }
                break;
        }
    }
}

// ---- Sheet colour

void TAlbumViewer::PaintSheetFill(TIEBitmap& ABitmap, const TRect& AView, const TRect& ATrim) {
    // When the background is trimmed, the media colour covers the whole view and the sheet colour
    // only the trim box. Both are laid opaque, so the sheet colour's alpha plays no part in this
    // branch.
    if (FBoxes.TrimBackground() && FBoxes.MediaBox() != FBoxes.TrimBox()) {
        FillOpaque(ABitmap, AView, FMediaBoxColor);
        if (FBackgroundColor != FMediaBoxColor) {
            FillOpaque(ABitmap, ATrim, FBackgroundColor);
        }
    } else {
        // A translucent sheet colour needs the media colour beneath it, or the viewer's background
        // and bottom layers would show through. With full alpha the first coat would be hidden and
        // is saved.
        if ((FBackgroundColor >> 24) < 255) {
            CoverRect(ABitmap, AView, FMediaBoxColor);
        }
        CoverRect(ABitmap, AView, FBackgroundColor);
    }
    if (FBackgroundStyle == iebsCropShadow) {
        // The whole view's frame, drawn where the update reaches.
        const TRect v = ViewRect();
        const TRect frame = Bounds(v.Left - 1, v.Top - 1, v.Width() + 2, v.Height() + 2);
        // The frame lies one pixel outside the view, so the clip is widened by one on each side;
        // otherwise the line would be cut away.
        const TRect clip(AView.Left - 1, AView.Top - 1, AView.Right + 1, AView.Bottom + 1);
        TPen pen{0, pmCopy, psSolid};
        PenRectangle(ABitmap, clip, frame, pen);
    }
}

// ---- Placeholders of empty boxes

void TAlbumViewer::PaintPlaceholderText(QPainter& APainter, const QString& AText, const TRect& ARect) {
    if (AText.isEmpty()) {
        return;
    }
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const QRect bounds = metrics.boundingRect(AText);
    // A text that does not fit is left out whole, neither shortened nor wrapped.
    if (bounds.width() > ARect.Width() || metrics.height() > ARect.Height()) {
        return;
    }
    APainter.setFont(font);
    APainter.setPen(QColor(0x7D, 0x7D, 0x7D));
    APainter.drawText(ToQRect(ARect), Qt::AlignCenter, AText);
}

void TAlbumViewer::PaintEmptyFrame(TIEBitmap& ABitmap, TLayer* ALayer, const TRect& AClip, int x, int y,
                                   int w, int h) {
    const int rotation = ALayer->Rotation();
    auto* frame = dynamic_cast<TFrameBox*>(ALayer);
    TFrameBoxMask* mask = frame != nullptr ? frame->Mask() : nullptr;
    // Without a mask and at a quarter turn the box is a plain upright rectangle, so it is tinted
    // directly with no working picture. Alpha 0xDC is 220: white goes from 255 to 228 on the way
    // to 224.
    if (mask == nullptr && rotation % 90 == 0) {
        CoverRect(ABitmap, AClip, 0xDCE0E0E0);
    } else {
        const TPlaceholderSize size = PlaceholderSize(ALayer, w, h);
        // Both sizes become divisors below.
        if (size.m > 0 && size.o > 0) {
            // The picture is built again only when what it shows changed; paints in between reuse it.
            TLayerCache& cache = LayerCache(ALayer);
            TLayerShadow* shadow = ALayer->Shadow();
            const bool shadowed = shadow != nullptr && shadow->Visible();
            const TRect maskFrame = mask != nullptr ? mask->FrameRect() : TRect();
            const TRect maskBounds = mask != nullptr ? mask->BoundsRect() : TRect();
            // Lists what the placeholder is built from. Any further value that
            // MakeFramePlaceholder comes to use must be added, or the old picture would go on
            // being shown. A hidden shadow enters as zeros, so changes to it cause no rebuild.
            const std::vector<int64_t> key = {
                size.m, size.o, size.l, size.t, rotation, ALayer->AlphaColor(), FZoomFilter,
                reinterpret_cast<intptr_t>(mask), mask != nullptr ? mask->Width() : 0,
                mask != nullptr ? mask->Height() : 0, maskFrame.Left, maskFrame.Top, maskFrame.Right,
                maskFrame.Bottom, maskBounds.Left, maskBounds.Top, maskBounds.Right, maskBounds.Bottom, shadowed,
                shadowed ? shadow->OffsetX() : 0, shadowed ? shadow->OffsetY() : 0, shadowed ? shadow->Radius() : 0,
                shadowed ? shadow->Transparency() : 0, shadowed ? int64_t(shadow->AlphaColor()) : 0};
            if (cache.PlaceholderKey != key) {
                MakeFramePlaceholder(cache.Placeholder, ALayer, mask, size, FZoomFilter, cache.PlaceholderX,
                                     cache.PlaceholderY);
                cache.PlaceholderKey = key;
            }
            const TIEBitmap& work = cache.Placeholder;
            // The working picture never exceeds the layer's own size, so at a higher zoom it is
            // stretched here. With m = 200 and w = 600, fx is 3, and an offset of -10 becomes -30
            // on screen.
            const double fx = double(w) / size.m;
            const double fy = double(h) / size.o;
            const TRect clip(AClip.Left, AClip.Top, AClip.Right - 1, AClip.Bottom - 1);
            work.RenderToTIEBitmap(ABitmap, x + int(Round(cache.PlaceholderX * fx)), y + int(Round(cache.PlaceholderY * fy)),
                                   Scaled(work.Width(), fx), Scaled(work.Height(), fy), 0, 0, work.Width(),
                                   work.Height(), true, true, 220, FZoomFilter, ielNormal, 1.0, clip);
        }
    }
    QImage image = PaintableImage(ABitmap);
    QPainter p(&image);
    p.setClipRect(ToQRect(AClip));
    // Centred in the visible part of the box, so the text stays in sight when the box is partly
    // scrolled out. The update rectangle only clips it: used for centring, it would move the text
    // with each partial repaint.
    PaintPlaceholderText(p, FStringResource[0], Intersect(Bounds(x, y, w, h), ViewRect()));
}

void TAlbumViewer::PaintEmptyText(TIEBitmap& ABitmap, TLayer* ALayer, const TRect& AClip, int x, int y, int w,
                                  int h) {
    const int rotation = ALayer->Rotation();
    // At quarter turns the box is an upright rectangle and a tint is enough. Only other angles
    // need a turned picture, which is built at each paint and not cached; the strength of 220
    // equals the 0xDC of the tint.
    if (Turned(rotation)) {
        TIEBitmap work;
        MakeTurnedPlaceholder(work, ALayer, PlaceholderSize(ALayer, w, h), RGBToColor(255, 255, 255),
                              FZoomFilter);
        const TRect clip(AClip.Left, AClip.Top, AClip.Right - 1, AClip.Bottom - 1);
        work.RenderToTIEBitmap(ABitmap, x, y, w, h, 0, 0, work.Width(), work.Height(), true, true, 220,
                               FZoomFilter, ielNormal, 1.0, clip);
    } else {
        CoverRect(ABitmap, AClip, 0xDCFFFFFF);
    }
    QImage image = PaintableImage(ABitmap);
    QPainter p(&image);
    p.setClipRect(ToQRect(AClip));
    PaintPlaceholderText(p, FStringResource[1], Bounds(x, y, w, h));
}

// ---- Selection frame

TRect TAlbumViewer::PaintClip(const TIEBitmap& ABitmap) const {
    const TRect all(0, 0, ABitmap.Width(), ABitmap.Height());
    return FPaintClip.IsEmpty() ? all : Intersect(FPaintClip, all);
}

void TAlbumViewer::DrawLayerBox(TIEBitmap& ABitmap, TLayer* ALayer) {
    // A handler replaces the built-in frame entirely.
    if (OnDrawLayerBox) {
        OnDrawLayerBox(this, ABitmap, ALayer);
        return;
    }
    const TRect all = PaintClip(ABitmap);
    // The inverting pen ignores its colour. The current layer is told apart by the masking pen,
    // which strips the red channel instead of inverting.
    TPen pen{0, pmNot, psDot};
    if (ALayer == FCurrentLayer) {
        pen.Color = RGBToColor(0xFF, 0, 0);
        pen.Mode = pmMaskPenNot;
    }
    // Both the box and the four turned corners are screen coordinates stored by the layer loop of
    // PaintToEx, so they have to be filled in before this runs.
    if (ALayer->Rotation() == 0) {
        PenRectangle(ABitmap, all, ALayer->ClientAreaBox, pen);
    } else {
        PenPolygon(ABitmap, all, ALayer->DrawingInfo.RotatedDest, 4, pen);
    }
}

// ---- Page overlays

void TAlbumViewer::PaintPages(TIEBitmap& ABitmap) {
    if (FPages == nullptr) {
        return;
    }
    QElapsedTimer lap;
    lap.start();
    const TRect all = PaintClip(ABitmap);
    const TRect media = FBoxes.MediaBox();
    // This pen writes a fixed colour, so an edge shared by two neighbouring pages may be drawn
    // twice without vanishing, as it would with an inverting pen.
    TPen pen{RGBToColor(0xA0, 0xA0, 0xA0), pmNotCopy, psDot};
    for (TPage* page : *FPages) {
        const TRect b = page->BoundRect();
        const TRect r = ScreenRect(b);
        // A side is drawn only where it lies inside the media box, so the sheet's outer edges get
        // no page line.
        if (b.Top > media.Top) {
            PenLine(ABitmap, all, r.Left, r.Top, r.Right, r.Top, pen);
        }
        if (b.Right < media.Width()) {
            PenLine(ABitmap, all, r.Right, r.Top, r.Right, r.Bottom, pen);
        }
        if (b.Bottom < media.Height()) {
            PenLine(ABitmap, all, r.Left, r.Bottom, r.Right, r.Bottom, pen);
        }
        if (b.Left > media.Left) {
            PenLine(ABitmap, all, r.Left, r.Top, r.Left, r.Bottom, pen);
        }
    }
    WriteLogFmt(QStringLiteral("PaintPages() Lap=%d"), {int(lap.elapsed())}, 0);
}

QString TAlbumViewer::PanelLabel(int ANumber, int ACoverSide) {
    // A cover's pages carry no page number of the book.
    if (ACoverSide == 1) {
        return QStringLiteral("PORTADA");
    }
    if (ACoverSide == 2) {
        return QStringLiteral("CONTRAPORTADA");
    }
    return Format(QStringLiteral("(Página %d)"), {ANumber});
}

QString TAlbumViewer::PanelWidthLabel(int AWidth, int APixelsPerInch) {
    // The fallback makes one pixel a tenth of a millimetre and avoids a division by zero.
    if (APixelsPerInch <= 0) {
        APixelsPerInch = 254;
    }
    // Rounds to quarter millimetres. 1000 pixels at 300 per inch are 846.67 tenths; times 0.4 that
    // is 338.67, rounded to 339, and a quarter of it is 84.75 mm.
    const double mm = double(Round(AWidth * 254.0 / APixelsPerInch * 0.4)) / 4;
    return Format(QStringLiteral("%f mm"), {mm});
}

// The set both sorts the edges and merges the shared ones: pages from 0 to 1000 and from 1000 to
// 2000 give 0, 1000, 2000.
std::vector<int> TAlbumViewer::PanelPositions() const {
    std::set<int> positions;
    if (FPages != nullptr) {
        for (TPage* page : *FPages) {
            positions.insert(page->Left());
            positions.insert(page->Right());
        }
    }
    return {positions.begin(), positions.end()};
}

// Gives one caption for each gap between neighbouring positions, so entry i belongs to the panel
// that starts at position i.
std::vector<TAlbumViewer::TPanelCaption> TAlbumViewer::PanelCaptions() const {
    std::vector<TPanelCaption> captions;
    if (FPages == nullptr || FPages->Count() < 2) {
        return captions;
    }
    const std::vector<int> sorted = PanelPositions();
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        TPanelCaption caption;
        TPage* page = FPages->PageAtPt(sorted[i], 0);
        if (page != nullptr) {
            // On the cover the leftmost page is the back cover and the rightmost the front.
            const int coverSide = !FCoverSheet ? 0 : i == 0 ? 2 : i + 2 == sorted.size() ? 1 : 0;
            caption.Label = PanelLabel(page->Number(), coverSide);
            caption.Size = PanelWidthLabel(page->Width(), FBoxes.PixelsPerInch());
        }
        // Added even when no page was found, with empty texts, to keep the indexes in step with
        // the positions.
        captions.push_back(caption);
    }
    return captions;
}

// Draws a dimension line above the sheet with a marker at each page edge and the captions between
// them. Lines go straight into the buffer through the pens and texts through the painter, both on
// the same pixels, so the lines must come first.
void TAlbumViewer::PaintPalas(TIEBitmap& ABitmap, QPainter& APainter) {
    if (FPages == nullptr || FPages->Count() < 2) {
        return;
    }
    const std::vector<TPanelCaption> captions = PanelCaptions();
    const TRect all = PaintClip(ABitmap);
    const TRect media = FBoxes.MediaBox();
    const TRect bleed = FBoxes.BleedBox();
    const int y0 = YBmp2Scr(bleed.Top);
    const int yBleedBottom = YBmp2Scr(bleed.Bottom);
    TPen blue{RGBToColor(0, 0, 0xFF), pmCopy, psSolid};
    PenLine(ABitmap, all, XBmp2Scr(media.Left) - 10, y0 - 50, XBmp2Scr(media.Right) + 10, y0 - 50, blue);
    const std::vector<int> sorted = PanelPositions();
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPixelSize(12);
    labelFont.setBold(true);
    QFont sizeFont(QStringLiteral("Arial"));
    sizeFont.setPixelSize(11);
    for (size_t i = 0; i < sorted.size(); ++i) {
        const int position = sorted[i];
        const int X = i == 0 ? XBmp2Scr(media.Left) : XBmp2Scr(position);
        blue.Phase = 0;
        PenLine(ABitmap, all, X, y0 - 60, X, y0, blue);
        // Only edges inside the sheet get the dashed line down through the bleed box; the two
        // outer edges have just the marker above.
        if (position > media.Left && position < media.Right) {
            TPen red{RGBToColor(0xFF, 0, 0), pmCopy, psDash};
            PenLine(ABitmap, all, X, y0, X, yBleedBottom, red);
        }
        // A slanted tick, 12 pixels each way, centred on the point where the marker crosses the
        // dimension line.
        PenLine(ABitmap, all, X - 6, y0 - 56, X + 6, y0 - 44, blue);
        // The last position starts no panel, and there is one caption fewer than positions, so
        // this must be tested before captions[i] is read.
        if (i + 1 == sorted.size()) {
            continue;
        }
        const int X2 = XBmp2Scr(sorted[i + 1]);
        const QString& label = captions[i].Label;
        const QString& size = captions[i].Size;
        if (label.isEmpty()) {
            continue;
        }
        const QFontMetrics labelMetrics(labelFont);
        const QFontMetrics sizeMetrics(sizeFont);
        const int centre = (X + X2) / 2;
        const int lw = labelMetrics.horizontalAdvance(label);
        const int lh = labelMetrics.height();
        // Centred on the dimension line; the white fill then breaks the line behind the text.
        const QRect labelRect(centre - lw / 2, y0 - 50 - lh / 2, lw, lh);
        APainter.fillRect(labelRect, Qt::white);
        APainter.setFont(labelFont);
        APainter.setPen(QColor(0x47, 0x47, 0x47));
        APainter.drawText(labelRect, Qt::AlignCenter, label);
        const int sw = sizeMetrics.horizontalAdvance(size);
        // The width goes directly under the label, since QRect::bottom() is the label's last row.
        const QRect sizeRect(centre - sw / 2, labelRect.bottom() + 1, sw, sizeMetrics.height());
        APainter.fillRect(sizeRect, Qt::white);
        APainter.setFont(sizeFont);
        APainter.drawText(sizeRect, Qt::AlignCenter, size);
    }
}

}  // namespace brv
