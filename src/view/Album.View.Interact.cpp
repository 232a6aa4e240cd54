// The sheet viewer's picking of layers and its multi-selection.
#include "dunmarro/maindefs.h"
#include "view/Album.View.h"

#include <algorithm>

namespace brv {

TLayer* TAlbumViewer::FindLayerAt(int x, int y) {
    if (FLayers == nullptr) {
        return nullptr;
    }
    const int bx = XScr2Bmp(x);
    const int by = YScr2Bmp(y);
    const bool anyLayer = (EditMode & 1) != 0;
    for (int i = FLayers->Count() - 1; i >= 0; --i) {
        TLayer* layer = FLayers->Get(i);
        if (layer->LayerAt(bx, by) && (anyLayer || (layer->Visible() && layer->Selectable()))) {
            return layer;
        }
    }
    return nullptr;
}

void TAlbumViewer::SyncMultiSelectedLayers() {
    std::erase_if(FMultiSelectedLayers,
                  [this](TLayer* layer) { return FLayers == nullptr || FLayers->IndexOf(layer) < 0; });
}

void TAlbumViewer::SortMultiSelectedLayers() {
    SyncMultiSelectedLayers();
    if (FLayers == nullptr) {
        return;
    }
    std::vector<std::pair<int, TLayer*>> ordered;
    ordered.reserve(FMultiSelectedLayers.size());
    for (TLayer* layer : FMultiSelectedLayers) {
        ordered.emplace_back(FLayers->IndexOf(layer), layer);
    }
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < ordered.size(); ++i) {
        FMultiSelectedLayers[i] = ordered[i].second;
    }
}

}  // namespace brv
