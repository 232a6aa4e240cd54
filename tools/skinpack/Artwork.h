// The skin's pictures, drawn by code: message icons, small toolbar glyphs, the logo, the glyph sheet, the
// list-box sheets and the busy animation. One flat, light look: white surfaces, grey lines, one blue accent.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace skinpack {

// Colours of the look.
inline const QColor Accent(0x2F, 0x6F, 0xED);
inline const QColor Ink(0x1F, 0x29, 0x37);
inline const QColor Line(0xD0, 0xD5, 0xDD);
inline const QColor Surface(0xF5, 0xF7, 0xFA);

// A picture by its name in the pack description; a null image for an unknown name.
QImage Picture(const QString& AName);

// The glyph sheet: the main window's button strips, glyphs at (196, 334) 23 x 17 (OK), (221, 334) 17 x 17
// (cancel) and (240, 444) 32 x 16 (two states of a check mark), transparent elsewhere.
QImage GlyphSheet();
// The main window's button glyphs, drawn onto the glyph sheet (WindowGlyphs.cpp).
void DrawWindowGlyphs(class QPainter& APainter);
// Four 7 x 14 arrows side by side on magenta: open and closed for dark rows, open and closed for light rows.
QImage ListBoxGlyphs();
// Row tiles of 276 x 25: columns for levels 0 to 2, rows for normal, hover, selected and disabled.
QImage ItemListTiles();
// A RIFF "ACON" animation of a turning ring: frames of 32 x 32 icons.
QByteArray BusyAnimation();

}  // namespace skinpack
