// labels: project
// test-main: gui
// The sheet's thumbnail and what the product options do to a sheet: paper size, canvas frame, product
// colour and mask, border marks.
#include "AlbumCatalogueFixture.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.ProductMaskBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "catalog/Products.Masks.h"

namespace brv {
namespace {

class SheetOptionsTest : public TAlbumCatalogueTest {
protected:
    SheetOptionsTest() { Album = NewAlbum({}); }
    TSheet* Sheet(int AWidth = 3000, int AHeight = 2000) {
        TSheet* sheet = NewSheet(AWidth, AHeight);
        Album->Sheets()->Add(sheet);
        return sheet;
    }
    static TSize ThumbnailSize(TSheet& ASheet) {
        return {ASheet.Thumbnail()->Width(), ASheet.Thumbnail()->Height()};
    }
    static TRGB At(TSheet& ASheet, int x, int y) { return ASheet.Thumbnail()->Pixel(x, y); }
    static std::vector<TRect> MarkRects(TSheet& ASheet) {
        std::vector<TRect> result;
        for (TLayer* layer : *ASheet.Layers()) {
            EXPECT_EQ(layer->Flags(), 418u);
            result.push_back(layer->BoundRect());
        }
        return result;
    }

    TAlbum* Album = nullptr;
};

TEST_F(SheetOptionsTest, TheThumbnailFitsTheSheetInto160By120) {
    TSheet* landscape = Sheet(3000, 2000);
    TSheet* portrait = Sheet(2000, 3000);
    landscape->RefreshThumbnail();
    portrait->RefreshThumbnail();
    EXPECT_EQ(ThumbnailSize(*landscape), (TSize{160, 107}));
    EXPECT_EQ(ThumbnailSize(*portrait), (TSize{80, 120}));

    // A sheet with no size yet gets an empty thumbnail.
    TSheet* empty = Sheet(0, 0);
    empty->RefreshThumbnail();
    EXPECT_TRUE(empty->Thumbnail()->IsEmpty());
}

TEST_F(SheetOptionsTest, ATurnedSheetsThumbnailShowsItAsTheCanvasDoes) {
    // A red sheet whose left third is a grey page, turned by a quarter (a portrait print on landscape
    // paper): the canvas shows it 2000 x 3000 with the grey page as a band across it, and so does the
    // thumbnail, 80 x 120 (3000 fits 120, 2000 x 120 / 3000 = 80), never turned back on its side.
    TSheet* sheet = Sheet(3000, 2000);
    sheet->SetAlphaColor(0xFFFF0000);
    AddPage(*sheet, TRect(0, 0, 1000, 2000), 1)->SetColorSpace(ie8g);
    AddPage(*sheet, TRect(1000, 0, 3000, 2000), 2);
    sheet->Rotate(90);
    ASSERT_EQ(sheet->Rotation(), 90);
    ASSERT_EQ(sheet->Width(), 2000);
    const TRect band = sheet->Pages()->Get(0)->BoundRect();
    ASSERT_EQ(band.Width(), 2000);
    ASSERT_EQ(band.Height(), 1000);
    sheet->RefreshThumbnail();
    EXPECT_EQ(ThumbnailSize(*sheet), (TSize{80, 120}));
    // The middle of the band and of the rest of the sheet, at 80 / 2000 of the sheet's pixels.
    const int bandY = (band.Top + band.Bottom) / 2 * 80 / 2000;
    const int restY = (band.Top == 0 ? 2000 : 1000) * 80 / 2000;
    const TRGB grey = At(*sheet, 40, bandY);
    const TRGB red = At(*sheet, 40, restY);
    EXPECT_EQ(grey.r, grey.b);  // grey: (299 x 255 + 500) / 1000 = 76 in every channel
    EXPECT_EQ(grey.r, 76);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.b, 0);
}

TEST_F(SheetOptionsTest, TheStoreRedrawsAThumbnailOnlyAfterAChangeSinceTheSheetsRelease) {
    TSheet* sheet = Sheet(3000, 2000);
    TLayer* text = AddLayer<TRTFBox>(*sheet, TRect(100, 100, 500, 500));
    TSheet* other = Sheet(3000, 2000);
    EXPECT_TRUE(Store->RefreshThumbnail(sheet));  // never saved
    EXPECT_TRUE(Store->RefreshThumbnail(other));
    EXPECT_FALSE(sheet->Thumbnail()->IsEmpty());
    Store->Save(true);
    EXPECT_FALSE(Store->RefreshThumbnail(sheet));
    EXPECT_FALSE(Store->RefreshThumbnail(other));

    // A layer moved and saved: its release is newer than the sheet's.
    text->SetBoundRect(TRect(200, 100, 600, 500));
    Store->Save(true);
    sheet->Thumbnail()->FreeImage();
    EXPECT_TRUE(Store->RefreshThumbnail(sheet));
    EXPECT_FALSE(sheet->Thumbnail()->IsEmpty());
    // The redrawn thumbnail marked the sheet: saved with it, the sheet is up to date again.
    Store->Save(true);
    EXPECT_FALSE(Store->RefreshThumbnail(sheet));

    // A layer added changes the list.
    AddLayer<TRTFBox>(*other, TRect(100, 100, 500, 500));
    Store->Save(true);
    EXPECT_TRUE(Store->RefreshThumbnail(other));
}

TEST_F(SheetOptionsTest, PaperWhiteAroundTheTrimAreaUnlessTheBackgroundBleeds) {
    struct TCase {
        TSheetFlags Flags;
        TAlphaColor Color;
        uint8_t CornerBlue, CornerRed;
    };
    for (const TCase& c : {TCase{0, 0xFF0000FF, 255, 255},  // white margin, blue trim area
                           TCase{1, 0xFF0000FF, 255, 0},    // the colour reaches the edges
                           TCase{0, 0xFFFFFFFF, 255, 255}}) {
        TSheet* sheet = Sheet(3000, 2000);
        sheet->SetFlags(c.Flags);
        sheet->SetAlphaColor(c.Color);
        AddPage(*sheet, TRect(300, 200, 2700, 1800), 1);
        sheet->RefreshThumbnail();
        EXPECT_EQ(At(*sheet, 2, 2).b, c.CornerBlue) << c.Flags;
        EXPECT_EQ(At(*sheet, 2, 2).r, c.CornerRed) << c.Flags;
        EXPECT_EQ(At(*sheet, 80, 53).b, 255);
        EXPECT_EQ(At(*sheet, 80, 53).r, c.Color == 0xFFFFFFFF ? 255 : 0);
    }
}

TEST_F(SheetOptionsTest, EmptyPhotoAndTextBoxesAreLightTints) {
    // On black: a photo box becomes MulDiv(0xE0, 220, 255) = 193 grey, a text box 220.
    TSheet* sheet = Sheet(3000, 2000);
    sheet->SetAlphaColor(0xFF000000);
    sheet->SetFlags(1);
    AddPage(*sheet, TRect(0, 0, 3000, 2000), 1);
    AddLayer<TFrameBox>(*sheet, TRect(0, 0, 1500, 2000));
    AddLayer<TRTFBox>(*sheet, TRect(1500, 0, 3000, 2000));
    sheet->RefreshThumbnail();
    const TRGB photo = At(*sheet, 40, 50);
    const TRGB text = At(*sheet, 120, 50);
    EXPECT_EQ((std::array<int, 3>{photo.r, photo.g, photo.b}), (std::array<int, 3>{193, 193, 193}));
    EXPECT_EQ((std::array<int, 3>{text.r, text.g, text.b}), (std::array<int, 3>{220, 220, 220}));
}

TEST_F(SheetOptionsTest, ACanvasFrameAroundTheSheetAndTheThumbnailOfItsCropBox) {
    TSheet* sheet = Sheet(3000, 2000);
    sheet->SetFlags(1);
    sheet->SetAlphaColor(0xFFFFFFFF);
    AddPage(*sheet, TRect(0, 0, 3000, 2000), 1);
    auto* frame = Find<TProductCanvasFrame>(kCanvasFrame);
    sheet->SetCanvasFrame(frame);
    sheet->SetCanvasFrame(frame);  // the second replaces the first

    ASSERT_EQ(Named(*sheet, QStringLiteral("%CANVASFRAME%")).size(), 1u);
    auto* layer = static_cast<TProductMaskBox*>(Named(*sheet, QStringLiteral("%CANVASFRAME%"))[0]);
    EXPECT_EQ(sheet->BleedBox(), TRect(-40, -40, 3040, 2040));
    EXPECT_EQ(layer->BoundRect(), TRect(-50, -50, 3050, 2050));
    EXPECT_EQ(sheet->CropBox(), TRect(-50, -50, 3050, 2050));
    EXPECT_EQ(layer->Flags(), 290u | lyStayOnBottom);  // an opaque picture lies below
    // The picture's 20-pixel border becomes the frame's 40: 200 x 100 scaled by 80 / 40.
    EXPECT_EQ(layer->BitmapMargins(), TRect(40, 40, 40, 40));
    EXPECT_EQ(layer->Bitmap()->Width(), 400);
    EXPECT_EQ(layer->Bitmap()->Height(), 200);

    // The thumbnail shows the crop box (3100 x 2100 into 160 x 108); outside the sheet it is transparent
    // and shows the frame.
    sheet->RefreshThumbnail();
    EXPECT_EQ(ThumbnailSize(*sheet), (TSize{160, 108}));
    ASSERT_TRUE(sheet->Thumbnail()->HasAlphaChannel());
    TIEBitmap* alpha = sheet->Thumbnail()->AlphaChannel();
    EXPECT_EQ(alpha->Pixel(1, 54).r, 0);
    EXPECT_EQ(alpha->Pixel(80, 54).r, 255);
    EXPECT_EQ(At(*sheet, 1, 54).r, 0xC0);

    // A frame without a picture only sets its bleed and takes the old frame away.
    sheet->SetCanvasFrame(Find<TProductCanvasFrame>(kCanvasFrameBare));
    EXPECT_TRUE(Named(*sheet, QStringLiteral("%CANVASFRAME%")).empty());
    EXPECT_EQ(sheet->BleedBox(), TRect(-25, -25, 3025, 2025));
    EXPECT_EQ(sheet->CropBox(), sheet->MediaBox());
}

TEST_F(SheetOptionsTest, APortraitBackgroundPhotoTurnsALandscapePaperSize) {
    TSheet* sheet = Sheet(1000, 1000);
    sheet->SetFlags(1);
    AddPage(*sheet, TRect(0, 0, 1000, 1000), 1);
    TFrameBox* photo = AddPhoto(*sheet, TRect(0, 0, 1000, 1000), 60, 90, QStringLiteral("retrato.png"));
    photo->SetBackground(true);
    sheet->SetPaperSize(*Find<TProductPaperSize>(kPaperSize), 30);

    EXPECT_EQ(sheet->Rotation(), 90);
    EXPECT_EQ(sheet->Width(), 2000);
    EXPECT_EQ(sheet->Height(), 3000);
    EXPECT_EQ(sheet->BleedBox(), TRect(-30, -30, 2030, 3030));
    EXPECT_EQ(PageRects(*sheet), (std::vector<TRect>{TRect(0, 0, 2000, 3000)}));
    EXPECT_EQ(photo->BoundRect(), TRect(-30, -30, 2030, 3030));
    EXPECT_EQ(photo->FrameRotation(), 270);  // the layer turned with the sheet; the photo turns back
    EXPECT_FALSE(sheet->Thumbnail()->IsEmpty());
}

TEST_F(SheetOptionsTest, AnAdaptivePaperSizeTakesAnEvenWidth) {
    TSheet* sheet = Sheet(1000, 1000);
    AddPage(*sheet, TRect(0, 0, 1000, 1000), 1);
    AddPhoto(*sheet, TRect(0, 0, 1000, 1000), 97, 60, QStringLiteral("apaisada.png"))->SetBackground(true);
    TProductPaperSize* paper = Find<TProductPaperSize>(kPaperSizeAdaptive);
    sheet->SetPaperSize(*paper, 0);
    EXPECT_EQ(sheet->Rotation(), 0);
    EXPECT_EQ(sheet->Height(), 1520);
    EXPECT_EQ(sheet->Width() % 2, 0);
    EXPECT_NEAR(sheet->Width(), paper->GetWidth(97, 60), 1);
}

TEST_F(SheetOptionsTest, TheProductColourReplacesTheMaskLayer) {
    TSheet* sheet = Sheet(3000, 2000);
    // The colour's own picture: its media box (10, 10)-(110, 70) is the sheet, scale 30.
    sheet->SetProductColor(Find<TProductColor>(kColorPicture));
    std::vector<TLayer*> masks = Named(*sheet, QStringLiteral("%PRODUCTMASK%"));
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0]->BoundRect(), TRect(-300, -300, 3300, 2100));
    EXPECT_EQ(masks[0]->Flags(), 290u | lyStayOnTop);  // the picture has transparency

    // A colour without a picture takes the catalogue's mask for it: (20, 10)-(100, 70) fitted to the
    // height, 2667 x 2000.
    sheet->SetProductColor(Find<TProductColor>(kColorPlain));
    masks = Named(*sheet, QStringLiteral("%PRODUCTMASK%"));
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0]->Left(), -667);
    EXPECT_EQ(masks[0]->Top(), -333);

    // Another product has no mask for that colour: the old one goes and none comes.
    Album->SetID(6);
    sheet->SetProductColor(Find<TProductColor>(kColorPlain));
    EXPECT_TRUE(Named(*sheet, QStringLiteral("%PRODUCTMASK%")).empty());
    EXPECT_EQ(sheet->Layers()->Count(), 0);
}

