// The program's own cursors of the sheet viewer, by number: 1778 to 1814 (zoom, crosses, eraser, hand,
// pen, the resize and move arrows, the rotation quarters) and 2001 to 2014 (the photo-in-frame hands, the
// rotation of the photo, the pressed move and the eight rotation directions). Their pictures are drawn
// here once, at the first viewer's creation; 0 and any number without a picture give the arrow.
// Main thread only (cursors need the GUI application).
#pragma once

#include <QCursor>
#include <QString>

namespace brv {

// Draws the pictures of every number, once; later calls do nothing.
void RegisterViewerCursors();
// The cursor of a number (the arrow for 0 and unknown numbers).
QCursor ViewerCursor(int AId);
// The resource name a number was registered under; empty for an unknown number.
QString ViewerCursorName(int AId);

}  // namespace brv
