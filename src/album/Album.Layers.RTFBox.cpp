/*
 * Turns RTF bytes into a layer picture and keeps that picture as a cache. Setters that change the
 * look of the text free the cache; the next render lays the text out at the unturned box size,
 * scales it, turns it, adds the shadow and lets the base class place the result. A transparent
 * text is painted on white and on black, and its alpha is worked out from the difference. The text
 * settings are copied to and from catalogue layers and stored after the common layer fields.
 */
#include "album/Album.Layers.RTFBox.h"

#include "core/ObjectStorage.Types.h"
#include "dunmarro/maindefs.h"
#include "ipp/ImagePackRoutes.h"
#include "platform/imagepack/IEProcessing.h"
#include "platform/richtext/RichTextPage.h"
#include "platform/richtext/RichTextUnits.h"
#include "rtl/Math.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace brv {

namespace {

// The box's font as the rich-text page takes it: the size in whole points from the pixel height at 96
// pixels per inch, as the font's owner reports it.
QFont QFontOf(const TLFont& AFont) {
    QFont font(AFont.Name);
    // The sign of Height plays no part: -16 and 16 both give 12 points. The lower limit of 1 is
    // there because Qt accepts only sizes above 0.
    font.setPointSize(std::max(1, MulDiv(std::abs(AFont.Height), 72, 96)));
    font.setBold((AFont.Style & 1) != 0);
    font.setItalic((AFont.Style & 2) != 0);
    font.setUnderline((AFont.Style & 4) != 0);
    font.setStrikeOut((AFont.Style & 8) != 0);
    return font;
}

QColor QColorOf(TColor AColor) {
    return QColor(ColorRed(AColor), ColorGreen(AColor), ColorBlue(AColor));
}

// The image has no alpha of its own, so a half-covered pixel comes out mixed with the background.
// MatteWhiteBlack needs exactly that mixture.
QImage PaintedPage(TRichTextPage& APage, int W, int H, const QColor& ABackground) {
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(ABackground);
    QPainter painter(&image);
    APage.PaintPage(painter, 0, QRectF(0, 0, W, H), false);
    return image;
}

}  // namespace

// Example: red covering half a pixel reads (255, 127, 127) on white and (128, 0, 0) on black. Each
// channel gives a = 255 - 127 = 128, so alpha is 128; red becomes 255 x 128 / 128 = 255 and green
// 255 x (128 - 128) / 128 = 0, which is pure red again.
void MatteWhiteBlack(const QImage& AOnWhite, const QImage& AOnBlack, TIEBitmap& AResult) {
    const int w = AOnWhite.width();
    const int h = AOnWhite.height();
    AResult.Allocate(w, h, ie24RGB);
    TIEBitmap* alpha = AResult.AlphaChannel();
    alpha->Fill(0);
    // Alpha starts at 0 and is marked as not full, so pixels skipped below stay transparent.
    alpha->SetFull(false);
    for (int y = 0; y < h; ++y) {
        const auto* white = reinterpret_cast<const QRgb*>(AOnWhite.constScanLine(y));
        const auto* black = reinterpret_cast<const QRgb*>(AOnBlack.constScanLine(y));
        uint8_t* out = AResult.Scanline(y);
        uint8_t* outAlpha = alpha->Scanline(y);
        for (int x = 0; x < w; ++x) {
            const int wc[3] = {qRed(white[x]), qGreen(white[x]), qBlue(white[x])};
            const int kc[3] = {qRed(black[x]), qGreen(black[x]), qBlue(black[x])};
            // Pure background in both paintings: nothing was drawn here, and the alpha of 0
            // already says so.
            if (wc[0] == 255 && wc[1] == 255 && wc[2] == 255 && kc[0] == 0 && kc[1] == 0 && kc[2] == 0) {
                continue;
            }
            int a = 255;
            for (int i = 0; i < 3; ++i) {
                // Noise such as 100 on white against 103 on black would give 258, which the clamp
                // holds at 255.
                a = std::min(a, std::clamp(255 - (wc[i] - kc[i]), 0, 255));
            }
            // Alpha is the divisor below, so a pixel without any coverage must leave the loop
            // here.
            if (a == 0) {
                continue;
            }
            // Memory order of a 24-bit pixel: blue, green, red.
            uint8_t* pixel = out + static_cast<ptrdiff_t>(x) * 3;
            for (int i = 0; i < 3; ++i) {
                pixel[2 - i] = static_cast<uint8_t>(std::clamp(MulDiv(255, a - (255 - wc[i]), a), 0, 255));
            }
            outAlpha[x] = static_cast<uint8_t>(a);
        }
    }
}

