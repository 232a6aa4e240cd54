// The layer kinds of the project file: one entry per kind, in the order in which a layer is matched
// against them. A kind in a library above the album's registers itself with RegisterAlbumLayerKind.
#include "album/Album.Storage.h"

namespace brv {

std::vector<TAlbumLayerKind> BuiltInAlbumLayerKinds() {
    std::vector<TAlbumLayerKind> kinds;
    return kinds;
}

}  // namespace brv
