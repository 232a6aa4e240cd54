// labels: textlayers
#include "platform/imagepack/IEBarcode.h"
#include "platform/imagepack/IEFileFormats.h"

#include "common/ZbarDecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brv {
namespace {

using namespace zbar;
using testzbar::Decode;
using testzbar::TDecoded;

// Widths of the runs of dark pixels along one row.
std::vector<int> BarWidths(const TIEBitmap& ABitmap, int ARow) {
    std::vector<int> widths;
    int run = 0;
    for (int x = 0; x < ABitmap.Width(); ++x) {
        if (ABitmap.Pixel(x, ARow).r < 128) {
            ++run;
        } else if (run > 0) {
            widths.push_back(run);
            run = 0;
        }
    }
    if (run > 0) {
        widths.push_back(run);
    }
    return widths;
}

TEST(TIEABarcode, StickersDecodeBackWithAnIndependentReader) {
    struct TCase {
        int32_t Barcode;
        const char* Value;
        int LineWidth;
        double Ratio;
        int Angle;
        bool Checksum;
        zbar_symbol_type_t Type;
        const char* Expected;  // what the reader must give
    } cases[] = {
        // The envelope number and the local product code, as the order fills them.
        {ieaBarcodeCodabar, "B1234567890C", 1, 1.0, 0, false, ZBAR_CODABAR, "B1234567890C"},
        {ieaBarcodeCodabar, "B0004711C", 2, 3.0, 0, false, ZBAR_CODABAR, "B0004711C"},
        {ieaBarcode128A, "PB-4711-A", 2, 1.0, 0, false, ZBAR_CODE128, "PB-4711-A"},
        {ieaBarcode128B, "Foto 10x15", 1, 1.0, 0, false, ZBAR_CODE128, "Foto 10x15"},
        {ieaBarcode128C, "20261214", 3, 1.0, 90, false, ZBAR_CODE128, "20261214"},
        {ieaBarcode39, "ALBUM-30", 2, 2.5, 0, false, ZBAR_CODE39, "ALBUM-30"},
        // Modulo 43 check character: 10+21+11+30+22+36+3+0 = 133 = 3 x 43 + 4.
        {ieaBarcode39, "ALBUM-30", 2, 1.0, 0, true, ZBAR_CODE39, "ALBUM-304"},
        {ieaBarcodeInt2of5, "123456", 2, 2.5, 180, false, ZBAR_I25, "123456"},
        // Check digit 0: 5+0+1+6+3+12+5+18+7+24+9+0 = 90.
        {ieaBarcodeEAN13, "501234567890", 2, 1.0, 0, false, ZBAR_EAN13, "5012345678900"},
        // ISSN 0317-8471 is the EAN 977 0317847 00, check digit 1 (sum 99).
        {ieaBarcodeISSN, "0317-8471", 2, 1.0, 0, false, ZBAR_EAN13, "9770317847001"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value);
        TIEABarcode barcode;
        barcode.Barcode = c.Barcode;
        barcode.LineWidth = c.LineWidth;
        barcode.Ratio = c.Ratio;
        barcode.Angle = c.Angle;
        barcode.Checksum = c.Checksum;
        barcode.Height = 60;
        const auto sticker = barcode.Sticker(QString::fromUtf8(c.Value));
        const std::vector<TDecoded> found = Decode(*sticker);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].Type, c.Type);
        EXPECT_EQ(found[0].Data, c.Expected);
    }
}

