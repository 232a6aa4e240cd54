// The clip-art container ".clip" (file type 10005, read only): the background container's layout with its own
// signature ".clip@QZ".
#pragma once

#include "catalog/UserFileTypes.back.h"

namespace brv {

namespace UserFileTypesclip {
using TSubStream = UserFileTypesback::TSubStream;
}

// The image pack's reader of type 10005.
void ReadClipImageStream(TStream& AStream, TIEBitmap& ABitmap, TIOParams& AParams, bool APreview);
void RegisterClipFileType();

}  // namespace brv
