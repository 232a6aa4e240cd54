// labels: textlayers
// test-main: gui
#include "ProjectStoreTest.h"
#include "album/Album.Layers.BarcodeBox.h"

#include "common/TestFonts.h"
#include "common/ZbarDecode.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace brv::albumtest {
namespace {

QTemporaryDir* const FontConfigDir = testfonts::UseProgramFontNamesOnly();

constexpr TRGB kWhite{255, 255, 255};
constexpr TRGB kGreen{0, 255, 0};

bool Dark(const TIEBitmap& ABitmap, int x, int y) {
    return ABitmap.Pixel(x, y).g < 128;
}

class BarcodeBoxTest : public ProjectStoreTest {
protected:
    static void SetUpTestSuite() { testfonts::RegisterTestFonts(); }

    // A barcode box at (0, 0) of the given size.
    template <class T = TBarCodeBox>
    T* Box(int AWidth, int AHeight) {
        T* box = New<T>();
        box->SetBoundRect({0, 0, AWidth, AHeight});
        return box;
    }
    // The box drawn into a sheet of its own size filled with AFill.
    static std::unique_ptr<TIEBitmap> Sheet(TBarCodeBox& ABox, TRGB AFill = kGreen) {
        auto sheet = std::make_unique<TIEBitmap>(ABox.Right(), ABox.Bottom(), ie24RGB);
        sheet->Fill(TRGBToColor(AFill));
        ABox.RenderToBitmap(*sheet);
        return sheet;
    }
};

TEST_F(BarcodeBoxTest, RenderingDecodesBackWithAnIndependentReader) {
    const struct {
        int32_t Barcode;
        const char* Value;
        zbar::zbar_symbol_type_t Type;
    } cases[] = {
        {ieaBarcodeCodabar, "B1234567890C", zbar::ZBAR_CODABAR},  // the new box's sample value
        {ieaBarcodeCodabar, "B0004711C", zbar::ZBAR_CODABAR},     // an envelope number as the order wraps it
        {ieaBarcode128A, "PB-4711-A", zbar::ZBAR_CODE128},
        {ieaBarcode128B, "Foto 10x15", zbar::ZBAR_CODE128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        TBarCodeBox* box = Box(600, 200);
        box->Barcode = c.Barcode;
        box->LineWidth = 2;
        box->SetValue(QString::fromLatin1(c.Value));
        const std::vector<testzbar::TDecoded> found = testzbar::Decode(*Sheet(*box));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].Type, c.Type);
        EXPECT_EQ(found[0].Data, c.Value);
    }
}

