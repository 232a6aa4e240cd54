/*
 * Judges templates by box and page counts, and searches the sheets to come for the way to place
 * every photo with the fewest sheets left blank. The constructor prepares running totals and drops
 * duplicate offers; then Blanks tries a sheet's choices and BlanksAfter carries the remaining
 * photos to the next sheet, each calling the other until the photos or the sheets run out. Results
 * are remembered per state and hold for one slack value only.
 */
#include "layoutmotor/Assistant.Motor.V2.Plan.h"

#include "rtl/Math.h"

#include <algorithm>

namespace brv {

int TV2Ratio::ExpectedFrames(int APages) const {
    if (FixedPages == 0) {
        return -1;
    }
    return MulDiv(FixedFrames, APages, FixedPages);
}

bool TV2Ratio::Density(bool AListed, int ABoxes, int APages) const {
    if (!AListed) {
        return true;
    }
    return (RatioMin == 0 || ABoxes >= RatioMin * APages) && (RatioMax == 0 || ABoxes <= RatioMax * APages);
}

bool TV2Ratio::Distribution(const TState& AState, int ABoxes, int APages,
                            const std::function<void(const QString&)>& ATrace) const {
    if (AState.Left == 0) {
        return true;
    }
    // This comes before the listed test, so the last sheet is bound even when unlisted. With 7
    // photos left and Slack 1, 7 or 8 boxes pass.
    if (AState.LastSheet) {
        return ABoxes >= AState.Left && ABoxes - AState.Left <= Slack;
    }
    if (!AState.Listed) {
        return true;
    }
    if (ABoxes == 0) {
        return false;
    }
    const int frames = AState.CountedFrames + ABoxes;
    const int pages = AState.CountedPages + APages;
    if (pages == FixedPages) {
        return frames >= FixedFrames && frames - FixedFrames <= Slack;
    }
    const int expected = ExpectedFrames(pages);
    if (ATrace) {
        ATrace(QStringLiteral("Ratio Frames=%1 Pages=%2 | Current Frames=%3 Pages=%4 Expected=%5 Diff=%6")
                   .arg(AState.CountedFrames)
                   .arg(AState.CountedPages)
                   .arg(frames)
                   .arg(pages)
                   .arg(expected)
                   .arg(frames - expected));
    }
    // A template may lag or lead by less than one page's share, unless the ratio bounds leave no
    // better count. Aiming at 40 photos on 20 pages with ratios 1 to 4, after 8 photos on 4 pages,
    // a two-page sheet accepts 2 to 5 boxes: 1 gives 9, below the 10 expected for 5 pages, and 6
    // gives 14, reaching the 14 for 7.
    if (ABoxes < RatioMax * APages && frames < ExpectedFrames(pages - 1)) {
        return false;
    }
    if (ABoxes > RatioMin * APages && frames >= ExpectedFrames(pages + 1)) {
        return false;
    }
    // The pages left must still be able to absorb the photos left within the ratio bounds.
    const int pagesLeft = FixedPages - pages;
    const int framesLeft = FixedFrames - frames;
    return !(RatioMin * pagesLeft > framesLeft || framesLeft > RatioMax * pagesLeft);
}

TTemplateOffer TTemplateCounts::On(int ASheetPages, int AOwnFills) const {
    TTemplateOffer result;
    result.Fits = (Pages == 1 || ASheetPages != 1) && !AcrossFold;
    // A one-page template with 3 boxes, 2 of them taking photos, offers a two-page sheet 6 boxes
    // and 4 fills.
    const int times = Pages == 1 && ASheetPages == 2 ? 2 : 1;
    result.Boxes = Boxes * times;
    result.Fills = Area ? Fills * times : AOwnFills;
    return result;
}

TFillPlan::TFillPlan(TV2Ratio ARatio, std::vector<TSheetOutlook> ASheets, bool ASheetsStay)
    : FRatio(ARatio), FSheets(std::move(ASheets)), FSheetsStay(ASheetsStay) {
    int pages = 0;
    for (TSheetOutlook& sheet : FSheets) {
        FPagesBefore.push_back(pages);
        if (!sheet.Skipped) {
            pages += sheet.CountedPages;
        }
        // Templates that take the same counts lead to the same sheets to come: one of each is enough.
        const auto same = [](const TTemplateOffer& A, const TTemplateOffer& B) {
            return A.Boxes == B.Boxes && A.Fills == B.Fills && A.Fits == B.Fits;
        };
        std::vector<TTemplateOffer> distinct;
        for (const TTemplateOffer& offer : sheet.Offers) {
            if (std::none_of(distinct.begin(), distinct.end(),
                             [&](const auto& AOther) { return same(offer, AOther); })) {
                distinct.push_back(offer);
            }
        }
        // Lone is not recomputed: several templates that shrink to one offer here are still
        // judged.
        sheet.Offers = std::move(distinct);
    }
    // The extra last entry holds the total: sheets counting 1, 2 and 2 pages give 0, 1, 3, 5.
    FPagesBefore.push_back(pages);
    FSheetsFrom.assign(FSheets.size() + 1, 0);
    for (size_t i = FSheets.size(); i-- > 0;) {
        FSheetsFrom[i] = FSheetsFrom[i + 1] + (FSheets[i].Skipped ? 0 : 1);
    }
}

void TFillPlan::SetSlack(int AValue) {
    if (AValue != FRatio.Slack) {
        FRatio.Slack = AValue;
        // The key does not contain the slack, so results found under the old value must go.
        FKnown.clear();
    }
}

int TFillPlan::Counted(int ASheet, int APlaced) const {
    const TSheetOutlook& sheet = FSheets.at(static_cast<size_t>(ASheet));
    if (sheet.Pages <= 0 || sheet.CountedPages >= sheet.Pages) {
        return sheet.CountedPages > 0 ? APlaced : 0;
    }
    // Some pages of the sheet count: the photos are taken as spread evenly over its pages.
    return APlaced * sheet.CountedPages / sheet.Pages;
}

int TFillPlan::BlanksAfter(int ASheet, int AFills, int ALeft, int ACountedFrames) {
    const int placed = Placed(AFills, ALeft);
    const int rest = Blanks(ASheet + 1, ALeft - placed, ACountedFrames + Counted(ASheet, placed));
    // Returned before the addition, so kNever stays the largest result and never grows past
    // itself.
    if (rest >= kNever) {
        return kNever;
    }
    return rest + (placed == 0 && (ALeft > 0 || FSheetsStay) ? 1 : 0);
}

int TFillPlan::Blanks(int ASheet, int ALeft, int ACountedFrames) {
    if (ALeft <= 0) {
        return FSheetsStay ? FSheetsFrom.at(static_cast<size_t>(std::clamp(ASheet, 0, SheetCount()))) : 0;
    }
    if (ASheet < 0 || ASheet >= SheetCount()) {
        return kNever;
    }
    // The sheet sits above bit 42, the photos left in the 21 bits below it and the counted photos
    // in the lowest 21, so ALeft must stay under 2^21. Counted pages are left out because the
    // sheet index determines them.
    const uint64_t key = (uint64_t(ASheet) << 42) | (uint64_t(uint32_t(ALeft)) << 21) |
                         uint64_t(uint32_t(ACountedFrames) & 0x1FFFFF);
    if (const auto known = FKnown.find(key); known != FKnown.end()) {
        return known->second;
    }
    const TSheetOutlook& sheet = FSheets[static_cast<size_t>(ASheet)];
    int result = kNever;
    if (sheet.Skipped) {
        result = Blanks(ASheet + 1, ALeft, ACountedFrames);
    } else if (sheet.Lone && !sheet.Offers.empty()) {
        result = BlanksAfter(ASheet, sheet.Offers.front().Fills, ALeft, ACountedFrames);
    } else {
        const TV2Ratio::TState state{ALeft, sheet.LastSheet, sheet.Listed, ACountedFrames,
                                     CountedPagesBefore(ASheet)};
        for (const TTemplateOffer& offer : sheet.Offers) {
            // Zero blanks cannot be beaten, so the remaining offers are then passed over.
            if (result > 0 && offer.Fits && FRatio.Density(sheet.Listed, offer.Boxes, sheet.Pages) &&
                FRatio.Distribution(state, offer.Boxes, sheet.Pages)) {
                result = std::min(result, BlanksAfter(ASheet, offer.Fills, ALeft, ACountedFrames));
            }
        }
        // No template accepted: the sheet keeps its own layers.
        if (result > 0) {
            // The sheet's own layers also compete when an accepted template still leaves blanks.
            result = std::min(result, BlanksAfter(ASheet, sheet.OwnFills, ALeft, ACountedFrames));
        }
    }
    // Dead ends are stored too, which spares searching them again.
    FKnown.emplace(key, result);
    return result;
}

}  // namespace brv
