// labels: albumextras
// The background style: reading the style file, the cover and tiling rules, tile sizes from the file's
// resolution, symmetrical panels, the back image's rectangle and strip, and composing only when needed.
#include "album/BackgroundAssistant.Types.h"

#include "platform/imagepack/IEIO.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Exercises a background layer from its settings to the composed picture. The fixture writes style
// XML and two-colour test pictures into a temporary folder, and each test sizes its own layer with
// Box, sets it up through LoadStyle or the setters, and then asks Bitmap() for the result.
// Pictures with a different colour in each half let single pixels reveal offset, scale and
// mirroring. The tests share no layer, so what one of them sets cannot reach another.
constexpr TRGB kRed{0, 0, 255};  // TRGB is blue, green, red
constexpr TRGB kBlue{255, 0, 0};
constexpr TRGB kGreen{0, 255, 0};

bool SameRGB(const TRGB& a, const TRGB& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

class BackgroundStyleTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Each call overwrites the same style.xml, so a returned path is good only until the next
    // call. The QFile is closed when it goes out of scope, which puts the text on disk before the
    // caller loads it.
    QString Style(const char* AXml) {
        const QString name = dir.filePath("style.xml");
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AXml);
        return name;
    }
    // A picture whose left half (columns below ASplit) is ALeft and the rest ARight.
    QString Picture(const char* AName, int AWidth, int AHeight, int ADpi, int32_t AType, TRGB ALeft,
                    TRGB ARight, int ASplit = -1) {
        TIEBitmap bitmap(AWidth, AHeight, ie24RGB);
        // A negative ASplit stands for the middle, while 0 is a real split that paints the whole
        // picture in ARight.
        const int split = ASplit < 0 ? AWidth / 2 : ASplit;
        for (int y = 0; y < AHeight; ++y) {
            for (int x = 0; x < AWidth; ++x) {
                bitmap.SetPixel(x, y, x < split ? ALeft : ARight);
            }
        }
        TImageEnIO io(&bitmap);
        // The resolution has to be in the parameters before SaveToFile, because the layer later
        // derives the printed size of a tile or back image from what the file states.
        io.Params().DpiX = io.Params().DpiY = ADpi;
        const QString name = dir.filePath(AName);
        io.SaveToFile(name, AType);
        return name;
    }
    // Sets the far edges alone and relies on Left and Top starting at 0, so that right and bottom
    // equal width and height.
    static void Box(TBackgroundLayer& ALayer, int AWidth, int AHeight) {
        ALayer.SetRight(AWidth);
        ALayer.SetBottom(AHeight);
    }
};

TEST_F(BackgroundStyleTest, StyleFileSetsColourFlagsAndTransparencies) {
    TBackgroundLayer layer;
    Box(layer, 20, 10);
    layer.LoadStyle(Style("<Style><Color>#FF336699</Color></Style>"));
    const TIEBitmap* picture = layer.Bitmap();
    ASSERT_EQ(picture->Width(), 20);
    ASSERT_EQ(picture->Height(), 10);
    // #FF336699 is alpha FF, red 33, green 66, blue 99; TRGB lists blue first, hence the reversed
    // order.
    EXPECT_TRUE(SameRGB(picture->Pixel(0, 0), TRGB{0x99, 0x66, 0x33}));
    EXPECT_TRUE(SameRGB(picture->Pixel(19, 9), TRGB{0x99, 0x66, 0x33}));

    // This style has no Color element, and the colour falls back to opaque black instead of
    // keeping 336699 from the previous load. The type name is matched without regard to case, and
    // the same word gives flags 2 for the background but 1 for the texture.
    layer.LoadStyle(
        Style("<Style><Background><Type>bRuSh</Type></Background><Texture><Type>Brush</Type>"
              "</Texture></Style>"));
    EXPECT_EQ(layer.Color(), 0xFF000000u);
    EXPECT_TRUE(SameRGB(layer.Bitmap()->Pixel(5, 5), TRGB{0, 0, 0}));
    EXPECT_EQ(layer.BackgroundFlags(), 2u);
    EXPECT_EQ(layer.BackgroundTransparency(), 255);
    EXPECT_EQ(layer.TextureFlags(), 1u);
    EXPECT_EQ(layer.TextureTransparency(), 0);
    EXPECT_EQ(layer.TextureRenderOperation(), ielMul);

    layer.LoadStyle(
        Style("<Style><Background Flags=\"0\" Symmetrical=\"true\" MirrorV=\"1\"><Type>Brush</Type>"
              "</Background><Back Transparency=\"128\" Bleed=\"12\"/></Style>"));
    // An explicit Flags attribute wins, even at 0: Symmetrical, MirrorV and the Brush type beside
    // it add no bits.
    EXPECT_EQ(layer.BackgroundFlags(), 0u);
    EXPECT_EQ(layer.BackTransparency(), 128);
    EXPECT_EQ(layer.BackBleed(), 12);
    layer.LoadStyle(
        Style("<Style><Background Symmetrical=\"true\" MirrorH=\"true\" MirrorV=\"true\"/></Style>"));
    // 13 is 1 for symmetrical plus 4 and 8 for the two mirrors; without a Brush type, bit 2 stays
    // clear.
    EXPECT_EQ(layer.BackgroundFlags(), 13u);
}

