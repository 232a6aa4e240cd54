// labels: albumextras
// test-main: gui
// Thumbnails: the fitted sizes, what each kind of template box leaves in a layout thumbnail, the TIFF or
// JPEG choice of a ".thumb" file, picture thumbnails and the paper-size placeholder.
#include "album/ThumbnailCreator.h"

#include "catalog/Layout.h"
#include "catalog/Products.PaperSizes.h"
#include "platform/imagepack/IEIO.h"

#include <QFile>
#include <QTemporaryDir>

#include <random>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Renders thumbnails of layouts, pictures and a paper size, and checks them by size and by single
// pixels at chosen places. Layout tests fill a layout with AddBox and hand it to a creator; the
// file test saves bitmaps, reads the first bytes with Head to tell the format, and loads them
// again. Expected colours are given as red, green, blue and turned here into the blue, green, red
// order of TRGB.
TRGB Rgb(int r, int g, int b) {
    return TRGB{uint8_t(b), uint8_t(g), uint8_t(r)};
}

template <class T = TLLayer>
T* AddBox(TLayout& ALayout, const TRect& ABox) {
    // The plain pointer is taken before the move, which leaves the unique pointer empty. The
    // layout then owns the box, so the result must not be deleted or used after the layout is
    // gone.
    auto box = std::make_unique<T>();
    box->SetBoundRect(ABox);
    T* result = box.get();
    ALayout.Layers().Add(std::move(box));
    return result;
}

QByteArray Head(const QString& AFileName) {
    QFile file(AFileName);
    // A file that cannot be opened gives an empty array, so the format checks fail instead of
    // reading from a closed file.
    return file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
}

TEST(ThumbnailTest, LayoutFitsItsBoxKeepingProportionsWithAnOutline) {
    const struct {
        int width, height, thumbWidth, thumbHeight;
    } cases[] = {{3000, 2000, 156, 104}, {2000, 3000, 78, 117}, {1560, 1170, 156, 117}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        TLayout layout;
        layout.SetWidth(c.width);
        layout.SetHeight(c.height);
        TLayoutThumbnailCreator creator;
        creator.SetLayout(&layout);
        const TIEBitmap* thumb = creator.RenderLayout();
        ASSERT_EQ(thumb->Width(), c.thumbWidth);
        ASSERT_EQ(thumb->Height(), c.thumbHeight);
        EXPECT_EQ(thumb->Pixel(0, 0), Rgb(207, 54, 58));
        EXPECT_EQ(thumb->Pixel(c.thumbWidth - 1, c.thumbHeight - 1), Rgb(207, 54, 58));
        EXPECT_EQ(thumb->Pixel(c.thumbWidth / 2, c.thumbHeight / 2), Rgb(255, 255, 255));
    }
    // The height is the limit here: 181 x 4000 / 3000 = 241.33, which rounds to 241.
    EXPECT_EQ(ThumbnailSize(4000, 3000, 242, 181), TSize(241, 181));
}

TEST(ThumbnailTest, EmptyBoxesShowTheirColoursAndPlainBoxesNothing) {
    TLayout layout;
    layout.SetWidth(1000);
    layout.SetHeight(750);
    layout.SetAlphaColor(0xFF204060);
    AddBox<TLFrameBox>(layout, {0, 0, 200, 200});
    AddBox<TLRTFBox>(layout, {300, 0, 500, 200});
    AddBox<TLLayer>(layout, {600, 0, 800, 200});
    AddBox<TLBrushBox>(layout, {0, 300, 200, 500});
    // A 100 x 100 photo box turned by 45 degrees: its bound box is 142 wide, the corners stay uncovered.
    auto* turned = AddBox<TLFrameBox>(layout, {600, 300, 742, 442});
    turned->SetWidth(100);
    turned->SetHeight(100);
    turned->SetRotation(45);
    // A text on an opaque green box.
    auto* text = AddBox<TLRTFBox>(layout, {300, 500, 500, 700});
    text->Data = QByteArray("{\\rtf1\\ansi Hola}");
    text->Transparent = false;
    text->SetAlphaColor(0xFF00FF00);
    TLayoutThumbnailCreator creator;
    // The thumbnail has the size of the layout, so layout coordinates can be used directly as
    // pixel positions below.
    const TIEBitmap* thumb = creator.RenderLayout(layout, 1000, 750);
    // This point is close to the bottom right corner of the text box, away from the start of the
    // short text, so it shows the box colour; 20 pixels further right the background begins.
    EXPECT_EQ(thumb->Pixel(490, 690), Rgb(0, 255, 0));
    EXPECT_EQ(thumb->Pixel(510, 690), Rgb(0x20, 0x40, 0x60));
    ASSERT_EQ(thumb->Width(), 1000);
    const TRGB background = Rgb(0x20, 0x40, 0x60);
    EXPECT_EQ(thumb->Pixel(100, 100), Rgb(250, 91, 95));
    EXPECT_EQ(thumb->Pixel(400, 100), Rgb(160, 160, 160));
    EXPECT_EQ(thumb->Pixel(700, 100), background);
    EXPECT_EQ(thumb->Pixel(100, 400), background);
    EXPECT_EQ(thumb->Pixel(671, 371), Rgb(250, 91, 95));
    // The turned box covers points whose horizontal and vertical distances from the centre (671,
    // 371) add up to at most about 71. Here they are 68 + 68 = 136, so the background shows
    // although the point is inside the bound box.
    EXPECT_EQ(thumb->Pixel(603, 303), background);
}