TRTFBox::TRTFBox() : FFont(std::make_unique<TLFont>()) {}

TRTFBox::~TRTFBox() = default;

void TRTFBox::SetInvalidating(int& AField, int AValue) {
    if (ChangeField(AField, AValue)) {
        // The cached picture was painted with the old value, so it is freed and the next use lays
        // the text out again.
        Invalidate(true);
    }
}

int TRTFBox::MarginLeft() {
    LoadResources();
    return FMarginLeft;
}

void TRTFBox::SetMarginLeft(int AValue) {
    SetInvalidating(FMarginLeft, AValue);
}

int TRTFBox::MarginTop() {
    LoadResources();
    return FMarginTop;
}

void TRTFBox::SetMarginTop(int AValue) {
    SetInvalidating(FMarginTop, AValue);
}

int TRTFBox::MarginRight() {
    LoadResources();
    return FMarginRight;
}

void TRTFBox::SetMarginRight(int AValue) {
    SetInvalidating(FMarginRight, AValue);
}

int TRTFBox::MarginBottom() {
    LoadResources();
    return FMarginBottom;
}

void TRTFBox::SetMarginBottom(int AValue) {
    SetInvalidating(FMarginBottom, AValue);
}

TLFont& TRTFBox::Font() {
    LoadResources();
    return *FFont;
}

int TRTFBox::Alignment() {
    LoadResources();
    return FAlignment;
}

void TRTFBox::SetAlignment(int AValue) {
    SetInvalidating(FAlignment, AValue);
}

QByteArray TRTFBox::Data() {
    LoadResources();
    // QByteArray shares its bytes until one side writes, so returning it by value does not copy
    // the text.
    return FData;
}

void TRTFBox::SetData(const QByteArray& AValue) {
    if (ChangeField(FData, AValue)) {
        Invalidate(true);
    }
}

bool TRTFBox::Transparent() {
    LoadResources();
    return FTransparent;
}

void TRTFBox::SetTransparent(bool AValue) {
    if (ChangeField(FTransparent, AValue)) {
        Invalidate(true);
    }
}

int TRTFBox::PageCount() {
    LoadResources();
    return FPageCount;
}

void TRTFBox::SetPageCount(int AValue) {
    if (ChangeField(FPageCount, AValue)) {
        // The page count is a result of the layout and not an input to it, so the picture stays
        // valid and is kept.
        Invalidate(false);
    }
}

void TRTFBox::LoadFromStream(TStream& AStream, int64_t ASize) {
    if (ASize == 0) {
        ASize = AStream.Size();
        AStream.SetPosition(0);
    }
    // The size is cut to what the stream has left: 50 bytes asked for at position 90 of a 100-byte
    // stream give a buffer of 10. A negative size gives an empty one.
    QByteArray bytes(
        static_cast<qsizetype>(std::clamp<int64_t>(ASize, 0, AStream.Size() - AStream.Position())),
        Qt::Uninitialized);
    // The buffer starts uninitialized, so a short read must cut off the part that was never
    // filled.
    bytes.truncate(static_cast<qsizetype>(AStream.Read(bytes.data(), bytes.size())));
    SetData(bytes);
}

TIEBitmap* TRTFBox::Bitmap() {
    // RenderOwnBitmap calls back into RenderToBitmap with the layer's own bitmap as target; that
    // case is recognised there and fills the cache at full box size.
    return RenderOwnBitmap();
}

std::unique_ptr<TIEBitmap> TRTFBox::PaintText(int W, int H) {
    // The page count goes straight into the field. SetPageCount would mark the layer modified in
    // the middle of a render.
    return PaintRichTextBox(FData, W, H, {FMarginLeft, FMarginTop, FMarginRight, FMarginBottom}, *FFont,
                            FTransparent, FAlphaColor, &FPageCount);
}

