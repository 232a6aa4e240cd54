// labels: photorules
// The pages and photos of a new project: the number of pages the photos make, the recommended count, the
// ratio and the status that lets the photo page go on or not.
#include "album/Frames.h"
#include "wizard/Assistant.OpenMedia.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace brv {
namespace {

class TPhotoRulesTest : public ::testing::Test {
protected:
    // AWide photos of 40 x 30 and ATall of 30 x 40 pixels.
    Frames::TFrameList& Photos(int AWide, int ATall) {
        FPhotos.Clear();
        for (int i = 0; i < AWide + ATall; ++i) {
            const QString file =
                FDir.filePath(QStringLiteral("foto%1-%2.png").arg(i).arg(i < AWide ? 'h' : 'v'));
            if (!QFile::exists(file)) {
                QImage image(i < AWide ? QSize(40, 30) : QSize(30, 40), QImage::Format_RGB32);
                image.fill(Qt::gray);
                image.save(file);
            }
            FPhotos.Add(std::make_unique<Frames::TFrame>(file));
        }
        return FPhotos;
    }
    // Product pages 20 to 100 in steps of 2; a style of 3.5 photos a page (1 to 10), 20 % tolerance.
    static TOpenMediaRules Book() {
        TOpenMediaRules rules;
        rules.NumberOfPagesMin = 20;
        rules.NumberOfPagesMax = 100;
        rules.NumberOfPagesMul = 2;
        rules.Ratio = 3.5;
        rules.RatioMin = 1;
        rules.RatioMax = 10;
        rules.RatioPer = 0.2;
        return rules;
    }

