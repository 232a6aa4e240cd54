/*
 * Draws the layers of a layout, one per call, into an off-screen bitmap that the renderer owns.
 * Paint maps a layer's bounds through the matrix to bitmap pixels and hands them to the painter
 * for the layer's type. Frames, filled texts and barcodes are built in a working bitmap first and
 * then placed, while pictures are stretched straight into the target. The design-mode flag decides
 * whether frames and the placeholder of an empty text appear at all. Clear and FillRect also leave
 * their colour behind for FrameRect, so the order of these calls matters.
 */
#include "view/Layout.Render.h"

#include "album/FrameRender.h"
#include "catalog/Layout.Layers.h"
#include "dunmarro/maindefs.h"
#include "platform/imagepack/IEBarcode.h"
#include "platform/imagepack/IEProcessing.h"
#include "platform/richtext/RichTextPage.h"
#include "platform/richtext/RichTextUnits.h"
#include "rtl/Math.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace brv {

namespace {

// The caption colours reach QColor::fromRgba as 0xAARRGGBB; the placeholder and outline colours go
// through AlphaColorRGBToColor first, because the bitmap calls take a TColor.
constexpr TAlphaColor kPlaceholderColor = 0xFFFFD79D;
constexpr TAlphaColor kPhotoCaptionColor = 0xFFC07800;
constexpr TAlphaColor kTextCaptionColor = 0xFF774900;
constexpr TAlphaColor kTextOutlineColor = 0xFFFE9A08;

// A font whose cell (ascent plus descent) is ACellHeight pixels high, as a positive font height asks.
QFont CellFont(const QString& AFamily, int ACellHeight, bool ABold) {
    QFont font(AFamily);
    font.setBold(ABold);
    font.setPixelSize(std::max(1, ACellHeight));
    // A pixel size does not fix ascent plus descent, so the cell is measured and the size
    // corrected once in proportion. Asked for 14 with a measured cell of 16, the font gets 14 x 14
    // / 16 = 12.25, rounded to 12.
    const int cell = QFontMetrics(font).ascent() + QFontMetrics(font).descent();
    if (cell > 0 && cell != ACellHeight) {
        font.setPixelSize(std::max(1, int(Round(double(ACellHeight) * ACellHeight / cell))));
    }
    return font;
}

// Writes AText into ABitmap with its top at ATop, centred horizontally in AWidth from ALeft, when
// AFits(text width, text height) allows.
template <class TFits>
void WriteCaption(TIEBitmap& ABitmap, const QString& AText, TAlphaColor AColor, int ALeft, int AWidth,
                  int ATop, TFits AFits) {
    if (AText.isEmpty()) {
        return;
    }
    const QFont font = CellFont(QStringLiteral("Arial"), 14, true);
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(AText);
    const int textHeight = metrics.ascent() + metrics.descent();
    if (!AFits(textWidth, textHeight)) {
        return;
    }
    QImage pixels = ABitmap.ToQImage();
    QPainter painter(&pixels);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(AColor));
    // drawText takes the baseline, not the top, hence the added ascent.
    painter.drawText(ALeft + (AWidth - textWidth) / 2, ATop + metrics.ascent(), AText);
}

// The one-pixel outline just inside a rectangle.
void OutlineRect(TIEBitmap& ABitmap, const TRect& R, TColor AColor) {
    // R excludes its right and bottom edge while the bitmap's FillRect includes both end pixels,
    // hence the - 1: for 0 to 10 the outline lies on columns 0 and 9.
    ABitmap.FillRect(R.Left, R.Top, R.Right - 1, R.Top, AColor);
    ABitmap.FillRect(R.Left, R.Bottom - 1, R.Right - 1, R.Bottom - 1, AColor);
    ABitmap.FillRect(R.Left, R.Top, R.Left, R.Bottom - 1, AColor);
    ABitmap.FillRect(R.Right - 1, R.Top, R.Right - 1, R.Bottom - 1, AColor);
}

// A 24-bit bitmap of the size, filled.
std::unique_ptr<TIEBitmap> FilledBitmap(int AWidth, int AHeight, TColor AColor) {
    auto bitmap = std::make_unique<TIEBitmap>(AWidth, AHeight, ie24RGB);
    bitmap->Fill(AColor);
    return bitmap;
}

}  // namespace

