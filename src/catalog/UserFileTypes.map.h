// The map container ".map" (file type 10006, read only): the background container's layout with its own
// signature ".map@QZC".
#pragma once

#include "catalog/UserFileTypes.back.h"

namespace brv {

namespace UserFileTypesmap {
using TSubStream = UserFileTypesback::TSubStream;
}

// The image pack's reader of type 10006.
void ReadMapImageStream(TStream& AStream, TIEBitmap& ABitmap, TIOParams& AParams, bool APreview);
void RegisterMapFileType();

}  // namespace brv
