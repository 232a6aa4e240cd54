// TAssistantOneOne, the layout motor of the styles that name "OneOne". It fills a new project much as
// motor "v2" does (photos imported first, sheets in order, cover and page count last), with decisions of
// its own:
// - a prints product (product flag 0x40) gets one photo per sheet: the sheet takes the paper size, turns
//   to the photo's orientation and is covered by one photo box;
// - any other product gets per sheet a layout template chosen by this motor's rules, which count every
//   photo box of a template, and its fillable photo boxes take one photo each;
// - a sheet for which no template qualifies loses its unlocked layers, and a sheet without a fillable box
//   gets one photo box per page, fitted to the page's margins.
//
// OnImage counts the photos placed so far (1, 2, ...) against the photos the run was given. The sheet
// notice is raised after the store's lock is released, so its handler may take the lock. A prints run
// without photos ends with an error message instead of an empty print.
#pragma once

#include "layoutmotor/Assistant.Motor.Repository.h"
#include "layoutmotor/Assistant.Motor.h"

#include <cstdint>
#include <memory>

namespace brv {

class TAssistantOneOne : public TCustomAssistant {
public:
    TAssistantOneOne();
    ~TAssistantOneOne() override;

    // The base keys, then "Covers", "Layouts", "Backgrounds" and "Masks".
    void Read(const pugi::xml_node& ANode) override;

    TCoverRepository& Covers() { return *FCovers; }
    TLayoutRepository& Layouts() { return *FLayouts; }
    TBackgroundRepository& Backgrounds() { return *FBackgrounds; }
    TMaskRepository& Masks() { return *FMasks; }

protected:
    // Counted pages of the sheets done so far, and photos placed on counted pages.
    struct TCurrent {
        int32_t Pages = 0;
        int32_t Frames = 0;
    };

    void Execute() override;

    // Layout and background of the current sheet: the first template its categories are offered that
    // CheckValidLayout accepts (a lone candidate without a test); without one the unlocked layers go.
    void InitSheet();
    // Whether a template suits the current sheet and the photos left.
    bool CheckValidLayout(TLayout& ALayout);
    // AValue photo boxes on APage pages against the planned totals.
    bool CheckValidLayoutExR2(int AValue, int APage);
    // The template's box orientations against the next photos.
    bool CheckValidLayoutExR3(TLayout& ALayout, int APage);
    // The photos planned for APages counted pages; -1 without planned pages.
    int ExpectedFrames(int APages) const;
    // A photo box of the sheet that takes a photo: not locked, empty or marked invalid, and not named
    // after a catalogue file that still needs installing.
    bool IsFillableFrameBox(TLayer* ALayer);
    void FillSheet();
    void FillPrintSheet();
    // Fits the box into the page less its margins, with the photo's proportions.
    void FitIntoPage(TLayer& ALayer, TPage& APage, const TCustomFrame& APhoto);
    // The cover from the style's cover layout, rebuilt for the final page count.
    void SetCoverLayout();
    // The style's background on a sheet that has none.
    void SetBackground();

    TCurrent FCurrent;

private:
    // Whether the current sheet's categories text is an entry of Category.
    bool SheetListed();
    // Takes the photo out of the list; its picture must have been imported.
    std::unique_ptr<TCustomFrame> TakeFrame(std::vector<std::unique_ptr<TCustomFrame>>::iterator AFrame);

    std::unique_ptr<TCoverRepository> FCovers;
    std::unique_ptr<TLayoutRepository> FLayouts;
    std::unique_ptr<TBackgroundRepository> FBackgrounds;
    std::unique_ptr<TMaskRepository> FMasks;
    // Photos placed and photos given, for OnImage.
    int FPlaced = 0;
    int FPhotosOfRun = 0;
};

}  // namespace brv
