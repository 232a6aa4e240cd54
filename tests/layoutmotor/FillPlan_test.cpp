// labels: motors
// The look ahead of motor v2 on the shape of the demo photo book: a first page that takes one photo, nine
// spreads of inner pages (counted, at one to four photos a page) and a last page that takes one. The spreads'
// templates take 2, 2, 2, 4, 6 and 8 photos (one-page templates mirrored), 1 (a panorama: too few for two
// pages), 5 and 6. The whole book must place the photos exactly: the last spread brings the counted photos
// to all but the two of the first and last page.
#include "layoutmotor/Assistant.Motor.V2.Plan.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

// A book of a first page, ASpreads spreads whose templates take ASpreadOffers photos and a last page, for
// APhotos photos; ASheetsStay as the plan takes it.
TFillPlan Book(const std::vector<int>& ASpreadOffers, int ASpreads, int APhotos, bool ASheetsStay = false) {
    TSheetOutlook first;
    first.Pages = 1;
    first.Lone = true;
    first.Offers = {{1, 1, true}};
    TSheetOutlook spread;
    spread.Listed = true;
    spread.Pages = 2;
    spread.CountedPages = 2;
    for (const int boxes : ASpreadOffers) {
        spread.Offers.push_back({boxes, boxes, true});
    }
    TSheetOutlook last = first;
    last.LastSheet = true;
    std::vector<TSheetOutlook> sheets{first};
    sheets.insert(sheets.end(), static_cast<size_t>(ASpreads), spread);
    sheets.push_back(last);
    return TFillPlan(TV2Ratio{1, 4, APhotos - 2, 2 * ASpreads}, sheets, ASheetsStay);
}

TFillPlan DemoBook(int APhotos) {
    return Book({2, 2, 2, 4, 6, 8, 2, 2, 1, 5, 6}, 9, APhotos);
}

TEST(FillPlan, TellsWhetherTheBookCanTakeEveryPhoto) {
    const struct {
        int Photos;
        bool Placeable;
    } cases[] = {
        {20, true},   // two photos on every spread
        {60, true},   // e.g. 8 + 4 + 5 + 6 + 6 + 8 + 5 + 8 + 8 on the spreads
        {74, true},   // eight on every spread
        {73, false},  // the spreads would need 71: eight spreads of 8 and one of 7, which no template takes
        {75, false},  // more than the 74 the book holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Photos);
        EXPECT_EQ(DemoBook(c.Photos).Placeable(0, c.Photos, 0), c.Placeable);
    }
}

// With 60 photos the spreads must count 58. Before the last spread the count must leave it 2, 4, 5, 6 or 8:
// 51 counted would leave 7, so the eighth spread may not bring the count from 43 to 51; from 44 to 52 it
// leaves 6 for the last spread and the last page's photo.
TEST(FillPlan, RefusesAChoiceThatStrandsPhotos) {
    TFillPlan plan = DemoBook(60);
    EXPECT_FALSE(plan.Placeable(9, 8, 51));
    EXPECT_TRUE(plan.Placeable(9, 9, 50));
    EXPECT_FALSE(plan.PlaceableAfter(8, 8, 16, 43));
    EXPECT_TRUE(plan.PlaceableAfter(8, 8, 15, 44));
    // Fewer photos than boxes: the sheet places what is left and nothing remains.
    EXPECT_TRUE(plan.PlaceableAfter(9, 8, 3, 55));
}

// The shape of a book of 24 pages (eleven spreads) whose spreads take 4, 5, 6 or 8 photos, and that keeps
// its sheets. 41 photos leave 39 for the spreads: ten spreads take 40 at the least, so two spreads stay
// without photos (nine take 36 to 72); a way that runs the photos out before the last page leaves that page
// without one as well, so it is no better. 46 fill the spreads with 4 each. With spreads of 2 as well, the 39
// fill all eleven (one of 5, seven of 4 and three of 2, for one), and so do 22 to 88.
TEST(FillPlan, CountsTheFewestSheetsLeftWithoutPhotos) {
    const auto book = [](const std::vector<int>& AOffers, int APhotos) {
        return Book(AOffers, 11, APhotos, true);
    };
    const struct {
        std::vector<int> Offers;
        int Photos;
        int Blanks;
    } cases[] = {
        {{4, 5, 6, 8}, 41, 2},    {{4, 5, 6, 8}, 46, 0},    {{4, 5, 6, 8}, 90, 0},
        {{2, 4, 5, 6, 8}, 41, 0}, {{2, 4, 5, 6, 8}, 24, 0}, {{2, 4, 5, 6, 8}, 90, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Photos);
        TFillPlan plan = book(c.Offers, c.Photos);
        EXPECT_EQ(plan.Blanks(0, c.Photos, 0), c.Blanks);
    }
    // Photos used up before the last page: it is counted among the sheets without photos when the album
    // keeps it, not when the album ends where the photos do.
    TFillPlan keeps = book({4, 5, 6, 8}, 41);
    EXPECT_EQ(keeps.Blanks(12, 0, 39), 1);
    EXPECT_EQ(keeps.BlanksAfter(11, 8, 4, 35), 1);
    EXPECT_EQ(DemoBook(60).Blanks(10, 0, 58), 0);
}

// A spread whose pages the style leaves uncounted, or that the style's page list skips, takes no part in the
// ratio: only its own boxes matter.
TEST(FillPlan, SkippedAndUncountedSheets) {
    TSheetOutlook skipped;
    skipped.Skipped = true;
    skipped.Pages = 1;
    skipped.OwnFills = 5;
    TSheetOutlook uncounted;
    uncounted.Pages = 2;
    uncounted.Offers = {{3, 3, true}};
    uncounted.OwnFills = 0;
    TSheetOutlook last;
    last.LastSheet = true;
    last.Pages = 1;
    last.Offers = {{1, 1, true}, {2, 2, true}};
    TFillPlan plan(TV2Ratio{1, 4, 0, 0}, {skipped, uncounted, last});
    EXPECT_TRUE(plan.Placeable(0, 5, 0));   // 3 on the spread, 2 on the last page
    EXPECT_TRUE(plan.Placeable(0, 4, 0));   // 3 and 1
    EXPECT_FALSE(plan.Placeable(0, 6, 0));  // the skipped sheet's boxes take nothing
    EXPECT_EQ(plan.CountedPagesBefore(2), 0);
}

}  // namespace
}  // namespace brv
