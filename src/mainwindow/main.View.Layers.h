// New layers made from the main window: where an empty box goes on the sheet.
#pragma once

#include "catalog/Layout.Layers.h"
#include "rtl/Types.h"

namespace brv {

class TLayer;
class TSheet;
struct TFontDef;

// The rectangle of a new empty box in AArea: a 4:3 box of at most a fifth of the area's width and height,
// centred in it.
TRect NewEmptyBoxRect(const TRect& AArea);

// A new text box: where it goes and its font.
struct TNewTextBox {
    TRect Bounds;
    TLFont Font;
};
// The text box that "Añadir capa de texto" adds to ASheet while ACurrent (may be nullptr) is the current
// layer. It goes on the page being edited (the page under the current layer's centre, else the first page),
// at the top-left corner of that page's part inside the safety lines: 600 x 800 pixels with AFont, for a page
// of up to 2480 pixels on its shorter side (the A4 page of the books and calendars at 300 pixels per inch);
// a larger page gets a box and a font as much larger, so that the text reads on it as on a book's page. The
// box never reaches beyond the safety lines.
TNewTextBox NewTextBoxPlace(TSheet& ASheet, TLayer* ACurrent, const TFontDef& AFont);

}  // namespace brv
