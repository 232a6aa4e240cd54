// labels: textlayers
// test-main: gui
#include "ProjectStoreTest.h"
#include "album/Album.Layers.RTFBox.h"

#include "common/TestFonts.h"
#include "rtl/Streams.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace brv::albumtest {
namespace {

QTemporaryDir* const FontConfigDir = testfonts::UseProgramFontNamesOnly();

// The box of pixel rectangle (ALeft, ATop, ARight, ABottom) holding the rich text AText.
template <class T = TRTFBox>
T* TextBox(TObjectStorage* AStore, const TRect& ABox, const QByteArray& AText) {
    T* box = TAlbumObject::Create<T>(AStore);
    box->SetBoundRect(ABox);
    box->SetData(AText);
    return box;
}

// The smallest rectangle holding every pixel whose alpha is above 0 (inclusive corners).
TRect InkBounds(TIEBitmap& ABitmap) {
    TRect ink(INT32_MAX, INT32_MAX, -1, -1);
    TIEBitmap* alpha = ABitmap.AlphaChannel();
    for (int y = 0; y < ABitmap.Height(); ++y) {
        for (int x = 0; x < ABitmap.Width(); ++x) {
            if (alpha->Scanline(y)[x] > 0) {
                ink = TRect(std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x),
                            std::max(ink.Bottom, y));
            }
        }
    }
    return ink;
}

class RTFBoxTest : public ProjectStoreTest {
protected:
    static void SetUpTestSuite() { testfonts::RegisterTestFonts(); }
};

// A 1000 x 300 box with margins of 50 is a page of 1000 x 300 pixels at 254 per inch whose text starts
// 50 pixels in; a 10-point capital is 10/72 inch x 254 x the font's cap height (0.729 em for the Verdana
// stand-in) = 25.7 pixels high.
TEST_F(RTFBoxTest, TextIsLaidOutAtTheBoxSizeWithinItsMargins) {
    TRTFBox* box = TextBox(Store.get(), {0, 0, 1000, 300}, "{\\rtf1 H\\par\\qr H\\par}");
    box->SetMarginLeft(50);
    box->SetMarginTop(50);
    box->SetMarginRight(50);
    box->SetMarginBottom(50);
    TIEBitmap* bitmap = box->Bitmap();
    ASSERT_EQ(bitmap->Width(), 1000);
    ASSERT_EQ(bitmap->Height(), 300);
    const TRect ink = InkBounds(*bitmap);
    const double em = 10.0 / 72 * 254;
    EXPECT_GE(ink.Left, 50);
    EXPECT_LE(ink.Left, 50 + 0.1 * em);
    EXPECT_LE(ink.Right, 949);
    EXPECT_GE(ink.Right, 949 - 0.15 * em);
    EXPECT_GE(ink.Top, 50);
    EXPECT_LE(ink.Top, 50 + 0.25 * em);
    // The first line's capital ends where the second line's begins.
    TIEBitmap* alpha = bitmap->AlphaChannel();
    int capitalRows = 0;
    for (int y = ink.Top; y < 300; ++y) {
        bool inked = false;
        for (int x = 0; x < 500; ++x) {
            inked = inked || alpha->Scanline(y)[x] > 128;
        }
        capitalRows += inked;
    }
    EXPECT_NEAR(capitalRows, 0.729 * em, 1.5);
    EXPECT_EQ(box->PageCount(), 1);
    EXPECT_FALSE(box->Modified());
}

TEST_F(RTFBoxTest, PageCountTellsOverflowAfterRendering) {
    QByteArray text = "{\\rtf1 ";
    for (int i = 0; i < 20; ++i) {
        text += "Texto largo\\par ";
    }
    TRTFBox* overflowing = TextBox(Store.get(), {0, 0, 400, 100}, text + "}");
    TRTFBox* fitting = TextBox(Store.get(), {0, 0, 400, 100}, "{\\rtf1 Hola\\par}");
    EXPECT_EQ(overflowing->PageCount(), 0);
    TIEBitmap sheet(400, 100, ie24RGB);
    overflowing->RenderToBitmap(sheet);
    fitting->RenderToBitmap(sheet);
    EXPECT_GE(overflowing->PageCount(), 2);
    EXPECT_EQ(fitting->PageCount(), 1);
}