TEST_F(BackgroundStyleTest, CoverAndTilingRules) {
    // The larger of the two scales is used so that no gap remains: 200 / 300 beats 200 / 400,
    // making the width 400 x 200 / 300 = 267. The surplus of 67 is split between both sides, which
    // puts the left edge at -33.
    EXPECT_EQ(BackgroundCoverRect(400, 300, 200, 200), Bounds(-33, 0, 267, 200));
    EXPECT_EQ(BackgroundCoverRect(300, 400, 200, 200), Bounds(0, -33, 200, 267));
    // 1000 leaves a remainder of 100 after whole tiles of 300, and half of it is cut off at the
    // left, giving -50. 900 divides evenly, so nothing is shifted.
    EXPECT_EQ(BackgroundTileStart(1000, 300), -50);
    EXPECT_EQ(BackgroundTileStart(900, 300), 0);

    // A 300-pixel tile at the layer's resolution, red then blue from column 150, tiled over 1000 pixels:
    // the first tile starts at -50, the second at 250.
    TBackgroundLayer layer;
    Box(layer, 1000, 40);
    layer.SetColor(0);  // keeps the tile's colours
    layer.SetBackgroundTransparency(255);
    layer.SetBackgroundFlags(2);
    layer.SetBackgroundFileName(Picture("tile.png", 300, 40, 254, ioPNG, kRed, kBlue));
    const TIEBitmap* picture = layer.Bitmap();
    // The columns sit on both sides of each colour change: x = 99 is tile column 149, the last red
    // one, and x = 100 is column 150, the first blue one. At x = 850 the fourth tile begins, and
    // the picture ends within its red half.
    for (auto [x, colour] : {std::pair{0, kRed},
                             {99, kRed},
                             {100, kBlue},
                             {249, kBlue},
                             {250, kRed},
                             {400, kBlue},
                             {850, kRed},
                             {999, kRed}}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(SameRGB(picture->Pixel(x, 20), colour));
    }
}

TEST_F(BackgroundStyleTest, TilesWithoutResolutionOrFromGifCountAs72PixelsPerInch) {
    // 72 pixels at 72 per inch print one inch: 254 pixels on the layer, one tile over a 254-pixel picture.
    for (auto [name, type, dpi] : {std::tuple{"tile.bmp", ioBMP, 1}, {"tile.gif", ioGIF, 254}}) {
        SCOPED_TRACE(name);
        TBackgroundLayer layer;
        Box(layer, 254, 20);
        layer.SetColor(0);
        layer.SetBackgroundTransparency(255);
        layer.SetBackgroundFlags(2);
        layer.SetBackgroundFileName(Picture(name, 72, 20, dpi, type, kRed, kBlue));
        const TIEBitmap* picture = layer.Bitmap();
        EXPECT_TRUE(SameRGB(picture->Pixel(2, 10), kRed));
        EXPECT_TRUE(SameRGB(picture->Pixel(60, 10), kRed));
        EXPECT_TRUE(SameRGB(picture->Pixel(200, 10), kBlue));  // red again at 96 per inch
        EXPECT_TRUE(SameRGB(picture->Pixel(251, 10), kBlue));
    }
}