TLayoutRender::TLayoutRender()
    : FFrameRender(std::make_unique<TFrameRender>()),
      FBitMap(std::make_unique<TIEBitmap>(100, 100, ie24RGB)) {
    FFrameRender->SetResampleFilter(rfNone);
}

TLayoutRender::~TLayoutRender() = default;

TPoint TLayoutRender::Transform(const TPoint& APoint) const {
    // The point is a row vector: m31 and m32 hold the shift. With a scale of 0.5 and a shift of 10
    // both ways, (20, 40) becomes (20, 30).
    const double x = APoint.X;
    const double y = APoint.Y;
    return {int(Round(x * FMatrix.m11 + y * FMatrix.m21 + FMatrix.m31)),
            int(Round(x * FMatrix.m12 + y * FMatrix.m22 + FMatrix.m32))};
}

TRect TLayoutRender::Transform(const TRect& ARect) const {
    // Two corners are enough only while the matrix scales and shifts; under a turn they would no
    // longer span the mapped box.
    return {Transform(ARect.TopLeft()), Transform(ARect.BottomRight())};
}

// Takes bitmap pixels, already transformed, with right and bottom excluded. The colour is kept for
// a later FrameRect, also when one of the painters makes the call.
void TLayoutRender::FillRect(const TRect& R, TColor AColor) {
    FBitMap->FillRect(R.Left, R.Top, R.Right - 1, R.Bottom - 1, AColor);
    FBrushColor = AColor;
}

void TLayoutRender::Clear() {
    FBitMap->Fill(AlphaColorRGBToColor(FAlphaColor));
    FBrushColor = AlphaColorRGBToColor(FAlphaColor);
}

void TLayoutRender::FrameRect(const TRect& ARect) {
    // Unlike FillRect, this takes layout coordinates and maps them itself. The outline has the
    // colour of the latest FillRect or Clear.
    const TRect r = Transform(ARect);
    if (r.IsEmpty()) {
        return;
    }
    OutlineRect(*FBitMap, r, FBrushColor);
}

TRect TLayoutRender::MoveTrim(int x, int y) {
    // Works on the member renderer; PaintFrame sets up a separate one for each call and leaves
    // this one's state alone.
    return FFrameRender->MoveTrim(x, y);
}

TRect TLayoutRender::ZoomTrim(int v) {
    return FFrameRender->ZoomTrim(v);
}

void TLayoutRender::Paint(TLLayer* ALayer) {
    if (ALayer == nullptr) {
        return;
    }
    const TRect R = Transform(ALayer->BoundRect());
    if (R.IsEmpty()) {
        return;
    }
    // The first matching cast wins, so a class derived from one of these types must be tested
    // before its base.
    if (auto* image = dynamic_cast<TLImageBox*>(ALayer)) {
        PaintImage(*image, R);
    } else if (auto* frame = dynamic_cast<TLFrameBox*>(ALayer)) {
        PaintFrame(*frame, R);
    } else if (auto* text = dynamic_cast<TLRTFBox*>(ALayer)) {
        PaintText(*text, R);
    } else if (auto* barcode = dynamic_cast<TLBarCodeBox*>(ALayer)) {
        PaintBarcode(*barcode, R);
    } else {
        FillRect(R, AlphaColorRGBToColor(ALayer->AlphaColor()));
    }
}

void TLayoutRender::PaintImage(TLImageBox& ALayer, const TRect& R) {
    TIEBitmap* picture = ALayer.Empty() ? nullptr : ALayer.Image().Bitmap();
    if (picture == nullptr || picture->IsEmpty()) {
        FillRect(R, AlphaColorRGBToColor(kPlaceholderColor));
        return;
    }
    // The whole picture is stretched over R, so its proportions follow the box.
    picture->RenderToTIEBitmap(*FBitMap, R.Left, R.Top, R.Width(), R.Height(), 0, 0, picture->Width(),
                               picture->Height(), true, true, ALayer.Transparency(), rfNone, ielNormal);
}

