/*
 * Computes how the canvas shows a sheet. ComputeSheetView starts from the sheet's own boxes, adds
 * room around them, picks the general draw options, and then lets the mask, the product and
 * finally the flap layout override them in that order. Later steps replace what earlier ones set,
 * so their order matters. Nothing is kept between calls, and the equality operator lets two
 * results be compared.
 */
#include "mainwindow/main.SheetView.h"

#include "album/Album.Layers.h"
#include "album/Album.Sheets.h"
#include "rtl/Math.h"

namespace brv {

namespace {

// Compares field by field: a draw option added later has to be added here too, else setups that
// differ in it alone count as equal.
bool SameOptions(const TAlbumViewDrawOptions& A, const TAlbumViewDrawOptions& B) {
    return A.PageBounds == B.PageBounds && A.Palas == B.Palas && A.MediaBounds == B.MediaBounds &&
           A.DisplayBleed == B.DisplayBleed && A.MediaBounds2 == B.MediaBounds2;
}

// Both the name, in any case, and the flag are needed. A null list has no mask.
bool HasSolidMask(TLayerList* ALayers) {
    for (int i = 0; ALayers != nullptr && i < ALayers->Count(); ++i) {
        TLayer* layer = ALayers->Get(i);
        const QString name = layer->Name();
        if ((name.compare(QLatin1String("%PRODUCTMASK%"), Qt::CaseInsensitive) == 0 ||
             name.compare(QLatin1String("%COVERMASK%"), Qt::CaseInsensitive) == 0) &&
            (layer->Flags() & kSolidMaskLayerFlag) != 0) {
            return true;
        }
    }
    return false;
}

// The crop box that shows the whole bleed box fitted into the canvas less its margins, centred across,
// with a band of 60 pixels above it.
TRect FlapCropBox(const TRect& ABleed, int AViewerWidth, int AViewerHeight) {
    // The margins are 5 pixels on each side; the 70 in height are the band of 60 plus 5 above and
    // 5 below.
    const int w = AViewerWidth - 10;
    const int h = AViewerHeight - 70;
    const int bw = ABleed.Width();
    const int bh = ABleed.Height();
    if (w <= 0 || h <= 0 || bw <= 0 || bh <= 0) {
        return ABleed;
    }
    // Fits by width first, then by height if that is too tall. A canvas of 810 x 670 leaves 800 x
    // 600; a bleed box of 2000 x 1000 at the origin becomes 800 x 400, or 2.5 sheet pixels per
    // canvas pixel. The crop box then runs from (0, -400) to (2000, 1250).
    int d = w;
    int e = static_cast<int>(Round(double(bh) * w / bw));
    if (e > h) {
        e = h;
        d = static_cast<int>(Round(double(h) * bw / bh));
    }
    const float sx = float(bw) / float(d);
    const float sy = float(bh) / float(e);
    auto map = [&](double x, double y) {
        return TPoint{static_cast<int>(Round(x * sx + ABleed.Left)),
                      static_cast<int>(Round(y * sy + ABleed.Top))};
    };
    const TPoint topLeft = map(-(w - d) / 2.0, -((h - e) / 2.0 + 60));
    const TPoint bottomRight = map(d + (w - d) / 2.0, e + (h - e) / 2.0);
    return TRect(topLeft, bottomRight);
}

}  // namespace

bool operator==(const TSheetViewSetup& A, const TSheetViewSetup& B) {
    return A.CropBox == B.CropBox && A.BleedBox == B.BleedBox && A.MediaBox == B.MediaBox &&
           A.TrimBox == B.TrimBox && A.DisplayBleedBox == B.DisplayBleedBox &&
           A.TrimBackground == B.TrimBackground && A.MediaBoxColor == B.MediaBoxColor &&
           A.BackgroundColor == B.BackgroundColor && A.BackgroundStyle == B.BackgroundStyle &&
           SameOptions(A.DrawOptions, B.DrawOptions);
}

int FiveMillimetres(int APixelsPerInch) {
    // At 300 ppi this is 59.06, so 59 pixels.
    return static_cast<int>(Round(APixelsPerInch * 50.0 / 254));
}

TSheetViewSetup ComputeSheetView(TSheet& ASheet, TLayerList* ALayers, const TSheetViewProduct& AProduct,
                                 int AViewerWidth, int AViewerHeight) {
    TSheetViewSetup v;
    v.CropBox = ASheet.CropBox();
    v.BleedBox = ASheet.BleedBox();
    v.MediaBox = ASheet.MediaBox();
    v.TrimBox = ASheet.TrimBox();
    v.TrimBackground = (ASheet.Flags() & sfBleedBackground) == 0 && v.TrimBox != v.MediaBox;
    const int ppi = AProduct.PixelsPerInch > 0 ? AProduct.PixelsPerInch : ASheet.PixelsPerInch();
    const int m5 = FiveMillimetres(ppi);
    v.CropBox.Inflate(m5, m5);
    v.MediaBoxColor = 0xFFFFFFFF;
    v.BackgroundStyle = iebsCropShadow;
    TPageList* pages = ASheet.Pages();
    const int pageCount = pages != nullptr ? pages->Count() : 0;
    v.DrawOptions = TAlbumViewDrawOptions();
    v.DrawOptions.PageBounds = pageCount > 1 || v.TrimBox != v.MediaBox;
    // The flap layout needs more than one page, and it replaces the page bounds.
    v.DrawOptions.Palas = (AProduct.Flags & kFlapsProductFlag) != 0 && pageCount > 1;
    if (v.DrawOptions.Palas) {
        v.DrawOptions.PageBounds = false;
    }
    if (HasSolidMask(ALayers)) {
        v.BackgroundStyle = iebsSolid;
    }
    switch (AProduct.ID) {
        case 50:
            v.MediaBoxColor = 0xFF000000;
            break;
        case 506:
            v.BackgroundStyle = iebsSolid;
            if (AProduct.CanvasFrameID == 17 || AProduct.CanvasFrameID == 18) {
                v.DrawOptions.DisplayBleed = true;
                v.DrawOptions.MediaBounds2 = true;
                // Starts again from the bleed box, dropping the crop box inflated above. The
                // displayed bleed lies 10 mm inside it, 118 pixels at 300 ppi.
                v.CropBox = v.BleedBox;
                v.CropBox.Inflate(m5, m5);
                const int m10 = static_cast<int>(Round(ppi * 100.0 / 254));
                v.DisplayBleedBox = v.BleedBox;
                v.DisplayBleedBox.Inflate(-m10, -m10);
            }
            break;
        case 507:
        case 517:
        case 518:
            // Zero in every byte, alpha included, unlike the opaque colours of the other cases.
            v.MediaBoxColor = 0;
            break;
        default:
            break;
    }
    // Comes after the switch so that the flap crop box wins over one set for a product. It is also
    // the one step that uses the canvas size.
    if (v.DrawOptions.Palas) {
        v.CropBox = FlapCropBox(v.BleedBox, AViewerWidth, AViewerHeight);
    }
    v.BackgroundColor = ASheet.AlphaColor();
    return v;
}

}  // namespace brv
