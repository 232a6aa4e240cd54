/*
 * Draws layouts, pictures and paper sizes as small bitmaps and writes them to disk. A layout is
 * painted box by box into one work bitmap at the layout's own scale and shrunk once at the end, so
 * the box helpers need no thumbnail scale. Rotated boxes share one turning step that keeps their
 * corners transparent. The two creators leave their result in FBitmap, which Save reads, so a
 * render has to come before Save. CreateThumbnail stands apart: it uses no creator and hands its
 * bitmap to the caller.
 */
#include "album/ThumbnailCreator.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

#include "album/Album.Layers.RTFBox.h"
#include "album/FrameRender.h"
#include "catalog/Layout.h"
#include "catalog/Products.PaperSizes.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "platform/imagepack/IEBarcode.h"
#include "platform/imagepack/IEIO.h"
#include "rtl/Format.h"
#include "rtl/Math.h"

namespace brv {

namespace {

constexpr TAlphaColor kPhotoBoxColour = 0xFFFA5B5F;
constexpr TAlphaColor kTextBoxColour = 0xFFA0A0A0;
constexpr TAlphaColor kOutlineColour = 0xFFCF363A;
constexpr TAlphaColor kPaperSizeColour = 0xFF9A9A9A;

// The image pack's measure of a bitmap's uncompressed data.
int64_t RawSize(TIEBitmap& ABitmap) {
    // The product is widened to 64 bits before the multiplication, so a large bitmap does not
    // overflow int.
    int64_t size = 76 + int64_t(ABitmap.RowLen()) * ABitmap.Height();
    if (ABitmap.HasAlphaChannel()) {
        TIEBitmap* alpha = ABitmap.AlphaChannel();
        size += int64_t(alpha->RowLen()) * alpha->Height() + 1;
    }
    return size;
}

// Resamples colour and, when there is one, the alpha channel into a new bitmap of that size.
std::unique_ptr<TIEBitmap> Resampled(TIEBitmap& ASource, int AWidth, int AHeight, TResampleFilter AFilter) {
    auto result = std::make_unique<TIEBitmap>(AWidth, AHeight, ASource.PixelFormat());
    ResampleBitmap(ASource, *result, AFilter);
    if (ASource.HasAlphaChannel()) {
        // Colour and alpha are resampled separately but with the same filter and size, so the mask
        // keeps matching the picture's edges.
        ResampleBitmap(*ASource.AlphaChannel(), *result->AlphaChannel(), AFilter);
        result->AlphaChannel()->SetFull(false);
    }
    return result;
}

// Turns a box's bitmap by its rotation with the fast rotation; the turned alpha makes the uncovered corners
// transparent.
void Turn(TIEBitmap& ABitmap, int ARotation) {
    if (ARotation == 0) {
        return;
    }
    // The alpha is detached so that it can be turned on its own, with its own fill value. A bitmap
    // without one gets an opaque mask of its unturned size, which must exist before the rotation:
    // only then do the corners that the turn uncovers differ from the picture.
    std::unique_ptr<TIEBitmap> alpha =
        ABitmap.HasAlphaChannel() ? ABitmap.DetachAlphaChannel() : std::make_unique<TIEBitmap>();
    if (alpha->IsEmpty()) {
        alpha->Allocate(ABitmap.Width(), ABitmap.Height(), ie8g);
        alpha->Fill(RGBToColor(255, 255, 255));
    }
    // Both turns need the same angle, or mask and colour would no longer cover each other. New
    // corners get alpha 0, which hides the black that the colour rotation puts there.
    RotateAlphaFast(*alpha, ARotation, false, 0);
    RotateBitmapFast(ABitmap, ARotation, false, TRGB{0, 0, 0});
    alpha->SetFull(false);
    ABitmap.ReplaceAlphaChannel(std::move(alpha));
}

// A box bitmap turned, set to the bound rectangle's size and drawn at the destination.
void DrawBoxBitmap(TIEBitmap& ABitmap, TLLayer& ABox, TIEBitmap& ADest, const TRect& ADst) {
    Turn(ABitmap, ABox.Rotation());
    // Turning changes the bitmap's size, so it is brought to the destination's size, aligned left
    // and top, before it is drawn. Alpha is enabled in the draw so that the boxes beneath show
    // through the corners.
    ABitmap.Resize(ADst.Width(), ADst.Height(), 0, 0, iehLeft, ievTop);
    ABitmap.RenderToTIEBitmap(ADest, ADst.Left, ADst.Top, ADst.Width(), ADst.Height(), 0, 0, ABitmap.Width(),
                              ABitmap.Height(), true, false, 255, rfNone, ielNormal, 1.0);
}

std::unique_ptr<TIEBitmap> Filled(int AWidth, int AHeight, TAlphaColor AColour) {
    // A side of 0 or less becomes 1, so a collapsed box still gives a bitmap that can be filled
    // and turned.
    auto bitmap = std::make_unique<TIEBitmap>(std::max(AWidth, 1), std::max(AHeight, 1), ie24RGB);
    bitmap->Fill(AlphaColorRGBToColor(AColour));
    return bitmap;
}

void DrawFrameBox(TLFrameBox& ABox, TIEBitmap& ADest, const TRect& ADst) {
    std::unique_ptr<TIEBitmap> bitmap;
    TIEBitmap* photo = ABox.Frame().Empty() ? nullptr : ABox.Frame().Bitmap();
    if (photo && ABox.Width() > 0 && ABox.Height() > 0) {
        TFrameRender render;
        SetupTemplateFrameRender(render, ABox, photo, ABox.Width(), ABox.Height(), ABox.Border);
        // The box colour goes in first and the rendered frame is copied over it from the top left,
        // so it stays visible wherever the painted bitmap is smaller than the box.
        bitmap = Filled(ABox.Width(), ABox.Height(), ABox.AlphaColor());
        const TIEBitmap* painted = render.IEBitmap();
        painted->CopyRectTo(*bitmap, 0, 0, 0, 0, painted->Width(), painted->Height());
    } else {
        bitmap = Filled(ABox.Width(), ABox.Height(), kPhotoBoxColour);
    }
    DrawBoxBitmap(*bitmap, ABox, ADest, ADst);
}

void DrawBarCodeBox(TLBarCodeBox& ABox, TIEBitmap& ADest, const TRect& ADst) {
    const int w = std::max(ABox.Width(), 1);
    const int h = std::max(ABox.Height(), 1);
    TIEBitmap bitmap(w, h, ie24RGB);
    bitmap.Fill(AlphaColorRGBToColor(ABox.AlphaBackground));
    TIEABarcode barcode;
    barcode.Angle = ABox.Angle;
    barcode.Background = AlphaColorRGBToColor(ABox.AlphaBackground);
    barcode.BarColor = AlphaColorRGBToColor(ABox.AlphaColorBar);
    barcode.BandWidth = ABox.BandWidth;
    barcode.Barcode = ABox.Barcode;
    barcode.Checksum = ABox.Checksum;
    barcode.Height = h;
    barcode.LineWidth = ABox.LineWidth;
    barcode.Ratio = ABox.Ratio;
    barcode.Slope = ABox.Slope;
    barcode.Transparent = ABox.Transparent;
    const std::unique_ptr<TIEBitmap> sticker = barcode.Sticker(ABox.Value);
    // Centred horizontally: a sticker 60 wide in a box of 100 starts at 20. One wider than the box
    // gets a negative start, so it overhangs equally on both sides.
    sticker->CopyRectTo(bitmap, 0, 0, (w - sticker->Width()) / 2, 0, sticker->Width(), sticker->Height());
    {
        QImage image = bitmap.ToQImage();
        QPainter painter(&image);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(std::max(h / 4, 1));
        painter.setFont(font);
        const QFontMetrics metrics(font);
        const int textWidth = metrics.horizontalAdvance(ABox.Value);
        const QRect cell(w / 2 - textWidth / 2, h - metrics.height(), textWidth, metrics.height());
        painter.fillRect(cell, QColor(255, 255, 255));
        painter.setPen(QColor(0, 0, 0));
        painter.drawText(cell.left(), cell.top() + metrics.ascent(), ABox.Value);
    }
    // The code is fitted into the destination with its proportions kept and placed at the top
    // left, not stretched. Unlike the other boxes it does not pass through Turn; its direction
    // comes from barcode.Angle.
    const TSize size = ThumbnailSize(w, h, ADst.Width(), ADst.Height());
    bitmap.RenderToTIEBitmap(ADest, ADst.Left, ADst.Top, size.cx, size.cy, 0, 0, w, h, false, true, 255,
                             rfFastLinear, ielNormal, 1.0);
}

}  // namespace

void RenderTextBox(TLRTFBox& ABox, TIEBitmap& ABitmap, TRect AUpdRect, int xDst, int yDst, int dxDst,
                   int dyDst, bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) {
    if (ABox.Empty()) {
        return;
    }
    // The bounds are read before FixResizeLayer and the unrotated size after it; keep that order.
    // The smaller of destination and bounds is used, so the text bitmap is never made larger than
    // the box; a larger destination is filled by the final draw.
    const int dx = std::min(dxDst, ABox.Right() - ABox.Left());
    const int dy = std::min(dyDst, ABox.Bottom() - ABox.Top());
    ABox.FixResizeLayer();
    const int w0 = ABox.Width();
    const int h0 = ABox.Height();
    if (w0 <= 0 || h0 <= 0 || dx <= 0 || dy <= 0) {
        return;
    }
    std::unique_ptr<TIEBitmap> text = PaintRichTextBox(
        ABox.Data, w0, h0, {ABox.MarginLeft, ABox.MarginTop, ABox.MarginRight, ABox.MarginBottom},
        ABox.Font(), ABox.Transparent, ABox.AlphaColor());
    const float angle = DegToRadF(ABox.Rotation());
    const double c = std::abs(std::cos(double(angle)));
    const double s = std::abs(std::sin(double(angle)));
    // A w1 x h1 rectangle turned by the angle is w1 * c + h1 * s wide. With h1 = w1 * h0 / w0 that
    // gives the divisor here, and the height works the same way. Example: a 200 x 100 box at 90
    // degrees has c = 0 and s = 1; for dx = 50 and dy = 100, w1 = 50 / 0.5 = 100 and h1 = 100 / 2
    // = 50, which turned is 50 x 100 again.
    const int w1 = int(Round(dx / (c + s * h0 / w0)));
    const int h1 = int(Round(dy / (c + s * w0 / h0)));
    if (w1 > 0 && h1 > 0 && (w1 != w0 || h1 != h0)) {
        text = Resampled(*text, w1, h1, Filter);
    }
    Turn(*text, ABox.Rotation());
    text->Resize(dx, dy, 0, 0, iehLeft, ievTop);
    if (AUpdRect.IsEmpty()) {
        AUpdRect = TRect(0, 0, ABitmap.Width(), ABitmap.Height());
    }
    // The update rectangle excludes its right and bottom edge, while the draw is given the last
    // column and row: 0 to 100 is passed as 0 to 99.
    text->RenderToTIEBitmap(ABitmap, xDst, yDst, dxDst, dyDst, 0, 0, text->Width(), text->Height(),
                            EnableAlpha, SolidBackground, ABox.Transparency(), Filter, ielNormal, 1.0,
                            TRect(AUpdRect.Left, AUpdRect.Top, AUpdRect.Right - 1, AUpdRect.Bottom - 1));
}

// Fits the width first and falls back to the height when that is too tall. Into 156 x 117, a 400 x
// 200 picture gives 156 x 78, while 200 x 600 would be 468 high and becomes 39 x 117. Both picture
// sides must be above 0, as either can be the divisor.
TSize ThumbnailSize(int APictureWidth, int APictureHeight, int AWidth, int AHeight) {
    int h = MulDiv(AWidth, APictureHeight, APictureWidth);
    int w = AWidth;
    if (AHeight < h) {
        h = AHeight;
        w = MulDiv(AHeight, APictureWidth, APictureHeight);
    }
    return {w, h};
}

TThumbnailCreator::~TThumbnailCreator() = default;

// Without a rendered thumbnail no file is written and no error is raised.
void TThumbnailCreator::Save(const QString& FileName) {
    if (FBitmap) {
        Save(FileName, *FBitmap);
    }
}

void TThumbnailCreator::Save(const QString& FileName, TIEBitmap& ABitmap) {
    TImageEnIO io(&ABitmap);
    io.Params().TIFF_Compression = ioTIFF_LZW;
    io.SaveToFile(FileName, ioTIFF);
    // The test needs the TIFF on disk, hence the save before it. With a raw size of 130000 a TIFF
    // of 13000 bytes stays and one of 13001 is overwritten under the same name. Alpha keeps the
    // TIFF because JPEG cannot hold it.
    if (QFileInfo(FileName).size() * 10 <= RawSize(ABitmap) || ABitmap.HasAlphaChannel()) {
        return;
    }
    io.Params().JPEG_Quality = 90;
    io.Params().JPEG_OptimalHuffman = true;
    io.Params().JPEG_Smooth = 5;
    io.Params().JPEG_ColorSpace = ABitmap.PixelFormat() == ie8g ? ioJPEG_GRAYLEV : ioJPEG_YCbCr;
    io.SaveToFile(FileName, ioJPEG);
}

TIEBitmap* TLayoutThumbnailCreator::RenderLayout() {
    return FLayout ? RenderLayout(*FLayout, FWidth, FHeight) : nullptr;
}

TIEBitmap* TLayoutThumbnailCreator::RenderLayout(TLayout& ALayout, int AWidth, int AHeight) {
    // The area filled in here also applies to the next layout drawn by this creator, so set an
    // empty area before drawing one of another size.
    if (FActiveArea.IsEmpty()) {
        FActiveArea = TRect(0, 0, ALayout.Width(), ALayout.Height());
    }
    TIEBitmap work(FActiveArea.Width(), FActiveArea.Height(), ie24RGB);
    work.Fill(AlphaColorRGBToColor(ALayout.AlphaColor()));
    // Layer order is paint order: a later box covers an earlier one.
    for (const auto& item : ALayout.Layers()) {
        TLLayer& box = *item;
        const TRect dst = OffsetRect(box.BoundRect(), -FActiveArea.Left, -FActiveArea.Top);
        if (dst.IsEmpty()) {
            continue;
        }
        if (auto* image = dynamic_cast<TLImageBox*>(&box)) {
            TIEBitmap* picture = nullptr;
            try {
                picture = image->Empty() ? nullptr : image->Image().Bitmap();
            } catch (const Exception&) {
                picture = nullptr;  // a picture that does not decode is left out
            }
            if (picture && !picture->IsEmpty()) {
                picture->RenderToTIEBitmap(work, dst.Left, dst.Top, dst.Width(), dst.Height(), 0, 0,
                                           picture->Width(), picture->Height(), true, false, 255, rfNone,
                                           ielNormal, 1.0);
            }
        } else if (auto* frame = dynamic_cast<TLFrameBox*>(&box)) {
            DrawFrameBox(*frame, work, dst);
        } else if (auto* text = dynamic_cast<TLRTFBox*>(&box)) {
            if (!text->Empty()) {
                RenderTextBox(*text, work, TRect(), dst.Left, dst.Top, dst.Width(), dst.Height(), true, false,
                              RenderFilter());
            } else {
                // RenderTextBox draws nothing for an empty box, so the grey area that marks its
                // place is made here.
                std::unique_ptr<TIEBitmap> grey = Filled(text->Width(), text->Height(), kTextBoxColour);
                DrawBoxBitmap(*grey, *text, work, dst);
            }
        } else if (auto* barcode = dynamic_cast<TLBarCodeBox*>(&box)) {
            DrawBarCodeBox(*barcode, work, dst);
        }
        // Plain and pattern boxes are not drawn.
    }
    const TSize size = ThumbnailSize(work.Width(), work.Height(), AWidth, AHeight);
    auto thumbnail = std::make_unique<TIEBitmap>(size.cx, size.cy, ie24RGB);
    thumbnail->Fill(RGBToColor(255, 255, 255));
    work.RenderToTIEBitmap(*thumbnail, 0, 0, size.cx, size.cy, 0, 0, work.Width(), work.Height(), false, true,
                           255, rfLanczos3, ielNormal, 1.0);
    {
        QImage image = thumbnail->ToQImage();
        QPainter painter(&image);
        painter.setPen(QColor(QRgb(kOutlineColour)));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen paints one pixel beyond the given width and height, so the 1 taken off
        // keeps the right and bottom edges inside the picture.
        painter.drawRect(0, 0, size.cx - 1, size.cy - 1);
    }
    // Replaces and frees the previous thumbnail, so pointers from earlier renders or from Bitmap()
    // are no longer valid.
    FBitmap = std::move(thumbnail);
    return FBitmap.get();
}

TIEBitmap* TImageThumbnailCreator::RenderImage() {
    return FImage ? RenderImage(*FImage, FWidth, FHeight) : nullptr;
}

TIEBitmap* TImageThumbnailCreator::RenderImage(TIEBitmap& AImage, int AWidth, int AHeight) {
    const TSize size = ThumbnailSize(AImage.Width(), AImage.Height(), AWidth, AHeight);
    // A picture that is neither grey nor 24-bit colour becomes 24-bit colour, and so does its thumbnail.
    if (AImage.PixelFormat() != ie8g && AImage.PixelFormat() != ie24RGB) {
        AImage.SetPixelFormat(ie24RGB);
    }
    // Resampled copies the source's pixel format, which is why the conversion comes first. Save
    // later reads that format to choose between a grey and a colour JPEG.
    FBitmap = Resampled(AImage, size.cx, size.cy, rfLanczos3);
    return FBitmap.get();
}

std::unique_ptr<TIEBitmap> CreateThumbnail(ICustomEntity* AEntity, int AWidth, int AHeight) {
    auto* paperSize = dynamic_cast<TProductPaperSize*>(AEntity);
    // A null entity also ends here, since the cast of a null pointer gives null.
    if (!paperSize || AWidth <= 0 || AHeight <= 0) {
        return nullptr;
    }
    auto bitmap = std::make_unique<TIEBitmap>(AWidth, AHeight, ie24RGB);
    bitmap->Fill(AlphaColorRGBToColor(kPaperSizeColour));
    QString text = paperSize->GetDisplayText();
    // A name written as a caption ("Lienzo %1 x %2 cm") shows its sizes, as the lists show it.
    if (text.contains(QLatin1String("%1")) || text.contains(QLatin1String("%2"))) {
        text = GetPaperSizeCaption(paperSize);
    }
    const int cut = text.indexOf(QStringLiteral(" - "));
    if (cut >= 0) {
        text = text.left(cut);
    }
    // The second line repeats the size in centimetres, so it appears only when a " - " part was
    // cut off and neither the flag bit nor the fill modes 2 and 3 rule it out. Otherwise the text,
    // cut or not, stands alone in the middle.
    const bool twoLines = cut >= 0 && (paperSize->Flags() & 2) == 0 && paperSize->ImageFillFlag() != 2 &&
                          paperSize->ImageFillFlag() != 3;
    QImage image = bitmap->ToQImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(Qt::white);
    // A line centred horizontally whose cell (ascent plus internal leading) is centred on ACentreY; a line
    // wider than the picture less a margin on each side gets a smaller font, so that none of it is cut.
    auto line = [&](const QString& AText, int ACharHeight, int ACentreY, bool AWhole) {
        QFont font(QStringLiteral("Open Sans"));
        font.setPixelSize(std::max(ACharHeight, 1));
        const int room = AWidth - 2 * std::max(AWidth / 20, 1);
        // Each pass lowers the font by at least one pixel, so the loop ends. For a width of 200
        // the room is 180; text 240 wide at 30 pixels goes to min(29, 30 * 180 / 240) = 22 and is
        // measured again.
        for (int advance = QFontMetrics(font).horizontalAdvance(AText);
             advance > room && font.pixelSize() > 1; advance = QFontMetrics(font).horizontalAdvance(AText)) {
            font.setPixelSize(std::max(1, std::min(font.pixelSize() - 1, font.pixelSize() * room / advance)));
        }
        ACharHeight = font.pixelSize();
        painter.setFont(font);
        const QFontMetrics metrics(font);
        const int leading = std::max(metrics.ascent() + metrics.descent() - ACharHeight, 0);
        const int x = (AWidth - metrics.horizontalAdvance(AText)) / 2;
        // With AWhole the line is centred on the full height and ACentreY is ignored. The result
        // is the top of the cell, so the ascent is added below because drawText expects the
        // baseline.
        const int y =
            AWhole ? (AHeight - metrics.ascent() - leading) / 2 : ACentreY - (metrics.ascent() + leading) / 2;
        painter.drawText(x, y + metrics.ascent(), AText);
    };
    // Text heights scale with the picture: 15 pixels at a height of 128, 30 at 256.
    const int h15 = -MulDiv(-15, AHeight, 128);
    if (!twoLines) {
        line(text, h15, 0, true);
    } else {
        line(text, h15, MulDiv(AHeight, 1, 4), false);
        // The stored sizes are divided by ten for centimetres, and %g drops needless decimals: 300
        // x 297 reads "30 x 29.7 cm".
        line(Format(QStringLiteral("%g x %g cm"),
                    {paperSize->HORZSIZE() / 10.0, paperSize->VERTSIZE() / 10.0}),
             -MulDiv(-12, AHeight, 128), MulDiv(AHeight, 3, 4), false);
    }
    return bitmap;
}

}  // namespace brv
