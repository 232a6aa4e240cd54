// TAssistantv2, the layout motor of a photo book: the motor of styles named "v2", and of every style whose
// motor is empty or unknown. It makes the project from the product template, imports the photos, then walks
// the sheets in order: each gets a layout template from the style's repository that suits its pages and the
// photos still to place, its background, and photos of matching orientation in its empty photo boxes, and
// is committed. With a free page count it stops where the photos run out and sets the album to the page
// count reached; the cover comes last.
//
// The layout choice keeps the photos per page within the style's bounds (RatioMin, RatioMax) and spreads
// the photos evenly over the planned pages; only pages whose category is listed in Category and whose
// number lies outside ExcludePages count for that.
//
// Threads: as every motor (TCustomAssistant). The album is changed under the store's lock; the lock is let
// go before each event, so a handler may take it. The sheets are laid out in order, each on its own change
// group of the store, and run ahead of their drawing: while the photos of the sheets laid out are decoded on
// the task pool, within a bound of bytes, the run goes on choosing the next sheets' templates and photos;
// the boxes take their drawings, and the sheets their events and commits, in sheet order on the run's
// thread. The steps the run takes follow the bytes planned, never the processors or the decodes' pace, so
// the project is the same on any number of processors.
#pragma once

#include "layoutmotor/Assistant.Motor.Repository.h"
#include "layoutmotor/Assistant.Motor.V2.Plan.h"
#include "layoutmotor/Assistant.Motor.h"

#include <map>

namespace brv {

class TFrameBox;

class TAssistantv2 : public TCustomAssistant {
public:
    // The counted pages and photos of the sheets finished so far.
    struct TCurrent {
        int Pages = 0;
        int Frames = 0;
    };

    TAssistantv2();
    ~TAssistantv2() override;

    // The base keys, then R3 and the repositories Covers, Layouts, Backgrounds and Masks.
    void Read(const pugi::xml_node& ANode) override;
    // From the templates' photo boxes: a template of several pages shares its boxes among them.
    int PlacesPerPage() override;
    // By the album's free pages and the templates' places.
    int MostPlaceable() override;

    // Whether a template's photo boxes must match the orientations of the next photos.
    bool R3() const { return FR3; }
    void SetR3(bool AValue) { FR3 = AValue; }
    TCoverRepository& Covers() { return *FCovers; }
    TLayoutRepository& Layouts() { return *FLayouts; }
    TBackgroundRepository& Backgrounds() { return *FBackgrounds; }
    TMaskRepository& Masks() { return *FMasks; }
    const TCurrent& Current() const { return FCurrent; }

    // The photos placed so far.
    int PlacedFrames() const { return FPlacedFrames; }

protected:
    void Execute() override;

    // Layout and background of the current sheet; the caller holds the lock.
    void InitSheet();
    // Whether the template suits the current sheet and the photos left.
    bool CheckValidLayout(TLayout& ALayout);
    // Density: AValue photo boxes on APage pages.
    bool CheckValidLayoutExR1(int AValue, int APage);
    // Distribution of the photos over the planned pages.
    bool CheckValidLayoutExR2(int AValue, int APage);
    // Orientation of the template's photo boxes against the next photos.
    bool CheckValidLayoutExR3(TLayout& ALayout, int APage);
    // AValue pages' share of the photos to place, rounded; -1 without planned pages.
    int ExpectedFrames(int AValue) const;
    bool IsLayoutFrameBox(TLLayer& ALayer);
    bool IsFillableFrameBox(TLayer& ALayer);
    void SetBackground();
    void SetCoverLayout();

    // Whether the page counts for the ratio rules.
    bool PageCounted(TPage* APage);
    // With a free page count (NumberOfPages 0), the pages the ratio rules plan for: the least page count the
    // album allows whose counted pages hold the photos at RatioMax per page.
    int PlannedNumberOfPages() const;
    // Whether the sheet's category combination is listed in Category.
    bool CategoryListed() const;
    // The photo for box AIndex of ACount boxes: the first of its orientation among the next ACount -
    // AIndex photos, else the first; it leaves the photo list.
    std::unique_ptr<TCustomFrame> TakeFrame(TFrameBox& ABox, int AIndex, int ACount);
    // Puts the photo into the box; the box is drawn afterwards.
    void PlaceFrame(TFrameBox& ABox, TCustomFrame& AFrame);
    // The template's pages and photo boxes (IsLayoutFrameBox).
    TTemplateCounts TemplateCounts(TLayout& ALayout);
    // Looks over the album's sheets, as they are before the loop, for what each can take.
    void PlanFill(int ASheetCount);
    // The fewest photo boxes left empty with which the planned sheets take every photo, of the ways that
    // leave the fewest sheets without photos (TFillPlan::Blanks; the plan keeps that slack); -1, with no
    // slack, when no way takes them all.
    int LeastSlack();
    // A fixed page count that the product's limits changed: the ratio rules plan for the pages the album
    // has, not for those the style asked for.
    void PlanForTheAlbumsPages();
    // Says in Message that the current sheet is left without photos while photos remain.
    void NoteSheetWithoutPhotos();
    // A free page count: from the pages the photos need, the album grows by the product's step until its
    // sheets take every photo or its largest count is reached; the album and the plan are left at that count.
    void ChoosePageCount(const QString& ATemplateFile);

    bool FR3 = true;
    std::unique_ptr<TCoverRepository> FCovers;
    std::unique_ptr<TLayoutRepository> FLayouts;
    std::unique_ptr<TBackgroundRepository> FBackgrounds;
    std::unique_ptr<TMaskRepository> FMasks;
    TCurrent FCurrent;

private:
    // A sheet laid out whose boxes wait for their drawings; the photos of the sheets laid out, decoded ahead.
    struct TSheetAhead;
    class TDecodeAhead;

    // Adds a line to Message and to the run log.
    void Note(const QString& AText);
    // Draws the sheet's next box from its photo decoded ahead and raises its event.
    void DrawBox(TSheetAhead& ASheet, TDecodeAhead& ADecodes);
    // Draws the sheet's boxes left, refreshes the sheet, raises its event and commits it: the objects of its
    // change group and of those before.
    void FinishSheet(TSheetAhead& ASheet, TDecodeAhead& ADecodes);

    // The current sheet's category combination.
    QString FSheetCategories;
    // The photos of the run and those placed, for the photo events.
    int FTotalFrames = 0;
    int FPlacedFrames = 0;
    // The look ahead over the sheets; while a way to place every photo is open, a template is accepted only
    // when it keeps one open that leaves no more sheets without photos than FPlanBlanks, the fewest from the
    // current sheet on (TFillPlan::kNever when no way is open). The current sheet's index and the photos its
    // own layers take.
    TFillPlan FPlan;
    int FPlanBlanks = TFillPlan::kNever;
    int FSheetIndex = 0;
    int FSheetOwnFills = 0;
};

}  // namespace brv