// Per channel a = 255 - (white - black), alpha the least a, colour 255 x (1 - (255 - white) / alpha).
TEST(MatteWhiteBlack, RecoversColourAndCoverageInEightBits) {
    struct TCase {
        QRgb OnWhite, OnBlack;
        TRGB Colour;
        int Alpha;
    } cases[] = {
        {qRgb(255, 255, 255), qRgb(0, 0, 0), {0, 0, 0}, 0},        // no text
        {qRgb(0, 0, 0), qRgb(0, 0, 0), {0, 0, 0}, 255},            // black glyph core
        {qRgb(128, 128, 128), qRgb(0, 0, 0), {0, 0, 0}, 127},      // black glyph edge
        {qRgb(255, 128, 128), qRgb(128, 0, 0), {0, 0, 255}, 127},  // red glyph edge (b, g, r)
        {qRgb(255, 129, 128), qRgb(128, 0, 0), {0, 0, 255}, 126},  // the same, green a unit off
        // Darker on white than on black in one channel: a = 265 is held at 255 (8 bits would wrap it
        // to 9); alpha 245, colour 255 x 90 / 245 = 93.7.
        {qRgb(100, 100, 100), qRgb(110, 90, 90), {94, 94, 94}, 245},
        // Colour 255 x (55 - 205) / 55 is below 0 in red: held at 0.
        {qRgb(50, 200, 200), qRgb(0, 0, 0), {0, 0, 0}, 55},
    };
    for (const TCase& c : cases) {
        QImage onWhite(1, 1, QImage::Format_RGB32), onBlack(1, 1, QImage::Format_RGB32);
        onWhite.setPixel(0, 0, c.OnWhite);
        onBlack.setPixel(0, 0, c.OnBlack);
        TIEBitmap result;
        MatteWhiteBlack(onWhite, onBlack, result);
        SCOPED_TRACE(testing::Message() << std::hex << c.OnWhite << " " << c.OnBlack);
        EXPECT_EQ(result.AlphaChannel()->Scanline(0)[0], c.Alpha);
        const TRGB colour = result.Pixel(0, 0);
        EXPECT_EQ(int(colour.r), int(c.Colour.r));
        EXPECT_EQ(int(colour.g), int(c.Colour.g));
        EXPECT_EQ(int(colour.b), int(c.Colour.b));
    }
}

// Glyphs of a transparent box are opaque in their cores and partly transparent at their anti-aliased
// edges, in the text's own colour; everything else is transparent black.
TEST_F(RTFBoxTest, TransparentBoxMattesGlyphsInTheirColour) {
    for (const auto& [text, colour] :
         {std::pair{QByteArray("{\\rtf1\\fs144\\b IWI\\par}"), TRGB{0, 0, 0}},
          std::pair{QByteArray("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1\\fs144\\b IWI\\par}"),
                    TRGB{0, 0, 255}}}) {
        TRTFBox* box = TextBox(Store.get(), {0, 0, 600, 200}, text);
        ASSERT_TRUE(box->Transparent());
        TIEBitmap* bitmap = box->Bitmap();
        TIEBitmap* alpha = bitmap->AlphaChannel();
        int solid = 0, edge = 0, wrong = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 600; ++x) {
                const int a = alpha->Scanline(y)[x];
                solid += a == 255;
                edge += a > 0 && a < 255;
                wrong += a > 0 ? bitmap->Pixel(x, y) != colour : bitmap->Pixel(x, y) != TRGB{};
            }
        }
        EXPECT_GT(solid, 1000);
        EXPECT_GT(edge, 100);
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(RTFBoxTest, OpaqueBoxFillsWithItsColour) {
    TRTFBox* box = TextBox(Store.get(), {0, 0, 300, 100}, "{\\rtf1\\fs72 Hola\\par}");
    box->SetTransparent(false);
    box->SetAlphaColor(0xFFFF0000);
    TIEBitmap sheet(300, 100, ie24RGB);
    sheet.Fill(RGBToColor(0, 0, 255));
    box->RenderToBitmap(sheet);
    int red = 0, black = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 300; ++x) {
            red += sheet.Pixel(x, y) == TRGB{0, 0, 255};
            black += sheet.Pixel(x, y) == TRGB{0, 0, 0};
        }
    }
    EXPECT_EQ(sheet.Pixel(0, 0), (TRGB{0, 0, 255}));
    EXPECT_EQ(sheet.Pixel(299, 99), (TRGB{0, 0, 255}));
    EXPECT_GT(red, 300 * 100 / 2);
    EXPECT_GT(black, 100);
}

