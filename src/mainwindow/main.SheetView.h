// How the canvas shows the current sheet: its boxes, colours, background style and draw options, by the
// product of the open project (the 5 mm of room round the sheet, the solid background of a product mask,
// the product-specific views, the flap layout of folded leaflets). A pure computation that the canvas
// applies; tests check it without a window.
#pragma once

#include "rtl/Types.h"
#include "view/Album.View.h"

namespace brv {

class TLayerList;
class TSheet;

// What of the product and the album the view depends on.
struct TSheetViewProduct {
    int ID = 0;
    int Flags = 0;
    int CanvasFrameID = 0;
    // The album's resolution; 0 takes the sheet's.
    int PixelsPerInch = 0;
};

struct TSheetViewSetup {
    TRect CropBox;
    TRect BleedBox;
    TRect MediaBox;
    TRect TrimBox;
    // Only with DrawOptions.DisplayBleed.
    TRect DisplayBleedBox;
    bool TrimBackground = false;
    TAlphaColor MediaBoxColor = 0xFFFFFFFF;
    TAlphaColor BackgroundColor = 0xFFFFFFFF;
    TIEBackgroundStyle BackgroundStyle = iebsCropShadow;
    TAlbumViewDrawOptions DrawOptions;

    friend bool operator==(const TSheetViewSetup& A, const TSheetViewSetup& B);
};

// The product flag of folded leaflets: their sheets show with the flap layout.
constexpr int kFlapsProductFlag = 0x200;
// The layer flag that makes a product or cover mask hide the crop shadow.
constexpr unsigned kSolidMaskLayerFlag = 0x100;

// 5 mm in pixels at APixelsPerInch.
int FiveMillimetres(int APixelsPerInch);
// The view of ASheet with ALayers (may be nullptr) for a canvas of AViewerWidth x AViewerHeight pixels.
TSheetViewSetup ComputeSheetView(TSheet& ASheet, TLayerList* ALayers, const TSheetViewProduct& AProduct,
                                 int AViewerWidth, int AViewerHeight);

}  // namespace brv
