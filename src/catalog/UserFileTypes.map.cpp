/*
 * Reads and registers map containers; the signature, file type and names are its own, and the
 * background container's routines do the work.
 */
#include "catalog/UserFileTypes.map.h"

namespace brv {

namespace {
constexpr char kSignature[] = ".map@QZC";
}

void ReadMapImageStream(TStream& AStream, TIEBitmap& ABitmap, TIOParams& AParams, bool APreview) {
    ReadScrambledContainer(AStream, kSignature, ioMAP, ABitmap, AParams, APreview);
}

void RegisterMapFileType() {
    RegisterScrambledFileType(ioMAP, QStringLiteral("Quorvel Map"), QStringLiteral("map"), kSignature);
}

}  // namespace brv