// The default shadow (light from 120 degrees, 60 pixels away, radius 20) covers the box grown by 50 and
// moved by (30, 52): around a 400 x 200 box the bitmap spans (-20, 0) to (480, 302). A turned box without
// shadow keeps its bounding size with transparent corners.
TEST_F(RTFBoxTest, ShadowWidensTheBitmapAndTurnedBoxesKeepTheirBounds) {
    TRTFBox* box = TextBox(Store.get(), {0, 0, 400, 200}, "{\\rtf1 Hola\\par}");
    box->SetTransparent(false);
    box->SetShadow(New<TLayerShadow>());
    TIEBitmap* bitmap = box->Bitmap();
    ASSERT_EQ(bitmap->Width(), 500);
    ASSERT_EQ(bitmap->Height(), 302);
    TIEBitmap* alpha = bitmap->AlphaChannel();
    EXPECT_EQ(alpha->Scanline(100)[220], 255);
    EXPECT_EQ(bitmap->Pixel(220, 100), (TRGB{255, 255, 255}));
    EXPECT_GT(alpha->Scanline(240)[440], 0) << "shadow below and right of the box";
    EXPECT_LT(bitmap->Pixel(440, 240).g, 128);
    EXPECT_EQ(alpha->Scanline(295)[5], 0) << "nothing below and left of it";

    TRTFBox* turned = TextBox(Store.get(), {0, 0, 400, 300}, "{\\rtf1 Hola\\par}");
    turned->SetTransparent(false);
    turned->SetRotation(30);
    bitmap = turned->Bitmap();
    EXPECT_EQ(bitmap->Width(), 400);
    EXPECT_EQ(bitmap->Height(), 300);
    EXPECT_EQ(bitmap->AlphaChannel()->Scanline(2)[2], 0);
    EXPECT_EQ(bitmap->AlphaChannel()->Scanline(150)[200], 255);
}

// The cached bitmap serves a render whose size is within a pixel of it in both directions; a render whose
// width matches but whose height does not lays the text out again at the new size.
TEST_F(RTFBoxTest, CacheServesOnlyWithinAPixelInBothDirections) {
    auto* box = TextBox<TProbe<TRTFBox>>(Store.get(), {0, 0, 1000, 300}, "{\\rtf1\\fs72 Hola\\par}");
    TIEBitmap sheet(1000, 300, ie24RGB);
    const struct {
        int Width, Height;
        TSize Cache;
    } steps[] = {
        {1000, 300, {1000, 300}},                          // first rendering
        {999, 299, {1000, 300}},                           // within a pixel: kept
        {1000, 200, {1000, 200}},                          // width alike, height not: rendered again
        {999, 201, {1000, 200}},  {998, 200, {998, 200}},  // two pixels narrower
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.Width << " x " << step.Height);
        box->RenderToBitmap(sheet, TRect(), 0, 0, step.Width, step.Height, true, true, rfFastLinear);
        EXPECT_EQ(box->Cache().Width(), step.Cache.cx);
        EXPECT_EQ(box->Cache().Height(), step.Cache.cy);
    }
}