void TLayoutRender::PaintFrame(TLFrameBox& ALayer, const TRect& R) {
    if (!FDesignMode) {
        return;
    }
    std::unique_ptr<TIEBitmap> work;
    int transparency;
    // A box with a mask but no photo shows the placeholder too: there is nothing to place in it.
    TIEBitmap* photo = ALayer.Frame().Empty() ? nullptr : ALayer.Frame().Bitmap();
    if (photo == nullptr || photo->IsEmpty()) {
        transparency = 220;
        work = FilledBitmap(R.Width(), R.Height(), AlphaColorRGBToColor(kPlaceholderColor));
        const int top = work->Height() / 2;
        WriteCaption(*work, StringResource[0], kPhotoCaptionColor, 0, work->Width(), top,
                     [&](int w, int h) { return w <= work->Width() && top + h <= work->Height(); });
    } else {
        transparency = ALayer.Transparency();
        const int layerWidth = ALayer.Width();
        TFrameRender render;
        // The border is scaled by the same factor as the width: 20 on a layer 1000 wide, drawn 250
        // pixels wide, gives 5. The test for a positive width keeps zero out of the divisor.
        SetupTemplateFrameRender(render, ALayer, photo, R.Width(), R.Height(),
                                 layerWidth > 0 ? MulDiv(ALayer.Border, R.Width(), layerWidth) : 0);
        render.Paint();
        TIEBitmap* output = render.IEBitmap();
        if (output == nullptr || output->IsEmpty()) {
            return;
        }
        work = std::make_unique<TIEBitmap>();
        // The result is copied because the local renderer ends with this block, while work is
        // still needed below.
        work->Assign(*output);
    }
    work->RenderToTIEBitmap(*FBitMap, R.Left, R.Top, R.Width(), R.Height(), 0, 0, work->Width(),
                            work->Height(), true, true, transparency, rfNone, ielNormal);
}

void TLayoutRender::PaintText(TLRTFBox& ALayer, const TRect& R) {
    // At 90 or 270 degrees the text runs along the box's other side, so the page is laid out with
    // width and height swapped and turned afterwards.
    const bool quarterTurn = ALayer.Rotation() % 180 == 90;
    int w = ALayer.Width();
    int h = ALayer.Height();
    if (quarterTurn) {
        std::swap(w, h);
    }
    if (ALayer.Data.isEmpty()) {
        if (!FDesignMode) {
            return;
        }
        FillRect(R, AlphaColorRGBToColor(FAlphaColor));
        const int top = R.Top + R.Height() / 2;
        WriteCaption(*FBitMap, StringResource[1], kTextCaptionColor, R.Left, R.Width(), top,
                     [&](int tw, int th) { return tw < R.Width() && th < R.Height(); });
        OutlineRect(*FBitMap, R, AlphaColorRGBToColor(kTextOutlineColor));
        return;
    }
    if (!FDesignMode && ALayer.InvalidContent()) {
        return;
    }
    if (w <= 0 || h <= 0) {
        return;
    }
    // The page at 96 pixels per inch, or at the rectangle's size when that is larger.
    const int rw = quarterTurn ? R.Height() : R.Width();
    const int rh = quarterTurn ? R.Width() : R.Height();
    // Layer sizes count 254 to the inch, so 2540 gives 960 pixels here and 14400 twips for the
    // page below.
    int bw = MulDiv(w, 96, 254);
    int bh = MulDiv(h, 96, 254);
    // If either side falls short, both take the rectangle's size. A box of 508 by 254 gives 192 by
    // 96 pixels; for a rectangle of 300 by 150 the page is drawn at 300 by 150 instead.
    if (bw < rw || bh < rh) {
        bw = rw;
        bh = rh;
    }
    auto bitmap = FilledBitmap(bw, bh, AlphaColorRGBToColor(FAlphaColor));
    {
        // This scope ends the painter, and then its image, before the bitmap is turned or
        // replaced.
        TRichTextPage page;
        page.LoadFromBytes(ALayer.Data);
        page.SetPageSize(MulDiv(w, TwipsPerInch, 254), MulDiv(h, TwipsPerInch, 254));
        page.SetMargins(
            MulDiv(ALayer.MarginLeft, TwipsPerInch, 254), MulDiv(ALayer.MarginTop, TwipsPerInch, 254),
            MulDiv(ALayer.MarginRight, TwipsPerInch, 254), MulDiv(ALayer.MarginBottom, TwipsPerInch, 254));
        page.Reformat();
        QImage pixels = bitmap->ToQImage();
        QPainter painter(&pixels);
        page.PaintPage(painter, 0, QRectF(0, 0, bw, bh), false);
    }
    if (ALayer.Rotation() != 0) {
        RotateBitmapOwn(*bitmap, ALayer.Rotation(), ALayer.Rotation() % 90 != 0,
                        AlphaColorRGBToColor(FAlphaColor));
    }
    // A page drawn at 96 pixels per inch can be larger than R, and a turn can change its size; the
    // copy below expects exactly R's size.
    if (bitmap->Width() != R.Width() || bitmap->Height() != R.Height()) {
        auto resampled = std::make_unique<TIEBitmap>(R.Width(), R.Height(), ie24RGB);
        ResampleBitmapOwn(*bitmap, *resampled, rfLanczos3);
        bitmap = std::move(resampled);
    }
    bitmap->RenderToTIEBitmap(*FBitMap, R.Left, R.Top, R.Width(), R.Height(), 0, 0, R.Width(), R.Height(),
                              false, true, 255, rfNone, ielNormal);
}