    QTemporaryDir FDir;
    Frames::TFrameList FPhotos;
};

TEST_F(TPhotoRulesTest, PagesRecommendedCountAndRatioFromThePhotos) {
    TOpenMediaRules rules = Book();
    Frames::TFrameList& photos = Photos(71, 0);
    rules.SaveControls(&photos);
    EXPECT_EQ(rules.NumberOfPages, 20);
    EXPECT_EQ(rules.OptimalNumberOfFrames, 70);
    EXPECT_DOUBLE_EQ(rules.FrameRatio, 3.55);
    const TOpenMediaRules::TInfo info = rules.Info(&photos);
    EXPECT_EQ(info.TextID, 0);
    EXPECT_FALSE(info.Red);
    EXPECT_EQ(rules.NumberOfFramesMin, 20);
    EXPECT_EQ(rules.NumberOfFramesMax, 200);

    // 80 photos: 22.86 pages, 23 rounded, one above the step, so up to 24.
    TOpenMediaRules more = Book();
    more.SaveControls(&Photos(80, 0));
    EXPECT_EQ(more.NumberOfPages, 24);
}

TEST_F(TPhotoRulesTest, StatusTable) {
    struct TCase {
        const char* Name;
        int Wide, Tall;
        int Fixed, FixedH, FixedV;
        int Pages;  // chosen; 0 computed
        int Status, TextID, P, Q;
    };
    const TCase cases[] = {
        {"too few at the smallest count", 15, 0, 0, 0, 0, 0, 1, 6770, 5, 0},
        {"too few for a chosen count", 25, 0, 0, 0, 0, 30, 2, 6540, 5, 0},
        {"in range", 71, 0, 0, 0, 0, 30, 0, 0, 0, 0},
        {"fixed count, one short", 11, 0, 12, 0, 0, 0, 9, 6543, 12, 1},
        {"fixed count, one over", 13, 0, 12, 0, 0, 0, 10, 6542, 12, 1},
        {"fixed count met", 12, 0, 12, 0, 0, 0, 0, 0, 0, 0},
        {"too few horizontal", 7, 5, 12, 8, 4, 0, 5, 9098, 8, 1},
        {"too few vertical", 8, 3, 12, 8, 4, 0, 7, 9100, 4, 1},
        {"orientation met", 8, 4, 12, 8, 4, 0, 0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenMediaRules rules = Book();
        rules.StyleNumberOfFrames = c.Fixed;
        rules.StyleNumberOfFramesH = c.FixedH;
        rules.StyleNumberOfFramesV = c.FixedV;
        rules.NumberOfPages = c.Pages;
        const TOpenMediaRules::TStatus status = rules.FrameStatus(&Photos(c.Wide, c.Tall));
        EXPECT_EQ(status.Status, c.Status);
        EXPECT_EQ(status.TextID, c.TextID);
        if (c.Status != 0) {
            EXPECT_EQ(status.P, c.P);
            if (c.Q != 0) {
                EXPECT_EQ(status.Q, c.Q);
            }
        }
    }
}

TEST_F(TPhotoRulesTest, RatioOutsideTheToleranceTurnsRedButPasses) {
    TOpenMediaRules rules = Book();
    rules.NumberOfPages = 30;
    Frames::TFrameList& photos = Photos(71, 0);
    const TOpenMediaRules::TInfo info = rules.Info(&photos);
    EXPECT_EQ(rules.NumberOfPages, 30);
    EXPECT_NEAR(rules.FrameRatio, 2.37, 0.005);
    EXPECT_EQ(info.TextID, 6555);
    EXPECT_TRUE(info.Red);
    EXPECT_EQ(rules.FrameStatus(&photos).Status, 0);

    // Without tolerance only the exact ratio is white.
    TOpenMediaRules exact = Book();
    exact.RatioPer = 0;
    EXPECT_TRUE(exact.Info(&Photos(71, 0)).Red);
}

TEST_F(TPhotoRulesTest, TurnedPhotosCountTheOtherWayAndDegenerateStylesDoNotDivideByZero) {
    Frames::TFrameList& photos = Photos(2, 1);
    photos.Get(0)->SetRotation(90);
    TOpenMediaRules rules = Book();
    rules.Count(photos);
    EXPECT_EQ(rules.NumberOfFramesH, 1);
    EXPECT_EQ(rules.NumberOfFramesV, 2);

    // A ratio of 0 proposes the smallest count; a style whose fixed pages take every page has no ratio.
    TOpenMediaRules zero = Book();
    zero.Ratio = 0;
    zero.SaveControls(&Photos(10, 0));
    EXPECT_EQ(zero.NumberOfPages, 20);
    TOpenMediaRules fixedPages = Book();
    fixedPages.FixNumberOfPages = 20;
    fixedPages.FixNumberOfFrames = 4;
    fixedPages.NumberOfPages = 20;
    fixedPages.SaveControls(&Photos(10, 0));
    EXPECT_EQ(fixedPages.FrameRatio, 0);
    EXPECT_EQ(fixedPages.OptimalNumberOfFrames, 4);
}

// A book holds no more photos than its pages' boxes: 100 pages of templates of at most 6 photos a page have
// 600 places, whatever the ratio of 10 a page would allow; the surplus is told in the wizard's words, at Next
// and, by the count alone, as soon as the photos are chosen.
TEST_F(TPhotoRulesTest, PlacesOfTheTemplatesBoundTheCount) {
    struct TCase {
        const char* Name;
        int PlacesPerPage, Photos;
        int Status, TextID, Q;  // at Next
        int CountStatus, CountQ;  // when chosen
    };
    const TCase cases[] = {
        {"1000 photos, 600 places", 6, 1000, 3, 6771, 400, 3, 400},
        {"600 photos fill the places", 6, 600, 0, 0, 0, 0, 0},
        {"5000 photos", 6, 5000, 3, 6771, 4400, 3, 4400},
        {"the ratio bounds where the templates do not say", 0, 1000, 0, 0, 0, 0, 0},
        {"the ratio's surplus", 0, 1001, 3, 6771, 1, 3, 1},
        {"templates roomier than the ratio", 12, 1001, 3, 6771, 1, 3, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenMediaRules rules = Book();
        rules.PlacesPerPage = c.PlacesPerPage;
        const TOpenMediaRules::TStatus chosen = rules.CountStatus(c.Photos);
        EXPECT_EQ(chosen.Status, c.CountStatus);
        EXPECT_EQ(chosen.P, c.CountQ);
        rules.NumberOfFrames = c.Photos;
        const TOpenMediaRules::TStatus status = rules.FrameStatus(nullptr);
        EXPECT_EQ(rules.NumberOfPages, 100);
        EXPECT_EQ(status.Status, c.Status);
        EXPECT_EQ(status.TextID, c.TextID);
        EXPECT_EQ(status.P, c.Q);
    }
}

// Once a page count is settled, by the customer or by the style, the picker's range, the count told up front,
// the status at Next and the ratio all follow that count, and the count is one the product has.
TEST_F(TPhotoRulesTest, EveryCountFollowsTheSettledPageCount) {
    struct TCase {
        const char* Name;
        TOpenMediaRules Rules;
        int Photos;
        int Pages, PickerMin, PickerMax;
        int Status, TextID, P;     // at Next
        int Surplus;               // one photo too many for the count, told up front
        int SurplusStatus, SurplusTextID;
        double Ratio;
        int InfoTextID;
    };
    // 30 pages chosen of 20 to 100: 30 to 300 photos (1 to 10 a page); 25 are 5 too few.
    TOpenMediaRules chosen = Book();
    chosen.ChoosePages(30);
    // A style that fixes 20 pages (2 of them and 2 photos outside the ratio, 1 to 4 photos a page, 3.5 aimed
    // at without tolerance) on a product of 24 to 120 pages in steps of 4: the album has 24 pages, 22 free, so
    // 24 to 90 photos; 40 photos make a ratio of 38 / 22, below 3.5, at the smallest count.
    TOpenMediaRules style;
    style.NumberOfPagesMin = 24;
    style.NumberOfPagesMax = 120;
    style.NumberOfPagesMul = 4;
    style.Ratio = 3.5;
    style.RatioMin = 1;
    style.RatioMax = 4;
    style.StyleNumberOfPages = 20;
    style.FixNumberOfPages = 2;
    style.FixNumberOfFrames = 2;
    style.NumberOfPages = 20;  // as the host hands it in
    const TCase cases[] = {
        {"chosen count", chosen, 25, 30, 30, 300, 2, 6540, 5, 301, 4, 6541, 25.0 / 30, 0},
        {"the style's count below the product's", style, 40, 24, 24, 90, 0, 0, 0, 91, 3, 6771, 38.0 / 22, 6772},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpenMediaRules rules = c.Rules;
        EXPECT_EQ(rules.PickerMin(), c.PickerMin);
        EXPECT_EQ(rules.PickerMax(), c.PickerMax);
        const TOpenMediaRules::TStatus surplus = rules.CountStatus(c.Surplus);
        EXPECT_EQ(surplus.Status, c.SurplusStatus);
        EXPECT_EQ(surplus.TextID, c.SurplusTextID);
        EXPECT_EQ(surplus.P, 1);
        EXPECT_EQ(rules.CountStatus(c.Surplus - 1).Status, 0);

        Frames::TFrameList& photos = Photos(c.Photos, 0);
        const TOpenMediaRules::TStatus status = rules.FrameStatus(&photos);
        EXPECT_EQ(rules.NumberOfPages, c.Pages);
        const std::vector<int> choices = rules.PageChoices();
        EXPECT_NE(std::find(choices.begin(), choices.end(), c.Pages), choices.end());
        EXPECT_EQ(rules.NumberOfFramesMin, c.PickerMin);
        EXPECT_EQ(rules.NumberOfFramesMax, c.PickerMax);
        EXPECT_EQ(status.Status, c.Status);
        EXPECT_EQ(status.TextID, c.TextID);
        EXPECT_EQ(status.P, c.P);
        EXPECT_NEAR(rules.FrameRatio, c.Ratio, 1e-9);
        if (c.Status == 0) {
            EXPECT_EQ(rules.Info(&photos).TextID, c.InfoTextID);
        }
    }
}

TEST(PhotoRules, PageChoices) {
    TOpenMediaRules rules;
    rules.NumberOfPagesMin = 20;
    rules.NumberOfPagesMax = 26;
    rules.NumberOfPagesMul = 2;
    EXPECT_EQ(rules.PageChoices(), (std::vector<int>{20, 22, 24, 26}));
    rules.NumberOfPagesMul = 0;
    EXPECT_EQ(rules.PageChoices(), (std::vector<int>{20}));
}

}  // namespace
}  // namespace brv
