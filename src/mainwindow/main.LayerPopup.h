// The rules of the canvas's layer menu that need no window: which layer a right click offers the menu for,
// and the items of the menu that run a command of another name under a state of their own.
#pragma once

#include <QString>

#include <vector>

namespace brv {

class TLayer;

// The layer whose menu a right click on AHit opens: AHit itself, unless there is none or, outside the
// designer's edit mode (AEditMode bit 0), it cannot be picked or is locked (nullptr: no menu).
TLayer* LayerForMenu(TLayer* AHit, int AEditMode);

// The angle a photo box's picture takes as the sheet's background: the box's turn plus its photo's turn,
// within 0 to 359 degrees.
int BackgroundRotationOf(int ARotation, int AFrameRotation);

// An item of the layer menu that runs the command of Action: it shows while the action does and is enabled
// only while the action is and (where the rules name the item) its own rule holds.
struct TLayerMenuProxy {
    const char* Item;
    const char* Action;
};
const std::vector<TLayerMenuProxy>& LayerMenuProxies();

}  // namespace brv