void TLayoutRender::PaintBarcode(TLBarCodeBox& ALayer, const TRect& R) {
    const QString text = FTranslateCaption ? FTranslateCaption(ALayer.Value) : ALayer.Value;
    const int W = ALayer.Width();
    const int H = ALayer.Height();
    if (text.isEmpty() || W <= 0 || H <= 0) {
        return;
    }
    const TColor background = AlphaColorRGBToColor(ALayer.AlphaBackground);
    TIEABarcode maker;
    maker.Angle = ALayer.Angle;
    maker.Background = background;
    maker.BandWidth = ALayer.BandWidth;
    maker.Barcode = ALayer.Barcode;
    maker.Checksum = ALayer.Checksum;
    maker.BarColor = AlphaColorRGBToColor(ALayer.AlphaColorBar);
    maker.LineWidth = std::max(1, ALayer.LineWidth);
    maker.Ratio = ALayer.Ratio;
    maker.Slope = ALayer.Slope;
    maker.Transparent = ALayer.Transparent;
    // The sticker, spacing included, as high as the box.
    maker.Height = std::max(1, H - 2 * maker.Spacing.Y * maker.LineWidth);
    auto bitmap = FilledBitmap(W, H, background);
    try {
        const std::unique_ptr<TIEBitmap> sticker = maker.Sticker(text);
        sticker->CopyRectTo(*bitmap, 0, 0, (W - sticker->Width()) / 2, 0, sticker->Width(),
                            sticker->Height());
    } catch (const EIEBarcodeError&) {
        // A value the symbology cannot encode shows its text only.
        WriteLogException();
    }
    // The text takes the bottom quarter, on an opaque white ground that covers the bars behind it.
    // Under a height of 4 the quarter is 0 and no text is written.
    if (H / 4 > 0) {
        QImage pixels = bitmap->ToQImage();
        QPainter painter(&pixels);
        const QFont font = CellFont(QStringLiteral("Arial"), H / 4, false);
        const QFontMetrics metrics(font);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.setBackground(Qt::white);
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.drawText((W - metrics.horizontalAdvance(text)) / 2, H - metrics.descent(), text);
    }
    // Scaled into the rectangle with its proportions, centred on the box's colour.
    int nw = R.Width();
    // Width is tried first, then height. A 400 by 100 barcode in 200 by 100 becomes 200 by 50,
    // placed 25 down; in 200 by 40 the height of 50 is too much, so it becomes 160 by 40, placed
    // 20 in.
    int nh = int(Round(double(H) / W * R.Width()));
    if (nh > R.Height()) {
        nh = R.Height();
        nw = int(Round(double(W) / H * R.Height()));
    }
    FillRect(R, AlphaColorRGBToColor(ALayer.AlphaColor()));
    // A very long or narrow barcode can round to zero on one side; the box then shows just its
    // colour.
    if (nw <= 0 || nh <= 0) {
        return;
    }
    TIEBitmap scaled(nw, nh, ie24RGB);
    ResampleBitmapOwn(*bitmap, scaled, rfFastLinear);
    scaled.RenderToTIEBitmap(*FBitMap, R.Left + (R.Width() - nw) / 2, R.Top + (R.Height() - nh) / 2, nw, nh,
                             0, 0, nw, nh, false, true, 255, rfNone, ielNormal);
}

}  // namespace brv