std::unique_ptr<TIEBitmap> PaintRichTextBox(const QByteArray& AData, int W, int H, const TRect& AMargins,
                                            const TLFont& AFont, bool ATransparent, TAlphaColor AColor,
                                            int* APageCount) {
    TRichTextPage page;
    page.LoadFromBytes(AData);
    page.SetPageSize(PixelsToTwips(W, RichTextLayoutDpi), PixelsToTwips(H, RichTextLayoutDpi));
    page.SetMargins(
        PixelsToTwips(AMargins.Left, RichTextLayoutDpi), PixelsToTwips(AMargins.Top, RichTextLayoutDpi),
        PixelsToTwips(AMargins.Right, RichTextLayoutDpi), PixelsToTwips(AMargins.Bottom, RichTextLayoutDpi));
    page.SetDefaultFont(QFontOf(AFont), QColorOf(AFont.Color));
    // The layout depends on the text, page size, margins and default font set above, and both
    // PageCount and PaintPage rely on it, so it runs after the former and before the latter.
    page.Reformat();
    if (APageCount) {
        *APageCount = page.PageCount();
    }

    auto result = std::make_unique<TIEBitmap>();
    if (ATransparent) {
        // Both paintings use the same layout, so they differ only by what shows through the text.
        // AColor plays no part in this branch.
        MatteWhiteBlack(PaintedPage(page, W, H, Qt::white), PaintedPage(page, W, H, Qt::black), *result);
        return result;
    }
    // Painted straight into the bitmap's pixels, which a 24-bit bitmap without alpha lends to a QImage.
    result->Allocate(W, H, ie24RGB);
    QImage pixels = result->ToQImage();
    pixels.fill(QColorOf(AlphaColorToColor(AColor)));
    QPainter painter(&pixels);
    page.PaintPage(painter, 0, QRectF(0, 0, W, H), false);
    return result;
}

