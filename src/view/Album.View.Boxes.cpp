/*
 * Keeps the boxes of a sheet together with one flag bit for each that is set. The setters store
 * the box and its bit; the readers look at the bit and fall back to another box when it is clear.
 * The inner box is worked out on demand from the stored boxes and the resolution.
 */
#include "view/Album.View.Boxes.h"

#include "rtl/Math.h"

#include <algorithm>

namespace brv {

void TAlbumViewBoxes::SetFlag(uint32_t AFlag, bool AValue) {
    FBoxFlags = AValue ? FBoxFlags | AFlag : FBoxFlags & ~AFlag;
}

TRect TAlbumViewBoxes::CropBox() const {
    // The fallback can take two steps: without crop and media box the result is the trim box.
    return (FBoxFlags & bfCropBox) != 0 ? FCropBox : MediaBox();
}

void TAlbumViewBoxes::SetCropBox(const TRect& AValue) {
    FCropBox = AValue;
    // Writing an empty box counts as unsetting it, which brings the fallback back.
    SetFlag(bfCropBox, !AValue.IsEmpty());
}

TRect TAlbumViewBoxes::BleedBox() const {
    return (FBoxFlags & bfBleedBox) != 0 ? FBleedBox : FTrimBox;
}

void TAlbumViewBoxes::SetBleedBox(const TRect& AValue) {
    FBleedBox = AValue;
    SetFlag(bfBleedBox, !AValue.IsEmpty());
}

TRect TAlbumViewBoxes::MediaBox() const {
    return (FBoxFlags & bfMediaBox) != 0 ? FMediaBox : FTrimBox;
}

void TAlbumViewBoxes::SetMediaBox(const TRect& AValue) {
    FMediaBox = AValue;
    SetFlag(bfMediaBox, !AValue.IsEmpty());
}

void TAlbumViewBoxes::SetTrimBox(const TRect& AValue) {
    FTrimBox = AValue;
    SetFlag(bfTrimBox, !AValue.IsEmpty());
    SetFlag(bfInnerBox, false);
    FInnerBox = TRect();
}

void TAlbumViewBoxes::SetTrimBackground(bool AValue) {
    SetFlag(bfTrimBackground, AValue);
}

TRect TAlbumViewBoxes::GetInnerBox() {
    if ((FBoxFlags & bfInnerBox) != 0) {
        return FInnerBox;
    }
    TRect r = FTrimBox;
    // 30 / 254 inch is 3 mm: 30 pixels at 254 per inch, 35 at 300.
    const int m = static_cast<int>(Round(FPixelsPerInch * 30 / 254.0));
    if (FTrimBox.Left == FMediaBox.Left) {
        // With trim and media at 10, bleed at 0 and m at 30, the left side moves to 20.
        r.Left += std::min(FTrimBox.Left - FBleedBox.Left, m);
    }
    if (FTrimBox.Top == FMediaBox.Top) {
        r.Top += std::min(FTrimBox.Top - FBleedBox.Top, m);
    }
    if (FTrimBox.Right == FMediaBox.Right) {
        r.Right -= std::min(FBleedBox.Right - FTrimBox.Right, m);
    }
    if (FTrimBox.Bottom == FMediaBox.Bottom) {
        r.Bottom -= std::min(FBleedBox.Bottom - FTrimBox.Bottom, m);
    }
    FInnerBox = r;
    SetFlag(bfInnerBox, true);
    return r;
}

}  // namespace brv
