// What the main window takes from its skin and settings, without widgets: the glyph rectangle of every
// button on the skin's glyph sheet, the designer commands that EditMode shows, the language items, the
// size of a frame-mask thumbnail in the masks menu, and the values the window's controls show (zoom bar,
// rotation wheel, border widths, the prints page field).
#pragma once

#include "skin/BorderWidths.h"

#include "rtl/Types.h"

#include <QList>
#include <QSize>
#include <QString>

#include <utility>
#include <vector>

namespace brv {

class TProduct;

// A button and its glyph strip on the glyph sheet (left, top, width, height); the strip holds the button's
// states side by side.
struct TButtonGlyph {
    const char* Name;
    int Left;
    int Top;
    int Width;
    int Height;

    TRect Rect() const { return TRect(Left, Top, Left + Width, Top + Height); }
    // The square state pictures of a strip: its height, or the strip itself when it is not wider.
    int StateWidth() const { return Width > Height ? Height : Width; }
};
const std::vector<TButtonGlyph>& ButtonGlyphs();
// The glyph of the product information button (placed over the canvas).
const TButtonGlyph& ProductInfoPDFGlyph();

// The designer commands and the items never shown, with whether they show for AEditMode.
std::vector<std::pair<QString, bool>> DesignerItemsVisibility(int AEditMode);
// The language items of the language menu and their language ids.
const std::vector<std::pair<QString, int>>& LanguageItems();

// The size of a mask thumbnail in the masks menu: 16 wide, or 16 high when it is higher than wide.
QSize MaskThumbnailSize(int AWidth, int AHeight);

// The zoom bar: its position for a zoom in percent, and the zoom of a position.
int ZoomTrackBarPosition(double AZoom);
double ZoomOfTrackBarPosition(int APosition);
// The rotation wheel's value for a layer's rotation in degrees.
int RotationWheelValue(int ARotation);

// The border widths offered, in tenths of a millimetre: the product's list, or the default list without a
// product. Entries that are not numbers are left out.
QList<int> BorderWidths(TProduct* AProduct);
// The entry whose width at APixelsPerInch is ABorderPixels; -1 when none is.
int BorderEntryOf(const QList<int>& AWidths, int ABorderPixels, int APixelsPerInch);

// A text of the string table; AFallback when the table has none or no catalogue is open yet.
QString WindowText(int AKey, const QString& AFallback = QString());

// The page field of a prints product: the sheet's page text and the album's page count.
QString PrintsPageNumberText(const QString& APageText, int ANumberOfPages);

}  // namespace brv