void TRTFBox::RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst, int dyDst,
                             bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) {
    LoadResources();
    const int boxWidth = Right() - Left();
    const int boxHeight = Bottom() - Top();
    // Geometry at box size, as it holds for an unmodified layer, whose cache RenderOwnBitmap
    // filled. A render into another bitmap leaves FModified set, so a scaled cache is always met
    // by the scaling below.
    xSrc = 0;
    ySrc = 0;
    dxSrc = boxWidth;
    dySrc = boxHeight;
    TRect r(0, 0, boxWidth, boxHeight);
    TLayerShadow* shadow = Shadow();
    const bool hasShadow = shadow != nullptr && shadow->Visible();
    if (hasShadow) {
        shadow->Synchronize(BoundRect());
        // The bitmap must hold box and shadow together. With a 100 x 50 box and a shadow at (-5,
        // -5, 115, 65), the union starts at -5, so the content sits at (5, 5).
        UnionRect(r, TRect(0, 0, boxWidth, boxHeight), shadow->BoundRect());
        xSrc = -r.Left;
        ySrc = -r.Top;
    }
    const bool toOwnBitmap = &ABitmap == FBitmap.get();
    // A box without area has nothing to lay out (and nothing to scale by).
    if (FModified && boxWidth > 0 && boxHeight > 0 && dxDst > 0 && dyDst > 0) {
        // The cache is never made larger than the box. A box 400 wide drawn 200 wide gets dxSrc
        // 200, and an xSrc of 10 becomes 5; drawn 800 wide it stays at 400 and the base class
        // stretches it.
        dxSrc = std::min(dxDst, dxSrc);
        dySrc = std::min(dyDst, dySrc);
        xSrc = MulDiv(xSrc, dxSrc, boxWidth);
        ySrc = MulDiv(ySrc, dySrc, boxHeight);
        // The cache serves only when it is within a pixel of the wanted size in both directions.
        const bool cacheFits = std::abs(MulDiv(r.Width(), dxDst, boxWidth) - FBitmap->Width()) < 2 &&
                               std::abs(MulDiv(r.Height(), dyDst, boxHeight) - FBitmap->Height()) < 2;
        if (Empty()) {
            FBitmap->FreeImage();
        } else if (toOwnBitmap || !cacheFits) {
            // Width and Height are the size before turning and follow from the box and the angle,
            // so they are brought up to date before the page is sized by them.
            FixResizeLayer();
            const int W = Width();
            const int H = Height();
            if (W <= 0 || H <= 0) {
                FBitmap->FreeImage();
            } else {
                // The text is laid out at full size and scaled afterwards, so the line breaks are
                // the same at every zoom.
                std::unique_ptr<TIEBitmap> text = PaintText(W, H);
                if (toOwnBitmap) {
                    FBitmap->MovePixelsFrom(*text);
                    FBitmap->ReplaceAlphaChannel(text->DetachAlphaChannel());
                } else {
                    // Finds the size before turning that gives the wanted extent after it. A 200 x
                    // 100 text turned by 90 degrees fills a box 100 wide; for dxSrc 50 the width
                    // is 50 / (100 / 200) = 100, half of 200.
                    double s, c;
                    AngleSinCos(Rotation(), false, s, c);
                    const int w = std::max<int>(
                        1, static_cast<int>(Round(UnturnedExtent(dxSrc, s, c, W, H))));
                    const int h = std::max<int>(
                        1, static_cast<int>(Round(UnturnedExtent(dySrc, s, c, H, W))));
                    FBitmap->Allocate(w, h, text->PixelFormat());
                    ResampleBitmap(*text, *FBitmap, Filter);
                    if (text->HasAlphaChannel()) {
                        // Alpha is resampled on its own with the same filter, so that its edges
                        // match those of the colours.
                        auto alpha = std::make_unique<TIEBitmap>(w, h, ie8g);
                        ResampleBitmap(*text->AlphaChannel(), *alpha, Filter);
                        alpha->SetFull(false);
                        FBitmap->ReplaceAlphaChannel(std::move(alpha));
                    }
                }
                text.reset();
                // Turning comes before the shadow, so the shadow keeps its direction whatever the
                // angle of the layer.
                RotateBitmap(*FBitmap, Filter != rfNone);
                if (hasShadow) {
                    AddShadow(r);
                } else {
                    // Rounding while turning can leave the bitmap a little off. The base class
                    // maps dxSrc x dySrc onto the target, so the bitmap is cut or padded to
                    // exactly that size.
                    FBitmap->Resize(dxSrc, dySrc, 0, 0, iehLeft, ievTop);
                }
            }
        }
    }
    // For the layer's own bitmap this returns at once; otherwise it draws the cache, fresh or
    // reused.
    TLayer::RenderToBitmap(ABitmap, AROI, xDst, yDst, dxDst, dyDst, EnableAlpha, SolidBackground, Filter);
}

void TRTFBox::AddShadow(const TRect& ABounds) {
    TLayerShadow* shadow = Shadow();
    const int boxWidth = Right() - Left();
    const int boxHeight = Bottom() - Top();
    // Radius and offsets are given at box size and shrink with the render: a radius of 8 becomes 4
    // when dxSrc is half the box width.
    const double radius = shadow->Radius() * (double(dxSrc) / boxWidth);
    const int ox = MulDiv(shadow->OffsetX(), dxSrc, boxWidth);
    const int oy = MulDiv(shadow->OffsetY(), dySrc, boxHeight);
    // The 0..255 scale becomes a percentage: 255 gives 100 and 128 gives 50.
    const int intensity = MulDiv(shadow->Transparency(), 100, 255);
    TIEBitmap content;
    // The content is moved out first, because the layer bitmap is allocated anew at the larger
    // size and the content is then copied back into it.
    content.MovePixelsFrom(*FBitmap);
    content.ReplaceAlphaChannel(FBitmap->DetachAlphaChannel());
    FBitmap->Allocate(MulDiv(ABounds.Width(), dxSrc, boxWidth), MulDiv(ABounds.Height(), dySrc, boxHeight),
                      ie24RGB);
    TIEBitmap* alpha = FBitmap->AlphaChannel();
    alpha->Fill(0);
    alpha->SetFull(false);
    content.CopyRectTo(*FBitmap, 0, 0, xSrc, ySrc, content.Width(), content.Height());
    content.AlphaChannel()->CopyRectTo(*alpha, 0, 0, xSrc, ySrc, content.Width(), content.Height());
    AddSoftShadow(*FBitmap, radius, ox, oy, intensity, AlphaColorRGBToColor(shadow->AlphaColor()));
}

