// labels: motors
// test-main: gui
// Motor "v1" on small products: the first template offered for each sheet, every unlocked photo box
// filled from the photo files with the box's orientation first, the first sheet kept for products 2 and
// 44, the cover laid on the cover sheet with its right part moved along with the sheet's extra width, and
// a seeded run summed up sheet by sheet.
#include "layoutmotor/Assistant.Motor.V1.h"

#include "MotorRunFixture.h"
#include "album/Album.Layers.RTFBox.h"
#include "catalog/Products.Covers.h"
#include "platform/richtext/RtfReader.h"
#include "rtl/StringList.h"

#include <QFile>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace brv {
namespace {

using motortest::TMotorRunTest;
using motortest::TSheetSpec;
using motortest::TSheetSummary;
using motortest::kTall;
using motortest::kWide;

class MotorV1Test : public TMotorRunTest {
protected:
    // Motor "v1" with the style "<Motor>v1</Motor>" plus AExtra, its photos and a recorder of OnImage.
    std::unique_ptr<TAssistantv1> NewMotor(int AProductID, const QString& AExtra, Frames::TFrameList& APhotos) {
        auto motor = std::make_unique<TAssistantv1>();
        motor->Read(Style(QStringLiteral("v1"), AExtra));
        motor->SetProduct(Find<TProduct>(AProductID));
        motor->SetFrames(APhotos);
        motor->OnImage = [this](const QString& AFileName, int ACurrent, int ATotal) {
            Images.push_back({QFileInfo(AFileName).fileName(), ACurrent, ATotal});
        };
        return motor;
    }
    static QString Layouts(const QStringList& ANames) { return LayoutElements(ANames); }
    static QString PhotoOf(TLayer* ALayer) { return QFileInfo(ALayer->Name()).fileName(); }

    struct TImage {
        QString File;
        int Current;
        int Total;
        bool operator==(const TImage&) const = default;
    };
    std::vector<TImage> Images;
};

// Sheets: 1 (category 1), 2-3 and 4-5 (category 2), 6 (category 3, no template: its box and a locked box
// stay). Category 1 has one template (a landscape and a portrait box); category 2 has two: B (one page,
// mirrored on the two: 4 boxes) and C (two pages: two landscape boxes and a portrait one). The first
// sheet of category 2 draws one of the two at random, the second gets the other (the least used). With
// the photos L P L P L P L P:
// - sheet 1 takes p0 (landscape box) and p1 (portrait box);
// - with B first: sheet 2 takes p2 p4 (landscape boxes), p3 p5; sheet 3 (C) takes p6 and, finding no
//   landscape photo for its second landscape box, p7: the photos are used up and sheet 4 is not visited;
// - with C first: sheet 2 takes p2 p4 p3; sheet 3 (B) p6, p5 (no landscape left), p7, one box empty.
TEST_F(MotorV1Test, SeededRunGoldenSummary) {
    const QString a = AddLayout(801, QStringLiteral("A"), {1}, {kWide, kTall});
    const QString b = AddLayout(802, QStringLiteral("B"), {2}, {kWide, kTall});
    const QString c = AddLayout(803, QStringLiteral("C"), {2, 2}, {kWide, {110, 10, 160, 40}, {110, 50, 140, 95}});
    AddProduct(901, {{{1}, {}}, {{2, 2}, {}}, {{2, 2}, {}}, {{3}, {{100, 100, 300, 400}}, {{500, 500, 700, 600}}}});
    Frames::TFrameList photos = Photos("LPLPLPLP");
    auto motor = NewMotor(901, QStringLiteral("<Border>30</Border>") + Layouts({a, b, c}), photos);
    const uint32_t seed = 7;
    motor->SetSeed(seed);
    Run(*motor);
    ASSERT_FALSE(motor->FatalException()) << Failure(*motor);

    const bool bFirst = TMotorRandom(seed).Below(2) == 0;
    const std::vector<TSheetSummary> expected =
        bFirst ? std::vector<TSheetSummary>{{2, 2}, {4, 4}, {3, 2}, {2, 0}}
               : std::vector<TSheetSummary>{{2, 2}, {3, 3}, {4, 3}, {2, 0}};
    EXPECT_EQ(Summary(), expected);
    EXPECT_EQ(PhotoOf(Sheet(0).Layers()->Get(0)), QStringLiteral("p0.jpg"));
    EXPECT_EQ(PhotoOf(Sheet(0).Layers()->Get(1)), QStringLiteral("p1.jpg"));
    const QStringList second = bFirst ? QStringList{"p2.jpg", "p4.jpg", "p3.jpg", "p5.jpg"}
                                      : QStringList{"p2.jpg", "p4.jpg", "p3.jpg"};
    for (int i = 0; i < second.size(); ++i) {
        EXPECT_EQ(PhotoOf(Sheet(1).Layers()->Get(i)), second[i]) << i;
    }
    // Every photo placed, counted from 1 against the photos given.
    ASSERT_EQ(Images.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Images[static_cast<size_t>(i)].Current, i + 1);
        EXPECT_EQ(Images[static_cast<size_t>(i)].Total, 8);
    }
    // The style's border on every filled box, in colour 0 as the style has it.
    for (TLayer* layer : *Sheet(0).Layers()) {
        EXPECT_EQ(dynamic_cast<TFrameBox*>(layer)->Border(), 30);
        EXPECT_EQ(layer->AlphaColor(), 0u);
        EXPECT_FALSE(layer->InvalidContent());
    }
    EXPECT_TRUE(motor->Frames().empty());
    EXPECT_EQ(Album().StyleID(), 0);
    EXPECT_EQ(TemporaryProjects().size(), 1);  // the run's project, handed over
}

