/*
 * Renders a value as a barcode with its text underneath, and copies and stores the settings for
 * it. RenderToBitmap drives the drawing: while the layer is marked modified it has RenderSticker
 * rebuild FBitmap from the component that Component sets up, turns the result if the box is
 * rotated, and leaves the final transfer to the base class. Changing the value invalidates the
 * layer, which leads to a rebuild. WriteKindRecord and ReadKindRecord must handle the same fields
 * in the same order, since the record carries no field names.
 */
#include "album/Album.Layers.BarcodeBox.h"

#include "core/ObjectStorage.Types.h"
#include "dunmarro/maindefs.h"
#include "rtl/Math.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace brv {

namespace {

// The fields a barcode box shares with a template barcode box, Value apart.
template <class TTarget, class TSource>
void CopyBarcodeFields(TTarget& ATarget, const TSource& ASource) {
    ATarget.Angle = ASource.Angle;
    ATarget.AlphaBackground = ASource.AlphaBackground;
    ATarget.BandWidth = ASource.BandWidth;
    ATarget.Barcode = ASource.Barcode;
    ATarget.Checksum = ASource.Checksum;
    ATarget.AlphaColorBar = ASource.AlphaColorBar;
    ATarget.LineWidth = ASource.LineWidth;
    ATarget.Ratio = ASource.Ratio;
    ATarget.Slope = ASource.Slope;
    ATarget.Space = ASource.Space;
    ATarget.Transparent = ASource.Transparent;
}

}  // namespace

QString TBarCodeBox::Value() {
    LoadResources();
    return FValue;
}

void TBarCodeBox::SetValue(const QString& AValue) {
    if (ChangeField(FValue, AValue)) {
        Invalidate(true);
    }
}

bool TBarCodeBox::Empty() {
    return Value().isEmpty();
}

TIEBitmap* TBarCodeBox::Bitmap() {
    return RenderOwnBitmap();
}

// The bar height leaves the vertical spacing free at top and bottom: with H = 100, a spacing of 5
// and LineWidth 2 it is 100 - 2 * 5 * 2 = 80. A result below zero becomes 0, and one above H
// becomes H.
TIEABarcode TBarCodeBox::Component(int H) {
    LoadResources();
    TIEABarcode barcode;
    barcode.Angle = Angle;
    barcode.Background = RGBToColor(255, 255, 255);
    barcode.Barcode = Barcode;
    barcode.BandWidth = BandWidth;
    barcode.LineWidth = LineWidth;
    barcode.Ratio = Ratio;
    barcode.Slope = Slope;
    barcode.Checksum = Checksum;
    // In 64 bits: a damaged line width must not overflow; the sticker refuses a size it cannot draw.
    barcode.Height = static_cast<int>(std::clamp<int64_t>(H - int64_t{2} * barcode.Spacing.Y * LineWidth, 0, std::max(H, 0)));
    barcode.Transparent = Transparent;
    return barcode;
}

QFont TBarCodeBox::LabelFont(int H) {
    QFont font(QStringLiteral("Arial"));
    // Qt accepts only pixel sizes above zero, so a height below 4, where H / 4 is 0, still gets 1.
    font.setPixelSize(std::max(1, H / 4));
    return font;
}

QFont TBarCodeBox::LabelFont(int H, const QString& AText, int ARoom) {
    QFont font = LabelFont(H);
    for (int advance = QFontMetrics(font).horizontalAdvance(AText); advance > ARoom && font.pixelSize() > 1;
         advance = QFontMetrics(font).horizontalAdvance(AText)) {
        // Scales the size by room over measured width, then measures again, since text width does
        // not follow the size exactly. At 25 pixels, a text 200 wide with room for 150 goes to 25
        // * 150 / 200 = 18. Taking at least one pixel off each time makes the loop end, at size 1
        // at the latest even if the text is still too wide.
        font.setPixelSize(std::max(1, std::min(font.pixelSize() - 1, font.pixelSize() * ARoom / advance)));
    }
    return font;
}

void TBarCodeBox::RenderSticker() {
    FixResizeLayer();
    const int W = Width();
    const int H = Height();
    const TIEABarcode component = Component(H);
    // FValue can be read directly here because Component has just loaded the box.
    const std::unique_ptr<TIEBitmap> sticker = component.Sticker(FValue);
    // The bars lie between the sticker's blank margins (a turned sticker: its whole width).
    const int margin =
        component.Angle % 360 == 0 ? std::max(0, component.Spacing.X) * std::max(1, component.LineWidth) : 0;

    // The value under the bars, centred, no wider than they are, its bottom on the sticker's bottom edge, on
    // white; a box too low for a label of a pixel has none.
    if (H / 4 > 0) {
        // The painter draws on this image while FBitmap is later filled from the sticker, so the
        // label depends on both sharing the same pixels. The block also ends the painter before
        // the sticker is read again.
        QImage pixels = sticker->ToQImage();
        QPainter painter(&pixels);
        // A sticker 200 wide with a margin of 20 on each side leaves 160 pixels for the text.
        const QFont font = LabelFont(H, FValue, sticker->Width() - 2 * margin);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.setBackground(Qt::white);
        // In opaque mode Qt fills the area behind the letters with the white background, which
        // covers the bars there and keeps the value readable.
        painter.setBackgroundMode(Qt::OpaqueMode);
        const QFontMetrics metrics(font);
        const int textWidth = metrics.horizontalAdvance(FValue);
        const int textHeight = metrics.height();
        // drawText takes the baseline as y, not the top of the text. With a sticker 100 high, a
        // text height of 28 and an ascent of 22 the baseline is at 94, and the 6 pixels below it
        // hold the descent.
        painter.drawText((sticker->Width() - textWidth) / 2,
                         sticker->Height() - textHeight + metrics.ascent(), FValue);
    }

    FBitmap->Assign(*sticker);
    FBitmap->SetPixelFormat(ie24RGB);
    FBitmap->RemoveAlphaChannel();
    // Both branches bring the bitmap to the box size with the sticker centred at the top edge.
    // They differ in the surrounding area: alpha 0 here, opaque white otherwise.
    if (Transparent) {
        FBitmap->Resize(W, H, 0, 0, iehCenter, ievTop);
    } else {
        FBitmap->Resize(W, H, RGBToColor(255, 255, 255), 255, iehCenter, ievTop);
    }
}