TEST_F(BackgroundStyleTest, SymmetricalPanelsAreHalvesWithTheRightOneMirrored) {
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror);
        TBackgroundLayer layer;
        Box(layer, 200, 100);
        layer.SetBackgroundTransparency(255);
        // Bit 1 selects the symmetrical panels and bit 4 flips the right one left to right.
        layer.SetBackgroundFlags(mirror ? 1 | 4 : 1);
        layer.SetBackgroundFileName(Picture("panel.png", 100, 100, 254, ioPNG, kRed, kBlue));
        const TIEBitmap* picture = layer.Bitmap();
        EXPECT_TRUE(SameRGB(picture->Pixel(10, 50), kRed));
        EXPECT_TRUE(SameRGB(picture->Pixel(90, 50), kBlue));
        // Each panel is 100 wide, so x = 110 is column 10 of the right one: red as stored, but
        // blue when mirrored, where it shows column 89.
        EXPECT_TRUE(SameRGB(picture->Pixel(110, 50), mirror ? kBlue : kRed));
        EXPECT_TRUE(SameRGB(picture->Pixel(190, 50), mirror ? kRed : kBlue));
    }
}

TEST_F(BackgroundStyleTest, BackRectangleDropsTheBleedStripsAndTheStripIsDrawnCentred) {
    TBackgroundLayer layer;
    Box(layer, 2000, 1000);
    layer.SetColor(0xFFFFFFFF);
    layer.SetBackTransparency(255);
    layer.SetBackBleed(50);
    layer.SetBackFileName(Picture("back.png", 1000, 500, 254, ioPNG, kGreen, kGreen));
    const TIEBitmap* picture = layer.Bitmap();
    // 1000 pixels at 254 per inch on a picture at the layer's own size: 900 visible, raised to full height.
    EXPECT_EQ(layer.BackRect(), TRect(550, 0, 1450, 1000));
    // The strip itself keeps its 1000 pixels, bleed included: 500..1499.
    EXPECT_TRUE(SameRGB(picture->Pixel(499, 500), TRGB{255, 255, 255}));
    EXPECT_TRUE(SameRGB(picture->Pixel(500, 500), kGreen));
    // The bottom row is green although the file is only 500 high, so the strip is stretched in
    // height while its width stays as it was.
    EXPECT_TRUE(SameRGB(picture->Pixel(1499, 999), kGreen));
    EXPECT_TRUE(SameRGB(picture->Pixel(1500, 500), TRGB{255, 255, 255}));
}

TEST_F(BackgroundStyleTest, TextureMultipliesItsGreyOverThePicture) {
    // A red texture is grey 76 ((299 x 255) / 1000); over white it multiplies to 76, at opacity 0 to nothing.
    const QString texture = Picture("texture.png", 50, 50, 254, ioPNG, kRed, kRed);
    for (auto [transparency, expected] : {std::pair{0, 255}, {255, 76}}) {
        SCOPED_TRACE(transparency);
        TBackgroundLayer layer;
        Box(layer, 100, 60);
        layer.SetTextureFileName(texture);
        // Despite the name, 0 hides the texture and 255 applies it in full. No colour is set here,
        // so both expected values rest on a new layer being white.
        layer.SetTextureTransparency(transparency);
        const TRGB pixel = layer.Bitmap()->Pixel(50, 30);
        EXPECT_NEAR(pixel.r, expected, 1);
        EXPECT_NEAR(pixel.g, expected, 1);
        EXPECT_NEAR(pixel.b, expected, 1);
    }
}

TEST_F(BackgroundStyleTest, ComposesOnlyWhenSomethingVisibleChanged) {
    TBackgroundLayer layer;
    Box(layer, 30, 20);
    layer.Bitmap();
    layer.Bitmap();
    EXPECT_EQ(layer.Compositions(), 1);
    // Without a back image the bleed changes nothing that can be seen, so the finished picture
    // stays valid.
    layer.SetBackBleed(7);
    // Between these two calls the layer is 20 wide, but nothing is composed until Bitmap() is
    // called, and by then the width is 40 - 10 = 30 again.
    layer.SetLeft(10);
    layer.SetRight(40);  // moved, same size
    layer.Bitmap();
    EXPECT_EQ(layer.Compositions(), 1);
    layer.SetRight(50);
    EXPECT_EQ(layer.Bitmap()->Width(), 40);
    EXPECT_EQ(layer.Compositions(), 2);
    // Changes made between two reads are composed together, so both calls add a single composition
    // to the count.
    layer.SetColor(0xFF0000FF);
    layer.SetColor(0xFF0000FF);
    layer.Bitmap();
    EXPECT_EQ(layer.Compositions(), 3);
}

}  // namespace
}  // namespace brv
