// labels: motors
// test-main: gui
// Motor "OneOne": its rules for a template (photo count against the planned totals, orientations of the
// next photos), which boxes take photos, and whole runs: a lone template taken untested, page boxes
// fitted to the margins when no box is left to fill, the end where the photos run out, the style's pages,
// prints at the paper size, and a seeded run summed up sheet by sheet.
#include "layoutmotor/Assistant.Motor.OneOne.h"

#include "MotorRunFixture.h"
#include "album/Album.Layers.RTFBox.h"
#include "catalog/Products.Covers.h"
#include "catalog/Products.PaperSizes.h"
#include "platform/richtext/RtfReader.h"
#include "rtl/StringList.h"
#include "rtl/Math.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace brv {
namespace {

using motortest::TMotorRunTest;
using motortest::TSheetSpec;
using motortest::TSheetSummary;
using motortest::kTall;
using motortest::kWide;

// A motor that is never started: the rules are asked directly, about a sheet of its own.
class TRuleMotor : public TAssistantOneOne {
public:
    using TAssistantOneOne::CheckValidLayout;
    using TAssistantOneOne::CheckValidLayoutExR2;
    using TAssistantOneOne::CheckValidLayoutExR3;
    using TAssistantOneOne::ExpectedFrames;
    using TAssistantOneOne::IsFillableFrameBox;

    ~TRuleMotor() override {
        delete FStorage;
        FStorage = nullptr;
    }

    // A sheet of one 1000 x 1000 page per category, in a project of its own.
    TSheet* NewSheet(const QString& AFileName, const std::vector<int>& ACategories) {
        delete FStorage;
        FStorage = new TCustomAlbumStorage(AFileName);
        int number = 1;
        FSheet = motortest::AddSheet(*FStorage, ACategories, 1000, number);
        FLayers = FSheet->Layers();
        return FSheet;
    }
    void Plan(int AFrames, int APages, double ARatioMin, double ARatioMax) {
        FFixedNumberOfFrames = AFrames;
        FFixedNumberOfPages = APages;
        FRatioMin = ARatioMin;
        FRatioMax = ARatioMax;
    }
    void SetCurrent(int APages, int AFrames) { FCurrent = {APages, AFrames}; }
    TCustomAlbumStorage* Store() { return FStorage; }

protected:
    void Execute() override {}
};

class MotorOneOneTest : public TMotorRunTest {
protected:
    std::unique_ptr<TAssistantOneOne> NewMotor(int AProductID, const QString& AExtra, Frames::TFrameList& APhotos) {
        auto motor = std::make_unique<TAssistantOneOne>();
        motor->Read(Style(QStringLiteral("OneOne"), AExtra));
        motor->SetProduct(Find<TProduct>(AProductID));
        motor->SetFrames(APhotos);
        motor->OnImage = [this](const QString&, int ACurrent, int ATotal) { Images.push_back({ACurrent, ATotal}); };
        motor->OnSheet = [this](TCustomAssistant* ASender, TSheet* ASheet) {
            // The handler may take the store's lock: the motor does not hold it meanwhile.
            ASender->Storage()->Enter();
            Reported.push_back(ASender->Album()->Sheets()->IndexOf(ASheet));
            ASender->Storage()->Leave();
        };
        return motor;
    }
    static QString Layouts(const QStringList& ANames) { return LayoutElements(ANames); }
    void SetUpRules(const char* APhotos, const std::vector<int>& ASheet) {
        Rules = std::make_unique<TRuleMotor>();
        Rules->Category().SetCommaText(QStringLiteral("1,2"));
        Rules->NewSheet(Dir.filePath(QStringLiteral("reglas%1.Qrv").arg(++Projects)), ASheet);
        RulePhotos = Photos(APhotos);
        Rules->SetFrames(RulePhotos);
    }

