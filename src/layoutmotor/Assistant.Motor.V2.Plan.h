// Motor v2's template rules on counts alone, and the look ahead over the sheets still to come that keeps its
// sheet-by-sheet choice from stranding photos.
//
// The motor picks each sheet's template on its own, from the photos and pages counted so far; the last inner
// sheet must reach the planned photo count exactly and the album's last sheet must take exactly the photos
// left. A choice that keeps within the ratio bounds can still leave a rest that no template of the sheets to
// come adds up to (say seven photos for a last spread whose templates take 2, 4, 5, 6 or 8), and those photos
// would stay out of the book. TFillPlan answers, from a sheet on, whether the photos left can all be placed
// by the same rules; the motor accepts a template only when the rest stays placeable, as long as a way to
// place every photo exists at all.
//
// A sheet that no template suits keeps its own layers, which may take no photo: a spread left empty in the
// middle of the book while photos remain. Of the ways that place every photo the plan keeps one with the
// fewest sheets left without photos, so that a choice now never leaves a later spread empty that another
// choice would have filled. Where the album keeps every sheet (a fixed page count), the sheets after the
// photos ran out count among them too: using the photos up early is no way to fill a spread.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace brv {

// The density and distribution rules of motor v2 over counted pages and photos.
struct TV2Ratio {
    double RatioMin = 1;
    double RatioMax = 10;
    // The counted photos and pages the whole album aims at.
    int FixedFrames = 0;
    int FixedPages = 0;
    // Photo boxes that may stay empty where no choice adds up to the photos exactly: the last counted sheet
    // may reach up to Slack counted photos past the aim, and the album's last sheet may offer up to Slack
    // boxes more than the photos left. 0 asks for the exact fill.
    int Slack = 0;

    // APages pages' share of FixedFrames, rounded; -1 without planned pages.
    int ExpectedFrames(int APages) const;
    // ABoxes photo boxes on APages pages of a sheet whose category combination is listed (AListed) or not.
    bool Density(bool AListed, int ABoxes, int APages) const;

    // The state a sheet's template is judged in.
    struct TState {
        int Left = 0;            // photos still to place
        bool LastSheet = false;  // the album's last sheet
        bool Listed = false;     // the sheet's category combination is listed
        int CountedFrames = 0;   // counted photos of the sheets finished
        int CountedPages = 0;    // counted pages of the sheets finished
    };
    // The distribution rule for ABoxes boxes on APages pages. ATrace, when given, receives the line that
    // explains a judgement on the expected counts.
    bool Distribution(const TState& AState, int ABoxes, int APages,
                      const std::function<void(const QString&)>& ATrace = {}) const;
};

// What a template offers a sheet: the count its rules judge and the photos it takes.
struct TTemplateOffer {
    // Photo boxes as the rules count them (a one-page template on a two-page sheet counts twice).
    int Boxes = 0;
    // The boxes that take photos (without placeholder boxes), counted the same way.
    int Fills = 0;
    // A template of several pages never suits a one-page sheet.
    bool Fits = true;
};

// A template's own photo boxes, and what they come to on a sheet.
struct TTemplateCounts {
    int Pages = 0;
    // Photo boxes the rules count, and those of them that take photos (no placeholder name).
    int Boxes = 0;
    int Fills = 0;
    // A template without area is not applied: the sheet keeps its own layers.
    bool Area = true;
    // A photo box lies over two of the template's pages: its photo would sit across the fold, and the
    // filling does not offer the template.
    bool AcrossFold = false;

    // On a sheet of ASheetPages pages whose own layers take AOwnFills photos: a one-page template on a
    // two-page sheet is mirrored, so its boxes count twice.
    TTemplateOffer On(int ASheetPages, int AOwnFills) const;
};

// A sheet still to come as the rules see it.
struct TSheetOutlook {
    // Left alone by the style's page list: no template, no photos.
    bool Skipped = false;
    bool LastSheet = false;
    bool Listed = false;
    int Pages = 0;
    int CountedPages = 0;
    // Photos the sheet takes with the layers it has now (no template accepted, or none to offer).
    int OwnFills = 0;
    // Whether the repository offers it several templates (each judged) or a lone one (taken unjudged).
    bool Lone = false;
    std::vector<TTemplateOffer> Offers;
};

class TFillPlan {
public:
    TFillPlan() = default;
    // ASheetsStay: the album keeps every sheet, also those after the photos ran out.
    TFillPlan(TV2Ratio ARatio, std::vector<TSheetOutlook> ASheets, bool ASheetsStay = false);

    // Judges with the given slack (TV2Ratio::Slack) from now on.
    void SetSlack(int AValue);
    int Slack() const { return FRatio.Slack; }

    // Blanks when no way places every photo.
    static constexpr int kNever = 1 << 20;

    // From sheet ASheet on, with ALeft photos to place and ACountedFrames counted photos so far (the counted
    // pages so far follow from the sheets before ASheet): the fewest sheets left without a photo (while
    // photos remain, or at all where the sheets stay) over the ways that place every photo by the rules;
    // kNever when no way does. Sheets that the style's page list skips do not count.
    int Blanks(int ASheet, int ALeft, int ACountedFrames);
    // The same counting sheet ASheet itself, after it took a template whose boxes take AFills photos.
    int BlanksAfter(int ASheet, int AFills, int ALeft, int ACountedFrames);
    // Whether, from sheet ASheet on, ALeft photos can all be placed by the rules.
    bool Placeable(int ASheet, int ALeft, int ACountedFrames) {
        return Blanks(ASheet, ALeft, ACountedFrames) < kNever;
    }
    // The same after sheet ASheet took a template whose boxes take AFills photos.
    bool PlaceableAfter(int ASheet, int AFills, int ALeft, int ACountedFrames) {
        return BlanksAfter(ASheet, AFills, ALeft, ACountedFrames) < kNever;
    }
    // The photos the sheet places with AFills boxes and ALeft photos left, and the counted photos that adds.
    int Placed(int AFills, int ALeft) const { return AFills < ALeft ? AFills : ALeft; }
    int Counted(int ASheet, int APlaced) const;
    // The counted pages of the sheets before ASheet.
    int CountedPagesBefore(int ASheet) const { return FPagesBefore.at(static_cast<size_t>(ASheet)); }
    int SheetCount() const { return static_cast<int>(FSheets.size()); }
    const TSheetOutlook& Sheet(int ASheet) const { return FSheets.at(static_cast<size_t>(ASheet)); }

private:
    TV2Ratio FRatio;
    std::vector<TSheetOutlook> FSheets;
    std::vector<int> FPagesBefore;
    bool FSheetsStay = false;
    // The sheets from each on that the page list does not skip.
    std::vector<int> FSheetsFrom;
    std::unordered_map<uint64_t, int> FKnown;
};

}  // namespace brv