// A 600 x 200 box with LineWidth 2: the bars are 200 - 2 x 4 x 2 = 184 pixels high below 8 blank rows, and
// the value is written under them in a 50-pixel Arial (200 div 4) when it fits under the bars, its white
// background over the bars' foot. Drawn with LineWidth 3 (bars 176 high below 12 blank rows), a Code 128
// value's label fits: 33 pixels a character against some 28 of the font.
TEST_F(BarcodeBoxTest, BarHeightAndLabelFollowTheBox) {
    TBarCodeBox* box = Box(600, 200);
    box->LineWidth = 2;
    const TIEABarcode component = box->Component(200);
    EXPECT_EQ(component.Height, 184);
    EXPECT_EQ(component.LineWidth, 2);
    EXPECT_EQ(component.Barcode, ieaBarcodeCodabar);
    EXPECT_EQ(TBarCodeBox::LabelFont(200).pixelSize(), 50);

    box->LineWidth = 3;
    box->Barcode = ieaBarcode128B;
    const QString value = QStringLiteral("PB-4711-A");
    box->SetValue(value);
    const auto sheet = Sheet(*box);
    QFont arial(QStringLiteral("Liberation Sans"));
    arial.setPixelSize(50);
    const QFontMetrics metrics(arial);
    const int labelTop = 200 - metrics.height();
    // A bar in the middle, under the label.
    int middleBar = -1;
    for (int x = 300; x < 600 && middleBar < 0; ++x) {
        if (Dark(*sheet, x, 100)) {
            middleBar = x;
        }
    }
    ASSERT_GE(middleBar, 0);
    int top = -1, bottom = -1;
    for (int y = 0; y < labelTop + 2; ++y) {
        if (Dark(*sheet, middleBar, y)) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    EXPECT_EQ(top, 12);
    EXPECT_EQ(bottom, labelTop - 1);

    // The label's ink stands on its baseline and is as high as the font draws the value.
    int inkTop = 200, inkBottom = -1;
    for (int y = labelTop; y < 200; ++y) {
        for (int x = 0; x < 600; ++x) {
            if (Dark(*sheet, x, y) && !Dark(*sheet, x, labelTop - 1)) {
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
        }
    }
    EXPECT_NEAR(inkBottom - inkTop + 1, metrics.tightBoundingRect(value).height(), 1);
    EXPECT_NEAR(inkBottom, labelTop + metrics.ascent() - 1, 1);
}

// The value is never wider than the bars: a cover's envelope number (Codabar "B%sC" of ten digits) in the
// cover's box of 500 x 120, the new box's sample value in 600 x 200 at LineWidth 2, a long code in a low
// box. In the rows of the bars, every column where a row differs from the bars' first row (the label's
// background over the bars, its ink over the spaces) lies between the first and the last bar, so the first
// and last characters are whole; and an independent reader still reads the bars.
TEST_F(BarcodeBoxTest, TheValueStandsWholeUnderTheBars) {
    const struct {
        int Width, Height, LineWidth;
        int32_t Barcode;
        const char* Value;
        zbar::zbar_symbol_type_t Type;
    } cases[] = {
        {500, 120, 1, ieaBarcodeCodabar, "B0000010099C", zbar::ZBAR_CODABAR},
        {600, 200, 2, ieaBarcodeCodabar, "B1234567890C", zbar::ZBAR_CODABAR},
        {700, 90, 1, ieaBarcode128B, "FL2020-TD-B 0000010099", zbar::ZBAR_CODE128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        TBarCodeBox* box = Box(c.Width, c.Height);
        box->LineWidth = c.LineWidth;
        box->Barcode = c.Barcode;
        box->SetValue(QString::fromLatin1(c.Value));
        const auto sheet = Sheet(*box);
        const std::vector<testzbar::TDecoded> found = testzbar::Decode(*sheet);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].Type, c.Type);
        EXPECT_EQ(found[0].Data, c.Value);

        const int barRow = 4 * c.LineWidth + 1;
        int firstBar = -1, lastBar = -1;
        for (int x = 0; x < c.Width; ++x) {
            if (Dark(*sheet, x, barRow)) {
                firstBar = firstBar < 0 ? x : firstBar;
                lastBar = x;
            }
        }
        ASSERT_GT(firstBar, 0);
        // The rows of the bars: the label covers their foot.
        int left = c.Width, right = -1;
        for (int y = barRow; y < c.Height - 4 * c.LineWidth; ++y) {
            for (int x = 0; x < c.Width; ++x) {
                if (Dark(*sheet, x, y) != Dark(*sheet, x, barRow)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_GE(right, 0) << "no label";
        EXPECT_GE(left, firstBar);
        EXPECT_LE(right, lastBar);
        // Not needlessly small: the label is at least half as wide as the bars.
        EXPECT_GE(right - left + 1, (lastBar - firstBar + 1) / 2);
    }
}

// No shadow is drawn for a barcode, and a visible one (the default reaches 20 pixels left of the box) must
// not move the bars off their box: the sheet is the same with and without it.
TEST_F(BarcodeBoxTest, AShadowNeitherDrawsNorMovesTheBars) {
    auto draw = [this](bool AShadow) {
        TBarCodeBox* box = New<TBarCodeBox>();
        box->SetBoundRect({100, 50, 700, 250});
        box->LineWidth = 2;
        box->SetValue(QStringLiteral("B0004711C"));
        if (AShadow) {
            box->SetShadow(New<TLayerShadow>());
        }
        auto sheet = std::make_unique<TIEBitmap>(800, 300, ie24RGB);
        sheet->Fill(TRGBToColor(kGreen));
        box->RenderToBitmap(*sheet);
        return sheet;
    };
    const auto plain = draw(false);
    const auto shadowed = draw(true);
    EXPECT_EQ(plain->Pixel(99, 150), kGreen);
    EXPECT_NE(plain->Pixel(100, 150), kGreen);
    for (int y = 0; y < 300; y += 3) {
        for (int x = 0; x < 800; ++x) {
            ASSERT_EQ(shadowed->Pixel(x, y), plain->Pixel(x, y)) << x << ", " << y;
        }
    }
}

TEST_F(BarcodeBoxTest, EmptyValueDrawsNothing) {
    TBarCodeBox* box = Box(600, 200);
    box->SetAlphaColor(0xFFFF0000);
    box->SetValue(QString());
    EXPECT_TRUE(box->Empty());
    const auto sheet = Sheet(*box);
    for (int y = 0; y < 200; y += 7) {
        for (int x = 0; x < 600; x += 7) {
            ASSERT_EQ(sheet->Pixel(x, y), kGreen) << x << ", " << y;
        }
    }
    EXPECT_TRUE(box->Bitmap()->IsEmpty());
}

// Beside a sticker narrower than the box: white, or the sheet when Transparent; the sticker's own blank
// margin stays white either way.
TEST_F(BarcodeBoxTest, TransparentLeavesOnlyTheSticker) {
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        TBarCodeBox* box = Box(800, 100);
        box->Transparent = transparent;
        box->SetValue(QStringLiteral("B12C"));
        const auto sheet = Sheet(*box);
        EXPECT_EQ(sheet->Pixel(2, 50), transparent ? kGreen : kWhite);
        EXPECT_EQ(sheet->Pixel(797, 50), transparent ? kGreen : kWhite);
        EXPECT_EQ(sheet->Pixel(400, 2), kWhite) << "the sticker's margin above the bars";
    }
}

// Rendered into a sheet at half size, the barcode is first rendered at full size into its own bitmap.
TEST_F(BarcodeBoxTest, SmallerScaleDrawsTheFullSizeRendering) {
    auto* box = Box<TProbe<TBarCodeBox>>(600, 200);
    TIEBitmap sheet(300, 100, ie24RGB);
    box->RenderToBitmap(sheet, TRect(), 0, 0, 300, 100, true, true, rfFastLinear);
    EXPECT_EQ(box->Cache().Width(), 600);
    EXPECT_EQ(box->Cache().Height(), 200);
    EXPECT_FALSE(box->Modified());
    int bars = 0;
    for (int x = 0; x < 300; ++x) {
        bars += sheet.Pixel(x, 30).g < 200;
    }
    EXPECT_GT(bars, 20);
}

// Every field comes back from the store, and Assign copies them all, Space included; Value through its
// setter, so that only a different value invalidates the rendering.
TEST_F(BarcodeBoxTest, FieldsTravelThroughStoreAndAssign) {
    TBarCodeBox* box = Box(600, 200);
    box->Angle = 90;
    box->AlphaBackground = 0x80FFFFFF;
    box->BandWidth = 3;
    box->Barcode = ieaBarcode128A;
    box->Checksum = true;
    box->AlphaColorBar = 0xFF102030;
    box->LineWidth = 2;
    box->Ratio = 2.5;
    box->Slope = ieaSlopeHalf;
    box->Space = TPoint(7, 9);
    box->Transparent = true;
    box->SetValue(QStringLiteral("PB-4711-A"));
    const auto check = [](TBarCodeBox& AOther) {
        // The value's accessor loads the stored record; the plain fields are read after it.
        EXPECT_EQ(AOther.Value(), QStringLiteral("PB-4711-A"));
        EXPECT_EQ(AOther.Angle, 90);
        EXPECT_EQ(AOther.AlphaBackground, 0x80FFFFFFu);
        EXPECT_EQ(AOther.BandWidth, 3);
        EXPECT_EQ(AOther.Barcode, ieaBarcode128A);
        EXPECT_TRUE(AOther.Checksum);
        EXPECT_EQ(AOther.AlphaColorBar, 0xFF102030u);
        EXPECT_EQ(AOther.LineWidth, 2);
        EXPECT_EQ(AOther.Ratio, 2.5);
        EXPECT_EQ(AOther.Slope, ieaSlopeHalf);
        EXPECT_EQ(AOther.Space, TPoint(7, 9));
        EXPECT_TRUE(AOther.Transparent);
    };
    Commit();
    const int number = Store->GetObjectNumber(box);
    Reopen();
    auto* back = dynamic_cast<TBarCodeBox*>(Store->GetObjectRef(number, 0));
    ASSERT_NE(back, nullptr);
    check(*back);

    TBarCodeBox* copy = Box(600, 200);
    copy->Assign(*back);
    check(*copy);
    copy->Bitmap();
    copy->Assign(*back);
    EXPECT_FALSE(copy->Modified()) << "the same value leaves the rendering";
    back->SetValue(QStringLiteral("PB-4712-A"));
    copy->Assign(*back);
    EXPECT_TRUE(copy->Modified());

    TLBarCodeBox layout;
    copy->CopyTo(layout);
    EXPECT_EQ(layout.Space, TPoint(7, 9));
    EXPECT_EQ(layout.Value, QStringLiteral("PB-4712-A"));
    TBarCodeBox* fromLayout = Box(600, 200);
    fromLayout->Assign(layout);
    EXPECT_EQ(fromLayout->Space, TPoint(7, 9));
    EXPECT_EQ(fromLayout->Ratio, 2.5);
}

TEST_F(BarcodeBoxTest, ClearEmptiesTheValue) {
    TBarCodeBox* box = Box(600, 200);
    box->SetName(QStringLiteral("%ENVELOPENUMBER%"));
    box->Clear();
    EXPECT_TRUE(box->Empty());
    EXPECT_EQ(box->Name(), QStringLiteral("%ENVELOPENUMBER%"));
    EXPECT_TRUE(box->InvalidContent());
}

}  // namespace
}  // namespace brv::albumtest
