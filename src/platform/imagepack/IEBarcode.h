// TIEABarcode: draws a one-dimensional barcode of a value as a "sticker", the bars with a blank margin
// around them, into a new bitmap. The encoding comes from libzint; the drawing is ours, so that the width
// of the narrowest bar is exactly LineWidth pixels and the bars exactly Height pixels high.
//
// Sticker layout: Spacing.x x LineWidth blank pixels left and right of the bars, Spacing.y x LineWidth
// above and below them, the bars Height pixels high in between; everything that is not a bar has the
// Background colour. The sticker is then turned by Angle degrees (counter-clockwise as seen).
// The value's text is not drawn: the caller writes it where it wants it.
//
// Symbologies zint does not have (ieaBarcodeCustom, ieaBarcodeOPC) and values a symbology cannot encode
// raise EIEBarcodeError with a Spanish message.
// Threads: a component is used by one thread at a time; separate components may run on any threads.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "platform/imagepack/IEBitmap.h"
#include "rtl/Exceptions.h"
#include "rtl/Types.h"

namespace brv {

// Symbologies, by the 16-bit ordinals stored files use (values not listed are kept as their numbers).
enum TIEABarcodeType : int32_t {
    ieaBarcode11 = 0,
    ieaBarcode128A = 1,
    ieaBarcode128B = 2,
    ieaBarcode128C = 3,
    ieaBarcode39 = 4,
    ieaBarcode39X = 5,
    ieaBarcode93 = 6,
    ieaBarcode93X = 7,
    ieaBarcodeCodabar = 8,
    ieaBarcodeCustom = 9,
    ieaBarcodeEAN13 = 10,
    ieaBarcodeEAN8 = 11,
    ieaBarcodeInd2of5 = 12,
    ieaBarcodeInt2of5 = 13,
    ieaBarcodeISBN = 14,
    ieaBarcodeISSN = 15,
    ieaBarcodeMSI = 16,
    ieaBarcodeOPC = 17,
    ieaBarcodePlessey = 18,
    ieaBarcodePostNet = 19,
    ieaBarcodeRM4SCC = 20,
    ieaBarcodeStd2of5 = 21,
    ieaBarcodeSupp2 = 22,
    ieaBarcodeSupp5 = 23,
    ieaBarcodeUPC = 24,
    ieaBarcodeUPCA = 25,
    ieaBarcodeUPCE = 26,
};

enum TIEABarcodeSlope : int32_t {
    ieaSlopeNone = 0,
    ieaSlopeFull = 1,
    ieaSlopeHalf = 2,
    ieaSlopeQuarter = 3,
    ieaSlopeEighth = 4,
};

BRV_DECLARE_EXCEPTION(EIEBarcodeError, Exception)

// The zint symbology that draws a symbology of ours, or 0 when zint has none.
int ZintSymbologyOf(int32_t ABarcode);

class TIEABarcode {
public:
    // Degrees, counter-clockwise as seen; quarter turns are exact.
    int Angle = 0;
    TColor Background = 0xFFFFFF;
    TColor BarColor = 0;
    int32_t Barcode = ieaBarcodeCodabar;
    // Kept for the callers that set them; the drawing does not use them.
    int BandWidth = 0;
    int32_t Slope = ieaSlopeNone;
    bool Transparent = false;
    // Width of the narrowest bar and of the spacing unit, in pixels (at least 1).
    int LineWidth = 1;
    // Wide-to-narrow ratio of the symbologies with two bar widths (Code 11, 39, Codabar, the 2 of 5 codes,
    // MSI, Plessey): a value from 2.0 to 3.0 sets the wide elements to Round(Ratio x LineWidth) pixels;
    // any other value keeps the symbology's standard ratio.
    double Ratio = 2.0;
    // Adds the symbology's optional check character where it has one.
    bool Checksum = false;
    // Height of the bars in pixels (at least 1).
    int Height = 50;
    // Blank margin in units of LineWidth: x left and right, y above and below.
    TPoint Spacing{10, 4};

    // A new 24-bit bitmap of the bars of AValue with the spacing, turned by Angle. Raises EIEBarcodeError
    // for a symbology zint does not have or a value the symbology cannot encode.
    std::unique_ptr<TIEBitmap> Sticker(const QString& AValue) const;
};

}  // namespace brv
