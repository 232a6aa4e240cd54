// New layers made from the main window: where an empty box goes on the sheet.
#pragma once

#include "rtl/Types.h"

namespace brv {

// The rectangle of a new empty box in AArea: a 4:3 box of at most a fifth of the area's width and height,
// centred in it.
TRect NewEmptyBoxRect(const TRect& AArea);

}  // namespace brv