TEST_F(MotorV1Test, EdgeCases) {
    const QString a = AddLayout(811, QStringLiteral("A"), {1}, {kWide, kTall});
    const QString picture = Photo(QStringLiteral("plantilla.jpg"), 30, 40);
    const struct {
        const char* name;
        int product;
        std::vector<TSheetSpec> sheets;
        const char* photos;
        std::function<void(TAlbum&)> edit;
        std::vector<TSheetSummary> summary;
        std::function<void(MotorV1Test&, TAssistantv1&)> check;
    } cases[] = {
        {"product 44 keeps its first sheet as it is",
         44,
         {{{1}, {{0, 0, 200, 100}}}, {{1}, {}}},
         "LP",
         {},
         {{1, 0}, {2, 2}},
         {}},
        {"product 2 the same", 2, {{{1}, {{0, 0, 200, 100}}}, {{1}, {}}}, "LP", {}, {{1, 0}, {2, 2}}, {}},
        {"a sheet without template keeps its layers; every unlocked box takes a photo, one with a picture "
         "or a placeholder name too",
         921,
         {{{7}, {{0, 0, 400, 300}, {0, 500, 300, 900}}, {{600, 600, 700, 700}}}},
         "PL",
         [picture](TAlbum& AAlbum) {
             auto* shown = dynamic_cast<TFrameBox*>(AAlbum.Sheets()->Get(0)->Layers()->Get(1));
             ASSERT_TRUE(shown->LoadFromFile(picture));
             shown->SetName(QStringLiteral("%FOTO%"));
         },
         {{3, 2}},
         [](MotorV1Test& ATest, TAssistantv1& AMotor) {
             TSheet& sheet = ATest.Sheet(0);
             // The landscape box takes the first landscape photo, the portrait one the portrait photo.
             EXPECT_EQ(PhotoOf(sheet.Layers()->Get(0)), QStringLiteral("p1.jpg"));
             EXPECT_EQ(sheet.Layers()->Get(1)->Name(), QStringLiteral("%FOTO%"));
             EXPECT_TRUE(ShowsPhoto(sheet.Layers()->Get(1)));
             EXPECT_FALSE(ShowsPhoto(sheet.Layers()->Get(2)));  // locked
             EXPECT_TRUE(AMotor.Frames().empty());
         }},
        {"an empty photo list lays out the first sheet and ends",
         922,
         {{{1}, {}}, {{1}, {{0, 0, 200, 100}}}},
         "",
         {},
         {{2, 0}, {1, 0}},
         {}},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Images.clear();
        Storage.reset();
        AddProduct(c.product, c.sheets, 0, 0, 0, 0, c.edit);
        Frames::TFrameList photos = Photos(c.photos);
        auto motor = NewMotor(c.product, Layouts({a}), photos);
        motor->SetSeed(static_cast<uint32_t>(++run));
        Run(*motor);
        ASSERT_FALSE(motor->FatalException()) << Failure(*motor);
        EXPECT_EQ(Summary(), c.summary);
        if (c.check) {
            c.check(*this, *motor);
        }
    }
}

