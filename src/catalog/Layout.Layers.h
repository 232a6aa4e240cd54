// The boxes of a layout template, independent of any project: the base box TLLayer with its bound
// rectangle, unrotated size, colours, rotation, flags and shadow, and its kinds (photo, rich text,
// barcode, picture and pattern boxes). Lengths are pixels of the template at its PixelsPerInch; colours
// are alpha colours (alpha in the top byte); angles whole degrees.
// A box owns its shadow and pictures; a TLLayerList owns its boxes. Nothing is shared between threads.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "catalog/Layout.Types.h"
#include "platform/imagepack/IEBarcode.h"
#include "platform/imagepack/IETypes.h"
#include "rtl/Types.h"

namespace brv {

class TLLayerShadow {
public:
    TAlphaColor AlphaColor = 0xFF000000;
    int Angle = 120;  // degrees
    int Distance = 60;
    int Radius = 20;
    int Transparency = 255;
    bool Visible = true;

    void Assign(const TLLayerShadow& ASource) { *this = ASource; }
};

// The behaviour flags of a box.
using TLLayerFlags = uint32_t;
enum : uint32_t {
    lfInvalidContent = 0x1,  // no content of its own yet
    lfLocked = 0x2,
    lfSelectable = 0x4,
    lfMovable = 0x8,
    lfResizable = 0x10,
    lfVisible = 0x20,
    lfBackground = 0x40,
    lfStayOnTop = 0x80,
    // Bit 8 (0x100) belongs to the album's layer and is carried unchanged.
    lfStayOnBottom = 0x200,
};
constexpr TLLayerFlags kDefaultLayerFlags = 61;  // invalid content, selectable, movable, resizable, visible

#define BRV_LAYER_FLAG(Name, Bit)                                        \
    bool Name() const {                                                  \
        return (FFlags & (Bit)) != 0;                                    \
    }                                                                    \
    void Set##Name(bool AValue) {                                        \
        SetFlags(AValue ? FFlags | (Bit) : FFlags & ~TLLayerFlags(Bit)); \
    }

class TLLayer {
public:
    TLLayer() = default;
    virtual ~TLLayer();
    TLLayer(const TLLayer&) = delete;
    TLLayer& operator=(const TLLayer&) = delete;

    // A new box of this box's own class with its defaults (the virtual constructor).
    virtual std::unique_ptr<TLLayer> Create() const;
    // Whether the box has no content; the base has always some.
    virtual bool Empty() const { return false; }
    virtual void Clear() {}
    // The common part from any box (sizes read through the source's accessors, so a 0 size is derived on
    // the source first); kinds add their own part when the source is of their kind.
    virtual void Assign(TLLayer& ASource);

    const QString& Name() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }
    int Left() const { return FLeft; }
    void SetLeft(int AValue) { FLeft = AValue; }
    int Top() const { return FTop; }
    void SetTop(int AValue) { FTop = AValue; }
    int Right() const { return FRight; }
    void SetRight(int AValue) { FRight = AValue; }
    int Bottom() const { return FBottom; }
    void SetBottom(int AValue) { FBottom = AValue; }
    // The axis-parallel box that encloses the turned box.
    TRect BoundRect() const { return {FLeft, FTop, FRight, FBottom}; }
    void SetBoundRect(const TRect& AValue);
    // The unrotated size; a 0 is derived from the bound rectangle and the rotation on reading.
    int Width();
    void SetWidth(int AValue) { FWidth = AValue; }
    int Height();
    void SetHeight(int AValue) { FHeight = AValue; }
    TAlphaColor AlphaColor() const { return FAlphaColor; }
    void SetAlphaColor(TAlphaColor AValue) { FAlphaColor = AValue; }
    // 255 is opaque.
    int Transparency() const { return FTransparency; }
    void SetTransparency(int AValue) { FTransparency = AValue; }
    // Kept in 0..359.
    int Rotation() const { return FRotation; }
    void SetRotation(int AValue);
    TLLayerFlags Flags() const { return FFlags; }
    // Setting Background always adds StayOnBottom.
    void SetFlags(TLLayerFlags AValue);
    BRV_LAYER_FLAG(InvalidContent, lfInvalidContent)
    BRV_LAYER_FLAG(Locked, lfLocked)
    BRV_LAYER_FLAG(Selectable, lfSelectable)
    BRV_LAYER_FLAG(Movable, lfMovable)
    BRV_LAYER_FLAG(Resizable, lfResizable)
    BRV_LAYER_FLAG(Visible, lfVisible)
    BRV_LAYER_FLAG(Background, lfBackground)
    BRV_LAYER_FLAG(StayOnTop, lfStayOnTop)
    BRV_LAYER_FLAG(StayOnBottom, lfStayOnBottom)
    // nullptr when the box has none; the setter takes ownership.
    TLLayerShadow* Shadow() const { return FShadow.get(); }
    void SetShadow(std::unique_ptr<TLLayerShadow> AValue) { FShadow = std::move(AValue); }

    void Offset(int ADx, int ADy);
    // Derives Width and Height from the bound rectangle and the rotation.
    void FixResizeLayer();

protected:
    QString FName;
    int FLeft = 0;
    int FTop = 0;
    int FRight = 0;
    int FBottom = 0;
    int FWidth = 0;
    int FHeight = 0;
    TAlphaColor FAlphaColor = 0xFFFFFFFF;
    int FTransparency = 255;
    int FRotation = 0;
    TLLayerFlags FFlags = kDefaultLayerFlags;
    std::unique_ptr<TLLayerShadow> FShadow;
};

#undef BRV_LAYER_FLAG