TEST_F(SheetOptionsTest, OnATurnedSheetTheMaskPictureIsTurnedOnce) {
    TSheet* sheet = Sheet(3000, 2000);
    sheet->Rotate(90);
    sheet->SetProductColor(Find<TProductColor>(kColorPicture));
    std::vector<TLayer*> masks = Named(*sheet, QStringLiteral("%PRODUCTMASK%"));
    ASSERT_EQ(masks.size(), 1u);
    // The 120 x 80 picture stands turned in the layer, which itself is not turned again when drawn.
    EXPECT_EQ(masks[0]->Rotation(), 0);
    EXPECT_EQ(masks[0]->Bitmap()->Width(), 80);
    EXPECT_EQ(masks[0]->Bitmap()->Height(), 120);
    sheet->RefreshThumbnail();
    EXPECT_EQ(masks[0]->Bitmap()->Width(), 80);
}

TEST_F(SheetOptionsTest, MasksAndFramesWithoutTheirRectanglesOrBorders) {
    // A mask without its sheet rectangle is not placed, and the old mask stays.
    TSheet* sheet = Sheet(3000, 2000);
    sheet->SetProductColor(Find<TProductColor>(kColorPicture));
    const TRect placed = Named(*sheet, QStringLiteral("%PRODUCTMASK%"))[0]->BoundRect();
    sheet->SetProductMask(*Find<TProductMask>(kProductMaskEmpty));
    ASSERT_EQ(Named(*sheet, QStringLiteral("%PRODUCTMASK%")).size(), 1u);
    EXPECT_EQ(Named(*sheet, QStringLiteral("%PRODUCTMASK%"))[0]->BoundRect(), placed);

    // A frame picture without border parts keeps its size.
    sheet->SetCanvasFrame(Find<TProductCanvasFrame>(kCanvasFrameNoBorder));
    std::vector<TLayer*> frames = Named(*sheet, QStringLiteral("%CANVASFRAME%"));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->Bitmap()->Width(), 200);
    EXPECT_EQ(frames[0]->Bitmap()->Height(), 100);
    EXPECT_EQ(static_cast<TProductMaskBox*>(frames[0])->BitmapMargins(), TRect(20, 20, 20, 20));
    // The frame replaced no other decoration.
    EXPECT_EQ(Named(*sheet, QStringLiteral("%PRODUCTMASK%")).size(), 1u);
}

