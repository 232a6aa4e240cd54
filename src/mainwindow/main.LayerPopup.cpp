/*
 * Picks the layer a right click may act on, computes a background's turn and lists menu items that
 * borrow another command.
 */
#include "mainwindow/main.LayerPopup.h"

#include "album/Album.Layers.h"

namespace brv {

TLayer* LayerForMenu(TLayer* AHit, int AEditMode) {
    if (AHit == nullptr) {
        return nullptr;
    }
    if ((AEditMode & 1) == 0 && (!AHit->Selectable() || AHit->Locked())) {
        return nullptr;
    }
    return AHit;
}

int BackgroundRotationOf(int ARotation, int AFrameRotation) {
    // The second "+ 360" lifts a negative remainder: -90 + 0 becomes 270.
    return ((ARotation + AFrameRotation) % 360 + 360) % 360;
}

const std::vector<TLayerMenuProxy>& LayerMenuProxies() {
    static const std::vector<TLayerMenuProxy> proxies = {
        {"LayerBoxDuplicateLayerMnu", "ActionDuplicateLayer"},
        {"LayerBoxShadowMnu", "ActionShadow"},
    };
    return proxies;
}

}  // namespace brv