// A photo that the box cannot read is used up and counted all the same; the box stays as it was.
TEST_F(MotorV1Test, UnreadablePhotoIsUsedUp) {
    const QString a = AddLayout(831, QStringLiteral("A"), {1}, {kWide});
    AddProduct(931, {{{1}, {}}, {{1}, {}}});
    const QString broken = Photo(QStringLiteral("rota.jpg"), 40, 30);
    Frames::TFrameList photos;
    photos.Add(std::make_unique<Frames::TFrame>(broken));
    photos.Add(std::make_unique<Frames::TFrame>(Photo(QStringLiteral("buena.jpg"), 40, 30)));
    auto motor = NewMotor(931, Layouts({a}), photos);
    {
        // Damaged after it was chosen.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("no es una foto");
    }
    Run(*motor);
    ASSERT_FALSE(motor->FatalException()) << Failure(*motor);
    EXPECT_EQ(Summary(), (std::vector<TSheetSummary>{{1, 0}, {1, 1}}));
    EXPECT_TRUE(Sheet(0).Layers()->Get(0)->InvalidContent());
    EXPECT_EQ(Images, (std::vector<TImage>{{"rota.jpg", 1, 2}, {"buena.jpg", 2, 2}}));
}

// With a free page count the album ends where the photos ran out: the last page of the sheet the run
// stopped at, at least the product's least, up to a multiple of its step.
TEST_F(MotorV1Test, PageCountSettledWhereThePhotosRanOut) {
    const QString a = AddLayout(841, QStringLiteral("A"), {1}, {kWide, kTall});
    const struct {
        const char* name;
        int product;
        int min, max, mul;
        int lastPage;  // of the third sheet
        int pages;     // settled
    } cases[] = {
        {"raised to the least", 961, 20, 60, 4, 6, 20},
        {"up to the next multiple", 962, 20, 60, 4, 22, 24},
        {"already a multiple", 963, 20, 60, 4, 24, 24},
        {"a fixed count is left", 964, 20, 20, 4, 6, 0},
        {"no step", 965, 20, 60, 0, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Storage.reset();
        const int lastPage = c.lastPage;
        AddProduct(c.product, {{{1}, {}}, {{1}, {}}, {{1, 1}, {}}, {{1}, {}}}, 0, c.min, c.max, c.mul,
                   [lastPage](TAlbum& AAlbum) {
                       TPageList* pages = AAlbum.Sheets()->Get(2)->Pages();
                       pages->Get(0)->SetNumber(lastPage - 1);
                       pages->Get(1)->SetNumber(lastPage);
                   });
        // Two photos for each of the first two sheets and the last one for the third.
        Frames::TFrameList photos = Photos("LPLPL");
        auto motor = NewMotor(c.product, Layouts({a}), photos);
        Run(*motor);
        ASSERT_FALSE(motor->FatalException()) << Failure(*motor);
        EXPECT_EQ(motor->NumberOfPages(), c.pages);
    }
}

// The cover layout on a cover sheet 100 pixels wider than the template: a layer left of the template's
// middle stays, one across the middle moves by half the difference, one right of it by the whole; the
// title goes into "%TITLE%" and the cover photo into the box CoverFrames names. The cover sheet is not
// filled by the sheet loop.
TEST_F(MotorV1Test, CoverLayersFollowTheSheetsWidth) {
    Sql(QStringLiteral("INSERT INTO Covers (ID, Name, Flags) VALUES (951, 'Tapa', 0)"));
    AddCover(852, 2000, 2,
             {{QString(), {100, 100, 300, 300}}, {QStringLiteral("Portada"), {900, 100, 1100, 300}},
              {QString(), {1500, 100, 1700, 300}}},
             {1200, 500, 1800, 700});
    const QString a = AddLayout(851, QStringLiteral("A"), {1}, {kWide, kTall});

    AddProduct(941, {{{2}, {{0, 0, 100, 100}}}, {{1}, {}}}, 0, 0, 0, 0, [](TAlbum& AAlbum) {
        AAlbum.SetCoverID(951);
        TSheet* sheet = AAlbum.Sheets()->Get(0);
        sheet->SetWidth(2100);
        sheet->Pages()->Get(0)->SetBoundRect({0, 0, 2100, 1000});
    });
    Frames::TFrameList photos = Photos("LP");
    auto motor = NewMotor(941, CoverElements(QStringLiteral("Vacaciones")) + Layouts({a}), photos);
    motor->SetProductCover(Find<TProductCover>(951));
    TStringList coverFrames;
    const QString coverPhoto = Photo(QStringLiteral("portada.jpg"), 60, 40);
    coverFrames.Add(QStringLiteral("PORTADA=") + coverPhoto);
    motor->SetCoverFrames(&coverFrames);
    Run(*motor);
    ASSERT_FALSE(motor->FatalException()) << Failure(*motor);

    EXPECT_EQ(Album().CoverID(), 951);
    TSheet& sheet = Sheet(0);
    ASSERT_EQ(sheet.Layers()->Count(), 4);
    EXPECT_EQ(sheet.Layers()->Get(0)->Left(), 100);
    EXPECT_EQ(sheet.Layers()->Get(1)->Left(), 950);
    EXPECT_EQ(sheet.Layers()->Get(2)->Left(), 1600);
    EXPECT_EQ(sheet.Layers()->Get(3)->Left(), 1300);
    EXPECT_TRUE(ShowsPhoto(sheet.Layers()->Get(1)));
    EXPECT_FALSE(sheet.Layers()->Get(1)->InvalidContent());
    EXPECT_FALSE(ShowsPhoto(sheet.Layers()->Get(0)));  // no entry of its own, and the loop leaves the cover
    auto* text = dynamic_cast<TRTFBox*>(sheet.Layers()->Get(3));
    ASSERT_NE(text, nullptr);
    QTextDocument document;
    LoadRichText(text->Data(), document);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Vacaciones"));
    EXPECT_EQ(Summary()[1], (TSheetSummary{2, 2}));
}

// Without a chosen cover the album's cover sheet goes.
TEST_F(MotorV1Test, NoCoverRemovesTheCoverSheet) {
    Sql(QStringLiteral("INSERT INTO Covers (ID, Name, Flags) VALUES (952, 'Tapa', 0)"));
    const QString a = AddLayout(861, QStringLiteral("A"), {1}, {kWide});
    AddProduct(942, {{{2}, {{0, 0, 100, 100}}}, {{1}, {}}}, 0, 0, 0, 0, [](TAlbum& AAlbum) {
        AAlbum.SetCoverID(952);
        AAlbum.SetBackSize(40);
    });
    Frames::TFrameList photos = Photos("L");
    auto motor = NewMotor(942, Layouts({a}), photos);
    Run(*motor);
    ASSERT_FALSE(motor->FatalException()) << Failure(*motor);
    EXPECT_EQ(Album().CoverID(), 0);
    EXPECT_EQ(Album().BackSize(), 0);
    EXPECT_EQ(Summary(), (std::vector<TSheetSummary>{{1, 1}}));
}

}  // namespace
}  // namespace brv