void TRTFBox::Assign(TLayer& ASource) {
    TLayer::Assign(ASource);
    auto* source = dynamic_cast<TRTFBox*>(&ASource);
    // PageCount is not copied below; the next layout works it out.
    if (source == nullptr || source == this) {
        return;
    }
    SetMarginLeft(source->MarginLeft());
    SetMarginTop(source->MarginTop());
    SetMarginRight(source->MarginRight());
    SetMarginBottom(source->MarginBottom());
    if (!FFont) {
        FFont = std::make_unique<TLFont>();
    }
    *FFont = source->Font();
    SetAlignment(source->Alignment());
    SetData(source->Data());
    SetTransparent(source->Transparent());
}

void TRTFBox::Assign(TLLayer& ASource) {
    TLayer::Assign(ASource);
    auto* source = dynamic_cast<TLRTFBox*>(&ASource);
    // A catalogue layer of another kind gives only the common part copied above.
    if (source == nullptr) {
        return;
    }
    SetData(source->Data);
    SetRotation(source->Rotation());
    Font() = source->Font();
    SetAlignment(source->Alignment);
    SetMarginLeft(source->MarginLeft);
    SetMarginTop(source->MarginTop);
    SetMarginRight(source->MarginRight);
    SetMarginBottom(source->MarginBottom);
    SetTransparent(source->Transparent);
}

void TRTFBox::CopyTo(TLLayer& ATarget) {
    TLayer::CopyTo(ATarget);
    auto* target = dynamic_cast<TLRTFBox*>(&ATarget);
    if (target == nullptr) {
        return;
    }
    target->MarginLeft = MarginLeft();
    target->MarginTop = MarginTop();
    target->MarginRight = MarginRight();
    target->MarginBottom = MarginBottom();
    target->Font() = Font();
    target->Alignment = Alignment();
    target->Data = Data();
    target->SetRotation(Rotation());
    target->Transparent = Transparent();
}

void TRTFBox::Clear() {
    SetData(QByteArray());
    SetPageCount(0);
}

void TRTFBox::WriteRecord(TStream& AStream) {
    TLayer::WriteRecord(AStream);
    WriteKindRecord(AStream);
}

void TRTFBox::ReadRecord(TStream& AStream, int AVersion) {
    TLayer::ReadRecord(AStream, AVersion);
    ReadKindRecord(AStream);
}

void TRTFBox::WriteKindRecord(TStream& AStream) {
    TObjectStorageWriter writer(AStream);
    // The order of these writes is the stored format. ReadKindRecord must read the same fields in
    // the same order.
    writer.WriteInteger(MarginLeft());
    writer.WriteInteger(MarginTop());
    writer.WriteInteger(MarginRight());
    writer.WriteInteger(MarginBottom());
    writer.WriteInteger(Alignment());
    writer.WriteBytes(Data());
    writer.WriteInteger(0);
    writer.WriteBoolean(Transparent());
    writer.WriteInteger(PageCount());
}

void TRTFBox::ReadKindRecord(TStream& AStream) {
    TObjectStorageReader reader(AStream);
    // Fields are set directly: the setters would invalidate the layer and free the picture that
    // the common part has just provided.
    FMarginLeft = reader.ReadInteger();
    FMarginTop = reader.ReadInteger();
    FMarginRight = reader.ReadInteger();
    FMarginBottom = reader.ReadInteger();
    FAlignment = reader.ReadInteger();
    FData = reader.ReadBytes();
    // The value has no use, but it must be read to bring the stream to the next field.
    reader.ReadInteger();
    FTransparent = reader.ReadBoolean();
    FPageCount = reader.ReadInteger();
}

}  // namespace brv