// The layer of a 600 x 200 box with LineWidth 2 asks for bars 200 - 2 x 4 x 2 = 184 high.
TEST(TIEABarcode, StickerHasTheSpacingAndBarsOfTheLineWidth) {
    TIEABarcode barcode;
    barcode.LineWidth = 2;
    barcode.Height = 184;
    const auto sticker = barcode.Sticker(QStringLiteral("B1234567890C"));
    EXPECT_EQ(sticker->Height(), 200);
    const auto black = [&](int x, int y) { return sticker->Pixel(x, y).r < 128; };
    // Codabar begins and ends with a bar: the bars start after 10 x 2 blank columns and 4 x 2 blank rows.
    EXPECT_FALSE(black(19, 8));
    EXPECT_TRUE(black(20, 8));
    EXPECT_FALSE(black(20, 7));
    EXPECT_TRUE(black(20, 191));
    EXPECT_FALSE(black(20, 192));
    EXPECT_TRUE(black(sticker->Width() - 21, 100));
    EXPECT_FALSE(black(sticker->Width() - 20, 100));
    EXPECT_TRUE(BarWidths(*sticker, 7).empty());
    EXPECT_TRUE(BarWidths(*sticker, 192).empty());
    const std::vector<int> widths = BarWidths(*sticker, 100);
    EXPECT_EQ(*std::min_element(widths.begin(), widths.end()), 2);

    // A ratio of 3 makes every wide bar three narrow ones wide.
    barcode.Ratio = 3.0;
    const auto wide = barcode.Sticker(QStringLiteral("B1234567890C"));
    for (int w : BarWidths(*wide, 100)) {
        EXPECT_TRUE(w == 2 || w == 6) << w;
    }
}

TEST(TIEABarcode, UnavailableSymbologiesAndUnencodableValuesAreRefused) {
    TIEABarcode barcode;
    for (int32_t kind : {int32_t(ieaBarcodeCustom), int32_t(ieaBarcodeOPC), int32_t(27), int32_t(-1)}) {
        barcode.Barcode = kind;
        try {
            barcode.Sticker(QStringLiteral("123"));
            ADD_FAILURE() << kind;
        } catch (const EIEBarcodeError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("no está disponible"))) << e.what();
        }
    }
    barcode.Barcode = ieaBarcodeEAN13;
    try {
        barcode.Sticker(QStringLiteral("ABC"));
        ADD_FAILURE();
    } catch (const EIEBarcodeError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("No se puede codificar \"ABC\" como EAN-13")))
            << e.what();
    }
}

// A line width out of a damaged project must neither overflow nor allocate a giant picture.
TEST(TIEABarcode, AStickerTooLargeToDrawIsRefused) {
    const struct {
        int LineWidth;
        int Height;
        double Ratio;
    } cases[] = {
        {1178861569, 100, 2.0},  // columns past any int
        {200000, 100, 2.0},      // one side too long
        {1, 1 << 21, 2.0},       // too high
        {1000, 10000, 2.0},      // sides within reach, too many pixels
        {100000, 100, 3.0},      // wide bars by ratio
        {1178861569, 100, 5e101},  // a ratio out of range is not used
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.LineWidth);
        TIEABarcode barcode;
        barcode.Barcode = ieaBarcodeCodabar;
        barcode.LineWidth = c.LineWidth;
        barcode.Height = c.Height;
        barcode.Ratio = c.Ratio;
        try {
            barcode.Sticker(QStringLiteral("B1234C"));
            ADD_FAILURE();
        } catch (const EIEBarcodeError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("El código de barras es demasiado grande"));
        }
    }
}

// The sticker obeys the program's pixel cap: one that is drawn under the usual cap is refused under a lower.
TEST(TIEABarcode, AStickerAboveThePixelCapIsRefused) {
    TIEABarcode barcode;
    barcode.Barcode = ieaBarcodeCodabar;
    barcode.LineWidth = 10;
    barcode.Height = 2000;  // at least 60 modules of 10 pixels across: well above 2^20 pixels in all
    const auto sticker = barcode.Sticker(QStringLiteral("B1234C"));
    ASSERT_GT(int64_t(sticker->Width()) * sticker->Height(), int64_t(1) << 20);
    const int64_t limit = IEPixelLimit();
    IESetPixelLimit(int64_t(1) << 20);
    EXPECT_THROW(barcode.Sticker(QStringLiteral("B1234C")), EIEBarcodeError);
    IESetPixelLimit(limit);
}

}  // namespace
}  // namespace brv
