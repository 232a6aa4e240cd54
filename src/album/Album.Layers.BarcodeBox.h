// TBarCodeBox: the barcode layer. It draws a one-dimensional barcode of Value with the value printed
// underneath, through the barcode component (platform/imagepack/IEBarcode.h). Boxes of product templates
// named "%ENVELOPENUMBER%" and "%LOCALPRODUCTCODE%" carry what the lab needs to identify a printed item;
// the order fills their Value.
//
// The barcode is always rendered at the box's full size into the layer bitmap and drawn from there
// scaled: a render into another bitmap first brings the layer up to date.
// Threads: as every layer, under the store's lock.
#pragma once

#include "album/Album.Layers.h"
#include "catalog/Layout.Layers.h"
#include "platform/imagepack/IEBarcode.h"

#include <QFont>
#include <QString>

namespace brv {

class TBarCodeBox : public TLayer {
public:
    TLayer* CreateInstance(TObjectStorage* AOwner) const override { return Create<TBarCodeBox>(AOwner); }

    // Plain fields. Changing them does not invalidate the rendered bitmap by itself. They are read as they
    // stand: a box the store has not read yet shows its defaults until an accessor (Value) loads it.
    int Angle = 0;                             // handed to the component
    TAlphaColor AlphaBackground = 0xFFFFFFFF;  // stored and copied; rendering does not use it
    int BandWidth = 6;
    int32_t Barcode = ieaBarcodeCodabar;  // a TIEABarcodeType
    bool Checksum = false;
    TAlphaColor AlphaColorBar = 0xFF000000;  // stored and copied; rendering does not use it
    int LineWidth = 1;                       // width of the narrowest bar in pixels
    double Ratio = 1.0;
    int32_t Slope = ieaSlopeNone;  // a TIEABarcodeSlope
    TPoint Space;                  // stored and copied; rendering does not use it
    bool Transparent = false;      // the area around the sticker is transparent instead of white

    QString Value();
    void SetValue(const QString& AValue);
    bool Empty() override;

    TIEBitmap* Bitmap() override;
    using TLayer::RenderToBitmap;
    // Nothing at all for an empty Value. Into another bitmap: the layer is brought up to date at full size
    // first, then drawn scaled.
    void RenderToBitmap(TIEBitmap& ABitmap, const TRect& AROI, int xDst, int yDst, int dxDst, int dyDst,
                        bool EnableAlpha, bool SolidBackground, TResampleFilter Filter) override;
    void Assign(TLayer& ASource) override;
    void Assign(TLLayer& ASource) override;
    void CopyTo(TLLayer& ATarget) override;
    // Value empty, then the common clearing.
    void Clear() override;

    // The stored record: the common layer part, then Angle, AlphaBackground, BandWidth, Barcode (16-bit),
    // Checksum, AlphaColorBar, LineWidth, Ratio (double), Slope (16-bit), Space, Transparent, Value.
    void WriteRecord(TStream& AStream);
    void ReadRecord(TStream& AStream, int AVersion);
    void WriteKindRecord(TStream& AStream);
    void ReadKindRecord(TStream& AStream);

    // The barcode component as the box sets it up for an unrotated height of H pixels: the bars H - 2 x
    // its vertical spacing x LineWidth pixels high, white background, black bars.
    TIEABarcode Component(int H);
    // The font of the value under the bars of a box H pixels high: Arial, H div 4 pixels.
    static QFont LabelFont(int H);
    // The same, made smaller when AText would be wider than ARoom pixels (the bars' width), so that the
    // whole value stands under the bars and none of it is cut at the sticker's edge.
    static QFont LabelFont(int H, const QString& AText, int ARoom);

private:
    // Draws the sticker with its label into the layer bitmap at the box's unrotated size.
    void RenderSticker();

    QString FValue = QStringLiteral("B1234567890C");
};

}  // namespace brv
