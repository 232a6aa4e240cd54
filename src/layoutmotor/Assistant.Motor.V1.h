// TAssistantv1, the layout motor of the styles that name "v1": a simpler motor than "v2". It builds the
// cover first from the style's cover layout on the album's own cover sheet, then walks the template's
// sheets, gives each the first layout template its page categories are offered (no rules decide), and
// fills every unlocked photo box with a photo that the box loads from its file, a photo of the box's
// orientation first. It imports nothing into the store beforehand, sets no backgrounds and raises only
// OnImage.
//
// OnImage counts the photos placed so far (1, 2, ...) against the photos the run was given.
#pragma once

#include "layoutmotor/Assistant.Motor.Repository.h"
#include "layoutmotor/Assistant.Motor.h"

#include <memory>

namespace brv {

class TAssistantv1 : public TCustomAssistant {
public:
    TAssistantv1();
    ~TAssistantv1() override;

    // The base keys, then "Covers" and "Layouts".
    void Read(const pugi::xml_node& ANode) override;

    TCoverRepository& Covers() { return *FCovers; }
    TLayoutRepository& Layouts() { return *FLayouts; }

protected:
    void Execute() override;

private:
    // The cover layout's layers on the album's cover sheet, those right of the template's middle moved
    // along with the sheet's extra width.
    void SetCoverLayout();
    // The album's cover sheet goes; CoverID and BackSize become 0.
    void RemoveCover();
    // The current sheet laid out from the first template its categories are offered.
    void InitSheet(TSheet* ASheet);
    // Gives every unlocked photo box of the current sheet a photo; false once the photos are used up.
    bool FillSheet();

    std::unique_ptr<TCoverRepository> FCovers;
    std::unique_ptr<TLayoutRepository> FLayouts;
    // Photos placed and photos given, for OnImage.
    int FPlaced = 0;
    int FPhotosOfRun = 0;
};

}  // namespace brv
