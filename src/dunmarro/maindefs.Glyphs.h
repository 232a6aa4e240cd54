// Glyphs cut from the skin's glyph sheet, a PSD picture with transparency loaded once and kept for the
// run. Main thread only.
#pragma once

#include <QImage>
#include <QString>

#include "rtl/Types.h"

namespace brv {

// The glyph sheet. Empty: "skin/Resources/Glyphs.psd" under the install folder (the build tree's share
// folder until the settings unit names the install folder).
extern QString SkinGlyphSheetFileName;

// Sets bitmap to a 32-bit picture with alpha of rect's size and copies the sheet's pixels and alpha of
// rect into it (the parts of rect outside the sheet stay transparent). Loads the sheet on first use; a
// sheet that cannot be read raises EIEImageError.
void GetSkinGlyph(QImage& bitmap, const TRect& rect);

}  // namespace brv