void TBarCodeBox::RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst,
                                 int dyDst, bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) {
    LoadResources();
    // An empty value returns before the source rectangle or the bitmap is touched.
    if (Empty()) {
        return;
    }
    const int boxWidth = Right() - Left();
    const int boxHeight = Bottom() - Top();
    xSrc = 0;
    ySrc = 0;
    dxSrc = boxWidth;
    dySrc = boxHeight;
    // No shadow is drawn for a barcode: the picture starts at the box's top-left corner, and an origin
    // moved by the shadow's rectangle would print the bars off their box. The shadow still follows the
    // layer rectangle.
    TLayerShadow* shadow = Shadow();
    if (shadow != nullptr && shadow->Visible()) {
        shadow->Synchronize(BoundRect());
    }
    // Rendering into FBitmap itself skips Update and relies on the block below, so the layer's own
    // redraw does not ask for another one.
    if (&ABitmap != FBitmap.get()) {
        Update();
    }
    if (FModified && boxWidth > 0 && boxHeight > 0) {
        dxSrc = std::min(dxSrc, dxDst);
        dySrc = std::min(dySrc, dyDst);
        RenderSticker();
        // The sticker is drawn upright and turned afterwards. Turning can change the bitmap's
        // size, so it is then brought to exactly the source rectangle that the base class reads.
        if (Rotation() != 0) {
            RotateBitmap(*FBitmap, Filter != rfNone);
            FBitmap->Resize(dxSrc, dySrc, 0, 0, iehLeft, ievTop);
        }
    }
    TLayer::RenderToBitmap(ABitmap, AROI, xDst, yDst, dxDst, dyDst, EnableAlpha, SolidBackground, Filter);
}

void TBarCodeBox::Assign(TLayer& ASource) {
    TLayer::Assign(ASource);
    if (auto* source = dynamic_cast<TBarCodeBox*>(&ASource); source != nullptr && source != this) {
        // Both boxes are loaded before the copy: the plain fields trigger no load when read, and
        // loading this box later would overwrite what was copied.
        LoadResources();
        source->LoadResources();
        CopyBarcodeFields(*this, *source);
        SetValue(source->Value());
    }
}

void TBarCodeBox::Assign(TLLayer& ASource) {
    TLayer::Assign(ASource);
    if (auto* source = dynamic_cast<TLBarCodeBox*>(&ASource)) {
        LoadResources();
        CopyBarcodeFields(*this, *source);
        SetValue(source->Value);
    }
}

void TBarCodeBox::CopyTo(TLLayer& ATarget) {
    TLayer::CopyTo(ATarget);
    if (auto* target = dynamic_cast<TLBarCodeBox*>(&ATarget)) {
        LoadResources();
        CopyBarcodeFields(*target, *this);
        target->Value = FValue;
    }
}

void TBarCodeBox::Clear() {
    // An empty value, unlike the default one, makes Empty true, so a cleared box draws nothing.
    SetValue(QString());
    TLayer::Clear();
}

void TBarCodeBox::WriteRecord(TStream& AStream) {
    TLayer::WriteRecord(AStream);
    WriteKindRecord(AStream);
}

void TBarCodeBox::ReadRecord(TStream& AStream, int AVersion) {
    TLayer::ReadRecord(AStream, AVersion);
    ReadKindRecord(AStream);
}

void TBarCodeBox::WriteKindRecord(TStream& AStream) {
    LoadResources();
    TObjectStorageWriter writer(AStream);
    writer.WriteInteger(Angle);
    writer.WriteTAlphaColor(AlphaBackground);
    writer.WriteInteger(BandWidth);
    // Barcode and Slope are 32-bit fields stored in 16 bits, so their values must fit that range
    // to come back unchanged.
    writer.WriteSmallInt(static_cast<int16_t>(Barcode));
    writer.WriteBoolean(Checksum);
    writer.WriteTAlphaColor(AlphaColorBar);
    writer.WriteInteger(LineWidth);
    writer.WriteDouble(Ratio);
    writer.WriteSmallInt(static_cast<int16_t>(Slope));
    writer.WriteTPoint(Space);
    writer.WriteBoolean(Transparent);
    writer.WriteString(FValue);
}

void TBarCodeBox::ReadKindRecord(TStream& AStream) {
    TObjectStorageReader reader(AStream);
    Angle = reader.ReadInteger();
    AlphaBackground = reader.ReadTAlphaColor();
    BandWidth = reader.ReadInteger();
    Barcode = reader.ReadSmallInt();
    Checksum = reader.ReadBoolean();
    AlphaColorBar = reader.ReadTAlphaColor();
    LineWidth = reader.ReadInteger();
    Ratio = reader.ReadDouble();
    Slope = reader.ReadSmallInt();
    Space = reader.ReadTPoint();
    Transparent = reader.ReadBoolean();
    // Set directly and not through SetValue, so that reading a stored box does not mark it as
    // changed.
    FValue = reader.ReadString();
}

}  // namespace brv
