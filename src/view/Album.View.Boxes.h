// TAlbumViewBoxes: the print boxes the sheet viewer shows, in sheet pixels, with their fallbacks and the
// cached inner (safety) box. The owner copies crop, bleed, media and trim box from the sheet each time a
// sheet is shown and writes the trim box whenever it writes the others: only a trim box write drops the
// cached inner box.
#pragma once

#include "rtl/Types.h"

#include <cstdint>

namespace brv {

class TAlbumViewBoxes {
public:
    enum : uint32_t {
        bfCropBox = 0x01,
        bfBleedBox = 0x02,
        bfMediaBox = 0x04,
        bfTrimBox = 0x08,
        bfInnerBox = 0x10,
        bfTrimBackground = 0x20,
    };

    // The crop box when set, else the media box read.
    TRect CropBox() const;
    void SetCropBox(const TRect& AValue);
    // The bleed box when set, else the trim box.
    TRect BleedBox() const;
    void SetBleedBox(const TRect& AValue);
    // The media box when set, else the trim box.
    TRect MediaBox() const;
    void SetMediaBox(const TRect& AValue);
    TRect TrimBox() const { return FTrimBox; }
    void SetTrimBox(const TRect& AValue);
    bool TrimBackground() const { return (FBoxFlags & bfTrimBackground) != 0; }
    void SetTrimBackground(bool AValue);
    TRect DisplayBleedBox() const { return FDisplayBleedBox; }
    void SetDisplayBleedBox(const TRect& AValue) { FDisplayBleedBox = AValue; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int AValue) { FPixelsPerInch = AValue; }
    uint32_t BoxFlags() const { return FBoxFlags; }

    // The trim box with each side that lies on the media box's side moved inward by the bleed on that
    // side, at most 3 mm; cached until the next trim box write.
    TRect GetInnerBox();

private:
    void SetFlag(uint32_t AFlag, bool AValue);

    TRect FCropBox{0, 0, 100, 100};
    TRect FBleedBox{0, 0, 100, 100};
    TRect FMediaBox{0, 0, 100, 100};
    TRect FTrimBox{0, 0, 100, 100};
    TRect FInnerBox;
    TRect FDisplayBleedBox;
    uint32_t FBoxFlags = 0;
    int FPixelsPerInch = 254;
};

}  // namespace brv
