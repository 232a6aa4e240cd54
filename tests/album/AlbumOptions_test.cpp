// labels: project
// test-main: gui
// The album's product options against a generated catalogue: the cover cases, the cover size and its spine,
// colour, canvas frame, paper size, fold, dealer logo, the page-count correction and the product masks.
#include "AlbumCatalogueFixture.h"
#include "album/Album.Layers.ImageBox.h"
#include "album/Album.Layers.RTFBox.h"
#include "catalog/Products.Masks.h"

#include <QFile>

namespace brv {
namespace {

class AlbumOptionsTest : public TAlbumCatalogueTest {
protected:
    TProductCover* Cover(int AID) { return Find<TProductCover>(AID); }
    std::vector<int> Widths() {
        std::vector<int> result;
        for (TSheet* sheet : *Album->Sheets()) {
            result.push_back(sheet->Width());
        }
        return result;
    }
    // First sheet, two inner sheets, last sheet, two pages each: 8 pages.
    void NewBook() { Album = NewAlbum({{1, 2}, {7, 2}, {7, 2}, {1, 2}}); }
    // Four pages: first and last sheet of one page, one inner sheet of two.
    void NewSmallBook() { Album = NewAlbum({{1, 1}, {7, 2}, {1, 1}}); }

    TAlbum* Album = nullptr;
};

TEST_F(AlbumOptionsTest, ACoverWithoutLayoutIsBuiltFromItsSizes) {
    NewSmallBook();
    ASSERT_EQ(Album->NumberOfPages(), 4);
    Album->SetCover(Cover(kCoverPlain));
    TSheet* cover = Album->Cover();
    ASSERT_NE(cover, nullptr);
    // Two pages of 2000 x 1500 and the spine of 4 pages, 100.
    EXPECT_EQ(Album->CoverID(), kCoverPlain);
    EXPECT_EQ(Album->BackSize(), 100);
    EXPECT_EQ(Album->Sheets()->Get(0), cover);
    EXPECT_EQ(cover->Width(), 4100);
    EXPECT_EQ(cover->Height(), 1500);
    EXPECT_EQ(cover->BleedBox(), TRect(-30, -30, 4130, 1530));
    EXPECT_EQ(cover->Flags(), 1u);
    EXPECT_EQ(PageRects(*cover), (std::vector<TRect>{TRect(0, 0, 2000, 1500), TRect(2100, 0, 4100, 1500)}));
    EXPECT_EQ(PageNumbers(*cover), (std::vector<int>{-1, -2}));
    EXPECT_EQ(cover->Pages()->Get(0)->Category(), 2);
    EXPECT_EQ(cover->Pages()->Get(1)->MarginLeft(), 100);
    EXPECT_FALSE(cover->Thumbnail()->IsEmpty());

    // The same cover again changes nothing.
    Album->SetCover(Cover(kCoverPlain));
    EXPECT_EQ(Album->Cover(), cover);
    EXPECT_EQ(Album->Sheets()->Count(), 4);

    // A cover of one page.
    Album->SetCover(Cover(kCoverSingle));
    ASSERT_NE(Album->Cover(), nullptr);
    EXPECT_EQ(Album->Sheets()->Count(), 4);
    EXPECT_EQ(PageRects(*Album->Cover()), (std::vector<TRect>{TRect(0, 0, 1000, 1500)}));
    EXPECT_EQ(PageNumbers(*Album->Cover()), (std::vector<int>{-2}));

    // A choice without a cover sheet, then none at all: the sheet goes, the page numbers stay.
    Album->SetCover(Cover(kCoverNone));
    EXPECT_EQ(Album->CoverID(), kCoverNone);
    EXPECT_EQ(Album->Cover(), nullptr);
    EXPECT_EQ(Album->BackSize(), 0);
    EXPECT_EQ(Widths(), (std::vector<int>{1000, 2000, 1000}));
    Album->SetCover(Cover(kCoverPlain));
    Album->SetCover(nullptr);
    EXPECT_EQ(Album->CoverID(), 0);
    EXPECT_EQ(Album->BackSize(), 0);
    EXPECT_EQ(Widths(), (std::vector<int>{1000, 2000, 1000}));
    EXPECT_EQ(Album->NumberOfPages(), 4);
}

TEST_F(AlbumOptionsTest, ACoverFromItsLayoutTakesThePhotosOfTheOldCover) {
    NewSmallBook();
    Album->SetCover(Cover(kCoverSingle));
    TSheet* old = Album->Cover();
    ASSERT_NE(old, nullptr);
    TFrameBox* named = AddPhoto(*old, TRect(100, 100, 900, 700), 40, 30, QStringLiteral("a.png"));
    named->SetName(QStringLiteral("%FOTO%"));
    named->SetFlags(60);
    TFrameBox* unnamed = AddPhoto(*old, TRect(100, 800, 900, 1400), 40, 30, QStringLiteral("b.png"));
    unnamed->SetFlags(60);

    // The one-page cover does not take the two-page layout: a new cover sheet is built from it and then
    // sized from layout units (1800 x 1200 pages, spine 200) to the cover's (2000 x 1500, spine 60).
    Album->SetCover(Cover(kCoverLayout));
    TSheet* cover = Album->Cover();
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(Album->Sheets()->Count(), 4);
    EXPECT_EQ(Album->BackSize(), 60);
    EXPECT_EQ(cover->Width(), 4060);
    EXPECT_EQ(cover->Height(), 1500);
    EXPECT_EQ(PageRects(*cover), (std::vector<TRect>{TRect(0, 0, 2000, 1500), TRect(2060, 0, 4060, 1500)}));
    EXPECT_EQ(PageNumbers(*cover), (std::vector<int>{-1, -2}));

    std::map<QString, TLayer*> layers;
    for (TLayer* layer : *cover->Layers()) {
        layers[layer->Name()] = layer;
    }
    ASSERT_EQ(layers.size(), 4u);
    for (const auto& [name, layer] : layers) {
        ASSERT_NE(layer, nullptr) << name.toStdString();
    }
    // A photo box is named after its photo: the unnamed box now bears the name of the photo it took.
    const QString taken = F.UserFile(QStringLiteral("b.png"));
    ASSERT_TRUE(layers.count(QStringLiteral("%FOTO%")) && layers.count(taken) &&
                layers.count(QStringLiteral("Lomo")) && layers.count(QStringLiteral("Decoración")));
    // Right page scaled by 2000 / 1800 and 1500 / 1200 from (2200, 200)-(3600, 1000).
    EXPECT_EQ(layers[QStringLiteral("%FOTO%")]->BoundRect(), TRect(2282, 250, 3837, 1250));
    // Left page likewise from (200, 200)-(1600, 1000).
    EXPECT_EQ(layers[taken]->BoundRect(), TRect(222, 250, 1777, 1250));
    // The spine text moves with the spine's centre: by (260 / 2, 300 / 2).
    EXPECT_EQ(layers[QStringLiteral("Lomo")]->BoundRect(), TRect(2080, 250, 2180, 1250));
    // The decoration (flag bit 8) is left as the layout placed it.
    EXPECT_EQ(layers[QStringLiteral("Decoración")]->BoundRect(), TRect(0, 0, 3800, 1200));
    // Each photo went to the box of its name.
    auto* photoBox = dynamic_cast<TFrameBox*>(layers[QStringLiteral("%FOTO%")]);
    auto* plainBox = dynamic_cast<TFrameBox*>(layers[taken]);
    ASSERT_TRUE(photoBox != nullptr && plainBox != nullptr);
    EXPECT_FALSE(photoBox->Empty());
    EXPECT_FALSE(plainBox->Empty());

    // The new cover takes the layout too: only its decorations are made again.
    Album->SetCover(Cover(kCoverPlain));
    Album->SetCover(Cover(kCoverLayout));
    EXPECT_EQ(Album->Cover()->Layers()->Count(), 1);
    EXPECT_EQ(Album->Cover()->Layers()->Get(0)->Name(), QStringLiteral("Decoración"));
}

TEST_F(AlbumOptionsTest, GrowingTheAlbumWidensTheSpineAndKeepsItsTextCentred) {
    NewSmallBook();
    Album->SetCover(Cover(kCoverPlain));
    TSheet* cover = Album->Cover();
    // The spine is (2000, 2100); a text centred on it and a box on the right page.
    TLayer* spine = AddLayer<TRTFBox>(*cover, TRect(2030, 100, 2070, 1400), QStringLiteral("Lomo"));
    TLayer* right = AddLayer<TRTFBox>(*cover, TRect(2500, 300, 3500, 1000), QStringLiteral("Título"));

    Album->SetNumberOfPages(8);
    EXPECT_EQ(Album->NumberOfPages(), 8);
    EXPECT_EQ(Widths(), (std::vector<int>{4200, 1000, 2000, 2002, 2002, 1000}));
    EXPECT_EQ(Album->BackSize(), 200);
    EXPECT_EQ(PageRects(*cover), (std::vector<TRect>{TRect(0, 0, 2000, 1500), TRect(2200, 0, 4200, 1500)}));
    EXPECT_EQ(spine->BoundRect(), TRect(2080, 100, 2120, 1400));
    EXPECT_EQ(right->BoundRect(), TRect(2600, 300, 3600, 1000));

    // A spine of width 0 takes the layers over the old spine away.
    Album->SetCoverSize(0, 2000, 1500, 30, 30, 30, 30);
    EXPECT_EQ(cover->Width(), 4000);
    EXPECT_EQ(Named(*cover, QStringLiteral("Lomo")).size(), 0u);
    EXPECT_EQ(right->BoundRect(), TRect(2400, 300, 3400, 1000));
}

// A box scaled with its page takes the size of its new rectangle: it is not left for the first paint to
// correct (which would change the book the user has not touched).
TEST_F(AlbumOptionsTest, ABoxScaledWithTheCoverTakesTheSizeOfItsNewRectangle) {
    NewSmallBook();
    Album->SetCover(Cover(kCoverPlain));
    TSheet* cover = Album->Cover();
    TLayer* box = AddLayer<TFrameBox>(*cover, TRect(2500, 300, 3500, 1000));
    ASSERT_EQ(box->Width(), 1000);
    ASSERT_EQ(box->Height(), 700);
    Album->SetCoverSize(200, 2400, 1800, 30, 30, 30, 30);
    const TRect scaled = box->BoundRect();
    ASSERT_NE(scaled.Width(), 1000) << "the box was not scaled";
    EXPECT_EQ(box->Width(), scaled.Width());
    EXPECT_EQ(box->Height(), scaled.Height());
}

TEST_F(AlbumOptionsTest, ACoverWithoutItsLeftPageIsResizedWithoutScalingFromNothing) {
    NewSmallBook();
    Album->SetCover(Cover(kCoverPlain));
    TSheet* cover = Album->Cover();
    cover->Pages()->Get(0)->SetNumber(-3);  // no page -1: the old left rectangle is empty
    TLayer* edge = AddLayer<TRTFBox>(*cover, TRect(-30, 100, 0, 400), QStringLiteral("Borde"));
    edge->SetFlags(lyVisible);  // fixed in place: the cover's corrections leave it alone
    Album->SetCoverSize(200, 2000, 1500, 30, 30, 30, 30);
    // Mapped from an empty rectangle, the layer is only moved (here not at all) instead of scaled by
    // a division by zero.
    EXPECT_EQ(edge->BoundRect(), TRect(-30, 100, 0, 400));
    EXPECT_EQ(PageNumbers(*cover), (std::vector<int>{-3, -2, -1}));
    EXPECT_EQ(cover->Width(), 4200);
}

TEST_F(AlbumOptionsTest, TheCoverSizeNeedsACoverOfOneOrTwoPages) {
    NewSmallBook();
    try {
        Album->SetCoverSize(0, 2000, 1500, 0, 0, 0, 0);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Could not change backsize because cover not assigned"));
    }
    Album->SetCover(Cover(kCoverPlain));
    AddPage(*Album->Cover(), TRect(0, 0, 10, 10), 0);
    try {
        Album->SetCoverSize(0, 2000, 1500, 0, 0, 0, 0);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Could not change cover size because 3 not a valid number of pages"));
    }
    // Without a cover entity only the spine width goes.
    Album->SetCoverID(0);
    Album->SetBackSize(70);
    Album->SetCoverSize();
    EXPECT_EQ(Album->BackSize(), 0);
}

TEST_F(AlbumOptionsTest, FixNumberOfPagesGrowsToTheNextValidCount) {
    NewBook();  // four sheets of two pages: 8 pages, valid
    Album->FixNumberOfPages();
    EXPECT_EQ(Album->NumberOfPages(), 8);
    EXPECT_EQ(Album->Sheets()->Count(), 4);

    // A ninth page numbered out of order: renumbered to 9, stepped up to 10, reached by one copy of the
    // template's repeated inner sheet (two pages) after the last inner sheet.
    AddPage(*Album->Sheets()->Get(2), TRect(2000, 0, 3000, 1500), 99);
    EXPECT_FALSE(Album->CheckNumberOfPages());
    Album->FixNumberOfPages();
    EXPECT_EQ(Widths(), (std::vector<int>{2000, 2000, 2000, 2002, 2000}));
    EXPECT_EQ(Album->NumberOfPages(), 11);
}

TEST_F(AlbumOptionsTest, ColourCanvasFrameAndOptionAreAppliedOnce) {
    NewBook();
    TSheet* first = Album->Sheets()->Get(0);
    Album->SetColor(Find<TProductColor>(kColorPicture));
    EXPECT_EQ(Album->ColorID(), kColorPicture);
    EXPECT_EQ(Named(*first, QStringLiteral("%PRODUCTMASK%")).size(), 1u);
    EXPECT_TRUE(Named(*Album->Sheets()->Get(1), QStringLiteral("%PRODUCTMASK%")).empty());
    // The same colour again does nothing, even after the layer was taken away.
    first->Layers()->Clear();
    Album->SetColor(Find<TProductColor>(kColorPicture));
    EXPECT_EQ(first->Layers()->Count(), 0);

    Album->SetCanvasFrame(Find<TProductCanvasFrame>(kCanvasFrame));
    EXPECT_EQ(Album->CanvasFrameID(), kCanvasFrame);
    EXPECT_EQ(Named(*first, QStringLiteral("%CANVASFRAME%")).size(), 1u);
    EXPECT_EQ(first->BleedLeft(), 40);
    Album->SetCanvasFrame(nullptr);
    EXPECT_EQ(Album->CanvasFrameID(), 0);
    EXPECT_TRUE(Named(*first, QStringLiteral("%CANVASFRAME%")).empty());
    EXPECT_EQ(first->BleedLeft(), 0);

    Album->SetOptionA(static_cast<TProductOption*>(nullptr));
    EXPECT_EQ(Album->OptionA(), 0);
}

TEST_F(AlbumOptionsTest, ThePaperSizeSizesEverySheetWithTheFramesOrTheProductsBleed) {
    NewBook();
    Album->SetPaperSize(Find<TProductPaperSize>(kPaperSize));
    EXPECT_EQ(Album->PaperSize(), kPaperSize);
    EXPECT_EQ((std::array<int, 5>{Album->HORZSIZE(), Album->VERTSIZE(), Album->Width(), Album->Height(),
                                  Album->PixelsPerInch()}),
              (std::array<int, 5>{300, 200, 3000, 2000, 254}));
    for (TSheet* sheet : *Album->Sheets()) {
        EXPECT_EQ(sheet->BleedBox(), TRect(-30, -30, 3030, 2030));
        EXPECT_EQ(sheet->Pages()->Get(0)->BoundRect(), TRect(0, 0, 3000, 2000));
    }
    Album->SetCanvasFrameID(kCanvasFrameBare);
    Album->SetPaperSize(Find<TProductPaperSize>(kPaperSize));
    EXPECT_EQ(Album->Sheets()->Get(2)->BleedBox(), TRect(-25, -25, 3025, 2025));
    EXPECT_ANY_THROW(Album->SetPaperSize(nullptr));
}

TEST_F(AlbumOptionsTest, TheFoldLaysPanelsOutAndMirrorsThemOnOddSheets) {
    // Three columns, one row, the third column 20 (tenths of a millimetre) narrower; pages 1-3 on even
    // sheets, 4-6 on odd ones.
    QByteArray value;
    for (int v : {3, 1, 0, 0, 20, 0, 1, 2, 3, 4, 5, 6}) {
        value.append(Int32(v));
    }
    // One column, two rows, the second row 20 narrower; pages 1-2 on even sheets, 3-4 on odd ones.
    QByteArray rows;
    for (int v : {1, 2, 0, 0, 20, 1, 2, 3, 4}) {
        rows.append(Int32(v));
    }
    Sql(QStringLiteral("INSERT INTO LeafletFolds (ID, Name, Value) VALUES (80, 'Tríptico', ?), (81, 'Rota', ?), "
                       "(82, 'Dos filas', ?)"),
        {value, value.left(40), rows});
    NewBook();
    Album->SetFold(Find<TLeafletFold>(kFold));
    EXPECT_EQ(Album->FoldID(), kFold);
    // Pages of 1000 x 1500 at 254 per inch: the sheet is three pages wide, 3000 (a whole number of half
    // millimetres); pitch (3000 + 20) / 3 = 1006.67: panels 0-1007, 1007-2013, 2013-3000, the third 20 narrower
    // than the pitch of the others.
    TSheet* even = Album->Sheets()->Get(0);
    TSheet* odd = Album->Sheets()->Get(1);
    EXPECT_EQ(even->Width(), 3000);
    EXPECT_EQ(even->Height(), 1500);
    EXPECT_EQ(PageRects(*even), (std::vector<TRect>{TRect(0, 0, 1007, 1500), TRect(1007, 0, 2013, 1500),
                                                    TRect(2013, 0, 3000, 1500)}));
    EXPECT_EQ(PageNumbers(*even), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(PageRects(*odd), (std::vector<TRect>{TRect(1993, 0, 3000, 1500), TRect(987, 0, 1993, 1500),
                                                   TRect(0, 0, 987, 1500)}));
    EXPECT_EQ(PageNumbers(*odd), (std::vector<int>{4, 5, 6}));

    // A fold whose table is too short is refused before anything changes.
    EXPECT_ANY_THROW(Album->SetFold(Find<TLeafletFold>(81)));
    EXPECT_ANY_THROW(Album->SetFold(nullptr));
    EXPECT_EQ(Album->FoldID(), kFold);

    // Rows alike: two pages high, 3000; pitch (3000 + 20) / 2 = 1510: rows 0-1510 and 1510-3000.
    Album->SetFold(Find<TLeafletFold>(82));
    for (TSheet* sheet : {even, odd}) {
        EXPECT_EQ(sheet->Width(), 1000);
        EXPECT_EQ(sheet->Height(), 3000);
        EXPECT_EQ(PageRects(*sheet), (std::vector<TRect>{TRect(0, 0, 1000, 1510), TRect(0, 1510, 1000, 3000)}));
    }
    EXPECT_EQ(PageNumbers(*odd), (std::vector<int>{3, 4}));
}

// The demo's folded leaflet (product 12) on its panel of 99 x 210 mm (paper 17: 1169 x 2482 pixels at 300
// per inch, bleed 2.9 mm: 34 pixels) folded as "Tríptico" (fold 22: three columns, the first, which folds
// in under the others, 2 mm narrower). Worked out by hand: the sheet is three panels wide, 3 x 1169 = 3507
// pixels, 3575 with the bleeds, 605 half millimetres, 3573 pixels: the sheet 3505 x 2483 (the height 2482
// + 68 = 2550 pixels, 432 half millimetres, 2551), the lab's picture with its bleed 3573 x 2551 (297 x 210
// mm without the bleeds). The narrow panel gives its 2 mm (23.6 pixels) to the others: pitch (3505 + 23.6)
// / 3 = 1176.2, panels of 1152.6, 1176.2 and 1176.2 pixels, the last ending on the sheet's edge, mirrored on
// the back.
TEST_F(AlbumOptionsTest, TheDemoTripticoIsThreePanelsWide) {
    Album = NewAlbum({{1, 1}, {1, 1}});
    Album->SetID(12);
    Album->SetPaperSize(Find<TProductPaperSize>(17));
    Album->SetFold(Find<TLeafletFold>(22));
    for (TSheet* sheet : *Album->Sheets()) {
        EXPECT_EQ(sheet->Width(), 3505);
        EXPECT_EQ(sheet->Height(), 2483);
        EXPECT_EQ(sheet->BleedBox(), TRect(-34, -34, 3539, 2517));
    }
    TSheet* outside = Album->Sheets()->Get(0);
    TSheet* inside = Album->Sheets()->Get(1);
    EXPECT_EQ(PageRects(*outside), (std::vector<TRect>{TRect(0, 0, 1153, 2483), TRect(1153, 0, 2329, 2483),
                                                       TRect(2329, 0, 3505, 2483)}));
    EXPECT_EQ(PageNumbers(*outside), (std::vector<int>{5, 6, 1}));
    EXPECT_EQ(PageRects(*inside), (std::vector<TRect>{TRect(2352, 0, 3505, 2483), TRect(1176, 0, 2352, 2483),
                                                      TRect(0, 0, 1176, 2483)}));
    EXPECT_EQ(PageNumbers(*inside), (std::vector<int>{2, 3, 4}));
}

TEST_F(AlbumOptionsTest, TheDealerLogoGoesIntoTheLogoBoxesTurnedForSomeProducts) {
    TIEBitmap logo(40, 20, ie24RGB);
    logo.Fill(0x00FF00);
    SaveBitmapToFile(logo, UserDataFolder + QStringLiteral("/DealerLogoHiRes.png"));
    for (const auto& [product, rotation] : {std::pair{105, 0}, std::pair{41, 90}}) {
        NewBook();
        Album->SetID(product);
        TSheet* sheet = Album->Sheets()->Get(0);
        auto* box = AddLayer<TImageBox>(*sheet, TRect(100, 100, 300, 200), QStringLiteral("%LOGO%"));
        auto* other = AddLayer<TImageBox>(*sheet, TRect(100, 300, 300, 400), QStringLiteral("%OTRO%"));
        Album->SetDealerLogo();
        EXPECT_FALSE(box->Empty()) << product;
        EXPECT_EQ(box->Rotation(), rotation) << product;
        EXPECT_TRUE(other->Empty()) << product;
    }
}

TEST_F(AlbumOptionsTest, TheProductMaskQuery) {
    std::vector<int> ids;
    for (TProductMask* mask : GetProductMasks(QStringLiteral("Product=?"), {kProduct})) {
        ids.push_back(mask->ID());
    }
    EXPECT_EQ(ids, (std::vector<int>{49, 50, 51}));
    EXPECT_TRUE(GetProductMasks(QStringLiteral("Product=?"), {kPosterProduct}).empty());
    EXPECT_GE(GetProductMasks(QString()).size(), 2u);
}

TEST_F(AlbumOptionsTest, ThePosterGetsBorderMarksWithItsPaperSize) {
    Album = NewAlbum({{1, 1}});
    Album->SetID(kPosterProduct);
    Album->SetPaperSize(Find<TProductPaperSize>(kPaperSize));
    // 30 x 20 cm: a single mark.
    EXPECT_EQ(Album->Sheets()->Get(0)->Layers()->Count(), 1);
    EXPECT_EQ(Album->Sheets()->Get(0)->Layers()->Get(0)->Flags(), 418u);
}

}  // namespace
}  // namespace brv
