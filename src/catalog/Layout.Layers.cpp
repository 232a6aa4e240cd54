/*
 * Copies template boxes, derives their sizes, loads their pictures and checks access to the box
 * list. A copy is made by calling Create on the source and Assign on the result: TLLayer copies
 * the common fields, then each kind adds its own after a dynamic_cast. Bound rectangle, rotation
 * and unrotated size are separate state, and changing the first two leaves a non-zero size as it
 * was until FixResizeLayer runs. Reading a zero size runs it, so bounds and rotation must be set
 * before that read.
 */
#include "catalog/Layout.Layers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "catalog/UserFileTypes.mask.Types.h"
#include "rtl/Exceptions.h"
#include "rtl/Math.h"

namespace brv {

// ---- TLLayer ----

TLLayer::~TLLayer() = default;

std::unique_ptr<TLLayer> TLLayer::Create() const {
    return std::make_unique<TLLayer>();
}

void TLLayer::Assign(TLLayer& ASource) {
    if (&ASource == this) {
        return;
    }
    FName = ASource.FName;
    FLeft = ASource.FLeft;
    FTop = ASource.FTop;
    FRight = ASource.FRight;
    FBottom = ASource.FBottom;
    FWidth = ASource.Width();
    FHeight = ASource.Height();
    FAlphaColor = ASource.FAlphaColor;
    FTransparency = ASource.FTransparency;
    FRotation = ASource.FRotation;
    FFlags = ASource.FFlags;
    // The shadow is copied by value, so the boxes stay independent. An existing TLLayerShadow
    // object is reused, which keeps a pointer taken from Shadow() valid; the reset below ends it.
    if (ASource.FShadow) {
        if (!FShadow) {
            FShadow = std::make_unique<TLLayerShadow>();
        }
        FShadow->Assign(*ASource.FShadow);
    } else {
        FShadow.reset();
    }
}

void TLLayer::SetBoundRect(const TRect& AValue) {
    if (AValue != BoundRect()) {
        FLeft = AValue.Left;
        FTop = AValue.Top;
        FRight = AValue.Right;
        FBottom = AValue.Bottom;
    }
}

// One zero is enough to replace both sizes: with FWidth 0 and FHeight 80, the 80 is derived anew
// as well.
int TLLayer::Width() {
    if (FWidth == 0) {
        FixResizeLayer();
    }
    return FWidth;
}

int TLLayer::Height() {
    if (FHeight == 0) {
        FixResizeLayer();
    }
    return FHeight;
}

// FixResizeLayer relies on a non-negative angle: -45 % 90 is -45 in C++, so a stored -45 would
// miss its test for 45 degrees.
void TLLayer::SetRotation(int AValue) {
    FRotation = NormaliseAngle(AValue);
}

// The single-flag setters pass through here too, so StayOnBottom cannot be cleared while
// Background is set: 0x40 becomes 0x240. Clearing Background later leaves StayOnBottom set.
void TLLayer::SetFlags(TLLayerFlags AValue) {
    if (AValue & lfBackground) {
        AValue |= lfStayOnBottom;
    }
    FFlags = AValue;
}

void TLLayer::Offset(int ADx, int ADy) {
    FLeft += ADx;
    FRight += ADx;
    FTop += ADy;
    FBottom += ADy;
}

void TLLayer::FixResizeLayer() {
    // The bound box of a w x h box turned by a is W = w c + h s, H = w s + h c (c = |cos a|, s = |sin a|);
    // solved for w and h, except at 45 degrees where the system is singular.
    const double W = double(FRight) - FLeft;
    const double H = double(FBottom) - FTop;
    const double a = DegToRadF(FRotation);
    const double c = std::fabs(std::cos(a));
    const double s = std::fabs(std::sin(a));
    if (FRotation % 90 == 45) {
        if (FWidth == 0 || FHeight == 0) {
            // Taken as a square whose 45-degree bound box has the side min(W, H).
            const int64_t k = int64_t(std::min(W, H)) / 2;
            // The halving drops a fraction: a smaller side of 100 or 101 gives k = 50 and a box of
            // 71 x 71.
            FWidth = FHeight = int(Round(std::sqrt(2.0 * double(k * k))));
        } else {
            // The old proportions replace the missing second equation. Both old values are saved
            // first because FWidth is overwritten before FHeight is computed. A 200 x 100 box with
            // new bounds of 212 x 212 comes out as 200 x 100 again.
            const double w0 = FWidth;
            const double h0 = FHeight;
            FWidth = int(Round(W / (c + s * h0 / w0)));
            FHeight = int(Round(H / (c + s * w0 / h0)));
        }
    } else if (c > s) {
        // Whole-pixel bounds make the result approximate, more so near 45 degrees where d
        // approaches 0. At 30 degrees, bounds of 223 x 187 from a 200 x 100 box give 199 x 101.
        const double d = c - s * s / c;
        FWidth = int(Round((W - (s / c) * H) / d));
        FHeight = int(Round((H - (s / c) * W) / d));
    } else {
        // The same solution divided by s, since c is close to 0 near 90 degrees. At 90 degrees,
        // bounds of 40 x 100 give width 100 and height 40.
        const double d = s - c * c / s;
        FHeight = int(Round((W - (c / s) * H) / d));
        FWidth = int(Round((H - (c / s) * W) / d));
    }
}

// ---- Kinds ----

void TLRTFBox::Assign(TLLayer& ASource) {
    TLLayer::Assign(ASource);
    // A source of another kind gives nullptr here, so this box then keeps its own margins, text
    // and font.
    if (auto* source = dynamic_cast<TLRTFBox*>(&ASource); source != nullptr && source != this) {
        MarginLeft = source->MarginLeft;
        MarginTop = source->MarginTop;
        MarginRight = source->MarginRight;
        MarginBottom = source->MarginBottom;
        Data = source->Data;
        SetRotation(source->Rotation());
        Transparent = source->Transparent;
        FFont = source->FFont;
        Alignment = source->Alignment;
    }
}

void TLImageBox::Clear() {
    FImage.Clear();
    SetInvalidContent(true);
}

void TLImageBox::Assign(TLLayer& ASource) {
    TLLayer::Assign(ASource);
    if (auto* source = dynamic_cast<TLImageBox*>(&ASource); source != nullptr && source != this) {
        FImage.Assign(source->FImage);
        HMirror = source->HMirror;
        VMirror = source->VMirror;
    }
}

void TLImageBox::LoadFromStream(TStream& AStream, int64_t) {
    // Rewinding makes the result independent of how far the caller has read; TLFrameBox and
    // TLBrushBox pass the stream on without this step.
    AStream.SetPosition(0);
    FImage.LoadFromStream(AStream, 0);
}

void TLImageBox::LoadFromFile(const QString& AFileName) {
    TFileStream file(AFileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file, 0);
}

// Border, fill mode and colour settings survive; the photo, its mask and the data tied to them are
// reset.
void TLFrameBox::Clear() {
    FFrame.Clear();
    FMask.Clear();
    CustomerImageName.clear();
    xImageWidth = 0;
    xImageHeight = 0;
    SetRotation(0);
    Trim = TRect();
    SetInvalidContent(true);
}

void TLFrameBox::Assign(TLLayer& ASource) {
    TLLayer::Assign(ASource);
    if (auto* source = dynamic_cast<TLFrameBox*>(&ASource); source != nullptr && source != this) {
        Border = source->Border;
        FFrame.Assign(source->FFrame);
        FMask.Assign(source->FMask);
        Trim = source->Trim;
        AutoRotate = source->AutoRotate;
        FImageRotation = source->FImageRotation;
        ImageFillFlag = source->ImageFillFlag;
        Red = source->Red;
        Green = source->Green;
        Blue = source->Blue;
        Contrast = source->Contrast;
        Saturation = source->Saturation;
        Monocrome = source->Monocrome;
        Negative = source->Negative;
        CustomerImageName = source->CustomerImageName;
        xImageWidth = source->xImageWidth;
        xImageHeight = source->xImageHeight;
    }
}

void TLFrameBox::SetImageRotation(int AValue) {
    FImageRotation = NormaliseAngle(AValue);
}

void TLFrameBox::LoadFromFile(const QString& AFileName) {
    CustomerImageName = AFileName;
    TFileStream file(AFileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file, 0);
}

void TLBarCodeBox::Assign(TLLayer& ASource) {
    TLLayer::Assign(ASource);
    if (auto* source = dynamic_cast<TLBarCodeBox*>(&ASource); source != nullptr && source != this) {
        Angle = source->Angle;
        AlphaBackground = source->AlphaBackground;
        BandWidth = source->BandWidth;
        Barcode = source->Barcode;
        Checksum = source->Checksum;
        AlphaColorBar = source->AlphaColorBar;
        LineWidth = source->LineWidth;
        Ratio = source->Ratio;
        Slope = source->Slope;
        Space = source->Space;
        Transparent = source->Transparent;
        Value = source->Value;
    }
}

void TLBrushBox::Assign(TLLayer& ASource) {
    TLLayer::Assign(ASource);
    if (auto* source = dynamic_cast<TLBrushBox*>(&ASource); source != nullptr && source != this) {
        FBrush.Assign(source->FBrush);
    }
}

void TLBrushBox::LoadFromFile(const QString& AFileName) {
    TFileStream file(AFileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file, 0);
}

// ---- TLLayerList ----

TLLayer* TLLayerList::Get(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) {
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }
    return FItems[size_t(AIndex)].get();
}

void TLLayerList::Put(int AIndex, std::unique_ptr<TLLayer> AItem) {
    // Called only for its range check, so an index equal to Count raises and Put cannot append.
    Get(AIndex);
    FItems[size_t(AIndex)] = std::move(AItem);
}

int TLLayerList::Add(std::unique_ptr<TLLayer> AItem) {
    // Growing the vector moves the owning pointers, not the boxes: a TLLayer* from Get stays
    // valid, while iterators may not.
    FItems.push_back(std::move(AItem));
    return Count() - 1;
}

}  // namespace brv