    std::vector<std::pair<int, int>> Images;
    std::vector<int> Reported;
    std::unique_ptr<TRuleMotor> Rules;
    Frames::TFrameList RulePhotos;
    int Projects = 0;
};

TEST_F(MotorOneOneTest, ExpectedFramesRoundsHalvesAwayFromZero) {
    SetUpRules("", {1});
    Rules->Plan(7, 2, 1, 10);
    EXPECT_EQ(Rules->ExpectedFrames(1), 4);   // 3.5
    EXPECT_EQ(Rules->ExpectedFrames(3), 11);  // 10.5
    EXPECT_EQ(Rules->ExpectedFrames(0), 0);
    Rules->Plan(7, 0, 1, 10);
    EXPECT_EQ(Rules->ExpectedFrames(5), -1);  // no planned pages
}

// The count of photo boxes against the planned totals. Category "1" and "2"; the planned 20 photos on 10
// pages expect 2 photos a page unless a case plans otherwise.
TEST_F(MotorOneOneTest, PhotoCountRule) {
    const struct {
        const char* name;
        std::vector<int> sheet;
        int frames, pages;       // planned
        double ratioMin, ratioMax;
        int currentPages, currentFrames;
        int value, page;
        bool result;
    } cases[] = {
        {"no boxes", {1}, 20, 10, 1, 4, 0, 0, 0, 1, false},
        {"an unlisted combination holds at once", {1, 2}, 20, 10, 1, 4, 4, 0, 9, 2, true},
        {"an unlisted category", {5}, 20, 10, 1, 4, 4, 0, 9, 1, true},
        {"the last planned page takes exactly the photos left", {1}, 20, 10, 1, 4, 9, 18, 2, 1, true},
        {"the last planned page with a photo too many", {1}, 20, 10, 1, 4, 9, 18, 3, 1, false},
        {"on plan", {1}, 20, 10, 1, 4, 4, 8, 1, 1, true},
        {"no more than expected a page earlier", {1}, 20, 10, 1, 4, 4, 7, 1, 1, false},
        {"below the expected of the next page", {1}, 20, 10, 1, 4, 4, 8, 3, 1, true},
        {"reaching the expected of the next page", {1}, 20, 10, 1, 4, 4, 8, 4, 1, false},
        {"too far behind the next page", {1}, 60, 10, 1, 4, 4, 24, 1, 1, false},
        {"no planned pages: up to the least per page", {1}, 20, 0, 1, 4, 0, 0, 1, 1, true},
        {"no planned pages: above the least per page", {1}, 20, 0, 1, 4, 0, 0, 2, 1, false},
    };
    SetUpRules("", {1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rules->NewSheet(Dir.filePath(QStringLiteral("r%1.Qrv").arg(++Projects)), c.sheet);
        Rules->Plan(c.frames, c.pages, c.ratioMin, c.ratioMax);
        Rules->SetCurrent(c.currentPages, c.currentFrames);
        EXPECT_EQ(Rules->CheckValidLayoutExR2(c.value, c.page), c.result);
    }
}

// The orientations of a template's boxes against the next photos: an unlisted sheet looks at as many
// photos as it has boxes, a listed one at up to 11 more.
TEST_F(MotorOneOneTest, OrientationRule) {
    const struct {
        const char* name;
        std::vector<int> sheet;
        std::vector<int> layout;
        std::vector<TRect> boxes;
        const char* photos;
        bool result;
    } cases[] = {
        {"more boxes than photos", {5}, {5}, {kWide, kTall, kWide}, "LP", false},
        {"unlisted, the next two match", {5}, {5}, {kWide, kTall}, "PL", true},
        {"unlisted, only the next two count", {5}, {5}, {kWide, kTall}, "LLP", false},
        {"listed, looks further", {1}, {1}, {kWide, kTall}, "LLP", true},
        {"listed, the 13th photo is still seen", {1}, {1}, {kWide, kTall}, "LLLLLLLLLLLLP", true},
        {"listed, the 14th is not", {1}, {1}, {kWide, kTall}, "LLLLLLLLLLLLLP", false},
        {"a one-page template on two pages needs twice", {5, 5}, {5}, {kWide}, "LP", false},
        {"a one-page template on two pages, both landscape", {5, 5}, {5}, {kWide}, "LL", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpRules(c.photos, c.sheet);
        auto layout = PageLayout(c.layout, c.boxes);
        EXPECT_EQ(Rules->CheckValidLayoutExR3(*layout, static_cast<int>(c.sheet.size())), c.result);
    }
}

TEST_F(MotorOneOneTest, TemplateRules) {
    // A two-page template never suits a one-page sheet.
    SetUpRules("LPLP", {5});
    EXPECT_FALSE(Rules->CheckValidLayout(*PageLayout({5, 5}, {kWide, kTall})));
    EXPECT_TRUE(Rules->CheckValidLayout(*PageLayout({5}, {kWide, kTall})));
    // Every photo box counts, locked and background ones too: three boxes need three photos.
    SetUpRules("LP", {5});
    auto layout = PageLayout({5}, {kWide, kTall, kWide});
    layout->Layers().Get(1)->SetFlags(lfLocked);
    layout->Layers().Get(2)->SetFlags(lfBackground);
    EXPECT_FALSE(Rules->CheckValidLayout(*layout));
    // A one-page template on a two-page sheet counts its boxes twice.
    SetUpRules("LPL", {5, 5});
    EXPECT_FALSE(Rules->CheckValidLayout(*PageLayout({5}, {kWide, kTall})));
    SetUpRules("LPLP", {5, 5});
    EXPECT_TRUE(Rules->CheckValidLayout(*PageLayout({5}, {kWide, kTall})));
}

TEST_F(MotorOneOneTest, FillableBoxes) {
    Sql(QStringLiteral("INSERT INTO FileResources (ID, Name, FileSize, ContentFileCommit) VALUES "
                       "(771, 'Marcos\\pendiente.png', 1, 5)"));
    AddFile(772, QStringLiteral("Marcos\\listo.png"));
    const QString picture = Photo(QStringLiteral("foto.jpg"), 40, 30);
    SetUpRules("", {1});
    const struct {
        const char* name;
        std::function<TLayer*(TCustomAlbumStorage*)> make;
        bool fillable;
    } cases[] = {
        {"an empty box", [](TCustomAlbumStorage* S) { return TAlbumObject::Create<TFrameBox>(S); }, true},
        {"a locked box",
         [](TCustomAlbumStorage* S) {
             auto* box = TAlbumObject::Create<TFrameBox>(S);
             box->SetLocked(true);
             return box;
         },
         false},
        {"a box with its photo",
         [&](TCustomAlbumStorage* S) {
             auto* box = TAlbumObject::Create<TFrameBox>(S);
             box->LoadFromFile(picture);
             return box;
         },
         false},
        {"a box with a photo marked invalid",
         [&](TCustomAlbumStorage* S) {
             auto* box = TAlbumObject::Create<TFrameBox>(S);
             box->LoadFromFile(picture);
             box->SetInvalidContent(true);
             return box;
         },
         true},
        {"a background box",
         [](TCustomAlbumStorage* S) {
             auto* box = TAlbumObject::Create<TFrameBox>(S);
             box->SetBackground(true);
             return box;
         },
         true},
        {"a placeholder name",
         [](TCustomAlbumStorage* S) {
             auto* box = TAlbumObject::Create<TFrameBox>(S);
             box->SetName(QStringLiteral("%FOTO%"));
             return box;
         },
         true},
        {"named after a file still to install",
         [](TCustomAlbumStorage* S) {
             auto* box = TAlbumObject::Create<TFrameBox>(S);
             box->SetName(QStringLiteral("Marcos\\pendiente.png"));
             return box;
         },
         false},
        {"named after an installed file",
         [](TCustomAlbumStorage* S) {
             auto* box = TAlbumObject::Create<TFrameBox>(S);
             box->SetName(QStringLiteral("Marcos\\listo.png"));
             return box;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLayer* layer = c.make(Rules->Store());
        EXPECT_EQ(Rules->IsFillableFrameBox(layer), c.fillable);
        TAlbumObject::Free(layer);
    }
}

// Sheets 1 (one page), 2-3, 4-5 (two pages) and 6 (one page, with an unlocked and a locked box), all of
// category 1, which is listed; no pages are planned, so a listed sheet takes a template of at most
// RatioMin (2) boxes a page. Templates: A (one page: a landscape and a portrait box), B (one page, three
// boxes), C (two pages: two landscape, two portrait boxes). With the photos L P L P L P L P L P L:
// - sheet 1 can only take A (B has too many boxes, C too many pages): 2 photos;
// - sheets 2-3 and 4-5 take A mirrored or C, 4 boxes either way (2 landscape, 2 portrait): 4 photos each;
// - sheet 6 has one photo left, too few for any template: its unlocked box goes, the locked one stays,
//   and its page gets a box of its own for the last photo.
TEST_F(MotorOneOneTest, SeededRunGoldenSummary) {
    const QString a = AddLayout(701, QStringLiteral("A"), {1}, {kWide, kTall});
    const QString b = AddLayout(702, QStringLiteral("B"), {1}, {kWide, kTall, {70, 10, 95, 60}});
    const QString c = AddLayout(703, QStringLiteral("C"), {1, 1},
                                {kWide, kTall, {110, 10, 160, 40}, {110, 50, 140, 95}});
    AddProduct(801, {{{1}, {}}, {{1, 1}, {}}, {{1, 1}, {}}, {{1}, {{100, 100, 300, 200}}, {{600, 600, 700, 900}}}});
    Frames::TFrameList photos = Photos("LPLPLPLPLPL");
    auto motor = NewMotor(801, QStringLiteral("<Category>1</Category><RatioMin>2</RatioMin><RatioMax>4</RatioMax>") +
                                   Layouts({a, b, c}),
                          photos);
    motor->SetSeed(11);
    Run(*motor);
    ASSERT_FALSE(motor->FatalException()) << Failure(*motor);
    EXPECT_EQ(Summary(), (std::vector<TSheetSummary>{{2, 2}, {4, 4}, {4, 4}, {2, 1}}));
    EXPECT_TRUE(Sheet(3).Layers()->Get(0)->Locked());
    EXPECT_EQ(Reported, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(Images.size(), 11u);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(Images[static_cast<size_t>(i)], std::make_pair(i + 1, 11));
    }
    // Every box of its photo's orientation: each box met a photo of its own kind.
    for (int s = 0; s < 3; ++s) {
        for (TLayer* layer : *Sheet(s).Layers()) {
            auto* box = dynamic_cast<TFrameBox*>(layer);
            const bool wideBox = box->Width() >= box->Height();
            EXPECT_EQ(QFileInfo(box->Name()).baseName().mid(1).toInt() % 2 == 0, wideBox) << box->Name().toStdString();
        }
    }
    EXPECT_TRUE(motor->Frames().empty());
}

TEST_F(MotorOneOneTest, RunEdgeCases) {
    const QString three = AddLayout(711, QStringLiteral("Tres"), {1}, {kWide, kWide, kWide});
    const QString one = AddLayout(712, QStringLiteral("Uno"), {2}, {kWide});
    const struct {
        const char* name;
        int product;
        std::vector<TSheetSpec> sheets;
        QString style;
        const char* photos;
        std::function<void(TAlbum&)> edit;
        std::vector<TSheetSummary> summary;
        std::vector<int> reported;
        std::function<void(MotorOneOneTest&)> check;
    } cases[] = {
        {"a lone template is taken though the rules would turn it down",
         811,
         {{{1}, {}}},
         QStringLiteral("<Category>1</Category>") + Layouts({three}),
         "LLL",
         {},
         {{3, 3}},
         {0},
         {}},
        {"photos used up inside a sheet: its other boxes stay empty and no later sheet is visited",
         812,
         {{{1}, {}}, {{1}, {{0, 0, 300, 200}}}},
         Layouts({three}),
         "LL",
         {},
         {{3, 2}, {1, 0}},
         {0},
         {}},
        {"pages 3 and 5: a one-page sheet of another number is left, a two-page sheet is filled",
         813,
         {{{2}, {}}, {{2, 2}, {}}, {{2}, {}}, {{2}, {}}},
         QStringLiteral("<Pages>3,5</Pages>") + Layouts({one}),
         "LLL",
         {},
         {{0, 0}, {2, 2}, {0, 0}, {1, 1}},
         {1, 3},
         {}},
        {"no template and no box: a box per page while photos are left, fitted to the margins",
         814,
         {{{4, 4, 4}, {{100, 100, 400, 300}}, {{500, 500, 600, 600}}}},
         Layouts({one}),
         "LL",
         [](TAlbum& AAlbum) {
             for (TPage* page : *AAlbum.Sheets()->Get(0)->Pages()) {
                 page->SetMargins({50, 60, 70, 80});
             }
         },
         {{3, 2}},
         {0},
         [](MotorOneOneTest& ATest) {
             TSheet& sheet = ATest.Sheet(0);
             EXPECT_TRUE(sheet.Layers()->Get(0)->Locked());
             // Area 880 x 860 inside the margins; a 4:3 photo takes 880 x 660 of it, centred.
             EXPECT_EQ(sheet.Layers()->Get(1)->BoundRect(), (TRect{50, 160, 930, 820}));
             EXPECT_EQ(sheet.Layers()->Get(2)->BoundRect(), (TRect{1050, 160, 1930, 820}));
         }},
        {"a sheet whose background runs to the bleed takes the style's colour",
         815,
         {{{1}, {}, {}, sfBleedBackground}},
         QStringLiteral("<Color>#FF336699</Color>") + Layouts({three}),
         "LLL",
         {},
         {{3, 3}},
         {0},
         [](MotorOneOneTest& ATest) { EXPECT_EQ(ATest.Sheet(0).AlphaColor(), 0xFF336699u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Images.clear();
        Reported.clear();
        Storage.reset();
        AddProduct(c.product, c.sheets, 0, 0, 0, 0, c.edit);
        Frames::TFrameList photos = Photos(c.photos);
        auto motor = NewMotor(c.product, c.style, photos);
        Run(*motor);
        ASSERT_FALSE(motor->FatalException()) << Failure(*motor);
        EXPECT_EQ(Summary(), c.summary);
        EXPECT_EQ(Reported, c.reported);
        if (c.check) {
            c.check(*this);
        }
    }
}

// Prints: the sheet takes the paper size and turns to the photo; one box covers it. A paper of a length
// that follows the photo makes the sheet as long as the photo's print and fits the box to the photo.
TEST_F(MotorOneOneTest, PrintsTakeThePaperSizeAndThePhotosOrientation) {
    Sql(QStringLiteral("INSERT INTO PaperSizes (ID, Name, HORZSIZE, VERTSIZE, Width, Height, PixelsPerInch, "
                       "ImageFillFlag, PrintAspectRatioPAR) VALUES "
                       "(861, 'Apaisada', 150, 100, 1500, 1000, 254, 0, 0), (862, 'Variable', 150, 100, 1500, 1000, 254, 2, 0)"));
    AddProduct(821, {{{1}, {}}}, 0x40);
    {
        Frames::TFrameList photos = Photos("P");
        auto motor = NewMotor(821, QString(), photos);
        motor->SetProductPaperSize(Find<TProductPaperSize>(861));
        Run(*motor);
        ASSERT_FALSE(motor->FatalException()) << Failure(*motor);
        TSheet& sheet = Sheet(0);
        EXPECT_TRUE(sheet.Portrait());
        EXPECT_EQ(sheet.Rotation(), 90);
        ASSERT_EQ(sheet.Layers()->Count(), 1);
        TLayer* box = sheet.Layers()->Get(0);
        EXPECT_TRUE(ShowsPhoto(box));
        EXPECT_TRUE(box->Background());
        EXPECT_EQ(box->BoundRect(), sheet.BleedBox());
        EXPECT_EQ(Images, (std::vector<std::pair<int, int>>{{1, 1}}));
    }
    Storage.reset();
    Images.clear();
    {
        Frames::TFrameList photos = Photos("L");
        auto motor = NewMotor(821, QString(), photos);
        TProductPaperSize* paper = Find<TProductPaperSize>(862);
        motor->SetProductPaperSize(paper);
        Run(*motor);
        ASSERT_FALSE(motor->FatalException()) << Failure(*motor);
        TSheet& sheet = Sheet(0);
        EXPECT_EQ(sheet.Width(), MulDiv(10 * paper->GetPrintLength(40, 30), 254, 254));
        EXPECT_EQ(sheet.Height(), 1000);
        const TRect box = sheet.Layers()->Get(0)->BoundRect();
        const TRect bleed = sheet.BleedBox();
        EXPECT_GE(box.Left, bleed.Left);
        EXPECT_LE(box.Right, bleed.Right);
        // Fitted to the photo's proportions; a box within 5 percent of its rectangle takes it whole.
        EXPECT_NEAR(static_cast<double>(box.Width()) / box.Height() / (4.0 / 3.0), 1.0, 0.051);
    }
}

// The cover is made last from the chosen cover and the style's cover layout: the template's size, pages
// (numbered -2, or -1 for category 2) and layers, the title and the cover photo; the sheet loop never
// reaches it.
TEST_F(MotorOneOneTest, CoverIsBuiltLastFromItsLayout) {
    Sql(QStringLiteral("INSERT INTO Covers (ID, Name, Width, Height, NumberOfPages, Flags) VALUES "
                       "(954, 'Tapa', 1000, 1000, 1, 0)"));
    AddCover(722, 1000, 1, {{QStringLiteral("Portada"), {200, 200, 800, 600}}}, {200, 700, 800, 900});
    const QString a = AddLayout(721, QStringLiteral("A"), {1}, {kWide, kTall});
    AddProduct(831, {{{1}, {}}});
    Frames::TFrameList photos = Photos("LP");
    auto motor = NewMotor(831, CoverElements(QStringLiteral("Verano")) + Layouts({a}), photos);
    motor->SetProductCover(Find<TProductCover>(954));
    TStringList coverFrames;
    coverFrames.Add(QStringLiteral("portada=") + Photo(QStringLiteral("portada.jpg"), 60, 40));
    motor->SetCoverFrames(&coverFrames);
    Run(*motor);
    ASSERT_FALSE(motor->FatalException()) << Failure(*motor);

    EXPECT_EQ(Album().CoverID(), 954);
    ASSERT_EQ(Album().Sheets()->Count(), 2);
    TSheet& sheet = Sheet(0);
    EXPECT_EQ(sheet.Flags() & sfBleedBackground, sfBleedBackground);
    ASSERT_EQ(sheet.Pages()->Count(), 1);
    EXPECT_EQ(sheet.Pages()->Get(0)->Number(), -2);
    EXPECT_EQ(sheet.Pages()->Get(0)->Margins(), (TRect{100, 100, 100, 100}));  // 10 mm at 254 ppi
    ASSERT_EQ(sheet.Layers()->Count(), 2);
    EXPECT_TRUE(ShowsPhoto(sheet.Layers()->Get(0)));
    auto* text = dynamic_cast<TRTFBox*>(sheet.Layers()->Get(1));
    ASSERT_NE(text, nullptr);
    QTextDocument document;
    LoadRichText(text->Data(), document);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Verano"));
    EXPECT_EQ(Summary()[1], (TSheetSummary{2, 2}));
    EXPECT_EQ(Reported, std::vector<int>{0});  // the only sheet of the loop, before the cover came
}

// A prints run without photos ends with a message for the user, and its temporary project goes.
TEST_F(MotorOneOneTest, PrintsWithoutPhotosEndWithAMessage) {
    Sql(QStringLiteral("INSERT INTO PaperSizes (ID, Name, Width, Height, PixelsPerInch, ImageFillFlag) VALUES "
                       "(863, 'Copia', 1500, 1000, 254, 0)"));
    AddProduct(822, {{{1}, {}}}, 0x40);
    Frames::TFrameList photos;
    auto motor = NewMotor(822, QString(), photos);
    motor->SetProductPaperSize(Find<TProductPaperSize>(863));
    Run(*motor);
    ASSERT_TRUE(motor->FatalException());
    EXPECT_EQ(motor->FatalExceptionMessage(), QStringLiteral("No hay fotos para hacer las copias."));
    EXPECT_EQ(motor->Storage(), nullptr);
    EXPECT_TRUE(TemporaryProjects().isEmpty());
}

}  // namespace
}  // namespace brv