TEST(ThumbnailTest, FlatThumbnailsStayTiffAndPhotographicOnesBecomeJpeg) {
    QTemporaryDir dir;
    TIEBitmap flat(242, 181, ie24RGB);
    flat.Fill(0x336699);
    TIEBitmap noisy(242, 181, ie24RGB);
    // The fixed seed makes the noise repeatable from run to run.
    std::mt19937 random(7);
    for (int y = 0; y < noisy.Height(); ++y) {
        for (int x = 0; x < noisy.Width(); ++x) {
            noisy.SetPixel(x, y, Rgb(random() & 255, random() & 255, random() & 255));
        }
    }
    TIEBitmap noisyWithAlpha(242, 181, ie24RGB);
    noisyWithAlpha.Assign(noisy);
    noisyWithAlpha.AlphaChannel()->Fill(0x808080);

    const struct {
        const char* name;
        TIEBitmap* bitmap;
        bool jpeg;
    } cases[] = {{"flat", &flat, false}, {"noisy", &noisy, true}, {"alpha", &noisyWithAlpha, false}};
    // Noise compresses badly without loss and goes to JPEG. The same noise with an alpha channel
    // must stay TIFF, because JPEG cannot hold alpha.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = dir.filePath(QString::fromLatin1(c.name) + ".thumb");
        QFile(name).open(QIODevice::WriteOnly);  // an old file is replaced
        TThumbnailCreator::Save(name, *c.bitmap);
        const QByteArray head = Head(name);
        if (c.jpeg) {
            EXPECT_EQ(head.left(2), QByteArray("\xFF\xD8"));
        } else {
            // TIFF starts with II or MM depending on its byte order. The length 4 is needed
            // because the literals contain a zero byte, at which the array would otherwise end.
            EXPECT_TRUE(head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4))
                << head.toHex().data();
        }
        TIEBitmap back;
        TImageEnIO io(&back);
        // Both formats share one extension, so the loader has to recognise them by their content.
        ASSERT_TRUE(io.LoadFromFile(name));
        EXPECT_EQ(back.Width(), 242);
        EXPECT_EQ(back.Height(), 181);
    }
}

TEST(ThumbnailTest, PictureThumbnailsKeepGreyAndAlpha) {
    TIEBitmap grey(400, 300, ie8g);
    grey.Fill(0x7F7F7F);
    TImageThumbnailCreator creator;
    creator.SetImage(&grey);
    TIEBitmap* thumb = creator.RenderImage();
    EXPECT_EQ(thumb->Width(), 241);
    EXPECT_EQ(thumb->Height(), 181);
    EXPECT_EQ(thumb->PixelFormat(), ie8g);

    TIEBitmap tall(300, 600, ie32RGB);
    tall.AlphaChannel()->Fill(0);
    thumb = creator.RenderImage(tall, 242, 181);
    EXPECT_EQ(thumb->Width(), 91);  // 181 x 300 / 600 = 90.5, rounded away from zero
    EXPECT_EQ(thumb->Height(), 181);
    // The source ends up as 24 bits per pixel with its alpha in a separate channel, so rendering
    // from a 32-bit bitmap does not leave its format as it was.
    EXPECT_EQ(tall.PixelFormat(), ie24RGB);
    ASSERT_TRUE(thumb->HasAlphaChannel());
    EXPECT_FALSE(thumb->AlphaChannel()->Full());
}

TEST(ThumbnailTest, PaperSizePlaceholderHasTwoLinesOnGrey) {
    TProductPaperSize paperSize;
    paperSize.SetName(QStringLiteral("Copia 10x15 - Brillo"));
    paperSize.SetHORZSIZE(152);
    paperSize.SetVERTSIZE(102);
    const std::unique_ptr<TIEBitmap> picture = CreateThumbnail(&paperSize, 256, 256);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Pixel(0, 0), Rgb(154, 154, 154));
    // The end row is not included. Only pure white counts, so the grey ground and blended letter
    // edges do not.
    auto whiteInRows = [&](int AFrom, int ATo) {
        for (int y = AFrom; y < ATo; ++y) {
            for (int x = 0; x < 256; ++x) {
                if (picture->Pixel(x, y) == Rgb(255, 255, 255))
                    return true;
            }
        }
        return false;
    };
    // Lines centred on a quarter and three quarters of the height; nothing in the middle.
    EXPECT_TRUE(whiteInRows(54, 74));
    EXPECT_TRUE(whiteInRows(182, 202));
    EXPECT_FALSE(whiteInRows(110, 146));

    TLayout notAPaperSize;
    // An object that is not a paper size gets no placeholder but a null pointer, which callers
    // have to check.
    EXPECT_EQ(CreateThumbnail(&notAPaperSize, 256, 256), nullptr);
}

}  // namespace
}  // namespace brv