// The font of a template text box. Height is the font engine's pixel height (negative for a character
// height); Style bits: 0 bold, 1 italic, 2 underline, 3 strike-out; Color a screen colour.
struct TLFont {
    QString Name = QStringLiteral("Verdana");
    int Height = -13;  // 10 points on a 96 dpi screen
    int Style = 0;
    TColor Color = 0;
    friend bool operator==(const TLFont&, const TLFont&) = default;
};

// A rich-text box: Data is the document in the rich-text storage format (RTF bytes).
class TLRTFBox : public TLLayer {
public:
    std::unique_ptr<TLLayer> Create() const override { return std::make_unique<TLRTFBox>(); }
    bool Empty() const override { return Data.isEmpty(); }
    void Clear() override { Data.clear(); }
    void Assign(TLLayer& ASource) override;

    TLFont& Font() { return FFont; }

    int MarginLeft = 0;
    int MarginTop = 0;
    int MarginRight = 0;
    int MarginBottom = 0;
    int Alignment = 0;
    QByteArray Data;
    bool Transparent = true;

private:
    TLFont FFont;
};

// A picture box; with no picture of its own, Name names the catalogue file that holds it.
class TLImageBox : public TLLayer {
public:
    std::unique_ptr<TLLayer> Create() const override { return std::make_unique<TLImageBox>(); }
    bool Empty() const override { return FImage.Empty(); }
    void Clear() override;
    void Assign(TLLayer& ASource) override;

    TBitmapStream& Image() { return FImage; }
    // Loads the whole stream from its beginning (ACount is not used).
    void LoadFromStream(TStream& AStream, int64_t ACount);
    void LoadFromFile(const QString& AFileName);

    bool HMirror = false;
    bool VMirror = false;

private:
    TBitmapStream FImage;
};

// A photo box: the photo placed in it, its mask and how the photo is shown.
class TLFrameBox : public TLLayer {
public:
    std::unique_ptr<TLLayer> Create() const override { return std::make_unique<TLFrameBox>(); }
    // True when both the photo and the mask are empty.
    bool Empty() const override { return FFrame.Empty() && FMask.Empty(); }
    void Clear() override;
    void Assign(TLLayer& ASource) override;

    TBitmapStream& Frame() { return FFrame; }
    TLFrameBoxMask& Mask() { return FMask; }
    // Kept in 0..359.
    int ImageRotation() const { return FImageRotation; }
    void SetImageRotation(int AValue);
    void LoadFromStream(TStream& AStream, int64_t ACount) { FFrame.LoadFromStream(AStream, ACount); }
    // Keeps the file name as CustomerImageName.
    void LoadFromFile(const QString& AFileName);

    int Border = 0;  // the template file keeps its low byte
    TRect Trim;
    bool AutoRotate = false;
    int ImageFillFlag = 1;  // 0 fit, 1 fill, 2 adaptive fit
    int Red = 0;
    int Green = 0;
    int Blue = 0;
    int Contrast = 0;
    int Saturation = 0;
    bool Monocrome = false;
    bool Negative = false;
    QString CustomerImageName;
    int xImageWidth = 0;  // the customer's photo in pixels; not kept in the template file
    int xImageHeight = 0;

private:
    TBitmapStream FFrame;
    TLFrameBoxMask FMask;
    int FImageRotation = 0;
};

class TLBarCodeBox : public TLLayer {
public:
    TLBarCodeBox() { FFlags = kDefaultLayerFlags & ~lfInvalidContent; }
    std::unique_ptr<TLLayer> Create() const override { return std::make_unique<TLBarCodeBox>(); }
    void Assign(TLLayer& ASource) override;

    int Angle = 0;
    TAlphaColor AlphaBackground = 0xFFFFFFFF;
    int BandWidth = 6;
    int32_t Barcode = ieaBarcodeCodabar;
    bool Checksum = false;
    TAlphaColor AlphaColorBar = 0xFF000000;
    int LineWidth = 1;
    double Ratio = 1.0;
    int32_t Slope = ieaSlopeNone;
    TPoint Space;  // not kept in the template file
    bool Transparent = false;
    QString Value = QStringLiteral("B1234567890C");
};

// A pattern box; with no pattern of its own, Name names the catalogue file that holds it.
class TLBrushBox : public TLLayer {
public:
    TLBrushBox() { FFlags = kDefaultLayerFlags & ~lfInvalidContent; }
    std::unique_ptr<TLLayer> Create() const override { return std::make_unique<TLBrushBox>(); }
    bool Empty() const override { return FBrush.Empty(); }
    void Clear() override { FBrush.Clear(); }
    void Assign(TLLayer& ASource) override;

    TBitmapStream& Brush() { return FBrush; }
    void LoadFromStream(TStream& AStream, int64_t ACount) { FBrush.LoadFromStream(AStream, ACount); }
    void LoadFromFile(const QString& AFileName);

private:
    TBitmapStream FBrush;
};

// The boxes of a template in drawing order, bottom first; owns them.
class TLLayerList {
public:
    TLLayerList() = default;
    TLLayerList(const TLLayerList&) = delete;
    TLLayerList& operator=(const TLLayerList&) = delete;

    int Count() const { return int(FItems.size()); }
    // Raises EArgumentOutOfRangeException outside 0..Count-1.
    TLLayer* Get(int AIndex) const;
    // Frees the box held at AIndex and takes AItem.
    void Put(int AIndex, std::unique_ptr<TLLayer> AItem);
    // The new index.
    int Add(std::unique_ptr<TLLayer> AItem);
    void Clear() { FItems.clear(); }
    void Swap(TLLayerList& AOther) { FItems.swap(AOther.FItems); }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<TLLayer>> FItems;
};

}  // namespace brv
