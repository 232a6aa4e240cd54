/*
 * Reads and registers clip-art containers by handing their signature and file type to the routines
 * shared with the background container.
 */
#include "catalog/UserFileTypes.clip.h"

namespace brv {

namespace {
constexpr char kSignature[] = ".clip@QZ";
}

void ReadClipImageStream(TStream& AStream, TIEBitmap& ABitmap, TIOParams& AParams, bool APreview) {
    ReadScrambledContainer(AStream, kSignature, ioCLIP, ABitmap, AParams, APreview);
}

void RegisterClipFileType() {
    RegisterScrambledFileType(ioCLIP, QStringLiteral("Quorvel ClipArt"), QStringLiteral("clip"), kSignature);
}

}  // namespace brv