TEST_F(SheetOptionsTest, AppendMaskPlacesTheMatchingProductMaskWithMulDiv) {
    TSheet* sheet = Sheet(3000, 2000);
    sheet->SetAlphaColor(0xFF123456);
    Album->SetColorID(kColorPlain);
    sheet->AppendMask();
    std::vector<TLayer*> masks = Named(*sheet, QStringLiteral("%PRODUCTMASK%"));
    ASSERT_EQ(masks.size(), 1u);
    // 2667 x 2000 for the 80 x 60 box; the picture's 120 pixels give MulDiv(120, 2667, 80) = 4001.
    EXPECT_EQ(masks[0]->BoundRect(), TRect(-667, -333, -667 + 4001, -333 + 2667));
    EXPECT_EQ(masks[0]->AlphaColor(), 0xFF123456u);

    // No mask suits another colour.
    TSheet* other = Sheet(3000, 2000);
    Album->SetColorID(kColorPicture);
    other->AppendMask();
    EXPECT_EQ(other->Layers()->Count(), 0);
}

TEST_F(SheetOptionsTest, AMaskPictureThatCannotBeReadLeavesTheOldMask) {
    TSheet* sheet = Sheet(3000, 2000);
    sheet->SetProductColor(Find<TProductColor>(kColorPicture));
    QFile::remove(InstallFolder + QStringLiteral("/Opciones/mascara.png"));
    EXPECT_ANY_THROW(sheet->SetProductColor(Find<TProductColor>(kColorPlain)));
    EXPECT_EQ(Named(*sheet, QStringLiteral("%PRODUCTMASK%")).size(), 1u);
    Album->SetColorID(kColorPlain);
    EXPECT_ANY_THROW(sheet->AppendMask());
    EXPECT_EQ(Named(*sheet, QStringLiteral("%PRODUCTMASK%")).size(), 1u);
    EXPECT_EQ(sheet->Layers()->Count(), 1);
}

TEST_F(SheetOptionsTest, BorderMarksEveryFiftyCentimetres) {
    // 120 x 80 cm: two column steps and one row step, frame 15 mm in, marks 10 mm.
    TSheet* large = Sheet(12000, 8000);
    large->xx();
    EXPECT_EQ(MarkRects(*large),
              (std::vector<TRect>{TRect(100, 100, 200, 200), TRect(5950, 100, 6050, 200),
                                  TRect(11800, 100, 11900, 200), TRect(100, 7800, 200, 7900),
                                  TRect(5950, 7800, 6050, 7900), TRect(11800, 7800, 11900, 7900)}));
    // Laid again, the marks are reused, not added.
    large->xx();
    EXPECT_EQ(large->Layers()->Count(), 6);

    // 30 x 20 cm: no step either way, one mark one pixel up and left of the frame's corner.
    TSheet* small = Sheet(3000, 2000);
    small->xx();
    EXPECT_EQ(MarkRects(*small), (std::vector<TRect>{TRect(99, 99, 199, 199)}));
}

}  // namespace
}  // namespace brv
