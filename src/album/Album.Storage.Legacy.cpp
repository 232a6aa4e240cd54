// Readers of the record layouts older than the ones written today.
#include "album/Album.Storage.h"

namespace brv {

void TCustomAlbumStorage::ReadLegacyObject(TStream&, TStoredObject*, int AVersion) {
    throw Exception(QStringLiteral("ObjectVersion %1 Invalid").arg(AVersion));
}

}  // namespace brv