TEST(RTFBox, LoadFromStreamKeepsTheBytesTheStreamGives) {
    const struct {
        int64_t Position, Size;
        const char* Expected;
    } cases[] = {
        {5, 0, "0123456789"},  // 0: the whole stream from its start
        {2, 3, "234"},
        {7, 20, "789"},  // a short stream gives what it has, no filler
    };
    for (const auto& c : cases) {
        TMemoryStream stream;
        stream.Write("0123456789", 10);
        stream.SetPosition(c.Position);
        auto* box = TAlbumObject::Create<TRTFBox>(nullptr);
        box->LoadFromStream(stream, c.Size);
        EXPECT_EQ(box->Data(), QByteArray(c.Expected));
        TAlbumObject::Free(box);
    }
}

TEST_F(RTFBoxTest, ClearTakesOnlyTheText) {
    TRTFBox* box = TextBox(Store.get(), {0, 0, 200, 100}, "{\\rtf1 Hola\\par}");
    box->SetName(QStringLiteral("Saludo"));
    box->SetTransparency(200);
    box->SetInvalidContent(false);
    box->Bitmap();
    ASSERT_EQ(box->PageCount(), 1);
    box->Clear();
    EXPECT_TRUE(box->Empty());
    EXPECT_EQ(box->PageCount(), 0);
    EXPECT_EQ(box->Name(), QStringLiteral("Saludo"));
    EXPECT_EQ(box->Transparency(), 200);
    EXPECT_FALSE(box->InvalidContent());
    EXPECT_TRUE(box->Bitmap()->IsEmpty());
}

// The kind's fields come back from the store; Assign copies all but PageCount; the template box receives
// them with the font.
TEST_F(RTFBoxTest, FieldsTravelThroughStoreAssignAndTemplate) {
    TRTFBox* box = TextBox(Store.get(), {0, 0, 400, 100}, "{\\rtf1 Hola\\par}");
    box->SetMarginLeft(1);
    box->SetMarginTop(2);
    box->SetMarginRight(3);
    box->SetMarginBottom(4);
    box->SetAlignment(2);
    box->SetTransparent(false);
    box->Font().Name = QStringLiteral("Oswald");
    box->SetPageCount(3);
    const auto check = [](TRTFBox& AOther, int APageCount) {
        EXPECT_EQ(AOther.MarginLeft(), 1);
        EXPECT_EQ(AOther.MarginTop(), 2);
        EXPECT_EQ(AOther.MarginRight(), 3);
        EXPECT_EQ(AOther.MarginBottom(), 4);
        EXPECT_EQ(AOther.Alignment(), 2);
        EXPECT_EQ(AOther.Data(), QByteArray("{\\rtf1 Hola\\par}"));
        EXPECT_FALSE(AOther.Transparent());
        EXPECT_EQ(AOther.PageCount(), APageCount);
    };
    // The project store lays the text out when it writes the box: the page count it stores is the one the
    // text fills (the greeting fits in one page).
    Commit();
    EXPECT_EQ(box->PageCount(), 1);
    const int number = Store->GetObjectNumber(box);
    Reopen();
    auto* back = dynamic_cast<TRTFBox*>(Store->GetObjectRef(number, 0));
    ASSERT_NE(back, nullptr);
    check(*back, 1);
    EXPECT_EQ(back->Font(), TLFont()) << "the font is not stored";

    back->Font().Name = QStringLiteral("Oswald");
    TRTFBox* copy = New<TRTFBox>();
    copy->Assign(*back);
    check(*copy, 0);
    EXPECT_EQ(copy->Font().Name, QStringLiteral("Oswald"));

    TLRTFBox layout;
    copy->SetRotation(90);
    copy->CopyTo(layout);
    EXPECT_EQ(layout.MarginBottom, 4);
    EXPECT_EQ(layout.Data, QByteArray("{\\rtf1 Hola\\par}"));
    EXPECT_EQ(layout.Font().Name, QStringLiteral("Oswald"));
    EXPECT_EQ(layout.Rotation(), 90);
    TRTFBox* fromLayout = New<TRTFBox>();
    fromLayout->Assign(layout);
    check(*fromLayout, 0);
    EXPECT_EQ(fromLayout->Rotation(), 90);
}

}  // namespace
}  // namespace brv::albumtest
